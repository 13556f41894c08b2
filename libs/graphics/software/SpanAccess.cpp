#include "software/SpanAccess.h"

#include <algorithm>
#include <cmath>

namespace binspan {

namespace {

// Texels decoded at once for one sampled run: the run's 64 samples at up to
// two texels a step, plus the bilinear neighbour.
constexpr int kCacheTexels = 2 * kSpanRun + 2;

bool usable(const CBitmapLock& lock)
{
    return lock.data && lock.width > 0 && lock.height > 0 && getFormatBitsPerPixel(lock.format) > 0;
}

void clear(CVector4* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = CVector4();
}

// Decodes the texels first .. first + count - 1 of a row, wrapping at the
// right edge, in contiguous runs.
void decodeWrapped(const CBitmapLock& lock, CVector4* out, int row, double first, int count)
{
    int column = wrapIndex(first, lock.width);
    while (count > 0) {
        const int n = std::min(count, lock.width - column);
        readPixelSpan(lock, out, row, column, n);
        out += n;
        count -= n;
        column = 0;
    }
}

CVector4 texel(const CBitmapLock& lock, int column, int row)
{
    CVector4 c;
    readPixelSpan(lock, &c, row, column, 1);
    return c;
}

inline CVector4 lerp(const CVector4& a, const CVector4& b, float t)
{
    return CVector4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

void sample(const CBitmapLock& lock, CVector4* out, float v, float u, float du, float dv, int count, bool bilinear)
{
    if (count <= 0)
        return;
    if (!usable(lock) || !std::isfinite(u) || !std::isfinite(v) || !std::isfinite(du) || !std::isfinite(dv)) {
        clear(out, count);
        return;
    }
    const int w = lock.width, h = lock.height;
    if (dv == 0.0f) {
        // One row: decode the texels the run touches once, then pick or blend.
        const double y = v;
        const double fy = y - std::floor(y);
        const int row0 = wrapIndex(y, h);
        const int row1 = row0 + 1 < h ? row0 + 1 : 0;
        const double x0 = u, xn = double(u) + double(count - 1) * double(du);
        const double lo = std::floor(std::min(x0, xn));
        const double hi = std::floor(std::max(x0, xn)) + (bilinear ? 1.0 : 0.0);
        if (hi - lo + 1.0 <= kCacheTexels) {
            const int span = static_cast<int>(hi - lo) + 1;
            CVector4 top[kCacheTexels];
            CVector4 bottom[kCacheTexels];
            decodeWrapped(lock, top, row0, lo, span);
            if (bilinear && fy != 0.0)
                decodeWrapped(lock, bottom, row1, lo, span);
            const int lastIndex = span - (bilinear ? 2 : 1);
            for (int i = 0; i < count; ++i) {
                const double x = double(u) + double(i) * double(du);
                const double fl = std::floor(x);
                const int k = std::clamp(static_cast<int>(fl - lo), 0, lastIndex);
                if (!bilinear) {
                    out[i] = top[k];
                    continue;
                }
                const float fx = static_cast<float>(x - fl);
                CVector4 c = lerp(top[k], top[k + 1], fx);
                if (fy != 0.0)
                    c = lerp(c, lerp(bottom[k], bottom[k + 1], fx), static_cast<float>(fy));
                out[i] = c;
            }
            return;
        }
    }
    for (int i = 0; i < count; ++i) {
        const double x = double(u) + double(i) * double(du);
        const double y = double(v) + double(i) * double(dv);
        const int cx = wrapIndex(x, w), cy = wrapIndex(y, h);
        if (!bilinear) {
            out[i] = texel(lock, cx, cy);
            continue;
        }
        const float fx = static_cast<float>(x - std::floor(x));
        const float fy = static_cast<float>(y - std::floor(y));
        const int nx = cx + 1 < w ? cx + 1 : 0, ny = cy + 1 < h ? cy + 1 : 0;
        const CVector4 top = lerp(texel(lock, cx, cy), texel(lock, nx, cy), fx);
        const CVector4 bottom = lerp(texel(lock, cx, ny), texel(lock, nx, ny), fx);
        out[i] = lerp(top, bottom, fy);
    }
}

} // namespace

int wrapIndex(double x, int size)
{
    if (size <= 0 || !std::isfinite(x))
        return 0;
    double m = std::fmod(std::floor(x), static_cast<double>(size));
    if (m < 0.0)
        m += size;
    const int i = static_cast<int>(m);
    return i >= size ? 0 : i;
}

void writeSpan(const CBitmapLock& lock, const CVector4* colours, int row, int column, int count, int mode)
{
    if (mode == 0) {
        writePixelSpan(lock, colours, row, column, count, 0);
        return;
    }
    if (mode != 1 && mode != 2)
        return;
    // Runs of passing pixels; a pixel of alpha exactly 0.5 (or NaN) passes
    // neither test.
    int i = 0;
    while (i < count) {
        auto passes = [&](int k) { return mode == 1 ? colours[k].w > 0.5f : colours[k].w < 0.5f; };
        while (i < count && !passes(i))
            ++i;
        int j = i;
        while (j < count && passes(j))
            ++j;
        if (j > i)
            writePixelSpan(lock, colours + i, row, column + i, j - i, 0);
        i = j;
    }
}

void sampleNearest(const CBitmapLock& lock, CVector4* out, float v, float u, float du, float dv, int count)
{
    sample(lock, out, v, u, du, dv, count, false);
}

void sampleBilinear(const CBitmapLock& lock, CVector4* out, float v, float u, float du, float dv, int count)
{
    sample(lock, out, v, u, du, dv, count, true);
}

} // namespace binspan
