// The movement module of walking characters, the player and the monsters.
// Every tick, for an entity in the world, it turns the look by the look
// speed, counts the time without air and hurts the entity when the air runs
// out or the fluid harms it, measures the walked distance and sends the
// footstep effects, moves and bobs the eye, retries a blocked stance change
// and lets the special movement entity the character is in (a ladder, a
// boat) steer it. It turns landings into fall damage and offers the walking
// operations of the key module and the AI: look, look speed, look-relative
// movement, stances, jumps and impulses.
//
// It never touches the physics itself: the body operations (placement,
// rotation, the move in effect, impulses, the ground record) do nothing
// here; the walking movement binds them to the entity's world object.
#pragma once

#include <cstdint>

#include "body/Body.h"
#include "math/Vector.h"
#include "movement/BaseMovementModul.h"
#include "movement/ModulInputs.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class CEntityItem;
class EffectSenderModul;
class FirstPersonGameRules;
class SpecialMovementControl;
class GameEntity;

// The ground record of a body: on ground, steps since ground, standing,
// material, contact point, normal, contact value.
using MovementGroundInfo = SQelPHGroundInfo;

// An effect sender of the class (not held).
#define ORB_MOVEMENT_SENDER(Name)                                     \
public:                                                               \
    EffectSenderModul* get##Name() const { return m_##Name; }         \
    void set##Name(EffectSenderModul* sender) { m_##Name = sender; }  \
                                                                      \
private:                                                              \
    EffectSenderModul* m_##Name = nullptr;

class MovementModul : public BaseMovementModul {
public:
    static constexpr int classNumber = 5674645;
    // Stances of the stance word.
    enum Stance : int { stStanding = 0, stCrouching = 1, stLying = 2 };
    // Damage types handed to the rules.
    static constexpr int damageFall = 3;
    static constexpr int damageAir = 14;
    // A jump waits this long for the next one.
    static constexpr double jumpPause = 0.18;
    // A blocked stance change is tried again after this long.
    static constexpr double stanceRetry = 0.2;
    // How many vehicles deep a special movement chain is followed.
    static constexpr int maxVehicleDepth = 16;

