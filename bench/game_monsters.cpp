// Default monster benchmark: one server tick (1/60 s) of 1,000 monsters
// built by Server::createDefaultMonster on the real game server over a
// recording net system, against plain per-monster state machines doing the
// same think.
//   idle   no enemy: the monsters decide, walk and look about at random
//   chase  every monster senses one human far away and walks towards it
//   ref    a plain record per monster and one pass over them: the decision
//          state's countdown and random choice of an activity and its
//          duration (the frog's settings), the random walk and look
//          targets, the chase of the enemy, walk-to-position (near and far
//          tests, arrive along the heading, face the target with the
//          angular limits), the sense request (due every 0.2 to 0.3 s:
//          the receiver placed again when it moved, the human's call
//          tested), the movement's integration of position and yaw (the
//          look kept within one turn), its air time and walking record
//          (walked distance, the steps of 1.5), the needs (hunger, fear,
//          activity) and the animation's choice (ground, speed, forward,
//          backward or side) with a callback when it changes
//   flat   the arrive, face and integrate arithmetic alone over flat
//          structs (a cost unit, ratio_flat)
// Reported: ratio = ref / ours, and the events fired per tick (the walk
// info's animation hooks and the AI notifications of the sensors). The
// run checks its frame on both sides: in the idle run the monsters left
// the decision state, in the chase run every monster goes for the human
// and nearly all walk ("walking": those whose walk velocity is not zero
// at the end).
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
#include <cstdint>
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
// The reach of the human's call (its strength is 1000).
constexpr float kHearing = 1000.0f;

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

// The plain per-monster state machines.
struct PlainMonsters {
    struct Monster {
        int state = CDefaultMonster_Controller::stDeciding;
        float nextThink = 0;
        CVector3 position, target, selfMove;
        // Where the movement takes it. Our monsters' recorded world objects
        // stay where they are, so the plain ones keep their positions too
        // and meet the same frame every tick (they would otherwise reach
        // the human after about 1,500 ticks and stop walking).
        CVector3 moved;
        float yaw = 0, lookSpeed = 0;
        float hunger = 0, fear = 0, activity = 0;
        // The sense request: the next update's time, where the receiver
        // was placed and whether it senses the human.
        double nextSense = 0;
        CVector3 placedAt;
        bool sensesHuman = false;
        // The movement's walking record.
        CVector3 lastWalk, lastStep;
        float walkDistance = 0, underWater = 0;
        bool nextRight = false;
        int animation = -1;
        bool onGround = true;
    };
    struct Settings {
        bool randomWalk, randomLook, eat, lookAtPlayer, chaseAlways;
        CVector3 walkExtent, lookExtent;
        float walkMin, walkMax, lookMin, lookMax, eatMin, eatMax, lookAtMin, lookAtMax;
    };

