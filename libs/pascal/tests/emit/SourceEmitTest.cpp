// The C++ and Lua source forms of parsed programs: the exact texts of the
// node forms, a second emission of the same tree, and the forms built and
// run by g++ and lua5.4 against the runtime files of tools/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../compiler/CompilerTestSupport.h"
#include "compiler/Types.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

using namespace pascaltest;

namespace {

// Parses the program and answers its C++ (or Lua) form; the text of a
// second emission of the same tree when twice is set.
std::string emitted(const std::string& source, bool lua, bool twice = false)
{
    // The compilation is local, so each call parses into a fresh tree and world, and two calls
    // with the same source share no state. EXPECT_EQ and not ASSERT_EQ stands here because
    // googletest's fatal checks need a function that returns void; after a parse failure the
    // emission still runs, and the source in the message names the case.
    CPascalCompilation compilation;
    compilation.setSourceText(fromUtf8(source));
    EXPECT_EQ(compilation.parse(), 0) << source;
    CWorldItem* world = compilation.getWorld();
    for (int round = 0; round < (twice ? 2 : 1); ++round) {
        // Emptied before each round, so that the answer holds the last emission alone. With twice
        // set, the first round's text is thrown away and only its effect on the tree remains,
        // which makes the result comparable with that of a single emission.
        world->outputText = CQelString();
        if (lua)
            compilation.getProgram()->emitLua();
        else
            compilation.getProgram()->emitCpp();
    }
    return toUtf8(world->outputText);
}

// One row of a form table: a whole program, and a piece of text its emission must contain. The
// piece is matched to the letter, so line breaks and the three-space indentation inside it count
// as well.
struct FormCase {
    const char* source;
    const char* expected; // a part of the text
};

// Emits each program by itself and looks for its piece anywhere in the text, so a row need not
// repeat the frame around main. The check is not fatal: one failing row prints its source and the
// whole text, and the rows after it still run.
void expectForms(const std::vector<FormCase>& cases, bool lua)
{
    for (const FormCase& c : cases) {
        const std::string text = emitted(c.source, lua);
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.source << "\n--- gives:\n" << text;
    }
}

// PASCAL_SOURCE_DIR is a string literal supplied by the build. The folder serves twice: as g++'s
// include path for the runtime header, and as the start of LUA_PATH for the runtime module.
std::string toolsFolder() { return std::string(PASCAL_SOURCE_DIR) + "/tools"; }

// The corpus programs are read from here by name with ".pas" added, so a name listed in a test
// must match a file in this folder.
std::string corpusFolder() { return std::string(PASCAL_SOURCE_DIR) + "/tests/compiler/corpus"; }

// Every child process of these tests goes through here: compilers, interpreters and the built
// programs. Standard error is kept apart from standard output, because the tests compare the
// output exactly and use the errors for messages and for the runner's notes. The limit of 60
// seconds holds for each process, a g++ build included. A caller that passes an environment passes
// the full list, not just the additions.
testsupport::ProgramRun run(const std::vector<std::string>& argv,
                            const std::optional<std::vector<std::string>>& environment = std::nullopt)
{
    testsupport::RunOptions options;
    options.errors = testsupport::RunOptions::Errors::apart;
    options.timeoutSeconds = 60;
    options.environment = environment;
    return testsupport::runProcess(argv, options);
}

} // namespace

// The one C++ case that compares the entire text, so it also fixes the frame: the program name as
// a comment, the includes, and main with its return. The text stops at the closing brace with no
// line break after it, which is why the g++ test adds one before it writes the file.
TEST(PascalEmitCpp, SmallProgramLineByLine)
{
    EXPECT_EQ(emitted("program P; begin writeln('x') end.", false),
              "//P\n\n#include <iostream>\n#include \"ParserLib.h\"\nusing namespace std;\n\n"
              "int main(int argc, char* argv[]) {\n   cout << \"x\" << endl;\n   return 0;\n}");
}

