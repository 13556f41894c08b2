// The modder's guide's worked example in the program `space` under a real X
// server, installed as a player installs a mod: its folder (modinfo.xml and
// the archive built with javac and jar against the game's archive) in the
// user data folder's "mods". A world that lists it, and a mod that is not
// installed, is loaded from "Load World": the mod's content hook makes its
// block, tool, item and recipe, its server part places the block beside the
// player, its client part draws its badge over the HUD, the item given
// through the console ("additem('M5Gem', 3)") reaches the player's
// inventory and the badge shows one square per gem; the missing mod is told
// once and the world starts without it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/ScreenCheck.h"
#include "platform/XWindowImage.h"
#include "support/LoggedProgram.h"
#include "support/SpaceE2E.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/world/WorldInfo.h"

#if defined(ORB_SPACE_PROGRAM) && defined(ORB_JAVA_EXAMPLE_MOD) && defined(ORB_JAVA_EXAMPLE_MOD_DIR)
namespace {

namespace fs = std::filesystem;
using spacetest::LoggedProgram;
using testsupport::RgbImage;

void pauseScaled(double seconds) { usleep(static_cast<useconds_t>(testsupport::scaledSeconds(seconds) * 1e6)); }

bool loadingShown(const RgbImage& image)
{
    const uint8_t* p = image.at(60, 537);
    return p[0] < 40 && p[1] > 200 && p[2] < 40;
}

bool magenta(const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; }
bool yellow(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; }

// The mod's badge: its magenta square at the left below the help panel
// (whether the client's canvas is the window or the 960 x 720 desktop scaled
// into it).
bool badgeShown(const RgbImage& image)
{
    int hits = 0, all = 0;
    for (int y = 86; y <= 96; ++y)
        for (int x = 14; x <= 30; ++x, ++all)
            hits += magenta(image.at(x, y));
    return hits > all * 9 / 10;
}
// The yellow squares right of the badge along one row through them all.
int gemSquares(const RgbImage& image)
{
    int runs = 0;
    bool inside = false;
    for (int x = 40; x < 400; ++x) {
        const bool now = yellow(image.at(x, 90));
        runs += now && !inside;
        inside = now;
    }
    return runs;
}

class E2EModding : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string user = home.file("data/orbendal/ombry");
        // The mod as the guide installs it.
        const std::string mod = user + "/mods/m5content";
        fs::create_directories(mod);
        fs::copy_file(std::string(ORB_JAVA_EXAMPLE_MOD_DIR) + "/modinfo.xml", mod + "/modinfo.xml");
        fs::copy_file(ORB_JAVA_EXAMPLE_MOD, mod + "/m5content.jar");
        // A small world that lists it, and a mod nobody installed.
        fs::create_directories(user + "/maps");
        SWorldSettings settings;
        settings.halfWidth = settings.halfHeight = 8;
        settings.seed = 7;
        settings.worldName = CQelString(u"Modded");
        settings.mods = {CQelString(u"mods/m5content/modinfo.xml"), CQelString(u"mods/absent/modinfo.xml")};
        ASSERT_EQ(writeWorldInfoDocument(fromUtf8(user + "/maps/Modded.ozemap"), settings), kWorldInfoOk);
    }
    void click(LoggedProgram& program, int x, int y)
    {
        ASSERT_TRUE(program.send({"mousemove", "--window", program.windowId, std::to_string(x), std::to_string(y)}));
        pauseScaled(0.2);
        ASSERT_TRUE(program.send({"click", "1"}));
        pauseScaled(0.5);
    }
    void holdKey(LoggedProgram& program, const std::string& key)
    {
        ASSERT_TRUE(program.send({"keydown", key}));
        pauseScaled(0.6);
        ASSERT_TRUE(program.send({"keyup", key}));
        pauseScaled(0.5);
    }
    void keep(const std::string& name, const RgbImage& image)
    {
        const char* folder = std::getenv("ORB_E2E_GRABS");
        if (!folder || image.empty())
            return;
        fs::create_directories(folder);
        testsupport::writePpm(std::string(folder) + "/" + name + ".ppm", image);
    }

    testsupport::TempFolder home;
};

} // namespace

