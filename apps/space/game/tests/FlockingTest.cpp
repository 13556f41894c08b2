#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "entity/EntityInstance.h"
#include "math/Rotation.h"
#include "math/Vector.h"
#include "sense/DefaultSenseReceiverUnit.h"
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
        for (FlockingBehaviour* b : behaviours()) {
            b->setSenseUnit(flock);
            b->setMaxDistance(&maxDistance);
        }
    }
    std::vector<FlockingBehaviour*> behaviours() { return {separation, alignment, cohesion}; }
    // The flock: the entity, then a mate at each position.
    EntityInstance* makeFlock(const std::vector<CVector3>& mates)
    {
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
    gametest::FixedValue<float> scale{3};
    separation->setForceScal(&scale);
    separation->setFlat(true);
    maxDistance.value = 1;
    bodyOf(members[0])->position = CVector3(0.5f, 0, 0);
    gametest::expectNear(result(separation, self), CVector3(-6, 0, 0));
}

TEST_F(SteeringFlockingTest, AlignmentTurnsTowardsTheMeanHeading)
{
    EntityInstance* self = makeFlock({{1, 0, 0}, {0, 0, 1}, {0, 0, 3}});
    maxDistance.value = 2;
    face(self, CVector3(1, 0, 0));
    face(members[0], CVector3(1, 0, 0));
    face(members[1], CVector3(0, 0, 1));
    // Out of reach: its heading does not count.
    face(members[2], CVector3(-1, 0, 0));
    gametest::expectNear(result(alignment, self), CVector3(-0.5f, 0, 0.5f), 1e-5f);

    gametest::FixedValue<float> time{2};
    alignment->setTimeToTarget(&time);
    gametest::expectNear(result(alignment, self), CVector3(-0.25f, 0, 0.25f), 1e-5f);
    gametest::FixedValue<float> scale{7};
    alignment->setForceScal(&scale);
    gametest::expectNear(result(alignment, self), CVector3(-0.25f, 0, 0.25f), 1e-5f);
    time.value = 0;
    gametest::expectNear(result(alignment, self), CVector3(0, 0, 0));
}

TEST_F(SteeringFlockingTest, CohesionSeeksTheCentre)
{
    EntityInstance* self = makeFlock({{2, 0, 0}, {4, 0, 0}, {0, 0, -9}});
    maxDistance.value = 5;
    gametest::expectNear(result(cohesion, self), CVector3(1, 0, 0), 1e-5f);
    gametest::FixedValue<float> scale{7};
    cohesion->setForceScal(&scale);
    gametest::expectNear(result(cohesion, self), CVector3(1, 0, 0), 1e-5f);

    // The centre with its height, the direction flat; Speed and time.
    bodyOf(members[0])->position = CVector3(0, 4, 2);
    bodyOf(members[1])->position = CVector3(0, 2, 4);
    bodyOf(self)->velocity = CVector3(1, 1, 0);
    gametest::FixedValue<float> speed{3}, time{2};
    cohesion->setSpeed(&speed);
    cohesion->setTimeToTarget(&time);
    gametest::expectNear(result(cohesion, self), CVector3(-0.5f, -0.5f, 1.5f), 1e-5f);
    cohesion->setFlat(false);
    const float s = 3 / std::sqrt(18.0f);
    gametest::expectNear(result(cohesion, self), CVector3(-0.5f, (3 * s - 1) / 2, (3 * s) / 2), 1e-5f);
}

TEST_F(SteeringFlockingTest, NoNeighboursOrNoSenseUnitGiveZero)
{
    EntityInstance* self = makeFlock({{0, 0, 5}});
    bodyOf(self)->velocity = CVector3(1, 2, 3);
    face(self, CVector3(1, 0, 0));
    for (FlockingBehaviour* b : behaviours()) {
        SCOPED_TRACE(toUtf8(b->getClassName()));
        b->setAcceleration(self, CVector3(9, 9, 9));
        gametest::expectNear(result(b, self), CVector3(0, 0, 0));
    }
    // Within reach but no sense unit.
    maxDistance.value = 10;
    for (FlockingBehaviour* b : behaviours()) {
        SCOPED_TRACE(toUtf8(b->getClassName()));
        b->setSenseUnit(nullptr);
        b->setAcceleration(self, CVector3(9, 9, 9));
        gametest::expectNear(result(b, self), CVector3(0, 0, 0));
    }
}

} // namespace