// Most rows guard a meaning, not just a layout. Take a = 1, b = 6, c = 3: Pascal reads a + b shl c
// as 1 + 48 = 49, but C++ without the parentheses would shift 7 and give 56. In the same way 7 / 2
// needs the cast to double, or C++ would divide integers and give 3 instead of 3.5. The condition
// of repeat is negated, because until names the end of the loop and while its continuation.
TEST(PascalEmitCpp, NodeForms)
{
    // The array rows show how bounds are turned into C++ indexes: a lower bound of 1 is
    // subtracted, as in a[i-(1)], a lower bound of 0 leaves the index alone, and array[0..9]
    // becomes [10]. The loop rows come in two kinds. If the body cannot touch the limit, the
    // condition reads n directly. If the body assigns to it or calls a routine, for_limit keeps
    // it; the comma expression (i = 1, n) assigns the start first and then reads the limit.
    expectForms(
        {
            // a forward procedure: the prototype first, the definition later
            {"program P; procedure A; forward; procedure B; begin A end; procedure A; begin end; begin end.",
             "\nvoid A();\nvoid B()\n{\n   A();\n}\nvoid A()\n{\n   \n}"},
            // a forward record: the short form first
            {"program P; type R = record; S = integer; R = record x: integer; end; var r: R; begin end.",
             "typedef struct S_R;\ntypedef int S;\ntypedef struct S_R {\n   int x;\n} R;\n"},
            {"program P; var i: integer; begin if i > 0 then i := 1 else i := 2 end.",
             "if ((i) > (0)) i = 1; else i = 2;"},
            {"program P; var i: integer; begin if i > 0 then begin i := 1 end else i := 2 end.",
             "if ((i) > (0)) {\n      i = 1;\n   } else i = 2;"},
            {"program P; var s: string; begin s := 'a\"b\\c' end.", "s = \"a\\\"b\\\\c\";"},
            {"program P; var i: integer; begin i := 1; ; i := 2 end.", "i = 1;\n   ;\n   i = 2;"},
            {"program P; var i, n: integer; s: integer; begin for i := 1 to n do s := s + i end.",
             "for (i = 1;i <= n;i++) s = s + i;"},
            {"program P; var i: integer; begin for i := 3 downto 1 do i := i end.", "for (i = 3;i >= 1;i--) i = i;"},
            {"program P; var i: integer; begin repeat i := i + 1 until i > 3 end.",
             "do {\n      i = i + 1;\n   } while (!((i) > (3)));"},
            {"program P; var x: double; begin x := 7 / 2 end.", "x = (double)7 / 2;"},
            {"program P; var a, b, c: boolean; begin a := (a = b) and c end.", "a = ((a) == (b)) && c;"},
            {"program P; var x: integer; begin x := x and 3; x := x or 4 end.", "x = x & 3;\n   x = x | 4;"},
            {"program P; var a: array[1..3, 0..4] of integer; i, j: integer; begin a[i, j] := 0 end.",
             "a[i-(1)][j] = 0;"},
            {"program P; type R = record x: integer; end; PR = ^R; var p: PR; r: R; begin r.x := 1; p^.x := 2 end.",
             "r.x = 1;\n   p->x = 2;"},
            {"program P; var x: double; begin x := 1.5 end.", "x = 1.500000;"},
            {"program P; type TA = array[0..9] of integer; var a: TA; begin end.", "typedef int TA[10];"},
            {"program P; type TI = integer; var t: TI; begin end.", "typedef int TI;"},
            {"program P; type TFoo = class public x: integer; procedure Paint; end;\n"
             "procedure TFoo.Paint; begin x := 1; self.x := 2 end;\n"
             "var f: TFoo; begin f.Paint end.",
             "\ntypedef class TFoo_PointerClass_{\npublic:\n   int x;\n   \n   void Paint();\n} *TFoo;\n"},
            // a var parameter is a reference, so the caller sees the change
            {"program P; procedure Q(var x: integer; y: integer; const z: integer); begin x := y end; begin end.",
             "void Q(int& x, int y, int z)"},
            // an enumeration declares its values
            {"program P; type TColor = (red, green); var c: TColor; begin c := green end.",
             "enum TColor {red, green};\n\nTColor c;"},
            // an output argument that binds more loosely than "<<" stands in parentheses
            {"program P; var a, b: integer; begin writeln(a shl 3, ' ', a and 255, a or b, a + b, a > b, -a) end.",
             "cout << (a << 3) << \" \" << (a & 255) << (a | b) << a + b << ((a) > (b)) << -a << endl;"},
            // not of an integer is the bitwise complement
            {"program P; var i: integer; b: boolean; begin i := not i; b := not b end.", "i = ~i;\n   b = !b;"},
            // one-byte integers are written as numbers, not as characters
            {"program P; var y: byte; c: char; begin writeln(y, c, y + 1) end.", "cout << (int)y << c << y + 1 << endl;"},
            // the body of a with statement, its members written with the prefix
            {"program P; type R = record x: integer; end; var r: R; begin with r do x := 1 end.", "r.x = 1;"},
            // parentheses where C++ ranks the operators otherwise than Pascal
            {"program P; var a, b, c: integer; begin a := a + b shl c end.", "a = a + (b << c);"},
            {"program P; var a, b, c: integer; begin a := b shl c div 2 + a and b end.", "a = (b << c) / 2 + (a & b);"},
            {"program P; var a, b, c: integer; begin a := -b shr 1; c := -b and c end.", "a = -(b >> 1);\n   c = -(b & c);"},
            {"program P; var a, b, c: integer; begin a := b or c xor a; a := b xor c or a end.",
             "a = (b | c) ^ a;\n   a = b ^ c | a;"},
            {"program P; var a, b, c: integer; x: double; begin x := a shl b / c; x := a * b / c end.",
             "x = (double)(a << b) / c;\n   x = a * (double)b / c;"},
            {"program P; var f, g: boolean; a, b: integer; begin f := f or g and (a < b) xor g end.",
             "f = (f || g && ((a) < (b))) ^ g;"},
            // a limit that the body may change is read once, after the start
            {"program P; var i, n: integer; begin for i := 1 to n do n := n - 1 end.",
             "for (const int for_limit = (i = 1, n);i <= for_limit;i++) n = n - 1;"},
            {"program P; var i, n: integer; function F: integer; begin F := 1 end; begin for i := 1 to n do F end.",
             "for (const int for_limit = (i = 1, n);i <= for_limit;i++) F();"},
            {"program P; var i, n, s: integer; begin for i := n downto s + 1 do s := s + i end.",
             "for (const int for_limit = (i = n, s + 1);i >= for_limit;i--) s = s + i;"},
            // C++ cannot add two literals
            {"program P; var s: string; begin s := 'a' + 'b' + s end.", "s = string(\"a\") + \"b\" + s;"},
        },
        false);
}

TEST(PascalEmitCpp, MembersOfTheOwnClassAndCalls)
{
    // The Pascal class name stands for a pointer in the C++ form, with the class itself named
    // TFoo_PointerClass_. Method definitions are therefore qualified with the longer name, while a
    // call through a variable of type TFoo uses the arrow, as in f->Paint(). Both sides must keep
    // to this naming or the text no longer fits the class declaration.
    const std::string text = emitted("program P; type TFoo = class public x: integer; procedure Paint; end;\n"
                                     "procedure TFoo.Paint; begin x := 1; self.x := 2 end;\n"
                                     "var f: TFoo; begin f.Paint end.",
                                     false);
    EXPECT_NE(text.find("void TFoo_PointerClass_::Paint()\n{\n   x = 1;\n   self->x = 2;\n}"), std::string::npos)
        << text;
    EXPECT_NE(text.find("f->Paint();"), std::string::npos) << text;
}

// Compiled code counts string elements from 0; the C++ and Lua forms index
// the same element.
TEST(PascalEmitCpp, StringIndexMeansWhatCompiledCodeMeans)
{
    // In 'abc' the element with index 1, counted from 0, is 'b', and the run below confirms that
    // for compiled code. The two forms are checked by text only: the index must reach them
    // unchanged, with no 1 added or subtracted.
    const std::string source = "program P; var s: string; c: char; begin s := 'abc'; c := s[1]; writeln(c) end.";
    EXPECT_EQ(runProgram(source).output, "b\n");
    EXPECT_NE(emitted(source, false).find("c = s[1];"), std::string::npos);
    EXPECT_NE(emitted(source, true).find("c = s[1];"), std::string::npos);
}

TEST(PascalEmitCpp, CTypeNames)
{
    // No program is parsed here; the types are made directly in an empty world. Every row uses a
    // CInteger, even those for string, double and pointer, so the C++ name is shown to follow from
    // the name id that was set and not from the class of the type object.
    CWorldItem world;
    struct Case {
        int32_t id;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{kw::Single, "float"},
                                          {kw::Byte, "unsigned char"},
                                          {kw::Int64, "long long"},
                                          {kw::Word, "unsigned short"},
                                          {kw::Smallint, "short"},
                                          {kw::Shortint, "char"},
                                          {kw::Boolean, "bool"},
                                          {kw::Pointer, "void*"},
                                          {kw::Longword, "unsigned int"},
                                          {kw::Double, "double"},
                                          {kw::String, "string"}}) {
        CInteger type(nullptr, &world);
        type.setNameId(c.id);
        EXPECT_EQ(toUtf8(cTypeName(&type)), c.text) << c.id;
    }
    // The world's own integer type is asked as it stands, without a name id set by the test, and
    // must answer plain int.
    EXPECT_EQ(toUtf8(cTypeName(world.getIntegerType())), "int");
}

// An emission leaves the tree as it found it: a declared self variable and a
// class declared forward give the same text the second time.
TEST(PascalEmit, SecondEmissionWritesTheSameText)
{
    // The source holds the two things most exposed to a second emission: TFoo is declared forward
    // and used by TBar before its body comes, and a variable bears the name self. Whatever an
    // emission changed in the tree and left changed would make the second text differ from the
    // first.
    const std::string source = "program P; type TFoo = class; TBar = class public f: TFoo; end;\n"
                               "TFoo = class public x: integer; end;\n"
                               "var self: integer; begin self := 1 end.";
    for (bool lua : {false, true}) {
        // The reference comes from a separate parse that is emitted once; the text compared with
        // it is the second emission of another tree of the same source.
        const std::string once = emitted(source, lua);
        EXPECT_EQ(emitted(source, lua, true), once) << once;
    }
    // Equality alone would also hold for two texts that lack the same line, so the forward
    // declaration and the class body are looked for by themselves.
    const std::string cpp = emitted(source, false);
    EXPECT_NE(cpp.find("typedef class TFoo_PointerClass_ *TFoo;"), std::string::npos) << cpp;
    EXPECT_NE(cpp.find("class TFoo_PointerClass_{"), std::string::npos) << cpp;
    EXPECT_NE(cpp.find("this = 1;"), std::string::npos) << cpp;
}

