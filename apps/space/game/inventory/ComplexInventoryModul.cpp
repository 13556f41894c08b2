/*
 * Keeps each owner's stored items as lists per item class, plus a separate list of items in use,
 * all inside the CInventoryData found on the owner's node. A class that can be grouped is kept as
 * one entry whose count is the stack size and whose entity stands for the whole stack; other
 * classes get one entry per entity. The take methods and unstoreItem all end in takeFromEntry,
 * which removes emptied entries and lists, so other methods may read entry 0 of a list without
 * testing for it. Operations that alter the storage raise the change id, in several cases even
 * when they then refuse or find nothing.
 */
#include "inventory/ComplexInventoryModul.h"

#include <climits>
#include <string>
#include <vector>

#include "core/Log.h"
#include "entity/ClassSystem.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"
#include "hud/HUDInventoryList.h"
#include "inventory/InventoryData.h"
#include "io/NodeItem.h"
#include "io/ReferenceItem.h"
#include "item/ItemModul.h"
#include "server/ServerCore.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {

// A class without an item module counts as not group-able and is stored entity by entity.
bool isGroupAbleClass(EntityClass* cls)
{
    ItemModul* item = itemModulOfClass(cls);
    return item && item->getGroupAble();
}

// The owner itself or one of the entities that hold it.
bool holdsOwner(Entity* owner, Entity* item)
{
    Entity* holder = owner;
    // The depth limit ends the walk even if the parent links formed a ring. It tests the owner and
    // up to maxHolderDepth holders above it.
    for (int depth = 0; holder && depth <= Entity::maxHolderDepth; ++depth) {
        if (holder == item)
            return true;
        holder = holder->getInventoryParent();
    }
    return false;
}

void logRefusedStack(EntityClass* cls)
{
    qelLogLine("ComplexInventoryModul: the stack of " + toUtf8(cls->getEntityName()) + " is full");
}

} // namespace

ComplexInventoryModul::ComplexInventoryModul(EntityClass* owner) : InventoryModul(owner) {}

ComplexInventoryModul::~ComplexInventoryModul() = default;

void ComplexInventoryModul::doRegister(CNodeDescription* stateDescription)
{
    InventoryModul::doRegister(stateDescription);
    // Registered once: a second call keeps the first item. The module's name in the key keeps
    // apart the data of differently named modules on one description.
    if (!m_dataItem && stateDescription)
        m_dataItem = static_cast<CReferenceItem<CInventoryData>*>(
            stateDescription->addItem(new CReferenceItem<CInventoryData>(getName() + u"inventorydata", 0)));
}

// The one way to the storage, used by the methods below, which treat null as an empty inventory or
// do nothing. The node is checked for the item before it is read.
CInventoryData* ComplexInventoryModul::getInventoryData(Entity* entity)
{
    CNode* node = entity ? entity->getNode() : nullptr;
    return nodeHoldsItem(node, m_dataItem) ? m_dataItem->get(node) : nullptr;
}

int ComplexInventoryModul::getChangeCounter(Entity* owner)
{
    CInventoryData* data = getInventoryData(owner);
    return data ? data->getChangeId() : 0;
}

float ComplexInventoryModul::getCarriedWeight(Entity* owner)
{
    CInventoryData* data = getInventoryData(owner);
    return data ? data->getWeight() : 0.0f;
}

// The source is asked anew for this owner at each call, so the limit can differ between owners and
// change over time.
float ComplexInventoryModul::getMaxWeight(Entity* owner)
{
    return m_maxWeightSource ? m_maxWeightSource->getValue(owner) : defaultMaxWeight;
}

bool ComplexInventoryModul::isUnderMaxWeight(Entity* owner)
{
    if (owner && (owner->getModifyFlags() & QEL_MODIFYFLAGS_BUILD_MODE))
        return true;
    const float weight = getCarriedWeight(owner);
    return getMaxWeight(owner) >= weight;
}

bool ComplexInventoryModul::isOverweight(Entity* owner)
{
    if (owner && (owner->getModifyFlags() & QEL_MODIFYFLAGS_BUILD_MODE))
        return false;
    const float weight = getCarriedWeight(owner);
    return weight > getMaxWeight(owner);
}

void ComplexInventoryModul::markChanged(Entity* owner)
{
    if (CInventoryData* data = getInventoryData(owner))
        data->addChangeId();
}

namespace {

CInventoryDataItem* entryOfClass(CInventoryData* data, Entity* owner, const CQelString& className, int index)
{
    // The order of the tests matters: the owner is used only once the data, which the callers look
    // up from that same owner, is known to exist.
    if (!data || index < 0 || !owner->getServer())
        return nullptr;
    CInventoryDataItems* list = data->getItemByEntityClass(owner->getServer()->getEntityClassByName(className));
    if (!list || index >= list->getItemListCount())
        return nullptr;
    return list->getItemList(index);
}

} // namespace

