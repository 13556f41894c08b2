#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "ai/Steering.h"
#include "math/Vector.h"
#include "support/ScriptedAccess.h"

using namespace QelAI;

namespace {

CVector3 steeringUnitOf(CVector3 v)
{
    v.normalize();
    return v;
}

bool finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void expectVector(const CVector3& v, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Settings whose limits never bind, so outputs show the wanted values.
SteeringSettings unlimited()
{
    SteeringSettings s;
    s.TimeToTarget = 1;
    s.Rotate_TimeToTarget = 1;
    s.Acceleration = 1e6f;
    s.AngularMaxAcceleration = 1e6f;
    return s;
}

TEST(Steering, HeadingAnglesGoRoundFromPlusXAndEndAtPlusZ)
{
    struct Row {
        CVector3 direction;
        float heading;
    };
    const float h = std::sqrt(0.5f);
    const Row rows[] = {
        {{1, 0, 0}, 90},     {{0, 0, -1}, 180},  {{-1, 0, 0}, 270}, {{0, 0, 1}, 360},
        {{h, 0, -h}, 135},   {{-h, 0, h}, 315},  {{h, 0, h}, 45},
        // A direction a rounding error longer than one: the arccos stays
        // defined.
        {{1.0000001f, 0, 0}, 90}, {{-1.0000001f, 0, 0}, 270},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.heading);
        const float heading = headingAngle(row.direction);
        EXPECT_NEAR(heading, row.heading, 1e-3f);
        EXPECT_GT(heading, 0.0f);
        EXPECT_LE(heading, 360.0f + 1e-3f);
    }
}

TEST(Steering, AlignTurnsTheShorterWayRound)
{
    gametest::ScriptedAccess access;
    SteeringSettings s = unlimited();
    // The turning speed equals the angle inside the slow-down range.
    s.AngularSpeed = 40;
    s.Rotate_SlowDownRange = 40;
    // Yaw 10 towards a heading of 350: -20, not +340.
    access.rotation = CVector3(0, 10, 0);
    SteeringOutput out;
    align(access, 0, 350, s, out);
    expectVector(out.angular, 0, -20, 0);
    expectVector(out.linear, 0, 0, 0);

    // Both angles: the turning speed is split along the differences of the
    // pitch (3) and the yaw (-4); the roll takes no part.
    access.rotation = CVector3(357, 4, 77);
    align(access, 0, 0, s, out);
    expectVector(out.angular, 3, -4, 0);

    // Inside the stop range nothing is wanted: the current turn is braked.
    access.rotation = CVector3(0, 0, 0);
    access.lookSpeed = CVector3(0, 6, 0);
    s.Rotate_TimeToTarget = 2;
    align(access, 0.5f, 0, s, out);
    expectVector(out.angular, 0, -3, 0);

    // The angular limit applies above it.
    s.AngularMaxAcceleration = 1;
    align(access, 0, 90, s, out);
    EXPECT_NEAR(out.angular.length(), 1.0f, 1e-5f);
}

TEST(Steering, AngleDifferencesWrapBitForBitAsTheRemainderByATurn)
{
    // The reduction by the library's remainder, then one turn added or
    // taken away.
    const auto byRemainder = [](float degrees) {
        float r = std::fmod(degrees, 360.0f);
        if (r < -180.0f)
            r += 360.0f;
        if (r > 180.0f)
            r -= 360.0f;
        return r;
    };
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> xs = {0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), 1e9f,
                             -7777.25f};
    // The floats next to the turn's and half turn's bounds, both signs.
    for (float bound : {180.0f, 360.0f, 540.0f, 720.0f}) {
        float below = bound, above = bound;
        for (int i = 0; i < 8; ++i) {
            for (float x : {below, above})
                xs.insert(xs.end(), {x, -x});
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, inf);
        }
    }
    std::mt19937 random(11);
    std::uniform_real_distribution<float> any(-1500.0f, 1500.0f);
    for (int i = 0; i < 2000; ++i)
        xs.push_back(any(random));
    for (float x : xs) {
        const float ours = wrapAngleDifference(x), expected = byRemainder(x);
        EXPECT_TRUE(std::memcmp(&ours, &expected, sizeof ours) == 0 || (std::isnan(ours) && std::isnan(expected)))
            << "x = " << x << ": " << ours << " against " << expected;
    }
}

