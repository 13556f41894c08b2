// Flocking benchmark: one tick of the flocking behaviours for 1,000 walkers
// on a 40 x 25 grid of spacing 1. Each senses the walkers within 2.5 (about
// twenty) and flocks with those within MaxDistance 2.1 (twelve inside the
// grid, about eleven on average).
//   ours   SeperationModul, AlignmentModul and CohesionModul think for every
//          walker (the sense unit's record walked with an SRU_Iterator, the
//          headings read through the entities, the positions through them
//          once a tick and then kept: the tick starts as the server's does,
//          telling that world objects may have moved)
//   ref    a flat loop over std::vector records of position, velocity and
//          heading with each walker's sensed candidates as indexes: for every
//          walker the three behaviours one after the other, each walking the
//          candidates with its own distance tests and sums, as the three
//          modules each gather their neighbours at their own think
//   reads  the reads alone that the three thinks make through the game's
//          objects: for each walker three walks of its sense record, each
//          reading every sensed walker's kept position, and in the second
//          the heading of those within MaxDistance (reads_ns,
//          ratio_reads: what the aim would be with the behaviours' work
//          free and every read kept at its think)
//   frame  the three thinks for every walker with MaxDistance 0, so that
//          no candidate is a neighbour: what each think does whatever its
//          neighbours (its frame, the sense record's walk, every
//          candidate's position read and tested, the result written), the
//          behaviours' sums and the neighbours' headings free (frame_ns,
//          ratio_frame: the most the aim could be while each think keeps
//          its own walk)
//   fused  the same three sums from one walk of the candidates a walker (a
//          cost unit, ratio_fused: the behaviours are separate modules that
//          think at their own turns, so the game cannot share one walk)
// The set-up checks that all give the same three results for every walker.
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
#include "server/EntityPositionIndex.h"
#include "steering/Flocking.h"
#include "steering/SensedOthers.h"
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

// The three sums over one walker's sensed candidates in one walk (Flat off,
// ForceScal, Speed and TimeToTarget 1).
FlatResult fusedFlocking(const std::vector<FlatWalker>& walkers, int index)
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

// Each behaviour on its own: the walk of the walker's candidates, the
// neighbour test (the squared length against the square of MaxDistance
// whose root is within it, as ours) and the behaviour's sum.
struct FlatBehaviours {
    explicit FlatBehaviours(const std::vector<FlatWalker>& walkers) : walkers(walkers) {}

    // visit(mate, offset) for every neighbour of the walker.
    template <class Visit>
    void forEachNeighbour(int index, Visit&& visit) const
    {
        const FlatWalker& self = walkers[static_cast<size_t>(index)];
        for (int other : self.sensed) {
            if (other == index)
                continue;
            const FlatWalker& mate = walkers[static_cast<size_t>(other)];
            const CVector3 offset = self.position - mate.position;
            if (offset.dotProduct(offset) <= within)
                visit(mate, offset);
        }
    }
    CVector3 separation(int index) const
    {
        CVector3 push(0, 0, 0);
        forEachNeighbour(index, [&](const FlatWalker&, const CVector3& offset) {
            const float d = std::sqrt(offset.dotProduct(offset));
            if (d >= QEL_NORMALIZE_EPSILON)
                push += (offset / d) / d;
        });
        return push;
    }
    CVector3 alignment(int index) const
    {
        CVector3 headings(0, 0, 0);
        int count = 0;
        forEachNeighbour(index, [&](const FlatWalker& mate, const CVector3&) {
            headings += mate.heading;
            ++count;
        });
        if (count == 0)
            return CVector3(0, 0, 0);
        return headings / static_cast<float>(count) - walkers[static_cast<size_t>(index)].heading;
    }
    CVector3 cohesion(int index) const
    {
        CVector3 centre(0, 0, 0);
        int count = 0;
        forEachNeighbour(index, [&](const FlatWalker& mate, const CVector3&) {
            centre += mate.position;
            ++count;
        });
        if (count == 0)
            return CVector3(0, 0, 0);
        const FlatWalker& self = walkers[static_cast<size_t>(index)];
        CVector3 d = centre / static_cast<float>(count) - self.position;
        d.normalize();
        return d - self.velocity;
    }
    FlatResult all(int index) const { return {separation(index), alignment(index), cohesion(index)}; }

