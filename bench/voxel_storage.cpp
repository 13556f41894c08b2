// Voxel storage benchmarks, each against a reference in the same run:
//   getData random     random voxels of a surface-like area, against a read
//                      from a flat array and from an std::unordered_map of
//                      16^3 chunks holding the same cells
//   getData coherent   the same, walking up the columns voxel by voxel
//   box read           32^3 boxes at random places of the area read out
//                      with getVoxelArray (immediate), against copying the
//                      same cells out of the chunk map; both arrays must agree
//   block read         128 x 64 x 128 blocks read out with getVoxelArray,
//                      against a column-by-column copy out of the flat array
//                      (ratio) and one memcpy of the block's bytes (cost
//                      unit, ratio_memcpy_cost_unit); both arrays must agree
//   box write          32^3 boxes of changed cells written at random places
//                      of a 256^3 terrain with setVoxelArray (immediate, no
//                      recalculation), against writing the same cells into a
//                      chunk map; the written cells must read back the same
//   single writes      setData (immediate) of one voxel at random places of
//                      the 256^3 terrain, or walking along x (coherent),
//                      against the same writes into a chunk map; reports
//                      us_per_write; every written voxel must read back
//   memory             allocator bytes per voxel of the area's octree
//                      (height field, caves, water), against the dense 12
//                      bytes per voxel
//   save and load      the area's big segment written as its segment file
//                      holds it (deflated into memory) and read back in its
//                      place, against zlib compress and uncompress of the
//                      area's dense cells, and against one-shot zlib compress
//                      and uncompress of the same stream bytes (its 64 column
//                      records carry packed surface grids and parked
//                      entities); and the making of a big segment's 64 column
//                      records against the one-shot compress of a zero grid
//                      that each record would otherwise make
// Timings report ours_ns, ref_ns and ratio = ref / ours (above 1: ours is
// faster); the memory benchmark reports bytes_per_voxel, dense_bytes and
// ratio = dense / ours (above 1: ours is smaller); save and load report
// save_ms, load_ms, ref_save_ms, ref_load_ms, their ratios (ref / ours) and
// file_bytes against ref_bytes, stream_save_ratio and stream_load_ratio, and
// records_ms, ref_records_ms and records_ratio.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <malloc.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/QelOB.h"
#include "io/MemoryStream.h"
#include "io/ZipMemoryStream.h"
#include "voxel/jobs/VoxelJobFactory.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelWorldStandIns.h"
#include "voxel/world/SegmentData.h"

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
    // The column records as a generated world holds them: packed surface
    // grids of the ground's heights and a few parked entities.
    void fillColumnRecords()
    {
        for (int cz = 0; cz < 8; ++cz)
            for (int cx = 0; cx < 8; ++cx) {
                auto* record = static_cast<COstrelSegmentData128*>(storage->getSegmentData(CIVector2(cx, cz)));
                ZipArray2D<TGenerationInfo>& cells = record->generationInfo();
                cells.beginWrite();
                for (int x = 0; x < 128; ++x)
                    for (int z = 0; z < 128; ++z) {
                        TGenerationInfo& g = cells.get(x, z);
                        const int h = benchGroundHeight(cx * 128 + x, cz * 128 + z);
                        g.word[0] = uint32_t(h);
                        g.setTopHeight(uint32_t(h));
                        g.setSurface(3, 1);
                    }
                cells.end();
                SPlacementRecord p;
                p.className = CQelString(u"Tree");
                p.initPlacement(CBox(-1, 0, -1, 1, 6, 1), CVector3(float(cx) * 32 + 8, 40, float(cz) * 32 + 8), 0,
                                CVector3(0, 1, 0), 0.0f);
                record->addPlacement(p);
            }
    }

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
        fillColumnRecords();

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

void dropWriteWorld();

