// Sleeping till a time of day (healing and the clock jump), the destroy
// module, the player's window state and the events that reach all three.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/Event.h"
#include "io/NodeItem.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "modul/Value.h"
#include "rules/CommandModulEvents.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/PlayerCommandMenuControl.h"
#include "rules/SleepDestroyModuls.h"
#include "support/EntityFixture.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

constexpr double kHour = 3600;

// The sleeper and the bed belong to different classes: the game rules sit on the sleeper's class,
// the sleep module on the bed's. A sleep therefore reaches from the bed's module to the rules of
// whoever lies down, and the clock it moves is the one in net.
struct SleepTest : ::testing::Test, gametest::GameFixture {
    SleepTest()
    {
        rules = new FirstPersonGameRules(sleepers);
        rules->setHurtAble(true);
        sleepers->setGameRules(rules);
        sleepModul = new SleepModul(beds);
        beds->registerModul(sleepModul);
        // Rules and module are attached to their classes before the first entity of either class
        // is spawned. The day starts at 3, so a jump into the next day shows as 4.
        sleeper = spawnInWorld(sleepers);
        bed = spawnInWorld(beds);
        sleeperSource->setValue(sleeper);
        net->currentDay = 3;
    }
    // Sends the event built by its creator (the sleeper bound) to the bed.
    template <class Creator>
    void send(Creator creator)
    {
        // Parameter 0 is the sleeper in each of the sleep events. It has to be bound before
        // createEvent, which builds the event from the sources the creator holds at that moment.
        creator.setParamSource(0, sleeperSource.get());
        std::unique_ptr<Event> event(creator.createEvent(bed));
        // A failed assertion here leaves this helper but not the calling test, which goes on to
        // its own expectations with the clock unmoved.
        ASSERT_TRUE(event->isDirectCaller(bed, sleepModul));
        event->directCall(bed, nullptr, sleepModul);
    }

    GameEntity* sleepers = makeGameClass(u"Sleeper");
    GameEntity* beds = makeGameClass(u"Bed");
    FirstPersonGameRules* rules;
    SleepModul* sleepModul;
    EntityInstance* sleeper = nullptr;
    EntityInstance* bed = nullptr;
    // Members are initialised in the order they are declared, so beds must stay above this line.
    // The source starts without a sleeper and gets one in the constructor body, once the entity
    // exists.
    qel_refptr<FixedModul<Entity*>> sleeperSource{new FixedModul<Entity*>(beds)};
};

