// The player controller: the stance compound, stance tests, walk velocity,
// ground detection and landing, and the motion forces in whole scenes.
#include <cmath>
#include <vector>

#include "BulletFixture.h"
#include "bullet/BulletPlayer.h"
#include "containers/Array.h"
#include "control/Controller.h"

using namespace bullettest;

namespace {

struct Landing {
    CQelPHBody* body;
    CVector3 previousVelocity;
};

class RecordingContact : public IQelPHContact {
public:
    void impact(CQelPHBody*, int, CQelPHBody*, int, const CVector3*, int, float) override {}
    void landed(CQelPHBody* body, const CVector3& previous) override { landings.push_back({body, previous}); }
    std::vector<Landing> landings;
};

class NoWalking : public CQelPHPhysicController {
public:
    bool allowsWalking() override { return false; }
    void step(CQelPHBody*, double, const CVector3&) override {}
};

float horizontalSpeed(const CVector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

class BulletPlayer : public BulletFixture {
protected:
    // A built world: players in group 1 meet the static scenery of group 0.
    void buildWorld()
    {
        newWorld();
        world->setWorldBounds(CBox(-20, -20, -20, 20, 20, 20));
        world->setGroupsCollide(0, 1, true);
        world->setContactCallback(&contact);
        world->forceRebuild();
    }

    // A player of the client's kind: heights (2, 1.0625, 0.5) over a buffer
    // of the caller's, built, then placed.
    CQelBulletPlayerController* newPlayer(const CVector3& size = {1, 2, 1}, const CVector3& position = {})
    {
        float heights[3] = {size.y, 1.0625f, 0.5f};
        const Array<float> view(heights, 3, true);
        auto* player = static_cast<CQelBulletPlayerController*>(engine->createPlayerController(world.get(), view));
        player->setCharacterSize(size);
        player->setFlags(QELPH_BODY_IMPACTS);
        player->setCollisionMask(1);
        player->forceRebuild();
        player->setPosition(position);
        return player;
    }

    // A static floor whose top face is at y = top.
    CQelBulletBody* floorAt(float top, const CVector3& size = {16, 1, 16})
    {
        return boxBody(size, {0, top - size.y * 0.5f, 0}, QELPH_BODY_STATIC);
    }

    // The same floor made of two slabs, so a compound: against the player's
    // compound Bullet orders the pair by creation, not by kind.
    CQelBulletBody* twoSlabFloorAt(float top)
    {
        auto* body = static_cast<CQelBulletBody*>(engine->createBody(world.get()));
        CQelBulletShape* shape = boxShape({16, 1, 8}, {0, top - 0.5f, -4});
        shape->addBox()->setPosition({0, top - 0.5f, 4});
        shape->getGeom(1)->setFlags(0);
        static_cast<CQelPHGeomBox*>(shape->getGeom(1))->setSize({16, 1, 8});
        body->setShape(shape);
        body->setFlags(QELPH_BODY_STATIC);
        body->forceRebuild();
        return body;
    }

    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            world->stepOnce();
    }

    RecordingContact contact;
};

btCompoundShape* compoundOf(CQelBulletPlayerController* player)
{
    return static_cast<btCompoundShape*>(player->getCompound()->getBulletShape());
}

} // namespace

