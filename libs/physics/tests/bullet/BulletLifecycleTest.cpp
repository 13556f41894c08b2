// Lifetimes: worlds, bodies, sensors and water created and destroyed in any
// order; touches that end because a body goes away; impact reports after
// Bullet's step; nothing may change the world inside it.
#include <algorithm>

#include "BulletFixture.h"
#include "control/ForceField.h"
#include "core/MessageBoxCapture.h"

using namespace bullettest;

namespace {

// Remembers, for each impact, whether Bullet was still stepping, and can
// destroy or create bodies while it is told.
class ImpactReceiver : public IQelPHContact {
public:
    void impact(CQelPHBody* body, int, CQelPHBody* other, int, const CVector3*, int count, float strength) override
    {
        reports.push_back(body);
        duringStep = duringStep || (world && world->isInBulletStep());
        EXPECT_EQ(count, 1);
        EXPECT_GE(strength, 0.0f);
        if (onImpact)
            onImpact(body, other);
    }
    void landed(CQelPHBody*, const CVector3&) override {}
    CQelBulletWorld* world = nullptr;
    std::vector<CQelPHBody*> reports;
    bool duringStep = false;
    std::function<void(CQelPHBody*, CQelPHBody*)> onImpact;
};

class BodyMaker : public IQelPHBodyMoved {
public:
    void bodyMoved(CQelPHBody*, const CMatrix&) override
    {
        if (!made)
            made = engine->createBody(world);
    }
    CQelPHPhysicEngine* engine = nullptr;
    CQelPHWorld* world = nullptr;
    qel_refptr<CQelPHBody> made;
};

} // namespace

using BulletLifecycle = BulletFixture;

// Every order of release: a body released while its world lives leaves
// Bullet's world, and the world's end detaches the bodies that outlive it.
// (That nothing is freed twice or kept is the address and leak sanitizers'
// part.)
TEST_F(BulletLifecycle, HundredWorldsWithBodiesSensorsAndWater)
{
    const auto detached = [](CQelBulletBody* body) { return !body->getWorld() && !body->getRigidBody(); };
    for (int round = 0; round < 100; ++round) {
        newWorld()->forceRebuild();
        const int empty = world->getDynamicsWorld()->getNumCollisionObjects();
        qel_refptr<CQelBulletBody> ground = boxBody({10, 1, 10}, {0, -2, 0}, QELPH_BODY_STATIC);
        qel_refptr<CQelBulletBody> box = boxBody({1, 1, 1}, {0, 0.2f, 0}, QELPH_BODY_IMPACTS);
        qel_refptr<CQelBulletBody> sensor = boxBody({4, 4, 4}, {0, 0, 0}, QELPH_BODY_SENSOR);
        qel_refptr<CQelPHWater> water = engine->createWater(world.get(), sensor.get());
        water->setWaterLevel(1);
        for (int i = 0; i < 10; ++i)
            world->think(0.05);
        const int full = world->getDynamicsWorld()->getNumCollisionObjects();
        ASSERT_EQ(full, empty + 3) << "round " << round;
        switch (round % 3) {
        case 0:  // world first: the bodies are detached
            world = nullptr;
            EXPECT_TRUE(detached(ground.get()) && detached(box.get()) && detached(sensor.get())) << "round " << round;
            break;
        case 1:  // bodies first
            box = nullptr;
            water = nullptr;
            sensor = nullptr;
            ground = nullptr;
            EXPECT_EQ(world->getDynamicsWorld()->getNumCollisionObjects(), empty) << "round " << round;
            world = nullptr;
            break;
        default:  // sensor while it touches, then the world
            water = nullptr;
            sensor = nullptr;
            EXPECT_EQ(world->getDynamicsWorld()->getNumCollisionObjects(), full - 1) << "round " << round;
            world = nullptr;
            EXPECT_TRUE(detached(ground.get()) && detached(box.get())) << "round " << round;
            break;
        }
    }
}

TEST_F(BulletLifecycle, DestroyedBodyEndsItsTouchesFirst)
{
    newWorld()->forceRebuild();
    qel_refptr<CQelBulletBody> sensor = boxBody({4, 4, 4}, {0, 0, 0}, QELPH_BODY_SENSOR);
    sensor->setPosition({0, 0, 0});
    qel_refptr<CQelPHWater> water = engine->createWater(world.get(), sensor.get());
    water->setWaterLevel(3);
    qel_refptr<CQelBulletBody> a = boxBody({1, 1, 1}, {-1, 0, 0});
    qel_refptr<CQelBulletBody> b = boxBody({1, 1, 1}, {1, 0, 0});
    world->think(0.05);
    CQelBulletBody* gone = a.get();
    // One begin per body, however many contact points it has.
    EXPECT_EQ(trigger.count("begin", gone), 1);
    EXPECT_EQ(trigger.count("begin", b.get()), 1);
    EXPECT_EQ(sensor->getTouchedBodies().size(), 2u);

    a = nullptr;
    ASSERT_EQ(trigger.count("end", gone), 1);
    EXPECT_EQ(trigger.events.back().body, sensor.get());
    EXPECT_EQ(sensor->getTouchedBodies().count(gone), 0u);
    // Stepping on touches nothing freed (ASan), and reports nothing more.
    for (int i = 0; i < 10; ++i)
        world->think(0.05);
    EXPECT_EQ(trigger.count("end", gone), 1);

    // A sensor that goes ends the touches it had.
    water = nullptr;
    CQelBulletBody* sensorGone = sensor.get();
    sensor = nullptr;
    ASSERT_FALSE(trigger.events.empty());
    EXPECT_EQ(trigger.events.back().kind, "end");
    EXPECT_EQ(trigger.events.back().body, sensorGone);
    EXPECT_EQ(trigger.events.back().other, b.get());
    world->think(0.05);
}

