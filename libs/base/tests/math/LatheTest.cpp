/*
 * Feeds short symbol strings to buildLatheMesh and checks the primitives that reach a sink. The
 * sink copies what each call hands over, so a test can inspect the points after the builder has
 * returned. The fixture wraps a matrix stack in the call interface given to the builder, and sets
 * up the profile tables before each test. Primitives pile up in call order over several runs, so a
 * test that runs twice either clears them or looks only at the stack.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "math/Lathe.h"

namespace {

// One call to the sink, of either kind. Fields that a kind does not fill keep their defaults:
// first and mode are not stored for a cap, and flag and indices are not stored for a strip or
// polygon.
struct Primitive {
    std::vector<S3DPoint> points; // the points handed over, from first on
    int first = 0;
    int mode = 0;
    int colour = 0;
    bool cap = false;
    int flag = 0;
    int count = 0;
    std::vector<int> indices;
};

class Recorder : public LatheMeshSink {
public:
    void addPoints(std::span<const S3DPoint> points, int first, int count, int mode, int colour) override
    {
        Primitive p;
        // The copy begins at first, so index 0 here is position first of the builder's array. The
        // span must hold first + count points, which is 19 for a strip of 18 that starts at 1.
        p.points.assign(points.begin() + first, points.begin() + first + count);
        p.first = first;
        p.mode = mode;
        p.colour = colour;
        p.count = count;
        primitives.push_back(p);
    }
    void addIndexedPoints(std::span<const S3DPoint> points, int flag, std::span<const int> indices, int count,
                          int first, int colour, int vertexMode) override
    {
        Primitive p;
        // Indices count from the start of the builder's array, so a cap keeps the whole span and
        // not a range of it.
        p.points.assign(points.begin(), points.end());
        p.cap = true;
        p.flag = flag;
        p.count = count;
        p.colour = colour;
        // The full index list is kept whatever count says. The two are separate limits: the cap
        // checked below has 11 indices and a count of 16.
        p.indices.assign(indices.begin(), indices.end());
        primitives.push_back(p);
    }
    std::vector<Primitive> primitives;
};

Array<LatheSymbol> symbols(const std::u16string& text)
{
    // Makes one symbol without a parameter for each UTF-16 unit of the text; tests that need a
    // parameter use the list overload.
    Array<LatheSymbol> a(static_cast<int>(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        a[static_cast<int>(i)] = LatheSymbol(text[i]);
    return a;
}

Array<LatheSymbol> symbols(std::initializer_list<LatheSymbol> list)
{
    Array<LatheSymbol> a(static_cast<int>(list.size()));
    int i = 0;
    for (const LatheSymbol& s : list)
        a[i++] = s;
    return a;
}

// Every point of a tube ring: its normal points from the ring's axis to the point.
void expectRadialNormals(const std::vector<S3DPoint>& pts, const CVector3& centre, float radius)
{
    for (const S3DPoint& p : pts) {
        const CVector3 d = p.position() - centre;
        EXPECT_NEAR(d.length(), radius, 1e-4);
        // Dividing by the radius makes d a unit vector once the length check above holds, so this
        // compares direction and length of the normal together.
        EXPECT_NEAR((p.normal() - d * (1.0f / radius)).length(), 0.0f, 1e-4);
    }
}

class LatheTest : public ::testing::Test {
protected:
    void SetUp() override { initLatheProfiles(); }

    // The defaults give easy numbers: an 'F' moves 2 units, a turn is a right angle and the
    // colours run from 0 to 3. The fixed 0.25 shows up as u at the far end of the first step.
    void run(const Array<LatheSymbol>& s, float radius = 1, float step = 2, float angle = 90, int colours = 4)
    {
        buildLatheMesh(s, s.size(), engine, recorder, colours, radius, step, angle, 0.25f);
    }

    // Members are initialised in the order of their declaration, so the stack has to come before
    // the engine that is built on it.
    MatrixStack stack{64};
    CMatrixStackCalls engine{stack};
    Recorder recorder;
};

} // namespace

TEST_F(LatheTest, ProfileTables)
{
    // Profile 5 has 8 segments, which is why the tube tests expect strips of 2 * 9 points. A count
    // of 0 belongs to a valid entry, used below for boxes, while -1 marks an index outside the
    // tables.
    EXPECT_EQ(getLatheProfileSegments(0), 3);
    EXPECT_EQ(getLatheProfileSegments(5), 8);
    EXPECT_EQ(getLatheProfileSegments(13), 0);
    EXPECT_EQ(getLatheProfileSegments(15), 2);
    EXPECT_EQ(getLatheProfileSegments(16), -1);
    float x, y, nx, ny;
    getLatheProfilePoint(0, 1, x, y, nx, ny);
    // Point 1 of 3 lies a third of a turn round the unit circle: cos 120 = -0.5 and sin 120 =
    // 0.866. On that circle the normal equals the position.
    EXPECT_NEAR(x, -0.5f, 1e-6);
    EXPECT_NEAR(y, std::sqrt(3.0f) / 2, 1e-6);
    EXPECT_EQ(nx, x);
    // Chamfered square 6 (x = 0.75): c = 0.25.
    getLatheProfilePoint(6, 2, x, y, nx, ny);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 0.25f);
    EXPECT_EQ(nx, 1.0f);
    EXPECT_EQ(ny, 0.0f);
    getLatheProfilePoint(12, 0, x, y, nx, ny); // 0.5 / 32
    EXPECT_EQ(x, -(1.0f - 0.015625f));
    getLatheProfilePoint(15, 5, x, y, nx, ny);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(ny, -1.0f);
}

TEST_F(LatheTest, ForwardStepsMakeInterleavedStrips)
{
    run(symbols(u"FF"));
    ASSERT_EQ(recorder.primitives.size(), 2u);
    const Primitive& a = recorder.primitives[0];
    EXPECT_EQ(a.mode, kLatheStrip);
    EXPECT_EQ(a.first, 0);
    // 8 segments need 9 points per ring, because the tube has to close on its starting place. Near
    // and far ring alternate, so a strip has 2 * 9 = 18 points.
    ASSERT_EQ(a.points.size(), 18u);
    std::vector<S3DPoint> start, end;
    for (size_t i = 0; i < a.points.size(); ++i)
        (i % 2 == 0 ? start : end).push_back(a.points[i]);
    for (const S3DPoint& p : start) {
        EXPECT_NEAR(p.z, 0.0f, 1e-6);
        EXPECT_EQ(p.u, 0.0f);
    }
    for (const S3DPoint& p : end) {
        EXPECT_NEAR(p.z, 2.0f, 1e-6);
        EXPECT_EQ(p.u, 0.25f);
    }
    expectRadialNormals(start, CVector3(0, 0, 0), 1);
    expectRadialNormals(end, CVector3(0, 0, 2), 1);
    // Entry 2 is the second point of the near ring, one segment of 8 round, so v = 1 / 8.
    EXPECT_EQ(a.points[2].v, 1.0f / 8);

    const Primitive& b = recorder.primitives[1];
    // The first strip had its far ring at the odd positions of the array. Starting at position 1
    // makes that ring the near side of this strip, and the new far ring takes even positions up to
    // 18.
    EXPECT_EQ(b.first, 1);
    ASSERT_EQ(b.points.size(), 18u);
    for (size_t i = 0; i < b.points.size(); ++i)
        EXPECT_NEAR(b.points[i].z, i % 2 == 0 ? 2.0f : 4.0f, 1e-5) << i;
    EXPECT_EQ(stack.getDepth(), 0);
}

TEST_F(LatheTest, BranchesReturnToTheSavedRingAndPlace)
{
    run(symbols(u"[+F]F"));
    ASSERT_EQ(recorder.primitives.size(), 2u);
    // The branch turned 90 degrees about y: its end ring lies on the x axis.
    const Primitive& branch = recorder.primitives[0];
    std::vector<S3DPoint> branchEnd;
    for (size_t i = 1; i < branch.points.size(); i += 2)
        branchEnd.push_back(branch.points[i]);
    // Radius and normal both have length 1, so stepping back along the normal from a ring point
    // lands on the ring's centre.
    const CVector3 centre = branchEnd[0].position() - branchEnd[0].normal();
    // Only the distance is checked, which leaves open to which side '+' turns.
    EXPECT_NEAR(std::fabs(centre.x), 2.0f, 1e-5);
    EXPECT_NEAR(centre.z, 0.0f, 1e-5);
    expectRadialNormals(branchEnd, centre, 1);
    // The trunk starts again from the first ring, straight ahead.
    const Primitive& trunk = recorder.primitives[1];
    // After one 'F' the next strip would start at position 1, as in the test above. A 0 here shows
    // that ']' brings back the place in the point array as well as the matrix.
    EXPECT_EQ(trunk.first, 0);
    for (size_t i = 0; i < trunk.points.size(); ++i)
        EXPECT_NEAR(trunk.points[i].z, i % 2 == 0 ? 0.0f : 2.0f, 1e-5) << i;
}

TEST_F(LatheTest, TheCallersMatrixIsKeptWhateverTheBrackets)
{
    CMatrix m;
    m.setPosition(CVector3(5, 6, 7));
    stack.loadMatrix(m);
    // With one level already pushed, a pop too many would show as a lower depth.
    stack.push();
    const int depth = stack.getDepth();
    // 40 brackets are opened and none is closed, so the builder has to undo its own pushes at the
    // end.
    run(symbols(std::u16string(40, u'[') + u"F"));
    EXPECT_EQ(stack.getDepth(), depth);
    EXPECT_EQ(stack.top().matrix.getPosition(), CVector3(5, 6, 7));
    // These closing brackets have no partner and must not pop the caller's level.
    run(symbols(u"]]F]"));
    EXPECT_EQ(stack.getDepth(), depth);

    // A stack too small for every push: pops only follow pushes that happened.
    MatrixStack small(3);
    small.loadMatrix(m);
    CMatrixStackCalls calls(small);
    // Four nested '[' do not fit on a stack of 3, yet four ']' follow, and the last four '[' stay
    // open. Popping once per ']' without regard to failed pushes would go below the starting
    // level.
    const Array<LatheSymbol> deep = symbols(u"[[[[F]]]]F[[[[");
    buildLatheMesh(deep, deep.size(), calls, recorder, 1, 1, 1, 30, 1);
    EXPECT_EQ(small.getDepth(), 0);
    EXPECT_EQ(small.top().matrix.getPosition(), CVector3(5, 6, 7));
}

TEST_F(LatheTest, ColoursStayInRange)
{
    // Colours are clamped, not wrapped: six plain 'C' with 4 colours end at 3, where wrapping
    // would give 2. A parameter is cut to a whole number, 2.9 to 2, before use. NaN needs a case
    // of its own, because converting it to int is undefined in C++.
    struct Case {
        Array<LatheSymbol> s;
        int want;
    } cases[] = {
        {symbols(u"CCCCCCF"), 3},
        {symbols({LatheSymbol(u'C', -3.0f), LatheSymbol(u'F')}), 0},
        {symbols({LatheSymbol(u'C', 2.9f), LatheSymbol(u'F')}), 2},
        {symbols({LatheSymbol(u'C', 99.0f), LatheSymbol(u'F')}), 3},
        {symbols({LatheSymbol(u'C', std::nanf("")), LatheSymbol(u'F')}), 0},
    };
    for (const Case& c : cases) {
        recorder.primitives.clear();
        run(c.s);
        ASSERT_EQ(recorder.primitives.size(), 1u);
        EXPECT_EQ(recorder.primitives[0].colour, c.want);
    }
}

TEST_F(LatheTest, Polygons)
{
    run(symbols(u"{F+F+F}"));
    // Inside braces an 'F' adds a corner and draws no tube, so three of them give a single polygon
    // with three points.
    ASSERT_EQ(recorder.primitives.size(), 1u);
    const Primitive& p = recorder.primitives[0];
    EXPECT_EQ(p.mode, kLathePolygon);
    ASSERT_EQ(p.points.size(), 3u);
    const CVector3 n = triangleNormal(p.points[0].position(), p.points[1].position(), p.points[2].position());
    EXPECT_NEAR(n.length(), 1.0f, 1e-5);
    for (const S3DPoint& q : p.points) {
        // The corners share one flat normal, compared exactly. The texture coordinates come
        // straight from x and y at 1 / 32 per unit, so x = 2 would give u = 0.0625.
        EXPECT_EQ(q.normal(), n);
        EXPECT_EQ(q.u, q.x * 0.03125f);
        EXPECT_EQ(q.v, q.y * 0.03125f);
    }
    recorder.primitives.clear();
    // Two corners span no area, so nothing may reach the sink.
    run(symbols(u"{FF}"));
    EXPECT_TRUE(recorder.primitives.empty());
}

TEST_F(LatheTest, WidthFactorStretchesTheRingAndKeepsNormalsPerpendicular)
{
    run(symbols({LatheSymbol(u'S', 2.0f), LatheSymbol(u'F')}));
    ASSERT_EQ(recorder.primitives.size(), 1u);
    const std::vector<S3DPoint>& pts = recorder.primitives[0].points;
    float maxX = 0;
    for (size_t i = 1; i < pts.size(); i += 2) {
        const S3DPoint& p = pts[i];
        maxX = std::max(maxX, std::fabs(p.x));
        EXPECT_NEAR(p.normal().length(), 1.0f, 1e-5);
        // The ellipse x^2 / 4 + y^2 = 1 has its normal along (x / 4, y).
        CVector3 g(p.x / 4, p.y, 0);
        // At the ellipse point (1.414, 0.707) the gradient (0.354, 0.707) normalises to (0.447,
        // 0.894). Stretching the circle's normal like the position would give (0.894, 0.447),
        // which leans the wrong way.
        g.normalize();
        EXPECT_NEAR((p.normal() - g).length(), 0.0f, 1e-5) << i;
    }
    EXPECT_NEAR(maxX, 2.0f, 1e-5);
}

TEST_F(LatheTest, BoxesHaveOutwardFaces)
{
    run(symbols({LatheSymbol(u'R', 13.0f), LatheSymbol(u'F'), LatheSymbol(u'Z')}));
    // Profile 13 has no segments and draws boxes: six faces for 'F' and six for 'Z'.
    ASSERT_EQ(recorder.primitives.size(), 12u);
    for (size_t k = 0; k < recorder.primitives.size(); ++k) {
        const Primitive& f = recorder.primitives[k];
        ASSERT_EQ(f.points.size(), 4u);
        EXPECT_EQ(f.mode, kLathePolygon);
        // The box of 'F' sits around z = 2 - 1, the half box of 'Z' around 3 - 1.
        const CVector3 centre(0, 0, k < 6 ? 1.0f : 2.0f);
        CVector3 mid;
        for (const S3DPoint& p : f.points)
            mid = mid + p.position() * 0.25f;
        // The cross product of two successive edges gives the side from which the corners run
        // counter-clockwise.
        const CVector3 wound = crossProduct(f.points[1].position() - f.points[0].position(),
                                            f.points[2].position() - f.points[1].position());
        const CVector3 n = f.points[0].normal();
        // The product of two vectors is their dot product. The normal must point from the box
        // centre towards the face, and the winding must agree with it.
        EXPECT_GT(n * (mid - centre), 0.0f) << k;
        EXPECT_GT(n * wound, 0.0f) << k;
    }
    EXPECT_NEAR(recorder.primitives[6].points[0].x, -0.5f, 1e-6); // half size
}

TEST_F(LatheTest, ProfilesAndCapsAreChecked)
{
    // A profile outside the tables is refused; the tube goes on with profile 5.
    run(symbols({LatheSymbol(u'R', 99.0f), LatheSymbol(u'F'), LatheSymbol(u'R', -1.0f), LatheSymbol(u'F'),
                 LatheSymbol(u'L')}));
    ASSERT_EQ(recorder.primitives.size(), 3u);
    EXPECT_EQ(recorder.primitives[0].points.size(), 18u);
    EXPECT_EQ(recorder.primitives[1].points.size(), 18u);
    const Primitive& cap = recorder.primitives[2];
    EXPECT_TRUE(cap.cap);
    // Ring points take every other position, so 8 corners need the even positions below 16. The
    // index list has a fixed reach up to 20, and the count decides where the cap stops.
    EXPECT_EQ(cap.count, 16);
    EXPECT_EQ(cap.flag, 0);
    EXPECT_EQ(cap.indices, (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));

    // The collector builds the cap from the ring positions below the count.
    CLatheTriangleCollector collector;
    buildLatheMesh(symbols(u"FL"), 2, engine, collector, 1, 1, 2, 0, 1);
    // A strip of 18 points gives 18 - 2 = 16 triangles, and a cap with 8 corners gives 8 - 2 = 6.
    EXPECT_EQ(collector.triangles.size(), 16u + 6u);
    EXPECT_EQ(collector.refusedIndices, 0);
    for (size_t t = 16; t < collector.triangles.size(); ++t)
        for (const S3DPoint& p : collector.triangles[t].p)
            EXPECT_NEAR(p.z, 2.0f, 1e-5);
    // Indices beyond the ring are refused, not read.
    S3DPoint ring[kLatheRingSize];
    const int bad[] = {0, 2, 20, 4, -2};
    // The count of 100 cuts nothing off, so 20 and -2 have to be caught by the array bounds. The
    // remaining 0, 2 and 4 still form one triangle.
    collector.addIndexedPoints(ring, 1, bad, 100, 0, 0, 4);
    EXPECT_EQ(collector.refusedIndices, 2);
    EXPECT_EQ(collector.triangles.size(), 16u + 6u + 1u);
    // 15 + 8 = 23 runs past the end of the ring; the call counts as one refusal, not one per
    // point.
    collector.addPoints(ring, 15, 8, kLatheStrip, 0);
    EXPECT_EQ(collector.refusedIndices, 3);
}
