#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "server/EntityPositionIndex.h"
#include "server/ServerCore.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"

using namespace QelGame;
using namespace entitytest;

namespace {

struct PositionIndexTest : ::testing::Test, ServerFixture {
    PositionIndexTest() { cls = makeClass(u"Crate"); }
    TestEntity* place(const CVector3& at, bool inWorld = true)
    {
        TestEntity* e = makeEntity(cls);
        nets.emplace_back(new RecordingNetEntity(at));
        e->net = nets.back().get();
        if (inWorld)
            e->setEntityState(esWorld);
        return e;
    }
    // The walk over the world list the sphere search stands for.
    std::vector<Entity*> walk(const CVector3& centre, float radius, Entity* excluded = nullptr)
    {
        std::vector<Entity*> found;
        for (int i = 0; i < server->getWorldCount(); ++i) {
            Entity* e = server->getWorldEntity(i);
            if (e != excluded && radius > (e->getPosition() - centre).length())
                found.push_back(e);
        }
        return found;
    }
    std::vector<Entity*> query(const CVector3& centre, float radius, Entity* excluded = nullptr)
    {
        std::vector<Entity*> found;
        server->appendEntitiesInSphere(excluded, false, centre, radius, nullptr, &found);
        return found;
    }
    RecordingNetEntity* netOf(Entity* e) { return static_cast<RecordingNetEntity*>(static_cast<TestEntity*>(e)->net); }

    EntityClass* cls;
    std::vector<qel_refptr<RecordingNetEntity>> nets;
};

uint32_t s_seed = 1;
float unit()
{
    s_seed = s_seed * 1664525u + 1013904223u;
    return static_cast<float>(s_seed >> 8) / static_cast<float>(1u << 24);
}

// Spreads the grid must cope with: a cube, a flat floor, a line, everyone on
// one point, a far outlier that stretches the bounds, values that are not
// finite, and points on cell edges.
TEST_F(PositionIndexTest, FindsWhatTheWalkFindsInListOrderForEverySpread)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Spread {
        const char* name;
        CVector3 (*at)(int);
    };
    const Spread spreads[] = {
        {"cube", [](int) { return CVector3(unit() * 1000, unit() * 1000, unit() * 1000); }},
        {"floor", [](int) { return CVector3(unit() * 2000 - 1000, 64, unit() * 2000 - 1000); }},
        {"line", [](int) { return CVector3(unit() * 500, 0, 0); }},
        {"point", [](int) { return CVector3(5, 5, 5); }},
        {"outlier", [](int i) { return i == 7 ? CVector3(1e30f, -1e30f, 0) : CVector3(unit() * 100, unit() * 100, 0); }},
        {"grid", [](int i) { return CVector3(float(i % 10) * 16, float(i / 10 % 10) * 16, float(i / 100) * 16); }},
    };
    for (const Spread& spread : spreads) {
        SCOPED_TRACE(spread.name);
        while (server->getWorldCount() > 0)
            server->getWorldEntity(0)->setEntityState(esNone);
        s_seed = 99;
        for (int i = 0; i < 400; ++i)
            place(spread.at(i));
        // Values that are not finite: never inside a finite sphere.
        place(CVector3(nan, 0, 0));
        place(CVector3(inf, 0, 0));
        Entity* excluded = server->getWorldEntity(3);
        for (int q = 0; q < 60; ++q) {
            const CVector3 centre = q == 0 ? CVector3(5, 5, 5) : server->getWorldEntity(q)->getPosition();
            const float radius = q % 3 == 0 ? 16.0f : q % 3 == 1 ? 120.0f : 0.5f;
            EXPECT_EQ(query(centre, radius), walk(centre, radius)) << "query " << q;
            EXPECT_EQ(query(centre, radius, excluded), walk(centre, radius, excluded)) << "query " << q;
        }
        // Radii the cells do not bound.
        for (float radius : {0.0f, -1.0f, nan, inf, 1e30f}) {
            EXPECT_EQ(query(CVector3(10, 10, 10), radius), walk(CVector3(10, 10, 10), radius)) << radius;
            EXPECT_EQ(query(CVector3(nan, 0, 0), radius), walk(CVector3(nan, 0, 0), radius)) << radius;
        }
    }
}

// The copies are taken again after every path that moves: a setter, the
// tick, a list change; inside a physics step none is trusted.
TEST_F(PositionIndexTest, AMoveIsSeenByTheNextSearch)
{
    for (int i = 0; i < 200; ++i)
        place(CVector3(float(i) * 10, 0, 0));
    Entity* mover = server->getWorldEntity(150);
    EXPECT_EQ(query(CVector3(0, 0, 0), 5.0f).size(), 1u);

    // Through the world object's setter.
    netOf(mover)->setPosition(CVector3(1, 0, 0));
    EXPECT_EQ(query(CVector3(0, 0, 0), 5.0f), (std::vector<Entity*>{server->getWorldEntity(0), mover}));

    // Moved behind the server's back: seen from the next tick on.
    netOf(mover)->position.moveQuietly(CVector3(2000, 0, 0));
    server->think(0.01);
    EXPECT_EQ(query(CVector3(0, 0, 0), 5.0f), (std::vector<Entity*>{server->getWorldEntity(0)}));

    // Inside a physics step every search reads the positions it tests.
    {
        PositionsInMotion step;
        netOf(mover)->position.moveQuietly(CVector3(-1, 0, 0));
        EXPECT_EQ(query(CVector3(0, 0, 0), 5.0f), (std::vector<Entity*>{server->getWorldEntity(0), mover}));
        netOf(mover)->position.moveQuietly(CVector3(2000, 0, 0));
        EXPECT_EQ(query(CVector3(0, 0, 0), 5.0f).size(), 1u);
    }

    // A newcomer and a leaver.
    TestEntity* newcomer = place(CVector3(0, 1, 0));
    EXPECT_EQ(query(CVector3(0, 0, 0), 5.0f), (std::vector<Entity*>{server->getWorldEntity(0), newcomer}));
    server->getWorldEntity(0)->setEntityState(esNone);
    EXPECT_EQ(query(CVector3(0, 0, 0), 5.0f), (std::vector<Entity*>{newcomer}));
}

