// A group's collision shape by collision type, through a recording physics
// engine.
#include <gtest/gtest.h>

#include "collision/CollisionObject.h"
#include "core/LogCapture.h"
#include "support/RecordingPhysics.h"
#include "support/SceneFixture.h"

using namespace scenetest;

namespace {

// A group whose geometry spans (0, 0, 0) to (2, 4, 6).
CGroup* boxedGroup(SceneFixture& f, qel_refptr<CVertices>& v)
{
    // The vertices are handed out through v, so the caller holds a reference to them while the
    // test runs.
    v = new CVertices;
    // Two opposite corners are enough to span the box, since the bounds and not the faces decide
    // size and centre.
    v->positions = {{0, 0, 0}, {2, 4, 6}};
    CGroup* g = f.group(f.main);
    TestGeometry* t = f.child<TestGeometry>(g, "t");
    t->setVertices(v.get());
    t->corners = {0, 1};
    return g;
}

// Compares by component with a few units of rounding, so a failure names the axis that is off.
void expectVector(const CVector3& a, const CVector3& b)
{
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
}

} // namespace

TEST(GroupCollision, AnEmptyGroupBoxBuildsNothingForAnyType)
{
    SceneFixture f;
    RecordingPhysics physics;
    CGroup* g = f.group(f.main);
    // Covers the box, sphere and mesh types, the two that build nothing and an unknown number. An
    // empty box has no extent to derive any shape from.
    for (int type : {1, 2, 3, 4, 6, 7, 8, 99}) {
        SCOPED_TRACE(type);
        g->setCollisionType(type);
        g->buildCollision();
        EXPECT_EQ(g->currentCollisionShape(), nullptr);
    }
    // The counters show that the engine was not even asked, as opposed to a shape being made and
    // thrown away.
    EXPECT_EQ(physics.compounds, 0);
    EXPECT_EQ(physics.meshes, 0);
}