    explicit MovementModul(EntityClass* owner) : BaseMovementModul(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"MovementModul"); }
    CQelString getCategory() override { return CQelString(u"Physics/Movement"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // The movement module in the movement slot of the entity's class, when
    // it is one of these; null otherwise.
    static MovementModul* movementOf(Entity* entity);

    // ---- lifecycle
    // The container's items, then this module's (the stance items only with
    // AllowCrouch).
    void doRegister(CNodeDescription* stateDescription) override;
    // The container's, then a think reference while the look speed exists.
    void create(EntityInterface* entity) override;
    // The vehicle is left, the think reference given back, then the
    // container's.
    void destroy(EntityInterface* entity) override;
    // No jump pause and no stance retry survive a load.
    void afterLoad(EntityInterface* entity) override;
    // The container's, then the special movement is left.
    void destroyEntity(EntityInterface* entity) override;
    // Code 0 (death) leaves the special movement.
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;
    bool needThink() override { return hasLookSpeed() || m_AllowCrouch; }
    // The eight steps of a tick; nothing outside the world.
    void think(EntityInterface* entity, double seconds) override;
    // Fall damage: the vertical speed of a landing (negative downward).
    void onHit(EntityInterface* entity, float verticalSpeed) override;

    // ---- body operations (bound by the walking movement)
    void setPosition(EntityInterface* /*entity*/, const CVector3& /*position*/) override {}
    CVector3 getPosition(EntityInterface* /*entity*/) override { return CVector3(0, 0, 0); }
    void setRotation(EntityInterface* /*entity*/, const NetRotation& /*rotation*/) override {}
    NetRotation getRotation(EntityInterface* /*entity*/) override { return NetRotation(); }
    virtual CVector3 transformLocalMovement(EntityInterface* entity, const CVector3& local);
    virtual CVector3 clampLookAngles(EntityInterface* /*entity*/, const CVector3& angles) { return angles; }
    // Where a footstep of the entity lands; false when it touches nothing.
    virtual bool getGroundContact(EntityInterface* entity, CVector3& point, CVector3& normal, float& distance,
                                  int& groundCode);
    virtual bool getMovementLookDefault() { return true; }
    virtual bool hasMovementLook() { return true; }
    virtual bool hasLookSpeed() { return true; }
    virtual bool hasLookByMovement() { return false; }
    // The callable methods: "doJump", "beginCrouch", "endCrouch",
    // "beginLie", "endLie", "addLookDirection", "setLookSpeed",
    // "applyImpulseIfOnGround".
    virtual void describeMethods(CEntityModulDescOperator* op);
    virtual int getStateQuery(EntityInterface* /*entity*/) { return 0; }
    virtual void applyMove(EntityInterface* /*entity*/, const CVector3& /*move*/) {}
    virtual CVector3 getSelfMove(EntityInterface* /*entity*/) { return CVector3(0, 0, 0); }
    virtual void applyImpulse(EntityInterface* /*entity*/, const CVector3& /*impulse*/) {}
    virtual MovementGroundInfo getGroundInfo(EntityInterface* /*entity*/) { return MovementGroundInfo(); }
    // Here only the look-relative movement follows.
    virtual void setRotationInfo(EntityInterface* entity, const NetRotation& rotation);
    virtual NetRotation getRotationInfo(EntityInterface* /*entity*/) { return NetRotation(); }

    // ---- stances (nothing without AllowCrouch)
    virtual void beginCrouch(EntityInterface* entity);
    virtual void endCrouch(EntityInterface* entity);
    virtual void beginLie(EntityInterface* entity);
    virtual void endLie(EntityInterface* entity);
    void updateStance(EntityInterface* entity);
    void updateEyePosition(EntityInterface* entity);

    // ---- walking and looking
    virtual void setMove(EntityInterface* entity, const CVector3& move);
    virtual void updateLookMovement(EntityInterface* entity);
    virtual void setLookMovement(EntityInterface* entity, const CVector3& local);
    virtual void addLookMovement(EntityInterface* entity, const CVector3& local);
    // The movement in the look's frame that the set and add calls left.
    CVector3 getLookMovement(Entity* entity);
    virtual void addLookMovementAlt(EntityInterface* entity, const CVector3& local) { addLookMovement(entity, local); }
    virtual void enableLookByMovement(EntityInterface* entity);
    // Only standing on ground or swimming; the impulse is logged.
    virtual void applyImpulseIfOnGround(EntityInterface* entity, const CVector3& impulse);
    virtual void actionOnGround(EntityInterface* /*entity*/, int /*action*/) {}
    virtual void actionIfOnGround(EntityInterface* entity, int action);
    virtual CVector3 getLookSpeed(EntityInterface* entity);
    virtual void setLookSpeed(EntityInterface* entity, const CVector3& speed);
    virtual void addLookSpeed(EntityInterface* entity, const CVector3& speed);
    virtual void subLookSpeed(EntityInterface* entity, const CVector3& speed) { addLookSpeed(entity, speed * -1.0f); }
    // Turns the look by x and y degrees (in the world only).
    virtual void addLook(EntityInterface* entity, float x, float y);
    void dojump(EntityInterface* entity, bool respectPause);

    // ---- special movement
    // The vehicle's key module releases its keys, the control is told,
    // then the entity is in no vehicle.
    virtual void leaveSpecialMovement(EntityInterface* entity);
    // Leaves the vehicle it is in first. The entity cannot enter itself nor
    // a vehicle that is (through its own vehicles) in the entity.
    virtual void enterSpecialMovement(EntityInterface* entity, Entity* vehicle);
    Entity* getSpecialMovementEntity(Entity* entity);
    // The control of the vehicle's class; null without vehicle or control.
    SpecialMovementControl* getSpecialMovementControl(Entity* entity);
    void* getSpecialMovementData(Entity* entity);
    void setSpecialMovementData(Entity* entity, void* value);

    // ---- the stance word "crouchmode" (reads 0 and writes nothing without
    // AllowCrouch)
    int getCurrentStance(Entity* entity);
    void setCurrentStance(Entity* entity, int stance);
    int getWantedStance(Entity* entity);
    void setWantedStance(Entity* entity, int stance);
    bool isCrouchHeld(Entity* entity);
    void setCrouchHeld(Entity* entity, bool held);
    bool isLieHeld(Entity* entity);
    void setLieHeld(Entity* entity, bool held);

    // ---- per-entity values
    double getUnderWaterTime(Entity* entity);
    void setUnderWaterTime(Entity* entity, double seconds);
    float getMaxUnderWaterTime(Entity* entity) { return getMaxUnderWaterTimeValue(entity); }
    double getWalkDistance(Entity* entity);
    void setWalkDistance(Entity* entity, double distance);
    CVector3 getLastStepPosition(Entity* entity);
    void setLastStepPosition(Entity* entity, const CVector3& position);
    CVector3 getLastWalkPosition(Entity* entity);
    void setLastWalkPosition(Entity* entity, const CVector3& position);
    bool isNextStepRight(Entity* entity);
    double getLastJump(Entity* entity);
    void setLastJump(Entity* entity, double time);
    double getLastCrouch(Entity* entity);
    float getSpeedModifier(Entity* entity) { return getSpeedModifierValue(entity); }
    float getCrouchSpeedModifier(Entity* entity) { return getCrouchSpeedModifierValue(entity); }
    float getLieSpeedModifier(Entity* entity) { return getLieSpeedModifierValue(entity); }

    bool getAllowCrouch() const { return m_AllowCrouch; }
    void setAllowCrouch(bool allow) { m_AllowCrouch = allow; }
    bool getFish() const { return m_Fish; }
    void setFish(bool fish) { m_Fish = fish; }

    ORB_MODUL_INPUT(float, StepLength, 1.5f)
    ORB_MODUL_INPUT(float, JumpHeight, 1.5f)
    ORB_MODUL_INPUT(float, JumpHeightWater, 4.0f)
    ORB_MODUL_INPUT(float, BeginFallDamage, 15.0f)
    ORB_MODUL_INPUT(float, DeadFallDamage, 45.0f)
    ORB_MODUL_INPUT(CVector3, EyePosition, CVector3(0, 0.75f, 0))
    ORB_MODUL_INPUT(CVector3, CrouchEyePosition, CVector3(0, 0.0625f, 0))
    ORB_MODUL_INPUT(CVector3, LieEyePosition, CVector3(0, -0.5f, 0))
    ORB_MOVEMENT_SENDER(Step)
    ORB_MOVEMENT_SENDER(StepLeft)
    ORB_MOVEMENT_SENDER(StepRight)
    ORB_MOVEMENT_SENDER(Fall)
    ORB_MOVEMENT_SENDER(Jump)
    ORB_MOVEMENT_SENDER(Hit)
    ORB_MODUL_INPUT(float, MaxUnderWaterTime, 30.0f)
    ORB_MODUL_INPUT(float, UnderWaterHurtPerSecond, 5.0f)
    ORB_MODUL_INPUT(float, SpeedModifier, 1.0f)
    ORB_MODUL_INPUT(float, CrouchSpeedModifier, 0.5f)
    ORB_MODUL_INPUT(float, LieSpeedModifier, 0.3f)
    ORB_MODUL_INPUT(bool, Bobbing, false)
    ORB_MODUL_INPUT(float, BobbingAmount, 0.05f)
    ORB_MODUL_INPUT(float, BobbingDistance, 2.25f)

public:
    void sendStepEffect(EntityInterface* entity) { sendGroundEffect(entity, m_Step); }
    void sendStepLeftEffect(EntityInterface* entity) { sendGroundEffect(entity, m_StepLeft); }
    void sendStepRightEffect(EntityInterface* entity) { sendGroundEffect(entity, m_StepRight); }

private:
    // The step part of setMove: the vehicle's control may take the move.
    void moveThroughControl(EntityInterface* entity, const CVector3& move, const CVector3& local);
    void sendGroundEffect(EntityInterface* entity, EffectSenderModul* sender);
    NetWaterLevel waterLevel(Entity* entity);
    FirstPersonGameRules* rulesOf(Entity* entity);
    // The look turned and corrected once by a full turn, then written.
    void turnLook(EntityInterface* entity, const CVector3& angles);
    int stanceWord(Entity* entity);
    void setStanceWord(Entity* entity, int word);
    double gameTime();

    bool m_AllowCrouch = false;
    bool m_Fish = false;
    // Owned by the state description.
    CDefaultItem<bool>* m_movementLook = nullptr;
    CDefaultItem<CVector3>* m_localMovement = nullptr;
    CDefaultItem<CVector3>* m_lookSpeed = nullptr;
    CDefaultItem<bool>* m_nextRightStep = nullptr;
    CDefaultItem<double>* m_lastJump = nullptr;
    CDefaultItem<int>* m_crouchMode = nullptr;
    CDefaultItem<double>* m_lastCrouch = nullptr;
    CDefaultItem<CVector3>* m_lastStepPosition = nullptr;
    CDefaultItem<CVector3>* m_lastWalkPosition = nullptr;
    CDefaultItem<double>* m_walkDistance = nullptr;
    CDefaultItem<double>* m_underWaterTime = nullptr;
    CEntityItem* m_specialMovement = nullptr;
    CDefaultItem<void*>* m_specialMovementData = nullptr;
};

#undef ORB_MOVEMENT_SENDER

} // namespace QelGame
