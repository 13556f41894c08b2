// The base drawing operations, observed through the primitives they hand to
// a recording back end.
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/CanvasDraw.h"
#include "canvas/PenBrush.h"
#include "canvas/RecordingCanvas.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"

using namespace testsupport;

namespace {

// A failure is reported at the lines in this helper, not at the caller's, so compare the printed
// values to find the point concerned.
void expectPoint(const CVector2& got, float x, float y, float eps = 1e-3f)
{
    EXPECT_NEAR(got.x, x, eps);
    EXPECT_NEAR(got.y, y, eps);
}

// The array gets its full size first and is then filled by index; an empty list gives an empty
// array.
Array<CVector2> points(std::initializer_list<CVector2> list)
{
    Array<CVector2> a(static_cast<int>(list.size()));
    int i = 0;
    for (const CVector2& p : list)
        a[i++] = p;
    return a;
}

TEST(CanvasDraw, CirclesUseEightToAHundredSegments)
{
    struct Case { float r; int segments; };
    // The expected counts fit r / 10 held between 8 and 100: 5 and 50 fall below and give 8, 250
    // gives 25, 5000 would give 500 and stops at 100.
    for (const Case& c : {Case{50, 8}, Case{5, 8}, Case{250, 25}, Case{5000, 100}}) {
        RecordingCanvas canvas;
        canvas.CircleLine(0, 0, c.r, di_normal());
        // The outline hands over one fill per segment, whereas the disc below is a single
        // primitive with one point per segment.
        EXPECT_EQ(canvas.count(Record::Fill), c.segments) << c.r;
        canvas.clearJournal();
        canvas.CircleFill(0, 0, c.r, di_normal());
        ASSERT_EQ(canvas.primitives().size(), 1u);
        EXPECT_EQ(static_cast<int>(canvas.primitives()[0].points.size()), c.segments);
        EXPECT_EQ(canvas.primitives()[0].mode, 0);
    }
    // The outline closes where it started.
    RecordingCanvas canvas;
    // A thin pen gives plain quads without joint pieces, so the last fill is the last segment.
    canvas.Pen()->setWidth(1);
    canvas.CircleLine(10, 20, 50, di_normal());
    const std::vector<Record> fills = canvas.fills();
    // Corners 1 and 2 lie on either side of the segment's end, so their midpoint is the end of the
    // centre line: (10 + 50, 20).
    const CVector2 end = (fills.back().points[1] + fills.back().points[2]) * 0.5f;
    expectPoint(end, 60, 20, 1e-3f);
}

TEST(CanvasDraw, ThickLinesMiterARightAngleAndBevelASharpTurn)
{
    RecordingCanvas canvas;
    canvas.Pen()->setWidth(10);
    canvas.Pen()->setPenJoint(0);
    canvas.PolyLine(points({{0, 0}, {100, 0}, {100, 100}}), false);
    // With half the width being 5, the first segment's outer edge runs along y = -5 and the
    // second's along x = 105. They meet at (105, -5), the third point of the miter.
    std::vector<Record> fills = canvas.fills();
    ASSERT_EQ(fills.size(), 3u); // segment, miter, segment
    const std::vector<CVector2>& miter = fills[1].points;
    ASSERT_EQ(miter.size(), 4u);
    EXPECT_EQ(fills[1].mode, 3);
    expectPoint(miter[0], 100, 0);
    expectPoint(miter[1], 100, -5);
    expectPoint(miter[2], 105, -5); // the outer corner
    expectPoint(miter[3], 105, 0);

    canvas.clearJournal();
    // The second segment heads off at 150 degrees from the first, so the line turns back on itself
    // and a miter would reach far beyond the vertex.
    const float a = 150.0f * 3.14159265f / 180.0f;
    canvas.PolyLine(points({{0, 0}, {100, 0}, {100 + 100 * std::cos(a), 100 * std::sin(a)}}), false);
    fills = canvas.fills();
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[1].points.size(), 3u); // above the miter limit of 120 degrees: a bevel
    // The bevel, like the miter, starts at the shared vertex; the outer corner is the point it
    // does without.
    expectPoint(fills[1].points[0], 100, 0);
}

