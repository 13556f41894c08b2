// The leaf states of a monster's state machines, built by code:
// IdleStateMachine idles, cycling through timed idle entries chosen at
// random; WaitState waits a time and then ends; ActionState runs timed,
// repeating action cycles with a hit moment in each and watches the range
// to a target; WalkToPositionState steers the entity towards, around or
// away from a target until it arrives, comes too near or gets too far.
// Their per-entity values live in other modules (the class's GlobalAIVars
// timer and counter, the animation generator's requested action, the walk
// info's jump countdown), so they are saved with the entity there. While a
// state is entered for an entity it holds a think reference on it under
// "<class>::enterState" (taken again when a saved entity is read back, for
// the state that is current). A state ends by itself through finishState:
// it fires an output, sends a notify id to the root (none for -1) and
// switches its parent to an index (none for -1); once it has switched away
// it does nothing more in that think.
#pragma once

#include "ai/AIBody.h"
#include "ai/AIInputs.h"
#include "ai/StateMachine.h"
#include "core/QelOB.h"
#include "math/Vector.h"
#include "modul/NestedSource.h"

namespace QelGame {

class AnimationGenerator;
class EventSource;
class GlobalAIVars;
class WalkInfo;

// The parts of the states shared by all four: the AI variables, the think
// reference and its re-taking after a load.
class AITimedState : public BaseStateMachine {
public:
    AITimedState(EntityClass* owner, const char* thinkTag) : BaseStateMachine(owner), m_thinkTag(thinkTag) {}

    // The children; then, for an entity read from a save (code 5), the
    // think reference again when the state is current.
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;

    GlobalAIVars* getAIVars() const { return m_aiVars; }
    void setAIVars(GlobalAIVars* vars) { m_aiVars = vars; }
    const char* getThinkTag() const { return m_thinkTag; }

protected:
    void holdThink(Entity* entity);
    void dropThink(Entity* entity);
    // The AI variables' Time0 and Int0; 0 and nothing kept without them.
    double time0(Entity* entity);
    void setTime0(Entity* entity, double value);
    int int0(Entity* entity);
    void setInt0(Entity* entity, int value);
    // finishState, then whether the state is still current (a finish that
    // switched the parent away ends the think).
    bool finishAndStay(Entity* entity, EventSource* source, int notifyId, int nextIndex);
    // Writes the action into the generator's DefaultAnimation item (and asks
    // it to start the action) when both are set.
    void requestAnimation(Entity* entity, AnimationGenerator* generator, int animation, int value, bool start);

    MissingPartReport m_missing;

private:
    const char* m_thinkTag;
    GlobalAIVars* m_aiVars = nullptr; // not held: a module of the class
};

// One idle variant of an IdleStateMachine.
class IdleState : public ReferenceQelOB {
public:
    IdleState(double duration, EventSource* start, EventSource* end)
        : m_duration(duration), m_startEvent(start), m_endEvent(end)
    {
    }
    CQelString getClassName() override { return CQelString(u"IdleState"); }
    double getDuration() const { return m_duration; }
    void setDuration(double duration) { m_duration = duration; }
    EventSource* getStartEvent() const { return m_startEvent; }
    EventSource* getEndEvent() const { return m_endEvent; }

private:
    double m_duration;
    EventSource* m_startEvent; // children of the machine, which holds them
    EventSource* m_endEvent;
};

class IdleStateMachine : public AITimedState {
public:
    explicit IdleStateMachine(EntityClass* owner) : AITimedState(owner, "IdleStateMachine::enterState") {}
    CQelString getClassName() override { return CQelString(u"IdleStateMachine"); }

    void sendEnterEvent(Entity* entity) override;
    void sendExitEvent(Entity* entity) override;
    // The change-action pass; then, with entries, a new entry at random
    // (its StartEvent) when the time has run out, else the time runs down.
    void think(EntityInterface* entity, double seconds) override;

