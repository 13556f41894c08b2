// Tree models: the default tree of named items, the default answers of the
// model interface, and the listener registry of CBaseTreeModel.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/RefPtr.h"
#include "gui-description/DefaultTreeModel.h"

namespace {

// The item is passed as its base type, which is how the model's interface takes and returns its
// nodes.
CQelString nameOf(CDefaultTreeModel& model, ReferenceQelOB* item)
{
    return model.getText(item);
}

} // namespace

TEST(DefaultTreeModel, NewModelHasOneLeafRootNamedUnnamed)
{
    qel_refptr<CDefaultTreeModel> model(new CDefaultTreeModel());
    ReferenceQelOB* root = model->getRoot();
    ASSERT_NE(root, nullptr);
    // A root without children counts as a leaf; being the root makes no difference.
    EXPECT_TRUE(model->isLeaf(root));
    EXPECT_EQ(model->getChildCount(root), 0);
    EXPECT_EQ(model->getParent(root), nullptr);
    EXPECT_EQ(model->getText(root), CQelString(u"Unnamed"));
}

TEST(DefaultTreeModel, AddedItemsKeepTheirOrderIndexAndParent)
{
    qel_refptr<CDefaultTreeModel> model(new CDefaultTreeModel());
    ReferenceQelOB* root = model->getRoot();
    // The returned pointer is not counted. The tree holds the item, and the pointer is good as
    // long as the item stays in the tree or is held elsewhere.
    CDefaultTreeItem* a = model->addItem(root, u"a");
    CDefaultTreeItem* b = model->addItem(root, u"b");
    CDefaultTreeItem* a1 = model->addItem(a, u"a1");
    ASSERT_TRUE(a && b && a1);

    EXPECT_EQ(model->getChild(root, 1), b);
    EXPECT_EQ(nameOf(*model, model->getChild(root, 1)), CQelString(u"b"));
    // The index counts from 0 in the order of adding, so b, the second child, is at 1.
    EXPECT_EQ(model->getIndexOfChild(root, b), 1);
    EXPECT_EQ(model->getParent(b), root);
    EXPECT_EQ(model->getParent(a1), a);
    EXPECT_FALSE(model->isLeaf(root));
    EXPECT_TRUE(model->isLeaf(b));
    // a grandchild is not a child of the root
    EXPECT_EQ(model->getIndexOfChild(root, a1), -1);
    // the interface's own scan over getChildCount/getChild agrees
    EXPECT_EQ(model->CTreeModel::getIndexOfChild(root, b), 1);
    // Naming the base class in the call bypasses the override in CDefaultTreeModel. The scan goes
    // over the two children of the root, does not meet a1, which sits below a, and ends with -1.
    EXPECT_EQ(model->CTreeModel::getIndexOfChild(root, a1), -1);
    // The item b has no children, so the scan has nothing to look at, and that a is its sibling
    // does not matter.
    EXPECT_EQ(model->CTreeModel::getIndexOfChild(b, a), -1);

    model->setText(b, u"renamed");
    EXPECT_EQ(model->getText(b), CQelString(u"renamed"));
    // the text is a copy: renaming again does not change what was read
    CQelString before = model->getText(b);
    model->setText(b, u"again");
    EXPECT_EQ(before, CQelString(u"renamed"));
}

TEST(DefaultTreeModel, GetChildOutsideTheChildrenIsNull)
{
    qel_refptr<CDefaultTreeModel> model(new CDefaultTreeModel());
    ReferenceQelOB* root = model->getRoot();
    model->addItem(root, u"a");
    model->addItem(root, u"b");
    ReferenceQelOB* leaf = model->addItem(root, u"c");
    struct Case {
        ReferenceQelOB* item;
        int index;
    };
    // The root has three children, so 3 is the first index outside. The value 1 << 30 is large
    // enough that multiplying it by the size of a pointer no longer fits into an int, so the range
    // has to be checked before any such arithmetic. For the leaf even 0 is outside.
    const Case cases[] = {{root, -1}, {root, 3}, {root, 23}, {root, 1 << 30}, {leaf, 0}, {leaf, -7}};
    for (const Case& c : cases)
        EXPECT_EQ(model->getChild(c.item, c.index), nullptr) << "index " << c.index;
}

