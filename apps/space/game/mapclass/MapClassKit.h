// What the map class builders share beyond the plain wiring: a new class
// of a group under its name, the "Info" form of it, the remote receiver in
// its slot and the lock events of buttons and doors.
#pragma once

#include "server/Server.h"
#include "text/QelString.h"

namespace QelGame {

class EntitySource;
class FirstPersonGameRules;
class GameBoolProperty;
class GameEntity;
class RemoteEventReceiver;

// A game entity class of the server's group, named.
GameEntity* newMapClass(Server* server, const CQelString& name, Server::ClassGroup group);
// An invisible logic class: group "Info", not saved, standing still,
// without a world object.
GameEntity* newInfoClass(Server* server, const CQelString& name);
// A static model and first-person rules in their slots; answers the rules.
FirstPersonGameRules* addModelAndRules(GameEntity* cls);
// A new remote receiver in the class's slot.
RemoteEventReceiver* addReceiver(GameEntity* cls);
// A named entity reference with its public name, registered.
EntitySource* entityReference(GameEntity* cls, const char16_t* name, const char16_t* publicName);
// "lock", "unlock" and "swaplock" set, clear and flip the flag.
void wireLockEvents(RemoteEventReceiver* receiver, GameBoolProperty* locked);

} // namespace QelGame
