// The controller's working set and landscape creation, each against a
// reference in the same run:
//   start-up     a new world of 16 x 16 columns with the flat test generator:
//                runWorkingSet(false) until the area around the player is
//                generated and meshed by the terrain renderer's mesh jobs and
//                the voxel mesher, against generating the cells of the
//                player's column into one flat array with the same generator
//                on one thread and one plain face-counting pass over each of
//                its 16 blocks; counters rounds (runWorkingSet passes), jobs
//                (blocks meshed), wall_ms and triangles (of the player's
//                block)
//   edit         one voxel written next to the player and the next tick,
//                which re-meshes its block at once with the voxel mesher into
//                the terrain renderer's meshes, against one plain
//                face-counting pass over a flat array of the same block with
//                the same edit; counters triangles (the block's solid mesh
//                after the last edit) and ref_quads
//   level 0      the landscape's height jobs of a 4 x 4-column world with
//                generator version 1 on 1, 2, 4 and 8 workers, against a
//                std::thread pool running the same column work (the height
//                job's computeRecord: the generator's columns, the surface
//                search and the surface records) with one allocation per
//                task (as in job_queue) and the same storing of the records
//                on the main thread; counters jobs_per_s,
//                ref_jobs_per_s, main_cpu_ms and ref_main_cpu_ms (the main
//                thread's processor time while it waits for a level and
//                stores its results)
//   world        a new world of 4 x 4 column records from seed 1 with
//                generator version 3, created end to end on 1, 2, 4 and 8
//                workers: the landscape creation's levels on that many
//                workers, then every block the creation leaves to be
//                generated (CGenerateDataJob on a queue of that many
//                workers, each with a work slot's buffer), against the same
//                on one worker (ratio = the speed-up); counters blocks,
//                blocks_per_s_per_worker, calcHeight_per_block and
//                slot_bytes (one work slot's buffer, 164 x 100 x 164 cells
//                of 12 bytes); under AddressSanitizer (the smoke run) only
//                on 2 workers and the first block
// Every benchmark reports ours_ns, ref_ns and ratio = ref / ours (above 1:
// ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "VoxelBenchSupport.h"
#include "ReferencePool.h"

#include <time.h>

#include <atomic>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "containers/Array3DYContainer.h"
#include "io/FolderMountScope.h"
#include "math/Noise.h"
#include "system/JobQueue.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "port/SystemPort.h"
#include "scene/RecordingRenderMode.h"
#include "shader/forward/SceneShader.h"
#include "software/BinCanvas.h"
#include "support/FlatTerrainGenerator.h"
#include "system/TempFolder.h"
#include "voxel/generate/CalculatedHeightJob.h"
#include "voxel/generate/GenerateDataJob.h"
#include "voxel/generate/GeneratorRecords.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/world/GeneratorCache.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/Landscape.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/OstrelPlayer.h"
#include "voxel/world/SegmentData.h"

namespace {

constexpr int kSurface = 100;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A controller over a new world in a temporary folder, with the flat
// generator, the terrain renderer on a system port over the recording
// canvas (the controller's own voxel jobs and mesher; the ground's block
// type a cube drawn with global material 0) and one player.
struct World {
    explicit World(int half)
    {
        rememberMainThread();
        SOstrelTablesSetup setup = benchTablesSetup(*tablesMode, *binCanvas, folder, materials);
        static const int32_t cell[2] = {128, 128};
        controller = new COstrelController(nullptr, nullptr, &port, cell, setup);
        controller->setHalfWidth(half);
        controller->setHalfHeight(half);
        ok = controller->loadWorld(folder.wide("W.ozemap")) == 1;
        COstrelTables* tables = controller->getTables();
        tables->getMaterialInfo(1)->globalMaterial = 0;
        ok = ok && tables->defineCubeBlock(CQelString(u"stone"), btStone, 1, nullptr);
        terrain = new COstrelTerrain(nullptr, nullptr, nullptr, controller.get());
        controller->setTerrainGenerator(new scenetest::FlatTerrainGenerator(kSurface));
        player = controller->createPlayer();
        player->setTracksFarView(false);
        player->setPosition(CVector3(16.0f, 30.0f, 16.0f), CVector3(1, 0, 0)); // block (0, 1, 0)
    }
    ~World()
    {
        player = nullptr;
        terrain = nullptr;
        controller = nullptr;
        COzeCreateVoxelArray::releaseShared();
    }
    int startUp()
    {
        int rounds = 0;
        while (controller->runWorkingSet(false) && rounds < 1000000)
            ++rounds;
        return rounds;
    }
    // The live triangles of the block's solid mesh pool (-1 without one).
    int64_t triangles(const CIVector3& block) const
    {
        COstrelBlockData* b = terrain->getBlockData(block);
        CStdOstrelPainter* painter = b ? b->findSolidPainter() : nullptr;
        CGlobalMaterialInstance* pool = painter ? painter->findMaterialInstance(0) : nullptr;
        return pool ? int64_t(pool->getLiveTriangleCount()) : -1;
    }

