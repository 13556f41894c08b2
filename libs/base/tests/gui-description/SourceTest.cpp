// The source root and its typed bases: neutral defaults, the changed signal
// over real libsigc++, the destroyed flag, and the data-flow binding
// operations on real containers connected in the change graph.
#include <gtest/gtest.h>

#include <sigc++/connection.h>
#include <sigc++/functors/mem_fun.h>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "gui-description/DataSource.h"
#include "undo/UndoControl.h"
#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"

namespace {

// Deriving from sigc::trackable lets the slots made with mem_fun notice the end of the listener
// and disconnect themselves. Without it a signal could call into a destroyed object.
struct SourceListener : public sigc::trackable {
    std::vector<CQelOB*> seen;
    void onChanged(CQelOB* argument) { seen.push_back(argument); }
};

} // namespace

TEST(Source, AFreshTypedSourceAnswersTheNeutralValues)
{
    qel_refptr<CIntSource> source = new CIntSource();
    EXPECT_EQ(source->getValue({}), 0);
    // The base has no storage for a value, so the write is dropped and the next read gives 0
    // again.
    source->setValue({}, 9); // ignored
    EXPECT_EQ(source->getValue({}), 0);
    EXPECT_FALSE(source->isDataBound());
    EXPECT_EQ(source->getDataContainer(), nullptr);
    // A null container and the index -1 belong together: they are the answers of a source that is
    // not bound to an attribute.
    EXPECT_EQ(source->getAttributeIndex(), -1);
    EXPECT_TRUE(source->hasSingleValue());
    EXPECT_TRUE(source->hasValue());
    EXPECT_FALSE(source->isValueDestroyed());
    EXPECT_EQ(source->getTag(), 0);
    EXPECT_EQ(source->getLinkName(), CQelString(u"none"));
    EXPECT_FALSE(source->isAttributeLocked());
    EXPECT_FALSE(source->isAttributeMarked());
    EXPECT_EQ(source->getOwner(), nullptr);
    EXPECT_EQ(source->getUndoDocument(), nullptr);
    EXPECT_TRUE(source->getName().isEmpty());

    // The other typed bases.
    CVector4 v = qel_refptr<CVectorSource>(new CVectorSource())->getValue({});
    EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0 && v.w == 0);
    CIVector4 iv = qel_refptr<CIVectorSource>(new CIVectorSource())->getValue({});
    EXPECT_TRUE(iv.x == 0 && iv.y == 0 && iv.z == 0 && iv.w == 0);
    EXPECT_EQ(qel_refptr<CGeneralSource<THotKey>>(new CGeneralSource<THotKey>())->getValue({}), THotKey(0, 0));
    EXPECT_TRUE(qel_refptr<CStringSource>(new CStringSource())->getValue({}).isEmpty());
    EXPECT_EQ(qel_refptr<CFloatSource>(new CFloatSource())->getValue({}), 0.0);
    EXPECT_FALSE(qel_refptr<CBoolSource>(new CBoolSource())->getValue({}));
    EXPECT_EQ(qel_refptr<CFunctionSource>(new CFunctionSource())->getFunctionValue({}, 2.0f), 0.0);
    EXPECT_EQ(qel_refptr<CTreeModelSource>(new CTreeModelSource())->getModel(), nullptr);
    qel_refptr<CReferenceSource> reference = new CReferenceSource();
    EXPECT_EQ(reference->getReference({}), nullptr);
    EXPECT_TRUE(reference->getLabel().isEmpty());
    qel_refptr<CReferenceListSource> list = new CReferenceListSource();
    EXPECT_EQ(list->getCount(), 0);
    // With a count of 0 even index 0 is outside, and the answer is null.
    EXPECT_EQ(list->getItemSource(0), nullptr);
}

TEST(Source, ConstructionKeepsUndoDocumentAndOwnerUncounted)
{
    qel_refptr<CUndoDocument> document = new CUndoDocument();
    // The owner is a local object and its count stays 0. A source that counted it would bring it
    // back to zero on release, which for a counted object means disposal, and this one was not
    // made with new.
    ReferenceQelOB owner;
    qel_refptr<CBoolSource> source = new CBoolSource(document, &owner);
    EXPECT_EQ(source->getUndoDocument(), document.get());
    EXPECT_EQ(source->getOwner(), &owner);
    // The one reference is the local pointer's own. The source adds none, so whoever makes a
    // source has to keep its document alive.
    EXPECT_EQ(document->getRefCount(), 1);
    EXPECT_EQ(owner.getRefCount(), 0);
}

TEST(Source, NotifyChangedRunsEveryHandlerOnceWithNull)
{
    qel_refptr<CIntSource> source = new CIntSource();
    // Emitting without any connected handler has to be harmless, since a source does not know
    // whether someone listens.
    source->notifyChanged(); // nobody listens
    SourceListener a;
    SourceListener b;
    source->signalChanged.connect(sigc::mem_fun(a, &SourceListener::onChanged));
    source->signalChanged.connect(sigc::mem_fun(b, &SourceListener::onChanged));
    source->notifyChanged();
    ASSERT_EQ(a.seen.size(), 1u);
    ASSERT_EQ(b.seen.size(), 1u);
    // The source does not pass itself along; a handler that serves several sources cannot tell
    // from the argument which one has changed.
    EXPECT_EQ(a.seen[0], nullptr);
    EXPECT_EQ(b.seen[0], nullptr);
}

TEST(Source, DestroyingTheSourceCutsEveryConnection)
{
    SourceListener listener;
    // The connection is declared outside the block so that it can still be asked after the source
    // is gone.
    sigc::connection connection;
    {
        qel_refptr<CIntSource> source = new CIntSource();
        connection = source->signalChanged.connect(sigc::mem_fun(listener, &SourceListener::onChanged));
        EXPECT_TRUE(connection.connected());
    }
    // The signal is a member of the source and went with it, and the connection object reports
    // that instead of pointing at a dead slot.
    EXPECT_FALSE(connection.connected());
    connection.disconnect(); // harmless on a cut connection

    // And the other way round: a listener that dies first is cut from the
    // source (the source is trackable too, for slots bound to it).
    qel_refptr<CIntSource> source = new CIntSource();
    {
        SourceListener shortLived;
        source->signalChanged.connect(sigc::mem_fun(shortLived, &SourceListener::onChanged));
    }
    source->notifyChanged();
    // The destroyed listener has left no slot behind, so the notification above called nobody.
    EXPECT_TRUE(source->signalChanged.empty());
}

TEST(Source, TheDestroyedFlagIsNeverCleared)
{
    qel_refptr<CStringSource> source = new CStringSource();
    source->setValueDestroyed();
    // Setting the flag twice is the same as setting it once; it is not a switch that goes back.
    source->setValueDestroyed();
    EXPECT_TRUE(source->isValueDestroyed());
}

TEST(Source, LinkEditingWithoutAControllerGivesTheDefaults)
{
    qel_refptr<CIntSource> source = new CIntSource();
    // The three edit calls take indexes although there is nothing to edit. They have to return
    // without using them.
    source->onLinkEdit(1);
    source->onLinkEdit2(2);
    source->onLinkEdit3(3);
    EXPECT_EQ(source->getLinkEditCount(), 0);
    // The text is asked for index 0 although the count is 0, and the answer is a fixed word
    // instead of an empty string.
    EXPECT_EQ(source->getLinkEditText(0), CQelString(u"nix"));
    EXPECT_EQ(source->getLinkEditText2(0), CQelString(u"nix"));
    source->unlink(); // unbound: nothing
    source->removeLink();
}

namespace {

// A node class with one float attribute, "value".
ClassDescription* nodeClass()
{
    // The description is built on the first call and kept for the rest of the run, so the nodes of
    // all tests share one class.
    static ClassDescription* c = [] {
        auto* d = new ClassDescription(CQelString(u"SourceTestNode"), nullptr);
        auto* value = new PropertyDescription<float>(d);
        value->m_name = CQelString(u"value");
        // It is the one property added, so it has index 0, which is the attribute index used
        // throughout the tests below.
        d->addProperty(value);
        return d;
    }();
    return c;
}

class Emitter : public BaseViewer {
public:
    // This is the text getLinkName is expected to give when a node with this viewer feeds the
    // attribute.
    CQelString getClassName() override { return u"Emitter"; }
};

// A float source bound to an attribute of a node, as the data-flow graph
// sources are.
class BoundSource : public CFloatSource {
public:
    // The node is kept as a plain pointer and not counted, so it has to outlive the source. In the
    // fixture below the source is declared after the target and is therefore destroyed first.
    BoundSource(DataContainer* node, int index, CUndoDocument* document)
        : CFloatSource(document, nullptr), m_node(node), m_index(index)
    {
    }
    // Overriding this and getAttributeIndex is all it takes to bind the source. Lock state, link
    // name and unlinking are inherited and work from these two answers.
    DataContainer* getDataContainer() override { return m_node; }
    int getAttributeIndex() override { return m_index; }

private:
    DataContainer* m_node;
    int m_index;
};

class SourceBinding : public ::testing::Test {
protected:
    // The log is silenced for the test. The former sink is kept and put back in TearDown, because
    // the sink is shared by the whole program.
    void SetUp() override { m_oldSink = qelSetLogSink([](std::string_view) {}); }
    void TearDown() override
    {
        // The graph is one shared instance, so connections left in it would show up in the next
        // test. They are cleared while the nodes still exist, since the fixture's members are
        // destroyed after TearDown.
        ChangeGraph::instance().clear();
        qelSetLogSink(m_oldSink);
    }

