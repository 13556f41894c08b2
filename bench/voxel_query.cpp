// Voxel query benchmarks, each against a reference in the same run:
//   rays          voxel-mode rays through a generated terrain (hills of
//                 128 x 128 columns whose top voxels carry the 0x800 flag),
//                 against a 3D-DDA over a flat array of the same flagged
//                 cells; reports us_per_ray and mismatches (hits that differ)
//   fast recalc   the fast recalculation of a generated 64^3 box (with its
//                 one-voxel margin), per voxel, against a cost unit: the
//                 bare 27-tap density kernel over the same flat cells, which
//                 does a fraction of the work (no levels, classes or flags);
//                 the ratio tells the cost in kernel passes, not a contest
//   octree recalc the recalculation visitors over a 64^3 box of hills that
//                 cross it, stored in the octree (recalcBox: the
//                 recalculation and both reductions), per voxel, against the
//                 fast recalculation of that box from its flat array
//                 (recalculation and reduction); the more of the box lies in
//                 uniform single leaves, the more the visitors gain;
//                 checks that both give every node of edge 8 the same
//                 density and class, and reports the mismatches
//   water query   100 water queries of 1 m^3 boxes (what 100 floating
//                 bodies ask in a frame) over a lake of flowing water 2 m
//                 deep on ground, recalculated so the cells carry their
//                 flags, through the physics layer's calculator, against
//                 summing the same cells of a flat copy; the surface
//                 distances and water volumes must agree; reports
//                 us_per_query and frame_share, the part of a 16.7 ms frame
//                 that the 100 queries take
// Timings report ours_ns, ref_ns and ratio = ref / ours (above 1: ours is
// faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/QelOB.h"
#include "voxel/jobs/VoxelJobFactory.h"
#include "voxel/query/BlockTypeTable.h"
#include "voxel/query/SuperSpeedRecalc.h"
#include "voxel/query/VoxelRay.h"
#include "voxel/query/WaterDepthCalculator.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelWorldStandIns.h"

namespace {

constexpr int kArea = 128;
constexpr int kTop = 256;
constexpr float kVoxel = 0.25f;

struct Terrain {
    CWorldControllerStandIn controller;
    qel_refptr<COzeVoxelStorage> storage;
    // The flagged cells, x-major then z then y.
    std::vector<uint8_t> solid;

    Terrain()
    {
        rememberMainThread();
        QuietLog quiet;
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, kVoxel, &controller);
        storage->createBigSegment(CIVector2(0, 0));
        storage->setSingleData(CIntBox(0, 0, 0, 1024, 1024, 1024), TOstrelData());
        const CIntBox b(0, 0, 0, kArea, kTop, kArea);
        qel_refptr<Array3DYContainer<TOstrelData>> k(new Array3DYContainer<TOstrelData>);
        k->m_origin = b.m_min;
        k->m_array.setSize(b.size());
        solid.assign(size_t(kArea) * kArea * kTop, 0);
        for (int z = 0; z < kArea; ++z)
            for (int x = 0; x < kArea; ++x) {
                const int h = benchGroundHeight(x, z);
                for (int y = 0; y < h; ++y)
                    k->m_array.set(unsigned(x), unsigned(y), unsigned(z), TOstrelData(3, 1, 0));
            }
        storage->setVoxelArray(b, CIVector3(0, 0, 0), k.get(), false, false, true, CIntBox(), 0, false, nullptr);
        for (int z = 0; z < kArea; ++z)
            for (int x = 0; x < kArea; ++x) {
                const int y = benchGroundHeight(x, z) - 1;
                storage->getRoot()->setVoxelFlags(CIVector3(x, y, z), 1, 0x800, true);
                solid[index(x, y, z)] = 1;
            }
    }
    static size_t index(int x, int y, int z) { return (size_t(x) * kArea + size_t(z)) * kTop + size_t(y); }