TEST(Steering, ArrivalSpeedFallsInsideTheSlowDownRadiusAndStopsAtTheStopRadius)
{
    struct Row {
        float distance;
        float speed;
        bool arrived;
    };
    const Row rows[] = {{0.5f, 0, true}, {1, 0.5f, false}, {2, 1, false}, {4, 2, false}, {6, 2, false}};
    SteeringSettings s = unlimited();
    s.StopRadius = 1;
    s.SlowDownRadius = 4;
    s.Speed = 2;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        gametest::ScriptedAccess access;
        access.position = CVector3(1, 0, 1);
        access.forward = CVector3(0, 0, 3);
        const CVector3 target(1 + row.distance, 0, 1);
        // Along the facing, not towards the target.
        EXPECT_EQ(arriveOnHeading(access, target, s), row.arrived);
        ASSERT_EQ(access.moves.size(), 1u);
        expectVector(access.moves[0], 0, 0, row.speed);
        SteeringOutput out;
        EXPECT_EQ(arrive(access, target, s, out), row.arrived);
        expectVector(out.linear, row.speed, 0, 0);
    }
}

TEST(Steering, ArriveCancelsTheVelocityOnTheTargetWithinTheAccelerationLimit)
{
    gametest::ScriptedAccess access;
    access.velocity = CVector3(1, 0, 0);
    SteeringSettings s = unlimited();
    s.TimeToTarget = 0.5f;
    SteeringOutput out;
    EXPECT_TRUE(arrive(access, CVector3(0.01f, 0, 0), s, out));
    expectVector(out.linear, -2, 0, 0);

    // Clamped when the needed acceleration reaches the limit.
    s.Acceleration = 2;
    arrive(access, CVector3(0.01f, 0, 0), s, out);
    expectVector(out.linear, -2, 0, 0);
    s.Acceleration = 0.5f;
    arrive(access, CVector3(0.01f, 0, 0), s, out);
    expectVector(out.linear, -0.5f, 0, 0);

    // With the height ignored a target straight above is reached.
    access.velocity = CVector3(0, 0, 0);
    s.SetYToZero = 1;
    EXPECT_TRUE(arrive(access, CVector3(0, 5, 0), s, out));
    s.SetYToZero = 0;
    EXPECT_FALSE(arrive(access, CVector3(0, 5, 0), s, out));
}

TEST(Steering, SeekFleeAndMatchVelocity)
{
    gametest::ScriptedAccess access;
    access.position = CVector3(1, 2, 3);
    access.velocity = CVector3(0, 1, 0);
    SteeringSettings s;
    s.Acceleration = 3;
    SteeringOutput out;
    seek(access, CVector3(1, 2, 13), s, out);
    expectVector(out.linear, 0, 0, 3);
    // The height counts for both, SetYToZero or not.
    s.SetYToZero = 1;
    flee(access, CVector3(1, 12, 3), s, out);
    expectVector(out.linear, 0, -3, 0);
    s.TimeToTarget = 2;
    s.Acceleration = 100;
    matchVelocity(access, CVector3(4, 1, 0), s, out);
    expectVector(out.linear, 2, 0, 0);
    expectVector(out.angular, 0, 0, 0);
}

TEST(Steering, PredictionLooksAheadAtMostTheMaximumTime)
{
    gametest::ScriptedAccess access;
    const CVector3 target(10, 0, 0), moving(0, 0, 1);
    // At rest: the full time.
    expectVector(predictPosition(access, target, moving, 3), 10, 0, 3);
    // Fast enough to get there in 2 seconds.
    access.velocity = CVector3(5, 0, 0);
    expectVector(predictPosition(access, target, moving, 3), 10, 0, 2);
}

