// Walking character benchmarks, each against a reference in the same run:
//   think  one tick of 1,000 walking entities in the world (look speed,
//          air, walked distance, stance and vehicle checks through the
//          walking movement on recording world objects), against a flat
//          loop over arrays doing the same arithmetic; also reports the
//          walkers thought per millisecond
//   items  reading and writing one per-entity value ("walkdistance") of
//          1,000 entities through the module's instance item, against a
//          plain array of doubles
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "movement/WalkMovement.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"

namespace {

using namespace QelGame;

constexpr int kWalkers = 1000;
constexpr double kTick = 1.0 / 60;

struct Walkers {
    Walkers()
    {
        world.server->setNetSystem(&net);
        walkers = new GameEntity(world.server.get(), u"Walker");
        world.classes.emplace_back(walkers);
        movement = new WalkMovement(walkers);
        walkers->setMovement(movement);
        walkers->compile();
        for (int i = 0; i < kWalkers; ++i) {
            qel_refptr<EntityInstance> e(new EntityInstance(world.server.get(), walkers));
            e->create();
            e->setEntityState(esWorld);
            movement->setLookSpeed(e.get(), CVector3(0, 90, 0));
            auto* body = static_cast<entitytest::RecordingNetEntity*>(e->getEntity());
            body->ground.onGround = true;
            body->selfMoves.push_back(CVector3(1, 0, 0));
            body->position = CVector3(static_cast<float>(i), 0, 0);
            entities.push_back(e);
        }
    }
    ~Walkers() { entities.clear(); }

    QuietLog quiet;
    entitytest::RecordingNetSystem net;
    entitytest::ServerFixture world;
    GameEntity* walkers;
    WalkMovement* movement;
    std::vector<qel_refptr<EntityInstance>> entities;
};

// The same arithmetic over plain arrays.
struct FlatWalkers {
    std::vector<CVector3> angles = std::vector<CVector3>(kWalkers);
    std::vector<CVector3> lookSpeed = std::vector<CVector3>(kWalkers, CVector3(0, 90, 0));
    std::vector<CVector3> position = std::vector<CVector3>(kWalkers);
    std::vector<CVector3> lastWalk = std::vector<CVector3>(kWalkers);
    std::vector<CVector3> lastStep = std::vector<CVector3>(kWalkers);
    std::vector<CVector3> selfMove = std::vector<CVector3>(kWalkers, CVector3(1, 0, 0));
    std::vector<double> walked = std::vector<double>(kWalkers);
    std::vector<double> air = std::vector<double>(kWalkers);

    void think(double seconds)
    {
        const float s = static_cast<float>(seconds);
        for (int i = 0; i < kWalkers; ++i) {
            CVector3 a = angles[i] + lookSpeed[i] * s;
            auto once = [](float v) { return v > 360 ? v - 360 : (v < -360 ? v + 360 : v); };
            angles[i] = CVector3(once(std::clamp(a.x, -90.0f, 90.0f)), once(a.y), once(a.z));
            air[i] = 0;
            if (selfMove[i].length() >= 0.1f) {
                const float step = (position[i] - lastStep[i]).length();
                walked[i] += std::min((position[i] - lastWalk[i]).length(), 1.0f);
                lastWalk[i] = position[i];
                if (step >= 1.5f)
                    lastStep[i] = position[i];
            }
        }
    }
};

void BM_WalkersThink_vs_FlatLoop(benchmark::State& state)
{
    Walkers walkers;
    FlatWalkers flat;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (const auto& e : walkers.entities)
                walkers.movement->think(e.get(), kTick);
        });
        timer.ref += PairTimer::time([&] { flat.think(kTick); });
        benchmark::DoNotOptimize(flat.angles.data());
    }
    timer.report(state, kWalkers);
    const double perWalkerNs = timer.ours / static_cast<double>(state.iterations()) / kWalkers;
    state.counters["walkers_per_ms"] = perWalkerNs > 0 ? 1e6 / perWalkerNs : 0;
    // Each tick turned every walker by 1.5 degrees.
    const float turned = walkers.movement->getRotationInfo(walkers.entities[0].get()).angles.y;
    if (!(turned > 0))
        state.SkipWithError("the walkers did not turn");
}
BENCHMARK(BM_WalkersThink_vs_FlatLoop)->Unit(benchmark::kMicrosecond);

void BM_WalkerItems_vs_PlainArray(benchmark::State& state)
{
    Walkers walkers;
    std::vector<double> plain(kWalkers);
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (const auto& e : walkers.entities)
                walkers.movement->setWalkDistance(e.get(), walkers.movement->getWalkDistance(e.get()) + 0.5);
        });
        timer.ref += PairTimer::time([&] {
            for (double& d : plain)
                d += 0.5;
        });
        benchmark::DoNotOptimize(plain.data());
    }
    timer.report(state, kWalkers);
    if (walkers.movement->getWalkDistance(walkers.entities.back().get()) != plain.back())
        state.SkipWithError("the items and the array disagree");
}
BENCHMARK(BM_WalkerItems_vs_PlainArray)->Unit(benchmark::kMicrosecond);

} // namespace
