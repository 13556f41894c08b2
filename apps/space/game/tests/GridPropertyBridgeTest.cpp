// The quick-slot grid bridge (cells from the class names, counts from the
// inventory, write-back of drops and right clicks) and the property window
// bridge (its rows, load, OK, Cancel and rebuilds).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "control/Label.h"
#include "core/RefPtr.h"
#include "hud/HUDControls.h"
#include "hud/HUDInventoryGrid.h"
#include "hud/HUDPropertyWindow.h"
#include "hudbridge/InventoryBridges.h"
#include "hudbridge/PropertyWindowBridge.h"
#include "inventory/InventoryElement.h"
#include "inventory/InventoryGrid.h"
#include "support/FiringLog.h"
#include "support/InventoryBridgeWorld.h"
#include "terminal/PropertyWindowModul.h"
#include "text/TextConvert.h"
#include "window/Window.h"

using namespace QelGame;

namespace {

// Plays user input into the widgets of the quick-slot grid and the property window, and checks
// what reaches the game elements behind them. In the grid test a drop or right click changes the
// element at once, and the widget follows on the next think. In the property tests the module's
// values travel to controls when updateView reports a change, and a button press either stores the
// controls' contents in the module or refills them from it. Both fixtures build their elements in
// the constructor, so these exist before the first think or bind creates widgets for them.
struct GridBridgeTest : ::testing::Test, gametest::InventoryBridgeWorld {
    GridBridgeTest()
    {
        slot = new HUDInventoryGrid(cls, window, 1, 1);
        slot->setName(CQelString(u"quickslot0"));
        slot->setPosition(0, 0, 48, 48);
        slot->setInventoryModul(bag);
        slot->setGuiOption(1);
        apple = goods(u"Apple");
    }
    // Looks the widget up through the bridge tree on every call, so it follows a rebuilt tree. The
    // result is null when the form has no bridge yet, when the grid's bridge has no widget, or
    // when the widget is of another class.
    CEInventoryGrid* grid()
    {
        BaseHUDBridge* b = bridge(0) ? bridge(0)->getChild(0) : nullptr;
        return b ? dynamic_cast<CEInventoryGrid*>(b->getWidget()) : nullptr;
    }
    HUDInventoryGrid* slot = nullptr;
    GameEntity* apple = nullptr;
};

TEST_F(GridBridgeTest, ADroppedItemIsStoredAndARightClickEmptiesTheCell)
{
    give(apple, 3);
    // The widget is reached only after this think; the cell checked below is still empty although
    // the player owns three apples, because a cell follows the class name stored in the slot, not
    // the inventory.
    client->think(0.1);
    ASSERT_NE(grid(), nullptr);
    EXPECT_EQ(toUtf8(bridge(0)->getChild(0)->getClassName()), "InventoryGridHUDBridge");
    EXPECT_TRUE(grid()->getShowCounts());
    EXPECT_FALSE(grid()->hasResultCell());
    EXPECT_EQ(grid()->getCell(0, 0), nullptr);

    // An apple dragged from the inventory lands on the cell.
    qel_refptr<CEInventoryBoxString> dragged(createPlainInventoryElement(apple, 3));
    qel_refptr<CEInventoryDragDrop> drag(new CEInventoryDragDrop(dragged->clone(true)));
    // The grid is one cell of 48 by 48, so the point (24, 24) is the middle of cell (0, 0).
    grid()->onDrop(nullptr, CIVector2(24, 24), drag.get());
    EXPECT_EQ(toUtf8(slot->getElement(player, 0, 0)), "Apple");
    // The drop has already written the name to the element; this think carries it back into the
    // grid widget.
    client->think(0.1);
    ASSERT_NE(grid()->getCell(0, 0), nullptr);
    EXPECT_EQ(grid()->getCell(0, 0)->getCount(), 3);

    // The apples are eaten: the class stays, with count 0.
    take(apple, 3);
    client->think(0.1);
    ASSERT_NE(grid()->getCell(0, 0), nullptr);
    EXPECT_EQ(grid()->getCell(0, 0)->getCount(), 0);
    EXPECT_EQ(toUtf8(grid()->getCell(0, 0)->getItemName()), "Apple");

    // The press alone clears the cell, with no matching release. As with the drop, the element
    // changes first and the widget's cell goes on the next think.
    grid()->onMouseDown(24, 24, GuiButtonRight);
    EXPECT_EQ(toUtf8(slot->getElement(player, 0, 0)), "");
    client->think(0.1);
    EXPECT_EQ(grid()->getCell(0, 0), nullptr);

    // A name the server does not know gives an empty cell.
    slot->setElement(player, 0, 0, CQelString(u"NoSuchClass"));
    client->think(0.1);
    EXPECT_EQ(grid()->getCell(0, 0), nullptr);
}

// ---- property window

struct PropertyBridgeTest : ::testing::Test, gametest::ClientWorld {
    // The module is named and registered with the class before the window refers to it. It starts
    // without properties, so a test adds the ones it needs before updateView.
    PropertyBridgeTest()
    {
        modul = new SimplePropertyWindowModul(cls);
        modul->setName(CQelString(u"settings"));
        cls->registerModul(modul);
        holder = form(u"properties", false);
        holder->setPosition(0, 0, 400, 300);
        window = element<HUDPropertyWindow>(u"window", holder);
        window->setPosition(0, 0, 400, 300);
        window->setPropertyModul(modul);
    }
    // Relies on the window being the first element put into the first form. Elements a test adds
    // to the holder later come after it, as child 1 and up. Null before the player is bound.
    PropertyWindowHUDBridge* bridgeOf()
    {
        return bridge(0) ? dynamic_cast<PropertyWindowHUDBridge*>(bridge(0)->getChild(0)) : nullptr;
    }
    // The index counts properties, not child widgets, since a row also has a label. Rows must
    // exist first: the bridge is used without a null check. A row whose control is no edit, such
    // as the check box of row 0, gives null.
    CEEdit* edit(int i) { return dynamic_cast<CEEdit*>(bridgeOf()->getControl(i)); }
    // A click inside the button, as the desktop hands it on.
    static void press(CEButton* button)
    {
        button->onMouseDown(5, 5, GuiButtonLeft);
        button->onMouseUp(5, 5, GuiButtonLeft);
    }

