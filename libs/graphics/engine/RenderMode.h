// RenderMode: the strategy that turns the scene manager's retained scene into
// pixels, with the material factories every other part asks for voxel, model,
// water and sprite materials; RenderMode_AdvancedPaintControl, through which
// a frame calls back into the owner of the scene (sky, immediate objects,
// the game's paint callback); the choice between the two modes; and the
// mapping from an engine material's alpha-test and blend codes to canvas
// modes.
//
// Start of a game view (the game layer):
//   1. kind = chooseRenderMode(settings, canvas); make that mode with the settings;
//   2. make the scene manager with the canvas and the mode;
//   3. make COpenGLEngine(canvas, sceneManager) (it makes its seventeen shaders);
//   4. mode->attachScene(sceneManager, engine) (createShaders);
//   5. mode->setWorld(world).
// Every frame the scene manager calls paintFrame(paintControl); the mode runs
// its passes through the scene manager, which calls back bindMaterial /
// bindMaterialIndexed for engine materials and paintLight for light views.
//
// Materials are watched: the OpenGL engine tells the mode when one of its
// materials is destroyed, so that no raw address of a dead material is kept
// (the "last material" of the skip test, the pair cache of the multitexture
// mode). The last material is also forgotten at the start of every frame.
#pragma once

#include <cstdint>
#include <map>

#include "bitmap/QelBitmap.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CEngineWorld;
class CMaterial;
class COpenGLEngine;
class CQelBitmap;
class CQelCanvas;
class IRenderSettings;
struct AlphaBlendState;

namespace scenemanager {
class SceneManager;
class PixelMaterial;
class SceneView;
} // namespace scenemanager

// The description of a sprite material, filled by the caller.
struct SSpriteMaterialDesc {
    CQelString name;      // file name of the sprite bitmap
    CQelString alphaName; // separate alpha bitmap, empty when none
    int32_t loadKind = 1; // bitmap load kind of the resource controller
    qel_refptr<CQelBitmap> bitmap; // already loaded; empty: load by name
    uint8_t flag = 0;     // the caller's; only enters the cache key
    int32_t alphaTestMode = 0; // canvas alpha-test mode
    float alphaRef = 0.5f;
    int32_t blendMode = 0;     // canvas blend mode
    float brightness = 1.0f;   // colour factor of the HDR sprite material
};

// The description handed to the voxel material operations.
struct SVoxelMaterialDesc {
    uint8_t flag = 0;
    qel_refptr<CQelBitmap> diffuse;
    qel_refptr<CQelBitmap> specular;
    qel_refptr<CQelBitmap> normal; // normal or height map
    // The meshes of the material come in the compact vertex layout where the
    // mode has one (the deferred mode's voxel kinds but the blended model
    // one): only for a maker that writes that layout (the terrain's pools),
    // as the material's shader then hands it the compact description.
    bool compactVertices = false;
};

// The parts of a frame that are not scene-manager geometry; the owner of the
// scene implements them (the world in the game).
class RenderMode_AdvancedPaintControl : public ReferenceQelOB {
public:
    // The sky behind the main camera view.
    virtual void paintBackground() = 0;
    // The same sky painted after the opaque world, only where that left the
    // window empty (at the far depth, tested against the world's), for a
    // control that says it paints it (else paintBackground comes first).
    virtual bool paintsBackgroundBehindDrawn() const { return false; }
    virtual void paintBackgroundBehindDrawn() {}
    // The sky for a view orientation and projection (environment cube faces).
    virtual void paintSkyView(const CVector3& rotation, float fieldOfView, float aspect, float nearPlane,
                              float farPlane) = 0;
    // The owner's immediate-mode 3D objects with the main camera.
    virtual void paintWorldObjects() = 0;
    // The owner's paint callback into the 3D view.
    virtual void paintWorldCallback() = 0;
};

class RenderMode : public ReferenceQelOB {
public:
    // Pass flags of scenemanager::SceneManager::paintPass.
    static constexpr int32_t kPassOpaque = 1;
    static constexpr int32_t kPassTransparent = 2;
    static constexpr int32_t kPassClearFirst = 4;
    static constexpr int32_t kPassCollect = 8;
    static constexpr int32_t kPassWater = 16;

    // The settings are not owned; they outlive the mode.
    explicit RenderMode(const IRenderSettings* settings);
    // Empties the cache and stops watching the engine's materials.
    ~RenderMode() override;
    RenderMode(const RenderMode&) = delete;
    RenderMode& operator=(const RenderMode&) = delete;

    // Stores both (not owned), watches the engine's materials, then createShaders.
    virtual void attachScene(scenemanager::SceneManager* sceneManager, COpenGLEngine* engine);
    virtual void setWorld(CEngineWorld* world) { m_world = world; }
    virtual void createShaders() {}
    virtual const IRenderSettings* getEngineSettings() const { return m_settings; }
    virtual bool isHDRActive() { return false; }
    virtual void invalidateEnvironmentMap() {}
    virtual bool isDeferred() { return false; }

