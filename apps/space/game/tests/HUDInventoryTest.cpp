/*
 * Drives a HUD inventory through its public calls and checks what it reports about the selected
 * line and what it does to the items behind it. The fixture builds a few item classes, start()
 * spawns a player, and a test then fills bag, picks a line with select() and reads the value
 * sources of mine. Selection, maximum count, crafting tool and trade mode belong to an entity, so
 * these calls pass the player whose values are meant. Extra HUD elements are created before
 * start() spawns that player. The last test needs no world and checks event ids, names, defaults
 * and accepted callers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "hud/HUDInventory.h"
#include "hud/HUDInventoryEvents.h"
#include "hud/HUDInventoryList.h"
#include "inventory/ComplexInventoryModul.h"
#include "io/NodeItem.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "item/ItemVisibility.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/HUDInventoryWorld.h"
#include "support/RecordingHUDBridge.h"
#include "support/RegisteredEvent.h"
#include "system/DecimalCommaLocale.h"
#include "text/TextConvert.h"
#include "useitem/UseItemModul.h"
#include "voxeltool/VoxelBlock.h"

namespace {

using namespace QelGame;
using gametest::HUDInventoryWorld;

// Converts to a UTF-8 std::string, so that expectations can be written as plain literals and
// failures print readable text.
std::string text(const CQelString& s) { return toUtf8(s); }

// The names of the items the class's entities carry, from the first one
// whose name begins with the prefix on.
std::vector<std::string> keysFrom(EntityClass* cls, const std::string& prefix)
{
    std::vector<std::string> keys;
    CNodeDescription* description = cls->getStateDescription();
    // A class without a state description gives an empty list, because the pointer is tested
    // before the item count is read.
    for (int i = 0; description && i < description->getItemCount(); ++i) {
        const std::string name = toUtf8(description->getItem(i)->getName());
        // After the first match keys is no longer empty, so every later name is taken whatever its
        // prefix. Asking for "plain" therefore also returns the names of a HUD registered after
        // it.
        if (!keys.empty() || name.rfind(prefix, 0) == 0)
            keys.push_back(name);
    }
    return keys;
}

// The world base supplies the server, the player class, bag, useItem and the two HUDs mine and
// other. GoogleTest builds a new fixture for each test, so limits, selections and items of one
// test do not reach the next.
struct HUDInventoryTest : ::testing::Test, HUDInventoryWorld {
    HUDInventoryTest()
    {
        // Cost 5 and weight 0.5 come back as texts in the description test, and the weight is also
        // part of the 2.5 total in the overweight test.
        torch = makeGoods(u"Torch", false, ItemModul::icNormal, 5, 0.5f);
        torch->getItemModul()->setItemDescription(CQelString(u"Light"));
        // The 64th icon mode makes dust count in steps of 64 and 640 where the other goods count
        // in 1 and 10; several tests rest on this contrast with pebbles.
        dust = makeGoods(u"Dust", true, ItemModul::icNormal64);
        // Must exist before coins, which receives it as the class that a dropped group of coins
        // becomes. Pebbles get no such class, and so cannot be dropped as a group.
        piles = makeCarrierClass(u"Pile", [](EntityClass* cls) { return new ComplexInventoryModul(cls); });
        coins = makeGoods(u"Coin", true, ItemModul::icNormal, 0, 0, piles);
        pebbles = makeGoods(u"Pebble", true);
        relic = makeGoods(u"Relic", false);
        // This visibility is what keeps the relic from being erased, although it is otherwise made
        // like an ordinary single item.
        relic->getItemModul()->addItemVisibility(new ItemNoTrade());
    }
    // Each call spawns a further player, so a test that needs to tell per-entity values apart
    // calls it twice.
    EntityInstance* start()
    {
        EntityInstance* e = spawnPlayer();
        e->ei_setPosition(CVector3(3, 0, 4));
        return e;
    }
    // Every value source's answer that depends on the selection.
    struct SelectionView {
        // Texts for the steps 1, 8, 64 and 640, in that order. The flags in selected use the same
        // order, so equal indexes belong to the same step.
        std::vector<std::string> numbers;
        std::vector<bool> selected;
    };
    // Reads mine alone, at the moment of the call. The result holds copies, so a view taken before
    // a change of selection does not follow it.
    SelectionView view(Entity* e)
    {
        return {{text(mine->getSelectedNumber1Source()->getValue(e)), text(mine->getSelectedNumber8Source()->getValue(e)),
                 text(mine->getSelectedNumber64Source()->getValue(e)),
                 text(mine->getSelectedNumber640Source()->getValue(e))},
                {mine->getSelectedSource()->getValue(e), mine->getSelectedSource8()->getValue(e),
                 mine->getSelectedSource64()->getValue(e), mine->getSelectedSource640()->getValue(e)}};
    }
    // Compares class pointers, so it counts entities of exactly this class. A dropped group counts
    // as one entity, however many units it stands for.
    int worldCountOf(EntityClass* cls) const
    {
        int n = 0;
        for (int i = 0; i < server->getWorldCount(); ++i)
            n += server->getWorldEntity(i)->getEntityClass() == cls ? 1 : 0;
        return n;
    }

    GameEntity* torch;
    GameEntity* dust;
    GameEntity* piles;
    GameEntity* coins;
    GameEntity* pebbles;
    GameEntity* relic;
};

// The expected list is two runs of the same fifteen names, one for each HUD of the fixture. Since
// keysFrom() returns everything from the first match to the end, a moved, missing or additional
// item anywhere in that stretch breaks the comparison.
TEST_F(HUDInventoryTest, RegistersTheFifteenPerEntityItemsInTheirOrder)
{
    start();
    EXPECT_EQ(keysFrom(player, "myinventoryinventoryValue"),
              (std::vector<std::string>{
                  "myinventoryinventoryValue", "myinventoryMaxCount", "myinventoryBlockType", "myinventoryResult",
                  "myinventoryCraftingTool", "myinventoryForeignInventory", "myinventoryTradeModus",
                  "myinventoryname_desc", "myinventorycost_desc", "myinventoryweight_desc", "myinventorystatus_desc",
                  "myinventorydesc_desc", "myinventoryselectionentityindex", "myinventoryselectionentityclass",
                  "myinventoryselectionentityequipped", "otherinventoryinventoryValue", "otherinventoryMaxCount",
                  "otherinventoryBlockType", "otherinventoryResult", "otherinventoryCraftingTool",
                  "otherinventoryForeignInventory", "otherinventoryTradeModus", "otherinventoryname_desc",
                  "otherinventorycost_desc", "otherinventoryweight_desc", "otherinventorystatus_desc",
                  "otherinventorydesc_desc", "otherinventoryselectionentityindex",
                  "otherinventoryselectionentityclass", "otherinventoryselectionentityequipped"}));
}

// Compares a HUD without its own selection value with one that has a default, both created before
// the player is spawned.
TEST_F(HUDInventoryTest, WithTheValueSwitchOffThereIsNoSelectionValue)
{
    HUDInventory* plain = makeHUD(u"plain");
    plain->setInventoryValueEnabled(false);
    HUDInventory* preset = makeHUD(u"preset");
    preset->setInventoryValueDefault(3);
    EntityInstance* e = start();
    const std::vector<std::string> keys = keysFrom(player, "plain");
    EXPECT_EQ(keys.front(), "plainMaxCount");
    // Without the value item plain contributes 14 names and preset the full 15, which makes 29.
    // Index 14 is thus the first name of preset.
    ASSERT_EQ(keys.size(), 29u);
    EXPECT_EQ(keys[14], "presetinventoryValue");
    EXPECT_EQ(plain->getValue(e), -1);
    // The write has nowhere to go, so reading gives -1 again and not 2.
    plain->setInventoryValue(e, 2);
    EXPECT_EQ(plain->getValue(e), -1);
    // The default is returned although nothing was written for this player.
    EXPECT_EQ(preset->getValue(e), 3);
    // The selection reads the value: with the switch off nothing is ever
    // selected.
    bag->addItems(e, pebbles, 5);
    select(plain, e, pebbles);
    EXPECT_EQ(plain->getEventItem(e), nullptr);
}

// Makes a valid selection first and then takes it away, so the empty answers must come from the
// missing selection and not from a HUD that was never used.
TEST_F(HUDInventoryTest, NothingSelectedGivesEmptyTextsFalseButtonsAndChangesNothing)
{
    EntityInstance* e = start();
    bag->addItems(e, dust, 200);
    giveItem(e, torch);
    select(mine, e, dust);
    // The values 5 and 9 are leftovers which updateDescription() has to clear once nothing is
    // selected; further down they read as 0 and -1.
    mine->setMaxCount(e, 5);
    mine->setBlockType(e, 9);
    // The value -1 stands for no selection. The class name set by select() stays behind and must
    // not be enough to find an item.
    mine->setInventoryValue(e, -1);
    mine->updateDescription(e);

    EXPECT_EQ(mine->getEventItem(e), nullptr);
    const SelectionView v = view(e);
    EXPECT_EQ(v.numbers, (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(v.selected, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(text(mine->getItemHtmlInfoSource()->getValue(e)), "Nothing selected.");
    for (IValue<CQelString>* desc :
         std::vector<IValue<CQelString>*>{mine->getItemNameSource(), mine->getItemCostSource(),
                                          mine->getItemWeightSource(), mine->getItemStatusSource(),
                                          mine->getItemDescriptionSource()})
        EXPECT_TRUE(desc->getValue(e).isEmpty());
    EXPECT_EQ(mine->getMaxCount(e), 0);
    EXPECT_EQ(mine->getMaterialBlockTypeSource()->getValue(e), -1);

    // With no selected item all three calls must return without effect. The dust and the torch are
    // counted afterwards to show that no other item was taken in its place.
    mine->useSelectedItem(e);
    mine->throwAwaySelectedItem(e);
    mine->eraseSelectedItem(e);
    EXPECT_EQ(held(e, dust), 200);
    EXPECT_EQ(held(e, torch), 1);
    EXPECT_FALSE(useItem->isBusy(e));

    // The equipped line is no inventory item either.
    select(mine, e, dust);
    // Proves that the selection works again before the equipped flag is set; otherwise the null
    // that follows could have another cause.
    ASSERT_NE(mine->getEventItem(e), nullptr);
    mine->setSelectionEquipped(e, true);
    EXPECT_EQ(mine->getEventItem(e), nullptr);
    // Nor is a class name or index that finds nothing.
    select(mine, e, dust, 1);
    // The index counts within the selected class. The 200 dust form one stack, so index 0 finds it
    // and index 1 finds nothing.
    EXPECT_EQ(mine->getEventItem(e), nullptr);
    mine->setSelectionClass(e, CQelString(u"Nothing"));
    // Back to the index that worked for dust, so that the unknown class name is what fails to
    // match.
    mine->setSelectionIndex(e, 0);
    EXPECT_EQ(mine->getEventItem(e), nullptr);
}

// Runs the same checks in both locales. Under a decimal comma, a locale-dependent conversion would
// write the weight as "0,5" and fail the comparison with "0.5".
TEST_F(HUDInventoryTest, TheDescriptionIsWrittenWithoutTheLocaleAndRecomputedFromTheSelection)
{
    EntityInstance* e = start();
    giveItem(e, torch);
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal-comma locale" : "C locale");
        // Declared inside the loop so that the locale scope lasts until the end of the iteration
        // and covers every check in it. In the first pass it stays empty.
        std::optional<testsupport::DecimalCommaScope> scope;
        if (comma) {
            scope.emplace();
            // A system without a suitable locale stops the test here with a message, instead of
            // letting the second pass succeed without having tested anything.
            ASSERT_TRUE(scope->active()) << testsupport::decimalCommaMissing;
        }
        select(mine, e, torch);
        mine->updateDescription(e); // twice: the same result
        EXPECT_EQ(text(mine->getNameDesc(e)), "Torch");
        EXPECT_EQ(text(mine->getItemCostSource()->getValue(e)), "5");
        EXPECT_EQ(text(mine->getItemWeightSource()->getValue(e)), "0.5");
        EXPECT_EQ(text(mine->getDescDesc(e)), "Light");
        EXPECT_TRUE(mine->getStatusDesc(e).isEmpty());
        // The torch has no voxel block, so its block type is -1, the same value as with no
        // selection.
        EXPECT_EQ(mine->getBlockType(e), -1);
    }
    // Adjacent literals join into one string, so each blank and quote counts. The torch has an
    // empty status, and the table accordingly has rows for cost and weight alone.
    EXPECT_EQ(text(mine->getItemHtmlInfoSource()->getValue(e)),
              "Torch<table> <colgroup> <col width=\"100\"> <col width=\"150\"> </colgroup>   <tr> <td>Cost</td> "
              "<td>5</td></tr><tr> <td>Weight</td> <td>0.5</td></tr></table> <br><font "
              "size=\"12\">Light</font>");
}

// Builds the class by hand because the block type comes from a voxel block, which the goods of the
// fixture are not given.
TEST_F(HUDInventoryTest, ABlockItemGivesItsBlockTypeToTheInventoryAndTheSelector)
{
    GameEntity* stone = makeGameClass(u"Stone");
    auto* block = new VoxelBlock(stone);
    block->setBlockType(12);
    stone->setVoxelBlock(block);
    auto* item = new ItemModul(stone);
    item->setGroupAble(true);
    stone->setItemModul(item);
    // Compiled last, after the voxel block and the item modul are attached to the class.
    stone->compile();
    EntityInstance* e = start();
    bag->addItems(e, stone, 3);
    select(mine, e, stone);
    EXPECT_EQ(mine->getMaterialBlockTypeSource()->getValue(e), 12);
    // Dropping the selection must also reset the block type; otherwise the selector would go on
    // offering type 12 for an item that is no longer selected.
    mine->setInventoryValue(e, -1);
    mine->updateDescription(e);
    EXPECT_EQ(mine->getBlockType(e), -1);
}

// The texts follow the icon mode and not the amount held: five pebbles and a single torch both
// show "10" for the second step. Dust starts at "64" instead of "1".
TEST_F(HUDInventoryTest, SelectedNumbersAndButtonsFollowTheIconMode)
{
    EntityInstance* e = start();
    bag->addItems(e, dust, 200);
    bag->addItems(e, pebbles, 5);
    giveItem(e, torch);
    struct Case {
        GameEntity* cls;
        std::vector<std::string> numbers;
    };
    for (const Case& c : {Case{dust, {"64", "640", "(all)", "640"}}, Case{pebbles, {"1", "10", "(all)", "640"}},
                          Case{torch, {"1", "10", "(all)", "640"}}}) {
        SCOPED_TRACE(text(c.cls->getEntityName()));
        select(mine, e, c.cls);
        const SelectionView v = view(e);
        EXPECT_EQ(v.numbers, c.numbers);
        // All four buttons are on even for the single torch, so the flags do not promise that the
        // full step is available.
        EXPECT_EQ(v.selected, (std::vector<bool>{true, true, true, true}));
    }
}

// The fixture's two HUDs are partners. No foreign entity is set here, so other shows the player's
// own bag, and an overweight bag also counts as an overweight partner of mine.
TEST_F(HUDInventoryTest, AnOverweightPartnerSwitchesTheButtonsOff)
{
    // Lone has no partner: no weight test.
    HUDInventory* lone = makeHUD(u"lone");
    // Passed to the bag by address and read at each weight query, so it has to stay alive while
    // the checks below run.
    gametest::FixedValue<float> limit(1.0f);
    bag->setMaxWeightSource(&limit);
    EntityInstance* e = start();
    giveItem(e, torch);
    select(lone, e, torch);
    select(mine, e, torch);
    EXPECT_FALSE(lone->isOtherOverMaxWeight(e));
    EXPECT_TRUE(lone->getSelectedSource()->getValue(e));
    // The bag holds just the torch so far, and 0.5 is below the limit of 1.0.
    EXPECT_TRUE(mine->getSelectedSource()->getValue(e));
    // The anvil weighs 2.0, so the total rises to 0.5 + 2.0 = 2.5 and passes the limit. The
    // selection is not touched, which leaves the weight as the reason for the buttons going off.
    bag->addItems(e, makeGoods(u"Anvil", true, ItemModul::icNormal, 0, 2.0f), 1);
    EXPECT_TRUE(mine->getOverMaxWeightSource()->getValue(e));
    EXPECT_FALSE(mine->getUnderMaxWeightSource()->getValue(e));
    EXPECT_FLOAT_EQ(mine->getWeightSource()->getValue(e), 2.5f);
    EXPECT_FLOAT_EQ(mine->getMaxWeightExternSource()->getValue(e), 1.0f);
    EXPECT_TRUE(mine->isOtherOverMaxWeight(e));
    EXPECT_FALSE(mine->getSelectedSource()->getValue(e));
    EXPECT_FALSE(mine->getSelectedSource8()->getValue(e));
    EXPECT_TRUE(lone->getSelectedSource()->getValue(e));
}

// The two larger buttons switch on at 8 and 64, despite the 10 and 100 in the names of their
// sources. The cases sit on both sides of each limit: 7 leaves the second off and 8 turns it on,
// 63 leaves the third off and 64 turns it on.
TEST_F(HUDInventoryTest, CraftingSourcesFollowTheCraftableCount)
{
    EntityInstance* e = start();
    struct Case {
        int maxCount;
        bool craft, ten, hundred;
    };
    for (const Case& c : {Case{0, false, false, false}, Case{1, true, false, false}, Case{7, true, false, false},
                          Case{8, true, true, false}, Case{63, true, true, false}, Case{64, true, true, true}}) {
        SCOPED_TRACE(c.maxCount);
        mine->setMaxCount(e, c.maxCount);
        EXPECT_EQ(mine->getCraftingSource()->getValue(e), c.craft);
        EXPECT_EQ(mine->getAutomaticCraftingSource()->getValue(e), c.craft);
        EXPECT_EQ(mine->getCrafting10Source()->getValue(e), c.ten);
        EXPECT_EQ(mine->getCrafting100Source()->getValue(e), c.hundred);
    }
    mine->setResult(e, CQelString(u"Axe"));
    mine->setCraftingTool(e, CQelString(u"anvil"));
    EXPECT_EQ(text(mine->getCraftingResultSource()->getValue(e)), "Axe");
    EXPECT_EQ(text(mine->getCraftingToolLabel()->getValue(e)), "anvil");
}

// All cases share one bag and run in order, and each checks its starting amount first. That would
// reveal an earlier erase that had hit the wrong class.
TEST_F(HUDInventoryTest, ErasingTakes64UnitsOfA64thStackAndNeverAnUntradeableItem)
{
    EntityInstance* e = start();
    bag->addItems(e, dust, 200);
    bag->addItems(e, pebbles, 5);
    giveItem(e, relic);
    giveItem(e, torch);
    // Anything else is removed as one item: one unit of an ordinary stack.
    struct Case {
        GameEntity* cls;
        int before, after;
    };
    // Dust loses one step of 64, so 200 - 64 = 136 remain, while pebbles go from 5 to 4. The relic
    // stays because of its no-trade visibility, and the torch is gone as a whole.
    for (const Case& c : {Case{dust, 200, 136}, Case{pebbles, 5, 4}, Case{relic, 1, 1}, Case{torch, 1, 0}}) {
        SCOPED_TRACE(text(c.cls->getEntityName()));
        select(mine, e, c.cls);
        ASSERT_EQ(held(e, c.cls), c.before);
        mine->eraseSelectedItem(e);
        EXPECT_EQ(held(e, c.cls), c.after);
    }
}

// Covers three outcomes: a stack with a group class loses ten units, a stack without one keeps
// everything, and a single item leaves the bag as the entity it is.
TEST_F(HUDInventoryTest, ThrowingAwayDropsTenAsOneGroupAndSinglesIntoTheWorld)
{
    EntityInstance* e = start();
    bag->addItems(e, coins, 25);
    bag->addItems(e, pebbles, 25);
    EntityInstance* lamp = giveItem(e, torch);

    select(mine, e, coins);
    mine->throwAwaySelectedItem(e);
    EXPECT_EQ(held(e, coins), 15);
    // Ten coins left the bag (25 - 10 = 15), but a single Pile entity appears in the world for
    // them.
    ASSERT_EQ(worldCountOf(piles), 1);
    select(mine, e, pebbles); // no group class: nothing
    mine->throwAwaySelectedItem(e);
    EXPECT_EQ(held(e, pebbles), 25);
    select(mine, e, torch);
    mine->throwAwaySelectedItem(e);
    EXPECT_EQ(held(e, torch), 0);
    // The very entity that was in the bag is now in the world; it was neither replaced by a new
    // one nor destroyed.
    EXPECT_EQ(lamp->getEntityState(), esWorld);
}

// Follows one sword from the bag into the hand and back. Comparing with blade shows that the same
// entity is moved both times.
TEST_F(HUDInventoryTest, UsingTheSelectionGoesThroughTheUseItemModuleAndHidingPutsItAway)
{
    GameEntity* sword = makeTool(u"Sword", {0}, {});
    sword->compile();
    EntityInstance* e = start();
    EntityInstance* blade = giveItem(e, sword);
    EXPECT_EQ(held(e, sword), 1);
    select(mine, e, sword);
    mine->useSelectedItem(e);
    // The result of using is read after a run of the world, not straight after the call. Hiding is
    // handled the same way below.
    run(1);
    EXPECT_EQ(useItem->getCurrentItem(e), blade);
    EXPECT_EQ(blade->getEntityState(), esUsed);

    mine->hideCurrentItem(e);
    run(1);
    EXPECT_EQ(useItem->getCurrentItem(e), nullptr);
    // Hiding returns the sword to the inventory instead of dropping it, so the count is 1 again.
    EXPECT_EQ(blade->getEntityState(), esInventory);
    EXPECT_EQ(held(e, sword), 1);
}

// A HUD inventory whose crafting records what it is asked for.
// A HUD inventory whose crafting records what it is asked for and whose
// recipe part finds every selected recipe craftable 100 times.
class CraftingHUD : public HUDInventory {
public:
    using HUDInventory::HUDInventory;
    // Does not call the base class, so nothing is crafted or consumed. What is kept is the count
    // that arrives after the HUD has applied its limits.
    void craftItem(Entity* /*entity*/, int count) override { crafted.push_back(count); }
    std::vector<int> crafted;