    testsupport::TempFolder folder;
    testsupport::RecordingCanvas canvas;
    qel_refptr<testsupport::RecordingRenderMode> renderMode =
        new testsupport::RecordingRenderMode(&canvas.journal());
    scenemanager::SystemPort port{&canvas, renderMode.get(), nullptr};
    testsupport::Journal tablesJournal;
    qel_refptr<testsupport::RecordingRenderMode> tablesMode = new testsupport::RecordingRenderMode(&tablesJournal);
    qel_refptr<CBinCanvas> binCanvas = new CBinCanvas(nullptr);
    int32_t materials = 0;
    qel_refptr<COstrelController> controller;
    qel_refptr<COstrelTerrain> terrain;
    qel_refptr<COstrelPlayer> player;
    bool ok = false;
};

const CIVector3 kPlayerBlock(0, 1, 0);

// Exposed faces of the solid cells of one 128 x 64 x 128 block (cells
// outside it count as air), as one plain mesher's quads.
template <class Solid>
size_t plainMesh(const Solid& solidAt, std::vector<int32_t>& quads)
{
    quads.clear();
    auto at = [&](int x, int y, int z) {
        return x >= 0 && y >= 0 && z >= 0 && x < 128 && y < 64 && z < 128 && solidAt(x, y, z);
    };
    static const int d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (int z = 0; z < 128; ++z)
        for (int x = 0; x < 128; ++x)
            for (int y = 0; y < 64; ++y) {
                if (!at(x, y, z))
                    continue;
                for (int f = 0; f < 6; ++f)
                    if (!at(x + d[f][0], y + d[f][1], z + d[f][2])) {
                        quads.push_back((x << 16) | (y << 8) | f);
                        quads.push_back(z);
                    }
            }
    return quads.size() / 2;
}

// The cells of the blocks the start-up builds (the 16 blocks of column
// (0, 0)), made by the same generator into one flat array.
size_t plainGeneration(std::vector<TOstrelData>& cells)
{
    scenetest::FlatTerrainGenerator generator(kSurface);
    const SGeneratorWorld world;
    CGeneratorCache cache;
    const int height = 1024;
    cells.resize(size_t(128) * height * 128);
    size_t solid = 0;
    for (int cx : {0})
        for (int z = 0; z < 128; ++z)
            for (int x = 0; x < 128; ++x) {
                TGeneratorInput in = TGeneratorInput::make(world, CIVector3(cx * 128 + x, 0, z), true);
                TGeneratorSliceOutput out{};
                TGenerationInfo info;
                generator.generateColumn(&in, &out, &info, &cache);
                TOstrelData* column = &cells[(size_t(z) * 128 + size_t(x)) * height];
                for (int y = 0; y < height; ++y) {
                    TGeneratorInput at = TGeneratorInput::make(world, CIVector3(cx * 128 + x, y, z), true);
                    int type = 0;
                    generator.calcHeight(&at, &out, &type, &cache);
                    column[y] = type ? TOstrelData(uint32_t(type), 1, 0) : TOstrelData();
                    solid += type != 0;
                }
            }
    return solid;
}

void BM_StartUp(benchmark::State& state)
{
    QuietLog quiet;
    PairTimer timer;
    int rounds = 0, jobs = 0;
    int64_t triangles = 0;
    double wall = 0;
    std::vector<TOstrelData> cells;
    std::vector<int32_t> quads;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>(8);
        if (!world->ok) {
            state.SkipWithError("the world could not be made");
            return;
        }
        state.ResumeTiming();
        const double t = PairTimer::time([&] { rounds = world->startUp(); });
        timer.ours += t;
        wall += t;
        jobs = world->controller->getMeshedSegmentCount();
        if (world->controller->getPhase() != 1) {
            state.SkipWithError("the start did not end");
            return;
        }
        triangles = world->triangles(kPlayerBlock);
        if (triangles <= 0) {
            state.SkipWithError("the ground's block has no triangles");
            return;
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
        size_t solid = 0;
        timer.ref += PairTimer::time([&] {
            solid = plainGeneration(cells);
            for (int by = 0; by < 16; ++by)
                solid += plainMesh(
                    [&](int x, int y, int z) {
                        return cells[(size_t(z) * 128 + size_t(x)) * 1024 + size_t(by * 64 + y)].getType() != 0;
                    },
                    quads);
        });
        benchmark::DoNotOptimize(solid);
    }
    timer.report(state, 1);
    state.counters["rounds"] = rounds;
    state.counters["jobs"] = jobs;
    state.counters["wall_ms"] = wall / 1e6 / double(state.iterations());
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EditToMesh(benchmark::State& state)
{
    QuietLog quiet;
    World world(8);
    if (!world.ok || (world.startUp(), world.controller->getPhase() != 1)) {
        state.SkipWithError("the start did not end");
        return;
    }
    world.controller->finishAllWork();
    world.controller->setRefineEnabled(false);
    const int64_t flat = world.triangles(kPlayerBlock);
    if (flat <= 0) {
        state.SkipWithError("the ground's block has no triangles");
        return;
    }
    // The same block (rows 64..127) as a flat array, x-major, then z, then y.
    std::vector<uint8_t> solid(size_t(128) * 64 * 128);
    for (size_t i = 0; i < solid.size(); ++i)
        solid[i] = (i % 64) + 64 < kSurface;
    const auto solidAt = [&](int x, int y, int z) { return solid[(size_t(z) * 128 + size_t(x)) * 64 + size_t(y)] != 0; };
    std::vector<int32_t> quads;
    PairTimer timer;
    int i = 0, missed = 0;
    int64_t triangles = 0;
    size_t faces = 0;
    for (auto _ : state) {
        // A stone put on the ground, then taken away again: every edit
        // changes the block.
        const bool stone = (i & 1) == 0;
        const int x = 3 + ((i >> 1) & 31);
        ++i;
        timer.ours += PairTimer::time([&] {
            world.controller->setVoxel(CIVector3(x, kSurface, 70), stone ? TOstrelData(btStone, 1, 0) : TOstrelData());
            world.controller->tick(0.001);
        });
        timer.ref += PairTimer::time([&] {
            solid[(size_t(70) * 128 + size_t(x)) * 64 + size_t(kSurface - 64)] = stone;
            faces = plainMesh(solidAt, quads);
        });
        benchmark::DoNotOptimize(faces);
        triangles = world.triangles(kPlayerBlock);
        missed += stone ? triangles <= flat : triangles != flat;
    }
    if (missed) {
        state.SkipWithError("an edit did not reach the block's mesh in the next tick");
        return;
    }
    timer.report(state, 1);
    state.counters["triangles"] = double(triangles);
    state.counters["ref_quads"] = double(faces);
}
BENCHMARK(BM_EditToMesh)->Unit(benchmark::kMicrosecond);

void BM_LevelZero(benchmark::State& state)
{
    QuietLog quiet;
    const int workers = int(state.range(0));
    World world(2);
    world.controller->setGeneratorVersion(1);
    world.controller->createGenerator();
    CBaseGenerator* generator = world.controller->getTerrainGenerator();
    if (!world.ok || !generator) {
        state.SkipWithError("no world or generator");
        return;
    }
    // The world's 4 x 4 column records, in the order the creation queues
    // their jobs.
    const auto columnOf = [](int c) { return CIVector2(c % 4 - 2, c / 4 - 2); };
    ReferencePool pool(workers);
    PairTimer timer;
    double mainCpu = 0, refCpu = 0;
    int jobs = 0, stored = 0;
    for (auto _ : state) {
        qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(world.controller.get(), workers));
        create->createSegments();
        timer.ours += PairTimer::time([&] {
            jobs = create->startLevel(0);
            const double cpu0 = threadCpuSeconds();
            while (!create->waitLevel(0, 10)) {
            }
            mainCpu += threadCpuSeconds() - cpu0;
        });
        // The same work per column (the height job's own: the generator's
        // column, the surface search and the surface records), one
        // allocation per task, and the same storing into the column records
        // on this thread afterwards.
        std::vector<qel_refptr<CCalculatedHeightJob>> columns;
        for (int c = 0; c < jobs; ++c)
            columns.emplace_back(new CCalculatedHeightJob(nullptr, world.controller.get(), columnOf(c)));
        std::vector<std::shared_ptr<CCalculatedHeightJob::SRecord>> results(size_t(std::max(jobs, 0)));
        std::atomic<int> left{jobs};
        std::mutex doneMutex;
        std::condition_variable done;
        timer.ref += PairTimer::time([&] {
            for (int c = 0; c < jobs; ++c) {
                auto record = std::make_shared<CCalculatedHeightJob::SRecord>();
                record->column = columnOf(c);
                results[size_t(c)] = record;
                CCalculatedHeightJob* job = columns[size_t(c)].get();
                pool.post([&, job, record] {
                    job->computeRecord(*record);
                    if (left.fetch_sub(1) == 1) {
                        std::lock_guard<std::mutex> lock(doneMutex);
                        done.notify_all();
                    }
                });
            }
            const double cpu0 = threadCpuSeconds();
            {
                std::unique_lock<std::mutex> lock(doneMutex);
                done.wait(lock, [&] { return left.load() == 0; });
            }
            for (int c = 0; c < jobs; ++c) {
                const CCalculatedHeightJob::SRecord& record = *results[size_t(c)];
                COstrelSegmentData128* target = world.controller->getColumnRecord(record.column);
                if (!target || !record.done)
                    continue;
                ZipArray2D<TGenerationInfo>& grid = target->generationInfo();
                grid.beginWrite();
                std::memcpy(static_cast<void*>(grid.getData()), record.cells.data(),
                            record.cells.size() * sizeof(TGenerationInfo));
                grid.end();
                target->m_heightMin = target->m_heightMin2 = record.lowest;
                target->m_heightMax = target->m_heightMax2 = record.highest;
                stored += record.done;
            }
            refCpu += threadCpuSeconds() - cpu0;
        });
    }
    timer.report(state, jobs);
    const double n = double(state.iterations());
    state.counters["jobs_per_s"] = jobs * n / (timer.ours * 1e-9);
    state.counters["ref_jobs_per_s"] = jobs * n / (timer.ref * 1e-9);
    state.counters["main_cpu_ms"] = mainCpu * 1e3 / n;
    state.counters["ref_main_cpu_ms"] = refCpu * 1e3 / n;
    if (stored != jobs * int(n))
        state.SkipWithError("the reference did not compute every column record");
}
BENCHMARK(BM_LevelZero)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

namespace {

// Forwards to the world's generator and counts the voxel queries.
class CountingGenerator : public CBaseGenerator {
public:
    explicit CountingGenerator(CBaseGenerator* inner) : m_inner(inner) {}
    void generateColumn(TGeneratorInput* in, TGeneratorSliceOutput* out, TGenerationInfo* column,
                        CGeneratorCache* cache) const override
    {
        m_inner->generateColumn(in, out, column, cache);
    }
    void calcHeight(TGeneratorInput* in, const TGeneratorSliceOutput* column, int* type,
                    CGeneratorCache* cache) const override
    {
        calls.fetch_add(1, std::memory_order_relaxed);
        m_inner->calcHeight(in, column, type, cache);
    }
    mutable std::atomic<int64_t> calls{0};

private:
    qel_refptr<CBaseGenerator> m_inner;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kWorldBlockCap = 1;
#else
constexpr size_t kWorldBlockCap = 1u << 20;
#endif

// Creates the world's landscape on `workers` workers and generates its
// blocks on as many (the generator counts the blocks' voxel queries);
// answers the blocks generated.
size_t createWorld(World& world, int workers, CountingGenerator* counting)
{
    COstrelController* controller = world.controller.get();
    {
        qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller, workers));
        create->createSegments();
        for (int level = 0; create->hasLevel(level); ++level) {
            create->startLevel(level);
            while (!create->waitLevel(level, 10)) {
            }
        }
        create->finishTerrain();
    }
    std::vector<CIVector3> blocks;
    for (int z = -2; z < 2; ++z)
        for (int x = -2; x < 2; ++x)
            if (COstrelSegmentData128* record = controller->getColumnRecord(CIVector2(x, z)))
                for (int y = 0; y < 16; ++y)
                    if (!record->getSegment(y)->getPrebuilt() && blocks.size() < kWorldBlockCap)
                        blocks.emplace_back(x, y, z);
    counting->calls = 0;
    qel_refptr<CThreadNormalJobQueue> queue(new CThreadNormalJobQueue(workers));
    std::vector<qel_refptr<Array3DYContainer<TOstrelData>>> buffers;
    for (int i = 0; i < workers; ++i) {
        buffers.emplace_back(new Array3DYContainer<TOstrelData>());
        buffers.back()->m_array.setSize(164, COstrelController::workerBufferHeight(1024), 164);
    }
    for (size_t first = 0; first < blocks.size(); first += size_t(workers)) {
        std::vector<qel_refptr<CGenerateDataJob>> jobs;
        for (size_t i = first; i < blocks.size() && i < first + size_t(workers); ++i) {
            jobs.emplace_back(new CGenerateDataJob(controller, blocks[i], int(i - first), buffers[i - first].get()));
            queue->addJob(jobs.back().get());
        }
        for (const qel_refptr<CGenerateDataJob>& job : jobs)
            job->waitFinished();
    }
    return blocks.size();
}

void BM_WorldCreation(benchmark::State& state)
{
    QuietLog quiet;
    const int workers = int(state.range(0));
    World world(2);
    testsupport::FolderMountScope game(benchGameFolder());
    world.controller->setGeneratorVersion(3);
    world.controller->createGenerator();
    CBaseGenerator* made = world.controller->getTerrainGenerator();
    if (!world.ok || !game.mounted() || !made || made->getClassName() != CQelString(u"CGeneratorVersion3")) {
        state.SkipWithError("no world or no generator of version 3 (is the game folder built?)");
        return;
    }
    qel_refptr<CountingGenerator> counting(new CountingGenerator(made));
    world.controller->setTerrainGenerator(counting.get());
    PairTimer timer;
    size_t blocks = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        setNoiseSeed(1);
        timer.ours += PairTimer::time([&] { blocks = createWorld(world, workers, counting.get()); });
        calls = counting->calls.load();
        setNoiseSeed(1);
        timer.ref += PairTimer::time([&] { createWorld(world, 1, counting.get()); });
    }
    timer.report(state, double(blocks));
    const double seconds = timer.ours * 1e-9 / double(state.iterations());
    state.counters["blocks"] = double(blocks);
    state.counters["blocks_per_s_per_worker"] = seconds > 0 ? double(blocks) / seconds / workers : 0;
    state.counters["calcHeight_per_block"] = blocks ? double(calls) / double(blocks) : 0;
    state.counters["slot_bytes"] = double(164) * COstrelController::workerBufferHeight(1024) * 164 * sizeof(TOstrelData);
}
#if defined(__SANITIZE_ADDRESS__)
BENCHMARK(BM_WorldCreation)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
#else
BENCHMARK(BM_WorldCreation)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace
