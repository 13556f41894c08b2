// What the module builder needs of the game to turn a stored entity class
// into a live one: the game's entity class kind (with its standard module
// slots) and the movement module of a class that stores none. The game
// installs one factory with EntityGeneralStore::setClassFactory; without one
// the store builds no entity classes from their stored form.
#pragma once

namespace QelGame {

class Entity;
class EntityClass;
class EntityModul;
class ServerCore;

class EntityClassFactory {
public:
    virtual ~EntityClassFactory() = default;
    // A new entity class of the server without a name and without modules;
    // it starts unreferenced. Null when none can be made.
    virtual EntityClass* createEntityClass(ServerCore* server) = 0;
    // The class's movement module, null when it has none.
    virtual EntityModul* getMovement(EntityClass* entityClass) = 0;
    // Gives a class without a movement module the module of an entity that
    // does not move, named "default_movement".
    virtual void setDefaultMovement(EntityClass* entityClass) = 0;
    // A new, unreferenced entity of the class on the server, not yet
    // created; null when the factory makes none (ServerCore::createEntity).
    virtual Entity* createEntity(ServerCore* /*server*/, EntityClass* /*entityClass*/) { return nullptr; }
};

} // namespace QelGame
