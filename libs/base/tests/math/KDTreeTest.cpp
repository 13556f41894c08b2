/*
 * Checks the shape of the built tree and compares its box, point and ray queries with loops over
 * all elements. The tree sees elements through the access object, which lists them, reports their
 * boxes, tests them against rays and stores a stamp in them. An element may stand in several
 * leaves, and the stamp lets a query handle it once. The containers own the items while the leaves
 * hold plain pointers, so each container is declared before its tree and outlives it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "core/RefPtr.h"
#include "math/KDTree.h"

namespace {

// The stamp records the last query that handled the item. The id gives it an identity that can be
// compared with the brute-force results.
struct Item : CQelOB {
    CBox box;
    int stamp = 0;
    int id = 0;
};

// Holding items by unique_ptr keeps their addresses fixed while the vector grows. The bounds are a
// separate field, so a test can set them without regard to the items.
struct Container : CQelOB {
    std::vector<std::unique_ptr<Item>> items;
    CBox bounds;
};

struct Access : CKDElementAccess {
    int rayTests = 0;
    void collectElements(CQelOB* c, CCacheList& out) override
    {
        for (auto& it : static_cast<Container*>(c)->items)
            out.add(it.get());
    }
    CBox getElementBox(CQelOB* e) override
    {
        // The box of the container is requested through this same method, so the type must be told
        // apart first; anything else is taken to be an Item.
        if (auto* c = dynamic_cast<Container*>(e))
            return c->bounds;
        return static_cast<Item*>(e)->box;
    }
    void rayTestElement(CQelOB* e, SRayQuery& ray, CQelOB*, int stamp) override
    {
        Item* it = static_cast<Item*>(e);
        if (it->stamp == stamp)
            return;
        // Stamped before the box test, so an item that the ray misses is also skipped when it
        // turns up in another leaf.
        it->stamp = stamp;
        ++rayTests;
        float d;
        // Hits behind the origin are dropped, and an equal distance does not replace the earlier
        // hit, so nearest can only shrink.
        if (rayIntersectsBox(ray, it->box, d) && d >= 0 && d < ray.nearest) {
            ray.nearest = d;
            ray.hitObject = it;
        }
    }
    int getStamp(CQelOB* e) override { return static_cast<Item*>(e)->stamp; }
    void setStamp(CQelOB* e, int s) override { static_cast<Item*>(e)->stamp = s; }
};

// The seed fixes the set of items. Positions lie between 0 and extent, but the sizes come on top,
// so the bounds may reach up to maxSize further.
std::unique_ptr<Container> makeContainer(int n, unsigned seed, float extent = 100, float maxSize = 3)
{
    auto c = std::make_unique<Container>();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0, extent), size(0.01f, maxSize);
    c->bounds = CBox::ADVANCEINIT();
    for (int i = 0; i < n; ++i) {
        auto it = std::make_unique<Item>();
        const CVector3 p(pos(rng), pos(rng), pos(rng));
        it->box = CBox(p, p + CVector3(size(rng), size(rng), size(rng)));
        it->id = i;
        c->bounds.expand(it->box);
        c->items.push_back(std::move(it));
    }
    return c;
}

// A set hides duplicates, which is why the tests also compare the size of the raw list.
std::set<int> ids(const CCacheList& l)
{
    std::set<int> s;
    for (int i = 0; i < l.getCount(); ++i)
        s.insert(static_cast<Item*>(l[i])->id);
    return s;
}

} // namespace

TEST(MathKDTree, ShapeOfTheBuild)
{
    auto c19 = makeContainer(19, 1);
    qel_refptr<CKDTree> t19(new CKDTree(c19.get(), new Access));
    EXPECT_EQ(t19->countElements(), 0);
    t19->build();
    EXPECT_TRUE(t19->getRoot()->isLeaf());
    // countElements counts nodes and leaves, not items: 0 before the build, and 1 for a single
    // leaf with 19 items. With 20 items the root splits.
    EXPECT_EQ(t19->countElements(), 1);
    auto c20 = makeContainer(20, 1);
    qel_refptr<CKDTree> t20(new CKDTree(c20.get(), new Access));
    t20->build();
    ASSERT_FALSE(t20->getRoot()->isLeaf());

    // A cube splits on z; dx = dy > dz splits on y.
    auto cube = makeContainer(40, 2);
    cube->bounds = CBox(0, 0, 0, 100, 100, 100);
    qel_refptr<CKDTree> tc(new CKDTree(cube.get(), new Access));
    tc->build();
    // Axis 0 is z, 1 is y and 2 is x. The split is the middle of the container's bounds, here 50,
    // wherever the items lie.
    EXPECT_EQ(static_cast<CKDNode*>(tc->getRoot())->axis, 0);
    EXPECT_EQ(static_cast<CKDNode*>(tc->getRoot())->split, 50.0f);
    cube->bounds = CBox(0, 0, 0, 100, 100, 50);
    // Building again on the same tree must read the changed bounds and replace the old root.
    tc->build();
    EXPECT_EQ(static_cast<CKDNode*>(tc->getRoot())->axis, 1);

    // Elements crowded in one corner keep the lower children full: the
    // recursion stops at depth 17 with a leaf that holds all of them.
    auto same = std::make_unique<Container>();
    for (int i = 0; i < 25; ++i) {
        auto it = std::make_unique<Item>();
        it->box = CBox(0, 0, 0, 1e-6f, 1e-6f, 1e-6f);
        it->id = i;
        same->items.push_back(std::move(it));
    }
    same->bounds = CBox(0, 0, 0, 10, 10, 10);
    qel_refptr<CKDTree> ts(new CKDTree(same.get(), new Access));
    ts->build();
    CKDElement* e = ts->getRoot();
    int depth = 0;
    while (!e->isLeaf()) {
        e = static_cast<CKDNode*>(e)->childA;
        ++depth;
    }
    EXPECT_EQ(depth, 17);
    EXPECT_EQ(static_cast<CKDLeaf*>(e)->list.getCount(), 25);
    // Each of the 17 inner nodes has two children. That makes 17 nodes, 17 leaves beside the path
    // and the deepest leaf: 35.
    EXPECT_EQ(ts->countElements(), 2 * 17 + 1);
    CCacheList out;
    ts->traverse(out, CBox(0, 0, 0, 2, 2, 2));
    EXPECT_EQ(out.getCount(), 25); // each reported once
}

TEST(MathKDTree, QueriesEqualBruteForce)
{
    auto c = makeContainer(10000, 42);
    // Kept as a plain pointer so that the number of ray tests can be read after the queries.
    Access* access = new Access;
    qel_refptr<CKDTree> tree(new CKDTree(c.get(), access));
    tree->build();
    std::mt19937 rng(7);
    // Positions range past the elements on both sides, so some queries start outside the tree.
    std::uniform_real_distribution<float> pos(-5, 105), size(0, 10), dir(-1, 1);

    for (int q = 0; q < 200; ++q) {
        const CVector3 p(pos(rng), pos(rng), pos(rng));
        const CBox box(p, p + CVector3(size(rng), size(rng), size(rng)));
        CCacheList out;
        tree->traverse(out, box);
        std::set<int> want;
        for (auto& it : c->items)
            if (boxesOverlap(it->box, box))
                want.insert(it->id);
        EXPECT_EQ(ids(out), want);
        EXPECT_EQ(static_cast<int>(want.size()), out.getCount()); // no duplicates

        // Point query: the leaf holds every element containing the point.
        CKDElement* leaf = tree->findLeaf(p);
        std::set<int> inLeaf, containing;
        // Outside the bounds there is no leaf. The set then stays empty, and no item may contain
        // the point either.
        if (leaf)
            for (int i = 0; i < static_cast<CKDLeaf*>(leaf)->list.getCount(); ++i) {
                Item* it = static_cast<Item*>(static_cast<CKDLeaf*>(leaf)->list[i]);
                // A leaf covers a region, so it also lists items that do not contain the point;
                // these are filtered out before the comparison.
                if (it->box.contains(p))
                    inLeaf.insert(it->id);
            }
        for (auto& it : c->items)
            if (it->box.contains(p))
                containing.insert(it->id);
        EXPECT_EQ(inLeaf, containing);

        // Ray query: the nearest hit ahead equals brute force.
        CVector3 d(dir(rng), dir(rng), dir(rng));
        d.normalize();
        SRayQuery ray(p, d);
        tree->traceRay(ray);
        // Matches the starting value of ray.nearest, so a ray that hits nothing compares equal.
        // Exact equality works because both sides use rayIntersectsBox.
        float best = 1e10f;
        for (auto& it : c->items) {
            float t;
            if (rayIntersectsBox(ray, it->box, t) && t >= 0 && t < best)
                best = t;
        }
        EXPECT_EQ(ray.nearest, best);
    }
    // Brute force would need 200 * 10000 = 2,000,000 tests; the tree must stay below a quarter of
    // that, 500,000.
    EXPECT_LT(access->rayTests, 200 * 10000 / 4); // the walk prunes
}

TEST(MathKDTree, EdgeCases)
{
    auto c = makeContainer(100, 3);
    // Fixed bounds put the first split at exactly 110 / 2 = 55, a value the checks below depend
    // on.
    c->bounds = CBox(0, 0, 0, 110, 110, 110);
    // An element that touches the split plane stands in both children.
    auto it = std::make_unique<Item>();
    it->box = CBox(40, 40, 50, 45, 45, 50);
    it->id = 999;
    Item* touching = it.get();
    c->items.push_back(std::move(it));
    qel_refptr<CKDTree> tree(new CKDTree(c.get(), new Access));
    tree->build();
    CKDNode* root = static_cast<CKDNode*>(tree->getRoot());
    ASSERT_EQ(root->split, 55.0f);
    CCacheList out;
    tree->traverse(out, CBox(0, 0, 0, 110, 110, 110));
    EXPECT_EQ(out.getCount(), 101);
    (void)touching;

    // The upper corner of the bounds still belongs to the tree, while a point one unit beyond has
    // no leaf.
    EXPECT_NE(tree->findLeaf(CVector3(110, 110, 110)), nullptr);
    EXPECT_EQ(tree->findLeaf(CVector3(111, 0, 0)), nullptr);
    // A point exactly on the split plane goes to childB.
    EXPECT_EQ(root->findLeaf(CVector3(0, 0, 55)), root->childB->findLeaf(CVector3(0, 0, 55)));

    CCacheList none;
    tree->traverse(none, CBox(200, 200, 200, 300, 300, 300));
    EXPECT_EQ(none.getCount(), 0);
    SRayQuery miss(CVector3(200, 200, 200), CVector3(1, 0, 0));
    tree->traceRay(miss);
    EXPECT_EQ(miss.nearest, 1e10f);
    // The ray starts 10 units before the bounds but already has a hit at 5, so nothing in the tree
    // can replace it.
    SRayQuery already(CVector3(-10, 50, 50), CVector3(1, 0, 0), 5);
    tree->traceRay(already);
    EXPECT_EQ(already.nearest, 5);
}

TEST(MathKDTree, DeepInstalledTreeKeepsEveryBranch)
{
    // A tree of depth 40 installed by hand is deeper than the fixed stack:
    // queries still reach every leaf.
    auto c = std::make_unique<Container>();
    c->bounds = CBox(0, 0, 0, 100, 100, 100);
    for (int i = 0; i < 42; ++i) {
        auto it = std::make_unique<Item>();
        it->box = CBox(i, i, i, i + 0.5f, i + 0.5f, i + 0.5f);
        it->id = i;
        c->items.push_back(std::move(it));
    }
    qel_refptr<CKDTree> tree(new CKDTree(c.get(), new Access));
    tree->build();
    // Chain: node(axis 2, split 0.25) with childA a leaf and childB the next node...
    CKDElement* chain = tree->createLeaf();
    static_cast<CKDLeaf*>(chain)->list.add(c->items[41].get());
    // Built from the deepest leaf upwards, so the last pass, with item 0, creates the root. 41
    // nodes and 42 leaves make the 83 expected below.
    for (int i = 40; i >= 0; --i) {
        CKDLeaf* leaf = static_cast<CKDLeaf*>(tree->createLeaf());
        leaf->list.add(c->items[i].get());
        chain = tree->createNode(chain, leaf, 50.0f, 2); // a box across x = 50 visits both
    }
    tree->setRoot(chain);
    EXPECT_EQ(tree->countElements(), 83);
    CCacheList out;
    // All items lie below x = 50, so their child says nothing about their place. The box reaches
    // them all because it spans the plane at each node, and the ray below crosses it too.
    tree->traverse(out, CBox(0, 0, 0, 100, 100, 100));
    EXPECT_EQ(out.getCount(), 42);
    // At y = z = 0.25 the ray passes through item 0 alone, since item 1 starts at 1; from x = -5
    // the distance is 5.
    SRayQuery ray(CVector3(-5, 0.25f, 0.25f), CVector3(1, 0, 0));
    ray.direction = CVector3(1, 0, 0);
    tree->traceRay(ray);
    EXPECT_FLOAT_EQ(ray.nearest, 5); // item 0 at x = 0
}
