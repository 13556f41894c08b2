// The generation of a block: its boxes, the coarse grid that spares the
// generator, the surface pass, the objects of the surrounding column records
// drawn through the generation-time creator, the write into the storage,
// the recalculation box, and the column copies the job works from.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "containers/Array3DYContainer.h"
#include "core/LogCapture.h"
#include "io/MemoryStream.h"
#include "support/FunctionTerrainGenerator.h"
#include "support/VoxelWorldFixture.h"
#include "support/ZlibBytes.h"
#include "system/JobQueue.h"
#include "voxel/generate/GenerateDataJob.h"
#include "voxel/generate/population/PlacedObjects.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/SummarisedVoxelBox.h"
#include "voxel/world/OstrelController.h"

namespace {

constexpr int kGrid = 128 * 128;

class GenerateDataJobTest : public scenetest::VoxelWorldFixture {
protected:
    void SetUp() override
    {
        VoxelWorldFixture::SetUp();
        // The ground is terrain, whose cells carry a density.
        ASSERT_TRUE(controller->getTables()->defineTerrainBlock(CQelString(u"stone"), btStone, 1, nullptr));
        for (const CIVector2 bs : {CIVector2(-1, -1), CIVector2(0, -1), CIVector2(-1, 0), CIVector2(0, 0)})
            controller->createTerrainSegment(bs);
    }
    // The generator; stone below the surface (voxels) unless the test says
    // otherwise.
    scenetest::FunctionTerrainGenerator* useGenerator(scenetest::FunctionTerrainGenerator::TypeAt typeAt)
    {
        generator = new scenetest::FunctionTerrainGenerator(std::move(typeAt));
        controller->setTerrainGenerator(generator.get());
        return generator.get();
    }
    // Every face neighbour of the block generated and recalculated (or not).
    void setNeighbours(const CIVector3& b, bool generated)
    {
        for (const CIVector3 d : {CIVector3(-1, 0, 0), CIVector3(1, 0, 0), CIVector3(0, -1, 0), CIVector3(0, 1, 0),
                                  CIVector3(0, 0, -1), CIVector3(0, 0, 1)})
            if (COstrelHeightSegment* s = controller->getHeightSegment(b.add(d))) {
                s->setGenerated(generated);
                s->setRecalculated(generated);
            }
    }
    // Writes the surface records of the column records around (0, 0).
    void setRecords(const std::function<void(int x, int z, TGenerationInfo&)>& fill)
    {
        for (int rz = -1; rz <= 1; ++rz)
            for (int rx = -1; rx <= 1; ++rx) {
                ZipArray2D<TGenerationInfo>& grid = column(rx, rz)->generationInfo();
                grid.beginWrite();
                for (int x = 0; x < 128; ++x)
                    for (int z = 0; z < 128; ++z)
                        fill(rx * 128 + x, rz * 128 + z, grid.get(x, z));
                grid.end();
            }
    }
    qel_refptr<CGenerateDataJob> makeJob(const CIVector3& block)
    {
        return qel_refptr<CGenerateDataJob>(
            new CGenerateDataJob(controller.get(), block, 0, controller->getWorker(0).buffer.get()));
    }
    // Made and run on this thread.
    qel_refptr<CGenerateDataJob> generate(const CIVector3& block)
    {
        qel_refptr<CGenerateDataJob> job = makeJob(block);
        job->executeJob(0, 1);
        return job;
    }
    TOstrelData at(int x, int y, int z) const { return controller->getWorker(0).buffer->getData(CIVector3(x, y, z)); }
    COstrelSimplePlantEntity* addPlant(int id, int type)
    {
        qel_refptr<COstrelSimplePlantEntity> plant(new COstrelSimplePlantEntity());
        plant->setObjectID(id);
        plant->setPlantType(type);
        plants.push_back(plant);
        controller->addEntity(plant.get());
        return plant.get();
    }
    static TObjectGenInfo placed(int id, int x, int y, int z, int variant = 0)
    {
        TObjectGenInfo o;
        o.word = (uint32_t(id) << 16) | uint32_t(variant);
        o.x = int16_t(x);
        o.y = int16_t(y);
        o.z = int16_t(z);
        return o;
    }

    qel_refptr<scenetest::FunctionTerrainGenerator> generator;
    std::vector<qel_refptr<COstrelSimplePlantEntity>> plants;
};

} // namespace

TEST_F(GenerateDataJobTest, TheBoxGrowsSixteenVoxelsTowardsEachUngeneratedFaceNeighbourWithinTheWorldHeight)
{
    useGenerator([](int, float, int) { return 0; });
    struct Case {
        CIVector3 block;
        std::vector<CIVector3> ungenerated; // offsets
        CIntBox box;
    };
    const Case cases[] = {
        {{0, 5, 0}, {}, {0, 320, 0, 128, 384, 128}},
        {{0, 5, 0}, {{-1, 0, 0}}, {-16, 320, 0, 128, 384, 128}},
        {{0, 5, 0}, {{1, 0, 0}, {0, 0, 1}}, {0, 320, 0, 144, 384, 144}},
        {{0, 5, 0}, {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}}, {0, 304, -16, 128, 400, 128}},
        {{-1, 0, -1}, {{0, -1, 0}, {0, 1, 0}}, {-128, 0, -128, 0, 80, 0}},     // slice 0: never down
        {{-1, 15, -1}, {{0, -1, 0}, {0, 1, 0}}, {-128, 944, -128, 0, 1024, 0}}, // slice 15: never up
    };
    for (const Case& c : cases) {
        setNeighbours(c.block, true);
        for (const CIVector3& d : c.ungenerated)
            if (COstrelHeightSegment* s = controller->getHeightSegment(c.block.add(d)))
                s->setGenerated(false);
        qel_refptr<CGenerateDataJob> job = makeJob(c.block);
        EXPECT_EQ(job->getBox(), c.box) << c.block.x << " " << c.block.y;
        EXPECT_EQ(job->getBlockBox(), generationBlockBox(c.block, 1024));
        CIntBox inner = job->getBlockBox();
        inner.m_max.y -= 16;
        EXPECT_EQ(job->getInnerBox(), inner);
        EXPECT_EQ(job->getOrigin(), job->getBlockBox().m_min.sub(CIVector3(18, 18, 18)));
        EXPECT_EQ(controller->getWorker(0).buffer->m_origin, job->getOrigin());

        // The recalculation box follows the recalculated flags the same way.
        setNeighbours(c.block, true);
        for (const CIVector3& d : c.ungenerated)
            if (COstrelHeightSegment* s = controller->getHeightSegment(c.block.add(d)))
                s->setRecalculated(false);
        const CRecalcBoxData recalc(controller.get(), c.block);
        EXPECT_EQ(recalc.box, c.box);
        EXPECT_EQ(recalc.innerBox, inner);
    }
}

