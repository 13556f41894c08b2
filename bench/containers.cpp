// Container benchmarks, each against a reference in the same run:
//   hashes            CLinearHash / CNormalHash against std::unordered_map
//   voxel box         pack/unpack against one-shot zlib compress/uncompress
//   Array3DY access   against a flat std::vector with the same layout
//   painter vertices  CStdOstrelPainter::addVertex (shared vertices in the
//                     painter's hash grids) against std::unordered_map
//                     inserts of the same keys; reports the grids' memory
// Every benchmark times both sides per iteration and reports the counters
// ours_ns, ref_ns and ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <zlib.h>

#include <chrono>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "containers/Array3DY.h"
#include "containers/Array3DYContainer.h"
#include "containers/Hash.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"
#include "io/XmlDocument.h"
#include "voxel/world/BlockTables.h"

namespace {

struct KeyHash {
    size_t operator()(const CIVector3& k) const { return CCacheHash_CIVector3::hash(k); }
};

// One piece of mesher-like work: a table is cleared, every position of a
// block neighbourhood is looked up and added when absent, then every position
// and as many absent ones are looked up again.
// Dense: three quarters of the cells of an edge^3 cube (voxel positions of a
// mesh run). Sparse: as many positions scattered over a large volume.
std::vector<CIVector3> workKeys(int edge, bool sparse, uint32_t seed)
{
    CQelRandom rng(seed);
    std::vector<CIVector3> keys;
    if (sparse) {
        const int n = edge * edge * edge * 3 / 4;
        for (int i = 0; i < n; ++i)
            keys.push_back(CIVector3(rng.next() * 7 - 100000, rng.next() % 256, rng.next() * 5 - 80000));
        return keys;
    }
    for (int z = 0; z < edge; ++z)
        for (int x = 0; x < edge; ++x)
            for (int y = 0; y < edge; ++y)
                if (rng.next() % 4 != 0)
                    keys.push_back(CIVector3(x + 1000, y - 40, z - 700));
    return keys;
}

template <class Table>
void hashBenchmark(benchmark::State& state, int tableSize)
{
    const int edge = static_cast<int>(state.range(0));
    const std::vector<CIVector3> keys = workKeys(edge, state.range(1) != 0, 7);
    Table table(tableSize);
    std::unordered_map<CIVector3, int, KeyHash> ref;
    ref.reserve(keys.size());
    PairTimer t;
    // The sums of every value found (-1 for an absent key) on each side: the
    // same keys give the same sums.
    int64_t oursSum = 0, refSum = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            table.clear();
            for (size_t i = 0; i < keys.size(); ++i)
                if (!table.find(keys[i]))
                    table.add(keys[i], static_cast<int>(i));
            for (const CIVector3& k : keys) {
                oursSum += table.findOr(k, -1);
                oursSum += table.findOr(CIVector3(k.x, k.y + 5000, k.z), -1);
            }
        });
        t.ref += PairTimer::time([&] {
            ref.clear();
            for (size_t i = 0; i < keys.size(); ++i)
                ref.try_emplace(keys[i], static_cast<int>(i));
            for (const CIVector3& k : keys) {
                auto a = ref.find(k);
                refSum += a == ref.end() ? -1 : a->second;
                auto b = ref.find(CIVector3(k.x, k.y + 5000, k.z));
                refSum += b == ref.end() ? -1 : b->second;
            }
        });
    }
    benchmark::DoNotOptimize(oursSum);
    benchmark::DoNotOptimize(refSum);
    if (oursSum != refSum) {
        state.SkipWithError("the table and the reference found other values");
        return;
    }
    t.report(state, 3.0 * static_cast<double>(keys.size()));
}

void BM_LinearHash_vs_unordered_map(benchmark::State& state)
{
    hashBenchmark<CLinearHash<CIVector3, int, CCacheHash_CIVector3, true, 4>>(state, 33083);
}
// Arguments: cube edge, 0 dense / 1 sparse keys. The key hash is the prescribed x + 23y + 7z; dense cubes make
// it collide heavily, which sends many keys to the ordered overflow map.
BENCHMARK(BM_LinearHash_vs_unordered_map)->Args({8, 0})->Args({16, 0})->Args({24, 0})->Args({16, 1})->Args({24, 1});

