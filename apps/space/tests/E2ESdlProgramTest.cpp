// The program `space` under a real X server, driven with xdotool and read
// back from the screen with ImageMagick's import: it opens its window with its icon at the size of
// the screen settings and shows the start screen's buttons; F1 slides the
// console's panel over the top of the screen (over the cleared screen), a
// typed command's answer shows in it and one Escape returns to the start
// screen; "Create World" opens the seed form; it ends cleanly (exit status 0) on a click on "Close" and when the
// window is closed the way a window manager closes it, and has then written
// its three configuration files. Under the hidden "--log-controls" the log
// names the start screen's buttons at the rectangles where they show.
#include <gtest/gtest.h>

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/ScreenCheck.h"
#include "platform/XWindowImage.h"
#include "support/LoggedProgram.h"
#include "support/SpaceRun.h"
#include "support/StartScreen.h"
#include "system/TempFolder.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

using testsupport::RgbImage;

// The clear colour of the screen behind the console (0.05, 0.07, 0.12) in
// bytes.
bool isDeskColour(const uint8_t* p)
{
    const auto near = [](int value, int expected) { return std::abs(value - expected) <= 3; };
    return near(p[0], 13) && near(p[1], 18) && near(p[2], 31);
}

// The share of the row's pixels in the desk's colour.
double deskShare(const RgbImage& image, int y)
{
    int count = 0;
    for (int x = 0; x < image.width; ++x)
        count += isDeskColour(image.at(x, y));
    return static_cast<double>(count) / image.width;
}

// Every row of [y0, y1) shows the desk's colour (at least 99 % of it); or
// covers it (at most 10 % of each row in the desk's colour).
bool rowsShowDesk(const RgbImage& image, int y0, int y1)
{
    for (int y = y0; y < y1; ++y)
        if (deskShare(image, y) < 0.99)
            return false;
    return true;
}
bool rowsCovered(const RgbImage& image, int y0, int y1)
{
    for (int y = y0; y < y1; ++y)
        if (deskShare(image, y) > 0.10)
            return false;
    return true;
}

// The open panel is 0.4 of the window's height; under it, down to the
// middle, only the desk's colour (the console's recent-output lines sit
// lower, 200 pixels under the middle).
int panelHeight(const RgbImage& image) { return static_cast<int>(image.height * 0.4f); }
bool panelOpen(const RgbImage& image)
{
    const int p = panelHeight(image);
    return rowsCovered(image, 0, p - 1) && rowsShowDesk(image, p + 1, image.height / 2 + 150);
}

// The console's text is white on dark blue (red at most 30): red above 60
// is ink, its antialiased edges included.
int ink(const RgbImage& image, int x, int y) { return image.at(x, y)[0]; }
bool isText(const RgbImage& image, int x, int y) { return ink(image, x, y) > 60; }

using spacetest::Box;
using spacetest::seedFormShown;

// The share of the box's pixels that are dim colours: neither black (every
// channel at most 3) nor brighter than 60 in a channel.
double dimShare(const RgbImage& image, int x0, int y0, int x1, int y1)
{
    int dim = 0, all = 0;
    for (int y = y0; y < y1 && y < image.height; ++y)
        for (int x = x0; x < x1 && x < image.width; ++x) {
            const uint8_t* p = image.at(x, y);
            const int most = std::max({p[0], p[1], p[2]});
            dim += most > 3 && most <= 60;
            ++all;
        }
    return all ? static_cast<double>(dim) / all : 1.0;
}
using spacetest::startScreenShown;

// The command line is the lowest text of the panel: "> 42 _". The box of
// its "42": the rows of that line, the columns from the glyph after ">" to
// the glyph before the cursor.
bool commandLineText(const RgbImage& image, Box& box)
{
    const int p = panelHeight(image);
    const int right = image.width / 2;
    const auto rowHasText = [&](int y) {
        for (int x = 0; x < right; ++x)
            if (isText(image, x, y))
                return true;
        return false;
    };
    int y1 = p - 1;
    while (y1 > p / 2 && !rowHasText(y1))
        --y1;
    // The cursor lies a row below the glyphs.
    int y0 = y1;
    while (y0 > p / 2 && (rowHasText(y0 - 1) || rowHasText(y0 - 2)))
        --y0;
    if (y1 <= p / 2)
        return false;
    std::vector<Box> runs;
    bool inRun = false;
    for (int x = 0; x < right; ++x) {
        bool text = false;
        for (int y = y0; y <= y1 && !text; ++y)
            text = isText(image, x, y);
        if (text && !inRun)
            runs.push_back({x, y0, x, y1});
        if (text)
            runs.back().x1 = x;
        inRun = text;
    }
    if (runs.size() < 3)
        return false;
    box = {runs[1].x0, y0, runs[runs.size() - 2].x1, y1};
    return true;
}

// Whether the text of the box appears on a line of the panel above it (the
// history): the same glyphs at the same sub-pixel place give the same
// pixels, up to the few levels the background's stripes add.
bool shownAbove(const RgbImage& image, const Box& text)
{
    constexpr int kTolerance = 20;
    const int w = text.x1 - text.x0 + 1, h = text.y1 - text.y0 + 1;
    int inked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            inked += ink(image, text.x0 + x, text.y0 + y) > 120;
    if (inked < 10)
        return false;
    for (int top = 0; top + h <= text.y0; ++top)
        for (int left = 0; left <= text.x0; ++left) {
            bool same = true;
            for (int y = 0; y < h && same; ++y)
                for (int x = 0; x < w && same; ++x)
                    same = std::abs(ink(image, text.x0 + x, text.y0 + y) - ink(image, left + x, top + y)) <=
                           kTolerance;
            if (same)
                return true;
        }
    return false;
}

void expectCleanEndWithConfiguration(spacetest::LoggedProgram& program, const std::string& home)
{
    int status = 0;
    ASSERT_TRUE(program.waitForEnd(30, &status)) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const char* file : {"config.cfg", "game.cfg", "bitmapprecache.cfg"})
        EXPECT_TRUE(std::filesystem::exists(home + "/config/orbendal/ombry/config/" + file)) << file;
}

} // namespace

TEST(E2ESdlProgram, TheControlLogNamesTheStartScreensButtonsWhereTheyShow)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    testsupport::TempFolder home;
    spacetest::LoggedProgram program(home.path(), {"--nojava", "--log-controls"});
    ASSERT_TRUE(program.started()) << program.log();
    EXPECT_TRUE(program.waitForLog("OpenGL Renderer: ", 60)) << program.log();
    ASSERT_TRUE(program.waitForLog("control button/Close ", 60)) << program.log();
    const std::string log = program.log();
    EXPECT_EQ(spacetest::occurrences(log, "control button/Create World "), 1u) << "logged once while it stays";
    EXPECT_EQ(spacetest::occurrences(log, "control button/Resume "), 0u) << "hidden without a game";

    // The logged rectangle in window pixels, a few pixels of the frame left
    // out as the suites' fixed box does, is that box, and shows the button.
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(spacetest::lastControlRect(log, "button/Create World", l, t, r, b)) << log;
    const auto window = spacetest::LoggedProgram::windowPixels;
    const Box fixed = spacetest::buttonBox(50, 300);
    const Box logged{window(l) + 3, window(t) + 3, window(r) - 3, window(b) - 3};
    EXPECT_EQ(logged.x0, fixed.x0);
    EXPECT_EQ(logged.y0, fixed.y0);
    EXPECT_EQ(logged.x1, fixed.x1);
    EXPECT_EQ(logged.y1, fixed.y1);
    bool shown = false;
    const RgbImage screen = testsupport::waitForWindow(program.windowId, 30, startScreenShown, &shown);
    ASSERT_TRUE(shown) << "the start screen never showed";
    EXPECT_TRUE(spacetest::buttonLook(screen, logged));

    // A click at the middle of the logged rectangle opens the seed form;
    // one left in the logged "Close" (beside the form) ends the program.
    ASSERT_TRUE(program.send({"windowfocus", "--sync", program.windowId}));
    ASSERT_TRUE(program.send({"mousemove", "--sync", "--window", program.windowId, std::to_string(window((l + r) / 2)),
                              std::to_string(window((t + b) / 2))}));
    ASSERT_TRUE(program.send({"click", "1"}));
    testsupport::waitForWindow(program.windowId, 10, seedFormShown, &shown);
    EXPECT_TRUE(shown) << "the seed form does not show after a click in the logged rectangle";
    ASSERT_TRUE(spacetest::lastControlRect(program.log(), "button/Close", l, t, r, b));
    ASSERT_TRUE(program.send({"mousemove", "--sync", "--window", program.windowId, std::to_string(window(l + 50)),
                              std::to_string(window((t + b) / 2))}));
    ASSERT_TRUE(program.send({"click", "1"}));
    int status = 0;
    ASSERT_TRUE(program.waitForEnd(30, &status)) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(E2ESdlProgram, TheStartScreenShowsTheConsoleOpensOverItAndCloseEndsTheProgram)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    Display* display = hold.display();
    testsupport::TempFolder home;
    spacetest::LoggedProgram program(home.path(), {});
    ASSERT_TRUE(program.started());

    // The default screen settings are 800 x 600; the icon is set before the
    // window is made.
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display, program.window, &attributes), 0);
    EXPECT_EQ(attributes.width, 800);
    EXPECT_EQ(attributes.height, 600);
    XWMHints* hints = XGetWMHints(display, program.window);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & IconPixmapHint);
    EXPECT_NE(hints->icon_pixmap, 0u);
    XFree(hints);

    bool shown = false;
    testsupport::waitForWindow(program.windowId, 30, startScreenShown, &shown);
    ASSERT_TRUE(shown) << "the start screen never showed";
    ASSERT_TRUE(program.send({"windowfocus", "--sync", program.windowId}));

    ASSERT_TRUE(program.send({"key", "F1"}));
    RgbImage open = testsupport::waitForWindow(program.windowId, 10, panelOpen, &shown);
    ASSERT_TRUE(shown) << "after F1 the panel does not cover the top " << panelHeight(open) << " rows";

    // The answer of a typed command shows in the history above the command
    // line; "42 " typed after it gives the same glyphs on the command line
    // to compare with.
    ASSERT_TRUE(program.send({"type", "--delay", "40", "writeln(6*7)"}));
    ASSERT_TRUE(program.send({"key", "Return"}));
    ASSERT_TRUE(program.send({"type", "--delay", "40", "42 "}));
    testsupport::waitForWindow(
        program.windowId, 10,
        [](const RgbImage& image) {
            Box typed;
            return panelOpen(image) && commandLineText(image, typed) && shownAbove(image, typed);
        },
        &shown);
    EXPECT_TRUE(shown) << "\"42\" does not show in the console's history";

    ASSERT_TRUE(program.send({"key", "Escape"}));
    testsupport::waitForWindow(program.windowId, 10, startScreenShown, &shown);
    EXPECT_TRUE(shown) << "the start screen does not show after one Escape";
    // Escape on the start screen without a game does nothing. The F1 sent
    // after it is handled after it: once the console shows, the Escape was
    // handled too, and the program must still run; Escape then closes the
    // console again.
    ASSERT_TRUE(program.send({"key", "Escape"}));
    ASSERT_TRUE(program.send({"key", "F1"}));
    testsupport::waitForWindow(program.windowId, 10, panelOpen, &shown);
    ASSERT_TRUE(program.stillRuns()) << "Escape on the start screen ended the program";
    ASSERT_TRUE(shown) << "F1 after Escape on the start screen does not open the console";
    ASSERT_TRUE(program.send({"key", "Escape"}));
    testsupport::waitForWindow(program.windowId, 10, startScreenShown, &shown);
    ASSERT_TRUE(shown) << "the start screen does not show after the console's Escape";

    // "Create World" (desktop 175, 315) opens the seed form.
    RgbImage before = testsupport::waitForWindow(program.windowId, 1, startScreenShown, &shown);
    EXPECT_FALSE(seedFormShown(before));
    ASSERT_TRUE(program.send({"mousemove", "--sync", "--window", program.windowId, "146", "262"}));
    ASSERT_TRUE(program.send({"click", "1"}));
    const RgbImage form = testsupport::waitForWindow(program.windowId, 10, seedFormShown, &shown);
    EXPECT_TRUE(shown) << "the seed form does not show after a click on \"Create World\"";
    // The form is opaque: its left part below the name fields (window 125,
    // 210 to 380, 440), where the start screen's buttons and tip lie behind
    // it, is its black; a form 0.9 opaque let 0.38 of those pixels show the
    // buttons dimly.
    const auto formBehind = [](const RgbImage& image) { return dimShare(image, 125, 210, 380, 440); };
    testsupport::waitForWindow(program.windowId, 10, [&](const RgbImage& image) { return formBehind(image) < 0.02; });
    const RgbImage settled = testsupport::readWindow(program.windowId);
    EXPECT_LT(testsupport::reportMeasure("seed form dim share", formBehind(settled), 0.02), 0.02)
        << "the start screen shows through the seed form";

    // A click on "Close" (desktop 100, 515, left of the seed form) ends the
    // program.
    ASSERT_TRUE(program.send({"mousemove", "--sync", "--window", program.windowId, "80", "429"}));
    ASSERT_TRUE(program.send({"click", "1"}));
    expectCleanEndWithConfiguration(program, home.path());
}

TEST(E2ESdlProgram, ClosingTheWindowEndsTheProgramCleanly)
{
    testsupport::XDisplayHold hold;
    ASSERT_TRUE(hold.isOpen());
    testsupport::TempFolder home;
    spacetest::LoggedProgram program(home.path(), {});
    ASSERT_TRUE(program.started());

    // Open the console first: the program must also end from there (after
    // the console's fade-out).
    ASSERT_TRUE(program.send({"windowfocus", "--sync", program.windowId}));
    ASSERT_TRUE(program.send({"key", "F1", "h", "i", "Return"}));
    ASSERT_TRUE(testsupport::sendWindowClose(hold.display(), program.window));
    expectCleanEndWithConfiguration(program, home.path());
}
#endif
