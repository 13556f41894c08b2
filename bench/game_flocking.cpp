// Flocking benchmark: one tick of the flocking behaviours for 1,000 walkers
// on a 40 x 25 grid of spacing 1. Each senses the walkers within 2.5 (about
// twenty) and flocks with those within MaxDistance 2.1 (twelve inside the
// grid, about eleven on average).
//   ours  SeperationModul, AlignmentModul and CohesionModul think for every
//         walker (the sense unit's record walked with an SRU_Iterator, the
//         positions and headings read through the entities)
//   ref   a flat loop over std::vector records of position, velocity and
//         heading with each walker's sensed candidates as indexes, doing the
//         same distance tests and sums
// The set-up checks that both give the same three results for every walker.
// ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <map>
#include <vector>

#include "entity/EntityInstance.h"
#include "math/Rotation.h"
#include "math/Vector.h"
#include "sense/DefaultSenseReceiverUnit.h"
#include "steering/Flocking.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/SteeringWorld.h"

namespace {

using namespace QelGame;

constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr float kMaxDistance = 2.1f;

struct FlatWalker {
    CVector3 position, velocity, heading;
    std::vector<int> sensed;
};

struct FlatResult {
    CVector3 separation, alignment, cohesion;
};

// The three sums over one walker's sensed candidates, as the modules form
// them (Flat off, ForceScal, Speed and TimeToTarget 1).
FlatResult flatFlocking(const std::vector<FlatWalker>& walkers, int index)
{
    const FlatWalker& self = walkers[static_cast<size_t>(index)];
    CVector3 push(0, 0, 0), headings(0, 0, 0), centre(0, 0, 0);
    int count = 0;
    for (int other : self.sensed) {
        if (other == index)
            continue;
        const FlatWalker& mate = walkers[static_cast<size_t>(other)];
        const CVector3 offset = self.position - mate.position;
        const float d = offset.length();
        if (!(d <= kMaxDistance))
            continue;
        if (d >= QEL_NORMALIZE_EPSILON)
            push += (offset / d) / d;
        headings += mate.heading;
        centre += mate.position;
        ++count;
    }
    FlatResult r;
    r.separation = push;
    if (count > 0) {
        r.alignment = headings / static_cast<float>(count) - self.heading;
        CVector3 d = centre / static_cast<float>(count) - self.position;
        d.normalize();
        r.cohesion = d - self.velocity;
    }
    return r;
}

bool agrees(const CVector3& a, const CVector3& b)
{
    return (a - b).length() <= 1e-4f * std::fmax(1.0f, b.length());
}

void BM_FlockingTick_vs_flat_vectors(benchmark::State& state)
{
    QuietLog quiet;
    gametest::SteeringWorld world;
    DefaultSenseReceiverUnit* flock = world.addFlock();
    // Sensed within 2.5: the class loses 0.1 per unit down to 0.1.
    world.callStrength.value = 0.35f;
    gametest::FixedValue<float> maxDistance{kMaxDistance};
    auto* separation = world.add<SeperationModul>(u"separation");
    auto* alignment = world.add<AlignmentModul>(u"alignment");
    auto* cohesion = world.add<CohesionModul>(u"cohesion");
    FlockingBehaviour* behaviours[] = {separation, alignment, cohesion};
    for (FlockingBehaviour* b : behaviours) {
        b->setFlat(false);
        b->setSenseUnit(flock);
        b->setMaxDistance(&maxDistance);
    }
    std::vector<EntityInstance*> walkers;
    std::map<Entity*, int> indexOf;
    std::vector<FlatWalker> flat;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const int i = static_cast<int>(walkers.size());
            FlatWalker w;
            w.position = CVector3(static_cast<float>(column), 0.1f * static_cast<float>(i % 7), static_cast<float>(row));
            w.velocity = CVector3(0.1f * static_cast<float>(i % 5), 0, 0.2f);
            const float yaw = static_cast<float>((i * 37) % 360);
            walkers.push_back(world.spawnWalker(w.position));
            indexOf[walkers.back()] = i;
            entitytest::RecordingNetEntity* body = world.bodyOf(walkers.back());
            body->velocity = w.velocity;
            body->rotation.angles = CVector3(0, yaw, 0);
            w.heading = walkers.back()->getDirection();
            flat.push_back(w);
        }
    // The receivers take their places at a tick; then every walker calls.
    world.tick(0.05);
    for (EntityInstance* walker : walkers)
        world.call->activate(walker);
    world.tick(0.05);
    double sensed = 0, neighbours = 0;
    for (size_t i = 0; i < walkers.size(); ++i) {
        for (const auto& [key, record] : flock->getSensedEntities(walkers[i])) {
            auto it = indexOf.find(record.getEntity());
            if (it != indexOf.end())
                flat[i].sensed.push_back(it->second);
        }
        sensed += static_cast<double>(flat[i].sensed.size());
    }

    // Both ways give the same results for every walker.
    for (size_t i = 0; i < walkers.size(); ++i) {
        for (FlockingBehaviour* b : behaviours)
            b->think(walkers[i], 0.05);
        const FlatResult r = flatFlocking(flat, static_cast<int>(i));
        if (!agrees(separation->getValue(walkers[i]), r.separation) ||
            !agrees(alignment->getValue(walkers[i]), r.alignment) ||
            !agrees(cohesion->getValue(walkers[i]), r.cohesion)) {
            state.SkipWithError("the flocking modules and the flat loop disagree");
            return;
        }
        for (int other : flat[i].sensed)
            if (other != static_cast<int>(i) &&
                (flat[i].position - flat[static_cast<size_t>(other)].position).length() <= kMaxDistance)
                neighbours += 1;
    }

    PairTimer timer;
    std::vector<FlatResult> results(walkers.size());
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (EntityInstance* walker : walkers)
                for (FlockingBehaviour* b : behaviours)
                    b->think(walker, 0.05);
        });
        timer.ref += PairTimer::time([&] {
            for (size_t i = 0; i < flat.size(); ++i)
                results[i] = flatFlocking(flat, static_cast<int>(i));
            benchmark::DoNotOptimize(results.data());
        });
    }
    timer.report(state, static_cast<double>(walkers.size()));
    state.counters["sensed"] = sensed / static_cast<double>(walkers.size());
    state.counters["neighbours"] = neighbours / static_cast<double>(walkers.size());
}
BENCHMARK(BM_FlockingTick_vs_flat_vectors)->Unit(benchmark::kMillisecond);

} // namespace
