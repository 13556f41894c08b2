// The server's think of a populated world without physics (the server's
// entity think, not a whole tick of the game: no physics engine steps and
// the world objects only record what they are told): 300 default monsters (150 near a
// human they hear, who chase it, and 150 out of earshot, who wander), 150
// items (health packs and ammo clips), 25 doors and 25 triggers, all on the
// game's real server over recording world objects (no physics), one tick
// of 1/60 s. The aim: at most 2 ms a tick on one core (tick_us, and
// meets_2ms 1 or 0). The reference is a cost unit, not a fair rival: the
// flat monster arithmetic of game_monsters over 500 plain structs (arrive,
// face, integrate), so ratio = ref / ours shows how far the tick is from
// bare arithmetic. The run checks that the near monsters chase and that
// some far ones took up an idle activity.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "FlatMonster.h"

#include <cmath>
#include <vector>

#include "core/Random.h"
#include "core/Report.h"
#include "entity/EntityInstance.h"
#include "math/Vector.h"
#include "monster/DefaultMonster.h"
#include "monster/DefaultMonsterStates.h"
#include "server/Server.h"
#include "support/DefaultMonsterWorld.h"
#include "support/FixedValue.h"

namespace {

using namespace QelGame;

constexpr int kChasers = 150;
constexpr int kWanderers = 150;
constexpr int kItems = 150;
constexpr int kDoors = 25;
constexpr int kTriggers = 25;
constexpr int kEntities = kChasers + kWanderers + kItems + kDoors + kTriggers;
constexpr double kTick = 1.0 / 60;
const CVector3 kHumanAt(30, 0, 30);
// Far beyond the voice's reach.
const CVector3 kFarAway(20000, 0, 20000);

// The items' use effects are not registered on this server: their reports
// stay quiet while the world is built.
struct QuietBoxes {
    QuietBoxes() : previous(qelSetMessageBoxHandler([](const CQelString&, const CQelString&) {})) {}
    ~QuietBoxes() { qelSetMessageBoxHandler(previous); }
    QelMessageBoxHandler previous;
};

struct PopulatedWorld {
    PopulatedWorld()
    {
        qelSrand(11);
        world.frog->setHostile(CDefaultMonster::hostileAlways);
        world.frog->setThreaten(false);
        Server* server = world.gameServer();
        GameEntity* monster = world.monsterClass();
        for (int i = 0; i < kChasers; ++i)
            chasers.push_back(world.place(monster, CVector3(float(i % 15) * 4.0f, 0, float(i / 15) * 4.0f)));
        for (int i = 0; i < kWanderers; ++i)
            wanderers.push_back(
                world.place(monster, kFarAway + CVector3(float(i % 15) * 4.0f, 0, float(i / 15) * 4.0f)));
        // The items' classes as the server's class list makes them: the
        // ammunition, its clip, then the health pack grouped with clips.
        GameEntity* rounds = server->createAmmo9mmClass();
        server->setAmmoClass(rounds);
        GameEntity* ammo = server->createAmmoClipClass();
        server->setClipClass(ammo);
        GameEntity* health = server->createHealthPackClass();
        GameEntity* door = server->createDoorClass();
        GameEntity* trigger = server->createMultipleClass();
        for (GameEntity* cls : {rounds, ammo, health, door, trigger}) {
            if (!cls) {
                complete = false;
                return;
            }
            world.classes.emplace_back(cls);
        }
        for (int i = 0; i < kItems; ++i)
            others.push_back(world.place(i % 2 ? ammo : health, CVector3(float(i % 30) * 5.0f, 0, 200 + float(i / 30) * 5.0f)));
        for (int i = 0; i < kDoors; ++i)
            others.push_back(world.place(door, CVector3(float(i) * 8.0f, 0, -100)));
        for (int i = 0; i < kTriggers; ++i)
            others.push_back(world.place(trigger, CVector3(float(i) * 8.0f, 0, -150)));
        world.voice->setStrength(&voice);
        world.speak(world.placeHuman(kHumanAt));
    }

    bool complete = true;
    QuietLog quiet;
    QuietBoxes boxes;
    // Reaches the near monsters (within a few hundred units), not the far.
    gametest::FixedValue<float> voice{60.0f};
    gametest::DefaultMonsterWorld world;
    std::vector<EntityInstance*> chasers, wanderers, others;
};

// The cost unit: game_monsters' flat monster arithmetic over plain structs.
using benchsupport::FlatMonster;
using benchsupport::flatThink;

void BM_ServerThinkNoPhysics500_vs_flatMonsterArithmetic(benchmark::State& state)
{
    PopulatedWorld world;
    Server* server = world.world.gameServer();
    if (!world.complete || server->getWorldCount() < kEntities) {
        state.SkipWithError("the world does not hold every entity");
        return;
    }
    std::vector<FlatMonster> flat(kEntities);
    for (size_t i = 0; i < flat.size(); ++i) {
        flat[i].position = CVector3(float(i % 15) * 4.0f, 0, float(i / 15) * 4.0f);
        flat[i].target = kHumanAt;
    }
    // Settle: the near monsters hear the human and set off.
    for (int i = 0; i < 30; ++i)
        server->think(kTick);
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { server->think(kTick); });
        timer.ref += PairTimer::time([&] { flatThink(flat, static_cast<float>(kTick)); });
        benchmark::DoNotOptimize(flat.data());
    }
    timer.report(state, kEntities);
    const double tickUs = timer.ours / static_cast<double>(state.iterations()) / 1000.0;
    state.counters["tick_us"] = tickUs;
    state.counters["meets_2ms"] = tickUs <= 2000.0 ? 1 : 0;

    CDefaultMonster_Controller* controller = world.world.controller();
    int chasing = 0, idle = 0;
    for (EntityInstance* m : world.chasers)
        chasing += controller->getCurrentState(m) == CDefaultMonster_Controller::stGoForEnemy;
    for (EntityInstance* m : world.wanderers)
        idle += controller->getCurrentState(m) != CDefaultMonster_Controller::stGoForEnemy;
    state.counters["chasing"] = chasing;
    state.counters["not_chasing_far"] = idle;
    if (chasing < kChasers * 9 / 10)
        state.SkipWithError("the near monsters do not go for the human");
    if (idle != kWanderers)
        state.SkipWithError("a monster out of earshot goes for the human");
}
BENCHMARK(BM_ServerThinkNoPhysics500_vs_flatMonsterArithmetic)->Unit(benchmark::kMicrosecond);

} // namespace
