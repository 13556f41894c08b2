// Sense manager benchmark: one server tick of 1,000 receivers (a tenth of
// them moving) and 200 moving triggers of reach 10, each re-evaluated at the
// throttled rate (0.2 to 0.3 s of game time), the sense queue run by the
// server; in a square world of 200 units (dense: each trigger reaches about
// eight receivers) and of 500 units (sparse: about one).
//   ours        the sense manager as the server builds it (uniform grid
//               indexes)
//   ratio       brute force over all pairs: every due trigger against every
//               receiver and every due receiver against every trigger, on
//               flat arrays (the reference)
//   ratio_grid  the same sense manager with the scanning indexes
//               (DefaultVolumeStructure) against ours: what the grid gains
// ratio = ref / ours (above 1: ours is faster). The benchmark fails when the
// number of sensed pairs differs from the brute force by more than a tenth.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "containers/VolumeStructure.h"
#include "core/Random.h"
#include "event/EventDeliver.h"
#include "sense/SenseManager.h"
#include "server/ServerCore.h"
#include "support/SenseFixture.h"

namespace {

using namespace QelGraph;
using sensetest::RecordingReceiver;

constexpr int receiverCount = 1000;
constexpr int triggerCount = 200;
constexpr float strength = 1.1f; // reach 10 with the default class
constexpr double tick = 1.0 / 30.0;

// The same motion for every contestant: positions per tick from one seed.
struct Motion {
    explicit Motion(float size) : worldSize(size)
    {
        for (int i = 0; i < receiverCount; ++i)
            receivers.emplace_back(coord(), coord(), 0.0f);
        for (int i = 0; i < triggerCount; ++i)
            triggers.emplace_back(coord(), coord(), 0.0f);
    }
    float worldSize;
    CQelRandom rng{17};
    float coord() { return static_cast<float>(rng.next()) / QEL_RAND_MAX * worldSize; }
    float step() { return (static_cast<float>(rng.next()) / QEL_RAND_MAX - 0.5f) * 0.6f; }
    std::vector<CVector3> receivers, triggers;
    void advance()
    {
        for (CVector3& t : triggers)
            t = CVector3(t.x + step(), t.y + step(), 0.0f);
        for (size_t i = rng.next() % 10; i < receivers.size(); i += 10)
            receivers[i] = CVector3(receivers[i].x + step(), receivers[i].y + step(), 0.0f);
    }
};

struct ManagerWorld {
    explicit ManagerWorld(bool grid)
    {
        server = std::make_unique<QelGame::ServerCore>();
        if (grid) {
            senses = server->getSenseManager();
        } else {
            own = std::make_unique<SenseManager>(server.get(), server->getSenseDeliver(),
                                                 new DefaultVolumeStructure(), new DefaultVolumeStructure());
            senses = own.get();
        }
        c = senses->createTriggerClass(nullptr);
    }
    ~ManagerWorld()
    {
        server->getSenseDeliver()->clear();
        triggers.clear();
        receivers.clear();
        own.reset();
        server.reset();
    }
    void start(const Motion& m)
    {
        for (int i = 0; i < receiverCount; ++i) {
            receivers.push_back(std::make_unique<RecordingReceiver>(i, m.receivers[static_cast<size_t>(i)], nullptr,
                                                                    0.5f));
            senses->addSenseReceiver(receivers.back().get());
        }
        for (const CVector3& p : m.triggers)
            triggers.push_back(senses->emitTrigger(c, nullptr, nullptr, strength, p, -1));
    }
    void step(const Motion& m)
    {
        for (size_t i = 0; i < triggers.size(); ++i)
            triggers[i]->setPosition(m.triggers[i]);
        for (size_t i = 0; i < receivers.size(); ++i) {
            receivers[i]->position = m.receivers[i];
            senses->requestSenseUpdate(receivers[i].get());
        }
        server->think(tick);
    }
    long sensed() const
    {
        long n = 0;
        for (const auto& r : receivers)
            n += r->begins - r->ends;
        return n;
    }
    std::unique_ptr<QelGame::ServerCore> server;
    std::unique_ptr<SenseManager> own;
    SenseManager* senses = nullptr;
    TriggerClass* c = nullptr;
    std::vector<std::unique_ptr<RecordingReceiver>> receivers;
    std::vector<qel_refptr<Trigger>> triggers;
};

// Every pair on flat arrays, with the same throttle.
struct BruteWorld {
    std::vector<CVector3> receivers, triggers;
    std::vector<double> receiverNext, triggerNext;
    std::vector<unsigned char> sensedPair; // trigger-major
    double time = 0;
    long begins = 0, ends = 0;

    void start(const Motion& m)
    {
        receivers = m.receivers;
        triggers = m.triggers;
        receiverNext.assign(receivers.size(), 0.0);
        triggerNext.assign(triggers.size(), 0.0);
        sensedPair.assign(receivers.size() * triggers.size(), 0);
        for (size_t t = 0; t < triggers.size(); ++t)
            evaluateTrigger(t);
    }
    void evaluate(size_t t, size_t r)
    {
        const float s = strength - 0.1f * triggers[t].distanceTo(receivers[r]);
        const unsigned char now = s >= 0.1f;
        unsigned char& was = sensedPair[t * receivers.size() + r];
        if (now != was) {
            was = now;
            ++(now ? begins : ends);
        }
    }
    void evaluateTrigger(size_t t)
    {
        for (size_t r = 0; r < receivers.size(); ++r)
            evaluate(t, r);
    }
    void step(const Motion& m)
    {
        time += tick;
        for (size_t t = 0; t < triggers.size(); ++t) {
            triggers[t] = m.triggers[t];
            if (SenseManager::isDue(time, triggerNext[t])) {
                triggerNext[t] = time + 0.25;
                evaluateTrigger(t);
            }
        }
        for (size_t r = 0; r < receivers.size(); ++r) {
            receivers[r] = m.receivers[r];
            if (SenseManager::isDue(time, receiverNext[r])) {
                receiverNext[r] = time + 0.25;
                for (size_t t = 0; t < triggers.size(); ++t)
                    evaluate(t, r);
            }
        }
    }
    long sensed() const { return begins - ends; }
};

void BM_SenseTick_vs_all_pairs(benchmark::State& state)
{
    qelSrand(5);
    Motion motion(static_cast<float>(state.range(0)));
    ManagerWorld grid(true), scan(false);
    BruteWorld brute;
    grid.start(motion);
    scan.start(motion);
    brute.start(motion);
    PairTimer timer;
    double scanTime = 0;
    for (auto _ : state) {
        motion.advance();
        timer.ours += PairTimer::time([&] { grid.step(motion); });
        scanTime += PairTimer::time([&] { scan.step(motion); });
        timer.ref += PairTimer::time([&] { brute.step(motion); });
    }
    timer.report(state, 1.0);
    state.counters["scan_ns"] = scanTime / static_cast<double>(state.iterations());
    state.counters["ratio_grid"] = timer.ours > 0 ? scanTime / timer.ours : 0;
    const long expected = brute.sensed();
    state.counters["sensed_pairs"] = static_cast<double>(grid.sensed());
    double connections = 0;
    for (const auto& t : grid.triggers)
        connections += t->getConnectionCount();
    state.counters["connections"] = connections;
    if (expected <= 0 || std::labs(grid.sensed() - expected) * 10 > expected ||
        std::labs(scan.sensed() - expected) * 10 > expected)
        state.SkipWithError("the sense manager senses other pairs than the brute force");
}
BENCHMARK(BM_SenseTick_vs_all_pairs)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace
