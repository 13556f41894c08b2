// The HDR chain drawn through the system port on Mesa: each stage is one
// renderToBitmap logged under its name, the luminance adapts to a constant
// frame, and the output's view rectangle is a displayable image. A scene
// manager that is no system port draws nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "engine/HDRChain.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/RenderSettings.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "port/HDRStageRenderer.h"
#include "port/SystemPort.h"
#include "scene/RecordingRenderMode.h"
#include "shader/GLSLProgram.h"

using namespace scenemanager;

namespace {

class GLHDRStageRenderer : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        canvas = testsupport::makeGLTestCanvas();
        log = new testsupport::RecordingFrameLog;
        canvas->setLogging(log.get());
        settings.hdrActive = true;
        settings.hdrAdaptionSpeed = 1;
        settings.hdrLuminance = 3;
        settings.hdrDepthOfField = 0; // the stage list below has no focus stages
        mode = new MultiTextureRenderMode(&settings);
        position = testsupport::makeFloatTexture(1024, 1024);
        frame = testsupport::makeFloatTexture(
            1024, 1024, std::vector<CVector4>(1024 * 1024, CVector4(0.8f, 0.8f, 0.8f, 1.0f)), true);
    }
    void TearDown() override
    {
        installHDRStageRenderer(nullptr);
        canvas->setLogging(nullptr);
        GLSLProgram::useNone();
        CFrameBufferObject::clearCaches();
        GLTest::TearDown();
    }

    SHDRChainSetup setupFor(SceneManager* manager)
    {
        SHDRChainSetup setup;
        setup.canvas = canvas.get();
        setup.manager = manager;
        setup.settings = &settings;
        setup.positionTarget = position.get();
        return setup;
    }

    CVector4 texel(CQelBitmap* bitmap, int x)
    {
        testsupport::FloatTarget t(dynamic_cast<CGLBitmap*>(bitmap));
        return t.texel(x, 0);
    }

    testsupport::QuietLog quiet;
    qel_refptr<CGLCanvas> canvas;
    qel_refptr<testsupport::RecordingFrameLog> log;
    RenderSettingsValues settings;
    qel_refptr<MultiTextureRenderMode> mode;
    qel_refptr<CGLBitmap> position;
    qel_refptr<CGLBitmap> frame;
};

TEST_F(GLHDRStageRenderer, ChainRunsThroughTheSystemPortAndAdapts)
{
    installSystemPortStageRenderer();
    SystemPort port(canvas.get(), mode.get(), nullptr);
    {
        CHDRChain chain;
        ASSERT_TRUE(chain.build(setupFor(&port)));
        SHDRFrameInput in;
        in.time = 1.0;
        CQelBitmap* out = chain.postProcess(frame.get(), in);
        ASSERT_EQ(out, chain.getOutput());
        // One logged image per stage, in order, with the target's size.
        EXPECT_EQ(log->images,
                  (std::vector<std::string>{"m_scaldown 64x64 1",
                                            "m_RGBtoLogLuminance 64x64 1",
                                            "m_SumLuminance 16x16 1",
                                            "m_SumLuminance_16_4 4x4 1",
                                            "m_SumLuminanceFinal 2x1 1",
                                            "m_CalculateAdaptedLuminance 1x1 1",
                                            "m_CopyBackAdapted 2x1 1",
                                            "m_basicglare.m_scaltoquarter 256x256 1",
                                            "m_basicglare.m_Blur5XFilter 256x256 1",
                                            "m_basicglare.m_Blur5YFilter 256x256 1",
                                            "m_basicglare.m_BlurMax5XFilter 256x256 1",
                                            "m_basicglare.m_BlurMax5YFilter 256x256 1",
                                            "m_basicglare.m_filteru 256x256 1",
                                            "m_basicglare.m_filterv 256x256 1",
                                            "m_basicglare.m_Final4NoMotionBlur 1024x1024 1"}));
        for (int i = 0; i < 30; ++i) {
            in.time += 0.1;
            chain.postProcess(frame.get(), in);
        }
        expectNoGLError("HDR chain through the system port");
        const float lum = texel(chain.getLuminance2x1(), 0).x;
        EXPECT_NEAR(lum, 0.81f, 0.02f);
        EXPECT_NEAR(texel(chain.getLuminance2x1(), 1).x, lum, 0.01f * lum);

        testsupport::FloatTarget o(dynamic_cast<CGLBitmap*>(out));
        const std::vector<CVector4> px = o.read();
        const SStageRect v0 = chain.getV0();
        EXPECT_EQ(v0, (SStageRect{0, 304, 960, 1024}));
        // The rectangle counts rows from the top: the view is the output's
        // rows 0..719 (from the bottom), where the frame's view lies in the
        // targets. Inside it: grey, 0..1, alpha 1; above it the cleared rows
        // stay black.
        for (const int y : {0, 360, 719})
            for (const int x : {0, 480, 959}) {
                const CVector4& p = px[static_cast<size_t>(y * 1024 + x)];
                EXPECT_GT(p.x, 0.05f) << x << "," << y;
                EXPECT_LE(p.x, 1.0f);
                EXPECT_FLOAT_EQ(p.w, 1.0f);
            }
        EXPECT_FLOAT_EQ(px[static_cast<size_t>(720 * 1024 + 10)].x, 0.0f);
    }
}

