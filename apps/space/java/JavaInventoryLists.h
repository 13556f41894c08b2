// The inventory lists a Java mod reads out of an entity's inventory data:
// like the entity list, it holds what it lists, so a list stays valid
// however long the mod keeps it, whatever the inventory drops meanwhile.
#pragma once

#include <vector>

#include "JavaLists.h"
#include "core/RefPtr.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryData.h"

namespace Orbendal {

class CJavaInventoryLists : public CJavaHeldList<QelGame::CInventoryDataItems> {
public:
    // The data's lists, one per item class, in the data's order.
    void fillFrom(QelGame::CInventoryData& data)
    {
        std::vector<QelGame::EntityClass*> classes;
        std::vector<QelGame::CInventoryDataItems*> lists;
        data.getItemList(classes, lists);
        append(lists);
    }
    // The same, with the class of each list added to the classes.
    void fillFrom(QelGame::CInventoryData& data, CJavaEntityClassList& classList)
    {
        std::vector<QelGame::EntityClass*> classes;
        std::vector<QelGame::CInventoryDataItems*> lists;
        data.getItemList(classes, lists);
        classList.append(classes);
        append(lists);
    }
};

// An entity an inventory hands out with its reference (a taken item): the
// reference moves to the deferred releases, so the item lives until the
// proxy the native makes holds its own, and then belongs to that proxy.
inline QelGame::Entity* javaTaken(qel_refptr<QelGame::Entity> taken)
{
    QelGame::Entity* entity = taken.get();
    if (entity) {
        entity->incRef();
        entity->asyn_decRef();
    }
    return entity;
}

// The entries of the owner's storage, counted as the module's positions
// (takeStoredItemAt): every list's entries in the data's order. A module
// that stores nothing has none.
inline int javaInventoryEntries(QelGame::InventoryModul* module, QelGame::Entity* owner)
{
    auto* complex = dynamic_cast<QelGame::ComplexInventoryModul*>(module);
    QelGame::CInventoryData* data = complex && owner ? complex->getInventoryData(owner) : nullptr;
    if (!data)
        return 0;
    std::vector<QelGame::EntityClass*> classes;
    std::vector<QelGame::CInventoryDataItems*> lists;
    data->getItemList(classes, lists);
    int entries = 0;
    for (QelGame::CInventoryDataItems* list : lists)
        entries += list->getItemListCount();
    return entries;
}

} // namespace Orbendal
