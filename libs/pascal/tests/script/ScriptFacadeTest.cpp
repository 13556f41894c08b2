// The script system: library and host declarations, compiling a script and
// running its main program, console commands on the script's global frame,
// and the console script against the console vocabulary.
#include <gtest/gtest.h>

#include "../compiler/CompilerTestSupport.h"
#include "ConsoleHostFake.h"
#include "compiler/Declarations.h"
#include "compiler/NameTable.h"
#include "compiler/Routines.h"
#include "script/CommandLineSystem.h"
#include "system/TempFolder.h"
#include "vm/MemoryLayout.h"

using namespace pascaltest;

namespace {

// Compiling also runs the main program, so the globals already hold the values it left when this
// returns. The system is returned after a failed compile too, so a test can look at its error
// state. A caller that passes no error pointer never sees the code and relies on the source being
// correct.
qel_refptr<CCommandLineSystem> compiled(const char16_t* source, int32_t* error = nullptr)
{
    qel_refptr<CCommandLineSystem> system = CCommandLineSystem::fromText(CQelString(source));
    const int32_t e = system->compileScript();
    if (error)
        *error = e;
    return system;
}

// Looks the name up by its interned id among the unit's declarations and reads four bytes at the
// variable's offset. The offset serves directly as a machine address, which fits globals, as the
// main frame starts at 0. The name must be a declared global and the script must have compiled:
// neither the variable nor the machine is checked for null.
int32_t globalInt(CCommandLineSystem& s, const char16_t* name)
{
    CVariable* v = static_cast<CVariable*>(
        s.getUnit()->findLocal(CNameTable::getInstance()->intern(CQelString(name, false))));
    return s.getMachine()->readInt(v->m_offset);
}

} // namespace

// The library is declared by fromText, before any compile, so the unit is inspected here without
// calling compileScript.
TEST(PascalScriptSystem, LibraryRegistration)
{
    MachineLog log(false);
    qel_refptr<CCommandLineSystem> s = CCommandLineSystem::fromText(CQelString(u"program t; begin end."));
    CDeklaration* unit = s->getUnit();
    ASSERT_EQ(unit->m_routines.size(), 29u);
    for (int i = 0; i < 29; ++i) {
        CLibFunktion* f = static_cast<CFunktion*>(unit->m_routines[static_cast<size_t>(i)].get())->asLibrary();
        ASSERT_TRUE(f);
        // Ids follow the order of registration and start at 1, so the routine at index 28 has id
        // 29. A routine inserted in the middle shifts the ids behind it.
        EXPECT_EQ(f->m_id, i + 1);
        EXPECT_EQ(f->m_internal, 1);
    }
    EXPECT_EQ(nameOf(unit->m_routines[28]->declaredNameId()), CQelString(u"power"));
    CVariable* pi = static_cast<CVariable*>(unit->findLocal(CNameTable::getInstance()->intern(CQelString(u"pi"))));
    ASSERT_TRUE(pi);
    // A constant is declared as a CVariable too, and m_constKind is what tells it apart from a
    // variable.
    EXPECT_EQ(pi->m_constKind, CVariable::RealConstant);
    EXPECT_EQ(log.errorLines(), 0);
}

// Follows one library call and one host call from declaration through the generated code to the
// effect at run time.
TEST(PascalScriptSystem, LibraryAndForeignCalls)
{
    MachineLog log(false);
    qel_refptr<CCommandLineSystem> s = CCommandLineSystem::fromText(
        CQelString(u"program t; var r: double; i: integer; begin r := power(2, 10); i := maxi(3, 9);\n"
                   u"  writeln(r, ' ', i, ' ', pi > 3.14); host(7) end."));
    // The host function captures this by reference and runs inside compileScript, so it has to be
    // declared before the function is added and live until the compile returns.
    int32_t seen = 0;
    // Five entries of the same name take numbers 0 to 4, which shows that equal names are not
    // merged, and they push host to number 5. A mix-up of the table's number with another index
    // would hardly show if both were 0.
    for (int k = 0; k < 5; ++k)
        s->getForeignTable()->addFunction(CQelString(u"unused"), [](VirtualPC*, uint8_t*, uint8_t*) { return true; });
    const int32_t number = s->getForeignTable()->addFunction(
        CQelString(u"host"), [&seen](VirtualPC*, uint8_t*, uint8_t* p) {
            // The parameter pointer addresses the first argument, stored as a little-endian 32-bit
            // integer.
            seen = qel_le::get<int32_t>(p);
            return true;
        });
    ASSERT_EQ(number, 5);
    // The heading has to be known before compileScript, because the script text calls host by
    // name. The number ties the heading to the function in the foreign table, and 0 means that the
    // declaration was accepted.
    ASSERT_EQ(declareForeignRoutine(s->getUnit(), number, CQelString(u"procedure host(v: integer);")), 0);
    ASSERT_EQ(s->compileScript(), 0);
    const std::vector<std::string> code = instructionTexts(*s->getProgramUnit());
    // Arguments are loaded from left to right and the call comes after them: 3, then 9, then the
    // library call for maxi.
    EXPECT_TRUE(containsSequence(code, {"LoadInt4 3", "LoadInt4 9", "interncall"}));
    EXPECT_TRUE(containsSequence(code, {"mst", "LoadInt4 7", "foreigncall"}));
    bool foreign = false;
    // The operand of foreigncall is compared with the index the program unit gives for the name
    // host, not with its number 5 in the foreign table. The script has a single foreign call, so
    // the loop's last match is also its first.
    for (const SInstruction& in : s->getProgramUnit()->getInstructions())
        if (in.opcode == vpc::foreigncall)
            foreign = in.a == s->getProgramUnit()->findForeignFunction(CQelString(u"host"));
    EXPECT_TRUE(foreign);
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(globalInt(*s, u"i"), 9);
}

// Covers the codes returned by the three declaration functions, and what a failed declaration
// leaves behind in the unit.
TEST(PascalScriptSystem, HostDeclarationsReportFailures)
{
    MachineLog log(false);
    qel_refptr<CCommandLineSystem> s = CCommandLineSystem::fromText(CQelString(u"program t; begin end."));
    CDeklaration* unit = s->getUnit();
    const size_t before = unit->m_routines.size();
    // TVec is not declared yet, so the heading fails and the routine count has to stay as it was.
    // The same heading is accepted below, once the type exists.
    EXPECT_NE(declareForeignRoutine(unit, 0, CQelString(u"procedure p(v: TVec);")), 0);
    EXPECT_EQ(unit->m_routines.size(), before);
    EXPECT_EQ(declareType(unit, CQelString(u"TVec = record x: single; end;")), 0);
    EXPECT_EQ(declareForeignRoutine(unit, 0, CQelString(u"procedure p(v: TVec);")), 0);
    EXPECT_EQ(unit->m_routines.size(), before + 1);
    // An error code does not mean that nothing was declared. This text lacks the closing semicolon
    // that the type declarations carry; it is reported as an error, yet K can be found afterwards.
    EXPECT_NE(declareConstant(unit, CQelString(u"K = 5")), 0);
    EXPECT_TRUE(unit->findLocal(CNameTable::getInstance()->intern(CQelString(u"K"))));
    EXPECT_NE(declareType(unit, CQelString(u"T = record x: nothing; end;")), 0);
}

// A command is compiled behind the program's instructions, run on the same global frame and then
// taken back, whether it succeeds or not. An empty result means success, any other text is the
// error message.
TEST(PascalScriptSystem, Commands)
{
    MachineLog log(false);
    int32_t error = -1;
    qel_refptr<CCommandLineSystem> s = compiled(u"program t; var x: integer; s: string; begin x := 0; s := 'a' end.",
                                               &error);
    ASSERT_EQ(error, 0);
    // The size of the program alone. The count has to return to this value after each command, or
    // code would pile up with every line typed.
    const int32_t n = s->getProgramUnit()->getInstructionCount();
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"x := 1"))), "");
    EXPECT_EQ(globalInt(*s, u"x"), 1);
    EXPECT_EQ(s->getProgramUnit()->getInstructionCount(), n);

    // An incomplete assignment fails in the compiler. Its message ends with a newline, unlike the
    // run-time and limit messages compared in FailingCommandsReturnTheirMessage.
    const std::string message = toUtf8(s->execute(CQelString(u"x := ")));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.back(), '\n');
    EXPECT_EQ(s->getProgramUnit()->getInstructionCount(), n);

    // Globals keep their values between commands; SP and MP come back.
    const int32_t sp = s->getMachine()->getSP();
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"s := s + 'b'"))), "");
    // x is 1 before the loop, so 1000 increments give 1001. A single stack slot left behind by a
    // command would show up as a thousandfold shift of SP.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(toUtf8(s->execute(CQelString(u"x := x + 1"))), "");
    EXPECT_EQ(globalInt(*s, u"x"), 1001);
    EXPECT_EQ(s->getMachine()->getSP(), sp);
    EXPECT_EQ(s->getMachine()->getMP(), 0);
    EXPECT_EQ(s->getMachine()->getSPCheckDepth(), 0u);
    // The hook takes the output of later commands. s was 'a' after the main program and got 'b'
    // from a command, hence the line ab.
    qel_refptr<ScriptedHook> hook(new ScriptedHook);
    s->setIOHook(hook.get());
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"writeln(s)"))), "");
    EXPECT_EQ(toUtf8(hook->output), "ab\n");
}

// A string variable can go on referring to the literal it was given, so taking back a command's
// data must not let a later command overwrite that literal.
TEST(PascalScriptSystem, AStringGivenALiteralOfACommandKeepsItAfterLaterCommands)
{
    MachineLog log(false);
    qel_refptr<CCommandLineSystem> s = compiled(u"program t; var s, u: string; begin end.");
    qel_refptr<ScriptedHook> hook(new ScriptedHook);
    s->setIOHook(hook.get());
    ASSERT_EQ(toUtf8(s->execute(CQelString(u"s := 'hello'"))), "");
    // This literal is longer than 'hello'. If it were placed over the first one, s would print as
    // z characters at the end.
    ASSERT_EQ(toUtf8(s->execute(CQelString(u"u := 'zzzzzzzz'"))), "");
    // A literal nothing keeps goes with its command.
    const int32_t data = s->getProgramUnit()->getDataSize();
    ASSERT_EQ(toUtf8(s->execute(CQelString(u"writeln('xxxxxxxxxxxx')"))), "");
    EXPECT_EQ(s->getProgramUnit()->getDataSize(), data);
    ASSERT_EQ(toUtf8(s->execute(CQelString(u"writeln(s, u)"))), "");
    EXPECT_EQ(toUtf8(hook->output), "xxxxxxxxxxxx\nhellozzzzzzzz\n");
}

// Shows that the instructions of a command start at the position right behind the program, and
// that the next command overwrites them there.
TEST(PascalScriptSystem, CommandsReuseTheCodePositions)
{
    MachineLog log(false);
    qel_refptr<CCommandLineSystem> s = compiled(u"program t; var x: integer; begin end.");
    const int32_t n = s->getProgramUnit()->getInstructionCount();
    s->execute(CQelString(u"x := 1"));
    // A copy and not a reference, because the next command writes to the same position. The
    // instruction can still be read after the command was taken back, as only the count is reset
    // and the array keeps its content.
    const SInstruction first = s->getMachine()->getCode()[n];
    s->execute(CQelString(u"x := 2"));
    // Both commands have the same shape, so they begin with the same opcode. The value of x then
    // shows that the second command's operand was run and not the first one's.
    EXPECT_EQ(s->getMachine()->getCode()[n].opcode, first.opcode);
    EXPECT_EQ(globalInt(*s, u"x"), 2);

    // 4097 new instructions: too big, and nothing runs.
    std::u16string big;
    // The code array has 4096 places behind the program, as RollBackAndDataArea in the unit format
    // tests shows. At three instructions for an assignment, 1400 of them make 4200.
    for (int i = 0; i < 1400; ++i)
        big += u"x := 5;";
    EXPECT_EQ(toUtf8(s->execute(CQelString(big.c_str()))), "Command to big to execute");
    EXPECT_EQ(globalInt(*s, u"x"), 2);
    EXPECT_EQ(s->getProgramUnit()->getInstructionCount(), n);
}

// Each failure ends the one command with a message, and the same system goes on to serve the next.
// The commands build on one another, so their order matters.
TEST(PascalScriptSystem, FailingCommandsReturnTheirMessage)
{
    MachineLog log(false);
    qel_refptr<CCommandLineSystem> s =
        compiled(u"program t; type A = array of integer; var a: A; x: integer; s: string; begin end.");
    // The first limit is for the main program, the second for one command. The main program has
    // already run here, so the 10000 is what stops the loop below.
    s->setInstructionCaps(1000000, 10000);
    const std::string loop = toUtf8(s->execute(CQelString(u"while true do ;")));
    EXPECT_EQ(loop, "Stopped after 10000 instructions without ending");
    // No command has assigned x yet and it still reads as 0, so the assertion fails here and the
    // division below has a zero divisor. The check asks whether the message starts with the text,
    // since the rest of it is left open.
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"assert(x = 1)"))).rfind("assert(", 0), 0u);
    EXPECT_NE(toUtf8(s->execute(CQelString(u"x := 1 div x"))), "");
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"setlength(a, 100000000)"))), "Out of memory: the heap is full");
    // A small array in the same variable works after the refused request for 100000000 elements,
    // so the failed allocation has not used up the heap or spoiled a.
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"setlength(a, 2); a[1] := 3; x := a[1]"))), "");
    EXPECT_EQ(globalInt(*s, u"x"), 3);
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"s := 'abc'"))), "");
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"writeln(s[100])"))),
              "Runtime error: string index 100 out of range (length 3)");
    // The machine goes on with the next command.
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"x := 4"))), "");
    EXPECT_EQ(globalInt(*s, u"x"), 4);
    // Commands that were cut off in the middle must unwind too: the depth is 0 again after the
    // limit, the assertion, the division and the index error.
    EXPECT_EQ(s->getMachine()->getSPCheckDepth(), 0u);
}

TEST(PascalScriptSystem, CommandsMakeAndCallObjects)
{
    // The script never makes an object itself: the first class table is
    // needed by a command, and later commands still dispatch through it.
    MachineLog log(false);
    int32_t error = -1;
    qel_refptr<CCommandLineSystem> s = compiled(
        u"program t; type A = class n: integer; constructor Make; function Get: integer; virtual; end;\n"
        u"B = class(A) function Get: integer; override; end;\n"
        u"var o: A; x: integer;\n"
        u"constructor A.Make; begin n := 5 end; function A.Get: integer; begin Get := n end;\n"
        u"function B.Get: integer; begin Get := n * 10 end; begin end.",
        &error);
    ASSERT_EQ(error, 0);
    // Make is inherited from A and sets n to 5, but it is called through B, so the object is a B.
    // Get then runs B's override through the variable of type A and gives 5 * 10 = 50.
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"o := B.Make"))), "");
    // A command with constants of its own reuses the data behind the
    // program's.
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"if 'zzzzzzzzzzzzzzzz' = 'yyyyyyyyyyyyyyyy' then x := 1"))), "");
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"x := o.Get"))), "");
    EXPECT_EQ(globalInt(*s, u"x"), 50);
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"if o is B then x := x + 1"))), "");
    EXPECT_EQ(globalInt(*s, u"x"), 51);
    // The same variable now holds an A, so the same call reaches A.Get and gives the plain 5.
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"o := A.Make; x := o.Get"))), "");
    EXPECT_EQ(globalInt(*s, u"x"), 5);
}

TEST(PascalScriptSystem, MainProgramThatNeverEndsIsStopped)
{
    MachineLog log(false);
    qel_refptr<CCommandLineSystem> s = CCommandLineSystem::fromText(
        CQelString(u"program t; var x: integer; begin x := 1; while true do ; end."));
    // The limits must be set before compileScript, because that call already runs the main
    // program.
    s->setInstructionCaps(50000, 1000);
    // Reaching the limit is not a compile error: the result is 0, and the reason is read from
    // getMainRunMessage and getMainRunEnd.
    ASSERT_EQ(s->compileScript(), 0);
    EXPECT_EQ(toUtf8(s->getMainRunMessage()), "Stopped after 50000 instructions without ending");
    EXPECT_EQ(s->getMainRunEnd(), CCommandLineSystem::RunEnd::CapReached);
    // The machine stays usable after the stop. x kept the 1 assigned before the endless loop, so
    // the command makes it 2.
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"x := x + 1"))), "");
    EXPECT_EQ(globalInt(*s, u"x"), 2);
}

TEST(PascalScriptSystem, SetIOHookBeforeCompileIsIgnored)
{
    MachineLog log(false);
    qel_refptr<CCommandLineSystem> s = CCommandLineSystem::fromText(CQelString(u"program t; begin end."));
    qel_refptr<ScriptedHook> hook(new ScriptedHook);
    // A hook given before the compile does not take effect, so a host has to call setIOHook after
    // compileScript.
    s->setIOHook(hook.get());
    ASSERT_EQ(s->compileScript(), 0);
    // Without a hook the command writes to standard output. Capturing it keeps the x out of the
    // test log, and the text itself is dropped.
    testing::internal::CaptureStdout();
    s->execute(CQelString(u"writeln('x')"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(hook->output.isEmpty());
}

// compile ends the process with exit code 1 on a script error, where compileScript returns a code.
// The block runs in a child process, so its log and system are made inside it. The empty pattern
// accepts any text on standard error.
TEST(PascalScriptSystemDeathTest, ScriptErrorEndsTheProcess)
{
    EXPECT_EXIT(
        {
            MachineLog log(false);
            qel_refptr<CCommandLineSystem> s = CCommandLineSystem::fromText(CQelString(u"program t; begin x := end."));
            s->compile();
        },
        testing::ExitedWithCode(1), "");
}

TEST(PascalScriptSystem, ScriptErrorsAreReturnedWithoutEndingTheProcess)
{
    MachineLog log(false);
    // Starts at 0, the value for success, so the 1000 below must come from the compile.
    int32_t error = 0;
    qel_refptr<CCommandLineSystem> s = compiled(u"program t; begin x := end.", &error);
    EXPECT_EQ(error, 1000);
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"writeln(1)"))), "The script is not compiled");

    // More constant data than the machine's memory holds: refused, where
    // making the machine used to throw out of the facade.
    std::u16string big = u"program t; var s: string; begin s := '";
    // The literal alone has as many characters as the machine's memory has bytes, so together with
    // anything else the data cannot fit.
    big.append(static_cast<size_t>(vpc::MemorySize), u'a');
    big += u"' end.";
    s = compiled(big.c_str(), &error);
    EXPECT_EQ(error, CCommandLineSystem::MachineLayoutError);
    EXPECT_EQ(toUtf8(s->getWorld()->m_lastErrorMessage), "the data image does not fit the machine's memory");
    // No machine exists after a refused layout. execute answers with its message instead of using
    // the null pointer, but globalInt would read through it.
    EXPECT_EQ(s->getMachine(), nullptr);
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"s := 'b'"))), "The script is not compiled");
}

TEST(PascalScriptSystem, MainProgramTalksThroughTheGivenHook)
{
    MachineLog log(false);
    qel_refptr<CCommandLineSystem> s = CCommandLineSystem::fromText(
        CQelString(u"program t; var x: integer; begin readln(x); writeln(x * 2) end."));
    qel_refptr<ScriptedHook> start(new ScriptedHook);
    // The input has to be in place before compileScript, since readln runs within that call. 21 is
    // read into x and 42 is written.
    start->input = {CQelString(u"21")};
    ASSERT_EQ(s->compileScript(start.get()), 0);
    EXPECT_EQ(toUtf8(start->output), "42\n");
    EXPECT_EQ(s->getMainRunEnd(), CCommandLineSystem::RunEnd::Finished);
    // Commands talk through what setIOHook gives, not the start-up hook.
    qel_refptr<ScriptedHook> console(new ScriptedHook);
    s->setIOHook(console.get());
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"writeln(x)"))), "");
    EXPECT_EQ(toUtf8(console->output), "21\n");
    // The start-up hook still holds just its first line, so nothing the command wrote went there
    // as well.
    EXPECT_EQ(toUtf8(start->output), "42\n");
}

