// The Bullet world: configuration, walls, probes, stepping, gravity, hooks.
#include <cmath>

#include "BulletFixture.h"
#include "bullet/BulletAdapter.h"

using namespace bullettest;

using BulletWorldBuild = BulletFixture;

// With no bounds given, the build has to make its own box, and the counts and positions below pin
// that box down.
TEST_F(BulletWorldBuild, DefaultBoundedWorldHoldsSixWallsAndNoProbes)
{
    newWorld()->forceRebuild();
    btDiscreteDynamicsWorld* dynamics = world->getDynamicsWorld();
    ASSERT_NE(dynamics, nullptr);
    // The count is asserted before the loop because the loop indexes the object array up to 5. It
    // also shows that the probes were not added, since they would be counted here.
    ASSERT_EQ(dynamics->getNumCollisionObjects(), 6);
    // Walls enter Bullet in index order and ahead of anything else, so array slot i and wall i are
    // the same object.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dynamics->getCollisionObjectArray()[i], world->getWall(i));
    btRigidBody* first = world->getWall(0);
    // The centre at -8.5 plus a half thickness of 0.5 puts the inner face at x = -8, the lower
    // bound. The half extents of 8 span the other two axes from -8 to 8.
    EXPECT_FLOAT_EQ(first->getWorldTransform().getOrigin().x(), -8.5f);
    const btVector3 half = static_cast<btBoxShape*>(first->getCollisionShape())->getHalfExtentsWithMargin();
    EXPECT_FLOAT_EQ(half.x(), 0.5f);
    EXPECT_FLOAT_EQ(half.y(), 8.0f);
    EXPECT_FLOAT_EQ(half.z(), 8.0f);
    for (btRigidBody* probe : {world->getSphereProbe(), world->getCapsuleProbe(), world->getCylinderProbe()}) {
        ASSERT_NE(probe, nullptr);
        // A rigid body counts as in the world once it has a broadphase proxy, so the probes exist
        // but take no part in stepping.
        EXPECT_FALSE(probe->isInWorld());
    }
    // Walls are static, in group bit 1 with the mask of row 0.
    EXPECT_EQ(first->getInvMass(), 0.0f);
    EXPECT_EQ(first->getBroadphaseHandle()->m_collisionFilterGroup, 1);
    EXPECT_EQ(first->getBroadphaseHandle()->m_collisionFilterMask, 1);
}

// The walls lie just outside the bounds and cover them whole: each is centred
// on the bounds' centre in the other two axes.
TEST_F(BulletWorldBuild, WallsAreCentredOnTheBoundsCentre)
{
    newWorld()->setWorldBounds(CBox(0, 0, 0, 10, 20, 30));
    world->forceRebuild();
    struct Wall {
        CVector3 centre, half;
    };
    // Walls come in low and high pairs for x, then y, then z. For the bounds 0..10 in x, wall 0
    // covers -1..0 and wall 1 covers 10..11, and both take half of 20 and 30 as their other half
    // extents.
    const Wall expected[6] = {{{-0.5f, 10, 15}, {0.5f, 10, 15}}, {{10.5f, 10, 15}, {0.5f, 10, 15}},
                              {{5, -0.5f, 15}, {5, 0.5f, 15}},   {{5, 20.5f, 15}, {5, 0.5f, 15}},
                              {{5, 10, -0.5f}, {5, 10, 0.5f}},   {{5, 10, 30.5f}, {5, 10, 0.5f}}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        btRigidBody* wall = world->getWall(i);
        const CVector3 c = v3(wall->getWorldTransform().getOrigin());
        const CVector3 h = v3(static_cast<btBoxShape*>(wall->getCollisionShape())->getHalfExtentsWithMargin());
        EXPECT_EQ(c, expected[i].centre);
        EXPECT_EQ(h, expected[i].half);
    }
}

