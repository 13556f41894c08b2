/*
 * Turns wave and Ogg Vorbis files into PCM byte ranges that a caller asks for by offset. The wave
 * source keeps only the layout parseWave found and reopens the file for every range, while the Ogg
 * source keeps a decoder open between reads, so that ranges asked for in order decode without a
 * restart. Ogg offsets count bytes of the 16-bit mono output, not of the file, and m_position says
 * where the decoder stands in that count. The lock guards the decoder: the public methods take it,
 * and the private open, close, decode and seek steps rely on it being held. A file that is missing
 * or refused leaves a data size of 0, and reads of it give silence.
 */
#include "audio/SoundSources.h"

#include <memory>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/FileSystem.h"
#include "io/Stream.h"
#include "text/TextConvert.h"

namespace {

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatExtensible = 0xFFFE;

// The top byte is widened to unsigned before its shift, since a value of 128 or more would
// otherwise reach the sign bit of an int. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The stream's size, found by seeking to its end; the position is restored.
int64_t streamSize(CStream* stream)
{
    const int64_t at = stream->tell();
    stream->seek(0, CStream::SeekEnd);
    const int64_t size = stream->tell();
    stream->seek(static_cast<int>(at), CStream::SeekSet);
    return size;
}

} // namespace

// ---------------------------------------------------------------------------
CDataSoundSource::CDataSoundSource(uint8_t* data, int64_t size, const WaveFormat& format)
    : m_data(data), m_size(size), m_format(format)
{
}

// Pointers handed out by read point into this block and end with the source; that is why
// releaseBuffer has nothing to free.
CDataSoundSource::~CDataSoundSource() { delete[] m_data; }

// ---------------------------------------------------------------------------
WaveLayout parseWave(CStream* stream, CQelString* why)
{
    WaveLayout result;
    if (why)
        *why = CQelString();
    uint8_t header[12];
    if (stream->read(header, 12) != 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return result;
    const int64_t fileSize = streamSize(stream);
    int64_t at = 12;
    bool haveFormat = false;
    const auto refuse = [&](const char16_t* reason) {
        if (why)
            *why = CQelString(reason, false);
        return WaveLayout();
    };
    // Another chunk is tried only while its 8-byte header fits into the stream, so trailing bytes
    // end the walk quietly.
    while (at + 8 <= fileSize) {
        stream->seek(static_cast<int>(at), CStream::SeekSet);
        uint8_t chunk[8];
        if (stream->read(chunk, 8) != 8)
            break;
        const int64_t size = le32(chunk + 4);
        const int64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            // The buffer is zeroed and the read capped at 40 bytes, so a longer format chunk
            // cannot overrun it. The step to the next chunk uses the stored size, not the count
            // read here.
            uint8_t fmt[40] = {};
            const int want = static_cast<int>(std::min<int64_t>(size, 40));
            const int got = stream->read(fmt, want);
            if (got < 16)
                return refuse(u"format chunk too short");
            result.format.fromBytes(fmt, std::min(got, WaveFormat::StoredSize));
            // A plain 16-byte chunk ends before the extra size field, so the field is set to 0
            // explicitly.
            if (got < WaveFormat::StoredSize)
                result.format.extraSize = 0;
            uint16_t tag = result.format.formatTag;
            if (tag == FormatExtensible) {
                // The sub-format's first two bytes hold the plain tag.
                if (got < 26)
                    return refuse(u"extensible format chunk too short");
                tag = le16(fmt + 24);
            }
            // The checks from here on also make the frame size nonzero, which the remainder taken
            // in the data branch depends on.
            if (tag != FormatPcm)
                return refuse(u"not PCM (float, compressed or unknown format)");
            if (result.format.bitsPerSample != 8 && result.format.bitsPerSample != 16)
                return refuse(u"only 8- and 16-bit samples are played");
            if (result.format.channels < 1 || result.format.channels > 2)
                return refuse(u"only mono and stereo are played");
            if (result.format.samplesPerSec == 0)
                return refuse(u"sample rate 0");
            // Consumers read these two; a damaged header must not mislead them.
            result.format.blockAlign = static_cast<uint16_t>(result.format.frameBytes());
            result.format.avgBytesPerSec = result.format.samplesPerSec * result.format.blockAlign;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return result;
            const int64_t frame = result.format.frameBytes();
            // A data size larger than the rest of the stream is cut to what is there, then to
            // whole frames: 1003 bytes of 16-bit stereo, at 4 bytes a frame, become 1000.
            int64_t dataSize = std::min(size, std::max<int64_t>(fileSize - body, 0));
            dataSize -= dataSize % frame;
            result.valid = true;
            result.dataOffset = body;
            result.dataSize = dataSize;
            return result;
        }
        // Chunks start at even offsets. A chunk at 12 with a size of 16 is followed by one at 36;
        // with a size of 17 the next is at 38, after one pad byte.
        at = body + size + (size & 1);
    }
    return result;
}

