// The program `space` started where it cannot run, or asked only for its
// help: each start ends at once with its message and exit status 1, opens
// no window and creates nothing in the user's folders. No display is
// needed: DISPLAY is unset or names a display that does not exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/SpaceRun.h"
#include "system/TempFolder.h"

#if defined(ORB_SPACE_PROGRAM) && defined(ORB_GAME_DIR)
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kAllData = {"hud/Arial-28-N-N.qelfont", "hud/Arial-28-N-N.qelfontinfo",
                                           "hud/Arial-48-N-N.qelfont", "hud/Arial-48-N-N.qelfontinfo",
                                           "hud/consolebg.jpg",        "hud/space32.bmp",
                                           "logic/consolelogic.pas"};

// A base folder with "ombry/" holding the given files of the build's game folder.
void copyGameData(const std::string& base, const std::vector<std::string>& files)
{
    fs::create_directories(base + "/ombry");
    for (const std::string& file : files) {
        fs::create_directories(fs::path(base + "/ombry/" + file).parent_path());
        fs::copy_file(std::string(ORB_GAME_DIR) + "/" + file, base + "/ombry/" + file);
    }
}

std::vector<std::string> allDataBut(const std::string& missing)
{
    std::vector<std::string> files;
    for (const std::string& f : kAllData)
        if (f != missing)
            files.push_back(f);
    return files;
}

struct StartCase {
    const char* name;
    bool ownGameFolder;                   // --gamedir <temporary>/game with dataFiles
    std::vector<std::string> dataFiles;
    std::vector<std::string> environment; // added after DISPLAY and SDL_VIDEODRIVER are removed
    std::vector<std::string> expected;    // texts the errors must hold
};

} // namespace

TEST(SpaceProgramStart, EndsAtOnceWithTheCauseWhenItCannotRun)
{
    const StartCase cases[] = {
        {"no display", false, {}, {}, {"No display", "DISPLAY is not set"}},
        {"display that cannot be opened", false, {}, {"DISPLAY=:65531"}, {"No display", "\":65531\" cannot be opened"}},
        // The data is looked for before the platform starts: with SDL's
        // dummy driver a program that did not look would run its frames.
        {"no game folder", true, {}, {"SDL_VIDEODRIVER=dummy"}, {"game data is missing", "scripts/run.sh", "--gamedir"}},
        {"no hud folder", true, {"logic/consolelogic.pas"}, {"SDL_VIDEODRIVER=dummy"}, {"game data is missing", "\"hud\""}},
        {"one game file missing",
         true,
         allDataBut("hud/consolebg.jpg"),
         {"SDL_VIDEODRIVER=dummy"},
         {"game data is incomplete", "\"hud/consolebg.jpg\""}},
        {"no console script",
         true,
         allDataBut("logic/consolelogic.pas"),
         {"SDL_VIDEODRIVER=dummy"},
         {"game data is missing", "\"logic\""}},
        {"no window icon",
         true,
         allDataBut("hud/space32.bmp"),
         {"SDL_VIDEODRIVER=dummy"},
         {"game data is incomplete", "\"hud/space32.bmp\""}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder home;
        std::vector<std::string> args = {"--frames", "3"};
        const std::string game = home.path() + "/game";
        if (c.ownGameFolder) {
            fs::create_directories(game);
            if (!c.dataFiles.empty())
                copyGameData(game, c.dataFiles);
            else
                fs::remove_all(game + "/ombry");
            args.push_back("--gamedir");
            args.push_back(game);
        }
        // A frame limit: a program that started anyway ends by itself.
        const testsupport::ProgramRun run =
            spacetest::runSpace(args, spacetest::environmentIn(home.path(), {"DISPLAY", "SDL_VIDEODRIVER"}, c.environment));
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        ASSERT_TRUE(run.exited) << run.output << run.errors;
        EXPECT_EQ(run.exitStatus, 1) << run.output << run.errors;
        for (const std::string& text : c.expected)
            EXPECT_NE(run.errors.find(text), std::string::npos) << "missing \"" << text << "\" in:\n" << run.errors;
        if (c.ownGameFolder) {
            EXPECT_NE(run.errors.find(game + "/ombry/"), std::string::npos) << "the game folder is not named:\n"
                                                                             << run.errors;
        }
        // Nothing was drawn into the terminal, and no window was made.
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("CSDLScreen::createWindow"), std::string::npos) << run.output;
    }
}

