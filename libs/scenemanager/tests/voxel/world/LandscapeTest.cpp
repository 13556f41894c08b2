// The landscape creation of a new world (levels of height and placement
// jobs, the player start, the finished terrain), the surface-record cursor
// and queries, the generator choice, the population summary and the order
// of update entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "io/MemoryStream.h"
#include "support/FlatTerrainGenerator.h"
#include "support/VoxelWorldFixture.h"
#include "voxel/OctreeNode.h"
#include "voxel/generate/GenerationJobs.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/generate/population/Distribution.h"
#include "voxel/world/GeneratorCache.h"
#include "voxel/world/Landscape.h"

namespace {

// One placed object of the level on a grid of the cell size (metres) with
// the jitter, registered with the controller; the caller rebuilds the
// levels.
void addGridObject(COstrelController* controller, int id, int level, float cell, float jitter)
{
    // Sizes are metres at four voxels to the metre: a cell of 32 is as wide as one column of 128
    // voxels, a cell of 12 is 48 voxels.
    qel_refptr<CPoisonDiskDistribution> grid(new CPoisonDiskDistribution());
    grid->setGridSize(CVector2(cell, cell));
    grid->setRandomness(CVector2(jitter, jitter));
    qel_refptr<COstrelEntity> object(new COstrelEntity());
    object->setObjectID(id);
    object->setLevel(level);
    object->setDistributionType(grid.get());
    controller->addEntity(object.get());
}

// A generator whose surface (top solid voxel) rises with x (voxels 90 + 2 x),
// so every column differs.
class SlopeGenerator : public CBaseGenerator {
public:
    // The slope repeats every 64 voxels, and the mask keeps it rising for negative x too: x = -379
    // gives -379 & 63 = 5, so the surface is at voxel 100, or 25 metres.
    void generateColumn(TGeneratorInput* in, TGeneratorSliceOutput* out, TGenerationInfo* column,
                        CGeneratorCache*) const override
    {
        out->height = float(90 + 2 * (in->voxel.x & 63)) * 0.25f;
        out->heightTop = out->height + 1.0f;
        // The half step puts the value between two of the 63 moisture steps, clear of rounding at
        // a step's edge: z & 31 = 7 gives 7.5 / 63, while the record below holds 7.
        out->moisture = (float(in->voxel.z & 31) + 0.5f) / 63.0f;
        column->setColumnReady(true);
        column->setMoistureBits(uint32_t(in->voxel.z & 31));
    }
    // Relies on the height that generateColumn left in the slice. The surface voxel itself is
    // solid: at x = 0 the height is 22.5, so y = 90 (22.5) is stone and y = 91 (22.75) is empty.
    void calcHeight(TGeneratorInput* in, const TGeneratorSliceOutput* out, int* type, CGeneratorCache*) const override
    {
        *type = float(in->voxel.y) * 0.25f <= out->height ? btStone : 0;
    }
};

class LandscapeTest : public scenetest::VoxelWorldFixture {
protected:
    // The half sizes count columns and are set before the world is loaded: 8 and 4 give columns -8
    // to 7 in x and -4 to 3 in z. A failed ASSERT leaves only this helper, so the calling test
    // goes on and reports its own failures as well.
    void openWorld(int halfWidth, int halfHeight, const std::string& name)
    {
        controller->setHalfWidth(halfWidth);
        controller->setHalfHeight(halfHeight);
        ASSERT_EQ(controller->loadWorld(path("maps/" + name + ".ozemap")), 1);
    }
    // Runs every level of the creation to its end.
    void generate(COzeCreateLandscape& create)
    {
        create.createSegments();
        // The loop ends at the first level that does not exist, so placement levels have to be
        // built before this helper is called or they are silently left out.
        for (int level = 0; create.hasLevel(level); ++level) {
            create.startLevel(level);
            while (!create.waitLevel(level, 10))
                controller->stepResourceManagers(0.1);
        }
    }
    // Heights of the column set as the height jobs would.
    void setHeights(int x, int z, int lowest, int highest)
    {
        COstrelSegmentData128* c = column(x, z);
        ASSERT_NE(c, nullptr);
        // Both minima and both maxima get the same values, so the outcome does not depend on which
        // of the pair the code under test reads.
        c->m_heightMin = c->m_heightMin2 = lowest;
        c->m_heightMax = c->m_heightMax2 = highest;
    }
};

} // namespace

