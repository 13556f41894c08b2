// The bridge tree of the game client: the factory's order table, the
// common setup (names, layout infos, layouts, children), the think rule
// under hidden elements, and the open-element count through showing,
// hiding, rebinding and destruction.
#include <gtest/gtest.h>

#include <memory>

#include "desktop/Desktop.h"
#include "form/Form.h"
#include "hud/HUDControls.h"
#include "hud/HUDDisplays.h"
#include "hud/HUDEdit.h"
#include "hud/HUDEffectOverlay.h"
#include "hud/HUDInventory.h"
#include "hud/HUDInventoryGrid.h"
#include "hud/HUDInventoryList.h"
#include "hud/HUDItem.h"
#include "hud/HUDLabels.h"
#include "hud/HUDLandscape.h"
#include "hud/HUDMaterialSelector.h"
#include "hud/HUDPanel.h"
#include "hud/HUDPropertyWindow.h"
#include "hud/HUDSlot.h"
#include "hud/HUDViewers.h"
#include "hudbridge/ContainerBridges.h"
#include "hudbridge/HUDBridgeFactory.h"
#include "layout/BorderLayout.h"
#include "layout/GridLayout.h"
#include "layout/LayerLayout.h"
#include "support/ClientWorld.h"
#include "text/TextConvert.h"
#include "window/Window.h"

using namespace QelGame;
using gametest::FixedValue;

