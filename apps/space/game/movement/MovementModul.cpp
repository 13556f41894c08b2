/*
 * Walks, turns, crouches and jumps an entity, and applies its fall, air and fluid damage. State
 * lives per entity in items added by doRegister, so the methods take the entity each time, and a
 * missing look or look speed item also switches off the work that depends on it. Movement input
 * passes through moveThroughControl, where the control of a vehicle may take it before applyMove.
 * think advances look, air, footsteps and blocked stance changes, then calls the vehicle's
 * control. enterSpecialMovement and leaveSpecialMovement bind a user to a vehicle and tell its
 * control, in a fixed order.
 */
#include "movement/MovementModul.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "class/ModulTable.h"
#include "core/Log.h"
#include "effect/EffectRecords.h"
#include "effect/EffectSenderModul.h"
#include "entity/Entity.h"
#include "entity/EntityItem.h"
#include "entity/GameEntity.h"
#include "io/NodeItem.h"
#include "io/ValueText.h"
#include "key/KeyToEventModul.h"
#include "movement/MovementEvents.h"
#include "movement/SpecialMovementControl.h"
#include "property/ItemAccess.h"
#include "rules/FirstPersonGameRules.h"
#include "server/ServerCore.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"
#include "text/NumberFormat.h"
#include "voxel/types/MaterialTypes.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(MovementModul, SCode(MovementModul::classNumber), rowMovementModul);
QEL_REGISTER_EVENT(Event_MovementModul_setLookSpeed);
QEL_REGISTER_EVENT(Event_MovementModul_addLookSpeed);
QEL_REGISTER_EVENT(Event_MovementModul_applyImpulseIfOnGround);
QEL_REGISTER_EVENT(Event_MovementModul_setLookMovement);
QEL_REGISTER_EVENT(Event_MovementModul_addLookMovement);
QEL_REGISTER_EVENT(Event_MovementModul_addLook);
QEL_REGISTER_EVENT(Event_MovementModul_beginCrouch);
QEL_REGISTER_EVENT(Event_MovementModul_endCrouch);
QEL_REGISTER_EVENT(Event_MovementModul_beginLie);
QEL_REGISTER_EVENT(Event_MovementModul_endLie);
QEL_REGISTER_EVENT(Event_MovementModul_dojump);

namespace {

// Bits of the stance word.
constexpr int kCrouchHeld = 1;
constexpr int kLieHeld = 2;
// The current and the wanted stance take two bits each above the two held flags. The word 21
// (binary 010101) reads as crouch held, current stance 1 and wanted stance 1.
constexpr int kCurrentShift = 2;
constexpr int kWantedShift = 4;

NetRotation eulerRotation(const CVector3& angles)
{
    NetRotation rotation;
    rotation.angles = angles;
    return rotation;
}

// Takes off at most one turn: 370 becomes 10, 800 becomes 440, and exactly 360 stays. This is
// enough for angles that grow by less than a turn between calls.
float correctOnce(float angle)
{
    if (angle > 360)
        angle -= 360;
    if (angle < -360)
        angle += 360;
    return angle;
}

} // namespace

// Null when the entity has no game class or uses another kind of movement; callers test the result
// before using it.
MovementModul* MovementModul::movementOf(Entity* entity)
{
    GameEntity* game = gameClassOf(entity);
    return game ? dynamic_cast<MovementModul*>(game->getMovement()) : nullptr;
}

void MovementModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseMovementModul::describeProperties(op, flags);
    op->setParent(u"BaseMovementModul");
    // The value type is deduced from the member pointer, so one lambda serves the float, vector
    // and bool inputs.
    auto input = [&]<class T>(const char16_t* key, IValue<T>** member, const CQelString& text) {
        describeInput(op, key, member, text);
    };
    auto sender = [&](const char16_t* key, EffectSenderModul** member) {
        op->addPointerProperty(key, new CUniversalPointerSourceAccessTemplate<EffectSenderModul>(member),
                               u"EffectSenderModul");
    };
    input(u"StepLength", &m_StepLength, floatToString(1.5f));
    input(u"JumpHeight", &m_JumpHeight, floatToString(1.5f));
    input(u"JumpHeightWater", &m_JumpHeightWater, floatToString(4));
    input(u"BeginFallDamage", &m_BeginFallDamage, floatToString(15));
    input(u"DeadFallDamage", &m_DeadFallDamage, floatToString(45));
    input(u"EyePosition", &m_EyePosition, vector3ToString(CVector3(0, 0.75f, 0)));
    input(u"CrouchEyePosition", &m_CrouchEyePosition, vector3ToString(CVector3(0, 0.0625f, 0)));
    input(u"LieEyePosition", &m_LieEyePosition, vector3ToString(CVector3(0, -0.5f, 0)));
    // Unlike the inputs, this is a plain member and not a value per entity, so it holds for the
    // whole module. doRegister reads it to decide which items exist.
    op->addProperty(u"AllowCrouch", new CUniversalVarAccessTemplate<bool>(&m_AllowCrouch), u"0");
    sender(u"Step", &m_Step);
    sender(u"StepLeft", &m_StepLeft);
    sender(u"StepRight", &m_StepRight);
    sender(u"Fall", &m_Fall);
    sender(u"Jump", &m_Jump);
    sender(u"Hit", &m_Hit);
    input(u"MaxUnderWaterTime", &m_MaxUnderWaterTime, floatToString(30));
    op->addProperty(u"Fish", new CUniversalVarAccessTemplate<bool>(&m_Fish), u"0");
    input(u"UnderWaterHurtPerSecond", &m_UnderWaterHurtPerSecond, floatToString(5));
    input(u"SpeedModifier", &m_SpeedModifier, floatToString(1));
    input(u"CrouchSpeedModifier", &m_CrouchSpeedModifier, floatToString(0.5f));
    input(u"LieSpeedModifier", &m_LieSpeedModifier, floatToString(0.3f));
    input(u"Bobbing", &m_Bobbing, u"0");
    input(u"BobbingAmount", &m_BobbingAmount, floatToString(0.05f));
    input(u"BobbingDistance", &m_BobbingDistance, floatToString(2.25f));
    describeMethods(op);
}

