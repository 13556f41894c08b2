// The archive form of viewers, data containers and their properties: a graph
// of viewers with connections written to XML and binary node documents and
// read back into working, connected viewers; damaged documents give read
// errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "io/MemoryStream.h"
#include "io/XmlDocument.h"
#include "undo/UndoControl.h"
#include "viewer/ArchiveKeys.h"
#include "viewer/ReferenceCollections.h"
#include "viewer/ViewerArchive.h"

namespace {

using namespace viewer_archive;

// Property indexes of nodeClass(); they must match the order of its addProperty calls, because
// containers are addressed by index only.
constexpr int kIn = 0;
constexpr int kOut = 1;
constexpr int kLinks = 2;
constexpr int kMap = 3;

// Calculations per container id in the running test.
std::map<int, int>& calls()
{
    static std::map<int, int> c;
    return c;
}

// out = 2 * in + 1
void calculateOut(BaseViewer* /*viewer*/, DataContainer* container, int id, bool /*wasChanged*/,
                  CalcContext* context)
{
    ++calls()[id];
    // Reading with the context pulls a connected input up to date first, so a request at the end
    // of a chain runs the calculations before it. Passing the context on also keeps them in the
    // same pass.
    const float in = container->getValue<float>(kIn, context);
    dynamic_cast<Property<float>*>(container->getProperty(kOut))->setValue(2.0f * in + 1.0f);
}

// Built once, since documents name the class and reading finds it by that name. It has a recorded
// value, a computed one, a recorded list with element containers and a plain map, so each kind
// passes through the archive.
ClassDescription* nodeClass()
{
    static ClassDescription* c = nullptr;
    if (c)
        return c;
    c = new ClassDescription(CQelString(u"ArchiveTestNode"), nullptr);
    auto* in = new PropertyDescription<float>(c);
    in->m_name = CQelString(u"in");
    // Recorded on purpose: together with links it would leave undo records if reading went through
    // an open step.
    in->m_recordsUndo = true;
    c->addProperty(in);
    auto* out = new PropertyDescription<float>(c);
    out->m_name = CQelString(u"out");
    out->setCalculateFunction(&calculateOut);
    c->addProperty(out);
    auto* element = new ClassDescription(c, CQelString(u"ArchiveTestLink"));
    auto* weight = new PropertyDescription<int>(element);
    weight->m_name = CQelString(u"weight");
    element->addProperty(weight);
    auto* links = new ReferenceVectorDescription(c);
    links->m_name = CQelString(u"links");
    links->m_recordsUndo = true;
    links->setElementClass(element);
    c->addProperty(links);
    auto* map = new ReferenceVectorDescription(c);
    map->m_name = CQelString(u"map");
    map->setMap(true);
    c->addProperty(map);
    return c;
}

class ArchiveNode : public BasePositionChild {
public:
    // Called here and not left to a base constructor, because virtual calls made during base
    // construction do not reach the overrides below.
    ArchiveNode() { initDataContainer(); }
    static SCode typeCode()
    {
        const uint8_t bytes[8] = {'v', 'i', 'e', 'w', 't', 'e', 's', 't'};
        return SCode(0x7e57, 0x0001, 0x0002, bytes);
    }
    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"ArchiveNode"); }
    ClassDescription* getClassDescription() override { return nodeClass(); }
    // Id 0 is only a start; Graph replaces the container with one that has an id of its own.
    DataContainer* createDataContainer() override { return new DataContainer(nodeClass(), this, nullptr, 0); }

    float in() { return dynamic_cast<Property<float>*>(getDataContainer()->getProperty(kIn))->getValue(); }
    // Stores the value before marking it, so that whatever reacts to the mark already reads the
    // new one.
    void setIn(float v)
    {
        dynamic_cast<Property<float>*>(getDataContainer()->getProperty(kIn))->setValue(v);
        getDataContainer()->markChanged(kIn);
    }
    // Null if the property is not the recorded list kind, which a test can check after reading.
    ReferenceVectorPropertyUndo* links()
    {
        return dynamic_cast<ReferenceVectorPropertyUndo*>(getDataContainer()->getProperty(kLinks));
    }
    ReferenceMapProperty* map() { return dynamic_cast<ReferenceMapProperty*>(getDataContainer()->getProperty(kMap)); }
};

// Reading creates a viewer from the type code in its node, so the class has to be registered
// before a document is loaded.
QEL_REGISTER_CLASS(ArchiveNode, ArchiveNode::typeCode());

