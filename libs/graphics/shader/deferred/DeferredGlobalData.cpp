/*
 * Keeps the single set of off-screen buffers that deferred rendering draws into, plus the shader
 * generators, a pool of spare bitmaps and the view matrices. The object is made on first use, but
 * nothing can be drawn into until createTargets has succeeded with a canvas. Drawing then runs in
 * begin/end pairs: a begin method binds a frame buffer and raises a flag, and its end method
 * undoes both. Those flags also tell the clear and copy methods which buffers they are working on.
 * The G-buffer, light and colour frame buffers share one depth buffer, so depth laid down in the
 * first is there for the other two.
 */
#include "shader/deferred/DeferredGlobalData.h"

#include <algorithm>

#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "core/Log.h"
#include "core/Report.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/texture/GLBitmap.h"
#include "gl/texture/GLTextureFormat.h"
#include "shader/compose/ComposeProperty.h"

namespace {

// Returns a reference to the pointer, so getInstance and shutdown can assign through it. It is
// null before the first getInstance and again after shutdown.
CDeferredGlobalData*& instance()
{
    static CDeferredGlobalData* data = nullptr;
    return data;
}

void checkThread()
{
#ifndef NDEBUG
    QEL_ASSERT(isMainThread(), u"the deferred global data is used on the OpenGL thread only");
#endif
}

const int32_t kRGBA32F = TBitmapFormat{2, 32, 32, true}.pack();
const int32_t kRGBA16F = TBitmapFormat{2, 16, 16, true}.pack();
const int32_t kDepth24 = TBitmapFormat{3, 24, 0, false}.pack();
const int32_t kDepth24Stencil8 = TBitmapFormat{5, 24, 0, false}.pack();
constexpr int32_t kRGBA8 = 3;

} // namespace

// Creates the object on demand, so a call after shutdown starts a fresh one that needs
// createTargets again. Use hasInstance to ask without creating.
CDeferredGlobalData* CDeferredGlobalData::getInstance()
{
    checkThread();
    if (!instance())
        instance() = new CDeferredGlobalData();
    return instance();
}

bool CDeferredGlobalData::hasInstance() { return instance() != nullptr; }

// Does nothing when no instance exists. Otherwise it drops the GL resources while a context can
// still delete them, which is why a live canvas is asserted first.
void CDeferredGlobalData::shutdown()
{
    checkThread();
    CDeferredGlobalData* d = instance();
    if (!d)
        return;
    QEL_ASSERT(CGLCanvas::getLiveCanvasCount() > 0, u"the deferred targets are released while a GL canvas lives");
    // A pass may still be open here; its frame buffer is unbound before the objects behind it go
    // away.
    if (d->gbufferBound || d->lightTargetsBound || d->colourTargetBound || d->depthTextureTargetBound)
        CFrameBufferObject::unbind();
    d->depthStencilBuffer = nullptr;
    d->positionTarget = nullptr;
    d->normalTarget = nullptr;
    d->diffuseLightTarget = nullptr;
    d->specularLightTarget = nullptr;
    d->materialColourTarget = nullptr;
    d->composition.release();
    d->gbufferFBO = nullptr;
    d->lightFBO = nullptr;
    d->colourFBO = nullptr;
    d->shadowJitter.release();
    d->initialised = 0;
    // Cleared before the delete, so hasInstance already answers false while the destructor runs.
    instance() = nullptr;
    delete d;
}