TEST(DefaultTreeModel, RemovingAChildKeepsTheOthersInOrder)
{
    qel_refptr<CDefaultTreeModel> model(new CDefaultTreeModel());
    ReferenceQelOB* root = model->getRoot();
    CDefaultTreeItem* a = model->addItem(root, u"a");
    CDefaultTreeItem* b = model->addItem(root, u"b");
    CDefaultTreeItem* c = model->addItem(root, u"c");
    model->addItem(a, u"under a"); // goes with a

    // The tree held the last reference to a, so the pointer a must not be used after this call.
    // The checks below keep to b and c.
    model->removeItem(a);
    ASSERT_EQ(model->getChildCount(root), 2);
    EXPECT_EQ(model->getChild(root, 0), b);
    // The item c moved up from index 2 to 1; the gap is closed by shifting, not by putting the
    // last child into the free place.
    EXPECT_EQ(model->getChild(root, 1), c);
    EXPECT_EQ(model->getIndexOfChild(root, c), 1);

    // the root has no parent to leave
    model->removeItem(root);
    // Removing the root does nothing: it stays the root and keeps its two children.
    EXPECT_EQ(model->getRoot(), root);
    EXPECT_EQ(model->getChildCount(root), 2);
}

TEST(DefaultTreeModel, ItemsKeptBeyondTheirTreeBecomeForeign)
{
    // The three pointers are declared outside the block so that the items outlive the model, which
    // is destroyed at the end of it.
    qel_refptr<CDefaultTreeItem> kept;
    qel_refptr<CDefaultTreeItem> keptChild;
    qel_refptr<CDefaultTreeItem> keptRoot;
    {
        qel_refptr<CDefaultTreeModel> model(new CDefaultTreeModel());
        ReferenceQelOB* root = model->getRoot();
        kept = model->addItem(root, u"kept");
        keptChild = model->addItem(kept, u"child");
        model->addItem(root, u"other");

        // a removed item someone else holds survives, out of the tree
        model->removeItem(kept.get());
        // The one reference left is the local pointer, so the tree has given up its own.
        EXPECT_EQ(kept->getRefCount(), 1);
        EXPECT_EQ(kept->getParent(), nullptr);
        EXPECT_EQ(kept->getModel(), nullptr);
        // The loss of the model goes down the whole branch. The child was not removed itself, but
        // it hangs below an item that was.
        EXPECT_EQ(keptChild->getModel(), nullptr);
        EXPECT_EQ(model->getChildCount(root), 1);
        // the model no longer answers for it
        EXPECT_EQ(model->getChildCount(kept.get()), 0);
        // Adding below a removed item gives null, so a caller has to check the result when it
        // cannot be sure that the parent still belongs to the model.
        EXPECT_EQ(model->addItem(kept.get(), u"x"), nullptr);
        // The child still hangs below kept, but the model answers null because neither of them
        // belongs to it any longer.
        EXPECT_EQ(model->getParent(keptChild.get()), nullptr);
        model->removeItem(kept.get()); // nothing

        // holding and releasing the root does not take it from the model
        {
            // Taking and dropping a reference moves the count up and back again. If the model did
            // not hold a counted reference of its own, the root would be destroyed at the closing
            // brace.
            qel_refptr<ReferenceQelOB> briefly(root);
        }
        EXPECT_EQ(model->getText(root), CQelString(u"Unnamed"));
        keptRoot = model->getRootItem();
    }
    // the model is gone: what was kept points at no model and no parent
    EXPECT_EQ(keptRoot->getModel(), nullptr);
    // The child is the item named other; kept had left the root before. The branch below a held
    // root survives the model, but its items are told that the model is gone.
    EXPECT_EQ(keptRoot->getChildCount(), 1);
    EXPECT_EQ(keptRoot->getChild(0)->getModel(), nullptr);
    kept.release(); // the child it held is still held here
    // The parent has just been destroyed. Had the child kept its pointer, it would now point at
    // freed memory, so a parent clears that pointer in its children when it goes.
    EXPECT_EQ(keptChild->getParent(), nullptr);
    EXPECT_EQ(keptChild->getName(), CQelString(u"child"));
}

