/*
 * Runs the engine-neutral world's fixed steps on a Bullet dynamics world and answers overlap
 * questions with probe bodies. rebuild creates Bullet's parts, the walls of a bounded world and
 * the reusable probes; releaseBulletWorld detaches the bodies and takes the parts down in reverse.
 * During a Bullet step impacts are only queued; stepOnce delivers them afterwards and then moves
 * sleeping bodies to the sleep list. The isFree functions pose a probe and return true when the
 * test hits nothing, or when no Bullet world is built.
 */
#include "bullet/BulletWorld.h"

#include "bullet/BulletBody.h"
#include "bullet/BulletEngine.h"
#include "bullet/BulletQuery.h"
#include "bullet/BulletShape.h"
#include "core/Log.h"
#include "core/Report.h"
#include "text/QelString.h"

namespace {

// Registered as the world's internal tick callback; it does nothing.
void emptyTickCallback(btDynamicsWorld*, btScalar) {}

constexpr int kProbeGroup = 16;   // the bit of group 4
constexpr int kBoxProbeGroup = 2048; // the bit of group 11

} // namespace

CQelBulletWorld::CQelBulletWorld(CQelPHPhysicEngine* engine) : CQelPHWorld(engine) {}

CQelBulletWorld::~CQelBulletWorld()
{
    QEL_ASSERT(!m_inBulletStep, u"a physics world destroyed inside its own step");
    releaseBulletWorld();
    // releaseBulletWorld leaves the probes alone, since they were never added to the Bullet world.
    freeProbe(m_cylinderProbe);
    freeProbe(m_capsuleProbe);
    freeProbe(m_sphereProbe);
}

bool CQelBulletWorld::hasBuiltBodies() const
{
    for (CQelPHPhysicDynamic* link = getFirstBody(); link; link = link->getNextLink()) {
        // Only a body that has a rigid body counts; one that is still unbuilt does not stop a
        // rebuild.
        auto* body = dynamic_cast<CQelBulletBody*>(link);
        if (body && body->getRigidBody())
            return true;
    }
    return false;
}

void CQelBulletWorld::rebuild()
{
    if (m_dynamicsWorld) {
        // A world is built once; building it again is allowed only while no
        // body lives in it (their rigid bodies would be lost).
        if (hasBuiltBodies()) {
            qelLogLine("CQelBulletWorld::rebuild: the world is already built and has bodies; not rebuilt");
            return;
        }
        releaseBulletWorld();
    }
    // On a first build the probes are empty and these calls do nothing.
    freeProbe(m_cylinderProbe);
    freeProbe(m_capsuleProbe);
    freeProbe(m_sphereProbe);

    // The order follows the pointers: the dispatcher needs the configuration, and the world needs
    // all four parts. Bullet does not own them, so the members must outlive the world.
    m_configuration = std::make_unique<btDefaultCollisionConfiguration>(btDefaultCollisionConstructionInfo());
    m_dispatcher = std::make_unique<btCollisionDispatcher>(m_configuration.get());
    btVector3 lo(-10000, -10000, -10000), hi(10000, 10000, 10000);
    if (getFlags() & QELPH_WORLD_BOUNDED) {
        lo = QelBullet::toBt(m_bounds.m_min);
        hi = QelBullet::toBt(m_bounds.m_max);
    }
    // The sweep quantises positions within this box; an object outside is clamped to its edge,
    // which still works but culls less. 16384 is the most objects it can hold, walls included.
    m_broadphase.reset(new btAxisSweep3(lo, hi, 16384, nullptr, false));
    m_solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    m_dynamicsWorld = std::make_unique<btDiscreteDynamicsWorld>(m_dispatcher.get(), m_broadphase.get(),
                                                                m_solver.get(), m_configuration.get());
    m_dynamicsWorld->setGravity(QelBullet::toBt(m_gravity));
    btContactSolverInfo& solver = m_dynamicsWorld->getSolverInfo();
    // Bullet's default is 10; more iterations make stacks firmer and each step dearer.
    solver.m_numIterations = 20;
    // The bits are added to the defaults, such as warm starting. Friction acts along two tangents
    // that come from the contact normal instead of the sliding velocity, so they can be kept with
    // the contact point.
    solver.m_solverMode |= SOLVER_RANDMIZE_ORDER | SOLVER_USE_2_FRICTION_DIRECTIONS
                           | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING
                           | SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION;
    // Takes effect only for bodies that have a motion threshold for continuous collision set.
    m_dynamicsWorld->getDispatchInfo().m_useContinuous = true;
    m_dynamicsWorld->setInternalTickCallback(emptyTickCallback, this);
    // Motion states get the pose of the step just taken. Bullet's default
    // extrapolates it one step back (latency interpolation), so the game
    // would see every pose a step late; the backlog between frames is the
    // engine-neutral world's business.
    m_dynamicsWorld->setLatencyMotionStateInterpolation(false);

    if (getFlags() & QELPH_WORLD_BOUNDED)
        addWalls();
    makeProbes();
}

