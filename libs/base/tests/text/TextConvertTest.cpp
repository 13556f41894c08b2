/*
 * Tests the conversions between UTF-8, UTF-16, UTF-32 and Windows-1252 against fixed tables, then
 * against generated byte strings. Byte strings are written as hex in the tables and turned back
 * into hex for comparison, so that a mismatch can be read in the test output. Well-formed input
 * has to survive a round trip unchanged, while ill-formed input has to become U+FFFD, or a
 * question mark in Windows-1252, without losing the text around it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/QelString.h"
#include "text/TextConvert.h"

namespace {

// Reads two digits per byte; a single digit left at the end is ignored. Writing the bound as i + 1
// < size avoids the unsigned wrap that size - 1 would give for an empty string.
std::string fromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        out += digits[(static_cast<uint8_t>(c) >> 4) & 0xF];
        out += digits[static_cast<uint8_t>(c) & 0xF];
    }
    return out;
}

} // namespace

// Expected bytes produced with Python's codecs (str.encode("utf-8") and
// bytes.decode("utf-8", "replace"), which replaces each maximal subpart) and
// checked against iconv for the valid rows.
TEST(TextConvert, Utf16ToUtf8MatchesPythonsCodec)
{
    // Each row is used in both directions and as valid input for the checker. The row starting at
    // U+007F holds the last and first code points around each change of encoded length, from one
    // byte up to four. The last row passes its length because a string built from the bare pointer
    // would end at the leading zero.
    struct Case {
        std::u16string utf16;
        const char* utf8Hex;
    } cases[] = {
        {u"", ""},
        {u"abc", "616263"},
        {u"a\u00e9\u20ac\U0001F600", "61c3a9e282acf09f9880"},
        {u"\u00c4\u00d6\u00dc\u00df", "c384c396c39cc39f"},
        {u"\u65e5\u672c\u8a9e", "e697a5e69cace8aa9e"},
        {u"\u007f\u0080\u07ff\u0800\uffff\U00010000\U0010FFFF", "7fc280dfbfe0a080efbfbff0908080f48fbfbf"},
        {std::u16string(u"\0x", 2), "0078"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toHex(utf16ToUtf8(c.utf16)), c.utf8Hex);
        EXPECT_EQ(utf8ToUtf16(fromHex(c.utf8Hex)), c.utf16) << c.utf8Hex;
        EXPECT_TRUE(isValidUtf8(fromHex(c.utf8Hex))) << c.utf8Hex;
    }
}

TEST(TextConvert, IllFormedUtf8BecomesOneReplacementPerMaximalSubpart)
{
    // A maximal subpart is the longest piece that could still begin a valid sequence. In
    // 61f18080e180c262806380bf64, the pieces f18080, e180 and c2 give one replacement each, then
    // b, one for the stray 80, c, one each for 80 and bf, and d. In e080af the 80 may not follow
    // e0, so all three bytes are replaced separately.
    struct Case {
        const char* bytesHex;
        std::u16string expected;
    } cases[] = {
        {"80", u"\uFFFD"},
        {"c0af", u"\uFFFD\uFFFD"},                  // overlong
        {"c1bf", u"\uFFFD\uFFFD"},                  // overlong
        {"e080af", u"\uFFFD\uFFFD\uFFFD"},          // overlong three-byte form
        {"eda080", u"\uFFFD\uFFFD\uFFFD"},          // encoded surrogate
        {"f4908080", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"f580", u"\uFFFD\uFFFD"},
        {"ff", u"\uFFFD"},
        {"e282", u"\uFFFD"},     // truncated at the end
        {"f09f98", u"\uFFFD"},   // truncated at the end
        {"61e28262", u"a\uFFFDb"},
        {"f09f9841", u"\uFFFDA"},
        {"e180e2f09192f1bf41", u"\uFFFD\uFFFD\uFFFD\uFFFDA"},
        {"61f18080e180c262806380bf64", u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"c2", u"\uFFFD"},
        {"dfc0", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToUtf16(fromHex(c.bytesHex)), c.expected) << c.bytesHex;
        EXPECT_FALSE(isValidUtf8(fromHex(c.bytesHex))) << c.bytesHex;
    }
}

TEST(TextConvert, UnpairedSurrogatesEncodeAsReplacement)
{
    // The literal is split in two because a hex escape takes in every hex digit that follows, and
    // the letter a is one.
    EXPECT_EQ(toHex(utf16ToUtf8(u"\xD800" u"a")), "efbfbd61");
    EXPECT_EQ(toHex(utf16ToUtf8(u"a\xDC00")), "61efbfbd");
    EXPECT_EQ(toHex(utf16ToUtf8(u"\xDBFF")), "efbfbd");
    EXPECT_EQ(toHex(utf16ToUtf8(u"\xDC00\xD800")), "efbfbdefbfbd"); // reversed pair

    EXPECT_EQ(utf16ToUtf32(u"a\U0001F600\xD800z"), U"a\U0001F600\uFFFDz");
    EXPECT_EQ(utf32ToUtf16(U"a\U0001F600z"), u"a\U0001F600z");
    // The closing zero ends the string and is not converted, so three values give three units.
    const char32_t bad[] = {0xD800, 0x110000, 0x41, 0};
    EXPECT_EQ(utf32ToUtf16(bad), u"\uFFFD\uFFFDA");
}

// Random bytes never crash the decoder, always decode to something that
// encodes as valid UTF-8, and valid input round-trips unchanged.
TEST(TextConvert, ArbitraryBytesDecodeSafely)
{
    // The fixed start value makes every run test the same byte strings, so a failure can be
    // repeated. Each call returns 15 bits, 0 to 32767.
    uint32_t seed = 12345;
    auto next = [&]() {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFF;
    };
    // About half of the bytes come from this list. It favours lead and continuation bytes at the
    // edges of the UTF-8 ranges, so longer and nearly valid sequences turn up more often than with
    // evenly spread bytes.
    const uint8_t interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                   0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        // Lengths run from 0 to 11, so empty input is covered too.
        int n = static_cast<int>(next() % 12);
        for (int i = 0; i < n; ++i)
            bytes += static_cast<char>(next() % 2 ? interesting[next() % sizeof(interesting)] : next() & 0xFF);
        std::u16string decoded = utf8ToUtf16(bytes);
        std::string again = utf16ToUtf8(decoded);
        EXPECT_TRUE(isValidUtf8(again)) << toHex(bytes);
        // Only valid input can be compared with the result: a lone 0x80, for example, comes back
        // as the three bytes ef bf bd.
        if (isValidUtf8(bytes)) {
            EXPECT_EQ(again, bytes);
        }
    }
}

TEST(TextConvert, Windows1252UsesTheFixedTable)
{
    // Bytes 0x80..0x9F from Python's cp1252 codec; 0 marks the five bytes the
    // code page leaves undefined, which keep their C1 value.
    const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::u16string decoded = cp1252ToUtf16(all);
    // The size must be right before the loop below indexes the text. It also shows that the zero
    // byte at the start does not end the conversion.
    ASSERT_EQ(decoded.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        char16_t expected = static_cast<char16_t>(b);
        // Outside 0x80 to 0x9F a byte equals its code point. Inside, 0x80 becomes U+20AC, while
        // 0x81 has a 0 in the table and stays U+0081.
        if (b >= 0x80 && b < 0xA0 && high[b - 0x80] != 0)
            expected = high[b - 0x80];
        EXPECT_EQ(decoded[static_cast<size_t>(b)], expected) << b;
    }
    EXPECT_EQ(utf16ToCp1252(decoded), all); // every byte round-trips

    // From Python: "ÿ é".encode("cp1252") == ff20e9, "Ÿ€" -> 9f80.
    EXPECT_EQ(toHex(utf16ToCp1252(u"\u00ff \u00e9")), "ff20e9");
    EXPECT_EQ(toHex(utf16ToCp1252(u"\u0178\u20ac")), "9f80");
    // U+0100, the surrogate pair and the unpaired surrogate give one question mark each, so a pair
    // counts as one character and not as two units.
    EXPECT_EQ(utf16ToCp1252(u"a\u0100\U0001F600\xD800z"), "a???z");
}

TEST(TextConvert, QelStringHelpersKeepEveryUnit)
{
    CQelString s = fromUtf8("x\xC3\xA9");
    EXPECT_EQ(s.length(), 2);
    EXPECT_EQ(s.c_str()[1], u'\u00e9');
    s.append(u'\0');
    s.append(u'y');
    // The length of 5 is needed to keep the zero in the expected string: x, two bytes for the
    // accented letter, the zero and y.
    EXPECT_EQ(toUtf8(s), std::string("x\xC3\xA9\0y", 5));
    EXPECT_TRUE(fromUtf8(toUtf8(s)).equals(s));
    EXPECT_EQ(fromUtf8("").length(), 0);
}
