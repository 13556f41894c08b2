// A crafting recipe: a width x height grid of ingredient cells (an item class
// name with a count; an empty name is an empty cell), the element it
// produces, the tool or station it needs (empty: none), whether it may only
// be crafted once at a time, and the experience points one craft grants.
// The same class holds a crafting grid (cells with count 0) that is matched
// against the recipes, and a plain list of item costs.
#pragma once

#include <map>
#include <vector>

#include "core/QelOB.h"
#include "text/QelString.h"

class TOstrelOneElement {
public:
    TOstrelOneElement() = default;
    TOstrelOneElement(const CQelString& entityClass, int count) : m_count(count), m_entityClass(entityClass) {}
    int getCount() const { return m_count; }
    const CQelString& getEntityClass() const { return m_entityClass; }

private:
    int m_count = 1;
    CQelString m_entityClass;
};

// Item class name to total count, ordered by name.
using IngredientTally = std::map<CQelString, int>;

class COstrelRecipe : public ReferenceADR {
public:
    // The most cells a recipe or grid has.
    static constexpr int kMaxCells = 4096;

    // count x 1 cells.
    explicit COstrelRecipe(int count = 1);
    // A negative size, or more than kMaxCells cells, is refused (logged):
    // the recipe then has no cells and never matches.
    COstrelRecipe(int width, int height);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // False for a recipe whose size the constructor refused.
    bool isSizeValid() const { return !m_refused; }
    // Cells outside the grid read as an empty cell; writes to them are
    // ignored with a log line.
    const TOstrelOneElement& getCell(int x, int y) const;
    void setCell(int x, int y, const TOstrelOneElement& element);
    // The cell of linear index y x width + x.
    void setData(int index, const TOstrelOneElement& element);

    const TOstrelOneElement& getResult() const { return m_result; }
    void setResult(const TOstrelOneElement& result) { m_result = result; }
    const CQelString& getTool() const { return m_tool; }
    void setTool(const CQelString& tool) { m_tool = tool; }
    bool getOnlySingleCraft() const { return m_onlySingleCraft; }
    void setOnlySingleCraft(bool only) { m_onlySingleCraft = only; }
    int getExperiencePoints() const { return m_experiencePoints; }
    void setExperiencePoints(int points) { m_experiencePoints = points; }

    // Adds every named cell's count to the entry of its name (column by
    // column; the same name in several cells adds up; entries are never
    // removed). Totals stop at the int range.
    void collectIngredients(IngredientTally& tally) const;
    // True when a named cell names that class.
    bool containsElement(const CQelString& name) const;
    // Called on a crafting grid: true when the recipe lies in it. The recipe
    // is anchored at the first occupied column and row, moved back so far
    // that it still fits; every cell of the placed recipe, empty ones
    // included, must name the same class as the grid cell under it. x and y
    // receive the anchor, left unchanged when the recipe is larger. A recipe
    // without cells (or of a refused size) never matches, nor does anything
    // in a grid of a refused size.
    bool matchesRecipe(const COstrelRecipe& recipe, int& x, int& y) const;

    // The first column and row of the grid with a named cell (the width and
    // the height when there is none): what the anchor of every recipe starts
    // from, so a search over many recipes finds it once.
    struct Occupied {
        int column;
        int row;
    };
    Occupied firstOccupied() const;
    // matchesRecipe with the grid's firstOccupied() already found.
    bool matchesRecipe(const COstrelRecipe& recipe, const Occupied& occupied, int& x, int& y) const;

private:

    int m_width = 0;
    int m_height = 0;
    bool m_refused = false;
    std::vector<TOstrelOneElement> m_cells; // row after row
    TOstrelOneElement m_result;
    CQelString m_tool;
    bool m_onlySingleCraft = false;
    int m_experiencePoints = 0;
};
