// Inventory benchmarks, each against a reference in the same run:
//   move   moveItemTo of 1,000 group-able items between two inventories, one
//          take and one add per item through the general operations, against
//          addItems of the same 1,000 items of the class into an inventory
//          (which makes each item new)
// Both stores are the list storage of the game's tests, so only the
// protocol differs.
//   classes  addItem then removeItem of one item of each of 100 classes
//          through the complex inventory (its data lists by class), against
//          a std::map of vectors doing the same inserts and erases
//   weight the complex inventory's carried weight, cached in its data, read
//          after each of 100 reads against the same sum computed anew over
//          the lists each time
//   reload a pistol's reload: moveItemTo of 16 rounds from the holder's
//          complex inventory into the magazine (a complex inventory limited
//          to 16), against the direct count transfer of a group-able class
//          on the same inventories (deleteItems from the holder, addItems
//          into the magazine)
//   backpack the same for a backpack of 1,000 group-able items handed to
//          its picker
// Both report "log_lines", the log lines written per moveItemTo.
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryData.h"
#include "inventory/InventoryModul.h"
#include "item/ItemModul.h"
#include "support/EntityFixture.h"
#include "support/InventoryWorld.h"
#include "support/ListInventory.h"

#include <atomic>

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

constexpr int kClasses = 100;

// A chest with a complex inventory and one item of each of kClasses classes.
struct ClassesWorld : gametest::InventoryWorld {
    ClassesWorld()
    {
        chests = makeCarrierClass(u"Chest", [](EntityClass* cls) { return new ComplexInventoryModul(cls); });
        inventory = static_cast<ComplexInventoryModul*>(chests->getInventory());
        owner = spawn(chests);
        for (int i = 0; i < kClasses; ++i) {
            const std::u16string name = u"Item" + std::u16string(1, char16_t(u'A' + i / 26)) +
                                        std::u16string(1, char16_t(u'a' + i % 26));
            items.push_back(spawn(makeItemClass(name.c_str(), 0.5f + float(i % 7))));
        }
    }
    GameEntity* chests;
    ComplexInventoryModul* inventory;
    EntityInstance* owner;
    std::vector<EntityInstance*> items;
};

void BM_InventoryClasses_vs_mapOfVectors(benchmark::State& state)
{
    QuietLog quiet;
    ClassesWorld world;
    std::map<EntityClass*, std::vector<Entity*>> reference;
    PairTimer timer;
    bool complete = true;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (EntityInstance* item : world.items)
                complete &= world.inventory->addItem(world.owner, item);
            for (EntityInstance* item : world.items)
                complete &= world.inventory->removeItem(world.owner, item);
        });
        timer.ref += PairTimer::time([&] {
            for (EntityInstance* item : world.items)
                reference[item->getEntityClass()].push_back(item);
            for (EntityInstance* item : world.items) {
                auto list = reference.find(item->getEntityClass());
                list->second.erase(std::find(list->second.begin(), list->second.end(), item));
                if (list->second.empty())
                    reference.erase(list);
            }
        });
        benchmark::DoNotOptimize(reference);
    }
    timer.report(state, kClasses);
    if (!complete || world.inventory->getItemCount(world.owner, world.items.front()->getEntityClass(), true) != 0 ||
        !reference.empty())
        state.SkipWithError("an item was not added and removed");
}
BENCHMARK(BM_InventoryClasses_vs_mapOfVectors)->Unit(benchmark::kMicrosecond);

