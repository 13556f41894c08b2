// Billboards, upright and surface quads, ribbons and the frame grid.
#include <gtest/gtest.h>

#include <cmath>

#include "particles/PainterFixture.h"

using namespace paintertest;

namespace {

// Checks the corners, texture coordinates and polygon counts that the quad writers leave in the
// deferred painter's store. A test takes a material sheet from its own fixture, calls a writer on
// the painter and reads the stored corners back by polygon and corner index. Polygon indices
// follow the order of the calls, so the tests assert the count before reading, and reset the
// painter where they reuse it. The frame grid test needs no painter: it fills a four-vertex array
// from the material directly.
struct FrameCase {
    int columns, rows, frame;
    float u0, u1, vTop, vBottom;
};

TEST(DeferredMaterial, FrameGridTexCoords)
{
    // Frames run along a row first, and row 0 lies at the high end of v. Frame 5 of a 4 x 4 grid
    // is column 1, row 1: u runs from 1/4 to 2/4, v from 1 - 2/4 = 0.5 to 1 - 1/4 = 0.75. Frame 9
    // of a 4 x 2 grid becomes frame 7, which is column 3, row 1.
    const FrameCase cases[] = {
        {4, 4, 5, 0.25f, 0.5f, 0.5f, 0.75f},
        {4, 2, 9, 0.75f, 1.0f, 0.0f, 0.5f},   // beyond the grid: the last frame
        {1, 1, 0, 0.0f, 1.0f, 0.0f, 1.0f},
        {0, -3, 2, 0.0f, 1.0f, 0.0f, 1.0f},   // columns and rows below 1 count as 1
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " frame " << c.frame);
        DeferredMaterial m(nullptr, CVector4(0, 0, 1, 1), c.columns, c.rows);
        DeferredVertex v[4];
        m.setFrameTexCoords(v, c.frame);
        // Corners 0 and 2 are diagonal and fix the whole rectangle. Corners 1 and 3 are then
        // checked in one coordinate each, which catches a swapped winding.
        EXPECT_FLOAT_EQ(v[0].u, c.u0);
        EXPECT_FLOAT_EQ(v[0].v, c.vTop);
        EXPECT_FLOAT_EQ(v[2].u, c.u1);
        EXPECT_FLOAT_EQ(v[2].v, c.vBottom);
        EXPECT_FLOAT_EQ(v[1].u, c.u1);
        EXPECT_FLOAT_EQ(v[3].v, c.vBottom);
        EXPECT_EQ(v[0].w, 0.0f);
    }
    // Large grids do not overflow the frame count.
    DeferredMaterial big(nullptr, CVector4(0, 0, 1, 1), 1 << 30, 1 << 30);
    // The grid has 2^60 frames, more than a 32-bit int holds. Frame 0x7fffffff lies inside it, so
    // the count must be formed in a wider type or the clamp would work on an overflowed value.
    DeferredVertex v[4];
    big.setFrameTexCoords(v, 0x7fffffff);
    EXPECT_TRUE(std::isfinite(v[0].u) && std::isfinite(v[0].v));
}

float span(const CVector3& a, const CVector3& b) { return (a - b).length(); }

TEST(QuadWriters, BillboardFacesTheCameraAndTurnsByTheAngle)
{
    PainterFixture f;
    DeferredMaterial* m = f.sheet(f.material());
    f.painter().addBillboard(m, nullptr, 0, CVector3(0, 0, 5), 2.0f, 1.0f, 0.0f, CVector4(1, 1, 1, 1));
    f.painter().addBillboard(m, nullptr, 0, CVector3(0, 0, 5), 2.0f, 1.0f, 90.0f, CVector4(1, 1, 1, 1));
    ASSERT_EQ(f.store().getPolygonCount(), 2);
    // corner 0 - corner 1 spans the width, corner 1 - corner 2 the height.
    EXPECT_NEAR(span(f.storedPosition(0, 0), f.storedPosition(0, 1)), 2.0f, 1e-5);
    // The edge is 2 long and differs by 2 in x, so it has no part in y or z.
    EXPECT_NEAR(std::fabs(f.storedPosition(0, 0).x - f.storedPosition(0, 1).x), 2.0f, 1e-5);
    EXPECT_NEAR(std::fabs(f.storedPosition(0, 1).y - f.storedPosition(0, 2).y), 1.0f, 1e-5);
    // 90 degrees: the 2 x 1 quad becomes 1 wide and 2 high on screen.
    EXPECT_NEAR(std::fabs(f.storedPosition(1, 0).y - f.storedPosition(1, 1).y), 2.0f, 1e-5);
    EXPECT_NEAR(std::fabs(f.storedPosition(1, 1).x - f.storedPosition(1, 2).x), 1.0f, 1e-5);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(f.storedPosition(0, k).z, 5.0f, 1e-5);
}

