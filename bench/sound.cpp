// Sound benchmarks, each against a reference in the same run:
//   Ogg decode      the Ogg source reading a file in 65536-byte stream buffers
//                   against a plain ov_fopen / ov_read loop over the same
//                   file (x_realtime: seconds of sound per second of decoding)
//   wave reads      the wave source, which opens the file for every read,
//                   against pread of the same ranges on one open descriptor
//   stream update   CALSoundEngine::update with 8 looping streamed channels
//                   against a hand-written refill of 8 OpenAL sources (unqueue
//                   the processed buffers, fill them from memory, queue them)
//                   on a second loopback device; both render 1/60 s per frame
//                   outside the timing
// Every benchmark times both sides per iteration and reports the counters
// ours_ns, ref_ns and ratio = ref / ours (above 1: ours is faster). Fixtures
// are made by oggenc in a temporary folder.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <fcntl.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/ALSoundEngine.h"
#include "audio/SoundSources.h"
#include "io/FileSystem.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

// 16-bit mono PCM: a sum of two sines with a little noise.
std::vector<uint8_t> pcm(int rate, double seconds)
{
    // A fraction of a frame is cut off. 44100 Hz for 10.0 seconds gives 441000 frames, or 882000
    // bytes at two bytes per frame.
    const size_t frames = static_cast<size_t>(rate * seconds);
    std::vector<uint8_t> out(frames * 2);
    uint32_t x = 7;
    for (size_t i = 0; i < frames; ++i) {
        // The seed is fixed and the unsigned product wraps modulo 2^32, so the same arguments give
        // the same noise in every run.
        x = x * 1103515245u + 12345u;
        // The noise term lies between -1000 and 999, so the sum stays within -15000 and 14999 and
        // fits the 16-bit cast below without clamping.
        const double v = 9000 * std::sin(2 * M_PI * 440 * i / rate) + 5000 * std::sin(2 * M_PI * 1234 * i / rate) +
                         static_cast<double>((x >> 16) % 2000) - 1000;
        const auto s = static_cast<int16_t>(std::lround(v));
        out[2 * i] = static_cast<uint8_t>(s);
        // The low byte goes first, as WAVE files store it. The cast to an unsigned type makes the
        // shift bring in zeros: -2 is 0xFFFE and is stored as FE, FF.
        out[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8);
    }
    return out;
}

