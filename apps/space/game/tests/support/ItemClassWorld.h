// The world of the item class builders: the game's server built without
// content over the mounted game folder (so its icon atlas holds the game's
// icons), its primary and shape slot groups those of the test user, and the
// test user: the use-item player of UseItemWorld (bag, "PRIMARYSLOT" 0,
// "SHAPESLOT" 1) with a HUD manager holding the slots "AMMO" and "CROSS",
// a recording model module and first-person game rules (hurt-able, health
// 50 of 100) whose hurt output is logged as "hurt".
//
//   struct MyTest : ::testing::Test, gametest::ItemClassWorld {};
//   GameEntity* bread = items()->createSimpleInventoryItem(...);
//   EntityInstance* e = giveToUser(bread);
//   useItem->tryUseItem(user(), e);
#pragma once

#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "hud/HUDManager.h"
#include "hud/HUDSlot.h"
#include "io/FolderMountScope.h"
#include "rules/FirstPersonGameRules.h"
#include "server/Server.h"
#include "support/FiringLog.h"
#include "support/RecordingModel.h"
#include "support/UseItemWorld.h"

namespace gametest {

// Mounted before the server is built: the server loads its icons then.
struct ItemGameFolder {
    testsupport::FolderMountScope game{ORB_GAME_DIR};
};

struct ItemClassWorld : ItemGameFolder, UseItemWorld {
    ItemClassWorld()
    {
        gameServer()->setItemSlotIndices(0, 1);
        hud = new QelGame::HUDManager(player);
        player->setHUDManager(hud);
        ammoSlot = new QelGame::HUDSlot(player, hud);
        ammoSlot->setName(u"AMMO");
        crossSlot = new QelGame::HUDSlot(player, hud);
        crossSlot->setName(u"CROSS");
        model = new RecordingModel(player);
        player->setModel(model);
        rules = new QelGame::FirstPersonGameRules(player);
        rules->setHurtAble(true);
        rules->setMaxHealth(100);
        rules->setStartHealth(50);
        player->setGameRules(rules);
        hurts.watch(rules->getHurtEventSource(), rules, "hurt");
    }

    QelGame::Server* items() const { return gameServer(); }
    // The user, in the world (made once).
    QelGame::EntityInstance* user()
    {
        if (!m_user)
            m_user = spawnPlayer();
        return m_user;
    }
    float health() { return rules->getHealth(user()); }
    // A new item of the built class (compiled here when its builder did not)
    // in the user's bag.
    QelGame::EntityInstance* giveToUser(QelGame::GameEntity* cls) { return giveItem(user(), cls); }
    // The item out of the bag into the user's hand (equipped in its slots,
    // then used) at once, and back.
    void takeIntoHand(QelGame::EntityInstance* item)
    {
        bag->extractItemForUse(user(), item);
        useItem->doEquip(user(), item);
        useItem->doUse(user(), item);
    }
    void putAway(QelGame::EntityInstance* item)
    {
        useItem->doUnUse(user(), item);
        useItem->doUnEquip(user(), item);
    }

    QelGame::HUDManager* hud = nullptr;
    QelGame::HUDSlot* ammoSlot = nullptr;
    QelGame::HUDSlot* crossSlot = nullptr;
    RecordingModel* model = nullptr;
    QelGame::FirstPersonGameRules* rules = nullptr;
    FiringLog hurts;

private:
    QelGame::EntityInstance* m_user = nullptr;
};

} // namespace gametest