TEST_F(GenerateDataJobTest, ASlotTooSmallForTheBlockIsRefusedWithOneLogLine)
{
    useGenerator([](int, float, int) { return btStone; });
    qel_refptr<Array3DYContainer<TOstrelData>> small(new Array3DYContainer<TOstrelData>);
    small->m_array.setSize(164, 99, 164);
    testsupport::LogCapture log;
    qel_refptr<CGenerateDataJob> job(new CGenerateDataJob(controller.get(), CIVector3(0, 2, 0), 0, small.get()));
    job->executeJob(0, 1);
    EXPECT_FALSE(job->isGenerated());
    EXPECT_TRUE(job->writeVoxels());
    EXPECT_EQ(generator->samples.load(), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("164 x 99 x 164"), std::string::npos) << log.lines[0];
}

TEST_F(GenerateDataJobTest, UniformCellsOfTheCoarseGridAreFilledWithoutAskingTheGenerator)
{
    const int kCoarseSamples = 33 * 33 * 19; // 20,691
    struct Case {
        const char* what;
        CIVector3 block;
        scenetest::FunctionTerrainGenerator::TypeAt typeAt;
        int64_t samples;
    };
    const Case cases[] = {
        {"above the terrain", {0, 10, 0}, [](int, float y, int) { return y < 100.0f ? btStone : 0; }, kCoarseSamples},
        // A thin gap between coarse samples is not seen.
        {"under the terrain", {0, 5, 0}, [](int, float y, int) { return y >= 322.0f && y < 323.0f ? 0 : btStone; },
         kCoarseSamples},
        // The cells around the surface (328 .. 332) are mixed; the voxels on
        // both sides of it are refined.
        {"at the surface", {0, 5, 0}, [](int, float y, int) { return y < 329.6f ? btStone : 0; },
         kCoarseSamples + 32 * 32 * 64 + 2 * 128 * 128 * 8},
    };
    for (const Case& c : cases) {
        scenetest::FunctionTerrainGenerator* g = useGenerator(c.typeAt);
        setNeighbours(c.block, true);
        qel_refptr<CGenerateDataJob> job = generate(c.block);
        ASSERT_TRUE(job->isGenerated()) << c.what;
        EXPECT_EQ(g->samples.load(), c.samples) << c.what;
        EXPECT_EQ(g->columns.load(), 129 * 129) << c.what;
    }
    // The thin gap stays stone; at the surface the voxel below it keeps its
    // full density, the refined one above takes the stone of its one solid
    // sub-sample with density byte 64 - 8.
    EXPECT_EQ(at(3, 328, 3).getType(), uint32_t(btStone));
    EXPECT_EQ(at(3, 328, 3).getData3() >> 24, 0u);
    EXPECT_EQ(at(3, 329, 3).getData3() >> 24, 0u);
    EXPECT_EQ(at(3, 330, 3).getType(), uint32_t(btStone));
    EXPECT_EQ(at(3, 330, 3).getData3() >> 24, 56u);
    EXPECT_EQ(at(3, 331, 3).getType(), 0u);
}

