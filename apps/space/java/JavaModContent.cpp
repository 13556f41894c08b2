/*
 * Makes entity classes for mods and enters them in the server's entity factory. The two make
 * functions check the server, the description and the name before they build anything and throw on
 * a bad one, while the register functions take a class that exists already and return quietly when
 * there is nothing to enter.
 */
#include "JavaModContent.h"

#include <stdexcept>
#include <string>

#include "entity/GameEntity.h"
#include "monster/DefaultMonster.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "text/TextConvert.h"

namespace Orbendal {

QelGame::GameEntity* makeModEntityClass(QelGame::Server* server, const CQelString& name)
{
    if (!server)
        throw std::invalid_argument("an entity class needs the game's server");
    if (name.isEmpty())
        throw std::invalid_argument("an entity class needs a name");
    QelGame::EntityFactory* factory = server->getEntityFactory();
    // Both the factory's names and the server's own class names count as taken. The test stands
    // before the new, so a refused name leaves no object behind.
    if (factory->isEntity(name) || factory->hasClassName(name) || server->hasEntityClassName(name))
        throw std::invalid_argument("the entity class name " + toUtf8(name) + " is taken");
    auto* made = new QelGame::GameEntity(server, name);
    // Under its name and as the editor class name, like the game's own.
    factory->addEntityClass(name, name, made);
    return made;
}

QelGame::GameEntity* makeModMonsterClass(QelGame::Server* server, QelGame::CDefaultMonster* description)
{
    if (!server)
        throw std::invalid_argument("a monster class needs the game's server");
    if (!description)
        throw std::invalid_argument("a monster class needs a description");
    const CQelString name = description->getName();
    if (name.isEmpty())
        throw std::invalid_argument("a monster class needs a name");
    QelGame::EntityFactory* factory = server->getEntityFactory();
    if (factory->isEntity(name) || factory->hasClassName(name) || server->hasEntityClassName(name))
        throw std::invalid_argument("the entity class name " + toUtf8(name) + " is taken");
    QelGame::GameEntity* made = server->createDefaultMonster(description);
    if (!made)
        throw std::invalid_argument("the monster class could not be built");
    // The class enters the factory after both steps have run, so a lookup by name finds it
    // compiled and precached.
    made->compile();
    made->precache();
    factory->addEntityClass(name, name, made);
    return made;
}

void registerModClass(QelGame::Server* server, QelGame::EntityClass* cls)
{
    if (!server || !cls)
        return;
    QelGame::EntityFactory* factory = server->getEntityFactory();
    const CQelString name = cls->getEntityName();
    // A second call for the same name ends here and the first entry stays.
    if (!factory || name.isEmpty() || factory->isEntity(name))
        return;
    factory->addEntityClass(name, cls);
}

void registerModClass(QelGame::Server* server, int blockType)
{
    // A block type without a class is covered too, as the other form returns on null.
    if (server && blockType >= 0)
        registerModClass(server, server->getBlockEntityClass(blockType));
}

} // namespace Orbendal
