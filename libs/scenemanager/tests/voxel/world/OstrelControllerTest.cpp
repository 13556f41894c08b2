// The world controller: the defaults of a new controller, its boxes and
// conversions, the list accessors, the four worker threads, the array
// voxel checks, the storage it makes and answers as the storage's
// controller, the world population's levels, a world opened on disk,
// written and read back through the storage, and the property pools a
// released world leaves empty.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "containers/Array3DYContainer.h"
#include "core/LogCapture.h"
#include "support/OstrelTablesFixture.h"
#include "support/RecordingEntityControl.h"
#include "system/JobQueue.h"
#include "text/TextConvert.h"
#include "voxel/NodeMemory.h"
#include "voxel/PropertyTree.h"
#include "voxel/far/Root2DInterface.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/storage/FarMaterialPalette.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelWorldStandIns.h"
#include "support/ColumnRecords.h"
#include "voxel/world/SegmentData.h"
#include "voxel/world/OstrelController.h"

namespace {

// Voxels per column along x and z. At the default voxel size of 0.25 m a column is 128 * 0.25 = 32
// m wide, which is where the column borders at multiples of 32 in the conversion checks come from.
const int32_t kCellSize[2] = {128, 128};

// A controller whose tables draw on the fixture's canvas, recording render
// mode, in-memory bitmaps and temporary preview folder.
class OstrelControllerTest : public testsupport::OstrelTablesFixture {
protected:
    // The fixture's own SetUp runs first because makeController uses its table setup and path
    // helpers. The entity control has to exist before the controller, which gets its pointer in
    // the constructor.
    void SetUp() override
    {
        OstrelTablesFixture::SetUp();
        rememberMainThread();
        entities = new scenetest::RecordingEntityControl();
        controller = makeController();
    }
    // Tests that reopen a world call this again for a second controller. It gets the same entity
    // control and the same lowres folder, so differences between the two come from the world
    // document and not from the setup.
    qel_refptr<COstrelController> makeController()
    {
        return new COstrelController(nullptr, entities.get(), nullptr, kCellSize,
                                     tablesSetup(path("lowres") + CQelString(u"/")));
    }
    void TearDown() override
    {
        // Dropping the fixture's reference comes before releaseShared, so a controller that a test
        // left open gives up its world first. The reopening test keeps the same order between its
        // two controllers.
        controller = nullptr;
        COzeCreateVoxelArray::releaseShared();
    }

