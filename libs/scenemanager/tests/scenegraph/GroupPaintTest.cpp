// Groups painting into the retained scene: the update queue, meshes sorted by
// material and split by vertex list, instances, visibility and bounds.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/Material.h"
#include "scenegraph/Joint.h"
#include "scenegraph/Sound.h"
#include "support/SceneFixture.h"

using namespace scenetest;
using testsupport::RecordingInstance;

namespace {

// The list gets positions alone. The numbers given to setCorners in the bounds tests index into
// it, so {0, 1} picks its first two points and leaves any others out.
qel_refptr<CVertices> vertices(std::initializer_list<CVector3> points)
{
    qel_refptr<CVertices> v = new CVertices;
    v->setPositions(points);
    return v;
}

// Flattens the meshes into one list that shows both order and grouping: one mesh holding a and b
// gives a, b, |, while two meshes with one item each give a, |, b, |. A mesh without items would
// still show as a lone |.
std::vector<std::string> itemsOf(const std::vector<qel_refptr<CRetainedMesh>>& meshes)
{
    std::vector<std::string> out;
    for (const auto& m : meshes) {
        // The cast is unchecked, so the meshes passed in must come from the fixture's recording
        // scene.
        for (const std::string& item : static_cast<testsupport::RecordingMesh*>(m.get())->items)
            out.push_back(item);
        out.push_back("|");
    }
    return out;
}

} // namespace

TEST(GroupPaint, QueuedChildIsPreparedOnTwoPaintsAndInstancesAreMadeOnce)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    qel_refptr<CVertices> v = vertices({{0, 0, 0}, {1, 0, 0}});
    f.child<TestGeometry>(g, "a")->setVertices(v.get());
    f.child<TestGeometry>(g, "b")->setVertices(v.get());
    TestObject* watcher = f.child<TestObject>(g);

    // Two paints use up the queue entry. The two extra ones would expose a third prepare or a
    // second instance in the counts below.
    for (int frame = 0; frame < 4; ++frame)
        f.main->paint();
    EXPECT_EQ(watcher->prepares, 2);
    EXPECT_EQ(f.scene.addedInstances(), 1);
    // This has to be an ASSERT, because the next line takes element 0.
    ASSERT_EQ(f.scene.liveInstances(), 1);
    RecordingInstance* instance = f.scene.instances()[0];
    EXPECT_EQ(instance->mesh->items, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(instance->transformUpdates, 1); // the second paint of g
    EXPECT_EQ(instance->settings, SInstanceSettings());

    // A move queues the group again: two more transform updates, no new instance.
    g->getCoordinateSystem()->setPosition(CVector3(4, 5, 6));
    // The position is set on the coordinate system, and markChanged then tells the group. The next
    // four paints add two transform updates to the one already counted, which makes 3.
    g->markChanged();
    for (int frame = 0; frame < 4; ++frame)
        f.main->paint();
    EXPECT_EQ(f.scene.addedInstances(), 1);
    EXPECT_EQ(instance->transformUpdates, 3);
    // The position sits at elements 3, 7 and 11 of the matrix, so x = 4 is found at 3 and z = 6 at
    // 11.
    EXPECT_FLOAT_EQ(instance->matrix.m[3], 4.0f);
    EXPECT_FLOAT_EQ(instance->matrix.m[11], 6.0f);
    EXPECT_EQ(f.scene.depth(), 0);
}

