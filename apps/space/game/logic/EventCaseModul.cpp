/*
 * Routes an activation to one output child, which then sends its events for the entity.
 * EventCaseModul looks the number up in a map filled by addCase and addCases and tries the default
 * case once on a miss; EventIf picks between two fixed outputs.
 */
#include "logic/EventCaseModul.h"

#include "entity/Entity.h"
#include "event/EventSource.h"
#include "logic/CaseEvents.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_EventIf_activate);
QEL_REGISTER_EVENT(Event_EventCaseModul_activate);
QEL_REGISTER_EVENT(Event_EventCaseModul_activateID);

EventSource* EventCaseModul::newOutput()
{
    return new EventSource(getEntityClass(), this);
}

EventSource* EventCaseModul::addCase(int32_t number)
{
    EventSource* output = newOutput();
    m_cases.emplace(number, output);
    return output;
}

EventSource* EventCaseModul::addCases(const std::vector<int32_t>& numbers)
{
    EventSource* output = newOutput();
    for (int32_t number : numbers)
        m_cases.emplace(number, output);
    return output;
}

EventSource* EventCaseModul::findCase(int32_t number)
{
    auto it = m_cases.find(number);
    return it == m_cases.end() ? nullptr : it->second;
}

void EventCaseModul::activate(EntityInterface* entity)
{
    activateID(entity, getCaseValue(entity));
}

void EventCaseModul::activateID(EntityInterface* entity, int32_t number)
{
    EventSource* output = findCase(number);
    // With outputs under 1 and 2 and a default case of 2, number 7 misses and goes to the output
    // of 2.
    if (!output)
        output = findCase(m_defaultCase);
    if (output)
        output->sendEvents(entity);
}

EventIf::EventIf(EntityClass* owner)
    : EntityModulContainer(owner), m_then(new EventSource(owner, this)), m_else(new EventSource(owner, this))
{
}

void EventIf::activate(EntityInterface* entity)
{
    // A missing condition counts as true here, whereas evaluateCondition answers false for it, so
    // the two are not interchangeable.
    if (!m_condition || m_condition->getValue(entity))
        m_then->sendEvents(entity);
    else
        m_else->sendEvents(entity);
}

} // namespace QelGame
