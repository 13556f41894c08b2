/*
 * Connects an entity's life cycle and triggers to its own inventory and to that of its inventory
 * parent. Creation and death arrive through aftercreate and notifyAll, which run the fillers or
 * drop the backpack; triggers arrive in the small methods from eat to eatParent. Calls that need
 * the parent's inventory go through holderOf first, and the item work itself is left to
 * InventoryModul. The entity is passed into the calls, while the controller's fields hold settings
 * and module pointers rather than one entity's state.
 */
#include "inventory/InventoryEntityController.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/GameEntity.h"
#include "inventory/InventoryControllerEvents.h"
#include "inventory/InventoryModul.h"
#include "math/Numeric.h"
#include "server/ServerCore.h"
#include "text/TextConvert.h"
#include "useitem/UseItemModul.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_InventoryEntityController_eat);
QEL_REGISTER_EVENT(Event_InventoryEntityController_copyToParent);
QEL_REGISTER_EVENT(Event_InventoryEntityController_copyFromParent);
QEL_REGISTER_EVENT(Event_InventoryEntityController_copyAllToParent);
QEL_REGISTER_EVENT(Event_InventoryEntityController_insert);
QEL_REGISTER_EVENT(Event_InventoryEntityController_eatParent);

namespace {
// A random whole number from 0 to most inclusive; 0 for most 0 or less.
int randomExtra(int most)
{
    return most > 0 ? randomInt(most + 1) : 0;
}
} // namespace

// ------------------------------------------------------------------ filler

void InventorySimpleItemFiller::fill(Entity* entity, InventoryModul* inventory)
{
    // The random part is added on top of the fixed one: a count of 2 with a random count of 3
    // gives 2 to 5 items.
    const int n = m_count + randomExtra(m_randomCount);
    if (n <= 0 || !entity || !inventory)
        return;
    ServerCore* server = entity->getServer();
    EntityClass* cls = server ? server->getEntityClassByName(m_itemClassName) : nullptr;
    if (!cls) {
        qelLogLine("InventorySimpleItemFiller: no entity class " + toUtf8(m_itemClassName));
        return;
    }
    inventory->addItems(entity, cls, n, false);
}

// -------------------------------------------------------------- controller

InventoryEntityController::InventoryEntityController(EntityClass* owner) : EntityModulContainer(owner) {}

InventoryEntityController::~InventoryEntityController() = default;

// An index equal to the count appends: with 3 fillers, 3 is accepted and 4 throws.
void InventoryEntityController::insertFiller(int index, InventoryItemFiller* filler)
{
    if (index < 0 || index > getFillerCount())
        throw CQelRangeException(index, getFillerCount());
    m_fillers.insertAt(index, filler);
}

// The result is a plain pointer to an entry the list references. A caller that keeps it beyond a
// later deleteFiller or clearFillers needs a reference of its own.
InventoryItemFiller* InventoryEntityController::getFiller(int index) const
{
    if (index < 0 || index >= getFillerCount())
        throw CQelRangeException(index, getFillerCount());
    return m_fillers.get(index);
}

void InventoryEntityController::deleteFiller(int index)
{
    if (index < 0 || index >= getFillerCount())
        throw CQelRangeException(index, getFillerCount());
    m_fillers.removeAt(index);
}

// The count is read again on each round, so a filler appended by a running fill still gets its
// turn, and clearing the list ends the loop after the current one.
void InventoryEntityController::runFillers(Entity* entity)
{
    // By position, each filler held while it runs: a fill may change the
    // list.
    for (int i = 0; i < m_fillers.getCount(); ++i) {
        qel_refptr<InventoryItemFiller> filler(m_fillers.get(i));
        // The list may contain null entries, as adding and inserting do not check for them.
        if (filler)
            filler->fill(entity, inventory);
    }
}

