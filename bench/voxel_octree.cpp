// Voxel octree benchmarks, each against a reference in the same run:
//   run-length code   encode + decode of 8^3 cells (ours chooses the best of
//                     six axis orders) against a plain run-length coder of
//                     the same cells in one fixed order (y fastest, then x,
//                     then z; same 14-byte runs), and against zlib compress
//                     of the same bytes; both coders must give back the cells
//   full leaf read    every cell of a full leaf through getVoxelAt, in cost
//                     units of a read from a flat array (not a contest: each
//                     getVoxelAt checks that the leaf's decoded array is the
//                     cache's most recent one, where the flat loop is a
//                     vectorised sum); both sums must agree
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

// A plain run-length coder: runs of (uint16 length, three words) in the
// array's own order; decode writes the cells back.
struct PlainRunLength {
    std::vector<uint8_t> bytes;
    void encode(const TOstrelData* cells, int count)
    {
        bytes.clear();
        int i = 0;
        while (i < count) {
            int n = 1;
            while (i + n < count && n < 65535 && cells[i + n] == cells[i])
                ++n;
            uint8_t run[kRunRecordBytes];
            const uint16_t length = uint16_t(n);
            std::memcpy(run, &length, 2);
            std::memcpy(run + 2, cells[i].m_data, 12);
            bytes.insert(bytes.end(), run, run + kRunRecordBytes);
            i += n;
        }
    }
    void decode(TOstrelData* cells) const
    {
        int at = 0;
        for (size_t r = 0; r < bytes.size(); r += kRunRecordBytes) {
            uint16_t length;
            TOstrelData value;
            std::memcpy(&length, bytes.data() + r, 2);
            std::memcpy(value.m_data, bytes.data() + r + 2, 12);
            for (int k = 0; k < length; ++k)
                cells[at++] = value;
        }
    }
};

void runLengthBenchmark(benchmark::State& state, bool againstZlib)
{
    rememberMainThread();
    CRunLengthCode code(8);
    fillTerrain(code, 0);
    std::vector<TOstrelData> cells(512);
    std::memcpy(cells.data(), code.getVoxelPtr(0, 0, 0), 512 * sizeof(TOstrelData));
    std::vector<TOstrelData> back(512);
    std::vector<uint8_t> packed(compressBound(uLong(512 * sizeof(TOstrelData))));
    PlainRunLength plain;
    PairTimer t;
    int variant = 0;
    bool same = true;
    for (auto _ : state) {
        const TOstrelData corner(uint32_t(++variant & 1), 0, 0);
        t.ours += PairTimer::time([&] {
            *code.getVoxelPtrForWrite(0, 0, 0) = corner;
            code.flush();  // encode
            code.decode(); // decode
            benchmark::DoNotOptimize(code.getVoxelPtr(7, 7, 7));
        });
        cells[0] = corner;
        t.ref += PairTimer::time([&] {
            if (againstZlib) {
                uLongf n = uLongf(packed.size());
                compress(packed.data(), &n, reinterpret_cast<const Bytef*>(cells.data()),
                         uLong(512 * sizeof(TOstrelData)));
                benchmark::DoNotOptimize(n);
            } else {
                plain.encode(cells.data(), 512);
                plain.decode(back.data());
                benchmark::DoNotOptimize(back.data());
                benchmark::ClobberMemory();
            }
        });
        if (!againstZlib)
            same = same && std::memcmp(back.data(), code.getVoxelPtr(0, 0, 0), 512 * sizeof(TOstrelData)) == 0 &&
                   std::memcmp(back.data(), cells.data(), 512 * sizeof(TOstrelData)) == 0;
    }
    t.report(state, 512);
    state.counters["runs"] = code.getRunCount();
    state.counters["ref_runs"] = againstZlib ? 0 : double(plain.bytes.size() / kRunRecordBytes);
    if (!same)
        state.SkipWithError("the two coders gave back different cells");
}

void BM_RunLengthVsPlainRunLength(benchmark::State& state) { runLengthBenchmark(state, false); }
void BM_RunLengthVsZlib(benchmark::State& state) { runLengthBenchmark(state, true); }
BENCHMARK(BM_RunLengthVsPlainRunLength);
BENCHMARK(BM_RunLengthVsZlib);

void BM_FullLeafReadInFlatArrayCostUnits(benchmark::State& state)
{
    rememberMainThread();
    COzeFullNode leaf(8);
    fillTerrain(leaf.m_code, 3);
    std::vector<TOstrelData> flat(512);
    std::memcpy(flat.data(), leaf.getVoxelPtr(CIVector3(0, 0, 0)), 512 * sizeof(TOstrelData));
    PairTimer t;
    bool same = true;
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
        same = same && a == b;
    }
    t.report(state, 512);
    if (!same)
        state.SkipWithError("the leaf and the flat array read different cells");
}
BENCHMARK(BM_FullLeafReadInFlatArrayCostUnits);

} // namespace
