// The server slice with entities for game module tests: the entity tests'
// server fixture, plus entities with a recording world object.
#pragma once

#include <vector>

#include "core/RefPtr.h"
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
    // A game entity class of the fixture's server, held by the fixture.
    QelGame::GameEntity* makeGameClass(const char16_t* name)
    {
        auto* cls = new QelGame::GameEntity(server.get(), CQelString(name, false));
        classes.emplace_back(cls);
        return cls;
    }
    entitytest::RecordingNetEntity* netOf(entitytest::TestEntity* entity)
    {
        return static_cast<entitytest::RecordingNetEntity*>(entity->net);
    }

    std::vector<qel_refptr<entitytest::RecordingNetEntity>> nets;
};

} // namespace gametest
