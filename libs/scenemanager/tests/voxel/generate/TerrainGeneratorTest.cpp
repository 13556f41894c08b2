// Generator version 1 over real noise: the column record (soil depth,
// moisture, climate across the world, ready bit), the voxel rules (bedrock,
// nothing above the column top and no noise spent there, snow only with the
// cover, stone kinds only with surface detail, the ore bands), the cave
// term at a surface height of 5, the same answers from a cache that walked
// elsewhere and on one or eight worker threads, the refused versions,
// agreement with an independent float32 reference
// (tests/scripts/terrain_v1.py), and the stem points of bending plants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/NoiseSeedScope.h"
#include "support/GeneratorChecks.h"
#include "io/FolderMountScope.h"
#include "math/Matrix.h"
#include "math/Noise.h"
#include "system/JobQueue.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "voxel/generate/GeneratorMath.h"
#include "voxel/generate/StemPoint.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/GeneratorCache.h"

namespace {

using generator_math::clamp01;
using testsupport::plainOctaveSum;

class TerrainGeneratorTest : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        world.generatorVersion = 1;
        generator = createTerrainGenerator(nullptr, world);
        ASSERT_TRUE(generator);
    }

    // The column at voxel (x, z) with a cache of its own.
    TGeneratorSliceOutput column(int x, int z, TGenerationInfo& info, CGeneratorCache& cache, bool withCover = false)
    {
        TGeneratorInput in = TGeneratorInput::make(world, CIVector3(x, 0, z), withCover);
        TGeneratorSliceOutput out{};
        generator->generateColumn(&in, &out, &info, &cache);
        return out;
    }
    int typeAt(int x, float y, int z, const TGeneratorSliceOutput& out, CGeneratorCache& cache, bool withCover)
    {
        TGeneratorInput in = TGeneratorInput::make(world, CIVector3(x, 0, z), withCover);
        in.position.y = y;
        int type = -1;
        generator->calcHeight(&in, &out, &type, &cache);
        return type;
    }

    testsupport::NoiseSeedScope seed{12345};
    SGeneratorWorld world;
    qel_refptr<CBaseGenerator> generator;
};

} // namespace

TEST_F(TerrainGeneratorTest, ColumnRecordFollowsItsNoise)
{
    int shallow = 0, deep = 0;
    for (int i = 0; i < 1600; ++i) {
        const int x = (i % 40) * 997 - 20000, z = (i / 40) * 991 - 20000;
        CGeneratorCache cache;
        TGenerationInfo info;
        const TGeneratorSliceOutput out = column(x, z, info, cache);
        const float px = x * 0.25f, pz = z * 0.25f;
        EXPECT_TRUE(info.columnReady());
        // No soil where the second soil noise stays below 0.23.
        const float r = plainOctaveSum(5, CVector3(px / 64, 24, pz / 64), 2);
        if (r < 0.23f) {
            EXPECT_EQ(info.soilDepth(), 0u) << x << " " << z;
            ++shallow;
        } else {
            EXPECT_LE(info.soilDepth(), 20u);
            deep += info.soilDepth() > 0;
        }
        EXPECT_GE(out.climate, 0.0f);
        EXPECT_LE(out.climate, 1.0f);
        EXPECT_GE(out.moisture, 0.0f);
        EXPECT_LE(out.moisture, 1.0f);
        EXPECT_NEAR(float(info.moistureBits()), 63.0f * out.moisture, 1.0f);
        EXPECT_EQ(out.heightTop, out.height + 1.0f);
        EXPECT_TRUE(out.climateValues.valid);
        EXPECT_EQ(out.climateValues.climate, out.climate);
        EXPECT_TRUE(std::isfinite(out.height));
        // Nothing but the generation bits is written.
        EXPECT_EQ(info.word[1], 0u);
        EXPECT_EQ(info.word[3], 0u);
        EXPECT_EQ(info.word[2] & ~(0x3Fu << 12), 0u);
    }
    EXPECT_GT(shallow, 0);
    EXPECT_GT(deep, 0);

    // Climate falls across the world with z: the cold end and the warm end.
    CGeneratorCache cache;
    TGenerationInfo a, b;
    EXPECT_GT(column(0, -2000, a, cache).climate, column(0, 2000, b, cache).climate);
}