// Offers a part of the registered events as methods. The names can differ from the events:
// addLookDirection runs addLook, and doJump runs dojump with the pause respected.
void MovementModul::describeMethods(CEntityModulDescOperator* op)
{
    auto method = [&](const char16_t* name, EventCreator* creator) {
        op->addMethod(name, new CUniversalMethodAccess(creator, this));
    };
    method(u"doJump", new Event_MovementModul_dojumpCreator());
    method(u"beginCrouch", new Event_MovementModul_beginCrouchCreator());
    method(u"endCrouch", new Event_MovementModul_endCrouchCreator());
    method(u"beginLie", new Event_MovementModul_beginLieCreator());
    method(u"endLie", new Event_MovementModul_endLieCreator());
    method(u"addLookDirection", new Event_MovementModul_addLookCreator());
    method(u"setLookSpeed", new Event_MovementModul_setLookSpeedCreator());
    method(u"applyImpulseIfOnGround", new Event_MovementModul_applyImpulseIfOnGroundCreator());
}

// ---------------------------------------------------------------- items

void MovementModul::doRegister(CNodeDescription* d)
{
    BaseMovementModul::doRegister(d);
    const CVector3 zero(0, 0, 0);
    const CQelString name = getName();
    // The pointers set here serve as feature flags later: turnLook and setRotationInfo test
    // m_movementLook before they renew the movement.
    if (hasMovementLook()) {
        property_detail::addDefaultItem(d, m_movementLook, name + u"movementLook", getMovementLookDefault());
        property_detail::addDefaultItem(d, m_localMovement, name + u"localMovement", zero);
    }
    if (hasLookSpeed())
        property_detail::addDefaultItem(d, m_lookSpeed, name + u"lookspeed", zero);
    property_detail::addDefaultItem(d, m_nextRightStep, name + u"nextRightStep", false);
    property_detail::addDefaultItem(d, m_lastJump, name + u"LastJump", 0.0);
    // Stance items exist just when crouching is allowed, which is why the stance methods test
    // m_AllowCrouch first. The -1 means that no blocked stance change is waiting.
    if (m_AllowCrouch) {
        property_detail::addDefaultItem(d, m_crouchMode, name + u"crouchmode", 0);
        property_detail::addDefaultItem(d, m_lastCrouch, name + u"lastcrouch", -1.0);
    }
    property_detail::addDefaultItem(d, m_lastStepPosition, name + u"laststepposition", zero);
    property_detail::addDefaultItem(d, m_lastWalkPosition, name + u"lastwalkposition", zero);
    property_detail::addDefaultItem(d, m_walkDistance, name + u"walkdistance", 0.0);
    property_detail::addDefaultItem(d, m_underWaterTime, name + u"UnderWaterTime", 0.0);
    // Added directly and not through addDefaultItem, so the check against a second registration
    // and a null description is made here.
    if (!m_specialMovement && d)
        m_specialMovement =
            static_cast<CEntityItem*>(d->addItem(new CEntityItem(name + u"SpecialMovement", 0, false)));
    property_detail::addDefaultItem(d, m_specialMovementData, name + u"SpecialMovement_Data", static_cast<void*>(nullptr));
}

