/*
 * Keeps an owner's items in two row tables of its state block, one for stored items and one for
 * items out for use, with one entity reference per row. doRegister creates both tables and has to
 * run before the other methods find any rows. rowOf, append and releaseAll work on either table
 * through the Table pair passed in, and the public methods choose the pair. The two tables are not
 * linked: taking an item for use adds a used row and leaves its stored row alone, so moving an
 * item between them takes a call for each side.
 */
#include "inventory/SimpleInventoryModul.h"

#include "entity/Entity.h"
#include "entity/EntityItem.h"
#include "io/NodeItem.h"
#include "modul/NestedSource.h"

namespace QelGame {

namespace {

void addTable(CNodeDescription* description, CTableItem*& table, CEntityItem*& item, const CQelString& tableName,
              const CQelString& itemName)
{
    // A table that exists already is kept, so registering again adds no second table and both
    // pointers stay as they are.
    if (table || !description)
        return;
    table = static_cast<CTableItem*>(description->addItem(new CTableItem(tableName, 0)));
    // The rows own their entity: it is saved with the owner's data.
    item = static_cast<CEntityItem*>(table->getChildDescription()->addItem(new CEntityItem(itemName, 0, true)));
}

} // namespace

void SimpleInventoryModul::doRegister(CNodeDescription* stateDescription)
{
    InventoryModul::doRegister(stateDescription);
    addTable(stateDescription, m_stored.table, m_stored.item, getName() + u"inventory", getName() + u"item");
    addTable(stateDescription, m_used.table, m_used.item, getName() + u"useinventory", getName() + u"useitem");
}

int SimpleInventoryModul::rowOf(Entity* owner, const Table& table, Entity* item)
{
    CNode* node = owner ? owner->getNode() : nullptr;
    if (!nodeHoldsItem(node, table.table))
        return -1;
    const int rows = table.table->getChildCount(node);
    // The first match wins: with rows A, B, A the answer for A is 0, and removing by it leaves the
    // later A in place. A null item would match a row without entity, so callers refuse null
    // themselves.
    for (int i = 0; i < rows; ++i)
        if (table.item->getEntity(table.table->getChildNode(node, i)) == item)
            return i;
    return -1;
}

void SimpleInventoryModul::append(Entity* owner, const Table& table, Entity* item)
{
    CNode* node = owner ? owner->getNode() : nullptr;
    if (!nodeHoldsItem(node, table.table))
        return;
    if (CNode* row = table.table->addChildNode(node))
        table.item->setEntity(row, item);
}

void SimpleInventoryModul::releaseAll(Entity* owner, const Table& table)
{
    CNode* node = owner ? owner->getNode() : nullptr;
    if (!nodeHoldsItem(node, table.table))
        return;
    // Each row lets its entity go once; the emptied rows then go, so the
    // data block's own destruction finds nothing left to release.
    const int rows = table.table->getChildCount(node);
    for (int i = 0; i < rows; ++i)
        table.item->setEntity(table.table->getChildNode(node, i), nullptr);
    // Goes backwards because removing a row changes the count and can shift the rows behind it;
    // three rows go as 2, 1, 0.
    for (int i = table.table->getChildCount(node) - 1; i >= 0; --i)
        table.table->removeChildNode(node, i);
}

void SimpleInventoryModul::destroy(EntityInterface* entity)
{
    releaseAll(entity, m_stored);
    releaseAll(entity, m_used);
    InventoryModul::destroy(entity);
}

bool SimpleInventoryModul::storeItem(Entity* owner, Entity* item)
{
    CNode* node = owner ? owner->getNode() : nullptr;
    if (!item || !nodeHoldsItem(node, m_stored.table))
        return false;
    append(owner, m_stored, item);
    return true;
}

bool SimpleInventoryModul::unstoreItem(Entity* owner, Entity* item)
{
    const int row = rowOf(owner, m_stored, item);
    // The null check is needed even with a row found, since a null item matches an emptied row.
    if (row < 0 || !item)
        return false;
    m_stored.table->removeChildNode(owner->getNode(), row);
    return true;
}

void SimpleInventoryModul::itemTakenForUse(Entity* owner, Entity* item)
{
    if (item)
        append(owner, m_used, item);
}

void SimpleInventoryModul::itemReturnedFromUse(Entity* owner, Entity* item)
{
    const int row = item ? rowOf(owner, m_used, item) : -1;
    if (row >= 0)
        m_used.table->removeChildNode(owner->getNode(), row);
}

int SimpleInventoryModul::countItemsOfClass(Entity* owner, EntityClass* itemClass)
{
    CNode* node = owner ? owner->getNode() : nullptr;
    if (!nodeHoldsItem(node, m_stored.table))
        return 0;
    int count = 0;
    const int rows = m_stored.table->getChildCount(node);
    for (int i = 0; i < rows; ++i) {
        Entity* item = m_stored.item->getEntity(m_stored.table->getChildNode(node, i));
        // The comparison adds 0 or 1, and a row without entity adds 0: rows A, none, B, A of those
        // classes give 2 for class A.
        count += item && item->getEntityClass() == itemClass;
    }
    return count;
}

int SimpleInventoryModul::getUseItemIndex(Entity* owner, Entity* item)
{
    return item ? rowOf(owner, m_used, item) : -1;
}

int SimpleInventoryModul::getStoredRowCount(Entity* owner)
{
    CNode* node = owner ? owner->getNode() : nullptr;
    return nodeHoldsItem(node, m_stored.table) ? m_stored.table->getChildCount(node) : 0;
}

} // namespace QelGame