// One capsule per stance height, its bottom at the bottom of the full body;
// a stance too short for the capsule's radius becomes a sphere.
TEST_F(BulletPlayer, StanceCompoundFollowsSizeAndHeights)
{
    buildWorld();
    qel_refptr<CQelBulletPlayerController> player = newPlayer({1, 2, 1}, {3, 4, 5});
    EXPECT_FLOAT_EQ(player->getCapsuleRadius(), 0.5f);
    EXPECT_FLOAT_EQ(player->getCapsuleLength(), 1.0f);
    struct Stance {
        float radius, length, y;
    } expected[] = {{0.5f, 1.0f, 0.0f}, {0.5f, 0.0625f, -0.46875f}, {0.25f, 0.0f, -0.75f}};
    CQelBulletShape* compound = player->getCompound();
    ASSERT_EQ(compound->getGeomCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* capsule = static_cast<CQelPHGeomCapsule*>(compound->getGeom(i));
        EXPECT_FLOAT_EQ(capsule->getRadius(), expected[i].radius);
        EXPECT_FLOAT_EQ(capsule->getHeight(), expected[i].length);
        EXPECT_EQ(capsule->getPosition(), CVector3(0, expected[i].y, 0));
        // Stood upright: the capsule's z axis turned onto y.
        const btTransform t = QelBullet::makeTransform(capsule->getPosition(), capsule->getRotation());
        const btVector3 axis = t.getBasis() * btVector3(0, 0, 1);
        EXPECT_NEAR(std::fabs(axis.y()), 1.0f, 1e-6f);
    }
    // Only the current stance collides.
    ASSERT_EQ(compoundOf(player.get())->getNumChildShapes(), 1);
    EXPECT_EQ(compoundOf(player.get())->getChildShape(0), compound->getChildShape(0));

    // What the build sets.
    btRigidBody* rigid = player->getRigidBody();
    EXPECT_EQ(player->getCurrentList(), 4);
    EXPECT_EQ(v3(rigid->getAngularFactor()), CVector3(0, 0, 0));
    EXPECT_TRUE(rigid->getCollisionFlags() & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    EXPECT_TRUE(player->recordsContacts());
    EXPECT_TRUE(player->isPlayerController());
    EXPECT_EQ(player->getCollisionExtent(), CVector3(1, 2, 1));
    // A rebuild stands the body at the origin, unrotated.
    player->forceRebuild();
    EXPECT_EQ(v3(player->getRigidBody()->getWorldTransform().getOrigin()), CVector3(0, 0, 0));
    EXPECT_EQ(player->getRigidBody()->getWorldTransform().getBasis(), btMatrix3x3::getIdentity());
    player->setRotation({0, 0.7071068f, 0, 0.7071068f});
    EXPECT_EQ(player->getRigidBody()->getWorldTransform().getBasis(), btMatrix3x3::getIdentity());
    // The caller's buffer is gone by now; the heights were copied.
    EXPECT_EQ(player->getStanceHeights(), (std::vector<float>{2.0f, 1.0625f, 0.5f}));

    // Wider than tall: no cylinder part, radius half the height.
    qel_refptr<CQelBulletPlayerController> squat = newPlayer({1, 0.8f, 0.6f});
    EXPECT_FLOAT_EQ(squat->getCapsuleLength(), 0.0f);
    EXPECT_FLOAT_EQ(squat->getCapsuleRadius(), 0.4f);
}

TEST_F(BulletPlayer, SetStanceSwitchesTheCollidingCapsule)
{
    buildWorld();
    qel_refptr<CQelBulletPlayerController> player = newPlayer();
    for (int stance : {2, 2, 1, 0}) {
        SCOPED_TRACE(stance);
        player->setStance(stance);
        EXPECT_EQ(player->getStance(), stance);
        ASSERT_EQ(compoundOf(player.get())->getNumChildShapes(), 1);
        EXPECT_EQ(compoundOf(player.get())->getChildShape(0), player->getCompound()->getChildShape(stance));
    }
    // The stance survives a rebuild.
    player->setStance(1);
    player->forceRebuild();
    EXPECT_EQ(compoundOf(player.get())->getChildShape(0), player->getCompound()->getChildShape(1));
}

// Standing up is refused when something overlaps the taller capsule above
// the player's centre; the floor, sensors and lower stances never block.
TEST_F(BulletPlayer, CanChangeStanceTestsOnlyTallerStances)
{
    enum Above { Nothing, Ceiling, Sensor };
    struct Case {
        Above above;
        int stance;
        bool allowed;
    } cases[] = {{Nothing, 0, true}, {Ceiling, 0, false}, {Sensor, 0, true}, {Ceiling, 2, true}, {Ceiling, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.above << " " << c.stance);
        buildWorld();
        // The floor reaches 0.02 into the player's bottom.
        qel_refptr<CQelBulletBody> floor = floorAt(-0.98f);
        qel_refptr<CQelBulletBody> above;
        // Above the crouching capsule (top at 0.0625), inside the standing one (top at 1).
        if (c.above == Ceiling)
            above = boxBody({4, 1, 4}, {0, 1.3f, 0}, QELPH_BODY_STATIC);
        if (c.above == Sensor)
            above = boxBody({4, 1, 4}, {0, 1.3f, 0}, QELPH_BODY_SENSOR);
        qel_refptr<CQelBulletPlayerController> player = newPlayer();
        player->setStance(1);
        EXPECT_EQ(player->canChangeStance(c.stance), c.allowed);
        // The stance before the test is back.
        EXPECT_EQ(player->getStance(), 1);
        ASSERT_EQ(compoundOf(player.get())->getNumChildShapes(), 1);
        EXPECT_EQ(compoundOf(player.get())->getChildShape(0), player->getCompound()->getChildShape(1));
        // A mask without group 0 sees nothing.
        if (c.above == Ceiling && c.stance == 0) {
            EXPECT_TRUE(player->canChangeStance(0, 1 << 5));
        }
        player = nullptr;
        above = nullptr;
        floor = nullptr;
        world = nullptr;
    }
}

TEST_F(BulletPlayer, WalkVelocityKeepsDirectionAndSpeed)
{
    buildWorld();
    qel_refptr<CQelBulletPlayerController> player = newPlayer();
    EXPECT_EQ(player->getWalkDirection(), CVector3(0, 0, 1));
    player->setWalkVelocity({1, 0, 0});
    EXPECT_EQ(player->getWalkDirection(), CVector3(1, 0, 0));
    player->setWalkVelocity({0, 0, 0});
    EXPECT_EQ(player->getWalkVelocity(), CVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(player->getWalkSpeed(), 0.0f);
    EXPECT_EQ(player->getWalkDirection(), CVector3(0, 0, 1));

    // A change under 0.01 is ignored and wakes nothing; a real one wakes
    // the body and keeps it from sleeping until the walk stops.
    btRigidBody* rigid = player->getRigidBody();
    rigid->setActivationState(ISLAND_SLEEPING);
    player->setWalkVelocity({0.005f, 0, 0.005f});
    EXPECT_EQ(player->getWalkVelocity(), CVector3(0, 0, 0));
    EXPECT_EQ(rigid->getActivationState(), ISLAND_SLEEPING);
    player->setWalkVelocity({0, 0, -2});
    EXPECT_EQ(rigid->getActivationState(), DISABLE_DEACTIVATION);
    EXPECT_FLOAT_EQ(player->getWalkSpeed(), 2.0f);
    EXPECT_EQ(player->getWalkDirection(), CVector3(0, 0, -1));
    player->setWalkVelocity({0, 0, 0});
    EXPECT_EQ(rigid->getActivationState(), ACTIVE_TAG);
}

// A drop onto the floor lands once per gain of ground contact (a bounce
// lands again), first with the velocity of the step before the impact; once
// the floor is gone, on ground holds for 20 steps and ends on the 21st.
TEST_F(BulletPlayer, LandingAndTwentyStepsOnGround)
{
    buildWorld();
    qel_refptr<CQelBulletBody> floor = floorAt(-1.0f);
    qel_refptr<CQelBulletPlayerController> player = newPlayer({1, 2, 1}, {0, 0.5f, 0});
    std::vector<CVector3> velocities{player->getLinearVelocity()};
    int firstContactStep = -1, gains = 0;
    bool inContact = false;
    for (int step = 1; step <= 60; ++step) {
        world->stepOnce();
        velocities.push_back(player->getLinearVelocity());
        if (firstContactStep < 0 && player->getContactCount() > 0)
            firstContactStep = step;
        gains += !inContact && player->getGroundInfo().inGroundContact;
        inContact = player->getGroundInfo().inGroundContact;
    }
    ASSERT_GT(firstContactStep, 0);
    ASSERT_GE(contact.landings.size(), 1u);
    EXPECT_EQ(contact.landings.size(), size_t(gains));
    EXPECT_EQ(contact.landings[0].body, player.get());
    // The records of the impact step are scanned in the next step; the
    // landing carries the velocity from before the impact.
    EXPECT_EQ(contact.landings[0].previousVelocity, velocities[firstContactStep - 1]);
    EXPECT_LT(contact.landings[0].previousVelocity.y, -2.5f);
    const size_t landed = contact.landings.size();
    steps(20);
    EXPECT_EQ(contact.landings.size(), landed);
    SQelPHGroundInfo ground = player->getGroundInfo();
    EXPECT_TRUE(ground.onGround);
    EXPECT_TRUE(ground.inGroundContact);
    EXPECT_EQ(ground.stepsSinceGround, 0);
    EXPECT_NEAR(ground.normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(ground.point.y, -1.0f, 0.05f);
    EXPECT_EQ(ground.material, engine->getDefaultMaterial());

    // The floor goes: the player falls freely.
    // (Before Bullet puts the resting player to sleep.)
    ASSERT_FALSE(player->isSleeping());
    floor = nullptr;
    EXPECT_EQ(player->getContactCount(), 0);
    for (int step = 1; step <= 21; ++step) {
        SCOPED_TRACE(step);
        world->stepOnce();
        ground = player->getGroundInfo();
        EXPECT_FALSE(ground.inGroundContact);
        EXPECT_EQ(ground.stepsSinceGround, step);
        EXPECT_EQ(ground.onGround, step <= 20);
    }
}

// Without a contact receiver a landing tells nobody and is still taken.
TEST_F(BulletPlayer, LandingWithoutAReceiver)
{
    buildWorld();
    world->setContactCallback(nullptr);
    qel_refptr<CQelBulletBody> floor = floorAt(-1.0f);
    qel_refptr<CQelBulletPlayerController> player = newPlayer({1, 2, 1}, {0, 0.2f, 0});
    steps(40);
    EXPECT_TRUE(player->getGroundInfo().onGround);
    EXPECT_TRUE(contact.landings.empty());
}

// A sleeping player that gains a contact record is stepped again.
TEST_F(BulletPlayer, ANewContactWakesASleepingPlayer)
{
    buildWorld();
    qel_refptr<CQelBulletPlayerController> player = newPlayer();
    qel_refptr<CQelBulletBody> floor = floorAt(-1.0f);
    player->getRigidBody()->setActivationState(ISLAND_SLEEPING);
    player->moveToSleepList();
    ASSERT_EQ(player->getCurrentList(), 2);
    btManifoldPoint cp(btVector3(0, -1, 0), btVector3(0, 0.5f, 0), btVector3(0, 1, 0), -0.01f);
    const btCollisionObject* p = player->getRigidBody();
    const btCollisionObject* g = floor->getRigidBody();
    btCollisionObjectWrapper wp(nullptr, p->getCollisionShape(), p, p->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wg(nullptr, g->getCollisionShape(), g, g->getWorldTransform(), -1, -1);
    gContactAddedCallback(cp, &wp, 0, 0, &wg, 0, 0);
    EXPECT_EQ(player->getContactCount(), 1);
    EXPECT_EQ(player->getCurrentList(), 4);
    EXPECT_EQ(player->getRigidBody()->getActivationState(), ACTIVE_TAG);
    gContactDestroyedCallback(cp.m_userPersistentData);
}

// A player walking against a wall for longer than a body may rest before
// it sleeps stays awake, and walks on once the wall is gone (nothing else
// would wake him while his walk stays the same); told to stand, he may
// sleep again.
TEST_F(BulletPlayer, AWalkingPlayerStaysAwakeAgainstAWallThatGoesAway)
{
    buildWorld();
    qel_refptr<CQelBulletBody> floor = floorAt(-1.0f);
    qel_refptr<CQelBulletBody> wall = boxBody({1, 4, 4}, {1.5f, 1, 0}, QELPH_BODY_STATIC);
    qel_refptr<CQelBulletPlayerController> player = newPlayer();
    steps(20);
    player->setWalkVelocity({4, 0, 0});
    steps(4 * 60);
    EXPECT_LT(player->getPosition().x, 0.6f) << "held by the wall";
    EXPECT_FALSE(player->isSleeping());
    EXPECT_EQ(player->getCurrentList(), 4);
    wall = nullptr;
    steps(60);
    EXPECT_GT(player->getPosition().x, 2.0f) << "walked on";

    player->setWalkVelocity({0, 0, 0});
    steps(4 * 60);
    EXPECT_TRUE(player->isSleeping());
    EXPECT_EQ(player->getCurrentList(), 2);
}

// Walking at 4 on flat ground reaches the speed within a second (damping
// keeps it a little below), whichever side of the contact pairs the player
// is on: a compound floor made before the player puts the player on side B.
TEST_F(BulletPlayer, WalkingSettlesAtTheWalkSpeed)
{
    enum Floor { OneBox, SlabsFirst, SlabsAfter };
    float speeds[3];
    for (Floor kind : {OneBox, SlabsFirst, SlabsAfter}) {
        SCOPED_TRACE(kind);
        buildWorld();
        qel_refptr<CQelBulletBody> floor;
        if (kind == SlabsFirst)
            floor = twoSlabFloorAt(-1.0f);
        qel_refptr<CQelBulletPlayerController> player = newPlayer();
        if (kind == OneBox)
            floor = floorAt(-1.0f);
        if (kind == SlabsAfter)
            floor = twoSlabFloorAt(-1.0f);
        steps(20);
        player->setWalkVelocity({4, 0, 0});
        steps(60);
        const CVector3 v = player->getLinearVelocity();
        EXPECT_NEAR(v.x, 4.0f, 0.2f);
        EXPECT_NEAR(v.z, 0.0f, 0.05f);
        EXPECT_TRUE(player->getGroundInfo().inGroundContact);
        speeds[kind] = v.x;
        player = nullptr;
        floor = nullptr;
        world = nullptr;
    }
    EXPECT_NEAR(speeds[SlabsFirst], speeds[OneBox], 0.01f);
    EXPECT_NEAR(speeds[SlabsAfter], speeds[OneBox], 0.01f);
}

// On a moving platform the target is the walk velocity plus the platform's.
TEST_F(BulletPlayer, MovingPlatformCarriesThePlayer)
{
    for (float walk : {0.0f, 1.0f}) {
        SCOPED_TRACE(walk);
        buildWorld();
        qel_refptr<CQelBulletBody> platform = static_cast<CQelBulletBody*>(engine->createBody(world.get()));
        platform->setShape(boxShape({12, 1, 4}));
        platform->setFlags(QELPH_BODY_OWN_MASS | QELPH_BODY_NO_ROTATION);
        platform->setOwnMass(1000);
        platform->setPosition({0, -1.5f, 0});
        platform->forceRebuild();
        btRigidBody* carrier = platform->getRigidBody();
        carrier->setFlags(carrier->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        carrier->setGravity(btVector3(0, 0, 0));
        carrier->setDamping(0, 0);
        qel_refptr<CQelBulletPlayerController> player = newPlayer();
        player->setWalkVelocity({walk, 0, 0});
        for (int i = 0; i < 90; ++i) {
            carrier->setLinearVelocity(btVector3(2, 0, 0));
            carrier->activate(true);
            world->stepOnce();
        }
        EXPECT_NEAR(player->getLinearVelocity().x, 2.0f + walk, 0.05f * (2.0f + walk));
        player = nullptr;
        platform = nullptr;
        world = nullptr;
    }
}

// In water, or under a controller that forbids walking, no walking force
// acts; a forbidding controller also ends the walking contacts.
TEST_F(BulletPlayer, NoWalkingForceInWaterOrUnderAForbiddingController)
{
    for (bool inWater : {true, false}) {
        SCOPED_TRACE(inWater);
        buildWorld();
        qel_refptr<CQelBulletBody> floor = floorAt(-1.0f);
        qel_refptr<CQelBulletPlayerController> player = newPlayer();
        if (!inWater)
            player->setController(new NoWalking);
        steps(20);
        player->setWalkVelocity({4, 0, 0});
        for (int i = 0; i < 30; ++i) {
            if (inWater)
                player->setWaterState(QELPH_WATER_WADING, 0, 0);
            world->stepOnce();
        }
        EXPECT_LT(horizontalSpeed(player->getLinearVelocity()), 0.3f);
        EXPECT_EQ(player->isConveyor(), inWater);
        player = nullptr;
        floor = nullptr;
        world = nullptr;
    }
}

// Flying drives all three components and cancels gravity.
TEST_F(BulletPlayer, FlyingHoversOrClimbs)
{
    for (float climb : {0.0f, 2.0f}) {
        SCOPED_TRACE(climb);
        buildWorld();
        qel_refptr<CQelBulletPlayerController> player = newPlayer({1, 2, 1}, {0, 5, 0});
        player->setFlying(true);
        EXPECT_TRUE(player->isFlying());
        player->setWalkVelocity({0, climb, 0});
        steps(60);
        EXPECT_NEAR(player->getLinearVelocity().y, climb, 0.1f * climb + 0.02f);
        if (climb == 0.0f) {
            EXPECT_NEAR(player->getPosition().y, 5.0f, 0.01f);
        }
        player = nullptr;
        world = nullptr;
    }
}
