// Wire network benchmarks:
//   single voxels   10,000 one-voxel wires added one at a time, each rebuilding
//                   the islands it touches (with merging), against a union-find
//                   over the same voxels with a hash of their positions; both
//                   must find the same number of groups
//   circuit steps   steps of a circuit of 10,000 inverters, each wired back to
//                   itself so that every one changes in every step, against
//                   the 10 ms a step may take at the 100 steps per second the
//                   game runs
// Timings report ours_ns, ref_ns and ratio = ref / ours (above 1: ours is
// faster, or within the budget).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdint>
#include <set>
#include <tuple>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "logic/QelLogic.h"
#include "voxel/electronics/VoxelElectronics.h"

namespace {

std::vector<CIVector3> wireVoxels()
{
    // Short random walks from scattered starts: long wires, some crossings.
    std::vector<CIVector3> voxels;
    std::set<std::tuple<int, int, int>> seen;
    uint32_t s = 7;
    auto next = [&](int n) {
        s = s * 214013u + 2531011u;
        return int((s >> 16) & 0x7FFFu) % n;
    };
    while (voxels.size() < 10000) {
        CIVector3 p(next(200), next(16), next(200));
        for (int i = 0; i < 40 && voxels.size() < 10000; ++i) {
            if (seen.insert({p.x, p.y, p.z}).second)
                voxels.push_back(p);
            const int axis = next(3), step = next(2) ? 1 : -1;
            if (axis == 0)
                p.x = std::clamp(p.x + step, 0, 199);
            else if (axis == 1)
                p.y = std::clamp(p.y + step, 0, 15);
            else
                p.z = std::clamp(p.z + step, 0, 199);
        }
    }
    return voxels;
}

int64_t key(const CIVector3& v) { return (int64_t(v.x) << 32) ^ (int64_t(v.y) << 16) ^ int64_t(v.z); }

int unionFindGroups(const std::vector<CIVector3>& voxels)
{
    std::unordered_map<int64_t, int> index;
    std::vector<int> parent(voxels.size());
    auto find = [&](int i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    int groups = 0;
    for (size_t i = 0; i < voxels.size(); ++i) {
        parent[i] = int(i);
        ++groups;
        const CIVector3& v = voxels[i];
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = index.find(key(CIVector3(v.x + dx, v.y + dy, v.z + dz)));
                    if (it == index.end())
                        continue;
                    const int a = find(int(i)), b = find(it->second);
                    if (a != b) {
                        parent[size_t(b)] = a;
                        --groups;
                    }
                }
        index.emplace(key(v), int(i));
    }
    return groups;
}

void BM_WireSingleVoxels(benchmark::State& state)
{
    QuietLog quiet;
    const std::vector<CIVector3> voxels = wireVoxels();
    PairTimer timer;
    for (auto _ : state) {
        qel_refptr<CGlobalVoxelElectronic> network(new CGlobalVoxelElectronic);
        qel_refptr<CVoxelLocalElectronics> local = network->createLocal(CIVector2(0, 0));
        timer.ours += PairTimer::time([&] {
            for (const CIVector3& v : voxels)
                network->addWire(CIntBox(v.x, v.y, v.z, v.x + 1, v.y + 1, v.z + 1), CIVector3(0, -1, 0), 0, 0);
        });
        int groups = 0;
        timer.ref += PairTimer::time([&] { groups = unionFindGroups(voxels); });
        std::set<CWireIsland*> islands;
        for (CWireBlock* b : static_cast<CLocalVoxelElectronic*>(local.get())->getBlocks())
            islands.insert(b->m_island.get());
        state.counters["blocks"] = double(network->getBlockCount());
        if (int(islands.size()) != groups) {
            state.SkipWithError("the islands differ from the union-find groups");
            return;
        }
        local->detach();
    }
    timer.report(state, double(voxels.size()));
}
BENCHMARK(BM_WireSingleVoxels)->Unit(benchmark::kMillisecond);

void BM_CircuitSteps(benchmark::State& state)
{
    QuietLog quiet;
    qel_refptr<CGlobalVoxelElectronic> network(new CGlobalVoxelElectronic);
    qel_refptr<CVoxelLocalElectronics> local = network->createLocal(CIVector2(0, 0));
    for (int z = 0; z < 100; ++z)
        for (int x = 0; x < 100; ++x) {
            const CIVector3 node(x * 3, 0, z * 3);
            network->addNode(node, kWireNodeInverter);
            network->addWire(CIntBox(node.x + 1, 0, node.z, node.x + 2, 1, node.z + 1), node, 0, 0);
            network->addWire(CIntBox(node.x + 1, 1, node.z, node.x + 2, 2, node.z + 1), node, 1, 0);
        }
    constexpr int kSteps = 100;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (int i = 0; i < kSteps; ++i)
                network->tick();
        });
        timer.ref += kSteps * 1e7; // 10 ms a step
        network->advance(0.01 * kSteps);
    }
    state.counters["gates"] = double(network->getCircuit()->getEvaluationCount());
    timer.report(state, double(kSteps));
    local->detach();
}
BENCHMARK(BM_CircuitSteps)->Unit(benchmark::kMillisecond);

} // namespace