CDeferredGlobalData::CDeferredGlobalData()
{
    gbufferGenerator.generator = new CDeferredNormalGenerator();
    shadingGenerator.generator = new CDeferredShadingGenerator();
    lightGenerator.generator = new CDeferredLightGenerator();
    depthGenerator.generator = new CDepthGenerator();
    depthColorCodedGenerator.generator = new CDepthColorCodedGenerator();
    finalStageGenerator.generator = new CDeferredFinalStageGenerator();
    // These four reuse policies from above with other constructor arguments. They need generators
    // of their own because the key does not always carry the argument: a light of type 2 with
    // shadowKind 1 has key 2 | 1 << 4 = 18 whatever the composition, so a shared cache would hand
    // back the wrong program.
    fogFreeShadingGenerator.generator = new CDeferredShadingGenerator(false);
    composedGBufferGenerator.generator = new CDeferredNormalGenerator(true);
    composedLightGenerator.generator = new CDeferredLightGenerator(1);
    composedFogLightGenerator.generator = new CDeferredLightGenerator(2);

    static const std::pair<int32_t, const char*> kNames[] = {
        {0, "qel_defaultvertexproperties"},   {1, "qel_deferreddiffusetexture"},
        {2, "qel_deferredspeculartexture"},   {16, "qel_lastbuffertexture"},
        {3, "qel_deferredpositiontexture"},   {4, "qel_deferrednormaltexture"},
        {5, "qel_deferredscreenuv"},          {6, "qel_material_diffuse"},
        {7, "qel_material_bumpmap"},          {8, "qel_material_heightmap"},
        {27, "qel_material_normal"},          {9, "qel_material_specular"},
        {10, "qel_deferredproperties"},       {11, "qel_lightingproperties"},
        {17, "qel_time"},                     {18, "qel_material_refraction"},
        {21, "qel_material_waterdepth"},      {22, "qel_material_waterreflection"},
        {32, "qel_deferredmaterialcolourtexture"},
    };
    for (const auto& [type, name] : kNames)
        registerPropertyTypeName(type, name);
}

// The map holds plain pointers to the collections, so it is simply emptied; the decRef calls give
// back the references that getTempBuffer took.
CDeferredGlobalData::~CDeferredGlobalData()
{
    buffersInUse.clear();
    collectionsByKey.clear();
    for (CDeferredBufferCollection* c : collections)
        c->decRef();
    collections.clear();
    // The generators go in reverse order with the members; the targets and
    // frame buffers after them.
}

// Returns null when there is no canvas yet or the canvas makes no bitmap, so callers have to check
// or accept a null target.
qel_refptr<CQelBitmap> CDeferredGlobalData::makeTarget(int w, int h, int32_t format)
{
    qel_refptr<CQelBitmap> b(canvas ? canvas->createBitmap() : nullptr);
    if (!b)
        return nullptr;
    b->setWrapS(3);
    b->setWrapT(3);
    b->setMagFilter(1);
    b->setMinFilter(1);
    b->setSize(w, h, format);
    return b;
}

// Attaches the whole set again from the current members, so createTargets can swap the depth
// buffer or drop the colour target and just call it once more. The G-buffer frame buffer must be
// bound, and hasStencil must already match the format of depthStencilBuffer, since it picks the
// attachment point.
void CDeferredGlobalData::attachGBuffer()
{
    if (hasStencil) {
        gbufferFBO->attachRenderBuffer(CFrameBufferObject::kDepthStencil, depthStencilBuffer);
    } else {
        // The combined point may still hold the buffer with stencil.
        gbufferFBO->attachRenderBuffer(CFrameBufferObject::kDepthStencil, nullptr);
        gbufferFBO->attachRenderBuffer(CFrameBufferObject::kDepth, depthStencilBuffer);
    }
    gbufferFBO->attachTexture(0, 0, positionTarget);
    gbufferFBO->attachTexture(1, 0, normalTarget);
    gbufferFBO->attachTexture(2, 0, materialColourTarget);
}

