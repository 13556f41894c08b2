// Paint controls: the OpenGL frame counter and swap, the software surface's
// lock, attach and flip, and the canvas's frame bracket around them.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <string>
#include <vector>

#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLTestContext.h"
#include "gl/PaintControl.h"
#include "software/BinCanvas.h"

using testsupport::GLTest;
using orb::gl::GLCallCounter;

namespace {

// A render window that records what the controls ask of it.
class RecordingWindow : public CPaintControlWindow {
public:
    void swapBuffers() override { calls.push_back("swap"); }
    const SPaintSurface* getScreenSurface() override { return hasSurface ? &surface : nullptr; }
    int lockScreenSurface() override
    {
        calls.push_back("lock");
        return lockResult;
    }
    void unlockScreenSurface() override { calls.push_back("unlock"); }
    void flipScreenSurface() override { calls.push_back("flip"); }
    const char* getLastError() override { return "surface lost"; }
    CBinCanvas* getSoftwareCanvas() override { return canvas; }

    std::vector<std::string> calls;
    SPaintSurface surface;
    bool hasSurface = true;
    int lockResult = 0;
    CBinCanvas* canvas = nullptr;
};

TEST(PaintControl, OpenGLFramesCountAndSwapOnPresent)
{
    RecordingWindow window;
    CSDLOpenGLPaintControl control(&window);
    control.beginFrame();
    control.beginFrame();
    EXPECT_EQ(control.getFrameCounter(), 2);
    control.presentFrame();
    EXPECT_EQ(control.getFrameCounter(), 1);
    EXPECT_EQ(window.calls, std::vector<std::string>{"swap"});
}

TEST(PaintControl, AFrameLeftForLaterIsShownBeforeTheNextOneBegins)
{
    RecordingWindow window;
    CSDLOpenGLPaintControl control(&window);
    control.beginFrame();
    control.presentFrameLater();
    EXPECT_EQ(control.getFrameCounter(), 0);
    EXPECT_TRUE(window.calls.empty());
    EXPECT_TRUE(control.hasFrameToShow());
    control.beginFrame();
    EXPECT_EQ(window.calls, std::vector<std::string>{"swap"});
    EXPECT_FALSE(control.hasFrameToShow());
    // A frame drawn and shown at once after one left for later (a progress
    // screen): the left one is shown at its begin, its own at its end, and
    // the next begin swaps nothing more.
    control.presentFrameLater();
    control.beginFrame();
    control.presentFrame();
    control.beginFrame();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"swap", "swap", "swap"}));
    EXPECT_EQ(control.getFrameCounter(), 1);
}

TEST(PaintControl, SoftwareSurfacesAreLockedOnlyWhenTheyMustBe)
{
    std::vector<uint8_t> pixels(16 * 8 * 4, 0);
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
    struct Case {
        const char* name;
        uint32_t flags;
        int offset;
        bool locks;
    };
    for (const Case& c : {Case{"plain", 0x0, 0, false}, Case{"other flags", 0x10000000, 0, false},
                          Case{"hardware", 0x1, 0, true}, Case{"asynchronous", 0x4, 0, true},
                          Case{"run-length", 0x4000, 0, true}, Case{"offset", 0x0, 8, true}}) {
        RecordingWindow window;
        window.canvas = canvas.get();
        window.surface = SPaintSurface{c.flags, 32, 16, 8, 64, pixels.data(), c.offset};
        qel_refptr<CSDLBinPaintControl> control = new CSDLBinPaintControl(&window);
        canvas->setSurface(nullptr, 0, 0, 0, 32, 4);
        control->beginFrame();
        EXPECT_EQ(control->getLocked(), 1) << c.name;
        EXPECT_EQ(canvas->getWidth(), 16) << c.name; // attached every frame
        control->presentFrame();
        EXPECT_EQ(control->getLocked(), 0) << c.name;
        const std::vector<std::string> expected =
            c.locks ? std::vector<std::string>{"lock", "unlock", "flip"} : std::vector<std::string>{"flip"};
        EXPECT_EQ(window.calls, expected) << c.name;
    }
}

