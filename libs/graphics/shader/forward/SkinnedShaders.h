// The software-skinned forward shaders: their vertices carry a bone index
// (and, for the weighted kind, two more influences); the scene manager runs
// each vertex through the interface's filter (shader/forward/SkinFilters.h)
// with the pose of the instance being drawn, then draws the 32-byte output
// as LightTexture does.
//
//   LightModelTexture_Shader          one bone, 36 -> 32, lit (pass 0)
//   LightModelTexture_Shader2         2 or 3 influences, 52 -> 32, lit
//   LightModelTextureLightMap_Shader  one bone, 36 -> 32, pass 1, no lights
//
// The pose is the paint-state word at setupInstance: the per-instance object
// of a skinned instance is a CBonePose. Another object, or none, leaves the
// interface without a pose and the vertices pass through. The pose is not
// owned: it is valid while its instance is drawn.
#pragma once

#include "core/QelOB.h"
#include "shader/BoneBlock.h"
#include "shader/forward/TexturedShaders.h"

// The pose a paint state carries, or null.
const SBoneBlock* poseOfPaintState(const scenemanager::PaintState* state);

class LightModelTexture_Shader : public LightTexture_Shader {
public:
    void setupInstance(const CMatrix& matrix, const CMatrix& inverse, scenemanager::PaintState* state,
                       ReferenceQelOB* parameters) override;
    void filterVertices(const void* input, void* output) override;
    int getInputVertexSize() const override;
    int getOutputVertexSize() const override;
    // The skinned shaders build no description of their own.
    const ForwardVertexLayout& getVertexLayout() const override { return CForwardShader::getVertexLayout(); }
    const SBoneBlock* getPose() const { return m_pose; }

protected:
    const SBoneBlock* m_pose = nullptr;
};

class LightModelTexture_Shader2 : public LightTexture_Shader {
public:
    // 2 or 3 influences (other values count as 3).
    explicit LightModelTexture_Shader2(int weights) : m_weights(weights == 2 ? 2 : 3) {}
    void setupInstance(const CMatrix& matrix, const CMatrix& inverse, scenemanager::PaintState* state,
                       ReferenceQelOB* parameters) override;
    void filterVertices(const void* input, void* output) override;
    int getInputVertexSize() const override;
    int getOutputVertexSize() const override;
    const ForwardVertexLayout& getVertexLayout() const override { return CForwardShader::getVertexLayout(); }
    const SBoneBlock* getPose() const { return m_pose; }
    int getWeightCount() const { return m_weights; }

protected:
    const SBoneBlock* m_pose = nullptr;
    int m_weights;
};

class LightModelTextureLightMap_Shader : public LightTextureLightMap_Shader {
public:
    // Only takes the pose: no lights.
    void setupInstance(const CMatrix& matrix, const CMatrix& inverse, scenemanager::PaintState* state,
                       ReferenceQelOB* parameters) override;
    void filterVertices(const void* input, void* output) override;
    int getInputVertexSize() const override;
    int getOutputVertexSize() const override;
    const ForwardVertexLayout& getVertexLayout() const override { return CForwardShader::getVertexLayout(); }
    const SBoneBlock* getPose() const { return m_pose; }

protected:
    const SBoneBlock* m_pose = nullptr;
};

namespace scenemanager {
class SceneManager;
class Shader;
} // namespace scenemanager

// The input layout (36) as the shader's description and the 32-byte output
// as its output description; LightModelTexture for pass 0 and its LightMap
// companion for pass 1. Null without a manager.
scenemanager::Shader* createLightModelTextureShader(scenemanager::SceneManager* manager);
// The same with the 52-byte input and one LightModelTexture_Shader2 for
// pass 0, no companion.
scenemanager::Shader* createLightModelTexture2Shader(scenemanager::SceneManager* manager, int weights);
