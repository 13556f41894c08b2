#include "bullet/BulletAdapter.h"

#include <algorithm>
#include <cmath>

#include "bullet/BulletBody.h"
#include "bullet/BulletContact.h"
#include "bullet/BulletPlayer.h"
#include "bullet/BulletShape.h"
#include "bullet/BulletWorld.h"

namespace {

uint64_t g_stepCount = 0;
bool g_hooksInstalled = false;

// The user data a contact point carries while it has records: the bodies and
// their records on both sides. Owned by the Bullet contact point; freed by
// the contact-destroyed hook.
struct CContextPointDeleteInfo {
    CQelBulletBody* bodyA = nullptr;
    CContactPoint* recordA = nullptr;
    CQelBulletBody* bodyB = nullptr;
    CContactPoint* recordB = nullptr;
    // The step whose collision pass last found (or refreshed) the point.
    uint64_t foundInStep = 0;
};

CQelBulletBody* bodyOf(const btCollisionObject* object)
{
    return static_cast<CQelBulletBody*>(object->getUserPointer());
}

// Velocity at the contact (the local contact point, unrotated) and mass of
// one side; a side without a body counts as resting and massless.
void sideMotion(const btCollisionObject* object, CQelBulletBody* body, const btVector3& localPoint, btVector3& v,
                btScalar& m)
{
    v.setValue(0, 0, 0);
    m = 0;
    const btRigidBody* rigid = btRigidBody::upcast(object);
    if (!body || !rigid)
        return;
    v = rigid->getLinearVelocity() + rigid->getAngularVelocity().cross(localPoint);
    m = rigid->getInvMass() != 0 ? 1 / rigid->getInvMass() : 0;
}

// The triangle-serving shape behind a contact side: along the wrapper's
// parents (a triangle's wrapper has the mesh's as parent, the mesh's that of
// a compound), then the collision object's own shape.
const IQelBulletTriangleMaterial* triangleSource(const btCollisionObjectWrapper* wrap)
{
    for (const btCollisionObjectWrapper* w = wrap; w; w = w->m_parent)
        if (const auto* source = dynamic_cast<const IQelBulletTriangleMaterial*>(w->getCollisionShape()))
            return source;
    return dynamic_cast<const IQelBulletTriangleMaterial*>(wrap->getCollisionObject()->getCollisionShape());
}

CQelPHMaterial* materialOf(const btCollisionObjectWrapper* wrap, CQelBulletBody* body, int partId, int index)
{
    if (const IQelBulletTriangleMaterial* source = triangleSource(wrap))
        return source->getCurrentMaterial();
    const btCollisionObject* object = wrap->getCollisionObject();
    if (!body)
        return nullptr;
    auto* shape = dynamic_cast<CQelBulletShape*>(body->getShape());
    return shape ? shape->forwardToFirstGeom(object, partId, index) : nullptr;
}

CContactPoint* newRecord(const btVector3& position, const btVector3& local, const btVector3& normal,
                         CQelPHMaterial* otherMaterial, CQelBulletBody* other)
{
    auto* record = new CContactPoint;
    record->position = CVector4(position.x(), position.y(), position.z(), 0.0f);
    record->localPosition = CVector4(local.x(), local.y(), local.z(), 0.0f);
    record->normal = CVector4(normal.x(), normal.y(), normal.z(), 0.0f);
    record->otherMaterial = otherMaterial;
    record->otherBody = other;
    return record;
}

// Walking friction of a walking player's contact: the solver drives the
// contact along the part of the walk direction that lies in the contact
// plane (n: the contact normal pointing towards the player). Bullet 3.x reads
// the point's own lateral directions and contact motion when the point is
// flagged BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED and the solver mode
// holds SOLVER_ENABLE_FRICTION_DIRECTION_CACHING (32, part of the world's
// 0x175). The first contact motion is the velocity of side A relative to
// side B along the first direction, so a player on side B gets the negated
// walk speed.
void walkingFriction(btManifoldPoint& cp, const btVector3& n, const CQelBulletPlayerController& player,
                     bool playerIsB)
{
    const btVector3 w = QelBullet::toBt(player.getWalkDirection());
    const float v = player.getWalkSpeed();
    btVector3 t = n.cross(n.cross(w));
    if (t.length() >= 0.00001f)
        t /= t.length();
    cp.m_lateralFrictionDir1 = -t;
    cp.m_lateralFrictionDir1 /= cp.m_lateralFrictionDir1.length();
    cp.m_contactPointFlags |= BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
    cp.m_lateralFrictionDir2 = cp.m_lateralFrictionDir1.cross(cp.m_normalWorldOnB);
    if (v > 0.1f) {
        cp.m_combinedFriction = 0.025f;
        cp.m_contactMotion1 = playerIsB ? -v : v;
    } else {
        cp.m_combinedFriction = 0.5f;
    }
    cp.m_combinedRestitution = 0.2f;
}

const CQelBulletPlayerController* walkingPlayer(CQelBulletBody* body)
{
    return body && body->isConveyor() ? dynamic_cast<const CQelBulletPlayerController*>(body) : nullptr;
}

// Bullet calls this for every new (or refreshed) contact point of a pair in
// which one object asks for custom material handling: impacts, sensors.
bool qelContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* wrapA, int partA, int indexA,
                     const btCollisionObjectWrapper* wrapB, int partB, int indexB)
{
    const btCollisionObject* objectA = wrapA->getCollisionObject();
    const btCollisionObject* objectB = wrapB->getCollisionObject();
    CQelBulletBody* bodyA = bodyOf(objectA);
    CQelBulletBody* bodyB = bodyOf(objectB);

    // Impact strength: the momenta of both sides along their common line.
    btScalar strength = 0;
    if ((bodyA && bodyA->reportsImpacts()) || (bodyB && bodyB->reportsImpacts())) {
        btVector3 vA, vB;
        btScalar mA, mB;
        sideMotion(objectA, bodyA, cp.m_localPointA, vA, mA);
        sideMotion(objectB, bodyB, cp.m_localPointB, vB, mB);
        if (vA.length() < 0.001f)
            vA.setValue(0, 1, 0);
        if (vB.length() < 0.001f)
            vB.setValue(0, -1, 0);
        const btScalar cosine = (vA / vA.length()).dot(vB / vB.length());
        strength = std::fabs(cosine) * (vA.length() * mA + vB.length() * mB);
    }

    // Friction and restitution from the materials of both sides.
    CQelPHMaterial* materialA = materialOf(wrapA, bodyA, partA, indexA);
    CQelPHMaterial* materialB = materialOf(wrapB, bodyB, partB, indexB);
    if (!materialA && !materialB) {
        cp.m_combinedFriction = 0.5f;
        cp.m_combinedRestitution = 0.2f;
    } else if (!materialA || !materialB) {
        CQelPHMaterial* only = materialA ? materialA : materialB;
        cp.m_combinedFriction = only->getStaticFriction();
        cp.m_combinedRestitution = only->getRestitution();
    } else {
        cp.m_combinedFriction = std::min(materialA->getStaticFriction(), materialB->getStaticFriction());
        cp.m_combinedRestitution = std::max(materialA->getRestitution(), materialB->getRestitution());
    }

    // Impact reports wait in the world's queue until Bullet's step returns.
    if (bodyA && bodyA->reportsImpacts() && !(bodyA->getImpactThreshold() > strength) && bodyA->getBulletWorld())
        bodyA->getBulletWorld()->queueImpact(bodyA, bodyB, QelBullet::fromBt(cp.getPositionWorldOnA()), strength);
    if (bodyB && bodyB->reportsImpacts() && !(bodyB->getImpactThreshold() > strength) && bodyB->getBulletWorld())
        bodyB->getBulletWorld()->queueImpact(bodyB, bodyA, QelBullet::fromBt(cp.getPositionWorldOnB()), strength);

    // Records for bodies that keep them; a point that has them already
    // (Bullet refreshed it) gets none again.
    CQelBulletWorld* stepping = bodyA && bodyA->getBulletWorld() ? bodyA->getBulletWorld()
                                : bodyB ? bodyB->getBulletWorld() : nullptr;
    const uint64_t step = stepping ? stepping->getStepCount() : 0;
    if (cp.m_userPersistentData)
        static_cast<CContextPointDeleteInfo*>(cp.m_userPersistentData)->foundInStep = step;
    if (bodyA && bodyB && (bodyA->recordsContacts() || bodyB->recordsContacts()) && !cp.m_userPersistentData) {
        auto* info = new CContextPointDeleteInfo;
        info->foundInStep = step;
        cp.m_userPersistentData = info;
        if (bodyA->recordsContacts()) {
            info->bodyA = bodyA;
            info->recordA = newRecord(cp.getPositionWorldOnA(), cp.m_localPointA, -cp.m_normalWorldOnB, materialB,
                                      bodyB);
            bodyA->appendContact(info->recordA);
            bodyA->moveToDefaultList();
        }
        if (bodyB->recordsContacts()) {
            info->bodyB = bodyB;
            info->recordB = newRecord(cp.getPositionWorldOnB(), cp.m_localPointB, cp.m_normalWorldOnB, materialA,
                                      bodyA);
            bodyB->appendContact(info->recordB);
            bodyB->moveToDefaultList();
        }
    }
    // A walking player's contact with ground below it (or, for side B, the
    // ground above side A) walks.
    const btScalar ny = cp.m_normalWorldOnB.y();
    if (const CQelBulletPlayerController* player = walkingPlayer(bodyA); player && ny > 0.1f)
        walkingFriction(cp, cp.m_normalWorldOnB, *player, false);
    else if (const CQelBulletPlayerController* playerB = walkingPlayer(bodyB); playerB && ny < -0.1f)
        walkingFriction(cp, -cp.m_normalWorldOnB, *playerB, true);
    return false;
}

