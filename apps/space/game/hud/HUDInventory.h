// The HUD element through which an entity's GUI shows one inventory and acts
// on it: the entity's own inventory, or the one of the entity its
// "ForeignInventory" names. It turns GUI actions into inventory operations
// (use, throw away, erase, hide the current item), moves items to its
// partner element (the other side of a trade), keeps the description texts
// of the selected item and offers them, with the weights, the crafting
// state and the button states, as value sources. The element is shared by
// every entity of its class; all that differs per entity lives in the
// entity's instance data under "<module name><suffix>".
#pragma once

#include "event/EventSource.h"
#include "hud/BaseHUD.h"
#include "item/ItemRecipe.h"
#include "modul/NestedSource.h"
#include "property/PropertySlot.h"

namespace QelGame {

class CEntityItem;
class InventoryModul;
class ItemModul;

class HUDInventory : public BaseHUD, public IValue<int> {
public:
    using SelectionSource = EventSource1P<int>;

    // The shown inventory: its owner entity and module (both null when
    // neither the foreign entity nor the element names one).
    struct InventoryData {
        Entity* owner = nullptr;
        InventoryModul* modul = nullptr;
    };

    HUDInventory(EntityClass* owner, BaseHUD* hudParent);
    ~HUDInventory() override;
    CQelString getClassName() override { return CQelString(u"HUDInventory"); }

    // The container's items, then the fifteen per-entity items in their
    // order ("inventoryValue" only while the value switch is on).
    void doRegister(CNodeDescription* stateDescription) override;

    // ---- set-up, while the class is built (nothing here is held)
    void setInventoryModul(InventoryModul* inventory) { m_inventory = inventory; }
    InventoryModul* getInventoryModul() const { return m_inventory; }
    void setOtherHUDInventory(HUDInventory* other) { m_other = other; }
    HUDInventory* getOtherHUDInventory() const { return m_other; }
    SelectionSource* getSelectionEventSource() const { return m_selectionSource; }
    int getInventoryMode() const { return m_inventoryMode; }
    void setInventoryMode(int mode) { m_inventoryMode = mode; }
    // Both before doRegister.
    bool isInventoryValueEnabled() const { return m_valueEnabled; }
    void setInventoryValueEnabled(bool enabled) { m_valueEnabled = enabled; }
    int getInventoryValueDefault() const { return m_valueDefault; }
    void setInventoryValueDefault(int value) { m_valueDefault = value; }

    // ---- which inventory, which item
    // The foreign entity and its class's inventory while "ForeignInventory"
    // names one that is still there (not destroyed, not out of the world
    // without a holder); otherwise the entity and the element's module.
    InventoryData getInventoryData(Entity* entity);
    // The selected item of the shown inventory; null without a selection,
    // for the equipped line, or when class name or index find no item.
    Entity* getEventItem(Entity* entity);
    // The foreign entity as stored, or null when it counts as none.
    Entity* getForeignEntity(Entity* entity);

    // ---- selection and description
    // "inventoryValue" of the entity; -1 while the value switch is off.
    int getValue(Entity* entity) override;
    void setInventoryValue(Entity* entity, int value);
    // Describes, tells the bridges (data changed, with the index), fires the
    // selection source with the index; with flag 1 uses the item, or
    // crafts while the selected recipe can be crafted.
    void selectItem(Entity* entity, int index, int flag);
    // Recomputes every derived item from the selection alone.
    void updateDescription(Entity* entity);
    // After the shown inventory changed under a selection that stays:
    // describes again and, when the detail's texts changed, fires the
    // selection source with the unchanged index, so the detail page shows
    // the new figures.
    void followInventoryChange(Entity* entity);

    // ---- acting on the selected item (refusals are silent)
    void useSelectedItem(Entity* entity);
    // A single item is dropped; a stack as one group of 10 when its class
    // names a group class, otherwise not at all.
    void throwAwaySelectedItem(Entity* entity);
    // 64 units of an icNormal64 stack, else the item; never an item that
    // may not be traded.
    void eraseSelectedItem(Entity* entity);
    // Unuse and unequip of the current use item through the use-item module
    // of the entity's class, when the entity is idle.
    void hideCurrentItem(Entity* entity);

