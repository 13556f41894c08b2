// The grid, help-line and ruler overlays and the selection handles, driven
// through a graphic view over the test model at zoom 1 (pixels = units).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "../support/GraphicToolsFixture.h"
#include "graphic-editor/tools/Overlays.h"
#include "graphic-editor/tools/SelectionRectOverlay.h"

using namespace guitest;

namespace {

// Adds a grid overlay and turns on its drawing. Snapping is left to the tests that need it.
QelGridOverlay* grid(ToolView& v)
{
    auto* g = static_cast<QelGridOverlay*>(v.view->addGridOverlay(false));
    g->setShow(true);
    return g;
}

TEST(GridOverlay, LinesCloserThanThreeAndAHalfPixelsAreThinnedByTenAndEmphasisedByTheirIndex)
{
    // At zoom 1 a spacing of 3 is below the limit and becomes 30. A spacing of 0.3 becomes 3,
    // which is still too close, and is thinned once more to 30. Emphasised lines are ten drawn
    // steps apart.
    struct Case {
        float spacing;
        float step;       // distance of the drawn vertical lines
        float emphasised; // distance of the style 4 lines
    } cases[] = {{4.0f, 4.0f, 40.0f}, {3.0f, 30.0f, 300.0f}, {0.3f, 30.0f, 300.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        ToolView v;
        // The wide vertical spacing keeps horizontal lines few; the loop below skips them anyway.
        grid(v)->setSpacing(CVector2(c.spacing, 1000.0f));
        v.transform->setZoom(1.0f);
        v.view->paintOver();
        std::set<long> xs;
        for (const PaintCall& line : v.paint->of("line")) {
            if (line.a.x != line.b.x)
                continue; // horizontal
            // The line's index counted in drawn steps, which must come out whole within the
            // tolerance.
            const double k = line.a.x / c.step;
            EXPECT_NEAR(k, std::round(k), 1e-3) << line.a.x;
            const bool multiple = std::fabs(line.a.x / c.emphasised - std::round(line.a.x / c.emphasised)) < 1e-3;
            // Tested both ways: a multiple has to be emphasised and a line that is no multiple
            // must not be.
            EXPECT_EQ(line.style == 4, multiple) << line.a.x;
            xs.insert(std::lround(line.a.x / c.step));
        }
        // Every line across the 256 pixels, one beyond each end.
        EXPECT_EQ(*xs.begin(), -1);
        EXPECT_EQ(*xs.rbegin(), std::lround(256.0f / c.step) + 1);
        // As many entries as there are indices from -1 to the last, so there is no gap. With a
        // step of 4 the last index is 64 + 1 = 65 and the set holds 67.
        EXPECT_EQ(static_cast<long>(xs.size()), *xs.rbegin() + 2);
    }
}

TEST(GridOverlay, AnyOffsetAndZoomPaintsAtMostTheLinesTheViewCanShow)
{
    ToolView v;
    QelGridOverlay* g = grid(v);
    // At 1e30 a float no longer changes when a spacing of 0.001 is added, so a loop that steps the
    // position itself would not get on. The number of lines has to stay bounded all the same.
    const float offsets[] = {0.0f, 3.0e9f, -1.0e30f, 1.0e38f};
    const float zooms[] = {0.0625f, 1.0f, 16.0f};
    for (float offset : offsets) {
        for (float zoom : zooms) {
            g->setOffset(CVector2(offset, -offset));
            g->setSpacing(CVector2(0.001f, 4096.0f));
            v.transform->setMaxZoom(1.0e6f);
            v.transform->setZoom(zoom);
            v.transform->setOffset(CVector2(offset, offset));
            // Drops what was painted before, so that the count covers this one paint.
            v.paint->calls.clear();
            v.view->paintOver();
            // About 79 lines for each axis of 256 pixels, 158 for both: lines at least 3.4 pixels
            // apart, and a few to spare for the ends.
            EXPECT_LE(v.paint->calls.size(), 2 * (256 / 3.4 + 4)) << offset << " " << zoom;
        }
    }
}

TEST(GridOverlay, ResolutionStepsStopAtOneAnd4096)
{
    ToolView v;
    QelGridOverlay* g = grid(v);
    g->setSpacing(CVector2(1.5f, 3.0f));
    g->increaseResolution();
    // Each axis is halved and held by itself: 1.5 would become 0.75 and stops at 1, while 3 goes
    // on to 1.5. The ratio of the two spacings can change this way.
    EXPECT_EQ(g->getSpacing(), CVector2(1.0f, 1.5f));
    g->setSpacing(CVector2(3000.0f, 1000.0f));
    g->decreaseResolution();
    // Doubling 3000 would give 6000, which stops at 4096.
    EXPECT_EQ(g->getSpacing(), CVector2(4096.0f, 2000.0f));
    EXPECT_FALSE(v.log.empty()); // each step repaints
}

TEST(GridOverlay, SnapsEachAxisToTheNearestLineAndLeavesAnAxisWithoutSpacingFree)
{
    ToolView v;
    QelGridOverlay* g = grid(v);
    g->setSnap(true);
    g->setOffset(CVector2(1.0f, 0.0f));
    g->setSpacing(CVector2(8.0f, 0.0f));
    CVector2 p(13.0f, 7.3f); // (13 - 1) / 8 = 1.5: halves go away from zero
    v.view->snapPoint(p);
    // 1.5 rounds to 2, and 2 * 8 + 1 = 17 with the offset put back. The y spacing of 0 gives no
    // lines to snap to, so y must come back unchanged.
    EXPECT_EQ(p, CVector2(17.0f, 7.3f));
    p = CVector2(-11.0f, 2.0f); // -1.5
    v.view->snapPoint(p);
    // -1.5 rounds to -2, and -2 * 8 + 1 = -15.
    EXPECT_EQ(p, CVector2(-15.0f, 2.0f));
    g->setSnap(false);
    p = CVector2(13.0f, 7.3f);
    v.view->snapPoint(p);
    EXPECT_EQ(p, CVector2(13.0f, 7.3f));
}

// The normal stands at right angles to the line, so (0, 1) gives a horizontal line through point.
// The other fields keep their defaults.
QelHelpLine helpLine(CVector2 point, CVector2 normal)
{
    QelHelpLine line;
    line.point = point;
    line.normal = normal;
    return line;
}

TEST(HelpLinesOverlay, LinesSpanTheVisibleRectangleAndNearlyNullNormalsAreNotDrawn)
{
    ToolView v;
    v.view->addHelpLinesOverlay();
    // The third normal is about 0.011 long, too short to give a direction, so two lines are
    // expected from three entries.
    v.model->helpLines = {helpLine(CVector2(10, 40), CVector2(0, 1)), helpLine(CVector2(30, 0), CVector2(1, 0)),
                          helpLine(CVector2(5, 5), CVector2(0.005f, 0.01f))};
    v.view->paintOver();
    const auto lines = v.paint->of("line");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].a, CVector2(0, 40));
    EXPECT_EQ(lines[0].b, CVector2(256, 40));
    EXPECT_EQ(lines[1].a, CVector2(30, 0));
    EXPECT_EQ(lines[1].b, CVector2(30, 256));
    EXPECT_EQ(lines[0].style, 5);
}