    // Amanatides and Woo over the flat cells; false when the ray leaves the
    // area first.
    bool dda(const CVector3& o, const CVector3& d, CIVector3* hit) const
    {
        const float p[3] = {o.x / kVoxel, o.y / kVoxel, o.z / kVoxel};
        const float dir[3] = {d.x, d.y, d.z};
        const int size[3] = {kArea, kTop, kArea};
        int c[3], step[3];
        float tMax[3], tDelta[3];
        for (int a = 0; a < 3; ++a) {
            c[a] = int(std::floor(p[a]));
            step[a] = dir[a] > 0 ? 1 : -1;
            tDelta[a] = dir[a] != 0 ? std::fabs(1.0f / dir[a]) : 1e30f;
            const float next = dir[a] > 0 ? float(c[a] + 1) - p[a] : p[a] - float(c[a]);
            tMax[a] = dir[a] != 0 ? next * tDelta[a] : 1e30f;
        }
        for (;;) {
            for (int a = 0; a < 3; ++a)
                if (c[a] < 0 || c[a] >= size[a])
                    return false;
            if (solid[index(c[0], c[1], c[2])]) {
                *hit = CIVector3(c[0], c[1], c[2]);
                return true;
            }
            const int a = tMax[0] < tMax[1] ? (tMax[0] < tMax[2] ? 0 : 2) : (tMax[1] < tMax[2] ? 1 : 2);
            c[a] += step[a];
            tMax[a] += tDelta[a];
        }
    }
};

// The one voxel world of the process while the area runs.
Terrain& terrain() { return AreaObject<Terrain>::get(); }

struct Ray {
    CVector3 origin, direction;
};

std::vector<Ray> makeRays(int n)
{
    std::vector<Ray> rays;
    for (int i = 0; i < n; ++i) {
        const uint32_t h = benchHash3(i, 7, 11);
        const float x = 2.0f + float(h % 1000) / 1000.0f * 28.0f;
        const float z = 2.0f + float((h >> 10) % 1000) / 1000.0f * 28.0f;
        const float dx = (float((h >> 20) % 100) / 100.0f - 0.5f) * 1.2f;
        const float dz = (float(benchHash3(i, 3, 5) % 100) / 100.0f - 0.5f) * 1.2f;
        const float len = std::sqrt(dx * dx + 1.0f + dz * dz);
        rays.push_back({CVector3(x, 60.0f, z), CVector3(dx / len, -1.0f / len, dz / len)});
    }
    return rays;
}

void BM_VoxelRays(benchmark::State& state)
{
    Terrain& t = terrain();
    const std::vector<Ray> rays = makeRays(256);
    PairTimer timer;
    int64_t mismatches = 0;
    for (auto _ : state) {
        std::vector<CIVector3> ours(rays.size()), ref(rays.size());
        timer.ours += PairTimer::time([&] {
            for (size_t i = 0; i < rays.size(); ++i) {
                SVoxelRayRecord r;
                r.origin = rays[i].origin;
                r.direction = rays[i].direction;
                r.copyToSecond();
                voxelIntersectRay(t.storage->getRoot(), r);
                ours[i] = r.hitObject ? r.hitVoxel : CIVector3(-1, -1, -1);
            }
        });
        timer.ref += PairTimer::time([&] {
            for (size_t i = 0; i < rays.size(); ++i)
                if (!t.dda(rays[i].origin, rays[i].direction, &ref[i]))
                    ref[i] = CIVector3(-1, -1, -1);
        });
        for (size_t i = 0; i < rays.size(); ++i)
            mismatches += ours[i] != ref[i] ? 1 : 0;
        benchmark::DoNotOptimize(ours.data());
    }
    timer.report(state, double(rays.size()));
    const double n = double(state.iterations()) * double(rays.size());
    state.counters["us_per_ray"] = timer.ours / n / 1000.0;
    state.counters["ref_us_per_ray"] = timer.ref / n / 1000.0;
    state.counters["mismatches"] = double(mismatches) / double(state.iterations());
}
BENCHMARK(BM_VoxelRays)->Unit(benchmark::kMillisecond);

// Type 3 is terrain of class 3; materials rank by m % 7.
void defineGround(CVoxelBlockTypeTable& table)
{
    SVoxelBlockType ground;
    ground.fillKind = 1;
    ground.material = 3;
    table.setType(3, ground);
    for (int m = 0; m < 256; ++m)
        table.setPriority(uint32_t(m), m % 7);
}