TEST_F(GenerateDataJobTest, RowsSharedWithAnIdleWorkerGiveTheSameBlock)
{
    // A wavy surface: every pass has work in every row.
    std::mutex mutex;
    std::condition_variable seen;
    std::set<std::thread::id> threads;
    auto note = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        seen.notify_all();
    };
    scenetest::FunctionTerrainGenerator* g = useGenerator([&](int x, float y, int z) {
        note();
        return y < 329.6f + 3.0f * std::sin(float(x) * 0.1f) + 2.0f * std::cos(float(z) * 0.13f) ? btStone : 0;
    });
    // Where asked, the owner's first column waits until another thread has
    // taken a row of the first pass (its helper was posted before the owner
    // took a row, and the pass has rows enough), whatever the timing.
    const std::thread::id owner = std::this_thread::get_id();
    std::atomic<bool> holdOwner{false};
    g->column = [&](int, int, TGeneratorSliceOutput&) {
        note();
        if (!holdOwner || std::this_thread::get_id() != owner)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        holdOwner = false;
        seen.wait_for(lock, std::chrono::seconds(120), [&] { return threads.size() > 1; });
    };
    const CIVector3 block(0, 5, 0);
    setNeighbours(block, true);
    auto cells = [&](const CGenerateDataJob& job) {
        std::vector<uint64_t> out;
        const CIntBox& box = job.getBox();
        for (int z = box.m_min.z; z < box.m_max.z; ++z)
            for (int x = box.m_min.x; x < box.m_max.x; ++x)
                for (int y = box.m_min.y; y < box.m_max.y; ++y) {
                    const TOstrelData c = at(x, y, z);
                    out.push_back(uint64_t(c.getType()) << 32 | c.getData3());
                }
        return out;
    };
    qel_refptr<CGenerateDataJob> alone = generate(block);
    ASSERT_TRUE(alone->isGenerated());
    const std::vector<uint64_t> expected = cells(*alone);
    const int64_t samples = generator->samples.exchange(0);
    threads.clear();

    qel_refptr<CThreadNormalJobQueue> helper(new CThreadNormalJobQueue(1));
    auto helperIdle = [&] {
        for (int i = 0; i < 5000 && (helper->getIdleWorkerCount() != 1 || helper->getQueuedCount() != 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return helper->getIdleWorkerCount() == 1 && helper->getQueuedCount() == 0;
    };
    ASSERT_TRUE(helperIdle());
    qel_refptr<CGenerateDataJob> shared = makeJob(block);
    auto helpers = std::make_shared<CGenerationHelpers>(std::vector<CThreadNormalJobQueue*>{helper.get(), nullptr});
    shared->setHelpers(helpers, nullptr);
    holdOwner = true;
    shared->executeJob(0, 1);
    ASSERT_TRUE(shared->isGenerated());
    EXPECT_EQ(cells(*shared), expected);
    EXPECT_EQ(generator->samples.load(), samples);
    EXPECT_EQ(threads.size(), 2u) << "the idle worker took rows";
    // Closed, the helpers are gone from the queue and none comes again.
    helpers->close();
    EXPECT_EQ(helper->getQueuedCount(), 0);
    generator->samples = 0;
    qel_refptr<CGenerateDataJob> afterClose = makeJob(block);
    afterClose->setHelpers(helpers, nullptr);
    threads.clear();
    afterClose->executeJob(0, 1);
    EXPECT_EQ(cells(*afterClose), expected);
    EXPECT_EQ(generator->samples.load(), samples);
    EXPECT_EQ(threads.size(), 1u);
}

TEST_F(GenerateDataJobTest, RefinedVoxelsTakeTheirDensityFromEightSubSamples)
{
    // Solid below 100.1: voxel 100 has five solid sub-samples (99.5 ..
    // 100.0), so N = 40 and its density byte is 24; voxel 99 lies inside.
    useGenerator([](int, float y, int) { return y < 100.1f ? btStone : 0; });
    setNeighbours(CIVector3(0, 1, 0), true);
    setRecords([](int, int, TGenerationInfo& g) { g.setSurfaceHeight(100); });
    generate(CIVector3(0, 1, 0));
    EXPECT_EQ(at(7, 100, 9).getType(), uint32_t(btStone));
    EXPECT_EQ(at(7, 100, 9).getData3() >> 24, 24u);
    EXPECT_EQ(at(7, 99, 9).getData3() >> 24, 0u);
    EXPECT_EQ(at(7, 101, 9).getType(), 0u);
}

TEST_F(GenerateDataJobTest, CubeBlocksGetNoDensityByteSinceTheirsNamesTheShapeObject)
{
    useGenerator([](int, float y, int) { return y < 100.1f ? btStone : 0; });
    setNeighbours(CIVector3(0, 1, 0), true);
    setRecords([](int, int, TGenerationInfo& g) { g.setSurfaceHeight(100); });
    ASSERT_TRUE(controller->getTables()->defineCubeBlock(CQelString(u"stone"), btStone, 1, nullptr));
    generate(CIVector3(0, 1, 0));
    for (int z = 0; z < 128; ++z)
        for (int x = 0; x < 128; ++x) {
            ASSERT_EQ(at(x, 100, z).getType(), uint32_t(btStone)) << x << " " << z;
            ASSERT_EQ(at(x, 100, z).getShapeMode(), 0u) << x << " " << z;
        }
    EXPECT_EQ(at(7, 101, 9).getType(), 0u);
}

TEST_F(GenerateDataJobTest, WaterFillsTheColumnsWaterBodyAndThickIceGivesABandAroundItsSurface)
{
    // Ground up to 100, water up to 120; a temperate climate (no ice from
    // the climate's ice level).
    const float kIce[] = {2.0f, 6.0f};
    for (const float ice : kIce) {
        scenetest::FunctionTerrainGenerator* g = useGenerator([](int, float y, int) { return y < 100.0f ? btStone : 0; });
        g->column = [ice](int, int, TGeneratorSliceOutput& out) {
            out.climate = out.climateValues.climate = 0.5f;
            out.climateValues.scaledValue9 = ice;
        };
        setNeighbours(CIVector3(0, 1, 0), true);
        setRecords([](int, int, TGenerationInfo& r) {
            r.setSurfaceHeight(100);
            r.setWaterTop(120);
        });
        generate(CIVector3(0, 1, 0));
        for (int y = 96; y < 128; ++y) {
            const TOstrelData c = at(20, y, 30);
            const bool band = ice > 2.0f && y >= 116 && y <= 122;
            // Voxel 100 is half solid (its lower four sub-samples): stone with
            // density byte 32, under water.
            const uint32_t type = y <= 100 ? uint32_t(btStone) : band ? 8u : 0u;
            const uint32_t water = (y >= 100 && y <= 120) ? 15u : 0u;
            EXPECT_EQ(c.getType(), type) << "ice " << ice << " y " << y;
            EXPECT_EQ(c.getWaterAmount(), water) << "ice " << ice << " y " << y;
        }
        EXPECT_EQ(at(20, 100, 30).getData3() >> 24, 32u);
    }
}

TEST_F(GenerateDataJobTest, DryColumnsBesideAWaterBodyGetAStoneWallUpToItsSurface)
{
    // Ground up to 100 everywhere; only the columns x = 9 hold water, up to
    // 120. Their dry neighbours get stone up to the water surface.
    useGenerator([](int, float y, int) { return y < 100.0f ? btStone : 0; });
    setNeighbours(CIVector3(0, 1, 0), true);
    setRecords([](int x, int, TGenerationInfo& r) {
        r.setSurfaceHeight(100);
        r.setWaterTop(x == 9 ? 120 : 0);
    });
    generate(CIVector3(0, 1, 0));
    for (const int x : {8, 10}) {
        EXPECT_EQ(at(x, 105, 40).getType(), uint32_t(btStone)) << x;
        EXPECT_EQ(at(x, 120, 40).getType(), uint32_t(btStone)) << x;
        EXPECT_EQ(at(x, 121, 40).getType(), 0u) << x;
    }
    EXPECT_EQ(at(9, 105, 40).getType(), 0u);
    EXPECT_EQ(at(9, 105, 40).getWaterAmount(), 15u);
    EXPECT_EQ(at(11, 105, 40).getType(), 0u);
    EXPECT_EQ(at(11, 105, 40).getWaterAmount(), 0u);
}

TEST_F(GenerateDataJobTest, StoneTurnsToSandstoneUnderTheHotGroundAndToIceDownFromTheSurfaceInTheCold)
{
    struct Case {
        float climate;
        int firstChanged; // stone from here up to the surface changes
        uint32_t type;
    };
    // Cold 0.05: the ice level lies 0.05 x 800 = 40 below the surface at 100;
    // hot 0.9 on land, without soil: 8 voxels of sandstone.
    const Case cases[] = {{0.05f, 60, 8u}, {0.9f, 92, 34u}};
    for (const Case& c : cases) {
        scenetest::FunctionTerrainGenerator* g = useGenerator([](int, float y, int) { return y < 100.0f ? btStone : 0; });
        g->column = [c](int, int, TGeneratorSliceOutput& out) {
            out.climate = out.climateValues.climate = c.climate;
            out.climateValues.landFactor = 1.0f;
        };
        setNeighbours(CIVector3(0, 1, 0), true);
        setRecords([](int, int, TGenerationInfo& r) { r.setSurfaceHeight(100); });
        generate(CIVector3(0, 1, 0));
        for (int y = 64; y < 100; ++y)
            EXPECT_EQ(at(30, y, 60).getType(), y >= c.firstChanged ? c.type : uint32_t(btStone))
                << c.climate << " " << y;
    }
}

TEST_F(GenerateDataJobTest, ObjectsOfTheSurroundingRecordsDrawInStableOrderAndUnknownIdsAreLeftOutWithOneLine)
{
    useGenerator([](int, float y, int) { return y < 100.0f ? btStone : 0; });
    setNeighbours(CIVector3(0, 1, 0), true);
    // In the record on the left, at its last column: drawn into this block's
    // buffer; at its first column: too far away.
    addPlant(5, 42);
    std::vector<TObjectGenInfo> left = {placed(5, 127, 99, 10), placed(5, 0, 99, 10)};
    // Thirty objects of equal priority at one voxel of the block's own record:
    // the last one listed is drawn last.
    std::vector<TObjectGenInfo> own;
    for (int i = 0; i < 30; ++i) {
        addPlant(100 + i, 200 + i);
        own.push_back(placed(100 + i, 40, 99, 50));
    }
    own.push_back(placed(77, 41, 99, 50)); // nobody registered 77
    own.push_back(placed(78, 42, 99, 50));
    controller->buildDistributionLevels();
    column(-1, 0)->objectInfo().append(left.data(), int(left.size()));
    column(0, 0)->objectInfo().append(own.data(), int(own.size()));

    testsupport::LogCapture log;
    qel_refptr<CGenerateDataJob> job = generate(CIVector3(0, 1, 0));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("2 placed objects without a registered object"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("first id 77"), std::string::npos);
    EXPECT_EQ(job->getObjectCount(), 32);
    EXPECT_EQ(job->getPostElements().size(), 32u);
    EXPECT_EQ(at(-1, 100, 10).getType(), 42u);
    EXPECT_EQ(at(40, 100, 50).getType(), 229u);
    EXPECT_EQ(at(41, 100, 50), at(45, 100, 50)) << "the half solid ground voxel";
}

TEST_F(GenerateDataJobTest, TheWrittenBlockIsInTheStorageAndNeighboursThatAreGeneratedKeepTheirCells)
{
    useGenerator([](int x, float y, int) { return y < 90.0f + float(x & 7) ? btStone : 0; });
    const CIVector3 b(0, 1, 0);
    setNeighbours(b, true);
    controller->getHeightSegment(CIVector3(1, 1, 0))->setGenerated(false);
    // A cell the neighbour on the left already has, and one in the margin of
    // the ungenerated neighbour on the right that is not unknown any more.
    storage()->setSingleData(generationBlockBox(CIVector3(-1, 1, 0), 1024), TOstrelData(3, 0, 0));
    controller->setVoxel(CIVector3(130, 95, 5), TOstrelData(4, 0, 0));
    for (bool fast : {false, true}) {
        qel_refptr<CGenerateDataJob> job = generate(b);
        job->setFastRecalc(fast);
        int rounds = 0;
        while (!job->writeVoxels() && rounds++ < 100000)
            storage()->runBackgroundTraversal(100000, 1.0);
        EXPECT_LT(rounds, 100000);
        for (const CIVector3 p : {CIVector3(0, 64, 0), CIVector3(5, 95, 7), CIVector3(127, 97, 127),
                                  CIVector3(130, 91, 5), CIVector3(143, 127, 127)})
            EXPECT_EQ(controller->getVoxel(p), at(p.x, p.y, p.z)) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(controller->getVoxel(CIVector3(130, 95, 5)).getType(), 4u) << "fill-only";
        EXPECT_EQ(controller->getVoxel(CIVector3(-1, 80, 5)).getType(), 3u) << "outside the box";
        EXPECT_EQ(controller->getVoxel(CIVector3(144, 80, 5)).getType(), 7u) << "beyond the growth";
    }
}


// The fast recalculation handed to the job's own queue stores what the
// main thread's computes; a margin cell that an edit changes between the
// hand-off and the write has the data computed again with the new cell, on
// the queue's thread too. Without a queue it is computed at the first call.
TEST_F(GenerateDataJobTest, TheFastRecalculationOnTheWorkersQueueStoresWhatTheMainThreadsDoes)
{
    const CIVector3 b(0, 1, 0);
    qel_refptr<CThreadNormalJobQueue> queue = new CThreadNormalJobQueue(1);
    const CIVector3 margin(-1, 95, 5); // in the generated neighbour on the left
    struct Case {
        const char* name;
        bool onQueue;
        bool edit;
        int place;
    } cases[] = {{"main thread", false, false, 3}, {"queue", true, false, 1}, {"queue, edited margin", true, true, 1}};
    std::vector<std::vector<SPropertyRecord>> records;
    int world = 0;
    for (const Case& c : cases) {
        openNewWorld(("maps/Q" + std::to_string(++world) + ".ozemap").c_str());
        ASSERT_TRUE(controller->getTables()->defineTerrainBlock(CQelString(u"stone"), btStone, 1, nullptr));
        for (const CIVector2 bs : {CIVector2(-1, -1), CIVector2(0, -1), CIVector2(-1, 0), CIVector2(0, 0)})
            controller->createTerrainSegment(bs);
        useGenerator([](int x, float y, int z) { return y < 90.0f + float((x * 3 + z) % 11) * 0.5f ? btStone : 0; });
        setNeighbours(b, true);
        controller->setVoxel(margin, TOstrelData(c.edit ? 4 : 3, 0, 0));
        storage()->runBackgroundTraversal(100000000, 10.0);
        qel_refptr<CGenerateDataJob> job = generate(b);
        job->setFastRecalc(true);
        if (c.onQueue)
            job->setHelpers(nullptr, queue.get());
        if (!job->writeVoxels()) {
            EXPECT_EQ(job->isRecalcRunning() || job->getRecalcPlace() == 0, c.onQueue) << c.name;
            EXPECT_TRUE(job->isWriteReading() || !job->isRecalcRunning()) << c.name << ": the buffer is in use";
        }
        if (c.edit) {
            // The edit lands after the copy; the stored cell is the one
            // written before it, which the main thread's case read.
            controller->setVoxel(margin, TOstrelData(3, 0, 0));
            storage()->runBackgroundTraversal(100000000, 10.0);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool written = false;
        while (!(written = job->writeVoxels()) && std::chrono::steady_clock::now() < until)
            if (job->isRecalcRunning())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
                storage()->runBackgroundTraversal(100000, 1.0);
        ASSERT_TRUE(written) << c.name;
        EXPECT_EQ(job->getRecalcPlace(), c.place) << c.name;
        EXPECT_FALSE(job->isWriteReading()) << c.name;
        COzeRootNode* root = dynamic_cast<COzeVoxelStorage*>(storage())->getRoot();
        CIntBox box = job->getBox();
        box.expandSize(1, 1, 1);
        std::vector<SPropertyRecord>& stored = records.emplace_back();
        for (int z = box.m_min.z; z < box.m_max.z; z += 3)
            for (int y = 80; y < 104; ++y)
                for (int x = box.m_min.x; x < box.m_max.x; x += 3) {
                    TOstrelData cell;
                    SPropertyRecord record;
                    root->lookupVoxel(CIVector3(x, y, z), &cell, &record, 1);
                    stored.push_back(record);
                }
    }
    ASSERT_EQ(records.size(), 3u);
    for (size_t k = 1; k < records.size(); ++k) {
        ASSERT_EQ(records[k].size(), records[0].size());
        int differing = 0;
        for (size_t i = 0; i < records[0].size(); ++i) {
            const SPropertyRecord& a = records[0][i];
            const SPropertyRecord& o = records[k][i];
            differing += a.m_updateFlags0 != o.m_updateFlags0 || a.m_shapeClass != o.m_shapeClass ||
                         a.m_density != o.m_density;
        }
        EXPECT_EQ(differing, 0) << cases[k].name;
    }
}

// A generated block written with the fast recalculation and without it
// (the default) stores the same cells and classes, the same flags apart
// from the reduction's marks (0x0021: the fast engine marks with bit 0
// whatever the write's mark flag, and its level-0 surface search only lists
// neighbours), the same summary flags on nodes of edge 4 and up (below, a
// voxel's record may be the node the two fold it into), densities on the
// same side of 2.0, and the same densities on nodes of edge 32 and 64.
// Below that the two may differ: where the marks differ, one folds a cube
// into its parent (the parent's mean, within the fold's tolerance of 0.1)
// and the other keeps its parts, so a look-up of a cube of edge 1 to 16
// meets the parent's mean in one and the cube's own in the other; the
// means over the parent agree. Over ridged, hilly and stepped ground, with
// the block's neighbours generated and with the box grown towards
// ungenerated ones.
TEST_F(GenerateDataJobTest, TheFastRecalculationStoresTheCellsClassesAndFlagsOfTheDefaultOne)
{
    using TypeAt = scenetest::FunctionTerrainGenerator::TypeAt;
    struct Case {
        const char* name;
        TypeAt typeAt;
        bool neighboursGenerated;
    };
    const Case cases[] = {
        {"saw teeth", [](int x, float y, int z) { return y < 90.0f + float((x * 3 + z) % 23) * 0.7f ? btStone : 0; },
         true},
        {"hills, grown box",
         [](int x, float y, int z) {
             return y < 96.0f + 20.0f * std::sin(float(x) * 0.07f) * std::cos(float(z) * 0.05f) ? btStone : 0;
         },
         false},
        {"steps", [](int x, float y, int z) { return y < 80.0f + float((x / 9) * 3 + (z / 13) * 2) ? btStone : 0; },
         true},
    };
    struct Stored {
        int edge;
        TOstrelData cell;
        SPropertyRecord record;
    };
    constexpr uint16_t kMarks = 0x21;
    int world = 0;
    for (const Case& c : cases) {
        std::vector<Stored> stored[2];
        for (const bool fast : {false, true}) {
            openNewWorld(("maps/F" + std::to_string(++world) + ".ozemap").c_str());
            ASSERT_TRUE(controller->getTables()->defineTerrainBlock(CQelString(u"stone"), btStone, 1, nullptr));
            for (const CIVector2 bs : {CIVector2(-1, -1), CIVector2(0, -1), CIVector2(-1, 0), CIVector2(0, 0)})
                controller->createTerrainSegment(bs);
            useGenerator(c.typeAt);
            setNeighbours(CIVector3(0, 1, 0), c.neighboursGenerated);
            qel_refptr<CGenerateDataJob> job = generate(CIVector3(0, 1, 0));
            job->setFastRecalc(fast);
            int rounds = 0;
            while (!job->writeVoxels() && rounds++ < 100000)
                storage()->runBackgroundTraversal(100000, 1.0);
            ASSERT_LT(rounds, 100000) << c.name;
            COzeRootNode* root = dynamic_cast<COzeVoxelStorage*>(storage())->getRoot();
            CIntBox box = job->getBox();
            box.expandSize(2, 2, 2);
            for (int edge = 1; edge <= 64; edge *= 2)
                for (int z = box.m_min.z & ~(edge - 1); z < box.m_max.z; z += edge)
                    for (int y = box.m_min.y & ~(edge - 1); y < box.m_max.y; y += edge)
                        for (int x = box.m_min.x & ~(edge - 1); x < box.m_max.x; x += edge) {
                            Stored s{edge, {}, {}};
                            root->lookupVoxel(CIVector3(x, y, z), &s.cell, &s.record, edge);
                            stored[fast].push_back(s);
                        }
        }
        ASSERT_EQ(stored[0].size(), stored[1].size()) << c.name;
        int faults = 0;
        for (size_t i = 0; i < stored[0].size(); ++i) {
            const Stored& d = stored[0][i];
            const SPropertyRecord& r = d.record;
            const SPropertyRecord& o = stored[1][i].record;
            if (d.cell == stored[1][i].cell && r.m_shapeClass == o.m_shapeClass &&
                (r.m_updateFlags0 & ~kMarks) == (o.m_updateFlags0 & ~kMarks) &&
                (d.edge < 4 || (r.m_updateFlags1 & ~kMarks) == (o.m_updateFlags1 & ~kMarks)) &&
                (r.m_density > 2.0f) == (o.m_density > 2.0f) && (d.edge < 32 || r.m_density == o.m_density))
                continue;
            if (++faults <= 3)
                ADD_FAILURE() << c.name << ": record " << i << " of edge " << d.edge << ": flags " << r.m_updateFlags0
                              << "/" << r.m_updateFlags1 << " vs " << o.m_updateFlags0 << "/" << o.m_updateFlags1
                              << ", class " << r.m_shapeClass << " vs " << o.m_shapeClass << ", density "
                              << r.m_density << " vs " << o.m_density;
        }
        EXPECT_EQ(faults, 0) << c.name;
    }
}

// The job summarises the uniform cubes of its box on the worker, and the
// write gives the storage's single leaves of those cubes their value as it
// is; the stored world must be what writing every cell gives, byte for byte
// (cells, leaves, property trees and derived data), with the block's box
// alone (cells taken directly) and grown into ungenerated neighbours (only
// unknown cells replaced), and with cells of type 36 (which keep the old
// cell where cells are taken directly).
TEST_F(GenerateDataJobTest, ABlockWrittenThroughItsCubeSummaryIsStoredAsWhenEveryCellIsWritten)
{
    struct Case {
        const char* name;
        bool neighboursGenerated;
        bool keepBand;
    };
    const Case cases[] = {{"the block's box", true, false},
                          {"grown into its neighbours", false, false},
                          {"with a band of type 36", false, true}};
    int world = 0;
    for (const Case& c : cases) {
        std::vector<std::string> streams[2];
        for (int summarised = 0; summarised < 2; ++summarised) {
            const std::string map = "maps/W" + std::to_string(++world) + ".ozemap";
            openNewWorld(map.c_str());
            ASSERT_TRUE(controller->getTables()->defineTerrainBlock(CQelString(u"stone"), btStone, 1, nullptr));
            for (const CIVector2 bs : {CIVector2(-1, -1), CIVector2(0, -1), CIVector2(-1, 0), CIVector2(0, 0)})
                controller->createTerrainSegment(bs);
            const bool band = c.keepBand;
            useGenerator([band](int x, float y, int z) {
                if (band && y >= 72.0f && y < 88.0f && x < 64)
                    return 36;
                return y < 90.0f + float((x + z) & 7) ? btStone : 0;
            });
            const CIVector3 b(0, 1, 0);
            setNeighbours(b, c.neighboursGenerated);
            Array3DYContainer<TOstrelData>* buffer = controller->getWorker(0).buffer.get();
            qel_refptr<Array3DYContainer<TOstrelData>> plain;
            if (!summarised) {
                plain = new Array3DYContainer<TOstrelData>();
                plain->m_array.setSize(buffer->m_array.width(), buffer->m_array.height(), buffer->m_array.depth());
                buffer = plain.get();
            }
            qel_refptr<CGenerateDataJob> job(new CGenerateDataJob(controller.get(), b, 0, buffer));
            job->executeJob(0, 1);
            ASSERT_TRUE(job->isGenerated()) << c.name;
            if (summarised) {
                auto* box = dynamic_cast<CSummarisedVoxelBox*>(buffer);
                ASSERT_TRUE(box) << c.name;
                const std::shared_ptr<const SCubeSummary> summary = box->summary();
                ASSERT_TRUE(summary) << c.name;
                TOstrelData air, stone;
                ASSERT_TRUE(summary->uniformCube(CIVector3(0, 120, 0), &air)) << c.name;
                EXPECT_EQ(air.getType(), 0u);
                ASSERT_TRUE(summary->uniformCube(CIVector3(64, 64, 64), &stone)) << c.name;
                EXPECT_EQ(stone.getType(), uint32_t(btStone));
                TOstrelData surface;
                EXPECT_FALSE(summary->uniformCube(CIVector3(0, 88, 0), &surface)) << c.name;
            }
            int rounds = 0;
            while (!job->writeVoxels() && rounds++ < 100000)
                storage()->runBackgroundTraversal(100000, 1.0);
            ASSERT_LT(rounds, 100000) << c.name;
            std::vector<CIVector2> bigSegments;
            storage()->listBigSegments(bigSegments);
            for (const CIVector2& bs : bigSegments) {
                qel_refptr<CMemoryStream> bytes(new CMemoryStream);
                ASSERT_EQ(storage()->writeSegment(bs, bytes.get()), 0);
                streams[summarised].emplace_back(reinterpret_cast<const char*>(bytes->getData()),
                                                 size_t(bytes->getSize()));
            }
        }
        ASSERT_EQ(streams[0].size(), 4u) << c.name;
        ASSERT_EQ(streams[0].size(), streams[1].size()) << c.name;
        for (size_t i = 0; i < streams[0].size(); ++i)
            EXPECT_TRUE(streams[0][i] == streams[1][i]) << c.name << ": big segment " << i;
    }
}

TEST(SummarisedVoxelBox, AnswersOnlyForWholeUniformCubesOfTheCellsItSummarised)
{
    qel_refptr<CSummarisedVoxelBox> box(new CSummarisedVoxelBox());
    box->m_array.setSize(20, 20, 20);
    box->m_origin = CIVector3(-10, 0, -2);
    for (int z = 0; z < 20; ++z)
        for (int x = 0; x < 20; ++x)
            for (int y = 0; y < 20; ++y)
                box->m_array.get(x, y, z) = TOstrelData(y < 8 ? 5u : 0u, 0, 0);
    box->m_array.get(9, 3, 9) = TOstrelData(5, 1, 0); // the cube (-8, 0, 0) then holds two values
    // The cells' columns, swept as a generation job sweeps them.
    auto summarise = [&](const CIntBox& region) {
        CCubeSummaryBuilder builder(box.get(), region);
        const CIVector3& o = box->m_origin;
        for (int z = 0; z < 20; ++z)
            for (int x = 0; x < 20; ++x)
                builder.column(o.x + x, o.z + z, box->m_array.column(x, z) - o.y);
        builder.finish();
    };
    auto uniformCube = [&](const CIVector3& corner, TOstrelData* value) {
        const std::shared_ptr<const SCubeSummary> summary = box->summary();
        return summary && summary->uniformCube(corner, value);
    };
    TOstrelData v;
    EXPECT_FALSE(uniformCube(CIVector3(0, 0, 0), &v)) << "no summary yet";
    summarise(CIntBox(-100, -100, -100, 100, 100, 100));
    ASSERT_TRUE(box->summary());
    // Whole cubes inside the array: x -8 and 0, y 0 and 8, z 0 and 8.
    ASSERT_TRUE(uniformCube(CIVector3(0, 0, 8), &v));
    EXPECT_EQ(v, TOstrelData(5, 0, 0));
    ASSERT_TRUE(uniformCube(CIVector3(-8, 8, 0), &v));
    EXPECT_EQ(v, TOstrelData());
    EXPECT_FALSE(uniformCube(CIVector3(-8, 0, 0), &v)) << "two values";
    EXPECT_FALSE(uniformCube(CIVector3(-16, 0, 0), &v)) << "partly outside the array";
    EXPECT_FALSE(uniformCube(CIVector3(0, 16, 0), &v)) << "partly outside the array";
    EXPECT_FALSE(uniformCube(CIVector3(0, 4, 0), &v)) << "not a cube's corner";
    // Only cubes wholly inside the summarised box count.
    summarise(CIntBox(0, 0, 0, 8, 8, 12));
    EXPECT_TRUE(uniformCube(CIVector3(0, 0, 0), &v));
    EXPECT_FALSE(uniformCube(CIVector3(0, 0, 8), &v));
    // Moved or dropped, the summary answers nothing.
    box->m_origin = CIVector3(-10, 0, -1);
    EXPECT_FALSE(uniformCube(CIVector3(0, 0, 0), &v));
    box->m_origin = CIVector3(-10, 0, -2);
    EXPECT_TRUE(uniformCube(CIVector3(0, 0, 0), &v));
    box->dropSummary();
    EXPECT_FALSE(uniformCube(CIVector3(0, 0, 0), &v));
}

TEST(SimpleGenerator, AnswersHeightsFromTheCopiedRecordsAndTheWorldHeightElsewhere)
{
    std::vector<TGenerationInfo> grids[9];
    // Records (-1, 0) and (1, 0) around the block's record (0, 0).
    for (const int i : {3, 5}) {
        grids[i].resize(kGrid);
        for (int x = 0; x < 128; ++x)
            for (int z = 0; z < 128; ++z)
                grids[i][size_t(x) * 128 + size_t(z)].setSurfaceHeight(uint32_t(i * 200 + x * 4 + z));
    }
    CSimpleGenerator creator(grids, CIVector2(-1, -1), 4, 1024);
    EXPECT_EQ(creator.getVoxelHeight(-1, 0, 5), 600 + 127 * 4 + 5); // record -1, offset 127
    EXPECT_EQ(creator.getVoxelHeight(128, 0, 5), 1000 + 5);         // record 1, offset 0
    EXPECT_EQ(creator.getVoxelHeight(-128, 0, 0), 600);
    EXPECT_EQ(creator.getVoxelHeight(5, 0, 5), 1024) << "a missing record";
    EXPECT_EQ(creator.getVoxelHeight(300, 0, 5), 1024) << "beyond the records";
    EXPECT_FLOAT_EQ(creator.getHeight(CVector3(-0.1f, 0.0f, 1.25f)), float(600 + 127 * 4 + 5) / 4.0f);
    EXPECT_FLOAT_EQ(creator.getHeight(CVector3(32.0f, 0.0f, 1.25f)), float(1000 + 5) / 4.0f);
    EXPECT_FLOAT_EQ(creator.getHeight(CVector3(10.0f, 0.0f, 10.0f)), 256.0f);
    qel_refptr<COstrelSimplePlantEntity> plant(new COstrelSimplePlantEntity());
    EXPECT_TRUE(creator.addObject(plant.get(), 3, CVector3(1, 2, 3))) << "accepted and recorded nowhere";
    EXPECT_EQ(columnRecordOf(-1), -1);
    EXPECT_EQ(columnOffsetOf(-1), 127);
    EXPECT_EQ(columnRecordOf(128), 1);
    EXPECT_EQ(columnOffsetOf(128), 0);
}

TEST(ColumnCopy, UnpacksPackedAndOpenGridsAndObjectListsAndRefusesDamagedBytes)
{
    ZipArray2D<TGenerationInfo> grid;
    grid.setSize(128, 128);
    for (int x = 0; x < 128; ++x)
        grid.get(x, 9).setSurfaceHeight(uint32_t(x + 1));
    ZipArray<TObjectGenInfo> list;
    TObjectGenInfo objects[2];
    objects[0].word = 0x00050003u;
    objects[1].x = 127;
    list.append(objects, 2);
    for (const bool packed : {false, true}) {
        if (packed) {
            ASSERT_TRUE(grid.compress());
        }
        SFarColumnCopy copy;
        copy.copyCells(grid);
        copy.copyObjects(list);
        EXPECT_EQ(copy.state, packed ? 3 : 1);
        std::vector<TGenerationInfo> cells;
        ASSERT_TRUE(copy.unpack(cells));
        ASSERT_EQ(cells.size(), size_t(kGrid));
        EXPECT_EQ(cells[size_t(40) * 128 + 9].surfaceHeight(), 41u);
        std::vector<TObjectGenInfo> read;
        ASSERT_TRUE(copy.unpackObjects(read));
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].word, 0x00050003u);
        EXPECT_EQ(read[1].x, 127);
        if (packed) {
            // Bytes that do not give exactly the records: none.
            copy.bytes.resize(copy.bytes.size() / 2);
            EXPECT_FALSE(copy.unpack(cells));
            EXPECT_EQ(cells[size_t(40) * 128 + 9].surfaceHeight(), 0u);
            copy.objectCount = 3;
            EXPECT_FALSE(copy.unpackObjects(read));
            EXPECT_TRUE(read.empty());
        }
    }
    // A grid of another size counts as absent.
    ZipArray2D<TGenerationInfo> other;
    other.setSize(64, 128);
    SFarColumnCopy copy;
    copy.copyCells(other);
    EXPECT_FALSE(copy.present);
}

