// The geometry kernels of voxel meshing, each against a plain reference in
// the same run:
//   marching cubes    polygoniseCube over a 128 x 64 x 128 noise field
//                     against a flat-array loop over the same tables
//   polygon combiner  the faces of a solid 32^3 region through CCSGCombiner
//                     (cancelling and merging) against a face-cancelling
//                     std::unordered_map
//   pool decoding     CGlobalMaterialInstance::fillVertexBlaster against a
//                     memcpy of the decoded bytes
// Every benchmark reports ours_ns, ref_ns and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "math/Noise.h"
#include "shader/forward/SceneManager.h"
#include "vertex/VertexDescription.h"
#include "voxel/mesh/CSGCombiner.h"
#include "voxel/mesh/MarchingCubes.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"
#include "voxel/world/GeneratorCache.h"

namespace {

// Sums what it is handed, so neither side's work can be dropped.
class SummingPainter : public COstrelPainter {
public:
    SummingPainter() : COstrelPainter(nullptr) {}
    void paintPolygon(const COstrelPaintPolygon& p) override { sum += double(p.count) + double(p.vertex[0].x); }
    void correctNormal(const COstrelPaintVertex&) override {}
    // Takes a different coordinate from each corner, so the same triangle with its corners in
    // another order normally gives another sum. The comparison after the marching cubes loop
    // relies on that.
    void paintTriangle(const CVector3& p0, const CVector3& p1, const CVector3& p2, TOstrelMesherState&) override
    {
        sum += double(p0.x + p1.y + p2.z);
    }
    double sum = 0;
};

// Cells per axis. The sample grid has one more point on each axis, 129 x 65 x 129, because a cell
// reads the samples at both of its ends.
constexpr int kNX = 128, kNY = 64, kNZ = 128;

void BM_PolygoniseCube_vs_flat_loop(benchmark::State& state)
{
    initMarchingCubesTables();
    // Samples z fastest; a layered landscape of fractal noise around 1.0.
    std::vector<float> field(size_t(kNX + 1) * (kNY + 1) * (kNZ + 1));
    // Gives z a step of 1, y a step of 129 and x a step of 65 * 129 = 8385, so at(1, 2, 3) is
    // element 8646. The strides sx and sy below must describe this same layout, since both sides
    // step from a cell's base sample with them.
    auto at = [&](int x, int y, int z) -> float& { return field[(size_t(x) * (kNY + 1) + y) * (kNZ + 1) + z]; };
    for (int x = 0; x <= kNX; ++x)
        for (int y = 0; y <= kNY; ++y)
            for (int z = 0; z <= kNZ; ++z)
                at(x, y, z) = 2.0f * interpolatedNoise3D(CVector3(float(x) / 9.0f, float(y) / 7.0f, float(z) / 9.0f)) +
                              0.5f - float(y) / float(kNY);
    const uint16_t* edgeTable = marchingCubesEdgeTable();
    // Each row lists cube edges in threes, one triple per triangle, and ends at -1.
    const int8_t(*triTable)[16] = marchingCubesTriangleTable();
    const int sx = (kNY + 1) * (kNZ + 1), sy = kNZ + 1;
    SummingPainter ours, ref;
    // Both sides hand their triangles through the painter interface.
    COstrelPainter& refSink = ref;
    TOstrelMesherState mesher;
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (int x = 0; x < kNX; ++x)
                for (int y = 0; y < kNY; ++y)
                    for (int z = 0; z < kNZ; ++z) {
                        // The cube only points into the field and copies no samples. Its far
                        // corners lie one stride further on each axis, which is why the cell loops
                        // stop before kNX, kNY and kNZ.
                        SDensityCube cube;
                        cube.base = &at(x, y, z);
                        cube.stride[0] = sx;
                        cube.stride[1] = sy;
                        cube.stride[2] = 1;
                        polygoniseCube(ours, cube, mesher, CVector3(float(x), float(y), float(z)), CVector3(1, 1, 1));
                    }
        });
        t.ref += PairTimer::time([&] {
            for (int x = 0; x < kNX; ++x)
                for (int y = 0; y < kNY; ++y)
                    for (int z = 0; z < kNZ; ++z) {
                        const float* base = &at(x, y, z);
                        float v[8];
                        int c = 0;
                        for (int k = 0; k < 8; ++k) {
                            v[k] = base[kCubeCorner[k][0] * sx + kCubeCorner[k][1] * sy + kCubeCorner[k][2]];
                            // Bit k is set when corner k reaches the threshold: with only corners
                            // 0 and 3 above it, c is 1 + 8 = 9. The threshold sits slightly under
                            // the 1.0 that the interpolation below solves for, so a corner that
                            // rounding left just short of 1.0 still counts as reached.
                            c |= (v[k] >= 0.9999f) << k;
                        }
                        // A mask of zero means that the surface crosses no edge of this cell, as
                        // when all eight corners lie on one side.
                        if (!edgeTable[c])
                            continue;
                        for (int i = 0; triTable[c][i] != -1; i += 3) {
                            CVector3 p[3];
                            for (int j = 0; j < 3; ++j) {
                                const int e = triTable[c][i + j];
                                const int a = kCubeEdgeCorners[e][0], b = kCubeEdgeCorners[e][1];
                                const float d = v[a] - v[b];
                                // Solves v[a] - s * d = 1 for s. Corner values 1.2 and 0.7 give d
                                // = 0.5 and s = 0.4, two fifths of the way from a to b. Nearly
                                // equal corners give s = 0, the point at corner a, in place of a
                                // division by almost zero.
                                const float s = std::fabs(d) < 0.001f ? 0.0f : (v[a] - 1.0f) / d;
                                p[j] = CVector3(float(x + kCubeCorner[a][0]) + s * float(kCubeCorner[b][0] - kCubeCorner[a][0]),
                                                float(y + kCubeCorner[a][1]) + s * float(kCubeCorner[b][1] - kCubeCorner[a][1]),
                                                float(z + kCubeCorner[a][2]) + s * float(kCubeCorner[b][2] - kCubeCorner[a][2]));
                            }
                            refSink.paintTriangle(p[0], p[1], p[2], mesher);
                        }
                    }
        });
    }
    benchmark::DoNotOptimize(ours.sum + ref.sum);
    // Both sums have grown over the same number of iterations, so they can be compared directly.
    // The relative part allows for float rounding, and the added 1.0 keeps the limit usable when
    // the sum is near zero.
    if (std::fabs(ours.sum - ref.sum) > 1e-6 * std::fabs(ref.sum) + 1.0)
        state.SkipWithError("the two loops painted different triangles");
    t.report(state, double(kNX) * kNY * kNZ);
}
BENCHMARK(BM_PolygoniseCube_vs_flat_loop)->Unit(benchmark::kMillisecond);