double MovementModul::getUnderWaterTime(Entity* e) { return property_detail::readItem(e, m_underWaterTime, 0.0); }
void MovementModul::setUnderWaterTime(Entity* e, double s) { property_detail::writeItem(e, m_underWaterTime, s); }
double MovementModul::getWalkDistance(Entity* e) { return property_detail::readItem(e, m_walkDistance, 0.0); }
void MovementModul::setWalkDistance(Entity* e, double d) { property_detail::writeItem(e, m_walkDistance, d); }
CVector3 MovementModul::getLastStepPosition(Entity* e) { return property_detail::readItem(e, m_lastStepPosition, CVector3()); }
void MovementModul::setLastStepPosition(Entity* e, const CVector3& p) { property_detail::writeItem(e, m_lastStepPosition, p); }
CVector3 MovementModul::getLastWalkPosition(Entity* e) { return property_detail::readItem(e, m_lastWalkPosition, CVector3()); }
void MovementModul::setLastWalkPosition(Entity* e, const CVector3& p) { property_detail::writeItem(e, m_lastWalkPosition, p); }
bool MovementModul::isNextStepRight(Entity* e) { return property_detail::readItem(e, m_nextRightStep, false); }
// Holds the game time at which the jump pause ends, not the time of the jump itself.
double MovementModul::getLastJump(Entity* e) { return property_detail::readItem(e, m_lastJump, 0.0); }
void MovementModul::setLastJump(Entity* e, double t) { property_detail::writeItem(e, m_lastJump, t); }
// Holds the game time after which a blocked stance change is tried again; a negative value means
// none is waiting.
double MovementModul::getLastCrouch(Entity* e) { return property_detail::readItem(e, m_lastCrouch, -1.0); }
void* MovementModul::getSpecialMovementData(Entity* e)
{
    return property_detail::readItem(e, m_specialMovementData, static_cast<void*>(nullptr));
}
void MovementModul::setSpecialMovementData(Entity* e, void* value) { property_detail::writeItem(e, m_specialMovementData, value); }
CVector3 MovementModul::getLookSpeed(EntityInterface* e) { return property_detail::readItem(e, m_lookSpeed, CVector3()); }

// The holds check comes first, since the item and the entity's node are used without further tests
// after it. A result that is not null thus also proves that both exist.
Entity* MovementModul::getSpecialMovementEntity(Entity* entity)
{
    if (!property_detail::holds(entity, m_specialMovement))
        return nullptr;
    return m_specialMovement->getEntity(entity->getNode());
}

// Goes through the vehicle stored for the entity, so it finds a control just between the two
// setEntity calls of entering and leaving. Null is also possible with a vehicle, if that has no
// special movement.
SpecialMovementControl* MovementModul::getSpecialMovementControl(Entity* entity)
{
    Entity* vehicle = getSpecialMovementEntity(entity);
    GameEntity* game = gameClassOf(vehicle);
    return game ? game->getSpecialMovement() : nullptr;
}

int MovementModul::stanceWord(Entity* e) { return property_detail::readItem(e, m_crouchMode, 0); }
void MovementModul::setStanceWord(Entity* e, int word) { property_detail::writeItem(e, m_crouchMode, word); }
int MovementModul::getCurrentStance(Entity* e) { return (stanceWord(e) >> kCurrentShift) & 3; }
// Clears the two bits before setting them and leaves the other fields alone. Setting the current
// stance to 1 in the word 17 (binary 010001) gives 21 (binary 010101).
void MovementModul::setCurrentStance(Entity* e, int s)
{
    setStanceWord(e, (stanceWord(e) & ~(3 << kCurrentShift)) | ((s & 3) << kCurrentShift));
}
int MovementModul::getWantedStance(Entity* e) { return (stanceWord(e) >> kWantedShift) & 3; }
void MovementModul::setWantedStance(Entity* e, int s)
{
    setStanceWord(e, (stanceWord(e) & ~(3 << kWantedShift)) | ((s & 3) << kWantedShift));
}
bool MovementModul::isCrouchHeld(Entity* e) { return (stanceWord(e) & kCrouchHeld) != 0; }
void MovementModul::setCrouchHeld(Entity* e, bool h) { setStanceWord(e, h ? stanceWord(e) | kCrouchHeld : stanceWord(e) & ~kCrouchHeld); }
bool MovementModul::isLieHeld(Entity* e) { return (stanceWord(e) & kLieHeld) != 0; }
void MovementModul::setLieHeld(Entity* e, bool h) { setStanceWord(e, h ? stanceWord(e) | kLieHeld : stanceWord(e) & ~kLieHeld); }

// ------------------------------------------------------------ helpers

double MovementModul::gameTime()
{
    ServerCore* server = getServer();
    return server ? server->getGameTime() : 0.0;
}

// Without a world object a default level is returned, so callers need no null test.
NetWaterLevel MovementModul::waterLevel(Entity* entity)
{
    NetEntity* net = entity ? entity->getEntity() : nullptr;
    return net ? net->getWaterLevel() : NetWaterLevel();
}