void CQelBulletWorld::addWalls()
{
    // Boxes of thickness 1 just outside the bounds, each centred on the
    // bounds' centre in the two axes other than its own.
    const CVector3 lo = m_bounds.m_min, hi = m_bounds.m_max;
    const float hx = (hi.x - lo.x) * 0.5f, hy = (hi.y - lo.y) * 0.5f, hz = (hi.z - lo.z) * 0.5f;
    const float cx = (lo.x + hi.x) * 0.5f, cy = (lo.y + hi.y) * 0.5f, cz = (lo.z + hi.z) * 0.5f;
    const btVector3 halves[6] = {{0.5f, hy, hz}, {0.5f, hy, hz}, {hx, 0.5f, hz},
                                 {hx, 0.5f, hz}, {hx, hy, 0.5f}, {hx, hy, 0.5f}};
    // With x bounds of 0 and 100 the first wall spans -1 to 0 and the second 100 to 101, so the
    // inner faces lie exactly on the bounds.
    const btVector3 centres[6] = {{lo.x - 0.5f, cy, cz}, {hi.x + 0.5f, cy, cz}, {cx, lo.y - 0.5f, cz},
                                  {cx, hi.y + 0.5f, cz}, {cx, cy, lo.z - 0.5f}, {cx, cy, hi.z + 0.5f}};
    for (int i = 0; i < 6; ++i) {
        WallOrProbe& wall = m_walls[i];
        wall.shape = std::make_unique<btBoxShape>(halves[i]);
        btTransform t;
        t.setIdentity();
        t.setOrigin(centres[i]);
        wall.motion = std::make_unique<btDefaultMotionState>(t);
        // Mass 0 makes the wall static. The body keeps plain pointers to the shape and the motion
        // state, so the wall entry has to hold on to both.
        btRigidBody::btRigidBodyConstructionInfo info(0, wall.motion.get(), wall.shape.get(), btVector3(0, 0, 0));
        wall.body = std::make_unique<btRigidBody>(info);
        // Bit 1 is group 0, which is why the mask comes from collision row 0.
        m_dynamicsWorld->addRigidBody(wall.body.get(), 1, QelBullet::cutMask(getCollisionRow(0)));
    }
}

void CQelBulletWorld::makeProbes()
{
    // Takes ownership of the shape. The body is not added to the dynamics world, so steps neither
    // move it nor collide with it; it serves contactTest alone.
    auto make = [](WallOrProbe& probe, btCollisionShape* shape) {
        probe.shape.reset(shape);
        probe.motion = std::make_unique<btDefaultMotionState>();
        btRigidBody::btRigidBodyConstructionInfo info(0, probe.motion.get(), shape, btVector3(0, 0, 0));
        probe.body = std::make_unique<btRigidBody>(info);
    };
    // The radius is provisional; isFreeSphere sets the real one before it tests.
    make(m_sphereProbe, new btSphereShape(1));
    // Unit-sized: Bullet scales a capsule's radius and half height and a
    // cylinder's half extents, so the scaling (r, r, h / 2) of a query gives
    // exactly the requested radius and full height.
    make(m_capsuleProbe, new btCapsuleShapeZ(1, 2));
    make(m_cylinderProbe, new btCylinderShapeZ(btVector3(1, 1, 1)));
}

