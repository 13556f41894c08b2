/*
 * Turns engine materials into the scene manager's pixel materials, makes one current for the draws
 * that follow, and paints a frame in passes. Pixel materials are built on first use and kept:
 * those for a single material in slots on the CMaterial itself, those for two materials in a pair
 * cache here. The last binding is remembered so that an identical one can be skipped, and
 * paintFrame forgets it at the start of each frame. The cache is keyed by raw pointers, so
 * materialDestroyed has to be called before a material's address can be used again.
 */
#include "engine/MultiTextureRenderMode.h"

#include "canvas/Canvas.h"
#include "engine/Material.h"
#include "engine/OpenGLEngine.h"
#include "engine/Texture.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/TexturedShaders.h"

namespace {

// The bitmap of the material's texture "TEXTURE", or null.
CQelBitmap* textureBitmap(CMaterial* material)
{
    // The pointer returned is borrowed from the texture's bitmap reference. Null is an ordinary
    // result, and the callers here pass it on into the record.
    CSimpleTexture* texture = material->findTexture(CQelString(u"TEXTURE"));
    if (!texture || !texture->getBitmap())
        return nullptr;
    return texture->getBitmap()->getBitmap();
}

} // namespace

MultiTextureRenderMode::MultiTextureRenderMode(const IRenderSettings* settings) : RenderMode(settings) {}

MultiTextureRenderMode::~MultiTextureRenderMode()
{
    m_ozeWaterTextureShader.release();
    m_ozePlantTextureShader.release();
    m_ozeTextureShader.release();
    m_pairCache.clear();
}

void MultiTextureRenderMode::createShaders()
{
    // Until this has run the three shaders are null and makeSurface answers null for each surface
    // kind. The scene manager must be set beforehand, as it is handed to the shaders.
    m_ozeTextureShader = createOzeTextureShader(m_sceneManager);
    m_ozePlantTextureShader = createOzePlantTextureShader(m_sceneManager);
    m_ozeWaterTextureShader = createOzeWaterTextureShader(m_sceneManager);
}

scenemanager::PixelMaterial* MultiTextureRenderMode::makeSurface(scenemanager::Shader* shader,
                                                                 const SVoxelMaterialDesc& desc)
{
    if (!m_sceneManager || !shader)
        return nullptr;
    // Of the description only the diffuse bitmap is used. The shader alone tells the surface kinds
    // of this mode apart.
    qel_refptr<OzeTexture_Material> record = new OzeTexture_Material;
    record->texture = desc.diffuse;
    return m_sceneManager->createMaterial(shader, record.get(), 0);
}

scenemanager::PixelMaterial* MultiTextureRenderMode::createVoxelMaterial(const SVoxelMaterialDesc& desc)
{
    return makeSurface(m_ozeTextureShader.get(), desc);
}

scenemanager::PixelMaterial* MultiTextureRenderMode::createVoxelMaterial2(const SVoxelMaterialDesc& desc)
{
    // Uses the same shader as createVoxelMaterial, so the two kinds look alike in this mode.
    return makeSurface(m_ozeTextureShader.get(), desc);
}

scenemanager::PixelMaterial* MultiTextureRenderMode::createVoxelMaterial3(const SVoxelMaterialDesc& desc)
{
    return makeSurface(m_ozePlantTextureShader.get(), desc);
}

scenemanager::PixelMaterial* MultiTextureRenderMode::createWaterMaterial(const SVoxelMaterialDesc& desc)
{
    return makeSurface(m_ozeWaterTextureShader.get(), desc);
}

scenemanager::PixelMaterial* MultiTextureRenderMode::createVoxelMaterial4(const SVoxelMaterialDesc& desc)
{
    return makeSurface(m_ozePlantTextureShader.get(), desc);
}

scenemanager::PixelMaterial* MultiTextureRenderMode::createModelMaterial(const SVoxelMaterialDesc& desc)
{
    // Models share the water surface's shader here.
    return makeSurface(m_ozeWaterTextureShader.get(), desc);
}

scenemanager::PixelMaterial* MultiTextureRenderMode::createSpriteMaterial(const SSpriteMaterialDesc& desc)
{
    if (!m_sceneManager || !m_engine || !m_engine->m_spriteShader)
        return nullptr;
    // A bitmap given in the description wins; the names are used for loading only when there is
    // none.
    qel_refptr<CQelBitmap> bitmap = desc.bitmap;
    if (!bitmap) {
        CResourceController* controller = getGLResourceController();
        CBitmapReference* reference =
            controller ? controller->getBitmap(desc.loadKind, desc.name, desc.alphaName, false) : nullptr;
        // Holds a reference of its own while the bitmap is fetched, and drops it at the end of the
        // block.
        qel_refptr<CBitmapReference> held = reference;
        if (reference)
            bitmap = reference->getBitmap();
    }
    if (!bitmap)
        return nullptr;
    qel_refptr<Sprite_Material> record = new Sprite_Material;
    record->texture = bitmap;
    record->alphaBlend.blendMode = desc.blendMode;
    record->alphaBlend.alphaTestMode = desc.alphaTestMode;
    record->alphaBlend.alphaReference = desc.alphaRef;
    return m_sceneManager->createMaterial(m_engine->m_spriteShader.get(), record.get(), 0);
}

