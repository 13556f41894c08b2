// The C++ and Lua source forms of parsed programs: the exact texts of the
// node forms, a second emission of the same tree, and the forms built and
// run by g++ and lua5.4 against the runtime files of tools/.
#include <gtest/gtest.h>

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
    CPascalCompilation compilation;
    compilation.setSourceText(fromUtf8(source));
    EXPECT_EQ(compilation.parse(), 0) << source;
    CWorldItem* world = compilation.getWorld();
    for (int round = 0; round < (twice ? 2 : 1); ++round) {
        world->outputText = CQelString();
        if (lua)
            compilation.getProgram()->emitLua();
        else
            compilation.getProgram()->emitCpp();
    }
    return toUtf8(world->outputText);
}

struct FormCase {
    const char* source;
    const char* expected; // a part of the text
};

void expectForms(const std::vector<FormCase>& cases, bool lua)
{
    for (const FormCase& c : cases) {
        const std::string text = emitted(c.source, lua);
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.source << "\n--- gives:\n" << text;
    }
}

std::string toolsFolder() { return std::string(PASCAL_SOURCE_DIR) + "/tools"; }

std::string corpusFolder() { return std::string(PASCAL_SOURCE_DIR) + "/tests/compiler/corpus"; }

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

TEST(PascalEmitCpp, SmallProgramLineByLine)
{
    EXPECT_EQ(emitted("program P; begin writeln('x') end.", false),
              "//P\n\n#include <iostream>\n#include \"ParserLib.h\"\nusing namespace std;\n\n"
              "int main(int argc, char* argv[]) {\n   cout << \"x\" << endl;\n   return 0;\n}");
}

TEST(PascalEmitCpp, NodeForms)
{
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
        },
        false);
}

TEST(PascalEmitCpp, MembersOfTheOwnClassAndCalls)
{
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
    const std::string source = "program P; var s: string; c: char; begin s := 'abc'; c := s[1]; writeln(c) end.";
    EXPECT_EQ(runProgram(source).output, "b\n");
    EXPECT_NE(emitted(source, false).find("c = s[1];"), std::string::npos);
    EXPECT_NE(emitted(source, true).find("c = s[1];"), std::string::npos);
}

TEST(PascalEmitCpp, CTypeNames)
{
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
    EXPECT_EQ(toUtf8(cTypeName(world.getIntegerType())), "int");
}

// An emission leaves the tree as it found it: a declared self variable and a
// class declared forward give the same text the second time.
TEST(PascalEmit, SecondEmissionWritesTheSameText)
{
    const std::string source = "program P; type TFoo = class; TBar = class public f: TFoo; end;\n"
                               "TFoo = class public x: integer; end;\n"
                               "var self: integer; begin self := 1 end.";
    for (bool lua : {false, true}) {
        const std::string once = emitted(source, lua);
        EXPECT_EQ(emitted(source, lua, true), once) << once;
    }
    const std::string cpp = emitted(source, false);
    EXPECT_NE(cpp.find("typedef class TFoo_PointerClass_ *TFoo;"), std::string::npos) << cpp;
    EXPECT_NE(cpp.find("class TFoo_PointerClass_{"), std::string::npos) << cpp;
    EXPECT_NE(cpp.find("this = 1;"), std::string::npos) << cpp;
}

TEST(PascalEmitLua, SmallProgramLineByLine)
{
    EXPECT_EQ(emitted("program P; var n: integer; begin n := 2 end.", true),
              "--P\nrequire \"qelbase\"\n\n\nlocal n = 0;\nfunction main() \n   n = 2;\n   return 0;\nend\nmain()");
}

TEST(PascalEmitLua, NodeForms)
{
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
            {"program P; var i: integer; begin i := i or 4 end.", "i = i logicalor 4;"},
            {"program P; var i: integer; begin for i := 10 downto 1 do i := i + 1 end.",
             "for i = 10, 1, -1 do i = i + 1 end\n"},
            {"program P; var i: integer; begin i := 1 end.", "local i = 0;"},
        },
        true);
}

// The C++ form of the corpus programs inside the documented subset builds
// with g++ and the runtime header, and prints what the compiled program
// prints.
TEST(PascalEmitTools, GppBuildsAndRunsTheCppForm)
{
    if (run({"g++", "--version"}).exitStatus != 0)
        GTEST_SKIP() << "g++ is not installed";
    testsupport::TempFolder folder;
    for (const char* name : {"strings", "reals", "enums", "arithmetic", "records", "function_results"}) {
        const std::string source = testsupport::readFile(corpusFolder() + "/" + name + ".pas");
        const RunResult ours = runProgram(source);
        ASSERT_EQ(ours.error, 0) << name;
        const std::string cpp = folder.file(std::string(name) + ".cpp");
        testsupport::writeFile(cpp, emitted(source, false) + "\n");
        const std::string binary = folder.file(name);
        const auto build = run({"g++", "-std=c++20", "-w", "-I" + toolsFolder(), "-o", binary, cpp});
        ASSERT_EQ(build.exitStatus, 0) << name << ":\n" << build.errors << build.output;
        const auto result = run({binary});
        EXPECT_EQ(result.output, ours.output) << name;
    }
}

