// The HDR chain on Mesa: every stage drawn with its real program through the
// screen-rectangle helper. A constant frame's adapted luminance converges,
// the output is a displayable image, a non-finite pixel does not break the
// adaptation carried from frame to frame, and no GL error occurs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/HDRChain.h"
#include "engine/RenderSettings.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/PostTestParts.h"

namespace {

using testsupport::FloatTarget;
using testsupport::PixelRect;

// Runs a stage the way the scene manager does: a frame buffer over the
// target, optional clear to (0, 0, 0, 1), one rectangle with the material.
class ScreenRectangleStageRenderer : public IHDRStageRenderer {
public:
    bool renderToBitmap(scenemanager::SceneManager* manager, scenemanager::PixelMaterial* material,
                        CQelBitmap* target, int, const SStageRect& r, int flags, const CQelString&) override
    {
        auto* texture = dynamic_cast<CGLBitmap*>(target);
        if (!manager || !texture)
            return false;
        FloatTarget t(texture);
        if (flags & 1)
            t.clear(CVector4(0.0f, 0.0f, 0.0f, 1.0f));
        const bool drawn = testsupport::drawPass(*manager, material, t, PixelRect{r.x0, r.y0, r.x1, r.y1});
        drawn ? ++drawnStages : ++skippedStages;
        return drawn;
    }
    int drawnStages = 0;
    int skippedStages = 0;
};

class GLHDRChain : public posttest::GLPostFixture {
protected:
    void SetUp() override
    {
        GLPostFixture::SetUp();
        canvas->setDrawableSize(CIVector2(160, 120));
        settings.hdrActive = true;
        settings.hdrAdaptionSpeed = 1;
        settings.hdrLuminance = 3;
        settings.hdrGlare = 2;
        settings.hdrStarEffect = 2;
        // Positions 5 units in front of the camera for the focus stages.
        position = flat(256, 128, CVector4(0.0f, 0.0f, -5.0f, 1.0f));
        frame = flat(256, 128, CVector4(0.8f, 0.8f, 0.8f, 1.0f), true);
    }
    void TearDown() override
    {
        chain.reset();
        CDeferredGlobalData::shutdown();
        GLPostFixture::TearDown();
    }

    bool build()
    {
        chain = std::make_unique<CHDRChain>();
        SHDRChainSetup setup;
        setup.canvas = canvas.get();
        setup.manager = manager.get();
        setup.settings = &settings;
        setup.renderer = &renderer;
        setup.positionTarget = position.get();
        return chain->build(setup);
    }

    CQelBitmap* run(double time)
    {
        SHDRFrameInput in;
        in.time = time;
        return chain->postProcess(frame.get(), in);
    }

    // Texel (x, 0) of a 2 x 1 or 1 x 1 float buffer of the chain.
    CVector4 texel(CQelBitmap* bitmap, int x)
    {
        FloatTarget t(dynamic_cast<CGLBitmap*>(bitmap));
        return t.texel(x, 0);
    }

