/*
 * Narrows a modifier's target to instances of game entity classes before modifyGameEntity is
 * asked; a null target fails the cast and is refused.
 */
#include "logic/EntityModifier.h"

#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"

namespace QelGame {

bool EntityModifier::modify_entity(EntityInterface* user, Entity* target, bool testOnly, NetRayResult* hit)
{
    auto* instance = dynamic_cast<EntityInstance*>(target);
    if (!instance || !dynamic_cast<GameEntity*>(instance->getEntityClass()))
        return false;
    return modifyGameEntity(user, target, testOnly, hit);
}

} // namespace QelGame
