// State machine benchmark: notify dispatch through a machine of 15 states. A
// monster's root StateMachineModul has one current child, a
// ParallelStateModul of 15 leaf states; leaf i has an event output for the
// notify id 1000 + i whose one connection counts a handler call. Ids 1000 to
// 1014 are sent in turn to the root.
//   ours  BaseStateMachine::trigger_notifyEvent on the root
//   ref   a plain hierarchical state machine of the same shape: a root
//         machine reading the entity's current child from a plain record, a
//         parallel state of the same 15 leaves, every one of the 17 active
//         states searching its sorted notify table (transition, then
//         output), calling the output's callback and testing its change
//         actions with the id, in the same order; the root's nesting bound
//         and die check as ours
//   flat  a flat array of handlers indexed by id - 1000 (a cost unit,
//         ratio_flat: it walks no state)
// The set-up checks that all call the same handler for every id.
// ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CountingEventCreator.h"

#include <algorithm>
#include <array>
#include <memory>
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


// The plain machine's states.
struct PlainEntity {
    std::vector<int> currentChild; // per machine
};

struct PlainChangeAction {
    virtual ~PlainChangeAction() = default;
    virtual bool check(PlainEntity& entity, int id) = 0;
    int next = -1;
};

struct PlainState {
    struct Entry {
        int id;
        PlainChangeAction* transition;
        void (*output)(void* context);
        void* context;
    };
    virtual ~PlainState() = default;
    virtual void notify(PlainEntity& entity, int id) { handleNotify(entity, id); }
    void handleNotify(PlainEntity& entity, int id)
    {
        if (!table.empty()) {
            auto it = std::lower_bound(table.begin(), table.end(), id,
                                       [](const Entry& entry, int key) { return entry.id < key; });
            if (it != table.end() && it->id == id) {
                if (it->transition && it->transition->check(entity, id))
                    change(entity, it->transition->next);
                if (it->output)
                    it->output(it->context);
            }
        }
        for (size_t i = 0; i < actions.size(); ++i)
            if (actions[i]->check(entity, id))
                change(entity, actions[i]->next);
    }
    void change(PlainEntity& entity, int next)
    {
        if (parentMachine >= 0 && next >= 0)
            entity.currentChild[static_cast<size_t>(parentMachine)] = next;
    }
    std::vector<Entry> table;
    std::vector<PlainChangeAction*> actions;
    int parentMachine = -1;
};

struct PlainParallel final : PlainState {
    void notify(PlainEntity& entity, int id) override
    {
        for (PlainState* child : children)
            child->notify(entity, id);
        handleNotify(entity, id);
    }
    std::vector<PlainState*> children;
};

constexpr int kDieId = 1003;

struct PlainMachine final : PlainState {
    void notify(PlainEntity& entity, int id) override
    {
        handleNotify(entity, id);
        const int current = entity.currentChild[static_cast<size_t>(slot)];
        if (current >= 0 && static_cast<size_t>(current) < children.size())
            children[static_cast<size_t>(current)]->notify(entity, id);
        if (id == kDieId && dieIndex != -1 && entity.currentChild[static_cast<size_t>(slot)] != dieIndex)
            entity.currentChild[static_cast<size_t>(slot)] = dieIndex;
    }
    void trigger(PlainEntity& entity, int id)
    {
        if (depth >= 64)
            return;
        ++depth;
        notify(entity, id);
        --depth;
    }
    std::vector<PlainState*> children;
    int slot = 0, dieIndex = -1, depth = 0;
};

void countOne(void* context)
{
    ++*static_cast<long*>(context);
}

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

void BM_NotifyThrough15States_vs_plain_machine(benchmark::State& state)
{
    QuietLog quiet;
    gametest::StateWorld world;
    auto* all = world.addState<ParallelStateModul>(world.root, "all");
    Counts ours{}, ref{}, flat{};
    std::vector<qel_refptr<CountingEventCreator>> creators;
    for (int i = 0; i < kStates; ++i) {
        auto* leaf = world.addState(all, "leaf");
        creators.emplace_back(new CountingEventCreator(&ours[static_cast<size_t>(i)]));
        leaf->addNotifyEvent(kFirstId + i)->addEventToModul(leaf, creators.back().get(), 0, 0);
    }
    EntityInstance* monster = world.spawnMonster();
    const std::array<Handler, kStates> handlers = makeHandlers(std::make_integer_sequence<int, kStates>());

    // The plain machine of the same shape.
    PlainEntity plainMonster;
    plainMonster.currentChild = {0};
    PlainMachine plainRoot;
    PlainParallel plainAll;
    plainAll.parentMachine = 0;
    plainRoot.children.push_back(&plainAll);
    std::vector<std::unique_ptr<PlainState>> plainLeaves;
    for (int i = 0; i < kStates; ++i) {
        plainLeaves.push_back(std::make_unique<PlainState>());
        plainLeaves.back()->table.push_back({kFirstId + i, nullptr, &countOne, &ref[static_cast<size_t>(i)]});
        plainAll.children.push_back(plainLeaves.back().get());
    }

    // All three call the same handler for every id.
    for (int i = 0; i < kStates; ++i) {
        const Counts before = ours;
        world.root->trigger_notifyEvent(monster, kFirstId + i);
        plainRoot.trigger(plainMonster, kFirstId + i);
        handlers[static_cast<size_t>(i)](flat);
        for (int j = 0; j < kStates; ++j)
            if (ours[static_cast<size_t>(j)] - before[static_cast<size_t>(j)] != (i == j ? 1 : 0) ||
                ours[static_cast<size_t>(j)] != ref[static_cast<size_t>(j)] ||
                ours[static_cast<size_t>(j)] != flat[static_cast<size_t>(j)]) {
                state.SkipWithError("the state machine, the plain machine and the flat handlers disagree");
                return;
            }
    }

    PairTimer timer;
    double flatNs = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (int i = 0; i < kStates; ++i)
                world.root->trigger_notifyEvent(monster, kFirstId + i);
        });
        timer.ref += PairTimer::time([&] {
            for (int i = 0; i < kStates; ++i)
                plainRoot.trigger(plainMonster, kFirstId + i);
            benchmark::DoNotOptimize(ref);
        });
        flatNs += PairTimer::time([&] {
            for (int i = 0; i < kStates; ++i)
                handlers[static_cast<size_t>(i)](flat);
            benchmark::DoNotOptimize(flat);
        });
    }
    timer.report(state, kStates);
    state.counters["flat_ns"] = flatNs / static_cast<double>(state.iterations());
    state.counters["ratio_flat"] = timer.ours > 0 ? flatNs / timer.ours : 0;
    if (ours != ref || ours != flat)
        state.SkipWithError("the state machine, the plain machine and the flat handlers counted differently");
}
BENCHMARK(BM_NotifyThrough15States_vs_plain_machine)->Unit(benchmark::kMicrosecond);

} // namespace
