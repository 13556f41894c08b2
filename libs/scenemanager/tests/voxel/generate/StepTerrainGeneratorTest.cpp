// Generators of versions 2 and 3 over real noise and the game folder's
// height templates: their step tables and the order they read the
// templates in, the managers' answers by climate and soil factor, the user
// map (used, repeated, refused), the land factor of version 2, the plant
// spacing the climate tables alone would zero, the ore and mineral rule with
// its two thresholds, and agreement with an independent float32 reference
// (tests/scripts/terrain_v23.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/NoiseSeedScope.h"
#include "support/GeneratorChecks.h"
#include "io/FolderMountScope.h"
#include "math/Noise.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "voxel/generate/ClimateTables.h"
#include "voxel/generate/GeneratorMath.h"
#include "voxel/generate/HeightModifiers.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/GeneratorCache.h"
#include "voxel/world/UserMapData.h"

namespace {

using generator_math::clamp01;
using testsupport::plainOctaveSum;

// Everything but the version keeps its SGeneratorWorld default, so expectations that read
// waterPosition or voxelSize from the returned world follow those defaults.
SGeneratorWorld worldOf(int version)
{
    SGeneratorWorld w;
    w.generatorVersion = version;
    return w;
}

// A 2 x 2 user map of one height with its own climate and moisture per
// pixel (cells (x, y): climate 0.2 + 0.4x, moisture 0.1 + 0.6y).
qel_refptr<CUserMapData> smallMap(float grid)
{
    Array2D<CVector4> pixels;
    pixels.setSize(2, 2);
    // In each pixel the first component is height, the second moisture and the third climate. Cell
    // (1, 0) gets climate 0.6 and moisture 0.1, cell (0, 1) gets 0.2 and 0.7, so mixing up the
    // axes or the two channels changes the values a test reads back.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            pixels.get(x, y) = CVector4(0.5f, 0.1f + 0.6f * y, 0.2f + 0.4f * x, 1.0f);
    qel_refptr<CUserMapData> map(new CUserMapData());
    map->setFromPixels(pixels);
    // The grid size is passed on unchecked, because the refusal test builds its unusable maps here
    // with 0 and NaN.
    map->setGridSize(grid);
    // Stored heights are scaled by 100 and raised by 60, so the half height 0.5 of these pixels
    // comes out just under 110.
    map->setLandscapeHeight(100.0f);
    map->setLandscapeStart(60.0f);
    return map;
}

// Shared set-up for the tests: a fixed noise seed, the mounted game folder, and two helpers that
// run the stages of a generator in order. The output of column() is what typeAt() reads, though a
// test may also fill that record by hand to control the surface and the climate values.
class StepTerrainGeneratorTest : public testsupport::TempFolderTest {
protected:
    // Runs the column stage alone for voxel column (x, z). The caller owns info and cache, so it
    // can inspect the packed bits afterwards and decide whether anything is carried over to a
    // later call.
    TGeneratorSliceOutput column(const CBaseGenerator& g, const SGeneratorWorld& w, int x, int z, TGenerationInfo& info,
                                 CGeneratorCache& cache)
    {
        TGeneratorInput in = TGeneratorInput::make(w, CIVector3(x, 0, z), false);
        TGeneratorSliceOutput out{};
        // The marker lies outside the 0 to 1 range of a real land factor, so finding it afterwards
        // proves that the generator did not write the field.
        out.climateValues.landFactor = -7.0f; // untouched unless written
        g.generateColumn(&in, &out, &info, &cache);
        return out;
    }
    // Asks for the type of a single voxel. Here x and z are voxel indices while y is a height in
    // metres, which is why position.y is overwritten after make() has worked from integer voxels.
    int typeAt(const CBaseGenerator& g, const SGeneratorWorld& w, int x, float y, int z,
               const TGeneratorSliceOutput& out, CGeneratorCache& cache)
    {
        TGeneratorInput in = TGeneratorInput::make(w, CIVector3(x, 0, z), false);
        in.position.y = y;
        // Starting at -1 makes a call that sets no type visible to the comparisons of the tests.
        int type = -1;
        g.calcHeight(&in, &out, &type, &cache);
        return type;
    }

