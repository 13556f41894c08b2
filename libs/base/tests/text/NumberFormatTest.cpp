/*
 * Checks the conversions between numbers and text against fixed expectations and against the C
 * library. The main table pairs a closure with the text it must produce and runs twice, once in
 * the starting locale and once where the decimal sign is a comma, so a conversion that followed
 * the global locale would differ in the second run. Other tests generate values and compare the
 * six-digit form with snprintf and the integer writer with std::to_string. The rest pin which
 * format patterns are taken and where long results are cut.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "system/DecimalCommaLocale.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

namespace {

std::string u8(const CQelString& s) { return toUtf8(s); }
CQelString q(const char* s) { return fromUtf8(s); }

// One formatting or parsing case: the text the operation produces.
struct Case {
    const char* name;
    // Held as a closure so that the conversion runs when the case is checked, not when the table
    // is built.
    std::function<std::string()> run;
    std::string expected;
};

// Parsers skip leading blanks, stop at the first unit that does not fit and give 0 when nothing
// fits. Out of range integers go to the nearest end: toHexInt of "FFFFFFFF" is 2147483647, not -1.
// An empty text counts as a number but not as an identifier.
std::vector<Case> table()
{
    // The string starts as "old", so a refused digit count must clear it: setHex(5,9) has to give
    // an empty text, not leave "old" behind.
    auto hex = [](int v, int d) {
        CQelString s(u"old");
        setHex(s, v, d);
        return u8(s);
    };
    // A bool is promoted to int here and shows as "1" or "0". A double is printed with six
    // decimals, so parsed doubles are compared to that precision.
    auto num = [](auto v) { return std::to_string(v); };
    // The hex digit count is a minimum: -1 with 2 digits still shows its full 32-bit pattern, and
    // 17 with 0 digits gives "11". Zero with 0 digits gives nothing. Counts of 9 or -1 for an int,
    // or 17 for 64 bits, empty the text.
    return {
        {"setHex(-1,2)", [=] { return hex(-1, 2); }, "FFFFFFFF"},
        {"setHex(255,4)", [=] { return hex(255, 4); }, "00FF"},
        {"setHex(0,0)", [=] { return hex(0, 0); }, ""},
        {"setHex(17,0)", [=] { return hex(17, 0); }, "11"},
        {"setHex(5,9)", [=] { return hex(5, 9); }, ""},
        {"setHex(5,-1)", [=] { return hex(5, -1); }, ""},
        {"setHex64 keeps all sixteen digits", [] { CQelString s; setHex64(s, 0x0807060504030201ull, 16); return u8(s); },
         "0807060504030201"},
        {"setHex64 high bit, padded", [] { CQelString s; setHex64(s, 0xF00000000000000Aull, 16); return u8(s); },
         "F00000000000000A"},
        {"setHex64(1,16)", [] { CQelString s; setHex64(s, 1, 16); return u8(s); }, "0000000000000001"},
        {"setHex64(5,17)", [] { CQelString s(u"x"); setHex64(s, 5, 17); return u8(s); }, ""},
        {"setHex2(10)", [] { CQelString s; setHex2(s, 10); return u8(s); }, "0A"},
        {"setFloatFormatted(3.14159,8,2)", [] { CQelString s; setFloatFormatted(s, 3.14159f, 8, 2); return u8(s); },
         "    3.14"},
        {"fromFloat(-2.5,-7,1)", [] { return u8(fromFloat(-2.5f, -7, 1)); }, "-2.5   "},
        {"fromFloat(1,0,0)", [] { return u8(fromFloat(1.0f, 0, 0)); }, "1"},
        {"setFloat(0.1)", [] { CQelString s; setFloat(s, 0.1f); return u8(s); }, "0.100000"},
        {"assignFloat(-1.25)", [] { CQelString s; assignFloat(s, -1.25f); return u8(s); }, "-1.250000"},
        {"setDouble(16777217)", [] { CQelString s; setDouble(s, 16777217.0); return u8(s); }, "16777217.000000"},
        {"+double rounds to float", [] { return u8(CQelString(u"v=") + 16777217.0); }, "v=16777216.000000"},
        {"+float", [] { return u8(CQelString(u"f") + 0.5f); }, "f0.500000"},
        {"appendFloat", [] { CQelString s(u"a"); appendFloat(s, 2.0f); return u8(s); }, "a2.000000"},
        {"setInt", [] { CQelString s; setInt(s, -2147483647 - 1); return u8(s); }, "-2147483648"},
        {"fromInt", [] { return u8(fromInt(42)); }, "42"},
        {"appendInt", [] { CQelString s(u"n"); appendInt(s, 7); return u8(s); }, "n7"},
        {"+int", [] { return u8(CQelString(u"x") + 12); }, "x12"},
        {"zeroPadded(7,3)", [] { return u8(fromIntZeroPadded(7, 3)); }, "007"},
        {"zeroPadded(-5,4)", [] { return u8(fromIntZeroPadded(-5, 4)); }, "00-5"},
        {"zeroPadded(1234,2)", [] { return u8(fromIntZeroPadded(1234, 2)); }, "1234"},
        {"toInt(\"   42px\")", [=] { return num(toInt(q("   42px"))); }, "42"},
        {"toInt(\"\")", [=] { return num(toInt(q(""))); }, "0"},
        {"toInt(\"-17\")", [=] { return num(toInt(q("-17"))); }, "-17"},
        {"toInt(\"+8\")", [=] { return num(toInt(q("+8"))); }, "8"},
        {"toInt(\"px\")", [=] { return num(toInt(q("px"))); }, "0"},
        {"toInt overflow", [=] { return num(toInt(q("99999999999"))); }, "2147483647"},
        {"toInt underflow", [=] { return num(toInt(q("-99999999999"))); }, "-2147483648"},
        {"toInt(\"1,5\")", [=] { return num(toInt(q("1,5"))); }, "1"},
        {"toHexInt(\"0x10\")", [=] { return num(toHexInt(q("0x10"))); }, "16"},
        {"toHexInt(\"ff\")", [=] { return num(toHexInt(q("ff"))); }, "255"},
        {"toHexInt(\"FFFFFFFF\")", [=] { return num(toHexInt(q("FFFFFFFF"))); }, "2147483647"},
        {"toHexInt(\"0x\")", [=] { return num(toHexInt(q("0x"))); }, "0"},
        {"toHexInt(\" -0X1f\")", [=] { return num(toHexInt(q(" -0X1f"))); }, "-31"},
        {"toDouble(\"1e3x\")", [=] { return num(toDouble(q("1e3x"))); }, num(1000.0)},
        {"toDouble(\"  -2.5\")", [=] { return num(toDouble(q("  -2.5"))); }, num(-2.5)},
        {"toDouble(\"1,5\")", [=] { return num(toDouble(q("1,5"))); }, num(1.0)},
        {"toDouble(\".5\")", [=] { return num(toDouble(q(".5"))); }, num(0.5)},
        {"toDouble(\"abc\")", [=] { return num(toDouble(q("abc"))); }, num(0.0)},
        {"toDouble(\"1e\")", [=] { return num(toDouble(q("1e"))); }, num(1.0)},
        {"toDouble(\"1e999\")", [=] { return num(std::isinf(toDouble(q("1e999")))); }, "1"},
        {"toDouble(\"1e-999\")", [=] { return num(toDouble(q("1e-999"))); }, num(0.0)},
        {"toFloat(\"0.1\")", [=] { return num(toFloat(q("0.1")) == 0.1f); }, "1"},
        {"toFloat(\"1e39\")", [=] { return num(std::isinf(toFloat(q("1e39")))); }, "1"},
        {"isNumber(\"\")", [=] { return num(isNumber(q(""))); }, "1"},
        {"isNumber(\"0123\")", [=] { return num(isNumber(q("0123"))); }, "1"},
        {"isNumber(\"-1\")", [=] { return num(isNumber(q("-1"))); }, "0"},
        {"isNumber(\"1.0\")", [=] { return num(isNumber(q("1.0"))); }, "0"},
        {"isIdentifier(\"\")", [=] { return num(isIdentifier(q(""))); }, "0"},
        {"isIdentifier(\"_a1\")", [=] { return num(isIdentifier(q("_a1"))); }, "1"},
        {"isIdentifier(\"1a\")", [=] { return num(isIdentifier(q("1a"))); }, "0"},
        {"isIdentifier(\"a-b\")", [=] { return num(isIdentifier(q("a-b"))); }, "0"},
        {"isDottedName(\"a.b_1.c\")", [=] { return num(isDottedName(q("a.b_1.c"))); }, "1"},
        {"isDottedName(\"a.\")", [=] { return num(isDottedName(q("a."))); }, "0"},
        {"isDottedName(\"a..b\")", [=] { return num(isDottedName(q("a..b"))); }, "0"},
        {"isDottedName(\"x\")", [=] { return num(isDottedName(q("x"))); }, "1"},
        {"shortest6(3)", [] { return formatShortest6(3.0); }, "3"},
        {"shortest6(0.5)", [] { return formatShortest6(0.5); }, "0.5"},
        {"shortest6(0.1f)", [] { return formatShortest6(0.1f); }, "0.1"},
        {"shortest6(-1.25)", [] { return formatShortest6(-1.25); }, "-1.25"},
        {"shortest6(123456.7)", [] { return formatShortest6(123456.7); }, "123457"},
        {"shortest6(1234567)", [] { return formatShortest6(1234567.0); }, "1.23457e+06"},
        {"shortest6(0.0001)", [] { return formatShortest6(0.0001); }, "0.0001"},
        {"shortest6(0.00001)", [] { return formatShortest6(0.00001); }, "1e-05"},
        {"shortest6(16777216)", [] { return formatShortest6(16777216.0); }, "1.67772e+07"},
        {"shortest6(0.707f)", [] { return formatShortest6(0.707f); }, "0.707"},
        {"shortest6(-0)", [] { return formatShortest6(-0.0); }, "-0"},
        // The longest texts there are: thirteen characters.
        {"shortest6(-1.2345678e-308)", [] { return formatShortest6(-1.2345678e-308); }, "-1.23457e-308"},
        {"shortest6(-denormal min)", [] { return formatShortest6(-std::numeric_limits<double>::denorm_min()); },
         "-4.94066e-324"},
        {"shortest6(inf)", [] { return formatShortest6(std::numeric_limits<double>::infinity()); }, "inf"},
        {"shortest6(-inf)", [] { return formatShortest6(-std::numeric_limits<double>::infinity()); }, "-inf"},
        {"shortest6(nan)", [] { return formatShortest6(-std::numeric_limits<double>::quiet_NaN()); }, "nan"},
        {"codeToString(zero)", [] { return u8(codeToString(SCode())); }, "{00000000-0000-0000-0000-000000000000}"},
        {"codeToString", [] {
             // The eight bytes are split two and six: 8A 0B makes the fourth group and 01 to FF
             // the last, in array order.
             const uint8_t b[8] = {0x8A, 0x0B, 0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF};
             return u8(codeToString(SCode(static_cast<int32_t>(0xDEADBEEF), 0x1234, 0xABCD, b)));
         },
         "{DEADBEEF-1234-ABCD-8A0B-01020304FEFF}"},
    };
}

// The table is built anew on each call, in the locale then in force. Expected texts made by
// std::to_string from a double follow that locale, so a table kept from the first run would hold
// "1000.000000" where the second run produces "1000,000000".
void runTable()
{
    for (const Case& c : table())
        EXPECT_EQ(c.run(), c.expected) << c.name;
}

} // namespace

TEST(NumberFormat, TableInTheCLocale) { runTable(); }

TEST(NumberFormat, TableInADecimalCommaLocale)
{
    testsupport::DecimalCommaScope comma;
    // An assertion, because running the table without the comma in force would only repeat the
    // previous test.
    ASSERT_TRUE(comma.active()) << testsupport::decimalCommaMissing;
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5"); // the switch is in force for the C library
    runTable();
}

// The C library's "%.6g" in the C locale is the reference of the shortest
// six-digit form, over magnitudes from 1e-300 to 1e300 and the float values
// GLSL text takes.
TEST(NumberFormat, Shortest6MatchesTheCLibrarysG)
{
    // The hand-picked values sit where rounding changes the form: 999999.4 gives "999999", but
    // 999999.5 rounds up to seven digits and becomes "1e+06". The pair just below 0.0001 tests the
    // lower switch, where rounding up turns 9.99999e-05 into 0.0001.
    std::vector<double> values = {0.0, 1.0, 2.5, 1.0 / 3.0, 999999.4, 999999.5, 0.000099999949, 0.00009999995,
                                  65536.0, 16777216.0, 3.4028234663852886e38, 1.1754943508222875e-38};
    // A step of 7 from -300 ends at 295, so two-digit and three-digit exponents of both signs
    // occur.
    for (int e = -300; e <= 300; e += 7)
        values.push_back(1.2345678 * std::pow(10.0, e));
    // Floats from -1.3 to about 1.43, widened to double. They carry digits beyond the sixth that
    // the short form has to round away.
    for (int i = 0; i < 200; ++i)
        values.push_back(static_cast<float>(i) * 0.0137f - 1.3f);
    char reference[64];
    for (double v : values) {
        // Flipping the sign of the leading 0.0 also puts negative zero through the comparison,
        // where both sides must say "-0".
        for (double signed_ : {v, -v}) {
            std::snprintf(reference, sizeof reference, "%.6g", signed_);
            EXPECT_EQ(formatShortest6(signed_), reference) << signed_;
        }
    }
}

// A pattern is used when it holds a single int conversion, with flags, width, precision or an l
// allowed; "%%" beside it prints one percent sign. Without such a conversion the pattern comes
// back as written, so "%%" alone stays two signs. A star, a second conversion, a stray percent
// sign or a width of 99999 also has it returned untouched.
TEST(NumberFormat, FormatTakesExactlyOneIntConversion)
{
    struct FormatCase {
        const char* format;
        int value;
        const char* expected;
    };
    const FormatCase cases[] = {
        {"%i", -5, "-5"},
        {"n=%d;", 42, "n=42;"},
        {"%05d", -42, "-0042"},
        {"%-5d|", 7, "7    |"},
        {"%+d", 3, "+3"},
        {"% d", 3, " 3"},
        {"%.3d", 7, "007"},
        {"%.0d", 0, ""},
        {"%x", 255, "ff"},
        {"%#X", 255, "0XFF"},
        {"%08X", -1, "FFFFFFFF"},
        {"%o", 8, "10"},
        {"%#o", 8, "010"},
        {"%u", -1, "4294967295"},
        {"%ld", 9, "9"},
        {"100%% %i", 1, "100% 1"},
        // Anything else comes back unchanged.
        {"%s", 1, "%s"},
        {"%f", 1, "%f"},
        {"%n", 1, "%n"},
        {"%d %d", 1, "%d %d"},
        {"no conversion", 1, "no conversion"},
        {"%%", 1, "%%"},
        {"%*d", 1, "%*d"},
        {"%", 1, "%"},
        {"%5", 1, "%5"},
        {"%99999d", 1, "%99999d"},
        {"%'d", 1000, "%'d"},
        {"%lld%", 1, "%lld%"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(u8(format(q(c.format), c.value)), c.expected) << c.format;

    CQelString s(u"old");
    // The result replaces the old text instead of following it.
    formatInPlace(s, q("[%3i]"), 5);
    EXPECT_EQ(u8(s), "[  5]");
    // A long result is cut at 79 units.
    EXPECT_EQ(format(q("%500d"), 1).length(), 79);
}

TEST(NumberFormat, ReadableFloatsDropTrailingZeros)
{
    // Values are rounded first and trailing zeros dropped after: 0.015625 at three decimals gives
    // "0.016", and 440.000 loses its zeros and its point. A value that rounds to zero loses its
    // minus sign, so -0.0001 gives "0". A decimal count of -1 acts like 0, turning 2.6 into "3".
    const struct {
        float value;
        int decimals;
        const char* text;
    } cases[] = {{440.0f, 3, "440"}, {1.5f, 3, "1.5"}, {0.015625f, 3, "0.016"}, {0.046875f, 2, "0.05"},
                 {-0.0001f, 3, "0"}, {-2.26f, 1, "-2.3"}, {1e7f, 3, "10000000"}, {0.0f, 0, "0"},
                 {2.6f, -1, "3"}};
    for (const auto& c : cases)
        EXPECT_EQ(u8(fromFloatReadable(c.value, c.decimals)), c.text) << c.value << " " << c.decimals;
    EXPECT_EQ(u8(fromFloatReadable(std::numeric_limits<float>::infinity(), 3)), "inf");
}

TEST(NumberFormat, IntToTextCutsToTheBuffer)
{
    char16_t buffer[4];
    // Four units hold three characters and the closing zero, so "-123" is cut to "-12". The return
    // value is 4 here, not the 3 characters kept, so it must not be taken as the length of the
    // text in the buffer.
    EXPECT_EQ(intToText(-123, buffer, 4), 4);
    EXPECT_EQ(std::u16string(buffer), u"-12");
    char16_t big[16];
    EXPECT_EQ(intToText(99, big, 16), 2);
    EXPECT_EQ(std::u16string(big), u"99");
    // With no room even for the closing zero the result is -1.
    EXPECT_EQ(intToText(1, buffer, 0), -1);
}

TEST(NumberFormat, IntUnitsMatchTheCLibrarysDecimals)
{
    // Every digit count and its edges, both signs, the int's ends, and a
    // stride through the whole range.
    std::vector<int> values{0, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    // The counter is a long long because the step after 1000000000 gives 10000000000, which an int
    // cannot hold. For p = 100 the inner list gives 99, 100, 101 and 199, so both sides of a
    // change in digit count are covered.
    for (long long p = 1; p <= 1000000000LL; p *= 10)
        for (long long v : {p - 1, p, p + 1, 2 * p - 1})
            if (v <= std::numeric_limits<int>::max()) {
                values.push_back(int(v));
                // Negating never yields the lowest int, which has no positive partner; that is why
                // it is listed by hand above.
                values.push_back(int(-v));
            }
    // A long long again: the last step passes the largest int, and an int counter would overflow
    // instead of ending the loop.
    for (long long v = std::numeric_limits<int>::min(); v <= std::numeric_limits<int>::max(); v += 9876543)
        values.push_back(int(v));
    for (int v : values) {
        // The two extra units, filled with a mark, catch a writer that goes past kIntUnits.
        char16_t units[kIntUnits + 2];
        std::fill(std::begin(units), std::end(units), u'#');
        const int n = writeIntUnits(v, units);
        const std::string expected = std::to_string(v);
        // A wrong count ends the test here, since the next check reads n units from the array.
        ASSERT_EQ(n, int(expected.size())) << v;
        EXPECT_EQ(std::string(units, units + n), expected) << v;
        // The first unit past the limit must keep its mark, even for -2147483648 with its eleven
        // characters.
        EXPECT_EQ(units[kIntUnits], u'#') << v;
        CQelString s(u"n=");
        appendInt(s, v);
        EXPECT_EQ(u8(s), "n=" + expected);
    }
}

TEST(NumberFormat, HugeFloatsAndWidthsStayWithinTheBuffer)
{
    CQelString s;
    // In full, 1e300 with six decimals would need over 300 characters; the result is cut at 39.
    setDouble(s, 1e300);
    EXPECT_EQ(s.length(), 39);
    // A huge width and precision are cut at the same 39 characters, and so is the zero padding
    // below.
    setFloatFormatted(s, 1.0f, 1000000, 1000000);
    EXPECT_EQ(s.length(), 39);
    setFloat(s, std::numeric_limits<float>::infinity());
    EXPECT_EQ(u8(s), "inf");
    EXPECT_EQ(fromIntZeroPadded(1, 1000).length(), 39);
}
