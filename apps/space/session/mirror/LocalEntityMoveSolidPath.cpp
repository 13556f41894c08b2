// Doors, lifts and turning parts: a dynamic body held by physics joints
// (LocalEntityMove_SolidPath, see LocalEntityMovePhysic.h).
#include <cmath>

#include "body/Body.h"
#include "core/Log.h"
#include "joint/Joint.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "mirror/LocalEntityMovePhysic.h"
#include "objects/PhysicEngine.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "shape/Shape.h"
#include "world/World.h"

namespace QelGame {

namespace {

// The carrier of the path-and-axis kinds: a small box that collides with
// nothing and is no entity's body (its moves reach no receiver).
constexpr float kCarrierSize = 0.1f;

// Right-handed cross product: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1). For two unit vectors its
// length is the sine of the angle between them, which is what buildAxisJoint tests.
CVector3 cross(const CVector3& a, const CVector3& b)
{
    return CVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

} // namespace

// The joints are let go before the carrier they are attached to. Left to the implicit member
// destruction, which runs in reverse order of declaration, the carrier's reference would go first.
LocalEntityMove_SolidPath::~LocalEntityMove_SolidPath()
{
    m_pathJoint = nullptr;
    m_axisJoint = nullptr;
    m_carrier = nullptr;
}

void LocalEntityMove_SolidPath::release() { LocalEntityMove_Physic::release(); }

// ---------------------------------------------------------------------------
// The setters.
void LocalEntityMove_SolidPath::clearSetup()
{
    // Must come before the fields are wiped, so that no joint or carrier of the previous kind
    // survives into the new setup. The body itself is not touched here.
    dropJoints();
    m_kind = kPath;
    m_motor = CVector3(0, 0, 0);
    m_pathForce = 0;
    m_axisForce = 0;
    m_pathStart = m_pathEnd = CVector3(0, 0, 0);
    m_anchor = m_axisPoint1 = m_axisPoint2 = CVector3(0, 0, 0);
    // The axis setters overwrite just the components they use: x for the first axis, y for the
    // second. No joint built here reads z, and the slider takes its stops from the path length
    // instead.
    m_lowStops = CVector3(kDefaultLowStop, kDefaultLowStop, kDefaultLowStop);
    m_highStops = CVector3(kDefaultHighStop, kDefaultHighStop, kDefaultHighStop);
    m_startPosition = CVector3(0, 0, 0);
    m_startRotation = NetRotationInfo();
}

// Each setter must have filled the fields of its kind before calling this: the attach inside init
// leads to createBody and buildJoints, which read them. A field changed afterwards has no effect
// until the joints are built again.
LocalEntityMove* LocalEntityMove_SolidPath::finishSetup(LocalEntity* owner, int32_t netFlags)
{
    m_netFlags = netFlags;
    // Resets the pose and the self move, then attaches: the body and the
    // joints are built at the start pose.
    return LocalEntityMove_Physic::init(owner, netFlags);
}

// m_startPosition stays zero for this kind; buildJoints places the body at m_pathStart instead.
LocalEntityMove* LocalEntityMove_SolidPath::setSolidPathMoveType(LocalEntity* owner, const CVector3& pathStart,
                                                                 const CVector3& pathEnd, float pathForce,
                                                                 const NetRotationInfo& startRotation,
                                                                 int32_t netFlags)
{
    clearSetup();
    m_kind = kPath;
    m_pathStart = pathStart;
    m_pathEnd = pathEnd;
    m_pathForce = pathForce;
    m_startRotation = startRotation;
    return finishSetup(owner, netFlags);
}

// The axis is given by two points, not as a direction: buildAxisJoint takes axisPoint - anchor.
// Anchor (2, 0, 0) with axis point (2, 3, 0) turns about (0, 1, 0); the distance between the
// points matters only in that it must not be almost zero.
LocalEntityMove* LocalEntityMove_SolidPath::setSolidOneAxis(LocalEntity* owner, const CVector3& startPosition,
                                                            const NetRotationInfo& startRotation,
                                                            const CVector3& anchor, const CVector3& axisPoint,
                                                            float lowStop, float highStop, float axisForce,
                                                            int32_t netFlags)
{
    clearSetup();
    m_kind = kOneAxis;
    m_startPosition = startPosition;
    m_startRotation = startRotation;
    m_anchor = anchor;
    m_axisPoint1 = axisPoint;
    m_lowStops.x = lowStop;
    m_highStops.x = highStop;
    m_axisForce = axisForce;
    return finishSetup(owner, netFlags);
}

LocalEntityMove* LocalEntityMove_SolidPath::setSolidTwoAxis(LocalEntity* owner, const CVector3& startPosition,
                                                            const NetRotationInfo& startRotation,
                                                            const CVector3& anchor, const CVector3& axisPoint1,
                                                            const CVector3& axisPoint2, const float stops[4],
                                                            float axisForce, int32_t netFlags)
{
    clearSetup();
    m_kind = kTwoAxes;
    m_startPosition = startPosition;
    m_startRotation = startRotation;
    m_anchor = anchor;
    m_axisPoint1 = axisPoint1;
    m_axisPoint2 = axisPoint2;
    // The array holds both low stops first, then both high stops. With {-1, -2, 3, 4} the first
    // axis runs from -1 to 3 and the second from -2 to 4. The parameter is really a pointer, so
    // the caller must supply four values.
    m_lowStops.x = stops[0];
    m_lowStops.y = stops[1];
    m_highStops.x = stops[2];
    m_highStops.y = stops[3];
    m_axisForce = axisForce;
    return finishSetup(owner, netFlags);
}

// The body's rest position and the path start are separate: the carrier begins at pathStart while
// the body stands at startPosition, which may lie off the path.
LocalEntityMove* LocalEntityMove_SolidPath::setSolidPathOneAxis(
    LocalEntity* owner, const CVector3& startPosition, const NetRotationInfo& startRotation,
    const CVector3& pathStart, const CVector3& pathEnd, float pathForce, const CVector3& anchor,
    const CVector3& axisPoint, float lowStop, float highStop, float axisForce, int32_t netFlags)
{
    clearSetup();
    m_kind = kPathOneAxis;
    m_startPosition = startPosition;
    m_startRotation = startRotation;
    m_pathStart = pathStart;
    m_pathEnd = pathEnd;
    m_pathForce = pathForce;
    m_anchor = anchor;
    m_axisPoint1 = axisPoint;
    m_lowStops.x = lowStop;
    m_highStops.x = highStop;
    m_axisForce = axisForce;
    return finishSetup(owner, netFlags);
}

LocalEntityMove* LocalEntityMove_SolidPath::setSolidPathTwoAxis(
    LocalEntity* owner, const CVector3& startPosition, const NetRotationInfo& startRotation,
    const CVector3& pathStart, const CVector3& pathEnd, float pathForce, const CVector3& anchor,
    const CVector3& axisPoint1, const CVector3& axisPoint2, const float stops[4], float axisForce, int32_t netFlags)
{
    clearSetup();
    m_kind = kPathTwoAxes;
    m_startPosition = startPosition;
    m_startRotation = startRotation;
    m_pathStart = pathStart;
    m_pathEnd = pathEnd;
    m_pathForce = pathForce;
    m_anchor = anchor;
    m_axisPoint1 = axisPoint1;
    m_axisPoint2 = axisPoint2;
    // Same layout as in setSolidTwoAxis: low, low, high, high.
    m_lowStops.x = stops[0];
    m_lowStops.y = stops[1];
    m_highStops.x = stops[2];
    m_highStops.y = stops[3];
    m_axisForce = axisForce;
    return finishSetup(owner, netFlags);
}

void LocalEntityMove_SolidPath::updatePath(const CVector3& pathStart, const CVector3& pathEnd, float pathForce,
                                           const NetRotationInfo& startRotation)
{
    // With the old slider gone first, a path that buildPathJoint refuses leaves the body without a
    // slider rather than on the old path. m_motor is kept, so the new slider starts with the last
    // velocity.
    dropJoints();
    m_pathStart = pathStart;
    m_pathEnd = pathEnd;
    m_pathForce = pathForce;
    m_startRotation = startRotation;
    // Without a body the new values are just stored; createBody builds the joints from them later.
    if (m_body)
        buildJoints(false);
}

// ---------------------------------------------------------------------------
// Building.
void LocalEntityMove_SolidPath::createBody()
{
    // The base has to run first because the joints attach to m_body, and it may end without one.
    // Building with true also puts the entity back at its rest pose, so a body made again does not
    // resume where the old one stood.
    LocalEntityMove_Physic::createBody();
    if (m_body)
        buildJoints(true);
}

void LocalEntityMove_SolidPath::placeAt(const CVector3& position, const NetRotationInfo& rotation)
{
    // Position and rotation are taken together or not at all: if either is refused, the stored
    // pose, the body and the node all stay as they were.
    if (!acceptsPose(position) || !acceptsPose(rotation))
        return;
    m_position = position;
    m_rotation = rotation;
    if (!m_body) {
        placeNode();
        return;
    }
    m_body->setPosition(position);
    m_body->setRotation(rotation.toQuaternion());
    // The order matters for kind 0: the node's rotation is cleared first, then the body's pose is
    // carried over, of which bodyMoved uses the position alone.
    applyOrientation();
    syncFromBody();
}

// Expects m_body to exist. placeEntity is false only for updatePath, where the entity must not
// jump back to the start of its path.
void LocalEntityMove_SolidPath::buildJoints(bool placeEntity)
{
    switch (m_kind) {
    case kPath:
        if (placeEntity)
            placeAt(m_pathStart, m_startRotation);
        buildPathJoint(m_body.get(), true);
        break;
    case kOneAxis:
    case kOneAxisReturn:
    case kTwoAxes:
        if (placeEntity)
            placeAt(m_startPosition, m_startRotation);
        buildAxisJoint(m_kind == kTwoAxes, nullptr);
        // The joint leaves the body where it was built.
        if (m_body && m_axisJoint) {
            // Skipped when there is no axis joint, so a body held by pinBody keeps the pose it was
            // pinned at.
            m_body->setPosition(m_startPosition);
            m_body->setRotation(m_startRotation.toQuaternion());
        }
        break;
    case kPathOneAxis:
    case kPathTwoAxes:
        // The carrier comes first because both joints need it: the slider moves it along the path
        // and the axis joint hangs the body on it. When none could be made, the slider is left out
        // and the axis joint ties the body to the world.
        makeCarrier();
        if (m_carrier)
            buildPathJoint(m_carrier.get(), false);
        if (placeEntity)
            placeAt(m_startPosition, m_startRotation);
        buildAxisJoint(m_kind == kPathTwoAxes, m_carrier.get());
        break;
    default:
        break;
    }
}

void LocalEntityMove_SolidPath::buildPathJoint(CQelPHBody* body1, bool withRotation)
{
    LocalEntityManager* owning = manager();
    CQelPHWorld* world = owning ? owning->getPhysicsWorld() : nullptr;
    CQelPHPhysicEngine* engine = getPhysicEngine();
    if (!world || !engine || !body1)
        return;
    // Direction and length both come from the two end points. A path from (0, 0, 0) to (3, 0, 4)
    // has length 5, so the axis is (0.6, 0, 0.8) and the stops are 0 and 5.
    CVector3 axis = m_pathEnd - m_pathStart;
    const float length = axis.length();
    // Needs its own test: a NaN length compares false with kMinLength, so the check below would
    // let it through to the joint.
    if (!std::isfinite(length)) {
        qelLogLine("LocalEntityMove_SolidPath: the path is not finite; no slider is built");
        return;
    }
    // Logs without returning, unlike the test above: the slider is still built, and its two stops
    // practically coincide.
    if (length < kMinLength)
        qelLogLine("LocalEntityMove_SolidPath: the path has no length; the body cannot move along it");
    axis.normalize();
    qel_refptr<CQelPHJoint> joint(engine->createJoint(world));
    if (!joint)
        return;
    joint->setJointType(QELPH_JOINT_SLIDER);
    joint->setBody1(body1);
    // The path start is given rather than the body's present position, since after updatePath the
    // body may stand somewhere else.
    joint->setEntity1Position(m_pathStart);
    if (withRotation)
        joint->setEntity1Quaternion(m_startRotation.toQuaternion());
    joint->setAxis1(axis);
    joint->setLowStop(0, 0.0f);
    joint->setHighStop(0, length);
    // The stored motor value has to be applied here. setSelfMove drops a velocity equal to the
    // last one, so a rebuilt joint would otherwise stand still while the server repeats the same
    // value.
    joint->setVelocity(0, m_motor.x);
    joint->setForce(0, m_pathForce);
    joint->forceRebuild();
    // Stored last, so the member refers only to a joint that is fully set up.
    m_pathJoint = joint;
}

void LocalEntityMove_SolidPath::buildAxisJoint(bool twoAxes, CQelPHBody* carrier)
{
    LocalEntityManager* owning = manager();
    CQelPHWorld* world = owning ? owning->getPhysicsWorld() : nullptr;
    CQelPHPhysicEngine* engine = getPhysicEngine();
    if (!world || !engine || !m_body)
        return;
    // With one axis, m_axisPoint2 is not meaningful; axis2 and length2 are computed anyway but not
    // used.
    CVector3 axis1 = m_axisPoint1 - m_anchor;
    CVector3 axis2 = m_axisPoint2 - m_anchor;
    const float length1 = axis1.length();
    const float length2 = axis2.length();
    bool usable = std::isfinite(length1) && length1 >= kMinLength;
    if (twoAxes && usable) {
        // The length is checked before the division by it below. The limit 0.001 is a sine, about
        // 0.06 degrees, and opposite directions fail as well: (0, 1, 0) with (0, -2, 0) gives a
        // cross product of zero.
        usable = std::isfinite(length2) && length2 >= kMinLength;
        // Parallel axes span no second direction.
        if (usable && cross(axis1 * (1.0f / length1), axis2 * (1.0f / length2)).length() < 0.001f)
            usable = false;
    }
    if (!usable) {
        qelLogLine(twoAxes ? "LocalEntityMove_SolidPath: the two axes have no length or one direction; no joint is "
                             "built and the body stays where it is"
                           : "LocalEntityMove_SolidPath: the axis has no length; no joint is built and the body "
                             "stays where it is");
        // Without a joint the dynamic body would be free to fall or be pushed away, so it is made
        // static instead.
        pinBody();
        return;
    }
    axis1.normalize();
    qel_refptr<CQelPHJoint> joint(engine->createJoint(world));
    if (!joint)
        return;
    joint->setJointType(twoAxes ? QELPH_JOINT_UNIVERSAL : QELPH_JOINT_HINGE);
    joint->setBody1(m_body.get());
    joint->setEntity1Position(m_startPosition);
    joint->setEntity1Quaternion(m_startRotation.toQuaternion());
    joint->setAnchor(m_anchor);
    joint->setAxis1(axis1);
    joint->setLowStop(0, m_lowStops.x);
    joint->setHighStop(0, m_highStops.x);
    // The motor components are shifted against the joint's axis indexes: x belongs to the slider,
    // y drives axis 0 and z drives axis 1. The stops are not shifted: x is axis 0, y is axis 1.
    joint->setVelocity(0, m_motor.y);
    joint->setForce(0, m_axisForce);
    if (twoAxes) {
        axis2.normalize();
        joint->setAxis2(axis2);
        joint->setLowStop(1, m_lowStops.y);
        joint->setHighStop(1, m_highStops.y);
        joint->setVelocity(1, m_motor.z);
        joint->setForce(1, m_axisForce);
    }
    // Without a second body the joint holds m_body to the world. The carrier's position is given
    // as the path start, the same place makeCarrier puts it, so both bodies are described in their
    // rest pose.
    if (carrier) {
        joint->setBody2(carrier);
        joint->setEntity2Position(m_pathStart);
    }
    joint->forceRebuild();
    m_axisJoint = joint;
}

void LocalEntityMove_SolidPath::makeCarrier()
{
    LocalEntityManager* owning = manager();
    CQelPHWorld* world = owning ? owning->getPhysicsWorld() : nullptr;
    CQelPHPhysicEngine* engine = getPhysicEngine();
    if (!world || !engine)
        return;
    qel_refptr<CQelPHShape> shape(engine->createShape(world));
    qel_refptr<CQelPHBody> carrier(engine->createBody(world));
    if (!shape || !carrier)
        return;
    CQelPHGeomBox* box = shape->addBox();
    box->setSize(CVector3(kCarrierSize, kCarrierSize, kCarrierSize));
    box->setPosition(CVector3(0, 0, 0));
    carrier->setCollisionMask(COLLIDE_CLASS_NONE);
    // Starts where the slider's path starts, matching the position buildPathJoint gives the joint.
    carrier->setPosition(m_pathStart);
    carrier->setShape(shape.get());
    carrier->forceRebuild();
    m_carrier = carrier;
}

void LocalEntityMove_SolidPath::pinBody()
{
    if (!m_body)
        return;
    // Uses the stored pose, which placeAt has just set to the rest pose when the entity was
    // placed.
    m_body->setPosition(m_position);
    m_body->setRotation(m_rotation.toQuaternion());
    // Added to the existing flags so the others survive. Nothing in this class clears it again, so
    // it lasts as long as the body does.
    m_body->setFlags(m_body->getFlags() | QELPH_BODY_STATIC);
    m_body->forceRebuild();
}

void LocalEntityMove_SolidPath::dropJoints()
{
    m_pathJoint = nullptr;
    m_axisJoint = nullptr;
    if (m_carrier) {
        // The local reference keeps the carrier alive while the member is cleared and the manager
        // is handed the raw pointer. The manager delays the release because this can run inside a
        // physics step. Without a manager the reference simply ends with this block.
        qel_refptr<CQelPHBody> carrier = m_carrier;
        m_carrier = nullptr;
        if (LocalEntityManager* owning = manager())
            owning->releaseBodyAfterStep(carrier.get());
    }
}

void LocalEntityMove_SolidPath::releaseBody()
{
    // The joints refer to the body, so they have to go before the base lets it go.
    dropJoints();
    LocalEntityMove_Physic::releaseBody();
}

// ---------------------------------------------------------------------------
// Moving and reading back.
void LocalEntityMove_SolidPath::syncFromBody() { LocalEntityMove_Physic::syncFromBody(); }

void LocalEntityMove_SolidPath::bodyMoved(const CMatrix& transform)
{
    if (m_kind != kPath) {
        LocalEntityMove_Physic::bodyMoved(transform);
        return;
    }
    // The translation sits in the fourth column of a row-major matrix, at index row * 4 + 3. The
    // rotation part is ignored: kind 0 moves its node but does not turn it.
    const CVector3 position(transform.m[3], transform.m[7], transform.m[11]);
    if (!acceptsPose(position))
        return;
    m_position = position;
    CGroup* node = ownerNode();
    if (CCSystem* system = node ? node->getCoordinateSystem() : nullptr) {
        system->setPosition(position);
        node->markChanged(false);
    }
    // Runs even when there is no node to move, since m_position has changed and attached entities
    // follow the owner.
    if (m_owner && m_owner->propagatesMoves())
        m_owner->updateAttached();
}

// For kind 0 the body still carries m_startRotation while the node is held at zero, so the two
// orientations can differ. The other kinds return here and take the node's rotation from the body
// in bodyMoved.
void LocalEntityMove_SolidPath::applyOrientation()
{
    if (m_kind != kPath)
        return;
    CGroup* node = ownerNode();
    if (CCSystem* system = node ? node->getCoordinateSystem() : nullptr) {
        system->setEulerRotation(CVector3(0, 0, 0));
        node->markChanged(false);
    }
}

void LocalEntityMove_SolidPath::setSelfMove(const CVector3& velocity)
{
    // Measured against the last accepted velocity, not the last one received, so small changes add
    // up. From 0, a wish of 0.006 is dropped, but 0.012 after it is taken because it is 0.012 away
    // from 0.
    if ((velocity - m_selfMove).length() < kSelfMoveThreshold)
        return;
    m_selfMove = velocity;
    // Remembered even when no joint exists yet; buildPathJoint and buildAxisJoint pick it up.
    m_motor = velocity;
    CQelPHJoint* path = m_pathJoint.get();
    CQelPHJoint* axis = m_axisJoint.get();
    switch (m_kind) {
    case kPath:
        if (path)
            path->setVelocity(0, velocity.x);
        break;
    case kOneAxis:
        if (axis)
            axis->setVelocity(0, velocity.y);
        break;
    case kTwoAxes:
        if (axis) {
            axis->setVelocity(0, velocity.y);
            axis->setVelocity(1, velocity.z);
        }
        break;
    case kPathOneAxis:
    case kPathTwoAxes:
        if (path)
            path->setVelocity(0, velocity.x);
        if (axis) {
            axis->setVelocity(0, velocity.y);
            if (m_kind == kPathTwoAxes)
                axis->setVelocity(1, velocity.z);
        }
        break;
    default: // kind 2 drives nothing
        break;
    }
}

float LocalEntityMove_SolidPath::getPathPosition()
{
    // Kinds without a slider answer 0. Otherwise the value is the joint's own reading, between the
    // stops 0 (path start) and the path length (path end).
    const bool onPath = m_kind == kPath || m_kind == kPathOneAxis || m_kind == kPathTwoAxes;
    return onPath && m_pathJoint ? m_pathJoint->getPosition1() : 0.0f;
}

float LocalEntityMove_SolidPath::getPathSpeed()
{
    const bool onPath = m_kind == kPath || m_kind == kPathOneAxis || m_kind == kPathTwoAxes;
    return onPath && m_pathJoint ? m_pathJoint->getRate1() : 0.0f;
}

// The angles come back in x and y, while setSelfMove takes the velocities of the same axes in y
// and z. For a universal joint, self move (0, 0.5, 0.2) drives the axes whose angles are read here
// as x and y.
CVector3 LocalEntityMove_SolidPath::getAngularPosition()
{
    CQelPHJoint* axis = m_axisJoint.get();
    // The kind is tested as well as the joint because setPathKind changes m_kind without touching
    // the joints.
    if (!axis || m_kind == kPath)
        return CVector3(0, 0, 0);
    if (m_kind == kTwoAxes || m_kind == kPathTwoAxes)
        return CVector3(axis->getAngle1(), axis->getAngle2(), 0);
    return CVector3(axis->getAngle1(), 0, 0);
}

CVector3 LocalEntityMove_SolidPath::getAngularSpeed()
{
    CQelPHJoint* axis = m_axisJoint.get();
    if (!axis || m_kind == kPath)
        return CVector3(0, 0, 0);
    // Same layout as getAngularPosition: first axis in x, second in y, z unused.
    if (m_kind == kTwoAxes || m_kind == kPathTwoAxes)
        return CVector3(axis->getAngleRate1(), axis->getAngleRate2(), 0);
    return CVector3(axis->getAngleRate1(), 0, 0);
}

// Built from the start pose on each call, so conversions do not drift as the part moves. With
// start position (10, 0, 0) and no rotation, toWorld turns (1, 0, 0) into (11, 0, 0) and toGroup
// turns it back.
CMatrix LocalEntityMove_SolidPath::restMatrix() const
{
    CMatrix m;
    m.LoadIdentity();
    m.Translation(m_startPosition);
    m.Rotation(m_startRotation);
    return m;
}

CVector3 LocalEntityMove_SolidPath::toWorld(const CVector3& point) { return restMatrix().TransformP(point); }

CVector3 LocalEntityMove_SolidPath::toGroup(const CVector3& point)
{
    return restMatrix().getInverse().TransformP(point);
}

CVector3 LocalEntityMove_SolidPath::toWorldNormal(const CVector3& direction)
{
    // A direction has no place, so it goes through TransformNormal; TransformP would mix the start
    // position into it.
    return restMatrix().TransformNormal(direction);
}

CVector3 LocalEntityMove_SolidPath::toGroupNormal(const CVector3& direction)
{
    return restMatrix().getInverse().TransformNormal(direction);
}

} // namespace QelGame
