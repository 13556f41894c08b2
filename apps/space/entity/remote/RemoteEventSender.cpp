/*
 * Sends the commands written in an entity's text to the remote event receivers of other entities.
 * The text sits in one per-entity slot and its parsed form in a second, which is filled at the
 * first use and emptied whenever the text changes. sendEvent walks the parsed commands, looks up
 * each target by name and sends it a trigger event. The module serves all entities of its class,
 * so m_sending records which of them are in the middle of a send.
 */
#include "remote/RemoteEventSender.h"

#include <algorithm>

#include "core/Log.h"
#include "entity/EntityClass.h"
#include "entity/GameEntityEditor.h"
#include "event/EventSource.h"
#include "event/FrameworkEvents.h"
#include "io/ReferenceItem.h"
#include "property/ItemAccess.h"
#include "remote/ParsedEventData.h"
#include "remote/RemoteEventReceiver.h"
#include "server/ServerCore.h"
#include "text/TextConvert.h"

namespace QelGame {

using property_detail::addDefaultItem;
using property_detail::holds;
using property_detail::readItem;
using property_detail::writeItem;

RemoteEventSender::RemoteEventSender(EntityClass* owner) : EntityProperty(owner) {}

RemoteEventSender::~RemoteEventSender() = default;

void RemoteEventSender::doRegister(CNodeDescription* stateDescription)
{
    EntityProperty::doRegister(stateDescription);
    // m_commandSlot stands for both slots: once it is set, a further registration adds neither
    // again.
    if (!stateDescription || m_commandSlot)
        return;
    addDefaultItem(stateDescription, m_commandSlot, getName() + u"_event", CQelString());
    m_parsedSlot = static_cast<CReferenceItemNoSave<ParsedEventData>*>(
        stateDescription->addItem(new CReferenceItemNoSave<ParsedEventData>(getName() + u"_eventtemp", 0)));
}

void RemoteEventSender::registerProperty()
{
    EntityClass* owner = getEntityClass();
    if (GameEntityEditor* editor = owner ? owner->getEditor() : nullptr)
        editor->declare(getName(), CQelString(u"event ") + getName() + u";\n");
}

void RemoteEventSender::create(EntityInterface* entity)
{
    EntityProperty::create(entity);
    CQelString text;
    // For an entity from no map the command text stays as it is.
    if (readMapGroupProperty(entity, getName(), text))
        setCommand(entity, text);
}

void RemoteEventSender::destroy(EntityInterface* entity)
{
    EntityProperty::destroy(entity);
    if (holds(entity, m_parsedSlot))
        m_parsedSlot->set(entity->getNode(), nullptr);
}

CQelString RemoteEventSender::getCommand(EntityInterface* entity)
{
    return readItem(entity, m_commandSlot, CQelString());
}

void RemoteEventSender::setCommand(EntityInterface* entity, const CQelString& text)
{
    writeItem(entity, m_commandSlot, text);
    // The parsed form belongs to the old text; left in place, it would go on being sent.
    if (holds(entity, m_parsedSlot))
        m_parsedSlot->set(entity->getNode(), nullptr);
}

ParsedEventData* RemoteEventSender::getParsedCommands(EntityInterface* entity)
{
    if (!holds(entity, m_parsedSlot))
        return nullptr;
    CNode* node = entity->getNode();
    // A text that does not parse is kept too, as an object with hasError set, so it is not parsed
    // again at every send.
    if (!m_parsedSlot->get(node))
        m_parsedSlot->set(node, new ParsedEventData(getCommand(entity)));
    return m_parsedSlot->get(node);
}

void RemoteEventSender::sendEvent(EntityInterface* entity)
{
    // Holds its own reference: if a receiver calls setCommand on this entity during the loop, the
    // slot lets go of the commands while they are still being walked.
    qel_refptr<ParsedEventData> commands(getParsedCommands(entity));
    if (!commands || commands->hasError())
        return;
    ServerCore* server = entity->getServer();
    if (!server)
        return;
    // If A's command triggers B without delay and B's command triggers A again, the second call
    // for A finds A listed and stops, where it would otherwise recurse without end. Other entities
    // of the class can still send in the meantime.
    if (std::find(m_sending.begin(), m_sending.end(), entity) != m_sending.end()) {
        qelLogLine("Remote commands of " + toUtf8(getUniqueName()) + " come back to their entity; not sent again");
        return;
    }
    m_sending.push_back(entity);
    // Leaves the list however the sends end.
    struct Sending {
        std::vector<Entity*>& list;
        Entity* entity;
        // The check above admits an entity only once, so the search finds exactly the entry made
        // by this call.
        ~Sending() { list.erase(std::find(list.begin(), list.end(), entity)); }
    } sending{m_sending, entity};
    for (int i = 0; i < commands->getCommandCount(); ++i) {
        ParsedCommand* command = commands->getCommand(i);
        // The name is looked up at every send, so a target that was entered or renamed after the
        // parse is found under its present name.
        auto* target = dynamic_cast<EntityInterface*>(server->findEntityByName(command->getEntityName()));
        EntityClass* targetClass = target ? target->getEntityClass() : nullptr;
        if (!targetClass || !targetClass->isGameEntity())
            continue;
        EntityModul* receiver = targetClass->getStandardModul(EventSource::tkRemoteReceiver);
        if (!receiver)
            continue;
        qel_refptr<Event_RemoteEventReceiver_triggerEvent> event(new Event_RemoteEventReceiver_triggerEvent());
        event->name = command->getEventName();
        event->paramlist = command->getParams();
        // A command ending in "+ 2.5" goes out with a delay of 2.5; one without a delay has 0 and
        // is sent within this loop.
        if (command->getDelay() != 0)
            event->sendToModulDelayed(entity, target, receiver, command->getDelay());
        else
            event->sendToModul(entity, target, receiver);
    }
}

} // namespace QelGame
