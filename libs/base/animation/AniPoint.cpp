/*
 * Turns key points into binary records and back. A record holds the kind's own payload, then the
 * time as int32 milliseconds, then a 20-byte tail when the flags carry LongRecordFlag. The read
 * and write of a kind must keep that order, because nothing in the record marks its fields. Reads
 * go through readExact, so a stream that ends early gives -1, while writes answer 0.
 */
#include "animation/AniPoint.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/Endian.h"
#include "io/Stream.h"

namespace qel_anim {

int32_t secondsToMs(double seconds)
{
    double ms = seconds * 1000.0;
    // NaN is caught first, since it would pass both range tests below and reach a cast that is
    // undefined for it.
    if (std::isnan(ms))
        return 0;
    ms = std::round(ms); // halves away from zero
    // Saturates before the cast, as converting an out-of-range double to int32_t is undefined:
    // 3,000,000 seconds make 3e9 ms and give 2147483647.
    if (ms >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (ms <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(ms);
}

float narrowToFloat(double v)
{
    constexpr double maxF = std::numeric_limits<float>::max();
    // Infinities skip the clamp and stay infinite; 1e300 becomes the largest float.
    if (v > maxF && std::isfinite(v))
        return std::numeric_limits<float>::max();
    if (v < -maxF && std::isfinite(v))
        return -std::numeric_limits<float>::max();
    return static_cast<float>(v);
}

bool readExact(CStream* stream, void* target, int n)
{
    return stream && stream->read(target, n) == n;
}

bool readInt32(CStream* stream, int32_t* v)
{
    uint8_t b[4];
    if (!readExact(stream, b, 4))
        return false;
    *v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    return true;
}

bool readDouble64(CStream* stream, double* v)
{
    uint8_t b[8];
    if (!readExact(stream, b, 8))
        return false;
    // The first byte is the lowest, so the loop starts at b[7], which ends up in the top eight
    // bits.
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[i];
    std::memcpy(v, &bits, 8);
    return true;
}

void writeLongTail(CStream* stream)
{
    stream->writeInt(0);
    for (int i = 0; i < 4; ++i)
        stream->writeFloat(0.0f);
}

bool skipLongTail(CStream* stream)
{
    uint8_t tail[LongRecordTailBytes];
    return readExact(stream, tail, LongRecordTailBytes);
}

} // namespace qel_anim

using namespace qel_anim;

int CAniPoint::readTimeTail(CStream* stream, int flags)
{
    int32_t ms = 0;
    if (!readInt32(stream, &ms))
        return -1;
    // A stored 1500 becomes 1.5. Time is already changed when a missing tail makes the read fail.
    Time = msToSeconds(ms);
    if ((flags & LongRecordFlag) && !skipLongTail(stream))
        return -1;
    return 0;
}

void CAniPoint::writeTimeTail(CStream* stream, int flags)
{
    stream->writeInt(secondsToMs(Time));
    if (flags & LongRecordFlag)
        writeLongTail(stream);
}

int CAniPoint::read(CStream* stream, int flags, int /*version*/) { return readTimeTail(stream, flags); }

int CAniPoint::write(CStream* stream, int flags, int /*version*/)
{
    writeTimeTail(stream, flags);
    return 0;
}

int CAniDoublePoint::read(CStream* stream, int flags, int /*version*/)
{
    double v = 0.0;
    if (!readDouble64(stream, &v))
        return -1;
    Value = narrowToFloat(v);
    return readTimeTail(stream, flags);
}

int CAniDoublePoint::write(CStream* stream, int flags, int /*version*/)
{
    stream->writeDouble(static_cast<double>(Value));
    writeTimeTail(stream, flags);
    return 0;
}

int CAniOrderPoint::read(CStream* stream, int flags, int /*version*/)
{
    int32_t order = 0;
    if (!readInt32(stream, &order))
        return -1;
    Order = order;
    return readTimeTail(stream, flags);
}

int CAniOrderPoint::write(CStream* stream, int flags, int /*version*/)
{
    stream->writeInt(Order);
    writeTimeTail(stream, flags);
    return 0;
}