// The storage allows one voxel world at a time: the read world and the
// write world below take turns, and neither outlives the area.
World& world()
{
    dropWriteWorld();
    return AreaObject<World>::get();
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
    bool same = true;
    for (auto _ : state) {
        // Both sides hash every cell they read (all three words).
        uint32_t ours = 0, ref = 0;
        t.ours += PairTimer::time([&] {
            for (const CIVector3& v : p) {
                const TOstrelData c = w.storage->getData(v);
                ours = ours * 31u + (c.m_data[0] ^ c.m_data[1] * 3u ^ c.m_data[2] * 7u);
            }
        });
        t.ref += PairTimer::time([&] {
            if (againstMap)
                for (const CIVector3& v : p) {
                    const TOstrelData c = w.fromChunks(v.x, v.y, v.z);
                    ref = ref * 31u + (c.m_data[0] ^ c.m_data[1] * 3u ^ c.m_data[2] * 7u);
                }
            else
                for (const CIVector3& v : p) {
                    const TOstrelData& c = w.flat->m_array.get(unsigned(v.x), unsigned(v.y), unsigned(v.z));
                    ref = ref * 31u + (c.m_data[0] ^ c.m_data[1] * 3u ^ c.m_data[2] * 7u);
                }
        });
        benchmark::DoNotOptimize(ours);
        benchmark::DoNotOptimize(ref);
        same = same && ours == ref;
    }
    t.ours /= double(p.size());
    t.ref /= double(p.size());
    t.report(state, 1.0);
    if (!same)
        state.SkipWithError("the storage and the reference read different cells");
}

void BM_GetDataRandomVsFlatArray(benchmark::State& state) { getDataBenchmark(state, false, false); }
void BM_GetDataRandomVsChunkMap(benchmark::State& state) { getDataBenchmark(state, false, true); }
void BM_GetDataCoherentVsFlatArray(benchmark::State& state) { getDataBenchmark(state, true, false); }
void BM_GetDataCoherentVsChunkMap(benchmark::State& state) { getDataBenchmark(state, true, true); }
BENCHMARK(BM_GetDataRandomVsFlatArray);
BENCHMARK(BM_GetDataRandomVsChunkMap);
BENCHMARK(BM_GetDataCoherentVsFlatArray);
BENCHMARK(BM_GetDataCoherentVsChunkMap);

using ChunkMap = std::unordered_map<uint64_t, std::vector<TOstrelData>>;

inline size_t inChunk(int x, int y, int z) { return size_t(((z & 15) * 16 + (y & 15)) * 16 + (x & 15)); }

// The chunk of a cell, made (all zero cells) on first use.
inline TOstrelData& chunkCell(ChunkMap& map, int x, int y, int z)
{
    std::vector<TOstrelData>& c = map[World::key(x, y, z)];
    if (c.empty())
        c.resize(4096);
    return c[inChunk(x, y, z)];
}

void BM_BoxReadVsChunkMap(benchmark::State& state)
{
    World& w = world();
    constexpr int n = 32;
    qel_refptr<Array3DYContainer<TOstrelData>> box(new Array3DYContainer<TOstrelData>);
    box->m_array.setSize(n, n, n);
    std::vector<TOstrelData> ref(size_t(n) * n * n);
    uint32_t s = 5;
    PairTimer t;
    bool same = true;
    for (auto _ : state) {
        s = s * 214013u + 2531011u;
        const CIVector3 o(int((s >> 4) % (kArea - n)), int((s >> 12) % (kTop - n)), int((s >> 20) % (kArea - n)));
        box->m_origin = o;
        t.ours += PairTimer::time([&] {
            w.storage->getVoxelArray(CIntBox(o, o.add(CIVector3(n, n, n))), CIVector3(0, 0, 0), box.get(), true,
                                     nullptr);
        });
        t.ref += PairTimer::time([&] {
            // Column by column (y fastest), as the container lays them out.
            size_t i = 0;
            for (int z = o.z; z < o.z + n; ++z)
                for (int x = o.x; x < o.x + n; ++x)
                    for (int y = o.y; y < o.y + n; ++y)
                        ref[i++] = w.fromChunks(x, y, z);
            benchmark::DoNotOptimize(ref.data());
        });
        size_t i = 0;
        for (int z = 0; z < n && same; ++z)
            for (int x = 0; x < n; ++x)
                for (int y = 0; y < n; ++y)
                    same = same && box->m_array.get(unsigned(x), unsigned(y), unsigned(z)) == ref[i++];
    }
    t.report(state, double(n) * n * n);
    state.counters["us_per_box"] = t.ours / double(state.iterations()) / 1000.0;
    if (!same)
        state.SkipWithError("the box read differs from the chunk map");
}
BENCHMARK(BM_BoxReadVsChunkMap);

