/*
 * Checks the separation, alignment and cohesion behaviours against hand-worked vectors and against
 * a plain reference computation. The fixture gives all three behaviours one sense unit and one
 * maximum distance, so a test steers them together by changing that value. Tests move bodies
 * directly, then let a behaviour think once and read back the acceleration it stored for the
 * entity. A longer run moves a changing flock and demands bit-identical results from the
 * reference, and a last test covers the squared distance limit on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "entity/EntityInstance.h"
#include "math/Rotation.h"
#include "math/Vector.h"
#include "sense/DefaultSenseReceiverUnit.h"
#include "sense/SenseManager.h"
#include "sense/Trigger.h"
#include "steering/Flocking.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/SteeringWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// A flock whose members all sense each other (and themselves): the entity
// under test at the origin, facing +z, and its flock mates.
struct SteeringFlockingTest : ::testing::Test, gametest::SteeringWorld {
    SteeringFlockingTest()
    {
        addFlock();
        separation = add<SeperationModul>(u"separation");
        alignment = add<AlignmentModul>(u"alignment");
        cohesion = add<CohesionModul>(u"cohesion");
        // Each behaviour gets the address of maxDistance, not its value, so a test that later
        // writes maxDistance.value changes all three at their next think.
        for (FlockingBehaviour* b : behaviours()) {
            b->setSenseUnit(flock);
            b->setMaxDistance(&maxDistance);
        }
    }
    std::vector<FlockingBehaviour*> behaviours() { return {separation, alignment, cohesion}; }
    // The flock: the entity, then a mate at each position.
    EntityInstance* makeFlock(const std::vector<CVector3>& mates)
    {
        // The entity under test is returned but not put in members, so members[0] is the first
        // mate in the list.
        EntityInstance* self = spawnFlockMember(CVector3(0, 0, 0));
        for (const CVector3& at : mates)
            members.push_back(spawnFlockMember(at));
        return self;
    }
    void face(Entity* entity, const CVector3& direction)
    {
        bodyOf(entity)->rotation.angles = directionToEulerAngles(direction);
    }
    CVector3 result(FlockingBehaviour* b, EntityInstance* self)
    {
        // getValue hands back what the last think stored, so reading without thinking first would
        // show an older result.
        b->think(self, 0.1);
        return b->getValue(self);
    }

    SeperationModul* separation;
    AlignmentModul* alignment;
    CohesionModul* cohesion;
    gametest::FixedValue<float> maxDistance{1};
    std::vector<EntityInstance*> members;
};

TEST_F(SteeringFlockingTest, SeparationPushesAwayByTheInverseDistance)
{
    EntityInstance* self = makeFlock({{0.5f, 0, 0}});
    // The entity senses itself as well: it is left out.
    ASSERT_EQ(flock->getSensedEntities(self).size(), 2u);
    // The flat row at height 3 shows that the height is dropped before the distance is measured:
    // in full the mate is about 3.04 away and out of reach, flat it is 0.5 away and counts. In the
    // last row dropping the height leaves a zero offset, which has no direction, so the push is
    // zero.
    const struct {
        const char* what;
        CVector3 mate;
        float maxDistance;
        bool flat;
        CVector3 expected;
    } cases[] = {
        {"0.5 along +x", {0.5f, 0, 0}, 1, true, {-2, 0, 0}},
        {"0.25 along +x", {0.25f, 0, 0}, 1, true, {-4, 0, 0}},
        {"exactly at MaxDistance counts", {0, 0, 2}, 2, true, {0, 0, -0.5f}},
        {"beyond MaxDistance does not", {0, 0, 2.01f}, 2, true, {0, 0, 0}},
        {"flat leaves the height out", {0.5f, 3, 0}, 1, true, {-2, 0, 0}},
        {"not flat: the height counts", {0, 0.5f, 0}, 1, false, {0, -2, 0}},
        {"at the entity's own place it is left out", {0, 0, 0}, 1, true, {0, 0, 0}},
        {"straight above when flat: no way away", {0, 0.5f, 0}, 1, true, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bodyOf(members[0])->position = c.mate;
        maxDistance.value = c.maxDistance;
        separation->setFlat(c.flat);
        gametest::expectNear(result(separation, self), c.expected, 1e-5f);
    }
    // The force scale multiplies the finished push: -2 times 3 gives -6.
    gametest::FixedValue<float> scale{3};
    separation->setForceScal(&scale);
    separation->setFlat(true);
    maxDistance.value = 1;
    bodyOf(members[0])->position = CVector3(0.5f, 0, 0);
    gametest::expectNear(result(separation, self), CVector3(-6, 0, 0));
}

// A neighbour placed again between two thinks counts at its new place in
// the second, whichever of the game's paths placed it.
TEST_F(SteeringFlockingTest, ANeighbourPlacedBetweenThinksCountsWhereItIsNow)
{
    EntityInstance* self = makeFlock({{0.5f, 0, 0}});
    Entity* mate = members[0];
    // This first think gives any remembered position a chance to settle at 0.5; the rows below
    // would then still show -2 if it were reused.
    gametest::expectNear(result(separation, self), CVector3(-2, 0, 0), 1e-5f);
    const struct {
        const char* what;
        // A plain function pointer can't hold a capturing lambda, so the fixture is passed in as
        // an argument.
        void (*place)(SteeringFlockingTest&, Entity*, const CVector3&);
        CVector3 at, away, towards;
    } cases[] = {
        {"the entity", [](SteeringFlockingTest&, Entity* e, const CVector3& at) { e->ei_setPosition(at); },
         {0.25f, 0, 0}, {-4, 0, 0}, {1, 0, 0}},
        {"its movement module",
         [](SteeringFlockingTest& t, Entity* e, const CVector3& at) {
             t.movement->setPosition(static_cast<EntityInstance*>(e), at);
         },
         {0, 0, 0.5f}, {0, 0, -2}, {0, 0, 1}},
        {"its world object", [](SteeringFlockingTest&, Entity* e, const CVector3& at) { e->getEntity()->setPosition(at); },
         {0, 0, -0.25f}, {0, 0, 4}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.place(*this, mate, c.at);
        // Separation depends on the distance and cohesion just on the direction, so the pair
        // checks both. With the mate at z = -0.25 the push is 1 / 0.25 = 4 along +z, while
        // cohesion stays a unit vector along -z.
        gametest::expectNear(result(separation, self), c.away, 1e-5f);
        gametest::expectNear(result(cohesion, self), c.towards, 1e-5f);
    }
}

TEST_F(SteeringFlockingTest, AlignmentTurnsTowardsTheMeanHeading)
{
    // With a reach of 2 the first two mates count, and the third, at 3, does not. The mean heading
    // (0.5, 0, 0.5) less the entity's own (1, 0, 0) gives (-0.5, 0, 0.5).
    EntityInstance* self = makeFlock({{1, 0, 0}, {0, 0, 1}, {0, 0, 3}});
    maxDistance.value = 2;
    face(self, CVector3(1, 0, 0));
    face(members[0], CVector3(1, 0, 0));
    face(members[1], CVector3(0, 0, 1));
    // Out of reach: its heading does not count.
    face(members[2], CVector3(-1, 0, 0));
    gametest::expectNear(result(alignment, self), CVector3(-0.5f, 0, 0.5f), 1e-5f);

    // The difference is divided by the time to target, so 2 halves it.
    gametest::FixedValue<float> time{2};
    alignment->setTimeToTarget(&time);
    gametest::expectNear(result(alignment, self), CVector3(-0.25f, 0, 0.25f), 1e-5f);
    // Alignment ignores the force scale: the result is the same as before it was set.
    gametest::FixedValue<float> scale{7};
    alignment->setForceScal(&scale);
    gametest::expectNear(result(alignment, self), CVector3(-0.25f, 0, 0.25f), 1e-5f);
    // A time of zero must yield a zero vector and not a division by zero.
    time.value = 0;
    gametest::expectNear(result(alignment, self), CVector3(0, 0, 0));
}

TEST_F(SteeringFlockingTest, CohesionSeeksTheCentre)
{
    // The mates at 2 and 4 are within reach and have their centre at (3, 0, 0); the one at 9 is
    // out. The entity is at rest, so the result is the unit direction to the centre, however far
    // off it is.
    EntityInstance* self = makeFlock({{2, 0, 0}, {4, 0, 0}, {0, 0, -9}});
    maxDistance.value = 5;
    gametest::expectNear(result(cohesion, self), CVector3(1, 0, 0), 1e-5f);
    gametest::FixedValue<float> scale{7};
    cohesion->setForceScal(&scale);
    gametest::expectNear(result(cohesion, self), CVector3(1, 0, 0), 1e-5f);

    // The centre with its height, the direction flat; Speed and time.
    bodyOf(members[0])->position = CVector3(0, 4, 2);
    bodyOf(members[1])->position = CVector3(0, 2, 4);
    // The centre is (0, 3, 3). Flat, the direction is (0, 0, 1) and the wanted velocity at speed 3
    // is (0, 0, 3); less (1, 1, 0) and over a time of 2 that is (-0.5, -0.5, 1.5). The entity's
    // own vertical velocity is still braked.
    bodyOf(self)->velocity = CVector3(1, 1, 0);
    gametest::FixedValue<float> speed{3}, time{2};
    cohesion->setSpeed(&speed);
    cohesion->setTimeToTarget(&time);
    gametest::expectNear(result(cohesion, self), CVector3(-0.5f, -0.5f, 1.5f), 1e-5f);
    cohesion->setFlat(false);
    // Not flat, the offset (0, 3, 3) has length sqrt(18), so s, about 0.707, is both its y and its
    // z part once normalized.
    const float s = 3 / std::sqrt(18.0f);
    gametest::expectNear(result(cohesion, self), CVector3(-0.5f, (3 * s - 1) / 2, (3 * s) / 2), 1e-5f);
}

TEST_F(SteeringFlockingTest, NoNeighboursOrNoSenseUnitGiveZero)
{
    EntityInstance* self = makeFlock({{0, 0, 5}});
    // Velocity and heading are non-zero so that a formula run without neighbours would show:
    // cohesion, for one, would brake the entity.
    bodyOf(self)->velocity = CVector3(1, 2, 3);
    face(self, CVector3(1, 0, 0));
    for (FlockingBehaviour* b : behaviours()) {
        SCOPED_TRACE(toUtf8(b->getClassName()));
        // The stored value is spoiled first, so a zero afterwards must have been written by think.
        b->setAcceleration(self, CVector3(9, 9, 9));
        gametest::expectNear(result(b, self), CVector3(0, 0, 0));
    }
    // Within reach but no sense unit.
    maxDistance.value = 10;
    // The mate at 5 is now inside the reach of 10, which leaves the missing sense unit as the only
    // cause of a zero.
    for (FlockingBehaviour* b : behaviours()) {
        SCOPED_TRACE(toUtf8(b->getClassName()));
        b->setSenseUnit(nullptr);
        b->setAcceleration(self, CVector3(9, 9, 9));
        gametest::expectNear(result(b, self), CVector3(0, 0, 0));
    }
}

// The three results formed as the behaviours describe them, each neighbour
// found through its record's connection and trigger at every walk.
struct PlainFlocking {
    CVector3 separation, alignment, cohesion;
};

// Sums in the order of the sensed records and keeps to one fixed sequence of float operations,
// since the caller compares bits: dividing by d * d instead of twice by d could round differently.
// The two flags are separate because separation may measure in full while the other two measure
// flat.
PlainFlocking plainFlocking(DefaultSenseReceiverUnit* unit, EntityInstance* self, float maxDistance,
                            bool separationFlat, bool flat)
{
    const CVector3 p = self->getEntity()->getPosition();
    CVector3 push(0, 0, 0), headings(0, 0, 0), centre(0, 0, 0);
    int count = 0;
    for (const auto& [key, record] : unit->getSensedEntities(self)) {
        QelGraph::Trigger* trigger = record.connection ? record.connection->getTrigger() : nullptr;
        Entity* other = trigger ? trigger->getEntity() : nullptr;
        if (!other || other == self)
            continue;
        const CVector3 at = other->ei_getPosition();
        CVector3 offset = p - at;
        if (separationFlat)
            offset.y = 0;
        float d = offset.length();
        // The lower bound keeps the division away from zero. A neighbour at the entity's own place
        // is left out here, yet it still counts for alignment and cohesion below.
        if (d <= maxDistance && d >= QEL_NORMALIZE_EPSILON)
            push += (offset / d) / d;
        offset = p - at;
        if (flat)
            offset.y = 0;
        d = offset.length();
        if (d <= maxDistance) {
            ++count;
            headings += other->getDirection();
            centre += at;
        }
    }
    PlainFlocking r;
    // The factors and divisors of 1.0f here and below take the place of scale, speed and time to
    // target, which the comparing test leaves unset.
    r.separation = push * 1.0f;
    CVector3 difference(0, 0, 0);
    if (count > 0)
        difference = headings / static_cast<float>(count) - self->getDirection();
    r.alignment = difference / 1.0f;
    if (count > 0) {
        CVector3 d = centre / static_cast<float>(count) - self->getEntity()->getPosition();
        if (flat)
            d.y = 0;
        d.normalize();
        r.cohesion = (d * 1.0f - self->getEntity()->getVelocity()) / 1.0f;
    }
    return r;
}

// Stricter than comparing values: 0.0f and -0.0f count as different.
bool sameBits(const CVector3& a, const CVector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(SteeringFlockingTest, ManyTicksWithMembersGoingAndComingMatchThePlainForm)
{
    maxDistance.value = 2.5f;
    separation->setFlat(false);
    callStrength.value = 0.6f; // sensed within about 5
    std::vector<EntityInstance*> flockOf;
    // A grid four wide, each place swaying with the tick. Place 5 at tick 0 is (1 + sin 5, 0.6, 1
    // + cos 5).
    const auto place = [&](int i, int tick) {
        const float t = 0.13f * static_cast<float>(tick);
        return CVector3(static_cast<float>(i % 4) + std::sin(t + static_cast<float>(i)),
                        0.3f * static_cast<float>(i % 3), static_cast<float>(i / 4) + std::cos(1.7f * t + static_cast<float>(i)));
    };
    for (int i = 0; i < 12; ++i)
        flockOf.push_back(spawnFlockMember(place(i, 0)));
    // One member also leaves a lasting trigger, which outlives it.
    qel_refptr<QelGraph::Trigger> lasting =
        server->getSenseManager()->emitTrigger(flockTriggers, flockOf[5], nullptr, 0.6f, place(5, 0), -1);
    // The pointer is only compared by address once its spawned entry is gone, as that may have
    // been the last reference. Erasing from flockOf shifts later members down one index, so they
    // take over their predecessors' places at the next tick.
    const auto leave = [&](EntityInstance* member) {
        member->destroy();
        member->setEntityState(esNone);
        for (auto it = spawned.begin(); it != spawned.end(); ++it)
            if (it->get() == member) {
                spawned.erase(it);
                break;
            }
        flockOf.erase(std::find(flockOf.begin(), flockOf.end(), member));
    };
    int compared = 0;
    for (int tick = 0; tick < 40; ++tick) {
        for (size_t i = 0; i < flockOf.size(); ++i) {
            bodyOf(flockOf[i])->position = place(static_cast<int>(i), tick);
            bodyOf(flockOf[i])->velocity = CVector3(0.1f * static_cast<float>(i), 0, 0.05f * static_cast<float>(tick));
            bodyOf(flockOf[i])->rotation.angles = CVector3(0, static_cast<float>((tick * 23 + static_cast<int>(i) * 41) % 360), 0);
        }
        // The loop variable hides the fixture's method of the same name, hence this->. Members
        // leave and join after this step and before the thinks, so the behaviours meet a flock
        // that has changed since the world last ticked.
        this->tick(0.1);
        if (tick == 10)
            leave(flockOf[5]); // the one with the lasting trigger
        if (tick == 20)
            leave(flockOf[0]);
        // The size is read before the push, so the newcomer gets the next free place: 11 at tick
        // 15, after one member has left.
        if (tick == 15 || tick == 25)
            flockOf.push_back(spawnFlockMember(place(static_cast<int>(flockOf.size()), tick)));
        for (EntityInstance* self : flockOf) {
            for (FlockingBehaviour* b : behaviours())
                b->think(self, 0.1);
            const PlainFlocking plain = plainFlocking(flock, self, maxDistance.value, false, true);
            SCOPED_TRACE(tick);
            EXPECT_TRUE(sameBits(separation->getValue(self), plain.separation));
            EXPECT_TRUE(sameBits(alignment->getValue(self), plain.alignment));
            EXPECT_TRUE(sameBits(cohesion->getValue(self), plain.cohesion));
            // Counts only comparisons where both vectors hold something, so that matching zeros
            // can't carry the test. There are 470 comparisons in all.
            compared += !sameBits(plain.separation, CVector3(0, 0, 0)) && !sameBits(plain.cohesion, CVector3(0, 0, 0));
        }
    }
    // Most walkers had neighbours at most ticks.
    EXPECT_GT(compared, 300);
}

// squaredLimit must give a bound s for which x <= s holds exactly when sqrt(x) <= limit, so that
// callers can skip the root without changing a single answer.
TEST(FlockingDistanceTest, TheSquaredLimitAnswersAsTheRootWould)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The awkward limits: 1e-30 and 1e-23 square to zero, 3e19 and the maximum overflow to
    // infinity, and -1 squares to 1 although no root is that small. Nothing compares as within
    // NaN.
    const float limits[] = {0.0f, -0.0f, 1e-30f, 1e-23f, 0.1f, 1.0f, 2.1f, 2.5f, 3.0f, 7.3f,
                            1e5f, 1.8446743e19f, 3e19f, std::numeric_limits<float>::max(), inf, -1.0f, nan};
    for (float limit : limits) {
        SCOPED_TRACE(limit);
        const float s = squaredLimit(limit);
        // Every float near the square, and the specials.
        std::vector<float> xs = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 1.0f, inf, nan,
                                 std::numeric_limits<float>::max()};
        // Where the square is not finite the walk starts at the largest float; one step up then
        // reaches infinity and stays there.
        float below = std::isfinite(limit * limit) ? limit * limit : std::numeric_limits<float>::max();
        float above = below;
        for (int i = 0; i < 64; ++i) {
            xs.push_back(below);
            xs.push_back(above);
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, inf);
        }
        for (float x : xs)
            EXPECT_EQ(std::sqrt(x) <= limit, x <= s) << "x = " << x;
    }
}

} // namespace