TEST(Steering, FaceTurnsTowardsThePointAndFaceForwardAlongTheTravel)
{
    gametest::ScriptedAccess access;
    SteeringSettings s = unlimited();
    s.AngularSpeed = 40;
    s.Rotate_SlowDownRange = 180;
    const CVector3 untouched(7, 7, 7);
    SteeringOutput out;
    out.angular = untouched;
    // The target where the entity stands: nothing written.
    access.position = CVector3(3, 0, 3);
    face(access, CVector3(3, 0, 3), s, out);
    expectVector(out.angular, 7, 7, 7);

    // Towards -z: heading 180 from a yaw of 90, at 40 / 180 of the
    // difference per degree.
    access.rotation = CVector3(0, 90, 0);
    face(access, CVector3(3, 0, -10), s, out);
    expectVector(out.angular, 0, 20, 0);
    // Travelling towards -z (the fall takes no part) turns the same way.
    access.velocity = CVector3(0, -5, -2);
    faceForward(access, s, out);
    expectVector(out.angular, 0, 20, 0);

    // From a yaw of 10 a target at the heading 350 is turned to by -20.
    const float a = 10.0f * 3.14159265f / 180.0f;
    const CVector3 towards350(3 - std::sin(a), 0, 3 + std::cos(a));
    ASSERT_NEAR(headingAngle(steeringUnitOf(towards350 - access.position)), 350.0f, 1e-3f);
    access.rotation = CVector3(0, 10, 0);
    s.Rotate_SlowDownRange = 40;
    face(access, towards350, s, out);
    expectVector(out.angular, 0, -20, 0, 1e-3f);

    // Without travel the running turn is braked.
    access.velocity = CVector3(0.005f, 3, 0.005f);
    access.lookSpeed = CVector3(0, 10, 0);
    faceForward(access, s, out);
    expectVector(out.angular, 0, -10, 0);
    access.lookSpeed = CVector3(0, 0, 0);
}

TEST(Steering, AvoidObstacleReportsTheUrgencyAndAPointOffTheSurface)
{
    gametest::ScriptedAccess access;
    access.position = CVector3(1, 0, 0);
    access.velocity = CVector3(0, 0, 5);
    CVector3 point(9, 9, 9);
    EXPECT_EQ(avoidObstacle(access, 8, 0.5f, point), 0.0f);
    expectVector(point, 9, 9, 9);
    ASSERT_EQ(access.rays.size(), 1u);
    expectVector(access.rays[0].direction, 0, 0, 1);
    EXPECT_EQ(access.rays[0].length, 8.0f);

    access.hitDistance = 2;
    access.hitNormal = CVector3(-1, 0, 0);
    EXPECT_NEAR(avoidObstacle(access, 8, 0.5f, point), 0.75f, 1e-6f);
    expectVector(point, 0.5f, 0, 2);
}

// Every function for one access object and settings; false when an output
// is not finite.
bool allOutputsFinite(gametest::ScriptedAccess& access, const SteeringSettings& s, const CVector3& target,
                      float lookAhead, float maxPrediction)
{
    SteeringOutput out;
    bool ok = true;
    seek(access, target, s, out);
    ok = ok && finite(out.linear);
    flee(access, target, s, out);
    ok = ok && finite(out.linear);
    arrive(access, target, s, out);
    ok = ok && finite(out.linear);
    access.moves.clear();
    arriveOnHeading(access, target, s);
    ok = ok && access.moves.size() == 1 && finite(access.moves[0]);
    matchVelocity(access, target, s, out);
    ok = ok && finite(out.linear);
    ok = ok && finite(predictPosition(access, target, access.velocity, maxPrediction));
    align(access, target.x, target.z, s, out);
    ok = ok && finite(out.angular);
    face(access, target, s, out);
    ok = ok && finite(out.angular);
    faceForward(access, s, out);
    ok = ok && finite(out.angular);
    CVector3 point;
    ok = ok && std::isfinite(avoidObstacle(access, lookAhead, 0.5f, point)) && finite(point);
    return ok;
}