TEST_F(LandscapeTest, LevelZeroCalculatesEveryColumnAndPlacementLevelsFollowTheGenerators)
{
    openWorld(8, 4, "Levels");
    controller->setTerrainGenerator(new SlopeGenerator());
    // Two placement levels, filed before the creation freezes the
    // population; their levels are built once level 0 is done.
    addGridObject(controller.get(), 3, 1, 32.0f, 0.0f);
    addGridObject(controller.get(), 4, 2, 32.0f, 0.0f);
    qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller.get(), 3));
    EXPECT_TRUE(create->hasLevel(0));
    // Two objects are filed already, yet their levels do not exist until buildDistributionLevels
    // runs further down.
    EXPECT_FALSE(create->hasLevel(1));
    EXPECT_FALSE(create->hasLevel(-1));
    create->createSegments();
    // One job per column: 16 by 8 makes 128.
    EXPECT_EQ(create->startLevel(0), (2 * 8) * (2 * 4));
    EXPECT_EQ(create->startLevel(0), 0) << "the level is still running";
    // waitLevel returns false while jobs are still running, so the empty body simply waits again.
    while (!create->waitLevel(0, 10)) {
    }
    EXPECT_EQ(create->pendingJobCount(), 0);
    EXPECT_EQ(create->getQueuedJobCount(), 0);
    // Heights and records are the generator's; the grid is packed again and
    // still answers.
    COstrelSegmentData128* c = column(-3, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->generationInfo().getState(), ZipArrayStore::StateCompressed);
    // A column of 128 cells covers the 64-voxel slope twice, so every column spans the full range,
    // from 90 to 90 + 126 = 216.
    EXPECT_EQ(c->m_heightMin, 90 + 2 * ((-3 * 128) & 63));
    EXPECT_EQ(c->m_heightMax, 90 + 2 * 63);
    // Voxel (-379, 263) lies in column (-3, 2), cell (5, 7): the height is 90 + 2 * 5 = 100 and
    // the moisture 263 & 31 = 7.
    const TGenerationInfo at = controller->getGenerationInfoAtVoxel(-3 * 128 + 5, 0, 2 * 128 + 7);
    EXPECT_EQ(at.surfaceHeight(), uint32_t(90 + 2 * ((-3 * 128 + 5) & 63)));
    EXPECT_EQ(at.moistureBits(), uint32_t((2 * 128 + 7) & 31));
    EXPECT_TRUE(at.columnReady());
    // The controller's query must leave the grid as it found it, packed.
    EXPECT_EQ(c->generationInfo().getState(), ZipArrayStore::StateCompressed);
    // Metres are rounded down to voxels, not towards zero: -94.9 * 4 = -379.6 belongs to voxel
    // -380, and 64.6 * 4 = 258.4 to voxel 258.
    EXPECT_EQ(controller->getGenerationInfo(-94.9f, 0.0f, 64.6f).word[0],
              controller->getGenerationInfoAtVoxel(-380, 0, 258).word[0]);
    // Outside the loaded world: the default record.
    const TGenerationInfo none = controller->getGenerationInfoAtVoxel(100000, 0, 0);
    EXPECT_EQ(none.word[0], 1024u);
    EXPECT_EQ(none.word[1] | none.word[2] | none.word[3] | none.word[4] | none.word[5], 0u);

    // The two placement levels: one job per big segment each, one object in
    // the middle of every column record per level.
    controller->buildDistributionLevels();
    // The creation made earlier sees the new levels at once; it does not have to be constructed
    // again.
    EXPECT_TRUE(create->hasLevel(2));
    EXPECT_FALSE(create->hasLevel(3));
    EXPECT_EQ(create->startLevel(1), 2 * 2);
    while (!create->waitLevel(1, 10)) {
    }
    EXPECT_EQ(create->startLevel(2), 4);
    while (!create->waitLevel(2, 10)) {
    }
    // The origin and the two opposite corner columns of the world, so a placement job that misses
    // an edge shows up.
    for (const CIVector2& at : {CIVector2(0, 0), CIVector2(-8, -4), CIVector2(7, 3)}) {
        COstrelSegmentData128* record = column(at.x, at.y);
        ASSERT_EQ(record->getObjectCount(), 2);
        EXPECT_EQ(record->objectInfo().getState(), ZipArrayStore::StateCompressed);
        // The packed objects can be read only between beginRead and end.
        record->objectInfo().beginRead();
        for (int i = 0; i < 2; ++i) {
            const TObjectGenInfo& o = record->objectInfo().get(i);
            // The object's ID sits in the upper 16 bits. Index 0 is object 3 of level 1 and index
            // 1 is object 4 of level 2, so later levels are appended after earlier ones.
            EXPECT_EQ(o.word, uint32_t(3 + i) << 16) << "level order";
            // Positions count voxels from the column's own corner: the middle of a 128-voxel cell
            // is 64.
            EXPECT_EQ(o.x, 64);
            EXPECT_EQ(o.z, 64);
            // All three columns give 90, because x * 128 + 64 is a multiple of 64 and the slope
            // starts anew there.
            EXPECT_EQ(o.y, 90 + 2 * ((at.x * 128 + 64) & 63));
        }
        record->objectInfo().end();
    }
}