TEST_F(TerrainGeneratorTest, VoxelRules)
{
    int stone = 0, snow = 0, empty = 0;
    for (int i = 0; i < 64; ++i) {
        const int x = (i % 8) * 97 - 300, z = (i / 8) * 89 - 300;
        CGeneratorCache cache;
        TGenerationInfo info;
        TGeneratorSliceOutput out = column(x, z, info, cache);
        // A cover everywhere, so snow can show where it may.
        out.climateValues.coverValue = 2.0f;

        for (bool withCover : {false, true}) {
            const float top = out.heightTop + (withCover ? 2.0f : 0.0f);
            // Nothing at and above the top, and no noise spent on it.
            CGeneratorCache untouched;
            const CGeneratorCache before = untouched;
            for (float y : {top, top + 0.25f, top + 100.0f})
                EXPECT_EQ(typeAt(x, y, z, out, untouched, withCover), btAir);
            EXPECT_EQ(std::memcmp(&untouched, &before, sizeof before), 0);

            // Bedrock at y <= 1 (where the column reaches that low), whatever
            // a cave would do.
            for (float y : {0.0f, 0.25f, 1.0f})
                if (y < top) {
                    EXPECT_EQ(typeAt(x, y, z, out, cache, withCover), btVisibleNeutronium) << x << " " << z;
                }
            EXPECT_NE(typeAt(x, 1.25f, z, out, cache, withCover), btVisibleNeutronium);

            for (float y = 1.25f; y < top; y += 0.25f) {
                const int t = typeAt(x, y, z, out, cache, withCover);
                if (t == btSnow) {
                    EXPECT_TRUE(withCover) << x << " " << y << " " << z;
                    ++snow;
                }
                stone += t == btStone;
                empty += t == btAir;
            }
        }
    }
    EXPECT_GT(stone, 0);
    EXPECT_GT(snow, 0);
    EXPECT_GT(empty, 0);
}

TEST_F(TerrainGeneratorTest, SolidityIsTheOneOfItsOffsetAndErosionNoises)
{
    // The voxel rule leaves out the offset and erosion noises where their
    // values cannot change the answer; every answer must be the one the two
    // noises give. Caves are ruled out (a very low cave table value) and ores
    // are off, so the type is the solidity's alone.
    auto clampTo = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
    auto expected = [&](float x, float y, float z, const TGeneratorSliceOutput& out, bool withCover) {
        const TClimateValues& cv = out.climateValues;
        if (y >= (withCover ? cv.coverValue : 0.0f) + out.heightTop)
            return int(btAir);
        const float sf = out.soilFactor;
        const float l = -((1.0f - sf) * 0.2f + sf * 0.015f);
        const float f = y >= out.height ? 1.0f : std::max(0.0f, 1.0f - (out.height - y) * 0.01f);
        CGeneratorCache fresh;
        const float o = -std::clamp(fresh.noise2.sum(CVector3(x / 64.0f, y / 32.0f, z / 64.0f), 2.0f), 0.0f, 1.0f);
        const float n = fresh.noise3.sum(CVector3(x / 64.0f, y / 16.0f, z / 64.0f), 2.0f);
        const float e = n < 0.0f ? -0.3f : (n > 1.0f ? 0.8f : 1.1f * n - 0.3f);
        const float b = e * cv.tableValue0 * 2.6f * f;
        const float dT = l * (y - out.height) + 1.0f + o;
        const float dC = l * (y - (out.height + cv.coverValue)) + 1.0f + o;
        int type = btAir;
        if (clampTo(dT, -1.0f, 2.0f) - b >= 1.0f)
            type = btStone;
        else if (withCover && clampTo(dC, -1.0f, 2.0f) - b >= 1.0f)
            type = btSnow;
        return y <= 1.0f ? int(btVisibleNeutronium) : type;
    };
    std::map<int, int> seen;
    for (int i = 0; i < 12; ++i) {
        const int x = (i % 4) * 131 - 200, z = (i / 4) * 173 - 250;
        CGeneratorCache cache;
        cache.surfaceDetail = 0;
        TGenerationInfo info;
        TGeneratorSliceOutput out = column(x, z, info, cache);
        out.climateValues.tableValue3 = -100.0f;
        const float position[2] = {float(x) * world.voxelSize, float(z) * world.voxelSize};
        for (float erosion : {0.0f, 0.25f, 1.0f, 3.0f, -0.5f})
            for (float cover : {0.0f, 2.0f})
                for (bool withCover : {false, true}) {
                    out.climateValues.tableValue0 = erosion;
                    out.climateValues.coverValue = cover;
                    for (float y = 0.0f; y < out.heightTop + cover + 0.5f; y += 0.25f) {
                        const int t = typeAt(x, y, z, out, cache, withCover);
                        ++seen[t];
                        ASSERT_EQ(t, expected(position[0], y, position[1], out, withCover))
                            << x << " " << y << " " << z << " erosion " << erosion << " cover " << cover;
                    }
                }
    }
    for (int type : {int(btAir), int(btStone), int(btSnow), int(btVisibleNeutronium)})
        EXPECT_GT(seen[type], 0) << type;
}

