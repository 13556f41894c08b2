/*
 * Saves graphs of reference-counted objects into document nodes and loads them back, with shared
 * objects, equal object codes, unknown types and damaged values. The static creators tie a type
 * code to a class, which lets the loader make an object from the code found in a node. The write
 * and read methods of the test classes mirror each other, with the same keys on both sides. An
 * object met again during a save is stored as a reference, and loading must lead both places back
 * to one instance. A failed load is judged by its code, by the null result and by the number of
 * objects still alive.
 */
#include <gtest/gtest.h>

#include "containers/GrowList.h"
#include "io/BinaryDocument.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"

namespace {

// Has two single references and a list, so one object can be reached from several places in the
// same graph.
class ArchiveTestItem : public ReferenceQelOB {
public:
    static SCode typeCode() { return SCode(990001); }
    SCode GetTypeCode() override { return typeCode(); }
    void xwriteIntern(CXNode* node, CWriteReadInterface* info) override
    {
        node->setPropInt(u"value", value);
        // The order matters: an object shared by both members is stored in full under "first" and
        // as a reference under "second", which the round trip below checks.
        xwriteReferenceAdapter(new CReferenceAdapter<ArchiveTestItem>(&first), node, info, u"first");
        xwriteReferenceAdapter(new CReferenceAdapter<ArchiveTestItem>(&second), node, info, u"second");
        xwriteReferenceList(new CListReferenceAdapter<ArchiveTestItem>(&list), node, info, u"list");
    }
    void xreadIntern(CXNode* node, CWriteReadInterface* info) override
    {
        value = node->getPropInt(u"value", 0);
        // The adapter is given the member's address and not its value, so that the read can place
        // the loaded object in it.
        xreadReferenceAdapter(new CReferenceAdapter<ArchiveTestItem>(&first), node, info, u"first");
        xreadReferenceAdapter(new CReferenceAdapter<ArchiveTestItem>(&second), node, info, u"second");
        xreadReferenceList(new CListReferenceAdapter<ArchiveTestItem>(&list), node, info, u"list");
    }
    int value = 0;
    qel_refptr<ArchiveTestItem> first;
    qel_refptr<ArchiveTestItem> second;
    CReferenceList<ArchiveTestItem> list;
};

// Constructed at program start, before the tests run. Without a creator for its type code a node
// cannot be loaded and gives 1003, as the test with an unknown class shows.
CCreateClassOf<ArchiveTestItem> itemCreator(u"ArchiveTestItem", ArchiveTestItem::typeCode());

// A graph: root -> (A, A), list (A, null, A, root); A holds a back reference.
qel_refptr<ArchiveTestItem> makeGraph()
{
    qel_refptr<ArchiveTestItem> root(new ArchiveTestItem());
    qel_refptr<ArchiveTestItem> a(new ArchiveTestItem());
    root->value = 1;
    a->value = 2;
    root->first = a;
    root->second = a;
    // The same object now stands in four places, and the null between the two list entries must
    // keep its place, since the later entry is checked by index.
    root->list.pushBack(a.get());
    root->list.pushBack(nullptr);
    root->list.pushBack(a.get());
    return root;
}

void checkGraph(CQelOB* loaded)
{
    auto* root = dynamic_cast<ArchiveTestItem*>(loaded);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->value, 1);
    ASSERT_NE(root->first.get(), nullptr);
    EXPECT_EQ(root->first->value, 2);
    // The addresses are compared because two separate copies would both have the value 2 and pass
    // a check of values.
    EXPECT_EQ(root->first.get(), root->second.get());
    ASSERT_EQ(root->list.getCount(), 3);
    EXPECT_EQ(root->list.get(0), root->first.get());
    EXPECT_EQ(root->list.get(1), nullptr);
    EXPECT_EQ(root->list.get(2), root->first.get());
}

template <class Doc>
void roundTrip()
{
    qel_refptr<ArchiveTestItem> graph = makeGraph();
    Doc doc;
    EXPECT_EQ(saveObjectToNode(doc.getRoot(), graph.get()), 0);
    // Written once in full, once as a reference.
    CXNode* second = doc.getRoot()->getNodeByName(u"second");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->getPropBool(u"qelreserved_isreference", false));
    // A reference needs no type code, because it creates nothing and names an object stored
    // elsewhere in the document.
    EXPECT_FALSE(second->propExists(u"qelreserved_typecode"));
    CQelOB* loaded = nullptr;
    ASSERT_EQ(loadObjectFromNode(doc.getRoot(), nullptr, &loaded), 0);
    // The loader hands out a plain pointer. Taking it into a counted one before the checks
    // releases the graph even when an assertion in the helper returns early.
    qel_refptr<ArchiveTestItem> hold(static_cast<ArchiveTestItem*>(loaded));
    checkGraph(loaded);
}

} // namespace

TEST(ObjectArchive, SharedObjectsRoundTripInBothDocumentKinds)
{
    roundTrip<CXQelDocument>();
    roundTrip<CXMLDocument>();
}

