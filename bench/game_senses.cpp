// Sense receiver module benchmark: an entity in the world senses 1,024
// triggers of 8 trigger classes, one unit per class; every sensed
// connection's begin and end is handed to its unit.
//   ours  SenseReceiverModul::dispatchSenseBegin / dispatchSenseEnd (the
//         unit map by trigger class)
//   ref   a flat table of (class, unit) pairs searched in order for each
//         begin and each end, calling the same units directly
// Both must hand every unit the same number of calls. ratio = ref / ours
// (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <utility>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "sense/SenseManager.h"
#include "sense/SenseReceiverModul.h"
#include "sense/Trigger.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"

namespace {

using namespace QelGame;

constexpr int kClasses = 8;
constexpr int kTriggers = 1024;

class CountingUnit : public SenseReceiverUnit {
public:
    explicit CountingUnit(EntityClass* owner) : SenseReceiverUnit(owner) {}
    void senseBegin(Entity*, QelGraph::TriggerConnection*) override { ++counts[mode]; }
    void senseEnd(Entity*, QelGraph::TriggerConnection*) override { ++counts[mode]; }
    static inline int mode = 0;
    long counts[2] = {0, 0};
};

using FlatTable = std::vector<std::pair<QelGraph::TriggerClass*, CountingUnit*>>;

// The unit of the connection's class in the flat table (every class has one).
CountingUnit* lookUp(const FlatTable& table, QelGraph::TriggerConnection* c)
{
    QelGraph::TriggerClass* cls = c->getTrigger()->getTriggerClass();
    for (const auto& [tableClass, unit] : table)
        if (tableClass == cls)
            return unit;
    return nullptr;
}

void BM_UnitDispatch_vs_flat_table(benchmark::State& state)
{
    entitytest::ServerFixture world;
    QelGraph::SenseManager* senses = world.server->getSenseManager();
    EntityClass* ears = world.makeClass(u"Ears");
    auto* modul = new SenseReceiverModul(ears);
    ears->registerModul(modul);
    FlatTable table;
    for (int i = 0; i < kClasses; ++i) {
        QelGraph::TriggerClass* c = senses->createTriggerClass(nullptr);
        auto* unit = new CountingUnit(ears);
        modul->registerUnit(c, unit);
        table.emplace_back(c, unit);
    }
    ears->compile();
    qel_refptr<entitytest::RecordingNetEntity> net(new entitytest::RecordingNetEntity(CVector3(0, 0, 0)));
    entitytest::TestEntity* ear = world.makeEntity(ears);
    ear->net = net.get();
    ear->create();
    ear->setEntityState(esWorld);
    std::vector<qel_refptr<QelGraph::Trigger>> triggers;
    for (int i = 0; i < kTriggers; ++i)
        triggers.push_back(
            senses->emitTrigger(table[i % kClasses].first, nullptr, nullptr, 2.0f, CVector3(0, 0, 0), 0.0));
    std::vector<QelGraph::TriggerConnection*> connections;
    for (const auto& [sequence, c] : modul->getReceiver(ear)->getSensed())
        connections.push_back(c);

    for (const auto& [c, unit] : table)
        unit->counts[0] = unit->counts[1] = 0; // the begins of the set-up

    PairTimer timer;
    for (auto _ : state) {
        CountingUnit::mode = 0;
        timer.ours += PairTimer::time([&] {
            for (QelGraph::TriggerConnection* c : connections) {
                modul->dispatchSenseBegin(ear, c);
                modul->dispatchSenseEnd(ear, c);
            }
        });
        CountingUnit::mode = 1;
        timer.ref += PairTimer::time([&] {
            for (QelGraph::TriggerConnection* c : connections) {
                lookUp(table, c)->senseBegin(ear, c);
                lookUp(table, c)->senseEnd(ear, c);
            }
        });
    }
    timer.report(state, 2.0 * static_cast<double>(connections.size()));
    state.counters["connections"] = static_cast<double>(connections.size());
    bool same = connections.size() == static_cast<size_t>(kTriggers);
    for (const auto& [c, unit] : table)
        same = same && unit->counts[0] == unit->counts[1] && unit->counts[0] > 0;
    if (!same)
        state.SkipWithError("the unit map hands the units other calls than the flat table");
    ear->setEntityState(esNone);
}
BENCHMARK(BM_UnitDispatch_vs_flat_table)->Unit(benchmark::kMicrosecond);

} // namespace