// Bullet drops a contact point that carries records: both sides lose them.
bool qelContactDestroyed(void* userData)
{
    auto* info = static_cast<CContextPointDeleteInfo*>(userData);
    if (info->bodyA)
        info->bodyA->unlinkContact(info->recordA);
    if (info->bodyB)
        info->bodyB->unlinkContact(info->recordB);
    delete info;
    return true;
}

} // namespace

namespace QelBullet {

void installContactHooks()
{
    if (g_hooksInstalled)
        return;
    g_hooksInstalled = true;
    gContactAddedCallback = qelContactAdded;
    gContactDestroyedCallback = qelContactDestroyed;
}

bool contactHooksInstalled() { return g_hooksInstalled; }

btTransform makeTransform(const CVector3& position, const CVector4& quaternion)
{
    btTransform t;
    t.setBasis(btMatrix3x3(toBtQuaternion(quaternion)));
    t.setOrigin(toBt(position));
    return t;
}

CVector4 basisQuaternion(const btMatrix3x3& basis)
{
    btQuaternion q;
    basis.getRotation(q);
    return fromBtQuaternion(q);
}

CMatrix toMatrix(const btTransform& transform)
{
    float a[16];
    const btMatrix3x3& b = transform.getBasis();
    for (int c = 0; c < 3; ++c) {
        a[4 * c + 0] = b[0][c];
        a[4 * c + 1] = b[1][c];
        a[4 * c + 2] = b[2][c];
        a[4 * c + 3] = 0.0f;
    }
    const btVector3& o = transform.getOrigin();
    a[12] = o.x();
    a[13] = o.y();
    a[14] = o.z();
    a[15] = 1.0f;
    CMatrix m;
    m.loadOpenGLMatrix(a);
    return m;
}

int groupBit(int groupIndex)
{
    if (groupIndex < 0 || groupIndex > 31)
        return 0;
    return static_cast<int>((uint32_t{1} << groupIndex) & 0xFFFFu);
}

int cutMask(uint32_t maskRow) { return static_cast<int>(maskRow & 0xFFFFu); }

void addRigidBody(btDiscreteDynamicsWorld* world, btRigidBody* body, int groupIndex, uint32_t maskRow)
{
    world->addRigidBody(body, groupBit(groupIndex), cutMask(maskRow));
}

void stepOnce(btDiscreteDynamicsWorld* world, float fixedStep)
{
    ++g_stepCount;
    world->stepSimulation(fixedStep, 1, fixedStep);
}

uint64_t stepSimulationCount() { return g_stepCount; }

namespace {

bool holdsConcave(const btCollisionShape* shape)
{
    if (!shape)
        return false;
    if (shape->isConcave())
        return true;
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            if (holdsConcave(compound->getChildShape(i)))
                return true;
    }
    return false;
}

bool isWalker(const btCollisionObject* object)
{
    const btRigidBody* rigid = btRigidBody::upcast(object);
    return rigid && rigid->getUserPointer() &&
           static_cast<CQelBulletBody*>(rigid->getUserPointer())->isPlayerController();
}

} // namespace

