/*
 * Runs the AI states for waiting, acting, walking and idling think by think in a small recorded
 * world and checks what they fire, steer and hold. A case hangs a state under the root, gives it
 * the shared AI variables, names the events to log, and then spawns a walker, which enters the
 * first state added. The states and watches therefore have to be in place before the spawn. After
 * that the case ticks the world and reads the firing log, the walker's controller body or the
 * root's current child. The log keeps growing until a case clears it, so cases that need the
 * number of a think clear it before the tick.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIControllerClass.h"
#include "ai/AIStates.h"
#include "ai/AnimationGenerator.h"
#include "ai/WalkInfo.h"
#include "core/LogCapture.h"
#include "core/Random.h"
#include "io/XmlDocument.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "text/TextConvert.h"
#include "support/FiringLog.h"
#include "support/MotionWorld.h"

using namespace QelGame;

namespace {

// The world is a base class, so a case uses root, vars, log and tick as its own members, and gtest
// builds a new one for each TEST_F. Cases that go through a table need a new world per row and use
// plain TEST with a local MotionWorld instead.
struct AIStatesTest : gametest::MotionWorld, ::testing::Test {
    // A state of class T as the root's start state (entered when the
    // monster enters the world), using the class's AI variables.
    template <class T>
    T* startState(const char* name)
    {
        T* state = addState<T>(root, name);
        state->setAIVars(vars);
        return state;
    }
    // Counts the firings logged under the name given to log.watch since the log was last cleared,
    // not those of the last think alone.
    int firedCount(const std::string& output) const
    {
        return static_cast<int>(std::count_if(log.firings.begin(), log.firings.end(),
                                               [&](const gametest::Firing& f) { return f.source == output; }));
    }
};

using Thinks = std::vector<int>;

// One world per case.
TEST(AIStateCases, AWaitEndsOnceWhenTheTimeIsNoLongerPositive)
{
    struct Row {
        const char* name;
        bool withDuration;
        float duration;
        Thinks done;
    };
    // Each row lists the thinks in which done is fired. With 2 s and steps of 0.5 s, four thinks
    // use up the time and the fifth finds none left, hence 5. The default of 0.5 s is used up by
    // the first think and ends in the second. A negative duration does not run down at all.
    const Row rows[] = {
        {"2 s in steps of 0.5 s", true, 2.0f, {5}},
        {"for ever", true, -1.0f, {}},
        {"no Duration waits 0.5 s", false, 0, {2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gametest::MotionWorld world;
        auto* wait = world.addState<WaitState>(world.root, "wait");
        wait->setAIVars(world.vars);
        // Without this call the state falls back to its own default, which is what the third row
        // measures.
        if (row.withDuration)
            wait->setDuration(world.fixed(row.duration));
        world.log.watch(wait->getDoneEvent(), wait, "done");
        world.spawnWalker();
        Thinks at;
        // Ten thinks go well past the longest finite wait, so a second done would add another
        // number to the list and fail the comparison.
        for (int i = 1; i <= 10; ++i) {
            world.log.firings.clear();
            world.tick(0.5);
            if (std::any_of(world.log.firings.begin(), world.log.firings.end(),
                            [](const gametest::Firing& f) { return f.source == "done"; }))
                at.push_back(i);
        }
        EXPECT_EQ(at, row.done);
    }
}

TEST_F(AIStatesTest, AWaitAsksForItsAnimationWhileItLasts)
{
    // Home is added first and so becomes the start state. The walker is not in the wait when it
    // spawns, and the case can enter it by hand and look at the effect of that alone.
    addState(root, "home");
    auto* wait = addState<WaitState>(root, "wait");
    wait->setAIVars(vars);
    wait->setAnimation(4);
    wait->setAnimationGenerator(generator);
    log.watch(walkInfo->getSleep(), generator, "Sleep");
    EntityInstance* monster = spawnWalker();
    // Entering the wait is enough to set the default animation and fire Sleep; no tick has run
    // when the next two checks are made.
    root->setCurrentChild(monster, root->getIndexOfModul(wait));
    EXPECT_EQ(generator->getDefaultAnimation(monster), 4);
    EXPECT_EQ(firedCount("Sleep"), 1);
    // The request holds the motion kind at 0.
    bodyOf(monster)->setMoveVector(CVector3(0, 0, 1));
    tick(0.1);
    // The body has a move vector by now, which would otherwise count as moving, yet the state
    // stays 0 while the wait lasts.
    EXPECT_EQ(generator->getAnimationState(monster), 0);
    // Switching to another state takes the request back: the default animation returns to 0. The
    // log has not been cleared, so the count of 1 below also shows that leaving fires no second
    // Sleep.
    root->setCurrentChild(monster, root->getIndexOfModul(root->getModul(3)));
    EXPECT_EQ(generator->getDefaultAnimation(monster), 0);
    EXPECT_EQ(firedCount("Sleep"), 1);
}

// One world per case.
TEST(AIStateCases, ActionCyclesHitOnceEachAndRepeatOrEnd)
{
    struct Row {
        bool immediate, repeat;
        Thinks hits, repeats, ends;
    };
    // A cycle takes twelve thinks of 0.1 s. The hit comes in its fifth think, when 0.5 s has
    // passed the hit time of 0.45 s, and the repeat in its twelfth. The next cycle counts from
    // there: 12 + 5 = 17 for the hit and 12 + 12 = 24 for the repeat. Immediate acts as if a
    // period were already over: repeat or end comes in think 2, and hits follow at 2 + 5 = 7 and
    // 14 + 5 = 19. Immediate without Repeat ends before it can hit.
    const Row rows[] = {
        {false, true, {5, 17}, {12, 24}, {}},
        {false, false, {5}, {}, {12}},
        {true, true, {7, 19}, {2, 14}, {}},
        {true, false, {}, {}, {2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "Immediate " << row.immediate << " Repeat " << row.repeat);
        gametest::MotionWorld world;
        auto* action = world.addState<ActionState>(world.root, "action");
        action->setAIVars(world.vars);
        action->setPeriod(world.fixed(1.0f));
        action->setHitTime(world.fixed(0.45f));
        action->setImmediate(world.fixed(row.immediate));
        action->setRepeat(world.fixed(row.repeat));
        world.log.watch(action->getStartEvent(), action, "start");
        world.log.watch(action->getHitEvent(), action, "hit");
        world.log.watch(action->getRepeatEvent(), action, "repeat");
        world.log.watch(action->getEndEvent(), action, "end");
        world.spawnWalker();
        // Start is fired by entering the state during the spawn, so it has to be read here, before
        // the loop clears the log for the first time.
        const std::vector<std::string> entered = world.log.names();
        EXPECT_EQ(std::count(entered.begin(), entered.end(), "start"), 1);
        Thinks hits, repeats, ends;
        // Twenty-five thinks hold two full cycles. The third hit without Immediate would fall on
        // 24 + 5 = 29 and stays outside the lists.
        for (int i = 1; i <= 25; ++i) {
            world.log.firings.clear();
            world.tick(0.1);
            for (const gametest::Firing& f : world.log.firings) {
                if (f.source == "hit")
                    hits.push_back(i);
                if (f.source == "repeat")
                    repeats.push_back(i);
                if (f.source == "end")
                    ends.push_back(i);
            }
        }
        EXPECT_EQ(hits, row.hits);
        EXPECT_EQ(repeats, row.repeats);
        EXPECT_EQ(ends, row.ends);
    }
}

// One world per case.
TEST(AIStateCases, ATargetOutOfRangeIsReportedEveryThinkOrSwitchesOnce)
{
    for (bool switches : {false, true}) {
        SCOPED_TRACE(switches);
        gametest::MotionWorld world;
        auto* action = world.addState<ActionState>(world.root, "action");
        auto* home = world.addState(world.root, "home");
        action->setAIVars(world.vars);
        // The target lies 2.5 from the walker and the range is 2, so the target is out of range
        // from the first think on and nothing in the case changes that.
        action->setRange(world.fixed(2.0f));
        action->setTargetPosition(world.fixed(CVector3(2.5f, 0, 0)));
        // Without a state to switch to, the action stays current and reports again in all five
        // thinks. With one, the first report also moves the root to home, and the action no longer
        // thinks, so the count stops at 1.
        if (switches)
            action->setOutOfRangeState(world.root->getIndexOfModul(home));
        world.log.watch(action->getOutOfRangeEvent(), action, "out");
        EntityInstance* monster = world.spawnWalker();
        // Drops what was logged during the spawn, so that the count covers the five thinks alone.
        world.log.firings.clear();
        world.tick(0.1, 5);
        const std::vector<std::string> names = world.log.names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "out"), switches ? 1 : 5);
        EXPECT_EQ(world.root->getCurrentChild(monster), switches ? home : static_cast<BaseStateMachine*>(action));
    }
}

struct WalkStateTest : AIStatesTest {
    // Builds the walk as the start state with a constant target. It uses the world's walkInfo
    // itself, so limits a case changes there afterwards still apply to this walk. Call it before
    // adding other states and before spawning the walker.
    WalkToPositionState* walkState(int mode, const CVector3& target)
    {
        auto* walk = startState<WalkToPositionState>("walk");
        walk->setWalkInfo(walkInfo);
        walk->setMode(mode);
        walk->setTargetPosition(fixed(target));
        log.watch(walk->getArrivedEvent(), walk, "arrived");
        return walk;
    }
};

// One world per mode.
TEST(AIStateCases, OnlyTheArrivingModesReportArrivalEveryThinkWithinTheDistance)
{
    // The flag tells whether the mode knows an arrival at all. The walker stands 0.5 from the
    // target, inside the arrived distance, in all eight modes, so a count of 0 comes from the mode
    // and not from the distance.
    const std::pair<int, bool> modes[] = {{0, true}, {1, true}, {2, true}, {3, false},
                                          {4, false}, {5, false}, {6, false}, {7, false}};
    for (const auto& [mode, arrives] : modes) {
        SCOPED_TRACE(mode);
        gametest::MotionWorld world;
        auto* walk = world.addState<WalkToPositionState>(world.root, "walk");
        walk->setAIVars(world.vars);
        walk->setWalkInfo(world.walkInfo);
        walk->setMode(mode);
        walk->setTargetPosition(world.fixed(CVector3(0.5f, 0, 0)));
        walk->setArrivedNotify(1006);
        world.log.watch(walk->getArrivedEvent(), walk, "arrived");
        world.spawnWalker();
        world.log.firings.clear();
        world.tick(0.1, 3);
        const std::vector<std::string> names = world.log.names();
        // Arrival is not remembered: three thinks within the distance give three reports.
        EXPECT_EQ(std::count(names.begin(), names.end(), "arrived"), arrives ? 3 : 0);
    }
}

TEST_F(WalkStateTest, TheArrivalDistanceAddsTheTargetsAndTheOwnRadius)
{
    WalkToPositionState* walk = walkState(1, CVector3(0, 0, 10));
    EntityInstance* monster = spawnWalker();
    // Stop radius 1 plus own radius 0.5 gives 1.5 while no target radius is set. The value source
    // and getArrivedDistance below answer from the same sum.
    EXPECT_FLOAT_EQ(walk->getArrivedDistanceSource()->getValue(monster), 1.5f);
    walk->setTargetRadius(fixed(2.0f));
    walkInfo->setStopRadius(fixed(0.25f));
    // Target radius 2 + stop radius 0.25 + own radius 0.5 = 2.75. Both setters act on the monster
    // that is already in the world; no new spawn is needed.
    EXPECT_FLOAT_EQ(walk->getArrivedDistance(monster), 2.75f);
    // Leaves out the own radius of 0.5, so 2.75 becomes 2.25.
    walk->setAddOwnRadius(false);
    EXPECT_FLOAT_EQ(walk->getArrivedDistance(monster), 2.25f);
}

// Walk info limits that are constants are read once a think, linked ones
// twice (a second read may be a second draw); both ways the walk is the
// same bit for bit, tick after tick, until and after it arrives.
TEST(AIStateCases, ConstantLimitsReadOnceSteerExactlyAsLinkedOnes)
{
    // Paired by index with the setters below: values[0] is the stop radius, values[7] the speed of
    // 3. The loop runs over the setters, so a setter added there needs its value at the same place
    // here, or the read goes past the end of this array.
    const float values[] = {1.0f, 0.75f, 0.1f, 5.0f, 40.0f, 0.1f, 15.625f, 3.0f, 90.0f, 6.0f, 64.0f};
    using Setter = void (WalkInfo::*)(IValue<float>*);
    const Setter setters[] = {&WalkInfo::setStopRadius,          &WalkInfo::setSlowDownRadius,
                              &WalkInfo::setTimeToTarget,        &WalkInfo::setRotate_StopRange,
                              &WalkInfo::setRotate_SlowDownRange, &WalkInfo::setRotate_TimeToTarget,
                              &WalkInfo::setJumpImpulse,         &WalkInfo::setSpeed,
                              &WalkInfo::setAngularSpeed,        &WalkInfo::setAcceleration,
                              &WalkInfo::setAngularMaxAcceleration};
    // One world with its walk and its monster. The two runs live side by side for a mode and are
    // ticked in step, so they can be compared after every tick.
    struct Run {
        gametest::MotionWorld world;
        WalkToPositionState* walk = nullptr;
        EntityInstance* monster = nullptr;
        gametest::ValueByEntity<float>* stopRadius = nullptr; // the linked run's
    };
    for (int mode : {0, 1, 2, 7}) {
        SCOPED_TRACE(mode);
        Run runs[2];
        for (int linked = 0; linked < 2; ++linked) {
            Run& r = runs[linked];
            for (size_t i = 0; i < std::size(setters); ++i) {
                IValue<float>* source;
                if (linked) {
                    auto* counted = new gametest::ValueByEntity<float>(values[i]);
                    // A FixedModul is made for the monsters class and kept by it. The counting
                    // value has no such class and is put into the world's held list instead.
                    r.world.held.emplace_back(counted);
                    // The stop radius stands for all limits when the reads are counted. In the run
                    // with constants the pointer stays null, so only runs[1] may be asked for it.
                    if (i == 0)
                        r.stopRadius = counted;
                    source = counted;
                } else {
                    auto* constant = new FixedModul<float>(r.world.monsters);
                    constant->setValue(values[i]);
                    source = constant;
                }
                (r.world.walkInfo->*setters[i])(source);
            }
            r.walk = r.world.addState<WalkToPositionState>(r.world.root, "walk");
            r.walk->setAIVars(r.world.vars);
            r.walk->setWalkInfo(r.world.walkInfo);
            r.walk->setMode(mode);
            r.walk->setTargetPosition(r.world.fixed(CVector3(3, 0, 4)));
            r.walk->setTargetRadius(r.world.fixed(0.5f));
            r.world.log.watch(r.walk->getArrivedEvent(), r.walk, "arrived");
            r.monster = r.world.spawnWalker();
        }
        // Makes sure the two runs really differ in how their limits are read. If both gave the
        // same answer, the comparison below would set one path against itself and prove nothing.
        ASSERT_TRUE(runs[0].world.walkInfo->motionLimitsFixed());
        ASSERT_FALSE(runs[1].world.walkInfo->motionLimitsFixed());
        // Compares bytes, not values: 0.0 and -0.0 count as different, and there is no tolerance
        // for rounding. A change in the order of the float operations in just one of the two paths
        // fails here.
        const auto same = [](const CVector3& a, const CVector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        // This log is not cleared during the case, so once this is true it stays true, and the
        // caller keeps the first tick that saw it. Looking at run 0 is enough because the logs of
        // both runs are compared in every tick.
        const auto arrived = [&] {
            const std::vector<std::string> names = runs[0].world.log.names();
            return std::find(names.begin(), names.end(), "arrived") != names.end();
        };
        int arrivedAt = -1;
        for (int tick = 0; tick < 40; ++tick) {
            SCOPED_TRACE(tick);
            // The recorded world does not move a walker: half way both are
            // put within the arrived distance of the target.
            if (tick == 20)
                for (Run& r : runs)
                    r.world.worldOf(r.monster)->position = CVector3(3, 0, 3.5f);
            // Takes the counter just before the tick, so reads made at the spawn or in earlier
            // ticks do not count towards the two expected of this think.
            const int asksBefore = runs[1].stopRadius->asks;
            for (Run& r : runs)
                r.world.tick(0.05);
            EXPECT_EQ(runs[1].stopRadius->asks - asksBefore, 2);
            CAIControllerClass* a = runs[0].world.bodyOf(runs[0].monster);
            CAIControllerClass* b = runs[1].world.bodyOf(runs[1].monster);
            EXPECT_TRUE(same(a->getSelfMove(), b->getSelfMove()));
            EXPECT_TRUE(same(a->getLookSpeed(), b->getLookSpeed()));
            EXPECT_TRUE(same(a->getRotation(), b->getRotation()));
            EXPECT_TRUE(same(a->getPosition(), b->getPosition()));
            EXPECT_EQ(runs[0].world.log.names(), runs[1].world.log.names());
            if (arrivedAt < 0 && arrived())
                arrivedAt = tick;
        }
        // The walks arrive once put there, with ticks left to compare after
        // it; the flight (mode 7) never does.
        EXPECT_EQ(arrivedAt, mode == 7 ? -1 : 20);
    }
}

// A walk state that gives its own arrived distance is asked for it every
// think, and a walk info that gives its own limits twice, as with linked
// limits, also where every limit is a constant.
TEST(AIStateCases, OwnArrivedDistancesAndLimitsAreAskedAlsoWithConstantLimits)
{
    // Overrides the distance with one far larger than the walk info would give. An arrival
    // therefore proves that the override's result was used, and the counter proves how often it
    // was asked.
    struct OwnArrival : WalkToPositionState {
        using WalkToPositionState::WalkToPositionState;
        float getArrivedDistance(Entity*) override
        {
            ++asks;
            return 10.0f; // the target, 5 away, is reached at once
        }
        int asks = 0;
    };
    // Passes the call on to the base, so the limits keep their normal values and the override
    // shows in the counter alone.
    struct OwnLimits : WalkInfo {
        using WalkInfo::WalkInfo;
        void fillMotionLimits(Entity* entity, QelAI::SteeringSettings& limits) override
        {
            ++asks;
            WalkInfo::fillMotionLimits(entity, limits);
        }
        int asks = 0;
    };
    for (bool ownArrival : {true, false}) {
        SCOPED_TRACE(ownArrival);
        gametest::MotionWorld world;
        OwnLimits* limits = nullptr;
        WalkToPositionState* walk;
        if (ownArrival) {
            walk = world.addState<OwnArrival>(world.root, "walk");
            walk->setWalkInfo(world.walkInfo);
        } else {
            walk = world.addState<WalkToPositionState>(world.root, "walk");
            // Made for the monsters class, named and registered there before the walk gets it.
            limits = new OwnLimits(world.monsters);
            limits->setName(u"ownlimits");
            world.monsters->registerModul(limits);
            walk->setWalkInfo(limits);
        }
        // The precondition of the case: the limits are all constants, so the walk could take the
        // shorter way of reading them. The overrides have to be asked nevertheless.
        ASSERT_TRUE(walk->getWalkInfo()->motionLimitsFixed());
        walk->setAIVars(world.vars);
        walk->setMode(WalkToPositionState::mArriveDynamic);
        walk->setTargetPosition(world.fixed(CVector3(3, 0, 4)));
        world.log.watch(walk->getArrivedEvent(), walk, "arrived");
        world.spawnWalker();
        world.tick(0.05);
        const std::vector<std::string> names = world.log.names();
        const auto arrivals = std::count(names.begin(), names.end(), "arrived");
        if (ownArrival) {
            // The cast is valid because this branch is taken only when the state was built as an
            // OwnArrival above.
            EXPECT_EQ(static_cast<OwnArrival*>(walk)->asks, 1);
            EXPECT_EQ(arrivals, 1);
        } else {
            EXPECT_EQ(limits->asks, 2);
            // With the ordinary distance the target 5 away is not reached, which shows that the
            // arrival in the other world came from the override.
            EXPECT_EQ(arrivals, 0);
        }
    }
}

// One world per mode.
TEST(AIStateCases, TheModesWalkAlongTheFacingFleeAndStopOnLeaving)
{
    // Mode 1 walks along the facing (+z) at the walk info's speed 2 while
    // it turns towards the target on +x; mode 7 flees from it.
    for (int mode : {1, 7}) {
        SCOPED_TRACE(mode);
        gametest::MotionWorld world;
        auto* walk = world.addState<WalkToPositionState>(world.root, "walk");
        auto* home = world.addState(world.root, "home");
        walk->setAIVars(world.vars);
        walk->setWalkInfo(world.walkInfo);
        walk->setMode(mode);
        walk->setTargetPosition(world.fixed(CVector3(10, 0, 0)));
        EntityInstance* monster = world.spawnWalker();
        CAIControllerClass* body = world.bodyOf(monster);
        world.tick(0.1);
        if (mode == 1) {
            // After one think the walker moves along +z at full speed although the target is on
            // +x. Turning is separate from moving, and a positive y look speed turns it from +z
            // towards +x.
            gametest::expectNear(body->getSelfMove(), CVector3(0, 0, 2));
            EXPECT_GT(body->getLookSpeed().y, 0.0f);
        } else {
            // Acceleration 6 away from the target for 0.1 s.
            gametest::expectNear(body->getSelfMove(), CVector3(-0.6f, 0, 0));
        }
        // Leaves the walk by hand without a further tick, so the motion seen below is what its
        // exit set. The tolerance of 0 asks for exact zeros, not for a small rest of speed.
        world.root->setCurrentChild(monster, world.root->getIndexOfModul(home));
        gametest::expectNear(body->getSelfMove(), CVector3(0, 0, 0), 0);
        gametest::expectNear(body->getLookSpeed(), CVector3(0, 0, 0), 0);
    }
}

TEST_F(WalkStateTest, AWalkThatComesNearSwitchesAwayAndStopsTheEntity)
{
    WalkToPositionState* walk = walkState(2, CVector3(0, 0, 20));
    auto* home = addState(root, "home");
    // The target is 20 away, nearer than 30, so the near switch happens in the first think. The
    // far distance of 1000 keeps the other limit out of play.
    walk->setNearDistance(fixed(30.0f));
    walk->setFarDistance(fixed(1000.0f));
    walk->setNearState(root->getIndexOfModul(home));
    walk->setNearNotify(1006);
    log.watch(walk->getNearEvent(), walk, "near");
    EntityInstance* monster = spawnWalker();
    // The walker already moves before the think, so the zero at the end means it was stopped and
    // not that it had yet to start.
    bodyOf(monster)->setMoveVector(CVector3(0, 0, 1));
    tick(0.1);
    EXPECT_EQ(root->getCurrentChild(monster), home);
    EXPECT_EQ(firedCount("near"), 1);
    // Left in this think: nothing steers it after its exit stopped it.
    gametest::expectNear(bodyOf(monster)->getSelfMove(), CVector3(0, 0, 0), 0);
}

TEST_F(WalkStateTest, AStuckWalkerJumpsOnceAfterTheDelayAndThenWaitsAgain)
{
    walkState(0, CVector3(0, 0, 50));
    walkInfo->setSpeed(fixed(1.0f));
    EntityInstance* monster = spawnWalker();
    auto* world = worldOf(monster);
    bodyOf(monster)->setMoveVector(CVector3(0, 0, 1));
    // It wants 1 but moves at 0.2.
    world->velocity = CVector3(0, 0, 0.2f);
    // Holds the total number of impulses after each think, not the number per think; a jump shows
    // as a step from one entry to the next.
    std::vector<size_t> impulses;
    for (int i = 0; i < 6; ++i) {
        tick(0.2);
        impulses.push_back(world->impulses.size());
    }
    // 0.5 - 3 x 0.2 < 0 on the third think; the delay starts again.
    EXPECT_EQ(impulses, (std::vector<size_t>{0, 0, 1, 1, 1, 2}));
    // Moving as wanted resets the countdown.
    world->velocity = CVector3(0, 0, 1);
    tick(0.2);
    // Another slow think would have left 0.5 - 0.2 = 0.3 here. The full 0.5 shows that the
    // countdown does not run while the walker moves as wanted.
    EXPECT_FLOAT_EQ(walkInfo->getJumpCountDown(monster), 0.5f);
    EXPECT_EQ(world->impulses.size(), 2u);
}

TEST_F(AIStatesTest, IdleEntriesAreChosenAtRandomWhenTheirTimeHasRunOut)
{
    // A set seed makes the choices the same in every run, so the check that both entries came up
    // cannot fail by chance.
    qelSrand(7);
    auto* idle = startState<IdleStateMachine>("idle");
    IdleState* entries[] = {idle->addIdleState(3.0), idle->addIdleState(5.0)};
    log.watch(entries[0]->getStartEvent(), idle, "start 3");
    log.watch(entries[1]->getStartEvent(), idle, "start 5");
    log.watch(entries[0]->getEndEvent(), idle, "end 3");
    log.watch(entries[1]->getEndEvent(), idle, "end 5");
    EntityInstance* monster = spawnWalker();
    std::vector<std::pair<int, std::string>> starts;
    for (int i = 1; i <= 40; ++i) {
        log.firings.clear();
        tick(1.0);
        // Takes every logged firing, whatever its name. An end fired while the entries change
        // would land in the list too and break the gaps checked below.
        for (const gametest::Firing& f : log.firings)
            starts.emplace_back(i, f.source);
    }
    // Guards starts[0] and leaves gaps to check. The first start is in think 2 and the longest gap
    // is 5 + 2 = 7, so forty thinks hold at least six starts.
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(starts[0].first, 2);
    for (size_t i = 1; i < starts.size(); ++i) {
        // The time of the entry runs down to below 0, then the next is
        // chosen: duration + 2 thinks later.
        const int duration = starts[i - 1].second == "start 3" ? 3 : 5;
        // With thinks of 1 s, the entry of 3 s is followed five thinks later and the entry of 5 s
        // seven thinks later.
        EXPECT_EQ(starts[i].first - starts[i - 1].first, duration + 2);
    }
    const bool both = std::any_of(starts.begin(), starts.end(), [](auto& s) { return s.second == "start 3"; }) &&
                      std::any_of(starts.begin(), starts.end(), [](auto& s) { return s.second == "start 5"; });
    EXPECT_TRUE(both);
    // Leaving ends the current entry only.
    log.firings.clear();
    // Taking the monster out of the world leaves the root and with it the idle state. The sum of
    // both end counts is 1, whichever entry was running at that moment.
    monster->setEntityState(esNone);
    const std::vector<std::string> names = log.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "end 3") + std::count(names.begin(), names.end(), "end 5"), 1);
}

TEST_F(AIStatesTest, IdleWithoutEntriesOnlyEntersAndLeaves)
{
    startState<IdleStateMachine>("idle");
    EntityInstance* monster = spawnWalker();
    tick(1.0, 5);
    monster->setEntityState(esNone);
    // The log records entering and leaving the states without a watch. The order is from the
    // outside in when entering and from the inside out when leaving, with nothing fired by the
    // five thinks between.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"root enter", "idle enter", "idle exit", "root exit"}));
}

TEST_F(AIStatesTest, EachStateHoldsOneThinkReferenceWhileEnteredAlsoAfterALoad)
{
    auto* home = addState(root, "home");
    BaseStateMachine* states[] = {addState<IdleStateMachine>(root, "idle"), addState<WaitState>(root, "wait"),
                                  addState<ActionState>(root, "action"), addState<WalkToPositionState>(root, "walk")};
    // The array holds base pointers, but all four classes derive from AITimedState, which is what
    // makes this cast valid. The casts by index below rely on the order in the array.
    for (BaseStateMachine* state : states)
        static_cast<AITimedState*>(state)->setAIVars(vars);
    static_cast<WalkToPositionState*>(states[3])->setWalkInfo(walkInfo);
    // A negative duration keeps the wait from running out during the ticks.
    static_cast<WaitState*>(states[1])->setDuration(fixed(-1.0f));
    testsupport::LogCapture lines;
    EntityInstance* monster = spawnWalker();
    // The baseline is measured at home and not assumed to be 0, so references held by other parts
    // of the monster do not disturb the comparison.
    const int athome = monster->getThinkCount();
    const int homeIndex = root->getIndexOfModul(home);
    for (BaseStateMachine* state : states) {
        SCOPED_TRACE(toUtf8(state->getName()));
        root->setCurrentChild(monster, root->getIndexOfModul(state));
        EXPECT_EQ(monster->getThinkCount(), athome + 1);
        // Thinking must not take further references: the count has to be back at the baseline
        // after one exit, however many thinks the state had.
        tick(0.1, 2);
        root->setCurrentChild(monster, homeIndex);
        EXPECT_EQ(monster->getThinkCount(), athome);

        // Read back from a save: the current state holds its reference
        // again; one saved at home holds none.
        CXMLDocument inState, atHome;
        root->setCurrentChild(monster, root->getIndexOfModul(state));
        EntityInstance* back = saveAndLoad(monster, inState);
        root->setCurrentChild(monster, homeIndex);
        EntityInstance* backHome = saveAndLoad(monster, atHome);
        EXPECT_EQ(root->getCurrentChild(back), state);
        // Compared with a copy loaded from a save made at home, not with athome, because a loaded
        // entity has its own baseline.
        EXPECT_EQ(back->getThinkCount(), backHome->getThinkCount() + 1);
        // Leaving the state after the load gives back exactly the reference that loading took, so
        // the two copies end with the same count.
        root->setCurrentChild(back, homeIndex);
        EXPECT_EQ(back->getThinkCount(), backHome->getThinkCount());
        // Takes both copies out of the world before the next state has its turn.
        back->setEntityState(esNone);
        backHome->setEntityState(esNone);
    }
    // Covers every switch, load and exit above, since the capture started before the spawn. A
    // reference released once too often would be logged even where the counts happened to agree.
    EXPECT_FALSE(lines.contains("without a matching addThink"));
}

} // namespace
