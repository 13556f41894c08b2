/*
 * Sets the moved instance's position first, then asks the net system for the voxel area there.
 */
#include "logic/TeleportModul.h"

#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_TeleportModul_teleport);

void TeleportModul::teleport(EntityInterface* entity, Entity* moved)
{
    auto* instance = dynamic_cast<EntityInstance*>(moved);
    GameEntity* cls = instance ? instance->getGameEntityClass() : nullptr;
    if (!cls || !cls->getMovement())
        return;
    instance->ei_setPosition(getPositionInputValue(entity));
    ServerCore* server = entity ? entity->getServer() : nullptr;
    // The box is read after the move, so it is the one at the destination. Without a net system
    // the entity has still moved.
    if (NetSystem* net = server ? server->getNetSystem() : nullptr)
        net->loadVoxelArea(instance->ei_getTransformedBox(), loadAtOnce);
}

} // namespace QelGame
