/*
 * Checks duplicateObject by copying a small graph of four nodes and comparing the pointers in the
 * copy with the originals. The fixture builds the graph, a class collector gathers the nodes that
 * belong to the copy, and a write and a read context over the same inner and outer collectors
 * carry it across. References within the set move to the new nodes, those leaving it keep their
 * target. A pair of plain contexts shows the contrast, where outside is copied too. The other
 * tests call the contexts and the collector directly, without making a copy.
 */
#include <gtest/gtest.h>

#include "containers/GrowList.h"
#include "io/ClassCollector.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"

namespace {

// Has one member of each kind a copy must handle: a number, a single reference and a list of owned
// children. Writing and reading use the same three keys, so a member added to one side must be
// added to the other or the copy loses it.
class DupNode : public ReferenceQelOB {
public:
    static SCode typeCode() { return SCode(990201); }
    SCode GetTypeCode() override { return typeCode(); }
    void xwriteIntern(CXNode* node, CWriteReadInterface* info) override
    {
        xwriteInt(value, node, info, u"value");
        xwriteReferenceAdapter(new CReferenceAdapter<DupNode>(&ref), node, info, u"ref");
        xwriteReferenceList(new CListReferenceAdapter<DupNode>(&owned), node, info, u"owned");
    }
    void xreadIntern(CXNode* node, CWriteReadInterface* info) override
    {
        xreadInt(value, node, info, u"value", 0);
        xreadReferenceAdapter(new CReferenceAdapter<DupNode>(&ref), node, info, u"ref");
        xreadReferenceList(new CListReferenceAdapter<DupNode>(&owned), node, info, u"owned");
    }
    // The owned children join the collector together with their owner.
    void deleteMe(CQelOB* info) override
    {
        // The base call is what puts the node itself into the collector; the loop below adds only
        // the children. For container this gives container, x and y, the 3 the first test expects.
        CQelOB::deleteMe(info);
        // With an info of another class the call stops at the base part. ref is not followed in
        // either case, which is how outside stays out of the collected set.
        if (dynamic_cast<CClassCollector*>(info))
            for (int i = 0; i < owned.getCount(); ++i)
                if (owned.get(i))
                    owned.get(i)->deleteMe(info);
    }
    int value = 0;
    qel_refptr<DupNode> ref;
    CReferenceList<DupNode> owned;
};

CCreateClassOf<DupNode> dupCreator(u"DuplicationTestNode", DupNode::typeCode());

// container owns (x, y); x.ref = y (inside), y.ref = outside; the container
// refers to the outside object too.
class DuplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        container = new DupNode();
        x = new DupNode();
        y = new DupNode();
        outside = new DupNode();
        container->value = 1;
        x->value = 2;
        y->value = 3;
        outside->value = 4;
        container->owned.pushBack(x.get());
        container->owned.pushBack(y.get());
        // outside is reached twice, from here and from y, so a test can tell one shared target
        // from two separate copies.
        container->ref = outside;
        x->ref = y;
        y->ref = outside;
    }
    qel_refptr<DupNode> container, x, y, outside;
};

TEST_F(DuplicationTest, ReferencesLeavingTheCopyKeepTheirTargets)
{
    qel_refptr<CClassCollector> inner(new CClassCollector());
    qel_refptr<CClassCollector> outer(new CClassCollector());
    // Passing a collector makes this a gathering call: the nodes stay alive and are copied and
    // compared below.
    container->deleteMe(inner.get());
    ASSERT_EQ(inner->getCount(), 3);
    EXPECT_FALSE(inner->containsObject(outside.get()));

    // Both contexts share the two collectors. outer starts empty and is filled while writing, so
    // reading can resolve a code to the object that was left outside.
    qel_refptr<CDuplicateWriteInfo> write(new CDuplicateWriteInfo(inner.get(), outer.get()));
    qel_refptr<CDuplicateReadInfo> read(new CDuplicateReadInfo(inner.get(), outer.get()));
    qel_refptr<DupNode> copy(dynamic_cast<DupNode*>(duplicateObject(container.get(), nullptr, write.get(), read.get())));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), container.get());
    EXPECT_EQ(copy->value, 1);
    ASSERT_EQ(copy->owned.getCount(), 2);
    DupNode* x2 = copy->owned.get(0);
    DupNode* y2 = copy->owned.get(1);
    ASSERT_NE(x2, nullptr);
    ASSERT_NE(y2, nullptr);
    EXPECT_NE(x2, x.get());
    EXPECT_NE(y2, y.get());
    EXPECT_EQ(x2->value, 2);
    EXPECT_EQ(x2->ref.get(), y2); // inside: points into the copy
    EXPECT_EQ(y2->ref.get(), outside.get()); // outside: the same object
    EXPECT_EQ(copy->ref.get(), outside.get());
    EXPECT_EQ(outside->value, 4);

    // The write side collected exactly the one outside object.
    EXPECT_EQ(outer->getCount(), 1);
    EXPECT_TRUE(outer->containsObject(outside.get()));
    EXPECT_TRUE(outer->containsCode(outside->getObjectCode()));
    EXPECT_EQ(read->getPendingLinkCount(), 0);
}