TEST_F(LandscapeTest, TheSameSeedGivesTheSameSegmentsWithOneOrFourWorkers)
{
    std::vector<std::string> streams[2];
    const int workers[2] = {1, 4};
    for (int run = 0; run < 2; ++run) {
        controller->setGeneratorVersion(1);
        openWorld(4, 1, "Same" + std::to_string(run));
        ASSERT_NE(controller->getTerrainGenerator(), nullptr);
        // The creation of the first run froze the population, and a frozen population refuses new
        // objects.
        controller->resetPopulation();
        // Cells of 48 voxels do not divide a column of 128 evenly, so cells straddle the column
        // borders, and the jitter makes each position depend on the random numbers. A result that
        // depended on the order of the workers would show here.
        addGridObject(controller.get(), 9, 1, 12.0f, 12.0f);
        controller->buildDistributionLevels();
        qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller.get(), workers[run]));
        EXPECT_EQ(create->getWorkerCount(), workers[run]);
        generate(*create);
        std::vector<CIVector2> bigSegments;
        storage()->listBigSegments(bigSegments);
        ASSERT_EQ(bigSegments.size(), 4u);
        for (const CIVector2& bs : bigSegments) {
            qel_refptr<CMemoryStream> bytes(new CMemoryStream);
            ASSERT_EQ(storage()->writeSegment(bs, bytes.get()), 0);
            // The bytes are copied with an explicit length, since a segment may contain zero bytes
            // and the stream is gone after this iteration.
            streams[run].emplace_back(reinterpret_cast<const char*>(bytes->getData()), size_t(bytes->getSize()));
        }
    }
    // Fatal on purpose: the loop below indexes both lists with the same i.
    ASSERT_EQ(streams[0].size(), streams[1].size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary segments; the index
    // is enough to find the one that differs.
    for (size_t i = 0; i < streams[0].size(); ++i)
        EXPECT_TRUE(streams[0][i] == streams[1][i]) << "big segment " << i;
}

TEST_F(LandscapeTest, WithoutATerrainGeneratorNothingIsQueuedAndTheReasonIsLogged)
{
    openWorld(2, 2, "None");
    controller->setTerrainGenerator(nullptr);
    qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller.get(), 1));
    create->createSegments();
    testsupport::LogCapture log;
    // A level that queued nothing must also count as done, or a caller that waits for it would
    // never get past it.
    EXPECT_EQ(create->startLevel(0), 0);
    EXPECT_TRUE(create->isLevelDone(0));
    EXPECT_TRUE(log.contains("The world has no terrain generator for generator version"));
    EXPECT_TRUE(log.contains("the landscape is not generated"));
}

