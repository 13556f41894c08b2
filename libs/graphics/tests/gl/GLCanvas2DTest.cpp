// The 2D drawing of the OpenGL canvas on a real context: the 384-vertex
// batch and the points that draw it, bitmap segments, stretches, repeats and
// rotations read back as pixels, fills and lines with their blending, the
// 2D bracket inside a 3D frame and the bound bitmap's lifetime.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "canvas/PenBrush.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLTestContext.h"
#include "gl/texture/GLBitmap.h"
#include "software/BinBitmap.h"
#include "vertex/VertexDescription.h"

using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;
using orb::gl::GLCallCounter;

namespace {

// Every test starts with its own canvas in draw mode 3 over a black frame, so a 2D call works
// without begin2D and a pixel that is not black was drawn by the test itself.
class GLCanvas2D : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        canvas = new CGLCanvas(nullptr);
        canvas->setCanvasSize(kGLTestWidth, kGLTestHeight, kGLTestWidth, kGLTestHeight);
        canvas->setDrawMode(3);
        clearTo(0, 0, 0);
    }
    void TearDown() override
    {
        // Leaving 2D draws what still waits in the batch and lets go of the bound bitmap. Both,
        // and the release of the canvas, come before the base fixture's TearDown, because they may
        // still need OpenGL.
        canvas->setDrawMode(0);
        canvas = nullptr;
        GLTest::TearDown();
    }

    // Clears through OpenGL directly and not through the canvas, so the canvas's batch and its
    // remembered state stay as they are.
    static void clearTo(float r, float g, float b)
    {
        // glClear obeys the scissor box, so one left on by a pushed window would keep old pixels
        // outside it.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Sets the brush for the fills that follow. A fill already waiting in the batch keeps the
    // colour it was added with.
    void brush(float r, float g, float b, float a = 1.0f)
    {
        canvas->Brush()->setColor(CVector3(r, g, b));
        canvas->Brush()->setAlpha(a);
    }

    qel_refptr<CGLCanvas> canvas;
};

// The pixel at (x, y) with y counted from the top of the drawable.
std::array<int, 3> pixelAt(int x, int y)
{
    uint8_t p[4] = {};
    // OpenGL counts rows from the bottom, so y = 0 reads row kGLTestHeight - 1. Reading pixels
    // does not draw the waiting batch; a test has to call flushBatch, endPaint or the like first.
    glReadPixels(x, kGLTestHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// Left, top, right, bottom (right and bottom exclusive) of every pixel whose
// red is above half.
std::array<int, 4> redBounds()
{
    std::vector<uint8_t> frame(size_t(kGLTestWidth) * kGLTestHeight * 4);
    // Rows are read without padding, which the index arithmetic below relies on; 4 is OpenGL's
    // default and is put back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kGLTestWidth, kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The box starts inside out, so the first red pixel sets all four sides. With no red pixel it
    // stays {width, height, 0, 0}, which equals no real rectangle.
    std::array<int, 4> r = {kGLTestWidth, kGLTestHeight, 0, 0};
    for (int row = 0; row < kGLTestHeight; ++row)
        for (int x = 0; x < kGLTestWidth; ++x)
            if (frame[(size_t(row) * kGLTestWidth + x) * 4] > 128) {
                const int y = kGLTestHeight - 1 - row;
                // The far sides are one past the pixel: red in columns 10 to 19 gives left 10 and
                // right 20. White counts as red here, green and blue do not.
                r = {std::min(r[0], x), std::min(r[1], y), std::max(r[2], x + 1), std::max(r[3], y + 1)};
            }
    return r;
}

// Exact comparison works because each channel is 0 or 1, which an 8-bit frame stores without
// rounding.
const std::array<int, 3> kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

// 8 x 8: top left red, top right green, bottom left blue, bottom right
// white; sampled nearest so every drawn pixel is one texel.
qel_refptr<CGLBitmap> makeQuadrants()
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSize(8, 8, 3);
    b->setMagFilter(0);
    b->setMinFilter(0);
    CBitmapLock lk;
    b->lock(lk);
    CVector4 row[8];
    for (int y = 0; y < 8; ++y) {
        // Row 0 is the top of the bitmap: (5, 2) is green and (2, 5) is blue. The tests for
        // stretching, turning and mirroring depend on the four colours being different.
        for (int x = 0; x < 8; ++x)
            row[x] = y < 4 ? (x < 4 ? CVector4(1, 0, 0, 1) : CVector4(0, 1, 0, 1))
                           : (x < 4 ? CVector4(0, 0, 1, 1) : CVector4(1, 1, 1, 1));
        writePixelSpan(lk, row, y, 0, 8, 0);
    }
    b->unlock(lk);
    return b;
}

// A bitmap of one colour. The default size of 4 matches the 4 x 4 segments most tests cut from it.
qel_refptr<CGLBitmap> makePlain(const CVector4& colour, int size = 4)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSize(size, size, 3);
    b->setMagFilter(0);
    b->setMinFilter(0);
    b->fill(colour);
    return b;
}

// --- the batch