// Paints g once so that it has an instance, then paints it again in states where nothing may be
// drawn. The unchanged paint counter and the empty journal show that the paint gave up early; the
// instance count shows that giving up takes nothing out of the scene.
TEST(GroupPaint, GroupsThatDrawNothingKeepTheirInstances)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    f.child<TestGeometry>(g, "a");
    g->paint();
    ASSERT_EQ(f.scene.liveInstances(), 1);
    const int counter = g->getPaintCounter();

    struct Case {
        const char* name;
        std::function<void()> make, undo;
    };
    CGroup* empty = f.group(f.main);
    const Case cases[] = {
        // Made on first use and kept: asking again must not replace it.
        {"animation controller",
         [&] {
             // findAnimationController only looks, so it has to be asked before
             // getAnimationController, which creates the controller.
             ASSERT_EQ(g->findAnimationController(), nullptr);
             CAnimationController* made = g->getAnimationController();
             ASSERT_NE(made, nullptr);
             EXPECT_EQ(g->getAnimationController(), made);
             EXPECT_EQ(made->getTarget(), nullptr);
             EXPECT_TRUE(made->boneConnections.empty());
         },
         [&] { g->setAnimationController(nullptr); }},
        {"invisible flag", [&] { g->setFlags(g->getFlags() | CGroup::kFlagInvisible); },
         [&] { g->setFlags(g->getFlags() & ~CGroup::kFlagInvisible); }},
    };
    // Each undo restores g, so the cases do not add up: the controller is gone again before the
    // invisible flag is tried. That flag is set directly here and keeps the instance, unlike
    // setVisible(false), which removes it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Cleared after make, so that the journal holds only what the paint itself does.
        f.journal.clear();
        g->paint();
        EXPECT_TRUE(f.journal.empty());
        EXPECT_EQ(g->getPaintCounter(), counter);
        EXPECT_EQ(f.scene.liveInstances(), 1);
        c.undo();
    }
    f.journal.clear();
    // A group without children is one more way to draw nothing. It was never painted before, so
    // its counter must still be 0 rather than equal to the saved one.
    empty->paint();
    EXPECT_TRUE(f.journal.empty());
    EXPECT_EQ(empty->getPaintCounter(), 0);
}

TEST(GroupPaint, MeshesSplitWhereTheVertexListChangesAndInvisibleMeshesAreDropped)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    g->setMeshName(u"model");
    CMaterial* m = f.engine->createMaterial();
    qel_refptr<CVertices> v1 = vertices({{0, 0, 0}});
    qel_refptr<CVertices> v2 = vertices({{1, 0, 0}});
    qel_refptr<CVertices> v3 = vertices({{2, 0, 0}});
    TestGeometry* a = f.child<TestGeometry>(g, "a");
    TestGeometry* b = f.child<TestGeometry>(g, "b");
    TestGeometry* hidden = f.child<TestGeometry>(g, "hidden", false);
    a->setVertices(v1.get());
    b->setVertices(v2.get());
    hidden->setVertices(v3.get());
    // With one material for all three, only the change of vertex list can cause a split.
    for (TestGeometry* t : {a, b, hidden})
        t->setMaterial(m);

    const auto& meshes = g->getMeshes();
    EXPECT_EQ(itemsOf(meshes), (std::vector<std::string>{"a", "|", "b", "|"}));
    EXPECT_EQ(f.scene.meshCount(), 3); // three builder meshes begun, one dropped
    EXPECT_EQ(f.scene.mesh(0)->name, "model");
    // Mesh 2 is the one begun for the hidden geometry. It is ended like the others even though it
    // does not reach the group's list.
    EXPECT_TRUE(f.scene.mesh(2)->ended);
    EXPECT_TRUE(g->meshesBuilt());

    // A content-sharing group paints the content group's meshes.
    CGroup* sharing = f.group(f.main);
    // The sharing group has no geometry of its own, so its two instances can only stand for the
    // meshes of a and b.
    sharing->setContentGroup(g);
    sharing->paint();
    EXPECT_EQ(sharing->getInstanceCount(), 2);
    EXPECT_EQ(f.scene.meshCount(), 3); // nothing built again
}