TEST_F(BulletWorldBuild, UnboundedWorldHasNoWallsAndTheWideBroadphase)
{
    newWorld(false)->forceRebuild();
    EXPECT_EQ(world->getDynamicsWorld()->getNumCollisionObjects(), 0);
    EXPECT_EQ(world->getWall(0), nullptr);
    btVector3 lo, hi;
    // No object is in the world, so these limits come from the broadphase's own range and not from
    // its contents.
    world->getBroadphase()->getBroadphaseAabb(lo, hi);
    EXPECT_FLOAT_EQ(lo.x(), -10000.0f);
    EXPECT_FLOAT_EQ(hi.z(), 10000.0f);
}

TEST_F(BulletWorldBuild, SolverAndDispatchSettings)
{
    newWorld()->forceRebuild();
    const btContactSolverInfo& solver = world->getDynamicsWorld()->getSolverInfo();
    EXPECT_EQ(solver.m_numIterations, 20);
    EXPECT_EQ(solver.m_solverMode, 0x175);
    EXPECT_TRUE(world->getDynamicsWorld()->getDispatchInfo().m_useContinuous);
    // The back pointer lets code that holds only the Bullet world reach the object that owns it.
    EXPECT_EQ(world->getDynamicsWorld()->getWorldUserInfo(), world.get());
}

TEST_F(BulletWorldBuild, GravityReachesBulletBeforeAndAfterTheBuild)
{
    newWorld()->setGravity(CVector3(0, -5, 0));
    world->forceRebuild();
    EXPECT_EQ(v3(world->getDynamicsWorld()->getGravity()), CVector3(0, -5, 0));
    // After the build a new gravity must reach Bullet at once, with no second forceRebuild.
    world->setGravity(CVector3(1, 2, 3));
    EXPECT_EQ(v3(world->getDynamicsWorld()->getGravity()), CVector3(1, 2, 3));
}

TEST_F(BulletWorldBuild, EachStepIsOneStepSimulationCall)
{
    newWorld()->forceRebuild();
    // The counter is static and keeps counting across worlds, so only the difference is compared.
    const uint64_t before = QelBullet::stepSimulationCount();
    // 0.06 s: three whole steps and a backlog below one.
    EXPECT_TRUE(world->think(0.06));
    // 0.06 × 60 = 3.6, so three steps run and 0.6 of a step stays over. Each one is a separate
    // call rather than a substep of a single call.
    EXPECT_EQ(QelBullet::stepSimulationCount() - before, 3u);
    EXPECT_NEAR(world->getDynamicsWorld()->getSolverInfo().m_timeStep, 1.0f / 60.0f, 1e-7);
}

TEST_F(BulletWorldBuild, EngineFactoriesAndHooks)
{
    EXPECT_EQ(engine->getEngineType(), 0);
    EXPECT_EQ(engine->createConvex(nullptr, 0), nullptr);
    // The world pointer is a dummy, so this works only while createShape does not dereference it.
    qel_refptr<CQelPHShape> shape = engine->createShape(reinterpret_cast<CQelPHWorld*>(0x1));
    EXPECT_NE(dynamic_cast<CQelBulletShape*>(shape.get()), nullptr);
    EXPECT_TRUE(QelBullet::contactHooksInstalled());
    // Bullet keeps these callbacks as global function pointers, so all worlds in the process share
    // them.
    EXPECT_NE(gContactAddedCallback, nullptr);
    EXPECT_NE(gContactDestroyedCallback, nullptr);
}

// Group 1 meets the walls (group 0's row) only when the pair was set before
// the build.
TEST_F(BulletWorldBuild, WallsCollideWithTheGroupsOfRowZero)
{
    for (bool pairSet : {false, true}) {
        SCOPED_TRACE(pairSet);
        newWorld();
        if (pairSet)
            world->setGroupsCollide(0, 1, true);
        // Group 1 meets itself in both passes, which leaves the pair with group 0 as the only
        // difference between them.
        world->setGroupsCollide(1, 1, true);
        world->forceRebuild();
        qel_refptr<CQelBulletBody> body = boxBody({1, 1, 1}, {0, 0, 0}, 0, 1);
        btOverlappingPairCache* pairs = world->getDynamicsWorld()->getPairCache();
        // Bullet's usual filter wants each side's group bit in the other's mask. Group 1 is bit
        // value 2: a wall mask of 1 gives 2 & 1 = 0, while the added pair makes it 3 and lets the
        // body through.
        EXPECT_EQ(pairs->needsBroadphaseCollision(body->getRigidBody()->getBroadphaseHandle(),
                                                  world->getWall(2)->getBroadphaseHandle()),
                  pairSet);
        // The body goes before its world, so the next pass starts with neither left over.
        body = nullptr;
        world = nullptr;
    }
}