void BM_FastRecalcInKernelCostUnits(benchmark::State& state)
{
    rememberMainThread();
    CVoxelBlockTypeTable table;
    defineGround(table);
    constexpr int n = 64;
    const CIntBox box(-1, 99, -1, n + 1, 100 + n + 1, n + 1);
    qel_refptr<Array3DYContainer<TOstrelData>> in(new Array3DYContainer<TOstrelData>);
    in->m_origin = box.m_min;
    in->m_array.setSize(box.size());
    for (int z = box.m_min.z; z < box.m_max.z; ++z)
        for (int x = box.m_min.x; x < box.m_max.x; ++x) {
            const int h = benchGroundHeight(x + 1, z + 1) + 30;
            for (int y = box.m_min.y; y < box.m_max.y; ++y)
                in->setData(CIVector3(x, y, z), y < h ? TOstrelData(3, 1, 64u << 24) : TOstrelData());
        }
    PairTimer timer;
    std::vector<uint8_t> density(size_t(n) * n * n);
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            qel_refptr<COzeSuperSpeedRecalc> e = runSuperSpeedRecalc(&table, in.get(), 5);
            benchmark::DoNotOptimize(e.get());
        });
        timer.ref += PairTimer::time([&] {
            size_t i = 0;
            for (int y = 100; y < 100 + n; ++y)
                for (int z = 0; z < n; ++z)
                    for (int x = 0; x < n; ++x) {
                        float sum = 0.0f;
                        for (int k = 0; k < 27; ++k) {
                            const TOstrelData& c = in->getData(CIVector3(x + k % 3 - 1, y + (k / 3) % 3 - 1, z + k / 9 - 1));
                            const float w = k == 13 ? 0.6f : 1.0f / 140.0f;
                            sum += c.getType() == 3 ? w : 0.0f;
                        }
                        density[i++] = uint8_t(int(sum * 127.0f + 0.5f));
                    }
            benchmark::DoNotOptimize(density.data());
        });
    }
    timer.report(state, double(n) * n * n);
    const double voxels = double(state.iterations()) * n * n * n;
    state.counters["ns_per_voxel"] = timer.ours / voxels;
    state.counters["ref_ns_per_voxel"] = timer.ref / voxels;
}
BENCHMARK(BM_FastRecalcInKernelCostUnits)->Unit(benchmark::kMillisecond);

