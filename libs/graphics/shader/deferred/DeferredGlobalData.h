// CDeferredGlobalData: the one process-wide object that the deferred renderer
// and its shader modules share: the deferred settings, the G-buffer switches,
// the G-buffer and light targets with their frame buffers, the matrices and
// per-frame values the properties upload, the six shader generators, and a
// pool of temporary render-target bitmaps for the post-processing chain.
//
// Targets have power-of-two sizes; passes draw into the top-left width x
// height corner. The begin/end bindings set and restore OpenGL's viewport
// directly (pushed and popped); the canvas's viewport record keeps describing
// the window, so the canvas's getViewport does not describe the target while
// one is bound, and is the same before and after a binding.
//
// Main thread only (the thread that owns the OpenGL context); unguarded.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "shader/compose/DeferredShaderGenerators.h"
#include "shader/deferred/Composition.h"
#include "shader/deferred/ShadowJitter.h"

class CFrameBufferObject;
class CQelBitmap;
class CQelCanvas;
class CRenderBufferObject;

// The bitmaps of one pool key, in creation order.
class CDeferredBufferCollection : public ReferenceQelOB {
public:
    std::vector<qel_refptr<CQelBitmap>> bitmaps;
};

class CDeferredGlobalData : public ReferenceQelOB {
public:
    using BitmapSet = std::set<CQelBitmap*>;

    // The singleton, made on first use; no reference is added.
    static CDeferredGlobalData* getInstance();
    // Releases the targets and frame buffers, then destroys the singleton
    // (the next getInstance builds a fresh one). Needs a live GL canvas,
    // since it deletes OpenGL objects.
    static void shutdown();
    // Whether the singleton exists now.
    static bool hasInstance();

    // Creates sizes, targets and frame buffers once (later calls change
    // nothing, even with another canvas) and reports whether the G-buffer
    // is complete: false when it stays incomplete after the retry without
    // stencil (the render mode then falls back), or without a canvas.
    bool createTargets(CQelCanvas* canvas);
    bool areTargetsComplete() const { return targetsComplete; }

    // Bindings: each begin pushes OpenGL's viewport, sets it to the
    // canvas's current pixel size and selects the draw buffers; each end
    // binds the default frame buffer, selects the back buffer and pops the
    // viewport. A begin does nothing (false) without complete targets.
    bool beginGBuffer();
    void endGBuffer();
    bool beginLightTargets();
    void endLightTargets();
    bool beginColourTarget(CQelBitmap* bitmap);
    void endColourTarget();
    bool beginDepthTextureTarget(CQelBitmap* bitmap);
    void endDepthTextureTarget();
    // Copies the padded rectangle of the current read buffer's depth into
    // depthTexture (the texture unit's binding is left as it was).
    void copyDepthToTexture();
    // Copies the view's pixels of the bound colour target into the same
    // texels of bitmap (of the bound target's size and format); false when
    // no colour target is bound or bitmap is not a GL texture.
    bool copyViewInto(CQelBitmap* bitmap);
    // Clears the bound target (colour, and depth when asked) with the current
    // clear values. Only the view is drawn into, so the padding beyond it is
    // cleared with the view the first time a target is cleared with these
    // values and keeps them; later clears with the same values cover the view
    // alone. Every texel ends as a clear of the whole target leaves it.
    void clearView(bool colour, bool depth);
    // The G-buffer's clear before its geometry (the G-buffer bound): the
    // depth and the position target as clearView(true, true). Behind the
    // geometry only the position target is read later (the depth of field,
    // the focus and the water take "no geometry" from its clear value); the
    // normal target is read by the lights alone, and whatever a light adds
    // behind the geometry no pass reads (the shading is kept off the
    // background by the depth). So with view-only clears, once the normal
    // target's padding holds the clear colour, the normal target keeps
    // what the last frame left in the view.
    void clearGBufferView();
    // Off: clearView clears the whole target every time (for comparing).
    bool viewOnlyClears = true;
    // Whether a material drawn into the G-buffer since the frame's start
    // lights its back side (a stored type above 0.01: the light programs'
    // back-side term, which no attenuation limits to a light's reach).
    bool backSideLitInGBuffer = false;
    // The window depth range of what is drawn into the light targets
    // (glDepthRange; endLightTargets gives back the one before).
    void setLightDepthRange(float nearValue, float farValue);

    // A pool bitmap of the key (size, float) that is neither in use nor in
    // excluded, created when there is none. Not marked as in use.
    CQelBitmap* getTempBuffer(const BitmapSet* excluded, int width, int height, bool wantFloat);
    // The padded size, float only with HDR on.
    CQelBitmap* getTempBuffer(const BitmapSet* excluded, bool wantFloat);
    void markInUse(CQelBitmap* bitmap) { buffersInUse.insert(bitmap); }
    void releaseBuffer(CQelBitmap* bitmap) { buffersInUse.erase(bitmap); }
    int getCollectionCount() const { return static_cast<int>(collections.size()); }

