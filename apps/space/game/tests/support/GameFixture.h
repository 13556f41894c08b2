// The game's server for game module tests: the entity tests' server fixture
// on a QelGame::Server (built without content) over a recording net system,
// plus entities with a recording world object.
#pragma once

#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "math/Vector.h"
#include "server/Server.h"
#include "support/EntityFixture.h"
#include "support/PropertyWorld.h"
#include "support/RecordingNet.h"

namespace gametest {

// The game's server as the game fixtures build it: without content, on the
// net system (none: null).
inline std::unique_ptr<QelGame::ServerCore> makeGameServer(QelGame::NetSystem* netSystem)
{
    return std::make_unique<QelGame::Server>(netSystem, nullptr);
}

// A recording net system made before a server (list it as a base ahead of
// what owns the server) and gone after it. GameFixture has one already.
struct NetHolder {
    qel_refptr<entitytest::RecordingNetSystem> net{new entitytest::RecordingNetSystem()};
};

// The server is the game's, on the fixture's recording net system (`net`,
// made before the server and gone after it). Its world list holds a counted
// reference per entry: an entity taken out of the world goes when nothing
// else holds it. The game's class factory is the store's while a fixture
// lives (the game installs it at start; a test may have installed another).
struct GameFixture : NetHolder, entitytest::ServerFixture {
    GameFixture() : ServerFixture(makeGameServer(net.get()))
    {
        QelGame::GameClassFactory::install();
    }
    // The server built with the content it is asked for (classes: as the
    // game's factory builds it; mount the game folder first).
    explicit GameFixture(QelGame::Server::Content content)
        : ServerFixture(std::make_unique<QelGame::Server>(net.get(), nullptr, content))
    {
        QelGame::GameClassFactory::install();
    }
    ~GameFixture() { spawned.clear(); }
    QelGame::Server* gameServer() const { return static_cast<QelGame::Server*>(server.get()); }
    // A new game entity class of the fixture's server under the class
    // description (may be null), held by the fixture.
    QelGame::GameEntity* makeGameClass(const char16_t* name, QelGame::GameClassDescription* description = nullptr)
    {
        auto* cls = new QelGame::GameEntity(server.get(), CQelString(name, false), description);
        classes.emplace_back(cls);
        return cls;
    }
    // Compiles the class (once) and puts a new instance of it into the world.
    QelGame::EntityInstance* spawnInWorld(QelGame::GameEntity* cls)
    {
        cls->compile();
        spawned.emplace_back(new QelGame::EntityInstance(server.get(), cls));
        QelGame::EntityInstance* entity = spawned.back().get();
        entity->create();
        entity->setEntityState(QelGame::esWorld);
        return entity;
    }
    // An entity of the class with a recording world object at the position.
    entitytest::TestEntity* makePlacedEntity(QelGame::EntityClass* cls, const CVector3& position)
    {
        entitytest::TestEntity* entity = makeEntity(cls);
        nets.emplace_back(new entitytest::RecordingNetEntity(position));
        entity->net = nets.back().get();
        return entity;
    }
    entitytest::RecordingNetEntity* netOf(entitytest::TestEntity* entity)
    {
        return static_cast<entitytest::RecordingNetEntity*>(entity->net);
    }
    // A new entity instance of the class (none: a class-less one, as a
    // reader makes), kept by the fixture until the server goes.
    QelGame::EntityInstance* makeInstance(QelGame::EntityClass* cls)
    {
        spawned.emplace_back(new QelGame::EntityInstance(server.get(), cls));
        return spawned.back().get();
    }
    // A new entity instance of the class, created (not in the world).
    QelGame::EntityInstance* createInstance(QelGame::EntityClass* cls)
    {
        QelGame::EntityInstance* e = makeInstance(cls);
        e->create();
        return e;
    }
    // An entity instance of the class spawned as the server does: created,
    // into the world, placed, set up; kept by the fixture until the server
    // goes.
    QelGame::EntityInstance* spawnInstance(QelGame::EntityClass* cls, const CVector3& position = CVector3(0, 0, 0))
    {
        QelGame::EntityInstance* e = makeInstance(cls);
        e->create();
        e->setEntityState(QelGame::esWorld);
        e->ei_setPosition(position);
        e->aftercreate();
        return e;
    }

    std::vector<qel_refptr<entitytest::RecordingNetEntity>> nets;
    std::vector<qel_refptr<QelGame::EntityInstance>> spawned;
};

// The property modules' world on the game's server (its recording net
// system is the world's own).
struct GamePropertyWorld : entitytest::PropertyWorld {
    GamePropertyWorld() : PropertyWorld(makeGameServer(nullptr)) {}
};

} // namespace gametest
