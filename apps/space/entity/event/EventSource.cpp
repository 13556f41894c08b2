/*
 * Sends a list of events on request, each at once or after a delay, to a module, to another entity
 * or to a standard module of that entity. The addEvent functions append the entries; doRegister
 * gives those with a reload time a slot in the state description, so that the reload is kept in
 * each entity's node and not in the source. sendEventsTo walks the entries in order, checks the
 * reload, has the creator make the event and sends it.
 */
#include "event/EventSource.h"

#include <cmath>

#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/Event.h"
#include "io/NodeItem.h"
#include "property/ItemAccess.h"
#include "server/ServerCore.h"

namespace QelGame {

EventSource::EventSource(EntityClass* owner, EntityModulContainer* container) : EntityModul(owner)
{
    if (container)
        container->registerModul(this);
}

EventSource::~EventSource() = default;

void EventSource::doRegister(CNodeDescription* stateDescription)
{
    EntityModul::doRegister(stateDescription);
    if (!stateDescription)
        return;
    for (OneEvent& entry : m_events)
        if (entry.reloadTime > 0 && !entry.reloadSlot)
            entry.reloadSlot = static_cast<CDefaultItem<double>*>(
                stateDescription->addItem(new CDefaultItem<double>(getName() + u"reloadTime", 0, 0.0)));
}

void EventSource::afterLoad(EntityInterface* entity)
{
    EntityModul::afterLoad(entity);
    if (!entity)
        return;
    // The slot holds an absolute game time, so it has to move with the clock after a load: 130
    // with a shift of -100 becomes 30.
    const double shift = entity->getLoadTimeShift();
    for (OneEvent& entry : m_events)
        if (nodeHoldsItem(entity->getNode(), entry.reloadSlot))
            entry.reloadSlot->set(entity->getNode(), entry.reloadSlot->get(entity->getNode()) + shift);
}

void EventSource::addEventToModul(EntityModul* modul, EventCreator* creator, double delay, double reloadTime)
{
    OneEvent& entry = m_events.emplace_back();
    entry.targetModul = modul;
    entry.creator = creator;
    entry.delay = delay;
    entry.reloadTime = reloadTime;
}

void EventSource::addEventWithDelaySource(EntityModul* modul, EventCreator* creator, IValue<float>* delaySource,
                                          double reloadTime)
{
    addEventToModul(modul, creator, 0.0, reloadTime);
    m_events.back().delaySource = delaySource;
}

void EventSource::addEventToTarget(int kind, EventCreator* creator, double delay, double reloadTime)
{
    // No target module is given, since the kind selects the target; an entry added here with kind
    // tkModul would send nothing.
    addEventToModul(nullptr, creator, delay, reloadTime);
    m_events.back().kind = kind;
}

void EventSource::sendEventsToHolderOf(EntityInterface* entity)
{
    Entity* holder = entity ? entity->getInventoryParent() : nullptr;
    // An entity without an inventory parent counts as its own holder, so the events meant for the
    // holder go to itself.
    sendEventsTo(entity, holder ? holder : entity);
}

bool EventSource::passReloadSlot(OneEvent& entry, EntityInterface* entity)
{
    // Without an entity, or without the slot in its node, there is no time to wait for and the
    // entry passes.
    if (!entity || !nodeHoldsItem(entity->getNode(), entry.reloadSlot))
        return true;
    ServerCore* server = entity->getServer();
    const double now = server ? server->getGameTime() : 0.0;
    if (now < entry.reloadSlot->get(entity->getNode()))
        return false;
    // With a reload time of 5, passing at 100 writes 105: the entry is held back at 104 and passes
    // again at 105. The reload starts here, whether or not the caller then sends an event.
    entry.reloadSlot->set(entity->getNode(), now + entry.reloadTime);
    return true;
}

void EventSource::sendEventsTo(EntityInterface* entity, Entity* other)
{
    // The size is read again on each turn, so entries appended while an event runs are reached in
    // the same pass.
    for (size_t i = 0; i < m_events.size(); ++i) {
        // What an event does may connect more to this source and so move
        // the entries: the entry is read before anything is called.
        OneEvent& entry = m_events[i];
        if (!entry.creator || !passReload(entry, entity))
            continue;
        EventCreator* const creator = entry.creator.get();
        const int kind = entry.kind;
        EntityModul* const targetModul = entry.targetModul;
        IValue<float>* const delaySource = entry.delaySource;
        const double delay = entry.delay;
        if (kind == tkModul) {
            if (!targetModul)
                continue;
            qel_refptr<Event> event(creator->createEvent(entity));
            const double d = delaySource ? delaySource->getValue(entity) : delay;
            // A negative or not-a-number delay from a source drops the event;
            // a fixed delay that is no number never reaches the queue either.
            if (!event || std::isnan(d) || (delaySource && d < 0))
                continue;
            // With delay 0 the event runs here, before the next entry is looked at, and the entity
            // is both sender and destination.
            if (d == 0)
                event->callDirect(entity, entity, targetModul);
            else
                event->sendToModulDelayed(entity, entity, targetModul, d);
            continue;
        }
        if (kind == tkEntity) {
            if (!other)
                continue;
            qel_refptr<Event> event(creator->createEvent(entity));
            if (!event || std::isnan(delay))
                continue;
            if (delay == 0)
                event->sendToEntity(entity, other);
            else
                event->sendToEntityDelayed(entity, other, delay);
            continue;
        }
        // A standard module of the other entity: without a game entity as
        // the other, the pass ends.
        EntityClass* otherClass = other ? other->getEntityClass() : nullptr;
        // This leaves the loop instead of skipping one entry, so later entries of whatever kind
        // are not sent either and the order of adding matters.
        if (!otherClass || !otherClass->isGameEntity())
            return;
        if (kind < tkModel || kind > tkHUDManager)
            continue;
        EntityModul* target = otherClass->getStandardModul(kind);
        if (!target)
            continue;
        qel_refptr<Event> event(creator->createEvent(entity));
        if (!event || std::isnan(delay))
            continue;
        if (delay == 0)
            event->sendToModul(entity, other, target);
        else
            event->sendToModulDelayed(entity, other, target, delay);
    }
}

} // namespace QelGame
