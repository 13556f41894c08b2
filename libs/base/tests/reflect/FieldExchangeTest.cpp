/*
 * Writes the fields of a test object into a node tree, reads them back into a second object and
 * checks values, defaults, links and ownership. A single exchange() declaration drives both
 * directions: writeFieldsToNode walks it to fill a node, readFieldsFromNode walks it to fill the
 * object. A plain pointer is stored as the object code of its target, so after a read it stays
 * pending in the context until resolveLinks() is called. The element class counts its living
 * instances, which lets the round trip show both a leak and a double delete.
 */
#include <gtest/gtest.h>

#include "containers/CacheList.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "reflect/FieldExchange.h"

namespace {

const CQelString kNone;

// An element of exchanged lists and owned references, with a lasting object
// code so that pointers to it can be linked.
class ExchangeElement : public CQelOB {
public:
    // Counts embedded elements as well as those made with new; a leak leaves it above zero, a
    // second destruction below.
    static inline int alive = 0;
    static SCode typeCode() { return SCode(991101); }
    ExchangeElement() { ++alive; }
    ~ExchangeElement() override { --alive; }
    SCode GetTypeCode() override { return typeCode(); }
    SCode getObjectCode() override { return code; }
    void exchange(CTypeInterface* ti) override
    {
        ti->exchangeInt(&value, 0, kExchangeArchived, u"value", kNone, 0);
        ti->exchangeCode(&code, SCode(), kExchangeArchived, u"Code", kNone, 0);
    }
    void xwrite(CXNode* node, CWriteReadInterface* info) override { writeFieldsToNode(this, node, info); }
    void xread(CXNode* node, CWriteReadInterface* info) override { readFieldsFromNode(this, node, info); }
    int value = 0;
    SCode code;
};

// Ties the class to its type code, which is how a read can build an ExchangeElement from nothing
// but the code stored in a node.
CCreateClassOf<ExchangeElement> elementCreator(u"ExchangeElement", ExchangeElement::typeCode());

class ExchangeSubject : public CQelOB {
public:
    // Only owned is deleted here. The list frees its elements when m_owning is set, and pointer
    // merely refers to an element that something else owns.
    ~ExchangeSubject() override { delete owned; }
    void exchange(CTypeInterface* ti) override
    {
        // The second argument is what a read assigns when the key is absent: i becomes 5 even
        // though the member starts at 0.
        ti->exchangeInt(&i, 5, kExchangeArchived, u"i", kNone, 0);
        // Without kExchangeArchived the field is skipped both ways: the key is not written, and a
        // read neither loads it nor applies the default 6.
        ti->exchangeInt(&hidden, 6, 0, u"hidden", kNone, 0);
        ti->exchangeChar(&c, 'x', kExchangeArchived, u"c", kNone, 0);
        ti->exchangeUChar(&uc, 7, kExchangeArchived, u"uc", kNone, 0);
        ti->exchangeFloat(&f, 1.5f, kExchangeArchived, u"f", kNone, 0);
        ti->exchangeDouble(&d, 2.5, kExchangeArchived, u"d", kNone, 0);
        ti->exchangeVector(&v, CVector3(1, 2, 3), kExchangeArchived, u"v", kNone, 0);
        ti->exchangeVector4(&v4, CVector4(1, 2, 3, 4), kExchangeArchived, u"v4", kNone, 0);
        ti->exchangeCode(&code, SCode(9), kExchangeArchived, u"UrCode", kNone, 0);
        ti->exchangeBool(&b, true, kExchangeArchived, u"b", kNone, 0);
        ti->exchangeString(&s, u"def", kExchangeArchived, u"s", kNone, 0);
        ti->exchangePointer(&pointer, kExchangeArchived, u"pointer", kNone, 0);
        ti->exchangeObject(&embedded, kExchangeArchived, u"embedded", kNone, 0);
        ti->exchangeList(&list, kExchangeArchived, u"list", kNone, 0);
        ti->exchangeReference(&owned, kExchangeArchived, u"owned", kNone, 0);
    }

    int i = 0, hidden = 0;
    char c = 0;
    unsigned char uc = 0;
    float f = 0;
    double d = 0;
    CVector3 v;
    CVector4 v4;
    SCode code;
    bool b = false;
    CQelString s;
    CQelOB* pointer = nullptr;
    ExchangeElement embedded;
    CCacheList list;
    CQelOB* owned = nullptr;
};

SCode lasting(int n)
{
    const uint8_t bytes[8] = {static_cast<uint8_t>(n), 'e', 'x', 'c', 'h', 'a', 'n', 'g'};
    return SCode(n, 1, 2, bytes);
}

} // namespace

