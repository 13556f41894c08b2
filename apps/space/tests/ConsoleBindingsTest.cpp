// The console script's bindings: the real console script compiles against
// them, and a script that uses every constant, TVector and routine reaches
// a recording game target the way the game does (up to 9999 the server's
// player, from 10000 on the game layer, only while a game runs).
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ConsoleBindings.h"
#include "compiler/World.h"
#include "script/CommandLineSystem.h"
#include "script/ConsoleHostFake.h"
#include "support/ConsoleScript.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

namespace {

// Records every call as "<leg> <operation> <param> <value>".
class RecordingTarget : public CConsoleGameTarget {
public:
    // Reads the field at each call, so a test can stop and restart the game while this target
    // stays in place.
    bool isGameRunning() override { return running; }

    void setPlayerBool(int32_t p, bool v) override { note("server setBool", p, v ? "1" : "0"); }
    // The getters ignore the number and leave no record; their answer shows only when a script
    // writes it back through a setter. The two legs answer differently (true and false, 42 and -7,
    // 2.5 and 0.5), so a read sent to the wrong leg changes the recorded value.
    bool getPlayerBool(int32_t) override { return true; }
    void setPlayerInt(int32_t p, int32_t v) override { note("server setInt", p, std::to_string(v)); }
    int32_t getPlayerInt(int32_t) override { return 42; }
    void setPlayerFloat(int32_t p, float v) override { note("server setFloat", p, std::to_string(v)); }
    float getPlayerFloat(int32_t) override { return 2.5f; }
    void setPlayerString(int32_t p, const CQelString& v) override { note("server setString", p, toUtf8(v)); }
    // The last letter takes the two bytes c3 a9 in UTF-8, so this text also checks that a
    // non-ASCII character survives the way into the script and back out.
    CQelString getPlayerString(int32_t) override { return fromUtf8("caf\xc3\xa9"); }
    void setPlayerVector(int32_t p, const CVector3& v) override { note("server setVector", p, text(v)); }
    CVector3 getPlayerVector(int32_t) override { return CVector3(1.5f, -2.0f, 3.25f); }

    void setBoolParameter(int32_t p, bool v) override { note("layer setBool", p, v ? "1" : "0"); }
    bool getBoolParameter(int32_t) override { return false; }
    void setIntParameter(int32_t p, int32_t v) override { note("layer setInt", p, std::to_string(v)); }
    int32_t getIntParameter(int32_t) override { return -7; }
    void setFloatParameter(int32_t p, float v) override { note("layer setFloat", p, std::to_string(v)); }
    float getFloatParameter(int32_t) override { return 0.5f; }
    void setStringParameter(int32_t p, const CQelString& v) override { note("layer setString", p, toUtf8(v)); }
    CQelString getStringParameter(int32_t) override { return CQelString(u"layer"); }
    void setVectorParameter(int32_t p, const CVector3& v) override { note("layer setVector", p, text(v)); }
    CVector3 getVectorParameter(int32_t) override { return CVector3(9.0f, 8.0f, 7.0f); }

    void executePlayerCommand(int32_t p, const CQelString& t, const CVector3& v, int32_t a) override
    {
        // With an empty text two spaces meet, one from note() and one from here: number 3, the
        // vector 1, 2, 3 and a last argument of 0 give "server execute 3
        // 1.000000,2.000000,3.000000 0".
        note("server execute", p, toUtf8(t) + " " + text(v) + " " + std::to_string(a));
    }
    void executeConsoleCommand(int32_t p, const CQelString& t, const CVector3& v, int32_t a) override
    {
        note("layer execute", p, toUtf8(t) + " " + text(v) + " " + std::to_string(a));
    }

    bool running = true;
    // Holds the setters and commands of both legs in call order, so comparing the whole list also
    // checks which leg came first and that no further write was made.
    std::vector<std::string> calls;

private:
    static std::string text(const CVector3& v)
    {
        // std::to_string prints six decimals, so 3.25 becomes 3.250000. The vectors used here are
        // exact in binary, which lets the tests compare texts without a tolerance.
        return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
    }
    void note(const char* what, int32_t p, const std::string& value)
    {
        calls.push_back(std::string(what) + " " + std::to_string(p) + " " + value);
    }
};

using spacetest::TargetScope;

qel_refptr<CCommandLineSystem> compiled(const std::string& source) { return spacetest::compiledConsole(source); }

// Every constant, TVector and every routine.
std::string bindingScript()
{
    // The sum names each constant once, so the script compiles only if all of them are declared to
    // the compiler.
    std::string sum;
    for (const char* declaration : consoleConstantDeclarations()) {
        const std::string text = declaration;
        // A constant's name is its declaration up to the first space; two declarations "A = 1;"
        // and "B = 2;" would give "A + B".
        sum += (sum.empty() ? "" : " + ") + text.substr(0, text.find(' '));
    }
    // The main block only fills total; readAll and writeAll run when a console line calls them.
    // Both work on the global variables, which carry what one leg answered over to the other.
    // readAll first sets v to 7s, so a vector getter that wrote nothing would show up as 7.000000
    // in the record.
    return "program bindings;\n"
           "var b: boolean; i: integer; f: single; s: string; v: TVector; total: integer;\n"
           "procedure readAll(p: integer);\n"
           "begin\n"
           "  b := console_getBoolParameter(p); i := console_getIntParameter(p);\n"
           "  f := console_getFloatParameter(p); s := console_getStringParameter(p);\n"
           "  v.x := 7; v.y := 7; v.z := 7; console_getVectorParameter(p, v);\n"
           "end;\n"
           "procedure writeAll(p: integer);\n"
           "begin\n"
           "  console_setBoolParameter(p, b); console_setIntParameter(p, i);\n"
           "  console_setFloatParameter(p, f); console_setStringParameter(p, s);\n"
           "  console_setVectorParameter(p, v);\n"
           "end;\n"
           "begin\n"
           "  total := " + sum + ";\n"
           "end.\n";
}

void run(CCommandLineSystem& system, const char* line) { spacetest::runConsoleLine(system, line); }

} // namespace

TEST(ConsoleBindings, DeclarationsAreTheConsolesVocabulary)
{
    const auto constants = consoleConstantDeclarations();
    // Has to end the test on a mismatch: the loop below indexes the fake's array up to this size
    // and would read past its end if the fake had fewer entries.
    ASSERT_EQ(constants.size(), std::size(pascaltest::ConsoleHostFake::Constants));
    for (size_t i = 0; i < constants.size(); ++i)
        EXPECT_STREQ(constants[i], pascaltest::ConsoleHostFake::Constants[i]) << i;
    EXPECT_STREQ(consoleTypeDeclaration(), "TVector = record x: single;y: single;z: single; end;");
    const auto routines = consoleRoutines();
    // Five getters, five setters and executeConsoleCommand. It is an ASSERT because front() and
    // back() need a list that is not empty.
    ASSERT_EQ(routines.size(), 11u);
    EXPECT_STREQ(routines.front().name, "executeConsoleCommand");
    EXPECT_STREQ(routines.back().heading, "procedure console_getVectorParameter(param: integer; var value: TVector);");
}

TEST(ConsoleBindings, TheGamesConsoleScriptCompiles)
{
    const std::string source = testsupport::readFile(std::string(ORB_SOURCE_ROOT) + "/data/logic/consolelogic.pas");
    ASSERT_FALSE(source.empty());
    qel_refptr<CCommandLineSystem> system = compiled(source);
    EXPECT_TRUE(system->isCompiled());
}

TEST(ConsoleBindings, WithoutAGameEveryRoutineGivesTheNoGameResults)
{
    qel_refptr<CCommandLineSystem> system = compiled(bindingScript());
    ASSERT_TRUE(system->isCompiled());
    // Declared outside the block, so the target outlives the scope that points to it and its
    // records can still be read after the scope has ended.
    RecordingTarget target;
    // Before any target, then with a target whose game does not run.
    run(*system, "readAll(PARAM_DEBUGMODE); writeAll(PARAM_GOD); executeConsoleCommand(PARAM_QUIT, 'x', v, 1)");
    {
        TargetScope scope(&target);
        target.running = false;
        // The numbers try both legs. If the stopped game were asked all the same, readAll(9999)
        // would fetch true, 42 and 2.5 from the server's getters.
        run(*system, "readAll(9999); writeAll(10000); executeConsoleCommand(PARAM_QUIT, 'x', v, 1)");
        EXPECT_TRUE(target.calls.empty());
        // What the getters gave, written to a running game.
        target.running = true;
        run(*system, "writeAll(10001)");
    }
    // The results without a game are false, 0, 0.0, the empty text and the zero vector. The
    // setString record ends in a space because note() puts one before the empty value, and the
    // zeros of the vector show that the getter replaced the 7s.
    const std::vector<std::string> expected = {"layer setBool 10001 0", "layer setInt 10001 0",
                                               "layer setFloat 10001 0.000000", "layer setString 10001 ",
                                               "layer setVector 10001 0.000000,0.000000,0.000000"};
    EXPECT_EQ(target.calls, expected);
}

TEST(ConsoleBindings, NumbersUpTo9999ReachTheServerAndFrom10000TheGameLayer)
{
    qel_refptr<CCommandLineSystem> system = compiled(bindingScript());
    ASSERT_TRUE(system->isCompiled());
    RecordingTarget target;
    TargetScope scope(&target);
    // Each of these two lines reads from one leg and writes to the other, right at the border:
    // readAll(9999) gets 42 from getPlayerInt, and writeAll(10000) hands it to setIntParameter,
    // recorded as "layer setInt 10000 42".
    run(*system, "readAll(9999); writeAll(10000)");
    run(*system, "readAll(10000); writeAll(9999)");
    // Unlike the setters, one command yields two records, whatever its number: PARAM_QUIT is 19,
    // below 10000, and still reaches the game layer.
    run(*system, "v.x := 1; v.y := 2; v.z := 3; executeConsoleCommand(PARAM_QUIT, 'bye', v, 4)");
    const std::vector<std::string> expected = {
        // The server's answers, handed to the game layer.
        "layer setBool 10000 1", "layer setInt 10000 42", "layer setFloat 10000 2.500000",
        "layer setString 10000 caf\xc3\xa9", "layer setVector 10000 1.500000,-2.000000,3.250000",
        // The game layer's answers, handed to the server.
        "server setBool 9999 0", "server setInt 9999 -7", "server setFloat 9999 0.500000",
        "server setString 9999 layer", "server setVector 9999 9.000000,8.000000,7.000000",
        // First the server, then the game layer.
        "server execute 19 bye 1.000000,2.000000,3.000000 4", "layer execute 19 bye 1.000000,2.000000,3.000000 4"};
    EXPECT_EQ(target.calls, expected);
}


// Every command of the game's console script that the server or the game
// layer carries out reaches both as a command, with its text and vector;
// the switches stay player parameters.
TEST(ConsoleBindings, TheScriptsCommandsReachTheServerAndTheGameLayerAsCommands)
{
    const std::string source = testsupport::readFile(std::string(ORB_SOURCE_ROOT) + "/data/logic/consolelogic.pas");
    qel_refptr<CCommandLineSystem> system = compiled(source);
    ASSERT_TRUE(system->isCompiled());
    RecordingTarget target;
    TargetScope scope(&target);
    // Each right-hand text is a record without its leg. Arguments that a command does not fill
    // stay empty or zero: additem sets the text and the last number but no vector, while newday
    // puts its 8 into x.
    const std::pair<const char*, const char*> lines[] = {
        {"teleport(1, 2, 3)", "execute 3  1.000000,2.000000,3.000000 0"},
        {"surface", "execute 5  0.000000,0.000000,0.000000 0"},
        {"whereami", "execute 22  0.000000,0.000000,0.000000 0"},
        {"suicide", "execute 17  0.000000,0.000000,0.000000 0"},
        {"newday(8)", "execute 30  8.000000,0.000000,0.000000 0"},
        {"additem('Ammo9mm', 5)", "execute 4 Ammo9mm 0.000000,0.000000,0.000000 5"},
        {"loadmap('castle')", "execute 11 castle 0.000000,0.000000,0.000000 0"},
        {"loadozemap('island')", "execute 12 island 0.000000,0.000000,0.000000 0"},
        {"disconnect", "execute 18  0.000000,0.000000,0.000000 0"},
        {"quit", "execute 19  0.000000,0.000000,0.000000 0"},
        {"loadvoxels('house')", "execute 31 house 0.000000,0.000000,0.000000 0"},
        {"savevoxels('house')", "execute 32 house 0.000000,0.000000,0.000000 0"},
        {"fps", "execute 35  0.000000,0.000000,0.000000 0"},
    };
    for (const auto& [line, call] : lines) {
        // Drops the records of the line before, so each comparison sees the calls of one command
        // alone.
        target.calls.clear();
        run(*system, line);
        EXPECT_EQ(target.calls, (std::vector<std::string>{std::string("server ") + call, std::string("layer ") + call}))
            << line;
    }
    target.calls.clear();
    run(*system, "god");
    // Number 1 is below 10000, so the switch is written to the server alone. The recording player
    // answers true to getPlayerBool, and the value written is 0.
    EXPECT_EQ(target.calls, std::vector<std::string>{"server setBool 1 0"});
}
