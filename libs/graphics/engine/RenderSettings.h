// IRenderSettings: the engine settings the render modes read. The settings
// object of the application layer (CEngineData) implements it; the graphics
// library only sees this interface.
//
// "RenderMode": 0 high end (deferred when the canvas can), 1 no shader
// (always the multitexture mode). The other keys are read by the deferred
// mode and its HDR chain. SRenderSettingsDefaults is the one table of their
// defaults (those of a fresh settings file): CEngineData starts from it and
// RenderSettingsValues holds it, so tests, tools and benchmarks run what the
// game runs unless they set a value themselves.
#pragma once

#include <cstdint>

// Gives render code a read-only view of its settings and provides a plain value object that
// answers it. Each getter of the interface is pure virtual and const, so a reader can ask for a
// value but not set one. The constants of the defaults table are copied into the value object's
// public fields when it is built, and its getters hand back what those fields hold at the time of
// the call. A new setting therefore needs a getter, a default, a field and an override that agree
// in type.
class IRenderSettings {
public:
    // The defaults table takes its renderMode from this constant, so changing the number also
    // changes what a freshly built RenderSettingsValues answers.
    static constexpr int32_t kRenderModeHighEnd = 0;
    static constexpr int32_t kRenderModeNoShader = 1;

    // Virtual so that deleting an implementation through a pointer to the interface runs its own
    // destructor.
    virtual ~IRenderSettings() = default;

    // "RenderMode"
    virtual int32_t getRenderMode() const = 0;
    // "Render_HighEnd_ShadowQuality", "Render_HighEnd_Sky_Shadowmap",
    // "Render_HighEnd_ShadowMap_MaxSize", "Render_HighEnd_DeferredAlphaBlending",
    // "Render_HighEnd_Sky_Shadowmap_Update", "Render_HighEnd_Shading_Solid",
    // "Render_HighEnd_Shading_Voxel", "Render_HighEnd_Shading_Plants",
    // "Render_HighEnd_MaxLightArea"
    virtual int32_t getShadowQuality() const = 0;
    // The getters stand in the order of the keys listed above, so this one, whose name adds Size,
    // answers for Render_HighEnd_Sky_Shadowmap.
    virtual int32_t getSkyShadowMapSize() const = 0;
    virtual int32_t getShadowMapMaxSize() const = 0;
    virtual bool getDeferredAlphaBlending() const = 0;
    virtual int32_t getSkyShadowMapUpdate() const = 0;
    virtual int32_t getShadingSolid() const = 0;
    virtual int32_t getShadingVoxel() const = 0;
    virtual int32_t getShadingPlants() const = 0;
    virtual int32_t getMaxLightArea() const = 0;
    // "Render_HDR_Active", "Render_HDR_AdaptionSpeed", "Render_HDR_Luminance",
    // "Render_HDR_Blur", "Render_HDR_MotionBlur", "Render_HDR_DepthOfField",
    // "Render_HDR_FocusAdaptionSpeed", "Render_HDR_Aperture",
    // "Render_HDR_Glare", "Render_HDR_StarEffect", "Render_HDR_FrontMotion"
    virtual bool getHDRActive() const = 0;
    virtual int32_t getHDRAdaptionSpeed() const = 0;
    virtual int32_t getHDRLuminance() const = 0;
    // A plain switch, while the motion blur after it is a number. An override that mixes up the
    // two types does not compile.
    virtual bool getHDRBlur() const = 0;
    virtual int32_t getHDRMotionBlur() const = 0;
    virtual int32_t getHDRDepthOfField() const = 0;
    virtual int32_t getHDRFocusAdaptionSpeed() const = 0;
    virtual int32_t getHDRAperture() const = 0;
    virtual int32_t getHDRGlare() const = 0;
    virtual int32_t getHDRStarEffect() const = 0;
    virtual int32_t getHDRFrontMotion() const = 0;
    // "Render_HDR_Brightness", "Render_HDR_Colorfullness"
    virtual float getHDRBrightness() const = 0;
    // The spelling with a double l follows the key, and an override has to repeat it.
    virtual float getHDRColorfullness() const = 0;
};

// The entries are compile-time constants, so no object of this struct is needed and an assignment
// to one does not compile.
struct SRenderSettingsDefaults {
    static constexpr int32_t renderMode = IRenderSettings::kRenderModeHighEnd;
    static constexpr int32_t shadowQuality = 3;
    // Nothing here ties this 512 to the 128 of shadowMapMaxSize: the two are stored and answered
    // independently.
    static constexpr int32_t skyShadowMapSize = 512;
    static constexpr int32_t shadowMapMaxSize = 128;
    static constexpr bool deferredAlphaBlending = true;
    static constexpr int32_t skyShadowMapUpdate = 0;
    static constexpr int32_t shadingSolid = 1;
    static constexpr int32_t shadingVoxel = 1;
    static constexpr int32_t shadingPlants = 1;
    static constexpr int32_t maxLightArea = 8;
    static constexpr bool hdrActive = true;
    static constexpr int32_t hdrAdaptionSpeed = 3;
    static constexpr int32_t hdrLuminance = 3;
    static constexpr bool hdrBlur = true;
    static constexpr int32_t hdrMotionBlur = 0;
    static constexpr int32_t hdrDepthOfField = 4;
    static constexpr int32_t hdrFocusAdaptionSpeed = 3;
    static constexpr int32_t hdrAperture = 2;
    static constexpr int32_t hdrGlare = 4;
    static constexpr int32_t hdrStarEffect = 4;
    static constexpr int32_t hdrFrontMotion = 4;
    static constexpr float hdrBrightness = 1.0f;
    static constexpr float hdrColorfullness = 1.0f;
};

