// gui_show under a real X server with the OpenGL canvas and the flat-colour
// test skin: the skin's colours appear where the form, its caption, its menu
// line and its panels are; xdotool opens a popup and drags the form by its
// caption, partly past the left edge of the window, where its children stay
// clipped to the visible part of its client area. Screens are read with
// ImageMagick's import; outside tools start with an argument array.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "math/Box.h"
#include "support/ScreenCheck.h"

#if defined(ORB_GUI_SHOW_PROGRAM) && defined(ORB_GUI_TEST_SKIN) && defined(ORB_GAME_DIR)
namespace {

using guitest::Probe;
using guitest::Rgb;
using guitest::skinColour;
using guitest::xdotool;

// The rectangles of a layout line.
struct Layout {
    CIntRect form, client, line, entry, popup;
    bool open = false;
};

bool parseRect(const std::string& text, const std::string& key, CIntRect& out)
{
    const size_t at = text.find(" " + key + "=");
    return at != std::string::npos &&
           std::sscanf(text.c_str() + at + key.size() + 2, "%d,%d,%d,%d", &out.m_min.x, &out.m_min.y, &out.m_max.x,
                       &out.m_max.y) == 4;
}

bool parseLayout(const std::string& text, Layout& out)
{
    out.open = text.find(" open=1") != std::string::npos;
    return parseRect(text, "form", out.form) && parseRect(text, "client", out.client) &&
           parseRect(text, "line", out.line) && parseRect(text, "entry", out.entry) &&
           parseRect(text, "popup", out.popup);
}

const Rgb kRed{255, 0, 0}, kYellow{255, 255, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

TEST(E2EGuiShow, SkinPopupAndCaptionDragOnTheScreen)
{
    testsupport::BackgroundProgram show;
    ASSERT_TRUE(show.start(ORB_GUI_SHOW_PROGRAM, {ORB_GUI_TEST_SKIN, ORB_GAME_DIR}));
    const std::string id = guitest::findWindow("^Orbendal GUI$");
    ASSERT_FALSE(id.empty());
    Layout layout;
    ASSERT_TRUE(parseLayout(show.waitForLine("layout "), layout));
    // The form of gui_show: 480 x 360 at (200, 150).
    ASSERT_EQ(layout.form, CIntRect(200, 150, 680, 510));
    const CIntRect f = layout.form, c = layout.client;
    guitest::Screen screen(id);

    // The skin's colours: the caption strip's top border, the body's right
    // border and middle, the menu line's fill; the panels' own colours.
    const Rgb captionTop = skinColour("hud/bluebutton.png", 1);
    const Rgb bodyRight = skinColour("hud/silverbutton.png", 5);
    const Rgb bodyBottom = skinColour("hud/silverbutton.png", 7);
    const Rgb bodyMiddle = skinColour("hud/silverbutton.png", 4);
    const Rgb lineFill = skinColour("hud/BtnBGGray.jpg", 0);
    screen.expectAll({
        {"caption strip", f.m_min.x + 240, f.m_min.y + 2, captionTop},
        {"right frame", f.m_max.x - 3, (c.m_min.y + c.m_max.y) / 2, bodyRight},
        {"body", c.m_min.x + 235, c.m_min.y + 150, bodyMiddle},
        {"menu line", layout.line.m_max.x - 30, (layout.line.m_min.y + layout.line.m_max.y) / 2, lineFill},
        {"red panel", c.m_min.x + 100, c.m_min.y + 80, kRed},
        {"yellow panel in the red one", c.m_min.x + 40, c.m_min.y + 40, kYellow},
        {"desktop", 800, 600, kBlue},
    });

    // A click on the first entry of the menu line opens its popup: the entry
    // is drawn pressed and the popup covers the red panel.
    const CIntRect e = layout.entry;
    xdotool({"mousemove", "--window", id, std::to_string((e.m_min.x + e.m_max.x) / 2),
             std::to_string((e.m_min.y + e.m_max.y) / 2)});
    xdotool({"click", "1"});
    std::string line;
    do {
        line = show.waitForLine("layout ");
        ASSERT_TRUE(parseLayout(line, layout)) << line;
    } while (!layout.open || layout.popup.width() == 0);
    const CIntRect p = layout.popup;
    screen.expectAll({
        {"pressed entry", e.m_min.x + 2, e.m_min.y + 2, skinColour("hud/BtnCornersDGray.jpg", 0)},
        {"popup", p.m_max.x - 12, p.m_min.y + 4, lineFill}, // inside its gray frame
    });
    // The separator (the popup's second row) shows inside the popup and stops
    // before its right frame: from the frame on, its middle row shows what
    // the first row shows there (frame, then what lies beside the popup).
    {
        const int hw = skinlayout::findFile("hud/BtnCornersGray.jpg").width / 2;
        const int h = p.height();
        const int firstMiddle = p.m_min.y + h / 2, separatorMiddle = p.m_min.y + h + h / 2;
        ASSERT_TRUE(screen.grab());
        auto same = [](const Rgb& a, const Rgb& b) {
            return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
        };
        const int inside = p.m_max.x - hw - 4;
        EXPECT_FALSE(same(screen.at(inside, separatorMiddle), screen.at(inside, firstMiddle)))
            << "no separator at " << inside << "," << separatorMiddle;
        for (int x = p.m_max.x - hw; x < p.m_max.x + hw; ++x) {
            const Rgb bar = screen.at(x, separatorMiddle), beside = screen.at(x, firstMiddle);
            EXPECT_TRUE(same(bar, beside)) << "the separator reaches x = " << x << ": " << bar.r << "," << bar.g << ","
                                           << bar.b << " where the first row shows " << beside.r << "," << beside.g
                                           << "," << beside.b;
        }
    }
    // A click beside the menu closes it again.
    xdotool({"mousemove", "--window", id, "800", "100", "click", "1"});
    do {
        line = show.waitForLine("layout ");
        ASSERT_TRUE(parseLayout(line, layout)) << line;
    } while (layout.open);

    // Drag by the caption 300 to the left (past the window's left edge) and
    // 40 down.
    const int x = f.m_min.x + 150, y = f.m_min.y + 12;
    xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y)});
    guitest::HeldButton held;
    for (int step = 1; step <= 6; ++step) {
        xdotool({"mousemove", "--window", id, std::to_string(x - 50 * step), std::to_string(y + 40 * step / 6)});
        // Each step waits until the form has followed, as a person dragging
        // watches it follow: on a loaded machine the program draws few
        // frames, and a release sent before it took the last moves ends the
        // drag short of them.
        const int left = f.m_min.x - 50 * step, top = f.m_min.y + 40 * step / 6;
        while (!(layout.form.m_min.x == left && layout.form.m_min.y == top)) {
            line = show.waitForLine("layout ");
            ASSERT_TRUE(parseLayout(line, layout)) << "drag step " << step << ": " << line;
        }
    }
    held.release();
    ASSERT_EQ(layout.form, CIntRect(-100, 190, 380, 550));
    const CIntRect moved = layout.client;
    screen.expectAll({
        {"caption strip moved", 140, 192, captionTop},
        {"where the form was", 600, 300, kBlue},
        // The red panel lies partly left of the window: its visible part
        // starts at x = 0, and its yellow panel stays out of sight.
        {"red panel at the left edge", 2, moved.m_min.y + 60, kRed},
        {"red panel where yellow would be if shifted", 20, moved.m_min.y + 40, kRed},
        // The green panel runs past the client area and is cut at its edges.
        {"green panel inside", moved.m_max.x - 3, moved.m_max.y - 10, kGreen},
        {"right frame beside the green panel", moved.m_max.x + 2, moved.m_max.y - 10, bodyRight},
        {"bottom frame below the green panel", moved.m_max.x - 10, moved.m_max.y + 2, bodyBottom},
    });
}

} // namespace
#endif