TEST(ObjectArchive, DistinctObjectsWithOneCodeNeverShareAReference)
{
    // Two objects claiming the same object code are still told apart.
    struct SameCode : public ArchiveTestItem {
        // Just the object code is overridden. The type code is inherited, so both objects are
        // loaded as plain ArchiveTestItem instances.
        SCode getObjectCode() override { return SCode(7); }
    };
    qel_refptr<ArchiveTestItem> root(new ArchiveTestItem());
    qel_refptr<ArchiveTestItem> x(new SameCode());
    qel_refptr<ArchiveTestItem> y(new SameCode());
    x->value = 10;
    y->value = 20;
    root->first = x;
    root->second = y;
    CXQelDocument doc;
    // The writer has to tell objects apart by identity. If it went by the code 7, the second
    // object would be stored as a reference to the first and both would load with the value 10.
    saveObjectToNode(doc.getRoot(), root.get());
    CQelOB* loaded = nullptr;
    ASSERT_EQ(loadObjectFromNode(doc.getRoot(), nullptr, &loaded), 0);
    qel_refptr<ArchiveTestItem> hold(static_cast<ArchiveTestItem*>(loaded));
    ASSERT_NE(hold->first.get(), nullptr);
    ASSERT_NE(hold->second.get(), nullptr);
    EXPECT_EQ(hold->first->value, 10);
    EXPECT_EQ(hold->second->value, 20);
}

TEST(ObjectArchive, UnknownClassAndMalformedNodesGiveErrorCodes)
{
    CXQelDocument doc;
    doc.getRoot()->setPropCode(u"qelreserved_typecode", SCode(123454321));
    // A pointer that is neither null nor usable, never followed here. It shows that a failed load
    // writes null into the result and does not leave it untouched.
    CQelOB* loaded = reinterpret_cast<CQelOB*>(1);
    EXPECT_EQ(loadObjectFromNode(doc.getRoot(), nullptr, &loaded), 1003);
    EXPECT_EQ(loaded, nullptr);
    CXQelDocument empty;
    EXPECT_EQ(loadObjectFromNode(empty.getRoot(), nullptr, &loaded), 1003);
    // A malformed attribute inside an XML file becomes an error code.
    CXMLDocument xml;
    xml.getRoot()->setPropString(u"qelreserved_typecode", CQelString(u"short"));
    EXPECT_EQ(loadObjectFromNode(xml.getRoot(), nullptr, &loaded), 1003);
}

TEST(ObjectArchive, InstantContextResolvesOnlyEarlierObjects)
{
    qel_refptr<CInstantReadInfo> context(new CInstantReadInfo());
    qel_refptr<ArchiveTestItem> target;
    CXQelDocument doc;
    doc.getRoot()->setPropBool(u"qelreserved_isreference", true);
    doc.getRoot()->setPropCode(u"qelreserved_objectcode", SCode(5));
    // No object with code 5 was read before, so the target stays null. The count of 0 below shows
    // that this context does not keep the link for later either.
    xreadReferenceInto(new CReferenceAdapter<ArchiveTestItem>(&target), doc.getRoot(), context.get());
    EXPECT_EQ(target.get(), nullptr);
    EXPECT_EQ(context->getPendingLinkCount(), 0);
}

// ---------------------------------------------------------------------------
// A value that cannot be read inside a nested object: the load fails with
// its failure code and every object made on the way is gone again.
namespace {

class CountedArchiveItem : public ReferenceQelOB {
public:
    // The counter is a static local, so it starts at 0 on first use and needs no definition
    // outside the class.
    static int& live()
    {
        static int n = 0;
        return n;
    }
    static SCode typeCode() { return SCode(990002); }
    CountedArchiveItem() { ++live(); }
    ~CountedArchiveItem() override { --live(); }
    SCode GetTypeCode() override { return typeCode(); }
    void xwriteIntern(CXNode* node, CWriteReadInterface* info) override
    {
        xwriteReferenceList(new CListReferenceAdapter<CountedArchiveItem>(&list), node, info, u"list");
        // The vector comes after the list, here and in the read. When its text turns out to be
        // damaged, the objects in the list have already been dealt with, and that is the state the
        // test below needs.
        node->setPropVector(u"v", CVector3(1, 2, 3));
    }
    void xreadIntern(CXNode* node, CWriteReadInterface* info) override
    {
        xreadReferenceList(new CListReferenceAdapter<CountedArchiveItem>(&list), node, info, u"list");
        (void)node->getPropVector(u"v", CVector3());
    }
    CReferenceList<CountedArchiveItem> list;
};

CCreateClassOf<CountedArchiveItem> countedCreator(u"CountedArchiveItem", CountedArchiveItem::typeCode());

} // namespace

TEST(ObjectArchive, ADamagedValueInANestedObjectLeavesNoObjectBehind)
{
    CXMLDocument doc;
    {
        qel_refptr<CountedArchiveItem> root(new CountedArchiveItem());
        qel_refptr<CountedArchiveItem> child(new CountedArchiveItem());
        root->list.pushBack(child.get());
        child->list.pushBack(new CountedArchiveItem()); // a grandchild read in full
        child->list.pushBack(root.get());               // and a link back to the root
        ASSERT_EQ(saveObjectToNode(doc.getRoot(), root.get()), 0);
        // Root and child hold counted references to each other. Without breaking that ring here,
        // both would outlive this scope and the count below would not be 0.
        child->list.clear();
    }
    ASSERT_EQ(CountedArchiveItem::live(), 0);
    // The damage is done in the child and not in the root, so the failure happens inside the
    // nested read while the root is still being loaded.
    CXNode* child = doc.getRoot()->getNodeByName(u"list")->getChild(0);
    child->setPropString(u"v", u"0.0, 0.00.0");

    CQelOB* loaded = nullptr;
    EXPECT_EQ(loadObjectFromNode(doc.getRoot(), nullptr, &loaded), 1003); // the node loader's failure
    EXPECT_EQ(loaded, nullptr);
    // The document describes the same ring of root and child, which reference counts alone would
    // not release. A count of 0 therefore covers the root, the child and the grandchild that was
    // read completely.
    EXPECT_EQ(CountedArchiveItem::live(), 0);
}