// Runs once per instance: later calls return the first result and ignore their canvas, even one of
// another size. A null canvas does not count as a run, so a later call can still succeed. An
// incomplete G-buffer does count and is not tried again.
bool CDeferredGlobalData::createTargets(CQelCanvas* newCanvas)
{
    checkThread();
    if (initialised)
        return targetsComplete;
    if (!newCanvas)
        return false;
    initialised = 1;
    canvas = newCanvas;
    width = canvas->getPixelWidth();
    height = canvas->getPixelHeight();
    shadowLightPosition = CVector3(0.0f, 0.0f, 0.0f);
    shadowMaxDistance = 16.0f;
    // Assumed at first, because attachGBuffer reads it; the first fallback below resets it.
    hasStencil = 1;
    paddedWidth = textureSize(width);
    paddedHeight = textureSize(height);

    depthStencilBuffer = new CRenderBufferObject(paddedWidth, paddedHeight, kDepth24Stencil8, 1);
    depthTexture = makeTarget(paddedWidth, paddedHeight, kDepth24);
    positionTarget = makeTarget(paddedWidth, paddedHeight, kRGBA32F);
    // floatNormals and hdrActive are read at this moment, so changing them later leaves the
    // existing targets in their old format.
    normalTarget = makeTarget(paddedWidth, paddedHeight, floatNormals ? kRGBA32F : kRGBA8);
    const int32_t lightFormat = hdrActive ? kRGBA16F : kRGBA8;
    diffuseLightTarget = makeTarget(paddedWidth, paddedHeight, lightFormat);
    specularLightTarget = makeTarget(paddedWidth, paddedHeight, lightFormat);
    // Read at texel centres only.
    materialColourTarget = makeTarget(paddedWidth, paddedHeight, kRGBA8);
    if (materialColourTarget) {
        materialColourTarget->setMagFilter(0);
        materialColourTarget->setMinFilter(0);
    }

    gbufferFBO = new CFrameBufferObject(paddedWidth, paddedHeight);
    gbufferFBO->bind();
    attachGBuffer();
    targetsComplete = CFrameBufferObject::checkStatus();
    // The fallbacks are cumulative. First the stencil is given up for a plain 24-bit depth buffer;
    // if that is still incomplete, the material colour target goes too, and the stencil stays off.
    // A driver that rejects only the third target therefore ends up without both.
    if (!targetsComplete && hasStencil) {
        hasStencil = 0;
        depthStencilBuffer = new CRenderBufferObject(paddedWidth, paddedHeight, kDepth24, 1);
        attachGBuffer();
        targetsComplete = CFrameBufferObject::checkStatus();
    }
    if (!targetsComplete && materialColourTarget) {
        // Without the third target every material is shaded over its geometry.
        materialColourTarget = nullptr;
        attachGBuffer();
        targetsComplete = CFrameBufferObject::checkStatus();
    }
    if (!targetsComplete)
        qelLogLine("CDeferredGlobalData: the G-buffer is incomplete; deferred rendering is not available");
    CFrameBufferObject::unbind();

    // Chosen after the fallbacks, since hasStencil may have changed; the point has to suit the
    // depth buffer that was finally kept.
    const int depthPoint = hasStencil ? CFrameBufferObject::kDepthStencil : CFrameBufferObject::kDepth;
    lightFBO = new CFrameBufferObject(paddedWidth, paddedHeight);
    lightFBO->bind();
    lightFBO->attachRenderBuffer(depthPoint, depthStencilBuffer);
    lightFBO->attachTexture(0, 0, diffuseLightTarget);
    lightFBO->attachTexture(1, 0, specularLightTarget);
    CFrameBufferObject::unbind();

    colourFBO = new CFrameBufferObject(paddedWidth, paddedHeight);
    colourFBO->bind();
    // No colour texture yet: beginColourTarget attaches the caller's bitmap for the length of one
    // pass.
    colourFBO->attachRenderBuffer(depthPoint, depthStencilBuffer);
    CFrameBufferObject::unbind();

    // Its depth goes to a texture instead of the shared depth buffer, so what is drawn here does
    // not disturb the G-buffer's depth.
    depthTextureFBO = new CFrameBufferObject(paddedWidth, paddedHeight);
    depthTextureFBO->bind();
    depthTextureFBO->attachTexture(CFrameBufferObject::kDepth, 0, depthTexture);
    CFrameBufferObject::unbind();
    return targetsComplete;
}

// On true the viewport state has been pushed and must be popped by exactly one endTarget; on false
// nothing was pushed or bound. The viewport is the canvas size, not the padded size, so drawing
// fills just the lower left part of the targets.
bool CDeferredGlobalData::beginTarget(CFrameBufferObject* fbo, std::initializer_list<int> drawBuffers)
{
    if (!targetsComplete || !fbo || !canvas)
        return false;
    ORB_GL(glPushAttrib)(GL_VIEWPORT_BIT);
    ORB_GL(glViewport)(0, 0, canvas->getPixelWidth(), canvas->getPixelHeight());
    fbo->bind();
    // Draw buffers belong to the bound frame buffer, so this has to follow bind.
    fbo->setDrawBuffers(drawBuffers);
    return true;
}

// The order matters: GL_BACK names a buffer of the window, so the frame buffer object must be
// unbound before it is selected for reading. The pop pairs with the push in beginTarget and brings
// back the old viewport.
void CDeferredGlobalData::endTarget()
{
    CFrameBufferObject::unbind();
    CFrameBufferObject::restoreDrawBuffer();
    ORB_GL(glReadBuffer)(GL_BACK);
    ORB_GL(glPopAttrib)();
}