// Help and option errors need neither a display nor the game data, and
// make nothing: not in the working folder, not in the user's folders.
TEST(SpaceProgramStart, HelpAndOptionErrorsEndWithOneAndCreateNothing)
{
    struct Case {
        std::vector<std::string> args;
        std::string out; // in standard output
        std::string err; // in standard error
    };
    const Case cases[] = {
        {{"--help"}, "Quorvanta's Orbendal Beta 1.2.5\nQelEngine Build 1066\nAvailable options:\n", ""},
        {{"--bogus"}, "", "Error: unrecognised option '--bogus'\n"},
        {{"word"}, "", "Error: too many positional options have been specified on the command line\n"},
        {{"--gamedir"}, "", "Error: the required argument for option '--gamedir' is missing\n"},
        {{"--configdir="}, "", "Error: "},
        {{"--userdatadir", "\xff\xfe"}, "", "Error: the argument for option '--userdatadir' is not valid UTF-8\n"},
        {{"--test", "fly"}, "", "Error: there is no test 'fly' (tests: walk, look, randomwalk[:turn], randomteleport[:<edit><place><remove>])\n"},
        {{"--test", "\xff"}, "", "Error: the argument for option '--test' is not valid UTF-8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        testsupport::TempFolder home;
        testsupport::TempFolder working;
        const testsupport::ProgramRun run = spacetest::runSpace(
            c.args, spacetest::environmentIn(home.path(), {"DISPLAY", "SDL_VIDEODRIVER"}), 60, working.path());
        ASSERT_TRUE(run.exited) << run.output << run.errors;
        EXPECT_EQ(run.exitStatus, 1) << run.output << run.errors;
        if (!c.out.empty()) {
            EXPECT_NE(run.output.find(c.out), std::string::npos) << run.output;
        }
        EXPECT_NE(run.errors.find(c.err), std::string::npos) << run.errors;
        EXPECT_TRUE(spacetest::entriesBelow(home.path()).empty());
        EXPECT_TRUE(spacetest::entriesBelow(working.path()).empty());
    }
}

// The console script is compiled at start; its error ends the start with
// the compiler's message before a window opens.
TEST(SpaceProgramStart, AScriptErrorEndsTheStartWithTheCompilersMessage)
{
    testsupport::TempFolder home;
    const std::string game = home.path() + "/game";
    copyGameData(game, allDataBut("logic/consolelogic.pas"));
    fs::create_directories(game + "/ombry/logic");
    testsupport::writeFile(game + "/ombry/logic/consolelogic.pas", "program broken;\nbegin\n  undefinedThing(1);\nend.\n");
    const testsupport::ProgramRun run = spacetest::runSpace(
        {"--gamedir", game}, spacetest::environmentIn(home.path(), {"DISPLAY"}, {"SDL_VIDEODRIVER=dummy"}));
    ASSERT_TRUE(run.exited) << run.output << run.errors;
    EXPECT_EQ(run.exitStatus, 1) << run.output << run.errors;
    EXPECT_NE(run.errors.find("The console script \"logic/consolelogic.pas\" has an error"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("undefinedThing"), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find("CSDLScreen::createWindow"), std::string::npos) << run.output;
}

// Where standard output and standard error are one (a terminal, one pipe)
// an error shows once; kept apart, the log on standard output has it too.
TEST(SpaceProgramStart, AnErrorShowsOnceWhereOutputAndErrorsMeet)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--bogus"}, "Error: unrecognised option '--bogus'"},
        {{"--frames", "3"}, "DISPLAY is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        testsupport::TempFolder home;
        testsupport::RunOptions options;
        options.environment = spacetest::environmentIn(home.path(), {"DISPLAY", "SDL_VIDEODRIVER"});
        options.timeoutSeconds = 60;
        options.workingDirectory = spacetest::programFolder();
        std::vector<std::string> args{ORB_SPACE_PROGRAM};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const testsupport::ProgramRun merged = testsupport::runProcess(args, options);
        ASSERT_TRUE(merged.exited) << merged.output;
        EXPECT_EQ(merged.exitStatus, 1);
        EXPECT_EQ(spacetest::occurrences(merged.output, c.error), 1u) << merged.output;

        const testsupport::ProgramRun apart = spacetest::runSpace(c.args, *options.environment);
        ASSERT_TRUE(apart.exited) << apart.output << apart.errors;
        EXPECT_EQ(spacetest::occurrences(apart.errors, c.error), 1u) << apart.errors;
        EXPECT_EQ(spacetest::occurrences(apart.output, c.error), 1u) << apart.output;
    }
}
#endif
