/*
 * Exercises reference members of described nodes and the archive that restores objects into such
 * members. Four item variants differ in whether they create an object with the node, write it, and
 * keep or replace it on reading. The archive tests save a holder with generic members, change the
 * type code in the document and load it as a holder with narrower members, so that some created
 * objects are refused. Static counters of living instances show leaks and early frees, so each
 * test resets those it uses and compares them once scopes have closed.
 */
#include <gtest/gtest.h>

#include "containers/GrowList.h"
#include "io/BinaryDocument.h"
#include "io/ObjectArchive.h"
#include "io/ReferenceItem.h"
#include "io/XmlDocument.h"

namespace {

// Counted payloads that count their living instances.
class RefItemPayload : public ReferenceQelOB {
public:
    // Shared by all tests and also raised by the derived class. A reset to 0 is only meaningful
    // while no instance is left, or a later destructor would take the count below zero.
    static inline int alive = 0;
    static SCode typeCode() { return SCode(991001); }
    RefItemPayload() { ++alive; }
    ~RefItemPayload() override { --alive; }
    SCode GetTypeCode() override { return typeCode(); }
    void xwrite(CXNode* node, CWriteReadInterface*) override { node->setPropInt(u"payload_value", value); }
    // A missing key gives -1, which differs from the initial 0, so a read without data can be told
    // from no read.
    void xread(CXNode* node, CWriteReadInterface*) override { value = node->getPropInt(u"payload_value", -1); }
    int value = 0;
};

// Inherits the payload's reading and writing and differs only in its type code, which is what a
// restored object is recognised by.
class RefItemDerived : public RefItemPayload {
public:
    static SCode typeCode() { return SCode(991002); }
    SCode GetTypeCode() override { return typeCode(); }
};

// Has a creator like the others but no relation to the payload class, so it can be created from a
// document and still not fit a payload member.
class RefItemStranger : public ReferenceQelOB {
public:
    static inline int alive = 0;
    static SCode typeCode() { return SCode(991003); }
    RefItemStranger() { ++alive; }
    ~RefItemStranger() override { --alive; }
    SCode GetTypeCode() override { return typeCode(); }
};

// The creators tie each type code to a class, so that a read can make an object from the code
// alone. As globals they exist before the tests run.
CCreateClassOf<RefItemPayload> payloadCreator(u"RefItemPayload", RefItemPayload::typeCode());
CCreateClassOf<RefItemDerived> derivedCreator(u"RefItemDerived", RefItemDerived::typeCode());
CCreateClassOf<RefItemStranger> strangerCreator(u"RefItemStranger", RefItemStranger::typeCode());

// One description with all four variants. A node is built from the address of d, so this struct
// has to outlive its nodes.
struct FourVariants {
    CNodeDescription d;
    CReferenceItem<RefItemPayload>* inlineItem;
    CReferenceItemNull<RefItemPayload>* nullItem;
    CReferenceItemNoSave<RefItemPayload>* noSaveItem;
    CReferenceItemSubSystem<RefItemPayload>* subItem;

    FourVariants()
    {
        // The flag is normally smaller than a pointer, so the member behind it is aligned only if
        // the description leaves a gap.
        d.addItem(new CDefaultItem<bool>(u"flag", 0, false));
        // The items are kept under their full types because the tests get and set a node's member
        // through them.
        inlineItem = static_cast<CReferenceItem<RefItemPayload>*>(
            d.addItem(new CReferenceItem<RefItemPayload>(u"inventorydata", 0)));
        nullItem = static_cast<CReferenceItemNull<RefItemPayload>*>(
            d.addItem(new CReferenceItemNull<RefItemPayload>(u"_trigger", 0)));
        noSaveItem = static_cast<CReferenceItemNoSave<RefItemPayload>*>(
            d.addItem(new CReferenceItemNoSave<RefItemPayload>(u"paintboxobject", 0)));
        subItem = static_cast<CReferenceItemSubSystem<RefItemPayload>*>(
            d.addItem(new CReferenceItemSubSystem<RefItemPayload>(u"AIControllerData", 0)));
    }
};

} // namespace

