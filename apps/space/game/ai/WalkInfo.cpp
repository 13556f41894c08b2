/*
 * Maps motion kinds and action numbers to the event outputs of a walk module and keeps one jump
 * countdown per entity. The constructor fills the output table once, and the lookups index it and
 * answer null outside their range. The countdown item exists only after doRegister, while the
 * motion limits come from shared helpers that read the module's inputs.
 */
#include "ai/WalkInfo.h"

#include "ai/AIBody.h"
#include "event/EventSource.h"
#include "modul/NestedSource.h"

namespace QelGame {

namespace {

// Walk info output of each motion kind's begin; its end is 13 further on.
constexpr int kBeginOutput[WalkInfo::motionKindCount] = {
    WalkInfo::outIdleBegin,       WalkInfo::outMoveForwardBegin, WalkInfo::outMoveBackwardBegin,
    WalkInfo::outMoveLeftBegin,   WalkInfo::outMoveRightBegin,   WalkInfo::outTurnLeftBegin,
    WalkInfo::outTurnRightBegin,  WalkInfo::outInAirBegin,       WalkInfo::outRunForwardBegin,
    WalkInfo::outRunBackwardBegin, WalkInfo::outRunLeftBegin,    WalkInfo::outRunRightBegin,
};
// One offset serves every kind only while the End outputs are declared in the order of the Begin
// ones: kind 5 gives outTurnLeftBegin, 11, and 11 + 13 = 24 is outTurnLeftEnd.
constexpr int kEndOffset = WalkInfo::outMoveForwardEnd - WalkInfo::outMoveForwardBegin;
constexpr float kJumpCountDownStart = 0.5f;

} // namespace

WalkInfo::WalkInfo(EntityClass* owner) : EntityModulContainer(owner)
{
    for (EventSource*& output : m_outputs)
        output = new EventSource(owner, this);
}

void WalkInfo::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_jumpCountDown, getName() + u"JumpCountDown",
                                    kJumpCountDownStart);
}

void WalkInfo::fillMotionLimits(Entity* entity, QelAI::SteeringSettings& limits)
{
    readLimitInputs(*this, entity, limits);
}

bool WalkInfo::motionLimitsFixed() const { return limitInputsFixed(*this); }

float WalkInfo::getJumpCountDown(Entity* entity)
{
    // Before registration there is no item to read, so the answer is the value the item would
    // start with.
    return m_jumpCountDown ? readItem(entity, m_jumpCountDown) : kJumpCountDownStart;
}
void WalkInfo::setJumpCountDown(Entity* entity, float value) { writeItem(entity, m_jumpCountDown, value); }

EventSource* WalkInfo::getOutput(int index) const
{
    return index >= 0 && index < outputCount ? m_outputs[index] : nullptr;
}

EventSource* WalkInfo::getMotionBegin(unsigned kind) const
{
    // A negative number passed as the kind turns into a huge unsigned value and so gives null too.
    return kind < motionKindCount ? m_outputs[kBeginOutput[kind]] : nullptr;
}

EventSource* WalkInfo::getMotionEnd(unsigned kind) const
{
    return kind < motionKindCount ? m_outputs[kBeginOutput[kind] + kEndOffset] : nullptr;
}

EventSource* WalkInfo::getActionOutput(int action) const
{
    // Relies on the four action outputs being adjacent in the enum: action 1 gives 27, outAttack,
    // and action 4 gives 30, outSleep.
    return action >= 1 && action <= 4 ? m_outputs[outAttack + action - 1] : nullptr;
}

} // namespace QelGame