// A block of 128 x 64 x 128 cells read out with getVoxelArray (immediate)
// at varying heights of the area, against copying the same cells out of the
// flat array column by column; ratio_memcpy_cost_unit compares ours with one
// memcpy of the block's bytes, the least any copy costs. Every read must
// equal the flat copy.
void BM_BlockRead128x64x128VsFlatArray(benchmark::State& state)
{
    World& w = world();
    constexpr int nx = 128, ny = 64, nz = 128;
    const Array3DY<TOstrelData>& flat = w.flat->m_array;
    qel_refptr<Array3DYContainer<TOstrelData>> ours(new Array3DYContainer<TOstrelData>);
    ours->m_array.setSize(nx, ny, nz);
    Array3DY<TOstrelData> ref(nx, ny, nz);
    const size_t bytes = size_t(nx) * ny * nz * sizeof(TOstrelData);
    std::vector<TOstrelData> source(size_t(nx) * ny * nz), target(source.size());
    std::memcpy(source.data(), flat.getData(), bytes);
    PairTimer t;
    double copy = 0;
    bool same = true;
    int step = 0;
    for (auto _ : state) {
        const int y0 = (step++ * 48) % (kTop - ny);
        const CIntBox box(0, y0, 0, nx, y0 + ny, nz);
        ours->m_origin = box.m_min;
        t.ours += PairTimer::time([&] { w.storage->getVoxelArray(box, CIVector3(0, 0, 0), ours.get(), true, nullptr); });
        t.ref += PairTimer::time([&] {
            for (int z = 0; z < nz; ++z)
                for (int x = 0; x < nx; ++x)
                    std::memcpy(ref.column(x, z), flat.column(x, z) + y0, sizeof(TOstrelData) * ny);
            benchmark::DoNotOptimize(ref.getData());
        });
        copy += PairTimer::time([&] {
            std::memcpy(target.data(), source.data(), bytes);
            benchmark::DoNotOptimize(target.data());
        });
        same = same && std::memcmp(ours->m_array.getData(), ref.getData(), bytes) == 0;
    }
    t.report(state, double(nx) * ny * nz);
    state.counters["ms_per_block"] = t.ours / double(state.iterations()) / 1e6;
    state.counters["ratio_memcpy_cost_unit"] = t.ours > 0 ? copy / t.ours : 0;
    if (!same)
        state.SkipWithError("the block read differs from the flat array");
}
BENCHMARK(BM_BlockRead128x64x128VsFlatArray)->Unit(benchmark::kMillisecond);

// A 256^3 terrain (big segment (0, 0), the rest of it air) for the writes:
// 512 sub-trees of edge 32, more than the 300 kept expanded at once.
constexpr int kWriteEdge = 256;

struct WriteWorld {
    CWorldControllerStandIn controller;
    qel_refptr<COzeVoxelStorage> storage;

    WriteWorld()
    {
        rememberMainThread();
        QuietLog quiet;
        // The passes after a write (recalculation, reduction, marks) as the
        // game's controller installs them, whatever area ran before.
        installVoxelJobFactory();
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
        storage->createBigSegment(CIVector2(0, 0));
        storage->setSingleData(CIntBox(0, kWriteEdge, 0, 1024, 1024, 1024), TOstrelData());
        constexpr int tile = 64;
        for (int tz = 0; tz < kWriteEdge; tz += tile)
            for (int tx = 0; tx < kWriteEdge; tx += tile) {
                const CIntBox b(tx, 0, tz, tx + tile, kWriteEdge, tz + tile);
                qel_refptr<Array3DYContainer<TOstrelData>> k(new Array3DYContainer<TOstrelData>);
                k->m_origin = b.m_min;
                k->m_array.setSize(b.size());
                for (int z = 0; z < tile; ++z)
                    for (int x = 0; x < tile; ++x) {
                        const int h = benchGroundHeight(tx + x, tz + z);
                        TOstrelData* column = k->m_array.column(x, z);
                        for (int y = 0; y < kWriteEdge; ++y)
                            column[y] = y < h ? ((y > 20 && y < h - 6 && benchHash3((tx + x) / 6, y / 4, (tz + z) / 6) % 11 == 0)
                                                     ? TOstrelData()
                                                     : TOstrelData(3, 1, 0))
                                              : (y < kWater ? TOstrelData(0, 0, 0x0Fu) : TOstrelData());
                    }
                storage->setVoxelArray(b, CIVector3(0, 0, 0), k.get(), false, false, true, CIntBox(), 0, false,
                                       nullptr);
            }
        storage->update(0.0);
    }
};

