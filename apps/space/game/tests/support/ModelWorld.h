// A game entity class for model module tests on the game fixture: its
// entities are test entities with a recording world object (and, for
// players, a recording player), so what a model module sends is read from
// their model call logs.
#pragma once

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "math/Vector.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"

namespace gametest {

struct ModelWorld : GameFixture {
    ModelWorld()
    {
        cls = makeGameClass(u"Thing");
        cls->setNeedEntity(false);
    }
    // The module joins the class under the name.
    template <class M>
    M* add(M* modul, const char16_t* name)
    {
        modul->setName(name);
        cls->registerModul(modul);
        return modul;
    }
    // A new entity of the class with a world object (and a player when
    // asked), created and in the world.
    entitytest::TestEntity* enter(bool asPlayer = false)
    {
        cls->compile();
        entitytest::TestEntity* e = makePlacedEntity(cls, CVector3(0, 0, 0));
        if (asPlayer) {
            players.emplace_back(new entitytest::RecordingNetPlayer());
            e->player = players.back().get();
        }
        e->create();
        e->aftercreate();
        e->setEntityState(QelGame::esWorld);
        return e;
    }
    std::vector<std::string>& figureCalls(entitytest::TestEntity* e) { return netOf(e)->modelLog.calls; }
    std::vector<std::string>& playerCalls(entitytest::TestEntity* e)
    {
        return static_cast<entitytest::RecordingNetPlayer*>(e->player)->modelLog.calls;
    }

    QelGame::GameEntity* cls;
    std::vector<qel_refptr<entitytest::RecordingNetPlayer>> players;
};

} // namespace gametest
