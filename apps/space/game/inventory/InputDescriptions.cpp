/*
 * Appends records to a list and searches it from the front, so the order of adding decides which
 * matching record wins.
 */
#include "inventory/InputDescriptions.h"

#include "entity/ClassSystem.h"

namespace QelGame {

InventoryInputDescription* InventoryInputDescriptions::add(GameClassDescription* description, int value)
{
    auto* record = new InventoryInputDescription(description, value, m_records.getCount());
    m_records.pushBack(record);
    return record;
}

InventoryInputDescription* InventoryInputDescriptions::find(GameClassDescription* description)
{
    for (int i = 0; i < m_records.getCount(); ++i) {
        InventoryInputDescription* record = m_records.get(i);
        // A null description matches only a record without one. Such a record ends each search
        // that reaches it, hiding later records.
        if (!record->description || (description && description->hasParent(record->description)))
            return record;
    }
    return nullptr;
}

} // namespace QelGame
