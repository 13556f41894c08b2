/*
 * Checks the state a canvas keeps between drawing calls: defaults, the window stack, the matrix
 * stacks, accumulated effects and pixel snapping, plus the free combiner helpers. Each canvas test
 * builds its own recording canvas, so no state passes from one test to the next. Matrix changes
 * are read both from the getters and from the journal of uploads, while the window tests depend on
 * each push being matched by a pop.
 */
#include <gtest/gtest.h>

#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "font/QelFont.h"

using namespace testsupport;

namespace {

TEST(CanvasState, NewCanvasDefaults)
{
    RecordingCanvas c;
    EXPECT_EQ(c.getMatrixMode(), 0);
    EXPECT_EQ(c.getWindowIndex(), -1);
    EXPECT_EQ(c.getDPI(), 96.0f);
    EXPECT_EQ(c.getLogicalWidth(), 960);
    EXPECT_EQ(c.getWindowWidth(), 960);
    EXPECT_EQ(c.getWindowHeight(), 720);
    EXPECT_EQ(c.getPixelWidth(), 960);
    EXPECT_EQ(c.getPixelHeight(), 720);
    EXPECT_FALSE(c.getTextAntialias());
    EXPECT_EQ(c.getDepthMode(), 12);
    EXPECT_EQ(c.getFocusDistance(), 5.0f);
    EXPECT_EQ(c.getEffectVector(), CVector3(0, 0, 1));
    EXPECT_EQ(c.getEffectDirection(), CVector3(0, 0, 1));
    // ASSERT, because the next lines dereference the font.
    ASSERT_NE(c.Font(), nullptr);
    EXPECT_EQ(c.Font()->getName(), CQelString(u"!Arial"));
    EXPECT_EQ(c.Font()->getSize(), 8.0f);
    EXPECT_EQ(c.getRect(), CRect(0, 0, 960, 720));
    EXPECT_EQ(c.getIntBox(), CIntBox(0, 0, 0, 960, 720, 1));
    // Starts at 0 so that the 1 expected below must have been written by the call.
    int result = 0;
    c.getQueryResult(&result);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(c.isQueryResultAvailable());
}

TEST(CanvasState, WindowsClipToTheirParent)
{
    RecordingCanvas c;
    ASSERT_TRUE(c.PushWindow(-5, -5, 5000, 5000));
    const SCanvasWindows& w = c.getWindow(0);
    EXPECT_EQ((std::vector<int>{w.clipLeft, w.clipTop, w.clipRight, w.clipBottom}), (std::vector<int>{0, 0, 960, 720}));
    // The window keeps the requested rectangle next to the clipped one, so the request isn't lost
    // when it exceeds the canvas.
    EXPECT_EQ((std::vector<int>{w.left, w.top, w.right, w.bottom}), (std::vector<int>{-5, -5, 5000, 5000}));
    // The fractions are cut off, not rounded: 10.7 becomes 10 and 30.9 becomes 30. The right edge
    // of 2000 stops at the parent's 960.
    ASSERT_TRUE(c.PushWindow(10.7f, 20.2f, 2000, 30.9f));
    const SCanvasWindows& inner = c.getWindow(1);
    EXPECT_EQ((std::vector<int>{inner.clipLeft, inner.clipTop, inner.clipRight, inner.clipBottom}),
              (std::vector<int>{10, 20, 960, 30}));
}

TEST(CanvasState, TheNinthWindowAndAPopWithNoneStayInsideTheStack)
{
    RecordingCanvas c;
    LogCapture log;
    EXPECT_FALSE(c.PopWindow());
    EXPECT_EQ(c.getWindowIndex(), -1);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(c.PushWindow(static_cast<float>(i), 0, 100, 100));
    // A refused push is still counted. Callers that pop once for each push therefore stay
    // balanced: the two pops after this return false and leave the index at 7.
    EXPECT_FALSE(c.PushWindow(50, 50, 60, 60));
    EXPECT_FALSE(c.PushWindow(50, 50, 60, 60));
    EXPECT_EQ(c.getWindowIndex(), 7);
    EXPECT_EQ(c.getWindow(7).left, 7); // not overwritten
    // The pops of the windows that were not stored come first.
    EXPECT_FALSE(c.PopWindow());
    EXPECT_FALSE(c.PopWindow());
    EXPECT_EQ(c.getWindowIndex(), 7);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(c.PopWindow());
    // The counts are level again here, so this pop has neither a stored nor a refused window to
    // take.
    EXPECT_FALSE(c.PopWindow());
    EXPECT_EQ(c.getWindowIndex(), -1);
    EXPECT_FALSE(log.lines.empty());
}

TEST(CanvasState, MatrixOperationsUploadTheChangedStack)
{
    RecordingCanvas c;
    c.setMatrixMode(1);
    c.frustum(-1, 1, -0.5f, 0.5f, 1, 100);
    CMatrix expected;
    expected.Frustum(-1, 1, -0.5f, 0.5f, 1, 100);
    // Exactly one record: frustum uploads, while choosing the mode does not.
    ASSERT_EQ(c.primitives().size(), 1u);
    EXPECT_EQ(c.primitives()[0].kind, Record::Projection);
    EXPECT_EQ(c.primitives()[0].matrix, expected);
    EXPECT_EQ(c.getProjectionTransform(), expected);

    c.setMatrixMode(3);
    c.translate(CVector3(1, 2, 3));
    ASSERT_EQ(c.primitives().back().kind, Record::Texture);
    // Mode 3 is texture unit 1, so the unit is not the mode number itself.
    EXPECT_EQ(c.primitives().back().unit, 1);

    // An unknown mode keeps the current stack but uploads nothing.
    c.clearJournal();
    c.setMatrixMode(7);
    c.translate(CVector3(1, 0, 0));
    EXPECT_TRUE(c.primitives().empty());
    c.setMatrixMode(3);
    // x is 1 + 1 = 2: the translation made under mode 7 went to the stack that mode 3 had
    // selected.
    EXPECT_EQ(c.getCurrentTransform().getPosition(), CVector3(2, 2, 3));

    c.setMatrixMode(0);
    c.pushMatrix();
    c.translate(CVector3(5, 0, 0));
    c.popMatrix();
    // The pop brings back the matrix saved before the translation by 5.
    EXPECT_EQ(c.getModelViewTransform(), CMatrix());
    EXPECT_EQ(c.primitives().back().kind, Record::ModelView);
}

TEST(CanvasState, EffectsSizesAndSnapping)
{
    RecordingCanvas c(1280, 720);
    c.raiseBlur(0.75f);
    // The lower value must not replace the higher one; the strongest request wins until it is
    // taken, and taking it resets it to 0.
    c.raiseBlur(0.5f);
    EXPECT_EQ(c.takeBlur(), 0.75f);
    EXPECT_EQ(c.takeBlur(), 0.0f);
    c.raiseThirdEffect(0.25f);
    EXPECT_EQ(c.takeThirdEffect(), 0.25f);

    c.setPixelSize(CIVector2(1920, 1080));
    // Scales by canvas size over pixel size: 960 * 1280 / 1920 = 640 and 540 * 720 / 1080 = 360.
    EXPECT_EQ(c.pixelToCanvas(CVector2(960, 540)), CVector2(640, 360));

    // Snapping moves to the pixel grid: 1.5 logical units per pixel here.
    EXPECT_EQ(c.snapX(10.2f), 10.2f); // no snap flag
    c.setSnap(true);
    EXPECT_NEAR(c.snapX(10.2f), 10.0f, 1e-4); // N = round(15.3) = 15
    // Snapping twice must change nothing, or a coordinate passed through two drawing layers would
    // drift: 10 * 1.5 is 15 again.
    EXPECT_NEAR(c.snapX(c.snapX(10.2f)), c.snapX(10.2f), 1e-4);
    // The rounded pixel is -1, and -1 / 1.5 = -0.6667.
    EXPECT_NEAR(c.snapX(-0.35f), -0.6666667f, 1e-4); // -0.525 rounds away from zero
}

TEST(CanvasState, CombinerHelpers)
{
    // Indexed by the combiner mode, 0 to 8; the order of the entries is the expectation.
    const int args[] = {1, 2, 2, 2, 3, 2, 2, 2, 0};
    for (int m = 0; m < 9; ++m)
        EXPECT_EQ(getCombinerArg(m), args[m]);
    EXPECT_TRUE(isValidCombinerCode(15));
    EXPECT_FALSE(isValidCombinerCode(16));
    // Code 16 gives back the unit passed in, while code 5 yields 0 although 2 is passed. Codes
    // that isValidCombinerCode refuses, such as 16 and 28, are still decoded here.
    EXPECT_EQ(combinerCodeTextureUnit(16, 2), 2);
    EXPECT_EQ(combinerCodeTextureUnit(10, 0), 1);
    EXPECT_EQ(combinerCodeTextureUnit(28, 0), 3);
    EXPECT_EQ(combinerCodeTextureUnit(5, 2), 0);
    // The two codes of this pair lie 16 apart.
    EXPECT_TRUE(combinerCodesAreAlphaPair(3, 19));
}

} // namespace
