// The inventory bridges: the inventory window (order, selection across
// rebuilds, tabs, clicks, Enter, drops and pings), the received-items list
// (its limit, its timed removal and its client data across HUD rebuilds)
// and the slot bridge that follows its slot's entity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/CheckBox.h"
#include "core/RefPtr.h"
#include "hud/HUDInventoryList.h"
#include "hud/HUDItem.h"
#include "hud/HUDLabels.h"
#include "hud/HUDManager.h"
#include "hud/HUDSlot.h"
#include "hudbridge/InventoryBridges.h"
#include "inventory/InventoryBox.h"
#include "inventory/InventoryData.h"
#include "inventory/InventoryElement.h"
#include "inventory/InventoryGrid.h"
#include "platform/Keys.h"
#include "support/FiringLog.h"
#include "support/InventoryBridgeWorld.h"
#include "text/TextConvert.h"
#include "time/ListTimeControls.h"
#include "window/Window.h"

using namespace QelGame;
using gametest::RecordingHUDInventory;

namespace {

struct InventoryBridgeTest : ::testing::Test, gametest::InventoryBridgeWorld {
    InventoryHUDBridge* inventoryBridge(int index = 0)
    {
        BaseHUDBridge* f = bridge(0);
        return f ? dynamic_cast<InventoryHUDBridge*>(f->getChild(index)) : nullptr;
    }
    CEInventoryBox* box(int index = 0)
    {
        InventoryHUDBridge* b = inventoryBridge(index);
        return b ? dynamic_cast<CEInventoryBox*>(b->getWidget()) : nullptr;
    }
    std::vector<std::string> shown(int index = 0)
    {
        std::vector<std::string> out;
        for (int i = 0; i < box(index)->getElementCount(); ++i)
            out.push_back(toUtf8(box(index)->getElement(i)->getItemName()));
        return out;
    }
    // What a click in the box does before it tells the bridge.
    void click(int element, int button, int index = 0)
    {
        box(index)->setSelected(element);
        inventoryBridge(index)->receiveEvent(box(index), GuiEventAction, button, nullptr, nullptr);
    }
};

TEST_F(InventoryBridgeTest, AnEmptyInventoryShowsAnEmptyBoxAndSelectsNothing)
{
    RecordingHUDInventory* inv = inventoryElement(u"mine");
    gametest::FiringLog log;
    log.watch(inv->getSelectionEventSource(), inv, "selected");
    bind();
    client->think(0.1);
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(toUtf8(inventoryBridge()->getClassName()), "InventoryHUDBridge");
    EXPECT_EQ(box()->getElementCount(), 0);
    EXPECT_EQ(box()->getSelected(), -1);
    EXPECT_TRUE(log.firings.empty());
}

TEST_F(InventoryBridgeTest, OrdersByListPositionAndKeepsTheDataOrderForEqualPositions)
{
    inventoryElement(u"mine");
    GameEntity* late = goods(u"Late", 3);
    GameEntity* early = goods(u"Early", -2);
    GameEntity* tieA = goods(u"TieA", 0);
    GameEntity* tieB = goods(u"TieB", 0);
    for (GameEntity* item : {late, early, tieA, tieB})
        give(item);
    client->think(0.1);
    // The data's own order of the two classes of equal position.
    std::vector<EntityClass*> classes;
    std::vector<CInventoryDataItems*> lists;
    bag->getInventoryData(player)->getItemList(classes, lists);
    std::vector<std::string> ties;
    for (EntityClass* c : classes)
        if (c == tieA || c == tieB)
            ties.push_back(toUtf8(c->getEntityName()));
    ASSERT_EQ(ties.size(), 2u);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Early", ties[0], ties[1], "Late"}));
    // The entries carry the item and the bridge's owner token.
    auto* first = dynamic_cast<CEInventoryBoxString*>(box()->getElement(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(toUtf8(first->key), "Early");
    EXPECT_EQ(first->owner.get(), inventoryBridge()->getOwnerToken());
    EXPECT_EQ(first->owner->get(), inventoryBridge());
    EXPECT_TRUE(first->draggable);
}

TEST_F(InventoryBridgeTest, TheSelectionFollowsItsStackAndFallsBackWhenTheStackGoes)
{
    RecordingHUDInventory* inv = inventoryElement(u"mine");
    GameEntity* a = goods(u"A", 0);
    GameEntity* b = goods(u"B", 1);
    GameEntity* c = goods(u"C", 2);
    GameEntity* d = goods(u"D", 3);
    for (GameEntity* item : {a, b, c, d})
        give(item, 2);
    client->think(0.1);
    click(2, GuiButtonLeft);
    EXPECT_EQ(toUtf8(inv->getSelectionClass(player)), "C");
    EXPECT_EQ(inv->getValue(player), 2);

    // A stack before the selected one goes: the same stack stays selected.
    take(a, 2);
    client->think(0.1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(box()->getSelected(), 1);
    EXPECT_EQ(inv->getValue(player), 1);
    EXPECT_EQ(toUtf8(inv->getSelectionClass(player)), "C");

    // The selected stack goes: the smaller of the old and the last index.
    take(c, 2);
    client->think(0.1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"B", "D"}));
    EXPECT_EQ(box()->getSelected(), 1);
    EXPECT_EQ(toUtf8(inv->getSelectionClass(player)), "D");
    click(1, GuiButtonLeft);
    take(d, 2);
    client->think(0.1);
    EXPECT_EQ(box()->getSelected(), 0);
    EXPECT_EQ(toUtf8(inv->getSelectionClass(player)), "B");

    // Nothing new: no rebuild, the entries stay the same objects.
    CEInventoryBoxElement* kept = box()->getElement(0);
    client->think(0.1);
    EXPECT_EQ(box()->getElement(0), kept);
}

// The list view's weight line and the selected item's detail give the same
// figure for every item: the held stack's weight, a block's counted in
// voxels (1/64 of the block's weight each) as much as a single torch's.
TEST_F(InventoryBridgeTest, TheListRowsAndTheDetailGiveEveryItemTheSameWeight)
{
    RecordingHUDInventory* inv = inventoryElement(u"mine");
    const struct {
        const char16_t* name;
        int iconMode;
        float weight;
        int count;
        const char* shown;
    } items[] = {{u"Dirt", QelGame::ItemModul::icNormal64, 0.5f / 64.0f, 181, "1.414"},
                 {u"Planks", QelGame::ItemModul::icNormal, 0.003f, 3, "0.009"},
                 {u"Torch", QelGame::ItemModul::icNormal, 0.5f, 1, "0.5"},
                 {u"Stone", QelGame::ItemModul::icNormal, 2.25f, 7, "15.75"}};
    int position = 0;
    for (const auto& item : items) {
        GameEntity* c = goods(item.name, position++);
        c->getItemModul()->setItem_Icon_Mode(item.iconMode);
        c->getItemModul()->setWeight(item.weight);
        give(c, item.count);
    }
    EntityInstance* e = bind();
    client->think(0.1);
    ASSERT_EQ(box()->getElementCount(), 4);
    box()->setViewMode(1);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(toUtf8(CQelString(items[k].name)));
        click(k, -1);
        const std::string detail = toUtf8(inv->getWeightDesc(e));
        EXPECT_EQ(detail, items[k].shown);
        canvas.clearJournal();
        box()->paint();
        std::vector<std::string> lines;
        for (const testsupport::Record& r : canvas.journal().all(testsupport::Record::Text))
            if (r.text.rfind("Weight: ", 0) == 0)
                lines.push_back(r.text.substr(8));
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[static_cast<size_t>(k)], detail);
    }
}

