// A HUD element whose width x height cells hold item class names: the
// player's hotbar slots and a crafting grid. With counts on, the grid is
// matched against the server's recipes and offers the recipe's result, how
// often it can be crafted, and the count each cell needs. Cells are
// addressed column, row. Shared by every entity of its class; the cells and
// the results live in each entity's instance data.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "hud/HUDContainer.h"
#include "item/ItemRecipe.h"
#include "modul/NestedSource.h"
#include "property/PropertySlot.h"

class COstrelItemsController;

namespace QelGame {

class InventoryModul;

class HUDInventoryGrid : public HUDContainer {
public:
    HUDInventoryGrid(EntityClass* owner, BaseHUD* hudParent, int width, int height);
    ~HUDInventoryGrid() override;
    CQelString getClassName() override { return CQelString(u"HUDInventoryGrid"); }

    // The container's items, then "workingid", "result", "maxcount" and the
    // cells column by column ("item_<column>x<row>", with counts on each
    // followed by its "_count").
    void doRegister(CNodeDescription* stateDescription) override;
    // The loaded cells are matched again.
    void afterLoad(EntityInterface* entity) override;

    // ---- set-up, while the class is built
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // Before doRegister.
    void setDefaultElement(const CQelString& name) { m_defaultElement = name; }
    const CQelString& getDefaultElement() const { return m_defaultElement; }
    void setCountsEnabled(bool enabled) { m_countsEnabled = enabled; }
    bool isCountsEnabled() const { return m_countsEnabled; }
    // The inventory whose counts the GUI shows; not held.
    void setInventoryModul(InventoryModul* inventory) { m_inventory = inventory; }
    InventoryModul* getInventoryModul() const { return m_inventory; }
    void setGuiOption(int option) { m_guiOption = option; }
    int getGuiOption() const { return m_guiOption; }
    // The recipes the grid is matched against: the items controller of the
    // entity's server.
    COstrelItemsController* getItemsController(Entity* entity) const;

    // ---- per entity
    int getWorkingId(Entity* entity) { return m_workingId.readSlot(entity); }
    // Empty outside the grid.
    CQelString getElement(Entity* entity, int column, int row);
    // Stores the name and counts the change; nothing outside the grid.
    void setElement(Entity* entity, int column, int row, const CQelString& name);
    // The count the cell needs; 1 while counts are off, 0 outside the grid.
    int getElementCount(Entity* entity, int column, int row);
    virtual CQelString getElement00(Entity* entity) { return getElement(entity, 0, 0); }
    virtual CQelString getResult(Entity* entity) { return m_result.readSlot(entity); }
    void setResult(Entity* entity, const CQelString& result) { m_result.writeSlot(entity, result); }
    int getMaxCount(Entity* entity) { return m_maxCount.readSlot(entity); }
    bool isCraftable(Entity* entity) { return getMaxCount(entity) > 0; }
    bool isCraftable10(Entity* entity) { return getMaxCount(entity) > 9; }
    bool isCraftable100(Entity* entity) { return getMaxCount(entity) > 99; }

    // How often the tally can be taken from the inventory of the entity's
    // class (no tool requirements here).
    int countCraftable(Entity* entity, const IngredientTally& tally);
    // The first recipe the cells show, its cells added to the tally and its
    // anchor in the grid; null when none matches.
    COstrelRecipe* matchRecipe(Entity* entity, IngredientTally& tally, int& columnOffset, int& rowOffset);
    // Counts the change; with counts on, matches the grid and stores the
    // result, how often it can be crafted and the count of every cell.
    void recalculate(Entity* entity);
    // Crafts the recipe the cells show count times (at most "maxcount" and
    // what the inventory holds); nothing without a recipe with a result.
    void craftItem(Entity* entity, int count);

    using Element00Source = NestedSource<HUDInventoryGrid, CQelString, &HUDInventoryGrid::getElement00>;
    using CraftingResultSource = NestedSource<HUDInventoryGrid, CQelString, &HUDInventoryGrid::getResult>;
    using CraftingSource = NestedSource<HUDInventoryGrid, bool, &HUDInventoryGrid::isCraftable>;
    using Crafting10Source = NestedSource<HUDInventoryGrid, bool, &HUDInventoryGrid::isCraftable10>;
    using Crafting100Source = NestedSource<HUDInventoryGrid, bool, &HUDInventoryGrid::isCraftable100>;
    Element00Source* getElement00Source() { return &m_element00Source; }
    CraftingResultSource* getCraftingResultSource() { return &m_craftingResultSource; }
    CraftingSource* getCraftingSource() { return &m_craftingSource; }
    Crafting10Source* getCrafting10Source() { return &m_crafting10Source; }
    Crafting100Source* getCrafting100Source() { return &m_crafting100Source; }

private:
    bool inGrid(int column, int row) const;
    size_t cellIndex(int column, int row) const;
    void countChange(Entity* entity);

    int m_width;
    int m_height;
    CQelString m_defaultElement;
    bool m_countsEnabled = false;
    InventoryModul* m_inventory = nullptr;
    int m_guiOption = 0;

    PropertySlot<int> m_workingId;
    PropertySlot<CQelString> m_result;
    PropertySlot<int> m_maxCount;
    std::vector<PropertySlot<CQelString>> m_cells;  // column after column
    std::vector<PropertySlot<int>> m_counts;        // the same order; with counts on

    Element00Source m_element00Source{this};
    CraftingResultSource m_craftingResultSource{this};
    CraftingSource m_craftingSource{this};
    Crafting10Source m_crafting10Source{this};
    Crafting100Source m_crafting100Source{this};
};

} // namespace QelGame
