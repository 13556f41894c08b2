// The start inventory and the built-in crafting recipes, and their
// declaration on a server.
#include "content/items/RecipeTable.h"

#include "containers/GrowList.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "item/ItemVisibility.h"
#include "server/Server.h"

namespace QelGame {

namespace {

// Holds the built-in content as two constant tables and, in Server::createRecipes, turns them into
// live declarations on a server. The accessors hand out read-only views of the tables, and
// createRecipes reads through those same views, so a tool that lists the content sees the rows the
// server declares. The start items are declared first. After that each recipe row is unpacked into
// strings, counts and an optional visibility condition, passed to one of two creation calls, and
// the resulting recipe item is added to the start list if the row asks for it. A flag on the
// server lets this happen only once per server.
constexpr SStartItemRow kStartInventory[] = {
    {u"Item_PickaxeOld", 1}, {u"Item_ShovelOld", 1}, {u"Item_AxeOld", 1},
    {u"Voxel_Bed", 1},       {u"Voxel_Torch", 4},    {u"Voxel_Chest", 1},
};

// Result, count, station, list position, single craft, experience points,
// ingredients, given at start (then, where set, the recipe item's name and
// the building technology). The list positions group the rows: 100 plain
// building blocks, wire, planks, cooked meat and dyes; 90 plain glass,
// metal parts, lamp, tools, weapons, ammunition, lights, stick, bread,
// potions and bucket; 110 coloured glass, plaster and pottery; 95 lime,
// glue, linen, paper and the placeable objects; 80 nails.
constexpr SRecipeRow kRecipes[] = {
    {u"CobbleStone", 4, u"CONSTRUCTIONSET", 100, false, 0, {{u"Stone", 1}}, true},
    {u"Gravel", 2, u"CONSTRUCTIONSET", 100, false, 0, {{u"Stone", 1}}, true},
    {u"SandstoneWall", 2, u"CONSTRUCTIONSET", 100, false, 0, {{u"Sandstone", 1}}, true},
    {u"GraniteWall", 1, u"CONSTRUCTIONSET", 100, false, 0, {{u"GraniteUser", 1}}, true},
    {u"Concrete", 5, u"CONSTRUCTIONSET", 100, false, 0, {{u"Sand", 4}, {u"Gravel", 2}, {u"Lime", 1}}, true},
    {u"Brick", 2, u"CONSTRUCTIONSET", 100, false, 0, {{u"Clay", 1}}, true},
    {u"Tiles", 2, u"CONSTRUCTIONSET", 100, false, 0, {{u"Clay", 1}}, true},
    {u"MetalFloor", 1, u"CONSTRUCTIONSET", 100, false, 0, {{u"Iron", 1}}, true},
    {u"BrickStone", 1, u"CONSTRUCTIONSET", 100, false, 0, {{u"Stone", 1}}, true},
    {u"BrickRound", 1, u"CONSTRUCTIONSET", 100, false, 0, {{u"Stone", 1}}, true},
    {u"ClayWall", 1, u"CONSTRUCTIONSET", 100, false, 0, {{u"Clay", 1}}, true},
    {u"StoneWall", 1, u"CONSTRUCTIONSET", 100, false, 0, {{u"Stone", 1}}, true},
    {u"Electronic_Wire", 4, u"3DPRINTER", 100, false, 0, {{u"Iron", 1}}, true},
    {u"Planks", 3, u"", 100, false, 0, {{u"WoodUser", 1}}, true},
    {u"Glass", 1, u"CONSTRUCTIONSET", 90, false, 0, {{u"Sand", 2}}, true},
    {u"GlassAqua", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"BlueColor", 1}}, true},
    {u"GlassBlack", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"BlackColor", 1}}, true},
    {u"GlassBlue", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"BlueColor", 1}}, true},
    {u"GlassFuchsia", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"BlueColor", 1}}, true},
    {u"GlassGray", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"BlackColor", 1}}, true},
    {u"GlassGreen", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"GreenColor", 1}}, true},
    {u"GlassLime", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"GreenColor", 1}}, true},
    {u"GlassMaroon", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"RedColor", 1}}, true},
    {u"GlassNavy", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"BlueColor", 1}}, true},
    {u"GlassPurple", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"RedColor", 1}, {u"BlueColor", 1}}, true},
    {u"GlassRed", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"RedColor", 1}}, true},
    {u"GlassSilver", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"BlackColor", 1}}, true},
    {u"GlassTeal", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"GreenColor", 1}, {u"BlueColor", 1}}, true},
    {u"GlassYellow", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"RedColor", 1}, {u"GreenColor", 1}}, true},
    {u"GlassOlive", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Glass", 1}, {u"RedColor", 1}, {u"GreenColor", 1}}, true},
    {u"Grate", 3, u"CONSTRUCTIONSET", 90, false, 0, {{u"Iron", 1}}, true},
    {u"Grid", 3, u"CONSTRUCTIONSET", 90, false, 0, {{u"Iron", 1}}, true},
    {u"GrateCoarse", 2, u"CONSTRUCTIONSET", 90, false, 0, {{u"Iron", 1}}, true},
    {u"GridCoarse", 2, u"CONSTRUCTIONSET", 90, false, 0, {{u"Iron", 1}}, true},
    {u"Fence", 4, u"CONSTRUCTIONSET", 90, false, 0, {{u"Iron", 1}}, true},
    {u"Railing", 2, u"CONSTRUCTIONSET", 90, false, 0, {{u"Iron", 1}}, true},
    {u"Item_Lighter", 1, u"CONSTRUCTIONSET", 90, true, 30, {{u"IronOreUser", 12}, {u"PetroleumUser", 8}}, true},
    {u"Voxel_Lamp", 1, u"CONSTRUCTIONSET", 90, true, 40, {{u"Planks", 16}, {u"CoalUser", 2}, {u"Iron", 16}}, true},
    {u"Item_Pistole", 1, u"3DPRINTER", 90, true, 300, {{u"Iron", 1024}}, true},
    {u"Ammo9mm", 1, u"3DPRINTER", 90, false, 0, {{u"Iron", 4}}, true},
    {u"Item_Arrow", 16, u"CONSTRUCTIONSET", 90, false, 0, {{u"Iron", 1}, {u"Planks", 1}}, false},
    {u"Item_Bolt", 16, u"CONSTRUCTIONSET", 90, false, 0, {{u"Iron", 1}, {u"Planks", 1}}, false},
    {u"Item_PickaxeNew", 1, u"CONSTRUCTIONSET", 90, true, 100, {{u"Planks", 64}, {u"Iron", 64}}, true},
    {u"Item_ShovelNew", 1, u"CONSTRUCTIONSET", 90, true, 100, {{u"Planks", 64}, {u"Iron", 32}}, true},
    {u"Item_AxeNew", 1, u"CONSTRUCTIONSET", 90, true, 100, {{u"Planks", 64}, {u"Iron", 32}}, true},
    {u"Item_VelmorthsAxe", 1, u"CONSTRUCTIONSET", 90, true, 100, {{u"Planks", 128}, {u"Iron", 96}}, true},
    {u"Item_Stick", 1, u"", 90, true, 20, {{u"WoodUser", 32}}, true},
    {u"Item_Bread", 1, u"TABLE", 90, true, 5, {{u"BoneCornSeed", 5}}, true},
    {u"Item_Health_Portion", 1, u"TABLE", 90, true, 20, {{u"HealPlant1", 4}}, true},
    {u"Item_Health_Portion1", 1, u"TABLE", 90, true, 40, {{u"HealPlant2", 4}}, true},
    {u"Item_Health_Portion2", 1, u"TABLE", 90, true, 60, {{u"HealPlant3", 4}}, true},
    {u"Item_Sword", 1, u"CONSTRUCTIONSET", 90, true, 50, {{u"Planks", 48}, {u"Iron", 96}}, true},
    {u"Item_LongSword", 1, u"CONSTRUCTIONSET", 90, true, 80, {{u"Planks", 72}, {u"Iron", 128}}, true},
    {u"Item_Knife", 1, u"CONSTRUCTIONSET", 90, true, 30, {{u"Planks", 32}, {u"Iron", 64}}, true},
    {u"Item_FlashLight", 1, u"3DPRINTER", 90, true, 80, {{u"Iron", 16}, {u"PetroleumUser", 32}, {u"Glass", 8}}, true},
    {u"Item_Latern", 1, u"CONSTRUCTIONSET", 90, true, 80, {{u"Iron", 32}, {u"Glass", 16}}, true},
    {u"Item_Torch", 1, u"CONSTRUCTIONSET", 90, true, 30, {{u"Item_Stick", 1}, {u"CoalUser", 1}}, false},
    {u"Item_Bucket", 1, u"CONSTRUCTIONSET", 90, true, 0, {{u"Iron", 32}}, true},
    {u"Item_Meat", 1, u"CAMPFIRE", 100, true, 0, {{u"Item_RawMeat", 1}}, true},
    {u"BlackColor", 4, u"CONSTRUCTIONSET", 100, true, 0, {{u"CoalUser", 1}}, true},
    {u"RedColor", 4, u"CONSTRUCTIONSET", 100, true, 0, {{u"FlowerRed", 1}}, true},
    {u"GreenColor", 4, u"CONSTRUCTIONSET", 100, true, 0, {{u"Fern", 1}}, true},
    {u"Indigo", 4, u"CONSTRUCTIONSET", 100, true, 0, {{u"Farberwaid", 1}}, true},
    {u"BlueColor", 1, u"CONSTRUCTIONSET", 100, true, 0, {{u"Indigo", 1}}, true},
    {u"PlasterWhite", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Clay", 1}}, true},
    {u"PlasterAqua", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"BlueColor", 1}}, true},
    {u"PlasterBlack", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"BlackColor", 1}}, true},
    {u"PlasterBlue", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"BlueColor", 1}}, true},
    {u"PlasterFuchsia", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"BlueColor", 1}}, true},
    {u"PlasterGray", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"BlackColor", 1}}, true},
    {u"PlasterGreen", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"GreenColor", 1}}, true},
    {u"PlasterLime", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"GreenColor", 1}}, true},
    {u"PlasterMaroon", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"RedColor", 1}}, true},
    {u"PlasterNavy", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"BlueColor", 1}}, true},
    {u"PlasterPurple", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"RedColor", 1}, {u"BlueColor", 1}}, true},
    {u"PlasterRed", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"RedColor", 1}}, true},
    {u"PlasterSilver", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"BlackColor", 1}}, true},
    {u"PlasterTeal", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"GreenColor", 1}, {u"BlueColor", 1}}, true},
    {u"PlasterYellow", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"RedColor", 1}, {u"GreenColor", 1}}, true},
    {u"PlasterOlive", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PlasterWhite", 1}, {u"RedColor", 1}, {u"GreenColor", 1}}, true},
    {u"PotteryWhite", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"Clay", 1}}, true},
    {u"PotteryAqua", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"BlueColor", 1}}, true},
    {u"PotteryBlack", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"BlackColor", 1}}, true},
    {u"PotteryBlue", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"BlueColor", 1}}, true},
    {u"PotteryFuchsia", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"BlueColor", 1}}, true},
    {u"PotteryGray", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"BlackColor", 1}}, true},
    {u"PotteryGreen", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"GreenColor", 1}}, true},
    {u"PotteryLime", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"GreenColor", 1}}, true},
    {u"PotteryMaroon", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"RedColor", 1}}, true},
    {u"PotteryNavy", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"BlueColor", 1}}, true},
    {u"PotteryPurple", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"RedColor", 1}, {u"BlueColor", 1}}, true},
    {u"PotteryRed", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"RedColor", 1}}, true},
    {u"PotterySilver", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"BlackColor", 1}}, true},
    {u"PotteryTeal", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"GreenColor", 1}, {u"BlueColor", 1}}, true},
    {u"PotteryYellow", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"RedColor", 1}, {u"GreenColor", 1}}, true},
    {u"PotteryOlive", 1, u"CONSTRUCTIONSET", 110, false, 0, {{u"PotteryWhite", 1}, {u"RedColor", 1}, {u"GreenColor", 1}}, true},
    {u"Lime", 1, u"CONSTRUCTIONSET", 95, false, 0, {{u"Limestone", 1}}, true},
    {u"Item_Glue", 1, u"CONSTRUCTIONSET", 95, false, 0, {{u"Lime", 1}}, true},
    {u"Item_Nail", 32, u"CONSTRUCTIONSET", 80, true, 0, {{u"Iron", 1}}, true},
    {u"Item_Linen", 1, u"TABLE", 95, true, 0, {{u"Cotton", 32}}, true},
    {u"Item_Paper", 16, u"TABLE", 95, true, 0, {{u"WoodUser", 8}, {u"Item_Glue", 4}}, true},
    {u"Voxel_Construction_Set", 1, u"", 95, true, 50, {{u"Planks", 512}}, true},
    {u"Voxel_Boat", 1, u"CONSTRUCTIONSET", 95, true, 50, {{u"Planks", 1024}, {u"Iron", 288}, {u"Item_Nail", 512}}, true},
    {u"Voxel_Chest", 1, u"CONSTRUCTIONSET", 95, true, 80, {{u"Planks", 448}, {u"Iron", 96}, {u"Item_Nail", 128}}, true},
    {u"Voxel_Metal_Crate", 1, u"3DPRINTER", 95, true, 140, {{u"Iron", 384}}, true},
    {u"Voxel_Explosive", 1, u"3DPRINTER", 95, true, 200, {{u"CoalUser", 64}, {u"PetroleumUser", 24}, {u"SulfurUser", 64}}, true},
    {u"Voxel_Chest_Small", 1, u"CONSTRUCTIONSET", 95, true, 50, {{u"Planks", 320}, {u"Iron", 64}, {u"Item_Nail", 96}}, true},
    {u"Voxel_Table", 1, u"CONSTRUCTIONSET", 95, true, 80, {{u"Planks", 256}, {u"Item_Glue", 16}, {u"Item_Nail", 48}}, true},
    {u"Voxel_Bookrest", 1, u"CONSTRUCTIONSET", 95, true, 120, {{u"Planks", 256}, {u"Item_Glue", 16}, {u"Item_Nail", 96}}, true},
    {u"Voxel_Bed", 1, u"CONSTRUCTIONSET", 95, true, 100, {{u"Planks", 512}, {u"Item_Glue", 12}, {u"Item_Nail", 128}, {u"Item_Linen", 3}}, true},
    {u"Voxel_Sign", 1, u"CONSTRUCTIONSET", 95, true, 160, {{u"Planks", 128}, {u"Item_Nail", 16}}, true},
    {u"Voxel_Wall_Sign", 1, u"CONSTRUCTIONSET", 95, true, 160, {{u"Planks", 64}, {u"Item_Nail", 4}}, true},
    {u"Voxel_Ground_Sign", 1, u"CONSTRUCTIONSET", 95, true, 160, {{u"Planks", 64}, {u"Item_Nail", 4}}, true},
    {u"Voxel_Big_Sign", 1, u"CONSTRUCTIONSET", 95, true, 170, {{u"Planks", 384}, {u"Item_Glue", 12}, {u"Item_Nail", 32}}, true},
    {u"Voxel_Road_Sign", 1, u"CONSTRUCTIONSET", 95, true, 120, {{u"Planks", 256}, {u"Item_Nail", 32}}, true},
    {u"Voxel_Cabinet", 1, u"CONSTRUCTIONSET", 95, true, 100, {{u"Planks", 384}, {u"Item_Nail", 32}}, true},
    {u"Voxel_Shelf", 1, u"CONSTRUCTIONSET", 95, true, 70, {{u"Planks", 256}, {u"Item_Nail", 32}}, true},
    {u"Voxel_Candle", 1, u"CONSTRUCTIONSET", 95, true, 20, {{u"Planks", 64}, {u"PetroleumUser", 96}}, true},
    {u"Voxel_Hanging_Candle", 1, u"CONSTRUCTIONSET", 95, true, 40, {{u"Planks", 64}, {u"PetroleumUser", 64}}, true},
    {u"Voxel_Stool", 1, u"CONSTRUCTIONSET", 95, true, 40, {{u"Planks", 64}, {u"Item_Glue", 8}}, true},
    {u"Voxel_Chair", 1, u"CONSTRUCTIONSET", 95, true, 40, {{u"Planks", 128}, {u"Item_Glue", 8}, {u"Item_Nail", 32}, {u"Item_Linen", 1}}, true},
    {u"Voxel_Box", 1, u"CONSTRUCTIONSET", 95, true, 60, {{u"Planks", 384}}, true},
    {u"Voxel_Barrel1", 1, u"CONSTRUCTIONSET", 95, true, 60, {{u"Planks", 320}, {u"Iron", 24}}, true, u"Voxel_Barrel_Recipe"},
    {u"Voxel_BarrelNew", 1, u"CONSTRUCTIONSET", 95, true, 50, {{u"Iron", 192}}, true, nullptr, true},
    {u"Voxel_3DPrinter", 1, u"CONSTRUCTIONSET", 95, true, 500, {{u"Planks", 64}, {u"PetroleumUser", 256}, {u"Iron", 80}, {u"Gold", 32}}, true, nullptr, true},
    {u"Voxel_Torch", 1, u"CONSTRUCTIONSET", 95, true, 40, {{u"Item_Stick", 1}, {u"CoalUser", 32}}, true},
    {u"Voxel_StandingTorch", 1, u"CONSTRUCTIONSET", 95, true, 40, {{u"Item_Stick", 4}, {u"CoalUser", 128}}, true},

};
// Breaks the build when a row is added or dropped without this number being changed too. The total
// is the size of the whole array divided by the size of one row, so it counts rows only and says
// nothing about their contents. The comment on recipeTable in the header repeats the figure and
// has to be kept in step by hand.
static_assert(sizeof(kRecipes) / sizeof(kRecipes[0]) == 127);

} // namespace