    SimplePropertyWindowModul* modul = nullptr;
    HUDForm* holder = nullptr;
    HUDPropertyWindow* window = nullptr;
};

TEST_F(PropertyBridgeTest, WithoutPropertiesOnlyTheButtonsShowAtTheTop)
{
    bind();
    ASSERT_NE(bridgeOf(), nullptr);
    EXPECT_EQ(bridgeOf()->getWidget()->getChildCount(), 0); // rows wait for a change
    window->updateView(player);
    ASSERT_NE(bridgeOf()->getOkButton(), nullptr);
    // The rectangle holds edges, not a size: 5 to 155 is 150 wide and 5 to 30 is 25 high. Cancel
    // starts at 160, 5 units after OK ends.
    EXPECT_EQ(bridgeOf()->getOkButton()->getWindowRect(), CIntRect(5, 5, 155, 30));
    EXPECT_EQ(bridgeOf()->getCancelButton()->getWindowRect(), CIntRect(160, 5, 310, 30));
    EXPECT_EQ(toUtf8(bridgeOf()->getOkButton()->getCaption()), "OK");
    EXPECT_EQ(toUtf8(bridgeOf()->getCancelButton()->getCaption()), "Cancel");
    // Without a module there are no rows and no buttons.
    window->setPropertyModul(nullptr);
    // Replacing the module is followed by updateView, the same notice that built the buttons; here
    // it takes them down again.
    window->updateView(player);
    EXPECT_EQ(bridgeOf()->getOkButton(), nullptr);
    EXPECT_EQ(bridgeOf()->getWidget()->getChildCount(), 0);
}

TEST_F(PropertyBridgeTest, RowsShowTheValuesAndOKStoresThemWhileCancelRestores)
{
    // The order of these calls fixes the indices used below: 0 for the check box, 1 to 3 for the
    // edits, both in the bridge's controls and in the module's values.
    modul->addBoolProperty(CQelString(u"lit"), CQelString(u"Light on"), true);
    modul->addIntProperty(CQelString(u"count"), CQelString(u"Count"), 7, -1000000, 1000000);
    modul->addFloatProperty(CQelString(u"speed"), CQelString(u"Speed"), 1.5f, -100, 100);
    modul->addStringProperty(CQelString(u"text"), CQelString(u"Text"), CQelString(u"Hello"));
    gametest::FiringLog log;
    log.watch(window->getAcceptSource(), window, "accept");
    log.watch(window->getCancelSource(), window, "cancel");
    bind();
    window->updateView(player);
    window->updateView(player); // two changes: one set of rows
    PropertyWindowHUDBridge* b = bridgeOf();
    ASSERT_EQ(b->getControlCount(), 4);
    // Four rows of a label and a control plus the two buttons make 10 children. A second
    // updateView that added rows without removing the old ones would exceed this.
    EXPECT_EQ(b->getWidget()->getChildCount(), 4 * 2 + 2);
    auto* caption = dynamic_cast<CELabel*>(b->getWidget()->getChild(0));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(toUtf8(caption->getText()), "Light on");
    EXPECT_EQ(caption->getWindowRect(), CIntRect(5, 5, 105, 30));
    // Rows are 30 apart and start at 5, so row 3 has its top at 5 + 3 * 30 = 95 and the buttons
    // follow at 5 + 4 * 30 = 125. The control begins where the caption ends, at 105, and runs to
    // the window's right edge at 400.
    EXPECT_EQ(b->getControl(3)->getWindowRect(), CIntRect(105, 95, 400, 120));
    EXPECT_EQ(b->getOkButton()->getWindowRect().m_min.y, 125);
    // Fetched after the last updateView and kept as a plain pointer through all presses below, so
    // it depends on OK and Cancel leaving the existing controls in place.
    auto* box = dynamic_cast<CECheckBox*>(b->getControl(0));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(toUtf8(edit(1)->getCaption()), "7");
    EXPECT_EQ(toUtf8(edit(2)->getCaption()), "1.500000");
    EXPECT_EQ(toUtf8(edit(3)->getCaption()), "Hello");

    // Cancel after edits: the module's values come back, nothing is stored.
    box->setChecked(false);
    edit(1)->setCaption(CQelString(u"12"));
    edit(3)->setCaption(CQelString(u"Bye"));
    press(b->getCancelButton());
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(toUtf8(edit(1)->getCaption()), "7");
    EXPECT_EQ(toUtf8(edit(3)->getCaption()), "Hello");
    // The module is asked directly as well, since an edit showing 7 again would not prove that 12
    // was never stored.
    EXPECT_EQ(modul->getIntValue(player, 1), 7);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"cancel"}));

    // OK stores what the controls hold, numbers read without the locale.
    const struct {
        const char16_t* intText;
        // Reading stops at the first character that does not belong to the number, so "-3abc"
        // gives -3. Digits beyond the int range end at its maximum, 2147483647.
        int stored;
        const char16_t* floatText;
        // Text without a number gives 0, and so does "1e999", which is too large for a float; no
        // infinity reaches the module.
        float storedFloat;
    } rows[] = {
        {u"12", 12, u"2.25", 2.25f},
        {u"-3abc", -3, u"x", 0.0f},
        {u"99999999999999", 2147483647, u"1e999", 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(toUtf8(CQelString(row.intText)));
        // The controls are filled anew for each row because they keep what the previous press left
        // in them.
        edit(1)->setCaption(CQelString(row.intText));
        edit(2)->setCaption(CQelString(row.floatText));
        edit(3)->setCaption(CQelString(u"Bye"));
        box->setChecked(false);
        press(b->getOkButton());
        EXPECT_EQ(modul->getIntValue(player, 1), row.stored);
        EXPECT_EQ(modul->getFloatValue(player, 2), row.storedFloat);
        EXPECT_EQ(toUtf8(modul->getStringValue(player, 3)), "Bye");
        EXPECT_FALSE(modul->getBoolValue(player, 0));
    }
    // One "accept" per row of the table, and still the single "cancel" from before: the two
    // buttons fire separate sources.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"cancel", "accept", "accept", "accept"}));
}

// The control bridges listen where their widgets report a click.
TEST_F(PropertyBridgeTest, AClickOnAHUDButtonReachesItsElement)
{
    // Added after the fixture's window, which makes its bridge child 1 of the form; the press
    // point (5, 5) lies inside its 100 by 30 area.
    auto* go = element<HUDButton>(u"go", holder);
    go->setPosition(0, 200, 100, 30);
    gametest::FiringLog log;
    log.watch(go->getEventSource(), go, "pressed");
    bind();
    client->think(0.1);
    auto* button = dynamic_cast<CEButton*>(bridge(0)->getChild(1)->getWidget());
    ASSERT_NE(button, nullptr);
    press(button);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"pressed"}));
}

} // namespace
