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
// The cases run in one program, each teleporting from the last one's
// place.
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
// The controller's line when a teleport's place has loaded.
constexpr const char* kLoadedLine = "Teleport: the area loaded in ";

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

// The player teleported by the console to (x, 160, z) and the view grabbed
// once the place's blocks and far view came in and the exposure settled
// (kept as "<grab>.ppm"); empty when a step failed (the failure is
// reported).
RgbImage viewAfterATeleport(testsupport::BackgroundProgram& program, double targetX, double targetZ,
                            const std::string& grab)
{
    // F2, the lines typed into the console, F2 back into the game; typed
    // keys can be lost while the world streams in, so it is tried again
    // until "whereami" logs the player at the place.
    char teleport[64];
    std::snprintf(teleport, sizeof teleport, "teleport(%g, 160, %g)", targetX, targetZ);
    double x = 0, y = 0, z = 0;
    bool there = false;
    auto holdKey = [&](const char* key) {
        EXPECT_TRUE(program.send({"keydown", key}));
        pause(0.6);
        EXPECT_TRUE(program.send({"keyup", key}));
    };
    // F2 until the screen shows the console (open) or the game's HUD.
    auto toggleConsole = [&](bool open) {
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            holdKey("F2");
            testsupport::waitForWindow(program.windowId, 10, open ? spacetest::consoleShown : spacetest::gameHudShown,
                                       &shown);
        }
        EXPECT_TRUE(shown) << (open ? "F2 does not open the console" : "F2 does not close the console");
    };
    for (int attempt = 0; attempt < 3 && !there; ++attempt) {
        const size_t before = program.logLines(kPositionLine).size();
        const size_t loads = program.logLines(kLoadedLine).size();
        toggleConsole(true);
        EXPECT_TRUE(program.send({"type", "--delay", "40", teleport}));
        EXPECT_TRUE(program.send({"key", "Return"}));
        // The place loads behind the loading page; keys typed meanwhile
        // are lost.
        program.waitForLog(kLoadedLine, 120, loads + 1);
        EXPECT_TRUE(program.send({"type", "--delay", "40", "whereami"}));
        EXPECT_TRUE(program.send({"key", "Return"}));
        program.waitForLog(kPositionLine, 30, before + 1);
        toggleConsole(false);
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

// The cases need no fresh start: they share one program and its new world
// from the start screen, each teleporting from where the last one left the
// player. The first case that asks starts it; it is closed after the last.
class E2EWorldEdge : public ::testing::Test {
protected:
    static void TearDownTestSuite()
    {
        if (s_program && s_program->stillRuns()) {
            testsupport::XDisplayHold hold;
            if (hold.isOpen())
                testsupport::sendWindowClose(hold.display(), s_program->window);
            s_program->waitForEnd(180, nullptr);
        }
        s_program.reset();
        s_home.reset();
    }
    // The running program with its world past the fade from black, or null
    // (the failure is reported).
    static testsupport::BackgroundProgram* game()
    {
        if (!s_program) {
            s_home = std::make_unique<testsupport::TempFolder>();
            EXPECT_TRUE(spacetest::writeFreshE2ESettings(s_home->path()));
            s_program = spacetest::startSpaceIn(s_home->path(), "edge", {"--log-keys", "--memory-limit", "16384"});
            if (!s_program->started() || !s_program->findWindow("^Orbendal$", 60)) {
                ADD_FAILURE() << "no window";
                return nullptr;
            }
            spacetest::createWorldFromStartScreen(*s_program);
            bool shown = false;
            testsupport::waitForWindow(s_program->windowId, 120, spacetest::healthBarLit, &shown);
            s_lit = shown;
        }
        EXPECT_TRUE(s_lit) << "the view's fade from black never ended";
        return s_lit && s_program->stillRuns() ? s_program.get() : nullptr;
    }

    testsupport::XDisplayHold hold;

private:
    static inline std::unique_ptr<testsupport::TempFolder> s_home;
    static inline std::unique_ptr<testsupport::BackgroundProgram> s_program;
    static inline bool s_lit = false;
};

TEST_F(E2EWorldEdge, BeyondTheEdgeOfTheSeedWorldTheViewShowsSkyAndHazeNotBlack)
{
    ASSERT_TRUE(hold.isOpen());
    testsupport::BackgroundProgram* program = game();
    ASSERT_TRUE(program);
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
}

// From the hill at (150, -100) the view towards +z looks over the land up to
// the edge 356 m away; the loaded blocks reach about 80 m. Between the rows
// 312 and 340 and the columns 30 to 380 it shows the hills 150 to 300 m
// away, which only the far view draws: without it the sky's haze below the
// horizon fills that part of the view, as bright as the sky above (its grey
// 88 against the sky's 85 seen), while the far terrain in the fog is darker
// (grey 46 to 53 seen). The share of pixels there darker than three
// quarters of the sky's grey: 1.0 seen with the far view, 0 without.
TEST_F(E2EWorldEdge, FromAHillTheOpenedWorldShowsItsFarTerrainBeyondTheLoadedBlocks)
{
    ASSERT_TRUE(hold.isOpen());
    testsupport::BackgroundProgram* program = game();
    ASSERT_TRUE(program);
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
}

// On the lake's southern shore at (240, 8), 65 m from the start, the
// start's view (level, towards +z) looks over the lake to the cliffs of its
// far shore. The loaded blocks around the player draw no water there: all
// of the lake in view is the far view's water surface, and without it that
// part of the view is the lake's bed and the cliffs' foot. Between the
// columns 120 and 420 and the rows 425 to 530 the share of water-coloured
// pixels (blue above red by more than 20): 1.0 seen with the far water, 0
// without.
TEST_F(E2EWorldEdge, NearTheStartTheViewOverTheLakeShowsWaterToTheFarShore)
{
    ASSERT_TRUE(hold.isOpen());
    testsupport::BackgroundProgram* program = game();
    ASSERT_TRUE(program);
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
}

} // namespace
#endif