// Null for rules of another kind; the damage code then hurts nobody.
FirstPersonGameRules* MovementModul::rulesOf(Entity* entity)
{
    GameEntity* game = gameClassOf(entity);
    return game ? dynamic_cast<FirstPersonGameRules*>(game->getGameRules()) : nullptr;
}

// ------------------------------------------------------------ lifecycle

void MovementModul::create(EntityInterface* entity)
{
    BaseMovementModul::create(entity);
    // An entity needs thinking on this account just for the look speed. destroy takes the request
    // back under the same condition and text, so keep the two in step.
    if (m_lookSpeed && entity)
        entity->addThink("MovementModul::create");
}

void MovementModul::destroy(EntityInterface* entity)
{
    // An entity that goes while in a vehicle leaves it, so that the vehicle
    // keeps nothing of it.
    leaveSpecialMovement(entity);
    if (m_lookSpeed && entity)
        entity->decThink("MovementModul::create");
    BaseMovementModul::destroy(entity);
}

// Saved times belong to the earlier run of the game clock. With -1 no old jump pause blocks the
// entity and no old stance retry is pending.
void MovementModul::afterLoad(EntityInterface* entity)
{
    BaseMovementModul::afterLoad(entity);
    property_detail::writeItem(entity, m_lastJump, -1.0);
    property_detail::writeItem(entity, m_lastCrouch, -1.0);
}

// Leaving may be asked for here, in destroy and in notifyAll for the same entity: once the vehicle
// is cleared, further calls return at once.
void MovementModul::destroyEntity(EntityInterface* entity)
{
    BaseMovementModul::destroyEntity(entity);
    leaveSpecialMovement(entity);
}

void MovementModul::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    BaseMovementModul::notifyAll(entity, code, argument);
    if (code == 0)
        leaveSpecialMovement(entity);
}

// ---------------------------------------------------------------- think

void MovementModul::turnLook(EntityInterface* entity, const CVector3& angles)
{
    CVector3 a = clampLookAngles(entity, angles);
    a = CVector3(correctOnce(a.x), correctOnce(a.y), correctOnce(a.z));
    setRotationInfo(entity, eulerRotation(a));
    if (m_movementLook)
        updateLookMovement(entity);
}

void MovementModul::think(EntityInterface* entity, double seconds)
{
    if (!entity || entity->getEntityState() != esWorld)
        return;
    BaseMovementModul::think(entity, seconds);
    // 1. The look speed.
    if (m_lookSpeed) {
        // The speed is in angle units per second: 30 over a think of 0.05 seconds turns by 1.5.
        const CVector3 speed = getLookSpeed(entity);
        const float s = static_cast<float>(seconds);
        const CVector3 angles = getRotationInfo(entity).angles;
        turnLook(entity, CVector3(angles.x + speed.x * s, angles.y + speed.y * s, angles.z + speed.z * s));
    }
    // 2. Footsteps are the control's to allow.
    Entity* vehicle = getSpecialMovementEntity(entity);
    SpecialMovementControl* control = getSpecialMovementControl(entity);
    // Without a control the entity walks on its own feet and footsteps are allowed.
    const bool footsteps = control ? control->providesGround(vehicle) : true;
    // 3. Ground and water.
    const MovementGroundInfo ground = getGroundInfo(entity);
    const NetWaterLevel water = waterLevel(entity);
    // 4. Air.
    const bool outOfAir = m_Fish ? water.state != 3 : water.state == 3;
    if (!outOfAir) {
        setUnderWaterTime(entity, 0);
    } else {
        double t = getUnderWaterTime(entity) + seconds;
        // A missing source counts as harmful because the fallback is then used. A value of 0.001
        // or less turns the damage off, though the time still grows.
        const bool hurts = !m_UnderWaterHurtPerSecond || m_UnderWaterHurtPerSecond->getValue(entity) > 0.001f;
        if (t > getMaxUnderWaterTimeValue(entity) + 1.0 && hurts) {
            // Taking one second off makes the damage come about once per second. With a maximum of
            // 30 the first hurt comes past 31, the time drops back to just over 30, and the next
            // follows a second later. A think hurts at most once; what a long one leaves over is
            // worked off by later thinks.
            t -= 1;
            if (FirstPersonGameRules* rules = rulesOf(entity))
                rules->hurtSource(entity, nullptr, getUnderWaterHurtPerSecondValue(entity), damageAir);
        }
        setUnderWaterTime(entity, t);
    }
    // 5. Walking.
    if (getSelfMove(entity).length() >= 0.1f) {
        GameEntity* game = gameClassOf(entity);
        const CVector3 p = game ? game->getEntityPosition(entity) : getPosition(entity);
        // Measured in a straight line from the last step, so walking in a tight circle makes no
        // step until the entity is a full step length away.
        const float stepDistance = (p - getLastStepPosition(entity)).length();
        const float walkDistance = (p - getLastWalkPosition(entity)).length();
        // The cap of 1 per think keeps a teleport from swinging the bobbing: a jump of 50 adds
        // just 1.
        setWalkDistance(entity, getWalkDistance(entity) + std::min(walkDistance, 1.0f));
        setLastWalkPosition(entity, p);
        if (stepDistance >= getStepLengthValue(entity)) {
            if ((ground.onGround || water.state != 0) && footsteps) {
                sendStepEffect(entity);
                if (isNextStepRight(entity)) {
                    property_detail::writeItem(entity, m_nextRightStep, false);
                    sendStepRightEffect(entity);
                } else {
                    property_detail::writeItem(entity, m_nextRightStep, true);
                    sendStepLeftEffect(entity);
                }
            }
            // Set even when no sound was allowed, so the distance covered in the air does not
            // count toward the first step after landing. The left and right order stays as it was.
            setLastStepPosition(entity, p);
        }
        updateEyePosition(entity);
    }
    // 6. A harmful fluid.
    if (water.damage != 0)
        if (FirstPersonGameRules* rules = rulesOf(entity))
            rules->hurtOverTime(entity, seconds, std::max(water.damage, 0.2f));
    // 7. A blocked stance change.
    if (m_AllowCrouch) {
        const double retry = getLastCrouch(entity);
        // updateStance either succeeds and clears the time or sets a new one, so a blocked entity
        // tries again at intervals and not on each think.
        if (retry >= 0 && gameTime() > retry)
            updateStance(entity);
    }
    // 8. The vehicle steers.
    if (control)
        control->thinkUser(vehicle, entity, seconds, 0);
}

