// The view transform (zoom limits, fitting, scrolling, scroll-bar reports and
// the guards against degenerate input) and the default paint interface's
// shapes on the recording canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "../support/GraphicEditorFixture.h"
#include "bitmap/QelBitmap.h"
#include "canvas/PenBrush.h"
#include "canvas/RecordingCanvas.h"
#include "graphic-editor/PaintInterface.h"
#include "graphic-editor/Transform.h"

namespace {

// Remembers every scroll-bar report; the client size is what the test sets.
class BarHost : public QelScrollHost {
public:
    // A negative width leaves both w and h untouched, so the caller keeps whatever it had put in
    // them.
    void getClientSize(int& w, int& h) override
    {
        if (width >= 0) {
            w = width;
            h = height;
        }
    }
    // Keeps the latest report per bar. The value of which indexes a two-entry array, 0 for the
    // horizontal and 1 for the vertical bar, so no other value may come in.
    void setScrollBar(int which, int position, int page, int range) override
    {
        bars[which] = {position, page, range};
        ++reports;
    }
    // The worked numbers in the tests below rest on this 200 x 100 view unless a test sets another
    // size.
    int width = 200;
    int height = 100;
    // Each entry is empty until its bar is first reported, so reading a single element needs a
    // report before it.
    std::vector<int> bars[2];
    int reports = 0;
};

struct Fixture {
    Fixture()
    {
        host = new BarHost();
        transform = new QelStdTransform();
        transform->setHost(host.get());
    }
    // Declared before the transform, so this reference is released after the transform's.
    qel_refptr<BarHost> host;
    qel_refptr<QelStdTransform> transform;
};

// An eps of 0 asks for exact equality. A NaN fails at any eps, because its comparison is false.
void expectNear(const CVector2& v, float x, float y, float eps = 1e-4f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
}

} // namespace

TEST(StdTransform, ZoomIsClampedToItsLimitsAndFittingSnapsToPowersOfTwo)
{
    Fixture f;
    QelStdTransform& t = *f.transform;
    t.setZoom(100.0f);
    EXPECT_FLOAT_EQ(t.getZoom(), 16.0f);
    t.setZoom(0.01f);
    EXPECT_FLOAT_EQ(t.getZoom(), 0.0625f);
    // The 0.5 is a factor: from 0.0625 it would lead to 0.03125, which the lower limit lifts back
    // to 0.0625.
    t.zoomAt(CVector2(5, 5), 0.5f);
    EXPECT_FLOAT_EQ(t.getZoom(), 0.0625f);

    // A range wide enough that the scroll bars keep the offset.
    t.setScrollRange(CRect(-100000, -100000, 100000, 100000));
    // 300 x 150 pixels for a 100 x 50 rectangle need zoom 3.
    f.host->width = 300;
    f.host->height = 150;
    // Hands the new host size to the transform before the fit. For a 200 x 100 view the same
    // rectangle would need zoom 2, and the snapped and the exact fit could not be told apart.
    t.updateViewSize(CIVector2());
    t.setVisibleRect(CRect(0, 0, 100, 50), true);
    // Snapping goes down, from 3 to 2, so the whole rectangle stays visible; 4 would need 400
    // pixels of the 300. At zoom 2 the view shows 150 x 75 units and the offset is (-25, -12.5),
    // which puts (50, 25) at ((50 + 25) * 2, (25 + 12.5) * 2) = (150, 75).
    EXPECT_FLOAT_EQ(t.getZoom(), 2.0f);
    // Centred: the middle of the rectangle sits in the middle of the view.
    expectNear(t.modelToPixel(CVector2(50, 25)), 150, 75);
    t.setVisibleRect(CRect(0, 0, 100, 50), false);
    EXPECT_FLOAT_EQ(t.getZoom(), 3.0f);
    // Snapping may leave the limits: a rectangle needing 0.03 gives 1/64.
    t.setVisibleRect(CRect(0, 0, 10000, 5000), true);
    // 300 / 10000 = 0.03 is just under 1/32, so the next power of two below it is 1/64.
    EXPECT_FLOAT_EQ(t.getZoom(), 0.015625f);

    // Without the kept aspect each axis fits on its own, clamped, at the
    // rectangle's corner.
    t.setKeepAspect(false);
    // The x axis needs 300 / 100 = 3 and keeps it although snapping is asked for; the y axis needs
    // 150 / 1 = 150 and is cut to 16.
    t.setVisibleRect(CRect(10, 20, 110, 21), true);
    expectNear(t.getZoomVector(), 3.0f, 16.0f);
    expectNear(t.getOffset(), 10, 20);
}

