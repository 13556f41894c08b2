// State machine benchmark: notify dispatch through a machine of 15 states. A
// monster's root StateMachineModul has one current child, a
// ParallelStateModul of 15 leaf states; leaf i has an event output for the
// notify id 1000 + i whose one connection counts a handler call. Ids 1000 to
// 1014 are sent in turn to the root.
//   ours  BaseStateMachine::trigger_notifyEvent on the root
//   ref   a flat array of handlers indexed by id - 1000
// The set-up checks that both call the same handler for every id. The map
// look-ups of one notify are reported ("lookups"). ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CountingEventCreator.h"

#include <array>
#include <utility>
#include <vector>

#include "ai/StateMachine.h"
#include "entity/EntityInstance.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "support/StateWorld.h"

namespace {

using namespace QelGame;

constexpr int kStates = 15;
constexpr int kFirstId = 1000;

using Counts = std::array<long, kStates>;


using Handler = void (*)(Counts&);
template <int I>
void handler(Counts& counts)
{
    ++counts[I];
}
template <int... I>
std::array<Handler, kStates> makeHandlers(std::integer_sequence<int, I...>)
{
    return {&handler<I>...};
}

void BM_NotifyThrough15States_vs_flat_handlers(benchmark::State& state)
{
    QuietLog quiet;
    gametest::StateWorld world;
    auto* all = world.addState<ParallelStateModul>(world.root, "all");
    Counts ours{}, ref{};
    std::vector<qel_refptr<CountingEventCreator>> creators;
    for (int i = 0; i < kStates; ++i) {
        auto* leaf = world.addState(all, "leaf");
        creators.emplace_back(new CountingEventCreator(&ours[static_cast<size_t>(i)]));
        leaf->addNotifyEvent(kFirstId + i)->addEventToModul(leaf, creators.back().get(), 0, 0);
    }
    EntityInstance* monster = world.spawnMonster();
    const std::array<Handler, kStates> handlers = makeHandlers(std::make_integer_sequence<int, kStates>());

    // Both ways call the same handler for every id.
    for (int i = 0; i < kStates; ++i) {
        const Counts before = ours;
        world.root->trigger_notifyEvent(monster, kFirstId + i);
        handlers[static_cast<size_t>(i)](ref);
        for (int j = 0; j < kStates; ++j)
            if (ours[static_cast<size_t>(j)] - before[static_cast<size_t>(j)] != (i == j ? 1 : 0) ||
                ours[static_cast<size_t>(j)] != ref[static_cast<size_t>(j)]) {
                state.SkipWithError("the state machine and the flat handlers disagree");
                return;
            }
    }

    PairTimer timer;
    const long long lookupsBefore = BaseStateMachine::mapLookups();
    long long notifies = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (int i = 0; i < kStates; ++i)
                world.root->trigger_notifyEvent(monster, kFirstId + i);
        });
        notifies += kStates;
        timer.ref += PairTimer::time([&] {
            for (int i = 0; i < kStates; ++i)
                handlers[static_cast<size_t>(i)](ref);
            benchmark::DoNotOptimize(ref);
        });
    }
    timer.report(state, kStates);
    state.counters["lookups"] =
        notifies > 0 ? static_cast<double>(BaseStateMachine::mapLookups() - lookupsBefore) / static_cast<double>(notifies)
                     : 0;
    if (ours != ref)
        state.SkipWithError("the state machine and the flat handlers counted differently");
}
BENCHMARK(BM_NotifyThrough15States_vs_flat_handlers)->Unit(benchmark::kMicrosecond);

} // namespace