TEST_F(TerrainGeneratorTest, StoneKindsAndOreBands)
{
    // A column of solid stone far below its surface, no erosion, ore factor
    // 1 (the first test passes above O = 0.75).
    TGeneratorSliceOutput out{};
    out.height = 240.0f;
    out.heightTop = 241.0f;
    out.soilFactor = 0.0f;
    out.climateValues.tableValue0 = 0.0f;
    out.climateValues.tableValue3 = 1.0f;
    out.climateValues.tableValue10 = 1.0f;
    world.waterPosition = 100.0f; // h = y / 100

    std::set<int> kinds;
    int gold = 0;
    for (int i = 0; i < 4000; ++i) {
        const int x = (i % 80) * 3, z = (i / 80) * 5;
        const float y = 80.0f; // h = 0.8 exactly
        CGeneratorCache plain;
        plain.surfaceDetail = 0;
        const int base = typeAt(x, y, z, out, plain, false);
        // Without surface detail stone stays stone.
        EXPECT_TRUE(base == btStone || base == btAir) << base;
        if (base != btStone)
            continue;
        CGeneratorCache cache;
        const int t = typeAt(x, y, z, out, cache, false);
        kinds.insert(t);
        const float px = x * 0.25f, pz = z * 0.25f;
        const float O = clamp01(plainOctaveSum(5, CVector3(px / 4 + 1024, y / 4 + 1024, pz / 4 + 1024), 2));
        const float J = clamp01(plainOctaveSum(5, CVector3(px / 8, y / 8, pz / 8), 2));
        // Bands 0.8-1.2 (iron) and 0.7-0.8 (gold) both hold at 0.8: the
        // later one wins, unless the second test changes it.
        if (O > 0.75f && !(J > 0.6f)) {
            EXPECT_EQ(t, btGoldOre) << x << " " << z;
            ++gold;
        }
        if (!(O > 0.75f) && !(J > 0.6f)) {
            EXPECT_EQ(t, btStone);
        }
    }
    EXPECT_GT(gold, 0);
    EXPECT_GT(kinds.size(), 2u);
}

TEST_F(TerrainGeneratorTest, CaveTermAtSurfaceHeightFive)
{
    // (y - 5) / (height - 5) has no value at height 5; the voxels above 5 of
    // such a column count as at its top: never carved, solid stone where the
    // solidity says so.
    TGeneratorSliceOutput out{};
    out.height = 5.0f;
    out.heightTop = 6.0f;
    out.soilFactor = 0.0f;
    out.climateValues.tableValue3 = 0.0f;
    for (int i = 0; i < 200; ++i) {
        CGeneratorCache cache;
        cache.surfaceDetail = 0;
        const int t = typeAt(i * 7, 5.25f, -i * 3, out, cache, false);
        EXPECT_TRUE(t == btStone || t == btAir) << t;
        EXPECT_EQ(t, typeAt(i * 7, 5.25f, -i * 3, out, cache, false));
    }
}

TEST_F(TerrainGeneratorTest, CachesGiveTheSameAnswersWhereverTheyWalked)
{
    // One cache walking columns in one order against a fresh cache per
    // column: the same records and types bit for bit.
    CGeneratorCache walker;
    for (int x = -8; x < 8; x += 3)
        for (int z = 20; z > 4; z -= 5) {
            CGeneratorCache fresh;
            TGenerationInfo a, b;
            const TGeneratorSliceOutput oa = column(x, z, a, walker, true);
            const TGeneratorSliceOutput ob = column(x, z, b, fresh, true);
            ASSERT_EQ(std::memcmp(&oa, &ob, offsetof(TGeneratorSliceOutput, climateValues.lush)), 0);
            ASSERT_EQ(std::memcmp(a.word, b.word, sizeof a.word), 0);
            for (float y = 0.0f; y < oa.heightTop + 3.0f; y += 0.25f)
                ASSERT_EQ(typeAt(x, y, z, oa, walker, true), typeAt(x, y, z, ob, fresh, true)) << y;
        }
}