int dropUnfoundWalkerContacts(btDiscreteDynamicsWorld* world, uint64_t lastStep)
{
    btDispatcher* dispatcher = world ? world->getDispatcher() : nullptr;
    if (!dispatcher || lastStep == 0)
        return 0;
    int dropped = 0;
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        const bool walkerOnMesh = (isWalker(a) && holdsConcave(b->getCollisionShape())) ||
                                  (isWalker(b) && holdsConcave(a->getCollisionShape()));
        if (!walkerOnMesh)
            continue;
        for (int i = manifold->getNumContacts() - 1; i >= 0; --i) {
            const auto* info = static_cast<const CContextPointDeleteInfo*>(manifold->getContactPoint(i).m_userPersistentData);
            if (info && info->foundInStep < lastStep) {
                manifold->removeContactPoint(i);
                ++dropped;
            }
        }
    }
    return dropped;
}

btVector3 compoundInertia(const btCompoundShape& compound, const btScalar* masses)
{
    btScalar total = 0;
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
        total += masses[i];
    if (!(total > 0) || !std::isfinite(total))
        return btVector3(0, 0, 0);
    btTransform principal;
    btVector3 inertia;
    compound.calculatePrincipalAxisTransform(masses, principal, inertia);
    return inertia;
}

} // namespace QelBullet
