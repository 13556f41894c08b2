/*
 * Exercises an item module in two halves: the conditions that decide whether an item is visible
 * and tradable, and the commands fired by key presses. The first half changes the item, its recipe
 * or the view and asks isItemVisible() again; a separate test looks the conditions up in the class
 * registry. In the second half build() must run before any press; press() and think() then set the
 * game time and call the module, and the log records what fired. The commands of one entity share
 * a single next allowed press time, so one command's firing can hold back another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "io/ClassRegistry.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "item/ItemVisibility.h"
#include "server/ServerCore.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// ---- visibility conditions

struct ItemVisibilityTest : ::testing::Test, gametest::GameFixture {
    // Must stay declared before item, whose initializer uses it: members are initialized in the
    // order of declaration.
    EntityClass* cls = makeClass(u"Apple");
    qel_refptr<ItemModul> item{new ItemModul(cls)};
    ItemEnvironment view;
};

TEST_F(ItemVisibilityTest, AnEmptyListIsVisibleAndTradable)
{
    EXPECT_TRUE(item->isItemVisible(nullptr, view));
    EXPECT_TRUE(item->allowTrade());
}

TEST_F(ItemVisibilityTest, NoTradeKeepsTheItemOutOfTradesOnly)
{
    item->addItemVisibility(new ItemNoTrade());
    EXPECT_FALSE(item->allowTrade());
    EXPECT_TRUE(item->isItemVisible(nullptr, view));
    view.Trade = true;
    EXPECT_FALSE(item->isItemVisible(nullptr, view));
}

TEST_F(ItemVisibilityTest, InventoryModeMatchesOrEitherIsZero)
{
    qel_refptr<ItemVisible> mode(new ItemCheckInventoryMode());
    item->addItemVisibility(mode.get());
    struct Row {
        int itemMode;
        int viewMode;
        bool visible;
    };
    // Zero on either side matches any mode: item 6 in view 0 and item 0 in view 3 both pass, while
    // 6 in 1 is refused.
    const Row rows[] = {{6, 6, true}, {6, 0, true}, {6, 1, false}, {0, 3, true}};
    for (const Row& row : rows) {
        item->setInventoryMode(row.itemMode);
        view.InventoryMode = row.viewMode;
        EXPECT_EQ(item->isItemVisible(nullptr, view), row.visible) << row.itemMode << " in " << row.viewMode;
    }
}

TEST_F(ItemVisibilityTest, InventoryToolFollowsTheRecipesTool)
{
    item->addItemVisibility(new ItemCheckInventoryTool());
    EXPECT_TRUE(item->isItemVisible(nullptr, view)); // no recipe
    qel_refptr<COstrelRecipe> recipe(new COstrelRecipe());
    // The recipe is set once and the loop then changes its tool in place, so the condition has to
    // read the tool through the recipe at every check.
    item->setRecipe(recipe.get());
    struct Row {
        const char16_t* recipeTool;
        const char16_t* viewTool;
        bool visible;
    };
    // Unlike the mode, an empty value is a wildcard on the recipe's side only: no recipe tool
    // passes in a view with "Anvil", but a recipe needing "Anvil" fails in a view without a tool.
    // The comparison is case-sensitive, so "anvil" does not match.
    const Row rows[] = {{u"", u"", true},        {u"", u"Anvil", true},       {u"Anvil", u"", false},
                        {u"Anvil", u"Anvil", true}, {u"Anvil", u"anvil", false}, {u"Anvil", u"Oven", false}};
    for (const Row& row : rows) {
        recipe->setTool(CQelString(row.recipeTool));
        view.InventoryTool = CQelString(row.viewTool);
        EXPECT_EQ(item->isItemVisible(nullptr, view), row.visible)
            << toUtf8(CQelString(row.recipeTool)) << " / " << toUtf8(CQelString(row.viewTool));
    }
}

// The first refusal ends the walk: the base condition refuses always.
TEST_F(ItemVisibilityTest, EveryConditionMustAgree)
{
    item->addItemVisibility(new ItemCheckInventoryMode());
    // The refusing condition stands second, so the walk has to go on past the agreeing one at
    // index 0 to reach it.
    item->addItemVisibility(new ItemVisible());
    EXPECT_FALSE(item->isItemVisible(nullptr, view));
    item->deleteItemVisibility(1);
    EXPECT_TRUE(item->isItemVisible(nullptr, view));
}

TEST_F(ItemVisibilityTest, ListOperationsKeepOneReferenceAndCheckTheirIndices)
{
    qel_refptr<ItemVisible> a(new ItemNoTrade()), b(new ItemCheckInventoryMode()), stranger(new ItemVisible());
    item->addItemVisibility(a.get());
    item->insertItemVisibility(0, b.get());
    // An index equal to the count appends, and the same condition may be listed twice: [a] becomes
    // [b, a] and then [b, a, b].
    item->insertItemVisibility(2, b.get());
    ASSERT_EQ(item->getItemVisibilityCount(), 3);
    EXPECT_EQ(item->getItemVisibility(0), b.get());
    EXPECT_EQ(item->getItemVisibility(1), a.get());
    // One reference belongs to the local pointer and one to the list.
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(item->indexOfItemVisibility(b.get()), 0);

    item->removeItemVisibility(stranger.get());
    EXPECT_EQ(item->getItemVisibilityCount(), 3);
    EXPECT_EQ(item->indexOfItemVisibility(stranger.get()), -1);
    // Removes just the first occurrence: [b, a, b] becomes [a, b], which is why a moves to index 0
    // and the count is 2 below.
    item->removeItemVisibility(b.get());
    EXPECT_EQ(item->getItemVisibility(0), a.get());

    EXPECT_THROW(item->getItemVisibility(-1), CQelRangeException);
    EXPECT_THROW(item->getItemVisibility(2), CQelRangeException);
    EXPECT_THROW(item->deleteItemVisibility(2), CQelRangeException);
    // With two entries, insertion accepts 0 to 2, while reading and deleting accept 0 and 1. The
    // refused calls leave the list unchanged.
    EXPECT_THROW(item->insertItemVisibility(3, a.get()), CQelRangeException);
    EXPECT_EQ(item->getItemVisibilityCount(), 2);

    item->clearItemVisibility();
    EXPECT_EQ(item->getItemVisibilityCount(), 0);
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 1);
}

TEST_F(ItemVisibilityTest, TheRecipeIsHeldOnce)
{
    qel_refptr<COstrelRecipe> first(new COstrelRecipe()), second(new COstrelRecipe());
    // Made without owner: the last reference takes the module apart.
    qel_refptr<ItemModul> loose(new ItemModul(nullptr));
    loose->setRecipe(first.get());
    // Setting the same recipe again must not add a reference: the count stays at 2, the local
    // pointer and the module.
    loose->setRecipe(first.get());
    EXPECT_EQ(first->getRefCount(), 2);
    loose->setRecipe(second.get());
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(second->getRefCount(), 2);
    loose = nullptr;
    EXPECT_EQ(second->getRefCount(), 1);
}

// The class registry makes each condition by its code, under its name; no
// other creator shares either.
TEST(ItemVisibilityRegistration, EachConditionIsCreatableByCodeAndUnique)
{
    struct Row {
        int code;
        const char* name;
    };
    const Row rows[] = {{4693785, "ItemVisible"},
                        {5463536, "ItemCheckInventoryTool"},
                        {45346455, "ItemCheckInventoryMode"},
                        {6453435, "ItemNoTrade"},
                        {8466456, "ItemAbilitiesCheck"}};
    CRTTIManager* registry = CRTTIManager::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The cast gives null for an object of another type, so the assertion below catches a
        // wrong creator as well as a missing one.
        qel_refptr<ItemVisible> made(dynamic_cast<ItemVisible*>(registry->createObject(SCode(row.code), nullptr)));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->GetTypeCode() == SCode(row.code));
        EXPECT_EQ(toUtf8(made->getClassName()), row.name);
        int sameCode = 0, sameName = 0;
        for (int i = 0; i < registry->getCreatorCount(); ++i) {
            // Each comparison adds 1 or 0, so the sums count the creators with this code and with
            // this name.
            sameCode += registry->getCreator(i)->getObjectCode() == SCode(row.code);
            sameName += toUtf8(registry->getCreator(i)->getClassName()) == row.name;
        }
        EXPECT_EQ(sameCode, 1);
        EXPECT_EQ(sameName, 1);
    }
}

// ---- commands

// An item class "Torch" whose module "item" has the given commands; one
// item entity held by a player entity; the game time is set by hand.
struct ItemCommandTest : ::testing::Test, gametest::GameFixture {
    // The interval is added to the game time of a firing to give the next allowed press; a command
    // that is not single also repeats while held.
    struct Spec {
        int id;
        bool single;
        double interval;
    };
    // Commands are added before compile() and the entities made after it. A command added once
    // this has returned gets no held flag, as the last test shows.
    void build(std::initializer_list<Spec> specs)
    {
        cls = makeClass(u"Torch");
        item = new ItemModul(cls);
        item->setName(u"item");
        cls->registerModul(item);
        for (const Spec& s : specs)
            log.watch(item->addCommand(s.id, s.single, s.interval), item, "command" + std::to_string(s.id));
        cls->compile();
        torch = makeEntity(cls);
        holder = makeEntity(makeClass(u"Holder"));
        // Repeated firings report this parent as p1, whereas the firing at the press reports the
        // user passed to it.
        torch->setInventoryParent(holder);
        user = makeEntity(makeClass(u"User"));
    }
    void at(double time) { server->setGameTime(time); }
    void press(int id, double time)
    {
        at(time);
        // The third argument is false for a press and true for a release.
        item->pressCommand(torch, id, false, user);
    }
    void think(double time)
    {
        at(time);
        // Notice 3 is what makes held commands repeat once the allowed time is reached.
        item->notifyAll(torch, 3, nullptr);
    }
    int fired() const { return static_cast<int>(log.firings.size()); }

    EntityClass* cls = nullptr;
    ItemModul* item = nullptr;
    entitytest::TestEntity* torch = nullptr;
    entitytest::TestEntity* holder = nullptr;
    entitytest::TestEntity* user = nullptr;
    gametest::FiringLog log;
};

TEST_F(ItemCommandTest, ASingleCommandFiresOncePerIntervalWithTheUser)
{
    build({{0, true, 0.3}});
    press(0, 10.0);
    EXPECT_EQ(fired(), 1);
    EXPECT_EQ(log.firings[0].p1, user);
    EXPECT_EQ(log.firings[0].entity, torch);
    // The firing at 10.0 moved the allowed time to 10.3, so 10.2 is too early and 10.4 is not.
    press(0, 10.2);
    EXPECT_EQ(fired(), 1);
    press(0, 10.4);
    EXPECT_EQ(fired(), 2);
    // A single command never repeats.
    think(11.0);
    EXPECT_EQ(fired(), 2);
}

TEST_F(ItemCommandTest, ARepeatingCommandFiresAtThePressThenWhileHeld)
{
    build({{1, false, 0.3}});
    press(1, 10.0);
    EXPECT_EQ(fired(), 1);
    EXPECT_DOUBLE_EQ(item->getNextAllowedPress(torch), 10.3);
    think(10.25);
    EXPECT_EQ(fired(), 1);
    // Takes the stored time rather than a literal 10.3, which could differ from the computed sum
    // in its last bits and miss the exact boundary.
    think(item->getNextAllowedPress(torch)); // not after the game time: fires
    EXPECT_EQ(fired(), 2);
    EXPECT_EQ(log.firings[1].p1, holder);
    think(10.5);
    EXPECT_EQ(fired(), 2);
    think(10.65);
    EXPECT_EQ(fired(), 3);
    at(10.7);
    // The firing at 10.65 allows the next from 10.95, so at 11.5 it is the release, not the
    // interval, that prevents a repeat.
    item->pressCommand(torch, 1, true, user);
    think(11.5);
    EXPECT_EQ(fired(), 3);
}

TEST_F(ItemCommandTest, ATimeFarAheadIsPulledBackWithoutFiring)
{
    build({{0, true, 0.3}});
    // From 10.0, a time of 500 would block the command for very long. The press is spent on
    // resetting it to 10.0 + 0.3, and the next one at 10.31 fires.
    item->setNextAllowedPress(torch, 500);
    press(0, 10.0);
    EXPECT_EQ(fired(), 0);
    EXPECT_DOUBLE_EQ(item->getNextAllowedPress(torch), 10.3);
    press(0, 10.31);
    EXPECT_EQ(fired(), 1);
}

TEST_F(ItemCommandTest, HeldCommandsFireInOnePassAndTheLaterIntervalCounts)
{
    build({{1, false, 0.3}, {2, false, 0.5}, {3, true, 0.3}});
    press(1, 10.0);
    // A press that comes too early still marks the command as held, so command 2 joins the pass at
    // 11.0.
    press(2, 10.1); // not fired: 10.1 is before 10.3
    press(3, 10.2);
    EXPECT_EQ(fired(), 1);
    think(11.0);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"command1", "command1", "command2"}));
    // The allowed time is tested before the pass, not between commands; otherwise command 1 would
    // move it to 11.3 and block command 2. Afterwards it is 11.0 + 0.5. Command 3 is single and
    // does not take part.
    EXPECT_DOUBLE_EQ(item->getNextAllowedPress(torch), 11.5);
}

// Loading, destroying and notice 4 let go of every held key.
TEST_F(ItemCommandTest, HeldFlagsAreClearedByLoadDestroyAndNoticeFour)
{
    build({{1, false, 0.3}});
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        press(1, 20.0 + way);
        const int before = fired();
        if (way == 0)
            item->afterLoad(torch);
        else if (way == 1)
            item->destroyEntity(torch);
        else
            item->notifyAll(torch, 4, nullptr);
        // Half a unit after the press the 0.3 interval is over, so a flag still set would fire
        // here.
        think(20.5 + way);
        EXPECT_EQ(fired(), before);
    }
}

TEST_F(ItemCommandTest, CommandsAfterRegistrationHaveNoHeldFlagAndUnknownIdsDoNothing)
{
    build({});
    log.watch(item->addCommand(4, false, 0.3), item, "late");
    EXPECT_EQ(item->findCommand(4)->getPressedItem(), nullptr);
    EXPECT_EQ(item->getCommandSource(7), nullptr);
    press(7, 10.0);
    // The press itself needs no held flag and fires once; without the flag there is nothing for
    // the later think() to repeat.
    press(4, 10.0);
    EXPECT_EQ(fired(), 1);
    think(12.0);
    EXPECT_EQ(fired(), 1);
}

} // namespace