TEST_F(TerrainGeneratorTest, AProbeMemoGivesTheSameTypesOnEveryPass)
{
    // As the surface search asks: a column's voxels downwards without the
    // cover, then again with it and back up; one cache keeps a memo of the
    // voxel rule's noises, the other none. Every version, deep enough for
    // caves and bedrock.
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        world.generatorVersion = version;
        generator = createTerrainGenerator(nullptr, world);
        ASSERT_TRUE(generator);
        CGeneratorCache plain, remembering;
        TProbeNoiseMemo memo;
        remembering.probeMemo = &memo;
        for (int x = -40; x < 40; x += 13)
            for (int z = -30; z < 30; z += 11) {
                memo.clear();
                TGenerationInfo info;
                const TGeneratorSliceOutput out = column(x, z, info, plain, true);
                for (bool withCover : {false, true, true})
                    for (float y = out.heightTop + 3.0f; y > 0.0f; y -= withCover ? 0.5f : 1.0f)
                        ASSERT_EQ(typeAt(x, y, z, out, remembering, withCover), typeAt(x, y, z, out, plain, withCover))
                            << x << " " << y << " " << z << " " << withCover;
            }
    }
}

TEST_F(TerrainGeneratorTest, OnlyKnownVersionsAndRunnableSettingsMakeAGenerator)
{
    for (int version : {0, 4, -1, 7}) {
        SGeneratorWorld w;
        w.generatorVersion = version;
        EXPECT_FALSE(createTerrainGenerator(nullptr, w)) << version;
    }
    testsupport::FolderMountScope game(ORB_GAME_DIR);
    SGeneratorWorld w;
    w.generatorVersion = 2;
    EXPECT_TRUE(dynamic_cast<CGeneratorVersion2*>(createTerrainGenerator(nullptr, w).get()));
    w.generatorVersion = 3;
    EXPECT_TRUE(dynamic_cast<CGeneratorVersion3*>(createTerrainGenerator(nullptr, w).get()));

    // Values a generator would divide by or size with.
    struct Row {
        int meter;
        float voxelSize, worldHeight, water, halfWidth;
    };
    for (const Row& r : {Row{0, 0.25f, 256, 96, 512}, Row{4, 0.0f, 256, 96, 512}, Row{4, 0.25f, 0, 0, 512},
                         Row{4, 0.25f, 256, -1, 512}, Row{4, 0.25f, 256, 300, 512}, Row{4, 0.25f, 256, 96, 0},
                         Row{4, 0.25f, std::nanf(""), 96, 512}, Row{4, 0.25f, 256, 96, HUGE_VALF}}) {
        for (int version : {1, 2, 3}) {
            SGeneratorWorld bad;
            bad.generatorVersion = version;
            bad.meter = r.meter;
            bad.voxelSize = r.voxelSize;
            bad.worldHeight = r.worldHeight;
            bad.waterPosition = r.water;
            bad.halfWidth = r.halfWidth;
            testsupport::LogCapture log;
            EXPECT_FALSE(createTerrainGenerator(nullptr, bad)) << version << " " << r.meter << " " << r.water;
            EXPECT_EQ(log.countContaining("No terrain generator"), 1);
        }
    }
}

