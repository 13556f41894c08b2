// Graphic objects: the 2D shapes of dynamic materials painted in their own
// frame onto a recording canvas (rectangles, ellipses, arcs and pies,
// polylines, polygons, references), the point list, and the players' wire
// boxes with their camera-side grids, face diagonals and list repair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "canvas/RecordingCanvas.h"
#include "html/RecordingHtml.h"
#include "graphic/ClientGraphicObject.h"
#include "graphic/LocalSimpleGraphicObject.h"
#include "player/LocalPlayer.h"
#include "scenegraph/Camera.h"
#include "support/ManagerFixture.h"

using namespace QelGame;
using testsupport::Record;

namespace {

// The returned holder owns the object. In a call such as shape(42)->paint(&canvas) it lasts only
// to the end of the statement, so an object that is needed later must be kept in a variable or by
// another object that refers to it.
qel_refptr<LocalSimpleGraphicObject> shape(int kind, const CRect& rect = CRect(0, 0, 4, 2))
{
    qel_refptr<LocalSimpleGraphicObject> o(new LocalSimpleGraphicObject(kind));
    o->setRect(rect);
    return o;
}

// Compares each axis by itself with an absolute tolerance of 1e-3. A mismatch is reported but does
// not stop the test, so check the size of a point list before indexing into it.
void expectNear(const CVector2& a, const CVector2& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

struct Shapes : ::testing::Test {
    // The fills that carry the shape itself (mode 0 or 1, not the pen's
    // thick outline strokes).
    std::vector<Record> shapeFills()
    {
        // The records are copied out, so the result stays valid after the journal is cleared.
        std::vector<Record> out;
        for (const Record& r : canvas.fills())
            if (r.mode == 0 || r.mode == 1)
                out.push_back(r);
        return out;
    }
    testsupport::RecordingCanvas canvas{128, 128};
};

TEST_F(Shapes, RectanglesFillInTheirFrameAndOnlyKindTwoIsOutlined)
{
    for (int kind : {LocalSimpleGraphicObject::kRectangle, LocalSimpleGraphicObject::kRectangleFill}) {
        SCOPED_TRACE(kind);
        // Both kinds paint onto the same canvas, so without clearing, fills[0] in the second round
        // would still be the first round's rectangle.
        canvas.clearJournal();
        qel_refptr<LocalSimpleGraphicObject> r = shape(kind);
        r->setPosition(CVector2(10, 20));
        r->setScale(CVector2(2, 3));
        r->setBrushColor(CVector4(1, 0, 0, 0.5f));
        r->paint(&canvas);
        std::vector<Record> fills = canvas.fills();
        ASSERT_FALSE(fills.empty());
        const Record& fill = fills[0];
        EXPECT_EQ(fill.mode, 0);
        ASSERT_EQ(fill.points.size(), 4u);
        // Scale comes before position: the corner (4, 2) becomes (8, 6) and then (18, 26). The
        // other order would give (28, 66).
        expectNear(fill.points[0], CVector2(10, 20));
        expectNear(fill.points[2], CVector2(18, 26));
        EXPECT_FLOAT_EQ(fill.brush.x, 1);
        EXPECT_FLOAT_EQ(fill.brush.w, 0.5f);
        // The outline is the pen's stroke on top.
        EXPECT_EQ(fills.size() > 1, kind == LocalSimpleGraphicObject::kRectangle);
    }
}

TEST_F(Shapes, RoundedCornersAreLimitedToHalfTheSide)
{
    Array<CVector2> points;
    buildRoundRectPoints(points, CRect(0, 0, 10, 4), CVector2(100, 100), 4);
    // Four segments give five points for each corner, 20 in all. The radii of 100 shrink to 5 and
    // 2, half of each side; unlimited arcs would leave the rectangle, which the loop below checks.
    ASSERT_EQ(points.size(), 20);
    for (int i = 0; i < points.size(); ++i) {
        EXPECT_GE(points[i].x, -1e-4f);
        EXPECT_LE(points[i].x, 10 + 1e-4f);
        EXPECT_GE(points[i].y, -1e-4f);
        EXPECT_LE(points[i].y, 4 + 1e-4f);
    }
    // Radius 2 in y (half of 4): the left side's arc reaches x = 0 at y = 2.
    expectNear(points[0], CVector2(0, 2));
    // A radius below 0.01 leaves the corners sharp.
    buildRoundRectPoints(points, CRect(0, 0, 10, 4), CVector2(0.005f, 3), 4);
    // The small x radius is enough by itself, although y asks for 3. The size of 4 also shows that
    // a build replaces the old contents of the array instead of adding to them.
    EXPECT_EQ(points.size(), 4);
}

TEST_F(Shapes, AWholeEllipseIsClosedAndAQuarterPieEndsInItsCentre)
{
    Array<CVector2> points;
    buildEllipsePoints(points, CRect(0, 0, 20, 10), 0, 360, false, 32);
    // A full turn of 32 segments has 33 ends, but the last would fall on the first and is left
    // out.
    ASSERT_EQ(points.size(), 32);
    for (int i = 0; i < points.size(); ++i) {
        // Moves the centre (10, 5) to the origin and divides by the radii 10 and 5, so that a
        // point on the ellipse lands on the unit circle.
        const float u = (points[i].x - 10) / 10, v = (points[i].y - 5) / 5;
        EXPECT_NEAR(u * u + v * v, 1.0f, 1e-4f);
    }
    // Closed: the loop does not repeat its first point.
    expectNear(points[0], CVector2(20, 5));
    // The last point stops one step of 11.25 degrees short of the start, about 5 * sin(11.25°) =
    // 0.98 away in y. A repeated first point would give a distance of 0.
    EXPECT_GT(std::fabs(points[31].y - points[0].y), 0.1f);

    buildEllipsePoints(points, CRect(0, 0, 20, 10), 0, 90, true, 32);
    // A quarter of 32 segments is 8, which needs 9 points on the arc, and the pie adds its centre
    // as the tenth. The arc starts at maximum x and turns towards growing y, so it ends in (10,
    // 10).
    ASSERT_EQ(points.size(), 8 + 1 + 1);
    expectNear(points[0], CVector2(20, 5));
    expectNear(points[points.size() - 2], CVector2(10, 10));
    expectNear(points[points.size() - 1], CVector2(10, 5));
    // Without pie the arc has no centre.
    buildEllipsePoints(points, CRect(0, 0, 20, 10), 0, 90, false, 32);
    EXPECT_EQ(points.size(), 9);
    // The segment count stays within 8 .. 1000.
    buildEllipsePoints(points, CRect(0, 0, 2, 2), 0, 360, false, 1);
    EXPECT_EQ(points.size(), 8);
    buildEllipsePoints(points, CRect(0, 0, 2, 2), 0, 360, false, 1 << 30);
    // Without the upper limit this call would ask for about a billion points.
    EXPECT_EQ(points.size(), 1000);
}

TEST_F(Shapes, EllipseObjectsFollowTheirTransformedSize)
{
    qel_refptr<LocalSimpleGraphicObject> e = shape(LocalSimpleGraphicObject::kEllipseFill, CRect(0, 0, 10, 10));
    e->setScale(CVector2(10, 10));
    e->setPosition(CVector2(5, 5));
    e->paint(&canvas);
    std::vector<Record> fills = canvas.fills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].points.size(), 100u);
    // The rectangle's centre (5, 5) scales to (50, 50) and moves to (55, 55), and the radius 5
    // becomes 50. Measuring from there shows that the scale and the position both reached the
    // points.
    for (const CVector2& p : fills[0].points)
        EXPECT_NEAR(std::hypot(p.x - 55, p.y - 55), 50.0f, 1e-2f);
}