TEST(HelpLinesOverlay, PressesNearALineDragItUnlessFrozenOrNotSnapping)
{
    struct Case {
        bool snap, freeze;
        bool taken;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        CallLog tools; // outlives the view, whose tool logs into it
        ToolView v;
        v.view->addTool(new RecordingTool(&tools, "t"));
        v.view->initToolChooser();
        auto* lines = static_cast<QelHelpLinesOverlay*>(v.view->addHelpLinesOverlay());
        lines->setSnap(c.snap);
        lines->setFreeze(c.freeze);
        v.model->helpLines = {helpLine(CVector2(0, 40), CVector2(0, 1))};
        // The press is 1.5 pixels off the line. A dragged line goes to the pointer itself and ends
        // at 60, rather than keeping that distance and ending at 58.5.
        v.drag({CVector2(100, 41.5f), CVector2(100, 60)});
        EXPECT_EQ(v.model->helpLines[0].point.y, c.taken ? 60.0f : 40.0f);
        // Activating the tool logs one entry, so anything beyond that means the press was passed
        // on to it.
        EXPECT_EQ(tools.size() > 1, !c.taken) << "the tool gets what the overlay leaves";
    }
}

TEST(HelpLinesOverlay, SnapsOntoTheLineWithinThreePixels)
{
    ToolView v;
    v.view->addHelpLinesOverlay();
    v.model->helpLines = {helpLine(CVector2(0, 40), CVector2(0, 1))};
    // These are 2.9 and 3.5 pixels from the line, on either side of the limit. Snapping moves a
    // point along the normal, so x stays 12.
    CVector2 near(12, 42.9f), far(12, 43.5f);
    v.view->snapPoint(near);
    v.view->snapPoint(far);
    EXPECT_EQ(near, CVector2(12, 40));
    EXPECT_EQ(far, CVector2(12, 43.5f));
}

