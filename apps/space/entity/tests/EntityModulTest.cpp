/*
 * Checks a modul's ties to its class, to its parent container and to the server's table of unique
 * names. Constructing a modul with an owner already gives it a place among the class's moduls;
 * registering it, in the class or in a container, is a separate step. Naming it enters the class
 * name and the modul name, joined by an underscore, in the table, which saved references use to
 * find it again. The tests also follow moduls past the end of their class and through one full
 * round of an entity's life.
 */
#include <gtest/gtest.h>

#include "modul/EntityModulContainer.h"
#include "io/XmlDocument.h"
#include "modul/EntityModulManager.h"
#include "support/EntityFixture.h"

using namespace QelGame;
using namespace entitytest;

namespace {

TEST(EntityModul, WithoutOwnerIsUnregisteredAndUnnamed)
{
    qel_refptr<EntityModul> m(new EntityModul(nullptr));
    EXPECT_EQ(m->getClassModulIndex(), -1);
    EXPECT_FALSE(m->isRegistered());
    EXPECT_TRUE(m->getName().isEmpty());
    EXPECT_EQ(m->getEntityClass(), nullptr);
    EXPECT_EQ(m->getGameClass(), nullptr);
    EXPECT_EQ(m->getServer(), nullptr);
    // Without an owner there is no server table to enter, so the call must cope with that and the
    // unique name stays empty.
    m->setName(u"X");
    EXPECT_TRUE(m->getUniqueName().isEmpty());
}

TEST(EntityModul, NameTableKeepsNoDestroyedModul)
{
    ServerFixture f;
    EntityModulManager* table = f.server->getEntityModulManager();
    EntityClass* player = f.makeClass(u"Player");
    auto* m = new CountingModul(player);
    // The index comes from the constructor, as the modul has not been registered.
    EXPECT_EQ(m->getClassModulIndex(), 0);
    m->setName(u"Root_Sensor");
    EXPECT_TRUE(m->getUniqueName() == CQelString(u"Player_Root_Sensor"));
    EXPECT_EQ(table->find(u"Player_Root_Sensor"), m);

    // Renaming leaves no stale entry; a taken name stays with its first module.
    auto* other = new CountingModul(player);
    other->setName(u"B");
    // Frees the old entry even though the new name is taken. The modul is then in the table under
    // neither name.
    m->setName(u"B");
    EXPECT_EQ(table->find(u"Player_Root_Sensor"), nullptr);
    EXPECT_EQ(table->find(u"Player_B"), other);
    // Leaving the shared name must not remove the entry, which belongs to the other modul.
    m->setName(u"C");
    EXPECT_EQ(table->find(u"Player_C"), m);

    // Destroying the second holder of a name does not remove the first's entry.
    qel_refptr<CountingModul> held(other);
    f.classes.clear();
    // The surviving modul has to leave the table too, or its entry would dangle once it is
    // released.
    EXPECT_EQ(table->getCount(), 0);
    // The module outlived its class: no owner any more, nothing dangling.
    EXPECT_EQ(held->getEntityClass(), nullptr);
    EXPECT_EQ(held->getServer(), nullptr);
    // Destroys the modul after its class, so its destructor must manage without an owner.
    held = nullptr;
}

TEST(EntityModul, ModulReferencesByUniqueName)
{
    ServerFixture f;
    EntityModulManager* table = f.server->getEntityModulManager();
    EntityClass* door = f.makeClass(u"Door");
    auto* m = new CountingModul(door);
    m->setName(u"lock");
    CXMLDocument doc;
    CXNode& node = *doc.getRoot();
    EntityModulManager::writeModulReference(node, u"mine", m);
    // A null modul is written as a property that exists but is empty, which is not the same as no
    // property.
    EntityModulManager::writeModulReference(node, u"none", nullptr);
    node.setPropString(u"unknown", u"Door_key");
    EXPECT_TRUE(node.getPropString(u"mine", u"") == CQelString(u"Door_lock"));
    EXPECT_TRUE(node.propExists(u"none"));
    EXPECT_TRUE(node.getPropString(u"none", u"x").isEmpty());
    EXPECT_EQ(table->readModulReference(node, u"mine"), m);
    EXPECT_EQ(table->readModulReference(node, u"none"), nullptr);
    // A name that no modul carries gives null, as do the empty and the missing property.
    EXPECT_EQ(table->readModulReference(node, u"unknown"), nullptr);
    EXPECT_EQ(table->readModulReference(node, u"missing"), nullptr);
}

TEST(EntityModul, RegistrationParents)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    auto* top = new EntityModulContainer(c);
    auto* child = new CountingModul(c);
    c->registerModul(top);
    top->registerModul(child);
    EXPECT_TRUE(top->isRegistered());
    EXPECT_EQ(top->getEntityParent(), nullptr);
    EXPECT_EQ(top->getModulIndex(), 0);
    EXPECT_EQ(child->getEntityParent(), top);
    // The child is not in the class's own list and so has no index there. It still counts among
    // the class's moduls, second after top, hence the 1 below.
    EXPECT_EQ(child->getModulIndex(), -1);
    EXPECT_EQ(child->getClassModulIndex(), 1);

    TestEntity* mine = f.makeEntity(c);
    TestEntity* foreign = f.makeEntity(f.makeClass(u"D"));
    // What counts is the entity's class: one of class C belongs, one of class D does not.
    EXPECT_TRUE(child->belongsToEntity(mine));
    EXPECT_FALSE(child->belongsToEntity(foreign));
}

TEST(EntityModul, ReceiveEventOnlyWhenEventAccepts)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    auto* counting = new CountingModul(c);
    auto* plain = new EntityModul(c);
    TestEntity* e = f.makeEntity(c);
    qel_refptr<HitEvent> ev(new HitEvent());
    plain->receiveEvent(e, nullptr, ev.get());
    EXPECT_EQ(ev->calls, 0);
    // The same event goes to both moduls, so the count of 1 comes from this call alone.
    counting->receiveEvent(e, e, ev.get());
    EXPECT_EQ(ev->calls, 1);
    EXPECT_EQ(ev->lastModul, counting);
}

TEST(EntityModul, ClassLifeCycleOrder)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    auto* m = new CountingModul(c);
    c->registerModul(m);
    c->compile();
    EXPECT_TRUE(m->isCompiled());
    TestEntity* e = f.makeEntity(c);
    e->create();
    e->addThink();
    e->setEntityState(esWorld);
    EXPECT_EQ(m->createEntities, 1);
    EXPECT_EQ(f.server->getWorldCount(), 1);
    // Here the tick comes from the server and reaches the modul by way of the entity, which was
    // added for thinking and is in the world.
    f.server->think(0.5);
    EXPECT_EQ(m->thinks, 1);
    e->setEntityState(esInventory);
    EXPECT_EQ(m->destroyEntities, 1);
    EXPECT_EQ(f.server->getWorldCount(), 0);
    // The whole list is compared, so a missing, extra or swapped notification fails.
    EXPECT_EQ(m->notified, (std::vector<int>{6, 8, 9, 7}));
}

} // namespace
