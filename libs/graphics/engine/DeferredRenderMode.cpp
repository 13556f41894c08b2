#include "engine/DeferredRenderMode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "bitmap/PixelFormat.h"
#include "canvas/Canvas.h"
#include "core/BaseLogging.h"
#include "core/Log.h"
#include "engine/CasterShares.h"
#include "engine/HDRChain.h"
#include "engine/IntLight.h"
#include "engine/Material.h"
#include "engine/MeshDescription.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "engine/Texture.h"
#include "gl/FrameBuffer.h"
#include "gl/GLCanvas.h"
#include "gl/texture/NearestSampling.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "shader/advanced/AdvancedShaderShader.h"
#include "shader/compose/VertexDescDestination.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/DrawAbleSurface.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/TexturedShaders.h"
#include "shader/hdr/HDRPrograms.h"
#include "system/SystemServices.h"

namespace {

// The viewport of w x h pixels whose lowest row is row y0 of the bound
// target (the canvas counts rows from the top of its drawable).
void setTargetViewport(CQelCanvas* canvas, int y0, int w, int h)
{
    canvas->setViewport(0, canvas->getPixelHeight() - y0 - h, w, h);
}

void restoreViewport(CQelCanvas* canvas, const CIntRect& viewport)
{
    canvas->setViewport(viewport.m_min.x, viewport.m_min.y, viewport.width(), viewport.height());
}

CDeferredGlobalData* globals() { return CDeferredGlobalData::getInstance(); }

} // namespace

bool isPartialTexelRect(const STexelRect& part, int width, int height)
{
    return part.x0 > 0 || part.y0 > 0 || part.x1 < width || part.y1 < height;
}

CRect orthoRectOfTexels(const CRect& rect, const STexelRect& part, int width, int height)
{
    if (width <= 0 || height <= 0)
        return rect;
    const float sx = (rect.m_max.x - rect.m_min.x) / static_cast<float>(width);
    const float sy = (rect.m_max.y - rect.m_min.y) / static_cast<float>(height);
    return CRect(rect.m_min.x + sx * static_cast<float>(part.x0), rect.m_min.y + sy * static_cast<float>(part.y0),
                 rect.m_min.x + sx * static_cast<float>(part.x1), rect.m_min.y + sy * static_cast<float>(part.y1));
}

namespace {

// The 16-bit depth texture shared by the cube-face and environment passes.
const int32_t kSharedDepth16 = TBitmapFormat{3, 16, 8, false}.pack();

struct LayoutElement {
    int usage, count, type;
};
struct LayoutLevel {
    int stride;
    std::vector<LayoutElement> elements;
    int texCoords;
};

const LayoutLevel& layoutLevel(int level)
{
    static const LayoutLevel levels[DeferredRenderMode::kLayoutLevels] = {
        {12, {{0, 3, 0}}, 0},
        {24, {{0, 3, 0}, {1, 3, 0}}, 0},
        {36, {{0, 3, 0}, {1, 3, 0}, {5, 3, 0}}, 1},
        {52, {{0, 3, 0}, {1, 3, 0}, {5, 3, 0}, {6, 4, 0}}, 2},
        {52, {{0, 3, 0}, {1, 3, 0}, {5, 2, 0}, {6, 4, 0}, {2, 4, 1}}, 2},
        {72, {{0, 3, 0}, {1, 3, 0}, {5, 3, 0}, {6, 4, 0}, {7, 4, 0}, {2, 4, 1}}, 3},
        // Level 4 compact: 16-bit position (and a spare), 16-bit texture
        // coordinates, colour bytes, the tangent's bytes in two 16-bit
        // values, normal bytes (and a spare).
        {24, {{0, 4, 7}, {5, 2, 7}, {2, 4, 1}, {6, 2, 7}, {3, 3, 1}}, 2},
    };
    return levels[level];
}

// The bitmap of a texture of the engine material, or null.
CQelBitmap* namedBitmap(CMaterial* material, const char16_t* name)
{
    CSimpleTexture* texture = material->findTexture(CQelString(name));
    if (!texture || !texture->getBitmap())
        return nullptr;
    return texture->getBitmap()->getBitmap();
}

CQelBitmap* loadBitmap(int kind, const CQelString& name, const CQelString& alpha, qel_refptr<CQelBitmap>& out)
{
    CResourceController* controller = getGLResourceController();
    if (!controller)
        return nullptr;
    qel_refptr<CBitmapReference> reference = controller->getBitmap(kind, name, alpha, false);
    if (reference)
        out = reference->getBitmap();
    return out.get();
}

CBitmapColorSource* bitmapSource(CQelBitmap* bitmap)
{
    CBitmapColorSource* source = new CBitmapColorSource;
    source->setBitmap(bitmap);
    return source;
}

CFlatColorSource* flatSource(const CVector4& colour)
{
    CFlatColorSource* source = new CFlatColorSource;
    source->setColor(colour);
    return source;
}

// "Sky Shadow Update" at "SM_WORLD_AND_MONSTERS": creatures cast into the
// sun's maps; below it the sun holds the world only.
bool sunShadowsMonsters(const IRenderSettings* settings)
{
    return settings && settings->getSkyShadowMapUpdate() > 1;
}

bool isShadowSimple(CBaseDrawAbleSurface* surface, bool wantNear)
{
    CShadowMapSimpleSurface* simple = dynamic_cast<CShadowMapSimpleSurface*>(surface);
    return simple && (!wantNear || simple->isNear);
}

} // namespace

// --- helpers of the finalizer and the callback

void DeferredPaintCustomFinalizer::finishFrame(scenemanager::SceneManager*, int32_t, int32_t)
{
    if (m_mode)
        m_mode->adaptRenderScale();
}

void DeferredRenderMode_PaintCallback::paintLight(CDeferredPaintInfo* info)
{
    if (m_mode)
        m_mode->paintLightRect(info);
}

RenderModeKind chooseAttachedRenderMode(RenderModeKind chosen, const DeferredRenderMode* attached)
{
    if (chosen == RenderModeKind::Deferred && (!attached || !attached->isUsable()))
        return RenderModeKind::MultiTexture;
    return chosen;
}

// --- construction

DeferredRenderMode::DeferredRenderMode(const IRenderSettings* settings) : RenderMode(settings)
{
    m_flushAfterVertices = kDeferredFlushAfterVertices;
    m_finalizer = new DeferredPaintCustomFinalizer(this);
    m_lightQuad.assign(12, 0.0f);
    copySettingsToGlobals();
}

DeferredRenderMode::~DeferredRenderMode()
{
    qelLogLine("Freeing DeferredRenderer");
    // Deleting GL objects needs the context; without one none were made.
    if (CGLCanvas::getLiveCanvasCount() > 0)
        CDeferredGlobalData::shutdown();
    m_hdrChain.reset();
    m_hdrActive = false;
    m_textureShader.release();
    m_finalizer.release();
    m_paintCallback.release();
    m_lightSystem.release();
    m_positionDescription.release();
    m_lightShader.release();
    m_lightInterface.release();
    m_surfacesToRender.clear();
    m_shadingInterfaces.clear();
    m_shaderTable.clear();
    m_environmentBitmap.release();
    m_environmentMap.release();
    m_waterNormalMap.release();
    m_materialCache.clear();
}

void DeferredRenderMode::copySettingsToGlobals()
{
    CDeferredGlobalData* g = globals();
    if (!m_settings)
        return;
    g->shadowQuality = m_settings->getShadowQuality();
    g->shadowMapMaxSize = clampShadowSize(m_settings->getShadowMapMaxSize(), maxTextureSize());
    g->skyShadowMapSize = clampShadowSize(m_settings->getSkyShadowMapSize(), maxTextureSize());
    g->deferredAlphaBlending = m_settings->getDeferredAlphaBlending() ? 1 : 0;
}

int DeferredRenderMode::maxTextureSize() const
{
    CQelCanvas* canvas = m_sceneManager ? m_sceneManager->getCanvas() : nullptr;
    CGLCanvas* gl = dynamic_cast<CGLCanvas*>(canvas);
    return gl ? gl->getMaxTextureSize() : 0;
}

int32_t DeferredRenderMode::clampShadowSize(int32_t size, int32_t maxTextureSize)
{
    int32_t ceiling = 4096;
    if (maxTextureSize > 0 && maxTextureSize < ceiling)
        ceiling = maxTextureSize;
    int32_t top = 16;
    while (top * 2 <= ceiling)
        top *= 2;
    int32_t result = 16;
    while (result < size && result < top)
        result *= 2;
    return result;
}

int32_t DeferredRenderMode::normalMapModeOfShading(int32_t shading)
{
    static const int32_t table[17] = {1, 0, 0, 0, 2, 0, 0, 0, 0, 5, 7, 0, 0, 0, 0, 6, 8};
    if (shading < 1 || shading > 17)
        return 0;
    return table[shading - 1];
}

void DeferredRenderMode::attachScene(scenemanager::SceneManager* sceneManager, COpenGLEngine* engine)
{
    if (!m_port)
        m_port = dynamic_cast<IDeferredScenePort*>(sceneManager);
    RenderMode::attachScene(sceneManager, engine);
}

