/*
 * Checks how a container passes thinking, events and life cycle calls on to the moduls inside it,
 * including containers within containers. Compiling the class decides which children are called: a
 * container needs thinking or events only if something below it does. Calls then travel from the
 * root down, and the counters in the leaf moduls show what arrived.
 */
#include <gtest/gtest.h>

#include "modul/EntityModulContainer.h"
#include "support/EntityFixture.h"

using namespace QelGame;
using namespace entitytest;

namespace {

TEST(EntityModulContainer, ListsAreBuiltBottomUp)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    auto* root = new EntityModulContainer(c);
    auto* empty = new EntityModulContainer(c);
    auto* inner = new EntityModulContainer(c);
    // The two flags ask for thinking and for events, in that order.
    auto* thinker = new CountingModul(c, true, false);
    auto* listener = new CountingModul(c, false, true);
    auto* idle = new CountingModul(c);
    // Only the root is registered with the class; the others are reached through it.
    c->registerModul(root);
    root->registerModul(empty);
    root->registerModul(inner);
    root->registerModul(idle);
    inner->registerModul(thinker);
    inner->registerModul(listener);

    // The lists are still empty before compiling, although moduls further down want both.
    EXPECT_FALSE(root->needThink());
    EXPECT_FALSE(root->needEvents());
    c->compile();
    EXPECT_FALSE(empty->needThink());
    EXPECT_FALSE(empty->needEvents());
    EXPECT_TRUE(inner->needThink());
    // The need for events climbs two levels, from the listener through inner to the root. This
    // only works if inner is finished before the root looks at it.
    EXPECT_TRUE(root->needEvents());

    TestEntity* e = f.makeEntity(c);
    root->think(e, 0.1); // not in the world
    EXPECT_EQ(thinker->thinks, 0);
    e->setEntityState(esWorld);
    EXPECT_EQ(idle->createEntities, 1);
    root->think(e, 0.1);
    EXPECT_EQ(thinker->thinks, 1);
    EXPECT_EQ(idle->thinks, 0);

    qel_refptr<HitEvent> plainEvent(new HitEvent());
    root->receiveEvent(e, nullptr, plainEvent.get());
    // The container does not hand a plain event down; the recursive one below reaches the
    // listener.
    EXPECT_EQ(plainEvent->calls, 0);
    qel_refptr<RecursiveHit> rec(new RecursiveHit());
    root->receiveEvent(e, nullptr, rec.get());
    EXPECT_EQ(rec->calls, 1);
    EXPECT_EQ(rec->lastModul, listener);

    c->precache();
    EXPECT_EQ(idle->precaches, 1);
}

TEST(EntityModulContainer, ChildRegisteredTwiceIsCalledTwice)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    qel_refptr<EntityModulContainer> box(new EntityModulContainer(c));
    auto* child = new CountingModul(c, true, false);
    qel_refptr<CountingModul> stranger(new CountingModul(nullptr));
    box->registerModul(child);
    // Adds a second entry instead of being ignored, so each call to the box reaches the child
    // twice.
    box->registerModul(child);
    // With two entries, the position of the first is given.
    EXPECT_EQ(box->getIndexOfModul(child), 0);
    EXPECT_EQ(box->getIndexOfModul(stranger.get()), -1);
    // The box is not registered with the class, so the test makes this call itself before it
    // creates an entity.
    box->doRegister(c->getStateDescription());
    TestEntity* e = f.makeEntity(c);
    box->create(e);
    EXPECT_EQ(child->creates, 2);
    e->setEntityState(esWorld);
    box->think(e, 1);
    EXPECT_EQ(child->thinks, 2);
}

} // namespace
