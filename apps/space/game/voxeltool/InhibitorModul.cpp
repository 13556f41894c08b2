/*
 * Ties an entity's creation and destruction to the inhibitor registry through one lookup of its
 * server; an entity whose server is not a Server gets only the container's handling.
 */
#include "voxeltool/InhibitorModul.h"

#include "entity/Entity.h"
#include "server/Server.h"

namespace QelGame {

namespace {
Server* gameServerOf(EntityInterface* entity)
{
    return entity ? dynamic_cast<Server*>(entity->getServer()) : nullptr;
}
} // namespace

void InhibitorModul::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    if (Server* server = gameServerOf(entity))
        server->registerInhibitor(entity, this);
}

void InhibitorModul::destroyEntity(EntityInterface* entity)
{
    if (Server* server = gameServerOf(entity))
        server->unregisterInhibitor(entity);
    EntityModulContainer::destroyEntity(entity);
}

} // namespace QelGame
