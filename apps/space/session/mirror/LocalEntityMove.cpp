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

namespace QelGame {

namespace {

// The world matrix of a scene node: the coordinate systems from the root
// down to the node, the outermost first.
CMatrix worldMatrixOf(CGroup* node)
{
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

bool finiteRotation(const NetRotationInfo& r)
{
    for (float value : r.values)
        if (!std::isfinite(value))
            return false;
    return true;
}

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

int LocalEntityMove::getCollisionGroup()
{
    const int own = m_owner ? m_owner->getCollisionGroup() : -1;
    return own != -1 ? own : getDefaultCollisionGroup();
}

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

LocalEntityMove* LocalEntityMove::init(LocalEntity* owner, int32_t /*netFlags*/)
{
    resetPose();
    m_owner = owner;
    return this;
}

void LocalEntityMove::release()
{
    if (m_modelAttached)
        modelReleasing();
}

void LocalEntityMove::setPositionData(const NetPositionData& data)
{
    NetRotationInfo rotation;
    rotation.rotationType = data.rotation.flag ? 1 : 0;
    rotation.setValues(CVector4(data.rotation.angles.x, data.rotation.angles.y, data.rotation.angles.z,
                                data.rotation.flag ? data.rotation.number : 0.0f));
    if (acceptsPose(data.position))
        m_position = data.position;
    if (acceptsPose(rotation))
        m_rotation = rotation;
    setPosition(data.position);
    setRotation(rotation);
}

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
            body->setUserData(m_owner);
            body->setPosition(m_position);
            body->setRotation(m_rotation.toQuaternion());
            body->setFlags(flags | (hasContactReport() ? QELPH_BODY_IMPACTS : 0));
            body->setShape(shape);
            body->setCollisionMask(getCollisionGroup());
            body->forceRebuild();
            m_body = body;
            bodyCreated();
        }
    }
    placeNode();
}

void LocalEntityMove::detachStaticBody()
{
    if (!m_body)
        return;
    bodyRemoved();
    qel_refptr<CQelPHBody> body = m_body;
    m_body = nullptr;
    body->setUserData(nullptr);
    if (LocalEntityManager* owner = manager())
        owner->releaseBodyAfterStep(body.get());
}

// ---------------------------------------------------------------------------
LocalEntityMove* LocalEntityMove_None::init(LocalEntity* owner, int32_t netFlags)
{
    resetPose();
    m_owner = owner;
    m_netFlags = netFlags;
    modelChanged();
    return this;
}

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

void LocalEntityMove_Empty::attachModel() { placeNode(); }

void LocalEntityMove_Empty::detachModel()
{
    if (getCollisionGroup() == COLLIDE_CLASS_NONE)
        return;
    LocalEntityMove_None::detachModel();
}

// ---------------------------------------------------------------------------
void LocalEntityMove_Sensor::attachModel()
{
    if (ownerNode())
        attachStaticBody(QELPH_BODY_STATIC | QELPH_BODY_SENSOR);
}

void LocalEntityMove_Sensor::detachModel()
{
    if (ownerNode())
        detachStaticBody();
}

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
// The physics family: placement and settings here; the bodies come with the
// physics movement.
LocalEntityMove* LocalEntityMove_Physic::init(LocalEntity* owner, int32_t /*netFlags*/)
{
    resetPose();
    m_selfMove = CVector3(0, 0, 0);
    m_owner = owner;
    dropBody();
    modelChanged();
    return this;
}

void LocalEntityMove_Physic::release()
{
    modelReleasing();
    dropBody();
}

void LocalEntityMove_Physic::dropBody()
{
    if (!m_body)
        return;
    bodyRemoved();
    qel_refptr<CQelPHBody> body = m_body;
    m_body = nullptr;
    body->setUserData(nullptr);
    if (LocalEntityManager* owner = manager())
        owner->releaseBodyAfterStep(body.get());
}

LocalEntityMove* LocalEntityMove_Bounce::init(LocalEntity* owner, int32_t netFlags)
{
    m_netFlags = netFlags;
    return LocalEntityMove_Physic::init(owner, netFlags);
}

LocalEntityMove* LocalEntityMove_Pushable::init(LocalEntity* owner, int32_t netFlags)
{
    m_netFlags = netFlags;
    return LocalEntityMove_Physic::init(owner, netFlags);
}

LocalEntityMove* LocalEntityMove_SolidPath::initPath(LocalEntity* owner, const CVector3& a, const CVector3& b,
                                                     float speed, const NetRotationInfo& rotation)
{
    LocalEntityMove_Physic::init(owner, 0);
    m_pathKind = 0;
    setPath(a, b, speed, rotation);
    return this;
}

LocalEntityMove* LocalEntityMove_SolidPath::initAxis(LocalEntity* owner, const CVector3& position,
                                                     const NetRotationInfo& rotation, int32_t pathKind)
{
    LocalEntityMove_Physic::init(owner, 0);
    m_pathKind = pathKind;
    m_startPosition = position;
    m_startRotation = rotation;
    m_position = position;
    m_rotation = rotation;
    placeNode();
    return this;
}

void LocalEntityMove_SolidPath::setPath(const CVector3& a, const CVector3& b, float speed,
                                        const NetRotationInfo& rotation)
{
    m_pathA = a;
    m_pathB = b;
    m_speed = speed;
    m_startPosition = a;
    m_startRotation = rotation;
    m_position = a;
    m_rotation = rotation;
    placeNode();
}

LocalEntityMove* LocalEntityMove_Water::initWater(LocalEntity* owner, float value)
{
    resetPose();
    m_owner = owner;
    m_value = value;
    modelChanged();
    return this;
}

} // namespace QelGame