// The array converts to a span that carries its own length, here 6, so callers need no separate
// count. It has static storage, as do the string literals its rows point to, so the view stays
// valid for the whole run and nobody has to free it.
std::span<const SStartItemRow> startInventoryTable() { return kStartInventory; }
// Rows come out in table order, which is not a crafting order: Concrete asks for Lime, whose own
// row stands much further down, and GlassAqua asks for BlueColor, which is also made later. A tool
// that wants to follow a chain of ingredients has to search by result name instead of assuming
// that earlier rows cover it.
std::span<const SRecipeRow> recipeTable() { return kRecipes; }

// Declares the start items and then the recipes on this server. Start items are looked up by class
// name, so their entity classes have to be known to the server before this runs. Each recipe is
// handled on its own in one pass of the loop, and nothing but the server's own lists carries over
// from row to row. For example, the Concrete row becomes a recipe that turns 4 Sand, 2 Gravel and
// 1 Lime into 5 Concrete at CONSTRUCTIONSET.
void Server::createRecipes()
{
    // Running the loops again would call addOnGameStart a second time for the same items and
    // create each recipe again, so a repeated call has to stop before it touches anything.
    if (m_recipesCreated) {
        // The function returns nothing, so this log line is the only sign a caller gets that the
        // repeated call had no effect.
        qelLogLine("createRecipes: the server has its recipes already; nothing declared");
        return;
    }
    // Set before the work and not after it, so a call that arrives while the loops below are still
    // running is turned away as well.
    m_recipesCreated = true;
    // These calls come before those for the recipes, so the six items go on the start list ahead
    // of any recipe item. The count is passed per class: Voxel_Torch is added with 4, the others
    // with 1.
    for (const SStartItemRow& row : startInventoryTable())
        addOnGameStart(getEntityClassByName(CQelString(row.className, false)), row.count);

    // A default-constructed string that fills the ingredient places no row can use. One object
    // serves all rows because it is const and never changes.
    const CQelString none;
    // The reference avoids copying a row, and the row's pointers lead to string literals, so
    // nothing taken from it can dangle.
    for (const SRecipeRow& row : recipeTable()) {
        // Created anew for each row, so a condition added for one recipe cannot leak into the next
        // one.
        CReferenceGrowList<ItemVisible> conditions;
        // Only Voxel_BarrelNew and Voxel_3DPrinter set this. Rows are filled by position and this
        // is the last field, so both have to write nullptr for the recipe item's name in front of
        // it. The new object is handed straight to the list, which holds it by reference count, so
        // there is no delete here.
        if (row.needsBuildingTechnology)
            conditions.pushBack(new ItemAbilitiesCheck(CQelString(kBuildingTechnologyAbility, false),
                                                       kBuildingTechnologyLevel));
        // Also fresh for each row, so places a short row leaves unused hold default strings and
        // not the names from the row before. The creation calls below spell out indices 0 to 3 by
        // hand: if the limit is raised, they must be extended as well or the extra ingredients are
        // never passed on, and if it is lowered they would read past the end.
        CQelString names[kMaxRecipeRowIngredients];
        int counts[kMaxRecipeRowIngredients] = {};
        // Runs over all four places, not just the used ones. For Voxel_Table this gives Planks
        // 256, Item_Glue 16, Item_Nail 48 and then a default string with count 0.
        for (int i = 0; i < kMaxRecipeRowIngredients; ++i) {
            // Places a row leaves out have a null class name from the member default, and this
            // test keeps that null from being turned into a string.
            if (row.ingredients[i].className)
                names[i] = CQelString(row.ingredients[i].className, false);
            // Needs no test, since the count of an unused place is already 0 by default.
            counts[i] = row.ingredients[i].count;
        }
        const CQelString result(row.result, false);
        // For rows such as Planks and Item_Stick this is an empty string, the table's way of
        // saying that no station is needed.
        const CQelString tool(row.tool, false);
        // Recipes without a condition pass null instead of an empty list. Otherwise the pointer
        // refers to the local list above, so it is good only until the end of this pass.
        const CReferenceGrowList<ItemVisible>* visible = row.needsBuildingTechnology ? &conditions : nullptr;
        // Both calls take the same values in the same order, apart from the leading recipe item
        // name. Only Voxel_Barrel1 takes the first branch: its recipe item is called
        // Voxel_Barrel_Recipe, where the usual rule would give Voxel_Barrel1_Recipe. Each call has
        // eight name and count pairs; the row fills the first four and the last four are always
        // none and 0. A change to one argument list has to be made in the other too.
        GameEntity* recipe =
            row.recipeItemName
                ? createRecipeItem(CQelString(row.recipeItemName, false), result, row.resultCount, tool,
                                   row.onlySingleCraft, row.listPosition, visible, row.experiencePoints, names[0],
                                   counts[0], names[1], counts[1], names[2], counts[2], names[3], counts[3], none, 0,
                                   none, 0, none, 0, none, 0)
                : createRecipeClass(result, row.resultCount, tool, row.onlySingleCraft, row.listPosition, visible,
                                    row.experiencePoints, names[0], counts[0], names[1], counts[1], names[2],
                                    counts[2], names[3], counts[3], none, 0, none, 0, none, 0, none, 0);
        // Item_Arrow, Item_Bolt and Item_Torch are the rows that say no, so 124 of the 127 recipe
        // items go on the start list. Those three are still declared on the server like the rest.
        // The step must follow the creation, because it needs the recipe item that the call
        // returned.
        if (row.givenAtStart)
            addOnGameStart(recipe, 1);
        // The list lets go of its conditions here; each recipe item keeps
        // its own reference.
    }
}

} // namespace QelGame
