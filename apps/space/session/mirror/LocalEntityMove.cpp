/*
 * Keeps a mirrored entity's scene node, its stored pose and its physics body in step, with one
 * class per kind of movement. The static kinds push the stored pose outward: a setter stores it
 * and placeNode writes it to the node and the body. The physics kinds run the other way once a
 * body exists: the setter changes the body, and syncFromBody reads the transform back through
 * bodyMoved into the stored position and the node. Bodies are built from attachModel, which
 * modelChanged calls, so owner and flags must be set before that call. Every body given up has its
 * user data cleared and goes to the manager's releaseBodyAfterStep.
 */
#include "mirror/LocalEntityMove.h"

#include <cmath>

#include "body/Body.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalEntityMovePhysic.h"
#include "mirror/LocalJoint.h"
#include "objects/PhysicEngine.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "shape/Shape.h"
#include "world/World.h"

namespace QelGame {

namespace {

// The world matrix of a scene node: the coordinate systems from the root
// down to the node, the outermost first.
CMatrix worldMatrixOf(CGroup* node)
{
    // The walk goes upward from the node, so the chain is filled innermost first and has to be
    // multiplied in reverse. Groups without a coordinate system add nothing.
    std::vector<CGroup*> chain;
    for (CGroup* group = node; group; group = group->getParentGroup())
        chain.push_back(group);
    CMatrix m;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (CCSystem* system = (*it)->getCoordinateSystem())
            m.multipyMatrix(system->getMatrix());
    return m;
}

bool finitePosition(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One NaN or infinite component rejects the whole rotation, so a pose is never half taken over.
bool finiteRotation(const NetRotationInfo& r)
{
    for (float value : r.values)
        if (!std::isfinite(value))
            return false;
    return true;
}

// Euler angles and quaternions share the same four values, so the type must be asked before they
// are handed on.
void setNodeRotation(CCSystem* system, const NetRotationInfo& rotation)
{
    if (rotation.isEuler())
        system->setEulerRotation(rotation.toEuler());
    else
        system->setQuaternion(rotation.getValues());
}

} // namespace

// ---------------------------------------------------------------------------
LocalEntityMove::~LocalEntityMove() { m_body = nullptr; }

CGroup* LocalEntityMove::ownerNode() const { return m_owner ? m_owner->getNode() : nullptr; }

LocalEntityManager* LocalEntityMove::manager() const { return m_owner ? m_owner->getManager() : nullptr; }

void LocalEntityMove::bodyRemoved()
{
    if (m_owner)
        m_owner->bodyRemoved();
}

void LocalEntityMove::bodyCreated()
{
    if (m_owner)
        m_owner->bodyCreated();
}

// An owner's group of -1 means it has none of its own. A None model of type 1 then answers 12,
// while an owner's group of 5 would win over that 12.
int LocalEntityMove::getCollisionGroup()
{
    const int own = m_owner ? m_owner->getCollisionGroup() : -1;
    return own != -1 ? own : getDefaultCollisionGroup();
}

// Works on m_body and not on getBody(), because the None and Sensor kinds answer null there
// although they hold a body whose mask must change too.
void LocalEntityMove::collisionGroupChanged()
{
    if (CQelPHBody* body = m_body.get()) {
        body->setCollisionMask(getCollisionGroup());
        body->forceRebuild();
    }
}

void LocalEntityMove::resetPose()
{
    m_position = CVector3(0, 0, 0);
    m_rotation = NetRotationInfo();
}

// Only stores the owner. The kinds that override init call modelChanged themselves at the end; a
// model initialised through this one stays unattached until somebody else calls it.
LocalEntityMove* LocalEntityMove::init(LocalEntity* owner, int32_t /*netFlags*/)
{
    resetPose();
    m_owner = owner;
    return this;
}

// The flag keeps detachModel from running again when the model was already released.
void LocalEntityMove::release()
{
    if (m_modelAttached)
        modelReleasing();
}

// With the flag set the data is a quaternion whose w is in number (type 1); otherwise it is Euler
// angles (type 0) and w is forced to 0.
void LocalEntityMove::setPositionData(const NetPositionData& data)
{
    NetRotationInfo rotation;
    rotation.rotationType = data.rotation.flag ? 1 : 0;
    rotation.setValues(CVector4(data.rotation.angles.x, data.rotation.angles.y, data.rotation.angles.z,
                                data.rotation.flag ? data.rotation.number : 0.0f));
    // Both parts are stored before either setter runs, because placeNode writes position and
    // rotation together. Otherwise setPosition would place the node at the new position with the
    // old rotation. Each part is checked separately, so a bad rotation does not hold back a good
    // position.
    if (acceptsPose(data.position))
        m_position = data.position;
    if (acceptsPose(rotation))
        m_rotation = rotation;
    setPosition(data.position);
    setRotation(rotation);
}

// Reads through the virtual getters, so a kind that overrides getVelocity or getSelfMove has its
// own values packed without overriding this.
NetPositionData LocalEntityMove::getPositionData()
{
    NetPositionData data;
    data.position = getPosition();
    const NetRotationInfo rotation = getRotation();
    data.rotation.flag = rotation.rotationType != 0;
    data.rotation.angles = CVector3(rotation.values[0], rotation.values[1], rotation.values[2]);
    data.rotation.number = data.rotation.flag ? rotation.values[3] : 0.0f;
    data.velocity = getVelocity();
    data.angularVelocity = getAngularVelocity();
    data.selfMove = getSelfMove();
    return data;
}

// The flag is raised after attachModel, and also when that found no node or shape to work with: it
// says that the attach step ran, not that a body exists.
void LocalEntityMove::modelChanged()
{
    attachModel();
    m_modelAttached = true;
}

void LocalEntityMove::modelReleasing()
{
    detachModel();
    m_modelAttached = false;
}

// Writes the whole stored pose each time, so callers must update m_position or m_rotation first.
// Without a node or its coordinate system the body is not moved either.
void LocalEntityMove::placeNode()
{
    CGroup* node = ownerNode();
    CCSystem* system = node ? node->getCoordinateSystem() : nullptr;
    if (!system)
        return;
    system->setPosition(m_position);
    setNodeRotation(system, m_rotation);
    node->markChanged(false);
    // A static body follows its node.
    if (CQelPHBody* body = m_body.get()) {
        body->setPosition(m_position);
        body->setRotation(m_rotation.toQuaternion());
    }
}

bool LocalEntityMove::acceptsPose(const CVector3& position) { return finitePosition(position); }

bool LocalEntityMove::acceptsPose(const NetRotationInfo& rotation) { return finiteRotation(rotation); }

// The node is placed before updateAttached, so that the attachments follow the new place and not
// the previous one.
void LocalEntityMove::setPosition(const CVector3& position)
{
    if (!acceptsPose(position))
        return;
    m_position = position;
    placeNode();
    if (m_owner && m_owner->propagatesMoves())
        m_owner->updateAttached();
}

void LocalEntityMove::setRotation(const NetRotationInfo& rotation)
{
    if (!acceptsPose(rotation))
        return;
    m_rotation = rotation;
    placeNode();
    if (m_owner && m_owner->propagatesMoves())
        m_owner->updateAttached();
}

// The rotation goes to the child node alone. m_rotation is untouched, so getRotation does not
// report it and placeNode does not write it again.
void LocalEntityMove::setSubRotation(const CQelString& name, const NetRotationInfo& rotation)
{
    if (!acceptsPose(rotation))
        return;
    CGroup* node = ownerNode();
    CGroup* child = node ? node->findChild(name.getBuffer(), true) : nullptr;
    CCSystem* system = child ? child->getCoordinateSystem() : nullptr;
    if (!system)
        return;
    setNodeRotation(system, rotation);
    child->markChanged(false);
}

CMatrix LocalEntityMove::getMatrix()
{
    CGroup* node = ownerNode();
    return node ? worldMatrixOf(node) : CMatrix();
}

CMatrix LocalEntityMove::getInverse()
{
    CGroup* node = ownerNode();
    return node ? worldMatrixOf(node).getInverse() : CMatrix();
}

// Without a node the stored rotation is left out: with the position at (10, 0, 5), the point (1,
// 0, 0) becomes (11, 0, 5), and toGroup turns that back into (1, 0, 0).
CVector3 LocalEntityMove::toWorld(const CVector3& point)
{
    CGroup* node = ownerNode();
    return node ? worldMatrixOf(node).TransformP(point) : point + m_position;
}

CVector3 LocalEntityMove::toGroup(const CVector3& point)
{
    CGroup* node = ownerNode();
    return node ? worldMatrixOf(node).getInverse().TransformP(point) : point - m_position;
}

CVector3 LocalEntityMove::toWorldNormal(const CVector3& direction)
{
    CGroup* node = ownerNode();
    return node ? worldMatrixOf(node).TransformNormal(direction) : direction;
}

CVector3 LocalEntityMove::toGroupNormal(const CVector3& direction)
{
    CGroup* node = ownerNode();
    return node ? worldMatrixOf(node).getInverse().TransformNormal(direction) : direction;
}

// A missing node, world, engine or shape all end in a null shape, which skips the body but still
// places the node.
void LocalEntityMove::attachStaticBody(int32_t flags)
{
    CGroup* node = ownerNode();
    LocalEntityManager* owner = manager();
    CQelPHWorld* world = owner ? owner->getPhysicsWorld() : nullptr;
    CQelPHPhysicEngine* engine = getPhysicEngine();
    CQelPHShape* shape = node && world && engine ? node->getCollisionShape() : nullptr;
    if (shape) {
        qel_refptr<CQelPHBody> body(engine->createBody(world));
        if (body) {
            // The owner is the body's user data, which is how code that only has the body finds
            // the entity. It must be cleared again before the owner lets the body go.
            body->setUserData(m_owner);
            body->setPosition(m_position);
            body->setRotation(m_rotation.toQuaternion());
            // Replaces the flag word outright, so the caller has to pass every bit it wants; only
            // the report bit is added here.
            body->setFlags(flags | (hasContactReport() ? QELPH_BODY_IMPACTS : 0));
            body->setShape(shape);
            body->setCollisionMask(getCollisionGroup());
            body->forceRebuild();
            // m_body is set before bodyCreated, so the model already holds the body when the
            // owner's joints and lights are told about it.
            m_body = body;
            bodyCreated();
        }
    }
    placeNode();
}

// Does nothing without a body, so it may be called repeatedly.
void LocalEntityMove::detachStaticBody()
{
    if (!m_body)
        return;
    // The owner is told while m_body is still set, because what hangs on the body has to let go
    // before the body does.
    bodyRemoved();
    // The local reference keeps the body alive after m_body is cleared; without it the last
    // reference could go before the user data is reset and the manager is given the body.
    qel_refptr<CQelPHBody> body = m_body;
    m_body = nullptr;
    body->setUserData(nullptr);
    if (LocalEntityManager* owner = manager())
        owner->releaseBodyAfterStep(body.get());
}

// ---------------------------------------------------------------------------
LocalEntityMove* LocalEntityMove_None::init(LocalEntity* owner, int32_t netFlags)
{
    // Owner and flags are set before modelChanged, since attachStaticBody reaches the node and the
    // manager through the owner and reads the contact report bit from the flags.
    resetPose();
    m_owner = owner;
    m_netFlags = netFlags;
    modelChanged();
    return this;
}

// Runs without asking m_modelAttached; a second call is harmless because detachStaticBody returns
// when there is no body.
void LocalEntityMove_None::release() { modelReleasing(); }

void LocalEntityMove_None::attachModel()
{
    if (ownerNode())
        attachStaticBody(QELPH_BODY_STATIC);
}

void LocalEntityMove_None::detachModel()
{
    if (ownerNode())
        detachStaticBody();
}

// Without a node the position is only remembered, and the attachments are not updated as the base
// setter would do. attachStaticBody uses the remembered pose once a node is there.
void LocalEntityMove_None::setPosition(const CVector3& position)
{
    if (!acceptsPose(position))
        return;
    if (!ownerNode()) {
        m_position = position;
        return;
    }
    LocalEntityMove::setPosition(position);
}

void LocalEntityMove_None::setRotation(const NetRotationInfo& rotation)
{
    if (!acceptsPose(rotation))
        return;
    if (!ownerNode()) {
        m_rotation = rotation;
        return;
    }
    LocalEntityMove::setRotation(rotation);
}

// ---------------------------------------------------------------------------
LocalEntityMove* LocalEntityMove_Empty::init(LocalEntity* owner, int32_t /*netFlags*/)
{
    resetPose();
    m_owner = owner;
    modelChanged();
    return this;
}

// m_body stays null for this kind, so placeNode moves the node alone.
void LocalEntityMove_Empty::attachModel() { placeNode(); }

// Past the group test this reaches detachStaticBody, which returns at its null check as no body
// was made.
void LocalEntityMove_Empty::detachModel()
{
    if (getCollisionGroup() == COLLIDE_CLASS_NONE)
        return;
    LocalEntityMove_None::detachModel();
}

// ---------------------------------------------------------------------------
void LocalEntityMove_Sensor::attachModel()
{
    // The sensor bit comes on top of the static one. Contacts are reported as impacts only when
    // the net flags ask for it, as for the other static bodies.
    if (ownerNode())
        attachStaticBody(QELPH_BODY_STATIC | QELPH_BODY_SENSOR);
}

void LocalEntityMove_Sensor::detachModel()
{
    if (ownerNode())
        detachStaticBody();
}

// The receiver decides through wantEntity on leaving as well as on entering. Without a receiver
// both calls do nothing.
void LocalEntityMove_Sensor::sensorExit(NetEntity* entity)
{
    if (m_sensorModul && m_sensorModul->wantEntity(entity))
        m_sensorModul->exitObject(entity);
}

void LocalEntityMove_Sensor::sensorEnter(NetEntity* entity)
{
    if (m_sensorModul && m_sensorModul->wantEntity(entity))
        m_sensorModul->enterObject(entity);
}

// The receiver and the sensor flag are set before modelChanged, so they are in place when the body
// comes into being. The inherited init sets neither and does not attach.
LocalEntityMove* LocalEntityMove_Sensor::initSensor(LocalEntity* owner, NetSensorModul* sensor)
{
    resetPose();
    m_sensorModul = sensor;
    m_sensor = true;
    m_owner = owner;
    modelChanged();
    return this;
}

// ---------------------------------------------------------------------------
// The physics family.
LocalEntityMove* LocalEntityMove_Physic::init(LocalEntity* owner, int32_t /*netFlags*/)
{
    // The net flags are ignored here; Bounce and Pushable store them before they call this.
    resetPose();
    m_selfMove = CVector3(0, 0, 0);
    m_owner = owner;
    // A body of an earlier life goes without telling anybody.
    if (m_body) {
        // This comes after m_owner is set because manager() goes through the owner, and before
        // modelChanged because ensureBody would keep an existing body instead of building one for
        // the new owner.
        m_body->setUserData(nullptr);
        if (LocalEntityManager* owning = manager())
            owning->releaseBodyAfterStep(m_body.get());
        m_body = nullptr;
    }
    modelChanged();
    return this;
}

// The detachModel of this class already drops the body, so the second dropBody has work only if an
// override kept it.
void LocalEntityMove_Physic::release()
{
    modelReleasing();
    dropBody();
}

// Builds a body only if none is held, then lets the kind orient itself. With a body the node takes
// its pose from there; without one, for instance when the node has no shape, it is placed from the
// stored pose.
void LocalEntityMove_Physic::attachModel()
{
    if (!ownerNode()) {
        dropBody();
        return;
    }
    ensureBody();
    applyOrientation();
    if (m_body)
        syncFromBody();
    else
        placeWithoutBody();
}

void LocalEntityMove_Physic::detachModel()
{
    if (CGroup* node = ownerNode())
        node->markChanged(false);
    dropBody();
}

// May still answer null, since createBody gives up quietly when something it needs is missing.
CQelPHBody* LocalEntityMove_Physic::ensureBody()
{
    if (!m_body)
        createBody();
    return m_body.get();
}

void LocalEntityMove_Physic::dropBody()
{
    if (m_body)
        releaseBody();
}

void LocalEntityMove_Physic::createBody()
{
    CGroup* node = ownerNode();
    LocalEntityManager* owning = manager();
    CQelPHWorld* world = owning ? owning->getPhysicsWorld() : nullptr;
    CQelPHPhysicEngine* engine = getPhysicEngine();
    CQelPHShape* shape = node && world && engine ? node->getCollisionShape() : nullptr;
    if (!shape)
        return;
    qel_refptr<CQelPHBody> body(engine->createBody(world));
    if (!body)
        return;
    body->setUserData(m_owner);
    body->setCollisionMask(getCollisionGroup());
    body->setPosition(m_position);
    body->setShape(shape);
    // The bit is added to the flags the engine gave the body, unlike attachStaticBody, which sets
    // the whole word.
    if (hasContactReport())
        body->setFlags(body->getFlags() | QELPH_BODY_IMPACTS);
    body->setRotation(m_rotation.toQuaternion());
    // The rebuild comes after shape, mask, flags and pose are set, so that it covers them all.
    body->forceRebuild();
    m_body = body;
    bodyCreated();
}

// The same order as detachStaticBody: tell the owner while the body is still held, keep a local
// reference, cut the link to the owner, then pass the body to the manager.
void LocalEntityMove_Physic::releaseBody()
{
    bodyRemoved();
    qel_refptr<CQelPHBody> body = m_body;
    m_body = nullptr;
    body->setUserData(nullptr);
    if (LocalEntityManager* owning = manager())
        owning->releaseBodyAfterStep(body.get());
}

void LocalEntityMove_Physic::placeWithoutBody() { placeNode(); }

// Zero stands for no physics world; the impulse methods test for it before they divide.
float LocalEntityMove_Physic::fixedStep() const
{
    LocalEntityManager* owning = manager();
    CQelPHWorld* world = owning ? owning->getPhysicsWorld() : nullptr;
    return world ? world->getFixedTimeStep() : 0.0f;
}

// The position comes from the matrix but the rotation from the body itself. m_rotation is not
// updated, so it keeps the last rotation that was set, while getRotationQuaternion answers the
// body's current one.
void LocalEntityMove_Physic::bodyMoved(const CMatrix& transform)
{
    const CVector3 position(transform.m[3], transform.m[7], transform.m[11]);
    if (!acceptsPose(position))
        return;
    m_position = position;
    CGroup* node = ownerNode();
    if (CCSystem* system = node ? node->getCoordinateSystem() : nullptr) {
        system->setPosition(position);
        if (m_body)
            system->setQuaternion(m_body->getRotation());
        node->markChanged(false);
    }
    if (m_owner && m_owner->propagatesMoves())
        m_owner->updateAttached();
}

// Pulls the transform at once instead of waiting for the body to report a move. bodyMoved is
// virtual, so the walkers get their own handling here too.
void LocalEntityMove_Physic::syncFromBody()
{
    if (!m_body)
        return;
    CMatrix transform;
    transform.LoadIdentity();
    m_body->getTransform(&transform);
    bodyMoved(transform);
}

// With a body the position is read back from it, so node and m_position end up with what the body
// reports.
void LocalEntityMove_Physic::setPosition(const CVector3& position)
{
    if (!acceptsPose(position))
        return;
    m_position = position;
    if (!m_body) {
        LocalEntityMove::setPosition(position);
        return;
    }
    m_body->setPosition(position);
    syncFromBody();
}

void LocalEntityMove_Physic::setRotation(const NetRotationInfo& rotation)
{
    if (!acceptsPose(rotation))
        return;
    const CVector4 a = rotation.getValues();
    const CVector4 b = m_rotation.getValues();
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
    // The distance is taken over all four values: (0, 1.5, 0, 0) against (0, 1.2, 0, 0) gives 0.3.
    // A change below the threshold leaves m_rotation alone, so small turns add up against the last
    // accepted rotation until they pass it.
    if (std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw) < kRotationThreshold)
        return;
    m_rotation = rotation;
    // The body is turned through a hook of the kind, the node through applyOrientation. The final
    // sync lets the body's pose settle the node where bodyMoved writes a rotation.
    applyRotationToBody();
    applyOrientation();
    if (m_body)
        syncFromBody();
    else
        placeWithoutBody();
}

// Sets the rotation without going through setRotation, so the threshold does not apply and the
// body is turned whatever applyRotationToBody does for the kind. Velocities need a body and are
// dropped without one; the self move is passed on in both cases.
void LocalEntityMove_Physic::setPositionData(const NetPositionData& data)
{
    setPosition(data.position);
    NetRotationInfo rotation;
    rotation.rotationType = data.rotation.flag ? 1 : 0;
    rotation.setValues(CVector4(data.rotation.angles.x, data.rotation.angles.y, data.rotation.angles.z,
                                data.rotation.flag ? data.rotation.number : 0.0f));
    if (acceptsPose(rotation)) {
        m_rotation = rotation;
        if (m_body)
            m_body->setRotation(rotation.toQuaternion());
    }
    applyOrientation();
    if (m_body) {
        m_body->setLinearVelocity(data.velocity);
        m_body->setAngularVelocity(data.angularVelocity);
        syncFromBody();
    }
    setSelfMove(data.selfMove);
}

NetPositionData LocalEntityMove_Physic::getPositionData()
{
    NetPositionData data = LocalEntityMove::getPositionData();
    const CVector4 q = getRotationQuaternion();
    // The rotation the base packed is replaced by the body's current quaternion, because
    // m_rotation does not follow the body's turning.
    data.rotation.flag = true;
    data.rotation.angles = CVector3(q.x, q.y, q.z);
    data.rotation.number = q.w;
    data.velocity = getVelocity();
    data.angularVelocity = getAngularVelocity();
    data.selfMove = getSelfMove();
    return data;
}

CVector4 LocalEntityMove_Physic::getRotationQuaternion()
{
    return m_body ? m_body->getRotation() : m_rotation.toQuaternion();
}

float LocalEntityMove_Physic::getMass() { return m_body ? m_body->getMass() : 0.0f; }

// The engine takes forces, so the impulse is spread over one fixed step: with a step of 0.02 an
// impulse of 10 becomes a force of 500, and 500 times 0.02 is 10 again. The step test also avoids
// a division by zero.
void LocalEntityMove_Physic::addLinearImpulse(const CVector3& impulse)
{
    const float step = fixedStep();
    if (m_body && step > 0.0f)
        m_body->applyCentralForce(impulse * (1.0f / step));
}

void LocalEntityMove_Physic::addAngularImpulse(const CVector3& impulse)
{
    const float step = fixedStep();
    if (m_body && step > 0.0f)
        m_body->applyTorque(impulse * (1.0f / step));
}

// The engine call takes the force first and the point second, the reverse of this method's
// parameters.
void LocalEntityMove_Physic::addImpulseAtPos(const CVector3& position, const CVector3& impulse)
{
    const float step = fixedStep();
    if (m_body && step > 0.0f)
        m_body->applyForceAtPoint(impulse * (1.0f / step), position);
}

CVector3 LocalEntityMove_Physic::getForce() { return m_body ? m_body->getForce() : CVector3(0, 0, 0); }

CVector3 LocalEntityMove_Physic::getPointVelocity(const CVector3& point)
{
    return m_body ? m_body->getWorldPointVelocity(point) : CVector3(0, 0, 0);
}

CVector3 LocalEntityMove_Physic::getVelocity() { return m_body ? m_body->getLinearVelocity() : CVector3(0, 0, 0); }

// Without a body the level keeps its default values.
NetWaterLevel LocalEntityMove_Physic::getWaterLevel()
{
    NetWaterLevel level;
    if (m_body) {
        level.state = m_body->getWaterState();
        level.height = m_body->getWaterDepth();
        level.damage = m_body->getWaterValue();
    }
    return level;
}

CVector3 LocalEntityMove_Physic::getAngularVelocity()
{
    return m_body ? m_body->getAngularVelocity() : CVector3(0, 0, 0);
}

// The flags must be stored first, since the base init attaches and createBody reads the contact
// report bit while doing so.
LocalEntityMove* LocalEntityMove_Bounce::init(LocalEntity* owner, int32_t netFlags)
{
    m_netFlags = netFlags;
    return LocalEntityMove_Physic::init(owner, netFlags);
}

// Called from setRotation after m_rotation is updated. The body must be turned here, or the
// following syncFromBody would write its old rotation back to the node.
void LocalEntityMove_Bounce::applyRotationToBody()
{
    if (m_body)
        m_body->setRotation(m_rotation.toQuaternion());
}

// As for Bounce, the flags have to be there before the base init builds the body.
LocalEntityMove* LocalEntityMove_Pushable::init(LocalEntity* owner, int32_t netFlags)
{
    m_netFlags = netFlags;
    return LocalEntityMove_Physic::init(owner, netFlags);
}

void LocalEntityMove_Pushable::applyRotationToBody()
{
    if (m_body)
        m_body->setRotation(m_rotation.toQuaternion());
}

// ---------------------------------------------------------------------------
// The walkers.
void LocalEntityMove_Player::createBody()
{
    // Replaces the shape-based body with an engine character controller sized from the owner's
    // bounding box, so the node needs no collision shape.
    LocalEntityManager* owning = manager();
    CQelPHWorld* world = owning ? owning->getPhysicsWorld() : nullptr;
    CQelPHPhysicEngine* engine = getPhysicEngine();
    if (!ownerNode() || !world || !engine || !m_owner)
        return;
    const CBox box = m_owner->getBoundingBox();
    const CVector3 size = box.m_max - box.m_min;
    // The heights reach the physics layer positive and finite.
    auto capsule = [](float h) {
        // NaN and infinity fall to the minimum like heights that are too small; only a finite
        // height above the maximum is cut to the maximum.
        if (!std::isfinite(h) || h < kMinCapsuleHeight)
            return kMinCapsuleHeight;
        return h > kMaxCapsuleHeight ? kMaxCapsuleHeight : h;
    };
    // The first height follows the entity's box, the other two are fixed. The controller receives
    // them in this same index order.
    m_heights = {capsule(size.y), kCrouchHeight, kLowHeight};
    Array<float> heights(static_cast<int>(m_heights.size()));
    for (size_t i = 0; i < m_heights.size(); ++i)
        heights.set(static_cast<unsigned>(i), m_heights[i]);
    qel_refptr<CQelPHBody> body(engine->createPlayerController(world, heights));
    if (!body)
        return;
    // The box size is handed over only when it is finite and its x and z extents are positive and
    // within the limit, so an empty box leaves the controller as it was created.
    if (std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(size.z) && size.x > 0 && size.z > 0 &&
        size.x <= kMaxCapsuleHeight && size.z <= kMaxCapsuleHeight)
        body->setCharacterSize(size);
    body->setUserData(m_owner);
    // Impacts are reported for a walker whatever its net flags say. No rotation is set on the
    // body: a walker's facing lives on the node alone.
    body->setFlags(body->getFlags() | QELPH_BODY_IMPACTS);
    body->setPosition(m_position);
    // The mask is the kind's default group; the owner's own group is not asked here.
    body->setCollisionMask(getDefaultCollisionGroup());
    body->forceRebuild();
    m_body = body;
    bodyCreated();
}

// Unlike the general physics version this leaves the node's rotation alone, so the body cannot
// undo the facing set by turnNode.
void LocalEntityMove_Player::bodyMoved(const CMatrix& transform)
{
    const CVector3 position(transform.m[3], transform.m[7], transform.m[11]);
    if (!acceptsPose(position))
        return;
    m_position = position;
    CGroup* node = ownerNode();
    if (CCSystem* system = node ? node->getCoordinateSystem() : nullptr) {
        system->setPosition(position);
        node->markChanged(false);
    }
    if (m_owner && m_owner->propagatesMoves())
        m_owner->updateAttached();
}

void LocalEntityMove_Player::turnNode(const CVector3& euler)
{
    CGroup* node = ownerNode();
    if (CCSystem* system = node ? node->getCoordinateSystem() : nullptr) {
        system->setEulerRotation(euler);
        node->markChanged(false);
    }
}

// Walkers work with Euler angles only: a quaternion is not converted but replaced by a zero
// rotation, in m_rotation as well. From (10, 90, 5) the node gets all three angles with
// m_fullRotation, and (0, 90, 0) without it.
void LocalEntityMove_Player::applyOrientation()
{
    if (!m_rotation.isEuler()) {
        m_rotation = NetRotationInfo();
        m_rotation.rotationType = 0;
        m_rotation.setValues(CVector4(0, 0, 0, 0));
    }
    const CVector4 v = m_rotation.getValues();
    turnNode(m_fullRotation ? CVector3(v.x, v.y, v.z) : CVector3(0, v.y, 0));
}

void LocalEntityMove_Player::setSelfMove(const CVector3& velocity)
{
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z))
        return;
    const CVector3 d = velocity - m_selfMove;
    // d * d is the dot product, so this compares the length of the change. As the comparison is
    // with the last accepted velocity, slow changes add up until they count.
    if (std::sqrt(d * d) < kSelfMoveThreshold)
        return;
    m_selfMove = velocity;
    if (m_body)
        m_body->setWalkVelocity(velocity);
}

