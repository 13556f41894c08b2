// DeferredRenderMode: the high-end render strategy. Per frame it redraws the
// shadow and environment surfaces that are out of date (at most six, by
// update priority), draws the opaque scene into the G-buffer, accumulates
// the lights into the light targets through the screen-space light system,
// composes the lit scene, draws transparent and water geometry and hands the
// result to the post-processing before it is presented.
//
// Passes (scenemanager::SceneManager::paintPass stage): 0 forward, 1 depth
// maps, 2 G-buffer, 3 shading, 4 lights, 5 colour-coded depth.
//
// What the mode needs of the scene beyond scenemanager::SceneManager (the
// camera, the view settings, the matrix stack of surface views, the shadow
// filter, the near-distance test and the flags the passes gather) is the
// interface IDeferredScenePort below; the retained scene manager implements
// it (attachScene finds it by dynamic_cast, setScenePort overrides).
//
// Rows: the canvas counts viewport rows from the top of its drawable, a
// target's rows start at its bottom. The frame's view lies at the bottom of
// the padded targets (the chain's stage rectangles count rows from the top,
// so its view rectangles name the same rows); surfaces are drawn over their
// whole size whatever the canvas's size, except a drawn 2D map dirty in
// part: it is cleared and redrawn only inside the pixels of its dirty
// rectangle (scissor), and an orthographic one hands the scene a view cut to
// that part so casters outside it are not drawn.
//
// Faults handled here:
//   - the targets follow the canvas: when its pixel size changes they are
//     created anew at the start of the next frame;
//   - a G-buffer that stays incomplete is reported (isUsable() false after
//     attachScene) and no frame draws into it; the game layer then uses the
//     multitexture mode (chooseAttachedRenderMode);
//   - shadow sizes from the settings are clamped to powers of two from 16 up
//     to the smaller of 4096 and the canvas's maximum texture size;
//   - bindMaterialIndexed refuses a render-slot index outside 0..3; the last
//     material is forgotten at the start of each frame and when it dies;
//   - a light without a usable program is skipped, water without one draws
//     nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/RefPtr.h"
#include "engine/LightSystem.h"
#include "engine/RenderMode.h"
#include "shader/forward/SceneManager.h"
#include "shader/surface/DrawAbleSurface.h"

class AdvancedShader_Material;
class AdvancedShader_Shader;
class CAdvancedMaterial;
class CBaseDrawAbleSurface;
class CHDRChain;
class CEnvMapCubeMapSurface;
class CQelVertexDescription;
class SDrawAbleViewInfo;
class DeferredRenderMode;
class CasterShares;

namespace scenemanager {
class Shader;
class IntLight;
} // namespace scenemanager

// True when the pixel rectangle leaves out part of a width x height map.
bool isPartialTexelRect(const STexelRect& part, int width, int height);
// The part of an orthographic view rectangle that the map's pixels part cover
// (pixel columns and rows from the map's left and bottom edge).
CRect orthoRectOfTexels(const CRect& rect, const STexelRect& part, int width, int height);

class IDeferredScenePort {
public:
    virtual ~IDeferredScenePort() = default;

    virtual CVector3 getCameraPosition() const = 0;
    virtual CVector3 getCameraDirection() const = 0;
    virtual float getNearPlane() const = 0;
    virtual float getFarPlane() const = 0;
    virtual float getAspect() const = 0;
    virtual float getFieldOfView() const = 0;
    // Keeps and gives back the camera's view settings around the surface updates.
    virtual void saveViewSettings() = 0;
    virtual void restoreViewSettings() = 0;
    // Surface views: stack 2 pushed, identity, times the view's model-view,
    // then its orthographic or perspective projection; stack 1 selected.
    virtual void beginSurfaceView(const SDrawAbleViewInfo& view) = 0;
    // Pops stack 2.
    virtual void endSurfaceView() = 0;
    // The shadow filter of the light's view, and its reset (-1, 0, 100000).
    virtual void setShadowFilter(scenemanager::SceneView* view) = 0;
    virtual void resetShadowFilter() = 0;
    // Leaves the instances of one level out of the passes until the next
    // reset of the shadow filter.
    virtual void setLeftOutLevel(int32_t level) = 0;
    // The depth passes of the flat maps leave out the parts of the casters
    // that lie outside the map's view (on), and draw them whole again (off).
    virtual void setIndexRangeCulling(bool /*on*/) {}
    // While a table is set, the depth passes draw the instances it draws
    // (CasterShares::draws: all of them in a whole pass, one share of them
    // in a share of a spread) and tell it what each drew. Null draws them
    // all again.
    virtual void setCasterShares(CasterShares* /*table*/) {}
    // Meshes nearer than the distance are painted with their near flag.
    virtual void setNearDistanceTest(bool on, float distance) = 0;
    // Gathered by the passes of the current frame: a water-like mesh (shader
    // row 1) was seen; a last-buffer mesh (row 2) was seen, with its level.
    virtual bool getWaterFlag() const = 0;
    virtual bool getLastBufferFlag() const = 0;
    virtual int32_t getLastBufferLevel() const = 0;
};