// A world is built once; a second build makes it anew only while no body
// lives in it, and releasing it detaches the bodies.
TEST_F(BulletWorldBuild, SecondBuildAndRelease)
{
    newWorld()->forceRebuild();
    world->setWorldBounds(CBox(-2, -2, -2, 2, 2, 2));
    world->forceRebuild();
    // The new lower bound -2 less the half thickness 0.5 gives -2.5. The first build would have
    // left the wall at -8.5.
    EXPECT_FLOAT_EQ(world->getWall(0)->getWorldTransform().getOrigin().x(), -2.5f);
    qel_refptr<CQelBulletBody> body = boxBody({1, 1, 1}, {0, 0, 0});
    btDiscreteDynamicsWorld* built = world->getDynamicsWorld();
    world->forceRebuild();
    // The same pointer shows that the build was refused: a new Bullet world would have dropped the
    // one the body's rigid body is in.
    EXPECT_EQ(world->getDynamicsWorld(), built);
    EXPECT_TRUE(body->getRigidBody()->isInWorld());
    world->releaseBulletWorld();
    EXPECT_EQ(world->getDynamicsWorld(), nullptr);
    // The body object outlives the release through its own reference, so holders must expect a
    // null rigid body and a null world from here on.
    EXPECT_EQ(body->getRigidBody(), nullptr);
    EXPECT_EQ(body->getWorld(), nullptr);
    // Thinking without a Bullet world must simply return. There is nothing to compare, and the
    // test passes if the call survives.
    world->think(0.1);
}

TEST_F(BulletWorldBuild, FreeSpaceTestsSeeBodiesTheMaskSelects)
{
    newWorld();
    world->setGroupsCollide(0, 4, true);
    world->forceRebuild();
    qel_refptr<CQelBulletBody> box = boxBody({2, 2, 2}, {0, 0, 0}, QELPH_BODY_STATIC);
    EXPECT_FALSE(world->isFreeSphere(CVector3(0, 0, 0), 0.5f, 1));
    // A mask of 0 selects no group, so even a sphere in the middle of the box finds the space
    // free.
    EXPECT_TRUE(world->isFreeSphere(CVector3(0, 0, 0), 0.5f, 0));
    EXPECT_TRUE(world->isFreeSphere(CVector3(5, 5, 5), 0.5f, 1));
    EXPECT_FALSE(world->isFreeCapsule(CVector3(0, 0, 0), CVector3(), 2, 4, 1));
    // The capsule test scales one shared probe shape and leaves the scale on it, so the sizes 2
    // and 4 can be read back here as a factor of 2 on each axis.
    EXPECT_EQ(v3(world->getCapsuleProbe()->getCollisionShape()->getLocalScaling()), CVector3(2, 2, 2));
    // Bullet copies the filter bits into the proxy when a body is added, so changing the table
    // does not by itself reach a box already in the world.
    world->setGroupsCollide(0, 11, true);
    box->setCollisionMask(0);  // re-enters Bullet with the new row
    EXPECT_FALSE(world->isFreeBox(CVector3(0, 0, 0), CVector3(), CVector3(2, 2, 2), 1));
    // The same query turns free once the box itself is left out, because the walls are far away at
    // 8 units from the centre.
    EXPECT_TRUE(world->isFreeBoxEx(box.get(), CVector3(0, 0, 0), CVector3(), CVector3(2, 2, 2), 1));
}