    // Being a member, the seed is set before a test body builds its generators and stays until the
    // fixture is destroyed. The reference test also writes it into its file, so both sides compute
    // the same noise.
    testsupport::NoiseSeedScope seed{12345};
    // Held in an optional so that a test can unmount the folder early with reset(), before it
    // constructs a generator.
    std::optional<testsupport::FolderMountScope> game{std::in_place, ORB_GAME_DIR};
};

} // namespace

TEST_F(StepTerrainGeneratorTest, StepTablesAndTemplates)
{
    // Stops here if the folder is not mounted, since the modifier pointers checked below depend on
    // templates found in it.
    ASSERT_TRUE(game->mounted());
    testsupport::LogCapture log;
    const CGeneratorVersion3 v3(nullptr, worldOf(3));
    const CGeneratorVersion2 v2(nullptr, worldOf(2));
    // A template that cannot be read is reported in the log, so an empty log means that both
    // constructors found all of theirs.
    EXPECT_TRUE(log.lines.empty());

    // The casts give both entries one pointer type, which a braced list in a range-for needs.
    for (const CStepTerrainGenerator* g : {static_cast<const CStepTerrainGenerator*>(&v3),
                                           static_cast<const CStepTerrainGenerator*>(&v2)}) {
        const CStepManager& s = *g->getStepManager();
        const CStepManager& l = *g->getLandStepManager();
        ASSERT_EQ(s.count, 12);
        ASSERT_EQ(l.count, 12);
        // Climate 0 to 1 is spread over indices 0 to 11, so step k sits at climate k / 11. The
        // manager test relies on this with 5 / 11.
        EXPECT_EQ(s.lastIndex, 11.0f);
        // Side A of the first manager is bare at every step, so its shaping comes from side B
        // alone: step 5 and steps 7 to 11, with step 6 left empty and 7 and 8 weighted 1.5. The
        // land manager starts at step 9 and holds the same pointer on both sides, which makes its
        // result independent of the blend between them.
        for (int k = 0; k < 12; ++k) {
            EXPECT_EQ(s.modifiersA[k], nullptr) << k;
            EXPECT_EQ(s.weightsA[k], 1.0f) << k;
            EXPECT_EQ(s.weightsB[k], k == 7 || k == 8 ? 1.5f : 1.0f) << k;
            EXPECT_EQ(s.modifiersB[k] != nullptr, k == 5 || k >= 7) << k;
            EXPECT_EQ(l.modifiersA[k] != nullptr, k >= 9) << k;
            EXPECT_EQ(l.modifiersA[k], l.modifiersB[k]) << k;
        }
        EXPECT_TRUE(dynamic_cast<const CStepModifier*>(s.modifiersB[5]));
    }
    // Version 3: one volcano twice, one layer of canyon and shape in every
    // later step of both managers.
    const CStepManager& s3 = *v3.getStepManager();
    // Equal pointers, not merely equal results: version 3 loads the volcano once and shares the
    // object between the two steps.
    EXPECT_EQ(s3.modifiersB[7], s3.modifiersB[8]);
    auto* layer = dynamic_cast<const CLayerModifier*>(s3.modifiersB[9]);
    // The test must end here on a failed cast, because the next line dereferences the pointer.
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getChildCount(), 2);
    EXPECT_EQ(s3.modifiersB[10], layer);
    EXPECT_EQ(s3.modifiersB[11], layer);
    EXPECT_EQ(v3.getLandStepManager()->modifiersA[9], layer);
    // Version 2: separately loaded templates, one canyon on both land sides.
    const CStepManager& s2 = *v2.getStepManager();
    EXPECT_NE(s2.modifiersB[7], s2.modifiersB[8]);
    EXPECT_NE(s2.modifiersB[9], s2.modifiersB[10]);
    EXPECT_NE(s2.modifiersB[10], s2.modifiersB[11]);
    EXPECT_TRUE(dynamic_cast<const CStepModifier*>(s2.modifiersB[11]));
    EXPECT_EQ(v2.getLandStepManager()->modifiersA[9], v2.getLandStepManager()->modifiersA[11]);
}

