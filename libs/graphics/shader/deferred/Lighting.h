// The two lighting modules of the deferred renderer and the property that
// feeds a light to the light pass.
//
// CDeferredLightingPart1_Pixel_Phong is the light pass: for the G-buffer
// pixel under the fragment it computes one light's diffuse and specular term
// (distance attenuation, spot cone, lighting from behind) and its shadow
// lookup, and hands the two results, "light_diffuse_color" and
// "light_specular_color", to the diffuse/specular encoder. What it writes
// depends on the light's type and shadow kind and, for cube shadows, on the
// shadow quality of the deferred global data when the text is written.
//
// CDeferredLightingPart2_Pixel_Phong is the end of the shading pass: it
// combines the accumulated light with the material colours and the
// fixed-function ambient light, applies the fog (unless made without it) and
// writes gl_FragColor.
//
// CLightingProperty declares every light and shadow uniform of the light
// pass and uploads them from the light record at draw time; every value it
// uploads is finite.
#pragma once

#include <cstdint>
#include <string>

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "shader/compose/ComposeProperty.h"
#include "shader/compose/ComposeText.h"
#include "shader/deferred/DeferredModuleBase.h"

class CAdvancedLight;

enum : int32_t {
    kPropertyLighting = 11,
};

// The smallest range scale the lighting uses: the floor of the render scale.
inline constexpr float kLightingMinRangeScale = 0.05f;

class CDeferredLightingPart1_Pixel_Phong : public CDeferredLightingPart1_Pixel {
public:
    CDeferredLightingPart1_Pixel_Phong();

    CQelString getClassName() override { return u"CDeferredLightingPart1_Pixel_Phong"; }
    CVector4Source* getLightDiffuseSource() const { return m_lightDiffuseSource; }
    CVector4Source* getLightSpecularSource() const { return m_lightSpecularSource; }

    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

private:
    qel_refptr<CStdVector4Source> m_lightDiffuseSource;
    qel_refptr<CStdVector4Source> m_lightSpecularSource;
};

class CDeferredLightingPart2_Pixel_Phong : public CDeferredLightingPart2_Pixel {
public:
    explicit CDeferredLightingPart2_Pixel_Phong(bool fog = true) : m_fog(fog) {}
    CQelString getClassName() override { return u"CDeferredLightingPart2_Pixel_Phong"; }
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

private:
    bool m_fog;
};

class CLightingProperty : public CComposeBaseProperty {
public:
    CLightingProperty* clone() const override { return new CLightingProperty; }
    int32_t getPropertyType() const override { return kPropertyLighting; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;

    // The values setUniforms uploads, without a program (tests and tools).
    // Attenuation: (radius, quadratic factor, fade-out distance).
    static CVector3 attenuationOf(const CAdvancedLight& light);
    // The colour, scaled by the intensity when HDR is on.
    static CVector3 colorOf(const CAdvancedLight& light, bool hdr);
    // The unit spot direction; (0, 0, 1) for a direction shorter than 0.01.
    static CVector3 spotDirectionOf(const CAdvancedLight& light);

    int32_t lightPositionLocation = -1;
    int32_t lightColorLocation = -1;
    int32_t lightAttenuationLocation = -1;
    int32_t shadowMapLocation1 = -1;
    int32_t shadowMapLocation2 = -1;
    int32_t shadowMatrixLocation1 = -1;
    int32_t shadowMatrixLocation2 = -1;
    int32_t shadowBiasLocation = -1;
    int32_t shadowUnit1 = -1;
    int32_t shadowUnit2 = -1;
    int32_t spotDirectionLocation = -1;
    int32_t spotDataLocation = -1;
    int32_t viewPositionLocation = -1;
    // The jitter table of the soft cube shadows (shadow qualities 2 and 3).
    int32_t jitterLocation = -1;
    int32_t jitterScaleLocation = -1;
    int32_t jitterUnit = -1;
};