void BM_NormalHash_vs_unordered_map(benchmark::State& state)
{
    hashBenchmark<CNormalHash<CIVector3, int, CCacheHash_CIVector3, false>>(state, 33083);
}
BENCHMARK(BM_NormalHash_vs_unordered_map)->Args({8, 0})->Args({16, 0})->Args({24, 0})->Args({16, 1})->Args({24, 1});

// ---------------------------------------------------------------------------
struct Cell {
    uint32_t w[3];
};

// Terrain-like cells: solid below a wavy surface, air above, a few ores.
void fillTerrain(Array3DY<Cell>& a)
{
    CQelRandom rng(3);
    for (int z = 0; z < a.depth(); ++z)
        for (int x = 0; x < a.width(); ++x) {
            const int surface = a.height() / 2 + ((x * 3 + z * 5) % 7) - 3;
            for (int y = 0; y < a.height(); ++y) {
                Cell c{{0, 0, 0}};
                if (y < surface) {
                    c.w[0] = 0x01000000u | (y < surface - 3 ? 2u : 1u);
                    c.w[1] = (rng.next() % 64 == 0) ? 7u : 0u;
                    c.w[2] = 0xFF;
                }
                a.set(x, y, z, c);
            }
        }
}

void BM_VoxelBoxPack_vs_zlib(benchmark::State& state)
{
    const int edge = static_cast<int>(state.range(0));
    qel_refptr<Array3DYContainer<Cell>> box = new Array3DYContainer<Cell>;
    box->m_origin = CIVector3(128, 0, -64);
    box->m_array.setSize(edge, edge, edge);
    fillTerrain(box->m_array);
    // The reference compresses the same bytes: header and cells in one block.
    std::vector<uint8_t> raw(24 + box->m_array.getDataSize());
    std::memcpy(raw.data() + 24, box->m_array.getData(), box->m_array.getDataSize());
    std::vector<uint8_t> packed(compressBound(raw.size()));
    std::vector<uint8_t> back(raw.size());
    PairTimer t;
    // Both sides give back the cells they were handed.
    bool roundTrips = true;
    uLongf outLen = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            box->compress();
            box->uncompress();
        });
        t.ref += PairTimer::time([&] {
            uLongf len = packed.size();
            compress(packed.data(), &len, raw.data(), raw.size());
            outLen = back.size();
            uncompress(back.data(), &outLen, packed.data(), len);
        });
        roundTrips = roundTrips && box->m_array.getDataSize() == raw.size() - 24 &&
                     std::memcmp(box->m_array.getData(), raw.data() + 24, raw.size() - 24) == 0 &&
                     outLen == raw.size() && back == raw;
    }
    benchmark::DoNotOptimize(back.data());
    if (!roundTrips) {
        state.SkipWithError("the packed box or the zlib round trip did not give back the cells");
        return;
    }
    t.report(state, static_cast<double>(raw.size()));
}
BENCHMARK(BM_VoxelBoxPack_vs_zlib)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
void BM_Array3DYAccess_vs_vector(benchmark::State& state)
{
    const int edge = static_cast<int>(state.range(0));
    Array3DY<Cell> a(edge, edge, edge);
    fillTerrain(a);
    std::vector<Cell> flat(a.getData(), a.getData() + a.getCellCount());
    const size_t slice = static_cast<size_t>(edge) * edge;
    // Random probe positions (the access pattern of neighbourhood lookups).
    CQelRandom rng(9);
    std::vector<CIVector3> probes(1 << 15);
    for (CIVector3& p : probes)
        p = CIVector3(rng.next() % edge, rng.next() % edge, rng.next() % edge);
    PairTimer t;
    uint64_t oursSum = 0, refSum = 0;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            uint64_t s = 0;
            for (int z = 0; z < edge; ++z)
                for (int x = 0; x < edge; ++x)
                    for (int y = 0; y < edge; ++y)
                        s += a.get(x, y, z).w[0];
            for (const CIVector3& p : probes)
                s += a.get(p).w[1];
            oursSum += s;
        });
        t.ref += PairTimer::time([&] {
            uint64_t s = 0;
            for (int z = 0; z < edge; ++z)
                for (int x = 0; x < edge; ++x)
                    for (int y = 0; y < edge; ++y)
                        s += flat[z * slice + static_cast<size_t>(x) * edge + y].w[0];
            for (const CIVector3& p : probes)
                s += flat[p.z * slice + static_cast<size_t>(p.x) * edge + p.y].w[1];
            refSum += s;
        });
    }
    benchmark::DoNotOptimize(oursSum);
    benchmark::DoNotOptimize(refSum);
    if (oursSum != refSum) {
        state.SkipWithError("the array and the flat vector read other cells");
        return;
    }
    t.report(state, static_cast<double>(a.getCellCount() + probes.size()));
}
BENCHMARK(BM_Array3DYAccess_vs_vector)->Arg(32)->Arg(64);

