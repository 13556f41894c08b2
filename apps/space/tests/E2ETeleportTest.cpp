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
// A second run teleports into the lake east of the start and back onto the
// shore: the water view while the eyes are under the surface, a sharp view
// again on the shore. ORB_E2E_GRABS names a folder that keeps the grabs
// ("teleport-before.ppm", "teleport-after.ppm", "lake-start.ppm",
// "lake-under-water.ppm", "lake-shore-again.ppm") and the programs' logs
// ("teleport.log", "lake.log").
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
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

// a / b (0 when b is not above 0), printed as a measure against its bound.
double reportRatio(const char* name, double a, double b, double bound)
{
    return testsupport::reportMeasure(name, b > 0 ? a / b : 0.0, bound);
}

// The longest a teleport's place may take to load under the loading page
// (the sanitizer build on two busy cores: about 10 s).
constexpr double kLoadSeconds = 240;

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The last lines the program logged.
std::string lastLogLines(testsupport::BackgroundProgram& program, int count = 40)
{
    const std::string log = program.log();
    size_t from = log.size();
    for (int lines = 0; lines < count && from > 0; ++lines) {
        const size_t newline = log.rfind('\n', from - 1);
        from = newline == std::string::npos ? 0 : newline;
    }
    return log.substr(from);
}

class E2ETeleport : public ::testing::Test {
protected:
    void keep(const RgbImage& image, const std::string& name) { grabs.keep(image, name); }
    void holdKey(testsupport::BackgroundProgram& program, const std::string& key)
    {
        EXPECT_TRUE(spacetest::holdKey(program, key)) << key;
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

    // In the open console: the teleport line typed and Return, the place
    // loaded under the loading page, the console back; then the position
    // "whereami" logs there. Typed keys can be lost while the world streams
    // in, so the position decides: a player who is not within a few metres
    // of the line's place (across) has the line cleared and typed again.
    bool teleport(testsupport::BackgroundProgram& program, const std::string& line, spacetest::Position& there)
    {
        double x = 0, z = 0;
        if (std::sscanf(line.c_str(), "teleport(%lf, %*f, %lf)", &x, &z) != 2)
            return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            for (int i = 0; attempt > 0 && i < int(line.size()) + 4; ++i)
                EXPECT_TRUE(program.send({"key", "BackSpace"}));
            EXPECT_TRUE(program.send({"type", "--delay", "40", line}));
            EXPECT_TRUE(program.send({"key", "Return"}));
            bool shown = false;
            testsupport::waitForWindow(program.windowId, 30, spacetest::loadingPageShown, &shown);
            testsupport::waitForWindow(program.windowId, kLoadSeconds, spacetest::consoleShown, &shown);
            // A load that never ends is no lost key: typing again would only
            // wait it out once more, past the test's own time limit.
            if (!shown) {
                std::printf("the console did not come back within %.0f s of \"%s\"\n", kLoadSeconds, line.c_str());
                break;
            }
            if (!whereami(program, there))
                continue;
            if (std::hypot(there.x - x, there.z - z) < 4.0)
                return true;
            std::printf("attempt %d: the player stands at (%.1f, %.1f, %.1f) after \"%s\": typed again\n", attempt + 1,
                        there.x, there.y, there.z, line.c_str());
        }
        // What the program said last, to tell a lost key from a stuck load.
        std::printf("the program's last log lines:\n%s\n", lastLogLines(program).c_str());
        return false;
    }
    // The view once the exposure and the focus have followed it: 40 frames.
    RgbImage settledView(testsupport::BackgroundProgram& program)
    {
        const size_t at = program.logLines("player keys ").size();
        program.waitForLog("player keys ", testsupport::scaledSeconds(60), at + 40);
        return testsupport::readWindow(program.windowId);
    }

    testsupport::XDisplayHold hold;
    spacetest::KeptGrabs grabs;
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
        program->windowId, kLoadSeconds,
        [&](const RgbImage& image) {
            watchGround(image);
            return spacetest::consoleShown(image);
        },
        &shown);
    ASSERT_TRUE(shown) << "the console never came back after the teleport; the program's last log lines:\n"
                       << lastLogLines(*program);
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
    grabs.keepText(program->log(), "teleport.log");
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

