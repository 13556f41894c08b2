// Refraction and water in the shading pass. Both look up the opaque image of
// the current frame (the global data's lastBuffer) through a screen
// coordinate distorted by a bump map; water adds three drifting wave
// samples, a colour mixed in by the depth of water under the pixel (from the
// G-buffer position) and, with a reflection cube map, a Fresnel-weighted
// reflection. Their result "refraction_color" goes to the finalizer. All
// three modules make their material a refracting one (kind 2).
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "shader/compose/ComposeModul.h"
#include "shader/compose/ComposeProperty.h"
#include "shader/compose/ComposeText.h"

class CBackgroundRefractionType;
class CAdvancedMaterial;
struct CVector4;

// Property types.
enum : int32_t {
    kPropertyDeferredLastRenderBuffer = 16,
    kPropertyDeferredTime = 17,
    kPropertyMaterialRefraction = 18,
    kPropertyMaterialWaterRefraction = 19,
    kPropertyMaterialWaterDepth = 21,
    kPropertyMaterialWaterReflection = 22,
};

// The material's background refraction type, or null (no material, another
// refraction kind).
CBackgroundRefractionType* backgroundRefraction(const CAdvancedMaterial* material);

// --- properties

// sampler2D "qel_material_refraction" (the bump map) with the floats
// "qel_refraction_strength" and "qel_refraction_alpha".
class CMaterialRefractionProperty : public CComposeBaseTextureProperty {
public:
    CMaterialRefractionProperty* clone() const override { return new CMaterialRefractionProperty; }
    int32_t getPropertyType() const override { return kPropertyMaterialRefraction; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void configure(CVertexDescDestination* destination, CComposeShaderConfiguration* configuration) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;
    CQelBitmap* getTexture(CPropertyLoadInfo& loadInfo) override;

    int32_t strengthLocation = -1;
    int32_t alphaLocation = -1;
};

// "qel_water_data" = (depth scale, 1 / depth scale) and "qel_water_color" =
// the water colour tinted by the sun colour. A depth scale below
// kMinWaterDepthScale (or not finite) is refused with one log line per
// property and kDefaultWaterDepthScale is used.
class CMaterialWaterRefractionProperty : public CComposeBaseProperty {
public:
    static constexpr float kMinWaterDepthScale = 0.001f;
    static constexpr float kDefaultWaterDepthScale = 8.0f;

    CMaterialWaterRefractionProperty* clone() const override { return new CMaterialWaterRefractionProperty; }
    int32_t getPropertyType() const override { return kPropertyMaterialWaterRefraction; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void configure(CVertexDescDestination* destination, CComposeShaderConfiguration* configuration) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;

    // The uploaded values for a refraction type and a sun colour; false (and
    // the default scale) when the type's scale is refused.
    static bool waterData(float depthScale, float& scale, float& inverse);
    static CVector4 waterColor(const CVector4& water, const CVector4& sun);

    int32_t dataLocation = -1;
    int32_t colorLocation = -1;

private:
    bool m_scaleReported = false;
};

// sampler2D "qel_material_waterdepth": the depth-colour gradient.
class CMaterialWaterDepthProperty : public CComposeBaseTextureProperty {
public:
    CMaterialWaterDepthProperty* clone() const override { return new CMaterialWaterDepthProperty; }
    int32_t getPropertyType() const override { return kPropertyMaterialWaterDepth; }
    void configure(CVertexDescDestination* destination, CComposeShaderConfiguration* configuration) override;
    CQelBitmap* getTexture(CPropertyLoadInfo& loadInfo) override;
};

// samplerCube "qel_material_waterreflection".
class CMaterialWaterReflectionProperty : public CComposeBaseTextureProperty {
public:
    CMaterialWaterReflectionProperty* clone() const override { return new CMaterialWaterReflectionProperty; }
    int32_t getPropertyType() const override { return kPropertyMaterialWaterReflection; }
    int32_t getSamplerType() const override { return 3; }
    void configure(CVertexDescDestination* destination, CComposeShaderConfiguration* configuration) override;
    CQelBitmap* getTexture(CPropertyLoadInfo& loadInfo) override;
};

// sampler2D "qel_lastbuffertexture" = the global data's lastBuffer.
class CDeferredLastRenderBufferProperty : public CComposeBaseTextureProperty {
public:
    CDeferredLastRenderBufferProperty* clone() const override { return new CDeferredLastRenderBufferProperty; }
    int32_t getPropertyType() const override { return kPropertyDeferredLastRenderBuffer; }
    CQelBitmap* getTexture(CPropertyLoadInfo& loadInfo) override;
};

// "uniform float qel_deferred_time;" = the global data's time.
class CDeferredTime : public CComposeBaseProperty {
public:
    CDeferredTime* clone() const override { return new CDeferredTime; }
    int32_t getPropertyType() const override { return kPropertyDeferredTime; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;

    int32_t location = -1;
};

// --- modules

// Glass-like refraction of the opaque scene.
class CDeferredPixelRefraction : public CComposeModul {
public:
    CDeferredPixelRefraction();

    CQelString getClassName() override { return u"CDeferredPixelRefraction"; }
    int32_t getTransparencyKind() const override { return 2; }
    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

    CVector4Source* getColorSource() const { return m_colorSource; }

private:
    qel_refptr<CStdVector4Source> m_colorSource;
};

// Vertex half of water: the G-buffer-space position and normal and three
// wave coordinates; texture set 0 becomes a drifting world coordinate. The
// generator adds CDeferredTime, CDeferredMatrixBackTransform and
// CDeferredMatrixBackTransformAlways.
class CDeferredVertexWaterRefraction : public CComposeModul {
public:
    CDeferredVertexWaterRefraction(bool hasDepthColor, bool hasReflection);

    CQelString getClassName() override { return u"CDeferredVertexWaterRefraction"; }
    int32_t getTransparencyKind() const override { return 2; }
    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

    bool hasDepthColor() const { return m_hasDepthColor != 0; }
    bool hasReflection() const { return m_hasReflection != 0; }

private:
    uint8_t m_hasDepthColor;
    uint8_t m_hasReflection;
};

// Fragment half of water. The position source (the G-buffer position under
// the pixel, from a position-only decoder before this module) is set by the
// generator; the module holds a reference to it.
class CDeferredPixelWaterRefraction : public CComposeModul {
public:
    CDeferredPixelWaterRefraction(bool hasDepthColor, bool hasReflection);

    CQelString getClassName() override { return u"CDeferredPixelWaterRefraction"; }
    int32_t getTransparencyKind() const override { return 2; }
    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeFunctions(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

    CVector4Source* getColorSource() const { return m_colorSource; }
    CVector3Source* getPositionSource() const { return m_positionSource; }
    void setPositionSource(CVector3Source* source) { m_positionSource = source; }
    bool hasDepthColor() const { return m_hasDepthColor != 0; }
    bool hasReflection() const { return m_hasReflection != 0; }

private:
    qel_refptr<CStdVector4Source> m_colorSource;
    qel_refptr<CVector3Source> m_positionSource;
    uint8_t m_hasDepthColor;
    uint8_t m_hasReflection;
};
