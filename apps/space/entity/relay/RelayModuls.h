// Small modules that turn something happening to a module into the firing
// of an event source:
//   EventDistributorModul  its activation fires its one source (a fan-out
//                          point: several inputs lead to one activation,
//                          the source carries the outgoing connections);
//   EventReceiverModul     relays incoming events by numeric event id to
//                          the sources registered for those ids;
//   SensorEventModul       the enter and leave reports of the entity's
//                          sensor fire two sources carrying the object.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "event/EventSource.h"
#include "modul/SensorReceiverModul.h"

namespace QelGame {

class EventDistributorModul : public EntityModulContainer {
public:
    explicit EventDistributorModul(EntityClass* owner);

    virtual EventSource* getEventSource() { return m_source; }
    // The source's connections fire towards the entity's holder, or the
    // entity itself.
    virtual void activate(EntityInterface* entity);

private:
    EventSource* m_source; // a child: the container holds it
};

// One relay of an EventReceiverModul: an event id and the source it fires.
class EventSender : public CQelOB {
public:
    // The new source is registered as a child of the container, which holds it.
    EventSender(EntityModulContainer* container, EntityClass* owner, int eventId);

    int getEventId() const { return m_eventId; }
    EventSource* getEventSource() const { return m_source; }

private:
    int32_t m_eventId;
    EventSource* m_source;
};

class EventReceiverModul : public EntityModulContainer {
public:
    explicit EventReceiverModul(EntityClass* owner) : EntityModulContainer(owner) {}

    // The container's handling first; then the source of the first sender
    // made for the event's id fires towards the entity.
    using EntityModulContainer::receiveEvent;
    void receiveEvent(EntityInterface* target, Entity* sender, Event* event) override;
    // A new sender with its own source. The first sender of an id keeps the
    // id; later ones stay in the list without being reached.
    virtual EventSender* addEventSender(int eventId);

    int getEventSenderCount() const { return static_cast<int>(m_senders.size()); }
    EventSender* getEventSender(int index) const { return m_senders[static_cast<size_t>(index)].get(); }

private:
    std::vector<std::unique_ptr<EventSender>> m_senders;
    std::map<int, EventSender*> m_byId;
};

class SensorEventModul : public SensorReceiverModul {
public:
    explicit SensorEventModul(EntityClass* owner);

    // Each fires its source with "P1" = the object, towards the object.
    void enterObject(EntityInterface* sensor, Entity* object) override;
    void leaveObject(EntityInterface* sensor, Entity* object) override;

    EventSource1P<Entity*>* getEnterEvent() const { return m_enter; }
    EventSource1P<Entity*>* getExitEvent() const { return m_exit; }

private:
    EventSource1P<Entity*>* m_enter; // children: the container holds them
    EventSource1P<Entity*>* m_exit;
};

} // namespace QelGame