TEST_F(GLCanvas2D, SixtyFourSegmentsFillTheBatchAndTheNextDrawsIt)
{
    qel_refptr<CGLBitmap> bitmap = makePlain(CVector4(1, 0, 0, 1));
    // Without this draw the creation and first bind of the texture would fall into the counted
    // part and spoil the zero expected from glBindTexture.
    canvas->Draw(0, 0, bitmap.get(), di_normal()); // the texture is created here
    canvas->flushBatch();
    GLCallCounter counter;
    // Each segment is two triangles, six vertices, so 64 of them make exactly 384. They lie side
    // by side and cover columns 0 to 255.
    for (int i = 0; i < 64; ++i)
        canvas->DrawSegment(float(i * 4), 0, 0, 0, 4, 4, bitmap.get(), di_normal());
    // A full batch is not drawn by the segment that fills it, only by the next one that finds no
    // room.
    EXPECT_EQ(counter.drawCalls(), 0u);
    EXPECT_EQ(counter.calls("glBindTexture"), 0u);
    EXPECT_EQ(canvas->getBatchCount(), CGLCanvas::kBatchCapacity);
    // The 65th segment does not fit: the 384 vertices are drawn first, then its own six start a
    // new batch.
    canvas->DrawSegment(256, 0, 0, 0, 4, 4, bitmap.get(), di_normal());
    EXPECT_EQ(counter.drawCalls(), 1u);
    EXPECT_EQ(counter.calls("glDrawArrays"), 1u);
    EXPECT_EQ(canvas->getBatchCount(), 6);
    canvas->endPaint();
    EXPECT_EQ(counter.drawCalls(), 2u);
    EXPECT_EQ(pixelAt(0, 0), kRed);
    EXPECT_EQ(pixelAt(255, 3), kRed);
    // The last segment covers columns 256 to 259, so 259 is red and 260 stays black. That shows
    // the segment which caused the flush was not lost.
    EXPECT_EQ(pixelAt(259, 3), kRed);
    EXPECT_EQ(pixelAt(260, 3), kBlack);
}

// One canvas call made while a segment of the bitmap "same" waits, and the number of draw calls it
// must cause at once.
struct BreakCase {
    const char* name;
    std::function<void(CGLCanvas&, CQelBitmap* same, CQelBitmap* other)> action;
    uint64_t draws; // of the one segment waiting in the batch
};

// Lets GoogleTest name the case in its messages instead of printing the raw bytes of the struct.
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class GLCanvas2DBreaks : public GLCanvas2D, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(GLCanvas2DBreaks, DrawsTheWaitingBatchExactlyWhenTheStateChanges)
{
    qel_refptr<CGLBitmap> a = makePlain(CVector4(1, 0, 0, 1)), b = makePlain(CVector4(0, 1, 0, 1));
    canvas->Draw(0, 0, a.get(), di_normal());
    canvas->Draw(0, 0, b.get(), di_normal());
    // Both textures exist after the first two draws; this third one makes a the bound bitmap
    // again. Otherwise the segment below would have to switch bitmaps itself.
    canvas->Draw(0, 0, a.get(), di_normal());
    canvas->flushBatch();
    GLCallCounter counter;
    // This segment starts the batch under the state of bitmap a and the normal record, which the
    // action then either shares or changes.
    canvas->DrawSegment(10, 10, 0, 0, 4, 4, a.get(), di_normal());
    GetParam().action(*canvas, a.get(), b.get());
    EXPECT_EQ(counter.drawCalls(), GetParam().draws);
}

