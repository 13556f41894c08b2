// The block pass of the voxel mesher against a plain culled-face mesher:
//   blocks   the mesher's run (createMesh, immediate) over one render block
//            of 128 x 64 x 128 voxels of hilly cube terrain (stone with a
//            brick top layer and a few holes) stored in the octree, against
//            a plain mesher over a flat array of the same cells and one
//            cell beyond: every solid cell's six neighbours read, every face
//            whose neighbour is air handed to the painter as one quad. Both
//            must cover the same faces: the set-up splits every polygon ours
//            paints into its unit faces and compares them, with their
//            material and side, with the reference's faces. Reports voxels
//            per second (items), polygons (ours) and faces (the
//            reference's).
//   scattered the same over the same world built after the heap was left
//            full of small holes (200,000 blocks of 16 to 512 bytes made,
//            every other one given back), as a long game leaves it: the
//            world's nodes must not end up scattered through those holes.
//   after    the same over the same world built after another world's
//            property objects went back to the property pools in an order
//            of their own (a world of 3 x 131,072 of them, shuffled), as
//            when a game loads another world: the new world's nodes must
//            not be taken from the pools in that order.
// Timings report ours_ns, ref_ns and ratio = ref / ours (above 1: ours is
// faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "VoxelBenchSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/QelOB.h"
#include "scene/RecordingRenderMode.h"
#include "shader/forward/SceneShader.h"
#include "software/BinCanvas.h"
#include "system/TempFolder.h"
#include "voxel/PropertyTree.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 64;
constexpr int kBottom = 128; // the block of rows 128..191
constexpr int kLeft = 128;   // and of columns 128..255 on x and z
constexpr uint32_t kStone = 2, kBrick = 3;

// A unit face: its lower corner, its side (0 -x .. 5 +z) and material.
using UnitFace = std::tuple<int, int, int, int, int>;

// Keeps what it is handed: the polygon count, a sum over the corners (so
// the work cannot be dropped) and, when asked, the unit faces each polygon
// covers.
class FacePainter : public COstrelPainter {
public:
    FacePainter() : COstrelPainter(nullptr) {}
    [[gnu::aligned(64)]] void paintPolygon(const COstrelPaintPolygon& p) override
    {
        ++polygons;
        sum += p.vertex[0].x + p.vertex[p.count - 1].z + p.material;
        if (collect)
            split(p);
    }
    void correctNormal(const COstrelPaintVertex&) override {}
    void paintTriangle(const CVector3&, const CVector3&, const CVector3&, TOstrelMesherState&) override {}

    int64_t polygons = 0;
    int64_t sum = 0;
    bool collect = false;
    std::set<UnitFace> faces;
    bool doubled = false;

private:
    // The unit faces whose centres lie inside the (convex, axis-aligned)
    // polygon; the side from its winding (the normal points into the cell).
    void split(const COstrelPaintPolygon& p)
    {
        CIVector3 origin;
        float size = 0;
        getBlock(origin, size);
        const int count = std::clamp(p.count, 0, 8);
        if (count < 3)
            return;
        int64_t w[8][3] = {};
        for (int i = 0; i < count; ++i) {
            w[i][0] = int64_t(origin.x) * 1024 + p.vertex[i].x;
            w[i][1] = int64_t(origin.y) * 1024 + p.vertex[i].y;
            w[i][2] = int64_t(origin.z) * 1024 + p.vertex[i].z;
        }
        const int64_t e1[3] = {w[1][0] - w[0][0], w[1][1] - w[0][1], w[1][2] - w[0][2]};
        const int64_t e2[3] = {w[2][0] - w[0][0], w[2][1] - w[0][1], w[2][2] - w[0][2]};
        const int64_t n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
        const int axis = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2;
        // Normal into the solid: +axis means the face at the cell's minimum.
        const int sideOf = 2 * axis + (n[axis] > 0 ? 0 : 1);
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        int64_t lo[3] = {INT64_MAX, INT64_MAX, INT64_MAX}, hi[3] = {INT64_MIN, INT64_MIN, INT64_MIN};
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], w[i][k]);
                hi[k] = std::max(hi[k], w[i][k]);
            }
        const int plane = int(lo[axis] / 1024);
        for (int64_t u = lo[a] / 1024; u < hi[a] / 1024; ++u)
            for (int64_t v = lo[b] / 1024; v < hi[b] / 1024; ++v) {
                const int64_t cu = u * 1024 + 512, cv = v * 1024 + 512;
                bool inside = true;
                int sign = 0;
                for (int i = 0; i < count && inside; ++i) {
                    const int j = (i + 1) % count;
                    const int64_t c = (w[j][a] - w[i][a]) * (cv - w[i][b]) - (w[j][b] - w[i][b]) * (cu - w[i][a]);
                    const int s = c > 0 ? 1 : c < 0 ? -1 : 0;
                    if (s != 0 && sign != 0 && s != sign)
                        inside = false;
                    if (s != 0)
                        sign = s;
                }
                if (!inside)
                    continue;
                int cell[3];
                cell[axis] = sideOf % 2 ? plane - 1 : plane;
                cell[a] = int(u);
                cell[b] = int(v);
                if (!faces.emplace(cell[0], cell[1], cell[2], sideOf, p.material).second)
                    doubled = true;
            }
    }
};

