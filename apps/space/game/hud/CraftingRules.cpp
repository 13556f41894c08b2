/*
 * Turns a recipe into inventory changes for one entity. Counting and crafting both gather the
 * ingredients into a tally first; counting narrows a limit entry by entry, while crafting checks
 * the products, adds the result and then removes the ingredients. The helpers keep no state and
 * find item classes by name through the entity's server, so a null entity or an empty name finds
 * no class.
 */
#include "hud/CraftingRules.h"

#include <algorithm>
#include <climits>

#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "inventory/InventoryModul.h"
#include "rules/GameAbilities.h"
#include "server/ServerCore.h"

namespace QelGame {

namespace crafting {

EntityClass* classNamed(Entity* entity, const CQelString& name)
{
    ServerCore* server = entity ? entity->getServer() : nullptr;
    return server && !name.isEmpty() ? server->getEntityClassByName(name) : nullptr;
}

int limitByIngredient(int limit, Entity* owner, InventoryModul* inventory, const CQelString& name, int need)
{
    // Leaving here also keeps a zero need out of the division below.
    if (need <= 0)
        return limit;
    EntityClass* cls = classNamed(owner, name);
    const int have = cls && inventory ? inventory->getItemCount(owner, cls, false) : 0;
    // Whole crafts only: 7 held with a need of 3 allows 2, so a limit of 10000 drops to 2.
    return std::min(limit, std::max(have, 0) / need);
}

int checkedProduct(int count, int factor)
{
    // Widened before multiplying, so the product cannot wrap: 50000 x 50000 is 2500000000, above
    // INT_MAX, and gives -1.
    const int64_t product = static_cast<int64_t>(count) * factor;
    return product < 0 || product > INT_MAX ? -1 : static_cast<int>(product);
}

bool productsFit(const IngredientTally& tally, int count, int resultCount)
{
    if (checkedProduct(count, resultCount) < 0)
        return false;
    return std::all_of(tally.begin(), tally.end(), [count](const auto& entry) {
        return entry.second <= 0 || checkedProduct(count, entry.second) >= 0;
    });
}

bool isToolRequirement(const CQelString& name)
{
    return name.startsWith(CQelString(u"!"));
}

bool removeIngredient(Entity* owner, InventoryModul* inventory, const CQelString& name, int amount)
{
    EntityClass* cls = classNamed(owner, name);
    if (!cls)
        return false;
    if (inventory && amount > 0)
        inventory->deleteItems(owner, cls, amount);
    return true;
}

} // namespace crafting

int countRecipeCraftable(Entity* entity, COstrelRecipe* recipe)
{
    if (!recipe)
        return crafting::unlimited;
    IngredientTally tally;
    recipe->collectIngredients(tally);
    InventoryModul* inventory = InventoryModul::inventoryOf(entity);
    int result = crafting::unlimited;
    // An empty name gives 0, and later entries cannot raise it again because each step takes a
    // minimum.
    for (const auto& [name, need] : tally)
        result = name.isEmpty() ? 0 : crafting::limitByIngredient(result, entity, inventory, name, need);
    return result;
}

void craftRecipe(Entity* entity, COstrelRecipe* recipe, int count)
{
    if (!recipe || !entity || count < 1)
        return;
    IngredientTally tally;
    recipe->collectIngredients(tally);
    const TOstrelOneElement& result = recipe->getResult();
    InventoryModul* inventory = InventoryModul::inventoryOf(entity);
    EntityClass* resultClass = crafting::classNamed(entity, result.getEntityClass());
    // Tested before the first change to the inventory, so a product out of range leaves it
    // untouched.
    if (!inventory || !resultClass || !crafting::productsFit(tally, count, result.getCount()))
        return;
    inventory->addItems(entity, resultClass, crafting::checkedProduct(count, result.getCount()), false);
    if (!(entity->getModifyFlags() & QEL_MODIFYFLAGS_BUILD_MODE))
        crafting::removeIngredients(entity, inventory, tally, count, [](const CQelString&) {});
    // Not multiplied by the count, and granted in build mode too: 5 crafts of a 20 point recipe
    // give 20.
    if (recipe->getExperiencePoints() != 0)
        entity->addIntToAbility(CQelString(AbilityNames::experience), recipe->getExperiencePoints());
}

} // namespace QelGame
