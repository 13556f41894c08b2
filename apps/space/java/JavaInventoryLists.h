// The inventory lists a Java mod reads out of an entity's inventory data:
// like the entity list, it holds what it lists, so a list stays valid
// however long the mod keeps it, whatever the inventory drops meanwhile.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "inventory/InventoryData.h"

namespace Orbendal {

class CJavaInventoryLists {
public:
    int size() const { return static_cast<int>(m_lists.size()); }
    bool isEmpty() const { return m_lists.empty(); }
    void clear() { m_lists.clear(); }
    // Null is not listed.
    void add(QelGame::CInventoryDataItems* list)
    {
        if (list)
            m_lists.emplace_back(list);
    }
    // 0 <= index < size() (the binding checks it).
    QelGame::CInventoryDataItems* get(int index) const { return m_lists[static_cast<size_t>(index)].get(); }

    // The data's lists, one per item class, in the data's order.
    void fillFrom(QelGame::CInventoryData& data)
    {
        std::vector<QelGame::EntityClass*> classes;
        std::vector<QelGame::CInventoryDataItems*> lists;
        data.getItemList(classes, lists);
        for (QelGame::CInventoryDataItems* list : lists)
            add(list);
    }

private:
    std::vector<qel_refptr<QelGame::CInventoryDataItems>> m_lists;
};

} // namespace Orbendal