// The pixels of the previous lock are not the surface's once it was
// unlocked: after a failed lock the canvas has no surface for the frame and
// what it draws goes nowhere.
TEST(PaintControl, AFailedLockLeavesTheCanvasWithoutASurfaceAndStillFlips)
{
    std::vector<uint8_t> pixels(16 * 8 * 4, 0);
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
    canvas->setSurface(pixels.data(), 4, 4, 16, 32, 4);
    RecordingWindow window;
    window.canvas = canvas.get();
    window.surface = SPaintSurface{0x1, 32, 16, 8, 64, pixels.data(), 0};
    window.lockResult = -1;
    qel_refptr<CSDLBinPaintControl> control = new CSDLBinPaintControl(&window);
    testing::internal::CaptureStderr();
    control->beginFrame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't lock screen: surface lost\n");
    EXPECT_EQ(control->getLocked(), 0);
    EXPECT_EQ(canvas->getWidth(), 0);
    const std::vector<uint8_t> before = pixels;
    canvas->setClearColor(CVector4(1.0f, 1.0f, 1.0f, 1.0f));
    canvas->clear();
    EXPECT_EQ(pixels, before) << "the canvas wrote into the pixels of the previous lock";
    control->presentFrame();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"lock", "unlock", "flip"}));

    // The software canvas's own frame bracket reaches the control.
    window.calls.clear();
    window.lockResult = 0;
    qel_refptr<CBinCanvas> framed = new CBinCanvas(control.get());
    framed->beginPaint();
    framed->endPaint();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"lock", "unlock", "flip"}));
}

TEST(PaintControl, SurfaceDepthsGiveTheirPixelFormats)
{
    EXPECT_EQ(surfaceFormatOfDepth(32), 4);
    EXPECT_EQ(surfaceFormatOfDepth(24), 2);
    EXPECT_EQ(surfaceFormatOfDepth(16), 5);
    EXPECT_EQ(surfaceFormatOfDepth(8), 0);
}

// The SDL window of the test context, swapped for real.
class SDLTestWindow : public RecordingWindow {
public:
    void swapBuffers() override
    {
        RecordingWindow::swapBuffers();
        SDL_GL_SwapBuffers();
    }
};

// The GL canvas of the test context with the SDL control over that window.
class GLPaintControl : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        canvas = new CGLCanvas(&control);
        canvas->setCanvasSize(testsupport::kGLTestWidth, testsupport::kGLTestHeight, testsupport::kGLTestWidth,
                              testsupport::kGLTestHeight);
    }
    void TearDown() override
    {
        canvas = nullptr;
        GLTest::TearDown();
    }
    SDLTestWindow window;
    CSDLOpenGLPaintControl control{&window};
    qel_refptr<CGLCanvas> canvas;
};

TEST_F(GLPaintControl, TheCanvasBracketsEachFrameWithItsControl)
{
    canvas->beginPaint();
    EXPECT_EQ(control.getFrameCounter(), 1);
    canvas->setClearColor(CVector4(0, 1, 0, 1));
    canvas->clear();
    GLCallCounter counter;
    canvas->endPaint(); // mode 0 outside begin2D: nothing to flush
    EXPECT_EQ(counter.drawCalls(), 0u);
    EXPECT_EQ(control.getFrameCounter(), 0);
    EXPECT_EQ(window.calls, std::vector<std::string>{"swap"});

    // Without a control the bracket only flushes.
    qel_refptr<CGLCanvas> bare = new CGLCanvas(nullptr);
    bare->beginPaint();
    bare->endPaint();
    bare->endPaintLater();
    EXPECT_EQ(window.calls.size(), 1u);
}

TEST_F(GLPaintControl, AFrameEndedForLaterKeepsItsPixelsUntilTheNextBeginShowsIt)
{
    canvas->beginPaint();
    canvas->setClearColor(CVector4(0, 1, 0, 1));
    canvas->clear();
    canvas->endPaintLater();
    EXPECT_TRUE(window.calls.empty());
    // Not swapped yet: the frame is still in the buffer it was drawn into.
    uint8_t pixel[4] = {};
    glReadPixels(testsupport::kGLTestWidth / 2, testsupport::kGLTestHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    canvas->beginPaint();
    EXPECT_EQ(window.calls, std::vector<std::string>{"swap"});
    canvas->endPaint();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"swap", "swap"}));
}

} // namespace