Entity* ComplexInventoryModul::getItemOfClass(Entity* owner, const CQelString& className, int index)
{
    CInventoryDataItem* entry = entryOfClass(getInventoryData(owner), owner, className, index);
    return entry ? entry->getEntity() : nullptr;
}

int ComplexInventoryModul::getCountOfClass(Entity* owner, const CQelString& className, int index)
{
    CInventoryDataItem* entry = entryOfClass(getInventoryData(owner), owner, className, index);
    return entry ? entry->getCount() : 0;
}

int ComplexInventoryModul::getUseItemIndex(Entity* owner, Entity* item)
{
    CInventoryData* data = getInventoryData(owner);
    return data ? data->getUseItems()->indexOfEntity(item) : -1;
}

// The state is set before aftercreate, which can therefore rely on it, while the parent is set
// only afterwards. The caller receives a reference and must hand the item on or keep it.
qel_refptr<Entity> ComplexInventoryModul::makeItem(ServerCore* server, EntityClass* itemClass, Entity* parent,
                                                   int state)
{
    qel_refptr<Entity> item(new EntityInstance(server, itemClass));
    item->create();
    item->setEntityState(state);
    item->aftercreate();
    item->setInventoryParent(parent);
    return item;
}

bool ComplexInventoryModul::storeItem(Entity* owner, Entity* item)
{
    CInventoryData* data = getInventoryData(owner);
    EntityClass* cls = item ? item->getEntityClass() : nullptr;
    if (!data || !cls)
        return false;
    // Raised before the checks, so a refused item also counts as a change.
    data->addChangeId();
    // Storing a bag in a chest that itself lies in that bag would close a ring of holders.
    if (holdsOwner(owner, item)) {
        qelLogLine("ComplexInventoryModul: an entity cannot be stored in its own inventory or one it holds");
        return false;
    }
    if (CInventoryDataItems* list = data->getItemByEntityClass(cls)) {
        if (isGroupAbleClass(cls)) {
            CInventoryDataItem* first = list->getItemList(0);
            if (first->getCount() == INT_MAX) {
                logRefusedStack(cls);
                return false;
            }
            // Only the number grows: the given entity is not kept by the stack, whose first entity
            // goes on standing for all of its items.
            first->setCount(first->getCount() + 1);
        } else {
            list->addItemList(new CInventoryDataItem(item, 1));
        }
        return true;
    }
    qel_refptr<CInventoryDataItems> list(new CInventoryDataItems());
    list->addItemList(new CInventoryDataItem(item, 1));
    data->addItemByEntityClass(cls, list.get());
    return true;
}

// Taking from a stack of 3 hands out its entity, leaves a count of 2 and puts a newly made entity
// in its place. Taking from an entry of 1 deletes the entry, and the class's list with it if that
// was the last one. Callers must therefore not use the list or entry afterwards.
qel_refptr<Entity> ComplexInventoryModul::takeFromEntry(CInventoryData* data, EntityClass* itemClass,
                                                        CInventoryDataItems* list, int index)
{
    CInventoryDataItem* entry = list->getItemList(index);
    // This reference keeps the entity alive while its entry is changed or deleted.
    qel_refptr<Entity> taken(entry->getEntity());
    entry->setCount(entry->getCount() - 1);
    if (entry->getCount() <= 0) {
        list->deleteItemList(index);
        if (list->getItemListCount() == 0)
            data->deleteItemList(itemClass);
    } else {
        // The stack keeps a representative of its own.
        Entity* parent = taken ? taken->getInventoryParent() : nullptr;
        entry->setItem(makeItem(itemClass->getServer(), itemClass, parent, esInventory).get());
    }
    return taken;
}

bool ComplexInventoryModul::unstoreItem(Entity* owner, Entity* item)
{
    CInventoryData* data = getInventoryData(owner);
    if (!data)
        return false;
    data->addChangeId();
    EntityClass* cls = item ? item->getEntityClass() : nullptr;
    CInventoryDataItems* list = data->getItemByEntityClass(cls);
    const int index = list ? list->indexOfEntity(item) : -1;
    if (index < 0)
        return false;
    // The returned reference is dropped at once, so a caller that still needs the item must hold
    // one of its own.
    takeFromEntry(data, cls, list, index);
    return true;
}

qel_refptr<Entity> ComplexInventoryModul::takeStoredItemOfClass(Entity* owner, EntityClass* itemClass)
{
    CInventoryData* data = getInventoryData(owner);
    if (!data)
        return nullptr;
    data->addChangeId();
    CInventoryDataItems* list = data->getItemByEntityClass(itemClass);
    if (!list)
        return nullptr;
    // The last entry is taken; for a stack that is its single entry. The index is valid because a
    // list is removed together with its last entry.
    return takeFromEntry(data, itemClass, list, list->getItemListCount() - 1);
}

