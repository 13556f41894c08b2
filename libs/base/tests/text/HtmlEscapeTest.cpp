/*
 * Puts one table of UTF-8 text pairs through both the returning and the appending form of the HTML
 * escape, so the two forms must agree on the same cases.
 */
#include "text/HtmlEscape.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

#include <gtest/gtest.h>

TEST(HtmlEscape, EscapesTheFourMarkupCharactersAndNothingElse)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain text 'quoted'", "plain text 'quoted'"},
        {"a & b", "a &amp; b"},
        {"<callback id=\"7X0\">", "&lt;callback id=&quot;7X0&quot;&gt;"},
        {"&amp;", "&amp;amp;"},
        {"\xc3\xa4<\xe2\x82\xac>", "\xc3\xa4&lt;\xe2\x82\xac&gt;"},
        {"\"", "&quot;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(escapeHtml(fromUtf8(c.in))), c.out) << c.in;
        // Starting from one unit shows that appending keeps the text already there.
        CQelString appended(u"x");
        appendEscapedHtml(appended, fromUtf8(c.in));
        EXPECT_EQ(toUtf8(appended), std::string("x") + c.out) << c.in;
    }
}