TEST_F(StepTerrainGeneratorTest, TemplatesAreReadInTheirOrderAndMissingOnesKeepHeights)
{
    // Without the game folder every template is missing: one report each,
    // in the order the generators read them, and generation goes on.
    auto order = [](const testsupport::LogCapture& log) {
        std::vector<std::string> names;
        for (const std::string& line : log.lines)
            for (const char* n : {"med", "vulkan", "canyon", "desert"})
                if (line.find(std::string("generator/") + n + ".jpg") != std::string::npos)
                    names.push_back(n);
        return names;
    };
    // Must come before the generators are built, since the templates are read during construction.
    game.reset();
    {
        testsupport::LogCapture log;
        const CGeneratorVersion3 v3(nullptr, worldOf(3));
        EXPECT_EQ(order(log), (std::vector<std::string>{"canyon", "vulkan", "med"}));
        // Three lines in all, so nothing besides the three missing templates was reported.
        EXPECT_EQ(log.lines.size(), 3u);
        // The steps keep their heights; only the shape modifier of the
        // layer is left.
        CGeneratorCache cache;
        TGenerationInfo info;
        const TGeneratorSliceOutput out = column(v3, worldOf(3), 40, -30, info, cache);
        EXPECT_TRUE(std::isfinite(out.height));
    }
    {
        testsupport::LogCapture log;
        const CGeneratorVersion2 v2(nullptr, worldOf(2));
        // The repeated names show that version 2 loads a template again for each step that uses
        // it: one med, two vulkan, three desert and one canyon, seven reads. This fits the
        // distinct pointers seen in the step table test.
        EXPECT_EQ(order(log), (std::vector<std::string>{"med", "vulkan", "vulkan", "desert", "desert", "desert",
                                                        "canyon"}));
    }
}

TEST_F(StepTerrainGeneratorTest, ManagersByClimateAndSoilFactor)
{
    const CGeneratorVersion3 v3(nullptr, worldOf(3));
    const CStepManager& s = *v3.getStepManager();
    const CStepManager& l = *v3.getLandStepManager();
    const TModifierSample sample = testsupport::modifierSample(150.0f);

    const float L = s.modifiersB[11]->modify(sample);
    // If the layer returned the height unchanged, the blends below would hold for any weights and
    // prove nothing.
    ASSERT_NE(L, sample.height);
    for (float g : {0.0f, 0.3f, 1.0f}) {
        // Climate 1: steps 10 and 11, weight 0 on 11; both are the layer.
        EXPECT_FLOAT_EQ(stepManagerHeight(s, 1.0f, g, sample), (1 - g) * sample.height + g * L) << g;
        // The land manager gives the full layer height even at g = 0, because its A and B sides
        // are the same modifier.
        EXPECT_FLOAT_EQ(stepManagerHeight(l, 1.0f, g, sample), L) << g;
        // Below 4/11 no modifier is reached.
        for (float c : {0.0f, 0.1f, 0.2f, 0.36f, -0.5f})
            EXPECT_FLOAT_EQ(stepManagerHeight(s, c, g, sample), sample.height) << c;
    }
    // Soil factor 0 (g = 0): the B sides have no effect at any climate.
    for (float c = 0.0f; c <= 1.0f; c += 1.0f / 64)
        EXPECT_FLOAT_EQ(stepManagerHeight(s, c, 0.0f, sample), sample.height) << c;
    // At 5/11 the med template alone, weighted by g.
    const float med = s.modifiersB[5]->modify(sample);
    // 5.0f / 11 times 11 need not come back as exactly 5, and a tiny weight may then fall on a
    // neighbouring step without a modifier, hence a tolerance in place of a tight float
    // comparison.
    EXPECT_NEAR(stepManagerHeight(s, 5.0f / 11, 1.0f, sample), med, 1e-3f);
    // At g = 0.5 the result is the plain mean of the untouched side A height and the template
    // height, as both weights at step 5 are 1.
    EXPECT_NEAR(stepManagerHeight(s, 5.0f / 11, 0.5f, sample), 0.5f * (sample.height + med), 1e-3f);
}