void LocalEntityMove_Player::setFlyMode(bool fly)
{
    if (m_body)
        m_body->setFlying(fly);
}

SQelPHGroundInfo LocalEntityMove_Player::getGround()
{
    return m_body ? m_body->getGroundInfo() : SQelPHGroundInfo();
}

// The ground normal can change with every move, so an aligned walker is oriented again after the
// position is taken over.
void LocalEntityMove_Monster::bodyMoved(const CMatrix& transform)
{
    LocalEntityMove_Player::bodyMoved(transform);
    if (m_alignToGround)
        applyOrientation();
}

// Without ground alignment only the yaw reaches the node. With it, the node's up axis is laid
// along the ground normal and the yaw is brought in on that basis.
void LocalEntityMove_Monster::applyOrientation()
{
    if (!m_rotation.isEuler()) {
        m_rotation = NetRotationInfo();
        m_rotation.rotationType = 0;
        m_rotation.setValues(CVector4(0, 0, 0, 0));
    }
    const float yaw = m_rotation.getValues().y;
    if (!m_alignToGround) {
        turnNode(CVector3(0, yaw, 0));
        return;
    }
    // A vector too short to divide by is returned as it is, which the length tests below rely on
    // to recognise it.
    auto normalised = [](CVector3 v) {
        const float length = v.length();
        return length >= 0.00001f ? v / length : v;
    };
    // Builds three perpendicular axes from the normal. Flat ground, n = (0, 1, 0), gives f = (0,
    // 0, 1) and x = (1, 0, 0), the identity. A slope with n = (0, 0.8, 0.6) gives f = (0, -0.6,
    // 0.8) and again x = (1, 0, 0).
    const CVector3 n = normalised(getGround().normal);
    const CVector3 f = normalised(crossProduct(CVector3(1, 0, 0), n));
    const CVector3 x = normalised(crossProduct(n, f));
    // A normal along (1, 0, 0), or none, gives no frame: yaw only.
    if (f.length() < 0.5f || x.length() < 0.5f || !std::isfinite(n.x + n.y + n.z)) {
        turnNode(CVector3(0, yaw, 0));
        return;
    }
    CMatrix m;
    m.LoadIdentity();
    m.setColumn(0, CVector4(x.x, x.y, x.z, 0));
    m.setColumn(1, CVector4(n.x, n.y, n.z, 0));
    m.setColumn(2, CVector4(f.x, f.y, f.z, 0));
    m.EulerRotation(0, yaw, 0);
    const CVector4 q = m.GetRotationAsQuaternion();
    CGroup* node = ownerNode();
    CCSystem* system = node ? node->getCoordinateSystem() : nullptr;
    if (!system)
        return;
    // A quaternion that is not finite never reaches the node; the yaw alone is used instead.
    // m_rotation keeps the Euler angles either way, so the next call starts from the same yaw.
    if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w))
        system->setQuaternion(q);
    else
        system->setEulerRotation(CVector3(0, yaw, 0));
    node->markChanged(false);
}

