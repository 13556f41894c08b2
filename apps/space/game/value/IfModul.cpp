/*
 * Turns one incoming trigger into one of two outgoing events, chosen by a bool input read for the
 * triggering entity.
 */
#include "value/IfModul.h"

#include "entity/Entity.h"
#include "event/EventSource.h"
#include "io/ValueText.h"
#include "value/IfModulEvents.h"

namespace QelGame {

IfModul::IfModul(EntityClass* owner)
    : EntityModulContainer(owner), m_trueEvent(new EventSource(owner, this)), m_falseEvent(new EventSource(owner, this))
{
}

void IfModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    describeInput(op, u"Condition", &m_Condition, boolToString(true));
    op->addEvent(u"TrueEvent", m_trueEvent, {});
    op->addEvent(u"FalseEvent", m_falseEvent, {});
    op->addMethod(u"trigger", new CUniversalMethodAccess(new Event_IfModul_triggerCreator(), this));
}

// The condition is read before anything is sent, so a receiver that changes it cannot cause the
// other event in the same call. An event set to null through its setter makes that branch silent.
void IfModul::trigger(EntityInterface* entity)
{
    EventSource* chosen = getConditionValue(entity) ? m_trueEvent : m_falseEvent;
    if (chosen)
        chosen->sendEvents(entity);
}

} // namespace QelGame