    // Declared before the controller, so that it is destroyed after it and the pointer handed to
    // the constructor outlives its user.
    qel_refptr<scenetest::RecordingEntityControl> entities;
    qel_refptr<COstrelController> controller;
};

// Records the thread it ran on.
class ThreadProbe : public CBaseJob {
public:
    // The kernel thread id is taken, not the C++ thread id, because the entries under
    // /proc/self/task are named by it. The store is atomic since the test reads the value from
    // another thread.
    void executeJob(int, int) override { tid.store(int(syscall(SYS_gettid))); }
    std::atomic<int> tid{0};
};

// Linux lists one directory per live thread of the process under /proc/self/task, so the existence
// of the entry answers the question without touching the thread.
bool threadAlive(int tid) { return std::filesystem::exists("/proc/self/task/" + std::to_string(tid)); }

// A joined thread's task entry may stay a moment longer on a loaded machine.
bool threadGone(int tid)
{
    // Polls at most 200 times with 10 ms pauses, about two seconds in all, and stops as soon as
    // the entry is gone.
    for (int i = 0; i < 200 && threadAlive(tid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asked once more after the loop, so running out of tries is reported as a thread that still
    // lives.
    return !threadAlive(tid);
}

// Uses EXPECT and not ASSERT, so one failing box reports all its wrong coordinates together.
void expectBox(const CBox& box, const CVector3& mn, const CVector3& mx)
{
    EXPECT_FLOAT_EQ(box.m_min.x, mn.x);
    EXPECT_FLOAT_EQ(box.m_min.y, mn.y);
    EXPECT_FLOAT_EQ(box.m_min.z, mn.z);
    EXPECT_FLOAT_EQ(box.m_max.x, mx.x);
    EXPECT_FLOAT_EQ(box.m_max.y, mx.y);
    EXPECT_FLOAT_EQ(box.m_max.z, mx.z);
}

} // namespace

TEST_F(OstrelControllerTest, ANewControllerHasTheDefaultsOfANewWorld)
{
    COstrelController& c = *controller;
    EXPECT_EQ(toUtf8(c.getClassName()), "COstrelController");
    EXPECT_EQ(c.getWorldHeight(), 256);
    EXPECT_EQ(c.getWaterPosition(), 96);
    EXPECT_FLOAT_EQ(c.getVoxelSize(), 0.25f);
    EXPECT_EQ(c.getPlayerStart(), CVector3(8.0f, 180.0f, 8.0f));
    EXPECT_EQ(c.getBlockTypeCount(), 1024);
    EXPECT_EQ(c.getHalfWidth(), 16);
    EXPECT_EQ(c.getHalfHeight(), 16);
    EXPECT_EQ(c.getMeter(), 4);
    EXPECT_EQ(c.getGeneratorVersion(), 3);
    EXPECT_FLOAT_EQ(c.getLandscapeStart(), 96.0f);
    EXPECT_FLOAT_EQ(c.getLandscapeHeight(), 128.0f);
    EXPECT_FLOAT_EQ(c.getGridSize(), 1.0f);
    EXPECT_TRUE(c.getExtraFlag());
    EXPECT_EQ(c.getExtraCount(), 100);
    EXPECT_TRUE(c.getRefineEnabled());
    EXPECT_EQ(c.getMeshDetailLevels(), 3);
    EXPECT_EQ(c.getViewRangeLevel(), 2);
    EXPECT_EQ(c.getLodDistanceScale(), 1);
    EXPECT_EQ(c.getAreaOfInterest(), 4);
    EXPECT_FLOAT_EQ(c.getWorkBudget(), 0.01f);
    EXPECT_FALSE(c.getAdvancedMaterials());
    // The level counts voxels while the water position counts metres: 96 m at 4 voxels per metre
    // is 384.
    EXPECT_EQ(c.getWaterVoxelLevel(), 384);
    // Not one over the real half width, which is 16 * 128 * 0.25 = 512 m. The wider world in the
    // next test shows when the width takes effect.
    EXPECT_FLOAT_EQ(c.getInverseHalfWorldSize(), 1.0f / 1024.0f);
    EXPECT_EQ(c.getStorage(), nullptr);
    EXPECT_FALSE(c.isWorldLoaded());
    // Before a world is loaded voxel writes go nowhere and reads are empty.
    c.setVoxel(CIVector3(1, 2, 3), TOstrelData(3, 0, 0));
    c.setVoxelOverPlaceholder(CIVector3(1, 2, 3), TOstrelData(3, 0, 0));
    EXPECT_EQ(c.getVoxel(CIVector3(1, 2, 3)), TOstrelData());
    EXPECT_EQ(c.getEntityControl(), entities.get());

    // Shape modes 0 (none), ramp, cylinder, inverted cylinder.
    ASSERT_EQ(c.getGeneratorCount(), 4);
    EXPECT_EQ(c.getGenerator(0), nullptr);
    EXPECT_EQ(toUtf8(c.getGenerator(1)->getClassName()), "CRampGenerator");
    // Both entries are of the same class and differ only in the inverted flag, so the casts alone
    // could not catch swapped entries; the two flag checks do.
    auto* cylinder = dynamic_cast<CCylinderGenerator*>(c.getGenerator(2));
    auto* inverted = dynamic_cast<CCylinderGenerator*>(c.getGenerator(3));
    ASSERT_TRUE(cylinder && inverted);
    EXPECT_FALSE(cylinder->isInverted());
    EXPECT_TRUE(inverted->isInverted());
    EXPECT_EQ(cylinder->getController(), controller.get());

    // Two block workers with buffers of 164 x 100 x 164 cells and two
    // far-view queues, one thread each.
    for (int i = 0; i < COstrelController::kWorkerCount; ++i) {
        const COstrelController::SBlockWorker& w = c.getWorker(i);
        EXPECT_FALSE(w.busy);
        // Block indexes in a world start at 0 in height, so -1 in all three parts marks a worker
        // that has no block yet.
        EXPECT_EQ(w.block, CIVector3(-1, -1, -1));
        ASSERT_NE(w.queue, nullptr);
        EXPECT_EQ(w.queue->getWorkerCount(), 1);
        // The buffer holds a block of 128 x 64 x 128 voxels plus 36 extra cells along each axis:
        // 128 + 36 = 164 and 64 + 36 = 100.
        EXPECT_EQ(w.buffer->m_array.size(), CIVector3(164, 100, 164));
        ASSERT_NE(c.getFarViewQueue(i), nullptr);
        EXPECT_EQ(c.getFarViewQueue(i)->getWorkerCount(), 1);
    }
    // There are two far-view queues, so index 2 is the first one outside and answers null instead
    // of reaching past the end.
    EXPECT_EQ(c.getFarViewQueue(2), nullptr);
}

TEST_F(OstrelControllerTest, BoxesAndConversionsOfTheDefaultWorld)
{
    // Sideways the box reaches 16 columns * 32 m = 512 m from the centre. Its top is at 512 as
    // well, not at the world height of 256. In the shifted box two columns are 64 m: -512 - 64 =
    // -576 and 512 - 64 = 448.
    expectBox(controller->getWorldBox(), CVector3(-512, 0, -512), CVector3(512, 512, 512));
    // The minimum moves out by two columns, the maximum in by two.
    expectBox(controller->getShiftedWorldBox(), CVector3(-576, 0, -576), CVector3(448, 512, 448));
    // Conversion rounds down, not towards zero: -0.1 / 0.25 = -0.4 gives voxel -1. Rounding
    // towards zero would put both sides of the origin into voxel 0.
    EXPECT_EQ(controller->positionToVoxel(CVector3(-0.1f, 0.0f, 0.1f)), CIVector3(-1, 0, 0));
    // 2.3 / 0.25 = 9.2 gives 9, while -0.25 lies exactly on a voxel border and gives -1.
    EXPECT_EQ(controller->positionToVoxel(CVector3(1.0f, 2.3f, -0.25f)), CIVector3(4, 9, -1));
    // A border belongs to the column above it: 32.0 is already column 1, and in the next check
    // 31.9 is still column 0 and -32.0 is column -1.
    EXPECT_EQ(controller->positionToColumn(CVector3(-0.1f, 0.0f, 32.0f)), CIVector2(-1, 1));
    EXPECT_EQ(controller->positionToColumn(CVector3(31.9f, 0.0f, -32.0f)), CIVector2(0, -1));

    // A wider world: 40 columns each side give 1 / 1280.
    controller->setHalfWidth(40);
    // 40 * 128 * 0.25 = 1280 m, so here the value is one over the half width itself. The default
    // 512 m answered 1/1024 and not 1/512, so it does not simply scale with the width.
    EXPECT_FLOAT_EQ(controller->getInverseHalfWorldSize(), 1.0f / 1280.0f);
}

TEST_F(OstrelControllerTest, DepthLightFallsFromThirtyTwoToFortyEightMetresBelowTheWaterLine)
{
    struct Case {
        float belowWater;
        float factor;
    };
    // Between the two limits the factor falls in a straight line, 1 - (depth - 32) / 16: at 36 m
    // it is 1 - 4/16 = 0.75 and at 40 m it is 0.5. Outside them it stays at 1 or 0, also above the
    // water, where the depth is negative.
    for (const Case& k : {Case{-10.0f, 1.0f}, Case{0.0f, 1.0f}, Case{32.0f, 1.0f}, Case{36.0f, 0.75f},
                          Case{40.0f, 0.5f}, Case{48.0f, 0.0f}, Case{48.5f, 0.0f}, Case{200.0f, 0.0f}})
        EXPECT_FLOAT_EQ(controller->getDepthLightFactor(CVector3(3.0f, 96.0f - k.belowWater, -7.0f)), k.factor)
            << k.belowWater << " m below";
}

TEST_F(OstrelControllerTest, GeneratorListKeepsOrderAndReferences)
{
    CBaseOstrelGenerator* ramp = controller->getGenerator(1);
    // Entry 0 is the null of shape mode 0. Removing it must work without an object behind it and
    // move the ramp down to index 0.
    controller->removeGeneratorAt(0);
    EXPECT_EQ(controller->getGeneratorCount(), 3);
    EXPECT_EQ(controller->getGenerator(0), ramp);

    // The local pointer holds one reference throughout, so the counts checked below are this one
    // plus whatever the list holds.
    qel_refptr<CBaseOstrelGenerator> extra(new CRampGenerator(controller.get()));
    EXPECT_EQ(controller->indexOfGenerator(extra.get()), -1);
    controller->removeGenerator(extra.get()); // not in the list: nothing happens
    EXPECT_EQ(controller->getGeneratorCount(), 3);
    controller->insertGenerator(1, extra.get());
    // One reference is held here and one by the list. The removal below has to bring the count
    // back to 1.
    EXPECT_EQ(extra->getRefCount(), 2);
    EXPECT_EQ(controller->indexOfGenerator(extra.get()), 1);
    EXPECT_EQ(controller->getGenerator(2), controller->getGenerator(2));
    controller->removeGenerator(extra.get());
    EXPECT_EQ(extra->getRefCount(), 1);
    EXPECT_EQ(controller->getGenerator(0), ramp);
    // Adding hands back its argument and appends: with ramp, cylinder and inverted cylinder left
    // at 0 to 2, the new entry lands at 3.
    EXPECT_EQ(controller->addGenerator(extra.get()), extra.get());
    EXPECT_EQ(controller->indexOfGenerator(extra.get()), 3);
    controller->removeGeneratorAt(17); // outside: nothing
    EXPECT_EQ(controller->getGenerator(-1), nullptr);
    // Clearing has to give back the list's references too, which the final count of 1 shows.
    controller->clearGenerators();
    EXPECT_EQ(controller->getGeneratorCount(), 0);
    EXPECT_EQ(extra->getRefCount(), 1);
}

TEST_F(OstrelControllerTest, ModListFollowsTheListConvention)
{
    // The three objects stay alive through these pointers after the list lets them go, so they can
    // still be searched for and their counts read.
    qel_refptr<COstrelControllerMod> a(new COstrelControllerMod()), b(new COstrelControllerMod()),
        c(new COstrelControllerMod());
    a->setName(u"alpha");
    EXPECT_EQ(toUtf8(a->getName()), "alpha");
    EXPECT_EQ(toUtf8(a->getClassName()), "COstrelControllerMod");
    controller->addMods(a.get());
    controller->addMods(b.get());
    controller->insertMods(1, c.get()); // a c b
    EXPECT_EQ(controller->getModsCount(), 3);
    EXPECT_EQ(controller->getMods(1), c.get());
    EXPECT_EQ(controller->indexOfMods(b.get()), 2);
    EXPECT_EQ(c->getRefCount(), 2);
    controller->deleteMods(0); // c b
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(controller->getMods(0), c.get());
    controller->removeMods(a.get()); // absent: nothing
    controller->removeMods(b.get()); // c
    EXPECT_EQ(controller->getModsCount(), 1);
    // With one entry left, index 1 is the first outside the list and answers null.
    EXPECT_EQ(controller->getMods(1), nullptr);
    EXPECT_EQ(controller->indexOfMods(b.get()), -1);
    controller->deleteMods(5); // outside: nothing
    controller->clearMods();
    EXPECT_EQ(controller->getModsCount(), 0);
    EXPECT_EQ(c->getRefCount(), 1);
}

TEST_F(OstrelControllerTest, ReleasingTheControllerJoinsItsFourWorkerThreads)
{
    qel_refptr<ThreadProbe> probes[4];
    for (int i = 0; i < 4; ++i) {
        probes[i] = new ThreadProbe();
        // Probes 0 and 1 go to the block workers, probes 2 and 3 to far-view queues 0 and 1, so
        // the four cover each queue once.
        CThreadNormalJobQueue* queue =
            i < 2 ? controller->getWorker(i).queue.get() : controller->getFarViewQueue(i - 2);
        queue->addJob(probes[i].get());
    }
    // Waiting for all four before the thread ids are read matters: until a probe has run, its id
    // is still the initial 0.
    for (auto& probe : probes)
        ASSERT_TRUE(probe->waitFinished());
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(probes[i]->tid.load(), int(syscall(SYS_gettid)));
        // Compares with the earlier probes only, which covers each pair once.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(probes[i]->tid.load(), probes[j]->tid.load()) << "one thread per queue";
        // Proves that the id names a running thread while the controller lives. Without this check
        // a wrong id would pass the later test for a thread that is gone.
        EXPECT_TRUE(threadAlive(probes[i]->tid.load()));
    }
    // Drops the fixture's reference, which ends the controller and its queues. The probes are held
    // by the local array, so their ids remain readable afterwards.
    controller = nullptr;
    // A joined thread has left the process.
    for (auto& probe : probes)
        EXPECT_TRUE(threadGone(probe->tid.load()));
}

TEST_F(OstrelControllerTest, ArrayVoxelsAreWrittenAndReadOnlyInsideTheCallersArray)
{
    Array3DYContainer<TOstrelData> array;
    // Cells are addressed by voxel minus origin, so the array can lie anywhere in the world, also
    // at negative x.
    array.m_origin = CIVector3(-4, 10, 100);
    array.m_array.setSize(4, 3, 2); // voxels x -4..-1, y 10..12, z 100..101
    const TOstrelData value(7, 1, 2);
    struct Case {
        CIVector3 voxel;
        bool inside;
    };
    // The inside cases take two opposite corners and one voxel between; the outside cases step one
    // voxel past each of the six faces. The last one, (0, 0, 0), would be a valid raw cell index
    // and is refused only because the origin is subtracted first.
    for (const Case& k : {Case{{-4, 10, 100}, true}, Case{{-1, 12, 101}, true}, Case{{-2, 11, 100}, true},
                          Case{{-5, 10, 100}, false}, Case{{0, 10, 100}, false}, Case{{-4, 9, 100}, false},
                          Case{{-4, 13, 100}, false}, Case{{-4, 10, 99}, false}, Case{{-4, 10, 102}, false},
                          Case{{0, 0, 0}, false}}) {
        EXPECT_EQ(controller->setArrayVoxel(array, k.voxel, value), k.inside) << k.voxel.x << "," << k.voxel.y;
        EXPECT_EQ(controller->getArrayVoxel(array, k.voxel), k.inside ? value : TOstrelData());
    }
    // The far corner, voxel (-1, 12, 101), minus the origin (-4, 10, 100) is cell (3, 2, 1).
    // Reading the array directly shows that the write and the read did not merely agree on a wrong
    // cell.
    EXPECT_EQ(array.m_array.get(3, 2, 1), value);
    // A packed array has no cells to address.
    ASSERT_TRUE(array.compress());
    EXPECT_FALSE(controller->setArrayVoxel(array, CIVector3(-4, 10, 100), value));
    EXPECT_EQ(controller->getArrayVoxel(array, CIVector3(-4, 10, 100)), TOstrelData());
}

TEST_F(OstrelControllerTest, TheStorageSeesTheControllersSettings)
{
    // The path and the settings are given before createStorage, because the storage's folder is
    // derived from the path.
    controller->setWorldInfoPath(path("maps/World.ozemap"));
    controller->setWaterPosition(80);
    controller->setFarMeshDetail(3);
    ASSERT_TRUE(controller->createStorage());
    auto* storage = dynamic_cast<COzeVoxelStorage*>(controller->getStorage());
    ASSERT_NE(storage, nullptr);
    ASSERT_TRUE(storage->isValid());
    // 256 m at 4 voxels per metre.
    EXPECT_EQ(storage->getWorldVoxelHeight(), 1024);
    EXPECT_EQ(storage->m_halfwidth, 16);

    // Seen through the base class, so the calls below take the same virtual interface that the
    // storage has of its controller.
    CVoxelWorldController& seam = *controller;
    EXPECT_EQ(seam.getWorldVoxelHeight(), 1024);
    EXPECT_EQ(toUtf8(seam.getWorldPath()), toUtf8(path("maps/World.ozemap")) + "_ozeterrain/");
    EXPECT_EQ(seam.getMeter(), 4);
    EXPECT_FLOAT_EQ(seam.getSeaLevel(), 80.0f);
    EXPECT_EQ(seam.getFarMeshDetail(), 3);

    // The storage makes its column records through the controller; writes
    // reach the voxels and report their box.
    storage->createBigSegment(CIVector2(0, 0));
    // Column (3, 5) was not created on its own; making big segment (0, 0) brought its record
    // along.
    EXPECT_NE(storage->getSegmentData(CIVector2(3, 5)), nullptr);
    controller->takeChangedAreas();
    controller->setVoxel(CIVector3(5, 600, 7), TOstrelData(3, 0, 0));
    EXPECT_EQ(controller->getVoxel(CIVector3(5, 600, 7)).getType(), 3u);
    // A new big segment is all placeholder (type 7) until it is generated.
    EXPECT_EQ(controller->getVoxel(CIVector3(5, 601, 7)).getType(), 7u);
    // Over a placeholder only: a stored type other than 7 stays.
    controller->setVoxelOverPlaceholder(CIVector3(5, 600, 7), TOstrelData(9, 0, 0));
    EXPECT_EQ(controller->getVoxel(CIVector3(5, 600, 7)).getType(), 3u);
    // The neighbouring voxel was never written and still holds placeholder 7, so the same call
    // that changed nothing above takes effect here.
    controller->setVoxelOverPlaceholder(CIVector3(6, 600, 7), TOstrelData(9, 0, 0));
    EXPECT_EQ(controller->getVoxel(CIVector3(6, 600, 7)).getType(), 9u);

    // The worker buffers fit the loaded world's blocks (64 + 36 high).
    EXPECT_EQ(controller->getWorker(1).buffer->m_array.size(), CIVector3(164, 100, 164));
    controller->releaseStorage();
    EXPECT_EQ(controller->getStorage(), nullptr);
}

TEST_F(OstrelControllerTest, DistributionLevelsGroupByLevelThenTypeAndReportDoubleIds)
{
    qel_refptr<CDistributionType> rocks(new CDistributionType()), trees(new CDistributionType());
    struct Spec {
        const char16_t* name;
        int level;
        int id;
        CDistributionType* type;
    };
    // Tree and Copy share id 10 to provoke the report, and the entries are not sorted by level.
    // Copy and Bush have no distribution type and need a class of their own within their level.
    const Spec specs[] = {{u"Tree", 2, 10, trees.get()},  {u"Rock", 1, 11, rocks.get()},
                          {u"Pine", 2, 12, trees.get()},  {u"Stone", 2, 13, rocks.get()},
                          {u"Copy", 2, 10, nullptr},      {u"Bush", 1, 14, nullptr}};
    std::vector<qel_refptr<COstrelEntity>> made;
    for (const Spec& s : specs) {
        qel_refptr<COstrelEntity> e(new COstrelEntity());
        e->setName(s.name);
        e->setLevel(s.level);
        e->setObjectID(s.id);
        e->setDistributionType(s.type);
        EXPECT_EQ(controller->addEntity(e.get()), e.get());
        made.push_back(e);
    }
    // Capturing starts after the entities are added, so the three lines counted are those of
    // buildDistributionLevels alone.
    testsupport::LogCapture log;
    controller->buildDistributionLevels();
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "Double Entity ID (OzeEntities): 10");
    EXPECT_EQ(log.lines[1], "Old: Tree");
    EXPECT_EQ(log.lines[2], "New: Copy");
    // For a double id the entity added first keeps the lookup: Tree answers, not Copy.
    EXPECT_EQ(controller->findEntityById(10), made[0].get());
    EXPECT_EQ(controller->findEntityById(14), made[5].get());
    EXPECT_EQ(controller->findEntityById(99), nullptr);