TEST(CanvasDraw, ThinLinesAndDegenerateSegments)
{
    RecordingCanvas canvas;
    canvas.PolyLine(points({{0, 0}, {10, 0}, {10, 10}}), false);
    EXPECT_EQ(canvas.count(Record::Fill), 2); // width 1: plain quads
    canvas.clearJournal();
    // Two equal points give a segment without a direction, so there is nothing to offset and no
    // quad.
    canvas.PolyLine(points({{3, 3}, {3, 3}}), false);
    EXPECT_TRUE(canvas.primitives().empty());
    // Closing an empty line must not reach for a last vertex to join to the first.
    canvas.PolyLine(Array<CVector2>(), true);
    EXPECT_TRUE(canvas.primitives().empty());
    // A thin diagonal keeps its horizontal cross-section.
    canvas.PolyLine(points({{0, 0}, {10, 10}}), false);
    // Index 0 is the diagonal, because the two calls since the journal was cleared recorded
    // nothing.
    const std::vector<CVector2> q = canvas.primitives()[0].points;
    // Corners 0 and 3 are the two at the start of the line. They lie 0.7071 apart, where a quad
    // offset at right angles to the line would have them a full width of 1 apart.
    EXPECT_NEAR((q[0] - q[3]).length(), 2 * 0.5f * 0.70710677f, 1e-4);
}

TEST(CanvasDraw, ClosedSquareWithBevelsHasNoEnds)
{
    RecordingCanvas canvas;
    canvas.Pen()->setWidth(4);
    canvas.Pen()->setPenJoint(2);
    // Closing adds the segment from the last vertex to the first: four segments and a joint at
    // each of the four vertices, against three and two for the open line.
    canvas.PolyLine(points({{0, 0}, {50, 0}, {50, 50}, {0, 50}}), true);
    int quads = 0, triangles = 0;
    for (const Record& p : canvas.fills()) {
        // The comparison adds 1 or 0, so the loop counts both shapes in a single pass.
        quads += p.points.size() == 4;
        triangles += p.points.size() == 3;
        if (p.points.size() == 4) {
            // Segment corners are the vertices moved sideways only.
            const float along = std::fabs(p.points[0].x - p.points[3].x) < 1e-4f ? p.points[0].x : p.points[0].y;
            // The coordinate along the segment must be a multiple of 50. A square end would shift
            // a start from 0 to -2: 98 modulo 50 is 48, which fails. Adding 100 keeps fmod's
            // operand positive, and the second test accepts a value just short of a multiple, such
            // as 49.9999.
            EXPECT_TRUE(std::fabs(std::fmod(along + 100.0f, 50.0f)) < 1e-3f || std::fabs(std::fmod(along + 100.0f, 50.0f) - 50.0f) < 1e-3f);
        }
    }
    EXPECT_EQ(quads, 4);
    EXPECT_EQ(triangles, 4);
}

TEST(CanvasDraw, OpenLineEndsFollowTheJoint)
{
    RecordingCanvas canvas;
    canvas.Pen()->setWidth(10);
    canvas.Pen()->setPenJoint(2);
    canvas.PolyLine(points({{0, 0}, {100, 0}}), false);
    ASSERT_EQ(canvas.fills().size(), 1u);
    const std::vector<CVector2> q = canvas.fills()[0].points;
    expectPoint(q[0], -5, -5); // square ends reach half the width beyond both points
    expectPoint(q[1], 105, -5);

    canvas.clearJournal();
    // The pen keeps its settings between calls, so the width of 10 still applies and only the
    // joint changes.
    canvas.Pen()->setPenJoint(1);
    canvas.PolyLine(points({{0, 0}, {100, 0}}), false);
    const std::vector<Record> fills = canvas.fills();
    ASSERT_EQ(fills.size(), 3u); // two half discs and the segment
    EXPECT_EQ(fills[0].mode, 3);
    // The discs are handed over before the segment, the one at the far end first.
    expectPoint(fills[0].points[0], 100, 0); // the end's disc is centred on the end
}

