// The manager's voxel access over a real voxel world controller in a
// temporary folder (one big segment built and active), and its building
// helper for the controller's jobs.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "containers/Array3DYContainer.h"
#include "core/LogCapture.h"
#include "core/Random.h"
#include "math/Numeric.h"
#include "manager/LocalOzeHelper.h"
#include "mirror/LocalEntity.h"
#include "support/FlatTerrainGenerator.h"
#include "support/ManagerFixture.h"
#include "support/VoxelWorldFixture.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/update/SlowFastUpdate.h"
#include "voxel/world/OstrelPlayer.h"
#include "voxel/world/SegmentData.h"

using QelGame::CLocalOzeHelper;
using QelGame::LocalEntity;
using QelGame::LocalEntityManager;
using QelGame::LocalEntityViewer;
using QelGame::NetVoxelStatistics;

namespace {

using Voxels = Array3DYContainer<TOstrelData>;

qel_refptr<Voxels> voxels(const CIntBox& box, const TOstrelData& fill = TOstrelData())
{
    qel_refptr<Voxels> v(new Voxels());
    v->m_origin = box.m_min;
    v->m_array.setSize(box.size());
    for (int z = box.m_min.z; z < box.m_max.z; ++z)
        for (int x = box.m_min.x; x < box.m_max.x; ++x)
            for (int y = box.m_min.y; y < box.m_max.y; ++y)
                v->setData(CIVector3(x, y, z), fill);
    return v;
}

TOstrelData waterCell(uint32_t type, uint32_t amount)
{
    TOstrelData c(type, 0, 0);
    c.setWaterAmount(amount);
    return c;
}

// ---------------------------------------------------------------------------
// Without a voxel world (a map session) every operation answers neutrally
// and leaves its output as it was.
struct VoxelAccessWithoutWorld : ::testing::Test, sessiontest::ManagerFixture {};

TEST_F(VoxelAccessWithoutWorld, EveryOperationGivesItsNeutralAnswer)
{
    const CIVector3 v(10, 500, 10);
    EXPECT_EQ(manager->getVoxel(v), TOstrelData());
    EXPECT_EQ(manager->getVoxelMaterialInfo(CVector3(1, 2, 3)), TOstrelData());
    EXPECT_FALSE(manager->isInWater(CVector3(1, 2, 3)));
    EXPECT_TRUE(manager->isLocked(CIntBox(v, v.add(CIVector3(1, 1, 1)))));

    NetVoxelStatistics statistics;
    statistics.loadedHeightSegments = 7;
    statistics.loadedBigSegments = 3;
    manager->voxel_fillStatistics(statistics);
    EXPECT_EQ(statistics.loadedHeightSegments, 7);
    EXPECT_EQ(statistics.loadedBigSegments, 3);

    CIVector3 found(1, 2, 3);
    EXPECT_FALSE(manager->voxel_getRandomPosition(0, found));
    EXPECT_EQ(found, CIVector3(1, 2, 3));
    CIntBox size(1, 2, 3, 4, 5, 6);
    manager->getVoxelTerrainSize(size);
    EXPECT_EQ(size.m_min, CIVector3(1, 2, 3));
    EXPECT_EQ(size.m_max, CIVector3(4, 5, 6));

    // Reads leave the array; writes, loads and the fire pass do nothing.
    qel_refptr<Voxels> a = voxels(CIntBox(0, 0, 0, 2, 2, 2), TOstrelData(3, 0, 0));
    manager->getVoxelArray(CIntBox(0, 0, 0, 2, 2, 2), CIVector3(), *a);
    EXPECT_EQ(a->getData(CIVector3(1, 1, 1)), TOstrelData(3, 0, 0));
    manager->setVoxelArray(CIVector3(), CIVector3(), *a, 5);
    manager->loadVoxelArea(CBox(0, 0, 0, 1, 1, 1), 1);
    manager->updatePlayerVoxelArea(CIVector3());
    EXPECT_TRUE(manager->getFirePoints().empty());
    EXPECT_EQ(manager->getBuildHelper(), nullptr);
}

// ---------------------------------------------------------------------------
// A real controller with the big segment (0, 0) loaded and every block of it
// active.
struct VoxelAccess : scenetest::VoxelWorldFixture {
    void SetUp() override
    {
        VoxelWorldFixture::SetUp();
        activateBigSegment(CIVector2(0, 0));
        net.manager->setVoxelController(controller.get());
    }
    void TearDown() override
    {
        net.manager->setVoxelController(nullptr);
        VoxelWorldFixture::TearDown();
    }
    LocalEntityManager* manager() const { return net.manager.get(); }
    static CIntBox unit(const CIVector3& v) { return CIntBox(v, v.add(CIVector3(1, 1, 1))); }
    // Writes the cell at the voxel as a building job does.
    void put(const CIVector3& v, const TOstrelData& cell)
    {
        qel_refptr<Voxels> one = voxels(unit(v), cell);
        manager()->setVoxelArray(v, CIVector3(), *one, 5);
    }

