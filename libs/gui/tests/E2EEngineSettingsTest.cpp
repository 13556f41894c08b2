// gui_settings under a real X server with the black look: a click into the
// first key field of the "Jump" row and a real key press bind that key; the
// row's pending binding holds it and the field shows the whole key name on
// the screen. In a window of 800 x 600 (the canvas scaled by 5/6) a page
// with more rows than fit shows only whole rows, one below the other, and
// scrolls to the others; values show whole; a hovered tab's caption stays
// readable on the hover field.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "math/Box.h"
#include "support/ScreenCheck.h"

#if defined(ORB_GUI_SETTINGS_PROGRAM) && defined(ORB_GUI_TEST_SKIN) && defined(ORB_GAME_DIR)
namespace {

TEST(E2EEngineSettings, AKeyPressedInAKeyFieldBecomesThePendingBinding)
{
    testsupport::BackgroundProgram program;
    ASSERT_TRUE(program.start(ORB_GUI_SETTINGS_PROGRAM, {ORB_GUI_TEST_SKIN, ORB_GAME_DIR}));
    const std::string id = guitest::findWindow("^Orbendal Settings$");
    ASSERT_FALSE(id.empty());
    const std::string line = program.waitForLine("field ");
    CIntRect r;
    ASSERT_EQ(std::sscanf(line.c_str(), "field %d,%d,%d,%d", &r.m_min.x, &r.m_min.y, &r.m_max.x, &r.m_max.y), 4)
        << line;
    ASSERT_EQ(program.waitForLine("ready"), "ready");
    const int x = (r.m_min.x + r.m_max.x) / 2, y = (r.m_min.y + r.m_max.y) / 2;
    // The click focuses the field (and binds nothing); the key binds. The key
    // goes only once the program has seen the focus, so a loaded machine
    // cannot deliver it before the click.
    guitest::xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y)});
    guitest::xdotool({"click", "1"});
    ASSERT_EQ(program.waitForLine("focus"), "focus");
    // The pointer leaves the field: a hovered field draws an outline of the
    // moving colour field over its frame rows, which may be as bright as the
    // glyph. The key still goes to the focused field.
    guitest::xdotool({"mousemove", "--window", id, "2", "2"});
    guitest::xdotool({"key", "--window", id, "k"});
    EXPECT_EQ(program.waitForLine("binding "), "binding 75 0 K");
    // The hover outline fades out within 0.3 s of the pointer leaving: the
    // screen is read until the glyph's rows stand alone (a loaded machine
    // takes longer), then judged.

    // The field's pixels: the rows in which the key name's white glyph shows
    // (right of the caret, which stands at the start of the text) form one
    // run of the glyph's whole height inside the field. A field lower than
    // its text shows only the few rows its frame leaves.
    const int corner = skinlayout::findFile("hud/BtnCornersGray.jpg").width / 2;
    const int textLeft = r.m_min.x + corner + 2;
    auto glyphRows = [&](const guitest::Screen& screen) {
        std::vector<int> rows;
        for (int y = r.m_min.y; y < r.m_max.y; ++y)
            for (int x = textLeft; x < textLeft + 16; ++x) {
                const guitest::Rgb c = screen.at(x, y);
                // Brighter than the field's grey frame (about 122).
                if (c.r + c.g + c.b > 3 * 135) {
                    rows.push_back(y);
                    break;
                }
            }
        return rows;
    };
    guitest::Screen screen(id);
    std::vector<int> rows;
    const auto onePiece = [](const std::vector<int>& found) {
        return found.size() >= 8 && found.back() - found.front() + 1 == static_cast<int>(found.size());
    };
    for (int attempt = 0; attempt < 150 && !onePiece(rows); ++attempt) {
        if (attempt > 0)
            usleep(100000);
        ASSERT_TRUE(screen.grab());
        rows = glyphRows(screen);
    }
    ASSERT_GE(rows.size(), 8u) << "the key name shows only " << rows.size() << " pixel rows";
    EXPECT_EQ(rows.back() - rows.front() + 1, static_cast<int>(rows.size())) << "the glyph is not one piece";
    EXPECT_GT(rows.front(), r.m_min.y);
    EXPECT_LT(rows.back(), r.m_max.y - 1);
}

// What gui_settings reports of the open page.
struct SRow {
    int index = 0;
    bool shown = false;
    CIntRect caption, value;
    int captionWidth = 0, valueWidth = 0;
    bool hasValue = false;
    std::string name;
};
struct SReport {
    std::map<std::string, CIntRect> tabs;
    CIntRect panel;
    bool scrolls = false;
    CIntRect bar;
    std::vector<SRow> rows;
};

