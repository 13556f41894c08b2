// The contact hooks: impact strength and reports, material combination (with
// triangles served by a triangle source), contact records and their removal,
// and the walking friction of a walking player. Most cases hand the hook a
// contact point directly, as Bullet does inside its step.
#include <cmath>
#include <vector>

#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "BulletFixture.h"
#include "bullet/BulletContact.h"
#include "bullet/BulletPlayer.h"
#include "containers/Array.h"

using namespace bullettest;

namespace {

struct Impact {
    CQelPHBody* body;
    CQelPHBody* other;
    CVector3 position;
    float strength;
};

class RecordingContact : public IQelPHContact {
public:
    void impact(CQelPHBody* body, int, CQelPHBody* other, int, const CVector3* position, int count,
                float strength) override
    {
        EXPECT_EQ(count, 1);
        impacts.push_back({body, other, *position, strength});
    }
    void landed(CQelPHBody*, const CVector3&) override {}
    std::vector<Impact> impacts;
};

// A concave shape standing for a triangle source's window mesh: a floor of
// two triangles at y = 0 over x and z in -10..10, served one at a time with
// the current material set around each (the "material" member; with
// "current" set directly the hook sees it outside any step).
class ServedMesh : public btConcaveShape, public IQelBulletTriangleMaterial {
public:
    ServedMesh() { m_shapeType = FAST_CONCAVE_MESH_PROXYTYPE; }
    CQelPHMaterial* getCurrentMaterial() const override { return current; }
    void processAllTriangles(btTriangleCallback* callback, const btVector3&, const btVector3&) const override
    {
        btVector3 corners[2][3] = {{{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}},
                                   {{10, 0, 10}, {10, 0, -10}, {-10, 0, -10}}};
        for (int i = 0; i < 2; ++i) {
            current = material;
            callback->processTriangle(corners[i], 0, i);
            current = nullptr;
            ++served;
        }
    }
    void getAabb(const btTransform&, btVector3& lo, btVector3& hi) const override
    {
        lo.setValue(-10, -1, -10);
        hi.setValue(10, 0, 10);
    }
    void setLocalScaling(const btVector3& s) override { scaling = s; }
    const btVector3& getLocalScaling() const override { return scaling; }
    void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setValue(0, 0, 0); }
    const char* getName() const override { return "ServedMesh"; }

    mutable CQelPHMaterial* current = nullptr;
    CQelPHMaterial* material = nullptr;
    mutable int served = 0;
    btVector3 scaling{1, 1, 1};
};

class BulletContacts : public BulletFixture {
protected:
    BulletContacts()
    {
        newWorld();
        world->setContactCallback(&contact);
        world->forceRebuild();
    }

    // A box body of that mass (0 and static when mass is 0), far from others.
    CQelBulletBody* body(float mass, int32_t flags = 0, const CVector3& at = {0, 0, 0})
    {
        auto* b = static_cast<CQelBulletBody*>(engine->createBody(world.get()));
        b->setShape(boxShape({1, 1, 1}));
        b->setFlags(flags | (mass > 0 ? QELPH_BODY_OWN_MASS : QELPH_BODY_STATIC));
        b->setOwnMass(mass);
        b->forceRebuild();
        // (A sensor is placed only after its build.)
        b->setPosition(at);
        return b;
    }

    static void setMaterial(CQelBulletBody* b, CQelPHMaterial* material)
    {
        b->getShape()->getGeom(0)->setMaterial(material);
    }

    // The hook as Bullet calls it, for a point with normal on B (pointing
    // towards A) and the points on both sides in their local frames.
    static btManifoldPoint point(const btVector3& normalOnB, const btVector3& localA = {0, 0, 0},
                                 const btVector3& localB = {0, 0, 0}, const btVector3& world = {0, 0, 0})
    {
        btManifoldPoint cp(localA, localB, normalOnB, -0.01f);
        cp.m_positionWorldOnA = world;
        cp.m_positionWorldOnB = world + btVector3(0, 0.01f, 0);
        return cp;
    }

