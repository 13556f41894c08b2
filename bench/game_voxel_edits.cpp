// Server voxel edit benchmark, against references in the same run:
//   mark    Server::markVoxelUpdates on a 32 x 32 x 32 edit (a ball of
//           stone dug out of a stone block under a dirt layer, with a pool
//           of water; the marks reach one voxel beyond the box, so the
//           grown array is made) against a plain 3 x 3 x 3 dilation of the
//           water over the same flat 34 x 34 x 34 array, and against a
//           memcpy of that array. Before timing, the water marks written to
//           the world must equal the dilation's.
//   rotate  rotateVoxelArrayY with one quarter turn of a 32 x 32 x 32
//           array against a memcpy of the same bytes; the turned cells are
//           checked first.
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "server/Server.h"
#include "server/VoxelOrientations.h"
#include "support/ServerWorld.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelBlock.h"

namespace {

using namespace QelGame;
using Voxels = Array3DYContainer<TOstrelData>;

constexpr int kEdge = 32;
constexpr uint32_t kDirt = 1, kStone = 2, kWaterMark = 0x20000u;

// The world of the edit: stone below y 20, dirt at 20, air above; water in
// the box's corner; the edit digs a ball out of the stone.
struct EditWorld {
    EditWorld()
    {
        const int32_t cell[2] = {128, 128};
        controller = new COstrelController(nullptr, nullptr, nullptr, cell);
        world.net->voxels = controller.get();
        for (uint32_t type : {0u, kDirt, kStone}) {
            VoxelBlock* made = nullptr;
            const char16_t name[] = {u'B', char16_t(u'0' + type), 0};
            world.registerClass(name, u"", nullptr, nullptr, [&](GameEntity* cls) {
                made = new VoxelBlock(cls);
                cls->registerModul(made);
            });
            made->setTriggerAboveOpen(type == kDirt);
            made->setTriggerAboveOpened(type == kDirt);
            world.server->setVoxelBlock(int(type), made);
        }
        box = CIntBox(0, 0, 0, kEdge, kEdge, kEdge);
        grown = CIntBox(-1, -1, -1, kEdge + 1, kEdge + 1, kEdge + 1);
        previous = new Voxels();
        previous->m_origin = grown.m_min;
        previous->m_array.setSize(grown.size());
        for (int z = grown.m_min.z; z < grown.m_max.z; ++z)
            for (int x = grown.m_min.x; x < grown.m_max.x; ++x)
                for (int y = grown.m_min.y; y < grown.m_max.y; ++y) {
                    TOstrelData& c = previous->getData(CIVector3(x, y, z));
                    c.setType(y < 20 ? kStone : y == 20 ? kDirt : 0);
                    if (y > 20 && y < 24 && x < 6 && z < 6)
                        c.setWaterAmount(12);
                }
        edited = freshEdit();
    }
    ~EditWorld() { world.net->voxels = nullptr; }
    qel_refptr<Voxels> freshEdit() const
    {
        qel_refptr<Voxels> n(new Voxels());
        n->m_origin = box.m_min;
        n->m_array.setSize(box.size());
        n->copyFrom(*previous);
        for (int z = 0; z < kEdge; ++z)
            for (int x = 0; x < kEdge; ++x)
                for (int y = 0; y < kEdge; ++y) {
                    const int dx = x - 16, dy = y - 14, dz = z - 16;
                    if (dx * dx + dy * dy + dz * dz < 100)
                        n->getData(CIVector3(x, y, z)).setType(0);
                }
        return n;
    }
    // The reference: every voxel of the grown array within one voxel of
    // water (the 27 neighbours looked at one by one) gets the mark.
    void dilate(const Voxels& in, Voxels& out) const
    {
        const int w = in.m_array.width(), h = in.m_array.height(), d = in.m_array.depth();
        for (int z = 0; z < d; ++z)
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) {
                    bool wet = false;
                    for (int c = -1; c <= 1 && !wet; ++c)
                        for (int a = -1; a <= 1 && !wet; ++a)
                            for (int b = -1; b <= 1 && !wet; ++b) {
                                const int nx = x + a, ny = y + b, nz = z + c;
                                wet = nx >= 0 && ny >= 0 && nz >= 0 && nx < w && ny < h && nz < d &&
                                      in.m_array.get(nx, ny, nz).getWaterAmount() != 0;
                            }
                    TOstrelData& o = out.m_array.get(x, y, z);
                    o = in.m_array.get(x, y, z);
                    if (wet)
                        o.m_data[0] |= kWaterMark;
                }
    }

    gametest::ServerWorld world;
    qel_refptr<COstrelController> controller;
    CIntBox box;
    CIntBox grown;
    qel_refptr<Voxels> previous;
    qel_refptr<Voxels> edited;
};