// The vertices a painter adds for a smooth height field of edge x edge
// quads: each corner is added by the two triangles of every quad around it,
// so most additions find a shared vertex. Ours: a painter bound to the
// synchronous row-0 tables (reset per binding) adds every corner with
// smoothing; reference: std::unordered_map inserts of the same keys.
struct PaintKeyHash {
    size_t operator()(const COstrelPolygonInfoPoint& k) const
    {
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(&k), sizeof(k)));
    }
};

void BM_PainterAddVertex_vs_unordered_map(benchmark::State& state)
{
    rememberMainThread();
    const int edge = static_cast<int>(state.range(0));
    auto corner = [](int x, int z) {
        COstrelPaintVertex v;
        v.x = x * 1024;
        v.z = z * 1024;
        v.y = int(benchHash3(x, 0, z) % 1024);
        v.u = float(x) * 0.125f;
        v.v = float(z) * 0.125f;
        return v;
    };
    std::vector<COstrelPaintVertex> calls; // vertex, previous, next per call
    for (int z = 0; z < edge; ++z)
        for (int x = 0; x < edge; ++x) {
            const COstrelPaintVertex a = corner(x, z), b = corner(x, z + 1), c = corner(x + 1, z + 1),
                                     d = corner(x + 1, z);
            const COstrelPaintVertex tris[2][3] = {{a, b, c}, {c, d, a}};
            for (const auto& t : tris)
                for (int i = 0; i < 3; ++i) {
                    calls.push_back(t[i]);
                    calls.push_back(t[(i + 2) % 3]);
                    calls.push_back(t[(i + 1) % 3]);
                }
        }
    SGlobalMaterial global;
    global.smoothNormal = true;
    std::unordered_map<COstrelPolygonInfoPoint, int, PaintKeyHash> ref;
    ref.reserve(calls.size() / 3);
    PairTimer t;
    int64_t sink = 0;
    // Each side keeps one vertex per distinct corner.
    bool sameVertices = true;
    for (auto _ : state) {
        qel_refptr<CStdOstrelPainter> painter = new CStdOstrelPainter(nullptr, nullptr, 4, 0, CIVector3(0, 0, 0));
        painter->setBlock(CIVector3(0, 0, 0), 0.25f);
        TOstrelVertexContext context;
        context.pool = painter->getMaterialInstance(0);
        context.global = &global;
        context.faceNormal = CVector3(0, -1, 0);
        t.ours += PairTimer::time([&] {
            for (size_t i = 0; i < calls.size(); i += 3)
                sink += painter->addVertex(context, calls[i], calls[i + 1], calls[i + 2]);
        });
        t.ref += PairTimer::time([&] {
            ref.clear();
            for (size_t i = 0; i < calls.size(); i += 3) {
                COstrelPolygonInfoPoint key = calls[i];
                key.nx = key.ny = key.nz = 0.0f;
                sink += ref.try_emplace(key, int(ref.size())).first->second;
            }
        });
        sameVertices = sameVertices && static_cast<size_t>(context.pool->getVertexCount()) == ref.size();
    }
    benchmark::DoNotOptimize(sink);
    if (!sameVertices) {
        state.SkipWithError("the painter and the reference keep other numbers of vertices");
        CPainterHashGrids::destroy();
        return;
    }
    t.report(state, static_cast<double>(calls.size() / 3));
    state.counters["grids_specified_MB"] = double(CPainterHashGrids::specifiedBytes()) / 1e6;
    state.counters["grids_allocated_MB"] = double(CPainterHashGrids::allocatedBytes()) / 1e6;
    CPainterHashGrids::destroy();
}
// Argument: quads along each side of the height field (128 fill the
// block width, 32 world units).
BENCHMARK(BM_PainterAddVertex_vs_unordered_map)->Arg(64)->Arg(128);

} // namespace
