// Every GUI tool ends at a tap of Escape under a real X server: xdotool
// presses and releases the key at once, between two frames of a slow
// (software-rendered, sanitized) program, and the program still ends by
// itself, its window gone from the screen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

#include "support/ScreenCheck.h"
#include "system/TestProcesses.h"

#if defined(ORB_GUI_SHOW_PROGRAM) && defined(ORB_GUI_GALLERY_PROGRAM) && defined(ORB_GUI_INVENTORY_PROGRAM) &&      \
    defined(ORB_GUI_SETTINGS_PROGRAM) && defined(ORB_GUI_TEST_SKIN) && defined(ORB_GAME_DIR)
namespace {

TEST(E2EGuiTools, ATapOfEscapeEndsEveryTool)
{
    const struct {
        const char* program;
        const char* title;
        const char* shown; // the first line once the window shows its GUI
    } tools[] = {
        {ORB_GUI_SHOW_PROGRAM, "^Orbendal GUI$", "layout "},
        {ORB_GUI_GALLERY_PROGRAM, "^Orbendal Gallery$", "ready"},
        {ORB_GUI_INVENTORY_PROGRAM, "^Orbendal Inventory$", "ready"},
        {ORB_GUI_SETTINGS_PROGRAM, "^Orbendal Settings$", "ready"},
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.title);
        testsupport::BackgroundProgram program;
        ASSERT_TRUE(program.start(tool.program, {ORB_GUI_TEST_SKIN, ORB_GAME_DIR, "--size", "800x600"}));
        const std::string id = guitest::findWindow(tool.title);
        ASSERT_FALSE(id.empty());
        ASSERT_FALSE(program.waitForLine(tool.shown).empty());
        // Its status is not checked: a tool that ends on the press may take
        // its window away before xdotool sends the release to it (BadWindow,
        // status 1). Whether the tap ended the tool is what counts.
        testsupport::runTool({"xdotool", "key", "--window", id, "Escape"});
        int status = -1;
        ASSERT_TRUE(program.waitForEnd(30, &status)) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        std::string found;
        EXPECT_NE(testsupport::runTool({"xdotool", "search", "--name", tool.title}, &found), 0)
            << "its window still shows: " << found;
    }
}

} // namespace
#endif