// The cache of unpacked records is counted and goes back to the memory
// watch: an entry no reader found or kept since the last idle drop goes at
// the next one, every entry at a full drop; a full cache counts only what it
// holds.
TEST(ColumnCopy, TheCacheOfUnpackedRecordsIsCountedAndGivenBackWhenIdle)
{
    constexpr int64_t kCells = int64_t(kGrid) * int64_t(sizeof(TGenerationInfo));
    auto packedCopy = [](uint32_t height) {
        ZipArray2D<TGenerationInfo> grid;
        grid.setSize(128, 128);
        grid.get(3, 4).setSurfaceHeight(height);
        EXPECT_TRUE(grid.compress());
        SFarColumnCopy copy;
        copy.copyCells(grid);
        return copy;
    };
    dropUnpackedColumns();
    ASSERT_EQ(unpackedColumnCacheBytes(), 0);
    SFarColumnCopy copy = packedCopy(7);
    std::vector<TGenerationInfo> cells;
    ASSERT_TRUE(copy.unpack(cells));
    const int64_t one = unpackedColumnCacheBytes();
    EXPECT_GE(one, kCells + int64_t(copy.bytes.size()));
    EXPECT_EQ(dropIdleUnpackedColumns(), 0) << "kept since the last drop";
    ASSERT_TRUE(copy.unpack(cells)); // found
    EXPECT_EQ(dropIdleUnpackedColumns(), 0) << "found since the last drop";
    EXPECT_EQ(dropIdleUnpackedColumns(), one);
    EXPECT_EQ(unpackedColumnCacheBytes(), 0);
    ASSERT_TRUE(copy.unpack(cells));
    EXPECT_EQ(cells[size_t(3) * 128 + 4].surfaceHeight(), 7u);
    EXPECT_EQ(dropUnpackedColumns(), one);
    EXPECT_EQ(unpackedColumnCacheBytes(), 0);

    // 130 records into a cache of 128.
    int64_t largest = 0;
    for (uint32_t h = 1; h <= 130; ++h) {
        SFarColumnCopy other = packedCopy(h);
        largest = std::max(largest, int64_t(other.bytes.capacity()));
        ASSERT_TRUE(other.unpack(cells));
    }
    const int64_t held = unpackedColumnCacheBytes();
    EXPECT_GE(held, 128 * kCells);
    EXPECT_LE(held, 128 * (kCells + largest));
    EXPECT_EQ(dropUnpackedColumns(), held);
    EXPECT_EQ(unpackedColumnCacheBytes(), 0);

    // A copy gives its bytes back once it is unpacked and stays present.
    copy.releaseBytes();
    EXPECT_EQ(copy.bytes.capacity(), 0u);
    EXPECT_TRUE(copy.present);
}