TEST_F(StepTerrainGeneratorTest, UserMapReplacesClimateMoistureAndHeight)
{
    const SGeneratorWorld w = worldOf(3);
    const qel_refptr<CUserMapData> map = smallMap(4.0f);
    const CGeneratorVersion3 v3(nullptr, w, map.get());
    ASSERT_EQ(v3.getUserMap(), map.get());
    // The height 0.5 is held in 16 bits as 32767, not 32768, so the expected value is about
    // 109.999 and not 110.
    const float height = float(32767) / 65535.0f * 100.0f + 60.0f;
    // u = X / 4 + 1 lands on pixel column 0 at X = -4 (x = -16 voxels),
    // column 1 at X = 0; every 8 m the map repeats.
    struct Row {
        int x, z, px, py;
    };
    // With voxels of 0.25 m, 32 voxels make the 8 m after which the map repeats. The last two rows
    // are whole periods away from the first and third, one of them in the negative z direction, so
    // they must hit the same cells.
    for (const Row& r : {Row{-16, -16, 0, 0}, Row{0, -16, 1, 0}, Row{0, 0, 1, 1}, Row{-16, 0, 0, 1},
                         Row{-16 + 32 * 9, -16 - 32 * 4, 0, 0}, Row{32 * 50, 32 * 7, 1, 1}}) {
        // A fresh cache for each row keeps one column from answering for another.
        CGeneratorCache cache;
        TGenerationInfo info;
        const TGeneratorSliceOutput out = column(v3, w, r.x, r.z, info, cache);
        const SUserMapData& cell = map->getCells().get(r.px, r.py);
        EXPECT_FLOAT_EQ(out.climate, cell.level2 / 255.0f) << r.x << " " << r.z;
        EXPECT_FLOAT_EQ(out.moisture, cell.level1 / 255.0f) << r.x << " " << r.z;
        // Moisture is packed into 0 to 63 by cutting off the fraction: 0.5 gives 31.5 and is
        // stored as 31.
        EXPECT_EQ(info.moistureBits(), unsigned(63.0f * out.moisture));
        EXPECT_FLOAT_EQ(out.height, height);
        EXPECT_EQ(out.heightTop, out.height + 1.0f);
        EXPECT_EQ(out.climateValues.climate, out.climate);
    }
    // Half way between two pixels: the cosine blend of both.
    CGeneratorCache cache;
    TGenerationInfo info;
    // x = -8 voxels is X = -2 m, so u = -2 / 4 + 1 = 0.5. The cosine weight there is (1 - cos(pi /
    // 2)) / 2 = 0.5, a plain mean. z = -16 sits exactly on pixel row 0, so only two cells take
    // part.
    const TGeneratorSliceOutput mid = column(v3, w, -8, -16, info, cache);
    EXPECT_NEAR(mid.climate, 0.5f * (map->getCells().get(0, 0).level2 + map->getCells().get(1, 0).level2) / 255.0f,
                1e-6f);
}

