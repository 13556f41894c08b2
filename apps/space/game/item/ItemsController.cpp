#include "item/ItemsController.h"

COstrelRecipe* COstrelItemsController::addRecipe(COstrelRecipe* recipe)
{
    m_recipes.emplace_back(recipe);
    return recipe;
}

COstrelRecipe* COstrelItemsController::findRecipe(const COstrelRecipe& grid, int& x, int& y)
{
    for (const qel_refptr<COstrelRecipe>& recipe : m_recipes)
        if (recipe && grid.matchesRecipe(*recipe, x, y))
            return recipe.get();
    return nullptr;
}