bool parseRect(const char* text, CIntRect& r)
{
    return std::sscanf(text, "%d,%d,%d,%d", &r.m_min.x, &r.m_min.y, &r.m_max.x, &r.m_max.y) == 4;
}

// The next whole report within the time limit; rows empty when none came.
SReport readReport(testsupport::BackgroundProgram& program, int milliseconds = 90000)
{
    SReport report;
    for (;;) {
        const std::string line = program.waitForLine("", milliseconds);
        if (line.empty() || line == "ready")
            return report;
        char a[64] = {}, b[64] = {}, c[64] = {};
        int index = 0, w1 = 0, w2 = 0, skip = 0;
        if (std::sscanf(line.c_str(), "tab %d %63s %n", &index, a, &skip) == 2) {
            CIntRect r;
            if (parseRect(a, r))
                report.tabs[line.substr(static_cast<size_t>(skip))] = r;
        } else if (std::sscanf(line.c_str(), "panel %63s", a) == 1) {
            parseRect(a, report.panel);
        } else if (std::sscanf(line.c_str(), "scrollbar %63s", a) == 1) {
            report.scrolls = parseRect(a, report.bar);
        } else if (std::sscanf(line.c_str(), "row %d %63s %63s %d %63s %d %n", &index, c, a, &w1, b, &w2, &skip) ==
                   6) {
            SRow row;
            row.index = index;
            row.shown = std::strcmp(c, "shown") == 0;
            parseRect(a, row.caption);
            row.captionWidth = w1;
            row.hasValue = parseRect(b, row.value);
            row.valueWidth = w2;
            row.name = line.substr(static_cast<size_t>(skip));
            report.rows.push_back(row);
        }
    }
}

// The next report, or a later one that follows it within two seconds (the
// form lays itself out again once its caption is measured).
SReport readSettledReport(testsupport::BackgroundProgram& program)
{
    SReport report = readReport(program);
    while (!report.rows.empty()) {
        SReport later = readReport(program, 2000);
        if (later.rows.empty())
            break;
        report = later;
    }
    return report;
}

bool overlaps(const CIntRect& a, const CIntRect& b)
{
    return a.m_min.x < b.m_max.x && b.m_min.x < a.m_max.x && a.m_min.y < b.m_max.y && b.m_min.y < a.m_max.y;
}

// White glyphs on the dark form: the canvas scaled down blends thin strokes
// (the bow of a "C") well below white. The red captions of the tabs and the
// grey hover field stay below the brighter level.
constexpr int kInk = 90;
constexpr int kWhiteInk = 150;

class E2EEngineSettingsAt800 : public ::testing::Test {
protected:
    void open(const char* page)
    {
        ASSERT_TRUE(program.start(ORB_GUI_SETTINGS_PROGRAM,
                                  {ORB_GUI_TEST_SKIN, ORB_GAME_DIR, "--size", "800x600", "--page", page}));
        id = guitest::findWindow("^Orbendal Settings$");
        ASSERT_FALSE(id.empty());
        // The pointer away from every control.
        guitest::xdotool({"mousemove", "--window", id, "790", "590"});
        report = readSettledReport(program);
        ASSERT_FALSE(report.rows.empty());
    }

    // Every shown row lies inside the page below its top strip, apart from
    // the others, and shows its caption whole in its caption rectangle: ink
    // from its left edge to about its text width, and nothing of a hidden
    // row below the last shown one.
    void expectReadableRows()
    {
        const SRow* last = nullptr;
        for (const SRow& row : report.rows) {
            if (!row.shown)
                continue;
            // The top strip is 30 canvas pixels: 25 in the window.
            EXPECT_GE(row.caption.m_min.y, report.panel.m_min.y + 24) << row.name;
            EXPECT_LE(row.caption.m_max.y, report.panel.m_max.y) << row.name;
            for (const SRow& other : report.rows) {
                if (other.shown && other.index != row.index) {
                    EXPECT_FALSE(overlaps(row.caption, other.caption)) << row.name << " over " << other.name;
                }
            }
            last = &row;
        }
        ASSERT_NE(last, nullptr);
        // The captions whose text the screen does not show whole where the
        // report has them, and whether a hidden row shows below the last one.
        const auto unreadable = [&](const guitest::Screen& screen) {
            std::string bad;
            for (const SRow& row : report.rows) {
                if (!row.shown)
                    continue;
                const guitest::Screen::Ink ink = screen.inkIn(row.caption, kInk);
                // The text's advance ends a few pixels after its last glyph.
                const int end = row.caption.m_min.x + row.captionWidth;
                if (!ink.any() || ink.left > row.caption.m_min.x + 3 || ink.right + 1 < end - 8 ||
                    ink.right + 1 > end + 1)
                    bad += " \"" + row.name + "\"";
            }
            const CIntRect below(last->caption.m_min.x, last->caption.m_max.y + 1, last->caption.m_max.x,
                                 report.panel.m_max.y);
            if (screen.inkIn(below, kInk).any())
                bad += " (text below the last row)";
            return bad;
        };
        guitest::Screen screen(id, 800, 600);
        screen.waitFor([&](const guitest::Screen& s) { return unreadable(s).empty(); });
        EXPECT_EQ(unreadable(screen), "");
    }