TEST(GroupPaint, MaterialOrderIsStableByEngineIndexThenCode)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    CMaterial* m0 = f.engine->createMaterial();
    CMaterial* m1 = f.engine->createMaterial();
    CMaterial* m2 = f.engine->createMaterial();
    ASSERT_LT(std::find(f.engine->materials().begin(), f.engine->materials().end(), m0),
              std::find(f.engine->materials().begin(), f.engine->materials().end(), m2));

    // Two materials the engine does not list, with codes that run against
    // their addresses: the code decides, not where they live.
    qel_refptr<CMaterial> loose1 = f.engine->createUnregisteredMaterial();
    qel_refptr<CMaterial> loose2 = f.engine->createUnregisteredMaterial();
    // low is whichever object has the higher address, and it gets the smaller code. Sorting by
    // pointer would therefore put high first, and the expected order below would fail.
    CMaterial* low = loose1.get() < loose2.get() ? loose2.get() : loose1.get();
    CMaterial* high = low == loose1.get() ? loose2.get() : loose1.get();
    low->setId(SCode(0x10));
    high->setId(SCode(0x20));

    qel_refptr<CVertices> v = vertices({{0, 0, 0}});
    struct Entry {
        const char* label;
        CMaterial* material;
    };
    // The children are added out of order on purpose. m0 appears twice, as m0 and m0', to show
    // that equal materials keep their child order.
    const Entry entries[] = {{"high", high}, {"m2", m2}, {"m0", m0}, {"none", nullptr},
                             {"low", low},   {"m1", m1}, {"m0'", m0}};
    for (const Entry& e : entries) {
        TestGeometry* t = f.child<TestGeometry>(g, e.label);
        // One vertex list for all children keeps them in a single mesh, hence the single | at the
        // end.
        t->setVertices(v.get());
        t->setMaterial(e.material);
    }
    // No material sorts first, then the materials the engine lists by index, then the unlisted
    // ones by code, 0x10 before 0x20.
    EXPECT_EQ(itemsOf(g->getMeshes()),
              (std::vector<std::string>{"none", "m0", "m0'", "m1", "m2", "low", "high", "|"}));
}

// The objects join the queue in the order they are created, so first runs while victim, suicidal,
// unqueued and last are still ahead. The walk must cope with entries that vanish, leave or join,
// and still reach last.
TEST(GroupPaint, QueueWalkSurvivesPreparesThatChangeTheQueue)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    f.child<TestGeometry>(g, "a");
    TestObject* first = f.child<TestObject>(g);
    TestObject* victim = f.child<TestObject>(g);
    TestObject* suicidal = f.child<TestObject>(g);
    TestObject* unqueued = f.child<TestObject>(g);
    TestObject* last = f.child<TestObject>(g);
    TestObject* added = nullptr;

    first->onPrepare = [&](TestObject*) {
        victim->destroy();         // a later entry of the queue goes away
        unqueued->unlinkFromQueue(); // another leaves the queue
        added = f.child<TestObject>(g); // and a new one joins
    };
    // The outer pointer is cleared before the destroy, while the object holding this callback
    // still exists. The null pointer is also the proof that the callback ran, since the object
    // itself can no longer be asked for its count.
    suicidal->onPrepare = [&](TestObject* self) {
        suicidal = nullptr;
        self->destroy();
    };
    g->paint();
    EXPECT_EQ(first->prepares, 1);
    EXPECT_EQ(suicidal, nullptr);
    EXPECT_EQ(unqueued->prepares, 0);
    EXPECT_EQ(last->prepares, 1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->prepares, 0); // waits for the next paint
    // Without this reset the next paint would run the callback again and touch victim, which is
    // already destroyed.
    first->onPrepare = nullptr;
    // first and last had one prepare on the first paint and get their second here. added needs
    // both of these paints for its two, after which the queue is empty.
    g->paint();
    g->paint();
    EXPECT_EQ(first->prepares, 2);
    EXPECT_EQ(last->prepares, 2);
    EXPECT_EQ(added->prepares, 2);
    EXPECT_EQ(g->getUpdateQueue().count, 0);
    // Six children were made, one was added and two destroyed: 6 + 1 - 2 = 5. Leaving the queue
    // does not remove unqueued from the group.
    EXPECT_EQ(g->getChildCount(), 5); // a, first, unqueued, last, added
}

