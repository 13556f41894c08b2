// The day and the sun of the manager: the clock of the scene world's sky,
// the fixed answers without one, and the sun ray.
#include <gtest/gtest.h>

#include <cmath>

#include "manager/LocalEntityManager.h"
#include "scenegraph/Light.h"
#include "sky/Sky.h"
#include "sky/WorldSky.h"
#include "support/ManagerFixture.h"

using QelGame::LocalEntity;
using scenetest::TestBall;

namespace {

struct WorldClock : ::testing::Test, sessiontest::ManagerFixture {
    ~WorldClock() override { scene.world.setSky(nullptr); }
    CSkyClass* addSky()
    {
        CWorldSkyOfSky* sky = createWorldSky(&scene.world);
        return sky ? sky->getSkyClass() : nullptr;
    }
    // An entity shown by a ball of the radius at the position.
    LocalEntity* ball(const CVector3& position, float radius)
    {
        LocalEntity* e = entity();
        CGroup* node = group(u"Ball");
        scene.child<TestBall>(node, CVector3(0, 0, 0), radius);
        e->setStaticModel(node);
        e->setPosition(position);
        return e;
    }
};

TEST_F(WorldClock, WithoutASkyTheAnswersAreFixed)
{
    manager->setDayTime(30000);
    manager->setCurrentDay(12);
    EXPECT_EQ(manager->getSky(), nullptr);
    EXPECT_EQ(manager->getDayTime(), 12.0); // seconds, not noon
    EXPECT_EQ(manager->getCurrentDay(), 0);
    EXPECT_DOUBLE_EQ(manager->getDayTimeFactor(0.5), 30.0);
    EXPECT_EQ(manager->getSunDirection(), CVector3(0, 1, 0));
    ball(CVector3(0, 10, 0), 1); // nothing is asked of the world
    EXPECT_EQ(manager->getSunVisibility(nullptr, CVector3(0, 0, 0), 0), 1.0f);
}

TEST_F(WorldClock, TheSkyKeepsTheDayItsSpeedAndTheSun)
{
    CSkyClass* sky = addSky();
    ASSERT_NE(sky, nullptr);
    ASSERT_EQ(manager->getSky(), sky);
    EXPECT_EQ(manager->getDayTime(), sky->getTimeOfDay());
    manager->setDayTime(30000);
    manager->setCurrentDay(200);
    EXPECT_EQ(manager->getDayTime(), 30000.0);
    EXPECT_EQ(sky->getTimeOfDay(), 30000.0);
    EXPECT_EQ(manager->getCurrentDay(), 200);
    manager->setDayTime(NAN); // ignored
    EXPECT_EQ(manager->getDayTime(), 30000.0);

    sky->setTimeScale(2.5);
    EXPECT_DOUBLE_EQ(manager->getDayTimeFactor(0.1), 15.0);
    // The sky's clock runs by the same factor.
    sky->think(0.1);
    EXPECT_NEAR(manager->getDayTime(), 30015.0, 1e-6);

    sky->setSun(2.0f, 0.5f, 0.3f);
    const CVector3 d = manager->getSunDirection();
    EXPECT_NEAR(d.x, 4 * std::cos(0.3f) * std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(d.y, 4 * std::sin(0.3f), 1e-5f);
    EXPECT_NEAR(d.z, 4 * std::cos(0.3f) * std::sin(0.5f), 1e-5f);
}

TEST_F(WorldClock, AHitBelow511Point5HidesTheSun)
{
    CSkyClass* sky = addSky();
    ASSERT_NE(sky, nullptr);
    sky->setSun(2.0f, 0.0f, 1.5707964f); // straight up
    const float light = sky->getSunIntensity();
    ASSERT_GE(light, 0.01f);
    const CVector3 at(0.5f, 0, 0.5f);
    struct Case {
        float surface; // where the ray meets the ball
        float expected;
    };
    const Case cases[] = {{511.0f, 0.0f}, {511.6f, light}, {512.5f, light}};
    for (const Case& c : cases) {
        LocalEntity* b = ball(at + CVector3(0, c.surface + 1, 0), 1);
        EXPECT_EQ(manager->getSunVisibility(nullptr, at, 0), c.expected) << c.surface;
        // The offset counts in steps of the direction's length 4.
        EXPECT_EQ(manager->getSunVisibility(nullptr, at - CVector3(0, 4, 0), 1), c.expected) << c.surface;
        // The entity the ray starts from does not hide the sun.
        EXPECT_EQ(manager->getSunVisibility(b, at, 0), light) << c.surface;
        b->Destroy();
    }
}

TEST_F(WorldClock, ASunLightBelowAHundredthGivesNoVisibility)
{
    auto* sun = new CLight(nullptr, &scene.world);
    sun->setGroup(scene.main);
    scene.world.setSunLight(sun);
    CSkyClass* sky = addSky();
    ASSERT_NE(sky, nullptr);
    sky->setSun(2.0f, 0.0f, 0.0f); // on the horizon: daylight 0.5, no sun light
    ASSERT_LT(sky->getSunIntensity(), 0.01f);
    EXPECT_EQ(manager->getSunVisibility(nullptr, CVector3(0, 0, 0), 0), 0.0f);
    scene.world.setSunLight(nullptr);
}

} // namespace
