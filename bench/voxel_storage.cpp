// Voxel storage benchmarks, each against a reference in the same run:
//   getData random     random voxels of a surface-like area, against a read
//                      from a flat array and from an std::unordered_map of
//                      16^3 chunks holding the same cells
//   getData coherent   the same, walking up the columns voxel by voxel
//   memory             allocator bytes per voxel of the area's octree
//                      (height field, caves, water), against the dense 12
//                      bytes per voxel
//   save and load      the area's big segment written as its segment file
//                      holds it (deflated into memory) and read back in its
//                      place, against zlib compress and uncompress of the
//                      area's dense cells
// Timings report ours_ns, ref_ns and ratio = ref / ours (above 1: ours is
// faster); the memory benchmark reports bytes_per_voxel, dense_bytes and
// ratio = dense / ours (above 1: ours is smaller); save and load report
// save_ms, load_ms, ref_save_ms, ref_load_ms, their ratios (ref / ours) and
// file_bytes against ref_bytes.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <malloc.h>
#include <zlib.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/QelOB.h"
#include "io/MemoryStream.h"
#include "io/ZipMemoryStream.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelWorldStandIns.h"

namespace {

// The area: 128 x 128 columns of big segment (0, 0); the ground lies between
// y = 100 and 200, water stands up to y = 150, caves hollow the stone.
constexpr int kArea = 128;
constexpr int kTop = 256;
constexpr int kWater = 150;

TOstrelData cellAt(int x, int y, int z)
{
    const int h = benchGroundHeight(x, z);
    if (y < h) {
        // Caves: a few hollow blobs on a coarse grid.
        if (y > 20 && y < h - 6 && benchHash3(x / 6, y / 4, z / 6) % 11 == 0)
            return TOstrelData();
        return TOstrelData(3 + (benchHash3(x, y, z) % 97 == 0 ? 9 : 0), 1, 0);
    }
    if (y < kWater)
        return TOstrelData(0, 0, 0x0Fu);
    return TOstrelData();
}

struct World {
    CWorldControllerStandIn controller;
    qel_refptr<COzeVoxelStorage> storage;
    qel_refptr<Array3DYContainer<TOstrelData>> flat;
    std::unordered_map<uint64_t, std::vector<TOstrelData>> chunks;
    size_t octreeBytes = 0;

    World()
    {
        rememberMainThread();
        QuietLog quiet;
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
        const size_t before = mallinfo2().uordblks;
        storage->createBigSegment(CIVector2(0, 0));
        storage->setSingleData(CIntBox(0, kTop, 0, 1024, 1024, 1024), TOstrelData());
        constexpr int tile = 64;
        for (int tz = 0; tz < kArea; tz += tile)
            for (int tx = 0; tx < kArea; tx += tile) {
                const CIntBox b(tx, 0, tz, tx + tile, kTop, tz + tile);
                qel_refptr<Array3DYContainer<TOstrelData>> k(new Array3DYContainer<TOstrelData>);
                k->m_origin = b.m_min;
                k->m_array.setSize(b.size());
                for (int z = 0; z < tile; ++z)
                    for (int x = 0; x < tile; ++x)
                        for (int y = 0; y < kTop; ++y)
                            k->m_array.set(unsigned(x), unsigned(y), unsigned(z), cellAt(tx + x, y, tz + z));
                storage->setVoxelArray(b, CIVector3(0, 0, 0), k.get(), false, false, true, CIntBox(), 0, false,
                                       nullptr);
            }
        octreeBytes = mallinfo2().uordblks - before;

        const CIntBox area(0, 0, 0, kArea, kTop, kArea);
        flat = new Array3DYContainer<TOstrelData>;
        flat->m_array.setSize(area.size());
        storage->getVoxelArray(area, CIVector3(0, 0, 0), flat.get(), true, nullptr);
        for (int z = 0; z < kArea; ++z)
            for (int x = 0; x < kArea; ++x)
                for (int y = 0; y < kTop; ++y) {
                    std::vector<TOstrelData>& c = chunks[key(x, y, z)];
                    if (c.empty())
                        c.resize(4096);
                    c[size_t(((z & 15) * 16 + (y & 15)) * 16 + (x & 15))] =
                        flat->m_array.get(unsigned(x), unsigned(y), unsigned(z));
                }
    }
    static uint64_t key(int x, int y, int z)
    {
        return (uint64_t(uint32_t(x >> 4)) << 42) ^ (uint64_t(uint32_t(y >> 4)) << 21) ^ uint64_t(uint32_t(z >> 4));
    }
    TOstrelData fromChunks(int x, int y, int z) const
    {
        auto it = chunks.find(key(x, y, z));
        return it == chunks.end() ? TOstrelData() : it->second[size_t(((z & 15) * 16 + (y & 15)) * 16 + (x & 15))];
    }
};

World& world()
{
    static World w;
    return w;
}

std::vector<CIVector3> probes(bool coherent)
{
    std::vector<CIVector3> p;
    uint32_t s = 7;
    auto next = [&](int n) {
        s = s * 214013u + 2531011u;
        return int((s >> 8) % uint32_t(n));
    };
    while (p.size() < 65536) {
        if (coherent) {
            const int x = next(kArea), z = next(kArea);
            for (int y = 0; y < kTop; ++y)
                p.emplace_back(x, y, z);
        } else {
            p.emplace_back(next(kArea), next(kTop), next(kArea));
        }
    }
    return p;
}

void getDataBenchmark(benchmark::State& state, bool coherent, bool againstMap)
{
    World& w = world();
    const std::vector<CIVector3> p = probes(coherent);
    PairTimer t;
    uint32_t sum = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (const CIVector3& v : p)
                sum += w.storage->getData(v).getData1();
        });
        t.ref += PairTimer::time([&] {
            if (againstMap)
                for (const CIVector3& v : p)
                    sum += w.fromChunks(v.x, v.y, v.z).getData1();
            else
                for (const CIVector3& v : p)
                    sum += w.flat->m_array.get(unsigned(v.x), unsigned(v.y), unsigned(v.z)).getData1();
        });
    }
    benchmark::DoNotOptimize(sum);
    t.ours /= double(p.size());
    t.ref /= double(p.size());
    t.report(state, 1.0);
}

