// The class tree: listeners that forward the undo model's notices, lazy
// building through the structure pass, the model's notifications, drag and
// drop, deletion and creation in a list, and the lifetime of nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/GrowList.h"
#include "core/Log.h"
#include "io/ClassRegistry.h"
#include "reflect/ClassTree.h"
#include "undo/ReferenceAdapter.h"
#include "undo/UndoControl.h"
#include "viewer/Viewer.h"
#include "undo/UndoDocumentTest.h"

namespace {

// An element whose object nodes register with it: the count of live
// registrations is the count of live nodes that show such elements.
class TreeItem : public BaseViewer {
public:
    // Shared by all instances and never reset here, so tests compare it with a baseline taken at
    // their start and not with a fixed number.
    static int listeners;
    void addListener(void*, void*) override { ++listeners; }
    void removeListener(void*, void*) override { --listeners; }
};
int TreeItem::listeners = 0;

// Records every notification with the arguments it arrived with.
class RecordingListNode : public CClassTreeNode_List {
public:
    using CClassTreeNode_List::CClassTreeNode_List;
    // Keeps the index both as a pointer and as copied numbers. The numbers stay usable after the
    // notifying call has returned, while the pointer may be compared only as long as the caller's
    // index exists.
    struct Call {
        std::string what;
        const void* list;
        const CUndoListIndex* index;
        int first, second;
        ReferenceQelOB* cookie;
    };
    // Null until a test sets it; notices that arrive before that are handled but not recorded.
    std::vector<Call>* calls = nullptr;

    // Records first and then passes the same arguments to the base class, which updates the
    // children. Without the forwarding the tree would stop following the list.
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
    // Unlike the other handlers, this one records the notice and does not go on to the base class.
    void onListDestroyed(const void* a, ReferenceQelOB* c) override { record("dst", a, nullptr, c); }

private:
    void record(const char* what, const void* l, const CUndoListIndex* i, ReferenceQelOB* c)
    {
        // A notice without an index, such as clearing, gets -1 for both numbers, which no valid
        // list position can be.
        if (calls)
            calls->push_back({what, l, i, i ? i->first : -1, i ? i->second : -1, c});
    }
};

// The list is a fixture member, so it outlives the adapters and nodes that a test body creates
// over it.
class ObserverClassTree : public testsupport::UndoDocumentTest {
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
    // The raw pointer stays in use after this call, so node may be used only while root is alive.
    root.appendChild(node);
    node->calls = &calls;
    EXPECT_EQ(node->getChildCount(), 0); // built: notices change it from now on
    // The one watcher is the list node's listener; the adapter alone does not count as one.
    EXPECT_EQ(list.getWatchCount(), 1);

    qel_refptr<TreeItem> a(new TreeItem()), b(new TreeItem()), c(new TreeItem());
    adapter->add(a.get());
    adapter->insert(0, b.get());
    ASSERT_EQ(calls.size(), 2u);
    // Reads the number of children already there without causing a build, so the two nodes must
    // come from the insert notices.
    EXPECT_EQ(node->getBuiltChildCount(), 2);
    EXPECT_EQ(calls[1].what, "ins");
    EXPECT_EQ(calls[1].list, static_cast<const void*>(&list));
    EXPECT_EQ(calls[1].first, 0);
    EXPECT_EQ(calls[1].cookie, nullptr);
    ASSERT_EQ(node->getChildCount(), 2);
    EXPECT_EQ(static_cast<CClassTreeNode_Object*>(node->getChild(0))->getObject(), b.get());