TEST(DefaultTreeModel, ItemsOfAnotherModelAndNullAreForeign)
{
    qel_refptr<CDefaultTreeModel> one(new CDefaultTreeModel());
    qel_refptr<CDefaultTreeModel> two(new CDefaultTreeModel());
    CDefaultTreeItem* a = one->addItem(one->getRoot(), u"a");
    // The child gives the foreign item a real count of 1. A model that looked at the item without
    // checking whose it is would answer 1 instead of 0 below.
    one->addItem(a, u"a1");
    // An item made by hand with neither model nor parent is foreign to every model.
    qel_refptr<ReferenceQelOB> stranger(new CDefaultTreeItem(nullptr, nullptr));

    // The casts give all entries of the braced list the same type, without which the loop could
    // not deduce it. The four cases are an inner item and the root of another model, an item of no
    // model, and null.
    for (ReferenceQelOB* item : {static_cast<ReferenceQelOB*>(a), one->getRoot(), stranger.get(),
                                 static_cast<ReferenceQelOB*>(nullptr)}) {
        EXPECT_EQ(two->getChildCount(item), 0);
        EXPECT_EQ(two->getChild(item, 0), nullptr);
        EXPECT_EQ(two->getIndexOfChild(item, nullptr), -1);
        EXPECT_EQ(two->getParent(item), nullptr);
        EXPECT_TRUE(two->isLeaf(item));
        EXPECT_TRUE(two->getText(item).isEmpty());
        EXPECT_EQ(two->addItem(item, u"no"), nullptr);
        // Writes to a foreign item are dropped as well. The checks after the loop confirm that the
        // text and the child in the other model have not changed.
        two->setText(item, u"no");
        two->removeItem(item);
    }
    EXPECT_EQ(one->getText(a), CQelString(u"a"));
    EXPECT_EQ(one->getChildCount(a), 1);
    EXPECT_EQ(two->getChildCount(two->getRoot()), 0);
}

TEST(DefaultTreeModel, KeepsTheDefaultAnswersOfTheInterface)
{
    qel_refptr<CDefaultTreeModel> model(new CDefaultTreeModel());
    ReferenceQelOB* root = model->getRoot();
    ReferenceQelOB* a = model->addItem(root, u"a");
    EXPECT_TRUE(model->getCreatableName(a, 0).isEmpty());
    EXPECT_FALSE(model->canDrag(a));
    EXPECT_FALSE(model->canDrop(a, root));
    EXPECT_FALSE(model->canDelete(a));
    EXPECT_FALSE(model->hasProperties(a));
    EXPECT_EQ(model->deleteItem(a), 0);
    EXPECT_EQ(model->createChild(a, 0), 0);
    EXPECT_EQ(model->getCreatableCount(a), 0);
    model->setItemData(a, 5);
    // The value 5 was not stored: the default setter ignores it and the getter gives 0.
    EXPECT_EQ(model->getItemData(a), 0);
    model->drop(a, root);
    // The default drop moves nothing, so a is still the first child of the root.
    EXPECT_EQ(model->getIndexOfChild(root, a), 0);
    EXPECT_EQ(model->getChildCount(root), 1);
}

