// The records through which the deferred renderer describes a surface
// (CAdvancedMaterial) and a light (CAdvancedLight) to its composed shaders,
// and the small colour, normal-map and refraction kinds a material points to.
// The generators read them to choose modules and cache keys; the properties
// read them at draw time. The class of a kind tells the generators which code
// to write. Every record is counted; references are held through qel_refptr.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "shader/surface/DrawAbleSurface.h"
#include "text/QelString.h"

// --- colour sources
class CBaseColorSource : public ReferenceQelOB {
public:
    CQelString getClassName() override { return u"CBaseColorSource"; }
};

class CFlatColorSource : public CBaseColorSource {
public:
    CQelString getClassName() override { return u"CFlatColorSource"; }
    CVector4 getColor() const { return m_color; }
    void setColor(const CVector4& color) { m_color = color; }

private:
    CVector4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
};

class CBitmapColorSource : public CBaseColorSource {
public:
    CQelString getClassName() override { return u"CBitmapColorSource"; }
    CQelBitmap* getBitmap() const { return m_bitmap; }
    void setBitmap(CQelBitmap* bitmap) { m_bitmap = bitmap; }

private:
    qel_refptr<CQelBitmap> m_bitmap;
};

// --- normal-map kinds
class CBaseNormalMapType : public ReferenceQelOB {
public:
    CQelString getClassName() override { return u"CBaseNormalMapType"; }
};

class CBitmapNormalMapType : public CBaseNormalMapType {
public:
    CQelString getClassName() override { return u"CBitmapNormalMapType"; }
    CQelBitmap* getBitmap() const { return m_bitmap; }
    void setBitmap(CQelBitmap* bitmap) { m_bitmap = bitmap; }

private:
    qel_refptr<CQelBitmap> m_bitmap;
};

class CBitmapWaterMapType : public CBaseNormalMapType {
public:
    CQelString getClassName() override { return u"CBitmapWaterMapType"; }
    CQelBitmap* getBitmap() const { return m_bitmap; }
    void setBitmap(CQelBitmap* bitmap) { m_bitmap = bitmap; }

private:
    qel_refptr<CQelBitmap> m_bitmap;
};

// --- refraction kinds
class CBaseRefractionType : public ReferenceQelOB {
public:
    CQelString getClassName() override { return u"CBaseRefractionType"; }
};

class CTransparentType : public CBaseRefractionType {
public:
    CQelString getClassName() override { return u"CTransparentType"; }
    float getValue() const { return m_value; }
    void setValue(float value) { m_value = value; }

private:
    float m_value = 1.0f;
};

// Refraction of what lies behind the surface, and water.
class CBackgroundRefractionType : public CBaseRefractionType {
public:
    CQelString getClassName() override { return u"CBackgroundRefractionType"; }

    float getRefractionAlpha() const { return m_refractionAlpha; }
    void setRefractionAlpha(float v) { m_refractionAlpha = v; }
    float getRefractionStrength() const { return m_refractionStrength; }
    void setRefractionStrength(float v) { m_refractionStrength = v; }
    bool getIsWater() const { return m_isWater != 0; }
    void setIsWater(bool v) { m_isWater = v ? 1 : 0; }
    CVector4 getWaterColor() const { return m_waterColor; }
    void setWaterColor(const CVector4& v) { m_waterColor = v; }
    float getWaterDepthScale() const { return m_waterDepthScale; }
    void setWaterDepthScale(float v) { m_waterDepthScale = v; }
    CQelBitmap* getWaterDepthBitmap() const { return m_waterDepthBitmap; }
    void setWaterDepthBitmap(CQelBitmap* b) { m_waterDepthBitmap = b; }
    CQelBitmap* getWaterReflectionBitmap() const { return m_waterReflectionBitmap; }
    void setWaterReflectionBitmap(CQelBitmap* b) { m_waterReflectionBitmap = b; }
    CQelBitmap* getRefractionBitmap() const { return m_refractionBitmap; }
    void setRefractionBitmap(CQelBitmap* b) { m_refractionBitmap = b; }

private:
    float m_refractionAlpha = 1.0f;
    float m_refractionStrength = 1.0f;
    uint8_t m_isWater = 0;
    CVector4 m_waterColor{0.0f, 0.15f, 0.115f, 1.0f};
    float m_waterDepthScale = 8.0f;
    qel_refptr<CQelBitmap> m_waterDepthBitmap;
    qel_refptr<CQelBitmap> m_waterReflectionBitmap;
    qel_refptr<CQelBitmap> m_refractionBitmap;
};

