// A monster class's walking data, set up by code: the motion limits of its
// walk-to-position states (the same eleven as the low-level motion
// control's), whether and after how long it jumps when stuck, a per-entity
// countdown to that jump ("<name>JumpCountDown"), and 33 event outputs that
// are the hooks of its animations: one begin and one end output for each
// motion kind 0 to 11 of the animation generator, Die for kind 12, the four
// action outputs, and outputs nothing fires here (JumpBegin, JumpEnd,
// StartSleep, StopSleep). The outputs are children in declaration order; a
// setter only replaces the pointer.
#pragma once

#include "ai/AIInputs.h"
#include "ai/Steering.h"
#include "modul/EntityModulContainer.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class EventSource;

#define ORB_WALKINFO_OUTPUT(Name)                                              \
    EventSource* get##Name() const { return m_outputs[out##Name]; }            \
    EventSource* get##Name##Source() const { return m_outputs[out##Name]; }    \
    void set##Name(EventSource* source) { m_outputs[out##Name] = source; }

class WalkInfo : public EntityModulContainer {
public:
    // The outputs in declaration order.
    enum Output : int {
        outMoveForwardBegin, outMoveBackwardBegin, outMoveLeftBegin, outMoveRightBegin,
        outRunForwardBegin, outRunBackwardBegin, outRunLeftBegin, outRunRightBegin,
        outInAirBegin, outJumpBegin, outTurnRightBegin, outTurnLeftBegin, outIdleBegin,
        outMoveForwardEnd, outMoveBackwardEnd, outMoveLeftEnd, outMoveRightEnd,
        outRunForwardEnd, outRunBackwardEnd, outRunLeftEnd, outRunRightEnd,
        outInAirEnd, outJumpEnd, outTurnRightEnd, outTurnLeftEnd, outIdleEnd,
        outDie, outAttack, outHurt, outThreaten, outSleep, outStartSleep, outStopSleep,
        outputCount
    };
    // The motion kinds with begin and end outputs (12, Die, has one only).
    static constexpr unsigned motionKindCount = 12;

    // The 33 outputs are made here, children of the module.
    explicit WalkInfo(EntityClass* owner);

    CQelString getClassName() override { return CQelString(u"WalkInfo"); }
    // The container's registration, then "<name>JumpCountDown" (0.5).
    void doRegister(CNodeDescription* stateDescription) override;

    // The eleven floats of the record from the inputs (defaults where
    // unset); SetYToZero is left to the caller.
    virtual void fillMotionLimits(Entity* entity, QelAI::SteeringSettings& limits);
    // Whether every input fillMotionLimits reads is unset or a constant, so
    // that a second fill gives the same record and changes nothing.
    bool motionLimitsFixed() const;

    // The entity's countdown; 0.5 for an entity without room for it.
    float getJumpCountDown(Entity* entity);
    void setJumpCountDown(Entity* entity, float value);

    // The output fired when the motion kind begins or ends; null for a kind
    // of 12 or more (Die is getDie).
    EventSource* getMotionBegin(unsigned kind) const;
    EventSource* getMotionEnd(unsigned kind) const;
    // Attack, Hurt, Threaten, Sleep for 1 to 4; null otherwise.
    EventSource* getActionOutput(int action) const;
    EventSource* getOutput(int index) const;

    ORB_WALKINFO_OUTPUT(MoveForwardBegin)
    ORB_WALKINFO_OUTPUT(MoveBackwardBegin)
    ORB_WALKINFO_OUTPUT(MoveLeftBegin)
    ORB_WALKINFO_OUTPUT(MoveRightBegin)
    ORB_WALKINFO_OUTPUT(RunForwardBegin)
    ORB_WALKINFO_OUTPUT(RunBackwardBegin)
    ORB_WALKINFO_OUTPUT(RunLeftBegin)
    ORB_WALKINFO_OUTPUT(RunRightBegin)
    ORB_WALKINFO_OUTPUT(InAirBegin)
    ORB_WALKINFO_OUTPUT(JumpBegin)
    ORB_WALKINFO_OUTPUT(TurnRightBegin)
    ORB_WALKINFO_OUTPUT(TurnLeftBegin)
    ORB_WALKINFO_OUTPUT(IdleBegin)
    ORB_WALKINFO_OUTPUT(MoveForwardEnd)
    ORB_WALKINFO_OUTPUT(MoveBackwardEnd)
    ORB_WALKINFO_OUTPUT(MoveLeftEnd)
    ORB_WALKINFO_OUTPUT(MoveRightEnd)
    ORB_WALKINFO_OUTPUT(RunForwardEnd)
    ORB_WALKINFO_OUTPUT(RunBackwardEnd)
    ORB_WALKINFO_OUTPUT(RunLeftEnd)
    ORB_WALKINFO_OUTPUT(RunRightEnd)
    ORB_WALKINFO_OUTPUT(InAirEnd)
    ORB_WALKINFO_OUTPUT(JumpEnd)
    ORB_WALKINFO_OUTPUT(TurnRightEnd)
    ORB_WALKINFO_OUTPUT(TurnLeftEnd)
    ORB_WALKINFO_OUTPUT(IdleEnd)
    ORB_WALKINFO_OUTPUT(Die)
    ORB_WALKINFO_OUTPUT(Attack)
    ORB_WALKINFO_OUTPUT(Hurt)
    ORB_WALKINFO_OUTPUT(Threaten)
    ORB_WALKINFO_OUTPUT(Sleep)
    ORB_WALKINFO_OUTPUT(StartSleep)
    ORB_WALKINFO_OUTPUT(StopSleep)

    ORB_AI_INPUT(float, StopRadius, 1.0f)
    ORB_AI_INPUT(float, SlowDownRadius, 0.5f)
    ORB_AI_INPUT(float, TimeToTarget, 0.1f)
    ORB_AI_INPUT(float, Rotate_StopRange, 5.0f)
    ORB_AI_INPUT(float, Rotate_SlowDownRange, 40.0f)
    ORB_AI_INPUT(float, Rotate_TimeToTarget, 0.1f)
    ORB_AI_INPUT(float, JumpImpulse, 15.625f)
    ORB_AI_INPUT(float, Speed, 2.0f)
    ORB_AI_INPUT(float, AngularSpeed, 180.0f)
    ORB_AI_INPUT(float, Acceleration, 6.0f)
    ORB_AI_INPUT(float, AngularMaxAcceleration, 64.0f)
    ORB_AI_INPUT(bool, CanJump, true)
    ORB_AI_INPUT(float, JumpDelay, 0.5f)

private:
    EventSource* m_outputs[outputCount]; // children: the container holds them
    CDefaultItem<float>* m_jumpCountDown = nullptr; // owned by the state description
};

#undef ORB_WALKINFO_OUTPUT

} // namespace QelGame
