// The fragment side of the G-buffer and of the light targets: the modules
// that write position, normal and material type into the G-buffer, read them
// back in the light pass, write the two light results and read them back in
// the shading pass; the texture properties that bind the four targets; the
// material-type, screen-coordinate and camera-position properties; and the
// two modules that mark a material transparent and switch alpha blending on.
//
// G-buffer space is world-aligned with the camera at its origin: a position
// is the world position minus the camera position, a normal a unit world
// normal. The normal target packs the normal as n * 0.5 + 0.5 and carries the
// material type / 255 in w.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "shader/compose/ComposeModul.h"
#include "shader/compose/ComposeProperty.h"
#include "shader/compose/ComposeText.h"
#include "shader/deferred/DeferredBaseProperties.h"
#include "shader/deferred/DeferredModuleBase.h"

// Module types.
enum : int32_t {
    kModuleDeferredEncodeDataPixel = 4,
    kModuleDeferredDecodeDataPixel = 7,
    kModuleDeferredDecodeDiffuseSpecularPixel = 9,
};

// Property types.
enum : int32_t {
    kPropertyDeferredDiffuse = 1,
    kPropertyDeferredSpecular = 2,
    kPropertyDeferredPosition = 3,
    kPropertyDeferredNormal = 4,
    kPropertyDeferredScreenUV = 5,
    kPropertyDeferredMatrixBackTransform = 12,
    kPropertyAlphaBlending = 25,
    kPropertyMaterialType = 30,
    kPropertyDeferredMaterialColour = 32,
};

// --- properties

