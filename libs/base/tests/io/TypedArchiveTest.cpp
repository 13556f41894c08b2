/*
 * Runs the xread and xwrite functions against an XML and a binary document through the common
 * CXNode interface. Most tests write values under a key, read them back with a default, and also
 * look at the raw properties to pin down the stored key names and layout. The fixture owns the
 * document, and the tests borrow its root node. The defaults and the starting values of the
 * targets differ from the stored values where a test must tell which of them came back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "io/BinaryDocument.h"
#include "io/TypedArchive.h"
#include "io/XmlDocument.h"

namespace {

// A type local to this test is enough for xwriteHotKey and xreadHotKey, which work through the
// members key and alternateKey.
struct Binding {
    int32_t key = 0;
    int32_t alternateKey = 0;
};

// Each case runs against both document kinds: the functions may only use the
// node interface.
class TypedArchiveTest : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the document kind: true for XML, false for binary.
    void SetUp() override
    {
        if (GetParam())
            doc = std::make_unique<CXMLDocument>();
        else
            doc = std::make_unique<CXQelDocument>();
        node = doc->getRoot();
    }
    // Owns the tree that node points into, so node is valid only as long as doc is and must not be
    // deleted.
    std::unique_ptr<CXDocument> doc;
    CXNode* node = nullptr;
};

TEST_P(TypedArchiveTest, MissingKeyGivesDefaultNotPreviousValue)
{
    // The target starts with a value that is neither the default nor zero, so leaving it untouched
    // would show up as 77.
    int i = 77;
    xreadInt(i, node, nullptr, u"absent", 5);
    EXPECT_EQ(i, 5);
    double d = 1.0;
    xreadDouble(d, node, nullptr, u"absent", -2.5);
    EXPECT_EQ(d, -2.5);
    CQelString s(u"old");
    xreadString(s, node, nullptr, u"absent", u"def");
    EXPECT_EQ(s, CQelString(u"def"));
    CIntBox box(CIVector3(9, 9, 9), CIVector3(9, 9, 9));
    xreadIntBox(box, node, nullptr, u"absent", CIntBox(CIVector3(1, 2, 3), CIVector3(4, 5, 6)));
    EXPECT_EQ(box.m_min.x, 1);
    EXPECT_EQ(box.m_max.z, 6);
}

TEST_P(TypedArchiveTest, ScalarsAndVectorsRoundTrip)
{
    const uint8_t tail[8] = {1, 2, 3, 4, 5, 6, 7, 0xFF};
    SCode code(12345, 7, 8, tail);
    xwriteInt(-42, node, nullptr, u"i");
    xwriteFloat(1.5e-7f, node, nullptr, u"f");
    xwriteDouble(0.1, node, nullptr, u"d");
    xwriteBool(true, node, nullptr, u"b");
    xwriteString(u"W\u00e4rme \U0001F600", node, nullptr, u"s");
    xwriteCode(code, node, nullptr, u"c");
    xwriteVector3(CVector3(1, -2, 3), node, nullptr, u"v3");
    xwriteVector4(CVector4(1, 2, 3, 4), node, nullptr, u"v4");

    int i = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    CQelString s;
    SCode c;
    CVector3 v3;
    CVector4 v4;
    xreadInt(i, node, nullptr, u"i", 0);
    xreadFloat(f, node, nullptr, u"f", 0);
    xreadDouble(d, node, nullptr, u"d", 0);
    xreadBool(b, node, nullptr, u"b", false);
    xreadString(s, node, nullptr, u"s", u"");
    xreadCode(c, node, nullptr, u"c", SCode());
    xreadVector3(v3, node, nullptr, u"v3", CVector3());
    xreadVector4(v4, node, nullptr, u"v4", CVector4());
    EXPECT_EQ(i, -42);
    EXPECT_NE(f, 0.0f); // small values must not be saved as 0
    // Six fixed decimals would turn 1.5e-7 into 0.000000, and this tolerance is far too small to
    // let that pass.
    EXPECT_NEAR(f, 1.5e-7f, 1e-12f);
    // The wider tolerance leaves room for a document that keeps a double with six decimals.
    EXPECT_NEAR(d, 0.1, 1e-6);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, CQelString(u"W\u00e4rme \U0001F600"));
    EXPECT_TRUE(c == code);
    EXPECT_EQ(v3.y, -2.0f);
    EXPECT_EQ(v4.w, 4.0f);
}

TEST_P(TypedArchiveTest, Vector2IsStoredAsVectorWithZeroThirdComponent)
{
    xwriteVector2(CVector2(3.5f, -1.0f), node, nullptr, u"p");
    // The default has 9 in each component, so the 0 found in z must have been stored by
    // xwriteVector2.
    CVector3 stored = node->getPropVector(u"p", CVector3(9, 9, 9));
    EXPECT_EQ(stored.x, 3.5f);
    EXPECT_EQ(stored.y, -1.0f);
    EXPECT_EQ(stored.z, 0.0f);
    CVector2 back;
    xreadVector2(back, node, nullptr, u"p", CVector2());
    EXPECT_EQ(back.x, 3.5f);
    EXPECT_EQ(back.y, -1.0f);
    xreadVector2(back, node, nullptr, u"none", CVector2(7, 8));
    EXPECT_EQ(back.x, 7.0f);
    EXPECT_EQ(back.y, 8.0f);
}

TEST_P(TypedArchiveTest, UInt64SplitsIntoUnsignedHalves)
{
    // The values set the top bit of the low half, where a signed half would spoil the result:
    // 0x80000000 read as a negative int and widened would come back as 0xFFFFFFFF80000000.
    const uint64_t cases[] = {0x80000000ull, 0xFFFFFFFFFFFFFFFFull, 0x0000000180000001ull, 0};
    for (uint64_t value : cases) {
        xwriteUInt64(value, node, nullptr, u"n");
        uint64_t back = 1;
        xreadUInt64(back, node, nullptr, u"n", 0);
        EXPECT_EQ(back, value);
    }
    xwriteUInt64(0x80000000ull, node, nullptr, u"m");
    // The low 32 bits go under the suffix _A and the high 32 bits under _B. The bit pattern
    // 0x80000000 is INT32_MIN as an int, and the default of -1 proves that the 0 in _B was really
    // written.
    EXPECT_EQ(node->getPropInt(u"m_A", 0), INT32_MIN);
    EXPECT_EQ(node->getPropInt(u"m_B", -1), 0);
    uint64_t fromDefault = 0;
    // With both halves absent the default must come back whole, again with the top bit of its low
    // half set.
    xreadUInt64(fromDefault, node, nullptr, u"none", 0xDEADBEEF80000000ull);
    EXPECT_EQ(fromDefault, 0xDEADBEEF80000000ull);
}

TEST_P(TypedArchiveTest, CompositeKeysAndPartialDefaults)
{
    xwriteIVector3(CIVector3(1, -2, 3), node, nullptr, u"cell");
    EXPECT_EQ(node->getPropInt(u"cell_y", 0), -2);
    xwriteIntBox(CIntBox(CIVector3(1, 2, 3), CIVector3(4, 5, 6)), node, nullptr, u"area");
    // The corner with suffix 1 is the minimum and the one with suffix 2 the maximum, so x1 is 1
    // and z2 is 6.
    EXPECT_EQ(node->getPropInt(u"area_x1", 0), 1);
    EXPECT_EQ(node->getPropInt(u"area_z2", 0), 6);
    xwriteHotKey(Binding{17, 65}, node, nullptr, u"jump");
    EXPECT_EQ(node->getPropInt(u"jump_key", 0), 17);
    EXPECT_EQ(node->getPropInt(u"jump_alternate_key", 0), 65);

    // Only the first half present: the second keeps the default's part.
    node->setPropInt(u"duck_key", 3);
    Binding b{0, 0};
    // Each half falls back on its own: 3 comes from the node and 9 from the default, while the
    // zeros already in b play no part.
    xreadHotKey(b, node, nullptr, u"duck", Binding{8, 9});
    EXPECT_EQ(b.key, 3);
    EXPECT_EQ(b.alternateKey, 9);

    CIVector3 cell;
    xreadIVector3(cell, node, nullptr, u"cell", CIVector3());
    EXPECT_EQ(cell.z, 3);
}

TEST_P(TypedArchiveTest, MatrixRowsAndBox)
{
    CMatrix m;
    for (int r = 0; r < 4; ++r)
        m.setRow(r, CVector4(r * 4.0f + 1, r * 4.0f + 2, r * 4.0f + 3, r * 4.0f + 4));
    xwriteMatrix(m, node, nullptr, u"xf");
    // Each row is one four-part property named by the key, @row and the row index from 0. Row 2
    // holds 9, 10, 11 and 12.
    CVector4 row2 = node->getPropVector4(u"xf@row2", CVector4());
    EXPECT_EQ(row2.x, 9.0f);
    EXPECT_EQ(row2.w, 12.0f);
    CMatrix back;
    xreadMatrix(back, node, nullptr, u"xf", CMatrix());
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(back.getRow(r).y, m.getRow(r).y);

    // A matrix with only row 1 stored keeps the default's other rows.
    node->setPropVector4(u"part@row1", CVector4(5, 5, 5, 5));
    // Starts as a copy of m, whose row 0 is 1, 2, 3, 4. As the identity row also begins with 1,
    // the check on y is the one that tells the default from the old content.
    CMatrix partial = m;
    xreadMatrix(partial, node, nullptr, u"part", CMatrix());
    EXPECT_EQ(partial.getRow(0).x, 1.0f); // identity row 0
    EXPECT_EQ(partial.getRow(0).y, 0.0f);
    EXPECT_EQ(partial.getRow(1).x, 5.0f);

    xwriteBox(CBox(1, 2, 3, 4, 5, 6), node, nullptr, u"bounds");
    CBox box;
    xreadBox(box, node, nullptr, u"bounds", CBox());
    EXPECT_EQ(box.m_min.z, 3.0f);
    EXPECT_EQ(box.m_max.x, 4.0f);
}

TEST_P(TypedArchiveTest, ChildQueries)
{
    // Of the five children only three are named exactly item: Item differs in case and items is
    // longer, so neither may match.
    node->addNode(u"item")->setPropString(u"id", u"a");
    node->addNode(u"Item")->setPropString(u"id", u"b");
    CXNode* second = node->addNode(u"item");
    second->setPropString(u"id", u"b");
    node->addNode(u"items");
    CXNode* third = node->addNode(u"item");
    third->setPropString(u"id", u"b");

    EXPECT_EQ(getElementCount(node, u"item"), 3);
    EXPECT_EQ(getElementCount(node, u"none"), 0);
    // The first match in child order wins. The earlier Item with the same id is passed over
    // because of its name, and third is never reached.
    EXPECT_EQ(findSubElementByProperty(node, u"item", u"id", u"b"), second);
    EXPECT_EQ(findSubElementByProperty(node, u"item", u"id", u"c"), nullptr);
    EXPECT_EQ(findSubElementByProperty(nullptr, u"item", u"id", u"b"), nullptr);

    Array<CXNode*> found;
    // The return value is the number of children looked at, not the number of matches: five
    // children, three of them collected.
    EXPECT_EQ(collectElements(node, u"item", found), 5);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[1], second);
    EXPECT_EQ(found[2], third);
    EXPECT_EQ(collectElements(node, u"items", found), 5);
    EXPECT_EQ(found.size(), 4); // appended, earlier entries kept
    EXPECT_EQ(found[0]->getPropString(u"id", u""), CQelString(u"a"));
}

// The names returned here become the suffix of each test name, so a failure shows which document
// kind it belongs to.
INSTANTIATE_TEST_SUITE_P(BothDocumentKinds, TypedArchiveTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Xml") : std::string("Binary"); });

TEST(TypedArchiveText, SmallTextFunctions)
{
    EXPECT_EQ(boolToText(true), CQelString(u"true"));
    EXPECT_EQ(boolToText(false), CQelString(u"false"));
    EXPECT_TRUE(makeEmptyString().isEmpty());
    CQelString a(u"abc");
    CQelString b = copyString(a);
    // Changing the source after the copy shows that b has its own text.
    a.append(u"d");
    EXPECT_EQ(b, CQelString(u"abc"));
    EXPECT_EQ(makeStringFrom(a), CQelString(u"abcd"));
}

} // namespace
