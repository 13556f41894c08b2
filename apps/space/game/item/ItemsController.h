// The server's list of the recipes a crafting grid is matched against, in
// the order they were added (a grow list of 20 more places at a time).
#pragma once

#include "containers/GrowList.h"
#include "item/ItemRecipe.h"

class COstrelItemsController : public ReferenceADR {
public:
    // Holds one reference; a null recipe is kept as null. Returns the recipe.
    virtual COstrelRecipe* addRecipe(COstrelRecipe* recipe);
    // The first recipe the grid matches, with its anchor in x and y; null
    // when none matches.
    virtual COstrelRecipe* findRecipe(const COstrelRecipe& grid, int& x, int& y);
    int getRecipeCount() const { return m_recipes.getCount(); }

private:
    CReferenceGrowList<COstrelRecipe> m_recipes;
};