TEST_F(BulletLifecycle, SensorEndsATouchWhenTheBodyLeaves)
{
    newWorld()->forceRebuild();
    qel_refptr<CQelBulletBody> sensor = boxBody({2, 2, 2}, {0, 0, 0}, QELPH_BODY_SENSOR);
    qel_refptr<CQelBulletBody> box = boxBody({1, 1, 1}, {0, 0, 0});
    world->think(0.05);
    EXPECT_EQ(trigger.count("begin", box.get()), 1);
    box->setPosition({5, 5, 5});
    for (int i = 0; i < 4; ++i)
        world->think(0.05);
    EXPECT_EQ(trigger.count("end", box.get()), 1);
    EXPECT_EQ(trigger.count("begin", box.get()), 1);
}

TEST_F(BulletLifecycle, BodiesOutliveTheirWorld)
{
    newWorld()->forceRebuild();
    qel_refptr<CQelBulletBody> box = boxBody({1, 1, 1}, {0, 0, 0});
    qel_refptr<CQelBulletBody> sensor = boxBody({2, 2, 2}, {0, 0, 0}, QELPH_BODY_SENSOR);
    world->think(0.05);
    world = nullptr;
    EXPECT_EQ(box->getWorld(), nullptr);
    EXPECT_EQ(box->getRigidBody(), nullptr);
    EXPECT_EQ(box->getCurrentList(), 0);
    // Inert: placing and building it touch nothing freed.
    box->setPosition({1, 1, 1});
    box->forceRebuild();
    EXPECT_EQ(box->getRigidBody(), nullptr);
}

TEST_F(BulletLifecycle, ImpactsArriveAfterTheStepInTheOrderRaised)
{
    ImpactReceiver impacts;
    newWorld()->setContactCallback(&impacts);
    impacts.world = world.get();
    world->forceRebuild();
    qel_refptr<CQelBulletBody> ground = boxBody({10, 1, 10}, {0, -2, 0}, QELPH_BODY_STATIC | QELPH_BODY_IMPACTS);
    qel_refptr<CQelBulletBody> box = boxBody({1, 1, 1}, {0, 0, 0}, QELPH_BODY_IMPACTS);
    for (int i = 0; i < 20 && impacts.reports.empty(); ++i)
        world->think(0.05);
    ASSERT_FALSE(impacts.reports.empty());
    EXPECT_FALSE(impacts.duringStep);
    // Both sides report each new contact point, one right after the other.
    ASSERT_EQ(impacts.reports.size() % 2, 0u);
    for (size_t i = 0; i < impacts.reports.size(); i += 2) {
        EXPECT_NE(impacts.reports[i], impacts.reports[i + 1]);
        EXPECT_TRUE(impacts.reports[i] == box.get() || impacts.reports[i + 1] == box.get());
    }

    // Dropped again, the first report destroys the box and builds a new
    // body: both are allowed here, after Bullet's step, and the destroyed
    // box's later reports are dropped.
    qel_refptr<CQelBulletBody> spawned;
    CQelBulletBody* gone = box.get();
    impacts.onImpact = [&](CQelPHBody*, CQelPHBody*) {
        if (spawned)
            return;
        box = nullptr;
        spawned = boxBody({1, 1, 1}, {3, 0, 0});
    };
    impacts.reports.clear();
    box->setPosition({0, 1, 0});
    for (int i = 0; i < 20 && !spawned; ++i)
        world->think(0.05);
    ASSERT_NE(spawned, nullptr);
    EXPECT_NE(spawned->getRigidBody(), nullptr);
    EXPECT_EQ(std::count(impacts.reports.begin() + 1, impacts.reports.end(), gone), 0);
    for (int i = 0; i < 5; ++i)
        world->think(0.05);
}

TEST_F(BulletLifecycle, ChangingTheWorldInsideTheStepIsAsserted)
{
    testsupport::MessageBoxCapture boxes;
    BodyMaker maker;
    newWorld()->setBodyMovedCallback(&maker);
    maker.engine = engine.get();
    maker.world = world.get();
    world->forceRebuild();
    qel_refptr<CQelBulletBody> box = boxBody({1, 1, 1}, {0, 0, 0});
    world->think(0.05);
    EXPECT_TRUE(boxes.contains("inside the physics step"));
    ASSERT_NE(maker.made, nullptr);
    // Building it there is refused as well.
    maker.made->setShape(boxShape({1, 1, 1}));
    world->setBodyMovedCallback(nullptr);
    maker.made = nullptr;
}