// Here the view direction is parallel to the y axis, so a width axis built from the cross product
// of the two would have no length. The camera's right vector has to take its place.
TEST(QuadWriters, BillboardStraightAboveOrBelowUsesTheCameraRight)
{
    for (float y : {10.0f, -10.0f}) {
        SCOPED_TRACE(y);
        // A new fixture for each height keeps the count at 1 and the quad at index 0.
        PainterFixture f;
        DeferredMaterial* m = f.sheet(f.material());
        f.painter().addBillboard(m, nullptr, 0, CVector3(0, y, 0), 2.0f, 2.0f, 0.0f, CVector4(1, 1, 1, 1));
        ASSERT_EQ(f.store().getPolygonCount(), 1);
        const CVector3 width = f.storedPosition(0, 0) - f.storedPosition(0, 1);
        EXPECT_NEAR(std::fabs(width.x), 2.0f, 1e-5);  // along the camera right (1, 0, 0)
        // A constant y means the quad lies flat and so faces the camera from above or below.
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(f.storedPosition(0, k).y, y);
    }
}

// An upright quad can turn only about the vertical axis. A point straight above or below gives no
// horizontal direction to turn towards, and neither call may leave a polygon.
TEST(QuadWriters, UprightBillboardAboveAddsNothingBelowIsCulled)
{
    PainterFixture f;
    DeferredMaterial* m = f.sheet(f.material());
    f.painter().addUprightBillboard(m, nullptr, 0, CVector3(0, 10, 0), 1, 1, 0, CVector4(1, 1, 1, 1));
    f.painter().addUprightBillboard(m, nullptr, 0, CVector3(0, -10, 0), 1, 1, 0, CVector4(1, 1, 1, 1));
    EXPECT_EQ(f.store().getPolygonCount(), 0);
    // Beside the camera it stands upright, facing it horizontally.
    f.painter().addUprightBillboard(m, nullptr, 0, CVector3(0, 3, 5), 1, 2, 0, CVector4(1, 1, 1, 1));
    ASSERT_EQ(f.store().getPolygonCount(), 1);
    // The difference is signed on purpose: corner 1 must be above corner 2, so an upside-down quad
    // fails.
    EXPECT_NEAR(f.storedPosition(0, 1).y - f.storedPosition(0, 2).y, 2.0f, 1e-5);
    // Corners 0 and 2 are at the top and bottom. Equal z shows that the quad does not lean towards
    // the camera, although its centre is 3 higher.
    EXPECT_NEAR(f.storedPosition(0, 0).z, 5.0f, 1e-5);
    EXPECT_NEAR(f.storedPosition(0, 2).z, 5.0f, 1e-5);
}

TEST(QuadWriters, SurfaceQuadIsLiftedOffItsSurface)
{
    PainterFixture f;
    // The camera stands above the surface, on the side its normal points to.
    f.camera(0, 20, 0);
    DeferredMaterial* m = f.sheet(f.material());
    f.painter().addSurfaceQuad(m, nullptr, 0, CVector3(3, 10, 4), CVector3(0, 1, 0), 2, 2, 0, CVector4(1, 1, 1, 1));
    ASSERT_EQ(f.store().getPolygonCount(), 1);
    // The lift is 0.02 along the normal: 10 + 0.02 = 10.02 at all four corners.
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(f.storedPosition(0, k).y, 10.02f);
}

// The point is off the view axis, so a quad turned towards the camera's position would be tilted.
// These two writers keep it parallel to the screen, with z at 5 throughout.
TEST(QuadWriters, ScreenAndViewUprightQuads)
{
    PainterFixture f;
    DeferredMaterial* m = f.sheet(f.material());
    f.painter().addScreenQuad(m, nullptr, 0, CVector3(1, 1, 5), 2, 1, 0, CVector4(1, 1, 1, 1));
    f.painter().addViewUprightBillboard(m, nullptr, 0, CVector3(1, 1, 5), 2, 1, 0, CVector4(1, 1, 1, 1));
    ASSERT_EQ(f.store().getPolygonCount(), 2);
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(f.storedPosition(p, k).z, 5.0f, 1e-5);
}