// A 1 is the draw of the waiting segment alone: what the action adds to the batch is still
// waiting, and a line goes through glBegin, which drawCalls does not count. A 0 means only that
// nothing was drawn at once; these cases do not check whether the segment is still in the batch.
INSTANTIATE_TEST_SUITE_P(
    GLBatch, GLCanvas2DBreaks,
    ::testing::Values(
        BreakCase{"sameBitmapAndRecord",
                  [](CGLCanvas& c, CQelBitmap* a, CQelBitmap*) { c.DrawSegment(0, 0, 0, 0, 4, 4, a, di_normal()); }, 0},
        BreakCase{"otherBitmap",
                  [](CGLCanvas& c, CQelBitmap*, CQelBitmap* b) { c.DrawSegment(0, 0, 0, 0, 4, 4, b, di_normal()); }, 1},
        BreakCase{"blendMode",
                  [](CGLCanvas& c, CQelBitmap* a, CQelBitmap*) { c.DrawSegment(0, 0, 0, 0, 4, 4, a, di_alpha_combine()); },
                  1},
        BreakCase{"alphaTest",
                  [](CGLCanvas& c, CQelBitmap* a, CQelBitmap*) {
                      DrawInfo di;
                      // Bitmap and blending are the same as for the waiting segment, so the alpha
                      // test alone must be enough to break the batch.
                      di.alphatest = 1;
                      c.DrawSegment(0, 0, 0, 0, 4, 4, a, di);
                  },
                  1},
        BreakCase{"untexturedFill", [](CGLCanvas& c, CQelBitmap*, CQelBitmap*) { c.RectangleFill(0, 0, 5, 5, di_normal()); },
                  1},
        BreakCase{"line", [](CGLCanvas& c, CQelBitmap*, CQelBitmap*) { c.Line(0, 0, 5, 5); }, 1},
        BreakCase{"pushWindow", [](CGLCanvas& c, CQelBitmap*, CQelBitmap*) { c.PushWindow(0, 0, 50, 50); c.PopWindow(); },
                  1},
        BreakCase{"translate2D", [](CGLCanvas& c, CQelBitmap*, CQelBitmap*) { c.translate2D(1, 1); }, 1},
        BreakCase{"leaving2D", [](CGLCanvas& c, CQelBitmap*, CQelBitmap*) { c.setDrawMode(0); }, 1},
        BreakCase{"endPaint", [](CGLCanvas& c, CQelBitmap*, CQelBitmap*) { c.endPaint(); }, 1},
        BreakCase{"setOrtho2D", [](CGLCanvas& c, CQelBitmap*, CQelBitmap*) { c.setOrtho2D(480, 360); }, 0},
        BreakCase{"clear", [](CGLCanvas& c, CQelBitmap*, CQelBitmap*) { c.clearColor(); }, 0}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

TEST_F(GLCanvas2D, TheBatchIsDrawnFromItsOwnStoreAfterOtherArrays)
{
    brush(1, 0, 0);
    canvas->RectangleFill(10, 10, 20, 20, di_normal());
    // Someone points the arrays at three vertices of their own.
    qel_refptr<CQelVertexDescription> description(new CQelVertexDescription(12, 1));
    description->setElement(0, 0, 0, 3, 0);
    description->finish();
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    canvas->setClientArrays(description.get(), triangle, sizeof(triangle));
    canvas->flushBatch(); // six vertices: never read from the three above
    EXPECT_EQ(redBounds(), (std::array<int, 4>{10, 10, 20, 20}));
    // The flush has put the batch's own vertex layout back, and it stays the current one
    // afterwards. Code that sets its own arrays must therefore set them again after a flush.
    EXPECT_EQ(canvas->getVertexDescription(), canvas->getBatchDescription());
}

TEST_F(GLCanvas2D, OrthoBetweenTwoSegmentsAppliesToBoth)
{
    qel_refptr<CGLBitmap> bitmap = makePlain(CVector4(1, 0, 0, 1));
    canvas->DrawSegment(10, 10, 0, 0, 4, 4, bitmap.get(), di_normal());
    // The new projection does not draw the waiting segment. It takes effect when the batch is
    // drawn, so the segment added earlier is scaled too.
    canvas->setOrtho2D(480, 360); // twice the scale
    canvas->DrawSegment(100, 100, 0, 0, 4, 4, bitmap.get(), di_normal());
    canvas->flushBatch();
    // At twice the scale the segment at 10 covers pixels 20 to 27 and leaves (10, 10) black; the
    // one at 100 covers 200 to 207.
    EXPECT_EQ(pixelAt(20, 20), kRed);
    EXPECT_EQ(pixelAt(10, 10), kBlack);
    EXPECT_EQ(pixelAt(207, 207), kRed);
}

// --- fills, windows and lines

TEST_F(GLCanvas2D, RectangleFillCoversExactlyItsPixelsInEverySetting)
{
    brush(1, 0, 0);
    // Right and bottom are exclusive, so the fill has to cover pixels 10 to 19 both ways, with no
    // row or column gained or lost at the edges.
    const std::array<int, 4> expected{10, 10, 20, 20};
    canvas->RectangleFill(10, 10, 20, 20, di_normal());
    canvas->endPaint();
    EXPECT_EQ(redBounds(), expected) << "mode 3";

    canvas->setDrawMode(4);
    clearTo(0, 0, 0);
    canvas->RectangleFill(10, 10, 20, 20, di_normal());
    canvas->endPaint();
    EXPECT_EQ(redBounds(), expected) << "mode 4";

    // In mode 0 the fill needs the begin2D and end2D bracket. end2D draws the batch, which is why
    // no endPaint follows here.
    canvas->setDrawMode(0);
    clearTo(0, 0, 0);
    canvas->begin2D();
    canvas->RectangleFill(10, 10, 20, 20, di_normal());
    canvas->end2D();
    EXPECT_EQ(redBounds(), expected) << "inside begin2D";
}

TEST_F(GLCanvas2D, APushedWindowClipsABatchedFullCanvasFill)
{
    brush(0, 1, 0);
    canvas->RectangleFill(500, 500, 510, 510, di_normal()); // waits in the batch, drawn unclipped
    // The green fill is still waiting at this point. Its colour was stored with its vertices, so
    // changing the brush does not turn it red.
    brush(1, 0, 0);
    // Pushing the window draws the waiting fill first. If the clip were set before that, the green
    // square at 500 would be cut away.
    canvas->PushWindow(100, 50, 300, 200);
    canvas->RectangleFill(-5000, -5000, 5000, 5000, di_normal());
    // The pop draws the big fill while the window still clips it; a later draw would cover the
    // whole canvas.
    canvas->PopWindow();
    // The green square does not disturb these bounds, since redBounds looks at the red channel
    // alone.
    EXPECT_EQ(redBounds(), (std::array<int, 4>{100, 50, 300, 200}));
    EXPECT_EQ(pixelAt(505, 505), kGreen);
    // After the pop the fill is not clipped any more.
    canvas->RectangleFill(600, 600, 610, 610, di_normal());
    canvas->endPaint();
    EXPECT_EQ(pixelAt(605, 605), kRed);
}

TEST_F(GLCanvas2D, PolygonFansAddTheirTrianglesAndTooFewPointsNothing)
{
    CVector2 points[5] = {{100, 100}, {200, 100}, {250, 150}, {200, 200}, {100, 200}};
    // Two points enclose no triangle, so nothing enters the batch.
    canvas->PolygonFill(Array<CVector2>(points, 2, true), 0, di_normal());
    EXPECT_EQ(canvas->getBatchCount(), 0);
    canvas->PolygonFill(Array<CVector2>(points, 5, true), 0, di_normal());
    // A fan over n points has n - 2 triangles: five points give three triangles, or nine vertices.
    EXPECT_EQ(canvas->getBatchCount(), 9);
    // The vertices can be looked at here because nothing has drawn the batch yet. Triangle k
    // starts at index 3k, so the third one is at 6 to 8.
    const CGLCanvas::SBuffer_Vertex* v = canvas->getBatchVertices();
    // Fan order (0, i - 1, i): the last triangle is (0, 3, 4).
    EXPECT_EQ(v[6].x, 100.0f);
    EXPECT_EQ(v[6].y, 100.0f);
    EXPECT_EQ(v[7].x, 200.0f);
    EXPECT_EQ(v[7].y, 200.0f);
    EXPECT_EQ(v[8].x, 100.0f);
    EXPECT_EQ(v[8].y, 200.0f);
}

TEST_F(GLCanvas2D, FillsAndLinesBlendOnlyBelowAlphaPoint99)
{
    struct Case {
        float alpha;
        int blend;
    };
    // The limit itself counts as translucent: 0.99f blends and 0.995f does not. Blended and opaque
    // cases alternate, so state left from one case would show up in the next.
    for (const Case c : {Case{0.995f, 0}, Case{0.99f, 1}, Case{1.0f, 0}, Case{0.5f, 1}}) {
        canvas->Pen()->setAlpha(c.alpha);
        canvas->Line(0, 0, 10, 10);
        EXPECT_EQ(canvas->get2DBlend(), c.blend) << "line, alpha " << c.alpha;
        // The canvas's remembered value and OpenGL's real state must agree, as the canvas skips
        // calls on the strength of what it remembers.
        EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), c.blend != 0);
        // The line has just set the state expected of the fill. Resetting it makes the fill choose
        // blending for itself.
        canvas->set2DBlend(0, 0);
        brush(1, 1, 1, c.alpha);
        canvas->RectangleFill(0, 0, 5, 5, di_normal());
        EXPECT_EQ(canvas->get2DBlend(), c.blend) << "fill, alpha " << c.alpha;
        canvas->set2DBlend(0, 0);
    }
}