TEST_F(StepTerrainGeneratorTest, UnusableUserMapsAreRefused)
{
    const SGeneratorWorld w = worldOf(3);
    const CGeneratorVersion3 plain(nullptr, w);
    qel_refptr<CUserMapData> empty(new CUserMapData());
    qel_refptr<CUserMapData> noGrid = smallMap(0.0f);
    qel_refptr<CUserMapData> nanGrid = smallMap(std::nanf(""));
    // The three cases are a map without pixels, a grid size of zero and a grid size of NaN. The
    // reference pointers above keep the maps alive while the loop uses raw pointers.
    for (CUserMapData* map : {empty.get(), noGrid.get(), nanGrid.get()}) {
        testsupport::LogCapture log;
        const CGeneratorVersion3 v3(nullptr, w, map);
        EXPECT_EQ(v3.getUserMap(), nullptr);
        EXPECT_EQ(log.countContaining("height map"), 1);
        // The columns come from noise.
        CGeneratorCache a, b;
        TGenerationInfo ia, ib;
        const TGeneratorSliceOutput oa = column(v3, w, 123, -456, ia, a);
        const TGeneratorSliceOutput ob = column(plain, w, 123, -456, ib, b);
        EXPECT_EQ(oa.height, ob.height);
        EXPECT_EQ(oa.climate, ob.climate);
    }
}

TEST_F(StepTerrainGeneratorTest, ColumnRecords)
{
    // Counts how often version 2 wrote the land factor and how often it left it alone. Both must
    // end above zero, or one branch of the check would have passed without ever running.
    int landV2 = 0, lowV2 = 0;
    for (int version : {2, 3}) {
        const SGeneratorWorld w = worldOf(version);
        const qel_refptr<CBaseGenerator> g = createTerrainGenerator(nullptr, w);
        ASSERT_TRUE(g);
        for (int i = 0; i < 900; ++i) {
            // A 30 x 30 grid with strides of about a thousand voxels, from -15000 to beyond 14000
            // on both axes, so that the samples meet land as well as water.
            const int x = (i % 30) * 1013 - 15000, z = (i / 30) * 1009 - 15000;
            CGeneratorCache cache;
            TGenerationInfo info;
            const TGeneratorSliceOutput out = column(*g, w, x, z, info, cache);
            EXPECT_TRUE(info.columnReady());
            EXPECT_LE(info.soilDepth(), 20u);
            // Recomputes the soil noise independently. Below 0.23 the depth must be zero; the
            // reverse is not claimed, as a depth may be zero for other reasons.
            if (plainOctaveSum(5, CVector3(x * 0.25f / 64, 24, z * 0.25f / 64), 2) < 0.23f) {
                EXPECT_EQ(info.soilDepth(), 0u);
            }
            EXPECT_GE(out.climate, 0.0f);
            EXPECT_LE(out.climate, 1.0f);
            EXPECT_EQ(info.moistureBits(), unsigned(63.0f * out.moisture));
            EXPECT_TRUE(std::isfinite(out.height)) << x << " " << z;
            EXPECT_EQ(out.heightTop, out.height + 1.0f);
            EXPECT_TRUE(out.climateValues.valid);
            const float lf = out.climateValues.landFactor;
            if (version == 3) {
                // Version 3 writes the factor for every column, so the -7 marker would fail here.
                EXPECT_GE(lf, 0.0f);
                EXPECT_LE(lf, 1.0f);
            } else if (lf == -7.0f) {
                // Version 2 leaves it below the water; the shore shaping
                // lifts a height there at most to the shore line.
                EXPECT_LE(out.height, w.waterPosition + 4.0f) << x << " " << z;
                ++lowV2;
            } else {
                EXPECT_GE(lf, 0.0f);
                EXPECT_LE(lf, 1.0f);
                ++landV2;
            }
        }
    }
    EXPECT_GT(landV2, 0);
    EXPECT_GT(lowV2, 0);
}

