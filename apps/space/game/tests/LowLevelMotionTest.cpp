/*
 * Checks how a steering module turns a target position and a set of limits into a walk velocity
 * and a look speed for one entity. Each test spawns a walker, gives the module its inputs, calls
 * think by hand and reads the last self-move from the world object and the look speed from the AI
 * controller. No physics runs in between, so a test that needs the entity to move on writes the
 * velocity back itself. The limits come from class descriptions, so zero and negative values are
 * tested along with the normal ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/AIControllerClass.h"
#include "ai/LowLevelMotionControl.h"
#include "ai/WalkInfo.h"
#include "core/LogCapture.h"
#include "math/Vector.h"
#include "support/DescribedMembers.h"
#include "support/FixedValue.h"
#include "support/MotionWorld.h"

using namespace QelGame;

namespace {

bool finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// MotionWorld is the first base, so its monster class exists by the time the constructor adds the
// module to it.
struct LowLevelMotionTest : gametest::MotionWorld, ::testing::Test {
    LowLevelMotionTest()
    {
        motion = new LowLevelMotionControl(monsters);
        motion->setName(u"motion");
        monsters->registerModul(motion);
    }
    // Also points body at the new monster's controller, so after a second call body no longer
    // belongs to the first walker.
    EntityInstance* walker()
    {
        EntityInstance* monster = spawnWalker();
        body = bodyOf(monster);
        return monster;
    }

    LowLevelMotionControl* motion;
    // Null until walker() has been called; tests that use it must spawn first.
    CAIControllerClass* body = nullptr;
};

TEST_F(LowLevelMotionTest, DefaultsDescribedFilledAndTheArriveDistance)
{
    // The defaults are read with no entity at all, so fillMotionLimits must accept null.
    QelAI::SteeringSettings limits;
    walkInfo->fillMotionLimits(nullptr, limits);
    const float filled[] = {limits.StopRadius,         limits.SlowDownRadius,      limits.TimeToTarget,
                            limits.Rotate_StopRange,   limits.Rotate_SlowDownRange, limits.Rotate_TimeToTarget,
                            limits.JumpImpulse,        limits.Speed,               limits.AngularSpeed,
                            limits.Acceleration,       limits.AngularMaxAcceleration};
    // The values stand in the same order as the fields listed in filled; the loop compares the two
    // by position only.
    const float expected[] = {1, 0.5f, 0.1f, 5, 40, 0.1f, 15.625f, 2, 180, 6, 64};
    for (int i = 0; i < 11; ++i)
        EXPECT_FLOAT_EQ(filled[i], expected[i]) << "field " << i;

    EXPECT_EQ(gametest::describedDefault(LowLevelMotionControl::classNumber, "StopRadius"), "1.000000");
    EXPECT_EQ(gametest::describedDefault(LowLevelMotionControl::classNumber, "JumpImpulse"), "15.625000");
    EXPECT_EQ(gametest::describedDefault(LowLevelMotionControl::classNumber, "AddOwnRadiusToArriveRadius"), "1");
    const std::vector<std::string> keys = gametest::describedKeys(LowLevelMotionControl::classNumber);
    const std::vector<std::string> own = {"TargetPosition", "TargetRadius", "StopRadius", "SlowDownRadius",
                                          "TimeToTarget", "Rotate_StopRange", "Rotate_SlowDownRange",
                                          "Rotate_TimeToTarget", "JumpImpulse", "Speed", "FaceTarget",
                                          "AngularSpeed", "Acceleration", "AngularMaxAcceleration", "SetYToZero",
                                          "AddOwnRadiusToArriveRadius", "ArrivedCalcedDistance", "Arrived"};
    // Stops the test if there are too few keys, because keys.end() minus the size of own would
    // otherwise point before the start of the vector.
    ASSERT_GE(keys.size(), own.size());
    // Only the tail is compared: keys described by base classes come first and may change without
    // touching this test, while the module's own must be last and in this order.
    EXPECT_EQ(std::vector<std::string>(keys.end() - static_cast<long>(own.size()), keys.end()), own);

    // 1 + the entity's radius of 0.5; the target's radius adds.
    EntityInstance* monster = walker();
    EXPECT_FLOAT_EQ(motion->getArrivedCalcedDistance(monster), 1.5f);
    motion->setTargetRadius(fixed(0.25f));
    EXPECT_FLOAT_EQ(motion->getArrivedCalcedDistanceSource()->getValue(monster), 1.75f);
    // A null source takes the target's radius out of the sum again, leaving only the entity's own
    // radius to be switched off below.
    motion->setTargetRadius(nullptr);
    motion->setAddOwnRadiusToArriveRadius(false);
    EXPECT_FLOAT_EQ(motion->getArrivedCalcedDistance(monster), 1.0f);
}

TEST_F(LowLevelMotionTest, InsideTheArriveDistanceTheWalkIsBrakedWithinTheAccelerationAndArrived)
{
    EntityInstance* monster = walker();
    auto* world = worldOf(monster);
    // At 0.5 from the origin the target is well within the arrive distance of 1.5.
    motion->setTargetPosition(fixed(CVector3(0.5f, 0, 0)));
    body->setMoveVector(CVector3(1, 0, 0));
    world->velocity = CVector3(1, 0, 0);
    // Arrival is a question of distance alone: it is already true while the entity still moves at
    // 1.
    EXPECT_TRUE(motion->getArrivedSource()->getValue(monster));
    // (0 - 1) / 0.1 = -10 is cut to the acceleration 6: 1 - 0.6.
    motion->think(monster, 0.1);
    gametest::expectNear(world->selfMoves.back(), CVector3(0.4f, 0, 0));
    // The rest, -4 within the limit, is taken in one more step.
    world->velocity = world->selfMoves.back();
    motion->think(monster, 0.1);
    gametest::expectNear(world->selfMoves.back(), CVector3(0, 0, 0));
    EXPECT_TRUE(motion->isArrived(monster));
}

// Unlike the braking on arrival, a speed of zero is not held to the acceleration: the walk drops
// from 1 to 0 in one step, where the limit of 6 would allow only 0.6.
TEST_F(LowLevelMotionTest, SpeedZeroOnlyTurnsAndCutsTheWalkAtOnce)
{
    EntityInstance* monster = walker();
    auto* world = worldOf(monster);
    motion->setTargetPosition(fixed(CVector3(-5, 0, 0)));
    motion->setSpeed(fixed(0.0f));
    motion->setFaceTarget(fixed(false));
    body->setMoveVector(CVector3(1, 0, 0));
    world->velocity = CVector3(1, 0, 0);
    motion->think(monster, 0.1);
    gametest::expectNear(world->selfMoves.back(), CVector3(0, 0, 0));
    // Towards -x is a yaw of -90 from 0: the turn starts at the angular
    // limit 64 for 0.1 s, also with FaceTarget off.
    gametest::expectNear(body->getLookSpeed(), CVector3(0, -6.4f, 0));
}

TEST_F(LowLevelMotionTest, WithoutFacingOrWithoutDistanceTheLookSpeedIsOnlyLimited)
{
    struct Row {
        const char* name;
        CVector3 target;
        bool faceTarget;
        CVector3 lookBefore;
        CVector3 lookAfter;
    };
    const Row rows[] = {
        {"FaceTarget off", CVector3(0, 0, 20), false, CVector3(0, 300, 0), CVector3(0, 180, 0)},
        {"target 0.00005 away", CVector3(0.00005f, 0, 0), true, CVector3(0, 50, 0), CVector3(0, 50, 0)},
    };
    // Neither row gives a direction to face, so the look speed from before is kept and merely cut
    // to the angular speed of 180: 300 becomes 180, and 50 stays as it is.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh walker for each row keeps the look speed of one row out of the next.
        EntityInstance* monster = walker();
        motion->setTargetPosition(fixed(row.target));
        motion->setFaceTarget(fixed(row.faceTarget));
        body->setLookSpeed(row.lookBefore);
        motion->think(monster, 0.1);
        gametest::expectNear(body->getLookSpeed(), row.lookAfter);
    }
}

// The target is 5 straight above. With the height left out the steering sees a distance of 0 and
// stops, while isArrived still measures 5 against 1.5 and says no, so the two can disagree.
TEST_F(LowLevelMotionTest, SetYToZeroArrivesBelowATargetAboveButArrivedMeasuresInThreeAxes)
{
    for (bool flat : {true, false}) {
        SCOPED_TRACE(flat);
        EntityInstance* monster = walker();
        auto* world = worldOf(monster);
        motion->setTargetPosition(fixed(CVector3(0, 5, 0)));
        motion->setSetYToZero(fixed(flat));
        motion->think(monster, 0.1);
        // Flat: arrived, nothing to steer; else it climbs towards it.
        EXPECT_EQ(world->selfMoves.back().length() == 0.0f, flat);
        EXPECT_FALSE(motion->isArrived(monster));
    }
}

// Limits from class descriptions may be 0 or negative; what reaches the
// movement module (the world object's self-moves and the look speed) stays
// finite and within the speed limits.
TEST_F(LowLevelMotionTest, ZeroAndNegativeLimitsGiveFiniteMotion)
{
    struct Row {
        float timeToTarget, rotateTimeToTarget, slowDownRadius, rotateSlowDownRange, speed;
    };
    const Row rows[] = {
        {0, 0.1f, 0.5f, 40, 2},   {-1, 0.1f, 0.5f, 40, 2}, {0.1f, 0, 0.5f, 40, 2},  {0.1f, -1, 0.5f, 40, 2},
        {0.1f, 0.1f, 0, 40, 2},   {0.1f, 0.1f, -2, 40, 2}, {0.1f, 0.1f, 0.5f, 0, 2}, {0.1f, 0.1f, 0.5f, -5, 2},
        {0, 0, 0, 0, 2},          {-1, -1, -1, -1, 2},     {-1, -1, -1, -1, -3},
    };
    // One target at the entity's own place, one within the arrive distance, one that needs a half
    // turn, and one straight up, which has no horizontal direction.
    const CVector3 targets[] = {CVector3(0, 0, 0), CVector3(0.3f, 0, 0), CVector3(0, 0, -20), CVector3(0, 7, 0)};
    for (const Row& row : rows) {
        for (const CVector3& target : targets) {
            SCOPED_TRACE(testing::Message() << row.timeToTarget << " " << row.rotateTimeToTarget << " "
                                            << row.slowDownRadius << " " << row.rotateSlowDownRange << " "
                                            << row.speed << " to " << target.x << "," << target.y << ","
                                            << target.z);
            EntityInstance* monster = walker();
            auto* world = worldOf(monster);
            motion->setTimeToTarget(fixed(row.timeToTarget));
            motion->setRotate_TimeToTarget(fixed(row.rotateTimeToTarget));
            motion->setSlowDownRadius(fixed(row.slowDownRadius));
            motion->setRotate_SlowDownRange(fixed(row.rotateSlowDownRange));
            motion->setSpeed(fixed(row.speed));
            motion->setTargetPosition(fixed(target));
            // The entity starts with a walk and a turn so that braking has something to work on;
            // from rest, a division by a zero time might not show.
            world->velocity = CVector3(0.5f, 0, 0.5f);
            body->setLookSpeed(CVector3(0, 30, 0));
            // The look speed left by one think is the start of the next, so a bad value could
            // first appear in a later step.
            for (int i = 0; i < 3; ++i) {
                motion->think(monster, 0.1);
                const CVector3 walk = world->selfMoves.back();
                const CVector3 look = body->getLookSpeed();
                // Ends the test at the first value that isn't finite, since later steps would only
                // carry it on.
                ASSERT_TRUE(finite(walk) && finite(look));
                // A negative speed counts as 0, so the row with -3 allows no walk at all. The
                // small addition covers rounding in the length.
                EXPECT_LE(walk.length(), std::max(row.speed, 0.0f) + 1e-5f);
                EXPECT_LE(look.length(), 180.0f + 1e-3f);
            }
        }
    }
}

TEST_F(LowLevelMotionTest, TheWalkVelocityReadsBackAsSetForAStandingWalker)
{
    EntityInstance* monster = walker();
    const CVector3 walk(1.25f, 0, -0.5f);
    body->setMoveVector(walk);
    // The tolerance is 0: the vector must come back bit for bit, with no turning or scaling on the
    // way.
    gametest::expectNear(body->getSelfMove(), walk, 0);
    gametest::expectNear(worldOf(monster)->selfMoves.back(), walk, 0);
}

TEST_F(LowLevelMotionTest, AClassWithoutAIControllerIsSkippedWithOneLine)
{
    GameEntity* rocks = makeGameClass(u"Rock");
    auto* still = new LowLevelMotionControl(rocks);
    rocks->registerModul(still);
    // Capturing starts before the first think, because that is the call expected to write the
    // line.
    testsupport::LogCapture log;
    EntityInstance* a = spawnInstance(rocks);
    EntityInstance* b = spawnInstance(rocks);
    still->think(a, 0.1);
    still->think(b, 0.1);
    EXPECT_FALSE(still->isArrived(a));
    // Three calls on two entities leave a single line, so the notice is given once for the module
    // and not for each entity or frame. Otherwise a wrongly set up class would fill the log.
    EXPECT_EQ(log.countContaining("has no AI controller"), 1);
}

} // namespace