namespace {

// Checks how a tree of HUD elements becomes a tree of bridges and widgets, and how that tree
// follows the elements afterwards. Most tests build forms and panels, bind the player, let the
// client think, and compare the widgets with the elements. Visibility comes from value sources
// that a test flips between thinks, so a change shows in the widgets only after the next think.
// The state shared across the tree is the root's count of open elements, which must be right again
// after hiding, rebinding or removing a player; elements also count the bridges attached to them.
struct HUDBridgeTest : ::testing::Test, gametest::ClientWorld {};

// A form kind of the game's own: it takes the form's row.
class WideForm : public HUDForm {
public:
    using HUDForm::HUDForm;
};

TEST_F(HUDBridgeTest, EachElementClassTakesItsRowInTheFixedOrder)
{
    // The position in this list is the claim under test: the element at index i must take row i +
    // 1. The grid is made by hand because its constructor also takes its two dimensions.
    std::vector<BaseHUD*> elements = {
        element<HUDForm>(u"a"),          element<HUDLabel>(u"b"),         element<HUDHealthLabel>(u"c"),
        element<HUDWeaponLabel>(u"d"),   element<HUDCompassLabel>(u"e"),  element<HUDButton>(u"f"),
        element<HUDPanel>(u"g"),         element<HUDPropertyWindow>(u"h"), element<HUDListBox>(u"i"),
        element<HUDCheckBox>(u"j"),      element<HUDScrollBar>(u"k"),     element<HUDBitmap>(u"l"),
        element<HUDEffectOverlay>(u"m"), element<HUDProgressBar>(u"n"),   element<HUDEdit>(u"o"),
        element<HUDSlot>(u"p"),          element<HUDNotebook>(u"q"),      element<HUDInventory>(u"r"),
        element<HUDInventoryList>(u"s"), element<HUDLandscape>(u"t"),     element<HUDMarkerViewer>(u"u"),
        element<HUDHtmlViewer>(u"v"),    element<HUDMaterialSelector>(u"w"),
        new HUDInventoryGrid(cls, hud, 3, 3),
    };
    // Guards the indexing in the loop, and makes the test fail when the factory gains a row that
    // has no element here.
    ASSERT_EQ(static_cast<int>(elements.size()), HUDBridgeFactory::rowCount);
    for (int i = 0; i < HUDBridgeFactory::rowCount; ++i)
        EXPECT_EQ(HUDBridgeFactory::rowOf(elements[static_cast<size_t>(i)]), i + 1) << "row " << i + 1;
    // A derived class with no row of its own falls to the row of its base. Row numbers start at 1,
    // so 0 is free to mean that an element has no row, as for the item, the plain container and
    // null.
    EXPECT_EQ(HUDBridgeFactory::rowOf(element<WideForm>(u"wide")), 1);
    EXPECT_EQ(HUDBridgeFactory::rowOf(element<HUDItem>(u"item")), 0);
    EXPECT_EQ(HUDBridgeFactory::rowOf(element<HUDContainer>(u"plain")), 0);
    EXPECT_EQ(HUDBridgeFactory::rowOf(nullptr), 0);

    // The kinds of this client, by row.
    HUDBridgeFactory factory;
    struct Row {
        // Counts from 0, one less than the number rowOf gives: the list box has index 8 here and
        // row 9 there.
        int index;
        const char* kind;
    } rows[] = {
        {0, "FormHUDBridge"},           {1, "LabelHUDBridge"},         {2, "HealthLabelHUDBridge"},
        {3, "WeaponLabelHUDBridge"},    {4, "CompassLabelHUDBridge"},  {5, "ButtonHUDBridge"},
        {6, "PanelHUDBridge"},          {7, "PropertyWindowHUDBridge"}, {8, "ListBoxHUDBridge"},
        {9, "CheckBoxHUDBridge"},       {10, "ScrollBarHUDBridge"},    {11, "BitmapHUDBridge"},
        {12, "EffectHUDBridge"},        {13, "ProgressBarHUDBridge"},  {14, "EditHUDBridge"},
        {15, "SlotHUDBridge"},          {16, "NotebookHUDBridge"},     {17, "InventoryHUDBridge"},
        {18, "InventoryListHUDBridge"}, {19, "LandscapeHUDBridge"},    {20, "MarkerViewerHUDBridge"},
        {21, "HtmlHUDBridge"},          {22, "MaterialSelectorHUDBridge"}, {23, "InventoryGridHUDBridge"},
    };
    ASSERT_EQ(std::size(rows), static_cast<size_t>(HUDBridgeFactory::rowCount));
    for (const Row& row : rows) {
        // The bridge is made but not added to the root, so the test owns it and frees it at the
        // end of each pass.
        std::unique_ptr<BaseHUDBridge> made(factory.createBridge(root(), root(), elements[size_t(row.index)]));
        ASSERT_TRUE(made) << row.kind;
        EXPECT_EQ(toUtf8(made->getClassName()), row.kind);
        EXPECT_EQ(made->getElement(), elements[size_t(row.index)]);
        EXPECT_EQ(made->getWidget(), nullptr) << "not yet set up";
    }
    // An element without a row gets no bridge, and null is accepted and answered with null.
    EXPECT_EQ(factory.createBridge(root(), root(), element<HUDItem>(u"item2")), nullptr);
    EXPECT_EQ(factory.createBridge(root(), root(), nullptr), nullptr);
}

TEST_F(HUDBridgeTest, TheTreeFollowsTheElementOrderAndSkipsUnlistedSubtrees)
{
    HUDForm* f = form(u"main", false);
    auto* first = element<HUDPanel>(u"first", f);
    auto* item = element<HUDItem>(u"icons", f);
    // A panel is a listed kind, yet this one gets no bridge, because its parent has none to hang
    // it on. The form therefore ends with two child bridges, not three.
    element<HUDPanel>(u"underItem", item);
    auto* second = element<HUDPanel>(u"second", f);
    element<HUDPanel>(u"notAForm"); // only forms sit under the root
    bind();

    ASSERT_EQ(root()->getChildCount(), 1);
    BaseHUDBridge* formBridge = bridge(0);
    ASSERT_EQ(formBridge->getChildCount(), 2);
    EXPECT_EQ(formBridge->getChild(0)->getElement(), first);
    EXPECT_EQ(formBridge->getChild(1)->getElement(), second);
    // The widgets are named after their elements and sit in the form.
    CEBaseWindow* window = formBridge->getWidget();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(toUtf8(window->getText()), "main");
    ASSERT_EQ(window->getChildCount(), 2);
    EXPECT_EQ(toUtf8(window->getChild(0)->getText()), "first");
    EXPECT_EQ(toUtf8(window->getChild(1)->getText()), "second");
    EXPECT_EQ(formBridge->getChild(0)->getParentWidget(), window);
    EXPECT_EQ(formBridge->getChild(0)->getEntity(), player);
}

TEST_F(HUDBridgeTest, BorderPositionsMapOntoTheGuiKinds)
{
    HUDForm* f = form(u"main", false);
    f->setLayout(new HUDBorderLayout());
    // Indexed by the element's border position, with the widget's position as the value: 0 becomes
    // 2, 2 becomes 0, and 4 stays 4. The -1 marks position 6, which has no counterpart and must
    // leave the widget without layout info.
    const int expected[] = {2, 3, 0, 1, 4, 5, -1};
    // The panels are added in the order of their positions, so the widget at child index n carries
    // position n. The layered panel comes after these seven and is child 7.
    for (int position = 0; position <= 6; ++position)
        element<HUDPanel>(u"p", f)->setLayoutInfo(new HUDBorderLayoutInfo(position, 1, 2, 30, 40));
    auto* layered = element<HUDPanel>(u"layered", f);
    layered->setLayoutInfo(new HUDLayerLayoutInfo(3.9f));
    layered->setLayout(new HUDGridLayout(4, 2.5f, 1.5f));
    bind();

    CEBaseWindow* window = bridge(0)->getWidget();
    EXPECT_NE(dynamic_cast<CEBorderLayout*>(dynamic_cast<CEBaseContainer*>(window)->getLayout()), nullptr);
    for (int position = 0; position <= 6; ++position) {
        SCOPED_TRACE(position);
        // The cast gives null both for missing info and for info of another kind, so the unmapped
        // position is checked on the uncast pointer instead.
        auto* info = dynamic_cast<CEBorderLayoutInfo*>(window->getChild(position)->getLayoutInfo());
        if (expected[position] < 0) {
            EXPECT_EQ(window->getChild(position)->getLayoutInfo(), nullptr);
            continue;
        }
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getPosition(), expected[position]);
        // One shift and one size component are checked against the constructor's arguments: 1 is
        // the first number after the position and 40 the last.
        EXPECT_EQ(info->getShift().x, 1.0f);
        EXPECT_EQ(info->getSize().y, 40.0f);
    }
    CEBaseWindow* layer = window->getChild(7);
    EXPECT_NE(dynamic_cast<CELayerLayoutInfo*>(layer->getLayoutInfo()), nullptr);
    EXPECT_NE(dynamic_cast<CEGridLayout*>(dynamic_cast<CEBaseContainer*>(layer)->getLayout()), nullptr);
}

