/*
 * Spreads a numeric notification from one sender, first through the notify output and then to the
 * listed state machines. Receivers are stored as counted references to their module base, and the
 * list accepts nulls and duplicates. The stored id matters only to triggerNotifyEvent; notify
 * takes its id from the caller.
 */
#include "ai/AIEventSender.h"

#include "ai/StateMachine.h"
#include "entity/Entity.h"
#include "event/EventSource.h"

namespace QelGame {

BaseAIEventSender::BaseAIEventSender(EntityClass* owner)
    : EntityModulContainer(owner), m_notifySource(new NotifySource(owner, this))
{
}

BaseAIEventSender::~BaseAIEventSender()
{
    clearReceivers();
}

void BaseAIEventSender::triggerNotifyEvent(Entity* entity)
{
    notify(entity, m_notifyId);
}

void BaseAIEventSender::notify(Entity* entity, int id)
{
    // Entities that are no interface (none in the world) have nobody to
    // send the output's events to.
    if (auto* target = interfaceOf(entity); target && m_notifySource)
        m_notifySource->fire(target, id);
    // An index walks the list instead of an iterator, because a receiver that adds entries while
    // it is told can make the vector reallocate.
    for (size_t i = 0; i < m_receivers.size(); ++i) {
        // Held while it is told: a receiver may leave the list meanwhile.
        qel_refptr<EntityModul> receiver = m_receivers[i];
        // The cast down holds because addReceiver and insertReceiver, the only ways into the list,
        // take state machines.
        if (receiver)
            static_cast<BaseStateMachine*>(receiver.get())->trigger_notifyEvent(entity, id);
    }
}

void BaseAIEventSender::addReceiver(BaseStateMachine* receiver)
{
    m_receivers.emplace_back(receiver);
}

void BaseAIEventSender::insertReceiver(int index, BaseStateMachine* receiver)
{
    // The count itself is allowed and appends: with two entries 0, 1 and 2 work, 3 does nothing.
    if (index < 0 || index > getReceiverCount())
        return;
    m_receivers.emplace(m_receivers.begin() + index, receiver);
}

void BaseAIEventSender::removeReceiverAt(int index)
{
    if (index < 0 || index >= getReceiverCount())
        return;
    m_receivers.erase(m_receivers.begin() + index);
}

void BaseAIEventSender::removeReceiver(BaseStateMachine* receiver)
{
    // An unlisted machine gives -1, which removeReceiverAt ignores.
    removeReceiverAt(indexOfReceiver(receiver));
}

void BaseAIEventSender::clearReceivers()
{
    // Released in order, each while the rest are still listed.
    for (qel_refptr<EntityModul>& receiver : m_receivers)
        receiver = nullptr;
    m_receivers.clear();
    m_receivers.shrink_to_fit();
}

BaseStateMachine* BaseAIEventSender::getReceiver(int index) const
{
    if (index < 0 || index >= getReceiverCount())
        return nullptr;
    return static_cast<BaseStateMachine*>(m_receivers[static_cast<size_t>(index)].get());
}

int BaseAIEventSender::indexOfReceiver(BaseStateMachine* receiver) const
{
    // Compared as the stored base type; a null argument finds the first null entry.
    EntityModul* wanted = receiver;
    for (size_t i = 0; i < m_receivers.size(); ++i)
        if (m_receivers[i].get() == wanted)
            return static_cast<int>(i);
    return -1;
}

} // namespace QelGame
