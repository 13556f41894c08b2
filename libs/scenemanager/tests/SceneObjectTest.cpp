// The scene object base: its type code, its place in the tree (parents,
// moves, the refused cycles, destruction), the update queue, the ray record
// and the diagnostic transform line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "scenegraph/Group.h"
#include "scenegraph/Object3D.h"

namespace {

// Checks the base scene object and its place in a tree of groups. SceneTree builds five nodes for
// each test and empties their queues; the tests then attach, move, mark or destroy objects and
// compare child counts, pending passes and the queues read by queueOf. Deleting the root frees
// what still hangs below it, so a test that takes a node out of the tree deletes that node itself.
// The plain tests cover codes, defaults, the ray record and the printed transform.
TEST(SceneObject, TypeCodeIsTheSceneObjectCode)
{
    C3DObject object(nullptr, nullptr);
    uint8_t raw[16];
    object.GetTypeCode().toBytes(raw);
    const uint8_t expected[16] = {0x2e, 0x1f, 0x9f, 0x07, 0x69, 0xfd, 0xeb, 0x46,
                                  0x95, 0xeb, 0xfb, 0x1d, 0xf7, 0x1e, 0x42, 0xf4};
    EXPECT_EQ(0, std::memcmp(raw, expected, 16));
    // Every object gets a code of its own.
    C3DObject other(nullptr, nullptr);
    EXPECT_NE(object.getObjectCode(), other.getObjectCode());
    EXPECT_FALSE(object.getObjectCode().isNull());
}

// An object that says when it is deleted.
class TracedObject : public C3DObject {
public:
    TracedObject(bool* deleted) : C3DObject(nullptr, nullptr), m_deleted(deleted) {}
    ~TracedObject() override { *m_deleted = true; }

private:
    // Not owned. The destructor writes through it, so the flag has to outlive the object.
    bool* m_deleted;
};

// root > a > b > leaf, and root > c; every queue drained.
class SceneTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = new CGroup(nullptr, nullptr);
        a = new CGroup(nullptr, nullptr);
        b = new CGroup(nullptr, nullptr);
        c = new CGroup(nullptr, nullptr);
        leaf = new C3DObject(nullptr, nullptr);
        ASSERT_TRUE(a->setGroup(root));
        ASSERT_TRUE(b->setGroup(a));
        ASSERT_TRUE(c->setGroup(root));
        ASSERT_TRUE(leaf->setGroup(b));
        // Attaching an object queues it and its ancestors, so without this the tests would find
        // entries they did not cause.
        drain();
    }
    void TearDown() override { delete root; }

    // Takes the head until none is left, which ends only because each unlink moves head on. The
    // leaf is no group and has no queue to empty.
    void drain()
    {
        for (CGroup* g : {root, a, b, c})
            while (C3DObject* o = g->getUpdateQueue().head)
                o->unlinkFromQueue();
    }
    // Returns the queue from head to tail and also checks the backward links and the stored count,
    // so every test that reads a queue verifies its linking too.
    static std::vector<C3DObject*> queueOf(CGroup* g)
    {
        std::vector<C3DObject*> out;
        for (C3DObject* o = g->getUpdateQueue().head; o; o = o->getNextQueued())
            out.push_back(o);
        // The backward links tell the same order.
        std::vector<C3DObject*> back;
        for (C3DObject* o = g->getUpdateQueue().tail; o; o = o->getPreviousQueued())
            back.insert(back.begin(), o);
        EXPECT_EQ(out, back);
        EXPECT_EQ(static_cast<int>(out.size()), g->getUpdateQueue().count);
        return out;
    }

    CGroup* root = nullptr;
    CGroup* a = nullptr;
    CGroup* b = nullptr;
    CGroup* c = nullptr;
    C3DObject* leaf = nullptr;
};

TEST_F(SceneTree, HasParentAnswersForEveryAncestorOnly)
{
    // The root has no parent, so the answer is false for null, for itself and for its descendants
    // alike.
    for (CQelOB* candidate : {static_cast<CQelOB*>(nullptr), static_cast<CQelOB*>(root), static_cast<CQelOB*>(a),
                              static_cast<CQelOB*>(leaf)})
        EXPECT_FALSE(root->hasParent(candidate));
    EXPECT_TRUE(leaf->hasParent(b));
    EXPECT_TRUE(leaf->hasParent(a));
    EXPECT_TRUE(leaf->hasParent(root));
    EXPECT_FALSE(leaf->hasParent(leaf));
    EXPECT_FALSE(leaf->hasParent(c));
    EXPECT_FALSE(leaf->hasParent(nullptr));
    EXPECT_EQ(b, leaf->getParent());
}