TEST(LinealOverlay, LabelsAreTheCLibrarysFixedPointForm)
{
    // Used without a view, as a label depends on the value and the number of decimals alone.
    QelLinealOverlay rulers;
    // The values include hard cases for rounding: 12.5 is an exact tie at 0 decimals, while 0.005f
    // is stored slightly below 0.005 and so gives 0.00 at 2 decimals.
    const float values[] = {0.0f, 12.5f, -3.25f, 1234.5678f, 0.005f};
    for (int decimals : {0, 2, 5}) {
        rulers.setDecimals(decimals);
        for (float value : values) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            EXPECT_EQ(toUtf8(rulers.label(value)), expected);
        }
    }
}

TEST(LinealOverlay, BandsTicksAndEndBoxesFollowTheVisibleRectangle)
{
    ToolView v;
    auto* rulers = static_cast<QelLinealOverlay*>(v.view->addLinealOverlay(true, true, 20));
    // Leaves one ruler, so the counts below belong to the horizontal one alone.
    rulers->setShowVertical(false);
    v.transform->setZoom(1.0f);
    v.view->paintOver();
    const auto rects = v.paint->of("rect");
    ASSERT_EQ(rects.size(), 3u); // the band and two end boxes
    EXPECT_EQ(rects[0].a, CVector2(0, 0));
    // The band ends at 255, the last of the 256 pixel columns, and is 20 high as asked for above.
    // The box at its start is 30 wide.
    EXPECT_EQ(rects[0].b, CVector2(255, 20));
    EXPECT_EQ(rects[1].b, CVector2(30, 20));
    // At zoom 1 the ticks thin to a step of 10 units; every 10th tick is
    // labelled, then come the labels of the two ends.
    std::vector<std::string> labels;
    for (const PaintCall& t : v.paint->of("text"))
        labels.push_back(t.text + "@" + std::to_string(t.alignment));
    EXPECT_EQ(labels, (std::vector<std::string>{"0@0", "100@0", "200@0", "0@0", "256@1"}));
    // The multiples of 10 from 0 to 250, both included, are 26.
    EXPECT_EQ(v.paint->of("line").size(), 26u);
    EXPECT_FALSE(rulers->getVerticalAtLeft()); // a hidden ruler is not at the left
}

TEST(LinealOverlay, ExtremeZoomPaintsABoundedNumberOfTicks)
{
    ToolView v;
    v.view->addLinealOverlay(false, false, 20);
    // The lower limit has to be widened first, or the transform would not go down to the smallest
    // zoom tried. There the 256 pixels cover about 2.6e11 units.
    v.transform->setMinZoom(1.0e-9f);
    for (float zoom : {1.0e-9f, 1.0e-4f, 16.0f}) {
        v.transform->setZoom(zoom);
        v.paint->calls.clear();
        v.view->paintOver();
        // Comes to about 329 calls for both rulers together, whatever the zoom.
        EXPECT_LE(v.paint->calls.size(), 2 * (2 * (256 / 3.4 + 4)) + 12) << zoom;
    }
}

TEST(LinealOverlay, EndBoxDragsChangeTheVisibleRangeAndKeepOneUnit)
{
    CallLog tools;
    ToolView v;
    auto* rulers = static_cast<QelLinealOverlay*>(v.view->addLinealOverlay(false, false, 20));
    v.transform->setKeepAspect(false);
    // One unit across 256 pixels takes a zoom of 256, so the upper limit has to leave room for
    // that.
    v.transform->setMaxZoom(1000.0f);
    v.transform->setScrollRange(CRect(-1000, -1000, 1000, 1000)); // room for the offset
    v.view->addTool(new RecordingTool(&tools, "t"));
    v.view->initToolChooser();
    // Range markers off: a press in the band is taken, nothing moves.
    v.drag({CVector2(10, 250), CVector2(100, 250)});
    EXPECT_EQ(v.transform->getVisibleRect(), CRect(0, 0, 256, 256));
    EXPECT_EQ(tools.size(), 1u); // only the activation
    // The start box of the horizontal ruler dragged past the end.
    rulers->setRangeMarkers(true);
    // The press is in the start box, in the band along the high y edge. The drag would put the
    // start at 400, beyond the end at 256. The end stays, and the start is held one unit before
    // it.
    v.drag({CVector2(10, 250), CVector2(400, 250)});
    const CRect r = v.transform->getVisibleRect();
    EXPECT_NEAR(r.m_max.x - r.m_min.x, 1.0f, 1e-4f);
    EXPECT_NEAR(r.m_max.x, 256.0f, 1e-3f);
}

