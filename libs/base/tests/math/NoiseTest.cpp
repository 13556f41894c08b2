/*
 * Pins the lattice noise, its interpolated forms, the random table and polygon scattering to exact
 * numbers. The noise functions share one process-wide seed: a test sets it, reads values, and a
 * SeedGuard puts 0 back on exit. Plain noise calls are checked against literal values and against
 * a hash written out here; the cell-corner and four-at-once forms are then checked against the
 * plain calls. The scatter test relies on the same jitter lookups that the table test checks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "containers/Array.h"
#include "math/Noise.h"
#include "math/Polygon2D.h"

namespace {

// Sets the shared seed to 0 when a test ends, also when an ASSERT returns early. It does not
// restore the seed that was set before, so it cannot be nested around another seed.
struct SeedGuard {
    ~SeedGuard() { setNoiseSeed(0); }
};

} // namespace

TEST(MathNoise, ExactValuesForTheGivenSeeds)
{
    SeedGuard g;
    setNoiseSeed(0);
    EXPECT_EQ(noise1D(0), 0.6408955f);
    EXPECT_EQ(noise1D(1), 0.6515347f);
    EXPECT_EQ(noise2D(CIVector2(0, 1)), 0.28863108f);
    EXPECT_EQ(noise3D(CIVector3(0, 0, 1)), 0.5981709f);
    EXPECT_EQ(noise3D(CIVector3(1, 2, 3)), 0.6125332f);
    setNoiseSeed(42);
    EXPECT_EQ(noise3D(CIVector3(1, 2, 3)), 0.89974177f);
}

TEST(MathNoise, FloorAndValueNoise)
{
    SeedGuard g;
    // The floor is exact where a floor that subtracts 0.99999 is not.
    struct Row {
        float v;
        int floor;
    };
    // Subtracting 0.99999 and truncating would turn -0.000005 into -0.999995 and then 0, where the
    // floor is -1. The last row lies far outside int, and the result stops at -(2^30).
    for (const Row& r : {Row{-1.000001f, -2}, Row{-0.000005f, -1}, Row{-0.5f, -1}, Row{-1.0f, -1}, Row{0.0f, 0},
                         Row{-0.0f, 0}, Row{2.999999f, 2}, Row{3.0f, 3}, Row{-1.0e20f, -(1 << 30)}})
        EXPECT_EQ(noiseFloor(r.v), r.floor) << r.v;

    // At lattice points the value noise is the lattice noise.
    setNoiseSeed(0);
    EXPECT_EQ(interpolatedNoise3D(CVector3(1, 2, 3)), 0.6125332f);
    EXPECT_EQ(interpolatedNoise2D(CVector2(0, 1)), 0.28863108f);
    // -1.0 is the corner of cell -1 (fraction 0); -0.5 lies halfway in it.
    EXPECT_EQ(interpolatedNoise3D(CVector3(-1.0f, 0, 0)), noise3D(CIVector3(-1, 0, 0)));
    EXPECT_EQ(interpolatedNoise3D(CVector3(0, 0, -0.5f)),
              0.5f * noise3D(CIVector3(0, 0, -1)) + 0.5f * noise3D(CIVector3(0, 0, 0)));
}

TEST(MathNoise, LatticeRelations)
{
    SeedGuard g;
    for (int seed : {0, 17, -5}) {
        setNoiseSeed(seed);
        for (int x = -40; x < 40; x += 7)
            for (int y = -30; y < 30; y += 11) {
                EXPECT_EQ(noise3D(CIVector3(x, y, 0)), noise2D(CIVector2(x, y)));
                EXPECT_EQ(noise2D(CIVector2(x, 0)), noise1D(x));
                // 262144 is 2^18. The hash, written out in referenceLatticeValue, cubes n, shifts
                // it left by 13 and keeps 31 bits, so only the low 18 bits of n reach the result.
                EXPECT_EQ(noise1D(x), noise1D(x + 262144));
            }
    }
    const float v = noise3D(CIVector3(3, 100000, -2000000000));
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
}

namespace {

// The lattice value as first written: the hash scaled in double, then
// rounded to float.
float referenceLatticeValue(uint32_t n)
{
    // The steps work modulo 2^32, hence the unsigned type. For n = 0 the products vanish and h is
    // 1376312589; divided by 2^31 that is 0.6408955, the value expected of noise1D(0) under seed
    // 0.
    uint32_t m = n << 13;
    m = m * n;
    n = n * m;
    uint32_t h = n * (n * n * 15731u + 789221u) + 1376312589u;
    h &= 0x7fffffffu;
    // h has up to 31 bits and a float holds 24. Double keeps h and its product with 2^-31 exact,
    // so rounding happens once, in the cast to float.
    return static_cast<float>(static_cast<double>(h) * (1.0 / 2147483648.0));
}

} // namespace

TEST(MathNoise, LatticeValuesAreThoseOfTheDoubleScaledHash)
{
    SeedGuard g;
    setNoiseSeed(0);
    // A spread over all lattice numbers (an odd stride visits every residue
    // class) and the numbers around zero and the sign bit.
    uint32_t n = 0;
    for (int i = 0; i < 1 << 20; ++i, n += 4099u * 1021u + 2u * static_cast<uint32_t>(i & 1))
        ASSERT_EQ(noise1D(static_cast<int>(n)), referenceLatticeValue(n)) << n;
    for (uint32_t base : {0u, 0x7fffff00u, 0x80000000u, 0xffffff00u})
        for (uint32_t k = 0; k < 512; ++k)
            ASSERT_EQ(noise1D(static_cast<int>(base + k)), referenceLatticeValue(base + k)) << base + k;
}

TEST(MathNoise, CellCornersAndPlaneNoiseAreTheLatticeValues)
{
    SeedGuard g;
    // Bit 2 of k steps x, bit 1 steps y and bit 0 steps z: corner 5 (binary 101) is (x + 1, y, z +
    // 1).
    auto corner = [](int x, int y, int z, int k) {
        return noise3D(CIVector3(x + (k >> 2), y + ((k >> 1) & 1), z + (k & 1)));
    };
    constexpr int kBig = 1 << 30;
    const int coords[] = {0, 1, -1, 37, -4096, 123457, -kBig, kBig - 1, kBig};
    for (int seed : {0, 12345, -7, 2147483647}) {
        setNoiseSeed(seed);
        for (int x : coords)
            for (int y : coords)
                for (int z : {0, -3, 77, kBig}) {
                    float c[8], above[8], below[8];
                    noiseCellCorners(x, y, z, c);
                    // The array first holds the cell at y - 1 and is then turned in place into the
                    // cell at y. The two share four lattice points: corners 2, 3, 6 and 7 of the
                    // old cell are 0, 1, 4 and 5 of the new one. The Below form comes from y + 1,
                    // the other way round.
                    noiseCellCorners(x, y - 1, z, above);
                    noiseCellCornersAbove(x, y, z, above);
                    noiseCellCorners(x, y + 1, z, below);
                    noiseCellCornersBelow(x, y, z, below);
                    for (int k = 0; k < 8; ++k) {
                        const float want = corner(x, y, z, k);
                        ASSERT_EQ(c[k], want) << x << " " << y << " " << z << " corner " << k;
                        ASSERT_EQ(above[k], want) << x << " " << y << " " << z << " corner " << k;
                        ASSERT_EQ(below[k], want) << x << " " << y << " " << z << " corner " << k;
                    }
                    // The plane noise at a point inside the cell (x, y).
                    const CVector2 p(static_cast<float>(x) + 0.375f, static_cast<float>(y) + 0.8125f);
                    // The cell is taken from p, not from x and y: around 2^30 floats lie 64 or 128
                    // apart, so the added fraction is rounded away and kBig - 1 becomes kBig.
                    const int x0 = noiseFloor(p.x), y0 = noiseFloor(p.y);
                    const float fx = p.x - static_cast<float>(x0), fy = p.y - static_cast<float>(y0);
                    // Blends along x first, then along y. The comparison is exact, so the
                    // roundings have to fall as they do in interpolatedNoise2D.
                    const float want =
                        noiseLerp(noiseLerp(noise2D(CIVector2(x0, y0)), noise2D(CIVector2(x0 + 1, y0)), fx),
                                  noiseLerp(noise2D(CIVector2(x0, y0 + 1)), noise2D(CIVector2(x0 + 1, y0 + 1)), fx),
                                  fy);
                    ASSERT_EQ(interpolatedNoise2D(p), want) << p.x << " " << p.y;
                }
    }
}

TEST(MathNoise, FourPlaneNoisesAtOnceAreTheSingleOnesBitForBit)
{
    SeedGuard g;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Whole numbers and halves, both sides of zero, the held range's ends
    // (2^30) and beyond, the smallest numbers, and no numbers at all.
    std::vector<float> coords = {0.0f,    -0.0f,       0.5f,       -0.5f,   1.0f,   -1.0f,  -1.000001f,
                                 -5e-6f,  0x1p-149f,   -0x1p-149f, 1e-30f,  7.75f,  -300.125f,
                                 1.0e7f,  -16777217.0f, 0x1p30f,   -0x1p30f, 0x1.fffffep29f, 3e38f,
                                 -3e38f,  inf,          -inf,       nan};
    uint32_t r = 12345;
    for (int i = 0; i < 400; ++i) {
        r = r * 1664525u + 1013904223u;
        coords.push_back(static_cast<float>(static_cast<int32_t>(r)) / static_cast<float>(1u << (r & 15u)));
    }
    // Compares bit patterns, since == would call 0.0 and -0.0 equal and a NaN unequal to itself.
    auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        return b;
    };
    for (int seed : {0, -7, 2147483647}) {
        setNoiseSeed(seed);
        // The window moves by one, so a coordinate away from the ends of the list passes through
        // all four lanes.
        for (size_t i = 0; i + 4 <= coords.size(); ++i) {
            float x[4], y[4], out[4];
            for (int j = 0; j < 4; ++j) {
                x[j] = coords[i + size_t(j)];
                y[j] = coords[(i * 7 + size_t(j) * 3) % coords.size()];
            }
            interpolatedNoise2D4(x, y, out);
            for (int j = 0; j < 4; ++j)
                ASSERT_EQ(bits(out[j]), bits(interpolatedNoise2D(CVector2(x[j], y[j])))) << x[j] << " " << y[j];
        }
    }
}

TEST(MathNoise, SeedIsSafeAcrossThreads)
{
    // Writers and readers run together; every read is a valid noise value of
    // one of the seeds written (no torn seed), and values stay exact afterwards.
    SeedGuard g;
    std::vector<std::thread> threads;
    std::atomic<bool> bad{false};
    threads.emplace_back([] {
        for (int i = 0; i < 20000; ++i)
            setNoiseSeed(i & 1 ? 42 : 0);
    });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            // The values of this point under seeds 0 and 42. A reader may run before the first
            // write, so the seed has to be 0 or 42 on entry; the guards of the other tests leave
            // 0.
            const float a = 0.6125332f, b = 0.89974177f;
            for (int i = 0; i < 20000; ++i) {
                const float v = noise3D(CIVector3(1, 2, 3));
                if (v != a && v != b)
                    bad = true;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(bad);
}

TEST(MathNoise, RandomTable)
{
    const float* t = randomTable();
    const float first[8] = {0.840188f, 0.394383f, 0.783099f, 0.79844f, 0.911647f, 0.197551f, 0.335223f, 0.76823f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t[i], first[i]) << i;
    float mn = 1, mx = 0;
    for (int i = 0; i < 4096; ++i) {
        mn = std::min(mn, t[i]);
        mx = std::max(mx, t[i]);
    }
    EXPECT_NEAR(mn, 0.0000469f, 0.0000005f);
    EXPECT_NEAR(mx, 0.999994f, 0.0000005f);
    EXPECT_LT(mx, 1.0f);
    // Cell coordinates wrap with & 63, so -1 becomes 63 and 64 becomes 0. The second component
    // reads from a shifted place: row (-1 + 14) & 63 = 13, column (-1 + 46) & 63 = 45.
    const CVector2 j = cellJitter2D(CIVector2(-1, -1));
    EXPECT_EQ(j.x, t[63 * 64 + 63]);
    EXPECT_EQ(j.y, t[13 * 64 + 45]);
    EXPECT_EQ(cellJitter2D(CIVector2(64, 0)), cellJitter2D(CIVector2(0, 0)));
    const CVector2 k = cellJitter3D(CIVector3(1, 2, 3));
    EXPECT_EQ(k.x, t[((2 + 21) & 63) * 64 + ((1 + 39) & 63)]);
    EXPECT_EQ(k.y, t[((2 + 15 + 14) & 63) * 64 + ((1 + 81 + 46) & 63)]);
}

TEST(MathNoise, Scatter)
{
    Array<CVector2> square(4);
    square[0] = CVector2(0, 0);
    square[1] = CVector2(4, 0);
    square[2] = CVector2(4, 4);
    square[3] = CVector2(0, 4);
    SScatterGrid grid;
    grid.cellSize = 1.0f;
    Array<CVector2> out(64);
    // Goes in as the room in out and comes back as the number of points written. The square covers
    // 16 unit cells, so 64 is no limit here.
    int count = 64;
    scatterPointsInPolygon(square, 4, grid, 0, out, count);
    EXPECT_GT(count, 10);
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(pointInPolygon2D(square, out[i]));
        // Column-then-row order, each point in its own cell's right/upper half.
        const int cx = static_cast<int>(out[i].x), cy = static_cast<int>(out[i].y);
        const CVector2 jit = cellJitter3D(CIVector3(cx, cy, 0));
        EXPECT_FLOAT_EQ(out[i].x, 0.5f * jit.x + cx + 0.5f);
        if (i > 0) {
            // Points of neighbouring columns are at least 0.5 apart in x, so 0.4 leaves a margin
            // for rounding; within a column y has to rise.
            EXPECT_TRUE(out[i - 1].x < out[i].x - 0.4f || (static_cast<int>(out[i - 1].x) == cx && out[i - 1].y < out[i].y));
        }
    }
    Array<CVector2> few(3);
    int three = 3;
    scatterPointsInPolygon(square, 4, grid, 0, few, three);
    EXPECT_EQ(three, 3);
    EXPECT_EQ(few[2], out[2]);
    // No corners or no room: nothing written.
    Array<CVector2> untouched(2);
    untouched[0] = CVector2(9, 9);
    int c0 = 2;
    scatterPointsInPolygon(square, 0, grid, 0, untouched, c0);
    EXPECT_EQ(c0, 0);
    int c1 = 0;
    scatterPointsInPolygon(square, 4, grid, 0, untouched, c1);
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(untouched[0], CVector2(9, 9));
}
