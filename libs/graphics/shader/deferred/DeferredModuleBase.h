// Bases of the deferred shading modules with their inputs, the vertex side of
// the G-buffer encoding, the pair of modules that packs the distance to a
// light into a shadow-map colour, and the fixed-function fog block that ends
// a deferred fragment shader.
//
// A module input is a value source set by the generator; the module holds a
// reference to it. The bases write no text; their subclasses do.
#pragma once

#include <cstdint>
#include <string>

#include "core/RefPtr.h"
#include "shader/compose/ComposeModul.h"
#include "shader/compose/ComposeText.h"
#include "text/QelString.h"

// Module types.
enum : int32_t {
    kModuleDeferredEncodeDataVertex = 3,
    kModuleDeferredEncodeDiffuseSpecularPixel = 8,
    kModuleDeferredLightingPart1Pixel = 10,
    kModuleDeferredLightingPart2Pixel = 11,
    kModuleDepthSetCoded = 13,
    kModuleDeferredBaseLightCalc = 14,
    kModuleDepthSetCodedVertex = 15,
    kModuleDeferredBaseFinalizer = 20,
};

class CDeferredEncodeData_Vertex : public CComposeModul {
public:
    int32_t getModuleType() const override { return kModuleDeferredEncodeDataVertex; }
};

class CDeferredEncodeDiffuseSpecular_Pixel : public CComposeModul {
public:
    int32_t getModuleType() const override { return kModuleDeferredEncodeDiffuseSpecularPixel; }
    CQelString getClassName() override { return u"CDeferredEncodeDiffuseSpecular_Pixel"; }

    CVector4Source* getDiffuseSource() const { return m_diffuseSource; }
    void setDiffuseSource(CVector4Source* source) { m_diffuseSource = source; }
    CVector4Source* getSpecularSource() const { return m_specularSource; }
    void setSpecularSource(CVector4Source* source) { m_specularSource = source; }

private:
    qel_refptr<CVector4Source> m_diffuseSource;
    qel_refptr<CVector4Source> m_specularSource;
};

class CDeferredLightingPart1_Pixel : public CComposeModul {
public:
    int32_t getModuleType() const override { return kModuleDeferredLightingPart1Pixel; }
    CQelString getClassName() override { return u"CDeferredLightingPart1_Pixel"; }

    CVector3Source* getPositionSource() const { return m_positionSource; }
    void setPositionSource(CVector3Source* source) { m_positionSource = source; }
    CVector4Source* getNormalSource() const { return m_normalSource; }
    void setNormalSource(CVector4Source* source) { m_normalSource = source; }

private:
    qel_refptr<CVector3Source> m_positionSource;
    qel_refptr<CVector4Source> m_normalSource;
};

class CDeferredLightingPart2_Pixel : public CComposeModul {
public:
    int32_t getModuleType() const override { return kModuleDeferredLightingPart2Pixel; }
    CQelString getClassName() override { return u"CDeferredLightingPart2_Pixel"; }

    CVector4Source* getDiffuseTextureSource() const { return m_diffuseTextureSource; }
    void setDiffuseTextureSource(CVector4Source* source) { m_diffuseTextureSource = source; }
    CVector4Source* getSpecularTextureSource() const { return m_specularTextureSource; }
    void setSpecularTextureSource(CVector4Source* source) { m_specularTextureSource = source; }
    CVector4Source* getDiffuseLightSource() const { return m_diffuseLightSource; }
    void setDiffuseLightSource(CVector4Source* source) { m_diffuseLightSource = source; }
    CVector4Source* getSpecularLightSource() const { return m_specularLightSource; }
    void setSpecularLightSource(CVector4Source* source) { m_specularLightSource = source; }
    CVector4Source* getEmissionSource() const { return m_emissionSource; }
    void setEmissionSource(CVector4Source* source) { m_emissionSource = source; }

private:
    // Released in reverse order.
    qel_refptr<CVector4Source> m_diffuseTextureSource;
    qel_refptr<CVector4Source> m_specularTextureSource;
    qel_refptr<CVector4Source> m_diffuseLightSource;
    qel_refptr<CVector4Source> m_specularLightSource;
    qel_refptr<CVector4Source> m_emissionSource;
};

