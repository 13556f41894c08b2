#include "bitmap/PixelFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

template <int Bits>
struct ChannelTable {
    static constexpr int kSize = 1 << Bits;
    float v[kSize];
    constexpr ChannelTable() : v()
    {
        for (int i = 0; i < kSize; ++i)
            v[i] = static_cast<float>(i) / static_cast<float>(kSize - 1);
    }
};

constexpr ChannelTable<1> kChannel1;
constexpr ChannelTable<2> kChannel2;
constexpr ChannelTable<3> kChannel3;
constexpr ChannelTable<4> kChannel4;
constexpr ChannelTable<5> kChannel5;
constexpr ChannelTable<6> kChannel6;
constexpr ChannelTable<8> kChannel8;

// Float to an n-bit field: clamped to 0..1 first (NaN gives 0), then
// c * max + 0.5 truncated. Written with selects rather than early returns so
// that the span loops compile to straight-line (vector) code; 1 * max + 0.5
// truncates to max for every field width used here.
inline uint32_t toBits(float v, uint32_t maxValue)
{
    const float low = v > 0.0f ? v : 0.0f;
    const float c = low < 1.0f ? low : 1.0f;
    return static_cast<uint32_t>(c * static_cast<float>(maxValue) + 0.5f);
}

#if defined(__SSE2__)
// The four channels of a colour as bytes, each exactly toBits(channel, 255):
// maxps and minps take their second operand when the first is NaN, which is
// the select above, and the truncation is the same. The compiler turns the
// scalar selects into compare-and-branch code, which mispredicts on image data.
inline __m128i toBytes4(const CVector4& c)
{
    const __m128 v = _mm_loadu_ps(&c.x);
    const __m128 clamped = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i words = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    const __m128i halves = _mm_packs_epi32(words, words);
    return _mm_packus_epi16(halves, halves); // bytes x, y, z, w in the low four
}
#endif