// --------------------------------------------------------- ground, eye

bool MovementModul::getGroundContact(EntityInterface* entity, CVector3& point, CVector3& normal, float& /*distance*/,
                                     int& groundCode)
{
    GameEntity* game = gameClassOf(entity);
    const CVector3 position = game ? game->getEntityPosition(entity) : getPosition(entity);
    const NetWaterLevel water = waterLevel(entity);
    if (water.state != 0) {
        normal = CVector3(0, 1, 0);
        point = position;
        if (water.state != 3)
            point.y -= water.height;
        // Lower half, upper half, under water.
        groundCode = QEL_MAT_WATERLOWERHALF + water.state - 1;
        return true;
    }
    if (Entity* vehicle = getSpecialMovementEntity(entity)) {
        SpecialMovementControl* control = getSpecialMovementControl(entity);
        // In a vehicle the ground below does not count: a control that gives no footing ends the
        // search here.
        if (!control || !control->providesGround(vehicle))
            return false;
        normal = CVector3(0, 1, 0);
        point = position;
        groundCode = control->getGroundState(vehicle, entity);
        return true;
    }
    const MovementGroundInfo ground = getGroundInfo(entity);
    if (!ground.onGround)
        return false;
    normal = ground.normal;
    point = ground.point;
    groundCode = ground.material ? ground.material->getMaterial() : 0;
    return true;
}

void MovementModul::sendGroundEffect(EntityInterface* entity, EffectSenderModul* sender)
{
    if (!sender)
        return;
    // This class's getGroundContact does not change the distance, so 128 goes into the record as
    // it is.
    float distance = 128;
    CVector3 point, normal(0, 1, 0);
    int code = 0;
    if (!getGroundContact(entity, point, normal, distance, code))
        return;
    SOnceRay record;
    record.targetVector = CVector3(0, 1, 0);
    record.materialId = code;
    record.target = point;
    record.targetVector = normal;
    record.evRadius = 0.25f;
    const CVector3 at = getPosition(entity);
    record.weaponOrigin = at;
    record.start = at;
    record.weaponOriginVector = CVector3(0, 0, 1);
    record.startVector = CVector3(0, 0, 1);
    record.evDistance = distance;
    sender->sendEffect(entity, record);
}

