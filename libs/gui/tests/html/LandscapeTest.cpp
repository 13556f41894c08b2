/*
 * Checks the scrolling map viewer against a region that counts the interest held on each of its
 * cells. The fixture puts a viewer inside a form, and the tests send it paint, mouse and button
 * events directly, naming the paint box or the close button as the sender. After a test moves the
 * bars, it sends a paint before it reads the counts. One callback logs paints and clicks as text
 * in the order they arrive, so a test clears the log before it compares the next step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/EditFixture.h"
#include "../support/MapRegionFixture.h"
#include "control/Button.h"
#include "control/ScrollBar.h"
#include "core/RefPtr.h"
#include "html/Landscape.h"
#include "window/Window.h"

namespace {

class ClickLog : public CLandscapePaintCallback {
public:
    void paint(CEBaseWindow*, CQelCanvas*, const CVector2&, const CVector2& offset, const CVector2& scale) override
    {
        // The casts drop the fractions, so a test can build the expected text from whole bar
        // positions.
        log.push_back("paint " + std::to_string(int(offset.x)) + "," + std::to_string(int(offset.y)) + " " +
                      std::to_string(int(scale.y)));
    }
    void onClick(const CVector2& point, int number, const CVector2&, const CVector2&) override
    {
        log.push_back("click " + std::to_string(int(point.x)) + "," + std::to_string(int(point.y)) + " " +
                      std::to_string(number));
    }
    std::vector<std::string> log;
};

class MapViewer : public guitest::FormOnDesktop {
protected:
    void SetUp() override
    {
        FormOnDesktop::SetUp();
        viewer = new CLandscape(desktop.get(), form, 390, 290, region.controller.get(), nullptr, nullptr, nullptr);
        viewer->setCallback(clicks.get());
    }
    void TearDown() override
    {
        // The viewer goes while the desktop, the form and the region still exist, because its
        // destructor takes its interest off the region.
        viewer = nullptr;
        FormOnDesktop::TearDown();
    }
    void paint() { viewer->receiveEvent(viewer->getPaintBox(), GuiEventPaint, 0, &canvas, nullptr); }
    // The summed interest of a column of cells.
    int column(int x) const
    {
        // The loop covers the region's whole depth, -16 to 15, so interest in any row of the
        // column counts.
        int sum = 0;
        for (int z = -16; z < 16; ++z)
            sum += region.interest(x, z);
        return sum;
    }

    guitest::MapRegion region{CIntRect(-16, -16, 16, 16)};
    qel_refptr<ClickLog> clicks = new ClickLog();
    qel_refptr<CLandscape> viewer;
};

TEST_F(MapViewer, RangesFollowTheRegionAndAViewerInAPanelHasNoButtons)
{
    EXPECT_EQ(viewer->getCloseButton(), nullptr);
    EXPECT_EQ(viewer->getMinimizeButton(), nullptr);
    const float P = static_cast<float>(viewer->getPaintBox()->getWidth());
    EXPECT_EQ(viewer->getHorizontalBar()->getMin(), -4160.0f);
    // The maximum stays at least one above the minimum of -4160, even for a paint box wider than
    // the whole range.
    EXPECT_EQ(viewer->getHorizontalBar()->getMax(), std::max(-4159.0f, 4160.0f - P));
    EXPECT_FALSE(viewer->isClosed());
}

TEST_F(MapViewer, InterestFollowsTheCellsInViewByExactlyOne)
{
    viewer->getHorizontalBar()->setPosition(100.0f);
    viewer->getVerticalBar()->setPosition(-300.0f);
    paint();
    const CIntRect first = viewer->getInterestRect();
    ASSERT_GT(first.width(), 0);
    ASSERT_GT(first.height(), 0);
    EXPECT_EQ(region.interest(first.m_min.x, first.m_min.y), 1);
    // Column sums before the small move; index x + 16 maps columns -16 to 15 onto 0 to 31.
    std::vector<int> before;
    for (int x = -16; x < 16; ++x)
        before.push_back(column(x));

    viewer->getHorizontalBar()->setPosition(101.0f); // inside the same cells
    paint();
    // A second paint over the same cells must not add to their counts.
    for (int x = -16; x < 16; ++x)
        EXPECT_EQ(column(x), before[size_t(x + 16)]) << x;

    viewer->getHorizontalBar()->setPosition(256.0f); // across a cell border
    paint();
    const CIntRect moved = viewer->getInterestRect();
    EXPECT_EQ(moved.m_min.x, first.m_min.x + 1);
    // The column left behind is back at zero, and the one that came into view holds one for each
    // visible row.
    EXPECT_EQ(column(first.m_min.x), 0);
    EXPECT_EQ(column(moved.m_max.x - 1), first.height());
    for (int x = moved.m_min.x; x < moved.m_max.x; ++x)
        for (int z = moved.m_min.y; z < moved.m_max.y; ++z)
            EXPECT_EQ(region.interest(x, z), 1) << x << "," << z;

    // A new region takes the interest off the old one first.
    guitest::MapRegion other(CIntRect(0, 0, 4, 4));
    viewer->setMapRegion(other.controller.get());
    for (int x = -16; x < 16; ++x)
        EXPECT_EQ(column(x), 0) << x;
    paint();
    EXPECT_GT(other.interest(1, 2), 0);
    viewer = nullptr; // the destructor releases once
    EXPECT_EQ(other.interest(1, 2), 0);
}

TEST_F(MapViewer, TheRightButtonDragsAndTheOthersClick)
{
    const float h = viewer->getHorizontalBar()->getPosition();
    // The pointer goes 10 to the left, from 50 to 40, so the horizontal bar must go up by 10.
    CEMouseEventData press(50, 60, GuiButtonRight), move(40, 55, GuiButtonRight), up(40, 55, GuiButtonRight);
    viewer->receiveEvent(viewer->getPaintBox(), GuiEventMouseDown, 0, &press, nullptr);
    viewer->receiveEvent(viewer->getPaintBox(), GuiEventMouseMove, 0, &move, nullptr);
    viewer->receiveEvent(viewer->getPaintBox(), GuiEventMouseUp, 0, &up, nullptr);
    EXPECT_EQ(viewer->getHorizontalBar()->getPosition(), h + 10.0f);
    EXPECT_TRUE(clicks->log.empty());

    CEMouseEventData left(7, 9, GuiButtonLeft);
    viewer->receiveEvent(viewer->getPaintBox(), GuiEventMouseDown, 0, &left, nullptr);
    // The click is reported on the press itself; no release has been sent.
    EXPECT_EQ(clicks->log, (std::vector<std::string>{"click 7,9 128"}));
    EXPECT_EQ(viewer->getHorizontalBar()->getPosition(), h + 10.0f);
    clicks->log.clear();
    paint();
    const int hh = int(viewer->getHorizontalBar()->getPosition()), v = int(viewer->getVerticalBar()->getPosition());
    // One paint event gives one callback. With the bars at 100 and -300, for example, the entry
    // would read "paint -100,-556 -1".
    EXPECT_EQ(clicks->log, (std::vector<std::string>{"paint " + std::to_string(-hh) + "," + std::to_string(v - 256) +
                                                     " -1"}));
}

TEST_F(MapViewer, AViewerWithoutParentClosesWithItsButton)
{
    qel_refptr<CLandscape> full =
        new CLandscape(desktop.get(), nullptr, 640, 480, region.controller.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(full->getCloseButton(), nullptr);
    ASSERT_NE(full->getMinimizeButton(), nullptr);
    bool handled = false;
    full->receiveEvent(full->getCloseButton(), GuiEventAction, GuiButtonLeft, nullptr, &handled);
    EXPECT_TRUE(handled);
    // Closing hides the window, but the viewer can still be asked because this test holds a
    // reference.
    EXPECT_TRUE(full->isClosed());
    EXPECT_FALSE(full->getWindow()->isVisible());
}

} // namespace
