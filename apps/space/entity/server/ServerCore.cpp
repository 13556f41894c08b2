#include "server/ServerCore.h"

#include "entity/EntityClass.h"
#include "event/EventDeliver.h"
#include "modul/EntityModulManager.h"

namespace QelGame {

ServerCore* ServerCore::s_instance = nullptr;

ServerCore::ServerCore(NetSystem* netSystem)
    : m_modulManager(new EntityModulManager()), m_eventDeliver(std::make_unique<EventDeliver>(this)),
      m_senseDeliver(std::make_unique<EventDeliver>(this)), m_netSystem(netSystem)
{
    s_instance = this;
}

ServerCore::~ServerCore()
{
    m_destroying = true;
    m_senseDeliver->flush();
    m_senseDeliver.reset();
    m_eventDeliver.reset();
    if (s_instance == this)
        s_instance = nullptr;
}

ServerCore* ServerCore::getInstance()
{
    return s_instance;
}

void ServerCore::think(double seconds)
{
    m_gameTime += seconds;
    m_eventDeliver->deliverDue();
    m_senseDeliver->deliverDue();
    for (size_t i = 0; i < m_world.size(); ++i) {
        Entity* entity = m_world[i];
        if (!entity->isThinkEnabled() || !entity->getEntityClass())
            continue;
        entity->countThink();
        entity->getEntityClass()->think(static_cast<EntityInterface*>(entity), seconds);
    }
}

void ServerCore::addToWorld(Entity* entity)
{
    if (entity->getWorldIndex() >= 0)
        return;
    entity->setWorldIndex(static_cast<int>(m_world.size()));
    m_world.push_back(entity);
}

void ServerCore::removeFromWorld(Entity* entity)
{
    const int index = entity->getWorldIndex();
    if (index < 0 || index >= static_cast<int>(m_world.size()) || m_world[static_cast<size_t>(index)] != entity)
        return;
    // The last entity takes the freed place.
    m_world[static_cast<size_t>(index)] = m_world.back();
    m_world[static_cast<size_t>(index)]->setWorldIndex(index);
    m_world.pop_back();
    entity->setWorldIndex(-1);
}

} // namespace QelGame