TEST(GroupPaint, VisibilityRemovesAndRequeues)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    f.child<TestGeometry>(g, "a");
    TestObject* dynamic = f.child<TestObject>(g);
    // The paints run until the group has left the queue, so that being queued later can only come
    // from setVisible(true).
    f.main->paint();
    f.main->paint();
    f.main->paint();
    ASSERT_EQ(f.scene.liveInstances(), 1);
    ASSERT_FALSE(g->isQueued());

    g->setVisible(false);
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(f.scene.liveInstances(), 0);
    EXPECT_FALSE(g->instancesCreated());

    g->setVisible(true);
    EXPECT_TRUE(g->isQueued());
    // Showing the group again queues its dynamic children too, not just the group.
    EXPECT_TRUE(dynamic->isQueued());
    f.main->paint();
    EXPECT_EQ(f.scene.liveInstances(), 1);
    // The old instance is not revived: one was added before hiding and one after, while only one
    // is live.
    EXPECT_EQ(f.scene.addedInstances(), 2);
}

TEST(GroupPaint, InstanceSettingsReachEveryInstanceOfTheSubtree)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    CGroup* inner = f.group(g);
    f.child<TestGeometry>(g, "a");
    f.child<TestGeometry>(inner, "b");
    SInstanceSettings settings{3, 0x5, 250.0f};
    // Set before the first paint, so the settings have to reach the instances when these are
    // created. The call works downwards only, and the main group keeps its defaults.
    g->setInstanceSettingsRecursive(settings);
    EXPECT_EQ(inner->getInstanceSettings(), settings);
    EXPECT_EQ(f.main->getInstanceSettings(), SInstanceSettings());
    f.main->paint();
    ASSERT_EQ(f.scene.liveInstances(), 2);
    for (RecordingInstance* i : f.scene.instances())
        EXPECT_EQ(i->settings, settings);
}

TEST(GroupBounds, RadiusFloorExtendedCubeAndInvisibleGroups)
{
    SceneFixture f;
    CGroup* tiny = f.group(f.main);
    qel_refptr<CVertices> v = vertices({{1, 1, 1}, {2, 3, 4}, {50, 50, 50}});
    TestGeometry* t = f.child<TestGeometry>(tiny, "t");
    t->setVertices(v.get());
    t->setCorners({0, 1});
    tiny->updateBoundingBox();
    // Only corners 0 and 1 count, so the point (50, 50, 50) stays out of the box. The farthest
    // corner, (2, 3, 4), is about 5.39 from the origin, and the radius is raised to 16.
    EXPECT_EQ(tiny->getGroupBox().m_min.x, 1.0f);
    EXPECT_EQ(tiny->getGroupBox().m_max.z, 4.0f);
    EXPECT_EQ(tiny->getRadius(), 16.0f);
    EXPECT_EQ(tiny->getExtendedBox().m_max.y, 3.0f); // no child groups: the group box

    CGroup* outer = f.group(f.main);
    CGroup* placed = f.group(outer);
    placed->getCoordinateSystem()->setPosition(CVector3(100, 0, 0));
    TestGeometry* far = f.child<TestGeometry>(placed, "far");
    far->setVertices(v.get());
    far->setCorners({2});
    outer->updateBoundingBox();
    // The child group lies 100 away and reaches 50 * sqrt(3), about 86.6, from its own origin,
    // which gives about 186.6. The extended box is a cube of half that radius to each side, about
    // 93.3.
    const float r = 100.0f + std::sqrt(3.0f) * 50.0f;
    EXPECT_NEAR(outer->getRadius(), r, 1e-3f);
    EXPECT_NEAR(outer->getExtendedBox().m_min.x, -r / 2, 1e-3f);
    EXPECT_NEAR(outer->getExtendedBox().m_max.z, r / 2, 1e-3f);
    EXPECT_EQ(outer->getFlags() & CGroup::kFlagUpdatingBounds, 0u);

    // An invisible group keeps its group box; a content group that leads back
    // to the group is not entered twice.
    tiny->setFlags(tiny->getFlags() | CGroup::kFlagInvisible);
    // Corner 2 would move the box to z = 50 if it were recomputed, so the old 4 shows that the
    // update was skipped.
    t->setCorners({2});
    tiny->updateBoundingBox();
    EXPECT_EQ(tiny->getGroupBox().m_max.z, 4.0f);
    CGroup* loop = f.group(outer);
    // loop is a child of outer and has outer as its content, which closes a cycle. The update must
    // end and give the same radius as before.
    loop->setContentGroup(outer);
    outer->updateBoundingBox();
    EXPECT_NEAR(outer->getRadius(), r, 1e-3f);
}

