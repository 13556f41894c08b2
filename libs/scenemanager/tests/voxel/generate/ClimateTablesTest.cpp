// The climate tables and their use: the tables sample for sample, the
// sampled-curve lookup at its ends and between samples, the per-column
// climate values of both table sets, the generation bits of a column's
// surface record, and the noise caches the generators walk with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "core/NoiseSeedScope.h"
#include "math/Noise.h"
#include "voxel/generate/ClimateTables.h"
#include "voxel/generate/GeneratorRecords.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/GeneratorCache.h"

namespace {

using Samples = std::initializer_list<float>;

void expectTable(const Array<float>& table, Samples values, const char* name, int index)
{
    ASSERT_EQ(table.size(), 12) << name << " " << index;
    int i = 0;
    for (float v : values)
        EXPECT_EQ(table[i++], v) << name << " table " << index << " sample " << i - 1;
}

} // namespace

TEST(ClimateTables, BothSetsHoldTheirSamples)
{
    const Samples v1[11] = {
        {1, 0.25f, 0.5f, 0.5f, 0.7f, 1, 1, 0.5f, 0.8f, 1, 0, 0},
        {0.9f, 0, 0.3f, 0.9f, 0.7f, 1, 0.6f, 0.3f, 0.8f, 0.5f, 0.6f, 0.6f},
        {1, 1, 1, 0.7f, 0.3f, 1, 0.6f, 0.5f, 1, 0.8f, 0.5f, 0.6f},
        {1, 1, 1, 1, 0.6f, 1, 0.8f, 0.6f, 1, 0.7f, 0.2f, 0.2f},
        {0, 1, 0.7f, 0.7f, 0.8f, 1, 0.8f, 0.6f, 1, 0.7f, 0, 0},
        {0, 0, 0, 0, 0, 1, 0.8f, 1, 1.5f, 2, 100, 100},
        {0, 0, 0.3f, 0.5f, 1, 0.5f, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0.2f, 0.6f, 1, 1, 1, 1, 1, 1, 1},
        {2, 2, 1, 0.7f, 0.5f, 0, 0, 0, 0, 0, 0, 0},
        {0, 1, 0.4f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0},
        {3, 2, 1.5f, 1, 1, 1.2f, 1, 0.8f, 0.5f, 0.7f, 0.5f, 0},
    };
    const Samples v2[12] = {
        v1[0],
        {0.9f, 0, 0.3f, 0.9f, 0.7f, 1, 0.6f, 0.3f, 0.8f, 0.5f, 1, 0.6f},
        {1, 1, 1, 0.7f, 0.3f, 1, 0.6f, 0.5f, 1, 0.8f, 1, 1},
        v1[3], v1[4], v1[5], v1[6], v1[7], v1[8],
        {0, 3, 1.2f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0},
        {3, 2, 1.5f, 1, 1, 1.2f, 1, 0.8f, 0.5f, 0.3f, 0.2f, 0},
        {0, 0, 0.2f, 0.5f, 1, 1, 1, 1, 1, 1, 1, 0},
    };
    for (int k = 0; k < CClimaControl::kTableCount; ++k)
        expectTable(climaControl().table(k), v1[k], "version 1", k);
    for (int k = 0; k < CClimaControl2::kTableCount; ++k)
        expectTable(climaControl2().table(k), v2[k], "versions 2 and 3", k);

    // One set of each for the program.
    EXPECT_EQ(&climaControl(), &climaControl());
    EXPECT_EQ(&climaControl2(), &climaControl2());

    // Climate 0 reads t = -0.05 (the first sample), climate 1 t = 1.05 (the
    // last).
    for (int k = 0; k < CClimaControl::kTableCount; ++k) {
        const Array<float>& t = climaControl().table(k);
        EXPECT_EQ(climaControl().curve(k, 0.0f * 1.1f - 0.05f), t[0]);
        EXPECT_EQ(climaControl().curve(k, 1.0f * 1.1f - 0.05f), t[11]);
    }
}

TEST(ClimateTables, CurveValueEndsAndCosineBlend)
{
    Array<float> one(1);
    one[0] = 7.5f;
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f})
        EXPECT_EQ(curveValue(one, t), 7.5f);
    EXPECT_EQ(curveValue(Array<float>(), 0.5f), 0.0f);

    Array<float> twelve(12);
    for (int i = 0; i < 12; ++i)
        twelve[i] = float(i * i);
    EXPECT_EQ(curveValue(twelve, -0.2f), 0.0f);
    EXPECT_EQ(curveValue(twelve, 0.0f), 0.0f);
    EXPECT_EQ(curveValue(twelve, 1.0f), 121.0f);
    EXPECT_EQ(curveValue(twelve, std::nanf("")), 0.0f);
    // t = 0.5: s = 5.5 between samples 5 and 6 with w = 0.5.
    EXPECT_EQ(curveValue(twelve, 0.5f), 0.5f * 25.0f + 0.5f * 36.0f);
    // On a sample the blend weight is 0.
    EXPECT_FLOAT_EQ(curveValue(twelve, 3.0f / 11.0f), 9.0f);
    // Just below 1 the last pair is used.
    EXPECT_NEAR(curveValue(twelve, 0.9999f), 121.0f, 0.01f);
}

