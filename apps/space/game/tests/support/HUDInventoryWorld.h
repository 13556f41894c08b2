// The player of UseItemWorld with the trading pair of HUD inventories the
// game builds ("myinventory" and "otherinventory", both over the player's
// bag, each the other's partner), chests with a complex inventory of their
// own, item classes with the description and icon mode set, and the
// selection the GUI makes.
#pragma once

#include "hud/HUDInventory.h"
#include "inventory/ComplexInventoryModul.h"
#include "support/UseItemWorld.h"

namespace gametest {

struct HUDInventoryWorld : UseItemWorld {
    HUDInventoryWorld()
    {
        mine = makeHUD(u"myinventory");
        other = makeHUD(u"otherinventory");
        mine->setOtherHUDInventory(other);
        other->setOtherHUDInventory(mine);
        chests = makeCarrierClass(
            u"Chest", [](QelGame::EntityClass* cls) { return new QelGame::ComplexInventoryModul(cls); });
    }
    // A HUD element of the kind, named, in the player's class.
    template <class H>
    H* addElement(const char16_t* name)
    {
        auto* element = new H(player, nullptr);
        element->setName(CQelString(name, false));
        player->registerModul(element);
        return element;
    }
    // A HUD inventory of the kind over the player's bag.
    template <class H = QelGame::HUDInventory>
    H* makeHUD(const char16_t* name)
    {
        H* hud = addElement<H>(name);
        hud->setInventoryModul(bag);
        return hud;
    }
    // A compiled item class with cost, weight, description and icon mode.
    QelGame::GameEntity* makeGoods(const char16_t* name, bool groupAble, int iconMode = 0, float cost = 0,
                                   float weight = 0, QelGame::EntityClass* groupClass = nullptr)
    {
        QelGame::GameEntity* cls = makeItemClass(name, weight, groupAble, groupClass);
        QelGame::ItemModul* item = cls->getItemModul();
        item->setItemName(CQelString(name, false));
        item->setCost(cost);
        item->setItem_Icon_Mode(iconMode);
        return cls;
    }
    QelGame::ComplexInventoryModul* chestInventory() const
    {
        return static_cast<QelGame::ComplexInventoryModul*>(chests->getInventory());
    }
    // What the GUI does for a line: the line index and the line's class and
    // index within the class's entry, then the description.
    static void select(QelGame::HUDInventory* hud, QelGame::Entity* entity, QelGame::EntityClass* cls, int index = 0,
                       int line = 0)
    {
        hud->setInventoryValue(entity, line);
        hud->setSelectionIndex(entity, index);
        hud->setSelectionClass(entity, cls->getEntityName());
        hud->setSelectionEquipped(entity, false);
        hud->updateDescription(entity);
    }
    // Count items of the class in the inventory of the carrier's class.
    static int held(QelGame::Entity* carrier, QelGame::EntityClass* cls)
    {
        QelGame::InventoryModul* inventory = QelGame::InventoryModul::inventoryOf(carrier);
        return inventory ? inventory->getItemCount(carrier, cls, false) : 0;
    }

    QelGame::HUDInventory* mine = nullptr;
    QelGame::HUDInventory* other = nullptr;
    QelGame::GameEntity* chests = nullptr;
};

} // namespace gametest
