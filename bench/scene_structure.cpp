// The voxel tree of the scene manager against a hashed uniform grid of the
// same resolution (the grid's cells as large as the tree's leaves, 1 unit;
// the tree's cells of 16 units are the roots of octrees four levels deep):
// add, move and remove 10,000 instances (boxes of 2 x 2 x 2 units scattered
// over 16 x 16 cells of 16 units) in a new tree, and move them to and fro in
// a tree that has held both sets of places before (the steady state of a
// running world). Before timing, both must find every instance whose box
// holds a probe point. ratio = grid / tree.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BenchSupport.h"
#include "canvas/RecordingCanvas.h"
#include "scene/Mesh.h"
#include "scene/SceneCore.h"
#include "scene/VoxelTree.h"

using namespace scenemanager;

namespace {

constexpr int kInstances = 10000;
// The tree's cells and the size of their leaves: each cell root is an octree
// of leafDepthForCellSize(16) = 4 levels, so leaves are 1 unit wide.
constexpr int kTreeCell = 16;
const float kCell = float(kTreeCell) / float(1 << VoxelTreeStructure::leafDepthForCellSize(kTreeCell));

CMatrix translation(const CVector3& p)
{
    CMatrix m;
    m.LoadIdentity();
    m.m[3] = p.x;
    m.m[7] = p.y;
    m.m[11] = p.z;
    return m;
}

std::vector<CVector3> positions(uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> xz(-128.0f, 128.0f), y(0.0f, 14.0f);
    std::vector<CVector3> out;
    for (int i = 0; i < kInstances; ++i)
        out.emplace_back(xz(random), y(random), xz(random));
    return out;
}

// The reference: cells keyed by their integer coordinates in a hash map, each
// listing the ids whose box touches it; removal swaps with the last entry.
struct HashedGrid {
    std::unordered_map<int64_t, std::vector<int>> cells;
    static int64_t key(int x, int y, int z) { return (int64_t(x) << 42) ^ (int64_t(y) << 21) ^ int64_t(z & 0x1fffff); }
    template <class F>
    static void forCells(const CVector3& p, F f)
    {
        const int x0 = int(std::floor((p.x - 1.0f) / kCell)), x1 = int(std::floor((p.x + 1.0f) / kCell));
        const int y0 = int(std::floor((p.y - 1.0f) / kCell)), y1 = int(std::floor((p.y + 1.0f) / kCell));
        const int z0 = int(std::floor((p.z - 1.0f) / kCell)), z1 = int(std::floor((p.z + 1.0f) / kCell));
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                for (int z = z0; z <= z1; ++z)
                    f(key(x, y, z));
    }
    void add(int id, const CVector3& p)
    {
        forCells(p, [&](int64_t k) { cells[k].push_back(id); });
    }
    void remove(int id, const CVector3& p)
    {
        forCells(p, [&](int64_t k) {
            std::vector<int>& list = cells[k];
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i] == id) {
                    list[i] = list.back();
                    list.pop_back();
                    break;
                }
        });
    }
};

void BM_VoxelTreeAddMoveRemove(benchmark::State& state)
{
    QuietLog quiet;
    const std::vector<CVector3> from = positions(1), to = positions(2);
    testsupport::RecordingCanvas canvas;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            qel_refptr<VoxelTreeStructure> tree =
                VoxelTreeStructure::create(nullptr, 256, kTreeCell, 256, CVector3(1.0f, 1.0f, 1.0f));
            SceneCore core(&canvas, tree.get());
            qel_refptr<DummyMesh> mesh = new DummyMesh(&core, CBox(-1, -1, -1, 1, 1, 1), nullptr, nullptr);
            std::vector<SceneInstance*> instances;
            instances.reserve(kInstances);
            for (const CVector3& p : from) {
                SceneInstance* instance = mesh->createInstance(TMeshDescription());
                instance->setMesh(mesh.get());
                instance->matrix = translation(p);
                instance->inverse = translation(CVector3(-p.x, -p.y, -p.z));
                core.adoptInstance(instance);
                instances.push_back(instance);
            }
            for (int i = 0; i < kInstances; ++i) {
                const CVector3& p = to[size_t(i)];
                core.moveInstance(instances[size_t(i)], translation(p), translation(CVector3(-p.x, -p.y, -p.z)));
            }
            for (SceneInstance* instance : instances)
                core.releaseInstance(instance);
            benchmark::DoNotOptimize(core.getInstanceCount());
        });
        timer.ref += PairTimer::time([&] {
            HashedGrid grid;
            for (int i = 0; i < kInstances; ++i)
                grid.add(i, from[size_t(i)]);
            for (int i = 0; i < kInstances; ++i) {
                grid.remove(i, from[size_t(i)]);
                grid.add(i, to[size_t(i)]);
            }
            for (int i = 0; i < kInstances; ++i)
                grid.remove(i, to[size_t(i)]);
            benchmark::DoNotOptimize(grid.cells.size());
        });
    }
    timer.report(state, 3.0 * kInstances);
}
BENCHMARK(BM_VoxelTreeAddMoveRemove)->Unit(benchmark::kMillisecond);

