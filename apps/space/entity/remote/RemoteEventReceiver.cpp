/*
 * Keeps an entity's name in step with the server's name map and fires named remote events with
 * arguments. The name lives in a per-entity slot added by doRegister, and changes to it go through
 * setEntityName so that slot and map agree. A trigger finds its remote events by name, fills their
 * parameter slots and then fires their source. The remote events belong to the module, so the
 * entities of the class share them.
 */
#include "remote/RemoteEventReceiver.h"

#include "entity/Entity.h"
#include "event/EventSource.h"
#include "event/ForeignParams.h"
#include "property/ItemAccess.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"

namespace QelGame {

using property_detail::addDefaultItem;
using property_detail::readItem;
using property_detail::writeItem;

RemoteEvent::RemoteEvent(RemoteEventReceiver* receiver, const CQelString& name)
    : m_name(name), m_receiver(receiver), m_source(new EventSource(receiver->getEntityClass(), receiver))
{
}

RemoteEvent::~RemoteEvent() = default;

void RemoteEvent::addParam(BaseParam* param)
{
    if (!param)
        return;
    // m_owned deletes the slot, m_slots is the plain list handed to deliverForeignParams. Both
    // grow together, and the order of the calls is the order of the slots.
    m_owned.emplace_back(param);
    m_slots.push_back(param);
}

void RemoteEvent::trigger(EntityInterface* entity, Entity* other, CRemoteEventContainer* params)
{
    // The slots are filled before the source fires, so that events bound to them see this call's
    // arguments. They belong to the remote event and not to the entity, so the next trigger
    // overwrites them.
    if (deliverForeignParams(params, m_slots))
        m_source->sendEventsTo(entity, other);
}

RemoteEventReceiver::RemoteEventReceiver(EntityClass* owner) : EntityModulContainer(owner) {}

RemoteEventReceiver::~RemoteEventReceiver() = default;

RemoteEvent* RemoteEventReceiver::addRemoteEvent(const CQelString& name)
{
    m_events.push_back(std::make_unique<RemoteEvent>(this, name));
    RemoteEvent* event = m_events.back().get();
    m_byName.emplace(name, event);
    return event;
}

RemoteEvent* RemoteEventReceiver::findRemoteEvent(const CQelString& name)
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

void RemoteEventReceiver::triggerEventSimple(EntityInterface* entity, const CQelString& name)
{
    for (size_t i = 0; i < m_events.size(); ++i)
        if (m_events[i]->getName() == name) {
            // Fires the source directly, without passing arguments to the slots or comparing their
            // count.
            m_events[i]->getEventSource()->sendEventsTo(entity, entity);
            return;
        }
}

void RemoteEventReceiver::triggerEvent(EntityInterface* entity, const CQelString& name,
                                       CRemoteEventContainer* params)
{
    // Going by index and reading the size again each round keeps the loop valid if a remote event
    // is added while one fires.
    for (size_t i = 0; i < m_events.size(); ++i)
        if (m_events[i]->getName() == name)
            m_events[i]->trigger(entity, entity, params);
}

CQelString RemoteEventReceiver::getEntityName(EntityInterface* entity)
{
    return readItem(entity, m_nameSlot, CQelString());
}

void RemoteEventReceiver::setEntityName(EntityInterface* entity, const CQelString& name)
{
    const CQelString old = getEntityName(entity);
    // An empty old name does not stop here, even when the new one is empty too; then the slot is
    // written and the map is left alone.
    if (!old.isEmpty() && old == name)
        return;
    ServerCore* server = entity ? entity->getServer() : nullptr;
    if (server && !old.isEmpty())
        server->removeEntityName(old, entity);
    writeItem(entity, m_nameSlot, name);
    if (server && !name.isEmpty())
        server->addEntityName(name, entity);
}

void RemoteEventReceiver::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    addDefaultItem(stateDescription, m_nameSlot, getName() + u"entityname", CQelString());
}

void RemoteEventReceiver::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    CQelString name;
    // An entity from no map keeps its slot as it is, and nothing is entered for it here.
    if (!readMapGroupProperty(entity, CQelString(u"name"), name))
        return;
    // A name kept from a save is entered again: the server's map starts
    // empty. One still entered is taken out first.
    const CQelString old = getEntityName(entity);
    if (!old.isEmpty() && entity->getServer())
        entity->getServer()->removeEntityName(old, entity);
    // Without clearing the slot, a kept name "door1" equal to the map's "door1" would make
    // setEntityName return early, and the entity would never be entered. The empty slot also
    // spares a second removal.
    writeItem(entity, m_nameSlot, CQelString());
    setEntityName(entity, name);
}

void RemoteEventReceiver::destroyEntity(EntityInterface* entity)
{
    // Runs before the container's part, while the name slot still holds the name under which the
    // entity has to be taken out.
    setEntityName(entity, CQelString());
    EntityModulContainer::destroyEntity(entity);
}

bool readMapGroupProperty(Entity* entity, const CQelString& name, CQelString& text)
{
    CQelOB* group = entity ? entity->getNetGroup() : nullptr;
    if (!group)
        return false;
    ServerCore* server = entity->getServer();
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    // A group without a reachable net system still returns true, with an empty text.
    text = net ? net->getNetGroupProperty(group, name, CQelString()) : CQelString();
    return true;
}

} // namespace QelGame
