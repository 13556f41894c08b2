// Crafting benchmark, against a reference in the same run:
//   recipe_states  the recipe state the inventory list shows in each of its
//                  300 lines (200 stacks of goods and 100 recipe items, each
//                  recipe 3 x 3 cells of goods), asked of the HUD inventory
//                  line by line, which builds each recipe's tally and looks
//                  its classes up by name, against the same states from
//                  tallies precomputed once per recipe (the classes already
//                  resolved, counted in the same inventory); the set-up
//                  checks that both give the same states, some 0, some 1
//   find_recipe    the items controller's findRecipe over 300 registered
//                  recipes (1 x 1 to 3 x 3) for 64 crafting grids of 3 x 3,
//                  half of them showing a recipe, against a hash table of
//                  the recipes by size and cells, asked once per recipe
//                  size with the grid's cells at the anchor of that size
//                  (the earliest registered hit wins); the set-up checks
//                  that both find the same recipes at the same anchors
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "entity/GameEntity.h"
#include "hud/HUDInventory.h"
#include "inventory/ComplexInventoryModul.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "item/ItemsController.h"
#include "support/CraftingWorld.h"
#include "text/TextConvert.h"

namespace {

using namespace QelGame;

constexpr int kGoods = 200;
constexpr int kRecipes = 100;

// A recipe as the reference keeps it: its classes resolved, needs summed.
using PlainTally = std::vector<std::pair<EntityClass*, int>>;

int plainState(const PlainTally* tally, InventoryModul* inventory, Entity* e)
{
    if (!tally)
        return 0;
    int result = 10000;
    for (const auto& [cls, need] : *tally)
        result = std::min(result, inventory->getItemCount(e, cls, false) / need);
    return result == 0 ? 1 : 0;
}

void BM_RecipeStates_vs_precomputedTallies(benchmark::State& state)
{
    QuietLog quiet;
    gametest::CraftingWorld world;
    Entity* e = world.spawnPlayer();
    std::vector<GameEntity*> lines;
    std::vector<GameEntity*> goods;
    for (int i = 0; i < kGoods; ++i) {
        const CQelString name = fromUtf8("Goods" + std::to_string(i));
        GameEntity* cls = world.makeGoods(name.c_str(), true);
        world.stock(e, cls, i % 7);
        goods.push_back(cls);
        lines.push_back(cls);
    }
    std::vector<qel_refptr<COstrelRecipe>> recipes;
    std::vector<PlainTally> tallies(kRecipes);
    for (int r = 0; r < kRecipes; ++r) {
        qel_refptr<COstrelRecipe> recipe(new COstrelRecipe(3, 3));
        for (int cell = 0; cell < 9; cell += 1 + (r + cell) % 2) {
            GameEntity* ingredient = goods[static_cast<size_t>((r * 13 + cell * 7) % kGoods)];
            recipe->setData(cell, TOstrelOneElement(ingredient->getEntityName(), 1 + cell % 2));
        }
        recipe->setResult(TOstrelOneElement(goods[static_cast<size_t>(r)]->getEntityName(), 1));
        IngredientTally tally;
        recipe->collectIngredients(tally);
        for (const auto& [name, need] : tally)
            tallies[static_cast<size_t>(r)].emplace_back(world.server->getEntityClassByName(name), need);
        const CQelString name = fromUtf8("Recipe" + std::to_string(r));
        lines.push_back(world.makeRecipeItem(name.c_str(), recipe.get()));
        recipes.push_back(recipe);
    }
    std::vector<const PlainTally*> lineTallies(lines.size(), nullptr);
    for (int r = 0; r < kRecipes; ++r)
        lineTallies[static_cast<size_t>(kGoods + r)] = &tallies[static_cast<size_t>(r)];

    auto ours = [&] {
        int sum = 0;
        for (GameEntity* cls : lines)
            sum += world.mine->getRecipeState(e, cls);
        return sum;
    };
    auto ref = [&] {
        int sum = 0;
        for (const PlainTally* tally : lineTallies)
            sum += plainState(tally, world.bag, e);
        return sum;
    };
    int uncraftable = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int state1 = world.mine->getRecipeState(e, lines[i]);
        if (state1 != plainState(lineTallies[i], world.bag, e)) {
            state.SkipWithError("the recipe states differ from the precomputed ones");
            return;
        }
        uncraftable += state1;
    }
    if (uncraftable == 0 || uncraftable == kRecipes) {
        state.SkipWithError("the recipes should be partly craftable");
        return;
    }

    PairTimer timer;
    int units = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { units += ours(); });
        timer.ref += PairTimer::time([&] { units += ref(); });
    }
    benchmark::DoNotOptimize(units);
    timer.report(state, static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_RecipeStates_vs_precomputedTallies)->Unit(benchmark::kMicrosecond);

constexpr int kRegistered = 300;
constexpr int kGrids = 64;
constexpr int kGridSize = 3;

// A grid of names, row after row, as the reference keeps it.
struct PlainCells {
    int width, height;
    std::vector<std::string> names;
    const std::string& at(int x, int y) const { return names[static_cast<size_t>(y * width + x)]; }
};

std::string cellKey(int width, int height, const PlainCells& cells, int x0, int y0)
{
    std::string key = std::to_string(width) + "x" + std::to_string(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            key += '\x1f';
            key += cells.at(x0 + x, y0 + y);
        }
    return key;
}