inline uint16_t loadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void storeWord(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// One pixel of a format known at compile time in the loops below (the
// switch folds away), or at run time for single pixels.
inline CVector4 decode(int format, const uint8_t* p)
{
    const float* c8 = kChannel8.v;
    switch (format) {
    case 1:
        return {c8[p[0]], c8[p[1]], c8[p[2]], 1.0f};
    case 2:
        return {c8[p[2]], c8[p[1]], c8[p[0]], 1.0f};
    case 3:
        return {c8[p[0]], c8[p[1]], c8[p[2]], c8[p[3]]};
    case 4:
        return {c8[p[2]], c8[p[1]], c8[p[0]], c8[p[3]]};
    case 5: {
        const uint32_t w = loadWord(p);
        return {kChannel5.v[w & 31], kChannel6.v[(w >> 5) & 63], kChannel5.v[(w >> 11) & 31], 1.0f};
    }
    case 6: {
        const uint32_t w = loadWord(p);
        return {kChannel5.v[w & 31], kChannel5.v[(w >> 5) & 31], kChannel5.v[(w >> 10) & 31],
                kChannel1.v[(w >> 15) & 1]};
    }
    case 7: {
        const uint32_t w = loadWord(p);
        return {kChannel4.v[w & 15], kChannel4.v[(w >> 4) & 15], kChannel4.v[(w >> 8) & 15],
                kChannel4.v[(w >> 12) & 15]};
    }
    case 8:
        return {kChannel3.v[p[0] & 7], kChannel3.v[(p[0] >> 3) & 7], kChannel2.v[(p[0] >> 6) & 3], 1.0f};
    case 9:
        return {0.0f, 0.0f, 0.0f, c8[p[0]]};
    case 10: {
        const float l = c8[p[0]];
        return {l, l, l, 1.0f};
    }
    case 11:
        return {static_cast<float>(loadWord(p)) / 65535.0f, static_cast<float>(loadWord(p + 2)) / 65535.0f,
                static_cast<float>(loadWord(p + 4)) / 65535.0f, static_cast<float>(loadWord(p + 6)) / 65535.0f};
    case 12: {
        float f[4];
        std::memcpy(f, p, sizeof f);
        return {f[0], f[1], f[2], f[3]};
    }
    default:
        return {};
    }
}

inline void encode(int format, uint8_t* p, const CVector4& c)
{
#if defined(__SSE2__)
    if (format >= 1 && format <= 4) {
        uint32_t b = static_cast<uint32_t>(_mm_cvtsi128_si32(toBytes4(c))); // R, G, B, A from the low byte
        if (format == 2 || format == 4)
            b = (b & 0xFF00FF00u) | ((b >> 16) & 0xFFu) | ((b & 0xFFu) << 16);
        if (format >= 3) {
            std::memcpy(p, &b, 4);
        } else {
            p[0] = static_cast<uint8_t>(b);
            p[1] = static_cast<uint8_t>(b >> 8);
            p[2] = static_cast<uint8_t>(b >> 16);
        }
        return;
    }
#endif
    switch (format) {
    case 1:
        p[0] = static_cast<uint8_t>(toBits(c.x, 255));
        p[1] = static_cast<uint8_t>(toBits(c.y, 255));
        p[2] = static_cast<uint8_t>(toBits(c.z, 255));
        break;
    case 2:
        p[2] = static_cast<uint8_t>(toBits(c.x, 255));
        p[1] = static_cast<uint8_t>(toBits(c.y, 255));
        p[0] = static_cast<uint8_t>(toBits(c.z, 255));
        break;
    case 3:
        p[0] = static_cast<uint8_t>(toBits(c.x, 255));
        p[1] = static_cast<uint8_t>(toBits(c.y, 255));
        p[2] = static_cast<uint8_t>(toBits(c.z, 255));
        p[3] = static_cast<uint8_t>(toBits(c.w, 255));
        break;
    case 4:
        p[2] = static_cast<uint8_t>(toBits(c.x, 255));
        p[1] = static_cast<uint8_t>(toBits(c.y, 255));
        p[0] = static_cast<uint8_t>(toBits(c.z, 255));
        p[3] = static_cast<uint8_t>(toBits(c.w, 255));
        break;
    case 5:
        storeWord(p, toBits(c.x, 31) | (toBits(c.y, 63) << 5) | (toBits(c.z, 31) << 11));
        break;
    case 6:
        storeWord(p, toBits(c.x, 31) | (toBits(c.y, 31) << 5) | (toBits(c.z, 31) << 10) | (toBits(c.w, 1) << 15));
        break;
    case 7:
        storeWord(p, toBits(c.x, 15) | (toBits(c.y, 15) << 4) | (toBits(c.z, 15) << 8) | (toBits(c.w, 15) << 12));
        break;
    case 8:
        p[0] = static_cast<uint8_t>(toBits(c.x, 7) | (toBits(c.y, 7) << 3) | (toBits(c.z, 3) << 6));
        break;
    case 9:
        p[0] = static_cast<uint8_t>(toBits(c.w, 255));
        break;
    case 10:
        // Grey bitmaps take the red channel.
        p[0] = static_cast<uint8_t>(toBits(c.x, 255));
        break;
    case 11:
        storeWord(p, toBits(c.x, 65535));
        storeWord(p + 2, toBits(c.y, 65535));
        storeWord(p + 4, toBits(c.z, 65535));
        storeWord(p + 6, toBits(c.w, 65535));
        break;
    case 12: {
        const float f[4] = {c.x, c.y, c.z, c.w};
        std::memcpy(p, f, sizeof f);
        break;
    }
    default:
        break;
    }
}

// Runs of pixels of one format known at compile time.
template <int Format>
void decodeRun(const uint8_t* in, CVector4* out, int count, int bytes)
{
    for (int i = 0; i < count; ++i, in += bytes)
        out[i] = decode(Format, in);
}

template <int Format>
void encodeRun(uint8_t* out, const CVector4* colours, int count, int bytes, int mode)
{
    if (mode == 0) {
        for (int i = 0; i < count; ++i, out += bytes)
            encode(Format, out, colours[i]);
    } else if (mode == 1) {
        for (int i = 0; i < count; ++i, out += bytes)
            if (colours[i].w > 0.5f)
                encode(Format, out, colours[i]);
    } else {
        for (int i = 0; i < count; ++i, out += bytes)
            if (colours[i].w < 0.5f)
                encode(Format, out, colours[i]);
    }
}

// Calls fn with the format as a compile-time constant, so each loop is
// specialised for one layout; nothing for codes outside the table.
template <class Fn>
void withFormat(int format, Fn&& fn)
{
    switch (format) {
    case 1: fn(std::integral_constant<int, 1>{}); break;
    case 2: fn(std::integral_constant<int, 2>{}); break;
    case 3: fn(std::integral_constant<int, 3>{}); break;
    case 4: fn(std::integral_constant<int, 4>{}); break;
    case 5: fn(std::integral_constant<int, 5>{}); break;
    case 6: fn(std::integral_constant<int, 6>{}); break;
    case 7: fn(std::integral_constant<int, 7>{}); break;
    case 8: fn(std::integral_constant<int, 8>{}); break;
    case 9: fn(std::integral_constant<int, 9>{}); break;
    case 10: fn(std::integral_constant<int, 10>{}); break;
    case 11: fn(std::integral_constant<int, 11>{}); break;
    case 12: fn(std::integral_constant<int, 12>{}); break;
    default: break;
    }
}

// Clips a run to the lock; false when nothing of it is inside.
bool clipRun(const CBitmapLock& lock, int row, int& column, int& count, int& skip)
{
    skip = 0;
    if (!lock.data || row < 0 || row >= lock.height || count <= 0 || getFormatBitsPerPixel(lock.format) == 0)
        return false;
    if (column < 0) {
        skip = -column;
        count -= skip;
        column = 0;
    }
    if (column >= lock.width || count <= 0)
        return false;
    count = std::min(count, lock.width - column);
    return count > 0;
}

} // namespace