// The water marks in the world after one edit equal the dilation's.
bool marksMatchDilation(EditWorld& w)
{
    w.world.net->voxelWorld = new Voxels();
    w.world.net->voxelWorld->m_origin = w.grown.m_min;
    w.world.net->voxelWorld->m_array.setSize(w.grown.size());
    qel_refptr<Voxels> edit = w.freshEdit();
    w.world.server->markVoxelUpdates(w.box, CIVector3(0, 0, 0), *edit, *w.previous);
    Voxels merged;
    merged.m_origin = w.grown.m_min;
    merged.m_array.setSize(w.grown.size());
    merged.copyFrom(*w.previous);
    qel_refptr<Voxels> plain = w.freshEdit();
    for (int z = 0; z < kEdge; ++z)
        for (int x = 0; x < kEdge; ++x)
            for (int y = 0; y < kEdge; ++y)
                merged.setData(CIVector3(x, y, z), plain->getData(CIVector3(x, y, z)));
    Voxels dilated;
    dilated.m_origin = w.grown.m_min;
    dilated.m_array.setSize(w.grown.size());
    w.dilate(merged, dilated);
    bool same = w.world.net->voxelWrites.size() == 1;
    int marked = 0;
    for (int z = w.grown.m_min.z; z < w.grown.m_max.z; ++z)
        for (int x = w.grown.m_min.x; x < w.grown.m_max.x; ++x)
            for (int y = w.grown.m_min.y; y < w.grown.m_max.y; ++y) {
                const CIVector3 p(x, y, z);
                const bool ours = (w.world.net->voxelWorld->getData(p).getData1() & kWaterMark) != 0;
                const bool ref = (dilated.getData(p).getData1() & kWaterMark) != 0;
                same = same && ours == ref;
                marked += ours;
            }
    w.world.net->voxelWorld = nullptr;
    w.world.net->voxelWrites.clear();
    w.world.net->wakes.clear();
    return same && marked > 0;
}

void runMark(benchmark::State& state, bool againstDilation)
{
    QuietLog quiet;
    EditWorld w;
    if (!marksMatchDilation(w)) {
        state.SkipWithError("the water marks differ from the dilation");
        return;
    }
    Voxels out;
    out.m_origin = w.grown.m_min;
    out.m_array.setSize(w.grown.size());
    PairTimer timer;
    int64_t calls = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            w.world.server->markVoxelUpdates(w.box, CIVector3(0, 0, 0), *w.edited, *w.previous);
        });
        timer.ref += PairTimer::time([&] {
            if (againstDilation)
                w.dilate(*w.previous, out);
            else
                std::memcpy(static_cast<void*>(out.m_array.getData()), w.previous->m_array.getData(),
                            w.previous->m_array.getDataSize());
            benchmark::DoNotOptimize(out.m_array.getData());
        });
        if (++calls % 256 == 0) {
            w.world.net->voxelWrites.clear();
            w.world.net->wakes.clear();
        }
    }
    timer.report(state, double(kEdge) * kEdge * kEdge);
}

void BM_MarkVoxelUpdates_vs_dilation(benchmark::State& state)
{
    runMark(state, true);
}
BENCHMARK(BM_MarkVoxelUpdates_vs_dilation)->Unit(benchmark::kMicrosecond);

void BM_MarkVoxelUpdates_vs_memcpy(benchmark::State& state)
{
    runMark(state, false);
}
BENCHMARK(BM_MarkVoxelUpdates_vs_memcpy)->Unit(benchmark::kMicrosecond);

void BM_RotateVoxelArrayY_vs_memcpy(benchmark::State& state)
{
    qel_refptr<Voxels> source(new Voxels());
    source->m_origin = CIVector3(-3, 4, 7);
    source->m_array.setSize(kEdge, kEdge, kEdge);
    for (int z = 0; z < kEdge; ++z)
        for (int x = 0; x < kEdge; ++x)
            for (int y = 0; y < kEdge; ++y)
                source->m_array.get(x, y, z) = TOstrelData(uint32_t(x * 4096 + y * 64 + z), 1, 2);
    {
        qel_refptr<Voxels> turned(rotateVoxelArrayY(1, source.get()));
        bool same = turned && turned->m_array.size() == source->m_array.size();
        for (int z = 0; same && z < kEdge; ++z)
            for (int x = 0; x < kEdge; ++x)
                for (int y = 0; y < kEdge; ++y) {
                    const CIVector3 p(source->m_origin.x + x, source->m_origin.y + y, source->m_origin.z + z);
                    same = same && turned->getData(turnCellY(p, 1)) == source->getData(p);
                }
        if (!same) {
            state.SkipWithError("the turned array does not hold the turned cells");
            return;
        }
    }
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            qel_refptr<Voxels> turned(rotateVoxelArrayY(1, source.get()));
            benchmark::DoNotOptimize(turned.get());
        });
        timer.ref += PairTimer::time([&] {
            std::vector<TOstrelData> fresh(source->m_array.getCellCount());
            std::memcpy(static_cast<void*>(fresh.data()), source->m_array.getData(), source->m_array.getDataSize());
            benchmark::DoNotOptimize(fresh.data());
        });
    }
    timer.report(state, double(kEdge) * kEdge * kEdge);
}
BENCHMARK(BM_RotateVoxelArrayY_vs_memcpy)->Unit(benchmark::kMicrosecond);

} // namespace
