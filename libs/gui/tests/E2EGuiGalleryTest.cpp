// gui_gallery under a real X server with the OpenGL canvas and the
// flat-colour test skin: every control shows the skin's colours in the
// regions its state asks for; the pointer brings the hover and pressed looks
// of a button, a click acts on it and moves a radio group.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "math/Box.h"
#include "support/ScreenCheck.h"

#if defined(ORB_GUI_GALLERY_PROGRAM) && defined(ORB_GUI_TEST_SKIN) && defined(ORB_GAME_DIR)
namespace {

using guitest::blend;
using guitest::Probe;
using guitest::Rgb;
using guitest::skinColour;
using guitest::xdotool;

// The control rectangles of the gallery's next complete report.
std::map<std::string, CIntRect> readControls(guitest::BackgroundProgram& gallery)
{
    std::map<std::string, CIntRect> controls;
    for (;;) {
        const std::string line = gallery.waitForLine("");
        if (line.empty() || line == "ready")
            return controls;
        char name[64];
        CIntRect r;
        if (std::sscanf(line.c_str(), "control %63s %d,%d,%d,%d", name, &r.m_min.x, &r.m_min.y, &r.m_max.x,
                        &r.m_max.y) == 5)
            controls[name] = r;
    }
}

class E2EGuiGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gallery.start(ORB_GUI_GALLERY_PROGRAM, {ORB_GUI_TEST_SKIN, ORB_GAME_DIR}));
        id = guitest::findWindow("^Orbendal Gallery$");
        ASSERT_FALSE(id.empty());
        // The pointer away from every control, so nothing shows its hover look.
        moveTo(600, 500);
        controls = readControls(gallery);
        ASSERT_EQ(controls.count("status"), 1u);
    }

    void moveTo(int x, int y) { xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y)}); }
    // A point of a control: dx, dy from its left and top edges, or, when
    // negative, from its right and bottom edges.
    Probe probe(const std::string& name, int dx, int dy, const Rgb& colour)
    {
        const CIntRect r = controls.at(name);
        return {name, dx >= 0 ? r.m_min.x + dx : r.m_max.x + dx, dy >= 0 ? r.m_min.y + dy : r.m_max.y + dy, colour};
    }

    guitest::BackgroundProgram gallery;
    std::string id;
    std::map<std::string, CIntRect> controls;
};

const char* const kFamilies[] = {"silver", "blue", "other", "blue", "other", "lightblue",
                                 "",       "lightblue", "silver", "red", "red"};

Rgb skin(const std::string& family, const char* look, int region)
{
    return skinColour(("hud/" + family + "button" + look + ".png").c_str(), region);
}