// Puts a 44-byte RIFF header in front of the samples. The header is fixed to 16-bit mono, so data
// has to be in the layout pcm() produces.
std::vector<uint8_t> wave(const std::vector<uint8_t>& data, int rate)
{
    std::vector<uint8_t> out;
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // Counts everything after this field: 36 more header bytes plus the samples, so 882036 for
    // 882000 bytes of sound.
    put32(static_cast<uint32_t>(36 + data.size()));
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(static_cast<uint32_t>(rate));
    // Bytes per second: one channel of two bytes per frame, so 88200 at 44100 Hz.
    put32(static_cast<uint32_t>(rate * 2));
    put16(2);
    put16(16);
    tag("data");
    put32(static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A temporary folder mounted into the file system, holding the fixtures.
struct Fixtures {
    Fixtures()
    {
        CFileSystem::getInstance()->addArchive(fromUtf8(dir.path()), CQelString(u"filesystem"));
        testsupport::writeBytes(dir.file("sound.wav"), wave(pcm(44100, 10.0), 44100));
        // Needs the WAVE file written just before. Only the Ogg benchmark depends on this result,
        // as the WAVE file exists even when the tool fails.
        ok = testsupport::runTool({"oggenc", "-Q", "-q", "3", "-o", dir.file("sound.ogg"), dir.file("sound.wav")}) == 0;
    }
    // This body runs before the member dir is destroyed, so the archive is removed while the
    // folder object still exists.
    ~Fixtures() { CFileSystem::getInstance()->removeArchive(fromUtf8(dir.path())); }
    testsupport::TempFolder dir;
    bool ok = false;
};

// Mounted while the area runs.
Fixtures& fixtures() { return AreaObject<Fixtures>::get(); }

// Has the same type as the offsets and sizes it is combined with, which std::min needs to deduce a
// single type.
constexpr int64_t Piece = 65536;

// Reads the whole sound in order. Each range is half-open, from at up to but excluding to, and the
// last one is cut at the data size.
std::vector<uint8_t> oursOgg(COggSoundSource& source)
{
    std::vector<uint8_t> out(static_cast<size_t>(source.getDataSize()));
    for (int64_t at = 0; at < source.getDataSize(); at += Piece) {
        const int64_t to = std::min(at + Piece, source.getDataSize());
        uint8_t* b = source.read(at, to);
        std::memcpy(out.data() + at, b, static_cast<size_t>(to - at));
        // The buffer goes back to the source that handed it out, and only after its bytes have
        // been copied.
        source.releaseBuffer(b);
    }
    return out;
}

std::vector<uint8_t> referenceOgg(const std::string& path)
{
    OggVorbis_File f;
    std::vector<uint8_t> out;
    // A file that can't be opened gives an empty result, which the caller's comparison with
    // non-empty data then rejects.
    if (ov_fopen(path.c_str(), &f) != 0)
        return out;
    // The total counts samples per channel, so the factor 2 gives bytes for 16-bit mono only.
    out.resize(static_cast<size_t>(ov_pcm_total(&f, -1) * 2));
    size_t done = 0;
    int bitstream = 0;
    while (done < out.size()) {
        // Asks for little-endian, 16-bit, signed samples, the layout of pcm(). A call may return
        // far less than requested, hence the running offset; the limit keeps the last call inside
        // out.
        const long r = ov_read(&f, reinterpret_cast<char*>(out.data() + done), static_cast<int>(std::min<size_t>(out.size() - done, Piece)),
                               0, 2, 1, &bitstream);
        // Zero is the end of the stream and a negative value an error. Either ends the loop and
        // leaves the rest of out zero.
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    ov_clear(&f);
    return out;
}

void BM_OggDecode(benchmark::State& state)
{
    QuietLog quiet;
    Fixtures& fx = fixtures();
    if (!fx.ok) {
        state.SkipWithError("oggenc failed");
        return;
    }
    const std::string path = fx.dir.file("sound.ogg");
    COggSoundSource source(CQelString(u"sound.ogg"));
    // The size test comes first because two empty results would compare equal and leave nothing to
    // measure.
    if (source.getDataSize() == 0 || oursOgg(source) != referenceOgg(path)) {
        state.SkipWithError("the Ogg source and ov_read disagree");
        return;
    }
    PairTimer t;
    for (auto _ : state) {
        // The same source object serves every pass, so each one goes back to offset 0 after the
        // end was reached. The reference reopens the file each time. Allocating and freeing the
        // result vector is timed on both sides.
        t.ours += PairTimer::time([&] { benchmark::DoNotOptimize(oursOgg(source).data()); });
        t.ref += PairTimer::time([&] { benchmark::DoNotOptimize(referenceOgg(path).data()); });
    }
    t.report(state, static_cast<double>(source.getDataSize()));
    const double seconds = static_cast<double>(source.getDataSize()) / source.getFormat()->avgBytesPerSec;
    // The time is a sum in nanoseconds over all iterations. Ten seconds of sound decoded 100 times
    // in 5e9 ns gives 10 * 1e9 * 100 / 5e9 = 200.
    state.counters["x_realtime"] = t.ours > 0 ? seconds * 1e9 * static_cast<double>(state.iterations()) / t.ours : 0;
}
BENCHMARK(BM_OggDecode)->Unit(benchmark::kMillisecond);

void BM_WaveReads(benchmark::State& state)
{
    QuietLog quiet;
    Fixtures& fx = fixtures();
    CWaveSoundSource source(CQelString(u"sound.wav"));
    const int64_t size = source.getDataSize();
    const int fd = open(fx.dir.file("sound.wav").c_str(), O_RDONLY);
    std::vector<uint8_t> ours(static_cast<size_t>(size)), ref(static_cast<size_t>(size));
    const auto readOurs = [&] {
        // 882000 bytes take 14 reads: 13 full pieces and a last one of 30032 bytes.
        for (int64_t at = 0; at < size; at += Piece) {
            const int64_t to = std::min(at + Piece, size);
            uint8_t* b = source.read(at, to);
            std::memcpy(ours.data() + at, b, static_cast<size_t>(to - at));
            source.releaseBuffer(b);
        }
    };
    const auto readRef = [&] {
        // The source counts from the first sound byte but pread from the start of the file, so the
        // data offset is added. The bytes land directly in ref, without the extra copy of the
        // other side.
        for (int64_t at = 0; at < size; at += Piece)
            if (pread(fd, ref.data() + at, static_cast<size_t>(std::min(Piece, size - at)), source.getDataOffset() + at) < 0)
                break;
    };
    readOurs();
    readRef();
    // A failed open is caught only here: pread on the bad descriptor fails at once and ends
    // readRef() before this test.
    if (fd < 0 || size == 0 || ours != ref) {
        state.SkipWithError("the wave source and pread disagree");
        if (fd >= 0)
            close(fd);
        return;
    }
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] { readOurs(); benchmark::DoNotOptimize(ours.data()); });
        t.ref += PairTimer::time([&] { readRef(); benchmark::DoNotOptimize(ref.data()); });
    }
    close(fd);
    t.report(state, static_cast<double>(size));
}
BENCHMARK(BM_WaveReads)->Unit(benchmark::kMillisecond);