// A fresh document of the kind, or the document saved and loaded again.
qel_refptr<CXDocument> newDocument(bool binary)
{
    if (binary)
        return qel_refptr<CXDocument>(new CXQelDocument());
    return qel_refptr<CXDocument>(new CXMLDocument());
}

// The flag must match the real kind of doc, since the XML branch casts without a check. Passing
// through bytes or text makes the tests see what a stored document holds, not the nodes in memory.
qel_refptr<CXDocument> reloaded(CXDocument* doc, bool binary)
{
    if (binary) {
        qel_refptr<CMemoryStream> out(new CMemoryStream());
        EXPECT_EQ(doc->saveToStream(out.get()), 0);
        // Saving leaves the position at the end of the data, so loading would find nothing without
        // going back to the start.
        out->seek(0, 0);
        qel_refptr<CXDocument> back(new CXQelDocument());
        EXPECT_EQ(back->loadFromStream(out.get()), 0);
        return back;
    }
    qel_refptr<CXMLDocument> back(new CXMLDocument());
    EXPECT_EQ(back->loadFromText(static_cast<CXMLDocument*>(doc)->saveToText()), 0);
    // Takes its own reference to the document before back lets go of its one at the end of the
    // function.
    return qel_refptr<CXDocument>(back.get());
}

// Small test graph whose connections form a chain. With 3 as A's input the outputs are 7, 15 and
// 31. The constructor uses EXPECT because gtest's ASSERT macros return from the function, which a
// constructor does not allow.
struct Graph {
    qel_refptr<BaseViewerContainer> root = new BaseViewerContainer();
    qel_refptr<ArchiveNode> a = new ArchiveNode();
    qel_refptr<ArchiveNode> b = new ArchiveNode();
    qel_refptr<ArchiveNode> e = new ArchiveNode();

    // root holds A, B, E; A.out feeds B.in, B.out feeds E.in; A's links
    // name E and B.
    Graph()
    {
        root->initDataContainer();
        int id = 1;
        for (ArchiveNode* n : {a.get(), b.get(), e.get()}) {
            // Gives A, B and E the ids 1, 2 and 3, the keys used in calls() and checked in the
            // document. This must come before setIn and connectTo, which work on the container the
            // viewer has at that moment.
            n->setDataContainer(new DataContainer(nodeClass(), n, nullptr, id++));
            root->addChild(n);
        }
        a->setGraphicalPosition(CVector2(10.0f, -2.5f));
        e->setGraphicalPosition(CVector2(0.25f, 300.0f));
        a->setIn(3.0f);
        EXPECT_TRUE(a->connectTo(kOut, b->getDataContainer(), kIn, false));
        EXPECT_TRUE(b->connectTo(kOut, e->getDataContainer(), kIn, false));
        // E goes in before B, the reverse of their order as children, so the test can tell a kept
        // list order from one rebuilt from the children.
        a->links()->pushBack(e.get());
        a->links()->pushBack(b.get());
    }
};

// Each test runs once for each document kind: false is XML, true is binary.
class ViewerArchive : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { calls().clear(); }
    void TearDown() override
    {
        // A test may attach an undo document, and a failed ASSERT leaves it early, so the
        // detaching is done here, where it happens in either case.
        while (CUndoControl::getCurrent()->getAttachDepth() > 0)
            CUndoControl::getCurrent()->detachDocument(nullptr);
        // The captured log is printed only for a failed test.
        if (HasFailure())
            for (const std::string& line : m_log.lines)
                std::fprintf(stderr, "log: %s\n", line.c_str());
    }

    // The graph written and its document saved and loaded in the test's kind.
    qel_refptr<CXDocument> written(Graph& g)
    {
        qel_refptr<CXDocument> doc = newDocument(GetParam());
        EXPECT_EQ(saveViewerToNode(doc->getRoot(), g.root.get()), 0);
        return reloaded(doc.get(), GetParam());
    }

    testsupport::LogCapture m_log;
};

// Returns null for a null node, a missing sub-node or an index past the end, so that a test can
// check the result instead of reading outside the list.
CXNode* child(CXNode* node, const char16_t* name, int index = 0)
{
    CXNode* sub = node ? node->getNodeByName(name) : nullptr;
    return sub && index < sub->getChildCount() ? sub->getChild(index) : nullptr;
}

} // namespace