bool CDeferredGlobalData::beginGBuffer()
{
    // The flag is tested first, so a second begin returns false without pushing state again. Only
    // draw buffers 0 and 1 are enabled; the material colour texture is attached at 2 but stays
    // unwritten until a caller enables it.
    if (gbufferBound || !beginTarget(gbufferFBO, {0, 1}))
        return false;
    gbufferBound = 1;
    return true;
}

void CDeferredGlobalData::endGBuffer()
{
    if (!gbufferBound)
        return;
    endTarget();
    gbufferBound = 0;
}

bool CDeferredGlobalData::beginLightTargets()
{
    if (lightTargetsBound || !beginTarget(lightFBO, {0, 1}))
        return false;
    lightTargetsBound = 1;
    return true;
}

void CDeferredGlobalData::endLightTargets()
{
    if (!lightTargetsBound)
        return;
    endTarget();
    lightTargetsBound = 0;
}

// The bitmap is remembered in boundBitmap so that clearView and copyViewInto know what is being
// drawn into. The depth texture target uses the same member, so the two passes must not overlap.
bool CDeferredGlobalData::beginColourTarget(CQelBitmap* bitmap)
{
    if (colourTargetBound || !beginTarget(colourFBO, {0}))
        return false;
    colourTargetBound = 1;
    boundBitmap = bitmap;
    colourFBO->attachTexture(0, 0, bitmap);
    return true;
}

void CDeferredGlobalData::endColourTarget()
{
    if (!colourTargetBound)
        return;
    colourTargetBound = 0;
    boundBitmap = nullptr;
    // Detached while the frame buffer is still bound, so the bitmap can be sampled or released
    // afterwards without remaining attached here.
    colourFBO->attachTexture(0, 0, nullptr);
    endTarget();
}

bool CDeferredGlobalData::beginDepthTextureTarget(CQelBitmap* bitmap)
{
    if (depthTextureTargetBound || !beginTarget(depthTextureFBO, {0}))
        return false;
    depthTextureTargetBound = 1;
    boundBitmap = bitmap;
    depthTextureFBO->attachTexture(0, 0, bitmap);
    return true;
}

void CDeferredGlobalData::endDepthTextureTarget()
{
    if (!depthTextureTargetBound)
        return;
    depthTextureTargetBound = 0;
    boundBitmap = nullptr;
    depthTextureFBO->attachTexture(0, 0, nullptr);
    endTarget();
}