TEST_F(E2EGuiGallery, EveryControlShowsTheSkinOfItsState)
{
    guitest::Screen screen(id);
    const Rgb body = skin("silver", "", 4); // the form behind the controls
    const Rgb black{0, 0, 0};
    std::vector<Probe> probes;

    // Buttons (80 x 32; a 5-pixel skin border): the top border, the left
    // border and the middle beside the centred caption. Styles 3, 4, 7, 8
    // and 10 are drawn at alpha 0.8 over the form.
    for (int style = 0; style <= 10; ++style) {
        const std::string name = "button" + std::to_string(style);
        if (style == 6) {
            probes.push_back(probe(name, 2, 2, skinColour("hud/BtnCornersGray.jpg", 0)));
            probes.push_back(probe(name, 40, 2, skinColour("hud/BtnTopDownGray.jpg", 0)));
            probes.push_back(probe(name, 12, 16, skinColour("hud/BtnBGGray.jpg", 0)));
            continue;
        }
        const float alpha = style == 3 || style == 4 || style == 7 || style == 8 || style == 10 ? 0.8f : 1.0f;
        for (int region : {1, 3, 4}) {
            const int dx = region == 1 ? 40 : region == 3 ? 2 : 10;
            const int dy = region == 1 ? 2 : 16;
            probes.push_back(probe(name, dx, dy, blend(skin(kFamilies[style], "", region), body, alpha)));
        }
    }
    probes.push_back(probe("pressed", 10, 16, skin("silver", "pressed", 4)));
    probes.push_back(probe("disabled", 10, 16, skin("silver", "", 4)));
    probes.push_back(probe("focused", 12, 23, black)); // the focus bar under the caption
    probes.push_back(probe("focused", 12, 11, skin("silver", "", 4)));
    probes.push_back(probe("smallfont", 10, 16, skin("silver", "", 4)));
    probes.push_back(probe("hidden", 10, 16, body));

    // Check boxes: the symbol cell at the top-left corner, or the button look.
    const auto cell = [](int column, int row) { return skinColour("hud/Btns2Gray.png", column + 8 * row); };
    probes.push_back(probe("check", 8, 8, cell(3, 2)));
    probes.push_back(probe("checked", 8, 8, cell(3, 0)));
    probes.push_back(probe("radio", 8, 8, cell(3, 3)));
    probes.push_back(probe("radiochecked", 8, 8, cell(2, 2)));
    probes.push_back(probe("checkoff", 8, 8, cell(3, 0)));
    probes.push_back(probe("toggle", -10, 16, skin("blue", "", 4)));
    probes.push_back(probe("togglechecked", -10, 16, skin("red", "pressed", 4)));
    probes.push_back(probe("grouped", -10, 16, skin("lightblue", "", 4)));

    // Labels and bevels.
    probes.push_back(probe("labelframed", -10, 16, skin("silver", "", 4)));
    probes.push_back(probe("label", -10, 16, body));
    probes.push_back(probe("sunken", 2, 2, skinColour("hud/BtnCornersDGray.jpg", 0)));
    probes.push_back(probe("sunken", 40, 20, skinColour("hud/BtnBGGray.jpg", 0)));
    probes.push_back(probe("raised", 2, 2, skinColour("hud/BtnCornersGray.jpg", 0)));

    // Progress bars 160 x 32: the frame half a corner inside, the bar from
    // 3 pixels inside the frame; probes left and right in the frame's lower
    // edge row, which the bar covers where it reaches.
    const Rgb bar = skinColour("hud/Progress.bmp", 0);
    const Rgb lowEdge = skinColour("hud/BtnTopDownDGray.jpg", 1);
    probes.push_back(probe("progress0", 20, 17, lowEdge));
    probes.push_back(probe("progress50", 20, 17, bar));
    probes.push_back(probe("progress50", 120, 17, lowEdge));
    probes.push_back(probe("progress100", 120, 17, bar));
    probes.push_back(probe("progressraised", 20, 17, bar));
    probes.push_back(probe("progressraised", 120, 17, skinColour("hud/BtnTopDownGray.jpg", 1)));
    probes.push_back(probe("progressplain", 20, 16, bar));
    probes.push_back(probe("progressplain", 120, 16, body));
    probes.push_back(probe("progressvertical", 20, 30, bar));
    probes.push_back(probe("progressvertical", 20, 90, skinColour("hud/BtnBGGray.jpg", 0)));
    probes.push_back(probe("progressempty", 20, 17, lowEdge));

    // The status bar docks to the bottom of the form's client area.
    const CIntRect status = controls.at("status");
    EXPECT_EQ(status.m_min.x, 5);
    EXPECT_EQ(status.height(), 44);
    probes.push_back(probe("status", 2, 2, skinColour("hud/BtnCornersGray.jpg", 0)));
    probes.push_back(probe("status", -20, 22, skinColour("hud/BtnBGGray.jpg", 0)));
    probes.push_back(probe("status", -2, -2, skinColour("hud/BtnCornersGray.jpg", 3)));

    screen.expectAll(probes);
}

TEST_F(E2EGuiGallery, PointerHoversPressesAndClicks)
{
    guitest::Screen screen(id);
    const CIntRect b = controls.at("button1");
    // The pointer's arrow hangs right and down of its point: probe on the
    // right half of the button with the pointer on the left half.
    moveTo(b.m_min.x + 10, b.m_min.y + 16);
    screen.expectAll({probe("button1", -10, 16, skin("blue", "hover", 4))});
    xdotool({"mousedown", "1"});
    screen.expectAll({probe("button1", -10, 16, skin("blue", "pressed", 4))});
    xdotool({"mouseup", "1"});
    EXPECT_EQ(gallery.waitForLine("action "), "action button1 -1");
    screen.expectAll({probe("button1", -10, 16, skin("blue", "hover", 4))});

    // A disabled button shows no hover look and does not act.
    const CIntRect d = controls.at("disabled");
    moveTo(d.m_min.x + 10, d.m_min.y + 16);
    xdotool({"click", "1"});
    screen.expectAll({probe("disabled", -10, 16, skin("silver", "", 4))});

    // A click on the unchecked radio button checks it and unchecks the
    // checked one of its group.
    const CIntRect r = controls.at("radio");
    moveTo(r.m_min.x + 40, r.m_min.y + 8);
    xdotool({"click", "1"});
    EXPECT_EQ(gallery.waitForLine("action "), "action radio -1");
    screen.expectAll({
        probe("radio", 8, 8, skinColour("hud/Btns2Gray.png", 2 + 8 * 2)),
        probe("radiochecked", 8, 8, skinColour("hud/Btns2Gray.png", 3 + 8 * 3)),
    });
}

} // namespace
#endif