TEST_F(DuplicationTest, PlainContextsCopyTheWholeGraph)
{
    qel_refptr<CWriteInfo> write(new CWriteInfo());
    qel_refptr<CReadInfo> read(new CReadInfo());
    qel_refptr<DupNode> copy(dynamic_cast<DupNode*>(duplicateObject(container.get(), nullptr, write.get(), read.get())));
    ASSERT_TRUE(copy);
    // No collectors limit this copy, so outside becomes a new node as well, with the value 4
    // carried over.
    DupNode* copiedOutside = copy->ref.get();
    ASSERT_NE(copiedOutside, nullptr);
    EXPECT_NE(copiedOutside, outside.get());
    EXPECT_EQ(copiedOutside->value, 4);
    ASSERT_EQ(copy->owned.getCount(), 2);
    EXPECT_EQ(copy->owned.get(1)->ref.get(), copiedOutside); // written once, one object
}

TEST_F(DuplicationTest, OuterObjectsAreWrittenAsReferencesWithTheirOwnCode)
{
    qel_refptr<CClassCollector> inner(new CClassCollector());
    qel_refptr<CClassCollector> outer(new CClassCollector());
    // Only y counts as inside here, which makes outside an object to refer to rather than to
    // write.
    inner->collect(y.get());
    qel_refptr<CDuplicateWriteInfo> write(new CDuplicateWriteInfo(inner.get(), outer.get()));
    // Null and an inner object not yet registered both count as new. Registering y below turns its
    // answer to false, so a second meeting would not write it again.
    EXPECT_TRUE(write->isNew(nullptr));
    EXPECT_TRUE(write->isNew(y.get()));
    EXPECT_FALSE(write->isNew(outside.get()));
    EXPECT_TRUE(write->getObjectCode(outside.get()) == outside->getObjectCode());
    write->registerObject(y.get(), y->getObjectCode());
    EXPECT_FALSE(write->isNew(y.get()));

    // A read context finds the outer object under that code; other codes
    // resolve inside or to null.
    qel_refptr<CDuplicateReadInfo> read(new CDuplicateReadInfo(inner.get(), outer.get()));
    // The test never collects outside itself: the calls on the write context above have put it
    // into outer, where the read context finds it.
    EXPECT_EQ(read->findObject(outside->getObjectCode()), outside.get());
    EXPECT_EQ(read->findObject(SCode(31337)), nullptr);
    // A registered object is found under the code it was registered with, although x is in neither
    // collector.
    read->registerObject(x.get(), SCode(31337));
    EXPECT_EQ(read->findObject(SCode(31337)), x.get());
}

TEST(ClassCollector, CollectsOnceAndKeepsBothDirections)
{
    qel_refptr<CClassCollector> collector(new CClassCollector());
    EXPECT_EQ(collector->getTag(), 0);
    collector->setTag(7);
    EXPECT_EQ(collector->getTag(), 7);

    CQelOB a, b;
    collector->collect(&a);
    collector->collect(&b);
    // The repeated object and the null add nothing, so four calls leave a count of 2.
    collector->collect(&a);
    collector->collect(nullptr);
    EXPECT_EQ(collector->getCount(), 2);
    EXPECT_EQ(collector->get(0), &a);
    EXPECT_TRUE(collector->containsObject(&b));
    EXPECT_TRUE(collector->containsCode(b.getObjectCode()));
    EXPECT_EQ(collector->findObject(b.getObjectCode()), &b);
    EXPECT_EQ(collector->findObject(SCode(5)), nullptr);
    EXPECT_FALSE(collector->containsCode(SCode(5)));

    // Two objects with one lasting code: the first keeps it.
    struct Fixed : CQelOB {
        // f1 and f2 differ as objects but share code 77. Both are therefore counted, raising 2 to
        // 4, while the lookup by code can return only one of them.
        SCode getObjectCode() override { return SCode(77); }
    } f1, f2;
    collector->collect(&f1);
    collector->collect(&f2);
    EXPECT_EQ(collector->getCount(), 4);
    EXPECT_EQ(collector->findObject(SCode(77)), &f1);
}

} // namespace