TEST(CanvasDraw, ArcsRectanglesAndEllipses)
{
    RecordingCanvas canvas;
    // The two vectors are the arc's half axes from the centre: it starts at (10 + 50, 10) and
    // stops at (10, 10 + 50). The centre itself is the first point.
    canvas.ArcFill(CVector2(10, 10), CVector2(50, 0), CVector2(0, 50), 0, di_normal());
    ASSERT_EQ(canvas.primitives().size(), 1u);
    EXPECT_EQ(canvas.primitives()[0].mode, 2);
    const std::vector<CVector2> arc = canvas.primitives()[0].points;
    EXPECT_EQ(arc.size(), 31u); // n = 30 segments + 1
    expectPoint(arc.front(), 10, 10);
    expectPoint(arc[1], 60, 10);
    expectPoint(arc.back(), 10, 60);

    canvas.clearJournal();
    canvas.Pen()->setWidth(5);
    canvas.Rectangle(0, 0, 20, 10, di_normal());
    // The inner area comes first, so index 0 is the inset rectangle and the outline follows it.
    ASSERT_GE(canvas.primitives().size(), 5u);
    // Half of 5 is 2.5 and is cut to 2, which puts the opposite corner at (20 - 2, 10 - 2).
    expectPoint(canvas.primitives()[0].points[0], 2, 2); // inset by trunc(5 / 2)
    expectPoint(canvas.primitives()[0].points[2], 18, 8);

    canvas.clearJournal();
    canvas.EllipseFillRotate(-20, -5, 20, 5, 90, di_normal());
    expectPoint(canvas.primitives()[0].points[0], 0, 20, 1e-3f); // (20, 0) turned by 90 degrees
    EXPECT_EQ(canvas.primitives()[0].points.size(), 12u); // 40 / 10 x 3
}

TEST(CanvasDraw, FrameRectSnapsToPixels)
{
    RecordingCanvas canvas;
    canvas.setSnap(true);
    // Canvas and pixel size are equal here, so snapping rounds to whole units: 10.2 and 10.4 both
    // become 10.
    canvas.FrameRect(10.2f, 5.0f, 10.4f, 6.0f, di_normal());
    const std::vector<CVector2> q = canvas.primitives()[0].points;
    expectPoint(q[0], 10, 5);
    expectPoint(q[2], 10, 6); // one unit tall; the thin width snaps together

    // Two logical units per pixel: a one-unit rectangle that would vanish
    // keeps one unit.
    RecordingCanvas coarse;
    // 960 x 720 logical units on 480 x 360 pixels put the grid lines at even coordinates. 9.6 / 2
    // = 4.8 and 10.7 / 2 = 5.35 both round to 5, so both edges land on 10, and the right one is
    // then moved to 11.
    coarse.setPixelSize(CIVector2(480, 360));
    coarse.setSnap(true);
    coarse.FrameRect(9.6f, 0, 10.7f, 4, di_normal());
    expectPoint(coarse.primitives()[0].points[0], 10, 0);
    expectPoint(coarse.primitives()[0].points[2], 11, 4);
}

TEST(CanvasDraw, BezierRunsFromTheFirstToTheLastPoint)
{
    RecordingCanvas canvas;
    canvas.Bezier(CVector2(0, 0), CVector2(0, 100), CVector2(100, 100), CVector2(100, 0));
    const std::vector<Record> fills = canvas.fills();
    ASSERT_GT(fills.size(), 4u);
    // Corners 0 and 3 straddle the start of the first quad, corners 1 and 2 the end of the last,
    // so the midpoints give the curve's true ends whatever the pen width.
    expectPoint((fills.front().points[0] + fills.front().points[3]) * 0.5f, 0, 0);
    expectPoint((fills.back().points[1] + fills.back().points[2]) * 0.5f, 100, 0);
}