TEST_F(LandscapeTest, ThePlayerStartsOverTheBestDryColumnOfTheSearchedRows)
{
    // The world is 16 blocks of 64 voxels high, which is 1024 voxels or 256 metres; the player
    // starts 2 metres below that.
    const float top = 256.0f - 2.0f;
    struct Case {
        int halfHeight;
        std::vector<std::pair<int, int>> dry; // columns above the water
        CVector3 start;
    };
    // A start in the middle of a column is (column * 128 + 64) / 4 metres. In the last case column
    // (-2, -13) gives x = -192 / 4 = -48 and z = -1600 / 4 = -400.
    const Case cases[] = {
        {4, {}, CVector3(2.0f, top, 0.0f)},                                       // all under water
        {2, {{5, 1}}, CVector3(16.0f, top, 16.0f) /* column (0, 0), unsearched */}, // (0, 0) dry below
        {16, {{3, 14}}, CVector3(2.0f, top, 0.0f)},                               // row 14 is not searched
        {16, {{3, 13}, {-2, -13}}, CVector3((-2 * 128 + 64) * 0.25f, top, (-13 * 128 + 64) * 0.25f)},
    };
    int world = 0;
    for (const Case& c : cases) {
        // The increment gives each case a world file of its own and also makes the number in the
        // failure messages start at 1: the first case uses "Start0" and reports 1.
        openWorld(4, c.halfHeight, "Start" + std::to_string(world++));
        qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller.get(), 1));
        create->createSegments();
        for (int z = -c.halfHeight; z < c.halfHeight; ++z)
            for (int x = -4; x < 4; ++x)
                setHeights(x, z, 100, 200); // under the water at 384 voxels
        // Only the second case has a half height of 2. Its column (0, 0) must be above the water
        // for the expected start there.
        if (c.halfHeight == 2)
            setHeights(0, 0, 500, 520);
        // Columns at negative x get 400 to 450 and the others 450 to 500. Both are above 384, so
        // in the last case the search has to choose between two dry columns.
        for (const auto& [x, z] : c.dry)
            setHeights(x, z, 400 + (x < 0 ? 0 : 50), 450 + (x < 0 ? 0 : 50));
        testsupport::LogCapture log;
        create->findPlayerStart();
        const CVector3 start = controller->getPlayerStart();
        EXPECT_FLOAT_EQ(start.x, c.start.x) << world;
        EXPECT_FLOAT_EQ(start.y, c.start.y) << world;
        EXPECT_FLOAT_EQ(start.z, c.start.z) << world;
        EXPECT_TRUE(log.contains("MinElement: ")) << world;
    }
}

// The moisture that rules a column out is read at the four corner cells of
// its packed grid and of its neighbours' (and nowhere else): a wet corner of
// the best column moves the start to the next dry one.
TEST_F(LandscapeTest, AWetCornerOfThePackedGridRulesTheColumnOut)
{
    const float top = 256.0f - 2.0f;
    // That is (48, 254, 16) in metres; the next best below is (112, 254, 48).
    const CVector3 best((1 * 128 + 64) * 0.25f, top, 64 * 0.25f);          // column (1, 0)
    const CVector3 next((3 * 128 + 64) * 0.25f, top, (128 + 64) * 0.25f); // column (3, 1)
    struct Case {
        int cellX, cellZ; // the wet cell of column (1, 0)
        uint32_t moisture;
        CVector3 start;
    };
    // Moisture runs to 63: 63 / 63 = 1.0 exceeds the limit, while 50 / 63 is about 0.794 and just
    // passes it.
    const Case cases[] = {
        {0, 0, 63, next},  {127, 0, 63, next}, {0, 127, 63, next}, {127, 127, 63, next},
        {64, 64, 63, best}, // not a corner
        {127, 127, 50, next}, // below 0.8: allowed, but the drier column scores better
    };
    int world = 0;
    for (const Case& c : cases) {
        openWorld(4, 4, "Wet" + std::to_string(world++));
        qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller.get(), 1));
        create->createSegments();
        for (int z = -4; z < 4; ++z)
            for (int x = -4; x < 4; ++x)
                setHeights(x, z, 100, 200); // under the water at 384 voxels
        // Both dry columns have equal heights, so the heights cannot explain a change of winner.
        // The case with the wet cell in the middle shows that (1, 0) wins as long as its corners
        // are dry.
        setHeights(1, 0, 400, 450);
        setHeights(3, 1, 400, 450);
        {
            // The scope ends the cursor's life before the search, which packs the column again;
            // the assertion after it checks this. The record is read, changed and written back so
            // that its other fields survive. Column (1, 0) begins at voxel 128, hence the offset.
            qel_refptr<COzeLandscapeAccess> access(new COzeLandscapeAccess(nullptr, controller.get()));
            TGenerationInfo r = access->getRecord(128 + c.cellX, c.cellZ);
            r.setMoistureBits(c.moisture);
            access->setRecord(128 + c.cellX, c.cellZ, r);
        }
        ASSERT_EQ(column(1, 0)->generationInfo().getState(), ZipArrayStore::StateCompressed);
        create->findPlayerStart();
        const CVector3 start = controller->getPlayerStart();
        EXPECT_FLOAT_EQ(start.x, c.start.x) << world;
        EXPECT_FLOAT_EQ(start.z, c.start.z) << world;
        EXPECT_EQ(column(1, 0)->generationInfo().getState(), ZipArrayStore::StateCompressed) << "packed again";
    }
}