TEST_F(Shapes, PolygonsAndPolylinesGoThroughTheirTransformedPoints)
{
    qel_refptr<LocalSimpleGraphicObject> polygon = shape(LocalSimpleGraphicObject::kPolygon);
    polygon->paint(&canvas);
    EXPECT_TRUE(canvas.fills().empty()) << "no points, nothing painted";
    polygon->addPoint(CVector2(0, 0));
    polygon->addPoint(CVector2(1, 0));
    polygon->addPoint(CVector2(0, 1));
    polygon->setPosition(CVector2(3, 4));
    polygon->paint(&canvas);
    // Strokes of the pen are recorded as fills too, so they are filtered out before the polygon's
    // own fill is counted.
    std::vector<Record> fills = shapeFills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].mode, 1);
    ASSERT_EQ(fills[0].points.size(), 3u);
    expectNear(fills[0].points[1], CVector2(4, 4));
    expectNear(fills[0].points[2], CVector2(3, 5));

    canvas.clearJournal();
    qel_refptr<LocalSimpleGraphicObject> line = shape(LocalSimpleGraphicObject::kPolyline);
    line->addPoint(CVector2(0, 0));
    line->addPoint(CVector2(10, 0));
    line->setPenColor(CVector4(0, 1, 0, 1));
    line->setPenWidth(2);
    line->paint(&canvas);
    // A polyline consists of pen strokes alone, so the unfiltered fills are read here; shapeFills
    // would drop the thick strokes.
    std::vector<Record> strokes = canvas.fills();
    ASSERT_FALSE(strokes.empty());
    for (const Record& r : strokes)
        for (const CVector2& p : r.points) {
            // A pen of width 2 reaches 1 to each side, so the line from x = 0 to 10 may cover -1
            // to 11 with its ends, plus 0.01 for rounding.
            EXPECT_GE(p.x, -1.01f);
            EXPECT_LE(p.x, 11.01f);
            EXPECT_LE(std::fabs(p.y), 1.01f) << "within half the pen width of the line";
        }
}