scenemanager::Shader* DeferredRenderMode::getTableShader(int row, int level) const
{
    if (row < 0 || row >= kShaderRows || level < 0 || level >= m_tableColumns)
        return nullptr;
    return m_shaderTable[static_cast<size_t>(row * m_tableColumns + level)].get();
}

void DeferredRenderMode::createShaders()
{
    if (!m_sceneManager)
        return;
    CQelCanvas* canvas = m_sceneManager->getCanvas();
    const bool gl = dynamic_cast<CGLCanvas*>(canvas) != nullptr;
    // The shadow sizes need the canvas's maximum texture size.
    copySettingsToGlobals();

    // 1. water normal map
    loadBitmap(1, CQelString(u"hud/waternormalmap.jpg"), CQelString(), m_waterNormalMap);
    // 2. environment map
    if (canvas && gl) {
        m_environmentMap = new CEnvMapCubeMapSurface(canvas, 128, 128);
        m_environmentBitmap = m_environmentMap->getBitmap();
    }
    // 3. light system
    m_lightSystem = new CDeferredLightSystem;
    if (canvas)
        m_lightSystem->setScreenSize(canvas->getPixelWidth(), canvas->getPixelHeight());
    m_paintCallback = new DeferredRenderMode_PaintCallback(this);
    m_lightSystem->setPaintCallback(m_paintCallback.get());
    // 4. texture shader
    m_textureShader = createOzeWaterTextureShader(m_sceneManager);
    // 5. position description
    if (canvas) {
        m_positionDescription = canvas->createVertexDescription(12, 1);
        if (m_positionDescription) {
            m_positionDescription->push(0, 3, 0);
            m_positionDescription->finish();
        }
    }
    // 6. targets
    m_usable = createTargets();
    // 7. vertex layout levels
    CVertexDescDestinationManager* manager = CVertexDescDestinationManager::getInstance();
    for (int level = 0; level < kLayoutLevels; ++level) {
        const LayoutLevel& l = layoutLevel(level);
        qel_refptr<CQelVertexDescription> description =
            canvas ? canvas->createVertexDescription(l.stride, static_cast<int>(l.elements.size())) : nullptr;
        if (!description)
            description = new CQelVertexDescription(l.stride, static_cast<int>(l.elements.size()));
        for (const LayoutElement& e : l.elements)
            description->push(e.usage, e.count, e.type);
        description->finish();
        manager->setEntry(level, new CVertexDescInfo(description.get(), l.texCoords));
    }
    // 8. shader table
    const int columns = manager->getCount();
    if (columns != m_tableColumns || static_cast<int>(m_shaderTable.size()) != kShaderRows * columns) {
        m_shaderTable.assign(static_cast<size_t>(kShaderRows * columns), nullptr);
        m_tableColumns = columns;
    }
    m_shadingInterfaces.clear();
    m_composingInterfaces.clear();
    static const int32_t categories[kShaderRows] = {1, 4, 2};
    static const int32_t levels[kShaderRows] = {0, 1, 2};
    for (int row = 0; row < kShaderRows; ++row) {
        for (int level = 0; level < columns; ++level) {
            qel_refptr<scenemanager::Shader> shader = m_sceneManager->createShader();
            // A slot without a new shader keeps none: the old one's
            // interfaces are no longer among the shading interfaces.
            m_shaderTable[static_cast<size_t>(row * columns + level)] = shader;
            if (!shader)
                continue;
            shader->setCategory(categories[row]);
            shader->header[0] = levels[row];
            if (CVertexDescInfo* info = manager->getEntry(level))
                shader->setVertexDescription(info->description.get());
            std::vector<int> stages;
            if (row <= 1)
                stages.push_back(2);
            stages.push_back(3);
            if (row == 0) {
                stages.push_back(1);
                stages.push_back(5);
            }
            for (int stage : stages) {
                AdvancedShader_Shader* face = new AdvancedShader_Shader(m_sceneManager, canvas, stage);
                shader->setShaderInterface(stage, face);
                if (stage == 3)
                    m_shadingInterfaces.push_back(face);
                if (row == 0 && (stage == 2 || stage == 3))
                    m_composingInterfaces.push_back(face);
            }
            // The scene manager paints a mesh part in the passes whose flags
            // meet its shader's mask: 1 opaque, 4 water-like (pass flag 16),
            // 2 the last-buffer materials (pass flag 2).
            shader->setPassMask(categories[row]);
        }
    }
    // 9. light shader
    m_lightShader = m_sceneManager->createShader();
    if (m_lightShader) {
        if (m_positionDescription)
            m_lightShader->setVertexDescription(m_positionDescription.get());
        m_lightInterface = new AdvancedShader_Shader(m_sceneManager, canvas, 4);
        m_lightShader->setShaderInterface(4, m_lightInterface.get());
    }
    // 10. HDR chain
    buildHDRChain();
}

void DeferredRenderMode::buildHDRChain()
{
    if (!m_hdrChain)
        m_hdrChain = std::make_unique<CHDRChain>();
    SHDRChainSetup setup;
    setup.canvas = m_sceneManager ? m_sceneManager->getCanvas() : nullptr;
    setup.manager = m_sceneManager;
    setup.settings = m_settings;
    setup.globals = globals();
    // Without complete targets there is nothing to post-process.
    m_hdrActive = m_usable && m_settings && m_hdrChain->build(setup);
    if (!m_hdrActive)
        globals()->hdrActive = 0;
}

CQelBitmap* DeferredRenderMode::postProcess(CQelBitmap* input)
{
    if (!m_hdrActive || !m_hdrChain)
        return input;
    SHDRFrameInput frame;
    frame.time = m_sceneManager ? m_sceneManager->getTime() : 0.0;
    if (m_port)
        frame.cameraPosition = m_port->getCameraPosition();
    if (m_sun)
        frame.hasSky = m_sun->getSkyHDR(frame.skyHDR);
    // The present draws the output texel for pixel, its bottom-left texel on
    // the canvas's bottom-left pixel, when the viewport is the whole canvas
    // and no window moves or clips it; the final stage then draws there
    // itself.
    CQelCanvas* canvas = m_sceneManager ? m_sceneManager->getCanvas() : nullptr;
    const CIntRect viewport = canvas ? canvas->getViewport() : CIntRect();
    m_hdrChain->finalOntoCanvas = m_frameCuts && canvas && canvas->getWindowIndex() < 0 &&
                                  viewport.m_min.x == 0 && viewport.m_min.y == 0 &&
                                  viewport.m_max.x == canvas->getPixelWidth() &&
                                  viewport.m_max.y == canvas->getPixelHeight();
    return m_hdrChain->postProcess(input, frame);
}

bool DeferredRenderMode::createTargets()
{
    CQelCanvas* canvas = m_sceneManager ? m_sceneManager->getCanvas() : nullptr;
    if (!dynamic_cast<CGLCanvas*>(canvas))
        return false;
    CDeferredGlobalData* g = globals();
    // The light targets are half-float when the chain is to run; building
    // the chain confirms or clears the flag.
    g->hdrActive = (m_settings && m_settings->getHDRActive() && canvas->supportsOpenGL2()) ? 1 : 0;
    const bool complete = g->createTargets(canvas);
    m_targetWidth = g->width;
    m_targetHeight = g->height;
    return complete;
}

bool DeferredRenderMode::ensureTargets()
{
    CQelCanvas* canvas = m_sceneManager ? m_sceneManager->getCanvas() : nullptr;
    if (!canvas)
        return false;
    if (canvas->getPixelWidth() != m_targetWidth || canvas->getPixelHeight() != m_targetHeight) {
        // The window changed size: the targets are made anew for it.
        if (CGLCanvas::getLiveCanvasCount() > 0 && CDeferredGlobalData::hasInstance() &&
            globals()->initialised) {
            float renderScale[4];
            std::copy(globals()->renderScale, globals()->renderScale + 4, renderScale);
            CDeferredGlobalData::shutdown();
            copySettingsToGlobals();
            std::copy(renderScale, renderScale + 4, globals()->renderScale);
        }
        m_usable = createTargets();
        // The chain reads the new global data and its new position target.
        if (m_hdrChain)
            buildHDRChain();
        if (m_lightSystem)
            m_lightSystem->setScreenSize(canvas->getPixelWidth(), canvas->getPixelHeight());
    }
    return m_usable;
}

void DeferredRenderMode::invalidateEnvironmentMap()
{
    if (!m_environmentMap)
        return;
    for (int i = 0; i < m_environmentMap->getSubSurfaceCount(); ++i)
        if (CBaseDrawAbleSurface* face = m_environmentMap->getSubSurface(i))
            face->invalidate();
}

// --- materials