TEST(QuadWriters, RibbonAlongCollinearPoints)
{
    PainterFixture f;
    f.camera(1, 0, -5);
    DeferredMaterial* m = f.sheet(f.material());
    const CVector3 points[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // Three points give two quads, one for each segment. The texture length of 2 makes v the
    // distance along the ribbon divided by 2, so the points get 0, 0.5 and 1.
    f.painter().addRibbon(m, nullptr, points, 3, 0.5f, CVector4(1, 1, 1, 1), 2.0f, 0.0f);
    ASSERT_EQ(f.store().getPolygonCount(), 2);
    // v of corner 0 (side 1 of the first point) and corner 3 (side 1 of the
    // second) of each quad; floats 7 and 8 are u and v.
    EXPECT_FLOAT_EQ(f.vertexFloats(0, 0)[8], 0.0f);
    EXPECT_FLOAT_EQ(f.vertexFloats(0, 3)[8], 0.5f);
    EXPECT_FLOAT_EQ(f.vertexFloats(1, 0)[8], 0.5f);
    EXPECT_FLOAT_EQ(f.vertexFloats(1, 3)[8], 1.0f);
    // Across the ribbon u goes from 0 on side 1 to 1 on the other side.
    EXPECT_FLOAT_EQ(f.vertexFloats(0, 0)[7], 0.0f);
    EXPECT_FLOAT_EQ(f.vertexFloats(0, 1)[7], 1.0f);
    // The two quads share their side points: no crossing.
    EXPECT_EQ(f.storedPosition(0, 3), f.storedPosition(1, 0));
    EXPECT_EQ(f.storedPosition(0, 2), f.storedPosition(1, 1));

    // Mapped into the uv rectangle; texture length 0 divides by nothing.
    f.painter().reset();
    // The rectangle spans u 0.5 to 1 and v 0.25 to 0.75. With texture length 0, v stays 0 along
    // the whole ribbon and maps to 0.25, even at the last point.
    DeferredMaterial* inset = f.sheet(f.material(), 1, 1, CVector4(0.5f, 0.25f, 1.0f, 0.75f));
    f.painter().addRibbon(inset, nullptr, points, 3, 0.5f, CVector4(1, 1, 1, 1), 0.0f, 0.0f);
    ASSERT_EQ(f.store().getPolygonCount(), 2);
    EXPECT_FLOAT_EQ(f.vertexFloats(1, 3)[8], 0.25f);
    EXPECT_FLOAT_EQ(f.vertexFloats(1, 1)[7], 1.0f);
    EXPECT_FLOAT_EQ(f.vertexFloats(1, 0)[7], 0.5f);
    // One point adds nothing.
    f.painter().reset();
    f.painter().addRibbon(m, nullptr, points, 1, 0.5f, CVector4(1, 1, 1, 1), 2.0f, 0.0f);
    EXPECT_EQ(f.store().getPolygonCount(), 0);
}

TEST(QuadWriters, NonFiniteInputStoresNothing)
{
    PainterFixture f;
    DeferredMaterial* m = f.sheet(f.material());
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Each call has one bad value in a different argument (position, width, angle, normal), so no
    // check can hide behind another.
    f.painter().addBillboard(m, nullptr, 0, CVector3(nan, 0, 5), 1, 1, 0, CVector4(1, 1, 1, 1));
    f.painter().addBillboard(m, nullptr, 0, CVector3(0, 0, 5), inf, 1, 0, CVector4(1, 1, 1, 1));
    f.painter().addBillboard(m, nullptr, 0, CVector3(0, 0, 5), 1, 1, nan, CVector4(1, 1, 1, 1));
    f.painter().addSurfaceQuad(m, nullptr, 0, CVector3(0, 0, 5), CVector3(inf, 0, 0), 1, 1, 0, CVector4(1, 1, 1, 1));
    EXPECT_EQ(f.store().getPolygonCount(), 0);
    // Painting an empty store must be harmless and issue no draw call.
    f.painter().paint();
    EXPECT_TRUE(f.canvas.draws.empty());
}

} // namespace