TEST_F(SceneTree, SetGroupQueuesTheObjectAndEveryAncestor)
{
    C3DObject* o = new C3DObject(nullptr, nullptr);
    ASSERT_TRUE(o->setGroup(b));
    EXPECT_EQ(b, o->getParentGroup());
    EXPECT_EQ(2, b->getChildCount());
    EXPECT_EQ(2, b->getDynamicObjectCount());
    // Each group queues only its direct child on the path to the root: o in b, b in a, a in root.
    // The leaf, drained in SetUp, does not come back.
    EXPECT_EQ(std::vector<C3DObject*>{o}, queueOf(b));
    EXPECT_EQ(std::vector<C3DObject*>{b}, queueOf(a));
    EXPECT_EQ(std::vector<C3DObject*>{a}, queueOf(root));
    EXPECT_EQ(2, o->getPendingPasses());
    EXPECT_EQ(b->getQueueOwnerPointer(), o->getQueueOwner());
}

TEST_F(SceneTree, SetGroupToTheCurrentParentChangesNothing)
{
    leaf->markChanged();
    // A value that a new marking would raise to 2 again, so finding 1 afterwards shows that the
    // call did no work.
    leaf->setPendingPasses(1);
    ASSERT_TRUE(leaf->setGroup(b));
    EXPECT_EQ(1, leaf->getPendingPasses());
    EXPECT_EQ(std::vector<C3DObject*>{leaf}, queueOf(b));
    EXPECT_EQ(1, b->getChildCount());
}

TEST_F(SceneTree, SetGroupNullLeavesTheObjectUnparentedAndUnqueued)
{
    // Queues the leaf first, so that leaving the group also has to take it out of b's queue.
    leaf->markChanged();
    ASSERT_TRUE(leaf->setGroup(nullptr));
    EXPECT_EQ(nullptr, leaf->getParentGroup());
    EXPECT_FALSE(leaf->isQueued());
    EXPECT_EQ(0, leaf->getPendingPasses());
    EXPECT_EQ(nullptr, leaf->getQueueOwner());
    EXPECT_TRUE(queueOf(b).empty());
    EXPECT_EQ(0, b->getChildCount());
    EXPECT_EQ(0, b->getDynamicObjectCount());
    delete leaf; // no longer owned by the tree
}

TEST_F(SceneTree, SetGroupMovesTheObjectOutOfItsOldGroup)
{
    // Puts the leaf in b's queue, so the move has to carry the entry over to c and not only change
    // the parent.
    leaf->markChanged();
    ASSERT_TRUE(leaf->setGroup(c));
    EXPECT_EQ(0, b->getChildCount());
    EXPECT_EQ(0, b->getDynamicObjectCount());
    EXPECT_TRUE(queueOf(b).empty());
    EXPECT_EQ(std::vector<C3DObject*>{leaf}, queueOf(c));
    EXPECT_EQ(c, leaf->getParentGroup());
    EXPECT_FALSE(leaf->hasParent(a));
    EXPECT_TRUE(leaf->hasParent(root));
}

TEST_F(SceneTree, SetGroupRefusesCycles)
{
    struct Case {
        CGroup* group;
        CGroup* target;
    };
    // A group under itself, under its child, under its grandchild (root > a > b), and under a
    // child on the other branch.
    for (const Case& k : {Case{a, a}, Case{a, b}, Case{root, b}, Case{root, c}}) {
        // One capture for each row, so that the message of an earlier refusal cannot satisfy a
        // later one.
        testsupport::LogCapture log;
        CGroup* before = k.group->getParentGroup();
        const int children = k.target->getChildCount();
        EXPECT_FALSE(k.group->setGroup(k.target));
        EXPECT_EQ(before, k.group->getParentGroup());
        EXPECT_EQ(children, k.target->getChildCount());
        EXPECT_TRUE(log.contains("child of itself"));
    }
    // Every walk to the root still ends.
    EXPECT_TRUE(leaf->hasParent(root));
    EXPECT_FALSE(root->hasParent(leaf));
}

TEST_F(SceneTree, MarkChangedTwiceQueuesOnceAndStillWalksToTheRoot)
{
    leaf->markChanged();
    // One paint of every group later.
    for (C3DObject* o : {static_cast<C3DObject*>(leaf), static_cast<C3DObject*>(b), static_cast<C3DObject*>(a)})
        o->setPendingPasses(1);
    // All three are still queued. A walk that stopped at the first queued object would leave b and
    // a at 1, and one that linked again would lengthen the queues.
    leaf->markChanged();
    EXPECT_EQ(std::vector<C3DObject*>{leaf}, queueOf(b));
    EXPECT_EQ(std::vector<C3DObject*>{b}, queueOf(a));
    EXPECT_EQ(std::vector<C3DObject*>{a}, queueOf(root));
    for (C3DObject* o : {static_cast<C3DObject*>(leaf), static_cast<C3DObject*>(b), static_cast<C3DObject*>(a)})
        EXPECT_EQ(2, o->getPendingPasses());
    // The root has no parent and is never queued.
    EXPECT_FALSE(root->isQueued());
}

