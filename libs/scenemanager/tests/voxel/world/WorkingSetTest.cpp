// The controller's tick and working set: budget and slow step, the refine
// scan, the start-up phase with the flat generator behind the real
// generation jobs, big segments read in the background, meshing by two
// workers, teleporting, unloading and random positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "engine/DeferredVertexBlaster.h"
#include "io/ScratchFile.h"
#include "math/Numeric.h"
#include "scene/Instance.h"
#include "scene/Mesh.h"
#include "support/FlatTerrainGenerator.h"
#include "support/FunctionTerrainGenerator.h"
#include "support/HeldPoolWorker.h"
#include "support/RecordingDebugTarget.h"
#include "support/RecordingTriangleSender.h"
#include "support/TerrainRendererFixture.h"
#include "support/VoxelWorldFixture.h"
#include "support/WorkingSetBlockJob.h"
#include "system/HandClock.h"
#include "voxel/CompressedNode.h"
#include "voxel/PropertyTree.h"
#include "voxel/far/FarData.h"
#include "voxel/far/FarMeshJob.h"
#include "voxel/generate/GenerateDataJob.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/MeshDataJob.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/mesh/Painter.h"
#include "voxel/query/VoxelRay.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelJobs.h"
#include "voxel/types/MaterialTypes.h"
#include "voxel/world/OstrelPlayer.h"
#include "voxel/world/SegmentData.h"

namespace {

using scenetest::blockText;

// The first air voxel of the flat ground: a block border, so every block is
// of one value (fast to write); the start-up test uses a surface inside a
// block.
constexpr int kSurface = 128;
constexpr int kInnerSurface = 100;

class WorkingSetTest : public scenetest::VoxelWorldFixture {
protected:
    void SetUp() override
    {
        VoxelWorldFixture::SetUp();
        listener->workerJobs = true;
        generator = new scenetest::FlatTerrainGenerator(kSurface);
        controller->setTerrainGenerator(generator.get());
    }
    // A new world of the given half sizes in columns.
    void openWorld(int half, const char* name)
    {
        controller->setHalfWidth(half);
        controller->setHalfHeight(half);
        ASSERT_EQ(controller->loadWorld(path(name)), 1);
        controller->setTerrainGenerator(generator.get());
    }
    qel_refptr<COstrelPlayer> playerAt(const CVector3& p)
    {
        qel_refptr<COstrelPlayer> player = controller->createPlayer();
        player->setTracksFarView(false);
        player->setPosition(p, CVector3(1, 0, 0));
        return player;
    }
    // runWorkingSet(false) until it says the phase is over (a bounded loop).
    int startUp()
    {
        int passes = 0;
        while (controller->runWorkingSet(false) && passes < 100000)
            ++passes;
        return passes;
    }
    // The fixture world's terrain file of a big segment, relative to the
    // temporary folder.
    static std::string segmentFile(const CIVector2& bigSegment)
    {
        return "maps/W.ozemap_ozeterrain/" + toUtf8(COstrelController::terrainSegmentName(bigSegment));
    }
    bool workersIdle() const
    {
        return !controller->getWorker(0).busy && !controller->getWorker(1).busy;
    }
    // The 3 x 2 x 3 blocks the refine pass loads around the block with area
    // of interest 1 are active.
    bool areaActive(const CIVector3& b) const
    {
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 0; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const COstrelHeightSegment* s = segment(b.x + dx, b.y + dy, b.z + dz);
                    if (!s || !s->isActive())
                        return false;
                }
        return true;
    }

    qel_refptr<scenetest::FlatTerrainGenerator> generator;
};

// The working set over the terrain renderer with the real voxel jobs and
// mesher: the flat ground (block type 2) is a cube block drawn with global
// material 0.
class RealMeshWorkingSetTest : public scenetest::TerrainRendererFixture {
protected:
    bool realMesher() const override { return true; }
    void SetUp() override
    {
        TerrainRendererFixture::SetUp();
        defineGround();
    }
    // Stone (type 2, material 1) as a cube block on the flat ground; water
    // (material 70) drawn with global material 0 as well.
    void defineGround()
    {
        COstrelTables* t = controller->getTables();
        ASSERT_TRUE(t->defineCubeBlock(CQelString(u"stone"), 2, 1, nullptr));
        t->getMaterialInfo(1)->surfaceType = QEL_MAT_STONE;
        t->getMaterialInfo(70)->globalMaterial = 0;
        t->getMaterialInfo(70)->surfaceType = QEL_MAT_WATERUPPERHALF;
        controller->setTerrainGenerator(new scenetest::FlatTerrainGenerator(kInnerSurface));
    }
    // A player in block (0, 1, 0), three voxels from the corner of columns
    // -1 and 0, and the start-up around it run to its end, every job
    // finished; the refine pass stays off from then on.
    qel_refptr<COstrelPlayer> startAroundPlayer()
    {
        qel_refptr<COstrelPlayer> player = controller->createPlayer();
        player->setTracksFarView(false);
        player->setPosition(CVector3(0.5f, 30.0f, 16.0f), CVector3(1, 0, 0));
        for (int passes = 0; controller->runWorkingSet(false) && passes < 100000; ++passes) {
        }
        EXPECT_EQ(controller->getPhase(), 1);
        controller->finishAllWork();
        controller->setRefineEnabled(false);
        return player;
    }
    // The start-up, then the whole world saved; answers the live triangles
    // of the block's level 0 as the start meshed it.
    int64_t startAndSave(const CIVector3& b)
    {
        startAroundPlayer();
        const int64_t triangles = levelZero(block(b));
        EXPECT_GT(triangles, 0);
        EXPECT_EQ(controller->writeAllSegments(false, true, true), 0);
        return triangles;
    }
    // The saved world in a new controller, with the ground defined again.
    int reopenWorld()
    {
        const int opened = openWorld();
        defineGround();
        return opened;
    }
    // The live triangles of the block's solid pool, which its level-0 mesh
    // draws (-1 without one).
    static int64_t levelZero(COstrelBlockData* b)
    {
        CGlobalMaterialInstance* pool = b->findSolidPainter() ? b->findSolidPainter()->findMaterialInstance(0) : nullptr;
        return pool ? int64_t(pool->getLiveTriangleCount()) : -1;
    }
    // The solid mesh's finest level is the block's full-detail mesh list.
    static void expectLevelZeroDrawn(COstrelBlockData* b)
    {
        scenemanager::LODMesh* solid = b->getSolidMesh();
        ASSERT_NE(solid, nullptr);
        ASSERT_EQ(b->meshList(0).size(), 1u);
        ASSERT_EQ(solid->getLevelMeshes(0).size(), 1u);
        EXPECT_EQ(solid->getLevelMeshes(0)[0].get(), b->meshList(0)[0].get());
        ASSERT_NE(b->getSolidInstance(), nullptr);
        EXPECT_EQ(b->getSolidInstance()->getMesh(), solid);
    }
};

} // namespace

TEST_F(WorkingSetTest, TheBudgetAndTheSlowStepFollowTheClampedTime)
{
    controller->setPhase(1);
    struct Case {
        double before, dt, after;
        int slowSteps;
    };
    const Case cases[] = {{0.0, 0.1, 0.1, 0}, {0.0, 3.0, 0.25 - 0.2, 1}, {0.1, 0.15, 0.25 - 0.2, 1},
                          {0.9, 0.1, double(0.8f), 1}, {0.95, 3.0, double(0.8f), 1}};
    for (const Case& c : cases) {
        controller->setSlowTickTime(c.before);
        const int64_t steps = controller->getSlowStepCount();
        controller->tick(c.dt);
        EXPECT_NEAR(controller->getSlowTickTime(), c.after, 1e-12) << c.before << " + " << c.dt;
        EXPECT_EQ(controller->getSlowStepCount() - steps, c.slowSteps) << c.before << " + " << c.dt;
    }
    // Without players: 10 ms, and the refine pass finds nothing to do.
    EXPECT_FLOAT_EQ(controller->getWorkBudget(), 0.01f);
    EXPECT_DOUBLE_EQ(controller->getWorkBudgetSeconds(), double(0.01f));
    EXPECT_FLOAT_EQ(controller->getTraversalSteps(), 10000000.0f);
    EXPECT_TRUE(workersIdle());

    // A worker next to a player's block: 25 ms.
    activateBigSegment(CIVector2(0, 0));
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(100, 40, 100)); // block (3, 2, 3)
    controller->setWorkerBlock(0, CIVector3(4, 3, 3), true);
    controller->tick(0.01);
    EXPECT_FLOAT_EQ(controller->getWorkBudget(), 0.025f);
    controller->setWorkerBlock(0, CIVector3(5, 2, 3), true);
    controller->tick(0.01);
    EXPECT_FLOAT_EQ(controller->getWorkBudget(), 0.01f);
}

TEST_F(WorkingSetTest, ATicksPassKeepsToTheBudgetsShareOfTheFrameStep)
{
    // The budget belongs to a frame of 50 ms; shorter frames get their
    // share, never less than 2 ms (nor more than the budget).
    struct Case {
        float budget;
        double dt, seconds;
    };
    const Case cases[] = {{0.025f, 1.0 / 60.0, double(0.025f) / 3.0}, {0.01f, 1.0 / 60.0, double(0.01f) / 3.0},
                          {0.025f, 0.05, double(0.025f)},             {0.025f, 0.25, double(0.025f)},
                          {0.01f, 0.001, 0.002},                      {0.01f, 0.0, 0.002},
                          {0.001f, 0.001, double(0.001f)}};
    for (const Case& c : cases)
        EXPECT_NEAR(COstrelController::tickBudget(c.budget, c.dt), c.seconds, 1e-9) << c.budget << " " << c.dt;

    // The tick's pass takes the share; the budget itself stays the whole one
    // for the passes of the start-up, a teleport and the drain.
    activateBigSegment(CIVector2(0, 0));
    controller->setPhase(1);
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(100, 40, 100)); // block (3, 2, 3)
    controller->setWorkerBlock(0, CIVector3(4, 3, 3), true);
    controller->tick(1.0 / 60.0);
    EXPECT_FLOAT_EQ(controller->getWorkBudget(), 0.025f);
    EXPECT_NEAR(controller->getTickBudgetSeconds(), double(0.025f) / 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(controller->getWorkBudgetSeconds(), double(0.025f));
    // While an area loads nobody walks yet: the whole budget.
    controller->setPhase(2);
    controller->setWorkerBlock(0, CIVector3(4, 3, 3), true);
    controller->tick(1.0 / 60.0);
    EXPECT_FLOAT_EQ(controller->getWorkBudget(), 0.025f);
    EXPECT_DOUBLE_EQ(controller->getTickBudgetSeconds(), double(0.025f));
}

TEST_F(WorkingSetTest, DebugBoxesAreDrawnInOrderByTheNextTickAndThenForgotten)
{
    controller->setPhase(1);
    controller->addDebugBox(CIntBox(0, 0, 0, 4, 8, 4), true, true);
    controller->addDebugBox(CIntBox(0, 0, 0, 4, 8, 4), true, false);
    controller->addDebugBox(CIntBox(0, 0, 0, 4, 8, 4), false, true);
    controller->addDebugBox(CIntBox(-4, 0, 0, 0, 4, 8), true, true);
    ASSERT_EQ(controller->getDebugBoxes().size(), 2u);
    controller->tick(0.01); // no target: dropped
    EXPECT_TRUE(controller->getDebugBoxes().empty());

    scenetest::RecordingDebugTarget target;
    controller->setDebugBoxTarget(&target);
    controller->addDebugBox(CIntBox(0, 0, 0, 4, 8, 4), true, true);
    controller->addDebugBox(CIntBox(-4, 0, 0, 0, 4, 8), true, true);
    controller->tick(0.01);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"box 0 0 0 1 2 1", "box -1 0 0 0 1 2", "end"}));
    target.calls.clear();
    controller->tick(0.01);
    EXPECT_TRUE(target.calls.empty());
    // An immediate write of mode 5 shows its box while a target is set.
    activateBigSegment(CIVector2(0, 0));
    controller->setVoxel(CIVector3(8, 8, 8), TOstrelData(2, 1, 0));
    controller->tick(0.01);
    ASSERT_FALSE(target.calls.empty());
    EXPECT_EQ(target.calls.back(), "end");
    controller->setDebugBoxTarget(nullptr);
}

TEST_F(WorkingSetTest, TheRefinePassScansTheAreaOfInterestClampedToOneToTen)
{
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(3.5f * 32, 40, 3.5f * 32)); // block (3, 2, 3)
    // Everything within ten columns built and active.
    for (int z = -1; z <= 1; ++z)
        for (int x = -1; x <= 1; ++x)
            activateBigSegment(CIVector2(x, z));
    controller->setPhase(1);
    struct Case {
        int areaOfInterest;
        CIVector3 offset;
        bool fullDetail; // a full-detail block further out (else one to mesh)
        bool chosen;
    };
    const Case cases[] = {
        {0, {1, 0, 1}, false, true},   {0, {-1, -1, -1}, false, true}, {0, {0, 1, 0}, false, false},
        {0, {2, 0, 0}, false, false},  {0, {0, -2, 0}, false, false},  {20, {10, 0, 0}, true, true},
        {20, {11, 0, 0}, true, false}, {3, {3, 2, 0}, true, true},     {3, {0, 3, 0}, true, false},
    };
    for (const Case& c : cases) {
        const CIVector3 b = player->getBlock().add(c.offset);
        COstrelHeightSegment* s = segment(b.x, b.y, b.z);
        ASSERT_NE(s, nullptr) << blockText(b);
        if (c.fullDetail) {
            s->setFullDetailIfChanged(true);
        } else {
            s->setActive(false);
            s->setState(3);
        }
        controller->setAreaOfInterest(c.areaOfInterest);
        controller->chooseNextBlock(0);
        const COstrelController::SBlockWorker& w = controller->getWorker(0);
        EXPECT_EQ(w.busy, c.chosen) << c.areaOfInterest << " " << blockText(c.offset);
        if (c.chosen) {
            EXPECT_EQ(w.block, b);
        }
        controller->setWorkerBlock(0, CIVector3(-1, -1, -1), false);
        s->setFullDetailIfChanged(false);
        s->setActive(true);
        s->setState(0);
    }
    // No refining when it is switched off.
    segment(4, 2, 4)->setActive(false);
    segment(4, 2, 4)->setState(3);
    controller->setAreaOfInterest(2);
    controller->setRefineEnabled(false);
    controller->chooseNextBlock(0);
    EXPECT_FALSE(controller->getWorker(0).busy);
    controller->setRefineEnabled(true);
    // Far big segments waiting to be unloaded do not stop new work.
    controller->setUnloadTries(5);
    controller->chooseNextBlock(0);
    EXPECT_EQ(controller->getWorker(0).block, CIVector3(4, 2, 4));
}

