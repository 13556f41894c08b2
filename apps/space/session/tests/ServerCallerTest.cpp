// Server modules against the real mirror, each on the game's server over the
// session's entity manager with a real Bullet world: a door of the path
// movement opened and closed by its events, a door of the rotation movement
// turned on its hinge, a crate dragged by the gravity modifier's type-7
// spring, and a lamp's light module with its scene light.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "effect/LightModul.h"
#include "entity/GameEntity.h"
#include "item/ItemModul.h"
#include "logic/EntityModifiers.h"
#include "mirror/LocalJoint.h"
#include "mirror/LocalLight.h"
#include "movement/PushableMovement.h"
#include "scenegraph/Light.h"
#include "joint/Joint.h"
#include "mirror/LocalEntityMovePhysic.h"
#include "movement/PathMovement.h"
#include "movement/RotationMovementModul.h"
#include "movement/SolidMovementEvents.h"
#include "support/EntityFixture.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/ManagerFixture.h"

using namespace QelGame;

namespace {

// The game's server whose net system is the session's entity manager.
struct ServerCallerTest : ::testing::Test, sessiontest::ManagerFixture, entitytest::ServerFixture {
    ServerCallerTest() : ServerFixture(gametest::makeGameServer(manager.get()))
    {
        manager->createPhysicsWorld(CBox(-50, -10, -50, 50, 50, 50));
    }
    ~ServerCallerTest() override { spawned.clear(); }

    GameEntity* makeGameClass(const char16_t* name)
    {
        auto* cls = new GameEntity(server.get(), CQelString(name, false));
        classes.emplace_back(cls);
        return cls;
    }
    // Spawned as the server does; the world object gets a box model of half
    // size 0.5 before the movement sets up.
    EntityInstance* spawn(GameEntity* cls, const CVector3& at)
    {
        spawned.emplace_back(new EntityInstance(server.get(), cls));
        EntityInstance* e = spawned.back().get();
        e->create();
        e->setEntityState(esWorld);
        e->ei_setPosition(at);
        if (auto* net = dynamic_cast<LocalEntity*>(e->getEntity()))
            net->setStaticModel(solidGroup(u"door", 0.5f));
        e->aftercreate();
        e->init();
        return e;
    }
    static LocalEntity* mirrorOf(EntityInstance* e) { return dynamic_cast<LocalEntity*>(e->getEntity()); }
    // Physics steps with the module's think between them, until the
    // condition holds (at most the seconds).
    template <class Done>
    bool run(SolidMovementModul* movement, EntityInstance* e, Done done, double seconds = 5.0)
    {
        for (double t = 0; t < seconds; t += 1.0 / 60.0) {
            manager->thinkPhysicEngine(1.0 / 60.0);
            movement->think(e, 1.0 / 60.0);
            if (done())
                return true;
        }
        return false;
    }

    testsupport::QuietLog quiet;
    std::vector<qel_refptr<EntityInstance>> spawned;
};

} // namespace

