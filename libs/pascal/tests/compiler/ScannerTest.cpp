// The name table and the scanner operations of the syntax-tree nodes.
#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "compiler/BaseItem.h"
#include "compiler/NameTable.h"
#include "compiler/World.h"

using namespace pascaltest;

namespace {

// A node on a world whose text is the given one.
struct Scan {
    // The world is declared before the node because members are built in this order and the node's
    // constructor is given the world's address.
    CWorldItem world;
    CBaseItem node{nullptr, &world};
    MachineLog log{false};
    explicit Scan(const std::u16string& text) { world.setSourceText(CQelString(text.c_str(), false)); }
    // Use this only on a text that still holds a token: findNextToken gives -1 when nothing is
    // left, so the test of the blank text calls it directly.
    char16_t next() { return node.charAt(node.findNextToken()); }
};

} // namespace

// The table is one instance shared by the whole process, so the numbers of new names depend on
// what was interned earlier. That is why only keyword ids are compared with fixed values.
// "Integer" and "integerX" must not have been interned before this test, or they would bring their
// old ids along.
TEST(PascalNameTable, KeywordsKeepTheirIdsAndNewNamesCountOn)
{
    CNameTable* table = CNameTable::getInstance();
    EXPECT_EQ(table->intern(CQelString(u"integer")), 81);
    EXPECT_EQ(table->intern(CQelString(u"TClass")), 103);
    EXPECT_EQ(table->intern(CQelString(u"@SpecialVarTyp")), 84);
    // Read the count before the new name goes in: the next free id is 1000 plus this count. Names
    // are case-sensitive, so "Integer" gets an id of its own beside the keyword "integer" with 81.
    const int32_t count = table->getCount();
    const int32_t id = table->intern(CQelString(u"Integer"));
    EXPECT_GE(id, 1103);
    EXPECT_EQ(id, 1000 + count);
    EXPECT_EQ(table->intern(CQelString(u"Integer")), id);
    EXPECT_EQ(table->intern(CQelString(u"integerX")), 1000 + count + 1);
    EXPECT_EQ(toUtf8(table->getName(id)), "Integer");
    // Composing the keyword's name with "X" must lead to the entry made two lines above, not to a
    // second one.
    EXPECT_EQ(table->internComposed(kw::Integer, CQelString(u"X")), id + 1);
    EXPECT_EQ(table->internNarrow("begin"), kw::Begin);
}

TEST(PascalScanner, ReadIntegerForms)
{
    // A leading 0 selects octal, so "010" is 8; in "09" the 9 adds nothing to the value but is
    // still passed over, hence end 2. Hexadecimal digits fill all 32 bits, so "$FFFFFFFF" is -1,
    // while a decimal beyond the range stops at 2147483647.
    struct Case {
        std::u16string text;
        int32_t value;
        int32_t end;
    } cases[] = {
        {u"010", 8, 3}, {u"$10", 16, 3}, {u" -5;", -5, 3}, {u"09", 0, 2}, {u"$FFFFFFFF", -1, 9},
        {u"2147483648", 2147483647, 10}, {u"$", 0, 1},
    };
    for (const Case& c : cases) {
        Scan s(c.text);
        EXPECT_EQ(s.node.readInteger(), c.value) << toUtf8(CQelString(c.text.c_str(), false));
        EXPECT_EQ(s.node.getPosition(), c.end);
    }
    // Zero alone does not tell a failure, since "$" gives it too. Here the message does, and the
    // position stays on the offending character.
    Scan bad(u"x");
    EXPECT_EQ(bad.node.readInteger(), 0);
    EXPECT_EQ(toUtf8(bad.world.m_lastErrorMessage), "Number expected. Set to zero.");
    EXPECT_EQ(bad.node.getPosition(), 0);
}

TEST(PascalScanner, CommentsBlanksAndSignificantCharacters)
{
    struct Case {
        std::u16string text;
        char16_t next;
    } cases[] = {
        {u"{ a *) x", u'x'},      // a brace comment closed by star-parenthesis
        {u"(* a } y", u'y'},      // and the other way round
        {u"(*) z", u'z'},         // the star of the opener closes already
        {u"{ open", u'{'},        // not closed: no comment
        {u"  // last", u'/'},     // a line comment without line feed
        {u"// a\n w", u'w'},
        {u"{// x} v", u'v'},      // a brace comment whose body starts with slashes
        {u"\u001f", 31},          // code 31 is significant
        {u"\u001e\t q", u'q'},    // codes up to 30 and TAB are blanks
    };
    for (const Case& c : cases) {
        Scan s(c.text);
        EXPECT_EQ(s.next(), c.next) << toUtf8(CQelString(c.text.c_str(), false));
    }
    // When only blanks and comments remain, the search fails without moving the position, even
    // though it has looked at the whole text.
    Scan empty(u"  { c }  ");
    EXPECT_EQ(empty.node.findNextToken(), -1);
    EXPECT_EQ(empty.node.skipBlanks(), -1);
    EXPECT_EQ(empty.node.getPosition(), 0);
}