TEST_F(E2EModding, TheGuidesExampleModFromTheUserFolderRunsInAWorldThatListsIt)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    LoggedProgram program(home.path(), {"--log-controls"});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitForLog("OpenGL Renderer: ", 120)) << program.log();
    const std::string started = program.log();
    EXPECT_NE(started.find("Load Mod 'mods/m5content/modinfo.xml'"), std::string::npos) << started;
    EXPECT_NE(started.find(home.file("data/orbendal/ombry/mods/m5content/m5content.jar")), std::string::npos)
        << "the class path does not name the archive in the user data folder:\n"
        << started;
    EXPECT_NE(started.find("M5Content init 100"), std::string::npos) << started;

    // "Load World", the world list's first entry, "Load"; the loading page
    // until the game runs.
    pauseScaled(2.0);
    ASSERT_TRUE(program.send({"windowfocus", "--sync", program.windowId}));
    click(program, LoggedProgram::windowPixels(175), LoggedProgram::windowPixels(355));
    pauseScaled(1.0);
    click(program, 166, 208);
    click(program, 627, 437);
    bool seen = false;
    testsupport::waitForWindow(program.windowId, 60, loadingShown, &seen);
    ASSERT_TRUE(seen) << "no loading page: " << program.log().substr(0, 4000);
    testsupport::waitForWindow(program.windowId, 600, [](const RgbImage& image) { return !loadingShown(image); },
                               &seen);
    ASSERT_TRUE(seen) << "the world did not finish loading";

    // The mod's parts ran in this world: its content hook made its four
    // classes, its server part placed the block and counts the gems, and
    // its client part draws the badge over the HUD.
    ASSERT_TRUE(program.waitForLog("M5Content gems 0", 120)) << program.log();
    const std::string running = program.log();
    for (const char* line : {"M5Content server init", "M5Content client init", "M5Content tool M5Pick",
                             "M5Content item M5Gem", "M5Content recipe M5Pick_Recipe", "M5Content server think"})
        EXPECT_NE(running.find(line), std::string::npos) << line << "\n" << running;
    EXPECT_NE(running.find("M5Content block "), std::string::npos) << running;
    EXPECT_EQ(running.find("M5Content block -1"), std::string::npos) << "the block was refused:\n" << running;
    const size_t placed = running.find("M5Content placed M5Stone true reads ");
    ASSERT_NE(placed, std::string::npos) << running;
    const size_t blockAt = running.find("M5Content block ") + std::string("M5Content block ").size();
    const std::string blockType = running.substr(blockAt, running.find(' ', blockAt) - blockAt);
    EXPECT_EQ(running.compare(placed + std::string("M5Content placed M5Stone true reads ").size(), blockType.size(),
                              blockType),
              0)
        << "the placed voxel does not read as the mod's block " << blockType << ":\n"
        << running;
    // The mod that is not installed: told once, no assertion report.
    const std::string told = "Mod mods/absent/modinfo.xml of this world is not installed";
    EXPECT_EQ(spacetest::occurrences(running, told), 1u) << running;
    EXPECT_EQ(running.find("QELASSERT"), std::string::npos) << running;
    EXPECT_EQ(running.find("Did not found the mod"), std::string::npos) << running;

    RgbImage view = testsupport::waitForWindow(program.windowId, 60, badgeShown, &seen);
    keep("modding-01-badge", view);
    ASSERT_TRUE(seen) << "the mod's client part drew no badge:\n" << program.log().substr(program.log().rfind("M5Content"));
    EXPECT_EQ(gemSquares(view), 0);

    // Three gems through the console: the server part counts them and the
    // badge shows three squares.
    for (int attempt = 0; attempt < 3 && !program.waitForLog("M5Content gems 3", attempt ? 20 : 1); ++attempt) {
        holdKey(program, "F2");
        pauseScaled(1.0);
        ASSERT_TRUE(program.send({"type", "--delay", "40", "additem('M5Gem', 3)"}));
        ASSERT_TRUE(program.send({"key", "Return"}));
        pauseScaled(2.0);
        keep("modding-02-console", testsupport::readWindow(program.windowId));
        holdKey(program, "F2");
    }
    ASSERT_TRUE(program.waitForLog("M5Content gems 3", 30)) << program.log();
    EXPECT_EQ(program.log().find("EntityClass not found: M5Gem"), std::string::npos) << program.log();
    view = testsupport::waitForWindow(
        program.windowId, 60, [](const RgbImage& image) { return badgeShown(image) && gemSquares(image) == 3; },
        &seen);
    keep("modding-03-gems", view);
    EXPECT_TRUE(seen) << "the badge shows " << gemSquares(view) << " gem squares, not 3";
}
#endif