TEST_F(GLCanvas2D, LinesAreDrawnAtOnceWithThePenAndMoveIt)
{
    canvas->Pen()->setColor(CVector3(1, 0, 0));
    qel_refptr<CGLBitmap> bitmap = makePlain(CVector4(0, 1, 0, 1));
    canvas->DrawSegment(0, 0, 0, 0, 4, 4, bitmap.get(), di_normal());
    GLCallCounter counter;
    // Half coordinates run through pixel centres, so x = 50.5 lights column 50 without depending
    // on how a line between two columns is rounded.
    canvas->MoveToPoint(50.5f, 10.5f);
    canvas->LineToPoint(50.5f, 30.5f);
    // A line does not enter the batch, so its pixels can be read without a flush.
    EXPECT_EQ(counter.calls("glBegin"), 1u);
    EXPECT_FALSE(canvas->is2DTextureOn());
    EXPECT_EQ(pixelAt(50, 20), kRed);
    EXPECT_EQ(pixelAt(1, 1), kGreen); // the segment went first

    CVector2 points[3] = {{100.5f, 100.5f}, {140.5f, 100.5f}, {140.5f, 140.5f}};
    canvas->PolyLine(Array<CVector2>(points, 3, true), true);
    EXPECT_EQ(pixelAt(120, 100), kRed);
    EXPECT_EQ(pixelAt(140, 120), kRed);
    EXPECT_EQ(pixelAt(120, 120), kRed); // the closing edge
    // The closing edge ran back to (100.5, 100.5), yet the pen stays at the last listed point,
    // (140.5, 140.5). This line is therefore vertical and passes through (140, 150).
    canvas->LineToPoint(140.5f, 160.5f); // from the polyline's last point
    EXPECT_EQ(pixelAt(140, 150), kRed);
    // An empty list draws nothing and keeps the pen where it was.
    counter.restart();
    canvas->PolyLine(Array<CVector2>(), false);
    EXPECT_EQ(counter.calls(), 0u);
}

// --- bitmaps