TEST(PascalEmitLua, SmallProgramLineByLine)
{
    // The whole Lua text, including the call of main at its end, without which the chunk would
    // define the function and do nothing. The require of "qelbase" is resolved through the
    // LUA_PATH that SourceForms::runLua sets. A number variable starts at 0 because an unset Lua
    // local is nil and would fail in arithmetic.
    EXPECT_EQ(emitted("program P; var n: integer; begin n := 2 end.", true),
              "--P\nrequire \"qelbase\"\n\n\nlocal n = 0;\nfunction main() \n   n = 2;\n   return 0;\nend\nmain()");
}

// Lua tables are references, while Pascal records are values. An assignment and a value parameter
// therefore go through pascalcopy, or a change to one record would show in the other; a var
// parameter passes the table itself so that the change does reach the caller.
TEST(PascalEmitLua, NodeForms)
{
    // The row with 0.1 shows that a real constant is held in single precision:
    // 0.10000000149011611938 is the nearest 32-bit float, written with twenty decimals. The
    // operator rows nest calls in Pascal's order of evaluation: in a * b and c or b shr 1 the
    // product is the first argument of logicaland, and that result is the first argument of
    // logicalor.
    expectForms(
        {
            {"program P; var flag: boolean; x: integer; begin if flag then x := 1 end.",
             "if flag then x = 1 end\n"},
            {"program P; type R = record x, y: integer; end; var a, b: R; begin a := b end.",
             "a = pascalcopy(b);"},
            {"program P; type R = record x, y: integer; end; var a: R;\n"
             "procedure Q(var r: R); begin end; begin Q(a) end.",
             "Q(a);"},
            {"program P; type R = record x, y: integer; end; var a: R;\n"
             "procedure Q(r: R); begin end; begin Q(a) end.",
             "Q(pascalcopy(a));"},
            {"program P; type R = record x, y: integer; end; begin end.",
             "function type_create_R()\n   return {x = 0,y = 0};\nend\n"},
            {"program P; type TColor = (red, green); begin end.", "local red = 0;\nlocal green = 1;\n"},
            {"program P; var x: double; begin x := 0.1 end.", "x = 0.10000000149011611938;"},
            {"program P; begin write(1, 2); writeln end.", "io.write(1, 2);\n   print();"},
            // print would put tabs between several arguments
            {"program P; var i: integer; begin writeln(i, ' ', 2); writeln(i) end.",
             "io.write(i, \" \", 2, \"\\n\");\n   print(i);"},
            {"program P; var s: string; begin s := s + 'a' end.", "s = s .. \"a\";"},
            {"program P; var i: integer; begin i := i or 4 end.", "i = logicalor(i, 4);"},
            {"program P; var i: integer; begin for i := 10 downto 1 do i := i + 1 end.",
             "for i = 10, 1, -1 do i = i + 1 end\n"},
            {"program P; var i: integer; begin i := 1 end.", "local i = 0;"},
            // the bit operators, div and mod as calls of the runtime module
            {"program P; var a, b, c: integer; begin a := a + b shl c end.", "a = a + logicalshl(b, c);"},
            {"program P; var a, b, c: integer; begin a := a * b and c or b shr 1 end.",
             "a = logicalor(logicaland(a * b, c), logicalshr(b, 1));"},
            {"program P; var a, b, c: integer; begin a := -b div c mod 2 - a xor 3 end.",
             "a = logicalxor(-pascalmod(pascaldiv(b, c), 2) - a, 3);"},
            {"program P; var a: integer; f, g: boolean; begin a := not a; f := f xor not g end.",
             "a = ~(a);\n   f = f ~= not (g);"},
            {"program P; var a, b: integer; x: double; begin x := a / b + 1 end.", "x = a / b + 1;"},
        },
        true);
}

namespace {

// Builds and runs source forms the way their users do: the C++ form with g++
// against the runtime header, the Lua form with lua5.4 against the runtime
// module, both of tools/, in a folder of their own.
class SourceForms {
public:
    // The version query costs little and tells by its exit status whether the tool can be started.
    // Tests ask this first and skip, so a machine without the tool reports a skipped test and not
    // a failed one.
    static bool haveGpp() { return run({"g++", "--version"}).exitStatus == 0; }
    static bool haveLua() { return run({"lua5.4", "-v"}).exitStatus == 0; }

    // g++ builds the text under the standard; the build's messages in
    // errors when it fails, else the program's run.
    testsupport::ProgramRun runCpp(const std::string& name, const std::string& text,
                                   const std::string& standard = "c++20") const
    {
        // The methods take a name that becomes the file name, and some table names hold a blank,
        // such as "var parameters". The path travels as one element of the argument vector, so it
        // needs no quoting.
        const std::string cpp = m_folder.file(name + ".cpp");
        testsupport::writeFile(cpp, text);
        // The standard is part of the binary's name, so builds of one program under c++17 and
        // c++20 lie side by side, as in "operators-c++17" and "operators-c++20". The source file
        // has no such suffix and is simply written again.
        const std::string binary = m_folder.file(name + "-" + standard);
        // Warnings are switched off with -w, which leaves the error stream for messages that stop
        // the build. The include path leads to the runtime header that the emitted text includes
        // as "ParserLib.h".
        auto build = run({"g++", "-std=" + standard, "-w", "-I" + toolsFolder(), "-o", binary, cpp});
        // A failed build is handed back in the shape of a run, so callers need only one check of
        // the exit status. The status is set to -2 to tell it from a program that ran and failed,
        // and the errors carry the compiler's messages together with the whole source text.
        if (build.exitStatus != 0) {
            build.errors = "g++ -std=" + standard + " refused " + name + ":\n" + build.errors + build.output + text;
            build.exitStatus = -2;
            return build;
        }
        return run({binary});
    }

    testsupport::ProgramRun runLua(const std::string& name, const std::string& text) const
    {
        const std::string chunk = m_folder.file(name + ".lua");
        testsupport::writeFile(chunk, text);
        // The child gets a copy of this process's environment with LUA_PATH added, so that
        // variables such as PATH stay available to it. The array environ ends with a null pointer,
        // which stops the loop.
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        // Lua puts the module name in place of the question mark, so require "qelbase" opens
        // qelbase.lua in the tools folder. The value names no other place, so a module of the same
        // name installed elsewhere is not picked up.
        environment.push_back("LUA_PATH=" + toolsFolder() + "/?.lua");
        return run({"lua5.4", chunk}, environment);
    }