TEST_P(ViewerArchive, TheGraphIsWrittenWithTheReservedKeysAndFlags)
{
    Graph g;
    qel_refptr<CXDocument> doc = written(g);
    CXNode* root = doc->getRoot();
    // Throughout this test the default given to a getter differs from the expected value, so a
    // missing key fails the check rather than passing by accident.
    EXPECT_EQ(root->getPropCode(u"qelreserved_typecode", SCode()), BaseViewerContainer::typeCode());
    ASSERT_NE(root->getNodeByName(kChildren), nullptr);
    EXPECT_EQ(root->getNodeByName(kChildren)->getPropInt(u"qelreserved_count", -1), 3);

    // A is met first and written whole, its container inside it.
    CXNode* a = child(root, kChildren, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->getPropBool(kIsReference, true));
    EXPECT_EQ(a->getPropCode(u"qelreserved_typecode", SCode()), ArchiveNode::typeCode());
    // The position has two coordinates but is stored as a three-part vector with 0 as the last
    // part.
    EXPECT_EQ(a->getPropVector(kGraphicalPosition, CVector3()), CVector3(10.0f, -2.5f, 0.0f));
    EXPECT_TRUE(a->getNodeByName(kViewerParent)->getPropBool(kIsReference, false)) << "the root was written before";
    CXNode* ac = a->getNodeByName(kMainContainer);
    ASSERT_NE(ac, nullptr);
    EXPECT_EQ(ac->getPropCode(u"qelreserved_typecode", SCode()), DataContainer::typeCode());
    EXPECT_EQ(ac->getPropString(kClassDescription, CQelString()), CQelString(u"ArchiveTestNode"));
    EXPECT_EQ(ac->getPropInt(kId, -1), 1);
    EXPECT_FALSE(ac->getPropBool(kIsReference, true));
    EXPECT_TRUE(ac->getNodeByName(kParent)->getPropBool(kIsReference, false));
    // A has no parent container, which is written as a null code. The default SCode(1) is not
    // null, so a missing key would not pass for it.
    EXPECT_TRUE(ac->getNodeByName(kParentContainer)->getPropCode(kObjectCode, SCode(1)).isNull());
    EXPECT_EQ(ac->getPropFloat(u"in", 0.0f), 3.0f);
    // The default -1 has all bits set, so this shows both that the key is there and that neither
    // connection bit is: A's input has no source and feeds nothing.
    EXPECT_EQ(ac->getPropInt(u"inqelreserved_flags", -1) & (kPropertyConnectedOutput | kPropertyConnectedInput), 0);
    const int outFlags = ac->getPropInt(u"outqelreserved_flags", 0);
    EXPECT_EQ(outFlags & (kPropertyConnectedOutput | kPropertyHasChangeNode | kPropertyComputed),
              kPropertyConnectedOutput | kPropertyHasChangeNode | kPropertyComputed);
    EXPECT_FALSE(ac->propExists(u"mapqelreserved_flags")) << "a map leaves no keys";
    EXPECT_EQ(ac->getNodeByName(u"map"), nullptr);
    EXPECT_EQ(ac->getNodeByName(u"links")->getPropInt(u"qelreserved_count", -1), 2);

    // The out-connection holds B's container whole, with B's viewer whole in
    // its "qelreserved_parent".
    CXNode* out = ac->getNodeByName(u"out");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getPropInt(kOutConnectionCount, -1), 1);
    // B is met first through this connection, while A is still being written, so it is written
    // whole here and not in the root's child list.
    CXNode* connection = out->getChild(0);
    EXPECT_EQ(connection->getName(), CQelString(kOutConnection));
    EXPECT_EQ(connection->getPropString(kConnectionPropertyName, CQelString()), CQelString(u"in"));
    EXPECT_FALSE(connection->getPropBool(kIsReference, true));
    EXPECT_EQ(connection->getPropInt(kId, -1), 2);
    CXNode* bViewer = connection->getNodeByName(kParent);
    ASSERT_NE(bViewer, nullptr);
    EXPECT_FALSE(bViewer->getPropBool(kIsReference, true));
    EXPECT_EQ(bViewer->getPropCode(u"qelreserved_typecode", SCode()), ArchiveNode::typeCode());
    // The container is already being written around this viewer, so the viewer only refers back to
    // it. Writing it again would never end.
    EXPECT_TRUE(bViewer->getNodeByName(kMainContainer)->getPropBool(kIsReference, false));
    // Different defaults on the two sides keep two missing codes from comparing equal.
    EXPECT_EQ(bViewer->getNodeByName(kMainContainer)->getPropCode(kObjectCode, SCode()),
              connection->getPropCode(kObjectCode, SCode(1)))
        << "the container keeps the code the archive gave it";

    // B's place in the children list is only a reference now.
    CXNode* b = child(root, kChildren, 1);
    EXPECT_TRUE(b->getPropBool(kIsReference, false));
    EXPECT_EQ(b->getPropCode(kObjectCode, SCode()), bViewer->getPropCode(kObjectCode, SCode(1)));
}