// An enumerator that moves an entity, or brings one into the world, while
// the search runs: the rest of the search reads positions as the walk
// would, so the moved entity is found in its later slot.
TEST_F(PositionIndexTest, AnEnumeratorThatMovesOrAddsHandsOverToTheWalk)
{
    for (int i = 0; i < 200; ++i)
        place(CVector3(float(i) * 10, 0, 0));
    Entity* later = server->getWorldEntity(120);
    struct Mover : EntityEnumerator {
        bool onEntity(Entity* entity) override
        {
            seen.push_back(entity);
            if (seen.size() == 1) {
                if (target)
                    target->setPosition(CVector3(3, 0, 0));
                if (fixture)
                    added = fixture->place(CVector3(4, 0, 0));
            }
            return true;
        }
        std::vector<Entity*> seen;
        RecordingNetEntity* target = nullptr;
        PositionIndexTest* fixture = nullptr;
        Entity* added = nullptr;
    };
    Mover mover;
    mover.target = netOf(later);
    server->enumEntitiesInSphere(nullptr, false, CVector3(0, 0, 0), 15.0f, nullptr, &mover);
    EXPECT_EQ(mover.seen, (std::vector<Entity*>{server->getWorldEntity(0), server->getWorldEntity(1), later}));

    Mover adder;
    adder.fixture = this;
    server->enumEntitiesInSphere(nullptr, false, CVector3(0, 0, 0), 15.0f, nullptr, &adder);
    ASSERT_NE(adder.added, nullptr);
    EXPECT_EQ(adder.seen,
              (std::vector<Entity*>{server->getWorldEntity(0), server->getWorldEntity(1), later, adder.added}));
}


// A kept position is read again after every move the game tells of,
// wherever it happened: a setter of any world object, the start of a
// server tick, a physics step (inside which nothing is kept).
TEST_F(PositionIndexTest, AKeptPositionIsReadAgainAfterEveryToldMove)
{
    Entity* kept = place(CVector3(1, 0, 0));
    Entity* other = place(CVector3(50, 0, 0));
    EXPECT_EQ(kept->getKeptPosition(), CVector3(1, 0, 0));

    netOf(kept)->position.moveQuietly(CVector3(2, 0, 0));
    netOf(other)->setPosition(CVector3(51, 0, 0));
    EXPECT_EQ(kept->getKeptPosition(), CVector3(2, 0, 0)) << "another world object's setter";

    netOf(kept)->position.moveQuietly(CVector3(3, 0, 0));
    other->ei_setPosition(CVector3(52, 0, 0));
    EXPECT_EQ(kept->getKeptPosition(), CVector3(3, 0, 0)) << "another entity's setter";

    netOf(kept)->position.moveQuietly(CVector3(4, 0, 0));
    server->think(0.01);
    EXPECT_EQ(kept->getKeptPosition(), CVector3(4, 0, 0)) << "the next tick";

    {
        PositionsInMotion step;
        netOf(kept)->position.moveQuietly(CVector3(5, 0, 0));
        EXPECT_EQ(kept->getKeptPosition(), CVector3(5, 0, 0)) << "inside a physics step";
        netOf(kept)->position.moveQuietly(CVector3(6, 0, 0));
        EXPECT_EQ(kept->getKeptPosition(), CVector3(6, 0, 0)) << "inside a physics step, again";
    }
    netOf(kept)->position.moveQuietly(CVector3(7, 0, 0));
    EXPECT_EQ(kept->getKeptPosition(), CVector3(7, 0, 0)) << "after a physics step";
    // And the copy agrees with the read it stands for.
    EXPECT_EQ(kept->getKeptPosition(), kept->ei_getPosition());

    // A new world object puts the entity where it is.
    TestEntity* rehoused = makeEntity(cls);
    nets.emplace_back(new RecordingNetEntity(CVector3(8, 0, 0)));
    nets.emplace_back(new RecordingNetEntity(CVector3(9, 0, 0)));
    rehoused->setEntity(nets[nets.size() - 2].get());
    EXPECT_EQ(rehoused->getKeptPosition(), CVector3(8, 0, 0));
    rehoused->setEntity(nets.back().get());
    EXPECT_EQ(rehoused->getKeptPosition(), CVector3(9, 0, 0)) << "a new world object";
    rehoused->setEntity(static_cast<NetEntity*>(nullptr));
}

} // namespace
