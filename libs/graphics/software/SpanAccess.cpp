/*
 * Guards the codec's two span samplers: each wrapper runs one shared check first and calls the
 * codec only if that check has not already filled the output.
 */
#include "software/SpanAccess.h"

#include <cmath>

namespace binspan {

namespace {

// The drawing takes transparent black where the codec's samplers would leave
// the output as it was.
bool nothingToSample(const CBitmapLock& lock, CVector4* out, float v, float u, float du, float dv, int count)
{
    // One NaN or infinite step blanks the whole run, even a run of a single pixel.
    if (lock.data && lock.width > 0 && lock.height > 0 && getFormatBitsPerPixel(lock.format) > 0 &&
        std::isfinite(u) && std::isfinite(v) && std::isfinite(du) && std::isfinite(dv))
        return false;
    // With count 0 nothing is written, but the codec is still skipped.
    for (int i = 0; i < count; ++i)
        out[i] = CVector4();
    return true;
}

} // namespace

void sampleNearest(const CBitmapLock& lock, CVector4* out, float v, float u, float du, float dv, int count)
{
    if (!nothingToSample(lock, out, v, u, du, dv, count))
        sampleSpanNearest(lock, out, v, u, du, dv, count);
}

void sampleBilinear(const CBitmapLock& lock, CVector4* out, float v, float u, float du, float dv, int count)
{
    if (!nothingToSample(lock, out, v, u, du, dv, count))
        sampleSpanBilinear(lock, out, v, u, du, dv, count);
}

} // namespace binspan
