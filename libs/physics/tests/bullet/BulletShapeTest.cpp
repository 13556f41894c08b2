// Bullet shapes: child shapes and masses per geometry kind, the single
// geometry shortcut, compounds with principal-axis inertia, the fixed part,
// stance edits, and the one owner of every Bullet shape.
#include <cmath>

#include "BulletFixture.h"

using namespace bullettest;

using BulletShapes = BulletFixture;

TEST_F(BulletShapes, PrimitiveChildShapesAndMasses)
{
    {
        qel_refptr<CQelBulletShape> shape = boxShape({1, 0.1f, 2});
        shape->forceRebuild();
        auto* box = static_cast<btBoxShape*>(shape->getBulletShape());
        ASSERT_EQ(box->getShapeType(), BOX_SHAPE_PROXYTYPE);
        EXPECT_NEAR(box->getHalfExtentsWithMargin().x(), 0.5f, 1e-6);
        EXPECT_NEAR(box->getHalfExtentsWithMargin().y(), 0.13f, 1e-6);
        EXPECT_NEAR(box->getHalfExtentsWithMargin().z(), 1.0f, 1e-6);
        EXPECT_FLOAT_EQ(shape->getTotalMass(), 0.2f);
    }
    {
        qel_refptr<CQelBulletShape> shape = static_cast<CQelBulletShape*>(engine->createShape(nullptr));
        shape->addSphere()->setRadius(0.05f);
        shape->forceRebuild();
        ASSERT_EQ(shape->getBulletShape()->getShapeType(), SPHERE_SHAPE_PROXYTYPE);
        EXPECT_FLOAT_EQ(static_cast<btSphereShape*>(shape->getBulletShape())->getRadius(), 0.08f);
        EXPECT_FLOAT_EQ(shape->getTotalMass(), 4.1887903f * 0.000125f);
    }
    {
        qel_refptr<CQelBulletShape> shape = static_cast<CQelBulletShape*>(engine->createShape(nullptr));
        shape->addCapsule()->setSize(0.5f, 1);
        shape->forceRebuild();
        auto* capsule = static_cast<btCapsuleShapeZ*>(shape->getBulletShape());
        ASSERT_EQ(capsule->getShapeType(), CAPSULE_SHAPE_PROXYTYPE);
        EXPECT_EQ(capsule->getUpAxis(), 2);
        EXPECT_FLOAT_EQ(capsule->getRadius(), 0.5f);
        EXPECT_FLOAT_EQ(capsule->getHalfHeight(), 0.5f);
        EXPECT_FLOAT_EQ(shape->getTotalMass(), 3.1415927f * 0.25f + 4.1887903f * 0.125f);
    }
    {
        qel_refptr<CQelBulletShape> shape = static_cast<CQelBulletShape*>(engine->createShape(nullptr));
        CQelPHGeomCylinder* cylinder = shape->addCylinder();
        cylinder->setSize(1, 2);
        cylinder->setDensity(2);
        shape->forceRebuild();
        auto* bt = static_cast<btCylinderShapeZ*>(shape->getBulletShape());
        EXPECT_EQ(bt->getUpAxis(), 2);
        EXPECT_EQ(v3(bt->getHalfExtentsWithMargin()), CVector3(1, 1, 1));
        EXPECT_FLOAT_EQ(shape->getTotalMass(), 2 * 3.1415927f * 2);
        // The own mass replaces density × volume.
        cylinder->setFlags(QELPH_GEOM_OWN_MASS);
        cylinder->setMass(7);
        shape->forceRebuild();
        EXPECT_FLOAT_EQ(shape->getTotalMass(), 7.0f);
    }
}

