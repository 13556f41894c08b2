/*
 * Checks how the HTML dialect reads colours, sizes and names, mostly by running tables of input
 * text against expected results. Colour and size texts go through free parsing functions, while
 * tag, attribute and value names are looked up in the shared CHtmlSystem. Malformed or unknown
 * input is part of the tables, so the fallback results are as binding as the regular ones.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "html/HtmlSystem.h"
#include "text/NumberFormat.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace {

// Expected channels are fractions of 255 and may exceed 1, as parsing does not clamp: rgb(510,0,0)
// gives 510 / 255 = 2.
struct ColourCase {
    const char* text;
    float r, g, b;
};

TEST(HtmlVocabulary, ColoursFollowTheSyntaxRulesInOrder)
{
    // The fallback depends on the form of the text. A bad "#" value or an unknown word gives
    // black, while empty text and an "rgb(" that lacks a value or its closing bracket give white.
    // "rgb 1,2,3" has no bracket, so it ends up black like an unknown word.
    const ColourCase cases[] = {
        {"#FF0000", 1, 0, 0},
        {"#ff0000", 1, 0, 0},
        {"#f00", 1, 0, 0},
        {"#00ff80", 0, 1, 128.0f / 255},
        {"#zz0000", 0, 0, 0},
        {"#ff00", 0, 0, 0},
        {"#", 0, 0, 0},
        {"", 1, 1, 1},
        {"rgb(255,0,0)", 1, 0, 0},
        {"rgb( 0 , 128 , 255 )", 0, 128.0f / 255, 1},
        {"rgb(100%,50%,0%)", 1, 0.5f, 0},
        {"rgb(510,0,0)", 2, 0, 0},
        {"rgb(255,0)", 1, 1, 1},
        {"rgb(1,2,3", 1, 1, 1},
        {"rgb 1,2,3", 0, 0, 0},
        {"Red", 1, 0, 0},
        {"grey", 0, 0, 0},
        {"orange", 1, 165.0f / 255, 0},
        {"silver", 192.0f / 255, 192.0f / 255, 192.0f / 255},
    };
    for (const ColourCase& c : cases) {
        const CVector3 colour = parseHtmlColor(fromUtf8(c.text));
        EXPECT_FLOAT_EQ(colour.x, c.r) << c.text;
        EXPECT_FLOAT_EQ(colour.y, c.g) << c.text;
        EXPECT_FLOAT_EQ(colour.z, c.b) << c.text;
    }
}

TEST(HtmlVocabulary, SizesCarryTheirUnit)
{
    // Percentages become fractions and physical units become centimetres, so 72pt, 6pc and 1in all
    // give 2.54. A number without a unit counts as pixels.
    const struct {
        const char* text;
        float value;
        int32_t unit;
    } cases[] = {
        {"50%", 0.5f, HtmlUnitPercent}, {"12", 12, HtmlUnitPixel},     {"3cm", 3, HtmlUnitCentimetre},
        {"1in", 2.54f, HtmlUnitCentimetre}, {"72pt", 2.54f, HtmlUnitCentimetre}, {"6pc", 2.54f, HtmlUnitCentimetre},
        {"10mm", 1, HtmlUnitCentimetre}, {"2em", 2, HtmlUnitEm},        {"1.5ex", 1.5f, HtmlUnitEx},
        {"100px", 100, HtmlUnitPixel},  {"10PX", 10, HtmlUnitPixel},    {"", 0, HtmlUnitPixel},
        {"+1", 1, HtmlUnitPixel},
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a parser that leaves the unit unset fails.
        int32_t unit = -1;
        EXPECT_FLOAT_EQ(parseHtmlSize(fromUtf8(c.text), &unit), c.value) << c.text;
        EXPECT_EQ(unit, c.unit) << c.text;
    }
    // The number reads as the number conversion reads it, plain digits or not.
    for (const char* number : {"0", "007", "14", "999999999999999", "9999999999999999", "12345678901234567890",
                               "1.5", " 5", "5 ", "-3", "1e3", "0x10", "x", "."}) {
        for (const char* unit : {"", "px", "%", "cm"}) {
            int32_t parsed = -1;
            const std::string text = std::string(number) + unit;
            const double value = toDouble(fromUtf8(number));
            // Compared exactly, so a percentage has to be narrowed to float before it is divided:
            // "14%" is 14.0f / 100.0f.
            EXPECT_EQ(parseHtmlSize(fromUtf8(text), &parsed),
                      *unit == '%' ? static_cast<float>(value) / 100.0f : static_cast<float>(value))
                << text;
        }
    }
    // A percentage is taken of the second argument, 0.5 * 255 = 127.5; a plain number ignores it.
    EXPECT_FLOAT_EQ(parseColorComponent(CQelString(u"50%"), 255.0f), 127.5f);
    EXPECT_FLOAT_EQ(parseColorComponent(CQelString(u" 7"), 255.0f), 7.0f);
}

TEST(HtmlVocabulary, NamesMatchWithoutCaseExceptTheNumberingValues)
{
    CHtmlSystem* html = CHtmlSystem::get();
    int32_t id = -1;
    bool content = false;
    CQelString canonical;
    // The canonical name comes back in lower case whatever the case asked for. Outputs the caller
    // does not need may be null, as the calls below show.
    ASSERT_TRUE(html->findTag(CQelString(u"TABLE"), &canonical, &id, &content));
    EXPECT_EQ(id, 52);
    EXPECT_TRUE(content);
    EXPECT_EQ(canonical, CQelString(u"table"));
    ASSERT_TRUE(html->findTag(CQelString(u"Img"), nullptr, &id, &content));
    EXPECT_EQ(id, 62);
    EXPECT_FALSE(content);
    ASSERT_TRUE(html->findTag(CQelString(u"tt"), nullptr, &id, nullptr));
    EXPECT_EQ(id, 6);
    EXPECT_FALSE(html->findTag(CQelString(u"th"), nullptr, &id, &content));

    int32_t kind = -1;
    ASSERT_TRUE(html->findAttribute(CQelString(u"ALIGN"), nullptr, &kind, &id));
    EXPECT_EQ(kind, HtmlKindEnumerated);
    EXPECT_EQ(id, 0);
    ASSERT_TRUE(html->findAttribute(CQelString(u"compact"), nullptr, &kind, &id));
    EXPECT_EQ(kind, HtmlKindString);
    EXPECT_EQ(id, 1);
    ASSERT_TRUE(html->findAttribute(CQelString(u"style"), nullptr, &kind, &id));
    EXPECT_EQ(kind, HtmlKindStyleSheet);

    // Case separates "a" from "A" and "i" from "I", while "Justify" and "OUTSET" match regardless
    // of it. An unknown name gives 0.
    const struct {
        const char16_t* name;
        int32_t id;
    } values[] = {{u"Justify", 4}, {u"sideways", 0}, {u"a", 10},     {u"A", 11},     {u"i", 12},
                  {u"I", 13},      {u"OUTSET", 39},  {u"left", 1},   {u"Number", 31}};
    for (const auto& v : values)
        EXPECT_EQ(html->findValue(CQelString(v.name)), v.id) << toUtf8(CQelString(v.name));
}

} // namespace
