// How a material's look enters the deferred programs: the texture module
// (diffuse with its cut-out discard, specular, normal map), the colour module
// (flat emission or specular colour as a uniform), and the two halves of
// parallax mapping, which shift the texture coordinate along the view
// direction by the height kept in the normal map's alpha (height = 1 - a).
//
// Parallax modes: 2 offset mapping, 3 offset mapping in two half steps,
// 4 steep parallax with 8 layers, 5 and 7 occlusion mapping (4..12 and
// 8..24 layers), 6 and 8 relief mapping (the same layers and a five-step
// binary search). Every other mode leaves the coordinate as it is.
#pragma once

#include <cstdint>
#include <string>

#include "core/RefPtr.h"
#include "shader/compose/ComposeModul.h"
#include "shader/compose/ComposeProperty.h"
#include "shader/compose/ComposeText.h"

class CAdvancedMaterial;
class CBaseColorSource;
struct CVector4;

// Property types.
enum : int32_t {
    kPropertyMaterialDiffuseTexture = 6,
    kPropertyMaterialSpecularTexture = 9,
    kPropertyMaterialEmission = 23,
    kPropertyMaterialSpecular = 24,
    kPropertyMaterialNormalTexture = 27,
};

// --- properties

// The bitmap of a material's bitmap source of the property's kind, else the
// deferred diffuse light target (null before the targets exist: the unit
// then keeps its binding). All sample2D, level 2 (normal map level 3).
class CMaterialDiffuseTextureProperty : public CComposeBaseTextureProperty {
public:
    CMaterialDiffuseTextureProperty* clone() const override { return new CMaterialDiffuseTextureProperty; }
    int32_t getPropertyType() const override { return kPropertyMaterialDiffuseTexture; }
    void configure(CVertexDescDestination* destination, CComposeShaderConfiguration* configuration) override;
    CQelBitmap* getTexture(CPropertyLoadInfo& loadInfo) override;
};

class CMaterialSpecularTextureProperty : public CComposeBaseTextureProperty {
public:
    CMaterialSpecularTextureProperty* clone() const override { return new CMaterialSpecularTextureProperty; }
    int32_t getPropertyType() const override { return kPropertyMaterialSpecularTexture; }
    void configure(CVertexDescDestination* destination, CComposeShaderConfiguration* configuration) override;
    CQelBitmap* getTexture(CPropertyLoadInfo& loadInfo) override;
};

class CMaterialNormalTextureProperty : public CComposeBaseTextureProperty {
public:
    CMaterialNormalTextureProperty* clone() const override { return new CMaterialNormalTextureProperty; }
    int32_t getPropertyType() const override { return kPropertyMaterialNormalTexture; }
    void configure(CVertexDescDestination* destination, CComposeShaderConfiguration* configuration) override;
    CQelBitmap* getTexture(CPropertyLoadInfo& loadInfo) override;
};

// "uniform vec4 qel_materialemission;" = the material's flat emission
// colour; (0, 0, 0, 0) for any other source (a bitmap, none).
class CMaterialEmissionProperty : public CComposeBaseProperty {
public:
    CMaterialEmissionProperty* clone() const override { return new CMaterialEmissionProperty; }
    int32_t getPropertyType() const override { return kPropertyMaterialEmission; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;

    int32_t location = 0;
};

// "uniform vec4 qel_materialspecular;" = the material's flat specular colour,
// else zero.
class CMaterialSpecularProperty : public CComposeBaseProperty {
public:
    CMaterialSpecularProperty* clone() const override { return new CMaterialSpecularProperty; }
    int32_t getPropertyType() const override { return kPropertyMaterialSpecular; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;

    int32_t location = 0;
};

// The value the colour properties upload for a colour source: its colour when
// it is a flat colour, else (0, 0, 0, 0).
CVector4 flatColorOrZero(const CBaseColorSource* source);

// --- modules

// Samples one of the material's bitmaps at the texture-coordinate source:
// kind 0 diffuse ("texture_color", with the discard line of the material's
// alpha test), 1 specular ("specular_color"), 2 normal map ("normal_color",
// unpacked to -1..1). Another kind has no result and writes nothing.
class CDeferredTexture : public CComposeModul {
public:
    enum : int32_t { kDiffuse = 0, kSpecular = 1, kNormalMap = 2 };

    CDeferredTexture(int32_t kind, CVector2Source* texCoordSource);

    CQelString getClassName() override { return u"CDeferredTexture"; }
    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

    int32_t getKind() const { return m_kind; }
    // Null for a kind outside 0..2.
    CVector4Source* getColorSource() const { return m_colorSource; }
    CVector2Source* getTexCoordSource() const { return m_texCoordSource; }

private:
    int32_t m_kind;
    qel_refptr<CVector2Source> m_texCoordSource;
    qel_refptr<CStdVector4Source> m_colorSource;
};

// The material's flat emission (kind 0, "qel_materialemission") or specular
// colour (kind 1, "qel_materialspecular") as a uniform. Writes no text.
class CDeferredColor : public CComposeModul {
public:
    enum : int32_t { kEmission = 0, kSpecular = 1 };

    explicit CDeferredColor(int32_t kind);

    CQelString getClassName() override { return u"CDeferredColor"; }
    int32_t getKind() const { return m_kind; }
    // Null for a kind outside 0..1.
    CVector4Source* getColorSource() const { return m_colorSource; }

private:
    int32_t m_kind;
    qel_refptr<CStdVector4Source> m_colorSource;
};

// Vertex half: "parallax_viewdir", the camera-to-vertex vector in tangent
// space (tangent axis negated). The four sources belong to the vertex
// G-buffer encoder of the same stage and are borrowed.
class CParallaxMapping_Vertex : public CComposeModul {
public:
    explicit CParallaxMapping_Vertex(int32_t mode);

    CQelString getClassName() override { return u"CParallaxMapping_Vertex"; }
    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

    // Stored without references.
    void setSources(CVector3Source* position, CVector3Source* normal, CVector3Source* binormal,
                    CVector3Source* tangent)
    {
        m_positionSource = position;
        m_normalSource = normal;
        m_binormalSource = binormal;
        m_tangentSource = tangent;
    }
    int32_t getMode() const { return m_mode; }

private:
    int32_t m_mode;
    CVector3Source* m_positionSource = nullptr; // borrowed
    CVector3Source* m_normalSource = nullptr;   // borrowed
    CVector3Source* m_binormalSource = nullptr; // borrowed
    CVector3Source* m_tangentSource = nullptr;  // borrowed
};

// Fragment half: "parallax_mapping_result", the shifted coordinate. The
// second constructor argument is kept and never read (callers pass null).
class CParallaxMapping_Pixel : public CComposeModul {
public:
    CParallaxMapping_Pixel(int32_t mode, CVector3Source* unused, CVector2Source* texCoordSource);

    CQelString getClassName() override { return u"CParallaxMapping_Pixel"; }
    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;

    int32_t getMode() const { return m_mode; }
    CVector2Source* getResultSource() const { return m_resultSource; }
    CVector2Source* getTexCoordSource() const { return m_texCoordSource; }

private:
    int32_t m_mode;
    qel_refptr<CVector3Source> m_unused;
    qel_refptr<CVector2Source> m_texCoordSource;
    qel_refptr<CStdVector2Source> m_resultSource;
};