CWaveSoundSource::CWaveSoundSource(const CQelString& fileName) : m_fileName(fileName)
{
    if (!fileExists(fileName)) {
        qelLogLine(CQelString(u"Sound file not found: ") + fileName);
        return;
    }
    qel_refptr<CStream> stream(openFile(fileName, 0));
    if (!stream)
        return;
    CQelString why;
    const WaveLayout layout = parseWave(stream.get(), &why);
    if (!why.isEmpty())
        qelLogLine(CQelString(u"Sound file refused: ") + fileName + u" (" + why + u")");
    // The members are set only from a valid layout, so after any failure the data size stays 0 and
    // read never touches the file.
    if (!layout.valid)
        return;
    m_format = layout.format;
    m_dataOffset = layout.dataOffset;
    m_dataSize = layout.dataSize;
}

int readFileRange(const CQelString& fileName, uint8_t* buffer, int length, int64_t position)
{
    // CStream::seek takes an int, so a position beyond its range is turned down instead of being
    // cut to a wrong offset.
    if (length <= 0 || position > INT_MAX)
        return 0;
    qel_refptr<CStream> stream(openFile(fileName, 0));
    if (!stream)
        return 0;
    stream->seek(static_cast<int>(position), CStream::SeekSet);
    // A failed read counts as 0 bytes; a short one gives the smaller count and leaves the rest of
    // the buffer alone.
    return std::max(stream->read(buffer, length), 0);
}

uint8_t* CWaveSoundSource::read(int64_t from, int64_t to)
{
    const int64_t n = std::max<int64_t>(to - from, 0);
    auto* buffer = new uint8_t[static_cast<size_t>(std::max<int64_t>(n, 1))];
    // Silence goes in first and the file's bytes over it. A range past the end, a short read or a
    // file that has since vanished then needs no handling of its own.
    std::memset(buffer, m_format.silenceByte(), static_cast<size_t>(n));
    if (n > 0 && from >= 0 && from < m_dataSize) {
        const int64_t want = std::min(n, m_dataSize - from);
        // Positions in the PCM data are shifted by the start of the chunk: with data at 44, a read
        // from 1000 starts at file offset 1044.
        readFileRange(m_fileName, buffer, static_cast<int>(want), m_dataOffset + from);
    }
    return buffer;
}

// ---------------------------------------------------------------------------
struct COggSoundSource::Decoder {
    OggVorbis_File file;
    qel_refptr<CStream> stream;
    int bitstream = 0;
    int* seekCount = nullptr;
};

namespace {

size_t oggRead(void* ptr, size_t size, size_t count, void* source)
{
    const size_t bytes = size * count;
    if (bytes == 0)
        return 0;
    auto* stream = static_cast<CStream*>(source);
    const int n = stream->read(ptr, static_cast<int>(std::min<size_t>(bytes, INT_MAX)));
    // vorbisfile expects fread's result, a count of whole items and not of bytes; an error looks
    // like the end of the data.
    return n <= 0 ? 0 : static_cast<size_t>(n) / size;
}

int oggSeek(void* source, ogg_int64_t offset, int origin)
{
    if (offset > INT_MAX || offset < INT_MIN)
        return -1;
    if (origin < 0 || origin > 2)
        return 0;
    static_cast<CStream*>(source)->seek(static_cast<int>(offset), origin);
    return 0;
}

long oggTell(void* source) { return static_cast<long>(static_cast<CStream*>(source)->tell()); }

} // namespace

