// The game's server on a recording net system, with game entity classes
// registered in its entity factory and helpers to make entities of them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ModHooks.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "math/Vector.h"
#include "modul/EntityModul.h"
#include "movement/NoneMovementModul.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"

namespace gametest {

// A mod's server part that records its hooks in call order ("init",
// "beforeDestroy", ...); onHook runs after each is recorded.
class RecordingModServer : public Orbendal::CModServer {
public:
    void loadOzeEntities(ReferenceADR*) override { hook("loadOzeEntities"); }
    void loadNormalEntities(ReferenceADR*) override { hook("loadNormalEntities"); }
    void loadGlobalMaterials(ReferenceADR*) override { hook("loadGlobalMaterials"); }
    void loadGenerateEntities(SOstrelDistributionInfo*, ReferenceADR*) override { hook("loadGenerateEntities"); }
    void beforeDestroy(ReferenceADR*) override { hook("beforeDestroy"); }
    void afterDestroy(ReferenceADR*) override { hook("afterDestroy"); }
    void init(ReferenceADR*) override { hook("init"); }
    void insertPlayer(QelGame::NetPlayer*, QelGame::EntityInterface* entity, ReferenceADR*) override
    {
        inserted.push_back(entity);
        hook("insertPlayer");
    }
    std::vector<QelGame::EntityInterface*> inserted;
    void disconnectPlayer(QelGame::NetPlayer* player, QelGame::EntityInterface* entity, ReferenceADR*) override
    {
        disconnected.push_back({player, entity});
        hook("disconnectPlayer");
    }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& h : hooks)
            n += h == name;
        return n;
    }
    struct Disconnect {
        QelGame::NetPlayer* player;
        QelGame::EntityInterface* entity;
    };
    std::vector<std::string> hooks;
    std::vector<Disconnect> disconnected;
    std::function<void(const std::string&)> onHook;

private:
    void hook(const char* name)
    {
        hooks.emplace_back(name);
        if (onHook)
            onHook(name);
    }
};

// A module whose world-object hooks run a callback (the entity leaving or
// entering the world).
class WatchModul : public QelGame::EntityModul {
public:
    explicit WatchModul(QelGame::EntityClass* owner) : EntityModul(owner) {}
    void destroyEntity(QelGame::EntityInterface* entity) override
    {
        if (onLeave)
            onLeave(entity);
    }
    void init(QelGame::EntityInterface* entity) override { ++inits[entity]; }
    std::function<void(QelGame::EntityInterface*)> onLeave;
    std::map<QelGame::EntityInterface*, int> inits;
};

// The server is built after the net system (a base listed first) and goes
// before it.
struct ServerWorld : NetHolder {
    ServerWorld() : server(std::make_unique<QelGame::Server>(net.get(), nullptr))
    {
        QelGame::GameClassFactory::install();
    }
    ~ServerWorld() { server.reset(); }

    // A compiled game entity class of entities that keep their place in
    // their own data (no world object needed), registered under the name
    // (and the editor class name, when given); the server holds it.
    QelGame::GameEntity* registerClass(const char16_t* name, const char16_t* className = u"",
                                       QelGame::GameClassDescription* group = nullptr, WatchModul** watch = nullptr,
                                       const std::function<void(QelGame::GameEntity*)>& setUp = {})
    {
        auto* cls = new QelGame::GameEntity(server.get(), CQelString(name, false), group);
        cls->setMovement(new QelGame::NoneMovementModul(cls));
        if (watch) {
            *watch = new WatchModul(cls);
            cls->registerModul(*watch);
        }
        // Further modules, before the class is compiled.
        if (setUp)
            setUp(cls);
        cls->setNeedEntity(false);
        cls->compile();
        server->getEntityFactory()->addEntityClass(CQelString(name, false), CQelString(className, false), cls);
        return cls;
    }
    // A new entity of the registered name at the position; the world holds it.
    QelGame::EntityInstance* spawn(const char16_t* name, const CVector3& position)
    {
        return static_cast<QelGame::EntityInstance*>(
            server->getEntityFactory()->createEntity(CQelString(name, false), position));
    }

    // A player entity of the registered name for the network player, in
    // the world (and so in the player list) at the position; the world
    // holds it.
    QelGame::EntityInstance* spawnPlayer(const char16_t* name, QelGame::NetPlayer* player, const CVector3& position)
    {
        QelGame::EntityClass* cls = server->getEntityFactory()->findEntityClass(CQelString(name, false));
        qel_refptr<QelGame::EntityInstance> made(new QelGame::EntityInstance(server.get(), cls));
        made->setPlayer(player);
        made->create();
        made->setEntityState(QelGame::esWorld);
        made->ei_setPosition(position);
        made->aftercreate();
        return made.get();
    }

    // A network player that outlives the server (entities do not hold
    // theirs).
    entitytest::RecordingNetPlayer* netPlayer()
    {
        players.emplace_back(new entitytest::RecordingNetPlayer());
        return players.back().get();
    }

    std::vector<qel_refptr<entitytest::RecordingNetPlayer>> players;
    std::unique_ptr<QelGame::Server> server;
};

} // namespace gametest