TEST_F(LandscapeTest, FinishingTheTerrainEmptiesTheBlocksAboveItAndMarksThemPrebuilt)
{
    openWorld(2, 2, "Finish");
    controller->setTerrainGenerator(new scenetest::FlatTerrainGenerator(100));
    qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller.get(), 2));
    generate(*create);
    // Set after the generation, whose height jobs would overwrite these values. 732 / 64 is 11, so
    // the first block wholly above is 12.
    setHeights(1, 1, 600, 700); // top = 732: blocks 12 .. 15
    create->finishTerrain();
    // Water at 384 + 2: blocks from 386 / 64 + 1 = 7 on.
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(segment(0, y, 0)->getPrebuilt(), y >= 7) << y;
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(segment(1, y, 1)->getPrebuilt(), y >= 12) << y;
    // The first voxel of an emptied block reads as empty, while the block below, which holds the
    // water's surface, keeps its content.
    EXPECT_EQ(controller->getVoxel(CIVector3(5, 7 * 64, 5)).getType(), 0u);
    EXPECT_EQ(controller->getVoxel(CIVector3(5, 6 * 64, 5)).getType(), 7u) << "left for the working set";
}

TEST_F(LandscapeTest, TheCursorReadsAndWritesColumnsAndPacksThemWhenItMoves)
{
    openWorld(2, 2, "Cursor");
    // The arguments are big segments, not columns: (-1, 0) also holds the column (-1, 1) used
    // below.
    controller->createTerrainSegment(CIVector2(0, 0));
    controller->createTerrainSegment(CIVector2(-1, 0));
    qel_refptr<COzeLandscapeAccess> access(new COzeLandscapeAccess(nullptr, controller.get()));
    EXPECT_EQ(access->getWaterLevel(), 96 * 4);
    TGenerationInfo r;
    r.setSurfaceHeight(321);
    access->setRecord(-1, 130, r); // column (-1, 1), cell (127, 2)
    EXPECT_EQ(access->getCachedColumn(), CIVector2(-1, 1));
    // The grid stays open for writing until the cursor moves or is released, and a read of the
    // same column must already see the new value.
    EXPECT_EQ(column(-1, 1)->generationInfo().getState(), ZipArrayStore::StateWrite);
    EXPECT_EQ(access->getRecord(-1, 130).surfaceHeight(), 321u);
    EXPECT_EQ(access->getRecord(5, 5).surfaceHeight(), 0u); // another column: the first is packed
    EXPECT_EQ(column(-1, 1)->generationInfo().getState(), ZipArrayStore::StateCompressed);
    EXPECT_EQ(column(0, 0)->generationInfo().getState(), ZipArrayStore::StateRead);
    access->release();
    EXPECT_EQ(column(0, 0)->generationInfo().getState(), ZipArrayStore::StateCompressed);
    // This position is far from any column in use, so the next access cannot mistake it for the
    // cached column and has to open the grid again.
    EXPECT_EQ(access->getCachedColumn(), CIVector2(-1000000, -1000000));
    // Now the value comes from the packed grid, which shows that the write survived packing.
    EXPECT_EQ(access->getRecord(-1, 130).surfaceHeight(), 321u);
    EXPECT_EQ(controller->getGenerationInfoAtVoxel(-1, 0, 130).surfaceHeight(), 321u);
    EXPECT_EQ(access->getRecord(5000, 5).word[0], 1024u) << "not loaded";
}

TEST_F(LandscapeTest, AnUnknownGeneratorVersionKeepsTheGenerator)
{
    controller->setGeneratorVersion(1);
    controller->createGenerator();
    CBaseGenerator* first = controller->getTerrainGenerator();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getClassName(), CQelString(u"CGeneratorVersion1"));
    controller->setGeneratorVersion(7);
    controller->createGenerator();
    // The very same object is expected, so an unknown version neither clears the generator nor
    // replaces it with a new one.
    EXPECT_EQ(controller->getTerrainGenerator(), first);
}