TEST(DefaultTreeModel, WideTreesGrowAndShrinkWithEveryItemInPlace)
{
    qel_refptr<CDefaultTreeModel> model(new CDefaultTreeModel());
    ReferenceQelOB* root = model->getRoot();
    // These pointers are not counted. After an item is removed its entry is stale, and the loops
    // below take care not to use it again.
    std::vector<ReferenceQelOB*> items;
    for (int i = 0; i < 100; ++i)
        items.push_back(model->addItem(root, u"n"));
    // Removing every second item makes gaps across the whole range, which tests the shifting far
    // more than taking items from one end would.
    for (int i = 0; i < 100; i += 2)
        model->removeItem(items[i]);
    // The items with odd numbers remain in their old order, so place i holds items[2 * i + 1]; for
    // i = 3 that is items[7].
    ASSERT_EQ(model->getChildCount(root), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(model->getChild(root, i), items[2 * i + 1]);
    for (int i = 1; i < 100; i += 2)
        model->removeItem(items[i]);
    // After the last removal the root has no children and is a leaf again, as it was when the
    // model was new.
    EXPECT_TRUE(model->isLeaf(root));
}

namespace {

// A model with the registry and nothing in it, whose notifications the test
// sends itself.
class RegistryModel : public CBaseTreeModel {
public:
    // The tree questions get empty answers because the tests here concern the registry alone. The
    // using-declarations below make the base class's notify functions callable from a test.
    ReferenceQelOB* getChild(ReferenceQelOB*, int) override { return nullptr; }
    int getChildCount(ReferenceQelOB*) override { return 0; }
    ReferenceQelOB* getParent(ReferenceQelOB*) override { return nullptr; }
    ReferenceQelOB* getRoot() override { return nullptr; }
    bool isLeaf(ReferenceQelOB*) override { return true; }
    CQelString getText(ReferenceQelOB*) override { return CQelString(); }

    using CBaseTreeModel::notifyNodesChanged;
    using CBaseTreeModel::notifyNodesInserted;
    using CBaseTreeModel::notifyNodesRemoved;
    using CBaseTreeModel::notifyTreeChanged;
};

// One entry for each call received. The listener is kept as an address, so the tests can check who
// was called and in what order. The kind is the letter the recorder passes to record.
struct Call {
    const void* listener;
    char kind;
    int count;
    ReferenceQelOB* parent;
};

class Recorder : public CTreeModelListener {
public:
    // Several recorders can share one log, which then shows the order of calls across all of them.
    // The log is not owned and has to outlive the recorders.
    explicit Recorder(std::vector<Call>* log) : m_log(log) {}
    // An optional action that runs inside the notification, so a test can change the registry or
    // let go of the model while the model is still going through its listeners.
    std::function<void()> reaction;

    void nodesRemoved(const CTreeItemList& items, const CTreeIndexList&, ReferenceQelOB* parent) override
    {
        record('r', items.getCount(), parent);
    }
    void nodesInserted(const CTreeItemList& items, const CTreeIndexList&, ReferenceQelOB* parent) override
    {
        record('i', items.getCount(), parent);
    }
    void nodesChanged(const CTreeItemList& items, const CTreeIndexList&, ReferenceQelOB* parent) override
    {
        record('c', items.getCount(), parent);
    }
    // This notification carries no items and no parent, so it is logged with 0 and null.
    void treeChanged() override { record('t', 0, nullptr); }

private:
    void record(char kind, int count, ReferenceQelOB* parent)
    {
        // The call is logged before the reaction runs, so it is on record whatever the reaction
        // does to the model or the listeners.
        m_log->push_back({this, kind, count, parent});
        if (reaction)
            reaction();
    }
    std::vector<Call>* m_log;
};

} // namespace

TEST(BaseTreeModel, ListenersAreHeldOnceByAddress)
{
    qel_refptr<RegistryModel> model(new RegistryModel());
    std::vector<Call> log;
    // The recorders are local objects that the model knows by address and does not own. They have
    // to be removed, or outlive the notifications, for the addresses to stay good.
    Recorder a(&log);
    Recorder b(&log);
    model->addListener(&a);
    model->addListener(&a);
    EXPECT_EQ(model->getListenerCount(), 1);
    // One removal is enough although the listener was added twice, because the registry does not
    // count repeated additions.
    model->removeListener(&a);
    EXPECT_EQ(model->getListenerCount(), 0);
    model->notifyTreeChanged();
    EXPECT_TRUE(log.empty());

    model->addListener(&a);
    model->removeListener(&b); // never added: nothing changes
    model->addListener(nullptr);
    // Neither removing the unknown b nor adding null changed the number, so a is still the one
    // entry.
    EXPECT_EQ(model->getListenerCount(), 1);
    EXPECT_TRUE(model->hasListener(&a));
}

TEST(BaseTreeModel, EveryListenerHearsEachNotificationOnceInAddressOrder)
{
    qel_refptr<RegistryModel> model(new RegistryModel());
    std::vector<Call> log;
    // The elements of a vector lie next to each other, so the index order is also the address
    // order the test expects. The vector gets its full size here and is not resized later, which
    // would move the recorders away from their registered addresses.
    std::vector<Recorder> listeners(4, Recorder(&log));
    // registered out of address order
    for (int i : {2, 0, 3, 1, 2})
        model->addListener(&listeners[i]);

    qel_refptr<ReferenceQelOB> parent(new ReferenceQelOB());
    CTreeItemList items;
    CTreeIndexList indices;
    // The single entry in each list is what the recorders report as a count of 1.
    items.pushBack(parent.get());
    indices.pushBack(0);
    model->notifyNodesRemoved(items, indices, parent);
    model->notifyNodesInserted(items, indices, parent);
    model->notifyNodesChanged(items, indices, parent);
    model->notifyTreeChanged();

    // Four listeners and four notifications make 16 calls. The recorder at index 2 was registered
    // twice, and hearing twice would have made it 20.
    ASSERT_EQ(log.size(), 16u);
    const char kinds[] = {'r', 'i', 'c', 't'};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 4; ++i) {
            // The log holds four entries for each notification, ordered by listener inside each
            // group. For k = 2 and i = 1 the entry is 9: nodesChanged, heard by the second
            // listener.
            const Call& call = log[static_cast<size_t>(4 * k + i)];
            EXPECT_EQ(call.listener, &listeners[static_cast<size_t>(i)]);
            EXPECT_EQ(call.kind, kinds[k]);
            EXPECT_EQ(call.count, kinds[k] == 't' ? 0 : 1);
            EXPECT_EQ(call.parent, kinds[k] == 't' ? nullptr : parent.get());
        }
    }
}

