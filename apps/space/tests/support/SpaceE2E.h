// The set-up of end-to-end runs of the program `space` under a real X
// server: a temporary home with the small settings the runs share (800 x
// 600 in a window, the multitexture mode, no music), and the program started
// in the background on it with the given options, its output in a log file
// of the home.
//
//   testsupport::TempFolder home;
//   spacetest::writeE2ESettings(home.path());
//   auto program = spacetest::startSpaceIn(home.path(), "run", {"--fixed-step"});
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/RefPtr.h"
#include "e2e/ScreenCheck.h"
#include "io/ObjectFile.h"
#include "platform/XWindowImage.h"
#include "e2e/TimeScale.h"
#include "settings/EngineData.h"
#include "SpaceRun.h"
#include "StartScreen.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace spacetest {

constexpr int kE2EWidth = 800, kE2EHeight = 600;

// The configuration folder of a home (--configdir home/c).
inline std::string e2eConfigFolder(const std::string& home) { return home + "/c/orbendal/ombry/config"; }
// The user data folder of a home (--userdatadir home/u).
inline std::string e2eUserFolder(const std::string& home) { return home + "/u/orbendal/ombry"; }

// Writes the settings into the home's configuration folder; false when the
// file could not be written.
inline bool writeE2ESettings(const std::string& home)
{
    std::filesystem::create_directories(e2eConfigFolder(home));
    qel_refptr<CEngineData> settings(new CEngineData());
    settings->setScreenWidth(kE2EWidth);
    settings->setScreenHeight(kE2EHeight);
    settings->setWindow(true);
    settings->setRenderMode(1);
    settings->setMusic(false);
    return saveObjectToBinaryFile(fromUtf8(e2eConfigFolder(home) + "/config.cfg"), settings.get()) == 0;
}

// The settings of a fresh configuration (the deferred mode with its HDR
// chain and post effects at their defaults) but for an 800 x 600 window and
// no music, in the home's configuration folder; with hdr false the HDR
// chain is off (no post effect at all). False when the file could not be
// written.
inline bool writeFreshE2ESettings(const std::string& home, bool hdr = true)
{
    std::filesystem::create_directories(e2eConfigFolder(home));
    qel_refptr<CEngineData> settings(new CEngineData());
    settings->setScreenWidth(kE2EWidth);
    settings->setScreenHeight(kE2EHeight);
    settings->setWindow(true);
    settings->setMusic(false);
    if (!hdr)
        settings->setRenderHDRActive(false);
    return saveObjectToBinaryFile(fromUtf8(e2eConfigFolder(home) + "/config.cfg"), settings.get()) == 0;
}

// The pointer moved by (dx, dy), then the wait (at most 10 s, scaled)
// until it stands at the middle of the 800 x 600 window again; false when
// it does not.
inline bool moveAndWaitForPull(testsupport::BackgroundProgram& program, int dx, int dy)
{
    if (!program.send({"mousemove_relative", "--sync", "--", std::to_string(dx), std::to_string(dy)}))
        return false;
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::scaledSeconds(10));
    do {
        std::string window, pointer;
        testsupport::runTool({"xdotool", "getwindowgeometry", "--shell", program.windowId}, &window);
        testsupport::runTool({"xdotool", "getmouselocation", "--shell"}, &pointer);
        int wx = 0, wy = 0, px = -1, py = -1;
        if (std::sscanf(window.c_str() + std::min(window.find("X="), window.size()), "X=%d\nY=%d", &wx, &wy) == 2 &&
            std::sscanf(pointer.c_str(), "X=%d\nY=%d", &px, &py) == 2 && px - wx == kE2EWidth / 2 &&
            py - wy == kE2EHeight / 2)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// A click of the game's own cursor at a point of the 800 x 600 window. The
// cursor follows the pointer's relative motion one desktop pixel (960 x 720
// on the window) per motion pixel, and stops at the desktop's edges: it is
// pushed into the top left corner first. The game takes the pointer's
// motion once a frame and pulls the pointer back to the window's middle;
// each move waits for that pull, since two moves in one slow frame would
// take the pointer past the window's edge, where X reports no motion and
// the rest of the move is lost. False when the game did not take a move.
inline bool clickWithGameCursor(testsupport::BackgroundProgram& program, int x, int y)
{
    bool taken = true;
    for (int i = 0; i < 6; ++i)
        taken = moveAndWaitForPull(program, -300, -300) && taken;
    const int dx = x * 960 / kE2EWidth, dy = y * 720 / kE2EHeight;
    for (int i = 0; i < 4; ++i) {
        const int sx = dx / 4 + (i == 3 ? dx % 4 : 0), sy = dy / 4 + (i == 3 ? dy % 4 : 0);
        taken = moveAndWaitForPull(program, sx, sy) && taken;
    }
    // The click comes a frame or more after the last move was taken, and
    // the next moves come a frame or more after the click.
    const auto pause = [](double seconds) {
        usleep(static_cast<useconds_t>(testsupport::scaledSeconds(seconds) * 1e6));
    };
    pause(0.5);
    taken = program.send({"click", "1"}) && taken;
    pause(0.5);
    return taken;
}

// The mean of each channel over the box (inclusive corners).
struct Mean {
    double r = 0, g = 0, b = 0;
};
inline Mean meanOf(const testsupport::RgbImage& image, int x0, int y0, int x1, int y1)
{
    Mean m;
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const uint8_t* p = image.at(x, y);
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            ++n;
        }
    if (n) {
        m.r /= n;
        m.g /= n;
        m.b /= n;
    }
    return m;
}

// The share of the centre area (around the crosshair of the 800 x 600 window) whose pixels differ
// clearly between two grabs: by more than `threshold` summed over the channels (48 by default; a
// dark block placed in a dark hole needs less).
inline double centreChangedShare(const testsupport::RgbImage& a, const testsupport::RgbImage& b, int threshold = 48)
{
    int changed = 0, n = 0;
    for (int y = 200; y <= 400; y += 2)
        for (int x = 300; x <= 500; x += 2) {
            const uint8_t* p = a.at(x, y);
            const uint8_t* q = b.at(x, y);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > threshold;
            ++n;
        }
    return n ? double(changed) / n : 0.0;
}

// The HUD's health bar at the bottom left of the 800 x 600 window shows at
// full green: the view's fade from black after a world starts (the first
// four seconds of the client's game time, which stands still while the game
// is paused or the editor is shown) is over.
inline bool healthBarLit(const testsupport::RgbImage& image)
{
    const Mean h = meanOf(image, 20, 561, 150, 568);
    return h.g > 200 && h.r < 60 && h.b < 60;
}

// A click of the first button at window pixels, the pointer moved there first.
inline bool clickInWindow(testsupport::BackgroundProgram& program, int x, int y)
{
    const auto pause = [](double seconds) {
        usleep(static_cast<useconds_t>(testsupport::scaledSeconds(seconds) * 1e6));
    };
    const bool moved =
        program.send({"mousemove", "--window", program.windowId, std::to_string(x), std::to_string(y)});
    pause(0.2);
    const bool clicked = program.send({"click", "1"});
    pause(0.5);
    return moved && clicked;
}

// From the start screen through "Create World" and Start with the proposed
// name until the game runs; each step that does not come is a failure.
// startedAt, when given, takes the moment Start was clicked.
inline void createWorldFromStartScreen(testsupport::BackgroundProgram& program,
                                       std::chrono::steady_clock::time_point* startedAt = nullptr)
{
    bool shown = false;
    testsupport::waitForWindow(program.windowId, 60, startScreenShown, &shown);
    EXPECT_TRUE(shown) << "the start screen never showed";
    EXPECT_TRUE(program.send({"windowfocus", "--sync", program.windowId}));
    EXPECT_TRUE(program.clickAt(146, 262)); // "Create World"
    testsupport::waitForWindow(program.windowId, 10, seedFormShown, &shown);
    EXPECT_TRUE(shown) << "the seed form does not show after a click on \"Create World\"";
    EXPECT_TRUE(program.clickAt(633, 437)); // Start, with the proposed name
    if (startedAt)
        *startedAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(program.waitForLog("player keys ", 400)) << "the game never ran";
}

