// Statements, programs and the built-in statements write, read and assert.
#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "compiler/Declarations.h"
#include "compiler/Statements.h"

using namespace pascaltest;

// Small programs are given as text and judged by what comes back. Refused ones go through
// compileMessage, which yields the error code and the last message; accepted ones go through
// runProgram, whose result carries the compile error, the finish flag and the output. The compile
// error is checked before the output where a test expects a clean run. The last test instead keeps
// one CPascalCompilation and parses several sources with it, so there the state left by one parse
// matters to the next.
TEST(PascalStatements, RefusedPrograms)
{
    // Statement words must be in lower case, and a call's parenthesis must follow the name
    // directly, so "writeln ('x')" is refused. An empty branch after "then" is not accepted
    // either: "else" is then read as a statement and reported as an unknown identifier. An
    // enumeration value is found but cannot be overwritten (1005), while the constant k is not
    // even known as a target (1000).
    struct Case {
        std::string text;
        int32_t code;
        std::string message;
    } cases[] = {
        {"program t; var i: integer; begin i := 1.5 end.", 1005,
         "Assignment: The type integer is not compatible with the expression (2)"},
        {"program t; var i: integer; begin if i then i := 1 end.", 1005, "Booltyp erwartet"},
        {"program t; var i: integer; begin while i do ; end.", 1005, "Booltyp erwartet"},
        {"program t; var i: integer; begin repeat until i end.", 1005, "Booltyp erwartet"},
        {"program t; var i: integer; begin repeat i := 1 end.", 1000,
         "Bezeichner 'until' erwartet aber 'end' gefunden!"},
        {"program t; var i: integer; begin IF true then i := 1 end.", 1000,
         "Bezeichner 'if' erwartet aber 'IF' gefunden!"},
        {"program t; begin Begin end end.", 1000, "Bezeichner 'begin' erwartet aber 'Begin' gefunden!"},
        {"program t; var i: integer; begin case i of end.", 1000, "Unknown Identifier: case"},
        {"program t; var i: integer; begin if true then else i := 1 end.", 1000, "Unknown Identifier: else"},
        {"program t; begin writeln ('x') end.", 1000, "Identifier expected"},
        {"program t; begin assert(1) end.", 1005, "Boolean erwartet"},
        {"program t; var d: double; begin for d := 1 to 2 do ; end.", 1005,
         "Integertyp erwartet (Zaehlervariable)"},
        {"program t; var i: integer; begin for i := 1 to 'x' do ; end.", 1005,
         "Integertyp erwartet (Startausdruck)"},
        {"program t; var i: integer; begin for i := 1 upto 2 do ; end.", 1000,
         "Bezeichner 'to', 'downto' erwartet aber 'upto' gefunden!"},
        {"program t; type C = (red, green); begin red := green end.", 1005, "The constant red cannot be overwritten."},
        {"program t; const k = 1; begin k := 2 end.", 1000, "Unknown Identifier: k"},
        {"Program t; begin end.", 1000, "Expected PROGRAM"},
        {"", 1000, "Expected PROGRAM"},
        {"program t begin end.", 1001, "Semicolon not found"},
        {"program 5; begin end.", 1000, "Die Bezeichner '<bezeichner>' erwartet aber kein gueltiger gefunden!"},
        {"program t; var s: string; begin s[0] := 'a' end.", 1005,
         "Assignment: The type char is not compatible with the expression (3)"},
        {"program t; var i: integer; begin i^ := 1 end.", 1005, "Pointer erwartet"},
    };
    for (const Case& c : cases) {
        int32_t code = 0;
        EXPECT_EQ(compileMessage(c.text, &code), c.message) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
}

TEST(PascalStatements, ForLoopsLeaveTheCounterBehindTheLimit)
{
    // The counter ends one step past the limit: 4 after "1 to 3", 0 after "3 downto 1", and still
    // 1 when the body is never entered. The limit is evaluated once: in the last loop n grows by
    // 10 in each pass, yet there are three passes, giving 3 + 30 = 33.
    RunResult r = runProgram(
        "program t; var i, n: integer;\n"
        "begin\n"
        "  n := 0; for i := 1 to 0 do n := n + 1; writeln(i, ' ', n);\n"
        "  n := 0; for i := 1 to 3 do n := n + 1; writeln(i, ' ', n);\n"
        "  n := 0; for i := 3 downto 1 do n := n + 1; writeln(i, ' ', n);\n"
        "  n := 3; for i := 1 to n do n := n + 10; writeln(i, ' ', n);\n"
        "end.");
    ASSERT_EQ(r.error, 0);
    EXPECT_TRUE(r.finished) << r.machineError;
    EXPECT_EQ(r.output, "1 0\n4 3\n0 3\n4 33\n");
    EXPECT_EQ(r.spChecksLeft, 0u);
}

TEST(PascalStatements, ControlFlowAndStatementLists)
{
    // The program collects forms the parser tolerates: empty statements, statements without a
    // semicolon between them, "with" over a plain integer, a blank inside ":=", and a leading
    // comma in write. Booleans print as numbers, so true, false and 1 < 2 give "101". The bare
    // writeln and writeln() make the two empty lines before it.
    RunResult r = runProgram(
        "program t; uses crt, sysutils; var i, j: integer; s: string;\n"
        "begin\n"
        "  ;; i := 1 j := 2 writeln(i + j);\n"
        "  if i > j then writeln('a') else if i = 1 then writeln('b') else writeln('c');\n"
        "  i := 0; repeat i := i + 1 until i >= 5; writeln(i);\n"
        "  with i do i := 7; writeln(i);\n"
        "  i : = 8; writeln(i);\n"
        "  writeln; writeln(); write(true, false, 1 < 2); writeln;\n"
        "  write(,'x', 'y'); writeln\n"
        "end. anything after the end is ignored (");
    ASSERT_EQ(r.error, 0);
    EXPECT_TRUE(r.finished) << r.machineError;
    EXPECT_EQ(r.output, "3\nb\n5\n7\n8\n\n\n101\nxy\n");
}

TEST(PascalStatements, ReadStatements)
{
    // Every read with an argument takes one whole input line, read(d) included, so readln(b) gets
    // "0". Blanks in a string are kept, and "abc" read as an integer gives 0. The final readln
    // finds no input left and the program still finishes.
    RunResult r = runProgram(
        "program t; var s: string; i: integer; d: double; b: boolean;\n"
        "begin readln(s); readln(i); read(d); readln(b); writeln(s, '|', i, '|', d, '|', b); readln end.",
        {"hello  world ", "abc", "2.25", "0"});
    ASSERT_EQ(r.error, 0);
    EXPECT_TRUE(r.finished) << r.machineError;
    EXPECT_EQ(r.output, "hello  world |0|2.25|0\n");
}

// halt counts as a normal end, although statements remain. A failed assert leaves the program
// unfinished, with a machine error that starts with "assert(".
TEST(PascalStatements, AssertAndHalt)
{
    RunResult pass = runProgram("program t; begin assert(1 < 2); writeln('on'); halt; writeln('never') end.");
    EXPECT_TRUE(pass.finished);
    EXPECT_EQ(pass.output, "on\n");
    RunResult fail = runProgram("program t; begin assert(1 > 2); writeln('never') end.");
    EXPECT_FALSE(fail.finished);
    EXPECT_EQ(fail.machineError.rfind("assert(", 0), 0u);
    EXPECT_EQ(fail.output, "");
}

TEST(PascalStatements, StatementOnlyModeReusesTheDeclarations)
{
    MachineLog log(false);
    CPascalCompilation compilation;
    compilation.setSourceText(CQelString(u"program t; var x: integer; begin x := 5; writeln(x) end."));
    ASSERT_EQ(compilation.parse(), 0);
    CWorldItem* world = compilation.getWorld();
    // Take the size before the second parse. The second source uses x without declaring it, so it
    // parses only if the declarations survive, and the unchanged offset shows that no new globals
    // were laid out.
    const int32_t frame = compilation.getProgram()->getGlobalScope()->getNextOffset();
    world->setSourceText(CQelString(u"program TempExecute; begin x := x + 1; writeln(x) ; end."));
    // The flag must be set before parse, which otherwise would treat the text as a full program.
    world->m_statementOnly = true;
    ASSERT_EQ(compilation.parse(), 0);
    world->m_statementOnly = false;
    EXPECT_EQ(compilation.getProgram()->getGlobalScope()->getNextOffset(), frame);
    // The empty statement before "end" is not counted: only the assignment and the writeln are.
    EXPECT_EQ(compilation.getProgram()->getMainBlock()->getStatements()->m_body->getCount(), 2);

    world->setSourceText(CQelString(u"program TempExecute; begin break ; end."));
    world->m_statementOnly = true;
    EXPECT_EQ(compilation.parse(), 1000);
    EXPECT_EQ(toUtf8(world->m_lastErrorMessage), "break outside of a loop");
}