TEST(BaseTreeModel, ListenersMayLeaveOrReleaseTheModelWhileItNotifies)
{
    std::vector<Call> log;
    std::vector<Recorder> listeners(3, Recorder(&log));
    qel_refptr<RegistryModel> model(new RegistryModel());
    for (Recorder& r : listeners)
        model->addListener(&r);

    // the first removes the last before its turn, and itself
    RegistryModel* m = model.get();
    // The first recorder changes the registry while the model is going through it. It takes out
    // one listener that still waits for its turn and one that is being called, and the walk has to
    // cope with both.
    listeners[0].reaction = [&] {
        m->removeListener(&listeners[2]);
        m->removeListener(&listeners[0]);
    };
    model->notifyTreeChanged();
    // The first and the second recorder were called. The third was removed before its turn and
    // must not be called any more, and the first one's own removal must not make the walk skip the
    // second.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].listener, &listeners[0]);
    EXPECT_EQ(log[1].listener, &listeners[1]);
    EXPECT_EQ(model->getListenerCount(), 1);

    // the remaining one drops the last reference to the model
    log.clear();
    // Releasing the pointer from inside the call takes away the last outside reference while
    // notifyTreeChanged is still running, so the model must stay alive until that call is
    // finished.
    listeners[1].reaction = [&] { model.release(); };
    // The call goes through the plain pointer because the reaction clears the counted one during
    // it. Once it returns, m must not be used, so the checks look at the log and at model.
    m->notifyTreeChanged();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(model.get(), nullptr);
}
