// The inventory of players, chests and other carriers: the storage hooks of
// the inventory base over one CInventoryData per entity (the instance item
// "<module name>inventorydata"), one list per item class, group-able
// classes as one stack entry, a carried weight cached in the data and
// compared with a maximum from a value source, and a change id the HUD
// watches.
#pragma once

#include "inventory/InputDescriptions.h"
#include "inventory/InventoryModul.h"
#include "modul/NestedSource.h"

template <class T>
class CReferenceItem;

namespace QelGame {

class CInventoryData;
class CInventoryDataItem;
class CInventoryDataItems;

class ComplexInventoryModul : public InventoryModul {
public:
    // The maximum weight without a source.
    static constexpr float defaultMaxWeight = 1000000.0f;

    explicit ComplexInventoryModul(EntityClass* owner);
    ~ComplexInventoryModul() override;
    CQelString getClassName() override { return CQelString(u"ComplexInventoryModul"); }

    void doRegister(CNodeDescription* stateDescription) override;
    bool needThink() override { return false; }
    bool needEvents() override { return true; }

    // ---- setup
    void setMaxWeightSource(IValue<float>* source) { m_maxWeightSource = source; }
    IValue<float>* getMaxWeightSource() const { return m_maxWeightSource; }
    InventoryInputDescription* addInputDescription(GameClassDescription* description, int value)
    {
        return m_inputs.add(description, value);
    }
    InventoryInputDescription* findInputDescription(GameClassDescription* description)
    {
        return m_inputs.find(description);
    }

    // ---- queries
    // The entity's data; null for an entity whose block has no room for it.
    CInventoryData* getInventoryData(Entity* entity);
    int getChangeCounter(Entity* owner) override;
    float getCarriedWeight(Entity* owner) override;
    float getMaxWeight(Entity* owner) override;
    // Build mode is always under and never over; a weight equal to the
    // maximum is under and not over.
    bool isUnderMaxWeight(Entity* owner) override;
    bool isOverweight(Entity* owner) override;
    void markChanged(Entity* owner) override;
    // The entity of entry index of the named class's list; null when there
    // is none.
    Entity* getItemOfClass(Entity* owner, const CQelString& className, int index);
    // The count of that entry (the stack's size); 0 when there is none.
    int getCountOfClass(Entity* owner, const CQelString& className, int index);
    // The position of the item among the use items, or -1.
    int getUseItemIndex(Entity* owner, Entity* item);

    // ---- public operations this storage does itself (counts of 0 or less
    // do nothing)
    void addItems(Entity* owner, EntityClass* itemClass, int count, bool announce = false) override;
    void deleteItems(Entity* owner, EntityClass* itemClass, int count) override;
    // A group-able class with a group class and count above 1: one new
    // entity of the group class at the owner's position holding up to count
    // items; otherwise up to count single drops, and null.
    qel_refptr<Entity> dropItemsOfClass(Entity* owner, EntityClass* itemClass, int count) override;
    void clearInventory(Entity* owner) override;
    bool holdsItems(Entity* owner) override;

    // ---- storage hooks
    // Refuses the owner itself, an entity that holds the owner, and a stack
    // that would grow beyond the largest count.
    bool storeItem(Entity* owner, Entity* item) override;
    bool unstoreItem(Entity* owner, Entity* item) override;
    qel_refptr<Entity> takeStoredItemOfClass(Entity* owner, EntityClass* itemClass) override;
    qel_refptr<Entity> takeStoredItemOfGroup(Entity* owner, GameClassDescription* group) override;
    // The entries of every class's list in turn, in the order of the data's
    // lists.
    qel_refptr<Entity> takeStoredItemAt(Entity* owner, int index) override;
    int countStoredItems(Entity* owner, EntityClass* itemClass, bool includeInUse) override;
    bool checkFreePlaces(Entity* owner, EntityClass* itemClass, int count) override;
    void itemTakenForUse(Entity* owner, Entity* item) override;
    void itemReturnedFromUse(Entity* owner, Entity* item) override;

    using WeightSource = NestedSource<ComplexInventoryModul, float, &ComplexInventoryModul::getCarriedWeight>;
    using MaxWeightExternSource = NestedSource<ComplexInventoryModul, float, &ComplexInventoryModul::getMaxWeight>;
    using UnderMaxWeightSource =
        NestedSource<ComplexInventoryModul, bool, &ComplexInventoryModul::isUnderMaxWeight>;
    using OverMaxWeightSource = NestedSource<ComplexInventoryModul, bool, &ComplexInventoryModul::isOverweight>;
    WeightSource* getWeightSource() { return &m_weightSource; }
    MaxWeightExternSource* getMaxWeightExternSource() { return &m_maxWeightExternSource; }
    UnderMaxWeightSource* getUnderMaxWeightSource() { return &m_underMaxWeightSource; }
    OverMaxWeightSource* getOverMaxWeightSource() { return &m_overMaxWeightSource; }

private:
    // A new item of the class in the inventory state, its inventory parent
    // set.
    static qel_refptr<Entity> makeItem(ServerCore* server, EntityClass* itemClass, Entity* parent, int state);
    // Takes one item out of entry index of the list (the class's): the
    // entry's entity, with a fresh one in a stack that still holds items.
    qel_refptr<Entity> takeFromEntry(CInventoryData* data, EntityClass* itemClass, CInventoryDataItems* list,
                                     int index);

    CReferenceItem<CInventoryData>* m_dataItem = nullptr; // owned by the instance description
    IValue<float>* m_maxWeightSource = nullptr;
    InventoryInputDescriptions m_inputs;
    WeightSource m_weightSource{this};
    MaxWeightExternSource m_maxWeightExternSource{this};
    UnderMaxWeightSource m_underMaxWeightSource{this};
    OverMaxWeightSource m_overMaxWeightSource{this};
};

} // namespace QelGame