// A loopback device rendering 16-bit stereo at 44100 Hz.
struct Loopback {
    Loopback()
    {
        // Both functions belong to an extension and are looked up at run time. Without it the
        // pointers are null, device and context stay null too, and the benchmark is skipped.
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device = open ? open(nullptr) : nullptr;
        // Both devices use this same list, and head-related filtering is off, so their output can
        // be compared sample by sample. The zero ends the list.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                     ALC_FREQUENCY, 44100, ALC_HRTF_SOFT, ALC_FALSE, 0};
        context = device ? alcCreateContext(device, attributes) : nullptr;
    }
    ~Loopback()
    {
        if (!owned)
            return;
        // A context can't be destroyed while it is current, and a device can't be closed while it
        // still has contexts, hence this order.
        alcMakeContextCurrent(nullptr);
        if (context)
            alcDestroyContext(context);
        if (device)
            alcCloseDevice(device);
    }
    std::vector<int16_t> frame()
    {
        // 735 frames are 1/60 s at 44100 Hz, with two samples each for stereo. Call it only once a
        // context exists, as render may be null otherwise.
        std::vector<int16_t> out(735 * 2);
        render(device, out.data(), 735);
        return out;
    }
    LPALCRENDERSAMPLESSOFT render = nullptr;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool owned = true; // false once an engine has taken them
};

// Eight sources streaming the same looping PCM through two buffers each.
struct HandStreams {
    struct Stream {
        ALuint source = 0;
        int64_t next = 0;
    };
    // The context to be used must already be current, since the sources and buffers are created in
    // it. The samples are kept by reference and must outlive this object.
    explicit HandStreams(const std::vector<uint8_t>& data) : data(data)
    {
        for (Stream& s : streams) {
            alGenSources(1, &s.source);
            // Relative to the listener and without distance roll-off, to match the engine's
            // channels, which are placed at relative position 0, 0, 0.
            alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(s.source, AL_ROLLOFF_FACTOR, 0.0f);
            ALuint names[2];
            alGenBuffers(2, names);
            for (ALuint n : names)
                fill(s, n);
            alSourcePlay(s.source);
        }
    }
    ~HandStreams()
    {
        for (Stream& s : streams) {
            // Stopping marks all queued buffers as processed, so they can be unqueued. A buffer
            // still attached to a source can't be deleted.
            alSourceStop(s.source);
            ALint queued = 0;
            alGetSourcei(s.source, AL_BUFFERS_QUEUED, &queued);
            for (ALint i = 0; i < queued; ++i) {
                ALuint name = 0;
                alSourceUnqueueBuffers(s.source, 1, &name);
                alDeleteBuffers(1, &name);
            }
            alDeleteSources(1, &s.source);
        }
    }
    void fill(Stream& s, ALuint name)
    {
        const int64_t total = static_cast<int64_t>(data.size());
        // Fill number next starts where the previous one ended, modulo the length, so data must
        // not be empty. With 150000 bytes the third fill starts at 131072, takes 18928 bytes to
        // the end and then 46608 from the start.
        int64_t at = s.next * Piece % total, done = 0;
        while (done < Piece) {
            const int64_t n = std::min(total - at, Piece - done);
            std::memcpy(piece + done, data.data() + at, static_cast<size_t>(n));
            done += n;
            at = 0;
        }
        ++s.next;
        // OpenAL copies the samples here, so the one piece array can be reused for the next
        // buffer. The buffer must be out of the queue when its data is replaced.
        alBufferData(name, AL_FORMAT_MONO16, piece, static_cast<ALsizei>(Piece), 44100);
        alSourceQueueBuffers(s.source, 1, &name);
    }
    void update()
    {
        for (Stream& s : streams) {
            ALint processed = 0;
            alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
            // A piece lasts about 0.74 s, so in most frames nothing is processed and only the two
            // queries run.
            for (ALint i = 0; i < processed; ++i) {
                ALuint name = 0;
                alSourceUnqueueBuffers(s.source, 1, &name);
                fill(s, name);
            }
            ALint state = 0;
            alGetSourcei(s.source, AL_SOURCE_STATE, &state);
            // A source that has played its whole queue stops by itself and stays stopped after a
            // refill, so it is started again.
            if (state != AL_PLAYING)
                alSourcePlay(s.source);
        }
    }
    const std::vector<uint8_t>& data;
    Stream streams[8];
    uint8_t piece[Piece];
};

