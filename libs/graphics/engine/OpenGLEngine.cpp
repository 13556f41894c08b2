/*
 * Makes the fixed shaders the render modes draw with, keeps the engine's list of materials, and
 * passes news of a dying material on to the modes. A removal takes the entry out of the list first
 * and gives up the list's reference last, because that may run the material's destructor, which
 * comes back through notifyMaterialDestroyed to the watchers. A mode enters the watcher list
 * through addMaterialWatcher and must leave it before it dies. If the engine goes first, its
 * destructor tells the modes to forget it.
 */
#include "engine/OpenGLEngine.h"

#include <algorithm>

#include "core/Log.h"
#include "engine/RenderMode.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/SimpleShader.h"
#include "shader/forward/SkinnedShaders.h"
#include "shader/forward/TexturedShaders.h"
#include "shader/GLSLProgram.h"
#include "shader/hdr/HDRPrograms.h"

// Runs before the CMaterial part is torn down. Any engine that is not a live COpenGLEngine gives a
// null cast, and nobody is told.
COpenGLMaterial::~COpenGLMaterial()
{
    // While the engine is being destroyed its dynamic type is no longer
    // COpenGLEngine; the watchers were told then.
    if (auto* engine = dynamic_cast<COpenGLEngine*>(getEngine()))
        engine->notifyMaterialDestroyed(this);
}

COpenGLEngine::COpenGLEngine(CQelCanvas* canvas, scenemanager::SceneManager* sceneManager) : C3DEngine(canvas)
{
    // A factory that throws leaves the members made so far to their own
    // destructors, in reverse order.
    qelLogLine("COpenGLEngine: create shaders");
    // The order of these assignments is also that of the table in member(), so getShader(1) gives
    // this shader and getShader(17) the decal shader.
    m_simpleShader = createSimpleShader(sceneManager);
    m_colorShader = createColorShaderShader(sceneManager);
    m_colorShaderAlpha = createColorShaderAlphaShader(sceneManager);
    m_colorShaderAlphaHDR = createColorShaderAlphaHDRShader(sceneManager);
    m_multiTextureShader = createMultiTextureShader(sceneManager);
    m_lightTextureShader = createLightTextureShader(sceneManager);
    m_simpleTextureShader = createSimpleTextureShader(sceneManager);
    m_lightModelTextureShader = createLightModelTextureShader(sceneManager);
    m_lightModelTextureShader2 = createLightModelTexture2Shader(sceneManager, 2);
    m_lightModelTextureShader3 = createLightModelTexture2Shader(sceneManager, 3);
    m_spriteShader = createSpriteShader(sceneManager);
    m_spriteHDRShader = createSpriteHDRShader(sceneManager);
    m_spriteNoZBufferChangeShader = createSpriteNoZBufferChangeShader(sceneManager);
    m_spriteNoZBufferChangeColorShader = createSpriteNoZBufferChange_ColorShader(sceneManager);
    m_spriteNoZBufferChangeHDRShader = createSpriteNoZBufferChangeHDRShader(sceneManager);
    m_spriteNoZBufferChangeColorHDRShader = createSpriteNoZBufferChange_ColorHDRShader(sceneManager);
    m_decalShader = createDecalShader(sceneManager);
    qelLogLine("COpenGLEngine: create shaders finished");
}

COpenGLEngine::~COpenGLEngine()
{
    // Counts from 17 down to 1 because member() is one-based; i = 0 would give a null pointer
    // here.
    for (int i = kShaderCount; i >= 1; --i)
        member(i)->release();
    // Materials die in the base destructor; nobody may hold their addresses.
    std::vector<RenderMode*> watchers;
    // engineDestroyed clears the mode's engine pointer, so a mode that dies later does not call
    // removeMaterialWatcher on a dead engine.
    watchers.swap(m_watchers);
    for (RenderMode* mode : watchers)
        mode->engineDestroyed();
}