TEST_F(WorkingSetTest, BlockWeightsAskFirstForTheGroundUnderThePlayerAndWhatItRunsAt)
{
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(48, 33, 48)); // over block (1, 1, 1): top at 32
    EXPECT_FLOAT_EQ(controller->getBlockWeight(CIVector3(1, 1, 1), *player), 0.5f);
    player->setVelocity(CVector3(5, 0, 0));
    EXPECT_FLOAT_EQ(controller->getBlockWeight(CIVector3(4, 2, 1), *player), 0.2f);  // ahead
    EXPECT_FLOAT_EQ(controller->getBlockWeight(CIVector3(-3, 2, 1), *player), 1.0f); // behind
    EXPECT_NEAR(controller->getBlockWeight(CIVector3(1, 2, 5), *player), 0.6f, 1e-3f); // beside
    EXPECT_FLOAT_EQ(controller->getBlockDistance(CIVector3(1, 1, 1), CVector3(48, 33, 48)), 1.0f);
    EXPECT_FLOAT_EQ(controller->getBlockDistance(CIVector3(0, 0, 0), CVector3(35, 16, 0)), 3.0f);
}

TEST_F(WorkingSetTest, StartUpGeneratesAndMeshesTheAreaAroundThePlayerTopDown)
{
    generator = new scenetest::FlatTerrainGenerator(kInnerSurface);
    openWorld(8, "maps/Small.ozemap");
    // Three voxels from the corner of columns -1 and 0 in x: the box of the
    // start reaches the column on the left, not the one on the right.
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(0.5f, 30.0f, 16.0f)); // block (0, 1, 0)
    listener->calls.clear();
    EXPECT_GT(startUp(), 0);
    EXPECT_EQ(controller->getPhase(), 1);
    for (int x : {-1, 0})
        for (int y = 0; y < 16; ++y) {
            const COstrelHeightSegment* s = segment(x, y, 0);
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(isHeightSegmentIdle(s->getState())) << x << " " << y;
            EXPECT_TRUE(s->isActive());
            EXPECT_TRUE(s->getGenerated() && s->getRecalculated());
        }
    EXPECT_EQ(segment(1, 15, 0)->getState(), 1) << "the column beyond the box waits for the refine pass";
    EXPECT_GE(controller->getMeshedSegmentCount(), 32) << "the refine pass may have begun";
    EXPECT_EQ(toUtf8(controller->getStatusText()).rfind("Generated Mesh for (", 0), 0u);
    // The ground is the generator's.
    EXPECT_EQ(controller->getVoxel(CIVector3(5, kInnerSurface - 1, 7)).getType(), 2u);
    EXPECT_EQ(controller->getVoxel(CIVector3(-5, kInnerSurface, 7)).getType(), 0u);
    EXPECT_EQ(controller->getVoxel(CIVector3(-5, 3, 100)).getType(), 2u);
    // Each block meshed once, by the worker that had it.
    const auto meshJobs = std::count_if(listener->calls.begin(), listener->calls.end(),
                                        [](const std::string& c) { return c.rfind("job ", 0) == 0; });
    EXPECT_EQ(meshJobs, controller->getMeshedSegmentCount());

    // An edit next to the player: meshed at once in the next tick, drawn at
    // full detail (the stand-in mesher leaves no mark on the nodes, so the
    // block is listed as the mark pass would leave it).
    controller->setVoxel(CIVector3(3, kInnerSurface, 70), TOstrelData(2, 1, 0));
    controller->flagged = {CIVector3(0, 1, 0)};
    listener->calls.clear();
    controller->tick(0.01);
    EXPECT_NE(std::find(listener->calls.begin(), listener->calls.end(), "job 0,1,0 slot -1 option 0 hash 4"),
              listener->calls.end());
    EXPECT_NE(std::find(listener->calls.begin(), listener->calls.end(), "fullDetail 0,1,0 1"), listener->calls.end());
    EXPECT_EQ(segment(0, 1, 0)->getState(), 4);
}

// The workers' buffers go while nothing is generated and are made again by
// the next generation job.
TEST_F(WorkingSetTest, EmptiedWorkerBuffersAreMadeAgainToGenerate)
{
    generator = new scenetest::FlatTerrainGenerator(kInnerSurface);
    openWorld(8, "maps/Small.ozemap");
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(0.5f, 30.0f, 16.0f));
    const int64_t both = controller->workerBufferBytes();
    EXPECT_EQ(controller->dropIdleWorkerBuffers(), both);
    EXPECT_LT(controller->workerBufferBytes(), 1024);
    EXPECT_GT(startUp(), 0);
    EXPECT_TRUE(segment(0, 1, 0)->getGenerated());
    EXPECT_EQ(controller->getVoxel(CIVector3(5, kInnerSurface - 1, 7)).getType(), 2u);
    EXPECT_EQ(controller->getVoxel(CIVector3(-5, kInnerSurface, 7)).getType(), 0u);
    EXPECT_EQ(controller->getVoxel(CIVector3(-5, 3, 100)).getType(), 2u);
    EXPECT_GT(controller->workerBufferBytes(), both / 4) << "no worker made its buffer again";
}

// The block workers share the buffers they made (a worker needs one only
// from its generation to the end of its write): a worker without a buffer
// takes the free one the other kept, workers that generate back to back keep
// theirs, and a buffer that no generation took for a second after its write
// is emptied while the other worker holds one. Every block is the
// generator's.
class WorkerBufferTest : public WorkingSetTest {
protected:
    void SetUp() override
    {
        WorkingSetTest::SetUp();
        generator = new scenetest::FlatTerrainGenerator(kInnerSurface);
        controller->setTerrainGenerator(generator.get());
        activateBigSegment(CIVector2(0, 0));
        controller->setPhase(3);
        // The clock stands still but where a test moves it on: whether a
        // spare goes depends on nothing but the test's steps.
        controller->setClock([this] { return clock; });
        controller->dropIdleWorkerBuffers();
    }
    const COstrelController::SBlockWorker& worker(int i) const { return controller->getWorker(i); }
    bool sized(int i) const { return worker(i).buffer->m_array.width() != 0; }
    // Gives the workers their blocks and runs the passes until both are
    // done; the buffer each worker holds then (its object and its cells:
    // with the clock standing, the one its generation filled).
    struct Used {
        const void* buffer = nullptr;
        const void* cells = nullptr;
    };
    std::vector<Used> generate(const std::vector<std::pair<int, CIVector3>>& blocks)
    {
        for (const auto& [index, block] : blocks) {
            segment(block.x, block.y, block.z)->setState(1);
            controller->setWorkerBlock(index, block, true);
        }
        for (int i = 0; i < 10000 && (worker(0).busy || worker(1).busy); ++i)
            controller->updateworking();
        std::vector<Used> used;
        for (const auto& [index, block] : blocks) {
            EXPECT_FALSE(worker(index).busy);
            EXPECT_TRUE(segment(block.x, block.y, block.z)->getGenerated());
            used.push_back({worker(index).buffer.get(), worker(index).buffer->m_array.getData()});
        }
        return used;
    }
    void expectGround(const CIVector3& block)
    {
        constexpr int kColumn = 128; // voxels along a column's side
        const CIVector3 below(block.x * kColumn + 5, kInnerSurface - 1, block.z * kColumn + 5);
        EXPECT_EQ(controller->getVoxel(below).getType(), 2u) << block.x << "," << block.z;
        EXPECT_EQ(controller->getVoxel(below - CIVector3(0, 20, 0)).getType(), 2u) << block.x << "," << block.z;
        EXPECT_EQ(controller->getVoxel(below + CIVector3(0, 1, 0)).getType(), 0u) << block.x << "," << block.z;
    }
    double clock = 0.0;
};

TEST_F(WorkerBufferTest, AWorkerWithoutABufferGeneratesIntoTheOneTheOtherKept)
{
    ASSERT_EQ(controller->workerBufferBytes(), 0);
    const CIVector3 first(1, 1, 1), second(4, 1, 1);
    const Used kept = generate({{0, first}})[0];
    ASSERT_NE(kept.buffer, nullptr);
    EXPECT_EQ(worker(0).buffer.get(), kept.buffer) << "the only buffer stays after the write";
    clock += 2 * COstrelController::kSpareBufferSeconds;
    controller->updateworking();
    EXPECT_TRUE(sized(0)) << "the only buffer stays after a second";
    const Used taken = generate({{1, second}})[0];
    EXPECT_EQ(taken.buffer, kept.buffer);
    EXPECT_EQ(taken.cells, kept.cells) << "the taken buffer was made again";
    EXPECT_EQ(worker(1).buffer.get(), kept.buffer);
    EXPECT_FALSE(sized(0));
    expectGround(first);
    expectGround(second);
}

TEST_F(WorkerBufferTest, BackToBackWorkersKeepTheirBuffersAndASpareGoesASecondAfterItsWrite)
{
    const CIVector3 a(1, 1, 1), b(4, 1, 1), c(1, 1, 4), d(4, 1, 4);
    const std::vector<Used> both = generate({{0, a}, {1, b}});
    ASSERT_NE(both[0].cells, nullptr);
    ASSERT_NE(both[1].cells, nullptr);
    EXPECT_NE(both[0].cells, both[1].cells) << "two blocks at once need two buffers";
    // Within the second the next blocks find their buffers as they were.
    const std::vector<Used> again = generate({{0, c}, {1, d}});
    EXPECT_EQ(again[0].cells, both[0].cells);
    EXPECT_EQ(again[1].cells, both[1].cells);
    EXPECT_TRUE(sized(0) && sized(1));
    // A second after the writes one buffer goes, the other stays.
    clock += 2 * COstrelController::kSpareBufferSeconds;
    controller->updateworking();
    EXPECT_EQ(int(sized(0)) + int(sized(1)), 1);
    for (const CIVector3& block : {a, b, c, d})
        expectGround(block);
}