TEST(RefItem, MembersArePointerSizedAndAligned)
{
    FourVariants f;
    for (CNodeItem* item : {static_cast<CNodeItem*>(f.inlineItem), static_cast<CNodeItem*>(f.nullItem),
                            static_cast<CNodeItem*>(f.noSaveItem), static_cast<CNodeItem*>(f.subItem)}) {
        EXPECT_EQ(item->getSize(), static_cast<int>(sizeof(void*)));
        EXPECT_EQ(item->getPosition() % alignof(void*), 0u);
    }
}

TEST(RefItem, CreateAndDestroyFollowTheVariant)
{
    RefItemPayload::alive = 0;
    qel_refptr<RefItemPayload> shared(new RefItemPayload());
    {
        FourVariants f;
        // Declared after f and therefore destroyed first, while its description still exists.
        CNode node(&f.d);
        // One is the shared object; the inline and the sub-system member have each created one of
        // their own, and the other two start empty.
        EXPECT_EQ(RefItemPayload::alive, 3);
        ASSERT_NE(f.inlineItem->get(&node), nullptr);
        ASSERT_NE(f.subItem->get(&node), nullptr);
        EXPECT_EQ(f.inlineItem->get(&node)->getRefCount(), 1);
        EXPECT_EQ(f.subItem->get(&node)->getRefCount(), 1);
        EXPECT_EQ(f.nullItem->get(&node), nullptr);
        EXPECT_EQ(f.noSaveItem->get(&node), nullptr);

        f.nullItem->set(&node, shared.get());
        EXPECT_EQ(shared->getRefCount(), 2);
        f.nullItem->set(&node, shared.get()); // the held object: nothing changes
        EXPECT_EQ(shared->getRefCount(), 2);
        f.noSaveItem->set(&node, shared.get());
        // The outside pointer, the null member and the no-save member each count once.
        EXPECT_EQ(shared->getRefCount(), 3);
    }
    // The fresh objects are gone; the shared one lost the node's references.
    EXPECT_EQ(RefItemPayload::alive, 1);
    EXPECT_EQ(shared->getRefCount(), 1);
}

TEST(RefItem, NullItemSetWithNullReleasesTheOldObject)
{
    RefItemPayload::alive = 0;
    FourVariants f;
    CNode node(&f.d);
    // The member becomes the only holder, so two created objects plus this one make 3, and setting
    // null must bring it back to 2.
    f.nullItem->set(&node, new RefItemPayload());
    EXPECT_EQ(RefItemPayload::alive, 3);
    f.nullItem->set(&node, nullptr);
    EXPECT_EQ(f.nullItem->get(&node), nullptr);
    EXPECT_EQ(RefItemPayload::alive, 2);
}

TEST(RefItem, WriteAndReadFollowTheVariantTable)
{
    RefItemPayload::alive = 0;
    {
        FourVariants f;
        CNode node(&f.d);
        f.inlineItem->get(&node)->value = 11;
        // The sub-system member is replaced by an object of a derived class.
        f.subItem->set(&node, new RefItemDerived());
        f.subItem->get(&node)->value = 22;

        CXMLDocument doc;
        // The payloads write their value straight into the root, not into a child: 11 from the
        // inline member, then 22 from the sub-system member, which was added later.
        node.xwrite(doc.getRoot(), nullptr);
        CXNode* root = doc.getRoot();
        EXPECT_EQ(root->getPropInt(u"payload_value", 0), 22); // later writer of the same key
        // The type code belongs to the sub-system member, whose class can vary; it is what lets
        // the read below create a derived object.
        EXPECT_EQ(root->getPropCode(u"qelreserved_typecode", SCode()), RefItemDerived::typeCode());
        EXPECT_TRUE(root->propExists(u"qelreserved_objectcode"));
        EXPECT_FALSE(root->propExists(u"_trigger"));
        EXPECT_FALSE(root->propExists(u"paintboxobject"));

        // Read into a second node through the XML text.
        CXMLDocument parsed;
        // Zero means success, here and for the archive calls below.
        ASSERT_EQ(parsed.loadFromText(doc.saveToText()), 0);
        CNode other(&f.d);
        RefItemPayload* inlineBefore = f.inlineItem->get(&other);
        // The node holds the only reference to this object, so after the read the pointer serves
        // for comparison and is not followed.
        RefItemPayload* subBefore = f.subItem->get(&other);
        qel_refptr<RefItemPayload> runtime(new RefItemPayload());
        f.noSaveItem->set(&other, runtime.get());
        // The object now has three references. The read empties the no-save member but leaves the
        // null member as it is, which gives the 2 checked below.
        f.nullItem->set(&other, runtime.get());
        other.xread(parsed.getRoot(), nullptr);

        EXPECT_EQ(f.inlineItem->get(&other), inlineBefore); // same instance, refilled
        // The inline member was written as 11, but it reads the shared key and so receives the 22
        // that replaced it.
        EXPECT_EQ(f.inlineItem->get(&other)->value, 22);
        RefItemPayload* sub = f.subItem->get(&other);
        EXPECT_NE(sub, subBefore);
        ASSERT_NE(dynamic_cast<RefItemDerived*>(sub), nullptr);
        EXPECT_EQ(sub->value, 22);
        EXPECT_EQ(sub->getRefCount(), 1);
        EXPECT_EQ(f.noSaveItem->get(&other), nullptr);
        EXPECT_EQ(f.nullItem->get(&other), runtime.get());
        EXPECT_EQ(runtime->getRefCount(), 2);
    }
    // The block has closed, so both nodes and the outside pointer have let go of everything,
    // including the payload that the derived object replaced.
    EXPECT_EQ(RefItemPayload::alive, 0);
}