// Relies on the caller for non-null m_engine and m_sceneManager, as makeSingle does too;
// bindMaterialIndexed tests both first.
scenemanager::PixelMaterial* MultiTextureRenderMode::makeLitModel(CMaterial* material, int32_t index)
{
    scenemanager::Shader* shader = nullptr;
    switch (index) {
    case 0: shader = m_engine->m_lightTextureShader.get(); break; // no bones: the plain lit texture
    case 1: shader = m_engine->m_lightModelTextureShader.get(); break;
    case 2: shader = m_engine->m_lightModelTextureShader2.get(); break;
    case 3: shader = m_engine->m_lightModelTextureShader3.get(); break;
    default: return nullptr;
    }
    qel_refptr<LightTexture_Material> record = new LightTexture_Material;
    record->texture = textureBitmap(material);
    return m_sceneManager->createMaterial(shader, record.get(), 0);
}

scenemanager::PixelMaterial* MultiTextureRenderMode::makeSingle(CMaterial* material, int32_t flags)
{
    // An untextured material needs no record, only the simple shader.
    if (!(material->flags & kMaterialTextured))
        return m_sceneManager->createMaterial(m_engine->m_simpleShader.get(), nullptr, 0);
    CQelBitmap* bitmap = textureBitmap(material);
    // The binding flags come before the material's own lit flag, so a lit material bound as a
    // sprite gets the sprite shader. If both the sprite and the decal flag are set, sprite wins.
    if (flags & (kBindSprite | kBindDecal)) {
        qel_refptr<SpriteBlendMaterial> record;
        scenemanager::Shader* shader;
        if (flags & kBindSprite) {
            record = new Sprite_Material;
            shader = m_engine->m_spriteShader.get();
        } else {
            record = new Decal_Material;
            shader = m_engine->m_decalShader.get();
        }
        record->texture = bitmap;
        applyMaterialBlendState(*material, record->alphaBlend);
        return m_sceneManager->createMaterial(shader, record.get(), 0);
    }
    qel_refptr<SingleTextureMaterial> record;
    scenemanager::Shader* shader;
    if (material->flags & kMaterialLit) {
        record = new LightTexture_Material;
        shader = m_engine->m_lightTextureShader.get();
    } else {
        record = new SimpleTexture_Material;
        shader = m_engine->m_simpleTextureShader.get();
    }
    record->texture = bitmap;
    return m_sceneManager->createMaterial(shader, record.get(), 0);
}

// Answers false only when a pointer is missing or a lit model's index is outside 0 to 3; the
// current material is then left unchanged. A skipped repeat counts as success.
bool MultiTextureRenderMode::bindMaterialIndexed(CMaterial* material, int32_t flags, int32_t index)
{
    if (!material || !m_sceneManager || !m_engine)
        return false;
    const bool litModel = (flags & kBindLitModel) != 0;
    if (litModel && (index < 0 || index > 3))
        return false;
    // The index matters only for lit models. Without that flag, calls with index 2 and index 5
    // both compare as 0, so the second can be skipped.
    const int32_t slotIndex = litModel ? index : 0;
    if (material == m_lastMaterial && flags == m_lastFlags && slotIndex == m_lastIndex && !m_pairBound)
        return true;

    scenemanager::PixelMaterial* bound = nullptr;
    if (litModel) {
        // Taken by reference, so the new pixel material is stored in the CMaterial and found again
        // at the next binding.
        qel_refptr<ReferenceQelOB>& slot = material->renderSlots[index];
        if (!slot)
            slot = makeLitModel(material, index);
        // The slots are declared with the general base type, hence the cast; an empty slot gives
        // null.
        bound = dynamic_cast<scenemanager::PixelMaterial*>(slot.get());
    } else {
        qel_refptr<ReferenceQelOB>& second = material->renderReference[1];
        if (!second)
            second = makeSingle(material, flags);
        bound = dynamic_cast<scenemanager::PixelMaterial*>(second.get());
    }
    // Every performed single binding may be skipped when repeated.
    m_pairBound = false;
    m_lastFlags = flags;
    m_lastIndex = slotIndex;
    m_lastMaterial = material;
    // Cleared so that this binding cannot pass for a pair.
    m_lastSecondMaterial = nullptr;
    m_sceneManager->setCurrentMaterial(bound);
    return true;
}