scenemanager::PixelMaterial* DeferredRenderMode::finishMaterial(AdvancedShader_Material* shaderMaterial,
                                                                CMaterial* engineMaterial)
{
    CDeferredGlobalData* g = globals();
    CAdvancedMaterial* material = shaderMaterial->getMaterial();
    shaderMaterial->setCombination(2, g->gbufferGenerator.generate(material, 0));
    shaderMaterial->setCombination(3, g->shadingGenerator.generate(material, 0));
    shaderMaterial->setCombination(1, g->depthGenerator.generate(material, 0));
    shaderMaterial->setCombination(5, g->depthColorCodedGenerator.generate(material, 0));
    // Only the shading of an ordinary surface (no background refraction) applies the fog.
    if (!deferredRefractionCode(material))
        shaderMaterial->setCombination(kFogFreeShading, g->fogFreeShadingGenerator.generate(material, 0));
    if (deferredComposable(material))
        shaderMaterial->setCombination(kComposedGBuffer, g->composedGBufferGenerator.generate(material, 0));
    // Programs are built only where there is an OpenGL context.
    CQelCanvas* canvas = m_sceneManager ? m_sceneManager->getCanvas() : nullptr;
    if (dynamic_cast<CGLCanvas*>(canvas))
        shaderMaterial->prepare(canvas);
    const int row = std::clamp<int>(shaderMaterial->transparencyKind, 0, kShaderRows - 1);
    scenemanager::Shader* shader = getTableShader(row, shaderMaterial->getVertexLevel());
    if (!shader || !m_sceneManager)
        return nullptr;
    // The engine material keeps the result in its render slot; the scene
    // material needs no pointer back to it.
    (void)engineMaterial;
    return m_sceneManager->createMaterial(shader, shaderMaterial, 0);
}

scenemanager::PixelMaterial* DeferredRenderMode::makeSurfaceMaterial(int kind, const SVoxelMaterialDesc& desc)
{
    if (!m_sceneManager || !m_settings)
        return nullptr;
    qel_refptr<AdvancedShader_Material> shaderMaterial = new AdvancedShader_Material(kSurfaceCombinations);
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    shaderMaterial->setMaterial(material.get());
    material->setHasVertexColors(true);
    // The terrain's pools write the compact layout; the blended model
    // material keeps the plain one.
    material->setCompactVertices(desc.compactVertices && kind != 5);
    int32_t shading = 0;
    bool hasFlat = false;
    CVector4 flat(1.0f, 1.0f, 1.0f, 1.0f);
    if (kind != 5)
        material->setCastsShadow(desc.flag != 0);
    switch (kind) {
    case 0: shading = m_settings->getShadingVoxel(); break;
    case 1:
        shading = m_settings->getShadingSolid();
        hasFlat = true;
        flat = CVector4(0.25f, 0.25f, 0.25f, 1.0f);
        break;
    case 2:
        shading = m_settings->getShadingPlants();
        material->setAlphaTest(1);
        material->setAnimationKind(1);
        material->setMaterialType(95);
        break;
    case 4:
        shading = m_settings->getShadingSolid();
        material->setAlphaTest(1);
        hasFlat = true;
        flat = CVector4(0.5f, 0.5f, 0.5f, 1.0f);
        break;
    case 5:
        shading = m_settings->getShadingSolid();
        material->setBlendMode(1);
        hasFlat = true;
        flat = CVector4(1.0f, 1.0f, 1.0f, 1.0f);
        break;
    default: return nullptr;
    }
    material->setDiffuseSource(bitmapSource(desc.diffuse.get()));
    if (hasFlat)
        material->setSpecularSource(flatSource(flat));
    if (desc.specular)
        material->setSpecularSource(bitmapSource(desc.specular.get()));
    const int32_t mode = normalMapModeOfShading(shading);
    if (mode != 0 && desc.normal) {
        CBitmapNormalMapType* normal = new CBitmapNormalMapType;
        normal->setBitmap(desc.normal.get());
        material->setNormalMapType(normal);
        material->setNormalMapMode(mode);
    }
    return finishMaterial(shaderMaterial.get(), nullptr);
}

scenemanager::PixelMaterial* DeferredRenderMode::createVoxelMaterial(const SVoxelMaterialDesc& desc)
{
    return makeSurfaceMaterial(0, desc);
}

scenemanager::PixelMaterial* DeferredRenderMode::createVoxelMaterial2(const SVoxelMaterialDesc& desc)
{
    return makeSurfaceMaterial(1, desc);
}

scenemanager::PixelMaterial* DeferredRenderMode::createVoxelMaterial3(const SVoxelMaterialDesc& desc)
{
    return makeSurfaceMaterial(2, desc);
}

scenemanager::PixelMaterial* DeferredRenderMode::createVoxelMaterial4(const SVoxelMaterialDesc& desc)
{
    return makeSurfaceMaterial(4, desc);
}

scenemanager::PixelMaterial* DeferredRenderMode::createModelMaterial(const SVoxelMaterialDesc& desc)
{
    if (!m_sceneManager)
        return nullptr;
    if (globals()->deferredAlphaBlending)
        return makeSurfaceMaterial(5, desc);
    if (!m_textureShader)
        return nullptr;
    qel_refptr<OzeTexture_Material> record = new OzeTexture_Material;
    record->texture = desc.diffuse;
    return m_sceneManager->createMaterial(m_textureShader.get(), record.get(), 0);
}

scenemanager::PixelMaterial* DeferredRenderMode::createWaterMaterial(const SVoxelMaterialDesc& /*desc*/)
{
    if (!m_sceneManager)
        return nullptr;
    qel_refptr<AdvancedShader_Material> shaderMaterial = new AdvancedShader_Material(kSurfaceCombinations);
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    shaderMaterial->setMaterial(material.get());
    material->setHasVertexColors(true);
    material->setTwoSided(true);
    material->setDiffuseSource(bitmapSource(m_waterNormalMap.get()));
    CBackgroundRefractionType* refraction = new CBackgroundRefractionType;
    refraction->setRefractionAlpha(1.0f);
    refraction->setRefractionStrength(0.02f);
    refraction->setIsWater(true);
    refraction->setWaterDepthScale(32.0f);
    refraction->setWaterColor(CVector4(22.0f / 255.0f, 174.0f / 255.0f, 253.0f / 255.0f, 1.0f));
    refraction->setWaterReflectionBitmap(m_environmentBitmap.get());
    refraction->setRefractionBitmap(m_waterNormalMap.get());
    material->setRefractionType(refraction);
    return finishMaterial(shaderMaterial.get(), nullptr);
}

scenemanager::PixelMaterial* DeferredRenderMode::createSpriteMaterial(const SSpriteMaterialDesc& desc)
{
    if (!m_sceneManager || !m_engine)
        return nullptr;
    qel_refptr<CQelBitmap> bitmap = desc.bitmap;
    if (!bitmap)
        loadBitmap(desc.loadKind, desc.name, desc.alphaName, bitmap);
    if (!bitmap)
        return nullptr;
    if (globals()->hdrActive) {
        if (!m_engine->m_spriteHDRShader)
            return nullptr;
        qel_refptr<SpriteHDR_Material> record = new SpriteHDR_Material;
        record->BaseTexture = bitmap;
        record->HDRColor = CVector4(desc.brightness, desc.brightness, desc.brightness, 1.0f);
        record->AlphaBlend.blendMode = desc.blendMode;
        record->AlphaBlend.alphaTestMode = desc.alphaTestMode;
        record->AlphaBlend.alphaReference = desc.alphaRef;
        return m_sceneManager->createMaterial(m_engine->m_spriteHDRShader.get(), record.get(), 0);
    }
    if (!m_engine->m_spriteShader)
        return nullptr;
    qel_refptr<Sprite_Material> record = new Sprite_Material;
    record->texture = bitmap;
    record->alphaBlend.blendMode = desc.blendMode;
    record->alphaBlend.alphaTestMode = desc.alphaTestMode;
    record->alphaBlend.alphaReference = desc.alphaRef;
    return m_sceneManager->createMaterial(m_engine->m_spriteShader.get(), record.get(), 0);
}

// --- binding engine materials

scenemanager::PixelMaterial* DeferredRenderMode::makeEngineAdvanced(CMaterial* source, int32_t skinningBones)
{
    qel_refptr<AdvancedShader_Material> shaderMaterial = new AdvancedShader_Material(kSurfaceCombinations);
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    shaderMaterial->setMaterial(material.get());
    material->setSkinningBones(skinningBones);
    qel_refptr<CQelBitmap> diffuse = namedBitmap(source, u"TEXTURE");
    if (!diffuse)
        loadBitmap(0, CQelString(), CQelString(), diffuse);
    material->setDiffuseSource(bitmapSource(diffuse.get()));
    material->setEmissionSource(flatSource(source->colour5.getValue()));
    if (CQelBitmap* normal = namedBitmap(source, u"NORMAL")) {
        CBitmapNormalMapType* type = new CBitmapNormalMapType;
        type->setBitmap(normal);
        material->setNormalMapType(type);
    }
    if (CQelBitmap* specular = namedBitmap(source, u"SPECULAR"))
        material->setSpecularSource(bitmapSource(specular));
    else
        material->setSpecularSource(flatSource(source->colour4.getValue()));
    source->updateTransparency();
    return finishMaterial(shaderMaterial.get(), source);
}

