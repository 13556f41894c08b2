// Terrain generation benchmarks, our cached form against the plain one in
// the same run:
//   column walk     a four-octave fractal noise down one voxel column (1024
//                   voxels at 0.25 m, y / 32 as the generators scale it)
//                   through the cells of a generator cache, against the
//                   stateless value noise per sample; also the lattice values
//                   each computes per voxel (hashes_per_voxel,
//                   ref_hashes_per_voxel)
//   calcHeight      the voxel query of generator version 1, 2 or 3 (the
//                   argument) down 16 columns, from the bedrock to 2 m above
//                   the top, with one cache per walk against a fresh cache
//                   per voxel (nothing reused); also ns_per_calcHeight
//   generateColumn  the column record of version 1, 2 or 3 for a row of 256
//                   columns, one cache for the row against a fresh cache per
//                   column; also ns_per_generateColumn
// Versions 2 and 3 read their height templates from the build tree's game
// folder.
// Both forms must give the same bits; a mismatch stops the benchmark.
// Timings report ours_ns, ref_ns and ratio = ref / ours (above 1: the
// cache is faster), per pass.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "io/FolderMountScope.h"
#include "math/Noise.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/GeneratorCache.h"

namespace {

constexpr int kColumnVoxels = 1024;

float plainFractal(const CVector3& p)
{
    float sum = 0.0f, a = 0.5f;
    CVector3 q = p;
    for (int k = 0; k < 4; ++k) {
        sum += a * interpolatedNoise3D(q);
        q = CVector3(q.x * 2.0f, q.y * 2.0f, q.z * 2.0f);
        a *= 0.5f;
    }
    return sum < 0.0f ? 0.0f : (sum > 1.0f ? 1.0f : sum);
}

void BM_GenerationColumnWalk(benchmark::State& state)
{
    setNoiseSeed(12345);
    const float x = 37.25f / 64.0f, z = -81.5f / 64.0f;
    std::vector<float> ours(kColumnVoxels), ref(kColumnVoxels);
    // Lattice values one walk computes: eight per cell entered per octave
    // (the same column every pass, so counted once, outside the timing).
    double fetched = 0;
    {
        CGeneratorCache count;
        int32_t keys[4] = {};
        for (int k = 0; k < 4; ++k)
            keys[k] = count.noise5.lanes[0].keyY[k];
        for (int y = 0; y < kColumnVoxels; ++y) {
            count.noise5.evaluate(CVector3(x, float(y) * 0.25f / 32.0f, z));
            for (int k = 0; k < 4; ++k)
                if (count.noise5.lanes[0].keyY[k] != keys[k]) {
                    keys[k] = count.noise5.lanes[0].keyY[k];
                    fetched += 8;
                }
        }
    }
    PairTimer timer;
    for (auto _ : state) {
        CGeneratorCache cache;
        TFractalNoise<4>& noise = cache.noise5;
        timer.ours += PairTimer::time([&] {
            for (int y = 0; y < kColumnVoxels; ++y)
                ours[y] = noise.evaluate(CVector3(x, float(y) * 0.25f / 32.0f, z));
        });
        timer.ref += PairTimer::time([&] {
            for (int y = 0; y < kColumnVoxels; ++y)
                ref[y] = plainFractal(CVector3(x, float(y) * 0.25f / 32.0f, z));
        });
        benchmark::DoNotOptimize(ours.data());
        benchmark::DoNotOptimize(ref.data());
        if (std::memcmp(ours.data(), ref.data(), ours.size() * sizeof(float)) != 0) {
            state.SkipWithError("the cached column differs from the plain one");
            return;
        }
    }
    timer.report(state, kColumnVoxels);
    state.counters["hashes_per_voxel"] = fetched / kColumnVoxels;
    state.counters["ref_hashes_per_voxel"] = 32;
}
BENCHMARK(BM_GenerationColumnWalk)->Unit(benchmark::kMicrosecond);

// The generator of the version, with the game folder's templates; null
// (the benchmark stops) when it cannot be made.
qel_refptr<CBaseGenerator> benchGenerator(benchmark::State& state, SGeneratorWorld& world)
{
    world.generatorVersion = static_cast<int>(state.range(0));
    testsupport::FolderMountScope game(benchGameFolder());
    QuietLog quiet;
    qel_refptr<CBaseGenerator> generator = createTerrainGenerator(nullptr, world);
    if (!game.mounted() || !generator)
        state.SkipWithError("no generator of this version (is the game folder built?)");
    return generator;
}

void BM_GenerationCalcHeight(benchmark::State& state)
{
    setNoiseSeed(12345);
    SGeneratorWorld world;
    const qel_refptr<CBaseGenerator> generator = benchGenerator(state, world);
    if (!generator)
        return;
    std::vector<TGeneratorSliceOutput> columns(16);
    for (int i = 0; i < 16; ++i) {
        CGeneratorCache cache;
        TGenerationInfo info;
        TGeneratorInput in = TGeneratorInput::make(world, CIVector3(i * 61 - 500, 0, i * 37 - 300), false);
        generator->generateColumn(&in, &columns[i], &info, &cache);
    }
    std::vector<int> ours, ref;
    PairTimer timer;
    size_t count = 0;
    for (auto _ : state) {
        ours.clear();
        ref.clear();
        timer.ours += PairTimer::time([&] {
            for (int i = 0; i < 16; ++i) {
                CGeneratorCache cache;
                const int top = int(columns[i].heightTop / world.voxelSize) + 8;
                for (int y = 0; y < top; ++y) {
                    TGeneratorInput in = TGeneratorInput::make(world, CIVector3(i * 61 - 500, y, i * 37 - 300), false);
                    int type = 0;
                    generator->calcHeight(&in, &columns[i], &type, &cache);
                    ours.push_back(type);
                }
            }
        });
        timer.ref += PairTimer::time([&] {
            for (int i = 0; i < 16; ++i) {
                const int top = int(columns[i].heightTop / world.voxelSize) + 8;
                for (int y = 0; y < top; ++y) {
                    CGeneratorCache cache;
                    TGeneratorInput in = TGeneratorInput::make(world, CIVector3(i * 61 - 500, y, i * 37 - 300), false);
                    int type = 0;
                    generator->calcHeight(&in, &columns[i], &type, &cache);
                    ref.push_back(type);
                }
            }
        });
        if (ours != ref) {
            state.SkipWithError("the walking cache gives other types than fresh caches");
            return;
        }
        count = ours.size();
    }
    timer.report(state, double(count));
    state.counters["ns_per_calcHeight"] = timer.ours / double(state.iterations()) / double(count);
}
BENCHMARK(BM_GenerationCalcHeight)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_GenerationGenerateColumn(benchmark::State& state)
{
    setNoiseSeed(12345);
    SGeneratorWorld world;
    const qel_refptr<CBaseGenerator> generator = benchGenerator(state, world);
    if (!generator)
        return;
    constexpr int kRow = 256;
    std::vector<TGeneratorSliceOutput> ours(kRow), ref(kRow);
    std::vector<TGenerationInfo> oursInfo(kRow), refInfo(kRow);
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            CGeneratorCache cache;
            for (int x = 0; x < kRow; ++x) {
                TGeneratorInput in = TGeneratorInput::make(world, CIVector3(x - 128, 0, 77), false);
                generator->generateColumn(&in, &ours[x], &oursInfo[x], &cache);
            }
        });
        timer.ref += PairTimer::time([&] {
            for (int x = 0; x < kRow; ++x) {
                CGeneratorCache cache;
                TGeneratorInput in = TGeneratorInput::make(world, CIVector3(x - 128, 0, 77), false);
                generator->generateColumn(&in, &ref[x], &refInfo[x], &cache);
            }
        });
        if (std::memcmp(ours.data(), ref.data(), kRow * sizeof(TGeneratorSliceOutput)) != 0 ||
            std::memcmp(oursInfo.data(), refInfo.data(), kRow * sizeof(TGenerationInfo)) != 0) {
            state.SkipWithError("the row's cache gives other columns than fresh caches");
            return;
        }
    }
    timer.report(state, kRow);
    state.counters["ns_per_generateColumn"] = timer.ours / double(state.iterations()) / kRow;
}
BENCHMARK(BM_GenerationGenerateColumn)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace
