// The world's edge and what lies beyond the loaded blocks, in the real
// program under a real X server, at the settings of a fresh configuration
// (only the window made 800 x 600 and the music switched off): a new world
// from the seed list (512 m across, from -256 to 256 in x and z), which
// "Create World" copies and opens from disk, and the player sent by the
// console's teleport to a place where the view the start left it with
// (level, towards +z) looks far:
// - on the shore 2 m before the edge at z = 256 it looks out of the world.
//   Beyond the edge nothing of the world is drawn: the sky, its haze below
//   the horizon and the fog must fill the view there, never the black clear
//   colour behind the sky;
// - from a hill at (150, -100) it looks over 300 m of the world, of which
//   the blocks loaded around the player reach about 80 m: the land beyond
//   them is the far view's terrain, not the sky's haze;
// - from the lake's shore at (240, 8), 65 m from the start, it looks over
//   the lake to the cliffs of its far shore: the far view draws the lake's
//   water.
//
// ORB_E2E_GRABS names a folder that keeps the grabs ("world-edge.ppm",
// "far-view.ppm", "lake-shore.ppm").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "e2e/ScreenCheck.h"
#include "e2e/TimeScale.h"
#include "platform/XWindowImage.h"
#include "support/SpaceE2E.h"
#include "support/StartScreen.h"
#include "system/TempFolder.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

namespace fs = std::filesystem;
using testsupport::RgbImage;

// The position the console's "whereami" logs:
// "nurbsgenerator.addPosition(setVector(x f, y f, z f), 0.0);".
constexpr const char* kPositionLine = "nurbsgenerator.addPosition(setVector(";
constexpr double kTargetZ = 254.0;

bool lastPosition(testsupport::BackgroundProgram& program, double& x, double& y, double& z)
{
    const std::vector<std::string> lines = program.logLines(kPositionLine);
    if (lines.empty())
        return false;
    const std::string& line = lines.back();
    return std::sscanf(line.c_str() + line.find(kPositionLine) + std::strlen(kPositionLine), "%lff, %lff, %lff", &x,
                       &y, &z) == 3;
}

// A pixel no colour of the sky, its haze or the fog comes near: the clear
// colour behind the sky (black) shows through.
bool nearZero(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) <= 8; }

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(testsupport::scaledSeconds(seconds)));
}

// The program on a fresh home's settings, its keys logged and its window
// found; null when a step failed (the failure is reported).
std::unique_ptr<testsupport::BackgroundProgram> startFresh(const testsupport::TempFolder& home, const std::string& name)
{
    if (!spacetest::writeFreshE2ESettings(home.path())) {
        ADD_FAILURE() << "the settings were not written";
        return nullptr;
    }
    auto program = spacetest::startSpaceIn(home.path(), name, {"--log-keys", "--memory-limit", "16384"});
    if (!program->started() || !program->findWindow("^Orbendal$", 60)) {
        ADD_FAILURE() << "no window";
        return nullptr;
    }
    return program;
}

// A new world from the start screen, the player teleported by the console
// to (x, 160, z) and the view grabbed once the place's blocks and far view
// came in and the exposure settled (kept as "<grab>.ppm"); empty when a step
// failed (the failure is reported).
RgbImage viewAfterATeleport(testsupport::BackgroundProgram& program, double targetX, double targetZ,
                            const std::string& grab)
{
    spacetest::createWorldFromStartScreen(program);
    bool shown = false;
    testsupport::waitForWindow(program.windowId, 120, spacetest::healthBarLit, &shown);
    EXPECT_TRUE(shown) << "the view's fade from black never ended";
    if (!shown)
        return RgbImage();

    // F2, the lines typed into the console, F2 back into the game; typed
    // keys can be lost while the world streams in, so it is tried again
    // until "whereami" logs the player at the place.
    char teleport[64];
    std::snprintf(teleport, sizeof teleport, "teleport(%g, 160, %g)", targetX, targetZ);
    double x = 0, y = 0, z = 0;
    bool there = false;
    for (int attempt = 0; attempt < 3 && !there; ++attempt) {
        const size_t before = program.logLines(kPositionLine).size();
        auto holdKey = [&](const char* key) {
            EXPECT_TRUE(program.send({"keydown", key}));
            pause(0.6);
            EXPECT_TRUE(program.send({"keyup", key}));
        };
        holdKey("F2");
        pause(2.0);
        for (const char* line : {static_cast<const char*>(teleport), "whereami"}) {
            EXPECT_TRUE(program.send({"type", "--delay", "40", line}));
            EXPECT_TRUE(program.send({"key", "Return"}));
            pause(1.0);
        }
        program.waitForLog(kPositionLine, 30, before + 1);
        holdKey("F2");
        there = lastPosition(program, x, y, z) && std::abs(z - targetZ) < 1.5 && std::abs(x - targetX) < 1.5;
    }
    EXPECT_TRUE(there) << "the teleport did not bring the player to (" << targetX << ", " << targetZ << "): at ("
                       << x << ", " << y << ", " << z << ")";
    if (!there)
        return RgbImage();
    // The place's blocks and far view come in and the exposure settles.
    const size_t at = program.logLines("player keys ").size();
    program.waitForLog("player keys ", testsupport::scaledSeconds(60), at + 60);
    RgbImage view = testsupport::readWindow(program.windowId);
    EXPECT_FALSE(view.empty());
    if (const char* keep = std::getenv("ORB_E2E_GRABS")) {
        fs::create_directories(keep);
        testsupport::writePpm(std::string(keep) + "/" + grab + ".ppm", view);
    }
    return view;
}

TEST(E2EWorldEdge, BeyondTheEdgeOfTheSeedWorldTheViewShowsSkyAndHazeNotBlack)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    testsupport::TempFolder home;
    auto program = startFresh(home, "edge");
    ASSERT_NE(program, nullptr);
    // Within 1.5 m of 254: before the edge at z = 256.
    const RgbImage view = viewAfterATeleport(*program, 208.0, kTargetZ, "world-edge");
    ASSERT_FALSE(view.empty());

    // The 3D view between the HUD's compass and help panel at the top and
    // its bottom bar. Standing at the edge and looking out, the ground shows
    // at most in the lowest rows; everything above them lies beyond the
    // world. The share of near-black pixels there (0 seen; the old sky,
    // which ended below the horizon over the black clear colour, left about
    // half the view black).
    int black = 0, n = 0;
    for (int py = 80; py < 500; ++py)
        for (int px = 0; px < spacetest::kE2EWidth; ++px, ++n)
            black += nearZero(view.at(px, py));
    const double share = testsupport::reportMeasure("world edge, near-black share above the ground", double(black) / n,
                                                    0.002);
    EXPECT_LE(share, 0.002) << black << " of " << n << " pixels beyond the world's edge are black";
    // The view is the sky's, not one flat colour of an empty frame.
    const spacetest::Mean top = spacetest::meanOf(view, 0, 80, 799, 200);
    EXPECT_GT(top.r + top.g + top.b, 90.0);

    EXPECT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
    program->waitForEnd(180, nullptr);
}

// From the hill at (150, -100) the view towards +z looks over the land up to
// the edge 356 m away; the loaded blocks reach about 80 m. Between the rows
// 312 and 340 and the columns 30 to 380 it shows the hills 150 to 300 m
// away, which only the far view draws: without it the sky's haze below the
// horizon fills that part of the view, as bright as the sky above (its grey
// 88 against the sky's 85 seen), while the far terrain in the fog is darker
// (grey 46 to 53 seen). The share of pixels there darker than three
// quarters of the sky's grey: 1.0 seen with the far view, 0 without.
TEST(E2EWorldEdge, FromAHillTheOpenedWorldShowsItsFarTerrainBeyondTheLoadedBlocks)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    testsupport::TempFolder home;
    auto program = startFresh(home, "far");
    ASSERT_NE(program, nullptr);
    const RgbImage view = viewAfterATeleport(*program, 150.0, -100.0, "far-view");
    ASSERT_FALSE(view.empty());

    const spacetest::Mean sky = spacetest::meanOf(view, 0, 200, 799, 260);
    const double skyGrey = (sky.r + sky.g + sky.b) / 3.0;
    int dark = 0, n = 0;
    for (int py = 312; py <= 340; ++py)
        for (int px = 30; px <= 380; ++px, ++n) {
            const uint8_t* p = view.at(px, py);
            dark += (p[0] + p[1] + p[2]) / 3.0 < 0.75 * skyGrey;
        }
    const double share =
        testsupport::reportMeasure("far view, share of far terrain beyond the loaded blocks", double(dark) / n, 0.6);
    EXPECT_GE(share, 0.6) << "beyond the loaded blocks the view shows the sky's haze (sky grey " << skyGrey << ")";

    EXPECT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
    program->waitForEnd(180, nullptr);
}

// On the lake's southern shore at (240, 8), 65 m from the start, the
// start's view (level, towards +z) looks over the lake to the cliffs of its
// far shore. The loaded blocks around the player draw no water there: all
// of the lake in view is the far view's water surface, and without it that
// part of the view is the lake's bed and the cliffs' foot. Between the
// columns 120 and 420 and the rows 425 to 530 the share of water-coloured
// pixels (blue above red by more than 20): 1.0 seen with the far water, 0
// without.
TEST(E2EWorldEdge, NearTheStartTheViewOverTheLakeShowsWaterToTheFarShore)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    testsupport::TempFolder home;
    auto program = startFresh(home, "lake");
    ASSERT_NE(program, nullptr);
    const RgbImage view = viewAfterATeleport(*program, 240.0, 8.0, "lake-shore");
    ASSERT_FALSE(view.empty());

    int water = 0, n = 0;
    for (int py = 425; py <= 530; ++py)
        for (int px = 120; px <= 420; ++px, ++n) {
            const uint8_t* p = view.at(px, py);
            water += int(p[2]) > int(p[0]) + 20;
        }
    const double share =
        testsupport::reportMeasure("lake from its shore, share of water in the far view", double(water) / n, 0.6);
    EXPECT_GE(share, 0.6) << "beyond the loaded blocks the lake ends and the view shows its bed and the cliffs' foot";

    EXPECT_TRUE(testsupport::sendWindowClose(hold.display(), program->window));
    program->waitForEnd(180, nullptr);
}

} // namespace
#endif