// Convex, mesh and height-field geometries without own mass count 1.0.
TEST_F(BulletShapes, DataGeometriesCountOne)
{
    qel_refptr<CQelBulletConvex> convex = new CQelBulletConvex(4);
    convex->setPoint(0, {0, 0, 0});
    convex->setPoint(1, {1, 0, 0});
    convex->setPoint(2, {0, 1, 0});
    convex->setPoint(3, {0, 0, 1});
    qel_refptr<CQelPHHeightmap> heights = new CQelPHHeightmap(4, 4);
    qel_refptr<CQelBulletShape> shape = static_cast<CQelBulletShape*>(engine->createShape(nullptr));
    shape->addConvex(convex.get());
    shape->addHeightmap(heights.get());
    shape->forceRebuild();
    EXPECT_FLOAT_EQ(shape->getChildMass(0), 1.0f);
    EXPECT_FLOAT_EQ(shape->getChildMass(1), 1.0f);
    EXPECT_FLOAT_EQ(shape->getTotalMass(), 2.0f);
    // The convex geometry lends its data object's hull of four points.
    EXPECT_EQ(shape->getBulletShape(), convex->getBulletShape());
    EXPECT_EQ(convex->getBulletShape()->getNumPoints(), 4);
}

TEST_F(BulletShapes, TwoBoxesMakeACompoundWithUnmovedChildren)
{
    qel_refptr<CQelBulletShape> shape = boxShape({1, 1, 1});
    CQelPHGeomBox* upper = shape->addBox();
    upper->setPosition({0, 2, 0});
    shape->forceRebuild();
    ASSERT_TRUE(shape->isCompound());
    auto* compound = static_cast<btCompoundShape*>(shape->getBulletShape());
    ASSERT_EQ(compound->getNumChildShapes(), 2);
    EXPECT_EQ(v3(compound->getChildTransform(0).getOrigin()), CVector3(0, 0, 0));
    EXPECT_EQ(v3(compound->getChildTransform(1).getOrigin()), CVector3(0, 2, 0));
    // The inertia is that of the principal-axis computation.
    const btScalar masses[2] = {1, 1};
    btTransform principal;
    btVector3 inertia;
    compound->calculatePrincipalAxisTransform(masses, principal, inertia);
    EXPECT_EQ(v3(shape->getLocalInertia()), v3(inertia));
    EXPECT_FLOAT_EQ(shape->getTotalMass(), 2.0f);
}

TEST_F(BulletShapes, ANearlyCentredBoxIsUsedDirectly)
{
    qel_refptr<CQelBulletShape> shape = boxShape({1, 1, 1}, {0, 0.05f, 0});
    shape->forceRebuild();
    EXPECT_FALSE(shape->isCompound());
    EXPECT_EQ(shape->getBulletShape(), shape->getChildShape(0));
    btVector3 inertia;
    shape->getBulletShape()->calculateLocalInertia(1, inertia);
    EXPECT_EQ(v3(shape->getLocalInertia()), v3(inertia));
}

TEST_F(BulletShapes, FixedPartGeometriesStayOutOfTheBody)
{
    qel_refptr<CQelBulletShape> shape = boxShape({1, 2, 3});
    shape->getGeom(0)->setFlags(QELPH_GEOM_APART);
    shape->forceRebuild();
    EXPECT_FALSE(shape->hasBodyGeometry());
    EXPECT_EQ(shape->getBulletShape(), nullptr);
    EXPECT_EQ(shape->getFixedPartShape(), shape->getChildShape(0));
    EXPECT_EQ(shape->getFixedPartChild(0), shape->getChildShape(0));
    EXPECT_FLOAT_EQ(shape->getTotalMass(), 6.0f);

    // An offset fixed geometry gets a one-child compound that places it.
    shape->getGeom(0)->setPosition({0, 1, 0});
    shape->forceRebuild();
    btCollisionShape* child = shape->getFixedPartChild(0);
    ASSERT_EQ(child->getShapeType(), COMPOUND_SHAPE_PROXYTYPE);
    EXPECT_EQ(v3(static_cast<btCompoundShape*>(child)->getChildTransform(0).getOrigin()), CVector3(0, 1, 0));
}

