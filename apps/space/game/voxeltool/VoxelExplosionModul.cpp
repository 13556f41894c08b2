#include "voxeltool/VoxelExplosionModul.h"

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "rules/FirstPersonGameRules.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "voxeltool/VoxelExplosionEvents.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_VoxelExplosionModul_explosion);

void VoxelExplosionModul::explosion(EntityInterface* entity)
{
    if (!entity)
        return;
    // The entity may leave the world (and its last holder) below.
    qel_refptr<Entity> keep(entity);
    CVector3 p = getPosition(entity);
    Entity* attacker = getAttacker(entity);
    if (!attacker)
        attacker = entity;
    if (NetEntity* net = entity->getEntity())
        p = net->toWorld(p);

    const float r = getRadius(entity);
    if (r != 0) {
        // A radius that is no number or beyond the blast's reach is refused
        // or cut by the server.
        if (auto* server = dynamic_cast<Server*>(entity->getServer()))
            server->ostrel_detonation(p, r, getPower(entity));
    }

    if (getRemoveEntity(entity))
        Server::setEntityStateNone(entity);
}

} // namespace QelGame
