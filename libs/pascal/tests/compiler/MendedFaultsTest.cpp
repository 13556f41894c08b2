// Jumps out of statements, for loops at the edge of the counter's width,
// booleans read from input, jumps outside loops and deep nesting: each case
// runs (or is refused at compile time) as described, without an SP report.
#include <gtest/gtest.h>

#include "CompilerTestSupport.h"

using namespace pascaltest;

namespace {

// One row of the table. The expected compile result decides which fields count: at 0 the input and
// output are used, otherwise the message.
struct MendedCase {
    const char* name;
    std::string program;
    std::vector<std::string> input;
    int32_t error; // expected compile result
    std::string output;
    std::string message; // expected compile message when refused
};

} // namespace

TEST(PascalMendedFaults, Table)
{
    // A completed for loop leaves its counter one step past the limit, hence 4 after 1 to 3. At
    // the edge of the type that step wraps: a byte goes from 255 to 0 and from 0 to 255. Comparing
    // the stepped counter with the limit could not end such a loop, as no byte exceeds 255; the
    // 256 passes show that the end is found. A continue in a repeat goes to the until condition;
    // jumping to the start instead would print 7 4 rather than 6 3.
    const MendedCase cases[] = {
        {"break out of a for inside an if inside a for",
         "program t; var i, j: integer; begin\n"
         "  for i := 1 to 3 do begin for j := 1 to 5 do if j = 2 then break; writeln(i, ' ', j) end;\n"
         "  writeln('end ', i)\n"
         "end.",
         {}, 0, "1 2\n2 2\n3 2\nend 4\n", ""},
        {"break out of nested statements of a while",
         "program t; var i: integer; begin i := 0;\n"
         "  while true do begin i := i + 1; if i > 2 then begin begin break end end end; writeln(i) end.",
         {}, 0, "3\n", ""},
        {"continue in a repeat",
         "program t; var i, n: integer; begin i := 0; n := 0;\n"
         "  repeat i := i + 1; if i mod 2 = 0 then continue; n := n + 1 until i >= 6; writeln(i, ' ', n) end.",
         {}, 0, "6 3\n", ""},
        {"continue in a for",
         "program t; var i, n: integer; begin n := 0;\n"
         "  for i := 1 to 10 do begin if i > 3 then continue; n := n + i end; writeln(i, ' ', n) end.",
         {}, 0, "11 6\n", ""},
        {"exit in the main program",
         "program t; var i: integer; begin\n"
         "  for i := 1 to 5 do begin writeln(i); if i = 2 then begin exit end end; writeln('never') end.",
         {}, 0, "1\n2\n", ""},
        {"a byte counter from 0 to 255",
         "program t; var b: byte; n: integer; begin n := 0; for b := 0 to 255 do n := n + 1; writeln(n, ' ', b);\n"
         "  n := 0; for b := 255 downto 0 do n := n + 1; writeln(n, ' ', b) end.",
         {}, 0, "256 0\n256 255\n", ""},
        {"a smallint counter up to its largest value",
         "program t; var s: smallint; n: integer; begin n := 0; for s := 32765 to 32767 do n := n + 1;\n"
         "  writeln(n, ' ', s) end.",
         {}, 0, "3 -32768\n", ""},
        {"an integer counter down to its smallest value",
         "program t; var i, n: integer; begin n := 0; for i := -2147483647 downto -2147483647 - 1 do n := n + 1;\n"
         "  writeln(n, ' ', i) end.",
         {}, 0, "2 2147483647\n", ""},
        {"readln(b) of 7, then b = true and b xor true",
         "program t; var b: boolean; begin readln(b); writeln(b = true, ' ', b xor true, ' ', not b, ' ', b) end.",
         {"7"}, 0, "1 0 0 1\n", ""},
        {"not of a false boolean",
         "program t; var b: boolean; begin readln(b); writeln(not b, ' ', not (1 > 2)) end.", {"0"}, 0, "1 1\n",
         ""},
        {"break outside a loop", "program t; begin writeln('x'); break end.", {}, 1000, "",
         "break outside of a loop"},
        {"continue outside a loop", "program t; var i: integer; begin if i = 0 then continue end.", {}, 1000, "",
         "continue outside of a loop"},
        {"char arithmetic", "program t; var c: char; begin c := \"a\" + \"b\" end.", {}, 1005, "",
         "Typeninkompatiplitaet: char mit char"},
    };
    // The boolean cases depend on the value being normalized when it is read. Input 7 must act as
    // 1, since 7 compared with true would be unequal and 7 xor 1 would give 6 instead of 0.
    for (const MendedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused program is only compiled, with message and code checked, and the run below is
        // skipped.
        if (c.error != 0) {
            int32_t code = 0;
            EXPECT_EQ(compileMessage(c.program, &code), c.message);
            EXPECT_EQ(code, c.error);
            continue;
        }
        RunResult r = runProgram(c.program, c.input);
        ASSERT_EQ(r.error, 0);
        EXPECT_TRUE(r.finished) << r.machineError;
        EXPECT_EQ(r.machineError, "");
        EXPECT_EQ(r.output, c.output);
        // A break or exit can leave several statements at once. The output may be right even if
        // the stack is not, so the SP checks are tested on their own.
        EXPECT_EQ(r.spChecksLeft, 0u);
    }
}