TEST_F(StepTerrainGeneratorTest, PlantSpacingAtMostTwoIsKept)
{
    // Climate from the map: 75 / 255 puts table 9 just past its 0.2 sample.
    Array2D<CVector4> pixels;
    pixels.setSize(1, 1);
    // The extra half level keeps the value at 75 when it is cut down to a byte, even if the
    // product rounds slightly low. With a single pixel every column has this climate.
    pixels.get(0, 0) = CVector4(0.5f, 0.5f, 75.5f / 255.0f, 1.0f);
    qel_refptr<CUserMapData> map(new CUserMapData());
    map->setFromPixels(pixels);
    const SGeneratorWorld w = worldOf(3);
    const CGeneratorVersion3 v3(nullptr, w, map.get());
    CGeneratorCache cache;
    TGenerationInfo info;
    const TGeneratorSliceOutput out = column(v3, w, 5, 7, info, cache);
    const float v = climaControl2().curve(9, out.climate * 1.1f - 0.05f) * 4.0f;
    // These two conditions make sure that the climate really falls in the range of interest, above
    // 0 and at most 2, before the generator's value is judged.
    ASSERT_GT(v, 0.0f);
    ASSERT_LE(v, 2.0f);
    EXPECT_EQ(out.climateValues.scaledValue9, v);
    TClimateValues tablesOnly = out.climateValues;
    // Recomputes the record from the tables alone at the same climate. It yields 0 where the
    // generator kept v, which shows that the generator sets this field itself.
    tablesOnly.compute(info, w, out.climate);
    EXPECT_EQ(tablesOnly.scaledValue9, 0.0f);
}

TEST_F(StepTerrainGeneratorTest, OresAndMinerals)
{
    // Solid stone far below the surface, no erosion.
    TGeneratorSliceOutput out{};
    // The record is filled by hand, so no column is generated and the surface lies far above the
    // highest y tested, 130.
    out.height = 240.0f;
    out.heightTop = 241.0f;
    out.climateValues.tableValue3 = 1.0f;
    for (int version : {2, 3}) {
        SGeneratorWorld w = worldOf(version);
        w.waterPosition = 100.0f; // h = y / 100
        const qel_refptr<CBaseGenerator> g = createTerrainGenerator(nullptr, w);
        // k stands in for table value 10, which moves both thresholds. Going from k = 1 to k = 0
        // lowers the first from 0.75 to 0.65, while the second rises from 0.5 to 0.7 in version 3
        // but falls from 0.6 to 0.5 in version 2.
        for (float k : {1.0f, 0.0f}) {
            out.climateValues.tableValue10 = k;
            const float first = 0.75f - (1 - k) * 0.1f;
            const float second = version == 3 ? 0.5f + (1 - k) * 0.2f : 0.6f - (1 - k) * 0.1f;
            // Checks the formulas of the test itself against the plain numbers at both ends.
            EXPECT_FLOAT_EQ(second, version == 3 ? (k == 1 ? 0.5f : 0.7f) : (k == 1 ? 0.6f : 0.5f));
            int bands = 0, minerals = 0, kept = 0;
            for (int i = 0; i < 3000; ++i) {
                const int x = (i % 60) * 7 - 200, z = (i / 60) * 11 - 300;
                const float y = (i % 3 == 0) ? 90.0f : (i % 3 == 1 ? 80.0f : 130.0f);
                CGeneratorCache plainCache;
                plainCache.surfaceDetail = 0;
                // The run without surface detail tells stone from hollow voxels. Air is skipped
                // below, since ore can only be expected where there is stone to replace.
                const int base = typeAt(*g, w, x, y, z, out, plainCache);
                ASSERT_TRUE(base == btStone || base == btAir) << base;
                if (base != btStone)
                    continue;
                CGeneratorCache cache;
                const int t = typeAt(*g, w, x, y, z, out, cache);
                const float px = x * 0.25f, pz = z * 0.25f;
                // O decides whether a height band applies, J whether a mineral replaces it, and M
                // which mineral. Their scales and offsets differ, so the three vary separately.
                // For M, a noise of 0.4 gives (0.4 - 0.1) * 1.5 = 0.45, which is coal.
                const float O = clamp01(plainOctaveSum(5, CVector3(px / 4 + 1024, y / 4 + 1024, pz / 4 + 1024), 2));
                const float J = clamp01(plainOctaveSum(5, CVector3(px / 8, y / 8 + 4, pz / 8), 2));
                const float M = clamp01((clamp01(plainOctaveSum(4, CVector3(px / 16, y / 16 + 10, pz / 16), 2)) - 0.1f) * 1.5f);
                // J is tested first because a mineral overrides a height band where both
                // thresholds are passed.
                if (J > second && M < 1.0f) {
                    // The M rows decide.
                    const int want = M < 0.35f ? btIronOre
                                     : M < 0.5f ? btCoal
                                     : M < 0.65f ? btGravel
                                     : M < 0.75f ? btGranite
                                     : M < 0.8f ? btLimestone
                                                : btPetroleum;
                    EXPECT_EQ(t, want) << x << " " << y << " " << z;
                    ++minerals;
                } else if (!(J > second) && O > first) {
                    // The last band that holds: 0.9 sulfur, 0.8 gold, 1.3
                    // iron.
                    EXPECT_EQ(t, y == 90.0f ? btSulfur : (y == 80.0f ? btGoldOre : btIronOre)) << x << " " << y;
                    ++bands;
                } else if (!(J > second)) {
                    EXPECT_EQ(t, btStone);
                    ++kept;
                }
            }
            // All three outcomes must occur for each version and each k, or the comparisons above
            // could pass without having covered a case.
            EXPECT_GT(bands, 0) << version << " " << k;
            EXPECT_GT(minerals, 0) << version << " " << k;
            EXPECT_GT(kept, 0) << version << " " << k;
        }
    }
}

