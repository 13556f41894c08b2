// The rigid-body movements (Bounce, Pushable) in a real Bullet world: the
// body from the node's shape, its pose carried into the node at every fixed
// step, the rotation threshold, impulses over one step, the pose read back
// from the body, and a new body (with the joints and lights moved to it)
// when the visual model changes.
#include <gtest/gtest.h>

#include <cmath>

#include "bullet/BulletBody.h"
#include "mirror/LocalEntityMovePhysic.h"
#include "mirror/LocalLight.h"
#include "mirror/Rotations.h"
#include "scenegraph/Light.h"
#include "support/ManagerFixture.h"

using namespace QelGame;

namespace {

struct PhysicMoveTest : ::testing::Test, sessiontest::ManagerFixture {
    // The physics world is made before any entity gets its move type, because the movements need
    // it for their bodies.
    PhysicMoveTest() { manager->createPhysicsWorld(CBox(-50, -10, -50, 50, 50, 50)); }
    // An entity shown by a box group of half size 0.5, moving as a Bounce
    // (move type 7) at the position.
    LocalEntity* bounce(const CVector3& at, const char16_t* name = u"box", int type = 7)
    {
        // The order matters: the body's shape comes from the node, so the model is set before the
        // move type. With no model there is no body, as the impulse test shows. The position comes
        // last and so reaches the finished body.
        LocalEntity* e = entity();
        e->setStaticModel(solidGroup(name, 0.5f));
        e->setMoveType(type, false, nullptr);
        e->setPosition(at);
        return e;
    }
    static CQelPHBody* body(LocalEntity* e) { return e->getMoveModel()->getBody(); }
};

// Type 0 holds Euler angles in degrees and leaves the fourth value at zero. Type 1, used further
// down, holds a quaternion in the order x, y, z, w.
NetRotationInfo euler(float x, float y, float z)
{
    NetRotationInfo r;
    r.rotationType = 0;
    r.setValues(CVector4(x, y, z, 0));
    return r;
}

} // namespace

TEST_F(PhysicMoveTest, AFallingBoxsNodeCarriesItsBodysPoseAtEveryStep)
{
    LocalEntity* e = bounce(CVector3(0, 10, 0));
    CQelPHBody* b = body(e);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getUserData(), e);
    EXPECT_EQ(e->getMoveModel()->getCollisionGroup(), 1);
    CGroup* node = e->getNode();
    const float start = node->getPosition().y;
    for (int i = 0; i < 30; ++i) {
        manager->thinkPhysicEngine(1.0 / 60.0);
        CMatrix transform;
        transform.LoadIdentity();
        b->getTransform(&transform);
        // The matrix keeps its translation in elements 3, 7 and 11. The comparison is exact,
        // without a tolerance, because the node takes over the body's own values.
        EXPECT_EQ(node->getPosition(), CVector3(transform.m[3], transform.m[7], transform.m[11])) << i;
        EXPECT_EQ(node->getCoordinateSystem()->getQuaternion(), b->getRotation()) << i;
        EXPECT_EQ(e->getPosition(), node->getPosition()) << i;
    }
    // Thirty steps are half a second. Free fall covers about 0.5 * 9.81 * 0.25 = 1.2 in that time,
    // so 0.5 leaves a wide margin.
    EXPECT_LT(node->getPosition().y, start - 0.5f);
}

TEST_F(PhysicMoveTest, SmallRotationChangesAreDroppedWhateverTheirType)
{
    LocalEntity* e = bounce(CVector3(0, 5, 0));
    CQelPHBody* b = body(e);
    e->setRotation(netRotationOf(euler(0, 90, 0)));
    const CVector4 turned = b->getRotation();
    // A turn of 90 degrees about y has the quaternion part y = sin(45 degrees), about 0.707, so
    // the rotation did reach the body.
    EXPECT_GT(std::fabs(turned.y), 0.5f);

    // The raw numbers are compared, not the turns they mean: each value lies 0.004 from the stored
    // (0, 90, 0, 0). The whole request is dropped, its type included, so the stored type stays 0.
    NetRotationInfo close;
    close.rotationType = 1; // another type, values within 0.01
    close.setValues(CVector4(0.004f, 90.004f, 0.004f, 0.004f));
    e->getMoveModel()->setRotation(close);
    EXPECT_EQ(e->getMoveModel()->getRotation().rotationType, 0);
    EXPECT_EQ(b->getRotation(), turned);

    // The step from 90 to 0 is far above the threshold and goes through; no turn means w = 1.
    e->getMoveModel()->setRotation(euler(0, 0, 0));
    EXPECT_NEAR(b->getRotation().w, 1.0f, 1e-5f);
}