void CQelBulletWorld::freeProbe(WallOrProbe& probe)
{
    probe.motion.reset();
    probe.body.reset();
    probe.shape.reset();
}

void CQelBulletWorld::releaseBulletWorld()
{
    // Bodies first: each takes its rigid body out and forgets the world.
    detachBodies();
    // Nothing to do here when no world was built or it was already released.
    if (m_dynamicsWorld) {
        for (WallOrProbe& wall : m_walls) {
            if (!wall.body)
                continue;
            // The world holds plain pointers and visits its remaining objects when destroyed, so a
            // wall must leave before its body is deleted.
            m_dynamicsWorld->removeCollisionObject(wall.body.get());
            wall.shape.reset();
            wall.motion.reset();
            wall.body.reset();
        }
    }
    // Impacts still waiting are dropped, as they point to bodies.
    m_impacts.clear();
    // The world goes first because its destructor still uses the broadphase and the dispatcher.
    m_dynamicsWorld.reset();
    m_solver.reset();
    m_broadphase.reset();
    m_dispatcher.reset();
    m_configuration.reset();
}

void CQelBulletWorld::stepOnce()
{
    // Runs even when no Bullet world is built; the rest of the step then does not happen.
    CQelPHWorld::stepOnce();
    if (!m_dynamicsWorld)
        return;
    QelBullet::dropUnfoundWalkerContacts(m_dynamicsWorld.get(), m_stepCount);
    ++m_stepCount;
    // While this is set, queueImpact only stores. A receiver may create or destroy bodies, which
    // must not happen in the middle of Bullet's step, so the flag falls before delivery.
    m_inBulletStep = true;
    QelBullet::stepOnce(m_dynamicsWorld.get(), static_cast<float>(m_fixedTimeStep));
    m_inBulletStep = false;
    deliverImpacts();
    // List 1 follows Bullet's activation: a body that fell asleep moves to
    // list 2 (Bullet's motion state brings it back when it wakes). From the
    // end, so the swap-with-last removal skips nobody.
    if (CCacheList* active = getList(1)) {
        for (int i = active->getCount() - 1; i >= 0; --i) {
            // The count is read again because moveToSleepList changes the list during the loop.
            if (i >= active->getCount())
                continue;
            auto* body = dynamic_cast<CQelBulletBody*>(active->get(i));
            if (body && body->getRigidBody() && body->isSleeping())
                body->moveToSleepList();
        }
    }
}

void CQelBulletWorld::setGravity(const CVector3& gravity)
{
    // Before a build there is no Bullet world to tell; rebuild reads m_gravity when it makes one.
    CQelPHWorld::setGravity(gravity);
    if (m_dynamicsWorld)
        m_dynamicsWorld->setGravity(QelBullet::toBt(gravity));
}

bool CQelBulletWorld::think(double frameTime)
{
    { const CQelString marker(u"CQelBulletWorld::think()"); }
    return CQelPHWorld::think(frameTime);
}

void CQelBulletWorld::queueImpact(CQelBulletBody* body, CQelBulletBody* other, const CVector3& position,
                                  float strength)
{
    m_impacts.push_back({body, other, position, strength});
    // Outside a step the report goes out at once, unless a delivery is already running; then that
    // loop reaches it.
    if (!m_inBulletStep)
        deliverImpacts();
}

void CQelBulletWorld::forgetImpactsOf(CQelBulletBody* body)
{
    // Entries are blanked, not erased, so the index of a running deliverImpacts loop stays right.
    // An entry without its body is skipped; one that lost only the other body is still reported,
    // with null in its place.
    for (PendingImpact& p : m_impacts) {
        if (p.body == body)
            p.body = nullptr;
        if (p.other == body)
            p.other = nullptr;
    }
}

void CQelBulletWorld::deliverImpacts()
{
    // A receiver may create or destroy bodies here; a destroyed body's
    // entries are cleared by forgetImpactsOf, and reports raised meanwhile
    // join the end of the queue.
    if (m_delivering)
        return;
    m_delivering = true;
    // The size is read on each pass, so reports queued by a receiver are delivered in this same
    // loop.
    for (size_t i = 0; i < m_impacts.size(); ++i) {
        // A copy, because a receiver can make the queue grow, which may move its storage and leave
        // a reference dangling.
        const PendingImpact p = m_impacts[i];
        // Asked for each entry, as a receiver may change the callback. With no receiver the
        // impacts are discarded by the clear below.
        IQelPHContact* receiver = getContactCallback();
        if (p.body && receiver)
            receiver->impact(p.body, 0, p.other, 0, &p.position, 1, p.strength);
    }
    m_impacts.clear();
    m_delivering = false;
}

void CQelBulletWorld::bodyGoingAway(CQelBulletBody* body)
{
    for (CQelPHPhysicDynamic* link = getFirstBody(); link;) {
        // Read before the call, so the walk does not depend on the link after the sensor has been
        // told.
        CQelPHPhysicDynamic* next = link->getNextLink();
        auto* sensor = dynamic_cast<CQelBulletBody*>(link);
        if (sensor && sensor != body)
            sensor->forgetTouchedBody(body);
        link = next;
    }
    forgetImpactsOf(body);
}

btQuaternion CQelBulletWorld::anglesQuaternion(const CVector3& angles)
{
    btQuaternion q;
    // Bullet takes yaw about y, pitch about x and roll about z, in radians: the turn about z
    // applies first, then x, then y.
    q.setEuler(angles.y, angles.x, angles.z);
    return q;
}

bool CQelBulletWorld::contactTest(btRigidBody* probe, int group, int mask, btCollisionObject* ignore)
{
    QelContactSensorCallback callback;
    // Bullet's standard filter wants a match both ways: the object's group in this mask and this
    // group in the object's mask.
    callback.m_collisionFilterGroup = group;
    callback.m_collisionFilterMask = mask;
    callback.probe = probe;
    callback.ignored = ignore;
    m_dynamicsWorld->contactTest(probe, callback);
    return !callback.hit;
}

bool CQelBulletWorld::isFreeSphere(const CVector3& centre, float radius, int mask)
{
    if (!m_dynamicsWorld)
        return true;
    // The shared probe keeps its radius and pose from the last query, so both must be set before
    // testing.
    static_cast<btSphereShape*>(m_sphereProbe.shape.get())->setUnscaledRadius(radius);
    btTransform t;
    t.setIdentity();
    t.setOrigin(QelBullet::toBt(centre));
    m_sphereProbe.body->setWorldTransform(t);
    return contactTest(m_sphereProbe.body.get(), kProbeGroup, mask, nullptr);
}

bool CQelBulletWorld::isFreeCapsule(const CVector3& centre, const CVector3& angles, float radius, float height,
                                    int mask)
{
    if (!m_dynamicsWorld)
        return true;
    // The height leaves out the round caps: radius 0.5 and height 2 reach 1.5 from the centre
    // along the axis.
    m_capsuleProbe.shape->setLocalScaling(btVector3(radius, radius, height * 0.5f));
    m_capsuleProbe.body->setWorldTransform(btTransform(anglesQuaternion(angles), QelBullet::toBt(centre)));
    return contactTest(m_capsuleProbe.body.get(), kProbeGroup, mask, nullptr);
}