TEST_F(GLCanvas2D, SegmentsStretchesRepeatsAndRotationsPickTheRightTexels)
{
    qel_refptr<CGLBitmap> q = makeQuadrants();
    // The top-right quadrant unscaled.
    canvas->DrawSegment(100, 100, 4, 0, 4, 4, q.get(), di_normal());
    // The bottom-left quadrant stretched to 40 x 20.
    canvas->DrawStretch(CRect(200, 100, 240, 120), CRect(0, 4, 4, 8), q.get(), di_normal());
    // The whole bitmap repeated over 16 x 8.
    canvas->DrawRepeat(300, 100, 16, 8, q.get(), di_normal());
    // The whole bitmap turned by 90 degrees: x axis pointing down.
    CValueRect tex;
    // Bit 0 of the index picks left or right, bit 1 top or bottom, and entries 4 to 7 repeat the
    // first four. Here 1 is the top of the bitmap, whereas drawTexturedQuad takes 0 as the top.
    for (int i = 0; i < 8; ++i)
        tex.m_value[i] = CVector4((i & 1) ? 1.0f : 0.0f, (i & 2) ? 0.0f : 1.0f, 0, 0);
    // The bitmap's top-left corner sits at (420, 100), its x axis runs 8 pixels down and its y
    // axis 8 pixels left. The turned bitmap covers columns 412 to 419 and rows 100 to 107.
    canvas->DrawRotate(CVector2(420, 100), CVector2(0, 8), CVector2(-8, 0), tex, q.get(), di_normal());
    canvas->endPaint();

    EXPECT_EQ(pixelAt(100, 100), kGreen);
    EXPECT_EQ(pixelAt(103, 103), kGreen);
    EXPECT_EQ(pixelAt(104, 100), kBlack);
    EXPECT_EQ(pixelAt(200, 100), kBlue);
    EXPECT_EQ(pixelAt(239, 119), kBlue);
    EXPECT_EQ(pixelAt(240, 119), kBlack);
    EXPECT_EQ(pixelAt(300, 100), kRed);
    EXPECT_EQ(pixelAt(309, 100), kRed); // second tile
    // The second tile starts at 308, so 313 is texel column 5, in the green half; 309 above is
    // column 1, in the red half.
    EXPECT_EQ(pixelAt(313, 100), kGreen);
    EXPECT_EQ(pixelAt(300, 107), kBlue);
    // Rotated: the bitmap's top row runs down the right edge.
    EXPECT_EQ(pixelAt(419, 100), kRed);
    EXPECT_EQ(pixelAt(419, 107), kGreen);
    EXPECT_EQ(pixelAt(412, 100), kBlue);
}

// Corners in DrawRotate's order: 0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right for an upright quad.
std::array<CVector2, 4> uprightCorners(float x, float y, float w, float h)
{
    // The order goes row by row and not round the outline, so corner 3 lies diagonally opposite
    // corner 0.
    return {CVector2(x, y), CVector2(x + w, y), CVector2(x, y + h), CVector2(x + w, y + h)};
}

TEST_F(GLCanvas2D, QuadsFillTheirCornersShadeBetweenThemAndBlendWhenTranslucent)
{
    const auto square = uprightCorners(100, 100, 20, 10);
    const CVector4 red[4] = {CVector4(1, 0, 0, 1), CVector4(1, 0, 0, 1), CVector4(1, 0, 0, 1), CVector4(1, 0, 0, 1)};
    canvas->drawQuad(square.data(), red, di_normal());
    // A diamond: the corners need not be a rectangle.
    const CVector2 diamond[4] = {CVector2(200, 100), CVector2(210, 110), CVector2(190, 110), CVector2(200, 120)};
    const CVector4 green[4] = {CVector4(0, 1, 0, 1), CVector4(0, 1, 0, 1), CVector4(0, 1, 0, 1),
                               CVector4(0, 1, 0, 1)};
    canvas->drawQuad(diamond, green, di_normal());
    // Black on the left edge, white on the right: a ramp across.
    const auto ramp = uprightCorners(300, 100, 64, 8);
    const CVector4 shades[4] = {CVector4(0, 0, 0, 1), CVector4(1, 1, 1, 1), CVector4(0, 0, 0, 1),
                                CVector4(1, 1, 1, 1)};
    canvas->drawQuad(ramp.data(), shades, di_normal());
    // Half-transparent blue over the red quad's right half.
    const auto over = uprightCorners(110, 100, 10, 10);
    const CVector4 halfBlue[4] = {CVector4(0, 0, 1, 0.5f), CVector4(0, 0, 1, 0.5f), CVector4(0, 0, 1, 0.5f),
                                  CVector4(0, 0, 1, 0.5f)};
    canvas->drawQuad(over.data(), halfBlue, di_normal());
    // No record asked for blending; the alpha of 0.5 in the corner colours switched it on.
    EXPECT_EQ(canvas->get2DBlend(), 1);
    // Nothing at all with a corner that is not a number.
    const CVector2 broken[4] = {CVector2(0, 0), CVector2(NAN, 0), CVector2(0, 8), CVector2(8, 8)};
    canvas->drawQuad(broken, red, di_normal());
    canvas->endPaint();

    EXPECT_EQ(pixelAt(100, 100), kRed);
    EXPECT_EQ(pixelAt(109, 109), kRed);
    EXPECT_EQ(pixelAt(99, 100), kBlack);
    EXPECT_EQ(pixelAt(100, 110), kBlack);
    const auto mixed = pixelAt(115, 105);
    // Half of full red and half of full blue are 127.5 each, and the tolerance covers either way
    // of rounding.
    EXPECT_NEAR(mixed[0], 127, 3);
    EXPECT_EQ(mixed[1], 0);
    EXPECT_NEAR(mixed[2], 127, 3);
    EXPECT_EQ(pixelAt(120, 105), kBlack);
    EXPECT_EQ(pixelAt(200, 110), kGreen);
    // The diamond holds points whose distances from (200, 110) in x and y add up to at most 10.
    // The centre of this pixel is 8.5 + 8.5 = 17 away.
    EXPECT_EQ(pixelAt(191, 101), kBlack); // outside the diamond's edge
    EXPECT_EQ(pixelAt(208, 118), kBlack);
    EXPECT_LT(pixelAt(301, 104)[0], 16);
    // The colour follows the pixel centre: 32.5 / 64 of 255 is about 129.5. In the same way column
    // 301 gives about 6 and column 362 about 249.
    EXPECT_NEAR(pixelAt(332, 104)[0], 128, 6);
    EXPECT_GT(pixelAt(362, 104)[0], 240);
    // This pixel lies inside the quad with the NAN corner and shows that no part of it was drawn.
    EXPECT_EQ(pixelAt(4, 4), kBlack);
}