COggSoundSource::COggSoundSource(const CQelString& fileName) : m_fileName(fileName)
{
    // A complete 16-bit mono format is set up before the file is looked at, so getFormat gives
    // usable values even when nothing can be opened.
    m_format.formatTag = FormatPcm;
    m_format.channels = 1;
    m_format.samplesPerSec = 44100;
    m_format.bitsPerSample = 16;
    m_format.blockAlign = 2;
    m_format.avgBytesPerSec = 88200;
    if (!fileExists(fileName)) {
        qelLogLine(CQelString(u"Could not load ogg: ") + fileName);
        return;
    }
    CSectionGuard guard(m_lock);
    // Opening once finds the length and rate; closing again means that a source nobody plays holds
    // no open file.
    openDecoder();
    closeDecoder();
}

COggSoundSource::~COggSoundSource()
{
    CSectionGuard guard(m_lock);
    closeDecoder();
}

void COggSoundSource::openDecoder()
{
    m_position = 0;
    auto decoder = std::make_unique<Decoder>();
    decoder->stream = openFile(m_fileName, 0);
    int result = OV_EREAD;
    if (decoder->stream) {
        // There is no close callback: the stream belongs to the decoder's reference and is
        // released with it, after ov_clear.
        const ov_callbacks callbacks = {oggRead, oggSeek, nullptr, oggTell};
        result = ov_open_callbacks(decoder->stream.get(), &decoder->file, nullptr, 0, callbacks);
    }
    if (result < 0) {
        qelLogLine("Error opening ogg file: " + toUtf8(m_fileName) + "Errorcode(ov_open_callbacks): " +
                   std::to_string(result));
        return; // ov_open_callbacks cleared the file on failure; the stream goes with the decoder
    }
    decoder->bitstream = 0;
    // Length and format are taken at the first successful open and kept, so reopening for a seek
    // cannot change what callers have already been told.
    if (!m_lengthKnown) {
        m_lengthKnown = true;
        const vorbis_info* info = ov_info(&decoder->file, -1);
        const ogg_int64_t frames = ov_pcm_total(&decoder->file, -1);
        // A damaged last page can claim any length; beyond a day of sound it
        // is refused, so that sizes in bytes stay far from overflowing.
        constexpr ogg_int64_t MaxFrames = ogg_int64_t{1} << 32;
        if (frames > MaxFrames)
            qelLogLine(CQelString(u"Ogg file claims an impossible length: ") + m_fileName);
        if (info && info->channels > 0 && info->rate > 0 && frames > 0 && frames <= MaxFrames) {
            m_totalFrames = frames;
            m_fileChannels = info->channels;
            m_format.samplesPerSec = static_cast<uint32_t>(info->rate);
            // The output is mono whatever the file holds, so a frame is 2 bytes: a 48000 Hz stereo
            // file gives 96000 bytes a second.
            m_format.avgBytesPerSec = m_format.samplesPerSec * 2;
            m_dataSize = frames * 2;
        }
    }
    m_decoder = std::move(decoder);
    m_open = true;
    ++m_openCount;
}

void COggSoundSource::closeDecoder()
{
    if (!m_open)
        return;
    ov_clear(&m_decoder->file);
    m_decoder.reset();
    m_open = false;
}

int64_t COggSoundSource::decode(uint8_t* dest, int64_t n)
{
    // Reads into target until it is full, the data ends or the decoder fails;
    // a hole in the data (OV_HOLE) is skipped and decoding goes on.
    const auto fill = [&](char* target, int64_t want) {
        int64_t done = 0;
        int holes = 0;
        while (done < want) {
            const long r = ov_read(&m_decoder->file, target + done, static_cast<int>(std::min<int64_t>(want - done, 1 << 20)),
                                   0, 2, 1, &m_decoder->bitstream);
            // Holes are limited per call so that a badly damaged file cannot keep the loop busy;
            // the thousandth is negative like any error and ends it below.
            if (r == OV_HOLE && ++holes < 1000)
                continue;
            if (r <= 0)
                break;
            done += r;
        }
        return done;
    };
    if (m_fileChannels == 1)
        return fill(reinterpret_cast<char*>(dest), n);
    const int64_t frames = n / 2;
    std::vector<int16_t> temp(static_cast<size_t>(frames * m_fileChannels), 0);
    // For a stereo file, 4096 output bytes are 2048 frames, so 8192 bytes are decoded; the loop
    // below keeps the first sample of each frame.
    const int64_t got = fill(reinterpret_cast<char*>(temp.data()), frames * m_fileChannels * 2) / (2 * m_fileChannels);
    for (int64_t f = 0; f < frames; ++f)
        std::memcpy(dest + f * 2, &temp[static_cast<size_t>(f * m_fileChannels)], 2);
    return got * 2;
}

