// Inventory benchmarks, each against a reference in the same run:
//   move   moveItemTo of 1,000 group-able items between two inventories, one
//          take and one add per item through the general operations, against
//          addItems of the same 1,000 items of the class into an inventory
//          (which makes each item new)
// Both stores are the list storage of the game's tests, so only the
// protocol differs. ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <memory>
#include <utility>

#include "entity/GameEntity.h"
#include "inventory/InventoryModul.h"
#include "item/ItemModul.h"
#include "support/EntityFixture.h"
#include "support/ListInventory.h"

namespace {

using namespace QelGame;

constexpr int kItems = 1000;

void BM_InventoryMoveItemTo_vs_addItems(benchmark::State& state)
{
    QuietLog quiet;
    entitytest::ServerFixture world;
    auto* holders = new GameEntity(world.server.get(), CQelString(u"Holders"));
    world.classes.emplace_back(holders);
    qel_refptr<gametest::ListInventory> inventory(new gametest::ListInventory(holders));
    holders->setInventory(inventory.get());
    auto* apples = new GameEntity(world.server.get(), CQelString(u"Apple"));
    world.classes.emplace_back(apples);
    auto* item = new ItemModul(apples);
    item->setGroupAble(true);
    apples->setItemModul(item);
    apples->compile();
    Entity* from = world.makeEntity(holders);
    Entity* to = world.makeEntity(holders);
    Entity* made = world.makeEntity(holders);
    inventory->addItems(from, apples, kItems);

    PairTimer timer;
    bool complete = true;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { complete &= inventory->moveItemTo(from, apples, to, kItems); });
        std::swap(from, to);
        timer.ref += PairTimer::time([&] { inventory->addItems(made, apples, kItems); });
        state.PauseTiming();
        inventory->stored[made].clear();
        state.ResumeTiming();
    }
    timer.report(state, kItems);
    if (!complete || inventory->count(from) != kItems || inventory->count(to) != 0)
        state.SkipWithError("not every item moved");
}
BENCHMARK(BM_InventoryMoveItemTo_vs_addItems)->Unit(benchmark::kMillisecond);

} // namespace