int getFormatBitsPerPixel(int format)
{
    static const int bits[13] = {0, 24, 24, 32, 32, 16, 16, 16, 8, 8, 8, 64, 128};
    return (format >= 1 && format <= 12) ? bits[format] : 0;
}

void readPixelSpan(const CBitmapLock& lock, CVector4* out, int row, int column, int count)
{
    int skip;
    if (!clipRun(lock, row, column, count, skip))
        return;
    const int bytes = getFormatBitsPerPixel(lock.format) / 8;
    const uint8_t* p = lock.data + static_cast<ptrdiff_t>(row) * lock.rowSize + static_cast<ptrdiff_t>(column) * bytes;
    out += skip;
    withFormat(lock.format, [&](auto f) { decodeRun<f.value>(p, out, count, bytes); });
}

void writePixelSpan(const CBitmapLock& lock, const CVector4* colours, int row, int column, int count, int mode)
{
    int skip;
    if (!clipRun(lock, row, column, count, skip))
        return;
    const int bytes = getFormatBitsPerPixel(lock.format) / 8;
    uint8_t* p = lock.data + static_cast<ptrdiff_t>(row) * lock.rowSize + static_cast<ptrdiff_t>(column) * bytes;
    if (mode < 0 || mode > 2)
        return;
    colours += skip;
    // The loops take their pointers and counts as arguments: the byte stores
    // may alias anything, so through the lambda's captures every pass would
    // reload them from memory.
    withFormat(lock.format, [&](auto f) { encodeRun<f.value>(p, colours, count, bytes, mode); });
}

CVector4 CBitmapLock::getPixel(int x, int y) const
{
    CVector4 c;
    readPixelSpan(*this, &c, y, x, 1);
    return c;
}

void CBitmapLock::setPixel(int x, int y, const CVector4& colour) const { writePixelSpan(*this, &colour, y, x, 1, 0); }

int32_t TBitmapFormat::pack() const
{
    return ((channelType & 31) << 5) | ((bitsPerChannel & 63) << 10) | ((alphaBits & 63) << 16) |
           (floatingPoint ? (1 << 22) : 0);
}

TBitmapFormat TBitmapFormat::unpack(int32_t value)
{
    TBitmapFormat f;
    if ((value & 31) == 0) {
        f.channelType = (value >> 5) & 31;
        f.bitsPerChannel = (value >> 10) & 63;
        f.alphaBits = (value >> 16) & 63;
        f.floatingPoint = ((value >> 22) & 1) != 0;
        return f;
    }
    switch (value) {
    case 1:
    case 2:
        f.channelType = 1;
        break;
    case 6:
        f.bitsPerChannel = 5;
        f.alphaBits = 1;
        break;
    case 7:
        f.bitsPerChannel = 4;
        f.alphaBits = 4;
        break;
    case 9:
    case 10:
        f.channelType = 0;
        break;
    case 11:
        f.bitsPerChannel = 16;
        f.alphaBits = 16;
        break;
    case 12:
        f.bitsPerChannel = 32;
        f.alphaBits = 32;
        break;
    default:
        break;
    }
    return f;
}