    static void added(btManifoldPoint& cp, const btCollisionObject* a, const btCollisionObject* b)
    {
        btCollisionObjectWrapper wa(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper wb(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
        gContactAddedCallback(cp, &wa, 0, 0, &wb, 0, 0);
    }

    static std::vector<CContactPoint*> records(CQelBulletBody* b)
    {
        std::vector<CContactPoint*> list;
        CContactPoint* last = nullptr;
        for (CContactPoint* c = b->getFirstContact(); c; c = c->next) {
            EXPECT_EQ(c->previous, last);
            EXPECT_TRUE(c->inList);
            list.push_back(c);
            last = c;
        }
        EXPECT_EQ(int(list.size()), b->getContactCount());
        return list;
    }

    RecordingContact contact;
};

} // namespace

// s = |cos| × (|vA| mA + |vB| mB) with the velocities at the contact; a
// resting side counts as speed 1 (up for A, down for B). Each side that
// reports impacts and whose threshold allows it gets the report.
TEST_F(BulletContacts, ImpactStrengthAndReports)
{
    struct Case {
        const char* name;
        btVector3 linearA, angularA, localA;
        float massB;
        btVector3 linearB;
        float thresholdA;
        float strength;
        int reports;
    } cases[] = {
        {"falling onto static", {0, -3, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}, 0.1f, 6, 1},
        {"spinning onto static", {0, 0, 0}, {0, 0, -3}, {1, 0, 0}, 0, {0, 0, 0}, 0.1f, 6, 1},
        {"resting on static", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}, 0.1f, 2, 1},
        {"perpendicular", {3, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}, 0.1f, 0, 0},
        {"perpendicular, threshold 0", {3, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}, 0.0f, 0, 1},
        {"head on, both report", {0, -3, 0}, {0, 0, 0}, {0, 0, 0}, 1, {0, 1, 0}, 0.1f, 7, 2},
        {"above the threshold", {0, -3, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}, 6.5f, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contact.impacts.clear();
        qel_refptr<CQelBulletBody> a = body(2, QELPH_BODY_IMPACTS, {-3, 0, 0});
        qel_refptr<CQelBulletBody> b = body(c.massB, c.massB > 0 ? QELPH_BODY_IMPACTS : 0, {3, 0, 0});
        a->setImpactThreshold(c.thresholdA);
        a->getRigidBody()->setLinearVelocity(c.linearA);
        a->getRigidBody()->setAngularVelocity(c.angularA);
        b->getRigidBody()->setLinearVelocity(c.linearB);
        btManifoldPoint cp = point({0, 1, 0}, c.localA, {0, 0, 0}, {1, 2, 3});
        added(cp, a->getRigidBody(), b->getRigidBody());
        ASSERT_EQ(int(contact.impacts.size()), c.reports);
        for (const Impact& i : contact.impacts)
            EXPECT_FLOAT_EQ(i.strength, c.strength);
        if (c.reports > 0) {
            EXPECT_EQ(contact.impacts[0].body, a.get());
            EXPECT_EQ(contact.impacts[0].other, b.get());
            EXPECT_EQ(contact.impacts[0].position, CVector3(1, 2, 3));
        }
        if (c.reports > 1) {
            EXPECT_EQ(contact.impacts[1].body, b.get());
            EXPECT_EQ(contact.impacts[1].position, CVector3(1, 2.01f, 3));
        }
    }
    // A side without a body (a wall) counts as resting and massless.
    contact.impacts.clear();
    qel_refptr<CQelBulletBody> a = body(2, QELPH_BODY_IMPACTS);
    a->getRigidBody()->setLinearVelocity({0, -3, 0});
    btManifoldPoint cp = point({0, 1, 0});
    added(cp, a->getRigidBody(), world->getWall(2));
    ASSERT_EQ(contact.impacts.size(), 1u);
    EXPECT_EQ(contact.impacts[0].other, nullptr);
    EXPECT_FLOAT_EQ(contact.impacts[0].strength, 6);
}

// Friction and restitution from both sides: none gives 0.5 / 0.2, one counts
// alone, two give the smaller friction and the larger restitution.
TEST_F(BulletContacts, MaterialsCombine)
{
    qel_refptr<CQelPHMaterial> rough = new CQelPHMaterial(0.3f, 0.2f, 0.1f, 1, 1);
    qel_refptr<CQelPHMaterial> bouncy = new CQelPHMaterial(0.8f, 0.7f, 0.5f, 1, 2);
    struct Case {
        CQelPHMaterial *a, *b;
        float friction, restitution;
    } cases[] = {{nullptr, nullptr, 0.5f, 0.2f},
                 {rough.get(), nullptr, 0.3f, 0.1f},
                 {nullptr, bouncy.get(), 0.8f, 0.5f},
                 {rough.get(), bouncy.get(), 0.3f, 0.5f},
                 {bouncy.get(), rough.get(), 0.3f, 0.5f}};
    qel_refptr<CQelBulletBody> a = body(1, 0, {-3, 0, 0});
    qel_refptr<CQelBulletBody> b = body(0, 0, {3, 0, 0});
    for (const Case& c : cases) {
        setMaterial(a.get(), c.a);
        setMaterial(b.get(), c.b);
        btManifoldPoint cp = point({0, 1, 0});
        added(cp, a->getRigidBody(), b->getRigidBody());
        EXPECT_FLOAT_EQ(cp.m_combinedFriction, c.friction);
        EXPECT_FLOAT_EQ(cp.m_combinedRestitution, c.restitution);
    }
}

// A triangle served by a triangle source brings the source's current
// material, found through the wrapper's parent or the object's own shape,
// never the first geometry of the body that holds the mesh; a triangle
// without one leaves the other side's material alone.
TEST_F(BulletContacts, ServedTrianglesBringTheirOwnMaterial)
{
    qel_refptr<CQelPHMaterial> triangle = new CQelPHMaterial(0.3f, 0.3f, 0.1f, 1, 3);
    qel_refptr<CQelPHMaterial> boxMaterial = new CQelPHMaterial(0.8f, 0.8f, 0.5f, 1, 4);
    qel_refptr<CQelPHMaterial> holderMaterial = new CQelPHMaterial(0.05f, 0.05f, 0.9f, 1, 5);
    qel_refptr<CQelBulletBody> box = body(1, 0, {0, 3, 0});
    setMaterial(box.get(), boxMaterial.get());
    // The terrain's body: its first geometry has a material of its own.
    qel_refptr<CQelBulletBody> holder = body(0, 0, {0, -5, 0});
    setMaterial(holder.get(), holderMaterial.get());
    ServedMesh mesh;
    btCollisionObject terrain;
    terrain.setCollisionShape(&mesh);
    terrain.setUserPointer(holder.get());

    btTriangleShape served(btVector3(0, 0, 0), btVector3(1, 0, 0), btVector3(0, 0, 1));
    btCollisionObjectWrapper meshWrap(nullptr, &mesh, &terrain, terrain.getWorldTransform(), -1, -1);
    btCollisionObjectWrapper triangleWrap(&meshWrap, &served, &terrain, terrain.getWorldTransform(), 0x100000, 7);
    const btCollisionObject* boxObject = box->getRigidBody();
    btCollisionObjectWrapper boxWrap(nullptr, boxObject->getCollisionShape(), boxObject,
                                     boxObject->getWorldTransform(), -1, -1);
    struct Case {
        CQelPHMaterial* current;
        bool throughParent;
        float friction, restitution;
    } cases[] = {{triangle.get(), true, 0.3f, 0.5f},
                 {triangle.get(), false, 0.3f, 0.5f},
                 {nullptr, true, 0.8f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.throughParent << " " << (c.current != nullptr));
        mesh.current = c.current;
        // Without the parent link the triangle's wrapper still names the
        // terrain object, whose own shape is the mesh.
        btCollisionObjectWrapper lone(nullptr, &served, &terrain, terrain.getWorldTransform(), 0x100000, 7);
        btManifoldPoint cp = point({0, 1, 0});
        gContactAddedCallback(cp, &boxWrap, 0, 0, c.throughParent ? &triangleWrap : &lone, 0x100000, 7);
        EXPECT_FLOAT_EQ(cp.m_combinedFriction, c.friction);
        EXPECT_FLOAT_EQ(cp.m_combinedRestitution, c.restitution);
    }
}

// In Bullet's own step: a box dropped on the served floor rests on it, and
// its contact points carry the served triangles' material combined with the
// box's, not the material of the body that holds the floor.
TEST_F(BulletContacts, ServedFloorInAStep)
{
    qel_refptr<CQelPHMaterial> triangle = new CQelPHMaterial(0.3f, 0.3f, 0.1f, 1, 3);
    qel_refptr<CQelPHMaterial> boxMaterial = new CQelPHMaterial(0.8f, 0.8f, 0.5f, 1, 4);
    qel_refptr<CQelPHMaterial> holderMaterial = new CQelPHMaterial(0.05f, 0.05f, 0.9f, 1, 5);
    qel_refptr<CQelBulletBody> holder = body(0, 0, {0, -5, 0});
    setMaterial(holder.get(), holderMaterial.get());
    ServedMesh mesh;
    mesh.material = triangle.get();
    btDefaultMotionState motion;
    btRigidBody terrain(btRigidBody::btRigidBodyConstructionInfo(0, &motion, &mesh, btVector3(0, 0, 0)));
    terrain.setUserPointer(holder.get());
    world->getDynamicsWorld()->addRigidBody(&terrain, 1, 1);

    qel_refptr<CQelBulletBody> box = body(1, QELPH_BODY_IMPACTS, {2, 1, 3});
    setMaterial(box.get(), boxMaterial.get());
    for (int i = 0; i < 120; ++i)
        world->stepOnce();
    EXPECT_GT(mesh.served, 0);
    EXPECT_EQ(mesh.current, nullptr);
    EXPECT_NEAR(box->getPosition().y, 0.5f, 0.02f);
    EXPECT_FALSE(contact.impacts.empty());
    int points = 0;
    btDispatcher* dispatcher = world->getDynamicsWorld()->getDispatcher();
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        if (manifold->getBody0() != &terrain && manifold->getBody1() != &terrain)
            continue;
        for (int k = 0; k < manifold->getNumContacts(); ++k, ++points) {
            EXPECT_FLOAT_EQ(manifold->getContactPoint(k).m_combinedFriction, 0.3f);
            EXPECT_FLOAT_EQ(manifold->getContactPoint(k).m_combinedRestitution, 0.5f);
        }
    }
    EXPECT_GT(points, 0);
    world->getDynamicsWorld()->removeRigidBody(&terrain);
}

