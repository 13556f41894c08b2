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
    // A game entity class of the server under the description (may be null).
    QelGame::GameEntity* makeGameClass(const char16_t* name, QelGame::GameClassDescription* description = nullptr)
    {
        auto* cls = new QelGame::GameEntity(server.get(), CQelString(name, false), description);
        classes.emplace_back(cls);
        return cls;
    }
    // A game object of the class, held until the fixture goes (before its
    // classes and server).
    QelGame::EntityInstance* makeInstance(QelGame::EntityClass* cls)
    {
        instances.emplace_back(new QelGame::EntityInstance(server.get(), cls));
        return instances.back().get();
    }
    // One put into the world as the server spawns it: create, into the
    // world, after-create.
    QelGame::EntityInstance* spawnInstance(QelGame::EntityClass* cls)
    {
        QelGame::EntityInstance* e = makeInstance(cls);
        e->create();
        e->setEntityState(QelGame::esWorld);
        e->aftercreate();
        return e;
    }

    std::vector<qel_refptr<entitytest::RecordingNetEntity>> nets;
    std::vector<qel_refptr<QelGame::EntityInstance>> instances;
};

} // namespace gametest