    // Sets viewMatrix and derives the three others.
    void setViewMatrix(const CMatrix& view);
    double getTime() const { return time; }
    float getScreenScaleX() const { return paddedWidth > 0 ? float(width) / float(paddedWidth) : 1.0f; }
    float getScreenScaleY() const { return paddedHeight > 0 ? float(height) / float(paddedHeight) : 1.0f; }

    // --- flags
    uint8_t initialised = 0;
    uint8_t hdrActive = 0;
    uint8_t gbufferBound = 0;
    uint8_t colourTargetBound = 0;
    uint8_t depthTextureTargetBound = 0;
    uint8_t lightTargetsBound = 0;

    // --- deferred settings
    int32_t shadowQuality = 3;
    int32_t shadowMapMaxSize = 128;
    int32_t skyShadowMapSize = 512;
    uint8_t deferredAlphaBlending = 0;

    // --- switches
    uint8_t floatNormals = 0;
    uint8_t hasStencil = 1;
    uint8_t backTransformAlways = 1;

    // --- render targets
    qel_refptr<CQelBitmap> depthTexture;
    qel_refptr<CQelBitmap> positionTarget;
    qel_refptr<CQelBitmap> normalTarget;
    qel_refptr<CQelBitmap> diffuseLightTarget;
    qel_refptr<CQelBitmap> specularLightTarget;
    // The composed materials' colour before the light (RGBA 8-bit), the
    // G-buffer's third target; null when the G-buffer is not complete with it.
    qel_refptr<CQelBitmap> materialColourTarget;
    qel_refptr<CQelBitmap> lastBuffer;
    qel_refptr<CFrameBufferObject> gbufferFBO;
    qel_refptr<CFrameBufferObject> lightFBO;
    qel_refptr<CFrameBufferObject> colourFBO;
    qel_refptr<CFrameBufferObject> depthTextureFBO;
    qel_refptr<CRenderBufferObject> depthStencilBuffer;
    // The jitter of the soft cube shadows (shadow qualities 2 and 3), drawn
    // for the light pass's view when a light pass first needs it.
    CShadowJitterTable shadowJitter;

    // --- sizes
    CQelCanvas* canvas = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t paddedWidth = 0;
    int32_t paddedHeight = 0;

    // --- matrices (identity until the first G-buffer pass)
    CMatrix viewMatrix;
    CMatrix viewTranslation;
    CMatrix inverseViewTranslation;
    CMatrix inverseView;

    // --- per-frame values
    CVector3 cameraPosition{0.0f, 0.0f, 0.0f};
    float sunShadowDistance = 64.0f;
    float shadowMaxDistance = 0.0f;
    CVector3 shadowLightPosition{0.0f, 0.0f, 0.0f};
    double time = 0.0;
    CVector4 sunColour{1.0f, 1.0f, 1.0f, 1.0f};
    float renderScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    // --- generators, in construction order
    CDeferredNormalShaderGenerator gbufferGenerator;
    CDeferredShadingShaderGenerator shadingGenerator;
    CDeferredLightShaderGenerator lightGenerator;
    CDepthShaderGenerator depthGenerator;
    CDepthColorCodedShaderGenerator depthColorCodedGenerator;
    CDeferredFinalStageShaderGenerator finalStageGenerator;
    // The shading programs without the fog, for draws the fog cannot reach
    // (AdvancedShader_Shader chooses them).
    CDeferredShadingShaderGenerator fogFreeShadingGenerator;
    // The G-buffer programs that also write the material colour, for the
    // materials the composition shades (CDeferredComposition).
    CDeferredNormalShaderGenerator composedGBufferGenerator;
    // The light programs that also write the composed shading (the light
    // pass's one light doing the composition's work), without and with the fog.
    CDeferredLightShaderGenerator composedLightGenerator;
    CDeferredLightShaderGenerator composedFogLightGenerator;
    CDeferredComposition composition;

private:
    CDeferredGlobalData();
    ~CDeferredGlobalData() override;

    // A GPU-only bitmap of the canvas with clamp-to-edge, linear filtering.
    qel_refptr<CQelBitmap> makeTarget(int w, int h, int32_t format);
    void attachGBuffer();
    bool beginTarget(CFrameBufferObject* fbo, std::initializer_list<int> drawBuffers);
    void endTarget();

    using PoolKey = std::tuple<int32_t, int32_t, int32_t>;
    std::vector<CDeferredBufferCollection*> collections;
    std::map<PoolKey, CDeferredBufferCollection*> collectionsByKey;
    BitmapSet buffersInUse;
    bool targetsComplete = false;
    // The bitmap bound by beginColourTarget or beginDepthTextureTarget.
    CQelBitmap* boundBitmap = nullptr;
    // Targets whose padding holds a clear: the colour (or depth) it holds.
    std::vector<std::pair<qel_refptr<CQelBitmap>, CVector4>> clearedColours;
    std::vector<std::pair<const void*, float>> clearedDepths;
};