// From the start screen through "Load World", the world list's first entry
// and Load, each click once the screen shows the step before it; false when
// the start screen or the world list never showed.
inline bool loadFirstWorldFromStartScreen(testsupport::BackgroundProgram& program)
{
    bool shown = false;
    testsupport::waitForWindow(program.windowId, 60, startScreenShown, &shown);
    if (!shown || !program.send({"windowfocus", "--sync", program.windowId}))
        return false;
    const Box loadWorld = buttonBox(50, 340);
    if (!clickInWindow(program, (loadWorld.x0 + loadWorld.x1) / 2, (loadWorld.y0 + loadWorld.y1) / 2))
        return false;
    // The world list's form covers the start screen as the seed form does.
    testsupport::waitForWindow(program.windowId, 10, seedFormShown, &shown);
    return shown && clickInWindow(program, 166, 208) && clickInWindow(program, 627, 437);
}

#ifdef ORB_SPACE_PROGRAM
// The program on the home's folders with --nojava (unless withJava: then
// the Java VM starts as in a player's game) and the options; its
// output goes to home/<name>.log (through a pipe when log says so). Leak
// reports are off: a run that is killed or ends through the window would
// report what the process held.
inline std::unique_ptr<testsupport::BackgroundProgram>
startSpaceIn(const std::string& home, const std::string& name, const std::vector<std::string>& options,
             testsupport::BackgroundProgram::Log log = testsupport::BackgroundProgram::Log::file,
             bool withJava = false)
{
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string leakOptions =
        std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : std::string()) + "detect_leaks=0";
    std::vector<std::string> args{ORB_SPACE_PROGRAM, "--configdir", home + "/c", "--userdatadir", home + "/u"};
    if (!withJava)
        args.insert(args.begin() + 1, "--nojava");
    args.insert(args.end(), options.begin(), options.end());
    return std::make_unique<testsupport::BackgroundProgram>(
        args, environmentIn(home, {"LSAN_OPTIONS"}, {leakOptions}), programFolder(), home + "/" + name + ".log", log);
}
#endif

// The folder ORB_E2E_GRABS names (with a sub folder when one is given);
// empty when a run's grabs are not kept. A grab is kept as "<name>.ppm", a
// text (a program's log) under its name.
struct KeptGrabs {
    std::string folder;
    explicit KeptGrabs(const std::string& sub = {})
    {
        if (const char* keep = std::getenv("ORB_E2E_GRABS"))
            folder = sub.empty() ? std::string(keep) : std::string(keep) + "/" + sub;
    }
    bool empty() const { return folder.empty(); }
    void keep(const testsupport::RgbImage& image, const std::string& name) const
    {
        if (folder.empty() || image.empty())
            return;
        std::filesystem::create_directories(folder);
        testsupport::writePpm(folder + "/" + name + ".ppm", image);
    }
    void keepText(const std::string& text, const std::string& name) const
    {
        if (folder.empty())
            return;
        std::filesystem::create_directories(folder);
        testsupport::writeFile(folder + "/" + name, text);
    }
};

// A key held for 0.6 s (scaled), as a person presses it: the game reads the
// keys' state once a frame, and a frame of the sanitizer build is long.
inline bool holdKey(testsupport::BackgroundProgram& program, const std::string& key)
{
    if (!program.send({"keydown", key}))
        return false;
    std::this_thread::sleep_for(std::chrono::duration<double>(testsupport::scaledSeconds(0.6)));
    return program.send({"keyup", key});
}

} // namespace spacetest
