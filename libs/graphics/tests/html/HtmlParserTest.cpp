/*
 * Feeds short HTML texts to CHtmlParser and compares the resulting tree with an expected one,
 * mostly through describe, which writes a tree as one line of text. Tags and properties appear
 * there as plain ids, so 18 is a p and 10 a b. Resolvers come in at two moments: a parser built
 * with one sends font faces through it during the parse, while bitmaps are asked for later, when
 * the finished tree is resolved. The remaining tests hold single nodes beyond the life of their
 * root, parse from within a parse, and build a very deep tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "html/HtmlDocument.h"
#include "html/HtmlParser.h"
#include "html/HtmlSystem.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace {

// A tree as text: a tag is its id with its children in brackets, a text is
// quoted; properties show as {id:kind value}.
std::string describe(const CHtmlNode* node)
{
    // A node is taken to be a text or a tag; the code below reads the tag without a further check.
    if (const auto* text = dynamic_cast<const CHtmlText*>(node))
        return "'" + toUtf8(text->text) + "'";
    const auto* tag = dynamic_cast<const CHtmlTag*>(node);
    std::string out = std::to_string(tag->id);
    // Properties come in the order of the list, repeated ones included: colspan given as 2 and
    // then 3 shows {20:int 2}{20:int 3}. The first class that matches decides the kind, and
    // colours and sizes are cut to whole numbers.
    for (const auto& property : tag->properties) {
        out += "{" + std::to_string(property->id) + ":";
        if (auto* image = dynamic_cast<CHtmlImageNameProperty*>(property.get()))
            out += "img " + toUtf8(image->text);
        else if (auto* s = dynamic_cast<CHtmlStringProperty*>(property.get()))
            out += "str " + toUtf8(s->text);
        else if (auto* i = dynamic_cast<CHtmlIntProperty*>(property.get()))
            out += "int " + std::to_string(i->value);
        else if (auto* c = dynamic_cast<CHtmlColorProperty*>(property.get()))
            out += "rgb " + std::to_string(int(c->colour.x * 255)) + "," + std::to_string(int(c->colour.y * 255)) +
                   "," + std::to_string(int(c->colour.z * 255));
        else if (auto* z = dynamic_cast<CHtmlSizeProperty*>(property.get()))
            out += "size " + std::to_string(int(z->value)) + "u" + std::to_string(z->unit);
        else if (auto* e = dynamic_cast<CHtmlEnumProperty*>(property.get()))
            out += "enum " + toUtf8(e->text) + "=" + std::to_string(e->value);
        out += "}";
    }
    // A tag without children gets no brackets, so a lone br is "3" and not "3[]".
    if (!tag->children.empty()) {
        out += "[";
        for (size_t k = 0; k < tag->children.size(); ++k)
            out += (k ? " " : "") + describe(tag->children[k].get());
        out += "]";
    }
    return out;
}

// Gives each text a parser of its own. The count of 1 is checked while that parser still lives:
// the caller is the sole owner of the root, and the parser keeps no hold on it.
std::string parsed(const std::string& text)
{
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    qel_refptr<CHtmlTag> root = parser->parse(fromUtf8(text));
    EXPECT_EQ(root->getRefCount(), 1);
    return describe(root.get());
}

TEST(HtmlParser, ForgivingParseKeepsWhatItReadUntilTheFirstFault)
{
    // An end tag closes the innermost open tag whatever its name, and with nothing open it ends
    // the parse. In the xyz case the unknown start tag is dropped, "</xyz>" closes the p, "three"
    // lands in the root, and "</p>" then stops before "four". Faults inside a tag differ in what
    // remains: "<b" leaves nothing, while a bad attribute value leaves the tag with what was read
    // before it. An unquoted value is no fault; the attribute is lost and the parse goes on.
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"", "0"},
        {"   ", "0"},
        {"Hello", "0['Hello']"},
        {"  a  b  ", "0['a  b']"},
        {"a\tb", "0['a\tb']"},
        {"a <b>bold</b> c", "0['a' 10['bold'] 'c']"},
        {"<B>x</B>", "0[10['x']]"},
        {"<p>one<xyz>two</xyz>three</p>four", "0[18['one' 'two'] 'three']"},
        {"<b><i>x</b>y</i>z", "0[10[11['x'] 'y'] 'z']"},
        {"<br>x", "0[3 'x']"},
        {"<br></br>x", "0[3]"},
        {"a</p>b", "0['a']"},
        {"a<br/>b", "0['a']"},
        {"a<!-- c -->b", "0['a']"},
        {"<font color=\"red\" size=\"+1\">t</font>", "0[4{5:rgb 255,0,0}{4:size 1u4}['t']]"},
        {"<td nowrap>x</td>", "0[55{18:str }['x']]"},
        {"<img src=\"pic.png\" width=\"32\">after", "0[62{22:img pic.png}{8:size 32u4} 'after']"},
        {"<p align=center>x</p>", "0[18['x']]"},
        {"<p align=\"Center\" style=\"x\">x</p>", "0[18{0:enum Center=2}['x']]"},
        {"<b", "0"},
        {"<b foo=\"runs to the end", "0[10]"},
        {"<div><a href=\"u\">link</a>after</div>z", "0[9['link'] 'after']"},
        {"x &amp; y", "0['x &amp; y']"},
        {"<p align='x'>y</p>", "0[18]"},
        {"<p id=\"a\nb\">y</p>", "0[18]"},
        {"<p id=\"a\tb\">y</p>", "0[18]"},
        {"<p id=\"", "0[18]"},
        {"<td colspan=\"2\" colspan=\"3\" rowspan=\"x\">", "0[55{20:int 2}{20:int 3}{19:int 0}]"},
        {"<ol type=\"A\" compact>", "0[26{1:enum A=11}{1:str }]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.text), c.tree) << c.text;
}

TEST(HtmlParser, LexerHasExactlyFourWhiteSpaceCharacters)
{
    // Bell, carriage return, line feed and space are stripped around the x. The tab is not one of
    // them, so it cannot be skipped before the tag name, and the lexer fails right after the
    // opening token.
    CHtmlLexer lexer(fromUtf8("\a\r\n x \a<\tb>"));
    ASSERT_TRUE(lexer.next());
    EXPECT_EQ(lexer.getType(), HtmlTokenText);
    EXPECT_EQ(toUtf8(lexer.getText()), "x");
    ASSERT_TRUE(lexer.next());
    EXPECT_EQ(lexer.getType(), HtmlTokenOpen);
    EXPECT_FALSE(lexer.next());
    EXPECT_EQ(lexer.getType(), HtmlTokenError);
    // The error stays: asking again neither moves on nor changes the type.
    EXPECT_FALSE(lexer.advance());
    EXPECT_EQ(lexer.getType(), HtmlTokenError);
}

// Writes down the bitmap names in the order they are asked for, repeats included, and answers null
// so that no tag gets a bitmap to hold.
class CountingResolver : public CHtmlDocResolver {
public:
    CBitmapReference* resolveBitmap(const CQelString& name) override
    {
        asked.push_back(toUtf8(name));
        return nullptr;
    }
    // The prefix makes it visible in a result whether a name went through this method.
    CQelString resolvePath(const CQelString& name) override { return CQelString(u"fonts/") + name; }
    std::vector<std::string> asked;
};

TEST(HtmlTree, AccessorsCheckThePropertyClass)
{
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    qel_refptr<CHtmlTag> root =
        parser->parse(fromUtf8("<table>x<tr colspan=\"4\">a</tr><tr>b</tr></table><ul compact type=\"disc\">"));
    // The tags found here are bare pointers into the tree and are good only while root holds it.
    CHtmlTag* table = root->findChildTag(52);
    ASSERT_NE(table, nullptr);
    CHtmlTag* row = table->findChildTag(53);
    ASSERT_NE(row, nullptr);
    // The table's first child is the text "x", so the search has to step over a text node, and it
    // returns the first of the two rows.
    EXPECT_EQ(row, table->children[1].get());
    // The first row has a colspan, id 20, of 4; id 19 is absent, so the given default of 1 comes
    // back.
    EXPECT_EQ(row->getIntProperty(20, 1), 4);
    EXPECT_EQ(row->getIntProperty(19, 1), 1);
    CHtmlTag* list = root->findChildTag(16);
    ASSERT_NE(list, nullptr);
    // "compact" comes first under the shared id 1: neither an int nor an enum.
    EXPECT_EQ(list->getIntProperty(1, 7), 7);
    // The lookup stops at the first property with the id and then checks its class. The enum from
    // type="disc" stands second under id 1 and is therefore not found.
    EXPECT_EQ(findTypedProperty<CHtmlEnumProperty>(list, 1), nullptr);
    EXPECT_NE(findTypedProperty<CHtmlStringProperty>(list, 1), nullptr);
    EXPECT_EQ(root->findChildTag(99), nullptr);

    const struct {
        const char16_t* value;
        int32_t style;
    } styles[] = {{u"solid", 3}, {u"outset", 8}, {u"dotted", 1}, {u"none", 0}};
    for (const auto& s : styles) {
        // The property takes the word together with the number looked up for it, as two separate
        // arguments; getBorderStyle then gives the style number of the table above.
        CHtmlEnumProperty property(58, CQelString(s.value), CHtmlSystem::get()->findValue(CQelString(s.value)));
        EXPECT_EQ(property.getBorderStyle(), s.style);
    }
}

TEST(HtmlTree, ResolvePassVisitsChildrenFirstAndAsksOnce)
{
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    qel_refptr<CHtmlTag> root =
        parser->parse(fromUtf8("<body background=\"back.png\"><img src=\"a.png\"><p><img src=\"b.png\"></p></body>"));
    std::vector<CBitmapReference*> list;
    // With no resolver the list still gets an entry for each of the three bitmaps.
    root->resolveInto(list, nullptr);
    EXPECT_EQ(list.size(), 3u);

    qel_refptr<CountingResolver> resolver = new CountingResolver();
    // Emptied so that the list checked below can hold entries of the second pass alone.
    list.clear();
    root->resolveInto(list, resolver.get());
    // The body's background stands first in the text but is asked for last, after the images of
    // its children.
    EXPECT_EQ(resolver->asked, (std::vector<std::string>{"a.png", "b.png", "back.png"}));
    EXPECT_EQ(list, (std::vector<CBitmapReference*>{nullptr, nullptr, nullptr}));
    // A null answer is asked again, a held bitmap is not: nothing is held here.
    root->resolve(CQelString(), resolver.get());
    // Three names from the pass before and the same three again.
    EXPECT_EQ(resolver->asked.size(), 6u);
}

TEST(HtmlTree, FontNamesWithTheTtfExtensionGoThroughThePath)
{
    qel_refptr<CountingResolver> resolver = new CountingResolver();
    // Two spellings of the extension count, all small and all capital letters. "x.Ttf" is neither,
    // so it is returned as a plain face name, just as "Arial" is.
    const struct {
        const char16_t* name;
        const char* face;
    } cases[] = {{u"arial.ttf", "fonts/arial.ttf"},
                 {u"ARIAL.TTF", "fonts/ARIAL.TTF"},
                 {u"Arial", "Arial"},
                 {u"x.Ttf", "x.Ttf"}};
    for (const auto& c : cases)
        EXPECT_EQ(toUtf8(resolver->resolveFont(CQelString(c.name))), c.face);

    // A parser given a resolver settles the face during the parse: the property already holds the
    // path when the tree is returned.
    qel_refptr<CHtmlParser> parser = new CHtmlParser(resolver.get());
    qel_refptr<CHtmlTag> root = parser->parse(fromUtf8("<font face=\"dejavu.ttf\">x</font>"));
    EXPECT_EQ(describe(root.get()), "0[4{6:str fonts/dejavu.ttf}['x']]");
}

// Parses a document from within a parse: the face names of the outer page
// are resolved through a page of their own, kept by the resolver.
class ParsingResolver : public CHtmlDocResolver {
public:
    CBitmapReference* resolveBitmap(const CQelString&) override { return nullptr; }
    CQelString resolvePath(const CQelString& name) override
    {
        // This runs in the middle of the outer parse, so two parsers are at work at once and must
        // not share state that one of them could spoil.
        qel_refptr<CHtmlParser> parser = new CHtmlParser();
        pages.emplace_back(parser->parse(CQelString(u"<b>") + name + CQelString(u"</b>")));
        // The name goes back unchanged, so the outer tree shows it as written while the inner page
        // holds it as bold text.
        return name;
    }
    std::vector<qel_refptr<CHtmlTag>> pages;
};

TEST(HtmlTree, NodesHeldAloneOutliveTheirDocument)
{
    // Long enough for the nodes to spread over many blocks of memory, with a
    // list of children too long for one of them.
    std::string text = "<body>";
    for (int k = 0; k < 3000; ++k)
        text += "<p align=\"center\">text " + std::to_string(k) + " <font color=\"#102030\">x</font></p>";
    text += "<ul>";
    for (int k = 0; k < 2000; ++k)
        text += "<li>" + std::to_string(k) + "</li>";
    text += "</ul></body>";
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    qel_refptr<CHtmlTag> root = parser->parse(fromUtf8(text));
    CHtmlTag* body = root->findChildTag(2);
    ASSERT_NE(body, nullptr);
    // The 3000 paragraphs take the places 0 to 2999 and the list comes after them at 3000.
    ASSERT_EQ(body->children.size(), 3001u);
    // These references have to be taken before the root is let go: a paragraph at the start, one
    // from the middle, the long list, and a single property without its tag.
    qel_refptr<CHtmlTag> first = body->children[0]->asTag();
    qel_refptr<CHtmlNode> middle = body->children[1500];
    qel_refptr<CHtmlTag> list = body->children[3000]->asTag();
    qel_refptr<CHtmlProperty> colour = middle->asTag()->findChildTag(4)->properties[0];
    // From here on the bare pointer body must not be used.
    root.release();

    // What a holder keeps reads as parsed, also after another parse.
    qel_refptr<CHtmlTag> other = parser->parse(fromUtf8(text));
    other.release();
    // The colour #102030 reads as 16,32,48.
    EXPECT_EQ(describe(first.get()), "18{0:enum center=2}['text 0' 4{5:rgb 16,32,48}['x']]");
    EXPECT_EQ(describe(middle.get()), "18{0:enum center=2}['text 1500' 4{5:rgb 16,32,48}['x']]");
    ASSERT_EQ(list->children.size(), 2000u);
    EXPECT_EQ(describe(list->children[1999].get()), "17['1999']");
    EXPECT_EQ(colour->id, 5);
    // A held tree grows as any other, with nodes made outside a parse.
    first->children.emplace_back(new CHtmlText(CQelString(u"added")));
    // Empties a list filled by the parse and asks for its storage to be given back before a node
    // made with plain new goes in, so the change from one kind of memory to the other is covered.
    list->children.clear();
    list->children.shrink_to_fit();
    list->children.emplace_back(new CHtmlTag(17));
    EXPECT_EQ(describe(first.get()), "18{0:enum center=2}['text 0' 4{5:rgb 16,32,48}['x'] 'added']");
    EXPECT_EQ(describe(list.get()), "16[17]");
}

TEST(HtmlTree, AParseWithinAParseKeepsBothTrees)
{
    qel_refptr<ParsingResolver> resolver = new ParsingResolver();
    qel_refptr<CHtmlParser> parser = new CHtmlParser(resolver.get());
    qel_refptr<CHtmlTag> root =
        parser->parse(fromUtf8("<font face=\"one.ttf\">a</font><p>b</p><font face=\"two.ttf\">c</font>"));
    // The paragraph between the two fonts shows that the outer parse takes up its place again
    // after the inner one.
    EXPECT_EQ(describe(root.get()), "0[4{6:str one.ttf}['a'] 18['b'] 4{6:str two.ttf}['c']]");
    ASSERT_EQ(resolver->pages.size(), 2u);
    // The inner pages belong to the resolver, so they must still read the same once the outer tree
    // is gone.
    root.release();
    EXPECT_EQ(describe(resolver->pages[0].get()), "0[10['one.ttf']]");
    EXPECT_EQ(describe(resolver->pages[1].get()), "0[10['two.ttf']]");
}

TEST(HtmlParser, DeepNestingParsesAndReleasesInLinearTime)
{
    std::string text;
    const int depth = 1000000;
    // Three characters for each "<b>", with room left for the final word.
    text.reserve(depth * 3 + 8);
    for (int k = 0; k < depth; ++k)
        text += "<b>";
    text += "deep";
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    qel_refptr<CHtmlTag> root = parser->parse(fromUtf8(text));
    int levels = 0;
    const CHtmlTag* tag = root.get();
    // Walks down in a loop, since a call for each level would need a million stack frames. It
    // stops at the innermost b, whose first child is a text; the root itself is not counted.
    while (!tag->children.empty() && dynamic_cast<const CHtmlTag*>(tag->children[0].get())) {
        tag = static_cast<const CHtmlTag*>(tag->children[0].get());
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    // describe calls itself for children, so it is given the innermost tag and not the root.
    EXPECT_EQ(describe(tag), "10['deep']");
    std::vector<CBitmapReference*> list;
    // The resolve pass has to get through the full depth as well; the tree has no bitmaps, so the
    // list stays empty.
    root->resolveInto(list, nullptr);
    EXPECT_TRUE(list.empty());
    // Letting go of the root here makes the freeing of the deep tree a step of the test. No time
    // is measured; work that grew with the square of the depth would show as a run that hardly
    // ends.
    root.release();
}

} // namespace
