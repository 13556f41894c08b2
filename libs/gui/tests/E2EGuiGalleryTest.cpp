// gui_gallery under a real X server with the OpenGL canvas and the
// flat-colour test skin: every control shows the skin's colours in the
// regions its state asks for; the pointer brings the hover and pressed looks
// of a button, a click acts on it and moves a radio group. In a window of
// 800 x 600 (the canvas scaled by 5/6) the selected list row is a bar with
// white text and the tree starts with its first item, whose box folds it
// alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
std::map<std::string, CIntRect> readControls(testsupport::BackgroundProgram& gallery)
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
    void SetUp() override { start(960, 720); }

    void start(int width, int height)
    {
        std::vector<std::string> arguments{ORB_GUI_TEST_SKIN, ORB_GAME_DIR};
        if (width != 960)
            arguments.insert(arguments.end(), {"--size", std::to_string(width) + "x" + std::to_string(height)});
        m_width = width;
        ASSERT_TRUE(gallery.start(ORB_GUI_GALLERY_PROGRAM, arguments));
        id = guitest::findWindow("^Orbendal Gallery$");
        ASSERT_FALSE(id.empty());
        // The pointer away from every control, so nothing shows its hover look.
        rest();
        controls = readControls(gallery);
        ASSERT_EQ(controls.count("status"), 1u);
    }

    void moveTo(int x, int y) { xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y)}); }
    // A point of the form that no control covers (nor the pointer's arrow
    // hanging from it).
    void rest() { moveTo(560 * m_width / 960, 640 * m_width / 960); }
    // A point of a control: dx, dy from its left and top edges, or, when
    // negative, from its right and bottom edges.
    Probe probe(const std::string& name, int dx, int dy, const Rgb& colour)
    {
        const CIntRect r = controls.at(name);
        return {name, dx >= 0 ? r.m_min.x + dx : r.m_max.x + dx, dy >= 0 ? r.m_min.y + dy : r.m_max.y + dy, colour};
    }

    testsupport::BackgroundProgram gallery;
    std::string id;
    std::map<std::string, CIntRect> controls;
    int m_width = 960;
};

