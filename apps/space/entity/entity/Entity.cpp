#include "entity/Entity.h"

#include "entity/EntityClass.h"
#include "event/EventDeliver.h"
#include "io/NodeItem.h"
#include "server/ServerCore.h"

namespace QelGame {

Entity::Entity(ServerCore* server) : m_server(server)
{
    if (m_server)
        m_code = m_server->getEntityCodeManager()->addEntity(this);
}

Entity::~Entity()
{
    if (m_server) {
        if (EventDeliver* queue = m_server->getEventDeliver())
            queue->removeForEntity(this);
        m_server->removeFromWorld(this);
        m_server->getEntityCodeManager()->removeEntity(m_code, this);
    }
    delete m_node;
}

void Entity::setEntity(EntityClass* entityClass)
{
    delete m_node;
    m_node = nullptr;
    m_class = entityClass;
    if (m_class)
        m_node = new CNode(m_class->getStateDescription());
}

void Entity::setEntityState(TEntityState state)
{
    if (state == m_state)
        return;
    const bool wasInWorld = m_state == esWorld;
    m_state = state;
    auto* self = static_cast<EntityInterface*>(this);
    if (wasInWorld) {
        if (m_server)
            m_server->removeFromWorld(this);
        if (m_class)
            m_class->destroyEntity(self);
    } else if (state == esWorld) {
        if (m_server)
            m_server->addToWorld(this);
        if (m_class)
            m_class->createEntity(self);
    }
}

CVector3 Entity::getPosition()
{
    return CVector3(0, 0, 0);
}

void Entity::receiveEvent(Entity* sender, Event* event)
{
    if (m_class)
        m_class->receiveEvent(static_cast<EntityInterface*>(this), sender, event);
}

SCode EntityCodeManager::addEntity(Entity* entity)
{
    SCode code = createCode();
    while (m_entities.count(code))
        code = createCode();
    m_entities.emplace(code, entity);
    return code;
}

void EntityCodeManager::removeEntity(const SCode& code, Entity* entity)
{
    auto it = m_entities.find(code);
    if (it != m_entities.end() && it->second == entity)
        m_entities.erase(it);
}

Entity* EntityCodeManager::findEntity(const SCode& code) const
{
    auto it = m_entities.find(code);
    return it == m_entities.end() ? nullptr : it->second;
}

} // namespace QelGame
