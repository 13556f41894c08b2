// The program `space` with Java mods in its game folder: the VM starts with
// the game's archive and the mods' archives, a broken mod is reported and
// skipped while the game runs its frames, an ignored mod's code is not
// loaded; with "--nojava" no JVM library is opened and no mod is read.
#include <gtest/gtest.h>

// Two calls of Xlib, declared as Xlib declares them (its header's macros
// would clash with the game's names).
extern "C" {
struct _XDisplay;
_XDisplay* XOpenDisplay(const char* name);
int XCloseDisplay(_XDisplay* display);
}

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/SpaceRun.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

#if defined(ORB_SPACE_PROGRAM) && defined(ORB_GAME_DIR) && defined(ORB_JAVA_TEST_MODS)
namespace {

namespace fs = std::filesystem;

// <base>/ombry: a copy of the build's game folder with the test mods, each
// folder holding the test archive and a description naming its init class
// (mod: folder, init class, further attributes, and optionally the
// description's child elements, such as its permissions).
std::string gameWithMods(const std::string& base, const std::vector<std::vector<std::string>>& mods)
{
    const std::string game = base + "/ombry";
    fs::create_directories(base);
    fs::copy(ORB_GAME_DIR, game, fs::copy_options::recursive);
    for (const auto& mod : mods) {
        const std::string folder = game + "/mods/" + mod[0];
        fs::create_directories(folder);
        fs::copy_file(ORB_JAVA_TEST_MODS, folder + "/mod.jar");
        std::ofstream description(folder + "/modinfo.xml");
        description << "<mod name=\"" << mod[0] << "\" version=\"1\" library=\"mod.jar\" "
                    << "initclass=\"" << mod[1] << "\"" << mod[2];
        if (mod.size() > 3)
            description << ">" << mod[3] << "</mod>\n";
        else
            description << "/>\n";
    }
    return game;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Held while the program runs: Xvfb resets itself (refusing connections)
// whenever its last client leaves.
struct DisplayHold {
    DisplayHold()
    {
        for (int i = 0; i < 500 && !display; ++i)
            if (!(display = XOpenDisplay(nullptr)))
                usleep(10000);
    }
    ~DisplayHold()
    {
        if (display)
            XCloseDisplay(display);
    }
    _XDisplay* display = nullptr;
};

} // namespace

TEST(E2EJavaMods, TheGameRunsItsModsAndSkipsTheBrokenOnes)
{
    DisplayHold hold;
    ASSERT_NE(hold.display, nullptr) << "no X display";
    testsupport::TempFolder home;
    const std::string base = home.path() + "/game";
    const std::string game = gameWithMods(base, {{"a_good", "testmods.GoodMod", ""},
                                                 {"b_noinit", "testmods.NoInit", ""},
                                                 {"c_ignored", "testmods.NoInterface", " ignore=\"true\""},
                                                 {"d_nointerface", "testmods.NoInterface", ""}});
    const testsupport::ProgramRun run =
        spacetest::runSpace({"--frames", "3", "--gamedir", base}, spacetest::environmentIn(home.path()), 120);
    ASSERT_TRUE(run.exited) << run.output << run.errors;
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    const std::string& out = run.output;
    EXPECT_TRUE(holds(out, "Load Mod 'mods/a_good/modinfo.xml'")) << out;
    // The class path holds the game's archive; each mod loads from its own.
    EXPECT_TRUE(holds(out, "-Djava.class.path=" + game + "/java/orbendal.jar\n")) << out;
    for (const char* mod : {"a_good", "b_noinit", "d_nointerface"})
        EXPECT_TRUE(holds(out, std::string("Mod '") + mod + "' loads from " + game + "/mods/" + mod + "/mod.jar\n"))
            << mod << "\n"
            << out;
    EXPECT_FALSE(holds(out, "Mod 'c_ignored' loads from")) << out;
    EXPECT_TRUE(holds(out, "GoodMod init 100")) << out;
    EXPECT_TRUE(holds(out, "GoodMod world check 1052")) << out;
    EXPECT_TRUE(holds(out, "GoodMod versions [Quorvanta's Orbendal Beta 1.2.5] [QelEngine Build 1066]")) << out;
    EXPECT_TRUE(holds(out, "Could not init the mod: b_noinit")) << out;
    EXPECT_TRUE(holds(out, "No ModInterface: d_nointerface")) << out;
    EXPECT_TRUE(holds(out, "Mod 'c_ignored' is ignored: its code is not loaded.")) << out;
    EXPECT_EQ(out.find("NoInterface init"), out.rfind("NoInterface init")) << "the ignored mod's init ran:\n" << out;
}

// The permissions of a mod's description decide what answers its init: a
// bitmap load (permission_gui) answers the mod that names the element and
// is refused, with one log line, for the one that does not.
TEST(E2EJavaMods, ThePermissionsOfTheDescriptionAnswerTheModsInit)
{
    DisplayHold hold;
    ASSERT_NE(hold.display, nullptr) << "no X display";
    testsupport::TempFolder home;
    const std::string base = home.path() + "/game";
    gameWithMods(base, {{"a_gui", "testmods.BitmapMod", "", "<permission_gui/>"},
                        {"b_nogui", "testmods.BitmapMod", "", "<permission_entities/>"}});
    const testsupport::ProgramRun run =
        spacetest::runSpace({"--frames", "2", "--gamedir", base}, spacetest::environmentIn(home.path()), 120);
    ASSERT_TRUE(run.exited) << run.output << run.errors;
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    const std::string& out = run.output;
    EXPECT_TRUE(holds(out, "BitmapMod bitmap allowed\n")) << out;
    EXPECT_TRUE(holds(out, "BitmapMod bitmap java.lang.SecurityException: loadBitmapResource needs permission_gui\n"))
        << out;
    const std::string refusal = "Java mod 'b_nogui': loadBitmapResource refused: needs permission_gui";
    EXPECT_TRUE(holds(out, refusal)) << out;
    EXPECT_EQ(out.find(refusal), out.rfind(refusal)) << out;
    EXPECT_FALSE(holds(out, "Java mod 'a_gui': loadBitmapResource refused")) << out;
}

TEST(E2EJavaMods, WithNoJavaNoJVMIsOpenedAndNoModIsRead)
{
    DisplayHold hold;
    ASSERT_NE(hold.display, nullptr) << "no X display";
    testsupport::TempFolder home;
    const std::string base = home.path() + "/game";
    gameWithMods(base, {{"a_good", "testmods.GoodMod", ""}});
    // The dynamic loader names every library it opens. (Under the address
    // sanitizer its reports leave a few of the sanitizer's own blocks behind,
    // so this run goes without the leak check.)
    const testsupport::ProgramRun run = spacetest::runSpace(
        {"--frames", "2", "--nojava", "--gamedir", base},
        spacetest::environmentIn(home.path(), {"ASAN_OPTIONS"},
                                 {"LD_DEBUG=files", "ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0"}),
        120);
    ASSERT_TRUE(run.exited) << run.output << run.errors;
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_FALSE(holds(run.output, "Load Mod")) << run.output;
    EXPECT_FALSE(holds(run.output, "java.class.path")) << run.output;
    EXPECT_FALSE(holds(run.errors, "libjvm")) << "a JVM library was opened";
    EXPECT_TRUE(holds(run.errors, "libSDL")) << "the loader's report is missing:\n" << run.errors.substr(0, 2000);
}
#endif