// A budget that falls below the caches between job starts: the trim gives
// back the free buffers until the caches are within it (one of two for a
// budget of one buffer, both for nothing), leaves them all within it or
// without a budget, and the next blocks generate the same ground.
TEST_F(WorkerBufferTest, ABudgetThatFellBetweenJobStartsTakesTheFreeBuffersBackToIt)
{
    const CIVector3 a(1, 1, 1), b(4, 1, 1), c(1, 1, 4), d(4, 1, 4), e(2, 1, 2), f(5, 1, 2);
    generate({{0, a}, {1, b}});
    ASSERT_TRUE(sized(0) && sized(1));
    const int64_t both = controller->workerBufferBytes();
    CPainterHashGrids::dropUnbound();
    dropUnpackedColumns();
    const int64_t others = controller->streamingCacheBytes() - both;
    ASSERT_EQ(others, 0);
    const struct {
        const char* name;
        int64_t budget;
        int buffersLeft;
    } cases[] = {{"no budget", -1, 2}, {"room for both", both, 2}, {"room for one", both / 2, 1}, {"nothing", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller->setStreamingBudget(-1);
        if (!sized(0) || !sized(1))
            generate({{0, e}, {1, f}});
        ASSERT_TRUE(sized(0) && sized(1));
        controller->setStreamingBudget(c.budget);
        const int64_t held = controller->streamingCacheBytes();
        const int64_t freed = controller->trimStreamingCachesToBudget();
        EXPECT_EQ(int(sized(0)) + int(sized(1)), c.buffersLeft);
        EXPECT_EQ(freed, held - controller->streamingCacheBytes());
        if (c.budget >= 0)
            EXPECT_LE(controller->streamingCacheBytes(), c.budget);
    }
    controller->setStreamingBudget(COstrelController::kDefaultStreamingBudget);
    generate({{0, c}, {1, d}});
    for (const CIVector3& block : {a, b, c, d, e, f})
        expectGround(block);
}

// The streaming caches (worker buffers, painter tables, column records)
// share one budget checked before each job that adds to them. The start-up
// asks both workers for many blocks at once over terraced ground (every
// column its own height): under a budget of one worker buffer and a little
// more, no two buffers live at once and the caches never pass the budget
// while another job could have waited, yet the start ends with every block
// meshed and drawn as it is without the budget (the same triangles, the
// same voxels). Under a budget of nothing each job starts alone.
TEST_F(RealMeshWorkingSetTest, TheStreamingCachesKeepToTheirBudgetWhileTheStartAsksForManyJobs)
{
    struct Outcome {
        std::vector<int64_t> triangles; // each block's level 0, in block order
        std::vector<uint32_t> types;    // voxel types on a grid over the area
        int64_t peakBytes = 0;          // the caches after any pass, at most
        int64_t peakBuffers = 0;        // the worker buffers after any pass, at most
        int64_t waits = 0;
        int64_t startPeak = 0;
        int meshed = 0;
    };
    const auto terraced = [](int x, float y, int z) {
        const int step = ((x >> 5) * 7 + (z >> 5) * 3) & 15;
        return y < float(kInnerSurface - 8 + 2 * step) ? 2 : 0;
    };
    int worlds = 0;
    const auto run = [&](int64_t budget) {
        Outcome out;
        openWorld();
        // A new world each run: nothing is read from an earlier run's files.
        EXPECT_EQ(controller->loadWorld(path(("maps/Budget" + std::to_string(++worlds) + ".ozemap").c_str())), 1);
        defineGround();
        controller->setTerrainGenerator(new scenetest::FunctionTerrainGenerator(terraced));
        controller->dropIdleWorkerBuffers();
        CPainterHashGrids::dropUnbound();
        dropUnpackedColumns();
        controller->setStreamingBudget(budget);
        controller->setAreaOfInterest(1);
        qel_refptr<COstrelPlayer> player = controller->createPlayer();
        player->setTracksFarView(false);
        player->setPosition(CVector3(0.5f, 30.0f, 16.0f), CVector3(1, 0, 0));
        const auto sample = [&] {
            out.peakBytes = std::max(out.peakBytes, controller->streamingCacheBytes());
            out.peakBuffers = std::max(out.peakBuffers, controller->workerBufferBytes());
        };
        for (int passes = 0; controller->runWorkingSet(false) && passes < 100000; ++passes)
            sample();
        EXPECT_EQ(controller->getPhase(), 1) << "the start-up did not end";
        // The refine pass: the blocks around the start area as well.
        for (int passes = 0; !controller->isWorkingSetIdle() && passes < 100000; ++passes) {
            controller->updateworking();
            sample();
        }
        EXPECT_TRUE(controller->isWorkingSetIdle());
        sample();
        out.waits = controller->getStreamingWaits();
        out.startPeak = controller->getStreamingStartPeak();
        out.meshed = controller->getMeshedSegmentCount();
        for (int x = -2; x <= 2; ++x)
            for (int z = -2; z <= 2; ++z)
                for (int y = 0; y < 16; ++y) {
                    COstrelBlockData* b = block(CIVector3(x, y, z));
                    out.triangles.push_back(b && b->isMeshed() ? levelZero(b) : -2);
                }
        for (int x = -200; x < 200; x += 13)
            for (int z = -200; z < 200; z += 17)
                for (int y = kInnerSurface - 10; y < kInnerSurface + 26; y += 3)
                    out.types.push_back(controller->getVoxel(CIVector3(x, y, z)).getType());
        return out;
    };
    const Outcome free = run(-1);
    const int64_t buffer = free.peakBuffers / 2;
    ASSERT_GT(buffer, 8 << 20);
    ASSERT_EQ(free.peakBuffers, 2 * buffer) << "without a budget both workers generate at once";
    ASSERT_GT(free.meshed, 32);
    EXPECT_EQ(free.waits, 0);
    const int64_t tight = buffer + (4 << 20);
    ASSERT_GT(free.peakBytes, tight) << "the case shows nothing";

    const struct {
        const char* name;
        int64_t budget;
    } cases[] = {{"one buffer and a little more", tight}, {"nothing", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome held = run(c.budget);
        EXPECT_GT(held.waits, 0);
        EXPECT_EQ(held.peakBuffers, buffer) << "two buffers lived at once";
        if (c.budget > 0) {
            EXPECT_LE(held.startPeak, c.budget);
            EXPECT_LE(held.peakBytes, c.budget);
        }
        EXPECT_EQ(held.meshed, free.meshed);
        EXPECT_EQ(held.triangles, free.triangles) << "a block drawn otherwise than without the budget";
        EXPECT_EQ(held.types, free.types);
    }
    controller->setStreamingBudget(COstrelController::kDefaultStreamingBudget);
}

// The coarser levels that the start meshed within reach of the player and
// nothing drew yet keep their arrays for their first build. Kept to a room,
// those that waited longest go packed first: with room for the newest (the
// ground's block meshed again) only its levels keep their arrays; with no
// room none do; with room for all, or no room given, none go. A level put
// away comes back with the same indices and positions when it is wanted.
TEST_F(RealMeshWorkingSetTest, TheCoarserLevelsWaitingForAFirstBuildKeepToTheirRoomTheOldestGoingFirst)
{
    startAroundPlayer();
    CGlobalMaterialInstance::finishBackgroundWork();
    ASSERT_GT(CGlobalMaterialInstance::waitingArrayBytes(), 0) << "no level waits after the start: the case shows nothing";
    const CIVector3 kBlock(0, 1, 0);
    scenetest::runWorkingSetBlockJob(terrain.get(), controller.get(), kBlock, 1);
    CGlobalMaterialInstance::finishBackgroundWork();
    scenemanager::LODMesh* solid = block(kBlock)->getSolidMesh();
    ASSERT_NE(solid, nullptr);
    std::vector<CGlobalMaterialInstance*> newest;
    int64_t newestBytes = 0;
    for (int level = 1; level < solid->getLevelCount(); ++level)
        for (const qel_refptr<scenemanager::BaseMesh>& mesh : solid->getLevelMeshes(level)) {
            auto* tri = dynamic_cast<scenemanager::TriMesh*>(mesh.get());
            auto* geometry = tri ? dynamic_cast<DeferredVertexBlaster*>(tri->getPart(0)->collection.get()) : nullptr;
            auto* callback =
                geometry ? dynamic_cast<CGlobalMaterialInstance_Container_Callback*>(geometry->getCallback()) : nullptr;
            ASSERT_NE(callback, nullptr) << level;
            if (callback->getPool()->hasArrays()) {
                newest.push_back(callback->getPool());
                newestBytes += callback->getPool()->getArrayBytes();
            }
        }
    ASSERT_FALSE(newest.empty()) << "the block's levels wanted near the player wait";
    const int64_t all = CGlobalMaterialInstance::waitingArrayBytes();
    ASSERT_GT(all, newestBytes);
    const int64_t rowBefore = CGlobalMaterialInstance::liveBytes();
    const CGlobalMaterialInstance* probe = newest.front();
    // The probe's indices and vertex positions as its arrays hold them now.
    const auto readProbe = [probe](std::vector<uint32_t>& indices, std::vector<CVector3>& positions) {
        for (int i = 0; i < probe->getIndexCount(); ++i)
            indices.push_back(probe->getIndex(i));
        for (int v = 0; v < probe->getVertexCount(); ++v)
            positions.push_back(probe->vertexPosition(v));
    };
    std::vector<uint32_t> indices;
    std::vector<CVector3> positions;
    readProbe(indices, positions);

    EXPECT_EQ(CGlobalMaterialInstance::keepWaitingArraysWithin(-1), all);
    EXPECT_EQ(CGlobalMaterialInstance::keepWaitingArraysWithin(all), all);
    CGlobalMaterialInstance::finishBackgroundWork();
    EXPECT_EQ(CGlobalMaterialInstance::waitingArrayBytes(), all);

    EXPECT_EQ(CGlobalMaterialInstance::keepWaitingArraysWithin(newestBytes), newestBytes);
    CGlobalMaterialInstance::finishBackgroundWork();
    EXPECT_EQ(CGlobalMaterialInstance::waitingArrayBytes(), newestBytes);
    for (const CGlobalMaterialInstance* pool : newest)
        EXPECT_TRUE(pool->hasArrays());
    // Packed, the older ones hold a third of their arrays or less.
    EXPECT_LT(CGlobalMaterialInstance::liveBytes(), rowBefore - (all - newestBytes) / 2);

    EXPECT_EQ(CGlobalMaterialInstance::keepWaitingArraysWithin(0), 0);
    CGlobalMaterialInstance::finishBackgroundWork();
    EXPECT_EQ(CGlobalMaterialInstance::waitingArrayBytes(), 0);
    for (const CGlobalMaterialInstance* pool : newest) {
        EXPECT_FALSE(pool->hasArrays());
        EXPECT_GT(pool->getPackedBytes(), 0);
    }

    newest.front()->wantArrays(true);
    CGlobalMaterialInstance::finishBackgroundWork();
    ASSERT_TRUE(probe->hasArrays());
    std::vector<uint32_t> indicesAgain;
    std::vector<CVector3> positionsAgain;
    readProbe(indicesAgain, positionsAgain);
    EXPECT_EQ(indicesAgain, indices);
    EXPECT_TRUE(positionsAgain == positions);
}

// A teleport moves the voxel player before the load (as the game's load of
// an area does): the old place's blocks that no player holds any more go
// before the load makes anything, so the two places' meshes never stand at
// once; the blocks the player still holds stay drawn, and the voxels of
// those that went stay loaded (an edit made there is still read).
TEST_F(RealMeshWorkingSetTest, ATeleportLetsTheOldPlacesBlocksGoBeforeTheNewPlaceIsMeshed)
{
    const struct {
        const char* name;
        int columns; // how far the player goes along x
    } cases[] = {{"far away", 6}, {"into the next column", 1}};
    int worlds = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openWorld();
        // A new world each case: nothing is read from the other's files.
        ASSERT_EQ(controller->loadWorld(path(("maps/Away" + std::to_string(++worlds) + ".ozemap").c_str())), 1);
        defineGround();
        controller->setAreaOfInterest(1);
        qel_refptr<COstrelPlayer> player = startAroundPlayer();
        const CVector3 start = player->getPosition();
        const CIVector3 edit(3, kInnerSurface, 70);
        controller->setVoxel(edit, TOstrelData(2, 1, 0));
        controller->tick(0.01);
        std::vector<CIVector3> old;
        for (int x = -2; x <= 2; ++x)
            for (int z = -2; z <= 2; ++z)
                for (int y = 0; y < 16; ++y)
                    if (COstrelBlockData* b = block(CIVector3(x, y, z)); b && b->isMeshed())
                        old.push_back(CIVector3(x, y, z));
        ASSERT_GT(old.size(), 1u) << "the start meshed too little: the case shows nothing";
        CGlobalMaterialInstance::finishBackgroundWork();
        const int64_t before = CGlobalMaterialInstance::liveBytes();
        ASSERT_GT(before, 0);

        const CBox column = controller->blockWorldBox(CIVector3(1, 0, 0));
        const CVector3 to(start.x + float(c.columns) * (column.m_max.x - column.m_min.x), start.y, start.z);
        const CIVector3 target = controller->voxelToBlock(controller->positionToVoxel(to));
        // Held after the move: the player's block and the blocks in the
        // columns within its area of interest.
        const auto held = [&](const CIVector3& b) {
            return std::abs(b.x - target.x) <= 1 && std::abs(b.z - target.z) <= 1;
        };
        int pages = 0, oldMeshedAtFirstPage = -1;
        int64_t bytesAtFirstPage = -1;
        entities->onProgress = [&] {
            if (pages++ > 0)
                return;
            oldMeshedAtFirstPage = 0;
            for (const CIVector3& b : old)
                oldMeshedAtFirstPage += !held(b) && block(b)->isMeshed();
            CGlobalMaterialInstance::finishBackgroundWork();
            bytesAtFirstPage = CGlobalMaterialInstance::liveBytes();
        };
        player->setPosition(to, CVector3(1, 0, 0));
        controller->loadArea(CBox(to.x - 0.5f, to.y - 0.5f, to.z - 0.5f, to.x + 0.5f, to.y + 0.5f, to.z + 0.5f));
        entities->onProgress = nullptr;
        ASSERT_EQ(controller->getPhase(), 1);
        ASSERT_GT(pages, 0);
        EXPECT_EQ(oldMeshedAtFirstPage, 0) << "an old block still stood when the load began";
        // Far away every pool of the old place has gone when the load's
        // first pass ends, which meshes two blocks at most.
        if (c.columns > 1) {
            EXPECT_LT(bytesAtFirstPage, before) << "the old place's pools stood beside the new place's";
        }

        int kept = 0, gone = 0;
        for (const CIVector3& b : old) {
            const bool meshed = block(b)->isMeshed();
            EXPECT_EQ(meshed, held(b)) << blockText(b);
            EXPECT_EQ(controller->getHeightSegment(b)->isActive(), held(b)) << blockText(b);
            kept += meshed;
            gone += !held(b);
        }
        if (c.columns > 1) {
            EXPECT_EQ(kept, 0);
        } else {
            EXPECT_GT(kept, 0) << "the case keeps nothing the player still holds";
        }
        EXPECT_GT(gone, 0);
        EXPECT_EQ(controller->getVoxel(edit), TOstrelData(2, 1, 0)) << "the old place's edit was lost";
        player = nullptr;
    }
}

TEST_F(RealMeshWorkingSetTest, AVoxelEditedNextToThePlayerIsMeshedInTheNextTickAndDrawnAtFullDetail)
{
    const CIVector3 kBlock(0, 1, 0);
    qel_refptr<COstrelPlayer> player = startAroundPlayer();
    ASSERT_EQ(controller->getPhase(), 1);

    // The start meshed the ground's block: the surface of a 128 x 128 flat
    // top, real triangles in the solid pool, drawn through its instance.
    COstrelBlockData* b = block(kBlock);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isMeshed());
    const int64_t before = levelZero(b);
    EXPECT_GT(before, 0);
    expectLevelZeroDrawn(b);
    // The all-air block above has nothing to draw.
    EXPECT_LE(levelZero(block(CIVector3(0, 2, 0))), 0);

    // One stone voxel on the ground: the next tick meshes it again at once
    // and draws it at its finest level whatever the distance.
    controller->setVoxel(CIVector3(3, kInnerSurface, 70), TOstrelData(2, 1, 0));
    controller->tick(0.01);
    EXPECT_EQ(controller->getHeightSegment(kBlock)->getState(), 4);
    EXPECT_TRUE(controller->getHeightSegment(kBlock)->getFullDetail());
    EXPECT_GT(levelZero(b), before) << "the new voxel's four sides (and its split top) were added";
    expectLevelZeroDrawn(b);
    ASSERT_NE(b->getSolidMesh(), nullptr);
    EXPECT_TRUE(b->getSolidMesh()->getAlwaysFirstLevel());
    EXPECT_EQ(b->getSolidMesh()->chooseLevel(1000.0f), 0);

    // Taking it away again gives the flat ground's mesh back.
    controller->setVoxel(CIVector3(3, kInnerSurface, 70), TOstrelData());
    controller->tick(0.01);
    EXPECT_EQ(levelZero(b), before);
}

// The memory report's smoothing records are what the block jobs' painters
// hold: a job of the working set holds its block's from the painting to its
// completion step, in whole pages, and gives every one back there.
TEST_F(RealMeshWorkingSetTest, ABlockJobsSmoothingRecordsAreCountedUntilItsCompletionStep)
{
    const CIVector3 kBlock(0, 1, 0);
    qel_refptr<COstrelPlayer> player = startAroundPlayer();
    const int64_t idle = CStdOstrelPainter::smoothingRecordBytes();
    EXPECT_EQ(idle, 0) << "every job of the start-up has ended";
    controller->setVoxel(CIVector3(3, kInnerSurface, 70), TOstrelData(2, 1, 0));
    int64_t painted = 0;
    int records = 0;
    ASSERT_NO_FATAL_FAILURE(scenetest::runWorkingSetBlockJob(terrain.get(), controller.get(), kBlock, 1, [&] {
        painted = CStdOstrelPainter::smoothingRecordBytes();
        records = block(kBlock)->findSolidPainter()->getNormalInfoCount();
    }));
    EXPECT_GT(records, 0) << "the ground's corners were smoothed";
    const int64_t page = CStdOstrelPainter::kNormalPageBytes;
    EXPECT_GE(painted, int64_t(records) * int64_t(sizeof(COstrelPolygonInfoPoint_NormalInfo)));
    EXPECT_EQ(painted % page, 0) << "whole pages";
    EXPECT_EQ(CStdOstrelPainter::smoothingRecordBytes(), idle) << "the completion step gave them back";
    EXPECT_GT(levelZero(block(kBlock)), 0);
}