// The world's main light as the frame reads it: its sky colour becomes the
// shading's sun colour and its ambient colour the canvas's ambient light.
class IDeferredSunSource {
public:
    virtual ~IDeferredSunSource() = default;
    // False when the world has no main light.
    virtual bool getSunColours(CVector4& skyColour, CVector4& ambient) const = 0;
    // The sky's four HDR parameters; false when the world has no sky.
    virtual bool getSkyHDR(CVector4& /*values*/) const { return false; }
};

// Runs adaptRenderScale when the light pass has collected its lights.
class DeferredPaintCustomFinalizer : public scenemanager::CPaintCustomFinalizer {
public:
    explicit DeferredPaintCustomFinalizer(DeferredRenderMode* mode) : m_mode(mode) {}
    void finishFrame(scenemanager::SceneManager* sceneManager, int32_t stage, int32_t flags) override;
    void finishDeferred(scenemanager::SceneManager*, int32_t, int32_t) override {}

private:
    DeferredRenderMode* m_mode;
};

class DeferredRenderMode_PaintCallback : public CDeferredLightSystem_PaintCallback {
public:
    explicit DeferredRenderMode_PaintCallback(DeferredRenderMode* mode) : m_mode(mode) {}
    void paintLight(CDeferredPaintInfo* info) override;

private:
    DeferredRenderMode* m_mode;
};

// The stages of a deferred frame, in order, for whoever times them (the
// frame benchmark): the marker is called at the start of each and once at
// the end of the frame. The composition's screen-wide draw runs inside the
// shading stage (after the sky, before the other materials): its marker
// comes before it and the shading's again after it.
enum class EDeferredStage { Collect, SurfaceUpdates, GBuffer, Lights, Shading, Composition, PostProcess, Present, End };

class DeferredRenderMode;

// Sets DeferredRenderMode's sun-map slices while it lives, then the ones before.
class SunMapSlicesScope {
public:
    explicit SunMapSlicesScope(int slices);
    ~SunMapSlicesScope();
    SunMapSlicesScope(const SunMapSlicesScope&) = delete;
    SunMapSlicesScope& operator=(const SunMapSlicesScope&) = delete;

private:
    int m_was;
};

class DeferredRenderMode : public RenderMode {
public:
    // Binding flags.
    static constexpr int32_t kBindSkinned = 0x1;
    static constexpr int32_t kBindSprite = 0x2;
    static constexpr int32_t kBindDecal = 0x4;
    // Most surfaces redrawn in one frame.
    static constexpr int kMaxSurfaceUpdates = 6;
    // A drawn sun map that is due whole (the sun turned, the player moved
    // past its reach) is redrawn behind the shown one over this many frames,
    // a share of the casters each (IDeferredScenePort::setCasterShares,
    // shares that draw about alike by what the casters drew before); the
    // shown map and its matrix stay in use until the last share is drawn,
    // then the new map takes their place, the places marked meanwhile due
    // again. Maps redrawn every frame (the sky shadow update setting above
    // 0) and maps not yet drawn are drawn whole.
    static constexpr int kSunMapSlices = 8;
    // The frames for every render mode of the process (1: drawn whole in
    // one frame); the frame benchmark sets it to compare both.
    static void setSunMapSlices(int slices);
    static int getSunMapSlices();
    static constexpr int kLayoutLevels = 7;
    static constexpr int kShaderRows = 3;
    // The combination of a surface material that holds its shading program
    // without the fog (after the five passes' own, 1 to 5).
    static constexpr int kFogFreeShading = 6;
    // The combination of a composed surface material (deferredComposable)
    // that holds its G-buffer program writing the material colour too.
    static constexpr int kComposedGBuffer = 7;
    static constexpr int kSurfaceCombinations = kComposedGBuffer + 1;
    // The combinations of a directional light that also write the composed
    // shading (the pass's one light doing the composition's work), without
    // and with the fog, after the light pass's own (4).
    static constexpr int kComposedLight = 5;
    static constexpr int kComposedFogLight = 6;
    static constexpr int kLightCombinations = kComposedFogLight + 1;

