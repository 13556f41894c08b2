/*
 * Combines runs of source colours with the surface pixels beneath them, one template instance per
 * mode. applyBlendingFilter cuts a run into chunks, reads the destination pixels where the mode
 * needs them and calls the mode's loop through a table; blendPixel reaches the same per-pixel
 * formula through a second table. Both tables are indexed directly by mode, so the
 * blendingChangesColours check has to come before each lookup. Formulas may produce NaN on the
 * way, and orDestination replaces it with the destination value.
 */
#include "software/Blending.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "math/Noise.h"
#include "software/SpanAccess.h"

namespace {

// Size of both tables. The upper bound 38 in blendingChangesColours has to stay one below it.
constexpr int kModes = 39;

// Both comparisons fail for NaN, so min1 and max0 hand it on unchanged and orDestination can still
// catch it; infinity is clamped to 1.
inline float min1(float v) { return v < 1.0f ? v : (v >= 1.0f ? 1.0f : v); }
inline float max0(float v) { return v > 0.0f ? v : (v <= 0.0f ? 0.0f : v); }
// A result without a value (0 / 0, 0 times infinity) keeps the destination.
inline float orDestination(float v, float d) { return std::isnan(v) ? d : v; }

inline float channel(const CVector4& c, int i) { return i == 0 ? c.x : i == 1 ? c.y : c.z; }

inline void setChannel(CVector4& c, int i, float v)
{
    if (i == 0)
        c.x = v;
    else if (i == 1)
        c.y = v;
    else
        c.z = v;
}

inline float maxChannel(const CVector4& c) { return std::max(c.x, std::max(c.y, c.z)); }

// The separable formulas of the modes 19 and above: f(Sc, Dc) before the
// blend with the source weight.
template <int M>
inline float separable(float s, float d)
{
    // A mode without a branch here, such as 1, falls through to the plain source. Some branches
    // can divide zero by zero: mode 26 with s = 1 and d = 0 gives NaN, which the caller's blend
    // turns into d.
    if constexpr (M == 25)
        return 1.0f - (1.0f - s) * (1.0f - d);
    else if constexpr (M == 26)
        return 1.0f - d < s ? 1.0f : d / (1.0f - s);
    else if constexpr (M == 27)
        return min1(s + d);
    else if constexpr (M == 28)
        return s <= 1.0f - d ? 0.0f : 1.0f - (1.0f - d) / s;
    else if constexpr (M == 29)
        return s + d < 1.0f ? 0.0f : s + d - 1.0f;
    else if constexpr (M == 30)
        return std::fabs(s - d);
    else if constexpr (M == 31)
        return 0.5f - 0.5f * (2.0f * s - 1.0f) * (2.0f * d - 1.0f);
    else if constexpr (M == 32)
        return d < 0.5f ? 2.0f * s * d : 1.0f - 2.0f * (1.0f - s) * (1.0f - d);
    else if constexpr (M == 33)
        return s + d <= 1.0f ? 0.0f : 1.0f;
    else if constexpr (M == 34)
        return d < 0.5f ? (s + 0.5f) * d : 1.0f - (1.5f - s) * (1.0f - d);
    else if constexpr (M == 35) {
        // The lower half burns and the upper half dodges, each with the source range doubled. s =
        // 0.25, d = 0.75 gives 1 - 0.25 / 0.5 = 0.5; s = 0.75, d = 0.25 gives 0.25 / 0.5 = 0.5.
        if (s < 0.5f)
            return d < 1.0f - 2.0f * s ? 0.0f : 1.0f - (1.0f - d) / (2.0f * s);
        return d <= 2.0f - 2.0f * s ? d / (2.0f * (1.0f - s)) : 1.0f;
    } else if constexpr (M == 36) {
        const float t = 2.0f * s + d;
        return t < 1.0f ? 0.0f : (t > 2.0f ? 1.0f : t - 1.0f);
    } else if constexpr (M == 37) {
        const float t = 2.0f * s;
        // Limits d to the range t - 1 .. t. With d = 0.5, s = 0.9 gives 0.8, s = 0.2 gives 0.4,
        // and s = 0.5 leaves 0.5.
        if (t - d > 1.0f)
            return t - 1.0f;
        if (t - d < 0.0f)
            return t;
        return d;
    } else if constexpr (M == 5 || M == 16)
        return std::max(s, d);
    else if constexpr (M == 6 || M == 15)
        return std::min(s, d);
    else
        return s;
}

// Wrapping of the modes 17 and 18: a channel outside 0..1 keeps its
// fractional part.
template <int M>
inline float wrapChannel(float c)
{
    // The tolerance keeps a sum that rounding pushed just past 1 from dropping to nearly 0. In
    // mode 17 a channel of 1.3 becomes 0.3.
    if (c < -0.00001f || c > 1.00001f)
        return M == 17 ? c - std::floor(c) : c - std::floor(c - 0.001f);
    return c;
}

template <int M>
CVector4 blendOne(const CVector4& s, const CVector4& d, int x, int y)
{
    const float alpha = 1.0f - (1.0f - s.w) * d.w;
    auto blend = [alpha](float f, float dc) { return orDestination(f * alpha + dc * (1.0f - alpha), dc); };
    CVector4 r = s;
    // These modes have an instance only because the tables need an entry for every index.
    if constexpr (M == 0 || (M >= 7 && M <= 11)) {
        return s;
    } else if constexpr (M == 2) {
        // Cells of 8 by 8 pixels: (0, 0) is white, (8, 0) grey, and (8, 8) white again because 8 +
        // 8 = 16 has bit 3 clear. The result does not depend on d, which is why the surface need
        // not be read.
        const float p = (((y & 8) + x) & 8) ? 0.5f : 1.0f;
        for (int i = 0; i < 3; ++i)
            setChannel(r, i, p * (1.0f - s.w) + channel(s, i) * s.w);
        r.w = 1.0f;
        return r;
    } else if constexpr (M == 22) {
        // Picks one whole pixel, alpha included, instead of mixing. The noise depends only on the
        // position, so a larger source weight lets more pixels through in a fixed pattern.
        const float v = noise2D(CIVector2(x, y));
        return v >= alpha ? d : s;
    } else if constexpr (M == 19 || M == 20 || M == 21 || M == 38) {
        const CVector3 hs = rgbToHsv(CVector3(s.x, s.y, s.z));
        const CVector3 hd = rgbToHsv(CVector3(d.x, d.y, d.z));
        // Starts from the destination and swaps in source components, so mode 38 keeps the
        // destination's value.
        CVector3 h = hd;
        if constexpr (M == 19)
            h.x = hs.x;
        else if constexpr (M == 20)
            h.y = hs.y;
        else if constexpr (M == 21)
            h.z = hs.z;
        else {
            h.x = hs.x;
            h.y = hs.y;
        }
        const CVector3 c = hsvToRgb(h);
        r.x = blend(c.x, d.x);
        r.y = blend(c.y, d.y);
        r.z = blend(c.z, d.z);
        r.w = orDestination(min1(alpha + d.w), d.w);
        return r;
    } else if constexpr (M == 23 || M == 24) {
        // The choice is made once per pixel on the largest channel, so channels of the two colours
        // are never picked separately. Equal maxima keep the destination colour, though alpha
        // still accumulates below.
        const bool takeSource = M == 23 ? maxChannel(d) > maxChannel(s) : maxChannel(d) < maxChannel(s);
        for (int i = 0; i < 3; ++i)
            setChannel(r, i, takeSource ? blend(channel(s, i), channel(d, i)) : channel(d, i));
        r.w = orDestination(min1(alpha + d.w), d.w);
        return r;
    } else {
        // Modes 3, 4, 12, 13, 14, 17 and 18 fold the weight into their own formula. In mode 13 a
        // zero source under a positive destination gives infinity, clamped to 1, while 0 / 0 ends
        // as the destination.
        for (int i = 0; i < 3; ++i) {
            const float sc = channel(s, i), dc = channel(d, i);
            float v;
            if constexpr (M == 1 || M == 5 || M == 6 || M == 15 || M == 16 || M >= 25)
                v = blend(separable<M>(sc, dc), dc);
            else if constexpr (M == 3)
                v = min1(sc * alpha + dc);
            else if constexpr (M == 4)
                v = max0(dc - sc * alpha);
            else if constexpr (M == 12)
                v = (sc * alpha + 1.0f - alpha) * dc;
            else if constexpr (M == 13)
                v = min1((dc / sc) * alpha + dc * (1.0f - alpha));
            else if constexpr (M == 14)
                v = min1(std::fabs(sc - dc) * alpha + dc);
            else if constexpr (M == 17)
                v = sc * alpha + dc;
            else // 18
                v = max0(dc - sc * alpha);
            setChannel(r, i, orDestination(v, dc));
        }
        if constexpr (M == 17 || M == 18) {
            // With almost no source weight the channels stay as they are, so an out-of-range
            // destination is not wrapped.
            if (alpha > 0.0001f) {
                r.x = wrapChannel<M>(r.x);
                r.y = wrapChannel<M>(r.y);
                r.z = wrapChannel<M>(r.z);
            }
        }
        const float a = M >= 25 ? alpha + d.w : s.w + d.w;
        r.w = orDestination(min1(a), d.w);
        return r;
    }
}

template <int M>
void blendRun(const CVector4* d, CVector4* s, int y, int x, int n)
{
    for (int i = 0; i < n; ++i)
        s[i] = blendOne<M>(s[i], d[i], x + i, y);
}

using RunFunction = void (*)(const CVector4*, CVector4*, int, int, int);
using PixelFunction = CVector4 (*)(const CVector4&, const CVector4&, int, int);

template <size_t... M>
constexpr auto makeRunTable(std::index_sequence<M...>)
{
    // The pack expands in ascending order, so entry M is the instance for mode M.
    return std::array<RunFunction, sizeof...(M)>{&blendRun<static_cast<int>(M)>...};
}

template <size_t... M>
constexpr auto makePixelTable(std::index_sequence<M...>)
{
    return std::array<PixelFunction, sizeof...(M)>{&blendOne<static_cast<int>(M)>...};
}

constexpr auto kRunTable = makeRunTable(std::make_index_sequence<kModes>());
constexpr auto kPixelTable = makePixelTable(std::make_index_sequence<kModes>());

} // namespace

