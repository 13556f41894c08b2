/*
 * Checks crafting from the bottom up: recipes and how they match a grid, crafting through the HUD
 * inventory, and then the inventory grid that puts the two together. The matching is compared with
 * a plain rewrite of its steps on random grids as well as with hand-made cases. The HUD tests
 * share a fixture whose recipe turns two planks and one stick into four tables, and players come
 * from start(), which stocks them and selects the recipe item. Grid tests build on that fixture
 * and follow a fixed order: make the grid, add recipes to the server's items controller, start a
 * player, set cells, recalculate, then read results.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "hud/CraftingRules.h"
#include "hud/HUDInventory.h"
#include "hud/HUDInventoryEvents.h"
#include "hud/HUDInventoryGrid.h"
#include "hud/HUDInventoryGridEvents.h"
#include "io/NodeItem.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "item/ItemsController.h"
#include "support/CraftingWorld.h"
#include "support/FiringLog.h"
#include "support/RecordingHUDBridge.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

namespace {

using namespace QelGame;
using gametest::CraftingWorld;

std::string text(const CQelString& s) { return toUtf8(s); }

// Flattens a tally into a list in the tally's own iteration order, so one comparison covers names,
// counts and order, and an unexpected extra entry fails as well.
std::vector<std::pair<std::string, int>> entries(const IngredientTally& tally)
{
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [name, count] : tally)
        out.emplace_back(text(name), count);
    return out;
}

// ---- recipes and their matching

TEST(RecipeTest, TheTallyAddsCellsOfOneNameAndSkipsEmptyCells)
{
    // Four cells fill the 2 x 2 recipe row after row. The two Planks cells add up to 2, and the
    // nameless cell leaves no entry although its count is 5.
    qel_refptr<COstrelRecipe> table =
        CraftingWorld::recipe(2, 2, {{u"Planks", 1}, {u"Sticks", 1}, {u"Planks", 1}, {nullptr, 5}}, u"Table");
    IngredientTally tally;
    table->collectIngredients(tally);
    EXPECT_EQ(entries(tally), (std::vector<std::pair<std::string, int>>{{"Planks", 2}, {"Sticks", 1}}));

    qel_refptr<COstrelRecipe> more = CraftingWorld::recipe(2, 1, {{u"Planks", 2}, {u"Planks", 3}}, u"X");
    // Collecting adds to what the tally already holds instead of starting afresh: 1 held plus 2
    // and 3 from the cells gives 6.
    IngredientTally held{{CQelString(u"Planks"), 1}};
    more->collectIngredients(held);
    EXPECT_EQ(entries(held), (std::vector<std::pair<std::string, int>>{{"Planks", 6}}));

    // The plain int sum of these two cells would overflow, which is undefined behaviour in C++.
    // The tally has to stop at INT_MAX.
    qel_refptr<COstrelRecipe> huge = CraftingWorld::recipe(2, 1, {{u"Ore", INT_MAX}, {u"Ore", INT_MAX}}, u"X");
    IngredientTally capped;
    huge->collectIngredients(capped);
    EXPECT_EQ(capped[CQelString(u"Ore")], INT_MAX);

    // The one-argument constructor makes a single row of that width. Its cells start with an empty
    // name but a count of 1, so emptiness is a matter of the name and not of the count.
    COstrelRecipe fresh(3);
    EXPECT_EQ(fresh.getWidth(), 3);
    EXPECT_EQ(fresh.getHeight(), 1);
    EXPECT_EQ(fresh.getCell(2, 0).getCount(), 1);
    EXPECT_TRUE(fresh.getCell(2, 0).getEntityClass().isEmpty());
    EXPECT_EQ(fresh.getResult().getCount(), 1);
    EXPECT_TRUE(fresh.getTool().isEmpty());
    EXPECT_FALSE(fresh.getOnlySingleCraft());
    EXPECT_EQ(fresh.getExperiencePoints(), 0);
    EXPECT_FALSE(table->containsElement(CQelString()));
    EXPECT_TRUE(table->containsElement(CQelString(u"Sticks")));
    // Out of the grid: an empty cell that takes no writes, each refused
    // write logged.
    testsupport::LogCapture log;
    // Column 3 is one past the end of a row of three. The four refused writes are split evenly
    // between setCell and setData, and each method logs under its own name, which is why the
    // counts below are 2 and 2.
    fresh.setCell(3, 0, TOstrelOneElement(CQelString(u"Stone"), 1));
    fresh.setCell(0, -1, TOstrelOneElement(CQelString(u"Stone"), 1));
    fresh.setData(-1, TOstrelOneElement(CQelString(u"Stone"), 1));
    fresh.setData(3, TOstrelOneElement(CQelString(u"Stone"), 1));
    EXPECT_FALSE(fresh.containsElement(CQelString(u"Stone")));
    EXPECT_EQ(log.countStartingWith("COstrelRecipe::setCell: "), 2);
    EXPECT_EQ(log.countStartingWith("COstrelRecipe::setData: "), 2);
    EXPECT_TRUE(log.contains("index 3 lies outside the 3 x 1 grid"));
}

TEST(RecipeTest, RefusedSizesGiveRecipesThatNeverMatch)
{
    struct Case {
        int width, height;
        bool refused;
    };
    // 65536 x 65536 is 2 to the power of 32, which comes out as 0 when cut to 32 bits, so a limit
    // checked on such a product would let it through. One cell more than kMaxCells is refused,
    // while 64 x 64 and the cell-less 0 x 1 are accepted.
    const Case cases[] = {{-1, 1, true},       {2, -3, true},     {INT_MIN, INT_MIN, true}, {65536, 65536, true},
                          {COstrelRecipe::kMaxCells + 1, 1, true}, {64, 64, false},         {0, 1, false}};
    COstrelRecipe grid(3, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The capture is made anew in each round, so the count below belongs to this one size.
        testsupport::LogCapture log;
        COstrelRecipe r(c.width, c.height);
        EXPECT_EQ(r.isSizeValid(), !c.refused);
        EXPECT_EQ(log.countStartingWith("COstrelRecipe: the size "), c.refused ? 1 : 0);
        if (!c.refused)
            continue;
        EXPECT_EQ(r.getWidth(), 0);
        EXPECT_EQ(r.getHeight(), 0);
        // A refused recipe has no cells, so even index 0 takes no write and the tally after it
        // stays empty.
        r.setData(0, TOstrelOneElement(CQelString(u"Stone"), 1));
        IngredientTally tally;
        r.collectIngredients(tally);
        EXPECT_TRUE(tally.empty());
        // -7 is a value no match can produce, so finding it afterwards shows that a refused match
        // leaves both outputs untouched. The refused recipe is tried in both roles, as the recipe
        // sought and as the grid searched.
        int x = -7, y = -7;
        EXPECT_FALSE(grid.matchesRecipe(r, x, y));
        EXPECT_FALSE(r.matchesRecipe(COstrelRecipe(0, 0), x, y));
        EXPECT_EQ(x, -7);
        EXPECT_EQ(y, -7);
    }
    // A recipe without cells would lie in every grid: it matches none, and
    // so cannot hide the recipes registered after it.
    COstrelRecipe none(0);
    int x = -7, y = -7;
    EXPECT_FALSE(grid.matchesRecipe(none, x, y));
    EXPECT_EQ(x, -7);
}

// The six steps of the match written out plainly over a table of names.
struct PlainGrid {
    int width, height;
    std::vector<std::string> cells; // row after row
    // Cells lie row after row, so in a grid 3 wide the cell (2, 1) has index 1 * 3 + 2 = 5. There
    // is no range check here; callers keep x and y inside the grid.
    const std::string& at(int x, int y) const { return cells[static_cast<size_t>(y * width + x)]; }
};

// Steps 2 and 3: the first occupied column (or row) before the limit, else
// the limit.
int plainAnchor(const PlainGrid& g, bool columns, int limit)
{
    // The limit is the last offset at which the recipe still fits, so it needs no look of its own.
    // With a grid 3 wide, a recipe 1 wide and a stone in column 2, the limit is 2: columns 0 and 1
    // are empty and the loop ends with 2.
    for (int i = 0; i < limit; ++i) {
        bool occupied = false;
        for (int j = 0; j < (columns ? g.height : g.width); ++j)
            occupied = occupied || !(columns ? g.at(i, j) : g.at(j, i)).empty();
        if (occupied)
            return i;
    }
    // This is also the answer for a limit of 0, when grid and recipe are equally wide or high: the
    // loop does not run and the anchor is 0.
    return limit;
}

// The outputs are written before the cells are compared, so a failed comparison still reports the
// anchor that was tried. A recipe too big for the grid is turned away earlier and leaves x and y
// as they were. The random test relies on both behaviours.
bool plainMatch(const PlainGrid& g, const PlainGrid& r, int& x, int& y)
{
    // Passing this check makes both limits below zero or more, which keeps the anchors and the
    // cell lookups inside the grid.
    if (r.width > g.width || r.height > g.height)
        return false;
    // Column and row are found independently over the whole grid, so the anchor cell itself may be
    // empty. Items at (0, 1) and (1, 0) in a large enough grid give the anchor (0, 0).
    const int x0 = plainAnchor(g, true, g.width - r.width);
    const int y0 = plainAnchor(g, false, g.height - r.height);
    x = x0;
    y = y0;
    // Just the cells under the recipe are compared. Items elsewhere in the grid do not prevent a
    // match.
    for (int k = 0; k < r.height; ++k)
        for (int l = 0; l < r.width; ++l)
            if (r.at(l, k) != g.at(x0 + l, y0 + k))
                return false;
    return true;
}

TEST(RecipeTest, MatchingAgreesWithThePlainStepsOnRandomGrids)
{
    // The generator has a fixed seed, so with the same standard library a failing round can be
    // repeated by its number.
    std::mt19937 random(130);
    // The empty name stands in twice to make gaps more common, and "Stone" and "stone" differ in
    // case alone, so a comparison that ignored case would disagree with the plain one.
    const char* names[] = {"", "", "Stone", "Planks", "stone"};
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto fill = [&](PlainGrid& plain, COstrelRecipe& recipe, int emptyBias) {
        for (int i = 0; i < plain.width * plain.height; ++i) {
            // Draws of 5 and above also give an empty cell. With a bias of 3 there are eight draws
            // and five of them are empty; recipes, with a bias of 0 to 2, are empty in 2 of 5 up
            // to 4 of 7 draws.
            const int n = pick(0, 4 + emptyBias);
            plain.cells.emplace_back(n < 5 ? names[n] : "");
            recipe.setData(i, TOstrelOneElement(fromUtf8(plain.cells.back()), 1));
        }
    };
    int matches = 0;
    for (int round = 0; round < 10000; ++round) {
        PlainGrid g{pick(1, 4), pick(1, 4), {}};
        PlainGrid r{pick(1, 4), pick(1, 4), {}};
        COstrelRecipe grid(g.width, g.height), recipe(r.width, r.height);
        fill(g, grid, 3);
        fill(r, recipe, round % 3);
        // Now and then the recipe is cut out of the grid, so that matches
        // are common.
        if (round % 4 == 0 && r.width <= g.width && r.height <= g.height) {
            int x = 0, y = 0;
            // The blank recipe serves to fetch the anchor: that depends on the grid's content and
            // the recipe's size, not on the recipe's cells. The returned verdict is ignored, and
            // the size check above guarantees that x and y are set.
            plainMatch(g, PlainGrid{r.width, r.height, std::vector<std::string>(r.cells.size())}, x, y);
            for (int k = 0; k < r.height; ++k)
                for (int l = 0; l < r.width; ++l) {
                    // The plain copy and the real recipe change together; if one were missed, the
                    // two matchers would be judging different recipes.
                    r.cells[static_cast<size_t>(k * r.width + l)] = g.at(x + l, y + k);
                    recipe.setCell(l, k, TOstrelOneElement(fromUtf8(g.at(x + l, y + k)), 1));
                }
        }
        // Both pairs start from the same value, so rounds refused for their size, where neither
        // matcher writes, still compare equal.
        int x = -1, y = -1, px = -1, py = -1;
        const bool ours = grid.matchesRecipe(recipe, x, y);
        const bool plain = plainMatch(g, r, px, py);
        ASSERT_EQ(ours, plain) << "round " << round;
        ASSERT_EQ(x, px) << "round " << round;
        ASSERT_EQ(y, py) << "round " << round;
        matches += ours;
    }
    // These bounds guard the test itself. If nearly all rounds matched, or hardly any did,
    // agreement between the two matchers would say little.
    EXPECT_GT(matches, 1000);
    EXPECT_LT(matches, 9000);
}

TEST(RecipeTest, AGridMatchesTheRecipeExactlyAtItsAnchor)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> stones; // grid cells (column, row) holding "Stone"
        int recipeWidth, recipeHeight;
        bool matches;
        int x, y;
    };
    // In the fourth case the columns have the limit 3 - 2 = 1 and column 0 is occupied, so x is 0;
    // row 0 is empty and row 1 is not, so y is 1. The cell (1, 1) is then empty where a stone is
    // needed: no match, yet the anchor (0, 1) is reported. In the last case 4 columns do not fit
    // into 3, and -7 stays.
    const Case cases[] = {
        {"one item in the far corner", {{2, 2}}, 1, 1, true, 2, 2},
        {"the first item anchors, the rest is not looked at", {{0, 0}, {2, 2}}, 1, 1, true, 0, 0},
        {"two stones side by side", {{1, 1}, {2, 1}}, 2, 1, true, 1, 1},
        {"an empty cell between the stones", {{0, 1}, {2, 1}}, 2, 1, false, 0, 1},
        {"a recipe wider than the grid", {{0, 0}}, 4, 1, false, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COstrelRecipe grid(3, 3);
        // The grid's stones have a count of 0 and the recipe's a count of 1. They match all the
        // same, because matching goes by name and leaves counts aside.
        for (auto [column, row] : c.stones)
            grid.setCell(column, row, TOstrelOneElement(CQelString(u"Stone"), 0));
        COstrelRecipe stones(c.recipeWidth, c.recipeHeight);
        for (int i = 0; i < c.recipeWidth * c.recipeHeight; ++i)
            stones.setData(i, TOstrelOneElement(CQelString(u"Stone"), 1));
        int x = -7, y = -7;
        EXPECT_EQ(grid.matchesRecipe(stones, x, y), c.matches);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // An empty recipe in an empty grid lies as far back as it fits.
    COstrelRecipe empty(3, 3), blank(2, 1);
    // No column or row is occupied, so both searches run to their limits: 3 - 2 = 1 for x and 3 -
    // 1 = 2 for y.
    int x = 0, y = 0;
    EXPECT_TRUE(empty.matchesRecipe(blank, x, y));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    // A recipe with an empty border cell needs the grid cell under it empty.
    qel_refptr<COstrelRecipe> bordered = CraftingWorld::recipe(2, 1, {{u"Stone", 1}, {nullptr, 1}}, u"X");
    COstrelRecipe full(2, 1);
    // Grid and recipe have the same size, so the anchor is (0, 0). The stone agrees, but Dirt lies
    // where the recipe has its empty cell, and that alone breaks the match.
    full.setCell(0, 0, TOstrelOneElement(CQelString(u"Stone"), 0));
    full.setCell(1, 0, TOstrelOneElement(CQelString(u"Dirt"), 0));
    EXPECT_FALSE(full.matchesRecipe(*bordered, x, y));
}

TEST(RecipeTest, TheControllerFindsTheFirstRegisteredMatch)
{
    qel_refptr<COstrelItemsController> controller(new COstrelItemsController());
    // The two recipes differ in count and result but not in the name in their cell. A single stone
    // therefore matches both, and the order of registration decides.
    qel_refptr<COstrelRecipe> first = CraftingWorld::recipe(1, 1, {{u"Stone", 1}}, u"A");
    qel_refptr<COstrelRecipe> second = CraftingWorld::recipe(1, 1, {{u"Stone", 2}}, u"B");
    EXPECT_EQ(controller->addRecipe(nullptr), nullptr);
    controller->addRecipe(first.get());
    controller->addRecipe(second.get());
    EXPECT_EQ(controller->getRecipeCount(), 3);
    EXPECT_EQ(first->getRefCount(), 2); // one of ours, one of the list
    COstrelRecipe grid(2, 2);
    // For a 1 x 1 recipe in a 2 x 2 grid both limits are 1. Column 0 and row 0 are empty, so the
    // anchor is (1, 1).
    grid.setCell(1, 1, TOstrelOneElement(CQelString(u"Stone"), 0));
    int x = 0, y = 0;
    EXPECT_EQ(controller->findRecipe(grid, x, y), first.get());
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    grid.setCell(1, 1, TOstrelOneElement(CQelString(u"Dirt"), 0));
    EXPECT_EQ(controller->findRecipe(grid, x, y), nullptr);
    // Letting go of the controller must also give back the reference its list held, which leaves
    // the test's own as the last one.
    controller = nullptr;
    EXPECT_EQ(first->getRefCount(), 1);
}

// ---- crafting through the HUD inventory

struct CraftingTest : ::testing::Test, CraftingWorld {
    // The recipe made here is the basis of most numbers in the tests that follow: one craft takes
    // 2 planks and 1 stick, gives 4 tables and is worth 50 experience points. The recipe item
    // refers to it, and a test can put another recipe into that item before it calls start().
    CraftingTest()
    {
        planks = makeGoods(u"Planks", true);
        sticks = makeGoods(u"Sticks", true);
        hammers = makeGoods(u"Hammer", true);
        tables = makeGoods(u"Table", true);
        table = recipe(3, 1, {{u"Planks", 1}, {u"Planks", 1}, {u"Sticks", 1}}, u"Table", 4);
        table->setExperiencePoints(50);
        tableRecipe = makeRecipeItem(u"TableRecipe", table.get());
    }
    // The player holding the recipe item, 7 planks and 5 sticks, with the
    // recipe item selected in "myinventory".
    EntityInstance* start(int planksHeld = 7, int sticksHeld = 5)
    {
        // With the default stock 7 planks allow 7 / 2 = 3 crafts and 5 sticks allow 5, so the
        // craftable count is 3. Every call spawns a further player, which lets one test compare
        // several stocks.
        EntityInstance* e = spawnPlayer();
        giveItem(e, tableRecipe);
        stock(e, planks, planksHeld);
        stock(e, sticks, sticksHeld);
        select(mine, e, tableRecipe);
        return e;
    }
    int experience(Entity* e) { return abilities.experience->getValueAsInt(e); }

    GameEntity* planks = nullptr;
    GameEntity* sticks = nullptr;
    GameEntity* hammers = nullptr;
    GameEntity* tables = nullptr;
    qel_refptr<COstrelRecipe> table;
    GameEntity* tableRecipe = nullptr;
};

TEST_F(CraftingTest, TheCraftableCountFollowsIngredientsToolAndSingleCraft)
{
    struct Case {
        const char* what;
        const char16_t* craftingTool;
        const char16_t* recipeTool;
        bool onlySingle;
        const char16_t* toolIngredient; // a fourth cell, "!" + name
        int hammersHeld;
        int maxCount;
    };
    // Planks and sticks allow 3 crafts in every row, so anything lower comes from the rule under
    // test. A recipe's tool blocks the craft when a different crafting tool is set, but not when
    // none is set. A "!" ingredient sets no limit if the crafting tool has its name; otherwise
    // held items count, and 2 hammers allow 2 crafts.
    const Case cases[] = {
        {"ingredients only", u"", u"", false, nullptr, 0, 3},
        {"only single craft", u"", u"", true, nullptr, 0, 1},
        {"another tool is set", u"forge", u"anvil", false, nullptr, 0, 0},
        {"no tool is set", u"", u"anvil", false, nullptr, 0, 3},
        {"the recipe's tool is set", u"anvil", u"anvil", false, nullptr, 0, 3},
        {"a tool ingredient met by the crafting tool", u"Hammer", u"", false, u"!Hammer", 0, 3},
        {"a tool ingredient counted as items", u"forge", u"", false, u"!Hammer", 2, 2},
        {"a tool ingredient not held", u"", u"", false, u"!Hammer", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null toolIngredient leaves the fourth cell empty, and empty cells ask for nothing. All
        // rows can therefore share one 4 x 1 shape.
        qel_refptr<COstrelRecipe> r = recipe(4, 1,
                                             {{u"Planks", 1}, {u"Planks", 1}, {u"Sticks", 1},
                                              {c.toolIngredient, 1}},
                                             u"Table");
        r->setTool(CQelString(c.recipeTool));
        r->setOnlySingleCraft(c.onlySingle);
        tableRecipe->getItemModul()->setRecipe(r.get());
        EntityInstance* e = start();
        stock(e, hammers, c.hammersHeld);
        mine->setCraftingTool(e, CQelString(c.craftingTool));
        // The recipe was selected inside start(), before the hammers and the crafting tool were
        // there, so the description has to be made again before the count is read.
        mine->updateDescription(e);
        EXPECT_EQ(mine->getMaxCount(e), c.maxCount);
        EXPECT_EQ(text(mine->getResult(e)), "Table");
        EXPECT_EQ(mine->getRecipeState(e, tableRecipe), c.maxCount > 0 ? 0 : 1);
    }
    EntityInstance* e = start();
    // State 0 goes with something craftable and 1 with nothing. No class at all and the player's
    // own class both give 1, while planks, which received no recipe here, give 0.
    EXPECT_EQ(mine->getRecipeState(e, nullptr), 1);
    EXPECT_EQ(mine->getRecipeState(e, player), 1);
    EXPECT_EQ(mine->getRecipeState(e, planks), 0);
}

TEST_F(CraftingTest, DescribingARecipeFiresTheSelectionSourceWithMinusOne)
{
    gametest::FiringLog log;
    log.watch(mine->getSelectionEventSource(), mine, "selection");
    EntityInstance* e = start();
    // start() has already selected the recipe item, so earlier firings are dropped. What remains
    // must come from the one call below.
    log.firings.clear();
    mine->updateDescription(e);
    ASSERT_EQ(log.firings.size(), 1u);
    EXPECT_EQ(log.firings[0].numbers, (std::vector<double>{-1}));
}

TEST_F(CraftingTest, CraftingAddsResultsRemovesIngredientsAndTellsTheBridges)
{
    EntityInstance* e = start();
    // The bridge is made after start(), so it cannot have recorded anything from the stocking and
    // selecting.
    gametest::RecordingHUDBridge bridge(mine);
    const int experienceBefore = experience(e);
    mine->craftItem(e, 3);
    // Three crafts give 3 * 4 = 12 tables and leave 7 - 3 * 2 = 1 plank and 5 - 3 = 2 sticks. The
    // experience is granted once for the call, 50 and not 150.
    EXPECT_EQ(held(e, tables), 12);
    EXPECT_EQ(held(e, planks), 1);
    EXPECT_EQ(held(e, sticks), 2);
    EXPECT_EQ(experience(e) - experienceBefore, 50);
    std::vector<std::pair<int, std::string>> notices;
    // The list is compared in order: the recipe item with 2, the result with 1, then the
    // ingredients with 0. Planks appear once although they fill two cells of the recipe.
    for (const gametest::HUDMessage& m : bridge.messages)
        if (m.type == 2500)
            notices.emplace_back(m.parameter, toUtf8(CQelString(m.text.c_str())));
    EXPECT_EQ(notices, (std::vector<std::pair<int, std::string>>{
                           {2, "TableRecipe"}, {1, "Table"}, {0, "Planks"}, {0, "Sticks"}}));
    // The description was made again: nothing more can be crafted.
    EXPECT_EQ(mine->getMaxCount(e), 0);
}

TEST_F(CraftingTest, BuildModeRemovesNothingAndIsNotLimitedByTheIngredients)
{
    // The player holds no ingredients, which would normally limit the craft to 0. In build mode
    // the full 3 * 4 = 12 tables arrive and the plank count does not fall below 0.
    EntityInstance* e = start(0, 0);
    e->setModifyFlags(QEL_MODIFYFLAGS_BUILD_MODE);
    mine->craftItem(e, 3);
    EXPECT_EQ(held(e, tables), 12);
    EXPECT_EQ(held(e, planks), 0);
}

TEST_F(CraftingTest, AnyCountFromAnEventCraftsOnlyWhatTheIngredientsAllow)
{
    EntityInstance* e = start();
    Event_HUDInventory_craftItem event;
    // The count in an event may be any number. It is cut down to the 3 crafts the stock allows,
    // and counts of 0 or less craft nothing.
    event.count = 1000000;
    event.call(*mine, e, nullptr);
    EXPECT_EQ(held(e, tables), 12);
    EXPECT_EQ(held(e, planks), 1);
    for (int count : {0, -5}) {
        mine->craftItem(e, count);
        EXPECT_EQ(held(e, tables), 12);
    }
    gametest::expectRegisteredEvent(168, "Event_HUDInventoryGrid_craftItem");
}

TEST_F(CraftingTest, CraftingRefusesWhatTheRulesDoNotAllow)
{
    struct Case {
        const char* what;
        std::vector<CraftingWorld::Cell> cells;
        int resultCount;
        const char16_t* recipeTool;
        bool buildMode;
        int count;
        int tablesAfter, planksAfter, hammersAfter;
    };
    // Without a limit from tools or names, the asked count of 2 is met from 7 planks. A need of 0
    // takes no part in the division, so 3 hammers limit the 5 asked crafts to 3 and the planks
    // stay at 7. In the last row INT_MAX / 2 * 3 does not fit an int, and the craft is refused as
    // a whole instead of being cut down.
    const Case cases[] = {
        {"another tool is set", {{u"Planks", 1}}, 1, u"anvil", false, 2, 0, 7, 3},
        {"a tool ingredient is never removed", {{u"Planks", 1}, {u"!Hammer", 1}}, 1, u"", false, 2, 2, 5, 3},
        {"a name that names no class limits to 0", {{u"Planks", 1}, {u"Ghost", 1}}, 1, u"", false, 2, 0, 7, 3},
        {"a name that names no class is skipped in build mode", {{u"Planks", 1}, {u"Ghost", 1}}, 1, u"", true, 2, 2,
         7, 3},
        {"a need of 0 sets no limit", {{u"Planks", 0}, {u"Hammer", 1}}, 1, u"", false, 5, 3, 7, 0},
        {"a result beyond the int range", {{u"Planks", 1}}, INT_MAX / 2, u"", true, 3, 0, 7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qel_refptr<COstrelRecipe> r(new COstrelRecipe(static_cast<int>(c.cells.size())));
        for (size_t i = 0; i < c.cells.size(); ++i)
            r->setData(static_cast<int>(i), TOstrelOneElement(CQelString(c.cells[i].first), c.cells[i].second));
        r->setResult(TOstrelOneElement(CQelString(u"Table"), c.resultCount));
        r->setTool(CQelString(c.recipeTool));
        tableRecipe->getItemModul()->setRecipe(r.get());
        EntityInstance* e = start();
        stock(e, hammers, 3);
        // Hammer as the crafting tool is what satisfies the "!Hammer" row. Rows whose recipe names
        // a tool get "forge" afterwards, which differs from their "anvil" and so blocks the craft.
        mine->setCraftingTool(e, CQelString(u"Hammer"));
        if (c.recipeTool[0])
            mine->setCraftingTool(e, CQelString(u"forge"));
        if (c.buildMode)
            e->setModifyFlags(QEL_MODIFYFLAGS_BUILD_MODE);
        mine->craftItem(e, c.count);
        EXPECT_EQ(held(e, tables), c.tablesAfter);
        EXPECT_EQ(held(e, planks), c.planksAfter);
        EXPECT_EQ(held(e, hammers), c.hammersAfter);
    }
}

TEST_F(CraftingTest, AutomaticCraftingAndActivationCraftUpToTheirLimits)
{
    EntityInstance* e = start();
    mine->automaticCraftItem(e, 64);
    EXPECT_EQ(held(e, tables), 12);

    // 200 planks allow 200 / 2 = 100 crafts and 100 sticks allow 100 as well. The activation below
    // still makes no more than 64 of them, giving 256 tables and leaving 100 - 64 = 36 sticks.
    EntityInstance* f = start(200, 100);
    EXPECT_EQ(mine->getMaxCount(f), 100);
    mine->selectItem(f, 0, 1);
    EXPECT_EQ(held(f, tables), 64 * 4);
    EXPECT_EQ(held(f, sticks), 36);

    // Nothing craftable: activation uses the recipe item instead.
    EntityInstance* g = start(0, 0);
    mine->selectItem(g, 0, 1);
    run(1);
    EXPECT_EQ(held(g, tables), 0);
}

TEST_F(CraftingTest, RecipesCraftWithoutAHUD)
{
    EntityInstance* e = start();
    // 10000 comes back when nothing limits the count, both for no recipe and for one whose cells
    // are all empty. A name that belongs to no class gives 0 instead.
    EXPECT_EQ(countRecipeCraftable(e, nullptr), 10000);
    EXPECT_EQ(countRecipeCraftable(e, table.get()), 3);
    COstrelRecipe nothing(2);
    EXPECT_EQ(countRecipeCraftable(e, &nothing), 10000);
    qel_refptr<COstrelRecipe> ghost = recipe(1, 1, {{u"Ghost", 1}}, u"Table");
    EXPECT_EQ(countRecipeCraftable(e, ghost.get()), 0);

    const int experienceBefore = experience(e);
    // The call without a recipe must change nothing: the totals after both calls are those of one
    // craft, 4 tables, 7 - 2 = 5 planks and 5 - 1 = 4 sticks.
    craftRecipe(e, nullptr, 1);
    craftRecipe(e, table.get(), 1);
    EXPECT_EQ(held(e, tables), 4);
    EXPECT_EQ(held(e, planks), 5);
    EXPECT_EQ(held(e, sticks), 4);
    EXPECT_EQ(experience(e) - experienceBefore, 50);

    e->setModifyFlags(QEL_MODIFYFLAGS_BUILD_MODE);
    // Build mode adds 2 * 4 = 8 tables to the 4 already held and takes no ingredients.
    craftRecipe(e, table.get(), 2);
    EXPECT_EQ(held(e, tables), 12);
    EXPECT_EQ(held(e, planks), 5);
}

// ---- the inventory grid

// The grids match against the recipes of their server's items controller,
// as in the game.
struct InventoryGridTest : CraftingTest {
    // The tests make their grids before they spawn a player. The second constructor argument is
    // null for all of them, and the recipes they find are the ones added through items().
    HUDInventoryGrid* makeGrid(int width, int height, bool counts, const char16_t* name = u"grid")
    {
        auto* grid = new HUDInventoryGrid(player, nullptr, width, height);
        grid->setName(CQelString(name));
        grid->setCountsEnabled(counts);
        player->registerModul(grid);
        return grid;
    }
    COstrelItemsController* items() { return gameServer()->getItemsController(); }
    std::vector<std::string> keysOf(HUDInventoryGrid* grid)
    {
        std::vector<std::string> keys;
        CNodeDescription* description = player->getStateDescription();
        // Keys are assigned to a grid by the start of their name, so two grids in one test need
        // names of which neither begins with the other.
        const std::string prefix = text(grid->getName());
        for (int i = 0; description && i < description->getItemCount(); ++i) {
            const std::string key = text(description->getItem(i)->getName());
            if (key.rfind(prefix, 0) == 0)
                keys.push_back(key.substr(prefix.size()));
        }
        return keys;
    }
};

TEST_F(InventoryGridTest, RegistersItsKeysColumnByColumn)
{
    HUDInventoryGrid* counted = makeGrid(2, 2, true, u"craftgrid");
    // With counts switched off the grid has no "_count" keys. Its cells still answer a count of 1,
    // and a cell outside answers 0 and an empty element.
    HUDInventoryGrid* hotbar = makeGrid(1, 2, false, u"hotbar");
    hotbar->setDefaultElement(CQelString(u"Item_PickaxeOld"));
    EntityInstance* e = spawnPlayer();
    EXPECT_EQ(keysOf(counted), (std::vector<std::string>{"workingid", "result", "maxcount", "item_0x0",
                                                         "item_0x0_count", "item_0x1", "item_0x1_count", "item_1x0",
                                                         "item_1x0_count", "item_1x1", "item_1x1_count"}));
    EXPECT_EQ(keysOf(hotbar), (std::vector<std::string>{"workingid", "result", "maxcount", "item_0x0", "item_0x1"}));
    EXPECT_EQ(text(hotbar->getElement(e, 0, 1)), "Item_PickaxeOld");
    EXPECT_EQ(counted->getElementCount(e, 1, 1), 1);
    EXPECT_EQ(hotbar->getElementCount(e, 0, 1), 1);
    EXPECT_EQ(hotbar->getElementCount(e, 5, 0), 0);
    EXPECT_TRUE(hotbar->getElement(e, -1, 0).isEmpty());
}

TEST_F(InventoryGridTest, AHotbarCellChangesOnlyTheCellAndTheWorkingId)
{
    HUDInventoryGrid* hotbar = makeGrid(1, 1, false);
    // The recipe would match the single cell, and the player holds enough planks for it. An empty
    // result and a count of 0 therefore come from the disabled counts and not from a lack of a
    // match.
    items()->addRecipe(recipe(1, 1, {{u"Planks", 1}}, u"Table").get());
    EntityInstance* e = start();
    hotbar->setElement(e, 0, 0, CQelString(u"Planks"));
    hotbar->setElement(e, 1, 0, CQelString(u"Sticks"));
    hotbar->recalculate(e);
    EXPECT_EQ(hotbar->getWorkingId(e), 2);
    EXPECT_EQ(text(hotbar->getElement00Source()->getValue(e)), "Planks");
    EXPECT_TRUE(hotbar->getCraftingResultSource()->getValue(e).isEmpty());
    EXPECT_EQ(hotbar->getMaxCount(e), 0);
    EXPECT_FALSE(hotbar->getCraftingSource()->getValue(e));
}

TEST_F(InventoryGridTest, RecalculatingShowsTheMatchedRecipeAndItsCounts)
{
    HUDInventoryGrid* grid = makeGrid(3, 3, true);
    qel_refptr<COstrelRecipe> fence = recipe(2, 1, {{u"Planks", 3}, {u"Sticks", 2}}, u"Table", 5);
    items()->addRecipe(fence.get());
    // 31 planks at 3 each allow 10 crafts, 9 sticks at 2 each allow 4, so "maxcount" becomes 4.
    // The cells set next lie in columns 1 and 2 of row 2, which is the recipe's anchor (1, 2).
    EntityInstance* e = start(31, 9);
    grid->setElement(e, 1, 2, CQelString(u"Planks"));
    grid->setElement(e, 2, 2, CQelString(u"Sticks"));
    grid->recalculate(e);
    EXPECT_EQ(grid->getWorkingId(e), 3);
    EXPECT_EQ(text(grid->getCraftingResultSource()->getValue(e)), "Table");
    EXPECT_EQ(grid->getMaxCount(e), 4);
    std::vector<int> counts;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            counts.push_back(grid->getElementCount(e, column, row));
    // The list runs column by column, so a cell has the index column * 3 + row. Planks at (1, 2)
    // stand at 5 with their need of 3, sticks at (2, 2) at 8 with 2, and cells outside the match
    // show 0.
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 0, 0, 3, 0, 0, 2}));

    // The grid's craft: count items (not times the result count), limited
    // to "maxcount".
    Event_HUDInventoryGrid_craftItem event;
    event.count = 50;
    event.call(*grid, e, nullptr);
    // The asked 50 is cut to 4, and the result count of 5 is not multiplied in. The ingredients
    // are still taken per craft: 31 - 4 * 3 = 19 planks and 9 - 4 * 2 = 1 stick.
    EXPECT_EQ(held(e, tables), 4);
    EXPECT_EQ(held(e, planks), 19);
    EXPECT_EQ(held(e, sticks), 1);

    // A gap between the two breaks the match.
    grid->setElement(e, 2, 2, CQelString());
    grid->setElement(e, 0, 2, CQelString(u"Sticks"));
    // This overwrites the sticks just placed in the same cell. After the remaining writes row 2
    // holds planks, a gap and sticks.
    grid->setElement(e, 0, 2, CQelString(u"Planks"));
    grid->setElement(e, 2, 2, CQelString(u"Sticks"));
    grid->setElement(e, 1, 2, CQelString());
    grid->recalculate(e);
    EXPECT_TRUE(grid->getResult(e).isEmpty());
    EXPECT_EQ(grid->getMaxCount(e), 0);
    EXPECT_EQ(grid->getElementCount(e, 0, 2), 0);
    // Without a matched recipe the craft does nothing, so the 4 tables from before are unchanged.
    grid->craftItem(e, 1);
    EXPECT_EQ(held(e, tables), 4);
}

TEST_F(InventoryGridTest, AGridWithoutAListOfItsOwnAsksTheServersItemsController)
{
    HUDInventoryGrid* grid = makeGrid(1, 1, true);
    items()->addRecipe(recipe(1, 1, {{u"Planks", 2}}, u"Table").get());
    EntityInstance* e = start();
    grid->setElement(e, 0, 0, CQelString(u"Planks"));
    grid->recalculate(e);
    EXPECT_EQ(text(grid->getResult(e)), "Table");
    EXPECT_EQ(grid->getMaxCount(e), 3);
}

TEST_F(InventoryGridTest, TheCraftingSourcesHaveTheirThresholds)
{
    HUDInventoryGrid* grid = makeGrid(1, 1, true);
    items()->addRecipe(recipe(1, 1, {{u"Planks", 1}}, u"Table").get());
    struct Case {
        int planksHeld;
        bool craft, craft10, craft100;
    };
    // The three sources turn true at craftable counts of 1, 10 and 100. The pairs 9 and 10 as well
    // as 99 and 100 sit on either side of a threshold, so a limit off by one would show.
    for (const Case& c : {Case{0, false, false, false}, Case{9, true, false, false}, Case{10, true, true, false},
                          Case{99, true, true, false}, Case{100, true, true, true}}) {
        SCOPED_TRACE(c.planksHeld);
        EntityInstance* e = start(c.planksHeld, 0);
        grid->setElement(e, 0, 0, CQelString(u"Planks"));
        grid->recalculate(e);
        EXPECT_EQ(grid->getCraftingSource()->getValue(e), c.craft);
        EXPECT_EQ(grid->getCrafting10Source()->getValue(e), c.craft10);
        EXPECT_EQ(grid->getCrafting100Source()->getValue(e), c.craft100);
    }
}

TEST_F(InventoryGridTest, ALoadedGridIsMatchedAgain)
{
    HUDInventoryGrid* grid = makeGrid(1, 1, true);
    items()->addRecipe(recipe(1, 1, {{u"Sticks", 1}}, u"Table").get());
    EntityInstance* e = start();
    grid->setElement(e, 0, 0, CQelString(u"Sticks"));
    // Setting a cell does not look for a recipe, so the count is still 0 here. afterLoad does the
    // matching and finds that 5 sticks allow 5 crafts.
    EXPECT_EQ(grid->getMaxCount(e), 0);
    grid->afterLoad(e);
    EXPECT_EQ(grid->getMaxCount(e), 5);
    EXPECT_EQ(text(grid->getResult(e)), "Table");
}

} // namespace
