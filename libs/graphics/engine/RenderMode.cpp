/*
 * Holds what the render modes share: the link to scene and engine, the sprite material cache, the
 * mapping of material codes to canvas modes, and the choice of mode. attachScene must come before
 * anything that needs the scene or the engine; from then on the engine reports dying materials
 * through materialDestroyed. Sprite requests by name or through the cache all end in the mode's
 * own createSpriteMaterial.
 */
#include "engine/RenderMode.h"

#include "canvas/Canvas.h"
#include "engine/Material.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "shader/forward/AlphaBlendState.h"
#include "shader/forward/SceneShader.h"
#include "text/NumberFormat.h"

RenderMode::RenderMode(const IRenderSettings* settings) : m_settings(settings) {}

RenderMode::~RenderMode()
{
    m_materialCache.clear();
    // Null when the engine was destroyed first, as engineDestroyed cleared it.
    if (m_engine)
        m_engine->removeMaterialWatcher(this);
}

void RenderMode::attachScene(scenemanager::SceneManager* sceneManager, COpenGLEngine* engine)
{
    if (m_engine && m_engine != engine)
        m_engine->removeMaterialWatcher(this);
    m_sceneManager = sceneManager;
    m_engine = engine;
    if (m_engine)
        m_engine->addMaterialWatcher(this);
    // Comes last so that an override finds the scene manager and the engine already set.
    createShaders();
}

scenemanager::PixelMaterial* RenderMode::createVoxelMaterialOfKind(int kind, const SVoxelMaterialDesc& desc)
{
    switch (kind) {
    case 0: return createVoxelMaterial(desc);
    case 1: return createVoxelMaterial2(desc);
    case 2: return createVoxelMaterial3(desc);
    case 3: return createWaterMaterial(desc);
    case 4: return createVoxelMaterial4(desc);
    case 5: return createModelMaterial(desc);
    default: return nullptr;
    }
}

// Differs from createSpriteMaterialByName2 in two values: here the caller picks the alpha
// reference and the blend mode is 0, there they are fixed at 0.5 and 1.
scenemanager::PixelMaterial* RenderMode::createSpriteMaterialByName(const CQelString& name, uint8_t flag,
                                                                   float alphaRef)
{
    SSpriteMaterialDesc desc;
    desc.name = name;
    desc.loadKind = 1;
    desc.flag = flag;
    desc.alphaTestMode = 1;
    desc.alphaRef = alphaRef;
    desc.blendMode = 0;
    desc.brightness = 1.0f;
    return createSpriteMaterial(desc);
}

scenemanager::PixelMaterial* RenderMode::createSpriteMaterialByName2(const CQelString& name, uint8_t flag)
{
    SSpriteMaterialDesc desc;
    desc.name = name;
    desc.loadKind = 1;
    desc.flag = flag;
    desc.alphaTestMode = 1;
    desc.alphaRef = 0.5f;
    desc.blendMode = 1;
    desc.brightness = 1.0f;
    return createSpriteMaterial(desc);
}

CQelString RenderMode::spriteCacheKey(const SSpriteMaterialDesc& desc)
{
    CQelString key = desc.name;
    key.append(u'$');
    key.append(desc.alphaName);
    key.append(u'$');
    key.append(fromInt(desc.loadKind));
    key.append(u'$');
    key.append(fromInt(desc.flag));
    key.append(u'$');
    key.append(fromInt(desc.alphaTestMode));
    key.append(u'$');
    key.append(fromFloat(desc.alphaRef, 0, 6)); // "%f", without the locale
    key.append(u'$');
    key.append(fromInt(desc.blendMode));
    return key;
}

scenemanager::PixelMaterial* RenderMode::getCachedMaterial(const SSpriteMaterialDesc& desc)
{
    const CQelString key = spriteCacheKey(desc);
    auto found = m_materialCache.find(key);
    if (found != m_materialCache.end())
        return found->second.get();
    scenemanager::PixelMaterial* material = createSpriteMaterial(desc);
    if (!material)
        return nullptr; // a failure is tried again next time
    // The cache takes the first reference here. The raw pointer returned is borrowed from it, so a
    // caller that may outlive the mode needs a reference of its own.
    m_materialCache[key] = material;
    return material;
}

void RenderMode::materialDestroyed(CMaterial* material)
{
    // A new material can be given the address of a dead one. If the old address stayed, the skip
    // test could take the new material for one already bound. Both fields are tested because one
    // material can stand in both.
    if (m_lastMaterial == material)
        m_lastMaterial = nullptr;
    if (m_lastSecondMaterial == material)
        m_lastSecondMaterial = nullptr;
}

int32_t canvasAlphaTestMode(int32_t materialCode)
{
    switch (materialCode) {
    case 3:
    case 5: return 2;
    case 4:
    case 6: return 1;
    default: return 0;
    }
}

int32_t canvasBlendMode(int32_t source, int32_t destination)
{
    if (source == 1 && destination == 1)
        return 3;
    if (source == 6 && destination == 4)
        return 1;
    if (source == 2 && destination == 0)
        return 12;
    return 0;
}

// The two flags work independently. With its flag set, an unknown code still writes 0 over the
// mode the state held; without the flag that part of the state stays.
void applyMaterialBlendState(const CMaterial& material, AlphaBlendState& state)
{
    if (material.flags & CMaterial::FlagAlphaTest) {
        state.alphaTestMode = canvasAlphaTestMode(material.alphaTestMode);
        state.alphaReference = material.alphaTestReference;
    }
    if (material.flags & CMaterial::FlagBlendCodes)
        state.blendMode = canvasBlendMode(material.blendSource, material.blendDestination);
}

bool canvasSupportsDeferred(CQelCanvas& canvas)
{
    if (!canvas.supportsFramebufferObject())
        return false;
    if (!canvas.supportsOcclusionQuery())
        return false;
    const SCanvasCapabilities* caps = canvas.getStatePointer();
    // Missing capabilities count as unsupported, which leads chooseRenderMode to the multitexture
    // mode.
    if (!caps || !caps->floatTextures || !caps->drawBuffers)
        return false;
    return canvas.supportsOpenGL2();
}

RenderModeKind chooseRenderMode(const IRenderSettings& settings, CQelCanvas& canvas)
{
    // The setting is tested first, so with kRenderModeNoShader the canvas is not queried at all.
    if (settings.getRenderMode() != IRenderSettings::kRenderModeNoShader && canvasSupportsDeferred(canvas))
        return RenderModeKind::Deferred;
    return RenderModeKind::MultiTexture;
}

RenderMode::DrawsInParts::DrawsInParts(CQelCanvas* canvas, int vertices) : m_canvas(canvas)
{
    if (m_canvas)
        m_canvas->setFlushAfterVertices(vertices);
}

RenderMode::DrawsInParts::~DrawsInParts()
{
    // Sets 0 and not the earlier value, so an inner object would end the effect of an outer one on
    // the same canvas. Being a destructor, it also runs when painting is left early.
    if (m_canvas)
        m_canvas->setFlushAfterVertices(0);
}
