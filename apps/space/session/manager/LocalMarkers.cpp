// The manager's markers: the store does the keeping; an entity marker's
// entity gets one follower that tells the store when it moves or goes.
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"

namespace QelGame {

void LocalEntityManager::addMarker(const NetMarkerInfo& info, NetEntity* attachTo)
{
    // Only the manager's own entities carry markers.
    auto* entity = dynamic_cast<LocalEntity*>(attachTo);
    if (!m_markers.addMarker(info, entity) || !entity)
        return;
    auto& follower = m_markerFollowers[entity];
    if (!follower) {
        follower = std::make_unique<MarkerFollower>(this);
        entity->addMarker(follower.get());
    }
}

void LocalEntityManager::MarkerFollower::entityMoved(LocalEntity* entity)
{
    m_manager->m_markers.entityMoved(entity);
}

void LocalEntityManager::MarkerFollower::entityGone(LocalEntity* entity)
{
    m_manager->m_markers.entityGone(entity);
    // Last: this follower ends here.
    m_manager->m_markerFollowers.erase(entity);
}

} // namespace QelGame
