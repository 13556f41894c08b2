// Recipe items built from the recipe table's arguments and from a mod's
// record: the class, its item module and visibility rules, the recipe the
// crafting grids find, the ingredient list read back by Python's HTML
// parser, the weight check line against the C library's "%g", and the
// recipes that are refused before anything is made.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ItemAtlasLayout.h"
#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "item/ItemInfo.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "item/ItemVisibility.h"
#include "item/ItemsController.h"
#include "server/EntityFactory.h"
#include "support/HtmlReading.h"
#include "support/ItemClassWorld.h"
#include "system/DecimalCommaLocale.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

std::string text(const CQelString& s) { return toUtf8(s); }

// GoogleTest builds a new fixture for each test, so every test declares its own goods first. A
// recipe can only name a result and ingredients that already exist as classes with an item module.
struct RecipeItemsTest : ::testing::Test, gametest::ItemClassWorld {
    // A plain item of that class name, shown as the item name.
    GameEntity* goods(const char16_t* name, float weight, const char16_t* itemName = nullptr, int iconMode = 0)
    {
        // The icon name "Bread" is given to every item made here. The first test relies on it when
        // it expects "Bread" as the secondary icon of the recipe item.
        GameEntity* cls = items()->createSimpleInventoryItem(CQelString(name, false),
                                                             CQelString(itemName ? itemName : name, false), u"",
                                                             u"Bread", 1, u"", weight, 1, 0, nullptr);
        cls->getItemModul()->setItem_Icon_Mode(iconMode);
        return cls;
    }
    // The recipe item of the result from up to three pairs, the rest empty.
    GameEntity* recipeOf(const char16_t* result, int resultCount, const CQelString& a, int countA,
                         const CQelString& b = CQelString(), int countB = 0, const CQelString& c = CQelString(),
                         int countC = 0, const CReferenceGrowList<ItemVisible>* visible = nullptr)
    {
        // The creation call takes eight name and count pairs. Three come from the caller, and this
        // empty name with count 0 fills the other five.
        const CQelString none;
        // The fixed arguments return in the first test's expectations: "Workbench" as the tool,
        // true as single craft only, 7 as the list position and 5 as the experience points.
        return items()->createRecipeClass(CQelString(result, false), resultCount, u"Workbench", true, 7, visible, 5,
                                          a, countA, b, countB, c, countC, none, 0, none, 0, none, 0, none, 0, none,
                                          0);
    }
    static std::string description(GameEntity* cls) { return text(cls->getItemModul()->getItemDescription()); }
    // Flattens the recipe row by row, left to right, into class name and count. Expected lists
    // must follow that order. Empty cells would show up as entries too, so a match also proves
    // that the recipe has no gaps.
    static std::vector<std::pair<std::string, int>> cells(const COstrelRecipe* recipe)
    {
        std::vector<std::pair<std::string, int>> out;
        for (int y = 0; y < recipe->getHeight(); ++y)
            for (int x = 0; x < recipe->getWidth(); ++x)
                out.emplace_back(text(recipe->getCell(x, y).getEntityClass()), recipe->getCell(x, y).getCount());
        return out;
    }
    // Counts the names the server knows, apart from the classes themselves. The refusal test uses
    // it to notice a failed lookup that leaves a new name behind.
    int classNames() const { return static_cast<int>(server->getEntityClassNames().size()); }
};

