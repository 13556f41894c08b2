// Declaration sections, the built-in types and name lookup.
#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "compiler/Declarations.h"
#include "compiler/Expressions.h"
#include "compiler/NameTable.h"
#include "compiler/Types.h"

using namespace pascaltest;

namespace {

// Parses its text on construction and keeps the result in error, so a test has to check that
// before it uses the scopes.
struct Parsed {
    // Declared ahead of the compilation: members are built in this order and destroyed in reverse,
    // so the log is there for the compilation's whole life.
    MachineLog log{true};
    CPascalCompilation compilation;
    int32_t error = 0;
    explicit Parsed(const std::string& text)
    {
        compilation.setSourceText(fromUtf8(text));
        error = compilation.parse();
    }
    CDeklaration* globals() { return compilation.getProgram()->getGlobalScope(); }
    CVariable* variable(const char16_t* name)
    {
        // Searches the global scope only. The cast is unchecked, so the name must belong to a
        // variable, constant or enumeration value; a null result stays null.
        return static_cast<CVariable*>(globals()->findLocal(CNameTable::getInstance()->intern(CQelString(name, false))));
    }
};

} // namespace

TEST(PascalDeclarations, OffsetsFromSixteenWithoutAlignment)
{
    Parsed p("program t; var a, b: integer; var c: byte; d: integer; e: double; begin end.");
    ASSERT_EQ(p.error, 0);
    // The first 16 bytes of the frame are not given to variables. The byte c takes only offset 24,
    // so the integer d follows at 25 and the double e at 29, which leaves 37 as the next free
    // offset.
    EXPECT_EQ(p.variable(u"a")->m_offset, 16);
    EXPECT_EQ(p.variable(u"b")->m_offset, 20);
    EXPECT_EQ(p.variable(u"c")->m_offset, 24);
    EXPECT_EQ(p.variable(u"d")->m_offset, 25);
    EXPECT_EQ(p.variable(u"e")->m_offset, 29);
    EXPECT_EQ(p.globals()->getNextOffset(), 37);
    EXPECT_EQ(p.log.countStartingWith("Set Var Stackpos("), 5);
    EXPECT_EQ(p.log.lines[0], "Set Var Stackpos(a, 16)");
    EXPECT_EQ(p.log.lines[1], "Set Var Stackpos(b, 20)");
}

TEST(PascalDeclarations, ConstantsAndSkippedWords)
{
    Parsed p("program t; label const h = $FFFFFFFF; o = 010; r = 2.5; t = true; f = false; n = -7;\n"
             "big = 99999999999; pi = 3.14159265358979323846; begin end.");
    ASSERT_EQ(p.error, 0);
    // Kind 1 is an integer, 2 a real and 3 a boolean. $FFFFFFFF wraps to -1, 010 is read as
    // decimal 10 and not as octal, and a number too large for 32 bits is held at 2147483647.
    struct Case {
        const char16_t* name;
        int32_t kind;
        int32_t value;
    } cases[] = {{u"h", 1, -1}, {u"o", 1, 10}, {u"t", 3, 1}, {u"f", 3, 0}, {u"n", 1, -7}, {u"big", 1, 2147483647}};
    for (const Case& c : cases) {
        CVariable* v = p.variable(c.name);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->m_constKind, c.kind);
        EXPECT_EQ(v->m_constValue, c.value);
        // Constants take no room in the frame, which the offset -1 marks.
        EXPECT_EQ(v->m_offset, -1);
    }
    EXPECT_EQ(p.variable(u"r")->m_constKind, 2);
    // Real constants are kept in single precision, so the comparison needs float literals; pi as a
    // double would differ.
    EXPECT_EQ(p.variable(u"r")->m_constReal, 2.5f);
    EXPECT_EQ(p.variable(u"pi")->m_constReal, 3.14159265358979323846f);
}

