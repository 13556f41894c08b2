// The smallest storage behind the inventory base: per owner a table of the
// stored item entities and one of those out for use, without counts,
// weights or grouping. Counting answers 0 (the base's default), so the
// class limits reduce to limit >= asked count.
#pragma once

#include "inventory/InputDescriptions.h"
#include "inventory/InventoryModul.h"

class CTableItem;

namespace QelGame {

class CEntityItem;

class SimpleInventoryModul : public InventoryModul {
public:
    explicit SimpleInventoryModul(EntityClass* owner) : InventoryModul(owner) {}
    // The base's class name stays.

    // "<module name>inventory" with rows of "<module name>item", and
    // "<module name>useinventory" with rows of "<module name>useitem".
    void doRegister(CNodeDescription* stateDescription) override;
    // Every stored, then every used item is released once (rows without
    // entity are skipped) and the rows go; then the children's destroy.
    void destroy(EntityInterface* entity) override;
    bool needThink() override { return false; }
    bool needEvents() override { return true; }

    bool storeItem(Entity* owner, Entity* item) override;
    bool unstoreItem(Entity* owner, Entity* item) override;
    void itemTakenForUse(Entity* owner, Entity* item) override;
    void itemReturnedFromUse(Entity* owner, Entity* item) override;

    // Stored items whose class is the class.
    int countItemsOfClass(Entity* owner, EntityClass* itemClass);
    // The row of the item among those out for use, or -1.
    int getUseItemIndex(Entity* owner, Entity* item);
    // The number of rows of the stored table.
    int getStoredRowCount(Entity* owner);
    // Any stored row (a row without entity counts: nothing is thrown away
    // on its word).
    bool holdsItems(Entity* owner) override { return getStoredRowCount(owner) > 0; }

    InventoryInputDescription* addInputDescription(GameClassDescription* description, int value)
    {
        return m_inputs.add(description, value);
    }
    InventoryInputDescription* findInputDescription(GameClassDescription* description)
    {
        return m_inputs.find(description);
    }

private:
    struct Table {
        CTableItem* table = nullptr; // owned by the instance description
        CEntityItem* item = nullptr; // owned by the table's row description
    };
    // The row holding the item, or -1; -1 also for a block without room.
    static int rowOf(Entity* owner, const Table& table, Entity* item);
    static void append(Entity* owner, const Table& table, Entity* item);
    static void releaseAll(Entity* owner, const Table& table);

    Table m_stored;
    Table m_used;
    InventoryInputDescriptions m_inputs;
};

} // namespace QelGame