    sessiontest::ManagerFixture net;
};

TEST_F(VoxelAccess, TheLockFollowsTheFloorTheTopTheLoadedAreaAndTheBlocks)
{
    const int top = controller->getWorldVoxelHeight(); // 1024
    ASSERT_EQ(top, 1024);
    struct Case {
        CIntBox box;
        bool locked;
        const char* what;
    };
    const Case cases[] = {
        {CIntBox(10, 3, 10, 12, 5, 12), true, "minimum y 3: grown to 1"},
        {CIntBox(10, 4, 10, 12, 6, 12), false, "minimum y 4: grown to 2"},
        {CIntBox(10, 900, 10, 12, top - 3, 12), true, "maximum y + 2 reaches the height - 1"},
        {CIntBox(10, 900, 10, 12, top - 4, 12), false, "maximum y + 2 below the height - 1"},
        {CIntBox(5000, 500, 10, 5001, 501, 11), true, "outside the loaded area"},
        {CIntBox(1, 500, 10, 3, 501, 11), true, "grown into a column that is not loaded"},
        {CIntBox(INT_MAX - 1, 500, 10, INT_MAX, 501, 11), true, "at the int limit: grown without wrapping"},
        {CIntBox(20, 500, 20, 10, 490, 10), true, "an inverted box"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager()->isLocked(c.box), c.locked) << c.what;

    // A block whose segment is not active (work still pending) locks its
    // area; its voxels read as type 7 and hold no water.
    const CIVector3 v(20, 500, 20);
    put(v, waterCell(0, 5));
    EXPECT_TRUE(manager()->isInWater(manager()->voxelToPosition(v) + CVector3(0.1f, 0.1f, 0.1f)));
    const CIVector3 block = controller->voxelToBlock(v);
    segment(block.x, block.y, block.z)->setActive(false);
    EXPECT_TRUE(manager()->isLocked(unit(v)));
    EXPECT_EQ(manager()->getVoxel(v), TOstrelData(7, 0, 0));
    EXPECT_FALSE(manager()->isInWater(manager()->voxelToPosition(v) + CVector3(0.1f, 0.1f, 0.1f)));
    // Outside the loaded area the same.
    EXPECT_EQ(manager()->getVoxel(CIVector3(5000, 500, 10)), TOstrelData(7, 0, 0));
    EXPECT_EQ(manager()->getVoxelMaterialInfo(CVector3(NAN, 1, 1)), TOstrelData(7, 0, 0));
    EXPECT_EQ(manager()->getVoxelMaterialInfo(CVector3(1e30f, 1, 1)), TOstrelData(7, 0, 0));
}

TEST_F(VoxelAccess, WaterCountsOnlyInAnEmptyVoxel)
{
    const CIVector3 empty(30, 500, 30), solid(31, 500, 30), dry(32, 500, 30);
    put(empty, waterCell(0, 4));
    put(solid, waterCell(2, 4));
    put(dry, waterCell(0, 0));
    const CVector3 inside(0.1f, 0.1f, 0.1f);
    EXPECT_EQ(manager()->getVoxel(empty), waterCell(0, 4));
    EXPECT_EQ(manager()->getVoxelMaterialInfo(manager()->voxelToPosition(solid) + inside), waterCell(2, 4));
    EXPECT_TRUE(manager()->isInWater(manager()->voxelToPosition(empty) + inside));
    EXPECT_FALSE(manager()->isInWater(manager()->voxelToPosition(solid) + inside));
    EXPECT_FALSE(manager()->isInWater(manager()->voxelToPosition(dry) + inside));
}

TEST_F(VoxelAccess, ArraysFollowTheOffsetRuleAndABoxOutsideTheArrayIsRefused)
{
    const CIntBox box(40, 500, 40, 42, 503, 41);
    // Written: the container's minimum cell lands at position - offset.
    qel_refptr<Voxels> source = voxels(CIntBox(0, 0, 0, 2, 3, 1), TOstrelData(5, 0, 0));
    source->setData(CIVector3(1, 2, 0), TOstrelData(6, 0, 0));
    manager()->setVoxelArray(CIVector3(41, 501, 41), CIVector3(1, 1, 1), *source, 5);
    EXPECT_EQ(manager()->getVoxel(CIVector3(40, 500, 40)), TOstrelData(5, 0, 0));
    EXPECT_EQ(manager()->getVoxel(CIVector3(41, 502, 40)), TOstrelData(6, 0, 0));

    // Read: voxel p into the cell p + offset.
    qel_refptr<Voxels> target = voxels(CIntBox(100, 100, 100, 103, 104, 102), TOstrelData(9, 0, 0));
    manager()->getVoxelArray(box, CIVector3(61, -400, 61), *target);
    EXPECT_EQ(target->getData(CIVector3(101, 100, 101)), TOstrelData(5, 0, 0));
    EXPECT_EQ(target->getData(CIVector3(102, 102, 101)), TOstrelData(6, 0, 0));
    EXPECT_EQ(target->getData(CIVector3(100, 100, 100)), TOstrelData(9, 0, 0)); // outside the box

    // A box that does not fit the array at the offset touches nothing.
    qel_refptr<Voxels> small = voxels(CIntBox(0, 0, 0, 1, 1, 1), TOstrelData(9, 0, 0));
    manager()->getVoxelArray(box, CIVector3(-40, -500, -40), *small);
    EXPECT_EQ(small->getData(CIVector3(0, 0, 0)), TOstrelData(9, 0, 0));
    manager()->getVoxelArray(box, CIVector3(INT_MAX, 0, 0), *small);
    EXPECT_EQ(small->getData(CIVector3(0, 0, 0)), TOstrelData(9, 0, 0));
    manager()->setVoxelArray(CIVector3(INT_MAX, 500, 40), CIVector3(-5, 0, 0), *small, 5);
    qel_refptr<Voxels> empty(new Voxels());
    manager()->setVoxelArray(CIVector3(40, 500, 40), CIVector3(), *empty, 5);
    EXPECT_EQ(manager()->getVoxel(CIVector3(40, 500, 40)), TOstrelData(5, 0, 0));
}

TEST_F(VoxelAccess, BoxesMapToTheWorldBoxesOfTheirVoxels)
{
    const CBox one = manager()->voxelIntRectToPosition(unit(CIVector3(4, 8, -4)));
    EXPECT_EQ(one.m_min, CVector3(1, 2, -1));
    EXPECT_EQ(one.m_max, CVector3(1.25f, 2.25f, -0.75f));
    EXPECT_EQ(manager()->voxelToPosition(CIVector3(4, 8, -4)), CVector3(1, 2, -1));

    NetVoxelStatistics statistics;
    manager()->voxel_fillStatistics(statistics);
    CIntBox loaded;
    manager()->getVoxelTerrainSize(loaded);
    EXPECT_EQ(statistics.voxelBox.m_min, loaded.m_min);
    EXPECT_EQ(statistics.voxelBox.m_max, loaded.m_max);
    EXPECT_EQ(statistics.worldBox.m_min, manager()->voxelToPosition(loaded.m_min));
    EXPECT_EQ(statistics.worldBox.m_max, manager()->voxelToPosition(loaded.m_max));
    EXPECT_EQ(statistics.loadedBigSegments, 1);
    EXPECT_EQ(statistics.loadedHeightSegments, controller->getMeshedSegmentCount());
}

TEST_F(VoxelAccess, ARandomPositionNeedsALoadedBlockAndSearchMode1StaysInIt)
{
    // No meshed block: nothing found, the voxel unchanged, no number drawn.
    qelSrand(77);
    const int before = randomInt(32768);
    qelSrand(77);
    CIVector3 voxel(1, 2, 3);
    EXPECT_FALSE(manager()->voxel_getRandomPosition(1, voxel));
    EXPECT_EQ(voxel, CIVector3(1, 2, 3));
    EXPECT_EQ(randomInt(32768), before);

    // One block of open ground with a floor: mode 1 (the dry ground) finds
    // a voxel inside that block.
    COstrelHeightSegment* s = segment(2, 8, 3);
    controller->addMeshedSegment(s);
    const CIntBox block = storage()->getBlockBox(CIVector3(2, 8, 3));
    qel_refptr<Voxels> floor = voxels(CIntBox(block.m_min.x, block.m_min.y, block.m_min.z, block.m_max.x,
                                              block.m_min.y + 1, block.m_max.z),
                                      TOstrelData(2, 0, 0));
    manager()->setVoxelArray(floor->m_origin, CIVector3(), *floor, 5);
    int found = 0;
    for (int i = 0; i < 20; ++i) {
        CIVector3 at(-1, -1, -1);
        if (manager()->voxel_getRandomPosition(1, at)) {
            ++found;
            EXPECT_TRUE(block.contains(at)) << at.x << " " << at.y << " " << at.z;
        } else {
            EXPECT_EQ(at, CIVector3(-1, -1, -1));
        }
    }
    EXPECT_GT(found, 0);
}

// The monster spawn counts the loaded height segments: those the working
// set has meshed.
TEST_F(VoxelAccess, TheStatisticsCountTheMeshedHeightSegments)
{
    controller->addMeshedSegment(segment(0, 8, 0));
    controller->addMeshedSegment(segment(1, 8, 0));
    NetVoxelStatistics statistics;
    manager()->voxel_fillStatistics(statistics);
    EXPECT_EQ(statistics.loadedHeightSegments, 2);
}

TEST_F(VoxelAccess, TheFirePassListsTheBurningVoxelsAroundTheVoxelPlayer)
{
    // Nothing without a voxel player.
    manager()->updatePlayerVoxelArea(CIVector3());
    EXPECT_TRUE(manager()->getFirePoints().empty());

    auto* root = static_cast<COzeVoxelStorage*>(storage())->getRoot();
    ASSERT_NE(root, nullptr);
    const CIVector3 near(60, 500, 60), far(60 + 70, 500, 60);
    for (const CIVector3& v : {near, far}) {
        root->setData(v, TOstrelData(2u | (3u << 20), 0, 0), false, true);
        root->setVoxelFlags(v, 1, 0x0004, true);
    }
    qel_refptr<COstrelPlayer> player = controller->createPlayer();
    player->setPosition(manager()->voxelToPosition(CIVector3(60, 502, 60)), CVector3(1, 0, 0));
    manager()->setVoxelPlayer(player.get());
    manager()->updatePlayerVoxelArea(CIVector3(999, 999, 999)); // the voxel is not used
    ASSERT_EQ(manager()->getFirePoints().size(), 1u);
    EXPECT_NEAR(manager()->getFirePoints()[0].x, 60 * 0.25f + 0.125f, 1e-4f);
    // A second pass lists anew.
    manager()->updatePlayerVoxelArea(CIVector3());
    EXPECT_EQ(manager()->getFirePoints().size(), 1u);
    manager()->setVoxelPlayer(nullptr);
}

// ---------------------------------------------------------------------------
// The building helper: installed for the controller's jobs while the
// manager holds the controller.
TEST_F(VoxelAccess, TheHelperIsTheControllersWhileTheManagerHoldsIt)
{
    COstrelSlow_FastUpdate* updates = controller->getSlowFastUpdate();
    ASSERT_NE(updates, nullptr);
    auto* helper = dynamic_cast<CLocalOzeHelper*>(updates->getBuildHelper());
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->getController(), controller.get());
    EXPECT_EQ(helper->getManager(), manager());
    manager()->setVoxelController(nullptr);
    EXPECT_EQ(updates->getBuildHelper(), nullptr);
    manager()->setVoxelController(controller.get());
    EXPECT_NE(updates->getBuildHelper(), nullptr);
}

TEST_F(VoxelAccess, TheHelperBuildsOnlyWhereNothingLocksOrStands)
{
    auto* helper = static_cast<CLocalOzeHelper*>(manager()->getBuildHelper());
    ASSERT_NE(helper, nullptr);
    const CIntBox box(80, 500, 80, 84, 504, 84);
    EXPECT_TRUE(helper->canBuild(box));
    EXPECT_FALSE(helper->canBuild(CIntBox(80, 2, 80, 84, 6, 84))); // locked by the floor

    net.manager->createPhysicsWorld(CBox(0, 0, 0, 64, 300, 64));
    const CBox world = manager()->voxelIntRectToPosition(box);
    // A monster beside the box, 0.005 off its side, stands inside the margin
    // of 0.01; a solid body further away does not count.
    net.staticBox(CVector3(world.m_max.x + 0.5f - 0.005f, 125.5f, 20.5f), CVector3(1, 1, 1),
                  QelGame::COLLIDE_CLASS_MONSTER);
    EXPECT_FALSE(helper->canBuild(box));
    EXPECT_TRUE(helper->canBuild(CIntBox(80, 520, 80, 84, 524, 84)));
    net.bodies.clear();
    net.manager->destroyPhysics();
}

TEST_F(VoxelAccess, TheHelperWritesAndReadsOnlyTheBoxInMode5)
{
    auto* helper = static_cast<CLocalOzeHelper*>(manager()->getBuildHelper());
    ASSERT_NE(helper, nullptr);
    // The world's cells around the box as they were.
    const TOstrelData corner = manager()->getVoxel(CIVector3(90, 500, 90));
    const TOstrelData far = manager()->getVoxel(CIVector3(200, 500, 200));
    ASSERT_NE(corner, TOstrelData(4, 0, 0));
    qel_refptr<Voxels> cells = voxels(CIntBox(90, 500, 90, 94, 504, 94), TOstrelData(4, 0, 0));
    helper->writeVoxelArray(cells.get(), CIntBox(91, 501, 91, 93, 503, 93));
    EXPECT_EQ(manager()->getVoxel(CIVector3(91, 501, 91)), TOstrelData(4, 0, 0));
    EXPECT_EQ(manager()->getVoxel(CIVector3(92, 502, 92)), TOstrelData(4, 0, 0));
    EXPECT_EQ(manager()->getVoxel(CIVector3(90, 500, 90)), corner);
    EXPECT_EQ(manager()->getVoxel(CIVector3(93, 503, 93)), corner);

    // One voxel through the inherited single-voxel forms.
    helper->setData(CIVector3(90, 500, 90), TOstrelData(8, 0, 0));
    EXPECT_EQ(helper->getData(CIVector3(90, 500, 90)), TOstrelData(8, 0, 0));

    qel_refptr<Voxels> read = voxels(CIntBox(90, 500, 90, 94, 504, 94), TOstrelData(1, 0, 0));
    helper->readVoxelArray(read.get(), CIntBox(90, 500, 90, 92, 502, 92));
    EXPECT_EQ(read->getData(CIVector3(90, 500, 90)), TOstrelData(8, 0, 0));
    EXPECT_EQ(read->getData(CIVector3(91, 501, 91)), TOstrelData(4, 0, 0));
    EXPECT_EQ(read->getData(CIVector3(93, 503, 93)), TOstrelData(1, 0, 0)); // outside the box

    // A box outside the container is refused, nothing written.
    helper->writeVoxelArray(cells.get(), CIntBox(200, 500, 200, 202, 502, 202));
    EXPECT_EQ(manager()->getVoxel(CIVector3(200, 500, 200)), far);
}

// ---------------------------------------------------------------------------
// The load of a teleport's place over a real controller of a flat world
// (16 x 16 columns, the ground up to voxel 128, in block 2) whose big
// segments are not loaded yet.
struct VoxelAreaLoad : scenetest::VoxelWorldFixture {
    void SetUp() override
    {
        VoxelWorldFixture::SetUp();
        listener->workerJobs = true;
        generator = new scenetest::FlatTerrainGenerator(128);
        controller->setHalfWidth(8);
        controller->setHalfHeight(8);
        ASSERT_EQ(controller->loadWorld(path("maps/Teleport.ozemap")), 1);
        controller->setTerrainGenerator(generator.get());
        net.manager->setVoxelController(controller.get());
    }
    void TearDown() override
    {
        net.manager->setVoxelController(nullptr);
        VoxelWorldFixture::TearDown();
    }

