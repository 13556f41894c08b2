// Expressions, factors and the operator tables of the scalar types.
#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "compiler/Declarations.h"
#include "compiler/Expressions.h"
#include "compiler/NameTable.h"

using namespace pascaltest;

namespace {

// The instructions of a program compiled from the text.
std::vector<std::string> codeOf(const std::string& text)
{
    // Stands before the compilation, so it is constructed first and outlives it.
    MachineLog log(false);
    CPascalCompilation compilation;
    compilation.setSourceText(fromUtf8(text));
    // A non-fatal check, because the fatal ASSERT forms return without a value and cannot be used
    // in a function that returns one. The program text goes into the failure message, as many
    // tests share this helper.
    EXPECT_EQ(compilation.compile(), 0) << text;
    return instructionTexts(*compilation.getUnit());
}

// The result type's name of an expression parsed in a program's scope.
std::string typeOf(const std::string& declarations, const std::string& expression)
{
    MachineLog log(false);
    CPascalCompilation compilation;
    // The declarations sit in a program with an empty body, so parsing it only has to fill the
    // global scope that the expression is resolved against.
    compilation.setSourceText(fromUtf8("program t; " + declarations + " begin end."));
    EXPECT_EQ(compilation.parse(), 0);
    CWorldItem* world = compilation.getWorld();
    // Must come after parse(): the new text replaces the program's, while the declared names stay
    // reachable through the global scope handed to the expression below.
    world->setSourceText(fromUtf8(expression));
    CAusdruck e(compilation.getProgram()->getGlobalScope(), world);
    // A failure comes back as text with the prefix "error: ", so one column of a table can hold
    // either a type name or a message.
    if (e.parse() != 0)
        return "error: " + toUtf8(world->m_lastErrorMessage);
    return toUtf8(e.getResultType()->getName());
}

} // namespace

TEST(PascalExpressions, MixedArithmeticCode)
{
    // A conversion directly follows the load of its own operand. For 1 + 2.5 the integer must
    // become a double before 2.5 is loaded, as the addition takes two doubles.
    EXPECT_TRUE(containsSequence(codeOf("program t; var x: double; begin x := 1 + 2.5 end."),
                                 {"LoadInt4 1", "ConInt4ToReal8", "LoadReal8 2.5", "Real8Add"}));
    // The slash divides as doubles even when both operands are integers, so both are converted.
    // The div operator keeps integers.
    EXPECT_TRUE(containsSequence(codeOf("program t; var x: double; begin x := 7 / 2 end."),
                                 {"LoadInt4 7", "ConInt4ToReal8", "LoadInt4 2", "ConInt4ToReal8", "Real8Div"}));
    // An integer reaches a single by way of double, in two conversions, before the four-byte
    // store.
    EXPECT_TRUE(containsSequence(codeOf("program t; var s: single; begin s := 3 end."),
                                 {"LoadInt4 3", "ConInt4ToReal8", "ConReal8ToReal4", "Sto4"}));
    EXPECT_TRUE(containsSequence(codeOf("program t; var s: string; begin s := s + 'a' end."),
                                 {"strAdd", "strCpy"}));
    // An enumeration value is its ordinal counted from 0, so blue is loaded as 2 and stored in
    // four bytes like an integer.
    EXPECT_TRUE(containsSequence(codeOf("program t; type TColor = (red, green, blue); var c: TColor;\n"
                                        "begin c := blue end."),
                                 {"LoadInt4 16", "LoadInt4 2", "Sto4"}));
}

TEST(PascalExpressions, ResultTypes)
{
    // For byte and integer the order matters: b + i gives integer, i + b gives byte, the type of
    // the right operand. A second sign is accepted before a number (a - -5), but before a name it
    // needs parentheses (a - (-i)). Comparisons chain from the left, so i = 1 = f compares the
    // boolean of i = 1 with f. Double quotes make a character, single quotes a string, and sizeof
    // takes a type, not a variable.
    const std::string vars = "var a, i: integer; b: byte; s: string; d: double; c: char; f: boolean;";
    struct Case {
        const char* expression;
        const char* type;
    } cases[] = {
        {"7 / 2", "double"},
        {"7 div 2", "integer"},
        {"b + i", "integer"},
        {"i + b", "byte"},
        {"1 + 2.5", "double"},
        {"a - (-i)", "integer"},
        {"a - -5", "integer"},
        {"d * i", "double"},
        {"s + 'x'", "string"},
        {"s < 'x'", "boolean"},
        {"f or (a > 1) and f", "boolean"},
        {"i = 1 = f", "boolean"},
        {"\"x\" < c", "boolean"},
        {"sizeof(integer)", "integer"},
        {"@a", "pointer"},
        {"nil", "pointer"},
        {"#65#66", "string"},
        {"high(a)", "integer"},
        {"a - -i", "error: Identifier expected"},
        {"s + 1", "error: Typeninkompatiplitaet: string mit integer"},
        {"c + c", "error: Typeninkompatiplitaet: char mit char"},
        {"f + f", "error: Typeninkompatiplitaet: boolean mit boolean"},
        {"a< >b", "error: Identifier expected"},
        {"sizeof(a)", "error: Identifier expected"},
        {"'abc", "error: String constant is not closed!"},
        {"\"ab\"", "error: Character constant can only contain maximal one character. Use single quotation "
                   "mark ' for string constant."},
        {"\"\"", "error: Character constant must contain at least one character."},
        {"undefinedName", "error: Unknown Identifier: undefinedName"},
    };
    // Each case compiles its own program, so an error in one expression leaves no trace in the
    // next.
    for (const Case& c : cases)
        EXPECT_EQ(typeOf(vars, c.expression), c.type) << c.expression;
}

TEST(PascalExpressions, ValuesAtRunTime)
{
    // A literal above the integer range is clamped: 2147483648 prints as 2147483647. On a number,
    // not works bitwise, so not 5 is -6, and true prints as 1. The hexadecimal $10 is 16, which
    // makes k * h 64. String indexes start at 0, so s[1] of 'abc' is b. The while loop ends at i =
    // 2 through its second condition, before i < 3 fails.
    RunResult r = runProgram(
        "program t; const k = 4; h = $10; r = 0.5; var i: integer; s: string; c: char;\n"
        "begin\n"
        "  writeln(2147483648); writeln(not 5); writeln(sizeof(integer), ' ', sizeof(double));\n"
        "  writeln(-2 * 3 + 1, ' ', 7 div 2, ' ', 7 mod 3, ' ', 1 shl 4, ' ', 5 xor 3);\n"
        "  writeln(k * h, ' ', r + 1); writeln('it''s'); writeln(#72#105);\n"
        "  s := 'abc'; c := s[1]; writeln(c, \"!\"); writeln(-5, ' ', -5.5);\n"
        "  i := 0; while (i < 3) and not (i = 2) do i := i + 1; writeln(i); writeln('b' > 'a');\n"
        "end.");
    // Fatal, since a program that did not compile has no output worth comparing.
    ASSERT_EQ(r.error, 0);
    EXPECT_TRUE(r.finished) << r.machineError;
    EXPECT_EQ(r.output, "2147483647\n-6\n4 8\n-5 3 1 16 6\n64 1.5\nits\nHi\nb!\n-5 -5.5\n2\n1\n");
}