void MovementModul::updateEyePosition(EntityInterface* entity)
{
    // Without crouching no stance item exists, and the standing height is used.
    const int stance = m_AllowCrouch ? getCurrentStance(entity) : 0;
    CVector3 bob(0, 0, 0);
    float lift = 0;
    if (getBobbingValue(entity)) {
        // A distance of one bob that is not above 0 switches bobbing off.
        const float distance = getBobbingDistanceValue(entity);
        if (distance > 0) {
            // One BobbingDistance of walking is half a sine period, and the absolute value makes
            // that one dip. With distance 2.25 and amount 0.05, a walk of 1.125 gives phase pi/2
            // and a lift of -0.05; at 2.25 the lift is back at about 0.
            const double phase = getWalkDistance(entity) / distance * std::numbers::pi;
            const float a = static_cast<float>(std::fabs(std::sin(phase)));
            const float amount = getBobbingAmountValue(entity);
            lift = -(amount * a);
            const float e = amount * 0.05f;
            // Runs from 1 at the start of a dip to 0 in its middle and back. The sway h below
            // thereby swings from e to -e, which is 0.0025 to -0.0025 for an amount of 0.05, and
            // the added vertical part is lowest, at -e, where c is 0.5.
            const float c = static_cast<float>(0.5 * std::cos(2 * phase) + 0.5);
            NetEntity* net = entity->getEntity();
            const CVector3 side = net ? net->toWorldNormal(CVector3(1, 0, 0)) : CVector3(1, 0, 0);
            const float h = e * (2 * c - 1);
            bob = CVector3(h * side.x, h * side.y + 4 * e * (c * c - c), h * side.z);
        }
    }
    NetPlayer* player = entity->ei_getPlayer();
    if (!player)
        return;
    CVector3 eye;
    switch (stance) {
    case stStanding: eye = getEyePositionValue(entity); break;
    case stCrouching: eye = getCrouchEyePositionValue(entity); break;
    case stLying: eye = getLieEyePositionValue(entity); break;
    // Two bits can hold a value that is none of the three stances; the eye then stays where it
    // was.
    default: return;
    }
    player->setEyePos(CVector3(eye.x, eye.y + lift, eye.z));
    player->setBobbingPosition(bob);
}

// -------------------------------------------------------------- stances

void MovementModul::beginCrouch(EntityInterface* entity)
{
    if (!m_AllowCrouch)
        return;
    if (getWantedStance(entity) < stLying)
        setWantedStance(entity, stCrouching);
    setCrouchHeld(entity, true);
    updateStance(entity);
}

// While lying is held the wanted stance stays. After beginCrouch, beginLie and endCrouch the
// entity still lies, and endLie then makes it stand.
void MovementModul::endCrouch(EntityInterface* entity)
{
    if (!m_AllowCrouch)
        return;
    if (!isLieHeld(entity))
        setWantedStance(entity, stStanding);
    setCrouchHeld(entity, false);
    updateStance(entity);
}

void MovementModul::beginLie(EntityInterface* entity)
{
    if (!m_AllowCrouch)
        return;
    setWantedStance(entity, stLying);
    setLieHeld(entity, true);
    updateStance(entity);
}

// Returns to the stance that is still held: after beginCrouch, beginLie and endLie the entity
// crouches.
void MovementModul::endLie(EntityInterface* entity)
{
    if (!m_AllowCrouch)
        return;
    setLieHeld(entity, false);
    setWantedStance(entity, isCrouchHeld(entity) ? stCrouching : stStanding);
    updateStance(entity);
}

// Brings the current stance to the wanted one, or notes a time for another try. Stance values grow
// from standing to lying, and the code depends on that order.
void MovementModul::updateStance(EntityInterface* entity)
{
    if (!m_AllowCrouch || !entity)
        return;
    int target = getWantedStance(entity);
    if (SpecialMovementControl* control = getSpecialMovementControl(entity))
        if (!control->allowsCrouch(getSpecialMovementEntity(entity)))
            target = stStanding;
    const int current = getCurrentStance(entity);
    if (target == current) {
        property_detail::writeItem(entity, m_lastCrouch, -1.0);
        return;
    }
    // The body's shape is the world object's: without one nothing changes.
    NetEntity* net = entity->getEntity();
    if (!net) {
        property_detail::writeItem(entity, m_lastCrouch, -1.0);
        return;
    }
    // Going lower needs no room. Rising asks the world object first, so that an entity does not
    // stand up into a ceiling.
    if (target > current || net->isCrouchFree(target, 0)) {
        net->setCrouchIndex(target);
        setCurrentStance(entity, target);
        property_detail::writeItem(entity, m_lastCrouch, -1.0);
        updateEyePosition(entity);
    } else {
        property_detail::writeItem(entity, m_lastCrouch, gameTime() + stanceRetry);
    }
}

// --------------------------------------------------------------- jumping

