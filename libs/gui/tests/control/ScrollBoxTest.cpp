// CEScrollBox on the recording canvas with the test skin (scroll-bar cells of
// 16 x 16): its bars as siblings over the box's right and bottom strips, the
// bars' ranges set at paint, the owner's drawing on event 17, the mapping of
// view points into the content for hit tests and mouse events, scrollBy; and
// on a real OpenGL canvas, where the content lands on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/ScrollBar.h"
#include "control/ScrollBox.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "layout/Layout.h"
#include "painter/Painter.h"
#include "painter/StdPainters.h"
#include "../support/GuiEventLog.h"
#include "../support/SkinFixture.h"
#include "window/Window.h"

namespace {

using testsupport::Record;

// A form without caption bar at the desktop's origin, holding a box with both
// bars at (10, 20)-(226, 236): the view is (10, 20)-(210, 220), 200 x 200.
class ScrollBox : public guitest::BareFormDesktop {
protected:
    void SetUp() override
    {
        BareFormDesktop::SetUp();
        box = newBox(true, true);
        box->keyHandler = &owner;
        box->eventReceiver = &events;
        showForm();
    }
    CEScrollBox* newBox(bool horizontal, bool vertical)
    {
        auto* b = new CEScrollBox(desktop.get(), form, horizontal, vertical, new CEBasePainter());
        b->setBounds(CIntRect(10, 20, 226, 236));
        return b;
    }

