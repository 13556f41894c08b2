// Crafting benchmark, against a reference in the same run:
//   recipe_states  the recipe state the inventory list shows in each of its
//                  300 lines (200 stacks of goods and 100 recipe items, each
//                  recipe 3 x 3 cells of goods), asked of the HUD inventory
//                  line by line, which builds each recipe's tally and looks
//                  its classes up by name, against the same states from
//                  tallies precomputed once per recipe (the classes already
//                  resolved, counted in the same inventory); the set-up
//                  checks that both give the same states, some 0, some 1
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "entity/GameEntity.h"
#include "hud/HUDInventory.h"
#include "inventory/ComplexInventoryModul.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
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

} // namespace