TEST_F(Shapes, GroupsAndReferencesPassTheirFrameOn)
{
    qel_refptr<LocalSimpleGraphicObject> group = shape(LocalSimpleGraphicObject::kGroup);
    qel_refptr<LocalSimpleGraphicObject> box = shape(LocalSimpleGraphicObject::kRectangleFill);
    qel_refptr<LocalSimpleGraphicObject> ref = shape(LocalSimpleGraphicObject::kReference);
    group->setPosition(CVector2(5, 5));
    box->setPosition(CVector2(1, 1));
    group->addChild(box.get());
    ref->setPosition(CVector2(100, 0));
    ref->setReference(group.get());
    ASSERT_EQ(ref->getReference(), group.get());
    group->addChild(ref.get());
    // Taking the reference in would close the loop group, ref, group, and painting would never
    // reach an end. The add is refused without an exception, and only the box remains.
    EXPECT_EQ(group->getChildCount(), 1) << "a group may not hold what refers to it";
    group->paint(&canvas);
    ref->paint(&canvas);
    std::vector<Record> fills = canvas.fills();
    ASSERT_EQ(fills.size(), 2u);
    expectNear(fills[0].points[0], CVector2(6, 6));
    // The referred group keeps its own position inside the reference's frame: 100 + 5 + 1 = 106 in
    // x and 0 + 5 + 1 = 6 in y.
    expectNear(fills[1].points[0], CVector2(106, 6));
    // A reference back to its own referrer is refused.
    box->setReference(ref.get());
    // The loop here is indirect: box would lead to ref, ref to group, and group back to its child
    // box. The check therefore has to look through children as well as references, and a refusal
    // leaves the reference null.
    EXPECT_EQ(box->getReference(), nullptr);
    // Other kinds paint nothing.
    canvas.clearJournal();
    shape(42)->paint(&canvas);
    EXPECT_TRUE(canvas.journal().records.empty());
}

TEST_F(Shapes, ALongChainOfReferencesPaintsAndEnds)
{
    // Built from the top down, so each link's cycle check sees one object.
    qel_refptr<LocalSimpleGraphicObject> top = shape(LocalSimpleGraphicObject::kReference);
    // A plain pointer is enough for the lower end, because top holds the first link and each link
    // holds the next.
    LocalSimpleGraphicObject* bottom = top.get();
    for (int i = 0; i < 100000; ++i) {
        qel_refptr<LocalSimpleGraphicObject> next = shape(LocalSimpleGraphicObject::kReference);
        bottom->setReference(next.get());
        // The holder next ends with this round. From here on the object lives through the
        // reference set in the line before, so the two steps must keep this order.
        bottom = next.get();
    }
    bottom->setReference(shape(LocalSimpleGraphicObject::kRectangleFill).get());
    top->paint(&canvas);
    EXPECT_EQ(canvas.fills().size(), 1u);
    // Dropping the top releases the whole chain inside the test. If each link freed the next from
    // within its own release, the calls would nest 100000 deep and could exhaust the stack.
    top = nullptr;
}

