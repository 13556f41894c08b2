// The start inventory and the built-in recipe table declared on a server
// whose classes stand in for the blocks, objects and items the table names:
// the start list, the recipe items and their conditions, declaring once,
// and a player who crafts at a station from the start inventory.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/items/RecipeTable.h"
#include "core/LogCapture.h"
#include "entity/GameEntity.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "item/ItemVisibility.h"
#include "server/Server.h"
#include "support/CraftingWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

std::string text(const CQelString& s) { return toUtf8(s); }

struct RecipeTableTest : ::testing::Test, gametest::CraftingWorld {
    RecipeTableTest()
    {
        // A stackable stand-in for every class the tables name.
        auto standIn = [this](const char16_t* name) {
            if (name && !gameServer()->getEntityClassByName(CQelString(name, false)))
                makeGoods(name, true);
        };
        for (const SStartItemRow& row : startInventoryTable())
            standIn(row.className);
        for (const SRecipeRow& row : recipeTable()) {
            standIn(row.result);
            for (const SRecipeIngredient& ingredient : row.ingredients)
                standIn(ingredient.className);
        }
        before = gameServer()->getStartItemCount();
        gameServer()->createRecipes();
    }
    EntityClass* named(const char16_t* name) const { return gameServer()->getEntityClassByName(CQelString(name, false)); }
    ItemModul* recipeItem(const char16_t* name) const
    {
        auto* cls = asGameEntity(named(name));
        return cls ? cls->getItemModul() : nullptr;
    }
    std::string startName(int index) const
    {
        EntityClass* cls = gameServer()->getStartItem(before + index).first;
        return cls ? text(cls->getEntityName()) : "(null)";
    }
    static int conditions(ItemModul* item)
    {
        int count = 0;
        for (int i = 0; i < item->getItemVisibilityCount(); ++i)
            count += dynamic_cast<ItemAbilitiesCheck*>(item->getItemVisibility(i)) != nullptr;
        return count;
    }

    int before = 0;
};

TEST_F(RecipeTableTest, TheStartListGrowsBySixStartItemsAndTheRecipeItemsOfAllButThreeRows)
{
    ASSERT_EQ(gameServer()->getStartItemCount() - before, 130);
    const std::pair<const char*, int> start[] = {{"Item_PickaxeOld", 1}, {"Item_ShovelOld", 1}, {"Item_AxeOld", 1},
                                                 {"Voxel_Bed", 1},       {"Voxel_Torch", 4},    {"Voxel_Chest", 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(startName(i), start[i].first);
        EXPECT_EQ(gameServer()->getStartItem(before + i).second, start[i].second);
    }
    std::set<std::string> listed;
    for (int i = 6; i < 130; ++i) {
        EXPECT_EQ(gameServer()->getStartItem(before + i).second, 1);
        listed.insert(startName(i));
    }
    EXPECT_EQ(listed.size(), 124u);
    EXPECT_EQ(startName(6), "CobbleStone_Recipe");
    EXPECT_EQ(startName(129), "Voxel_StandingTorch_Recipe");
    // Arrows, bolts and the hand torch are made but not given.
    for (const char16_t* name : {u"Item_Arrow_Recipe", u"Item_Bolt_Recipe", u"Item_Torch_Recipe"}) {
        EXPECT_NE(recipeItem(name), nullptr) << text(CQelString(name, false));
        EXPECT_FALSE(listed.count(text(CQelString(name, false))));
    }
    // The bed, the torch and the chest are given and have their recipes.
    for (const char* name : {"Voxel_Bed_Recipe", "Voxel_Torch_Recipe", "Voxel_Chest_Recipe"})
        EXPECT_TRUE(listed.count(name)) << name;
}

TEST_F(RecipeTableTest, RecipeItemsCarryTheirRowsAndOnlyTheTwoTechnologyRowsACondition)
{
    // Row 123 names its recipe item, row 124 follows the rule.
    ItemModul* barrel = recipeItem(u"Voxel_Barrel_Recipe");
    ItemModul* barrelNew = recipeItem(u"Voxel_BarrelNew_Recipe");
    ASSERT_NE(barrel, nullptr);
    ASSERT_NE(barrelNew, nullptr);
    EXPECT_EQ(named(u"Voxel_Barrel1_Recipe"), nullptr);
    EXPECT_EQ(text(barrel->getRecipe()->getResult().getEntityClass()), "Voxel_Barrel1");
    EXPECT_EQ(text(barrel->getRecipe()->getTool()), "CONSTRUCTIONSET");
    EXPECT_EQ(text(barrelNew->getRecipe()->getTool()), "CONSTRUCTIONSET");

    int withCondition = 0;
    for (int i = 6; i < 130; ++i) {
        auto* cls = asGameEntity(gameServer()->getStartItem(before + i).first);
        ASSERT_NE(cls, nullptr);
        withCondition += conditions(cls->getItemModul()) > 0;
    }
    EXPECT_EQ(withCondition, 2);
    ItemModul* printer = recipeItem(u"Voxel_3DPrinter_Recipe");
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(conditions(barrelNew), 1);
    EXPECT_EQ(conditions(printer), 1);
    EXPECT_EQ(printer->getBuildingTechnologyLevel(), 1);
    EXPECT_NE(printer->getItemVisibility(printer->getItemVisibilityCount() - 1),
              barrelNew->getItemVisibility(barrelNew->getItemVisibilityCount() - 1))
        << "each its own condition";
    EXPECT_EQ(printer->getRecipe()->getExperiencePoints(), 500);

    // Planks, the stick and the construction set are made anywhere.
    for (const char16_t* name : {u"Planks_Recipe", u"Item_Stick_Recipe", u"Voxel_Construction_Set_Recipe"})
        EXPECT_TRUE(recipeItem(name)->getRecipe()->getTool().isEmpty()) << text(CQelString(name, false));
    // The largest yield.
    EXPECT_EQ(recipeItem(u"Item_Nail_Recipe")->getRecipe()->getResult().getCount(), 32);
    // Rows with the same station and ingredients stay recipes of their own.
    EXPECT_NE(recipeItem(u"GlassAqua_Recipe")->getRecipe(), recipeItem(u"GlassBlue_Recipe")->getRecipe());
}

TEST_F(RecipeTableTest, TheTableIsDeclaredOncePerServer)
{
    const int classes = gameServer()->getUserEntityClassCount();
    const int recipes = gameServer()->getItemsController()->getRecipeCount();
    testsupport::LogCapture log;
    gameServer()->createRecipes();
    EXPECT_EQ(log.countContaining("createRecipes"), 1);
    EXPECT_EQ(gameServer()->getStartItemCount() - before, 130);
    EXPECT_EQ(gameServer()->getUserEntityClassCount(), classes);
    EXPECT_EQ(gameServer()->getItemsController()->getRecipeCount(), recipes);
}

TEST_F(RecipeTableTest, ANewPlayerCraftsAtTheConstructionSetFromTheStartInventory)
{
    EntityInstance* e = spawnPlayer();
    // An entry without class (a mod's, say) is left out of the hand-out.
    gameServer()->addOnGameStart(nullptr, 3);
    {
        testsupport::LogCapture log;
        gameServer()->giveStartItems(e);
        EXPECT_EQ(log.countContaining("giveStartItems"), 1);
    }
    EXPECT_EQ(held(e, named(u"Voxel_Torch")), 4);
    EXPECT_EQ(held(e, named(u"Item_PickaxeOld")), 1);
    EntityClass* cobbleRecipe = named(u"CobbleStone_Recipe");
    ASSERT_NE(cobbleRecipe, nullptr);
    EXPECT_EQ(held(e, cobbleRecipe), 1);
    // Handed out again, nothing is given twice.
    gameServer()->giveStartItems(e);
    EXPECT_EQ(held(e, named(u"Voxel_Torch")), 4);

    EntityClass* stone = named(u"Stone");
    EntityClass* cobble = named(u"CobbleStone");
    stock(e, stone, 5);
    mine->setCraftingTool(e, CQelString(u"CONSTRUCTIONSET"));
    select(mine, e, cobbleRecipe);
    EXPECT_EQ(mine->getMaxCount(e), 5);
    EXPECT_EQ(text(mine->getResult(e)), "CobbleStone");
    mine->craftItem(e, 2);
    EXPECT_EQ(held(e, cobble), 8);
    EXPECT_EQ(held(e, stone), 3);

    // The stick is made anywhere and brings its experience points.
    EntityClass* stickRecipe = named(u"Item_Stick_Recipe");
    ASSERT_EQ(held(e, stickRecipe), 1);
    stock(e, named(u"WoodUser"), 40);
    const int experience = abilities.experience->getValueAsInt(e);
    select(mine, e, stickRecipe);
    EXPECT_EQ(mine->getMaxCount(e), 1) << "one at a time";
    mine->craftItem(e, 1);
    EXPECT_EQ(held(e, named(u"Item_Stick")), 1);
    EXPECT_EQ(held(e, named(u"WoodUser")), 8);
    EXPECT_EQ(abilities.experience->getValueAsInt(e) - experience, 20);

    // At a table the CobbleStone recipe is not shown, the bread's is.
    ItemEnvironment table;
    table.PlayerEntity = e;
    table.InventoryTool = CQelString(u"TABLE");
    auto* cobbleItem = asGameEntity(cobbleRecipe)->getItemModul();
    auto* breadItem = recipeItem(u"Item_Bread_Recipe");
    EXPECT_FALSE(cobbleItem->isItemVisible(e, table));
    EXPECT_TRUE(breadItem->isItemVisible(e, table));
    ItemEnvironment constructionSet = table;
    constructionSet.InventoryTool = CQelString(u"CONSTRUCTIONSET");
    EXPECT_TRUE(cobbleItem->isItemVisible(e, constructionSet));
}

} // namespace