// Bullet divides by the total mass: a compound whose masses add up to 0 gets
// zero inertia instead of NaN.
TEST_F(BulletShapes, MasslessCompoundHasZeroInertia)
{
    qel_refptr<CQelBulletShape> shape = boxShape({1, 1, 1});
    shape->addBox()->setPosition({0, 2, 0});
    for (int i = 0; i < 2; ++i) {
        shape->getGeom(i)->setFlags(QELPH_GEOM_OWN_MASS);
        shape->getGeom(i)->setMass(0);
    }
    shape->forceRebuild();
    EXPECT_EQ(v3(shape->getLocalInertia()), CVector3(0, 0, 0));
}

TEST_F(BulletShapes, StanceEditsOfTheCompound)
{
    qel_refptr<CQelBulletShape> shape = boxShape({1, 1, 1});
    shape->addBox()->setPosition({0, 2, 0});
    shape->forceRebuild();
    auto* compound = static_cast<btCompoundShape*>(shape->getBulletShape());
    shape->removeChild(1);
    EXPECT_EQ(compound->getNumChildShapes(), 1);
    shape->updateChild(1);
    shape->updateChild(1);
    ASSERT_EQ(compound->getNumChildShapes(), 2);
    EXPECT_EQ(v3(compound->getChildTransform(1).getOrigin()), CVector3(0, 2, 0));
}

TEST_F(BulletShapes, FirstGeometryGivesTheContactMaterial)
{
    qel_refptr<CQelPHMaterial> ice = new CQelPHMaterial(0.05f, 0.05f, 0.1f, 1.0f, 7);
    qel_refptr<CQelBulletShape> shape = boxShape({1, 1, 1});
    shape->getGeom(0)->setMaterial(ice.get());
    shape->addBox();
    EXPECT_EQ(shape->forwardToFirstGeom(nullptr, -1, 0), ice.get());
    qel_refptr<CQelBulletShape> empty = static_cast<CQelBulletShape*>(engine->createShape(nullptr));
    EXPECT_EQ(empty->forwardToFirstGeom(nullptr, -1, 0), nullptr);
}

// Rebuilding the shape of a live body replaces the Bullet shapes under it:
// the body comes up again over the new ones.
TEST_F(BulletShapes, RebuildingTheShapeOfALiveBodyRebuildsTheBody)
{
    newWorld()->forceRebuild();
    qel_refptr<CQelBulletBody> body = boxBody({1, 1, 1}, {0, 2, 0});
    auto* shape = static_cast<CQelBulletShape*>(body->getShape());
    static_cast<CQelPHGeomBox*>(shape->getGeom(0))->setSize({2, 2, 2});
    shape->forceRebuild();
    ASSERT_NE(body->getRigidBody(), nullptr);
    EXPECT_EQ(body->getRigidBody()->getCollisionShape(), shape->getBulletShape());
    EXPECT_TRUE(body->getRigidBody()->isInWorld());
    EXPECT_EQ(world->getDynamicsWorld()->getNumCollisionObjects(), 7);
    // A geometry rebuilt on its own takes the same way.
    shape->getGeom(0)->forceRebuild();
    EXPECT_EQ(body->getRigidBody()->getCollisionShape(), shape->getBulletShape());
    world->think(0.1);
}

// A body given another shape keeps the one its rigid body uses until the
// next build, so that shape's Bullet objects stay alive.
TEST_F(BulletShapes, ARigidBodyKeepsItsShapeAlive)
{
    newWorld()->forceRebuild();
    qel_refptr<CQelBulletBody> body = boxBody({1, 1, 1}, {0, 2, 0});
    body->setShape(boxShape({3, 3, 3}));
    world->think(0.1);  // ASan: the old shape's Bullet box is still in use
    body->forceRebuild();
    EXPECT_EQ(body->getRigidBody()->getCollisionShape(),
              static_cast<CQelBulletShape*>(body->getShape())->getBulletShape());
    world->think(0.1);
}

