// The program `space` run to its end with SDL's dummy driver: under a German
// locale the environment names it reports that locale and still writes its
// numbers with a decimal point (it never changes the C library's locale);
// with user folders it cannot write it runs and says so once; every start
// logs the folder it starts in and the game and user folders it found.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/SpaceRun.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

#ifdef ORB_SPACE_PROGRAM
TEST(SpaceProgramRun, NumbersKeepTheDecimalPointUnderAGermanLocale)
{
    testsupport::TempFolder home;
    testsupport::TempFolder locales;
    // The locale is built into a temporary folder, whatever the machine has generated.
    const testsupport::ProgramRun made =
        testsupport::runProcess({"localedef", "-i", "de_DE", "-f", "UTF-8", locales.file("de_DE.UTF-8")});
    ASSERT_TRUE(made.exited && made.exitStatus <= 1) << "localedef and the de_DE definition (Debian package locales) "
                                                        "are needed";
    const testsupport::ProgramRun run = spacetest::runSpace(
        {"--frames", "5"},
        spacetest::environmentIn(home.path(), {"DISPLAY", "LANG", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC"},
                                 {"SDL_VIDEODRIVER=dummy", "LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8",
                                  "LOCPATH=" + locales.path()}));
    ASSERT_TRUE(run.exited) << run.output << run.errors;
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("Load Locale: de_DE.UTF-8\n"), std::string::npos) << run.output;
    // The load-time summary at the end: every figure in the C form.
    const size_t summary = run.output.find("Total Time:");
    ASSERT_NE(summary, std::string::npos) << run.output;
    const std::string tail = run.output.substr(summary);
    const std::regex figure(R"(Loading: ([0-9.,e+-]+))");
    int figures = 0;
    bool point = false;
    for (auto it = std::sregex_iterator(tail.begin(), tail.end(), figure); it != std::sregex_iterator(); ++it) {
        const std::string value = (*it)[1];
        EXPECT_EQ(value.find(','), std::string::npos) << value;
        point = point || value.find('.') != std::string::npos;
        ++figures;
    }
    EXPECT_EQ(figures, 3) << tail;
    EXPECT_TRUE(point) << "no figure with a fraction:\n" << tail;
}

// The path lines at the start, in this order: the start folder, then the
// game folder and the user folders below the XDG folders of the home.
TEST(SpaceProgramRun, TheStartLogsItsFolderAndTheGameAndUserFolders)
{
    testsupport::TempFolder home;
    const testsupport::ProgramRun run = spacetest::runSpace(
        {"--frames", "3", "--nojava"}, spacetest::environmentIn(home.path(), {"DISPLAY"}, {"SDL_VIDEODRIVER=dummy"}));
    ASSERT_TRUE(run.exited) << run.output << run.errors;
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    const std::string start = std::filesystem::canonical(spacetest::programFolder()).string() + "/";
    const std::string user = home.path() + "/data/orbendal/ombry/";
    const std::vector<std::string> lines = {"Exepath = " + start,
                                            "m_gamepath = '" + start + "ombry/'",
                                            "m_subpath = 'ombry/'",
                                            "m_configpath = '" + home.path() + "/config/orbendal/ombry/config/'",
                                            "m_userdatapath = '" + user + "'",
                                            "m_usermappath = '" + user + "maps'",
                                            "m_usersavepath = '" + user + "saves'",
                                            "m_userscreenshotpath = '" + user + "screenshots'"};
    size_t at = 0;
    for (const std::string& line : lines) {
        EXPECT_EQ(spacetest::occurrences(run.output, line + "\n"), 1u) << line << "\n" << run.output;
        const size_t found = run.output.find(line + "\n");
        if (found == std::string::npos)
            continue;
        EXPECT_GE(found, at) << "out of order: " << line;
        at = found;
    }
}

TEST(SpaceProgramRun, UserFoldersThatCannotBeWrittenAreToldOnceAndTheGameRuns)
{
    // Files stand where the configuration and user data folders should be
    // made (the tests may run as root, whom permissions do not stop).
    testsupport::TempFolder home;
    testsupport::writeFile(home.path() + "/config", "a file");
    testsupport::writeFile(home.path() + "/data", "a file");
    const std::string box = "Orbendal: The game cannot write to these folders; it runs, but what it keeps there is lost:";
    const std::vector<std::string> lines = {
        "  the settings: '" + home.path() + "/config/orbendal/ombry/config/'",
        "  new worlds: '" + home.path() + "/data/orbendal/ombry/maps/'",
        "  saved games: '" + home.path() + "/data/orbendal/ombry/saves/'",
        "  screenshots: '" + home.path() + "/data/orbendal/ombry/screenshots/'"};
    const testsupport::ProgramRun run = spacetest::runSpace(
        {"--frames", "3"}, spacetest::environmentIn(home.path(), {"DISPLAY"}, {"SDL_VIDEODRIVER=dummy"}));
    ASSERT_TRUE(run.exited) << run.output << run.errors;
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    // One box (the exit's failed saves are the same loss), written to
    // standard error and logged.
    EXPECT_EQ(spacetest::occurrences(run.errors, box), 1u) << run.errors;
    for (const std::string& line : lines) {
        EXPECT_EQ(spacetest::occurrences(run.errors, line + "\n"), 1u) << run.errors;
        EXPECT_EQ(spacetest::occurrences(run.output, line + "\n"), 1u) << run.output;
    }
    EXPECT_EQ(spacetest::occurrences(run.errors, "Orbendal:"), 1u) << run.errors;
    EXPECT_TRUE(std::filesystem::is_regular_file(home.path() + "/config"));
}
#endif
