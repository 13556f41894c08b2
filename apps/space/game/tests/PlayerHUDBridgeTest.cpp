// The player's HUD through the client: the built player class's tree gets
// its received-items list, map and page bridges; an announced item reaches
// the list on screen, and a click on the map sets the player's goal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "client/Client.h"
#include "hud/HUDLandscape.h"
#include "hud/HUDManager.h"
#include "hudbridge/BaseHUDBridge.h"
#include "hudbridge/InventoryBridges.h"
#include "hudbridge/LandscapeBridge.h"
#include "inventory/InventoryElement.h"
#include "inventory/InventoryGrid.h"
#include "inventory/InventoryModul.h"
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
    template <class B>
    static B* find(BaseHUDBridge* bridge)
    {
        if (auto* b = dynamic_cast<B*>(bridge))
            return b;
        for (int i = 0; bridge && i < bridge->getChildCount(); ++i)
            if (B* b = find<B>(bridge->getChild(i)))
                return b;
        return nullptr;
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

} // namespace
