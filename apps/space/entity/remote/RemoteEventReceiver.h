// Remote events: entities placed in a map trigger each other by name.
// A RemoteEventReceiver gives its entity the name of its map entity (the map
// group's property "name"), under which the server finds it, and offers
// named remote events. Each remote event is an event source with typed
// parameter slots; the code that builds the entity class connects events
// to the source and binds their parameters to the slots.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "modul/EntityModulContainer.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class BaseParam;
class CRemoteEventContainer;
class EventSource;
class RemoteEventReceiver;

class RemoteEvent : public CQelOB {
public:
    // The source is made for the receiver's class and registered with it.
    RemoteEvent(RemoteEventReceiver* receiver, const CQelString& name);
    ~RemoteEvent() override;

    const CQelString& getName() const { return m_name; }
    RemoteEventReceiver* getReceiver() const { return m_receiver; }
    EventSource* getEventSource() const { return m_source; }
    // Takes the slot (a ReceiverParam<CQelString>, ReceiverParam<float>, ...).
    void addParam(BaseParam* param);
    int getParamCount() const { return static_cast<int>(m_slots.size()); }
    BaseParam* getParam(int index) const { return m_slots[static_cast<size_t>(index)]; }

    // With as many arguments as slots (a missing list has none): texts and
    // numbers go into the slots of their type and reset slots of another,
    // then the source fires towards other. Another count triggers nothing.
    void trigger(EntityInterface* entity, Entity* other, CRemoteEventContainer* params);

private:
    CQelString m_name;
    RemoteEventReceiver* m_receiver;
    EventSource* m_source; // a child of the receiver, which holds it
    std::vector<std::unique_ptr<BaseParam>> m_owned;
    std::vector<BaseParam*> m_slots;
};

class RemoteEventReceiver : public EntityModulContainer {
public:
    explicit RemoteEventReceiver(EntityClass* owner);
    ~RemoteEventReceiver() override;

    CQelString getClassName() override { return CQelString(u"RemoteEventReceiver"); }

    // A new remote event; the first one of a name is the one found by name.
    virtual RemoteEvent* addRemoteEvent(const CQelString& name);
    virtual RemoteEvent* findRemoteEvent(const CQelString& name);
    // The first remote event of the name fires towards the entity.
    virtual void triggerEventSimple(EntityInterface* entity, const CQelString& name);
    // Every remote event of the name is triggered with the arguments.
    virtual void triggerEvent(EntityInterface* entity, const CQelString& name, CRemoteEventContainer* params);
    // Names compare exactly. Setting another name takes the entity out of
    // the server's name map under the old one and enters it under the new
    // one (an empty name is not entered).
    virtual CQelString getEntityName(EntityInterface* entity);
    virtual void setEntityName(EntityInterface* entity, const CQelString& name);

    // Adds the per-entity name slot "<module name>entityname".
    void doRegister(CNodeDescription* stateDescription) override;
    // An entity placed from a map takes the name of its map entity.
    void createEntity(EntityInterface* entity) override;
    // The entity leaves the name map.
    void destroyEntity(EntityInterface* entity) override;

    int getRemoteEventCount() const { return static_cast<int>(m_events.size()); }
    RemoteEvent* getRemoteEvent(int index) const { return m_events[static_cast<size_t>(index)].get(); }

private:
    std::vector<std::unique_ptr<RemoteEvent>> m_events;
    std::map<CQelString, RemoteEvent*> m_byName;
    CDefaultItem<CQelString>* m_nameSlot = nullptr;
};

// The text of the property of the map entity the entity was placed from;
// false (and the text untouched) for an entity that comes from no map.
bool readMapGroupProperty(Entity* entity, const CQelString& name, CQelString& text);

} // namespace QelGame
