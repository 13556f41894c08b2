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
//   build   a server built with its whole class list (85 own classes, the
//           editor creator's rows and the monsters) and its recipe table
//           over the game folder, against a server built without classes
//           that then makes and registers as many bare classes (one
//           still-standing movement module each, compiled); it counts the
//           precache requests against the distinct names asked for (the
//           server passes names only: it opens no file)
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdint>
#include <vector>

#include <set>

#include "entity/Entity.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "io/FolderMountScope.h"
#include "math/Vector.h"
#include "movement/NoneMovementModul.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"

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

void BM_ServerBuild_vs_bareClassRegistration(benchmark::State& state)
{
    QuietLog quiet;
    testsupport::FolderMountScope game(benchGameFolder());
    GameClassFactory::install();
    gametest::NetHolder holder;
    int registered = 0;
    size_t requests = 0;
    std::set<CQelString> distinct;
    {
        Server server(holder.net.get(), nullptr, Server::Content::classes);
        server.createRecipes();
        registered = server.getEntityFactory()->getDescriptionCount();
        requests = holder.net->precached.size();
        distinct.insert(holder.net->precached.begin(), holder.net->precached.end());
    }
    if (registered < 100 || distinct.empty()) {
        state.SkipWithError("the server did not build its class list");
        return;
    }
    auto ours = [&] {
        holder.net->precached.clear();
        Server server(holder.net.get(), nullptr, Server::Content::classes);
        server.createRecipes();
        benchmark::DoNotOptimize(server.getStartItemCount());
    };
    auto reference = [&] {
        Server server(holder.net.get(), nullptr, Server::Content::none);
        for (int i = 0; i < registered; ++i) {
            const CQelString name = CQelString(u"Bare") + i;
            auto* cls = new GameEntity(&server, name);
            cls->setMovement(new NoneMovementModul(cls));
            cls->compile();
            server.getEntityFactory()->addEntityClass(name, name, cls);
        }
        benchmark::DoNotOptimize(server.getEntityFactory()->getDescriptionCount());
    };
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time(ours);
        timer.ref += PairTimer::time(reference);
    }
    state.counters["registered"] = registered;
    state.counters["precache_requests"] = static_cast<double>(requests);
    state.counters["distinct_names"] = static_cast<double>(distinct.size());
    state.counters["requests_per_name"] = static_cast<double>(requests) / static_cast<double>(distinct.size());
    timer.report(state, registered);
}
BENCHMARK(BM_ServerBuild_vs_bareClassRegistration)->Unit(benchmark::kMillisecond);

} // namespace