    // ---- trade (from the shown inventory to the partner's)
    // Null resets.
    void setForeignEntity(Entity* entity, Entity* foreign);
    virtual void resetForeignEntity(Entity* entity);
    int getTradeModus(Entity* entity) { return m_tradeModus.readSlot(entity); }
    void setTradeModus(Entity* entity, int value) { m_tradeModus.writeSlot(entity, value); }
    // Stacks move whole; single items while the partner has room; items
    // that may not be traded stay.
    virtual void moveAllToOther(Entity* entity);
    // The least of count, the held amount and the partner's free places.
    virtual void moveClassToOther(Entity* entity, EntityClass* itemClass, int count);
    // The class of that name of the entity's server; nothing for none.
    virtual void moveToOtherString(Entity* entity, const CQelString& name, int amount);
    // A stack: moveClassToOther with the count; a single item: that item,
    // when the partner has room.
    virtual void moveSelectedToOther(Entity* entity, int count);
    // The amount of the type (0 one, 1 ten, 3 half, otherwise all; a unit
    // of an icNormal64 stack is 64), then moveSelectedToOther.
    virtual void moveIntelligentSelectedToOther(Entity* entity, int type);

    // ---- crafting tool and crafting (the crafting rules extend these)
    void setCraftingTool(Entity* entity, const CQelString& tool) { m_craftingTool.writeSlot(entity, tool); }
    CQelString getCraftingTool(Entity* entity) { return m_craftingTool.readSlot(entity); }
    // Stores the tool and marks the shown inventory changed, so that every
    // list of it is rebuilt.
    void applyCraftingTool(Entity* entity, const CQelString& tool);
    virtual void resetCraftingToolType(Entity* entity);
    // Crafts the selected recipe count times, at most as often as its
    // ingredients allow (build mode: as asked) and only with a count of 1 or
    // more; tells the bridges with 2500 notices.
    virtual void craftItem(Entity* entity, int count);
    // craftItem with the least of count and "MaxCount".
    void automaticCraftItem(Entity* entity, int count);
    // How often the tally can be taken from the element's own inventory;
    // a "!" requirement is met by the crafting tool of that name.
    int countCraftable(Entity* entity, const IngredientTally& tally);
    // For a GUI line: 1 for no class, a class without item module and a
    // recipe that cannot be crafted now; 0 otherwise.
    int getRecipeState(Entity* entity, EntityClass* itemClass);

    // ---- weights of the shown inventory
    float getWeight(Entity* entity);
    float getMaxWeight(Entity* entity);
    bool isUnderMaxWeight(Entity* entity);
    bool isOverMaxWeight(Entity* entity);
    // The partner's isOverMaxWeight; false without a partner.
    bool isOtherOverMaxWeight(Entity* entity);

    // ---- per-entity items
    int getMaxCount(Entity* entity) { return m_maxCount.readSlot(entity); }
    void setMaxCount(Entity* entity, int value) { m_maxCount.writeSlot(entity, value); }
    int getBlockType(Entity* entity) { return m_blockType.readSlot(entity); }
    void setBlockType(Entity* entity, int value) { m_blockType.writeSlot(entity, value); }
    virtual CQelString getResult(Entity* entity) { return m_result.readSlot(entity); }
    void setResult(Entity* entity, const CQelString& value) { m_result.writeSlot(entity, value); }
    CQelString getNameDesc(Entity* entity) { return m_nameDesc.readSlot(entity); }
    void setNameDesc(Entity* entity, const CQelString& value) { m_nameDesc.writeSlot(entity, value); }
    CQelString getCostDesc(Entity* entity) { return m_costDesc.readSlot(entity); }
    void setCostDesc(Entity* entity, const CQelString& value) { m_costDesc.writeSlot(entity, value); }
    CQelString getWeightDesc(Entity* entity) { return m_weightDesc.readSlot(entity); }
    void setWeightDesc(Entity* entity, const CQelString& value) { m_weightDesc.writeSlot(entity, value); }
    CQelString getStatusDesc(Entity* entity) { return m_statusDesc.readSlot(entity); }
    void setStatusDesc(Entity* entity, const CQelString& value) { m_statusDesc.writeSlot(entity, value); }
    CQelString getDescDesc(Entity* entity) { return m_descDesc.readSlot(entity); }
    void setDescDesc(Entity* entity, const CQelString& value) { m_descDesc.writeSlot(entity, value); }
    int getSelectionIndex(Entity* entity) { return m_selectionIndex.readSlot(entity); }
    void setSelectionIndex(Entity* entity, int value) { m_selectionIndex.writeSlot(entity, value); }
    CQelString getSelectionClass(Entity* entity) { return m_selectionClass.readSlot(entity); }
    void setSelectionClass(Entity* entity, const CQelString& value) { m_selectionClass.writeSlot(entity, value); }
    bool getSelectionEquipped(Entity* entity) { return m_selectionEquipped.readSlot(entity); }
    void setSelectionEquipped(Entity* entity, bool value) { m_selectionEquipped.writeSlot(entity, value); }

