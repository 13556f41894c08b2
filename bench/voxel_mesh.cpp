// Voxel mesher benchmark, against a reference in the same run:
//   smooth block  the mesher's run (createMesh, immediate) over one render
//                 block of 128 x 64 x 128 voxels of hilly density terrain
//                 stored in the octree, against polygonising the same
//                 smoothed densities from a flat array with the same
//                 polygoniser, cube by cube (no octree, no sample cache, no
//                 seams, no node records). Inside the block both must paint
//                 the same triangles (compared as an order-free hash of
//                 their corners); the seam cubes that close the block are
//                 ours alone. Reports voxels per second (items),
//                 triangles_per_block (inside the block),
//                 seam_triangles_per_block and ref_triangles_per_block, and
//                 the sample cache's miss_ratio (level samples fetched from
//                 the octree per sample asked for).
// Timings report ours_ns, ref_ns and ratio = ref / ours (above 1: ours is
// faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/QelOB.h"
#include "voxel/jobs/VoxelJobFactory.h"
#include "voxel/mesh/MarchingCubes.h"
#include "voxel/mesh/Painter.h"
#include "voxel/mesh/VoxelMesher.h"
#include "voxel/query/BlockTypeTable.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelWorldStandIns.h"

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 64;
constexpr int kBottom = 128; // the block of rows 128..191

// Counts the triangles it is handed and sums a hash of each (its corners in
// voxels of the world, rounded to 1/1024), so two meshes of the same
// triangles in any order give the same sum. Triangles of cubes outside the
// meshed box (the seam cubes that close the box, painted with the block
// moved out of it) are counted apart.
class CountingPainter : public COstrelPainter {
public:
    explicit CountingPainter(const CIntBox& box) : COstrelPainter(nullptr), m_box(box) {}
    void paintPolygon(const COstrelPaintPolygon&) override { ++polygons; }
    void correctNormal(const COstrelPaintVertex&) override {}
    void paintTriangle(const CVector3& p0, const CVector3& p1, const CVector3& p2, TOstrelMesherState&) override
    {
        CIVector3 origin;
        float size = 0.0f;
        getBlock(origin, size);
        if (!m_box.contains(origin)) {
            ++seamTriangles;
            return;
        }
        ++triangles;
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (const CVector3* p : {&p0, &p1, &p2})
            for (float v : {p->x + float(origin.x), p->y + float(origin.y), p->z + float(origin.z)}) {
                h ^= uint64_t(int64_t(std::lround(double(v) * 1024.0)));
                h *= 0x100000001B3ull;
                h ^= h >> 29;
            }
        hash += h;
    }
    int64_t triangles = 0;
    int64_t seamTriangles = 0;
    int64_t polygons = 0;
    uint64_t hash = 0;

private:
    CIntBox m_box;
};

int surface(int x, int z)
{
    return kBottom + (benchGroundHeight(x, z) - 100) * 56 / 100 + 4;
}

struct MeshWorld {
    CWorldControllerStandIn controller;
    qel_refptr<COzeVoxelStorage> storage;
    CIntBox block{0, kBottom, 0, kWidth, kBottom + kHeight, kWidth};
    // The smoothed densities of the block and one sample beyond, x-major,
    // then z, then y.
    std::vector<float> densities;
    int nx = kWidth + 1, ny = kHeight + 1, nz = kWidth + 1;

