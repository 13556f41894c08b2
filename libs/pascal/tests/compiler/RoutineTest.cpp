// Procedures and functions: frames, headers and their messages, calls with
// value and VAR parameters, results of every kind, forward and nested
// routines, recursion.
#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "compiler/Declarations.h"
#include "compiler/NameTable.h"
#include "compiler/Routines.h"

using namespace pascaltest;

namespace {

// Finds a routine by name in the program's global scope, so nested routines are out of its reach.
// The cast is unchecked: the name must belong to a routine, not to a variable or type.
CFunktion* routineNamed(CPascalCompilation& c, const char16_t* name)
{
    return static_cast<CFunktion*>(c.getProgram()->getGlobalScope()->findLocal(
        CNameTable::getInstance()->intern(CQelString(name, false))));
}

} // namespace

TEST(PascalRoutines, FrameLayout)
{
    MachineLog capture(false);
    CPascalCompilation c;
    c.setSourceText(u"program t; type R = record a, b: integer; end;\n"
                    u"function fd: double; begin fd := 1 end;\n"
                    u"function fi: integer; begin fi := 1 end;\n"
                    u"function fr: R; begin end;\n"
                    u"procedure p(var i: integer; d: double); var l: integer; begin l := i end;\n"
                    u"procedure s(x: integer); stdcall; begin end;\n"
                    u"begin end.");
    // Fatal, as the lookups below depend on a complete parse. The last log line explains a
    // failure, and the log may be empty.
    ASSERT_EQ(c.parse(), 0) << (capture.lines.empty() ? "" : capture.lines.back());
    // Results end at offset -12: a double takes eight bytes from -20, an integer four bytes from
    // -16.
    EXPECT_EQ(routineNamed(c, u"fd")->m_result->m_offset, -20);
    EXPECT_EQ(routineNamed(c, u"fi")->m_result->m_offset, -16);
    // The record has eight bytes but is returned by reference, so its slot holds a four-byte
    // address and lies where an integer result would.
    EXPECT_EQ(routineNamed(c, u"fr")->m_result->m_offset, -16);
    EXPECT_TRUE(routineNamed(c, u"fr")->m_result->m_byReference);
    CFunktion* p = routineNamed(c, u"p");
    ASSERT_EQ(p->getParameterCount(), 2);
    // Parameters start at 0 and go upwards in the order declared. The VAR parameter takes four
    // bytes for its address, so the double starts at 4 and the block has 4 + 8 = 12 bytes.
    EXPECT_EQ(p->getParameter(0)->m_variable->m_offset, 0);
    EXPECT_TRUE(p->getParameter(0)->m_variable->m_byReference);
    EXPECT_EQ(p->getParameter(1)->m_variable->m_offset, 4);
    EXPECT_EQ(p->getParameterBlockSize(), 12);
    // The stdcall directive leaves the size alone: one integer, four bytes.
    EXPECT_EQ(routineNamed(c, u"s")->getParameterBlockSize(), 4);
}

TEST(PascalRoutines, ProgramsWithRoutines)
{
    // In the second case the swap makes a 2 and b 1, printed as 21 without a blank, and half
    // receives the integer 2 converted to a double. In the forward case the writes come after the
    // inner call, so a(3) calls b(2), a(1) and b(0), and the names appear from the innermost
    // outwards. The array and record case prints 5 + 2 and 7 + 2 as 79. In the last case the
    // results of f go unused, but both calls still count n up.
    const struct {
        const char* name;
        const char* program;
        const char* output;
    } cases[] = {
        {"recursion",
         "program t; function fib(n: integer): integer; begin if n < 2 then fib := n\n"
         "  else fib := fib(n - 1) + fib(n - 2) end; begin writeln(fib(15)) end.",
         "610\n"},
        {"var parameters and value conversion",
         "program t; var a, b: integer; d: double;\n"
         "procedure swap(var x, y: integer); var t: integer; begin t := x; x := y; y := t end;\n"
         "function half(v: double): double; begin result := v / 2 end;\n"
         "begin a := 1; b := 2; swap(a, b); d := half(a); writeln(a, b, ' ', d) end.",
         "21 1\n"},
        {"a call before the body, through forward",
         "program t; procedure b(n: integer); forward;\n"
         "procedure a(n: integer); begin if n > 0 then b(n - 1); write('a', n) end;\n"
         "procedure b(n: integer); begin if n > 0 then a(n - 1); write('b', n) end;\n"
         "begin a(3); writeln end.",
         "b0a1b2a3\n"},
        {"nested routines",
         "program t; function outer(x: integer): integer;\n"
         "  function inner(y: integer): integer; begin inner := y * 2 end;\n"
         "begin outer := inner(x) + 1 end; begin writeln(outer(20)) end.",
         "41\n"},
        {"strings and records through routines",
         "program t; type P = record x, y: integer; end; var q: P;\n"
         "function greet(s: string): string; begin greet := 'hi ' + s end;\n"
         "function make(a, b: integer): P; begin result.x := a; result.y := b end;\n"
         "procedure show(v: P); begin writeln(v.x, v.y) end;\n"
         "begin writeln(greet('you')); q := make(3, 4); show(q); show(make(5, 6)) end.",
         "hi you\n34\n56\n"},
        {"a var parameter reaches an array element and a record field",
         "program t; type P = record x: integer; end; var a: array[0..2] of integer; r: P;\n"
         "procedure inc2(var v: integer); begin v := v + 2 end;\n"
         "begin a[1] := 5; r.x := 7; inc2(a[1]); inc2(r.x); writeln(a[1], r.x) end.",
         "79\n"},
        {"exit leaves the routine only",
         "program t; procedure p(n: integer); begin if n = 1 then exit; writeln(n) end;\n"
         "begin p(1); p(2); writeln('end') end.",
         "2\nend\n"},
        {"a function called as a statement",
         "program t; var n: integer; function f: integer; begin n := n + 1; f := n end;\n"
         "begin n := 0; f; f; writeln(n) end.",
         "2\n"},
    };
    // The checks are not fatal, so one failing program does not hide the following ones; the case
    // name in the message tells them apart.
    for (const auto& c : cases) {
        RunResult r = runProgram(c.program);
        EXPECT_EQ(r.error, 0) << c.name << ": " << (r.log.empty() ? "" : r.log.back());
        EXPECT_TRUE(r.finished) << c.name << ": " << r.machineError;
        EXPECT_EQ(r.output, c.output) << c.name;
        // Calls, early exits and unused results must all leave the stack balanced, which a correct
        // output alone would not prove.
        EXPECT_EQ(r.spChecksLeft, 0u) << c.name;
    }
}