    // ---- what the value sources answer
    bool isCraftable(Entity* entity) { return getMaxCount(entity) > 0; }
    bool isAutomaticCraftable(Entity* entity) { return getMaxCount(entity) > 0; }
    bool isCraftable10(Entity* entity) { return getMaxCount(entity) > 7; }
    bool isCraftable100(Entity* entity) { return getMaxCount(entity) > 63; }
    // The description page of the selected item.
    CQelString getItemHtmlInfo(Entity* entity);
    // An item is selected and the partner (if any) is not over its weight.
    bool isSelected(Entity* entity);
    // isSelected, and a selected stack still has units in the shown
    // inventory.
    bool isSelectedAvailable(Entity* entity);
    CQelString getSelectedNumber1(Entity* entity);
    CQelString getSelectedNumber8(Entity* entity);
    CQelString getSelectedNumber64(Entity* entity);
    CQelString getSelectedNumber640(Entity* entity);

    using WeightSource = NestedSource<HUDInventory, float, &HUDInventory::getWeight>;
    using MaxWeightExternSource = NestedSource<HUDInventory, float, &HUDInventory::getMaxWeight>;
    using UnderMaxWeightSource = NestedSource<HUDInventory, bool, &HUDInventory::isUnderMaxWeight>;
    using OverMaxWeightSource = NestedSource<HUDInventory, bool, &HUDInventory::isOverMaxWeight>;
    using ItemNameSource = NestedSource<HUDInventory, CQelString, &HUDInventory::getNameDesc>;
    using ItemCostSource = NestedSource<HUDInventory, CQelString, &HUDInventory::getCostDesc>;
    using ItemWeightSource = NestedSource<HUDInventory, CQelString, &HUDInventory::getWeightDesc>;
    using ItemStatusSource = NestedSource<HUDInventory, CQelString, &HUDInventory::getStatusDesc>;
    using ItemDescriptionSource = NestedSource<HUDInventory, CQelString, &HUDInventory::getDescDesc>;
    using ItemHtmlInfo = NestedSource<HUDInventory, CQelString, &HUDInventory::getItemHtmlInfo>;
    using MaterialBlockType = NestedSource<HUDInventory, int, &HUDInventory::getBlockType>;
    using CraftingResultSource = NestedSource<HUDInventory, CQelString, &HUDInventory::getResult>;
    using CraftingToolLabel = NestedSource<HUDInventory, CQelString, &HUDInventory::getCraftingTool>;
    using CraftingSource = NestedSource<HUDInventory, bool, &HUDInventory::isCraftable>;
    using AutomaticCraftingSource = NestedSource<HUDInventory, bool, &HUDInventory::isAutomaticCraftable>;
    using Crafting10Source = NestedSource<HUDInventory, bool, &HUDInventory::isCraftable10>;
    using Crafting100Source = NestedSource<HUDInventory, bool, &HUDInventory::isCraftable100>;
    using SelectedSource = NestedSource<HUDInventory, bool, &HUDInventory::isSelected>;
    using SelectedSource8 = NestedSource<HUDInventory, bool, &HUDInventory::isSelectedAvailable>;
    using SelectedSource64 = SelectedSource8;
    using SelectedSource640 = SelectedSource8;
    using SelectedNumber1 = NestedSource<HUDInventory, CQelString, &HUDInventory::getSelectedNumber1>;
    using SelectedNumber8 = NestedSource<HUDInventory, CQelString, &HUDInventory::getSelectedNumber8>;
    using SelectedNumber64 = NestedSource<HUDInventory, CQelString, &HUDInventory::getSelectedNumber64>;
    using SelectedNumber640 = NestedSource<HUDInventory, CQelString, &HUDInventory::getSelectedNumber640>;