    // The runner on the program file: its run, or with a form its --emit.
    testsupport::ProgramRun pascalRun(const std::string& name, const std::string& source,
                                      const std::string& form = "") const
    {
        // The source is written on each call, also when the same program is run first and emitted
        // afterwards. An empty form means a plain run; otherwise the form, "cpp" or "lua" in these
        // tests, follows --emit, and the emitted text arrives on standard output.
        const std::string file = m_folder.file(name + ".pas");
        testsupport::writeFile(file, source);
        if (form.empty())
            return run({PASCAL_RUN_PATH, file});
        return run({PASCAL_RUN_PATH, "--emit", form, file});
    }

private:
    // One folder serves all programs of a test. Files are told apart by program name and ending
    // (.pas, .cpp, .lua), so names within one test must differ or a later program overwrites an
    // earlier one.
    testsupport::TempFolder m_folder;
};

} // namespace

// The C++ form of the corpus programs inside the documented subset builds
// with g++ and the runtime header, and prints what the compiled program
// prints.
TEST(PascalEmitTools, GppBuildsAndRunsTheCppForm)
{
    if (!SourceForms::haveGpp())
        GTEST_SKIP() << "g++ is not installed";
    SourceForms forms;
    for (const char* name : {"strings", "reals", "enums", "arithmetic", "records", "function_results"}) {
        const std::string source = testsupport::readFile(corpusFolder() + "/" + name + ".pas");
        // The expected output is not written down in the test: it is what the compiled program
        // prints in this process. That run comes first and must succeed, since without it there is
        // nothing to compare the C++ form with, and ASSERT_EQ then ends the whole test.
        const RunResult ours = runProgram(source);
        ASSERT_EQ(ours.error, 0) << name;
        // The line break completes the last line of the text, which ends directly after main's
        // closing brace. A refused build shows up as a status other than 0, with the compiler's
        // messages in the errors.
        const auto result = forms.runCpp(name, emitted(source, false) + "\n");
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_EQ(result.output, ours.output) << name;
    }
}

// The Lua form of programs inside the documented subset (a small program
// and the corpus programs inside it) runs on lua5.4 with the runtime module
// and prints what the compiled program prints.
TEST(PascalEmitTools, Lua54RunsTheLuaForm)
{
    if (!SourceForms::haveLua())
        GTEST_SKIP() << "lua5.4 is not installed";
    // The small program covers the loops, a function result, string joining and both branches of
    // if. Traced: the squares of 1 to 4 sum to 30; 'ab' and 'c' give abc; 30 > 10 prints big; the
    // while loop takes 7 off twice, 30 to 23 to 16; the repeat loop goes 15, 14, 13 and stops at
    // the first value below 14; the last loop prints 321 on one line.
    std::vector<std::pair<std::string, std::string>> programs = {
        {"small", "program L; var i, n: integer; s: string; flag: boolean;\n"
                  "function Sq(x: integer): integer; begin Sq := x * x end;\n"
                  "begin n := 0; for i := 1 to 4 do n := n + Sq(i); writeln(n);\n"
                  "  s := 'ab'; s := s + 'c'; writeln(s); flag := n > 10;\n"
                  "  if flag then writeln('big') else writeln('small');\n"
                  "  while n > 20 do n := n - 7; writeln(n);\n"
                  "  repeat n := n - 1 until n < 14; writeln(n);\n"
                  "  for i := 3 downto 1 do write(i); writeln end."}};
    // These two corpus programs also stand in the list of the g++ test, so they are run in both
    // source forms. The list holds the source text itself, which lets the small program and the
    // files share one loop.
    for (const char* name : {"strings", "records"})
        programs.emplace_back(name, testsupport::readFile(corpusFolder() + "/" + name + ".pas"));
    SourceForms forms;
    for (const auto& [name, source] : programs) {
        // As in the g++ test, the in-process run supplies the expected output and must succeed
        // before the Lua form is judged against it.
        const RunResult ours = runProgram(source);
        ASSERT_EQ(ours.error, 0) << name;
        const auto result = forms.runLua(name, emitted(source, true) + "\n");
        EXPECT_EQ(result.exitStatus, 0) << name << ": " << result.errors;
        EXPECT_EQ(result.output, ours.output) << name;
    }
}

