/*
 * Turns a wanted walk velocity into forces on an upright body and keeps track of the ground under
 * it. Before each step an awake body asks its controller whether walking is allowed, looks for
 * ground among its contacts and, out of water, is pushed towards its target velocity. The order
 * matters: the push depends on the ground just found, and the velocity is stored last for a later
 * landing report. Capsules are laid out from the character size during a rebuild, so a new size
 * needs a rebuild to show, while a stance change only swaps capsules within the existing compound.
 */
#include "bullet/BulletPlayer.h"

#include <algorithm>
#include <cmath>

#include "bullet/BulletEngine.h"
#include "bullet/BulletQuery.h"
#include "bullet/BulletShape.h"
#include "bullet/BulletWorld.h"
#include "control/Controller.h"
#include "math/Matrix.h"
#include "shape/Shape.h"

namespace {

// Ground contacts: the normal (from the player towards the other body)
// points down.
constexpr float kGroundNormalY = -0.1f;
// On ground stays set for this many steps after the last ground contact.
constexpr int kOnGroundSteps = 20;
// Velocity gains of the motion forces.
constexpr float kFlyingGain = 3.3333333f;
// A gain is the acceleration per unit of missing velocity: lacking 2 units of speed gives about
// 13.3 on the ground but only 2 in the air.
constexpr float kGroundGain = 6.6666665f;
constexpr float kAirGain = 1.0f;
// A walk faster than this keeps the body awake.
constexpr float kAwakeWalkSpeed = 0.01f;

} // namespace

CQelPHBody* CQelPHBulletEngine::createPlayerController(CQelPHWorld* world, const Array<float>& stanceHeights)
{
    return new CQelBulletPlayerController(world, stanceHeights);
}

CQelBulletPlayerController::CQelBulletPlayerController(CQelPHWorld* world, const Array<float>& stanceHeights)
    : CQelBulletBody(world)
{
    // Copied whatever the array is: a view over the caller's buffer would
    // dangle once the caller returns.
    m_stanceHeights.assign(stanceHeights.begin(), stanceHeights.end());
}

CQelBulletPlayerController::~CQelBulletPlayerController() { m_compound = nullptr; }

void CQelBulletPlayerController::setCharacterSize(const CVector3& size)
{
    m_size = size;
    // The capsule's length excludes its two round ends. A size of (0.6, 1.8, 0.6) gives radius 0.3
    // and length 1.2; (1, 0.8, 1) is too low for radius 0.5, so it becomes a ball of radius 0.4
    // and length 0.
    float r = std::max(size.x, size.z) / 2.0f;
    if (size.y - 2.0f * r < 0.0f) {
        m_capsuleLength = 0.0f;
        r = size.y / 2.0f;
    } else {
        m_capsuleLength = size.y - 2.0f * r;
    }
    m_capsuleRadius = r;
}