// Runs the real console script against a fake host that records each native call, and compares
// name, parameter number, text, floats and ints for typical console commands.
TEST(PascalScriptSystem, ConsoleScriptReachesTheNatives)
{
    MachineLog log(false);
    const std::string text = testsupport::readFile(std::string(ORB_SOURCE_ROOT) + "/data/logic/consolelogic.pas");
    ASSERT_FALSE(text.empty());
    qel_refptr<CCommandLineSystem> s = CCommandLineSystem::fromText(fromUtf8(text));
    ConsoleHostFake host;
    // The natives have to be declared before the compile, because the script's routines call them
    // by name.
    ASSERT_EQ(host.declare(*s), 0);
    ASSERT_EQ(s->compileScript(), 0) << toUtf8(s->getWorld()->m_lastErrorMessage);
    qel_refptr<ScriptedHook> out(new ScriptedHook);
    s->setIOHook(out.get());

    EXPECT_EQ(toUtf8(s->execute(CQelString(u"additem('caf\u00e9', 3)"))), "");
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].name, "executeConsoleCommand");
    EXPECT_EQ(host.calls[0].param, 4);
    // The accented letter is one UTF-16 unit in the command and reaches the native as the single
    // byte 0xE9, not as the two bytes of UTF-8.
    EXPECT_EQ(host.calls[0].text, "caf\xe9");
    EXPECT_EQ(host.calls[0].floats, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(host.calls[0].ints, (std::vector<int32_t>{3}));

    // The record of calls is cleared before each group so that its indexes start at 0 again.
    host.calls.clear();
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"teleport(1.5, 2, -3)"))), "");
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].name, "executeConsoleCommand");
    EXPECT_EQ(host.calls[0].param, 3);
    // The whole numbers 2 and -3 are converted to reals on the way. The three values have exact
    // float forms, so comparing with equality is sound.
    EXPECT_EQ(host.calls[0].floats, (std::vector<float>{1.5f, 2.0f, -3.0f}));

    host.calls.clear();
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"god"))), "");
    // god first reads a flag from the host and then writes one, so a single command makes two
    // calls, and their order is part of the check.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].name, "console_getBoolParameter");
    EXPECT_EQ(host.calls[1].name, "console_setBoolParameter");
    EXPECT_EQ(host.calls[1].param, 1);
    EXPECT_EQ(host.calls[1].ints, (std::vector<int32_t>{0}));

    host.calls.clear();
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"gravity(9.5); debugmode; loadmap('m1'); mapname; showinfo(PARAM_KILL)"))),
              "");
    // Five statements make six calls, so an index is not the position of a statement: loadmap is
    // the third statement, but its call has index 3.
    ASSERT_EQ(host.calls.size(), 6u);
    EXPECT_EQ(host.calls[0].floats, (std::vector<float>{9.5f}));
    EXPECT_EQ(host.calls[2].param, 10030);
    EXPECT_EQ(host.calls[3].text, "m1");

    // Natives the script never calls itself, called from commands; a single
    // result reads as every other real.
    out->output = CQelString();
    host.calls.clear();
    EXPECT_EQ(toUtf8(s->execute(CQelString(
                  u"writeln(console_getFloatParameter(PARAM_GRAVITY) * 2.0, ' ', console_getIntParameter(1) + 1)"))),
              "");
    // The fake's results follow from the output: 2.5 * 2.0 prints as 5.000000 and 42 + 1 as 43.
    EXPECT_EQ(toUtf8(out->output), "5.000000 43\n");
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"if console_getFloatParameter(1) > 2 then writeln('more')"))), "");
    // The output was not cleared in between, so the new line follows the earlier one. The
    // comparison sets the single result against a whole number: 2.5 > 2.
    EXPECT_EQ(toUtf8(out->output), "5.000000 43\nmore\n");
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].param, 13);

    out->output = CQelString();
    host.calls.clear();
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"whereami"))), "");
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].name, "executeConsoleCommand");
    EXPECT_EQ(host.calls[0].param, 22);
    // The server prints the position, the script nothing.
    EXPECT_TRUE(out->output.isEmpty());
    // additem, teleport, god, debugmode, loadmap, whereami
    EXPECT_EQ(globalInt(*s, u"commandCount"), 6);
}