TEST(StdTransform, DegenerateRectanglesChangeNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rectangles have a zero side, swapped corners, or an infinite or NaN coordinate. In the
    // last one each corner is finite, but the width of 6e38 is beyond the largest float, about
    // 3.4e38, and becomes infinite.
    const CRect cases[] = {
        CRect(0, 0, 0, 10), CRect(0, 0, 10, 0), CRect(10, 0, 0, 10), CRect(0, 10, 10, 0),
        CRect(0, 0, inf, 10), CRect(-inf, 0, 10, 10), CRect(nan, 0, 10, 10), CRect(0, 0, 10, nan),
        CRect(-3e38f, 0, 3e38f, 10), // the width overflows
    };
    for (bool keepAspect : {true, false}) {
        for (const CRect& r : cases) {
            // A fresh transform for each rectangle, so that one which does change something cannot
            // spoil or hide the result of the next.
            Fixture f;
            f.transform->setKeepAspect(keepAspect);
            f.transform->setZoom(2.0f);
            f.transform->setOffset(CVector2(7, 9));
            f.transform->setVisibleRect(r, true);
            f.transform->zoomToRect(r, false);
            // Compared with a tolerance of 0: the call must leave the values alone, not compute
            // them anew and land close by.
            expectNear(f.transform->getZoomVector(), 2, 2, 0);
            expectNear(f.transform->getOffset(), 7, 9, 0);
        }
    }
}

TEST(StdTransform, ScrollBarsReportTheRangeWithSlackOrResetTheOffset)
{
    Fixture f;
    QelStdTransform& t = *f.transform;
    qel_refptr<guitest::TestModel> model = new guitest::TestModel(); // bounds (0, 0, 256, 256)
    t.attachModel(model.get());
    // Widened by one visible width (200) and height (100) on each side.
    const CRect range = t.getScrollRange();
    expectNear(range.m_min, -200, -100);
    expectNear(range.m_max, 456, 356);
    // Horizontal: total 656 + 30 pixels of slack, page 200, position
    // (656 - 200) / 2 + (100 - 128) = 200.
    EXPECT_EQ(f.host->bars[0], (std::vector<int>{200, 200, 686}));
    // The same sums for the vertical bar: 456 + 30 = 486, page 100, position (456 - 100) / 2 + (50
    // - 128) = 100. The position is also the offset less the start of the range, 0 - (-100).
    EXPECT_EQ(f.host->bars[1], (std::vector<int>{100, 100, 486}));

    // A range narrower than the view with its slack: offset 0, bar (0, 0, 0, 1).
    t.setScrollRange(CRect(0, 0, 150, 1000));
    // Both axes start at 40 to show that they are judged apart: 150 + 30 = 180 fits into 200 and x
    // is reset, while 1000 + 30 does not fit into 100 and y stays.
    t.setOffset(CVector2(40, 40));
    t.updateScrollBars();
    EXPECT_FLOAT_EQ(t.getOffset().x, 0.0f);
    EXPECT_FLOAT_EQ(t.getOffset().y, 40.0f);
    EXPECT_EQ(f.host->bars[0], (std::vector<int>{0, 0, 1}));
    // 171 + 30 > 200: reported again.
    t.setScrollRange(CRect(0, 0, 171, 1000));
    t.updateScrollBars();
    EXPECT_EQ(f.host->bars[0][2], 201);
}

TEST(StdTransform, ScrollBarValuesAreClampedToTheIntRange)
{
    Fixture f;
    f.transform->setScrollRange(CRect(-3e12f, -5, 3e12f, 5));
    // Even at the lowest zoom the range is 6e12 * 0.0625 = 3.75e11 pixels, far more than an int
    // holds. Converting such a float to int without a clamp is undefined behaviour.
    f.transform->setZoom(0.0625f);
    EXPECT_EQ(f.host->bars[0][2], std::numeric_limits<int>::max());
    EXPECT_GE(f.host->bars[0][0], std::numeric_limits<int>::min());
}