// The lake east of the start by its shore: a player on its bed, the eyes
// about 2.5 m under the surface, sees the water view (the water's fog and
// the blur the view asks for while the eyes are under the surface); back at
// the start on the shore the view is as sharp as before.
constexpr const char* kLakeLine = "teleport(247.5, 100, -53.3)";
constexpr const char* kShoreLine = "teleport(208, 160, -48)";
constexpr double kSurface = 96.0;

TEST_F(E2ETeleport, UnderTheLakesSurfaceTheViewIsBlurredAndOnTheShoreSharpAgain)
{
    ASSERT_TRUE(hold.isOpen());
    testsupport::TempFolder home;
    ASSERT_TRUE(spacetest::writeFreshE2ESettings(home.path()));
    auto program = spacetest::startSpaceIn(home.path(), "lake", {"--log-keys", "--memory-limit", "16384"});
    ASSERT_TRUE(program->started());
    ASSERT_TRUE(program->findWindow("^Orbendal$", 60)) << "no window";
    spacetest::createWorldFromStartScreen(*program);
    bool shown = false;
    testsupport::waitForWindow(
        program->windowId, 120,
        [](const RgbImage& image) { return spacetest::healthBarLit(image) && spacetest::groundShown(image); },
        &shown);
    ASSERT_TRUE(shown) << "no ground at the start";
    const RgbImage start = settledView(*program);
    keep(start, "lake-start");

    ASSERT_TRUE(pressF2Until(*program, spacetest::consoleShown)) << "F2 does not open the console";
    spacetest::Position bed;
    ASSERT_TRUE(teleport(*program, kLakeLine, bed)) << "no console and position after the teleport into the lake";
    // On the lake's bed, the eyes (0.75 above the body's centre) 2 m and
    // more under the surface.
    EXPECT_LT(bed.y + 0.75, kSurface - 1.5) << "the player stands at (" << bed.x << ", " << bed.y << ", " << bed.z << ")";
    ASSERT_TRUE(pressF2Until(*program, spacetest::gameHudShown)) << "F2 in the console does not go back into the game";
    // The first frames of the view at the new place (buoyancy lifts the
    // player about a quarter of a metre a second).
    const RgbImage lake = testsupport::waitForWindow(
        program->windowId, 30,
        [&](const RgbImage& image) { return spacetest::centreChangedShare(start, image) > 0.5; }, &shown);
    keep(lake, "lake-under-water");
    EXPECT_TRUE(shown) << "the view never left the start";

    ASSERT_TRUE(pressF2Until(*program, spacetest::consoleShown)) << "F2 does not open the console in the lake";
    spacetest::Position shore;
    ASSERT_TRUE(teleport(*program, kShoreLine, shore)) << "no console and position after the teleport back";
    ASSERT_TRUE(pressF2Until(*program, spacetest::gameHudShown)) << "F2 in the console does not go back into the game";
    const RgbImage back = settledView(*program);
    keep(back, "lake-shore-again");
    grabs.keepText(program->log(), "lake.log");
    EXPECT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
    program->waitForEnd(180, nullptr);
    ASSERT_FALSE(start.empty());
    ASSERT_FALSE(lake.empty());
    ASSERT_FALSE(back.empty());

    const spacetest::Sharpness atStart = spacetest::middleThirdSharpness(start);
    const spacetest::Sharpness underWater = spacetest::middleThirdSharpness(lake);
    const spacetest::Sharpness again = spacetest::middleThirdSharpness(back);
    testsupport::reportMeasure("sharpness share at the start", atStart.share(), 0.05);
    ASSERT_GT(atStart.share(), 0.05) << "the start view shows no detail";
    EXPECT_LT(reportRatio("sharpness under water / at the start", underWater.share(), atStart.share(), 0.5), 0.5)
        << "the view under water is not blurred";
    const spacetest::Mean water = spacetest::meanOf(lake, 267, 200, 533, 400);
    EXPECT_GT(testsupport::reportMeasure("brightness under water", water.r + water.g + water.b, 30.0), 30.0);
    EXPECT_GE(reportRatio("sharpness back on the shore / at the start", again.share(), atStart.share(), 0.8), 0.8)
        << "the view stays blurred after the player left the water";
}

} // namespace
#endif
