// A console teleport in the real program under a real X server, at the
// settings of a fresh configuration (only the window made 800 x 600 and the
// music switched off): a new world from the seed list through "Create World"
// and Start, the view turned a little down towards the ground ahead, F2,
// "teleport(208, 160, 152)" typed and Return (200 units from the start,
// across the seed world, onto a slope above a lake), the loading page while
// the place loads, the console back, F2 into the game; 5 s later the lower
// half of the view shows the terrain around the new place as it showed the
// ground at the start, not the sky's colour where no terrain is drawn.
// The test prints (never holds) the times it saw: from Start to the first
// frame of the game and to the ground at the start, and from the teleport's
// Return to the console back over the game (the loading page closed) and to
// the first grab after the page with terrain in the lower half.
// ORB_E2E_GRABS names a folder that keeps the grabs ("teleport-before.ppm",
// "teleport-after.ppm") and the program's log ("teleport.log").
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ScreenCheck.h"
#include "e2e/TimeScale.h"
#include "platform/XWindowImage.h"
#include "support/GameScreen.h"
#include "support/SpaceE2E.h"
#include "system/TempFolder.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

namespace fs = std::filesystem;
using testsupport::RgbImage;

void pauseScaled(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(testsupport::scaledSeconds(seconds)));
}

// The seed world's start lies at (208, 112.9, -48); the target is 200 units
// away on the same x, high above the ground (the teleport drops the player
// onto it).
constexpr double kTargetX = 208, kTargetZ = 152;
constexpr const char* kTeleportLine = "teleport(208, 160, 152)";
// The pointer's motion that turns the view down towards the ground a few
// blocks ahead (below the horizon, above the player's feet).
constexpr int kLookDown = 150;

// The share of the lower half of the view (window rows 330 to 540) where no
// terrain is drawn: pixels of the same colour (the channels' differences
// adding up to at most 2) as the pixels 24 rows above and below. Below the
// horizon the sky's dome has one colour down each column of the view, where
// terrain, plants and water have texture and shading that change over 24
// rows. Measured on the seed world with the view turned down: the
// teleport's place with its surroundings loaded 0.03, with only the place's
// own column loaded 0.54, with nothing drawn below the horizon 1.0 (the
// start view, with wide even shadows, 0.33-0.35).
double emptyLowerHalfShare(const RgbImage& image)
{
    constexpr int kSpan = 24;
    auto same = [&](int x, int y0, int y1) {
        const uint8_t* p = image.at(x, y0);
        const uint8_t* q = image.at(x, y1);
        return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) <= 2;
    };
    int flat = 0, all = 0;
    for (int y = 330; y <= spacetest::kViewBottom; y += 3)
        for (int x = 0; x < 800; x += 4, ++all)
            flat += same(x, y, y - kSpan) && same(x, y, y + kSpan);
    return all ? double(flat) / all : 1.0;
}
constexpr double kEmptyLowerHalf = 0.3;

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

class E2ETeleport : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* keep = std::getenv("ORB_E2E_GRABS"))
            grabs = keep;
    }
    void keep(const RgbImage& image, const std::string& name)
    {
        if (grabs.empty() || image.empty())
            return;
        fs::create_directories(grabs);
        testsupport::writePpm(grabs + "/" + name + ".ppm", image);
    }
    // A key held for 0.6 s (scaled): the game reads the keys once a frame.
    void holdKey(testsupport::BackgroundProgram& program, const std::string& key)
    {
        EXPECT_TRUE(program.send({"keydown", key}));
        pauseScaled(0.6);
        EXPECT_TRUE(program.send({"keyup", key}));
    }
    // F2 until the grab shows what is asked for (a frame of the sanitizer
    // build can outlast the key).
    bool pressF2Until(testsupport::BackgroundProgram& program, bool (*accepted)(const RgbImage&))
    {
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            holdKey(program, "F2");
            testsupport::waitForWindow(program.windowId, 8, accepted, &shown);
        }
        return shown;
    }
    // "whereami" typed into the open console and Return: the position it
    // logs. Typed keys can be lost while the world streams in: the line is
    // cleared and typed again when no position comes.
    bool whereami(testsupport::BackgroundProgram& program, spacetest::Position& at)
    {
        const size_t n = program.logLines(spacetest::kPositionLine).size() + 1;
        bool logged = false;
        for (int attempt = 0; attempt < 3 && !logged; ++attempt) {
            for (int i = 0; attempt > 0 && i < 12; ++i)
                EXPECT_TRUE(program.send({"key", "BackSpace"}));
            EXPECT_TRUE(program.send({"type", "--delay", "40", "whereami"}));
            EXPECT_TRUE(program.send({"key", "Return"}));
            logged = program.waitForLog(spacetest::kPositionLine, attempt < 2 ? 12 : 30, n);
        }
        const std::vector<std::string> lines = program.logLines(spacetest::kPositionLine);
        return logged && spacetest::parsePosition(lines.back(), at);
    }

    testsupport::XDisplayHold hold;
    std::string grabs;
};

