/*
 * Drives the wander modules think by think in a stubbed world and checks the accelerations they
 * return and the targets they pick. A fixture adds the module under test to the walkers' class and
 * feeds it settings through FixedValue objects. A think steers to the current target or searches
 * for a new one; its rays and water tests are answered by the functions set in WanderWorld and
 * recorded in net. Tests count tries and measurements from those records, so they clear them
 * between searches. Most angle ranges are set to zero, which takes the random draws out of the
 * expected values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "core/Random.h"
#include "entity/EntityInstance.h"
#include "math/Rotation.h"
#include "math/Vector.h"
#include "server/NetInterfaces.h"
#include "steering/Wander.h"
#include "steering/WanderConstraints.h"
#include "io/ValueText.h"
#include "steering/ObstacleAvoidance.h"
#include "support/DescribedMembers.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/SteeringWorld.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"

using namespace QelGame;
using gametest::expectNear;
using gametest::FixedValue;

namespace {

// Factor from degrees to radians; dividing by it turns an angle from acos back into degrees.
constexpr float kDegree = 0.017453292519943295f;

// The tolerance admits unit directions up to about 2.5 degrees off the vertical, so rounding in a
// ground ray does not turn it into a wall ray.
bool isDown(const CVector3& direction) { return direction.y < -0.999f; }

// The walkers with the behaviour under test; the world answers its rays by
// ground (rays straight down) and walls (every other ray), each a distance
// by the ray's origin (none: nothing hit), and its water tests by wet.
struct WanderWorld : gametest::SteeringWorld {
    WanderWorld()
    {
        // A fixed seed makes the random heading changes repeat from run to run, which the tests
        // that count or bound the draws rely on.
        qelSrand(4711);
        // The functions are looked up when a ray is cast, so a test can exchange ground, wall or
        // wet between two thinks. With no function set the result is left as it came, which means
        // that nothing was hit.
        net->hitRay = [this](const CVector3& origin, const CVector3& direction, float, NetRayResult& result) {
            const auto& answer = isDown(direction) ? ground : wall;
            if (answer)
                result.distance = answer(origin);
        };
        // Unset, wet means water everywhere, so swimmers find targets unless a test makes places
        // dry.
        net->water = [this](const CVector3& p) { return wet ? wet(p) : true; };
    }
    // Keeps the order in which the rays were cast and returns copies, so the result stays valid
    // when net->rays is cleared.
    std::vector<entitytest::RecordingNetSystem::Ray> wallRays() const
    {
        std::vector<entitytest::RecordingNetSystem::Ray> out;
        for (const auto& ray : net->rays)
            if (!isDown(ray.direction))
                out.push_back(ray);
        return out;
    }
    int groundRays() const { return static_cast<int>(net->rays.size() - wallRays().size()); }

    std::function<float(const CVector3&)> ground;
    std::function<float(const CVector3&)> wall;
    std::function<bool(const CVector3&)> wet;
};

// ------------------------------------------------------------ descriptions

TEST(WanderDescriptions, MembersInOrderWithTheirDefaults)
{
    using Keys = std::vector<std::string>;
    const Keys base = {"Result", "Active", "Flat"};
    // The keys that WanderWaterModul and WanderWithContraints have in common, placed between the
    // base keys and their own.
    const Keys target = {"Speed",        "MinTargetDistance", "MaxTargetDistance", "ArriveDistance",
                         "LineDistance", "ChangeXAngle",      "ChangeYAngle",      "AddChangeXAngle",
                         "AddChangeYAngle"};
    // Joins the lists in the order given. That order is part of the check, because the vectors are
    // compared element by element.
    auto join = [](std::initializer_list<Keys> parts) {
        Keys all;
        for (const Keys& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const struct {
        int code;
        Keys keys;
    } classes[] = {
        {WanderModul::classNumber,
         join({base, {"Speed", "Radius", "Distance", "Jitter", "MaxXAngle", "TimeToTarget"}})},
        {WanderWaterModul::classNumber,
         join({base, target,
               {"CheckConstraintsOnTarget", "NewDirSteps", "WallDistance", "MaxGroundDistance", "MinGroundDistance",
                "MaxWaterPlaneDistance", "MinWaterPlaneDistance", "TimeToTarget"}})},
        {WanderWithContraints::classNumber, join({base, target, {"CostTolerance", "TryCount", "TimeToTarget"}})},
        {WanderConstraint::classNumber, {"Active"}},
        {Wander_WorldCollisionConstraint::classNumber, {"Active", "Distance"}},
        {Wander_StayInWater::classNumber, {"Active"}},
        {Wander_NoWater::classNumber, {"Active"}},
        {Wander_DistanceConstraint::classNumber, {"Active", "Type", "Distance", "AllowFail"}},
        {ObstacleAvoidanceModul::classNumber,
         join({base,
               {"SenseUnit", "MinLength", "MaxLength", "MaxSpeed", "BrakeWeight", "LateralWeight", "TimeToTarget"}})},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(gametest::describedKeys(c.code), c.keys);
    }
    // Defaults are compared as text. The expected values go through the same conversion functions,
    // so the test does not depend on how a float is written out.
    const struct {
        int code;
        const char* key;
        CQelString text;
    } defaults[] = {
        {WanderModul::classNumber, "MaxXAngle", floatToString(30)},
        {WanderModul::classNumber, "Jitter", floatToString(0.5f)},
        {WanderWaterModul::classNumber, "AddChangeYAngle", floatToString(30)},
        {WanderWaterModul::classNumber, "NewDirSteps", intToString(1)},
        {WanderWaterModul::classNumber, "CheckConstraintsOnTarget", boolToString(false)},
        {WanderWaterModul::classNumber, "MinWaterPlaneDistance", floatToString(-1)},
        {WanderWithContraints::classNumber, "CostTolerance", floatToString(0.2f)},
        {WanderWithContraints::classNumber, "TryCount", intToString(1)},
        {Wander_DistanceConstraint::classNumber, "Type", intToString(0)},
        {Wander_DistanceConstraint::classNumber, "AllowFail", boolToString(false)},
        {Wander_WorldCollisionConstraint::classNumber, "Distance", floatToString(0.5f)},
        {ObstacleAvoidanceModul::classNumber, "BrakeWeight", floatToString(0.2f)},
    };
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.key);
        EXPECT_EQ(gametest::describedDefault(d.code, d.key), toUtf8(d.text));
    }
}

// ------------------------------------------------------------ WanderModul

struct WanderModulTest : ::testing::Test, WanderWorld {
    WanderModulTest()
    {
        wander = add<WanderModul>(u"wander");
        wander->setJitter(&jitter);
        wander->setTimeToTarget(&time);
        walker = spawnWalker(CVector3(3, 1, 2));
    }
    // Returns the acceleration that the think stored for the walker: (desired velocity - own move
    // velocity) / TimeToTarget.
    CVector3 think(double dt = 0.1)
    {
        wander->think(walker, dt);
        return wander->getValue(walker);
    }
    WanderModul* wander;
    FixedValue<float> jitter{0};
    FixedValue<float> time{2};
    EntityInstance* walker;
};

TEST_F(WanderModulTest, FlatLeavesOnlyTheVerticalPartThatCancelsTheMoveVelocity)
{
    // Jitter well above the radius of 2 throws the point about, so the 30 thinks try many
    // directions and the checks cannot rest on one lucky draw.
    jitter.value = 8;
    const CVector3 move(1, 2, -3);
    bodyOf(walker)->selfMoves.push_back(move);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const CVector3 a = think(0.25);
        // Flat makes the desired velocity level, but the walker's own vertical speed of 2 still
        // has to be cancelled: (0 - 2) / 2 = -1.
        EXPECT_FLOAT_EQ(a.y, (0 - move.y) / 2);
        // The desired velocity is level, Speed long.
        const CVector3 desired = a * 2 + move;
        // desired undoes the division by TimeToTarget and the subtraction of the move, so its
        // level length has to be the Speed of 4.
        EXPECT_NEAR(std::hypot(desired.x, desired.z), 4, 1e-4);
        // The point stays on the circle, level.
        const CVector3 w = wander->getWanderTarget(walker);
        EXPECT_EQ(w.y, 0);
        EXPECT_NEAR(w.length(), 2, 1e-4);
    }
}

TEST_F(WanderModulTest, DirectionWithoutJitterAndThePitchLimit)
{
    wander->setFlat(false);
    // Slope of the steepest direction allowed by the default MaxXAngle of 30 degrees.
    const float t30 = std::tan(30 * kDegree);
    const struct {
        const char* what;
        CVector3 point;    // the wander point before the think
        float distance;    // of the circle's centre ahead
        // The velocity runs from the walker to the sum of centre and point. For (0, 5, 0) the
        // point shrinks to (0, 2, 0) and the centre is (0, 0, 2), a pitch of 45 degrees, cut to
        // 30. The point (0, -1.2, 1.6) already has length 2 and gives (0, -1.2, 3.6), a slope of
        // -1/3 or about 18 degrees, which is kept. With the centre at distance 0 nothing level is
        // left to head for, and the desired velocity is zero.
        CVector3 desired;  // velocity asked for
    } cases[] = {
        {"a zero point stays zero: straight at the centre", {0, 0, 0}, 2, {0, 0, 4}},
        {"a point up is brought to the radius, pitch limited", {0, 5, 0}, 2,
         CVector3(0, t30, 1) * (4 / std::sqrt(1 + t30 * t30))},
        {"a point down, within the limit", {0, -1.2f, 1.6f}, 2,
         CVector3(0, -1.0f / 3, 1) * (4 / std::sqrt(1 + 1.0f / 9))},
        {"straight above: no velocity", {0, 5, 0}, 0, {0, 0, 0}},
    };
    const CVector3 move(0.5f, 0, 1);
    bodyOf(walker)->selfMoves.push_back(move);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The point carries over from think to think, so it is set anew for each case.
        wander->setWanderTarget(walker, c.point);
        FixedValue<float> distance{c.distance};
        wander->setDistance(&distance);
        const CVector3 a = think();
        // In the case without a desired velocity the result is still not zero: the walker's own
        // move is braked, -move / 2.
        expectNear(a, (c.desired - move) / 2, 1e-5f);
        // A zero vector has no direction to scale to the radius, so this point stays zero while
        // the others end up on the circle.
        if (c.point.length() == 0)
            EXPECT_EQ(wander->getWanderTarget(walker).length(), 0);
        else
            EXPECT_NEAR(wander->getWanderTarget(walker).length(), 2, 1e-5);
    }
    EXPECT_EQ(wander->getWanderTarget(walker).x, 0) << "no jitter: no drift";
}

// ------------------------------------------------------------ WanderWaterModul

struct WanderWaterTest : ::testing::Test, WanderWorld {
    WanderWaterTest()
    {
        swim = add<WanderWaterModul>(u"swim");
        swim->setMinTargetDistance(&length);
        swim->setMaxTargetDistance(&length);
        swim->setChangeXAngle(&zero);
        swim->setChangeYAngle(&zero);
        swim->setAddChangeXAngle(&zero);
        swim->setAddChangeYAngle(&zero);
        swim->setTimeToTarget(&time);
        fish = spawnWalker(CVector3(10, 20, 30));
    }
    void think(double dt = 0.1) { swim->think(fish, dt); }
    WanderWaterModul* swim;
    FixedValue<float> length{2};
    FixedValue<float> zero{0};
    FixedValue<float> time{2};
    EntityInstance* fish;
};

TEST_F(WanderWaterTest, ANewTargetContinuesThePreviousHeading)
{
    const CVector3 pos(10, 20, 30);
    bodyOf(fish)->velocity = CVector3(0, 0, 1);
    // First think: Source = Target = 0, so the heading is (1, 0, 0).
    think(0.25);
    ASSERT_TRUE(swim->getHasTarget(fish));
    expectNear(swim->getTarget(fish), pos + CVector3(2, 0, 0), 1e-5f);
    expectNear(swim->getSource(fish), pos);
    // The time allowed is the way at full speed plus one second: 2 / 4 + 1 = 1.5. The 0.25 of this
    // think is not taken off yet.
    EXPECT_DOUBLE_EQ(swim->getTimeOut(fish), 2.0 / 4 + 1);
    EXPECT_EQ(swim->getSearchTargetIndex(fish), 0);
    // (4, 0, -1) / 2 gives (2, 0, -0.5).
    expectNear(swim->getValue(fish), (CVector3(4, 0, 0) - CVector3(0, 0, 1)) / 2, 1e-5f);
    // The ray reaches WallDistance, 0.5, beyond the candidate's length of 2. No ground limit is
    // set, so the ground is not measured.
    EXPECT_TRUE(net->rays.size() == 1 && net->rays[0].length == 2.5f) << "one wall ray, no ground probe";

    const float s = std::sin(30 * kDegree), c = std::cos(30 * kDegree);
    // Headings along both axes and in between catch a mixed-up sign or axis. The last one also
    // climbs, and its target still has to be level.
    for (const CVector3 heading : {CVector3(0, 0, 1), CVector3(-1, 0, 0), CVector3(s, 0, c), CVector3(-s, 0, -c),
                                   CVector3(s, 0.5f, c)}) {
        SCOPED_TRACE(testing::Message() << heading.x << " " << heading.y << " " << heading.z);
        // Arrived at a target reached along the heading.
        swim->setSource(fish, pos - heading * 3);
        // The fish stands on its target, so the think counts as an arrival and searches at once.
        // Source lies 3 back along the heading, which is where the new heading comes from.
        swim->setTarget(fish, pos);
        think();
        CVector3 level(heading.x, 0, heading.z);
        level.normalize();
        expectNear(swim->getTarget(fish), pos + level * 2, 1e-4f);
    }
}

TEST_F(WanderWaterTest, TargetsAreDroppedOnArrivalOffTheLineOnTimeOutAndWhenInactive)
{
    const CVector3 start(10, 20, 30);
    // The target is at (12, 20, 30). From x = 11.6 it is 0.4 away, which counts as arrived, while
    // 1 does not. Sideways, 0.45 is still on the line and 0.6 is off it. A think of 1.6 seconds
    // exceeds the 1.5 allowed.
    const struct {
        const char* what;
        CVector3 moveTo;
        double dt;
        bool dropped;
    } cases[] = {
        {"on the way", {11, 20, 30}, 0.1, false},
        {"closer than ArriveDistance", {11.6f, 20, 30}, 0.1, true},
        {"off the line", {11, 20.6f, 30}, 0.1, true},
        {"just on the line", {11, 20.45f, 30}, 0.1, false},
        {"timed out", {11, 20, 30}, 1.6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bodyOf(fish)->position = start;
        swim->setHasTarget(fish, false);
        // Source and Target are put back to zero along with the flag. Otherwise the new heading
        // would follow the case before and the target would not lie at x = 12.
        swim->setSource(fish, CVector3(0, 0, 0));
        swim->setTarget(fish, CVector3(0, 0, 0));
        think();
        ASSERT_TRUE(swim->getHasTarget(fish));
        bodyOf(fish)->position = c.moveTo;
        think(c.dt);
        ASSERT_TRUE(swim->getHasTarget(fish)) << "a new target is searched in the same think";
        // The fish has a target in both outcomes, so Source tells them apart: a new search starts
        // from the present position, an old target keeps its start.
        expectNear(swim->getSource(fish), c.dropped ? c.moveTo : start);
    }

    // One inactive think drops the target; active again, a new one.
    gametest::ValueByEntity<bool> active(true);
    swim->setActive(&active);
    active.values[fish] = false;
    think();
    EXPECT_FALSE(swim->getHasTarget(fish));
    expectNear(swim->getValue(fish), CVector3(0, 0, 0));
    // The fish moves while it has no target, so Source can show that the search was made anew and
    // the old target was not taken up again.
    bodyOf(fish)->position = CVector3(1, 2, 3);
    active.values[fish] = true;
    think();
    EXPECT_TRUE(swim->getHasTarget(fish));
    expectNear(swim->getSource(fish), CVector3(1, 2, 3));
}

TEST_F(WanderWaterTest, WithoutATargetItBrakesAndWidensTheSearch)
{
    bodyOf(fish)->velocity = CVector3(2, -1, 4);
    // With no tries the search fails before it looks at the world, hence the empty ray and water
    // records below.
    swim->setNewDirSteps(0);
    for (int i = 1; i <= 3; ++i) {
        think();
        EXPECT_FALSE(swim->getHasTarget(fish));
        // -velocity, not divided by TimeToTarget.
        expectNear(swim->getValue(fish), CVector3(-2, 1, -4));
        // The index counts failed searches in a row; a successful one leaves it at 0, as the first
        // test of this module shows.
        EXPECT_EQ(swim->getSearchTargetIndex(fish), i);
    }
    EXPECT_TRUE(net->rays.empty());
    EXPECT_TRUE(net->waterTests.empty());
}

TEST_F(WanderWaterTest, WallsShortenTheCandidateOrFailTheTry)
{
    swim->setNewDirSteps(5);
    // A wall 1.2 ahead: 0.7 is left, taken without halving.
    wall = [](const CVector3&) { return 1.2f; };
    think();
    ASSERT_TRUE(swim->getHasTarget(fish));
    expectNear(swim->getTarget(fish), CVector3(10.7f, 20, 30), 1e-5f);
    // The 0.7 left is 1.2 - 0.5 and reaches the minimum of 0.5, so the first of the five tries
    // succeeds after one water test.
    EXPECT_EQ(net->waterTests.size(), 1u);

    // Closer than 0.5 + WallDistance: every try fails at once, one wall ray
    // each, without testing the water.
    swim->setHasTarget(fish, false);
    net->rays.clear();
    net->waterTests.clear();
    // 0.99 - 0.5 leaves 0.49, just below the minimum.
    wall = [](const CVector3&) { return 0.99f; };
    think();
    EXPECT_FALSE(swim->getHasTarget(fish));
    EXPECT_EQ(wallRays().size(), 5u);
    EXPECT_TRUE(net->waterTests.empty());
}

TEST_F(WanderWaterTest, TheCandidateIsHalvedOnceWhenItsTargetDoesNotFit)
{
    // NewDirSteps stays at its default of 1, so a target at distance 1 comes from halving within
    // the one try and not from a second try. In the third case x = 12 and x = 11 are both dry; x =
    // 10.5 would be wet, but a second halving is not made.
    const struct {
        const char* what;
        std::function<bool(const CVector3&)> wet;
        std::function<float(const CVector3&)> ground;
        bool checkOnTarget;
        bool found;
        float along; // of the target
    } cases[] = {
        {"water everywhere", nullptr, nullptr, false, true, 2},
        {"dry at 2: halved", [](const CVector3& p) { return p.x < 11.5f; }, nullptr, false, true, 1},
        {"dry at 1 as well: none", [](const CVector3& p) { return p.x < 10.9f; }, nullptr, false, false, 0},
        {"too near the ground at 2, target checked", nullptr,
         [](const CVector3& p) { return p.x > 11.5f ? 0.5f : 3.0f; }, true, true, 1},
        {"too near the ground at 2, target not checked", nullptr,
         [](const CVector3& p) { return p.x > 11.5f ? 0.5f : 3.0f; }, false, true, 2},
    };
    FixedValue<float> minGround{1};
    swim->setMinGroundDistance(&minGround);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wet = c.wet;
        // The fallback of 3 is clear of MinGroundDistance 1, so the first three cases are decided
        // by the water alone.
        ground = c.ground ? c.ground : [](const CVector3&) { return 3.0f; };
        // With the flag off, the ground is judged where the fish starts, which is 3 in the last
        // case, so the 0.5 below the target does not matter.
        swim->setCheckConstraintsOnTarget(c.checkOnTarget);
        swim->setHasTarget(fish, false);
        swim->setSource(fish, CVector3(0, 0, 0));
        swim->setTarget(fish, CVector3(0, 0, 0));
        think();
        ASSERT_EQ(swim->getHasTarget(fish), c.found);
        if (c.found)
            expectNear(swim->getTarget(fish), CVector3(10 + c.along, 20, 30), 1e-5f);
    }
}

TEST_F(WanderWaterTest, HeightLimitsTurnTheDirectionUpOrDown)
{
    // This setting gives the draws room to pitch the direction; with the fixture's zero there
    // would be nothing for the limits to turn.
    FixedValue<float> pitch{80};
    swim->setChangeXAngle(&pitch);
    swim->setNewDirSteps(1);
    FixedValue<float> minGround{2}, maxSurface{3};
    const struct {
        const char* what;
        FixedValue<float>* minGround;
        FixedValue<float>* maxSurface;
        int sense; // +1 only up, -1 only down
    } cases[] = {
        {"closer to the ground than MinGroundDistance: up", &minGround, nullptr, +1},
        {"deeper than MaxWaterPlaneDistance: up", nullptr, &maxSurface, +1},
    };
    // One unit above the ground breaks the minimum of 2. The second case has no ground limit and
    // relies on water everywhere, which makes the fish deeper than 3.
    ground = [](const CVector3&) { return 1.0f; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        swim->setMinGroundDistance(c.minGround);
        // Passing null takes the other limit away, so each case tests one limit by itself.
        swim->setMaxWaterPlaneDistance(c.maxSurface);
        int ups = 0;
        for (int i = 0; i < 20; ++i) {
            swim->setHasTarget(fish, false);
            swim->setSource(fish, CVector3(0, 0, 0));
            swim->setTarget(fish, CVector3(0, 0, 0));
            think();
            ASSERT_TRUE(swim->getHasTarget(fish));
            const float dy = swim->getTarget(fish).y - 20;
            EXPECT_GE(dy * c.sense, 0);
            // Counts clear climbs. Without this count the check on the sign would also pass if the
            // direction stayed level throughout.
            ups += dy > 0.01f;
        }
        EXPECT_GT(ups, 5) << "the draws do pitch the direction";
    }
}

TEST_F(WanderWaterTest, ALargeNewDirStepsIsCappedAndLoggedOnce)
{
    swim->setNewDirSteps(1000);
    // The wall fails a try after a single ray, so the number of wall rays equals the number of
    // tries.
    wall = [](const CVector3&) { return 0.1f; };
    // The capture starts after the value is set, so the one message comes from the two thinks: the
    // first reports the cap and the second stays silent.
    testsupport::LogCapture log;
    think();
    think();
    EXPECT_EQ(wallRays().size(), 2u * TargetWanderBehaviour::maxTries);
    EXPECT_EQ(log.countContaining("NewDirSteps 1000"), 1);
}

// ------------------------------------------------------------ constrained wander

struct ConstrainedWanderTest : ::testing::Test, WanderWorld {
    ConstrainedWanderTest()
    {
        wander = add<WanderWithContraints>(u"roam");
        wander->setMinTargetDistance(&length);
        wander->setMaxTargetDistance(&length);
        wander->setChangeXAngle(&zero);
        wander->setChangeYAngle(&zero);
        wander->setAddChangeXAngle(&zero);
        wander->setAddChangeYAngle(&zero);
        wander->setTimeToTarget(&time);
    }
    // Makes a constraint and registers it with the wander module itself, not with the walkers'
    // class; the module consults it in its searches.
    template <class T>
    T* constraint(const char16_t* name)
    {
        auto* c = new T(walkers);
        c->setName(CQelString(name, false));
        wander->registerModul(c);
        return c;
    }
    EntityInstance* spawn()
    {
        walker = spawnWalker(pos);
        return walker;
    }
    void think(double dt = 0.1) { wander->think(walker, dt); }
    // Drops the target so that the next think has to search, and clears the records so that they
    // describe this search alone. The walker has not moved and earlier targets lay along x, so the
    // heading stays (1, 0, 0).
    void searchAgain()
    {
        wander->setHasTarget(walker, false);
        net->rays.clear();
        net->waterTests.clear();
        think();
    }
    WanderWithContraints* wander;
    FixedValue<float> length{3};
    FixedValue<float> zero{0};
    FixedValue<float> time{2};
    CVector3 pos{5, 6, 7};
    EntityInstance* walker = nullptr;
};

TEST_F(ConstrainedWanderTest, WithoutConstraintsTheFirstCandidateIsTaken)
{
    // Ten tries are allowed, but with no constraint to add a cost the first candidate is good
    // enough.
    wander->setTryCount(10);
    spawn();
    bodyOf(walker)->velocity = CVector3(0, 2, 0);
    think();
    ASSERT_TRUE(wander->getHasTarget(walker));
    expectNear(wander->getTarget(walker), pos + CVector3(3, 0, 0), 1e-5f);
    EXPECT_DOUBLE_EQ(wander->getTimeOut(walker), 3.0 / 4 + 1);
    expectNear(wander->getValue(walker), (CVector3(4, 0, 0) - CVector3(0, 2, 0)) / 2, 1e-5f);
    // Rays and water tests are made on behalf of constraints; with none registered the world is
    // not asked.
    EXPECT_TRUE(net->rays.empty());
    EXPECT_TRUE(net->waterTests.empty());
}

TEST_F(ConstrainedWanderTest, NoCandidateBelowTheToleranceBrakes)
{
    // A cost has to be below the tolerance, not equal to it. At 0 even a candidate of cost 0
    // fails, which makes this a simple way to force failed searches.
    wander->setCostTolerance(0);
    spawn();
    bodyOf(walker)->velocity = CVector3(2, 0, 4);
    for (int i = 1; i <= 3; ++i) {
        think();
        EXPECT_FALSE(wander->getHasTarget(walker));
        // Here the braking is divided by TimeToTarget: -(2, 0, 4) / 2. WanderWaterModul brakes
        // with the full -velocity instead.
        expectNear(wander->getValue(walker), CVector3(-1, 0, -2));
        EXPECT_EQ(wander->getSearchTargetIndex(walker), i);
    }
}

TEST_F(ConstrainedWanderTest, AFailedSearchWidensTheAnglesOfTheNext)
{
    FixedValue<float> widen{90};
    wander->setAddChangeYAngle(&widen);
    wander->setCostTolerance(0);
    // This constraint is here for its ray, whose direction shows which candidate the search tried.
    // No wall is set, so it does not interfere.
    constraint<Wander_WorldCollisionConstraint>(u"walls");
    spawn();
    float widest = 0;
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        net->rays.clear();
        think();
        ASSERT_EQ(net->rays.size(), 1u);
        const CVector3 d = net->rays[0].direction;
        EXPECT_NEAR(d.y, 0, 1e-6);
        // The heading change lies within +-45 degrees per failed search.
        const float angle = std::acos(std::min(1.0f, d.x)) / kDegree;
        // Search k follows k failures and may turn by 90 * k degrees in total, half to either
        // side. The first one therefore goes straight ahead, and the third may reach 90 degrees.
        EXPECT_LE(angle, 45.0f * k + 1e-3f);
        widest = std::max(widest, angle);
    }
    EXPECT_GT(widest, 45.0f) << "later searches reach beyond the first widening";
}

TEST_F(ConstrainedWanderTest, WallsShortenOrRefuseTheCandidate)
{
    Wander_WorldCollisionConstraint* walls = constraint<Wander_WorldCollisionConstraint>(u"walls");
    spawn();
    // What remains is the wall's distance less the constraint's Distance of 0.5. At 0.505 only
    // 0.005 is left, under the 0.01 needed; at 0.52 the remaining 0.02 is accepted. The minimum of
    // 0.5 that WanderWaterModul asks for does not apply here.
    const struct {
        const char* what;
        float wallAt; // along the candidate; 0: no wall
        bool found;
        float along;
    } cases[] = {
        {"no wall", 0, true, 3},
        {"a wall 1 away: shortened to 0.5", 1, true, 0.5f},
        {"a wall within Distance + 0.01: refused", 0.505f, false, 0},
        {"a wall just beyond Distance + 0.01", 0.52f, true, 0.02f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wall = c.wallAt > 0 ? std::function<float(const CVector3&)>([&c](const CVector3&) { return c.wallAt; })
                            : nullptr;
        searchAgain();
        ASSERT_EQ(net->rays.size(), 1u);
        // The ray covers the candidate and the constraint's Distance behind it: 3 + 0.5.
        EXPECT_FLOAT_EQ(net->rays[0].length, 3.5f);
        ASSERT_EQ(wander->getHasTarget(walker), c.found);
        if (c.found)
            expectNear(wander->getTarget(walker), pos + CVector3(c.along, 0, 0), 1e-5f);
    }

    // With two, the ray reaches as far as the one prepared last asks.
    auto* second = constraint<Wander_WorldCollisionConstraint>(u"walls2");
    FixedValue<float> d1{0.8f}, d2{0.25f};
    walls->setDistance(&d1);
    second->setDistance(&d2);
    wall = nullptr;
    searchAgain();
    ASSERT_EQ(net->rays.size(), 1u);
    // Both constraints share one ray, of length 3 + 0.25. The first constraint's 0.8 would have
    // made it 3.8.
    EXPECT_FLOAT_EQ(net->rays[0].length, 3.25f);
}

// A line at the origin for the constraints' own judgement.
struct ConstraintJudgementTest : ConstrainedWanderTest {
    WanderLine line(const CVector3& direction, float len, float start = 1, float target = 1)
    {
        WanderLine l;
        l.origin = pos;
        l.direction = direction;
        l.length = len;
        l.groundMeasured = true;
        l.startGroundDistance = start;
        l.targetGroundDistance = target;
        return l;
    }
};

TEST_F(ConstraintJudgementTest, DistanceConstraintCostsAndTurns)
{
    auto* kind = constraint<Wander_DistanceConstraint>(u"heights");
    spawn();
    // The world's water height 2.
    const int32_t cell[2] = {128, 128};
    // The local reference holds the controller for the length of the test, and net is taken off it
    // again at the end.
    qel_refptr<COstrelController> voxels(new COstrelController(nullptr, nullptr, nullptr, cell));
    voxels->setWaterPosition(2);
    net->voxels = voxels.get();
    // Water below y 7.8: the target (5, 6, 10) is 1.8 under the surface.
    wet = [](const CVector3& p) { return p.y < 7.8f; };

    // The target's height is 6. The types under water probe Distance above it: 2 reaches 8, which
    // is dry, but 7.5 is wet, so the cost is 0.25; 3 reaches 9 and 8.5, both dry, so it is 0.75.
    // The ground types cost the shortfall or excess, such as 2 - 0.5 = 1.5. The combined types
    // take the larger of ground distance 0.5 and water height 2, giving 3 - 2 = 1 and 2 - 1 = 1.
    const struct {
        const char* what;
        int type;
        float distance;
        float targetGround;
        float cost;
    } costs[] = {
        {"min ground: too low", 0, 2, 0.5f, 1.5f},
        {"min ground: high enough", 0, 2, 2.5f, 0},
        {"max ground: too high", 1, 2, 3.5f, 1.5f},
        {"min under water: deep enough", 2, 1.5f, 0, 0},
        {"min under water: dry above, wet half a unit lower", 2, 2, 0, 0.25f},
        {"min under water: dry above and half a unit lower", 2, 3, 0, 0.75f},
        {"max under water: wet above, dry half a unit higher", 3, 1.5f, 0, 0.25f},
        {"max under water: wet above and higher", 3, 1, 0, 0.75f},
        {"max under water: dry above", 3, 2, 0, 0},
        {"min ground and water: the water height counts", 4, 3, 0.5f, 1},
        {"max ground and water", 5, 1, 0.5f, 1},
        {"an unknown type", 9, 1, 0, 0},
    };
    for (const auto& c : costs) {
        SCOPED_TRACE(c.what);
        kind->setType(c.type);
        FixedValue<float> d{c.distance};
        kind->setDistance(&d);
        WanderLine l = line(CVector3(0, 0, 1), 3, 1, c.targetGround);
        kind->checkTarget(walker, l);
        EXPECT_FLOAT_EQ(l.cost, c.cost);
        // A distance out of bounds is priced, not refused, which leaves the decision to the
        // tolerance of the wander module.
        EXPECT_FALSE(l.rejected);
    }
    // Without a voxel world only the ground distance counts.
    net->voxels = nullptr;
    kind->setType(4);
    FixedValue<float> three{3};
    kind->setDistance(&three);
    WanderLine dry = line(CVector3(0, 0, 1), 3, 1, 0.5f);
    kind->checkTarget(walker, dry);
    // With the water height gone the ground distance of 0.5 is left: 3 - 0.5 = 2.5.
    EXPECT_FLOAT_EQ(dry.cost, 2.5f);
    net->voxels = voxels.get();

    // A direction is turned when it leads further out of bounds, and left alone when it leads
    // back. The combined types again use the larger of ground distance and water height 2: a
    // minimum of 1.5 is met and nothing turns, while 2.5 is not and a descent is reversed.
    const struct {
        const char* what;
        int type;
        float distance;
        float startGround;
        float y;
        bool reversed;
    } turns[] = {
        {"min ground: too low, heading down", 0, 2, 1, -0.5f, true},
        {"min ground: too low, heading up", 0, 2, 1, 0.5f, false},
        {"max ground: too high, heading up", 1, 2, 3, 0.5f, true},
        {"min under water: dry above, heading up", 2, 2, 0, 0.5f, true},
        {"min under water: wet above, heading up", 2, 1, 0, 0.5f, false},
        {"max under water: wet above, heading down", 3, 1, 0, -0.5f, true},
        {"min ground and water: water height above Distance", 4, 1.5f, 0, -0.5f, false},
        {"min ground and water: Distance above both", 4, 2.5f, 0, -0.5f, true},
        {"max ground and water", 5, 1.5f, 0, 0.5f, true},
    };
    for (const auto& c : turns) {
        SCOPED_TRACE(c.what);
        kind->setType(c.type);
        FixedValue<float> d{c.distance};
        kind->setDistance(&d);
        WanderLine l = line(CVector3(0, c.y, 1), 3, c.startGround);
        l.entityAccess = steeringAccessOf(walker);
        // The return value tells whether the line was changed, and a change flips the vertical
        // part alone.
        EXPECT_EQ(kind->adjustTarget(walker, l), c.reversed);
        EXPECT_FLOAT_EQ(l.direction.y, c.reversed ? -c.y : c.y);
    }
    net->voxels = nullptr;
}

TEST_F(ConstraintJudgementTest, WaterConstraintsRefuse)
{
    auto* stay = constraint<Wander_StayInWater>(u"stay");
    auto* dry = constraint<Wander_NoWater>(u"dry");
    spawn();
    // stay looks at the target: a dry one is refused wherever the walker is. dry refuses the step
    // from land into water, but lets a walker that is already in water go on.
    const struct {
        const char* what;
        bool wetAtEntity;
        bool wetAtTarget;
        bool stayRefuses;
        bool dryRefuses;
    } cases[] = {
        {"both dry", false, false, true, false},
        {"into water", false, true, false, true},
        {"out of water", true, false, true, false},
        {"in water all along", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Places within 0.1 of pos stand for the walker and others for the target, which lies 2
        // away.
        wet = [&c, this](const CVector3& p) { return (p - pos).length() < 0.1f ? c.wetAtEntity : c.wetAtTarget; };
        WanderLine a = line(CVector3(1, 0, 0), 2);
        a.entityAccess = steeringAccessOf(walker);
        // Copied before either check, so one constraint's refusal cannot show up in the other's
        // line.
        WanderLine b = a;
        stay->checkTarget(walker, a);
        dry->checkTarget(walker, b);
        EXPECT_EQ(a.rejected, c.stayRefuses);
        EXPECT_EQ(b.rejected, c.dryRefuses);
        // These two refuse through rejected, which no tolerance can outweigh, and add no cost.
        EXPECT_EQ(a.cost + b.cost, 0);
    }
}

TEST_F(ConstrainedWanderTest, CostsDecideAgainstTheTolerance)
{
    auto* kind = constraint<Wander_DistanceConstraint>(u"heights");
    kind->setType(Wander_DistanceConstraint::wdcMinSubWaterDistance);
    spawn();
    wet = [](const CVector3&) { return false; };
    // Dry above the target: 0.25, above the default tolerance 0.2.
    searchAgain();
    EXPECT_FALSE(wander->getHasTarget(walker));
    // The same cost of 0.25 now lies below the tolerance, so the search that just failed succeeds.
    wander->setCostTolerance(0.3f);
    searchAgain();
    EXPECT_TRUE(wander->getHasTarget(walker));
    // Distance 1: 0.75.
    FixedValue<float> one{1};
    kind->setDistance(&one);
    searchAgain();
    EXPECT_FALSE(wander->getHasTarget(walker));
}

TEST_F(ConstrainedWanderTest, GroundDistancesAreMeasuredBelowTheEntityAndTheTarget)
{
    auto* kind = constraint<Wander_DistanceConstraint>(u"heights");
    FixedValue<float> two{2};
    kind->setDistance(&two);
    spawn();
    // With a minimum of 2, a ground distance of 0.5 costs 1.5 and fails the full length; the
    // candidate is then halved and judged again at 1.5. If that is too low as well, the try ends
    // without a target.
    const struct {
        const char* what;
        float atTarget;  // ground distance below the full-length target
        float atHalf;    // below the halved one
        bool found;
        float along;
    } cases[] = {
        {"high enough at the target", 2.5f, 2.5f, true, 3},
        {"too low at the target, high enough halfway", 0.5f, 2.5f, true, 1.5f},
        {"too low at both", 0.5f, 0.5f, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Answers by the ray's origin: 3 below the walker, so its heading is not turned, then one
        // value beyond x = 7 for the full target at x = 8 and another for the half at 6.5.
        ground = [&c, this](const CVector3& p) {
            if ((p - pos).length() < 0.01f)
                return 3.0f;
            return p.x > pos.x + 2 ? c.atTarget : c.atHalf;
        };
        searchAgain();
        ASSERT_EQ(wander->getHasTarget(walker), c.found);
        if (c.found)
            expectNear(wander->getTarget(walker), pos + CVector3(c.along, 0, 0), 1e-5f);
        // Below the entity once, then below each judged target, over
        // Distance + 0.5.
        ASSERT_GE(net->rays.size(), 2u);
        for (const auto& ray : net->rays)
            EXPECT_FLOAT_EQ(ray.length, 2.5f);
        expectNear(net->rays[0].origin, pos);
    }
}

TEST_F(ConstrainedWanderTest, ALargeTryCountIsCappedAndLoggedOnce)
{
    wander->setTryCount(500);
    constraint<Wander_WorldCollisionConstraint>(u"walls");
    spawn();
    // Every candidate runs into a wall at once.
    wall = [](const CVector3&) { return 0.1f; };
    testsupport::LogCapture log;
    think();
    think();
    EXPECT_EQ(net->rays.size(), 2u * TargetWanderBehaviour::maxTries);
    EXPECT_EQ(log.countContaining("TryCount 500"), 1);
}

} // namespace
