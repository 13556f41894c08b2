/*
 * Turns an addition to an inventory into a line on the GUI side and then an event for the entity;
 * each step is skipped on its own when its cast gives null.
 */
#include "hud/HUDInventoryList.h"

#include "event/EventSource.h"
#include "hud/HUDInventoryEvents.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_HUDInventoryList_addItem);

HUDInventoryList::HUDInventoryList(EntityClass* owner, BaseHUD* hudParent)
    : BaseHUD(owner, hudParent), m_eventSource(new EventSource(owner, this))
{
}

void HUDInventoryList::addItem(Entity* owner, const CQelString& className, int count)
{
    if (auto* client = dynamic_cast<HUDInventoryListClient*>(getClientData(owner)))
        client->addLine(className, count);
    if (auto* target = dynamic_cast<EntityInterface*>(owner))
        m_eventSource->sendEvents(target);
}

} // namespace QelGame
