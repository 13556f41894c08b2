/*
 * Keeps a count per entity in an int item and reports when counting brings it to zero. inc and dec
 * both go through count, which stores the new value before it fires, so a listener that reads the
 * counter sees 0. reset and setValue write the item directly and so bypass the output.
 */
#include "logic/Counter.h"

#include <cstdint>

#include "entity/Entity.h"
#include "event/EventSource.h"
#include "logic/CounterEvents.h"
#include "property/ItemAccess.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_Counter_inc);
QEL_REGISTER_EVENT(Event_Counter_dec);
QEL_REGISTER_EVENT(Event_Counter_reset);

Counter::Counter(EntityClass* owner) : EntityModulContainer(owner), m_zero(new EventSource(owner, this)) {}

void Counter::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_value, getName() + u"counter", 0);
}

void Counter::aftercreate(EntityInterface* entity)
{
    EntityModulContainer::aftercreate(entity);
    if (entity && !entity->isLoaded())
        reset(entity);
}

int Counter::getValue(Entity* entity)
{
    return property_detail::readItem(entity, m_value, 0);
}

void Counter::setValue(Entity* entity, int value)
{
    property_detail::writeItem(entity, m_value, value);
}

void Counter::count(EntityInterface* entity, int step)
{
    // Unsigned addition wraps where signed overflow would be undefined: 2147483647 plus 1 becomes
    // -2147483648.
    const int next = static_cast<int>(static_cast<uint32_t>(getValue(entity)) + static_cast<uint32_t>(step));
    setValue(entity, next);
    if (next == 0)
        m_zero->sendEventsTo(entity, entity);
}

void Counter::inc(EntityInterface* entity)
{
    count(entity, 1);
}

void Counter::dec(EntityInterface* entity)
{
    count(entity, -1);
}

void Counter::reset(EntityInterface* entity)
{
    // The source is asked at each reset, for this entity, so the start value can differ between
    // entities.
    setValue(entity, resetSource ? resetSource->getValue(entity) : defaultResetValue);
}

} // namespace QelGame
