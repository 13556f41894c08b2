// A map on the game's server built with its classes: entities placed from
// map groups (class name, position, properties such as "name", per-entity
// values and remote-event commands), a caller that sends remote-event
// commands as a map entity does, a probe entity "probe" that records the
// remote events "hit", "on" and "off" it receives, and walkers of the group
// "Monster" with a world object that can touch trigger volumes (found by
// their "name").
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "entity/EntityInstance.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "math/Vector.h"
#include "movement/NoneMovementModul.h"
#include "movement/SolidMovementModul.h"
#include "remote/RemoteEventReceiver.h"
#include "remote/RemoteEventSender.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

namespace gametest {

using MapProperties = std::map<CQelString, CQelString>;

struct MapWorld : NetHolder {
    MapWorld()
        : server(std::make_unique<QelGame::Server>(net.get(), nullptr, QelGame::Server::Content::classes))
    {
        QelGame::GameClassFactory::install();
        // The probe: remote events "hit", "on" and "off", recorded.
        probeClass = helperClass(u"Probe", nullptr);
        auto* receiver = new QelGame::RemoteEventReceiver(probeClass);
        probeClass->setRemoteReceiver(receiver);
        for (const char16_t* name : {u"hit", u"on", u"off"})
            log.watch(receiver->addRemoteEvent(CQelString(name, false))->getEventSource(), receiver,
                      toUtf8(CQelString(name, false)));
        // The caller: one sender "send" whose commands the test sets.
        callerClass = helperClass(u"Caller", nullptr);
        callerSender = new QelGame::RemoteEventSender(callerClass);
        callerSender->setName(CQelString(u"send"));
        callerClass->registerModul(callerSender);
        walkerClass = new QelGame::GameEntity(server.get(), CQelString(u"Walker"),
                                              server->getClassGroup(QelGame::Server::groupMonster));
        walkerClass->setMovement(new QelGame::NoneMovementModul(walkerClass));
        // A receiver, so that a walker placed with a "name" is found by it.
        walkerClass->setRemoteReceiver(new QelGame::RemoteEventReceiver(walkerClass));
        for (QelGame::GameEntity* cls : {probeClass, callerClass, walkerClass}) {
            cls->compile();
            server->getEntityFactory()->addEntityClass(cls->getEntityName(), cls->getEntityName(), cls);
        }
        probe = place(u"Probe", {{u"name", u"probe"}});
        caller = place(u"Caller", {});
    }
    ~MapWorld()
    {
        server.reset();
    }

    // An entity of the class name placed from a new map group with the
    // properties; in the world (null when the class is unknown).
    QelGame::EntityInstance* place(const char16_t* className, const MapProperties& properties,
                                   const CVector3& position = CVector3(0, 0, 0))
    {
        groups.push_back(std::make_unique<entitytest::RecordingNetGroup>());
        entitytest::RecordingNetGroup* group = groups.back().get();
        group->className = CQelString(className, false);
        group->properties = properties;
        group->position = position;
        return static_cast<QelGame::EntityInstance*>(server->createEntityFromNetGroup(group));
    }
    QelGame::EntityInstance* walker(const CVector3& position = CVector3(0, 0, 0))
    {
        return place(u"Walker", {}, position);
    }
    // Sends the commands ("target.event", "target.event(1)", joined by '|')
    // as a map entity does.
    void send(const char16_t* commands)
    {
        callerSender->setCommand(caller, CQelString(commands, false));
        callerSender->sendEvent(caller);
    }
    // The remote events the probe received, in order.
    std::vector<std::string> heard() const { return log.names(); }
    int heardCount(const std::string& event) const
    {
        int count = 0;
        for (const std::string& name : log.names())
            count += name == event;
        return count;
    }
    void clearHeard() { log.firings.clear(); }
    entitytest::RecordingNetEntity* netOf(QelGame::Entity* entity) const
    {
        return static_cast<entitytest::RecordingNetEntity*>(entity->getEntity());
    }
    // The class registered under the name, as a game entity class.
    QelGame::GameEntity* mapClass(const char16_t* name) const
    {
        return QelGame::asGameEntity(server->getEntityFactory()->findEntityClass(CQelString(name, false)));
    }
    void tick(double seconds) { server->think(seconds); }
    // The state of the entity's two-position movement (at or moving to its
    // source or destination).
    int movementState(QelGame::Entity* entity) const
    {
        auto* movement = dynamic_cast<QelGame::SolidMovementModul*>(QelGame::gameClassOf(entity)->getMovement());
        return movement ? movement->getMovementState(entity) : -1;
    }
    // The world object reaches the place; a tick lets the movement see it.
    void arriveAt(QelGame::Entity* entity, const CVector3& at)
    {
        netOf(entity)->position = at;
        tick(0.1);
    }

    std::unique_ptr<QelGame::Server> server;
    std::vector<std::unique_ptr<entitytest::RecordingNetGroup>> groups;
    FiringLog log;
    QelGame::GameEntity* probeClass = nullptr;
    QelGame::GameEntity* callerClass = nullptr;
    QelGame::GameEntity* walkerClass = nullptr;
    QelGame::RemoteEventSender* callerSender = nullptr;
    QelGame::EntityInstance* probe = nullptr;
    QelGame::EntityInstance* caller = nullptr;

private:
    QelGame::GameEntity* helperClass(const char16_t* name, QelGame::GameClassDescription* group)
    {
        auto* cls = new QelGame::GameEntity(server.get(), CQelString(name, false), group);
        cls->setMovement(new QelGame::NoneMovementModul(cls));
        cls->setNeedEntity(false);
        return cls;
    }
};

} // namespace gametest