// A grey view of known luminance under the sky's daylight values: the
// luminances read back are the view's (plus the log's delta), and the
// shown grey in the view's middle is the final stage's formula for that
// pixel; after ten seconds the chain logs the same figures.
TEST_F(GLHDRStageRenderer, AGreyFrameIsShownAsTheToneMappingFormulaGives)
{
    installSystemPortStageRenderer();
    SystemPort port(canvas.get(), mode.get(), nullptr);
    struct Case {
        float grey;
        CVector4 sky;
    };
    // Noon (daylight 1) and dusk (daylight 0.25) over three luminances.
    const Case cases[] = {{0.05f, {2.0f, 0.0f, 2.0f, 0.5f}},
                          {0.3f, {2.0f, 0.0f, 2.0f, 0.5f}},
                          {2.0f, {2.0f, 0.0f, 2.0f, 0.5f}},
                          {0.3f, {1.25f, 0.0f, 1.25f, 2.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grey);
        testsupport::LogCapture capture;
        // Grey in the view (rows 0..719, columns 0..959), black in the
        // padding, which the measurement leaves out.
        std::vector<CVector4> texels(1024 * 1024, CVector4(0.0f, 0.0f, 0.0f, 1.0f));
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 960; ++x)
                texels[static_cast<size_t>(y * 1024 + x)] = CVector4(c.grey, c.grey, c.grey, 1.0f);
        qel_refptr<CGLBitmap> grey = testsupport::makeFloatTexture(1024, 1024, texels, true);
        CHDRChain chain;
        ASSERT_TRUE(chain.build(setupFor(&port)));
        SHDRFrameInput in;
        in.hasSky = true;
        in.skyHDR = c.sky;
        in.time = 1.0;
        CQelBitmap* out = nullptr;
        for (int i = 0; i < 105; ++i, in.time += 0.1)
            out = chain.postProcess(grey.get(), in);
        ASSERT_EQ(out, chain.getOutput());
        expectNoGLError("grey frame through the chain");

        SHDRToneFigures f;
        ASSERT_TRUE(chain.measureToneFigures(f));
        EXPECT_NEAR(f.frameLuminance, c.grey + 0.01f, 0.02f * (c.grey + 0.01f));
        EXPECT_NEAR(f.adaptedLuminance, f.frameLuminance, 0.01f * f.frameLuminance);
        EXPECT_FLOAT_EQ(f.colourTransform.x, c.sky.x);
        EXPECT_FLOAT_EQ(f.threshold, c.sky.w);
        EXPECT_FLOAT_EQ(f.white, 4.0f);
        // The formula for the frame's own grey (not the adapted value).
        const SHDRToneFigures expected =
            hdrToneFigures(f.frameLuminance, f.adaptedLuminance, c.grey, f.luminanceMultiplier, f.white,
                           f.colourTransform, f.threshold, f.glareWeight, f.starWeight);
        testsupport::FloatTarget o(dynamic_cast<CGLBitmap*>(out));
        const CVector4 middle = o.texel(480, 360);
        EXPECT_NEAR(middle.x, expected.shown, 0.01f);
        EXPECT_NEAR(middle.y, expected.shown, 0.01f);
        EXPECT_EQ(capture.countStartingWith("HDR luminance: frame "), 1);
    }
}

TEST_F(GLHDRStageRenderer, AManagerThatIsNoSystemPortDrawsNothing)
{
    SceneManager plain(canvas.get());
    CSystemPortStageRenderer renderer;
    SHDRChainSetup setup = setupFor(&plain);
    setup.renderer = &renderer;
    CHDRChain chain;
    ASSERT_TRUE(chain.build(setup));
    SHDRFrameInput in;
    // No final stage was drawn: the frame is handed on, never the cleared
    // output.
    EXPECT_EQ(chain.postProcess(frame.get(), in), frame.get());
    EXPECT_EQ(chain.getFrameValues().finalStage, nullptr);
    EXPECT_TRUE(log->images.empty());
    expectNoGLError("refused stages");
}

} // namespace
