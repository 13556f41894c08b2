// The server slice with entities for game module tests: the entity tests'
// server fixture, plus entities with a recording world object.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "math/Vector.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"

namespace gametest {

// A recording net system made before the fixture's server (list it as a
// base ahead of GameFixture) and gone after it.
struct NetHolder {
    qel_refptr<entitytest::RecordingNetSystem> net{new entitytest::RecordingNetSystem()};
};

// The game's class factory is the store's while a fixture lives (the game
// installs it at start; a test may have installed another).
struct GameFixture : entitytest::ServerFixture {
    GameFixture() { QelGame::GameClassFactory::install(); }
    ~GameFixture() { spawned.clear(); }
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

} // namespace gametest
