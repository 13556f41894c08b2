/*
 * Checks how a description lays out typed items in the data block of a node, and how such nodes
 * are written to documents and read back. Adding an item fixes its position, and its get and set
 * then work at that position in whichever node they are given, so one item serves several nodes. A
 * node takes its layout when it is made, which is why items are added first. Table items hold rows
 * that are nodes over a child description, so tables can nest. Each test declares the description
 * before its nodes, so it is destroyed after them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "io/BinaryDocument.h"
#include "io/NodeItem.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"

namespace {

bool aligned(const void* p, size_t alignment) { return reinterpret_cast<uintptr_t>(p) % alignment == 0; }

// Writes the node into an XML document, lets TinyXML print and parse it again
// and reads a fresh node over the same description from the parsed text.
void xmlRoundTrip(CNode* from, CNode* to)
{
    CXMLDocument out;
    from->xwrite(out.getRoot(), nullptr);
    const std::string text = out.saveToText();
    CXMLDocument in;
    // The assertion leaves just this helper. After a parse failure the target node stays unread,
    // and the calling test carries on with its own checks.
    ASSERT_EQ(in.loadFromText(text), 0) << text;
    qel_refptr<CReadInfo> context(new CReadInfo());
    to->xread(in.getRoot(), context.get());
}

} // namespace

TEST(NodeLayout, ScalarItemsArePlacedInFourByteStepsInOrderOfAddition)
{
    CNodeDescription d;
    EXPECT_EQ(d.getDataSize(), 0);
    auto* b = new CDefaultItem<bool>(u"b", 0, false);    // size 1
    auto* x = new CDefaultItem<double>(u"x", 0, 0.0);    // size 8
    auto* v = new CDefaultItem<CVector3>(u"v", 0, {});    // size 12
    auto* bare = new CNodeItem(u"bare", 0);               // size 0
    auto* i = new CDefaultItem<int>(u"i", 0, 0);          // size 4
    CNodeItem* items[] = {b, x, v, bare, i};
    // Sizes are rounded up to steps of four: the bool takes 0 to 4, the double 4 to 12 and the
    // vector 12 to 24. The bare item takes no room, so the integer shares position 24 with it and
    // the block ends at 28.
    const int expected[] = {0, 4, 12, 24, 24};
    for (int k = 0; k < 5; ++k) {
        // The same pointer comes back from addItem, and the other tests rely on this when they
        // cast its result to the item's real type.
        EXPECT_EQ(d.addItem(items[k]), items[k]);
        EXPECT_EQ(items[k]->getPosition(), expected[k]) << k;
        EXPECT_EQ(items[k]->getParent(), &d);
    }
    EXPECT_EQ(d.getDataSize(), 28);

    // The double at offset 4 is copied in and out, so its value survives.
    CNode node(&d);
    x->set(&node, 1.0 / 3.0);
    i->set(&node, -7);
    EXPECT_EQ(x->get(&node), 1.0 / 3.0);
    EXPECT_EQ(i->get(&node), -7);
}

TEST(NodeLayout, PointerBearingMembersTakeTheirRealSizeAndAlignment)
{
    CNodeDescription d;
    // The small members between the larger ones can leave the next free offset on a multiple of 4
    // that does not suit a pointer. The layout then has to insert padding before the string, the
    // pointer or the table.
    d.addItem(new CDefaultItem<bool>(u"flag", 0, true));
    auto* text = static_cast<CDefaultItem<CQelString>*>(d.addItem(new CDefaultItem<CQelString>(u"text", 0, u"abc")));
    d.addItem(new CDefaultItem<int>(u"n", 0, 1));
    auto* pointer = static_cast<CDefaultItem<void*>*>(d.addItem(new CDefaultItem<void*>(u"p", 0, nullptr)));
    d.addItem(new CDefaultItem<float>(u"f", 0, 0.0f));
    auto* table = static_cast<CTableItem*>(d.addItem(new CTableItem(u"rows", 0)));
    table->getChildDescription()->addItem(new CDefaultItem<int>(u"cell", 0, 5));

    EXPECT_EQ(text->getSize(), static_cast<int>(sizeof(CQelString)));
    EXPECT_EQ(pointer->getSize(), static_cast<int>(sizeof(void*)));
    EXPECT_EQ(table->getSize(), static_cast<int>(sizeof(void*)));
    EXPECT_EQ(text->getPosition() % alignof(CQelString), 0u);
    EXPECT_EQ(pointer->getPosition() % alignof(void*), 0u);
    EXPECT_EQ(table->getPosition() % alignof(void*), 0u);
    // On a 64-bit platform the pointer needs these eight bytes for itself; a smaller distance
    // would let the table overwrite it.
    EXPECT_GE(table->getPosition(), pointer->getPosition() + 8);

    CNode node(&d);
    // An aligned offset helps only if the block itself starts on an aligned address, so the real
    // address is checked as well.
    EXPECT_TRUE(aligned(node.getData() + text->getPosition(), alignof(CQelString)));
    EXPECT_TRUE(text->get(&node) == CQelString(u"abc"));
    int local = 0;
    // Just the address is stored and compared; nothing is read or written through it.
    pointer->set(&node, &local);
    EXPECT_EQ(pointer->get(&node), &local);
    CNode* row = table->addChildNode(&node);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(table->getChildCount(&node), 1);
}

TEST(NodeItems, NewNodeHoldsDefaultsAndMissingKeysReadAsDefaults)
{
    CNodeDescription d;
    auto* s = static_cast<CDefaultItem<CQelString>*>(d.addItem(new CDefaultItem<CQelString>(u"s", 0, u"default text")));
    auto* code = static_cast<CDefaultItem<SCode>*>(d.addItem(new CDefaultItem<SCode>(u"c", 0, SCode(77))));
    auto* v3 = static_cast<CDefaultItem<CVector3>*>(d.addItem(new CDefaultItem<CVector3>(u"v3", 0, {1, 2, 3})));
    auto* v4 = static_cast<CDefaultItem<CVector4>*>(d.addItem(new CDefaultItem<CVector4>(u"v4", 0, {1, 2, 3, 4})));
    auto* iv = static_cast<CDefaultItem<CIVector3>*>(d.addItem(new CDefaultItem<CIVector3>(u"iv", 0, {4, 5, 6})));
    auto* b = static_cast<CDefaultItem<bool>*>(d.addItem(new CDefaultItem<bool>(u"b", 0, true)));
    auto* x = static_cast<CDefaultItem<double>*>(d.addItem(new CDefaultItem<double>(u"x", 0, 2.5)));
    auto* f = static_cast<CDefaultItem<float>*>(d.addItem(new CDefaultItem<float>(u"f", 0, 1.5f)));
    auto* i = static_cast<CDefaultItem<int>*>(d.addItem(new CDefaultItem<int>(u"i", 0, 9)));
    auto* u = static_cast<CDefaultItem<unsigned long long>*>(
        d.addItem(new CDefaultItem<unsigned long long>(u"u", 0, 0x1122334455667788ULL)));

    // Making the node fills its data from the defaults held by the items, before any set or read.
    CNode node(&d);
    EXPECT_TRUE(s->get(&node) == CQelString(u"default text"));
    EXPECT_EQ(code->get(&node), SCode(77));
    EXPECT_EQ(v3->get(&node), CVector3(1, 2, 3));
    EXPECT_EQ(v4->get(&node), CVector4(1, 2, 3, 4));
    EXPECT_EQ(iv->get(&node), CIVector3(4, 5, 6));
    EXPECT_TRUE(b->get(&node));
    EXPECT_EQ(x->get(&node), 2.5);
    EXPECT_EQ(f->get(&node), 1.5f);
    EXPECT_EQ(i->get(&node), 9);
    EXPECT_EQ(u->get(&node), 0x1122334455667788ULL);

    // Change everything, then read a node that has none of the keys.
    s->set(&node, u"changed");
    // Each value is moved away from its default first. Otherwise the read below could do nothing
    // at all and the checks would still pass.
    code->set(&node, SCode(1));
    v3->set(&node, {});
    v4->set(&node, {});
    iv->set(&node, {});
    b->set(&node, false);
    x->set(&node, 0);
    f->set(&node, 0);
    i->set(&node, 0);
    u->set(&node, 0);
    CXQelDocument empty;
    // A missing key must put the default back and not leave the current value, so a node can be
    // reused for another document without keeping old values.
    node.xread(empty.getRoot(), nullptr);
    EXPECT_TRUE(s->get(&node) == CQelString(u"default text"));
    EXPECT_EQ(code->get(&node), SCode(77));
    EXPECT_EQ(v3->get(&node), CVector3(1, 2, 3));
    EXPECT_EQ(v4->get(&node), CVector4(1, 2, 3, 4));
    EXPECT_EQ(iv->get(&node), CIVector3(4, 5, 6));
    EXPECT_TRUE(b->get(&node));
    EXPECT_EQ(x->get(&node), 2.5);
    EXPECT_EQ(f->get(&node), 1.5f);
    EXPECT_EQ(i->get(&node), 9);
    EXPECT_EQ(u->get(&node), 0x1122334455667788ULL);
}

TEST(NodeItems, EveryKindRoundTripsThroughXmlTextUnderItsKeys)
{
    CNodeDescription d;
    // The defaults differ from the values set below, so the second node can match the first only
    // if the values came through the text.
    auto* s = static_cast<CDefaultItem<CQelString>*>(d.addItem(new CDefaultItem<CQelString>(u"s", 0, u"")));
    auto* code = static_cast<CDefaultItem<SCode>*>(d.addItem(new CDefaultItem<SCode>(u"c", 0, SCode())));
    auto* iv = static_cast<CDefaultItem<CIVector3>*>(d.addItem(new CDefaultItem<CIVector3>(u"iv", 0, {})));
    auto* x = static_cast<CDefaultItem<double>*>(d.addItem(new CDefaultItem<double>(u"x", 0, 0.0)));
    auto* u = static_cast<CDefaultItem<unsigned long long>*>(d.addItem(new CDefaultItem<unsigned long long>(u"u", 0, 0)));
    auto* p = static_cast<CDefaultItem<void*>*>(d.addItem(new CDefaultItem<void*>(u"p", 0, nullptr)));
    auto* v4 = static_cast<CDefaultItem<CVector4>*>(d.addItem(new CDefaultItem<CVector4>(u"v4", 0, {})));

    CNode a(&d);
    s->set(&a, u"Grüße");
    const uint8_t tail[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Each of the four parts of the code gets a value of its own, so a part that is lost or
    // swapped in the text shows up.
    code->set(&a, SCode(-5, 0xABCD, 0x1234, tail));
    iv->set(&a, {-1, 0, 70000});
    // 0.1 has no exact binary form, so the exact comparison at the end needs enough digits in the
    // text to restore the same double.
    x->set(&a, 0.1);
    u->set(&a, 0xFFFFFFFF00000001ULL);
    int local = 0;
    p->set(&a, &local);
    v4->set(&a, {0.5f, -0.25f, 8, 16});

    // This binary document serves to inspect the keys. The round trip below writes the node a
    // second time, into an XML document.
    CXQelDocument doc;
    a.xwrite(doc.getRoot(), nullptr);
    CXNode* root = doc.getRoot();
    // A vector of integers has no single property; each component is stored under the item name
    // with its own suffix.
    EXPECT_TRUE(root->propExists(u"iv_x") && root->propExists(u"iv_y") && root->propExists(u"iv_z"));
    // The 64-bit number is split into two 32-bit halves: the low half 00000001 goes under u_A and
    // the high half FFFFFFFF under u_B.
    EXPECT_EQ(root->getPropInt(u"u_A", 0), 1);
    // The property is a signed integer, so the high half comes back as -1 and is cast before
    // comparing.
    EXPECT_EQ(static_cast<uint32_t>(root->getPropInt(u"u_B", 0)), 0xFFFFFFFFu);
    EXPECT_FALSE(root->propExists(u"p")); // a pointer is never written

    CNode b(&d);
    // A fresh node already holds null here, so the pointer is set first. The null found after the
    // read then proves that reading clears it.
    p->set(&b, &local);
    xmlRoundTrip(&a, &b);
    EXPECT_TRUE(s->get(&b) == CQelString(u"Grüße"));
    EXPECT_EQ(code->get(&b), SCode(-5, 0xABCD, 0x1234, tail));
    EXPECT_EQ(iv->get(&b), CIVector3(-1, 0, 70000));
    EXPECT_EQ(x->get(&b), 0.1);
    EXPECT_EQ(u->get(&b), 0xFFFFFFFF00000001ULL);
    EXPECT_EQ(p->get(&b), nullptr); // null after every read
    EXPECT_EQ(v4->get(&b), CVector4(0.5f, -0.25f, 8, 16));
}

TEST(NodeItems, EmptyDescriptionAndDuplicateNames)
{
    CNodeDescription empty;
    // A node without items has no data at all, and making, writing and destroying it must still
    // work.
    CNode node(&empty);
    EXPECT_EQ(node.getSize(), 0);
    CXQelDocument doc;
    node.xwrite(doc.getRoot(), nullptr);
    EXPECT_EQ(doc.getRoot()->getChildCount(), 0);
    EXPECT_FALSE(doc.getRoot()->propExists(u"anything"));

    // Two items of one name: both placed, both written under that name (the
    // later write wins in the document), both read from it.
    CNodeDescription d;
    // Positions belong to the items and not to their names, so these two hold 1 and 2 side by side
    // until they pass through a document.
    auto* first = static_cast<CDefaultItem<int>*>(d.addItem(new CDefaultItem<int>(u"same", 0, 1)));
    auto* second = static_cast<CDefaultItem<int>*>(d.addItem(new CDefaultItem<int>(u"same", 0, 2)));
    EXPECT_NE(first->getPosition(), second->getPosition());
    CNode n(&d);
    EXPECT_EQ(first->get(&n), 1);
    EXPECT_EQ(second->get(&n), 2);
    CXQelDocument out;
    n.xwrite(out.getRoot(), nullptr);
    EXPECT_EQ(out.getRoot()->getPropInt(u"same", 0), 2);
    // Both items now read the one stored value, so the first changes from 1 to 2. Items that share
    // a name cannot both keep their values through a save.
    n.xread(out.getRoot(), nullptr);
    EXPECT_EQ(first->get(&n), 2);
    EXPECT_EQ(second->get(&n), 2);
}

TEST(NodeTable, RowsAreWrittenAsTableChildrenAndReadBackWhateverTheirNames)
{
    CNodeDescription d;
    auto* table = static_cast<CTableItem*>(d.addItem(new CTableItem(u"rows", 0)));
    auto* cell = static_cast<CDefaultItem<CQelString>*>(
        table->getChildDescription()->addItem(new CDefaultItem<CQelString>(u"cell", 0, u"?")));
    CNode node(&d);
    EXPECT_EQ(table->getChildCount(&node), 0);
    // The cell item belongs to the child description and is used with the row node, not with the
    // node that holds the table.
    for (const char16_t* t : {u"a", u"b", u"c"})
        cell->set(table->addChildNode(&node), t);

    CXQelDocument doc;
    node.xwrite(doc.getRoot(), nullptr);
    CXNode* sub = doc.getRoot()->getNodeByName(u"rows");
    ASSERT_NE(sub, nullptr);
    // The table becomes one child under the item's name, and each of its rows a child of that one.
    ASSERT_EQ(sub->getChildCount(), 3);
    EXPECT_TRUE(sub->getChild(1)->getName() == CQelString(u"tablechild"));

    // A document whose three rows have other names replaces the table.
    CXQelDocument other;
    CXNode* rows = other.getRoot()->addNode(u"rows");
    rows->addNode(u"x")->setPropString(u"cell", u"one");
    // This row has no cell property, so its cell must come back as the default "?" and not as the
    // "b" that stood in the second row before.
    rows->addNode(u"y");
    rows->addNode(u"tablechild")->setPropString(u"cell", u"three");
    node.xread(other.getRoot(), nullptr);
    // The node already had three rows, so appending the new ones would give six.
    ASSERT_EQ(table->getChildCount(&node), 3);
    EXPECT_TRUE(cell->get(table->getChildNode(&node, 0)) == CQelString(u"one"));
    EXPECT_TRUE(cell->get(table->getChildNode(&node, 1)) == CQelString(u"?"));
    EXPECT_TRUE(cell->get(table->getChildNode(&node, 2)) == CQelString(u"three"));

    // Removing rows by index and by pointer; bad indexes change nothing.
    CNode* last = table->getChildNode(&node, 2);
    table->removeChildNode(&node, 0);
    // Two rows are left after the first removal, so index 5 is out of range and is ignored.
    table->removeChildNode(&node, 5);
    EXPECT_EQ(table->getChildNode(&node, 7), nullptr);
    // The pointer was taken before the first row was removed. Removing another row shifts the
    // indexes but leaves this row's address valid.
    table->removeChild(&node, last);
    ASSERT_EQ(table->getChildCount(&node), 1);
    EXPECT_TRUE(cell->get(table->getChildNode(&node, 0)) == CQelString(u"?"));

    // A document without the sub-node reads as a table without rows.
    CXQelDocument none;
    // One row is still there, so the count of 0 shows that a missing sub-node empties the table
    // and does not leave it as it was.
    node.xread(none.getRoot(), nullptr);
    EXPECT_EQ(table->getChildCount(&node), 0);
}

TEST(NodeTable, NestedTablesRoundTripThroughXmlText)
{
    CNodeDescription d;
    auto* outer = static_cast<CTableItem*>(d.addItem(new CTableItem(u"outer", 0)));
    auto* name = static_cast<CDefaultItem<CQelString>*>(
        outer->getChildDescription()->addItem(new CDefaultItem<CQelString>(u"name", 0, u"")));
    // The inner table is an item of the outer row's description, so each outer row carries an
    // inner table of its own.
    auto* inner = static_cast<CTableItem*>(outer->getChildDescription()->addItem(new CTableItem(u"inner", 0)));
    auto* value = static_cast<CDefaultItem<int>*>(inner->getChildDescription()->addItem(new CDefaultItem<int>(u"v", 0, 0)));

    CNode a(&d);
    for (int r = 0; r < 2; ++r) {
        CNode* row = outer->addChildNode(&a);
        name->set(row, r == 0 ? u"first" : u"second");
        // Row 0 gets the single value 0 and row 1 gets 10 and 11. The uneven counts reveal inner
        // rows that end up under the wrong outer row.
        for (int k = 0; k <= r; ++k)
            value->set(inner->addChildNode(row), 10 * r + k);
    }
    CNode b(&d);
    xmlRoundTrip(&a, &b);
    ASSERT_EQ(outer->getChildCount(&b), 2);
    CNode* second = outer->getChildNode(&b, 1);
    EXPECT_TRUE(name->get(second) == CQelString(u"second"));
    ASSERT_EQ(inner->getChildCount(second), 2);
    // The second inner value of the second outer row: 10 * 1 + 1 = 11.
    EXPECT_EQ(value->get(inner->getChildNode(second, 1)), 11);
}

TEST(NodeItems, ItemsAddedAfterANodeWasMadeStayOutOfThatNode)
{
    CNodeDescription d;
    auto* early = static_cast<CDefaultItem<int>*>(d.addItem(new CDefaultItem<int>(u"early", 0, 3)));
    CNode node(&d);
    // The data block of the node was sized for one integer, so the new item's position lies
    // outside it.
    d.addItem(new CDefaultItem<CQelString>(u"late", 0, u"no room"));
    // The node keeps its own item count. Writing and reading must stop at that count, because
    // going by the description would reach past the end of the block and treat foreign memory as a
    // string.
    EXPECT_EQ(node.getItemCount(), 1);
    CXQelDocument doc;
    node.xwrite(doc.getRoot(), nullptr);
    EXPECT_FALSE(doc.getRoot()->propExists(u"late"));
    // The document has just the early key, and reading it must again leave the late item alone.
    node.xread(doc.getRoot(), nullptr);
    EXPECT_EQ(early->get(&node), 3);
}

TEST(NodeFlaggedVector, SplitAndJoinFollowTheRotationType)
{
    NetRotationInfo euler;
    euler.rotationType = 0;
    euler.setValues(CVector4(1, 2, 3, 4));
    CVector3 first, second;
    // Four values and a type are spread over two vectors of three: the fourth value goes into x of
    // the second vector and the type into its y, while z stays 0.
    splitFlaggedVector(euler, first, second);
    EXPECT_EQ(first, CVector3(1, 2, 3));
    EXPECT_EQ(second, CVector3(4, 0, 0));

    // The type travels as a float and is read back by a threshold: 0.6 gives type 1, while exactly
    // 0.5, tested below, still gives 0.
    NetRotationInfo q = joinFlaggedVector(CVector3(1, 2, 3), CVector3(4, 0.6f, 0));
    EXPECT_EQ(q.rotationType, 1);
    EXPECT_EQ(q.getValues(), CVector4(1, 2, 3, 4));
    EXPECT_EQ(joinFlaggedVector(CVector3(), CVector3(0, 0.5f, 0)).rotationType, 0);

    CNodeDescription d;
    auto* a = static_cast<CDefaultItem<CVector3>*>(d.addItem(new CDefaultItem<CVector3>(u"RotA", 0, {})));
    auto* b = static_cast<CDefaultItem<CVector3>*>(d.addItem(new CDefaultItem<CVector3>(u"RotB", 0, {})));
    CNode node(&d);
    NetRotationInfo quaternion;
    quaternion.rotationType = 1;
    quaternion.setValues(CVector4(0, 0, 0.6f, 0.8f));
    writeFlaggedVector(quaternion, &node, a, b);
    // The second vector holds the fourth value 0.8, then the type as 1, then the unused 0.
    EXPECT_EQ(b->get(&node), CVector3(0.8f, 1, 0));
    NetRotationInfo back = readFlaggedVector(&node, a, b);
    EXPECT_EQ(back.rotationType, 1);
    // The values are floats on both sides and are just moved between vectors, so an exact
    // comparison holds without a tolerance.
    EXPECT_EQ(back.getValues(), quaternion.getValues());
}
