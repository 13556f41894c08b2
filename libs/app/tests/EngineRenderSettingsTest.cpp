// The render settings view of the engine settings: every getter reads its
// own setting (distinct values, so a crossed wire shows).
#include <gtest/gtest.h>

#include "core/RefPtr.h"
#include "settings/EngineRenderSettings.h"

namespace {

// Writes a value into the engine data through each render setter, then reads it back through the
// IRenderSettings interface of the view built on that data. A second test compares the view over
// untouched data with a default-built RenderSettingsValues, getter by getter. The two guard
// different things: the first catches a getter wired to the wrong setting, the second a default
// changed on one side alone. A new setting therefore needs a line in both tests.
TEST(EngineRenderSettings, EveryGetterReadsItsSetting)
{
    // The view below gets the raw pointer from data.get(). Because data is declared first, it is
    // destroyed after the view.
    qel_refptr<CEngineData> data = new CEngineData;
    data->setRenderMode(1);
    data->setRenderHighEndShadowQuality(2);
    data->setRenderHighEndSkyShadowmap(1024);
    data->setRenderHighEndShadowMapMaxSize(256);
    // A bool has just two values, so this one is false against the true of the two HDR switches. A
    // getter that mixed it up with either of them would fail.
    data->setRenderHighEndDeferredAlphaBlending(false);
    data->setRenderHighEndSkyShadowmapUpdate(3);
    data->setRenderHighEndShadingSolid(5);
    data->setRenderHighEndShadingVoxel(10);
    data->setRenderHighEndShadingPlants(16);
    data->setRenderHighEndMaxLightArea(17);
    data->setRenderHDRActive(true);
    data->setRenderHDRAdaptionSpeed(18);
    data->setRenderHDRLuminance(19);
    data->setRenderHDRBlur(true);
    data->setRenderHDRMotionBlur(20);
    data->setRenderHDRDepthOfField(21);
    data->setRenderHDRFocusAdaptionSpeed(22);
    data->setRenderHDRAperture(23);
    data->setRenderHDRGlare(24);
    data->setRenderHDRStarEffect(25);
    data->setRenderHDRFrontMotion(26);
    // 1.5 and 0.75 are exact in binary, so the comparisons below need no tolerance.
    data->setRenderHDRBrightness(1.5f);
    data->setRenderHDRColorfullness(0.75f);

    CEngineRenderSettings settings(data.get());
    // Reading through the base reference sends the calls through the interface, as in code that
    // knows nothing of the engine data.
    const IRenderSettings& s = settings;
    EXPECT_EQ(s.getRenderMode(), 1);
    EXPECT_EQ(s.getShadowQuality(), 2);
    EXPECT_EQ(s.getSkyShadowMapSize(), 1024);
    EXPECT_EQ(s.getShadowMapMaxSize(), 256);
    EXPECT_FALSE(s.getDeferredAlphaBlending());
    EXPECT_EQ(s.getSkyShadowMapUpdate(), 3);
    EXPECT_EQ(s.getShadingSolid(), 5);
    EXPECT_EQ(s.getShadingVoxel(), 10);
    EXPECT_EQ(s.getShadingPlants(), 16);
    EXPECT_EQ(s.getMaxLightArea(), 17);
    EXPECT_TRUE(s.getHDRActive());
    EXPECT_EQ(s.getHDRAdaptionSpeed(), 18);
    EXPECT_EQ(s.getHDRLuminance(), 19);
    EXPECT_TRUE(s.getHDRBlur());
    EXPECT_EQ(s.getHDRMotionBlur(), 20);
    EXPECT_EQ(s.getHDRDepthOfField(), 21);
    EXPECT_EQ(s.getHDRFocusAdaptionSpeed(), 22);
    EXPECT_EQ(s.getHDRAperture(), 23);
    EXPECT_EQ(s.getHDRGlare(), 24);
    EXPECT_EQ(s.getHDRStarEffect(), 25);
    EXPECT_EQ(s.getHDRFrontMotion(), 26);
    EXPECT_EQ(s.getHDRBrightness(), 1.5f);
    EXPECT_EQ(s.getHDRColorfullness(), 0.75f);
}

} // namespace

namespace {

// The plain values that tests, tools and benchmarks use start where a fresh
// settings file starts (they once differed in fourteen values: an HDR
// luminance of 0 made the exposure eight times the game's).
TEST(EngineRenderSettings, AFreshSettingsObjectReadsLikeThePlainValues)
{
    qel_refptr<CEngineData> data = new CEngineData;
    // No setter has run on this data, so what the view reads are its defaults.
    const CEngineRenderSettings fresh(data.get());
    const RenderSettingsValues plain;
    const IRenderSettings& a = fresh;
    const IRenderSettings& b = plain;
    // The two sides are compared with each other and not with literals: a default may change, as
    // long as it changes in both places.
    EXPECT_EQ(a.getRenderMode(), b.getRenderMode());
    EXPECT_EQ(a.getShadowQuality(), b.getShadowQuality());
    EXPECT_EQ(a.getSkyShadowMapSize(), b.getSkyShadowMapSize());
    EXPECT_EQ(a.getShadowMapMaxSize(), b.getShadowMapMaxSize());
    EXPECT_EQ(a.getDeferredAlphaBlending(), b.getDeferredAlphaBlending());
    EXPECT_EQ(a.getSkyShadowMapUpdate(), b.getSkyShadowMapUpdate());
    EXPECT_EQ(a.getShadingSolid(), b.getShadingSolid());
    EXPECT_EQ(a.getShadingVoxel(), b.getShadingVoxel());
    EXPECT_EQ(a.getShadingPlants(), b.getShadingPlants());
    EXPECT_EQ(a.getMaxLightArea(), b.getMaxLightArea());
    EXPECT_EQ(a.getHDRActive(), b.getHDRActive());
    EXPECT_EQ(a.getHDRAdaptionSpeed(), b.getHDRAdaptionSpeed());
    EXPECT_EQ(a.getHDRLuminance(), b.getHDRLuminance());
    EXPECT_EQ(a.getHDRBlur(), b.getHDRBlur());
    EXPECT_EQ(a.getHDRMotionBlur(), b.getHDRMotionBlur());
    EXPECT_EQ(a.getHDRDepthOfField(), b.getHDRDepthOfField());
    EXPECT_EQ(a.getHDRFocusAdaptionSpeed(), b.getHDRFocusAdaptionSpeed());
    EXPECT_EQ(a.getHDRAperture(), b.getHDRAperture());
    EXPECT_EQ(a.getHDRGlare(), b.getHDRGlare());
    EXPECT_EQ(a.getHDRStarEffect(), b.getHDRStarEffect());
    EXPECT_EQ(a.getHDRFrontMotion(), b.getHDRFrontMotion());
    EXPECT_EQ(a.getHDRBrightness(), b.getHDRBrightness());
    EXPECT_EQ(a.getHDRColorfullness(), b.getHDRColorfullness());
}

} // namespace