protected:
    void describeRecipe(Entity* entity, Entity* /*item*/, ItemModul& /*itemModul*/) override
    {
        // Set above 64 on purpose: with a smaller number the cap of 64 in selectItem() would not
        // show.
        setMaxCount(entity, 100);
    }
};

// Goes through selectItem() with flags -1 and 1, first for a tool and then for a recipe. The craft
// counts collect in one list over the whole test and are compared at the end.
TEST_F(HUDInventoryTest, SelectingDescribesTellsTheBridgesFiresAndActivatesOnlyWithFlagOne)
{
    auto* crafting = makeHUD<CraftingHUD>(u"crafting");
    gametest::FiringLog log;
    log.watch(crafting->getSelectionEventSource(), crafting, "selection");
    gametest::RecordingHUDBridge bridge(crafting);
    GameEntity* sword = makeTool(u"Sword", {0}, {});
    sword->compile();
    EntityInstance* e = start();
    giveItem(e, sword);

    crafting->setInventoryValue(e, 4);
    crafting->setSelectionClass(e, sword->getEntityName());
    crafting->selectItem(e, 4, -1);
    // No call to updateDescription() came before this, so a filled name shows that selectItem()
    // described the item itself.
    EXPECT_EQ(text(crafting->getNameDesc(e)), "UNKNOWN");
    ASSERT_EQ(bridge.messages.size(), 1u);
    // One selection gives one message and one firing, and both carry the selected value 4.
    EXPECT_EQ(bridge.messages[0].type, BaseHUD::messageDataChanged);
    EXPECT_EQ(bridge.messages[0].parameter, 4);
    ASSERT_EQ(log.firings.size(), 1u);
    EXPECT_EQ(log.firings[0].numbers, (std::vector<double>{4}));
    EXPECT_FALSE(useItem->isBusy(e));

    // Flag 1 with nothing craftable uses the item.
    crafting->selectItem(e, 4, 1);
    // Needed before the current item is read, as in the test of useSelectedItem().
    run(1);
    EXPECT_NE(useItem->getCurrentItem(e), nullptr);
    EXPECT_TRUE(crafting->crafted.empty());
    EXPECT_EQ(crafting->getMaxCount(e), 0); // no recipe: the recipe part is not asked

    // A recipe item: flag -1 only selects, flag 1 crafts at most 64.
    GameEntity* plan = makeGoods(u"AxePlan", false, ItemModul::icRecipe);
    // Held here for the rest of the test, while the item modul is handed the raw pointer.
    qel_refptr<COstrelRecipe> recipe(new COstrelRecipe());
    plan->getItemModul()->setRecipe(recipe.get());
    giveItem(e, plan);
    select(crafting, e, plan);
    // The 100 comes from describeRecipe() above, which shows that selecting a recipe item reaches
    // the recipe part.
    EXPECT_EQ(crafting->getMaxCount(e), 100);
    crafting->selectItem(e, 0, -1);
    EXPECT_TRUE(crafting->crafted.empty());
    crafting->selectItem(e, 0, 1);
    crafting->automaticCraftItem(e, 7);
    // Lowers the craftable count below the request that follows, so that the smaller of the two
    // has to win.
    crafting->setMaxCount(e, 3);
    crafting->automaticCraftItem(e, 64);
    // Flag 1 asks for min(100, 64) = 64, the request for 7 passes unchanged under 100, and the
    // request for 64 is cut to the 3 craftable ones. The call with flag -1 adds no entry.
    EXPECT_EQ(crafting->crafted, (std::vector<int>{64, 7, 3}));
}