void BM_OctreeRecalcAgainstFastRecalc(benchmark::State& state)
{
    // The one voxel world of the process: the rays' terrain, far from its
    // hills.
    Terrain& world = terrain();
    QuietLog quiet;
    CVoxelBlockTypeTable& table = world.controller.m_blockTypes;
    defineGround(table);
    COzeRootNode::setJobFactory(&CVoxelJobFactory::instance());
    COzeVoxelStorage* storage = world.storage.get();
    constexpr int n = 64;
    const CIntBox block(512, 100, 512, 512 + n, 100 + n, 512 + n);
    auto cellAt = [](int x, int y, int z) {
        return y < benchGroundHeight(x, z) ? TOstrelData(3, 1, 64u << 24) : TOstrelData();
    };
    auto array = [&](CIntBox b) {
        qel_refptr<Array3DYContainer<TOstrelData>> k(new Array3DYContainer<TOstrelData>);
        k->m_origin = b.m_min;
        k->m_array.setSize(b.size());
        for (int z = b.m_min.z; z < b.m_max.z; ++z)
            for (int x = b.m_min.x; x < b.m_max.x; ++x)
                for (int y = b.m_min.y; y < b.m_max.y; ++y)
                    k->setData(CIVector3(x, y, z), cellAt(x, y, z));
        return k;
    };
    CIntBox around = block;
    around.expandSize(8, 8, 8);
    storage->setVoxelArray(around, CIVector3(0, 0, 0), array(around).get(), false, false, true, CIntBox(), 0, false,
                           nullptr);
    CIntBox withMargin = block;
    withMargin.expandSize(2, 2, 2);
    qel_refptr<Array3DYContainer<TOstrelData>> input = array(withMargin);
    PairTimer timer;
    qel_refptr<COzeSuperSpeedRecalc> engine;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { storage->getRoot()->recalcBox(block, true, true, nullptr); });
        timer.ref += PairTimer::time([&] {
            engine = runSuperSpeedRecalc(&table, input.get(), 4);
            benchmark::DoNotOptimize(engine.get());
        });
    }
    // Both computed the same representatives.
    int mismatches = 0;
    for (int z = block.m_min.z; z < block.m_max.z; z += 8)
        for (int y = (block.m_min.y + 7) & ~7; y + 8 <= block.m_max.y; y += 8)
            for (int x = block.m_min.x; x < block.m_max.x; x += 8) {
                SPropertyRecord r;
                storage->getRoot()->lookupVoxel(CIVector3(x, y, z), nullptr, &r, 8);
                const COzeSuperSpeedRecalc::SSecondLayer* c = engine ? engine->levelCell(3, CIVector3(x, y, z)) : nullptr;
                if (!c || c->density != r.m_density || c->material != r.m_shapeClass)
                    ++mismatches;
            }
    COzeRootNode::setJobFactory(nullptr);
    timer.report(state, double(n + 2) * (n + 2) * (n + 2));
    const double voxels = double(state.iterations()) * (n + 2) * (n + 2) * (n + 2);
    state.counters["ns_per_voxel"] = timer.ours / voxels;
    state.counters["ref_ns_per_voxel"] = timer.ref / voxels;
    state.counters["mismatches"] = mismatches;
    if (mismatches)
        state.SkipWithError("the octree and the flat recalculation disagree");
}
BENCHMARK(BM_OctreeRecalcAgainstFastRecalc)->Unit(benchmark::kMillisecond);

// The lake: ground below y 80, flowing water (amount 15, output codes 0-8)
// from 80 to 88, air above, over x and z 300 .. 364 of the rays' world.
constexpr int kLakeMin = 300, kLakeEdge = 64, kLakeBottom = 80, kLakeTop = 88;

TOstrelData lakeCell(int x, int y, int z)
{
    if (y < kLakeBottom)
        return TOstrelData(3, 1, 64u << 24);
    if (y >= kLakeTop)
        return TOstrelData();
    TOstrelData c;
    c.setWaterAmount(15);
    c.setWaterType(1);
    c.setWaterOutputDir(benchHash3(x, y, z) % 9);
    return c;
}

// The reference: the water cells of the flat copy that meet the box.
float plainWaterDepth(const std::vector<TOstrelData>& cells, const CBox& box, const CVector3& point, float* volume)
{
    float depth = 65536.0f;
    *volume = 0.0f;
    auto at = [&](int x, int y, int z) -> const TOstrelData& {
        return cells[(size_t(x - kLakeMin) * kLakeEdge + size_t(z - kLakeMin)) * 128 + size_t(y)];
    };
    const int x0 = int(std::floor(box.m_min.x / kVoxel)), x1 = int(std::floor(box.m_max.x / kVoxel)) + 1;
    const int y0 = std::max(int(std::floor(box.m_min.y / kVoxel)), 0), y1 = int(std::floor(box.m_max.y / kVoxel)) + 1;
    const int z0 = int(std::floor(box.m_min.z / kVoxel)), z1 = int(std::floor(box.m_max.z / kVoxel)) + 1;
    for (int x = std::max(x0, kLakeMin); x < std::min(x1, kLakeMin + kLakeEdge); ++x)
        for (int z = std::max(z0, kLakeMin); z < std::min(z1, kLakeMin + kLakeEdge); ++z)
            for (int y = y0; y < std::min(y1, 128); ++y) {
                const TOstrelData& c = at(x, y, z);
                if (c.getWaterAmount() == 0)
                    continue;
                const float bottom = float(y) * kVoxel, surface = bottom + kVoxel * float(c.getWaterAmount()) / 15.0f;
                if (box.m_min.x >= float(x + 1) * kVoxel || box.m_min.y >= surface ||
                    box.m_min.z >= float(z + 1) * kVoxel || float(x) * kVoxel >= box.m_max.x ||
                    bottom >= box.m_max.y || float(z) * kVoxel >= box.m_max.z)
                    continue;
                *volume += kVoxel * kVoxel * kVoxel;
                depth = std::min(depth, point.y - surface);
            }
    return depth;
}

