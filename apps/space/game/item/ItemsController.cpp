#include "item/ItemsController.h"

COstrelRecipe* COstrelItemsController::addRecipe(COstrelRecipe* recipe)
{
    m_recipes.pushBack(recipe);
    return recipe;
}

COstrelRecipe* COstrelItemsController::findRecipe(const COstrelRecipe& grid, int& x, int& y)
{
    for (COstrelRecipe* recipe : m_recipes)
        if (recipe && grid.matchesRecipe(*recipe, x, y))
            return recipe;
    return nullptr;
}