TEST(RefItem, SubSystemRestoresOnlyClassesRelatedToTheMember)
{
    RefItemPayload::alive = 0;
    RefItemStranger::alive = 0;
    CNodeDescription d;
    auto* sub = static_cast<CReferenceItemSubSystem<RefItemPayload>*>(
        d.addItem(new CReferenceItemSubSystem<RefItemPayload>(u"AIControllerData", 0)));
    {
        CNode node(&d);
        RefItemPayload* before = sub->get(&node);
        struct Case {
            SCode type;
            bool withType;
        } cases[] = {{RefItemStranger::typeCode(), true}, {SCode(991999), true}, {SCode(), false}};
        // Three reasons to keep the old object: a class that can be created but does not fit, a
        // code without a creator here, and no code at all. The same node goes through all of them,
        // so each case starts from the untouched object.
        for (const Case& c : cases) {
            CXQelDocument doc;
            if (c.withType) {
                doc.getRoot()->setPropCode(u"qelreserved_typecode", c.type);
                // A sub-system member writes the two codes together, so the made-up document
                // carries both.
                doc.getRoot()->setPropCode(u"qelreserved_objectcode", SCode(5));
            }
            node.xread(doc.getRoot(), nullptr);
            EXPECT_EQ(sub->get(&node), before);
            // Still exactly one reference, so the failed restore neither released the object nor
            // kept an extra hold on it.
            EXPECT_EQ(before->getRefCount(), 1);
        }
        EXPECT_EQ(RefItemStranger::alive, 0); // the refused object was freed
    }
    EXPECT_EQ(RefItemPayload::alive, 0);
}

// ------------------------------------------------------------------------
// Objects the archive creates for reference members that refuse them.

namespace {

// Writes generic members; the narrow holder reads the same keys into members
// of the payload class.
class RefItemWideHolder : public ReferenceQelOB {
public:
    static SCode typeCode() { return SCode(991010); }
    SCode GetTypeCode() override { return typeCode(); }
    void xwrite(CXNode* node, CWriteReadInterface* info) override
    {
        // The keys are those the narrow holder reads. The order counts too: an object held by both
        // single and any is written in full at single, and any refers back to it.
        xwriteReferenceAdapter(new CReferenceAdapter<ReferenceQelOB>(&single), node, info, u"single");
        xwriteReferenceList(new CListReferenceAdapter<ReferenceQelOB>(&list), node, info, u"list");
        xwriteReferenceAdapter(new CReferenceAdapter<ReferenceQelOB>(&any), node, info, u"any");
    }
    qel_refptr<ReferenceQelOB> single;
    CReferenceList<ReferenceQelOB> list;
    qel_refptr<ReferenceQelOB> any;
};

class RefItemNarrowHolder : public ReferenceQelOB {
public:
    static SCode typeCode() { return SCode(991011); }
    SCode GetTypeCode() override { return typeCode(); }
    void xread(CXNode* node, CWriteReadInterface* info) override
    {
        // The class given to the adapter decides what is accepted: single and list take only
        // payloads, while any below takes every counted object.
        xreadReferenceAdapter(new CReferenceAdapter<RefItemPayload>(&single), node, info, u"single");
        xreadReferenceList(new CListReferenceAdapter<RefItemPayload>(&list), node, info, u"list");
        xreadReferenceAdapter(new CReferenceAdapter<ReferenceQelOB>(&any), node, info, u"any");
    }
    qel_refptr<RefItemPayload> single;
    CReferenceList<RefItemPayload> list;
    qel_refptr<ReferenceQelOB> any;
};

CCreateClassOf<RefItemWideHolder> wideCreator(u"RefItemWideHolder", RefItemWideHolder::typeCode());
CCreateClassOf<RefItemNarrowHolder> narrowCreator(u"RefItemNarrowHolder", RefItemNarrowHolder::typeCode());

} // namespace