    PlainMonsters(const std::vector<EntityInstance*>& from, const CDefaultMonster& m, bool chase,
                  void (*animationChanged)(void*, int), void* context)
        : settings{m.RandomWalk, m.RandomLook, m.Eat, m.LookAtPlayer, chase && m.Hostile == CDefaultMonster::hostileAlways,
                   m.RandomWalkDistance, m.RandomLookDistance, m.RandomWalkMinTime, m.RandomWalkMaxTime,
                   m.RandomLookMinTime, m.RandomLookMaxTime, m.EatMinTime, m.EatMaxTime, m.LookAtPlayerMinTime,
                   m.LookAtPlayerMaxTime},
          hasEnemy(chase), animationChanged(animationChanged), context(context)
    {
        for (EntityInstance* e : from) {
            Monster plain;
            plain.position = e->ei_getPosition();
            monsters.push_back(plain);
        }
    }
    static float unitOf(uint32_t& state)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    }
    float randomUnit() { return unitOf(seed); }
    // The sense manager's own draws for the update times.
    float senseUnit() { return unitOf(senseSeed); }
    void decide(Monster& m, float next)
    {
        if (hasEnemy && settings.chaseAlways) {
            m.state = CDefaultMonster_Controller::stGoForEnemy;
            m.target = kHumanAt;
            m.nextThink = next;
            return;
        }
        int activity = CDefaultMonster_Controller::stIdle;
        float minTime = 0, maxTime = 0;
        bool fixedZero = false;
        const float r = randomUnit();
        if (r < 0.3f) {
            activity = settings.randomWalk ? CDefaultMonster_Controller::stRandomWalk : activity;
            minTime = settings.walkMin;
            maxTime = settings.walkMax;
        } else if (r < 0.4f) {
            activity = settings.eat ? CDefaultMonster_Controller::stEat : activity;
            minTime = settings.eatMin;
            maxTime = settings.eatMax;
        } else if (r < 0.6f) {
            activity = settings.randomLook ? CDefaultMonster_Controller::stRandomLook : activity;
            minTime = settings.lookMin;
            maxTime = settings.lookMax;
        } else if (settings.lookAtPlayer && hasEnemy) {
            activity = CDefaultMonster_Controller::stLookAtPlayer;
            minTime = settings.lookAtMin;
            maxTime = settings.lookAtMax;
        } else {
            fixedZero = true;
        }
        const float duration = fixedZero ? 0.0f : minTime + randomUnit() * (maxTime - minTime);
        m.state = activity;
        if (activity == CDefaultMonster_Controller::stRandomWalk || activity == CDefaultMonster_Controller::stRandomLook) {
            const CVector3& extent =
                activity == CDefaultMonster_Controller::stRandomWalk ? settings.walkExtent : settings.lookExtent;
            const float z = (randomUnit() - 0.5f) * 2.0f * extent.z;
            const float y = (randomUnit() - 0.5f) * 2.0f * extent.y;
            const float x = (randomUnit() - 0.5f) * 2.0f * extent.x;
            m.target = m.position + CVector3(x, y, z);
        }
        m.nextThink = duration;
    }
    // Face the target: turn towards its yaw within the angular limits.
    static void face(Monster& m, const CVector3& d, float dist, float dt)
    {
        benchsupport::flatFace(m.yaw, m.lookSpeed, d, dist, dt);
    }
    // Walk to the target: the near and far tests, arrive along the heading
    // and face it.
    static void walkTo(Monster& m, float dt, float near, float far)
    {
        CVector3 d = m.target - m.position;
        d.y = 0;
        const float dist = d.length();
        if ((near > dist) || (far >= 0 && dist > far)) {
            m.selfMove = CVector3(0, 0, 0);
            return;
        }
        const float speed = dist < 0.25f ? 0.0f : (dist > 0.5f ? 2.0f : dist * 2.0f / 0.5f);
        const float rad = m.yaw * 3.1415927f / 180.0f;
        m.selfMove = CVector3(std::sin(rad), 0, std::cos(rad)) * speed;
        face(m, d, dist, dt);
    }
    void think(float dt)
    {
        now += dt;
        for (Monster& m : monsters) {
            // The sense request: due every 0.2 to 0.3 s; the receiver is
            // placed again when it moved more than 1 from its place, and
            // the human's call is tested.
            if (now >= m.nextSense - 0.02) {
                m.nextSense = now + 0.2 + 0.1 * static_cast<double>(senseUnit());
                if ((m.position - m.placedAt).length() > 1.0f)
                    m.placedAt = m.position;
                m.sensesHuman = hasEnemy && (kHumanAt - m.position).length() < kHearing;
            }
            // The controller.
            const float next = m.nextThink - dt;
            if (next > 0.0f || m.state < CDefaultMonster_Controller::stDeciding ||
                m.state > CDefaultMonster_Controller::stFlee) {
                m.nextThink = next;
            } else if (m.state == CDefaultMonster_Controller::stDeciding) {
                decide(m, next);
            } else if (m.state == CDefaultMonster_Controller::stGoForEnemy ||
                       m.state == CDefaultMonster_Controller::stAttack) {
                m.nextThink = CDefaultMonster_Controller::fleeCheckSeconds;
            } else {
                m.state = CDefaultMonster_Controller::stDeciding;
                m.nextThink = next;
            }
            // The current state.
            switch (m.state) {
            case CDefaultMonster_Controller::stRandomWalk:
            case CDefaultMonster_Controller::stGoForEnemy:
                walkTo(m, dt, -1.0f, -1.0f);
                break;
            case CDefaultMonster_Controller::stRandomLook:
            case CDefaultMonster_Controller::stLookAtPlayer: {
                m.selfMove = CVector3(0, 0, 0);
                CVector3 d = m.target - m.position;
                d.y = 0;
                face(m, d, d.length(), dt);
                break;
            }
            default:
                m.selfMove = CVector3(0, 0, 0);
                m.lookSpeed = 0;
                break;
            }
            // The movement: the look turned (within one turn), the air, the
            // walking record (walked distance, steps of 1.5).
            m.moved = m.position + m.selfMove * dt;
            m.yaw += m.lookSpeed * dt;
            if (m.yaw > 360.0f)
                m.yaw -= 360.0f;
            if (m.yaw < -360.0f)
                m.yaw += 360.0f;
            m.underWater = 0;
            if (m.selfMove.length() >= 0.1f) {
                const float step = (m.position - m.lastStep).length();
                m.walkDistance += std::fmin((m.position - m.lastWalk).length(), 1.0f);
                m.lastWalk = m.position;
                if (step >= 1.5f) {
                    m.nextRight = !m.nextRight;
                    m.lastStep = m.position;
                }
            }
            // The needs.
            m.hunger = std::fmin(2.0f, m.hunger + dt * (1.0f / 3600.0f));
            m.fear -= dt;
            m.activity -= dt;
            // The animation.
            int kind = 0; // idle
            if (!m.onGround) {
                kind = 1;
            } else if (m.selfMove.length() > 0.1f) {
                CVector3 v = m.selfMove;
                const float speed = v.normalize();
                const float rad = m.yaw * 3.1415927f / 180.0f;
                const float forward = std::sin(rad) * v.x + std::cos(rad) * v.z;
                kind = forward > 0.7f ? (speed > 100000.0f ? 3 : 2) : forward < -0.7f ? 4 : 5;
            }
            if (kind != m.animation) {
                m.animation = kind;
                animationChanged(context, kind);
            }
        }
    }
    int count(int state) const
    {
        int n = 0;
        for (const Monster& m : monsters)
            n += m.state == state;
        return n;
    }
    int walking() const
    {
        int n = 0;
        for (const Monster& m : monsters)
            n += m.selfMove.length() > 0.0f;
        return n;
    }

    Settings settings;
    bool hasEnemy;
    void (*animationChanged)(void*, int);
    void* context;
    uint32_t seed = 5, senseSeed = 9;
    double now = 0;
    std::vector<Monster> monsters;
};

