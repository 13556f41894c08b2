#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/GrowList.h"
#include "core/Log.h"
#include "reflect/ClassTree.h"
#include "undo/ReferenceAdapter.h"
#include "undo/UndoControl.h"
#include "tests/support/UndoDocumentTest.h"

namespace {

class TreeItem : public ReferenceQelOB {};

// Records every notification with the arguments it arrived with.
class RecordingListNode : public CClassTreeNode_List {
public:
    using CClassTreeNode_List::CClassTreeNode_List;
    struct Call {
        std::string what;
        const void* list;
        const CUndoListIndex* index;
        int first, second;
        ReferenceQelOB* cookie;
    };
    std::vector<Call>* calls = nullptr;

    void onInserted(const void* l, const CUndoListIndex* i, ReferenceQelOB* c) override
    {
        record("ins", l, i, c);
        CClassTreeNode_List::onInserted(l, i, c);
    }
    void onDeleted(const void* l, const CUndoListIndex* i, ReferenceQelOB* c) override
    {
        record("del", l, i, c);
        CClassTreeNode_List::onDeleted(l, i, c);
    }
    void onExchanged(const void* l, const CUndoListIndex* i, ReferenceQelOB* c) override
    {
        record("exc", l, i, c);
        CClassTreeNode_List::onExchanged(l, i, c);
    }
    void onMoved(const void* l, const CUndoListIndex* i, ReferenceQelOB* c) override
    {
        record("mov", l, i, c);
        CClassTreeNode_List::onMoved(l, i, c);
    }
    void onCleared(const void* l, ReferenceQelOB* c) override
    {
        record("clr", l, nullptr, c);
        CClassTreeNode_List::onCleared(l, c);
    }
    void onObjectDestroyed(const void* a, ReferenceQelOB* c) override { record("dst", a, nullptr, c); }

private:
    void record(const char* what, const void* l, const CUndoListIndex* i, ReferenceQelOB* c)
    {
        if (calls)
            calls->push_back({what, l, i, i ? i->first : -1, i ? i->second : -1, c});
    }
};

class ObserverClassTree : public UndoDocumentTest {
protected:
    std::vector<RecordingListNode::Call> calls;
    CReferenceList<TreeItem> list;
};

} // namespace

TEST_F(ObserverClassTree, WatchedListChangesReachTheListNodeUnchanged)
{
    qel_refptr<CWatchedListReferenceAdapter<TreeItem>> adapter(new CWatchedListReferenceAdapter<TreeItem>(&list));
    CClassTreeNode root(nullptr, u"root");
    auto* node = new RecordingListNode(&root, adapter.get(), nullptr, u"items");
    root.appendChild(node);
    node->calls = &calls;
    EXPECT_EQ(list.getWatchCount(), 1);

    qel_refptr<TreeItem> a(new TreeItem()), b(new TreeItem()), c(new TreeItem());
    adapter->add(a.get());
    adapter->insert(0, b.get());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].what, "ins");
    EXPECT_EQ(calls[1].list, static_cast<const void*>(&list));
    EXPECT_EQ(calls[1].first, 0);
    EXPECT_EQ(calls[1].cookie, nullptr);
    ASSERT_EQ(node->getChildCount(), 2);
    EXPECT_EQ(static_cast<CClassTreeNode_Object*>(node->getChild(0))->getObject(), b.get());

    adapter->swap(0, 1);
    adapter->set(1, c.get());
    adapter->removeAt(0);
    EXPECT_EQ(calls[2].what, "mov");
    EXPECT_EQ(calls[2].first, 0);
    EXPECT_EQ(calls[2].second, 1);
    EXPECT_EQ(calls[3].what, "exc");
    EXPECT_EQ(calls[4].what, "del");
    ASSERT_EQ(node->getChildCount(), 1);
    EXPECT_EQ(static_cast<CClassTreeNode_Object*>(node->getChild(0))->getObject(), c.get());
    adapter->clear();
    EXPECT_EQ(calls.back().what, "clr");
    EXPECT_EQ(node->getChildCount(), 0);
}