TEST(Steering, ZeroAndNegativeTimesRadiiAndRangesGiveFiniteOutputs)
{
    struct Row {
        const char* name;
        float SteeringSettings::*field;
        float value;
    };
    const Row rows[] = {
        {"TimeToTarget 0", &SteeringSettings::TimeToTarget, 0},
        {"TimeToTarget -1", &SteeringSettings::TimeToTarget, -1},
        {"Rotate_TimeToTarget 0", &SteeringSettings::Rotate_TimeToTarget, 0},
        {"Rotate_TimeToTarget -1", &SteeringSettings::Rotate_TimeToTarget, -1},
        {"SlowDownRadius 0", &SteeringSettings::SlowDownRadius, 0},
        {"SlowDownRadius -1", &SteeringSettings::SlowDownRadius, -1},
        {"Rotate_SlowDownRange 0", &SteeringSettings::Rotate_SlowDownRange, 0},
        {"Rotate_SlowDownRange -1", &SteeringSettings::Rotate_SlowDownRange, -1},
        {"StopRadius 0", &SteeringSettings::StopRadius, 0},
        {"Rotate_StopRange 0", &SteeringSettings::Rotate_StopRange, 0},
        {"Acceleration 0", &SteeringSettings::Acceleration, 0},
        {"Acceleration -1", &SteeringSettings::Acceleration, -1},
        {"AngularMaxAcceleration 0", &SteeringSettings::AngularMaxAcceleration, 0},
        {"AngularMaxAcceleration -1", &SteeringSettings::AngularMaxAcceleration, -1},
    };
    // The entity on the target, at rest and unturned, is where the rules
    // divide zero by zero; moving and away from it they divide by zero.
    struct Place {
        CVector3 target;
        CVector3 velocity;
        CVector3 lookSpeed;
    };
    const Place places[] = {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{3, 1, -4}, {1, 0, 2}, {0, 30, 0}}};
    for (const Row& row : rows) {
        for (const Place& place : places) {
            SCOPED_TRACE(row.name);
            SteeringSettings s;
            s.*row.field = row.value;
            gametest::ScriptedAccess access;
            access.velocity = place.velocity;
            access.lookSpeed = place.lookSpeed;
            access.angularVelocity = place.lookSpeed;
            EXPECT_TRUE(allOutputsFinite(access, s, place.target, 8, 1));
        }
    }
    // No look-ahead and no prediction time.
    for (float none : {0.0f, -1.0f}) {
        gametest::ScriptedAccess access;
        access.velocity = CVector3(0, 0, 2);
        access.hitDistance = 0;
        CVector3 point(1, 2, 3);
        EXPECT_EQ(avoidObstacle(access, none, 0.5f, point), 0.0f);
        expectVector(point, 1, 2, 3);
        expectVector(predictPosition(access, CVector3(5, 0, 0), CVector3(1, 0, 0), none), 5, 0, 0);
    }

    // A time of 0 makes the difference up at once: the limit along it.
    gametest::ScriptedAccess access;
    access.velocity = CVector3(0, 0, 1);
    SteeringSettings s;
    s.TimeToTarget = 0;
    s.Acceleration = 6;
    SteeringOutput out;
    matchVelocity(access, CVector3(0, 0, 1.000001f), s, out);
    expectVector(out.linear, 0, 0, 6);
    matchVelocity(access, CVector3(0, 0, 1), s, out);
    expectVector(out.linear, 0, 0, 0);
}

TEST(Steering, RandomFiniteSettingsIncludingZerosGiveFiniteOutputs)
{
    std::mt19937 generator(104);
    std::uniform_real_distribution<float> any(-50.0f, 50.0f);
    std::uniform_int_distribution<int> pick(0, 3);
    // A quarter of the draws are exact zeros, another one tiny values.
    auto draw = [&] {
        switch (pick(generator)) {
        case 0: return 0.0f;
        case 1: return any(generator) * 1e-30f;
        default: return any(generator);
        }
    };
    auto vector = [&] { return CVector3(draw(), draw(), draw()); };
    for (int i = 0; i < 2000; ++i) {
        SteeringSettings s;
        for (float* f : {&s.StopRadius, &s.SlowDownRadius, &s.TimeToTarget, &s.Rotate_StopRange,
                         &s.Rotate_SlowDownRange, &s.Rotate_TimeToTarget, &s.Speed, &s.AngularSpeed,
                         &s.Acceleration, &s.AngularMaxAcceleration})
            *f = draw();
        s.SetYToZero = static_cast<uint8_t>(i & 1);
        gametest::ScriptedAccess access;
        access.position = vector();
        access.velocity = vector();
        access.rotation = vector() * 10.0f;
        access.forward = vector();
        access.lookSpeed = vector();
        access.angularVelocity = vector();
        access.hitDistance = std::fabs(draw());
        access.hitNormal = vector();
        ASSERT_TRUE(allOutputsFinite(access, s, i % 5 ? vector() : access.position, draw(), draw())) << i;
    }
}

} // namespace
