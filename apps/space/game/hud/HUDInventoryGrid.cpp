/*
 * Keeps a grid of item names per entity and turns it into a crafting offer. The cells lie in one
 * flat vector, with a parallel vector for the counts, and both are reached through cellIndex after
 * a bounds check or from loops over the grid. recalculate has matchRecipe compare the cells with
 * the server's recipes, then stores the result, the maximum and the count of each cell. setElement
 * does not match again, so recalculate has to follow a change of cells before the stored offer is
 * right. craftItem matches afresh but is still capped by the stored maximum.
 */
#include "hud/HUDInventoryGrid.h"

#include <algorithm>

#include "hud/CraftingRules.h"
#include "hud/HUDInventoryGridEvents.h"
#include "inventory/InventoryModul.h"
#include "item/ItemsController.h"
#include "server/Server.h"
#include "text/NumberFormat.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_HUDInventoryGrid_craftItem);

// Negative sizes become 0 before the cast to size_t, where -1 would turn into a huge cell count.
// The vectors rely on the member order in the class: width and height first, then m_cells, then
// m_counts, which takes its size from m_cells.
HUDInventoryGrid::HUDInventoryGrid(EntityClass* owner, BaseHUD* hudParent, int width, int height)
    : HUDContainer(owner, hudParent), m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_cells(static_cast<size_t>(m_width) * static_cast<size_t>(m_height)), m_counts(m_cells.size())
{
    for (PropertySlot<int>& count : m_counts)
        count.setDefault(1);
}

HUDInventoryGrid::~HUDInventoryGrid() = default;

// Reads the default element and the counts switch, so both must be set beforehand. With the name
// "grid_", column 2, row 0 registers "grid_item_2x0" and, with counts on, "grid_item_2x0_count".
void HUDInventoryGrid::doRegister(CNodeDescription* stateDescription)
{
    HUDContainer::doRegister(stateDescription);
    const CQelString name = getName();
    m_workingId.addItem(stateDescription, name + u"workingid");
    m_result.addItem(stateDescription, name + u"result");
    m_maxCount.addItem(stateDescription, name + u"maxcount");
    for (int column = 0; column < m_width; ++column)
        for (int row = 0; row < m_height; ++row) {
            const CQelString cellKey = name + u"item_" + column + u"x" + row;
            PropertySlot<CQelString>& cell = m_cells[cellIndex(column, row)];
            cell.setDefault(m_defaultElement);
            cell.addItem(stateDescription, cellKey);
            if (m_countsEnabled)
                m_counts[cellIndex(column, row)].addItem(stateDescription, cellKey + u"_count");
        }
}

void HUDInventoryGrid::afterLoad(EntityInterface* entity)
{
    HUDContainer::afterLoad(entity);
    recalculate(entity);
}

// A null entity, or a server that is not of type Server, gives null, which matchRecipe treats as
// no match.
COstrelItemsController* HUDInventoryGrid::getItemsController(Entity* entity) const
{
    auto* server = dynamic_cast<Server*>(entity ? entity->getServer() : nullptr);
    return server ? server->getItemsController() : nullptr;
}

bool HUDInventoryGrid::inGrid(int column, int row) const
{
    return column >= 0 && row >= 0 && column < m_width && row < m_height;
}

// Does no bounds check of its own. In a grid 3 rows high, column 2, row 1 is at 2 * 3 + 1 = 7.
size_t HUDInventoryGrid::cellIndex(int column, int row) const
{
    return static_cast<size_t>(column) * static_cast<size_t>(m_height) + static_cast<size_t>(row);
}

void HUDInventoryGrid::countChange(Entity* entity)
{
    m_workingId.writeSlot(entity, m_workingId.readSlot(entity) + 1);
}

CQelString HUDInventoryGrid::getElement(Entity* entity, int column, int row)
{
    return inGrid(column, row) ? m_cells[cellIndex(column, row)].readSlot(entity) : CQelString();
}

void HUDInventoryGrid::setElement(Entity* entity, int column, int row, const CQelString& name)
{
    if (!inGrid(column, row))
        return;
    m_cells[cellIndex(column, row)].writeSlot(entity, name);
    // Counts every write inside the grid, even one that stores the same name again.
    countChange(entity);
}