    // The deferred frame's draw share (setFlushAfterVertices): its passes
    // keep llvmpipe's rasteriser threads busy, so it hands over less often
    // than the multitexture mode.
    static constexpr int kDeferredFlushAfterVertices = 131072;

    explicit DeferredRenderMode(const IRenderSettings* settings);
    // Writes "Freeing DeferredRenderer" to the log and shuts the global data down.
    ~DeferredRenderMode() override;

    void attachScene(scenemanager::SceneManager* sceneManager, COpenGLEngine* engine) override;
    void createShaders() override;
    bool isHDRActive() override { return m_hdrActive; }
    void invalidateEnvironmentMap() override;
    bool isDeferred() override { return true; }

    scenemanager::PixelMaterial* createVoxelMaterial(const SVoxelMaterialDesc& desc) override;
    scenemanager::PixelMaterial* createVoxelMaterial2(const SVoxelMaterialDesc& desc) override;
    scenemanager::PixelMaterial* createVoxelMaterial3(const SVoxelMaterialDesc& desc) override;
    scenemanager::PixelMaterial* createWaterMaterial(const SVoxelMaterialDesc& desc) override;
    scenemanager::PixelMaterial* createVoxelMaterial4(const SVoxelMaterialDesc& desc) override;
    scenemanager::PixelMaterial* createModelMaterial(const SVoxelMaterialDesc& desc) override;
    scenemanager::PixelMaterial* createSpriteMaterial(const SSpriteMaterialDesc& desc) override;

    bool bindMaterialIndexed(CMaterial* material, int32_t flags, int32_t index) override;
    void bindMaterial(CMaterial* first, CMaterial* second, int32_t flags) override;
    void paintFrame(RenderMode_AdvancedPaintControl* paintControl) override;
    void paintLight(scenemanager::SceneView* view, void* light) override;

    void copySettingsToGlobals();
    void paintLightRect(CDeferredPaintInfo* record);
    void adaptRenderScale();
    // The window depth (0..1) the light pass's projection gives an eye-space
    // depth; NaN behind the eye.
    float windowDepthOf(float eyeDepth) const;
    // The HDR chain's image of the frame; the input when the chain is not
    // active; null when the chain drew it onto the canvas (nothing left to
    // present).
    virtual CQelBitmap* postProcess(CQelBitmap* input);
    CHDRChain* getHDRChain() const { return m_hdrChain.get(); }