// --- the material record
class CAdvancedMaterial : public ReferenceQelOB {
public:
    CQelString getClassName() override { return u"CAdvancedMaterial"; }

    CBaseColorSource* getDiffuseSource() const { return m_diffuseSource; }
    void setDiffuseSource(CBaseColorSource* s) { m_diffuseSource = s; }
    CBaseColorSource* getEmissionSource() const { return m_emissionSource; }
    void setEmissionSource(CBaseColorSource* s) { m_emissionSource = s; }
    CBaseColorSource* getSpecularSource() const { return m_specularSource; }
    void setSpecularSource(CBaseColorSource* s) { m_specularSource = s; }
    CBaseRefractionType* getRefractionType() const { return m_refractionType; }
    void setRefractionType(CBaseRefractionType* t) { m_refractionType = t; }
    CBaseNormalMapType* getNormalMapType() const { return m_normalMapType; }
    void setNormalMapType(CBaseNormalMapType* t) { m_normalMapType = t; }

    // 0 none; 1 discards texture alpha <= 0.5; 2 discards alpha >= 0.5.
    int32_t getAlphaTest() const { return m_alphaTest; }
    void setAlphaTest(int32_t v) { m_alphaTest = v; }
    // Canvas blend mode; non-zero makes the material transparent.
    int32_t getBlendMode() const { return m_blendMode; }
    void setBlendMode(int32_t v) { m_blendMode = v; }
    // 1 plain normal mapping; any other value selects parallax mapping.
    int32_t getNormalMapMode() const { return m_normalMapMode; }
    void setNormalMapMode(int32_t v) { m_normalMapMode = v; }
    float getParallaxHeight() const { return m_parallaxHeight; }
    void setParallaxHeight(float v) { m_parallaxHeight = v; }
    bool getHasVertexColors() const { return m_hasVertexColors != 0; }
    void setHasVertexColors(bool v) { m_hasVertexColors = v ? 1 : 0; }
    // The meshes come in the compact vertex layout (kCompactVertexLevel: 16-bit
    // positions and texture coordinates, byte normal, tangent and colour) and
    // the programs decode it. Only for vertex-coloured, unskinned materials,
    // whose layout level is otherwise 4.
    bool getCompactVertices() const { return m_compactVertices != 0; }
    void setCompactVertices(bool v) { m_compactVertices = v ? 1 : 0; }
    // Bones per vertex, 0 to 3.
    int32_t getSkinningBones() const { return m_skinningBones; }
    void setSkinningBones(int32_t v) { m_skinningBones = v; }
    int32_t getMaterialType() const { return m_materialType; }
    void setMaterialType(int32_t v) { m_materialType = v; }
    bool getTwoSided() const { return m_twoSided != 0; }
    void setTwoSided(bool v) { m_twoSided = v ? 1 : 0; }
    // A material that casts no shadow takes no part in the depth passes.
    bool getCastsShadow() const { return m_castsShadow != 0; }
    void setCastsShadow(bool v) { m_castsShadow = v ? 1 : 0; }
    // 1 makes unskinned meshes sway as plants.
    int32_t getAnimationKind() const { return m_animationKind; }
    void setAnimationKind(int32_t v) { m_animationKind = v; }

private:
    qel_refptr<CBaseColorSource> m_diffuseSource;
    qel_refptr<CBaseColorSource> m_emissionSource;
    qel_refptr<CBaseColorSource> m_specularSource;
    qel_refptr<CBaseRefractionType> m_refractionType;
    qel_refptr<CBaseNormalMapType> m_normalMapType;
    int32_t m_alphaTest = 0;
    int32_t m_blendMode = 0;
    int32_t m_normalMapMode = 1;
    float m_parallaxHeight = 2.0f;
    uint8_t m_hasVertexColors = 0;
    uint8_t m_compactVertices = 0;
    int32_t m_skinningBones = 0;
    int32_t m_materialType = 0;
    uint8_t m_twoSided = 0;
    uint8_t m_castsShadow = 1;
    int32_t m_animationKind = 0;
};

