// Collision descriptions: the defaults of an object and the description an
// entity class's collision shape modules give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/CollisionObject.h"
#include "description/CollisionDescription.h"
#include "math/Matrix.h"
#include "scene/DescriptionFakes.h"

namespace {

struct ShapeModule : ICollisionShapeModule {
    int kind = Box;
    CVector3 size{2.0f, 3.0f, 4.0f};
    CVector3 rotation{0.0f, 0.0f, 90.0f};
    float friction = 0.25f;
    int getShapeKind() const override { return kind; }
    CVector3 getPosition() const override { return CVector3(1.0f, 2.0f, 3.0f); }
    CVector3 getRotation() const override { return rotation; }
    float getMass() const override { return 5.0f; }
    float getDensity() const override { return 0.5f; }
    CVector3 getSize() const override { return size; }
    float getRadius() const override { return 0.75f; }
    float getLength() const override { return 1.5f; }
    CQelString getFileName() const override { return CQelString(u"hull.qel3d"); }
    float getStaticFriction() const override { return friction; }
    float getDynamicFriction() const override { return 0.125f; }
    float getRestitution() const override { return 0.375f; }
    float getHardness() const override { return 2.0f; }
    int getMaterialKind() const override { return 7; }
};

// The module list of an entity class; null entries are modules of other kinds.
struct EntityClass : ICollisionEntityClass {
    // Not owned: the modules are locals of the test and must outlive the call that reads them.
    std::vector<const ICollisionShapeModule*> modules;
    int getModuleCount() const override { return static_cast<int>(modules.size()); }
    // The index is not checked, so callers must stay within 0 and getModuleCount() - 1.
    const ICollisionShapeModule* getCollisionShapeModule(int index) const override
    {
        return modules[static_cast<size_t>(index)];
    }
};

// These defaults matter beyond a fresh object: fields that do not apply to a shape's kind keep
// them when a description is built.
TEST(CollisionDescription, ANewObjectIsAUnitBoxAtTheOrigin)
{
    qel_refptr<CCollisionObjectDesc> object = new CCollisionObjectDesc();
    EXPECT_EQ(object->getType(), CCollisionObjectDesc::Box);
    EXPECT_EQ(object->getPosition(), CVector3(0.0f, 0.0f, 0.0f));
    // The identity quaternion, with w as the last component.
    EXPECT_EQ(object->getRotation(), CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(object->getSize(), CVector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(object->getMass(), 1.0f);
    EXPECT_EQ(object->getDensity(), 1.0f);
    EXPECT_EQ(object->getRadius(), 1.0f);
    EXPECT_EQ(object->getLength(), 1.0f);
    EXPECT_TRUE(object->getFileName().isEmpty());
    EXPECT_EQ(object->getMaterial(), nullptr);
    qel_refptr<CCollisionDesc> description = new CCollisionDesc();
    EXPECT_EQ(description->getClassName(), CQelString(u"CCollisionDesc"));
    EXPECT_EQ(object->getClassName(), CQelString(u"CCollisionObjectDesc"));
    EXPECT_EQ(description->getObjects(0), nullptr);
    // In an empty list only index 0 can be inserted at. The refused insert must not keep a
    // reference either, hence the count of 1 below.
    EXPECT_FALSE(description->insertObjects(1, object.get()));
    EXPECT_EQ(object->getRefCount(), 1);
}

// A module count above zero is not enough: each entry has to be looked at, and if all are null the
// factory is never asked for a system.
TEST(CollisionDescription, NoShapeModuleGivesNoDescription)
{
    scenetest::FakeEntityManager factory(nullptr);
    EntityClass entity;
    entity.modules = {nullptr, nullptr};
    EXPECT_EQ(createCollisionDescription(entity, factory), nullptr);
    EXPECT_TRUE(factory.collisionDescriptions.empty());
}

// Four kinds of shape go through one builder. Common values are copied for each of them, while
// size, radius, length and file name are taken only where the kind uses them.
TEST(CollisionDescription, OneObjectPerShapeModuleInModuleOrder)
{
    ShapeModule box, sphere, hull, capsule;
    sphere.kind = ICollisionShapeModule::Sphere;
    sphere.friction = 0.75f;
    hull.kind = ICollisionShapeModule::ConvexHull;
    capsule.kind = ICollisionShapeModule::Capsule;
    EntityClass entity;
    // The null in second place is skipped without leaving a hole, so five entries give four
    // objects and the sphere becomes object 1.
    entity.modules = {&box, nullptr, &sphere, &hull, &capsule};
    scenetest::FakeEntityManager factory(nullptr);
    qel_refptr<CCollisionSystem> system = createCollisionDescription(entity, factory);
    ASSERT_EQ(factory.collisionDescriptions.size(), 1u);
    // The caller gets the system that the factory made from the description, not the description
    // itself.
    EXPECT_EQ(system.get(), factory.systems[0].get());
    CCollisionDesc* description = factory.collisionDescriptions[0].get();
    EXPECT_EQ(description->getRefCount(), 1); // the builder let go
    ASSERT_EQ(description->getObjectsCount(), 4);

    const CCollisionObjectDesc* b = description->getObjects(0);
    const CCollisionObjectDesc* s = description->getObjects(1);
    const CCollisionObjectDesc* h = description->getObjects(2);
    const CCollisionObjectDesc* c = description->getObjects(3);
    EXPECT_EQ(b->getType(), CCollisionObjectDesc::Box);
    EXPECT_EQ(b->getSize(), CVector3(2.0f, 3.0f, 4.0f));
    // The box module reports 0.75, but a box has no radius, so the default stays.
    EXPECT_EQ(b->getRadius(), 1.0f);
    EXPECT_EQ(s->getType(), CCollisionObjectDesc::Sphere);
    EXPECT_EQ(s->getRadius(), 0.75f);
    EXPECT_EQ(s->getSize(), CVector3(1.0f, 1.0f, 1.0f)); // a sphere keeps the default size
    EXPECT_EQ(h->getType(), CCollisionObjectDesc::ConvexHull);
    EXPECT_EQ(h->getFileName(), CQelString(u"hull.qel3d"));
    // The hull takes its shape from the file, so the reported radius of 0.75 and length of 1.5 are
    // left out.
    EXPECT_EQ(h->getRadius(), 1.0f);
    EXPECT_EQ(h->getLength(), 1.0f);
    EXPECT_EQ(c->getType(), CCollisionObjectDesc::Capsule);
    EXPECT_EQ(c->getLength(), 1.5f);

    // The modules give three angles and the objects store a quaternion. The expected value comes
    // from the same conversion function, so this checks that the builder applies it, not the
    // conversion itself.
    const CVector4 quaternion = NetRotationInfo::toQuaternion(CVector3(0.0f, 0.0f, 90.0f));
    for (const CCollisionObjectDesc* o : {b, s, h, c}) {
        EXPECT_EQ(o->getPosition(), CVector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(o->getRotation(), quaternion);
        EXPECT_EQ(o->getMass(), 5.0f);
        EXPECT_EQ(o->getDensity(), 0.5f);
        // Stops the test before the lines below would use a null material.
        ASSERT_NE(o->getMaterial(), nullptr);
        EXPECT_EQ(o->getMaterial()->getDynamicFriction(), 0.125f);
        EXPECT_EQ(o->getMaterial()->getRestitution(), 0.375f);
        // The module's hardness arrives as the material's fourth coefficient.
        EXPECT_EQ(o->getMaterial()->getFourthCoefficient(), 2.0f);
        EXPECT_EQ(o->getMaterial()->getMaterial(), 7);
    }
    EXPECT_NE(b->getMaterial(), s->getMaterial()); // one material each
    // The two modules differ in static friction alone among the material values, so a shared or
    // mixed-up material would show here.
    EXPECT_EQ(b->getMaterial()->getStaticFriction(), 0.25f);
    EXPECT_EQ(s->getMaterial()->getStaticFriction(), 0.75f);
}

} // namespace
