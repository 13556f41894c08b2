/*
 * Checks which activity a monster's controller picks on its own and how daytime, sightings, hits
 * and low health change that choice. A test first arranges the world, then drives it with think,
 * tick, speak or hurt, and finally compares the controller state, its sub state and the name of
 * the running machine state. Random choices are made predictable by seeding the shared generator
 * with a seed searched for its first draw, while a local generator with the same seed supplies the
 * expected numbers. Seeding therefore has to come right before the think that decides. Tests that
 * go through several modes build a new world for each row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/Random.h"
#include "math/Vector.h"
#include "monster/DefaultMonster.h"
#include "monster/DefaultMonsterStates.h"
#include "rules/FirstPersonGameRules.h"
#include "support/DefaultMonsterWorld.h"

using namespace QelGame;
using C = CDefaultMonster_Controller;

namespace {

// The first seed whose first draw of the project generator, as randomUnit
// gives it, lies in [lo, hi).
uint32_t seedWithFirstDraw(float lo, float hi)
{
    // The search has no upper bound, so the caller must pass a range that some seed's first draw
    // really reaches.
    for (uint32_t seed = 1;; ++seed) {
        CQelRandom g(seed);
        // A raw draw of 32767 gives exactly 1.0, so a caller that wants the top of the range
        // passes 1.01 as hi to include it.
        const float r = static_cast<float>(g.next()) / 32767.0f;
        if (r >= lo && r < hi)
            return seed;
    }
}

// The draws of that seed, as the generator gives them.
std::vector<int> rawDrawsOf(uint32_t seed, int count)
{
    // A local generator yields the expected sequence without taking draws from the shared one that
    // qelSrand and qelRand use.
    CQelRandom g(seed);
    std::vector<int> draws;
    for (int i = 0; i < count; ++i)
        draws.push_back(g.next());
    return draws;
}

// The same as randomUnit gives them.
std::vector<float> drawsOf(uint32_t seed, int count)
{
    std::vector<float> draws;
    for (int raw : rawDrawsOf(seed, count))
        draws.push_back(static_cast<float>(raw) / 32767.0f);
    return draws;
}

// GoogleTest builds a new fixture object for each TEST_F, so each test starts with its own world,
// and the world's helpers can be called unqualified.
struct DefaultMonsterControllerTest : ::testing::Test, gametest::DefaultMonsterWorld {};

TEST_F(DefaultMonsterControllerTest, AFreshMonsterDecidesOnItsFirstTickByTheDraws)
{
    // Draws in order: the activity r, its duration u, then the z, y and x
    // offsets of a random target.
    struct Row {
        float lo, hi;
        int state;
        const char* machineState;
        bool timed;   // a drawn duration of 4 to 6 s (else 0)
        bool target;  // a random target was drawn
    };
    // The ranges follow one another without gaps, so together they cover every possible first
    // draw. Idle appears twice: with a drawn duration for 0.3 to 0.4, and with none from 0.6 up.
    const Row rows[] = {
        {0.0f, 0.3f, C::stRandomWalk, "randomwalk", true, true},
        {0.3f, 0.4f, C::stIdle, "idlestate", true, false},
        {0.4f, 0.6f, C::stRandomLook, "lookatpos", true, true},
        {0.6f, 1.01f, C::stIdle, "idlestate", false, false},
    };
    const CVector3 at(10, 2, -3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.machineState + std::string(" from ") + std::to_string(row.lo));
        EntityInstance* monster = placeMonster(at);
        const uint32_t seed = seedWithFirstDraw(row.lo, row.hi);
        const std::vector<float> d = drawsOf(seed, 6);
        qelSrand(seed);
        think(monster);
        EXPECT_EQ(controllerState(monster), row.state);
        EXPECT_EQ(stateOf(monster), row.machineState);
        EXPECT_EQ(controller()->getSubCurrentState(monster), 0);
        // A random walk uses 1 + 1 + 3 = 5 draws, a timed idle 2 and an untimed idle 1. The fixed
        // indices into d below hold because both rows with a target are also timed.
        const int used = 1 + (row.timed ? 1 : 0) + (row.target ? 3 : 0);
        EXPECT_FLOAT_EQ(controller()->getNextThink(monster), row.timed ? 4.0f + d[1] * 2.0f : 0.0f);
        if (row.target) {
            const CVector3 t = controller()->getUserTargetPosition(monster);
            // The draw is spread over -4 to 4 around the monster: 0.75 gives (0.75 - 0.5) * 2 * 4
            // = 2, so x becomes 12.
            EXPECT_FLOAT_EQ(t.x, at.x + (d[4] - 0.5f) * 2.0f * 4.0f);
            // The y draw d[3] is consumed but does not move the target off the monster's height.
            // It still has to be counted, or the x draw would be looked up one place too early.
            EXPECT_FLOAT_EQ(t.y, at.y);
            EXPECT_FLOAT_EQ(t.z, at.z + (d[2] - 0.5f) * 2.0f * 4.0f);
            EXPECT_EQ(controller()->getTargetPositionSource()->getValue(monster), t);
        }
        // Nothing else drew: the next draw is the one after the decision's.
        EXPECT_EQ(qelRand(), rawDrawsOf(seed, used + 1)[used]);
        // All rows run in the fixture's one world, so this monster is set to esNone before the
        // next row places another at the same spot.
        monster->setEntityState(esNone);
    }
}

TEST_F(DefaultMonsterControllerTest, IdleOfNoDurationDecidesAgainOnTheTickAfterNext)
{
    EntityInstance* monster = placeMonster();
    qelSrand(seedWithFirstDraw(0.6f, 1.01f));
    think(monster);
    ASSERT_EQ(stateOf(monster), "idlestate");
    // The time is over: back to the decision state, no decision yet.
    qelSrand(seedWithFirstDraw(0.0f, 0.3f));
    think(monster);
    EXPECT_EQ(controllerState(monster), C::stDeciding);
    EXPECT_EQ(stateOf(monster), "statecontroller_idle");
    EXPECT_LE(controller()->getNextThink(monster), 0.0f);
    // This walk shows that the think before it drew nothing. Had it used up the seeded first draw,
    // the decision here would rest on a later number and need not be a walk.
    think(monster);
    EXPECT_EQ(controllerState(monster), C::stRandomWalk);
    EXPECT_EQ(stateOf(monster), "randomwalk");
}

TEST_F(DefaultMonsterControllerTest, SleepingByDayStartsAtADecisionAndEndsAtTheFirstCheckAtNight)
{
    frog->setSleep(CDefaultMonster::sleepByDay);
    frog->setStartSleepAnimation(CDefaultMonster_AnimationData(CQelString(u"sit"), 0.5f));
    frog->setStopSleepAnimation(CDefaultMonster_AnimationData(CQelString(u"rise"), 0.5f));
    atDay();
    EntityInstance* monster = placeMonster();
    qelSrand(3);
    tick(0.1);
    EXPECT_EQ(controllerState(monster), C::stSleep);
    EXPECT_EQ(stateOf(monster), "start_sleep_state");
    tick(0.1); // the sleep check: still day, the next one in 5 s
    EXPECT_FLOAT_EQ(controller()->getNextThink(monster), 5.0f);
    // Five ticks of 0.2 s outlast the 0.5 s start animation and use up 1 s of the 5 s until the
    // next sleep check.
    tick(0.2, 5);
    EXPECT_EQ(stateOf(monster), "sleep_state");

    atNight();
    // With the 1 s already spent this makes 5 s, and the check has still not run. Night is noticed
    // only on the tick that follows.
    tick(1.0, 4);
    EXPECT_EQ(controllerState(monster), C::stSleep) << "no check before 5 s";
    tick(1.0);
    EXPECT_EQ(controllerState(monster), C::stDeciding);
    // The controller state is already back at deciding, but sub state 1 remains while the stop
    // animation plays. It returns to 0 once statecontroller_idle is reached, so the controller
    // state alone does not tell that waking is over.
    EXPECT_EQ(controller()->getSubCurrentState(monster), 1);
    EXPECT_EQ(stateOf(monster), "stop_sleep_state");
    tick(0.2, 4);
    EXPECT_EQ(stateOf(monster), "statecontroller_idle");
    EXPECT_EQ(controller()->getSubCurrentState(monster), 0);
}

TEST_F(DefaultMonsterControllerTest, ASleepingMonsterIgnoresAFoundEnemyButNotAHit)
{
    // The time of day is not set here. The test relies on the world starting at a time that counts
    // as night, and the ASSERT below stops it if the monster is not asleep.
    frog->setSleep(CDefaultMonster::sleepByNight);
    EntityInstance* monster = placeMonster();
    qelSrand(3);
    tick(0.1, 3);
    ASSERT_EQ(controllerState(monster), C::stSleep);

    EntityInstance* human = placeHuman();
    testsupport::LogCapture log;
    speak(human);
    EXPECT_EQ(log.countStartingWith("Found Target By"), 0);
    EXPECT_EQ(controllerState(monster), C::stSleep);
    tick(0.1);
    EXPECT_EQ(log.countStartingWith("Found Target By"), 0) << "nor at a sleep check";

    hurt(monster, human);
    EXPECT_EQ(controllerState(monster), C::stAttack);
    EXPECT_EQ(controller()->getSubCurrentState(monster), 1);
    EXPECT_NE(stateOf(monster), "sleep_state");
}

TEST_F(DefaultMonsterControllerTest, HostileModesReactToAFoundEnemyAndToHits)
{
    // The enemy is found (1004), then it hits the monster (1008).
    struct Row {
        int hostile;
        bool day;
        int afterFound;
        int afterHit;
        bool allowInSafeZone;
    };
    // Modes 3, 4 and 5 go for a found enemy at night, by day and at either time. Outside their
    // hours, 3 and 4 behave like mode 0, which only answers a hit. Mode 1 flees when hit, mode 2
    // on sight, and mode 6 reacts to neither. The safe zone flag follows the mode alone, not the
    // hour.
    const Row rows[] = {
        {0, false, C::stDeciding, C::stAttack, true},
        {1, false, C::stDeciding, C::stFlee, true},
        {2, false, C::stFlee, C::stFlee, true},
        {3, false, C::stGoForEnemy, C::stGoForEnemy, false},
        {3, true, C::stDeciding, C::stAttack, false},
        {4, true, C::stGoForEnemy, C::stGoForEnemy, false},
        {4, false, C::stDeciding, C::stAttack, false},
        {5, true, C::stGoForEnemy, C::stGoForEnemy, false},
        {6, false, C::stDeciding, C::stDeciding, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("Hostile " + std::to_string(row.hostile) + (row.day ? " by day" : " at night"));
        // This world hides nothing of the fixture's own, so the helpers need the world prefix;
        // without it they would act on the other world.
        gametest::DefaultMonsterWorld world;
        world.frog->setHostile(row.hostile);
        row.day ? world.atDay() : world.atNight();
        EntityInstance* monster = world.placeMonster();
        EntityInstance* human = world.placeHuman();
        EXPECT_EQ(world.rules()->getAllowInSafeZone(), row.allowInSafeZone);
        // The capture starts after the setup because the whole list of lines is compared, and one
        // extra line would fail the row.
        testsupport::LogCapture log;
        world.speak(human);
        EXPECT_EQ(log.lines, std::vector<std::string>{"Found Target By Frog mode " + std::to_string(row.hostile)});
        EXPECT_EQ(world.controllerState(monster), row.afterFound);
        world.hurt(monster, human);
        EXPECT_EQ(world.controllerState(monster), row.afterHit);
        // The enemy is remembered in every mode, even in mode 6, where the controller state never
        // changes.
        EXPECT_EQ(world.modul<EnemyReceiver>(u"enemyreceiver")->getEnemy(monster), human);
    }
}

TEST_F(DefaultMonsterControllerTest, AFoundEnemyIsThreatenedFirstOnlyWithThreaten)
{
    for (bool threaten : {true, false}) {
        SCOPED_TRACE(threaten ? "Threaten" : "no Threaten");
        gametest::DefaultMonsterWorld world;
        world.frog->setHostile(CDefaultMonster::hostileAlways);
        world.frog->setThreaten(threaten);
        EntityInstance* monster = world.placeMonster();
        world.speak(world.placeHuman());
        EXPECT_EQ(world.controllerState(monster), C::stGoForEnemy);
        // The controller state is the same either way; only the machine state tells a threat from
        // a direct approach.
        EXPECT_EQ(world.stateOf(monster), threaten ? "parallelthreatenstate" : "walktopos");
    }
}

TEST_F(DefaultMonsterControllerTest, AMonsterThatMayFleeFleesBelowAQuarterOfItsHealth)
{
    struct Row {
        float fraction;
        bool hit; // in 2009 after a hit (Hostile 0), else in 2008 after sighting (Hostile 5)
        int expected;
    };
    // The limit itself does not count as low: at 0.24 the health is 50 * 0.24 = 12 and the monster
    // flees, at 0.25 it is 12.5 and it fights on.
    const Row rows[] = {
        {0.24f, false, C::stFlee},
        {0.25f, false, C::stGoForEnemy},
        {0.24f, true, C::stFlee},
        {0.25f, true, C::stAttack},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.fraction) + (row.hit ? " after a hit" : " after sighting"));
        gametest::DefaultMonsterWorld world;
        world.frog->setAllowFlee(true);
        world.frog->setThreaten(false);
        world.frog->setHostile(row.hit ? CDefaultMonster::hostilePeaceful : CDefaultMonster::hostileAlways);
        EntityInstance* monster = world.placeMonster();
        EntityInstance* human = world.placeHuman();
        world.speak(human);
        if (row.hit)
            world.hurt(monster, human);
        const int fighting = row.hit ? C::stAttack : C::stGoForEnemy;
        // This check must pass before the health is lowered. It starts the 1 s wait, so the thinks
        // of 0.5 s and 0.6 s fall on either side of the next check.
        world.tick(0.1); // the first flee check, at full health
        ASSERT_EQ(world.controllerState(monster), fighting);
        EXPECT_FLOAT_EQ(world.controller()->getNextThink(monster), 1.0f);
        world.rules()->setHealth(monster, 50.0f * row.fraction);
        world.think(monster, 0.5);
        EXPECT_EQ(world.controllerState(monster), fighting) << "no check before 1 s";
        world.think(monster, 0.6);
        EXPECT_EQ(world.controllerState(monster), row.expected);
        if (row.expected == C::stFlee) {
            // The flight lasts one think of fleefrompos, which has no far
            // distance: back to deciding.
            EXPECT_EQ(world.stateOf(monster), "fleefrompos");
            world.tick(0.1);
            EXPECT_EQ(world.stateOf(monster), "statecontroller_idle");
            EXPECT_EQ(world.controllerState(monster), C::stDeciding);
        }
    }
}

TEST_F(DefaultMonsterControllerTest, AChangeDuringAWalkReturnsToTheDecisionStateFirst)
{
    EntityInstance* monster = placeMonster();
    qelSrand(seedWithFirstDraw(0.0f, 0.3f));
    think(monster);
    ASSERT_EQ(stateOf(monster), "randomwalk");
    // Asking for the current state must leave the walk running, unlike the change to another state
    // below.
    controller()->changeState(monster, C::stRandomWalk);
    EXPECT_EQ(stateOf(monster), "randomwalk") << "the state it is in changes nothing";
    EXPECT_EQ(controller()->getSubCurrentState(monster), 0);

    // 2010 during the walk: back to the decision state, whose entry
    // completes the change.
    controller()->changeState(monster, C::stFlee);
    EXPECT_EQ(controllerState(monster), C::stFlee);
    EXPECT_EQ(controller()->getSubCurrentState(monster), 0);
    EXPECT_EQ(stateOf(monster), "fleefrompos");
}

TEST_F(DefaultMonsterControllerTest, ADeadMonsterNoLongerDecides)
{
    EntityInstance* monster = placeMonster();
    rules()->setHealth(monster, 0.0f);
    ASSERT_TRUE(rules()->isDead(monster));
    // The think time is already overdue, so a living monster would decide on this tick. An
    // unchanged -3 shows that neither a decision nor the countdown ran.
    controller()->setNextThink(monster, -3.0f);
    tick(0.1);
    EXPECT_EQ(controllerState(monster), C::stDeciding);
    EXPECT_FLOAT_EQ(controller()->getNextThink(monster), -3.0f) << "NextThink stays as it was";
}

} // namespace