TEST_F(RealMeshWorkingSetTest, AnEditRightAfterLoadingASavedWorldKeepsTheRestOfTheBlockDrawn)
{
    const CIVector3 kBlock(0, 1, 0);
    const int64_t generated = startAndSave(kBlock);
    // The world again, in a new controller: the blocks come from the files.
    ASSERT_EQ(reopenWorld(), 0);
    qel_refptr<COstrelPlayer> player = startAroundPlayer();
    COstrelBlockData* b = block(kBlock);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isMeshed());
    EXPECT_EQ(levelZero(b), generated);

    // The first edit: the block keeps its ground and gains the voxel.
    controller->setVoxel(CIVector3(3, kInnerSurface, 70), TOstrelData(2, 1, 0));
    controller->tick(0.01);
    EXPECT_EQ(controller->getHeightSegment(kBlock)->getState(), 4);
    EXPECT_GT(levelZero(b), generated);
    expectLevelZeroDrawn(b);
}

TEST_F(RealMeshWorkingSetTest, ABoxDugBeforeASaveIsAHoleInTheLoadedWorldsMesh)
{
    const CIVector3 kBlock(0, 1, 0);
    qel_refptr<COstrelPlayer> player = startAroundPlayer();
    const int64_t generated = levelZero(block(kBlock)) + levelZero(block(CIVector3(0, 0, 0)));
    // A 4 x 4 x 4 box of the ground dug out beside the player, meshed, then
    // saved.
    for (int y = kInnerSurface - 4; y < kInnerSurface; ++y)
        for (int z = 68; z < 72; ++z)
            for (int x = 3; x < 7; ++x)
                controller->setVoxel(CIVector3(x, y, z), TOstrelData());
    controller->tick(0.01);
    const int64_t dug = levelZero(block(kBlock)) + levelZero(block(CIVector3(0, 0, 0)));
    ASSERT_NE(dug, generated);
    ASSERT_EQ(controller->writeAllSegments(false, true, true), 0);

    ASSERT_EQ(reopenWorld(), 0);
    player = startAroundPlayer();
    for (const CIVector3 v : {CIVector3(3, kInnerSurface - 4, 68), CIVector3(6, kInnerSurface - 1, 71)})
        EXPECT_EQ(controller->getVoxel(v).getType(), 0u) << "the loaded world holds the dug box";
    ASSERT_NE(block(kBlock), nullptr);
    EXPECT_EQ(levelZero(block(kBlock)) + levelZero(block(CIVector3(0, 0, 0))), dug)
        << "the loaded blocks are meshed with the hole";
}

// Where the far mesh meets the blocks the working set draws: a far mesh made
// now leaves out the ground's block that the start drew, and the block's
// mesh going (deactivation) or coming back (the working set) marks the far
// data's mesh outdated, so it is built again with or without the block.
TEST_F(RealMeshWorkingSetTest, TheFarMeshLeavesOutTheBlocksTheWorkingSetDrawsAndIsRebuiltWhenTheyComeOrGo)
{
    const CIVector3 kBlock(0, 1, 0);
    qel_refptr<COstrelPlayer> player = startAroundPlayer();
    auto* storage = dynamic_cast<COzeVoxelStorage*>(controller->getStorage());
    ASSERT_NE(storage, nullptr);
    const CIVector2 index = storage->columnToBigSegment(CIVector2(kBlock.x, kBlock.z));
    COzeBigSegment* segment = storage->getRoot()->getBigSegment(index);
    COzeFarData* far = storage->getFarDataEntry(index);
    ASSERT_NE(segment, nullptr);
    ASSERT_NE(far, nullptr);
    const CIntBox columns = storage->getBigSegmentColumnBox(index);
    const int column = kBlock.x - columns.m_min.x, row = kBlock.z - columns.m_min.z;
    auto farMeshDrawsTheBlock = [&] {
        qel_refptr<COzeCreateMeshJob> job(
            new COzeCreateMeshJob(far, nullptr, nullptr, nullptr, segment, controller.get(), nullptr));
        return job->isOccupied(column, kBlock.y, row);
    };
    ASSERT_TRUE(controller->getHeightSegment(kBlock)->isActive());
    EXPECT_FALSE(farMeshDrawsTheBlock()) << "the far mesh covers the drawn ground";

    far->m_farMeshCurrent = true;
    controller->deactivateHeightSegment(kBlock);
    EXPECT_FALSE(far->m_farMeshCurrent) << "the block's mesh went and the far mesh was not made again";
    EXPECT_TRUE(farMeshDrawsTheBlock()) << "the far mesh leaves a hole where the block's mesh went";

    far->m_farMeshCurrent = true;
    controller->setRefineEnabled(true);
    for (int passes = 0; !controller->getHeightSegment(kBlock)->isActive() && passes < 100000; ++passes)
        controller->runWorkingSet(false);
    controller->finishAllWork();
    ASSERT_TRUE(controller->getHeightSegment(kBlock)->isActive()) << "the working set did not draw the block again";
    EXPECT_FALSE(far->m_farMeshCurrent) << "the block was drawn again and the far mesh was not made again";
    EXPECT_FALSE(farMeshDrawsTheBlock());
}

// A world on disk registers the player before its big segment's file is
// read, so the blocks around it may be meshed (and their entities made)
// from other voxels first. The read block is meshed again from the file's
// voxels, its old triangles gone, and what stands in it is what the file
// holds: the file's plant, not the one made before the read.
TEST_F(RealMeshWorkingSetTest, ABlockMeshedBeforeItsFileIsReadIsMeshedAgainFromTheFile)
{
    const CIVector3 kBlock(0, 1, 0);
    qel_refptr<COstrelPlayer> player = startAroundPlayer();
    const CIVector3 kEdit(3, kInnerSurface, 70);
    controller->setVoxel(kEdit, TOstrelData(2, 1, 0));
    controller->tick(0.01);
    const int64_t edited = levelZero(block(kBlock));
    const CBox box = controller->getHeightSegment(kBlock)->worldBox();
    const CVector3 inside = (box.m_min + box.m_max) * 0.5f;
    entities->addLive("plant", inside);
    ASSERT_EQ(controller->writeAllSegments(false, true, true), 0);
    // The running world as it was before the read: the voxel taken away
    // again (what the generator gave) and another entity in the plant's
    // place; then the file read over the meshed, active blocks.
    controller->setVoxel(kEdit, TOstrelData());
    controller->tick(0.01);
    const int64_t generated = levelZero(block(kBlock));
    ASSERT_NE(generated, edited);
    entities->live.clear();
    entities->addLive("sapling", inside);
    const CIVector2 bs = controller->getStorage()->columnToBigSegment(CIVector2(0, 0));
    controller->getStorage()->getBigSegmentData(bs)->pendingLoad = 1;
    ASSERT_EQ(controller->readTerrainSegment(bs), 0);
    ASSERT_EQ(controller->getVoxel(kEdit).getType(), 2u);
    controller->setRefineEnabled(true);
    // The working set widens on for thousands of passes; the block is read
    // again within a few. Once it shows the file's voxels and plant, a
    // stale job of the generated voxels would land within as many passes
    // again: 200 more give it room.
    const auto fromTheFile = [&] {
        return levelZero(block(kBlock)) == edited && controller->getHeightSegment(kBlock)->isActive() &&
               entities->live.size() == 1 && entities->live.front()->name == "plant";
    };
    int passes = 0;
    while (passes < 2000 && !fromTheFile()) {
        controller->runWorkingSet(false);
        ++passes;
    }
    for (const int end = passes + 200; passes < end; ++passes)
        controller->runWorkingSet(false);
    controller->finishAllWork();
    EXPECT_EQ(levelZero(block(kBlock)), edited) << "the block does not draw the file's voxels alone";
    EXPECT_TRUE(controller->getHeightSegment(kBlock)->isActive());
    std::vector<std::string> standing;
    for (const auto& e : entities->live)
        standing.push_back(e->name);
    EXPECT_EQ(standing, std::vector<std::string>{"plant"});
}

TEST_F(RealMeshWorkingSetTest, ABlockOfALoadedWorldMeshedAtOnceBeforeTheWorkingSetGetsAllItsTriangles)
{
    const CIVector3 kBlock(0, 1, 0);
    const int64_t generated = startAndSave(kBlock);
    // Either mesher option (1: the water pass alone on a mesh that exists).
    for (int option : {0, 1}) {
        SCOPED_TRACE(option);
        ASSERT_EQ(reopenWorld(), 0);
        // The big segments of the block and of its neighbours.
        for (const CIVector2 bigSegment : {CIVector2(-1, -1), CIVector2(0, -1), CIVector2(-1, 0), CIVector2(0, 0)}) {
            loadColumns(bigSegment);
            ASSERT_EQ(controller->readTerrainSegment(bigSegment), 0);
        }
        ASSERT_TRUE(controller->runBlockJobNow(kBlock, option));
        EXPECT_EQ(levelZero(block(kBlock)), generated);
        expectLevelZeroDrawn(block(kBlock));
    }
}

TEST_F(RealMeshWorkingSetTest, GeneratedCubeBlocksMeshWithTheShapeObjectsThatExist)
{
    // The blocks around the surface of column (0, 0) (about 140 m high) from
    // a real generator, recalculated and meshed; every type it makes is a
    // cube block, so a density left in byte 11 would be read as a shape
    // mode.
    for (const int type : {1, 2, 5, 8, 15, 21, 33, 34, 80, 206})
        ASSERT_TRUE(controller->getTables()->defineCubeBlock(CQelString(u"ground"), type, 1, nullptr));
    SGeneratorWorld world = SGeneratorWorld::fromSettings(controller->getWorldSettings());
    world.generatorVersion = 1;
    controller->setTerrainGenerator(createTerrainGenerator(controller.get(), world).get());
    loadColumns(CIVector2(0, 0));
    const std::vector<CIVector3> blocks = {CIVector3(0, 7, 0), CIVector3(0, 8, 0), CIVector3(0, 9, 0)};
    for (const CIVector3& b : blocks) {
        qel_refptr<CGenerateDataJob> job(new CGenerateDataJob(controller.get(), b, 0, controller->getWorker(0).buffer.get()));
        job->executeJob(0, 1);
        ASSERT_TRUE(job->isGenerated());
        for (int rounds = 0; !job->writeVoxels() && rounds < 100000; ++rounds)
            controller->getStorage()->runBackgroundTraversal(100000, 1.0);
        controller->getHeightSegment(b)->setGenerated(true);
    }
    testsupport::LogCapture log;
    int64_t triangles = 0;
    for (const CIVector3& b : blocks) {
        controller->getStorage()->recalcBox(CRecalcBoxData(controller.get(), b).box, true, true, nullptr);
        ASSERT_TRUE(controller->runBlockJobNow(b, 0));
        triangles += std::max<int64_t>(levelZero(block(b)), 0);
    }
    EXPECT_GT(triangles, 0);
    EXPECT_FALSE(log.contains("has no shape object"));
}

TEST_F(RealMeshWorkingSetTest, EnvironmentBlocksCountTheStoneAndWaterTrianglesOfTheirMeshes)
{
    const CIVector3 kBlock(0, 1, 0);
    qel_refptr<COstrelPlayer> player = startAroundPlayer();
    // A pool of 4 x 4 water cells on the ground.
    for (int z = 60; z < 64; ++z)
        for (int x = 8; x < 12; ++x) {
            TOstrelData water;
            water.setWaterAutomaticFinit(15);
            controller->setVoxel(CIVector3(x, kInnerSurface, z), water);
        }
    controller->tick(0.01);
    COstrelBlockData* b = block(kBlock);
    ASSERT_NE(b->findWaterPainter(), nullptr);
    CGlobalMaterialInstance* waterPool = b->findWaterPainter()->findMaterialInstance(0);
    ASSERT_NE(waterPool, nullptr);
    const int water = waterPool->getLiveTriangleCount();
    const int64_t stone = levelZero(b);
    EXPECT_GT(water, 0);
    EXPECT_GT(stone, 0);

    controller->setViewerPositions({CVector3(3.0f, float(kInnerSurface) * 0.25f + 2.0f, 16.0f)});
    std::vector<TOstrelEnvironmentBlock> blocks;
    controller->collectEnvironmentBlocks(blocks, 8.0f);
    const auto found = std::find_if(blocks.begin(), blocks.end(),
                                    [&](const TOstrelEnvironmentBlock& e) { return e.block == kBlock; });
    ASSERT_NE(found, blocks.end());
    for (int type = 0; type < QEL_MAT_COUNT; ++type) {
        const int32_t want = type == QEL_MAT_STONE ? int32_t(stone) : (type == QEL_MAT_WATERUPPERHALF ? water : 0);
        EXPECT_EQ(found->materialCounts[type], want) << type;
    }
    // The air block above has a mesh of nothing.
    const auto above = std::find_if(blocks.begin(), blocks.end(), [&](const TOstrelEnvironmentBlock& e) {
        return e.block == CIVector3(0, 2, 0);
    });
    ASSERT_NE(above, blocks.end());
    for (int type = 0; type < QEL_MAT_COUNT; ++type)
        EXPECT_EQ(above->materialCounts[type], 0) << type;
}

TEST_F(WorkingSetTest, WalkingAcrossABigSegmentBorderKeepsTheNewAreaLoading)
{
    openWorld(8, "maps/Walk.ozemap");
    controller->setAreaOfInterest(1);
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(-40.0f, 30.0f, 16.0f)); // block (-2, 1, 0)
    startUp();
    ASSERT_EQ(controller->getPhase(), 1);
    controller->setElapsedTime(100.0); // idle big segments wait out their tries
    // Walk to column 1 of the next big segment; the ticks load what is
    // around it (3 x 2 x 3 blocks with area of interest 1).
    player->setPosition(CVector3(40.0f, 30.0f, 16.0f), CVector3(1, 0, 0));
    ASSERT_EQ(player->getBlock(), CIVector3(1, 1, 0));
    auto loaded = [&] { return areaActive(CIVector3(1, 1, 0)); };
    int ticks = 0;
    for (; ticks < 20000 && !loaded(); ++ticks) {
        controller->tick(0.01);
        if (controller->getUnloadTries() == 0)
            controller->setUnloadTries(3); // as if far big segments were waiting
    }
    EXPECT_TRUE(loaded()) << ticks << " ticks";
}