TEST_F(HUDBridgeTest, GeometryTakesTheRelativeRectangleOnlyWhenAFractionIsSet)
{
    HUDForm* f = form(u"main", false);
    auto* plain = element<HUDPanel>(u"plain", f);
    // Fractions are cut off, not rounded, and the size is cut on its own: 30.7 gives width 30,
    // whereas cutting the edges 10.9 and 41.6 would give 41 - 10 = 31.
    plain->setPosition(10.9f, 20.2f, 30.7f, 40.1f);
    auto* relative = element<HUDPanel>(u"relative", f);
    relative->setMargins(0, 0.25f, 0, 0.5f);
    bind();

    CEBaseWindow* a = bridge(0)->getWidget()->getChild(0);
    EXPECT_EQ(a->getLeft(), 10);
    EXPECT_EQ(a->getTop(), 20);
    EXPECT_EQ(a->width(), 30);
    EXPECT_EQ(a->height(), 40);
    float r[4];
    a->getRelativeRect(r);
    // With no margin set the relative rectangle stays at -1, which differs from a margin of 0.
    EXPECT_EQ(r[0], -1.0f);
    EXPECT_EQ(r[3], -1.0f);
    bridge(0)->getWidget()->getChild(1)->getRelativeRect(r);
    EXPECT_EQ(r[1], 0.25f);
    EXPECT_EQ(r[3], 0.5f);
}

