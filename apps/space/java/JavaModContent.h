// What the binding does for mods beyond calling an engine member: the entity
// classes a mod makes.
#pragma once

#include "text/QelString.h"

namespace QelGame {
class CDefaultMonster;
class EntityClass;
class GameEntity;
class Server;
} // namespace QelGame

namespace Orbendal {

// A new game entity class of the server, registered under the name with the
// server's entity factory, so that its entities are made by name and come
// back when a save is read. Throws std::invalid_argument without a server,
// for an empty name and for a name the factory or the server's classes know
// already (nothing is made then).
QelGame::GameEntity* makeModEntityClass(QelGame::Server* server, const CQelString& name);

// A monster class of the description (Server::createDefaultMonster),
// compiled, precached and registered under the description's Name as name
// and editor class name. Throws std::invalid_argument without a server or
// description and for a name makeModEntityClass refuses (nothing is made).
QelGame::GameEntity* makeModMonsterClass(QelGame::Server* server, QelGame::CDefaultMonster* description);

// A class a mod had a server builder make, made known to the entity factory
// under its entity name (unless that name is known already), so that a read
// game finds it. Null, and a server without a factory, do nothing; the int
// form takes the block type ostrel_createBlock answers (below 0: none).
void registerModClass(QelGame::Server* server, QelGame::EntityClass* cls);
void registerModClass(QelGame::Server* server, int blockType);

} // namespace Orbendal