void BM_GetDataRandomVsFlatArray(benchmark::State& state) { getDataBenchmark(state, false, false); }
void BM_GetDataRandomVsChunkMap(benchmark::State& state) { getDataBenchmark(state, false, true); }
void BM_GetDataCoherentVsFlatArray(benchmark::State& state) { getDataBenchmark(state, true, false); }
void BM_GetDataCoherentVsChunkMap(benchmark::State& state) { getDataBenchmark(state, true, true); }
BENCHMARK(BM_GetDataRandomVsFlatArray);
BENCHMARK(BM_GetDataRandomVsChunkMap);
BENCHMARK(BM_GetDataCoherentVsFlatArray);
BENCHMARK(BM_GetDataCoherentVsChunkMap);

void BM_SurfaceBigSegmentBytesPerVoxel(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.octreeBytes);
    // The written area's voxels (the rest of the big segment is two uniform
    // leaves per level and counts toward the octree's bytes).
    const double voxels = double(kArea) * double(kArea) * double(kTop);
    const double perVoxel = double(w.octreeBytes) / voxels;
    state.counters["bytes_per_voxel"] = perVoxel;
    state.counters["dense_bytes"] = double(sizeof(TOstrelData));
    state.counters["ratio"] = perVoxel > 0 ? double(sizeof(TOstrelData)) / perVoxel : 0;
}
BENCHMARK(BM_SurfaceBigSegmentBytesPerVoxel);

void BM_SaveLoadBigSegmentVsDenseZlib(benchmark::State& state)
{
    World& w = world();
    QuietLog quiet;
    std::vector<TOstrelData> dense;
    dense.reserve(size_t(kArea) * kArea * kTop);
    for (int z = 0; z < kArea; ++z)
        for (int x = 0; x < kArea; ++x)
            for (int y = 0; y < kTop; ++y)
                dense.push_back(w.flat->m_array.get(unsigned(x), unsigned(y), unsigned(z)));
    const uLong denseBytes = uLong(dense.size() * sizeof(TOstrelData));
    std::vector<Bytef> packed(compressBound(denseBytes));
    std::vector<TOstrelData> unpacked(dense.size());

    double save = 0, load = 0, refSave = 0, refLoad = 0;
    double fileBytes = 0, refBytes = 0;
    int loaded = 0;
    for (auto _ : state) {
        qel_refptr<CMemoryStream> memory(new CMemoryStream);
        save += PairTimer::time([&] {
            qel_refptr<CZipMemoryStream> zip(CZipMemoryStream::createDeflateStream(memory.get()));
            w.storage->writeSegment(CIVector2(0, 0), zip.get());
            zip->endDeflate();
        });
        fileBytes = double(memory->getLength());
        load += PairTimer::time([&] {
            qel_refptr<CZipMemoryStream> zip(CZipMemoryStream::createInflateStream(memory.get()));
            loaded |= w.storage->readSegment(CIVector2(0, 0), zip.get());
            zip->endInflate();
        });
        uLongf packedLength = uLongf(packed.size());
        refSave += PairTimer::time([&] {
            compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(dense.data()), denseBytes,
                      Z_DEFAULT_COMPRESSION);
        });
        refBytes = double(packedLength);
        refLoad += PairTimer::time([&] {
            uLongf length = denseBytes;
            uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &length, packed.data(), packedLength);
        });
    }
    const double n = double(state.iterations());
    state.counters["save_ms"] = save / n / 1e6;
    state.counters["load_ms"] = load / n / 1e6;
    state.counters["ref_save_ms"] = refSave / n / 1e6;
    state.counters["ref_load_ms"] = refLoad / n / 1e6;
    state.counters["save_ratio"] = save > 0 ? refSave / save : 0;
    state.counters["load_ratio"] = load > 0 ? refLoad / load : 0;
    state.counters["file_bytes"] = fileBytes;
    state.counters["ref_bytes"] = refBytes;
    bool same = loaded == 0;
    for (int i = 0; i < 4096 && same; ++i) {
        const int x = int(benchHash3(i, 1, 0) % kArea), y = int(benchHash3(i, 2, 0) % kTop);
        const int z = int(benchHash3(i, 3, 0) % kArea);
        same = w.storage->getData(CIVector3(x, y, z)) == w.flat->m_array.get(unsigned(x), unsigned(y), unsigned(z));
    }
    if (!same)
        state.SkipWithError("the loaded big segment differs from the saved one");
}
BENCHMARK(BM_SaveLoadBigSegmentVsDenseZlib)->Unit(benchmark::kMillisecond);

} // namespace
