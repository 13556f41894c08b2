/*
 * Puts the recurring first parts into a map class and answers the piece the caller goes on wiring,
 * so a builder makes the class first, then its model, rules and receiver, and last the events
 * between them.
 */
#include "mapclass/MapClassKit.h"

#include "entity/GameEntity.h"
#include "mapclass/MapWiring.h"
#include "model/StaticModel.h"
#include "property/EntitySource.h"
#include "property/GameBoolPropertyEvents.h"
#include "rules/FirstPersonGameRules.h"

namespace QelGame {

using namespace mapwiring;

GameEntity* newMapClass(Server* server, const CQelString& name, Server::ClassGroup group)
{
    auto* cls = new GameEntity(server, CQelString(), server->getClassGroup(group));
    cls->setEntityName(name);
    return cls;
}

GameEntity* newInfoClass(Server* server, const CQelString& name)
{
    // The cast is unchecked: it relies on createInfoEntity building a GameEntity.
    return static_cast<GameEntity*>(server->createInfoEntity(name));
}

FirstPersonGameRules* addModelAndRules(GameEntity* cls)
{
    cls->setModel(new StaticModel(cls));
    auto* rules = new FirstPersonGameRules(cls);
    cls->setGameRules(rules);
    return rules;
}

RemoteEventReceiver* addReceiver(GameEntity* cls)
{
    // Meant to be called once per class, since there is one slot; later remote events go onto the
    // receiver answered here, as wireLockEvents does with its three.
    auto* receiver = new RemoteEventReceiver(cls);
    cls->setRemoteReceiver(receiver);
    return receiver;
}

EntitySource* entityReference(GameEntity* cls, const char16_t* name, const char16_t* publicName)
{
    auto* source = add<EntitySource>(cls, name);
    source->setPropertyName(CQelString(publicName, false));
    return source;
}

void wireLockEvents(RemoteEventReceiver* receiver, GameBoolProperty* locked)
{
    connect<Event_GameBoolProperty_setTrue>(remoteEvent(receiver, u"lock"), locked);
    connect<Event_GameBoolProperty_setFalse>(remoteEvent(receiver, u"unlock"), locked);
    connect<Event_GameBoolProperty_swap>(remoteEvent(receiver, u"swaplock"), locked);
}

} // namespace QelGame
