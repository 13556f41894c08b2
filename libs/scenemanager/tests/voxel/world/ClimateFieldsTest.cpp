// Value noise over the lattice, the generator cache and the climate fields:
// cell edges and whole-number points, the cached evaluation equal bit for
// bit to the plain one (walks, jumps and 10^5 positions in random order, a
// fresh cache anywhere), and the fields' independence of y and their bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "math/Noise.h"
#include "support/GeneratorChecks.h"
#include "voxel/world/ClimateFields.h"
#include "voxel/world/GeneratorCache.h"

namespace {

// The project's generator form, so the positions are the same every run.
struct SPositions {
    uint32_t state = 12345;
    float unit()
    {
        state = state * 214013u + 2531011u;
        return static_cast<float>((state >> 16) & 0x7FFFu) / 32767.0f;
    }
    // A position in a world of 32 x 32 columns (+-512 m) and a bit beyond.
    CVector3 next() { return CVector3(unit() * 1200.0f - 600.0f, unit() * 512.0f, unit() * 1200.0f - 600.0f); }
};

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ClimateFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_seed = getNoiseSeed();
        setNoiseSeed(20260);
    }
    void TearDown() override { setNoiseSeed(m_seed); }
    int32_t m_seed = 0;
};

TEST_F(ClimateFieldsTest, LatticeCellsFloorTowardsMinusInfinity)
{
    EXPECT_EQ(noiseFloor(-0.5f), -1);
    EXPECT_EQ(noiseFloor(-1.0f), -1);
    EXPECT_EQ(noiseFloor(-1.0e-7f), -1);
    EXPECT_EQ(noiseFloor(2.0f), 2);
    EXPECT_EQ(noiseFloor(1.0e20f), 1 << 30);
    EXPECT_EQ(noiseFloor(-1.0e20f), -(1 << 30));
    EXPECT_EQ(noiseFloor(std::numeric_limits<float>::quiet_NaN()), 0);

    // Whole-number points give the corner itself; -0.5 lies halfway in cell -1.
    EXPECT_EQ(interpolatedNoise3D(CVector3(3, -4, 5)), noise3D(CIVector3(3, -4, 5)));
    EXPECT_FLOAT_EQ(interpolatedNoise3D(CVector3(-0.5f, 2, 7)),
                    0.5f * noise3D(CIVector3(-1, 2, 7)) + 0.5f * noise3D(CIVector3(0, 2, 7)));
    EXPECT_EQ(interpolatedNoise2D(CVector2(-2, 9)), noise2D(CIVector2(-2, 9)));
    EXPECT_FLOAT_EQ(interpolatedNoise2D(CVector2(1, -0.25f)),
                    0.25f * noise2D(CIVector2(1, -1)) + 0.75f * noise2D(CIVector2(1, 0)));
}

TEST_F(ClimateFieldsTest, CachedCellsGiveThePlainValueBitForBit)
{
    // A fresh cache at any position computes its corners, also at the cell
    // a reset cell would name if it used a reachable key.
    for (const CVector3& p : {CVector3(-1000000.0f, -1000000.0f, -1000000.0f), CVector3(0, 0, 0),
                              CVector3(0.5f, 0.5f, 1.0e10f)}) {
        TNoiseCell fresh;
        fresh.reset();
        EXPECT_TRUE(sameBits(fresh.interpolateCached(p), interpolatedNoise3D(p)));
        TNoiseCell cell;
        cell.reset();
        EXPECT_TRUE(sameBits(cell.interpolate(p), interpolatedNoise3D(p)));
    }

    // Walks along each axis, steps inside a cell and across, back and forth.
    CGeneratorCache cache;
    TNoiseCell cell;
    cell.reset();
    std::vector<CVector3> walk;
    for (int i = 0; i < 40; ++i)
        walk.emplace_back(-3.0f + 0.17f * i, 1.25f, 2.5f);      // along x
    for (int i = 0; i < 40; ++i)
        walk.emplace_back(1.0f, -2.0f + 0.13f * i, 2.5f);       // along y
    for (int i = 0; i < 40; ++i)
        walk.emplace_back(1.0f, 3.0f - 0.37f * i, 2.5f);        // down y, as the surface search
    for (int i = 0; i < 40; ++i)
        walk.emplace_back(1.0f, 1.25f, 4.0f - 0.21f * i);       // along z
    walk.emplace_back(1.0f, 1.25f, 4.0f);
    walk.emplace_back(1.0f, 1.25f, 4.0f);
    for (const CVector3& p : walk)
        EXPECT_TRUE(sameBits(cell.interpolateCached(p), interpolatedNoise3D(p))) << p.x << " " << p.y << " " << p.z;

    // The fractal sum: octaves at twice the position, clamped to [0, 1].
    const CVector3 p(10.3f, -4.7f, 0.9f);
    const float expected = 0.5f * interpolatedNoise3D(p) + 0.25f * interpolatedNoise3D(p * 2.0f) +
                           0.125f * interpolatedNoise3D(p * 4.0f) + 0.0625f * interpolatedNoise3D(p * 8.0f);
    EXPECT_FLOAT_EQ(cache.noise3.evaluate(p), expected);
    cache.noise3.amplitude = 5.0f;
    EXPECT_EQ(cache.noise3.evaluate(p), 1.0f);
    cache.noise3.amplitude = -5.0f;
    EXPECT_EQ(cache.noise3.evaluate(p), 0.0f);
}