TEST_F(E2ETeleport, FiveSecondsAfterATeleportTheGroundAroundThePlayerShows)
{
    ASSERT_TRUE(hold.isOpen());
    testsupport::TempFolder home;
    ASSERT_TRUE(spacetest::writeFreshE2ESettings(home.path()));
    auto program = spacetest::startSpaceIn(home.path(), "teleport", {"--log-keys", "--memory-limit", "16384"});
    ASSERT_TRUE(program->started());
    ASSERT_TRUE(program->findWindow("^Orbendal$", 60)) << "no window";
    Clock::time_point started = Clock::now();
    spacetest::createWorldFromStartScreen(*program, &started);
    bool shown = false;
    double firstFrame = -1;
    const RgbImage start = testsupport::waitForWindow(
        program->windowId, 120,
        [&](const RgbImage& image) {
            if (firstFrame < 0 && spacetest::gameHudShown(image))
                firstFrame = secondsSince(started);
            return spacetest::healthBarLit(image) && spacetest::groundShown(image);
        },
        &shown);
    testsupport::reportMeasure("seconds from Start to the first frame of the game", firstFrame, 0);
    testsupport::reportMeasure("seconds from Start to the ground at the start", secondsSince(started), 0);
    std::string why;
    spacetest::groundShown(start, &why);
    ASSERT_TRUE(shown) << "no ground at the start: " << why;
    ASSERT_TRUE(spacetest::moveAndWaitForPull(*program, 0, kLookDown)) << "the game did not take the pointer's motion";
    pauseScaled(3.0);
    const RgbImage before = testsupport::readWindow(program->windowId);
    keep(before, "teleport-before");

    ASSERT_TRUE(pressF2Until(*program, spacetest::consoleShown)) << "F2 does not open the console";
    spacetest::Position from;
    ASSERT_TRUE(whereami(*program, from)) << "whereami logged no position at the start";
    EXPECT_TRUE(program->send({"type", "--delay", "40", kTeleportLine}));
    EXPECT_TRUE(program->send({"key", "Return"}));
    const Clock::time_point teleported = Clock::now();
    // The first grab after the loading page whose lower half shows terrain.
    double groundAt = -1;
    const auto watchGround = [&](const RgbImage& image) {
        if (groundAt < 0 && !spacetest::loadingPageShown(image) && emptyLowerHalfShare(image) < kEmptyLowerHalf)
            groundAt = secondsSince(teleported);
    };
    // The line runs, the place loads under the loading page, then the
    // console is back over the game.
    testsupport::waitForWindow(program->windowId, 30, spacetest::loadingPageShown, &shown);
    testsupport::waitForWindow(
        program->windowId, 600,
        [&](const RgbImage& image) {
            watchGround(image);
            return spacetest::consoleShown(image);
        },
        &shown);
    ASSERT_TRUE(shown) << "the console never came back after the teleport";
    testsupport::reportMeasure("seconds from the teleport to the loading page closed", secondsSince(teleported), 0);
    spacetest::Position there;
    ASSERT_TRUE(whereami(*program, there)) << "whereami logged no position after the teleport";
    // Dropped onto the ground below the target.
    EXPECT_LT(std::hypot(there.x - kTargetX, there.z - kTargetZ), 1.0)
        << "the player stands at (" << there.x << ", " << there.y << ", " << there.z << ")";
    EXPECT_GT(spacetest::distance(from, there), 190.0);
    // The world's voxel player went to the place with the player's entity
    // before the load, so the working set grew the new place first.
    EXPECT_FALSE(program->logLines("loadVoxelArea: the voxel player moves with its entity to (208").empty())
        << "the voxel player stayed at the old place while the teleport's place loaded";
    ASSERT_TRUE(pressF2Until(*program, spacetest::gameHudShown)) << "F2 in the console does not go back into the game";
    testsupport::waitForWindow(program->windowId, 5.0, [&](const RgbImage& image) {
        watchGround(image);
        return false;
    });
    testsupport::reportMeasure("seconds from the teleport to the ground shown", groundAt, 0);
    const RgbImage after = testsupport::readWindow(program->windowId);
    keep(after, "teleport-after");
    if (!grabs.empty())
        testsupport::writeFile(grabs + "/teleport.log", program->log());
    EXPECT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
    program->waitForEnd(180, nullptr);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());

    testsupport::reportMeasure("empty lower half at the start", emptyLowerHalfShare(before), kEmptyLowerHalf);
    EXPECT_LT(testsupport::reportMeasure("empty lower half after the teleport", emptyLowerHalfShare(after),
                                         kEmptyLowerHalf),
              kEmptyLowerHalf)
        << "no terrain around the player 5 s after the teleport";
    // Not black: the view's lower half is lit.
    const spacetest::Mean ground = spacetest::meanOf(after, 0, 330, 799, spacetest::kViewBottom);
    EXPECT_GT(testsupport::reportMeasure("lower half brightness after the teleport", ground.r + ground.g + ground.b,
                                         30.0),
              30.0);
}

} // namespace
#endif