    void setScenePort(IDeferredScenePort* port) { m_port = port; }
    // Null: none (the default; a marker costs one call per stage).
    void setStageMarker(std::function<void(EDeferredStage)> marker) { m_stageMarker = std::move(marker); }
    // The frame's cuts of work whose result nobody sees (on by default):
    // clears of the targets' view only (the padding keeps its first clear),
    // the HDR stages' targets cleared once, the light targets' clear left
    // to a first global light that writes every pixel the shading reads
    // (with the HDR chain on the single-buffer path), the lights kept off surfaces
    // beyond their reach and off the background (depth test against the
    // far side of the reach when the near side is at the near plane), and
    // the G-buffer and light targets sampled with the nearest texel where
    // they are read at texel centres, the shading drawn without the fog
    // where the fog cannot reach, and, where the shading draws into a
    // colour target over the G-buffer's depth, the sky painted only where no
    // surface stands, the opaque scene shaded only at the depth the G-buffer
    // kept (equal, not written), and the second buffer of the two-buffer
    // path begun as a copy of the first. Off, the frame does all of that work;
    // either way it gives the same pixels.
    void setFrameCuts(bool on) { m_frameCuts = on; }
    bool getFrameCuts() const { return m_frameCuts; }
    // The composed shading (on by default): the opaque materials whose
    // shading is their texel and vertex colour under the diffuse light and
    // the fog (the terrain, the far meshes, the plants) write that colour in
    // the G-buffer, and one screen-wide draw (CDeferredComposition) shades
    // them, instead of the shading pass drawing their geometry again. It
    // takes frames with the HDR chain's targets and the frame's cuts (the
    // shading then draws over the G-buffer's depth); off, or in any other
    // frame, the shading pass draws every material. The pixels are those of
    // the shading pass, to the 8 bits the material colour is kept in.
    void setComposedShading(bool on) { m_composedShading = on; }
    bool getComposedShading() const { return m_composedShading; }
    // Whether the last frame shaded the composed materials by the composition.
    bool lastFrameComposed() const { return m_composedFrame; }
    // The sun composing (on by default): in a composed frame whose light pass
    // draws one light, the sun, and whose sky is painted behind what is drawn,
    // the sun's screen-wide draw writes the composed shading into the frame's
    // colour target beside its two light results (a third draw buffer), and
    // the composition's own screen-wide draw is left out: both cover the same
    // pixels, and with the sun alone the diffuse target holds what the
    // composition would read. The colour target is then taken and cleared
    // before the light pass. Off, or with any other light in the pass, the
    // composition draws after the sky as before. The pixels are the same to
    // the half float the diffuse light is kept in.
    void setSunComposition(bool on) { m_sunComposition = on; }
    bool getSunComposition() const { return m_sunComposition; }
    // Whether the last frame's composed shading was written by the sun's draw.
    bool lastFrameComposedBySun() const { return m_sunComposed; }
    // Not owned; null: sun colour (1, 1, 1, 1) and ambient (0.2, 0.2, 0.2, 1).
    void setSunSource(IDeferredSunSource* sun) { m_sun = sun; }
    IDeferredSunSource* getSunSource() const { return m_sun; }
    IDeferredScenePort* getScenePort() const { return m_port; }
    // False once the targets could not be built complete (or without a canvas).
    bool isUsable() const { return m_usable; }

    // The normal-map mode of a shading setting (1..17 from the table, else 0).
    static int32_t normalMapModeOfShading(int32_t shading);
    // A shadow size: a power of two from 16 to min(4096, maxTextureSize)
    // (4096 when the maximum is not positive).
    static int32_t clampShadowSize(int32_t size, int32_t maxTextureSize);

    // --- what tests and the frame read
    int32_t getFrameCounter() const { return m_frameCounter; }
    bool isCollecting() const { return m_collecting; }
    scenemanager::Shader* getTableShader(int row, int level) const;
    int getTableColumns() const { return m_tableColumns; }
    scenemanager::Shader* getLightShader() const { return m_lightShader.get(); }
    CDeferredLightSystem* getLightSystem() const { return m_lightSystem.get(); }
    CEnvMapCubeMapSurface* getEnvironmentMap() const { return m_environmentMap.get(); }
    int getQueuedSurfaceCount() const { return static_cast<int>(m_surfacesToRender.size()); }
    // Surfaces drawn by the last frame.
    int getSurfacesDrawnLastFrame() const { return m_surfacesDrawn; }
    // Whether the last light pass left its targets' clear to a global
    // light that replaced what they held (one of the frame's cuts).
    bool lastLightPassReplacedClear() const { return m_lightClearReplaced; }
    // Whether the last frame took the two-buffer path.
    bool lastFrameUsedTwoBuffers() const { return m_lastTwoBuffers; }
    // Pixel size the targets were made for.
    int getTargetWidth() const { return m_targetWidth; }
    int getTargetHeight() const { return m_targetHeight; }
    const float* getProjection() const { return m_projection; }
    const float* getLightQuad() const { return m_lightQuad.data(); }