// No generator uses it.
class CDeferredBaseLightCalc : public CComposeModul {
public:
    int32_t getModuleType() const override { return kModuleDeferredBaseLightCalc; }
    CQelString getClassName() override { return u"CDeferredBaseLightCalc"; }
};

class CDeferredBaseFinalizer : public CComposeModul {
public:
    int32_t getModuleType() const override { return kModuleDeferredBaseFinalizer; }
    CQelString getClassName() override { return u"CDeferredBaseFinalizer"; }

    CVector4Source* getColorSource() const { return m_colorSource; }
    void setColorSource(CVector4Source* source) { m_colorSource = source; }

private:
    qel_refptr<CVector4Source> m_colorSource;
};

// An expression source whose expression the module that owns it may replace
// once the text shows that the value does not exist.
class CReplaceableVector3Source : public CStdVector3Source {
public:
    using CStdVector3Source::CStdVector3Source;
    std::string getExpression() override { return m_replaced ? m_replacement : CStdVector3Source::getExpression(); }
    void replaceExpression(std::string expression)
    {
        m_replacement = std::move(expression);
        m_replaced = true;
    }

private:
    std::string m_replacement;
    bool m_replaced = false;
};

// The vertex side of the G-buffer encoding: the surface position, normal and
// (with a normal map) binormal, rotated back into world orientation relative
// to the camera, as varyings ("deferred_...") or, in the local form used by
// the shading pass, as variables of the vertex shader ("local_deferred_...").
// The tangent in texture set texCoordSet is rotated the same way and passed
// on in place of that set. Without a normal map there is no binormal nor
// tangent: their sources then read "!!!ERROR!!!", so any module that used
// them would not compile.
//
// With packed texture coordinates (varyings only, a material without a normal
// map) the normal and the position go out as vec4s with texture set 0's s in
// the position's w and its t in the normal's w: the fragment stage reads the
// set from there (CDeferredEncodeData_Pixel_FloatBuffer::kPackedTexCoords),
// so the rasteriser sets up two interpolated vectors where it set up three.
class CDeferredEncodeData_Vertex_FloatBuffer : public CDeferredEncodeData_Vertex {
public:
    CDeferredEncodeData_Vertex_FloatBuffer(int32_t texCoordSet, bool local, bool packedTexCoords = false);

    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

    int32_t getTexCoordSet() const { return m_texCoordSet; }
    bool isLocal() const { return m_local != 0; }
    bool hasPackedTexCoords() const { return m_packedTexCoords; }
    const std::string& getPrefix() const { return m_prefix; }
    CStdVector3Source* getPositionSource() const { return m_positionSource; }
    CStdVector3Source* getNormalSource() const { return m_normalSource; }
    CStdVector3Source* getBinormalSource() const { return m_binormalSource; }
    CStdVector3Source* getTangentSource() const { return m_tangentSource; }

private:
    int32_t m_texCoordSet;
    uint8_t m_local;
    bool m_packedTexCoords;
    std::string m_prefix;
    qel_refptr<CStdVector3Source> m_positionSource;
    qel_refptr<CStdVector3Source> m_normalSource;
    qel_refptr<CReplaceableVector3Source> m_binormalSource;
    qel_refptr<CReplaceableVector3Source> m_tangentSource;
};

// Vertex half of the colour-coded depth of cube shadow maps: the view-space
// position as a varying.
class CDepthSetCodedVertex : public CComposeModul {
public:
    CDepthSetCodedVertex();
    int32_t getModuleType() const override { return kModuleDepthSetCodedVertex; }
    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;
};

// Fragment half: the distance to the light divided by its maximum distance,
// spread over the four 8-bit channels (weights 1, 256, 65536, 16777216).
class CDepthSetCoded : public CComposeModul {
public:
    CDepthSetCoded();
    int32_t getModuleType() const override { return kModuleDepthSetCoded; }
    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;
};

// Linear fixed-function fog over the eye distance: sets gl_FragColor to the
// colour expression mixed with gl_Fog.color.
void writeFogOutput(COutputDestination* destination, CComposeContextInfo* context,
                    const std::string& colourExpression);