    // The levels come out in ascending order although the first entity added was of level 2.
    ASSERT_EQ(controller->getDistributionLevelsCount(), 2);
    CDistributionLevel* one = controller->getDistributionLevels(0);
    CDistributionLevel* two = controller->getDistributionLevels(1);
    EXPECT_EQ(one->getLevel(), 1);
    EXPECT_EQ(two->getLevel(), 2);
    // Level 1: rocks (Rock), none (Bush). Level 2: trees (Tree, Pine), rocks
    // (Stone), none (Copy).
    ASSERT_EQ(one->getClassesCount(), 2);
    // Classes stand in the order in which their types first appear among the level's entities, so
    // at level 2 trees come before rocks.
    EXPECT_EQ(one->getClasses(0)->getDistributionType(), rocks.get());
    EXPECT_EQ(one->getClasses(1)->getDistributionType(), nullptr);
    ASSERT_EQ(two->getClassesCount(), 3);
    ASSERT_EQ(two->getClasses(0)->getEntitiesCount(), 2);
    EXPECT_EQ(two->getClasses(0)->getEntities(0), made[0].get());
    EXPECT_EQ(two->getClasses(0)->getEntities(1), made[2].get());
    EXPECT_EQ(two->getClasses(1)->getEntities(0), made[3].get());
    // A double id is only reported: Copy is still placed in its level and class.
    EXPECT_EQ(two->getClasses(2)->getEntities(0), made[4].get());
}