void InventoryEntityController::aftercreate(EntityInterface* entity)
{
    EntityModulContainer::aftercreate(entity);
    // A saved entity brings its inventory along.
    if (!entity || entity->isLoaded())
        return;
    // A start count of 0 switches the random part off too. With a start count of 5 and a random
    // part of 2, the entity begins with 5 to 7 items.
    if (m_startCount != 0 && itemClass && inventory)
        inventory->addItems(entity, itemClass, m_startCount + randomExtra(m_startCountRandom), false);
    if (m_fillMode == fillOnCreate)
        runFillers(entity);
}

void InventoryEntityController::notifyAll(EntityInterface* entity, int kind, CQelOB* argument)
{
    EntityModulContainer::notifyAll(entity, kind, argument);
    // Kind 0: the entity died.
    if (kind != 0 || !entity)
        return;
    // The fillers come before the backpack, so that loot made at death is already in the own
    // inventory when dropBackPack empties it.
    if (m_fillMode == fillOnDeath)
        runFillers(entity);
    if (m_dropBackPack)
        dropBackPack(entity);
}

// Moves what can be traded into a new Item_BackPack entity and places it beside the dead one.
// Without a server or a created backpack it returns before touching any item, so the inventory
// stays as it was.
void InventoryEntityController::dropBackPack(Entity* entity)
{
    ServerCore* server = entity->getServer();
    if (!server)
        return;
    NetRotation rotation; // Euler angles
    // A whole-degree turn from 0 to 359 about the second axis, so that backpacks do not all face
    // the same way.
    rotation.angles = CVector3(0, static_cast<float>(randomInt(360)), 0);
    Entity* backPack = server->createEntity(u"Item_BackPack", entity->getPosition(), rotation);
    if (!backPack)
        return;
    // Keeps the backpack alive through the item transfer and the search for a place.
    qel_refptr<Entity> hold(backPack);
    // Items that moveAllInventoryItems cannot hand over go back to the entity, so its inventory
    // need not be empty afterwards.
    moveAllInventoryItems(entity, inventory, backPack, InventoryModul::inventoryOf(backPack));
    entity->setEntityState(esWorld);
    server->findPlaceBesideEntity(entity, entity->ei_getPosition(), backPack);
}

// The two branches count differently: with 3 items stored and 1 in use, the own inventory answers
// 3, while the fallback to the parent would answer 4.
int InventoryEntityController::getValue(Entity* entity)
{
    if (inventory)
        return inventory->getItemCount(entity, itemClass, false);
    return countInHolder(entity);
}

// ------------------------------------------------------ triggerable methods

void InventoryEntityController::eat(Entity* entity, int count)
{
    // Deleting stops when the storage has no more of the class, so eating 10 with 4 stored removes
    // those 4.
    if (inventory && itemClass)
        inventory->deleteItems(entity, itemClass, count);
}

void InventoryEntityController::insert(Entity* entity, int count)
{
    if (inventory && itemClass)
        inventory->addItems(entity, itemClass, count, false);
}

// Only the parent entity is needed here, because moveItemTo finds the target's inventory itself.
// It can stop part way when the parent runs out of room; its result is not passed on.
void InventoryEntityController::copyToParent(Entity* entity, int count, bool /*exact*/)
{
    Entity* parent = entity ? entity->getInventoryParent() : nullptr;
    if (inventory && itemClass && parent)
        inventory->moveItemTo(entity, itemClass, parent, count);
}

// Runs the move from the parent's side. The receiving inventory is the one moveItemTo finds
// through the entity's class, so the inventory field is not consulted.
void InventoryEntityController::copyFromParent(Entity* entity, int count, bool /*exact*/)
{
    Entity* parent = nullptr;
    InventoryModul* parentInventory = nullptr;
    if (itemClass && holderOf(entity, &parent, &parentInventory))
        parentInventory->moveItemTo(parent, itemClass, entity, count);
}

void InventoryEntityController::copyAllToParent(Entity* entity)
{
    Entity* parent = entity ? entity->getInventoryParent() : nullptr;
    if (!inventory || !parent)
        return;
    if (itemClass) {
        // Items in use are left out of the request: with 7 in total and 2 of them in use, 5 are
        // asked for.
        inventory->moveItemTo(entity, itemClass, parent, inventory->getItemCount(entity, itemClass, false));
        return;
    }
    InventoryModul* parentInventory = nullptr;
    // The bulk move takes both inventories as arguments, so the parent's must be found first.
    // holderOf sets parent again to the same inventory parent.
    if (holderOf(entity, &parent, &parentInventory))
        moveAllInventoryItems(entity, inventory, parent, parentInventory);
}

void InventoryEntityController::eatParent(Entity* entity, int count)
{
    Entity* parent = nullptr;
    InventoryModul* parentInventory = nullptr;
    if (itemClass && holderOf(entity, &parent, &parentInventory))
        parentInventory->deleteItems(parent, itemClass, count);
}

// ------------------------------------------------------------------ holder

bool InventoryEntityController::holderOf(Entity* entity, Entity** holder, InventoryModul** holderInventory)
{
    *holder = entity ? entity->getInventoryParent() : nullptr;
    *holderInventory = InventoryModul::inventoryOf(*holder);
    // Both out pointers are written even when the answer is false. A missing parent needs no check
    // of its own, since inventoryOf answers null for a null entity.
    return *holderInventory != nullptr;
}

int InventoryEntityController::countInHolder(Entity* entity)
{
    Entity* holder = nullptr;
    InventoryModul* holderInventory = nullptr;
    return itemClass && holderOf(entity, &holder, &holderInventory)
               ? holderInventory->getItemCount(holder, itemClass, true)
               : 0;
}

bool InventoryEntityController::holderHasFreePlace(Entity* entity)
{
    return itemClass && holderHasFreePlaces(entity, itemClass, 1);
}

// The item leaves the holder's storage and has its inventory parent cleared. The returned pointer
// carries a reference, so the caller decides whether the item lives on.
qel_refptr<Entity> InventoryEntityController::takeFromHolder(Entity* entity)
{
    Entity* holder = nullptr;
    InventoryModul* holderInventory = nullptr;
    if (!itemClass || !holderOf(entity, &holder, &holderInventory))
        return nullptr;
    return holderInventory->takeItemOfClass(holder, itemClass);
}

// Being static, this uses the itemClass parameter and not the field of the same name. The null
// check matters because addItems reads the class name when it announces.
void InventoryEntityController::addItemsToHolder(Entity* entity, EntityClass* itemClass, int count, bool announce)
{
    Entity* holder = nullptr;
    InventoryModul* holderInventory = nullptr;
    if (itemClass && holderOf(entity, &holder, &holderInventory))
        holderInventory->addItems(holder, itemClass, count, announce);
}

// True only when the holder's inventory stored the item; a false answer also covers a missing
// item, holder or inventory.
bool InventoryEntityController::addEntityToHolder(Entity* entity, Entity* item, bool announce)
{
    Entity* holder = nullptr;
    InventoryModul* holderInventory = nullptr;
    if (!item || !holderOf(entity, &holder, &holderInventory))
        return false;
    return holderInventory->addItemFromWorld(holder, item, announce);
}

bool InventoryEntityController::holderHasFreePlaces(Entity* entity, EntityClass* itemClass, int count)
{
    Entity* holder = nullptr;
    InventoryModul* holderInventory = nullptr;
    return holderOf(entity, &holder, &holderInventory) && holderInventory->hasFreePlaces(holder, itemClass, count);
}

// Works only for a holder whose class is a GameEntity with a use-item module; otherwise the item
// is left as it is. The item must leave the hand before it is returned to the inventory.
void InventoryEntityController::returnUsedItem(Entity* entity, Entity* item)
{
    Entity* holder = nullptr;
    InventoryModul* holderInventory = nullptr;
    if (!item || !holderOf(entity, &holder, &holderInventory))
        return;
    auto* game = dynamic_cast<GameEntity*>(holder->getEntityClass());
    UseItemModul* useItem = game ? game->getUseItemModul() : nullptr;
    if (!useItem)
        return;
    useItem->takeFromHand(holder, item);
    useItem->returnToInventory(holder, item);
}

} // namespace QelGame