    // The list goes from b, a to a, b, then to a, c, and at last to c alone. The recorded calls 2
    // to 4 follow these three steps, after the two insertions.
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
    // This adapter changes the same kind of list without sending notices, so the node does not
    // register a watcher and hears of none of the three changes.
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
        // One reference belongs to the node and one to the local pointer.
        EXPECT_EQ(listener->getRefCount(), 2);
    }
    // The node's destructor takes the listener off the list and drops its own reference. The
    // listener lives on through the local pointer, so a registration left behind would forward the
    // next add to a destroyed node.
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
    EXPECT_EQ(node.getChildCount(), 0);
    qel_refptr<TreeItem> cookie(new TreeItem());
    // The list is empty, so positions 3 and 4 do not exist. The arguments must still arrive
    // unchanged, while the base handlers have to leave the children alone.
    CUndoListIndex index{3, 4};
    // The listener is called directly and not through a list change, which allows a cookie and an
    // index of the test's choosing.
    CClassListener* l = node.getListener();
    l->objectDestroyed(&list, cookie.get());
    l->inserted(&list, &index, cookie.get());
    l->exchanged(&list, &index, cookie.get());
    l->moved(&list, &index, cookie.get());
    l->deleted(&list, &index, cookie.get());
    l->cleared(&list, cookie.get());
    // Follows the order of the calls above; objectDestroyed arrives at the node as
    // onListDestroyed.
    const char* expected[] = {"dst", "ins", "exc", "mov", "del", "clr"};
    ASSERT_EQ(calls.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(calls[i].what, expected[i]);
        EXPECT_EQ(calls[i].list, static_cast<const void*>(&list));
        EXPECT_EQ(calls[i].cookie, cookie.get());
        // Entries 0 and 5, destroyed and cleared, carry no index.
        if (i >= 1 && i <= 4) {
            EXPECT_EQ(calls[i].index, &index);
        }
    }
    // Indexes outside the list leave the tree as it is.
    EXPECT_EQ(node.getChildCount(), 0);
}


namespace {

// An object whose structure pass announces one reference and one list (and a
// row of another kind, which the tree ignores).
class Holder : public ReferenceQelOB {
public:
    qel_refptr<TreeItem> description{new TreeItem()};
    CReferenceList<TreeItem> emitters;
    bool flag = false;
    int deleted = 0;
    std::vector<SCode> codes;