// While the area around the player loads, a new block's derived data is
// computed by the storage's write on the main thread; once it is loaded,
// every block the refine pass generates has it computed on its worker's
// thread (but beside another big segment), and the main thread only
// writes it.
TEST_F(WorkingSetTest, OnceTheAreaIsLoadedNewBlocksAreRecalculatedOnTheirWorkersThreads)
{
    generator = new scenetest::FlatTerrainGenerator(kInnerSurface);
    openWorld(8, "maps/Worker.ozemap");
    controller->setAreaOfInterest(1);
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(-40.0f, 30.0f, 16.0f)); // block (-2, 1, 0)
    std::map<const CBaseJob*, qel_refptr<CGenerateDataJob>> seen[2];
    auto look = [&](int phase) {
        for (int i = 0; i < 2; ++i)
            if (auto* job = dynamic_cast<CGenerateDataJob*>(controller->getWorker(i).job.get()))
                seen[phase][job] = job;
    };
    for (int passes = 0; passes < 100000 && controller->runWorkingSet(false); ++passes)
        look(0);
    ASSERT_EQ(controller->getPhase(), 1);
    controller->setElapsedTime(100.0);
    for (int ticks = 0; ticks < 20000 && !controller->isWorkingSetIdle(); ++ticks) {
        controller->tick(0.01);
        look(1);
    }
    ASSERT_TRUE(controller->isWorkingSetIdle());
    ASSERT_FALSE(seen[0].empty());
    ASSERT_FALSE(seen[1].empty()) << "the refine pass generated no block";
    for (const auto& [key, job] : seen[0])
        EXPECT_EQ(job->getRecalcPlace(), 0) << blockText(job->getBlockBox().m_min);
    // A block whose surroundings kept changing while the worker computed
    // (its neighbours' writes in the background) is computed on the main
    // thread in the end; most never are.
    // A block beside another big segment keeps the storage's own
    // recalculation.
    auto bigSegmentOf = [&](int x, int z) {
        return storage()->columnToBigSegment(CIVector2(int(std::floor(x / 128.0)), int(std::floor(z / 128.0))));
    };
    int onWorker = 0, onMain = 0;
    for (const auto& [key, job] : seen[1])
        if (job->isGenerated()) {
            const CIntBox& b = job->getBox();
            const CIVector2 low = bigSegmentOf(b.m_min.x - 2, b.m_min.z - 2);
            const CIVector2 high = bigSegmentOf(b.m_max.x + 1, b.m_max.z + 1);
            const bool border = low.x != high.x || low.y != high.y;
            const int place = job->getRecalcPlace();
            EXPECT_TRUE(border ? place == 0 : place == 1 || place == 2)
                << blockText(job->getBlockBox().m_min) << " place " << place << (border ? " (border)" : "");
            onWorker += place == 1;
            onMain += place == 2;
        }
    std::printf("blocks recalculated on their workers' threads %d, on the main thread %d\n", onWorker, onMain);
    EXPECT_GE(onWorker, 3 * onMain);
    EXPECT_GT(onWorker, 0);
    EXPECT_TRUE(areaActive(CIVector3(-2, 1, 0)));
}

// Idle means no block left to load: a worker that writes its generated
// block into the storage, or waits for the walk's work on it, has no job in
// flight for many ticks. Once idle, ticks walk and choose nothing; a player
// who moves into another block is served by the very next tick.
TEST_F(WorkingSetTest, TheWorkingSetIsIdleOnlyWithNoBlockLeftAndTheNextMoveWakesItAtOnce)
{
    generator = new scenetest::FlatTerrainGenerator(kInnerSurface);
    openWorld(8, "maps/Idle.ozemap");
    controller->setAreaOfInterest(1);
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(-40.0f, 30.0f, 16.0f)); // block (-2, 1, 0)
    startUp();
    ASSERT_EQ(controller->getPhase(), 1);
    controller->setElapsedTime(100.0); // idle big segments wait out their tries
    int loadingWithoutJobs = 0, ticks = 0;
    for (; ticks < 20000 && !controller->isWorkingSetIdle(); ++ticks) {
        controller->tick(0.01);
        const bool held = !workersIdle();
        loadingWithoutJobs += controller->areJobsIdle() && (held || storage()->isBackgroundTraversalBusy());
        ASSERT_FALSE(held && controller->isWorkingSetIdle()) << ticks;
    }
    ASSERT_TRUE(controller->isWorkingSetIdle()) << ticks << " ticks";
    EXPECT_GT(loadingWithoutJobs, 0) << "no tick loaded a block without a job in flight";
    EXPECT_TRUE(areaActive(CIVector3(-2, 1, 0)));

    const int64_t steps = storage()->getBackgroundStepCount();
    const int meshed = controller->getMeshedSegmentCount();
    for (int i = 0; i < 5; ++i) {
        controller->tick(0.01);
        EXPECT_TRUE(controller->isWorkingSetIdle()) << i;
    }
    EXPECT_EQ(storage()->getBackgroundStepCount(), steps);
    EXPECT_EQ(controller->getMeshedSegmentCount(), meshed);

    // Work queued on the storage's background walk (as a generated block's
    // write queues it) is work left, and the next tick walks it.
    storage()->recalcBox(storage()->getBlockBox(CIVector3(-2, 1, 0)), false, false, nullptr);
    EXPECT_FALSE(controller->isWorkingSetIdle());
    controller->tick(0.01);
    EXPECT_GT(storage()->getBackgroundStepCount(), steps);
    for (ticks = 0; ticks < 20000 && !controller->isWorkingSetIdle(); ++ticks)
        controller->tick(0.01);
    EXPECT_TRUE(controller->isWorkingSetIdle()) << ticks << " ticks";

    // Two columns on (x -4 has not been generated): the next tick's pass
    // takes a block of the new area.
    player->setPosition(CVector3(-104.0f, 30.0f, 16.0f), CVector3(1, 0, 0));
    ASSERT_EQ(player->getBlock(), CIVector3(-4, 1, 0));
    controller->tick(0.01);
    EXPECT_FALSE(workersIdle());
    EXPECT_FALSE(controller->isWorkingSetIdle());
}

TEST_F(WorkingSetTest, AtTheWorldsCornerNoColumnOutsideTheWorldIsChosenAndThePhaseEnds)
{
    // Default world: columns -16 .. 15. The player stands one voxel inside
    // the corner, so the box of the start reaches beyond the world.
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(-16 * 32 + 0.3f, 30, -16 * 32 + 0.3f));
    ASSERT_EQ(player->getBlock(), CIVector3(-16, 1, -16));
    int passes = 0;
    bool inside = true;
    while (controller->runWorkingSet(false) && passes++ < 100000)
        for (int i = 0; i < 2; ++i) {
            const COstrelController::SBlockWorker& w = controller->getWorker(i);
            if (w.busy && (w.block.x < -16 || w.block.z < -16))
                inside = false;
        }
    EXPECT_TRUE(inside);
    EXPECT_EQ(controller->getPhase(), 1);
    for (int y = 0; y < 16; ++y)
        EXPECT_TRUE(isHeightSegmentIdle(segment(-16, y, -16)->getState())) << y;
    EXPECT_FALSE(storage()->getBigSegmentDataAtColumn(CIVector2(-17, -16)));
}

TEST_F(WorkingSetTest, TwoWorkersOfferedOneBlockMeshItOnceAndTheSecondIsReleased)
{
    activateBigSegment(CIVector2(0, 0));
    const CIVector3 b(2, 3, 2);
    COstrelHeightSegment* s = segment(b.x, b.y, b.z);
    s->setActive(false);
    s->setState(2); // to recalculate first
    controller->setPhase(3);
    controller->setWorkerBlock(0, b, true);
    controller->setWorkerBlock(1, b, true);
    listener->calls.clear();
    testsupport::LogCapture log;
    for (int i = 0; i < 100 && !workersIdle(); ++i)
        controller->updateworking();
    EXPECT_TRUE(workersIdle());
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"job 2,3,2 slot 0 option 0 hash 0", "finish 2,3,2",
                                                         "delete 2,3,2"}));
    EXPECT_EQ(listener->statusAtJob, (std::vector<std::string>{"Recalc (2, 3, 2)"}));
    EXPECT_EQ(toUtf8(controller->getStatusText()), "Generated Mesh for (2, 3, 2)");
    EXPECT_EQ(s->getState(), 0);
    EXPECT_TRUE(s->isActive());
    EXPECT_TRUE(controller->isMeshed(s));
    EXPECT_TRUE(column(2, 2)->getFarViewOutdated());
    EXPECT_FALSE(log.contains("already loaded"));

    // The same block meshed again (not after an edit) is logged.
    s->setState(3);
    controller->setWorkerBlock(0, b, true);
    for (int i = 0; i < 100 && !workersIdle(); ++i)
        controller->updateworking();
    EXPECT_TRUE(log.contains("Segment is already loaded (2, 3, 2)"));
}

TEST_F(WorkingSetTest, ASavedBigSegmentIsReadInTheBackgroundAndAnUnreadableOneIsLeftAlone)
{
    // A big segment with a voxel, saved, then dropped.
    activateBigSegment(CIVector2(0, 0));
    controller->setVoxel(CIVector3(200, 300, 200), TOstrelData(9, 0, 0));
    ASSERT_EQ(controller->writeTerrainSegment(CIVector2(0, 0), false), 0);
    controller->dropBigSegments();
    EXPECT_EQ(controller->getPhase(), 3);
    EXPECT_FALSE(storage()->hasBigSegment(CIVector2(0, 0)));

    qel_refptr<COstrelPlayer> player = playerAt(CVector3(50, 75, 50)); // block (1, 4, 1)
    ASSERT_TRUE(storage()->getBigSegmentData(CIVector2(0, 0))->pendingLoad);
    startUp();
    EXPECT_EQ(controller->getPhase(), 1);
    EXPECT_EQ(controller->getVoxel(CIVector3(200, 300, 200)).getType(), 9u);
    EXPECT_FALSE(segment(1, 4, 1)->getGenerated()) << "nothing is generated over a stored big segment";
    EXPECT_TRUE(segment(1, 4, 1)->isActive());
    const TBigSegmentState* d = storage()->getBigSegmentData(CIVector2(0, 0));
    EXPECT_FALSE(d->pendingLoad || d->loading || d->unreadable);

    // A file that no version reads: the big segment is kept unwritten and
    // not generated over, and the start still ends.
    controller->dropBigSegments();
    const std::string file = segmentFile(CIVector2(0, 0));
    putFile(file, "not a segment");
    for (const char* backup : {"old1", "old2", "new"})
        std::filesystem::remove(dir / (file + backup));
    testsupport::LogCapture log;
    startUp();
    EXPECT_EQ(controller->getPhase(), 1);
    EXPECT_TRUE(storage()->getBigSegmentData(CIVector2(0, 0))->unreadable);
    for (int y = 0; y < 16; ++y)
        EXPECT_FALSE(segment(1, y, 1)->getGenerated()) << y;
    EXPECT_TRUE(log.contains("is not loaded!"));
    EXPECT_EQ(fileBytes(file), "not a segment");
}

// A save stores only what changed. A world stored as the seed world ships
// (every block to be generated) is loaded, generated and meshed around a
// player and saved: every big segment's file is the one it was loaded from
// and no backup is made. A 4 x 4 x 4 box dug out then changes only its big
// segment's file, by the cubes of 32 voxels the dig reached; loaded again,
// the blocks are generated around the hole, the record of the dug block
// still says "to be generated".
TEST_F(WorkingSetTest, ASaveStoresOnlyWhatAnEditChangedAndTheRestInTheFormItWasLoadedIn)
{
    generator = new scenetest::FlatTerrainGenerator(kInnerSurface);
    openWorld(8, "maps/Small.ozemap");
    const std::vector<CIVector2> bigSegments = {CIVector2(-1, -1), CIVector2(0, -1), CIVector2(-1, 0), CIVector2(0, 0)};
    for (const CIVector2& b : bigSegments)
        controller->createTerrainSegment(b);
    ASSERT_EQ(controller->writeAllSegments(false, true, true), 0);
    const auto fileOf = [](const CIVector2& b) {
        return "maps/Small.ozemap_ozeterrain/" + toUtf8(COstrelController::terrainSegmentName(b));
    };
    const auto files = [&] {
        std::map<std::string, std::string> bytes;
        for (const CIVector2& b : bigSegments)
            bytes[fileOf(b)] = fileBytes(fileOf(b));
        return bytes;
    };
    const std::map<std::string, std::string> shipped = files();
    const auto reopen = [&] {
        ASSERT_EQ(openWorldAt(path("maps/Small.ozemap")), 0);
        controller->setTerrainGenerator(generator.get());
    };

    reopen();
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(0.5f, 30.0f, 16.0f)); // block (0, 1, 0)
    startUp();
    controller->finishAllWork();
    ASSERT_TRUE(segment(0, 1, 0)->getGenerated());
    ASSERT_EQ(controller->getVoxel(CIVector3(5, kInnerSurface - 1, 7)).getType(), 2u);
    ASSERT_EQ(controller->writeAllSegments(false, true, false), 0);
    EXPECT_EQ(files(), shipped) << "a save without an edit rewrote a big segment";
    for (const CIVector2& b : bigSegments)
        EXPECT_FALSE(std::filesystem::exists(dir / (fileOf(b) + "old1"))) << "a backup of an unchanged file";

    // The dig: the big segment (0, 0) changes by the cubes it reached.
    for (int y = kInnerSurface - 4; y < kInnerSurface; ++y)
        for (int z = 68; z < 72; ++z)
            for (int x = 3; x < 7; ++x)
                controller->setVoxel(CIVector3(x, y, z), TOstrelData());
    ASSERT_EQ(controller->writeAllSegments(false, true, false), 0);
    const std::map<std::string, std::string> dug = files();
    for (const CIVector2& b : bigSegments) {
        const std::string name = fileOf(b);
        if (b == CIVector2(0, 0)) {
            EXPECT_NE(dug.at(name), shipped.at(name));
            const long added = long(dug.at(name).size()) - long(shipped.at(name).size());
            std::printf("a 4 x 4 x 4 dig: %s %zu -> %zu bytes (%+ld)\n", name.c_str(), shipped.at(name).size(),
                        dug.at(name).size(), added);
            // The cells dug, in their leaves of 8, and the path of records
            // down to them, not the terrain generated around the hole (that
            // cube of 32 stored whole: +580 over this flat ground).
            EXPECT_LT(added, 512) << "the dig stored more than the cells it reached";
        } else {
            EXPECT_EQ(dug.at(name), shipped.at(name)) << name << " changed without an edit";
        }
    }

    reopen();
    player = playerAt(CVector3(0.5f, 30.0f, 16.0f));
    EXPECT_EQ(segment(0, 1, 0)->getState(), 1) << "the dug block's record is the stored one";
    startUp();
    controller->finishAllWork();
    for (const CIVector3 v : {CIVector3(3, kInnerSurface - 4, 68), CIVector3(6, kInnerSurface - 1, 71)})
        EXPECT_EQ(controller->getVoxel(v).getType(), 0u) << "the loaded world holds the dug box";
    for (const CIVector3 v : {CIVector3(7, kInnerSurface - 1, 71), CIVector3(3, kInnerSurface - 5, 68),
                              CIVector3(40, kInnerSurface - 1, 100), CIVector3(5, kInnerSurface - 1, 7)})
        EXPECT_EQ(controller->getVoxel(v).getType(), 2u) << "the ground around the hole is generated again";
    EXPECT_EQ(controller->getVoxel(CIVector3(5, kInnerSurface, 7)).getType(), 0u);
}