TEST_F(ObserverClassTree, APlainListNeverReachesItsNode)
{
    qel_refptr<CListReferenceAdapter<TreeItem>> adapter(new CListReferenceAdapter<TreeItem>(&list));
    RecordingListNode node(nullptr, adapter.get(), nullptr, u"items");
    node.calls = &calls;
    qel_refptr<TreeItem> a(new TreeItem());
    adapter->add(a.get());
    adapter->insert(0, nullptr);
    adapter->clear();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(list.getWatchCount(), 0);
}

TEST_F(ObserverClassTree, DestroyingTheNodeWithdrawsItsListenerFirst)
{
    qel_refptr<CWatchedListReferenceAdapter<TreeItem>> adapter(new CWatchedListReferenceAdapter<TreeItem>(&list));
    qel_refptr<CClassListener> listener;
    {
        RecordingListNode node(nullptr, adapter.get(), nullptr, u"items");
        node.calls = &calls;
        listener = node.getListener();
        EXPECT_EQ(listener->getRefCount(), 2);
    }
    EXPECT_EQ(list.getWatchCount(), 0);
    EXPECT_EQ(listener->getRefCount(), 1);
    qel_refptr<TreeItem> a(new TreeItem());
    adapter->add(a.get()); // nobody is told any more
    EXPECT_TRUE(calls.empty());
}

TEST_F(ObserverClassTree, ListenersForwardEveryNotificationWithItsArguments)
{
    qel_refptr<CListReferenceAdapter<TreeItem>> adapter(new CListReferenceAdapter<TreeItem>(&list));
    RecordingListNode node(nullptr, adapter.get(), nullptr, u"items");
    node.calls = &calls;
    qel_refptr<TreeItem> cookie(new TreeItem());
    CUndoListIndex index{3, 4};
    CClassListener* l = node.getListener();
    l->objectDestroyed(&list, cookie.get());
    l->inserted(&list, &index, cookie.get());
    l->exchanged(&list, &index, cookie.get());
    l->moved(&list, &index, cookie.get());
    l->deleted(&list, &index, cookie.get());
    l->cleared(&list, cookie.get());
    const char* expected[] = {"dst", "ins", "exc", "mov", "del", "clr"};
    ASSERT_EQ(calls.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(calls[i].what, expected[i]);
        EXPECT_EQ(calls[i].list, static_cast<const void*>(&list));
        EXPECT_EQ(calls[i].cookie, cookie.get());
        if (i >= 1 && i <= 4)
            EXPECT_EQ(calls[i].index, &index);
    }
    // Indexes outside the list leave the tree as it is.
    EXPECT_EQ(node.getChildCount(), 0);
}

namespace {

class CountingObjectNode : public CClassTreeNode_Object {
public:
    using CClassTreeNode_Object::CClassTreeNode_Object;
    int before = 0, destroyed = 0;
    const void* lastAddress = nullptr;
    void onBeforeChange(const void* address, ReferenceQelOB*) override
    {
        ++before;
        lastAddress = address;
    }
    void onObjectDestroyed(const void*, ReferenceQelOB*) override { ++destroyed; }

protected:
    void buildChildren() override
    {
        appendChild(new CClassTreeNode(this, u"a"));
        appendChild(new CClassTreeNode(this, u"b"));
    }
};

} // namespace

TEST(ObserverSingleListener, ForwardsToTheObjectNodeWhichRebuildsAfterAChange)
{
    qel_refptr<TreeItem> shown(new TreeItem());
    CountingObjectNode node(nullptr, shown.get(), u"object");
    EXPECT_EQ(node.getObject(), shown.get());
    int value = 0;
    CClassSingleListener* l = node.getListener();
    l->beforeChange(&value, nullptr);
    EXPECT_EQ(node.before, 1);
    EXPECT_EQ(node.lastAddress, &value);
    l->afterChange(&value, nullptr);
    l->afterChange(&value, nullptr);
    EXPECT_EQ(node.getChildCount(), 2); // rebuilt, not appended twice
    l->objectDestroyed(&value, nullptr);
    EXPECT_EQ(node.destroyed, 1);
}