    qel_refptr<Emitter> emitter = new Emitter();
    // This node has a viewer and can give a link a name. The next one feeds just as well but has
    // no viewer, and the third is the node the source is bound to.
    qel_refptr<DataContainer> owned = new DataContainer(nodeClass(), emitter, nullptr, -1);
    qel_refptr<DataContainer> plain = new DataContainer(nodeClass(), nullptr, nullptr, 1);
    qel_refptr<DataContainer> target = new DataContainer(nodeClass(), nullptr, nullptr, 2);
    qel_refptr<CUndoDocument> document = new CUndoDocument();
    qel_refptr<BoundSource> source = new BoundSource(target, 0, document);
    QelLogSink m_oldSink;
};

} // namespace

TEST_F(SourceBinding, AnUnfedAttributeIsUnlockedAndUnlinked)
{
    EXPECT_TRUE(source->isDataBound());
    EXPECT_FALSE(source->isAttributeLocked());
    EXPECT_EQ(source->getLinkName(), CQelString(u"none"));
    // The number is taken before the call to show that unlinking an attribute without a feed does
    // not leave an empty undo step.
    const int steps = document->getUndoCount();
    source->unlink();
    EXPECT_EQ(document->getUndoCount(), steps);
}

TEST_F(SourceBinding, OneFeedNamesItsViewerAndUnlinkIsOneUndoableStep)
{
    ASSERT_TRUE(owned->connectTo(0, target, 0, false));
    EXPECT_TRUE(source->isAttributeLocked());
    EXPECT_EQ(source->getLinkName(), CQelString(u"Emitter"));

    // The document is attached for the snapshot alone and detached again before the unlink. The
    // command found in it afterwards must therefore have got there through the document the source
    // was given.
    CUndoControl::getCurrent()->attachDocument(document);
    CUndoControl::getCurrent()->snapshot();
    CUndoControl::getCurrent()->detachDocument(document);
    source->unlink();
    EXPECT_EQ(target->getSourceContainer(0), nullptr);
    EXPECT_FALSE(source->isAttributeLocked());
    ASSERT_NE(document->getNewestSnapshot(), nullptr);
    // Cutting the link is recorded as a single command, so a single undo is enough to bring it
    // back.
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 1u);

    // The unlink does not leave the document attached, so the guard attaches it for the rest of
    // the test; the undo works on it through the control.
    CUndoDocumentGuard attach(document);
    CUndoControl::getCurrent()->undo();
    EXPECT_EQ(target->getSourceContainer(0), owned.get());
}

TEST_F(SourceBinding, WithoutExactlyOneFeedThereIsNoLinkNameAndUnlinkDoesNothing)
{
    ASSERT_TRUE(plain->connectTo(0, target, 0, false));
    EXPECT_EQ(source->getLinkName(), CQelString(u"none")) << "the feeding node has no viewer";

    // This is the second feed of the same attribute. Its node does have a viewer, but with two
    // feeds there is no single one to name, so the answer stays at the default.
    ASSERT_TRUE(owned->connectTo(0, target, 0, false));
    EXPECT_TRUE(source->isAttributeLocked());
    EXPECT_EQ(source->getLinkName(), CQelString(u"none"));
    const int steps = document->getUndoCount();
    source->unlink();
    // Both feeds are still there: with more than one, unlink does not pick one of them to cut.
    EXPECT_EQ(ChangeGraph::instance().findNode(target->getProperty(0))->getPredecessorCount(), 2);
    EXPECT_EQ(document->getUndoCount(), steps);
}
