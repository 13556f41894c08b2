// The voxel session's start-up as the player meets it, through the session's
// own path (LocalClientServer::startVoxelSession with the real game, the
// game folder of the build tree and the generator a new world gets):
//   new world     a world from seed 1 of the given size (the creation
//                 dialog's size: 8 x size columns each way from the centre),
//                 generated (the landscape creation's levels, the far view's
//                 images, the player's start, the written records) and then
//                 the start-up work until the working set around the player
//                 (the session's area of interest) is generated and meshed:
//                 ready to walk
//   loaded world  the same world started again after a shutdown: read from
//                 its files, then the same start-up work
// Counters: start_s (the whole start), generate_s (up to the start-up work:
// for a new world mostly its generation), work_s (the start-up work),
// blocks (blocks meshed by then), player_y (the height the player's entity
// stands at after the start: on the ground, not the world's floor),
// progress_pages (loading pages shown or updated on the way; none is a
// failure) and ratio = the aim / start_s
// (10 s for a new world, 3 s for a loaded one; a cost unit, above 1: within
// the aim). The size is 1 (16 x 16 columns); ORB_BENCH_WORLD_SIZE=<n> sets
// another (the dialog's default is 8). The loaded world is the one the
// new-world benchmark wrote last (or one made first, when it runs alone).
// Under AddressSanitizer (the smoke run) the start-up work stops after two
// passes.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "bullet/BulletEngine.h"
#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "io/FolderMountScope.h"
#include "math/Noise.h"
#include "player/LocalPlayer.h"
#include "scenegraph/World.h"
#include "server/NetGame.h"
#include "session/LocalClientServer.h"
#include "session/MapInfo.h"
#include "session/SessionProgress.h"
#include "system/TempFolder.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/world/OstrelController.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kStartUpPasses = 2;
#endif
// The world's size (the creation dialog's size: 8 x size columns each way
// from the centre); ORB_BENCH_WORLD_SIZE sets another.
const int kWorldSize = [] {
    const char* text = std::getenv("ORB_BENCH_WORLD_SIZE");
    const int size = text ? std::atoi(text) : 1;
    return size >= 1 && size <= 128 ? size : 1;
}();

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Counts the loading pages. Nothing reads what the canvas records of the
// pages drawn meanwhile, so its journal is emptied at every page: it would
// otherwise grow with the world (gigabytes at the dialog's largest sizes)
// and the run's memory would not be the game's.
class CountingProgress : public QelGame::CSessionProgress {
public:
    void showProgress(CQelCanvas*, const CQelString&, const CQelString&, float, bool, const CQelString&) override
    {
        page();
    }
    void setProgress(CQelCanvas*, const CQelString&, const CQelString&, float) override { page(); }
    int pages = 0;
    testsupport::Journal* journal = nullptr;

private:
    void page()
    {
        ++pages;
        if (journal)
            journal->clear();
    }
};

// The session with its start-up work timed (and cut short in the smoke run).
class TimedSession : public QelGame::LocalClientServer {
public:
    TimedSession(CWorld* world, C3DEngine* engine) : LocalClientServer(world, engine, nullptr) {}

    double workSeconds = 0;
    Clock::time_point workStart;
    int blocks = 0;

protected:
    void runStartUpWork(COstrelController* controller, const CQelString& worldName) override
    {
        workStart = Clock::now();
#if defined(__SANITIZE_ADDRESS__)
        for (int pass = 0; pass < kStartUpPasses; ++pass)
            if (!controller->runWorkingSet(false))
                break;
        (void)worldName;
#else
        LocalClientServer::runStartUpWork(controller, worldName);
#endif
        workSeconds = secondsSince(workStart);
        blocks = controller->getMeshedSegmentCount();
    }
};

struct StartUp {
    double start = 0, generate = 0, work = 0;
    int blocks = 0, pages = 0;
    double playerY = 0;
    bool running = false;
};