TEST(RefItemArchive, ObjectsRefusedByTheirMemberAreFreedAfterTheRead)
{
    RefItemStranger::alive = 0;
    RefItemPayload::alive = 0;
    CXQelDocument doc;
    {
        // The inner scope frees the saved objects, so later counts concern only what the load
        // creates.
        qel_refptr<RefItemWideHolder> wide(new RefItemWideHolder());
        wide->single = new RefItemStranger();
        wide->list.pushBack(new RefItemStranger());
        wide->list.pushBack(new RefItemPayload());
        ASSERT_EQ(saveObjectToNode(doc.getRoot(), wide.get()), 0);
    }
    ASSERT_EQ(RefItemStranger::alive, 0);
    // The root now names the other holder, so the load creates a narrow one and feeds it the wide
    // one's data.
    doc.getRoot()->setPropCode(u"qelreserved_typecode", RefItemNarrowHolder::typeCode());

    CQelOB* loaded = nullptr;
    ASSERT_EQ(loadObjectFromNode(doc.getRoot(), nullptr, &loaded), 0);
    // The load hands back a plain pointer; taking it here makes this the holder's owner.
    qel_refptr<RefItemNarrowHolder> narrow(dynamic_cast<RefItemNarrowHolder*>(loaded));
    ASSERT_NE(narrow.get(), nullptr);
    EXPECT_EQ(narrow->single.get(), nullptr);
    // The refused first element leaves a null in its place, so the payload keeps index 1 instead
    // of moving up.
    ASSERT_EQ(narrow->list.getCount(), 2);
    EXPECT_EQ(narrow->list.get(0), nullptr);
    ASSERT_NE(narrow->list.get(1), nullptr);
    EXPECT_EQ(narrow->list.get(1)->getRefCount(), 1);
    // Two strangers were created, for single and for the list's first element; neither found a
    // holder, and both went with the end of the load.
    EXPECT_EQ(RefItemStranger::alive, 0);
    EXPECT_EQ(RefItemPayload::alive, 1);
}

TEST(RefItemArchive, ARefusedObjectThatALaterLinkTakesSurvives)
{
    RefItemStranger::alive = 0;
    CXQelDocument doc;
    {
        qel_refptr<RefItemWideHolder> wide(new RefItemWideHolder());
        wide->single = new RefItemStranger();
        wide->any = wide->single; // written as a reference to the first
        ASSERT_EQ(saveObjectToNode(doc.getRoot(), wide.get()), 0);
    }
    doc.getRoot()->setPropCode(u"qelreserved_typecode", RefItemNarrowHolder::typeCode());
    CQelOB* loaded = nullptr;
    ASSERT_EQ(loadObjectFromNode(doc.getRoot(), nullptr, &loaded), 0);
    qel_refptr<RefItemNarrowHolder> narrow(dynamic_cast<RefItemNarrowHolder*>(loaded));
    ASSERT_NE(narrow.get(), nullptr);
    EXPECT_EQ(narrow->single.get(), nullptr);
    ASSERT_NE(dynamic_cast<RefItemStranger*>(narrow->any.get()), nullptr);
    // The reference through any is the only one left, so the load has given up its own hold after
    // the link was resolved.
    EXPECT_EQ(narrow->any->getRefCount(), 1);
    EXPECT_EQ(RefItemStranger::alive, 1);
    // Here release drops the reference and frees the holder with its members, unlike the function
    // of that name in std::unique_ptr, which gives the pointer away.
    narrow.release();
    EXPECT_EQ(RefItemStranger::alive, 0);
}

