// Crafting without a HUD (the level abilities craft with it) and the rules
// the crafting HUD elements share: how often a tally can be taken from an
// inventory, and the checked products of a craft count.
#pragma once

#include <cstdint>

#include "item/ItemRecipe.h"

namespace QelGame {

class Entity;
class EntityClass;
class InventoryModul;

// How often the recipe's ingredients are in the inventory of the entity's
// class (used items not counted); 10000 without a recipe or without
// ingredients, 0 when a name names no class. No tool rule.
int countRecipeCraftable(Entity* entity, COstrelRecipe* recipe);
// Adds count x result count items of the result class to the inventory of
// the entity's class and, unless the entity is in build mode, removes
// count x need of every ingredient; grants the recipe's experience points
// once. No availability check: countRecipeCraftable tells the caller.
void craftRecipe(Entity* entity, COstrelRecipe* recipe, int count);

namespace crafting {

// The count at which every limit of a tally starts.
inline constexpr int unlimited = 10000;

// The class of that name on the entity's server; null for none.
EntityClass* classNamed(Entity* entity, const CQelString& name);
// min(limit, have / need) for the items of that name the owner holds in the
// inventory (used items not counted); a name that names no class holds 0. A
// need of 0 or less sets no limit.
int limitByIngredient(int limit, Entity* owner, InventoryModul* inventory, const CQelString& name, int need);
// count x factor when it stays in the int range and is not negative; -1
// otherwise.
int checkedProduct(int count, int factor);
// True when every count x need of the tally and count x resultCount stay in
// the int range.
bool productsFit(const IngredientTally& tally, int count, int resultCount);
// Removes count x need items of every named class (names that name no class
// and needs of 0 or less are skipped; names beginning with "!" are tool
// requirements, never items). Calls removed(name) after each removal.
template <class Removed>
void removeIngredients(Entity* owner, InventoryModul* inventory, const IngredientTally& tally, int count,
                       Removed removed);
// False when the name names no class.
bool removeIngredient(Entity* owner, InventoryModul* inventory, const CQelString& name, int amount);
bool isToolRequirement(const CQelString& name);

template <class Removed>
void removeIngredients(Entity* owner, InventoryModul* inventory, const IngredientTally& tally, int count,
                       Removed removed)
{
    for (const auto& [name, need] : tally) {
        if (isToolRequirement(name) || need <= 0)
            continue;
        if (removeIngredient(owner, inventory, name, checkedProduct(count, need)))
            removed(name);
    }
}

} // namespace crafting

} // namespace QelGame