qel_refptr<scenemanager::Shader>* COpenGLEngine::member(int index)
{
    // A new shader needs an entry here, a larger kShaderCount and a line in the constructor. With
    // fewer entries than kShaderCount this still compiles, but the last pointers are null and the
    // destructor would call release through them.
    qel_refptr<scenemanager::Shader>* members[kShaderCount] = {
        &m_simpleShader,
        &m_colorShader,
        &m_colorShaderAlpha,
        &m_colorShaderAlphaHDR,
        &m_multiTextureShader,
        &m_lightTextureShader,
        &m_simpleTextureShader,
        &m_lightModelTextureShader,
        &m_lightModelTextureShader2,
        &m_lightModelTextureShader3,
        &m_spriteShader,
        &m_spriteHDRShader,
        &m_spriteNoZBufferChangeShader,
        &m_spriteNoZBufferChangeColorShader,
        &m_spriteNoZBufferChangeHDRShader,
        &m_spriteNoZBufferChangeColorHDRShader,
        &m_decalShader,
    };
    if (index < 1 || index > kShaderCount)
        return nullptr;
    return members[index - 1];
}

scenemanager::Shader* COpenGLEngine::getShader(int index) const
{
    // The cast only lets the const getter share member()'s table; nothing is changed through it.
    auto* self = const_cast<COpenGLEngine*>(this);
    qel_refptr<scenemanager::Shader>* m = self->member(index);
    return m ? m->get() : nullptr;
}

CMaterial* COpenGLEngine::getMaterial(int index) { return C3DEngine::getMaterial(index); }

CMaterial* COpenGLEngine::createMaterial()
{
    std::vector<CMaterial*>& list = materialList();
    // Makes room in steps of 20 before the base class creates the material: a full list of 40 gets
    // room for at least 60.
    if (list.size() == list.capacity())
        list.reserve(list.size() + kGrowStep);
    return C3DEngine::createMaterial();
}

CMaterial* COpenGLEngine::createUnregisteredMaterial() { return C3DEngine::createUnregisteredMaterial(); }

// The index must be valid, as both callers make sure. The caller also deals with the id, since the
// material may be gone on return.
void COpenGLEngine::removeListedAt(size_t index)
{
    std::vector<CMaterial*>& list = materialList();
    CMaterial* material = list[index];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    // Shrinks only when more than 40 places are spare, and then keeps 20. With capacity 100, 60
    // entries left change nothing, while 59 move to a new block with room for 79. The gap between
    // 40 and 20 avoids a copy at each removal.
    if (list.capacity() > list.size() + 2 * kGrowStep) {
        std::vector<CMaterial*> smaller;
        smaller.reserve(list.size() + kGrowStep);
        smaller.assign(list.begin(), list.end());
        list.swap(smaller);
    }
    // Last on purpose: if this destroys the material, its watchers run while the list is already
    // consistent and no longer holds it.
    material->decRef();
}

void COpenGLEngine::removeMaterialAt(int index)
{
    if (index < 0 || index >= getMaterialCount())
        return;
    // Must come before the removal, which may free the material.
    materialList()[static_cast<size_t>(index)]->unregisterId();
    removeListedAt(static_cast<size_t>(index));
}

void COpenGLEngine::removeMaterial(CMaterial* material)
{
    if (!material)
        return;
    // The id goes even when the material is not in the list. In that case no reference is dropped,
    // because only a list entry owns one here.
    if (material->getEngine() == this)
        material->unregisterId();
    std::vector<CMaterial*>& list = materialList();
    auto found = std::find(list.begin(), list.end(), material);
    if (found != list.end())
        removeListedAt(static_cast<size_t>(found - list.begin()));
}

void COpenGLEngine::clearMaterials()
{
    std::vector<CMaterial*> held;
    // Empties the engine's list before the first decRef, so that a watcher called from a
    // material's destructor finds no half-released entries in it.
    held.swap(materialList());
    for (CMaterial* material : held)
        material->decRef();
    std::vector<CMaterial*>().swap(materialList());
}

void COpenGLEngine::addMaterialWatcher(RenderMode* mode)
{
    // Null and repeated modes are ignored, so a mode that attaches twice is still told once per
    // material.
    if (mode && std::find(m_watchers.begin(), m_watchers.end(), mode) == m_watchers.end())
        m_watchers.push_back(mode);
}

void COpenGLEngine::removeMaterialWatcher(RenderMode* mode)
{
    m_watchers.erase(std::remove(m_watchers.begin(), m_watchers.end(), mode), m_watchers.end());
}

void COpenGLEngine::notifyMaterialDestroyed(CMaterial* material)
{
    // A watcher may drop materials of its own while it is told.
    const std::vector<RenderMode*> watchers = m_watchers;
    for (RenderMode* mode : watchers)
        mode->materialDestroyed(material);
}