TEST_F(GLCanvas2D, TexturedQuadsMapTheirTexturePointsUprightAndNeedADrawableBitmap)
{
    qel_refptr<CGLBitmap> q = makeQuadrants();
    const auto upright = uprightCorners(100, 100, 16, 16);
    const CVector2 whole[4] = {CVector2(0, 0), CVector2(1, 0), CVector2(0, 1), CVector2(1, 1)};
    canvas->drawTexturedQuad(upright.data(), whole, q.get(), di_normal());
    // Mirrored left to right by the texture points, and scaled to 8 x 8.
    const auto small = uprightCorners(200, 100, 8, 8);
    // Only the left and right values are swapped, so green comes to the top left while blue and
    // white stay at the bottom.
    const CVector2 mirrored[4] = {CVector2(1, 0), CVector2(0, 0), CVector2(1, 1), CVector2(0, 1)};
    canvas->drawTexturedQuad(small.data(), mirrored, q.get(), di_normal());
    // Only the bottom-right quadrant, tinted by the record.
    DrawInfo tint;
    tint.mulwithcolor = true;
    tint.color = CVector3(1, 0, 0);
    // This quarter of the bitmap is white, so multiplying by the record's red gives pure red. An
    // untinted draw would leave it white.
    const CVector2 corner[4] = {CVector2(0.5f, 0.5f), CVector2(1, 0.5f), CVector2(0.5f, 1), CVector2(1, 1)};
    const auto tinted = uprightCorners(300, 100, 8, 8);
    canvas->drawTexturedQuad(tinted.data(), corner, q.get(), tint);
    canvas->endPaint();

    EXPECT_EQ(pixelAt(100, 100), kRed);
    EXPECT_EQ(pixelAt(115, 100), kGreen);
    EXPECT_EQ(pixelAt(100, 115), kBlue);
    EXPECT_EQ(pixelAt(115, 115), kWhite);
    EXPECT_EQ(pixelAt(116, 100), kBlack);
    EXPECT_EQ(pixelAt(200, 100), kGreen);
    EXPECT_EQ(pixelAt(207, 100), kRed);
    EXPECT_EQ(pixelAt(200, 107), kWhite);
    EXPECT_EQ(pixelAt(207, 107), kBlue);
    EXPECT_EQ(pixelAt(300, 100), kRed);
    EXPECT_EQ(pixelAt(307, 107), kRed);

    // A bitmap that cannot be drawn, or broken texture points, leave
    // OpenGL alone: the texture bound last is not drawn in its place.
    qel_refptr<CBinBitmap> software(new CBinBitmap());
    software->setSize(4, 4, 3);
    qel_refptr<CGLBitmap> empty(new CGLBitmap());
    const CVector2 broken[4] = {CVector2(0, 0), CVector2(1, INFINITY), CVector2(0, 1), CVector2(1, 1)};
    const auto spot = uprightCorners(0, 0, 8, 8);
    DrawInfo blended;
    // The record asks for a change of blending, so a canvas that set the state before checking the
    // bitmap would be caught by the call counter.
    blended.blendingmode = 1;
    GLCallCounter counter;
    canvas->drawTexturedQuad(spot.data(), whole, nullptr, blended);
    canvas->drawTexturedQuad(spot.data(), whole, software.get(), blended);
    canvas->drawTexturedQuad(spot.data(), whole, empty.get(), blended);
    canvas->drawTexturedQuad(spot.data(), broken, q.get(), blended);
    EXPECT_EQ(counter.calls(), 0u);
    EXPECT_EQ(canvas->getBatchCount(), 0);
    canvas->endPaint();
    EXPECT_EQ(pixelAt(4, 4), kBlack);
}

TEST_F(GLCanvas2D, VertexColoursFollowTheDrawInfoFlags)
{
    struct Case {
        const char* name;
        bool color, alpha, colorWithAlpha;
        uint32_t packed;
    };
    // The packed colour has alpha in the highest byte, then blue, green and red. For "all", red is
    // 0.5 * 255 = 127 (7F), green 0.503 * 0.5 * 255 = 64 (40), blue 0 and alpha 127, which gives
    // 7F00407F.
    const Case cases[] = {
        {"none", false, false, false, 0xFFFFFFFFu},
        {"colour", true, false, false, 0xFF0080FFu},
        {"alpha", false, true, false, 0x7FFFFFFFu},
        {"colourTimesAlphaOnly", false, false, true, 0xFF7F7F7Fu},
        {"all", true, true, true, 0x7F00407Fu},
    };
    qel_refptr<CGLBitmap> bitmap = makePlain(CVector4(1, 1, 1, 1));
    for (const Case& c : cases) {
        DrawInfo di;
        di.color = CVector3(1.0f, 0.503f, 0.0f);
        // 0.5 * 255 is 127.5 and the expected byte is 7F, so the fraction is cut off and not
        // rounded up.
        di.alpha = 0.5f;
        di.mulwithcolor = c.color;
        di.mulalphawithalpha = c.alpha;
        di.mulcolorwithalpha = c.colorWithAlpha;
        canvas->DrawSegment(0, 0, 0, 0, 4, 4, bitmap.get(), di);
        EXPECT_EQ(canvas->getBatchVertices()[0].color, c.packed) << c.name;
        // Emptying the batch makes the next case's first vertex land at index 0 again, where the
        // check reads it.
        canvas->flushBatch();
    }
}

