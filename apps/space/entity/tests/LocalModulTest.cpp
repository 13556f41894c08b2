// Local module parts: the anchor makes one local module per entity through
// its creator, keeps it in the entity's slot and passes its life cycle on in
// the documented order; the slot's reference goes with the entity; an
// anchor without creator makes and calls nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "modul/EntityLocalModul.h"
#include "support/EntityFixture.h"

using namespace QelGame;
using namespace entitytest;

namespace {

int g_liveLocals = 0;

// Records each hook, with what the anchor's child had seen at that moment.
class RecordingLocal : public EntityLocalModul {
public:
    RecordingLocal(EntityLocalModulAnchor* anchor, EntityGlobalModul* global, EntityInterface* entity,
                   CountingModul* child)
        : EntityLocalModul(anchor, global, entity), m_child(child)
    {
        ++g_liveLocals;
    }
    ~RecordingLocal() override { --g_liveLocals; }

    void create() override { note("create"); }
    void aftercreate() override { note("aftercreate"); }
    void destroy() override { note("destroy"); }
    void afterLoad() override { note("afterLoad"); }
    void beforeSave() override { note("beforeSave"); }
    void createEntity() override { note("createEntity"); }
    void destroyEntity() override { note("destroyEntity"); }
    void notifyAll(int kind, CQelOB*) override { note("notifyAll " + std::to_string(kind)); }
    void think(double) override { ++thinks; }

    std::vector<std::string> calls;
    int thinks = 0;
    // The child's destroy and destroyEntity counts when this heard them.
    int childDestroysSeen = -1;
    int childDestroyEntitiesSeen = -1;

private:
    void note(const std::string& call)
    {
        calls.push_back(call);
        if (call == "destroy")
            childDestroysSeen = m_child->destroys;
        if (call == "destroyEntity")
            childDestroyEntitiesSeen = m_child->destroyEntities;
    }
    CountingModul* m_child;
};

class RecordingCreator : public EntityLocalModul_Creator {
public:
    explicit RecordingCreator(CountingModul* child) : m_child(child) {}
    EntityLocalModul* createLocalModul(EntityLocalModulAnchor* anchor, EntityGlobalModul* global,
                                       EntityInterface* entity) override
    {
        made.push_back(new RecordingLocal(anchor, global, entity, m_child));
        return made.back();
    }
    std::vector<RecordingLocal*> made; // not held

private:
    CountingModul* m_child;
};

struct AnchorClass {
    explicit AnchorClass(ServerFixture& f, bool withCreator = true)
    {
        cls = f.makeClass(u"AnchorClass");
        anchor = new EntityLocalModulAnchor(cls);
        child = new CountingModul(cls, true);
        anchor->registerModul(child);
        cls->registerModul(anchor);
        if (withCreator) {
            creator = new RecordingCreator(child);
            anchor->setupCreator(creator.get());
        }
        cls->compile();
    }
    EntityClass* cls;
    EntityLocalModulAnchor* anchor;
    CountingModul* child;
    qel_refptr<RecordingCreator> creator;
};

TEST(LocalModul, TheAnchorPassesTheLifeCycleOnInOrder)
{
    g_liveLocals = 0;
    {
        ServerFixture f;
        AnchorClass c(f);
        EXPECT_NE(c.anchor->getGlobalModul(), nullptr);
        EXPECT_TRUE(c.anchor->needThink());
        TestEntity* e = f.makeEntity(c.cls);
        c.anchor->create(e);
        ASSERT_EQ(c.creator->made.size(), 1u);
        RecordingLocal* local = c.creator->made[0];
        EXPECT_EQ(c.anchor->getInstance(e), local);
        EXPECT_EQ(local->getEntity(), e);
        EXPECT_EQ(local->getAnchor(), c.anchor);
        EXPECT_EQ(local->getGlobalModul(), c.anchor->getGlobalModul());
        EXPECT_EQ(local->getServer(), f.server.get());
        EXPECT_EQ(c.child->creates, 1) << "the children are created first";

        // In an inventory only the local module thinks.
        e->setEntityState(esInventory);
        c.anchor->think(e, 0.1);
        EXPECT_EQ(c.child->thinks, 0);
        EXPECT_EQ(local->thinks, 1);
        e->setEntityState(esWorld);
        c.anchor->think(e, 0.1);
        EXPECT_EQ(c.child->thinks, 1);
        EXPECT_EQ(local->thinks, 2);

        local->calls.clear();
        c.anchor->aftercreate(e);
        c.anchor->afterLoad(e);
        c.anchor->beforeSave(e);
        c.anchor->createEntity(e);
        c.anchor->notifyAll(e, 42, nullptr);
        c.anchor->init(e);
        c.anchor->destroyEntity(e);
        c.anchor->destroy(e);
        EXPECT_EQ(local->calls, (std::vector<std::string>{"aftercreate", "afterLoad", "beforeSave", "createEntity",
                                                          "notifyAll 42", "destroyEntity", "destroy"}));
        EXPECT_EQ(local->childDestroyEntitiesSeen, 0) << "destroyEntity reaches the local module first";
        EXPECT_EQ(local->childDestroysSeen, 1) << "destroy reaches it after the children";
        EXPECT_EQ(c.child->notified.back(), 42);
    }
    EXPECT_EQ(g_liveLocals, 0);
}

TEST(LocalModul, EntitiesThatGoTakeTheirLocalModulesWithThem)
{
    g_liveLocals = 0;
    ServerFixture f;
    AnchorClass c(f);
    for (int i = 0; i < 3; ++i)
        f.makeEntity(c.cls)->create();
    EXPECT_EQ(g_liveLocals, 3);
    EXPECT_EQ(c.child->creates, 3);

    // Replacing a stored module releases the old one; storing it again
    // changes nothing.
    TestEntity* first = f.entities[0].get();
    auto* replacement = new RecordingLocal(c.anchor, c.anchor->getGlobalModul(), first, c.child);
    c.anchor->setInstance(first, replacement);
    EXPECT_EQ(g_liveLocals, 3) << "the old module is gone";
    c.anchor->setInstance(first, replacement);
    EXPECT_EQ(c.anchor->getInstance(first), replacement);
    EXPECT_EQ(replacement->getRefCount(), 1);

    f.entities.clear();
    EXPECT_EQ(g_liveLocals, 0);
}

TEST(LocalModul, AnAnchorWithoutCreatorMakesAndCallsNothing)
{
    ServerFixture f;
    AnchorClass c(f, false);
    TestEntity* e = f.makeEntity(c.cls);
    c.anchor->create(e);
    c.anchor->destroyEntity(e);
    c.anchor->think(e, 0.1);
    EXPECT_EQ(c.anchor->getInstance(e), nullptr);
    EXPECT_EQ(c.anchor->getGlobalModul(), nullptr);
    EXPECT_EQ(c.child->creates, 1);
    EXPECT_EQ(c.child->destroyEntities, 1);

    // A plain creator gives parts whose hooks do nothing.
    qel_refptr<EntityLocalModul_Creator> plain(new EntityLocalModul_Creator());
    c.anchor->setupCreator(plain.get());
    EXPECT_EQ(c.anchor->getCreator(), plain.get());
    c.anchor->create(e);
    ASSERT_NE(c.anchor->getInstance(e), nullptr);
    EXPECT_EQ(c.anchor->getInstance(e)->getNetEntity(), e->getEntity());
    c.anchor->destroyEntity(e);
    c.anchor->destroy(e);
}

} // namespace