namespace {

// A program run three ways: on the machine, as its C++ form built by g++,
// as its Lua form run by lua5.4 (all through pascal_run, so with the
// built-in library). A form that cannot express the program says so: the
// runner names what on standard error and exits with 5.
struct ThreeWayCase {
    // The name has three uses: as the trace of a failure, as the base of the file names in the
    // temporary folder, and as the key by which the Free Pascal test picks its rows. It must
    // therefore be unique in the table and fit for a file name.
    const char* name;
    const char* source;
    const char* output; // what the machine prints
    // The defaults let a row end after its output when both forms cover the program. A row that
    // turns a form off spells out both flags, because the fields are filled by position.
    bool cpp = true;    // inside the C++ form's subset
    bool lua = true;    // inside the Lua form's subset
    // Read only for a form that is switched off. There is one note for both forms, so a row with
    // both off, like "is", needs words that each of the two runs prints.
    const char* note = ""; // a part of the runner's note for a form outside
};

// The values are picked where languages part ways. With d = -7, d div 2 is -3 and d mod 2 is -1,
// as in C++, while Lua's own operators round down and would give -4 and 1. Integers wrap at 32
// bits: 1000000 shl 12 is 4096000000, less 4294967296 gives -198967296. Shift counts are taken
// modulo 32, so x shl 32 is x and x shr 33 is x shr 1. Halves round to the even number: round(2.5)
// is 2, round(3.5) is 4. byte(300) keeps the low byte, 300 - 256 = 44.
const ThreeWayCase ThreeWayCases[] = {
    {"operators",
     "program operators; var a, b, c, d: integer; x: double;\n"
     "begin a := 1; b := 6; c := 3; d := -7;\n"
     "  writeln(a + b shl c, ' ', a + b * c - d, ' ', c - b - a, ' ', (a + b) * c);\n"
     "  writeln(d div 2, ' ', d mod 2, ' ', b div d, ' ', b mod d, ' ', d div c * c + d mod c);\n"
     "  writeln(b and c, ' ', b or c, ' ', b xor c, ' ', b shr 1, ' ', not b, ' ', d shr 1);\n"
     "  writeln(a + b and c, ' ', b or c and a, ' ', b xor c or a, ' ', b or c xor a, ' ', a shl c + b);\n"
     "  writeln(b shl c div 2, ' ', -b shr 1, ' ', -b and c, ' ', b and c shl a, ' ', b - c xor a);\n"
     "  writeln(a shl 31, ' ', (a shl 31) shr 31, ' ', 1000000 shl 12, ' ', -d shl 29);\n"
     "  x := b * c / 4; writeln(x); x := (b shl c) / 5; writeln(x)\n"
     "end.",
     "49 26 -4 21\n-3 -1 0 6 -7\n2 7 5 3 -7 -4\n3 7 5 6 14\n24 -3 -2 4 2\n"
     "-2147483648 -1 -198967296 -536870912\n4.5\n9.6\n"},
    {"precedence",
     "program prec; var a, b, c, d: integer;\n"
     "begin a := 1; b := 6; c := 3; d := 7;\n"
     "  writeln(a + b shl c, ' ', b shl c div 2, ' ', a + b and c, ' ', b or c and a, ' ', b xor c or a);\n"
     "  writeln(b or c xor a, ' ', a shl c + b, ' ', b and c shl a, ' ', b - c xor a, ' ', b - (-c));\n"
     "  writeln(-d div 2, ' ', -d mod 2, ' ', d - b * c div a mod 4, ' ', not a and b or c xor d)\n"
     "end.",
     "49 24 3 7 5\n6 14 4 2 9\n-3 -1 5 0\n"},
    {"bits",
     "program bits; var x, y, i: integer;\n"
     "begin x := 305419896; y := -x;\n"
     "  writeln(x shl 4, ' ', x shl 8, ' ', x shl 20 shr 20, ' ', y shr 4, ' ', y shl 3);\n"
     "  for i := 0 to 7 do write(x shr (i * 4) and 15, ' '); writeln;\n"
     "  writeln(x and 65535 or 1 shl 20, ' ', x xor y, ' ', not x and 255, ' ', x shl 32, ' ', x shr 33)\n"
     "end.",
     "591751040 878082048 1656 -19088744 1851608128\n8 7 6 5 4 3 2 1 \n"
     "1070712 -16 135 305419896 152709948\n"},
    {"strings",
     "program strs; var s, t: string; i: integer;\n"
     "begin s := 'ab'; t := s + 'c' + s; writeln(t);\n"
     "  if t = 'abcab' then writeln('same') else writeln('other');\n"
     "  for i := 1 to 3 do s := s + 'x'; writeln(s, ' ', 'a' + 'b' + t)\n"
     "end.",
     "abcab\nsame\nabxxx ababcab\n"},
    {"limits",
     "program limits; var i, n, s: integer;\n"
     "begin n := 5; s := 0;\n"
     "  for i := 1 to n do begin n := n - 1; s := s + i end; writeln(s, ' ', n);\n"
     "  n := 3; s := 0;\n"
     "  for i := n downto 1 do begin n := n + 10; s := s + i end; writeln(s, ' ', n);\n"
     "  n := 4; s := 0; for i := 1 to n * 2 do begin n := n + 1; s := s + 1 end; writeln(s, ' ', n);\n"
     "  s := 0; for i := 1 to 10 do if i mod 3 = 0 then s := s + i; writeln(s);\n"
     "  s := 0; i := 0; while i < 10 do begin i := i + 1; if i = 5 then break; s := s + i end; writeln(s);\n"
     "  repeat i := i - 1 until i < 2; writeln(i)\n"
     "end.",
     "15 0\n6 33\n8 12\n18\n10\n1\n"},
    {"records",
     "program recs; type TPoint = record x, y: integer; end;\n"
     "var p, q: TPoint;\n"
     "procedure Move(var r: TPoint; dx: integer); begin r.x := r.x + dx end;\n"
     "function Sum(r: TPoint): integer; begin r.y := r.y + 100; Sum := r.x + r.y end;\n"
     "begin p.x := 1; p.y := 2; q := p; q.x := 10; Move(p, 5);\n"
     "  writeln(p.x, ' ', p.y, ' ', q.x, ' ', Sum(q), ' ', q.y)\n"
     "end.",
     "6 2 10 112 2\n"},
    {"library",
     "program lib; var r: double; i: integer;\n"
     "begin r := sqrt(16) + round(2.5) + round(3.5) + power(2, 10); writeln(r);\n"
     "  i := maxi(3, 9) + mini(3, 9) + clampi(20, 0, 10); writeln(i);\n"
     "  writeln(trunc(-2.7), ' ', floor(-2.5), ' ', ceil(1.2), ' ', log10(1000), ' ', frac(2.25));\n"
     "  if pi > 3.14159 then writeln('pi')\n"
     "end.",
     "1034\n22\n-2 -3 2 3 0.25\npi\n"},
    // casts of a variable to a type of its size or smaller (the machine reads
    // the variable's first bytes as the type)
    {"casts",
     "program casts; var i, j: integer; b: byte; m: smallint; c: char; t: boolean; r: double;\n"
     "begin i := 300; b := byte(i); j := 70000; m := smallint(j); i := 65; c := char(i);\n"
     "  i := 1; t := boolean(i); r := 2.5; r := double(r) * 3; writeln(b, ' ', m, ' ', c, ' ', t, ' ', byte(i) + 1, ' ', r)\n"
     "end.",
     "44 4464 A 1 2 7.5\n", true, false, "lua form: the Lua form has no text for type casts"},
    {"classes",
     "program cls; type TBox = class public w, h: integer;\n"
     "  constructor Create(aw, ah: integer); function Area: integer; end;\n"
     "constructor TBox.Create(aw, ah: integer); begin w := aw; h := ah end;\n"
     "function TBox.Area: integer; begin Area := w * h end;\n"
     "var b: TBox; begin b := TBox.Create(3, 4); writeln(b.Area, ' ', b.w) end.",
     "12 3\n", true, false, "lua form: the Lua form has no text for classes"},
    {"var parameters",
     "program vars; var n: integer; procedure Inc2(var x: integer); begin x := x + 2 end;\n"
     "begin n := 1; Inc2(n); writeln(n) end.",
     "3\n", true, false, "lua form: the Lua form has no text for var parameters"},
    {"is",
     "program isop; type TA = class public x: integer; constructor Create; end;\n"
     "  TB = class(TA) public y: integer; end;\n"
     "constructor TA.Create; begin x := 1 end;\n"
     "var a: TA; begin a := TB.Create; if a is TB then writeln('TB') else writeln('TA') end.",
     "TB\n", false, false, "form: is Operator kann ich nicht"},
};

} // namespace

// Every program of the table prints the same on the machine and through
// each source form that covers it; a form that does not says so.
TEST(PascalEmitTools, ProgramsRunTheSameThreeWays)
{
    // Both tools are needed, since one loop drives both forms; if either is missing the whole test
    // is skipped, the machine runs included.
    const bool gpp = SourceForms::haveGpp();
    const bool lua = SourceForms::haveLua();
    if (!gpp || !lua)
        GTEST_SKIP() << "g++ or lua5.4 is not installed";
    SourceForms forms;
    for (const ThreeWayCase& c : ThreeWayCases) {
        SCOPED_TRACE(c.name);
        // The machine run comes first and sets the standard for both forms. If it fails, the test
        // ends here, because the comparisons below would mean nothing. In the "limits" row, for
        // example, a loop from 1 to n with n = 5 must run five times although its body lowers n to
        // 0, giving "15 0".
        const auto machine = forms.pascalRun(c.name, c.source);
        ASSERT_EQ(machine.exitStatus, 0) << machine.errors;
        EXPECT_EQ(machine.output, c.output);
        for (const std::string form : {"cpp", "lua"}) {
            SCOPED_TRACE(form);
            const auto emission = forms.pascalRun(c.name, c.source, form);
            // The flag that belongs to the current form decides what counts as success. For a form
            // that is off, the runner must refuse with status 5 and name the reason; a text
            // emitted in spite of that would fail the test. There is then nothing to build, so the
            // loop goes on to the next form.
            if (!(form == "cpp" ? c.cpp : c.lua)) {
                EXPECT_EQ(emission.exitStatus, 5) << emission.errors;
                EXPECT_NE(emission.errors.find(c.note), std::string::npos) << emission.errors;
                continue;
            }
            ASSERT_EQ(emission.exitStatus, 0) << emission.errors << emission.output;
            // For a covered form standard error must stay silent: a note printed beside an emitted
            // text is also a failure.
            EXPECT_EQ(emission.errors, "");
            if (form == "lua") {
                // The forms are held against what the machine printed, not against the table. A
                // wrong table entry is thus reported once, at the check above, and does not repeat
                // itself for every form and standard.
                const auto result = forms.runLua(c.name, emission.output);
                EXPECT_EQ(result.exitStatus, 0) << result.errors << emission.output;
                EXPECT_EQ(result.output, machine.output) << emission.output;
                continue;
            }
            // The runtime header serves C++17 (where std::byte came in) and
            // later.
            for (const char* standard : {"c++17", "c++20"}) {
                // The emission is made once and the same text is built under both standards; a
                // difference between them therefore comes from the build and not from the emitter.
                const auto result = forms.runCpp(c.name, emission.output, standard);
                EXPECT_EQ(result.exitStatus, 0) << result.errors;
                EXPECT_EQ(result.output, machine.output) << standard << "\n" << emission.output;
            }
        }
    }
}