TEST_F(HUDBridgeTest, AnInteractiveFormCountsWhileItIsVisible)
{
    // The sources are handed over by address, so writing to value later is enough to change what
    // the next think reads.
    FixedValue<bool> shown(false);
    FixedValue<bool> quietShown(true);
    form(u"menu", true, &shown);
    form(u"status", false, &quietShown);
    bind();

    client->think(0.1);
    // The status form is visible at this point but not interactive, so it adds nothing to the
    // count; the menu is interactive but hidden.
    EXPECT_EQ(root()->getOpenElements(), 0);
    EXPECT_FALSE(bridge(0)->getWidget()->isVisible());
    shown.value = true;
    client->think(0.1);
    EXPECT_EQ(root()->getOpenElements(), 1);
    EXPECT_TRUE(bridge(0)->getWidget()->isVisible());
    EXPECT_TRUE(bridge(0)->isShown());
    client->think(0.1);
    EXPECT_EQ(root()->getOpenElements(), 1) << "counted once";
    shown.value = false;
    client->think(0.1);
    EXPECT_EQ(root()->getOpenElements(), 0);
    EXPECT_FALSE(bridge(0)->getWidget()->isVisible());
}

TEST_F(HUDBridgeTest, AHiddenElementStopsTheThinkOfItsSubtree)
{
    FixedValue<bool> shown(true);
    HUDForm* f = form(u"menu", false, &shown);
    auto* inner = element<HUDPanel>(u"inner", f);
    FixedValue<bool> innerShown(true);
    inner->setVisible(&innerShown);
    bind();
    client->think(0.1);
    CEBaseWindow* innerWindow = bridge(0)->getChild(0)->getWidget();
    ASSERT_TRUE(innerWindow->isVisible());

    // Both sources turn false together, which separates the two effects: the form's widget is
    // hidden, while the inner widget keeps its old flag because the think stops at the form.
    shown.value = false;
    innerShown.value = false;
    client->think(0.1);
    EXPECT_FALSE(bridge(0)->getWidget()->isVisible());
    EXPECT_TRUE(innerWindow->isVisible()) << "not refreshed under a hidden form";
    shown.value = true;
    // The think that shows the form again also goes on into its children, so the inner panel
    // catches up in the same pass.
    client->think(0.1);
    EXPECT_FALSE(innerWindow->isVisible());
}

TEST_F(HUDBridgeTest, RebindingTheSameManagerKeepsTheTreeAndAnotherRebuildsIt)
{
    FixedValue<bool> shown(true);
    form(u"menu", true, &shown);
    bind();
    client->think(0.1);
    ASSERT_EQ(root()->getOpenElements(), 1);
    BaseHUDBridge* before = bridge(0);
    const int formsBefore = client->getDesktop()->getFormCount();
    // The same player brings the same manager, so the bridges must survive; the pointer comparison
    // shows that they were not built again.
    client->setPlayer(player);
    EXPECT_EQ(bridge(0), before);

    // A second player class with a HUD of one interactive form, hidden.
    GameEntity* other = makeGameClass(u"Other");
    auto* otherHud = new HUDManager(other);
    other->setHUDManager(otherHud);
    auto* quiet = new HUDForm(other, otherHud);
    quiet->setInteractive(true);
    FixedValue<bool> hidden(false);
    quiet->setVisible(&hidden);
    EntityInstance* otherPlayer = spawnInWorld(other);
    client->setPlayer(otherPlayer);
    // Checked before any think: removing the old bridge must itself take its form out of the
    // count. The new form is still hidden and adds nothing.
    EXPECT_EQ(root()->getOpenElements(), 0) << "the shown form went with its bridge";
    ASSERT_EQ(root()->getChildCount(), 1);
    EXPECT_EQ(bridge(0)->getElement(), quiet);
    // One form left and one came, so an unchanged number proves the removal; a leftover would make
    // it one higher.
    EXPECT_EQ(client->getDesktop()->getFormCount(), formsBefore) << "the old form left the desktop";
    client->think(0.1);
    EXPECT_EQ(root()->getOpenElements(), 0);
    hidden.value = true;
    client->think(0.1);
    EXPECT_EQ(root()->getOpenElements(), 1);
}