// The first registered recipe of each size and cells, with the sizes.
struct RecipeHash {
    std::unordered_map<std::string, int> first;
    std::vector<std::pair<int, int>> sizes;

    void add(const PlainCells& recipe, int index)
    {
        first.emplace(cellKey(recipe.width, recipe.height, recipe, 0, 0), index);
        if (std::find(sizes.begin(), sizes.end(), std::make_pair(recipe.width, recipe.height)) == sizes.end())
            sizes.emplace_back(recipe.width, recipe.height);
    }
    // The index of the earliest registered recipe the grid shows, -1 for
    // none, with its anchor.
    int find(const PlainCells& grid, int& x, int& y) const
    {
        int firstColumn = grid.width, firstRow = grid.height;
        for (int r = 0; r < grid.height; ++r)
            for (int c = 0; c < grid.width; ++c)
                if (!grid.at(c, r).empty()) {
                    firstColumn = std::min(firstColumn, c);
                    firstRow = std::min(firstRow, r);
                }
        int best = -1;
        for (const auto& [w, h] : sizes) {
            if (w > grid.width || h > grid.height)
                continue;
            const int x0 = std::min(firstColumn, grid.width - w), y0 = std::min(firstRow, grid.height - h);
            const auto hit = first.find(cellKey(w, h, grid, x0, y0));
            if (hit != first.end() && (best < 0 || hit->second < best)) {
                best = hit->second;
                x = x0;
                y = y0;
            }
        }
        return best;
    }
};

void BM_FindRecipe_vs_hashOfTheAnchoredGrid(benchmark::State& state)
{
    QuietLog quiet;
    uint32_t seed = 130;
    auto next = [&seed](int n) {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7fff) % n;
    };
    auto goods = [&next] { return next(4) == 0 ? std::string() : "Goods" + std::to_string(next(12)); };
    qel_refptr<COstrelItemsController> controller(new COstrelItemsController());
    std::vector<qel_refptr<COstrelRecipe>> recipes;
    std::vector<PlainCells> plainRecipes;
    RecipeHash hash;
    for (int r = 0; r < kRegistered; ++r) {
        PlainCells plain{1 + next(3), 1 + next(3), {}};
        for (int i = 0; i < plain.width * plain.height; ++i)
            plain.names.push_back(goods());
        // An occupied first column and row, as a recipe of the content has.
        plain.names[0] = "Goods" + std::to_string(next(12));
        qel_refptr<COstrelRecipe> recipe(new COstrelRecipe(plain.width, plain.height));
        for (int i = 0; i < plain.width * plain.height; ++i)
            recipe->setData(i, TOstrelOneElement(fromUtf8(plain.names[static_cast<size_t>(i)]), 1));
        controller->addRecipe(recipe.get());
        hash.add(plain, r);
        recipes.push_back(recipe);
        plainRecipes.push_back(plain);
    }
    std::vector<qel_refptr<COstrelRecipe>> grids;
    std::vector<PlainCells> plainGrids;
    for (int g = 0; g < kGrids; ++g) {
        PlainCells plain{kGridSize, kGridSize, std::vector<std::string>(kGridSize * kGridSize)};
        if (g % 2 == 0) {
            const PlainCells& shown = plainRecipes[static_cast<size_t>(next(kRegistered))];
            const int ox = next(kGridSize - shown.width + 1), oy = next(kGridSize - shown.height + 1);
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < shown.width; ++x)
                    plain.names[static_cast<size_t>((oy + y) * kGridSize + ox + x)] = shown.at(x, y);
        } else {
            for (std::string& name : plain.names)
                name = goods();
        }
        qel_refptr<COstrelRecipe> grid(new COstrelRecipe(kGridSize, kGridSize));
        for (int i = 0; i < kGridSize * kGridSize; ++i)
            grid->setData(i, TOstrelOneElement(fromUtf8(plain.names[static_cast<size_t>(i)]), 0));
        grids.push_back(grid);
        plainGrids.push_back(plain);
    }
    int found = 0;
    for (int g = 0; g < kGrids; ++g) {
        int x = -1, y = -1, px = -1, py = -1;
        COstrelRecipe* ours = controller->findRecipe(*grids[static_cast<size_t>(g)], x, y);
        const int index = hash.find(plainGrids[static_cast<size_t>(g)], px, py);
        COstrelRecipe* ref = index < 0 ? nullptr : recipes[static_cast<size_t>(index)].get();
        if (ours != ref || (ours && (x != px || y != py))) {
            state.SkipWithError("findRecipe and the hash disagree");
            return;
        }
        found += ours != nullptr;
    }
    if (found < kGrids / 2) {
        state.SkipWithError("every grid showing a recipe should find one");
        return;
    }

    PairTimer timer;
    int hits = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (const qel_refptr<COstrelRecipe>& grid : grids) {
                int x = 0, y = 0;
                hits += controller->findRecipe(*grid, x, y) != nullptr;
            }
        });
        timer.ref += PairTimer::time([&] {
            for (const PlainCells& grid : plainGrids) {
                int x = 0, y = 0;
                hits += hash.find(grid, x, y) >= 0;
            }
        });
    }
    benchmark::DoNotOptimize(hits);
    timer.report(state, kGrids);
}
BENCHMARK(BM_FindRecipe_vs_hashOfTheAnchoredGrid)->Unit(benchmark::kMicrosecond);

} // namespace