void MovementModul::dojump(EntityInterface* entity, bool respectPause)
{
    NetEntity* net = entity ? entity->getEntity() : nullptr;
    if (!net)
        return;
    const int w = waterLevel(entity).state;
    bool allowedByControl = false;
    if (Entity* vehicle = getSpecialMovementEntity(entity)) {
        if (SpecialMovementControl* control = getSpecialMovementControl(entity)) {
            control->jumpUser(vehicle, entity, net->toWorldFromView(CVector3(0, 0, 1)), 0);
            if (!control->allowsJump(vehicle))
                return;
            // The permission replaces the contact with ground or water that is required below,
            // since a user on a vehicle may have neither.
            allowedByControl = true;
        }
    }
    if (!getGroundInfo(entity).inGroundContact && w <= 0 && !allowedByControl)
        return;
    const double now = gameTime();
    // A stored time far in the future, for example after the game clock went back, would block
    // jumping for long; this limits the wait to 2 seconds.
    if (getLastJump(entity) > now + 2)
        property_detail::writeItem(entity, m_lastJump, now + 2);
    if (respectPause && getLastJump(entity) >= now)
        return;
    // Written before the speed test, so an attempt while still rising faster than 1 also starts a
    // new pause.
    property_detail::writeItem(entity, m_lastJump, now + jumpPause);
    if (net->getVelocity().y > 1)
        return;
    const float m = net->getMass();
    NetSystem* system = getNetSystem();
    const float g = system ? std::fabs(system->getGravity().y) : 0.0f;
    const float h = w <= 1 ? getJumpHeightValue(entity) : getJumpHeightWaterValue(entity);
    // The speed that reaches height h against gravity g. A negative height counts as 0, which
    // keeps the root defined; without a net system g is 0 and there is no jump.
    const float v = std::sqrt(2 * g * std::max(h, 0.0f));
    // Equals m * (v + g / 60), the jump speed plus one sixtieth of a second of gravity. With g 10,
    // h 1.25 and m 2, v is 5 and the impulse 10.33, of which 10 is the jump itself.
    applyImpulse(entity, CVector3(0, (g + 60 * v) * m / 60, 0));
    // jumpUser may have ended the ride, so the stored movement is sent again and takes the route
    // that applies now.
    updateLookMovement(entity);
}

// Falling speeds are negative. The damage grows in a straight line between the two limits: with 15
// and 45, a speed of -30 costs half of the maximum health and -45 all of it.
void MovementModul::onHit(EntityInterface* entity, float verticalSpeed)
{
    const float begin = getBeginFallDamageValue(entity);
    const float dead = getDeadFallDamageValue(entity);
    // Written as a negation so that a speed that is no number also returns here. The fall effect
    // is skipped too, so the limit of 3 below matters just when BeginFallDamage is smaller.
    if (!(verticalSpeed < -begin))
        return;
    if (FirstPersonGameRules* rules = rulesOf(entity)) {
        // A range that is empty or inverted hurts with the whole health.
        const float share = dead > begin ? (-verticalSpeed - begin) / (dead - begin) : 1.0f;
        rules->hurt(entity, nullptr, share * rules->getCalcedMaxHealth(entity), damageFall);
    }
    if (verticalSpeed < -3 && m_Fall)
        sendGroundEffect(entity, m_Fall);
}

// -------------------------------------------------- walking and looking

CVector3 MovementModul::transformLocalMovement(EntityInterface* entity, const CVector3& local)
{
    NetEntity* net = entity ? entity->getEntity() : nullptr;
    if (!net)
        return local;
    // From the upper half of the water on, or when flying, the movement follows the view including
    // its tilt, so looking up leads upward. Otherwise it follows the body's rotation.
    if (waterLevel(entity).state >= 2 || (entity->getModifyFlags() & QEL_MODIFYFLAGS_FLY))
        return net->toWorldFromViewNormal(local);
    return net->toWorldNormal(local);
}

// Takes the movement in both forms, because controls differ: the ladder uses the world move, the
// boat the local one.
void MovementModul::moveThroughControl(EntityInterface* entity, const CVector3& move, const CVector3& local)
{
    if (Entity* vehicle = getSpecialMovementEntity(entity)) {
        if (SpecialMovementControl* control = getSpecialMovementControl(entity)) {
            control->moveUser(vehicle, entity, move, local, 0);
            if (!control->allowsOwnMovement(vehicle)) {
                // A zero move is applied instead of none, since a walk begun earlier would
                // otherwise go on while the control moves the user.
                applyMove(entity, CVector3(0, 0, 0));
                return;
            }
        }
    }
    applyMove(entity, move);
}

// A world move ends the look-relative mode; otherwise the next turn of the look would replace it
// with the stored local movement.
void MovementModul::setMove(EntityInterface* entity, const CVector3& move)
{
    property_detail::writeItem(entity, m_movementLook, false);
    moveThroughControl(entity, move, property_detail::readItem(entity, m_localMovement, CVector3()));
}

// Turns the stored local movement into world directions again. It must follow each change of look,
// and does nothing while a world move is in force.
void MovementModul::updateLookMovement(EntityInterface* entity)
{
    if (!property_detail::readItem(entity, m_movementLook, false))
        return;
    const CVector3 local = property_detail::readItem(entity, m_localMovement, CVector3());
    moveThroughControl(entity, transformLocalMovement(entity, local), local);
}

// The rotation itself is not stored at this level; just the walk is renewed to fit it.
void MovementModul::setRotationInfo(EntityInterface* entity, const NetRotation& /*rotation*/)
{
    if (m_movementLook)
        updateLookMovement(entity);
}

