/*
 * Keeps the canvas's wanted state in m_state and sends it to OpenGL, mostly only where a value
 * changes. Modes 0 and 1 are the 3D modes, which loadState replays from m_state; modes 3 and 4
 * draw a vertex batch in logical units or pixels. leaveState must run before loadState, since it
 * saves the matrices and resets OpenGL to plain settings. Bits in m_appliedState tell which
 * material, light and fog data OpenGL has. The two array states do so for vertex arrays: 0 unsent,
 * 1 client memory, 2 buffer. Draws end in noteDrawn.
 */
#include "gl/GLCanvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "bitmap/QelBitmap.h"
#include "core/Log.h"
#include "core/Numeric.h"
#include "core/Report.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasShared.h"
#include "gl/GLDriverStrings.h"
#include "gl/PaintControl.h"
#include "gl/VBOBuffer.h"
#include "gl/texture/GLBitmap.h"
#include "gl/texture/GLTextureFormat.h"
#include "software/BinBitmap.h"
#include "vertex/VertexDescription.h"

#include <GL/glu.h>

// Shared by the canvas's source files; defined with the texture stages.
namespace {

using glcanvas::textureTargetOfKind;

// These four are shared by all canvases of the process, and no lock guards them.
bool g_glewInitialised = false;
CGLCanvas* g_sharedCanvas = nullptr;
int g_liveCanvases = 0;
CGLCanvas::LastCanvasHook g_lastCanvas = nullptr;

// An exact match of one space-separated word of the extension list.
bool hasExtensionWord(const char* list, const char* name)
{
    // An empty name must be refused: it would equal the zero-length word that the loop finds after
    // a trailing space.
    if (!list || !name || !*name)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; *p;) {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end && *end != ' ')
            ++end;
        // Comparing the length too keeps "GL_EXT_texture" (14 characters) from matching
        // "GL_EXT_texture3D" (16).
        if (static_cast<size_t>(end - p) == n && std::memcmp(p, name, n) == 0)
            return true;
        p = end;
    }
    return false;
}

// Code 0, triangles, is the one flushBatch uses. A code outside 0..5 leaves out untouched, and the
// draw calls then return without drawing.
bool primitiveOf(int code, GLenum& out)
{
    static const GLenum table[6] = {GL_TRIANGLES, GL_POLYGON, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS,
                                    GL_QUAD_STRIP};
    if (code < 0 || code > 5)
        return false;
    out = table[code];
    return true;
}

// The size is in bytes and turns a first index into an offset: with code 1, index 10 starts at
// byte 20.
bool indexTypeOf(int code, GLenum& type, int& size)
{
    switch (code) {
    case 0: type = GL_UNSIGNED_BYTE; size = 1; return true;
    case 1: type = GL_UNSIGNED_SHORT; size = 2; return true;
    case 2: type = GL_UNSIGNED_INT; size = 4; return true;
    default: return false;
    }
}

// Component type codes of the array records; 0 for codes without a type.
GLenum arrayTypeOf(int code)
{
    switch (code) {
    case 0: return GL_FLOAT;
    case 1: case 4: return GL_UNSIGNED_BYTE;
    case 2: case 7: return GL_SHORT;
    case 3: return GL_INT;
    case 6: return GL_DOUBLE;
    default: return 0;
    }
}

// Codes outside 1..7 fall back to GL_NEVER, so an unknown code rejects every fragment instead of
// letting it pass.
GLenum stencilFunctionOf(int code)
{
    static const GLenum table[8] = {GL_NEVER, GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL, GL_GREATER,
                                    GL_NOTEQUAL};
    return (code >= 1 && code <= 7) ? table[code] : GL_NEVER;
}

// Unknown codes become GL_KEEP and leave the stencil value alone.
GLenum stencilOperationOf(int code)
{
    static const GLenum table[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP,
                                    GL_INVERT};
    return (code >= 1 && code <= 7) ? table[code] : GL_KEEP;
}

// The light and material setters use these distances as their change test. A NaN component makes
// the distance NaN, the "less than" test then fails, and the value counts as changed.
float distance4(const float* a, const CVector4& b)
{
    const float d[4] = {a[0] - b.x, a[1] - b.y, a[2] - b.z, a[3] - b.w};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
}