TEST(StemPoint, ProfilesScaleThenTheStemBends)
{
    const float M[12] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30};
    const CVector3 bend(10, 20, 30);
    const float width = 2.0f, length = 8.0f;
    const CVector3 local(1.5f, 4.0f, -0.5f); // t = 0.5
    struct Row {
        int profile;
        float d;
    };
    const float halfPi = 3.1415927f / 2;
    for (const Row& r : {Row{0, 2.0f}, Row{1, 2.0f}, Row{2, 1.0f}, Row{3, 1.0f}, Row{4, 2.0f * std::cos(0.5f * halfPi)},
                         Row{5, 2.0f * (1 - std::cos(0.5f * halfPi))}, Row{9, 2.0f}}) {
        CMatrix scratch, other;
        CVector3 p;
        bendStemPoint(p, M, scratch, bend, width, length, r.profile, local);
        const CVector3 q = transformStemPoint(M, other, bend, CVector3(local.x * r.d, local.y, local.z * r.d));
        EXPECT_FLOAT_EQ(p.x, q.x) << r.profile;
        EXPECT_FLOAT_EQ(p.y, q.y) << r.profile;
        EXPECT_FLOAT_EQ(p.z, q.z) << r.profile;
    }
    // At height 0 nothing bends: only the plant matrix applies to the scaled
    // point.
    CMatrix scratch;
    CVector3 base;
    bendStemPoint(base, M, scratch, bend, width, length, 0, CVector3(1, 0, 1));
    EXPECT_FLOAT_EQ(base.x, 12.0f);
    EXPECT_FLOAT_EQ(base.y, 20.0f);
    EXPECT_FLOAT_EQ(base.z, 32.0f);
}

TEST_F(TerrainGeneratorTest, AgreesWithAnIndependentSinglePrecisionReference)
{
    // 16 columns spread over a 256 x 256-column area of seed 12345, each
    // from its bedrock to 3 m above its top.
    const std::string file = (dir / "terrain_v1_ours.txt").string();
    {
        std::ofstream out(file);
        char line[160];
        std::snprintf(line, sizeof line, "%d %.9g %.9g %d %.9g\n", getNoiseSeed(), double(world.waterPosition),
                      double(world.worldHeight), world.meter, double(world.halfWidth));
        out << line;
        for (int i = 0; i < 16; ++i) {
            const int x = (i % 4) * 83 - 128, z = (i / 4) * 79 - 120;
            CGeneratorCache cache;
            TGenerationInfo info;
            const TGeneratorSliceOutput col = column(x, z, info, cache);
            std::snprintf(line, sizeof line, "C %d %d %.9g %.9g %.9g %u %u\n", x, z, double(col.height),
                          double(col.climate), double(col.moisture), info.soilDepth(), info.moistureBits());
            out << line << "T";
            const int top = int(col.heightTop / world.voxelSize) + 12;
            for (int y = 0; y < top; ++y)
                out << ' ' << typeAt(x, float(y) * world.voxelSize, z, col, cache, false);
            out << '\n';
        }
    }
    std::string text;
    std::map<std::string, double> figures;
    ASSERT_TRUE(testsupport::runReferenceScript("terrain_v1.py", file, text, figures)) << text;
    EXPECT_EQ(figures["columns"], 16) << text;
    EXPECT_LT(figures["height_error"], 1e-3) << text;
    EXPECT_LT(figures["climate_error"], 1e-5) << text;
    EXPECT_EQ(figures["bits_mismatches"], 0) << text;
    EXPECT_GT(figures["voxels"], 16 * 100) << text;
    // The reference's cosine may differ from the C library's in the last
    // place; a voxel right at a threshold may then flip.
    EXPECT_LE(figures["type_mismatches"], figures["voxels"] * 0.002) << text;
}

namespace {

// Generates rows [z0, z1) of a 256 x 256-column area with a cache of its
// own, and the voxel types of the sample columns among them.
class AreaRowsJob : public CBaseJob {
public:
    static constexpr int kEdge = 256;
    struct SArea {
        std::vector<TGeneratorSliceOutput> outputs = std::vector<TGeneratorSliceOutput>(kEdge * kEdge);
        std::vector<TGenerationInfo> infos = std::vector<TGenerationInfo>(kEdge * kEdge);
        std::vector<std::vector<int>> samples = std::vector<std::vector<int>>(16);
    };
    static bool isSample(int x, int z, int& index)
    {
        if (x % 64 != 17 || z % 64 != 41)
            return false;
        index = (z / 64) * 4 + x / 64;
        return true;
    }