    // The surface updates of one frame: draws at most six of the queued
    // surfaces, nearest in priority first, empties the queue and answers how
    // many were drawn. Public for the tests of the limit.
    int updateSurfaces(RenderMode_AdvancedPaintControl* paintControl);
    // Queue a surface for the next surface update.
    void queueSurface(CBaseDrawAbleSurface* surface);
    void clearQueuedSurfaces() { m_surfacesToRender.clear(); }

protected:
    // Building the targets; virtual so that a test can stand in for the GPU.
    virtual bool createTargets();
    // Draws one surface with its view; false when its mode draws nothing.
    virtual bool drawSurface(CBaseDrawAbleSurface* surface, RenderMode_AdvancedPaintControl* paintControl);

private:
    scenemanager::PixelMaterial* makeSurfaceMaterial(int kind, const SVoxelMaterialDesc& desc);
    // Steps 6 and 7 of a surface material.
    scenemanager::PixelMaterial* finishMaterial(AdvancedShader_Material* shaderMaterial, CMaterial* engineMaterial);
    scenemanager::PixelMaterial* makeEngineAdvanced(CMaterial* material, int32_t skinningBones);
    void buildLightShader(scenemanager::IntLight* light);
    void lightPass();
    // The sun's draw when it also writes the composed shading into
    // m_sunCompositionTarget; false when it drew nothing that way.
    bool drawComposingSun(bool replaces);
    // The light targets' clear when it still waits for the first light.
    void clearPendingLightTargets();
    void waterPass();
    // The background and the opaque scene's shading; overGBufferDepth: the
    // bound target holds the G-buffer's depth.
    void shadeOpaque(RenderMode_AdvancedPaintControl* paintControl, bool overGBufferDepth);
    // The composed index of the opaque row's interfaces: on, or none.
    void setComposing(bool on);
    // Draws the target onto the canvas (or into the bound target), row for row.
    void present(CQelBitmap* bitmap);
    bool ensureTargets();
    // Builds (or re-builds) the HDR chain over the current global data.
    void buildHDRChain();
    // Writes the target into the canvas's frame log when one is set.
    void logTarget(const char16_t* name, int width, int height);
    int maxTextureSize() const;

    void mark(EDeferredStage stage)
    {
        if (m_stageMarker)
            m_stageMarker(stage);
    }

    std::function<void(EDeferredStage)> m_stageMarker;
    int32_t m_frameCounter = 0;
    bool m_collecting = false;
    int32_t m_lastFlags = 0;
    int32_t m_lastIndex = 0;
    // aspect, field of view, focal factor, near, far
    float m_projection[5] = {1.0f, 60.0f, 1.0f, 1.0f, 32.0f};
    // The light pass's projection matrix, for the far sides of the lights.
    CMatrix m_lightProjection;
    bool m_frameCuts = true;
    bool m_composedShading = true;
    bool m_composedFrame = false;
    bool m_sunComposition = true;
    bool m_sunComposed = false;
    // Set around the frame's first light pass when the sun may compose: the
    // frame's first colour target (cleared), and whether the fog reaches.
    CQelBitmap* m_sunCompositionTarget = nullptr;
    bool m_sunCompositionFog = false;
    // The light system holds the sun alone (decided before it paints).
    bool m_sunComposesThisPass = false;
    // The light shader's interface of the light pass.
    qel_refptr<AdvancedShader_Shader> m_lightInterface;
    // The light pass of the frame may leave the clear of its targets to the
    // first light; the clear still waits.
    bool m_lightClearMayWait = false;
    bool m_lightClearPending = false;
    bool m_lightClearReplaced = false;
    qel_refptr<CQelBitmap> m_waterNormalMap;
    qel_refptr<CEnvMapCubeMapSurface> m_environmentMap;
    qel_refptr<CQelBitmap> m_environmentBitmap;
    std::vector<float> m_lightQuad;
    std::vector<qel_refptr<scenemanager::Shader>> m_shaderTable; // row-major, 3 rows
    // The shading pass's interfaces of the table.
    std::vector<qel_refptr<AdvancedShader_Shader>> m_shadingInterfaces;
    // The G-buffer and shading interfaces of the opaque row, which compose.
    std::vector<qel_refptr<AdvancedShader_Shader>> m_composingInterfaces;
    int m_tableColumns = 0;
    std::vector<qel_refptr<CBaseDrawAbleSurface>> m_surfacesToRender;
    qel_refptr<scenemanager::Shader> m_lightShader;
    qel_refptr<CQelVertexDescription> m_positionDescription;
    qel_refptr<CDeferredLightSystem> m_lightSystem;
    qel_refptr<DeferredRenderMode_PaintCallback> m_paintCallback;
    qel_refptr<DeferredPaintCustomFinalizer> m_finalizer;
    qel_refptr<scenemanager::Shader> m_textureShader;
    std::unique_ptr<CHDRChain> m_hdrChain;
    bool m_hdrActive = false;

    IDeferredScenePort* m_port = nullptr;
    IDeferredSunSource* m_sun = nullptr;
    bool m_usable = false;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    int m_surfacesDrawn = 0;
    bool m_lastTwoBuffers = false;
};

// The game layer's choice after the deferred mode was attached: the
// multitexture mode when the deferred mode could not build its targets.
RenderModeKind chooseAttachedRenderMode(RenderModeKind chosen, const DeferredRenderMode* attached);
