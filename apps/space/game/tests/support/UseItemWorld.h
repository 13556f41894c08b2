// A player that holds and uses items, as the game builds it: a complex
// inventory "bag", an action manager "useitemactionmanager" and an unnamed
// use-item module with the slots "PRIMARYSLOT" (0) and "SHAPESLOT" (1) over
// both, auto-use on pick-up on; tool classes with an item module "item" of
// given action times; and the server's clock run in ticks.
#pragma once

#include <initializer_list>
#include <vector>

#include "action/ActionManager.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "item/ItemModul.h"
#include "modul/EntityModul.h"
#include "movement/NoneMovementModul.h"
#include "server/ServerCore.h"
#include "support/InventoryWorld.h"
#include "useitem/UseItemModul.h"

namespace gametest {

// Records the time step of every think notice (3) its entities get.
class ThinkInfoLog : public QelGame::EntityModul {
public:
    explicit ThinkInfoLog(QelGame::EntityClass* owner) : EntityModul(owner) {}
    void notifyAll(QelGame::EntityInterface* /*entity*/, int code, CQelOB* argument) override
    {
        if (code == 3)
            steps.push_back(dynamic_cast<QelGame::CThinkInfo*>(argument)
                                ? static_cast<QelGame::CThinkInfo*>(argument)->getElapsedTime()
                                : -1.0);
    }
    std::vector<double> steps;
};

struct UseItemWorld : InventoryWorld {
    // Seconds each kind of action of a tool takes.
    struct Times {
        double equip = 0;
        double unequip = 0;
        double use = 0;
        double unuse = 0;
        double pickUp = 0;
        double drop = 0;
    };

    UseItemWorld()
    {
        player = makeGameClass(u"Player");
        player->setMovement(new QelGame::NoneMovementModul(player));
        bag = new QelGame::ComplexInventoryModul(player);
        bag->setName(u"bag");
        player->setInventory(bag);
        actions = new QelGame::ActionManager(player);
        actions->setName(u"useitemactionmanager");
        player->registerModul(actions);
        useItem = new QelGame::UseItemModul(player);
        useItem->addItemSlot(u"PRIMARYSLOT");
        useItem->addItemSlot(u"SHAPESLOT");
        useItem->setInventoryModul(bag);
        useItem->setActionManager(actions);
        useItem->setAutoUseOnPickUp(true);
        player->setUseItemModul(useItem);
    }

    // A use-able tool class in the slot groups, not yet compiled (so that
    // outputs can be watched first); its item module is itemOf(class).
    QelGame::GameEntity* makeTool(const char16_t* name, std::initializer_list<int> slotGroups, const Times& times,
                                  int useType = QelGame::ItemModul::utUse, int priority = 0)
    {
        QelGame::GameEntity* cls = makeGameClass(name);
        auto* item = new QelGame::ItemModul(cls);
        item->setName(u"item");
        for (int group : slotGroups)
            item->addSlotGroup(group);
        item->setEquipTime(times.equip);
        item->setUnEquipTime(times.unequip);
        item->setUseTime(times.use);
        item->setUnUseTime(times.unuse);
        item->setPickUpTime(times.pickUp);
        item->setDropTime(times.drop);
        item->setUseType(useType);
        item->setPriority(priority);
        item->setUseAble(true);
        cls->setItemModul(item);
        return cls;
    }
    static QelGame::ItemModul* itemOf(QelGame::GameEntity* cls) { return cls->getItemModul(); }

    // The player in the world, at the origin, thinking every tick (as the
    // game's player movement makes it).
    QelGame::EntityInstance* spawnPlayer()
    {
        player->compile();
        QelGame::EntityInstance* entity = spawn(player);
        entity->addThink("UseItemWorld");
        return entity;
    }
    // A new item of the class, in the world.
    QelGame::EntityInstance* spawnItem(QelGame::GameEntity* cls)
    {
        cls->compile();
        return spawn(cls);
    }
    // A new item of the class, put into the holder's inventory.
    QelGame::EntityInstance* giveItem(QelGame::Entity* holder, QelGame::GameEntity* cls)
    {
        QelGame::EntityInstance* item = spawnItem(cls);
        bag->addItemFromWorld(holder, item);
        return item;
    }
    // Ticks of the server (clock, due steps, then the thinking entities)
    // until the time has passed.
    void run(double seconds, double step = 0.25)
    {
        for (double done = 0; done < seconds; done += step)
            server->think(step);
    }

    QelGame::GameEntity* player = nullptr;
    QelGame::ComplexInventoryModul* bag = nullptr;
    QelGame::ActionManager* actions = nullptr;
    QelGame::UseItemModul* useItem = nullptr;
};

} // namespace gametest