bool DeferredRenderMode::bindMaterialIndexed(CMaterial* material, int32_t flags, int32_t index)
{
    if (!material || !m_sceneManager || !m_engine)
        return false;
    const bool skinned = (flags & kBindSkinned) != 0;
    if (skinned && (index < 0 || index > 3))
        return false;
    const int32_t slotIndex = skinned ? index : 0;
    if (material == m_lastMaterial && flags == m_lastFlags && slotIndex == m_lastIndex)
        return true;

    scenemanager::PixelMaterial* bound = nullptr;
    if (skinned) {
        qel_refptr<ReferenceQelOB>& slot = material->renderSlots[index];
        if (!slot)
            slot = makeEngineAdvanced(material, index);
        bound = dynamic_cast<scenemanager::PixelMaterial*>(slot.get());
    } else {
        qel_refptr<ReferenceQelOB>& first = material->renderReference[0];
        if (!first) {
            if (!(material->flags & 0x4) || !(flags & (kBindSprite | kBindDecal))) {
                first = makeEngineAdvanced(material, 0);
            } else {
                qel_refptr<SpriteBlendMaterial> record;
                scenemanager::Shader* shader;
                if (flags & kBindSprite) {
                    record = new Sprite_Material;
                    shader = m_engine->m_spriteShader.get();
                } else {
                    record = new Decal_Material;
                    shader = m_engine->m_decalShader.get();
                }
                record->texture = namedBitmap(material, u"TEXTURE");
                applyMaterialBlendState(*material, record->alphaBlend);
                if (shader)
                    first = m_sceneManager->createMaterial(shader, record.get(), 0);
            }
        }
        bound = dynamic_cast<scenemanager::PixelMaterial*>(first.get());
    }
    m_lastFlags = flags;
    m_lastIndex = slotIndex;
    m_lastMaterial = material;
    m_lastSecondMaterial = nullptr;
    m_sceneManager->setCurrentMaterial(bound);
    return true;
}

void DeferredRenderMode::bindMaterial(CMaterial* first, CMaterial* /*second*/, int32_t flags)
{
    bindMaterialIndexed(first, flags, 0);
}

// --- lights

void DeferredRenderMode::buildLightShader(IntLight* light)
{
    CDeferredGlobalData* g = globals();
    CQelCanvas* canvas = m_sceneManager->getCanvas();
    qel_refptr<AdvancedShader_Material> shaderMaterial = new AdvancedShader_Material(kLightCombinations);
    qel_refptr<CAdvancedLight> advanced = new CAdvancedLight;
    shaderMaterial->setLight(advanced.get());
    light->setAdvancedLight(advanced.get());
    light->applyToAdvancedLight();
    advanced->setOwner(light);
    if (light->getCastShadow()) {
        switch (advanced->getType()) {
        case CAdvancedLight::kPoint:
        case CAdvancedLight::kSpot: {
            const int32_t width = std::min(g->shadowMapMaxSize, light->getWantedWidth());
            const int32_t height = std::min(light->getWantedHeight(), g->shadowMapMaxSize);
            light->createdWantedWidth = light->getWantedWidth();
            light->createdWantedHeight = light->getWantedHeight();
            light->shadowWidth = width;
            light->shadowHeight = height;
            if (advanced->getType() == CAdvancedLight::kPoint) {
                advanced->setShadowKind(2);
                qel_refptr<CShadowMapCubeMapSurface> cube =
                    new CShadowMapCubeMapSurface(advanced.get(), canvas, width, height);
                light->setShadowMapSize(width, height);
                advanced->addSurface(cube.get());
                for (int i = 0; i < cube->getSubSurfaceCount(); ++i)
                    advanced->addSurface(cube->getSubSurface(i));
            } else {
                advanced->setShadowKind(1);
                qel_refptr<CShadowMapSimpleSurface> map =
                    new CShadowMapSimpleSurface(advanced.get(), canvas, width, height);
                light->setShadowMapSize(width, height);
                advanced->addSurface(map.get());
            }
            break;
        }
        case CAdvancedLight::kDirectional: {
            advanced->setShadowKind(3);
            const int32_t size = g->skyShadowMapSize;
            qel_refptr<CShadowMapSimpleSurface> nearMap =
                new CShadowMapSimpleSurface(advanced.get(), canvas, size, size);
            qel_refptr<CShadowMapSimpleSurface> farMap =
                new CShadowMapSimpleSurface(advanced.get(), canvas, size, size);
            nearMap->isNear = 1;
            light->setShadowMapSize(size, size);
            CRect& r = farMap->viewInfo.m_orthogonalrect;
            r = CRect(r.m_min.x * 5.0f, r.m_min.y * 5.0f, r.m_max.x * 5.0f, r.m_max.y * 5.0f);
            advanced->addSurface(nearMap.get());
            advanced->addSurface(farMap.get());
            break;
        }
        default: advanced->setShadowKind(0); break;
        }
    } else {
        advanced->setShadowKind(0);
    }
    shaderMaterial->setCombination(4, g->lightGenerator.generate(advanced.get(), 0));
    // Only a global light covers the composition's pixels.
    if (advanced->getType() == CAdvancedLight::kDirectional && g->materialColourTarget) {
        shaderMaterial->setCombination(kComposedLight, g->composedLightGenerator.generate(advanced.get(), 0));
        shaderMaterial->setCombination(kComposedFogLight, g->composedFogLightGenerator.generate(advanced.get(), 0));
    }
    if (dynamic_cast<CGLCanvas*>(canvas))
        shaderMaterial->prepare(canvas);
    CComposeShaderConfiguration* configuration = shaderMaterial->getCombination(4);
    if (!configuration || !configuration->hasProgram() || !m_lightShader) {
        // No usable program: the light keeps no shader and is skipped. The
        // log names the program (the driver's listing goes to standard
        // error without it).
        if (m_lightShader && dynamic_cast<CGLCanvas*>(canvas)) {
            static const char* const kinds[] = {"directional", "point", "spot"};
            const int type = advanced->getType();
            std::string what = std::string("the ") + (type >= 0 && type < 3 ? kinds[type] : "unknown") +
                               " light program (shadow kind " + std::to_string(advanced->getShadowKind()) +
                               ") failed; the light is not drawn";
            if (configuration)
                configuration->reportMissingProgram(what.c_str());
            else
                qelLogLine("Deferred light without a program: " + what);
        }
        return;
    }
    light->setLightShader(m_sceneManager->createMaterial(m_lightShader.get(), shaderMaterial.get(), 0));
}

void DeferredRenderMode::queueSurface(CBaseDrawAbleSurface* surface)
{
    if (surface)
        m_surfacesToRender.push_back(surface);
}

void DeferredRenderMode::paintLight(scenemanager::SceneView* view, void* userLight)
{
    IntLight* light = static_cast<IntLight*>(userLight);
    if (!light || !view || !m_sceneManager)
        return;
    const CVector3 colour = light->getColor();
    if (colour.x < 0.01f && colour.y < 0.01f && colour.z < 0.01f)
        return;
    // A global light (negative radius, the sun) lights everything: its view's
    // box is inverted and says nothing about its reach.
    const bool global = light->getRadius() < 0.0f;
    if (!global && (!(view->boxMaximum.x >= view->boxMinimum.x && view->boxMaximum.y >= view->boxMinimum.y &&
                      view->boxMaximum.z >= view->boxMinimum.z) ||
                    (view->boxMaximum.x == view->boxMinimum.x && view->boxMaximum.y == view->boxMinimum.y &&
                     view->boxMaximum.z == view->boxMinimum.z)))
        return; // no box region
    // Built once: a light whose program failed keeps its record and maps
    // (and is skipped in the light pass) instead of rebuilding every frame.
    if (!light->getLightShader() && !light->getAdvancedLight())
        buildLightShader(light);
    CAdvancedLight* advanced = light->getAdvancedLight();
    bool allRendered = true;
    if (advanced)
        for (int i = 0; i < advanced->getSurfaceCount(); ++i) {
            CBaseDrawAbleSurface* surface = advanced->getSurface(i);
            surface->getViewInfo();
            if (!surface->isRendered())
                allRendered = false;
        }

    if (m_collecting) {
        // Creatures moving under a sun that leaves them out mark nothing.
        if (global)
            view->level = sunShadowsMonsters(m_settings) ? kMonsterMeshMode : kMonsterMeshMode - 1;
        if (!advanced)
            return;
        const bool everyFrame = m_settings && m_settings->getSkyShadowMapUpdate() > 0;
        for (int i = 0; i < advanced->getSurfaceCount(); ++i) {
            CBaseDrawAbleSurface* surface = advanced->getSurface(i);
            SDrawAbleViewInfo& info = surface->getViewInfo();
            if (surface->isDirty()) {
                queueSurface(surface);
            } else if (everyFrame && isShadowSimple(surface, true)) {
                if (info.m_maxturn != 0.00001f)
                    info.m_maxturn = 0.00001f;
                queueSurface(surface);
            }
        }
        return;
    }

    // The light pass.
    CDeferredGlobalData* g = globals();
    const float rangeScale = std::min(g->renderScale[3], 1.0f);
    SDeferredLightRequest request;
    request.view = view;
    request.light = light;
    request.global = light->getType() == IntLight::kDirectional;
    if (advanced) {
        advanced->setRangeScale(rangeScale);
        const float reach = advanced->getRadius() * rangeScale;
        const CVector3 p = advanced->getPosition();
        request.boxMinimum = CVector3(p.x - reach, p.y - reach, p.z - reach);
        request.boxMaximum = CVector3(p.x + reach, p.y + reach, p.z + reach);
    }
    light->markPainted();
    ReferenceQelOB* shader = light->getLightShader();
    ReferenceQelOB* previous = light->getPreviousLightShader();
    if (!shader) {
        shader = previous;
        request.previousShaderInUse = true;
    } else if (allRendered || !previous) {
        light->releasePrevious();
    } else {
        shader = previous;
        request.previousShaderInUse = true;
    }
    if (!shader)
        return; // no usable program
    request.shader = shader;
    if (m_lightSystem)
        m_lightSystem->addLight(request);
}