// Records go to the sides that keep them, with the normal pointing from each
// side to the other, the other side's material and body; a point that has
// its records gets none again; dropping points unlinks both sides in any
// order.
TEST_F(BulletContacts, RecordsFollowTheirContactPoints)
{
    qel_refptr<CQelPHMaterial> stone = new CQelPHMaterial(0.6f, 0.6f, 0.1f, 1, 6);
    qel_refptr<CQelBulletBody> a = body(1, QELPH_BODY_SENSOR, {-3, 0, 0});
    qel_refptr<CQelBulletBody> b = body(1, QELPH_BODY_SENSOR, {3, 0, 0});
    qel_refptr<CQelBulletBody> plain = body(1, 0, {0, 5, 0});
    setMaterial(a.get(), nullptr);
    setMaterial(b.get(), stone.get());

    btManifoldPoint points[3] = {point({0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}), point({0, 1, 0}),
                                 point({0, 1, 0})};
    for (btManifoldPoint& cp : points)
        added(cp, a->getRigidBody(), b->getRigidBody());
    std::vector<CContactPoint*> ra = records(a.get()), rb = records(b.get());
    ASSERT_EQ(ra.size(), 3u);
    ASSERT_EQ(rb.size(), 3u);
    EXPECT_EQ(ra[0]->normal, CVector4(0, -1, 0, 0));
    EXPECT_EQ(rb[0]->normal, CVector4(0, 1, 0, 0));
    EXPECT_EQ(ra[0]->position, CVector4(0, 1, 0, 0));
    EXPECT_EQ(ra[0]->localPosition, CVector4(1, 0, 0, 0));
    EXPECT_EQ(rb[0]->position, CVector4(0, 1.01f, 0, 0));
    EXPECT_EQ(ra[0]->otherMaterial, stone.get());
    EXPECT_EQ(rb[0]->otherMaterial, nullptr);
    EXPECT_EQ(ra[0]->otherBody, b.get());
    EXPECT_EQ(rb[0]->otherBody, a.get());

    // Bullet refreshes a point: it keeps its user data and gets no records.
    added(points[1], a->getRigidBody(), b->getRigidBody());
    EXPECT_EQ(a->getContactCount(), 3);

    // A body that keeps no records with one that does: only one side.
    btManifoldPoint mixed = point({0, 1, 0});
    added(mixed, plain->getRigidBody(), b->getRigidBody());
    EXPECT_EQ(b->getContactCount(), 4);
    EXPECT_EQ(plain->getContactCount(), 0);
    EXPECT_TRUE(gContactDestroyedCallback(mixed.m_userPersistentData));
    // Neither keeps records: no user data.
    btManifoldPoint none = point({0, 1, 0});
    added(none, plain->getRigidBody(), plain->getRigidBody());
    EXPECT_EQ(none.m_userPersistentData, nullptr);

    // Middle, head, then tail: both lists stay linked.
    EXPECT_TRUE(gContactDestroyedCallback(points[1].m_userPersistentData));
    EXPECT_EQ(records(a.get()), (std::vector<CContactPoint*>{ra[0], ra[2]}));
    EXPECT_EQ(records(b.get()), (std::vector<CContactPoint*>{rb[0], rb[2]}));
    EXPECT_TRUE(gContactDestroyedCallback(points[0].m_userPersistentData));
    EXPECT_EQ(records(a.get()), (std::vector<CContactPoint*>{ra[2]}));
    EXPECT_TRUE(gContactDestroyedCallback(points[2].m_userPersistentData));
    EXPECT_EQ(a->getContactCount(), 0);
    EXPECT_EQ(b->getContactCount(), 0);
    EXPECT_EQ(a->getFirstContact(), nullptr);
}

