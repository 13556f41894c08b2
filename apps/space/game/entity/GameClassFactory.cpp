/*
 * Supplies the entity module store with game-specific objects: GameEntity classes, their movement
 * module and EntityInstance entities. A static initialiser calls install(), which hands the single
 * factory to the store. Callers pass plain EntityClass pointers, so the movement methods first
 * test for a GameEntity.
 */
#include "entity/GameClassFactory.h"

#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "movement/NoneMovementModul.h"
#include "store/GeneralStore.h"

namespace QelGame {

GameClassFactory* GameClassFactory::getInstance()
{
    // Built on first use, so the start-up install gets a finished factory whatever order static
    // objects are initialised in.
    static GameClassFactory factory;
    return &factory;
}

void GameClassFactory::install()
{
    EntityGeneralStore::getInstance()->setClassFactory(getInstance());
}

EntityClass* GameClassFactory::createEntityClass(ServerCore* server)
{
    return new GameEntity(server);
}

EntityModul* GameClassFactory::getMovement(EntityClass* entityClass)
{
    auto* game = dynamic_cast<GameEntity*>(entityClass);
    return game ? game->getMovement() : nullptr;
}

void GameClassFactory::setDefaultMovement(EntityClass* entityClass)
{
    auto* game = dynamic_cast<GameEntity*>(entityClass);
    // A movement module already in the slot is kept; setMovement would otherwise replace it.
    if (!game || game->getMovement())
        return;
    // Unnamed: the slot names it "default_movement".
    game->setMovement(new NoneMovementModul(game));
}

Entity* GameClassFactory::createEntity(ServerCore* server, EntityClass* entityClass)
{
    return new EntityInstance(server, entityClass);
}

namespace {
// Installed with the game library's other start-up registrations.
const bool installedAtStart = (GameClassFactory::install(), true);
} // namespace

} // namespace QelGame