bool solidAt(int x, int y, int z)
{
    if (y >= kBottom + (benchGroundHeight(x, z) - 100) * 40 / 100 + 24)
        return false;
    // A few holes, so faces also show below the surface.
    return benchHash3(x / 3, y / 3, z / 3) % 23 != 0;
}

uint32_t typeAt(int x, int y, int z)
{
    if (!solidAt(x, y, z))
        return 0;
    return solidAt(x, y + 1, z) ? kStone : kBrick;
}

struct BlockWorld {
    BlockWorld()
    {
        rememberMainThread();
        QuietLog quiet;
        SOstrelTablesSetup setup = benchTablesSetup(*tablesMode, *binCanvas, folder, materials);
        static const int32_t cellSize[2] = {128, 128};
        controller = new COstrelController(nullptr, nullptr, nullptr, cellSize, setup);
        ok = controller->loadWorld(folder.wide("W.ozemap")) == 1;
        controller->createTerrainSegment(CIVector2(0, 0));
        COstrelTables* t = controller->getTables();
        ok = ok && t->defineCubeBlock(CQelString(u"stone"), int32_t(kStone), 2, nullptr);
        ok = ok && t->defineCubeBlock(CQelString(u"brick"), int32_t(kBrick), 3, nullptr);
        for (int m = 0; m < 4; ++m)
            t->getMaterialInfo(m)->globalMaterial = 0;
        const CIntBox b(kLeft - 8, kBottom - 8, kLeft - 8, kLeft + kWidth + 8, kBottom + kHeight + 8, kLeft + kWidth + 8);
        qel_refptr<Array3DYContainer<TOstrelData>> k(new Array3DYContainer<TOstrelData>);
        k->m_origin = b.m_min;
        k->m_array.setSize(b.size());
        for (int z = b.m_min.z; z < b.m_max.z; ++z)
            for (int x = b.m_min.x; x < b.m_max.x; ++x)
                for (int y = b.m_min.y; y < b.m_max.y; ++y) {
                    const uint32_t type = typeAt(x, y, z);
                    k->setData(CIVector3(x, y, z), type ? TOstrelData(type, 0, 0) : TOstrelData());
                }
        controller->getStorage()->setVoxelArray(b, CIVector3(0, 0, 0), k.get(), false, true, true, CIntBox(), 5,
                                                false, nullptr);
        // The flat copy: the block and one cell beyond, x fastest.
        cells.resize(size_t(nx) * ny * nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    {
                        const uint32_t type = typeAt(kLeft + x - 1, kBottom + y - 1, kLeft + z - 1);
                        cells[index(x, y, z)] = type ? TOstrelData(type, 0, 0) : TOstrelData();
                    }
        materialOfType[kStone] = 2;
        materialOfType[kBrick] = 3;
        solidType[kStone] = solidType[kBrick] = true;
    }
    ~BlockWorld()
    {
        controller = nullptr;
        COzeCreateVoxelArray::releaseShared();
    }
    size_t index(int x, int y, int z) const { return (size_t(z) * ny + size_t(y)) * nx + size_t(x); }

    // The plain mesher: every exposed face of the block's solid cells as a
    // unit quad (corners in 1/1024 of a voxel, relative to the block),
    // wound like ours (the normal into the cell). A function of its own at
    // the start of a cache line, its fastest form measured: where its loop
    // fell moved it by up to a quarter between binaries, and written into
    // the benchmark's loop (as -O3 did) it ran a fifth slower.
    [[gnu::aligned(64), gnu::noinline]] void plainMesh(COstrelPainter& painter) const
    {
        painter.setBlock(CIVector3(kLeft, kBottom, kLeft), 0.25f);
        // Corners per side, normal into the cell.
        static const int c[6][4][3] = {
            {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}},
            {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
            {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},
        };
        const ptrdiff_t step[6] = {-1, 1, -ptrdiff_t(nx), ptrdiff_t(nx), -ptrdiff_t(nx) * ny, ptrdiff_t(nx) * ny};
        COstrelPaintPolygon q;
        q.count = 4;
        for (int z = 1; z + 1 < nz; ++z)
            for (int y = 1; y + 1 < ny; ++y) {
                const TOstrelData* row = &cells[index(0, y, z)];
                for (int x = 1; x + 1 < nx; ++x) {
                    const uint32_t t = row[x].getType();
                    if (!solidType[t])
                        continue;
                    for (int f = 0; f < 6; ++f) {
                        if (solidType[row[x + step[f]].getType()])
                            continue;
                        q.material = materialOfType[t];
                        for (int i = 0; i < 4; ++i) {
                            q.vertex[i].x = (x - 1 + c[f][i][0]) * 1024;
                            q.vertex[i].y = (y - 1 + c[f][i][1]) * 1024;
                            q.vertex[i].z = (z - 1 + c[f][i][2]) * 1024;
                        }
                        painter.paintPolygon(q);
                    }
                }
            }
    }

    testsupport::TempFolder folder;
    testsupport::Journal tablesJournal;
    qel_refptr<testsupport::RecordingRenderMode> tablesMode = new testsupport::RecordingRenderMode(&tablesJournal);
    qel_refptr<CBinCanvas> binCanvas = new CBinCanvas(nullptr);
    int32_t materials = 0;
    qel_refptr<COstrelController> controller;
    bool ok = false;
    CIntBox block{kLeft, kBottom, kLeft, kLeft + kWidth, kBottom + kHeight, kLeft + kWidth};
    int nx = kWidth + 2, ny = kHeight + 2, nz = kWidth + 2;
    // The cells as stored, and which types are cubes.
    std::vector<TOstrelData> cells;
    int32_t materialOfType[65536] = {};
    bool solidType[65536] = {};
};

// The heap as a long game leaves it: many small blocks made and every other
// one given back, the rest kept while the object lives.
struct HeapHoles {
    HeapHoles()
    {
        constexpr int kBlocks = 200000;
        kept.reserve(kBlocks);
        std::vector<void*> made(kBlocks);
        uint32_t h = 12345;
        for (void*& block : made) {
            h = h * 1664525u + 1013904223u;
            block = std::malloc(16 + (h >> 8) % 497);
        }
        for (void* block : made) {
            h = h * 1664525u + 1013904223u;
            if ((h >> 16) & 1)
                std::free(block);
            else
                kept.push_back(block);
        }
    }
    ~HeapHoles()
    {
        for (void* block : kept)
            std::free(block);
    }
    std::vector<void*> kept;
};

// The block world built in a heap full of holes.
struct ScatteredBlockWorld {
    HeapHoles holes;
    BlockWorld world;
};

// The property pools full of another world's objects, given back shuffled.
struct ReleasedWorld {
    ReleasedWorld()
    {
        rememberMainThread();
        CTraverseHelper* pools = CTraverseHelper::instance();
        std::vector<qel_refptr<CSysIProperty>> objects;
        for (int i = 0; i < kPropertyPoolSize; ++i) {
            objects.emplace_back(pools->takeProperty());
            objects.emplace_back(pools->takeNode());
            objects.emplace_back(pools->takeFinalNode());
        }
        std::shuffle(objects.begin(), objects.end(), std::mt19937(11));
        for (qel_refptr<CSysIProperty>& object : objects)
            object = nullptr; // back to its pool
    }
};

// The block world built after another world went.
struct BlockWorldAfterAWorld {
    ReleasedWorld released;
    BlockWorld world;
};

// The area holds one voxel world at a time.
BlockWorld& world()
{
    AreaObject<ScatteredBlockWorld>::drop();
    AreaObject<BlockWorldAfterAWorld>::drop();
    return AreaObject<BlockWorld>::get();
}
BlockWorld& scatteredWorld()
{
    AreaObject<BlockWorld>::drop();
    AreaObject<BlockWorldAfterAWorld>::drop();
    return AreaObject<ScatteredBlockWorld>::get().world;
}
BlockWorld& worldAfterAWorld()
{
    AreaObject<BlockWorld>::drop();
    AreaObject<ScatteredBlockWorld>::drop();
    return AreaObject<BlockWorldAfterAWorld>::get().world;
}

// Each benchmark gets its own copy of the timing loop.
[[gnu::always_inline]] inline void meshPair(benchmark::State& state, BlockWorld& w)
{
    if (!w.ok) {
        state.SkipWithError("the block world could not be made");
        return;
    }
    // The faces both cover, compared once.
    {
        FacePainter ours, ref;
        ours.collect = ref.collect = true;
        w.controller->getStorage()->createMesh(w.block, {{&ours, 0}}, SOzeCreateInfo{}, false, false, true);
        w.plainMesh(ref);
        if (ours.doubled || ours.faces != ref.faces || ref.faces.empty()) {
            // How many faces only one side has, for the message.
            std::vector<UnitFace> onlyOurs, onlyRef;
            std::set_difference(ours.faces.begin(), ours.faces.end(), ref.faces.begin(), ref.faces.end(),
                                std::back_inserter(onlyOurs));
            std::set_difference(ref.faces.begin(), ref.faces.end(), ours.faces.begin(), ours.faces.end(),
                                std::back_inserter(onlyRef));
            const std::string message = "the mesher's faces differ from the plain mesher's: " +
                                        std::to_string(onlyOurs.size()) + " only ours, " +
                                        std::to_string(onlyRef.size()) + " only the reference's" +
                                        (ours.doubled ? ", a face painted twice" : "");
            state.SkipWithError(message.c_str());
            return;
        }
        state.counters["faces"] = double(ref.faces.size());
    }
    FacePainter ours, ref;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            w.controller->getStorage()->createMesh(w.block, {{&ours, 0}}, SOzeCreateInfo{}, false, false, true);
        });
        timer.ref += PairTimer::time([&] { w.plainMesh(ref); });
    }
    benchmark::DoNotOptimize(ours.sum + ref.sum);
    state.counters["polygons"] = double(ours.polygons) / double(state.iterations());
    timer.report(state, double(kWidth) * kHeight * kWidth);
}

void BM_MeshBlocks_vs_culled_faces(benchmark::State& state) { meshPair(state, world()); }
BENCHMARK(BM_MeshBlocks_vs_culled_faces)->Unit(benchmark::kMillisecond);

void BM_MeshBlocksScatteredHeap_vs_culled_faces(benchmark::State& state) { meshPair(state, scatteredWorld()); }
BENCHMARK(BM_MeshBlocksScatteredHeap_vs_culled_faces)->Unit(benchmark::kMillisecond);

void BM_MeshBlocksAfterAWorld_vs_culled_faces(benchmark::State& state) { meshPair(state, worldAfterAWorld()); }
BENCHMARK(BM_MeshBlocksAfterAWorld_vs_culled_faces)->Unit(benchmark::kMillisecond);

} // namespace