bool COggSoundSource::seekByDecoding(int64_t to)
{
    // The decoder's own seek walks the pages of the file by bisection, and a
    // damaged page sends libogg out of its buffer; decoding from the start
    // up to the wanted frame reads the pages in order, as playing does.
    if (m_position < 0 || to < m_position) {
        closeDecoder();
        openDecoder();
        if (!m_open)
            return false;
    }
    std::vector<uint8_t> scratch(64 * 1024);
    while (m_position < to) {
        const int64_t step = std::min<int64_t>(to - m_position, static_cast<int64_t>(scratch.size()));
        const int64_t got = decode(scratch.data(), step);
        m_position += got;
        // Coming up short means the data ended or failed before the target, and the caller must
        // not decode from here.
        if (got < step)
            return false;
    }
    return true;
}

uint8_t* COggSoundSource::read(int64_t from, int64_t to)
{
    CSectionGuard guard(m_lock);
    const int64_t n = std::max<int64_t>(to - from, 0);
    auto* buffer = new uint8_t[static_cast<size_t>(std::max<int64_t>(n, 1))]();
    // Only the length the file claims is played, whatever follows it.
    const int64_t want = std::min(n, m_dataSize - from);
    if (want <= 0 || from < 0)
        return buffer;
    if (!m_open)
        openDecoder();
    if (!m_open)
        return buffer;
    if (from != m_position) {
        // Output frames are 2 bytes, and each is one frame of the file.
        ++m_seekCount;
        // The unknown mark makes the next read seek again. It also matters when reopening failed:
        // openDecoder has already set the position to 0, and a read from 0 would otherwise go on
        // to decode without a decoder.
        if (!seekByDecoding(from))
            m_position = -1;
    }
    if (m_position == from) {
        decode(buffer, want);
        m_position += want;
    }
    // Reaching the end frees the file and the decoder; the buffer is a separate allocation and
    // stays valid. A later read reopens at position 0.
    if (to >= m_dataSize)
        closeDecoder();
    return buffer;
}

void COggSoundSource::releaseBuffer(uint8_t* buffer)
{
    CSectionGuard guard(m_lock);
    delete[] buffer;
}

void COggSoundSource::rewind()
{
    CSectionGuard guard(m_lock);
    // Closing is enough, since the next read opens the decoder at position 0; starting again from
    // 0 then counts as no seek.
    closeDecoder();
}

double soundFileSeconds(const CQelString& fileName)
{
    CQelString lower = fileName;
    lower.toLowerCase();
    auto endsWith = [&](const char16_t* suffix) {
        const CQelString s(suffix);
        // The length is compared first, because a name shorter than the suffix would give a
        // negative start.
        return lower.length() >= s.length() && CQelString(lower, lower.length() - s.length(), s.length()) == s;
    };
    std::unique_ptr<CSoundSource> source;
    if (endsWith(u".wav"))
        source = std::make_unique<CWaveSoundSource>(fileName);
    else if (endsWith(u".ogg"))
        source = std::make_unique<COggSoundSource>(fileName);
    // Building the source has already read the header, so no samples need to be fetched. An Ogg
    // file at 44100 Hz with 441000 output bytes gives 441000 / 88200 = 5 seconds.
    const WaveFormat* format = source ? source->getFormat() : nullptr;
    if (!format || format->avgBytesPerSec == 0 || source->getDataSize() <= 0)
        return -1.0;
    return static_cast<double>(source->getDataSize()) / static_cast<double>(format->avgBytesPerSec);
}