void BM_InventoryCachedWeight_vs_recompute(benchmark::State& state)
{
    QuietLog quiet;
    ClassesWorld world;
    for (EntityInstance* item : world.items)
        world.inventory->addItem(world.owner, item);
    CInventoryData* data = world.inventory->getInventoryData(world.owner);
    std::vector<EntityClass*> classes;
    std::vector<CInventoryDataItems*> lists;
    data->getItemList(classes, lists);
    PairTimer timer;
    float ours = 0;
    float ref = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (int i = 0; i < kClasses; ++i)
                ours += world.inventory->getCarriedWeight(world.owner);
        });
        timer.ref += PairTimer::time([&] {
            for (int i = 0; i < kClasses; ++i) {
                float sum = 0;
                for (CInventoryDataItems* list : lists)
                    sum += list->getWeight();
                ref += sum + data->getUseItems()->getWeight();
            }
        });
        benchmark::DoNotOptimize(ours);
        benchmark::DoNotOptimize(ref);
    }
    timer.report(state, kClasses);
    if (ours != ref || static_cast<int>(lists.size()) != kClasses)
        state.SkipWithError("the cached weight differs from the sum");
}
BENCHMARK(BM_InventoryCachedWeight_vs_recompute)->Unit(benchmark::kMicrosecond);

// Two complex inventories, a holder and a container (limited to the
// capacity of the group-able class when a capacity is given), the holder
// carrying count items of the class.
struct TransferWorld : gametest::InventoryWorld {
    TransferWorld(int count, int capacity)
    {
        holders = makeCarrierClass(u"Holder", [](EntityClass* cls) { return new ComplexInventoryModul(cls); });
        containers = makeCarrierClass(u"Container", [](EntityClass* cls) { return new ComplexInventoryModul(cls); });
        rounds = makeItemClass(u"Ammo", 0.0f, true);
        if (capacity > 0)
            containers->getInventory()->registerEntityClassLimit(rounds, capacity);
        holder = spawn(holders);
        container = spawn(containers);
        holders->getInventory()->addItems(holder, rounds, count);
    }
    GameEntity* holders;
    GameEntity* containers;
    GameEntity* rounds;
    EntityInstance* holder;
    EntityInstance* container;
};

// Counts the lines written while it lives.
struct CountingLog {
    CountingLog() { previous = qelSetLogSink([](std::string_view) { lines().fetch_add(1); }); }
    ~CountingLog() { qelSetLogSink(previous); }
    static std::atomic<long>& lines()
    {
        static std::atomic<long> count{0};
        return count;
    }
    QelLogSink previous;
};

void transferBench(benchmark::State& state, int count, int capacity)
{
    CountingLog counting;
    TransferWorld world(count, capacity);
    InventoryModul* from = world.holders->getInventory();
    InventoryModul* into = world.containers->getInventory();
    PairTimer timer;
    bool complete = true;
    long moves = 0;
    const long linesBefore = CountingLog::lines().load();
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { complete &= from->moveItemTo(world.holder, world.rounds, world.container, count); });
        ++moves;
        state.PauseTiming();
        complete &= into->getItemCount(world.container, world.rounds, false) == count;
        into->deleteItems(world.container, world.rounds, count);
        from->addItems(world.holder, world.rounds, count);
        state.ResumeTiming();
        timer.ref += PairTimer::time([&] {
            from->deleteItems(world.holder, world.rounds, count);
            into->addItems(world.container, world.rounds, count);
        });
        state.PauseTiming();
        complete &= into->getItemCount(world.container, world.rounds, false) == count;
        into->deleteItems(world.container, world.rounds, count);
        from->addItems(world.holder, world.rounds, count);
        state.ResumeTiming();
    }
    timer.report(state, count);
    state.counters["log_lines"] = moves ? double(CountingLog::lines().load() - linesBefore) / double(moves) : 0;
    if (!complete)
        state.SkipWithError("not every item moved");
}

void BM_InventoryReload16_vs_countTransfer(benchmark::State& state)
{
    InventoryModul::rearmMoveWarning();
    transferBench(state, 16, 16);
}
BENCHMARK(BM_InventoryReload16_vs_countTransfer)->Unit(benchmark::kMicrosecond);

void BM_InventoryBackpack1000_vs_countTransfer(benchmark::State& state)
{
    transferBench(state, kItems, 0);
}
BENCHMARK(BM_InventoryBackpack1000_vs_countTransfer)->Unit(benchmark::kMillisecond);

} // namespace