    MeshWorld()
    {
        rememberMainThread();
        QuietLog quiet;
        installVoxelJobFactory();
        SVoxelBlockType soil;
        soil.fillKind = 1;
        soil.material = 1;
        soil.faceCheck = true;
        controller.m_blockTypes.setType(1, soil);
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
        storage->createBigSegment(CIVector2(0, 0));
        storage->setSingleData(CIntBox(0, 0, 0, 1024, 1024, 1024), TOstrelData());
        const CIntBox b(0, kBottom - 8, 0, kWidth + 8, kBottom + kHeight + 8, kWidth + 8);
        qel_refptr<Array3DYContainer<TOstrelData>> k(new Array3DYContainer<TOstrelData>);
        k->m_origin = b.m_min;
        k->m_array.setSize(b.size());
        for (int z = b.m_min.z; z < b.m_max.z; ++z)
            for (int x = b.m_min.x; x < b.m_max.x; ++x)
                for (int y = b.m_min.y; y < b.m_max.y; ++y)
                    k->setData(CIVector3(x, y, z), y < surface(x, z) ? TOstrelData(1, 0, 0) : TOstrelData());
        storage->setVoxelArray(b, CIVector3(0, 0, 0), k.get(), false, false, true, CIntBox(), 5, false, nullptr);
        densities.resize(size_t(nx) * ny * nz);
        for (int x = 0; x < nx; ++x)
            for (int z = 0; z < nz; ++z)
                for (int y = 0; y < ny; ++y) {
                    SPropertyRecord r;
                    storage->getRoot()->lookupVoxel(CIVector3(x, kBottom + y, z), nullptr, &r, 1);
                    densities[index(x, y, z)] = r.m_density;
                }
    }
    size_t index(int x, int y, int z) const { return (size_t(x) * nz + size_t(z)) * ny + size_t(y); }
};

// The one voxel world of the process while the area runs.
MeshWorld& world() { return AreaObject<MeshWorld>::get(); }

void BM_MeshSmoothBlock(benchmark::State& state)
{
    MeshWorld& w = world();
    COzeMeshVoxelArray* mesher = dynamic_cast<COzeMeshVoxelArray*>(COzeCreateVoxelArray::shared(true).get());
    if (!mesher) {
        state.SkipWithError("the job factory did not install the mesher");
        return;
    }
    CountingPainter ours(w.block), ref(w.block);
    // The reference's cubes are numbered from the block's lowest corner.
    ref.setBlock(w.block.m_min, 1.0f);
    TOstrelMesherState mesherState;
    PairTimer timer;
    const int64_t missesBefore = mesher->m_statistics[3], asksBefore = mesher->m_sampleRequests;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            w.storage->createMesh(w.block, {{&ours, 0}}, SOzeCreateInfo{}, false, false, true);
        });
        timer.ref += PairTimer::time([&] {
            for (int x = 0; x + 1 < w.nx; ++x)
                for (int z = 0; z + 1 < w.nz; ++z)
                    for (int y = 0; y + 1 < w.ny; ++y) {
                        SDensityCube cube;
                        cube.base = &w.densities[w.index(x, y, z)];
                        cube.stride[0] = w.nz * w.ny;
                        cube.stride[1] = 1;
                        cube.stride[2] = w.ny;
                        polygoniseCube(ref, cube, mesherState, CVector3(float(x) + 0.5f, float(y) + 0.5f, float(z) + 0.5f),
                                       CVector3(1, 1, 1));
                    }
        });
    }
    const double n = double(state.iterations());
    state.counters["triangles_per_block"] = double(ours.triangles) / n;
    state.counters["seam_triangles_per_block"] = double(ours.seamTriangles) / n;
    state.counters["ref_triangles_per_block"] = double(ref.triangles) / n;
    const double asks = double(mesher->m_sampleRequests - asksBefore);
    state.counters["miss_ratio"] = asks > 0 ? double(mesher->m_statistics[3] - missesBefore) / asks : 0.0;
    timer.report(state, double(kWidth) * kHeight * kWidth);
    // The cubes inside the block are the reference's cubes: the same
    // triangles, the seams apart.
    if (ours.triangles != ref.triangles || ours.hash != ref.hash)
        state.SkipWithError("the mesher's triangles inside the block differ from the reference's");
}
BENCHMARK(BM_MeshSmoothBlock)->Unit(benchmark::kMillisecond);

} // namespace