TEST(RefItemArchive, ReadContextHoldsCreatedObjectsUntilItEnds)
{
    RefItemPayload::alive = 0;
    CXQelDocument doc;
    {
        qel_refptr<RefItemWideHolder> wide(new RefItemWideHolder());
        wide->single = new RefItemPayload();
        ASSERT_EQ(saveObjectToNode(doc.getRoot(), wide.get()), 0);
    }
    doc.getRoot()->setPropCode(u"qelreserved_typecode", RefItemNarrowHolder::typeCode());
    // The test supplies the context itself so that it can look at the state between the end of the
    // read and the end of the context.
    qel_refptr<CReadInfo> context(new CReadInfo());
    CQelOB* loaded = nullptr;
    ASSERT_EQ(readRootObject(doc.getRoot(), context.get(), nullptr, &loaded), 0);
    qel_refptr<RefItemNarrowHolder> narrow(dynamic_cast<RefItemNarrowHolder*>(loaded));
    ASSERT_NE(narrow->single.get(), nullptr);
    EXPECT_EQ(context->getHeldCount(), 1);
    // One reference is the member's and one the context's. The second is what keeps a refused
    // object alive long enough for a later link to take it.
    EXPECT_EQ(narrow->single->getRefCount(), 2);
    context.release();
    EXPECT_EQ(narrow->single->getRefCount(), 1);
    EXPECT_EQ(RefItemPayload::alive, 1);
}

namespace {

// Links one of its members, then meets a value that does not convert.
class RefItemLinkedThenDamaged : public ReferenceQelOB {
public:
    static SCode typeCode() { return SCode(991020); }
    SCode GetTypeCode() override { return typeCode(); }
    // Text under a key that is read as a number makes the conversion fail during the read.
    void xwrite(CXNode* node, CWriteReadInterface*) override { node->setPropString(u"value", u"not a number"); }
    void xread(CXNode* node, CWriteReadInterface* info) override
    {
        // The link stores the address of a member of this object. It must be added before the
        // failing line below, or there would be nothing to take back when the read throws.
        if (auto* read = dynamic_cast<CReadInfo*>(info))
            read->addLink(&other, SCode(991021));
        value = node->getPropInt(u"value", 0);
    }
    CQelOB* other = nullptr;
    int value = 0;
};

CCreateClassOf<RefItemLinkedThenDamaged> linkedCreator(u"RefItemLinkedThenDamaged", RefItemLinkedThenDamaged::typeCode());

} // namespace

// An object whose read throws goes, and so do the links it added into its
// members: resolving the read's links afterwards writes into nothing freed.
TEST(RefItemArchive, AnObjectWhoseReadThrowsTakesItsLinksAlong)
{
    CXMLDocument doc;
    {
        qel_refptr<RefItemLinkedThenDamaged> damaged(new RefItemLinkedThenDamaged());
        ASSERT_EQ(saveObjectToNode(doc.getRoot(), damaged.get()), 0);
    }
    qel_refptr<CReadInfo> context(new CReadInfo());
    // Starts as a non-null pointer, so the null at the end proves that resolving reached this
    // link. No object in the document has its code.
    CQelOB* outside = &doc; // a link of the reader before it stays
    context->addLink(&outside, SCode(991022));
    bool threw = false;
    try {
        xreadObject(doc.getRoot(), context.get());
    } catch (CQelException* e) {
        threw = true;
        // The exception is thrown as a pointer, so whoever catches it has to delete it.
        delete e;
    }
    EXPECT_TRUE(threw);
    // Two links were added, one by the reader and one by the damaged object; only the reader's is
    // left, as the other pointed into an object that no longer exists.
    EXPECT_EQ(context->getPendingLinkCount(), 1);
    context->resolveLinks();
    EXPECT_EQ(outside, nullptr);
}