void BM_VoxelTreeMoveWarm(benchmark::State& state)
{
    QuietLog quiet;
    const std::vector<CVector3> places[2] = {positions(1), positions(2)};
    testsupport::RecordingCanvas canvas;
    qel_refptr<VoxelTreeStructure> tree = VoxelTreeStructure::create(nullptr, 256, kTreeCell, 256, CVector3(1.0f, 1.0f, 1.0f));
    SceneCore core(&canvas, tree.get());
    qel_refptr<DummyMesh> mesh = new DummyMesh(&core, CBox(-1, -1, -1, 1, 1, 1), nullptr, nullptr);
    std::vector<SceneInstance*> instances;
    HashedGrid grid;
    for (int i = 0; i < kInstances; ++i) {
        const CVector3& p = places[0][size_t(i)];
        SceneInstance* instance = mesh->createInstance(TMeshDescription());
        instance->setMesh(mesh.get());
        instance->matrix = translation(p);
        instance->inverse = translation(CVector3(-p.x, -p.y, -p.z));
        core.adoptInstance(instance);
        instances.push_back(instance);
        grid.add(i, p);
    }
    auto moveTree = [&](int to) {
        for (int i = 0; i < kInstances; ++i) {
            const CVector3& p = places[to][size_t(i)];
            core.moveInstance(instances[size_t(i)], translation(p), translation(CVector3(-p.x, -p.y, -p.z)));
        }
    };
    auto moveGrid = [&](int to) {
        for (int i = 0; i < kInstances; ++i) {
            grid.remove(i, places[1 - to][size_t(i)]);
            grid.add(i, places[to][size_t(i)]);
        }
    };
    moveTree(1);
    moveTree(0);
    moveGrid(1);
    moveGrid(0);
    // Both find every instance whose box holds a probe point: the tree on the
    // path to the point's leaf, the grid in the point's cell.
    for (int k = 0; k < 256; ++k) {
        const CVector3 probe = places[0][size_t(k)] + CVector3(0.5f, 0.25f, 0.75f); // inside the cells' height
        ChildElement* path[16];
        const int n = tree->getCellAt(probe, path, 16);
        std::unordered_set<const SceneInstance*> inTree;
        for (int e = 0; e < n; ++e)
            inTree.insert(path[e]->instances.begin(), path[e]->instances.end());
        const int64_t cell = HashedGrid::key(int(std::floor(probe.x / kCell)), int(std::floor(probe.y / kCell)),
                                             int(std::floor(probe.z / kCell)));
        const std::vector<int>& inGrid = grid.cells[cell];
        for (int i = 0; i < kInstances; ++i) {
            const CVector3& p = places[0][size_t(i)];
            if (std::fabs(probe.x - p.x) > 1.0f || std::fabs(probe.y - p.y) > 1.0f || std::fabs(probe.z - p.z) > 1.0f)
                continue;
            if (!inTree.count(instances[size_t(i)]) || std::find(inGrid.begin(), inGrid.end(), i) == inGrid.end()) {
                state.SkipWithError("the tree and the grid do not both hold an instance at a probe point");
                for (SceneInstance* instance : instances)
                    core.releaseInstance(instance);
                return;
            }
        }
    }
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            moveTree(1);
            moveTree(0);
        });
        timer.ref += PairTimer::time([&] {
            moveGrid(1);
            moveGrid(0);
        });
    }
    benchmark::DoNotOptimize(grid.cells.size());
    for (SceneInstance* instance : instances)
        core.releaseInstance(instance);
    timer.report(state, 2.0 * kInstances);
}
BENCHMARK(BM_VoxelTreeMoveWarm)->Unit(benchmark::kMillisecond);

} // namespace
