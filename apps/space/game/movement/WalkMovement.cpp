/*
 * Turns the movement requests for a character into calls on its world object, which is fetched
 * from the entity on each call. A null entity or one without a world object makes the setters do
 * nothing to the world and the getters return default values. The player and monster variants
 * differ in the move type they give the world object on creation. That step comes after the base
 * class's creation and before the entity's stored node is restored.
 */
#include "movement/WalkMovement.h"
#include "server/EntityPositionIndex.h"

#include <cmath>

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "server/ServerCore.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

namespace {

bool isFiniteVector(const CVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A component that is not a number or infinite counts as no movement.
CVector3 finiteMove(const CVector3& v)
{
    // Works per component, so one bad value does not cost the others: a move of (infinity, 0, 2)
    // becomes (0, 0, 2).
    auto finite = [](float value) { return std::isfinite(value) ? value : 0.0f; };
    return CVector3(finite(v.x), finite(v.y), finite(v.z));
}

} // namespace

QEL_REGISTER_MODUL_CLASS(WalkMovement, SCode(WalkMovement::classNumber), rowWalkMovement);
QEL_REGISTER_MODUL_CLASS(PlayerMovement, SCode(PlayerMovement::classNumber), rowPlayerMovement);
QEL_REGISTER_MODUL_CLASS(MonsterMovement, SCode(MonsterMovement::classNumber), rowMonsterMovement);

void WalkMovement::describeProperties(CEntityModulDescOperator* op, int flags)
{
    MovementModul::describeProperties(op, flags);
    op->setParent(u"MovementModul");
}

void WalkMovement::setPosition(EntityInterface* entity, const CVector3& position)
{
    // Comes before the entity check, so it runs even when there is no world object to move.
    notePositionsMoved();
    if (NetEntity* net = entity ? entity->ei_getEntity() : nullptr)
        net->setPosition(position);
}

CVector3 WalkMovement::getPosition(EntityInterface* entity)
{
    NetEntity* net = entity ? entity->ei_getEntity() : nullptr;
    return net ? net->getPosition() : CVector3(0, 0, 0);
}

// Limits only x, the pitch: 120 becomes 90 and -100 becomes -90, while y and z pass through
// unchanged.
CVector3 WalkMovement::clampLookAngles(EntityInterface* /*entity*/, const CVector3& angles)
{
    CVector3 limited = angles;
    if (limited.x > 90)
        limited.x = 90;
    else if (limited.x < -90)
        limited.x = -90;
    return limited;
}

void WalkMovement::applyMove(EntityInterface* entity, const CVector3& move)
{
    NetEntity* net = entity ? entity->ei_getEntity() : nullptr;
    if (!net)
        return;
    CVector3 v = finiteMove(move);
    const bool fly = (entity->getModifyFlags() & QEL_MODIFYFLAGS_FLY) != 0;
    // Set on every move, not just when the flag is on, so that clearing the flag also ends fly
    // mode on the world object.
    net->setFlyMode(fly);
    if (fly)
        v = v * 4.0f;
    // The stance factor comes on top of the fly factor: a standing entity with a speed modifier of
    // 1.5 moves 6 times as fast when flying. A stance not named here leaves the move as it is.
    switch (getCurrentStance(entity)) {
    case stStanding: v = v * getSpeedModifierValue(entity); break;
    case stCrouching: v = v * getCrouchSpeedModifierValue(entity); break;
    case stLying: v = v * getLieSpeedModifierValue(entity); break;
    default: break;
    }
    // A jump at the water surface climbs while it lasts, at most two
    // seconds ahead.
    const int water = net->getWaterLevel().state;
    ServerCore* server = getServer();
    // Without a server the time counts as 0, so a stored jump time above 0 then passes as still
    // running.
    const double now = server ? server->getGameTime() : 0.0;
    if ((water == 1 || water == 2) && getLastJump(entity) > now) {
        // The stored value is the time up to which the jump lasts. With now at 100, a value of 105
        // is cut to 102 and written back, so the climb ends once the game time reaches 102.
        if (getLastJump(entity) > now + 2)
            setLastJump(entity, now + 2);
        // The length is taken before y changes and after the speed factors, so the climb grows
        // with them: (3, 0, 4) has length 5 and becomes (3, 5, 4). A zero move gets no climb.
        v.y += v.length();
    }
    // What the inputs or the factors make of the move never hands the
    // client's physics a value that is no number.
    net->setSelfMove(finiteMove(v));
}

CVector3 WalkMovement::getSelfMove(EntityInterface* entity)
{
    NetEntity* net = entity ? entity->ei_getEntity() : nullptr;
    return net ? net->getSelfMove() : CVector3(0, 0, 0);
}

void WalkMovement::applyImpulse(EntityInterface* entity, const CVector3& impulse)
{
    if (NetEntity* net = entity ? entity->ei_getEntity() : nullptr)
        net->addLinearImpulse(impulse);
}

MovementGroundInfo WalkMovement::getGroundInfo(EntityInterface* entity)
{
    NetEntity* net = entity ? entity->ei_getEntity() : nullptr;
    return net ? net->getGround() : MovementGroundInfo();
}

void WalkMovement::setRotationInfo(EntityInterface* entity, const NetRotation& rotation)
{
    // A rotation that is no number leaves the world object turned as it is.
    const bool finite = isFiniteVector(rotation.angles) && std::isfinite(rotation.number);
    if (NetEntity* net = finite && entity ? entity->ei_getEntity() : nullptr)
        net->setRotation(rotation);
    // Runs whether or not the world object was turned, and gets the rotation exactly as it was
    // passed in.
    MovementModul::setRotationInfo(entity, rotation);
}

NetRotation WalkMovement::getRotationInfo(EntityInterface* entity)
{
    NetEntity* net = entity ? entity->ei_getEntity() : nullptr;
    return net ? net->getRotation() : NetRotation();
}

void PlayerMovement::describeProperties(CEntityModulDescOperator* op, int flags)
{
    WalkMovement::describeProperties(op, flags);
    op->setParent(u"WalkMovement");
    // The text "1" matches the member's initial value of true; keep the two in step.
    op->addProperty(u"OnlyYRotation", new CUniversalVarAccessTemplate<bool>(&m_onlyYRotation), u"1");
}

void PlayerMovement::createEntity(EntityInterface* entity)
{
    WalkMovement::createEntity(entity);
    // The setting is read at this point; setOnlyYRotation only stores it, so a world object that
    // already exists keeps its move type until this runs again.
    if (NetEntity* net = entity ? entity->ei_getEntity() : nullptr)
        net->setMoveType(m_onlyYRotation ? moveTypeUpright : moveTypeFree, false, nullptr);
    // Last, so that the stored state is put back after the move type is set. It runs even without
    // a world object.
    if (entity)
        entity->restoreEntityNode();
}

void MonsterMovement::describeProperties(CEntityModulDescOperator* op, int flags)
{
    WalkMovement::describeProperties(op, flags);
    op->setParent(u"WalkMovement");
    op->addProperty(u"AlignToGround", new CUniversalVarAccessTemplate<bool>(&m_alignToGround), u"0");
    op->addProperty(u"MaxGroundAngle", new CUniversalVarAccessTemplate<float>(&m_maxGroundAngle),
                    floatToString(30));
}

// Follows the same order as the player's creation: base class, move type, then the stored state.
void MonsterMovement::createEntity(EntityInterface* entity)
{
    WalkMovement::createEntity(entity);
    if (NetEntity* net = entity ? entity->ei_getEntity() : nullptr) {
        // The client copies the values; the record lives for the call.
        NetMonsterData data(m_alignToGround, m_maxGroundAngle);
        net->setMoveType(moveTypeMonster, false, &data);
    }
    if (entity)
        entity->restoreEntityNode();
}

} // namespace QelGame