float distance3(const float* a, const CVector3& b)
{
    const float d[3] = {a[0] - b.x, a[1] - b.y, a[2] - b.z};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void store4(float* to, const CVector4& v)
{
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
    to[3] = v.w;
}

void setCap(GLenum cap, bool on)
{
    if (on)
        ORB_GL(glEnable)(cap);
    else
        ORB_GL(glDisable)(cap);
}

// The save type of an image file by its extension (JPEG for ".jpg").
int saveTypeOfName(const CQelString& name)
{
    const CQelString lower = name.lowerCaseCopy();
    auto endsWith = [&](const char16_t* ext) {
        // The length test keeps the search start from going negative for names shorter than the
        // extension. "shot.JPG" is lower-cased and searched from position 4, so it saves as JPEG;
        // an unknown extension ends as PNG.
        const int n = wideTextLength(ext);
        return lower.length() >= n && lower.indexOf(lower.length() - n, CQelString(ext)) == lower.length() - n;
    };
    if (endsWith(u".jpg") || endsWith(u".jpeg"))
        return CQelBitmap::SaveJPEG;
    if (endsWith(u".bmp"))
        return CQelBitmap::SaveBMP;
    if (endsWith(u".tga"))
        return CQelBitmap::SaveTARGA;
    if (endsWith(u".tif") || endsWith(u".tiff"))
        return CQelBitmap::SaveTIFF;
    return CQelBitmap::SavePNG;
}

// Sets the pack state for reading tightly packed rows into client memory and
// puts the previous state back when it goes out of scope.
class PackState {
public:
    // The old values are read before new ones are set, so the destructor can restore them. Row
    // length 0 makes OpenGL take the width of the read itself; skips left by other code would
    // shift the pixels and are zeroed.
    PackState(int alignment, int rowLength)
    {
        ORB_GL(glGetIntegerv)(GL_PACK_ALIGNMENT, &m_alignment);
        ORB_GL(glGetIntegerv)(GL_PACK_ROW_LENGTH, &m_rowLength);
        ORB_GL(glGetIntegerv)(GL_PACK_SKIP_ROWS, &m_skipRows);
        ORB_GL(glGetIntegerv)(GL_PACK_SKIP_PIXELS, &m_skipPixels);
        ORB_GL(glPixelStorei)(GL_PACK_ALIGNMENT, alignment);
        ORB_GL(glPixelStorei)(GL_PACK_ROW_LENGTH, rowLength);
        ORB_GL(glPixelStorei)(GL_PACK_SKIP_ROWS, 0);
        ORB_GL(glPixelStorei)(GL_PACK_SKIP_PIXELS, 0);
    }
    ~PackState()
    {
        ORB_GL(glPixelStorei)(GL_PACK_ALIGNMENT, m_alignment);
        ORB_GL(glPixelStorei)(GL_PACK_ROW_LENGTH, m_rowLength);
        ORB_GL(glPixelStorei)(GL_PACK_SKIP_ROWS, m_skipRows);
        ORB_GL(glPixelStorei)(GL_PACK_SKIP_PIXELS, m_skipPixels);
    }
    PackState(const PackState&) = delete;
    PackState& operator=(const PackState&) = delete;

private:
    // These are OpenGL's initial pack values; they stay in place if a query writes nothing.
    GLint m_alignment = 4, m_rowLength = 0, m_skipRows = 0, m_skipPixels = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// Class-wide data

CGLCanvas* CGLCanvas::getSharedCanvas() { return g_sharedCanvas; }
int CGLCanvas::getLiveCanvasCount() { return g_liveCanvases; }
bool CGLCanvas::isGlewInitialised() { return g_glewInitialised; }
// The previous hook is returned, so a caller can chain it or put it back.
CGLCanvas::LastCanvasHook CGLCanvas::setLastCanvasHook(LastCanvasHook hook) { return std::exchange(g_lastCanvas, hook); }

// ---------------------------------------------------------------------------
// Construction

CGLCanvas::CGLCanvas(COpenGLPaintControl* paintControl)
{
    qelLogLine("CGLCanvas::CGLCanvas");
    if (!g_glewInitialised) {
        qelLogLine("CGLCanvas::glewInit");
        // GLEW fetches the entry points from the current context, so a context has to exist before
        // the first canvas is made. Tests such as if (glBlendEquationEXT) further down rely on
        // this having run.
        glewInit();
        qelLogLine("CGLCanvas::glewInit finished");
        g_glewInitialised = true;
    }
    // The first canvas becomes the shared one, through which CGLCreator makes its bitmaps. After
    // that canvas is destroyed, the next one constructed takes the place; other live canvases do
    // not.
    if (!g_sharedCanvas)
        g_sharedCanvas = this;
    GLArrayStateCache::instance();
    // The id tells claimArrays whether the vertex pointers OpenGL holds came from this canvas or
    // from another one on the same context.
    m_arrayOwnerId = GLArrayStateCache::newOwnerId();
    ++g_liveCanvases;

    createPenAndBrush();
    m_paintControl = paintControl;
    m_state.reset();
    m_wantedArrays.fill(false);
    m_textureUnitCount = 1;

    qelLogLine("CGLCanvas::collect_extensions");
    const char* list = reinterpret_cast<const char*>(ORB_GL(glGetString)(GL_EXTENSIONS));
    m_extensions.multitexture = hasExtensionWord(list, "GL_ARB_multitexture");
    m_extensions.blendMinMax = hasExtensionWord(list, "GL_EXT_blend_minmax");
    // The variable is set to 0 before each query, so a query the driver rejects reads as 0 and not
    // as the previous answer. For the texture units the clamp then gives 1, while 16 reported
    // units give 8.
    GLint value = 0;
    ORB_GL(glGetIntegerv)(GL_MAX_TEXTURE_UNITS, &value);
    // The render state has eight texture stages; a driver with more units
    // is used with eight.
    m_textureUnitCount = std::clamp<int>(value, 1, kMaxTextureUnits);
    value = 0;
    ORB_GL(glGetIntegerv)(GL_MAX_TEXTURE_SIZE, &value);
    m_maxTextureSize = value;
    m_extensions.texture3D = hasExtensionWord(list, "GL_EXT_texture3D");
    if (m_extensions.texture3D) {
        value = 0;
        ORB_GL(glGetIntegerv)(GL_MAX_3D_TEXTURE_SIZE, &value);
        m_max3DTextureSize = value;
    }
    m_extensions.cubeMap = hasExtensionWord(list, "GL_ARB_texture_cube_map");
    if (m_extensions.cubeMap) {
        value = 0;
        ORB_GL(glGetIntegerv)(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &value);
        m_maxCubeMapSize = value;
    }
    m_extensions.envCombine = hasExtensionWord(list, "GL_EXT_texture_env_combine");
    m_extensions.envDot3 = hasExtensionWord(list, "GL_EXT_texture_env_dot3");
    m_extensions.textureCompression = hasExtensionWord(list, "GL_ARB_texture_compression");
    const char* renderer = reinterpret_cast<const char*>(ORB_GL(glGetString)(GL_RENDERER));
    // Compression is used only where the driver offers it and the renderer string does not name a
    // software rasteriser. CreateCBitmap passes the result on to its bitmaps.
    m_compressTextures = m_extensions.textureCompression && !rendererSamplesInSoftware(renderer ? renderer : "");
    m_extensions.vertexBufferObject = hasExtensionWord(list, "GL_ARB_vertex_buffer_object");
    m_extensions.occlusionQuery = hasExtensionWord(list, "GL_ARB_occlusion_query");
    m_extensions.framebufferObject = hasExtensionWord(list, "GL_EXT_framebuffer_object");
    if (m_extensions.framebufferObject) {
        value = 0;
        ORB_GL(glGetIntegerv)(GL_MAX_COLOR_ATTACHMENTS_EXT, &value);
        // Despite the plain names, the first word holds the number of colour attachments and the
        // second the largest side of a render buffer.
        m_capabilities.bufferWord0 = value;
        value = 0;
        ORB_GL(glGetIntegerv)(GL_MAX_RENDERBUFFER_SIZE_EXT, &value);
        m_capabilities.bufferWord1 = value;
        m_capabilities.floatTextures = hasExtensionWord(list, "GL_ARB_texture_float");
    }
    m_capabilities.drawBuffers = hasExtensionWord(list, "GL_ARB_draw_buffers");
    if (m_capabilities.drawBuffers) {
        value = 0;
        ORB_GL(glGetIntegerv)(GL_MAX_DRAW_BUFFERS_ARB, &value);
        m_capabilities.maxDrawBuffers = value;
    }
    m_capabilities.framebufferObject = hasExtensionWord(list, "GL_ARB_framebuffer_object");
    m_capabilities.multisample = hasExtensionWord(list, "GL_EXT_framebuffer_multisample");
    // Textures are sized to what this driver takes.
    CBaseGLObject::setTextureSizeLimits(m_maxTextureSize, m_max3DTextureSize, m_maxCubeMapSize);
    // The limit is shared by all texture objects, so this also replaces one that an earlier canvas
    // had set. setSceneTextureSize gives the real value.
    CBaseGLObject::setSceneTextureSizeLimit(0);

    if (!m_extensions.multitexture) {
        showErrorBox(u"No suitable graphics card detected: abort");
        // A stop for want of a graphics card is a failure of the program.
        sysExit(EXIT_FAILURE);
    }

    m_drawMode = 0;
    m_penPosition = CVector2(0.0f, 0.0f);
    qelLogLine("CGLCanvas::loadState(rmNormal)");
    // setDrawMode(0) would return at once because m_drawMode is already 0, so the state is loaded
    // directly. No leaveState precedes it, as there is no earlier mode of this canvas to leave.
    loadState(0);
    m_drawMode = 0;

    m_batchCount = 0;
    m_batchCapacity = kBatchCapacity;
    // Each batch vertex has three position values, two texture coordinates for unit 0 (usage 5)
    // and a four-component colour (usage 2). The offsets come from the struct, so its fields can
    // be reordered without touching the draw code.
    m_batchDescription = new CQelVertexDescription(sizeof(SBuffer_Vertex), 3);
    m_batchDescription->setElement(0, 0, offsetof(SBuffer_Vertex, x), 3, 0);
    m_batchDescription->setElement(1, 5, offsetof(SBuffer_Vertex, u), 2, 0);
    m_batchDescription->setElement(2, 2, offsetof(SBuffer_Vertex, color), 4, 1);
    m_batchDescription->finish();
    m_batch.setSize(kBatchCapacity);
    qelLogLine("CGLCanvas::CGLCanvas finished");
}

void CGLCanvas::setSceneTextureSize(int32_t pixels)
{
    // Settings below 64 are raised to 64. The log names the value that counts: a stored 2048 with
    // a driver limit of 1024 is reported as at most 1024.
    m_sceneTextureSize = std::clamp<int32_t>(pixels, 64, kTextureSizeCeiling);
    CBaseGLObject::setSceneTextureSizeLimit(m_sceneTextureSize);
    const int32_t driver = CBaseGLObject::getTextureSizeLimit(1);
    qelLogLine("CGLCanvas: scene textures at most " + std::to_string(std::min(m_sceneTextureSize, driver)) +
               " pixels a side (setting " + std::to_string(m_sceneTextureSize) + ", driver " +
               std::to_string(driver) + ")");
}

CGLCanvas::~CGLCanvas()
{
    --g_liveCanvases;
    // The hook runs in the destructor of the last canvas, while the members and the shared pointer
    // are still in place, so it can release objects that need the context.
    if (g_liveCanvases == 0 && g_lastCanvas)
        g_lastCanvas();
    if (g_sharedCanvas == this)
        g_sharedCanvas = nullptr;
}

// Without a paint control beginPaint does nothing and endPaint flushes but presents nothing;
// presenting is then up to the caller.
CQelCanvas* CGLCreator::createCanvas() { return new CGLCanvas(nullptr); }

// The shared canvas knows whether textures may be compressed. Before any canvas exists that is
// unknown, so such a bitmap is made uncompressed.
CQelBitmap* CGLCreator::createBitmap()
{
    if (CGLCanvas* shared = CGLCanvas::getSharedCanvas())
        return shared->CreateCBitmap();
    CGLBitmap* bitmap = new CGLBitmap(false);
    bitmap->setCompression(false);
    return bitmap;
}

CQelBitmap* CGLCanvas::CreateCBitmap()
{
    CGLBitmap* bitmap = new CGLBitmap(false);
    bitmap->setCompression(m_compressTextures);
    return bitmap;
}

// The true flag asks for the GPU-only kind that frame buffers draw into. OpenGL cannot render into
// a compressed texture, so compression stays off whatever m_compressTextures says.
CQelBitmap* CGLCanvas::createBitmap()
{
    CGLBitmap* bitmap = new CGLBitmap(true);
    bitmap->setCompression(false);
    return bitmap;
}

// ---------------------------------------------------------------------------
// Sizes, frames and draw modes

void CGLCanvas::setCanvasSize(int logicalWidth, int logicalHeight, int drawableWidth, int drawableHeight)
{
    logicalWidth = std::max(0, logicalWidth);
    logicalHeight = std::max(0, logicalHeight);
    drawableWidth = std::max(0, drawableWidth);
    drawableHeight = std::max(0, drawableHeight);
    // Only a real change of size resets the viewport and scissor to the full drawable. A repeated
    // call with the same sizes keeps a viewport set by setViewport.
    if (logicalWidth != m_logicalWidth || logicalHeight != m_logicalHeight || drawableWidth != getDrawableWidth() ||
        drawableHeight != getDrawableHeight()) {
        const int32_t full[4] = {0, 0, drawableWidth, drawableHeight};
        std::copy(full, full + 4, m_state.viewport);
        std::copy(full, full + 4, m_state.scissorRect);
        m_state.scissorEnabled = false;
    }
    m_logicalWidth = logicalWidth;
    m_logicalHeight = logicalHeight;
    setLogicalSize(CIVector2(logicalWidth, logicalHeight));
    setDrawableSize(CIVector2(drawableWidth, drawableHeight));
    // This must follow setDrawableSize, because the vertical flip uses the new drawable height.
    sendViewportAndScissor();
}

// The stored rectangles count from the top left corner and OpenGL's from the bottom left. With a
// drawable height of 600, y 50 and height 100 are sent as y 450. The flip is recomputed here, so
// the stored values stay valid when the height changes.
void CGLCanvas::sendViewportAndScissor()
{
    const int dh = getDrawableHeight();
    const int32_t* v = m_state.viewport;
    ORB_GL(glViewport)(v[0], dh - v[1] - v[3], std::max(0, v[2]), std::max(0, v[3]));
    setCap(GL_SCISSOR_TEST, m_state.scissorEnabled);
    const int32_t* s = m_state.scissorRect;
    ORB_GL(glScissor)(s[0], dh - s[1] - s[3], std::max(0, s[2]), std::max(0, s[3]));
}

void CGLCanvas::beginPaint()
{
    if (m_paintControl)
        m_paintControl->beginFrame();
}

void CGLCanvas::endPaint()
{
    // Vertices still waiting in the batch belong to this frame and would be missing from it if it
    // were presented first. In the 3D modes outside m_in2D there is no batch to flush.
    if (m_drawMode == 3 || m_drawMode == 4 || m_in2D)
        flushBatch();
    if (m_paintControl)
        m_paintControl->presentFrame();
}

void CGLCanvas::endPaintLater()
{
    if (m_drawMode == 3 || m_drawMode == 4 || m_in2D)
        flushBatch();
    // Without the flush the driver would start on the frame's last
    // commands only at the swap.
    ORB_GL(glFlush)();
    if (m_paintControl)
        m_paintControl->presentFrameLater();
}

// While loadState runs here, m_drawMode still names the old mode. That is why loadState takes the
// mode as an argument and sets the member only around its texture stage loop.
void CGLCanvas::setDrawMode(int mode)
{
    if (mode == m_drawMode)
        return;
    leaveState(m_drawMode);
    loadState(mode);
    m_drawMode = mode;
}

// Does the same work as setDrawMode, except that m_drawMode already names the new mode while
// loadState runs.
void CGLCanvas::switchDrawMode(int mode)
{
    if (mode == m_drawMode)
        return;
    const int old = m_drawMode;
    leaveState(old);
    m_drawMode = mode;
    loadState(mode);
}

// The test is for version 2.1, so a plain 2.0 context gives false. So does any call before
// glewInit.
bool CGLCanvas::supportsOpenGL2() { return GLEW_VERSION_2_1 != 0; }

// For modes 0 and 1 this replays m_state; for 3 and 4 it sets fixed 2D values and lets the batch
// track texture, blending and alpha test anew. It counts on OpenGL being as leaveState leaves it,
// since some settings are sent only when they differ from that, such as the colour mask.
void CGLCanvas::loadState(int mode)
{
    // -1 means unknown, so the next applyWindowClip sends its enables or disables even if they
    // were sent before.
    m_windowPlanesOn = -1;
    if (mode == 0 || mode == 1) {
        // Clearing these forgets all that was sent for material, lights, fog and arrays, so the
        // following calls send it again instead of trusting what another mode left.
        m_appliedState = 0;
        m_arrayEnableState = 0;
        m_arrayPointerState = 0;
        selectTextureUnit(0);
        // With the bits just cleared, applyMaterialAndLights sends the material and switches every
        // light off, in m_state too. Lights must therefore be enabled again after a 3D mode is
        // entered with lighting on.
        if (m_state.lightingEnabled)
            applyMaterialAndLights();
        else
            ORB_GL(glDisable)(GL_LIGHTING);
        setCap(GL_COLOR_MATERIAL, m_state.colorMaterialEnabled);
        ORB_GL(glLightModeli)(GL_LIGHT_MODEL_TWO_SIDE, m_state.twoSidedLighting ? 1 : 0);
        ORB_GL(glLightModelfv)(GL_LIGHT_MODEL_AMBIENT, m_state.ambientLight);
        // Mode 16 is no fog. A shader program may still read the fog range, so it is moved far
        // away. The fog bit stays clear here, and the first setFog then goes through applyFog.
        if (m_state.fogMode == 16) {
            ORB_GL(glFogf)(GL_FOG_START, 10000.0f);
            ORB_GL(glFogf)(GL_FOG_END, 20000.0f);
        } else {
            applyFog();
        }
        sendDepthMode();
        sendAlphaTest();
        sendStencil();
        ORB_GL(glStencilMask)(m_state.stencilWriteMask);
        // Scaled model-view matrices would otherwise stretch the normals and change the brightness
        // of lit surfaces.
        ORB_GL(glEnable)(GL_NORMALIZE);
        ORB_GL(glShadeModel)(GL_SMOOTH);
        ORB_GL(glFrontFace)(GL_CCW);
        if (m_state.blendMode != 0) {
            ORB_GL(glEnable)(GL_BLEND);
            sendBlendFunction(m_state.blendMode);
        } else {
            // The context may come from an earlier canvas that blended.
            ORB_GL(glDisable)(GL_BLEND);
        }
        // The stages' environments are sent for the mode being entered (the
        // old mode may be one that sends none, and leaving a 3D mode reset
        // them all to modulate).
        const int previousMode = m_drawMode;
        m_drawMode = mode;
        for (int unit = 0; unit < m_textureUnitCount; ++unit)
            applyTextureStage(unit);
        m_drawMode = previousMode;
        ORB_GL(glClearColor)(m_state.clearRgba[0], m_state.clearRgba[1], m_state.clearRgba[2], m_state.clearRgba[3]);
        CMatrix stored;
        ORB_GL(glMatrixMode)(GL_PROJECTION);
        // These are the matrices that leaveState copied from the stacks, since the 2D modes
        // overwrite OpenGL's own. Model-view comes second so that it is the current matrix for the
        // push below.
        std::copy(m_state.projectionMatrix, m_state.projectionMatrix + 16, stored.m);
        loadGLMatrix(stored);
        ORB_GL(glMatrixMode)(GL_MODELVIEW);
        std::copy(m_state.modelViewMatrix, m_state.modelViewMatrix + 16, stored.m);
        loadGLMatrix(stored);
        // OpenGL transforms a clip plane by the model-view matrix of the moment it is given. The
        // identity makes the stored equations count in eye space, and the pop brings the loaded
        // matrix back.
        ORB_GL(glPushMatrix)();
        ORB_GL(glLoadIdentity)();
        for (int i = 0; i < SCanvasState::kClipPlanes; ++i) {
            setCap(GL_CLIP_PLANE0 + i, m_state.clipPlaneEnabled[i]);
            const GLdouble plane[4] = {m_state.clipPlanes[i][0], m_state.clipPlanes[i][1], m_state.clipPlanes[i][2],
                                       m_state.clipPlanes[i][3]};
            ORB_GL(glClipPlane)(GL_CLIP_PLANE0 + i, plane);
        }
        ORB_GL(glPopMatrix)();
        sendCullMode();
        sendViewportAndScissor();
        setCap(GL_POLYGON_OFFSET_FILL, m_state.polygonOffsetEnabled);
        ORB_GL(glPolygonOffset)(m_state.polygonOffsetFactor, m_state.polygonOffsetUnits);
        // Takes up the program that leaveState suspended, or the one setProgram put in its place
        // meanwhile.
        m_suspendedProgram.resume();
        // The code above left OpenGL on the model-view matrix, while the canvas may have another
        // matrix selected.
        selectMatrixMode();
        const bool* mask = m_state.colorWriteMask;
        // A full mask needs no call because leaveState restores it when it was partial.
        if (!(mask[0] && mask[1] && mask[2] && mask[3]))
            ORB_GL(glColorMask)(mask[0], mask[1], mask[2], mask[3]);
        setSnap(false);
    } else if (mode == 3 || mode == 4) {
        setClientArrays(m_batchDescription.get(), m_batch.getData(), m_batchCapacity * int(sizeof(SBuffer_Vertex)));
        // leaveState of a 3D mode has unbound the textures of the stages, so the 2D record starts
        // with no texture bound and texturing off.
        m_texture2D = false;
        m_bound2DBitmap = nullptr;
        m_bound2DSerial = 0;
        ORB_GL(glDisable)(GL_DEPTH_TEST);
        ORB_GL(glDisable)(GL_STENCIL_TEST);
        ORB_GL(glDepthMask)(GL_FALSE);
        ORB_GL(glMatrixMode)(GL_PROJECTION);
        ORB_GL(glLoadIdentity)();
        // Both projections put the origin at the top left. With a logical size of 800x600 on a
        // 1600x1200 drawable, the lower right corner is (800, 600) in mode 3 and (1600, 1200) in
        // mode 4.
        if (mode == 3)
            ORB_GL(gluOrtho2D)(0.0, m_logicalWidth, m_logicalHeight, 0.0);
        else
            ORB_GL(gluOrtho2D)(0.0, getDrawableWidth(), getDrawableHeight(), 0.0);
        ORB_GL(glMatrixMode)(GL_MODELVIEW);
        ORB_GL(glLoadIdentity)();
        // Drawing stays relative to the pushed windows and clipped to the
        // top one, also when the window was pushed in another mode.
        if (getWindowIndex() >= 0) {
            // The model-view matrix has just been reset, so the summed origin of all pushed
            // windows is applied in one step. The clip must come after it, as its planes are
            // relative to that origin.
            const WindowArea area = windowArea(mode == 4);
            ORB_GL(glTranslated)(area.originX, area.originY, 0.0);
            applyWindowClip(mode);
        }
        ORB_GL(glDisable)(GL_CULL_FACE);
        m_blend2D = 0;
        m_alphaTest2D = 0;
        setSnap(mode == 3 ? getTextAntialias() : false);
    }
}

void CGLCanvas::leaveState(int mode)
{
    m_windowPlanesOn = -1;
    if (mode == 3 || mode == 4) {
        // The waiting vertices need the texture, blending and matrices that the lines below take
        // away, so they are drawn first.
        flushBatch();
        selectTextureUnit(0);
        if (m_texture2D) {
            ORB_GL(glDisable)(GL_TEXTURE_2D);
            m_texture2D = false;
        }
        if (m_bound2DBitmap) {
            ORB_GL(glBindTexture)(GL_TEXTURE_2D, 0);
            m_bound2DBitmap = nullptr;
            m_bound2DSerial = 0;
        }
        if (m_blend2D != 0)
            ORB_GL(glDisable)(GL_BLEND);
        if (m_alphaTest2D == 1 || m_alphaTest2D == 2)
            ORB_GL(glDisable)(GL_ALPHA_TEST);
        m_blend2D = 0;
        m_alphaTest2D = 0;
        ORB_GL(glMatrixMode)(GL_MODELVIEW);
        ORB_GL(glLoadIdentity)();
        // A draw with a colour array leaves OpenGL's current colour undefined; white keeps it from
        // tinting later draws that have no colours.
        ORB_GL(glColor4f)(1.0f, 1.0f, 1.0f, 1.0f);
    } else if (mode == 0 || mode == 1) {
        if (m_state.lightingEnabled)
            ORB_GL(glDisable)(GL_LIGHTING);
        if (m_state.colorMaterialEnabled)
            ORB_GL(glDisable)(GL_COLOR_MATERIAL);
        if (m_state.twoSidedLighting)
            ORB_GL(glLightModeli)(GL_LIGHT_MODEL_TWO_SIDE, 0);
        if (m_state.fogMode != 16)
            ORB_GL(glDisable)(GL_FOG);
        // Depth mode 0 had switched the test off. The other modes leave it on, so only this one
        // needs undoing.
        if (m_state.depthMode == 0) {
            ORB_GL(glEnable)(GL_DEPTH_TEST);
            ORB_GL(glDepthFunc)(GL_LESS);
        }
        if (m_state.alphaTestMode != 0)
            ORB_GL(glDisable)(GL_ALPHA_TEST);
        if (m_state.blendMode != 0)
            ORB_GL(glDisable)(GL_BLEND);
        const bool* mask = m_state.colorWriteMask;
        if (!(mask[0] && mask[1] && mask[2] && mask[3]))
            ORB_GL(glColorMask)(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The 2D batch is drawn without the shader program. It is remembered rather than dropped,
        // for loadState to resume.
        m_suspendedProgram.suspend();
        for (int unit = 0; unit < m_textureUnitCount; ++unit) {
            selectTextureUnit(unit);
            ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            // Only the target of the stage's own bitmap is unbound and disabled. A target of 0
            // means there is nothing to undo for this kind of bitmap.
            if (CQelBitmap* bitmap = m_state.textureStages[unit].boundBitmap) {
                const GLenum target = textureTargetOfKind(bitmap->getBitmapMode(), m_extensions);
                if (target) {
                    ORB_GL(glBindTexture)(target, 0);
                    ORB_GL(glDisable)(target);
                }
            }
            ORB_GL(glDisable)(GL_TEXTURE_GEN_S);
            ORB_GL(glDisable)(GL_TEXTURE_GEN_T);
            ORB_GL(glDisable)(GL_TEXTURE_GEN_R);
            ORB_GL(glDisable)(GL_TEXTURE_GEN_Q);
        }
        for (int i = 0; i < SCanvasState::kClipPlanes; ++i)
            if (m_state.clipPlaneEnabled[i])
                ORB_GL(glDisable)(GL_CLIP_PLANE0 + i);
        // The 2D modes load their own matrices into OpenGL, so the top of each stack is kept in
        // m_state for the next loadState. The four texture stacks belong to matrix modes 2 to 5.
        const CMatrix& modelView = m_modelViewStack.top().matrix;
        std::copy(modelView.m, modelView.m + 16, m_state.modelViewMatrix);
        const CMatrix& projection = m_projectionStack.top().matrix;
        std::copy(projection.m, projection.m + 16, m_state.projectionMatrix);
        for (int i = 0; i < 4; ++i) {
            const CMatrix& texture = m_textureStacks[i].top().matrix;
            std::copy(texture.m, texture.m + 16, m_state.textureStages[i].textureMatrix);
        }
        ORB_GL(glMatrixMode)(GL_MODELVIEW);
        ORB_GL(glLoadIdentity)();
    }
}

// ---------------------------------------------------------------------------
// Viewport, scissor and windows

void CGLCanvas::setViewport(int x, int y, int w, int h)
{
    // Stored as given, with a top left origin, for later replays. glViewport refuses negative
    // sizes, hence the clamp to 0 in what is sent.
    m_state.viewport[0] = x;
    m_state.viewport[1] = y;
    m_state.viewport[2] = w;
    m_state.viewport[3] = h;
    ORB_GL(glViewport)(x, getDrawableHeight() - y - h, std::max(0, w), std::max(0, h));
}

CIntRect CGLCanvas::getViewport()
{
    const int32_t* v = m_state.viewport;
    // Turns position and size into corners: a viewport of 10, 20, 100, 50 is returned as (10, 20)
    // to (110, 70).
    return CIntRect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
}

void CGLCanvas::setScissor(bool on, int x, int y, int w, int h)
{
    m_state.scissorEnabled = on;
    m_state.scissorRect[0] = x;
    m_state.scissorRect[1] = y;
    m_state.scissorRect[2] = w;
    m_state.scissorRect[3] = h;
    setCap(GL_SCISSOR_TEST, on);
    ORB_GL(glScissor)(x, getDrawableHeight() - y - h, std::max(0, w), std::max(0, h));
}

bool CGLCanvas::PushWindow(float left, float top, float right, float bottom)
{
    // Vertices already in the batch were placed relative to the old window and must be drawn
    // before the matrix changes.
    flushBatch();
    // The base class refuses a window when its stack is full. OpenGL's matrix is pushed all the
    // same and counted in m_glWindowDepth, so drawing still moves to the new origin.
    const bool stored = CQelCanvas::PushWindow(left, top, right, bottom);
    if (stored) {
        m_windowRequests[getWindowIndex()] = {left, top, right, bottom};
    }
    ORB_GL(glPushMatrix)();
    ORB_GL(glTranslatef)(left, top, 0.0f);
    ++m_glWindowDepth;
    // A window beyond the stack keeps the clip of the innermost stored one
    // (its planes are fixed in eye space).
    if (stored)
        applyWindowClip(m_drawMode);
    return stored;
}

bool CGLCanvas::PopWindow()
{
    flushBatch();
    const bool popped = CQelCanvas::PopWindow();
    // The counter keeps a surplus PopWindow from popping a matrix that PushWindow did not push.
    if (m_glWindowDepth > 0) {
        ORB_GL(glPopMatrix)();
        --m_glWindowDepth;
    }
    // This comes after glPopMatrix because the planes are given relative to the origin of the
    // window now on top.
    if (popped)
        applyWindowClip(m_drawMode);
    return popped;
}

void CGLCanvas::translate2D(float x, float y)
{
    // Without the flush, vertices queued before the call would be moved too, since the matrix
    // takes effect when the batch is drawn.
    flushBatch();
    ORB_GL(glTranslatef)(x, y, 0.0f);
}

CGLCanvas::WindowArea CGLCanvas::windowArea(bool pixels)
{
    WindowArea a;
    a.right = pixels ? getDrawableWidth() : getWidth();
    a.bottom = pixels ? getDrawableHeight() : getHeight();
    // Each window is relative to the origin of the one before and is cut to what is visible of it.
    // Windows (10, 10, 110, 110) and then (50, 50, 200, 80) on a larger canvas give origin (60,
    // 60) and the area 60..110 by 60..90: the right edge of 210 is cut to 110.
    for (int k = 0; k <= getWindowIndex(); ++k) {
        const WindowRequest& r = m_windowRequests[k];
        const double left = a.originX + r.left, right = a.originX + r.right;
        const double upper = a.originY + r.top, lower = a.originY + r.bottom;
        a.left = std::max(a.left, left);
        a.top = std::max(a.top, upper);
        a.right = std::min(a.right, right);
        a.bottom = std::min(a.bottom, lower);
        a.originX = left;
        a.originY = upper;
    }
    return a;
}

void CGLCanvas::applyWindowClip(int drawMode)
{
    // A 3D pass drawn while a window is pushed (a frame painted under a
    // window that only its presenting clips) must not meet planes that were
    // given in another pass's eye space; the 3D state sends its own planes
    // whenever a 3D mode is entered.
    if (!m_in2D && (drawMode == 0 || drawMode == 1))
        return;
    const int top = getWindowIndex();
    if (top < 0) {
        // The unknown value -1 counts as on, so the planes are switched off for certain; when they
        // are known to be off nothing is sent.
        if (m_windowPlanesOn != 0)
            for (int i = 0; i < 4; ++i)
                ORB_GL(glDisable)(GL_CLIP_PLANE0 + i);
        m_windowPlanesOn = 0;
        return;
    }
    // The planes are given relative to the top window's origin, which the
    // current model-view matrix holds.
    const WindowArea a = windowArea(m_in2D || drawMode == 4);
    // A point is kept where the plane equation is not negative. With origin 60 and a visible range
    // of 60..110, the first plane keeps x >= 0 and the third x <= 50, both in window coordinates.
    const GLdouble planes[4][4] = {{1.0, 0.0, 0.0, a.originX - a.left},
                                   {0.0, 1.0, 0.0, a.originY - a.top},
                                   {-1.0, 0.0, 0.0, a.right - a.originX},
                                   {0.0, -1.0, 0.0, a.bottom - a.originY}};
    for (int i = 0; i < 4; ++i) {
        // The enables are skipped when the planes are known to be on, but the equations are sent
        // again because the window has changed.
        if (m_windowPlanesOn != 1)
            ORB_GL(glEnable)(GL_CLIP_PLANE0 + i);
        ORB_GL(glClipPlane)(GL_CLIP_PLANE0 + i, planes[i]);
    }
    m_windowPlanesOn = 1;
}

// ---------------------------------------------------------------------------
// Clearing

void CGLCanvas::clearDepth() { ORB_GL(glClear)(GL_DEPTH_BUFFER_BIT); }
void CGLCanvas::clearColor() { ORB_GL(glClear)(GL_COLOR_BUFFER_BIT); }
// glClear obeys the scissor rectangle and the write masks. Depth is not cleared while depth writes
// are off, as in the 2D modes and depth modes 0 to 6.
void CGLCanvas::clear() { ORB_GL(glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
void CGLCanvas::clearStencil() { ORB_GL(glClear)(GL_STENCIL_BUFFER_BIT); }

// ---------------------------------------------------------------------------
// Occlusion queries

int CGLCanvas::createQuery()
{
    GLuint name = 0;
    ORB_GL(glGenQueries)(1, &name);
    // OpenGL does not give out the name 0, so the query calls take 0 and negative values as "no
    // query".
    return static_cast<int>(name);
}

void CGLCanvas::deleteQuery(int query)
{
    if (query <= 0)
        return;
    const GLuint name = static_cast<GLuint>(query);
    ORB_GL(glDeleteQueries)(1, &name);
    // Otherwise the getQueryResult overload without a name would ask OpenGL about a deleted query;
    // with 0 it reports 0 samples.
    if (m_lastQuery == name)
        m_lastQuery = 0;
}

void CGLCanvas::beginQuery(int query)
{
    if (query <= 0)
        return;
    // Remembered so that the result can be fetched later without passing the name.
    m_lastQuery = static_cast<uint32_t>(query);
    orb::gl::tellDrawWatchOfQuery(true);
    ORB_GL(glBeginQuery)(GL_SAMPLES_PASSED, m_lastQuery);
}

void CGLCanvas::endQuery()
{
    ORB_GL(glEndQuery)(GL_SAMPLES_PASSED);
    orb::gl::tellDrawWatchOfQuery(false);
}

bool CGLCanvas::isQueryResultAvailable(uint32_t query)
{
    if (query == 0)
        return false;
    GLuint available = 0;
    ORB_GL(glGetQueryObjectuiv)(query, GL_QUERY_RESULT_AVAILABLE, &available);
    return available == 1;
}

void CGLCanvas::getQueryResult(uint32_t query, uint32_t* out)
{
    if (!out)
        return;
    *out = 0;
    if (query == 0)
        return;
    // GL_QUERY_RESULT waits until the graphics card has finished the query. Ask
    // isQueryResultAvailable first where a stall matters.
    GLuint result = 0;
    ORB_GL(glGetQueryObjectuiv)(query, GL_QUERY_RESULT, &result);
    *out = result;
}

void CGLCanvas::getQueryResult(int* out) { getQueryResult(static_cast<int>(m_lastQuery), out); }

void CGLCanvas::getQueryResult(int query, int* out)
{
    if (!out)
        return;
    // Counts too large for an int are cut to INT_MAX: 3000000000 samples are returned as
    // 2147483647.
    uint32_t result = 0;
    getQueryResult(query > 0 ? static_cast<uint32_t>(query) : 0u, &result);
    *out = static_cast<int>(std::min<uint32_t>(result, INT_MAX));
}

// ---------------------------------------------------------------------------
// Read-back

bool CGLCanvas::readScreen(const CIntRect& rect, CQelBitmap* bitmap)
{
    if (!bitmap)
        return false;
    const int dw = getDrawableWidth(), dh = getDrawableHeight();
    // The rectangle is cut to the drawable and the pixels start at the bitmap's first column. A
    // rectangle from x -10 to 50 reads 50 columns, and the 10 outside leave no gap.
    const int x1 = std::max(0, rect.m_min.x), y1 = std::max(0, rect.m_min.y);
    const int x2 = std::min(dw, rect.m_max.x), y2 = std::min(dh, rect.m_max.y);
    const int w = x2 - x1, h = y2 - y1;
    if (w <= 0 || h <= 0)
        return false;
    GLenum format = 0;
    int bytes = 0;
    switch (bitmap->getFormat()) {
    case 1: format = GL_RGB; bytes = 3; break;
    case 2: format = GL_BGR; bytes = 3; break;
    case 3: format = GL_RGBA; bytes = 4; break;
    case 4: format = GL_BGRA; bytes = 4; break;
    default: break;
    }
    CBitmapLock lock;
    bitmap->lock(lock);
    // The pack row length is counted in pixels, so a row size that is no multiple of the pixel
    // size cannot be expressed: 302 bytes with 3-byte pixels is refused, 300 is accepted.
    const bool fits = format != 0 && lock.data && lock.format == bitmap->getFormat() && lock.width >= w &&
                      lock.height >= h && lock.rowSize >= w * bytes && lock.rowSize % bytes == 0;
    if (!fits) {
        // lock() has been called by now, so the refusal has to unlock as well.
        bitmap->unlock(lock);
        qelLogLine("CGLCanvas::readScreen: the bitmap does not fit the rectangle or has no byte RGB format");
        return false;
    }
    {
        const PackState pack(1, lock.rowSize / bytes);
        // The lower edge y2 becomes OpenGL's starting row, counted from the bottom. OpenGL writes
        // the lowest row first, so the locked memory begins with the bottom row of the rectangle.
        ORB_GL(glReadPixels)(x1, dh - y2, w, h, format, GL_UNSIGNED_BYTE, lock.data);
    }
    bitmap->unlock(lock);
    return true;
}

void CGLCanvas::readScreen(CQelBitmap* bitmap)
{
    if (bitmap)
        readScreen(CIntRect(0, 0, bitmap->getWidth(), bitmap->getHeight()), bitmap);
}

namespace {

// Reads from colour attachment 0 when a frame buffer object is bound; the
// default frame buffer has no attachments and keeps its read buffer.
void selectDumpReadBuffer(bool framebufferObjects)
{
    if (!framebufferObjects)
        return;
    GLint bound = 0;
    // The binding is asked from OpenGL itself, so a frame buffer bound by any code is noticed.
    ORB_GL(glGetIntegerv)(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    if (bound != 0)
        ORB_GL(glReadBuffer)(GL_COLOR_ATTACHMENT0_EXT);
}

// The image (rows top first) into a software bitmap saved under the name.
void saveDump(const Array2D<CVector4>& image, const CQelString& file)
{
    qel_refptr<CBinBitmap> bitmap = new CBinBitmap();
    bitmap->setAsArrayVec(image, 1, nullptr);
    bitmap->saveToFile(file, saveTypeOfName(file));
}

} // namespace

CVector4 CGLCanvas::readColorBuffer(const CQelString& file, int width, int height)
{
    if (width <= 0 || height <= 0 || width > getDrawableWidth() || height > getDrawableHeight())
        return CVector4(0.0f, 0.0f, 0.0f, 0.0f);
    // The preset 255 gives a white image if the read writes nothing.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3u, 255);
    selectDumpReadBuffer(m_extensions.framebufferObject);
    {
        const PackState pack(1, 0);
        ORB_GL(glReadPixels)(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }
    Array2D<CVector4> image(width, height);
    for (int y = 0; y < height; ++y) {
        // OpenGL's rows run from the bottom up and the image's from the top down: for height 4,
        // image row 0 is taken from row 3 of the data.
        const uint8_t* row = pixels.data() + size_t(height - 1 - y) * size_t(width) * 3u;
        for (int x = 0; x < width; ++x)
            image.get(x, y) = CVector4(row[3 * x] / 255.0f, row[3 * x + 1] / 255.0f, row[3 * x + 2] / 255.0f, 1.0f);
    }
    saveDump(image, file);
    return image.get(0, 0);
}

CVector4 CGLCanvas::readFloatColorBuffer(const CQelString& file, int width, int height, float low, float high)
{
    if (width <= 0 || height <= 0 || width > getDrawableWidth() || height > getDrawableHeight())
        return CVector4(0.0f, 0.0f, 0.0f, 0.0f);
    std::vector<float> pixels(size_t(width) * size_t(height) * 3u, 255.0f);
    selectDumpReadBuffer(m_extensions.framebufferObject);
    // Without this OpenGL may clamp the values to 0..1 before they arrive, and the range low..high
    // could not show them. The setting stays off after the call.
    if (glClampColor)
        ORB_GL(glClampColor)(GL_CLAMP_READ_COLOR, GL_FALSE);
    else if (glClampColorARB)
        ORB_GL(glClampColorARB)(GL_CLAMP_READ_COLOR_ARB, GL_FALSE);
    {
        const PackState pack(1, 0);
        ORB_GL(glReadPixels)(0, 0, width, height, GL_RGB, GL_FLOAT, pixels.data());
    }
    const float span = high - low;
    // Maps low..high to 0..1: with 0 and 10, the value 2.5 gives 0.25. An empty range gives 0, and
    // NaN is caught because std::clamp would let it through.
    auto map = [&](float c) {
        const float v = span != 0.0f ? (c - low) / span : 0.0f;
        return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    };
    Array2D<CVector4> image(width, height);
    for (int y = 0; y < height; ++y) {
        const float* row = pixels.data() + size_t(height - 1 - y) * size_t(width) * 3u;
        for (int x = 0; x < width; ++x)
            image.get(x, y) = CVector4(map(row[3 * x]), map(row[3 * x + 1]), map(row[3 * x + 2]), 1.0f);
    }
    saveDump(image, file);
    // The result holds the raw floats, before the mapping, of the first pixel OpenGL wrote, the
    // lower left one.
    return CVector4(pixels[0], pixels[1], pixels[2], 1.0f);
}

CVector4 CGLCanvas::readDepthBuffer(const CQelString& file, int width, int height)
{
    if (width <= 0 || height <= 0 || width > getDrawableWidth() || height > getDrawableHeight())
        return CVector4(0.0f, 0.0f, 0.0f, 0.0f);
    std::vector<float> depth(size_t(width) * size_t(height), 1.0f);
    selectDumpReadBuffer(m_extensions.framebufferObject);
    {
        const PackState pack(1, 0);
        ORB_GL(glReadPixels)(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    }
    Array2D<CVector4> image(width, height);
    for (int y = 0; y < height; ++y) {
        const float* row = depth.data() + size_t(height - 1 - y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const float d = row[x];
            const float scaled = 256.0f * d;
            // One byte per channel is too coarse for depth, so green carries the part lost in red.
            // A depth of 0.501953125 times 256 is 128.5, which puts 0.5 into green.
            image.get(x, y) = CVector4(d, scaled - std::trunc(scaled), 0.0f, 1.0f);
        }
    }
    saveDump(image, file);
    return image.get(0, 0);
}

// ---------------------------------------------------------------------------
// Matrices

void CGLCanvas::loadGLMatrix(const CMatrix& m)
{
    // CMatrix stores its values by rows and OpenGL expects columns. The transpose entry point
    // takes the rows directly; where it is missing they are rearranged first.
    if (glLoadTransposeMatrixf) {
        ORB_GL(glLoadTransposeMatrixf)(m.m);
    } else {
        float columns[16];
        m.storeOpenGLMatrix(columns);
        ORB_GL(glLoadMatrixf)(columns);
    }
}

void CGLCanvas::multGLMatrix(const CMatrix& m)
{
    if (glMultTransposeMatrixf) {
        ORB_GL(glMultTransposeMatrixf)(m.m);
    } else {
        float columns[16];
        m.storeOpenGLMatrix(columns);
        ORB_GL(glMultMatrixf)(columns);
    }
}

void CGLCanvas::setMatrixMode(int mode)
{
    // The base class selects the canvas's stack, then OpenGL follows; after this the matrix calls
    // below change both sides alike.
    CQelCanvas::setMatrixMode(mode);
    selectMatrixMode();
}

void CGLCanvas::selectMatrixMode()
{
    const int mode = m_matrixMode;
    if (mode == 0) {
        ORB_GL(glMatrixMode)(GL_MODELVIEW);
    } else if (mode == 1) {
        ORB_GL(glMatrixMode)(GL_PROJECTION);
    } else if (mode >= 2 && mode <= 5) {
        // Texture matrices belong to the active unit, so mode 4 first selects unit 2. The unit
        // stays selected afterwards.
        selectTextureUnit(mode - 2);
        ORB_GL(glMatrixMode)(GL_TEXTURE);
    }
}

void CGLCanvas::loadMatrix(const CMatrix& m)
{
    m_currentStack->loadMatrix(m);
    loadGLMatrix(m);
}

void CGLCanvas::multMatrix(const CMatrix& m)
{
    m_currentStack->multMatrix(m);
    multGLMatrix(m);
}

void CGLCanvas::pushMatrix()
{
    // OpenGL's stack moves only with the canvas's, so the two never part.
    const int depth = m_currentStack->getDepth();
    m_currentStack->push();
    if (m_currentStack->getDepth() != depth)
        ORB_GL(glPushMatrix)();
}

void CGLCanvas::popMatrix()
{
    // Popping the bottom entry leaves the depth unchanged, and OpenGL is then not asked to pop
    // either.
    const int depth = m_currentStack->getDepth();
    m_currentStack->pop();
    if (m_currentStack->getDepth() != depth)
        ORB_GL(glPopMatrix)();
}

void CGLCanvas::loadIdentity()
{
    m_currentStack->loadIdentity();
    ORB_GL(glLoadIdentity)();
}

void CGLCanvas::translate(const CVector3& v)
{
    m_currentStack->translate(v.x, v.y, v.z);
    ORB_GL(glTranslatef)(v.x, v.y, v.z);
}

void CGLCanvas::scale(const CVector3& v)
{
    m_currentStack->scale(v.x, v.y, v.z);
    ORB_GL(glScalef)(v.x, v.y, v.z);
}

void CGLCanvas::rotate(const CVector3& a)
{
    m_currentStack->rotate(a.x, a.y, a.z);
    // The matrix is built by CMatrix instead of glRotate calls, so OpenGL gets the same axis order
    // and angle convention as the library's own matrices.
    CMatrix r;
    r.Rotate(a.x, a.y, a.z);
    multGLMatrix(r);
}

void CGLCanvas::rotateInverse(const CVector3& a)
{
    m_currentStack->rotateInv(a.x, a.y, a.z);
    CMatrix r;
    r.RotateInv(a.x, a.y, a.z);
    multGLMatrix(r);
}

void CGLCanvas::frustum(float l, float r, float b, float t, float n, float f)
{
    m_currentStack->frustum(l, r, b, t, n, f);
    // OpenGL's projections look along negative z. The extra flip makes positive z point into the
    // screen: with near 1 and far 10, a point at z 5 becomes -5 and is visible. Stack and OpenGL
    // get both steps in the same order.
    m_currentStack->scale(1.0f, 1.0f, -1.0f);
    ORB_GL(glFrustum)(l, r, b, t, n, f);
    ORB_GL(glScalef)(1.0f, 1.0f, -1.0f);
}

void CGLCanvas::ortho(float l, float r, float b, float t, float n, float f)
{
    m_currentStack->ortho(l, r, b, t, n, f);
    m_currentStack->scale(1.0f, 1.0f, -1.0f);
    ORB_GL(glOrtho)(l, r, b, t, n, f);
    ORB_GL(glScalef)(1.0f, 1.0f, -1.0f);
}

void CGLCanvas::perspective(float fovy, float aspect, float n, float f)
{
    m_currentStack->perspective(fovy, aspect, n, f);
    m_currentStack->scale(1.0f, 1.0f, -1.0f);
    ORB_GL(gluPerspective)(fovy, aspect, n, f);
    ORB_GL(glScalef)(1.0f, 1.0f, -1.0f);
}

void CGLCanvas::setLightViewMatrix(const CMatrix& m)
{
    std::copy(m.m, m.m + 16, m_state.auxiliaryMatrix);
    // OpenGL fixes a light's position with the matrix of the moment it is sent, so the old ones no
    // longer fit. Rebuilding the block switches all lights off, and each sends its position again
    // when setLightEnabled turns it on.
    m_appliedState &= ~kAppliedLightBlock;
    applyMaterialAndLights();
}

// ---------------------------------------------------------------------------
// Depth, stencil, blending, raster

void CGLCanvas::sendDepthMode()
{
    // Modes 1..6 and 8..13 use the same six comparisons, the second group with depth writes. Mode
    // 5 is "less or equal" without writing and mode 12 the same with writing; mode 7 passes always
    // and writes.
    static const GLenum functions[14] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_NOTEQUAL, GL_GREATER, GL_LEQUAL, GL_GEQUAL,
                                         GL_ALWAYS, GL_LESS, GL_EQUAL, GL_NOTEQUAL, GL_GREATER, GL_LEQUAL, GL_GEQUAL};
    const int mode = m_state.depthMode;
    if (mode == 0) {
        ORB_GL(glDisable)(GL_DEPTH_TEST);
        ORB_GL(glDepthMask)(GL_FALSE);
    } else if (mode >= 1 && mode <= 13) {
        ORB_GL(glEnable)(GL_DEPTH_TEST);
        ORB_GL(glDepthMask)(mode >= 7 ? GL_TRUE : GL_FALSE);
        ORB_GL(glDepthFunc)(functions[mode]);
    }
}

void CGLCanvas::setDepthMode(int mode)
{
    // The shortcut holds only while OpenGL matches m_state, which loadState restores by calling
    // sendDepthMode directly.
    if (mode == m_state.depthMode)
        return;
    m_state.depthMode = mode;
    sendDepthMode();
}

void CGLCanvas::sendBlendFunction(int mode)
{
    // Without "GL_EXT_blend_minmax" the equation stays as it is (additive).
    const bool equations = m_extensions.blendMinMax && glBlendEquationEXT;
    switch (mode) {
    case 1:
        if (equations)
            ORB_GL(glBlendEquationEXT)(GL_FUNC_ADD_EXT);
        ORB_GL(glBlendFunc)(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 3:
        if (equations)
            ORB_GL(glBlendEquationEXT)(GL_FUNC_ADD_EXT);
        ORB_GL(glBlendFunc)(GL_ONE, GL_ONE);
        break;
    // Source minus destination, both with factor one.
    case 4:
        if (equations)
            ORB_GL(glBlendEquationEXT)(GL_FUNC_SUBTRACT_EXT);
        ORB_GL(glBlendFunc)(GL_ONE, GL_ONE);
        break;
    // The maximum and minimum equations ignore the blend factors, so no blend function is sent for
    // them.
    case 5:
        if (equations)
            ORB_GL(glBlendEquationEXT)(GL_MAX_EXT);
        break;
    case 6:
        if (equations)
            ORB_GL(glBlendEquationEXT)(GL_MIN_EXT);
        break;
    // Multiplies the picture by the source colour: source times destination plus nothing.
    case 12:
        if (equations)
            ORB_GL(glBlendEquationEXT)(GL_FUNC_ADD_EXT);
        ORB_GL(glBlendFunc)(GL_DST_COLOR, GL_ZERO);
        break;
    default: // 2 and 7..11: blending on, equation and function unchanged
        break;
    }
}

void CGLCanvas::setBlendMode(int mode)
{
    const int old = m_state.blendMode;
    if (mode == old)
        return;
    if (mode == 0) {
        ORB_GL(glDisable)(GL_BLEND);
    } else {
        // Blending is already on when one non-zero mode replaces another.
        if (old == 0)
            ORB_GL(glEnable)(GL_BLEND);
        sendBlendFunction(mode);
    }
    m_state.blendMode = mode;
}

void CGLCanvas::sendAlphaTest()
{
    // Mode 1 keeps fragments with alpha above 0.5 and mode 2 those below it; an alpha of exactly
    // 0.5 fails both. Other modes leave the test as it is.
    switch (m_state.alphaTestMode) {
    case 0: ORB_GL(glDisable)(GL_ALPHA_TEST); break;
    case 1:
        ORB_GL(glEnable)(GL_ALPHA_TEST);
        ORB_GL(glAlphaFunc)(GL_GREATER, 0.5f);
        break;
    case 2:
        ORB_GL(glEnable)(GL_ALPHA_TEST);
        ORB_GL(glAlphaFunc)(GL_LESS, 0.5f);
        break;
    default: break;
    }
}

void CGLCanvas::setAlphaTestMode(int mode)
{
    if (mode == m_state.alphaTestMode)
        return;
    m_state.alphaTestMode = mode;
    sendAlphaTest();
}

void CGLCanvas::setAlphaReference(float value)
{
    if (value == m_state.alphaReference)
        return; // false for NaN on either side
    m_state.alphaReference = value;
    sendAlphaTest();
}

void CGLCanvas::sendStencil()
{
    const SStencilMode& s = m_state.stencilMode;
    if (s.enabled) {
        ORB_GL(glEnable)(GL_STENCIL_TEST);
        // Function and operations are sent only with the test on, as they have no effect
        // otherwise. Enabling it later through setStencilMode sends them then.
        ORB_GL(glStencilFunc)(stencilFunctionOf(s.function), s.reference, s.mask);
        ORB_GL(glStencilOp)(stencilOperationOf(s.stencilFail), stencilOperationOf(s.depthFail),
                            stencilOperationOf(s.depthPass));
    } else {
        ORB_GL(glDisable)(GL_STENCIL_TEST);
    }
}

void CGLCanvas::setStencilMode(const SStencilMode& mode)
{
    m_state.stencilMode = mode;
    sendStencil();
}

void CGLCanvas::setStencilMask(uint32_t mask)
{
    // This mask limits which bits are written, clearStencil included; the mask in SStencilMode is
    // used for the comparison.
    m_state.stencilWriteMask = mask;
    ORB_GL(glStencilMask)(mask);
}

void CGLCanvas::setClearColor(const CVector4& c)
{
    store4(m_state.clearRgba, c);
    ORB_GL(glClearColor)(c.x, c.y, c.z, c.w);
}

void CGLCanvas::setColorMask(bool r, bool g, bool b, bool a)
{
    m_state.colorWriteMask[0] = r;
    m_state.colorWriteMask[1] = g;
    m_state.colorWriteMask[2] = b;
    m_state.colorWriteMask[3] = a;
    ORB_GL(glColorMask)(r, g, b, a);
}

void CGLCanvas::sendCullMode()
{
    // loadState makes counter-clockwise faces the front ones. Mode 1 drops those and mode 2 the
    // back faces; unknown modes change nothing.
    switch (m_state.cullMode) {
    case 0: ORB_GL(glDisable)(GL_CULL_FACE); break;
    case 1:
        ORB_GL(glEnable)(GL_CULL_FACE);
        ORB_GL(glCullFace)(GL_FRONT);
        break;
    case 2:
        ORB_GL(glEnable)(GL_CULL_FACE);
        ORB_GL(glCullFace)(GL_BACK);
        break;
    default: break;
    }
}

void CGLCanvas::setCullMode(int mode)
{
    if (mode == m_state.cullMode)
        return;
    m_state.cullMode = mode;
    sendCullMode();
}

void CGLCanvas::setPolygonOffset(bool on, float factor, float units)
{
    m_state.polygonOffsetEnabled = on;
    m_state.polygonOffsetFactor = factor;
    m_state.polygonOffsetUnits = units;
    setCap(GL_POLYGON_OFFSET_FILL, on);
    ORB_GL(glPolygonOffset)(factor, units);
}

void CGLCanvas::setPolygonOffset(float factor, float units)
{
    // Either value being non-zero switches the offset on, so (0, 0) is the way to switch it off.
    setPolygonOffset(factor != 0.0f || units != 0.0f, factor, units);
}

namespace {

// Runs the body with OpenGL's model-view matrix current and puts the
// canvas's matrix mode back afterwards. Only the 3D modes send the canvas's
// matrix mode; the 2D settings keep OpenGL on the model-view matrix.
template <class F>
void withModelView(CGLCanvas& canvas, F&& body)
{
    const int mode = canvas.getDrawMode();
    // Outside the 3D modes OpenGL is on the model-view matrix already, whatever getMatrixMode
    // says, so neither switch is needed there.
    const bool other = canvas.getMatrixMode() != 0 && (mode == 0 || mode == 1) && !canvas.isIn2DMode();
    if (other)
        ORB_GL(glMatrixMode)(GL_MODELVIEW);
    body();
    if (other)
        canvas.selectMatrixMode();
}

} // namespace

void CGLCanvas::setClipPlane(int index, const CVector4* plane)
{
    if (index < 0 || index >= SCanvasState::kClipPlanes)
        return;
    // The 3D planes use the same OpenGL plane numbers as the window clip, so what was known about
    // the window planes no longer holds.
    m_windowPlanesOn = -1;
    if (!plane) {
        if (m_state.clipPlaneEnabled[index])
            ORB_GL(glDisable)(GL_CLIP_PLANE0 + index);
        // The old equation stays in m_state, and loadState still sends it, but with the plane
        // disabled.
        m_state.clipPlaneEnabled[index] = false;
        return;
    }
    if (!m_state.clipPlaneEnabled[index])
        ORB_GL(glEnable)(GL_CLIP_PLANE0 + index);
    const GLdouble equation[4] = {plane->x, plane->y, plane->z, plane->w};
    // Under the identity matrix the equation is taken in eye space, the same way loadState sends
    // it again.
    withModelView(*this, [&] {
        ORB_GL(glPushMatrix)();
        ORB_GL(glLoadIdentity)();
        ORB_GL(glClipPlane)(GL_CLIP_PLANE0 + index, equation);
        ORB_GL(glPopMatrix)();
    });
    m_state.clipPlaneEnabled[index] = true;
    store4(m_state.clipPlanes[index], *plane);
}

// ---------------------------------------------------------------------------
// Lighting and material

void CGLCanvas::applyMaterialAndLights()
{
    // The material goes out once after each loadState of a 3D mode; later changes are sent colour
    // by colour through setMaterialColour.
    if (!(m_appliedState & kAppliedMaterial)) {
        ORB_GL(glMaterialfv)(GL_FRONT, GL_AMBIENT, m_state.materialAmbient);
        ORB_GL(glMaterialfv)(GL_FRONT, GL_DIFFUSE, m_state.materialDiffuse);
        ORB_GL(glMaterialfv)(GL_FRONT, GL_SPECULAR, m_state.materialSpecular);
        ORB_GL(glMaterialfv)(GL_FRONT, GL_EMISSION, m_state.materialEmission);
        m_appliedState |= kAppliedMaterial;
    }
    // With the block valid the lights keep their state. Going on would switch off all lights that
    // callers have enabled since.
    if (m_appliedState & kAppliedLightBlock)
        return;
    setCap(GL_LIGHTING, m_state.lightingEnabled);
    setCap(GL_COLOR_MATERIAL, m_state.colorMaterialEnabled);
    ORB_GL(glLightModeli)(GL_LIGHT_MODEL_TWO_SIDE, m_state.twoSidedLighting ? 1 : 0);
    for (int i = 0; i < SCanvasState::kLights; ++i) {
        // m_state is cleared together with OpenGL, so setLightEnabled sees a real change when the
        // light is turned on again.
        m_state.lights[i].enabled = 0;
        ORB_GL(glDisable)(GL_LIGHT0 + i);
    }
    m_appliedState |= kAppliedLightBlock;
}

void CGLCanvas::applyLight(int n)
{
    const SCanvasLight& light = m_state.lights[n];
    // Sets the light's bit, so resendLight can send single fields from now on. attenuation[0], the
    // range, is stored but not sent, as OpenGL has no such parameter.
    m_appliedState |= appliedLightBit(n);
    ORB_GL(glLightfv)(GL_LIGHT0 + n, GL_AMBIENT, light.ambient);
    ORB_GL(glLightfv)(GL_LIGHT0 + n, GL_DIFFUSE, light.diffuse);
    ORB_GL(glLightfv)(GL_LIGHT0 + n, GL_SPECULAR, light.specular);
    ORB_GL(glLightf)(GL_LIGHT0 + n, GL_CONSTANT_ATTENUATION, light.attenuation[1]);
    ORB_GL(glLightf)(GL_LIGHT0 + n, GL_LINEAR_ATTENUATION, light.attenuation[2]);
    ORB_GL(glLightf)(GL_LIGHT0 + n, GL_QUADRATIC_ATTENUATION, light.attenuation[3]);
    applyLightPosition(n);
}

void CGLCanvas::applyLightPosition(int n)
{
    const SCanvasLight& light = m_state.lights[n];
    // The field called enabled holds the light's type: 1 directional, 2 point, 3 spot. For 0 or
    // other values no position is sent.
    if (light.enabled < 1 || light.enabled > 3)
        return;
    withModelView(*this, [&] {
        ORB_GL(glPushMatrix)();
        CMatrix lightView;
        std::copy(m_state.auxiliaryMatrix, m_state.auxiliaryMatrix + 16, lightView.m);
        // OpenGL multiplies the position by the current model-view matrix. Loading the light view
        // matrix places lights independently of the object matrix in use.
        loadGLMatrix(lightView);
        const GLenum id = GL_LIGHT0 + n;
        // A w of 0 makes OpenGL treat the position as a direction, which is what a directional
        // light needs.
        const float w = light.enabled == 1 ? 0.0f : 1.0f;
        const float position[4] = {light.position[0], light.position[1], light.position[2], w};
        ORB_GL(glLightfv)(id, GL_POSITION, position);
        if (light.enabled == 3) {
            ORB_GL(glLightfv)(id, GL_SPOT_DIRECTION, light.direction);
            // Values OpenGL refuses stay stored but are not sent: the
            // exponent lies in 0..128, the cut-off in 0..90 or is 180.
            const float cutoff = light.spot[0], exponent = light.spot[1];
            if (exponent >= 0.0f && exponent <= 128.0f)
                ORB_GL(glLightf)(id, GL_SPOT_EXPONENT, exponent);
            if ((cutoff >= 0.0f && cutoff <= 90.0f) || cutoff == 180.0f)
                ORB_GL(glLightf)(id, GL_SPOT_CUTOFF, cutoff);
        } else {
            // A cut-off of 180 means no cone; it removes the one left behind if this light was a
            // spot before.
            ORB_GL(glLightf)(id, GL_SPOT_CUTOFF, 180.0f);
        }
        ORB_GL(glPopMatrix)();
    });
}

void CGLCanvas::setLighting(bool on)
{
    if (on == m_state.lightingEnabled)
        return;
    // Switching on needs just the enable while the light block is valid. Otherwise
    // applyMaterialAndLights builds the block, which also leaves all lights off.
    m_state.lightingEnabled = on;
    if (!on)
        ORB_GL(glDisable)(GL_LIGHTING);
    else if (m_appliedState & kAppliedLightBlock)
        ORB_GL(glEnable)(GL_LIGHTING);
    else
        applyMaterialAndLights();
}

void CGLCanvas::setColorMaterial(bool on)
{
    if (on == m_state.colorMaterialEnabled)
        return;
    m_state.colorMaterialEnabled = on;
    setCap(GL_COLOR_MATERIAL, on);
}

void CGLCanvas::setTwoSidedLighting(bool on)
{
    if (on == m_state.twoSidedLighting)
        return;
    m_state.twoSidedLighting = on;
    ORB_GL(glLightModeli)(GL_LIGHT_MODEL_TWO_SIDE, on ? 1 : 0);
}

void CGLCanvas::setAmbientLight(const CVector4& colour)
{
    // The new colour is compared with the stored one, not with the last request, so small steps
    // add up: of steps of 0.0004 the third, at 0.0012, goes through.
    if (distance4(m_state.ambientLight, colour) < 0.001f)
        return;
    store4(m_state.ambientLight, colour);
    ORB_GL(glLightModelfv)(GL_LIGHT_MODEL_AMBIENT, m_state.ambientLight);
}

int CGLCanvas::setLightEnabled(int n, int type)
{
    if (n < 0 || n >= SCanvasState::kLights)
        return 0;
    // A light can be turned on only while the light block is valid; before that nothing is stored
    // or sent, though the type is returned.
    if (!(m_appliedState & kAppliedLightBlock))
        return type;
    SCanvasLight& light = m_state.lights[n];
    if (type == light.enabled)
        return type;
    // The type is stored first because applyLightPosition reads it to choose w and the spot
    // values.
    light.enabled = type;
    if (type == 0) {
        ORB_GL(glDisable)(GL_LIGHT0 + n);
        return 0;
    }
    ORB_GL(glEnable)(GL_LIGHT0 + n);
    // Colours and attenuation go out the first time the light is turned on after a loadState. The
    // position is sent every time, since it depends on the type.
    if (!(m_appliedState & appliedLightBit(n))) {
        m_appliedState |= appliedLightBit(n);
        ORB_GL(glLightfv)(GL_LIGHT0 + n, GL_AMBIENT, light.ambient);
        ORB_GL(glLightfv)(GL_LIGHT0 + n, GL_DIFFUSE, light.diffuse);
        ORB_GL(glLightfv)(GL_LIGHT0 + n, GL_SPECULAR, light.specular);
        ORB_GL(glLightf)(GL_LIGHT0 + n, GL_CONSTANT_ATTENUATION, light.attenuation[1]);
        ORB_GL(glLightf)(GL_LIGHT0 + n, GL_LINEAR_ATTENUATION, light.attenuation[2]);
        ORB_GL(glLightf)(GL_LIGHT0 + n, GL_QUADRATIC_ATTENUATION, light.attenuation[3]);
    }
    applyLightPosition(n);
    return type;
}

void CGLCanvas::setLightEnabled(int n, bool on)
{
    if (n < 0 || n >= SCanvasState::kLights)
        return;
    const int current = m_state.lights[n].enabled;
    // Turning on keeps the type of a light that is already on and otherwise makes it a point
    // light, type 2.
    setLightEnabled(n, on ? (current != 0 ? current : 2) : 0);
}

namespace {

bool lightIndexValid(int n) { return n >= 0 && n < SCanvasState::kLights; }

// After a light's field changed: while the light block is valid and the
// light on, the field alone is sent when the light was sent, else the whole
// light.
template <class SendField, class SendLight>
void resendLight(int32_t applied, int n, const SCanvasLight& light, SendField&& sendField, SendLight&& sendLight)
{
    // The callers have stored the value by now, so a light that is off costs no OpenGL call.
    if (!(applied & CGLCanvas::kAppliedLightBlock) || light.enabled == 0)
        return;
    if (applied & CGLCanvas::appliedLightBit(n))
        sendField();
    else
        sendLight();
}

} // namespace

void CGLCanvas::setLightPosition(int n, const CVector3& position)
{
    if (!lightIndexValid(n))
        return;
    SCanvasLight& light = m_state.lights[n];
    if (distance3(light.position, position) < 0.001f)
        return;
    light.position[0] = position.x;
    light.position[1] = position.y;
    light.position[2] = position.z;
    // Position, direction and spot values all go through applyLightPosition, because they depend
    // on the light's type and OpenGL needs the light view matrix loaded for them.
    resendLight(m_appliedState, n, light, [&] { applyLightPosition(n); }, [&] { applyLight(n); });
}

void CGLCanvas::setLightDirection(int n, const CVector3& direction)
{
    if (!lightIndexValid(n))
        return;
    SCanvasLight& light = m_state.lights[n];
    // The threshold is a hundred times finer than the one for positions, so small turns of a light
    // are still sent.
    if (distance3(light.direction, direction) < 0.00001f)
        return;
    light.direction[0] = direction.x;
    light.direction[1] = direction.y;
    light.direction[2] = direction.z;
    resendLight(m_appliedState, n, light, [&] { applyLightPosition(n); }, [&] { applyLight(n); });
}

void CGLCanvas::setLightSpot(int n, float cutoff, float exponent)
{
    if (!lightIndexValid(n))
        return;
    SCanvasLight& light = m_state.lights[n];
    // Both values must be close to the stored ones for the call to be skipped.
    if (std::fabs(light.spot[0] - cutoff) < 0.001f && std::fabs(light.spot[1] - exponent) < 0.00001f)
        return;
    light.spot[0] = cutoff;
    light.spot[1] = exponent;
    resendLight(m_appliedState, n, light, [&] { applyLightPosition(n); }, [&] { applyLight(n); });
}

void CGLCanvas::setLightAttenuation(int n, float range, float constant, float linear, float quadratic)
{
    if (!lightIndexValid(n))
        return;
    SCanvasLight& light = m_state.lights[n];
    float* a = light.attenuation;
    if (std::fabs(a[0] - range) < 0.001f && std::fabs(a[1] - constant) < 0.0001f &&
        std::fabs(a[2] - linear) < 0.0001f && std::fabs(a[3] - quadratic) < 0.0001f)
        return;
    // A change of the range alone also passes the test above. It is stored, and the three factors
    // are sent again with their values.
    a[0] = range;
    a[1] = constant;
    a[2] = linear;
    a[3] = quadratic;
    resendLight(
        m_appliedState, n, light,
        [&] {
            ORB_GL(glLightf)(GL_LIGHT0 + n, GL_CONSTANT_ATTENUATION, constant);
            ORB_GL(glLightf)(GL_LIGHT0 + n, GL_LINEAR_ATTENUATION, linear);
            ORB_GL(glLightf)(GL_LIGHT0 + n, GL_QUADRATIC_ATTENUATION, quadratic);
        },
        [&] { applyLight(n); });
}


namespace {

// A light colour: nothing when it moved less than 0.001; else stored and,
// while the light block is valid and the light on, sent alone when the light
// was sent, else with the whole light.
template <class ApplyLight>
void setLightColour(int32_t applied, int n, SCanvasLight& light, float* field, GLenum name, const CVector4& c,
                    ApplyLight&& applyLight)
{
    if (distance4(field, c) < 0.001f)
        return;
    // field points into m_state, so the callback below sends the stored copy.
    store4(field, c);
    resendLight(applied, n, light, [&] { ORB_GL(glLightfv)(GL_LIGHT0 + n, name, field); }, applyLight);
}

} // namespace

void CGLCanvas::setLightAmbient(int n, const CVector4& colour)
{
    // The index is checked before m_state.lights[n] is formed, since the helper takes a reference
    // to the light.
    if (lightIndexValid(n))
        setLightColour(m_appliedState, n, m_state.lights[n], m_state.lights[n].ambient, GL_AMBIENT, colour,
                       [&] { applyLight(n); });
}

void CGLCanvas::setLightDiffuse(int n, const CVector4& colour)
{
    if (lightIndexValid(n))
        setLightColour(m_appliedState, n, m_state.lights[n], m_state.lights[n].diffuse, GL_DIFFUSE, colour,
                       [&] { applyLight(n); });
}

void CGLCanvas::setLightSpecular(int n, const CVector4& colour)
{
    if (lightIndexValid(n))
        setLightColour(m_appliedState, n, m_state.lights[n], m_state.lights[n].specular, GL_SPECULAR, colour,
                       [&] { applyLight(n); });
}

namespace {

template <class SendAll>
void setMaterialColour(int32_t& applied, float* field, GLenum name, const CVector4& c, SendAll&& sendAll)
{
    if (distance4(field, c) < 0.001f)
        return;
    store4(field, c);
    // Before the light block exists the colour is only stored; applyMaterialAndLights sends it
    // together with the rest.
    if (!(applied & CGLCanvas::kAppliedLightBlock))
        return;
    if (applied & CGLCanvas::kAppliedMaterial)
        ORB_GL(glMaterialfv)(GL_FRONT, name, field);
    else
        sendAll();
}

} // namespace

void CGLCanvas::setMaterialAmbient(const CVector4& colour)
{
    setMaterialColour(m_appliedState, m_state.materialAmbient, GL_AMBIENT, colour, [&] { applyMaterialAndLights(); });
}

void CGLCanvas::setMaterialDiffuse(const CVector4& colour)
{
    setMaterialColour(m_appliedState, m_state.materialDiffuse, GL_DIFFUSE, colour, [&] { applyMaterialAndLights(); });
}

void CGLCanvas::setMaterialSpecular(const CVector4& colour)
{
    setMaterialColour(m_appliedState, m_state.materialSpecular, GL_SPECULAR, colour,
                      [&] { applyMaterialAndLights(); });
}

void CGLCanvas::setMaterialEmission(const CVector4& colour)
{
    setMaterialColour(m_appliedState, m_state.materialEmission, GL_EMISSION, colour,
                      [&] { applyMaterialAndLights(); });
}

// ---------------------------------------------------------------------------
// Fog

void CGLCanvas::applyFog()
{
    m_appliedState |= kAppliedFog;
    const int mode = m_state.fogMode;
    // Modes 0, 1 and 2 are linear, exponential and squared exponential fog.
    if (mode >= 0 && mode <= 2) {
        static const GLint modes[3] = {GL_LINEAR, GL_EXP, GL_EXP2};
        ORB_GL(glEnable)(GL_FOG);
        ORB_GL(glFogi)(GL_FOG_MODE, modes[mode]);
    } else if (mode == 16) {
        ORB_GL(glDisable)(GL_FOG);
        ORB_GL(glFogf)(GL_FOG_START, 10000.0f);
        ORB_GL(glFogf)(GL_FOG_END, 20000.0f);
    }
    ORB_GL(glFogfv)(GL_FOG_COLOR, m_state.fogColor);
    ORB_GL(glFogf)(GL_FOG_DENSITY, m_state.fogDensity);
    ORB_GL(glFogf)(GL_FOG_START, m_state.fogStart);
    ORB_GL(glFogf)(GL_FOG_END, m_state.fogEnd);
}

void CGLCanvas::setFog(int mode)
{
    if (mode == m_state.fogMode)
        return;
    m_state.fogMode = mode;
    // The first change after loadState cleared the bit sends colour, density and range as well.
    // Once the bit is set, the other fog setters send their own values and a change of mode sends
    // the mode.
    if (!(m_appliedState & kAppliedFog)) {
        applyFog();
        return;
    }
    if (mode >= 0 && mode <= 2) {
        static const GLint modes[3] = {GL_LINEAR, GL_EXP, GL_EXP2};
        ORB_GL(glEnable)(GL_FOG);
        ORB_GL(glFogi)(GL_FOG_MODE, modes[mode]);
    } else if (mode == 16) {
        ORB_GL(glDisable)(GL_FOG);
        ORB_GL(glFogf)(GL_FOG_START, 10000.0f);
        ORB_GL(glFogf)(GL_FOG_END, 20000.0f);
    }
}

void CGLCanvas::setFogColor(const CVector4& colour)
{
    store4(m_state.fogColor, colour);
    // Without the bit the colour waits in m_state until applyFog sends it.
    if (m_appliedState & kAppliedFog)
        ORB_GL(glFogfv)(GL_FOG_COLOR, m_state.fogColor);
}

void CGLCanvas::setFogDensity(float density)
{
    m_state.fogDensity = density;
    if (m_appliedState & kAppliedFog)
        ORB_GL(glFogf)(GL_FOG_DENSITY, density);
}

void CGLCanvas::setFogRange(float start, float end)
{
    m_state.fogStart = start;
    m_state.fogEnd = end;
    if (!(m_appliedState & kAppliedFog))
        return;
    // While fog is off the far range stays in OpenGL, so a program that reads it sees no fog; the
    // requested range is only stored.
    const bool none = m_state.fogMode == 16;
    ORB_GL(glFogf)(GL_FOG_START, none ? 10000.0f : start);
    ORB_GL(glFogf)(GL_FOG_END, none ? 20000.0f : end);
}

bool CGLCanvas::fogFactorIsZeroUpTo(float depth)
{
    // The values are read back from OpenGL, as m_state may hold settings not sent yet and mode 16
    // sends a range of its own.
    GLfloat start = 0.0f, end = 0.0f, colour[4] = {};
    ORB_GL(glGetFloatv)(GL_FOG_START, &start);
    ORB_GL(glGetFloatv)(GL_FOG_END, &end);
    ORB_GL(glGetFloatv)(GL_FOG_COLOR, colour);
    // A finite colour: mix(c, colour, 0) then gives c itself. The margin
    // takes in the rounding of the depth the program computes.
    for (const GLfloat c : colour)
        if (!std::isfinite(c))
            return false;
    // For depth 100 the fog must start beyond 201. An infinite or NaN depth or end gives false,
    // which is the cautious answer.
    return std::isfinite(depth) && std::isfinite(end) && end > start && start > depth * 2.0f + 1.0f;
}

// ---------------------------------------------------------------------------
// Shader program and texture units

void CGLCanvas::setProgram(CBaseProgram* program)
{
    switchProgram(getProgram(), program);
    // During a 2D mode a program is waiting to be resumed. It is replaced by the new one, or the
    // next loadState would bring the old program back.
    if (m_suspendedProgram.program())
        m_suspendedProgram.replace(GLSLProgram::current());
}

void CGLCanvas::switchProgram(CBaseProgram* oldProgram, CBaseProgram* newProgram)
{
    if (oldProgram == newProgram)
        return;
    if (!newProgram)
        GLSLProgram::useNone();
    else
        newProgram->use();
}

void CGLCanvas::selectTextureUnit(int unit)
{
    // The active unit is remembered, so it has to be changed through this method alone; a direct
    // OpenGL call would make later requests be skipped wrongly. Units out of range are ignored.
    if (unit == m_activeTextureUnit || unit < 0 || unit >= m_textureUnitCount)
        return;
    m_activeTextureUnit = unit;
    if (glActiveTextureARB)
        ORB_GL(glActiveTextureARB)(GL_TEXTURE0_ARB + unit);
}

// ---------------------------------------------------------------------------
// Vertex arrays and mesh drawing

void CGLCanvas::resetVertexArrays()
{
    // The pointer records stay. Only the wanted flags go, and state 0 makes the next draw switch
    // the arrays accordingly.
    m_arrayEnableState = 0;
    m_wantedArrays.fill(false);
}

void CGLCanvas::setArrayPointer(int usage, int typeCode, int count, int stride, const void* pointer, int size)
{
    if (usage < 0 || usage >= kArrayRecords)
        return;
    SArrayPointer& record = m_arrayPointers[usage];
    record.stride = stride;
    record.type = typeCode;
    record.count = count;
    record.pointer = pointer;
    record.size = size;
    // The wanted flag first: a pointer sent at once must follow the flag it
    // is about to have, or a newly wanted array would keep a stale pointer.
    const int flag = arrayFlagOfUsage(usage);
    if (flag >= 0 && m_wantedArrays[flag] != (pointer != nullptr)) {
        m_wantedArrays[flag] = pointer != nullptr;
        m_arrayEnableState = 0;
    }
    // The pointer is sent at once only if OpenGL holds this canvas's client pointers. In any other
    // state sendCanvasPointers sends all records before the next client draw.
    if (m_arrayPointerState == 1 && usage <= 8 && GLArrayStateCache::instance().getArrayOwner() == m_arrayOwnerId) {
        // While a buffer object is bound, OpenGL would take the address as an offset into it.
        GLArrayStateCache::instance().bindArrayBuffer(0);
        sendArrayPointer(usage);
    }
}

void CGLCanvas::sendArrayPointer(int usage)
{
    const SArrayPointer& r = m_arrayPointers[usage];
    const GLenum type = arrayTypeOf(r.type);
    if (type == 0)
        return;
    const int flag = arrayFlagOfUsage(usage);
    // Arrays that are not wanted keep their old pointer in OpenGL, which is harmless while they
    // are disabled. Positions are sent in any case.
    const bool wanted = flag >= 0 && m_wantedArrays[flag];
    switch (usage) {
    case 0: ORB_GL(glVertexPointer)(r.count, type, r.stride, r.pointer); break;
    case 1:
        if (wanted)
            ORB_GL(glNormalPointer)(type, r.stride, r.pointer);
        break;
    case 2:
        if (wanted)
            ORB_GL(glColorPointer)(r.count, type, r.stride, r.pointer);
        break;
    case 3:
        if (wanted && glSecondaryColorPointer)
            ORB_GL(glSecondaryColorPointer)(r.count, type, r.stride, r.pointer);
        break;
    case 4:
        if (wanted && glFogCoordPointer)
            ORB_GL(glFogCoordPointer)(type, r.stride, r.pointer);
        break;
    case 5: case 6: case 7: case 8:
        if (wanted) {
            // glTexCoordPointer acts on the client unit selected here: usage 7 selects unit 2.
            if (m_extensions.multitexture)
                ORB_GL(glClientActiveTexture)(GL_TEXTURE0 + (usage - 5));
            ORB_GL(glTexCoordPointer)(r.count, type, r.stride, r.pointer);
        }
        break;
    default: break;
    }
}

void CGLCanvas::claimArrays()
{
    GLArrayStateCache& cache = GLArrayStateCache::instance();
    if (cache.getArrayOwner() == m_arrayOwnerId)
        return;
    // Another canvas or owner has changed the pointers since. Both states go back to 0, so the
    // prepare methods send pointers and switches again.
    cache.setArrayOwner(m_arrayOwnerId);
    m_arrayPointerState = 0;
    m_arrayEnableState = 0;
}

void CGLCanvas::sendCanvasPointers()
{
    GLArrayStateCache::instance().bindArrayBuffer(0);
    for (int usage = 0; usage <= 8; ++usage)
        sendArrayPointer(usage);
    m_arrayPointerState = 1;
}

void CGLCanvas::setClientArrays(CQelVertexDescription* description, const void* data, int sizeInBytes)
{
    // A new description drops any state built from the old one; the reset then clears the flags of
    // elements the new one may lack. A null description leaves no array wanted.
    setVertexDescription(description);
    resetVertexArrays();
    if (!description)
        return;
    for (int i = 0; i < description->getElementCount(); ++i) {
        const CQelVertexProperty& e = description->getElement(i);
        if (!e.isBound())
            continue;
        // A null data pointer must stay null: adding the offset would look like a real address,
        // and setArrayPointer would enable the array.
        const void* pointer =
            data ? static_cast<const void*>(static_cast<const uint8_t*>(data) + e.offset) : nullptr;
        setArrayPointer(e.usage, canvasFormatOf(e.type), e.count, description->getStride(), pointer, sizeInBytes);
    }
}

bool CGLCanvas::prepareClientDraw()
{
    // An enabled position array without a pointer would make OpenGL read
    // from address 0.
    if (m_wantedArrays[0] && !m_arrayPointers[0].pointer)
        return false;
    // Claiming comes first because it may reset the two states tested below.
    claimArrays();
    if (m_arrayPointerState != 1)
        sendCanvasPointers();
    if (m_arrayEnableState != 1) {
        GLArrayStateCache::instance().applyArrays(m_wantedArrays);
        m_arrayEnableState = 1;
    }
    return true;
}

void CGLCanvas::drawArrays(int primitive, int first, int count)
{
    GLenum mode = 0;
    // prepareClientDraw stands last in the condition, so a refused call changes no array state.
    if (!primitiveOf(primitive, mode) || first < 0 || count < 0 || !prepareClientDraw())
        return;
    orb::gl::tellDrawWatch(mode, first, count);
    ORB_GL(glDrawArrays)(mode, first, count);
    noteDrawn(count);
}

void CGLCanvas::drawElements(int primitive, int first, int count, int indexType, const void* indices)
{
    GLenum mode = 0, type = 0;
    int size = 0;
    if (!primitiveOf(primitive, mode) || !indexTypeOf(indexType, type, size) || first < 0 || count < 0 || !indices ||
        !prepareClientDraw())
        return;
    // With an element buffer bound, OpenGL would read the index pointer as an offset into that
    // buffer.
    GLArrayStateCache::instance().bindElementBuffer(0);
    // The first index is turned into bytes: index 6 of 2-byte indices starts 12 bytes in.
    const void* from = static_cast<const uint8_t*>(indices) + size_t(first) * size_t(size);
    orb::gl::tellDrawWatch(mode, 0, count, type, from);
    ORB_GL(glDrawElements)(mode, count, type, from);
    noteDrawn(count);
}

void CGLCanvas::setConstantTexCoord(int unit, float x, float y, float z, float w)
{
    if (unit < 0 || unit > 7)
        return;
    // OpenGL uses this value for all vertices while the unit's texture coordinate array is
    // disabled.
    ORB_GL(glMultiTexCoord4f)(GL_TEXTURE0 + unit, x, y, z, w);
}

void CGLCanvas::setVertexDescription(CQelVertexDescription* description)
{
    if (description == m_vertexDescription.get())
        return;
    m_vertexDescription = description;
    // State 2 was derived from the old description and is void now. State 1 comes from the
    // canvas's own records, which do not depend on the description.
    if (m_arrayEnableState == 2)
        m_arrayEnableState = 0;
    if (m_arrayPointerState == 2)
        m_arrayPointerState = 0;
}

void CGLCanvas::setVertexBuffer(CQelVertexBuffer* buffer)
{
    if (buffer == m_vertexBuffer.get())
        return;
    m_vertexBuffer = buffer;
    // The enabled arrays follow from the description alone, so only the pointers have to be sent
    // again.
    if (m_arrayPointerState == 2)
        m_arrayPointerState = 0;
}

void CGLCanvas::setIndexBuffer(CQelIndexBuffer* buffer) { m_indexBuffer = buffer; }

bool CGLCanvas::prepareBufferDraw()
{
    // A buffer that is not of the OpenGL kind fails the cast, and the draw is skipped.
    CGLVertexBuffer* buffer = dynamic_cast<CGLVertexBuffer*>(m_vertexBuffer.get());
    CQelVertexDescription* description = m_vertexDescription.get();
    if (!buffer || !description)
        return false;
    claimArrays();
    // Successive draws from the same buffer and description find both states at 2 and send nothing
    // here.
    if (m_arrayPointerState != 2) {
        buffer->setupVertexArrays(*description);
        m_arrayPointerState = 2;
    }
    if (m_arrayEnableState != 2) {
        GLArrayStateCache::FlagSet wanted;
        wantedArraysFromDescription(*description, wanted);
        GLArrayStateCache::instance().applyArrays(wanted);
        m_arrayEnableState = 2;
    }
    return true;
}

void CGLCanvas::drawArraysFromBuffer(int primitive, int first, int count)
{
    GLenum mode = 0;
    if (!primitiveOf(primitive, mode) || first < 0 || count < 0)
        return;
    // The vertices must lie inside the buffer.
    const CQelVertexDescription* description = m_vertexDescription.get();
    // The sum is made in 64 bits so that large values cannot wrap. With stride 32 and 3200 bytes,
    // first 90 and count 10 end exactly at 3200 and pass; count 11 needs 3232 and is refused.
    if (m_vertexBuffer && description &&
        (int64_t(first) + count) * description->getStride() > m_vertexBuffer->getSize())
        return;
    if (!prepareBufferDraw())
        return;
    orb::gl::tellDrawWatch(mode, first, count);
    ORB_GL(glDrawArrays)(mode, first, count);
    noteDrawn(count);
}

void CGLCanvas::drawElementsFromBuffer(int primitive, int first, int count, int indexType)
{
    GLenum mode = 0, type = 0;
    int size = 0;
    CGLIndexBuffer* indices = dynamic_cast<CGLIndexBuffer*>(m_indexBuffer.get());
    if (!primitiveOf(primitive, mode) || !indexTypeOf(indexType, type, size) || first < 0 || count < 0 || !indices)
        return;
    // The indices must lie inside the index buffer.
    if ((int64_t(first) + count) * size > indices->getSize())
        return;
    if (!prepareBufferDraw())
        return;
    // getIndexPointer takes a byte offset, hence the multiplication by the index size; the range
    // check above bounds it by the buffer's size.
    const void* from = indices->getIndexPointer(first * size);
    orb::gl::tellDrawWatch(mode, 0, count, type, from);
    ORB_GL(glDrawElements)(mode, count, type, from);
    noteDrawn(count);
}

void CGLCanvas::setFlushAfterVertices(int vertices)
{
    // Zero or a negative number turns the extra flushing off. The count starts over, so draws made
    // before the call do not matter.
    m_flushAfterVertices = vertices > 0 ? vertices : 0;
    m_verticesSinceFlush = 0;
}

void CGLCanvas::noteDrawn(int count)
{
    orb::gl::countElementsDrawn(count);
    if (m_flushAfterVertices <= 0)
        return;
    // With a limit of 10000, two draws of 6000 flush after the second. The surplus of 2000 is
    // dropped, as the count restarts at 0.
    m_verticesSinceFlush += count;
    if (m_verticesSinceFlush < m_flushAfterVertices)
        return;
    ORB_GL(glFlush)();
    m_verticesSinceFlush = 0;
}

CQelVertexDescription* CGLCanvas::createVertexDescription(int stride, int elementCount)
{
    return new CQelVertexDescription(stride, elementCount);
}

CQelVertexBuffer* CGLCanvas::createVertexBuffer(int size, const void* data, int usageFlags, int streamFlag)
{
    // Without buffer objects the normal kind stands in, so callers use the same interface on
    // either kind of driver.
    if (m_extensions.vertexBufferObject)
        return new CVBOVertexBuffer(size, data, usageFlags, streamFlag);
    return new CNormalVertexBuffer(size, data, usageFlags, streamFlag);
}

CQelIndexBuffer* CGLCanvas::createIndexBuffer(int size, const void* data, int usageFlags, int streamFlag)
{
    if (m_extensions.vertexBufferObject)
        return new CVBOIndexBuffer(size, data, usageFlags, streamFlag);
    return new CNormalIndexBuffer(size, data, usageFlags, streamFlag);
}

// ---------------------------------------------------------------------------
// The 2D batch

void CGLCanvas::flushBatch()
{
    // An empty batch returns before any array state is touched, which is why the callers can flush
    // freely.
    if (m_batchCount == 0)
        return;
    // Other drawing may have pointed the arrays at its own (smaller) vertex
    // data; the batch is never drawn from anything but its own store.
    if (m_vertexDescription.get() != m_batchDescription.get() || m_arrayPointers[0].pointer != m_batch.getData())
        setClientArrays(m_batchDescription.get(), m_batch.getData(), m_batchCapacity * int(sizeof(SBuffer_Vertex)));
    // Primitive 0 is triangles, so three batch vertices make one triangle. The count is reset even
    // if the draw is refused; the vertices do not show up in a later flush.
    drawArrays(0, 0, m_batchCount);
    m_batchCount = 0;
}