// Free Pascal (integers of 32 bits in its objfpc mode) prints the same for
// the table's programs inside the language both share: none of our library
// routines, no shr of a negative number (Free Pascal drops the sign) and no
// sign before a term with and, shl or shr (Free Pascal binds the sign to the
// first factor: -b and c is (-b) and c there, -(b and c) here).
TEST(PascalEmitTools, FreePascalAgreesWithTheTable)
{
    if (run({"fpc", "-iV"}).exitStatus != 0)
        GTEST_SKIP() << "fpc is not installed";
    testsupport::TempFolder folder;
    // The rows left out break one of the conditions above: "operators" and "bits" shift negative
    // numbers to the right, "library" calls built-in routines. "precedence" can stay because its
    // signs stand before div and mod, where both readings agree: -7 div 2 is -3 either way.
    for (const char* name : {"precedence", "strings", "limits", "records"}) {
        SCOPED_TRACE(name);
        // The names are compared as std::string, since == on two char pointers would compare
        // addresses. The check that follows must come before c is dereferenced: a name missing
        // from the table leaves c one past its end.
        const auto c = std::find_if(std::begin(ThreeWayCases), std::end(ThreeWayCases),
                                    [&](const ThreeWayCase& t) { return std::string(t.name) == name; });
        ASSERT_NE(c, std::end(ThreeWayCases));
        const std::string source = folder.file(std::string(name) + ".pas");
        // The first line selects the mode in which integer has 32 bits, and makes string the long
        // string type instead of the one limited to 255 characters. The table's source follows
        // unchanged.
        testsupport::writeFile(source, std::string("{$mode objfpc}{$H+}\n") + c->source + "\n");
        // With -v0 the compiler prints next to nothing, and -FE and -o put the program into the
        // temporary folder under the row's name, where the next step starts it.
        const auto build = run({"fpc", "-v0", "-FE" + folder.path(), "-o" + folder.file(name), source});
        ASSERT_EQ(build.exitStatus, 0) << build.output << build.errors;
        const auto result = run({folder.file(name)});
        // Compared with the text in the table, which ProgramsRunTheSameThreeWays holds against the
        // machine's own output. The two tests together tie both compilers to one expectation.
        EXPECT_EQ(result.output, c->output);
    }
}

