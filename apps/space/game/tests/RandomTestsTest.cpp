// The random teleport test on the game's server over voxels in memory: where
// its teleports go, the boxes it digs, and the voxel objects it places and
// removes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/Random.h"
#include "entity/EntityInstance.h"
#include "key/RandomTests.h"
#include "support/ScriptedTestInterface.h"
#include "support/VoxelMeshWorld.h"

namespace {

using QelGame::RandomTeleportTest;

constexpr int kEdge = 32; // the voxels in memory, from the origin

// The walking player's network player, made before the server and gone
// after it (the player entity asks it until it goes).
struct WalkerNet {
    qel_refptr<entitytest::RecordingNetPlayer> walkerNet{new entitytest::RecordingNetPlayer()};
};

struct RandomTeleportWorld : WalkerNet, gametest::VoxelMeshWorld {
    void SetUp() override
    {
        VoxelMeshWorld::SetUp();
        net->worldBox = net->voxelIntRectToPosition(CIntBox(0, 0, 0, kEdge, kEdge, kEdge));
        QelGame::GameEntity* walker = makeGameClass(u"Walker");
        walker->setMovement(new QelGame::NoneMovementModul(walker));
        walker->compile();
        QelGame::EntityInstance* p = makeInstance(walker);
        p->setPlayer(walkerNet.get());
        p->create();
        p->setEntityState(QelGame::esWorld);
        p->ei_setPosition(CVector3(4, 4, 4));
        tests->player = p;
    }
    // A test on the fixture's interface.
    qel_refptr<RandomTeleportTest> test(bool edit, bool place, bool remove)
    {
        qel_refptr<RandomTeleportTest> made(new RandomTeleportTest(edit, place, remove));
        made->setInterface(tests.get());
        return made;
    }
    int objectsInWorld(QelGame::VoxelMeshModul* mesh)
    {
        int n = 0;
        for (int i = 0; i < gameServer()->getEntityCount(); ++i)
            if (QelGame::Entity* e = gameServer()->getEntity(i); e && e->getGameEntity() == meshOwner(mesh))
                ++n;
        return n;
    }
    qel_refptr<gametest::ScriptedTestInterface> tests{new gametest::ScriptedTestInterface()};
};

TEST_F(RandomTeleportWorld, TeleportsComeEverySixtyToNinetySecondsAndKeepOffTheSides)
{
    qelSrand(7);
    // A world wide enough for the margins: 1000 x 1000 units.
    net->worldBox = CBox(-500, 0, -500, 500, 300, 500);
    qel_refptr<RandomTeleportTest> t = test(false, false, false);
    QelGame::EntityInstance* p = tests->player;
    double clock = 0, last = 0;
    int teleports = 0;
    for (int frame = 0; frame < 40000 && teleports < 6; ++frame) {
        const CVector3 before = p->ei_getPosition();
        t->think(0.04);
        clock += 0.04;
        const CVector3 after = p->ei_getPosition();
        if (after.x == before.x && after.z == before.z)
            continue;
        const CVector3 target = t->getLastTarget();
        ++teleports;
        const double gap = clock - last;
        last = clock;
        if (teleports == 1)
            EXPECT_NEAR(gap, 60.0, 0.05);
        else {
            EXPECT_GE(gap, 60.0 - 0.05);
            EXPECT_LE(gap, 90.0 + 0.05);
        }
        EXPECT_GE(target.x, -436.0f);
        EXPECT_LE(target.x, 436.0f);
        EXPECT_GE(target.z, -436.0f);
        EXPECT_LE(target.z, 436.0f);
        EXPECT_FLOAT_EQ(target.y, 260.0f);
        // Then set down from there.
        EXPECT_LT(after.y, 260.0f);
    }
    EXPECT_EQ(teleports, 6);
    // A world narrower than the margins sends the player to its centre.
    net->worldBox = CBox(10, 0, 20, 100, 300, 60);
    t->setTeleportTime(0);
    t->think(0.04);
    EXPECT_FLOAT_EQ(t->getLastTarget().x, 55.0f);
    EXPECT_FLOAT_EQ(t->getLastTarget().z, 40.0f);
}

TEST_F(RandomTeleportWorld, DiggingTurnsBoxesOfUpToEightVoxelsIntoAirInsideTheWorld)
{
    qelSrand(11);
    fill(CIntBox(0, 0, 0, kEdge, kEdge, kEdge), kStone);
    qel_refptr<RandomTeleportTest> t = test(true, false, false);
    int digs = 0;
    for (int frame = 0; frame < 20000 && digs < 3; ++frame) {
        const size_t before = net->voxelWrites.size();
        t->think(0.04);
        for (size_t i = before; i < net->voxelWrites.size(); ++i) {
            const CIntBox box = net->voxelWrites[i].box;
            const CIVector3 size = box.size();
            EXPECT_LE(std::max({size.x, size.y, size.z}), 8);
            // Cut to the world, one voxel inside its sides.
            EXPECT_GE(std::min({box.m_min.x, box.m_min.y, box.m_min.z}), 1);
            EXPECT_LE(std::max({box.m_max.x, box.m_max.y, box.m_max.z}), kEdge - 1);
            const int cells = size.x * size.y * size.z;
            if (countType(box, kAir) == cells)
                ++digs;
            else
                EXPECT_EQ(countType(box, cell(box.m_min.x, box.m_min.y, box.m_min.z).getType()), cells);
        }
    }
    EXPECT_EQ(digs, 3);
}

TEST_F(RandomTeleportWorld, ObjectsArePlacedInsideTheWorldWhereTheyFit)
{
    qelSrand(5);
    QelGame::VoxelMeshModul* mesh = meshClass(u"Crate", {CIntBox(0, 0, 0, 2, 1, 1)}, 4);
    meshOwner(mesh)->compile();
    qel_refptr<RandomTeleportTest> t = test(false, true, false);
    for (int frame = 0; frame < 60000 && objectsInWorld(mesh) < 2; ++frame)
        t->think(0.04);
    ASSERT_EQ(objectsInWorld(mesh), 2);
    // Each stands on its own voxels (the placeholder type), inside the world.
    EXPECT_EQ(countType(CIntBox(0, 0, 0, kEdge, kEdge, kEdge), kPlaceholder), 4);
}

TEST_F(RandomTeleportWorld, TwentyObjectsStayAndMoreLoseOneAFrame)
{
    qelSrand(3);
    QelGame::VoxelMeshModul* mesh = meshClass(u"Crate", {CIntBox(0, 0, 0, 1, 1, 1)});
    meshOwner(mesh)->compile();
    for (int i = 0; i < 22; ++i) {
        QelGame::EntityInstance* object = objectOf(mesh);
        mesh->placeEntity(object, CIVector3(1 + i, 1, 1), 0);
    }
    ASSERT_EQ(objectsInWorld(mesh), 22);
    ASSERT_EQ(countType(CIntBox(0, 0, 0, kEdge, kEdge, kEdge), kPlaceholder), 22);
    qel_refptr<RandomTeleportTest> t = test(false, false, true);
    t->think(0.04);
    EXPECT_EQ(objectsInWorld(mesh), 21);
    t->think(0.04);
    EXPECT_EQ(objectsInWorld(mesh), 20);
    for (int frame = 0; frame < 5; ++frame)
        t->think(0.04);
    EXPECT_EQ(objectsInWorld(mesh), 20);
    // The removed ones took their voxels with them.
    EXPECT_EQ(countType(CIntBox(0, 0, 0, kEdge, kEdge, kEdge), kPlaceholder), 20);
}

} // namespace