    // Only the pass with flags 1 announces anything. The order of the calls fixes the order of the
    // children: the reference becomes child 0 and the list child 1, while the bool row becomes
    // none. Tests fetch the list node by that number, so a new reference or list row in front
    // would shift it. The adapters point at members of this object, which therefore has to outlive
    // them.
    void createGUI(CGUICreator* creator, int, int flags) override
    {
        if (flags != 1)
            return;
        creator->addBool(u"Enabled", &flag, this);
        creator->addReference(u"ParticleDescription", new CReferenceAdapter<TreeItem>(&description), this);
        creator->addReferenceList(u"SubEmitter", new CWatchedListReferenceAdapter<TreeItem>(&emitters), codes, this);
    }
};

class CountedItem : public TreeItem {
public:
    static int deleteNotices;
    // Has to agree with the code given to the creator below, under which the registry finds this
    // class.
    SCode GetTypeCode() override { return SCode(0x0C1A5501); }
    bool handleDelete(CQelOB*) override
    {
        ++deleteNotices;
        return true;
    }
};
int CountedItem::deleteNotices = 0;

class NamedViewer : public BaseViewer {
public:
    CQelString getClassName() override { return u"Emitter"; }
};

// A static object, so the class is registered before any test runs.
CCreateClassOf<CountedItem> countedItemCreator(u"ClassTreeCountedItem", SCode(0x0C1A5501));
// Registered, but not counted: it cannot enter a list of references.
class PlainObject : public CQelOB {
public:
    SCode GetTypeCode() override { return SCode(0x0C1A5502); }
};

CCreateClassOf<PlainObject> plainObjectCreator(u"ClassTreePlainObject", SCode(0x0C1A5502));
// No creator is given this code, so looking it up finds no class.
const SCode kUnregistered(0x0C1A5503);

// The items are plain addresses without a reference. They are good for comparison, but may point
// to freed nodes once the notifying call is over.
struct Notice {
    std::string what;
    std::vector<ReferenceQelOB*> items;
    std::vector<int> indices;
    ReferenceQelOB* parent;
    int childrenAtCall; // of the parent, as the model answers during the call
};

class RecordingTreeListener : public CTreeModelListener {
public:
    CClassTreeModel* model = nullptr;
    std::vector<Notice> notices;
    void nodesRemoved(const CTreeItemList& i, const CTreeIndexList& x, ReferenceQelOB* p) override { add("rem", i, x, p); }
    void nodesInserted(const CTreeItemList& i, const CTreeIndexList& x, ReferenceQelOB* p) override { add("ins", i, x, p); }
    void nodesChanged(const CTreeItemList& i, const CTreeIndexList& x, ReferenceQelOB* p) override { add("chg", i, x, p); }
    void treeChanged() override { notices.push_back({"tree", {}, {}, nullptr, -1}); }

private:
    // Copies both lists, so the record does not depend on them after the call. The child count is
    // taken with getBuiltChildCount because asking through getChildCount could build the children
    // and disturb what is being observed. A parent that is no tree node, or null, leaves the count
    // at -1.
    void add(const char* what, const CTreeItemList& items, const CTreeIndexList& indices, ReferenceQelOB* parent)
    {
        Notice n{what, {}, {}, parent, -1};
        for (int i = 0; i < items.getCount(); ++i)
            n.items.push_back(items.get(i));
        for (int i = 0; i < indices.getCount(); ++i)
            n.indices.push_back(indices.get(i));
        if (auto* node = dynamic_cast<CClassTreeNodeBase*>(parent))
            n.childrenAtCall = node->getBuiltChildCount();
        notices.push_back(n);
    }
};

// A model over a holder whose list has three elements, with the list node
// built and a listener on the model.
class ClassTreeModelTest : public testsupport::UndoDocumentTest {
protected:
    // The holder's list is filled before the model exists, so the three elements enter the tree by
    // building and not by notices. The order matters for the tests that count notices from zero.
    void SetUp() override
    {
        testsupport::UndoDocumentTest::SetUp();
        holder = new Holder();
        for (auto& e : elements) {
            e = new TreeItem();
            holder->emitters.pushBack(e.get());
        }
        model = new CClassTreeModel(holder.get());
        model->addListener(&listener);
        root = model->getRoot();
        // Child 1, because the holder announces its reference first.
        listNode = static_cast<CClassTreeNode_List*>(model->getChild(root, 1));
        // This question builds the list node. Left unbuilt, it would ignore later list changes and
        // the listener would hear nothing.
        ASSERT_EQ(model->getChildCount(listNode), 3);
        adapter = listNode->getList();
    }
    // The listener is taken off while the model still exists, and the model goes before the base
    // fixture is torn down. A test that drops the model itself must put another one with this
    // listener in its place, since model is used here without a null check.
    void TearDown() override
    {
        model->removeListener(&listener);
        model = nullptr;
        testsupport::UndoDocumentTest::TearDown();
    }
    // Returns a pointer that holds no reference. It is valid until the node is replaced or
    // removed, so a test that needs it longer wraps it in a qel_refptr.
    ReferenceQelOB* element(int i) { return model->getChild(listNode, i); }
    // The cast is unchecked and fits object nodes; a list node must not be passed.
    ReferenceQelOB* objectOf(ReferenceQelOB* node) { return static_cast<CClassTreeNode_Object*>(node)->getObject(); }

    qel_refptr<Holder> holder;
    qel_refptr<TreeItem> elements[3];
    qel_refptr<CClassTreeModel> model;
    RecordingTreeListener listener;
    ReferenceQelOB* root = nullptr;
    CClassTreeNode_List* listNode = nullptr;
    CBaseListReferenceAdapter* adapter = nullptr;
};

} // namespace