int HUDInventoryGrid::getElementCount(Entity* entity, int column, int row)
{
    if (!inGrid(column, row))
        return 0;
    // The count slots are registered only with counts on, so they are not read otherwise.
    return m_countsEnabled ? m_counts[cellIndex(column, row)].readSlot(entity) : 1;
}

int HUDInventoryGrid::countCraftable(Entity* entity, const IngredientTally& tally)
{
    InventoryModul* inventory = InventoryModul::inventoryOf(entity);
    int result = crafting::unlimited;
    for (const auto& [name, need] : tally)
        result = crafting::limitByIngredient(result, entity, inventory, name, need);
    return result;
}

// The tally is added to, not cleared, so callers pass an empty one; it stays untouched without a
// match.
COstrelRecipe* HUDInventoryGrid::matchRecipe(Entity* entity, IngredientTally& tally, int& columnOffset,
                                             int& rowOffset)
{
    COstrelItemsController* controller = getItemsController(entity);
    if (!controller)
        return nullptr;
    COstrelRecipe grid(m_width, m_height);
    if (!grid.isSizeValid())
        return nullptr;
    for (int column = 0; column < m_width; ++column)
        for (int row = 0; row < m_height; ++row)
            grid.setCell(column, row, TOstrelOneElement(getElement(entity, column, row), 0));
    COstrelRecipe* recipe = controller->findRecipe(grid, columnOffset, rowOffset);
    if (recipe)
        recipe->collectIngredients(tally);
    return recipe;
}

void HUDInventoryGrid::recalculate(Entity* entity)
{
    // The change is counted even when counts are off and no matching follows.
    countChange(entity);
    if (!m_countsEnabled)
        return;
    IngredientTally tally;
    int columnOffset = 0;
    int rowOffset = 0;
    COstrelRecipe* recipe = matchRecipe(entity, tally, columnOffset, rowOffset);
    // Without a match an empty name and a maximum of 0 replace the previous offer.
    setResult(entity, recipe ? recipe->getResult().getEntityClass() : CQelString());
    m_maxCount.writeSlot(entity, recipe ? countCraftable(entity, tally) : 0);
    for (int column = 0; column < m_width; ++column)
        for (int row = 0; row < m_height; ++row) {
            int count = 0;
            if (recipe) {
                // Shifts the grid position into the recipe. With a 2x2 recipe anchored at column
                // 1, row 0, grid cell 2,1 takes the count of recipe cell 1,1, while cell 0,0 gives
                // x = -1 and gets 0.
                const int x = column - columnOffset;
                const int y = row - rowOffset;
                if (x >= 0 && y >= 0 && x < recipe->getWidth() && y < recipe->getHeight())
                    count = recipe->getCell(x, y).getCount();
            }
            m_counts[cellIndex(column, row)].writeSlot(entity, count);
        }
}

void HUDInventoryGrid::craftItem(Entity* entity, int count)
{
    IngredientTally tally;
    int columnOffset = 0;
    int rowOffset = 0;
    COstrelRecipe* recipe = matchRecipe(entity, tally, columnOffset, rowOffset);
    InventoryModul* inventory = InventoryModul::inventoryOf(entity);
    EntityClass* resultClass = recipe ? crafting::classNamed(entity, recipe->getResult().getEntityClass()) : nullptr;
    // No recipe also means no result class, so this one test covers both.
    if (!resultClass || !inventory)
        return;
    // The smallest value wins: 10 asked, 5 stored and stock for 3 crafts 3. The stock is counted
    // anew because the stored maximum dates from the last recalculate and is not refreshed by a
    // craft.
    count = std::min({count, getMaxCount(entity), countCraftable(entity, tally)});
    if (count < 1 || !crafting::productsFit(tally, count, 1))
        return;
    inventory->addItems(entity, resultClass, count, false);
    // The empty callback means no notice per ingredient, unlike in HUDInventory::craftItem.
    crafting::removeIngredients(entity, inventory, tally, count, [](const CQelString&) {});
}

} // namespace QelGame
