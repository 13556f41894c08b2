// Kd trees over a group's children, the structures handed to the retained
// scene, box queries and the object octree of the main group.
#include <gtest/gtest.h>

#include <memory>

#include "core/Random.h"
#include "scenegraph/KDVisTree.h"
#include "scenegraph/ObjectOctree.h"
#include "scenegraph/Text.h"
#include "support/SceneFixture.h"

using namespace scenetest;

namespace {

qel_refptr<CVertices> unitCube()
{
    qel_refptr<CVertices> v = new CVertices;
    v->setPositions({{-1, -1, -1}, {1, 1, 1}});
    return v;
}

// A child group at the position holding one unit cube of geometry.
CGroup* placedGroup(SceneFixture& f, CGroup* parent, const CVector3& position, CVertices* v)
{
    CGroup* g = f.group(parent);
    TestGeometry* t = f.child<TestGeometry>(g, "cube");
    t->setVertices(v);
    t->setCorners({0, 1});
    g->getCoordinateSystem()->setPosition(position);
    g->updateBoundingBox();
    return g;
}

// An octree over (-64..64)^3 split twice at the root's first octant.
std::unique_ptr<SOctreeSourceNode> makeSource()
{
    std::unique_ptr<SOctreeSourceNode> root(createOctreeNode(CBox(-64, -64, -64, 64, 64, 64)));
    splitOctreeNode(root.get());
    splitOctreeNode(root->children[0]);
    return root;
}

// Gives the fixture's main group an object octree that mirrors the source.
void installOctree(SceneFixture& f, SOctreeSourceNode& source)
{
    auto* octree = new CObjectOctree(source.box);
    octree->mirror(&source);
    f.main->setOctree(octree);
}

} // namespace

TEST(GroupTree, ArrayQueriesStopAt128)
{
    SceneFixture f;
    qel_refptr<CVertices> v = unitCube();
    CGroup* g = f.group(f.main);
    for (int i = 0; i < 130; ++i) {
        TestGeometry* t = f.child<TestGeometry>(g, "p");
        t->setVertices(v.get());
        t->setCorners({0, 1});
    }
    C3DPersistent* persistents[CGroup::kBoxQueryCapacity + 8] = {};
    int count = -1;
    g->collectPersistentsInBoxArray(persistents, count, CBox(0, 0, 0, 2, 2, 2));
    EXPECT_EQ(count, CGroup::kBoxQueryCapacity);
    EXPECT_EQ(persistents[CGroup::kBoxQueryCapacity], nullptr);
    CCacheList all;
    g->collectPersistentsInBox(all, CBox(0, 0, 0, 2, 2, 2));
    EXPECT_EQ(all.getCount(), 130);
    g->collectPersistentsInBoxArray(persistents, count, CBox(5, 5, 5, 6, 6, 6));
    EXPECT_EQ(count, 0);

    for (int i = 0; i < 130; ++i)
        placedGroup(f, f.main, CVector3(float(i % 10), 0, 0), v.get());
    CGroup* groups[CGroup::kBoxQueryCapacity + 8] = {};
    f.main->collectGroupsInBox(groups, count, CBox(-100, -100, -100, 100, 100, 100)); // linear
    EXPECT_EQ(count, CGroup::kBoxQueryCapacity);
    EXPECT_EQ(groups[0], f.main->getChild(0));
    EXPECT_EQ(groups[CGroup::kBoxQueryCapacity], nullptr);

    std::unique_ptr<SOctreeSourceNode> source = makeSource();
    installOctree(f, *source);
    for (int i = 1; i < f.main->getChildCount(); ++i)
        static_cast<CGroup*>(f.main->getChild(i))->updateOctreeMembership();
    std::fill(std::begin(groups), std::end(groups), nullptr);
    f.main->collectGroupsInBox(groups, count, CBox(-100, -100, -100, 100, 100, 100));
    EXPECT_EQ(count, CGroup::kBoxQueryCapacity);
    EXPECT_EQ(groups[CGroup::kBoxQueryCapacity], nullptr);
}