namespace {

// The fields stand in the order in which the world lists the binding files. binding() fills them
// by position, so a change of that order has to be made in both places.
struct BindingTexts {
    std::string header, loader, wrapper, unit, unitT, exports;
};

// Parses the program and emits the binding texts instead of a source form. They are collected in
// the world as pairs of file name and text; only the texts are kept here, while
// writeBindingWithPrelude uses the names as well.
BindingTexts binding(const std::string& source)
{
    CPascalCompilation compilation;
    compilation.setSourceText(fromUtf8(source));
    EXPECT_EQ(compilation.parse(), 0) << source;
    compilation.getProgram()->emitBinding();
    const auto files = compilation.getWorld()->bindingFiles();
    EXPECT_EQ(files.size(), 6u);
    return {toUtf8(files[0].second), toUtf8(files[1].second), toUtf8(files[2].second),
            toUtf8(files[3].second), toUtf8(files[4].second), toUtf8(files[5].second)};
}

// One class with the four shapes of method that the binding must tell apart: a constructor, a
// function with a result, a procedure without parameters and one that takes a string. Note that
// Area answers w here; the C++ class in the prelude answers m_x * w, so the results show which of
// them ran.
const char* const FooProgram = "program P; type TFoo = class public\n"
                               "  constructor Create(x: integer); function Area(w: integer): integer;\n"
                               "  procedure Paint; procedure Name(s: string); end;\n"
                               "constructor TFoo.Create(x: integer); begin end;\n"
                               "function TFoo.Area(w: integer): integer; begin Area := w end;\n"
                               "procedure TFoo.Paint; begin end;\n"
                               "procedure TFoo.Name(s: string); begin end;\n"
                               "begin end.";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(PascalEmitBinding, MethodRoutinesInAllTexts)
{
    // Each method becomes a free routine named after the class without its leading T, as in
    // U_Foo_Area. The object is passed as the first parameter, except for Create, which has none
    // yet and returns it. Clients see the object as an untyped pointer, LPVOID in the header and
    // Pointer in the unit; the wrapper maps the same name to CFoo* and can so call the method.
    const BindingTexts t = binding(FooProgram);
    EXPECT_TRUE(has(t.header, "\ntypedef LPVOID TFoo;\n")) << t.header;
    EXPECT_TRUE(has(t.header, "\ntypedef int (QELAPI* PN_U_Foo_Area)(TFoo self, int w);\nextern PN_U_Foo_Area U_Foo_Area;"))
        << t.header;
    EXPECT_TRUE(has(t.header, "\ntypedef TFoo (QELAPI* PN_U_Foo_Create)(int x);")) << t.header;
    EXPECT_TRUE(has(t.header, "\ntypedef void (QELAPI* PN_U_Foo_Paint)(TFoo self);")) << t.header;
    EXPECT_TRUE(has(t.header, "typedef char16_t* string;")) << t.header;
    EXPECT_TRUE(has(t.header, "void Load(LPVOID lib);\n};\n#endif")) << t.header;
    EXPECT_TRUE(has(t.wrapper, "\n#define TFoo CFoo*")) << t.wrapper;
    EXPECT_TRUE(has(t.wrapper, "typedef char16_t *string;")) << t.wrapper;
    EXPECT_TRUE(has(t.wrapper, "\nQEL_API int U_Foo_Area(TFoo self, int w)\n{\n   return self->Area(w);\n};\n"))
        << t.wrapper;
    EXPECT_TRUE(has(t.wrapper, "\n{\n   return new CFoo(x);\n};\n")) << t.wrapper;
    EXPECT_TRUE(has(t.wrapper, "\n{\nself->Paint();\n};\n")) << t.wrapper;
    EXPECT_TRUE(has(t.wrapper, "QEL_API void U_Foo_Name(TFoo self, string s)")) << t.wrapper;
    EXPECT_TRUE(has(t.unit, "    function U_Foo_Area(this: Pointer; w: integer):integer;cdecl;\n")) << t.unit;
    EXPECT_TRUE(has(t.unit, "function U_Foo_Area(this: Pointer; w: integer):integer;cdecl;\nbegin\n"
                            "      Result := TFoo(this).Area(w);\nend;\n"))
        << t.unit;
    EXPECT_TRUE(has(t.unit, "function U_Foo_Create(x: integer):TFoo;cdecl;\nbegin\n      Result := TFoo.Create(x);\nend;"))
        << t.unit;
    EXPECT_TRUE(has(t.unit, "procedure U_Foo_Paint(this: Pointer);cdecl;\nbegin\n   TFoo(this).Paint;\nend;"))
        << t.unit;
    EXPECT_TRUE(has(t.unit, "procedure U_Foo_Name(this: Pointer; s: WideString);cdecl;")) << t.unit;
    EXPECT_TRUE(has(t.unit, "unit QelBinding;\n\ninterface\n\nuses ")) << t.unit;
    EXPECT_TRUE(has(t.unit, "\nimplementation\n")) << t.unit;
    // The five characters are exactly "end." and its line break, so the unit must close with them
    // and nothing may follow.
    EXPECT_EQ(t.unit.substr(t.unit.size() - 5), "end.\n");
    EXPECT_TRUE(has(t.unitT, "unit QelBinding_T;\n")) << t.unitT;
    // The second unit has no bodies: each routine is bound to the library by its name. These names
    // must be spelled as in the wrapper and the exports list, or linking the client fails.
    EXPECT_TRUE(has(t.unitT, "\nimplementation\n\nfunction U_Foo_Create; external 'QelBinding' name 'U_Foo_Create';\n"
                             "function U_Foo_Area; external 'QelBinding' name 'U_Foo_Area';\n"
                             "procedure U_Foo_Paint; external 'QelBinding' name 'U_Foo_Paint';\n"))
        << t.unitT;
    // The header declares each routine as an extern pointer; the loader holds the one definition
    // and fills it in Load by asking the library for the name. The cast uses the pointer type from
    // the header, so parameters and result stay in step with it.
    EXPECT_TRUE(has(t.loader, "\nPN_U_Foo_Area U_Foo_Area;")) << t.loader;
    EXPECT_TRUE(has(t.loader, "\n   U_Foo_Area = (PN_U_Foo_Area)QelGetProcAddress(lib, \"U_Foo_Area\");")) << t.loader;
    // One name to a line in the order of declaration, each followed by a comma, the last one too.
    EXPECT_EQ(t.exports, "U_Foo_Create,\nU_Foo_Area,\nU_Foo_Paint,\nU_Foo_Name,\n");
}

TEST(PascalEmitBinding, FrameAloneAndForwardClasses)
{
    // A program without classes leaves only the frame, which is compared in full for the header.
    // Load is still declared and defined, with an empty body, so a client can call it whether or
    // not there are routines.
    const BindingTexts empty = binding("program P; var i: integer; begin end.");
    EXPECT_EQ(empty.header, "//P\n\n\n#ifndef __QELCLASSES__\n#define __QELCLASSES__\n\n#define QELAPI __cdecl\n"
                            "namespace QelClasses {\ntypedef bool boolean;\ntypedef char16_t* string;\n\n\n\n"
                            "void Load(LPVOID lib);\n};\n#endif\n");
    EXPECT_TRUE(has(empty.loader, "\nvoid Load(LPVOID lib) {\n   \n   \n};\n}")) << empty.loader;
    EXPECT_EQ(empty.exports, "");
    EXPECT_TRUE(has(empty.unitT, "\n\n\nimplementation\nend.\n")) << empty.unitT;
    const BindingTexts forward = binding("program P; type TFoo = class; TBar = class public f: TFoo; end;\n"
                                         "TFoo = class public x: integer; end; R = record x: integer; end; begin end.");
    // TFoo comes up twice in the program, first forward and then with its body, yet the header may
    // hold its typedef once only. The search resumes one character after each hit, so every
    // occurrence is counted.
    size_t count = 0;
    for (size_t at = forward.header.find("typedef LPVOID TFoo;"); at != std::string::npos;
         at = forward.header.find("typedef LPVOID TFoo;", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << forward.header;
    EXPECT_TRUE(has(forward.header, "typedef struct S_R {\n   int x;\n} R;")) << forward.header;
}

namespace {

// Writes the binding files of FooProgram into the folder, with a small
// prelude standing for the framework headers the C++ texts include.
void writeBindingWithPrelude(const testsupport::TempFolder& folder)
{
    // Does the parsing itself instead of calling binding(), because the files must be written
    // under the names the emitter gives them: the texts include one another and the build commands
    // refer to them.
    CPascalCompilation compilation;
    compilation.setSourceText(fromUtf8(FooProgram));
    ASSERT_EQ(compilation.parse(), 0);
    compilation.getProgram()->emitBinding();
    for (const auto& [name, text] : compilation.getWorld()->bindingFiles())
        testsupport::writeFile(folder.file(toUtf8(name)), toUtf8(text));
    // Supplies what the emitted texts expect from the platform. __cdecl is defined as nothing,
    // since the header uses it in its pointer types. QEL_API carries extern "C", which keeps a
    // routine's symbol as plain U_Foo_Area; a C++ symbol would encode the parameter types and
    // dlsym would not find it by name. QelGetProcAddress passes the request on to dlsym.
    testsupport::writeFile(folder.file("qelsystem.h"),
                           "#pragma once\n#include <dlfcn.h>\ntypedef void* LPVOID;\n#define __cdecl\n"
                           "#define QEL_API extern \"C\" __attribute__((visibility(\"default\")))\n"
                           "namespace QelFramework {}\n"
                           "inline LPVOID QelGetProcAddress(LPVOID lib, const char* name) { return dlsym(lib, name); }\n");
    // These headers only have to exist so that the include lines are satisfied; the binding of
    // FooProgram uses nothing from them.
    for (const char* stub : {"QelString.h", "Qel3D.h", "Client.h", "Server.h", "EngineApp.h", "GameMain.h", "EBitmap.h",
                             "Bitmap.h"})
        testsupport::writeFile(folder.file(stub), "#pragma once\n");
    // The class the wrapper calls. It keeps the constructor's argument and multiplies by it, so an
    // answer of 42 for 6 and 7 needs both the right object and the right parameter to have come
    // through.
    testsupport::writeFile(folder.file("MainEngine.h"),
                           "#pragma once\nclass CFoo { public: explicit CFoo(int x) : m_x(x) {}\n"
                           "  int Area(int w) { return m_x * w; } void Paint() {} void Name(char16_t*) {}\n"
                           "  int m_x; };\n");
}

// g++ builds the wrapper source into the shared library libQelBinding.so.
testsupport::ProgramRun buildWrapperLibrary(const testsupport::TempFolder& folder)
{
    // The library is called libQelBinding.so because the second Pascal unit imports from
    // 'QelBinding', and the linker adds the prefix and the ending. A shared library needs
    // position-independent code, hence -fPIC.
    return run({"g++", "-std=c++20", "-w", "-shared", "-fPIC", "-I" + folder.file(""), "-o",
                folder.file("libQelBinding.so"), folder.file("QelWrapper.cpp")});
}

} // namespace

// g++ builds the wrapper into a library that exports the named routines,
// and the header and loader into a client that loads them by name.
TEST(PascalEmitBinding, GppBuildsLibraryAndLoadingClient)
{
    if (run({"g++", "--version"}).exitStatus != 0)
        GTEST_SKIP() << "g++ is not installed";
    testsupport::TempFolder folder;
    writeBindingWithPrelude(folder);
    // The client checks the handle from dlopen before it goes on, and it calls Load ahead of any
    // routine: until then the loader's global pointers are null. It knows the object only as TFoo,
    // an untyped pointer, and passes it back with each call.
    testsupport::writeFile(folder.file("client.cpp"),
                           "#include \"qelsystem.h\"\n#include \"qelclasses.h\"\n#include <cstdio>\n"
                           "int main(int, char** argv) { void* lib = dlopen(argv[1], RTLD_NOW);\n"
                           "  if (!lib) return 2; QelClasses::Load(lib);\n"
                           "  QelClasses::TFoo foo = QelClasses::U_Foo_Create(6); QelClasses::U_Foo_Paint(foo);\n"
                           "  std::printf(\"%d\\n\", QelClasses::U_Foo_Area(foo, 7)); return 0; }\n");
    const std::string library = folder.file("libQelBinding.so");
    const auto wrapper = buildWrapperLibrary(folder);
    ASSERT_EQ(wrapper.exitStatus, 0) << wrapper.errors << wrapper.output;
    // Lists the symbols that the library itself defines for others to link against; names it
    // merely needs from elsewhere are left out.
    const auto symbols = run({"nm", "-D", "--defined-only", library});
    for (const char* name : {"U_Foo_Create", "U_Foo_Area", "U_Foo_Paint", "U_Foo_Name"})
        EXPECT_TRUE(has(symbols.output, name)) << name;
    const std::string client = folder.file("client");
    // The loader source is compiled into the client and the wrapper is not, so the routines can be
    // reached only through the library opened at run time. -ldl comes last because the linker
    // looks for symbols still open from the files before it.
    const auto build = run({"g++", "-std=c++20", "-w", "-I" + folder.file(""), "-o", client, folder.file("client.cpp"),
                            folder.file("QelLoader.cpp"), "-ldl"});
    ASSERT_EQ(build.exitStatus, 0) << build.errors << build.output;
    // The library is given with its path, so dlopen opens that file directly and no search path
    // has to be set for the client.
    const auto result = run({client, library});
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    // Create(6) followed by Area(7) gives 6 * 7 = 42 from the CFoo of the prelude.
    EXPECT_EQ(result.output, "42\n");
}

// Free Pascal compiles both unit texts against stub units that stand for
// the hosting application: the first with the routines' bodies, the second
// importing the same routines from the binding library; a Free Pascal
// client of the second unit, linked against the library g++ built from the
// wrapper source, calls the methods through the exported names.
TEST(PascalEmitBinding, FreePascalCompilesBothUnitTexts)
{
    if (run({"fpc", "-iV"}).exitStatus != 0 || run({"g++", "--version"}).exitStatus != 0)
        GTEST_SKIP() << "fpc or g++ is not installed";
    testsupport::TempFolder folder;
    writeBindingWithPrelude(folder);
    // Empty units that satisfy the uses clauses of the emitted texts; the declarations those texts
    // do need stand in QelClassesBase below.
    for (const char* unit : {"Windows", "Graphics", "QelTypes", "QelSystem", "QelStrings", "QelMath", "Qel3D",
                             "QelBitmaps", "QelFonts", "QelFiles", "QelSound", "QelInput", "QelClient", "QelServer",
                             "QelEngineApp", "QelGameMain", "QelMainEngine", "QelResources"})
        testsupport::writeFile(folder.file(std::string(unit) + ".pas"),
                               std::string("unit ") + unit + ";\ninterface\nimplementation\nend.\n");
    // The first unit's bodies cast the pointer to TFoo and call its methods, so this stub must
    // declare them with fitting parameters, WideString for the string included. Its Area answers w
    // alone, unlike the C++ class, which matters for the result at the end.
    testsupport::writeFile(folder.file("QelClassesBase.pas"),
                           "unit QelClassesBase;\ninterface\ntype TFoo = class\n"
                           "  constructor Create(x: integer); function Area(w: integer): integer;\n"
                           "  procedure Paint; procedure Name(s: WideString); end;\nimplementation\n"
                           "constructor TFoo.Create(x: integer); begin end;\n"
                           "function TFoo.Area(w: integer): integer; begin Area := w end;\n"
                           "procedure TFoo.Paint; begin end;\nprocedure TFoo.Name(s: WideString); begin end;\nend.\n");
    // Units are looked up and written in the same folder (-Fu and -FU), so units compiled by one
    // call are found by the next. The folder is also the library path (-Fl), which the client
    // needs to link against the wrapper library, and the place of the finished program (-FE).
    const auto fpc = [&](const std::string& file) {
        return run({"fpc", "-Mdelphi", "-Fu" + folder.file(""), "-FU" + folder.file(""), "-Fl" + folder.file(""),
                    "-FE" + folder.file(""), folder.file(file)});
    };
    for (const char* unit : {"QelBinding.pas", "QelBinding_T.pas"}) {
        const auto result = fpc(unit);
        EXPECT_EQ(result.exitStatus, 0) << unit << ":\n" << result.output << result.errors;
    }
    // Must precede the build of the client, whose link step looks for the library. The two units
    // above need it only once a program uses them.
    const auto wrapper = buildWrapperLibrary(folder);
    ASSERT_EQ(wrapper.exitStatus, 0) << wrapper.errors << wrapper.output;
    // The client goes through the importing unit, so foo points to a C++ object and is handled as
    // a bare Pointer. The call with 'name' also sends a WideString across the border, where the
    // C++ side receives a char16_t pointer.
    testsupport::writeFile(folder.file("client.pas"),
                           "program client;\nuses QelClassesBase, QelBinding_T;\nvar foo: Pointer;\n"
                           "begin\n  foo := Pointer(U_Foo_Create(6));\n  U_Foo_Paint(foo);\n"
                           "  U_Foo_Name(foo, 'name');\n  writeln(U_Foo_Area(foo, 7));\nend.\n");
    const auto build = fpc("client.pas");
    ASSERT_EQ(build.exitStatus, 0) << build.output << build.errors;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    // The client was linked against the library by name, and the system's loader looks for it at
    // program start. The temporary folder is not among its usual places, so the variable names it;
    // the rest of the environment is passed on unchanged.
    environment.push_back("LD_LIBRARY_PATH=" + folder.file(""));
    const auto result = run({folder.file("client")}, environment);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    // The Pascal stub's Area would print 7 here. 42 shows that the call went through the exported
    // name into the library built by g++.
    EXPECT_EQ(result.output, "42\n");
}