TEST(CanvasDraw, StrokesStampAtTheSpacing)
{
    RecordingCanvas canvas;
    TBrushStamp brush;
    brush.shape = 1;
    brush.width = brush.height = 2;
    brush.spacing = 4;
    // The state carries the position and the distance since the last stamp from one call to the
    // next, so the whole stroke has to use the same object.
    TStrokeState state;
    canvas.beginStroke(CVector2(0, 0), 0, brush, state);
    canvas.strokeTo(CVector2(10, 0), 1, brush, state);
    const std::vector<Record> fills = canvas.fills();
    // One stamp comes from beginStroke at 0 and two from strokeTo at 4 and 8. The remaining 10 - 8
    // = 2 units are carried over.
    ASSERT_EQ(fills.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((fills[i].points[0].x + fills[i].points[2].x) / 2, 4.0f * i, 1e-4);
    EXPECT_NEAR(state.carried, 2.0f, 1e-5);
    canvas.clearJournal();
    canvas.strokeTo(CVector2(11, 0), 1, brush, state); // 1 more: carried 3, no stamp
    EXPECT_TRUE(canvas.primitives().empty());
    canvas.strokeTo(CVector2(12, 0), 1, brush, state); // exactly the spacing: still carried
    EXPECT_TRUE(canvas.primitives().empty());
    // The carried distance is now 5, more than the spacing of 4. The stamp goes where the spacing
    // was reached, at 8 + 4 = 12, not at the pointer's position of 13.
    canvas.strokeTo(CVector2(13, 0), 1, brush, state); // the next stamp at 12
    ASSERT_EQ(canvas.count(Record::Fill), 1);
    EXPECT_NEAR((canvas.primitives()[0].points[0].x + canvas.primitives()[0].points[2].x) / 2, 12.0f, 1e-4);

    // A spacing of zero must not loop forever.
    brush.spacing = 0;
    // The stroke stands at 13, so the next move covers 37 units and still has to give exactly one
    // stamp.
    canvas.clearJournal();
    canvas.strokeTo(CVector2(50, 0), 1, brush, state);
    EXPECT_EQ(canvas.count(Record::Fill), 1);
}

TEST(CanvasDraw, StampShapesAndScatter)
{
    RecordingCanvas canvas;
    TBrushStamp brush;
    brush.width = 10;
    brush.height = 4;
    // Height 4 differs from width 10 so that the axes can be told apart: the points reach 5 up and
    // down, not 2.
    brush.shape = 7;
    canvas.drawBrushStamp(CVector2(0, 0), 0, brush);
    ASSERT_EQ(canvas.primitives().size(), 1u);
    expectPoint(canvas.primitives()[0].points[0], 0, -5); // the width serves both axes
    expectPoint(canvas.primitives()[0].points[1], 5, 5);

    canvas.clearJournal();
    brush.shape = 12; // no standard brushes on this back end: nothing
    canvas.drawBrushStamp(CVector2(0, 0), 0, brush);
    brush.shape = 22;
    // Both shapes are drawn before the one check, so a primitive from either would fail it.
    canvas.drawBrushStamp(CVector2(0, 0), 0, brush);
    EXPECT_TRUE(canvas.primitives().empty());

    CBinBitmap picture;
    picture.setSize(8, 8, 3);
    brush.shape = 21;
    brush.bitmap = &picture;
    brush.source = CRect(0, 0, 4, 4);
    canvas.drawBrushStamp(CVector2(100, 100), 0, brush);
    ASSERT_EQ(canvas.count(Record::Stretch), 1);
    // The 10 x 4 stamp is centred on (100, 100): 100 - 5 to 100 + 5 across and 100 - 2 to 100 + 2
    // down. The 4 x 4 source is stretched to fill it.
    EXPECT_EQ(canvas.primitives()[0].destination, CRect(95, 98, 105, 102));
    EXPECT_EQ(canvas.primitives()[0].source, CRect(0, 0, 4, 4));

    // Scattered stamps stay within half the stamp size times the scatter.
    canvas.clearJournal();
    brush.shape = 1;
    brush.scatterCount = 5;
    brush.scatterX = brush.scatterY = 1;
    // Scattering belongs to stampBrush; drawBrushStamp, used above, places a single stamp at the
    // given point.
    canvas.stampBrush(CVector2(40, 40), 0, brush);
    ASSERT_EQ(canvas.count(Record::Fill), 5);
    for (const Record& p : canvas.primitives()) {
        const CVector2 c = (p.points[0] + p.points[2]) * 0.5f;
        // The bounds are half of the width 10 and half of the height 4, times a scatter of 1. Only
        // the limits are checked, not the positions.
        EXPECT_LE(std::fabs(c.x - 40), 5.0f);
        EXPECT_LE(std::fabs(c.y - 40), 2.0f);
    }
}

TEST(CanvasDraw, BitmapsRepeatAndRotate)
{
    RecordingCanvas canvas;
    CBinBitmap tile;
    tile.setSize(32, 32, 1);
    canvas.DrawRepeat(0, 0, 100, 50, &tile, di_normal());
    // 100 units take three whole tiles and a rest of 4, 50 units one whole tile and a rest of 18:
    // four columns by two rows, recorded row by row.
    ASSERT_EQ(canvas.count(Record::Segment), 8);
    EXPECT_EQ(canvas.primitives()[3].destination, CRect(96, 0, 100, 32)); // last column 4 wide
    EXPECT_EQ(canvas.primitives()[7].destination, CRect(96, 32, 100, 50)); // second row 18 tall
    // The edge tiles are cropped, not squeezed: the source shrinks to the same 4 x 18 as the
    // destination.
    EXPECT_EQ(canvas.primitives()[7].source, CRect(0, 0, 4, 18));
    canvas.clearJournal();
    canvas.DrawRepeat(0, 0, 0, 50, &tile, di_normal());
    CBinBitmap empty;
    // A bitmap that was given no size offers no step to advance by, so the repeat has to stop
    // before it starts.
    canvas.DrawRepeat(0, 0, 10, 10, &empty, di_normal());
    EXPECT_TRUE(canvas.primitives().empty());

    canvas.Draw(5, 6, &tile, di_normal());
    EXPECT_EQ(canvas.primitives()[0].destination, CRect(5, 6, 37, 38));

    canvas.clearJournal();
    canvas.DrawRotateSimple(CRect(10, 20, 42, 52), CVector2(26, 36), 0, CRect(0, 0, 16, 32), &tile, di_normal());
    ASSERT_EQ(canvas.count(Record::Rotate), 1);
    const Record r = canvas.primitives()[0];
    // The record holds one corner and the two edge vectors leaving it, not three corners: (32, 0)
    // is the width and (0, 32) the height.
    expectPoint(r.points[0], 10, 20);
    expectPoint(r.points[1], 32, 0);
    expectPoint(r.points[2], 0, 32);
    // The source is 16 wide in a bitmap of 32, so the texture runs over 0.5 across and over the
    // full 1 down.
    EXPECT_EQ(r.texture.m_value[1], CVector4(0.5f, 0, 0, 0));
    EXPECT_EQ(r.texture.m_value[2], CVector4(0, 1, 0, 0));

    canvas.clearJournal();
    canvas.DrawRotateSimple(CRect(10, 20, 42, 52), CVector2(26, 36), 90, CRect(0, 0, 32, 32), &tile, di_normal());
    // The corner lies at (-16, -16) from the pivot; a turn of 90 degrees makes that (16, -16),
    // hence (26 + 16, 36 - 16).
    expectPoint(canvas.primitives()[0].points[0], 42, 20); // the pivot stays, the corner turns around it
}

TEST(CanvasDraw, DrawInfoPresetsAndValueRects)
{
    // The preset is one shared object, returned by reference, so equal addresses are expected and
    // not merely equal values.
    EXPECT_EQ(&di_normal(), &di_normal());
    EXPECT_EQ(di_add().blendingmode, 3);
    EXPECT_TRUE(di_add(0.5f).mulcolorwithalpha);
    EXPECT_TRUE(di_alpha_combine(0.5f).mulalphawithalpha);
    EXPECT_EQ(di_alpha_test_less().alpha, 1.0f);
    // Passing a colour changes the default alpha, and in opposite directions: from 1 to 0.5 for
    // less, from 0.5 to 1 for greater.
    EXPECT_EQ(di_alpha_test_less(CVector3(1, 0, 0)).alpha, 0.5f);
    EXPECT_EQ(di_alpha_test_greater().alpha, 0.5f);
    EXPECT_EQ(di_alpha_test_greater(CVector3(1, 0, 0)).alpha, 1.0f);
    EXPECT_EQ(di_alpha_test_greater(CVector3(1, 0, 0)).alphatest, 1);
    const DrawInfo d;
    EXPECT_EQ(d.move, CVector2(16, 16));
    EXPECT_TRUE(d.filter);

    const CValueRect r(CIntBox(0, 0, 0, 1, 1, 1), CIntBox(0, 0, 0, 2, 2, 2));
    EXPECT_EQ(r.m_value[0], CVector4(0, 0, 0, 0));
    EXPECT_EQ(r.m_value[7], CVector4(0.5f, 0.5f, 0.5f, 0));
    // The bits of the index choose the far side for each axis: 1 for x, 2 for y, 4 for z. Index 5
    // is therefore far in x and z and near in y; far is 1 / 2 = 0.5.
    EXPECT_EQ(r.m_value[5], CVector4(0.5f, 0, 0.5f, 0));
    // The vertical coordinate is flipped: 64 / 256 = 0.25 across, but 1 - 0.25 = 0.75 down.
    EXPECT_EQ(bitmapCoordinate(CVector2(64, 64), CVector2(256, 256)), CVector2(0.25f, 0.75f));

    CValueRect turned(CVector3(1, 1, 0), CVector3(3, 3, 0));
    turned.rotateZ(90, CVector3(2, 2, 0));
    EXPECT_NEAR(turned.m_value[0].x, 3, 1e-5); // (1, 1) about (2, 2) -> (3, 1)
    EXPECT_NEAR(turned.m_value[0].y, 1, 1e-5);

    // An output: the constructor below fills it in, so it can be checked only afterwards.
    CIVector3 repeat;
    const CValueRect mapped(CIntBox(0, 0, 0, 4, 4, 4), CIntBox(0, 0, 0, 8, 8, 8), CVector3(2, 2, 2), CVector3(0, 0, 0),
                            CBox(), 0, 0, 0, repeat, 1.0f);
    EXPECT_EQ(repeat, CIVector3(2, 2, 2));
    EXPECT_EQ(mapped.m_value[7], CVector4(1, 1, 1, 0));
}

TEST(CanvasDraw, OutlineBuilders)
{
    const CMatrix identity;
    Array<CVector2> list;
    // A radius this small counts as none, which leaves the four plain corners.
    makeRoundRectOutline(list, 0, 0, 100, 50, 0.005f, 10, identity);
    EXPECT_EQ(list.size(), 4);
    expectPoint(list[0], 100, 50);
    // The builder replaces what the list held; otherwise the four earlier points would still be
    // counted.
    makeRoundRectOutline(list, 0, 0, 100, 50, 10, 10, identity);
    // K = 20, N / 10 = 2 -> q = 60 -> 60 points of arcs + 4
    EXPECT_EQ(list.size(), 64);
    expectPoint(list[0], 100, 40);
    // Each corner has 16 points, so index 15 ends the first arc: a quarter turn about (90, 40)
    // from (100, 40) to (90, 50).
    expectPoint(list[15], 90, 50);

    makeEllipseOutline(list, 0, 0, 100, 40, 0, 360, false, identity);
    EXPECT_EQ(list.size(), 30);
    expectPoint(list[0], 100, 20);
    makeEllipseOutline(list, 0, 0, 100, 40, 0, 90, true, identity);
    // The partial arc has 31 points including both ends, and the centre is appended last to close
    // the wedge.
    EXPECT_EQ(list.size(), 32);
    expectPoint(list[30], 50, 40);
    expectPoint(list[31], 50, 20);

    CMatrix move;
    move.Translation(5, 6, 0);
    // Moves the points in place: the centre (50, 20) becomes (55, 26).
    transformOutline(list, move);
    expectPoint(list[31], 55, 26);
}

TEST(CanvasDraw, FillWritesTheWholeSoftwareSurface)
{
    // Declared before the canvas, which is handed the raw pointer, so the bytes outlive it.
    std::vector<uint8_t> pixels(3 * 2 * 4, 0);
    CBinCanvas canvas(nullptr);
    canvas.setSurface(pixels.data(), 3, 2, 12, 32, 4);
    canvas.fill(CVector4(1, 0.5f, 0, 1));
    // Bytes 20 to 23 are the last pixel of the second row, so they show that the fill reached the
    // end. They are stored as blue, green, red, alpha, and 0.5 * 255 = 127.5 is rounded up to 128.
    EXPECT_EQ(pixels[20], 0);
    EXPECT_EQ(pixels[21], 128);
    EXPECT_EQ(pixels[22], 255);
    EXPECT_EQ(pixels[23], 255);
    RecordingCanvas noSurface;
    noSurface.fill(CVector4(1, 1, 1, 1)); // the base has no surface: nothing happens
}

} // namespace