// --- the light record
class CAdvancedLight : public ReferenceQelOB {
public:
    static constexpr int32_t kDirectional = 0;
    static constexpr int32_t kPoint = 1;
    static constexpr int32_t kSpot = 2;

    CQelString getClassName() override { return u"CAdvancedLight"; }

    // World position; for a directional light the direction towards it.
    CVector3 getPosition() const { return m_position; }
    void setPosition(const CVector3& v) { m_position = v; }
    // 0 directional, 1 point, 2 spot.
    int32_t getType() const { return m_type; }
    void setType(int32_t v) { m_type = v; }
    float getRadius() const { return m_radius; }
    void setRadius(float v) { m_radius = v; }
    float getQuadraticAttenuation() const { return m_quadraticAttenuation; }
    void setQuadraticAttenuation(float v) { m_quadraticAttenuation = v; }
    CVector3 getColor() const { return m_color; }
    void setColor(const CVector3& v) { m_color = v; }
    CVector3 getDirection() const { return m_direction; }
    void setDirection(const CVector3& v) { m_direction = v; }
    // Cone angle in degrees.
    float getSpotCutoff() const { return m_spotCutoff; }
    void setSpotCutoff(float v) { m_spotCutoff = v; }
    float getIntensity() const { return m_intensity; }
    void setIntensity(float v) { m_intensity = v; }
    float getSpotExponent() const { return m_spotExponent; }
    void setSpotExponent(float v) { m_spotExponent = v; }
    float getRangeScale() const { return m_rangeScale; }
    void setRangeScale(float v) { m_rangeScale = v; }
    // 0 none; 1 one shadow map; 2 a cube map with six faces; 3 near and far maps.
    int32_t getShadowKind() const { return m_shadowKind; }
    void setShadowKind(int32_t v) { m_shadowKind = v; }
    // The light object this record mirrors (not counted).
    void* getOwner() const { return m_owner; }
    void setOwner(void* owner) { m_owner = owner; }

    // The light's shadow-map surfaces, in the order of its shadow kind.
    int getSurfaceCount() const { return static_cast<int>(m_surfaces.size()); }
    CBaseDrawAbleSurface* getSurface(int i) const { return m_surfaces[static_cast<size_t>(i)]; }
    void addSurface(CBaseDrawAbleSurface* surface);
    void clearSurfaces();
    // invalidate on every surface, in order.
    void invalidateSurfaces();

private:
    CVector3 m_position{0.0f, 0.0f, 0.0f};
    int32_t m_type = kSpot;
    float m_radius = 4.0f;
    float m_quadraticAttenuation = 0.1f;
    CVector3 m_color{1.0f, 1.0f, 1.0f};
    CVector3 m_direction{0.0f, 1.0f, 0.0f};
    float m_spotCutoff = 60.0f;
    float m_intensity = 1.0f;
    float m_spotExponent = 1.0f;
    float m_rangeScale = 1.0f;
    int32_t m_shadowKind = 0;
    void* m_owner = nullptr;
    std::vector<qel_refptr<CBaseDrawAbleSurface>> m_surfaces;
};