TEST_F(SleepTest, TheClockJumpsToTheTimeAndIntoTheNextDayWhenItHasPassed)
{
    // Each creator is a type of its own, so a row holds a captureless lambda, which converts to a
    // plain function pointer and hides that type.
    struct Row {
        const char* what;
        double now;
        void (*send)(SleepTest&);
        double time;
        int day;
    };
    // Dawn is 28800 s. From 7:00 (25200) it still lies ahead and the day stays 3; from 9:00
    // (32400) it has passed and the day becomes 4. Being exactly at the target counts as passed,
    // so 8:00 to dawn and 0:00 to midnight both take a whole day.
    const Row rows[] = {
        {"dawn at 7:00", 7 * kHour, [](SleepTest& t) { t.send(Event_SleepModul_sleepTillDawnCreator()); }, 28800, 3},
        {"dawn at 9:00", 9 * kHour, [](SleepTest& t) { t.send(Event_SleepModul_sleepTillDawnCreator()); }, 28800, 4},
        {"dawn at 8:00", 8 * kHour, [](SleepTest& t) { t.send(Event_SleepModul_sleepTillDawnCreator()); }, 28800, 4},
        {"dusk at noon", 12 * kHour, [](SleepTest& t) { t.send(Event_SleepModul_sleepTillDuskCreator()); }, 72000,
         3},
        {"noon at dusk", 20 * kHour, [](SleepTest& t) { t.send(Event_SleepModul_sleepTillNoonCreator()); }, 43200,
         4},
        {"midnight at 0:00", 0, [](SleepTest& t) { t.send(Event_SleepModul_sleepTillMidnightCreator()); }, 0, 4},
        {"midnight at 23:59", 86340,
         [](SleepTest& t) { t.send(Event_SleepModul_sleepTillMidnightCreator()); }, 0, 4},
        // The free time with no time bound: noon.
        {"till noon by default", 6 * kHour,
         [](SleepTest& t) { t.send(Event_SleepModul_sleepTillTimeCreator()); }, 43200, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        net->dayTime = row.now;
        // Some rows move the day on, so it is put back before each one; otherwise the expected
        // days would depend on the order of the table.
        net->currentDay = 3;
        row.send(*this);
        EXPECT_EQ(net->dayTime, row.time);
        EXPECT_EQ(net->currentDay, row.day);
    }
}

TEST_F(SleepTest, TimesOutsideADayAreTakenModuloADayAndNoNumberIsRefused)
{
    // 90000 is one day and 3600 s, and -3600 counts back from midnight to 82800. The tiny negative
    // is the rounding case: -1e-20 + 86400 is exactly 86400 in double, which is already outside
    // the day, so it has to come out as 0.
    const std::pair<double, double> rows[] = {
        {90000, 3600}, {86400, 0}, {-3600, 82800}, {-1e-20, 0}, {5 * 86400 + 10, 10}};
    for (const auto& [given, reached] : rows) {
        net->dayTime = 12 * kHour;
        sleepModul->sleepTillTime(bed, sleeper, given);
        EXPECT_EQ(net->dayTime, reached) << given;
        // The clock's range is half open: 0 belongs to it and 86400 does not.
        EXPECT_GE(net->dayTime, 0);
        EXPECT_LT(net->dayTime, 86400);
    }
    // Health is set below full so that a refused sleep which healed all the same would show. Clock
    // and day are set again because the rows above have moved them.
    rules->setHealth(sleeper, 30);
    net->dayTime = 12 * kHour;
    net->currentDay = 3;
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        // A fresh capture for each bad value, so that the single line is counted per call and not
        // over the whole loop.
        testsupport::LogCapture log;
        sleepModul->sleepTillTime(bed, sleeper, bad);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    EXPECT_EQ(net->dayTime, 12 * kHour);
    EXPECT_EQ(net->currentDay, 3);
    EXPECT_EQ(rules->getHealth(sleeper), 30);

    // A day count at the top of the int range stays there.
    net->currentDay = std::numeric_limits<int>::max();
    // It is noon, so dawn has passed and the day would be raised by one. At the largest int that
    // sum would overflow, which is undefined for signed numbers; the count has to hold instead.
    sleepModul->sleepTillDawn(bed, sleeper);
    EXPECT_EQ(net->currentDay, std::numeric_limits<int>::max());
}

TEST_F(SleepTest, ALivingSleeperWakesHealedAndOnlyASleeperWithRulesSleeps)
{
    rules->setHealth(sleeper, 40);
    // 22:00 lies past dawn, so this sleep crosses into day 4, and the rest of the test stays on
    // that day.
    net->dayTime = 22 * kHour;
    send(Event_SleepModul_sleepTillDawnCreator());
    EXPECT_EQ(rules->getHealth(sleeper), 100);
    EXPECT_EQ(net->currentDay, 4);

    // The dead are not healed; the night passes all the same.
    rules->setHealth(sleeper, 0);
    // Health 0 is what makes the sleeper dead here; without that the next expectations would not
    // be about the dead at all.
    ASSERT_TRUE(rules->isDead(sleeper));
    // The clock stands at dawn after the first sleep, so dusk at 72000 is still ahead on the same
    // day.
    sleepModul->sleepTillDusk(bed, sleeper);
    EXPECT_EQ(rules->getHealth(sleeper), 0);
    EXPECT_EQ(net->dayTime, 72000);

    // No sleeper, a class without rules, no game class: nothing at all.
    GameEntity* stones = makeGameClass(u"Stone");
    entitytest::TestEntity* bare = makeEntity(makeClass(u"Plain"));
    // At 10:00 noon lies ahead, so a sleep wrongly carried out would move the clock to 43200 but
    // leave the day alone. The time is the telling check.
    net->dayTime = 10 * kHour;
    for (Entity* nobody : std::vector<Entity*>{nullptr, spawnInWorld(stones), bare}) {
        sleepModul->sleepTillNoon(bed, nobody);
        EXPECT_EQ(net->dayTime, 10 * kHour);
        EXPECT_EQ(net->currentDay, 4);
    }
}

TEST_F(SleepTest, TheDestroyEventTakesItsEntityOutOfTheWorld)
{
    GameEntity* bullets = makeGameClass(u"Bullet");
    auto* destroy = new DestroyModul(bullets);
    bullets->registerModul(destroy);
    // Both modules report the same class name, so the name cannot tell a destroy module from a
    // sleep module.
    EXPECT_EQ(toUtf8(destroy->getClassName()), "EntityModul");
    EXPECT_EQ(toUtf8(sleepModul->getClassName()), "EntityModul");
    EntityInstance* bullet = spawnInWorld(bullets);
    // Counted after the bullet has entered the world, so its removal has to lower the number by
    // exactly one.
    const int inWorld = server->getWorldCount();
    std::unique_ptr<Event> event(Event_DestroyModul_selfDestroyCreator().createEvent(bullet));
    // The entity is the right one and only the module is wrong: an event accepts a direct call for
    // its own kind of module, not for any module offered with the entity.
    EXPECT_FALSE(event->isDirectCaller(bullet, sleepModul));
    ASSERT_TRUE(event->isDirectCaller(bullet, destroy));
    event->directCall(bullet, nullptr, destroy);
    EXPECT_EQ(bullet->getEntityState(), esNone);
    EXPECT_EQ(server->getWorldCount(), inWorld - 1);
}

// ---- the window state

// Made before the server and gone after it: the entities leaving with the
// server close their windows.
struct WindowWatch {
    gametest::FiringLog log;
    qel_refptr<entitytest::RecordingNetPlayer> netPlayer{new entitytest::RecordingNetPlayer()};
};

// The order of the bases carries the lifetime. Bases are built from left to right and destroyed in
// reverse, so the log and the net player outlive the server. Swapped, the windows closing at the
// end would report to a log that is already gone.
struct WindowTest : ::testing::Test, WindowWatch, gametest::GameFixture {
    WindowTest()
    {
        menu = new PlayerCommandMenuControl(players);
        // The module's name becomes the front part of the name of its state item, which a later
        // test looks up as playercommandmenucontrolOpenedWindow.
        menu->setName(u"playercommandmenucontrol");
        players->registerModul(menu);
        const std::pair<EventSource*, const char*> sources[] = {
            {menu->getInventoryOpenedSource(), "inventoryOpened"},
            {menu->getInventoryClosedSource(), "inventoryClosed"},
            {menu->getTradeOpenedSource(), "tradeOpened"},
            {menu->getTradeClosedSource(), "tradeClosed"},
            {menu->getCommandOpenedSource(), "commandOpened"},
            {menu->getCommandClosedSource(), "commandClosed"},
            {menu->getPropertyOpenedSource(), "propertyOpened"},
            {menu->getPropertyClosedSource(), "propertyClosed"},
        };
        for (const auto& [source, name] : sources)
            log.watch(source, menu, name);
        // The sources are already watched at this point, and the tests still begin with an empty
        // log: neither spawning nor binding the net player fires a window event.
        player = spawnInWorld(players);
        player->setPlayer(netPlayer.get());
    }
    // Reading empties the log, so each expectation sees just what has fired since the previous
    // call. Tests also call it with the result dropped, to discard the firings of their own
    // preparation.
    std::vector<std::string> fired()
    {
        std::vector<std::string> names = log.names();
        log.firings.clear();
        return names;
    }
    // The menu's event of the creator, delivered to the player.
    template <class Creator>
    void send(Creator creator)
    {
        std::unique_ptr<Event> event(creator.createEvent(player));
        ASSERT_TRUE(event->isDirectCaller(player, menu));
        event->directCall(player, nullptr, menu);
    }
    using Names = std::vector<std::string>;

    GameEntity* players = makeGameClass(u"Player");
    PlayerCommandMenuControl* menu;
    EntityInstance* player = nullptr;
};

TEST_F(WindowTest, OpeningClosesTheOpenWindowFirstAndTheOpenOneAgainFiresNothing)
{
    // 0 stands for no open window.
    EXPECT_EQ(menu->getOpenedWindow(player), 0);
    send(Event_PlayerCommandMenuControl_openTradeCreator());
    EXPECT_EQ(fired(), (Names{"tradeOpened"}));
    send(Event_PlayerCommandMenuControl_openTradeCreator());
    EXPECT_EQ(fired(), Names{});
    // One event gives two firings, and their order matters: the close of the old window comes
    // before the open of the new one, so a listener does not see two windows open at once.
    send(Event_PlayerCommandMenuControl_openCommandCreator());
    EXPECT_EQ(fired(), (Names{"tradeClosed", "commandOpened"}));
    send(Event_PlayerCommandMenuControl_openPropertyCreator());
    EXPECT_EQ(fired(), (Names{"commandClosed", "propertyOpened"}));
    EXPECT_EQ(menu->getOpenedWindow(player), PlayerCommandMenuControl::windowProperty);
    send(Event_PlayerCommandMenuControl_openInventoryCreator());
    EXPECT_EQ(fired(), (Names{"propertyClosed", "inventoryOpened"}));
    send(Event_PlayerCommandMenuControl_hideAllCreator());
    EXPECT_EQ(fired(), (Names{"inventoryClosed"}));
    send(Event_PlayerCommandMenuControl_hideAllCreator());
    EXPECT_EQ(fired(), Names{});
    // Every firing carries the player.
    send(Event_PlayerCommandMenuControl_openTradeCreator());
    // The log is read directly because fired() returns names alone and drops the entities. The
    // call before it left the log empty, hence the single entry.
    ASSERT_EQ(log.firings.size(), 1u);
    EXPECT_EQ(log.firings[0].entity, player);
}

TEST_F(WindowTest, TabTogglesTheInventoryAndEscapeClosesOrGoesToTheMenu)
{
    // Both events go out before the log is read, so the list shows the toggle in order: from no
    // window to the inventory, and back.
    send(Event_PlayerCommandMenuControl_tabCreator());
    send(Event_PlayerCommandMenuControl_tabCreator());
    EXPECT_EQ(fired(), (Names{"inventoryOpened", "inventoryClosed"}));
    // Tab on another window closes it.
    menu->openCommand(player);
    fired();
    send(Event_PlayerCommandMenuControl_tabCreator());
    EXPECT_EQ(fired(), (Names{"commandClosed"}));

    menu->openTrade(player);
    fired();
    send(Event_PlayerCommandMenuControl_escapeCreator());
    EXPECT_EQ(fired(), (Names{"tradeClosed"}));
    EXPECT_EQ(menu->getOpenedWindow(player), 0);
    // The first escape is used up by closing the trade window and does not reach the net player.
    // With nothing open, the second one does, and the count goes from 0 to 1.
    EXPECT_EQ(netPlayer->menuChanges, 0);
    send(Event_PlayerCommandMenuControl_escapeCreator());
    EXPECT_EQ(fired(), Names{});
    EXPECT_EQ(netPlayer->menuChanges, 1);

    // An entity without a player stays where it is.
    EntityInstance* monster = spawnInWorld(players);
    // The monster is of the player's class but no net player was bound to it, and it has no window
    // open. Escape then has neither a window to close nor a player to tell.
    menu->escape(monster);
    EXPECT_EQ(netPlayer->menuChanges, 1);
    EXPECT_EQ(fired(), Names{});
}

TEST_F(WindowTest, EachEntityHasItsOwnStateAndEveryNotificationClosesTheWindow)
{
    EntityInstance* other = spawnInWorld(players);
    // Two entities share one module with different windows open, so the state has to be kept per
    // entity and not in the module.
    menu->openInventory(player);
    menu->openTrade(other);
    EXPECT_TRUE(menu->isInventoryOpen(player));
    EXPECT_TRUE(menu->isTradeOpen(other));
    fired();
    struct Row {
        int code;
        bool command, property, trade, inventory;
    };
    // The codes are 1 inventory, 2 trade, 3 command and 4 property. At most one flag is true for a
    // code, and codes without a window, such as 7 and -1, leave all four false.
    const Row rows[] = {{0, false, false, false, false}, {1, false, false, false, true},
                        {2, false, false, true, false},  {3, true, false, false, false},
                        {4, false, true, false, false},  {7, false, false, false, false},
                        {-1, false, false, false, false}};
    for (const Row& row : rows) {
        menu->storeOpenedWindow(player, row.code);
        EXPECT_EQ(menu->getCommandMenuSource()->getValue(player), row.command) << row.code;
        EXPECT_EQ(menu->getPropertyMenuSource()->getValue(player), row.property) << row.code;
        EXPECT_EQ(menu->getTradeMenuSource()->getValue(player), row.trade) << row.code;
        EXPECT_EQ(menu->getInventoryMenuSource()->getValue(player), row.inventory) << row.code;
    }
    EXPECT_EQ(fired(), Names{}); // storing fires nothing

    // A code no window has counts as none: opening fires no close, and a
    // notification clears it silently.
    menu->storeOpenedWindow(player, 9);
    // The stored 9 reads back as 0: unknown codes are sorted out on reading, so callers need not
    // check the range themselves.
    EXPECT_EQ(menu->getOpenedWindow(player), 0);
    menu->notifyAll(player, 5, nullptr);
    EXPECT_EQ(fired(), Names{});
    menu->storeOpenedWindow(player, 9);
    menu->openCommand(player);
    EXPECT_EQ(fired(), (Names{"commandOpened"}));

    // The window is opened anew for each code, since the notification before has closed it. The
    // result is the same for the three codes tried.
    for (int code : {0, 1, 6}) {
        menu->openProperty(player);
        fired();
        menu->notifyAll(player, code, nullptr);
        EXPECT_EQ(fired(), (Names{"propertyClosed"})) << code;
        EXPECT_EQ(menu->getOpenedWindow(player), 0);
    }
    // All the notifications went to player, so the other entity's trade window has to be still
    // open.
    EXPECT_TRUE(menu->isTradeOpen(other));
}

TEST_F(WindowTest, TheStateIsAnItemOfTheEntityNamedAfterTheModulAndStartsClosed)
{
    CNodeDescription* description = players->getStateDescription();
    CNodeItem* item = nullptr;
    for (int i = 0; i < description->getItemCount(); ++i)
        if (description->getItem(i)->getName() == CQelString(u"playercommandmenucontrolOpenedWindow"))
            item = description->getItem(i);
    // The loop leaves a null pointer when no item bears the name. The test has to stop here then,
    // as the cast below goes through the pointer.
    ASSERT_NE(item, nullptr);
    menu->openTrade(player);
    // The cast is unchecked and relies on the item holding an int. The value comes from the
    // entity's node, where trade is stored under its code 2.
    EXPECT_EQ(static_cast<CDefaultItem<int>*>(item)->get(player->getNode()), 2);
    // A new entity of the class is created with no window open, however the
    // creation notifies it.
    EntityInstance* fresh = spawnInstance(players);
    EXPECT_EQ(menu->getOpenedWindow(fresh), 0);

    // A source put in place of one fires from then on.
    auto* replacement = new EventSource(players, nullptr);
    menu->setTradeClosedSource(replacement);
    EXPECT_EQ(menu->getTradeClosedSource(), replacement);
    // The setter does more than keep the pointer: the new source also becomes a child of the
    // module, which a negative index would deny.
    EXPECT_GE(menu->getIndexOfModul(replacement), 0);
    log.watch(replacement, menu, "replacement");
    fired();
    // The trade window opened above is still open, so this closes it. The source replaced is still
    // watched as tradeClosed, and its absence from the list shows that it no longer fires.
    menu->hideAll(player);
    EXPECT_EQ(fired(), (Names{"replacement"}));
}

// ---- the thirteen events

TEST(CommandModulEventsTest, EveryEventIsRegisteredWithItsParameters)
{
    struct Row {
        int id;
        const char* name;
        std::vector<std::string> params;
        std::vector<int> types;
    };
    // The order of this table matters: the checks at the end pair creators with rows by index, so
    // a row put in the middle shifts all that follow.
    const Row rows[] = {
        {34532, "Event_SleepModul_sleepTillTime", {"bringtosleep", "timeinseconds"}, {15, 2}},
        {34533, "Event_SleepModul_sleepTillDawn", {"bringtosleep"}, {15}},
        {34534, "Event_SleepModul_sleepTillDusk", {"bringtosleep"}, {15}},
        {34535, "Event_SleepModul_sleepTillMidnight", {"bringtosleep"}, {15}},
        {34536, "Event_SleepModul_sleepTillNoon", {"bringtosleep"}, {15}},
        {34537, "Event_DestroyModul_selfDestroy", {}, {}},
        {34538, "Event_PlayerCommandMenuControl_escape", {}, {}},
        {34539, "Event_PlayerCommandMenuControl_tab", {}, {}},
        {34540, "Event_PlayerCommandMenuControl_openCommand", {}, {}},
        {34541, "Event_PlayerCommandMenuControl_openInventory", {}, {}},
        {34542, "Event_PlayerCommandMenuControl_openTrade", {}, {}},
        {34543, "Event_PlayerCommandMenuControl_hideAll", {}, {}},
        {34544, "Event_PlayerCommandMenuControl_openProperty", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gametest::expectRegisteredEvent(row.id, row.name);
    }
    // The creators report their parameters; every other index is empty.
    const auto check = [](EventCreator&& creator, const Row& row) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(creator.getParamCount(), static_cast<int>(row.params.size()));
        // The longest parameter list has two entries, so running to index 2 tests at least one
        // index past the end for each creator. There the name is empty and the type 0.
        for (int i = 0; i < 3; ++i) {
            const bool inside = i < static_cast<int>(row.params.size());
            EXPECT_EQ(toUtf8(creator.getParamName(i)), inside ? row.params[static_cast<size_t>(i)] : "");
            EXPECT_EQ(creator.getParamType(i), inside ? row.types[static_cast<size_t>(i)] : 0);
        }
        // Built with no entity and no parameter source bound: a creator must still deliver an
        // event with its own id.
        std::unique_ptr<Event> event(creator.createEvent(nullptr));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->getEventID(), row.id);
    };
    check(Event_SleepModul_sleepTillTimeCreator(), rows[0]);
    check(Event_SleepModul_sleepTillDawnCreator(), rows[1]);
    check(Event_SleepModul_sleepTillDuskCreator(), rows[2]);
    check(Event_SleepModul_sleepTillMidnightCreator(), rows[3]);
    check(Event_SleepModul_sleepTillNoonCreator(), rows[4]);
    check(Event_DestroyModul_selfDestroyCreator(), rows[5]);
    check(Event_PlayerCommandMenuControl_escapeCreator(), rows[6]);
    check(Event_PlayerCommandMenuControl_tabCreator(), rows[7]);
    check(Event_PlayerCommandMenuControl_openCommandCreator(), rows[8]);
    check(Event_PlayerCommandMenuControl_openInventoryCreator(), rows[9]);
    check(Event_PlayerCommandMenuControl_openTradeCreator(), rows[10]);
    check(Event_PlayerCommandMenuControl_hideAllCreator(), rows[11]);
    check(Event_PlayerCommandMenuControl_openPropertyCreator(), rows[12]);
}