TEST(ClassTree, RootTextAndChildrenOfNullPlainAndViewerObjects)
{
    qel_refptr<CClassTreeModel> none(new CClassTreeModel(nullptr));
    EXPECT_TRUE(none->isLeaf(none->getRoot()));
    // A null object still gets a root node, with a fixed text in place of a class name.
    EXPECT_EQ(none->getText(none->getRoot()), CQelString(u"Kein BaseViewer, also kein Name"));
    EXPECT_EQ(none->getChild(none->getRoot(), 0), nullptr); // outside the children

    qel_refptr<CClassTreeModel> viewer(new CClassTreeModel(new NamedViewer()));
    EXPECT_EQ(viewer->getChildCount(viewer->getRoot()), 0);
    EXPECT_EQ(viewer->getText(viewer->getRoot()), CQelString(u"Emitter"));
    EXPECT_EQ(viewer->getParent(viewer->getRoot()), nullptr);
    // The root stands in no list, so it cannot be deleted and deleteItem reports 0 removed.
    EXPECT_FALSE(viewer->canDelete(viewer->getRoot()));
    EXPECT_EQ(viewer->deleteItem(viewer->getRoot()), 0);
}

TEST_F(ClassTreeModelTest, StructurePassGivesTheReferenceThenTheListWithItsElements)
{
    // Two and not three: the bool row from the structure pass gives no node.
    ASSERT_EQ(model->getChildCount(root), 2);
    ReferenceQelOB* reference = model->getChild(root, 0);
    EXPECT_EQ(model->getText(reference), CQelString(u"ParticleDescription"));
    EXPECT_EQ(objectOf(reference), holder->description.get());
    EXPECT_EQ(model->getText(listNode), CQelString(u"SubEmitter"));
    EXPECT_EQ(model->getParent(listNode), root);
    EXPECT_EQ(listNode->getOwner(), holder.get());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(objectOf(element(i)), elements[i].get());
        EXPECT_EQ(model->getIndexOfChild(listNode, element(i)), i);
    }
    EXPECT_EQ(model->getChild(listNode, 3), nullptr);
    EXPECT_EQ(model->getChild(listNode, -1), nullptr);
    EXPECT_TRUE(model->hasProperties(element(0)));
    EXPECT_FALSE(model->hasProperties(listNode));
    // The listener was attached before the list node was built, so this shows that building is not
    // announced.
    EXPECT_TRUE(listener.notices.empty());
}

TEST_F(ClassTreeModelTest, ListChangesReachTheModelListenersWithTheirArguments)
{
    qel_refptr<TreeItem> added(new TreeItem());
    adapter->insert(1, added.get());
    ASSERT_EQ(model->getChildCount(listNode), 4);
    EXPECT_EQ(objectOf(element(1)), added.get());
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.notices[0].what, "ins");
    // The notice carries the new node itself, the one that now answers for position 1.
    EXPECT_EQ(listener.notices[0].items, std::vector<ReferenceQelOB*>{element(1)});
    EXPECT_EQ(listener.notices[0].indices, std::vector<int>{1});
    EXPECT_EQ(listener.notices[0].parent, listNode);

    // Fetched before the removal because the node is no longer reachable afterwards. It is used
    // below as an address to compare and is not dereferenced.
    ReferenceQelOB* first = element(0);
    adapter->removeAt(0);
    ASSERT_EQ(listener.notices.size(), 2u);
    EXPECT_EQ(listener.notices[1].what, "rem");
    EXPECT_EQ(listener.notices[1].items, std::vector<ReferenceQelOB*>{first});
    EXPECT_EQ(listener.notices[1].indices, std::vector<int>{0});
    EXPECT_EQ(listener.notices[1].childrenAtCall, 4); // told before the array changed
    EXPECT_EQ(model->getChildCount(listNode), 3);

    adapter->swap(0, 2); // list now: e2, e1, added
    EXPECT_EQ(listener.notices[2].what, "chg");
    // One swap gives one notice with both positions. After the removal the list was added, e1, e2.
    EXPECT_EQ(listener.notices[2].indices, (std::vector<int>{0, 2}));
    EXPECT_EQ(objectOf(element(0)), elements[2].get());

    adapter->set(1, elements[0].get());
    EXPECT_EQ(listener.notices[3].what, "chg");
    // Listeners cannot assume that a changed item is a tree node; a change of the object itself,
    // in the next test, does deliver the node.
    EXPECT_EQ(listener.notices[3].items, std::vector<ReferenceQelOB*>{elements[0].get()}); // the element, not a node
    EXPECT_EQ(objectOf(element(1)), elements[0].get());

    adapter->clear();
    EXPECT_EQ(listener.notices[4].what, "rem");
    // Clearing is told as a single removal that names all former positions in rising order.
    EXPECT_EQ(listener.notices[4].indices, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(model->getChildCount(listNode), 0);
}

