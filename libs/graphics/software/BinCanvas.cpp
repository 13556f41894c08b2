/*
 * Points the software vertex, raster and pixel stages at memory owned by someone else, and moves
 * pixels to and from it singly, in spans, as arrays or scaled. The setters store into m_state and
 * pass matrices, depth mode and viewport on to the drawing objects at once; changes that affect
 * the built program raise m_programDirty. setSurface has to come before a viewport or scissor,
 * because it resets both. applyViewport then derives m_clipRect, which bounds the clears and the
 * pixel drawer. Canvases are pooled per thread, with resetForReuse clearing what the last user
 * left, and the long copies poll the target object for cancellation.
 */
#include "software/BinCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/Report.h"
#include "software/BinBitmap.h"
#include "vertex/VertexDescription.h"

namespace {

void copy4(float* dst, const CVector4& v)
{
    dst[0] = v.x;
    dst[1] = v.y;
    dst[2] = v.z;
    dst[3] = v.w;
}

// Truncation toward zero of a pixel coordinate; false when it cannot be a
// pixel of a surface (not finite or far outside the int range).
bool pixelCoordinate(float v, int& out)
{
    // As a float, 2147483647 rounds up to 2147483648, so the comparison must be >= to keep the
    // cast in range. Values between -1 and 0 pass and become 0, so -0.5 names the first pixel
    // while -1 is rejected later by the bounds test.
    if (!std::isfinite(v) || v <= -2147483648.0f || v >= 2147483647.0f)
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

// The renderer keeps a pointer to m_pixelDrawer, so both live and die with the canvas. The 320 x
// 240 viewport holds until the first setSurface, which replaces it through applyViewport.
CBinCanvas::CBinCanvas(CBinPaintControl* paintControl) : m_paintControl(paintControl)
{
    for (auto& stage : m_stageConstantRegisters)
        for (int32_t& r : stage)
            r = -1;
    m_vertexDrawer.initVertexMachine(32);
    m_vertexOutput.assign(kVertexOutputCapacity, 0.0f);
    m_renderer = std::make_unique<SoftwareRenderer>(&m_pixelDrawer);
    m_renderer->setViewport(0.0f, 0.0f, 320.0f, 240.0f);
    m_logicalSize = CIVector2(0, 0);
    m_pixelSize = CIVector2(0, 0);
    createPenAndBrush();
}

CBinCanvas::~CBinCanvas() = default;

// The memory stays the caller's and must remain valid until another surface is set. A mismatched
// surface keeps its size but gets a null pixel pointer. Every call puts the viewport and the
// scissor rectangle back to the whole surface and turns the scissor off, so the caller's own
// values must be set afterwards.
void CBinCanvas::setSurface(void* pixels, int width, int height, int pitch, int bitsPerPixel, int format)
{
    width = std::clamp(width, 0, kMaxSurfaceSide);
    height = std::clamp(height, 0, kMaxSurfaceSide);
    uint8_t* first = static_cast<uint8_t*>(pixels);
    // A surface whose pixel size does not fit its format, or whose rows do
    // not fit the pitch, is not drawn on.
    if (getFormatBitsPerPixel(format) != bitsPerPixel || int64_t(width) * (bitsPerPixel / 8) > pitch)
        first = nullptr;
    m_surfacePixels = first;
    m_pixelDrawer.setSurface(first, width, height, pitch, bitsPerPixel, format);
    // The comparison needs the old m_surfaceWidth and m_surfaceHeight, so it runs before they are
    // overwritten. An existing depth buffer is cleared and resized for a new size but keeps its
    // contents for the same one; none is created here.
    if ((width != m_surfaceWidth || height != m_surfaceHeight) && !m_depthBuffer.empty()) {
        m_depthBuffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f);
        m_pixelDrawer.setDepthBuffer(getDepthBuffer(), width);
    }
    m_surfaceBytesPerPixel = bitsPerPixel / 8;
    m_surfacePitch = pitch;
    m_surfaceFormat = format;
    m_surfaceBitsPerPixel = bitsPerPixel;
    m_surfaceWidth = width;
    m_surfaceHeight = height;
    m_logicalSize = CIVector2(width, height);
    m_pixelSize = CIVector2(width, height);
    m_state.viewport[0] = m_state.viewport[1] = 0;
    m_state.viewport[2] = width;
    m_state.viewport[3] = height;
    std::copy(m_state.viewport, m_state.viewport + 4, m_state.scissorRect);
    m_state.scissorEnabled = false;
    resizeRowArrays(height);
    // Clamps against the surface size and reads the viewport, so it has to follow the assignments
    // of both.
    applyViewport();
}

// Without keepDepthBuffer the old depth buffer is dropped before setSurface, which would otherwise
// allocate it again at the new size.
void CBinCanvas::setSurfaceFromLock(const CBitmapLock& lock, bool keepDepthBuffer)
{
    if (!keepDepthBuffer && !m_depthBuffer.empty()) {
        std::vector<float>().swap(m_depthBuffer);
        m_pixelDrawer.setDepthBuffer(nullptr, 0);
    }
    setSurface(lock.data, lock.width, lock.height, lock.rowSize, getFormatBitsPerPixel(lock.format), lock.format);
}

// Does nothing when a buffer exists, so its depths survive a second call. The new buffer starts at
// 0, the farthest value, since the stored depth is 1/w.
void CBinCanvas::allocateDepthBuffer()
{
    if (!m_depthBuffer.empty() || m_surfaceWidth == 0 || m_surfaceHeight == 0)
        return;
    m_depthBuffer.assign(static_cast<size_t>(m_surfaceWidth) * static_cast<size_t>(m_surfaceHeight), 0.0f);
    m_pixelDrawer.setDepthBuffer(getDepthBuffer(), m_surfaceWidth);
}

// The three arrays have one entry for each surface row. They are rebuilt only for a new height,
// with null edges and marks of -1; at an unchanged height their contents stay.
void CBinCanvas::resizeRowArrays(int height)
{
    if (height == m_rowArraysHeight)
        return;
    m_rowArraysHeight = height;
    m_rowFirstEdge.assign(static_cast<size_t>(height), nullptr);
    m_rowLastEdge.assign(static_cast<size_t>(height), nullptr);
    m_rowMarks.assign(static_cast<size_t>(height), -1);
}

// An enabled scissor replaces the viewport as the source of the clip rectangle; the two are not
// intersected. On a surface 100 wide, x = -10 with width 50 gives left 0 and right 40, so a clip
// width of 40. The sums are made in 64 bits so that a large x plus width cannot overflow.
void CBinCanvas::applyViewport()
{
    const int32_t* r = m_state.scissorEnabled ? m_state.scissorRect : m_state.viewport;
    // The clip rectangle never leaves the surface, whatever the caller set.
    const int64_t left = std::clamp<int64_t>(r[0], 0, m_surfaceWidth);
    const int64_t top = std::clamp<int64_t>(r[1], 0, m_surfaceHeight);
    const int64_t right = std::clamp<int64_t>(int64_t(r[0]) + std::max(0, r[2]), left, m_surfaceWidth);
    const int64_t bottom = std::clamp<int64_t>(int64_t(r[1]) + std::max(0, r[3]), top, m_surfaceHeight);
    m_clipRect[0] = static_cast<int32_t>(left);
    m_clipRect[1] = static_cast<int32_t>(top);
    m_clipRect[2] = static_cast<int32_t>(right - left);
    m_clipRect[3] = static_cast<int32_t>(bottom - top);
    m_pixelDrawer.setClip(m_clipRect[0], m_clipRect[1], static_cast<int>(right), static_cast<int>(bottom));
    // The renderer gets the viewport as it was set, not the clipped rectangle: clamping it here
    // would shift and rescale the picture rather than cut it off.
    const int32_t* v = m_state.viewport;
    m_renderer->setViewport(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                            static_cast<float>(v[3]));
}

// Brings a pooled canvas back to a neutral state, so that no surface, target, program or texture
// stage of the last user remains. The depth buffer goes first, which spares setSurface from
// resizing it.
void CBinCanvas::resetForReuse()
{
    std::vector<float>().swap(m_depthBuffer);
    m_pixelDrawer.setDepthBuffer(nullptr, 0);
    setSurface(nullptr, 0, 0, 0, 0, 1);
    m_surfaceOwner = nullptr;
    setTarget(nullptr);
    m_position = CIVector2();
    resetCanvasState(m_state);
    m_pixelDrawer.drawInfo = di_normal();
    // Written straight to the drawer because resetCanvasState is handed only m_state. 11 is what
    // drawerDepthMode gives for the canvas code 8.
    m_pixelDrawer.depthMode = 11;
    m_vertexDrawer.drawInfo = di_normal();
    m_filterAlpha = false;
    setProgram(nullptr);
    for (int u = 0; u < SCanvasState::kStages; ++u) {
        m_stageBitmaps[u] = nullptr;
        m_stageCanvases[u] = nullptr;
        m_pixelDrawer.samplers[u] = TextureSampler();
    }
    resetVertexArrays();
    m_verticesReady = false;
    m_programDirty = true;
}

// A canvas made by the creators below has no paint control, so beginPaint and endPaint do nothing
// on it.
void CBinCanvas::beginPaint()
{
    if (m_paintControl)
        m_paintControl->beginPaint();
}

void CBinCanvas::endPaint()
{
    if (m_paintControl)
        m_paintControl->endPaint();
}

// The renderer needs the target too, as it is a separate object; the copies in this class find it
// through cancelHolder.
void CBinCanvas::setTarget(ReferenceQelOB* target)
{
    CQelCanvas::setTarget(target);
    m_renderer->setTarget(target);
}

// m_lock is held just for the change of the count, not until endAccess, so the pair marks the
// canvas as in use without keeping other threads out.
void CBinCanvas::beginAccess()
{
    CSectionGuard guard(m_lock);
    ++m_accessCount;
}

void CBinCanvas::endAccess()
{
    CSectionGuard guard(m_lock);
    --m_accessCount;
}

// Returns a description by value that still points at the surface's own pixels. It goes stale with
// the next setSurface.
CBitmapLock CBinCanvas::surfaceLock() const
{
    CBitmapLock lk;
    lk.width = m_surfaceWidth;
    lk.height = m_surfaceHeight;
    lk.rowSize = m_surfacePitch;
    lk.format = m_surfaceFormat;
    lk.data = m_surfacePixels;
    return lk;
}

// Nothing is really locked: the pixels are already in memory, so the description is filled in and
// unlockSurface has nothing to undo.
void CBinCanvas::lockSurface(CSurfaceDescription& surface)
{
    surface.width = m_surfaceWidth;
    surface.height = m_surfaceHeight;
    surface.rowSize = m_surfacePitch;
    surface.format = m_surfaceFormat;
    surface.data = m_surfacePixels;
}

void CBinCanvas::unlockSurface(CSurfaceDescription&) {}

// --- render state

void CBinCanvas::setModelViewMatrix(const CMatrix& m)
{
    std::memcpy(m_state.modelViewMatrix, m.m, sizeof m.m);
    m_vertexDrawer.setMatrix(0, m.m);
}

void CBinCanvas::setProjectionMatrix(const CMatrix& m)
{
    std::memcpy(m_state.projectionMatrix, m.m, sizeof m.m);
    m_renderer->setProjectionMatrix(m.m);
}

void CBinCanvas::setTextureMatrix(int stage, const CMatrix& m)
{
    std::memcpy(m_state.textureStages[stage].textureMatrix, m.m, sizeof m.m);
}

// Mode 0 sends the stored projection and model-view matrices to the renderer and the vertex drawer
// again; other modes are just recorded.
void CBinCanvas::setDrawMode(int mode)
{
    if (mode == 0) {
        setDepthMode(m_state.depthMode);
        // The state holds plain floats while the setters take a CMatrix. The local copies also
        // keep the setters' memcpy from having the same memory as source and destination.
        CMatrix projection, modelView;
        std::memcpy(projection.m, m_state.projectionMatrix, sizeof projection.m);
        std::memcpy(modelView.m, m_state.modelViewMatrix, sizeof modelView.m);
        setProjectionMatrix(projection);
        setModelViewMatrix(modelView);
    }
    m_state.drawMode = mode;
}

void CBinCanvas::setClearColor(const CVector4& colour) { copy4(m_state.clearRgba, colour); }

// A point at w = 2 is stored as 0.5 and one at w = 10 as 0.1, so the nearer one has the larger
// number. The mapping is its own inverse, and the pairs of the plain codes repeat 7 higher: 1 and
// 4, then 8 and 11.
int CBinCanvas::drawerDepthMode(int mode)
{
    // The canvas codes compare z; the drawer stores 1/w, which grows toward
    // the viewer, so less and greater swap, as do less-equal and
    // greater-equal. The write flag (codes 7-13) stays.
    switch (mode) {
    case 1: return 4;
    case 4: return 1;
    case 5: return 6;
    case 6: return 5;
    case 8: return 11;
    case 11: return 8;
    case 12: return 13;
    case 13: return 12;
    default: return mode;
    }
}

// m_state keeps the canvas code and the drawer the converted one. Since an equal code returns
// early, whoever changes one of them directly must change the other as well.
void CBinCanvas::setDepthMode(int mode)
{
    if (mode != m_state.depthMode) {
        m_state.depthMode = mode;
        m_pixelDrawer.depthMode = drawerDepthMode(mode);
    }
}

// The fixed program computes alpha only when blending or the alpha test
// needs it, so both modes take part in its build.
void CBinCanvas::setBlendMode(int mode)
{
    if (mode != m_state.blendMode) {
        m_state.blendMode = mode;
        m_programDirty = true;
    }
}

void CBinCanvas::setAlphaTestMode(int mode)
{
    if (mode != m_state.alphaTestMode) {
        m_state.alphaTestMode = mode;
        m_programDirty = true;
    }
}

void CBinCanvas::setAlphaReference(float value)
{
    if (value != m_state.alphaReference)
        m_state.alphaReference = value;
}

// Switching the fog mode asks for a new program; the colour, range and density setters below store
// their numbers without doing so.
void CBinCanvas::setFogMode(int mode)
{
    if (mode != m_state.fogMode) {
        m_state.fogMode = mode;
        m_programDirty = true;
    }
}

void CBinCanvas::setFogColor(const CVector3& colour)
{
    m_state.fogColor[0] = colour.x;
    m_state.fogColor[1] = colour.y;
    m_state.fogColor[2] = colour.z;
}

void CBinCanvas::setFogRange(float start, float end)
{
    m_state.fogStart = start;
    m_state.fogEnd = end;
}

void CBinCanvas::setFogDensity(float density) { m_state.fogDensity = density; }

void CBinCanvas::setLighting(bool on)
{
    if (on != m_state.lightingEnabled) {
        m_state.lightingEnabled = on;
        m_programDirty = true;
    }
}

void CBinCanvas::setColorMaterial(bool on)
{
    if (on != m_state.colorMaterialEnabled) {
        m_state.colorMaterialEnabled = on;
        m_programDirty = true;
    }
}

void CBinCanvas::setLightEnabled(int light, bool on) { m_state.lights[light].enabled = on ? 1 : 0; }

void CBinCanvas::setLightPosition(int light, const CVector4& p)
{
    float* d = m_state.lights[light].position;
    d[0] = p.x;
    d[1] = p.y;
    d[2] = p.z;
}

void CBinCanvas::setLightDirection(int light, const CVector3& v)
{
    float* d = m_state.lights[light].direction;
    d[0] = v.x;
    d[1] = v.y;
    d[2] = v.z;
}

void CBinCanvas::setLightSpot(int light, float cutoff, float exponent)
{
    m_state.lights[light].spot[0] = cutoff;
    m_state.lights[light].spot[1] = exponent;
}

void CBinCanvas::setLightAttenuation(int light, float range, float constant, float linear, float quadratic)
{
    float* a = m_state.lights[light].attenuation;
    a[0] = range;
    a[1] = constant;
    a[2] = linear;
    a[3] = quadratic;
}

void CBinCanvas::setLightAmbient(int light, const CVector4& c) { copy4(m_state.lights[light].ambient, c); }
void CBinCanvas::setMaterialAmbient(const CVector4& c) { copy4(m_state.materialAmbient, c); }
void CBinCanvas::setLightDiffuse(int light, const CVector4& c) { copy4(m_state.lights[light].diffuse, c); }
void CBinCanvas::setMaterialDiffuse(const CVector4& c) { copy4(m_state.materialDiffuse, c); }
void CBinCanvas::setLightSpecular(int light, const CVector4& c) { copy4(m_state.lights[light].specular, c); }
void CBinCanvas::setMaterialSpecular(const CVector4& c, float) { copy4(m_state.materialSpecular, c); }
void CBinCanvas::setMaterialEmission(const CVector4& c) { copy4(m_state.materialEmission, c); }
void CBinCanvas::setAmbientLight(const CVector4& c) { copy4(m_state.ambientLight, c); }

// A null plane changes the mode and keeps the coefficients set earlier; otherwise plane must point
// to four floats. The program is marked for a rebuild even when nothing differs, so repeated calls
// are not free.
void CBinCanvas::setTexGen(int stage, int coordinate, int mode, const float* plane)
{
    STexGen& g = m_state.textureStages[stage].texGen[coordinate];
    g.mode = mode;
    if (plane)
        std::copy(plane, plane + 4, g.plane);
    m_programDirty = true;
}

void CBinCanvas::setTextureEnvMode(int stage, int mode)
{
    if (mode != m_state.textureStages[stage].envMode) {
        m_state.textureStages[stage].envMode = mode;
        m_programDirty = true;
    }
}

void CBinCanvas::setTextureEnvColor(int stage, const CVector4& colour)
{
    copy4(m_state.textureStages[stage].envColor, colour);
    m_programDirty = true;
}

void CBinCanvas::setTextureScale(int stage, float colourScale, float alphaScale)
{
    m_state.textureStages[stage].colorScale = colourScale;
    m_state.textureStages[stage].alphaScale = alphaScale;
    m_programDirty = true;
}

void CBinCanvas::setCombineMode(int stage, int colourMode, int alphaMode)
{
    m_state.textureStages[stage].combineFunctionRgb = colourMode;
    m_state.textureStages[stage].combineFunctionAlpha = alphaMode;
}

void CBinCanvas::setCombineColor(int stage, int a0)
{
    m_state.textureStages[stage].combineColorArgs[0] = a0;
    m_programDirty = true;
}

// The longer overloads go through the shorter ones, and the innermost raises m_programDirty for
// all of them. Arguments that are not given keep their earlier values: after a call with three, a
// call with one replaces just the first. setCombineAlpha works the same way.
void CBinCanvas::setCombineColor(int stage, int a0, int a1)
{
    setCombineColor(stage, a0);
    m_state.textureStages[stage].combineColorArgs[1] = a1;
}

void CBinCanvas::setCombineColor(int stage, int a0, int a1, int a2)
{
    setCombineColor(stage, a0, a1);
    m_state.textureStages[stage].combineColorArgs[2] = a2;
}

void CBinCanvas::setCombineAlpha(int stage, int a0)
{
    m_state.textureStages[stage].combineAlphaArgs[0] = a0;
    m_programDirty = true;
}

void CBinCanvas::setCombineAlpha(int stage, int a0, int a1)
{
    setCombineAlpha(stage, a0);
    m_state.textureStages[stage].combineAlphaArgs[1] = a1;
}

void CBinCanvas::setCombineAlpha(int stage, int a0, int a1, int a2)
{
    setCombineAlpha(stage, a0, a1);
    m_state.textureStages[stage].combineAlphaArgs[2] = a2;
}

// Null switches the plane off but leaves its coefficients in the state. The index is used as it
// stands, so the caller keeps it in range.
void CBinCanvas::setClipPlane(int index, const CVector4* plane)
{
    if (plane) {
        copy4(m_state.clipPlanes[index], *plane);
        m_state.clipPlaneEnabled[index] = true;
    } else {
        m_state.clipPlaneEnabled[index] = false;
    }
}

void CBinCanvas::setCullMode(int mode) { m_state.cullMode = mode; }

// The state stores x, y, width and height, the result holds two corners: 10, 20, 30, 40 comes back
// as 10, 20, 40, 60. It is the viewport as set, even where it reaches past the surface.
CIntRect CBinCanvas::getViewport()
{
    const int32_t* v = m_state.viewport;
    return CIntRect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
}

void CBinCanvas::setViewport(int x, int y, int w, int h)
{
    m_state.viewport[0] = x;
    m_state.viewport[1] = y;
    m_state.viewport[2] = w;
    m_state.viewport[3] = h;
    applyViewport();
}

// The rectangle is stored even when the scissor is off, but then the viewport goes on deciding the
// clip rectangle.
void CBinCanvas::setScissor(bool enabled, int x, int y, int w, int h)
{
    m_state.scissorRect[0] = x;
    m_state.scissorRect[1] = y;
    m_state.scissorRect[2] = w;
    m_state.scissorRect[3] = h;
    m_state.scissorEnabled = enabled;
    applyViewport();
}

void CBinCanvas::setPolygonOffset(bool enabled, float factor, float units)
{
    m_state.polygonOffsetEnabled = enabled;
    m_state.polygonOffsetFactor = factor;
    m_state.polygonOffsetUnits = units;
    m_programDirty = true;
}

// --- pixel access

void CBinCanvas::setPixel(float fx, float fy, uint32_t packed)
{
    int x = 0, y = 0;
    if (!pixelCoordinate(fx, x) || !pixelCoordinate(fy, y))
        return;
    if (x < 0 || y < 0 || x >= m_surfaceWidth || y >= m_surfaceHeight)
        return;
    const CVector4 colour(static_cast<float>(packed & 0xFF) / 255.0f, static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
                          static_cast<float>((packed >> 16) & 0xFF) / 255.0f,
                          static_cast<float>((packed >> 24) & 0xFF) / 255.0f);
    surfaceLock().setPixel(x, y, colour);
}

// Coordinates off the surface leave *out as it was, while a surface without pixels or with a
// format of no known pixel size gives 0. Callers that need to tell these apart should preset *out.
void CBinCanvas::getPixel(float fx, float fy, uint32_t* out)
{
    int x = 0, y = 0;
    if (!out || !pixelCoordinate(fx, x) || !pixelCoordinate(fy, y))
        return;
    if (x < 0 || y < 0 || x >= m_surfaceWidth || y >= m_surfaceHeight)
        return;
    if (!m_surfacePixels || getFormatBitsPerPixel(m_surfaceFormat) == 0) {
        *out = 0;
        return;
    }
    const CVector4 c = surfaceLock().getPixel(x, y);
    // A 5-bit channel holding 16 decodes to 16/31; times 255 that is 131.6, which becomes 131.
    // Values outside 0 to 1 are held at 0 and 255.
    auto toByte = [](float v) -> uint32_t {
        // The codec's k / (2^k - 1) times 255, truncated; the small bias keeps
        // exact byte values from dropping one through float rounding.
        const float b = v * 255.0f + 1e-3f;
        return b <= 0.0f ? 0u : b >= 255.0f ? 255u : static_cast<uint32_t>(b);
    };
    *out = toByte(c.x) | toByte(c.y) << 8 | toByte(c.z) << 16 | toByte(c.w) << 24;
}

void CBinCanvas::setPixel(int x, int y, const CVector4& colour) { surfaceLock().setPixel(x, y, colour); }

CVector4 CBinCanvas::getPixel(int x, int y) { return surfaceLock().getPixel(x, y); }

// Sets the bytes inside the clip rectangle to zero and leaves the rest of the surface alone. With
// a clip of x 10, y 20, 30 x 40 at 4 bytes per pixel, it writes 120 bytes from byte 40 of each of
// the rows 20 to 59. applyViewport has kept the rectangle on the surface, so no bounds are tested
// here.
void CBinCanvas::clearColor()
{
    if (!m_surfacePixels || m_surfaceBytesPerPixel <= 0)
        return;
    const size_t bytes = static_cast<size_t>(m_clipRect[2]) * static_cast<size_t>(m_surfaceBytesPerPixel);
    for (int y = m_clipRect[1]; y < m_clipRect[1] + m_clipRect[3]; ++y)
        std::memset(m_surfacePixels + static_cast<ptrdiff_t>(y) * m_surfacePitch +
                        static_cast<ptrdiff_t>(m_clipRect[0]) * m_surfaceBytesPerPixel,
                    0, bytes);
}

// Depth rows are packed at m_surfaceWidth floats and do not follow the surface pitch. Zero stands
// for infinitely far in a buffer of 1/w.
void CBinCanvas::clearDepth()
{
    if (m_depthBuffer.empty())
        return;
    for (int y = m_clipRect[1]; y < m_clipRect[1] + m_clipRect[3]; ++y) {
        float* row = m_depthBuffer.data() + static_cast<size_t>(y) * m_surfaceWidth + m_clipRect[0];
        std::fill(row, row + m_clipRect[2], 0.0f);
    }
}

// The returned count is the one asked for, not a tally of pixels written. setPixelSpan does the
// same work but returns 1.
int CBinCanvas::writePixels(const CVector4* colours, int row, int column, int count, int mode)
{
    CBitmapLock lk;
    lockSurface(lk);
    writePixelSpan(lk, colours, row, column, count, mode);
    unlockSurface(lk);
    return count;
}

int CBinCanvas::readPixels(CVector4* out, int row, int column, int count)
{
    CBitmapLock lk;
    lockSurface(lk);
    readPixelSpan(lk, out, row, column, count);
    unlockSurface(lk);
    return count;
}

int CBinCanvas::readPixelsRaw(float* out, int row, int column, int count)
{
    if (count <= 0 || !out)
        return count;
    std::vector<CVector4> span(static_cast<size_t>(count));
    // The span is loaded with the caller's values first, so a pixel that the read leaves alone
    // goes back unchanged. The buffer must hold 4 * count floats.
    for (int i = 0; i < count; ++i)
        span[static_cast<size_t>(i)] = CVector4(out[4 * i], out[4 * i + 1], out[4 * i + 2], out[4 * i + 3]);
    readPixels(span.data(), row, column, count);
    for (int i = 0; i < count; ++i) {
        const CVector4& c = span[static_cast<size_t>(i)];
        out[4 * i] = c.x;
        out[4 * i + 1] = c.y;
        out[4 * i + 2] = c.z;
        out[4 * i + 3] = c.w;
    }
    return count;
}

// Narrows the base's window to the clip rectangle, with the maximum exclusive. Where the two do
// not meet, a maximum ends up no greater than its minimum, which means an empty window.
void CBinCanvas::getSpanWindow(CIVector2& origin, CIntRect& visible)
{
    CQelCanvas::getSpanWindow(origin, visible);
    visible.m_min.x = std::max(visible.m_min.x, m_clipRect[0]);
    visible.m_min.y = std::max(visible.m_min.y, m_clipRect[1]);
    visible.m_max.x = std::min(visible.m_max.x, m_clipRect[0] + m_clipRect[2]);
    visible.m_max.y = std::min(visible.m_max.y, m_clipRect[1] + m_clipRect[3]);
}

int CBinCanvas::setPixelSpan(const CVector4* colours, int row, int column, int count, int mode)
{
    writePixelSpan(surfaceLock(), colours, row, column, count, mode);
    return 1;
}

int CBinCanvas::getPixelSpan(CVector4* out, int row, int column, int count)
{
    readPixelSpan(surfaceLock(), out, row, column, count);
    return 1;
}

// Copies the surface's raw bytes without decoding, and all or nothing: at a width of 100, column
// 90 with count 10 is copied, while count 11 returns 0 and leaves out untouched. The sum is made
// in 64 bits so that a huge count cannot wrap past the test.
int CBinCanvas::getPixelSpan(uint8_t* out, int row, int column, int count)
{
    if (!m_surfacePixels || row < 0 || row >= m_surfaceHeight || column < 0 || count <= 0 ||
        int64_t(column) + count > m_surfaceWidth)
        return 0;
    std::memcpy(out,
                m_surfacePixels + static_cast<ptrdiff_t>(row) * m_surfacePitch +
                    static_cast<ptrdiff_t>(column) * m_surfaceBytesPerPixel,
                static_cast<size_t>(count) * m_surfaceBytesPerPixel);
    return 1;
}

namespace {

// The canvas surface seen as a bitmap for the array transfers.
class CSurfaceBitmap : public CQelBitmap {
public:
    // Fills the base's geometry fields directly, since setSize does nothing in this class. The
    // pixels are not copied, so writing through the view changes the canvas surface.
    explicit CSurfaceBitmap(const CBitmapLock& lk) : m_lock(lk)
    {
        m_width = lk.width;
        m_height = lk.height;
        m_depth = 1;
        m_format = lk.format;
        m_rowSize = lk.rowSize;
    }
    // The surface keeps its size: an array of another size is written into
    // the part that overlaps.
    void setSize(int, int, int, int, bool) override {}
    void setSize(int, int, int) override {}
    // The fields are copied one by one, so anything else the record carries stays as the caller
    // left it.
    void lock(CBitmapLock& record) override
    {
        record.width = m_lock.width;
        record.height = m_lock.height;
        record.rowSize = m_lock.rowSize;
        record.format = m_lock.format;
        record.data = m_lock.data;
    }

private:
    CBitmapLock m_lock;
};

} // namespace

// Null when there is no target or when the target is not a CBitmapCancel; the operation then
// simply runs to its end.
CBitmapCancel* CBinCanvas::cancelHolder() { return dynamic_cast<CBitmapCancel*>(m_target.get()); }

void CBinCanvas::getAsArrayVec(Array2D<CVector4>& array)
{
    // Holds a reference for the length of the transfer, because cancelHolder returns a plain
    // pointer into the target, which would dangle if the target were replaced and released
    // meanwhile. The other array transfers do the same.
    qel_refptr<ReferenceQelOB> holder = m_target;
    CSurfaceBitmap view(surfaceLock());
    view.getAsArrayVec(array, cancelHolder());
}

void CBinCanvas::getAsArrayVecRect(Array2D<CVector4>& array, const CIntRect& rect)
{
    qel_refptr<ReferenceQelOB> holder = m_target;
    CSurfaceBitmap view(surfaceLock());
    view.getAsArrayVecRect(array, cancelHolder(), rect, false);
}

void CBinCanvas::setAsArrayVec(const Array2D<CVector4>& array)
{
    qel_refptr<ReferenceQelOB> holder = m_target;
    CSurfaceBitmap view(surfaceLock());
    // Passes the surface's own format, as the view cannot change to another one.
    view.setAsArrayVec(array, m_surfaceFormat, cancelHolder());
}

void CBinCanvas::getAsArray(Array2D<float>& array)
{
    qel_refptr<ReferenceQelOB> holder = m_target;
    CSurfaceBitmap view(surfaceLock());
    view.getAsArray(array, cancelHolder());
}

void CBinCanvas::setAsArray(const Array2D<float>& array)
{
    qel_refptr<ReferenceQelOB> holder = m_target;
    CSurfaceBitmap view(surfaceLock());
    view.setAsArray(array, m_surfaceFormat, cancelHolder());
}

CQelBitmap* CBinCanvas::CreateCBitmap() { return new CBinBitmap(); }

CQelVertexDescription* CBinCanvas::createVertexDescription(int stride, int elementCount)
{
    return new CQelVertexDescription(stride, elementCount);
}

CStdBrushes* CBinCanvas::getStdBrushes()
{
    // Made once (thread-safe static initialisation) and kept to the end.
    static qel_refptr<CStdBrushes>* shared = new qel_refptr<CStdBrushes>(new CStdBrushes(this));
    return shared->get();
}

CQelCanvas* CBinCreator::createCanvas() { return new CBinCanvas(nullptr); }

CQelBitmap* CBinCreator::createBitmap() { return new CBinBitmap(); }

ReferenceQelOB* CBinCanvasCreator::create() { return new CBinCanvas(nullptr); }

// Objects that are not a CBinCanvas are ignored.
void CBinCanvasCreator::prepare(ReferenceQelOB* object)
{
    if (auto* canvas = dynamic_cast<CBinCanvas*>(object))
        canvas->resetForReuse();
}

namespace {

CBinCanvasCreator& canvasCreator()
{
    // Lives to the end of the process so that every thread's pool may use it.
    static CBinCanvasCreator* creator = new CBinCanvasCreator();
    return *creator;
}

// Released (with its canvases) when the thread ends.
thread_local std::unique_ptr<CObjectContainer> t_canvasPool;

} // namespace

// Each thread gets its own pool on first use, with a count of 4. A canvas therefore has to be
// returned on the thread that took it, which CBinBitmap::unlockCanvas checks with isMember.
CObjectContainer* getThreadCanvasPool()
{
    if (!t_canvasPool)
        createObjectContainer(t_canvasPool, 4, &canvasCreator());
    return t_canvasPool.get();
}

// Lets a thread choose the count itself, in place of the 4 that getThreadCanvasPool would use.
CObjectContainer* createThreadCanvasPool(int count)
{
    createObjectContainer(t_canvasPool, count, &canvasCreator());
    return t_canvasPool.get();
}

// The copy loops below ask this before every fourth row, which keeps the cost of the dynamic_cast
// small against the pixel work.
bool CBinCanvas::cancelled()
{
    CBitmapCancel* cancel = cancelHolder();
    return cancel && cancel->isStopRequested();
}

namespace {

// One output row of whole-byte channels: each byte the rounded average of the
// 2 x 2 block of rows a, b under it.
template <int Bytes>
void halveByteRow(const uint8_t* a, const uint8_t* b, uint8_t* out, int width)
{
    // Adding 2 before the shift rounds to nearest: 10, 11, 12 and 14 sum to 47, and 49 >> 2 is 12
    // for a true average of 11.75. The sum is an int of at most 1022, so it cannot overflow.
    // Source pointers advance two pixels for each pixel written.
    for (int x = 0; x < width; ++x, a += 2 * Bytes, b += 2 * Bytes, out += Bytes)
        for (int c = 0; c < Bytes; ++c)
            out[c] = static_cast<uint8_t>((a[c] + a[Bytes + c] + b[c] + b[Bytes + c] + 2) >> 2);
}

} // namespace

// Fills this surface with the 2 x 2 averages of the source. Byte formats that match on both sides
// take the integer path; everything else is decoded to floats, averaged and encoded again. If
// either side has no pixels, nothing is written.
void CBinCanvas::copyHalfSize(CQelBitmap* source)
{
    if (!source)
        return;
    CBitmapLock surface;
    lockSurface(surface);
    CBitmapLock src;
    source->lock(src);
    // Formats of whole channel bytes, the same on both sides, with every
    // block inside the source: the byte average (sum + 2) / 4, which is what
    // the codec's float average gives for every four bytes.
    const int f = src.format;
    const bool byteChannels = f == 1 || f == 2 || f == 3 || f == 4 || f == 9 || f == 10;
    if (surface.data && src.data && byteChannels && surface.format == f && 2 * int64_t(surface.width) <= src.width &&
        2 * int64_t(surface.height) <= src.height) {
        const int bytes = getFormatBitsPerPixel(f) / 8;
        for (int i = 0; i < surface.height; ++i) {
            // Stopping leaves the rows done so far in place and the others as they were. The break
            // leaves just the loop, so the source is still unlocked below.
            if ((i & 3) == 0 && cancelled())
                break;
            // Target row i averages source rows 2i and 2i + 1; the height test above guarantees
            // that the second one exists.
            const uint8_t* a = src.data + static_cast<ptrdiff_t>(2 * i) * src.rowSize;
            const uint8_t* b = a + src.rowSize;
            uint8_t* out = surface.data + static_cast<ptrdiff_t>(i) * surface.rowSize;
            if (bytes == 4)
                halveByteRow<4>(a, b, out, surface.width);
            else if (bytes == 3)
                halveByteRow<3>(a, b, out, surface.width);
            else
                halveByteRow<1>(a, b, out, surface.width);
        }
    } else if (surface.data && src.data) {
        // Works in pieces of 64 pixels so that the buffer can sit on the stack. A width of 150
        // takes pieces of 64, 64 and 22, and the piece at target column b starts at source column
        // 2b.
        CVector4 span[64];
        for (int i = 0; i < surface.height; ++i) {
            if ((i & 3) == 0 && cancelled())
                break;
            for (int b = 0; b < surface.width; b += 64) {
                const int c = std::min(64, surface.width - b);
                // Each piece starts from default colours, so a pixel the halving read does not
                // fill cannot show a colour of the piece before it.
                for (int k = 0; k < c; ++k)
                    span[k] = CVector4();
                readPixelSpanHalved(src, span, 2 * i, 2 * b, c);
                writePixelSpan(surface, span, i, b, c, 0);
            }
        }
    }
    source->unlock(src);
    unlockSurface(surface);
}

// Scales the whole source onto the whole surface, blending the four nearest source pixels. It
// decodes to floats and encodes again, so the two formats may differ. A source without pixels or
// with an empty side leaves the surface untouched.
void CBinCanvas::stretchFrom(CQelBitmap* source)
{
    if (!source)
        return;
    CBitmapLock surface;
    lockSurface(surface);
    CBitmapLock src;
    source->lock(src);
    if (surface.data && src.data && src.width > 0 && src.height > 0 && surface.width > 0) {
        const double fx = double(src.width) / surface.width;
        const double fy = double(src.height) / surface.height;
        std::vector<CVector4> rowA(static_cast<size_t>(src.width)), rowB(static_cast<size_t>(src.width));
        std::vector<CVector4> out(static_cast<size_t>(surface.width));
        // Numbers of the source rows now held in rowA and rowB. When enlarging, several target
        // rows fall between the same two source rows and reuse them without decoding again; -1
        // forces the first read.
        int loadedA = -1, loadedB = -1;
        for (int y = 0; y < surface.height; ++y) {
            if ((y & 3) == 0 && cancelled())
                break;
            // Maps pixel centre to pixel centre. Going from 4 rows to 2, fy is 2 and target row 0
            // lands at 0.5, midway between rows 0 and 1. Going from 2 to 4, row 0 lands at -0.25
            // and is clamped to 0, so the edge is repeated instead of read from outside.
            const double sy = std::clamp((y + 0.5) * fy - 0.5, 0.0, double(src.height - 1));
            const int y0 = static_cast<int>(sy);
            // On the last source row both neighbours are the same row, so the blend returns that
            // row whatever ty is.
            const int y1 = std::min(y0 + 1, src.height - 1);
            const float ty = static_cast<float>(sy - y0);
            if (loadedA != y0) {
                readPixelSpan(src, rowA.data(), y0, 0, src.width);
                loadedA = y0;
            }
            if (loadedB != y1) {
                readPixelSpan(src, rowB.data(), y1, 0, src.width);
                loadedB = y1;
            }
            for (int x = 0; x < surface.width; ++x) {
                const double sx = std::clamp((x + 0.5) * fx - 0.5, 0.0, double(src.width - 1));
                const int x0 = static_cast<int>(sx);
                const int x1 = std::min(x0 + 1, src.width - 1);
                const float tx = static_cast<float>(sx - x0);
                // Blends along x in both rows first, then along y between the two results; tx and
                // ty are the weights of the right and the lower neighbour.
                const CVector4 top = rowA[size_t(x0)] * (1.0f - tx) + rowA[size_t(x1)] * tx;
                const CVector4 bottom = rowB[size_t(x0)] * (1.0f - tx) + rowB[size_t(x1)] * tx;
                out[size_t(x)] = top * (1.0f - ty) + bottom * ty;
            }
            writePixelSpan(surface, out.data(), y, 0, surface.width, 0);
        }
    }
    source->unlock(src);
    unlockSurface(surface);
}