TEST_F(OstrelControllerTest, AWorldOpenedOnDiskStoresVoxelsAndReadsBackItsSettings)
{
    const CQelString document = path("maps/Valley.ozemap");
    // These values differ from a new controller's defaults and are set before loadWorld, which
    // writes them into the new document. Only then can the second controller show that it read
    // them.
    controller->setSeed(1234);
    controller->setWorldName(u"Valley");
    controller->setPlayerStart(CVector3(10.0f, 150.0f, -20.0f));
    qel_refptr<COstrelControllerMod> mod(new COstrelControllerMod());
    mod->setName(u"orbendal");
    controller->addMods(mod.get());

    // No document exists at this path yet, so loadWorld creates one and says so with
    // kWorldInfoNew. Opening it again below answers kWorldInfoOk.
    ASSERT_EQ(controller->loadWorld(document), kWorldInfoNew);
    EXPECT_TRUE(controller->isWorldLoaded());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "maps/Valley.ozemap"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "maps/Valley.ozemap_ozeterrain"));
    EXPECT_EQ(toUtf8(controller->getTerrainFolder()), toUtf8(document) + "_ozeterrain/");
    ASSERT_NE(controller->getStorage(), nullptr);
    // Content: a global material, a material and a cube block type.
    addBitmap("stone.png", 64, 64);
    TOstrelGlobalMaterialInfo info;
    info.FileName = u"stone.png";
    const int32_t global = controller->createGlobalMaterial(info);
    ASSERT_GE(global, 0);
    // The chain runs from global material to material 120 to block type 300. The far material
    // check below follows it back from the voxel's type to 120.
    controller->defineMaterial(global, 120, u"Default", nullptr, nullptr);
    controller->defineCubeBlock(u"Stone", 300, 120, nullptr);
    ASSERT_EQ(controller->findBlockType(u"Stone"), 300);
    // Voxels with a small negative x belong to big segment -1, which must exist before the writes
    // below can be stored.
    controller->getStorage()->createBigSegment(CIVector2(-1, 0));
    controller->setVoxel(CIVector3(-3, 400, 2), TOstrelData(300, 0, 0));
    controller->setVoxel(CIVector3(-4, 400, 2), TOstrelData(38, 0, 0));
    EXPECT_EQ(controller->getVoxel(CIVector3(-3, 400, 2)).getType(), 300u);
    // The far view colours a column by its top voxel's material.
    EXPECT_EQ(controller->getFarMaterialOf(controller->getVoxel(CIVector3(-3, 400, 2))), 120u);
    // Type 38 was not defined here; its material 70 comes from the tables' built-in content.
    EXPECT_EQ(controller->getFarMaterialOf(controller->getVoxel(CIVector3(-4, 400, 2))), 70u);
    // Built while the first controller is alive, since the folder is asked of it; the string is
    // used again after that controller is gone.
    const CQelString segmentFile = controller->getTerrainFolder() + CQelString(u"segment.ozeterr");
    ASSERT_EQ(controller->getStorage()->writeSegmentFile(CIVector2(-1, 0), segmentFile), 0);
    // The first controller must let go of the world before the second opens the same document.
    controller = nullptr;
    COzeCreateVoxelArray::releaseShared();

    // A second controller opens the same world: the stored settings, mods
    // and voxels come back.
    controller = makeController();
    ASSERT_EQ(controller->loadWorld(document), kWorldInfoOk);
    // An opened world has its far view: a viewer's interest reaches the
    // far data, mesh textures and far meshes of the new storage.
    for (int kind : {COzeRoot2DInterface::KindMap, COzeRoot2DInterface::KindMeshTexture,
                     COzeRoot2DInterface::KindFarMesh, COzeRoot2DInterface::KindInfo}) {
        C2DResourceController* far = controller->getFarViewController(kind);
        ASSERT_NE(far, nullptr) << kind;
        // An area wider than 0 shows that the viewer's interest was set on this far-view layer; a
        // controller that merely exists would not prove it.
        EXPECT_GT(far->getInterface()->getArea().width(), 0) << kind;
    }
    EXPECT_EQ(controller->getSeed(), 1234);
    EXPECT_EQ(toUtf8(controller->getWorldName()), "Valley");
    EXPECT_EQ(controller->getPlayerStart(), CVector3(10.0f, 150.0f, -20.0f));
    EXPECT_FLOAT_EQ(controller->getVoxelSize(), 0.25f);
    ASSERT_EQ(controller->getModsCount(), 1);
    EXPECT_EQ(toUtf8(controller->getMods(0)->getName()), "orbendal");
    // The voxels return through this explicit read of the segment file, not through loadWorld,
    // which brought back the settings and mods.
    ASSERT_EQ(controller->getStorage()->readSegmentFile(CIVector2(-1, 0), segmentFile), 0);
    EXPECT_EQ(controller->getVoxel(CIVector3(-3, 400, 2)).getType(), 300u);
    EXPECT_EQ(controller->getVoxel(CIVector3(-4, 400, 2)).getType(), 38u);
    // The voxel above was never written, and the round trip through the file keeps it a
    // placeholder.
    EXPECT_EQ(controller->getVoxel(CIVector3(-3, 401, 2)).getType(), 7u);
}