LocalEntityMove_Water::~LocalEntityMove_Water() { m_water = nullptr; }

LocalEntityMove* LocalEntityMove_Water::initWater(LocalEntity* owner, float value)
{
    // The value must be stored before modelChanged, because attachModel hands it to the water as
    // its damping.
    m_value = value;
    m_surface = 0;
    resetPose();
    m_owner = owner;
    modelChanged();
    return this;
}

void LocalEntityMove_Water::release()
{
    if (m_modelAttached)
        modelReleasing();
}

// The top of the node's box, first in the parent's space and then taken through the parent's
// transform. With no parent a box from y = -3 to y = 2 gives 2. Without a node the last known
// surface is kept.
float LocalEntityMove_Water::surfaceOfNode() const
{
    CGroup* node = ownerNode();
    if (!node)
        return m_surface;
    CBox box = node->getBoundsInParent();
    if (CGroup* parent = node->getParentGroup())
        parent->transformBoxTo(box, nullptr);
    return box.m_max.y;
}

void LocalEntityMove_Water::attachModel()
{
    CGroup* node = ownerNode();
    if (!node)
        return;
    // Measured before the shape is looked for, so the surface is known even when no body can be
    // made.
    m_surface = surfaceOfNode();
    LocalEntityManager* owning = manager();
    CQelPHWorld* world = owning ? owning->getPhysicsWorld() : nullptr;
    CQelPHPhysicEngine* engine = getPhysicEngine();
    CQelPHShape* shape = world && engine ? node->getCollisionShape() : nullptr;
    if (!shape)
        return;
    qel_refptr<CQelPHBody> body(engine->createBody(world));
    if (!body)
        return;
    body->setUserData(m_owner);
    // The body goes where the node already stands; the stored position was reset to the origin by
    // initWater and is not written to the node here.
    body->setPosition(node->getPosition());
    body->setShape(shape);
    body->setCollisionMask(getCollisionGroup());
    body->setFlags(body->getFlags() | QELPH_BODY_STATIC | QELPH_BODY_SENSOR);
    m_body = body;
    // The water is created on the body, so the body has to exist first. Neither this method nor
    // detachModel tells the owner about the body, so joints and lights are not involved.
    m_water = engine->createWater(world, body.get());
    if (m_water) {
        m_water->setWaterLevel(m_surface);
        m_water->setDamping(m_value);
    }
    body->forceRebuild();
}

// The water is let go before the body it was created on. The body then takes the same path as in
// detachStaticBody, but without bodyRemoved.
void LocalEntityMove_Water::detachModel()
{
    m_water = nullptr;
    if (!m_body)
        return;
    qel_refptr<CQelPHBody> body = m_body;
    m_body = nullptr;
    body->setUserData(nullptr);
    if (LocalEntityManager* owning = manager())
        owning->releaseBodyAfterStep(body.get());
}

void LocalEntityMove_Water::setPosition(const CVector3& position)
{
    // The base call comes first because it moves the node, and surfaceOfNode measures the node's
    // box at its new place. It ignores a position that is not finite, and the test below then
    // leaves the water as it was.
    LocalEntityMove::setPosition(position);
    if (!acceptsPose(position) || !ownerNode())
        return;
    m_surface = surfaceOfNode();
    if (m_water)
        m_water->setWaterLevel(m_surface);
    if (m_body)
        m_body->setPosition(position);
}

} // namespace QelGame