// Two players use the same HUD, and the values set for e must not appear for f. The bag's change
// counter serves as the sign that shown lists have to be rebuilt.
TEST_F(HUDInventoryTest, TheCraftingToolIsKeptPerEntityAndRebuildsTheShownLists)
{
    EntityInstance* e = start();
    EntityInstance* f = start();
    const int before = bag->getChangeCounter(e);
    mine->applyCraftingTool(e, CQelString(u"anvil"));
    EXPECT_EQ(text(mine->getCraftingTool(e)), "anvil");
    EXPECT_TRUE(mine->getCraftingTool(f).isEmpty());
    EXPECT_NE(bag->getChangeCounter(e), before);
    // Read again because applying the tool has already changed the counter; the reset must cause a
    // change of its own.
    const int applied = bag->getChangeCounter(e);
    mine->resetCraftingToolType(e);
    EXPECT_TRUE(mine->getCraftingTool(e).isEmpty());
    EXPECT_NE(bag->getChangeCounter(e), applied);
    mine->setTradeModus(e, 4);
    EXPECT_EQ(mine->getTradeModus(e), 4);
    EXPECT_EQ(mine->getTradeModus(f), 0);
}

// The list's client double: the lines it was asked to add.
class RecordingListClient : public HUDInventoryListClient {
public:
    // Joins name and count into one text, so three pebbles are recorded as "Pebblex3".
    void addLine(const CQelString& className, int count) override { lines.push_back(text(className) + "x" + std::to_string(count)); }
    std::vector<std::string> lines;
};