// The bar behind a selected row of a standard list box.
const Rgb kSelectionBar{26, 51, 140};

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

    // Edits and hot-key fields: the pressed silver skin right of their text.
    for (const char* name : {"edit", "editfilled", "hotkey", "hotkeyempty"})
        probes.push_back(probe(name, -10, 16, skin("silver", "pressed", 4)));

    // The children of the layout panels: raised bevels in a grid of three
    // columns, framed labels flowing into rows, a sunken bevel filling its
    // panel, strips, a middle and a red button centred in a border layout.
    const Rgb corner = skinColour("hud/BtnCornersGray.jpg", 0);
    const Rgb sunkenCorner = skinColour("hud/BtnCornersDGray.jpg", 0);
    for (int i = 0; i < 5; ++i)
        probes.push_back(probe("grid" + std::to_string(i), 2, 2, corner));
    for (int i = 0; i < 4; ++i)
        probes.push_back(probe("text" + std::to_string(i), -10, 16, skin("silver", "", 4)));
    probes.push_back(probe("layer0", 2, 2, sunkenCorner));
    for (const char* strip : {"bordertop", "borderbottom", "borderleft", "borderright"})
        probes.push_back(probe(strip, 2, 2, corner));
    probes.push_back(probe("bordermiddle", 2, 2, sunkenCorner));
    probes.push_back(probe("bordercentre", -10, 16, skin("red", "", 4)));
    const CIntRect grid = controls.at("grid"), g0 = controls.at("grid0"), g3 = controls.at("grid3");
    EXPECT_EQ(g3.m_min.x, g0.m_min.x); // the fourth child starts the second row
    EXPECT_GT(g3.m_min.y, g0.m_max.y);
    EXPECT_EQ(controls.at("grid2").m_max.x, grid.m_max.x - 4);
    EXPECT_EQ(controls.at("text2").m_min.x, controls.at("text0").m_min.x);
    EXPECT_EQ(controls.at("layer0"), CIntRect(controls.at("layer").m_min.x + 10, controls.at("layer").m_min.y + 10,
                                              controls.at("layer").m_max.x - 10, controls.at("layer").m_max.y - 10));

    // Scroll bars: arrow cells of the button sheet at the ends (6, 2) and
    // (6, 0) across, (0, 0) and (0, 2) down, the one-cell thumb (4, 0) one
    // cell plus the position's share of the length less three cells in, the
    // grey track between.
    const auto sheet = [](int column, int row) { return skinColour("hud/Btns2Gray.png", column + 8 * row); };
    const Rgb track = skinColour("hud/BtnBGGray.jpg", 0);
    const auto thumbAt = [](int length, float fraction) { return 16 + static_cast<int>(fraction * (length - 48)); };
    const int across = controls.at("hscroll").width(), down = controls.at("vscroll").height();
    probes.push_back(probe("hscroll", 8, 8, sheet(6, 2)));
    probes.push_back(probe("hscroll", -8, 8, sheet(6, 0)));
    probes.push_back(probe("hscroll", thumbAt(across, 0.5f) + 8, 8, sheet(4, 0)));
    probes.push_back(probe("hscroll", 24, 8, track));
    probes.push_back(probe("hscrollstart", 24, 8, sheet(4, 0)));
    probes.push_back(probe("hscrollstart", 60, 8, track));
    probes.push_back(probe("vscroll", 8, 8, sheet(0, 0)));
    probes.push_back(probe("vscroll", 8, -8, sheet(0, 2)));
    probes.push_back(probe("vscroll", 8, thumbAt(down, 0.25f) + 8, sheet(4, 0)));
    probes.push_back(probe("vscroll", 8, -24, track));

    // The scroll box: its bars beside it, its content 37 pixels up.
    const CIntRect box = controls.at("scrollbox");
    EXPECT_EQ(controls.at("scrollboxv").m_min.x, box.m_max.x - 16);
    EXPECT_EQ(controls.at("scrollboxh").m_min.y, box.m_max.y - 16);
    EXPECT_EQ(controls.at("scrolled").m_min.y, box.m_min.y + 60 - 37);
    probes.push_back(probe("scrolled", 2, 2, corner));
    probes.push_back(probe("scrolledbutton", -10, 16, skin("blue", "", 4)));
    probes.push_back(probe("scrollboxv", 8, 8, sheet(0, 0)));
    probes.push_back(probe("scrollboxh", -8, 8, sheet(6, 0)));

    // The list box: a white field left of its bar, the selected second row
    // a dark bar from its top to its bottom row with white neighbours; the
    // check list's symbol cells.
    const Rgb white{255, 255, 255};
    const CIntRect row = controls.at("listselected");
    probes.push_back(probe("listselected", -10, 0, kSelectionBar));
    probes.push_back(probe("listselected", -10, row.height() / 2, kSelectionBar));
    probes.push_back(probe("listselected", -10, -1, kSelectionBar));
    probes.push_back(probe("listselected", -10, -1 - row.height(), white));
    probes.push_back(probe("listselected", -10, row.height(), white));
    probes.push_back(probe("list", 10, -10, white));
    probes.push_back(probe("listbar", 8, 8, sheet(0, 0)));
    probes.push_back(probe("checklist", 18, 16, sheet(3, 0)));
    probes.push_back(probe("checklist", 18, 32, sheet(3, 2)));

    // The tree view: white, the selected row green where its text has no
    // letters.
    probes.push_back(probe("tree", -26, -26, white));
    probes.push_back(probe("treeselected", -4, controls.at("treeselected").height() / 2, Rgb{0, 255, 0}));

    // The notebook shows its second page on the tiled page background; the
    // first page's bevel is not drawn, the first tab has no background.
    const Rgb page = skinColour("hud/FormBG.bmp", 0);
    EXPECT_EQ(controls.at("page1"), controls.at("page0"));
    probes.push_back(probe("page1button", -10, 16, skin("red", "", 4)));
    probes.push_back(probe("page1", -10, 20, page));
    probes.push_back(probe("page0bevel", 2, 2, page));
    probes.push_back(probe("notebook", 12, 20, body));

    // The status bar docks to the bottom of the form's client area.
    const CIntRect status = controls.at("status");
    EXPECT_EQ(status.m_min.x, 5);
    EXPECT_EQ(status.height(), 44);
    probes.push_back(probe("status", 2, 2, skinColour("hud/BtnCornersGray.jpg", 0)));
    probes.push_back(probe("status", -20, 22, skinColour("hud/BtnBGGray.jpg", 0)));
    probes.push_back(probe("status", -2, -2, skinColour("hud/BtnCornersGray.jpg", 3)));

    screen.expectAll(probes);
    const CIntRect notebook = controls.at("notebook");
    screen.expectSomewhere("the active tab", notebook.m_min.x, notebook.m_min.y, notebook.m_max.x,
                           controls.at("page1").m_min.y, skin("blue", "pressed", 4));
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