// "uniform float qel_materialtype;" = the material's type / 255.
class CMaterialTypeProperty : public CComposeBaseProperty {
public:
    CMaterialTypeProperty* clone() const override { return new CMaterialTypeProperty; }
    int32_t getPropertyType() const override { return kPropertyMaterialType; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;

    // The stored value for a material type (255 gives 1.0).
    static float encodedType(int32_t materialType) { return static_cast<float>(materialType) / 255.0f; }

    int32_t location = -1;
};

// The four targets, as sampler2D uniforms named by the type registry. Null
// before the render mode made them; the unit then keeps its binding.
class CDeferredPositionProperty_Float : public CComposeBaseTextureProperty {
public:
    CDeferredPositionProperty_Float* clone() const override { return new CDeferredPositionProperty_Float; }
    int32_t getPropertyType() const override { return kPropertyDeferredPosition; }
    CQelBitmap* getTexture(CPropertyLoadInfo& loadInfo) override;
};

class CDeferredNormalProperty_Float : public CComposeBaseTextureProperty {
public:
    CDeferredNormalProperty_Float* clone() const override { return new CDeferredNormalProperty_Float; }
    int32_t getPropertyType() const override { return kPropertyDeferredNormal; }
    CQelBitmap* getTexture(CPropertyLoadInfo& loadInfo) override;
};

class CDeferredDiffuseProperty_Float : public CComposeBaseTextureProperty {
public:
    CDeferredDiffuseProperty_Float* clone() const override { return new CDeferredDiffuseProperty_Float; }
    int32_t getPropertyType() const override { return kPropertyDeferredDiffuse; }
    CQelBitmap* getTexture(CPropertyLoadInfo& loadInfo) override;
};

class CDeferredSpecularProperty_Float : public CComposeBaseTextureProperty {
public:
    CDeferredSpecularProperty_Float* clone() const override { return new CDeferredSpecularProperty_Float; }
    int32_t getPropertyType() const override { return kPropertyDeferredSpecular; }
    CQelBitmap* getTexture(CPropertyLoadInfo& loadInfo) override;
};

// The G-buffer's material colour target (the composed materials' colour
// before the light, the fog factor in its alpha).
class CDeferredMaterialColourProperty : public CComposeBaseTextureProperty {
public:
    CDeferredMaterialColourProperty* clone() const override { return new CDeferredMaterialColourProperty; }
    int32_t getPropertyType() const override { return kPropertyDeferredMaterialColour; }
    CQelBitmap* getTexture(CPropertyLoadInfo& loadInfo) override;
};

// "uniform vec2 deferred_screen_uv_scal;" and, at the top of main,
// "   vec2 deferred_screen_uv = gl_FragCoord.xy*deferred_screen_uv_scal;".
// The value is the reciprocal of the padded position-target size, so that
// the coordinate addresses the target texel under the fragment. Without a
// position target (or one of no size) the uniform is left unchanged.
class CDeferredScreenUV : public CComposeBaseProperty {
public:
    CDeferredScreenUV* clone() const override { return new CDeferredScreenUV; }
    int32_t getPropertyType() const override { return kPropertyDeferredScreenUV; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;

    int32_t location = -1;
};

// "uniform vec3 qel_deferredbacktransform;" = the camera position (the
// translation column of the global data's inverseViewTranslation). Added to
// a G-buffer position it gives the world position.
class CDeferredMatrixBackTransform : public CComposeBaseProperty {
public:
    CDeferredMatrixBackTransform* clone() const override { return new CDeferredMatrixBackTransform; }
    int32_t getPropertyType() const override { return kPropertyDeferredMatrixBackTransform; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;

    int32_t location = -1;
};

// No text. Applying a configuration sets the material's blend mode and a
// polygon offset of (-1, -1); leaving it for one without this property
// clears the offset and sets blend mode 0.
class CAlphaBlendingProperty : public CComposeBaseProperty {
public:
    CAlphaBlendingProperty* clone() const override { return new CAlphaBlendingProperty; }
    int32_t getPropertyType() const override { return kPropertyAlphaBlending; }
    void setUniforms(CPropertyLoadInfo& loadInfo) override;
    void resetRenderState(CPropertyLoadInfo& loadInfo) override;
};

// --- modules

// Writes the G-buffer; the base writes nothing.
class CDeferredEncodeData_Pixel : public CComposeModul {
public:
    int32_t getModuleType() const override { return kModuleDeferredEncodeDataPixel; }
    CQelString getClassName() override { return u"CDeferredEncodeData_Pixel"; }
};

// gl_FragData[0] = the position, gl_FragData[1] = the packed normal with the
// material type. With a normal-map material the normal source (the texel of
// the normal-map module, unpacked to -1..1) is turned from tangent space into
// G-buffer space by the tangent in texture set texCoordSet, the binormal and
// the normal. The normal source is borrowed: the module that owns it stands
// before this one in the same configuration, which outlives both.
//
// With packed texture coordinates (a material without a normal map) the two
// varyings are vec4s whose fourth components carry texture set 0's
// coordinates, as CDeferredEncodeData_Vertex_FloatBuffer packs them:
// kPackedTexCoords reads them back.
class CDeferredEncodeData_Pixel_FloatBuffer : public CDeferredEncodeData_Pixel {
public:
    static constexpr const char* kPackedTexCoords = "vec2(deferred_position.w, deferred_normals.w)";

    explicit CDeferredEncodeData_Pixel_FloatBuffer(int32_t texCoordSet, bool packedTexCoords = false);

    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

    // Stores the pointer without taking a reference.
    void setNormalSource(CVector4Source* source) { m_normalSource = source; }
    CVector4Source* getNormalSource() const { return m_normalSource; }
    int32_t getTexCoordSet() const { return m_texCoordSet; }
    bool hasPackedTexCoords() const { return m_packedTexCoords; }

private:
    CVector4Source* m_normalSource = nullptr; // borrowed
    int32_t m_texCoordSet;
    bool m_packedTexCoords;
};

// gl_FragData[2] = the material's colour before any light: its diffuse
// texel (the colour source), times the vertex colour for a material with
// vertex colours. Written by the G-buffer programs of the materials whose
// shading the screen-wide composition does (CDeferredComposition).
class CDeferredEncodeMaterialColour_Pixel : public CDeferredEncodeData_Pixel {
public:
    CQelString getClassName() override { return u"CDeferredEncodeMaterialColour_Pixel"; }
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