TEST(GroupCollision, ShapeByCollisionType)
{
    SceneFixture f;
    RecordingPhysics physics;
    qel_refptr<CQelPHWorld> physicsWorld = new CQelPHWorld(&physics);
    f.world.setPhysicsWorld(physicsWorld.get());
    qel_refptr<CVertices> v;
    CGroup* g = boxedGroup(f, v);

    // mesh says whether the shape must hold the triangle mesh, and shape whether there must be a
    // shape at all. The two differ for type 99, which gets a shape with nothing in it.
    struct Case {
        int type;
        bool meshFlag;
        std::vector<std::string> kinds;
        bool mesh;
        bool shape;
    };
    // Type 8 appears twice because the engine's mesh flag decides it: a box without the flag, the
    // triangle mesh with it. Types 6 and 7 give null.
    const Case cases[] = {
        {2, false, {"box"}, false, true},     {3, false, {"sphere"}, false, true},
        {4, false, {"box"}, false, true},     {8, false, {"box"}, false, true},
        {8, true, {}, true, true},            {1, false, {}, true, true},
        {6, false, {}, false, false},         {7, false, {}, false, false},
        {99, false, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        physics.meshFlag = c.meshFlag;
        g->setCollisionType(c.type);
        // The same group is used for all the cases, so the shape of the previous type has to be
        // replaced and not kept.
        g->rebuildCollision();
        CQelPHShape* shape = g->currentCollisionShape();
        ASSERT_EQ(shape != nullptr, c.shape);
        if (!shape)
            continue;
        EXPECT_EQ(physics.lastWorld, physicsWorld.get());
        RecordingShape* s = RecordingPhysics::shape(shape);
        EXPECT_EQ(s->kinds, c.kinds);
        EXPECT_EQ(s->mesh.get() != nullptr, c.mesh);
        if (c.mesh) {
            EXPECT_EQ(s->mesh->group(), g);
            EXPECT_EQ(s->mesh->getValue(), 1.0f);
            ASSERT_EQ(s->getGeomCount(), 1);
            EXPECT_EQ(s->getGeom(0)->getGeomType(), QELPH_GEOM_TRIMESH);
        }
        if (c.kinds == std::vector<std::string>{"box"}) {
            auto* box = static_cast<CQelPHGeomBox*>(s->geometries[0].get());
            // The size is the difference of the corners, (2, 4, 6), and the geometry sits at their
            // midpoint, (1, 2, 3).
            expectVector(box->getSize(), CVector3(2, 4, 6));
            expectVector(box->getPosition(), CVector3(1, 2, 3));
        }
        if (c.kinds == std::vector<std::string>{"sphere"}) {
            auto* sphere = static_cast<CQelPHGeomSphere*>(s->geometries[0].get());
            // Half of the longest side, 6 / 2 = 3. Half the diagonal would be about 3.74, so the
            // corners of the box stick out of this sphere.
            EXPECT_FLOAT_EQ(sphere->getRadius(), 3.0f);
            expectVector(sphere->getPosition(), CVector3(1, 2, 3));
        }
    }
    // The triangle mesh is made once and kept.
    g->setCollisionType(1);
    CQelPHTriMesh* mesh = g->getCollisionMesh();
    EXPECT_EQ(g->getCollisionMesh(), mesh);
}

TEST(GroupCollision, CollisionObjectsArePlacedWhereTheySayAndBadOnesSkipped)
{
    SceneFixture f;
    RecordingPhysics physics;
    qel_refptr<CVertices> v;
    CGroup* g = boxedGroup(f, v);
    // Returns the object after adding it, so a caller can still spoil a field; the group reads it
    // when the collision is built.
    auto add = [&](int kind, const CVector3& position) {
        qel_refptr<CCollisionObject> o = createCollisionObject(kind);
        o->position = position;
        o->rotation = CVector3(0, 90, 0);
        o->parameter = 0.5f;
        g->collisionObjects().push_back(o);
        return o;
    };
    add(CCollisionObject::Cube, {1, 0, 0});
    add(CCollisionObject::Sphere, {2, 0, 0});
    // A null entry is passed over without a message, which is why the count at the end of the test
    // is one and not two.
    g->collisionObjects().push_back(nullptr);
    static_cast<CCollisionSphere*>(add(CCollisionObject::Sphere, {9, 9, 9}).get())->radius = -1.0f;
    add(CCollisionObject::Cylinder, {3, 0, 0});
    add(CCollisionObject::CappedCylinder, {4, 0, 0});

    testsupport::LogCapture log;
    g->buildCollision();
    RecordingShape* s = RecordingPhysics::shape(g->getCollisionShape());
    EXPECT_EQ(s->kinds, (std::vector<std::string>{"box", "sphere", "cylinder", "capsule"}));
    const CVector4 q = NetRotationInfo::toQuaternion(CVector3(0, 90, 0));
    for (size_t i = 0; i < s->geometries.size(); ++i) {
        // The positions were given as x = 1 to 4, so i + 1 also proves that the skipped entries
        // left no gap and that the box centre was not added.
        EXPECT_EQ(s->geometries[i]->getPosition().x, float(i + 1)); // no centre placement
        EXPECT_EQ(s->geometries[i]->getDensity(), 0.5f);
        EXPECT_FLOAT_EQ(s->geometries[i]->getRotation().y, q.y);
    }
    EXPECT_EQ(log.countContaining("skipped"), 1);
}

TEST(GroupCollision, ContentSharingGroupsShareTheShapeAndHoldersSupplyIt)
{
    SceneFixture f;
    RecordingPhysics physics;
    qel_refptr<CVertices> v;
    CGroup* source = boxedGroup(f, v);
    CGroup* a = f.group(f.main);
    CGroup* b = f.group(f.main);
    a->setContentGroup(source);
    b->setContentGroup(source);
    // Nothing called buildCollision before this; asking for the shape builds it. It is made on the
    // content's source, so b finds the same one and the engine makes a single compound.
    CQelPHShape* shape = a->getCollisionShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(b->getCollisionShape(), shape);
    EXPECT_EQ(source->currentCollisionShape(), shape);
    EXPECT_EQ(physics.compounds, 1);

    // Another type: a shape of its own.
    b->setCollisionType(2);
    EXPECT_NE(b->getCollisionShape(), shape);
    EXPECT_EQ(physics.compounds, 2);

    struct Holder : CCollisionHolder {
        CQelPHShape* getCollisionShape() override { return held.get(); }
        qel_refptr<CQelPHShape> held;
    };
    qel_refptr<Holder> holder = new Holder;
    holder->held = physics.createShape(nullptr);
    // A holder takes precedence over the group's own geometry: after the rebuild the group returns
    // the very shape the holder keeps, although it could have built one from its box.
    source->setCollisionHolder(holder.get());
    source->rebuildCollision();
    EXPECT_EQ(source->currentCollisionShape(), holder->held.get());

    // Without a physics engine nothing is built.
    setPhysicEngine(nullptr);
    // A group with a full box, so the missing engine is the one reason for the null result.
    CGroup* lonely = boxedGroup(f, v);
    EXPECT_EQ(lonely->getCollisionShape(), nullptr);
    // The engine pointer is global, so it is put back before the test ends and its objects are
    // torn down.
    setPhysicEngine(&physics);
}