// The streaming budget's share of the cache: its trim drops the records used
// longest ago first, and within a room the cache grows no further (a new
// record takes an old one's place; with no room for one, none is kept).
TEST(ColumnCopy, TheCacheKeepsToItsRoomAndItsTrimDropsTheRecordsUsedLongestAgo)
{
    std::vector<TGenerationInfo> cells;
    std::vector<SFarColumnCopy> copies;
    for (uint32_t h = 1; h <= 4; ++h) {
        ZipArray2D<TGenerationInfo> grid;
        grid.setSize(128, 128);
        grid.get(3, 4).setSurfaceHeight(h);
        ASSERT_TRUE(grid.compress());
        copies.emplace_back();
        copies.back().copyCells(grid);
    }
    // A cached record is found without keeping anything new: the cache's
    // bytes stay as they were (a missing one is unpacked and kept again).
    const auto found = [&](int i) {
        const int64_t before = unpackedColumnCacheBytes();
        return copies[size_t(i)].unpack(cells) && unpackedColumnCacheBytes() == before &&
               cells[size_t(3) * 128 + 4].surfaceHeight() == uint32_t(i + 1);
    };
    dropUnpackedColumns();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(copies[size_t(i)].unpack(cells));
    const int64_t three = unpackedColumnCacheBytes();
    ASSERT_TRUE(copies[0].unpack(cells)); // the first used again: the second is now the oldest
    EXPECT_EQ(trimUnpackedColumns(three - 1), three / 3);
    EXPECT_TRUE(found(0));
    EXPECT_TRUE(found(2));
    EXPECT_FALSE(found(1)) << "the record used longest ago went";

    const int64_t room = unpackedColumnCacheBytes() + three / 6; // three records, and half of one more
    setUnpackedColumnCacheRoom(room);
    ASSERT_TRUE(copies[3].unpack(cells));
    EXPECT_LE(unpackedColumnCacheBytes(), room) << "at its room a new record replaces one";
    EXPECT_TRUE(found(3)) << "the new record is kept";
    setUnpackedColumnCacheRoom(0);
    dropUnpackedColumns();
    ASSERT_TRUE(copies[1].unpack(cells));
    EXPECT_EQ(unpackedColumnCacheBytes(), 0) << "no room, nothing kept";
    setUnpackedColumnCacheRoom(-1);
    ASSERT_TRUE(copies[1].unpack(cells));
    EXPECT_GT(unpackedColumnCacheBytes(), 0);
    dropUnpackedColumns();
}