TEST(GroupTree, OctreeQueriesHandleAGroupOnceWhateverItsStamp)
{
    SceneFixture f;
    qel_refptr<CVertices> v = unitCube();
    std::unique_ptr<SOctreeSourceNode> source = makeSource();
    installOctree(f, *source);

    // On the corner where eight leaves meet.
    CGroup* g = placedGroup(f, f.main, CVector3(0, 0, 0), v.get());
    g->updateOctreeMembership();
    EXPECT_EQ(g->octreeLeaves().size(), 8u);
    CGroup* found[CGroup::kBoxQueryCapacity] = {};
    int count = 0;
    f.main->collectGroupsInBox(found, count, CBox(-50, -50, -50, 50, 50, 50));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(found[0], g);

    // Whatever stamp an earlier pass left in the group, the next query finds it.
    for (int32_t stamp : {0, 1, -1, static_cast<int32_t>(0x80000001u), static_cast<int32_t>(0x80000002u)}) {
        SCOPED_TRACE(stamp);
        g->setQueryStamp(stamp);
        count = 0;
        f.main->collectGroupsInBox(found, count, CBox(-50, -50, -50, 50, 50, 50));
        EXPECT_EQ(count, 1);
    }
    // Also the stamp that a random draw of the seeded generator would give.
    CQelRandom replay(11);
    const uint32_t hi = static_cast<uint32_t>(replay.next());
    const uint32_t lo = static_cast<uint32_t>(replay.next());
    g->setQueryStamp(static_cast<int32_t>(hi << 16 | lo));
    qelSrand(11);
    count = 0;
    f.main->collectGroupsInBox(found, count, CBox(-50, -50, -50, 50, 50, 50));
    EXPECT_EQ(count, 1);

    f.main->removeFromOctree(g);
    EXPECT_TRUE(g->octreeLeaves().empty());
    count = 0;
    f.main->collectGroupsInBox(found, count, CBox(-50, -50, -50, 50, 50, 50));
    EXPECT_EQ(count, 0);
}

TEST(GroupTree, SmallMovesKeepTheLeavesAndLargeOnesUpdateThem)
{
    SceneFixture f;
    qel_refptr<CVertices> v = unitCube();
    std::unique_ptr<SOctreeSourceNode> source = makeSource();
    installOctree(f, *source);

    CGroup* g = placedGroup(f, f.main, CVector3(-1.5f, 20, 20), v.get());
    g->updateOctreeMembership();
    const std::vector<CObjectOctree*> first = g->octreeLeaves();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(g->getLastOctreePosition().x, -1.5f);

    // Across the split at x = 0, but by less than 6 in the sum of the
    // differences: the leaves stay.
    g->getCoordinateSystem()->setPosition(CVector3(1.5f, 20, 20));
    g->updateOctreeMembership();
    EXPECT_EQ(g->octreeLeaves(), first);

    g->getCoordinateSystem()->setPosition(CVector3(40, 20, 20));
    g->updateOctreeMembership();
    ASSERT_EQ(g->octreeLeaves().size(), 1u);
    EXPECT_NE(g->octreeLeaves()[0], first[0]);
    EXPECT_TRUE(first[0]->objects().empty());
    EXPECT_EQ(g->octreeLeaves()[0]->objects(), std::vector<CGroup*>{g});

    // Invisible, empty, or not directly below the main group: out.
    g->setFlags(g->getFlags() | CGroup::kFlagInvisible);
    g->updateOctreeMembership();
    EXPECT_TRUE(g->octreeLeaves().empty());

    // A group that dies leaves its leaves.
    CGroup* doomed = placedGroup(f, f.main, CVector3(-20, -20, -20), v.get());
    doomed->updateOctreeMembership();
    CObjectOctree* leaf = doomed->octreeLeaves().at(0);
    doomed->destroy();
    EXPECT_TRUE(leaf->objects().empty());
}

TEST(GroupTree, AGroupHoldingOnlyItsExtraInfoIsNotInTheOctree)
{
    SceneFixture f;
    qel_refptr<CVertices> v = unitCube();
    std::unique_ptr<SOctreeSourceNode> source = makeSource();
    installOctree(f, *source);

    CGroup* g = placedGroup(f, f.main, CVector3(20, 20, 20), v.get());
    g->createText()->setName(u"EINFO");
    g->updateOctreeMembership();
    ASSERT_EQ(g->octreeLeaves().size(), 1u);

    // The geometry goes: only the extra-info text is left.
    g->getChild(0)->destroy();
    ASSERT_EQ(g->getChildCount(), 1);
    g->updateOctreeMembership();
    EXPECT_TRUE(g->octreeLeaves().empty());

    // Geometry comes back at the same place: the group registers again
    // although it has not moved since it was last registered.
    TestGeometry* back = f.child<TestGeometry>(g, "cube");
    back->setVertices(v.get());
    back->setCorners({0, 1});
    g->updateOctreeMembership();
    EXPECT_EQ(g->octreeLeaves().size(), 1u);

    // One text of another name is content like any other child.
    CGroup* labelled = f.group(f.main);
    labelled->createText()->setName(u"UK");
    labelled->getCoordinateSystem()->setPosition(CVector3(-20, -20, -20));
    labelled->updateOctreeMembership();
    EXPECT_EQ(labelled->octreeLeaves().size(), 1u);
}

