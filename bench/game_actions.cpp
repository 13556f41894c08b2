// Action queue benchmark, against a reference in the same run:
//   queue  1,000 actions of three priorities inserted into an entity's
//          action queue (a heap over the rows of its instance data) and
//          taken out again in order, against std::priority_queue holding the
//          same counted instances with the same order (priority, then
//          insertion number)
// Both must give the same sequence. ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <queue>
#include <vector>

#include "action/ActionManager.h"
#include "core/RefPtr.h"
#include "support/EntityFixture.h"

namespace {

using namespace QelGame;

constexpr int kActions = 1000;

class PriorityAction : public ActionModul {
public:
    PriorityAction(EntityClass* owner, int priority) : ActionModul(owner), m_priority(priority) {}
    int getPriority() override { return m_priority; }

private:
    int m_priority;
};

struct Later {
    bool operator()(const qel_refptr<ActionInstance>& a, const qel_refptr<ActionInstance>& b) const
    {
        return ActionManager::ranksBefore(b.get(), a.get());
    }
};

void BM_ActionQueue_vs_priority_queue(benchmark::State& state)
{
    entitytest::ServerFixture world;
    EntityClass* cls = world.makeClass(u"Player");
    auto* manager = new ActionManager(cls);
    cls->registerModul(manager);
    PriorityAction* moduls[3] = {new PriorityAction(cls, 0), new PriorityAction(cls, 1), new PriorityAction(cls, 2)};
    for (PriorityAction* m : moduls)
        cls->registerModul(m);
    cls->compile();
    Entity* e = world.makeEntity(cls);
    std::vector<qel_refptr<ActionInstance>> actions;
    for (int i = 0; i < kActions; ++i)
        actions.push_back(manager->createInstance(e, nullptr, moduls[(i * 7 + i / 3) % 3]));

    PairTimer timer;
    bool same = true;
    std::vector<ActionInstance*> oursOrder, refOrder;
    oursOrder.reserve(kActions);
    refOrder.reserve(kActions);
    for (auto _ : state) {
        oursOrder.clear();
        refOrder.clear();
        timer.ours += PairTimer::time([&] {
            for (const auto& a : actions)
                manager->insertAction(e, a.get());
            while (qel_refptr<ActionInstance> top = manager->popAction(e))
                oursOrder.push_back(top.get());
        });
        // The reference sees the insertion numbers ours gave.
        timer.ref += PairTimer::time([&] {
            std::priority_queue<qel_refptr<ActionInstance>, std::vector<qel_refptr<ActionInstance>>, Later> queue;
            for (const auto& a : actions)
                queue.push(a);
            while (!queue.empty()) {
                refOrder.push_back(queue.top().get());
                queue.pop();
            }
        });
        same &= oursOrder == refOrder;
    }
    timer.report(state, 2.0 * kActions);
    if (!same || static_cast<int>(oursOrder.size()) != kActions)
        state.SkipWithError("the queues gave different orders");
}
BENCHMARK(BM_ActionQueue_vs_priority_queue)->Unit(benchmark::kMicrosecond);

} // namespace