TEST(GroupBounds, SoundsExtendTheBoxByTheirPosition)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    qel_refptr<CVertices> v = vertices({{1, 1, 1}, {2, 2, 2}});
    TestGeometry* t = f.child<TestGeometry>(g, "t");
    t->setVertices(v.get());
    t->setCorners({0, 1});
    CSound* sound = f.child<CSound>(g, &f.world);
    // The sound sets the lowest x and the highest z, while the geometry still sets the highest x.
    // It lies about 30.4 from the origin, so it would lift the radius above 16 if it counted
    // there.
    sound->position().setValue(CVector3(-5, 1.5f, 30));
    g->updateBoundingBox();
    EXPECT_EQ(g->getGroupBox().m_min.x, -5.0f);
    EXPECT_EQ(g->getGroupBox().m_max.z, 30.0f);
    EXPECT_EQ(g->getGroupBox().m_max.x, 2.0f);
    EXPECT_EQ(g->getRadius(), 16.0f); // the sound does not widen the radius

    // A group with only a sound is bounded by that point.
    CGroup* lone = f.group(f.main);
    f.child<CSound>(lone, &f.world)->position().setValue(CVector3(3, 4, 5));
    lone->updateBoundingBox();
    // Both corners equal the point. A box that started out containing the origin would show 0 as
    // its minimum.
    EXPECT_EQ(lone->getGroupBox().m_min, CVector3(3, 4, 5));
    EXPECT_EQ(lone->getGroupBox().m_max, CVector3(3, 4, 5));
}

TEST(GroupBounds, DirtyBoundsAreRecomputedOnPaint)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    qel_refptr<CVertices> v = vertices({{-3, 0, 0}, {3, 0, 0}});
    TestGeometry* t = f.child<TestGeometry>(g, "a");
    t->setVertices(v.get());
    t->setCorners({0, 1});
    // Nothing calls updateBoundingBox here: the bounds are only marked, and the paint has to
    // recompute them and clear the mark.
    g->invalidateBounds();
    g->paint();
    EXPECT_EQ(g->getGroupBox().m_min.x, -3.0f);
    EXPECT_EQ(g->getGroupFlags() & CGroup::kGroupBoundsDirty, 0);
}

TEST(GroupMaterials, ResolvedByCodeWithTheDefaultForUnknownCodes)
{
    SceneFixture f;
    CMaterial* first = f.engine->createMaterial(); // index 0: the default
    CMaterial* known = f.engine->createMaterial();
    CGroup* g = f.group(f.main);
    CGroup* inner = f.group(g);
    TestGeometry* a = f.child<TestGeometry>(g, "a");
    TestGeometry* b = f.child<TestGeometry>(inner, "b");
    a->setMaterialCode(known->getId());
    b->setMaterialCode(SCode(0x1234));
    // a finds its material by code. b has a code the engine does not know and gets the default,
    // and its own code is overwritten with that of the default, so the unknown code is lost.
    g->resolveMaterialsRecursive();
    EXPECT_EQ(a->getMaterial(), known);
    EXPECT_EQ(b->getMaterial(), first);
    EXPECT_EQ(b->getMaterialCode(), first->getId());
    EXPECT_EQ(g->firstPersistentMaterial(), known);

    // The code is replaced, the material held stays.
    g->replaceMaterialCodeRecursive(first->getId(), known->getId());
    EXPECT_EQ(b->getMaterialCode(), known->getId());
    EXPECT_EQ(b->getMaterial(), first);

    // A code the engine does not know is forgotten on first use.
    TestGeometry* c = f.child<TestGeometry>(g, "c");
    // getMaterial treats an unknown code differently from resolveMaterialsRecursive: it gives null
    // instead of the default and clears the code.
    c->setMaterialCode(SCode(0x999));
    EXPECT_EQ(c->getMaterial(), nullptr);
    EXPECT_TRUE(c->getMaterialCode().isNull());
}