TEST_F(WorkingSetTest, ATeleportLoadsTheTargetAreaAndRestoresTheUnloadTries)
{
    openWorld(8, "maps/Teleport.ozemap");
    controller->setUnloadTries(7);
    entities->calls.clear();
    testsupport::LogCapture log;
    controller->loadArea(CBox(100, 20, 100, 101, 22, 101)); // block (3, 1, 3)
    EXPECT_EQ(controller->getPhase(), 1);
    EXPECT_TRUE(log.contains("Teleport: the area loaded in ")) << "the load's times are logged";
    EXPECT_TRUE(DeferredVertexBlaster_Controller::instance().isKeepingOnlyNextFrame())
        << "the next frame's buffers stand in place of the place left's";
    DeferredVertexBlaster_Controller::instance().trim(1.0);
    DeferredVertexBlaster_Controller::instance().trim(2.0);
    EXPECT_FALSE(DeferredVertexBlaster_Controller::instance().isKeepingOnlyNextFrame());
    EXPECT_EQ(controller->getUnloadTries(), 7);
    const auto& target = controller->getTeleportTarget();
    EXPECT_EQ(target.block, CIVector3(3, 1, 3));
    EXPECT_EQ(target.voxelMin, CIVector3(401, 81, 401));
    for (int y = 0; y < 16; ++y)
        EXPECT_TRUE(isHeightSegmentIdle(segment(3, y, 3)->getState())) << y;
    // The load shows its page from its first pass on.
    const auto page = std::find_if(entities->calls.begin(), entities->calls.end(), [](const std::string& call) {
        return call.rfind("showProgress |Teleport: ", 0) == 0;
    });
    EXPECT_NE(page, entities->calls.end()) << "no loading page";
}

TEST_F(WorkingSetTest, ATeleportsLoadComesBeforeTheOldPlacesWorkThatNoThreadHasTakenYet)
{
    openWorld(8, "maps/Teleport.ozemap");
    // The old place: big segment (-1, -1) built, the player in block
    // (-4, 3, -4) (the view update moves the voxel player only frames after
    // the teleport), two blocks there waiting for their meshes and held by
    // the workers: one just chosen, one about to make its mesh job.
    activateBigSegment(CIVector2(-1, -1));
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(-3.5f * 32, 56, -3.5f * 32));
    const CIVector3 chosen(-4, 3, -4), unqueued(-3, 3, -4);
    for (const CIVector3& b : {chosen, unqueued}) {
        segment(b.x, b.y, b.z)->setActive(false);
        segment(b.x, b.y, b.z)->setState(3);
    }
    segment(unqueued.x, unqueued.y, unqueued.z)->setWorkStep(10);
    controller->setWorkerBlock(0, chosen, true);
    controller->setWorkerBlock(1, unqueued, true);
    listener->calls.clear();

    controller->loadArea(CBox(100, 20, 100, 101, 22, 101)); // block (3, 1, 3)
    EXPECT_EQ(controller->getPhase(), 1);
    // The load's mesh jobs (the target's 3 x 3 columns) come first; the old
    // place's blocks were let go and come, if at all, only after the last
    // of them (the load's last pass goes on with the refine pass).
    int lastTarget = -1, firstOld = -1, n = 0;
    for (const std::string& call : listener->calls) {
        int x = 0, y = 0, z = 0;
        if (std::sscanf(call.c_str(), "job %d,%d,%d", &x, &y, &z) != 3)
            continue;
        if (std::abs(x - 3) <= 1 && std::abs(z - 3) <= 1)
            lastTarget = n;
        else if (firstOld < 0)
            firstOld = n;
        ++n;
    }
    ASSERT_GE(lastTarget, 0);
    if (firstOld >= 0) {
        EXPECT_GT(firstOld, lastTarget) << "an old place's block was meshed before the target's";
    }
    // Sent behind, not lost: the refine pass around the player meshes them
    // afterwards.
    for (int i = 0; i < 2000 && !(segment(chosen.x, chosen.y, chosen.z)->isActive() &&
                                  segment(unqueued.x, unqueued.y, unqueued.z)->isActive());
         ++i)
        controller->updateworking();
    EXPECT_TRUE(segment(chosen.x, chosen.y, chosen.z)->isActive());
    EXPECT_TRUE(segment(unqueued.x, unqueued.y, unqueued.z)->isActive());
}

TEST_F(WorkingSetTest, IdleBigSegmentsAreUnloadedAfterFortySlowStepsOrAtOnceWhenTheyWaitForTheirFile)
{
    controller->setElapsedTime(100.0);
    controller->setPhase(1);
    // A viewed big segment stays; an idle one waits out its tries.
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(100, 40, 100));
    controller->createTerrainSegment(CIVector2(2, 2));
    ASSERT_TRUE(storage()->hasBigSegment(CIVector2(0, 0)));
    int steps = 0;
    while (!controller->isSegmentUnloadRunning() && storage()->hasBigSegment(CIVector2(2, 2)) && steps < 100) {
        controller->unloadIdleBigSegments();
        ++steps;
    }
    EXPECT_EQ(steps, 40);
    // Its file is staged beside the frames; a later step removes it.
    EXPECT_TRUE(unloadedByTheFrames(CIVector2(2, 2)));
    EXPECT_EQ(controller->getUnloadTries(), 0);
    EXPECT_TRUE(storage()->hasBigSegment(CIVector2(0, 0)));
    EXPECT_TRUE(std::filesystem::exists(dir / (segmentFile(CIVector2(2, 2)) + ".staged")))
        << "staged for the next save as it went";

    // Waiting for its file: dropped at the first step, unread and unsaved.
    controller->createTerrainSegment(CIVector2(2, 2));
    ASSERT_TRUE(storage()->getBigSegmentData(CIVector2(2, 2))->pendingLoad);
    controller->unloadIdleBigSegments();
    EXPECT_FALSE(storage()->hasBigSegment(CIVector2(2, 2)));
}

TEST_F(WorkingSetTest, RandomPositionsComeFromTheBoxOfALoadedBlockWidenedUnlessSearchModeIsOne)
{
    SRandomPositionResult out;
    COstrelController::SRandomPositionQuery query;
    EXPECT_FALSE(controller->getRandomPosition(query, out)) << "no block is loaded";

    activateBigSegment(CIVector2(0, 0));
    auto* oze = dynamic_cast<COzeVoxelStorage*>(storage());
    ASSERT_NE(oze, nullptr);
    const CIVector3 b(2, 0, 5); // voxels x 256..383, y 0..63, z 640..767
    controller->addMeshedSegment(segment(b.x, b.y, b.z));
    // Marked voxels: one inside the block, one beside and above it (inside
    // the widened box), one far away.
    oze->getRoot()->setVoxelFlags(CIVector3(300, 10, 700), 1, 0x1, true);
    oze->getRoot()->setVoxelFlags(CIVector3(200, 500, 650), 1, 0x800, true);
    oze->getRoot()->setVoxelFlags(CIVector3(900, 10, 100), 1, 0x800, true);
    query.m_searchmode = 1; // marked, not 0x800, in the block's own box
    ASSERT_TRUE(controller->getRandomPosition(query, out));
    EXPECT_EQ(out.position, CIVector3(300, 10, 700));
    query.m_searchmode = 0; // 0x800 in the widened box
    ASSERT_TRUE(controller->getRandomPosition(query, out));
    EXPECT_EQ(out.position, CIVector3(200, 500, 650));
}

TEST_F(WorkingSetTest, AnIdleUnloadIsStagedForTheNextSaveAndReadBackFromThereMeanwhile)
{
    controller->setElapsedTime(1.0);
    controller->setPhase(1);
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(100, 40, 100));
    const CIVector2 far(2, 2);
    controller->createTerrainSegment(far);
    storage()->setData(CIVector3(2 * 1024 + 5, 7, 2 * 1024 + 5), TOstrelData(4, 0, 0), false, true);
    ASSERT_TRUE(unloadedByTheFrames(far));
    // Nothing is put in place, and no player file is written: the files
    // stay the last save, so a kill now pairs no new segment with an older
    // player (an item of a block dug out there would be lost, or doubled).
    EXPECT_EQ(std::count(entities->calls.begin(), entities->calls.end(), "savePlayer"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / segmentFile(far)));
    EXPECT_FALSE(std::filesystem::exists(toUtf8(controller->playerFilePath())));

    // Loaded again before the next save: its staged bytes are read.
    controller->createTerrainSegment(far);
    ASSERT_TRUE(storage()->getBigSegmentData(far)->pendingLoad);
    ASSERT_EQ(controller->readTerrainSegment(far), 0);
    EXPECT_EQ(storage()->getData(CIVector3(2 * 1024 + 5, 7, 2 * 1024 + 5)), TOstrelData(4, 0, 0));
    controller->destroyTerrainSegment(far);

    // The next save puts it in place with the player file.
    entities->calls.clear();
    ASSERT_EQ(controller->saveWorld(false, true, false), 0);
    EXPECT_EQ(std::count(entities->calls.begin(), entities->calls.end(), "savePlayer"), 1);
    EXPECT_TRUE(std::filesystem::exists(dir / segmentFile(far)));
    EXPECT_FALSE(std::filesystem::exists(dir / (segmentFile(far) + ".staged")));
    EXPECT_TRUE(std::filesystem::exists(toUtf8(controller->playerFilePath())));
}

namespace {

// The packed bytes the compressed sub-trees of a block hold in memory and in
// the scratch file, and how many of them there are.
struct SPackedInBlock {
    int64_t inMemory = 0, onDisk = 0;
    int subtrees = 0;
};

SPackedInBlock packedInBlock(COzeRootNode* root, const CIntBox& block)
{
    SPackedInBlock figures;
    std::vector<COzeOctreeNode*> stack;
    for (const auto& [x, z] : root->getSegmentIndexSet())
        if (COzeOctreeNode* top = root->getSegmentOctree(CIVector2(x, z)))
            stack.push_back(top);
    while (!stack.empty()) {
        COzeOctreeNode* node = stack.back();
        stack.pop_back();
        if (node->m_kind == COzeOctreeNode::KindCompressed) {
            auto* c = static_cast<COzeOctreeCompressed*>(node);
            if (!block.contains(c->m_origin))
                continue;
            ++figures.subtrees;
            if (c->m_packed)
                figures.inMemory += int64_t(c->m_packed->getCapacity());
            else if (c->isSpilled())
                figures.onDisk += c->packedNow()->getLength();
        } else if (node->m_kind == COzeOctreeNode::KindInner) {
            for (const qel_refptr<COzeOctreeNode>& child : static_cast<COzeInnerNode*>(node)->m_children)
                if (child)
                    stack.push_back(child.get());
        }
    }
    return figures;
}

} // namespace

TEST_F(WorkingSetTest, PackedSubtreesOutsideTheActiveBlocksGoToTheScratchFileAndComeBackUnchanged)
{
    controller->setElapsedTime(100.0);
    controller->setPhase(1);
    controller->setRefineEnabled(false);
    const CIVector2 bigSegment(0, 0);
    controller->createTerrainSegment(bigSegment);
    // The player keeps the big segment loaded; blocks a and b stand in its
    // area, and only a is active (meshed).
    qel_refptr<COstrelPlayer> player = playerAt(CVector3(10, 10, 10));
    const CIVector3 a(0, 0, 0), b(2, 0, 2);
    const auto box = [](const CIVector3& block) {
        return CIntBox(block.x * 128, block.y * 64, block.z * 128, block.x * 128 + 128, block.y * 64 + 64,
                       block.z * 128 + 128);
    };
    // A voxel of water in each sub-tree of the two blocks' lower half.
    for (const CIVector3& block : {a, b})
        for (int z = 0; z < 128; z += 32)
            for (int x = 0; x < 128; x += 32)
                storage()->setData(CIVector3(block.x * 128 + x + 5, 7, block.z * 128 + z + 5),
                                   TOstrelData(5, 0x1000, 9), false, true);
    // The big segment's file as a save makes it (which packs every
    // sub-tree): what must come back after the moves.
    const auto saved = [&] {
        qel_refptr<CMemoryStream> bytes(new CMemoryStream);
        EXPECT_EQ(storage()->encodeSegmentFile(bigSegment, *bytes), 0);
        return std::vector<uint8_t>(bytes->getData(), bytes->getData() + bytes->getLength());
    };
    segment(a.x, a.y, a.z)->setState(0);
    segment(a.x, a.y, a.z)->setActive(true);
    const std::vector<uint8_t> before = saved();
    COzeRootNode* root = dynamic_cast<COzeVoxelStorage*>(storage())->getRoot();
    const SPackedInBlock aBefore = packedInBlock(root, box(a)), bBefore = packedInBlock(root, box(b));
    ASSERT_EQ(aBefore.subtrees, 16);
    ASSERT_EQ(bBefore.subtrees, 16);
    ASSERT_GT(bBefore.inMemory, 0);
    const int64_t packed = COzeOctreeCompressed::packedBytes();

    // The slow steps move b's bytes out of memory; a keeps its own.
    const auto slowSteps = [&] {
        for (int i = 0; i < COstrelController::kSpillSlowSteps; ++i)
            controller->tick(1.0);
    };
    slowSteps();
    const SPackedInBlock aSpilled = packedInBlock(root, box(a)), bSpilled = packedInBlock(root, box(b));
    EXPECT_EQ(aSpilled.inMemory, aBefore.inMemory);
    EXPECT_EQ(bSpilled.inMemory, 0);
    EXPECT_EQ(bSpilled.onDisk, bBefore.inMemory);
    EXPECT_EQ(packed - COzeOctreeCompressed::packedBytes(), bBefore.inMemory);
    EXPECT_GE(controller->getScratchFileBytes(), bBefore.inMemory);
    EXPECT_EQ(saved(), before);

    // a leaves the area (what a narrower area does to it): its bytes go too.
    controller->deactivateHeightSegment(a);
    const std::vector<uint8_t> deactivated = saved();
    slowSteps();
    EXPECT_EQ(packedInBlock(root, box(a)).inMemory, 0);
    EXPECT_EQ(packed - COzeOctreeCompressed::packedBytes(), bBefore.inMemory + aBefore.inMemory);

    // Nothing is lost: the voxels read back, and a save writes what it
    // wrote before the move (the block's record changed with its leaving).
    EXPECT_EQ(storage()->getData(CIVector3(b.x * 128 + 32 + 5, 7, b.z * 128 + 5)), TOstrelData(5, 0x1000, 9));
    EXPECT_EQ(saved(), deactivated);
}