// Only writing to a missing point throws. Reading one gives (0, 0), a missing child is null, and
// removing what is not there changes nothing.
TEST_F(Shapes, PointsAndChildrenOutOfRange)
{
    qel_refptr<LocalSimpleGraphicObject> o = shape(LocalSimpleGraphicObject::kPolyline);
    o->addPoint(CVector2(1, 2));
    o->setPoint(0, CVector2(3, 4));
    expectNear(o->getPoint(0), CVector2(3, 4));
    // Written out instead of EXPECT_THROW because the message matters too: it must begin with the
    // text that libstdc++ uses for a failed vector::at.
    try {
        o->setPoint(1, CVector2());
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()).rfind("vector::_M_range_check", 0), 0u) << e.what();
    }
    EXPECT_THROW(o->setPoint(-1, CVector2()), std::out_of_range);
    expectNear(o->getPoint(7), CVector2(0, 0));
    expectNear(o->getPoint(-1), CVector2(0, 0));
    o->removePoint(5);
    EXPECT_EQ(o->getPointCount(), 1);
    o->removePoint(0);
    EXPECT_EQ(o->getPointCount(), 0);
    EXPECT_EQ(o->getChild(0), nullptr);
    o->removeChildAt(3);
    EXPECT_EQ(o->getChildCount(), 0);
}

// Kind 1 lays its text out as HTML to the rectangle's width at the
// rectangle's corner in its frame, and parses it only when it changed.
TEST_F(Shapes, TextsAreHtmlParsedOnlyWhenTheTextChanges)
{
    qel_refptr<testsupport::RecordingHtmlServices> html(new testsupport::RecordingHtmlServices());
    // The installed services are global to the process. This holder keeps the earlier ones alive
    // while the recording ones take their place.
    qel_refptr<CHtmlServices> before(CHtmlServices::installed());
    CHtmlServices::install(html.get());
    // Puts the earlier services back even when a failed ASSERT leaves the test early. It is
    // declared after both holders and so is destroyed before them, while both services still
    // exist.
    struct Restore {
        CHtmlServices* services;
        ~Restore() { CHtmlServices::install(services); }
    } restore{before.get()};

    qel_refptr<LocalSimpleGraphicObject> group = shape(LocalSimpleGraphicObject::kGroup);
    qel_refptr<LocalSimpleGraphicObject> text = shape(LocalSimpleGraphicObject::kText, CRect(5, 6, 105, 50));
    group->setPosition(CVector2(10, 20));
    group->addChild(text.get());
    group->paint(&canvas);
    EXPECT_TRUE(html->renders.empty()) << "an empty text shows nothing";
    text->setText(CQelString(u"<b>Sign</b>"));
    group->paint(&canvas);
    group->paint(&canvas);
    // Counts over the whole log, which is not cleared, so the expected numbers add up: 1 after two
    // paints of the same text, 2 after the text changes.
    const auto parses = [&] {
        return std::count_if(html->log.begin(), html->log.end(),
                             [](const std::string& l) { return l.rfind("parse ", 0) == 0; });
    };
    EXPECT_EQ(parses(), 1);
    ASSERT_EQ(html->renders.size(), 2u);
    // Refers into the list of renders, so it is read before the next paint adds another entry.
    const testsupport::HtmlRenderCall& call = html->renders[1];
    EXPECT_EQ(call.document, "<b>Sign</b>");
    EXPECT_FLOAT_EQ(call.width, 100.0f);
    EXPECT_TRUE(call.painting);
    // The group's (10, 20) plus the rectangle's corner (5, 6) gives (15, 26). The width of 100
    // above is 105 - 5.
    expectNear(call.transform.transform2(CVector2(0, 0)), CVector2(15, 26));
    EXPECT_FLOAT_EQ(call.colour.w, 1.0f);
    EXPECT_FLOAT_EQ(call.secondColour.w, 0.0f);
    text->setText(CQelString(u"Other"));
    group->paint(&canvas);
    EXPECT_EQ(parses(), 2);
    EXPECT_EQ(html->renders.back().document, "Other");
}

