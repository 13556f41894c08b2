/*
 * Stores a grid row after row in one vector and compares two such grids by class name. The
 * constructor fixes the size, and the cell accessors check coordinates against it, so a refused
 * size of 0 x 0 turns away reads and writes without a special case. A match runs in two stages:
 * firstOccupied finds where the grid's content begins, then matchesRecipe places the recipe there
 * and compares cell by cell. A caller testing many recipes can compute the first stage once, as
 * long as the grid does not change in between.
 */
#include "item/ItemRecipe.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "core/Log.h"

namespace {

const TOstrelOneElement& emptyCell()
{
    // Static because getCell returns a reference, which has to stay valid after the call.
    static const TOstrelOneElement cell;
    return cell;
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

COstrelRecipe::COstrelRecipe(int count) : COstrelRecipe(count, 1) {}

COstrelRecipe::COstrelRecipe(int width, int height)
{
    // The product is taken in 64 bits: 65536 x 65536 would overflow an int before the limit could
    // refuse it. A zero width or height is accepted and gives no cells.
    if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > kMaxCells) {
        qelLogLine("COstrelRecipe: the size " + sizeText(width, height) + " is refused (at most " +
                   std::to_string(kMaxCells) + " cells); the recipe never matches");
        m_refused = true;
        return;
    }
    m_width = width;
    m_height = height;
    m_cells.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
}

const TOstrelOneElement& COstrelRecipe::getCell(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return emptyCell();
    return m_cells[static_cast<size_t>(y) * m_width + x];
}

void COstrelRecipe::setCell(int x, int y, const TOstrelOneElement& element)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        qelLogLine("COstrelRecipe::setCell: (" + std::to_string(x) + ", " + std::to_string(y) +
                   ") lies outside the " + sizeText(m_width, m_height) + " grid; ignored");
        return;
    }
    m_cells[static_cast<size_t>(y) * m_width + x] = element;
}

void COstrelRecipe::setData(int index, const TOstrelOneElement& element)
{
    if (index < 0 || static_cast<size_t>(index) >= m_cells.size()) {
        qelLogLine("COstrelRecipe::setData: index " + std::to_string(index) + " lies outside the " +
                   sizeText(m_width, m_height) + " grid; ignored");
        return;
    }
    m_cells[static_cast<size_t>(index)] = element;
}

void COstrelRecipe::collectIngredients(IngredientTally& tally) const
{
    for (int x = 0; x < m_width; ++x)
        for (int y = 0; y < m_height; ++y) {
            const TOstrelOneElement& cell = getCell(x, y);
            if (cell.getEntityClass().isEmpty())
                continue;
            // A new name starts at 0, so a named cell with count 0 still leaves an entry in the
            // tally.
            int& total = tally[cell.getEntityClass()];
            const int64_t sum = static_cast<int64_t>(total) + cell.getCount();
            total = static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
        }
}

bool COstrelRecipe::containsElement(const CQelString& name) const
{
    // Without this test an empty name would equal the name of an empty cell.
    if (name.isEmpty())
        return false;
    for (const TOstrelOneElement& cell : m_cells)
        if (cell.getEntityClass() == name)
            return true;
    return false;
}

COstrelRecipe::Occupied COstrelRecipe::firstOccupied() const
{
    // Column and row are minimised separately and may come from different cells: names at (2, 0)
    // and (0, 1) give column 0, row 0.
    Occupied occupied{m_width, m_height};
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (!m_cells[static_cast<size_t>(y) * m_width + x].getEntityClass().isEmpty()) {
                occupied.column = std::min(occupied.column, x);
                occupied.row = std::min(occupied.row, y);
            }
    return occupied;
}

bool COstrelRecipe::matchesRecipe(const COstrelRecipe& recipe, int& x, int& y) const
{
    return matchesRecipe(recipe, firstOccupied(), x, y);
}

bool COstrelRecipe::matchesRecipe(const COstrelRecipe& recipe, const Occupied& occupied, int& x, int& y) const
{
    // The size tests also keep both differences below from going negative, which would put the row
    // pointers outside the cells.
    if (m_refused || recipe.m_cells.empty() || recipe.m_width > m_width || recipe.m_height > m_height)
        return false;
    // The first occupied column and row, moved back so far that the recipe
    // still fits.
    const int x0 = std::min(occupied.column, m_width - recipe.m_width);
    // With a 3 x 3 grid and a 2 x 2 recipe, an occupied row of 2 becomes min(2, 1) = 1.
    const int y0 = std::min(occupied.row, m_height - recipe.m_height);
    // Written before the comparison, so a recipe that fits but differs also changes x and y.
    x = x0;
    y = y0;
    for (int k = 0; k < recipe.m_height; ++k) {
        const TOstrelOneElement* gridRow = &m_cells[static_cast<size_t>(y0 + k) * m_width + x0];
        const TOstrelOneElement* recipeRow = &recipe.m_cells[static_cast<size_t>(k) * recipe.m_width];
        for (int l = 0; l < recipe.m_width; ++l)
            if (!(recipeRow[l].getEntityClass() == gridRow[l].getEntityClass()))
                return false;
    }
    return true;
}
