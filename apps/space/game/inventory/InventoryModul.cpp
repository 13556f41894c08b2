/*
 * Performs the bookkeeping around stored items and leaves the storing to virtual hooks. Additions
 * set the inventory parent and end in storeItem; removals begin with unstoreItem or a takeStored
 * hook, which hands back an item whose parent is still set. The caller of the hook then clears
 * that parent, or keeps it when the item goes into use. References are held across these steps,
 * because the storage may own the last one.
 */
#include "inventory/InventoryModul.h"

#include <atomic>
#include <vector>

#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"
#include "event/EventSource.h"
#include "hud/HUDInventoryList.h"
#include "inventory/InventoryData.h"
#include "item/ItemModul.h"
#include "modul/Value.h"
#include "text/Translation.h"

namespace QelGame {

InventoryModul* InventoryModul::inventoryOf(Entity* entity)
{
    return inventoryOfClass(entity ? entity->getEntityClass() : nullptr);
}

// The cast also yields null when the inventory slot is empty or holds a module of another type, so
// callers need a single null check.
InventoryModul* InventoryModul::inventoryOfClass(EntityClass* cls)
{
    if (!cls || !cls->isGameEntity())
        return nullptr;
    return dynamic_cast<InventoryModul*>(cls->getStandardModul(EventSource::tkInventory));
}

void InventoryModul::registerEntityClassLimit(EntityClass* itemClass, int limit)
{
    // emplace leaves an existing entry alone: registering 5 and later 8 for the same class keeps
    // 5.
    m_limits.emplace(itemClass, limit);
}

// The out value is written only on success, so callers must not use it after a false answer.
bool InventoryModul::getEntityClassLimit(EntityClass* itemClass, int* limit) const
{
    auto it = m_limits.find(itemClass);
    if (it == m_limits.end())
        return false;
    *limit = it->second;
    return true;
}

bool InventoryModul::addItemFromWorld(Entity* owner, Entity* item, bool announce)
{
    if (m_hudList && announce)
        m_hudList->addItem(owner, item->getEntityClass() ? item->getEntityClass()->getEntityName() : CQelString(), 1);
    qel_refptr<Entity> hold(item);
    // The parent first, so that the pick-up output sees the owner.
    item->setInventoryParent(owner);
    item->setEntityState(esInventory);
    return storeItem(owner, item);
}

// The parent is not set here, since taking an item out for use leaves the owner as its parent. The
// storage is told of the return before the item is stored again.
bool InventoryModul::addItemFromUse(Entity* owner, Entity* item)
{
    item->setEntityState(esInventory);
    qel_refptr<Entity> hold(item);
    itemReturnedFromUse(owner, item);
    // An item marked for deletion by now is not put back, yet the return counts as done.
    if (item->getDeleteMe())
        return true;
    return storeItem(owner, item);
}

bool InventoryModul::addItem(Entity* owner, Entity* item)
{
    item->setInventoryParent(owner);
    return storeItem(owner, item);
}

// The parent is cleared only after a successful removal, so an item that lies in some other
// inventory keeps its parent.
bool InventoryModul::removeItem(Entity* owner, Entity* item)
{
    qel_refptr<Entity> hold(item);
    const bool removed = unstoreItem(owner, item);
    if (removed)
        item->setInventoryParent(nullptr);
    return removed;
}

qel_refptr<Entity> InventoryModul::takeItemOfClass(Entity* owner, EntityClass* itemClass)
{
    qel_refptr<Entity> item = takeStoredItemOfClass(owner, itemClass);
    if (item)
        item->setInventoryParent(nullptr);
    return item;
}

// Each item loses its storage reference here and its last local one at the end of the round, which
// destroys it unless someone else holds it. Running out early is no error.
void InventoryModul::deleteItems(Entity* owner, EntityClass* itemClass, int count)
{
    for (int i = 0; i < count; ++i) {
        qel_refptr<Entity> item = takeStoredItemOfClass(owner, itemClass);
        if (!item)
            return;
        // Whoever still holds the item must not find it in the owner's
        // inventory.
        item->setInventoryParent(nullptr);
    }
}

void InventoryModul::putIntoWorld(Entity* owner, Entity* item)
{
    item->setEntityState(esWorld);
    // dropItem has already cleared the parent through removeItem, but dropItemOfClass takes the
    // item straight from the hook and relies on this line.
    item->setInventoryParent(nullptr);
    item->ei_setPosition(owner->ei_getPosition());
}

bool InventoryModul::dropItem(Entity* owner, Entity* item)
{
    // removeItem's own reference ends when it returns, so a second one must carry the item over to
    // putIntoWorld.
    qel_refptr<Entity> hold(item);
    if (!removeItem(owner, item))
        return false;
    putIntoWorld(owner, item);
    return true;
}

qel_refptr<Entity> InventoryModul::dropItemOfClass(Entity* owner, EntityClass* itemClass)
{
    qel_refptr<Entity> item = takeStoredItemOfClass(owner, itemClass);
    if (item)
        putIntoWorld(owner, item.get());
    return item;
}

namespace {
std::atomic<bool>& slowMoveWarned()
{
    static std::atomic<bool> warned{false};
    return warned;
}
} // namespace

void InventoryModul::rearmMoveWarning()
{
    slowMoveWarned().store(false);
}

// Moves one item per round and does not undo earlier rounds. With 5 asked for and room for 3,
// three items change over and the answer is false.
bool InventoryModul::moveItemTo(Entity* owner, EntityClass* itemClass, Entity* target, int count)
{
    // Said once per process: a reload or a pick-up calls it every time.
    if (!slowMoveWarned().exchange(true))
        qelLogLine(translated(
            u"Warnung: InventoryModul::moveItemTo ist zu langsam, kann bei GroupAble Items optimiert werden"));
    InventoryModul* targetInventory = inventoryOf(target);
    if (!targetInventory)
        return false;
    for (int i = 0; i < count; ++i) {
        // Room is checked before taking, so a full target leaves the owner's item untouched.
        if (!targetInventory->hasFreePlaces(target, itemClass, 1))
            return false;
        qel_refptr<Entity> item = takeItemOfClass(owner, itemClass);
        if (!item)
            return false;
        if (!targetInventory->addItem(target, item.get())) {
            // Going through addItem also sets the parent back to the owner, which the failed
            // attempt had changed to the target.
            addItem(owner, item.get());
            return false;
        }
    }
    return true;
}

// Items in use take up places: a limit of 10 with 7 stored and 1 in use leaves 2. A count already
// above the limit gives 0.
int InventoryModul::getFreePlaces(Entity* owner, EntityClass* itemClass)
{
    int limit = 0;
    if (!getEntityClassLimit(itemClass, &limit))
        return unlimitedPlaces;
    const int free = limit - getItemCount(owner, itemClass, true);
    return free < 0 ? 0 : free;
}

// With a limit of 10 and 8 items counted, 2 more fit and 3 do not. A class without a limit has
// room for any count.
bool InventoryModul::checkFreePlaces(Entity* owner, EntityClass* itemClass, int count)
{
    int limit = 0;
    if (!getEntityClassLimit(itemClass, &limit))
        return true;
    // In 64 bits: a huge count must not wrap into room.
    return static_cast<int64_t>(limit) >= static_cast<int64_t>(count) + getItemCount(owner, itemClass, true);
}

// The state changes first, so the storage's hook sees the item already as esUseAble.
void InventoryModul::takeForUse(Entity* owner, Entity* item)
{
    item->setEntityState(esUseAble);
    itemTakenForUse(owner, item);
}

Entity* InventoryModul::extractItemForUse(Entity* owner, Entity* item)
{
    unstoreItem(owner, item);
    takeForUse(owner, item);
    return item;
}

// Uses the takeStored hook and not takeItemOfClass, which would clear the parent; an item in use
// still belongs to its owner.
qel_refptr<Entity> InventoryModul::extractItemOfClassForUse(Entity* owner, EntityClass* itemClass)
{
    qel_refptr<Entity> item = takeStoredItemOfClass(owner, itemClass);
    if (item)
        takeForUse(owner, item.get());
    return item;
}

qel_refptr<Entity> InventoryModul::extractItemOfGroupForUse(Entity* owner, GameClassDescription* group)
{
    qel_refptr<Entity> item = takeStoredItemOfGroup(owner, group);
    if (item)
        takeForUse(owner, item.get());
    return item;
}

qel_refptr<Entity> InventoryModul::extractItemAtForUse(Entity* owner, int index)
{
    qel_refptr<Entity> item = takeStoredItemAt(owner, index);
    if (item)
        takeForUse(owner, item.get());
    return item;
}

void InventoryModul::addItems(Entity* owner, EntityClass* itemClass, int count, bool announce)
{
    // One message covers the whole count; the addItem calls below do not announce.
    if (m_hudList && announce)
        m_hudList->addItem(owner, itemClass->getEntityName(), count);
    for (int i = 0; i < count; ++i) {
        qel_refptr<EntityInstance> item(new EntityInstance(owner->getServer(), itemClass));
        item->create();
        // Set before aftercreate, so that code run there finds the item in the inventory state and
        // not in its initial one.
        item->setEntityState(esInventory);
        item->aftercreate();
        addItem(owner, item.get());
    }
}

bool InventoryModul::getForeignAccessValue(Entity* entity)
{
    return m_foreignAccess ? m_foreignAccess->getValue(entity) : false;
}

int moveAllInventoryItems(Entity* source, InventoryModul* sourceInventory, Entity* target,
                          InventoryModul* targetInventory)
{
    // Source and target must differ, or the items would be taken out of and stored into the same
    // inventory without end.
    if (!source || !sourceInventory || !target || !targetInventory || source == target)
        return 0;
    // Everything is taken out first and what does not go over is put back
    // afterwards, so no item is taken twice.
    std::vector<qel_refptr<Entity>> kept;
    int moved = 0;
    // A null group matches any item, so the loop runs until the storage is empty. From 5 items of
    // which 2 may not be traded, 3 can move and 2 end up in kept.
    while (qel_refptr<Entity> item = sourceInventory->takeStoredItemOfGroup(source, nullptr)) {
        EntityClass* cls = item->getEntityClass();
        ItemModul* itemModul = itemModulOfClass(cls);
        if (itemModul && itemModul->allowTrade() && targetInventory->hasFreePlaces(target, cls, 1) &&
            targetInventory->addItem(target, item.get()))
            ++moved;
        else
            kept.push_back(item);
    }
    // addItem restores the source as parent, which a refused addItem on the target may have
    // replaced.
    for (const qel_refptr<Entity>& item : kept)
        sourceInventory->addItem(source, item.get());
    return moved;
}

} // namespace QelGame
