// Goal tree benchmark: 256 wolves, each with a goal container whose root is
// a priority goal that re-selects on every tick (UpdateInterval 0) among
// three entries: two movement leaves driving a seek behaviour and one whose
// condition is false. Each tick of a wolf runs the leaf built by the last
// tick (its GoalControl count taken), then terminates and releases it (the
// count given back), scores the entries and builds the next leaf.
//   ours  GoalAIContainerModul::think of every wolf
//   ref   per wolf, the same objects by plain allocation: the count
//         increased, the old leaf-sized block deleted and the count
//         decreased, a new block made
// Both must leave every wolf with one new leaf of the better entry and a
// GoalControl count of 0. The allocations per wolf and tick are reported
// ("allocs" for ours, "ref_allocs"; -1 in a build that cannot count them).
// ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <memory>
#include <vector>

#include "ai/GoalAI.h"
#include "ai/GoalAIModuls.h"
#include "core/AllocationCount.h"
#include "entity/EntityInstance.h"
#include "support/GoalWorld.h"

namespace {

using namespace QelGame;

constexpr int kWolves = 256;
constexpr double kTick = 0.05;

template <class T>
class Constant : public IValue<T> {
public:
    explicit Constant(T value) : m_value(value) {}
    T getValue(Entity*) override { return m_value; }

private:
    T m_value;
};

// What the reference allocates in place of a leaf.
struct PlainLeaf {
    alignas(GoalAI_Movement) unsigned char bytes[sizeof(GoalAI_Movement)];
};

struct GoalBench : gametest::GoalWorld {
    GoalBench()
    {
        auto* near = addMovement("near", seek);
        auto* far = addMovement("far", seek);
        auto* root = addGoal<GoalAI_PriorityModul>("root");
        root->setUpdateInterval(0.0f);
        addEntry(root, far, nullptr, &half);
        addEntry(root, near);
        addEntry(root, far, &never);
        goals->setRoot(root);
        chosen = near;
        for (int i = 0; i < kWolves; ++i)
            pack.push_back(spawnWolf());
        plainLeaves.resize(kWolves);
        plainCounts.assign(kWolves, 0);
    }

    void oursTick()
    {
        for (EntityInstance* wolf : pack)
            goals->think(wolf, kTick);
    }
    void refTick()
    {
        for (int i = 0; i < kWolves; ++i) {
            ++plainCounts[i];
            plainLeaves[i].reset();
            --plainCounts[i];
            plainLeaves[i].reset(new PlainLeaf());
        }
        benchmark::DoNotOptimize(plainLeaves.data());
    }
    // Every wolf holds one new leaf of the chosen entry and no count.
    bool check()
    {
        for (int i = 0; i < kWolves; ++i) {
            auto* root = static_cast<GoalAI_Group*>(rootOf(pack[i]));
            if (root->getSubgoalCount() != 1 || seek->getGoalControl(pack[i]) != 0 || plainCounts[i] != 0 ||
                !plainLeaves[i])
                return false;
            if (root->getFront()->getModul() != chosen || root->getFront()->getState() != gsInactive)
                return false;
        }
        return true;
    }

    Constant<float> half{0.5f};
    Constant<bool> never{false};
    GoalAIModul* chosen;
    std::vector<EntityInstance*> pack;
    std::vector<std::unique_ptr<PlainLeaf>> plainLeaves;
    std::vector<int> plainCounts;
};

void BM_GoalPriorityReselectTick(benchmark::State& state)
{
    QuietLog quiet;
    GoalBench bench;
    bench.oursTick();
    bench.refTick();
    if (!bench.check()) {
        state.SkipWithError("the trees and the reference disagree after the first tick");
        return;
    }
    PairTimer timer;
    long ours = 0, ref = 0;
    for (auto _ : state) {
        testsupport::startAllocationCount();
        timer.ours += PairTimer::time([&] { bench.oursTick(); });
        ours = testsupport::stopAllocationCount();
        testsupport::startAllocationCount();
        timer.ref += PairTimer::time([&] { bench.refTick(); });
        ref = testsupport::stopAllocationCount();
    }
    if (!bench.check()) {
        state.SkipWithError("the trees and the reference disagree");
        return;
    }
    const bool counted = testsupport::allocationCountAvailable();
    state.counters["allocs"] = counted ? double(ours) / kWolves : -1;
    state.counters["ref_allocs"] = counted ? double(ref) / kWolves : -1;
    timer.report(state, kWolves);
}
BENCHMARK(BM_GoalPriorityReselectTick)->Unit(benchmark::kMicrosecond);

} // namespace
