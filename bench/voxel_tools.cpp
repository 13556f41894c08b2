// Voxel tool benchmarks, each against a reference in the same run:
//   structure store  a generated 128^3 box (ground, caves, water) stored
//                    into a structure memory in the server's 4 x 16 x 4
//                    sub-boxes and written as a structure file, against
//                    zlib compress2 of the same raw cells; reports store_ms,
//                    ref_ms, ratio = ref / ours (time), file_bytes,
//                    ref_bytes and size_ratio = ref / ours (above 1: ours
//                    is smaller); the file must read back to the same cells
//   damage records   10,000 voxels hit, each touched again, and all
//                    expired after a minute, against the same records in an
//                    std::unordered_map (keyed by voxel, with their time)
//                    that expiry walks whole; reports ours_ns, ref_ns and
//                    ratio = ref / ours
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <zlib.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "math/Box.h"
#include "server/Server.h"
#include "support/ServerWorld.h"
#include "voxeltool/LocalVoxelMemory.h"
#include "voxeltool/VoxelTempMemory.h"

namespace {

constexpr int kEdge = 128;

// Depends on the position alone, so the benchmark can call it separately for the container and for
// the raw vector and get equal cells.
TOstrelData structureCell(int x, int y, int z)
{
    const int h = benchGroundHeight(x, z) - 80;
    if (y < h) {
        // Integer division gives a whole 6 x 4 x 6 block one hash, so hollows open block by block:
        // x 12 to 17, y 12 to 15, z 0 to 5 all hash (2, 3, 0). Levels 0 to 10 and the top six
        // levels of ground stay solid.
        if (y > 10 && y < h - 6 && benchHash3(x / 6, y / 4, z / 6) % 11 == 0)
            return TOstrelData();
        // Scattered cells get first word 12 instead of 3, which breaks up otherwise uniform
        // ground.
        return TOstrelData(3 + (benchHash3(x, y, z) % 97 == 0 ? 9 : 0), 1, 0);
    }
    // Reached only at or above the ground. With h = 60, levels 60 to 69 are filled and 70 upwards
    // stay empty; ground of 70 or more gets none.
    if (y < 70)
        return TOstrelData(0, 0, 0x0Fu);
    return TOstrelData();
}

void BM_StoreStructure128VsZlibCompress2(benchmark::State& state)
{
    QuietLog quiet;
    const CIntBox box(0, 0, 0, kEdge, kEdge, kEdge);
    qel_refptr<Array3DYContainer<TOstrelData>> cells(new Array3DYContainer<TOstrelData>());
    cells->m_array.setSize(box.size());
    std::vector<TOstrelData> raw;
    raw.reserve(size_t(kEdge) * kEdge * kEdge);
    for (int z = 0; z < kEdge; ++z)
        for (int x = 0; x < kEdge; ++x)
            for (int y = 0; y < kEdge; ++y) {
                cells->setData(CIVector3(x, y, z), structureCell(x, y, z));
                raw.push_back(structureCell(x, y, z));
            }
    const uLong rawBytes = uLong(raw.size() * sizeof(TOstrelData));
    // compressBound covers the worst case for this input size, so one buffer serves every
    // iteration.
    std::vector<Bytef> packed(compressBound(rawBytes));
    double ours = 0, ref = 0, fileBytes = 0, refBytes = 0;
    // Declared outside the loop so that the stream of the final iteration is still there for the
    // check after it.
    qel_refptr<CMemoryStream> last;
    for (auto _ : state) {
        ours += PairTimer::time([&] {
            qel_refptr<QelGame::CLocalVoxelMemory> memory(new QelGame::CLocalVoxelMemory());
            memory->setSize(box.size());
            memory->setPosition(box);
            // The upper corner is exclusive and 128 divides by 4 and by 16, so the 32 x 8 x 32 =
            // 8192 sub-boxes tile the cube without gap or overlap.
            for (int x = 0; x < kEdge; x += 4)
                for (int y = 0; y < kEdge; y += 16)
                    for (int z = 0; z < kEdge; z += 4)
                        memory->storeBox(CIntBox(x, y, z, x + 4, y + 16, z + 4), *cells);
            last = new CMemoryStream();
            memory->write(last.get());
        });
        fileBytes = double(last->getSize());
        // compress2 takes the buffer capacity in length and overwrites it with the packed size, so
        // it must be set anew each iteration; otherwise the next call would see the previous
        // result as its capacity.
        uLongf length = uLongf(packed.size());
        ref += PairTimer::time([&] {
            compress2(packed.data(), &length, reinterpret_cast<const Bytef*>(raw.data()), rawBytes,
                      Z_DEFAULT_COMPRESSION);
        });
        refBytes = double(length);
    }
    const double n = double(state.iterations());
    // The times are nanosecond sums over all iterations: 3 iterations totalling 60,000,000 ns give
    // 20 ms. The ratio needs no division by n, since it cancels out.
    state.counters["store_ms"] = ours / n / 1e6;
    state.counters["ref_ms"] = ref / n / 1e6;
    state.counters["ratio"] = ours > 0 ? ref / ours : 0;
    state.counters["file_bytes"] = fileBytes;
    state.counters["ref_bytes"] = refBytes;
    state.counters["size_ratio"] = fileBytes > 0 ? refBytes / fileBytes : 0;
    // The file reads back to the same cells.
    qel_refptr<QelGame::CLocalVoxelMemory> read(new QelGame::CLocalVoxelMemory());
    qel_refptr<CMemoryStream> in(new CMemoryStream(last->getData(), last->getSize(), false));
    qel_refptr<Array3DYContainer<TOstrelData>> back(new Array3DYContainer<TOstrelData>());
    back->m_array.setSize(box.size());
    // A failed read leaves same false, which skips both the load and the comparison.
    bool same = read->read(in.get());
    if (same)
        read->loadBox(box, *back);
    // Samples 4096 positions out of 2,097,152 rather than comparing every cell; the second hash
    // argument gives each axis its own sequence.
    for (int i = 0; i < 4096 && same; ++i) {
        const CIVector3 p(int(benchHash3(i, 1, 0) % kEdge), int(benchHash3(i, 2, 0) % kEdge),
                          int(benchHash3(i, 3, 0) % kEdge));
        same = back->getData(p) == cells->getData(p);
    }
    if (!same)
        state.SkipWithError("the structure file does not read back to the stored cells");
}
BENCHMARK(BM_StoreStructure128VsZlibCompress2)->Unit(benchmark::kMillisecond);

constexpr int kRecords = 10000;

struct VoxelHash {
    size_t operator()(const CIVector3& p) const
    {
        // Casting before multiplying makes negative coordinates and large products wrap modulo
        // 2^32 instead of overflowing a signed int; x = -1 enters as 4294967295.
        return size_t(uint32_t(p.x) * 73856093u ^ uint32_t(p.y) * 19349663u ^ uint32_t(p.z) * 83492791u);
    }
};
struct VoxelEqual {
    bool operator()(const CIVector3& a, const CIVector3& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

void BM_DamageRecords10000VsUnorderedMap(benchmark::State& state)
{
    QuietLog quiet;
    gametest::ServerWorld world;
    QelGame::Server* server = world.server.get();
    std::vector<CIVector3> voxels;
    // Positions can repeat, so the map may end up with fewer than kRecords entries.
    for (int i = 0; i < kRecords; ++i)
        voxels.emplace_back(int(benchHash3(i, 1, 7) % 512), int(benchHash3(i, 2, 7) % 128),
                            int(benchHash3(i, 3, 7) % 512));
    PairTimer timer;
    bool agree = true;
    for (auto _ : state) {
        int ourCount = 0;
        timer.ours += PairTimer::time([&] {
            qel_refptr<QelGame::Voxel_TempMemory> memory(new QelGame::Voxel_TempMemory(server));
            // The server outlives the iteration and its clock was left at 62, so it has to go back
            // to 0 before records are made.
            server->setGameTime(0.0);
            for (const CIVector3& v : voxels)
                memory->getOrCreate(v)->setHealth(0.5f);
            server->setGameTime(1.0);
            for (const CIVector3& v : voxels)
                benchmark::DoNotOptimize(memory->getHealth(v));
            // At time 1 nothing is a minute old, so these calls measure expiry that finds nothing
            // to remove.
            for (int tick = 0; tick < 100; ++tick)
                memory->expire();
            // The reference drops records strictly older than now - 60. Last touched at 1, they
            // would survive time 61 (1 < 1 is false) but go at 62 (1 < 2).
            server->setGameTime(62.0);
            memory->expire();
            ourCount = memory->getCount();
        });
        size_t refCount = 0;
        timer.ref += PairTimer::time([&] {
            struct Record {
                float health;
                double time;
            };
            std::unordered_map<CIVector3, Record, VoxelHash, VoxelEqual> records;
            double now = 0.0;
            // try_emplace leaves an existing record in place, so a repeated voxel only has its
            // health set again.
            for (const CIVector3& v : voxels)
                records.try_emplace(v, Record{1.0f, now}).first->second.health = 0.5f;
            now = 1.0;
            for (const CIVector3& v : voxels) {
                // The lookup cannot miss: the loop above inserted every voxel and nothing has been
                // erased yet.
                auto it = records.find(v);
                it->second.time = now;
                benchmark::DoNotOptimize(it->second.health);
            }
            // Captures now by reference, so the later change to 62 takes effect without a new
            // lambda.
            auto expire = [&] {
                // The header has no increment because erase already returns the next iterator.
                for (auto it = records.begin(); it != records.end();)
                    it = it->second.time < now - 60.0 ? records.erase(it) : std::next(it);
            };
            for (int tick = 0; tick < 100; ++tick)
                expire();
            now = 62.0;
            expire();
            refCount = records.size();
        });
        // Once false it stays false, so one bad iteration fails the whole run.
        agree = agree && ourCount == 0 && refCount == 0;
    }
    timer.report(state, kRecords);
    if (!agree)
        state.SkipWithError("the records did not all expire");
}
BENCHMARK(BM_DamageRecords10000VsUnorderedMap)->Unit(benchmark::kMillisecond);

} // namespace