TEST_F(RecipeItemsTest, TheRecipeItemOfAResultHoldsItsRecipeAndListsItsIngredients)
{
    goods(u"Planks", 0.5f);
    goods(u"Sticks", 0.25f);
    // The class name and the shown name differ on purpose. Recipe data and the new class name must
    // use "Table", while the item name, the description and the log line must use "Wooden table".
    GameEntity* table = goods(u"Table", 1.0f, u"Wooden table");
    testsupport::LogCapture log;
    // The middle pair is empty. It must vanish without a log line, and the sticks must move up
    // next to the planks instead of leaving a hole in the recipe.
    GameEntity* cls = recipeOf(u"Table", 2, u"Planks", 1, CQelString(), 0, u"Sticks", 1);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(text(cls->getEntityName()), "Table_Recipe");
    EXPECT_EQ(server->getEntityClassByName(u"Table_Recipe"), cls);
    EXPECT_EQ(cls->getClassDescription(), items()->getClassGroup(Server::groupItems));
    EXPECT_TRUE(cls->isCompiled());
    EXPECT_TRUE(cls->isPrecached());
    EXPECT_EQ(items()->getUserEntityClass(items()->getUserEntityClassCount() - 1), cls);
    // The server finds the new class by name, but the entity factory does not. Code that needs a
    // recipe class has to ask the server.
    EXPECT_EQ(items()->getEntityFactory()->findEntityClass(u"Table_Recipe"), nullptr);
    // Only the weight check speaks: 0.75 of ingredients for 2 of tables.
    EXPECT_EQ(log.lines, std::vector<std::string>{"ERROR: Recipe(Wooden table): 0.75 to 2"});

    ItemModul* item = cls->getItemModul();
    COstrelRecipe* recipe = item->getRecipe();
    // An assertion that ends the test, because the lines below dereference the recipe.
    ASSERT_NE(recipe, nullptr);
    EXPECT_EQ(cells(recipe), (std::vector<std::pair<std::string, int>>{{"Planks", 1}, {"Sticks", 1}}));
    EXPECT_EQ(text(recipe->getResult().getEntityClass()), "Table");
    EXPECT_EQ(recipe->getResult().getCount(), 2);
    EXPECT_EQ(text(recipe->getTool()), "Workbench");
    EXPECT_TRUE(recipe->getOnlySingleCraft());
    EXPECT_EQ(recipe->getExperiencePoints(), 5);
    EXPECT_EQ(description(cls),
              "Ingredients: <br><ul><li>Planks: 1</li><li>Sticks: 1</li></ul><hr>Wooden table -> 2");

    EXPECT_EQ(text(item->getItemName()), "Wooden table Recipe");
    EXPECT_EQ(text(item->getItem_Icon_Primary()), "RecipeOld");
    EXPECT_EQ(text(item->getBitmapFileName()), "hud/ozeitems1.png");
    int recipeIcon = 0;
    // Looks up the atlas index by icon name, so the expected rectangle follows the atlas when its
    // layout changes. The bound stops at the last icon, which keeps the index inside the table
    // even if the name is absent.
    while (recipeIcon < itematlas::iconCount() - 1 && std::string(itematlas::kIcons[recipeIcon].name) != "RecipeOld")
        ++recipeIcon;
    const itematlas::Bounds b = itematlas::bounds(recipeIcon);
    EXPECT_EQ(item->getBitmapRect(), CRect(float(b.minX), float(b.minY), float(b.maxX), float(b.maxY)));
    EXPECT_EQ(text(item->getItem_Icon_Secondary()), "Bread");
    // The second picture is cut from the same rectangle as the result's own icon, so the recipe
    // item shows what it makes.
    EXPECT_EQ(item->getBitmapRectSecondary(), table->getItemModul()->getBitmapRect());
    EXPECT_EQ(item->getItem_Icon_Mode(), ItemModul::icRecipe);
    EXPECT_FALSE(item->getUseAble());
    EXPECT_TRUE(item->getGroupAble());
    EXPECT_EQ(item->getPriority(), 1);
    EXPECT_EQ(item->getListPosition(), 7);
    EXPECT_EQ(item->getGravityModifierLevelValue(nullptr), 4);
    EXPECT_EQ(item->getInventoryMode(), 1);
    // The recipe item weighs nothing itself. The 0.75 of its ingredients counts in the weight
    // check only.
    EXPECT_EQ(item->getWeight(), 0);
    EXPECT_EQ(item->getCost(), 0);

    // The crafting grids find it.
    COstrelRecipe grid(3, 3);
    // The pattern lies one column and one row away from the grid's corner. The search must still
    // match it and report that offset, changing x and y from 0 to 1. The cells carry a count of 0,
    // so the match cannot depend on amounts being present in the grid.
    grid.setCell(1, 1, TOstrelOneElement(CQelString(u"Planks"), 0));
    grid.setCell(2, 1, TOstrelOneElement(CQelString(u"Sticks"), 0));
    int x = 0, y = 0;
    EXPECT_EQ(items()->getItemsController()->findRecipe(grid, x, y), recipe);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

TEST_F(RecipeItemsTest, TheCallersVisibilityRulesFollowTheThreeOfEveryRecipe)
{
    goods(u"Planks", 1);
    goods(u"Door", 1);
    CReferenceGrowList<ItemVisible> extra;
    qel_refptr<ItemAbilitiesCheck> level(new ItemAbilitiesCheck(u"gameabilities_Building_Technology", 2));
    qel_refptr<ItemAbilitiesCheck> skill(new ItemAbilitiesCheck(u"gameabilities_strength", 1));
    // The order of insertion matters: the rules are expected at positions 3 and 4 in just this
    // order.
    extra.pushBack(level.get());
    extra.pushBack(skill.get());
    GameEntity* cls = recipeOf(u"Door", 1, u"Planks", 6, CQelString(), 0, CQelString(), 0, &extra);
    ASSERT_NE(cls, nullptr);
    ItemModul* item = cls->getItemModul();
    // Stops the test on a wrong count, since positions 0 to 4 are read next.
    ASSERT_EQ(item->getItemVisibilityCount(), 5);
    EXPECT_NE(dynamic_cast<ItemNoTrade*>(item->getItemVisibility(0)), nullptr);
    EXPECT_NE(dynamic_cast<ItemCheckInventoryTool*>(item->getItemVisibility(1)), nullptr);
    EXPECT_NE(dynamic_cast<ItemCheckInventoryMode*>(item->getItemVisibility(2)), nullptr);
    // Compares pointers, so the item must hold the caller's own rule object and not a copy. A rule
    // passed to several recipes would therefore be shared by them.
    EXPECT_EQ(item->getItemVisibility(3), level.get());
    EXPECT_EQ(item->getItemVisibility(4), skill.get());
    EXPECT_EQ(level->getRefCount(), 3); // ours, the caller's list, the item
    EXPECT_FALSE(item->allowTrade());
    // The 2 is the value given to the building technology rule. The strength rule with its 1 must
    // not influence this level.
    EXPECT_EQ(item->getBuildingTechnologyLevel(), 2);
}

// Amounts of block items (counted in voxels, 64 a block) read as the units
// the recipe's result and the inventory count, like every other amount.
TEST_F(RecipeItemsTest, AmountsInRecipeUnitsAndEscapedNamesInAListAParserReads)
{
    // Coal is the block item here, and salt with the same amount is the ordinary one. Dividing by
    // 64 would turn coal's 130 into about 2, so equal numbers in the list show that no conversion
    // takes place.
    goods(u"Coal", 0.1f, u"Coal", ItemModul::icNormal64);
    goods(u"Salt", 0.1f, u"<b>Salt & Pepper</b>");
    goods(u"Pot", 0.1f, u"Pot");
    GameEntity* cls = recipeOf(u"Pot", 1, u"Coal", 130, u"Salt", 130);
    ASSERT_NE(cls, nullptr);
    const std::string page = description(cls);
    EXPECT_EQ(page, "Ingredients: <br><ul><li>Coal: 130</li><li>&lt;b&gt;Salt &amp; Pepper&lt;/b&gt;: 130</li></ul>"
                    "<hr>Pot -> 1");
    // Reading the page back shows that the escaping works for a real parser. An unescaped name
    // would be taken as a bold tag, and its angle brackets would be missing from the item text.
    EXPECT_EQ(gametest::readHtml(page),
              "tables 0\nlists 1\ntext Ingredients:\nitem Coal: 130\nitem <b>Salt & Pepper</b>: 130\ntext Pot -> 1\n");
}

TEST_F(RecipeItemsTest, TheWeightCheckPrintsLikeTheCLibrarysG)
{
    struct Row {
        float ingredient;
        int count;
        float result;
        int resultCount;
        bool logged;
    };
    // Equal weights stay silent, as in 0.5 x 2 against 1. Ingredients far lighter than the result
    // are logged, including ingredients that weigh 0. The last row gives 7.5e-05 to 7.5e+07, so
    // both exponent forms of "%g" are covered.
    const Row rows[] = {{0.5f, 2, 1.0f, 1, false}, {1234567, 1, 1234567, 1, false}, {0.01f, 1, 0.4f, 1, true},
                        {0.4f, 1, 1234567, 1, true}, {0, 1, 0.01f, 1, true},       {2.5e-5f, 3, 3.75e7f, 2, true}};
    std::vector<std::string> expected;
    char a[32], b[32];
    for (const Row& r : rows) {
        // The expected texts are made before the decimal comma locale is switched on. snprintf
        // follows the locale, so made later they would read "0,01" and no longer describe the
        // wanted output.
        std::snprintf(a, sizeof a, "%g", static_cast<double>(r.ingredient * static_cast<float>(r.count)));
        std::snprintf(b, sizeof b, "%g", static_cast<double>(r.result * static_cast<float>(r.resultCount)));
        if (r.logged)
            expected.push_back(std::string("ERROR: Recipe(Result): ") + a + " to " + b);
    }
    // Pins two of the computed texts to literals, so the expectation does not rest on snprintf
    // alone. The second shows the rounding to six digits: 1234567 becomes 1.23457e+06.
    ASSERT_EQ(expected[0], "ERROR: Recipe(Result): 0.01 to 0.4");
    ASSERT_EQ(expected[1], "ERROR: Recipe(Result): 0.4 to 1.23457e+06");

    // From here to the end of the test the locale writes a decimal comma, and the log must still
    // use a point. Without such a locale the check would prove nothing, so the test fails at the
    // next line.
    testsupport::DecimalCommaScope comma;
    ASSERT_TRUE(comma.active()) << testsupport::decimalCommaMissing;
    testsupport::LogCapture log;
    int index = 0;
    for (const Row& r : rows) {
        // The number keeps the class names apart, because a second recipe class of the same name
        // is refused. The shown name stays "Result" for all rows, which is why the expected lines
        // carry no number.
        const std::string n = std::to_string(index++);
        const CQelString ingredient = fromUtf8("Part" + n), result = fromUtf8("Result" + n);
        goods(ingredient.c_str(), r.ingredient);
        goods(result.c_str(), r.result, u"Result");
        EXPECT_NE(recipeOf(result.c_str(), r.resultCount, ingredient, r.count), nullptr) << "made all the same";
    }
    // Comparing the whole list also catches a line logged for a row that should be silent, and
    // lines in the wrong order.
    EXPECT_EQ(log.lines, expected);
}

TEST_F(RecipeItemsTest, AModsRecipeGrantsNoExperienceAndNamesItsStation)
{
    goods(u"Iron", 2);
    goods(u"Knife", 1, u"Knife");
    TOstrelRecipeInfo info;
    // The defaults are checked before anything is set, since a mod may leave these fields alone.
    // The position of 100 is expected again on the finished item.
    EXPECT_EQ(info.ListPosition, 100);
    EXPECT_FALSE(info.UseAble);
    EXPECT_EQ(info.ResultCount, 1);
    info.Name = u"Mod_KnifeRecipe";
    info.PublicName = u"How to make a knife";
    // The trailing space is needed: the ingredient list is appended directly, giving "Sharp.
    // Ingredients:".
    info.Description = u"Sharp. ";
    info.ResultEntity = u"Knife";
    info.Icon1XMLName = u"RecipeOld";
    // No class named "!Anvil" is declared, yet the recipe is accepted and keeps it as a cell. A
    // plain unknown name such as "Nails" is refused in the last test.
    info.addIngredient(u"!Anvil", 1);
    info.addIngredient(u"Iron", 1);
    testsupport::LogCapture log;
    GameEntity* cls = items()->ostrel_createRecipe(info);
    ASSERT_NE(cls, nullptr);
    // The streamed front() is only evaluated when the check fails, which means the list has an
    // entry by then.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front(); // the station weighs nothing
    ItemModul* item = cls->getItemModul();
    EXPECT_EQ(item->getRecipe()->getExperiencePoints(), 0);
    EXPECT_EQ(cells(item->getRecipe()), (std::vector<std::pair<std::string, int>>{{"!Anvil", 1}, {"Iron", 1}}));
    EXPECT_EQ(text(item->getItemName()), "How to make a knife");
    EXPECT_EQ(item->getListPosition(), 100);
    EXPECT_EQ(description(cls), "Sharp. Ingredients: <br><ul><li>!Anvil: 1</li><li>Iron: 1</li></ul><hr>Knife -> 1");
    EXPECT_EQ(items()->getItemsController()->getRecipeCount(), 1);
}

TEST_F(RecipeItemsTest, PairsWithoutANameOrCountAreDroppedTheFirstOneToo)
{
    goods(u"Planks", 1);
    goods(u"Box", 1);
    testsupport::LogCapture log;
    // The first pair has a name but count 0, so it is dropped with a log line. The second pair
    // then becomes the only cell. A pair with neither name nor count, as in the first test, is
    // dropped silently.
    GameEntity* cls = recipeOf(u"Box", 1, u"Planks", 0, u"Planks", 2);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cells(cls->getItemModul()->getRecipe()), (std::vector<std::pair<std::string, int>>{{"Planks", 2}}));
    EXPECT_EQ(log.lines, std::vector<std::string>{"ostrel_createRecipe(Box_Recipe): the ingredient \"Planks\" x 0 is "
                                                  "dropped"});
}

