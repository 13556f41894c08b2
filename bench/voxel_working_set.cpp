// The controller's working set and landscape creation, each against a
// reference in the same run:
//   start-up     a new world of 16 x 16 columns with the flat test generator:
//                runWorkingSet(false) until the area around the player is
//                generated and meshed (stand-in mesh jobs: the block mesher
//                is not part of this), against generating the same blocks'
//                cells into one flat array with the same generator on one
//                thread; counters rounds (runWorkingSet passes), jobs (blocks
//                meshed) and wall_ms
//   edit         one voxel written next to the player and the next tick,
//                which re-meshes its block at once, against one plain
//                face-counting pass over a flat array of the same block
//   level 0      the landscape's height jobs of a 4 x 4-column world with
//                generator version 1 on 1, 2, 4 and 8 workers, against a
//                std::thread pool running the same column work with one
//                allocation per task (as in job_queue) and the same storing
//                of the records on the main thread; counters jobs_per_s,
//                ref_jobs_per_s, main_cpu_ms and ref_main_cpu_ms (the main
//                thread's processor time while it waits for a level and
//                stores its results)
// Every benchmark reports ours_ns, ref_ns and ratio = ref / ours (above 1:
// ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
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

#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "support/FlatTerrainGenerator.h"
#include "support/RecordingSegmentListener.h"
#include "system/TempFolder.h"
#include "voxel/generate/GeneratorRecords.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/world/GeneratorCache.h"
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
// generator, a stand-in terrain renderer and one player.
struct World {
    explicit World(int half)
    {
        rememberMainThread();
        static const int32_t cell[2] = {128, 128};
        controller = new COstrelController(nullptr, nullptr, nullptr, cell);
        controller->setHalfWidth(half);
        controller->setHalfHeight(half);
        ok = controller->loadWorld(folder.wide("W.ozemap")) == 1;
        listener = new scenetest::RecordingSegmentListener();
        listener->workerJobs = true;
        controller->setTerrainListener(listener.get());
        controller->setTerrainGenerator(new scenetest::FlatTerrainGenerator(kSurface));
        player = controller->createPlayer();
        player->setTracksFarView(false);
        player->setPosition(CVector3(16.0f, 30.0f, 16.0f), CVector3(1, 0, 0)); // column (0, 0)
    }
    ~World()
    {
        player = nullptr;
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

    testsupport::TempFolder folder;
    qel_refptr<COstrelController> controller;
    qel_refptr<scenetest::RecordingSegmentListener> listener;
    qel_refptr<COstrelPlayer> player;
    bool ok = false;
};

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
    double wall = 0;
    std::vector<TOstrelData> cells;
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
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
        size_t solid = 0;
        timer.ref += PairTimer::time([&] { solid = plainGeneration(cells); });
        benchmark::DoNotOptimize(solid);
    }
    timer.report(state, 1);
    state.counters["rounds"] = rounds;
    state.counters["jobs"] = jobs;
    state.counters["wall_ms"] = wall / 1e6 / double(state.iterations());
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(1);

// Exposed faces of a flat 128 x 64 x 128 block, as one plain mesher's count.
size_t plainMesh(const std::vector<uint8_t>& solid, std::vector<int32_t>& quads)
{
    quads.clear();
    auto at = [&](int x, int y, int z) {
        return x >= 0 && y >= 0 && z >= 0 && x < 128 && y < 64 && z < 128 &&
               solid[(size_t(z) * 128 + size_t(x)) * 64 + size_t(y)];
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
    std::vector<uint8_t> solid(size_t(128) * 64 * 128);
    for (size_t i = 0; i < solid.size(); ++i)
        solid[i] = (i % 64) + 64 < kSurface;
    std::vector<int32_t> quads;
    PairTimer timer;
    int i = 0;
    for (auto _ : state) {
        const CIVector3 voxel(3 + (i & 31), kSurface, 70);
        ++i;
        timer.ours += PairTimer::time([&] {
            world.controller->setVoxel(voxel, TOstrelData(i & 1 ? 2 : 0, 1, 0));
            world.controller->tick(0.001);
        });
        size_t faces = 0;
        timer.ref += PairTimer::time([&] { faces = plainMesh(solid, quads); });
        benchmark::DoNotOptimize(faces);
    }
    timer.report(state, 1);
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
    SGeneratorWorld settings;
    settings.generatorVersion = 1;
    ReferencePool pool(workers);
    PairTimer timer;
    double mainCpu = 0, refCpu = 0;
    int jobs = 0;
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
        // The same work per column, one allocation per task, and the same
        // storing into the column records on this thread afterwards.
        std::vector<std::shared_ptr<std::vector<TGenerationInfo>>> results(size_t(std::max(jobs, 0)));
        std::atomic<int> left{jobs};
        std::mutex doneMutex;
        std::condition_variable done;
        timer.ref += PairTimer::time([&] {
            for (int c = 0; c < jobs; ++c) {
                auto cellsOf = std::make_shared<std::vector<TGenerationInfo>>(128 * 128);
                results[size_t(c)] = cellsOf;
                pool.post([&, c, cellsOf] {
                    CGeneratorCache cache;
                    const int cx = c % 4 - 2, cz = c / 4 - 2;
                    for (int x = 0; x < 128; ++x)
                        for (int z = 0; z < 128; ++z) {
                            TGeneratorInput in =
                                TGeneratorInput::make(settings, CIVector3(cx * 128 + x, 0, cz * 128 + z), true);
                            TGeneratorSliceOutput out{};
                            generator->generateColumn(&in, &out, &(*cellsOf)[size_t(x) * 128 + size_t(z)], &cache);
                        }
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
            for (int c = 0; c < jobs; ++c)
                if (COstrelSegmentData128* record =
                        world.controller->getColumnRecord(CIVector2(c % 4 - 2, c / 4 - 2))) {
                    ZipArray2D<TGenerationInfo>& grid = record->generationInfo();
                    grid.beginWrite();
                    std::memcpy(static_cast<void*>(grid.getData()), results[size_t(c)]->data(),
                                results[size_t(c)]->size() * sizeof(TGenerationInfo));
                    grid.end();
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
}
BENCHMARK(BM_LevelZero)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
