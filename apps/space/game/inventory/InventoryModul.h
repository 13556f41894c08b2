// The inventory protocol: adding an item from the world, taking one out for
// use and back, dropping, deleting, moving items to another inventory,
// counting against per-class limits, HUD announcements and foreign access.
// This class carries out what does not depend on how items are stored (the
// items' entity state and inventory parent, the limits, the HUD message,
// moving between inventories); the storage is the set of hooks, which store
// nothing here. The module is shared by every entity of its class: each
// operation takes the owner entity first.
#pragma once

#include <map>

#include "core/RefPtr.h"
#include "modul/EntityModulContainer.h"
#include "text/QelString.h"

namespace QelGame {

template <class T>
class IValue;
class GameClassDescription;
class HUDInventoryList;

class InventoryModul : public EntityModulContainer {
public:
    // getFreePlaces of a class without a limit.
    static constexpr int unlimitedPlaces = 100000000;

    explicit InventoryModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"InventoryModul"); }

    // The inventory of the entity's class (its inventory slot); null when it
    // has none.
    static InventoryModul* inventoryOf(Entity* entity);
    // The same for a class.
    static InventoryModul* inventoryOfClass(EntityClass* cls);

    virtual int getChangeCounter(Entity* /*owner*/) { return 0; }
    virtual float getCarriedWeight(Entity* /*owner*/) { return 0; }
    virtual float getMaxWeight(Entity* /*owner*/) { return 0; }
    virtual bool isUnderMaxWeight(Entity* /*owner*/) { return true; }
    virtual bool isOverweight(Entity* /*owner*/) { return false; }
    virtual void markChanged(Entity* /*owner*/) {}
    // The first limit registered for a class stays.
    virtual void registerEntityClassLimit(EntityClass* itemClass, int limit);
    virtual bool addItemFromWorld(Entity* owner, Entity* item, bool announce = false);
    virtual bool addItemFromUse(Entity* owner, Entity* item);
    virtual bool addItem(Entity* owner, Entity* item);
    virtual bool removeItem(Entity* owner, Entity* item);
    virtual qel_refptr<Entity> takeItemOfClass(Entity* owner, EntityClass* itemClass);
    virtual void deleteItems(Entity* owner, EntityClass* itemClass, int count);
    virtual bool dropItem(Entity* owner, Entity* item);
    virtual qel_refptr<Entity> dropItemsOfClass(Entity* /*owner*/, EntityClass* /*itemClass*/, int /*count*/)
    {
        return nullptr;
    }
    virtual qel_refptr<Entity> dropItemOfClass(Entity* owner, EntityClass* itemClass);
    // Item by item; the first call of the process logs that it is slow.
    virtual bool moveItemTo(Entity* owner, EntityClass* itemClass, Entity* target, int count);
    // The next moveItemTo logs again (for tests).
    static void rearmMoveWarning();
    virtual int getItemCount(Entity* owner, EntityClass* itemClass, bool includeInUse)
    {
        return countStoredItems(owner, itemClass, includeInUse);
    }
    virtual int getFreePlaces(Entity* owner, EntityClass* itemClass);
    virtual bool hasFreePlaces(Entity* owner, EntityClass* itemClass, int count)
    {
        return checkFreePlaces(owner, itemClass, count);
    }
    virtual qel_refptr<Entity> extractItemOfClassForUse(Entity* owner, EntityClass* itemClass);
    virtual qel_refptr<Entity> extractItemOfGroupForUse(Entity* owner, GameClassDescription* group);
    // The item at the position of the storage's list (takeStoredItemAt),
    // taken out for use; none for a position outside the list.
    virtual qel_refptr<Entity> extractItemAtForUse(Entity* owner, int index);
    // Makes count new items of the class on the owner's server and adds them.
    virtual void addItems(Entity* owner, EntityClass* itemClass, int count, bool announce = false);
    virtual void clearInventory(Entity* /*owner*/) {}
    // True when the owner's storage holds any item (the base stores none).
    virtual bool holdsItems(Entity* /*owner*/) { return false; }
    virtual bool validateInventory(Entity* /*owner*/) { return true; }

    // ---- storage hooks (the base stores nothing)
    // Puts the item into the owner's storage (a group-able class forms one
    // entry with a count); true when stored.
    virtual bool storeItem(Entity* /*owner*/, Entity* /*item*/) { return false; }
    // Takes this item out of the storage; true when it was there.
    virtual bool unstoreItem(Entity* /*owner*/, Entity* /*item*/) { return false; }
    // Takes one item of the class out of the storage; none when there is none.
    virtual qel_refptr<Entity> takeStoredItemOfClass(Entity* /*owner*/, EntityClass* /*itemClass*/)
    {
        return nullptr;
    }
    // The same for any item whose class description belongs to the group
    // (no group: any item).
    virtual qel_refptr<Entity> takeStoredItemOfGroup(Entity* /*owner*/, GameClassDescription* /*group*/)
    {
        return nullptr;
    }
    // One item of the entry at the position of the storage's list; none
    // for a position outside it.
    virtual qel_refptr<Entity> takeStoredItemAt(Entity* /*owner*/, int /*index*/) { return nullptr; }
    // Items of the class stored; with includeInUse also those taken out for
    // use and not yet returned.
    virtual int countStoredItems(Entity* /*owner*/, EntityClass* /*itemClass*/, bool /*includeInUse*/) { return 0; }
    // The class limits: items out for use count against them.
    virtual bool checkFreePlaces(Entity* owner, EntityClass* itemClass, int count);
    virtual void itemTakenForUse(Entity* /*owner*/, Entity* /*item*/) {}
    virtual void itemReturnedFromUse(Entity* /*owner*/, Entity* /*item*/) {}

    // Takes the item out for use; its parent stays the owner.
    Entity* extractItemForUse(Entity* owner, Entity* item);
    HUDInventoryList* getHUDInventoryList() const { return m_hudList; }
    void setHUDInventoryList(HUDInventoryList* list) { m_hudList = list; }
    IValue<bool>* getForeignAccess() const { return m_foreignAccess; }
    void setForeignAccess(IValue<bool>* source) { m_foreignAccess = source; }
    // False without a source.
    bool getForeignAccessValue(Entity* entity);
    // The limit of the class; false when it has none.
    bool getEntityClassLimit(EntityClass* itemClass, int* limit) const;

private:
    // Out of the storage into the world at the owner's position.
    static void putIntoWorld(Entity* owner, Entity* item);
    // Out for use: state esUseAble, noted by the storage.
    void takeForUse(Entity* owner, Entity* item);

    std::map<EntityClass*, int> m_limits;
    HUDInventoryList* m_hudList = nullptr; // not held
    IValue<bool>* m_foreignAccess = nullptr;
};

// Moves every stored item of the source's inventory whose item module lets
// it be traded into the target's inventory (a stack goes over item by item
// and merges there). Items without an item module, items refused by the
// target and items out for use stay with the source. Answers the number
// moved.
int moveAllInventoryItems(Entity* source, InventoryModul* sourceInventory, Entity* target,
                          InventoryModul* targetInventory);

} // namespace QelGame