const float* getChannelTable(int bits)
{
    switch (bits) {
    case 1: return kChannel1.v;
    case 2: return kChannel2.v;
    case 3: return kChannel3.v;
    case 4: return kChannel4.v;
    case 5: return kChannel5.v;
    case 6: return kChannel6.v;
    case 8: return kChannel8.v;
    default: return nullptr;
    }
}

void readPixelSpanHalved(const CBitmapLock& lock, CVector4* out, int row, int column, int count)
{
    if (!lock.data || count <= 0 || row < 0 || column < 0 || row >= lock.height || column >= lock.width ||
        getFormatBitsPerPixel(lock.format) == 0)
        return;
    const int rows[2] = {row, std::min(row + 1, lock.height - 1)};
    const int64_t lastColumn = std::min<int64_t>(int64_t(column) + 2 * int64_t(count), lock.width) - 1;
    CVector4 a[128], b[128];
    for (int start = 0; start < count; start += 64) {
        const int chunk = std::min(64, count - start);
        const int first = column + 2 * start;
        if (first > lastColumn)
            break;
        const int avail = std::min(2 * chunk, static_cast<int>(lastColumn - first + 1));
        readPixelSpan(lock, a, rows[0], first, avail);
        readPixelSpan(lock, b, rows[1], first, avail);
        for (int k = 0; k < chunk && 2 * k < avail; ++k) {
            const int c0 = 2 * k;
            const int c1 = std::min(2 * k + 1, avail - 1);
            out[start + k] = CVector4((a[c0].x + a[c1].x + b[c0].x + b[c1].x) * 0.25f,
                                      (a[c0].y + a[c1].y + b[c0].y + b[c1].y) * 0.25f,
                                      (a[c0].z + a[c1].z + b[c0].z + b[c1].z) * 0.25f,
                                      (a[c0].w + a[c1].w + b[c0].w + b[c1].w) * 0.25f);
        }
    }
}