TEST_P(ViewerArchive, TheGraphReadsBackConnectedAndWithoutUndoRecords)
{
    Graph g;
    qel_refptr<CXDocument> doc = written(g);
    qel_refptr<CUndoDocument> undo = new CUndoDocument();
    // Attached so that records would have a place to go: in and links are recorded properties, and
    // the zero counts below mean nothing without an open document.
    CUndoControl::getCurrent()->attachDocument(undo.get());

    qel_refptr<BaseViewer> read;
    ASSERT_EQ(loadViewerFromNode(doc->getRoot(), &read), 0);
    EXPECT_EQ(undo->getUndoCount(), 1);
    EXPECT_EQ(undo->getNewestSnapshot()->getCommandCount(), 0u) << "reading records nothing";
    auto* root = dynamic_cast<BaseViewerContainer*>(read.get());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildCount(), 3);
    ArchiveNode* n[3];
    for (int i = 0; i < 3; ++i) {
        n[i] = dynamic_cast<ArchiveNode*>(root->getChild(i));
        ASSERT_NE(n[i], nullptr);
        // Both directions are checked, parent and owner, since the document stores these as
        // references and reading has to resolve them.
        EXPECT_EQ(n[i]->getParentObject(), root);
        EXPECT_EQ(n[i]->getDataContainer()->getOwner(), n[i]);
        EXPECT_EQ(n[i]->getDataContainer()->getId(), i + 1);
        EXPECT_EQ(n[i]->getDataContainer()->getClassDescription(), nodeClass());
    }
    EXPECT_EQ(n[0]->getGraphicalPosition(), CVector2(10.0f, -2.5f));
    EXPECT_EQ(n[2]->getGraphicalPosition(), CVector2(0.25f, 300.0f));
    EXPECT_EQ(n[0]->in(), 3.0f);

    DataContainer* a = n[0]->getDataContainer();
    DataContainer* b = n[1]->getDataContainer();
    DataContainer* e = n[2]->getDataContainer();
    // The chain is checked from the receiving end: each input knows the container that feeds it,
    // and A's input has none.
    EXPECT_EQ(b->getSourceContainer(kIn), a);
    EXPECT_EQ(e->getSourceContainer(kIn), b);
    EXPECT_EQ(a->getSourceContainer(kIn), nullptr);
    // The document stores connections, and reading must also set the flags on both ends: 0x10 and
    // 0x02 on the sending output, 0x08 and 0x02 on the receiving input. A's unconnected input
    // lacks 0x08.
    EXPECT_TRUE(a->getProperty(kOut)->testFlag0x10());
    EXPECT_TRUE(a->getProperty(kOut)->testFlag0x02());
    EXPECT_TRUE(b->getProperty(kIn)->testFlag0x08());
    EXPECT_TRUE(b->getProperty(kIn)->testFlag0x02());
    EXPECT_FALSE(a->getProperty(kIn)->testFlag0x08());

    ASSERT_NE(n[0]->links(), nullptr);
    ASSERT_EQ(n[0]->links()->getCount(), 2);
    // The list keeps its stored order, E and then B, although B is created before E as the nodes
    // are read.
    EXPECT_EQ(n[0]->links()->getItem(0), n[2]);
    EXPECT_EQ(n[0]->links()->getItem(1), n[1]);
    ASSERT_NE(n[0]->links()->getElementContainer(1), nullptr);
    EXPECT_EQ(n[0]->links()->getElementContainer(1)->getParentContainer(), a);
    // Maps are not written, so a map reads back empty.
    EXPECT_EQ(n[0]->map()->getCount(), 0);
    EXPECT_EQ(undo->getNewestSnapshot()->getCommandCount(), 0u);
}

