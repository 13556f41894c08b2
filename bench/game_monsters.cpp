// Default monster benchmark: one server tick (1/60 s) of 1,000 monsters
// built by Server::createDefaultMonster on the real game server over a
// recording net system, against a flat array of structs running the same
// arrive, face and integrate arithmetic per monster.
//   idle   no enemy: the monsters decide, walk and look about at random
//   chase  every monster senses one human far away and walks towards it
// Reported: ratio = ref / ours, and the events fired per tick (the walk
// info's animation hooks and the AI notifications of the sensors). The
// run checks its frame: in the idle run the monsters left the decision
// state, in the chase run every monster goes for the human and nearly all
// walk ("walking": those whose walk velocity is not zero at the end).
//
// Built-in monsters: 200 monsters of the sixteen built-in classes (in slot
// order, round and round) think for 60 frames (1/60 s each) against 200
// default frogs, the older tree without controller, on the same server
// (world objects recorded, no physics), one human heard by all. Both
// populations share the clock advance and the queue delivery of each
// frame, which is not timed; each then thinks entity by entity. Reported
// per monster and frame: ratio = frog / built-in.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "CountingEventCreator.h"
#include "FlatMonster.h"

#include <cmath>
#include <vector>

#include "ai/AIEventSender.h"
#include "ai/DefaultAISensor.h"
#include "ai/WalkInfo.h"
#include "core/Random.h"
#include "core/Report.h"
#include "entity/EntityInstance.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "math/Vector.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "monster/DefaultMonster.h"
#include "monster/DefaultMonsterStates.h"
#include "support/DefaultMonsterWorld.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"

namespace {

using namespace QelGame;

constexpr int kMonsters = 1000;
constexpr double kTick = 1.0 / 60;
const CVector3 kHumanAt(60, 0, 100);

struct Monsters {
    explicit Monsters(bool chase)
    {
        qelSrand(5);
        world.frog->setHostile(chase ? CDefaultMonster::hostileAlways : CDefaultMonster::hostilePeaceful);
        world.frog->setThreaten(false);
        GameEntity* cls = world.monsterClass();
        auto* walk = world.modul<WalkInfo>(u"walkinfo");
        for (int i = 0; i < WalkInfo::outputCount; ++i)
            walk->getOutput(i)->addEventToModul(walk, new CountingEventCreator(&events), 0, 0);
        cls->getDefaultAISensor()->getNotifySource()->addEventToModul(walk, new CountingEventCreator(&events), 0, 0);
        for (int i = 0; i < kMonsters; ++i) {
            monsters.push_back(world.placeMonster(CVector3(float(i % 40) * 3.0f, 0, float(i / 40) * 3.0f)));
            if (auto* body = dynamic_cast<entitytest::RecordingNetEntity*>(monsters.back()->getEntity()))
                bodies.push_back(body);
        }
        if (chase) {
            // Heard by every monster.
            world.voice->setStrength(&loud);
            world.speak(world.placeHuman(kHumanAt));
        }
    }
    // Whether the monster walks (along its heading, turning towards the
    // human as it goes).
    bool walksToHuman(int i)
    {
        EntityInstance* m = monsters[size_t(i)];
        NetEntity* body = m->getEntity();
        return body && body->getSelfMove().length() > 0.0f;
    }

    QuietLog quiet;
    gametest::FixedValue<float> loud{1000.0f};
    gametest::DefaultMonsterWorld world;
    std::vector<EntityInstance*> monsters;
    // The recording world objects: their records of repeated calls are
    // dropped between ticks (not timed), so that the double's growing
    // records stay out of the tick's time.
    std::vector<entitytest::RecordingNetEntity*> bodies;
    long events = 0;
};

// The same per-monster arithmetic over plain structs.
using benchsupport::FlatMonster;

struct FlatMonsters {
    explicit FlatMonsters(const std::vector<EntityInstance*>& from, bool chase)
    {
        for (EntityInstance* e : from) {
            FlatMonster m;
            m.position = e->ei_getPosition();
            m.target = chase ? kHumanAt : m.position + CVector3(2, 0, 2);
            monsters.push_back(m);
        }
    }
    void think(float dt) { benchsupport::flatThink(monsters, dt); }
    std::vector<FlatMonster> monsters;
};

void runTicks(benchmark::State& state, bool chase)
{
    Monsters world(chase);
    FlatMonsters flat(world.monsters, chase);
    world.events = 0;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { world.world.server->think(kTick); });
        for (entitytest::RecordingNetEntity* body : world.bodies)
            body->forgetRepeatedCalls();
        timer.ref += PairTimer::time([&] { flat.think(static_cast<float>(kTick)); });
        benchmark::DoNotOptimize(flat.monsters.data());
    }
    timer.report(state, kMonsters);
    state.counters["events_per_tick"] = static_cast<double>(world.events) / static_cast<double>(state.iterations());

    CDefaultMonster_Controller* controller = world.world.controller();
    int deciding = 0, chasing = 0, towards = 0;
    for (int i = 0; i < kMonsters; ++i) {
        const int s = controller->getCurrentState(world.monsters[size_t(i)]);
        deciding += s == CDefaultMonster_Controller::stDeciding;
        chasing += s == CDefaultMonster_Controller::stGoForEnemy;
        towards += world.walksToHuman(i);
    }
    state.counters["walking"] = towards;
    if (chase && (chasing != kMonsters || towards < kMonsters * 9 / 10))
        state.SkipWithError("the monsters do not go for the human");
    if (!chase && deciding == kMonsters)
        state.SkipWithError("no monster took up an idle activity");
}