    // A new entry with its two outputs (children of the machine).
    virtual IdleState* addIdleState(double duration);
    int getIdleStateCount() const { return m_idleStates.getCount(); }
    IdleState* getIdleState(int index) const;

private:
    CReferenceGrowList<IdleState> m_idleStates;
};

class WaitState : public AITimedState {
public:
    explicit WaitState(EntityClass* owner);
    CQelString getClassName() override { return CQelString(u"WaitState"); }

    void sendEnterEvent(Entity* entity) override;
    void sendExitEvent(Entity* entity) override;
    void think(EntityInterface* entity, double seconds) override;

    EventSource* getDoneEvent() const { return m_doneEvent; }
    void setDoneNotify(int id) { m_doneNotify = id; }
    int getDoneNotify() const { return m_doneNotify; }
    void setDoneState(int index) { m_doneState = index; }
    int getDoneState() const { return m_doneState; }
    void setAnimation(int animation) { m_animation = animation; }
    int getAnimation() const { return m_animation; }
    void setAnimationGenerator(AnimationGenerator* generator) { m_generator = generator; }
    AnimationGenerator* getAnimationGenerator() const { return m_generator; }

    // Seconds to wait: 0.5 when absent, for ever when negative.
    ORB_AI_INPUT(float, Duration, 0.5f)

private:
    EventSource* m_doneEvent; // a child
    int m_doneNotify = -1;
    int m_doneState = -1;
    int m_animation = 0;
    AnimationGenerator* m_generator = nullptr; // not held
};

class ActionState : public AITimedState {
public:
    explicit ActionState(EntityClass* owner);
    CQelString getClassName() override { return CQelString(u"ActionState"); }

    void sendEnterEvent(Entity* entity) override;
    void sendExitEvent(Entity* entity) override;
    void think(EntityInterface* entity, double seconds) override;

    EventSource* getStartEvent() const { return m_startEvent; }
    EventSource* getHitEvent() const { return m_hitEvent; }
    EventSource* getRepeatEvent() const { return m_repeatEvent; }
    EventSource* getOutOfRangeEvent() const { return m_outOfRangeEvent; }
    EventSource* getEndEvent() const { return m_endEvent; }
    void setHitNotify(int id) { m_hitNotify = id; }
    void setRepeatNotify(int id) { m_repeatNotify = id; }
    void setOutOfRangeNotify(int id) { m_outOfRangeNotify = id; }
    void setOutOfRangeState(int index) { m_outOfRangeState = index; }
    int getHitNotify() const { return m_hitNotify; }
    int getRepeatNotify() const { return m_repeatNotify; }
    int getOutOfRangeNotify() const { return m_outOfRangeNotify; }
    int getOutOfRangeState() const { return m_outOfRangeState; }
    void setAnimation(int animation) { m_animation = animation; }
    int getAnimation() const { return m_animation; }
    void setAnimationGenerator(AnimationGenerator* generator) { m_generator = generator; }
    AnimationGenerator* getAnimationGenerator() const { return m_generator; }

    ORB_AI_INPUT(float, Period, 1.0f)
    ORB_AI_INPUT(float, HitTime, 0.0f)
    ORB_AI_INPUT(bool, Immediate, true)
    ORB_AI_INPUT(bool, Repeat, false)
    ORB_AI_INPUT(CVector3, TargetPosition, CVector3(0, 0, 0))
    // Absent or not above 0: no range watch.
    ORB_AI_INPUT(float, Range, 0.0f)

private:
    EventSource* m_startEvent; // children
    EventSource* m_hitEvent;
    EventSource* m_repeatEvent;
    EventSource* m_outOfRangeEvent;
    EventSource* m_endEvent;
    int m_hitNotify = -1;
    int m_repeatNotify = -1;
    int m_outOfRangeNotify = -1;
    int m_outOfRangeState = -1;
    int m_animation = 0;
    AnimationGenerator* m_generator = nullptr; // not held
};

class WalkToPositionState : public AITimedState {
public:
    // The steering of each mode.
    enum Mode : int {
        mArriveDynamic = 0,   // arrive; arrives; stuck test
        mArriveKinematic = 1, // walk along the facing, face the target; arrives; stuck test
        mArriveAndFace = 2,   // arrive, face the target; arrives; stuck test
        mFace = 3,            // face the target only
        mNone = 4,            // 4 and 6: no steering
        mFaceTravel = 5,      // face the direction of travel
        mFlee = 7             // flee from the target; stuck test
    };

