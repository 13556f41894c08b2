// The player's HUD through the client: the built player class's tree gets
// its received-items list, map and page bridges; an announced item reaches
// the list on screen, a click on the map sets the player's goal, and a
// button of the character page learns the ability it names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "client/Client.h"
#include "control/Button.h"
#include "control/ListBox.h"
#include "hud/HUDLandscape.h"
#include "hud/HUDManager.h"
#include "html/HtmlView.h"
#include "hud/HUDViewers.h"
#include "hudbridge/BaseHUDBridge.h"
#include "hudbridge/ContainerBridges.h"
#include "hudbridge/InventoryBridges.h"
#include "hudbridge/LandscapeBridge.h"
#include "hud/HUDInventory.h"
#include "inventory/InventoryBox.h"
#include "inventory/InventoryElement.h"
#include "inventory/InventoryGrid.h"
#include "inventory/InventoryModul.h"
#include "io/FolderMountScope.h"
#include "key/NetKeys.h"
#include "item/ItemModul.h"
#include "rules/GameAbilities.h"
#include "server/Server.h"
#include "support/InventoryWorld.h"
#include "support/RecordingClientSystem.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

struct PlayerHUDBridgeTest : ::testing::Test, gametest::InventoryWorld {
    PlayerHUDBridgeTest()
    {
        cls = gameServer()->createPlayerClass();
        gameServer()->addBuiltInClass(cls);
        netPlayer = new entitytest::RecordingNetPlayer();
        gameServer()->insertPlayer(netPlayer.get(), false);
        player = gameServer()->getPlayerByNet(netPlayer.get());
        client = std::make_unique<Client>(net.get(), &system);
        client->setPlayer(player);
    }
    ~PlayerHUDBridgeTest() override
    {
        client.reset();
        if (player)
            gameServer()->disconnectPlayer(netPlayer.get());
    }
    // The first bridge of the kind in the tree, depth first.
    // With a name, the first whose element has that name.
    template <class B>
    static B* find(BaseHUDBridge* bridge, const char* name = nullptr)
    {
        if (auto* b = dynamic_cast<B*>(bridge))
            if (!name || (b->getElement() && toUtf8(b->getElement()->getName()) == name))
                return b;
        for (int i = 0; bridge && i < bridge->getChildCount(); ++i)
            if (B* b = find<B>(bridge->getChild(i), name))
                return b;
        return nullptr;
    }

    // After a tick of the client, the texts the page's paint box draws,
    // each followed by the separator.
    std::string paintedTexts(HtmlHUDBridge* page, const char* separator = "")
    {
        client->think(0.1);
        canvas.clearJournal();
        page->getView()->getPaintBox()->paint();
        std::string all;
        for (const testsupport::Record& r : canvas.journal().all(testsupport::Record::Text))
            all += r.text + separator;
        return all;
    }

    GameEntity* cls = nullptr;
    qel_refptr<entitytest::RecordingNetPlayer> netPlayer;
    Entity* player = nullptr;
    testsupport::RecordingCanvas canvas{1024, 768};
    gametest::RecordingClientSystem system{&canvas};
    std::unique_ptr<Client> client;
};

TEST_F(PlayerHUDBridgeTest, AnAnnouncedItemReachesTheListOnScreen)
{
    ASSERT_NE(player, nullptr);
    auto* list = find<InventoryListHUDBridge>(client->getRootBridge());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(toUtf8(list->getElement()->getName()), "hudinventorylist");
    ASSERT_NE(list->getClientData(), nullptr);
    GameEntity* apple = makeItemClass(u"Apple", 0.1f, true);
    InventoryModul* bag = InventoryModul::inventoryOf(player);
    ASSERT_NE(bag, nullptr);
    bag->addItems(player, apple, 3, true);
    auto* widget = dynamic_cast<CEInventoryList*>(list->getWidget());
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->getEntryCount(), 1);
    EXPECT_EQ(widget->getEntry(0)->getCount(), 3);
}

// The detail page beside the inventory follows what the inventory holds:
// one unit taken from the selected stack changes its weight there as it
// does in the list, without the inventory being opened again.
TEST_F(PlayerHUDBridgeTest, TheItemDetailFollowsAChangeOfTheSelectedStack)
{
    ASSERT_NE(player, nullptr);
    GameEntity* dirt = makeItemClass(u"Dirt", 0.5f / 64.0f, true);
    dirt->getItemModul()->setItem_Icon_Mode(ItemModul::icNormal64);
    dirt->getItemModul()->setUseAble(true);
    InventoryModul* bag = InventoryModul::inventoryOf(player);
    ASSERT_NE(bag, nullptr);
    bag->addItems(player, dirt, 154, true);
    auto* inventory = find<InventoryHUDBridge>(client->getRootBridge(), "maininventory");
    auto* page = find<HtmlHUDBridge>(client->getRootBridge(), "htmlviewer2");
    ASSERT_NE(inventory, nullptr);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->getView(), nullptr);
    auto shownTexts = [&] { return paintedTexts(page, "|"); };
    // The player opens the inventory with Tab and clicks the stack.
    gameServer()->sendPlayerKeys(netPlayer.get(), NetKey::TAB);
    gameServer()->sendPlayerKeys(netPlayer.get(), 0);
    client->think(0.1);
    auto* box = dynamic_cast<CEInventoryBox*>(inventory->getWidget());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getElementCount(), 1);
    box->setSelected(0);
    inventory->receiveEvent(box, GuiEventAction, -1, nullptr, nullptr);
    const std::string before = shownTexts();
    EXPECT_NE(before.find("1.203"), std::string::npos) << before; // 154 x 0.5/64
    auto* main = dynamic_cast<HUDInventory*>(inventory->getElement());
    ASSERT_NE(main, nullptr);
    main->useSelectedItem(player);
    EXPECT_EQ(bag->getItemCount(player, dirt, false), 153);
    const std::string after = shownTexts();
    EXPECT_NE(after.find("1.195"), std::string::npos) << after; // 153 x 0.5/64
    EXPECT_EQ(after.find("1.203"), std::string::npos) << after;
}