TEST(GroupTree, SourceNodesFindAndCollectLeaves)
{
    std::unique_ptr<SOctreeSourceNode> root = makeSource();
    EXPECT_EQ(findOctreeLeaf(CVector3(100, 0, 0), root.get()), nullptr);
    EXPECT_EQ(findOctreeLeaf(CVector3(0, 0, 0), nullptr), nullptr);
    SOctreeSourceNode* deep = findOctreeLeaf(CVector3(-40, -40, -40), root.get());
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->box.m_max.x, -32.0f);
    EXPECT_EQ(findOctreeLeaf(CVector3(40, 40, 40), root.get())->box.m_min.x, 0.0f);

    // A node whose children leave the point out answers itself.
    std::unique_ptr<SOctreeSourceNode> partial(createOctreeNode(CBox(0, 0, 0, 10, 10, 10)));
    partial->children[0] = createOctreeNode(CBox(0, 0, 0, 1, 1, 1));
    EXPECT_EQ(findOctreeLeaf(CVector3(5, 5, 5), partial.get()), partial.get());

    SOctreeSourceNode* leaves[20];
    int count = 0;
    collectSourceLeaves(CBox(-64, -64, -64, 64, 64, 64), root.get(), leaves, count, 20);
    EXPECT_EQ(count, 15); // 7 octants + 8 in the split one
    count = 0;
    collectSourceLeaves(CBox(-64, -64, -64, 64, 64, 64), root.get(), leaves, count, 4);
    EXPECT_EQ(count, 4);
}

TEST(GroupTree, BoxStructureAndVisibilityTreeReachTheScene)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    g->buildBoxSceneStructure(CBox(0, 0, 2, 10, 10, 6));
    ASSERT_EQ(f.scene.nodes().size(), 4u);
    testsupport::RecordingStructureNode* root = f.scene.nodes()[0].get();
    EXPECT_EQ(root->kind, 0);
    ASSERT_NE(root->children[0], nullptr);
    testsupport::RecordingStructureNode* inner = root->children[0];
    EXPECT_EQ(inner->kind, 1);
    EXPECT_EQ(inner->split, 4.0f);
    EXPECT_EQ(inner->axis, 0);
    EXPECT_EQ(inner->children[1]->kind, 2);
    EXPECT_EQ(inner->children[2]->kind, 2);
    EXPECT_EQ(root->maximum.z, 6.0f);
    EXPECT_TRUE(root->finished);

    // A visibility tree of one split: the left leaf carries data.
    auto* tree = new CKDVisTree(g, new CKDGroupAccess(g));
    auto* left = static_cast<CKDVisLeaf*>(tree->createLeaf());
    left->visibilityData = {7, 8, 9};
    auto* right = static_cast<CKDVisLeaf*>(tree->createLeaf());
    tree->setRoot(new CKDNode(left, right, 2.5f, 1));
    tree->setBounds(CBox(-1, -2, -3, 1, 2, 3));
    g->setVisibilityTree(tree);
    f.journal.clear();
    g->buildSceneStructure();
    const size_t first = 4;
    ASSERT_EQ(f.scene.nodes().size(), first + 4);
    testsupport::RecordingStructureNode* vroot = f.scene.nodes()[first].get();
    testsupport::RecordingStructureNode* vnode = vroot->children[0];
    ASSERT_NE(vnode, nullptr);
    EXPECT_EQ(vnode->split, 2.5f);
    EXPECT_EQ(vnode->axis, 1);
    EXPECT_EQ(vnode->children[1]->content, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_TRUE(vnode->children[2]->content.empty());
    EXPECT_EQ(vroot->minimum.z, -3.0f);
    EXPECT_TRUE(vroot->finished);
    EXPECT_EQ(f.scene.notes("scene.setChild(1)"), 1);
}

TEST(GroupTree, PickTreeTestsEachChildOncePerRay)
{
    SceneFixture f;
    CGroup* g = f.group(f.main);
    TestBall* wide = f.child<TestBall>(g, CVector3(0, 0, 0), 9.0f); // in every leaf
    std::vector<TestBall*> small;
    for (int i = 0; i < 30; ++i) // enough for the tree to split
        small.push_back(f.child<TestBall>(g, CVector3(-9.0f + 0.6f * float(i), 5, 5), 0.25f));
    g->setGroupBox(CBox(-10, -10, -10, 10, 10, 10));
    auto* tree = new CKDTree(g, new CKDGroupAccess(g));
    tree->setBounds(g->getGroupBox());
    tree->build();
    g->setPickTree(tree);

    for (int shot = 0; shot < 3; ++shot) {
        SRayRecord ray;
        ray.origin = CVector3(-20, 0.1f * shot, 0);
        ray.direction = CVector3(1, 0, 0);
        g->intersectRayLocal(&ray);
        EXPECT_EQ(ray.hitObject, wide);
        EXPECT_NEAR(ray.bestDistance, 11.0f, 0.01f);
        EXPECT_EQ(wide->tests, shot + 1);
    }
    for (TestBall* b : small)
        EXPECT_LE(b->tests, 3);
}
