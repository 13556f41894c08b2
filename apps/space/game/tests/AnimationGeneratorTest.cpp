/*
 * Checks how the animation generator sorts an entity's movement, turning, ground contact and
 * action into a numbered motion kind, and which walk info outputs and sensor notifications a
 * change of kind fires. Tests set these inputs on the walker's AI controller, the ground and the
 * generator, then either ask for the kind directly or tick the world and compare the firings.
 * Watching has to begin before the events of interest, and reading the firings empties the log, so
 * each comparison covers what happened since the previous one. Further tests cover death, saving
 * and loading, think references and a class that lacks the needed parts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/AIControllerClass.h"
#include "ai/AnimationGenerator.h"
#include "ai/WalkInfo.h"
#include "core/LogCapture.h"
#include "event/EventSource.h"
#include "io/XmlDocument.h"
#include "math/Vector.h"
#include "support/FiringLog.h"
#include "support/MotionWorld.h"

using namespace QelGame;

namespace {

struct AnimationGeneratorTest : gametest::MotionWorld, ::testing::Test {
    // Every walk info output and the sensor's notify output (with the id)
    // in the state world's firing log.
    void watchOutputs()
    {
        // The index pairs an output with its name, so kOutputNames must follow the order of the
        // walk info's outputs; a name out of place would make the firing checks report the wrong
        // event.
        for (int i = 0; i < WalkInfo::outputCount; ++i)
            log.watch(walkInfo->getOutput(i), generator, kOutputNames[i]);
        log.watch(sensor->getNotifySource(), generator, "notify");
    }
    // The firings since the last call, a notification as its id.
    std::vector<std::string> fired()
    {
        std::vector<std::string> out;
        for (const gametest::Firing& f : log.firings) {
            // A notification carries its id as the first number; at() throws if the firing has
            // none.
            if (f.source == "notify")
                out.push_back(std::to_string(static_cast<int>(f.numbers.at(0))));
            else if (f.source.find(" enter") == std::string::npos && f.source.find(" exit") == std::string::npos)
                out.push_back(f.source);
        }
        // Emptying the log here lets a test call fired() merely to discard what its setup caused.
        log.firings.clear();
        return out;
    }
    EntityInstance* walker()
    {
        EntityInstance* monster = spawnWalker();
        body = bodyOf(monster);
        return monster;
    }

    // The 13 begins come first and the 13 ends follow in the same order, so an end stands 13
    // places after its begin: MoveForwardBegin is 0 and MoveForwardEnd 13. Die is 26 and the
    // action and sleep outputs fill 27 to 32. A missing name would leave a null pointer at the end
    // of the array.
    static constexpr const char* kOutputNames[WalkInfo::outputCount] = {
        "MoveForwardBegin", "MoveBackwardBegin", "MoveLeftBegin",  "MoveRightBegin", "RunForwardBegin",
        "RunBackwardBegin", "RunLeftBegin",      "RunRightBegin",  "InAirBegin",     "JumpBegin",
        "TurnRightBegin",   "TurnLeftBegin",     "IdleBegin",      "MoveForwardEnd", "MoveBackwardEnd",
        "MoveLeftEnd",      "MoveRightEnd",      "RunForwardEnd",  "RunBackwardEnd", "RunLeftEnd",
        "RunRightEnd",      "InAirEnd",          "JumpEnd",        "TurnRightEnd",   "TurnLeftEnd",
        "IdleEnd",          "Die",               "Attack",         "Hurt",           "Threaten",
        "Sleep",            "StartSleep",        "StopSleep"};
    // Points to the controller of the latest walker() and is null before the first call. A test
    // with several walkers steers the last one through it.
    CAIControllerClass* body = nullptr;
};

TEST_F(AnimationGeneratorTest, TheWalkInfoOutputsAreItsChildrenInDeclarationOrder)
{
    const std::vector<EventSource*> byGetter = {
        walkInfo->getMoveForwardBegin(), walkInfo->getMoveBackwardBegin(), walkInfo->getMoveLeftBegin(),
        walkInfo->getMoveRightBegin(),   walkInfo->getRunForwardBegin(),   walkInfo->getRunBackwardBegin(),
        walkInfo->getRunLeftBegin(),     walkInfo->getRunRightBegin(),     walkInfo->getInAirBegin(),
        walkInfo->getJumpBegin(),        walkInfo->getTurnRightBegin(),    walkInfo->getTurnLeftBegin(),
        walkInfo->getIdleBegin(),        walkInfo->getMoveForwardEnd(),    walkInfo->getMoveBackwardEnd(),
        walkInfo->getMoveLeftEnd(),      walkInfo->getMoveRightEnd(),      walkInfo->getRunForwardEnd(),
        walkInfo->getRunBackwardEnd(),   walkInfo->getRunLeftEnd(),        walkInfo->getRunRightEnd(),
        walkInfo->getInAirEnd(),         walkInfo->getJumpEnd(),           walkInfo->getTurnRightEnd(),
        walkInfo->getTurnLeftEnd(),      walkInfo->getIdleEnd(),           walkInfo->getDie(),
        walkInfo->getAttack(),           walkInfo->getHurt(),              walkInfo->getThreaten(),
        walkInfo->getSleep(),            walkInfo->getStartSleep(),        walkInfo->getStopSleep()};
    // Asserted rather than expected, because the loop below indexes the children up to 32.
    ASSERT_EQ(walkInfo->getModulCount(), 33);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(walkInfo->getModul(i), byGetter[static_cast<size_t>(i)]) << kOutputNames[i];
    // The motion kinds' hooks and the actions.
    EXPECT_EQ(walkInfo->getMotionBegin(0), walkInfo->getIdleBegin());
    EXPECT_EQ(walkInfo->getMotionEnd(5), walkInfo->getTurnLeftEnd());
    EXPECT_EQ(walkInfo->getMotionBegin(7), walkInfo->getInAirBegin());
    EXPECT_EQ(walkInfo->getMotionEnd(11), walkInfo->getRunRightEnd());
    // Kind 12, the death kind, has no begin output; Die is fired for it instead.
    EXPECT_EQ(walkInfo->getMotionBegin(12), nullptr);
    EXPECT_EQ(walkInfo->getActionOutput(4), walkInfo->getSleep());
    EXPECT_EQ(walkInfo->getActionOutput(5), nullptr);
}

TEST_F(AnimationGeneratorTest, TheMotionIsSortedIntoKinds)
{
    // A motion whose normalised forward part is exactly the cosine of 45
    // degrees.
    const CVector3 diagonal(0.707106829f, 0, 0.70710677f);
    CVector3 check = diagonal;
    check.normalize();
    // Guards the test data: the rows meant to hit a limit prove something only if the float
    // results equal that limit bit for bit.
    ASSERT_EQ(check.z, AnimationGenerator::forwardCosine);
    ASSERT_EQ(CVector3(0, 0, 0.1f).length(), 0.1f);
    struct Row {
        const char* name;
        CVector3 walk;
        bool onGround;
        float yawSpeed;
        int action;
        int kind;
    };
    // The diagonal row sits exactly on the cosine, which does not count as forward, and its
    // positive x gives right, 4. Straight up has neither a forward nor a sideways part and falls
    // to left, 3. Turning on the spot shares the sideways kinds: a yaw speed of 5.5 gives 4 and
    // -5.5 gives 3, while exactly 5 or -5 still stands.
    const Row rows[] = {
        {"a speed equal to MinMoveSpeed stands", CVector3(0, 0, 0.1f), true, 0, 0, 0},
        {"forward", CVector3(0, 0, 1), true, 0, 0, 1},
        {"backward", CVector3(0, 0, -1), true, 0, 0, 2},
        {"left", CVector3(-1, 0, 0), true, 0, 0, 3},
        {"right", CVector3(1, 0, 0), true, 0, 0, 4},
        {"a dot product of exactly 0.70710677 is sideways", diagonal, true, 0, 0, 4},
        {"e = 0 gives left", CVector3(0, 1, 0), true, 0, 0, 3},
        {"yaw speed exactly MinTurnSpeed", CVector3(0, 0, 0), true, 5, 0, 0},
        {"yaw speed exactly -MinTurnSpeed", CVector3(0, 0, 0), true, -5, 0, 0},
        {"turning right", CVector3(0, 0, 0), true, 5.5f, 0, 4},
        {"turning left", CVector3(0, 0, 0), true, -5.5f, 0, 3},
        {"off the ground", CVector3(0, 0, 0), false, 0, 0, 7},
        {"an action wins over motion and ground", CVector3(0, 0, 1), false, 40, 2, 0},
    };
    EntityInstance* monster = walker();
    auto* world = worldOf(monster);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one monster, so each row sets every input again; otherwise the values of
        // the row before would leak into it.
        body->setMoveVector(row.walk);
        world->ground.onGround = row.onGround;
        body->setLookSpeed(CVector3(0, row.yawSpeed, 0));
        generator->setDefaultAnimation(monster, row.action);
        EXPECT_EQ(generator->classify(monster), row.kind);
    }
    // Running, with a RunSpeed linked: the fast kinds.
    generator->setDefaultAnimation(monster, 0);
    world->ground.onGround = true;
    // The same speed of 1 gave kinds 1 to 4 while no run speed was linked. With a limit of 0.5 it
    // gives the matching kind plus 7: forward goes from 1 to 8, right from 4 to 11.
    generator->setRunSpeed(fixed(0.5f));
    const std::pair<CVector3, int> fast[] = {
        {CVector3(0, 0, 1), 8}, {CVector3(0, 0, -1), 9}, {CVector3(-1, 0, 0), 10}, {CVector3(1, 0, 0), 11}};
    for (const auto& [walk, kind] : fast) {
        body->setMoveVector(walk);
        EXPECT_EQ(generator->classify(monster), kind);
    }
}

TEST_F(AnimationGeneratorTest, AChangeFiresOneEndAndOneBeginWithTheirNotificationsAndDeathOnlyDie)
{
    watchOutputs();
    EntityInstance* monster = walker();
    tick(0.1);
    // A new walker already counts as idle, so standing still is no change and IdleBegin does not
    // fire.
    EXPECT_TRUE(fired().empty());
    body->setMoveVector(CVector3(0, 0, 1));
    tick(0.1);
    // The old kind ends before the new one begins, and each output is followed directly by its own
    // notification: 1041 for the end of idle, 1018 for the start of walking forward.
    EXPECT_EQ(fired(), (std::vector<std::string>{"IdleEnd", "1041", "MoveForwardBegin", "1018"}));
    gametest::expectNear(sensor->getEventDirection(monster), CVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(sensor->getEventStrength(monster), 1.0f);
    tick(0.1);
    EXPECT_TRUE(fired().empty());

    // Killed: the sensor hears of the hit (1008), the class of the death
    // (notification 0): the old kind ends, then only Die.
    rules->hurtNoSource(monster, 1000000, 0);
    ASSERT_TRUE(rules->isDead(monster));
    EXPECT_EQ(generator->getAnimationState(monster), 12);
    const std::vector<std::string> death = fired();
    // Asserted so that begin() + 4 below stays inside the vector.
    ASSERT_GE(death.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(death.begin(), death.begin() + 4),
              (std::vector<std::string>{"1008", "MoveForwardEnd", "1032", "Die"}));
    // Just the first four firings are compared in order, so others may follow, but a second Die
    // may not.
    EXPECT_EQ(std::count(death.begin(), death.end(), "Die"), 1);
    // Dead: the kind stays, and no action plays.
    body->setMoveVector(CVector3(1, 0, 0));
    generator->setDefaultAnimation(monster, 1);
    generator->startActionAnimation(monster);
    tick(0.1);
    EXPECT_EQ(generator->getAnimationState(monster), 12);
    EXPECT_TRUE(fired().empty());
}

TEST_F(AnimationGeneratorTest, LeavingDieFiresNothingAndActionsFireTheirOutput)
{
    watchOutputs();
    EntityInstance* monster = walker();
    // Notification 0 alone puts the generator into the death kind, with no damage done. That is
    // why the next tick can leave the kind here, whereas the killed monster above keeps it.
    generator->notifyAll(monster, 0, nullptr);
    EXPECT_EQ(fired(), (std::vector<std::string>{"IdleEnd", "1041", "Die"}));
    body->setMoveVector(CVector3(0, 0, -1));
    tick(0.1);
    // The death kind has no end output, so the change shows just the begin of the new kind with
    // its notification.
    EXPECT_EQ(fired(), (std::vector<std::string>{"MoveBackwardBegin", "1019"}));
    // Other notifications change nothing.
    generator->notifyAll(monster, 3, nullptr);
    EXPECT_TRUE(fired().empty());

    // Actions 1 to 4 have outputs; 0 and 5 lie on either side of that range and must fire nothing.
    for (int action = 0; action <= 5; ++action) {
        generator->setDefaultAnimation(monster, action);
        generator->startActionAnimation(monster);
    }
    EXPECT_EQ(fired(), (std::vector<std::string>{"Attack", "Hurt", "Threaten", "Sleep"}));
    // Playing an action does not touch the stored kind. It is still 2, walking backward, since no
    // tick has sorted the motion anew.
    EXPECT_EQ(generator->getAnimationState(monster), 2);
}

TEST_F(AnimationGeneratorTest, ALoadedKindBecomesIdleSilentlyExceptDieWhichFiresAgain)
{
    watchOutputs();
    // 5 is turning left and stands for an ordinary kind; 12 is the death kind.
    for (int saved : {5, 12}) {
        SCOPED_TRACE(saved);
        EntityInstance* monster = walker();
        generator->setMotionKind(monster, saved);
        // Throws away what spawning and setting the kind fired, leaving only the events of saving
        // and loading.
        fired();
        CXMLDocument doc;
        EntityInstance* back = saveAndLoad(monster, doc);
        const std::vector<std::string> events = fired();
        if (saved == 12) {
            EXPECT_EQ(generator->getAnimationState(back), 12);
            // The death kind survives loading and announces itself again, exactly once. The events
            // are counted rather than compared as a whole list, so unrelated firings do not
            // matter.
            EXPECT_EQ(std::count(events.begin(), events.end(), "Die"), 1);
        } else {
            EXPECT_EQ(generator->getAnimationState(back), 0);
            // The kind went from 5 to 0, yet neither the end of the old kind nor the begin of idle
            // may fire.
            EXPECT_TRUE(std::find(events.begin(), events.end(), "IdleBegin") == events.end());
            EXPECT_TRUE(std::find(events.begin(), events.end(), "TurnLeftEnd") == events.end());
        }
    }
}

TEST_F(AnimationGeneratorTest, EachEntityInTheWorldHoldsOneThinkReference)
{
    EntityInstance* monster = walker();
    // Taken as a baseline because other parts may hold think references too; the test relies on
    // the difference of one, not on the total.
    const int inWorld = monster->getThinkCount();
    monster->setEntityState(esNone);
    EXPECT_EQ(monster->getThinkCount(), inWorld - 1);
    // Coming back must take the reference again exactly once, or the count would drift with each
    // trip out of the world.
    monster->setEntityState(esWorld);
    EXPECT_EQ(monster->getThinkCount(), inWorld);
}

TEST_F(AnimationGeneratorTest, AClassWithoutItsPartsIsSkippedWithOneLine)
{
    GameEntity* shadows = makeGameClass(u"Shadow");
    auto* alone = new AnimationGenerator(shadows);
    shadows->registerModul(alone);
    shadows->compile();
    // The capture starts before the first spawn, so a line logged at any point from spawning to
    // ticking is counted.
    testsupport::LogCapture lines;
    EntityInstance* a = spawnInstance(shadows);
    EntityInstance* b = spawnInstance(shadows);
    tick(0.1, 2);
    alone->startActionAnimation(a);
    EXPECT_EQ(alone->getAnimationState(a), 0);
    EXPECT_EQ(alone->getAnimationState(b), 0);
    // Two instances, two ticks and a started action still give a single line, so the message is
    // held back after its first use rather than repeated for each entity or tick.
    EXPECT_EQ(lines.countContaining("has no AI controller"), 1);
}

} // namespace