TEST_F(ServerCallerTest, APathDoorOpensAndClosesByItsEvents)
{
    GameEntity* cls = makeGameClass(u"SlidingGate");
    auto* gate = new PathMovementModul(cls);
    gate->setName(u"gate");
    cls->setMovement(gate);
    gametest::FixedValue<CVector3> closed(CVector3(0, 1, 0));
    gametest::FixedValue<CVector3> open(CVector3(2, 1, 0));
    gametest::FixedValue<float> speed(1.5f);
    gametest::FixedValue<float> force(2000.0f);
    gate->setSourcePositionSource(&closed);
    gate->setDestPositionSource(&open);
    gate->setSpeedSource(&speed);
    gate->setForceSource(&force);
    cls->compile();
    EntityInstance* e = spawn(cls, CVector3(0, 1, 0));
    LocalEntity* mirror = mirrorOf(e);
    ASSERT_NE(mirror, nullptr);
    auto* path = dynamic_cast<LocalEntityMove_SolidPath*>(mirror->getMoveModel());
    ASSERT_NE(path, nullptr);
    ASSERT_NE(path->getPathJoint(), nullptr);
    EXPECT_FLOAT_EQ(path->getPathJoint()->getHighStop(0), 2.0f);
    EXPECT_FLOAT_EQ(path->getPathJoint()->getForce(0), 2000.0f);
    EXPECT_EQ(gate->getMovementState(e), SolidMovementModul::atSource);

    Event_SolidMovementModul_moveToDest().call(*gate, e, nullptr);
    EXPECT_EQ(gate->getMovementState(e), SolidMovementModul::movingToDest);
    EXPECT_EQ(path->getPathJoint()->getVelocity(0), 1.5f);
    ASSERT_TRUE(run(gate, e, [&] { return gate->getMovementState(e) == SolidMovementModul::atDest; }));
    EXPECT_NEAR(mirror->getPosition().x, 2.0f, 0.01f);
    EXPECT_NEAR(mirror->getPathPosition(), 2.0f, 0.01f);
    EXPECT_EQ(path->getPathJoint()->getVelocity(0), 0.0f); // stopped on arrival
    // The scene node shows the door where its body is.
    EXPECT_EQ(mirror->getNode()->getPosition(), mirror->getPosition());

    Event_SolidMovementModul_moveToSource().call(*gate, e, nullptr);
    EXPECT_EQ(path->getPathJoint()->getVelocity(0), -1.5f);
    ASSERT_TRUE(run(gate, e, [&] { return gate->getMovementState(e) == SolidMovementModul::atSource; }));
    EXPECT_NEAR(mirror->getPosition().x, 0.0f, 0.01f);

    // The path event again takes the new segment where the door stands.
    Event_SolidMovementModul_updatePath().call(*gate, e, nullptr);
    EXPECT_EQ(mirror->getMoveModel(), path);
    EXPECT_NEAR(mirror->getPosition().x, 0.0f, 0.01f);
}

TEST_F(ServerCallerTest, ARotationDoorTurnsOnItsHinge)
{
    GameEntity* cls = makeGameClass(u"SwingDoor");
    auto* swing = new RotationMovementModul(cls);
    swing->setName(u"swing");
    cls->setMovement(swing);
    // The hinge is the vertical line through (-0.5, 1, 0).
    gametest::FixedValue<CVector3> pivot(CVector3(-0.5f, 1, 0));
    gametest::FixedValue<CVector3> axisPoint(CVector3(-0.5f, 2, 0));
    gametest::FixedValue<float> speed(60.0f);
    gametest::FixedValue<float> force(500.0f);
    swing->setSourcePositionSource(&pivot);
    swing->setDestPositionSource(&axisPoint);
    swing->setSpeedSource(&speed);
    swing->setForceSource(&force);
    cls->compile();
    EntityInstance* e = spawn(cls, CVector3(0, 1, 0));
    LocalEntity* mirror = mirrorOf(e);
    ASSERT_NE(mirror, nullptr);
    auto* hinge = dynamic_cast<LocalEntityMove_SolidPath*>(mirror->getMoveModel());
    ASSERT_NE(hinge, nullptr);
    EXPECT_EQ(hinge->getPathKind(), LocalEntityMove_SolidPath::kOneAxis);
    ASSERT_NE(hinge->getAxisJoint(), nullptr);
    EXPECT_EQ(hinge->getAxisJoint()->getJointType(), QELPH_JOINT_HINGE);
    EXPECT_EQ(hinge->getAxisJoint()->getAxis1(), CVector3(0, 1, 0));
    // The rest pose is the entity's place when the movement set up.
    EXPECT_EQ(mirror->getOriginalPosition(), CVector3(0, 1, 0));

    swing->moveToDest(e);
    const float driven = hinge->getAxisJoint()->getVelocity(0);
    EXPECT_NE(driven, 0.0f);
    for (int i = 0; i < 40; ++i)
        manager->thinkPhysicEngine(1.0 / 60.0);
    const float angle = mirror->getAngularPosition().x;
    EXPECT_GT(std::fabs(angle), 15.0f);
    EXPECT_GT(angle * driven, 0.0f);
    // The frame stays the rest pose while the door is open.
    EXPECT_NEAR(mirror->toWorld(CVector3(0, 0, 0)).x, 0.0f, 1e-4f);
}

TEST_F(ServerCallerTest, TheGravityModifierDragsACrateOnItsSpring)
{
    GameEntity* users = makeGameClass(u"Dragger");
    auto* drag = new GravityModifier(users);
    drag->setName(u"gravitymodifier");
    gametest::FixedValue<float> strength(100.0f);
    gametest::FixedValue<CVector3> holdPoint(CVector3(0, 3, 2));
    drag->setStrength(&strength);
    drag->setHoldPoint(&holdPoint);
    users->registerModul(drag);
    users->compile();
    GameEntity* crates = makeGameClass(u"Crate");
    crates->setMovement(new PushableMovement(crates));
    auto* item = new ItemModul(crates);
    gametest::FixedValue<int> levelOne(1);
    item->setGravityModifierLevel(&levelOne);
    crates->setItemModul(item);
    crates->compile();

    EntityInstance* user = spawn(users, CVector3(0, 1, 0));
    EntityInstance* crate = spawn(crates, CVector3(0, 1, 1));
    ASSERT_NE(mirrorOf(crate)->getMoveModel()->getBody(), nullptr);
    NetRayResult hit;
    hit.distance = 1.0f;
    ASSERT_TRUE(drag->modify(user, crate, false, &hit));
    ASSERT_EQ(manager->getJointCount(), 1);
    LocalJoint* joint = manager->getJoint(0);
    EXPECT_EQ(joint->getJointType(), 7);
    EXPECT_EQ(joint->getEntity1(), mirrorOf(crate));
    EXPECT_EQ(joint->getPosition_SpringRate(), 100.0f);

    // Each tick the modifier hands the hold point over; the spring pulls
    // the crate there against gravity, with no physics joint at all.
    for (int i = 0; i < 180; ++i) {
        drag->think(user, 1.0 / 60.0);
        manager->thinkPhysicEngine(1.0 / 60.0);
    }
    EXPECT_EQ(joint->getPosition_TargetPosition(), CVector3(0, 3, 2));
    EXPECT_EQ(joint->getPhysicsJoint(), nullptr);
    ASSERT_NE(joint->getPositionControl(), nullptr);
    EXPECT_LT((mirrorOf(crate)->getPosition() - CVector3(0, 3, 2)).length(), 0.5f);

    // Letting go destroys the joint once; the crate falls again.
    drag->release(user);
    EXPECT_EQ(manager->getJointCount(), 0);
    const float held = mirrorOf(crate)->getPosition().y;
    for (int i = 0; i < 30; ++i)
        manager->thinkPhysicEngine(1.0 / 60.0);
    EXPECT_LT(mirrorOf(crate)->getPosition().y, held - 0.3f);
}

TEST_F(ServerCallerTest, ALampsLightSitsInItsModelGroupWhileItIsInTheWorld)
{
    GameEntity* lamps = makeGameClass(u"Lamp");
    auto* light = new LightModul(lamps);
    light->setName(u"bodylightmodul");
    lamps->registerModul(light);
    lamps->compile();
    EntityInstance* lamp = spawn(lamps, CVector3(4, 5, 6));
    ASSERT_TRUE(light->hasLight(lamp));
    auto* made = dynamic_cast<LocalLight*>(light->getLightHandle(lamp));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getParent(), lamp->getEntity());
    EXPECT_EQ(made->getAttachMode(), 2);
    EXPECT_EQ(made->getFollowEntity(), nullptr);
    EXPECT_TRUE(made->getLightParent());
    CGroup* node = mirrorOf(lamp)->getNode();
    ASSERT_NE(made->getSceneLight(), nullptr);
    EXPECT_EQ(made->getSceneLight()->getParentGroup(), node);
    // The module's defaults: a point light (cut-off 180) lighting the lamp.
    ASSERT_EQ(made->getLitGroups().size(), 1u);
    EXPECT_EQ(made->getLitGroups()[0], node);
    // It moves with the lamp's group (the lamp has no movement module: its
    // mirror is placed directly).
    mirrorOf(lamp)->setMoveType(14, false, nullptr);
    mirrorOf(lamp)->setPosition(CVector3(1, 2, 3));
    EXPECT_EQ(node->getPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(made->getSceneLight()->getParentGroup(), node);

    // Out of the world, the light goes with its scene light.
    EXPECT_EQ(manager->getLightCount(), 1);
    const int children = node->getChildCount();
    lamp->setEntityState(esInventory);
    EXPECT_FALSE(light->hasLight(lamp));
    EXPECT_EQ(manager->getLightCount(), 0);
    EXPECT_EQ(node->getChildCount(), children - 1);
}
