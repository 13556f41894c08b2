/*
 * Reads numbers, strings and blocks from a stream whose content may be short or wrong. Everything
 * passes through bytes() or fits(), which share one failure flag: after the first failure later
 * reads return zero or false without touching the stream. A caller can therefore read several
 * fields in a row and test ok() once before using them.
 */
#include "engine/RecordIO.h"

#include <algorithm>
#include <string_view>

#include "animation/Animation.h"
#include "core/Endian.h"
#include "engine/Texture.h"
#include "text/TextConvert.h"

namespace engine_io {

int64_t CRecordReader::left() const { return qel_anim::bytesLeft(m_stream); }

bool CRecordReader::fits(int64_t n, int64_t each, int64_t cap)
{
    // The range test comes first and keeps n * each small. When left() is -1 only the cap limits
    // n; otherwise 100 items of 2 bytes fail with 150 bytes left.
    if (!m_ok || n < 0 || n > cap) {
        m_ok = false;
        return false;
    }
    const int64_t l = left();
    if (l >= 0 && n * each > l) {
        m_ok = false;
        return false;
    }
    return true;
}

bool CRecordReader::bytes(void* out, int n)
{
    if (!m_ok)
        return false;
    if (n <= 0)
        return true;
    if (m_stream->read(out, n) != n) {
        m_ok = false;
        return false;
    }
    return true;
}

int32_t CRecordReader::i32()
{
    uint8_t b[4] = {};
    return bytes(b, 4) ? qel_le::get<int32_t>(b) : 0;
}

int16_t CRecordReader::i16()
{
    uint8_t b[2] = {};
    return bytes(b, 2) ? qel_le::get<int16_t>(b) : 0;
}

int8_t CRecordReader::i8() { return static_cast<int8_t>(u8()); }

uint8_t CRecordReader::u8()
{
    uint8_t b = 0;
    return bytes(&b, 1) ? b : 0;
}

float CRecordReader::f32()
{
    uint8_t b[4] = {};
    return bytes(b, 4) ? qel_le::get<float>(b) : 0.0f;
}

bool CRecordReader::skip(int64_t n)
{
    // Reads the bytes into a buffer that is thrown away, so skipping past the end fails like any
    // other read.
    std::vector<uint8_t> sink;
    return readBlock(*this, n, sink);
}

bool CRecordReader::string(CQelString& out, int version)
{
    const int32_t n = i32();
    const int each = version >= 12 ? 2 : 1;
    // Also catches a failed length read: i32() then gave 0, but the reader is already marked as
    // failed. On each failure out keeps its old text.
    if (!fits(n, each, engine_limits::kMaxStringLength))
        return false;
    std::vector<uint8_t> raw;
    // Takes the whole field, even if the text ends early. At version 12 a length of 5 holding
    // "ab", a 0 and two more units uses 10 bytes and gives "ab", and the next field starts in the
    // right place.
    if (!readBlock(*this, int64_t(n) * each, raw))
        return false;
    if (each == 1) {
        auto end = std::find(raw.begin(), raw.end(), uint8_t(0));
        std::u16string units = cp1252ToUtf16(
            std::string_view(reinterpret_cast<const char*>(raw.data()), static_cast<size_t>(end - raw.begin())));
        out = CQelString();
        out.assign(units.data(), static_cast<int>(units.size()));
        return true;
    }
    std::u16string units;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = static_cast<char16_t>(qel_le::get<uint16_t>(raw.data() + 2 * static_cast<size_t>(i)));
        if (c == 0)
            break;
        units += c;
    }
    out = CQelString();
    out.assign(units.data(), static_cast<int>(units.size()));
    return true;
}

bool readBlock(CRecordReader& reader, int64_t n, std::vector<uint8_t>& out)
{
    out.clear();
    if (!reader.fits(n, 1, INT32_MAX))
        return false;
    constexpr int64_t kChunk = 1 << 20;
    while (static_cast<int64_t>(out.size()) < n) {
        const int64_t step = std::min(kChunk, n - static_cast<int64_t>(out.size()));
        const size_t at = out.size();
        // Grows by at most 1 MiB ahead of the data. If a length claims 1 GiB and 3 MiB are there,
        // the fourth step fails with the buffer at 4 MiB. A failed call leaves that partial buffer
        // in out.
        out.resize(at + static_cast<size_t>(step));
        if (!reader.bytes(out.data() + at, static_cast<int>(step)))
            return false;
    }
    return true;
}

} // namespace engine_io