    const std::vector<FlatWalker>& walkers;
    const float within = squaredLimit(kMaxDistance);
};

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

    // All ways give the same results for every walker.
    const FlatBehaviours plain(flat);
    for (size_t i = 0; i < walkers.size(); ++i) {
        for (FlockingBehaviour* b : behaviours)
            b->think(walkers[i], 0.05);
        const FlatResult results[] = {plain.all(static_cast<int>(i)), fusedFlocking(flat, static_cast<int>(i))};
        for (const FlatResult& r : results)
            if (!agrees(separation->getValue(walkers[i]), r.separation) ||
                !agrees(alignment->getValue(walkers[i]), r.alignment) ||
                !agrees(cohesion->getValue(walkers[i]), r.cohesion)) {
                state.SkipWithError("the flocking modules and the flat loops disagree");
                return;
            }
        for (int other : flat[i].sensed)
            if (other != static_cast<int>(i) &&
                (flat[i].position - flat[static_cast<size_t>(other)].position).length() <= kMaxDistance)
                neighbours += 1;
    }

    PairTimer timer;
    double fusedNs = 0, readsNs = 0, frameNs = 0;
    std::vector<FlatResult> results(walkers.size());
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            notePositionsMoved();
            for (EntityInstance* walker : walkers)
                for (FlockingBehaviour* b : behaviours)
                    b->think(walker, 0.05);
        });
        timer.ref += PairTimer::time([&] {
            for (size_t i = 0; i < flat.size(); ++i)
                results[i] = plain.all(static_cast<int>(i));
            benchmark::DoNotOptimize(results.data());
        });
        readsNs += PairTimer::time([&] {
            notePositionsMoved();
            CVector3 sum(0, 0, 0);
            for (EntityInstance* walker : walkers)
                for (int pass = 0; pass < 3; ++pass) {
                    const CVector3 at = walker->ei_getPosition();
                    forEachSensedOther(flock, walker, [&](Entity* other) {
                        const CVector3 offset = at - other->getKeptPosition();
                        sum += offset;
                        if (pass == 1 && offset.dotProduct(offset) <= plain.within)
                            sum += other->getDirection();
                    });
                }
            benchmark::DoNotOptimize(sum);
        });
        // The thinks with no neighbour within reach: the frame, the walk,
        // the reads and tests of every candidate, the result writes.
        maxDistance.value = 0;
        frameNs += PairTimer::time([&] {
            notePositionsMoved();
            for (EntityInstance* walker : walkers)
                for (FlockingBehaviour* b : behaviours)
                    b->think(walker, 0.05);
        });
        maxDistance.value = kMaxDistance;
        fusedNs += PairTimer::time([&] {
            for (size_t i = 0; i < flat.size(); ++i)
                results[i] = fusedFlocking(flat, static_cast<int>(i));
            benchmark::DoNotOptimize(results.data());
        });
    }
    timer.report(state, static_cast<double>(walkers.size()));
    state.counters["reads_ns"] = readsNs / static_cast<double>(state.iterations());
    state.counters["ratio_reads"] = readsNs > 0 ? timer.ref / readsNs : 0;
    state.counters["frame_ns"] = frameNs / static_cast<double>(state.iterations());
    state.counters["ratio_frame"] = frameNs > 0 ? timer.ref / frameNs : 0;
    state.counters["fused_ns"] = fusedNs / static_cast<double>(state.iterations());
    state.counters["ratio_fused"] = timer.ours > 0 ? fusedNs / timer.ours : 0;
    state.counters["sensed"] = sensed / static_cast<double>(walkers.size());
    state.counters["neighbours"] = neighbours / static_cast<double>(walkers.size());
}
BENCHMARK(BM_FlockingTick_vs_flat_vectors)->Unit(benchmark::kMillisecond);

} // namespace
