// Viewers: node geometry, children and parents with their undo records,
// connections between graph nodes, and the adapter that makes a connection
// when an archive names its target container.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "undo/ReferenceAdapter.h"
#include "undo/UndoControl.h"
#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"
#include "undo/UndoDocumentTest.h"

namespace {

// A graph node with two float inputs ("a", "b") and one output ("out").
ClassDescription* nodeClass()
{
    // The description is built on the first call and never deleted, so each node hands out the
    // same pointer for the whole run.
    static ClassDescription* c = nullptr;
    if (c)
        return c;
    c = new ClassDescription(CQelString(u"TestNode"), BaseViewerChild::getStaticClassDescription());
    // The order matters: it gives "a", "b" and "out" the property indexes 0, 1 and 2, which Node's
    // overrides and the adapter test use as plain numbers.
    for (const char16_t* name : {u"a", u"b", u"out"}) {
        auto* d = new PropertyDescription<float>(c);
        d->m_name = CQelString(name);
        c->addProperty(d);
    }
    return c;
}

// A node whose connector count and output type are set by the test. Connector i stands for
// property i, so counts above 2 suit the geometry test only: connector 2 would already be "out".
class Node : public BasePositionChild {
public:
    explicit Node(int connectors = 2, int outputType = 0) : m_connectors(connectors), m_outputType(outputType)
    {
        // Runs in this constructor's body because virtual calls reach Node's overrides only from
        // here on, with both members already set; in a base constructor they would not.
        initDataContainer();
    }
    ClassDescription* getClassDescription() override { return nodeClass(); }
    int getConnectorCount() override { return m_connectors; }
    int getPropertyIndexOfConnector(int i) override { return i; }
    // An index of -1 stands for a node without an output; ConnectingNodes flips the flag to have
    // such a node refused as a source.
    int getOutputPropertyIndex() override { return m_hasOutput ? 2 : -1; }
    int getOutputType() override { return m_outputType; }
    bool m_hasOutput = true;

private:
    int m_connectors;
    int m_outputType;
};

class ViewerTest : public testsupport::UndoDocumentTest {};

TEST(BasePositionChild, GeometryFollowsTheConnectorCount)
{
    const struct {
        int connectors;
        // Each connector takes 25 units, with a floor of 50: three give 75 and eight give 200,
        // while none, one or two stay at 50.
        float height;
    } rows[] = {{0, 50}, {1, 50}, {2, 50}, {3, 75}, {8, 200}};
    for (const auto& row : rows) {
        qel_refptr<Node> n = new Node(row.connectors);
        EXPECT_EQ(n->getSize(), CVector2(200, row.height)) << row.connectors;
    }
    qel_refptr<Node> plain = new Node(0), node = new Node(2);
    plain->setGraphicalPosition(CVector2(10, 20));
    node->setGraphicalPosition(CVector2(10, 20));
    // Both nodes report a width of 200, yet only the one without connectors has a rectangle that
    // wide: 10 + 200 = 210 against 10 + 100 = 110.
    EXPECT_EQ(plain->getRect().getRight(), 210.0f);
    EXPECT_EQ(node->getRect().getRight(), 110.0f);
    EXPECT_EQ(node->getInputPoint(), CVector2(10, 45));
    // Connector points sit at the full width, 10 + 200, and so lie outside the rectangle that
    // getRect returns.
    EXPECT_EQ(node->getConnectorPoint(1), CVector2(210, 52));
    const CRect r = node->getConnectorRect(1);
    EXPECT_EQ(r, CRect(194, 47, 208, 63));
    EXPECT_EQ(node->getConnectorName(1), CQelString(u"b"));
    EXPECT_EQ(node->getName(), CQelString(u"NoName"));
    EXPECT_EQ(node->GetTypeCode(), SCode(827));
    // Node does not override getClassName, so the base class's name is reported.
    EXPECT_EQ(node->getClassName(), CQelString(u"BasePositionChild"));
}

TEST_F(ViewerTest, AddingChildrenRecordsTheListAndTheParent)
{
    qel_refptr<BaseViewerContainer> box = new BaseViewerContainer();
    qel_refptr<BaseViewerContainer> other = new BaseViewerContainer();
    qel_refptr<BaseViewerChild> mine = new BaseViewerChild(), stranger = new BaseViewerChild();
    // Parents are set before the snapshot, so the counts below cover only what addChild records.
    mine->setParent(box);
    stranger->setParent(other);

    control->snapshot();
    box->addChild(mine);
    EXPECT_EQ(newestCount(), 1u) << "already this container's child: only the list record";
    control->snapshot();
    box->addChild(stranger);
    // One record for the list and one for the parent, which changes from other to box; a single
    // undo must take back both.
    EXPECT_EQ(newestCount(), 2u);
    EXPECT_EQ(stranger->getParent(), box.get());
    control->undo();
    EXPECT_EQ(box->getChildCount(), 1);
    EXPECT_EQ(stranger->getParent(), other.get());
    control->redo();
    EXPECT_EQ(box->getChildCount(), 2);
    EXPECT_EQ(stranger->getParent(), box.get());

    control->snapshot();
    qel_refptr<BaseViewerChild> outsider = new BaseViewerChild();
    box->removeChild(outsider); // not in the list
    // The fresh snapshot starts an empty group, so a count of 0 shows that the failed removal
    // recorded nothing.
    EXPECT_EQ(newestCount(), 0u);

    box->insertChild(0, outsider);
    EXPECT_EQ(box->getChild(0), outsider.get());
    EXPECT_EQ(outsider->getParent(), box.get());
    control->undo();
    EXPECT_EQ(box->indexOfChild(outsider), -1);
    EXPECT_EQ(outsider->getParent(), nullptr);
}

TEST_F(ViewerTest, SetParentIgnoresNullButTheWatchedSetterClears)
{
    qel_refptr<BaseViewerContainer> box = new BaseViewerContainer();
    qel_refptr<BaseViewerChild> child = new BaseViewerChild();
    child->setParent(box);
    child->setParent(nullptr);
    EXPECT_EQ(child->getParent(), box.get());
    // The two setters differ on null: setParent keeps the old parent, so clearing one takes
    // setParentWatched.
    child->setParentWatched(nullptr);
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST_F(ViewerTest, ADestroyedContainersSurvivingChildrenHaveNoParent)
{
    qel_refptr<BaseViewerChild> survivor = new BaseViewerChild();
    BaseViewerChild* removed = new BaseViewerChild(); // kept by the records only
    {
        // The inner scope ends box's life while children live on; their parent pointers must be
        // cleared then, including that of a child already taken off the list.
        qel_refptr<BaseViewerContainer> box = new BaseViewerContainer();
        box->addChild(survivor);
        box->addChild(removed);
        box->addChild(new BaseViewerChild());
        control->snapshot();
        box->removeChild(removed);
        EXPECT_EQ(removed->getParent(), box.get()) << "removing leaves the parent field";
    }
    EXPECT_EQ(survivor->getParent(), nullptr);
    EXPECT_EQ(removed->getParent(), nullptr);
    // The records of the gone list and of the parents change nothing harmful.
    control->undo();
    control->undo();
    control->redo();
    // Neither undo nor redo may bring back a pointer to the destroyed container.
    EXPECT_EQ(survivor->getParent(), nullptr);
}

TEST_F(ViewerTest, ParentRecordsHoldTheParentTheyMayRestore)
{
    auto* box = new BaseViewerContainer();
    // Counted by hand so that the test can give up its reference at an exact point, between the
    // second change and its undo.
    box->incRef();
    qel_refptr<BaseViewerChild> child = new BaseViewerChild();
    control->snapshot();
    child->setParentWatched(box);
    control->snapshot();
    child->setParentWatched(nullptr); // the record keeps box
    box->decRef();
    control->undo();
    ASSERT_NE(child->getParent(), nullptr);
    // Calling through the restored pointer shows that it leads to a live container and not merely
    // to a non-null address.
    EXPECT_EQ(child->getParent()->getClassName(), CQelString(u"BaseViewerContainer"));
    control->undo();
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST_F(ViewerTest, UndoOfADestroyedChildsParentChangeDoesNothing)
{
    qel_refptr<BaseViewerContainer> box = new BaseViewerContainer();
    BaseViewerChild* child = new BaseViewerChild();
    child->incRef();
    control->snapshot();
    child->setParentWatched(box);
    child->decRef(); // destroyed while its record is in the history
    control->undo();
    control->redo();
    // The one reference left is the test's own; a higher count would mean that undo or redo had
    // set the parent again for a child that no longer exists.
    EXPECT_EQ(box->getRefCount(), 1) << "a record whose child is gone holds nothing new";
}

TEST_F(ViewerTest, ConnectingNodes)
{
    // The first two nodes have output type 0 and other has type 1, which is why target refuses
    // other further down.
    qel_refptr<Node> source = new Node(), target = new Node(), other = new Node(2, 1);
    control->snapshot();
    EXPECT_TRUE(target->connectFrom(0, source));
    EXPECT_EQ(newestCount(), 1u);
    EXPECT_EQ(target->getConnectedViewer(0), source.get());
    // Repeating a connection succeeds without adding a record, so undo has no empty step.
    EXPECT_TRUE(target->connectFrom(0, source)) << "already connected";
    EXPECT_EQ(newestCount(), 1u);
    EXPECT_FALSE(target->connectFrom(1, other)) << "another output type";
    source->m_hasOutput = false;
    EXPECT_FALSE(target->connectFrom(1, source));
    source->m_hasOutput = true;

    // A second node replaces the first at the connector.
    qel_refptr<Node> second = new Node();
    EXPECT_TRUE(target->connectFrom(0, second));
    EXPECT_EQ(target->getConnectedViewer(0), second.get());
    // No snapshot lies between the two connections, so one undo reverts both and leaves the
    // connector empty instead of going back to source.
    control->undo();
    EXPECT_EQ(target->getConnectedViewer(0), nullptr);
    control->redo();
    EXPECT_EQ(target->getConnectedViewer(0), second.get());
    target->disconnectConnector(0);
    EXPECT_EQ(target->getConnectedViewer(0), nullptr);
    // The node has two connectors; an index beyond them throws, whereas an unconnected one gives
    // null.
    EXPECT_THROW(target->getConnectedViewer(5), std::out_of_range);
}

TEST_F(ViewerTest, PropertyReferenceAdapterConnectsByName)
{
    qel_refptr<Node> a = new Node(), b = new Node(), c = new Node();
    DataContainer* from = a->getDataContainer();
    from->getProperty(2)->setFlag0x10(true);
    qel_refptr<CPropertyReferenceAdapter> adapter =
        new CPropertyReferenceAdapter(from, from->getProperty(2), 2, CQelString(u"a"));
    // The adapter holds the source side, property 2 of a, and the name of the input; set supplies
    // the container in which that name is looked up.
    adapter->set(b->getDataContainer());
    EXPECT_EQ(b->getDataContainer()->getSourceViewer(0), a.get());
    EXPECT_TRUE(b->getDataContainer()->getProperty(0)->testFlag0x08());
    EXPECT_TRUE(b->getDataContainer()->getProperty(0)->testFlag0x02());

    // The target input has a source already: the connection is dropped.
    DataContainer* other = c->getDataContainer();
    other->getProperty(2)->setFlag0x10(true);
    qel_refptr<CPropertyReferenceAdapter> second =
        new CPropertyReferenceAdapter(other, other->getProperty(2), 2, CQelString(u"a"));
    second->set(b->getDataContainer());
    EXPECT_EQ(b->getDataContainer()->getSourceViewer(0), a.get());
    // A dropped connection must leave its mark on the source: flag 0x10 goes off and the output
    // property counts as changed.
    EXPECT_FALSE(other->getProperty(2)->testFlag0x10());
    EXPECT_TRUE(other->isChanged(2));

    qel_refptr<CPropertyReferenceAdapter> wrong =
        new CPropertyReferenceAdapter(from, from->getProperty(2), 2, CQelString(u"zz"));
    // Caught by hand because the message is checked as well as the type; it has to contain the
    // name that was not found.
    try {
        wrong->set(c->getDataContainer());
        FAIL() << "no property of that name";
    } catch (const CQelReadErrorException& e) {
        EXPECT_EQ(e.getMessage(), CQelString(u"Property 'zz' wurde nicht gefunden."));
    }
    EXPECT_THROW(wrong->set(a.get()), CQelReadErrorException) << "not a data container";
}

TEST_F(ViewerTest, DestroyingAViewerWithChildrenHeldOnlyByItsList)
{
    // Declared before kept, so it is destroyed after it: the last destructor still has an int to
    // count in when the test ends.
    int deaths = 0;
    struct Counted : BaseViewerChild {
        int* deaths;
        explicit Counted(int* d) : deaths(d) {}
        ~Counted() override { ++*deaths; }
    };
    control->detachDocument(nullptr); // no history holding anything
    qel_refptr<Counted> kept = new Counted(&deaths);
    {
        qel_refptr<BaseViewerContainer> box = new BaseViewerContainer();
        box->addChild(new Counted(&deaths));
        box->addChild(new Counted(&deaths));
        box->addChild(kept);
    }
    // The two children held only by the list die with the box; the third survives through kept and
    // loses its parent.
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(kept->getParent(), nullptr);
}

} // namespace
