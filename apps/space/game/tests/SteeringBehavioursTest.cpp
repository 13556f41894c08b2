/*
 * Tests steering behaviours one at a time: a walker is put into a small test world, a behaviour
 * gets fixed inputs, think computes an acceleration, and the test reads it back. think stores its
 * result per entity; getAcceleration reads that stored vector, while getValue also takes account
 * of whether the behaviour is active. Inputs are connected by pointer, so a test changes the value
 * object between runs without connecting it again. Moduls are added before the walker is spawned,
 * since goal leaves register only when the entity class compiles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "ai/GoalAI.h"
#include "ai/GoalAIModuls.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "io/XmlDocument.h"
#include "math/Vector.h"
#include "steering/SeekBehaviours.h"
#include "support/EntityNodes.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/SteeringWorld.h"

using namespace QelGame;

namespace {

// Compares without tolerance, which fits plain zeros, stored values and small whole numbers. A NaN
// component fails here, because it equals nothing, while -0 passes as 0.
void expectExactly(const CVector3& v, const CVector3& expected)
{
    EXPECT_EQ(v.x, expected.x);
    EXPECT_EQ(v.y, expected.y);
    EXPECT_EQ(v.z, expected.z);
}

// ------------------------------------------------------------ activity

struct SteeringBaseTest : ::testing::Test, gametest::SteeringWorld {
    SteeringBaseTest()
    {
        // Speed and TimeToTarget stay unconnected, so their defaults of 4 and 1 apply. A resting
        // walker at the origin with the target at (10, 0, 0) gets (4, 0, 0), the number the tests
        // below expect.
        seek = add<SeekModul>(u"seek");
        seek->setTarget(&target);
    }
    SeekModul* seek;
    gametest::FixedValue<CVector3> target{CVector3(10, 0, 0)};
};

// Moves the number of running goals through 0, 1, 2, 1 and 0. The behaviour is active while at
// least one goal runs, so the first goal to stop must not switch it off for the second.
TEST_F(SteeringBaseTest, ActivityByInputAndByGoalLeaves)
{
    gametest::ValueByEntity<bool> active(true);
    GoalAI_MovementModul* leafA = add<GoalAI_MovementModul>(u"goalA");
    leafA->setMovementModul(seek);
    GoalAI_MovementModul* leafB = add<GoalAI_MovementModul>(u"goalB");
    leafB->setMovementModul(seek);
    // Registered with the class only once the class compiles.
    EntityInstance* walker = spawnWalker();
    ASSERT_EQ(seek->getGoalControllerCount(), 2);
    // These handles keep the goals alive for the whole test; the table holds only raw pointers to
    // them.
    qel_refptr<GoalAI> goalA(leafA->createGoal(walker, nullptr, walker, nullptr));
    qel_refptr<GoalAI> goalB(leafB->createGoal(walker, nullptr, walker, nullptr));

    struct Step {
        const char* what;
        GoalAI* goal; // processed (made active) or terminated; none: no change
        bool run;
        bool activeInput;
        bool expectActive;
    };
    // The order of the rows matters: each starts with the goals as the row before left them.
    const Step steps[] = {
        {"goal leaves registered, none running: Active is not consulted", nullptr, false, true, false},
        {"one running", goalA.get(), true, false, true},
        {"two running", goalB.get(), true, false, true},
        {"one left, one still running", goalA.get(), false, false, true},
        {"both left", goalB.get(), false, true, false},
    };
    seek->setActive(&active);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.goal && step.run)
            step.goal->process(0.1);
        if (step.goal && !step.run)
            step.goal->terminate();
        // Every row sets the input to the opposite of the expected answer, so a behaviour that
        // listened to it would fail.
        active.values[walker] = step.activeInput;
        seek->think(walker, 0.1);
        EXPECT_EQ(seek->isActiveFor(walker), step.expectActive);
        expectExactly(seek->getAcceleration(walker), step.expectActive ? CVector3(4, 0, 0) : CVector3(0, 0, 0));
        expectExactly(seek->getValue(walker), step.expectActive ? CVector3(4, 0, 0) : CVector3(0, 0, 0));
    }
    EXPECT_EQ(active.asks, 0) << "with goal leaves the Active input is never read";
}

TEST_F(SteeringBaseTest, WithoutGoalLeavesTheActiveInputDecides)
{
    EntityInstance* walker = spawnWalker();
    // No input: active.
    seek->think(walker, 0.1);
    expectExactly(seek->getValue(walker), CVector3(4, 0, 0));

    gametest::ValueByEntity<bool> active(false);
    // No think runs between this and the two reads below, so only getValue can notice the change.
    seek->setActive(&active);
    // An inactive behaviour answers zero although its item still holds the
    // older value; its next think clears the item.
    expectExactly(seek->getAcceleration(walker), CVector3(4, 0, 0));
    expectExactly(seek->getValue(walker), CVector3(0, 0, 0));
    seek->think(walker, 0.1);
    expectExactly(seek->getAcceleration(walker), CVector3(0, 0, 0));
}

TEST_F(SteeringBaseTest, GoalControlIsZeroAfterASavedGameIsLoaded)
{
    add<GoalAI_MovementModul>(u"goal")->setMovementModul(seek);
    EntityInstance* walker = spawnWalker();
    // Set by hand, without a running goal, so there is a count other than 0 that the load could
    // bring back.
    seek->setGoalControl(walker, 2);
    seek->setAcceleration(walker, CVector3(1, 2, 3));

    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(walker, doc);
    EntityInstance* back = makeInstance(nullptr);
    entitytest::loadEntityNode(back, node);
    ASSERT_EQ(back->getEntityClass(), walkers);
    EXPECT_EQ(seek->getGoalControl(back), 0);
    // The acceleration does survive the load, which shows that the saved item was read and that
    // the zero count is not just an empty item.
    expectExactly(seek->getAcceleration(back), CVector3(1, 2, 3));
    EXPECT_EQ(seek->getGoalControl(walker), 2) << "the saved entity keeps its count";
}

TEST_F(SteeringBaseTest, WithoutAccessObjectOrFiniteResultTheResultIsZero)
{
    // A class without AI controller: no access object.
    GameEntity* plain = makeGameClass(u"Plain");
    plain->setMovement(new WalkMovement(plain));
    auto* lone = new SeekModul(plain);
    lone->setName(u"seek");
    plain->registerModul(lone);
    EntityInstance* stray = spawnInWorld(plain);
    // A value other than zero has to be there first, or the zero afterwards would prove nothing
    // about think.
    lone->setAcceleration(stray, CVector3(1, 1, 1));
    lone->think(stray, 0.1);
    expectExactly(lone->getValue(stray), CVector3(0, 0, 0));

    // No number stored: a vector that is not finite becomes zero.
    EntityInstance* walker = spawnWalker();
    seek->setAcceleration(walker, CVector3(NAN, 0, 0));
    expectExactly(seek->getAcceleration(walker), CVector3(0, 0, 0));
    seek->setAcceleration(walker, CVector3(0, INFINITY, 0));
    expectExactly(seek->getAcceleration(walker), CVector3(0, 0, 0));
}

// ------------------------------------------------------------ seek, flee, arrive

enum Kind { kSeek, kFlee, kArrive };

struct SpeedCase {
    const char* what;
    Kind kind;
    CVector3 position, velocity, target;
    float speed, time, distance; // distance: Distance of flee, ArriveDistance of arrive
    bool flat;
    CVector3 expected;
};

struct SteeringSpeedTest : ::testing::Test, gametest::SteeringWorld {
    SteeringSpeedTest()
    {
        // The enum values are the array indexes. Each slot must hold the matching class, because
        // the casts below are unchecked.
        moduls[kSeek] = add<SeekModul>(u"seek");
        moduls[kFlee] = add<FleeModul>(u"flee");
        moduls[kArrive] = add<ArriveModul>(u"arrive");
        for (SpeedBehaviour* m : moduls) {
            m->setTarget(&target);
            m->setSpeed(&speed);
            m->setTimeToTarget(&time);
        }
        static_cast<FleeModul*>(moduls[kFlee])->setDistance(&distance);
        static_cast<ArriveModul*>(moduls[kArrive])->setArriveDistance(&distance);
    }
    CVector3 run(const SpeedCase& c, EntityInstance* walker)
    {
        bodyOf(walker)->position = c.position;
        bodyOf(walker)->velocity = c.velocity;
        target.value = c.target;
        speed.value = c.speed;
        time.value = c.time;
        distance.value = c.distance;
        SpeedBehaviour* m = moduls[c.kind];
        // Set on each run, since the behaviour is reused and would otherwise keep the flag of an
        // earlier row.
        m->setFlat(c.flat);
        m->think(walker, 0.1);
        return m->getValue(walker);
    }
    SpeedBehaviour* moduls[3];
    gametest::FixedValue<CVector3> target{CVector3(0, 0, 0)};
    gametest::FixedValue<float> speed{4}, time{1}, distance{1};
};

// The expected acceleration is (desired velocity - current velocity) / time. In the row over two
// seconds the desired velocity is (0, 0, 4), the walker has (0, 0, 2), and the difference of 2 is
// spread over 2 s, giving (0, 0, 1).
TEST_F(SteeringSpeedTest, DesiredVelocityAgainstTheCurrentOne)
{
    const CVector3 o(0, 0, 0);
    // Flat removes the height from the direction but not from the braking: towards (3, 4, 0) the
    // desired velocity is (4, 0, 0), and a velocity of (0, 1, 0) leaves (4, -1, 0). Within
    // ArriveDistance, arrive scales the speed by distance / ArriveDistance: 0.5 / 1 * 4 = 2. A
    // time or an ArriveDistance of 0 gives zero instead of a division, even for a moving walker.
    const SpeedCase cases[] = {
        {"seek at rest", kSeek, o, o, {10, 0, 0}, 4, 1, 0, false, {4, 0, 0}},
        {"seek at the desired velocity", kSeek, o, {4, 0, 0}, {10, 0, 0}, 4, 1, 0, false, {0, 0, 0}},
        {"seek over two seconds", kSeek, {1, 0, 1}, {0, 0, 2}, {1, 0, 11}, 4, 2, 0, false, {0, 0, 1}},
        {"seek flat: the height is left out", kSeek, o, {0, 1, 0}, {3, 4, 0}, 4, 1, 0, true, {4, -1, 0}},
        {"seek flat, target straight above: brakes", kSeek, o, {0, 2, 0}, {0, 5, 0}, 4, 1, 0, true, {0, -2, 0}},
        {"seek not flat climbs", kSeek, o, o, {0, 5, 0}, 4, 1, 0, false, {0, 4, 0}},
        {"seek on the target only brakes", kSeek, {2, 0, 0}, {1, 0, 0}, {2, 0, 0}, 4, 2, 0, false, {-0.5f, 0, 0}},
        {"seek with no time", kSeek, o, o, {10, 0, 0}, 4, 0, 0, false, {0, 0, 0}},
        {"flee exactly at Distance", kFlee, o, o, {5, 0, 0}, 4, 1, 5, false, {-4, 0, 0}},
        {"flee beyond Distance does not brake", kFlee, o, {1, 1, 1}, {5.01f, 0, 0}, 4, 1, 5, false, {0, 0, 0}},
        {"flee flat within the full distance", kFlee, o, o, {0, 3, 4}, 4, 1, 5, true, {0, 0, -4}},
        {"flee judges the full distance, not the flat one", kFlee, o, o, {0, 3, 4}, 4, 1, 4.5f, true, {0, 0, 0}},
        {"flee with no time", kFlee, o, {1, 0, 0}, {1, 0, 0}, 4, 0, 5, false, {0, 0, 0}},
        {"arrive at half ArriveDistance", kArrive, o, o, {0.5f, 0, 0}, 4, 1, 1, false, {2, 0, 0}},
        {"arrive beyond ArriveDistance", kArrive, o, o, {0, 0, 3}, 4, 1, 1, false, {0, 0, 4}},
        {"arrive on the target brakes", kArrive, {1, 0, 0}, {1, 0, -2}, {1, 0, 0}, 4, 0.5f, 1, false, {-2, 0, 4}},
        {"arrive with no ArriveDistance", kArrive, o, {1, 0, 0}, {3, 0, 0}, 4, 1, 0, false, {0, 0, 0}},
        {"arrive with no time", kArrive, o, o, {3, 0, 0}, 4, 0, 1, false, {0, 0, 0}},
    };
    EntityInstance* walker = spawnWalker();
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.what);
        gametest::expectNear(run(c, walker), c.expected, 1e-5f);
    }
}

TEST_F(SteeringSpeedTest, AbsentInputsTakeTheirDefaults)
{
    auto* bare = add<SeekModul>(u"bare");
    auto* fleeing = add<FleeModul>(u"bareflee");
    // 31 from the default target at the origin, just inside the default Distance of 32; the later
    // move to 33 puts it just outside, so the default is pinned from both sides.
    EntityInstance* walker = spawnWalker(CVector3(0, 0, -31));
    // Target (0, 0, 0), Speed 4, TimeToTarget 1, Distance 32.
    bare->think(walker, 0.1);
    gametest::expectNear(bare->getValue(walker), CVector3(0, 0, 4));
    fleeing->think(walker, 0.1);
    gametest::expectNear(fleeing->getValue(walker), CVector3(0, 0, -4));
    bodyOf(walker)->position = CVector3(0, 0, -33);
    fleeing->think(walker, 0.1);
    gametest::expectNear(fleeing->getValue(walker), CVector3(0, 0, 0));
}

// ------------------------------------------------------------ stop

// The cells of a small voxel world: in the cell (0, 0, 1) water stands, in
// (0, 0, 2) a solid block holds water bits, (0, 0, 3) is empty and dry.
// The water test answers as the voxel world does: type 0 and a water amount.
struct SteeringStopTest : ::testing::Test, gametest::SteeringWorld {
    SteeringStopTest()
    {
        stop = add<StopModul>(u"stop");
        stop->setTimeToTarget(&time);
        TOstrelData water;
        water.setWaterAmount(7);
        TOstrelData soaked;
        soaked.setType(3);
        soaked.setWaterAmount(7);
        cells[{0, 0, 1}] = water;
        cells[{0, 0, 2}] = soaked;
        cells[{0, 0, 3}] = TOstrelData();
        net->water = [this](const CVector3& p) {
            // floor, not a plain cast, picks the cell: -0.5 belongs to cell -1, while a cast would
            // cut it to 0. A cell missing from the map counts as dry.
            auto it = cells.find({static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)),
                                  static_cast<int>(std::floor(p.z))});
            // The type test is what makes the soaked block dry, although its water amount is 7.
            return it != cells.end() && it->second.getType() == 0 && it->second.getWaterAmount() != 0;
        };
    }
    StopModul* stop;
    gametest::FixedValue<float> time{1};
    std::map<std::tuple<int, int, int>, TOstrelData> cells;
};

TEST_F(SteeringStopTest, BrakesTheVelocityAndTheWalk)
{
    EntityInstance* walker = spawnWalker();
    stop->setGoToWaterSurface(false);
    bodyOf(walker)->velocity = CVector3(1, 2, 3);
    // The walk counts on top of the velocity: (1, 2, 3) + (1, 0, 0) = (2, 2, 3), which over 1 s
    // needs (-2, -2, -3) to stop.
    bodyOf(walker)->setSelfMove(CVector3(1, 0, 0));
    stop->think(walker, 0.1);
    expectExactly(stop->getValue(walker), CVector3(-2, -2, -3));
    // The point is converted even when it is not tested.
    EXPECT_TRUE(net->waterTests.empty());
    time.value = 0;
    stop->think(walker, 0.1);
    expectExactly(stop->getValue(walker), CVector3(0, 0, 0));
}

TEST_F(SteeringStopTest, RisesWhileTheWaterPointIsInWater)
{
    EntityInstance* walker = spawnWalker(CVector3(0.5f, 0.5f, 0));
    // The point is relative to the walker: (0.5, 0.5, 0) plus (0, 0, 1.5) falls in cell (0, 0, 1),
    // the one with water. GoToWaterSurface is not set here, so the rise also depends on its being
    // on by default.
    stop->setWaterPoint(CVector3(0, 0, 1.5f));
    stop->think(walker, 0.1);
    // Must be an ASSERT, since back() on an empty list is undefined.
    ASSERT_EQ(net->waterTests.size(), 1u);
    gametest::expectNear(net->waterTests.back(), CVector3(0.5f, 0.5f, 1.5f));
    expectExactly(stop->getValue(walker), CVector3(0, 1, 0));

    const struct {
        const char* what;
        float z;
    } dry[] = {{"a solid block with water bits", 2.5f}, {"an empty dry cell", 3.5f}};
    for (const auto& c : dry) {
        SCOPED_TRACE(c.what);
        stop->setWaterPoint(CVector3(0, 0, c.z));
        stop->think(walker, 0.1);
        expectExactly(stop->getValue(walker), CVector3(0, 0, 0));
    }
}

TEST_F(SteeringStopTest, AnEntityWithoutWorldObjectGetsZero)
{
    // Created but not spawned, so there is no body to take a position or velocity from.
    EntityInstance* walker = createInstance(walkers);
    ASSERT_EQ(walker->getEntity(), nullptr);
    stop->setAcceleration(walker, CVector3(5, 5, 5));
    stop->think(walker, 0.1);
    expectExactly(stop->getAcceleration(walker), CVector3(0, 0, 0));
    EXPECT_TRUE(net->waterTests.empty());
}

// ------------------------------------------------------------ pursuit filter

struct PursuitCase {
    const char* what;
    CVector3 position, velocity, pursued, heading;
    // With both speeds 0 there is no prediction time, and the result is zero rather than the
    // pursued position.
    float pursuedSpeed;
    // Flat also measures the distance horizontally: from the origin to (0, 5, 10) it is 10, so at
    // speed 1 the prediction is 10 s ahead. The heading (2, 2, 0) counts as (1, 0, 0), giving (10,
    // 5, 10).
    bool flat;
    CVector3 expected;
};

// The prediction time is the distance divided by the sum of both speeds. Crossing: 10 / (3 + 2) =
// 2 s, in which the pursued entity covers 2 * 2 = 4 along +x, giving (4, 0, 10). Head-on the
// prediction is skipped; it would have given (0, 0, 6) in the first row.
TEST(SteeringPursuitFilter, PredictsWhereThePursuedEntityWillBe)
{
    gametest::SteeringWorld world;
    auto* filter = world.add<PursuitFilterModul>(u"pursuit");
    gametest::FixedValue<CVector3> pursued{CVector3()}, heading{CVector3()};
    gametest::FixedValue<float> speed{1};
    filter->setEntityPosition(&pursued);
    filter->setEntityDirection(&heading);
    filter->setEntitySpeed(&speed);
    const CVector3 o(0, 0, 0);
    // The walker faces +z.
    const PursuitCase cases[] = {
        {"ahead and coming head-on: the position itself", o, {0, 0, 3}, {0, 0, 10}, {0, 0, -2}, 2, false, {0, 0, 10}},
        {"behind: the predicted point", o, o, {0, 0, -10}, {0, 0, -1}, 2, false, {0, 0, -20}},
        {"ahead, crossing", o, {0, 0, 3}, {0, 0, 10}, {1, 0, 0}, 2, false, {4, 0, 10}},
        {"no heading: the position", o, {1, 0, 0}, {3, 0, 4}, o, 2, false, {3, 0, 4}},
        {"flat: the height is kept, the heading horizontal", o, o, {0, 5, 10}, {2, 2, 0}, 1, true, {10, 5, 10}},
        {"nobody moves", o, o, {0, 0, -10}, {1, 0, 0}, 0, false, {0, 0, 0}},
    };
    EntityInstance* walker = world.spawnWalker();
    for (const PursuitCase& c : cases) {
        SCOPED_TRACE(c.what);
        world.bodyOf(walker)->position = c.position;
        world.bodyOf(walker)->velocity = c.velocity;
        pursued.value = c.pursued;
        heading.value = c.heading;
        speed.value = c.pursuedSpeed;
        filter->setFlat(c.flat);
        filter->think(walker, 0.1);
        gametest::expectNear(filter->getValue(walker), c.expected, 1e-5f);
    }
    // Head-on answers the position exactly.
    world.bodyOf(walker)->position = o;
    world.bodyOf(walker)->velocity = CVector3(0, 0, 3);
    pursued.value = CVector3(0.1f, 0.3f, 10.7f);
    heading.value = CVector3(0, 0, -5);
    filter->setFlat(false);
    filter->think(walker, 0.1);
    expectExactly(filter->getValue(walker), pursued.value);
}

} // namespace