TEST(PascalDeclarations, RefusedDeclarations)
{
    struct Case {
        std::string text;
        int32_t code;
        std::string message;
    } cases[] = {
        {"program t; const s = 'abc'; begin end.", 1000, "Zeichen ';' erwartet aber ''' gefunden!"},
        {"program t; var i: int64; begin end.", 1005, "Unbekannter Typ"},
        {"program t; var i: shortint; begin end.", 1005, "Unbekannter Typ"},
        {"program t; var i: TClass; begin end.", 1005, "Unbekannter Typ"},
        {"program t; 5 begin end.", 1000, "Deklaration erwartet"},
        {"program t; type x = 5; begin end.", 1005, "Typ erwartet"},
        {"program t; type c = (red , green); begin end.", 1005, "Typ erwartet"},
        {"program t; type c = (red, ); begin end.", 1005, "Typ erwartet"},
        {"program t; type c = array[0..2] of nothing; begin end.", 1005, "Typ erwartet"},
    };
    for (const Case& c : cases) {
        int32_t code = 0;
        // Gives only the last message, so for a type that fails to parse this is the declaration's
        // "Typ erwartet" and not the cause reported before it.
        EXPECT_EQ(compileMessage(c.text, &code), c.message) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
    // A failed enumeration denoter reports its own error before the
    // declaration's.
    {
        Parsed p("program t; type c = (red , green); begin end.");
        CWorldItem* world = p.compilation.getWorld();
        // Error 0 is the earliest: after "red" and a blank the list is expected to close, but a
        // comma is found. The second is the declaration's own.
        ASSERT_EQ(world->getErrorCount(), 2);
        EXPECT_EQ(toUtf8(world->getError(0)->m_message), "Zeichen ')' erwartet aber ',' gefunden!");
    }
    // A missing colon is reported (the character in its place is taken) but
    // the parse goes on.
    Parsed soft("program t; var a - integer; begin end.");
    // A message alone does not make the parse fail. compileMessage would return an empty text
    // here, as it passes messages on only with an error code, so the world is asked directly.
    EXPECT_EQ(soft.error, 0);
    EXPECT_EQ(toUtf8(soft.compilation.getWorld()->m_lastErrorMessage), "Doppelpunkt erwartet");
}

TEST(PascalDeclarations, BuiltinTypesByName)
{
    CWorldItem world;
    EXPECT_EQ(world.getBuiltinCount(), 12);
    // The node has no parent, so its lookup can only end at the world's built-in types.
    CBaseItem node(nullptr, &world);
    EXPECT_EQ(node.lookup(kw::Integer), world.getIntegerType());
    // These three words are known to the compiler but have no type behind them, hence null.
    EXPECT_EQ(node.lookup(kw::TClass), nullptr);
    EXPECT_EQ(node.lookup(kw::Int64), nullptr);
    EXPECT_EQ(node.lookup(kw::Shortint), nullptr);
    CBaseTyp* longword = world.findBuiltinType(kw::Longword);
    CBaseTyp* integer = world.getIntegerType();
    EXPECT_TRUE(longword->isAssignableTo(integer));
    EXPECT_TRUE(integer->isAssignableTo(longword));
    // Types of the same size count as identical whether signed or not: longword with integer,
    // smallint with word. Single and double stay different.
    EXPECT_TRUE(longword->isIdenticalTo(integer));
    EXPECT_TRUE(world.findBuiltinType(kw::Smallint)->isIdenticalTo(world.findBuiltinType(kw::Word)));
    EXPECT_FALSE(world.getDoubleType()->isIdenticalTo(world.findBuiltinType(kw::Single)));
}

TEST(PascalDeclarations, ScopesAndEnumerationValues)
{
    CWorldItem world;
    CDeklaration outer(nullptr, &world);
    CDeklaration inner(&outer, &world);
    const int32_t x = CNameTable::getInstance()->intern(CQelString(u"x"));
    CVariable* global = outer.addVariable(x, world.getIntegerType());
    // The inner scope has no x yet, so the search goes on to its parent. Once it has its own, that
    // one hides the global x, and the outer scope still finds the first.
    EXPECT_EQ(inner.lookup(x), global);
    CVariable* local = inner.addVariable(x, world.getDoubleType());
    EXPECT_EQ(inner.lookup(x), local);
    EXPECT_EQ(outer.lookup(x), global);

    MachineLog log(false);
    // The word "type" is left out because parseTypeDeclaration starts at the name of the type.
    world.setSourceText(CQelString(u"TColor = (red, green, blue);"));
    ASSERT_EQ(outer.parseTypeDeclaration(), 0);
    const int32_t blue = CNameTable::getInstance()->intern(CQelString(u"blue"));
    CBaseItem* first = inner.lookup(blue);
    ASSERT_TRUE(first);
    // A second lookup returns the same object, so values can be compared by pointer.
    EXPECT_EQ(inner.lookup(blue), first);
    CVariable* value = static_cast<CVariable*>(first);
    EXPECT_TRUE(value->m_readOnly);
    EXPECT_EQ(value->m_offset, -1);
    EXPECT_EQ(value->getParentItem(), &outer);
    // Ordinals count from 0 in the order of the list: red 0, green 1, blue 2.
    EXPECT_EQ(static_cast<CEnumTyp*>(value->m_type)->ordinalOf(value), 2);
}

TEST(PascalDeclarations, WordAndSingleVariablesAtRunTime)
{
    RunResult r = runProgram("program t; var w: word; i: integer; s: single; b: byte;\n"
                             "begin w := 65535; i := w; writeln(i); s := 7; writeln(s * 2); b := 300; writeln(b) end.");
    ASSERT_EQ(r.error, 0);
    EXPECT_TRUE(r.finished) << r.machineError;
    // The word is read back with its sign, so 65535 becomes -1. The byte keeps the low 8 bits: 300
    // - 256 = 44. The single prints as 14, without decimals.
    EXPECT_EQ(r.output, "-1\n14\n44\n");
}

TEST(PascalDeclarations, FrameDescriptionListsTheStrings)
{
    Parsed p("program t; var i: integer; s: string; p: ^integer; begin end.");
    ASSERT_EQ(p.error, 0);
    const int32_t index = p.globals()->frameTypeIndex();
    // Asking again returns the same index instead of entering a second description.
    EXPECT_EQ(p.globals()->frameTypeIndex(), index);
    const SGCRecord& gc = p.compilation.getUnit()->getGCInfo()->getRecord(index);
    EXPECT_EQ(gc.count, 1);
    // The stride is the whole frame: 16 bytes, then i at 16, s at 20 and p at 24, ending at 28.
    EXPECT_EQ(gc.stride, 28);
    EXPECT_EQ(gc.first, 0);
    // Only s and p can refer to collected memory, so the integer i is left out. The string is
    // marked by type -1.
    ASSERT_EQ(gc.references.size(), 2u);
    EXPECT_EQ(gc.references[0].offset, 20);
    EXPECT_EQ(gc.references[0].type, -1);
    EXPECT_EQ(gc.references[1].offset, 24);
    // The debug table uses the same index as the collector's record. It can hold other kinds of
    // element, so the cast is checked.
    auto* record = dynamic_cast<CDebugRecord*>(p.compilation.getUnit()->getDebugTable()->getElement(index));
    ASSERT_TRUE(record);
    // Unlike the collector's record this one lists the plain integer too. Members count from 0 in
    // declaration order, so 1 is s.
    EXPECT_EQ(record->getMemberCount(), 3);
    EXPECT_EQ(toUtf8(record->getMemberName(1)), "s");
    // A type is described once.
    CBaseTyp* integer = p.compilation.getWorld()->getIntegerType();
    EXPECT_EQ(integer->getDebugType(), integer->getDebugType());
}
