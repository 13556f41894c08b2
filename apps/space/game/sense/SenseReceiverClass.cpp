/*
 * Keeps the set of connections one entity senses and passes their begins and ends to its module;
 * without a module the set is still kept, but no trigger class is accepted.
 */
#include "sense/SenseReceiverClass.h"

#include "entity/Entity.h"

namespace QelGame {

SenseReceiverClass::SenseReceiverClass(SenseReceiverHandlers* modul, Entity* entity)
    : m_modul(modul), m_entity(entity), m_server(entity ? entity->getServer() : nullptr)
{
}

CVector3 SenseReceiverClass::getPosition()
{
    return m_entity ? m_entity->ei_getPosition() : CVector3(0, 0, 0);
}

void SenseReceiverClass::senseBegin(QelGraph::TriggerConnection* connection)
{
    if (!connection)
        return;
    // Entered before the dispatch, so a unit that asks for its connections during the begin
    // already finds this one.
    m_sensed.emplace(connection->getSequence(), connection);
    if (m_modul)
        m_modul->dispatchSenseBegin(m_entity, connection);
}

void SenseReceiverClass::senseEnd(QelGraph::TriggerConnection* connection)
{
    if (!connection)
        return;
    if (m_modul)
        m_modul->dispatchSenseEnd(m_entity, connection);
    // Erased last, so the units still find it during the end.
    m_sensed.erase(connection->getSequence());
}

bool SenseReceiverClass::acceptsTriggerClass(QelGraph::TriggerClass* triggerClass)
{
    return m_modul && m_modul->acceptsTriggerClass(m_entity, triggerClass);
}

} // namespace QelGame