    AreaRowsJob(const CBaseGenerator* generator, const SGeneratorWorld& world, SArea& area, int z0, int z1)
        : m_generator(generator), m_world(world), m_area(area), m_z0(z0), m_z1(z1)
    {
    }
    void executeJob(int, int) override
    {
        CGeneratorCache cache;
        for (int z = m_z0; z < m_z1; ++z)
            for (int x = 0; x < kEdge; ++x) {
                const CIVector3 voxel(x - kEdge / 2, 0, z - kEdge / 2);
                TGeneratorInput in = TGeneratorInput::make(m_world, voxel, true);
                TGeneratorSliceOutput& out = m_area.outputs[z * kEdge + x];
                m_generator->generateColumn(&in, &out, &m_area.infos[z * kEdge + x], &cache);
                int sample = 0;
                if (!isSample(x, z, sample))
                    continue;
                const int top = int((out.heightTop + out.climateValues.coverValue) / m_world.voxelSize) + 4;
                for (int y = 0; y < top; ++y) {
                    in.setVoxel(CIVector3(voxel.x, y, voxel.z), m_world.voxelSize);
                    int type = -1;
                    m_generator->calcHeight(&in, &out, &type, &cache);
                    m_area.samples[sample].push_back(type);
                }
            }
    }

private:
    const CBaseGenerator* m_generator;
    SGeneratorWorld m_world;
    SArea& m_area;
    int m_z0, m_z1;
};

} // namespace

namespace {

// FNV-1a over the fields of the area (no padding bytes).
struct SAreaHash {
    uint64_t h = 1469598103934665603ull;
    void add(const void* data, size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void value(T v)
    {
        add(&v, sizeof v);
    }
    void area(const AreaRowsJob::SArea& a)
    {
        for (const TGeneratorSliceOutput& o : a.outputs) {
            for (float f : {o.height, o.heightTop, o.relief, o.reliefFactor, o.baseLevel, o.soilFactor, o.climate,
                            o.moisture})
                value(f);
            const TClimateValues& c = o.climateValues;
            for (int32_t i : {c.shoreBottom, c.shoreTop, c.shoreTop2, c.shoreLayerTop})
                value(i);
            for (float f : {c.tableValue10, c.tableValue0, c.tableValue3, c.tableValue1, c.coverValue, c.scaledValue9,
                            c.climate, c.landFactor})
                value(f);
            value(c.lush);
            value(c.valid);
        }
        for (const TGenerationInfo& i : a.infos)
            add(i.word, sizeof i.word);
        for (const std::vector<int>& s : a.samples)
            add(s.data(), s.size() * sizeof(int));
    }
};

} // namespace

TEST_F(TerrainGeneratorTest, OneAndEightWorkersGiveTheSameAreaInEveryBuild)
{
    testsupport::FolderMountScope game(ORB_GAME_DIR);
    ASSERT_TRUE(game.mounted());
    auto run = [this](const CBaseGenerator* g, const SGeneratorWorld& w, int workers) {
        auto area = std::make_unique<AreaRowsJob::SArea>();
        qel_refptr<CThreadNormalJobQueue> queue(new CThreadNormalJobQueue(workers));
        std::vector<qel_refptr<CBaseJob>> jobs;
        for (int z = 0; z < AreaRowsJob::kEdge; z += 8) {
            jobs.emplace_back(new AreaRowsJob(g, w, *area, z, z + 8));
            queue->addJob(jobs.back().get());
        }
        for (auto& job : jobs)
            EXPECT_TRUE(job->waitFinished());
        return area;
    };
    std::ostringstream hashes;
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        SGeneratorWorld w = world;
        w.generatorVersion = version;
        const qel_refptr<CBaseGenerator> g = createTerrainGenerator(nullptr, w);
        ASSERT_TRUE(g);
        const auto one = run(g.get(), w, 1);
        const auto eight = run(g.get(), w, 8);
        SAreaHash a, b;
        a.area(*one);
        b.area(*eight);
        EXPECT_EQ(a.h, b.h);
        for (int i = 0; i < 16; ++i) {
            EXPECT_GT(one->samples[i].size(), 100u) << i;
            EXPECT_EQ(one->samples[i], eight->samples[i]) << i;
        }
        char line[64];
        std::snprintf(line, sizeof line, "version %d %016llx\n", version, static_cast<unsigned long long>(a.h));
        hashes << line;
    }
    // Every build (sanitizer, optimised, any processor) must give the
    // recorded world; scripts/test.sh compares the file written here too.
    {
        std::ofstream out(ORB_GENERATION_HASHES);
        out << hashes.str();
    }
    std::ifstream recorded(std::string(ORB_SOURCE_ROOT) + "/libs/scenemanager/tests/data/generation_hashes.txt");
    std::stringstream want;
    want << recorded.rdbuf();
    EXPECT_EQ(hashes.str(), want.str());
}