TEST_F(ClimateFieldsTest, APlainInterpolationLeavesNoCellForTheCachedOne)
{
    // The plain interpolation fetches the corners of another cell; back in
    // the cell of before (the same x and z, then another z), the cached one
    // must not take them for its own.
    TNoiseCell cell;
    cell.reset();
    const CVector3 p(1.25f, 2.5f, 3.75f), q(1.25f, 7.5f, 3.75f), r(1.25f, 2.5f, 3.5f);
    EXPECT_TRUE(sameBits(cell.interpolateCached(p), interpolatedNoise3D(p)));
    EXPECT_TRUE(sameBits(cell.interpolate(q), interpolatedNoise3D(q)));
    EXPECT_TRUE(sameBits(cell.interpolateCached(p), interpolatedNoise3D(p)));
    cell.interpolate(q);
    EXPECT_TRUE(sameBits(cell.interpolateCached(r), interpolatedNoise3D(r)));
}

// Every octave count a cache member has, both steps and other weights, at
// positions that take the lanes' paths: a cell entered afresh, a step to the
// cell above or below, a move along x or z inside a cell, lattice borders
// and the points just below them, negative and large coordinates, the held
// range of the floor (2^30) and positions off the finite numbers.
TEST_F(ClimateFieldsTest, FractalSumsGiveThePlainOctaveLoopBitForBit)
{
    std::vector<CVector3> positions;
    SPositions random;
    for (int i = 0; i < 3000; ++i) {
        const CVector3 p = random.next();
        positions.push_back(p);
        if (i % 5 == 0) // down and up a column, as the surface search walks
            for (int k = 1; k <= 6; ++k)
                positions.emplace_back(p.x, p.y + (k < 4 ? -0.37f : 0.29f) * float(k), p.z);
        if (i % 5 == 1) // along x, then along z
            for (int k = 1; k <= 4; ++k)
                positions.emplace_back(p.x + 0.11f * float(k), p.y, p.z + (k > 2 ? 0.07f : 0.0f));
        if (i % 5 == 3) // small steps in one cell, then a step along x or z inside it and back
            for (int k = 1; k <= 6; ++k)
                positions.emplace_back(p.x + (k == 4 ? 1e-3f : 0.0f), p.y - 1e-3f * float(k),
                                       p.z + (k == 5 ? -1e-3f : 0.0f));
        if (i % 5 == 2) { // whole numbers and the floats just below them
            const CVector3 w(std::floor(p.x), std::floor(p.y), std::floor(p.z));
            positions.push_back(w);
            positions.emplace_back(std::nextafter(w.x, -1e30f), std::nextafter(w.y, -1e30f),
                                   std::nextafter(w.z, -1e30f));
        }
    }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const CVector3& p :
         {CVector3(0, 0, 0), CVector3(-0.0f, -0.0f, -0.0f), CVector3(-1e-7f, -1.0f, -0.5f),
          CVector3(1.0e7f, -3.0e6f, 8.5e5f), CVector3(1073741824.0f, -1073741824.0f, 1073741760.0f),
          CVector3(-1073741760.0f, 2.0e9f, -5.0e9f), CVector3(1.0e30f, -1.0e30f, 3.0e38f), CVector3(inf, 1, -inf),
          CVector3(nan, 2, 3), CVector3(1, nan, -inf), CVector3(1.5e-40f, -1.5e-40f, 1.0e-38f)})
        positions.push_back(p);

    CGeneratorCache cache;
    cache.noise12.amplitude = 0.7f;
    cache.noise12.persistence = 0.45f;
    cache.noise14.amplitude = -1.3f;
    cache.noise14.persistence = 1.7f;
    auto check = [&](auto& noise, float step) {
        constexpr int n = std::remove_reference_t<decltype(noise)>::kOctaves;
        for (const CVector3& p : positions) {
            const float ours = noise.sum(p, step);
            const float plain = testsupport::plainOctaveSum(n, p, step, noise.amplitude, noise.persistence);
            // Of two NaN operands x86 passes on the one the compiler placed
            // first, so a NaN result is compared as a NaN only.
            if (!sameBits(ours, plain) && !(ours != ours && plain != plain))
                return ::testing::AssertionFailure() << n << " octaves, step " << step << ", at " << p.x << " "
                                                     << p.y << " " << p.z << ": " << ours << " for " << plain;
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(check(cache.noise17, 2.0f)); // 2 octaves
    EXPECT_TRUE(check(cache.noise0, 2.0f));  // 3
    EXPECT_TRUE(check(cache.noise3, 2.0f));  // 4
    EXPECT_TRUE(check(cache.noise11, 0.5f)); // 5
    EXPECT_TRUE(check(cache.noise12, 2.0f)); // 5, other weights
    EXPECT_TRUE(check(cache.noise14, 0.5f)); // 6, other weights
    EXPECT_TRUE(check(cache.noise13, 0.5f)); // 7
    EXPECT_TRUE(check(cache.noise22, 0.5f)); // 8
    EXPECT_TRUE(check(cache.noise22, 2.0f));

    // Cells kept from another seed are the caller's to reset, as a cell's:
    // after a reset the sum is the plain one of the new seed.
    setNoiseSeed(77);
    cache.noise3.reset();
    EXPECT_TRUE(check(cache.noise3, 2.0f));
}

TEST_F(ClimateFieldsTest, CachedFieldsEqualThePlainFieldsAtRandomPositions)
{
    CGeneratorCache cache;
    SPositions random;
    const float north = inverseHalfWorldSize(512.0f);
    int checked = 0;
    for (int i = 0; i < 100000; ++i) {
        // Mostly random jumps, now and then a short walk along x or z from
        // the last position (the calls the cache saves work on).
        CVector3 p = random.next();
        const int walk = i % 7 == 0 ? 6 : 1;
        for (int k = 0; k < walk; ++k, ++checked) {
            const CVector3 q = (i % 2) ? CVector3(p.x + 0.25f * k, p.y, p.z) : CVector3(p.x, p.y, p.z + 0.25f * k);
            const float sun = climateSunPosition(q, north, cache);
            const float vegetation = climateVegetationLevel(q, cache);
            const float terrain = climateTerrainFactor(q, cache);
            if (!sameBits(sun, climateSunPosition(q, north)) || !sameBits(vegetation, climateVegetationLevel(q)) ||
                !sameBits(terrain, climateTerrainFactor(q)))
                FAIL() << "differs at " << q.x << ", " << q.y << ", " << q.z;
        }
    }
    EXPECT_GT(checked, 100000);
}

TEST_F(ClimateFieldsTest, FieldsDependOnXAndZOnly)
{
    CGeneratorCache cache;
    SPositions random;
    const float north = inverseHalfWorldSize(512.0f);
    for (int i = 0; i < 2000; ++i) {
        const CVector3 p = random.next();
        const CVector3 q(p.x, random.unit() * 1000.0f - 200.0f, p.z);
        EXPECT_EQ(climateSunPosition(p, north, cache), climateSunPosition(q, north));
        EXPECT_EQ(climateVegetationLevel(p, cache), climateVegetationLevel(q));
        EXPECT_EQ(climateTerrainFactor(p, cache), climateTerrainFactor(q));
    }
}

TEST_F(ClimateFieldsTest, FieldBoundsAndThresholds)
{
    EXPECT_EQ(inverseHalfWorldSize(512.0f), 1.0f / 1024.0f);
    EXPECT_EQ(inverseHalfWorldSize(2048.0f), 1.0f / 2048.0f);

    SPositions random;
    // The terrain sum (five octaves, at most 0.97) reaches 0.9 too seldom to
    // be met here; the cases between 0.4 and 0.9 show the ramp stays inside.
    int lush = 0, bare = 0;
    for (int i = 0; i < 40000; ++i) {
        const CVector3 p = random.next() * 8.0f;
        const float sum = climateVegetationSum(p);
        const float vegetation = climateVegetationLevel(p);
        EXPECT_GE(vegetation, 0.0f);
        EXPECT_LE(vegetation, 1.0f);
        EXPECT_LT(sum, 0.875f);
        if (sum >= 2.0f / 3.0f) {
            ++lush;
            EXPECT_EQ(vegetation, 1.0f) << sum;
        } else {
            EXPECT_LT(vegetation, 1.0f) << sum;
        }

        const float v = climateTerrainSum(p);
        const float terrain = climateTerrainFactor(p);
        EXPECT_GE(terrain, 0.0f);
        EXPECT_LE(terrain, 1.0f);
        if (v <= 0.4f) {
            ++bare;
            EXPECT_EQ(terrain, 0.0f) << v;
        } else if (v >= 0.9f) {
            EXPECT_EQ(terrain, 1.0f) << v;
        } else {
            EXPECT_GT(terrain, 0.0f) << v;
            EXPECT_LT(terrain, 1.0f) << v;
        }

        const float sun = climateSunPosition(p, inverseHalfWorldSize(4096.0f));
        EXPECT_GE(sun, 0.0f);
        EXPECT_LE(sun, 1.0f);
    }
    EXPECT_GT(lush, 0);
    EXPECT_GT(bare, 0);
}

} // namespace