TEST_F(OstrelControllerTest, ReleasingTheWorldEmptiesThePropertyPools)
{
    // The pools keep what a world gives back while it lives; when the world
    // goes (a game ended, back in the menu) they keep nothing of it, so the
    // next world's nodes come fresh from the node memory, side by side, and
    // not from the last world's leftovers spread over the memory.
    const size_t liveBefore = voxelnodes::figures().liveBlocks;
    ASSERT_EQ(controller->loadWorld(path("maps/Pools.ozemap")), kWorldInfoNew);
    controller->getStorage()->createBigSegment(CIVector2(0, 0));
    // Columns get 0 to 19 voxels: x = 1, z = 1 gives 10, from y 300 to 309. The type 1 + (x + y +
    // z) % 3 changes with each step along an axis, so no two touching voxels are alike and the
    // tree cannot hold them as larger uniform pieces.
    for (int x = 0; x < 24; ++x)
        for (int z = 0; z < 24; ++z)
            for (int y = 300; y < 300 + (x * 7 + z * 3) % 20; ++y)
                controller->setVoxel(CIVector3(x, y, z), TOstrelData(uint32_t(1 + (x + y + z) % 3), 0, 0));
    controller = nullptr;
    CTraverseHelper* pools = CTraverseHelper::instance();
    EXPECT_EQ(pools->freeProperties(), 0);
    EXPECT_EQ(pools->freeNodes(), 0);
    EXPECT_EQ(pools->freeFinalNodes(), 0);
    // The count was taken before the world was loaded, so blocks held by earlier tests do not
    // matter. Ending below it is accepted as well.
    EXPECT_LE(voxelnodes::figures().liveBlocks, liveBefore);
}