TEST(StdTransform, ScrollingMovesTheVisibleEdgeToThePosition)
{
    Fixture f;
    QelStdTransform& t = *f.transform;
    t.setScrollRange(CRect(-100, -50, 500, 500));
    t.setOffset(CVector2(0, 0));
    // A first argument of 0 means no scrolling: the position of 250 is ignored.
    t.scrollX(0.0f, 250.0f);
    EXPECT_FLOAT_EQ(t.getOffset().x, 0.0f);
    t.scrollX(1.0f, 250.0f); // left edge at -100 + 250
    EXPECT_FLOAT_EQ(t.getVisibleRect().m_min.x, 150.0f);
    // The sign of the first argument does not matter, just that it is not 0; the top edge lands at
    // -50 + 10 = -40.
    t.scrollY(-1.0f, 10.0f);
    EXPECT_FLOAT_EQ(t.getVisibleRect().m_min.y, -40.0f);
}

TEST(StdTransform, PixelsAndModelUnitsThroughZoomOffsetAndTheMatrix)
{
    Fixture f;
    QelStdTransform& t = *f.transform;
    t.setZoomVector(CVector2(2, 4));
    t.setOffset(CVector2(10, 20));
    // The offset is taken off before the zoom is applied: (15 - 10) * 2 = 10 and (25 - 20) * 4 =
    // 20.
    expectNear(t.modelToPixel(CVector2(15, 25)), 10, 20);
    expectNear(t.pixelToModel(CVector2(10, 20)), 15, 25);
    expectNear(t.getPixelSize(), 0.5f, 0.25f);

    CMatrix m;
    m.RotateAroundPoint(CVector3(1, 1, 0), 30.0f, 2);
    t.pushMultMatrix(m);
    const CVector2 p(3, -2);
    // With a rotation and unequal zooms on the two axes, the round trip works out just when the
    // way back undoes the steps in reverse order.
    expectNear(t.pixelToModel(t.modelToPixel(p)), p.x, p.y);
    EXPECT_EQ(t.popMatrix(), 0);

    // A singular matrix (scaling x by 0) has no inverse: no NaN comes out.
    CMatrix flat;
    flat.set(0, 0, 0.0f);
    flat.set(0, 3, 5.0f);
    t.pushMultMatrix(flat);
    // No single model point belongs to this pixel, so the test asks for finite numbers and leaves
    // their values open.
    const CVector2 back = t.pixelToModel(CVector2(100, 100));
    EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y));
    t.popMatrix();
    EXPECT_EQ(t.popMatrix(), 0); // not below the first entry
}

TEST(StdTransform, PixelsPerUnitCapsTinyPixels)
{
    Fixture f;
    // Raised first, so that the usual upper limit of 16 cannot cut the zoom before the cap under
    // test is reached.
    f.transform->setMaxZoom(1e7f);
    f.transform->setZoomVector(CVector2(1e6f, 4));
    const CVector2 ppu = f.transform->getPixelsPerUnit();
    // A pixel here is 1e-6 units wide but counts as no smaller than 1e-5, which gives 1 / 1e-5 =
    // 100000. The y axis stays well below the cap and passes through as 4.
    EXPECT_FLOAT_EQ(ppu.x, 100000.0f);
    EXPECT_FLOAT_EQ(ppu.y, 4.0f);
}