void BM_WaterQuery(benchmark::State& state)
{
    Terrain& world = terrain();
    QuietLog quiet;
    defineGround(world.controller.m_blockTypes);
    COzeRootNode::setJobFactory(&CVoxelJobFactory::instance());
    COzeVoxelStorage* storage = world.storage.get();
    const CIntBox lake(kLakeMin, 0, kLakeMin, kLakeMin + kLakeEdge, 128, kLakeMin + kLakeEdge);
    qel_refptr<Array3DYContainer<TOstrelData>> k(new Array3DYContainer<TOstrelData>);
    k->m_origin = lake.m_min;
    k->m_array.setSize(lake.size());
    std::vector<TOstrelData> flat(size_t(kLakeEdge) * kLakeEdge * 128);
    for (int x = lake.m_min.x; x < lake.m_max.x; ++x)
        for (int z = lake.m_min.z; z < lake.m_max.z; ++z)
            for (int y = 0; y < 128; ++y) {
                const TOstrelData c = lakeCell(x, y, z);
                k->setData(CIVector3(x, y, z), c);
                flat[(size_t(x - kLakeMin) * kLakeEdge + size_t(z - kLakeMin)) * 128 + size_t(y)] = c;
            }
    storage->setVoxelArray(lake, CIVector3(0, 0, 0), k.get(), false, false, true, CIntBox(), 5, false, nullptr);
    // Bodies half in the water: boxes of 1 m around points near the surface.
    std::vector<CVector3> points;
    for (int i = 0; i < 100; ++i) {
        const uint32_t h = benchHash3(i, 21, 5);
        points.push_back(CVector3((float(kLakeMin) + 4.0f + float(h % 56)) * kVoxel,
                                  float(kLakeTop) * kVoxel + float((h >> 8) % 100) / 100.0f - 0.5f,
                                  (float(kLakeMin) + 4.0f + float((h >> 16) % 56)) * kVoxel));
    }
    CQelOzeWaterDepthCalculator* calculator = storage->getRoot()->getWaterDepthCalculator();
    std::vector<SQelPHWaterInfo> ours(points.size());
    std::vector<float> ref(points.size()), refVolume(points.size());
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (size_t i = 0; i < points.size(); ++i)
                calculator->getWaterDepth(points[i], 0.5f, &ours[i]);
        });
        timer.ref += PairTimer::time([&] {
            for (size_t i = 0; i < points.size(); ++i) {
                const CVector3 half(0.5f, 0.5f, 0.5f);
                ref[i] = plainWaterDepth(flat, CBox(points[i] - half, points[i] + half), points[i], &refVolume[i]);
            }
            benchmark::DoNotOptimize(ref.data());
        });
    }
    COzeRootNode::setJobFactory(nullptr);
    int mismatches = 0;
    double volume = 0.0, plainVolume = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        mismatches +=
            std::abs(ours[i].depth - ref[i]) > 1e-4f || std::abs(ours[i].further[0] - refVolume[i]) > 1e-4f ? 1 : 0;
        volume += ours[i].further[0];
        plainVolume += refVolume[i];
    }
    timer.report(state, double(points.size()));
    const double perQuery = timer.ours / double(state.iterations()) / double(points.size());
    state.counters["us_per_query"] = perQuery / 1000.0;
    state.counters["frame_share"] = perQuery * 100.0 / 16.7e6;
    state.counters["water_m3"] = volume / double(points.size());
    state.counters["ref_water_m3"] = plainVolume / double(points.size());
    state.counters["mismatches"] = mismatches;
    if (mismatches)
        state.SkipWithError("the water query and the flat sum disagree");
}
BENCHMARK(BM_WaterQuery)->Unit(benchmark::kMillisecond);

} // namespace