// Clears the bound target, but touches the padding outside the canvas area only when it has to.
// The value last written across a whole buffer is remembered; while the clear value stays the
// same, the padding still holds it and a clear limited to the view is enough. For example, a first
// clear to (0, 0, 0, 0) covers everything, a second is limited to the view, and a change to (1, 1,
// 1, 1) covers everything again.
void CDeferredGlobalData::clearView(bool colour, bool depth)
{
    const GLbitfield mask = (colour ? GL_COLOR_BUFFER_BIT : 0u) | (depth ? GL_DEPTH_BUFFER_BIT : 0u);
    if (!mask)
        return;
    CQelBitmap* colours[2] = {nullptr, nullptr};
    const void* depthKey = nullptr;
    if (gbufferBound) {
        colours[0] = positionTarget.get();
        colours[1] = normalTarget.get();
        depthKey = depthStencilBuffer.get();
    } else if (lightTargetsBound) {
        colours[0] = diffuseLightTarget.get();
        colours[1] = specularLightTarget.get();
        depthKey = depthStencilBuffer.get();
    } else if (colourTargetBound) {
        colours[0] = boundBitmap;
        depthKey = depthStencilBuffer.get();
    } else if (depthTextureTargetBound) {
        colours[0] = boundBitmap;
        depthKey = depthTexture.get();
    }
    // Outside the targets, or under a scissor someone else set: as asked.
    if (!canvas || (!colours[0] && !depthKey) || ORB_GL(glIsEnabled)(GL_SCISSOR_TEST)) {
        ORB_GL(glClear)(mask);
        return;
    }
    GLfloat c[4] = {};
    GLfloat d = 1.0f;
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean depthMask = GL_TRUE;
    ORB_GL(glGetFloatv)(GL_COLOR_CLEAR_VALUE, c);
    ORB_GL(glGetFloatv)(GL_DEPTH_CLEAR_VALUE, &d);
    ORB_GL(glGetBooleanv)(GL_COLOR_WRITEMASK, colourMask);
    ORB_GL(glGetBooleanv)(GL_DEPTH_WRITEMASK, &depthMask);
    const CVector4 clearColour(c[0], c[1], c[2], c[3]);
    // The comparison is exact, and a bitmap without an entry counts as not holding the value, so
    // its first clear is a full one.
    const auto holds = [&](CQelBitmap* b) {
        for (const auto& [bitmap, value] : clearedColours)
            if (bitmap.get() == b)
                return value.x == clearColour.x && value.y == clearColour.y && value.z == clearColour.z &&
                       value.w == clearColour.w;
        return false;
    };
    // One buffer whose padding differs is enough to make the whole clear a full one, because a
    // single glClear serves colour and depth together.
    bool viewOnly = true;
    if (colour)
        for (CQelBitmap* b : colours)
            if (b && !holds(b))
                viewOnly = false;
    if (depth && depthKey &&
        std::find(clearedDepths.begin(), clearedDepths.end(), std::make_pair(depthKey, d)) == clearedDepths.end())
        viewOnly = false;
    if (!viewOnlyClears)
        viewOnly = false;
    if (viewOnly) {
        ORB_GL(glEnable)(GL_SCISSOR_TEST);
        ORB_GL(glScissor)(0, 0, canvas->getPixelWidth(), canvas->getPixelHeight());
        ORB_GL(glClear)(mask);
        // Switching the test off restores the earlier state, as the method has already returned if
        // it was on.
        ORB_GL(glDisable)(GL_SCISSOR_TEST);
        return;
    }
    ORB_GL(glClear)(mask);
    // glClear obeys the write masks, so a clear with a channel masked off does not fill the
    // padding with the clear colour and is not recorded. The depth mask is treated the same way
    // below.
    if (colour && colourMask[0] && colourMask[1] && colourMask[2] && colourMask[3])
        for (CQelBitmap* b : colours) {
            if (!b)
                continue;
            // An entry holds a reference to its bitmap, so another bitmap cannot turn up at the
            // same address and inherit the remembered colour.
            auto it = std::find_if(clearedColours.begin(), clearedColours.end(),
                                   [b](const auto& entry) { return entry.first.get() == b; });
            if (it == clearedColours.end())
                clearedColours.emplace_back(qel_refptr<CQelBitmap>(b), clearColour);
            else
                it->second = clearColour;
        }
    if (depth && depthKey && depthMask) {
        auto it = std::find_if(clearedDepths.begin(), clearedDepths.end(),
                               [depthKey](const auto& entry) { return entry.first == depthKey; });
        if (it == clearedDepths.end())
            clearedDepths.emplace_back(depthKey, d);
        else
            it->second = d;
    }
}

// A cheaper G-buffer clear that skips the normal target and leaves its old contents inside the
// view. Position and depth are still cleared. It falls back to the ordinary clear outside the
// G-buffer pass, with viewOnlyClears off, or while the normal target's padding holds another
// colour.
void CDeferredGlobalData::clearGBufferView()
{
    if (!gbufferBound || !viewOnlyClears) {
        clearView(true, true);
        return;
    }
    GLfloat c[4] = {};
    ORB_GL(glGetFloatv)(GL_COLOR_CLEAR_VALUE, c);
    const auto it = std::find_if(clearedColours.begin(), clearedColours.end(),
                                 [this](const auto& entry) { return entry.first.get() == normalTarget.get(); });
    // Until the normal target's padding holds this clear, it is cleared too.
    if (it == clearedColours.end() || it->second.x != c[0] || it->second.y != c[1] || it->second.z != c[2] ||
        it->second.w != c[3]) {
        clearView(true, true);
        return;
    }
    // The caller may have enabled the third target, so the current selection is read back and
    // restored afterwards.
    GLint drawBuffers[3] = {GL_NONE, GL_NONE, GL_NONE};
    for (int i = 0; i < 3; ++i)
        ORB_GL(glGetIntegerv)(GL_DRAW_BUFFER0_ARB + i, &drawBuffers[i]);
    gbufferFBO->setDrawBuffers({0});
    // clearView still counts the normal target among its buffers. Should it do a full clear, it
    // records the clear colour for that target too, which stays true because the test above found
    // that same colour there.
    clearView(true, true);
    const GLenum restored[3] = {GLenum(drawBuffers[0]), GLenum(drawBuffers[1]), GLenum(drawBuffers[2])};
    ORB_GL(glDrawBuffersARB)(3, restored);
    ORB_GL(glReadBuffer)(restored[0]);
}