namespace {

// Samples taken in one pass, and the texels such a pass along one row decodes
// at once: up to two texels a step plus the bilinear neighbour.
constexpr int kSampleRun = 64;
constexpr int kRowTexels = 2 * kSampleRun + 2;

inline bool samplable(const CBitmapLock& lock)
{
    return lock.data && lock.width > 0 && lock.height > 0 && getFormatBitsPerPixel(lock.format) != 0;
}

// A whole-numbered position modulo size (size > 0). Exact for any double, so
// far-off positions wrap like near ones.
inline int wrapWhole(double whole, int size)
{
    double m = std::fmod(whole, static_cast<double>(size));
    if (m < 0.0)
        m += size;
    const int i = static_cast<int>(m);
    return i >= size ? 0 : i;
}

// One axis of a sample position: the texel floor(v) mod size, its neighbour
// (wrapping at the edge) and the fractional part. The fraction is taken
// before wrapping, so a position just below a whole number never rounds onto
// the wrong side of the edge. A position that is not finite counts as 0.
struct SAxis {
    int index;
    int next;
    float fraction;
};

inline SAxis sampleAxis(double v, int size)
{
    if (!std::isfinite(v))
        v = 0.0;
    const double whole = std::floor(v);
    const int index = wrapWhole(whole, size);
    return {index, index + 1 < size ? index + 1 : 0, static_cast<float>(v - whole)};
}

inline CVector4 lerp(const CVector4& a, const CVector4& b, float t)
{
    return CVector4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

inline const uint8_t* texel(const CBitmapLock& lock, int bytes, int x, int y)
{
    return lock.data + static_cast<ptrdiff_t>(y) * lock.rowSize + static_cast<ptrdiff_t>(x) * bytes;
}

// Decodes count texels of a row from the whole-numbered column first on,
// wrapping at the right edge.
void decodeWrapped(const CBitmapLock& lock, CVector4* out, int row, double first, int count)
{
    int column = wrapWhole(first, lock.width);
    while (count > 0) {
        const int n = std::min(count, lock.width - column);
        readPixelSpan(lock, out, row, column, n);
        out += n;
        count -= n;
        column = 0;
    }
}

// Samples start .. start + count - 1 (count <= kSampleRun) of a span that
// stays on one row, with finite positions: decodes the texels the samples
// touch once, then picks or blends them. False when they do not fit.
template <bool Bilinear>
bool sampleRow(const CBitmapLock& lock, CVector4* out, float y0, float x0, float dx, int start, int count)
{
    const double first = double(x0) + double(start) * double(dx);
    const double last = double(x0) + double(start + count - 1) * double(dx);
    const double lo = std::floor(std::min(first, last));
    const double hi = std::floor(std::max(first, last)) + (Bilinear ? 1.0 : 0.0);
    if (hi - lo + 1.0 > kRowTexels)
        return false;
    const int span = static_cast<int>(hi - lo) + 1;
    const SAxis y = sampleAxis(y0, lock.height);
    CVector4 top[kRowTexels];
    CVector4 bottom[kRowTexels];
    decodeWrapped(lock, top, y.index, lo, span);
    if (Bilinear && y.fraction != 0.0f)
        decodeWrapped(lock, bottom, y.next, lo, span);
    const int lastIndex = span - (Bilinear ? 2 : 1);
    for (int i = 0; i < count; ++i) {
        const double x = double(x0) + double(start + i) * double(dx);
        const double whole = std::floor(x);
        const int k = std::clamp(static_cast<int>(whole - lo), 0, lastIndex);
        if constexpr (!Bilinear) {
            out[i] = top[k];
        } else {
            const float fx = static_cast<float>(x - whole);
            CVector4 c = lerp(top[k], top[k + 1], fx);
            if (y.fraction != 0.0f)
                c = lerp(c, lerp(bottom[k], bottom[k + 1], fx), y.fraction);
            out[i] = c;
        }
    }
    return true;
}

template <bool Bilinear>
void sampleSpan(const CBitmapLock& lock, CVector4* out, float y0, float x0, float dx, float dy, int count)
{
    if (!samplable(lock) || count <= 0)
        return;
    const bool alongRow =
        dy == 0.0f && std::isfinite(y0) && std::isfinite(x0) && std::isfinite(dx);
    const int bytes = getFormatBitsPerPixel(lock.format) / 8;
    const int w = lock.width, h = lock.height;
    for (int start = 0; start < count; start += kSampleRun) {
        const int n = std::min(kSampleRun, count - start);
        if (alongRow && sampleRow<Bilinear>(lock, out + start, y0, x0, dx, start, n))
            continue;
        withFormat(lock.format, [&](auto f) {
            for (int i = start; i < start + n; ++i) {
                const SAxis x = sampleAxis(double(x0) + double(i) * double(dx), w);
                const SAxis y = sampleAxis(double(y0) + double(i) * double(dy), h);
                if constexpr (!Bilinear) {
                    out[i] = decode(f.value, texel(lock, bytes, x.index, y.index));
                } else {
                    CVector4 c = lerp(decode(f.value, texel(lock, bytes, x.index, y.index)),
                                      decode(f.value, texel(lock, bytes, x.next, y.index)), x.fraction);
                    if (y.fraction != 0.0f)
                        c = lerp(c,
                                 lerp(decode(f.value, texel(lock, bytes, x.index, y.next)),
                                      decode(f.value, texel(lock, bytes, x.next, y.next)), x.fraction),
                                 y.fraction);
                    out[i] = c;
                }
            }
        });
    }
}

} // namespace

void sampleSpanNearest(const CBitmapLock& lock, CVector4* out, float y0, float x0, float dx, float dy, int count)
{
    sampleSpan<false>(lock, out, y0, x0, dx, dy, count);
}

void sampleSpanBilinear(const CBitmapLock& lock, CVector4* out, float y0, float x0, float dx, float dy, int count)
{
    sampleSpan<true>(lock, out, y0, x0, dx, dy, count);
}
