/*
 * Poses skinned vertices on the processor. setupInstance fetches the bones of the instance being
 * painted into m_pose, and filterVertices then runs a vertex through the matching forwardskin
 * filter, so setupInstance has to come first for each instance. The factories pair these
 * interfaces with the input layout their filter reads and the 32-byte layout it writes.
 */
#include "shader/forward/SkinnedShaders.h"

#include "canvas/Canvas.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/SkinFilters.h"
#include "vertex/VertexDescription.h"

const SBoneBlock* poseOfPaintState(const scenemanager::PaintState* state)
{
    // A null state, or an instance object that is no CBonePose, gives null, and the filters then
    // pass vertices through unposed. The result points into the instance object and is valid only
    // as long as that object lives.
    const auto* pose = state ? dynamic_cast<const CBonePose*>(state->instanceObject) : nullptr;
    return pose ? &pose->bones : nullptr;
}

// --- one bone

void LightModelTexture_Shader::setupInstance(const CMatrix& matrix, const CMatrix& inverse,
                                             scenemanager::PaintState* state, ReferenceQelOB* parameters)
{
    LightTexture_Shader::setupInstance(matrix, inverse, state, parameters);
    m_pose = poseOfPaintState(state);
}

void LightModelTexture_Shader::filterVertices(const void* input, void* output)
{
    forwardskin::filterOneBone(m_pose, input, output);
}

int LightModelTexture_Shader::getInputVertexSize() const { return forwardskin::kOneBoneInputSize; }

int LightModelTexture_Shader::getOutputVertexSize() const { return forwardskin::kOutputSize; }

// --- weighted

void LightModelTexture_Shader2::setupInstance(const CMatrix& matrix, const CMatrix& inverse,
                                              scenemanager::PaintState* state, ReferenceQelOB* parameters)
{
    LightTexture_Shader::setupInstance(matrix, inverse, state, parameters);
    m_pose = poseOfPaintState(state);
}

void LightModelTexture_Shader2::filterVertices(const void* input, void* output)
{
    // With m_weights 2 and a first weight of 0.3, influence 0 gets 0.7 and the second weight and
    // bone are ignored; with 3 and weights 0.3 and 0.2 it gets 0.5.
    forwardskin::filterWeighted(m_pose, m_weights, input, output);
}

int LightModelTexture_Shader2::getInputVertexSize() const { return forwardskin::kWeightedInputSize; }

int LightModelTexture_Shader2::getOutputVertexSize() const { return forwardskin::kOutputSize; }

// --- shadow-map companion

void LightModelTextureLightMap_Shader::setupInstance(const CMatrix& /*matrix*/, const CMatrix& /*inverse*/,
                                                     scenemanager::PaintState* state, ReferenceQelOB* /*parameters*/)
{
    // Takes only the pose. The filter is the one LightModelTexture_Shader uses, so both interfaces
    // pose a vertex alike.
    m_pose = poseOfPaintState(state);
}

void LightModelTextureLightMap_Shader::filterVertices(const void* input, void* output)
{
    forwardskin::filterOneBone(m_pose, input, output);
}

int LightModelTextureLightMap_Shader::getInputVertexSize() const { return forwardskin::kOneBoneInputSize; }

int LightModelTextureLightMap_Shader::getOutputVertexSize() const { return forwardskin::kOutputSize; }

// --- factories

namespace {

scenemanager::Shader* installSkinned(scenemanager::SceneManager* manager, const ForwardVertexLayout& input,
                                     CForwardShader* pass0, CForwardShader* pass1)
{
    // References are taken before the manager is checked, so that both interfaces are freed when
    // it is null. pass1 may be null.
    qel_refptr<CForwardShader> first(pass0), second(pass1);
    if (!manager)
        return nullptr;
    scenemanager::Shader* shader = installForwardShader(manager, pass0, pass1);
    if (!shader)
        return nullptr;
    // Input is what the meshes must supply, output what the filters write. The shader keeps its
    // own references, so the local ones may end here.
    qel_refptr<CQelVertexDescription> in = makeVertexDescription(manager->getCanvas(), input);
    qel_refptr<CQelVertexDescription> out = makeVertexDescription(manager->getCanvas(), forwardlayout::kTextured32);
    shader->setVertexDescription(in.get());
    shader->setOutputVertexDescription(out.get());
    return shader;
}

} // namespace

scenemanager::Shader* createLightModelTextureShader(scenemanager::SceneManager* manager)
{
    return installSkinned(manager, forwardlayout::kSkinned36, new LightModelTexture_Shader,
                          new LightModelTextureLightMap_Shader);
}

scenemanager::Shader* createLightModelTexture2Shader(scenemanager::SceneManager* manager, int weights)
{
    return installSkinned(manager, forwardlayout::kSkinnedWeighted52, new LightModelTexture_Shader2(weights),
                          nullptr);
}
