// gui_inventory under a real X server with the OpenGL canvas: xdotool drags
// an entry from one inventory box to another and into a grid cell in a black
// form, and the listeners receive the drops with a copy of the entry. In a
// window of 800 x 600 the entries without icons show their names, and the
// empty grid cells show nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../support/ScreenCheck.h"
#include "math/Box.h"

#if defined(ORB_GUI_INVENTORY_PROGRAM) && defined(ORB_GUI_TEST_SKIN) && defined(ORB_GAME_DIR)
namespace {

using guitest::xdotool;

class E2EGuiInventory : public ::testing::Test {
protected:
    void SetUp() override { start({}); }

    void start(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments{ORB_GUI_TEST_SKIN, ORB_GAME_DIR};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ASSERT_TRUE(program.start(ORB_GUI_INVENTORY_PROGRAM, arguments));
        id = guitest::findWindow("^Orbendal Inventory$");
        ASSERT_FALSE(id.empty());
        for (;;) {
            const std::string line = program.waitForLine("");
            if (line.empty() || line == "ready")
                break;
            char name[64];
            CIntRect r;
            if (std::sscanf(line.c_str(), "control %63s %d,%d,%d,%d", name, &r.m_min.x, &r.m_min.y, &r.m_max.x,
                            &r.m_max.y) == 5)
                controls[name] = r;
        }
        ASSERT_EQ(controls.size(), 3u);
    }

    void moveTo(int x, int y) { xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y)}); }
    // Holds the left button from one window point to another, moving in
    // steps so that every frame sees the pointer move.
    void dragFromTo(int x0, int y0, int x1, int y1)
    {
        moveTo(x0, y0);
        usleep(100000);
        guitest::HeldButton held;
        usleep(100000);
        for (int i = 1; i <= 8; ++i) {
            moveTo(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8);
            usleep(50000);
        }
        usleep(100000);
        held.release();
    }

    testsupport::BackgroundProgram program;
    std::string id;
    std::map<std::string, CIntRect> controls;
};

TEST_F(E2EGuiInventory, DragsAnEntryToAnotherBoxAndIntoAGridCell)
{
    // The source box has no fixed rows and cells of 48: its first entry
    // ("Stone", 12) lies 2 to 50 pixels inside the frame's inner rectangle.
    const CIntRect source = controls.at("source"), target = controls.at("target"), grid = controls.at("grid");
    dragFromTo(source.m_min.x + 20, source.m_min.y + 30, target.m_min.x + 150, target.m_min.y + 150);
    EXPECT_EQ(program.waitForLine("drop "), "drop target 28 Stone x0");

    // The second entry ("Wood") into the grid's first cell.
    dragFromTo(source.m_min.x + 68, source.m_min.y + 30, grid.m_min.x + 40, grid.m_min.y + 40);
    EXPECT_EQ(program.waitForLine("drop "), "drop grid 2 Wood x0");
}

class E2EGuiInventoryAt800 : public E2EGuiInventory {
protected:
    void SetUp() override { start({"--size", "800x600"}); }
};

TEST_F(E2EGuiInventoryAt800, EntriesShowTheirNamesAndEmptyCellsStayBlank)
{
    // Canvas pixels to window pixels.
    const auto px = [](double v) { return static_cast<int>(v * 800.0 / 960.0 + 0.5); };
    guitest::xdotool({"mousemove", "--window", id, "790", "590"});
    guitest::Screen screen(id, 800, 600);
    const CIntRect source = controls.at("source"), grid = controls.at("grid");
    // "Stone" without icon: its name 15 canvas pixels below the cell's top,
    // under the count box, in the cell 2 pixels inside the frame's inner
    // rectangle (8 in).
    const CIntRect name(source.m_min.x + px(10), source.m_min.y + px(10 + 16), source.m_min.x + px(10 + 46),
                        source.m_min.y + px(10 + 30));
    // The grid of 3 x 3 cells with the arrow column and the result cell.
    const int cw = grid.width() / 5, ch = grid.height() / 3;
    const auto cell = [&](int c, int r) {
        return CIntRect(grid.m_min.x + c * cw + 3, grid.m_min.y + r * ch + 3, grid.m_min.x + (c + 1) * cw - 3,
                        grid.m_min.y + (r + 1) * ch - 3);
    };
    screen.waitFor([&](const guitest::Screen& s) { return s.inkIn(name, 150).any() && s.inkIn(cell(2, 2), 150).any(); });
    EXPECT_TRUE(screen.inkIn(name, 150).any()) << "the first entry shows no name";
    EXPECT_TRUE(screen.inkIn(cell(2, 2), 150).any()) << "the filled grid cell shows no name";
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (c != 2 || r != 2) {
                EXPECT_FALSE(screen.inkIn(cell(c, r), 60).any()) << "text in the empty cell " << c << "," << r;
            }
}

} // namespace
#endif
