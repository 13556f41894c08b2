// The entity manager: what its construction installs and its end removes,
// the server hand-over, the index-keeping arrays, the physics world with its
// collision matrix and bounds, the joint updates of the physics step, the
// debug figures and the neutral answers of the world interface.
#include <gtest/gtest.h>

#include "core/LogCapture.h"
#include "engine/Material.h"
#include "math/DebugDraw.h"
#include "mirror/LocalJoint.h"
#include "support/ManagerFixture.h"
#include "support/RecordingGame.h"
#include "voxel/storage/VoxelOperations.h"
#include "world/World.h"

using namespace QelGame;

namespace {

struct EntityManagerTest : ::testing::Test, sessiontest::ManagerFixture {};

// Counts the think requests of joints.
struct CountingJointInfo : NetJointInfo {
    void addThink(NetJoint*) override { ++added; }
    void decThink(NetJoint*) override { ++removed; }
    int added = 0;
    int removed = 0;
};

// A debug output that is not the manager's.
struct OtherDebugOutput : CLineDrawingDebugOutputInterface {
    // The methods draw nothing, because the test compares just the address of the installed
    // output.
    CQelString getClassName() override { return CQelString(u"OtherDebugOutput"); }
    void debug_Line(const CVector3&, const CVector3&, const CVector3&, float) override {}
    void debug_Ray(const CVector3&, const CVector3&, const CVector3&, float) override {}
    void debug_Box(const CBox&, const CVector3&, float) override {}
    void debug_Point(const CVector3&, const CVector3&, float) override {}
    void debug_Output5(const CVector3&, const CVector3&, float, int) override {}
};

TEST_F(EntityManagerTest, ConstructionInstallsTheWorldHooksAndTheEndRemovesOnlyItsOwn)
{
    EXPECT_NE(scene.world.getWorldDataCallback(), nullptr);
    EXPECT_NE(scene.world.getModelData(), nullptr);
    EXPECT_EQ(getDebugOutputInterface(), manager->getDebugOutput());
    // The process-wide debug output reaches the manager's figures.
    debugLine(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(1, 0, 0), 1.0f);
    // The line above becomes figure 0 and this call figure 1, whose label is the number 42 written
    // as text.
    debugOutput5(CVector3(0, 0, 0), CVector3(1, 1, 1), 1.0f, 42);
    ASSERT_EQ(manager->getDebugObjectCount(), 2);
    EXPECT_EQ(manager->getDebugObject(1)->label, CQelString(u"42"));

    // Clearing the fixture's reference ends the manager, which must then take back the debug
    // output and both world hooks. A hook left behind would point into a deleted object.
    manager = nullptr;
    EXPECT_EQ(getDebugOutputInterface(), nullptr);
    EXPECT_EQ(scene.world.getWorldDataCallback(), nullptr);
    EXPECT_EQ(scene.world.getModelData(), nullptr);

    // A debug output installed after the manager stays.
    manager = new LocalEntityManager(nullptr, &scene.world, scene.main);
    OtherDebugOutput other;
    // This replaces the manager's own output. When the manager ends it must compare before
    // clearing, or it would remove an output that belongs to someone else.
    setDebugOutputInterface(&other);
    manager = nullptr;
    EXPECT_EQ(getDebugOutputInterface(), &other);
    // The other output lives on the stack, so it is taken out before the test returns and the
    // process-wide pointer would dangle.
    setDebugOutputInterface(nullptr);
    manager = new LocalEntityManager(nullptr, &scene.world, scene.main);
}

TEST_F(EntityManagerTest, MaterialsBeforeTheServerAreHandedOverOnceWithTheEnvironments)
{
    gametest::Journal journal;
    qel_refptr<CMaterial> stone(scene.engine->createMaterial());
    stone->setName(CQelString(u"stone"));
    // The world reports the material through the callback that the manager installed. With no
    // server to take it, the material waits in the pending list.
    scene.world.getWorldDataCallback()->materialLoaded(stone.get());
    EXPECT_EQ(manager->getPendingMaterialCount(), 1);
    gametest::RecordingServer server(&journal);
    manager->setServer(&server);
    // One waiting material and environments 0 to 16 make 1 + 17 = 18 entries. The material comes
    // first, so the last environment stands at index 17.
    ASSERT_EQ(journal.size(), 18u);
    EXPECT_EQ(journal[0], "server.assignPhysicsMaterial stone");
    EXPECT_EQ(journal[1], "server.createEnvironmentEffects 0");
    EXPECT_EQ(journal[17], "server.createEnvironmentEffects 16");
    EXPECT_EQ(manager->getPendingMaterialCount(), 0);
    // The same server again: nothing; a later material goes straight over.
    journal.clear();
    // Setting the server that is already set must not repeat the hand-over, or it would get the 17
    // environments twice.
    manager->setServer(&server);
    EXPECT_TRUE(journal.empty());
    qel_refptr<CMaterial> wood(scene.engine->createMaterial());
    wood->setName(CQelString(u"wood"));
    scene.world.getWorldDataCallback()->materialLoaded(wood.get());
    EXPECT_EQ(journal, (gametest::Journal{"server.assignPhysicsMaterial wood"}));
    // The recording server is a local object, so the manager lets go of it before it goes out of
    // scope.
    manager->setServer(nullptr);
}

TEST_F(EntityManagerTest, TheEntityArrayKeepsPositionsAndDestroyFreesEveryEntity)
{
    std::vector<LocalEntity*> entities;
    for (int i = 0; i < 25; ++i)
        entities.push_back(entity(CVector3(static_cast<float>(i), 0, 0)));
    EXPECT_EQ(manager->getEntityCount(), 25);
    EXPECT_EQ(entities[7]->getPosition(), CVector3(7, 0, 0));
    entities[3]->Destroy();  // the last one moves into the gap
    EXPECT_EQ(manager->getEntityCount(), 24);
    // Entity 24 was last and now fills slot 3. Its stored index has to follow, because a later
    // removal starts from that index.
    EXPECT_EQ(manager->getEntity(3), entities[24]);
    EXPECT_EQ(entities[24]->m_listPosition, 3);
    // A stored index that does not match: the entity is found and removed.
    entities[10]->m_listPosition = 0;
    entities[10]->Destroy();
    EXPECT_EQ(manager->getEntityCount(), 23);
    for (int i = 0; i < manager->getEntityCount(); ++i) {
        // The destroyed entity's old address is compared but never followed. The loop also proves
        // that the remaining 23 entities have matching indices after the repair.
        EXPECT_NE(manager->getEntity(i), entities[10]);
        EXPECT_EQ(manager->getEntity(i)->m_listPosition, i);
    }
    qel_refptr<NetJoint> joint(manager->createJoint());
    EXPECT_EQ(manager->getJointCount(), 1);
    // The test still holds a reference to the joint, so the array is emptied by the manager itself
    // and not by the joint's deletion.
    manager->destroy();
    EXPECT_EQ(manager->getEntityCount(), 0);
    EXPECT_EQ(manager->getJointCount(), 0);
}

TEST_F(EntityManagerTest, ObjectsThatOutliveTheManagerLearnItIsGone)
{
    // Held elsewhere (as the server's entity holds its world object).
    qel_refptr<LocalEntity> held(entity(CVector3(1, 1, 1)));
    held->setStaticModel(group(u"Held"));
    qel_refptr<NetJoint> joint(manager->createJoint());
    joint->setEntity1(held.get());
    // Lights are registered by plain pointer, so the manager has to tell them when it ends;
    // otherwise they would go on using a manager that is gone.
    struct Registrant : LocalManagerRegistrant {
        void managerGone() override { gone = true; }
        bool gone = false;
    } light;
    manager->registerLight(&light);
    manager = nullptr;
    EXPECT_TRUE(light.gone);
    // A late Destroy only deletes; later calls do nothing.
    held->setPosition(CVector3(2, 2, 2));
    // Setters that normally work through the manager must notice its absence and return.
    held->setMoveType(7, false, nullptr);
    joint->Destroy();
    held->Destroy();
    // Destroy and the end of the object are separate steps: the reference kept the entity valid
    // through the Destroy call, and releasing it comes last.
    held = nullptr;
    joint = nullptr;
    manager = new LocalEntityManager(nullptr, &scene.world, scene.main);
}

// The collision rows the world reads back: each group with the groups it
// collides with.
TEST_F(EntityManagerTest, ThePhysicsWorldHasTheCollisionMatrixAndTheGrownBox)
{
    manager->createPhysicsWorld(CBox(-10, 0, -20, 30, 40, 50));
    CQelPHWorld* world = manager->getPhysicsWorld();
    ASSERT_NE(world, nullptr);
    // The index of a row is the group. The table is symmetric, so a changed pair must be changed
    // in two places: 6 stands in rows 2 and 3, and row 6 lists 2 and 3. Group 8 meets just itself
    // and group 9 nothing.
    const std::vector<std::vector<int>> rows = {
        {1, 2, 3, 10, 11, 14},
        {0, 1, 4, 5, 10, 12, 14},
        {0, 2, 3, 4, 5, 6, 7, 10, 11, 12, 14},
        {0, 2, 3, 4, 5, 6, 10, 11, 12, 14},
        {1, 2, 3, 10, 11, 14},
        {1, 2, 3, 10, 14},
        {2, 3},
        {2},
        {8},
        {},
        {0, 1, 2, 3, 4, 5, 10, 11, 12, 14},
        {0, 2, 3, 4, 10, 11, 12},
        {1, 2, 3, 10, 11, 14},
        {14},
        {0, 1, 2, 3, 4, 5, 10, 12, 13, 14},
    };
    // The loop runs over all 32 bits of the mask, so groups 15 to 31, which have no row, must
    // collide with nothing. As an example, row 6 lists 2 and 3, which gives 4 + 8 = 12.
    for (int group = 0; group < 32; ++group) {
        uint32_t expected = 0;
        if (group < static_cast<int>(rows.size()))
            for (int other : rows[static_cast<size_t>(group)])
                expected |= 1u << other;
        EXPECT_EQ(world->getCollisionRow(group), expected) << "group " << group;
    }
    // The box grows by 0.5 on each side and by a further 64 upwards: the top goes from 40 to 104.5
    // and the bottom from 0 to -0.5.
    EXPECT_EQ(manager->getWorldBox(), CBox(-10.5f, -0.5f, -20.5f, 30.5f, 104.5f, 50.5f));
    EXPECT_EQ(world->getWorldBounds(), manager->getWorldBox());
    EXPECT_EQ(world->getFlags() & QELPH_WORLD_BOUNDED, QELPH_WORLD_BOUNDED);
    EXPECT_EQ(scene.world.getPhysicsWorld(), world);
    // Without a voxel terrain there are no terrain and plane bodies.
    EXPECT_EQ(manager->getTerrainBody(), nullptr);
    EXPECT_EQ(manager->getPlaneBody(), nullptr);

    // A second world replaces the first; the end releases it.
    qel_refptr<CQelPHWorld> first(world);
    // The extra reference keeps the first world alive during the replacement. Without it the new
    // world could be allocated at the same address, and the comparison of pointers would prove
    // nothing.
    manager->createPhysicsWorld(CBox(0, 0, 0, 1, 1, 1));
    EXPECT_NE(manager->getPhysicsWorld(), first.get());
    EXPECT_EQ(scene.world.getPhysicsWorld(), manager->getPhysicsWorld());
    manager->destroyPhysics();
    EXPECT_EQ(manager->getPhysicsWorld(), nullptr);
    // The scene world's pointer must be cleared together with the manager's own, as it would
    // otherwise refer to a released physics world.
    EXPECT_EQ(scene.world.getPhysicsWorld(), nullptr);
}

TEST_F(EntityManagerTest, GravityGoesToTheWorld)
{
    // No physics world exists yet, so the manager has to keep the value and pass it on when the
    // world is created. The second call covers the direct way to an existing world.
    manager->setGravity(CVector3(0, -3, 0));
    manager->createPhysicsWorld(CBox(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(manager->getGravity(), CVector3(0, -3, 0));
    manager->setGravity(CVector3(0, -5, 0));
    EXPECT_EQ(manager->getGravity(), CVector3(0, -5, 0));
}

TEST_F(EntityManagerTest, JointUpdatesCountDownOnlyOnPerformedSteps)
{
    manager->createPhysicsWorld(CBox(-10, -10, -10, 10, 10, 10));
    // This is declared before the joint, which keeps a pointer to it. Locals are destroyed in
    // reverse order, so the joint's reference goes first.
    CountingJointInfo info;
    LocalEntity* a = entity();
    qel_refptr<LocalJoint> joint(static_cast<LocalJoint*>(manager->createJoint()));
    joint->setJointInfo(&info);
    joint->setEntity1(a);
    joint->ensurePhysicsJoint();
    // Unlisting first gives a known start, so that the listing seen below can only come from
    // bodyMoved.
    manager->unlistJointUpdate(joint.get());
    joint->bodyMoved();
    EXPECT_TRUE(joint->isListed());
    EXPECT_EQ(joint->getCountdown(), LocalJoint::kUpdateSteps);
    EXPECT_EQ(info.added, 1);

    // A frame too short for a fixed step changes nothing.
    manager->thinkPhysicEngine(0.001);
    EXPECT_EQ(joint->getCountdown(), 4);
    EXPECT_EQ(manager->getJointUpdates().count, 1);

    // A countdown at 2 restarts at 4 and the joint is not listed twice.
    manager->thinkPhysicEngine(1.0 / 60);
    // Each call of a sixtieth of a second performs one fixed step, so two calls take the countdown
    // from 4 to 2.
    manager->thinkPhysicEngine(1.0 / 60);
    EXPECT_EQ(joint->getCountdown(), 2);
    joint->bodyMoved();
    EXPECT_EQ(joint->getCountdown(), 4);
    EXPECT_EQ(manager->getJointUpdates().count, 1);
    EXPECT_EQ(info.added, 1);
    // After the restart four steps run the countdown from 4 to 0. The joint then leaves the list,
    // and its info gets the one request to stop that matches the one to start.
    for (int i = 0; i < 4; ++i)
        manager->thinkPhysicEngine(1.0 / 60);
    EXPECT_FALSE(joint->isListed());
    EXPECT_EQ(manager->getJointUpdates().count, 0);
    EXPECT_EQ(info.removed, 1);
    joint->Destroy();
    EXPECT_EQ(manager->getJointCount(), 0);
}

TEST_F(EntityManagerTest, DebugFiguresExpireAfterTheyWereDrawn)
{
    manager->debug_Line(CVector3(0, 0, 0), CVector3(1, 1, 1), CVector3(1, 0, 0), 0.5f);
    manager->debug_Box(CBox(0, 0, 0, 1, 1, 1), CVector3(0, 1, 0), 0.5f);
    // Both figures last 0.5 seconds and 0.6 have passed, but an undrawn figure isn't dropped yet.
    // Once draw3D has shown them, the next short think removes them.
    manager->think(0.6);
    EXPECT_EQ(manager->getDebugObjectCount(), 2);  // never drawn: kept up to a second longer
    manager->draw3D(nullptr);
    manager->think(0.01);
    EXPECT_EQ(manager->getDebugObjectCount(), 0);
    manager->debug_Point(CVector3(0, 0, 0), CVector3(1, 1, 1), 0.1f);
    // This point is never drawn. Its 0.1 seconds and the extra second end at 1.1, so 1.2 is past
    // the limit and a figure that nobody draws can't stay for good.
    manager->think(1.2);
    EXPECT_EQ(manager->getDebugObjectCount(), 0);
}

TEST_F(EntityManagerTest, TheNearestLabelIsTheCurrentOne)
{
    manager->debug_Text(CVector3(50, 0, 0), CVector3(1, 1, 1), 5, CQelString(u"<b>far</b>"));
    manager->debug_Text(CVector3(1, 0, 0), CVector3(1, 1, 1), 5, CQelString(u"<b>near</b>"));
    // The line is figure 2 and has no label. It checks that the choice passes over such figures
    // and still gives index 1, the text at distance 1 rather than the one at 50.
    manager->debug_Line(CVector3(0, 0, 0), CVector3(1, 1, 1), CVector3(1, 0, 0), 5);
    manager->draw3D(nullptr);
    EXPECT_EQ(manager->getCurrentLabel(), 1);
    // The order matters: draw3D chooses the nearest label, and draw then takes over its text for
    // display, markup included.
    manager->draw(nullptr);
    EXPECT_EQ(manager->getShownLabel(), CQelString(u"<b>near</b>"));
}

TEST_F(EntityManagerTest, TheWorldInterfaceAnswersNeutrallyForAbsentParts)
{
    // No physics world: everything is free, the world box is zero.
    EXPECT_TRUE(manager->isFreeSphere(CVector3(0, 0, 0), 1, -1));
    EXPECT_TRUE(manager->isFreeBox(CBox(0, 0, 0, 1, 1, 1), NetRotation(), -1));
    EXPECT_TRUE(manager->isFreeCapsule(CVector3(0, 0, 0), CVector3(0, 0, 0), 1, 2, -1));
    EXPECT_EQ(manager->getWorldBox(), CBox(0, 0, 0, 0, 0, 0));
    // Neither this call nor the physics step below returns anything to check; they must simply
    // cope with the absent physics world.
    manager->wakeUp(CVector3(0, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1), -1);
    manager->thinkPhysicEngine(0.25);
    // No voxel world, sky or sound.
    EXPECT_EQ(manager->getVoxelController(), nullptr);
    // With no sky the sun stands straight overhead and is fully visible, so callers can calculate
    // with the values without testing for a sky.
    EXPECT_EQ(manager->getSunDirection(), CVector3(0, 1, 0));
    EXPECT_EQ(manager->getSunVisibility(nullptr, CVector3(0, 0, 0), 0), 1.0f);
    EXPECT_EQ(manager->getNameByIndex(3), CQelString());
    // Reservations work without sound.
    QelGame::CReservedDynamicSound* reservation = manager->createReservedDynamicSound();
    // The reservation is a real object even without sound, so callers need no null check. It never
    // plays, and it still has to be given back to the manager.
    ASSERT_NE(reservation, nullptr);
    EXPECT_FALSE(reservation->isPlaying());
    manager->releaseReservedDynamicSound(reservation);
    EXPECT_FALSE(manager->getAudioChannel(2));
    EXPECT_FALSE(manager->hasMarker(SCode()));
    // Map groups.
    CGroup* door = group(u"Door");
    // A group's position is read from its coordinate system, so moving that is enough. A null
    // group gives the zero vector and empty names.
    door->getCoordinateSystem()->setPosition(CVector3(1, 2, 3));
    EXPECT_EQ(manager->getNetGroupPosition(door), CVector3(1, 2, 3));
    EXPECT_EQ(manager->getNetGroupName(door), CQelString(u"Door"));
    EXPECT_EQ(manager->getNetGroupPosition(nullptr), CVector3(0, 0, 0));
    EXPECT_EQ(manager->getNetGroupName(nullptr), CQelString());
    // The group's name is the entity class it stands for (the start point
    // "IPSTART" of a generated world is made so).
    EXPECT_EQ(manager->getNetGroupClassName(door), CQelString(u"Door"));
    EXPECT_EQ(manager->getNetGroupClassName(nullptr), CQelString());
}

} // namespace

// ---------------------------------------------------------------------------
// With a voxel terrain the physics world gets the terrain body and the plane
// body of group 13.
#include "bullet/BulletEngine.h"
#include "support/TerrainRendererFixture.h"

namespace {

struct EntityManagerTerrainTest : scenetest::TerrainRendererFixture {};

TEST_F(EntityManagerTerrainTest, TheTerrainGetsAStaticTerrainBodyAndThePlaneOfGroup13)
{
    // This test builds by hand what ManagerFixture provides elsewhere. The physics engine is the
    // first local and thus the last to be released, after the 3D engine and the world.
    qel_refptr<CQelPHBulletEngine> physics(new CQelPHBulletEngine);
    qel_refptr<C3DEngine> engine(new C3DEngine(nullptr));
    CWorld world(engine.get(), nullptr);
    auto* main = new CMainGroup(nullptr, &world);
    // The terrain has to be set before createPhysicsWorld, because the terrain and plane bodies
    // are made there and only if a terrain exists.
    world.setVoxelTerrain(terrain.get());
    {
        // The inner scope ends the manager before the terrain is detached and the main group
        // deleted, since it was built on that world and group.
        qel_refptr<LocalEntityManager> manager(new LocalEntityManager(nullptr, &world, main));
        manager->createPhysicsWorld(CBox(-64, 0, -64, 64, 128, 64));
        CQelPHBody* terrainBody = manager->getTerrainBody();
        CQelPHBody* plane = manager->getPlaneBody();
        ASSERT_NE(terrainBody, nullptr);
        ASSERT_NE(plane, nullptr);
        EXPECT_EQ(terrainBody->getFlags() & QELPH_BODY_STATIC, QELPH_BODY_STATIC);
        EXPECT_EQ(terrainBody->getUserData(), nullptr);
        EXPECT_EQ(plane->getFlags() & QELPH_BODY_STATIC, QELPH_BODY_STATIC);
        EXPECT_EQ(plane->getUserData(), nullptr);
        EXPECT_EQ(plane->getPosition(), CVector3(0, 95, 0));
        // Only group 14 meets the plane.
        EXPECT_EQ(manager->getPhysicsWorld()->getCollisionRow(13), 1u << 14);
        // A second world releases the first one's bodies first.
        qel_refptr<CQelPHBody> old(plane);
        // The kept reference to the old plane rules out that the new body reuses its address, so
        // the inequality really shows a second body.
        manager->createPhysicsWorld(CBox(-64, 0, -64, 64, 128, 64));
        EXPECT_NE(manager->getPlaneBody(), old.get());
        manager->destroyPhysics();
        EXPECT_EQ(manager->getTerrainBody(), nullptr);
        EXPECT_EQ(manager->getPlaneBody(), nullptr);
    }
    world.setVoxelTerrain(nullptr);
    delete main;
}

} // namespace

namespace {

TEST_F(EntityManagerTest, MarkersLiveInTheManagersStoreAndFollowTheirEntity)
{
    NetMarkerClassDescription chest;
    // The marker finds its class through this name, so the info below has to use the same text.
    chest.Name = CQelString(u"chest");
    manager->createMarkerClass(chest);
    ASSERT_NE(manager->getMarkers(), nullptr);
    EXPECT_EQ(manager->getMarkers()->getClassCount(), 1);

    LocalEntity* e = entity(CVector3(1, 0, 0));
    e->setStaticModel(group(u"Chest"));
    NetMarkerInfo info;
    info.code = SCode(7, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0});
    info.className = CQelString(u"chest");
    info.type = mpiEntity;
    // The position is given in the entity's space, and the world position is worked out from the
    // entity's transform.
    info.position = CVector3(0, 1, 0);
    manager->addMarker(info, e);
    ASSERT_TRUE(manager->hasMarker(info.code));
    LocalMarker* marker = manager->getMarkers()->findMarker(info.code);
    EXPECT_EQ(marker->getWorldPosition(), e->toWorld(CVector3(0, 1, 0)));
    e->setPosition(CVector3(5, 0, 0));
    // No update of the marker is requested after the move: asking for the position is enough to
    // get the current one.
    EXPECT_EQ(marker->getWorldPosition(), e->toWorld(CVector3(0, 1, 0)));
    const CVector3 last = marker->getWorldPosition();
    // The entity goes; the marker stays where it was last.
    e->Destroy();
    EXPECT_EQ(marker->getEntity(), nullptr);
    // Without an entity there is no transform to apply. The update has to leave the stored world
    // position alone and not fall back to the bare local offset.
    marker->updateWorldPosition();
    EXPECT_EQ(marker->getWorldPosition(), last);
    // The manager returns the position as it was entered, (0, 1, 0), and not the world position
    // that the marker kept.
    EXPECT_EQ(manager->getMarkerPosition(info.code), CVector3(0, 1, 0));
    manager->removeMarker(info.code);
    EXPECT_FALSE(manager->hasMarker(info.code));
}

} // namespace
