// The six generator policies of the deferred passes. Each decides, for a
// material or a light, the byte key of its composition and, on a cache miss,
// the modules of the composed program of one pass and how their inputs are
// wired. They are the third argument of CComposeShaderGenerator; the
// deferred global data owns one generator of each.
//
// Keys (every byte starts at 0; flags are 0 or 1; integers keep their low byte):
//   depth, colour-coded depth (4): alphaTest << 2, skinningBones, blended,
//       animationKind
//   G-buffer (5): as depth, then normalMapMode + 3 with a normal map, else 0;
//       with the material colour (6): then hasVertexColors
//   shading (6): hasVertexColors (bit 0) | specular from a bitmap (bit 1) |
//       alphaTest << 2, skinningBones, refraction code, normal-map code,
//       blended, animationKind
//   light (1): type | shadowKind << 4
//   final stage (1): 0
// Refraction code: 0 without a background refraction; else 2, + 4 when its
// refractionAlpha is below 0.001, + 8 for water, + 16 with a water depth
// bitmap, + 32 with a water reflection bitmap. Normal-map code: 0 without
// normal map or in mode 1 (plain normal mapping), else normalMapMode + 3.
//
// The shading policy writes one log line "Blending" whenever it composes a
// blended material (not on a cache hit). A light of a type other than 0
// (directional), 1 (point) or 2 (spot) gets no configuration.
#pragma once

#include <cstdint>

#include "containers/Array.h"
#include "core/QelOB.h"
#include "shader/compose/ComposeShaderGenerator.h"

class CAdvancedLight;
class CAdvancedMaterial;
class CComposeShaderConfiguration;

// The byte-0 bit of the shading key that says the specular colour comes
// from a bitmap (a different module samples it).
inline constexpr unsigned char kShadingKeySpecularBitmap = 2;
// The byte-0 bit of the shading key that says the material has no specular
// colour at all: its shading neither reads the specular light nor adds it.
inline constexpr unsigned char kShadingKeyNoSpecular = 16;
// The byte-0 bit of every material key (depth, G-buffer, shading) that says
// the programs read the compact vertex layout.
inline constexpr unsigned char kMaterialKeyCompactVertices = 32;

// The refraction code of the shading key (0 without a background refraction).
int32_t deferredRefractionCode(const CAdvancedMaterial* material);
// Whether the G-buffer and shading passes add parallax modules: a normal
// map in a mode other than 1.
bool deferredParallaxApplies(const CAdvancedMaterial* material);

// G-buffer pass. With colour the programs also write the material's colour
// before the light into the third target (gl_FragData[2]), for the materials
// the screen-wide composition shades (deferredComposable); a material it
// does not compose gets no configuration.
//
// A material without a normal map passes texture set 0 in the spare
// components of the position and the normal and no texture set at all
// (CDeferredEncodeData_Vertex_FloatBuffer); packed false keeps the sets as
// gl_TexCoord, as the normal-mapped materials have them.
class CDeferredNormalGenerator : public ReferenceQelOB {
public:
    explicit CDeferredNormalGenerator(bool colour = false, bool packed = true) : m_colour(colour), m_packed(packed) {}
    void makeKey(CAdvancedMaterial* material, Array<unsigned char>& key);
    CComposeShaderConfiguration* create(CShaderData* data, CAdvancedMaterial* material, int32_t variant);

private:
    bool m_colour;
    bool m_packed;
};

// Shading pass. Without fog (fog false) the programs write the combined
// colour as it is, where the others mix it with the fog colour; for a draw
// whose fog factor is 0 at every fragment both give the same colour.
class CDeferredShadingGenerator : public ReferenceQelOB {
public:
    explicit CDeferredShadingGenerator(bool fog = true) : m_fog(fog) {}
    void makeKey(CAdvancedMaterial* material, Array<unsigned char>& key);
    CComposeShaderConfiguration* create(CShaderData* data, CAdvancedMaterial* material, int32_t variant);

private:
    bool m_fog;
};

// Depth pass.
class CDepthGenerator : public ReferenceQelOB {
public:
    void makeKey(CAdvancedMaterial* material, Array<unsigned char>& key);
    CComposeShaderConfiguration* create(CShaderData* data, CAdvancedMaterial* material, int32_t variant);
};

// Colour-coded depth pass (cube shadow faces).
class CDepthColorCodedGenerator : public ReferenceQelOB {
public:
    void makeKey(CAdvancedMaterial* material, Array<unsigned char>& key);
    CComposeShaderConfiguration* create(CShaderData* data, CAdvancedMaterial* material, int32_t variant);
};

// Light pass. With composition 1 (without the fog) or 2 (with it) the
// programs also write the composed shading into gl_FragData[2]
// (CDeferredEncodeDiffuseSpecularComposed_Pixel_Float), for a light pass
// whose one light is this one.
class CDeferredLightGenerator : public ReferenceQelOB {
public:
    explicit CDeferredLightGenerator(int composition = 0) : m_composition(composition) {}
    void makeKey(CAdvancedLight* light, Array<unsigned char>& key);
    CComposeShaderConfiguration* create(CShaderData* data, CAdvancedLight* light, int32_t variant);

private:
    int m_composition;
};

// Final stage: decodes the G-buffer; no pass requests it.
class CDeferredFinalStageGenerator : public ReferenceQelOB {
public:
    void makeKey(CAdvancedLight* light, Array<unsigned char>& key);
    CComposeShaderConfiguration* create(CShaderData* data, CAdvancedLight* light, int32_t variant);
};

using CDeferredNormalShaderGenerator = CComposeShaderGenerator<CShaderData, CAdvancedMaterial, CDeferredNormalGenerator>;
using CDeferredShadingShaderGenerator =
    CComposeShaderGenerator<CShaderData, CAdvancedMaterial, CDeferredShadingGenerator>;
using CDeferredLightShaderGenerator = CComposeShaderGenerator<CShaderData, CAdvancedLight, CDeferredLightGenerator>;
using CDepthShaderGenerator = CComposeShaderGenerator<CShaderData, CAdvancedMaterial, CDepthGenerator>;
using CDepthColorCodedShaderGenerator =
    CComposeShaderGenerator<CShaderData, CAdvancedMaterial, CDepthColorCodedGenerator>;
using CDeferredFinalStageShaderGenerator =
    CComposeShaderGenerator<CShaderData, CAdvancedLight, CDeferredFinalStageGenerator>;