TEST_P(ViewerArchive, AChainReadInAFreshPassPullsThroughAndComputesOncePerPass)
{
    Graph g;
    qel_refptr<CXDocument> doc = written(g);
    qel_refptr<BaseViewer> read;
    ASSERT_EQ(loadViewerFromNode(doc->getRoot(), &read), 0);
    auto* root = dynamic_cast<BaseViewerContainer*>(read.get());
    ASSERT_NE(root, nullptr);
    auto* a = dynamic_cast<ArchiveNode*>(root->getChild(0));
    DataContainer* e = root->getChild(2)->getDataContainer();

    // Drops calculations that building, writing or reading the graph may have caused, so the
    // counts below belong to this context alone.
    calls().clear();
    CalcContext context;
    context.startPass();
    // Asking E for its input runs A (2 * 3 + 1 = 7) and then B (2 * 7 + 1 = 15), but not E. Only
    // the request for E's output runs its own calculation, giving 31.
    EXPECT_EQ(e->getValue<float>(kIn, &context), 15.0f); // (2 * 3 + 1) * 2 + 1
    EXPECT_EQ(e->getValue<float>(kOut, &context), 31.0f);
    // The second request in the same pass must use the finished result, which is why the counts
    // stay at 1.
    EXPECT_EQ(e->getValue<float>(kIn, &context), 15.0f);
    EXPECT_EQ(calls()[1], 1);
    EXPECT_EQ(calls()[2], 1);
    EXPECT_EQ(calls()[3], 1);

    // A changed input reaches the end of the chain in the next pass.
    a->setIn(0.0f);
    // Results are kept within a pass, so the new input is only certain to come through once
    // another one has started.
    context.startPass();
    EXPECT_EQ(e->getValue<float>(kOut, &context), 7.0f); // ((0 * 2 + 1) * 2 + 1) * 2 + 1
    // The counts were not cleared, so 2 means one calculation in each of the two passes.
    EXPECT_EQ(calls()[1], 2);
    EXPECT_EQ(calls()[3], 2);
}

TEST_P(ViewerArchive, AMissingMainContainerIsLoggedOnceAndReplaced)
{
    qel_refptr<ArchiveNode> alone = new ArchiveNode();
    qel_refptr<CXDocument> doc = newDocument(GetParam());
    ASSERT_EQ(saveViewerToNode(doc->getRoot(), alone.get()), 0);
    // Removed from the written nodes and before reloading, so the reader meets a document that
    // never had the container.
    doc->getRoot()->deleteNode(kMainContainer);
    qel_refptr<BaseViewer> read;
    // The reloaded document is a temporary, but it lives until the whole expression is done, so
    // its root stays valid while the viewer is read.
    ASSERT_EQ(loadViewerFromNode(reloaded(doc.get(), GetParam())->getRoot(), &read), 0);
    EXPECT_EQ(m_log.countContaining("Warnung: NULL Container entdeckt"), 1);
    ASSERT_NE(read->getDataContainer(), nullptr);
    EXPECT_EQ(read->getDataContainer()->getClassDescription(), nodeClass());
    // The replacement comes from the viewer's own class and has its four properties: in, out,
    // links and map.
    EXPECT_EQ(read->getDataContainer()->getPropertyCount(), 4);
    EXPECT_EQ(read->getDataContainer()->getOwner(), read.get());
}