WriteWorld& writeWorld()
{
    AreaObject<World>::drop();
    return AreaObject<WriteWorld>::get();
}

void dropWriteWorld() { AreaObject<WriteWorld>::drop(); }

void BM_BoxWriteVsChunkMap(benchmark::State& state)
{
    WriteWorld& w = writeWorld();
    QuietLog quiet;
    constexpr int n = 32;
    constexpr int area = 128; // boxes stay inside 128^3 (the chunk map's share)
    qel_refptr<Array3DYContainer<TOstrelData>> box(new Array3DYContainer<TOstrelData>);
    box->m_array.setSize(n, n, n);
    ChunkMap map;
    uint32_t s = 11;
    int round = 0;
    PairTimer t;
    std::vector<CIntBox> written;
    for (auto _ : state) {
        s = s * 214013u + 2531011u;
        const CIVector3 o(int((s >> 4) % (area - n)), 64 + int((s >> 12) % (area - n)), int((s >> 20) % (area - n)));
        box->m_origin = o;
        ++round;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                for (int y = 0; y < n; ++y)
                    box->m_array.set(unsigned(x), unsigned(y), unsigned(z),
                                     (y + round) % 7 < 3 ? TOstrelData(3, 1, 0)
                                                         : TOstrelData(uint32_t((x ^ z ^ round) % 5), 0, 0));
        const CIntBox b(o, o.add(CIVector3(n, n, n)));
        t.ours += PairTimer::time([&] {
            w.storage->setVoxelArray(b, CIVector3(0, 0, 0), box.get(), false, false, true, CIntBox(), 0, false,
                                     nullptr);
        });
        t.ref += PairTimer::time([&] {
            for (int z = 0; z < n; ++z)
                for (int x = 0; x < n; ++x) {
                    const TOstrelData* column = box->m_array.column(x, z);
                    for (int y = 0; y < n; ++y)
                        chunkCell(map, o.x + x, o.y + y, o.z + z) = column[y];
                }
            benchmark::ClobberMemory();
        });
        written.push_back(b);
        w.storage->update(0.0);
    }
    t.report(state, double(n) * n * n);
    state.counters["us_per_box"] = t.ours / double(state.iterations()) / 1000.0;
    // The last box written over a cell wins on both sides.
    bool same = true;
    for (size_t i = written.size() > 8 ? written.size() - 8 : 0; i < written.size() && same; ++i)
        for (int z = written[i].m_min.z; z < written[i].m_max.z && same; ++z)
            for (int x = written[i].m_min.x; x < written[i].m_max.x; ++x)
                for (int y = written[i].m_min.y; y < written[i].m_max.y; ++y)
                    same = same && w.storage->getData(CIVector3(x, y, z)) == chunkCell(map, x, y, z);
    if (!same)
        state.SkipWithError("the written boxes read back differently");
}

