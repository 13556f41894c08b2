/*
 * Compresses or expands zlib data on top of another stream, one direction at a time. Writing
 * gathers raw bytes in m_input, and runDeflate sends them through zlib to the target; reading is
 * served from m_output, which fill tops up from the source. m_mode holds the direction, and read
 * and write return 0 in the wrong one, while m_zlibActive tells whether zlib holds memory to free.
 * An error stays in m_failed until the next begin call. Compressed data is complete only after
 * endDeflate or flushDeflate(true).
 */
#include "io/ZipMemoryStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

class CZipInternData : public ReferenceQelOB {
public:
    // Null allocator fields make zlib use its default allocation functions.
    CZipInternData() { std::memset(&stream, 0, sizeof(stream)); }
    z_stream stream;
};

CZipMemoryStream::CZipMemoryStream(CStream* other) : m_other(other), m_state(new CZipInternData)
{
    m_state->incRef();
}

CZipMemoryStream::~CZipMemoryStream()
{
    // Must come before decRef, since the z_stream that zlib needs for freeing its memory lies
    // inside m_state.
    releaseZlib();
    m_state->decRef();
}

void CZipMemoryStream::releaseZlib()
{
    if (!m_zlibActive)
        return;
    // m_mode must still name the direction zlib was started in, so callers change it only after
    // this call.
    if (m_mode == ModeDeflate)
        deflateEnd(&m_state->stream);
    else
        inflateEnd(&m_state->stream);
    m_zlibActive = false;
}

CZipMemoryStream* CZipMemoryStream::createDeflateStream(CStream* target)
{
    CZipMemoryStream* s = new CZipMemoryStream(target);
    s->beginDeflate();
    return s;
}

CZipMemoryStream* CZipMemoryStream::createInflateStream(CStream* source)
{
    CZipMemoryStream* s = new CZipMemoryStream(source);
    s->beginInflate();
    return s;
}

// ---------------------------------------------------------------------------
void CZipMemoryStream::beginDeflate()
{
    // Ends an earlier run first: clearing the z_stream before that would lose the pointer to
    // zlib's memory.
    releaseZlib();
    std::memset(&m_state->stream, 0, sizeof(z_stream));
    m_failed = false;
    m_mode = ModeDeflate;
    if (deflateInit(&m_state->stream, Z_DEFAULT_COMPRESSION) == Z_OK)
        m_zlibActive = true;
    else
        m_failed = true;
    m_inputUsed = 0;
    m_outputAvailable = 0;
    m_outputPosition = 0;
    m_streamEnded = false;
    if (m_other)
        m_other->seek(0, SeekSet);
}

// Hands the buffered input to zlib and what comes out to the target. As m_failed is kept, an error
// in an earlier call makes this one return false too.
bool CZipMemoryStream::runDeflate(int flush)
{
    if (!m_zlibActive) {
        m_inputUsed = 0;
        m_failed = true;
        return false;
    }
    z_stream& zs = m_state->stream;
    zs.next_in = m_input;
    zs.avail_in = static_cast<uInt>(m_inputUsed);
    int ret;
    // A completely filled output buffer may mean that zlib holds more, so the loop goes on until a
    // call leaves room.
    do {
        zs.next_out = m_output;
        zs.avail_out = kBufferSize;
        ret = deflate(&zs, flush);
        if (ret == Z_STREAM_ERROR) {
            m_failed = true;
            break;
        }
        const int produced = kBufferSize - static_cast<int>(zs.avail_out);
        if (produced > 0 && (!m_other || m_other->write(m_output, produced) != produced))
            m_failed = true;
    } while (zs.avail_out == 0);
    // Only Z_STREAM_END shows that the final block and checksum have been put out.
    if (flush == Z_FINISH && ret != Z_STREAM_END)
        m_failed = true;
    m_inputUsed = 0;
    return !m_failed;
}

int CZipMemoryStream::write(const void* buffer, int length)
{
    if (m_mode != ModeDeflate || length <= 0)
        return 0;
    const uint8_t* src = static_cast<const uint8_t*>(buffer);
    int remaining = length;
    // With room for 10 bytes, a write of 25 copies 10, runs zlib to empty the buffer, then stores
    // the other 15. An exact fit stays buffered until the next write or flush.
    while (remaining > 0) {
        if (m_inputUsed + remaining <= kBufferSize) {
            std::memcpy(m_input + m_inputUsed, src, static_cast<size_t>(remaining));
            m_inputUsed += remaining;
            break;
        }
        const int take = kBufferSize - m_inputUsed;
        std::memcpy(m_input + m_inputUsed, src, static_cast<size_t>(take));
        m_inputUsed = kBufferSize;
        src += take;
        remaining -= take;
        runDeflate(Z_NO_FLUSH);
    }
    // The full length is returned even after a failed runDeflate; flushDeflate and endDeflate
    // report that failure.
    return length;
}

bool CZipMemoryStream::flushDeflate(bool finish)
{
    if (m_mode != ModeDeflate)
        return false;
    // Without finish, zlib may hold the bytes back until more input or the end arrives.
    return runDeflate(finish ? Z_FINISH : Z_NO_FLUSH);
}