// Blocks a (active) and b (in the area, not meshed) of big segment (0, 0), a
// voxel of water in each of the sixteen sub-trees of their lower half, and
// the slow steps that spill what lies outside the active blocks (after a
// save packed them).
class ScratchFileWorkingSetTest : public WorkingSetTest {
protected:
    static constexpr int kSubtreesAcross = 4;
    const CIVector3 a{0, 0, 0}, b{2, 0, 2};
    const CIVector2 bigSegment{0, 0};
    qel_refptr<COstrelPlayer> player;
    std::vector<uint8_t> m_built;

    static CIntBox box(const CIVector3& block)
    {
        return CIntBox(block.x * 128, block.y * 64, block.z * 128, block.x * 128 + 128, block.y * 64 + 64,
                       block.z * 128 + 128);
    }
    // The voxel of sub-tree (i, k) of the block.
    static CIVector3 voxelOf(const CIVector3& block, int i, int k)
    {
        return CIVector3(block.x * 128 + i * 32 + 5, 7, block.z * 128 + k * 32 + 5);
    }
    void build()
    {
        controller->setElapsedTime(100.0);
        controller->setPhase(1);
        controller->setRefineEnabled(false);
        controller->createTerrainSegment(bigSegment);
        player = playerAt(CVector3(10, 10, 10));
        for (const CIVector3& block : {a, b})
            for (int k = 0; k < kSubtreesAcross; ++k)
                for (int i = 0; i < kSubtreesAcross; ++i)
                    storage()->setData(voxelOf(block, i, k), TOstrelData(5, 0x1000, 9), false, true);
        segment(a.x, a.y, a.z)->setState(0);
        segment(a.x, a.y, a.z)->setActive(true);
        // A save packs every sub-tree.
        m_built = saved();
    }
    std::vector<uint8_t> saved()
    {
        qel_refptr<CMemoryStream> bytes(new CMemoryStream);
        EXPECT_EQ(storage()->encodeSegmentFile(bigSegment, *bytes), 0);
        return std::vector<uint8_t>(bytes->getData(), bytes->getData() + bytes->getLength());
    }
    void slowSteps()
    {
        for (int i = 0; i < COstrelController::kSpillSlowSteps; ++i)
            controller->tick(1.0);
    }
    COzeRootNode* root() { return dynamic_cast<COzeVoxelStorage*>(storage())->getRoot(); }
    // The water of every sub-tree of the block reads back (which expands
    // them).
    void expectWaterIn(const CIVector3& block)
    {
        for (int k = 0; k < kSubtreesAcross; ++k)
            for (int i = 0; i < kSubtreesAcross; ++i)
                EXPECT_EQ(storage()->getData(voxelOf(block, i, k)), TOstrelData(5, 0x1000, 9)) << i << ", " << k;
    }
};

TEST_F(ScratchFileWorkingSetTest, TheSpillStepsCompactTheScratchFileOnceChangesLeaveHolesInIt)
{
    build();
    // b's sub-trees go first, then a's once it leaves the area.
    slowSteps();
    CScratchFile* file = root()->scratchFile();
    ASSERT_NE(file, nullptr);
    // Sixteen small sub-trees a block are far from the million free bytes
    // a game waits for.
    file->setCompactFrom(0);
    const int64_t bSpilled = file->fileBytes();
    controller->deactivateHeightSegment(a);
    slowSteps();
    ASSERT_EQ(packedInBlock(root(), box(a)).inMemory, 0);
    ASSERT_EQ(packedInBlock(root(), box(b)).inMemory, 0);
    const int64_t bothSpilled = file->fileBytes();
    ASSERT_GT(bothSpilled, bSpilled);
    ASSERT_EQ(file->freeBytes(), 0);

    // b comes into play and is dug everywhere: its places at the file's
    // start are given back, and its changed sub-trees stay in memory while
    // it is active. a's bytes stay at the end.
    segment(b.x, b.y, b.z)->setState(0);
    segment(b.x, b.y, b.z)->setActive(true);
    for (int k = 0; k < kSubtreesAcross; ++k)
        for (int i = 0; i < kSubtreesAcross; ++i)
            storage()->setData(voxelOf(b, i, k) + CIVector3(10, 10, 10), TOstrelData(6, 0x1000, 9), false, true);
    ASSERT_EQ(packedInBlock(root(), box(b)).subtrees, 0);
    ASSERT_EQ(file->fileBytes(), bothSpilled);
    ASSERT_GE(file->freeBytes(), bSpilled) << "the changes left no hole inside the file";
    // What a save writes now (it reads the spilled bytes where they lie).
    const std::vector<uint8_t> before = saved();

    slowSteps();
    EXPECT_LE(file->freeBytes(), (file->fileBytes() - file->freeBytes()) / 32);
    EXPECT_LE(file->fileBytes(), bothSpilled - bSpilled + CScratchFile::kGrain);
    EXPECT_EQ(packedInBlock(root(), box(a)).inMemory, 0);
    // Nothing moved is lost: the save reads the moved bytes and writes what
    // it wrote before, and the voxels read back.
    EXPECT_EQ(saved(), before);
    expectWaterIn(a);
    expectWaterIn(b);
    for (int k = 0; k < kSubtreesAcross; ++k)
        for (int i = 0; i < kSubtreesAcross; ++i)
            EXPECT_EQ(storage()->getData(voxelOf(b, i, k) + CIVector3(10, 10, 10)), TOstrelData(6, 0x1000, 9));
}

TEST_F(ScratchFileWorkingSetTest, AScratchFileAtItsBoundLeavesTheRestInMemoryAndSaysSoOnce)
{
    build();
    const SPackedInBlock bBefore = packedInBlock(root(), box(b));
    ASSERT_EQ(bBefore.subtrees, 16);
    const int64_t bound = bBefore.inMemory / 2 / CScratchFile::kGrain * CScratchFile::kGrain;
    ASSERT_GT(bound, 0);
    root()->setScratchFileLimit(bound);
    testsupport::LogCapture log;
    slowSteps();
    slowSteps();
    ASSERT_NE(root()->scratchFile(), nullptr);
    EXPECT_LE(root()->scratchFile()->fileBytes(), bound);
    const SPackedInBlock bAfter = packedInBlock(root(), box(b));
    EXPECT_GT(bAfter.onDisk, 0);
    EXPECT_GT(bAfter.inMemory, 0);
    EXPECT_EQ(bAfter.subtrees, 16);
    EXPECT_EQ(log.countContaining("reached its bound of"), 1);
    EXPECT_EQ(saved(), m_built);
    expectWaterIn(b);
}

TEST_F(WorkingSetTest, AWorkerWhoseDroppedWriteStillReadsItsBufferGetsNoNewGenerationJobUntilTheWriteEnds)
{
    // Flat ground inside the block, so its write takes many slices.
    generator = new scenetest::FlatTerrainGenerator(kInnerSurface);
    controller->setTerrainGenerator(generator.get());
    constexpr int kColumn = 128; // voxels along a column's side
    const int k = std::max(1, storage()->getBigSegmentEdge() / kColumn);
    const CIVector2 gone(0, 0), kept(1, 0);
    activateBigSegment(gone);
    activateBigSegment(kept);
    const CIVector3 first(1, 1, 1), second(k + 1, 1, 1), third(k + 2, 1, 1);
    segment(first.x, first.y, first.z)->setState(1);
    segment(second.x, second.y, second.z)->setState(1);
    segment(third.x, third.y, third.z)->setState(1);
    controller->setPhase(3);
    // Few walker steps a round and a clock that ends each pass after a few
    // rounds: the block's write runs over many passes.
    controller->setTraversalSteps(4);
    controller->setClock([t = 0.0]() mutable { return t += 1.0; });
    controller->setWorkerBlock(0, first, true);

    // The first block generated, its write begun and still reading the
    // worker's buffer after a pass.
    qel_refptr<CBaseJob> held;
    for (int i = 0; i < 10000 && segment(first.x, first.y, first.z)->getWorkStep() != 3; ++i) {
        controller->updateworking();
        held = controller->getWorker(0).job;
    }
    ASSERT_EQ(segment(first.x, first.y, first.z)->getWorkStep(), 3);
    controller->updateworking();
    auto* write = dynamic_cast<CGenerateDataJob*>(held.get());
    ASSERT_NE(write, nullptr);
    ASSERT_TRUE(write->isWriteReading()) << "the write ended in one pass: no slices to test";

    // The block's big segment leaves; the worker lets the block go and is
    // given the second one while the first write still runs.
    storage()->removeBigSegment(gone);
    controller->updateworking();
    EXPECT_FALSE(controller->getWorker(0).busy);
    // The memory watch empties idle buffers only: worker 1 has nothing to
    // do; worker 0 generated since the last check, and at the next one the
    // dropped write still reads its buffer.
    controller->dropIdleWorkerBuffers();
    EXPECT_EQ(controller->getWorker(0).buffer->m_array.width(), COstrelController::kWorkerBufferEdge);
    ASSERT_TRUE(write->isWriteReading());
    controller->dropIdleWorkerBuffers();
    EXPECT_EQ(controller->getWorker(0).buffer->m_array.width(), COstrelController::kWorkerBufferEdge);
    EXPECT_EQ(controller->getWorker(1).buffer->m_array.width(), 0);
    // Worker 1, without a buffer, must not take the one the write reads.
    const void* read = controller->getWorker(0).buffer.get();
    controller->setWorkerBlock(0, second, true);
    controller->setWorkerBlock(1, third, true);
    int overlaps = 0, passes = 0, taken = 0;
    for (; passes < 100000 && write->isWriteReading(); ++passes) {
        controller->updateworking();
        if (write->isWriteReading() && dynamic_cast<CGenerateDataJob*>(controller->getWorker(0).job.get()))
            ++overlaps;
        if (write->isWriteReading() && dynamic_cast<CGenerateDataJob*>(controller->getWorker(1).job.get()) &&
            controller->getWorker(1).buffer.get() == read)
            ++taken;
    }
    EXPECT_FALSE(write->isWriteReading());
    EXPECT_EQ(overlaps, 0) << "a generation job filled the buffer while the dropped write read it";
    EXPECT_EQ(taken, 0) << "the other worker generated into the buffer the dropped write read";

    // Then the second block is generated and written as usual.
    controller->setTraversalSteps(100000);
    for (int i = 0; i < 10000 && controller->getWorker(0).busy; ++i)
        controller->updateworking();
    EXPECT_FALSE(controller->getWorker(0).busy);
    EXPECT_TRUE(segment(second.x, second.y, second.z)->getGenerated());
    const CIVector3 below(second.x * kColumn + 5, kInnerSurface - 1,
                         second.z * kColumn + 5);
    EXPECT_EQ(controller->getVoxel(below).getType(), controller->getVoxel(below - CIVector3(0, 20, 0)).getType());
    EXPECT_EQ(controller->getVoxel(below + CIVector3(0, 1, 0)).getType(), 0u);
}

