// gui_settings under a real X server with the black look: a click into the
// first key field of the "Jump" row and a real key press bind that key; the
// field shows its name and the row's pending binding holds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
    guitest::xdotool({"key", "--window", id, "q"});
    EXPECT_EQ(program.waitForLine("binding "), "binding 81 0 Q");
}

} // namespace
#endif
