// CEScrollBar with the standard scroll-bar painter on the test skin (cells of
// 16 x 16), driven through the desktop: arrow keys, arrow clicks that act on
// release, page scrolling on a hand clock, thumb drags, and the range setters.
#include <gtest/gtest.h>

#include <cmath>

#include "application/TestClocks.h"
#include "control/ScrollBar.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "painter/StdPainters.h"
#include "painter/StdScrollPainters.h"
#include "platform/Keys.h"
#include "../support/GuiEventLog.h"
#include "../support/SkinFixture.h"
#include "window/Window.h"

namespace {

// A form without caption bar at the desktop's origin holding a horizontal bar
// of 200 x 16 at (10, 10): the arrows cover 0-16 and 184-200 of the bar, the
// thumb starts at 16 + trunc(fraction x 152).
class ScrollBar : public guitest::SkinnedDesktop {
protected:
    void SetUp() override
    {
        SkinnedDesktop::SetUp();
        form = new CEForm(desktop.get(), nullptr, new CEStdFormPainter());
        form->setCaptionBar(false);
        form->setBounds(CIntRect(0, 0, 400, 300));
        bar = new CEScrollBar(desktop.get(), form, new CEStdScrollBarPainter());
        bar->setBounds(CIntRect(10, 10, 210, 26));
        bar->setKeyHandler(&log);
        bar->setClock(clock.reader());
        form->show(false);
        desktop->paint(0.0);
    }
    // Mouse actions at points local to the bar, through the desktop.
    void press(int x, int y) { desktop->mouseDown(GuiButtonLeft, 10 + x, 10 + y); }
    void move(int x, int y) { desktop->mouseMove(GuiButtonLeft, 10 + x, 10 + y); }
    void release(int x, int y) { desktop->mouseUp(GuiButtonLeft, 10 + x, 10 + y); }
    int changes() const { return log.count(GuiEventScrollChanged); }