bool CZipMemoryStream::endDeflate(uint64_t& totalIn, uint64_t& totalOut)
{
    totalIn = totalOut = 0;
    if (m_mode != ModeDeflate)
        return false;
    runDeflate(Z_FINISH);
    totalIn = m_state->stream.total_in;
    totalOut = m_state->stream.total_out;
    m_inputUsed = 0;
    releaseZlib();
    m_mode = ModeIdle;
    return !m_failed;
}

bool CZipMemoryStream::endDeflate()
{
    uint64_t a, b;
    return endDeflate(a, b);
}

// ---------------------------------------------------------------------------
void CZipMemoryStream::beginInflate()
{
    releaseZlib();
    std::memset(&m_state->stream, 0, sizeof(z_stream));
    m_failed = false;
    m_mode = ModeInflate;
    m_inputUsed = 0;
    m_outputAvailable = 0;
    m_outputPosition = 0;
    m_streamEnded = false;
    if (inflateInit(&m_state->stream) == Z_OK)
        m_zlibActive = true;
    else
        m_failed = true;
    if (m_other)
        m_other->seek(0, SeekSet);
    // Expanding the first chunk now lets eof() answer correctly before the first read, for example
    // when the source is empty.
    fill();
}

// Replaces the contents of m_output, so read calls it only once the buffered bytes are used up.
// Returns 0 at the end or on failure.
int CZipMemoryStream::fill()
{
    m_outputPosition = 0;
    m_outputAvailable = 0;
    if (!m_zlibActive || m_streamEnded)
        return 0;
    z_stream& zs = m_state->stream;
    // A block may end inside a deflate header, so a call can consume input
    // without producing anything; go on with more input until bytes come out,
    // the data ends, the source is exhausted or zlib reports damage.
    for (;;) {
        // Input left over from the previous call is used up before the source is read again.
        if (zs.avail_in == 0) {
            // The source ended before the compressed data did: truncated.
            const int n = (!m_other || m_other->eof()) ? 0 : m_other->read(m_input, kBufferSize);
            if (n <= 0) {
                m_failed = true;
                return 0;
            }
            zs.next_in = m_input;
            zs.avail_in = static_cast<uInt>(n);
        }
        zs.next_out = m_output;
        zs.avail_out = kBufferSize;
        const int ret = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR with no input left only means that zlib needs more, so the loop continues in
        // that case.
        if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR ||
            (ret == Z_BUF_ERROR && zs.avail_in != 0)) {
            inflateEnd(&zs);
            // Keeps releaseZlib from ending the same z_stream a second time.
            m_zlibActive = false;
            m_failed = true;
            return 0;
        }
        const int produced = kBufferSize - static_cast<int>(zs.avail_out);
        if (ret == Z_STREAM_END)
            m_streamEnded = true;
        m_outputAvailable = produced;
        if (produced > 0 || m_streamEnded)
            return produced;
    }
}

int CZipMemoryStream::read(void* buffer, int length)
{
    if (m_mode != ModeInflate || length <= 0)
        return 0;
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    // Small reads served from the buffer (a field at a time): fixed-size
    // copies the compiler inlines, no call into the library's memcpy.
    if (length <= 8 && length <= m_outputAvailable - m_outputPosition) {
        const uint8_t* from = m_output + m_outputPosition;
        if (length == 4) {
            std::memcpy(dst, from, 4);
        } else if (length == 8) {
            std::memcpy(dst, from, 8);
        } else {
            for (int i = 0; i < length; ++i)
                dst[i] = from[i];
        }
        m_outputPosition += length;
        return length;
    }
    int delivered = 0;
    // A read of 10 with 4 bytes buffered copies 4, refills, then takes 6 from the new chunk. If
    // the data ends first, the shorter count is returned.
    while (length - delivered > m_outputAvailable - m_outputPosition) {
        const int have = m_outputAvailable - m_outputPosition;
        if (have > 0) {
            std::memcpy(dst + delivered, m_output + m_outputPosition, static_cast<size_t>(have));
            delivered += have;
        }
        m_outputPosition = m_outputAvailable;
        if (m_streamEnded)
            return delivered;
        if (fill() == 0)
            return delivered;
    }
    const int rest = length - delivered;
    std::memcpy(dst + delivered, m_output + m_outputPosition, static_cast<size_t>(rest));
    m_outputPosition += rest;
    return length;
}

bool CZipMemoryStream::eof()
{
    if (m_mode != ModeInflate)
        return false;
    // Damaged data ends the stream as well, so that a reader looping until
    // the end never spins on a decompressor that produces nothing more.
    return (m_streamEnded || m_failed) && m_outputPosition >= m_outputAvailable;
}

// The expanded size comes first and the compressed size second, as in endDeflate, although the
// parameter names are in the opposite order.
void CZipMemoryStream::endInflate(uint64_t& totalOut, uint64_t& totalIn)
{
    totalOut = m_state->stream.total_out;
    totalIn = m_state->stream.total_in;
    if (m_mode == ModeInflate)
        releaseZlib();
    m_mode = ModeIdle;
    m_outputAvailable = 0;
    m_outputPosition = 0;
    m_streamEnded = false;
    m_inputUsed = 0;
}

void CZipMemoryStream::endInflate()
{
    uint64_t a, b;
    endInflate(a, b);
}
