// The voxel tree of the scene manager against a hashed uniform grid of the
// same cell size: add, move and remove 10,000 instances (boxes of 2 x 2 x 2
// units scattered over 16 x 16 cells of 16 units). ratio = grid / tree.
#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "canvas/RecordingCanvas.h"
#include "scene/Mesh.h"
#include "scene/SceneCore.h"
#include "scene/VoxelTree.h"

using namespace scenemanager;

namespace {

constexpr int kInstances = 10000;
constexpr float kCell = 16.0f;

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
                VoxelTreeStructure::create(nullptr, 256, 16, 256, CVector3(1.0f, 1.0f, 1.0f));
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

} // namespace