TEST_F(GLCanvas2D, BitmapsThatCannotBeDrawnLeaveEverythingAsItWas)
{
    qel_refptr<CBinBitmap> software(new CBinBitmap());
    software->setSize(4, 4, 3);
    qel_refptr<CGLBitmap> empty(new CGLBitmap());
    qel_refptr<CGLBitmap> fine = makePlain(CVector4(1, 0, 0, 1));
    DrawInfo di;
    // With blending asked for, a refused bitmap that still changed the state would show in the
    // checks of calls and get2DBlend below.
    di.blendingmode = 1;
    GLCallCounter counter;
    EXPECT_EQ(canvas->drawSegment(0, 0, 0, 0, 4, 4, software.get(), di), 0);
    EXPECT_EQ(canvas->drawSegment(0, 0, 0, 0, 4, 4, nullptr, di), 0);
    EXPECT_EQ(canvas->drawSegment(0, 0, 0, 0, 4, 4, empty.get(), di), 0);
    canvas->DrawStretch(CRect(0, 0, 4, 4), CRect(0, 0, 4, 4), empty.get(), di);
    canvas->DrawRepeat(0, 0, 4, 4, software.get(), di);
    EXPECT_EQ(canvas->drawSegment(0, 0, 0, 0, 4, NAN, fine.get(), di), 0);
    EXPECT_EQ(counter.calls(), 0u);
    EXPECT_EQ(canvas->getBatchCount(), 0);
    EXPECT_EQ(canvas->get2DBlend(), 0);
    EXPECT_FALSE(canvas->is2DTextureOn());
    // The same record with a drawable bitmap is accepted, so the zeros above come from the bitmaps
    // and the NAN and not from the record.
    EXPECT_EQ(canvas->drawSegment(0, 0, 0, 0, 4, 4, fine.get(), di), 1);
}