    WeightSource* getWeightSource() { return &m_weightSource; }
    MaxWeightExternSource* getMaxWeightExternSource() { return &m_maxWeightExternSource; }
    UnderMaxWeightSource* getUnderMaxWeightSource() { return &m_underMaxWeightSource; }
    OverMaxWeightSource* getOverMaxWeightSource() { return &m_overMaxWeightSource; }
    ItemNameSource* getItemNameSource() { return &m_itemNameSource; }
    ItemCostSource* getItemCostSource() { return &m_itemCostSource; }
    ItemWeightSource* getItemWeightSource() { return &m_itemWeightSource; }
    ItemStatusSource* getItemStatusSource() { return &m_itemStatusSource; }
    ItemDescriptionSource* getItemDescriptionSource() { return &m_itemDescriptionSource; }
    ItemHtmlInfo* getItemHtmlInfoSource() { return &m_itemHtmlInfo; }
    MaterialBlockType* getMaterialBlockTypeSource() { return &m_materialBlockType; }
    CraftingResultSource* getCraftingResultSource() { return &m_craftingResultSource; }
    CraftingToolLabel* getCraftingToolLabel() { return &m_craftingToolLabel; }
    CraftingSource* getCraftingSource() { return &m_craftingSource; }
    AutomaticCraftingSource* getAutomaticCraftingSource() { return &m_automaticCraftingSource; }
    Crafting10Source* getCrafting10Source() { return &m_crafting10Source; }
    Crafting100Source* getCrafting100Source() { return &m_crafting100Source; }
    SelectedSource* getSelectedSource() { return &m_selectedSource; }
    SelectedSource8* getSelectedSource8() { return &m_selectedSource8; }
    SelectedSource64* getSelectedSource64() { return &m_selectedSource64; }
    SelectedSource640* getSelectedSource640() { return &m_selectedSource640; }
    SelectedNumber1* getSelectedNumber1Source() { return &m_selectedNumber1; }
    SelectedNumber8* getSelectedNumber8Source() { return &m_selectedNumber8; }
    SelectedNumber64* getSelectedNumber64Source() { return &m_selectedNumber64; }
    SelectedNumber640* getSelectedNumber640Source() { return &m_selectedNumber640; }

protected:
    // The recipe part of updateDescription, for a selected item whose item
    // module carries a recipe: "Result", "MaxCount" and the selection
    // source fired with -1.
    virtual void describeRecipe(Entity* entity, Entity* item, ItemModul& itemModul);

private:
    // The tool test: false when both the crafting tool and the recipe's tool
    // are set and differ.
    bool toolFits(Entity* entity, const COstrelRecipe& recipe);
    // The shown inventories of both sides; false when either has no module
    // or both are the same inventory.
    bool resolveSides(Entity* entity, InventoryData& from, InventoryData& to);
    // The selected item with its item module; false when there is none.
    bool selectedItem(Entity* entity, Entity*& item, ItemModul*& itemModul);
    // One item from one side to the other, when the target has room; an
    // item the target refuses goes back.
    static bool moveOneItem(const InventoryData& from, const InventoryData& to, Entity* item);

    InventoryModul* m_inventory = nullptr;
    HUDInventory* m_other = nullptr;
    SelectionSource* m_selectionSource; // a child: the container holds it
    int m_inventoryMode = 0;
    bool m_valueEnabled = true;
    int m_valueDefault = 0;

    PropertySlot<int> m_inventoryValue;
    PropertySlot<int> m_maxCount;
    PropertySlot<int> m_blockType;
    PropertySlot<CQelString> m_result;
    PropertySlot<CQelString> m_craftingTool;
    CEntityItem* m_foreign = nullptr; // owned by the instance description
    PropertySlot<int> m_tradeModus;
    PropertySlot<CQelString> m_nameDesc;
    PropertySlot<CQelString> m_costDesc;
    PropertySlot<CQelString> m_weightDesc;
    PropertySlot<CQelString> m_statusDesc;
    PropertySlot<CQelString> m_descDesc;
    PropertySlot<int> m_selectionIndex;
    PropertySlot<CQelString> m_selectionClass;
    PropertySlot<bool> m_selectionEquipped;

    WeightSource m_weightSource{this};
    MaxWeightExternSource m_maxWeightExternSource{this};
    UnderMaxWeightSource m_underMaxWeightSource{this};
    OverMaxWeightSource m_overMaxWeightSource{this};
    ItemNameSource m_itemNameSource{this};
    ItemCostSource m_itemCostSource{this};
    ItemWeightSource m_itemWeightSource{this};
    ItemStatusSource m_itemStatusSource{this};
    ItemDescriptionSource m_itemDescriptionSource{this};
    ItemHtmlInfo m_itemHtmlInfo{this};
    MaterialBlockType m_materialBlockType{this};
    CraftingResultSource m_craftingResultSource{this};
    CraftingToolLabel m_craftingToolLabel{this};
    CraftingSource m_craftingSource{this};
    AutomaticCraftingSource m_automaticCraftingSource{this};
    Crafting10Source m_crafting10Source{this};
    Crafting100Source m_crafting100Source{this};
    SelectedSource m_selectedSource{this};
    SelectedSource8 m_selectedSource8{this};
    SelectedSource64 m_selectedSource64{this};
    SelectedSource640 m_selectedSource640{this};
    SelectedNumber1 m_selectedNumber1{this};
    SelectedNumber8 m_selectedNumber8{this};
    SelectedNumber64 m_selectedNumber64{this};
    SelectedNumber640 m_selectedNumber640{this};
};

} // namespace QelGame
