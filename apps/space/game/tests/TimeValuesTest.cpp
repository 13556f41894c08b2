/*
 * Checks two values that give the game time and the time of day times a factor, and a clock that
 * fires its event whenever an interval of thinking has run out. ClockWorld holds the class, its
 * clock and a log of the firings. A test lets an entity think for some seconds, counts what was
 * fired meanwhile and reads the time left. That time is kept per entity and not in the clock, so
 * several entities can share one clock and a saved entity takes its countdown along.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "io/ValueText.h"
#include "io/XmlDocument.h"
#include "support/DescribedMembers.h"
#include "support/EntityNodes.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"
#include "value/TimeValues.h"

using namespace QelGame;

namespace {

TEST(TimeValues, GameTimeAndTimeOfDayTimesScal)
{
    gametest::GameFixture world;
    GameEntity* cls = world.makeGameClass(u"Clocks");
    auto* time = new TimeModul(cls);
    cls->registerModul(time);
    auto* day = new DayTimeModul(cls);
    cls->registerModul(day);
    world.server->setGameTime(100.5);
    world.net->dayTime = 43200.0;

    // Without a Scal input the factor is 1, which is also the described default checked below.
    EXPECT_FLOAT_EQ(time->getValue(nullptr), 100.5f);
    EXPECT_FLOAT_EQ(day->getValue(nullptr), 43200.0f);
    gametest::FixedValue<float> half(0.5f);
    time->setScal(&half);
    EXPECT_FLOAT_EQ(time->getValue(nullptr), 50.25f);
    // Turns seconds into hours: 43200 / 3600 = 12.
    gametest::FixedValue<float> perHour(1.0f / 3600.0f);
    day->setScal(&perHour);
    EXPECT_FLOAT_EQ(day->getValue(nullptr), 12.0f);

    EXPECT_EQ(gametest::describedDefault(TimeModul::classNumber, "Scal"), toUtf8(floatToString(1.0f)));
    // Compared as a vector, so the order of the keys counts as well as their names.
    EXPECT_EQ(gametest::describedKeys(ClockModul::classNumber),
              (std::vector<std::string>{"Interval", "FireMultipleTimes", "Event"}));
}

// The firing log outlives the server.
struct ClockLogHolder {
    gametest::FiringLog log;
};

// A class "Clocks" with one clock whose firings are logged as "tick".
struct ClockWorld : ClockLogHolder, gametest::GameFixture {
    ClockWorld(float interval, bool multiple)
    {
        cls = makeGameClass(u"Clocks");
        clock = new ClockModul(cls);
        // The name is part of the clock's log lines, which a test below searches for.
        clock->setName(u"clock");
        clock->setInterval(interval);
        clock->setFireMultipleTimes(multiple);
        cls->registerModul(clock);
        log.watch(clock->getEvent(), clock, "tick");
    }
    EntityInstance* spawn() { return spawnInWorld(cls); }
    // The firings of one think of the entity.
    int think(EntityInstance* entity, double seconds)
    {
        // The log is shared by all entities of this world, so the firings of one think are the
        // growth of the list during it.
        const size_t before = log.firings.size();
        entity->think(seconds);
        return static_cast<int>(log.firings.size() - before);
    }

    GameEntity* cls = nullptr;
    ClockModul* clock = nullptr;
};

TEST(ClockModul, FiresEveryIntervalOfThinking)
{
    struct Case {
        const char* name;
        float interval;
        bool multiple;
        std::vector<double> steps;
        std::vector<int> firings;   // per think
        std::vector<double> remaining; // after each think
    };
    // The countdown starts at 0 and fires when a step takes it below 0, then the interval is
    // added. The first quarter step gives -0.25, fires and leaves 0.75. The fourth ends at exactly
    // 0 and stays quiet, and the fifth fires. A step of 3.5 needs four intervals to get from -3.5
    // to 0.5, which are four firings, or one if multiple is off, with the same rest.
    const Case cases[] = {
        {"quarter steps", 1.0f, false, {0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25},
         {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.75, 0.5, 0.25, 0, 0.75, 0.5, 0.25, 0, 0.75}},
        {"long step, every interval", 1.0f, true, {3.5}, {4}, {0.5}},
        {"long step, once", 1.0f, false, {3.5}, {1}, {0.5}},
        {"tiny interval", 0.0005f, true, {0.01}, {1}, {0}},
        {"no time passes", 1.0f, true, {0, 0}, {0, 0}, {0, 0}},
        {"interval 0", 0.0f, true, {0.1, 0.0, 0.1}, {1, 0, 1}, {0, 0, 0}},
        {"negative interval", -1.0f, false, {0.1}, {1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so neither the log nor a countdown carries over.
        ClockWorld world(c.interval, c.multiple);
        EntityInstance* entity = world.spawn();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(world.think(entity, c.steps[i]), c.firings[i]) << "think " << i + 1;
            EXPECT_NEAR(world.clock->getRemaining(entity), c.remaining[i], 1e-6) << "think " << i + 1;
        }
    }
}

// An Interval below 0.001 fires once per think and says so once; a step
// over very many intervals fires a bounded number of times and stays on the
// interval grid.
TEST(ClockModul, ShortIntervalsAndLongStepsEndTheirThink)
{
    testsupport::LogCapture log;
    {
        // Two thinks below the limit, yet one message. The block ends this clock before the next
        // one is tested.
        ClockWorld world(0.0f, false);
        EntityInstance* entity = world.spawn();
        world.think(entity, 1.0);
        world.think(entity, 1.0);
        EXPECT_EQ(log.countContaining("ClockModul clock: Interval"), 1);
    }
    ClockWorld world(0.001f, true);
    EntityInstance* entity = world.spawn();
    // About 1e9 firings would be due, a million seconds at a thousandth each, so the bound has to
    // end the loop.
    EXPECT_EQ(world.think(entity, 1.0e6), ClockModul::maxFiringsPerThink);
    const double remaining = world.clock->getRemaining(entity);
    EXPECT_GE(remaining, 0.0);
    EXPECT_LT(remaining, 0.001 + 1e-9);
    EXPECT_EQ(log.countContaining("ClockModul clock: more than"), 1);
    // The next think goes on normally.
    EXPECT_EQ(world.think(entity, 0.0025), 2 + (remaining > 0.0005 ? 0 : 1));
}

TEST(ClockModul, EveryEntityCountsForItself)
{
    ClockWorld world(1.0f, false);
    EntityInstance* first = world.spawn();
    EXPECT_EQ(world.think(first, 0.25), 1);
    EXPECT_EQ(world.think(first, 0.25), 0);
    // Spawned after the first entity has thought for half a second. It fires on its own first
    // think and does not join the countdown of the other.
    EntityInstance* second = world.spawn();
    EXPECT_EQ(world.think(second, 0.25), 1);
    EXPECT_EQ(world.think(first, 0.25), 0);
    EXPECT_NEAR(world.clock->getRemaining(first), 0.25, 1e-9);
    EXPECT_NEAR(world.clock->getRemaining(second), 0.75, 1e-9);
    ASSERT_EQ(world.log.firings.size(), 2u);
    EXPECT_EQ(world.log.firings[0].entity, first);
    EXPECT_EQ(world.log.firings[1].entity, second);
}

// The countdown is saved with the entity: a loaded entity goes on where it
// stopped.
TEST(ClockModul, ALoadedEntityContinuesItsCountdown)
{
    ClockWorld world(1.0f, false);
    EntityInstance* entity = world.spawn();
    // Fires at once and leaves 1 - 0.6 = 0.4.
    world.think(entity, 0.6);
    ASSERT_NEAR(world.clock->getRemaining(entity), 0.4, 1e-9);
    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(entity, doc);
    EntityInstance* back = world.makeInstance(nullptr);
    entitytest::loadEntityNode(back, node);
    // Put into the world by hand after loading and before its first think.
    back->setEntityState(esWorld);
    EXPECT_NEAR(world.clock->getRemaining(back), 0.4, 1e-9);
    // An instance with a fresh countdown would fire here. The loaded one goes from 0.4 to 0.15,
    // then 0.025, and drops below zero with the third step.
    EXPECT_EQ(world.think(back, 0.25), 0);
    EXPECT_EQ(world.think(back, 0.125), 0);
    EXPECT_EQ(world.think(back, 0.0625), 1);
}

} // namespace
