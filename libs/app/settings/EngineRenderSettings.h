// The render settings of the engine settings object, as the render modes of
// the graphics library read them (IRenderSettings). The settings object is
// not owned and outlives this view.
#pragma once

#include "engine/RenderSettings.h"
#include "settings/EngineData.h"

// Holds no values of its own: each getter asks the settings object at the moment of the call. A
// commit writes restart-class settings at once too, so a reader that must keep one value until the
// restart has to take its own copy.
class CEngineRenderSettings : public IRenderSettings {
public:
    // The pointer must not be null, since it is stored unchecked and the getters dereference it.
    explicit CEngineRenderSettings(const CEngineData* data) : m_data(data) {}

    int32_t getRenderMode() const override { return m_data->getRenderMode(); }
    int32_t getShadowQuality() const override { return m_data->getRenderHighEndShadowQuality(); }
    // Some names differ between the two sides: the map size comes from
    // getRenderHighEndSkyShadowmap, while getRenderHighEndSkyShadowmapUpdate supplies the update
    // mode. Both return int32_t, so the compiler would not notice a swap.
    int32_t getSkyShadowMapSize() const override { return m_data->getRenderHighEndSkyShadowmap(); }
    int32_t getShadowMapMaxSize() const override { return m_data->getRenderHighEndShadowMapMaxSize(); }
    bool getDeferredAlphaBlending() const override { return m_data->getRenderHighEndDeferredAlphaBlending(); }
    int32_t getSkyShadowMapUpdate() const override { return m_data->getRenderHighEndSkyShadowmapUpdate(); }
    int32_t getShadingSolid() const override { return m_data->getRenderHighEndShadingSolid(); }
    int32_t getShadingVoxel() const override { return m_data->getRenderHighEndShadingVoxel(); }
    int32_t getShadingPlants() const override { return m_data->getRenderHighEndShadingPlants(); }
    int32_t getMaxLightArea() const override { return m_data->getRenderHighEndMaxLightArea(); }
    // This flag does not gate the HDR getters below, which return their values even when HDR is
    // off.
    bool getHDRActive() const override { return m_data->getRenderHDRActive(); }
    int32_t getHDRAdaptionSpeed() const override { return m_data->getRenderHDRAdaptionSpeed(); }
    int32_t getHDRLuminance() const override { return m_data->getRenderHDRLuminance(); }
    bool getHDRBlur() const override { return m_data->getRenderHDRBlur(); }
    int32_t getHDRMotionBlur() const override { return m_data->getRenderHDRMotionBlur(); }
    int32_t getHDRDepthOfField() const override { return m_data->getRenderHDRDepthOfField(); }
    int32_t getHDRFocusAdaptionSpeed() const override { return m_data->getRenderHDRFocusAdaptionSpeed(); }
    int32_t getHDRAperture() const override { return m_data->getRenderHDRAperture(); }
    int32_t getHDRGlare() const override { return m_data->getRenderHDRGlare(); }
    int32_t getHDRStarEffect() const override { return m_data->getRenderHDRStarEffect(); }
    int32_t getHDRFrontMotion() const override { return m_data->getRenderHDRFrontMotion(); }
    float getHDRBrightness() const override { return m_data->getRenderHDRBrightness(); }
    float getHDRColorfullness() const override { return m_data->getRenderHDRColorfullness(); }

private:
    // Const, so the view can only read; changes to the settings go through the deferred sources.
    const CEngineData* m_data;
};
