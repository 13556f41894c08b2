// The deferred frame on the system port with the port's HDR stages: what
// the frame paints reaches the whole canvas through the chain and the
// present, its top-left corner at the canvas's top-left, also after the
// canvas changed size.
#include <gtest/gtest.h>

#include <vector>

#include "engine/DeferredRenderMode.h"
#include "engine/HDRChain.h"
#include "engine/RenderSettings.h"
#include "gl/FrameBuffer.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "port/GameSceneStart.h"
#include "shader/deferred/DeferredGlobalData.h"

using namespace scenemanager;

namespace {

// The sky behind the view: one colour over the whole target, and with a
// marker a red square of 8 x 8 pixels in the view's top-left corner.
class ColourBackground : public RenderMode_AdvancedPaintControl {
public:
    ColourBackground(CQelCanvas* canvas, const CVector4& colour, bool marker = false)
        : m_canvas(canvas), m_colour(colour), m_marker(marker)
    {
    }
    void paintBackground() override
    {
        m_canvas->setClearColor(m_colour);
        m_canvas->clearColor();
        ++backgrounds;
        if (!m_marker)
            return;
        GLint view[4] = {};
        glGetIntegerv(GL_VIEWPORT, view);
        glEnable(GL_SCISSOR_TEST);
        glScissor(view[0], view[1] + view[3] - 8, 8, 8);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        m_canvas->setClearColor(m_colour);
    }
    void paintSkyView(const CVector3&, float, float, float, float) override {}
    void paintWorldObjects() override {}
    void paintWorldCallback() override {}
    int backgrounds = 0;

private:
    CQelCanvas* m_canvas;
    CVector4 m_colour;
    bool m_marker;
};

// The canvas's pixels (origin bottom left) after a frame.
struct Screen {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    void read(int w, int h)
    {
        width = w;
        height = h;
        pixels.assign(size_t(w) * size_t(h) * 4, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    bool red(int x, int y) const { return at(x, y)[0] > 100 && at(x, y)[1] < at(x, y)[0] / 2; }
    int brightness(int x, int y) const { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2]; }
};

class GLDeferredFrame : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        canvas = testsupport::makeGLTestCanvas();
        canvas->setCanvasSize(160, 120, 160, 120);
        settings.hdrActive = true;
        ASSERT_EQ(view.start(&settings, canvas.get()), RenderModeKind::Deferred);
        mode = dynamic_cast<DeferredRenderMode*>(view.getRenderMode());
        ASSERT_NE(mode, nullptr);
    }
    void TearDown() override
    {
        view.release();
        installHDRStageRenderer(nullptr);
        CDeferredGlobalData::shutdown();
        CFrameBufferObject::clearCaches();
        canvas = nullptr;
        GLTest::TearDown();
    }
    // Clears the window black, paints a frame and reads the canvas.
    Screen frame(RenderMode_AdvancedPaintControl* control, int width, int height)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, testsupport::kGLTestWidth, testsupport::kGLTestHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        view.getPort()->paintFrame(time += 0.05, control);
        Screen screen;
        screen.read(width, height);
        return screen;
    }

    RenderSettingsValues settings;
    qel_refptr<CGLCanvas> canvas;
    CGameSceneStart view;
    DeferredRenderMode* mode = nullptr;
    double time = 0.0;
};

} // namespace

TEST_F(GLDeferredFrame, TheViewsTopLeftLandsAtTheCanvasTopLeftAlsoAfterAResize)
{
    qel_refptr<ColourBackground> marked =
        new ColourBackground(canvas.get(), CVector4(0.5f, 0.5f, 0.5f, 1.0f), true);
    struct Size {
        int width, height, paddedWidth, paddedHeight;
    };
    for (const Size& size : {Size{160, 120, 256, 128}, Size{300, 200, 512, 256}}) {
        canvas->setCanvasSize(size.width, size.height, size.width, size.height);
        Screen screen;
        for (int i = 0; i < 10; ++i)
            screen = frame(marked.get(), size.width, size.height);
        const int w = size.width, h = size.height;
        EXPECT_EQ(CDeferredGlobalData::getInstance()->paddedWidth, size.paddedWidth);
        EXPECT_EQ(CDeferredGlobalData::getInstance()->paddedHeight, size.paddedHeight);
        EXPECT_EQ(mode->getHDRChain()->getLevels().at(0).iViewHeight, h);
        EXPECT_EQ(mode->getHDRChain()->getFrameCounter(), 10); // built anew for the size
        // The marker in the top-left corner (origin bottom left), grey
        // everywhere else up to every edge.
        EXPECT_TRUE(screen.red(1, h - 2)) << w;
        EXPECT_TRUE(screen.red(6, h - 7)) << w;
        EXPECT_FALSE(screen.red(10, h - 2)) << w;
        EXPECT_FALSE(screen.red(1, h - 11)) << w;
        for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{w - 1, h - 1}, std::pair{w / 2, h / 2}}) {
            EXPECT_GT(screen.brightness(x, y), 60) << w << ": " << x << ", " << y;
            EXPECT_FALSE(screen.red(x, y)) << w << ": " << x << ", " << y;
        }
    }
    EXPECT_EQ(marked->backgrounds, 20);
    expectNoGLError("marked frames");
}