void MovementModul::setLookMovement(EntityInterface* entity, const CVector3& local)
{
    // The flag has to be set before the update, which returns at once without it.
    property_detail::writeItem(entity, m_movementLook, true);
    property_detail::writeItem(entity, m_localMovement, local);
    updateLookMovement(entity);
}

// Adds to what is stored, so several inputs can overlap and each can be undone by its opposite:
// (0, 0, 4) and then (0, 0, -4) ends at zero.
void MovementModul::addLookMovement(EntityInterface* entity, const CVector3& local)
{
    property_detail::writeItem(entity, m_movementLook, true);
    property_detail::writeItem(entity, m_localMovement, property_detail::readItem(entity, m_localMovement, CVector3()) + local);
    updateLookMovement(entity);
}

CVector3 MovementModul::getLookMovement(Entity* entity)
{
    return property_detail::readItem(entity, m_localMovement, CVector3());
}

void MovementModul::enableLookByMovement(EntityInterface* /*entity*/)
{
    // No class of the game keeps the look-by-movement flag.
}

void MovementModul::applyImpulseIfOnGround(EntityInterface* entity, const CVector3& impulse)
{
    // Deep water, from state 2 on, replaces ground contact here; in actionIfOnGround it does not.
    if (!getGroundInfo(entity).inGroundContact && waterLevel(entity).state <= 1)
        return;
    qelLogLine("MovementModul::applyImpulseIfOnGround(" + formatShortest6(impulse.x) + ", " +
               formatShortest6(impulse.y) + ", " + formatShortest6(impulse.z) + ")");
    applyImpulse(entity, impulse);
}

void MovementModul::actionIfOnGround(EntityInterface* entity, int action)
{
    if (getGroundInfo(entity).inGroundContact)
        actionOnGround(entity, action);
}

void MovementModul::setLookSpeed(EntityInterface* entity, const CVector3& speed)
{
    // Nothing turns yet: think applies the stored speed, scaled by the elapsed time.
    property_detail::writeItem(entity, m_lookSpeed, speed);
}

void MovementModul::addLookSpeed(EntityInterface* entity, const CVector3& speed)
{
    property_detail::writeItem(entity, m_lookSpeed, getLookSpeed(entity) + speed);
}

// Turns at once by the given angles and keeps the third one. Outside the world state the call is
// ignored, as in think.
void MovementModul::addLook(EntityInterface* entity, float x, float y)
{
    if (!entity || entity->getEntityState() != esWorld)
        return;
    const CVector3 angles = getRotationInfo(entity).angles;
    turnLook(entity, CVector3(angles.x + x, angles.y + y, angles.z));
}

// ------------------------------------------------------ special movement

void MovementModul::leaveSpecialMovement(EntityInterface* entity)
{
    Entity* vehicle = getSpecialMovementEntity(entity);
    if (!vehicle)
        return;
    // Clearing the item or the control's own work could drop the last other reference to the
    // vehicle, which is still used until the end.
    qel_refptr<Entity> hold(vehicle);
    // Every key held on the vehicle goes up before the control is told.
    auto* vehicleEntity = dynamic_cast<EntityInterface*>(vehicle);
    if (KeyToEventModul* keys = KeyToEventModul::keyModulOf(vehicle); keys && vehicleEntity)
        keys->releaseKeys(vehicleEntity);
    if (SpecialMovementControl* control = getSpecialMovementControl(entity))
        control->userLeft(vehicle, entity, 0);
    // A vehicle was found above, so the item and the entity are known to exist here.
    m_specialMovement->setEntity(entity->getNode(), nullptr);
}

// The tests come before the user leaves its old vehicle, so a refused entry changes nothing.
void MovementModul::enterSpecialMovement(EntityInterface* entity, Entity* vehicle)
{
    if (!entity || !vehicle || vehicle == entity || !property_detail::holds(entity, m_specialMovement))
        return;
    // A vehicle that sits (through its own vehicles) in the user would pass
    // keys round in a ring.
    Entity* link = vehicle;
    for (int depth = 0; link && depth < maxVehicleDepth; ++depth) {
        MovementModul* movement = movementOf(link);
        link = movement ? movement->getSpecialMovementEntity(link) : nullptr;
        // If B sits in A and A wants to enter B, the first link from B is A and the entry is
        // refused. Coming back to the vehicle itself means a ring that already exists, which is
        // refused too; the depth limit ends the walk on longer chains.
        if (link == entity || link == vehicle)
            return;
    }
    leaveSpecialMovement(entity);
    // Stored before the control is told, since the control is looked up through this item.
    m_specialMovement->setEntity(entity->getNode(), vehicle);
    if (SpecialMovementControl* control = getSpecialMovementControl(entity))
        control->userEntered(vehicle, entity, 0);
}

} // namespace QelGame