TEST_F(SleepTest, TheSleepEventArchivesTheSleeperAndTheTimeUnderTheirKeys)
{
    Event_SleepModul_sleepTillTime event;
    event.bringtosleep.set(sleeper);
    event.timeinseconds = 72000;
    CXMLDocument doc;
    CXNode* node = doc.getRoot()->addNode(u"event");
    qel_refptr<CWriteInfo> write(new CWriteInfo());
    event.xwrite(node, write.get());
    // The time is read straight from the node under its key, so a key renamed in both writing and
    // reading would still be caught.
    EXPECT_EQ(node->getPropDouble(u"timeinseconds", 0), 72000);
    EXPECT_NE(node->getNodeByName(u"bringtosleep"), nullptr);

    qel_refptr<CReadInfo> read(new CReadInfo());
    Event_SleepModul_sleepTillTime back;
    // The 1 is neither the archived time nor the default, so the 72000 below can come only from
    // the read. The bare event uses the same trick for the missing key.
    back.timeinseconds = 1;
    back.xread(node, read.get());
    // The sleeper comes back as the very same entity, not as a copy.
    EXPECT_EQ(back.bringtosleep.get(), sleeper);
    EXPECT_EQ(back.timeinseconds, 72000);
    // Without the key the time reads noon.
    Event_SleepModul_sleepTillTime bare;
    bare.timeinseconds = 1;
    bare.xread(doc.getRoot()->addNode(u"bare"), read.get());
    EXPECT_EQ(bare.timeinseconds, 43200);
    EXPECT_EQ(bare.bringtosleep.get(), nullptr);
}

} // namespace
