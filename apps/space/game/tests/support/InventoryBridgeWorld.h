// The client world of ClientWorld with a complex inventory ("bag") in the
// player's class, group-able item classes by list position and category, and
// a form ("inventory") to hold the inventory elements under test. The
// recording HUD inventory notes what the bridges ask of it beyond the
// selection: crafts, moves to the partner and, for recipe items, a craft
// count to offer.
#pragma once

#include <utility>
#include <vector>

#include "entity/GameEntity.h"
#include "hud/HUDForm.h"
#include "hud/HUDInventory.h"
#include "inventory/ComplexInventoryModul.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "support/ClientWorld.h"

namespace gametest {

struct RecordingHUDInventory : QelGame::HUDInventory {
    using HUDInventory::HUDInventory;
    void craftItem(QelGame::Entity* /*entity*/, int count) override { crafted.push_back(count); }
    void moveIntelligentSelectedToOther(QelGame::Entity* entity, int type) override
    {
        moves.emplace_back(entity, type);
    }
    std::vector<int> crafted;
    std::vector<std::pair<QelGame::Entity*, int>> moves;
    // How often a selected recipe can be crafted.
    int craftable = 5;

protected:
    void describeRecipe(QelGame::Entity* entity, QelGame::Entity* /*item*/, QelGame::ItemModul& /*item*/) override
    {
        setMaxCount(entity, craftable);
    }
};

struct InventoryBridgeWorld : ClientWorld {
    InventoryBridgeWorld()
    {
        bag = new QelGame::ComplexInventoryModul(cls);
        bag->setName(CQelString(u"bag"));
        cls->setInventory(bag);
        window = form(u"inventory", false);
        window->setPosition(0, 0, 600, 400);
    }
    // A compiled group-able item class (one stack per class in the bag).
    QelGame::GameEntity* goods(const char16_t* name, int listPosition = 0, int inventoryMode = 0,
                               bool recipe = false)
    {
        QelGame::GameEntity* item = makeGameClass(name);
        auto* modul = new QelGame::ItemModul(item);
        modul->setGroupAble(true);
        modul->setItemName(CQelString(name));
        modul->setListPosition(listPosition);
        modul->setInventoryMode(inventoryMode);
        modul->setUseAble(true);
        if (recipe)
            modul->setRecipe(new COstrelRecipe());
        item->setItemModul(modul);
        item->compile();
        return item;
    }
    void give(QelGame::EntityClass* item, int count = 1) { bag->addItems(bind(), item, count); }
    void take(QelGame::EntityClass* item, int count = 1) { bag->deleteItems(bind(), item, count); }
    // A HUD inventory of the recording kind over the bag, in the form.
    RecordingHUDInventory* inventoryElement(const char16_t* name, float left = 10, float top = 20)
    {
        auto* hud = element<RecordingHUDInventory>(name, window);
        hud->setInventoryModul(bag);
        hud->setPosition(left, top, 300, 200);
        return hud;
    }

    QelGame::ComplexInventoryModul* bag = nullptr;
    QelGame::HUDForm* window = nullptr;
};

} // namespace gametest
