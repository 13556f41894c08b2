// The value helpers of CStream and the block copy between streams. Every value
// is encoded little-endian through the one codec and moved with exactly one
// read or write call of the value's width.
#include "io/Stream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Endian.h"
#include "core/Log.h"

namespace {

// The width on the stream follows from T alone, so the argument type of each writer below fixes
// the stored format.
template <class T>
int writeValue(CStream* stream, T value)
{
    uint8_t bytes[sizeof(T)];
    qel_le::put<T>(bytes, value);
    return stream->write(bytes, static_cast<int>(sizeof(T)));
}

// Reads sizeof(T) bytes over the encoded form of *target, so bytes the stream
// does not deliver keep their previous value.
template <class T>
int readValue(CStream* stream, T* target)
{
    // Encoding the old value first makes a short read well defined: if two of four bytes arrive,
    // the low two are new and the high two stay.
    uint8_t bytes[sizeof(T)];
    qel_le::put<T>(bytes, *target);
    int got = stream->read(bytes, static_cast<int>(sizeof(T)));
    *target = qel_le::get<T>(bytes);
    return got;
}

// Starts from zero, so missing bytes count as zero: an int of which only 01 02 arrive gives 513.
// The caller cannot tell a short read from a stored zero.
template <class T>
T getValue(CStream* stream)
{
    T value = 0;
    readValue(stream, &value);
    return value;
}

} // namespace

int CStream::writeInt(int32_t value) { return writeValue(this, value); }
int CStream::writeLong(int32_t value) { return writeValue(this, value); }
int CStream::writeUInt(uint32_t value) { return writeValue(this, value); }
int CStream::writeShort(int16_t value) { return writeValue(this, value); }
int CStream::writeUShort(uint16_t value) { return writeValue(this, value); }
int CStream::writeChar(int8_t value) { return writeValue(this, value); }
int CStream::writeUChar(uint8_t value) { return writeValue(this, value); }
// Stored as one byte, 0 or 1, whatever the size of bool.
int CStream::writeBool(bool value) { return writeValue<uint8_t>(this, value ? 1 : 0); }
int CStream::writeFloat(float value) { return writeValue(this, value); }
int CStream::writeDouble(double value) { return writeValue(this, value); }

// Unlike readFloat and readDouble, this clears the target first, so bytes that do not arrive are
// zero instead of keeping their old value.
int CStream::readInt(int32_t* target)
{
    *target = 0;
    return readValue(this, target);
}

int CStream::readBool(bool* target)
{
    // The byte as stored; any non-zero byte reads as true (a bool never holds
    // another value).
    uint8_t byte = *target ? 1 : 0;
    int got = read(&byte, 1);
    *target = byte != 0;
    return got;
}

int CStream::readFloat(float* target) { return readValue(this, target); }
int CStream::readDouble(double* target) { return readValue(this, target); }

int32_t CStream::getInt() { return getValue<int32_t>(this); }
uint32_t CStream::getUInt() { return getValue<uint32_t>(this); }
int16_t CStream::getShort() { return getValue<int16_t>(this); }
uint16_t CStream::getUShort() { return getValue<uint16_t>(this); }
int8_t CStream::getChar() { return getValue<int8_t>(this); }
uint8_t CStream::getUChar() { return getValue<uint8_t>(this); }
bool CStream::getBool() { return getValue<uint8_t>(this) != 0; }
float CStream::getFloat() { return getValue<float>(this); }
double CStream::getDouble() { return getValue<double>(this); }

// On false, the parts that did arrive are already in target. An n of 0 or less succeeds without
// touching the stream.
bool readExactly(CStream* stream, void* target, int n)
{
    // Streams may deliver a block in parts.
    auto* p = static_cast<uint8_t*>(target);
    while (n > 0) {
        const int got = stream->read(p, n);
        if (got <= 0)
            return false;
        p += got;
        n -= got;
    }
    return true;
}

// Memory grows only as bytes arrive, so a huge n read from a damaged stream does not allocate its
// full size up front. For n = 100000 the parts are 65536 and 34464; if the stream ends at 70000,
// out keeps the first 65536 and the result is false.
bool readBounded(CStream* stream, uint32_t n, std::vector<uint8_t>& out)
{
    constexpr uint32_t kStep = 65536;
    out.clear();
    uint32_t done = 0;
    while (done < n) {
        const uint32_t part = std::min(kStep, n - done);
        out.resize(size_t(done) + part);
        if (!readExactly(stream, out.data() + done, int(part))) {
            out.resize(done);
            return false;
        }
        done += part;
    }
    return true;
}

void copyStream(CStream* target, CStream* source, int count)
{
    constexpr int kBlock = 4096;
    uint8_t buffer[kBlock];
    // Only -1 means up to the end; 0 and other negative counts copy nothing.
    if (count == -1) {
        while (!source->eof()) {
            int got = source->read(buffer, kBlock);
            if (got <= 0)
                break; // a source that reports no end but delivers nothing
            target->write(buffer, got);
        }
        return;
    }
    if (count <= 0)
        return;
    int remaining = count;
    // Runs while at least one whole block is left: 10000 bytes go as 4096, 4096 and a rest of
    // 1808, and exactly 4096 leave no rest.
    while (remaining > kBlock - 1) {
        int got = source->read(buffer, kBlock);
        if (got > 0)
            target->write(buffer, got);
        remaining -= kBlock;
    }
    if (remaining > 0) {
        int got = source->read(buffer, remaining);
        if (got > 0)
            target->write(buffer, got);
    }
}