void DeferredRenderMode::paintLightRect(CDeferredPaintInfo* record)
{
    if (!record || !m_sceneManager)
        return;
    scenemanager::PixelMaterial* material =
        dynamic_cast<scenemanager::PixelMaterial*>(record->drawShader ? record->drawShader.get() : record->shader.get());
    // The pass's one light, the sun, may write the composed shading too.
    const int composedIndex = m_sunCompositionFog ? kComposedFogLight : kComposedLight;
    const bool composes = m_sunComposesThisPass && record->global && m_lightInterface;
    m_sunComposesThisPass = false;
    if (composes) {
        m_sceneManager->setMaterialState(nullptr); // the next one is applied whatever was current
        m_lightInterface->setComposedIndex(composedIndex);
    }
    const bool drawable = material && m_sceneManager->setMaterialState(material);
    const bool composing = composes && drawable && m_lightInterface->getAppliedIndex() == composedIndex;
    if (composes)
        m_lightInterface->setComposedIndex(-1);
    const float z = record->depth;
    const float a = m_projection[0];
    const float f = m_projection[2];
    const float x0 = a * z * record->rect[0] / f;
    const float x1 = a * z * record->rect[2] / f;
    const float y0 = z * record->rect[1] / f;
    const float y1 = z * record->rect[3] / f;
    const float quad[12] = {x1, y1, z, x0, y1, z, x0, y0, z, x1, y0, z};
    std::copy(quad, quad + 12, m_lightQuad.begin());
    CQelCanvas* canvas = m_sceneManager->getCanvas();
    // The first light written into light targets that wait for their clear:
    // a drawable global light replaces what they hold instead of adding to
    // it (below); any other clears them first.
    const bool replaces = m_lightClearPending && drawable && canvas && record->global;
    if (!replaces)
        clearPendingLightTargets();
    m_lightClearPending = false;
    if (!drawable || !canvas) // a light without a program draws nothing
        return;
    // The quad lies at the near side of the light's reach, and the depth
    // test (less or equal) keeps it off surfaces nearer than that. When that
    // side is at the near plane (a global light, or a box around the camera)
    // the test keeps nothing off; then the quad is tested against the far
    // side instead: drawn at the window depth of the box's far side (1 for a
    // global light or a box beyond the far plane) with the test "greater",
    // it stays off surfaces beyond the reach and off the cleared background,
    // where the light adds nothing the shading reads. Not so for a local
    // light while the G-buffer holds a material that lights its back side:
    // that term is not attenuated, and surfaces beyond the reach get it.
    if (m_frameCuts) {
        if (record->global ||
            (record->depth <= m_lightSystem->getNearDepth() && !globals()->backSideLitInGBuffer)) {
            float far = 1.0f;
            if (!record->global) {
                const float w = windowDepthOf(record->farDepth * 1.001f + 0.01f);
                if (std::isfinite(w) && w >= 0.0f && w < 1.0f)
                    far = w;
            }
            canvas->setDepthMode(4);
            globals()->setLightDepthRange(far, far);
        } else {
            canvas->setDepthMode(5);
            globals()->setLightDepthRange(0.0f, 1.0f);
        }
    }
    if (composing && drawComposingSun(replaces))
        return;
    if (replaces) {
        // Drawn over the whole view and tested against the far plane, the
        // global light writes every pixel with geometry (the pixels the
        // shading reads); added to the cleared targets it would give its own
        // colour there, so it is written without blending. The background
        // keeps what it held, which nothing reads. Only the alpha differs
        // from the added value (the clear's alpha is 1), and nothing that
        // reaches the screen reads it (see paintFrame).
        canvas->setBlendMode(0);
        canvas->drawArrays(3, 0, 4);
        canvas->setBlendMode(3);
        m_lightClearReplaced = true;
        return;
    }
    canvas->drawArrays(3, 0, 4);
}

bool DeferredRenderMode::drawComposingSun(bool replaces)
{
    CDeferredGlobalData* g = globals();
    CQelCanvas* canvas = m_sceneManager->getCanvas();
    CQelBitmap* colour = m_sunCompositionTarget;
    if (!colour || !g->lightFBO || !g->lightTargetsBound)
        return false;
    // The frame's colour target as the third draw buffer beside the light
    // targets (the same padded size and depth buffer): the sun's quad covers
    // the composition's pixels (tested "greater" at the far plane as the
    // composition is), and with the sun alone its diffuse result is what
    // the composition reads. Blended over the cleared light targets, the
    // colour target, cleared with the same value, gets the same sum.
    g->lightFBO->attachTexture(2, 0, colour);
    g->lightFBO->setDrawBuffers({0, 1, 2});
    if (replaces) {
        // See paintLightRect: the global light written without blending.
        canvas->setBlendMode(0);
        canvas->drawArrays(3, 0, 4);
        canvas->setBlendMode(3);
        m_lightClearReplaced = true;
    } else {
        canvas->drawArrays(3, 0, 4);
    }
    g->lightFBO->setDrawBuffers({0, 1});
    g->lightFBO->attachTexture(2, 0, nullptr);
    m_sunComposed = true;
    return true;
}

void DeferredRenderMode::clearPendingLightTargets()
{
    if (!m_lightClearPending)
        return;
    m_lightClearPending = false;
    globals()->clearView(true, false);
}

float DeferredRenderMode::windowDepthOf(float eyeDepth) const
{
    const float* p = m_lightProjection.m;
    const float w = p[14] * eyeDepth + p[15];
    if (!(w > 0.0f))
        return std::numeric_limits<float>::quiet_NaN();
    return 0.5f * (p[10] * eyeDepth + p[11]) / w + 0.5f;
}

void DeferredRenderMode::adaptRenderScale()
{
    CDeferredGlobalData* g = globals();
    float& s = g->renderScale[0];
    float& m = g->renderScale[1];
    float& q = g->renderScale[2];
    float& r = g->renderScale[3];
    const float coverage = m_lightSystem ? m_lightSystem->getCoverage() : 0.0f;
    const float limit = m_settings ? static_cast<float>(m_settings->getMaxLightArea()) : 0.0f;
    if (coverage > limit)
        s = s - std::min(0.1f * s, 0.05f);
    else
        s = s + 0.02f;
    s = std::clamp(s, 0.05f, 1.0f);
    m = 0.99f * m + 0.01f * s;
    if (std::fabs(q - m) > 0.01f)
        q = m;
    r = 0.1f * q + 0.9f * r;
    m_sunComposesThisPass = m_sunCompositionTarget && m_lightSystem && m_lightSystem->getLightCount() == 1;
    if (m_lightSystem)
        m_lightSystem->paintAll();
    m_sunComposesThisPass = false;
}

// --- the frame

namespace {
int g_sunMapSlices = DeferredRenderMode::kSunMapSlices;
} // namespace

void DeferredRenderMode::setSunMapSlices(int slices) { g_sunMapSlices = std::clamp(slices, 1, 64); }

int DeferredRenderMode::getSunMapSlices() { return g_sunMapSlices; }

SunMapSlicesScope::SunMapSlicesScope(int slices) : m_was(g_sunMapSlices)
{
    DeferredRenderMode::setSunMapSlices(slices);
}

SunMapSlicesScope::~SunMapSlicesScope() { DeferredRenderMode::setSunMapSlices(m_was); }

