// Vertex pipeline modules of composed programs and the properties they carry.
//
// A composed vertex stage runs, in order: CStartVertexPipeline (copies the
// fixed-function inputs into the working variables qel_vertex, qel_normal,
// qel_color and qel_texcoordN), at most one deformation module (skinning
// with one, two or three bones per vertex, or the sway of plants), the other
// vertex modules, and CEndVertexPipeline (projects the vertex and passes the
// texture coordinates and the colour on). CDepthSetColor packs the window
// depth of a fragment into a colour for depth maps.
//
// The properties declare and feed the uniforms these modules read (bone
// transforms, plant time, parallax height) and raise the vertex layout level
// so that meshes are drawn with the vertex data the text reads: level 1 for
// every program, 4 with vertex colours, 2 for one-bone skinning (texture set 0
// carries the bone index), 5 with bone weights (texture set 2).
#pragma once

#include <cstdint>

#include "shader/BoneBlock.h"
#include "shader/compose/ComposeModul.h"
#include "shader/compose/ComposeProperty.h"

// Module types.
enum : int32_t {
    kModuleStartVertexPipeline = 5,
    kModuleEndVertexPipeline = 6,
    kModuleDepthSetColor = 12,
    kModuleSkinningVertexPipeline = 16,
    kModuleSkinningVertexPipeline2 = 17,
    kModuleSkinningVertexPipeline3 = 18,
    kModulePlantVertexPipeline = 19,
};

// Property types.
enum : int32_t {
    kPropertyDefaultVertex = 0,
    kPropertySkinning = 14,
    kPropertyPlant = 26,
    kPropertyParallaxPixel = 28,
    kPropertySkinningWeights = 31,
};

// --- properties

// Level 1 for every program; level 4 when the material has vertex colours.
class CDefaultVertexProperties : public CComposeBaseProperty {
public:
    CDefaultVertexProperties* clone() const override { return new CDefaultVertexProperties; }
    int32_t getPropertyType() const override { return kPropertyDefaultVertex; }
    void configure(CVertexDescDestination* destination, CComposeShaderConfiguration* configuration) override;
};

// The bone arrays (60 positions, 60 quaternions) and the functions that move
// a point or a normal by one bone. Asks for layout level 2 itself, because
// every skinning module reads the bone index from texture set 0.
class CSkinningProperties : public CComposeBaseProperty {
public:
    static constexpr int32_t kBones = SBoneBlock::kMaxBones;

    CSkinningProperties();
    CSkinningProperties* clone() const override { return new CSkinningProperties; }
    int32_t getPropertyType() const override { return kPropertySkinning; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void configure(CVertexDescDestination* destination, CComposeShaderConfiguration* configuration) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    // Uploads the bones of the load info's bone block (at most 60; a negative
    // count uploads none). Without a bone block nothing is set.
    void setInstanceUniforms(CPropertyLoadInfo& loadInfo, int32_t a, int32_t b) override;

    int32_t positionLocations[kBones];
    int32_t rotationLocations[kBones];
};

// Bone weights and the second and third bone index live in texture set 2:
// asks for level 5.
class CSkinningWeights : public CComposeBaseProperty {
public:
    CSkinningWeights* clone() const override { return new CSkinningWeights; }
    int32_t getPropertyType() const override { return kPropertySkinningWeights; }
    void configure(CVertexDescDestination* destination, CComposeShaderConfiguration* configuration) override;
};

// qel_planttime = (t, 0.5 cos(0.75 t), 0.707, 0.707) with t the scene time of
// the frame: x is the phase, z and w the sway direction in the ground plane.
class CPlantProperties : public CComposeBaseProperty {
public:
    CPlantProperties* clone() const override { return new CPlantProperties; }
    int32_t getPropertyType() const override { return kPropertyPlant; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;

    // The uniform value at scene time t.
    static void plantTime(double t, float out[4]);

    int32_t location = -1;
};

// qel_parallax_height = the material's parallax height divided by the width
// of its normal-map bitmap; 0 without a bitmap normal map.
class CParallaxPixelProperties : public CComposeBaseProperty {
public:
    CParallaxPixelProperties* clone() const override { return new CParallaxPixelProperties; }
    int32_t getPropertyType() const override { return kPropertyParallaxPixel; }
    void writeDeclarations(COutputDestination* destination, int32_t stage, CComposeContextInfo* context) override;
    void bindUniforms(CComposeShaderConfiguration* configuration, GLSLProgram* program) override;
    void setUniforms(CPropertyLoadInfo& loadInfo) override;

    // The uniform value for a material (null gives 0).
    static float parallaxHeight(const CAdvancedMaterial* material);

    int32_t location = -1;
};

// --- modules

class CStartVertexPipeline : public CComposeModul {
public:
    CStartVertexPipeline();
    int32_t getModuleType() const override { return kModuleStartVertexPipeline; }
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;
};

// Projects the vertex, passes the texture coordinates (unless told the
// fragment stage reads none of them) and the colour.
class CEndVertexPipeline : public CComposeModul {
public:
    explicit CEndVertexPipeline(bool passTexCoords = true);
    int32_t getModuleType() const override { return kModuleEndVertexPipeline; }
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;
    bool passesTexCoords() const { return m_passTexCoords; }

private:
    bool m_passTexCoords;
};

// Fragment stage of depth maps: gl_FragColor = fract(depth * (1, 256, 65536,
// 16777216)).
class CDepthSetColor : public CComposeModul {
public:
    int32_t getModuleType() const override { return kModuleDepthSetColor; }
    void writeDeclarations(COutputDestination* destination, CComposeContextInfo* context) override;
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;
};

// One bone: its index is the z component of texture set 0.
class CSkinningVertexPipeline : public CComposeModul {
public:
    CSkinningVertexPipeline();
    int32_t getModuleType() const override { return kModuleSkinningVertexPipeline; }
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;
};

// Two bones: the second one's index in texture set 2's y, its weight in x.
class CSkinningVertexPipeline2 : public CComposeModul {
public:
    CSkinningVertexPipeline2();
    int32_t getModuleType() const override { return kModuleSkinningVertexPipeline2; }
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;
};

// Three bones: indices in set 0's z and set 2's y and w, the weights of the
// second and third bone in set 2's x and z.
class CSkinningVertexPipeline3 : public CComposeModul {
public:
    CSkinningVertexPipeline3();
    int32_t getModuleType() const override { return kModuleSkinningVertexPipeline3; }
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;
};

// Sways a vertex in the ground plane unless its blue vertex-colour channel is
// 0.9 or more (the lower, the more), then replaces blue by green. A material
// without vertex colours has the colour white, which never sways and is not
// passed on: the module then writes nothing.
class CPlantVertexPipeline : public CComposeModul {
public:
    CPlantVertexPipeline();
    int32_t getModuleType() const override { return kModulePlantVertexPipeline; }
    void writeMainCode(COutputDestination* destination, CComposeContextInfo* context) override;
};

// The deformation module a material asks for: one, two or three bones, or
// plant sway for an unskinned material of animation kind 1; null otherwise.
CComposeModul* createDeformationModule(const CAdvancedMaterial* material);
