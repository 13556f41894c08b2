/*
 * Drives an entity class through a server fixture and checks what the class, its moduls and the
 * server's name lookup report afterwards. The tests build classes with makeClass, attach moduls
 * made with new, and then call the class directly or through an entity. Registration order is the
 * thread through them: it gives a modul its index, decides which of two equal names or property
 * ids wins, and sets the order of the hooks. The fixture's list of classes keeps them alive, so
 * removing a class from that list destroys it and leaves the test's plain pointers to it unusable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/RefPtr.h"
#include "core/ReportCapture.h"
#include "entity/EntityClass.h"
#include "event/DeliverParam.h"
#include "support/EntityFixture.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// Answers public property reads and writes from one stored number.
class PropertyModul : public EntityModul {
public:
    PropertyModul(EntityClass* owner, int value) : EntityModul(owner), value(value) {}
    CQelString getClassName() override { return CQelString(u"PropertyModul"); }
    void getPublicProperty(EntityInterface*, int, BaseDeliverParam* out) override
    {
        // Only a carrier of int is understood. The cast gives null for another carrier type and
        // for a null pointer, and the call then leaves the carrier as it was.
        auto* carrier = dynamic_cast<DeliverParam<int>*>(out);
        if (!carrier)
            return;
        // The carrier chooses the direction: with m_write set, its number replaces the stored one;
        // otherwise the stored number is copied out.
        if (carrier->m_write)
            value = carrier->value;
        else
            carrier->value = value;
    }
    // Public so that a test can see which modul took a write.
    int value;
};

TEST(EntityClass, NameClashIsReportedAndTheFirstClassKeepsTheName)
{
    ServerFixture f;
    EntityClass* first = f.makeClass(u"Door");
    // Set up after the first class and before the second, so the report looked for below comes
    // from the clash.
    testsupport::ReportCapture reports;
    EntityClass* second = f.makeClass(u"Door");
    EXPECT_TRUE(reports.boxes.contains("There is already an entity with the name 'Door'"));
    EXPECT_EQ(f.server->getEntityClassByName(u"Door"), first);
    // The clashing class still carries the name itself; only the lookup by name prefers the first
    // class.
    EXPECT_TRUE(second->getEntityName() == CQelString(u"Door"));
    // Renaming or destroying the clashing class leaves the first's entry.
    second->setEntityName(u"Gate");
    // Giving up a name may remove the table entry only if it belongs to the class being renamed.
    // Otherwise this step would make the first Door impossible to find.
    EXPECT_EQ(f.server->getEntityClassByName(u"Door"), first);
    EXPECT_EQ(f.server->getEntityClassByName(u"Gate"), second);
    second->setEntityName(u"Door");
    // The second class was made last, so this destroys it while it carries the clashing name
    // again. The pointer to it must not be used from here on.
    f.classes.pop_back();
    EXPECT_EQ(f.server->getEntityClassByName(u"Door"), first);
    EXPECT_EQ(f.server->getEntityClassByName(u"Gate"), nullptr);
}

TEST(EntityClass, RenamingFreesTheOldNameAtOnce)
{
    ServerFixture f;
    EntityClass* a = f.makeClass(u"A");
    // Setting the name a class already has must neither lose its entry nor count as a clash with
    // itself.
    a->setEntityName(u"A");
    EXPECT_EQ(f.server->getEntityClassByName(u"A"), a);
    a->setEntityName(u"B");
    EXPECT_EQ(f.server->getEntityClassByName(u"A"), nullptr);
    testsupport::ReportCapture reports;
    EntityClass* other = f.makeClass(u"A");
    // No box means that the name was free again as soon as its holder was renamed, although that
    // class still exists.
    EXPECT_EQ(reports.boxes.boxes, 0);
    EXPECT_EQ(f.server->getEntityClassByName(u"A"), other);
    // Destroying the classes must also take them off the server, which is why the count falls from
    // two to zero.
    f.classes.clear();
    EXPECT_EQ(f.server->getEntityClassCount(), 0);
}

TEST(EntityClass, ModulNamesAndLookups)
{
    ServerFixture f;
    EntityClass* house = f.makeClass(u"House");
    EXPECT_TRUE(house->makeModulName(u"door") == CQelString(u"House_door"));
    // The three moduls are registered in the order a, b, c and so get the indexes 0, 1 and 2. The
    // checks below rely on this.
    auto* a = new CountingModul(house);
    auto* b = new PropertyModul(house, 1);
    auto* c = new CountingModul(house);
    a->setName(u"twin");
    b->setName(u"prop");
    c->setName(u"twin");
    for (EntityModul* m : {static_cast<EntityModul*>(a), static_cast<EntityModul*>(b), static_cast<EntityModul*>(c)})
        house->registerModul(m);
    // Two moduls are called twin; the one with the lower index is found.
    EXPECT_EQ(house->getEntityModulByName(u"twin"), a);
    EXPECT_EQ(house->getEntityModulByName(u"none"), nullptr);
    EXPECT_EQ(house->getEntityModulByClassName(u"PropertyModul"), b);
    EXPECT_EQ(house->getEntityModulByClassName(u"EntityModul"), a);
    EXPECT_EQ(house->getEntityModulByClassName(CQelString()), nullptr);
    // Indexes from outside are checked.
    for (int index : {-1, 3, 1000, -2147483647 - 1})
        EXPECT_EQ(house->getEntityModulByIndex(index), nullptr) << index;
    // With three moduls the valid indexes are 0 to 2, so 3 is the first one past the end.
    for (int index : {-1, 3, 2147483647})
        EXPECT_EQ(house->getClassModul(index), nullptr) << index;
    EXPECT_EQ(house->getClassModul(1), b);
    EXPECT_EQ(house->getEntityModulByIndex(2), c);

    // Unregistering renumbers the modules behind.
    house->unregisterModul(a);
    // The modul is still read after it was unregistered, so unregistering must not destroy it.
    EXPECT_EQ(a->getModulIndex(), -1);
    EXPECT_EQ(b->getModulIndex(), 0);
    EXPECT_EQ(c->getModulIndex(), 1);
    // With the first twin out of the list, the same name now leads to the second.
    EXPECT_EQ(house->getEntityModulByName(u"twin"), c);
    // One that was never registered only loses its index.
    auto* loose = new CountingModul(house);
    // An index set by hand, past the end of the two moduls left. Unregistering must not take it as
    // proof of membership, or it would touch the wrong place in the list.
    loose->setModulIndex(5);
    house->unregisterModul(loose);
    EXPECT_EQ(loose->getModulIndex(), -1);
    EXPECT_EQ(house->getEntityModulCount(), 2);
}

TEST(EntityClass, CompileOnceFillsThinkAndEventLists)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    // Without any modul there is nothing to call, so the class asks for no thinking.
    EXPECT_FALSE(c->needThink());
    auto* m = new CountingModul(c);
    c->registerModul(m);
    c->compile();
    // The second call must add nothing. If it filled the lists again, the single think and the
    // single event below would each be counted twice.
    c->compile();
    EXPECT_TRUE(c->isCompiled());
    EXPECT_FALSE(c->isCompiling());
    EXPECT_TRUE(c->needThink());
    TestEntity* e = f.makeEntity(c);
    c->think(e, 0.1);
    EXPECT_EQ(m->thinks, 1);
    qel_refptr<HitEvent> ev(new HitEvent());
    c->receiveEvent(e, e, ev.get());
    EXPECT_EQ(ev->calls, 1);
    // An unregistered module is no longer reached.
    c->unregisterModul(m);
    c->think(e, 0.1);
    EXPECT_EQ(m->thinks, 1);
    // The think list is empty again, so the class stops asking to be called.
    EXPECT_FALSE(c->needThink());
}

TEST(EntityClass, PublicPropertiesKeepTheFirstModul)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    auto* first = new PropertyModul(c, 7);
    auto* second = new PropertyModul(c, 9);
    // Both moduls claim id 3 and the second claim changes nothing. Neither modul goes through
    // registerModul here: the property registration alone is enough to be asked.
    c->registerPublicProperty(first, 3);
    c->registerPublicProperty(second, 3);
    TestEntity* e = f.makeEntity(c);
    // Starts at a number that neither modul holds, so an unanswered read can be told from an
    // answered one.
    qel_refptr<DeliverParam<int>> carrier(new DeliverParam<int>(-5));
    c->getPublicProperty(e, 3, carrier.get());
    EXPECT_EQ(carrier->value, 7);
    carrier->m_write = true;
    carrier->value = 11;
    c->getPublicProperty(e, 3, carrier.get());
    // The write takes the same way as the read: 11 lands in the first modul, and the second keeps
    // its 9.
    EXPECT_EQ(first->value, 11);
    EXPECT_EQ(second->value, 9);
    // Nobody answers an unknown id: the carrier keeps its value.
    carrier->m_write = false;
    carrier->value = -5;
    c->getPublicProperty(e, 4, carrier.get());
    EXPECT_EQ(carrier->value, -5);
}

TEST(EntityClass, StateChangesCrossingTheWorld)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    auto* m = new CountingModul(c);
    c->registerModul(m);
    TestEntity* e = f.makeEntity(c);
    // One change of state and the number of hook calls it must cause.
    struct Row {
        int from, to;
        int creates, destroys;
    };
    // A hook is due only if exactly one side of the change is esWorld. Entering the world gives
    // one createEntity, leaving it gives one destroyEntity, and esWorld to esWorld gives neither.
    const Row rows[] = {
        {esInventory, esUsed, 0, 0}, {esNone, esWorld, 1, 0}, {esWorld, esNone, 0, 1},
        {esWorld, esEquiped, 0, 1},  {esUseAble, esWorld, 1, 0}, {esWorld, esWorld, 0, 0},
    };
    for (const Row& r : rows) {
        // One modul serves all rows, so its counters start again for each.
        m->createEntities = m->destroyEntities = 0;
        c->entityStateChanged(e, r.from, r.to);
        EXPECT_EQ(m->createEntities, r.creates) << r.from << "->" << r.to;
        EXPECT_EQ(m->destroyEntities, r.destroys) << r.from << "->" << r.to;
    }
}

TEST(EntityClass, LifeCycleHooksInRegistrationOrder)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    std::vector<int> order;
    // A local struct cannot use the test's local variables, so the vector is handed in as a
    // pointer. Each modul adds its tag when its create hook runs.
    struct OrderModul : CountingModul {
        OrderModul(EntityClass* c, std::vector<int>* order, int tag) : CountingModul(c), order(order), tag(tag) {}
        void create(EntityInterface*) override { order->push_back(tag); }
        std::vector<int>* order;
        int tag;
    };
    for (int tag : {1, 2, 3})
        c->registerModul(new OrderModul(c, &order, tag));
    TestEntity* e = f.makeEntity(c);
    e->create();
    // Comparing the whole vector catches a missing, a repeated and a swapped call alike.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(e->isCreated());
    c->precache();
    EXPECT_TRUE(c->isPrecached());
    EXPECT_TRUE(c->getSerialize());
}

} // namespace