TEST_F(ClassTreeModelTest, AnObjectChangeIsAnnouncedAndRebuildsNothing)
{
    auto* reference = static_cast<CClassTreeNode_Object*>(model->getChild(root, 0));
    auto* node = static_cast<CClassTreeNode_Object*>(element(2));
    // Stands in for an edit of the shown object. The node works out its own position, 2, from its
    // parent, and null arguments are enough for that.
    node->getListener()->afterChange(nullptr, nullptr);
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.notices[0].what, "chg");
    EXPECT_EQ(listener.notices[0].items, std::vector<ReferenceQelOB*>{node});
    EXPECT_EQ(listener.notices[0].indices, std::vector<int>{2});
    EXPECT_EQ(listener.notices[0].parent, listNode);
    static_cast<CClassTreeNode_Object*>(root)->getListener()->afterChange(nullptr, nullptr); // the root: nothing
    // Neither the notice before a change nor the one for a destroyed object is passed on, so the
    // count stays at 1.
    reference->getListener()->beforeChange(nullptr, nullptr);
    reference->getListener()->objectDestroyed(nullptr, nullptr);
    EXPECT_EQ(listener.notices.size(), 1u);
    // The same node addresses as before show that the change did not replace any node.
    EXPECT_EQ(model->getChild(root, 0), reference);
    EXPECT_EQ(model->getChild(listNode, 2), node);
}

TEST_F(ClassTreeModelTest, AnUnbuiltListNodeIgnoresNoticesAndBuildsFromTheList)
{
    // A second model over the same holder; its list node exists but has not been asked for
    // children.
    qel_refptr<CClassTreeModel> fresh(new CClassTreeModel(holder.get()));
    auto* other = static_cast<CClassTreeNode_List*>(fresh->getChild(fresh->getRoot(), 1));
    ASSERT_FALSE(other->isBuilt());
    RecordingTreeListener quiet;
    fresh->addListener(&quiet);
    qel_refptr<TreeItem> added(new TreeItem());
    // The list becomes a, e0, e1, e2, then a, e0, e1, a. The swap exchanges two equal entries, and
    // the removal leaves a, e1, a, so the later build also has to cope with one element listed
    // twice.
    adapter->insert(0, added.get());
    adapter->set(3, added.get());
    adapter->swap(0, 3);
    adapter->removeAt(1);
    ASSERT_FALSE(other->isBuilt());
    EXPECT_TRUE(quiet.notices.empty());
    // quiet is declared after fresh and is destroyed first, so it must leave the model before the
    // test ends.
    fresh->removeListener(&quiet);
    ASSERT_EQ(fresh->getChildCount(other), holder->emitters.getCount());
    for (int i = 0; i < holder->emitters.getCount(); ++i)
        EXPECT_EQ(objectOf(fresh->getChild(other, i)), holder->emitters.get(i));
    adapter->clear();
    // Now that the node is built, the clear notice does reach it and empties it.
    EXPECT_EQ(fresh->getChildCount(other), 0);
}