    testsupport::HandClock clock{100.0};
    guitest::GuiEventLog log;
    CEForm* form = nullptr;
    CEScrollBar* bar = nullptr;
};

TEST_F(ScrollBar, ArrowKeysStepBySmallChangeAndReportEveryPress)
{
    struct Case {
        int key;
        float from, expected;
        int events;
    } cases[] = {
        {QelKey::Right, 0.0f, 0.05f, 1}, {QelKey::Down, 0.0f, 0.05f, 1}, {QelKey::Left, 0.5f, 0.45f, 1},
        {QelKey::Up, 0.5f, 0.45f, 1},    {QelKey::Left, 0.0f, 0.0f, 1},  {QelKey::Right, 1.0f, 1.0f, 1},
        {QelKey::Home, 0.5f, 0.5f, 0},   {QelKey::PageDown, 0.5f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        bar->setPosition(c.from);
        log.clear();
        bar->onKeyDown(c.key, 0);
        EXPECT_FLOAT_EQ(bar->getPosition(), c.expected);
        EXPECT_EQ(changes(), c.events);
        // The key reaches nobody else: no key event, no action event.
        EXPECT_EQ(static_cast<int>(log.entries.size()), c.events);
    }
    bar->setPosition(0.0f);
    log.clear();
    for (int i = 0; i < 3; ++i)
        bar->onKeyDown(QelKey::Right, 0);
    EXPECT_FLOAT_EQ(bar->getPosition(), 0.15f);
    ASSERT_EQ(changes(), 3);
    EXPECT_EQ(log.entries[0].param, 0);
    EXPECT_EQ(log.entries[0].object, nullptr);
}

TEST_F(ScrollBar, KeysAreIgnoredWhenDisabledHiddenOrWhileAButtonIsHeld)
{
    bar->setEnabled(false);
    bar->onKeyDown(QelKey::Right, 0);
    bar->setEnabled(true);
    bar->setVisible(false);
    bar->onKeyDown(QelKey::Right, 0);
    bar->setVisible(true);
    desktop->mouseDown(GuiButtonLeft, 300, 200); // on the form, not on the bar
    bar->onKeyDown(QelKey::Right, 0);
    EXPECT_EQ(bar->getPosition(), 0.0f);
    EXPECT_EQ(changes(), 0);
    desktop->mouseUp(GuiButtonLeft, 300, 200);
    bar->onKeyDown(QelKey::Right, 0);
    EXPECT_FLOAT_EQ(bar->getPosition(), 0.05f);
}

TEST_F(ScrollBar, ArrowClickActsOnceOnRelease)
{
    press(192, 8);
    EXPECT_TRUE(bar->isIncrementPressed());
    clock.advance(1.0);
    desktop->paint(0.0);
    desktop->paint(0.0);
    EXPECT_EQ(bar->getPosition(), 0.0f);
    EXPECT_EQ(changes(), 0);
    release(192, 8);
    EXPECT_FLOAT_EQ(bar->getPosition(), 0.05f);
    EXPECT_EQ(changes(), 1);
    EXPECT_FALSE(bar->isIncrementPressed());

    // The decrement arrow at the minimum changes nothing but still reports.
    bar->setPosition(0.0f);
    log.clear();
    press(8, 8);
    EXPECT_TRUE(bar->isDecrementPressed());
    release(8, 8);
    EXPECT_EQ(bar->getPosition(), 0.0f);
    EXPECT_EQ(changes(), 1);

    // The outermost pixel is no part: its release reports nothing.
    log.clear();
    press(0, 8);
    release(0, 8);
    EXPECT_EQ(changes(), 0);
}

TEST_F(ScrollBar, HeldTrackScrollsFourLargeChangesPerSecondFromThePress)
{
    bar->setLargeChange(0.1f);
    bar->setPosition(0.2f); // thumb 46-62
    press(150, 8);
    EXPECT_TRUE(bar->isPageIncrementPressed());
    clock.advance(0.5);
    desktop->paint(0.0);
    EXPECT_NEAR(bar->getPosition(), 0.4f, 1e-5f);
    EXPECT_EQ(changes(), 1);
    clock.advance(2.5);
    desktop->paint(0.0);
    EXPECT_EQ(bar->getPosition(), 1.0f);
    release(150, 8);
    clock.advance(1.0);
    desktop->paint(0.0);
    EXPECT_EQ(bar->getPosition(), 1.0f);

    bar->setPosition(0.5f); // thumb 92-108
    press(40, 8);
    EXPECT_TRUE(bar->isPageDecrementPressed());
    clock.advance(0.5);
    desktop->paint(0.0);
    EXPECT_NEAR(bar->getPosition(), 0.3f, 1e-5f);
    release(40, 8);
    // The track changes nothing on release.
    EXPECT_NEAR(bar->getPosition(), 0.3f, 1e-5f);
}

TEST_F(ScrollBar, PressEndsWithTheReleaseEvenWhenTheBarWasDisabledMeanwhile)
{
    bar->setPosition(0.2f);
    press(150, 8);
    bar->setEnabled(false);
    release(150, 8);
    bar->setEnabled(true);
    clock.advance(1.0);
    desktop->paint(0.0);
    EXPECT_FLOAT_EQ(bar->getPosition(), 0.2f);
    EXPECT_FALSE(bar->isPageIncrementPressed());
}

TEST_F(ScrollBar, DraggedThumbFollowsTheMouseAndClampsAtBothEnds)
{
    bar->setMax(20.0f);
    bar->setMin(10.0f); // position raised to 10: thumb 16-32
    press(24, 8);
    EXPECT_TRUE(bar->isDragging());
    EXPECT_EQ(bar->getPosition(), 10.0f);
    move(24 + 76, 8); // half the track on
    EXPECT_FLOAT_EQ(bar->getPosition(), 15.0f);
    move(300, 8);
    EXPECT_EQ(bar->getPosition(), 20.0f);
    move(-100, 8);
    EXPECT_EQ(bar->getPosition(), 10.0f);
    EXPECT_EQ(changes(), 3);
    release(-100, 8);
    EXPECT_FALSE(bar->isDragging());
    EXPECT_EQ(changes(), 3);
    move(100, 8);
    EXPECT_EQ(bar->getPosition(), 10.0f);

    // A move that arrives while no button is held on the desktop (the
    // release went elsewhere) ends the drag but still counts.
    bar->onMouseDown(24, 8, GuiButtonLeft);
    ASSERT_TRUE(bar->isDragging());
    bar->onMouseMove(24 + 76, 8, GuiButtonLeft);
    EXPECT_FLOAT_EQ(bar->getPosition(), 15.0f);
    EXPECT_FALSE(bar->isDragging());
}

TEST_F(ScrollBar, ThumbOfABarNoLongerThanThreeCellsLeavesThePositionAlone)
{
    // 48 long: the thumb fraction of a point divides by zero.
    bar->setBounds(CIntRect(10, 10, 58, 26));
    bar->setPosition(0.0f);
    press(24, 8);
    ASSERT_TRUE(bar->isDragging());
    for (int x : {16, 40, 24}) {
        SCOPED_TRACE(x);
        move(x, 8);
        EXPECT_FALSE(std::isnan(bar->getPosition()));
        EXPECT_EQ(bar->getPosition(), 0.0f);
    }
    EXPECT_EQ(changes(), 3);
    release(24, 8);
}

TEST(ScrollBarRange, SettersKeepThePositionInRange)
{
    qel_refptr<CEScrollBar> bar = new CEScrollBar(nullptr, nullptr, new CEStdScrollBarPainter());
    bar->setPosition(2.0f);
    EXPECT_EQ(bar->getPosition(), 1.0f);
    bar->setPosition(-1.0f);
    EXPECT_EQ(bar->getPosition(), 0.0f);
    bar->setPosition(NAN);
    EXPECT_EQ(bar->getPosition(), 0.0f);
    bar->setMax(4.0f);
    bar->setPosition(1.0f);
    EXPECT_FLOAT_EQ(bar->getRelativePosition(), 0.25f);
    bar->setMax(0.5f); // lowers the position
    EXPECT_EQ(bar->getPosition(), 0.5f);
    bar->setMin(2.0f); // raises it, above the maximum
    EXPECT_EQ(bar->getPosition(), 2.0f);
    bar->setPosition(1.0f); // with the minimum above the maximum: the maximum
    EXPECT_EQ(bar->getPosition(), 0.5f);
    EXPECT_FLOAT_EQ(bar->getRelativePosition(), -0.2f);
    bar->setMin(5.0f);
    bar->setMax(5.0f);
    EXPECT_FLOAT_EQ(bar->getRelativePosition(), -0.2f);
}

} // namespace