TEST_F(SceneTree, DeletingAQueuedObjectUnlinksItAtHeadMiddleOrTail)
{
    // New objects queue in the order they are attached, so victims 0, 1 and 2 are head, middle and
    // tail. The checks at the end of each round confirm that c is empty for the next.
    for (int victim = 0; victim < 3; ++victim) {
        std::vector<C3DObject*> objects;
        for (int i = 0; i < 3; ++i) {
            objects.push_back(new C3DObject(nullptr, nullptr));
            ASSERT_TRUE(objects.back()->setGroup(c));
        }
        objects[static_cast<size_t>(victim)]->destroy();
        // The list still holds the pointer of the destroyed object. It is only copied and then
        // erased by its position, never followed.
        std::vector<C3DObject*> expected = objects;
        expected.erase(expected.begin() + victim);
        EXPECT_EQ(expected, queueOf(c)) << "victim " << victim;
        for (C3DObject* o : expected)
            o->destroy();
        EXPECT_TRUE(queueOf(c).empty());
        EXPECT_EQ(0, c->getChildCount());
    }
}

TEST_F(SceneTree, DestroyDeletesTheObjectWithOrWithoutAParent)
{
    bool deleted = false;
    auto* lone = new TracedObject(&deleted);
    lone->destroy();
    EXPECT_TRUE(deleted);

    // Still true from the first object, so it has to be reset before it can report on the second.
    deleted = false;
    auto* child = new TracedObject(&deleted);
    ASSERT_TRUE(child->setGroup(b));
    ASSERT_EQ(2, b->getChildCount());
    child->destroy();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(1, b->getChildCount());
    EXPECT_EQ(1, b->getDynamicObjectCount());
    // The child that stays keeps index 0 after the one behind it is gone.
    EXPECT_EQ(leaf, b->getChild(0));
}

TEST(SceneObject, HiddenBitAndDefaults)
{
    C3DObject o(nullptr, nullptr);
    EXPECT_EQ(0, o.isHidden());
    o.setHidden(true);
    // The answer is 1 and not the raw bit, which is 0x2000 in the flags.
    EXPECT_EQ(1, o.isHidden());
    EXPECT_EQ(0x2000u, o.getFlags());
    o.setHidden(false);
    EXPECT_EQ(0u, o.getFlags());
    EXPECT_FALSE(o.isPersistent());
    const CBox box = o.getBoundingBox();
    EXPECT_EQ(CVector3(0, 0, 0), box.m_min);
    EXPECT_EQ(CVector3(0, 0, 0), box.m_max);
}

TEST(RayRecord, RecordsOnlyHitsStrictlyBetweenZeroAndTheBestDistance)
{
    struct Case {
        float t;
        bool hit;
    };
    C3DObject first(nullptr, nullptr), second(nullptr, nullptr);
    // The best distance is 5, so 0 and 5 test the excluded limits, -1 and 7 lie outside, and 4.999
    // and 0.001 lie just inside.
    for (const Case& k : {Case{0.0f, false}, Case{-1.0f, false}, Case{5.0f, false}, Case{7.0f, false},
                          Case{4.999f, true}, Case{0.001f, true}}) {
        SRayRecord ray;
        ray.bestDistance = 5.0f;
        // Filled with values that differ from those passed in, so a refused hit that still wrote
        // something would be seen.
        ray.hitObject = &first;
        ray.hitPoint = CVector3(9, 9, 9);
        EXPECT_EQ(k.hit, ray.recordHit(k.t, CVector3(1, 2, 3), CVector3(0, 1, 0), &second, nullptr)) << k.t;
        if (k.hit) {
            EXPECT_EQ(k.t, ray.bestDistance);
            EXPECT_EQ(&second, ray.hitObject);
            EXPECT_EQ(CVector3(1, 2, 3), ray.hitPoint);
            EXPECT_EQ(CVector3(0, 1, 0), ray.hitNormal);
        } else {
            EXPECT_EQ(5.0f, ray.bestDistance);
            EXPECT_EQ(&first, ray.hitObject);
            EXPECT_EQ(CVector3(9, 9, 9), ray.hitPoint);
        }
    }
}

TEST(SceneObject, PrintTransformWritesOneLine)
{
    testing::internal::CaptureStdout();
    printTransform(CVector3(1.0f, 2.5f, -3.0f), CVector3(0.0f, 90.0f, 0.125f), CVector3(1.0f, 1.0f, 2.0f));
    // Whole numbers print without a decimal point and fractions without trailing zeros: 1.0 gives
    // 1 and 2.5 gives 2.5. Reading the captured text also ends the capture.
    EXPECT_EQ("P(1, 2.5, -3) - R(0, 90, 0.125) - S(1, 1, 2)\n", testing::internal::GetCapturedStdout());
}

} // namespace
