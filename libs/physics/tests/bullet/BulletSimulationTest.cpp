// Whole scenes: a box dropped onto a box, and the same scene built directly
// in Bullet with the layer's settings, which must give the same bits.
#include <cmath>
#include <memory>
#include <vector>

#include "BulletFixture.h"

using namespace bullettest;

using BulletSimulation = BulletFixture;

// The box's bottom face starts at 2.5 and falls 4 units to the ground's top face, so the centre
// must come to rest near y = -1.
TEST_F(BulletSimulation, DroppedBoxComesToRestOnABox)
{
    newWorld()->forceRebuild();
    qel_refptr<CQelBulletBody> ground = boxBody({4, 1, 4}, {0, -2, 0}, QELPH_BODY_STATIC);
    qel_refptr<CQelBulletBody> box = boxBody({1, 1, 1}, {0, 3, 0});
    bool asleep = false;
    // 5 s of simulated time in frames of 1/60 s.
    for (int frame = 0; frame < 300 && !asleep; ++frame) {
        world->think(1.0 / 60.0);
        // List 2 holds the sleeping bodies and ends the loop early; a box that stays awake uses up
        // the 300 frames and fails below.
        asleep = box->getCurrentList() == 2;
    }
    EXPECT_TRUE(asleep);
    EXPECT_TRUE(box->isSleeping());
    // The bottom face on the ground's top face (-1.5).
    EXPECT_NEAR(box->getPosition().y - 0.5f, -1.5f, 0.02f);
    // Woken, it leaves list 2 again through the motion state.
    box->applyCentralForce({0, 50, 0});
    world->think(1.0 / 30.0);
    EXPECT_EQ(box->getCurrentList(), 1);
}

namespace {

// The scene built directly in Bullet: the world's settings and the bodies'
// construction as the layer makes them.
struct RawScene {
    // Later members point into earlier ones, and C++ destroys them in reverse: bodies go before
    // their motion states and shapes, the world before its solver, broadphase and dispatcher.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btAxisSweep3 broadphase{btVector3(-10000, -10000, -10000), btVector3(10000, 10000, 10000), 16384};
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    RawScene()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 20;
        world.getSolverInfo().m_solverMode = 0x175;
        world.getDispatchInfo().m_useContinuous = true;
    }
    ~RawScene()
    {
        // The world keeps plain pointers to the bodies, and the vector that owns them is destroyed
        // before the world, so they must leave it here.
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    // The scene keeps ownership of what it returns. Growing the vectors moves the unique_ptrs, not
    // the objects, so the pointers Bullet holds stay valid.
    btRigidBody* add(const btVector3& half, float mass, const btTransform& start, bool isStatic)
    {
        shapes.push_back(std::make_unique<btBoxShape>(half));
        // Stays zero for a static box; the mass of 0 passed below is what makes the body static to
        // Bullet.
        btVector3 inertia(0, 0, 0);
        if (!isStatic)
            shapes.back()->calculateLocalInertia(mass, inertia);
        motions.push_back(std::make_unique<btDefaultMotionState>(start));
        btRigidBody::btRigidBodyConstructionInfo info(isStatic ? 0 : mass, motions.back().get(), shapes.back().get(),
                                                      inertia);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* body = bodies.back().get();
        body->setFriction(0.5f);
        body->setRestitution(0.2f);
        body->setDamping(0.2f, 0.5f);
        if (isStatic) {
            // The smallest half extent: for the ground 0.5, giving a threshold of 0.25 and a swept
            // radius of 0.2.
            const float radius = std::min({half.x(), half.y(), half.z()});
            body->setCcdMotionThreshold(0.5f * radius);
            body->setCcdSweptSphereRadius(0.4f * radius);
        }
        // Group 1 and mask 1 let every pair collide, in place of the separate static group Bullet
        // picks by default.
        world.addRigidBody(body, 1, 1);
        return body;
    }
};

} // namespace

// 300 steps of a tumbling pile: every position and rotation bit the same.
TEST_F(BulletSimulation, SameBitsAsRawBullet)
{
    newWorld(false)->forceRebuild();
    RawScene raw;
    // Both lists are filled in the same order: an index names the same body in each, and Bullet's
    // sequential solver can give other bits for another order.
    std::vector<qel_refptr<CQelBulletBody>> ours;
    std::vector<btRigidBody*> theirs;

    ours.push_back(boxBody({20, 1, 20}, {0, -0.5f, 0}, QELPH_BODY_STATIC));
    theirs.push_back(raw.add(btVector3(10, 0.5f, 10), 0, btTransform(btQuaternion(0, 0, 0, 1), btVector3(0, -0.5f, 0)),
                             true));
    for (int i = 0; i < 6; ++i) {
        // For i = 4 the size is (1, 0.75, 2), the mass 1.5 at density 1, the position (1.2, 6.3,
        // -0.8) and the turn 1.2 radians.
        const CVector3 size(1, 0.5f + 0.25f * (i % 3), 2);
        const CVector3 position(0.3f * i, 1.5f + 1.2f * i, -0.2f * i);
        const btQuaternion turn(btVector3(1, 2, 3).normalized(), 0.3f * i);
        auto* body = static_cast<CQelBulletBody*>(engine->createBody(world.get()));
        ours.push_back(body);
        body->setShape(boxShape(size));
        body->setPosition(position);
        // Copies the components of the one quaternion, so that no second computation can round
        // differently.
        body->setRotation(CVector4(turn.x(), turn.y(), turn.z(), turn.w()));
        body->forceRebuild();
        theirs.push_back(raw.add(btVector3(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f), size.x * size.y * size.z,
                                 btTransform(turn, QelBullet::toBt(position)), false));
    }
    for (int step = 0; step < 300; ++step) {
        world->stepOnce();
        // A frame as long as the fixed step, with one substep allowed, runs exactly one step and
        // leaves no remainder to carry over.
        raw.world.stepSimulation(world->getFixedTimeStep(), 1, world->getFixedTimeStep());
    }
    bool moved = false;
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        const btTransform& a = ours[i]->getRigidBody()->getWorldTransform();
        const btTransform& b = theirs[i]->getWorldTransform();
        for (int k = 0; k < 3; ++k) {
            // Compared exactly, without a tolerance, since any difference in settings or order
            // counts as a failure.
            EXPECT_EQ(a.getOrigin()[k], b.getOrigin()[k]);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(a.getBasis()[k][c], b.getBasis()[k][c]);
        }
        moved = moved || a.getOrigin().y() < 1.0f + 1.2f * (i - 1);
    }
    EXPECT_TRUE(moved);
}