TEST_F(PhysicMoveTest, ImpulsesActOverOneFixedStep)
{
    LocalEntity* e = bounce(CVector3(0, 5, 0));
    CQelPHBody* b = body(e);
    btRigidBody* rigid = dynamic_cast<CQelBulletBody*>(b)->getRigidBody();
    ASSERT_NE(rigid, nullptr);
    e->addLinearImpulse(CVector3(0, 6, 0));
    // The impulse is kept as a force that acts for one fixed step of 1/60 second: 6 * 60 = 360.
    EXPECT_NEAR(rigid->getTotalForce().y(), 360.0f, 1e-3f);
    const float before = rigid->getLinearVelocity().y();
    // The time is enough for one whole step but not for two, so the force acts exactly once.
    manager->thinkPhysicEngine(1.5 / 60.0); // one fixed step
    // One step changes the momentum by the impulse (gravity besides).
    const float expected = 6.0f * rigid->getInvMass() - 9.81f / 60.0f;
    EXPECT_NEAR(rigid->getLinearVelocity().y() - before, expected, 0.02f);
    // The step used the force up. If it stayed, the same impulse would push again in the next
    // step.
    EXPECT_NEAR(rigid->getTotalForce().y(), 0.0f, 1e-3f);

    // Without a body nothing is pushed and the queries answer zero.
    LocalEntity* loose = entity();
    // The entity has no model and therefore no shape. It gets its movement all the same, so
    // getMoveModel can be used here while getBody is null.
    loose->setMoveType(7, false, nullptr);
    EXPECT_EQ(loose->getMoveModel()->getBody(), nullptr);
    loose->addLinearImpulse(CVector3(0, 6, 0));
    EXPECT_EQ(loose->getMoveModel()->getVelocity(), CVector3(0, 0, 0));
    EXPECT_EQ(loose->getMoveModel()->getForce(), CVector3(0, 0, 0));
}

TEST_F(PhysicMoveTest, ThePoseIsWhatTheBodyReportsBackAsAQuaternion)
{
    LocalEntity* e = bounce(CVector3(1, 2, 3));
    CMatrix transform;
    transform.LoadIdentity();
    body(e)->getTransform(&transform);
    // No step has run since the position was set, so entity and body agree at once and not only
    // after the first step.
    EXPECT_EQ(e->getPosition(), CVector3(transform.m[3], transform.m[7], transform.m[11]));
    const NetPositionData data = e->getMoveModel()->getPositionData();
    EXPECT_TRUE(data.rotation.flag);
    EXPECT_EQ(data.position, e->getPosition());
}

TEST_F(PhysicMoveTest, PushablesTakeTheirGroups)
{
    // Each pair is a move type and the collision group it must get: 15 gives 10 and 16 gives 14,
    // while a Bounce of type 7 is in group 1.
    for (auto [type, group] : {std::pair{15, 10}, std::pair{16, 14}}) {
        LocalEntity* e = bounce(CVector3(0, 5, 0), u"push", type);
        ASSERT_NE(body(e), nullptr) << type;
        EXPECT_EQ(e->getMoveModel()->getCollisionGroup(), group);
        // Both boxes are put at the same place, so the first is removed before the next one is
        // made.
        e->Destroy();
    }
}

TEST_F(PhysicMoveTest, AModelChangeMakesANewBodyAndMovesTheLightsToIt)
{
    LocalEntity* e = bounce(CVector3(0, 5, 0));
    // This reference keeps the old body alive after the entity has dropped it. Its user data can
    // then still be read, and the new body cannot turn up at the same address and pass for the old
    // one.
    qel_refptr<CQelPHBody> first = body(e);
    LocalLight* light = static_cast<LocalLight*>(manager->createLight(CVector3(0, 0, 0)));
    light->setParent(e);
    CGroup* other = solidGroup(u"other", 0.5f);
    e->setStaticModel(other);
    CQelPHBody* second = body(e);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.get());
    // The old body no longer leads to the entity, so whoever still holds it finds no owner there.
    EXPECT_EQ(first->getUserData(), nullptr);
    EXPECT_EQ(second->getUserData(), e);
    // The light was attached under the first model; it now hangs in the new model's group without
    // a second setParent.
    EXPECT_EQ(light->getSceneLight()->getParentGroup(), other);
    light->Destroy();
}