// The Lua form of programs inside the documented subset (a small program
// and the corpus programs inside it) runs on lua5.4 with the runtime module
// and prints what the compiled program prints.
TEST(PascalEmitTools, Lua54RunsTheLuaForm)
{
    if (run({"lua5.4", "-v"}).exitStatus != 0)
        GTEST_SKIP() << "lua5.4 is not installed";
    std::vector<std::pair<std::string, std::string>> programs = {
        {"small", "program L; var i, n: integer; s: string; flag: boolean;\n"
                  "function Sq(x: integer): integer; begin Sq := x * x end;\n"
                  "begin n := 0; for i := 1 to 4 do n := n + Sq(i); writeln(n);\n"
                  "  s := 'ab'; s := s + 'c'; writeln(s); flag := n > 10;\n"
                  "  if flag then writeln('big') else writeln('small');\n"
                  "  while n > 20 do n := n - 7; writeln(n);\n"
                  "  repeat n := n - 1 until n < 14; writeln(n);\n"
                  "  for i := 3 downto 1 do write(i); writeln end."}};
    for (const char* name : {"strings", "records"})
        programs.emplace_back(name, testsupport::readFile(corpusFolder() + "/" + name + ".pas"));
    testsupport::TempFolder folder;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back("LUA_PATH=" + toolsFolder() + "/?.lua");
    for (const auto& [name, source] : programs) {
        const RunResult ours = runProgram(source);
        ASSERT_EQ(ours.error, 0) << name;
        const std::string chunk = folder.file(name + ".lua");
        testsupport::writeFile(chunk, emitted(source, true) + "\n");
        const auto result = run({"lua5.4", chunk}, environment);
        EXPECT_EQ(result.exitStatus, 0) << name << ": " << result.errors;
        EXPECT_EQ(result.output, ours.output) << name;
    }
}

namespace {

struct BindingTexts {
    std::string header, loader, wrapper, unit, unitT, exports;
};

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
    EXPECT_EQ(t.unit.substr(t.unit.size() - 5), "end.\n");
    EXPECT_TRUE(has(t.unitT, "unit QelBinding_T;\n")) << t.unitT;
    EXPECT_TRUE(has(t.unitT, "\nimplementation\n\nfunction U_Foo_Create; external 'QelBinding' name 'U_Foo_Create';\n"
                             "function U_Foo_Area; external 'QelBinding' name 'U_Foo_Area';\n"
                             "procedure U_Foo_Paint; external 'QelBinding' name 'U_Foo_Paint';\n"))
        << t.unitT;
    EXPECT_TRUE(has(t.loader, "\nPN_U_Foo_Area U_Foo_Area;")) << t.loader;
    EXPECT_TRUE(has(t.loader, "\n   U_Foo_Area = (PN_U_Foo_Area)QelGetProcAddress(lib, \"U_Foo_Area\");")) << t.loader;
    EXPECT_EQ(t.exports, "U_Foo_Create,\nU_Foo_Area,\nU_Foo_Paint,\nU_Foo_Name,\n");
}

TEST(PascalEmitBinding, FrameAloneAndForwardClasses)
{
    const BindingTexts empty = binding("program P; var i: integer; begin end.");
    EXPECT_EQ(empty.header, "//P\n\n\n#ifndef __QELCLASSES__\n#define __QELCLASSES__\n\n#define QELAPI __cdecl\n"
                            "namespace QelClasses {\ntypedef bool boolean;\ntypedef char16_t* string;\n\n\n\n"
                            "void Load(LPVOID lib);\n};\n#endif\n");
    EXPECT_TRUE(has(empty.loader, "\nvoid Load(LPVOID lib) {\n   \n   \n};\n}")) << empty.loader;
    EXPECT_EQ(empty.exports, "");
    EXPECT_TRUE(has(empty.unitT, "\n\n\nimplementation\nend.\n")) << empty.unitT;
    const BindingTexts forward = binding("program P; type TFoo = class; TBar = class public f: TFoo; end;\n"
                                         "TFoo = class public x: integer; end; R = record x: integer; end; begin end.");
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
    CPascalCompilation compilation;
    compilation.setSourceText(fromUtf8(FooProgram));
    ASSERT_EQ(compilation.parse(), 0);
    compilation.getProgram()->emitBinding();
    for (const auto& [name, text] : compilation.getWorld()->bindingFiles())
        testsupport::writeFile(folder.file(toUtf8(name)), toUtf8(text));
    testsupport::writeFile(folder.file("qelsystem.h"),
                           "#pragma once\n#include <dlfcn.h>\ntypedef void* LPVOID;\n#define __cdecl\n"
                           "#define QEL_API extern \"C\" __attribute__((visibility(\"default\")))\n"
                           "namespace QelFramework {}\n"
                           "inline LPVOID QelGetProcAddress(LPVOID lib, const char* name) { return dlsym(lib, name); }\n");
    for (const char* stub : {"QelString.h", "Qel3D.h", "Client.h", "Server.h", "EngineApp.h", "GameMain.h", "EBitmap.h",
                             "Bitmap.h"})
        testsupport::writeFile(folder.file(stub), "#pragma once\n");
    testsupport::writeFile(folder.file("MainEngine.h"),
                           "#pragma once\nclass CFoo { public: explicit CFoo(int x) : m_x(x) {}\n"
                           "  int Area(int w) { return m_x * w; } void Paint() {} void Name(char16_t*) {}\n"
                           "  int m_x; };\n");
}

