// The crafting part of the HUD inventory: the recipe of the selected recipe
// item, how often it can be crafted, and the craft itself.
#include <algorithm>

#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "hud/CraftingRules.h"
#include "hud/HUDInventory.h"
#include "inventory/InventoryData.h"
#include "inventory/InventoryModul.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "rules/GameAbilities.h"

namespace QelGame {

namespace {

// The notices of a craft: the recipe item, the result, then each ingredient.
constexpr int messageCrafted = 2500;
// Sent along with messageCrafted to tell the three notices of one craft apart; craftItem sends
// them in the order 2, 1, then 0 for ingredients.
constexpr int craftedRecipe = 2;
constexpr int craftedResult = 1;
constexpr int craftedIngredient = 0;

} // namespace

// A mismatch needs two named tools that differ. If either the entity's tool or the recipe's tool
// is empty, the recipe passes.
bool HUDInventory::toolFits(Entity* entity, const COstrelRecipe& recipe)
{
    const CQelString tool = getCraftingTool(entity);
    return tool.isEmpty() || recipe.getTool().isEmpty() || tool == recipe.getTool();
}

// Starts at crafting::unlimited and lets each tally entry lower the limit, so an empty tally
// returns crafting::unlimited.
int HUDInventory::countCraftable(Entity* entity, const IngredientTally& tally)
{
    const CQelString tool = getCraftingTool(entity);
    const CQelString toolMark(u"!");
    int result = crafting::unlimited;
    for (const auto& [name, need] : tally) {
        // An ingredient without a name cannot be looked up in the inventory, so it sets the limit
        // to 0.
        if (name.isEmpty()) {
            result = 0;
            continue;
        }
        // A tool requirement is compared without its first character, so "!Saw" becomes "Saw". If
        // that is the current tool, the entry sets no limit; otherwise it is counted in the
        // inventory like an ingredient, under the shortened name.
        CQelString counted = name;
        if (crafting::isToolRequirement(name)) {
            name.copySubstring(counted, 1, name.length() - 1);
            if (counted == tool)
                continue;
        }
        result = crafting::limitByIngredient(result, entity, m_inventory, counted, need);
    }
    return result;
}

// Returns 1 for a null class, a class without an item modul, a tool that does not fit or a recipe
// that cannot be crafted even once. An item without a recipe gives 0, as does a craftable one.
int HUDInventory::getRecipeState(Entity* entity, EntityClass* itemClass)
{
    ItemModul* itemModul = itemClass ? itemModulOfClass(itemClass) : nullptr;
    if (!itemModul)
        return 1;
    COstrelRecipe* recipe = itemModul->getRecipe();
    if (!recipe)
        return 0;
    if (!toolFits(entity, *recipe))
        return 1;
    IngredientTally tally;
    recipe->collectIngredients(tally);
    return countCraftable(entity, tally) == 0 ? 1 : 0;
}

void HUDInventory::describeRecipe(Entity* entity, Entity* /*item*/, ItemModul& itemModul)
{
    COstrelRecipe* recipe = itemModul.getRecipe();
    if (!recipe)
        return;
    IngredientTally tally;
    recipe->collectIngredients(tally);
    setResult(entity, recipe->getResult().getEntityClass());
    // The result is stored before this test, so it shows even for a recipe of another tool; the
    // maximum is then left untouched.
    if (toolFits(entity, *recipe)) {
        int count = countCraftable(entity, tally);
        // Caps a single-craft recipe: 7 becomes 1, while 0 stays 0.
        if (recipe->getOnlySingleCraft() && count > 0)
            count = 1;
        setMaxCount(entity, count);
    }
    if (auto* target = dynamic_cast<EntityInterface*>(entity))
        m_selectionSource->fire(target, -1);
}

void HUDInventory::craftItem(Entity* entity, int count)
{
    Entity* item = nullptr;
    ItemModul* itemModul = nullptr;
    // A recipe is found only if selectedItem succeeded, which is why item can be read further down
    // without another test.
    COstrelRecipe* recipe = selectedItem(entity, item, itemModul) && itemModul ? itemModul->getRecipe() : nullptr;
    if (!recipe || !toolFits(entity, *recipe))
        return;
    IngredientTally tally;
    recipe->collectIngredients(tally);
    // Build mode skips both the stock limit here and the removal of ingredients below.
    const bool buildMode = entity->getModifyFlags() & QEL_MODIFYFLAGS_BUILD_MODE;
    // A request for 10 with stock for 3 becomes 3.
    if (!buildMode)
        count = std::min(count, countCraftable(entity, tally));
    const TOstrelOneElement& result = recipe->getResult();
    InventoryModul* inventory = InventoryModul::inventoryOf(entity);
    EntityClass* resultClass = crafting::classNamed(entity, result.getEntityClass());
    // Every refusal happens before the first notice or inventory change, so a rejected craft
    // leaves no partial result.
    if (count < 1 || !inventory || !resultClass || !crafting::productsFit(tally, count, result.getCount()))
        return;

    CQelString recipeName = item->getEntityClass()->getEntityName();
    sendToClients(entity, entity, messageCrafted, craftedRecipe, &recipeName);
    // The amount is crafts times yield: 3 crafts of a recipe that yields 4 add 12.
    inventory->addItems(entity, resultClass, crafting::checkedProduct(count, result.getCount()), false);
    CQelString resultName = result.getEntityClass();
    sendToClients(entity, entity, messageCrafted, craftedResult, &resultName);
    if (!buildMode)
        crafting::removeIngredients(entity, inventory, tally, count, [&](const CQelString& name) {
            CQelString ingredient = name;
            sendToClients(entity, entity, messageCrafted, craftedIngredient, &ingredient);
        });
    if (recipe->getExperiencePoints() != 0)
        entity->addIntToAbility(CQelString(AbilityNames::experience), recipe->getExperiencePoints());
    updateDescription(entity);
}

} // namespace QelGame
