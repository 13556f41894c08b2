// gui_settings under a real X server with the black look: a click into the
// first key field of the "Jump" row and a real key press bind that key; the
// row's pending binding holds it and the field shows the whole key name on
// the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "math/Box.h"
#include "support/ScreenCheck.h"

#if defined(ORB_GUI_SETTINGS_PROGRAM) && defined(ORB_GUI_TEST_SKIN) && defined(ORB_GAME_DIR)
namespace {

TEST(E2EEngineSettings, AKeyPressedInAKeyFieldBecomesThePendingBinding)
{
    guitest::BackgroundProgram program;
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
    // The hover outline fades out within 0.3 s of the pointer leaving.
    usleep(600000);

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
    for (int attempt = 0; attempt < 100 && rows.size() < 8; ++attempt) {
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

} // namespace
#endif