// ---- wire boxes of the player

struct WireBoxes : ::testing::Test, sessiontest::ManagerFixture {
    WireBoxes() { player = new LocalPlayer(&scene.world, scene.main, manager.get()); }
    // Releases the player while the scene and the manager it was built with, which belong to the
    // base fixture, still exist.
    ~WireBoxes() override { player = nullptr; }
    struct Line {
        CVector3 a, b;
    };
    // Draws one frame from the given camera position and reads the segments back from the
    // journal's text. Clearing first makes each result stand for that frame alone, and the journal
    // stays filled afterwards for tests that look at other records.
    std::vector<Line> lines(const CVector3& camera)
    {
        scene.world.getCamera()->setPosition(camera);
        canvas.clearJournal();
        player->draw3D(&canvas);
        std::vector<Line> out;
        for (const Record& r : canvas.journal().records)
            if (r.kind == Record::Call && r.text.rfind("debug_Line", 0) == 0) {
                const std::string args = r.text.substr(r.text.find('(') + 1);
                // Numbers that the text does not supply stay 0.
                float v[6] = {};
                std::sscanf(args.c_str(), "%f,%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
                out.push_back({CVector3(v[0], v[1], v[2]), CVector3(v[3], v[4], v[5])});
            }
        return out;
    }
    // Accepts the segment in either direction, so tests do not depend on which end is drawn first.
    // The tolerance absorbs the rounding of numbers that went through text.
    static bool has(const std::vector<Line>& lines, const CVector3& a, const CVector3& b)
    {
        for (const Line& l : lines)
            if (((l.a - a).length() < 1e-4f && (l.b - b).length() < 1e-4f) ||
                ((l.a - b).length() < 1e-4f && (l.b - a).length() < 1e-4f))
                return true;
        return false;
    }
    // The pointer does not keep the box alive. A test that uses a box after destroying it must
    // take its own holder first.
    ClientGraphicObject* box(const CBox& b)
    {
        return static_cast<ClientGraphicObject*>(player->createBox(b, CVector4(0, 1, 0, 1), 7));
    }
    testsupport::RecordingCanvas canvas;
    qel_refptr<LocalPlayer> player;
};

TEST_F(WireBoxes, ANewBoxIsAPlainWireBoxInItsColour)
{
    ClientGraphicObject* b = box(CBox(0, 0, 0, 2, 1, 3));
    EXPECT_EQ(b->getIndex(), 0);
    EXPECT_EQ(b->getValue(), 7);
    EXPECT_EQ(b->getFlags(), 0);
    EXPECT_EQ(lines(CVector3(10, 10, 10)).size(), 12u);
    // The colour is given once, ahead of the segments, and without the alpha of (0, 1, 0, 1).
    EXPECT_EQ(canvas.journal().records.front().text, "debug_BeginLines(0,1,0)");
    b->setVisible(false);
    EXPECT_TRUE(lines(CVector3(10, 10, 10)).empty());
}

TEST_F(WireBoxes, GridsShowOnlyOnTheFacesTheCameraSees)
{
    ClientGraphicObject* b = box(CBox(0, 0, 0, 2, 1, 3));
    b->setGridSpacing(1.0f);
    // Above and beyond maximum x, z inside the box's range.
    std::vector<Line> seen = lines(CVector3(5, 10, 1));
    // Maximum x: 2 lines along y steps, 4 along z steps; top: 3 + 4.
    ASSERT_EQ(seen.size(), 13u);
    for (const Line& l : seen) {
        // Both ends must lie on the face, since a line that merely starts there could belong to a
        // face the camera does not see.
        const bool onMaxX = std::fabs(l.a.x - 2) < 1e-4f && std::fabs(l.b.x - 2) < 1e-4f;
        const bool onTop = std::fabs(l.a.y - 1) < 1e-4f && std::fabs(l.b.y - 1) < 1e-4f;
        EXPECT_TRUE(onMaxX || onTop);
    }
    // This edge lies on the bottom and on minimum z, neither of which is seen, so no grid line
    // could stand in for it.
    EXPECT_FALSE(has(seen, CVector3(0, 0, 0), CVector3(2, 0, 0))) << "no outline";
    // Level with the box: the top grid still shows, the bottom's does not;
    // below the box only the bottom's.
    EXPECT_EQ(lines(CVector3(5, 0.5f, 1)).size(), 13u);
    // The bottom has the same 2 by 3 extent as the top, so the total stays 6 + 7 = 13 while the
    // horizontal grid changes sides.
    seen = lines(CVector3(5, -1, 1));
    ASSERT_EQ(seen.size(), 13u);
    for (const Line& l : seen)
        EXPECT_TRUE(std::fabs(l.a.x - 2) < 1e-4f || (std::fabs(l.a.y) < 1e-4f && std::fabs(l.b.y) < 1e-4f));
    // Flag 0x10: the outline and the top's diagonals (no grid elsewhere).
    b->setFlags(ClientGraphicObject::kFaceTop);
    // A negative spacing switches the grid off, which brings the outline back: 12 edges and 2
    // diagonals make 14.
    b->setGridSpacing(-1.0f);
    seen = lines(CVector3(5, 10, 1));
    EXPECT_EQ(seen.size(), 14u);
    EXPECT_TRUE(has(seen, CVector3(0, 1, 0), CVector3(2, 1, 3)));
    EXPECT_TRUE(has(seen, CVector3(2, 1, 0), CVector3(0, 1, 3)));
}

TEST_F(WireBoxes, SpacingsThatAreNoNumberOrTinyStayBounded)
{
    ClientGraphicObject* b = box(CBox(0, 0, 0, 1000, 1000, 1000));
    // Every ordered comparison with NaN is false, so a loop waiting to pass the end of a side
    // could misbehave. The spacing has to count as no grid instead.
    b->setGridSpacing(std::nanf(""));
    EXPECT_EQ(lines(CVector3(2000, 2000, 2000)).size(), 12u) << "the outline, no grid";
    // Taken literally this would be 1000 / 1e-6, a billion steps along each side.
    b->setGridSpacing(1e-6f);
    const size_t n = lines(CVector3(2000, 2000, 2000)).size();
    // The camera is beyond the maximum on all three axes and sees three faces, each with lines in
    // two directions. A direction divided into kMaxGridLines steps has one line more than it has
    // steps.
    EXPECT_LE(n, size_t(3 * 2 * (ClientGraphicObject::kMaxGridLines + 1)));
}

TEST_F(WireBoxes, DestroyRepairsTheIndicesAndLeavesHoldersValid)
{
    // Held here because the test goes on using the object after Destroy has taken it off the
    // player's list.
    qel_refptr<ClientGraphicObject> first(box(CBox(0, 0, 0, 1, 1, 1)));
    ClientGraphicObject* second = box(CBox(0, 0, 0, 2, 2, 2));
    ClientGraphicObject* third = box(CBox(0, 0, 0, 3, 3, 3));
    first->Destroy();
    ASSERT_EQ(player->getBoxCount(), 2);
    // The last box fills the gap: third moves from 2 to 0 and second keeps 1. The order of the
    // list is therefore not stable, and an index remembered from before a Destroy may name another
    // box.
    EXPECT_EQ(player->getBox(0), third);
    EXPECT_EQ(third->getIndex(), 0);
    EXPECT_EQ(second->getIndex(), 1);
    // An index of -1 marks a box that is no longer in the list.
    EXPECT_EQ(first->getIndex(), -1);
    // The holder's object still answers; a second Destroy changes nothing.
    first->setBox(CBox(0, 0, 0, 5, 5, 5));
    first->Destroy();
    EXPECT_EQ(player->getBoxCount(), 2);
    // Two boxes of 12 edges each; the destroyed one is not drawn, although its size was changed
    // afterwards.
    EXPECT_EQ(lines(CVector3(10, 10, 10)).size(), 24u);
    // The player ends before the holder.
    player = nullptr;
    // With the player gone, Destroy must not reach back to it through the box.
    first->Destroy();
}

} // namespace