TEST(PascalScriptSystem, HostFunctionResultsOfEveryWidth)
{
    // Natives write only the width of their result type, as a host does;
    // the caller reads each as a variable of that type would be read.
    MachineLog log(false);
    // The first writeln leaves used memory behind before hb stores its single byte. A caller that
    // read more than that byte could take the leftovers for true and print wrong. The statement hg
    // with no use of its result checks that an unused value is taken off the stack.
    qel_refptr<CCommandLineSystem> s = CCommandLineSystem::fromText(CQelString(
        u"program t; var g: single; d: double; n: integer; b: boolean;\n"
        u"begin writeln('dirty'); if hb then writeln('wrong') else writeln('false');\n"
        u"  b := not hb; if b then writeln('true');\n"
        u"  writeln(hy, ' ', hs, ' ', hs + 1, ' ', hw);\n"
        u"  g := hg; d := hg * 2.0; writeln(g, ' ', d, ' ', hg + 1);\n"
        u"  hg; n := hs; writeln(n) end."));
    // The name goes to the foreign table and the heading to the compiler, so both must spell the
    // function alike. write stores the result in exactly the width of the declared type.
    struct Native {
        const char16_t* name;
        const char16_t* heading;
        void (*write)(uint8_t*);
    };
    static const Native natives[] = {
        {u"hb", u"function hb: boolean;", [](uint8_t* r) { r[0] = 0; }},
        {u"hy", u"function hy: byte;", [](uint8_t* r) { r[0] = 200; }},
        {u"hs", u"function hs: smallint;", [](uint8_t* r) { qel_le::put<int16_t>(r, -1); }},
        {u"hw", u"function hw: word;", [](uint8_t* r) { qel_le::put<uint16_t>(r, 1234); }},
        {u"hg", u"function hg: single;", [](uint8_t* r) { qel_le::put<float>(r, 2.5f); }},
    };
    for (const Native& n : natives) {
        // The function pointer is copied so that the lambda can capture it by value; the table
        // calls it long after this loop step has ended.
        auto write = n.write;
        const int32_t number = s->getForeignTable()->addFunction(
            CQelString(n.name), [write](VirtualPC*, uint8_t* r, uint8_t*) {
                write(r);
                return true;
            });
        ASSERT_EQ(declareForeignRoutine(s->getUnit(), number, CQelString(n.heading)), 0);
    }
    // The main program runs inside compileScript and has no hook here, so its output goes to
    // standard output and the capture must begin first.
    testing::internal::CaptureStdout();
    ASSERT_EQ(s->compileScript(), 0) << toUtf8(s->getWorld()->m_lastErrorMessage);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(toUtf8(s->getMainRunMessage()), "");
    // The byte 200 must not turn into a negative number, and the smallint -1 must keep its sign,
    // so that hs + 1 is 0. The single 2.5 gives 5 when doubled and 3.5 with 1 added. The last -1
    // shows that the discarded hg left the next call undisturbed.
    EXPECT_NE(output.find("dirty\nfalse\ntrue\n200 -1 0 1234\n2.5 5 3.5\n-1\n"), std::string::npos) << output;
    EXPECT_EQ(s->getMachine()->getSPCheckDepth(), 0u);

    qel_refptr<ScriptedHook> hook(new ScriptedHook);
    s->setIOHook(hook.get());
    EXPECT_EQ(toUtf8(s->execute(CQelString(u"writeln('x'); writeln(hg * 2.0, ' ', hs)"))), "");
    // The hook receives reals with six decimals, whereas the main program's standard output shows
    // the same value as 5.
    EXPECT_EQ(toUtf8(hook->output), "x\n5.000000 -1\n");
}
