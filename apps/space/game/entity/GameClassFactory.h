// The game's entity class factory of the module store: entity classes built
// from their stored form are game entity classes, their movement module is
// the one in the movement slot, and a class without one gets a none
// movement module "default_movement"; the server's new entities are
// entity instances. The game library installs it when the
// program starts; install() puts it back after someone else's.
#pragma once

#include "store/EntityClassFactory.h"

namespace QelGame {

class GameClassFactory : public EntityClassFactory {
public:
    // The one factory of the process.
    static GameClassFactory* getInstance();
    // Makes it the store's factory.
    static void install();

    EntityClass* createEntityClass(ServerCore* server) override;
    EntityModul* getMovement(EntityClass* entityClass) override;
    void setDefaultMovement(EntityClass* entityClass) override;
    // An entity instance of the class.
    Entity* createEntity(ServerCore* server, EntityClass* entityClass) override;
};

} // namespace QelGame