    explicit WalkToPositionState(EntityClass* owner);
    CQelString getClassName() override { return CQelString(u"WalkToPositionState"); }

    void sendEnterEvent(Entity* entity) override;
    // The think reference goes; unless the entity is being destroyed its
    // walk velocity and look speed become 0.
    void sendExitEvent(Entity* entity) override;
    void think(EntityInterface* entity, double seconds) override;

    // The walk info's StopRadius + TargetRadius (+ the entity's radius with
    // AddOwnRadius).
    virtual float getArrivedDistance(Entity* entity);
    // The same from the walk info's StopRadius already read.
    float arrivedDistanceFrom(Entity* entity, float stopRadius);
    // The same integration as the low-level motion control's.
    virtual void applySteering(Entity* entity, float dt, QelAI::SteeringSettings& limits,
                               QelAI::SteeringOutput& output);
    // The walk info's limits with SetYToZero from Flat; false without walk
    // info.
    bool fillLimits(Entity* entity, QelAI::SteeringSettings& limits);

    using ArrivedCalcedDistanceSource =
        NestedSource<WalkToPositionState, float, &WalkToPositionState::getArrivedDistance>;
    ArrivedCalcedDistanceSource* getArrivedDistanceSource() { return &m_arrivedDistanceSource; }

    void setMode(int mode) { m_mode = mode; }
    int getMode() const { return m_mode; }
    void setWalkInfo(WalkInfo* walkInfo) { m_walkInfo = walkInfo; }
    WalkInfo* getWalkInfo() const { return m_walkInfo; }
    EventSource* getNearEvent() const { return m_nearEvent; }
    EventSource* getFarEvent() const { return m_farEvent; }
    EventSource* getArrivedEvent() const { return m_arrivedEvent; }
    void setNearNotify(int id) { m_nearNotify = id; }
    void setNearState(int index) { m_nearState = index; }
    void setFarNotify(int id) { m_farNotify = id; }
    void setFarState(int index) { m_farState = index; }
    void setArrivedNotify(int id) { m_arrivedNotify = id; }
    // Kept only: arriving does not switch the parent.
    void setArrivedState(int index) { m_arrivedState = index; }
    int getArrivedState() const { return m_arrivedState; }
    void setAddOwnRadius(bool add) { m_addOwnRadius = add; }
    bool getAddOwnRadius() const { return m_addOwnRadius; }
    void setJumpWhenStuck(bool jump) { m_jumpWhenStuck = jump; }
    bool getJumpWhenStuck() const { return m_jumpWhenStuck; }

    ORB_AI_INPUT(CVector3, TargetPosition, CVector3(0, 0, 0))
    ORB_AI_INPUT(float, TargetRadius, 0.0f)
    ORB_AI_INPUT(float, NearDistance, -1.0f)
    ORB_AI_INPUT(float, FarDistance, -1.0f)
    ORB_AI_INPUT(bool, Flat, false)

private:
    // The jump-when-stuck countdown of the walking modes.
    void stuckTest(Entity* entity, CAIControllerClass& body, float dt);

    int m_mode = mArriveKinematic;
    WalkInfo* m_walkInfo = nullptr; // not held
    EventSource* m_nearEvent; // children
    EventSource* m_farEvent;
    EventSource* m_arrivedEvent;
    int m_nearNotify = -1;
    int m_nearState = -1;
    int m_farNotify = -1;
    int m_farState = -1;
    int m_arrivedNotify = -1;
    int m_arrivedState = -1;
    bool m_addOwnRadius = true;
    bool m_jumpWhenStuck = true;
    ArrivedCalcedDistanceSource m_arrivedDistanceSource{this};
};

} // namespace QelGame
