/*
 * Checks the conversions between values and the text forms used in documents, in both directions.
 * Most forms are written and parsed back, while a few exact strings fix the number of decimals,
 * the brackets and the separators. The scan tests show how much freedom the vector parsers allow,
 * and the last test sets the much stricter parseWholeInt against them.
 */
#include <gtest/gtest.h>

#include "core/Exception.h"
#include "io/ValueText.h"
#include "text/TextConvert.h"

namespace {

// Returns true if stringToVector3 refuses the text, and checks the exact message on the way. The
// exception is thrown as a pointer, so the handler has to delete it, and only after the message
// has been read.
bool parseFails(CQelString text)
{
    try {
        stringToVector3(text);
    } catch (CQelException* e) {
        EXPECT_EQ(toUtf8(e->getMessage()), "CXMLNode::getPropVector: the value '" + toUtf8(text) +
                                               "' can not be converted to a CVector value.");
        delete e;
        return true;
    }
    return false;
}

} // namespace

TEST(ValueText, FormsAndRoundTrips)
{
    EXPECT_EQ(toUtf8(vector3ToString(CVector3(1, 2, 3))), "(1.000000, 2.000000, 3.000000)");
    CVector3 v = stringToVector3(vector3ToString(CVector3(1, 2, 3)));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(toUtf8(boolToString(false)), "0");
    // Six decimals are kept and the last one is rounded: 0.123456789 becomes 0.123457.
    EXPECT_EQ(toUtf8(doubleToString(0.123456789)), "0.123457");
    CRect r = stringToRect(rectToString(CRect(1, 2, 3, 4)));
    EXPECT_EQ(r.m_max.y, 4.0f);
    // A flat list of four numbers is read as well, the minimum corner first, so the third number
    // is m_max.x.
    EXPECT_EQ(stringToRect(CQelString(u"(1, 2, 3, 4)")).m_max.x, 3.0f);
    CBox b = stringToBox(boxToString(CBox(1, 2, 3, 4, 5, 6)));
    EXPECT_EQ(b.m_max.z, 6.0f);
    CIntBox ib = stringToIntBox(intBoxToString(CIntBox(CIVector3(1, 2, 3), CIVector3(4, 5, 6))));
    EXPECT_EQ(ib.m_max.z, 6);
    EXPECT_EQ(intBoxText(CIntBox(CIVector3(-1, 2, 3), CIVector3(4, 5, -6))), "(-1, 2, 3) - (4, 5, -6)");
    EXPECT_EQ(toUtf8(intBoxToString(CIntBox(CIVector3(-1, 2, 3), CIVector3(4, 5, -6)))), "(-1, 2, 3) - (4, 5, -6)");
    CIntRect ir = stringToIntRect(intRectToString(CIntRect(1, 2, 3, 4)));
    EXPECT_EQ(ir.m_max.y, 4);
    EXPECT_EQ(stringToIVector4(ivector4ToString(CIVector4(1, 2, 3, 4))).w, 4);
    EXPECT_EQ(stringToVector4(vector4ToString(CVector4(1, 2, 3, 4))).w, 4.0f);
    CMatrix m;
    std::string text = toUtf8(matrixToString(m));
    // The 41 characters cover the first row, the line break and the first digit of the next row:
    // rows are parted by the line break alone, without a comma.
    EXPECT_EQ(text.substr(0, 41), "[1.000000, 0.000000, 0.000000, 0.000000\n0");
    EXPECT_EQ(toUtf8(stringToCodeLiteral(CQelString(u"a\"b"))), "QELSTR(\"a\"b\")");
}

TEST(ValueText, ScanRules)
{
    EXPECT_EQ(stringToVector3(CQelString(u"(1,2,3)")).y, 2.0f);
    EXPECT_EQ(stringToVector3(CQelString(u"( 1 , 2 , 3 )")).y, 2.0f);
    EXPECT_TRUE(parseFails(CQelString(u"(1 2 3)")));
    EXPECT_TRUE(parseFails(CQelString(u"")));
    // Integers follow the C prefixes, so 010 is octal 8 and 0x10 is hexadecimal 16.
    CIVector2 iv = stringToIVector2(CQelString(u"(010, 0x10)"));
    EXPECT_EQ(iv.x, 8);
    EXPECT_EQ(iv.y, 16);
    // The closing bracket may be absent, and exponents are understood: -2e1 is -20.
    EXPECT_EQ(stringToVector2(CQelString(u"(1.5, -2e1")).y, -20.0f);
}

TEST(ValueText, WholeIntsAreTheOnlyTextsTaken)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Blanks in front and a sign are fine, but the rest must be decimal digits to the end and fit
    // into 32 bits. The smallest value is written as -2147483647 - 1 because 2147483648 does not
    // fit an int.
    const Case cases[] = {
        {"1024", true, 1024},        {"  -7 ", true, -7},      {"+3", true, 3},
        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},    {"99999999999999999999", false, 0},
        {"12abc", false, 0},         {"1.5", false, 0},        {"", false, 0},
        {"  ", false, 0},            {"-", false, 0},          {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        // A refused text must leave the target alone, which the 42 makes visible.
        int32_t out = 42;
        EXPECT_EQ(qel_text::parseWholeInt(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 42) << c.text;
    }
}
