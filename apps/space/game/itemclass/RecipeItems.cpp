// Recipe items: the item a player holds to craft what its recipe makes, from
// a mod's record or from the plain arguments of the recipe table.
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "hud/CraftingRules.h"
#include "item/ItemInfo.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "item/ItemVisibility.h"
#include "item/ItemsController.h"
#include "itemclass/ItemClassKit.h"
#include "mapclass/MapWiring.h"
#include "server/Server.h"
#include "text/HtmlEscape.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

namespace QelGame {

namespace {

// The gravity level of recipe items and the inventory views they show in.
constexpr int kRecipeGravityLevel = 4;
constexpr int kRecipeInventoryMode = 1;

// Used by ostrel_createRecipe and by createRecipeItem, so a refusal reads the same whichever of
// them finds the problem.
std::string recipeLabel(const CQelString& name)
{
    return "ostrel_createRecipe(" + toUtf8(name) + "): ";
}

// The item module of the class of that name; null, logged, when no class
// has the name or the class has none. Nothing is entered into the map.
ItemModul* itemOfClassNamed(const ServerCore* server, const CQelString& className, const std::string& label,
                            const char* role)
{
    // cls is kept apart from the cast result so that the log can tell an unknown name from a class
    // without an item module. A class that is no GameEntity is reported as the latter.
    EntityClass* cls = server->getEntityClassByName(className);
    auto* game = dynamic_cast<GameEntity*>(cls);
    ItemModul* item = game ? game->getItemModul() : nullptr;
    if (!item)
        qelLogLine(label + "the " + role + " " + toUtf8(className) +
                   (cls ? " has no item module" : " names no class") + "; nothing built");
    return item;
}

// An ingredient that passed the checks, with the item module found on the way, so the build loop
// needs no second lookup. The module belongs to its class and is only borrowed.
struct Ingredient {
    CQelString name;
    int count;
    ItemModul* item; // null for a station requirement
};

} // namespace

// Works in two phases: first everything is checked and the ingredients are collected, then the
// class is built. No refusal comes after newItemClass, so null means nothing was created or
// entered anywhere.
GameEntity* Server::ostrel_createRecipe(const TOstrelRecipeInfo& info)
{
    const std::string label = recipeLabel(info.Name);
    if (!isFreeClassName(this, info.Name, "ostrel_createRecipe"))
        return nullptr;
    if (info.ResultCount < 1) {
        qelLogLine(label + "a result count of " + std::to_string(info.ResultCount) + " makes nothing; nothing built");
        return nullptr;
    }
    ItemModul* result = itemOfClassNamed(this, info.ResultEntity, label, "result");
    if (!result)
        return nullptr;
    std::vector<Ingredient> ingredients;
    for (const auto& [name, count] : info.Ingredients) {
        // A useless entry costs only itself: of three ingredients with one count of 0, two go on.
        // If none is left, the size check after the loop refuses the recipe.
        if (name.isEmpty() || count <= 0) {
            qelLogLine(label + "the ingredient \"" + toUtf8(name) + "\" x " + std::to_string(count) + " is dropped");
            continue;
        }
        ItemModul* item = nullptr;
        // The lookup sits inside the condition: a station requirement skips it and keeps a null
        // item, while for any other name a failed lookup refuses the whole recipe.
        if (!crafting::isToolRequirement(name) && !(item = itemOfClassNamed(this, name, label, "ingredient")))
            return nullptr;
        ingredients.push_back({name, count, item});
    }
    // Counts what is left after dropping, and keeps the cell indices and the casts to int below
    // within kMaxCells.
    if (ingredients.empty() || ingredients.size() > static_cast<size_t>(COstrelRecipe::kMaxCells)) {
        qelLogLine(label + std::to_string(ingredients.size()) + " ingredients (1 to " +
                   std::to_string(COstrelRecipe::kMaxCells) + " make a recipe); nothing built");
        return nullptr;
    }

    GameEntity* cls = newItemClass(this, info.Name, CQelString());
    auto* item = new ItemModul(cls);
    item->setListPosition(info.ListPosition);
    // The settings that follow come after the info on purpose: a recipe stays unusable and
    // groupable whatever the record says about it.
    item->applyItemInfo(info);
    item->setGravityModifierLevel(mapwiring::fixed(cls, kRecipeGravityLevel));
    item->setPriority(1);
    item->setGroupAble(true);
    item->setUseAble(false);
    item->addItemVisibility(new ItemNoTrade());
    item->addItemVisibility(new ItemCheckInventoryTool());
    item->setInventoryMode(kRecipeInventoryMode);
    item->addItemVisibility(new ItemCheckInventoryMode());
    // The record's conditions are added to the three built-in ones and do not replace them.
    for (ItemVisible* condition : info.ItemVisibility)
        item->addItemVisibility(condition);

    CLanguageSystem* language = CLanguageSystem::getInstance();
    // Starts from the description the info brought, so a mod's own text stays in front of the
    // generated ingredient list.
    CQelString text = item->getItemDescription();
    text.append(language->translate(u"Ingredients"));
    text.append(u": <br><ul>");
    // Sized to the exact number of ingredients, which fill one row of cells: index i across, 0
    // down.
    qel_refptr<COstrelRecipe> recipe(new COstrelRecipe(static_cast<int>(ingredients.size())));
    recipe->setTool(info.Tool);
    recipe->setOnlySingleCraft(info.OnlySingleCraft);
    recipe->setExperiencePoints(info.ExperiencePoints);
    float weight = 0;
    for (size_t i = 0; i < ingredients.size(); ++i) {
        const Ingredient& in = ingredients[i];
        // The cell holds the class name, by which the ingredient is found; the translated item
        // name goes only into the text.
        recipe->setCell(static_cast<int>(i), 0, TOstrelOneElement(in.name, in.count));
        // Station requirements weigh nothing, as they are not used up as material. Four pieces of
        // 0.5 and two of 1.0 give 4.0.
        if (in.item)
            weight += in.item->getWeight() * static_cast<float>(in.count);
        text.append(u"<li>");
        // The description is HTML, so names are escaped; an angle bracket in a name would
        // otherwise be read as markup. A station requirement has no item name and shows its own.
        appendEscapedHtml(text, in.item ? in.item->getItemName() : in.name);
        text.append(u": ");
        appendInt(text, in.count);
        text.append(u"</li>");
    }
    text.append(u"</ul><hr>");
    appendEscapedHtml(text, result->getItemName());
    text.append(u" -> ");
    appendInt(text, info.ResultCount);

    const float needed = result->getWeight() * static_cast<float>(info.ResultCount);
    // Reports a recipe whose result weighs more than its ingredients, such as 4.0 in and 3 x 1.5 =
    // 4.5 out, but still builds it. The negated form also catches NaN, for which every such
    // comparison is false.
    if (!(weight >= needed))
        qelLogLine("ERROR: Recipe(" + toUtf8(result->getItemName()) + "): " + formatShortest6(weight) + " to " +
                   formatShortest6(needed));
    recipe->setResult(TOstrelOneElement(info.ResultEntity, info.ResultCount));
    item->setItemDescription(text);
    item->setRecipe(recipe.get());
    // The module goes in complete, with text and recipe, before compile and precache run, so both
    // work on the finished class.
    cls->setItemModul(item);
    cls->compile();
    cls->precache();
    addUserEntityClasses(cls);
    // The crafting grids find the recipe too.
    m_itemsController->addRecipe(recipe.get());
    return cls;
}

// Derives the class name from the result: "Plank" gives "Plank_Recipe". A second recipe for the
// same result is therefore refused as a taken name; give it its own name through createRecipeItem.
GameEntity* Server::createRecipeClass(const CQelString& resultName, int resultCount, const CQelString& tool,
                                      bool onlySingleCraft, int listPosition,
                                      const CReferenceGrowList<ItemVisible>* itemVisibleList, int experiencePoints,
                                      const CQelString& ingredient1, int count1, const CQelString& ingredient2,
                                      int count2, const CQelString& ingredient3, int count3,
                                      const CQelString& ingredient4, int count4, const CQelString& ingredient5,
                                      int count5, const CQelString& ingredient6, int count6,
                                      const CQelString& ingredient7, int count7, const CQelString& ingredient8,
                                      int count8)
{
    return createRecipeItem(resultName + u"_Recipe", resultName, resultCount, tool, onlySingleCraft, listPosition,
                            itemVisibleList, experiencePoints, ingredient1, count1, ingredient2, count2,
                            ingredient3, count3, ingredient4, count4, ingredient5, count5, ingredient6, count6,
                            ingredient7, count7, ingredient8, count8);
}

// Turns the plain arguments into a recipe record and leaves the building to ostrel_createRecipe,
// so both ways of defining a recipe pass the same checks.
GameEntity* Server::createRecipeItem(const CQelString& name, const CQelString& resultName, int resultCount,
                                     const CQelString& tool, bool onlySingleCraft, int listPosition,
                                     const CReferenceGrowList<ItemVisible>* itemVisibleList, int experiencePoints,
                                     const CQelString& ingredient1, int count1, const CQelString& ingredient2,
                                     int count2, const CQelString& ingredient3, int count3,
                                     const CQelString& ingredient4, int count4, const CQelString& ingredient5,
                                     int count5, const CQelString& ingredient6, int count6,
                                     const CQelString& ingredient7, int count7, const CQelString& ingredient8,
                                     int count8)
{
    // Needed this early because the recipe's shown name and second icon are taken from the result;
    // ostrel_createRecipe looks the class up again from the name in the record.
    ItemModul* result = itemOfClassNamed(this, resultName, recipeLabel(name), "result");
    if (!result)
        return nullptr;
    TOstrelRecipeInfo info;
    info.ResultEntity = resultName;
    info.Tool = tool;
    info.OnlySingleCraft = onlySingleCraft;
    info.ExperiencePoints = experiencePoints;
    info.ResultCount = resultCount;
    // A null list means no further conditions.
    if (itemVisibleList)
        for (ItemVisible* condition : *itemVisibleList)
            info.addItemVisible(condition);
    // The first ingredient is passed on whatever its count. The other seven count as unused unless
    // their count is above 0: counts of 2, 0 and 5 hand over the first and the third.
    info.addIngredient(ingredient1, count1);
    const std::pair<const CQelString*, int> more[] = {{&ingredient2, count2}, {&ingredient3, count3},
                                                      {&ingredient4, count4}, {&ingredient5, count5},
                                                      {&ingredient6, count6}, {&ingredient7, count7},
                                                      {&ingredient8, count8}};
    for (const auto& [ingredient, count] : more)
        if (count > 0)
            info.addIngredient(*ingredient, count);
    info.Name = name;
    info.PublicName = result->getItemName();
    // The translated key begins with a space, which separates it from the item name: "Plank"
    // becomes "Plank Recipe" where the text is left untranslated.
    info.PublicName.append(CLanguageSystem::getInstance()->translate(u" Recipe"));
    // The second icon is the picture of the result and the first the common recipe sheet, so
    // recipes look alike but show what they make.
    info.Icon2File = result->getBitmapFileName();
    info.Icon2XMLName = result->getItem_Icon_Primary();
    info.Icon1XMLName = CQelString(u"RecipeOld");
    info.IconMode = ItemModul::icRecipe;
    info.UseAble = false;
    info.ListPosition = listPosition;
    // The free name, the result count and the ingredients are checked only in this call, so null
    // is still possible here.
    return ostrel_createRecipe(info);
}

} // namespace QelGame
