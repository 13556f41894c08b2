// AI controller benchmark: 256 wolves, each with the four standing goals and
// the attack and flee goals of 4 sensed sheep (12 goals; Eat and Attack
// modules set), think ticks of 0.05 s: the needs, the validation (every
// sensed goal looks its entity up by code) and the choice.
//   ours  CAIControllerData::think of every wolf's data
//   ref   the same rules over a flat array of plain goal records per wolf
//         (kind, time-outs, visibility, code), urgencies by a switch
// Both must end with the same current goal and hunger for every wolf. The
// allocations of one tick of ours are reported ("allocs", 0 expected; -1
// in a build that cannot count them). ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <vector>

#include "ai/AIController.h"
#include "ai/AIControllerData.h"
#include "ai/AIGoals.h"
#include "core/AllocationCount.h"
#include "entity/EntityInstance.h"
#include "support/AIWorld.h"

namespace {

using namespace QelGame;

constexpr int kWolves = 256;
constexpr int kSheep = 4;
constexpr double kTick = 0.05;

// kOther stands for a goal of no listed class and also, in the final check, for having no current
// goal.
enum Kind { kIdle, kStressIdle, kEat, kDead, kAttack, kFlee, kOther };

// current runs down while the target is out of sight and is refilled from original while it is
// visible.
struct PlainGoal {
    Kind kind;
    double current, original;
    bool visible;
    SCode code;
};

// current is an index into goals, -1 for none, so every erase from goals has to correct it.
struct PlainData {
    Entity* entity;
    float hunger, activity, fear;
    std::vector<PlainGoal> goals;
    int current = -1;
};

// The first matching cast wins. A null goal fails every cast and gives kOther.
Kind kindOf(CAIGoal* goal)
{
    if (dynamic_cast<CAIIdleGoal*>(goal))
        return kIdle;
    if (dynamic_cast<CAIStressIdleGoal*>(goal))
        return kStressIdle;
    if (dynamic_cast<CAIEatGoal*>(goal))
        return kEat;
    if (dynamic_cast<CAIDeadGoal*>(goal))
        return kDead;
    if (dynamic_cast<CAIAttackGoal*>(goal))
        return kAttack;
    if (dynamic_cast<CAIFleeGoal*>(goal))
        return kFlee;
    return kOther;
}

// The wolves' modules: Eat and Attack, no StressIdle, no Flee.
float urgency(const PlainData& d, const PlainGoal& g)
{
    // A negative urgency means the goal cannot be chosen.
    switch (g.kind) {
    case kIdle: return 0.5f;
    // Hunger can climb to 2, but its urgency stops at 1, so Eat never outranks Attack at 5.
    case kEat: return std::min(d.hunger, 1.0f);
    case kDead: return d.entity->isDead() ? 10000.0f : -1.0f;
    case kAttack: return 5.0f;
    default: return -1.0f;
    }
}

// The lead a rival needs over the running goal, not a rank among the candidates.
float priority(const PlainGoal& g)
{
    return g.kind == kStressIdle ? 0.5f : g.kind == kAttack ? 2.0f : g.kind == kFlee ? 1.0f : 0.2f;
}

// The order matters: the needs come first because urgency reads the new hunger, and expired goals
// go before the choice so that it only sees live ones.
void plainThink(PlainData& d, double dt, EntityCodeManager* codes, NetSystem* net)
{
    if (!d.entity->isDead()) {
        // Uses the goal chosen on the previous tick; the index test must come first, as current
        // may be -1.
        const bool eating = d.current >= 0 && d.goals[d.current].kind == kEat;
        // Hunger rises by 1 per game hour and falls by 2 while eating, kept within 0 to 2. If a
        // tick gives 36 game seconds, it rises by 36 / 3600 = 0.01. The final check compares
        // hunger exactly, so a change in rounding here can break it.
        const double gameSeconds = net->getDayTimeFactor(dt);
        if (!eating)
            d.hunger = static_cast<float>(std::min(2.0, d.hunger + gameSeconds * (1.0f / 60.0f / 60.0f)));
        else if (d.hunger > 0)
            d.hunger = static_cast<float>(std::max(0.0, d.hunger - gameSeconds * (2.0f / 60.0f / 60.0f)));
        // Runs before the validation, so a goal dropped this tick still counts. With an attack
        // goal held, activity ends the tick at 3 - 0.05 = 2.95.
        for (const PlainGoal& g : d.goals) {
            if (g.kind == kFlee)
                d.fear = 3;
            else if (g.kind == kAttack)
                d.activity = 3;
        }
        d.fear = static_cast<float>(d.fear - dt);
        d.activity = static_cast<float>(d.activity - dt);
    }
    const float seconds = static_cast<float>(dt);
    // No increment here: after an erase the next goal has moved into slot i.
    for (size_t i = 0; i < d.goals.size();) {
        PlainGoal& g = d.goals[i];
        bool valid = true;
        if (g.kind == kAttack || g.kind == kFlee) {
            // The expiry test precedes the refill, so a visible target cannot revive a time-out
            // already below zero.
            if (!codes->findEntity(g.code) || g.current < 0)
                valid = false;
            else if (g.visible)
                g.current = g.original;
            else
                valid = (g.current -= seconds) >= 0;
        }
        if (valid) {
            ++i;
            continue;
        }
        // Keeps current on the same goal: erasing slot 2 turns 5 into 4, and erasing slot 5 itself
        // leaves -1.
        if (d.current == static_cast<int>(i))
            d.current = -1;
        else if (d.current > static_cast<int>(i))
            --d.current;
        d.goals.erase(d.goals.begin() + static_cast<long>(i));
    }
    int best = -1;
    float bestUrgency = 0;
    for (size_t i = 0; i < d.goals.size(); ++i) {
        const float u = urgency(d, d.goals[i]);
        // Testing best < 0 lets an urgency of 0 win when nothing precedes it. The strict
        // comparison gives ties to the earlier goal, so among equal Attack goals the first stands.
        if (u >= 0 && (best < 0 || u > bestUrgency)) {
            best = static_cast<int>(i);
            bestUrgency = u;
        }
    }
    if (best < 0)
        return;
    // With nothing running, the best goal starts at once, without a margin.
    if (d.current < 0) {
        d.current = best;
        return;
    }
    const PlainGoal& running = d.goals[d.current];
    // The margin stops goals from flipping back and forth. Idle running needs more than 0.5 + 0.2
    // + 0.001 = 0.701, so Eat at 0.70 waits and at 0.71 takes over. A second Attack at 5 cannot
    // displace a running one, which holds 7.001.
    if (bestUrgency > urgency(d, running) + priority(running) + 0.001f && best != d.current)
        d.current = best;
}

// Both sides carry their state from one iteration to the next, so they must start equal and take
// the same number of ticks for the comparison after the loop to hold.
void BM_ControllerThink_vs_plain_records(benchmark::State& state)
{
    QuietLog quiet;
    gametest::AIWorld world;
    // urgency() hard-codes the effect of these two modules; setting others here means changing its
    // cases too.
    world.setGoalModul(AIController::goalEat);
    world.setGoalModul(AIController::goalAttack);
    std::vector<EntityInstance*> wolves;
    for (int i = 0; i < kWolves; ++i)
        wolves.push_back(world.spawnWolf());
    for (int i = 0; i < kSheep; ++i)
        world.bleatOn(world.spawnSheep());

    // Copied after the bleating, so that the records include the sensed goals.
    std::vector<CAIControllerData*> datas;
    std::vector<PlainData> plain;
    for (EntityInstance* wolf : wolves) {
        CAIControllerData* data = world.dataOf(wolf);
        datas.push_back(data);
        // The copy starts with no running goal, so its first tick takes the best one outright.
        PlainData p{wolf, data->getHunger(), data->getActivity(), data->getFear(), {}, -1};
        for (int i = 0; i < data->getGoalCount(); ++i) {
            CAIGoal* goal = data->getGoal(i);
            // Only attack and flee goals have a visibility; the true given to the others is never
            // read.
            auto* sensed = dynamic_cast<CAIAttackFleeGoal*>(goal);
            p.goals.push_back({kindOf(goal), goal->getCurrentTimeOut(), goal->getOriginalTimeOut(),
                               sensed ? sensed->getVisible() : true, goal->getEntityCode()});
        }
        plain.push_back(std::move(p));
    }
    EntityCodeManager* codes = world.server->getEntityCodeManager();
    NetSystem* net = world.net.get();

    PairTimer timer;
    long perTick = 0;
    for (auto _ : state) {
        // The count covers one pass over all wolves and stops before the reference runs. Each
        // iteration overwrites it, so the last tick is the one reported.
        testsupport::startAllocationCount();
        timer.ours += PairTimer::time([&] {
            for (CAIControllerData* data : datas)
                data->think(kTick);
        });
        const long counted = testsupport::stopAllocationCount();
        perTick = testsupport::allocationCountAvailable() ? counted : -1;
        timer.ref += PairTimer::time([&] {
            for (PlainData& p : plain)
                plainThink(p, kTick, codes, net);
        });
    }
    timer.report(state, kWolves);
    state.counters["goals"] = datas.front()->getGoalCount();
    state.counters["allocs"] = static_cast<double>(perTick);
    for (size_t i = 0; i < datas.size(); ++i) {
        CAIGoal* current = datas[i]->getCurrentGoal();
        const PlainData& p = plain[i];
        // Current goals are compared by kind, not by target: two Attack goals on different sheep
        // count as equal.
        const bool same = datas[i]->getGoalCount() == static_cast<int>(p.goals.size()) &&
                          datas[i]->getHunger() == p.hunger && (current ? kindOf(current) : kOther) ==
                                                                   (p.current >= 0 ? p.goals[p.current].kind : kOther);
        if (!same) {
            state.SkipWithError("the controller data and the plain records disagree");
            break;
        }
    }
}
BENCHMARK(BM_ControllerThink_vs_plain_records)->Unit(benchmark::kMicrosecond);

} // namespace
