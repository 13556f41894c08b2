// The inventory lists a Java mod reads out of an entity's inventory data:
// like the entity list, it holds what it lists, so a list stays valid
// however long the mod keeps it, whatever the inventory drops meanwhile.
#pragma once

#include <vector>

#include "JavaLists.h"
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

} // namespace Orbendal