TEST_F(StepTerrainGeneratorTest, WithoutSurfaceDetailSolidVoxelsStayStoneSnowOrBedrock)
{
    for (int version : {2, 3}) {
        const SGeneratorWorld w = worldOf(version);
        const qel_refptr<CBaseGenerator> g = createTerrainGenerator(nullptr, w);
        std::set<int> seen;
        for (int i = 0; i < 16; ++i) {
            const int x = i * 97 - 700, z = i * 61 - 300;
            CGeneratorCache cache;
            cache.surfaceDetail = 0;
            TGenerationInfo info;
            TGeneratorSliceOutput out = column(*g, w, x, z, info, cache);
            out.climateValues.coverValue = 1.5f;
            // Climbs in steps of one voxel from the bottom to 2 m above heightTop, so that both
            // bedrock and open air are sampled.
            for (float y = 0.0f; y < out.heightTop + 2.0f; y += 0.25f) {
                TGeneratorInput in = TGeneratorInput::make(w, CIVector3(x, 0, z), true);
                in.position.y = y;
                int type = -1;
                g->calcHeight(&in, &out, &type, &cache);
                seen.insert(type);
            }
        }
        for (int t : seen)
            EXPECT_TRUE(t == btAir || t == btStone || t == btSnow || t == btVisibleNeutronium) << t;
        // Guards against a run that returns only air, which the loop above would accept. Snow is
        // allowed but not required.
        EXPECT_TRUE(seen.count(btStone));
        EXPECT_TRUE(seen.count(btVisibleNeutronium));
    }
}