// The text and caret of an edit's text rectangle on the screen.
struct SEditPixels {
    int caret = -1;     // the one column that is black from top to bottom
    int carets = 0;     // how many such columns there are
    int textLeft = -1;  // the columns with other pixels that are not background
    int textRight = -1;
};

SEditPixels readEdit(const guitest::Screen& screen, const CIntRect& t, const Rgb& background)
{
    auto isBlack = [](const Rgb& c) { return c.r < 48 && c.g < 48 && c.b < 48; };
    auto isBackground = [&](const Rgb& c) {
        return std::abs(c.r - background.r) <= 8 && std::abs(c.g - background.g) <= 8 &&
               std::abs(c.b - background.b) <= 8;
    };
    SEditPixels out;
    for (int x = t.m_min.x; x < t.m_max.x; ++x) {
        bool column = true;
        for (int y = t.m_min.y; y < t.m_max.y && column; ++y)
            column = isBlack(screen.at(x, y));
        if (column) {
            out.caret = x;
            ++out.carets;
            continue;
        }
        for (int y = t.m_min.y; y < t.m_max.y; ++y) {
            if (isBackground(screen.at(x, y)))
                continue;
            if (out.textLeft < 0)
                out.textLeft = x;
            out.textRight = x;
        }
    }
    return out;
}

TEST_F(E2EGuiGallery, TypedTextAppearsInTheFocusedEditWithTheCaretAfterIt)
{
    guitest::Screen screen(id);
    const CIntRect e = controls.at("edit");
    // The text rectangle: the gray button's inner rectangle of the edit.
    const int hw = skinlayout::findFile("hud/BtnCornersGray.jpg").width / 2;
    const int hh = skinlayout::findFile("hud/BtnCornersGray.jpg").height / 2;
    const CIntRect t(e.m_min.x + hw, e.m_min.y + hh, e.m_max.x - hw, e.m_max.y - hh);
    const Rgb background = skin("silver", "pressed", 4);
    // Takes screens until the edit shows what the test waits for.
    auto waitFor = [&](const std::function<bool(const SEditPixels&)>& done) {
        SEditPixels seen;
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (attempt > 0)
                usleep(100000);
            if (!screen.grab())
                continue;
            seen = readEdit(screen, t, background);
            if (done(seen))
                break;
        }
        return seen;
    };

    // A click focuses the edit: the caret stands at the start, no text. The
    // pointer then rests away from the edit, inside the window that has the
    // keyboard.
    moveTo(e.m_max.x - 20, e.m_min.y + 16);
    xdotool({"click", "1"});
    EXPECT_EQ(gallery.waitForLine("action "), "action edit -1 text= cursor=0");
    rest();
    SEditPixels before = waitFor([](const SEditPixels& p) { return p.carets == 1 && p.textLeft < 0; });
    EXPECT_EQ(before.carets, 1);
    EXPECT_EQ(before.caret, t.m_min.x + 1);
    EXPECT_EQ(before.textLeft, -1);

    xdotool({"type", "--delay", "50", "abc"});
    std::string line;
    do {
        line = gallery.waitForLine("action edit ");
        ASSERT_FALSE(line.empty());
    } while (line.find("text=abc ") == std::string::npos);
    EXPECT_EQ(line, "action edit -1 text=abc cursor=3");

    // The letters right of the text rectangle's left edge, the caret right
    // of all of them (the frames with fewer letters may still be on screen).
    SEditPixels after = waitFor([&](const SEditPixels& p) {
        return p.carets == 1 && p.textLeft >= 0 && p.textRight > p.textLeft + 6 && p.caret > p.textRight;
    });
    EXPECT_EQ(after.carets, 1);
    EXPECT_GE(after.textLeft, t.m_min.x + 1);
    EXPECT_GT(after.textRight, after.textLeft + 6) << "three letters";
    EXPECT_GT(after.caret, after.textRight);
    EXPECT_LT(after.caret, after.textRight + 6);
}

