/*
 * Decodes little-endian numbers and counted UTF-16 text from a stream, with each read passing
 * through readBytes. The first failure sticks: later reads return zero or empty values without
 * touching the stream, so a caller may read several fields and test failed() once afterwards.
 * readText passes its count through checkCount before it reserves memory.
 */
#include "unit/BoundedReader.h"

#include <algorithm>

#include "core/Endian.h"

CBoundedReader::CBoundedReader(CStream* stream) : m_stream(stream)
{
    int64_t size = stream ? stream->getSize() : 0;
    // Counted from the stream's current position, so a reader opened midway sees just the
    // remainder. A reported size of 0 or less is stored as -1, unknown.
    m_size = size > 0 ? size - stream->tellRead() : -1;
    if (!stream)
        m_result = PascalReadTruncated;
}

int64_t CBoundedReader::bytesLeft() const { return m_size < 0 ? -1 : std::max<int64_t>(0, m_size - m_consumed); }

bool CBoundedReader::checkCount(int32_t count, int64_t itemBytes, int32_t cap)
{
    // A failed read hands back 0, which would pass as a valid count without this test.
    if (failed())
        return false;
    if (count < 0 || count > cap) {
        fail(PascalReadBadCount);
        return false;
    }
    int64_t left = bytesLeft();
    // The product is formed in 64 bits. With 20 bytes left, 3 items of 8 bytes need 24 and fail.
    if (left >= 0 && static_cast<int64_t>(count) * itemBytes > left) {
        fail(PascalReadBadCount);
        return false;
    }
    return true;
}

bool CBoundedReader::readBytes(void* target, int64_t n)
{
    if (failed())
        return false;
    uint8_t* out = static_cast<uint8_t*>(target);
    // Bounded chunks: a stream that does not know its size still cannot make
    // us trust a claimed length beyond what it really delivers.
    while (n > 0) {
        int chunk = static_cast<int>(std::min<int64_t>(n, 1 << 16));
        // A short read is no error: the loop asks again for the rest until nothing more comes.
        int got = m_stream->read(out, chunk);
        if (got <= 0) {
            fail(PascalReadTruncated);
            return false;
        }
        out += got;
        n -= got;
        m_consumed += got;
    }
    return true;
}

int32_t CBoundedReader::readInt32()
{
    uint8_t b[4] = {0, 0, 0, 0};
    return readBytes(b, 4) ? qel_le::get<int32_t>(b) : 0;
}

int16_t CBoundedReader::readInt16()
{
    uint8_t b[2] = {0, 0};
    return readBytes(b, 2) ? qel_le::get<int16_t>(b) : 0;
}

uint8_t CBoundedReader::readUInt8()
{
    uint8_t b = 0;
    return readBytes(&b, 1) ? b : 0;
}

double CBoundedReader::readDouble()
{
    uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    return readBytes(b, 8) ? qel_le::get<double>(b) : 0.0;
}

CQelString CBoundedReader::readText(int32_t cap)
{
    int32_t n = readInt32();
    if (!checkCount(n, 2, cap))
        return CQelString();
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * 2);
    if (n > 0 && !readBytes(bytes.data(), static_cast<int64_t>(n) * 2))
        return CQelString();
    std::u16string units(static_cast<size_t>(n), u'\0');
    for (int32_t i = 0; i < n; ++i)
        units[static_cast<size_t>(i)] = static_cast<char16_t>(qel_le::get<uint16_t>(bytes.data() + 2 * i));
    CQelString text;
    text.assign(units.data(), n);
    return text;
}

void writeText(CStream* stream, const CQelString& text)
{
    const int n = text.length();
    // Four bytes of count, then two per unit: "ab" takes 8 bytes.
    std::vector<uint8_t> bytes(4 + static_cast<size_t>(n) * 2);
    qel_le::put(bytes.data(), static_cast<int32_t>(n));
    for (int i = 0; i < n; ++i)
        qel_le::put(bytes.data() + 4 + 2 * i, static_cast<uint16_t>(*text.at(i)));
    stream->write(bytes.data(), static_cast<int>(bytes.size()));
}