qel_refptr<Entity> ComplexInventoryModul::takeStoredItemOfGroup(Entity* owner, GameClassDescription* group)
{
    CInventoryData* data = getInventoryData(owner);
    if (!data)
        return nullptr;
    data->addChangeId();
    std::vector<EntityClass*> classes;
    std::vector<CInventoryDataItems*> lists;
    data->getItemList(classes, lists);
    for (size_t i = 0; i < lists.size(); ++i) {
        for (int j = 0; j < lists[i]->getItemListCount(); ++j) {
            Entity* entity = lists[i]->getItemList(j)->getEntity();
            if (!dynamic_cast<EntityInterface*>(entity))
                continue;
            GameClassDescription* description = classes[i]->getClassDescription();
            // A null group accepts any class; otherwise the class needs a description that has the
            // group among its parents.
            if (group && !(description && description->hasParent(group)))
                continue;
            // The walk ends with the first match, as taking it may delete a list that the local
            // vectors still point to.
            return takeFromEntry(data, classes[i], lists[i], j);
        }
    }
    return nullptr;
}

qel_refptr<Entity> ComplexInventoryModul::takeStoredItemAt(Entity* owner, int index)
{
    CInventoryData* data = getInventoryData(owner);
    if (!data || index < 0)
        return nullptr;
    std::vector<EntityClass*> classes;
    std::vector<CInventoryDataItems*> lists;
    data->getItemList(classes, lists);
    // The index counts entries, not items, so a stack takes one place whatever its size. With
    // lists of 2 and 3 entries, index 3 passes the first list, becomes 1 and picks the second
    // entry of the second list.
    for (size_t i = 0; i < lists.size(); ++i) {
        const int count = lists[i]->getItemListCount();
        if (index < count) {
            // Raised only once an entry is found; an index past the end leaves the id as it was.
            data->addChangeId();
            return takeFromEntry(data, classes[i], lists[i], index);
        }
        index -= count;
    }
    return nullptr;
}

// Looks at the stored lists alone; an owner whose only item is in use holds nothing by this test.
bool ComplexInventoryModul::holdsItems(Entity* owner)
{
    CInventoryData* data = getInventoryData(owner);
    if (!data)
        return false;
    std::vector<EntityClass*> classes;
    std::vector<CInventoryDataItems*> lists;
    data->getItemList(classes, lists);
    for (CInventoryDataItems* list : lists)
        if (list->getItemListCount() > 0)
            return true;
    return false;
}