TEST_P(ViewerArchive, DamagedDocumentsAreReadErrors)
{
    // One kind of damage, the result code reading must return for it, and a text the log must
    // contain. An empty text means the log is not checked.
    struct Case {
        const char* what;
        std::function<void(CXNode*)> damage;
        int expected;
        const char* logged;
    };
    // A's container node inside the root's first child.
    auto container = [](CXNode* root) { return child(root, kChildren, 0)->getNodeByName(kMainContainer); };
    // Broken connections and unknown classes make the whole read fail with 1008, whereas a damaged
    // child list still reads with 0 and the bad entries are left out.
    const Case cases[] = {
        {"output bit without its sub-node", [&](CXNode* r) { container(r)->deleteNode(u"out"); }, 1008,
         "Verbindungen fehlen"},
        {"connection count larger than the children",
         [&](CXNode* r) { container(r)->getNodeByName(u"out")->setPropInt(kOutConnectionCount, 7); }, 1008,
         "mehr Verbindungen"},
        {"connection without object code",
         [&](CXNode* r) { container(r)->getNodeByName(u"out")->getChild(0)->setPropCode(kObjectCode, SCode()); },
         1008, "NULLCODE gefunden bei 'in' property. BaseContainer kann nicht identifiziert werden."},
        {"connection to a property the target lacks",
         [&](CXNode* r) {
             // The connection finds its target property by name, so a name the class lacks leaves
             // it without an end.
             container(r)->getNodeByName(u"out")->getChild(0)->setPropString(kConnectionPropertyName, u"nope");
         },
         1008, "Property 'nope' wurde nicht gefunden."},
        {"unknown class description",
         [&](CXNode* r) { container(r)->setPropString(kClassDescription, u"NoSuchClass"); }, 1008,
         "Die ClassDescription 'NoSuchClass' wurde nicht gefunden."},
        {"child list naming the root itself",
         [&](CXNode* r) {
             // Turns the third child's node into a bare reference to the root, which is still
             // being read at that point. Accepting it would make the root its own child.
             CXNode* c = child(r, kChildren, 2);
             c->clearProperties();
             c->setPropBool(kIsReference, true);
             c->setPropCode(kObjectCode, r->getPropCode(kObjectCode, SCode()));
         },
         0, "a child that would close a loop"},
        {"child list count larger than the children",
         [&](CXNode* r) { r->getNodeByName(kChildren)->setPropInt(u"qelreserved_count", 1000); }, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new graph and document for each case, so no damage carries over into the next.
        Graph g;
        qel_refptr<CXDocument> doc = newDocument(GetParam());
        ASSERT_EQ(saveViewerToNode(doc->getRoot(), g.root.get()), 0);
        // The damage is done before saving, so it has to survive the document format and reaches
        // the reader as stored data.
        c.damage(doc->getRoot());
        qel_refptr<CXDocument> back = reloaded(doc.get(), GetParam());
        // Only messages from the read that follows may count.
        m_log.clear();
        qel_refptr<BaseViewer> read;
        EXPECT_EQ(loadViewerFromNode(back->getRoot(), &read), c.expected);
        // A viewer comes back exactly when the read succeeds; a failed one must not hand out a
        // partly built graph.
        EXPECT_EQ(read.get() != nullptr, c.expected == 0);
        if (*c.logged) {
            EXPECT_GE(m_log.countContaining(c.logged), 1);
        }
        if (read) {
            auto* root = dynamic_cast<BaseViewerContainer*>(read.get());
            ASSERT_NE(root, nullptr);
            for (int i = 0; i < root->getChildCount(); ++i)
                EXPECT_NE(root->getChild(i), root);
        }
        // The originals keep their connections whatever the copy met.
        EXPECT_EQ(g.e->getDataContainer()->getSourceContainer(kIn), g.b->getDataContainer());
    }
}

TEST_P(ViewerArchive, AContainerWithoutClassDescriptionReadsBackEmpty)
{
    // The container exists but has no class description. That is different from a missing
    // container: it reads back without properties, and no warning is logged.
    qel_refptr<BaseViewerChild> plain = new BaseViewerChild();
    plain->initDataContainer();
    qel_refptr<CXDocument> doc = newDocument(GetParam());
    ASSERT_EQ(saveViewerToNode(doc->getRoot(), plain.get()), 0);
    qel_refptr<BaseViewer> read;
    ASSERT_EQ(loadViewerFromNode(reloaded(doc.get(), GetParam())->getRoot(), &read), 0);
    ASSERT_NE(read->getDataContainer(), nullptr);
    EXPECT_EQ(read->getDataContainer()->getClassDescription(), nullptr);
    EXPECT_EQ(read->getDataContainer()->getPropertyCount(), 0);
    EXPECT_EQ(m_log.countContaining("NULL Container"), 0);
}

// Gives the two runs readable names in place of an index.
INSTANTIATE_TEST_SUITE_P(Documents, ViewerArchive, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Binary" : "Xml"; });

// The link from a container to its owner is a plain pointer that keeps nothing alive, so a viewer
// has to clear it when it is destroyed.
TEST(ViewerOwnership, AContainerOutlivingItsOwnerForgetsIt)
{
    qel_refptr<DataContainer> kept;
    {
        qel_refptr<ArchiveNode> owner = new ArchiveNode();
        qel_refptr<ArchiveNode> other = new ArchiveNode();
        kept = other->getDataContainer();
        // Moves the container to another viewer while other still has it as its own. Destroying
        // other must then leave the pointer alone, because it now names owner.
        kept->setOwner(owner.get());
        other = nullptr;
        EXPECT_EQ(kept->getOwner(), owner.get());
    }
    // The block has ended and owner is gone. It had to reset a container that was given to it by
    // setOwner and was not the one it created itself.
    EXPECT_EQ(kept->getOwner(), nullptr);
}
