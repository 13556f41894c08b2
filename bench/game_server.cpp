// Game server benchmark, against a reference in the same run:
//   sphere  64 sphere queries (radius 120, no group, no visibility test)
//           over 4000 entity instances of the game's server scattered in a
//           cube of edge 1000, each instance keeping its place in its own
//           data, against a loop over a flat array of the same positions
//           in world-list order with the same strict distance test
// Both sides must find the same entities in the same order.
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdint>
#include <vector>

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

} // namespace