TEST_F(RecipeItemsTest, RefusedRecipesMakeNoClassAndTellWhy)
{
    goods(u"Planks", 1);
    goods(u"Chair", 1);
    goods(u"Bench", 1);
    makeGameClass(u"Plain"); // a class without item module
    // This recipe must succeed, because the last case needs an existing Chair_Recipe to collide
    // with.
    ASSERT_NE(recipeOf(u"Chair", 1, u"Planks", 4), nullptr);
    testsupport::MessageBoxCapture boxes;
    // The four totals are taken after the chair recipe and before the cases, so any difference at
    // the end comes from a refused recipe.
    const int names = classNames();
    const int tracked = server->getEntityClassCount();
    const int users = items()->getUserEntityClassCount();
    const int recipes = items()->getItemsController()->getRecipeCount();
    TOstrelRecipeInfo empty;
    empty.Name = u"Mod_Empty";
    empty.ResultEntity = u"Bench";
    // The copy keeps "Bench" as a valid result, so the number of ingredients is the only reason to
    // refuse it.
    TOstrelRecipeInfo huge = empty;
    huge.Name = u"Mod_Huge";
    // The "<=" adds one ingredient more than fits: with a limit of 4096 cells the loop runs 4097
    // times, the number the log line names.
    for (int i = 0; i <= COstrelRecipe::kMaxCells; ++i)
        huge.addIngredient(u"Planks", 1);
    TOstrelRecipeInfo noResult = empty;
    noResult.Name = u"Mod_Nothing";
    // A valid ingredient is added so that the result count of 0 is the only thing wrong.
    noResult.addIngredient(u"Planks", 1);
    noResult.ResultCount = 0;
    struct Case {
        const char* what;
        // The creation is kept as a callable so that it runs inside the loop, after that case's
        // log capture has started.
        std::function<GameEntity*()> make;
        std::vector<std::string> lines;
    };
    // Several cases share the result "Bench". That works only while each one is refused; a
    // Bench_Recipe made by mistake would make the later ones report a duplicate name. The zero and
    // negative counts give two lines: the pair is dropped first, then no ingredient is left.
    const Case cases[] = {
        {"an unknown result", [&] { return recipeOf(u"Ghost", 1, u"Planks", 1); },
         {"ostrel_createRecipe(Ghost_Recipe): the result Ghost names no class; nothing built"}},
        {"a result without item module", [&] { return recipeOf(u"Plain", 1, u"Planks", 1); },
         {"ostrel_createRecipe(Plain_Recipe): the result Plain has no item module; nothing built"}},
        {"an unknown ingredient", [&] { return recipeOf(u"Bench", 1, u"Planks", 1, u"Nails", 3); },
         {"ostrel_createRecipe(Bench_Recipe): the ingredient Nails names no class; nothing built"}},
        {"an ingredient without item module", [&] { return recipeOf(u"Bench", 1, u"Plain", 1); },
         {"ostrel_createRecipe(Bench_Recipe): the ingredient Plain has no item module; nothing built"}},
        {"count 0", [&] { return recipeOf(u"Bench", 1, u"Planks", 0); },
         {"ostrel_createRecipe(Bench_Recipe): the ingredient \"Planks\" x 0 is dropped",
          "ostrel_createRecipe(Bench_Recipe): 0 ingredients (1 to 4096 make a recipe); nothing built"}},
        {"count -1", [&] { return recipeOf(u"Bench", 1, u"Planks", -1); },
         {"ostrel_createRecipe(Bench_Recipe): the ingredient \"Planks\" x -1 is dropped",
          "ostrel_createRecipe(Bench_Recipe): 0 ingredients (1 to 4096 make a recipe); nothing built"}},
        {"an empty recipe", [&] { return items()->ostrel_createRecipe(empty); },
         {"ostrel_createRecipe(Mod_Empty): 0 ingredients (1 to 4096 make a recipe); nothing built"}},
        {"more ingredients than a recipe holds", [&] { return items()->ostrel_createRecipe(huge); },
         {"ostrel_createRecipe(Mod_Huge): 4097 ingredients (1 to 4096 make a recipe); nothing built"}},
        {"a result count of 0", [&] { return items()->ostrel_createRecipe(noResult); },
         {"ostrel_createRecipe(Mod_Nothing): a result count of 0 makes nothing; nothing built"}},
        {"a second recipe of one result", [&] { return recipeOf(u"Chair", 1, u"Planks", 2); },
         {"ostrel_createRecipe: there is already a class named Chair_Recipe; nothing built"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so lines from an earlier case cannot mix with the ones
        // compared here.
        testsupport::LogCapture log;
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_EQ(log.lines, c.lines);
    }
    EXPECT_EQ(boxes.boxes, 0);
    EXPECT_EQ(classNames(), names) << "looking up names enters none";
    EXPECT_EQ(server->getEntityClassCount(), tracked);
    EXPECT_EQ(items()->getUserEntityClassCount(), users);
    EXPECT_EQ(items()->getItemsController()->getRecipeCount(), recipes);
}

} // namespace