TEST(PascalRoutines, RefusedRoutinesAndCalls)
{
    // An argument for a VAR parameter is parsed as a designator, so x + 1 stops at the plus sign,
    // where a closing parenthesis is expected. Its type must also match strictly: an integer
    // variable is refused for a double, though a value parameter would convert it. Too few
    // arguments are counted, while a surplus one is noticed at its comma. A nested routine cannot
    // reach the local variables of the one around it.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"function f: integer; forward; procedure f; begin end; begin end.",
         "Prozedur unterscheidet sich von vorheriger Funktion"},
        {"procedure p; begin end; procedure p; begin end; begin end.", "Diese Funktion wurde schon definiert"},
        {"procedure p(a, b: integer); begin end; begin p(1) end.", "The number of the arguments is not correct"},
        {"procedure p(a, b: integer); begin end; begin p(1, 2, 3) end.", "Zeichen ')' erwartet aber ',' gefunden!"},
        {"var x: integer; procedure p(var a: integer); begin end; begin p(x + 1) end.",
         "Zeichen ')' erwartet aber '+' gefunden!"},
        {"var x: integer; procedure p(var a: double); begin end; begin p(x) end.",
         "Funktionsaufruf: Der Typ des 1. Parameters (double) ist nicht mit dem Designator (81)kompatibel. "
         "(Strenge Typpruefung da es ein Var Parameter ist."},
        {"procedure p(s: string); begin end; begin p(1) end.",
         "Funktionsaufruf (p) Der Typ des 1. Parameters (string) ist nicht mit dem Ausdruck (81)kompatibel"},
        {"procedure p; virtual; begin end; begin end.", "You can only make methods virtual."},
        {"procedure p(x: nothing); begin end; begin end.", "Unknown Type"},
        {"function f: nothing; begin end; begin end.", "Unbekannter Ergebnistyp: nothing"},
        {"procedure o; var l: integer; procedure i; begin l := 1 end; begin end; begin end.",
         "Lokale Variablen einer umgebenden Routine sind hier nicht erreichbar: l"},
    };
    for (const auto& c : cases) {
        int32_t code = 0;
        // The program heading is added here. The conversion to std::string is needed because two
        // character pointers cannot be joined with a plus sign.
        EXPECT_EQ(compileMessage(std::string("program t; ") + c.text, &code), c.message) << c.text;
        // The table fixes the wording only; of the code it is enough that it is not 0.
        EXPECT_NE(code, 0) << c.text;
    }
    // A constructor outside a class is reported and the parse goes on.
    MachineLog capture(false);
    // The routine is still compiled and can be called like a procedure, so the program prints its
    // c.
    RunResult r = runProgram("program t; constructor c; begin writeln('c') end; begin c end.");
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.output, "c\n");
    // The report is searched for in the whole log, so its place and any other lines do not matter.
    bool reported = false;
    for (const std::string& line : r.log)
        reported |= line == "Konstruktoren sind nur innerhalb einer Klasse erlaubt";
    EXPECT_TRUE(reported);
}

TEST(PascalRoutines, ForwardRoutineWithoutBodyIsAnEmptyRoutine)
{
    // The call of p is accepted and does nothing, so both letters appear with nothing between
    // them.
    RunResult r = runProgram("program t; procedure p; forward; begin writeln('a'); p; writeln('b') end.");
    EXPECT_EQ(r.error, 0);
    EXPECT_TRUE(r.finished) << r.machineError;
    EXPECT_EQ(r.output, "a\nb\n");
    // The missing body is reported in the log only; the compile result stays 0 and the program
    // runs.
    bool reported = false;
    for (const std::string& line : r.log)
        reported |= line == "Die Funktion p wurde nicht definiert";
    EXPECT_TRUE(reported);
}
