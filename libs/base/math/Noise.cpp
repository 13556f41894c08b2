#include "math/Noise.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "containers/Array.h"
#include "math/Polygon2D.h"

namespace {

// Relaxed is enough: the seed is a lone value and no other data is published
// through it; the atomic keeps concurrent readers from seeing a torn write.
std::atomic<int32_t> g_noiseSeed{0};

// The 31-bit hash of a lattice number, in wrapping unsigned arithmetic; for
// one number or, lane by lane with the same operations, for four.
template <class U>
inline U latticeBits(U n)
{
    U m = n << 13;
    m = m * n;
    n = n * m;
    const U h = n * (n * n * 15731u + 789221u) + 1376312589u;
    return h & 0x7fffffffu;
}

// The value of a lattice number: its hash h / 2^31, rounded once to float.
// Converting h to float rounds the same real number that h / 2^31 in double
// would (the power of two only moves the exponent), so the float conversion
// and a float scaling give the same bits.
inline float latticeHash(uint32_t n)
{
    return static_cast<float>(static_cast<int32_t>(latticeBits(n))) * 0x1p-31f;
}

// Four lattice numbers at once: each lane is latticeHash of its number (the
// same products, conversion and scaling).
using U32x4 = uint32_t __attribute__((vector_size(16)));
using I32x4 = int32_t __attribute__((vector_size(16)));
using F32x4 = float __attribute__((vector_size(16)));

inline F32x4 latticeHash4(U32x4 n)
{
    const U32x4 h = latticeBits(n);
    return __builtin_convertvector(reinterpret_cast<const I32x4&>(h), F32x4) * 0x1p-31f;
}

// The lattice number of (x, y, z): 34522 per y step, 1 per x step and
// 5683732 per z step, plus the seed.
inline uint32_t latticeNumber(int x, int y, int z)
{
    return static_cast<uint32_t>(y) * 34522u + static_cast<uint32_t>(x) + static_cast<uint32_t>(z) * 5683732u +
           static_cast<uint32_t>(g_noiseSeed.load(std::memory_order_relaxed));
}

struct RandomTable {
    float values[4096];

    RandomTable()
    {
        // The additive-feedback generator seeded with 1.
        static uint32_t r[4096 + 344];
        r[0] = 1;
        for (int i = 1; i < 31; ++i)
            r[i] = static_cast<uint32_t>((16807ull * r[i - 1]) % 2147483647ull);
        for (int i = 31; i < 34; ++i)
            r[i] = r[i - 31];
        for (int i = 34; i < 4096 + 344; ++i)
            r[i] = r[i - 31] + r[i - 3];
        for (int k = 0; k < 4096; ++k) {
            const uint32_t out = r[k + 344] >> 1;
            const float q = static_cast<float>(out) / 2147483647.0f;
            // Reduce to six significant decimal digits.
            char buf[32];
            const auto res = std::to_chars(buf, buf + sizeof buf, q, std::chars_format::scientific, 5);
            float v = 0.0f;
            std::from_chars(buf, res.ptr, v);
            values[k] = v;
        }
    }
};

const RandomTable& table()
{
    static const RandomTable t;
    return t;
}

} // namespace

void setNoiseSeed(int32_t seed) { g_noiseSeed.store(seed, std::memory_order_relaxed); }
int32_t getNoiseSeed() { return g_noiseSeed.load(std::memory_order_relaxed); }

float noise1D(int x)
{
    return latticeHash(static_cast<uint32_t>(x) + static_cast<uint32_t>(getNoiseSeed()));
}

float noise2D(const CIVector2& p)
{
    const uint32_t n = static_cast<uint32_t>(p.y) * 34522u + static_cast<uint32_t>(p.x) +
                       static_cast<uint32_t>(getNoiseSeed());
    return latticeHash(n);
}

float noise3D(const CIVector3& p)
{
    const uint32_t n = static_cast<uint32_t>(p.y) * 34522u + static_cast<uint32_t>(p.x) +
                       static_cast<uint32_t>(p.z) * 5683732u + static_cast<uint32_t>(getNoiseSeed());
    return latticeHash(n);
}

void noiseCellCorners(int x0, int y0, int z0, float* c)
{
    // noise3D of the eight corners: the lattice number of a corner is the
    // cell's plus 34522 per y step, 1 per x step and 5683732 per z step.
    const uint32_t n = latticeNumber(x0, y0, z0);
    const U32x4 low = U32x4{n, n + 5683732u, n + 34522u, n + 34522u + 5683732u};
    const F32x4 a = latticeHash4(low), b = latticeHash4(low + 1u);
    std::memcpy(c, &a, sizeof a);
    std::memcpy(c + 4, &b, sizeof b);
}

void noiseCellCornersAbove(int x0, int y0, int z0, float* c)
{
    const uint32_t n = latticeNumber(x0, y0, z0) + 34522u;
    const F32x4 v = latticeHash4(U32x4{n, n + 5683732u, n + 1u, n + 1u + 5683732u});
    c[0] = c[2];
    c[1] = c[3];
    c[4] = c[6];
    c[5] = c[7];
    c[2] = v[0];
    c[3] = v[1];
    c[6] = v[2];
    c[7] = v[3];
}