// Plain values behind the interface: tools, tests and anything that has no
// settings file.
class RenderSettingsValues : public IRenderSettings {
public:
    // The overrides read their field on each call, without caching, clamping or locking. After
    // renderMode is set to kRenderModeNoShader, for example, the next call answers 1 instead of 0.
    // Code that changes a field while another thread reads it has to synchronise the two itself.
    int32_t getRenderMode() const override { return renderMode; }
    int32_t getShadowQuality() const override { return shadowQuality; }
    int32_t getSkyShadowMapSize() const override { return skyShadowMapSize; }
    int32_t getShadowMapMaxSize() const override { return shadowMapMaxSize; }
    bool getDeferredAlphaBlending() const override { return deferredAlphaBlending; }
    int32_t getSkyShadowMapUpdate() const override { return skyShadowMapUpdate; }
    int32_t getShadingSolid() const override { return shadingSolid; }
    int32_t getShadingVoxel() const override { return shadingVoxel; }
    int32_t getShadingPlants() const override { return shadingPlants; }
    int32_t getMaxLightArea() const override { return maxLightArea; }
    bool getHDRActive() const override { return hdrActive; }
    int32_t getHDRAdaptionSpeed() const override { return hdrAdaptionSpeed; }
    int32_t getHDRLuminance() const override { return hdrLuminance; }
    bool getHDRBlur() const override { return hdrBlur; }
    int32_t getHDRMotionBlur() const override { return hdrMotionBlur; }
    int32_t getHDRDepthOfField() const override { return hdrDepthOfField; }
    int32_t getHDRFocusAdaptionSpeed() const override { return hdrFocusAdaptionSpeed; }
    int32_t getHDRAperture() const override { return hdrAperture; }
    int32_t getHDRGlare() const override { return hdrGlare; }
    int32_t getHDRStarEffect() const override { return hdrStarEffect; }
    int32_t getHDRFrontMotion() const override { return hdrFrontMotion; }
    float getHDRBrightness() const override { return hdrBrightness; }
    float getHDRColorfullness() const override { return hdrColorfullness; }

    // The fields carry the same names as the constants, so the qualifier is needed: a bare
    // renderMode on the right would name the field itself and start it from an undetermined value.
    int32_t renderMode = SRenderSettingsDefaults::renderMode;
    int32_t shadowQuality = SRenderSettingsDefaults::shadowQuality;
    int32_t skyShadowMapSize = SRenderSettingsDefaults::skyShadowMapSize;
    int32_t shadowMapMaxSize = SRenderSettingsDefaults::shadowMapMaxSize;
    bool deferredAlphaBlending = SRenderSettingsDefaults::deferredAlphaBlending;
    int32_t skyShadowMapUpdate = SRenderSettingsDefaults::skyShadowMapUpdate;
    int32_t shadingSolid = SRenderSettingsDefaults::shadingSolid;
    int32_t shadingVoxel = SRenderSettingsDefaults::shadingVoxel;
    int32_t shadingPlants = SRenderSettingsDefaults::shadingPlants;
    int32_t maxLightArea = SRenderSettingsDefaults::maxLightArea;
    // Each field is a copy of its constant, so a change stays within one object: one settings
    // object can have hdrActive false while another still answers true.
    bool hdrActive = SRenderSettingsDefaults::hdrActive;
    int32_t hdrAdaptionSpeed = SRenderSettingsDefaults::hdrAdaptionSpeed;
    int32_t hdrLuminance = SRenderSettingsDefaults::hdrLuminance;
    bool hdrBlur = SRenderSettingsDefaults::hdrBlur;
    int32_t hdrMotionBlur = SRenderSettingsDefaults::hdrMotionBlur;
    int32_t hdrDepthOfField = SRenderSettingsDefaults::hdrDepthOfField;
    int32_t hdrFocusAdaptionSpeed = SRenderSettingsDefaults::hdrFocusAdaptionSpeed;
    int32_t hdrAperture = SRenderSettingsDefaults::hdrAperture;
    int32_t hdrGlare = SRenderSettingsDefaults::hdrGlare;
    int32_t hdrStarEffect = SRenderSettingsDefaults::hdrStarEffect;
    int32_t hdrFrontMotion = SRenderSettingsDefaults::hdrFrontMotion;
    // Float like its constant and its getter; a fraction assigned to one of the int32_t fields
    // above would lose its decimals.
    float hdrBrightness = SRenderSettingsDefaults::hdrBrightness;
    float hdrColorfullness = SRenderSettingsDefaults::hdrColorfullness;
};
