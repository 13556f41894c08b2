// Game server benchmark, against a reference in the same run:
//   sphere  64 sphere queries (radius 120, no group, no visibility test)
//           over 4000 entity instances of the game's server scattered in a
//           cube of edge 1000, each instance keeping its place in its own
//           data, against a loop over a flat array of the same positions
//           in world-list order with the same strict distance test
// Both sides must find the same entities in the same order.
//   tick    one server tick over 4000 entities of its think list (queues,
//           impulses, touched voxels and mod servers empty) against a loop
//           calling the same entities' think through a plain array; both
//           must think every entity once per pass
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdint>
#include <vector>

#include "entity/Entity.h"
#include "math/Vector.h"
#include "server/Server.h"
#include "support/ServerWorld.h"

namespace {

using namespace QelGame;

constexpr int kEntities = 4000;
constexpr int kQueries = 64;
constexpr float kRadius = 120.0f;
constexpr float kEdge = 1000.0f;

float scatter(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * kEdge;
}

void BM_SphereQuery_vs_flatPositionLoop(benchmark::State& state)
{
    QuietLog quiet;
    gametest::ServerWorld world;
    world.registerClass(u"Crate");
    uint32_t seed = 12345;
    for (int i = 0; i < kEntities; ++i) {
        const float x = scatter(seed), y = scatter(seed), z = scatter(seed);
        world.spawn(u"Crate", CVector3(x, y, z));
    }
    Server* server = world.server.get();
    // The reference: the positions in world-list order.
    std::vector<CVector3> positions;
    std::vector<Entity*> entities;
    for (int i = 0; i < server->getEntityCount(); ++i) {
        entities.push_back(server->getEntity(i));
        positions.push_back(entities.back()->getPosition());
    }
    std::vector<CVector3> queries;
    for (int i = 0; i < kQueries; ++i) {
        const float x = scatter(seed), y = scatter(seed), z = scatter(seed);
        queries.emplace_back(x, y, z);
    }
    std::vector<Entity*> ours, ref;
    auto reference = [&](const CVector3& at) {
        for (size_t i = 0; i < positions.size(); ++i) {
            if (kRadius > (positions[i] - at).length())
                ref.push_back(entities[i]);
        }
    };
    size_t found = 0;
    for (const CVector3& at : queries) {
        ours.clear();
        ref.clear();
        server->appendEntitiesInSphere(nullptr, false, at, kRadius, nullptr, &ours);
        reference(at);
        if (ours != ref) {
            state.SkipWithError("the sphere query finds other entities than the reference");
            return;
        }
        found += ours.size();
    }
    if (found == 0 || static_cast<int>(entities.size()) != kEntities) {
        state.SkipWithError("the queries find nothing");
        return;
    }

    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (const CVector3& at : queries) {
                ours.clear();
                server->appendEntitiesInSphere(nullptr, false, at, kRadius, nullptr, &ours);
                benchmark::DoNotOptimize(ours.data());
            }
        });
        timer.ref += PairTimer::time([&] {
            for (const CVector3& at : queries) {
                ref.clear();
                reference(at);
                benchmark::DoNotOptimize(ref.data());
            }
        });
    }
    state.counters["found_per_query"] = static_cast<double>(found) / kQueries;
    timer.report(state, static_cast<double>(kQueries) * kEntities);
}
BENCHMARK(BM_SphereQuery_vs_flatPositionLoop)->Unit(benchmark::kMicrosecond);

// An entity whose think only counts.
class CountingThinker : public EntityInterface {
public:
    CountingThinker(ServerCore* server, int64_t* thinks) : EntityInterface(server), m_thinks(thinks) {}
    void think(double) override { ++*m_thinks; }

private:
    int64_t* m_thinks;
};

void BM_Tick_vs_virtualThinkLoop(benchmark::State& state)
{
    QuietLog quiet;
    gametest::ServerWorld world;
    Server* server = world.server.get();
    int64_t thinks = 0;
    std::vector<qel_refptr<CountingThinker>> thinkers;
    std::vector<Entity*> plain;
    for (int i = 0; i < kEntities; ++i) {
        thinkers.emplace_back(new CountingThinker(server, &thinks));
        server->addThinkEntity(thinkers.back().get());
        plain.push_back(thinkers.back().get());
    }
    server->think(0.01);
    const int64_t ourThinks = thinks;
    for (Entity* e : plain)
        e->think(0.01);
    if (server->getThinkCount() != kEntities || ourThinks != kEntities || thinks != 2 * kEntities) {
        state.SkipWithError("the tick does not think every entity once");
        return;
    }

    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { server->think(0.01); });
        timer.ref += PairTimer::time([&] {
            for (Entity* e : plain)
                e->think(0.01);
        });
    }
    benchmark::DoNotOptimize(thinks);
    if (thinks != 2 * kEntities * (static_cast<int64_t>(state.iterations()) + 1))
        state.SkipWithError("a pass missed thinkers");
    for (const auto& e : thinkers)
        server->removeThinkEntity(e.get());
    timer.report(state, kEntities);
}
BENCHMARK(BM_Tick_vs_virtualThinkLoop)->Unit(benchmark::kMicrosecond);

} // namespace
