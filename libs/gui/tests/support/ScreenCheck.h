// End-to-end checks of the GUI's programs (libs/gui/tools) under a real X
// server: the program runs in the background with its standard output read
// line by line (testsupport::BackgroundProgram), xdotool sends real input,
// and ImageMagick's import reads the window back, so a test can ask whether
// points of the window show the colours of the flat-colour test skin
// (SkinLayout.h). Outside tools start with an argument array, never through
// a shell.
//
//   testsupport::BackgroundProgram program;
//   ASSERT_TRUE(program.start(ORB_GUI_SHOW_PROGRAM, {ORB_GUI_TEST_SKIN, ORB_GAME_DIR}));
//   const std::string id = guitest::findWindow("^Orbendal GUI$");
//   std::string line = program.waitForLine("layout ");
//   guitest::Screen screen(id);
//   screen.expectAll({{"caption", 440, 152, guitest::skinColour("hud/bluebutton.png", 1)}});
//   guitest::xdotool({"mousemove", "--window", id, "100", "100", "click", "1"});
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SkinLayout.h"
#include "e2e/ScreenCheck.h"
#include "math/Box.h"
#include "platform/XWindowImage.h"
#include "system/TestProcesses.h"

namespace guitest {

struct Rgb {
    int r, g, b;
};

// The colour of a region of a skin file in the test skin.
inline Rgb skinColour(const char* file, int region)
{
    const skinlayout::Rgb c = skinlayout::regionColour(skinlayout::findFile(file), region);
    return {c.r, c.g, c.b};
}

// top drawn over below with the alpha.
inline Rgb blend(const Rgb& top, const Rgb& below, float alpha)
{
    auto mix = [alpha](int a, int b) { return static_cast<int>(a * alpha + b * (1.0f - alpha) + 0.5f); };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b)};
}

// A point of the window and the colour it must show.
struct Probe {
    std::string what;
    int x, y;
    Rgb colour;
};

// The pixels of a window, read with testsupport::readWindow.
class Screen {
public:
    // How long the expectations wait for the screen to show what they look for.
    static constexpr int kSettleSeconds = 30;

    explicit Screen(std::string window, int width = 960, int height = 720)
        : m_window(std::move(window)), m_width(width), m_height(height)
    {
    }

    // False when the window does not read at its size (or is gone).
    bool grab()
    {
        testsupport::RgbImage image = testsupport::readWindow(m_window);
        if (image.width != m_width || image.height != m_height)
            return false;
        m_rgb = std::move(image.rgb);
        return true;
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // The colour at a point of the last screen; -1s outside.
    Rgb at(int x, int y) const
    {
        if (!inside(x, y))
            return {-1, -1, -1};
        const size_t i = (size_t(y) * size_t(m_width) + size_t(x)) * 3;
        return {m_rgb[i], m_rgb[i + 1], m_rgb[i + 2]};
    }
    bool shows(const Probe& p) const
    {
        if (!inside(p.x, p.y))
            return false;
        const Rgb c = at(p.x, p.y);
        return std::abs(c.r - p.colour.r) <= 8 && std::abs(c.g - p.colour.g) <= 8 && std::abs(c.b - p.colour.b) <= 8;
    }
    // Takes screens until every probe shows its colour (frames may still be
    // on their way; a loaded machine rasterising in software is slow), for at
    // most kSettleSeconds; then reports the ones that do not.
    void expectAll(const std::vector<Probe>& probes)
    {
        bool all = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSettleSeconds);
        for (int attempt = 0; !all && (attempt == 0 || std::chrono::steady_clock::now() < deadline); ++attempt) {
            if (attempt > 0)
                usleep(100000);
            ASSERT_TRUE(grab());
            all = true;
            for (const Probe& p : probes)
                all = all && shows(p);
        }
        for (const Probe& p : probes) {
            if (shows(p))
                continue;
            const Rgb c = at(p.x, p.y);
            ADD_FAILURE() << p.what << " at " << p.x << "," << p.y << " shows " << c.r << "," << c.g << "," << c.b
                          << " instead of " << p.colour.r << "," << p.colour.g << "," << p.colour.b;
        }
    }

    // Takes screens until done answers true for one, for at most
    // kSettleSeconds; false when none did (the last screen stays).
    bool waitFor(const std::function<bool(const Screen&)>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSettleSeconds);
        for (int attempt = 0; attempt == 0 || std::chrono::steady_clock::now() < deadline; ++attempt) {
            if (attempt > 0)
                usleep(100000);
            if (grab() && done(*this))
                return true;
        }
        return false;
    }

    // Takes screens until some pixel of the rectangle shows the colour, for
    // at most kSettleSeconds; reports when none does.
    void expectSomewhere(const std::string& what, int left, int top, int right, int bottom, const Rgb& colour)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSettleSeconds);
        for (int attempt = 0; attempt == 0 || std::chrono::steady_clock::now() < deadline; ++attempt) {
            if (attempt > 0)
                usleep(100000);
            ASSERT_TRUE(grab());
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    if (shows({what, x, y, colour}))
                        return;
        }
        ADD_FAILURE() << what << ": no pixel of " << left << "," << top << "-" << right << "," << bottom << " shows "
                      << colour.r << "," << colour.g << "," << colour.b;
    }

    // Where a rectangle of the last screen shows ink: pixels brighter than
    // the level in every channel (white text of the black look). The first
    // and last such column and row; all -1 without any.
    struct Ink {
        int left = -1, right = -1, top = -1, bottom = -1;
        bool any() const { return left >= 0; }
    };
    Ink inkIn(const CIntRect& r, int level) const
    {
        Ink ink;
        for (int y = r.m_min.y; y < r.m_max.y; ++y)
            for (int x = r.m_min.x; x < r.m_max.x; ++x) {
                const Rgb c = at(x, y);
                if (std::min({c.r, c.g, c.b}) <= level)
                    continue;
                if (!ink.any()) {
                    ink.left = ink.right = x;
                    ink.top = ink.bottom = y;
                }
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        return ink;
    }

private:
    std::string m_window;
    int m_width, m_height;
    std::vector<uint8_t> m_rgb;
};

inline std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

inline void xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    ASSERT_EQ(testsupport::runTool(command), 0);
}

// A mouse button held down on the X server until release() or the end of
// the scope (shared with the program's end-to-end tests).
using HeldButton = testsupport::HeldButton;

// The id of the window whose name matches, waiting up to 90 seconds for it
// (a sanitizer build on a loaded machine starts slowly); empty when none
// came.
inline std::string findWindow(const std::string& namePattern)
{
    std::string id;
    if (testsupport::runTool({"timeout", "90", "xdotool", "search", "--sync", "--name", namePattern}, &id) != 0)
        return std::string();
    return firstLine(id);
}

} // namespace guitest
