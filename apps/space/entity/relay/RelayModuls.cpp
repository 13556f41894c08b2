/*
 * Turns activations, incoming events and sensor reports into the firing of event sources. Each
 * source is created with the module or its container as parent, which holds it, so the raw
 * pointers kept here are not deleted here.
 */
#include "relay/RelayModuls.h"

#include "entity/Entity.h"
#include "event/Event.h"

namespace QelGame {

EventDistributorModul::EventDistributorModul(EntityClass* owner)
    : EntityModulContainer(owner), m_source(new EventSource(owner, this))
{
}

void EventDistributorModul::activate(EntityInterface* entity)
{
    m_source->sendEvents(entity);
}

EventSender::EventSender(EntityModulContainer* container, EntityClass* owner, int eventId)
    : m_eventId(eventId), m_source(new EventSource(owner, container))
{
}

void EventReceiverModul::receiveEvent(EntityInterface* target, Entity* sender, Event* event)
{
    EntityModulContainer::receiveEvent(target, sender, event);
    if (!event)
        return;
    // An id without a sender ends here silently. On a hit the entity is passed in both places, so
    // the original sender plays no part in what the source fires.
    auto it = m_byId.find(event->getEventID());
    if (it != m_byId.end())
        it->second->getEventSource()->sendEventsTo(target, target);
}

EventSender* EventReceiverModul::addEventSender(int eventId)
{
    m_senders.push_back(std::make_unique<EventSender>(this, getEntityClass(), eventId));
    EventSender* sender = m_senders.back().get();
    // emplace leaves an existing entry alone: after adding id 5 twice, m_senders holds two senders
    // and the map still points to the first. The pointer survives growth of the vector because
    // each sender is its own heap object.
    m_byId.emplace(eventId, sender);
    return sender;
}

SensorEventModul::SensorEventModul(EntityClass* owner)
    : SensorReceiverModul(owner), m_enter(new EventSource1P<Entity*>(owner, this)),
      m_exit(new EventSource1P<Entity*>(owner, this))
{
}

void SensorEventModul::enterObject(EntityInterface* sensor, Entity* object)
{
    m_enter->fireFrom(sensor, object, object);
}

void SensorEventModul::leaveObject(EntityInterface* sensor, Entity* object)
{
    m_exit->fireFrom(sensor, object, object);
}

} // namespace QelGame