void singleWriteBenchmark(benchmark::State& state, bool coherent)
{
    WriteWorld& w = writeWorld();
    QuietLog quiet;
    ChunkMap map;
    std::vector<CIVector3> p;
    uint32_t s = coherent ? 21 : 23;
    auto next = [&](int n) {
        s = s * 214013u + 2531011u;
        return int((s >> 8) % uint32_t(n));
    };
    while (p.size() < 1024) {
        if (coherent) {
            const int y = next(kWriteEdge), z = next(kWriteEdge), x0 = next(kWriteEdge - 64);
            for (int x = x0; x < x0 + 64; ++x)
                p.emplace_back(x, y, z);
        } else {
            p.emplace_back(next(kWriteEdge), next(kWriteEdge), next(kWriteEdge));
        }
    }
    PairTimer t;
    uint32_t round = 0;
    for (auto _ : state) {
        ++round;
        const TOstrelData value(12 + (round & 1), 4, round);
        t.ours += PairTimer::time([&] {
            for (const CIVector3& v : p)
                w.storage->setData(v, value, false, true);
        });
        t.ref += PairTimer::time([&] {
            for (const CIVector3& v : p)
                chunkCell(map, v.x, v.y, v.z) = value;
            benchmark::ClobberMemory();
        });
        w.storage->update(0.0);
    }
    t.ours /= double(p.size());
    t.ref /= double(p.size());
    t.report(state, 1.0);
    state.counters["us_per_write"] = t.ours / double(state.iterations()) / 1000.0;
    bool same = true;
    for (const CIVector3& v : p)
        same = same && w.storage->getData(v) == chunkCell(map, v.x, v.y, v.z);
    if (!same)
        state.SkipWithError("the written voxels read back differently");
}

void BM_SingleWriteRandomVsChunkMap(benchmark::State& state) { singleWriteBenchmark(state, false); }
void BM_SingleWriteCoherentVsChunkMap(benchmark::State& state) { singleWriteBenchmark(state, true); }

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

    // The stream bytes themselves, for the one-shot reference.
    std::vector<Bytef> streamBytes;
    {
        qel_refptr<CMemoryStream> plain(new CMemoryStream);
        w.storage->writeSegment(CIVector2(0, 0), plain.get());
        streamBytes.assign(plain->getData(), plain->getData() + plain->getLength());
    }
    std::vector<Bytef> streamPacked(compressBound(uLong(streamBytes.size())));
    std::vector<Bytef> streamUnpacked(streamBytes.size());
    std::vector<Bytef> zeroGrid(size_t(COstrelSegmentData128::kGenerationBytes), 0);
    std::vector<Bytef> zeroPacked(compressBound(uLong(zeroGrid.size())));

    double save = 0, load = 0, refSave = 0, refLoad = 0;
    double streamSave = 0, streamLoad = 0, records = 0, refRecords = 0;
    double fileBytes = 0, refBytes = 0;
    int loaded = 0;
    for (auto _ : state) {
        uLongf streamLength = uLongf(streamPacked.size());
        streamSave += PairTimer::time([&] {
            compress2(streamPacked.data(), &streamLength, streamBytes.data(), uLong(streamBytes.size()),
                      Z_DEFAULT_COMPRESSION);
        });
        streamLoad += PairTimer::time([&] {
            uLongf length = uLongf(streamUnpacked.size());
            uncompress(streamUnpacked.data(), &length, streamPacked.data(), streamLength);
        });
        records += PairTimer::time([&] {
            for (int i = 0; i < 64; ++i) {
                qel_refptr<COstrelSegmentData128> record(new COstrelSegmentData128(nullptr));
                benchmark::DoNotOptimize(record.get());
            }
        });
        refRecords += PairTimer::time([&] {
            for (int i = 0; i < 64; ++i) {
                uLongf length = uLongf(zeroPacked.size());
                compress(zeroPacked.data(), &length, zeroGrid.data(), uLong(zeroGrid.size()));
                benchmark::DoNotOptimize(zeroPacked.data());
            }
        });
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
    state.counters["stream_save_ratio"] = save > 0 ? streamSave / save : 0;
    state.counters["stream_load_ratio"] = load > 0 ? streamLoad / load : 0;
    state.counters["records_ms"] = records / n / 1e6;
    state.counters["ref_records_ms"] = refRecords / n / 1e6;
    state.counters["records_ratio"] = records > 0 ? refRecords / records : 0;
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

// The writes last: they build the write world once.
BENCHMARK(BM_BoxWriteVsChunkMap);
BENCHMARK(BM_SingleWriteRandomVsChunkMap);
BENCHMARK(BM_SingleWriteCoherentVsChunkMap);

} // namespace