    qel_refptr<scenetest::FlatTerrainGenerator> generator;
    sessiontest::ManagerFixture net;
};

TEST_F(VoxelAreaLoad, ATeleportsPlaceComesWithTheColumnsWithinAQuarterColumnMeshedDownToTheirSurface)
{
    // The boxes the server loads for a teleport high above the ground
    // (columns are 32 units wide): in the middle of column (3, 3) only its
    // own column is within 8 units; 5 units from the corner of columns (3,
    // 3) and (4, 4) all four columns at that corner are.
    struct Case {
        const char* name;
        CVector3 at;
        int x0, z0, x1, z1; // the columns loaded
    };
    const Case cases[] = {
        {"a column's middle", CVector3(112, 200, 112), 3, 3, 3, 3},
        {"by a corner", CVector3(123, 200, 123), 3, 3, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net.manager->loadVoxelArea(CBox(c.at.x - 1, c.at.y - 1.5f, c.at.z - 1, c.at.x + 1, c.at.y + 1.5f, c.at.z + 1),
                                   1);
        EXPECT_EQ(controller->getPhase(), 1);
        // Every block of those columns from the top down to the surface's.
        std::string missing;
        for (int z = c.z0; z <= c.z1; ++z)
            for (int x = c.x0; x <= c.x1; ++x)
                for (int y = 15; y >= 2; --y) {
                    const COstrelHeightSegment* s = segment(x, y, z);
                    if (!s || !isHeightSegmentIdle(s->getState()) || !s->isActive())
                        missing += " (" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + ")";
                }
        EXPECT_EQ(missing, "") << "blocks not meshed after the load";
        // Beyond them the working set of normal play takes over.
        for (const CIVector3 b : {CIVector3(c.x0 - 1, 2, c.z0), CIVector3(c.x1 + 1, 2, c.z1),
                                  CIVector3(c.x0, 2, c.z1 + 1)}) {
            const COstrelHeightSegment* beyond = segment(b.x, b.y, b.z);
            EXPECT_FALSE(beyond && beyond->isActive()) << b.x << " " << b.z;
        }
    }
}

// The player that looks through an entity (the session's local player).
struct EyeOnEntity : LocalEntityViewer {
    CVector3 getEyePos() override { return CVector3(0, 1.6f, 0); }
};

TEST_F(VoxelAreaLoad, TheVoxelPlayerGoesToThePlaceWithThePlayersEntityNotWithAnotherOne)
{
    // The voxel player still at the old place, where the player's entity
    // stood; a monster teleported to the place.
    qel_refptr<COstrelPlayer> voxelPlayer = controller->createPlayer();
    voxelPlayer->setTracksFarView(false);
    const CVector3 old(-100, 200, -100), at(112, 200, 112);
    voxelPlayer->setPosition(old, CVector3(1, 0, 0));
    net.manager->setVoxelPlayer(voxelPlayer.get());
    EyeOnEntity eye;
    LocalEntity* player = net.entity(old);
    player->setViewer(&eye);
    net.entity(at);
    const CBox box(at.x - 1, at.y - 1.5f, at.z - 1, at.x + 1, at.y + 1.5f, at.z + 1);
    net.manager->moveVoxelPlayerInto(box);
    EXPECT_EQ(voxelPlayer->getPosition(), old) << "the monster took the voxel player along";

    // The player's entity teleported there: the voxel player is at the
    // place while the place loads, in the target's block.
    player->setPosition(at);
    testsupport::LogCapture log;
    net.manager->loadVoxelArea(box, 1);
    EXPECT_EQ(voxelPlayer->getPosition(), at);
    EXPECT_EQ(voxelPlayer->getBlock(), controller->getTeleportTarget().block);
    EXPECT_TRUE(log.contains("loadVoxelArea: the voxel player moves with its entity to (112"));
    EXPECT_EQ(controller->getPhase(), 1);
    net.manager->setVoxelPlayer(nullptr);
    player->setViewer(nullptr);
}

} // namespace