bool blendingChangesColours(int mode) { return mode >= 1 && mode <= 38 && !(mode >= 7 && mode <= 11); }

bool blendingReadsSurface(int mode) { return blendingChangesColours(mode) && mode != 2; }

void applyBlendingFilter(const CBitmapLock& surface, CVector4* colours, int y, int x, int n, int mode)
{
    if (!blendingChangesColours(mode) || n <= 0)
        return;
    const RunFunction run = kRunTable[static_cast<size_t>(mode)];
    CVector4 destination[binspan::kSpanRun];
    // done shifts both the colour pointer and the column, so position-dependent patterns continue
    // unbroken across chunks. The last chunk may be shorter.
    for (int done = 0; done < n; done += binspan::kSpanRun) {
        const int c = std::min(binspan::kSpanRun, n - done);
        if (mode != 2) {
            // The buffer is reused, so this clears what the previous chunk left before the read.
            for (int i = 0; i < c; ++i)
                destination[i] = CVector4();
            readPixelSpan(surface, destination, y, x + done, c);
        }
        run(destination, colours + done, y, x + done, c);
    }
}

void applyBlendingFilter(const CBitmapLock& surface, CVector4* colours, int y, int x, int n, const DrawInfo& info)
{
    applyBlendingFilter(surface, colours, y, x, n, info.blendingmode);
}

CVector4 blendPixel(int mode, const CVector4& s, const CVector4& d, int x, int y)
{
    // Also keeps negative and too large modes away from the table index.
    if (!blendingChangesColours(mode))
        return s;
    return kPixelTable[static_cast<size_t>(mode)](s, d, x, y);
}