int ComplexInventoryModul::countStoredItems(Entity* owner, EntityClass* itemClass, bool includeInUse)
{
    CInventoryData* data = getInventoryData(owner);
    if (!data)
        return 0;
    CInventoryDataItems* list = data->getItemByEntityClass(itemClass);
    int64_t count = list ? list->getItemCount() : 0;
    // Adds 1 at most, however many items of the class are in use. The wider type lets a full stack
    // plus this one be counted before the result is capped at INT_MAX.
    if (includeInUse && data->getUseItems()->getByEntityClass(itemClass))
        ++count;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

bool ComplexInventoryModul::checkFreePlaces(Entity* owner, EntityClass* itemClass, int count)
{
    int limit = 0;
    if (!getEntityClassLimit(itemClass, &limit))
        return true;
    // Tested before the stored items, since a request above the limit cannot fit even in an empty
    // inventory.
    if (limit < count)
        return false;
    CInventoryData* data = getInventoryData(owner);
    CInventoryDataItems* list = data ? data->getItemByEntityClass(itemClass) : nullptr;
    if (!list)
        return true;
    // With a limit of 10 and 7 stored, 3 more fit and 4 do not. Items in use are not counted here.
    return list->getItemCount() + count <= limit;
}

// Only enters the item in the use list; the stored lists are not touched here.
void ComplexInventoryModul::itemTakenForUse(Entity* owner, Entity* item)
{
    CInventoryData* data = getInventoryData(owner);
    if (!data)
        return;
    data->addChangeId();
    if (item)
        data->getUseItems()->addItemList(new CInventoryDataItem(item, 1));
}

void ComplexInventoryModul::itemReturnedFromUse(Entity* owner, Entity* item)
{
    CInventoryData* data = getInventoryData(owner);
    if (!data)
        return;
    data->addChangeId();
    const int index = data->getUseItems()->indexOfEntity(item);
    // An item that is not in the use list changes nothing except the change id.
    if (index >= 0)
        data->getUseItems()->deleteItemList(index);
}

void ComplexInventoryModul::addItems(Entity* owner, EntityClass* itemClass, int count, bool announce)
{
    CInventoryData* data = getInventoryData(owner);
    if (!data || !itemClass || count <= 0)
        return;
    if (!isGroupAbleClass(itemClass)) {
        if (getHUDInventoryList() && announce)
            getHUDInventoryList()->addItem(owner, itemClass->getEntityName(), count);
        // The announcement was made above with the full count, so the base is told not to announce
        // again.
        InventoryModul::addItems(owner, itemClass, count, false);
        return;
    }
    CInventoryDataItems* list = data->getItemByEntityClass(itemClass);
    // Written as a subtraction because the sum itself could overflow; count is above 0 here. The
    // whole addition is refused, not just the excess, and nothing is announced.
    if (list && list->getItemList(0)->getCount() > INT_MAX - count) {
        logRefusedStack(itemClass);
        return;
    }
    if (getHUDInventoryList() && announce)
        getHUDInventoryList()->addItem(owner, itemClass->getEntityName(), count);
    data->addChangeId();
    if (list) {
        CInventoryDataItem* first = list->getItemList(0);
        first->setCount(first->getCount() + count);
        return;
    }
    qel_refptr<CInventoryDataItems> fresh(new CInventoryDataItems());
    // One entity is made for the whole stack: adding 50 items to an owner without any creates a
    // single entity with a count of 50.
    fresh->addItemList(new CInventoryDataItem(makeItem(owner->getServer(), itemClass, owner, esInventory).get(), count));
    data->addItemByEntityClass(itemClass, fresh.get());
}

void ComplexInventoryModul::deleteItems(Entity* owner, EntityClass* itemClass, int count)
{
    CInventoryData* data = getInventoryData(owner);
    if (!data || count <= 0)
        return;
    if (!isGroupAbleClass(itemClass)) {
        InventoryModul::deleteItems(owner, itemClass, count);
        return;
    }
    data->addChangeId();
    if (CInventoryDataItems* list = data->getItemByEntityClass(itemClass)) {
        CInventoryDataItem* first = list->getItemList(0);
        const int n = first->getCount();
        if (count < n) {
            first->setCount(n - count);
            return;
        }
        // The stack is cut to its last item and the base deletes that one. For a stack of 5 and a
        // count of 7 this leaves 2, and the item in use is marked for deletion; for a count of
        // exactly 5 it leaves 0 and the item in use stays.
        first->setCount(1);
        InventoryModul::deleteItems(owner, itemClass, 1);
        count -= n;
    }
    if (count > 0)
        if (Entity* used = data->getUseItems()->getByEntityClass(itemClass))
            used->setDeleteMe();
}

qel_refptr<Entity> ComplexInventoryModul::dropItemsOfClass(Entity* owner, EntityClass* itemClass, int count)
{
    CInventoryData* data = getInventoryData(owner);
    CInventoryDataItems* list = data ? data->getItemByEntityClass(itemClass) : nullptr;
    if (!list || count <= 0)
        return nullptr;
    ItemModul* item = itemModulOfClass(itemClass);
    EntityClass* groupClass = item ? item->getGroupClass() : nullptr;
    // The group class must have an inventory of its own, as the new entity's inventory is used
    // below without a test.
    if (item && item->getGroupAble() && count > 1 && groupClass && inventoryOfClass(groupClass)) {
        data->addChangeId();
        qel_refptr<Entity> group = makeItem(owner->getServer(), groupClass, nullptr, esWorld);
        InventoryModul* groupInventory = inventoryOf(group.get());
        // Removes whatever the new entity was created with, so that it holds only the items moved
        // next.
        groupInventory->clearInventory(group.get());
        moveItemTo(owner, itemClass, group.get(), count);
        group->ei_setPosition(owner->ei_getPosition());
        return group;
    }
    // Single drops, the last entry first, at most count of them.
    for (int dropped = 0; dropped < count; ++dropped) {
        // Looked up again in each round, because a drop can delete the list. With 2 entries of 1
        // and a count of 5 the third round finds no list and ends.
        list = data->getItemByEntityClass(itemClass);
        if (!list)
            break;
        qel_refptr<Entity> last(list->getItemList(list->getItemListCount() - 1)->getEntity());
        // A failed drop ends the loop; the same entry would otherwise be tried again in the next
        // round.
        if (!dropItem(owner, last.get()))
            break;
    }
    return nullptr;
}

void ComplexInventoryModul::clearInventory(Entity* owner)
{
    if (CInventoryData* data = getInventoryData(owner)) {
        data->clearItemList();
        // Raised even if the inventory was already empty.
        data->addChangeId();
    }
}

} // namespace QelGame