TEST(ClimateTables, CurveValuesDoNotDependOnWhatWasAskedBefore)
{
    // Tables of three sizes (and two tables of one size), asked at one
    // position after another, back and forth: each value must be the one a
    // thread that asks nothing else gives.
    std::vector<Array<float>> tables;
    for (int n : {2, 5, 12, 12}) {
        Array<float> table(n);
        for (int i = 0; i < n; ++i)
            table[i] = float((i * 7 + n) % 5) - 1.5f * float(tables.size());
        tables.push_back(table);
    }
    const float positions[] = {0.3f, 0.3f, 0.7f, 0.3f, 1e-7f, 0.5f, 0.99999f, 0.7f, 0.25f, 0.125f};
    std::vector<float> alone;
    for (const float t : positions)
        for (const Array<float>& table : tables) {
            float value = 0.0f;
            std::thread([&] { value = curveValue(table, t); }).join();
            alone.push_back(value);
        }
    size_t k = 0;
    for (const float t : positions)
        for (const Array<float>& table : tables) {
            EXPECT_EQ(curveValue(table, t), alone[k]) << t << " " << table.size();
            ++k;
        }
    // The other way round: every position for one table, then the next.
    for (size_t j = 0; j < tables.size(); ++j)
        for (size_t i = 0; i < std::size(positions); ++i)
            EXPECT_EQ(curveValue(tables[j], positions[i]), alone[i * tables.size() + j]);
}

TEST(ClimateTables, ClimateValuesOfAColumn)
{
    SGeneratorWorld world; // 4 voxels per metre, height 256, water 96
    TGenerationInfo column;
    column.setSurfaceHeight(400); // 100 m
    column.setMoistureBits(63);

    struct Row {
        int version;
        float climate;
        int shoreBottom, shoreTop, shoreLayerTop;
        float t10, t0, t3, t1, cover, scaled9;
        bool lush;
    };
    const Row rows[] = {
        // Cold: snow line at 90 m, cover 2; dry below climate 0.4.
        {1, 0.0f, 384, 384, 384, 3, 1, 1, 0.9f, 2, 0, false},
        {3, 0.0f, 384, 384, 384, 3, 1, 1, 0.9f, 2, 0, false},
        // Hot: the shore band reaches the top of the world.
        {1, 1.0f, 0, 1024, 1024, 0, 0, 0.2f, 0.6f, 0, 0, true},
        {2, 1.0f, 0, 1024, 1024, 0, 0, 0.2f, 0.6f, 0, 0, false},
    };
    for (const Row& r : rows) {
        world.generatorVersion = r.version;
        TClimateValues v{};
        v.landFactor = 0.75f;
        v.compute(column, world, r.climate);
        EXPECT_TRUE(v.valid);
        EXPECT_EQ(v.climate, r.climate);
        EXPECT_EQ(v.shoreBottom, r.shoreBottom) << r.version << " " << r.climate;
        EXPECT_EQ(v.shoreTop, r.shoreTop);
        EXPECT_EQ(v.shoreTop2, r.shoreTop);
        EXPECT_EQ(v.shoreLayerTop, r.shoreLayerTop);
        EXPECT_FLOAT_EQ(v.tableValue10, r.t10);
        EXPECT_FLOAT_EQ(v.tableValue0, r.t0);
        EXPECT_FLOAT_EQ(v.tableValue3, r.t3);
        EXPECT_FLOAT_EQ(v.tableValue1, r.t1);
        EXPECT_FLOAT_EQ(v.coverValue, r.cover);
        EXPECT_FLOAT_EQ(v.scaledValue9, r.scaled9);
        EXPECT_EQ(v.lush, r.lush) << r.version << " " << r.climate;
        EXPECT_EQ(v.landFactor, 0.75f); // not written
    }

    // Ice thickness: sample 1 of table 9 gives 1 x 4 voxels per metre, which
    // lies between 2 and 6 and becomes 6.
    world.generatorVersion = 1;
    TClimateValues ice{};
    ice.compute(column, world, (1.0f / 11.0f + 0.05f) / 1.1f);
    EXPECT_EQ(ice.scaledValue9, 6.0f);

    // A version without tables leaves the record as it was.
    for (int version : {0, 4, 7, -1}) {
        world.generatorVersion = version;
        TClimateValues untouched;
        std::memset(&untouched, 0xA5, sizeof untouched);
        TClimateValues copy = untouched;
        untouched.compute(column, world, 0.5f);
        EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0) << version;
    }
}