TEST_F(GLCanvas2D, BlendModeTwoSwitchesBlendingOnAndKeepsTheFunction)
{
    GLCallCounter counter;
    // The first argument is the alpha test, the second the blending. Going from off to mode 2
    // needs the enable but leaves the blend function to whatever was set before.
    canvas->set2DBlend(0, 2);
    EXPECT_EQ(counter.calls("glEnable"), 1u);
    EXPECT_EQ(counter.calls("glBlendFunc"), 0u);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    counter.restart();
    canvas->set2DBlend(0, 1); // on to on: the function only
    EXPECT_EQ(counter.calls("glEnable"), 0u);
    EXPECT_EQ(counter.calls("glBlendFunc"), 1u);
    counter.restart();
    canvas->set2DBlend(2, 1);
    EXPECT_EQ(counter.calls("glAlphaFunc"), 1u);
    GLint func = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
    counter.restart();
    // Repeating the current pair must cost no OpenGL call at all.
    canvas->set2DBlend(2, 1);
    EXPECT_EQ(counter.calls(), 0u);
    canvas->set2DBlend(0, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}

// --- the bound bitmap

TEST_F(GLCanvas2D, TheBoundBitmapIsHeldAndANewOneAtItsAddressIsBound)
{
    qel_refptr<CGLBitmap> red = makePlain(CVector4(1, 0, 0, 1));
    CGLBitmap* raw = red.get();
    canvas->DrawSegment(0, 0, 0, 0, 4, 4, raw, di_normal());
    canvas->flushBatch();
    EXPECT_EQ(raw->getRefCount(), 2); // ours and the canvas's
    // The canvas's reference is now the only one left, which keeps raw valid for the lines below.
    red = nullptr;
    EXPECT_EQ(canvas->getBound2DBitmap(), raw); // still alive: the canvas holds it

    // Replacing the pixels of the bound bitmap uploads them at the next draw.
    qel_refptr<CGLBitmap> again(raw);
    again->fill(CVector4(0, 0, 1, 1));
    canvas->DrawSegment(20, 0, 0, 0, 4, 4, raw, di_normal());
    canvas->flushBatch();
    EXPECT_EQ(pixelAt(0, 0), kRed);   // drawn before the change
    EXPECT_EQ(pixelAt(21, 1), kBlue); // after it

    // A bitmap whose texture was replaced is bound again.
    again->setSizeCube(4, 4, 3);
    again->setSize(4, 4, 3);
    again->fill(CVector4(0, 1, 0, 1));
    canvas->DrawSegment(40, 0, 0, 0, 4, 4, raw, di_normal());
    canvas->flushBatch();
    EXPECT_EQ(pixelAt(41, 1), kGreen);

    // Leaving 2D lets go of it; a new bitmap (possibly at the same address)
    // is bound for its own texture.
    canvas->setDrawMode(4);
    EXPECT_EQ(canvas->getBound2DBitmap(), nullptr);
    EXPECT_EQ(again->getRefCount(), 1);
    // With the canvas's reference gone this was the last one, so the bitmap is freed and its
    // memory can be used for the next.
    again = nullptr;
    qel_refptr<CGLBitmap> white = makePlain(CVector4(1, 1, 1, 1));
    canvas->DrawSegment(60, 0, 0, 0, 4, 4, white.get(), di_normal());
    canvas->flushBatch();
    EXPECT_EQ(pixelAt(61, 1), kWhite);
}

TEST_F(GLCanvas2D, AChangedMarkBindsTheBitmapAgain)
{
    qel_refptr<CGLBitmap> bitmap = makePlain(CVector4(1, 0, 0, 1));
    canvas->DrawSegment(0, 0, 0, 0, 4, 4, bitmap.get(), di_normal());
    canvas->flushBatch();
    // The bitmap is already bound, so only this mark can cause the bind counted below. DrawSegment
    // binds and clears the mark right away, without waiting for a flush.
    bitmap->setChangePending(true);
    GLCallCounter counter;
    canvas->DrawSegment(0, 0, 0, 0, 4, 4, bitmap.get(), di_normal());
    EXPECT_FALSE(bitmap->isChangePending());
    EXPECT_EQ(counter.calls("glBindTexture"), 1u);
}

// --- the 2D bracket inside 3D

TEST_F(GLCanvas2D, TheBracketGivesTheThreeDimensionalStateBack)
{
    canvas->setDrawMode(0);
    // Each of these modes differs from the plain 2D state, so the test can see begin2D switch it
    // off and end2D bring it back.
    canvas->setBlendMode(3);
    canvas->setAlphaTestMode(1);
    canvas->setDepthMode(12);
    canvas->setCullMode(2);
    qel_refptr<CGLBitmap> stageBitmap = makePlain(CVector4(0, 0, 1, 1));
    canvas->bindTexture(0, stageBitmap.get());
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);

    canvas->begin2D();
    EXPECT_TRUE(canvas->isIn2DMode());
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    qel_refptr<CGLBitmap> other = makePlain(CVector4(1, 0, 0, 1));
    // Bitmap and blending are changed inside the bracket as well, so end2D has real changes to
    // undo. The segment is still waiting and must be drawn before the 3D state returns.
    canvas->DrawSegment(0, 0, 0, 0, 4, 4, other.get(), di_alpha_combine());
    GLCallCounter counter;
    canvas->end2D();
    EXPECT_EQ(counter.drawCalls(), 1u);
    EXPECT_EQ(pixelAt(1, 1), kRed);

    EXPECT_FALSE(canvas->isIn2DMode());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    EXPECT_EQ(source, GL_ONE);
    // Stage 0 has its own bitmap on unit 0 again.
    GLint bound = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The binding was read into bound before this call, so nothing bindAndGetName does can
    // influence the result.
    EXPECT_EQ(GLuint(bound), stageBitmap->bindAndGetName());
    GLdouble after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(after[i], projection[i]);
    // Stage 0 is emptied before the local reference to its bitmap ends.
    canvas->bindTexture(0, nullptr);
}

TEST_F(GLCanvas2D, DebugLinesDrawInImmediateModeWithoutFlushing)
{
    canvas->setDrawMode(0);
    canvas->setLighting(true);
    canvas->begin2D();
    brush(1, 1, 1);
    // These three vertices wait in the batch while the debug lines are drawn, and must still be
    // waiting afterwards.
    canvas->addUntexturedTriangle(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 1, 0), CVector4(1, 1, 1, 1));
    GLCallCounter counter;
    canvas->debug_BeginLines(CVector3(1, 0, 0));
    EXPECT_TRUE(canvas->isDrawingDebugLines());
    canvas->debug_Line(CVector3(200.5f, 10, 0), CVector3(200.5f, 40, 0));
    // The colour can change in the middle of a run; lines already given keep theirs, as the red
    // one at column 200 shows.
    canvas->debug_NewColor(CVector3(0, 1, 0));
    canvas->debug_Line(CVector3(210.5f, 10, 0), CVector3(210.5f, 40, 0));
    canvas->debug_EndLines();
    EXPECT_FALSE(canvas->isDrawingDebugLines());
    // The lines are on screen although the batch was neither drawn nor emptied. They therefore
    // appear before anything still waiting, even if it was added earlier.
    EXPECT_EQ(counter.drawCalls(), 0u);
    EXPECT_EQ(canvas->getBatchCount(), 3);
    EXPECT_EQ(pixelAt(200, 20), kRed);
    EXPECT_EQ(pixelAt(210, 20), kGreen);
    // Lighting was switched on before the bracket and has to be on still once the debug lines are
    // done.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    canvas->end2D();
    canvas->setLighting(false);
}

TEST_F(GLCanvas2D, StandardBrushesAreSharedByEveryCanvas)
{
    // Both canvases are alive at the same time, so equal pointers mean one shared set and not
    // memory that was used again.
    qel_refptr<CGLCanvas> second = new CGLCanvas(nullptr);
    CStdBrushes* brushes = canvas->getStdBrushes();
    ASSERT_NE(brushes, nullptr);
    EXPECT_EQ(second->getStdBrushes(), brushes);
}

} // namespace