    RenderSettingsValues settings;
    ScreenRectangleStageRenderer renderer;
    qel_refptr<CGLBitmap> position;
    qel_refptr<CGLBitmap> frame;
    std::unique_ptr<CHDRChain> chain;
};

TEST_F(GLHDRChain, ConstantFrameAdaptsToItsLuminanceAndGivesADisplayableImage)
{
    ASSERT_TRUE(build());
    settings.hdrDepthOfField = 1;
    double time = 1.0;
    CQelBitmap* out = run(time);
    ASSERT_EQ(out, chain->getOutput());
    const float first = texel(chain->getLuminance2x1(), 1).x;
    for (int i = 0; i < 60; ++i)
        out = run(time += 0.1);
    EXPECT_EQ(renderer.skippedStages, 0);
    expectNoGLError("HDR chain frames");

    const CVector4 lum = texel(chain->getLuminance2x1(), 0);
    const CVector4 adapted = texel(chain->getLuminance2x1(), 1);
    ASSERT_TRUE(std::isfinite(lum.x) && std::isfinite(adapted.x));
    EXPECT_GT(lum.x, 0.0f);
    EXPECT_NEAR(adapted.x, lum.x, 0.01f * std::fabs(lum.x));
    EXPECT_NEAR(texel(chain->getAdaptedLuminance(), 0).x, adapted.x, 1e-4f);
    // It moved there from the cleared start.
    EXPECT_GT(std::fabs(first - adapted.x), 0.01f * std::fabs(lum.x));
    // The focus follows the 5 units of the position target.
    EXPECT_NEAR(texel(chain->getFocus2x1(), 1).x, 5.0f, 0.1f);

    // The output's view rectangle: 0..1, alpha 1, and not black.
    FloatTarget o(dynamic_cast<CGLBitmap*>(out));
    const std::vector<CVector4> px = o.read();
    const SStageRect v0 = chain->getV0();
    float brightest = 0.0f;
    for (int y = v0.y0; y < v0.y1; ++y)
        for (int x = v0.x0; x < v0.x1; ++x) {
            const CVector4& p = px[static_cast<size_t>(y * 256 + x)];
            ASSERT_TRUE(p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f && p.z >= 0.0f && p.z <= 1.0f)
                << x << "," << y;
            ASSERT_FLOAT_EQ(p.w, 1.0f);
            brightest = std::max(brightest, p.x);
        }
    EXPECT_GT(brightest, 0.1f);
}

TEST_F(GLHDRChain, ANonFinitePixelDoesNotBreakTheCarriedAdaptation)
{
    // Every pixel non-finite, so that the sparse down-scaling meets them.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<CVector4> texels(256 * 128, CVector4(nan, nan, nan, 1.0f));
    for (size_t i = 0; i < texels.size(); i += 2)
        texels[i] = CVector4(inf, inf, 0.0f, 1.0f);
    testsupport::setFloatTexels(frame.get(), texels);
    ASSERT_TRUE(build());
    double time = 1.0;
    for (int i = 0; i < 5; ++i)
        run(time += 0.1);
    EXPECT_TRUE(std::isfinite(texel(chain->getLuminance2x1(), 1).x));
    EXPECT_TRUE(std::isfinite(texel(chain->getAdaptedLuminance(), 0).x));
    // The broken pixels are gone; the adapted value must recover.
    testsupport::setFloatTexels(frame.get(), std::vector<CVector4>(256 * 128, CVector4(0.5f, 0.5f, 0.5f, 1.0f)));
    for (int i = 0; i < 40; ++i)
        run(time += 0.1);
    const CVector4 adapted = texel(chain->getLuminance2x1(), 1);
    EXPECT_TRUE(std::isfinite(adapted.x)) << adapted.x;
    EXPECT_NEAR(adapted.x, texel(chain->getLuminance2x1(), 0).x, 0.01f);
    expectNoGLError("HDR chain with non-finite pixels");
}

TEST_F(GLHDRChain, GlobalDataCarriesTheSwitchAndItsNewTargetsRebuildTheChain)
{
    CDeferredGlobalData* globals = CDeferredGlobalData::getInstance();
    globals->positionTarget = position;
    chain = std::make_unique<CHDRChain>();
    SHDRChainSetup setup;
    setup.canvas = canvas.get();
    setup.manager = manager.get();
    setup.settings = &settings;
    setup.renderer = &renderer;
    setup.globals = globals;
    settings.hdrActive = false;
    EXPECT_FALSE(chain->build(setup));
    EXPECT_EQ(globals->hdrActive, 0);
    settings.hdrActive = true;
    ASSERT_TRUE(chain->build(setup));
    EXPECT_EQ(globals->hdrActive, 1);
    run(1.0);

    // The window grows and the render mode makes new padded targets.
    canvas->setDrawableSize(CIVector2(320, 180));
    qel_refptr<CGLBitmap> bigger = flat(512, 256, CVector4(0.0f, 0.0f, -5.0f, 1.0f));
    globals->positionTarget = bigger;
    frame = flat(512, 256, CVector4(0.8f, 0.8f, 0.8f, 1.0f), true);
    CQelBitmap* out = run(1.1);
    EXPECT_EQ(out->getWidth(), 512);
    EXPECT_EQ(out->getHeight(), 256);
    EXPECT_EQ(chain->getV0(), (SStageRect{0, 76, 320, 256}));
    EXPECT_EQ(chain->getFrameValues().finalStage->getMaterial()->getTexture(postfinal::kPosition), bigger.get());
    EXPECT_EQ(renderer.skippedStages, 0);
    testsupport::FloatTarget o(dynamic_cast<CGLBitmap*>(out));
    const CVector4 corner = o.texel(319, 255);
    EXPECT_GT(corner.x, 0.05f);
    EXPECT_FLOAT_EQ(corner.w, 1.0f);
    expectNoGLError("rebuilt chain");
}

} // namespace