// g++ builds the wrapper source into the shared library libQelBinding.so.
testsupport::ProgramRun buildWrapperLibrary(const testsupport::TempFolder& folder)
{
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
    testsupport::writeFile(folder.file("client.cpp"),
                           "#include \"qelsystem.h\"\n#include \"qelclasses.h\"\n#include <cstdio>\n"
                           "int main(int, char** argv) { void* lib = dlopen(argv[1], RTLD_NOW);\n"
                           "  if (!lib) return 2; QelClasses::Load(lib);\n"
                           "  QelClasses::TFoo foo = QelClasses::U_Foo_Create(6); QelClasses::U_Foo_Paint(foo);\n"
                           "  std::printf(\"%d\\n\", QelClasses::U_Foo_Area(foo, 7)); return 0; }\n");
    const std::string library = folder.file("libQelBinding.so");
    const auto wrapper = buildWrapperLibrary(folder);
    ASSERT_EQ(wrapper.exitStatus, 0) << wrapper.errors << wrapper.output;
    const auto symbols = run({"nm", "-D", "--defined-only", library});
    for (const char* name : {"U_Foo_Create", "U_Foo_Area", "U_Foo_Paint", "U_Foo_Name"})
        EXPECT_TRUE(has(symbols.output, name)) << name;
    const std::string client = folder.file("client");
    const auto build = run({"g++", "-std=c++20", "-w", "-I" + folder.file(""), "-o", client, folder.file("client.cpp"),
                            folder.file("QelLoader.cpp"), "-ldl"});
    ASSERT_EQ(build.exitStatus, 0) << build.errors << build.output;
    const auto result = run({client, library});
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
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
    for (const char* unit : {"Windows", "Graphics", "QelTypes", "QelSystem", "QelStrings", "QelMath", "Qel3D",
                             "QelBitmaps", "QelFonts", "QelFiles", "QelSound", "QelInput", "QelClient", "QelServer",
                             "QelEngineApp", "QelGameMain", "QelMainEngine", "QelResources"})
        testsupport::writeFile(folder.file(std::string(unit) + ".pas"),
                               std::string("unit ") + unit + ";\ninterface\nimplementation\nend.\n");
    testsupport::writeFile(folder.file("QelClassesBase.pas"),
                           "unit QelClassesBase;\ninterface\ntype TFoo = class\n"
                           "  constructor Create(x: integer); function Area(w: integer): integer;\n"
                           "  procedure Paint; procedure Name(s: WideString); end;\nimplementation\n"
                           "constructor TFoo.Create(x: integer); begin end;\n"
                           "function TFoo.Area(w: integer): integer; begin Area := w end;\n"
                           "procedure TFoo.Paint; begin end;\nprocedure TFoo.Name(s: WideString); begin end;\nend.\n");
    const auto fpc = [&](const std::string& file) {
        return run({"fpc", "-Mdelphi", "-Fu" + folder.file(""), "-FU" + folder.file(""), "-Fl" + folder.file(""),
                    "-FE" + folder.file(""), folder.file(file)});
    };
    for (const char* unit : {"QelBinding.pas", "QelBinding_T.pas"}) {
        const auto result = fpc(unit);
        EXPECT_EQ(result.exitStatus, 0) << unit << ":\n" << result.output << result.errors;
    }
    const auto wrapper = buildWrapperLibrary(folder);
    ASSERT_EQ(wrapper.exitStatus, 0) << wrapper.errors << wrapper.output;
    testsupport::writeFile(folder.file("client.pas"),
                           "program client;\nuses QelClassesBase, QelBinding_T;\nvar foo: Pointer;\n"
                           "begin\n  foo := Pointer(U_Foo_Create(6));\n  U_Foo_Paint(foo);\n"
                           "  U_Foo_Name(foo, 'name');\n  writeln(U_Foo_Area(foo, 7));\nend.\n");
    const auto build = fpc("client.pas");
    ASSERT_EQ(build.exitStatus, 0) << build.output << build.errors;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back("LD_LIBRARY_PATH=" + folder.file(""));
    const auto result = run({folder.file("client")}, environment);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(result.output, "42\n");
}
