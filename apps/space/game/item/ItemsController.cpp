/*
 * Keeps recipes in insertion order and answers a grid with the first one that matches.
 */
#include "item/ItemsController.h"

COstrelRecipe* COstrelItemsController::addRecipe(COstrelRecipe* recipe)
{
    m_recipes.pushBack(recipe);
    return recipe;
}

COstrelRecipe* COstrelItemsController::findRecipe(const COstrelRecipe& grid, int& x, int& y)
{
    // Depends on the grid alone, so one lookup serves every recipe.
    const COstrelRecipe::Occupied occupied = grid.firstOccupied();
    for (COstrelRecipe* recipe : m_recipes)
        if (recipe && grid.matchesRecipe(*recipe, occupied, x, y))
            return recipe;
    return nullptr;
}