    guitest::GuiEventLog owner;
    guitest::GuiEventLog events;
    CEScrollBox* box = nullptr;
};

TEST_F(ScrollBox, BarsAreSiblingsOverTheRightAndBottomStrips)
{
    ASSERT_EQ(form->getChildCount(), 3);
    CEScrollBar* h = box->getHorizontalBar();
    CEScrollBar* v = box->getVerticalBar();
    EXPECT_EQ(form->getChild(0), box);
    EXPECT_EQ(form->getChild(1), h);
    EXPECT_EQ(form->getChild(2), v);
    for (CEScrollBar* bar : {h, v}) {
        EXPECT_NE(dynamic_cast<CENoLayoutInfo*>(bar->getLayoutInfo()), nullptr);
        EXPECT_EQ(bar->getKeyHandler(), box);
    }
    EXPECT_TRUE(h->getOrientation());
    EXPECT_FALSE(v->getOrientation());
    box->removeFromParent(); // the box dies and takes its bars along
    EXPECT_EQ(form->getChildCount(), 0);

    // A missing bar leaves its strip to the other bar; a box without a
    // vertical bar takes the arrow size from its horizontal bar.
    struct Case {
        bool horizontal, vertical;
        CIntRect h, v, view;
    } cases[] = {
        {true, true, {10, 220, 210, 236}, {210, 20, 226, 220}, {10, 20, 210, 220}},
        {true, false, {10, 220, 226, 236}, {}, {10, 20, 226, 220}},
        {false, true, {}, {210, 20, 226, 236}, {10, 20, 210, 236}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << c.vertical);
        CEScrollBox* b = newBox(c.horizontal, c.vertical);
        ASSERT_EQ(b->getHorizontalBar() != nullptr, c.horizontal);
        ASSERT_EQ(b->getVerticalBar() != nullptr, c.vertical);
        if (c.horizontal) {
            EXPECT_EQ(b->getHorizontalBar()->getWindowRect(), c.h);
        }
        if (c.vertical) {
            EXPECT_EQ(b->getVerticalBar()->getWindowRect(), c.v);
        }
        // The view is known from the placement on, before any paint.
        EXPECT_EQ(b->getInnerRect(), c.view);
        b->removeFromParent();
        EXPECT_EQ(form->getChildCount(), 0);
    }
}

TEST_F(ScrollBox, PaintSetsTheBarRangesFromContentAndView)
{
    CEScrollBar* h = box->getHorizontalBar();
    CEScrollBar* v = box->getVerticalBar();
    struct Case {
        int content;
        float position;
        float max, expected;
        int scroll;
        float verticalMax; // for a content 100 higher than wide
    } cases[] = {
        {300, 0.0f, 100.0f, 0.0f, 0, 200.0f},      // 300 in a view of 216 - 16
        {300, 37.6f, 100.0f, 37.6f, -37, 200.0f},  // offsets are truncated
        {300, 250.0f, 100.0f, 100.0f, -100, 200.0f},
        {150, 0.5f, 1.0f, 0.5f, 0, 50.0f},         // fitting content: one pixel of range
        {200, 50.0f, 1.0f, 1.0f, -1, 100.0f},      // shrinking content lowers the position
        {201, 0.0f, 1.0f, 0.0f, 0, 101.0f},
        {202, 2.0f, 2.0f, 2.0f, -2, 102.0f},
        {100, 0.0f, 1.0f, 0.0f, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        box->setContentSize(c.content, c.content + 100);
        desktop->paint(0.0); // ranges for the content
        h->setPosition(c.position);
        v->setPosition(c.position);
        desktop->paint(0.0);
        EXPECT_EQ(h->getMin(), 0.0f);
        EXPECT_EQ(h->getMax(), c.max);
        EXPECT_FLOAT_EQ(h->getPosition(), c.expected);
        EXPECT_EQ(box->getScrollX(), c.scroll);
        EXPECT_EQ(v->getMax(), c.verticalMax);
        EXPECT_EQ(h->getSmallChange(), 20.0f);
        EXPECT_EQ(h->getLargeChange(), 80.0f);
        EXPECT_EQ(v->getSmallChange(), 20.0f);
        EXPECT_EQ(v->getLargeChange(), 80.0f);
    }
    // A position left below 0 by a foreign range is raised to 0.
    h->setMin(-50.0f);
    h->setPosition(-20.0f);
    desktop->paint(0.0);
    EXPECT_EQ(h->getPosition(), 0.0f);
    EXPECT_EQ(box->getScrollX(), 0);
    EXPECT_EQ(box->getViewRect(), CIntRect(10, 20, 210, 220));
    EXPECT_EQ(box->getInnerRect(), box->getViewRect());
}

// Draws a text at (1, 2) on event 17: what the owner draws lands in view
// coordinates.
class TextOwner : public CQelOB {
public:
    int receiveEvent(CQelOB*, int type, int, CQelOB* object, bool*) override
    {
        if (type == GuiEventPaint)
            if (auto* canvas = dynamic_cast<CQelCanvas*>(object))
                canvas->TextOutXY(1.0f, 2.0f, CQelString(u"own"));
        return 0;
    }
};

TEST_F(ScrollBox, OwnerDrawsInsideTheViewBeforeTheChildren)
{
    TextOwner textOwner;
    box->keyHandler = &textOwner;
    auto* child = new CEPanel(desktop.get(), box, new CEStdPanelPainter());
    child->setBounds(CIntRect(50, 60, 90, 80));
    box->setContentSize(600, 600);
    desktop->paint(0.0);
    box->getHorizontalBar()->setPosition(37.6f);
    canvas.clearJournal();
    desktop->paint(0.0);
    std::vector<Record> r = records();
    const auto view = std::find_if(r.begin(), r.end(), [](const Record& x) {
        return x.kind == Record::PushWindow && x.destination == CRect(10, 20, 210, 220);
    });
    ASSERT_NE(view, r.end());
    ASSERT_LT(view + 6, r.end());
    EXPECT_EQ(view[1].kind, Record::Text);
    EXPECT_EQ(view[1].text, "own");
    EXPECT_EQ(view[1].points[0], CVector2(1, 2));
    // Then the content, its origin at the scroll offset, clipped by the view;
    // the child panel in content coordinates inside it.
    EXPECT_EQ(view[2].kind, Record::PushWindow);
    EXPECT_EQ(view[2].destination, CRect(-37, 0, 200, 200));
    EXPECT_EQ(view[3].kind, Record::PushWindow);
    EXPECT_EQ(view[3].destination, CRect(50, 60, 90, 80));
    EXPECT_EQ(view[4].kind, Record::PopWindow);
    EXPECT_EQ(view[5].kind, Record::PopWindow);
    EXPECT_EQ(view[6].kind, Record::PopWindow);

    // Hidden: nothing at all.
    box->setVisible(false);
    canvas.clearJournal();
    owner.clear();
    box->keyHandler = &owner;
    desktop->paint(0.0);
    EXPECT_EQ(owner.count(GuiEventPaint), 0);
    box->setVisible(true);
    desktop->paint(0.0);
    ASSERT_EQ(owner.count(GuiEventPaint), 1);
    EXPECT_EQ(owner.ofType(GuiEventPaint)[0].object, &canvas);
}

TEST_F(ScrollBox, ViewPointsMapToContentPointsForHitsAndMouseEvents)
{
    // Content 600 x 600 scrolled by (100, 20): the child at content
    // (250, 30)-(290, 50) shows at view (150, 10)-(190, 30), desktop
    // (160, 30)-(200, 50).
    auto* child = new CEPanel(desktop.get(), box, new CEStdPanelPainter());
    child->setBounds(CIntRect(250, 30, 290, 50));
    guitest::GuiEventLog childEvents;
    child->eventReceiver = &childEvents;
    box->setContentSize(600, 600);
    desktop->paint(0.0);
    box->getHorizontalBar()->setPosition(100.7f);
    box->getVerticalBar()->setPosition(20.0f);
    desktop->paint(0.0);
    ASSERT_EQ(box->getScrollX(), -100);

    struct Case {
        CIVector2 at;  // desktop point
        CEBaseWindow* expected;
    } hits[] = {
        {{170, 35}, child},
        {{161, 31}, child},
        {{159, 35}, box},
        {{170, 51}, box},
        {{60, 35}, box},
        {{215, 100}, box->getVerticalBar()},
        {{100, 225}, box->getHorizontalBar()},
    };
    for (const Case& c : hits) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(desktop->windowAt(c.at), c.expected);
    }
    // The box's own hit test, local to its top-left: the strips are not view.
    EXPECT_EQ(box->hitTest(CIVector2(205, 100)), box);
    EXPECT_EQ(box->hitTest(CIVector2(150, 10)), child);
    EXPECT_EQ(box->hitTest(CIVector2(216, 10)), nullptr);

    desktop->mouseDown(GuiButtonLeft, 170, 35);
    desktop->mouseUp(GuiButtonLeft, 170, 35);
    ASSERT_EQ(childEvents.count(GuiEventMouseDown), 1);
    EXPECT_EQ(childEvents.ofType(GuiEventMouseDown)[0].x, 10);
    EXPECT_EQ(childEvents.ofType(GuiEventMouseDown)[0].y, 5);

    // The box's own mouse handling gets content points, or view points when
    // it does not translate.
    desktop->mouseDown(GuiButtonLeft, 60, 35);
    desktop->mouseMove(GuiButtonLeft, 62, 36);
    desktop->mouseUp(GuiButtonLeft, 62, 36);
    box->setTranslateMouse(false);
    desktop->mouseDown(GuiButtonLeft, 60, 35);
    desktop->mouseUp(GuiButtonLeft, 60, 35);
    const auto downs = events.ofType(GuiEventMouseDown);
    const auto moves = events.ofType(GuiEventMouseMove);
    const auto ups = events.ofType(GuiEventMouseUp);
    ASSERT_EQ(downs.size(), 2u);
    ASSERT_EQ(ups.size(), 2u);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(CIVector2(downs[0].x, downs[0].y), CIVector2(150, 35));
    EXPECT_EQ(CIVector2(moves[0].x, moves[0].y), CIVector2(152, 36));
    EXPECT_EQ(CIVector2(ups[0].x, ups[0].y), CIVector2(152, 36));
    EXPECT_EQ(CIVector2(downs[1].x, downs[1].y), CIVector2(50, 15));
}

TEST_F(ScrollBox, ClickAnywhereInTheScrolledViewFocusesTheBox)
{
    box->setContentSize(600, 600);
    desktop->paint(0.0);
    box->getHorizontalBar()->setPosition(300.0f);
    box->getVerticalBar()->setPosition(300.0f);
    desktop->paint(0.0);
    ASSERT_NE(form->getFocusedControl(), box);
    desktop->mouseDown(GuiButtonLeft, 200, 210); // view (190, 190), content (490, 490)
    desktop->mouseUp(GuiButtonLeft, 200, 210);
    EXPECT_EQ(form->getFocusedControl(), box);
}

TEST_F(ScrollBox, ScrollByMovesEachPresentBarWithinItsRange)
{
    box->setContentSize(600, 600);
    desktop->paint(0.0);
    box->scrollBy(30.0f, 500.0f);
    EXPECT_EQ(box->getHorizontalBar()->getPosition(), 30.0f);
    EXPECT_EQ(box->getVerticalBar()->getPosition(), 400.0f);
    box->scrollBy(-50.0f, -100.0f);
    EXPECT_EQ(box->getHorizontalBar()->getPosition(), 0.0f);
    EXPECT_EQ(box->getVerticalBar()->getPosition(), 300.0f);

    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        CEScrollBox* one = newBox(horizontal, !horizontal);
        one->setContentSize(600, 600);
        one->paint();
        one->scrollBy(10.0f, 30.0f);
        CEScrollBar* bar = horizontal ? one->getHorizontalBar() : one->getVerticalBar();
        EXPECT_EQ(bar->getPosition(), horizontal ? 10.0f : 30.0f);
        one->paint();
        EXPECT_EQ(one->getScrollX(), horizontal ? -10 : 0);
        EXPECT_EQ(one->getScrollY(), horizontal ? 0 : -30);
        one->removeFromParent();
    }
}

