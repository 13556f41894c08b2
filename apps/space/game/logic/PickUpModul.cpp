/*
 * Collects the entities in reach into a list each tick, then passes them one by one to the
 * use-item module.
 */
#include "logic/PickUpModul.h"

#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "server/ServerCore.h"
#include "useitem/UseItemModul.h"

namespace QelGame {

void PickUpModul::think(EntityInterface* entity, double seconds)
{
    EntityModulContainer::think(entity, seconds);
    ServerCore* server = entity ? entity->getServer() : nullptr;
    // The query is made on the entity's own server, so a null entity stops here, though the base
    // tick has already run.
    if (!m_useItem || !server)
        return;
    std::vector<Entity*> found;
    server->appendEntitiesInSphere(entity, false, entity->ei_getPosition(), m_radius, m_group, &found);
    // Held while they are handed on: taking one may end another.
    std::vector<qel_refptr<Entity>> held(found.begin(), found.end());
    for (Entity* item : found)
        m_useItem->pickUpEntity(entity, item);
}

} // namespace QelGame
