// The item records mods fill to describe an inventory item (its texts,
// icons, cost and weight) and a recipe item (the item record, what the
// recipe makes, where and from what, and who sees it); read when the item
// class is built.
#pragma once

#include <utility>
#include <vector>

#include "containers/GrowList.h"
#include "item/ItemVisibility.h"
#include "text/QelString.h"

namespace QelGame {

struct TOstrelItemInfo {
    CQelString Name;        // entity class name
    CQelString PublicName;  // the name shown to the player
    CQelString Description; // HTML
    float Cost = 0;
    float Weight = 0;
    int ListPosition = 0;
    int Unused = 0; // read by nothing
    int IconMode = 0;
    CQelString Help;
    CQelString Icon1File;
    CQelString Icon1XMLName;
    CQelString Icon2File;
    CQelString Icon2XMLName;
    CQelString Icon1FileXML; // the icon layer description of Icon1File
    CQelString Icon2FileXML;
    bool UseAble = true;
};

// A recipe item: listed at 100 and not usable unless the filler says
// otherwise.
struct TOstrelRecipeInfo : TOstrelItemInfo {
    TOstrelRecipeInfo()
    {
        ListPosition = 100;
        UseAble = false;
    }

    CQelString ResultEntity; // the class the recipe makes
    CQelString Tool;         // the station it needs; empty: none
    bool OnlySingleCraft = false;
    int ExperiencePoints = 0;
    int ResultCount = 1;
    // (class name, count) in the order they were added.
    std::vector<std::pair<CQelString, int>> Ingredients;
    // Extra visibility conditions of the recipe item, one reference each.
    CReferenceGrowList<ItemVisible> ItemVisibility;

    void addIngredient(const CQelString& name, int count) { Ingredients.emplace_back(name, count); }
    // Takes a reference; a null condition stays null.
    void addItemVisible(ItemVisible* condition) { ItemVisibility.pushBack(condition); }
    int getIngredientCount() const { return static_cast<int>(Ingredients.size()); }
};

} // namespace QelGame