bool CQelBulletWorld::isFreeCylinder(const CVector3& centre, const CVector3& angles, float radius, float height,
                                     int mask)
{
    if (!m_dynamicsWorld)
        return true;
    // Unlike the capsule, the height is the whole length: radius 0.5 and height 2 reach 1 from the
    // centre along the axis.
    m_cylinderProbe.shape->setLocalScaling(btVector3(radius, radius, height * 0.5f));
    m_cylinderProbe.body->setWorldTransform(btTransform(anglesQuaternion(angles), QelBullet::toBt(centre)));
    return contactTest(m_cylinderProbe.body.get(), kProbeGroup, mask, nullptr);
}

bool CQelBulletWorld::isFreeBox(const CVector3& centre, const CVector3& angles, const CVector3& size, int mask)
{
    return isFreeBoxEx(nullptr, centre, angles, size, mask);
}

bool CQelBulletWorld::isFreeBoxEx(CQelPHBody* ignore, const CVector3& centre, const CVector3& angles,
                                  const CVector3& size, int mask)
{
    if (!m_dynamicsWorld)
        return true;
    // size holds full edge lengths and Bullet wants halves, so 2 becomes 1. The probe is declared
    // last and therefore destroyed before the shape and motion state it points to.
    btBoxShape shape(QelBullet::toBt(size * 0.5f));
    btDefaultMotionState motion;
    btRigidBody probe(btRigidBody::btRigidBodyConstructionInfo(0, &motion, &shape, btVector3(0, 0, 0)));
    probe.setWorldTransform(btTransform(anglesQuaternion(angles), QelBullet::toBt(centre)));
    auto* ignored = dynamic_cast<CQelBulletBody*>(ignore);
    // Boxes test as group 11 and the round probes as group 4, so an object's mask can treat them
    // differently. A null or unbuilt body to ignore is passed on as null.
    return contactTest(&probe, kBoxProbeGroup, mask, ignored ? ignored->getRigidBody() : nullptr);
}

void CQelBulletWorld::wakeUp(const CVector3& centre, const CVector3& angles, const CVector3& size, int mask)
{
    if (!m_dynamicsWorld)
        return;
    btBoxShape shape(QelBullet::toBt(size * 0.5f));
    btDefaultMotionState motion;
    btRigidBody probe(btRigidBody::btRigidBodyConstructionInfo(0, &motion, &shape, btVector3(0, 0, 0)));
    probe.setWorldTransform(btTransform(anglesQuaternion(angles), QelBullet::toBt(centre)));
    QelContactSensorCallbackWakeUp callback;
    callback.m_collisionFilterGroup = kBoxProbeGroup;
    callback.m_collisionFilterMask = mask;
    callback.probe = &probe;
    // Only gathers the touched objects; they are changed in the loop below, once Bullet's pass is
    // over.
    m_dynamicsWorld->contactTest(&probe, callback);
    const btVector3 c = QelBullet::toBt(centre);
    for (const btCollisionObject* touched : callback.touched) {
        auto* object = const_cast<btCollisionObject*>(touched);
        // Without forcing, Bullet leaves static and kinematic objects as they are.
        object->activate(false);
        btRigidBody* rigid = btRigidBody::upcast(object);
        // The walls have no user pointer, so they are passed over here.
        if (!rigid || !rigid->getUserPointer())
            continue;
        const btVector3 d = rigid->getWorldTransform().getOrigin() - c;
        const btScalar length = d.length();
        // A body whose origin lies at the centre has no direction to go.
        if (!(length > 0))
            continue;
        const auto* body = static_cast<CQelBulletBody*>(rigid->getUserPointer());
        // Inverse mass times mass is 1 when Bullet's mass equals the body's, and 0 for a static
        // body. A body 3 units along x then gains the velocity (1, 0, 0), whatever its distance.
        const btVector3 push = d / length * (rigid->getInvMass() * body->getMass());
        // Added to the current velocity, so repeated calls build up; the linear factor takes out
        // locked axes.
        rigid->setLinearVelocity(rigid->getLinearVelocity() + push * rigid->getLinearFactor());
    }
}