    // Voxel material kinds 0..5; a new, unreferenced scene-manager material
    // (the caller takes the first reference), or null.
    virtual scenemanager::PixelMaterial* createVoxelMaterial(const SVoxelMaterialDesc& desc) = 0;
    virtual scenemanager::PixelMaterial* createVoxelMaterial2(const SVoxelMaterialDesc& desc) = 0;
    virtual scenemanager::PixelMaterial* createVoxelMaterial3(const SVoxelMaterialDesc& desc) = 0;
    virtual scenemanager::PixelMaterial* createWaterMaterial(const SVoxelMaterialDesc& desc) = 0;
    virtual scenemanager::PixelMaterial* createVoxelMaterial4(const SVoxelMaterialDesc& desc) = 0;
    virtual scenemanager::PixelMaterial* createModelMaterial(const SVoxelMaterialDesc& desc) = 0;
    // The material of a voxel material kind (0..5); null for any other kind.
    scenemanager::PixelMaterial* createVoxelMaterialOfKind(int kind, const SVoxelMaterialDesc& desc);

    // Sprites. createSpriteMaterial gives a new, unreferenced material or
    // null. The two by-name operations never cache; getCachedMaterial keeps
    // what it made under the description's key (brightness is not part of
    // it) and does not keep a failure.
    virtual scenemanager::PixelMaterial* createSpriteMaterial(const SSpriteMaterialDesc& desc) = 0;
    virtual scenemanager::PixelMaterial* createSpriteMaterialByName(const CQelString& name, uint8_t flag,
                                                                     float alphaRef);
    virtual scenemanager::PixelMaterial* createSpriteMaterialByName2(const CQelString& name, uint8_t flag);
    virtual scenemanager::PixelMaterial* getCachedMaterial(const SSpriteMaterialDesc& desc);
    int getCachedMaterialCount() const { return static_cast<int>(m_materialCache.size()); }

    // Binding engine materials during a pass. bindMaterialIndexed answers
    // false when it refuses the call (no scene, a render-slot index outside
    // 0..3).
    virtual bool bindMaterialIndexed(CMaterial* material, int32_t flags, int32_t index) = 0;
    virtual void bindMaterial(CMaterial* first, CMaterial* second, int32_t flags) = 0;
    virtual void paintFrame(RenderMode_AdvancedPaintControl* paintControl) = 0;
    virtual void paintLight(scenemanager::SceneView* /*lightView*/, void* /*light*/) {}

    // An engine material is being destroyed: forget every address of it.
    virtual void materialDestroyed(CMaterial* material);
    // The engine is going away before the mode.
    void engineDestroyed() { m_engine = nullptr; }

    scenemanager::SceneManager* getSceneManager() const { return m_sceneManager; }
    COpenGLEngine* getEngine() const { return m_engine; }
    CEngineWorld* getWorld() const { return m_world; }
    CMaterial* getLastMaterial() const { return m_lastMaterial; }
    CMaterial* getLastSecondMaterial() const { return m_lastSecondMaterial; }

    // The cache key of a description: name $ alpha name $ load kind $ flag $
    // alpha-test mode $ alpha reference (six decimals, no locale) $ blend mode.
    static CQelString spriteCacheKey(const SSpriteMaterialDesc& desc);

    // Vertices (indices of indexed draws) of a frame's draws that the canvas
    // hands to the rasteriser together while the mode paints the frame
    // (CQelCanvas::setFlushAfterVertices); 0 hands them over only where the
    // frame's end does.
    static constexpr int kFlushAfterVertices = 32768;
    void setFlushAfterVertices(int vertices) { m_flushAfterVertices = vertices > 0 ? vertices : 0; }
    int getFlushAfterVertices() const { return m_flushAfterVertices; }

protected:
    // Sets the canvas's share of vertices handed over together to the
    // mode's while it lives, and 0 after.
    class DrawsInParts {
    public:
        DrawsInParts(CQelCanvas* canvas, int vertices);
        ~DrawsInParts();
        DrawsInParts(const DrawsInParts&) = delete;
        DrawsInParts& operator=(const DrawsInParts&) = delete;

    private:
        CQelCanvas* m_canvas;
    };
    int m_flushAfterVertices = kFlushAfterVertices;

    scenemanager::SceneManager* m_sceneManager = nullptr;
    COpenGLEngine* m_engine = nullptr;
    CEngineWorld* m_world = nullptr;
    const IRenderSettings* m_settings = nullptr;
    CMaterial* m_lastMaterial = nullptr;
    CMaterial* m_lastSecondMaterial = nullptr;
    std::map<CQelString, qel_refptr<scenemanager::PixelMaterial>> m_materialCache;
};

// --- engine-material state mapping
// Canvas alpha-test mode of a material's alpha-test code: 3 and 5 give 2,
// 4 and 6 give 1, any other code 0.
int32_t canvasAlphaTestMode(int32_t materialCode);
// Canvas blend mode of a material's blend codes: (1, 1) 3, (6, 4) 1,
// (2, 0) 12, any other pair 0.
int32_t canvasBlendMode(int32_t source, int32_t destination);
// Applies both to a sprite or decal record's state: with material flag 0x80
// the alpha-test mode and reference, with 0x20 the blend mode; the rest of
// the state is left as it is.
void applyMaterialBlendState(const CMaterial& material, AlphaBlendState& state);

// --- the choice of the mode
enum class RenderModeKind { MultiTexture, Deferred };
// The canvas can run the deferred mode: frame buffer objects, occlusion
// queries, float textures, draw buffers and GLSL programs, tested in that
// order.
bool canvasSupportsDeferred(CQelCanvas& canvas);
// Deferred when "RenderMode" is not 1 and the canvas supports it, else the
// multitexture mode.
RenderModeKind chooseRenderMode(const IRenderSettings& settings, CQelCanvas& canvas);