TEST_F(LandscapeTest, DistributionsSummariseThePlacementsAndFollowTheListConvention)
{
    controller->buildDistributionLevels();
    EXPECT_EQ(controller->getDistributionLevelsCount(), 0) << "no entity, no level";
    EXPECT_EQ(controller->findEntityById(1), nullptr);

    qel_refptr<COstrelEntity> a(new COstrelEntity()), b(new COstrelEntity());
    a->setName(u"Oak");
    b->setName(u"Rock");
    a->setPlacedCount(2);
    controller->addEntity(a.get());
    controller->addEntity(b.get());
    testsupport::LogCapture log;
    controller->dumpDistributions();
    // The whole log is compared, so the order of registration counts, and an entity that was never
    // placed is still listed with 0.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Distributions:", std::string(28, '-'), "Oak: 2", "Rock: 0"}));

    qel_refptr<CDistributionClass> cls(new CDistributionClass());
    cls->addEntities(a.get());
    // Inserting at 0 moves the first entity to index 1. Removal goes by object and deletion by
    // index, and an index past the end yields null.
    cls->insertEntities(0, b.get());
    EXPECT_EQ(cls->indexOfEntities(a.get()), 1);
    cls->removeEntities(b.get());
    EXPECT_EQ(cls->getEntitiesCount(), 1);
    EXPECT_EQ(cls->getEntities(5), nullptr);
    cls->deleteEntities(0);
    EXPECT_EQ(cls->getEntitiesCount(), 0);
}

TEST(UpdateEntryOrder, SortsBySecondWordStrictlyEvenAtTheEndsOfTheRange)
{
    std::vector<TOstrelUpdateEntry> entries;
    // The extremes catch a comparison by subtraction: INT32_MIN - 5 overflows and could come out
    // positive. The value 5 occurs twice to cover equal keys.
    for (int32_t v : {5, INT32_MIN, 0, INT32_MAX, -7, 5, INT32_MAX - 1, INT32_MIN + 1}) {
        TOstrelUpdateEntry e;
        e.word[1] = v;
        e.word[0] = int32_t(entries.size());
        entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(), compareUpdateEntry);
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LE(entries[i - 1].word[1], entries[i].word[1]) << i;
    // std::stable_sort needs a strict order; a comparison that calls an entry smaller than itself
    // would make the sort undefined.
    EXPECT_FALSE(compareUpdateEntry(entries[0], entries[0])) << "irreflexive";
    EXPECT_EQ(entries.front().word[1], INT32_MIN);
    EXPECT_EQ(entries.back().word[1], INT32_MAX);
}

TEST_F(LandscapeTest, RegistrationRefusesIdsBeyondSixteenBitsAndTheCreationFreezesThePopulation)
{
    qel_refptr<COstrelEntity> ok(new COstrelEntity()), high(new COstrelEntity()), low(new COstrelEntity());
    // 32767 is the largest ID accepted. The two others, just outside either end of the range, are
    // refused with null and one log line each.
    ok->setObjectID(32767);
    high->setObjectID(32768);
    low->setObjectID(-1);
    {
        testsupport::LogCapture log;
        EXPECT_EQ(controller->addEntity(ok.get()), ok.get());
        EXPECT_EQ(controller->addEntity(high.get()), nullptr);
        EXPECT_EQ(controller->addEntity(low.get()), nullptr);
        EXPECT_EQ(log.lines.size(), 2u);
    }
    EXPECT_EQ(controller->getEntitiesCount(), 1);

    qel_refptr<CPoisonDiskDistribution> disk(new CPoisonDiskDistribution());
    ok->setDistributionType(disk.get());
    EXPECT_FALSE(ok->isFrozen());
    // Constructing the creation is what freezes the population, before any level starts, and the
    // freeze reaches through the entity to its distribution.
    qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller.get(), 1));
    EXPECT_TRUE(ok->isFrozen());
    EXPECT_TRUE(disk->isFrozen());
    EXPECT_TRUE(controller->isPopulationFrozen());
    testsupport::LogCapture log;
    // A setter on a frozen entity logs one line and changes nothing: the level stays at 1, which
    // this test never set.
    ok->setLevel(3);
    EXPECT_EQ(ok->getLevel(), 1);
    EXPECT_EQ(log.lines.size(), 1u);

    // Every caller of the controller meets the freeze, not only the server's.
    qel_refptr<COstrelEntity> late(new COstrelEntity());
    late->setName(u"Late");
    late->setObjectID(7);
    EXPECT_EQ(controller->addEntity(late.get()), nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "Entity Late refused: the world population is frozen");
    EXPECT_EQ(controller->getEntitiesCount(), 1);
    // The refused entity was never taken in, so it remains changeable.
    EXPECT_FALSE(late->isFrozen());
}