// --- on screen ---------------------------------------------------------------

// Fills its paint box with one colour on event 17.
class ColourOwner : public CQelOB {
public:
    explicit ColourOwner(const CVector3& colour) : m_colour(colour) {}
    int receiveEvent(CQelOB* sender, int type, int, CQelOB* object, bool*) override
    {
        auto* canvas = dynamic_cast<CQelCanvas*>(object);
        auto* window = dynamic_cast<CEBaseWindow*>(sender);
        if (type != GuiEventPaint || !canvas || !window)
            return 0;
        canvas->Brush()->setColor(m_colour);
        canvas->RectangleFill(0.0f, 0.0f, static_cast<float>(window->width()),
                              static_cast<float>(window->height()), di_normal());
        return 0;
    }

private:
    CVector3 m_colour;
};

std::array<int, 3> pixelAt(int x, int y)
{
    uint8_t p[4] = {};
    glReadPixels(x, testsupport::kGLTestHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// The smallest rectangle holding every pure red pixel.
CIntRect redBounds()
{
    const int w = testsupport::kGLTestWidth, h = testsupport::kGLTestHeight;
    std::vector<uint8_t> frame(size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    CIntRect r(w, h, 0, 0);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &frame[(size_t(row) * w + x) * 4];
            if (p[0] == 255 && p[1] == 0 && p[2] == 0) {
                const int y = h - 1 - row;
                r = CIntRect(std::min(r.m_min.x, x), std::min(r.m_min.y, y), std::max(r.m_max.x, x + 1),
                             std::max(r.m_max.y, y + 1));
            }
        }
    return r;
}

class GLScrollBox : public testsupport::GLTest {};

TEST_F(GLScrollBox, ContentIsShiftedByTheTruncatedBarPositionAndClippedToTheView)
{
    guitest::FolderMount mount(guitest::testSkinFolder());
    ASSERT_TRUE(mount.mounted());
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    canvas->setDrawMode(4);
    qel_refptr<CEDesktop> desktop = new CEDesktop(canvas.get());
    ColourOwner red(CVector3(1, 0, 0)), green(CVector3(0, 1, 0));
    auto* form = new CEForm(desktop.get(), nullptr, new CEStdFormPainter());
    form->setCaptionBar(false);
    form->setBounds(CIntRect(0, 0, 960, 720));
    // The view is (100, 100)-(300, 300).
    auto* box = new CEScrollBox(desktop.get(), form, true, true, new CEBasePainter());
    box->setBounds(CIntRect(100, 100, 316, 316));
    box->setContentSize(600, 600);
    auto* shown = new CEPaintBox(desktop.get(), box);
    shown->setBounds(CIntRect(40, 10, 60, 30));
    shown->keyHandler = &red;
    auto* scrolledAway = new CEPaintBox(desktop.get(), box);
    scrolledAway->setBounds(CIntRect(0, 50, 30, 80));
    scrolledAway->keyHandler = &red;
    // A sibling painted after the box: no shift reaches it.
    auto* after = new CEPaintBox(desktop.get(), form);
    after->setBounds(CIntRect(400, 100, 420, 120));
    after->keyHandler = &green;
    form->show(false);
    desktop->paint(0.0);
    box->getHorizontalBar()->setPosition(37.6f);

    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    desktop->paint(0.0);
    canvas->flushBatch();
    EXPECT_EQ(redBounds(), CIntRect(103, 110, 123, 130));
    EXPECT_EQ(pixelAt(410, 110), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixelAt(425, 110), (std::array<int, 3>{0, 0, 0}));
    desktop = nullptr;
}

} // namespace