void noiseCellCornersBelow(int x0, int y0, int z0, float* c)
{
    const uint32_t n = latticeNumber(x0, y0, z0);
    const F32x4 v = latticeHash4(U32x4{n, n + 5683732u, n + 1u, n + 1u + 5683732u});
    c[2] = c[0];
    c[3] = c[1];
    c[6] = c[4];
    c[7] = c[5];
    c[0] = v[0];
    c[1] = v[1];
    c[4] = v[2];
    c[5] = v[3];
}

float interpolatedNoise2D(const CVector2& p)
{
    const int x0 = noiseFloor(p.x), y0 = noiseFloor(p.y);
    const float fx = p.x - static_cast<float>(x0), fy = p.y - static_cast<float>(y0);
    // noise2D of (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1).
    const uint32_t n = latticeNumber(x0, y0, 0);
    const F32x4 v = latticeHash4(U32x4{n, n + 1u, n + 34522u, n + 34523u});
    return noiseLerp(noiseLerp(v[0], v[1], fx), noiseLerp(v[2], v[3], fx), fy);
}

void interpolatedNoise2D4(const float* x, const float* y, float* out)
{
    I32x4 x0, y0;
    U32x4 n;
    for (int j = 0; j < 4; ++j) {
        x0[j] = noiseFloor(x[j]);
        y0[j] = noiseFloor(y[j]);
        n[j] = latticeNumber(x0[j], y0[j], 0);
    }
    F32x4 px, py;
    std::memcpy(&px, x, sizeof px);
    std::memcpy(&py, y, sizeof py);
    const F32x4 fx = px - __builtin_convertvector(x0, F32x4), fy = py - __builtin_convertvector(y0, F32x4);
    // noise2D of (x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1).
    const F32x4 v00 = latticeHash4(n), v10 = latticeHash4(n + 1u);
    const F32x4 v01 = latticeHash4(n + 34522u), v11 = latticeHash4(n + 34523u);
    auto lerp = [](F32x4 a, F32x4 b, F32x4 f) { return a * (1.0f - f) + b * f; };
    const F32x4 v = lerp(lerp(v00, v10, fx), lerp(v01, v11, fx), fy);
    std::memcpy(out, &v, sizeof v);
}

float interpolatedNoise3D(const CVector3& p)
{
    const int x0 = noiseFloor(p.x), y0 = noiseFloor(p.y), z0 = noiseFloor(p.z);
    const float fx = p.x - static_cast<float>(x0), fz = p.z - static_cast<float>(z0);
    float c[8];
    noiseCellCorners(x0, y0, z0, c);
    const float line0 = noiseLerp(noiseLerp(c[0], c[1], fz), noiseLerp(c[4], c[5], fz), fx);
    const float line1 = noiseLerp(noiseLerp(c[2], c[3], fz), noiseLerp(c[6], c[7], fz), fx);
    return noiseLerp(line0, line1, p.y - static_cast<float>(y0));
}

const float* randomTable() { return table().values; }

CVector2 cellJitter2D(const CIVector2& c)
{
    const float* t = table().values;
    const uint32_t x = static_cast<uint32_t>(c.x), y = static_cast<uint32_t>(c.y);
    return CVector2(t[(y & 63u) * 64u + (x & 63u)], t[((y + 14u) & 63u) * 64u + ((x + 46u) & 63u)]);
}

CVector2 cellJitter3D(const CIVector3& c)
{
    const float* t = table().values;
    const uint32_t x = static_cast<uint32_t>(c.x), y = static_cast<uint32_t>(c.y), z = static_cast<uint32_t>(c.z);
    return CVector2(t[((y + 7u * z) & 63u) * 64u + ((x + 13u * z) & 63u)],
                    t[((y + 5u * z + 14u) & 63u) * 64u + ((x + 27u * z + 46u) & 63u)]);
}

void scatterPointsInPolygon(const Array<CVector2>& polygon, int pointCount, const SScatterGrid& grid, int layer,
                            Array<CVector2>& out, int& count)
{
    const int maximum = count;
    count = 0;
    int cxMin = 1000000, cxMax = -1000000, cyMin = 1000000, cyMax = -1000000;
    float xMin = 1e6f, xMax = -1e6f, yMin = 1e6f, yMax = -1e6f;
    for (int i = 0; i < pointCount; ++i) {
        const CVector2& p = polygon[i];
        const int cx = static_cast<int>(std::floor(p.x / grid.cellSize));
        const int cy = static_cast<int>(std::floor(p.y / grid.cellSize));
        cxMin = std::min(cxMin, cx);
        cxMax = std::max(cxMax, cx);
        cyMin = std::min(cyMin, cy);
        cyMax = std::max(cyMax, cy);
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
    }
    for (int i = cxMin - grid.margin; i <= cxMax + grid.margin; ++i)
        for (int j = cyMin - grid.margin; j <= cyMax + grid.margin; ++j) {
            const CVector2 jit = cellJitter3D(CIVector3(i, j, layer));
            const float px = (grid.jitterX * jit.x + static_cast<float>(i) + 0.5f) * grid.cellSize;
            const float py = (static_cast<float>(j) + 0.5f + grid.jitterY * jit.y) * grid.cellSize;
            if (count < maximum && xMin <= px && px <= xMax && yMin <= py && py <= yMax &&
                pointInPolygon2D(polygon, pointCount, CVector2(px, py)))
                out[count++] = CVector2(px, py);
        }
}