// Dropped nodes that nobody holds are freed; a held node stays until its
// holder lets go. Each live element node is one registration on its element.
TEST_F(ClassTreeModelTest, DroppedNodesAreFreedUnlessHeld)
{
    // Leaves out the fixture's three element nodes, so base + n means n live nodes for list
    // elements.
    const int base = TreeItem::listeners - 3; // the reference's node and others
    adapter->removeAt(0);
    EXPECT_EQ(TreeItem::listeners, base + 2);

    qel_refptr<ReferenceQelOB> held(element(0)); // the node of elements[1]
    adapter->set(0, elements[0].get());
    // Live are the new node for elements[0], the untouched one for elements[2] and the held one
    // for elements[1].
    EXPECT_EQ(TreeItem::listeners, base + 3); // new node, old one held
    adapter->clear();
    // Clearing frees the two nodes in the tree; the held one is the remaining registration.
    EXPECT_EQ(TreeItem::listeners, base + 1);
    held = nullptr; // leaves its former parent, which rebuilds
    EXPECT_EQ(TreeItem::listeners, base);
    // The release marks the former parent as unbuilt although that node was no longer among its
    // children. The next question builds it again, here from an empty list.
    EXPECT_FALSE(listNode->isBuilt());
    EXPECT_EQ(model->getChildCount(listNode), 0);
}

TEST_F(ClassTreeModelTest, ReleasingAHeldNodeClearsItsEntryAndTheParentRebuilds)
{
    qel_refptr<ReferenceQelOB> held(element(1));
    listNode->rebuildChildren(); // the held node is only dropped from the list
    // Holding the old node keeps its memory in use, so the new node cannot get the same address
    // and the comparison is reliable.
    EXPECT_NE(element(1), held.get());
    held = nullptr;
    // The last release resets the parent, so element(1) in the next check builds new nodes from
    // the list.
    EXPECT_FALSE(listNode->isBuilt());
    EXPECT_EQ(objectOf(element(1)), elements[1].get());
}

// A view that keeps nodes past the model (or past their parent) releases
// them later without touching the freed parent or model.
TEST_F(ClassTreeModelTest, NodesThatOutliveTheirParentWriteNothingIntoIt)
{
    // Two cases are covered: element0 is held while the tree is taken down, after a rebuild has
    // already replaced its siblings and itself, and dropped is the node of the neighbouring
    // element.
    qel_refptr<ReferenceQelOB> element0(element(0));
    qel_refptr<ReferenceQelOB> dropped(element(1));
    listNode->rebuildChildren(); // element 1's node is only dropped
    model->removeListener(&listener);
    // From here on root, listNode and adapter point into a tree that may be gone, so the rest of
    // the test works with the held nodes alone.
    model = nullptr; // the tree goes, the held nodes stay
    auto* node = static_cast<CClassTreeNode_Object*>(element0.get());
    // The links to parent, model and list must be null by now; following an old pointer would
    // reach freed memory.
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getModel(), nullptr);
    EXPECT_EQ(node->getOwnerList(), nullptr);
    EXPECT_FALSE(node->canDelete());
    EXPECT_EQ(static_cast<CClassTreeNodeBase*>(dropped.get())->getParent(), nullptr);
    // With no parent or model left there is nobody to tell, and the call must simply return.
    node->getListener()->afterChange(nullptr, nullptr);
    element0 = nullptr;
    dropped = nullptr;
    model = new CClassTreeModel(nullptr); // for TearDown
    model->addListener(&listener);
}