void BM_StreamUpdate(benchmark::State& state)
{
    QuietLog quiet;
    // 150000 bytes: streamed, and not a whole number of buffers, so refills wrap.
    std::vector<uint8_t> data = pcm(44100, 150000 / 88200.0);
    // Destroyed in reverse order: the engine first, then a, which by then owns nothing, and b
    // last.
    Loopback b, a;
    if (!a.context || !b.context) {
        state.SkipWithError("no loopback device");
        return;
    }
    // From here the engine has the device and context, so the destructor of a must leave them
    // alone. The early return above still lets both objects clean up.
    a.owned = false;
    CALSoundEngine engine(a.device, a.context);
    for (int i = 0; i < 8; ++i) {
        CEngineSound* s = engine.addSound(nullptr);
        auto* copy = new uint8_t[data.size()];
        std::memcpy(copy, data.data(), data.size());
        WaveFormat f;
        f.formatTag = 1;
        f.channels = 1;
        f.bitsPerSample = 16;
        f.samplesPerSec = 44100;
        f.blockAlign = 2;
        f.avgBytesPerSec = 88200;
        s->setSource(new CDataSoundSource(copy, static_cast<int64_t>(data.size()), f));
        s->addChannel(0);
        s->playChannel(0, 1, 1.0f);
        s->findChannel(0)->setPositionRelative(0, 0, 0);
    }
    // OpenAL calls act on the current context, so b has to be current before the hand-written
    // streams create their sources.
    alcMakeContextCurrent(b.context);
    auto hand = std::make_unique<HandStreams>(data);
    // Both render the same sound for two seconds.
    for (int frame = 0; frame < 120; ++frame) {
        // Each side updates and renders in its own context. Two seconds consume 176400 bytes per
        // stream, so the comparison covers refills and the seam at 150000 bytes.
        alcMakeContextCurrent(a.context);
        engine.update(1.0 / 60);
        const auto ours = a.frame();
        alcMakeContextCurrent(b.context);
        hand->update();
        if (ours != b.frame()) {
            state.SkipWithError("the engine and the hand-written streams render differently");
            // The streams are released while b is current, as their names belong to it. Then a is
            // made current again before the engine is destroyed.
            hand.reset();
            alcMakeContextCurrent(a.context);
            return;
        }
    }
    PairTimer t;
    for (auto _ : state) {
        alcMakeContextCurrent(a.context);
        t.ours += PairTimer::time([&] { engine.update(1.0 / 60); });
        // A loopback device advances only when rendered, so without this call no buffer would ever
        // become processed and the updates would have nothing to refill.
        a.frame();
        alcMakeContextCurrent(b.context);
        t.ref += PairTimer::time([&] { hand->update(); });
        b.frame();
    }
    hand.reset();
    alcMakeContextCurrent(a.context);
    t.report(state, 8);
}
BENCHMARK(BM_StreamUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
