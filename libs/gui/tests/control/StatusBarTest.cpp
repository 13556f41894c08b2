// The status bar: docking to the bottom of its parent and the ten panels.
#include <gtest/gtest.h>

#include "control/StatusBar.h"
#include "window/Window.h"

namespace {

TEST(StatusBar, DocksToTheBottomOfItsParentKeepingItsHeight)
{
    // Expected rectangles are relative to the parent's inner area and span its full width. A
    // border of 7 takes 14 off each dimension: 414 x 314 leaves 400 x 300, so a bar 20 high starts
    // at 280. With height 3 the top is 200 - 3 = 197 and the bottom 197 + 5 = 202.
    struct Case {
        const char* what;
        bool panel; // a panel with border 7, else a plain window
        int width, height, barHeight;
        CIntRect expected;
    } cases[] = {
        {"inner size of a container", true, 414, 314, 20, CIntRect(0, 280, 400, 300)},
        {"plain window", false, 300, 200, 20, CIntRect(0, 180, 300, 200)},
        {"at least 5 high", false, 300, 200, 3, CIntRect(0, 197, 300, 202)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qel_refptr<CEBaseWindow> parent;
        if (c.panel) {
            auto* panel = new CEPanel(nullptr, nullptr, nullptr);
            panel->setBorder(7);
            parent = panel;
        } else {
            parent = new CEBaseWindow(nullptr, nullptr, nullptr);
        }
        parent->setBounds(50, 60, c.width, c.height);
        auto* bar = new CEStatusBar(nullptr, parent.get(), nullptr);
        // Docking replaces the position (33, 44) and the width 10; of these bounds, the height
        // alone affects the result.
        bar->setBounds(33, 44, 10, c.barHeight);
        parent->updateLayoutRecursive();
        EXPECT_EQ(bar->getWindowRect(), c.expected);
    }

    // Without a parent nothing moves.
    qel_refptr<CEStatusBar> alone = new CEStatusBar(nullptr, nullptr, nullptr);
    // setBounds takes a position and a size, so 30 x 20 at (1, 2) ends at (31, 22).
    alone->setBounds(1, 2, 30, 20);
    alone->updateLayoutRecursive();
    EXPECT_EQ(alone->getWindowRect(), CIntRect(1, 2, 31, 22));
}

TEST(StatusBar, TenPanelsAndNothingOutsideThem)
{
    qel_refptr<CEStatusBar> bar = new CEStatusBar(nullptr, nullptr, nullptr);
    EXPECT_EQ(bar->getPanelWidth(0), 100);
    EXPECT_EQ(bar->getPanelWidth(9), 0);
    EXPECT_TRUE(bar->getPanelText(9) == CQelString(u"Text"));
    bar->setPanelText(9, CQelString(u"last"));
    bar->setPanelWidth(9, 40);
    EXPECT_TRUE(bar->getPanelText(9) == CQelString(u"last"));
    EXPECT_EQ(bar->getPanelWidth(9), 40);

    // Indices outside 0-9 are ignored; the getters answer empty and 0.
    for (int index : {-1, 10, 11, -1000, 1 << 30}) {
        SCOPED_TRACE(index);
        bar->setPanelText(index, CQelString(u"lost"));
        bar->setPanelWidth(index, 77);
        EXPECT_TRUE(bar->getPanelText(index).isEmpty());
        EXPECT_EQ(bar->getPanelWidth(index), 0);
    }
    // Reads every valid panel back, since an ignored write could still have landed in a neighbour.
    // "lost" and 77 are never given to a valid index, so finding either one here means a stray
    // write.
    for (int k = 0; k < CEStatusBar::kPanelCount; ++k) {
        EXPECT_FALSE(bar->getPanelText(k) == CQelString(u"lost")) << k;
        EXPECT_NE(bar->getPanelWidth(k), 77) << k;
    }
}

} // namespace
