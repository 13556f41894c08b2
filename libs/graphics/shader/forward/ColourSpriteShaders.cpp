/*
 * Supplies the state hooks that CForwardShader runs for coloured geometry, sprites and decals.
 * Where a shader has properties, copyMaterial passes the material's values to setters, which queue
 * an index when assign reports a change; sendProperty turns that index into canvas calls at the
 * next flush. beginState sets the fixed state and endState resets the canvas, so texture and
 * blending have to be sent again after each begin.
 */
#include "shader/forward/ColourSpriteShaders.h"

#include "canvas/Canvas.h"
#include "shader/forward/SceneShader.h"

// --- ColorShader_Shader

void ColorShader_Shader::beginState(CQelCanvas& canvas) { canvas.setLighting(false); }

// Lighting is left off, not restored; code that needs it afterwards must switch it on.
void ColorShader_Shader::endState(CQelCanvas& canvas) { canvas.setLighting(false); }

// --- ColorShaderAlpha_Shader

void ColorShaderAlpha_Shader::copyMaterial(ReferenceQelOB* material)
{
    // A null material or one of another type fails the cast and leaves the stored blend state as
    // it was.
    if (auto* m = dynamic_cast<ColorShaderAlpha_Material*>(material))
        setAlphaBlend(m->alphaBlend);
}

void ColorShaderAlpha_Shader::setAlphaBlend(const AlphaBlendState& state)
{
    if (m_alphaBlend.assign(state))
        m_updates.push(0);
}

void ColorShaderAlpha_Shader::beginState(CQelCanvas& canvas) { canvas.setLighting(false); }

void ColorShaderAlpha_Shader::endState(CQelCanvas& canvas)
{
    canvas.setAlphaTestMode(0);
    canvas.setBlendMode(0);
    canvas.setLighting(false);
}

void ColorShaderAlpha_Shader::sendProperty(CQelCanvas& canvas, int index)
{
    if (index == 0)
        applyAlphaBlendState(&canvas, m_alphaBlend);
}

// --- sprites and decal

void SpriteBlendShader::copyMaterial(ReferenceQelOB* material)
{
    auto* m = dynamic_cast<SpriteBlendMaterial*>(material);
    if (!m)
        return;
    setTexture(m->texture.get());
    setAlphaBlend(m->alphaBlend);
}

void SpriteBlendShader::setTexture(CQelBitmap* bitmap)
{
    // The index pushed here and in setAlphaBlend must match the branches of sendProperty and stay
    // below propertyCount(), or the flush skips it.
    if (m_texture.assign(bitmap))
        m_updates.push(0);
}

void SpriteBlendShader::setAlphaBlend(const AlphaBlendState& state)
{
    if (m_alphaBlend.assign(state))
        m_updates.push(1);
}

void SpriteBlendShader::beginState(CQelCanvas& canvas) { canvas.setLighting(false); }

void SpriteBlendShader::endState(CQelCanvas& canvas)
{
    canvas.setAlphaTestMode(0);
    canvas.setBlendMode(0);
    // The stored texture is kept, so the next begin, which marks everything, binds it again even
    // if the material is unchanged.
    canvas.bindTexture(0, nullptr);
    canvas.setLighting(false);
}

void SpriteBlendShader::sendProperty(CQelCanvas& canvas, int index)
{
    if (index == 0)
        canvas.bindTexture(0, m_texture.get());
    else if (index == 1)
        applyAlphaBlendState(&canvas, m_alphaBlend);
}

// Depth mode and polygon offset are not queued properties: they are set once here and hold across
// material changes until endState.
void Sprite_Shader::beginState(CQelCanvas& canvas)
{
    canvas.setLighting(false);
    canvas.setDepthMode(5);
    canvas.setPolygonOffset(true, -1.0f, -2.0f);
}

void Sprite_Shader::endState(CQelCanvas& canvas)
{
    // Repeats the calls of SpriteBlendShader::endState instead of calling it, so a change there
    // has to be made here too.
    canvas.setAlphaTestMode(0);
    canvas.setBlendMode(0);
    canvas.setPolygonOffset(false, 0.0f, 0.0f);
    canvas.bindTexture(0, nullptr);
    canvas.setLighting(false);
    canvas.setDepthMode(12);
}

void Decal_Shader::beginState(CQelCanvas& canvas)
{
    canvas.setLighting(false);
    canvas.setDepthMode(5);
}

void Decal_Shader::endState(CQelCanvas& canvas)
{
    SpriteBlendShader::endState(canvas);
    canvas.setDepthMode(12);
}

// --- factories

scenemanager::Shader* createColorShaderShader(scenemanager::SceneManager* manager)
{
    // With a null manager the new shader is freed inside installForwardShader and null comes back.
    // The null third argument leaves pass 1 without an interface.
    return installForwardShader(manager, new ColorShader_Shader, nullptr);
}

scenemanager::Shader* createColorShaderAlphaShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new ColorShaderAlpha_Shader, nullptr);
}

scenemanager::Shader* createSpriteShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new Sprite_Shader, nullptr, 2);
}

scenemanager::Shader* createSpriteNoZBufferChangeShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new SpriteNoZBufferChange_Shader, nullptr, 2);
}

scenemanager::Shader* createSpriteNoZBufferChange_ColorShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new SpriteNoZBufferChange_Color_Shader, nullptr, 2);
}

scenemanager::Shader* createDecalShader(scenemanager::SceneManager* manager)
{
    return installForwardShader(manager, new Decal_Shader, nullptr, 2);
}