void MultiTextureRenderMode::bindMaterial(CMaterial* first, CMaterial* second, int32_t /*flags*/)
{
    if (!first || !second || !m_sceneManager || !m_engine)
        return;
    if (first == m_lastMaterial && second == m_lastSecondMaterial && m_pairBound)
        return;
    m_pairBound = true;
    // The order of the two counts: A with B and B with A are separate entries. Indexing creates an
    // empty entry when there is none, and one that stays null is tried again at the next binding
    // that is not skipped.
    qel_refptr<scenemanager::PixelMaterial>& cached = m_pairCache[first][second];
    if (!cached) {
        qel_refptr<MultiTexture_Material> record = new MultiTexture_Material;
        record->texture = textureBitmap(first);
        record->texture2 = textureBitmap(second);
        cached = m_sceneManager->createMaterial(m_engine->m_multiTextureShader.get(), record.get(), 0);
    }
    m_lastMaterial = first;
    m_lastSecondMaterial = second;
    m_sceneManager->setCurrentMaterial(cached.get());
}

void MultiTextureRenderMode::paintFrame(RenderMode_AdvancedPaintControl* paintControl)
{
    // Addresses of the last frame's materials may have been reused since.
    m_lastMaterial = nullptr;
    m_lastSecondMaterial = nullptr;
    // Set although no pair is bound: the skip test for single materials requires false, so the
    // first binding of a frame is always carried out. A pair cannot match either, because its
    // first material is never null.
    m_pairBound = true;
    if (!m_sceneManager)
        return;
    CQelCanvas* canvas = m_sceneManager->getCanvas();
    if (canvas) {
        canvas->setDepthMode(12);
        canvas->clear();
    }
    // A software rasteriser then works on the nearest blocks while the ones
    // behind them are still being sent.
    const DrawsInParts parts(canvas, m_flushAfterVertices);
    m_sceneManager->setMaterialState(nullptr, true);
    // The sky after the opaque world where the paint control can, so that
    // it is shaded only on the pixels the world left empty (a sky painted
    // first covers the whole window and is mostly painted over again).
    const bool skyBehind = paintControl && paintControl->paintsBackgroundBehindDrawn();
    if (canvas)
        canvas->setDepthMode(0);
    if (paintControl && !skyBehind)
        paintControl->paintBackground();
    if (canvas)
        canvas->setDepthMode(12);
    if (skyBehind) {
        // Only the opaque pass goes before the sky. Transparent surfaces and water must follow it,
        // or there would be no sky behind them to blend with.
        m_sceneManager->paintPass(0, kPassOpaque, nullptr);
        paintControl->paintBackgroundBehindDrawn();
        // Set again because painting the background may have left another mode, and the next pass
        // should run under the same one as the opaque pass.
        if (canvas)
            canvas->setDepthMode(12);
        m_sceneManager->paintPass(0, kPassTransparent | kPassWater, nullptr);
    } else {
        m_sceneManager->paintPass(0, kPassOpaque | kPassTransparent | kPassWater, nullptr);
    }
    if (paintControl) {
        paintControl->paintWorldCallback();
        paintControl->paintWorldObjects();
    }
    m_sceneManager->setMaterialState(nullptr, true);
}

void MultiTextureRenderMode::materialDestroyed(CMaterial* material)
{
    RenderMode::materialDestroyed(material);
    // Removes the pairs in which the material comes first; the loop then removes those in which it
    // comes second. With A-B, C-A and C-D cached, destroying A leaves C-D.
    m_pairCache.erase(material);
    for (auto it = m_pairCache.begin(); it != m_pairCache.end();) {
        it->second.erase(material);
        // Rows that became empty are dropped too. Erasing returns the next iterator, since the
        // erased one may no longer be advanced.
        it = it->second.empty() ? m_pairCache.erase(it) : std::next(it);
    }
}

scenemanager::PixelMaterial* MultiTextureRenderMode::findPair(CMaterial* first, CMaterial* second) const
{
    // Uses find and not indexing, so a lookup never adds an entry. The order of the materials
    // matters as in bindMaterial.
    auto outer = m_pairCache.find(first);
    if (outer == m_pairCache.end())
        return nullptr;
    auto inner = outer->second.find(second);
    return inner == outer->second.end() ? nullptr : inner->second.get();
}

int MultiTextureRenderMode::getPairCount() const
{
    // Adds up the row sizes, since the outer map counts only the different first materials.
    int count = 0;
    for (const auto& entry : m_pairCache)
        count += static_cast<int>(entry.second.size());
    return count;
}
