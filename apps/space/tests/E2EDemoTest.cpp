// An input demo recorded in a running game and played back: the first run
// records real X input (a new world through "Create World" and Start, then
// the forward key held in the game) at the fixed step, waiting for the voxel
// world's jobs after every frame; the second run, in a fresh home, plays the
// demo file with nothing else as input. Both log the key masks the game's
// server is handed, and the played run must hand over the same masks frame
// by frame. The screenshot key pressed in the game writes one picture in
// each run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bitmap/MagickPicture.h"
#include "e2e/ScreenCheck.h"
#include "platform/XWindowImage.h"
#include "support/SpaceE2E.h"
#include "support/StartScreen.h"
#include "system/TempFolder.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

namespace fs = std::filesystem;

// The options both runs share: a repeatable run and its key log; the memory
// limit keeps the sanitizer build's working set from shrinking the area of
// interest.
std::vector<std::string> repeatable(std::vector<std::string> more)
{
    std::vector<std::string> options{"--seed", "7", "--wait-idle", "--log-keys", "--memory-limit", "16384"};
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

void expectCleanEnd(testsupport::BackgroundProgram& program, double seconds)
{
    int status = 0;
    ASSERT_TRUE(program.waitForEnd(seconds, &status)) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string log = program.log();
    EXPECT_EQ(log.find("QEL_ASSERT"), std::string::npos);
}

TEST(E2EDemo, ADemoRecordedInTheGamePlaysBackToTheSameKeys)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    testsupport::TempFolder recordHome, playHome;
    ASSERT_TRUE(spacetest::writeE2ESettings(recordHome.path()));
    ASSERT_TRUE(spacetest::writeE2ESettings(playHome.path()));
    const std::string demo = recordHome.path() + "/run.demo";

    std::vector<std::string> recorded;
    {
        auto program = spacetest::startSpaceIn(recordHome.path(), "record", repeatable({"--fixed-step", "--record-demo", demo}));
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(program->findWindow("^Orbendal$", 60));
        bool shown = false;
        testsupport::waitForWindow(program->windowId, 60, spacetest::startScreenShown, &shown);
        ASSERT_TRUE(shown) << "the start screen never showed";
        ASSERT_TRUE(program->send({"windowfocus", "--sync", program->windowId}));
        // "Create World", then Start with the proposed name.
        ASSERT_TRUE(program->clickAt(146, 262));
        testsupport::waitForWindow(program->windowId, 10, spacetest::seedFormShown, &shown);
        ASSERT_TRUE(shown) << "the seed form does not show after a click on \"Create World\"";
        ASSERT_TRUE(program->clickAt(633, 437));
        // The game runs once its server is handed keys; forward is held for
        // a few dozen frames.
        ASSERT_TRUE(program->waitForLog("player keys ", 400));
        const size_t before = program->logLines("player keys ").size();
        ASSERT_TRUE(program->send({"keydown", "w"}));
        program->waitForLog("player keys ", 60, before + 30);
        ASSERT_TRUE(program->send({"keyup", "w"}));
        const size_t held = program->logLines("player keys ").size();
        program->waitForLog("player keys ", 60, held + 10);
        // The screenshot key, held over a few frames, writes one picture.
        ASSERT_TRUE(program->send({"keydown", "F5"}));
        program->waitForLog("player keys ", 60, held + 15);
        ASSERT_TRUE(program->send({"keyup", "F5"}));
        program->waitForLog("player keys ", 60, held + 20);
        ASSERT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
        expectCleanEnd(*program, 180);
        recorded = program->logLines("player keys ");
    }
    ASSERT_TRUE(fs::exists(demo));
    ASSERT_GT(recorded.size(), 40u);
    // Forward was pressed in some frames and released in others.
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), "player keys 0"), recorded.end());
    EXPECT_NE(std::find_if(recorded.begin(), recorded.end(), [](const std::string& l) { return l != "player keys 0"; }),
              recorded.end());

    auto player = spacetest::startSpaceIn(playHome.path(), "play", repeatable({"--play-demo", demo}));
    ASSERT_TRUE(player->started());
    expectCleanEnd(*player, 600);
    const std::vector<std::string> played = player->logLines("player keys ");
    // The played run also creates the world, in its own home, and takes the
    // screenshot: in both runs one picture of the window's size that is not
    // of one colour.
    EXPECT_FALSE(fs::is_empty(spacetest::e2eUserFolder(playHome.path()) + "/maps"));
    for (const std::string& home : {recordHome.path(), playHome.path()}) {
        const std::string shots = spacetest::e2eUserFolder(home) + "/screenshots";
        EXPECT_FALSE(fs::exists(shots + "/screenshot1.jpg"));
        const testsupport::MagickPicture shot = testsupport::readMagickPicture(shots + "/screenshot0.jpg");
        ASSERT_TRUE(shot.valid()) << home;
        EXPECT_EQ(shot.width, spacetest::kE2EWidth);
        EXPECT_EQ(shot.height, spacetest::kE2EHeight);
        int low = 255, high = 0;
        for (int y = 0; y < shot.height; y += 7)
            for (int x = 0; x < shot.width; x += 7) {
                low = std::min(low, shot.red(x, y));
                high = std::max(high, shot.red(x, y));
            }
        EXPECT_GT(high - low, 40) << "the screenshot is of one colour";
    }
    // Frame by frame the same masks; once the demo is over the played run
    // asks to quit, and the frames until it ends have no keys.
    ASSERT_GE(played.size(), recorded.size());
    EXPECT_LE(played.size(), recorded.size() + 3);
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], i < recorded.size() ? recorded[i] : "player keys 0")
            << "frame " << i << " of " << played.size() << " with keys";
}

} // namespace
#endif
