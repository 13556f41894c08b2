// The server's tick of a populated world with physics and the session's own
// world objects: the game folder's seed world copied as "Create World"
// copies it, the session started on the copy through
// LocalClientServer::startVoxelSession with the real game and the game's
// physics engine (the session's world objects and physics bodies, its
// recording canvas standing in for the screen: nothing here draws), and 500
// entities created by class name as a map or a mod creates them: 300
// default monsters ("Monster_Frog") on rings around the player, 150 items
// (ammo clips and health packs), 25 doors and 25 triggers ("Multiple").
// After a second of game time to settle (the whole session's think and
// physics), each measured tick of 1/60 s is the server's think of every
// entity (their world objects told where they are) and the physics step
// (tick_us, of it think_us and physics_us); the rest of the session's frame
// (the client's mirror and the voxel world's streaming) runs untimed
// between ticks. The reference is a cost unit, not a fair rival: the flat
// monster arithmetic of game_monsters over 500 plain structs, so ratio =
// ref / ours shows how far the tick is from bare arithmetic.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "SessionBenchSupport.h"
#include "FlatMonster.h"

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bullet/BulletEngine.h"
#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "io/FolderMountScope.h"
#include "manager/LocalEntityManager.h"
#include "menu/SeedWorlds.h"
#include "player/LocalPlayer.h"
#include "scenegraph/World.h"
#include "server/NetGame.h"
#include "server/NetInterfaces.h"
#include "session/LocalClientServer.h"
#include "session/SessionProgress.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/storage/VoxelOperations.h"

namespace {

using namespace QelGame;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSettleTicks = 2;
#else
constexpr int kSettleTicks = 60;
#endif
constexpr int kMonsters = 300, kItems = 150, kDoors = 25, kTriggers = 25;
constexpr int kEntities = kMonsters + kItems + kDoors + kTriggers;
constexpr double kTick = 1.0 / 60;

class NoPages : public CSessionProgress {
public:
    void showProgress(CQelCanvas*, const CQelString&, const CQelString&, float, bool, const CQelString&) override {}
    void setProgress(CQelCanvas*, const CQelString&, const CQelString&, float) override {}
};

struct TickSession {
    ~TickSession()
    {
        session->shutdown();
        session->setGame(nullptr);
        session = nullptr;
        COzeCreateVoxelArray::releaseShared();
    }
    // The seed world copied and the session started on it; empty, or what
    // failed.
    std::string start(const std::string& gameFolder)
    {
        session->setProgressDisplay(&progress);
        session->setGame(game.get());
        const CQelString document = folder.wide("Tick.ozemap");
        if (std::string error = copySeedWorldTo(gameFolder, document); !error.empty())
            return error;
        session->startVoxelSession(document, nullptr);
        if (!session->isRunning())
            return "the session did not start on the seed world";
        auto* local = dynamic_cast<LocalPlayer*>(session->getPlayer());
        if (NetEntity* entity = local ? local->getEntity() : nullptr)
            at = entity->getPosition();
        return {};
    }
    // The entities by class name; how many were made.
    int populate()
    {
        int made = 0;
        const auto create = [&](const char16_t* name, const CVector3& p) {
            made += session->createEntity(CQelString(name), p, NetRotation()) != nullptr;
        };
        for (int i = 0; i < kMonsters; ++i) {
            const float angle = float(i) * 2.39996f; // the golden angle
            const float radius = 6.0f + 0.12f * float(i);
            create(u"Monster_Frog", CVector3(at.x + radius * std::cos(angle), at.y + 2.0f,
                                             at.z + radius * std::sin(angle)));
        }
        for (int i = 0; i < kItems; ++i)
            create(i % 2 ? u"AMMO9MMCLIP" : u"HealthPackClip",
                   CVector3(at.x - 20.0f + float(i % 15) * 2.0f, at.y + 2.0f, at.z + 45.0f + float(i / 15) * 2.0f));
        for (int i = 0; i < kDoors; ++i)
            create(u"Door", CVector3(at.x - 50.0f + float(i) * 4.0f, at.y + 2.0f, at.z - 45.0f));
        for (int i = 0; i < kTriggers; ++i)
            create(u"Multiple", CVector3(at.x - 50.0f + float(i) * 4.0f, at.y + 2.0f, at.z - 55.0f));
        return made;
    }
    // The rest of the session's frame, untimed.
    void restOfFrame()
    {
        if (NetClient* client = session->getClient())
            client->think(kTick);
        session->getEntityManager()->think(kTick);
    }

    testsupport::TempFolder folder;
    // The game's physics engine, as the application installs it.
    qel_refptr<CQelPHBulletEngine> physics{new CQelPHBulletEngine};
    qel_refptr<testsupport::RecordingCanvas> canvas{new testsupport::RecordingCanvas()};
    qel_refptr<C3DEngine> engine{new C3DEngine(canvas.get())};
    CWorld world{engine.get(), nullptr};
    qel_refptr<NewGame> game{new NewGame()};
    NoPages progress;
    qel_refptr<LocalClientServer> session{new LocalClientServer(&world, engine.get(), nullptr)};
    CVector3 at{0, 0, 0};
};

using benchsupport::FlatMonster;
using benchsupport::flatThink;

void BM_ServerTickWithPhysics500_vs_flatMonsterArithmetic(benchmark::State& state)
{
    QuietLog quiet;
    rememberMainThread();
    const std::string gameFolder = benchGameFolder();
    testsupport::FolderMountScope folderMount(gameFolder);
    if (!gameFolderMounted(state, folderMount))
        return;
    std::string error;
    double thinkNs = 0, physicsNs = 0, refNs = 0;
    int made = 0;
    {
        TickSession s;
        error = s.start(gameFolder);
        if (error.empty()) {
            made = s.populate();
            if (made != kEntities)
                error = "only " + std::to_string(made) + " of " + std::to_string(kEntities) + " entities made";
        }
        NetServer* server = s.session->getServer();
        if (error.empty() && !server)
            error = "the session has no server";
        std::vector<FlatMonster> flat(kEntities);
        for (size_t i = 0; i < flat.size(); ++i) {
            flat[i].position = CVector3(float(i % 15) * 4.0f, 0, float(i / 15) * 4.0f);
            flat[i].target = CVector3(30, 0, 30);
        }
        for (int i = 0; error.empty() && i < kSettleTicks; ++i) {
            s.session->think(kTick);
            s.session->thinkPhysicEngine(kTick);
        }
        for (auto _ : state) {
            if (!error.empty())
                break;
            thinkNs += PairTimer::time([&] { server->think(kTick); });
            physicsNs += PairTimer::time([&] { s.session->thinkPhysicEngine(kTick); });
            refNs += PairTimer::time([&] { flatThink(flat, static_cast<float>(kTick)); });
            benchmark::DoNotOptimize(flat.data());
            state.PauseTiming();
            s.restOfFrame();
            state.ResumeTiming();
        }
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    PairTimer timer;
    timer.ours = thinkNs + physicsNs;
    timer.ref = refNs;
    timer.report(state, kEntities);
    const double n = double(state.iterations());
    state.counters["tick_us"] = timer.ours / n / 1000.0;
    state.counters["think_us"] = thinkNs / n / 1000.0;
    state.counters["physics_us"] = physicsNs / n / 1000.0;
    state.counters["entities"] = made;
}
BENCHMARK(BM_ServerTickWithPhysics500_vs_flatMonsterArithmetic)->Unit(benchmark::kMicrosecond);

} // namespace