    testsupport::BackgroundProgram program;
    std::string id;
    SReport report;
};

TEST_F(E2EEngineSettingsAt800, APageWithMoreRowsThanFitShowsWholeRowsAndScrolls)
{
    open("Action Keys");
    ASSERT_EQ(report.rows.size(), 20u);
    ASSERT_TRUE(report.scrolls);
    EXPECT_TRUE(report.rows.front().shown);
    EXPECT_FALSE(report.rows.back().shown);
    expectReadableRows();

    // The wheel over the bar scrolls down to the last rows.
    const int x = (report.bar.m_min.x + report.bar.m_max.x) / 2, y = (report.bar.m_min.y + report.bar.m_max.y) / 2;
    guitest::xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y)});
    for (int step = 0; step < 8 && !report.rows.back().shown; ++step) {
        guitest::xdotool({"click", "5"});
        report = readSettledReport(program);
        ASSERT_EQ(report.rows.size(), 20u);
    }
    EXPECT_TRUE(report.rows.back().shown);
    EXPECT_FALSE(report.rows.front().shown);
    guitest::xdotool({"mousemove", "--window", id, "790", "590"});
    expectReadableRows();
}

TEST_F(E2EEngineSettingsAt800, ValuesShowWholeInsideTheWindow)
{
    open("High End");
    EXPECT_FALSE(report.scrolls);
    guitest::Screen screen(id, 800, 600);
    int checked = 0;
    for (const SRow& row : report.rows) {
        if (!row.hasValue || row.valueWidth == 0)
            continue;
        ++checked;
        EXPECT_LE(row.value.m_min.x + row.valueWidth, row.value.m_max.x) << row.name;
        EXPECT_LE(row.value.m_max.x, report.panel.m_max.x) << row.name;
    }
    ASSERT_GT(checked, 5);
    // The values whose text the screen cuts off or does not show: ink from
    // the label to the window's edge must end where the text does.
    const auto cut = [&](const guitest::Screen& s) {
        std::string bad;
        for (const SRow& row : report.rows) {
            if (!row.hasValue || row.valueWidth == 0)
                continue;
            const CIntRect toEdge(row.value.m_min.x, row.value.m_min.y, 800, row.value.m_max.y);
            const guitest::Screen::Ink ink = s.inkIn(toEdge, kInk);
            const int end = row.value.m_min.x + row.valueWidth;
            if (!ink.any() || ink.right + 1 < end - 8 || ink.right + 1 > end + 1 || ink.right >= 799)
                bad += " \"" + row.name + "\"";
        }
        return bad;
    };
    screen.waitFor([&](const guitest::Screen& s) { return cut(s).empty(); });
    EXPECT_EQ(cut(screen), "");
}

TEST_F(E2EEngineSettingsAt800, AHoveredTabKeepsItsCaptionReadable)
{
    open("Game");
    ASSERT_EQ(report.tabs.count("Sound"), 1u);
    ASSERT_EQ(report.tabs.count("Graphic"), 1u);
    const CIntRect sound = report.tabs.at("Sound"), graphic = report.tabs.at("Graphic");
    // The caption's glyphs inside the outline.
    const auto inner = [](const CIntRect& t) {
        return CIntRect(t.m_min.x + 4, t.m_min.y + 4, t.m_max.x - 4, t.m_max.y - 4);
    };
    guitest::Screen screen(id, 800, 600);
    ASSERT_TRUE(screen.grab());
    EXPECT_FALSE(screen.inkIn(inner(graphic), kWhiteInk).any()) << "a tab's caption is red, not white";
    // The pointer in the tab's lower left corner, below its caption.
    guitest::xdotool({"mousemove", "--window", id, std::to_string(sound.m_min.x + 2), std::to_string(sound.m_max.y - 2)});
    EXPECT_TRUE(screen.waitFor([&](const guitest::Screen& s) { return s.inkIn(inner(sound), kWhiteInk).any(); }))
        << "the hovered tab's caption does not stand out from the hover field";
    EXPECT_FALSE(screen.inkIn(inner(graphic), kWhiteInk).any());
}

} // namespace
#endif