// Ignored outside the light pass. The depth range is part of the state saved with GL_VIEWPORT_BIT,
// so endLightTargets puts the old range back.
void CDeferredGlobalData::setLightDepthRange(float nearValue, float farValue)
{
    if (lightTargetsBound)
        ORB_GL(glDepthRange)(nearValue, farValue);
}

// Reads the depth of whichever frame buffer is bound, so call it while the one whose depth is
// wanted is still bound. Nothing happens if the texture was not created. The caller's 2D texture
// binding is kept.
void CDeferredGlobalData::copyDepthToTexture()
{
    CGLBitmap* depth = dynamic_cast<CGLBitmap*>(depthTexture.get());
    if (!depth)
        return;
    GLint previous = 0;
    ORB_GL(glGetIntegerv)(GL_TEXTURE_BINDING_2D, &previous);
    depth->bind();
    ORB_GL(glCopyTexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, 0, 0, paddedWidth, paddedHeight);
    ORB_GL(glBindTexture)(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

// Copies the viewport rectangle to the same position in the other bitmap, so both line up: with a
// viewport of 0, 0, 800, 600 the texels 0 to 799 by 0 to 599 are replaced. It needs an open colour
// target, and refuses the bitmap being drawn into, since a texture cannot be the source and
// destination of one copy.
bool CDeferredGlobalData::copyViewInto(CQelBitmap* bitmap)
{
    CGLBitmap* target = dynamic_cast<CGLBitmap*>(bitmap);
    if (!target || !colourTargetBound || bitmap == boundBitmap)
        return false;
    GLint view[4] = {};
    ORB_GL(glGetIntegerv)(GL_VIEWPORT, view);
    GLint previous = 0;
    ORB_GL(glGetIntegerv)(GL_TEXTURE_BINDING_2D, &previous);
    target->bind();
    ORB_GL(glCopyTexSubImage2D)(GL_TEXTURE_2D, 0, view[0], view[1], view[0], view[1], view[2], view[3]);
    ORB_GL(glBindTexture)(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return true;
}

// Finds a pooled bitmap that is neither in use nor in the excluded set, and adds a new one if
// there is none. The result is not marked as in use: until the caller enters it in buffersInUse,
// the next call may return it again. The pool keeps ownership; null means that no bitmap could be
// made.
CQelBitmap* CDeferredGlobalData::getTempBuffer(const BitmapSet* excluded, int w, int h, bool wantFloat)
{
    checkThread();
    const PoolKey key(w, h, wantFloat ? 1 : 0);
    // A new key inserts a null pointer, which the test below takes as the sign to build the
    // collection.
    CDeferredBufferCollection*& collection = collectionsByKey[key];
    if (!collection) {
        collection = new CDeferredBufferCollection();
        collection->incRef();
        collections.push_back(collection);
    }
    for (const qel_refptr<CQelBitmap>& b : collection->bitmaps) {
        if (excluded && excluded->count(b.get()))
            continue;
        if (!buffersInUse.count(b.get()))
            return b.get();
    }
    qel_refptr<CQelBitmap> made = makeTarget(textureSize(w), textureSize(h), hdrActive && wantFloat ? kRGBA16F : kRGBA8);
    if (!made)
        return nullptr;
    collection->bitmaps.push_back(made);
    return made.get();
}

// Takes the padded screen size. Without HDR a float request becomes an ordinary one here, so both
// share the same 8-bit buffers.
CQelBitmap* CDeferredGlobalData::getTempBuffer(const BitmapSet* excluded, bool wantFloat)
{
    return getTempBuffer(excluded, paddedWidth, paddedHeight, hdrActive && wantFloat);
}

// Sets the four matrices together so that they stay consistent. Removing the position from the
// inverse leaves its rotation, which cancels that of the view, so viewTranslation is a pure shift.
// An unrotated view with position (0, 0, -5) gives a shift by (0, 0, -5), and
// inverseViewTranslation one by (0, 0, 5).
void CDeferredGlobalData::setViewMatrix(const CMatrix& view)
{
    viewMatrix = view;
    inverseView = view.getInverse();
    CMatrix rotationOnly = inverseView;
    rotationOnly.setPosition(CVector3(0.0f, 0.0f, 0.0f));
    viewTranslation = CMatrix(rotationOnly, viewMatrix);
    inverseViewTranslation = viewTranslation.getInverse();
}