int DeferredRenderMode::updateSurfaces(RenderMode_AdvancedPaintControl* paintControl)
{
    const CVector3 camera = m_port ? m_port->getCameraPosition() : CVector3(0.0f, 0.0f, 0.0f);
    const double now = CBaseDrawAbleSurface::getSurfaceClock();
    std::vector<std::pair<double, CBaseDrawAbleSurface*>> order;
    order.reserve(m_surfacesToRender.size());
    for (const qel_refptr<CBaseDrawAbleSurface>& s : m_surfacesToRender) {
        s->getViewInfo();
        order.emplace_back(s->getUpdatePriority(camera, now), s.get());
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    int drawn = 0;
    for (const auto& entry : order) {
        if (drawn >= kMaxSurfaceUpdates)
            break;
        CBaseDrawAbleSurface* surface = entry.second;
        if (!surface->needsUpdate())
            continue;
        if (drawSurface(surface, paintControl))
            ++drawn;
    }
    m_surfacesToRender.clear();
    return drawn;
}

bool DeferredRenderMode::drawSurface(CBaseDrawAbleSurface* surface, RenderMode_AdvancedPaintControl* paintControl)
{
    CQelCanvas* canvas = m_sceneManager->getCanvas();
    SDrawAbleViewInfo& live = surface->getViewInfo();
    CGLCanvas* glCanvas = dynamic_cast<CGLCanvas*>(canvas);
    const bool gl = glCanvas != nullptr;
    const bool flatMap = live.m_mode >= 2 && live.m_mode <= 4;
    // A drawn 2D map that was marked dirty in part is redrawn only there:
    // the rest still holds what the same view drew. The part is cleared and
    // drawn through a scissor, and an orthographic view hands the scene
    // only the casters that reach it.
    // Places marked far apart (creatures across the map) are redrawn each in
    // its own part, not in one rectangle around them all. A perspective map's
    // view is not cut, so there each part would draw every caster again: it
    // keeps the one rectangle.
    STexelRect part{0, 0, surface->getWidth(), surface->getHeight()};
    bool partial = flatMap && gl && surface->isRendered() && surface->isDirty();
    std::vector<STexelRect> parts;
    if (partial) {
        part = surface->getTexelRect();
        partial = isPartialTexelRect(part, surface->getWidth(), surface->getHeight());
    }
    // A drawn sun map due whole is redrawn behind the shown one, a share of
    // the casters a frame, all with the view it was due in: cleared before
    // the first, each share drawn over what the ones before drew (a depth
    // map keeps the nearest depth, in whatever order the casters come). A
    // map due whole again meanwhile (the player walks on) is due again once
    // these shares are shown, so a moving view still gets a new map every
    // few frames.
    const int slices = g_sunMapSlices;
    const bool spread = !partial && slices > 1 && flatMap && gl && live.m_orthogonal && surface->isRendered() &&
                        surface->isDirty() && !(m_settings && m_settings->getSkyShadowMapUpdate() > 0) &&
                        surface->canDrawBehind();
    int slice = 0;
    if (spread) {
        if (!surface->isSpreading() || surface->spreadShares != slices) {
            surface->cancelSpread();
            surface->spreadSlice = 0;
            surface->spreadShares = slices;
            surface->spreadSerial = surface->wholeSerial;
            surface->spreadView = live;
        }
        slice = surface->spreadSlice;
        surface->setDrawBehind(true);
    } else {
        if (surface->isSpreading())
            surface->cancelSpread();
        live.saveTextureMatrix();
    }
    SDrawAbleViewInfo& v = spread ? surface->spreadView : live;
    IntLight* owner = nullptr;
    if (CBaseShadowMapSurface* shadow = dynamic_cast<CBaseShadowMapSurface*>(surface))
        owner = IntLight::ownerOf(shadow->getOwner());
    if (owner && m_port && !owner->getShadowExcludedGroups().empty())
        m_port->setShadowFilter(owner->getView());
    CDeferredGlobalData* g = globals();
    // loadMatrix, not the set...Matrix hooks: those only tell a device about
    // its stack's top (the GL canvas ignores them), so the surface would be
    // drawn with the camera's matrices.
    canvas->setMatrixMode(1);
    canvas->pushMatrix();
    canvas->loadMatrix(v.m_projection);
    canvas->setMatrixMode(0);
    canvas->pushMatrix();
    canvas->loadMatrix(v.m_modelview);
    g->shadowLightPosition = v.m_modelview.TransformP(v.m_position);
    g->shadowMaxDistance = v.m_far;
    if (partial && v.m_orthogonal) {
        for (const STexelRect& p : surface->getTexelParts())
            if (p.x1 > p.x0 && p.y1 > p.y0)
                parts.push_back(p);
        if (parts.empty())
            parts.push_back(part);
    } else {
        parts.push_back(part);
    }
    auto beginView = [&](const STexelRect& drawn) {
        if (!m_port)
            return;
        if (partial && v.m_orthogonal) {
            SDrawAbleViewInfo cut = v;
            cut.m_orthogonalrect = orthoRectOfTexels(v.m_orthogonalrect, drawn, surface->getWidth(), surface->getHeight());
            m_port->beginSurfaceView(cut);
        } else {
            m_port->beginSurfaceView(v);
        }
    };
    beginView(parts.front());
    setTargetViewport(canvas, 0, surface->getWidth(), surface->getHeight());
    bool drew = true;
    switch (v.m_mode) {
    case 2:
    case 3:
    case 4: {
        if (m_settings && m_settings->getSkyShadowMapUpdate() > 1 && m_port &&
            dynamic_cast<CShadowMapSimpleSurface*>(surface))
            m_port->resetShadowFilter();
        const bool sunWithoutMonsters =
            m_port && owner && owner->getRadius() < 0.0f && !sunShadowsMonsters(m_settings);
        if (sunWithoutMonsters)
            m_port->setLeftOutLevel(kMonsterMeshMode);
        CFrameBufferObject* fbo = gl ? CFrameBufferObject::get(surface->getWidth(), surface->getHeight(), 0) : nullptr;
        if (fbo) {
            fbo->bind();
            surface->attachTo(fbo, 64);
            fbo->setDrawBuffers({CFrameBufferObject::kNoDrawBuffer});
        }
        const bool scissorWasOn = gl && glCanvas->isScissorOn();
        int32_t scissorWas[4] = {0, 0, 0, 0};
        if (partial)
            std::copy(glCanvas->getScissorRect(), glCanvas->getScissorRect() + 4, scissorWas);
        canvas->setDepthMode(12);
        canvas->setClearColor(CVector4(0.5f, 0.5f, 0.5f, 1.0f));
        // A block's triangles outside the map's view would be clipped away:
        // only its parts that reach the map are drawn.
        if (m_port)
            m_port->setIndexRangeCulling(true);
        // A pass over the whole map tells the map's table what each caster
        // drew (a share's pass draws only its share); a part's does not.
        CasterShares* shares = partial ? nullptr : &surface->casterShares;
        if (shares)
            shares->beginPass(spread ? slice : 0, spread ? slices : 1);
        if (m_port)
            m_port->setCasterShares(shares);
        // The port lets go of the table also when a pass throws.
        struct LetGoOfShares {
            IDeferredScenePort* port;
            ~LetGoOfShares()
            {
                if (port)
                    port->setCasterShares(nullptr);
            }
        } letGo{m_port};
        for (size_t i = 0; i < parts.size(); ++i) {
            const STexelRect& drawn = parts[i];
            if (i > 0 && m_port) {
                m_port->endSurfaceView();
                beginView(drawn);
            }
            // Texel rows count from the map's bottom; the canvas's from its top.
            if (partial)
                glCanvas->setScissor(true, drawn.x0, canvas->getPixelHeight() - drawn.y1, drawn.x1 - drawn.x0,
                                     drawn.y1 - drawn.y0);
            if (!spread || slice == 0)
                canvas->clear();
            canvas->setCullMode(0);
            m_sceneManager->paintPass(1, kPassOpaque, nullptr);
            canvas->setCullMode(2);
        }
        if (m_port)
            m_port->setIndexRangeCulling(false);
        if (shares)
            shares->endPass();
        if (partial)
            glCanvas->setScissor(scissorWasOn, scissorWas[0], scissorWas[1], scissorWas[2], scissorWas[3]);
        if (sunWithoutMonsters)
            m_port->setLeftOutLevel(-1);
        logTarget(u"DepthMap", surface->getWidth(), surface->getHeight());
        if (fbo)
            CFrameBufferObject::unbind();
        break;
    }
    case 5: {
        CFrameBufferObject* fbo = gl ? CFrameBufferObject::get(surface->getWidth(), surface->getHeight(), 1) : nullptr;
        if (fbo) {
            fbo->bind();
            surface->attachTo(fbo, 0);
            fbo->attachTexture(CFrameBufferObject::kDepth, 0,
                               CFrameBufferObject::getSharedTexture(canvas, surface->getWidth(),
                                                                    surface->getHeight(), kSharedDepth16));
            fbo->setDrawBuffers({0});
        }
        canvas->setDepthMode(12);
        canvas->setClearColor(CVector4(1.0f, 1.0f, 1.0f, 1.0f));
        canvas->clear();
        m_sceneManager->paintPass(5, kPassOpaque, nullptr);
        if (fbo)
            CFrameBufferObject::unbind();
        break;
    }
    case 7: {
        CFrameBufferObject* fbo = gl ? CFrameBufferObject::get(surface->getWidth(), surface->getHeight(), 2) : nullptr;
        if (fbo) {
            fbo->bind();
            surface->attachTo(fbo, 0);
            fbo->attachTexture(CFrameBufferObject::kDepth, 0,
                               CFrameBufferObject::getSharedTexture(canvas, surface->getWidth(),
                                                                    surface->getHeight(), kSharedDepth16));
            fbo->setDrawBuffers({0});
        }
        canvas->setClearColor(CVector4(0.0f, 0.0f, 0.0f, 1.0f));
        canvas->clear();
        if (paintControl)
            paintControl->paintSkyView(v.m_rotation, v.m_openangle, v.m_aspect, v.m_near, v.m_far);
        logTarget(u"ColorSky", surface->getWidth(), surface->getHeight());
        if (fbo)
            CFrameBufferObject::unbind();
        break;
    }
    default: drew = false; break;
    }
    if (gl)
        CFrameBufferObject::restoreDrawBuffer();
    if (m_port)
        m_port->endSurfaceView();
    canvas->setMatrixMode(1);
    canvas->popMatrix();
    canvas->setMatrixMode(0);
    canvas->popMatrix();
    if (spread) {
        surface->setDrawBehind(false);
        if (slice + 1 < slices) {
            surface->spreadSlice = slice + 1;
            return drew; // still due: the shown map stays
        }
        surface->spreadSlice = -1;
        surface->swapBehind();
        live.m_renderedtexturematrix = v.m_texturematrix;
        surface->markRendered();
        if (surface->spreadSerial != surface->wholeSerial) {
            surface->spreadMarks.clear();
            surface->invalidate(); // the view moved on: due whole again
        } else {
            surface->markAgainWhatChangedWhileSpreading();
        }
        return drew;
    }
    if (drew)
        surface->markRendered();
    return drew;
}

void DeferredRenderMode::lightPass()
{
    CQelCanvas* canvas = m_sceneManager->getCanvas();
    CDeferredGlobalData* g = globals();
    // The soft cube shadows read their jitter from a table drawn once for
    // the view (drawn here, before the light targets are bound).
    if (g->shadowQuality == 2 || g->shadowQuality == 3)
        g->shadowJitter.ensure(canvas, canvas->getPixelWidth(), canvas->getPixelHeight());
    g->beginLightTargets();
    // With the frame's cuts, the clear waits for the first light: a global
    // one covers every pixel the shading reads and writes it whole.
    m_lightClearPending = m_frameCuts && m_lightClearMayWait;
    m_lightClearReplaced = false;
    if (!m_lightClearPending)
        g->clearView(true, false);
    // The light programs read the G-buffer at the centre of their fragment's
    // texel only.
    CNearestSampling nearest(m_frameCuts ? std::initializer_list<CQelBitmap*>{g->positionTarget.get(),
                                                                                g->normalTarget.get()}
                                         : std::initializer_list<CQelBitmap*>{});
    const int depthMode = canvas->getDepthMode();
    canvas->setDepthMode(5);
    canvas->setBlendMode(3);
    m_lightSystem->setCanvas(canvas);
    m_lightSystem->setProjectionMatrix(canvas->getProjectionTransform());
    m_lightSystem->setViewMatrix(canvas->getModelViewTransform());
    const float nearPlane = m_port ? m_port->getNearPlane() : 1.0f;
    m_lightSystem->setNearDepth(nearPlane + 0.02f);
    m_lightSystem->clear();
    if (m_positionDescription)
        canvas->drawMesh(m_positionDescription.get(), m_lightQuad.data(), 48);
    const float fov = m_port ? m_port->getFieldOfView() : 60.0f;
    const float aspect = m_port ? m_port->getAspect() : 1.0f;
    const float farPlane = m_port ? m_port->getFarPlane() : 32.0f;
    canvas->setMatrixMode(1);
    canvas->pushMatrix();
    canvas->loadIdentity();
    canvas->perspective(fov, aspect, nearPlane, farPlane);
    m_projection[0] = aspect;
    m_projection[1] = fov;
    m_projection[2] = 1.0f / std::tan(fov * static_cast<float>(M_PI) / 360.0f);
    m_projection[3] = nearPlane;
    m_projection[4] = farPlane;
    m_lightProjection = canvas->getProjectionTransform();
    canvas->setMatrixMode(0);
    canvas->pushMatrix();
    canvas->loadIdentity();
    m_sceneManager->paintPass(4, kPassCollect, m_finalizer.get());
    g->setLightDepthRange(0.0f, 1.0f);
    clearPendingLightTargets(); // no light was drawn
    canvas->setMatrixMode(1);
    canvas->popMatrix();
    canvas->setMatrixMode(0);
    canvas->popMatrix();
    canvas->setBlendMode(0);
    canvas->setDepthMode(depthMode);
    g->endLightTargets();
}

void DeferredRenderMode::waterPass()
{
    CQelCanvas* canvas = m_sceneManager->getCanvas();
    CDeferredGlobalData* g = globals();
    g->beginGBuffer();
    const bool stencil = g->hasStencil != 0;
    if (stencil) {
        canvas->clearStencil();
        SStencilMode mark;
        mark.enabled = true;
        mark.function = 1;
        mark.reference = 1;
        mark.stencilFail = 0;
        mark.depthFail = 0;
        mark.depthPass = 2; // replace
        canvas->setStencilMode(mark);
    }
    m_sceneManager->paintPass(2, kPassWater, nullptr);
    g->endGBuffer();
    if (stencil) {
        SStencilMode limit;
        limit.enabled = true;
        limit.function = 7;
        limit.reference = 0;
        canvas->setStencilMode(limit);
    }
    lightPass();
    if (stencil)
        canvas->resetStencilMode();
}

void DeferredRenderMode::shadeOpaque(RenderMode_AdvancedPaintControl* paintControl, bool overGBufferDepth)
{
    CQelCanvas* canvas = m_sceneManager->getCanvas();
    // Drawn into a colour target, the shading meets the depth the G-buffer
    // left (the targets share one depth buffer). The sky then needs only the
    // pixels no surface covers (at the far depth, tested against it), and
    // the opaque scene only the fragments the G-buffer kept: tested for
    // equal depth without writing it, a fragment an alpha test dropped
    // there, or one behind the nearest surface, is rejected before its
    // program runs.
    const bool cut = m_frameCuts && overGBufferDepth;
    if (paintControl) {
        if (cut && paintControl->paintsBackgroundBehindDrawn())
            paintControl->paintBackgroundBehindDrawn();
        else
            paintControl->paintBackground();
    }
    if (m_composedFrame && !m_sunComposed) {
        // Drawn first: the shading of the other materials replaces it on
        // the pixels they won.
        const float fogDepth = AdvancedShader_Shader::farthestFogDepth(canvas->getProjectionTransform());
        mark(EDeferredStage::Composition);
        const bool composed = globals()->composition.draw(canvas, !canvas->fogFactorIsZeroUpTo(fogDepth));
        mark(EDeferredStage::Shading);
        if (!composed) {
            m_composedFrame = false;
            setComposing(false);
        }
    }
    if (cut)
        canvas->setDepthMode(2);
    m_sceneManager->paintPass(3, kPassOpaque, nullptr);
    canvas->setDepthMode(12);
    if (m_composedFrame)
        setComposing(false);
}

void DeferredRenderMode::setComposing(bool on)
{
    for (const qel_refptr<AdvancedShader_Shader>& face : m_composingInterfaces)
        face->setComposedIndex(on ? kComposedGBuffer : -1);
}

void DeferredRenderMode::logTarget(const char16_t* name, int width, int height)
{
    CQelCanvas* canvas = m_sceneManager ? m_sceneManager->getCanvas() : nullptr;
    if (CBaseLogging* log = canvas ? canvas->getLogging() : nullptr)
        log->addImage(CQelString(name), CVector3(0.0f, 0.0f, 0.0f), 0, width, height, 0);
}

void DeferredRenderMode::present(CQelBitmap* bitmap)
{
    if (!bitmap)
        return;
    CQelCanvas* canvas = m_sceneManager->getCanvas();
    // Drawn texel for pixel: every read is at a texel centre.
    CNearestSampling nearest(m_frameCuts ? std::initializer_list<CQelBitmap*>{bitmap}
                                         : std::initializer_list<CQelBitmap*>{});
    // The pixel drawing mode places the bitmap's top edge at y (rows from the
    // viewport's top): the target's bottom row lands on the canvas's.
    canvas->setDrawMode(4);
    canvas->Draw(0.0f, static_cast<float>(canvas->getPixelHeight() - bitmap->getHeight()), bitmap, DrawInfo());
    canvas->setDrawMode(0);
}

void DeferredRenderMode::paintFrame(RenderMode_AdvancedPaintControl* paintControl)
{
    // Addresses of the last frame's materials may have been reused since.
    m_lastMaterial = nullptr;
    m_lastSecondMaterial = nullptr;
    if (!m_sceneManager || !m_lightSystem)
        return;
    CQelCanvas* canvas = m_sceneManager->getCanvas();
    if (!canvas || !ensureTargets())
        return; // never draw into targets that are not complete
    // A software rasteriser then works on the first draws of each pass while
    // the rest is still being sent.
    const DrawsInParts parts(canvas, m_flushAfterVertices);
    CDeferredGlobalData* g = globals();
    g->viewOnlyClears = m_frameCuts;
    if (m_hdrChain)
        m_hdrChain->frameCuts = m_frameCuts;
    for (const qel_refptr<AdvancedShader_Shader>& shading : m_shadingInterfaces)
        shading->setFogFreeTwin(m_frameCuts ? kFogFreeShading : -1);

    // 1. - 2.
    ++m_frameCounter;
    const double t = sysGetTime();
    if (CBaseLogging* log = canvas->getLogging())
        log->newFrame();
    canvas->setDepthMode(12);
    if (m_port)
        g->cameraPosition = m_port->getCameraPosition();
    g->time = m_sceneManager->getTime();
    CBaseDrawAbleSurface::setSurfaceClock(t);

    // 3. collection
    mark(EDeferredStage::Collect);
    m_collecting = true;
    m_sceneManager->paintPass(4, kPassCollect, nullptr);
    if (m_environmentMap) {
        if (m_environmentMap->getSubSurfaceCount() == 0) {
            if (m_environmentMap->isDirty())
                queueSurface(m_environmentMap.get());
        } else {
            for (int i = 0; i < m_environmentMap->getSubSurfaceCount(); ++i) {
                CBaseDrawAbleSurface* face = m_environmentMap->getSubSurface(i);
                if (face && face->isDirty())
                    queueSurface(face);
            }
        }
    }
    // 4. sun
    CVector4 skyColour(1.0f, 1.0f, 1.0f, 1.0f);
    CVector4 ambient(0.2f, 0.2f, 0.2f, 1.0f);
    if (m_sun && !m_sun->getSunColours(skyColour, ambient)) {
        skyColour = CVector4(1.0f, 1.0f, 1.0f, 1.0f);
        ambient = CVector4(0.2f, 0.2f, 0.2f, 1.0f);
    }
    g->sunColour = skyColour;
    canvas->setAmbientLight(ambient);

    // 5. - 7. surface updates
    mark(EDeferredStage::SurfaceUpdates);
    m_collecting = false;
    const CIntRect viewport = canvas->getViewport();
    if (m_port)
        m_port->saveViewSettings();
    m_surfacesDrawn = updateSurfaces(paintControl);
    restoreViewport(canvas, viewport);
    if (m_port) {
        m_port->restoreViewSettings();
        m_port->resetShadowFilter();
    }
    m_surfacesToRender.clear();
    canvas->setClearColor(CVector4(0.0f, 0.0f, 0.0f, 1.0f));

    // 8. matrices
    g->setViewMatrix(canvas->getCurrentTransform());

    // 9. - 11. G-buffer and lights
    mark(EDeferredStage::GBuffer);
    g->backSideLitInGBuffer = false;
    g->beginGBuffer();
    g->clearGBufferView();
    // The composed shading draws over the G-buffer's depth: the HDR chain's
    // targets (single buffer) or the two-buffer path, with the frame's cuts.
    m_composedFrame = m_composedShading && m_frameCuts && m_hdrActive && g->materialColourTarget &&
                      g->composition.ensurePrograms();
    if (m_composedFrame) {
        g->gbufferFBO->setDrawBuffers({0, 1, 2});
        setComposing(true);
    }
    m_sceneManager->paintPass(2, kPassOpaque, nullptr);
    const bool lastBufferNeeded = m_port && m_port->getLastBufferFlag() && m_port->getLastBufferLevel() > 1;
    const bool water = m_port && m_port->getWaterFlag();
    g->endGBuffer();
    canvas->clearDepth();
    mark(EDeferredStage::Lights);
    // The light targets' alpha goes into the shading's alpha only. The HDR
    // chain's output never reads that (its final stage writes alpha 1), so
    // there the first global light may replace the targets' clear. So too
    // on the two-buffer path without the water pass: the second buffer
    // starts as a copy of the first (or the first drawn into it without
    // blending), the refracting surfaces read the first buffer's colour
    // only, and the chain reads the second. Without the chain (or when its
    // last frame had no final stage that could draw, and so presented its
    // input) the shading lands on the screen itself.
    m_lightClearMayWait = m_hdrActive && m_hdrChain && m_hdrChain->isActive() &&
                          m_hdrChain->getFrameValues().finalStage && !water;
    // The frame's first colour target, taken and cleared before the light
    // pass when the sun may write the composed shading into it.
    m_sunComposed = false;
    CQelBitmap* firstColour = nullptr;
    if (m_composedFrame && m_sunComposition && (!paintControl || paintControl->paintsBackgroundBehindDrawn())) {
        CQelBitmap* colour = g->getTempBuffer(nullptr, true);
        if (colour && colour->getWidth() == g->paddedWidth && colour->getHeight() == g->paddedHeight &&
            g->beginColourTarget(colour)) {
            g->markInUse(colour);
            g->clearView(true, false);
            g->endColourTarget();
            firstColour = colour;
            const float fogDepth = AdvancedShader_Shader::farthestFogDepth(canvas->getProjectionTransform());
            m_sunCompositionFog = !canvas->fogFactorIsZeroUpTo(fogDepth);
        }
    }
    m_sunCompositionTarget = firstColour;
    lightPass();
    m_sunCompositionTarget = nullptr;
    m_lightClearMayWait = false;
    mark(EDeferredStage::Shading);
    // The shading programs read the light targets at the centre of their
    // fragment's texel only.
    CNearestSampling lightTargetsNearest(m_frameCuts ? std::initializer_list<CQelBitmap*>{
                                                           g->diffuseLightTarget.get(), g->specularLightTarget.get()}
                                                     : std::initializer_list<CQelBitmap*>{});

    // 12. single buffer
    if (!lastBufferNeeded && !water) {
        m_lastTwoBuffers = false;
        CQelBitmap* bitmap = firstColour;
        if (bitmap) {
            g->beginColourTarget(bitmap);
        } else if (m_hdrActive) {
            bitmap = g->getTempBuffer(nullptr, true);
            g->markInUse(bitmap);
            g->beginColourTarget(bitmap);
            g->clearView(true, false);
        }
        shadeOpaque(paintControl, m_hdrActive);
        if (paintControl)
            paintControl->paintWorldCallback();
        canvas->setDepthMode(5);
        m_sceneManager->paintPass(0, kPassTransparent, nullptr);
        if (paintControl)
            paintControl->paintWorldObjects();
        if (m_hdrActive) {
            logTarget(u"Renderresult", g->width, g->height);
            g->endColourTarget();
            mark(EDeferredStage::PostProcess);
            CQelBitmap* shown = postProcess(bitmap);
            mark(EDeferredStage::Present);
            present(shown);
            g->releaseBuffer(bitmap);
        }
        mark(EDeferredStage::End);
        return;
    }

    // 13. two buffers
    m_lastTwoBuffers = true;
    CQelBitmap* a = firstColour ? firstColour : g->getTempBuffer(nullptr, true);
    if (!a) {
        setComposing(false);
        return;
    }
    g->markInUse(a);
    g->beginColourTarget(a);
    if (!firstColour)
        g->clearView(true, false);
    shadeOpaque(paintControl, true);
    if (paintControl)
        paintControl->paintWorldCallback();
    // The second buffer starts as the first: with the cuts, a copy of the
    // first's view taken while it is still bound, else the first drawn in.
    CQelBitmap* b = g->getTempBuffer(nullptr, true);
    g->markInUse(b);
    const bool copied = m_frameCuts && g->copyViewInto(b);
    if (water) {
        g->copyDepthToTexture();
        g->endColourTarget();
        waterPass();
        g->lastBuffer = a;
        g->beginDepthTextureTarget(b);
    } else {
        g->endColourTarget();
        g->lastBuffer = a;
        g->beginColourTarget(b);
    }
    if (!copied)
        present(a);
    // The water and the other refracting surfaces read the G-buffer (the
    // position under the pixel) at their fragment's texel centre only.
    std::optional<CNearestSampling> gbufferNearest;
    if (m_frameCuts)
        gbufferNearest.emplace(std::initializer_list<CQelBitmap*>{g->positionTarget.get(), g->normalTarget.get()});
    canvas->setDepthMode(5);
    m_sceneManager->paintPass(0, kPassTransparent, nullptr);
    if (water) {
        if (m_port)
            m_port->setNearDistanceTest(true, 32.0f);
        m_sceneManager->paintPass(3, kPassWater, nullptr);
        if (m_port)
            m_port->setNearDistanceTest(false, 32.0f);
        if (paintControl)
            paintControl->paintWorldObjects();
        m_sceneManager->paintPass(3, kPassTransparent, nullptr);
        g->endDepthTextureTarget();
    } else {
        if (paintControl)
            paintControl->paintWorldObjects();
        m_sceneManager->paintPass(3, kPassTransparent, nullptr);
        g->endColourTarget();
    }
    gbufferNearest.reset();
    g->lastBuffer = nullptr;
    g->releaseBuffer(a);
    mark(EDeferredStage::PostProcess);
    CQelBitmap* shown = m_hdrActive ? postProcess(b) : b;
    mark(EDeferredStage::Present);
    present(shown);
    g->releaseBuffer(b);
    mark(EDeferredStage::End);
}