TEST(StdTransform, DrawBitmapDrawsTheVisiblePartOfATile)
{
    Fixture f;
    testsupport::RecordingCanvas canvas(200, 100);
    qel_refptr<CQelBitmap> bitmap = canvas.CreateCBitmap();
    ASSERT_TRUE(bitmap);
    bitmap->setSize(64, 32, 0);
    QelStdTransform& t = *f.transform;
    t.updateViewSize(CIVector2());
    t.setOffset(CVector2(40, 0)); // visible x from 40 to 240
    // Scale 2: the tile (1, 0) covers x 32 .. 64 and y 0 .. 16 in model units.
    t.drawBitmap(1, 0, &canvas, bitmap.get(), 2.0f, 0);
    const auto draws = canvas.journal().outer(testsupport::Record::Stretch);
    ASSERT_EQ(draws.size(), 1u);
    // The tile is cut at the visible edge x 40. On screen it runs from 0 to 64 - 40 = 24, and in
    // the bitmap from (40 - 32) * 2 = 16 to its full width of 64.
    EXPECT_FLOAT_EQ(draws[0].destination.m_min.x, 0.0f);
    EXPECT_FLOAT_EQ(draws[0].destination.m_max.x, 24.0f);
    EXPECT_FLOAT_EQ(draws[0].source.m_min.x, 16.0f);
    EXPECT_FLOAT_EQ(draws[0].source.m_max.x, 64.0f);
    EXPECT_FLOAT_EQ(draws[0].source.m_max.y, 32.0f);
    canvas.clearJournal();
    t.drawBitmap(0, 0, &canvas, bitmap.get(), 2.0f, 0); // x 0 .. 32: out of sight
    // A null bitmap is skipped without a draw.
    t.drawBitmap(0, 0, &canvas, nullptr, 2.0f, 0);
    EXPECT_TRUE(canvas.journal().empty());
}

// ---------------------------------------------------------------------------
namespace {

// The recording canvas with every line noted as "line x0 y0 x1 y1 r g b" in
// the pen's colour, and fixed text metrics.
class LineCanvas : public testsupport::RecordingCanvas {
public:
    LineCanvas() : RecordingCanvas(200, 100) {}
    // Reads the pen's colour during the call, because the paint interface sets the pen back to
    // black once the line is drawn.
    void Line(float x1, float y1, float x2, float y2) override
    {
        const CVector3 c = Pen()->getColor();
        char text[160];
        std::snprintf(text, sizeof text, "line %g %g %g %g %g %g %g", x1, y1, x2, y2, c.x, c.y, c.z);
        journal().note(text);
    }
    // Fixed sizes, whatever the text, make the aligned positions in the text test exact.
    float TextWidth(const CQelString&) override { return 30.0f; }
    float TextHeight() override { return 12.0f; }
    std::vector<std::string> notes() const
    {
        std::vector<std::string> out;
        for (const auto& r : journal().records)
            if (r.kind == testsupport::Record::Note && r.depth == 0)
                out.push_back(r.text);
        return out;
    }
};

// Canvas and transform are set before a test draws. With zoom 2 and no offset, pixels are twice
// the model units: (1, 2) becomes (2, 4).
struct PaintFixture {
    PaintFixture()
    {
        canvas = new LineCanvas();
        transform = new QelStdTransform();
        transform->setZoom(2.0f);
        paint = new QelDefaultPaintInterface();
        paint->setCanvas(canvas.get());
        paint->setTransform(transform.get());
    }
    qel_refptr<LineCanvas> canvas;
    qel_refptr<QelStdTransform> transform;
    qel_refptr<QelDefaultPaintInterface> paint;
};

} // namespace

TEST(DefaultPaintInterface, LineColoursByStyleAndFlags)
{
    // Style 7 appears with and without the flag: green without it, white with it.
    struct Case {
        int style;
        int flags;
        const char* colour;
    } cases[] = {
        {0, 0, "0 0 1"}, {1, 0, "0 0 1"}, {2, 0, "0.8 0.8 0.8"}, {3, 0, "0 0 1"},
        {4, 0, "0 1 0"}, {5, 1, "0 0 1"}, {7, 0, "0 1 0"},       {7, 1, "1 1 1"},
    };
    for (const Case& c : cases) {
        PaintFixture f;
        f.paint->drawLine(CVector2(1, 2), CVector2(3, 4), c.style, c.flags);
        ASSERT_EQ(f.canvas->notes().size(), 1u);
        EXPECT_EQ(f.canvas->notes()[0], std::string("line 2 4 6 8 ") + c.colour) << c.style << "/" << c.flags;
        EXPECT_EQ(f.canvas->Pen()->getColor().z, 0.0f); // reset to black afterwards
    }
}

