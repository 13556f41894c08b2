#include "remote/RemoteEventSender.h"

#include <algorithm>

#include "core/Log.h"
#include "entity/EntityClass.h"
#include "entity/EntitySlot.h"
#include "event/EventSource.h"
#include "event/FrameworkEvents.h"
#include "io/ReferenceItem.h"
#include "remote/ParsedEventData.h"
#include "remote/RemoteEventReceiver.h"
#include "server/ServerCore.h"
#include "text/TextConvert.h"

namespace QelGame {

RemoteEventSender::RemoteEventSender(EntityClass* owner) : EntityModulContainer(owner) {}

RemoteEventSender::~RemoteEventSender() = default;

void RemoteEventSender::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    if (!stateDescription || m_commandSlot)
        return;
    m_commandSlot = static_cast<CDefaultItem<CQelString>*>(
        stateDescription->addItem(new CDefaultItem<CQelString>(getName() + u"_event", 0, CQelString())));
    m_parsedSlot = static_cast<CReferenceItemNoSave<ParsedEventData>*>(
        stateDescription->addItem(new CReferenceItemNoSave<ParsedEventData>(getName() + u"_eventtemp", 0)));
}

void RemoteEventSender::create(EntityInterface* entity)
{
    EntityModulContainer::create(entity);
    CQelString text;
    if (readMapGroupProperty(entity, getName(), text))
        setCommand(entity, text);
}

void RemoteEventSender::destroy(EntityInterface* entity)
{
    EntityModulContainer::destroy(entity);
    CNode* node = entity ? entity->getNode() : nullptr;
    if (nodeHolds(node, m_parsedSlot))
        m_parsedSlot->set(node, nullptr);
}

CQelString RemoteEventSender::getCommand(EntityInterface* entity)
{
    return readEntitySlot(entity, m_commandSlot);
}

void RemoteEventSender::setCommand(EntityInterface* entity, const CQelString& text)
{
    writeEntitySlot(entity, m_commandSlot, text);
    CNode* node = entity ? entity->getNode() : nullptr;
    if (nodeHolds(node, m_parsedSlot))
        m_parsedSlot->set(node, nullptr);
}

ParsedEventData* RemoteEventSender::getParsedCommands(EntityInterface* entity)
{
    CNode* node = entity ? entity->getNode() : nullptr;
    if (!nodeHolds(node, m_parsedSlot))
        return nullptr;
    if (!m_parsedSlot->get(node))
        m_parsedSlot->set(node, new ParsedEventData(getCommand(entity)));
    return m_parsedSlot->get(node);
}

void RemoteEventSender::sendEvent(EntityInterface* entity)
{
    qel_refptr<ParsedEventData> commands(getParsedCommands(entity));
    if (!commands || commands->hasError())
        return;
    ServerCore* server = entity->getServer();
    if (!server)
        return;
    if (std::find(m_sending.begin(), m_sending.end(), entity) != m_sending.end()) {
        qelLogLine("Remote commands of " + toUtf8(getUniqueName()) + " come back to their entity; not sent again");
        return;
    }
    m_sending.push_back(entity);
    for (int i = 0; i < commands->getCommandCount(); ++i) {
        ParsedCommand* command = commands->getCommand(i);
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
        if (command->getDelay() != 0)
            event->sendToModulDelayed(entity, target, receiver, command->getDelay());
        else
            event->sendToModul(entity, target, receiver);
    }
    m_sending.erase(std::find(m_sending.begin(), m_sending.end(), entity));
}

} // namespace QelGame
