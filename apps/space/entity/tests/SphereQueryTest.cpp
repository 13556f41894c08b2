/*
 * Checks the server's search for entities in a sphere, once as a list of results and once as a
 * walk that calls an enumerator. Entities are placed in a known order, because results come back
 * in that order. The recording net system lets a test decide where a ray hits and read back which
 * rays were cast. The last test changes the world from inside the walk, which alters the very list
 * being walked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "server/ServerCore.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// Classes under "Items" > "Food" and a "Monster" class beside it; entities in
// the world at fixed places, each with a world object.
struct SphereQueryTest : ::testing::Test, ServerFixture {
    SphereQueryTest()
    {
        server->setNetSystem(&net);
        food = new GameClassDescription(u"Food", items.get());
        itemClass = classWith(u"Item", items.get());
        foodClass = classWith(u"Apple", food);
        monsterClass = classWith(u"Orc", monsters.get());
    }
    EntityClass* classWith(const char16_t* name, GameClassDescription* description)
    {
        classes.emplace_back(new EntityClass(server.get(), CQelString(name, false), description));
        return classes.back().get();
    }
    TestEntity* place(EntityClass* cls, const CVector3& at)
    {
        // The world object is attached before the entity enters the world, and entering is what
        // makes it visible to the queries. The order of the calls to place() is therefore the
        // order of the expected results.
        TestEntity* e = makeEntity(cls);
        nets.emplace_back(new RecordingNetEntity(at));
        e->net = nets.back().get();
        e->setEntityState(esWorld);
        return e;
    }
    // The sphere is centred on the origin, so an entity's distance is simply the length of its
    // position. A null group means no filter, a null excluded entity means that nobody is left
    // out.
    std::vector<Entity*> query(Entity* excluded, bool visible, float radius, GameClassDescription* group)
    {
        std::vector<Entity*> found;
        server->appendEntitiesInSphere(excluded, visible, CVector3(0, 0, 0), radius, group, &found);
        return found;
    }

    RecordingNetSystem net;
    std::vector<qel_refptr<RecordingNetEntity>> nets;
    qel_refptr<GameClassDescription> items{new GameClassDescription(u"Items")};
    qel_refptr<GameClassDescription> monsters{new GameClassDescription(u"Monster")};
    GameClassDescription* food;
    EntityClass* itemClass;
    EntityClass* foodClass;
    EntityClass* monsterClass;
};

TEST_F(SphereQueryTest, FindsTheEntitiesStrictlyInsideOfTheGroupInWorldOrder)
{
    // Distances from the origin in order: 0, 3, 4, 1, 2 and 9. With radius 4 the third lies
    // exactly on the sphere and must not be found.
    TestEntity* self = place(itemClass, CVector3(0, 0, 0));
    TestEntity* apple = place(foodClass, CVector3(0, 3, 0));
    TestEntity* onTheSphere = place(itemClass, CVector3(4, 0, 0));
    TestEntity* orc = place(monsterClass, CVector3(1, 0, 0));
    TestEntity* box = place(itemClass, CVector3(0, 0, -2));
    TestEntity* far = place(itemClass, CVector3(0, 9, 0));

    // The apple belongs to Food, a group below Items, so asking for Items finds it too; the orc is
    // inside the sphere but in another group.
    EXPECT_EQ(query(self, false, 4.0f, items.get()), (std::vector<Entity*>{apple, box}));
    EXPECT_EQ(query(self, false, 4.0f, food), (std::vector<Entity*>{apple}));
    EXPECT_EQ(query(nullptr, false, 4.0f, nullptr), (std::vector<Entity*>{self, apple, orc, box}));
    EXPECT_EQ(query(nullptr, false, 10.0f, monsters.get()), (std::vector<Entity*>{orc}));
    // Even the entity at the centre is left out here, since distance 0 is not less than radius 0.
    EXPECT_TRUE(query(nullptr, false, 0.0f, nullptr).empty());
    (void)onTheSphere;
    (void)far;
}

TEST_F(SphereQueryTest, AHitMoreThanASixteenthBeforeTheEntityHidesIt)
{
    TestEntity* self = place(itemClass, CVector3(0, 0, 0));
    TestEntity* justBehind = place(itemClass, CVector3(2, 0, 0));
    TestEntity* hidden = place(itemClass, CVector3(0, 2, 0));
    // Rays along y hit a wall at 1.9, rays along x one at 1.95 (within 1/16).
    net.hitRay = [](const CVector3&, const CVector3& direction, float, NetRayResult& result) {
        // Both entities are 2 away. The hit at 1.95 is 0.05 short of the entity, less than 0.0625,
        // so it stays visible; the hit at 1.9 is 0.1 short and hides the other one.
        result.distance = direction.y > 0.5f ? 1.9f : 1.95f;
    };
    EXPECT_EQ(query(self, true, 5.0f, nullptr), (std::vector<Entity*>{justBehind}));
    // One ray for each candidate; the excluded entity gets none, but its world object is where the
    // rays start.
    ASSERT_EQ(net.rays.size(), 2u);
    EXPECT_EQ(net.rays[0].from, self->net);
    EXPECT_EQ(net.rays[0].direction, CVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(net.rays[0].length, 2.0f);
    EXPECT_EQ(net.rays[0].control.ignoredCount, 0);
    (void)hidden;
}

// Stops when told to; an entity the enumerator takes out of the world ends
// nothing: the last entity moves into the freed slot, which the walk has
// passed, and the walk ends at the shorter list's end.
TEST_F(SphereQueryTest, TheEnumeratorMayStopTheWalkOrChangeTheWorld)
{
    TestEntity* a = place(itemClass, CVector3(1, 0, 0));
    TestEntity* b = place(itemClass, CVector3(2, 0, 0));
    TestEntity* c = place(itemClass, CVector3(3, 0, 0));
    struct Taker : EntityEnumerator {
        bool onEntity(Entity* entity) override
        {
            seen.push_back(entity);
            if (entity == leaving)
                entity->setEntityState(esNone);
            // The current entity is already counted, so with limit 2 the second call returns false
            // and the third entity is not visited.
            return static_cast<int>(seen.size()) < limit;
        }
        std::vector<Entity*> seen;
        Entity* leaving = nullptr;
        int limit = 100;
    } taker;
    taker.limit = 2;
    server->enumEntitiesInSphere(nullptr, false, CVector3(0, 0, 0), 10.0f, nullptr, &taker);
    EXPECT_EQ(taker.seen, (std::vector<Entity*>{a, b}));

    Taker remover;
    remover.leaving = a;
    server->enumEntitiesInSphere(nullptr, false, CVector3(0, 0, 0), 10.0f, nullptr, &remover);
    // Trace: the list is a, b, c. While slot 0 is visited a leaves and c takes slot 0; the walk
    // goes on to slot 1, finds b, and ends because only two entries are left. So c is not seen.
    EXPECT_EQ(remover.seen, (std::vector<Entity*>{a, b}));
    (void)c;
}

} // namespace