TEST(DefaultPaintInterface, RectanglesAndHandlesByStyle)
{
    using testsupport::Record;
    {
        PaintFixture f;
        f.paint->drawRect(CVector2(1, 1), CVector2(5, 6), 0, 0);
        const auto rects = f.canvas->journal().outer(Record::Rectangle);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_FLOAT_EQ(rects[0].destination.m_max.y, 12.0f);
        EXPECT_EQ(rects[0].pen, CVector4(0, 0, 0, 1));
        EXPECT_EQ(rects[0].brush, CVector4(1, 1, 1, 1));
    }
    {
        PaintFixture f;
        f.paint->drawRect(CVector2(1, 1), CVector2(5, 6), 2, 0);
        const auto lines = f.canvas->journal().outer(Record::RectangleLine);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].pen, CVector4(0, 1, 1, 1));
        // An outline is drawn with a fully transparent brush. Pen and brush belong to the canvas
        // and serve later draws too, so the pen mode and the brush's alpha must be back at 0 and 1
        // afterwards.
        EXPECT_EQ(lines[0].brush.w, 0.0f);
        EXPECT_EQ(f.canvas->Pen()->getPenMode(), 0);
        EXPECT_EQ(f.canvas->Brush()->getAlpha(), 1.0f);
    }
    {
        PaintFixture f; // styles above the known ones and bit 0 draw nothing
        f.paint->drawRect(CVector2(1, 1), CVector2(5, 6), 6, 0);
        f.paint->drawRect(CVector2(1, 1), CVector2(5, 6), 0, 1);
        f.paint->drawHandle(CVector2(1, 1), 7, 0);
        f.paint->drawHandle(CVector2(1, 1), 0, 1);
        f.paint->drawPolygon(Array<CVector2>(3), 0, 1);
        EXPECT_TRUE(f.canvas->journal().empty());
    }
    {
        PaintFixture f;
        f.paint->drawHandle(CVector2(10, 10), 2, 0);
        const auto rects = f.canvas->journal().outer(Record::Rectangle);
        ASSERT_EQ(rects.size(), 1u);
        // The centre (10, 10) lies at pixel (20, 20) and the handle reaches 4 pixels to each side.
        EXPECT_EQ(rects[0].destination.m_min, CVector2(16, 16));
        EXPECT_EQ(rects[0].destination.m_max, CVector2(24, 24));
        EXPECT_EQ(rects[0].brush, CVector4(1, 0, 0, 1));
    }
    {
        PaintFixture f; // the horizontal arrow: five red lines from its tips
        f.paint->drawHandle(CVector2(10, 10), 4, 0);
        const auto notes = f.canvas->notes();
        ASSERT_EQ(notes.size(), 5u);
        EXPECT_EQ(notes[0], "line 16 20 24 20 1 0 0");
        // The last stroke starts at the right tip and goes 3 pixels back and 3 pixels towards
        // smaller y, one barb of the arrow head.
        EXPECT_EQ(notes[4], "line 24 20 21 17 1 0 0");
    }
}

TEST(DefaultPaintInterface, TextAlignmentsAndHandleHits)
{
    using testsupport::Record;
    PaintFixture f;
    for (int alignment : {0, 1, 2, 3})
        f.paint->drawText(CVector2(10, 10), CQelString(u"ab"), alignment, 0);
    const auto texts = f.canvas->journal().outer(Record::Text);
    // Four calls give three texts: alignment 3 draws nothing. The anchor is pixel (20, 20);
    // alignment 1 moves it left by the text width, 20 - 30 = -10, and alignment 2 takes off the
    // height, 20 - 12 = 8.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].points[0], CVector2(20, 20));
    EXPECT_EQ(texts[1].points[0], CVector2(-10, 20));
    EXPECT_EQ(texts[2].points[0], CVector2(20, 8));
    EXPECT_EQ(texts[0].colour.x, 0.0f);

    // Zoom 2: a pixel is half a unit, 4 pixels are 2 units.
    EXPECT_TRUE(f.paint->hitHandle(CVector2(12, 8), CVector2(10, 10), 0, 0));
    EXPECT_FALSE(f.paint->hitHandle(CVector2(12.01f, 10), CVector2(10, 10), 0, 0));
    EXPECT_FALSE(f.paint->hitHandle(CVector2(10, 7.99f), CVector2(10, 10), 0, 0));
}