TEST(PascalMendedFaults, DeepNestingIsACompileError)
{
    // The parentheses are not closed. The expected message therefore also shows that the depth is
    // reported before the missing closing ones are.
    const std::string depth(100000, '(');
    struct Case {
        std::string text;
    } cases[] = {
        {"program t; var i: integer; begin i := " + depth + "1 end."},
        {"program t; var b: boolean; begin b := " + [] {
             // The function is called on the spot and builds a chain of prefix operators, which
             // nest without any parentheses.
             std::string s;
             for (int i = 0; i < 50000; ++i)
                 s += "not ";
             return s;
         }() + "true end."},
        {"program t; var b: boolean; begin " + [] {
             std::string s;
             // Here statements nest instead of expressions: each then holds the next if, down to
             // the single assignment at the end.
             for (int i = 0; i < 50000; ++i)
                 s += "if b then ";
             return s;
         }() + "b := true end."},
        {"program t; begin " + [] {
             std::string s;
             // A single end follows 50000 begins, so the depth has to be noticed on the way in.
             for (int i = 0; i < 50000; ++i)
                 s += "begin ";
             return s;
         }() + " end."},
    };
    for (const Case& c : cases) {
        int32_t code = 0;
        // The text is what identifies the error, as code 1000 is shared with others, such as a
        // break outside a loop. Returning at all matters too: a stack overflow would take the
        // whole test process down.
        EXPECT_EQ(compileMessage(c.text, &code), "Nesting too deep");
        EXPECT_EQ(code, 1000);
    }
    // Nesting well within the limit compiles and runs.
    RunResult r = runProgram("program t; begin writeln(" + std::string(60, '(') + "1" + std::string(60, ')') + ") end.");
    // Together with the cases above this places the limit for parentheses somewhere above 60
    // levels and below 100000, without fixing its value.
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.output, "1\n");
}

// A string element outside the characters the string holds ends the run with
// the range error instead of reading or writing whatever lies behind it;
// index 0 is the first character.
TEST(PascalMendedFaults, StringIndexesOutsideTheStringAreARangeError)
{
    // For 'abc' the valid indexes are 0 to 2, so the length 3 is already outside, and an empty
    // string has no valid index. The output column holds what was written before the error: "x"
    // appears because its writeln comes before the bad read. The second string u in the last case
    // gives the program another string besides the one written to.
    const struct {
        const char* name;
        std::string program;
        std::string output;
        std::string machineError; // empty: the run finishes
    } cases[] = {
        {"reads inside", "program t; var s: string; begin s := 'abc'; writeln(s[0], s[2]) end.", "ac\n", ""},
        {"writes inside", "program t; var s: string; begin s := 'abc'; s[1] := \"x\"; writeln(s) end.", "axc\n", ""},
        {"a read past the end", "program t; var s: string; begin s := 'abc'; writeln('x'); writeln(s[100]) end.",
         "x\n", "Runtime error: string index 100 out of range (length 3)"},
        {"the index of the length", "program t; var s: string; begin s := 'abc'; writeln(s[3]) end.", "",
         "Runtime error: string index 3 out of range (length 3)"},
        {"a negative index", "program t; var s: string; i: integer; begin s := 'abc'; i := -1; writeln(s[i]) end.",
         "", "Runtime error: string index -1 out of range (length 3)"},
        {"the empty string", "program t; var s: string; begin writeln(s[0]) end.", "",
         "Runtime error: string index 0 out of range (length 0)"},
        {"a write past the end", "program t; var s, u: string; begin s := 'abc'; u := 'def'; s[20] := \"z\"; end.",
         "", "Runtime error: string index 20 out of range (length 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = runProgram(c.program);
        // Even a constant index such as 100 compiles; the range is checked when the element is
        // used.
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.machineError, c.machineError);
        // A run either finishes or has an error text, so the expected flag follows from the empty
        // text.
        EXPECT_EQ(r.finished, c.machineError.empty());
    }
}
