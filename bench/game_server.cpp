// Game server benchmark, against a reference in the same run:
//   sphere  64 sphere queries (radius 120, no group, no visibility test)
//           over 4000 entity instances of the game's server scattered in a
//           cube of edge 1000, each instance keeping its place in its own
//           data, against a loop over a flat array of the same positions
//           in world-list order with the same strict distance test
// Both sides must find the same entities in the same order.
//   sphere  the same queries against a plain uniform grid over the same
//   (grid)  flat positions (cells of the query radius, built once), whose
//           finds are sorted into world-list order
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

#include <algorithm>
#include <cmath>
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

// The sphere query of the server against a reference over the same
// entities and queries: the reference is made from the positions and the
// entities in world-list order and appends what it finds for a centre; both
// must find the same entities in the same order before they are timed.
template <class MakeReference>
void sphereQueryAgainst(benchmark::State& state, MakeReference makeReference)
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
    auto reference = makeReference(positions, entities);
    std::vector<Entity*> ours, ref;
    size_t found = 0;
    for (const CVector3& at : queries) {
        ours.clear();
        ref.clear();
        server->appendEntitiesInSphere(nullptr, false, at, kRadius, nullptr, &ours);
        reference(at, ref);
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
                reference(at, ref);
                benchmark::DoNotOptimize(ref.data());
            }
        });
    }
    state.counters["found_per_query"] = static_cast<double>(found) / kQueries;
    timer.report(state, static_cast<double>(kQueries) * kEntities);
}

// The reference: every position in world-list order.
void BM_SphereQuery_vs_flatPositionLoop(benchmark::State& state)
{
    sphereQueryAgainst(state, [](const std::vector<CVector3>& positions, const std::vector<Entity*>& entities) {
        return [&positions, &entities](const CVector3& at, std::vector<Entity*>& ref) {
            for (size_t i = 0; i < positions.size(); ++i) {
                if (kRadius > (positions[i] - at).length())
                    ref.push_back(entities[i]);
            }
        };
    });
}
BENCHMARK(BM_SphereQuery_vs_flatPositionLoop)->Unit(benchmark::kMicrosecond);

// The plain uniform grid: cells of the query radius over the cube, each a
// list of world-list indexes; a query tests the 27 cells around the centre's
// and sorts what it finds.
class PlainGrid {
public:
    explicit PlainGrid(const std::vector<CVector3>& positions) : m_positions(positions)
    {
        m_dim = static_cast<int>(std::ceil(kEdge / kRadius)) + 1;
        m_cells.resize(static_cast<size_t>(m_dim) * m_dim * m_dim);
        for (size_t i = 0; i < positions.size(); ++i)
            m_cells[cellIndex(cell(positions[i].x), cell(positions[i].y), cell(positions[i].z))].push_back(
                static_cast<int>(i));
    }
    void query(const CVector3& at, std::vector<int>& out) const
    {
        out.clear();
        const int cx = cell(at.x), cy = cell(at.y), cz = cell(at.z);
        for (int z = std::max(0, cz - 1); z <= std::min(m_dim - 1, cz + 1); ++z)
            for (int y = std::max(0, cy - 1); y <= std::min(m_dim - 1, cy + 1); ++y)
                for (int x = std::max(0, cx - 1); x <= std::min(m_dim - 1, cx + 1); ++x)
                    for (int i : m_cells[cellIndex(x, y, z)])
                        if (kRadius > (m_positions[static_cast<size_t>(i)] - at).length())
                            out.push_back(i);
        std::sort(out.begin(), out.end());
    }

private:
    int cell(float v) const { return std::clamp(static_cast<int>(std::floor(v / kRadius)), 0, m_dim - 1); }
    size_t cellIndex(int x, int y, int z) const { return (static_cast<size_t>(z) * m_dim + y) * m_dim + x; }
    const std::vector<CVector3>& m_positions;
    std::vector<std::vector<int>> m_cells;
    int m_dim = 0;
};

void BM_SphereQuery_vs_uniformGrid(benchmark::State& state)
{
    sphereQueryAgainst(state, [](const std::vector<CVector3>& positions, const std::vector<Entity*>& entities) {
        return [grid = PlainGrid(positions), &entities, cells = std::vector<int>()](
                   const CVector3& at, std::vector<Entity*>& ref) mutable {
            grid.query(at, cells);
            for (int i : cells)
                ref.push_back(entities[static_cast<size_t>(i)]);
        };
    });
}
BENCHMARK(BM_SphereQuery_vs_uniformGrid)->Unit(benchmark::kMicrosecond);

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
