// The start inventory and the built-in crafting recipes as tables: what a
// new player is topped up to, and every recipe with its result, station,
// list position, experience points and ingredients. Server::createRecipes
// declares them; the tables are public for the tools that list the content.
#pragma once

#include <span>

namespace QelGame {

struct SStartItemRow {
    const char16_t* className;
    int count;
};

struct SRecipeIngredient {
    const char16_t* className = nullptr; // null: no ingredient
    int count = 0;
};

inline constexpr int kMaxRecipeRowIngredients = 4;

struct SRecipeRow {
    const char16_t* result;
    int resultCount;
    // The crafting station; empty where the recipe can be crafted anywhere.
    const char16_t* tool;
    int listPosition;
    bool onlySingleCraft;
    int experiencePoints;
    SRecipeIngredient ingredients[kMaxRecipeRowIngredients];
    // Whether a new player gets the recipe item.
    bool givenAtStart;
    // The recipe item's class name; null for the result's name + "_Recipe".
    const char16_t* recipeItemName = nullptr;
    // Shown only to a player with the building technology.
    bool needsBuildingTechnology = false;
};

// The ability and value that the building-technology recipes ask for.
inline constexpr const char16_t* kBuildingTechnologyAbility = u"gameabilities_Building_Technology";
inline constexpr int kBuildingTechnologyLevel = 1;

// The six start items in the order they go on the start list.
std::span<const SStartItemRow> startInventoryTable();
// The 127 recipes in declaration order.
std::span<const SRecipeRow> recipeTable();

} // namespace QelGame