TEST_F(OstrelControllerTest, ARefusedDocumentLeavesTheControllerAndTheFileAlone)
{
    putFile("maps/Broken.ozemap", "this is no world document");
    // A seed set beforehand shows whether a refused document has overwritten any part of the
    // controller.
    controller->setSeed(77);
    testsupport::LogCapture log;
    // Refusals are negative results, which keeps them apart from kWorldInfoNew and kWorldInfoOk.
    EXPECT_LT(controller->loadWorld(path("maps/Broken.ozemap")), 0);
    EXPECT_FALSE(log.lines.empty());
    EXPECT_FALSE(controller->isWorldLoaded());
    EXPECT_EQ(controller->getStorage(), nullptr);
    EXPECT_EQ(controller->getSeed(), 77);
    EXPECT_EQ(fileBytes("maps/Broken.ozemap"), "this is no world document");
    // The terrain folder must not appear either: the document is refused before anything is made
    // on disk for it.
    EXPECT_FALSE(std::filesystem::exists(dir / "maps/Broken.ozemap_ozeterrain"));
}

TEST_F(OstrelControllerTest, AnOpenedWorldHasTheGeneratorOfItsVersion)
{
    // Version 1 differs from the default 3, so the generator's class shows that the setting was
    // followed.
    controller->setGeneratorVersion(1);
    controller->setWaterPosition(80);
    ASSERT_EQ(controller->loadWorld(path("maps/Old.ozemap")), kWorldInfoNew);
    auto* generator = dynamic_cast<CGeneratorVersion1*>(controller->getTerrainGenerator());
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->getController(), controller.get());
    EXPECT_EQ(generator->getWorld().generatorVersion, 1);
    EXPECT_EQ(generator->getWorld().waterPosition, 80.0f);
    EXPECT_EQ(generator->getWorld().voxelSize, 0.25f);
    // The generator's half width is in metres, 512 here, while the controller's own half width
    // counts 16 columns.
    EXPECT_EQ(generator->getWorld().halfWidth, 16 * 128 * 0.25f);

    // A document naming a version no generator exists for is refused with a
    // message: no world opens without its generator.
    controller = makeController();
    std::string text = fileBytes("maps/Old.ozemap");
    // The new document is made from the text of a valid one with only the version changed, so
    // nothing else in it can be the reason for the refusal.
    const size_t at = text.find("generatorversion=\"1\"");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::string("generatorversion=\"1\"").size(), "generatorversion=\"7\"");
    putFile("maps/Seven.ozemap", text);
    testsupport::LogCapture log;
    EXPECT_EQ(controller->loadWorld(path("maps/Seven.ozemap")), kWorldInfoInvalid);
    EXPECT_FALSE(log.lines.empty());
    EXPECT_FALSE(controller->isWorldLoaded());
    EXPECT_EQ(controller->getTerrainGenerator(), nullptr);
}