// One start of the session on the world file; settings for a new world.
StartUp startOnce(const CQelString& worldFile, CMapInfo* settings)
{
    StartUp result;
    // The game's physics engine, as the application installs it: the
    // player's start drops to the ground it finds there (without one every
    // box is free and the player falls to the world's floor).
    qel_refptr<CQelPHBulletEngine> physics(new CQelPHBulletEngine);
    qel_refptr<testsupport::RecordingCanvas> canvas(new testsupport::RecordingCanvas());
    qel_refptr<C3DEngine> engine(new C3DEngine(canvas.get()));
    CWorld world(engine.get(), nullptr);
    qel_refptr<QelGame::NewGame> game(new QelGame::NewGame());
    CountingProgress progress;
    progress.journal = &canvas->journal();
    {
        qel_refptr<TimedSession> session(new TimedSession(&world, engine.get()));
        session->setProgressDisplay(&progress);
        session->setGame(game.get());
        setNoiseSeed(settings ? settings->seed : 0);
        const auto t0 = Clock::now();
        session->startVoxelSession(worldFile, settings);
        result.start = secondsSince(t0);
        result.running = session->isRunning();
        result.work = session->workSeconds;
        result.generate = std::chrono::duration<double>(session->workStart - t0).count();
        result.blocks = session->blocks;
        auto* player = dynamic_cast<QelGame::LocalPlayer*>(session->getPlayer());
        if (QelGame::NetEntity* entity = player ? player->getEntity() : nullptr)
            result.playerY = entity->getPosition().y;
        session->shutdown();
        session->setGame(nullptr);
    }
    COzeCreateVoxelArray::releaseShared();
    result.pages = progress.pages;
    return result;
}

void report(benchmark::State& state, const StartUp& s, double aim)
{
    state.SetIterationTime(s.start);
    state.counters["start_s"] = s.start;
    state.counters["generate_s"] = s.generate;
    state.counters["work_s"] = s.work;
    state.counters["blocks"] = s.blocks;
    state.counters["progress_pages"] = s.pages;
    state.counters["player_y"] = s.playerY;
    state.counters["ratio"] = s.start > 0 ? aim / s.start : 0;
}

// A new world in a temporary folder: its file, and the settings of the
// creation dialog (its default size, one seed).
struct NewWorld {
    testsupport::TempFolder folder;
    CQelString file = folder.wide("W.ozemap");
    qel_refptr<CMapInfo> settings{new CMapInfo()};
    explicit NewWorld(int size)
    {
        settings->seed = 1;
        settings->size = size;
        settings->name = CQelString(u"Bench");
    }
};

// The last new world written, for the loaded world's start.
struct WrittenWorld {
    std::unique_ptr<NewWorld> world;
};

bool gameFolderReady(benchmark::State& state, const testsupport::FolderMountScope& game)
{
    if (game.mounted())
        return true;
    state.SkipWithError("the game folder is not mounted (is it built?)");
    return false;
}

void BM_NewWorldStartUp(benchmark::State& state)
{
    QuietLog quiet;
    rememberMainThread();
    testsupport::FolderMountScope game(benchGameFolder());
    if (!gameFolderReady(state, game))
        return;
    StartUp s;
    for (auto _ : state) {
        auto world = std::make_unique<NewWorld>(int(state.range(0)));
        s = startOnce(world->file, world->settings.get());
        if (!s.running || s.pages == 0) {
            state.SkipWithError("the session did not start on the new world, or showed no progress");
            return;
        }
        AreaObject<WrittenWorld>::get().world = std::move(world);
    }
    report(state, s, 10.0);
}
BENCHMARK(BM_NewWorldStartUp)->Arg(kWorldSize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadedWorldStartUp(benchmark::State& state)
{
    QuietLog quiet;
    rememberMainThread();
    testsupport::FolderMountScope game(benchGameFolder());
    if (!gameFolderReady(state, game))
        return;
    // The world the new-world benchmark left, or one made here.
    std::unique_ptr<NewWorld>& world = AreaObject<WrittenWorld>::get().world;
    if (!world || world->settings->size != int(state.range(0))) {
        world = std::make_unique<NewWorld>(int(state.range(0)));
        if (!startOnce(world->file, world->settings.get()).running) {
            state.SkipWithError("the session did not start on the new world");
            return;
        }
    }
    StartUp s;
    for (auto _ : state) {
        s = startOnce(world->file, nullptr);
        if (!s.running || s.pages == 0) {
            state.SkipWithError("the session did not start on the written world, or showed no progress");
            return;
        }
    }
    report(state, s, 3.0);
}
BENCHMARK(BM_LoadedWorldStartUp)->Arg(kWorldSize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