TEST_F(HUDInventoryTest, ThePickUpListShowsAnnouncedAdditionsAndAlwaysFires)
{
    auto* list = addElement<HUDInventoryList>(u"hudinventorylist");
    bag->setHUDInventoryList(list);
    gametest::FiringLog log;
    log.watch(list->getEventSource(), list, "picked");
    EntityInstance* e = start();
    EntityInstance* f = start();
    qel_refptr<RecordingListClient> client(new RecordingListClient());
    // Set for e and not for f, so the two players show the difference between a line on the client
    // and the event.
    list->setClientData(e, client.get());

    bag->addItems(e, pebbles, 3, true);
    bag->addItems(f, pebbles, 2, true); // no client data: only the event
    bag->addItems(e, pebbles, 4, false);
    EXPECT_EQ(client->lines, (std::vector<std::string>{"Pebblex3"}));
    // Three additions were made but two fired: the unannounced four pebbles give neither a line
    // nor an event. The firing for f shows that the event does not depend on client data.
    ASSERT_EQ(log.firings.size(), 2u);
    EXPECT_EQ(log.firings[0].entity, e);
    EXPECT_EQ(log.firings[1].entity, f);
}

// A plain TEST without the fixture, since registration, defaults and caller checks need no spawned
// world.
TEST(HUDInventoryEvents, AreRegisteredUnderTheirIdsAndNames)
{
    struct Row {
        int id;
        const char* name;
    };
    for (const Row& r : {Row{1088, "Event_HUDInventory_updateDescription"},
                         Row{166, "Event_HUDInventory_useSelectedItem"},
                         Row{167, "Event_HUDInventory_throwAwaySelectedItem"},
                         Row{1645, "Event_HUDInventory_eraseSelectedItem"},
                         Row{169, "Event_HUDInventory_hideCurrentItem"},
                         Row{1588, "Event_HUDInventory_resetForeignEntity"},
                         Row{1092, "Event_HUDInventory_moveAllToOther"},
                         Row{1093, "Event_HUDInventory_moveToOtherString"},
                         Row{1094, "Event_HUDInventory_moveSelectedToOther"},
                         Row{1095, "Event_HUDInventory_moveIntelligentSelectedToOther"},
                         Row{1068, "Event_HUDInventory_craftItem"},
                         Row{1096, "Event_HUDInventory_automaticCraftItem"},
                         Row{1091, "Event_HUDInventory_setCraftingTool"},
                         Row{1090, "Event_HUDInventory_resetCraftingToolType"},
                         Row{1388, "Event_HUDInventoryList_addItem"}})
        gametest::expectRegisteredEvent(r.id, r.name);

    // Creators report the text first and the number second, with the
    // defaults of the table.
    Event_HUDInventory_moveToOtherStringCreator move;
    // An assertion that ends the test, because the names at index 0 and 1 are read next.
    ASSERT_EQ(move.getParamCount(), 2);
    EXPECT_EQ(text(move.getParamName(0)), "name");
    EXPECT_EQ(text(move.getParamName(1)), "amount");
    Event_HUDInventoryList_addItemCreator add;
    EXPECT_EQ(text(add.getParamName(1)), "count");
    // These defaults apply when an event is used without setting its fields: one item for the
    // selected move, type 1 for the intelligent move and 64 for automatic crafting.
    EXPECT_EQ(Event_HUDInventory_moveSelectedToOther::defaultEvent().count, 1);
    EXPECT_EQ(Event_HUDInventory_moveIntelligentSelectedToOther::defaultEvent().type, 1);
    EXPECT_EQ(Event_HUDInventory_automaticCraftItem::defaultEvent().count, 64);
    EXPECT_EQ(Event_HUDInventoryList_addItem::defaultEvent().count, 1);
    // Accepted by HUD inventories only.
    Event_HUDInventory_moveAllToOther all;
    // Both elements are built with null arguments, so the answer can depend on nothing but the
    // type of the caller.
    qel_refptr<HUDInventory> hud(new HUDInventory(nullptr, nullptr));
    qel_refptr<HUDInventoryList> list(new HUDInventoryList(nullptr, nullptr));
    EXPECT_TRUE(all.isDirectCaller(nullptr, hud.get()));
    EXPECT_FALSE(all.isDirectCaller(nullptr, list.get()));
    EXPECT_TRUE(Event_HUDInventoryList_addItem().isDirectCaller(nullptr, list.get()));
}

} // namespace