TEST_F(StepTerrainGeneratorTest, AgreesWithAnIndependentSinglePrecisionReference)
{
    // 1024 columns spread over 19 x 19 km of seed 12345 (wide enough for
    // rivers) for the column records, 13 of them from bedrock to 3 m above
    // the top for the types,
    // in both versions; with our profiles, which the reference checks
    // against its own reading of the templates.
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        const SGeneratorWorld w = worldOf(version);
        const qel_refptr<CBaseGenerator> g = createTerrainGenerator(nullptr, w);
        const auto* steps = dynamic_cast<const CStepTerrainGenerator*>(g.get());
        ASSERT_NE(steps, nullptr);
        const std::string file = (dir / ("terrain_v" + std::to_string(version) + "_ours.txt")).string();
        {
            // The inner block closes the stream at its end, so the whole file is on disk before
            // the script reads it.
            std::ofstream out(file);
            char line[256];
            // Nine significant digits are enough to restore any float exactly, so the text file
            // adds no error of its own to the comparison.
            std::snprintf(line, sizeof line, "%d %d %.9g %.9g %d %.9g %s\n", version, getNoiseSeed(),
                          double(w.waterPosition), double(w.worldHeight), w.meter, double(w.halfWidth), ORB_GAME_DIR);
            out << line;
            // The profiles of the step modifiers in table order.
            auto profile = [&](const CBaseModifier* m) {
                const auto* step = dynamic_cast<const CStepModifier*>(m);
                ASSERT_NE(step, nullptr);
                out << "P";
                for (float v : step->getProfile()) {
                    std::snprintf(line, sizeof line, " %.9g", double(v));
                    out << line;
                }
                out << '\n';
            };
            const CStepManager& s = *steps->getStepManager();
            profile(s.modifiersB[5]);
            profile(s.modifiersB[7]);
            // Version 3 writes three profiles and version 2 four, because only version 2 has the
            // desert template besides med, vulkan and canyon.
            if (version == 3) {
                // The canyon of the layer: read through a fresh load.
                CStepModifier canyon(u"generator/canyon.jpg");
                profile(&canyon);
            } else {
                profile(s.modifiersB[9]);
                profile(steps->getLandStepManager()->modifiersA[9]);
            }
            for (int i = 0; i < 1024; ++i) {
                const int x = (i % 32) * 613 - 10000 + (i / 32) % 8, z = (i / 32) * 587 - 9000;
                CGeneratorCache cache;
                TGenerationInfo info;
                const TGeneratorSliceOutput col = column(*g, w, x, z, info, cache);
                std::snprintf(line, sizeof line, "C %d %d %.9g %.9g %.9g %u %u %.9g %.9g\n", x, z, double(col.height),
                              double(col.climate), double(col.moisture), info.soilDepth(), info.moistureBits(),
                              double(col.climateValues.landFactor), double(col.climateValues.scaledValue9));
                out << line << "T";
                // Selects i = 3, 88, 173 and so on up to 1023, which makes 13 columns. The others
                // still get a T line, only an empty one, so that C and T lines stay paired.
                if (i % 85 == 3) {
                    // Twelve more voxels of 0.25 m are the 3 m above the top.
                    const int top = int(col.heightTop / w.voxelSize) + 12;
                    // Uses the same cache as column(), so the types are computed from the state
                    // that the column stage left behind.
                    for (int y = 0; y < top; ++y)
                        out << ' ' << typeAt(*g, w, x, float(y) * w.voxelSize, z, col, cache);
                }
                out << '\n';
            }
        }
        std::string text;
        std::map<std::string, double> figures;
        ASSERT_TRUE(testsupport::runReferenceScript("terrain_v23.py", file, text, figures)) << text;
        // Matching counts show that the script read the whole file; without them, small error
        // figures could come from a few columns only.
        EXPECT_EQ(figures["columns"], 1024) << text;
        EXPECT_GE(figures["profiles"], 3) << text;
        // Two JPEG decoders may put a skyline pixel one row apart.
        EXPECT_LT(figures["profile_error"], 0.02) << text;
        EXPECT_LT(figures["height_error"], 1e-3) << text;
        EXPECT_LT(figures["climate_error"], 1e-5) << text;
        EXPECT_LT(figures["land_error"], 1e-5) << text;
        EXPECT_LT(figures["spacing_error"], 1e-3) << text;
        EXPECT_EQ(figures["bits_mismatches"], 0) << text;
        EXPECT_GT(figures["river_columns"], 0) << text;
        EXPECT_GT(figures["voxels"], 12 * 100) << text;
        // A voxel right at a threshold may flip with the last place of a
        // cosine.
        EXPECT_LE(figures["type_mismatches"], figures["voxels"] * 0.002) << text;
    }
}