void BM_DefaultMonstersIdleTick_vs_FlatStructs(benchmark::State& state)
{
    runTicks(state, false);
}
BENCHMARK(BM_DefaultMonstersIdleTick_vs_FlatStructs)->Unit(benchmark::kMicrosecond);

void BM_DefaultMonstersChaseTick_vs_FlatStructs(benchmark::State& state)
{
    runTicks(state, true);
}
BENCHMARK(BM_DefaultMonstersChaseTick_vs_FlatStructs)->Unit(benchmark::kMicrosecond);

// The decision controller of a monster class.
CDefaultMonster_Controller* controllerOf(EntityClass* cls)
{
    for (int i = 0; cls && i < cls->getEntityModulCount(); ++i)
        if (auto* main = dynamic_cast<ParallelStateModul*>(cls->getEntityModulByIndex(i)))
            for (int j = 0; j < main->getModulCount(); ++j)
                if (auto* c = dynamic_cast<CDefaultMonster_Controller*>(main->getModul(j)))
                    return c;
    return nullptr;
}

constexpr int kBuiltInMonsters = 200;
constexpr int kFrames = 60;

struct BuiltInAndFrogs {
    BuiltInAndFrogs()
    {
        // The attacks' effects are not registered on this server: their
        // reports stay quiet for both populations.
        previousBox = qelSetMessageBoxHandler([](const CQelString&, const CQelString&) {});
        qelSrand(7);
        Server* server = world.gameServer();
        server->createMonsterClasses();
        frogClass = server->createDefaultFrogClass();
        world.classes.emplace_back(frogClass);
        for (int i = 0; i < kBuiltInMonsters; ++i) {
            const CVector3 at(float(i % 20) * 4.0f, 0, float(i / 20) * 4.0f);
            monsters.push_back(world.place(server->getMonsterClass(i % Server::kMonsterClassCount), at));
            frogs.push_back(world.place(frogClass, at + CVector3(2, 0, 2)));
        }
        world.voice->setStrength(&loud);
        world.speak(world.placeHuman(CVector3(40, 0, 20)));
    }
    ~BuiltInAndFrogs() { qelSetMessageBoxHandler(previousBox); }
    static void think(const std::vector<EntityInstance*>& entities)
    {
        for (EntityInstance* e : entities)
            e->think(kTick);
    }

    QuietLog quiet;
    QelMessageBoxHandler previousBox;
    gametest::FixedValue<float> loud{1000.0f};
    gametest::DefaultMonsterWorld world;
    GameEntity* frogClass = nullptr;
    std::vector<EntityInstance*> monsters;
    std::vector<EntityInstance*> frogs;
};

void BM_BuiltInMonstersThink60Frames_vs_DefaultFrogs(benchmark::State& state)
{
    BuiltInAndFrogs run;
    PairTimer timer;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            run.world.server->advanceAndDeliver(kTick);
            timer.ours += PairTimer::time([&] { BuiltInAndFrogs::think(run.monsters); });
            timer.ref += PairTimer::time([&] { BuiltInAndFrogs::think(run.frogs); });
        }
    }
    // Per monster and frame.
    timer.ours /= double(kBuiltInMonsters) * kFrames;
    timer.ref /= double(kBuiltInMonsters) * kFrames;
    timer.report(state, double(kBuiltInMonsters) * kFrames);
    // The always hostile ones go for the human.
    int hunting = 0;
    for (EntityInstance* m : run.monsters)
        hunting += controllerOf(m->getGameEntity()) &&
                   controllerOf(m->getGameEntity())->getCurrentState(m) == CDefaultMonster_Controller::stGoForEnemy;
    state.counters["hunting"] = hunting;
    if (hunting == 0)
        state.SkipWithError("no built-in monster goes for the human");
}
BENCHMARK(BM_BuiltInMonstersThink60Frames_vs_DefaultFrogs)->Unit(benchmark::kMillisecond);

} // namespace