// The gallery in a window of 800 x 600: the canvas of 960 x 720 scaled by
// 5/6, the reported rectangles in window pixels.
class E2EGuiGalleryAt800 : public E2EGuiGallery {
protected:
    void SetUp() override { start(800, 600); }
};

TEST_F(E2EGuiGalleryAt800, TheSelectedListRowIsABarWithWhiteText)
{
    guitest::Screen screen(id, 800, 600);
    const CIntRect row = controls.at("listselected");
    const int x = row.m_max.x - 8, y = (row.m_min.y + row.m_max.y) / 2;
    const Rgb white{255, 255, 255};
    screen.expectAll({{"the bar", x, y, kSelectionBar},
                      {"the row above", x, row.m_min.y - 2, white},
                      {"the row below", x, row.m_max.y + 1, white}});
    // The text's glyphs stand out white on the bar.
    const CIntRect text(row.m_min.x, row.m_min.y + 1, row.m_min.x + 40, row.m_max.y - 1);
    EXPECT_TRUE(screen.inkIn(text, 180).any()) << "no white text on the selected row";
}

// Pixels of a rectangle darker than the level in every channel.
bool anyDark(const guitest::Screen& screen, const CIntRect& r, int level)
{
    for (int y = r.m_min.y; y < r.m_max.y; ++y)
        for (int x = r.m_min.x; x < r.m_max.x; ++x) {
            const Rgb c = screen.at(x, y);
            if (std::max({c.r, c.g, c.b}) < level)
                return true;
        }
    return false;
}

TEST_F(E2EGuiGalleryAt800, TheTreeStartsWithItsFirstItemWhoseBoxFoldsItAlone)
{
    guitest::Screen screen(id, 800, 600);
    const CIntRect tree = controls.at("tree"), box = controls.at("treebox"), before = controls.at("treeselected");
    // No row above the first item's: its box is at the view's top (2 canvas
    // pixels in), drawn in black.
    EXPECT_LE(box.m_min.y - tree.m_min.y, 3);
    EXPECT_LE(box.m_min.x - tree.m_min.x, 3);
    const Rgb green{0, 255, 0};
    screen.expectAll({{"the selected B", before.m_max.x - 3, (before.m_min.y + before.m_max.y) / 2, green}});
    EXPECT_TRUE(anyDark(screen, box, 80)) << "the first item has no expand box";

    // A click on the box folds "A": "B" moves up by the two rows of A1 and A2
    // and still shows (the whole tree folded away before).
    moveTo((box.m_min.x + box.m_max.x) / 2, (box.m_min.y + box.m_max.y) / 2);
    xdotool({"click", "1"});
    rest();
    controls = readControls(gallery);
    const CIntRect after = controls.at("treeselected");
    EXPECT_LT(after.m_min.y, before.m_min.y - before.height());
    screen.expectAll({{"B one row under A", after.m_max.x - 3, (after.m_min.y + after.m_max.y) / 2, green},
                      {"where B was", before.m_max.x - 3, (before.m_min.y + before.m_max.y) / 2, Rgb{255, 255, 255}}});
}

} // namespace
#endif