// The six faces of a unit cell, wound so that the face normal points into
// the cell.
std::vector<COstrelPaintPolygon> cellFaces()
{
    const int s = 1024;
    // The faces come in pairs along x, y and z, lower side first, the numbering that side / 2 and
    // side % 2 decode in the reference loop. The first face has the edges (0, 0, s) and (0, -s,
    // 0), whose cross product points along +x, into the cell. Two neighbouring cells therefore
    // describe their shared wall as two quads facing opposite ways.
    const int c[6][4][3] = {
        {{0, s, 0}, {0, s, s}, {0, 0, s}, {0, 0, 0}}, {{s, 0, s}, {s, s, s}, {s, s, 0}, {s, 0, 0}},
        {{0, 0, s}, {s, 0, s}, {s, 0, 0}, {0, 0, 0}}, {{s, s, 0}, {s, s, s}, {0, s, s}, {0, s, 0}},
        {{s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, 0}}, {{0, s, s}, {s, s, s}, {s, 0, s}, {0, 0, s}},
    };
    std::vector<COstrelPaintPolygon> faces;
    for (const auto& f : c) {
        COstrelPaintPolygon p;
        p.count = 4;
        for (int i = 0; i < 4; ++i) {
            p.vertex[i].x = f[i][0];
            p.vertex[i].y = f[i][1];
            p.vertex[i].z = f[i][2];
        }
        p.material = 1;
        p.calcPolygonNormal();
        faces.push_back(p);
    }
    return faces;
}

// Names a wall independently of the cell it came from: the upper x face of cell (0, 0, 0) and the
// lower x face of cell (1, 0, 0) both become {1, 0, 0, 0}.
struct FaceKey {
    int x, y, z, axis; // the face's lower corner and its axis
    bool operator==(const FaceKey& o) const { return x == o.x && y == o.y && z == o.z && axis == o.axis; }
};
struct FaceKeyHash {
    // The axis is 0 to 2, so x * 3 + axis gives each pair of x and axis its own number before
    // hashing.
    size_t operator()(const FaceKey& k) const { return benchHash3(k.x * 3 + k.axis, k.y, k.z); }
};