// Copies of records packed by zlib itself: the records are zlib's unpacking
// of exactly the copy's bytes, whichever copies of the same or other bytes
// were unpacked before (also on other threads, and after more grids than are
// kept), and damaged bytes are refused every time, even where the intact
// bytes were unpacked just before.
TEST(ColumnCopy, UnpacksEveryCopyToZlibsRecordsOfItsOwnBytes)
{
    constexpr size_t kBytes = size_t(kGrid) * sizeof(TGenerationInfo);
    auto packed = [&](uint32_t seed) {
        std::vector<TGenerationInfo> cells(static_cast<size_t>(kGrid));
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i].word[i % 6] = uint32_t((i * 2654435761u) >> (seed % 7 + 20)) + seed;
        SFarColumnCopy copy;
        copy.present = true;
        copy.state = 3;
        const std::vector<unsigned char> bytes = scenetest::zlibBytes(cells.data(), kBytes, int(seed % 9) + 1);
        copy.bytes.assign(bytes.begin(), bytes.end());
        return copy;
    };
    auto zlibCells = [&](const SFarColumnCopy& copy) {
        std::vector<uint8_t> out(kBytes);
        uLongf length = uLongf(kBytes);
        EXPECT_EQ(uncompress(out.data(), &length, copy.bytes.data(), uLong(copy.bytes.size())), Z_OK);
        return out;
    };
    auto same = [&](const SFarColumnCopy& copy) {
        std::vector<TGenerationInfo> cells;
        if (!copy.unpack(cells) || cells.size() != size_t(kGrid))
            return false;
        return std::memcmp(cells.data(), zlibCells(copy).data(), kBytes) == 0;
    };
    std::vector<SFarColumnCopy> copies;
    // Other bytes for every seed, twice as many grids as are kept.
    for (uint32_t seed = 0; seed < 260; ++seed)
        copies.push_back(packed(seed));
    for (int round = 0; round < 2; ++round)
        for (const SFarColumnCopy& copy : copies)
            ASSERT_TRUE(same(copy));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 60; ++k)
                if (!same(copies[size_t((k * 7 + t * 13) % 24)]))
                    ++wrong;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);

    const struct {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    } damages[] = {
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"a flipped byte inside", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 0x40; }},
        {"a wrong check sum", [](std::vector<uint8_t>& b) { b.back() ^= 1; }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        ASSERT_TRUE(same(copies[3]));
        SFarColumnCopy damaged = copies[3];
        damage.damage(damaged.bytes);
        for (int time = 0; time < 2; ++time) {
            std::vector<TGenerationInfo> cells;
            EXPECT_FALSE(damaged.unpack(cells));
            ASSERT_EQ(cells.size(), size_t(kGrid));
            EXPECT_EQ(cells[size_t(kGrid) / 3].word[0], 0u);
        }
    }
}
