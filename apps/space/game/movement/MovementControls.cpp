/*
 * Implements how the none, ladder and boat controls treat a user that rides on another entity. The
 * user's MovementModul drives them: it calls userEntered, then moveUser with new movement and
 * thinkUser while thinking, and userLeft at the end. The ladder turns these calls into one slider
 * joint per user, kept in the user data, and a list of code pairs through which a destroyed ladder
 * finds its users. The boat turns them into motor commands and keeps a usage count and a motor
 * speed in its state. A control that wants its user out calls leaveUser and does its cleanup in
 * userLeft.
 */
#include "movement/MovementControls.h"

#include <algorithm>
#include <cmath>

#include "class/ModulTable.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "io/ValueText.h"
#include "movement/MovementModul.h"
#include "property/ItemAccess.h"
#include "server/ServerCore.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelMeshModul.h"

namespace QelGame {

// The code registered here and the one GetTypeCode returns both come from classNumber, so the two
// cannot drift apart.
QEL_REGISTER_MODUL_CLASS(NoneMovementControl, SCode(NoneMovementControl::classNumber), rowNoneMovementControl);
QEL_REGISTER_MODUL_CLASS(LadderMovementControl, SCode(LadderMovementControl::classNumber),
                         rowLadderMovementControl);
QEL_REGISTER_MODUL_CLASS(BoatMovementControl, SCode(BoatMovementControl::classNumber), rowBoatMovementControl);

namespace {

// A vector shorter than 0.00001 comes back unchanged, which avoids a division by zero. Callers
// must therefore expect a result near zero length instead of a unit vector.
CVector3 normalisedOrAsIs(const CVector3& v)
{
    const float length = v.length();
    return length < 0.00001f ? v : v * (1.0f / length);
}

float dot(const CVector3& a, const CVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

void NoneMovementControl::describeProperties(CEntityModulDescOperator* op, int flags)
{
    SpecialMovementControl::describeProperties(op, flags);
    op->setParent(u"SpecialMovementControl");
}

// ---------------------------------------------------------------- ladder

LadderMovementControl::~LadderMovementControl() = default;

void LadderMovementControl::describeProperties(CEntityModulDescOperator* op, int flags)
{
    SpecialMovementControl::describeProperties(op, flags);
    op->setParent(u"SpecialMovementControl");
    // The default texts repeat the fallbacks of the inputs in the header; change both together.
    // With them a ladder is 1 long and points up.
    describeInput(op, u"Start", &m_Start, vector3ToString(CVector3(0, 0, 0)));
    describeInput(op, u"End", &m_End, vector3ToString(CVector3(0, 1, 0)));
}

// The start is given in the ladder's own coordinates. Without a world object there is nothing to
// transform with, and the local value is returned as it is.
CVector3 LadderMovementControl::getWorldStart(Entity* ladder)
{
    NetEntity* net = ladder ? ladder->getEntity() : nullptr;
    return net ? net->toWorld(getStartValue(ladder)) : getStartValue(ladder);
}

CVector3 LadderMovementControl::getWorldEnd(Entity* ladder)
{
    NetEntity* net = ladder ? ladder->getEntity() : nullptr;
    return net ? net->toWorld(getEndValue(ladder)) : getEndValue(ladder);
}

// Computed afresh on each call, so a ladder that moves or whose inputs change is followed without
// any cached state.
LadderMovementControl::Axis LadderMovementControl::axisOf(Entity* ladder)
{
    Axis axis;
    axis.start = getWorldStart(ladder);
    axis.end = getWorldEnd(ladder);
    axis.direction = normalisedOrAsIs(axis.end - axis.start);
    axis.length = (axis.end - axis.start).length();
    NetEntity* net = ladder ? ladder->getEntity() : nullptr;
    // The exit points sideways from the top end to the ladder's own vertical line at the same
    // local height. For an unrotated ladder with End (0.5, 1, 0) the difference is (-0.5, 0, 0)
    // and the exit (-1, 0, 0). An End already on that line, such as the default, gives a zero
    // exit.
    const CVector3 above(0, getEndValue(ladder).y, 0);
    axis.exit = normalisedOrAsIs((net ? net->toWorld(above) : above) - axis.end);
    return axis;
}

// The user data is an untyped pointer, so the cast holds just as long as this class stores nothing
// but a NetJoint or null there.
NetJoint* LadderMovementControl::jointOf(Entity* ladder, Entity* user)
{
    return static_cast<NetJoint*>(getUserData(ladder, user));
}

// May run again for a user who is already listed: moveUser comes back here as long as no joint
// exists.
void LadderMovementControl::userEntered(Entity* ladder, Entity* user, int /*flag*/)
{
    auto* userInterface = dynamic_cast<EntityInterface*>(user);
    MovementModul* movement = MovementModul::movementOf(user);
    if (!ladder || !userInterface || !movement)
        return;
    const Axis axis = axisOf(ladder);
    qelLogLine("move_connect(start: " + toUtf8(vector3ToString(axis.start)) +
               ", end: " + toUtf8(vector3ToString(axis.end)) +
               ", entity: " + toUtf8(vector3ToString(movement->getPosition(userInterface))) + ")");
    NetSystem* system = getNetSystem();
    NetJoint* joint = system ? system->createJoint() : nullptr;
    NetEntity* body = user->getEntity();
    if (joint) {
        joint->incRef(); // held by the user's data until the user leaves
        joint->setEntity1(body);
        joint->setEntity1Position(axis.start);
        joint->setJointType(1);
        joint->setAnchor(axis.start);
        joint->setAxis1(axis.direction);
        // The stops lie 5 beyond both ends, so the user can slide far enough for thinkUser to
        // notice. On an axis of length 3 they are at -5 and 8, while thinkUser lets go below -0.5
        // and above 4.
        joint->setLowStop(0, -5);
        joint->setHighStop(0, axis.length + 5);
        joint->setForce(0, (body ? body->getMass() : 0) * 15);
        // Must be stored before moveUser is called below, which looks the joint up here.
        setUserData(ladder, user, joint);
    }
    const std::pair<SCode, SCode> pair(ladder->getEntityCode(), user->getEntityCode());
    if (std::find(m_users.begin(), m_users.end(), pair) == m_users.end())
        m_users.push_back(pair);
    // Without a joint moveUser would call userEntered again, and the two would recurse without
    // end.
    if (joint)
        moveUser(ladder, user, movement->getSelfMove(userInterface), CVector3(0, 0, 0), 0);
}

// Works for a second call too: the user data is cleared before the joint is destroyed, so the
// joint is then no longer found, and a missing pair is skipped. decRef gives back the reference
// taken in userEntered.
void LadderMovementControl::userLeft(Entity* ladder, Entity* user, int /*flag*/)
{
    if (NetJoint* joint = jointOf(ladder, user)) {
        setUserData(ladder, user, nullptr);
        joint->Destroy();
        joint->decRef();
    }
    const std::pair<SCode, SCode> pair(ladder ? ladder->getEntityCode() : SCode(), user ? user->getEntityCode() : SCode());
    auto it = std::find(m_users.begin(), m_users.end(), pair);
    if (it != m_users.end())
        m_users.erase(it);
}

void LadderMovementControl::moveUser(Entity* ladder, Entity* user, const CVector3& move,
                                     const CVector3& /*localMovement*/, int /*flag*/)
{
    NetJoint* joint = jointOf(ladder, user);
    if (!joint) {
        userEntered(ladder, user, 0);
        return; // the entering moves once with the current self-move
    }
    const float speed = move.length();
    const Axis axis = axisOf(ladder);
    NetEntity* body = user->getEntity();
    CVector3 view = body ? body->toWorldFromViewNormal(CVector3(0, 0, 1)) : CVector3(0, 0, 1);
    // Walking backward flips the view, so what counts is where the walk leads. On an upright axis
    // with view (0, 0.6, 0.8), the move (0, 0, 2) has dot 1.6 and gives velocity 2; the move (0,
    // 0, -2) flips the view to (0, -0.6, -0.8) and gives -2. Looking down and walking backward
    // climbs up.
    if (!(dot(view, move) > 0))
        view = view * -1.0f;
    joint->setVelocity(0, dot(axis.direction, view) >= 0 ? speed : -speed);
}

// Just lets go. Whether a real jump follows is decided by the calling dojump, which asks
// allowsJump afterwards.
void LadderMovementControl::jumpUser(Entity* ladder, Entity* user, const CVector3& /*point*/, int /*flag*/)
{
    leaveUser(ladder, user);
}

// Looks up one voxel next to the ladder's box, then compares whole boxes, so a ladder that is
// shifted sideways or has another footprint is not taken as a continuation.
Entity* LadderMovementControl::stackedLadder(Entity* ladder, bool down)
{
    GameEntity* own = gameClassOf(ladder);
    VoxelMeshModul* mesh = own ? own->getVoxelMeshModul() : nullptr;
    ServerCore* server = ladder ? ladder->getServer() : nullptr;
    if (!mesh || !server)
        return nullptr;
    const CIntBox box = mesh->getVoxelBox(ladder);
    // The box's maximum is the first row outside it. For a box from y 4 to 6 the probe above is at
    // 6 and the one below at 3.
    const CIVector3 probe = down ? CIVector3(box.m_min.x, box.m_min.y - 1, box.m_min.z)
                                 : CIVector3(box.m_min.x, box.m_max.y, box.m_min.z);
    Entity* found = server->ostrel_searchInVoxelStructure(probe);
    GameEntity* other = found && found != ladder ? gameClassOf(found) : nullptr;
    VoxelMeshModul* otherMesh = other ? other->getVoxelMeshModul() : nullptr;
    // A mesh here implies that other is not null, so the second test may use it.
    if (!otherMesh || !dynamic_cast<LadderMovementControl*>(other->getSpecialMovement()))
        return nullptr;
    const CIntBox next = otherMesh->getVoxelBox(found);
    if (next.m_min.x != box.m_min.x || next.m_min.z != box.m_min.z || next.m_max.x != box.m_max.x ||
        next.m_max.z != box.m_max.z)
        return nullptr;
    const bool touching = down ? next.m_max.y == box.m_min.y : next.m_min.y == box.m_max.y;
    return touching ? found : nullptr;
}

// Measures the user's position along the axis. For length 3, heights from -0.25 to 3.25 change
// nothing. Just outside that range a stacked ladder takes over if there is one; without one the
// user stays on until below -0.5 or above 4.
void LadderMovementControl::thinkUser(Entity* ladder, Entity* user, double /*seconds*/, int /*flag*/)
{
    auto* userInterface = dynamic_cast<EntityInterface*>(user);
    MovementModul* movement = MovementModul::movementOf(user);
    if (!ladder || !userInterface || !movement)
        return;
    const Axis axis = axisOf(ladder);
    const float height = dot(user->getPosition() - axis.start, axis.direction);
    const bool below = height < -0.25f;
    const bool above = !below && height > axis.length + 0.25f;
    if (!below && !above)
        return;
    if (Entity* next = stackedLadder(ladder, below)) {
        // The reference keeps the next ladder alive while leaving runs its callbacks.
        qel_refptr<Entity> hold(next);
        leaveUser(ladder, user);
        movement->enterSpecialMovement(userInterface, next);
        return;
    }
    if (below && height < -0.5f) {
        leaveUser(ladder, user);
    } else if (above && height > axis.length + 1) {
        leaveUser(ladder, user);
        // Pushes the user off the top toward the exit, with half as much upward. It follows
        // leaveUser so that the joint no longer holds the user back. With a zero exit just the
        // upward part remains.
        movement->applyImpulse(userInterface, axis.exit * 0.78125f + CVector3(0, 0.390625f, 0));
    }
}

void LadderMovementControl::destroyEntity(EntityInterface* ladder)
{
    if (!ladder)
        return;
    // Leaving removes pairs: the users are taken first, each once.
    const SCode own = ladder->getEntityCode();
    // A copy is needed because leaveUser changes m_users through userLeft, which would break a
    // loop running over it.
    std::vector<SCode> users;
    for (const auto& [l, u] : m_users)
        if (l == own && std::find(users.begin(), users.end(), u) == users.end())
            users.push_back(u);
    ServerCore* server = ladder->getServer();
    for (const SCode& code : users) {
        Entity* user = server ? server->getEntityCodeManager()->findEntity(code) : nullptr;
        MovementModul* movement = MovementModul::movementOf(user);
        // A user who has meanwhile moved to another vehicle must not be thrown out of that one.
        if (movement && movement->getSpecialMovementEntity(user) == ladder)
            leaveUser(ladder, user);
        // A user that went or is elsewhere no longer holds this pair.
        auto it = std::find(m_users.begin(), m_users.end(), std::make_pair(own, code));
        if (it != m_users.end())
            m_users.erase(it);
    }
}

// ------------------------------------------------------------------ boat

void BoatMovementControl::describeProperties(CEntityModulDescOperator* op, int flags)
{
    SpecialMovementControl::describeProperties(op, flags);
    op->setParent(u"SpecialMovementControl");
    describeInput(op, u"UserMaxDistance", &m_UserMaxDistance, floatToString(4));
    describeInput(op, u"FrontSpeed", &m_FrontSpeed, floatToString(8));
    describeInput(op, u"BackSpeed", &m_BackSpeed, floatToString(2));
    describeInput(op, u"TurnSpeed", &m_TurnSpeed, floatToString(30));
    describeInput(op, u"PlayerSpeed", &m_PlayerSpeed, floatToString(4));
    describeInput(op, u"MotorPosition", &m_MotorPosition, vector3ToString(CVector3(0, 0, 0)));
    op->addSource(u"Boat_Active", new CUniversalIVarSourceAccessTemplate<bool>(&m_activeSource));
    op->addSource(u"Boat_MotorSpeed", new CUniversalIVarSourceAccessTemplate<float>(&m_motorSpeedSource));
    op->addSource(u"Boat_BoatSpeed", new CUniversalIVarSourceAccessTemplate<float>(&m_boatSpeedSource));
}

// Both items carry the control's name as prefix, and the getters below answer 0 as their fallback.
void BoatMovementControl::doRegister(CNodeDescription* stateDescription)
{
    SpecialMovementControl::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_usageCount, getName() + u"Boat_UsageCount", 0);
    property_detail::addDefaultItem(stateDescription, m_motorSpeed, getName() + u"Boat_MotorSpeed", 0.0f);
}

bool BoatMovementControl::isActive(Entity* boat)
{
    return getUsageCount(boat) != 0;
}

int BoatMovementControl::getUsageCount(Entity* boat)
{
    return property_detail::readItem(boat, m_usageCount, 0);
}

float BoatMovementControl::getMotorSpeed(Entity* boat)
{
    return property_detail::readItem(boat, m_motorSpeed, 0.0f);
}

// The length of the velocity, so it is never negative and includes drifting sideways, unlike the
// motor speed, which is negative in reverse.
float BoatMovementControl::getBoatSpeed(Entity* boat)
{
    NetEntity* net = boat ? boat->getEntity() : nullptr;
    return net ? net->getVelocity().length() : 0.0f;
}

void BoatMovementControl::sendMotor(Entity* boat, const TSelfMoveInfo& info)
{
    if (NetEntity* net = boat ? boat->getEntity() : nullptr)
        net->setSelfMoveInfo(info);
}

// The zero movement sends a resting motor command that already carries the motor position.
void BoatMovementControl::userEntered(Entity* boat, Entity* user, int /*flag*/)
{
    moveUser(boat, user, CVector3(0, 0, 0), CVector3(0, 0, 0), 0);
    property_detail::writeItem(boat, m_usageCount, getUsageCount(boat) + 1);
}

// Sets the count to 0 instead of lowering it, so one leave makes the boat inactive however many
// entries came before.
void BoatMovementControl::userLeft(Entity* boat, Entity* user, int /*flag*/)
{
    property_detail::writeItem(boat, m_motorSpeed, 0.0f);
    sendMotor(boat, TSelfMoveInfo());
    setUserData(boat, user, nullptr);
    property_detail::writeItem(boat, m_usageCount, 0);
}

void BoatMovementControl::thinkUser(Entity* boat, Entity* user, double /*seconds*/, int /*flag*/)
{
    if (!boat || !user)
        return;
    if ((boat->getPosition() - user->getPosition()).length() > getUserMaxDistanceValue(boat))
        leaveUser(boat, user);
}

// Scales the local movement by PlayerSpeed, so full walking speed means full motor speed. With the
// defaults, (2, 0, 4) becomes (0.5, 0, 1), then turn 15 and speed 8.
void BoatMovementControl::moveUser(Entity* boat, Entity* /*user*/, const CVector3& /*move*/,
                                   const CVector3& localMovement, int /*flag*/)
{
    if (!boat || !boat->getEntity())
        return;
    CVector3 drive(0, 0, 0);
    const CVector3& v = localMovement;
    const bool finite = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    // A short or non-finite input skips the block: the drive stays zero and is still sent below,
    // which stops the motor, while the stored motor speed keeps its last value.
    if (finite && v.length() >= minInput) {
        // A speed that is not above 0 (or no number) would give infinities:
        // the boat then gets a zero self-move.
        const float p = getPlayerSpeedValue(boat);
        if (p > 0 && std::isfinite(p)) {
            const CVector3 n(v.x / p, v.y / p, v.z / p);
            float turn = n.x * getTurnSpeedValue(boat);
            float speed;
            if (n.z > 0) {
                speed = n.z * getFrontSpeedValue(boat);
            } else {
                speed = n.z * getBackSpeedValue(boat);
                // In reverse the turn changes sign: (2, 0, -4) gives speed -2 and turn -15. A z of
                // exactly 0 takes this branch as well.
                turn = -turn;
            }
            property_detail::writeItem(boat, m_motorSpeed, speed);
            // Not a direction in space: x carries the turn, z the speed, and y is passed on
            // scaled.
            drive = CVector3(turn, n.y, speed);
        }
    }
    TSelfMoveInfo info;
    info.type = 1;
    info.selfMove = drive;
    info.motorPosition = getMotorPositionValue(boat);
    sendMotor(boat, info);
}

void BoatMovementControl::jumpUser(Entity* boat, Entity* user, const CVector3& /*point*/, int /*flag*/)
{
    sendMotor(boat, TSelfMoveInfo());
    leaveUser(boat, user);
}

} // namespace QelGame