// ---------------------------------------------------------------------------
// Selection handles

void expectRect(const CRect& got, const CRect& want)
{
    EXPECT_NEAR(got.m_min.x, want.m_min.x, 1e-4f);
    EXPECT_NEAR(got.m_min.y, want.m_min.y, 1e-4f);
    EXPECT_NEAR(got.m_max.x, want.m_max.x, 1e-4f);
    EXPECT_NEAR(got.m_max.y, want.m_max.y, 1e-4f);
}

// A view with selection handles and, behind them, a tool that logs the events the handles do not
// take.
struct HandlesView : ToolView {
    HandlesView()
    {
        handles = static_cast<QelSelectionRectOverlay*>(view->addSelectionRectOverlay());
        view->addTool(new RecordingTool(&tools, "t"));
        view->initToolChooser();
    }
    // The tool logs into tools when it is deactivated. Members of this struct are destroyed before
    // the view in the base, so the tool has to be put aside here, while the log still exists.
    ~HandlesView() { view->setTool(nullptr); }
    // Adds to the selection and keeps what was selected before. It then paints once and empties
    // the paint log, so that a test sees just the calls made after it.
    void select(TestElement* e)
    {
        selection()->select(e, true);
        view->paintOver();
        paint->calls.clear();
    }
    QelSelectionRectOverlay* handles;
    CallLog tools;
};

TEST(SelectionHandles, APointSelectionShowsAnEnlargedBoxWithoutHandlesAndLetsPressesThrough)
{
    HandlesView v;
    v.select(v.model->add(CRect(50, 50, 50, 50)));
    v.view->paintOver();
    const auto rects = v.paint->of("rect");
    ASSERT_EQ(rects.size(), 2u);
    // The point is widened by 2 pixels to each side.
    EXPECT_EQ(rects[1].a, CVector2(48, 48));
    EXPECT_EQ(rects[1].b, CVector2(52, 52));
    EXPECT_TRUE(v.paint->of("handle").empty());
    v.drag({CVector2(50, 50), CVector2(60, 60)});
    // The log begins with the activation of the tool, so the last three entries are the ones of
    // this drag.
    const std::vector<std::string> last(v.tools.end() - 3, v.tools.end());
    EXPECT_EQ(last, (std::vector<std::string>{"t.down 50,50", "t.move 60,60", "t.up 60,60"}));
}

TEST(SelectionHandles, ConstrainedCornerDragsKeepTheAspectRatio)
{
    // Both sides grow by the smaller of the two factors. Moving by (2, 1) gives 1.5 for x and for
    // y, hence 6 by 3. Moving by (2, 0) gives 1.5 and 1, so the size stays 4 by 2.
    struct Case {
        CVector2 by;
        CRect result;
    } cases[] = {{CVector2(2, 1), CRect(0, 0, 6, 3)}, {CVector2(2, 0), CRect(0, 0, 4, 2)},
                 {CVector2(0, 0), CRect(0, 0, 4, 2)}};
    for (const Case& c : cases) {
        HandlesView v;
        TestElement* e = v.model->add(CRect(0, 0, 4, 2));
        v.transform->setZoom(16.0f); // handles 3 px = 0.1875 units outside
        v.select(e);
        const CVector2 corner = v.handles->handlePosition(1);
        // The drag takes pixels, and the handle stands outside the element, so both ends are
        // worked out from the position of the handle and converted.
        const CVector2 start = v.transform->modelToPixel(corner);
        const CVector2 end = v.transform->modelToPixel(CVector2(corner.x + c.by.x, corner.y + c.by.y));
        v.drag({start, end}, false, true);
        SCOPED_TRACE(c.by.x);
        expectRect(e->rect.get(), c.result);
    }
}