void CQelBulletPlayerController::rebuild()
{
    m_compound = new CQelBulletShape();
    m_compound->setCompoundFlag(true);
    // Capsules lie along z; (90, 0, 0) stands them upright.
    const CVector4 upright = NetRotationInfo::toQuaternion(CVector3(90.0f, 0.0f, 0.0f));
    for (float h : m_stanceHeights) {
        CQelPHGeomCapsule* capsule = m_compound->addCapsule();
        // Every stance's bottom is the bottom of the full-height body.
        const float d = m_size.y - h;
        // With height 1.8, radius 0.3 and length 1.2, a stance of 1.5 has d = 0.3, length 0.9 and
        // centre -0.15, so its bottom is at -0.15 - 0.45 - 0.3 = -0.9, just like the full
        // capsule's. A stance of 0.5 would need a negative length and becomes a ball of radius
        // 0.25 centred at -0.65, again ending at -0.9.
        const float length = m_capsuleLength - d;
        if (length < 0.0f)
            capsule->setSize(h / 2.0f, 0.0f);
        else
            capsule->setSize(m_capsuleRadius, length);
        capsule->setPosition(CVector3(0.0f, -d / 2.0f, 0.0f));
        capsule->setRotation(upright);
    }
    setShape(m_compound.get());
    CQelBulletBody::rebuild();

    m_recordsContacts = true;
    if (btRigidBody* rigid = getRigidBody()) {
        rigid->setCollisionFlags(rigid->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        rigid->setAngularFactor(btVector3(0, 0, 0));
        btTransform identity;
        identity.setIdentity();
        rigid->setWorldTransform(identity);
    }
    // The build puts every capsule into the compound, so the ones of the other stances have to be
    // taken out again here.
    for (int j = 0; j < m_compound->getGeomCount(); ++j)
        enableStanceChild(j, j == m_stance);
    keepAwakeWhileWalking();
}

void CQelBulletPlayerController::enableStanceChild(int stance, bool on)
{
    // Before the first rebuild there is no compound; setStance then just records the stance, and
    // rebuild enables its capsule.
    if (!m_compound)
        return;
    if (on)
        m_compound->updateChild(stance);
    else
        m_compound->removeChild(stance);
}

void CQelBulletPlayerController::setStance(int stance)
{
    if (stance == m_stance)
        return;
    enableStanceChild(m_stance, false);
    m_stance = stance;
    enableStanceChild(m_stance, true);
}

bool CQelBulletPlayerController::canChangeStance(int stance, int mask)
{
    // The same or a lower stance always fits.
    if (stance >= m_stance)
        return true;
    btRigidBody* rigid = getRigidBody();
    CQelBulletWorld* world = getBulletWorld();
    if (!rigid || !world || !world->getDynamicsWorld())
        return true;
    if (mask == 0)
        mask = static_cast<int>(world->getCollisionRow(getCollisionGroup()));
    // The test really switches to the taller capsule, queries the world with it and switches back,
    // so the stance is unchanged whatever the answer.
    const int previous = m_stance;
    setStance(stance);
    QelContactSensorCallback callback;
    callback.m_collisionFilterGroup = QelBullet::groupBit(getCollisionGroup());
    callback.m_collisionFilterMask = QelBullet::cutMask(static_cast<uint32_t>(mask));
    callback.probe = rigid;
    // Shallow touches and everything below the centre (the floor) do not
    // block, nor do sensors and other characters.
    callback.tolerance = 0.01f;
    callback.minimumHeight = rigid->getWorldTransform().getOrigin().y();
    callback.includeRecordingBodies = false;
    world->getDynamicsWorld()->contactTest(rigid, callback);
    const bool hit = callback.hit;
    setStance(previous);
    return !hit;
}

void CQelBulletPlayerController::setWalkVelocity(const CVector3& velocity)
{
    // The comparison is with the last accepted velocity, so small changes add up: steps of 0.004
    // are ignored twice and the third, 0.012 away, is taken.
    if ((velocity - m_walkVelocity).length() < 0.01f)
        return;
    m_walkVelocity = velocity;
    m_walkSpeed = velocity.length();
    // (3, 0, 4) gives speed 5 and direction (0.6, 0, 0.8). A speed near zero is not divided by,
    // and the fallback below keeps the direction a unit vector.
    m_walkDirection = m_walkSpeed < 0.00001f ? velocity : velocity * (1.0f / m_walkSpeed);
    if (m_walkDirection.length() < 0.01f)
        m_walkDirection = CVector3(0.0f, 0.0f, 1.0f);
    keepAwakeWhileWalking();
}

void CQelBulletPlayerController::keepAwakeWhileWalking()
{
    btRigidBody* rigid = getRigidBody();
    if (!rigid)
        return;
    if (m_walkSpeed > kAwakeWalkSpeed) {
        rigid->forceActivationState(DISABLE_DEACTIVATION);
        return;
    }
    // Bullet's plain setActivationState does not leave DISABLE_DEACTIVATION, so the state is
    // forced. The zeroed timer makes the body wait the full time before it may sleep.
    if (rigid->getActivationState() == DISABLE_DEACTIVATION) {
        rigid->forceActivationState(ACTIVE_TAG);
        rigid->setDeactivationTime(0);
    }
    rigid->activate(false);
}

void CQelBulletPlayerController::updateBeforeStep()
{
    CQelBulletBody::updateBeforeStep();
    btRigidBody* rigid = getRigidBody();
    // Asleep: the body's update moved it to the sleeping list; the work
    // stops until Bullet wakes it.
    if (!rigid || isSleeping())
        return;
    m_walkingAllowed = true;
    if (CQelPHPhysicController* controller = getController())
        m_walkingAllowed = controller->allowsWalking();
    m_conveyor = m_walkingAllowed;
    // Runs in water and with walking forbidden too, so landings are still reported and the ground
    // info stays current.
    scanGround();
    if (getWaterState() == QELPH_WATER_OUT && m_walkingAllowed)
        applyMotion();
    m_previousVelocity = getLinearVelocity();
}

void CQelBulletPlayerController::scanGround()
{
    bool found = false;
    CVector3 point, normal;
    CQelPHMaterial* material = nullptr;
    // Cleared every step, so a platform stops carrying the player as soon as contact is lost, even
    // while onGround lingers.
    m_groundBody = nullptr;
    for (CContactPoint* c = getFirstContact(); c; c = c->next) {
        // A floor's normal of (0, -1, 0) passes, a wall's with y = 0 does not. Among several
        // ground contacts the last one supplies point and normal, and the last one with a material
        // supplies that.
        if (!(c->normal.y < kGroundNormalY))
            continue;
        found = true;
        point = CVector3(c->position.x, c->position.y, c->position.z);
        normal = CVector3(c->normal.x, c->normal.y, c->normal.z);
        if (c->otherMaterial)
            material = c->otherMaterial;
        if (!m_groundBody && c->otherBody)
            m_groundBody = c->otherBody;
    }

    if (m_ground.inGroundContact) {
        m_ground.inGroundContact = found;
    } else if (found) {
        // A landing; without a receiver there is nobody to tell.
        CQelPHWorld* world = getWorld();
        // Called only on the change from no contact to contact, with the velocity stored before
        // the previous step, since the collision has already altered the current one. The ground
        // info still holds its old values during the call.
        if (IQelPHContact* receiver = world ? world->getContactCallback() : nullptr)
            receiver->landed(this, m_previousVelocity);
        m_ground.inGroundContact = true;
    }
    if (found) {
        m_ground.onGround = true;
        m_ground.stepsSinceGround = 0;
        m_ground.material = material;
        m_ground.point = point;
        m_ground.normal = normal;
    } else if (++m_ground.stepsSinceGround > kOnGroundSteps) {
        m_ground.onGround = false;
    }
}

void CQelBulletPlayerController::applyMotion()
{
    btRigidBody* rigid = getRigidBody();
    CQelPHWorld* world = getWorld();
    if (!world)
        return;
    const float m = rigid->getInvMass() != 0 ? 1.0f / rigid->getInvMass() : 0.0f;
    const CVector3 v = getLinearVelocity();
    if (m_flying) {
        const CVector3 g = world->getGravity();
        // Bullet adds gravity as mass times g, so subtracting g here lets the body hover when the
        // walk velocity is zero.
        const CVector3 force = ((m_walkVelocity - v) * kFlyingGain - g) * m;
        // A NaN force would spread into the body's velocity and position, so this step goes
        // without one.
        if (std::isnan(force.x) || std::isnan(force.y) || std::isnan(force.z))
            return;
        rigid->applyCentralForce(QelBullet::toBt(force));
        return;
    }
    float targetX = m_walkVelocity.x, targetZ = m_walkVelocity.z;
    if (m_groundBody) {
        // Standing still on a platform moving at 2 along x makes the target 2, so the player rides
        // along. The vertical part is left to contacts and gravity.
        const CVector3 carried = m_groundBody->getWorldPointVelocity(getPosition());
        targetX += carried.x;
        targetZ += carried.z;
    }
    const float k = m_ground.inGroundContact ? kGroundGain : kAirGain;
    rigid->applyCentralForce(btVector3(m * k * (targetX - v.x), 0.0f, m * k * (targetZ - v.z)));
}