// In a running world: a body that keeps records keeps none of a wall (the
// wall has no body; a sensor, static like the wall, never even touches
// one, so a player stands in for it); a sensor touching a body keeps one
// record per Bullet contact point.
TEST_F(BulletContacts, RecordsOfBodiesNotOfWalls)
{
    world->setGroupsCollide(0, 0, true);
    world->setGravity({0, 0, 0});
    float heights[1] = {2};
    qel_refptr<CQelBulletPlayerController> atWall = static_cast<CQelBulletPlayerController*>(
        engine->createPlayerController(world.get(), Array<float>(heights, 1, false)));
    atWall->forceRebuild();
    atWall->setPosition({-7.6f, 0, 0});
    qel_refptr<CQelBulletBody> sensor = body(1, QELPH_BODY_SENSOR, {3, 0, 0});
    qel_refptr<CQelBulletBody> visitor = body(1, 0, {3.5f, 0.2f, 0});
    for (int i = 0; i < 3; ++i)
        world->stepOnce();
    btDispatcher* dispatcher = world->getDynamicsWorld()->getDispatcher();
    auto pointsBetween = [dispatcher](const btCollisionObject* x, const btCollisionObject* y) {
        int n = 0;
        for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
            btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
            if ((manifold->getBody0() == x && manifold->getBody1() == y)
                || (manifold->getBody0() == y && manifold->getBody1() == x))
                n += manifold->getNumContacts();
        }
        return n;
    };
    EXPECT_GT(pointsBetween(atWall->getRigidBody(), world->getWall(0)), 0);
    EXPECT_EQ(atWall->getContactCount(), 0);
    const int points = pointsBetween(sensor->getRigidBody(), visitor->getRigidBody());
    EXPECT_GT(points, 0);
    EXPECT_EQ(sensor->getContactCount(), points);
    EXPECT_EQ(visitor->getContactCount(), 0);
}