TEST(SelectionHandles, OverlappingHandlesGiveTheHigherNumber)
{
    HandlesView v;
    v.select(v.model->add(CRect(10, 10, 11, 11)));
    QelToolEvent e = ToolView::event(13, 13); // on corner 1, and within reach of 5 and 7
    // Called on the overlay itself, so the result tells whether it took the press, and the handle
    // can be read while the button is still down.
    EXPECT_TRUE(v.handles->mouseDown(e));
    EXPECT_EQ(v.handles->getHandle(), 7);
}

TEST(SelectionHandles, AConstrainedRotationTurnsByFiveDegreeStepsAndShowsTheAngle)
{
    HandlesView v;
    TestElement* e = v.model->add(CRect(-10, -10, 10, 10));
    v.handles->setRotationEnabled(true);
    // Works only after rotation has been enabled; without it the handles stay in mode 0.
    v.handles->toggleMode();
    v.transform->setOffset(CVector2(-128, -128)); // (0, 0) at the view's centre
    v.select(e);
    const CVector2 corner = v.handles->handlePosition(1); // (13, 13), 45 degrees
    // With sine and cosine swapped below, -2.4 degrees gives a pointer at 92.4 degrees from the x
    // axis. The press is at 45, so the pointer turns by 47.4, and the nearest step of 5 is 45.
    const float a = (45.0f - 47.4f) * 0.017453292519943f;
    // The distance of the corner (13, 13) from the pivot, so that the pointer moves on a circle
    // around it.
    const float r = std::sqrt(2.0f) * corner.x;
    const CVector2 to(r * std::sin(a), r * std::cos(a));
    // Events given straight to the overlay are in model units, unlike those of drag(), so the
    // view's offset plays no part here.
    QelToolEvent down = ToolView::event(corner.x, corner.y, 0, false, true);
    ASSERT_TRUE(v.handles->mouseDown(down));
    QelToolEvent move = ToolView::event(to.x, to.y, 0, false, true);
    v.handles->mouseMove(move);
    EXPECT_FLOAT_EQ(v.handles->getAngle(), 45.0f);
    const auto texts = v.paint->of("text");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, "45.00\u00b0");
    v.handles->mouseUp(move);
    ASSERT_EQ(v.model->transformed.size(), 1u);
    const CMatrix& m = v.model->transformed[0];
    // The angle is read back from the matrix without its sign, so this checks how far the element
    // turns, not which way.
    EXPECT_NEAR(std::fabs(std::atan2(m.m[4], m.m[0])) / 0.017453292519943, 45.0, 1e-4);
}

TEST(SelectionHandles, APivotDragMovesNoElement)
{
    HandlesView v;
    TestElement* e = v.model->add(CRect(20, 20, 40, 40));
    v.handles->setRotationEnabled(true);
    v.handles->toggleMode();
    v.select(e);
    // The pivot starts at the centre of the element, (30, 30), and the press there takes hold of
    // it.
    v.drag({CVector2(30, 30), CVector2(70, 35)});
    EXPECT_EQ(v.handles->getNewPivot(), CVector2(70, 35));
    EXPECT_TRUE(v.model->transformed.empty());
    EXPECT_EQ(e->rect.get(), CRect(20, 20, 40, 40));
}

TEST(SelectionHandles, ScaleDragsMapTheSelectionOntoTheNewBox)
{
    HandlesView v;
    TestElement* a = v.model->add(CRect(10, 10, 20, 20));
    TestElement* b = v.model->add(CRect(30, 30, 50, 50));
    v.selection()->select(a, true);
    v.select(b);
    const CVector2 edge = v.handles->handlePosition(5); // x1 edge at 53
    // The box is 10 to 50, so 40 more doubles its width about x = 10: 10 to 20 becomes 10 to 30,
    // and 30 to 50 becomes 50 to 90. The 7 in y is ignored, as this handle moves just the x edge.
    v.drag({edge, CVector2(edge.x + 40, edge.y + 7)});
    expectRect(a->rect.get(), CRect(10, 10, 30, 20));
    expectRect(b->rect.get(), CRect(50, 30, 90, 50));
    // Scale mode stays without rotation.
    v.handles->toggleMode();
    EXPECT_EQ(v.handles->getMode(), 0);
}

} // namespace