TEST_F(HUDBridgeTest, RemovingTheBoundPlayerUnbindsTheTreeAndItsSources)
{
    gametest::ValueByEntity<bool> shown(true);
    form(u"menu", true)->setVisible(&shown);
    bind();
    client->think(0.1);
    ASSERT_EQ(root()->getOpenElements(), 1);

    // This entity has the same class, and so the same HUD manager, as the bound player. The tree
    // stays because the client compares the instance.
    client->removePlayer(spawnInWorld(cls)); // another entity: nothing
    EXPECT_EQ(root()->getChildCount(), 1);
    client->removePlayer(player);
    EXPECT_EQ(root()->getChildCount(), 0);
    EXPECT_EQ(root()->getOpenElements(), 0);
    EXPECT_EQ(client->getPlayer(), nullptr);
    // Taken after the removal, so the questions asked during the first think do not count. Any
    // later increase would mean that a source of the unbound tree is still read.
    const int asks = shown.asks;
    client->think(0.1);
    client->sendKeys(0x1);
    EXPECT_EQ(shown.asks, asks);
    EXPECT_EQ(system.masks.back(), 0x1u) << "keys reach the server again";
}

TEST_F(HUDBridgeTest, AnElementThatGoesFirstLeavesItsBridgeAlone)
{
    // The panel sits in no form and the player is not bound, so the bridge made by hand below is
    // the only one it has.
    auto* lone = element<HUDPanel>(u"lone");
    auto* b = new PanelHUDBridge(root(), root(), lone);
    root()->addChild(b);
    EXPECT_EQ(lone->getBridgeCount(), 1);
    // Called directly while the panel is still alive, which lets the test look at both sides
    // afterwards.
    b->elementGone(); // what the element's destructor does
    EXPECT_EQ(b->getElement(), nullptr);
    // Without an element, setup and think must do nothing: no widget may appear.
    b->setupWidget();
    b->think(0.1);
    EXPECT_EQ(b->getWidget(), nullptr);
    root()->removeChild(b);
    EXPECT_EQ(lone->getBridgeCount(), 1) << "a gone element is not touched";
    // The bridge has forgotten the panel and did not sign off when it was removed, so the test
    // takes the leftover entry out by hand.
    lone->removeBridge(b);
}

TEST_F(HUDBridgeTest, DestroyingTheClientWithAShownFormIsClean)
{
    form(u"menu", true);
    bind();
    client->think(0.1);
    ASSERT_EQ(root()->getOpenElements(), 1);
    // A bound tree registers with the manager as well as with the form, so both counts must return
    // to 0 when the client goes.
    EXPECT_EQ(hud->getBridgeCount(), 1);
    // The cast holds because the form is the only thing this test put into the manager.
    auto* menu = static_cast<BaseHUD*>(hud->getModul(0));
    EXPECT_EQ(menu->getBridgeCount(), 1);
    // The client goes first while the elements live on. Their bridges have to sign off on the way,
    // or the manager and the form would keep pointers to destroyed objects.
    client.reset();
    EXPECT_EQ(hud->getBridgeCount(), 0);
    EXPECT_EQ(menu->getBridgeCount(), 0);
}

} // namespace