TEST(ReflectExchange, DeclaredFieldsRoundTripThroughXmlText)
{
    ExchangeElement::alive = 0;
    {
        ExchangeSubject a;
        a.list.m_owning = true;
        a.i = -3;
        a.hidden = 99;
        // Where char is signed this holds -56; the node must still carry 200, so the value is
        // written as unsigned.
        a.c = static_cast<char>(200);
        a.uc = 255;
        a.f = 0.25f;
        a.d = 1e300;
        a.v = CVector3(7, 8, 9);
        a.v4 = CVector4(4, 3, 2, 1);
        a.code = lasting(40);
        a.b = false;
        a.s = u"Grüße";
        a.embedded.value = 12;
        a.embedded.code = lasting(41);
        for (int k = 0; k < 3; ++k) {
            auto* e = new ExchangeElement();
            e->value = 100 + k;
            e->code = lasting(50 + k);
            a.list.add(e);
        }
        auto* ownedElement = new ExchangeElement();
        ownedElement->value = 77;
        ownedElement->code = lasting(60);
        a.owned = ownedElement;
        // The second list element, whose code is lasting(51); that code is what the node stores
        // for the pointer.
        a.pointer = a.list.get(1);

        CXMLDocument out;
        qel_refptr<CWriteInfo> writeContext(new CWriteInfo());
        writeFieldsToNode(&a, out.getRoot(), writeContext.get());
        CXNode* root = out.getRoot();
        EXPECT_EQ(root->getPropInt(u"c", 0), 200);
        EXPECT_FALSE(root->propExists(u"hidden"));
        EXPECT_EQ(root->getNodeByName(u"list")->getPropInt(u"qelreserved_count", 0), 3);
        EXPECT_TRUE(root->getNodeByName(u"list")->getChild(0)->getName() == CQelString(u"class"));
        EXPECT_EQ(root->getPropCode(u"pointer", SCode()), lasting(51));

        CXMLDocument in;
        ASSERT_EQ(in.loadFromText(out.saveToText()), 0);
        ExchangeSubject b;
        b.list.m_owning = true;
        // Differs from the 99 in a and from the default 6, so either one arriving here would be
        // noticed.
        b.hidden = 1;
        b.list.add(new ExchangeElement()); // replaced by the read
        b.owned = new ExchangeElement();   // deleted by the read
        qel_refptr<CReadInfo> readContext(new CReadInfo());
        readFieldsFromNode(&b, in.getRoot(), readContext.get());
        // The pointer field alone makes a link; the list, the embedded object and the owned one
        // are read in place.
        EXPECT_EQ(readContext->getPendingLinkCount(), 1);
        readContext->resolveLinks();

        EXPECT_EQ(b.i, -3);
        EXPECT_EQ(b.hidden, 1);
        EXPECT_EQ(static_cast<unsigned char>(b.c), 200);
        EXPECT_EQ(b.uc, 255);
        EXPECT_EQ(b.f, 0.25f);
        EXPECT_EQ(b.d, 1e300);
        EXPECT_EQ(b.v, CVector3(7, 8, 9));
        EXPECT_EQ(b.v4, CVector4(4, 3, 2, 1));
        EXPECT_EQ(b.code, lasting(40));
        EXPECT_FALSE(b.b);
        EXPECT_TRUE(b.s == CQelString(u"Grüße"));
        EXPECT_EQ(b.embedded.value, 12);
        ASSERT_EQ(b.list.getCount(), 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(static_cast<ExchangeElement*>(b.list.get(k))->value, 100 + k);
        ASSERT_NE(b.owned, nullptr);
        EXPECT_EQ(static_cast<ExchangeElement*>(b.owned)->value, 77);
        // The link leads to the element b has just read, not to the one in a, though both carry
        // the same code.
        EXPECT_EQ(b.pointer, b.list.get(1));
    }
    EXPECT_EQ(ExchangeElement::alive, 0);
}

TEST(ReflectExchange, MissingKeysGiveDefaultsAndANullPointerMakesNoLink)
{
    ExchangeSubject a;
    a.list.m_owning = true;
    a.list.add(new ExchangeElement());
    CXQelDocument empty;
    qel_refptr<CReadInfo> context(new CReadInfo());
    readFieldsFromNode(&a, empty.getRoot(), context.get());
    EXPECT_EQ(a.i, 5);
    EXPECT_EQ(a.c, 'x');
    EXPECT_EQ(a.uc, 7);
    EXPECT_EQ(a.f, 1.5f);
    EXPECT_EQ(a.d, 2.5);
    EXPECT_EQ(a.v, CVector3(1, 2, 3));
    EXPECT_EQ(a.v4, CVector4(1, 2, 3, 4));
    EXPECT_EQ(a.code, SCode(9));
    EXPECT_TRUE(a.b);
    EXPECT_TRUE(a.s == CQelString(u"def"));
    EXPECT_EQ(a.pointer, nullptr);
    EXPECT_EQ(context->getPendingLinkCount(), 0);
    EXPECT_EQ(a.list.getCount(), 0); // emptied, nothing to read
    EXPECT_EQ(a.owned, nullptr);
}

TEST(ReflectExchange, ListCountNeverReachesPastTheStoredEntries)
{
    CXQelDocument doc;
    CXNode* list = doc.getRoot()->addNode(u"list");
    // A million entries are claimed but three are stored; the read has to stop at the nodes that
    // exist.
    list->setPropInt(u"qelreserved_count", 1000000);
    // Writing a null object still leaves a node, so the entry keeps its place in the list as a
    // null.
    xwriteObject(list->addNode(u"class"), nullptr, nullptr);
    CXNode* known = list->addNode(u"class");
    known->setPropCode(u"qelreserved_typecode", ExchangeElement::typeCode());
    CXNode* unknown = list->addNode(u"class");
    unknown->setPropCode(u"qelreserved_typecode", SCode(991199));

    ExchangeSubject a;
    a.list.m_owning = true;
    qel_refptr<CReadInfo> context(new CReadInfo());
    readFieldsFromNode(&a, doc.getRoot(), context.get());
    ASSERT_EQ(a.list.getCount(), 3);
    EXPECT_EQ(a.list.get(0), nullptr);
    EXPECT_NE(dynamic_cast<ExchangeElement*>(a.list.get(1)), nullptr);
    EXPECT_EQ(a.list.get(2), nullptr); // unknown class: a null entry
}