    // Stores the pointer without taking a reference.
    void setColourSource(CVector4Source* source) { m_colourSource = source; }

private:
    CVector4Source* m_colourSource = nullptr; // borrowed
};

// Reads the G-buffer; the accessors give the decoded values.
class CDeferredDecodeData_Pixel : public CComposeModul {
public:
    int32_t getModuleType() const override { return kModuleDeferredDecodeDataPixel; }
    CQelString getClassName() override { return u"CDeferredDecodeData_Pixel"; }
    virtual CVector3Source* getPositionSource() = 0;
    virtual CVector4Source* getNormalSource() = 0;
};

// "deferred_position" (vec3) and, unless positionOnly, "deferred_normal"
// (vec4: the unpacked normal, w the stored material type) of the pixel.
class CDeferredDecodeData_Pixel_FloatBuffer : public CDeferredDecodeData_Pixel {
public:
    explicit CDeferredDecodeData_Pixel_FloatBuffer(bool positionOnly);

    CVector3Source* getPositionSource() override { return m_positionSource; }
    CVector4Source* getNormalSource() override { return m_normalSource; }
    bool isPositionOnly() const { return m_positionOnly != 0; }

    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

private:
    qel_refptr<CStdVector3Source> m_positionSource;
    qel_refptr<CStdVector4Source> m_normalSource;
    int32_t m_positionOnly;
};

// gl_FragData[0] = the diffuse source, gl_FragData[1] = the specular source
// (set by the light generator; the base class holds both references).
class CDeferredEncodeDiffuseSpecular_Pixel_Float : public CDeferredEncodeDiffuseSpecular_Pixel {
public:
    CQelString getClassName() override { return u"CDeferredEncodeDiffuseSpecular_Pixel_Float"; }
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;
};

// The light's two results as its base writes them, and in gl_FragData[2]
// the composed shading of the pixel (CDeferredComposition) with this light
// as the only one: (diffuse + ambient) * the material colour target's colour,
// then, with fog, mixed with the fog colour by the factor in its alpha. For a
// light pass whose one light is this one, drawn over the pixels the
// composition covers, the third target gets what the composition would
// write there. Needs the screen coordinate of a G-buffer decoder before it.
class CDeferredEncodeDiffuseSpecularComposed_Pixel_Float : public CDeferredEncodeDiffuseSpecular_Pixel_Float {
public:
    explicit CDeferredEncodeDiffuseSpecularComposed_Pixel_Float(bool fog);
    CQelString getClassName() override { return u"CDeferredEncodeDiffuseSpecularComposed_Pixel_Float"; }
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;
    bool hasFog() const { return m_fog; }

private:
    bool m_fog;
};

// Reads the light targets back in the shading pass.
class CDeferredDecodeDiffuseSpecular_Pixel : public CComposeModul {
public:
    int32_t getModuleType() const override { return kModuleDeferredDecodeDiffuseSpecularPixel; }
    CQelString getClassName() override { return u"CDeferredDecodeDiffuseSpecular_Pixel"; }
    virtual CVector4Source* getDiffuseSource() = 0;
    virtual CVector4Source* getSpecularSource() = 0;
};

// "deferred_diffuse_color" and "deferred_specular_color" of the pixel.
class CDeferredDecodeDiffuseSpecular_Pixel_Float : public CDeferredDecodeDiffuseSpecular_Pixel {
public:
    // Without specular, only the diffuse light target is read and the
    // specular source is null (for a material whose specular colour is none).
    explicit CDeferredDecodeDiffuseSpecular_Pixel_Float(bool specular = true);

    CVector4Source* getDiffuseSource() override { return m_diffuseSource; }
    CVector4Source* getSpecularSource() override { return m_specularSource; }

    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

private:
    qel_refptr<CStdVector4Source> m_diffuseSource;
    qel_refptr<CStdVector4Source> m_specularSource;
};

// Writes nothing; makes its configuration alpha-blended (kind 1).
class CDeferredTransparentDummy : public CComposeModul {
public:
    CQelString getClassName() override { return u"CDeferredTransparentDummy"; }
    int32_t getTransparencyKind() const override { return 1; }
};

// Writes nothing; carries the CAlphaBlendingProperty the generator adds.
class CDeferredAlphaBlendingModul : public CComposeModul {
public:
    CQelString getClassName() override { return u"CDeferredAlphaBlendingModul"; }
};