// A walking player's contacts with ground drive it along the walk direction
// in the contact plane: slow walks get friction 0.5 and no motion, real ones
// friction 0.025 and the walk speed as contact motion (negated when the
// player is side B, since the motion is A's relative to B).
TEST_F(BulletContacts, WalkingFrictionAlongTheWalk)
{
    world->setGroupsCollide(0, 1, true);
    float heights[1] = {2};
    qel_refptr<CQelBulletPlayerController> player = static_cast<CQelBulletPlayerController*>(
        engine->createPlayerController(world.get(), Array<float>(heights, 1, false)));
    player->setCollisionMask(1);
    player->forceRebuild();
    world->stepOnce(); // walking allowed is taken per step
    ASSERT_TRUE(player->isConveyor());
    qel_refptr<CQelBulletBody> ground = body(0, 0, {0, -3, 0});
    const btCollisionObject* p = player->getRigidBody();
    const btCollisionObject* g = ground->getRigidBody();

    struct Case {
        const char* name;
        float speed;
        bool playerIsA;
        btVector3 normalOnB;
        bool walks;
        float friction, motion;
        btVector3 direction;
    } cases[] = {
        {"slow", 0.05f, true, {0, 1, 0}, true, 0.5f, 0, {1, 0, 0}},
        {"walking", 4, true, {0, 1, 0}, true, 0.025f, 4, {1, 0, 0}},
        {"walking, player B", 4, false, {0, -1, 0}, true, 0.025f, -4, {1, 0, 0}},
        {"slope", 4, true, {0.6f, 0.8f, 0}, true, 0.025f, 4, {0.8f, -0.6f, 0}},
        {"wall", 4, true, {1, 0, 0}, false, 0.5f, 0, {0, 0, 0}},
        {"ground above the player", 4, true, {0, -1, 0}, false, 0.5f, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->setWalkVelocity(CVector3(c.speed, 0, 0));
        btManifoldPoint cp = point(c.normalOnB);
        if (c.playerIsA)
            added(cp, p, g);
        else
            added(cp, g, p);
        EXPECT_EQ((cp.m_contactPointFlags & BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED) != 0, c.walks);
        EXPECT_FLOAT_EQ(cp.m_combinedFriction, c.friction);
        EXPECT_FLOAT_EQ(cp.m_contactMotion1, c.motion);
        if (c.walks) {
            EXPECT_FLOAT_EQ(cp.m_combinedRestitution, 0.2f);
            EXPECT_NEAR(cp.m_lateralFrictionDir1.distance(c.direction), 0.0f, 1e-6f);
            EXPECT_NEAR(cp.m_lateralFrictionDir2.distance(c.direction.cross(c.normalOnB)), 0.0f, 1e-6f);
        }
        if (cp.m_userPersistentData)
            gContactDestroyedCallback(cp.m_userPersistentData);
    }
}
