// Voxel octree benchmarks, each against a reference in the same run:
//   run-length code   encode + decode of 8^3 cells against memcpy of the
//                     6144 bytes and against zlib compress of the same bytes
//   full leaf read    cached getVoxelAt against a read from a flat array
// Every benchmark reports ours_ns, ref_ns and ratio = ref / ours (above 1:
// ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "core/QelOB.h"
#include "voxel/OctreeNode.h"
#include "voxel/RunLengthCode.h"

namespace {

// Terrain-like leaf: stone below a sloped surface, air above, a few ores.
void fillTerrain(CRunLengthCode& code, int variant)
{
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x) {
            const int height = 2 + (x + z + variant) % 5;
            for (int y = 0; y < 8; ++y) {
                TOstrelData v = y < height ? TOstrelData(3, 1, 0) : TOstrelData();
                if (y < height && (x * 7 + y * 3 + z + variant) % 23 == 0)
                    v = TOstrelData(12, 4, 0);
                *code.getVoxelPtrForWrite(x, y, z) = v;
            }
        }
}

void runLengthBenchmark(benchmark::State& state, bool againstZlib)
{
    rememberMainThread();
    CRunLengthCode code(8);
    fillTerrain(code, 0);
    std::vector<uint8_t> cells(512 * sizeof(TOstrelData));
    std::memcpy(cells.data(), code.getVoxelPtr(0, 0, 0), cells.size());
    std::vector<uint8_t> copy(cells.size());
    std::vector<uint8_t> packed(compressBound(uLong(cells.size())));
    PairTimer t;
    int variant = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            *code.getVoxelPtrForWrite(0, 0, 0) = TOstrelData(uint32_t(++variant & 1), 0, 0);
            code.flush();  // encode
            code.decode(); // decode
            benchmark::DoNotOptimize(code.getVoxelPtr(7, 7, 7));
        });
        t.ref += PairTimer::time([&] {
            if (againstZlib) {
                uLongf n = uLongf(packed.size());
                compress(packed.data(), &n, cells.data(), uLong(cells.size()));
                benchmark::DoNotOptimize(n);
            } else {
                std::memcpy(copy.data(), cells.data(), cells.size());
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            }
        });
    }
    t.report(state, 512);
}

void BM_RunLengthVsMemcpy(benchmark::State& state) { runLengthBenchmark(state, false); }
void BM_RunLengthVsZlib(benchmark::State& state) { runLengthBenchmark(state, true); }
BENCHMARK(BM_RunLengthVsMemcpy);
BENCHMARK(BM_RunLengthVsZlib);

void BM_FullLeafReadVsFlatArray(benchmark::State& state)
{
    rememberMainThread();
    COzeFullNode leaf(8);
    fillTerrain(leaf.m_code, 3);
    std::vector<TOstrelData> flat(512);
    std::memcpy(flat.data(), leaf.getVoxelPtr(CIVector3(0, 0, 0)), 512 * sizeof(TOstrelData));
    PairTimer t;
    for (auto _ : state) {
        uint32_t a = 0, b = 0;
        t.ours += PairTimer::time([&] {
            for (int z = 0; z < 8; ++z)
                for (int x = 0; x < 8; ++x)
                    for (int y = 0; y < 8; ++y)
                        a += leaf.getVoxelAt(CIVector3(x, y, z)).getData1();
            benchmark::DoNotOptimize(a);
        });
        t.ref += PairTimer::time([&] {
            for (int z = 0; z < 8; ++z)
                for (int x = 0; x < 8; ++x)
                    for (int y = 0; y < 8; ++y)
                        b += flat[size_t(y + x * 8 + z * 64)].getData1();
            benchmark::DoNotOptimize(b);
        });
    }
    t.report(state, 512);
}
BENCHMARK(BM_FullLeafReadVsFlatArray);

} // namespace