TEST_F(PhysicMoveTest, AWaterBasinCarriesItsSurfaceAlong)
{
    LocalEntity* e = entity();
    e->setStaticModel(solidGroup(u"basin", 1.5f));
    e->setPosition(CVector3(0, 3.5f, 0));
    e->setWaterMoveType(4.0f);
    auto* water = dynamic_cast<LocalEntityMove_Water*>(e->getMoveModel());
    ASSERT_NE(water, nullptr);
    // The basin has no body of its own. The water has a separate one, a sensor, which is reached
    // through getWaterBody.
    EXPECT_EQ(water->getBody(), nullptr);
    EXPECT_EQ(water->getCollisionGroup(), 5);
    ASSERT_NE(water->getWater(), nullptr);
    ASSERT_NE(water->getWaterBody(), nullptr);
    EXPECT_TRUE(water->getWaterBody()->getFlags() & QELPH_BODY_SENSOR);
    EXPECT_FLOAT_EQ(water->getWater()->getDamping(), 4.0f);
    e->setPosition(CVector3(0, 3.5f, 0));
    // The surface is the top of the basin's box: centre 3.5 plus half size 1.5 gives 5.0. Moving
    // the centre to 4.5 lifts it to 6.0, and the water level follows.
    EXPECT_FLOAT_EQ(water->getSurfaceHeight(), 5.0f);
    EXPECT_FLOAT_EQ(water->getWater()->getWaterLevel(), 5.0f);
    e->setPosition(CVector3(0, 4.5f, 0));
    EXPECT_FLOAT_EQ(water->getSurfaceHeight(), 6.0f);
    EXPECT_FLOAT_EQ(water->getWater()->getWaterLevel(), 6.0f);

    // A second water move type changes nothing.
    e->setWaterMoveType(9.0f);
    // The movement is the same object as before, and its value is still 4, not 9.
    EXPECT_EQ(e->getMoveModel(), water);
    EXPECT_FLOAT_EQ(water->getValue(), 4.0f);
}

namespace {

struct WalkerTest : PhysicMoveTest {
    // An entity shown by a box 1.8 high, walking with the move type.
    LocalEntity* walker(int type, CQelOB* data = nullptr)
    {
        LocalEntity* e = entity();
        CGroup* g = group(u"walker");
        g->setCollisionType(CGroup::kCollisionBox);
        // Two sounds serve as corner points, since their positions alone span the box: 0.6 wide
        // and 1.8 high. The bounds are updated before the model is set, because the controller
        // takes its height from them.
        for (const CVector3& c : {CVector3(-0.3f, 0, -0.3f), CVector3(0.3f, 1.8f, 0.3f)}) {
            auto* corner = scene.child<CSound>(g, &scene.world);
            corner->position().setValue(c);
        }
        g->updateBoundingBox();
        e->setStaticModel(g);
        e->setMoveType(type, false, data);
        return e;
    }
    // Reads the node and not the movement, so the tests see the turn that reaches the scene.
    static CVector3 nodeEuler(LocalEntity* e) { return e->getNode()->getRotation(); }
};

} // namespace

TEST_F(WalkerTest, TheControllerTakesTheBoxHeightsAndTheDefaultGroup)
{
    LocalEntity* e = walker(2);
    auto* move = dynamic_cast<LocalEntityMove_Player*>(e->getMoveModel());
    ASSERT_NE(move, nullptr);
    CQelPHBody* controller = move->getBody();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->isPlayerController());
    ASSERT_EQ(move->getCapsuleHeights().size(), 3u);
    // The first height is that of the box, 1.8 - 0, and allows for rounding; the other two are
    // compared exactly.
    EXPECT_NEAR(move->getCapsuleHeights()[0], 1.8f, 1e-5f);
    EXPECT_EQ(move->getCapsuleHeights()[1], 1.0625f);
    EXPECT_EQ(move->getCapsuleHeights()[2], 0.5f);
    EXPECT_TRUE(controller->getFlags() & QELPH_BODY_IMPACTS);
    EXPECT_EQ(controller->getUserData(), e);

    EXPECT_EQ(controller->getCollisionGroup(), 3);
    // A node without bounds still gives the physics layer finite heights.
    LocalEntity* unbounded = entity();
    unbounded->setStaticModel(group(u"empty"));
    unbounded->setMoveType(2, false, nullptr);
    // A movement without a controller passes as well. If there is one, each height must be finite,
    // above zero and within the limit.
    if (auto* m = dynamic_cast<LocalEntityMove_Player*>(unbounded->getMoveModel()); m && m->getBody()) {
        for (float h : m->getCapsuleHeights())
            EXPECT_TRUE(std::isfinite(h) && h > 0 && h <= LocalEntityMove_Player::kMaxCapsuleHeight);
    }
    // Type 3 goes into group 2, whereas type 2 above went into group 3.
    LocalEntity* monster = walker(3);
    EXPECT_EQ(monster->getMoveModel()->getBody()->getCollisionGroup(), 2);
}