// The finest level of a block no player is near goes packed once nothing has
// read it for the controller's idle steps, while the player's own block keeps
// its arrays; a ray through the terrain's meshes, the physics' triangle query
// and an edit of the far block then see what they saw before: the pool comes
// back at once for each of them and goes again when left alone.
TEST_F(RealMeshWorkingSetTest, AFarBlocksFinestLevelGoesPackedAndComesBackForARayACollisionAndAnEdit)
{
    qel_refptr<COstrelPlayer> player = startAroundPlayer();
    // The start meshes the three blocks of the ground's row next to the
    // player; at the shortest switch distances the next column's is out of
    // reach.
    controller->setLodDistanceScale(0.1f);
    const CIVector3 kNear(0, 1, 0);
    const float reach = CQel3DMeshDataJob::switchDistance(0, controller->getLodDistanceScale()) +
                        COstrelController::kFinestKeepMargin;
    const auto poolOf = [this](const CIVector3& b) -> CGlobalMaterialInstance* {
        COstrelBlockData* data = terrain->findBlockData(b);
        CStdOstrelPainter* painter = data ? data->findSolidPainter() : nullptr;
        CGlobalMaterialInstance* pool = painter ? painter->findMaterialInstance(0) : nullptr;
        return pool && pool->getLiveTriangleCount() > 0 ? pool : nullptr;
    };
    // A meshed block of the ground's row well out of the player's reach.
    CIVector3 far(0, 1, 0);
    CGlobalMaterialInstance* farPool = nullptr;
    for (int x = -4; x <= 4 && !farPool; ++x)
        for (int z = -4; z <= 4 && !farPool; ++z)
            if (poolOf(CIVector3(x, 1, z)) &&
                controller->getBlockDistance(CIVector3(x, 1, z), player->getPosition()) > reach + 8.0f) {
                far = CIVector3(x, 1, z);
                farPool = poolOf(far);
            }
    ASSERT_NE(farPool, nullptr) << "the start meshed no block out of reach: the case shows nothing";
    ASSERT_NE(poolOf(kNear), nullptr);
    const CBox farBox = controller->blockWorldBox(far);
    const CVector3 farPoint((farBox.m_min.x + farBox.m_max.x) * 0.5f + 0.3f, 0.0f,
                            (farBox.m_min.z + farBox.m_max.z) * 0.5f + 0.3f);

    COzeRootNode* root = terrain->getVoxelRoot();
    ASSERT_NE(root, nullptr);
    const auto rayDown = [&] {
        SVoxelRayRecord r;
        r.origin = CVector3(farPoint.x, farBox.m_max.y - 0.1f, farPoint.z);
        r.direction = CVector3(0, -1, 0);
        r.copyToSecond();
        r.mode = 0;
        voxelIntersectRay(root, r, SVoxelRayContext{controller->getBlockTypeTable(), terrain.get()});
        return std::make_pair(r.bestDistance, r.hitPoint);
    };
    const CBox queryBox(farPoint.x - 2.0f, farBox.m_min.y, farPoint.z - 2.0f, farPoint.x + 2.0f, farBox.m_max.y,
                        farPoint.z + 2.0f);
    const auto collide = [&] {
        scenetest::RecordingTriangleSender sender;
        root->getTriCallback()->collectTriangles(queryBox, &sender);
        return sender.corners;
    };
    const auto hit = rayDown();
    ASSERT_LT(hit.first, 1e9f) << "the ray misses the far block's ground";
    const auto triangles = collide();
    ASSERT_FALSE(triangles.empty());

    // Left alone for the idle steps (a slow step a tick of 0.25 s).
    const auto idle = [&] {
        for (int i = 0; i <= COstrelController::kFinestIdleSteps; ++i)
            controller->tick(0.25);
        CGlobalMaterialInstance::finishBackgroundWork();
    };
    const int64_t rowBefore = CGlobalMaterialInstance::liveBytes();
    const int64_t farArrays = farPool->getArrayBytes();
    idle();
    ASSERT_EQ(poolOf(far), farPool);
    EXPECT_FALSE(farPool->hasArrays());
    EXPECT_GT(farPool->getPackedBytes(), 0);
    EXPECT_LT(farPool->getPackedBytes(), farArrays / 2);
    EXPECT_TRUE(poolOf(kNear)->hasArrays()) << "the player's own block keeps its arrays";
    EXPECT_EQ(CGlobalMaterialInstance::editablePackedCount(), 1);
    EXPECT_EQ(CGlobalMaterialInstance::editablePackedArrayBytes(), farArrays);
    EXPECT_LT(CGlobalMaterialInstance::liveBytes(), rowBefore - farArrays / 2);

    // Switched off, nothing more goes.
    controller->setPacksFarFinestLevels(false);
    EXPECT_EQ(rayDown(), hit);
    EXPECT_TRUE(farPool->hasArrays()) << "the ray unpacked it at once";
    idle();
    EXPECT_TRUE(farPool->hasArrays());
    controller->setPacksFarFinestLevels(true);
    idle();
    ASSERT_FALSE(farPool->hasArrays());
    EXPECT_TRUE(collide() == triangles);
    EXPECT_TRUE(farPool->hasArrays()) << "the triangle query unpacked it at once";

    // An edit of the far block while its packing waits in the worker's
    // queue (held): the packing is called off rather than waited for, and
    // one stone voxel on its ground is meshed into the pool; its four sides
    // and top are added, and taking it away gives the ground's mesh back.
    scenetest::HeldPoolWorker heldWorker;
    for (int i = 0; i <= COstrelController::kFinestIdleSteps; ++i)
        controller->tick(0.25);
    ASSERT_TRUE(farPool->hasArrays()) << "the packing waits";
    const int64_t before = levelZero(block(far));
    const CIVector3 voxel = controller->positionToVoxel(farPoint);
    ASSERT_EQ(floorDiv(voxel.x, 128), far.x);
    const CIVector3 stone(voxel.x, kInnerSurface, voxel.z);
    const auto remeshed = [&](int64_t wanted) {
        for (int i = 0; i < 200 && levelZero(block(far)) != wanted; ++i)
            controller->tick(0.01);
        return levelZero(block(far));
    };
    controller->setVoxel(stone, TOstrelData(2, 1, 0));
    for (int i = 0; i < 200 && levelZero(block(far)) == before; ++i)
        controller->tick(0.01);
    EXPECT_GT(levelZero(block(far)), before);
    controller->setVoxel(stone, TOstrelData());
    EXPECT_EQ(remeshed(before), before);
    const auto again = collide();
    EXPECT_EQ(again.size(), triangles.size());
    CGlobalMaterialInstance::holdBackgroundWork(false);
    CGlobalMaterialInstance::finishBackgroundWork();
    EXPECT_TRUE(farPool->hasArrays());
    EXPECT_EQ(farPool->getPackedBytes(), 0) << "the packing was called off";

    // Packed again, then within reach at the usual switch distances: the
    // worker unpacks it ahead (held, its job waits, and the triangle query
    // does not wait for it), and the packed copy goes.
    idle();
    ASSERT_FALSE(farPool->hasArrays());
    controller->setLodDistanceScale(1.0f);
    ASSERT_LE(controller->getBlockDistance(far, player->getPosition()),
              CQel3DMeshDataJob::switchDistance(0, 1.0f) + COstrelController::kFinestKeepMargin);
    CGlobalMaterialInstance::holdBackgroundWork(true);
    controller->tick(0.25);
    EXPECT_FALSE(farPool->hasArrays());
    EXPECT_EQ(collide().size(), triangles.size());
    EXPECT_TRUE(farPool->hasArrays());
    CGlobalMaterialInstance::holdBackgroundWork(false);
    CGlobalMaterialInstance::finishBackgroundWork();
    EXPECT_TRUE(farPool->hasArrays());
    const int64_t steps = controller->getSlowStepCount();
    controller->tick(0.25);
    EXPECT_EQ(controller->getSlowStepCount(), steps + 1);
    EXPECT_EQ(farPool->getPackedBytes(), 0);
}

namespace {

// The sub-trees of edge 32 of a box, expanded or not.
std::vector<qel_refptr<COzeOctreeCompressed>> subtreesIn(COzeRootNode* root, const CIntBox& box)
{
    std::vector<qel_refptr<COzeOctreeCompressed>> out;
    std::vector<COzeOctreeNode*> stack;
    for (const auto& [x, z] : root->getSegmentIndexSet())
        if (COzeOctreeNode* top = root->getSegmentOctree(CIVector2(x, z)))
            stack.push_back(top);
    while (!stack.empty()) {
        COzeOctreeNode* node = stack.back();
        stack.pop_back();
        if (node->m_kind == COzeOctreeNode::KindCompressed) {
            auto* c = static_cast<COzeOctreeCompressed*>(node);
            if (box.contains(c->box()))
                out.emplace_back(c);
        } else if (COzeOctreeCompressed* c = COzeOctreeCompressed::companionOf(node)) {
            if (box.contains(c->box()))
                out.emplace_back(c);
        } else if (node->m_kind == COzeOctreeNode::KindInner) {
            for (const qel_refptr<COzeOctreeNode>& child : static_cast<COzeInnerNode*>(node)->m_children)
                if (child)
                    stack.push_back(child.get());
        }
    }
    return out;
}

// The mesh records an expanded sub-tree's property nodes hold.
int meshRecordsIn(const COzeOctreeNode* node)
{
    int count = 0;
    std::vector<const CSysIProperty*> properties;
    std::vector<const COzeOctreeNode*> stack = {node};
    while (!stack.empty()) {
        const COzeOctreeNode* n = stack.back();
        stack.pop_back();
        if (n->m_kind == COzeOctreeNode::KindInner) {
            for (const qel_refptr<COzeOctreeNode>& child : static_cast<const COzeInnerNode*>(n)->m_children)
                if (child)
                    stack.push_back(child.get());
        } else if (n->m_kind == COzeOctreeNode::KindSingle || n->m_kind == COzeOctreeNode::KindFull) {
            if (const CSysIProperty* p = static_cast<const COzeLeafNode*>(n)->m_property.get())
                properties.push_back(p);
        }
    }
    while (!properties.empty()) {
        const CSysIProperty* p = properties.back();
        properties.pop_back();
        if (dynamic_cast<const CTemporaryMeshData*>(p->m_tempData.get()))
            ++count;
        if (p->getKind() == 1)
            for (const PropertySlot& child : static_cast<const CSysINode*>(p)->m_children)
                if (child)
                    properties.push_back(child.get());
    }
    return count;
}

} // namespace

// A block let go drops its sub-trees' mesh records (they name ranges of the
// painters it drops) without unpacking the packed and spilled ones. Expanded
// afterwards none carries a mesh record, the voxels read as before, and a
// save writes the bytes of the sub-trees packed afresh from the erased nodes
// (what the erase over unpacked sub-trees leaves). The block's sub-trees are
// a third each expanded (with packed bytes), packed and spilled.
TEST_F(RealMeshWorkingSetTest, ABlockLetGoErasesTheMeshRecordsOfItsPackedAndSpilledSubtreesWithoutUnpackingThem)
{
    startAroundPlayer();
    const CIVector3 b(0, 1, 0);
    ASSERT_GT(levelZero(block(b)), 0);
    CVoxelStorage* storage = controller->getStorage();
    COzeRootNode* root = terrain->getVoxelRoot();
    ASSERT_TRUE(storage && root);
    const CIntBox box = storage->getBlockBox(b);
    const CIVector2 bigSegment(floorDiv(box.m_min.x, root->getSegmentEdge().x),
                               floorDiv(box.m_min.z, root->getSegmentEdge().z));
    std::vector<qel_refptr<COzeOctreeCompressed>> subtrees = subtreesIn(root, box);
    ASSERT_GE(subtrees.size(), 6u);
    int meshed = 0;
    for (const qel_refptr<COzeOctreeCompressed>& c : subtrees)
        if (c->isExpanded())
            meshed += meshRecordsIn(c->m_expanded) > 0;
    ASSERT_GT(meshed, 2) << "the start meshed too few of the block's sub-trees: the case shows nothing";

    // The voxels of every third column of the block, with the sub-trees still expanded.
    const auto voxels = [&] {
        std::vector<TOstrelData> out;
        for (int x = box.m_min.x; x < box.m_max.x; x += 3)
            for (int z = box.m_min.z; z < box.m_max.z; z += 3)
                for (int y = box.m_min.y; y < box.m_max.y; ++y)
                    out.push_back(storage->getData(CIVector3(x, y, z)));
        return out;
    };
    const std::vector<TOstrelData> before = voxels();

    std::error_code error;
    const std::string scratchFolder = toUtf8(path("scratch"));
    std::filesystem::create_directories(scratchFolder, error);
    const std::shared_ptr<CScratchFile> scratch = CScratchFile::create(scratchFolder);
    ASSERT_TRUE(scratch);
    struct Held {
        COzeOctreeCompressed* companion;
        const CMemoryStream* packed;
        bool expanded, spilled;
    };
    std::vector<Held> held;
    int withMesh = 0;
    for (size_t i = 0; i < subtrees.size(); ++i) {
        COzeOctreeCompressed* c = subtrees[i].get();
        c->expand();
        c->invalidate(); // packed afresh from the meshed nodes
        c->compress();
        ASSERT_TRUE(c->m_packed);
        withMesh += c->m_packedWithMesh;
        if (i % 3 == 0)
            ASSERT_TRUE(c->expand());
        else if (i % 3 == 2)
            ASSERT_TRUE(c->spill(scratch));
        held.push_back({c, c->m_packed.get(), c->isExpanded(), c->isSpilled()});
    }
    ASSERT_GT(withMesh, 2);
    const int64_t packedBefore = COzeOctreeCompressed::packedBytes();
    const int64_t spilledBefore = scratch->heldBytes();
    CCompressedManager* manager = root->getExpandedSubtrees();
    const int expandedBefore = manager->m_count;

    controller->deactivateHeightSegment(b);

    // Nothing was unpacked or packed: the packed and spilled bytes are where
    // they were, and no sub-tree left or joined the expanded list.
    EXPECT_EQ(manager->m_count, expandedBefore);
    EXPECT_EQ(COzeOctreeCompressed::packedBytes(), packedBefore);
    EXPECT_EQ(scratch->heldBytes(), spilledBefore);
    for (const Held& h : held) {
        EXPECT_EQ(h.companion->isExpanded(), h.expanded);
        EXPECT_EQ(h.companion->m_packed.get(), h.packed);
        EXPECT_EQ(h.companion->isSpilled(), h.spilled);
        if (h.expanded)
            EXPECT_EQ(meshRecordsIn(h.companion->m_expanded), 0);
    }

    const auto saved = [&] {
        qel_refptr<CMemoryStream> bytes(new CMemoryStream);
        EXPECT_EQ(storage->encodeSegmentFile(bigSegment, *bytes), 0);
        return std::vector<uint8_t>(bytes->getData(), bytes->getData() + bytes->getLength());
    };
    const auto packedInMemory = [&] {
        int64_t bytes = 0;
        for (const Held& h : held)
            bytes += h.companion->m_packed ? h.companion->m_packed->getLength() : 0;
        return bytes;
    };
    const int64_t inMemoryBefore = packedInMemory();
    const std::vector<uint8_t> savedAfter = saved();
    ASSERT_FALSE(savedAfter.empty());
    // The save kept the file's bytes of the packed ones in memory, without
    // the dead mesh records; the next save writes them as they are.
    EXPECT_LT(packedInMemory(), inMemoryBefore);
    EXPECT_TRUE(saved() == savedAfter);
    // Packed again and unpacked: no mesh record comes back.
    for (const Held& h : held) {
        h.companion->compress();
        COzeInnerNode* inner = h.companion->expand();
        ASSERT_TRUE(inner);
        EXPECT_EQ(meshRecordsIn(inner), 0);
    }
    EXPECT_TRUE(voxels() == before) << "the voxels read back differ";
    // The file bytes of the sub-trees packed afresh from the erased nodes.
    for (const Held& h : held)
        h.companion->invalidate();
    EXPECT_TRUE(saved() == savedAfter) << "a save over the erased nodes writes other bytes";
}
