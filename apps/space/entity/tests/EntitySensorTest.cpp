/*
 * Checks that the two sensing modules behave as plain containers, alone and nested: compile
 * gathers the needs of their children, and create, think, events and precache are passed down to
 * them.
 */
#include <gtest/gtest.h>

#include "sense/EntitySensor.h"
#include "support/EntityFixture.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// Both bases pass the life cycle on like any container and have no name or
// code of their own.
TEST(EntitySensor, ContainerBehaviourUnderTheModuleName)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"Sensing");
    auto* sensor = new EntitySensor(c);
    auto* modul = new SensorModul(c);
    auto* thinker = new CountingModul(c, true, true);
    auto* idle = new CountingModul(c);
    c->registerModul(sensor);
    sensor->registerModul(thinker);
    sensor->registerModul(modul);
    modul->registerModul(idle);
    // The needs are gathered by compile; registering a child that thinks is not enough.
    EXPECT_FALSE(sensor->needThink());
    c->compile();
    EXPECT_TRUE(sensor->needThink());
    EXPECT_TRUE(sensor->needEvents());
    EXPECT_FALSE(modul->needThink());

    TestEntity* e = f.makeEntity(c);
    e->setEntityState(esWorld);
    sensor->think(e, 0.1);
    EXPECT_EQ(thinker->thinks, 1);
    // The inner container needs no think, so the call stops before idle. Create and precache do
    // not depend on needs and reach it through both levels.
    EXPECT_EQ(idle->thinks, 0);
    sensor->create(e);
    EXPECT_EQ(idle->creates, 1);
    qel_refptr<RecursiveHit> hit(new RecursiveHit());
    sensor->receiveEvent(e, nullptr, hit.get());
    EXPECT_EQ(hit->lastModul, thinker);
    c->precache();
    EXPECT_EQ(idle->precaches, 1);

    for (EntityModul* m : {static_cast<EntityModul*>(sensor), static_cast<EntityModul*>(modul)}) {
        EXPECT_EQ(m->getClassName(), CQelString(u"EntityModul"));
        EXPECT_TRUE(m->GetTypeCode().isNull());
    }
}

} // namespace