void BM_Combiner_vs_face_cancelling_map(benchmark::State& state)
{
    const int edge = static_cast<int>(state.range(0));
    const std::vector<COstrelPaintPolygon> faces = cellFaces();
    qel_refptr<CCSGCombiner> combiner = new CCSGCombiner();
    std::unordered_map<FaceKey, int, FaceKeyHash> ref;
    SummingPainter painter;
    PairTimer t;
    int remaining = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            combiner->setOrigin(CIVector3(0, 0, 0));
            combiner->setOptimize(true);
            for (int x = 0; x < edge; ++x)
                for (int y = 0; y < edge; ++y)
                    for (int z = 0; z < edge; ++z)
                        for (const COstrelPaintPolygon& f : faces)
                            combiner->addPolygon(CIVector3(x, y, z), f);
            // Read before clear(). The reference empties its map at the start of an iteration
            // instead, so that ref.size() can still be read after the loop.
            remaining = combiner->getPolygonCount();
            combiner->output(painter);
            combiner->clear();
        });
        t.ref += PairTimer::time([&] {
            ref.clear();
            for (int x = 0; x < edge; ++x)
                for (int y = 0; y < edge; ++y)
                    for (int z = 0; z < edge; ++z)
                        for (int side = 0; side < 6; ++side) {
                            const int axis = side / 2, up = side % 2;
                            FaceKey k{x + (axis == 0 ? up : 0), y + (axis == 1 ? up : 0), z + (axis == 2 ? up : 0),
                                      axis};
                            // At most two cells share a wall, so a key turns up once or twice, and
                            // the second time removes it. With edge 8, 6 * 8 * 8 * 8 = 3072 faces
                            // go in and the 6 * 8 * 8 = 384 outer ones stay.
                            auto it = ref.find(k);
                            if (it != ref.end())
                                ref.erase(it);
                            else
                                ref.emplace(k, side);
                        }
            // Visiting the surviving faces is the counterpart of output() on the other side.
            for (const auto& [k, side] : ref)
                painter.sum += double(k.x + side);
        });
    }
    benchmark::DoNotOptimize(painter.sum);
    state.counters["polygons_left"] = remaining;
    // Counts unit faces, which the map never merges, so this counter and polygons_left need not
    // agree.
    state.counters["faces_left_ref"] = double(ref.size());
    t.report(state, 6.0 * edge * edge * edge);
}
// Argument: the region's edge in cells.
BENCHMARK(BM_Combiner_vs_face_cancelling_map)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_FillVertexBlaster_vs_memcpy(benchmark::State& state)
{
    QuietLog quiet;
    const int count = static_cast<int>(state.range(0));
    testsupport::RecordingCanvas canvas;
    scenemanager::SceneManager scene(&canvas);
    qel_refptr<CGlobalMaterialInstance> pool =
        new CGlobalMaterialInstance(nullptr, nullptr, &scene, CVector3(0, 0, 0), nullptr);
    for (int i = 0; i < count; ++i) {
        const int slot = pool->allocVertex();
        const uint32_t h = benchHash3(i, 1, 2);
        // The values vary from vertex to vertex but depend only on i, so each run fills the pool
        // alike. The normal has unit length: 0.36 + 0.64 = 1.
        pool->writeVertex(slot, CVector3(float(h % 60000) / 1024.0f, float(i % 512) / 16.0f, float(i % 60) / 2.0f),
                          CVector3(0.6f, 0.8f, 0.0f), float(i % 100) / 100.0f, 0.5f, CVector3(1, 0, 0), 1.0f, h);
    }
    // The triangles name vertices by i and not by the slot returned above, so they rely on a new
    // pool handing out slots 0, 1, 2 and so on. Up to two vertices at the end stay without a
    // triangle: 200000 vertices make 66666 triangles and leave two over.
    for (int i = 0; i + 2 < count; i += 3)
        pool->addTriangle(i, i + 1, i + 2, 1);
    const size_t bytes = size_t(count) * size_t(pool->getVertexDescription()->getStride());
    // Only the amount of data matters to the copy, so the source holds a constant byte and not
    // real vertices.
    std::vector<uint8_t> source(bytes, 7), target(bytes);
    PairTimer t;
    int64_t sink = 0;
    for (auto _ : state) {
        // Each iteration gets an empty collection, built and destroyed outside the timed call.
        DeferredVertexBlasterParts parts;
        t.ours += PairTimer::time([&] { pool->fillVertexBlaster(0, parts); });
        sink += parts.size();
        t.ref += PairTimer::time([&] { std::memcpy(target.data(), source.data(), bytes); });
        sink += target[bytes / 2];
    }
    benchmark::DoNotOptimize(sink);
    t.report(state, double(count));
}
// Argument: vertices of the pool (16-bit and 32-bit indices, scratch buffer
// and a fresh allocation).
BENCHMARK(BM_FillVertexBlaster_vs_memcpy)->Arg(30000)->Arg(200000);

} // namespace
