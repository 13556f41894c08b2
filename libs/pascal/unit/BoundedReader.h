// Reading of the Pascal library's binary forms: a reader over a CStream that
// knows how many bytes are left (when the stream knows its size), checks every
// count against those bytes and a cap before anything is allocated, and
// remembers the first failure. Result codes of the readers are here too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/Stream.h"
#include "text/QelString.h"

enum : int32_t {
    PascalReadOk = 0,
    // The stream ended inside a record.
    PascalReadTruncated = 1101,
    // A count or size is negative, beyond its cap or beyond the bytes left.
    PascalReadBadCount = 1102,
    // An instruction with an opcode outside 1..121.
    PascalReadUnknownOpcode = 1103,
    // A type description of an unknown kind.
    PascalReadUnknownElement = 1104,
    // Parts that must agree do not (debug table and GC information of
    // different lengths).
    PascalReadInconsistent = 1105,
};

class CBoundedReader {
public:
    explicit CBoundedReader(CStream* stream);

    bool failed() const { return m_result != PascalReadOk; }
    int32_t result() const { return m_result; }
    void fail(int32_t code)
    {
        if (m_result == PascalReadOk)
            m_result = code;
    }

    // Bytes left in the stream, or -1 when the stream does not know its size.
    int64_t bytesLeft() const;
    // True when count items of at least itemBytes each can follow and count
    // is within 0..cap; otherwise fails with PascalReadBadCount.
    bool checkCount(int32_t count, int64_t itemBytes, int32_t cap);

    bool readBytes(void* target, int64_t n);
    int32_t readInt32();
    int16_t readInt16();
    uint8_t readUInt8();
    double readDouble();
    // int32 count of UTF-16 code units, then the units.
    CQelString readText(int32_t cap);

private:
    CStream* m_stream;
    int64_t m_size;
    int64_t m_consumed = 0;
    int32_t m_result = PascalReadOk;
};

// Writing helpers of the same forms.
void writeText(CStream* stream, const CQelString& text);