TEST(ClimateTables, GenerationBitsOfTheSurfaceRecord)
{
    struct Field {
        const char* name;
        void (*set)(TGenerationInfo&, uint32_t);
        uint32_t (*get)(const TGenerationInfo&);
        uint32_t max;
    };
    const Field fields[] = {
        {"surfaceHeight", [](TGenerationInfo& g, uint32_t v) { g.setSurfaceHeight(v); },
         [](const TGenerationInfo& g) { return g.surfaceHeight(); }, 0xFFF},
        {"soilDepth", [](TGenerationInfo& g, uint32_t v) { g.setSoilDepth(v); },
         [](const TGenerationInfo& g) { return g.soilDepth(); }, 63},
        {"surfaceClass", [](TGenerationInfo& g, uint32_t v) { g.setSurfaceClass(v); },
         [](const TGenerationInfo& g) { return g.surfaceClass(); }, 511},
        {"columnReady", [](TGenerationInfo& g, uint32_t v) { g.setColumnReady((v & 1u) != 0); },
         [](const TGenerationInfo& g) { return uint32_t(g.columnReady()); }, 1},
        {"waterTop", [](TGenerationInfo& g, uint32_t v) { g.setWaterTop(v); },
         [](const TGenerationInfo& g) { return g.waterTop(); }, 0xFFF},
        {"climateBits", [](TGenerationInfo& g, uint32_t v) { g.setClimateBits(v); },
         [](const TGenerationInfo& g) { return g.climateBits(); }, 0xFFF},
        {"moistureBits", [](TGenerationInfo& g, uint32_t v) { g.setMoistureBits(v); },
         [](const TGenerationInfo& g) { return g.moistureBits(); }, 63},
        {"topHeight", [](TGenerationInfo& g, uint32_t v) { g.setTopHeight(v); },
         [](const TGenerationInfo& g) { return g.topHeight(); }, 0xFFF},
        {"waterHeight", [](TGenerationInfo& g, uint32_t v) { g.setWaterHeight(v); },
         [](const TGenerationInfo& g) { return g.waterHeight(); }, 0xFFF},
    };
    // Each field keeps its value while every other field is set full and
    // cleared again, and a value wider than the field is cut to it.
    for (const Field& f : fields) {
        TGenerationInfo g;
        f.set(g, f.max);
        EXPECT_EQ(f.get(g), f.max) << f.name;
        for (const Field& other : fields) {
            if (&other == &f)
                continue;
            other.set(g, other.max);
            other.set(g, 0);
            EXPECT_EQ(f.get(g), f.max) << f.name << " after " << other.name;
        }
        f.set(g, f.max + 1);
        EXPECT_EQ(f.get(g), 0u) << f.name;
        for (uint32_t w : g.word)
            EXPECT_EQ(w, 0u) << f.name;
    }
    // The surface pairs (type, material) with and without the cover.
    TGenerationInfo g;
    g.setWaterTop(0xABC);
    g.setSurface(1023, 1023);
    g.setBaseSurface(80, 5);
    g.setWaterHeight(0x123);
    EXPECT_EQ(g.topType(), 1023u);
    EXPECT_EQ(g.farMaterial(), 1023u);
    EXPECT_EQ(g.waterTop(), 0xABCu);
    EXPECT_EQ(g.baseType(), 80u);
    EXPECT_EQ(g.baseFarMaterial(), 5u);
    EXPECT_EQ(g.waterHeight(), 0x123u);
}

TEST(ClimateTables, NoiseCachesReuseAndStayInRange)
{
    testsupport::NoiseSeedScope seed(99);
    CGeneratorCache cache;
    TNoiseCell cell;
    cell.reset();
    const CVector3 p(3.25f, 7.5f, -2.75f);
    const float first = cell.interpolateCached(p);
    EXPECT_EQ(first, interpolatedNoise3D(p));
    // Another y in the same cell, same x and z: no lattice value is fetched
    // again (with another seed a fetch would show), only the y step.
    setNoiseSeed(100);
    const CVector3 q(3.25f, 7.9f, -2.75f);
    const float second = cell.interpolateCached(q);
    setNoiseSeed(99);
    EXPECT_EQ(second, interpolatedNoise3D(q));
    // A fresh cache computes its corners whatever the position.
    setNoiseSeed(100);
    TNoiseCell fresh;
    fresh.reset();
    EXPECT_EQ(fresh.interpolateCached(q), interpolatedNoise3D(q));
    setNoiseSeed(99);

    // The fractal sum stays in [0, 1], over 10^6 points of a walk that
    // mostly moves along y, as a column walk does.
    uint32_t state = 7;
    auto unit = [&state] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    };
    float lo = 1, hi = 0;
    CVector3 r(0, 0, 0);
    for (int i = 0; i < 1000000; ++i) {
        if (i % 64 == 0)
            r = CVector3(unit() * 4000.0f - 2000.0f, unit() * 300.0f - 20.0f, unit() * 4000.0f - 2000.0f);
        else
            r.y += 0.37f;
        const float v = cache.noise3.evaluate(r);
        lo = std::fmin(lo, v);
        hi = std::fmax(hi, v);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    // A sum that would leave [0, 1] is clamped.
    cache.noise3.amplitude = 4.0f;
    EXPECT_EQ(cache.noise3.evaluate(CVector3(0.5f, 0.5f, 0.5f)), 1.0f);
    cache.noise3.amplitude = -4.0f;
    EXPECT_EQ(cache.noise3.evaluate(CVector3(0.5f, 0.5f, 0.5f)), 0.0f);
}
