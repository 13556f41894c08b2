/*
 * Puts the canvas into the state a textured shader draws with at begin and takes it back at end,
 * using fixed values rather than saved ones. Materials arrive through copyMaterial, whose setters
 * store a texture copy and push its property index; sendProperty later binds the texture that
 * belongs to that index. The lit shaders also program lights for each instance in setupInstance.
 * The factories hand a drawing interface, and its depth companion where there is one, to
 * installForwardShader.
 */
#include "shader/forward/TexturedShaders.h"

#include "canvas/Canvas.h"
#include "math/Matrix.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"

namespace {

// Light enables are canvas state, so lights programmed for the last instance would stay on for the
// next shader if the end states did not clear them.
void disableLights0To3(CQelCanvas& canvas)
{
    for (int j = 0; j < 4; ++j)
        canvas.setLightEnabled(j, 0);
}

} // namespace

// --- one texture

void TextureShaderBase::copyMaterial(ReferenceQelOB* material)
{
    // A null material or one of another type keeps the current texture, while a matching material
    // whose texture is null replaces it with null.
    if (auto* m = dynamic_cast<SingleTextureMaterial*>(material))
        setTexture(m->texture.get());
}

void TextureShaderBase::setTexture(CQelBitmap* bitmap)
{
    // Index 0 is pushed only when assign reports a change, so setting the same bitmap again causes
    // no new bind.
    if (m_texture.assign(bitmap))
        m_updates.push(0);
}

void TextureShaderBase::sendProperty(CQelCanvas& canvas, int index)
{
    if (index == 0)
        canvas.bindTexture(0, m_texture.get());
}

// Runs per instance because the constructor sets m_perInstance. The inverse, paint state and
// parameters play no part: the lights depend only on the instance's centre.
void LitTextureShaderBase::setupInstance(const CMatrix& matrix, const CMatrix& /*inverse*/,
                                         scenemanager::PaintState* /*state*/, ReferenceQelOB* /*parameters*/)
{
    setupLightsAtPoint(m_canvas, instanceCentre(matrix), m_sceneManager);
}

CVector3 LitTextureShaderBase::instanceCentre(const CMatrix& matrix) const
{
    const scenemanager::BaseInstance* instance = m_sceneManager ? m_sceneManager->getCurrentInstance() : nullptr;
    // Compares addresses, not values. Only a reference to the current instance's own matrix gets
    // the world centre; a copy holding equal numbers falls through to the translation.
    if (instance && &instance->matrix == &matrix)
        return instance->getWorldCenter();
    // Elements 3, 7 and 11 are the last entries of the first three rows, where the translation
    // sits. A matrix that moves by (5, 0, -2) gives the centre (5, 0, -2), whatever its rotation
    // or scale.
    return CVector3(matrix.m[3], matrix.m[7], matrix.m[11]);
}

void LightTexture_Shader::beginState(CQelCanvas& canvas)
{
    canvas.setLighting(true);
    resetLightColours(&canvas);
}

void LightTexture_Shader::endState(CQelCanvas& canvas)
{
    // Unbinding here bypasses m_texture, which still holds the bitmap; the setter alone would not
    // push index 0 for that same bitmap again.
    canvas.bindTexture(0, nullptr);
    canvas.setLighting(false);
    disableLights0To3(canvas);
}

void SimpleTexture_Shader::beginState(CQelCanvas& canvas) { canvas.setLighting(false); }

// Lights 0 to 3 are cleared here too, although this shader's begin enables none.
void SimpleTexture_Shader::endState(CQelCanvas& canvas)
{
    canvas.bindTexture(0, nullptr);
    canvas.setLighting(false);
    disableLights0To3(canvas);
}

// --- voxels

void OzeTexture_Shader::beginState(CQelCanvas& canvas)
{
    canvas.setLighting(true);
    canvas.setColorMaterial(true);
    resetLightColours(&canvas);
}

// Each switch set in beginState needs its counterpart here. Colour material left on would let
// vertex colours alter the material of lit geometry drawn later.
void OzeTexture_Shader::endState(CQelCanvas& canvas)
{
    canvas.bindTexture(0, nullptr);
    canvas.setLighting(false);
    canvas.setColorMaterial(false);
    disableLights0To3(canvas);
}

void OzePlantTexture_Shader::beginState(CQelCanvas& canvas)
{
    canvas.setLighting(true);
    canvas.setColorMaterial(true);
    canvas.setAlphaTestMode(1);
    resetLightColours(&canvas);
}

