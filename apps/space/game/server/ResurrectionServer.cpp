/*
 * Keeps the queue of deaths and works it off: addEntity appends an element, and think scans from
 * the front on each tick and acts on the first one it can handle. The list holds its elements by
 * counted references, but an element merely points at its entities, so removeEntity has to be
 * called before an entity is gone. Registering and falling due both use the server's game time.
 */
#include "server/ResurrectionServer.h"

#include <algorithm>

#include "entity/EntityClass.h"
#include "entity/EntityInstance.h"
#include "server/Server.h"

namespace QelGame {

void ResurrectionServer::addEntity(EntityInstance* entity, EntityInstance* source, float /*damage*/,
                                   int damageType, int resurrectionType, double delay)
{
    if (!entity)
        return;
    qel_refptr<ResurrectionElement> element(new ResurrectionElement());
    element->registered = m_server->getGameTime();
    element->due = element->registered + delay;
    element->entity = entity;
    element->source = source;
    element->entityKey = entity;
    element->sourceKey = source;
    element->damageType = damageType;
    element->resurrectionType = resurrectionType;
    m_elements.push_back(element);
}

void ResurrectionServer::removeEntity(Entity* entity)
{
    if (!entity)
        return;
    // An element that think has already emptied is not matched here; a later tick drops it.
    std::erase_if(m_elements, [entity](const qel_refptr<ResurrectionElement>& element) {
        return element->entity && element->entityKey == entity;
    });
    // A killer that goes leaves no dangling pointer behind.
    for (const auto& element : m_elements)
        if (element->source && element->sourceKey == entity) {
            element->source = nullptr;
            element->sourceKey = nullptr;
        }
}

void ResurrectionServer::forget(ResurrectionElement* element)
{
    std::erase_if(m_elements, [element](const qel_refptr<ResurrectionElement>& e) { return e.get() == element; });
}

ResurrectionElement* ResurrectionServer::getElement(int index) const
{
    return index >= 0 && index < getElementCount() ? m_elements[static_cast<size_t>(index)].get() : nullptr;
}

void ResurrectionServer::think(double /*dt*/)
{
    const double now = m_server->getGameTime();
    // Each branch that changes the list or an entity's state returns at once, so the index is not
    // used on a shifted vector.
    for (size_t i = 0; i < m_elements.size(); ++i) {
        // Held while it is handled: the steps below may reach removeEntity.
        qel_refptr<ResurrectionElement> element = m_elements[i];
        // Strictly later: with delay 0, an element registered at time 50 waits until the clock has
        // passed 50.
        if (!(now > element->due))
            continue;
        if (element->resurrectionType == rtResurrect) {
            if (EntityInstance* entity = element->entity) {
                if (EntityClass* cls = entity->getEntityClass())
                    cls->notifyAll(entity, 1, nullptr);
                m_server->findStartPoint(entity, true, 1.2f, 1.2f, false, CVector3(0, 300, 0), true);
            }
            forget(element.get());
            return;
        }
        if (element->resurrectionType != rtRemoveIfNoPlayerNear)
            continue;
        EntityInstance* entity = element->entity;
        if (!entity) {
            forget(element.get());
            return;
        }
        if (entity->getEntityState() == esWorld && entity->getEntity() && m_server->getPlayersCount() > 0 &&
            m_server->getMinPlayerDistance(entity->getPosition()) <= kSeenDistance)
            continue;
        // Cleared before the state change, so a removeEntity reached from setEntityState no longer
        // matches this element.
        element->entity = nullptr;
        element->entityKey = nullptr;
        entity->setEntityState(esNone);
        return;
    }
}

} // namespace QelGame