TEST(PascalScanner, TabsBecomeBlanksWhenASourceIsMade)
{
    // The replacement is one for one, so the length stays 3 and positions in the text keep their
    // meaning. Both text members start with the converted text.
    std::unique_ptr<CBaseParse> source(CBaseParse::fromText(CQelString(u"a\tb")));
    EXPECT_EQ(toUtf8(source->m_text), "a b");
    EXPECT_EQ(toUtf8(source->m_second), "a b");
    EXPECT_EQ(source->m_length, 3);
}

TEST(PascalScanner, NumberTexts)
{
    // The number is copied, not evaluated: points are not counted, so "1.2.3" and "1..5" pass
    // whole, and "$x" yields a bare "$". A minus needs its digit directly behind it.
    struct Case {
        std::u16string text;
        bool ok;
        std::string number;
    } cases[] = {
        {u"$1F;", true, "$1F"}, {u"$ff", true, "$ff"}, {u"$0", true, "$0"}, {u"$x", true, "$"},
        {u"-5", true, "-5"},    {u"- 5", false, ""},    {u"-a", false, ""}, {u"1.2.3", true, "1.2.3"},
        {u"1..5", true, "1..5"}, {u"x", false, ""},
    };
    for (const Case& c : cases) {
        Scan s(c.text);
        char16_t buffer[256];
        EXPECT_EQ(s.node.readNumberText(buffer), c.ok) << c.number;
        if (c.ok)
            EXPECT_EQ(toUtf8(CQelString(buffer, false)), c.number);
        else
            EXPECT_EQ(s.node.getPosition(), 0);
    }
    // The buffer has room for 255 characters and the terminator, so 300 digits are cut there
    // instead of running past its end.
    Scan longNumber(std::u16string(300, u'7'));
    char16_t buffer[256];
    ASSERT_TRUE(longNumber.node.readNumberText(buffer));
    EXPECT_EQ(CQelString(buffer, false).length(), 255);
}

TEST(PascalScanner, IdentifiersAndTypeWords)
{
    // A name ends after 255 characters: 2 blanks + 255 put the position at 257. The remaining 300
    // - 255 = 45 letters are then read as a name of their own.
    Scan s(std::u16string(u"  ") + std::u16string(300, u'a') + u" array[0..9] of;");
    int32_t id = 0;
    ASSERT_TRUE(s.node.readIdentifier(id));
    EXPECT_EQ(nameOf(id).length(), 255);
    EXPECT_EQ(s.node.getPosition(), 257);
    ASSERT_TRUE(s.node.readIdentifier(id)); // the rest of the long name
    EXPECT_EQ(nameOf(id).length(), 45);
    // The bounds belong to the type name, which ends before " of". In the same way leading carets
    // are kept below, and "=" ends the name.
    ASSERT_TRUE(s.node.readTypeName(id));
    EXPECT_EQ(toUtf8(nameOf(id)), "array[0..9]");

    Scan pointer(u"^^integer=");
    ASSERT_TRUE(pointer.node.readTypeName(id));
    EXPECT_EQ(toUtf8(nameOf(id)), "^^integer");
    Scan digit(u"9abc");
    EXPECT_FALSE(digit.node.readTypeName(id));
    EXPECT_FALSE(digit.node.tryReadIdentifier(id));
}

// isKeyword ignores case, whereas expectKeyword compares the spelling exactly and returns 1000 on
// a mismatch. The same "BEGIN" therefore passes the first and fails the second.
TEST(PascalScanner, KeywordTestAndExpectations)
{
    {
        Scan s(u"BEGIN");
        EXPECT_TRUE(s.node.isKeyword(kw::Begin));
        EXPECT_EQ(s.node.expectKeyword(kw::Begin), 1000);
        EXPECT_EQ(toUtf8(s.world.m_lastErrorMessage), "Bezeichner 'begin' erwartet aber 'BEGIN' gefunden!");
    }
    // Operator and factor words are only tested, in any case.
    for (auto [text, id] : std::initializer_list<std::pair<std::u16string, int32_t>>{
             {u"OR x", kw::Or}, {u"Div 2", kw::Div}, {u"NOT a", kw::Not}, {u"TRUE;", kw::True}}) {
        Scan s(text);
        EXPECT_TRUE(s.node.isKeyword(id));
    }
    // Words consumed by id must be written in lower case.
    for (auto [text, id] : std::initializer_list<std::pair<std::u16string, int32_t>>{
             {u"Begin", kw::Begin}, {u"VAR", kw::Var}, {u"Integer", kw::Integer}}) {
        Scan s(text);
        EXPECT_EQ(s.node.expectKeyword(id), 1000);
    }
    // The whole word is compared, so "done" does not match by its first two letters. Operators
    // behave alike: "<=" is not taken for "<" unless a blank parts the two characters.
    Scan done(u"done");
    EXPECT_FALSE(done.node.isKeyword(kw::Do));
    Scan le(u"<=");
    EXPECT_FALSE(le.node.isKeyword(kw::Less));
    EXPECT_TRUE(le.node.isKeyword(kw::LessEqual));
    Scan spaced(u"< =");
    EXPECT_TRUE(spaced.node.isKeyword(kw::Less));
    // A minus directly before a digit is not reported as an operator; with nothing behind it, it
    // is.
    Scan minus(u"-5");
    EXPECT_FALSE(minus.node.isOperatorCharAt(u'-'));
    Scan last(u"-");
    EXPECT_TRUE(last.node.isOperatorCharAt(u'-'));
}
