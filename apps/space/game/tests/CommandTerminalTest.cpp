/*
 * Checks how a list of commands is shown and run for an entity, from a single terminal up to a
 * relay that offers the list to a player. A choice on the relay goes to the foreign terminal, then
 * to the command terminal of the used entity's class, through the joined list to one part, and
 * ends as an event in the firing log. The log and the player's foreign entity carry state between
 * steps, so loops that choose repeatedly clear the first and set the second anew.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "terminal/CommandTerminalModul.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// A class "Bed" whose command terminal joins terminals with 2, 0 and 3
// commands ("a0", "a1" | - | "c0", "c1", "c2"), every command watched; and
// a class "Player" with a foreign terminal and a relay onto it.
struct CommandTerminalTest : ::testing::Test, gametest::GameFixture {
    CommandTerminalTest()
    {
        bedClass = makeGameClass(u"Bed");
        combined = new CombinedTerminalModul(bedClass);
        bedClass->setCommandTerminalModul(combined);
        const std::vector<std::vector<std::string>> parts = {{"a0", "a1"}, {}, {"c0", "c1", "c2"}};
        for (const auto& names : parts) {
            // Each part is registered with the class as well as joined to the list. The
            // registration order matters too: a later test fetches the first part with getModul(1)
            // and casts it without a check.
            auto* part = new EventCommandTerminalModul(bedClass);
            bedClass->registerModul(part);
            combined->addTerminal(part);
            for (const std::string& name : names)
                log.watch(part->addCommand(fromUtf8(name), &data[watched++]), part, name);
        }
        bedClass->compile();
        bed = createInstance(bedClass);

        playerClass = makeGameClass(u"Player");
        foreign = new ForeignCommandTerminalModul(playerClass);
        foreign->setName(u"foreigncommand");
        playerClass->registerModul(foreign);
        relay = new ListRelayTerminalModul(playerClass);
        relay->setName(u"listrelay");
        relay->setTerminal(foreign);
        playerClass->registerModul(relay);
        playerClass->compile();
        player = createInstance(playerClass);
    }

    GameEntity* bedClass = nullptr;
    GameEntity* playerClass = nullptr;
    CombinedTerminalModul* combined = nullptr;
    ForeignCommandTerminalModul* foreign = nullptr;
    ListRelayTerminalModul* relay = nullptr;
    EntityInstance* bed = nullptr;
    EntityInstance* player = nullptr;
    gametest::FiringLog log;
    // The addresses serve as identities and the numbers stay zero. Because watched runs on across
    // the parts, data[i] belongs to entry i of the joined list, so data[2] goes with "c0".
    int data[5] = {};
    int watched = 0;
};

TEST_F(CommandTerminalTest, TheCombinedListRunsThroughTheJoinedTerminalsInOrder)
{
    // 2 + 0 + 3 commands. The empty middle part takes up no index, so index 2 is already command 0
    // of the third part.
    EXPECT_EQ(combined->getCommandCount(bed), 5);
    const char* const names[] = {"a0", "a1", "c0", "c1", "c2"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(toUtf8(combined->getCommandName(bed, i)), names[i]);
        EXPECT_EQ(combined->getCommandData(bed, i), &data[i]);
        // Without this the checks on firings[0] below would look at the command of the first
        // round.
        log.firings.clear();
        combined->executeCommand(bed, player, i);
        ASSERT_EQ(log.names(), std::vector<std::string>{names[i]});
        EXPECT_EQ(log.firings[0].entity, bed);
        EXPECT_EQ(log.firings[0].p1, player);
    }
}

TEST_F(CommandTerminalTest, AnIndexOutsideTheListAnswersNothingAndRunsNothing)
{
    auto* first = static_cast<EventCommandTerminalModul*>(bedClass->getModul(1));
    ASSERT_EQ(first->getCommandCount(bed), 2);
    struct Case {
        CommandTerminalModul* terminal;
        int index;
    };
    // Index 2 is valid for the joined list, where it names "c0", but the first part has two
    // commands of its own and must refuse it.
    for (const Case& c : {Case{combined, 5}, Case{combined, -1}, Case{first, 2}, Case{first, -1}}) {
        SCOPED_TRACE(toUtf8(c.terminal->getClassName()) + " " + std::to_string(c.index));
        testsupport::LogCapture lines;
        EXPECT_EQ(c.terminal->getCommandName(bed, c.index), CQelString());
        EXPECT_EQ(c.terminal->getCommandData(bed, c.index), nullptr);
        c.terminal->executeCommand(bed, player, c.index);
        EXPECT_TRUE(log.firings.empty());
        // One line for each of the three calls. The number in it is the index the caller passed,
        // so the joined list reports 5 and not an index counted within a part.
        EXPECT_EQ(lines.countContaining("index " + std::to_string(c.index) + " outside"), 3);
    }
}

TEST_F(CommandTerminalTest, ChoosingThroughTheRelayRunsTheUsedEntitysCommandOnceWithThePlayerAsSender)
{
    EXPECT_EQ(relay->getItemCount(player), 0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Set again in every round, because the choice at the end of the round before has cleared
        // it.
        foreign->setForeignEntity(player, bed);
        IListBoxDataModel* list = relay->getListBoxDataModel();
        ASSERT_EQ(list->getItemCount(player), 5);
        EXPECT_EQ(list->getItemText(player, i), combined->getCommandName(bed, i));
        EXPECT_EQ(foreign->getCommandData(player, i), &data[i]);
        log.firings.clear();
        // Selecting merely marks an entry. The event waits for activateItem.
        list->selectItem(player, i);
        EXPECT_TRUE(log.firings.empty());
        list->activateItem(player, i);
        ASSERT_EQ(log.firings.size(), 1u);
        EXPECT_EQ(log.firings[0].source, toUtf8(combined->getCommandName(bed, i)));
        EXPECT_EQ(log.firings[0].entity, bed);
        EXPECT_EQ(log.firings[0].p1, player);
        // One choice ends the use.
        EXPECT_EQ(list->getItemCount(player), 0);
        EXPECT_EQ(foreign->getForeignEntity(player), nullptr);
        // The used entity is gone by now, so a repeated activation finds an empty list and the log
        // stays at one firing.
        list->activateItem(player, i);
        EXPECT_EQ(log.firings.size(), 1u);
    }
}

TEST_F(CommandTerminalTest, AForeignEntityWithoutTerminalOffersNothing)
{
    EntityInstance* other = createInstance(playerClass);
    GameEntity* rock = makeGameClass(u"Rock");
    rock->compile();
    // An entity whose class has no terminal and no entity at all must behave alike. The casts give
    // both elements of the braced list the same type.
    for (Entity* used : {static_cast<Entity*>(createInstance(rock)), static_cast<Entity*>(nullptr)}) {
        foreign->setForeignEntity(player, used);
        EXPECT_EQ(foreign->getCommandCount(player), 0);
        testsupport::LogCapture lines;
        EXPECT_EQ(relay->getItemText(player, 0), CQelString());
        relay->activateItem(player, 0);
        // Even a choice that found no command ends the use, so the rock does not stay behind as
        // foreign entity.
        EXPECT_EQ(foreign->getForeignEntity(player), nullptr);
        // One line from getItemText and one from activateItem. The count was asked before the
        // capture began.
        EXPECT_EQ(lines.countContaining("index 0 outside"), 2);
    }
    // Each player has a foreign entity of its own.
    foreign->setForeignEntity(player, bed);
    EXPECT_EQ(foreign->getCommandCount(other), 0);
    EXPECT_TRUE(log.firings.empty());
}

TEST_F(CommandTerminalTest, TheUsedEntityOutlivesTheChoiceThatDropsItsLastReference)
{
    qel_refptr<EntityInstance> held(new EntityInstance(server.get(), bedClass));
    held->create();
    foreign->setForeignEntity(player, held.get());
    // Kept for comparing addresses at the end. The test must not follow this pointer, since the
    // entity may be gone once the choice is done.
    EntityInstance* used = held.get();
    held = nullptr; // the foreign item holds the last reference
    // The choice drops the foreign entity, and with it the last reference, so the entity has to be
    // kept alive until its event has fired. Index 3 is a0, a1, c0, then c1.
    relay->activateItem(player, 3);
    ASSERT_EQ(log.names(), std::vector<std::string>{"c1"});
    EXPECT_EQ(log.firings[0].entity, used);
}

// The abort entry is named "Abort", carries no data, and its choice fires
// nothing; names may repeat.
TEST_F(CommandTerminalTest, TheAbortEntryEndsTheChoiceWithoutEvents)
{
    GameEntity* detonator = makeGameClass(u"Detonator");
    auto* terminal = new EventCommandTerminalModul(detonator);
    detonator->setCommandTerminalModul(terminal);
    // Both commands show the same name, so the log labels are what tells them apart: choosing
    // index 1 must give "second", which a lookup by name could not ensure.
    log.watch(terminal->addCommand(u"Detonate", nullptr), terminal, "first");
    log.watch(terminal->addCommand(u"Detonate", nullptr), terminal, "second");
    terminal->addAbortCommand();
    detonator->compile();
    EntityInstance* device = createInstance(detonator);

    ASSERT_EQ(terminal->getCommandCount(device), 3);
    EXPECT_EQ(toUtf8(terminal->getCommandName(device, 1)), "Detonate");
    EXPECT_EQ(toUtf8(terminal->getCommandName(device, 2)), "Abort");
    EXPECT_EQ(terminal->getCommandData(device, 2), nullptr);
    EXPECT_EQ(terminal->getCommandSource(2)->getEventCount(), 0);
    foreign->setForeignEntity(player, device);
    relay->activateItem(player, 2);
    EXPECT_TRUE(log.firings.empty());
    EXPECT_EQ(relay->getItemCount(player), 0);
    // The abort entry ended the use just like a real command, so the device must be set again
    // before the next choice.
    foreign->setForeignEntity(player, device);
    relay->activateItem(player, 1);
    EXPECT_EQ(log.names(), std::vector<std::string>{"second"});
}

// A player's class files its foreign terminal into its own terminal slot:
// players who use each other, or one who uses himself, make a loop that
// ends with an empty list instead of running forever.
TEST_F(CommandTerminalTest, PlayersShowingEachOtherEndTheLoop)
{
    ASSERT_EQ(playerClass->getCommandTerminalModul(), nullptr);
    // From here on the foreign terminal asks the used entity's class for its terminal and gets
    // itself back. That closes the loop from player to other and back to player.
    playerClass->setCommandTerminalModul(foreign);
    EntityInstance* other = createInstance(playerClass);
    foreign->setForeignEntity(player, other);
    foreign->setForeignEntity(other, player);
    testsupport::LogCapture lines;
    EXPECT_EQ(relay->getItemCount(player), 0);
    EXPECT_EQ(relay->getItemText(player, 0), CQelString());
    // The count and the text query together write exactly two of these lines.
    EXPECT_EQ(lines.countContaining("show each other"), 2);
    // The shortest loop: the entity in use is the user himself.
    foreign->setForeignEntity(other, other);
    EXPECT_EQ(relay->getItemCount(other), 0);
    relay->activateItem(other, 0);
    EXPECT_TRUE(log.firings.empty());
}

} // namespace