// The game folder mounted before the player's HUD is built.
struct GameFolder {
    testsupport::FolderMountScope game{ORB_GAME_DIR};
};
struct PlayerHelpTabTest : GameFolder, PlayerHUDBridgeTest {};

// The inventory's Help tab opens on the manual's index, its list naming the
// pages by their titles with the index picked; another pick shows that page.
TEST_F(PlayerHelpTabTest, TheHelpTabOpensOnTheManualsIndexPage)
{
    ASSERT_TRUE(game.mounted());
    ASSERT_NE(player, nullptr);
    auto* help = find<HtmlHUDBridge>(client->getRootBridge(), "helpviewer");
    ASSERT_NE(help, nullptr);
    ASSERT_NE(help->getView(), nullptr);
    CEListBox* list = help->getView()->getPageList();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->getItemCount(), 5);
    EXPECT_EQ(toUtf8(list->getItemText(0)), "The basics");
    EXPECT_EQ(list->getSelectedIndex(), 0);
    auto pageTexts = [&] { return paintedTexts(help); };
    // The HUD's own updates keep the page (the viewer has no text of its own).
    help->getElement()->notifyDataChange(player);
    const std::string index = pageTexts();
    EXPECT_NE(index.find("Welcome"), std::string::npos) << index;
    EXPECT_NE(index.find("Moving around"), std::string::npos) << index;

    int moving = -1;
    for (int i = 0; i < list->getItemCount(); ++i)
        if (toUtf8(list->getItemText(i)) == "Moving around")
            moving = i;
    ASSERT_GE(moving, 0);
    list->setSelectedIndex(moving);
    help->getView()->receiveEvent(list, GuiEventAction, 0, nullptr, nullptr);
    const std::string page = pageTexts();
    EXPECT_EQ(page.find("Welcome"), std::string::npos) << page;
}

TEST_F(PlayerHUDBridgeTest, AClickOnTheMapSetsThePlayersGoal)
{
    ASSERT_NE(player, nullptr);
    auto* map = find<LandscapeHUDBridge>(client->getRootBridge());
    ASSERT_NE(map, nullptr);
    auto* landscape = dynamic_cast<HUDLandscape*>(map->getElement());
    ASSERT_NE(landscape, nullptr);
    map->getPaintCallback()->onClick(CVector2(30, 40), 128, CVector2(10, 20), CVector2(1, 1));
    EXPECT_TRUE(landscape->getMarkerActive(player));
    EXPECT_EQ(landscape->getMarkerPosition(player).x, 20.0f);
    EXPECT_EQ(landscape->getMarkerPosition(player).z, 20.0f);
}

TEST_F(PlayerHUDBridgeTest, AButtonOnTheCharacterPageLearnsItsAbilityAndThePageShowsIt)
{
    ASSERT_NE(player, nullptr);
    auto* set = dynamic_cast<GameAbilities*>(cls->getEntityModulByName(CQelString(u"gameabilities")));
    ASSERT_NE(set, nullptr);
    auto* points = dynamic_cast<IntGameAbility*>(set->getAbilityByName(CQelString(u"gameabilities_learningpoints")));
    auto* aikido = dynamic_cast<LevelGameAbility*>(set->getAbilityByName(CQelString(u"gameabilities_Aikido")));
    ASSERT_NE(points, nullptr);
    ASSERT_NE(aikido, nullptr);
    points->setValue(player, 10); // one grade of Aikido
    auto* page = find<HtmlHUDBridge>(client->getRootBridge(), "htmlviewer");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->getView(), nullptr);
    // The page is built from the character's values when its element says
    // they changed; once painted, Aikido's button is on it.
    page->getElement()->notifyDataChange(player);
    page->getView()->getPaintBox()->paint();
    const CQelString id = fromUtf8(std::to_string(aikido->getClassModulIndex()) + "X0");
    auto button = [&]() -> CEButton* {
        auto it = page->getView()->getElements().find(id);
        return it == page->getView()->getElements().end() ? nullptr : it->second->getButton();
    };
    ASSERT_NE(button(), nullptr);
    EXPECT_EQ(toUtf8(button()->getCaption()), "+1 (10 LP)");

    // The view hands the clicked button's id to the bridge's link handler.
    page->getView()->getCallback()->onCallback(id);
    EXPECT_EQ(aikido->getValue(player), 1);
    EXPECT_EQ(points->getValue(player), 0);
    // The page was built again at once: with the points spent the button
    // is gone.
    page->getView()->getPaintBox()->paint();
    EXPECT_EQ(button(), nullptr);

    // Links that name no module of the class change nothing.
    points->setValue(player, 10);
    page->getView()->getCallback()->onCallback(CQelString(u"999X0"));
    page->getView()->getCallback()->onCallback(CQelString(u"nolink"));
    EXPECT_EQ(aikido->getValue(player), 1);
    EXPECT_EQ(points->getValue(player), 10);
}

} // namespace
