// Game entity classes and live instances of them, for modules that reach the
// modules of another entity through its class's slots (terminals, property
// windows): the test builds a class, fills it, compiles it and makes
// instances, which the fixture holds until it ends.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "support/GameFixture.h"

namespace gametest {

struct UsedEntities : GameFixture {
    ~UsedEntities() { instances.clear(); }
    // An empty game entity class, not compiled yet.
    QelGame::GameEntity* makeGameClass(const char16_t* name)
    {
        auto* cls = new QelGame::GameEntity(server.get(), CQelString(name, false));
        classes.emplace_back(cls);
        return cls;
    }
    // An instance of the compiled class, created.
    QelGame::EntityInstance* makeInstance(QelGame::EntityClass* cls)
    {
        instances.emplace_back(new QelGame::EntityInstance(server.get(), cls));
        instances.back()->create();
        return instances.back().get();
    }

    std::vector<qel_refptr<QelGame::EntityInstance>> instances;
};

} // namespace gametest