TEST_F(OstrelControllerTest, TableOperationsReachTheTablesAndCheckTheirIndexes)
{
    const COstrelInfo* air = controller->getBlockInfo(0);
    EXPECT_EQ(air->blockKind, 4);
    EXPECT_FALSE(air->isDrawn);
    EXPECT_EQ(controller->getBlockInfo(38)->material, 70);
    // A table record points back to the controller it belongs to.
    EXPECT_EQ(air->controller, controller.get());
    {
        // The inner scope ends this capture before the later one, which has to stay empty, begins.
        testsupport::LogCapture log;
        // Types and materials are 16-bit cell fields: outside the tables the
        // records of index 0 answer.
        EXPECT_EQ(controller->getBlockInfo(5000), air);
        EXPECT_EQ(controller->getBlockInfo(-1), air);
        EXPECT_EQ(controller->getMaterialInfo(4096), controller->getMaterialInfo(0));
        // One line for each of the three lookups outside the tables. The count is taken before the
        // refused definition below, so that call cannot disturb it.
        EXPECT_EQ(log.lines.size(), 3u);
        // The table has 1024 types, 0 to 1023, so 1024 is the first index refused.
        controller->defineCubeBlock(u"Far", 1024, 1, nullptr); // refused
        EXPECT_EQ(controller->findBlockType(u"Far"), -1);
    }
    controller->defineCubeBlock(u"Stone", 2, 1, nullptr);
    EXPECT_EQ(controller->findBlockType(u"Stone"), 2);
    // Renaming replaces the entry in the name lookup, so the old name finds nothing afterwards.
    EXPECT_TRUE(controller->setBlockTypeName(2, u"Rock"));
    EXPECT_EQ(controller->findBlockType(u"Stone"), -1);

    // A type outside the table has no far material (and logs nothing).
    testsupport::LogCapture quiet;
    // Unlike getBlockInfo, which logs and answers with record 0, this lookup quietly returns 0 for
    // type 2000. Type 2 returns 1, the material it was defined with above.
    EXPECT_EQ(controller->getFarMaterialOf(TOstrelData(2000, 0, 0)), 0u);
    EXPECT_EQ(controller->getFarMaterialOf(TOstrelData(2, 0, 0)), 1u);
    EXPECT_TRUE(quiet.lines.empty());
}

TEST_F(OstrelControllerTest, TheFarMaterialPaletteIsACopyOfThePreviewColours)
{
    // A reference into the table, not a copy: the writes here and further down change the material
    // itself.
    Array2D<CVector4>& preview = controller->getMaterialInfo(5)->getPreview();
    // Red follows x and green follows z, so swapped or shifted coordinates give a different
    // colour. Dividing by 31 spreads the 32 texels over 0 to 1.
    for (int z = 0; z < preview.height(); ++z)
        for (int x = 0; x < preview.width(); ++x)
            preview.get(x, z) = CVector4(float(x) / 31.0f, float(z) / 31.0f, 0.5f, 1.0f);
    const std::shared_ptr<const CFarMaterialPalette> palette = controller->getFarMaterialPalette();
    ASSERT_EQ(palette->getCount(), COstrelController::kFarMaterialCount);
    // Coordinates beyond the preview repeat it every 32: (33, 2) reads texel (1, 2) and (255, 100)
    // reads (31, 4).
    for (const CIVector2& p : {CIVector2(0, 0), CIVector2(33, 2), CIVector2(255, 100)}) {
        const CVector4 expected = preview.get(p.x % 32, p.y % 32);
        const CVector4 c = palette->getColour(5, p.x, p.y);
        EXPECT_EQ(c.x, expected.x);
        EXPECT_EQ(c.y, expected.y);
        EXPECT_EQ(controller->getFarMaterialColour(5, p.x, p.y).x, expected.x);
    }
    EXPECT_FLOAT_EQ(palette->getColour(6, 17, 3).x, 0.66f); // no preview: grey
    // Later changes of the table leave the copy alone.
    preview.get(1, 2) = CVector4(0.0f, 0.0f, 0.0f, 1.0f);
    // (33, 2) repeats to (1, 2), the texel just set to black, yet the palette still has the old
    // red of 1/31.
    EXPECT_FLOAT_EQ(palette->getColour(5, 33, 2).x, 1.0f / 31.0f);
}

