// The input descriptions of the inventories: records of a class description
// and a value, each with its index in the list. The inventories only keep
// them; nothing in their operations reads them.
#pragma once

#include "containers/GrowList.h"
#include "core/QelOB.h"

namespace QelGame {

class GameClassDescription;

class InventoryInputDescription : public ReferenceQelOB {
public:
    InventoryInputDescription(GameClassDescription* description, int value, int index)
        : description(description), value(value), index(index)
    {
    }
    GameClassDescription* description; // not held
    int value;
    int index;
};

class InventoryInputDescriptions {
public:
    // Appends a record whose index is the list's count before.
    InventoryInputDescription* add(GameClassDescription* description, int value);
    // The first record whose description is the given one or one of its
    // ancestors (a record without description matches every one), or null.
    InventoryInputDescription* find(GameClassDescription* description);
    int getCount() const { return m_records.getCount(); }

private:
    CReferenceList<InventoryInputDescription> m_records;
};

} // namespace QelGame
