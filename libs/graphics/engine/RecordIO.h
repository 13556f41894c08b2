// Checked reading of engine records: every value comes through the
// little-endian codec, a short read marks the reader as failed, and every
// count or size is tested against the bytes left in the stream (when the
// stream knows its size) and a cap before anything is allocated.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/CacheList.h"
#include "core/QelOB.h"
#include "io/Stream.h"
#include "text/QelString.h"

namespace engine_io {

class CRecordReader {
public:
    explicit CRecordReader(CStream* stream) : m_stream(stream) {}

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }
    CStream* stream() const { return m_stream; }
    // Bytes left, or -1 when the stream does not know its size.
    int64_t left() const;
    // True when n items of `each` bytes can still be in the stream and n is
    // within 0..cap; otherwise the reader fails.
    bool fits(int64_t n, int64_t each, int64_t cap);

    bool bytes(void* out, int n);
    int32_t i32();
    int16_t i16();
    int8_t i8();
    uint8_t u8();
    float f32();
    bool flag() { return u8() != 0; }
    // Skips n bytes (reads them away when the stream cannot say its size).
    bool skip(int64_t n);
    // int32 length, then one byte per character (code page) below version 12,
    // else UTF-16; the text stops at the first 0.
    bool string(CQelString& out, int version);

private:
    CStream* m_stream;
    bool m_ok = true;
};

// Reads n bytes into a fresh buffer in chunks, so a lying length costs no
// more memory than the bytes that are really there.
bool readBlock(CRecordReader& reader, int64_t n, std::vector<uint8_t>& out);

// While it lives, the list grows by at least n items at a time (by a fixed
// small step otherwise, which copies the whole list every few items).
class CListGrowth {
public:
    CListGrowth(CCacheList& list, int n) : m_list(list), m_step(list.m_growStep)
    {
        if (n > m_step)
            list.m_growStep = n;
    }
    ~CListGrowth() { m_list.m_growStep = m_step; }
    CListGrowth(const CListGrowth&) = delete;
    CListGrowth& operator=(const CListGrowth&) = delete;

private:
    CCacheList& m_list;
    int32_t m_step;
};

} // namespace engine_io