namespace {

// The using declarations give the test the constructors of the controller and public access to
// sizeWorkerBuffers.
class SizingController : public COstrelController {
public:
    using COstrelController::COstrelController;
    using COstrelController::sizeWorkerBuffers;
};

} // namespace

TEST_F(OstrelControllerTest, WorkerBuffersFollowTheBlockHeightOfTheWorld)
{
    qel_refptr<SizingController> sizing(new SizingController(nullptr, entities.get(), nullptr, kCellSize));
    Array3DYContainer<TOstrelData>* buffer = sizing->getWorker(0).buffer.get();
    EXPECT_EQ(buffer->m_array.size(), CIVector3(164, 100, 164));
    // The address of the cells is remembered because equal sizes alone would not show whether the
    // buffer was allocated anew.
    const TOstrelData* cells = buffer->m_array.getData();
    sizing->sizeWorkerBuffers(1024); // the same height keeps the buffer
    EXPECT_EQ(buffer->m_array.getData(), cells);
    // Blocks of 128 voxels (a world 2048 voxels high) need 128 + 36 cells.
    sizing->sizeWorkerBuffers(2048);
    // A world is 16 blocks high, so 2048 / 16 = 128 voxels per block, and 128 + 36 = 164. The
    // sideways size does not depend on the height. Both workers are checked, as both are resized
    // by the one call.
    EXPECT_EQ(sizing->getWorker(0).buffer->m_array.size(), CIVector3(164, 164, 164));
    EXPECT_EQ(sizing->getWorker(1).buffer->m_array.size(), CIVector3(164, 164, 164));
}

TEST_F(OstrelControllerTest, EnvironmentBlocksAreTheMeshedCompleteBlocksNearAViewer)
{
    std::vector<TOstrelEnvironmentBlock> blocks;
    controller->collectEnvironmentBlocks(blocks, 10.0f); // no storage yet
    EXPECT_TRUE(blocks.empty());

    // The storage takes its folder from this path, so it is set before createStorage.
    controller->setWorldInfoPath(path("maps/E.ozemap"));
    ASSERT_TRUE(controller->createStorage());
    controller->getStorage()->createBigSegment(CIVector2(0, 0));
    scenetest::setBigSegmentState(controller->getStorage(), CIVector2(0, 0));
    // Blocks are 32 x 16 x 32 m: the viewer stands in block (0, 1, 0), 4 m
    // above block (0, 0, 0), 12 m below block (0, 2, 0) and 16 m from the
    // next column.
    controller->setViewerPositions({CVector3(16.0f, 20.0f, 16.0f)});
    controller->collectEnvironmentBlocks(blocks, 10.0f); // no terrain renderer
    EXPECT_TRUE(blocks.empty());

    // Constructing the renderer with the controller is what connects the two; no other call does
    // so here.
    qel_refptr<COstrelTerrain> terrain(new COstrelTerrain(nullptr, nullptr, nullptr, controller.get()));
    controller->collectEnvironmentBlocks(blocks, 10.0f); // nothing meshed yet
    EXPECT_TRUE(blocks.empty());
    for (int x = 0; x <= 1; ++x)
        for (int y = 0; y < 16; ++y)
            terrain->getBlockData(CIVector3(x, y, 0))->setMeshed(true);
    // Blocks are meshed now, so the empty answer comes from the missing viewers alone.
    controller->setViewerPositions({});
    controller->collectEnvironmentBlocks(blocks, 10.0f); // nobody near
    EXPECT_TRUE(blocks.empty());

    controller->setViewerPositions({CVector3(16.0f, 20.0f, 16.0f)});
    // With a range of 10 m the blocks at 0 m and 4 m count. Block (0, 2, 0) at 12 m and the column
    // at 16 m are meshed too and drop out by distance only.
    controller->collectEnvironmentBlocks(blocks, 10.0f);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].block, CIVector3(0, 0, 0));
    EXPECT_EQ(blocks[1].block, CIVector3(0, 1, 0));
    expectBox(blocks[1].box, CVector3(0, 16, 0), CVector3(32, 32, 32));
    EXPECT_FLOAT_EQ(blocks[1].waterPosition, 96.0f);
    EXPECT_FLOAT_EQ(blocks[1].worldHeight, 256.0f);
    // The sun position is taken at the middle of the block: the box from (0, 16, 0) to (32, 32,
    // 32) has its centre at (16, 24, 16).
    EXPECT_EQ(blocks[1].sunPosition,
              climateSunPosition(CVector3(16.0f, 24.0f, 16.0f), controller->getInverseHalfWorldSize()));
    // A block re-meshed after an edit is complete too; one that is still
    // being built is left out.
    scenetest::heightSegment(controller->getStorage(), CIVector3(0, 1, 0))->setState(4);
    // This block is still meshed and near enough, so its state 2 alone keeps it out, while state 4
    // lets the block above stay.
    scenetest::heightSegment(controller->getStorage(), CIVector3(0, 0, 0))->setState(2);
    // Emptied so that the size checked next counts the results of this call only.
    blocks.clear();
    controller->collectEnvironmentBlocks(blocks, 10.0f);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].block, CIVector3(0, 1, 0));
    // So is a block whose mesh the renderer dropped.
    terrain->clearBlock(CIVector3(0, 1, 0));
    blocks.clear();
    controller->collectEnvironmentBlocks(blocks, 10.0f);
    EXPECT_TRUE(blocks.empty());
    // The renderer was given the controller's pointer, so it goes while the fixture still holds
    // the controller.
    terrain = nullptr;
}