TEST_F(InventoryBridgeTest, TabsSitInTheirColumnAndFilterByCategory)
{
    inventoryElement(u"mine", 10, 20);
    give(goods(u"Any", 0, 0));
    give(goods(u"Recipe", 1, 1));
    give(goods(u"Block", 2, 2));
    client->think(0.1);
    InventoryHUDBridge* b = inventoryBridge();
    ASSERT_EQ(b->getViewTabCount(), 2);
    ASSERT_EQ(b->getFilterTabCount(), 8);
    // The box leaves the tab column: 300 - 65 wide.
    EXPECT_EQ(box()->getWindowRect(), CIntRect(10, 20, 245, 220));
    struct Row {
        CECheckBox* tab;
        const char* caption;
        int y;
        int group;
    };
    const Row rows[] = {
        {b->getViewTab(0), "Icons", 52, 1},   {b->getViewTab(1), "List", 77, 1},
        {b->getFilterTab(0), "All", 112, 2},  {b->getFilterTab(1), "Recipes", 137, 2},
        {b->getFilterTab(7), "Plants", 287, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(toUtf8(row.tab->getCaption()), row.caption);
        EXPECT_EQ(row.tab->getWindowRect(), CIntRect(245, row.y, 310, row.y + 25));
        EXPECT_EQ(row.tab->getGroup(), row.group);
        EXPECT_EQ(row.tab->getStyle(), 3);
    }
    EXPECT_TRUE(b->getViewTab(0)->isChecked());
    EXPECT_TRUE(b->getFilterTab(0)->isChecked());

    // The player checks "Recipes" and "List": mode 0 shows under every tab.
    b->getFilterTab(1)->toggle();
    EXPECT_FALSE(b->getFilterTab(0)->isChecked());
    EXPECT_EQ(box()->getFilter(), 1);
    std::vector<std::string> visible;
    for (int index : box()->getDisplayOrder())
        visible.push_back(toUtf8(box()->getElement(index)->getItemName()));
    EXPECT_EQ(visible, (std::vector<std::string>{"Any", "Recipe"}));
    b->getViewTab(1)->toggle();
    EXPECT_EQ(box()->getViewMode(), 1);
}

TEST_F(InventoryBridgeTest, ClicksSelectOrCraftAndEnterMovesOnlyWithAPartner)
{
    RecordingHUDInventory* inv = inventoryElement(u"mine");
    give(goods(u"Planks", 0));
    give(goods(u"TableRecipe", 1, 1, true));
    client->think(0.1);
    gametest::FiringLog log;
    log.watch(inv->getSelectionEventSource(), inv, "selected");

    click(1, GuiButtonLeft);
    EXPECT_EQ(toUtf8(inv->getSelectionClass(player)), "TableRecipe");
    EXPECT_EQ(log.firings.size(), 1u);
    EXPECT_TRUE(inv->crafted.empty());
    click(1, GuiButtonRight);
    EXPECT_EQ(inv->crafted, std::vector<int>{5});

    InventoryHUDBridge* b = inventoryBridge();
    b->receiveEvent(box(), GuiEventKeyDown, QelKey::Enter, nullptr, nullptr);
    EXPECT_TRUE(inv->moves.empty());
    RecordingHUDInventory* other = inventoryElement(u"other", 320, 20);
    inv->setOtherHUDInventory(other);
    b->receiveEvent(box(), GuiEventKeyDown, QelKey::Space, nullptr, nullptr);
    EXPECT_TRUE(inv->moves.empty());
    b->receiveEvent(box(), GuiEventKeyDown, QelKey::Enter, nullptr, nullptr);
    ASSERT_EQ(inv->moves.size(), 1u);
    EXPECT_EQ(inv->moves[0].second, 0);
}

// A selected recipe whose ingredients come (or go) while the inventory is
// open: how often it can be crafted, and so the craft buttons, follows at
// once, so that the first press of "Craft" crafts.
TEST_F(InventoryBridgeTest, TheCraftCountOfTheSelectedRecipeFollowsTheInventory)
{
    RecordingHUDInventory* inv = inventoryElement(u"mine");
    GameEntity* planks = goods(u"Planks", 0);
    give(planks);
    give(goods(u"TableRecipe", 1, 1, true));
    inv->craftable = 0;
    client->think(0.1);
    click(1, GuiButtonLeft);
    ASSERT_EQ(toUtf8(inv->getSelectionClass(player)), "TableRecipe");
    EXPECT_FALSE(inv->isAutomaticCraftable(player));

    inv->craftable = 3;
    give(planks);
    client->think(0.1);
    ASSERT_EQ(toUtf8(inv->getSelectionClass(player)), "TableRecipe");
    EXPECT_TRUE(inv->isAutomaticCraftable(player));
    inv->automaticCraftItem(player, 64);
    EXPECT_EQ(inv->crafted, std::vector<int>{3});

    inv->craftable = 0;
    take(planks);
    client->think(0.1);
    EXPECT_FALSE(inv->isAutomaticCraftable(player));
}

// A press of the game's cursor goes through the client's desktop, the form
// away from the desktop's corner and the box to the bridge: the entry under
// the cursor is the selected one, in the box and in the HUD inventory.
TEST_F(InventoryBridgeTest, APressOfTheCursorSelectsTheEntryUnderIt)
{
    window->setPosition(120, 80, 600, 400);
    window->setShowsPointer(true);
    RecordingHUDInventory* inv = inventoryElement(u"mine", 30, 40);
    const char16_t* names[] = {u"Stone", u"Dirt", u"Planks", u"Sand", u"Clay", u"Glass", u"Iron", u"Coal",
                               u"Gold", u"Wood", u"Leaf", u"Flower"};
    for (int i = 0; i < 12; ++i)
        give(goods(names[i], i));
    client->think(0.1);
    client->draw();
    // The box is 300 - 65 (the tabs' column) = 235 wide: four 48-pixel
    // cells a row.
    const int perRow = 4;
    // Where the box lies on the desktop, as the toolkit places it.
    const CIVector2 origin = box()->getAbsolutePosition();
    EXPECT_GE(origin.x, 120 + 30);
    EXPECT_GE(origin.y, 80 + 40);
    const struct {
        int column, row;
    } cells[] = {{0, 0}, {2, 0}, {perRow - 1, 0}, {0, 1}, {1, 1}};
    for (const auto& cell : cells) {
        const int index = cell.row * perRow + cell.column;
        SCOPED_TRACE(index);
        NetMouseEvent press;
        press.x = origin.x + 2 + cell.column * 48 + 24;
        // Below the row of the items in use.
        press.y = origin.y + 48 + cell.row * 48 + 24;
        press.button = GuiButtonLeft;
        client->mousePosition(press);
        client->mouseDown(press);
        client->mouseUp(press);
        client->think(0.1);
        EXPECT_EQ(box()->getSelected(), index);
        EXPECT_EQ(toUtf8(inv->getSelectionClass(player)), toUtf8(CQelString(names[index])));
    }
}

TEST_F(InventoryBridgeTest, ADropFromThePartnersBoxMovesTheStackAndOneFromAClosedWindowIsIgnored)
{
    RecordingHUDInventory* mine = inventoryElement(u"mine", 10, 20);
    RecordingHUDInventory* other = inventoryElement(u"other", 320, 20);
    mine->setOtherHUDInventory(other);
    other->setOtherHUDInventory(mine);
    give(goods(u"Apple", 0), 3);
    client->think(0.1);
    ASSERT_NE(box(1), nullptr);
    box(1)->setSelected(0);
    qel_refptr<CDragAndDropObject> drag(box(1)->createDragObject(CIVector2(5, 5)));
    ASSERT_NE(drag, nullptr);
    box(0)->onDrop(box(1), CIVector2(20, 60), drag.get());
    ASSERT_EQ(other->moves.size(), 1u);
    EXPECT_EQ(other->moves[0], std::make_pair(static_cast<Entity*>(player), 2));
    EXPECT_TRUE(mine->moves.empty());

    // The partner's window closes (its bridge goes) with the copy in the
    // air: the drop names no owner any more and is ignored.
    qel_refptr<CDragAndDropObject> late(box(1)->createDragObject(CIVector2(5, 5)));
    qel_refptr<CEBaseWindow> source(box(1));
    bridge(0)->removeChild(inventoryBridge(1));
    box(0)->onDrop(source.get(), CIVector2(20, 60), late.get());
    EXPECT_EQ(other->moves.size(), 1u);
    EXPECT_TRUE(mine->moves.empty());

    // An entry of the own box dropped on its use-item row uses or crafts it
    // like a right click; a foreign object is ignored.
    gametest::FiringLog log;
    log.watch(mine->getSelectionEventSource(), mine, "selected");
    inventoryBridge(0)->receiveEvent(box(0), GuiEventDropOwnRows, 0, drag.get(), nullptr);
    EXPECT_EQ(log.firings.size(), 1u);
    CQelOB stranger;
    inventoryBridge(0)->receiveEvent(box(0), GuiEventDropOwnRows, 0, &stranger, nullptr);
    inventoryBridge(0)->receiveEvent(box(0), GuiEventDrop, 0, &stranger, nullptr);
    EXPECT_EQ(log.firings.size(), 1u);
}

TEST_F(InventoryBridgeTest, APingForTheBridgesEntityFlashesTheEntry)
{
    RecordingHUDInventory* inv = inventoryElement(u"mine");
    give(goods(u"Bread", 0));
    client->think(0.1);
    CQelString name(u"Bread");
    CQelOB stranger;
    inv->sendToClients(player, &stranger, 2500, 1, &name);
    EXPECT_EQ(box()->getPings()->getEntryCount(), 0);
    inv->sendToClients(player, player, 2500, 1, &name);
    EXPECT_EQ(box()->getPings()->getEntryCount(), 1);
}

// ---- received items

struct InventoryListBridgeTest : InventoryBridgeTest {
    InventoryListBridgeTest()
    {
        list = element<HUDInventoryList>(u"received", window);
        list->setPosition(400, 0, 60, 300);
        apple = goods(u"Apple");
    }
    CEInventoryList* widget()
    {
        BaseHUDBridge* b = bridge(0) ? bridge(0)->getChild(0) : nullptr;
        return b ? dynamic_cast<CEInventoryList*>(b->getWidget()) : nullptr;
    }
    HUDInventoryList* list = nullptr;
    GameEntity* apple = nullptr;
};

TEST_F(InventoryListBridgeTest, HoldsFiveEntriesAndDropsTheOldestEveryThreeSeconds)
{
    bind();
    ASSERT_NE(widget(), nullptr);
    EXPECT_EQ(widget()->getEntrySize(), 48);
    for (int i = 1; i <= 7; ++i)
        list->addItem(player, CQelString(u"Apple"), i);
    list->addItem(player, CQelString(u"Unknown"), 1);
    ASSERT_EQ(widget()->getEntryCount(), 5);
    EXPECT_EQ(widget()->getEntry(0)->getCount(), 7);
    EXPECT_EQ(widget()->getEntry(4)->getCount(), 3);

    const struct {
        double dt;
        int left;
    } steps[] = {{0.1, 4}, {2.9, 4}, {0.2, 3}, {2.9, 3}, {0.2, 2}};
    for (const auto& step : steps) {
        client->think(step.dt);
        EXPECT_EQ(widget()->getEntryCount(), step.left) << step.dt;
    }
    EXPECT_EQ(widget()->getEntry(0)->getCount(), 7);
}

TEST_F(InventoryListBridgeTest, AHUDRebuiltBetweenAGrantAndItsDisplayReachesTheNewList)
{
    bind();
    ASSERT_NE(widget(), nullptr);
    qel_refptr<BaseHUDClientData> first(list->getClientData(player));
    ASSERT_NE(first, nullptr);
    // The tree goes (another HUD manager is bound), then comes back.
    GameEntity* otherClass = makeGameClass(u"Other");
    auto* otherHud = new HUDManager(otherClass);
    root()->bindHUDManager(player, otherHud);
    EXPECT_TRUE(first->isDetached());
    EXPECT_EQ(list->getClientData(player), nullptr);
    list->addItem(player, CQelString(u"Apple"), 2); // nobody listens: nothing breaks
    root()->bindHUDManager(player, hud);
    ASSERT_NE(widget(), nullptr);
    EXPECT_NE(list->getClientData(player), first.get());
    list->addItem(player, CQelString(u"Apple"), 4);
    ASSERT_EQ(widget()->getEntryCount(), 1);
    EXPECT_EQ(widget()->getEntry(0)->getCount(), 4);

    // A detached object left in place gives way to the next registration.
    auto* data = dynamic_cast<InventoryListHUDBridge::ClientData_class*>(list->getClientData(player));
    ASSERT_NE(data, nullptr);
    data->detach();
    qel_refptr<BaseHUDClientData> replacement(new InventoryListHUDBridge::ClientData_class(nullptr));
    list->setClientData(player, replacement.get());
    EXPECT_EQ(list->getClientData(player), replacement.get());
}

// ---- slot

struct SlotBridgeTest : InventoryBridgeTest {
    SlotBridgeTest()
    {
        slot = element<HUDSlot>(u"weaponslot", window);
        slot->setPosition(0, 0, 100, 50);
        for (GameEntity* tool : {pistol, rifle}) {
            auto* toolHUD = new HUDManager(tool);
            tool->setHUDManager(toolHUD);
            auto* ammo = new HUDItem(tool, toolHUD);
            ammo->setName(CQelString(u"AMMO"));
            auto* label = new HUDLabel(tool, ammo);
            label->setName(CQelString(u"count"));
            tool->compile();
        }
    }
    SlotHUDBridge* slotBridge()
    {
        return bridge(0) ? dynamic_cast<SlotHUDBridge*>(bridge(0)->getChild(0)) : nullptr;
    }
    GameEntity* pistol = makeGameClass(u"Pistol");
    GameEntity* rifle = makeGameClass(u"Rifle");
    HUDSlot* slot = nullptr;
};

TEST_F(SlotBridgeTest, RebuildsOncePerChangeOfEntityOrNameAndDropsItsChildrenWhenEmpty)
{
    bind();
    ASSERT_NE(slotBridge(), nullptr);
    client->think(0.1);
    EXPECT_FALSE(slotBridge()->isLoaded());
    EntityInstance* gun = spawnInWorld(pistol);
    slot->setSlot(player, gun, CQelString(u"AMMO"));
    client->think(0.1);
    ASSERT_TRUE(slotBridge()->isLoaded());
    ASSERT_EQ(slotBridge()->getChildCount(), 1);
    BaseHUDBridge* first = slotBridge()->getChild(0);
    EXPECT_EQ(first->getEntity(), gun);
    client->think(0.1);
    EXPECT_EQ(slotBridge()->getChild(0), first); // unchanged: kept

    EntityInstance* other = spawnInWorld(rifle);
    slot->setSlot(player, other, CQelString(u"AMMO"));
    client->think(0.1);
    ASSERT_EQ(slotBridge()->getChildCount(), 1);
    EXPECT_EQ(slotBridge()->getChild(0)->getEntity(), other);
    EXPECT_EQ(slotBridge()->getChild(0)->getElement()->getEntityClass(), rifle);

    slot->setSlot(player, nullptr, CQelString());
    client->think(0.1);
    EXPECT_FALSE(slotBridge()->isLoaded());
    EXPECT_EQ(slotBridge()->getChildCount(), 0);
    EXPECT_EQ(slotBridge()->getEntity(), nullptr);
}

} // namespace
