// The intrusive node list under its three ownership policies.
#include <gtest/gtest.h>

#include <vector>

#include "containers/NodeList.h"
#include "core/QelOB.h"

namespace {

struct Plain {
    int id = 0;
    CNodeHook<Plain> hook;
};
using PlainList = CNodeList<Plain, &Plain::hook>;

// Compares the whole chain with the expected nodes, front to back, so a link left stale at either
// end or in the middle shows up. An empty vector demands null ends. A wrong count ends this helper
// early, but the calling test goes on.
void expectLinks(const PlainList& list, std::vector<Plain*> nodes)
{
    ASSERT_EQ(list.count, static_cast<int>(nodes.size()));
    EXPECT_EQ(list.first, nodes.empty() ? nullptr : nodes.front());
    EXPECT_EQ(list.last, nodes.empty() ? nullptr : nodes.back());
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_TRUE(nodes[i]->hook.inList);
        EXPECT_EQ(nodes[i]->hook.previous, i ? nodes[i - 1] : nullptr);
        EXPECT_EQ(nodes[i]->hook.next, i + 1 < nodes.size() ? nodes[i + 1] : nullptr);
    }
}

TEST(NodeList, RemoveFirstMiddleLastAndOnly)
{
    Plain n[4];
    PlainList list;
    for (Plain& p : n)
        list.pushBack(&p);
    expectLinks(list, {&n[0], &n[1], &n[2], &n[3]});
    // Taking out a middle node must join n[0] and n[2] to each other and reset the hook of n[1],
    // while first and last stay put.
    list.remove(&n[1]);
    expectLinks(list, {&n[0], &n[2], &n[3]});
    EXPECT_FALSE(n[1].hook.inList);
    EXPECT_EQ(n[1].hook.next, nullptr);
    EXPECT_EQ(n[1].hook.previous, nullptr);
    list.remove(&n[0]);
    expectLinks(list, {&n[2], &n[3]});
    list.remove(&n[3]);
    expectLinks(list, {&n[2]});
    EXPECT_EQ(n[2].hook.next, nullptr);
    EXPECT_EQ(n[2].hook.previous, nullptr);
    list.remove(&n[2]);
    expectLinks(list, {});
    list.clear(); // empty: nothing changes
    expectLinks(list, {});
    // A removed node can go into the list again.
    list.pushBack(&n[3]);
    list.pushBack(&n[0]);
    expectLinks(list, {&n[3], &n[0]});
    list.clear();
    EXPECT_FALSE(n[3].hook.inList);
    EXPECT_EQ(n[3].hook.next, nullptr);
}

struct Counted : ReferenceQelOB {
    CNodeHook<Counted> hook;
    // Points at a counter in the test, which outlives the node and can still be read after the
    // node has deleted itself.
    int* disposed;
    explicit Counted(int* d) : disposed(d) {}
    void dispose() override
    {
        // Counting comes first because the members are gone after delete this.
        ++*disposed;
        delete this;
    }
};

TEST(NodeList, CountedNodesAreDisposedWithTheirLastReference)
{
    int disposed = 0;
    CNodeList<Counted, &Counted::hook, NodePolicyCounted> list;
    Counted* a = new Counted(&disposed);
    Counted* b = new Counted(&disposed);
    Counted* kept = new Counted(&disposed);
    kept->incRef(); // an extra holder survives both remove and clear
    list.pushBack(a);
    list.pushBack(b);
    list.pushBack(kept);
    // pushBack took a reference of its own. At 1 the list is the sole holder, so remove(a)
    // disposes the node and a must not be used afterwards.
    EXPECT_EQ(a->getRefCount(), 1);
    list.remove(a);
    EXPECT_EQ(disposed, 1);
    list.clear();
    // Only b goes here: kept drops from 2 references to 1.
    EXPECT_EQ(disposed, 2);
    EXPECT_EQ(kept->getRefCount(), 1);
    EXPECT_FALSE(kept->hook.inList);
    // Moving between lists while holding a reference keeps the node alive.
    CNodeList<Counted, &Counted::hook, NodePolicyCounted> other;
    list.pushBack(kept);
    list.remove(kept);
    other.pushBack(kept);
    // One reference is the test's, the other belongs to the second list. After decRef the list
    // holds the last one, so its clear disposes the node.
    EXPECT_EQ(kept->getRefCount(), 2);
    kept->decRef();
    other.clear();
    EXPECT_EQ(disposed, 3);
}

struct Owned {
    CNodeHook<Owned> hook;
    int* destroyed;
    explicit Owned(int* d) : destroyed(d) {}
    virtual ~Owned() { ++*destroyed; }
};

TEST(NodeList, OwnedNodesAreDestroyedOnClearAndWithTheList)
{
    int destroyed = 0;
    {
        CNodeList<Owned, &Owned::hook, NodePolicyOwned> list;
        Owned* a = new Owned(&destroyed);
        list.pushBack(a);
        list.pushBack(new Owned(&destroyed));
        list.remove(a); // handed back, not destroyed
        EXPECT_EQ(destroyed, 0);
        // The caller owns a removed node, so this delete makes the count 1 and clear adds the
        // second.
        delete a;
        list.clear();
        EXPECT_EQ(destroyed, 2);
        // Left in the list on purpose: the list's destructor at the end of the block must destroy
        // it, and the counter outside the block records that.
        list.pushBack(new Owned(&destroyed));
    }
    EXPECT_EQ(destroyed, 3);
}

} // namespace