TEST_F(WalkerTest, WalkersTurnByEulerAnglesOnly)
{
    struct Case {
        int type;
        CVector3 expected;
    };
    // Type 2 keeps the turn about y alone, so (30, 90, 10) becomes (0, 90, 0). Type 4 keeps all
    // three angles.
    for (const Case c : {Case{2, CVector3(0, 90, 0)}, Case{4, CVector3(30, 90, 10)}}) {
        LocalEntity* e = walker(c.type);
        e->getMoveModel()->setRotation(euler(30, 90, 10));
        const CVector3 r = nodeEuler(e);
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f) << c.type;
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f) << c.type;
        EXPECT_NEAR(r.z, c.expected.z, 1e-3f) << c.type;
        // This quaternion means 90 degrees about y, but it is not converted: the movement stores
        // type 0 with zeros, and the node turns back to 0 instead of staying at 90.
        NetRotationInfo q;
        q.rotationType = 1;
        q.setValues(CVector4(0, 0.7071f, 0, 0.7071f));
        e->getMoveModel()->setRotation(q);
        EXPECT_EQ(e->getMoveModel()->getRotation().rotationType, 0);
        EXPECT_EQ(e->getMoveModel()->getRotation().getValues(), CVector4(0, 0, 0, 0));
        EXPECT_NEAR(nodeEuler(e).y, 0.0f, 1e-3f);
        e->Destroy();
    }
}

TEST_F(WalkerTest, WishesCloseToTheLastAreDroppedAndFixedItemsIgnoreThem)
{
    LocalEntity* e = walker(2);
    CQelPHBody* controller = e->getMoveModel()->getBody();
    e->setSelfMove(CVector3(1, 0, 0));
    EXPECT_EQ(controller->getWalkVelocity(), CVector3(1, 0, 0));
    // The wish differs by 0.005 from the last one and is dropped whole: both the stored wish and
    // the controller's velocity stay at 1.
    e->setSelfMove(CVector3(1.005f, 0, 0));
    EXPECT_EQ(e->getMoveModel()->getSelfMove(), CVector3(1, 0, 0));
    EXPECT_EQ(controller->getWalkVelocity(), CVector3(1, 0, 0));

    // Type 10 does have a controller, yet a wish changes neither the movement nor the body.
    LocalEntity* item = walker(10);
    item->setSelfMove(CVector3(2, 0, 0));
    EXPECT_EQ(item->getMoveModel()->getSelfMove(), CVector3(0, 0, 0));
    EXPECT_EQ(item->getMoveModel()->getBody()->getWalkVelocity(), CVector3(0, 0, 0));
}

TEST_F(WalkerTest, AMonsterAlignedOnFlatGroundEndsAsWithoutAlignment)
{
    CMatrix turned[2];
    for (int aligned = 0; aligned < 2; ++aligned) {
        // The movement gets a pointer to this local, which lives until the end of the pass and so
        // outlasts the entity destroyed there.
        NetMonsterData data(aligned == 1, 30);
        LocalEntity* e = walker(3, &data);
        e->getMoveModel()->setRotation(euler(0, 45, 0));
        for (int i = 0; i < 5; ++i)
            manager->thinkPhysicEngine(1.0 / 60.0);
        // Stored by value, because the entity and its movement are destroyed before the two
        // results are compared.
        turned[aligned] = e->getMoveModel()->getMatrix();
        for (float v : turned[aligned].m)
            EXPECT_TRUE(std::isfinite(v));
        e->Destroy();
    }
    // The same turn (the translation aside, as each walker stands apart).
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_NEAR(turned[0].m[i], turned[1].m[i], 1e-4f) << i;
}