void countAnimation(void* context, int /*kind*/)
{
    ++*static_cast<long*>(context);
}

void runTicks(benchmark::State& state, bool chase)
{
    Monsters world(chase);
    FlatMonsters flat(world.monsters, chase);
    long plainEvents = 0;
    PlainMonsters plain(world.monsters, *world.world.frog, chase, &countAnimation, &plainEvents);
    world.events = 0;
    PairTimer timer;
    double flatNs = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { world.world.server->think(kTick); });
        for (entitytest::RecordingNetEntity* body : world.bodies)
            body->forgetRepeatedCalls();
        timer.ref += PairTimer::time([&] { plain.think(static_cast<float>(kTick)); });
        benchmark::DoNotOptimize(plain.monsters.data());
        flatNs += PairTimer::time([&] { flat.think(static_cast<float>(kTick)); });
        benchmark::DoNotOptimize(flat.monsters.data());
    }
    timer.report(state, kMonsters);
    state.counters["flat_ns"] = flatNs / static_cast<double>(state.iterations());
    state.counters["ratio_flat"] = timer.ours > 0 ? flatNs / timer.ours : 0;
    state.counters["events_per_tick"] = static_cast<double>(world.events) / static_cast<double>(state.iterations());
    state.counters["plain_events_per_tick"] = static_cast<double>(plainEvents) / static_cast<double>(state.iterations());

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
    // The plain machines end in the same kind of frame.
    if (chase && (plain.count(CDefaultMonster_Controller::stGoForEnemy) != kMonsters ||
                  plain.walking() < kMonsters * 9 / 10))
        state.SkipWithError("the plain monsters do not go for the human");
    if (!chase && plain.count(CDefaultMonster_Controller::stDeciding) == kMonsters)
        state.SkipWithError("no plain monster took up an idle activity");
}

void BM_DefaultMonstersIdleTick_vs_plain_machines(benchmark::State& state)
{
    runTicks(state, false);
}
BENCHMARK(BM_DefaultMonstersIdleTick_vs_plain_machines)->Unit(benchmark::kMicrosecond);

void BM_DefaultMonstersChaseTick_vs_plain_machines(benchmark::State& state)
{
    runTicks(state, true);
}
BENCHMARK(BM_DefaultMonstersChaseTick_vs_plain_machines)->Unit(benchmark::kMicrosecond);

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