// The result is 1 with or without an object; what the object's own write does is not reported.
int writeObject(CQelOB* object, CStream* stream)
{
    if (object)
        object->write(stream, 0, 0);
    return 1;
}

int writeObject(CQelOB** object, CStream* stream)
{
    if (object)
        return writeObject(*object, stream);
    return 1;
}

// ---------------------------------------------------------------------------
// CBufferedReadStream

CBufferedReadStream::CBufferedReadStream(CStream* source, int bufferSize, int64_t limit)
    : m_source(source), m_buffer(static_cast<size_t>(std::max(bufferSize, 1))), m_limit(limit)
{
    // Positions are those of the source, so reading starts where the source stands now and limit
    // is an absolute position in it, not a number of bytes. The buffer holds at least one byte, so
    // fill can always make progress.
    m_position = m_sourcePosition = source ? source->tellRead() : 0;
}

// Replaces the whole buffer with the next bytes of the source and never reads past m_limit. It
// does not seek, so the source must still stand at m_sourcePosition: nothing else may read or move
// it in between. 0 means the end, the limit or a failure alike.
int CBufferedReadStream::fill()
{
    m_bufferValid = false;
    if (!m_source)
        return 0;
    int64_t want = std::min<int64_t>(m_limit - m_sourcePosition, static_cast<int64_t>(m_buffer.size()));
    int got = want > 0 ? m_source->read(m_buffer.data(), static_cast<int>(want)) : 0;
    if (got < 0)
        got = 0;
    m_bufferStart = m_sourcePosition;
    m_sourcePosition += got;
    m_bufferEnd = m_sourcePosition;
    m_bufferValid = got > 0;
    return got;
}

int CBufferedReadStream::read(void* buffer, int count)
{
    if (count <= 0 || !buffer)
        return 0;
    if (!m_bufferValid && fill() == 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // The whole request lies in the buffer, so one copy serves it.
    if (m_position >= m_bufferStart && m_position + count <= m_bufferEnd) {
        std::memcpy(out, m_buffer.data() + (m_position - m_bufferStart), static_cast<size_t>(count));
        m_position += count;
        return count;
    }
    int done = 0;
    while (done < count) {
        // With 2 bytes left in the buffer, a read of 5 takes those 2, refills and takes 3 more.
        // When the refill gives nothing, the bytes copied so far are the result.
        if (m_position >= m_bufferEnd && fill() == 0)
            break;
        int64_t take = std::min<int64_t>(count - done, m_bufferEnd - m_position);
        std::memcpy(out + done, m_buffer.data() + (m_position - m_bufferStart), static_cast<size_t>(take));
        m_position += take;
        done += static_cast<int>(take);
    }
    return done;
}

void CBufferedReadStream::seek(int offset, int origin)
{
    m_bufferValid = false;
    if (!m_source)
        return;
    m_source->seek(offset, origin);
    // The position is asked back from the source, so it follows wherever the source really went.
    // Start and end are set equal, and the next read has to refill.
    m_position = m_sourcePosition = m_source->tellRead();
    m_bufferStart = m_bufferEnd = m_position;
}

// ---------------------------------------------------------------------------
// CCompareStream

CCompareStream::CCompareStream(CStream* reference) : m_reference(reference) {}

namespace {

// The byte as one character of the log line (bytes above 127 as Latin-1).
std::string byteAsText(uint8_t b)
{
    // Two-byte UTF-8 keeps the log line valid text: 0xE9 becomes C3 A9.
    if (b < 0x80)
        return std::string(1, static_cast<char>(b));
    std::string s;
    s += static_cast<char>(0xC0 | (b >> 6));
    s += static_cast<char>(0x80 | (b & 0x3F));
    return s;
}

} // namespace

// Stores nothing: the bytes are compared with the reference at the same position, and count is
// returned as if they had been written. In count-only mode they are just added up, and neither the
// position nor the reference moves.
int CCompareStream::write(const void* buffer, int count)
{
    if (m_countOnly) {
        if (count > 0)
            m_byteCount += count;
        return count;
    }
    if (count <= 0 || !buffer)
        return 0;
    // Filled with zeros, so where the reference delivers nothing the written bytes are compared
    // with 0.
    std::vector<uint8_t> expected(static_cast<size_t>(count), 0);
    if (m_reference) {
        m_reference->seek(static_cast<int>(m_position), 0);
        m_reference->read(expected.data(), count);
    }
    const auto* written = static_cast<const uint8_t*>(buffer);
    for (int i = 0; i < count; ++i) {
        if (written[i] == expected[i])
            continue;
        ++m_mismatches;
        // The difference is taken as int, so it keeps its sign; 0x41 against 0x40 gives 1 and gets
        // the first wording. Either wording counts as one mismatch.
        int diff = static_cast<int>(written[i]) - static_cast<int>(expected[i]);
        std::string line = (diff == 1 || diff == -1) ? "Small Missmatch " : "Found Missmatch at Position ";
        line += std::to_string(m_position + i);
        line += " '" + byteAsText(written[i]) + "' old: '" + byteAsText(expected[i]) + "'";
        qelLogLine(line);
    }
    m_position += count;
    return count;
}

// Only the position of the comparison moves; the reference is placed at the next write. An origin
// other than 0 or 1 leaves the position alone, and a step before the start ends at 0: from 10, an
// offset of -15 with origin 1 gives 0.
void CCompareStream::seek(int offset, int origin)
{
    if (origin == 0)
        m_position = offset;
    else if (origin == 1)
        m_position += offset;
    if (m_position < 0)
        m_position = 0;
}
