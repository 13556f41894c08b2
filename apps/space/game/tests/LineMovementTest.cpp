/*
 * Drives a line movement module by hand and checks what it does to a bullet. A test sets the
 * velocity or links inputs, calls think() with a tick length, then compares the velocity, the
 * position and rays recorded by the fake net, and the outputs that fired. The fixture holds the
 * bullet, its class and module, the firing log and the net that these checks share. Since think()
 * moves the bullet and can change its velocity, later steps in a test start from what earlier ones
 * left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "math/Box.h"
#include "math/Rotation.h"
#include "modul/Value.h"
#include "movement/LineMovementModul.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"

using namespace QelGame;
using gametest::FixedValue;
using gametest::expectNear;

namespace {

struct LineMovementTest : ::testing::Test, gametest::GameFixture {
    LineMovementTest()
    {
        cls = makeClass(u"Bullets");
        line = new LineMovementModul(cls);
        line->setName(u"line");
        cls->registerModul(line);
        // The module is named and registered before the class is compiled, and the bullet is made
        // from the finished class after that.
        cls->compile();
        outputs.watch(line->getHitEvent(), line, "hit");
        outputs.watch(line->getSelfHitEvent(), line, "selfhit");
        bullet = makePlacedEntity(cls, CVector3(0, 0, 0));
        bullet->setEntityState(esWorld);
    }
    entitytest::RecordingNetEntity* net() { return netOf(bullet); }

    // Bound while members are initialised, which is after the GameFixture base is constructed, so
    // NetHolder::net must be set by then.
    entitytest::RecordingNetSystem& netSystem = *NetHolder::net;
    EntityClass* cls;
    LineMovementModul* line;
    gametest::FiringLog outputs;
    entitytest::TestEntity* bullet;
};

TEST_F(LineMovementTest, CreationSetsMoveTypeZeroAndTheStartVelocity)
{
    line->setStartDirection(bullet, CVector3(0, 0, 1));
    net()->moveTypes.clear(); // entering the world made it once
    line->createEntity(bullet);
    ASSERT_EQ(net()->moveTypes.size(), 1u);
    EXPECT_EQ(net()->moveTypes[0].type, 0);
    // With no speed source linked the speed is 4: (0, 0, 1) * 4 = (0, 0, 4).
    EXPECT_EQ(line->getVelocity(bullet), CVector3(0, 0, 4));

    // A linked direction wins over the start direction.
    FixedValue<CVector3> direction(CVector3(1, 0, 0));
    FixedValue<float> speed(10);
    line->setDirectionInput(&direction);
    line->setSpeedSource(&speed);
    line->createEntity(bullet);
    EXPECT_EQ(line->getVelocity(bullet), CVector3(10, 0, 0));
}

TEST_F(LineMovementTest, GravityModesChangeTheVelocity)
{
    struct Case {
        int mode;
        CVector3 expected;
    };
    netSystem.gravity = CVector3(0, -20, 0);
    // One tick of 0.1 adds gravity * 0.1. Mode 1 takes the net's gravity, -20 * 0.1 = -2; mode 2
    // takes the module's own, -9.81 * 0.1 = -0.981. Mode 0 and the unknown mode 7 leave the
    // velocity alone.
    const Case cases[] = {
        {0, CVector3(1, 0, 0)},
        {1, CVector3(1, -2, 0)},
        {2, CVector3(1, -0.981f, 0)}, // no gravity input: (0, -9.81, 0)
        {7, CVector3(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        line->setMode(c.mode);
        // think() writes the new velocity back, so without this reset the -2 of mode 1 would carry
        // over into the mode 2 case.
        line->setVelocity(bullet, CVector3(1, 0, 0));
        line->think(bullet, 0.1);
        expectNear(line->getVelocity(bullet), c.expected);
    }
}

TEST_F(LineMovementTest, HomingTurnsByTheTurnRateTimesTheTick)
{
    line->setMode(LineMovementModul::modeHoming);
    FixedValue<CVector3> target(CVector3(0, 10, 0));
    line->setTargetInput(&target);
    line->setVelocity(bullet, CVector3(4, 0, 0));
    line->think(bullet, 0.1);
    // The flight direction (1, 0, 0) is blended with the direction to the target (0, 1, 0) by 0.2
    // * 0.1 = 0.02, giving (0.98, 0.02, 0). Normalizing before multiplying by 4 keeps the speed;
    // unnormalized it would fall to about 3.92.
    CVector3 expected(0.98f, 0.02f, 0);
    expected.normalize();
    expectNear(line->getVelocity(bullet), expected * 4.0f);
}

TEST_F(LineMovementTest, WithoutHitItFliesToTheTicksEndAndFiresNothing)
{
    line->setVelocity(bullet, CVector3(0, 0, 10));
    line->think(bullet, 0.5);
    ASSERT_EQ(netSystem.rays.size(), 1u);
    expectNear(netSystem.rays[0].direction, CVector3(0, 0, 1));
    // The ray covers just this tick's way: speed 10 * 0.5 = 5.
    EXPECT_FLOAT_EQ(netSystem.rays[0].length, 5);
    expectNear(net()->position, CVector3(0, 0, 5));
    EXPECT_TRUE(outputs.firings.empty());

    // Standing still: a zero direction and length 0, and no hit.
    line->setVelocity(bullet, CVector3(0, 0, 0));
    line->think(bullet, 0.5);
    // A ray is recorded even without movement. Its direction has to be exactly zero, so a zero
    // velocity must not be divided by its length.
    EXPECT_EQ(netSystem.rays[1].direction, CVector3(0, 0, 0));
    EXPECT_EQ(netSystem.rays[1].length, 0);
    EXPECT_TRUE(outputs.firings.empty());
}

TEST_F(LineMovementTest, AHitStopsAtTheHitAndFiresBothOutputs)
{
    entitytest::TestEntity* wall = makePlacedEntity(cls, CVector3(0, 0, 3));
    // The ray result names a net entity; the user data leads from it back to the game entity that
    // the outputs carry as p1.
    net()->setUserData(bullet);
    netOf(wall)->setUserData(wall);
    entitytest::TestEntity* shooter = makePlacedEntity(cls, CVector3(0, 0, -1));
    line->setIgnoredEntity(bullet, shooter);
    netSystem.hitRay = [&](const CVector3&, const CVector3&, float, NetRayResult& result) {
        // 3 is less than the tick's way of 5, so this counts as a hit and the bullet ends at z = 3
        // instead of 5.
        result.distance = 3;
        result.entity = netOf(wall);
        result.position = CVector3(0, 0, 3);
        result.normal = CVector3(0, 0, -1);
    };
    line->setVelocity(bullet, CVector3(0, 0, 10));
    line->think(bullet, 0.5);
    ASSERT_EQ(netSystem.rays.size(), 1u);
    ASSERT_EQ(netSystem.rays[0].control.ignoredCount, 1);
    EXPECT_EQ(netSystem.rays[0].control.ignored[0], netOf(shooter));
    EXPECT_EQ(net()->position, CVector3(0, 0, 3));
    ASSERT_EQ(outputs.names(), (std::vector<std::string>{"hit", "selfhit"}));
    EXPECT_EQ(outputs.firings[0].p1, wall);
    EXPECT_EQ(outputs.firings[1].p1, wall);

    // Something beyond the tick's way is no hit.
    outputs.firings.clear();
    // 6 is more than the way of 5, so the result is dropped. The bullet goes on from z = 3 by 5 to
    // z = 8, which also shows that the earlier hit left its velocity unchanged.
    netSystem.hitRay = [&](const CVector3&, const CVector3&, float, NetRayResult& result) { result.distance = 6; };
    line->think(bullet, 0.5);
    EXPECT_TRUE(outputs.firings.empty());
    EXPECT_EQ(net()->position, CVector3(0, 0, 8));
}

TEST_F(LineMovementTest, FacingTheVelocity)
{
    line->setFaceDirection(1);
    line->setVelocity(bullet, CVector3(1, 0, 0));
    line->think(bullet, 0.1);
    EXPECT_EQ(net()->rotation.angles, directionToEulerAngles(CVector3(1, 0, 0)));
    EXPECT_FALSE(net()->rotation.flag);
    EXPECT_EQ(net()->rotation.number, 0);
}

TEST_F(LineMovementTest, AFixedObjectOfTypeOneHasTheSmallBox)
{
    EntityClass* placed = makeClass(u"Placed");
    // This module is not registered with the class, so placing the object records no move type,
    // and the single entry checked below comes from the direct createEntity() call.
    qel_refptr<FixedMovementModul> fixed(new FixedMovementModul(placed));
    entitytest::TestEntity* object = makePlacedEntity(placed, CVector3(0, 0, 0));
    EXPECT_EQ(fixed->getBoundingBox(object), CBox(-16, -16, -16, 16, 16, 16));
    // The type is set before createEntity(), which passes it on as the move type. It also swaps
    // the box from 32 units wide around the origin to a 0.25 cube with one corner there.
    fixed->setType(FixedMovementModul::typeVoxelObject);
    fixed->createEntity(object);
    ASSERT_EQ(netOf(object)->moveTypes.size(), 1u);
    EXPECT_EQ(netOf(object)->moveTypes[0].type, 1);
    EXPECT_EQ(fixed->getBoundingBox(object), CBox(0, 0, 0, 0.25f, 0.25f, 0.25f));
}

} // namespace