void OzePlantTexture_Shader::endState(CQelCanvas& canvas)
{
    canvas.bindTexture(0, nullptr);
    canvas.setLighting(false);
    canvas.setColorMaterial(false);
    // Plants derive from OzeTexture_Shader but replace both state methods without calling the
    // base, so a change to the voxel state must be repeated here and in the water shader.
    canvas.setAlphaTestMode(0);
    disableLights0To3(canvas);
}

void OzeWaterTexture_Shader::beginState(CQelCanvas& canvas)
{
    canvas.setLighting(true);
    canvas.setColorMaterial(true);
    canvas.setCullMode(0);
    canvas.setBlendMode(1);
    resetLightColours(&canvas);
}

void OzeWaterTexture_Shader::endState(CQelCanvas& canvas)
{
    canvas.bindTexture(0, nullptr);
    canvas.setLighting(false);
    canvas.setColorMaterial(false);
    // Cull mode goes back to 2 and blend mode to 0 regardless of what was set before begin, so
    // code that relies on other modes must set them again after this shader.
    canvas.setCullMode(2);
    canvas.setBlendMode(0);
    disableLights0To3(canvas);
}

// --- two textures

void MultiTexture_Shader::copyMaterial(ReferenceQelOB* material)
{
    // The base handles unit 0 first. A material with only one texture therefore updates unit 0 and
    // leaves the second texture as it was.
    TextureShaderBase::copyMaterial(material);
    if (auto* m = dynamic_cast<MultiTexture_Material*>(material))
        setTexture2(m->texture2.get());
}

void MultiTexture_Shader::setTexture2(CQelBitmap* bitmap)
{
    if (m_texture2.assign(bitmap))
        m_updates.push(1);
}

void MultiTexture_Shader::beginState(CQelCanvas& canvas) { canvas.setLighting(false); }

void MultiTexture_Shader::endState(CQelCanvas& canvas)
{
    canvas.bindTexture(0, nullptr);
    canvas.bindTexture(1, nullptr);
    canvas.setLighting(false);
}

void MultiTexture_Shader::sendProperty(CQelCanvas& canvas, int index)
{
    // The indices match those pushed by setTexture and setTexture2, and here also equal the
    // texture unit. A third texture would need propertyCount raised as well.
    if (index == 0)
        canvas.bindTexture(0, m_texture.get());
    else if (index == 1)
        canvas.bindTexture(1, m_texture2.get());
}

// --- companions

void DepthOnlyShaderBase::beginState(CQelCanvas& canvas) { canvas.setLighting(false); }

void DepthOnlyShaderBase::endState(CQelCanvas& canvas) { canvas.setLighting(false); }

void OzePlantTextureLightMap_Shader::beginState(CQelCanvas& canvas)
{
    canvas.setLighting(false);
    // The alpha test needs the texture's alpha, which is why this companion derives from
    // TextureShaderBase and not from DepthOnlyShaderBase.
    canvas.setAlphaTestMode(1);
}

void OzePlantTextureLightMap_Shader::endState(CQelCanvas& canvas)
{
    canvas.bindTexture(0, nullptr);
    canvas.setLighting(false);
    canvas.setAlphaTestMode(0);
}

// --- factories

scenemanager::Shader* createLightTextureShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new LightTexture_Shader, new LightTextureLightMap_Shader);
}

scenemanager::Shader* createSimpleTextureShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new SimpleTexture_Shader, new SimpleTextureLightMap_Shader);
}

scenemanager::Shader* createOzeTextureShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new OzeTexture_Shader, new OzeTextureLightMap_Shader);
}

scenemanager::Shader* createOzePlantTextureShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new OzePlantTexture_Shader, new OzePlantTextureLightMap_Shader);
}

scenemanager::Shader* createMultiTextureShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new MultiTexture_Shader, new MultiTextureLightMap_Shader);
}

scenemanager::Shader* createOzeWaterTextureShader(scenemanager::SceneManager* manager)
{
    // The null companion means that no depth interface is installed for water.
    return installForwardShader(manager, new OzeWaterTexture_Shader, nullptr, 2);
}

scenemanager::Shader* createLightTextureLightMapShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new LightTextureLightMap_Shader, nullptr);
}

scenemanager::Shader* createSimpleTextureLightMapShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new SimpleTextureLightMap_Shader, nullptr);
}

scenemanager::Shader* createOzeTextureLightMapShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new OzeTextureLightMap_Shader, nullptr);
}

scenemanager::Shader* createOzePlantTextureLightMapShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new OzePlantTextureLightMap_Shader, nullptr);
}

scenemanager::Shader* createMultiTextureLightMapShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new MultiTextureLightMap_Shader, nullptr);
}
