/*
 * Checks the forces that water, propulsion, controllers and force fields put on a body. HandBody
 * records the forces and torques it is given, so a test sets position and velocity, triggers an
 * update and reads the records, which grow until they are cleared. Water reaches a body in two
 * ways: applyWorldWater asks the calculator set on the world, while a water object, like a force
 * field, follows its sensor's contacts and acts when the sensor is updated before a step.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/Controller.h"
#include "control/ForceField.h"
#include "support/PhysicsDoubles.h"

using phystest::HandBody;
using phystest::HandEngine;

namespace {

// A world calculator that answers a fixed depth and drag and records what
// it was asked.
class FixedWater : public CQelPHWaterDepthCalculator {
public:
    // The presets let a calculator leave the record alone where there is no water: a depth of 1000
    // counts as far above it.
    void getWaterDepth(const CVector3& point, float halfHeight, SQelPHWaterInfo* out) override
    {
        askedPoint = point;
        askedHalfHeight = halfHeight;
        EXPECT_EQ(out->depth, 1000.0f) << "the caller presets no water";
        EXPECT_EQ(out->drag, 0.0f);
        out->depth = depth;
        out->drag = drag;
        out->value = value;
    }
    bool isUnderWater(const CVector3& point) override { return point.y < surface; }

    // Height over the surface, so a negative depth is under water.
    float depth = 0.0f;
    float drag = 2.0f;
    float value = 0.7f;
    float surface = 0.0f;
    CVector3 askedPoint;
    float askedHalfHeight = 0.0f;
};

class Physics : public testing::Test {
protected:
    Physics() { engine.incRef(); }
    qel_refptr<HandBody> makeBody(float mass)
    {
        qel_refptr<HandBody> b = new HandBody(&world);
        b->build(1, mass);
        return b;
    }
    HandEngine engine;
    CQelPHWorld world{&engine};
};

struct SwimCase {
    const char* name;
    float depth;
    CVector3 velocity;
    int state;
    bool force;
    CVector3 expected;  // the force, when one acts
};

// Uses WithParamInterface and not TestWithParam, because Physics already derives from
// testing::Test and a second Test base would be ambiguous.
class PlayerSwimming : public Physics, public testing::WithParamInterface<SwimCase> {};

constexpr float kG = 9.81f;

TEST_P(PlayerSwimming, StateImmersionAndForce)
{
    const SwimCase& c = GetParam();
    qel_refptr<FixedWater> water = new FixedWater;
    water->depth = c.depth;
    world.setWaterDepthCalculator(water.get());
    qel_refptr<HandBody> player = makeBody(3.0f);
    player->player = true;
    player->setPosition(CVector3(1.0f, 2.0f, 3.0f));
    player->velocity = c.velocity;
    player->applyWorldWater();

    EXPECT_EQ(water->askedPoint, CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(water->askedHalfHeight, 2.0f) << "the query box reaches the extent's height up and down";
    EXPECT_EQ(player->getWaterState(), c.state);
    // Depth and value are stored in the dry cases too; only the force is left out there.
    EXPECT_EQ(player->getWaterDepth(), c.depth);
    EXPECT_FLOAT_EQ(player->getWaterValue(), 0.7f);
    ASSERT_EQ(player->forces.size(), c.force ? 1u : 0u);
    if (c.force) {
        EXPECT_NEAR(player->forces[0].x, c.expected.x, 1e-3);
        EXPECT_NEAR(player->forces[0].y, c.expected.y, 1e-3);
        EXPECT_NEAR(player->forces[0].z, c.expected.z, 1e-3);
    }
}

// Mass 3, extent (0.5, 2, 0.5), drag 2, up (0, 9.81, 0). At rest only the
// buoyancy 3 × 1.1 × b × 9.81 acts: the drag is computed as s × V.
INSTANTIATE_TEST_SUITE_P(
    Depths, PlayerSwimming,
    testing::Values(SwimCase{"SwimmingHalfUnitDown", -0.5f, {}, 2, true, {0.0f, 3 * 1.1f * 0.8f * kG, 0.0f}},
                    SwimCase{"OutAtHalfHeight", 1.0f, {}, 0, false, {}},
                    SwimCase{"OutFarAbove", 1000.0f, {}, 0, false, {}},
                    SwimCase{"WadingJustBelowHalfHeight", 0.99f, {}, 1, true,
                             {0.0f, 3 * 1.1f * (1.2f * 0.01f / 2.25f) * kG, 0.0f}},
                    SwimCase{"SubmergedAtMinusHalfHeight", -1.0f, {}, 3, true, {0.0f, 3 * 1.1f * kG, 0.0f}},
                    SwimCase{"SubmergedMovingIsDragged", -3.0f, {1.0f, 0.0f, 0.0f}, 3, true,
                             {3 * -3.3333333f - 1 * 0.75f * 2 * 1 * 0.25f, 3 * 1.1f * kG, 0.0f}}),
    [](const testing::TestParamInfo<SwimCase>& i) { return std::string(i.param.name); });

TEST_F(Physics, PropelledBodySteersAndPushesOnlyInWater)
{
    qel_refptr<FixedWater> water = new FixedWater;
    water->surface = 0.0f;
    world.setWaterDepthCalculator(water.get());
    qel_refptr<HandBody> boat = makeBody(2.0f);
    SQelPHMassInfo record;
    record.kind = 1;
    record.steering = 0.05f;
    record.speed = 4.0f;
    record.point = CVector3(0.0f, -1.0f, 0.0f);
    boat->setMassInfo(record);
    boat->velocity = CVector3(0.0f, 0.0f, -1.0f);
    boat->setPosition(CVector3(0.0f, 0.5f, 0.0f));  // its point is at y -0.5: in water
    boat->applyWorldWater();
    ASSERT_EQ(boat->torques.size(), 1u);
    // Taking out the factor 4 × mass 2 leaves 0.00087, which is 0.05 degrees in radians.
    EXPECT_NEAR(boat->torques[0].y / (4 * 2.0f), 0.00087, 1e-5) << "the yaw-rate target";
    ASSERT_EQ(boat->forces.size(), 1u);
    // Forward is -z: the wanted -4 less the present -1 is -3, and times mass 2 that gives -6.
    EXPECT_EQ(boat->forces[0], CVector3(0.0f, 0.0f, 2.0f * (-4.0f + 1.0f))) << "no sideways push";

    record.steering = 5.0f;
    boat->setMassInfo(record);
    boat->forces.clear();
    boat->applyWorldWater();
    // The z part stays at -6, and the larger steering adds a sideways part of 2 × -2 = -4.
    EXPECT_EQ(boat->forces.back(), CVector3(2.0f * -2.0f, 0.0f, 2.0f * -3.0f)) << "turning left pushes right";
    EXPECT_EQ(boat->getWaterState(), 0) << "only players get a water state";

    // The record's point now sits at y 1, above the surface at 0, so neither steering nor thrust
    // acts.
    boat->setPosition(CVector3(0.0f, 2.0f, 0.0f));
    boat->forces.clear();
    boat->torques.clear();
    boat->applyWorldWater();
    EXPECT_TRUE(boat->forces.empty());
    EXPECT_TRUE(boat->torques.empty());

    record.kind = 2;
    boat->setMassInfo(record);
    boat->setPosition(CVector3(0.0f, -5.0f, 0.0f));
    boat->applyWorldWater();
    EXPECT_TRUE(boat->forces.empty()) << "only kind 1 swims";
}

TEST_F(Physics, PositionControllerPullsDampsStopsRotationAndCancelsGravity)
{
    qel_refptr<HandBody> body = makeBody(3.0f);
    qel_refptr<CQelPHPhysicControllerPositionControl> control = new CQelPHPhysicControllerPositionControl(2.0f);
    body->setController(control.get());
    // setController has put the body in list 4. It is moved to 2 by hand, so that waking shows as
    // a return to 4.
    body->moveToList(2);
    control->setTarget(CVector3(0.0f, 0.005f, 0.0f));
    EXPECT_EQ(body->getCurrentList(), 2) << "a target within 0.01 neither moves nor wakes";
    control->setTarget(CVector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(body->getCurrentList(), 4) << "a new target wakes the bodies";

    body->angularVelocity = CVector3(1.0f, 1.0f, 1.0f);
    body->stepController(1 / 60.0);
    ASSERT_EQ(body->forces.size(), 3u);
    // Pull, damping and lift, in this order. The pull is 2 × mass 3 = 6 at a distance of 1, the
    // damping is zero at rest, and the lift of 3 × 9.81 = 29.43 cancels gravity. The rotation is
    // stopped between the second and the third force.
    EXPECT_EQ(body->forces[0], CVector3(0.0f, 6.0f, 0.0f));
    EXPECT_EQ(body->forces[1], CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(body->forces[2].y, 3 * kG, 1e-4);
    EXPECT_EQ(body->calls, (std::vector<std::string>{"force", "force", "angular", "force"}));
    EXPECT_EQ(body->angularVelocity, CVector3());
    EXPECT_FALSE(control->allowsWalking());

    body->forces.clear();
    body->velocity = CVector3(0.0f, 0.0f, 5.0f);
    body->stepController(1 / 60.0);
    EXPECT_NEAR(body->forces[1].z, -2.0f * 3.0f * 5.0f / 10.0f, 1e-5);

    // An empty group can be stepped and allows walking; adding one member that forbids walking
    // turns the answer.
    qel_refptr<CQelPHMultiPhysicController> multi = new CQelPHMultiPhysicController;
    EXPECT_TRUE(multi->allowsWalking());
    multi->step(body.get(), 1 / 60.0, world.getGravity());
    multi->add(control.get());
    EXPECT_FALSE(multi->allowsWalking());
    body->forces.clear();
    multi->step(body.get(), 1 / 60.0, world.getGravity());
    EXPECT_EQ(body->forces.size(), 3u);
    EXPECT_EQ(multi->getControllerType(), 10);
}

TEST_F(Physics, ForceFieldFollowsTheSensorsContactsAndPushes)
{
    qel_refptr<HandBody> sensor = new HandBody(&world);
    sensor->setFlags(QELPH_BODY_SENSOR);
    sensor->build(4, 0.0f);
    qel_refptr<HandBody> a = makeBody(1.0f), b = makeBody(1.0f);
    // The own mass differs from the built mass of 1, so the mode 1 check below can tell which of
    // them is used.
    a->setOwnMass(3.0f);
    qel_refptr<CQelPHForceField> field = engine.createForceField(&world, sensor.get());
    EXPECT_EQ(field->getFirstParameter(), 1);
    EXPECT_EQ(field->getMatrix(0).get(0, 0), 0.0f);
    EXPECT_EQ(sensor->getTicker() != nullptr, true);
    field->setConstantForce(CVector3(0.0f, 2.0f, 0.0f));

    sensor->notifyContactBegin(0, a.get());
    sensor->notifyContactBegin(0, b.get());
    sensor->notifyContactEnd(0, b.get());
    EXPECT_EQ(field->getBodiesInside().size(), 1u);
    // 0.02 s holds one step of 1/60 s but not two, so exactly one force is expected.
    world.think(0.02);  // one step: the sensor is in list 4
    ASSERT_EQ(a->forces.size(), 1u);
    EXPECT_EQ(a->forces[0], CVector3(0.0f, 2.0f, 0.0f));
    EXPECT_TRUE(b->forces.empty());

    field->setMode(1);
    sensor->updateBeforeStep();
    EXPECT_EQ(a->forces.back(), CVector3(0.0f, 6.0f, 0.0f)) << "mode 1 scales by the own mass";

    // The test holds the last reference: the sensor's pointers do not keep the field alive, so on
    // its end the field has to be removed both as ticker and as contact listener.
    field = nullptr;
    EXPECT_EQ(sensor->getTicker(), nullptr);
    EXPECT_TRUE(sensor->getContactListeners().empty());
    sensor->notifyContactBegin(0, a.get());  // nobody listens any more
}

TEST_F(Physics, WaterSwimsWhoIsInsideAndLetsThemLeaveDry)
{
    qel_refptr<HandBody> sensor = new HandBody(&world);
    sensor->build(4, 0.0f);
    qel_refptr<CQelPHWater> water = engine.createWater(&world, sensor.get());
    EXPECT_EQ(water->getDamping(), 2.0f);
    water->setWaterLevel(10.0f);
    qel_refptr<HandBody> player = makeBody(2.0f);
    player->player = true;
    player->setPosition(CVector3(0.0f, 9.5f, 0.0f));
    sensor->notifyContactBegin(0, player.get());
    sensor->updateBeforeStep();
    EXPECT_EQ(player->getWaterState(), 2);
    // 9.5 - 10 = -0.5, the same immersion of 0.8 as in the first swimming case; with mass 2 the
    // force is 17.3 upwards.
    EXPECT_FLOAT_EQ(player->getWaterDepth(), -0.5f);
    ASSERT_EQ(player->forces.size(), 1u);
    EXPECT_NEAR(player->forces[0].y, 2 * 1.1f * 0.8f * kG, 1e-3);

    CMyWaterCalc calc(water.get());
    // The comparison is strict: a point exactly at the level is not under water.
    EXPECT_TRUE(calc.isUnderWater(CVector3(0.0f, 9.9f, 0.0f)));
    EXPECT_FALSE(calc.isUnderWater(CVector3(0.0f, 10.0f, 0.0f)));

    // Once outside, the player is no longer among the bodies the water visits, so leaving has to
    // reset all three values or the player would stay in the swimming state.
    sensor->notifyContactEnd(0, player.get());
    EXPECT_EQ(player->getWaterState(), 0);
    EXPECT_EQ(player->getWaterDepth(), 0.0f);
    EXPECT_EQ(player->getWaterValue(), 0.0f);
    EXPECT_TRUE(water->getBodiesInside().empty());
}

} // namespace