TEST_F(ClassTreeModelTest, DragAndDropStaysInsideTheList)
{
    // Shows the same elements through different nodes, so it tests that a drop is judged by the
    // tree a node belongs to and not by the object it shows.
    qel_refptr<CClassTreeModel> second(new CClassTreeModel(holder.get()));
    ReferenceQelOB* foreignList = second->getChild(second->getRoot(), 1);
    ReferenceQelOB* foreign = second->getChild(foreignList, 0);
    ReferenceQelOB* reference = model->getChild(root, 0);
    // A drop is allowed for a list element onto another element of the same list or onto that
    // list's own node. Dropping onto itself, into another tree, onto the reference or the root is
    // refused, as is dragging something that is no list element.
    struct Case {
        ReferenceQelOB* item;
        ReferenceQelOB* target;
        bool expected;
    } cases[] = {
        {element(1), element(1), false}, {element(1), element(0), true}, {element(1), listNode, true},
        {element(1), foreign, false},    {element(1), reference, false}, {element(1), root, false},
        {reference, element(0), false},  {reference, listNode, false},   {root, listNode, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(model->canDrop(cases[i].item, cases[i].target), cases[i].expected) << "case " << i;
    EXPECT_TRUE(model->canDrag(element(0)));
    EXPECT_FALSE(model->canDrag(listNode));

    model->drop(element(2), listNode);
    EXPECT_EQ(holder->emitters.get(0), elements[2].get());
    // Dropping onto the list node moves the element to the front and shifts the others: e2, e0,
    // e1. A swap of the first and last would have put elements[1] here.
    EXPECT_EQ(holder->emitters.get(1), elements[0].get());
    model->drop(element(2), element(1)); // elements[1] onto elements[0]'s place
    EXPECT_EQ(holder->emitters.get(1), elements[1].get());
    // The tree has to show the new order as well, not just the list.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(objectOf(element(i)), holder->emitters.get(i));
}

TEST_F(ClassTreeModelTest, DeletingAnElementSendsItsNoticeAndRemovesIt)
{
    qel_refptr<CountedItem> doomed(new CountedItem());
    adapter->add(doomed.get());
    // The counter is static, so notices from earlier tests are cleared before counting.
    CountedItem::deleteNotices = 0;
    // Holds a reference because deleteItem takes the node out of the tree while the pointer is
    // still in use here.
    qel_refptr<ReferenceQelOB> node(element(3));
    ASSERT_TRUE(model->canDelete(node));
    EXPECT_EQ(model->deleteItem(node), 1);
    EXPECT_EQ(CountedItem::deleteNotices, 1);
    EXPECT_EQ(holder->emitters.getCount(), 3);
    EXPECT_EQ(model->getChildCount(listNode), 3);
    EXPECT_FALSE(model->canDelete(listNode));
    EXPECT_EQ(model->deleteItem(listNode), 0);
}

TEST_F(ClassTreeModelTest, CreationFromTheClassRegistry)
{
    holder->codes = {SCode(0x0C1A5501), SCode(0x0C1A5502), kUnregistered};
    // The list node was built in SetUp, when the holder's codes were still empty, so the new codes
    // are handed to it directly.
    listNode->setClassCodes(holder->codes);
    // The unregistered code is counted too and gets a placeholder name; whether an object can be
    // made shows up first in createChild.
    ASSERT_EQ(model->getCreatableCount(listNode), 3);
    EXPECT_EQ(model->getCreatableName(listNode, 0), CQelString(u"ClassTreeCountedItem"));
    EXPECT_EQ(model->getCreatableName(listNode, 2), CQelString(u"Unknown Object"));
    EXPECT_EQ(model->getCreatableCount(element(0)), 0);

    EXPECT_EQ(model->createChild(listNode, 0), 1);
    ASSERT_EQ(holder->emitters.getCount(), 4);
    // The new object is appended, so it stands at index 3 behind the fixture's three elements.
    EXPECT_NE(dynamic_cast<CountedItem*>(holder->emitters.get(3)), nullptr);
    EXPECT_EQ(model->getChildCount(listNode), 4);
    // No class, or an object that is not counted: nothing enters the list.
    EXPECT_EQ(model->createChild(listNode, 1), 0);
    EXPECT_EQ(model->createChild(listNode, 2), 0);
    EXPECT_EQ(holder->emitters.getCount(), 4);
    // With three codes the valid indices are 0 to 2. An index outside them throws, while a code
    // that yields no usable object returns 0; both leave the list at four elements.
    EXPECT_THROW(model->createChild(listNode, 3), std::out_of_range);
    EXPECT_THROW(model->getCreatableName(listNode, -1), std::out_of_range);
    EXPECT_EQ(holder->emitters.getCount(), 4);
}
