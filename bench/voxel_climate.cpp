// Climate field benchmarks: the three fields (sun position, vegetation
// level, terrain factor) evaluated through the controller's generator cache
// against the plain evaluation without state, in the same run:
//   row walk   every voxel column of one block (128 x 128 at 0.25 m), row by
//              row, as the building jobs ask for them: the cache keeps the
//              lattice cells and the z-interpolations along a row
//   random     positions scattered over the world, where nothing is reused:
//              what the cache costs when it cannot help
// Both forms must give the same bits; a mismatch stops the benchmark.
// Timings report ours_ns, ref_ns and ratio = ref / ours (above 1: the cache
// is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "math/Noise.h"
#include "voxel/world/ClimateFields.h"
#include "voxel/world/GeneratorCache.h"

namespace {

struct SValues {
    float sun, vegetation, terrain;
};

std::vector<CVector3> rowWalk()
{
    std::vector<CVector3> points;
    for (int z = 0; z < 128; ++z)
        for (int x = 0; x < 128; ++x)
            points.emplace_back(96.0f + 0.25f * x, 0.0f, -160.0f + 0.25f * z);
    return points;
}

std::vector<CVector3> scattered()
{
    std::vector<CVector3> points;
    uint32_t s = 99;
    auto unit = [&] {
        s = s * 214013u + 2531011u;
        return float((s >> 16) & 0x7FFFu) / 32767.0f;
    };
    for (int i = 0; i < 16384; ++i)
        points.emplace_back(unit() * 1024.0f - 512.0f, 0.0f, unit() * 1024.0f - 512.0f);
    return points;
}

void run(benchmark::State& state, const std::vector<CVector3>& points)
{
    setNoiseSeed(4242);
    const float north = inverseHalfWorldSize(512.0f);
    CGeneratorCache cache;
    std::vector<SValues> ours(points.size()), ref(points.size());
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (size_t i = 0; i < points.size(); ++i)
                ours[i] = {climateSunPosition(points[i], north, cache), climateVegetationLevel(points[i], cache),
                           climateTerrainFactor(points[i], cache)};
        });
        timer.ref += PairTimer::time([&] {
            for (size_t i = 0; i < points.size(); ++i)
                ref[i] = {climateSunPosition(points[i], north), climateVegetationLevel(points[i]),
                          climateTerrainFactor(points[i])};
        });
        benchmark::DoNotOptimize(ours.data());
        benchmark::DoNotOptimize(ref.data());
        if (std::memcmp(ours.data(), ref.data(), ours.size() * sizeof(SValues)) != 0) {
            state.SkipWithError("the cached fields differ from the plain ones");
            return;
        }
    }
    timer.report(state, double(points.size()));
}

void BM_ClimateRowWalk(benchmark::State& state) { run(state, rowWalk()); }
BENCHMARK(BM_ClimateRowWalk)->Unit(benchmark::kMillisecond);

void BM_ClimateScattered(benchmark::State& state) { run(state, scattered()); }
BENCHMARK(BM_ClimateScattered)->Unit(benchmark::kMillisecond);

} // namespace
