// The 2D drawing of the OpenGL canvas: one batch of up to 384 vertices
// (textured and coloured triangles) drawn with one glDrawArrays whenever the
// state it was collected under is about to change, the bitmap operations on
// top of it, lines in immediate mode, and the 2D bracket inside 3D frames.
#include <algorithm>
#include <cmath>

#include "bitmap/QelBitmap.h"
#include "canvas/PenBrush.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasShared.h"
#include "gl/GLCanvas.h"
#include "gl/texture/GLBitmap.h"
#include "vertex/VertexDescription.h"

#include <GL/glu.h>

// Shared by the canvas's source files; defined with the texture stages.
namespace {

using glcanvas::textureStillBound;

// One channel as a byte: clamped to 0..1 (NaN gives 0), then truncated.
uint32_t channelByte(float v)
{
    // The negated test is what catches NaN: comparisons with NaN are false, so v <= 0.0f would let
    // it through to the cast, which is undefined for it.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    // Truncation means 0.5 gives 127 (from 127.5), and 255 is reached only through the test above.
    return static_cast<uint32_t>(v * 255.0f);
}

// Red in the low byte, as the batch's colour array expects.
uint32_t packColour(const CVector4& c)
{
    // Example: (1, 0.5, 0, 1) packs to 0xFF007FFF, with alpha in the top byte.
    return channelByte(c.x) | (channelByte(c.y) << 8) | (channelByte(c.z) << 16) | (channelByte(c.w) << 24);
}

bool finite2(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

// Begins lines in the pen's colour (black and opaque without a pen); prepare
// gets the blend the pen's alpha asks for (1 below 0.99, else 0) and readies
// the canvas before the colour is set.
template <class Prepare>
void beginPenLines(CQelPen* pen, GLenum mode, Prepare&& prepare)
{
    const float alpha = pen ? pen->getAlpha() : 1.0f;
    const CVector3 colour = pen ? pen->getColor() : CVector3(0.0f, 0.0f, 0.0f);
    // This has to come before glBegin, since state changes and glDrawArrays are not allowed
    // between glBegin and glEnd. It also has to precede glColor4f, because drawing with a colour
    // array leaves OpenGL's current colour undefined. The caller sends the vertices and calls
    // glEnd.
    prepare(alpha <= 0.99f ? 1 : 0);
    ORB_GL(glColor4f)(colour.x, colour.y, colour.z, alpha);
    ORB_GL(glBegin)(mode);
}

} // namespace

// ---------------------------------------------------------------------------
// The batch

void CGLCanvas::addTriangle(const CVector3& p1, const CVector2& t1, const CVector3& p2, const CVector2& t2,
                            const CVector3& p3, const CVector2& t3, const CVector4& colour)
{
    // The new triangle's last index is m_batchCount + 2, which must stay below the capacity. With
    // 384 vertices, a count of 381 still fits (last index 383), while 384 flushes first.
    if (m_batchCount + 2 >= m_batchCapacity)
        flushBatch();
    const uint32_t packed = packColour(colour);
    // The write position is taken after the possible flush, because the count it depends on may
    // have changed there.
    SBuffer_Vertex* v = m_batch.getData() + m_batchCount;
    v[0] = {p1.x, p1.y, p1.z, t1.x, t1.y, packed};
    v[1] = {p2.x, p2.y, p2.z, t2.x, t2.y, packed};
    v[2] = {p3.x, p3.y, p3.z, t3.x, t3.y, packed};
    m_batchCount += 3;
}

// Texturing is not switched off here, so that is up to the caller. With a texture on, the zero
// coordinates would make the whole triangle sample the single point (0, 0).
void CGLCanvas::addUntexturedTriangle(const CVector3& p1, const CVector3& p2, const CVector3& p3,
                                      const CVector4& colour)
{
    const CVector2 zero(0.0f, 0.0f);
    addTriangle(p1, zero, p2, zero, p3, zero, colour);
}

// The corners go round the outline, and the two triangles share the diagonal p1 to p3. Room is
// checked per triangle, so a quad may be split over two batches; both halves are still drawn under
// the same state.
void CGLCanvas::addQuad(const CVector3& p1, const CVector2& t1, const CVector3& p2, const CVector2& t2,
                        const CVector3& p3, const CVector2& t3, const CVector3& p4, const CVector2& t4,
                        const CVector4& colour)
{
    addTriangle(p1, t1, p2, t2, p3, t3, colour);
    addTriangle(p3, t3, p4, t4, p1, t1, colour);
}

void CGLCanvas::addUntexturedQuad(const CVector3& p1, const CVector3& p2, const CVector3& p3, const CVector3& p4,
                                  const CVector4& colour)
{
    addUntexturedTriangle(p1, p2, p3, colour);
    addUntexturedTriangle(p3, p4, p1, colour);
}

// Works as addTriangle does, but packs a separate colour for each corner. All three arrays must
// hold three elements.
void CGLCanvas::addShadedTriangle(const CVector3 p[3], const CVector2 t[3], const CVector4 colours[3])
{
    if (m_batchCount + 2 >= m_batchCapacity)
        flushBatch();
    SBuffer_Vertex* v = m_batch.getData() + m_batchCount;
    for (int i = 0; i < 3; ++i)
        v[i] = {p[i].x, p[i].y, p[i].z, t[i].x, t[i].y, packColour(colours[i])};
    m_batchCount += 3;
}

void CGLCanvas::bind2DTexture(CQelBitmap* bitmap)
{
    // glEnable(GL_TEXTURE_2D) and texture binding act on the active unit, so unit 0 is selected
    // before either.
    selectTextureUnit(0);
    // Triangles collected so far were meant to be untextured, so they are drawn before texturing
    // goes on.
    if (!m_texture2D) {
        flushBatch();
        ORB_GL(glEnable)(GL_TEXTURE_2D);
        m_texture2D = true;
    }
    // Leaving early without a flush is what lets successive draws of one bitmap share a batch.
    if (textureStillBound(m_bound2DBitmap.get(), m_bound2DSerial, bitmap))
        return;
    // The collected triangles use the texture OpenGL has now.
    flushBatch();
    m_bound2DBitmap = bitmap;
    // The serial stays 0 unless the bitmap is a CGLBitmap. For one, it is read after bind, so that
    // it describes the texture bind left in place.
    m_bound2DSerial = 0;
    if (auto* gl = dynamic_cast<CGLBitmap*>(bitmap)) {
        gl->bind();
        m_bound2DSerial = gl->getTextureSerial();
    }
}

// The bound bitmap and serial are kept, since glDisable does not unbind anything. A later
// bind2DTexture with the same bitmap can then just enable texturing again.
void CGLCanvas::disable2DTexture()
{
    selectTextureUnit(0);
    if (!m_texture2D)
        return;
    flushBatch();
    ORB_GL(glDisable)(GL_TEXTURE_2D);
    m_texture2D = false;
}

// Switches OpenGL from the recorded 2D modes to the wanted ones, sending only the differences.
// This relies on the recorded modes matching OpenGL, which begin2D sets up by turning both off and
// recording 0.
void CGLCanvas::set2DBlend(int alphaTest, int blend)
{
    if (alphaTest == m_alphaTest2D && blend == m_blend2D)
        return;
    // One flush serves both changes and comes before either, so the waiting triangles keep the
    // modes they were added under.
    flushBatch();
    if (blend != m_blend2D) {
        // Going from one blend to another, such as 1 to 2, changes only the function; blending
        // itself is enabled or disabled only when moving from or to 0.
        if (m_blend2D != 0 && blend != 0) {
            sendBlendFunction(blend);
        } else if (blend == 0) {
            ORB_GL(glDisable)(GL_BLEND);
        } else {
            ORB_GL(glEnable)(GL_BLEND);
            sendBlendFunction(blend);
        }
        m_blend2D = blend;
    }
    if (alphaTest != m_alphaTest2D) {
        if (alphaTest == 1 || alphaTest == 2) {
            ORB_GL(glEnable)(GL_ALPHA_TEST);
            // Mode 1 keeps pixels with alpha above 0.5, mode 2 those below it.
            ORB_GL(glAlphaFunc)(alphaTest == 1 ? GL_GREATER : GL_LESS, 0.5f);
        } else if (alphaTest == 0) {
            ORB_GL(glDisable)(GL_ALPHA_TEST);
        }
        m_alphaTest2D = alphaTest;
    }
}

// The order matters: the colour is put in first and then scaled by alpha. With colour (1, 0.5, 0),
// alpha 0.5 and both colour flags set, the result is (0.5, 0.25, 0); its w stays 1 unless
// mulalphawithalpha is set too.
CVector4 CGLCanvas::bitmapColour(const DrawInfo& di)
{
    CVector4 c(1.0f, 1.0f, 1.0f, 1.0f);
    if (di.mulwithcolor) {
        c.x = di.color.x;
        c.y = di.color.y;
        c.z = di.color.z;
    }
    if (di.mulalphawithalpha)
        c.w = di.alpha;
    if (di.mulcolorwithalpha) {
        c.x *= di.alpha;
        c.y *= di.alpha;
        c.z *= di.alpha;
    }
    return c;
}

CGLBitmap* CGLCanvas::prepareBitmap(CQelBitmap* bitmap)
{
    if (!bitmap)
        return nullptr;
    if (bitmap->isChangePending()) {
        // The bitmap's pixels were replaced: whatever was bound for it must
        // be bound (and uploaded) again.
        bitmap->setChangePending(false);
        // Only the serial is spoilt here. The new bind is left to bind2DTexture, which first
        // flushes the triangles collected with the earlier texture.
        if (m_bound2DBitmap.get() == bitmap)
            m_bound2DSerial = ~uint64_t(0);
    }
    auto* gl = dynamic_cast<CGLBitmap*>(bitmap);
    // A null result tells the callers to draw nothing. Several of them divide by the width and
    // height, so sizes of zero or less must not get past this point.
    if (!gl || gl->getWidth() <= 0 || gl->getHeight() <= 0)
        return nullptr;
    return gl;
}

// ---------------------------------------------------------------------------
// The 2D bracket

void CGLCanvas::begin2D()
{
    m_in2D = true;
    m_windowPlanesOn = -1;
    ORB_GL(glDisable)(GL_DEPTH_TEST);
    ORB_GL(glDisable)(GL_STENCIL_TEST);
    ORB_GL(glDepthMask)(GL_FALSE);
    ORB_GL(glMatrixMode)(GL_PROJECTION);
    // Both matrices pushed here are popped once in end2D, so the brackets must be paired and not
    // nested.
    ORB_GL(glPushMatrix)();
    ORB_GL(glLoadIdentity)();
    // Bottom is the height and top is 0, so coordinates are pixels with y growing downwards from
    // the top left corner.
    ORB_GL(gluOrtho2D)(0.0, getDrawableWidth(), getDrawableHeight(), 0.0);
    ORB_GL(glMatrixMode)(GL_MODELVIEW);
    ORB_GL(glPushMatrix)();
    ORB_GL(glLoadIdentity)();
    // The flipped y axis reverses the winding of triangles, and callers may give corners in either
    // order, so culling has to be off.
    ORB_GL(glDisable)(GL_CULL_FACE);
    // The 2D modes start at "off"; OpenGL is made to agree with that, or a
    // 3D blend or alpha test would silently apply to the 2D drawing.
    if (m_state.blendMode != 0)
        ORB_GL(glDisable)(GL_BLEND);
    if (m_state.alphaTestMode == 1 || m_state.alphaTestMode == 2)
        ORB_GL(glDisable)(GL_ALPHA_TEST);
    m_blend2D = 0;
    m_alphaTest2D = 0;
    // What unit 0 has is what texture stage 0 left there.
    CQelBitmap* stage = m_stageBitmaps[0].get();
    m_texture2D = stage && stage->getBitmapMode() == CQelBitmap::Mode2D;
    // Taking over the stage's bitmap and serial lets a first draw with that same bitmap go without
    // a new bind.
    m_bound2DBitmap = m_texture2D ? stage : nullptr;
    m_bound2DSerial = m_texture2D ? m_stageSerials[0] : 0;
    // The size is passed in bytes, hence the factor for one vertex.
    setClientArrays(m_batchDescription.get(), m_batch.getData(), m_batchCapacity * int(sizeof(SBuffer_Vertex)));
}

// Replaces the projection on top of the stack without pushing, so the pop in end2D still brings
// back the 3D one. The modelview matrix is left as the current one.
void CGLCanvas::setOrtho2D(float width, float height)
{
    ORB_GL(glMatrixMode)(GL_PROJECTION);
    ORB_GL(glLoadIdentity)();
    ORB_GL(gluOrtho2D)(0.0, width, height, 0.0);
    ORB_GL(glMatrixMode)(GL_MODELVIEW);
}

void CGLCanvas::end2D()
{
    if (!m_in2D)
        return;
    // The last triangles must go out while the 2D matrices and modes are still in force.
    flushBatch();
    sendDepthMode();
    sendAlphaTest();
    sendStencil();
    ORB_GL(glStencilMask)(m_state.stencilWriteMask);
    sendCullMode();
    sendViewportAndScissor();
    // The 3D cache keeps believing in its blend mode and stage 0, so both
    // get back what the 2D drawing changed.
    if (m_blend2D != m_state.blendMode) {
        if (m_state.blendMode == 0) {
            ORB_GL(glDisable)(GL_BLEND);
        } else {
            ORB_GL(glEnable)(GL_BLEND);
            sendBlendFunction(m_state.blendMode);
        }
    }
    CQelBitmap* stage = m_stageBitmaps[0].get();
    const bool stage2D = stage && stage->getBitmapMode() == CQelBitmap::Mode2D;
    // Unit 0 is unchanged if both sides agree on whether it has a 2D texture and, where it has
    // one, on bitmap and serial. This is worked out here because the fields it compares are
    // cleared just below.
    const bool same = m_texture2D == stage2D &&
                      (!stage2D || (m_bound2DBitmap.get() == stage && m_bound2DSerial == m_stageSerials[0]));
    m_blend2D = 0;
    m_alphaTest2D = 0;
    m_texture2D = false;
    m_bound2DBitmap = nullptr;
    m_bound2DSerial = 0;
    ORB_GL(glMatrixMode)(GL_PROJECTION);
    ORB_GL(glPopMatrix)();
    ORB_GL(glMatrixMode)(GL_MODELVIEW);
    ORB_GL(glPopMatrix)();
    m_in2D = false;
    m_windowPlanesOn = -1;
    if (!same)
        applyTextureStage(0);
    if (m_drawMode == 0 || m_drawMode == 1)
        selectMatrixMode();
}

// ---------------------------------------------------------------------------
// Lines

void CGLCanvas::LineToPoint(float x, float y)
{
    // Draws from the pen position to the given point and moves the pen there, so successive calls
    // form a connected path.
    beginPenLines(m_pen, GL_LINES, [&](int blend) {
        set2DBlend(0, blend);
        disable2DTexture();
        // The two calls above flush only when they change something. This one makes sure earlier
        // triangles are drawn before the line, which keeps the drawing order.
        flushBatch();
    });
    ORB_GL(glVertex3f)(m_penPosition.x, m_penPosition.y, 0.0f);
    ORB_GL(glVertex3f)(x, y, 0.0f);
    m_penPosition = CVector2(x, y);
    ORB_GL(glEnd)();
}

void CGLCanvas::PolyLine(const Array<CVector2>& points, bool closed)
{
    const int n = points.size();
    // At least one point is needed, as the first and last are read below. A single open point
    // draws nothing but still moves the pen.
    if (n <= 0 || !points.getData())
        return;
    beginPenLines(m_pen, GL_LINE_STRIP, [&](int blend) {
        set2DBlend(0, blend);
        disable2DTexture();
        flushBatch();
    });
    for (int i = 0; i < n; ++i)
        ORB_GL(glVertex3f)(points[i].x, points[i].y, 0.0f);
    if (closed)
        ORB_GL(glVertex3f)(points[0].x, points[0].y, 0.0f);
    ORB_GL(glEnd)();
    // The pen ends on the last point given, even for a closed line whose final segment runs back
    // to the first.
    m_penPosition = points[n - 1];
}

// ---------------------------------------------------------------------------
// Fills and bitmaps

void CGLCanvas::PolygonFill(const Array<CVector2>& points, int mode, const DrawInfo&)
{
    const int n = points.size();
    if (n < 3 || !points.getData())
        return;
    CVector3 colour(1.0f, 1.0f, 1.0f);
    float alpha = 1.0f;
    // The lowest bit of mode picks the pen, otherwise the brush is used. If the chosen one is not
    // set, the fill is opaque white.
    if (mode & 1) {
        if (m_pen) {
            colour = m_pen->getColor();
            alpha = m_pen->getAlpha();
        }
    } else if (m_brush) {
        colour = m_brush->getColor();
        alpha = m_brush->getAlpha();
    }
    set2DBlend(0, alpha <= 0.99f ? 1 : 0);
    if (!m_in2D)
        disable2DTexture();
    const CVector4 c(colour.x, colour.y, colour.z, alpha);
    const CVector3 first(points[0].x, points[0].y, 0.0f);
    // A fan around the first point: five points give the triangles (0, 1, 2), (0, 2, 3) and (0, 3,
    // 4). This matches the outline when the polygon is convex.
    for (int i = 2; i < n; ++i)
        addUntexturedTriangle(first, CVector3(points[i - 1].x, points[i - 1].y, 0.0f),
                              CVector3(points[i].x, points[i].y, 0.0f), c);
    if (m_in2D)
        flushBatch();
}

// Draws a part of the bitmap at its own pixel size. Returns 1 when the quad was added and 0 when
// the bitmap or a number was unusable.
int CGLCanvas::drawSegment(float x, float y, float sx, float sy, float sw, float sh, CQelBitmap* bitmap,
                           const DrawInfo& di)
{
    CGLBitmap* gl = prepareBitmap(bitmap);
    if (!gl || !finite2(x, y) || !finite2(sx, sy) || !finite2(sw, sh))
        return 0;
    const float W = static_cast<float>(gl->getWidth()), H = static_cast<float>(gl->getHeight());
    // Blend and texture are set before any triangle is added, because both calls may flush and the
    // new triangles must not go out under the old state.
    set2DBlend(di.alphatest, di.blendingmode);
    bind2DTexture(gl);
    const float u0 = sx / W, u1 = (sx + sw) / W;
    // v is flipped because row 0 of the bitmap is at v = 1. In a 64 by 64 bitmap, sx 16, sy 0, sw
    // 32 and sh 16 give u from 0.25 to 0.75 and v from 1 to 0.75.
    const float vTop = 1.0f - sy / H, vBottom = 1.0f - (sy + sh) / H;
    const CVector3 tl(x, y, 0.0f), tr(x + sw, y, 0.0f), br(x + sw, y + sh, 0.0f), bl(x, y + sh, 0.0f);
    const CVector2 ttl(u0, vTop), ttr(u1, vTop), tbr(u1, vBottom), tbl(u0, vBottom);
    const CVector4 c = bitmapColour(di);
    addTriangle(tl, ttl, tr, ttr, br, tbr, c);
    addTriangle(br, tbr, bl, tbl, tl, ttl, c);
    return 1;
}

void CGLCanvas::DrawRepeat(float x, float y, float w, float h, CQelBitmap* bitmap, const DrawInfo& di)
{
    CGLBitmap* gl = prepareBitmap(bitmap);
    if (!gl || !finite2(x, y) || !finite2(w, h))
        return;
    const float W = static_cast<float>(gl->getWidth()), H = static_cast<float>(gl->getHeight());
    set2DBlend(di.alphatest, di.blendingmode);
    bind2DTexture(gl);
    // Coordinates beyond 0..1 make the tiling, given a texture that repeats. A width of 100 with a
    // 32 pixel bitmap gives u1 = 3.125, so three copies and an eighth, starting from the top left.
    const float u1 = w / W, vBottom = 1.0f - h / H;
    const CVector3 tl(x, y, 0.0f), tr(x + w, y, 0.0f), br(x + w, y + h, 0.0f), bl(x, y + h, 0.0f);
    const CVector2 ttl(0.0f, 1.0f), ttr(u1, 1.0f), tbr(u1, vBottom), tbl(0.0f, vBottom);
    const CVector4 c = bitmapColour(di);
    addTriangle(tl, ttl, tr, ttr, br, tbr, c);
    addTriangle(br, tbr, bl, tbl, tl, ttl, c);
}

void CGLCanvas::DrawStretch(const CRect& d, const CRect& s, CQelBitmap* bitmap, const DrawInfo& di)
{
    CGLBitmap* gl = prepareBitmap(bitmap);
    if (!gl || !finite2(d.m_min.x, d.m_min.y) || !finite2(d.m_max.x, d.m_max.y) || !finite2(s.m_min.x, s.m_min.y) ||
        !finite2(s.m_max.x, s.m_max.y))
        return;
    const float W = static_cast<float>(gl->getWidth()), H = static_cast<float>(gl->getHeight());
    set2DBlend(di.alphatest, di.blendingmode);
    bind2DTexture(gl);
    // The source rectangle is in bitmap pixels and independent of the target size: columns 0 to 32
    // of a 64 pixel bitmap give u from 0 to 0.5, whatever the width of d.
    const float u0 = s.m_min.x / W, u1 = s.m_max.x / W;
    const float vTop = 1.0f - s.m_min.y / H, vBottom = 1.0f - s.m_max.y / H;
    const CVector3 tl(d.m_min.x, d.m_min.y, 0.0f), tr(d.m_max.x, d.m_min.y, 0.0f), br(d.m_max.x, d.m_max.y, 0.0f),
        bl(d.m_min.x, d.m_max.y, 0.0f);
    const CVector2 ttl(u0, vTop), ttr(u1, vTop), tbr(u1, vBottom), tbl(u0, vBottom);
    const CVector4 c = bitmapColour(di);
    addTriangle(tl, ttl, tr, ttr, br, tbr, c);
    addTriangle(br, tbr, bl, tbl, tl, ttl, c);
}

void CGLCanvas::DrawRotate(const CVector2& origin, const CVector2& xAxis, const CVector2& yAxis,
                           const CValueRect& texture, CQelBitmap* bitmap, const DrawInfo& di)
{
    if (!m_in2D) {
        CGLBitmap* gl = prepareBitmap(bitmap);
        if (!gl)
            return;
        set2DBlend(di.alphatest, di.blendingmode);
        bind2DTexture(gl);
    }
    // The axes are edge vectors, so any parallelogram can be drawn. Origin (10, 10) with axes (20,
    // 0) and (0, 5) puts the far corner at (30, 15).
    const CVector3 p(origin.x, origin.y, 0.0f);
    const CVector3 pa(origin.x + xAxis.x, origin.y + xAxis.y, 0.0f);
    const CVector3 pb(origin.x + yAxis.x, origin.y + yAxis.y, 0.0f);
    const CVector3 pab(origin.x + xAxis.x + yAxis.x, origin.y + xAxis.y + yAxis.y, 0.0f);
    // Corners are numbered 0 origin, 1 along x, 2 along y, 3 both. The coordinates are used as
    // given, without the v flip that drawTexturedQuad applies.
    auto tex = [&](int i) { return CVector2(texture.m_value[i].x, texture.m_value[i].y); };
    const CVector4 c = bitmapColour(di);
    addTriangle(pab, tex(3), pa, tex(1), p, tex(0), c);
    addTriangle(p, tex(0), pb, tex(2), pab, tex(3), c);
    if (m_in2D)
        flushBatch();
}

namespace {

bool finiteCorners(const CVector2 points[4])
{
    for (int i = 0; i < 4; ++i)
        if (!finite2(points[i].x, points[i].y))
            return false;
    return true;
}

} // namespace

// Both quads are the triangles (3, 1, 0) and (0, 2, 3), as DrawRotate's.
void CGLCanvas::drawQuad(const CVector2 corners[4], const CVector4 colours[4], const DrawInfo& di)
{
    // The colours need no check for finite values, since channelByte turns whatever they hold into
    // a byte.
    if (!corners || !colours || !finiteCorners(corners))
        return;
    int blend = di.blendingmode;
    // A blend asked for in di is kept. Only with 0 does a translucent corner matter: alphas 1, 1,
    // 1 and 0.5 switch to blend 1.
    if (blend == 0)
        for (int i = 0; i < 4; ++i)
            if (colours[i].w <= 0.99f)
                blend = 1;
    set2DBlend(di.alphatest, blend);
    disable2DTexture();
    // The corners run row by row, not round the outline, so 0 and 3 are opposite and form the
    // shared diagonal.
    const int order[6] = {3, 1, 0, 0, 2, 3};
    for (int tri = 0; tri < 2; ++tri) {
        CVector3 p[3];
        CVector2 t[3];
        CVector4 c[3];
        for (int k = 0; k < 3; ++k) {
            const int i = order[tri * 3 + k];
            p[k] = CVector3(corners[i].x, corners[i].y, 0.0f);
            t[k] = CVector2(0.0f, 0.0f);
            c[k] = colours[i];
        }
        addShadedTriangle(p, t, c);
    }
    if (m_in2D)
        flushBatch();
}

void CGLCanvas::drawTexturedQuad(const CVector2 corners[4], const CVector2 texture[4], CQelBitmap* bitmap,
                                 const DrawInfo& di)
{
    if (!corners || !texture || !finiteCorners(corners) || !finiteCorners(texture))
        return;
    CGLBitmap* gl = prepareBitmap(bitmap);
    if (!gl)
        return;
    set2DBlend(di.alphatest, di.blendingmode);
    bind2DTexture(gl);
    // OpenGL's rows run upwards: the bitmap's top row is at v = 1.
    auto p = [&](int i) { return CVector3(corners[i].x, corners[i].y, 0.0f); };
    // Texture coordinates are fractions of the bitmap measured from its top, not pixels: y = 0.25
    // becomes v = 0.75.
    auto tex = [&](int i) { return CVector2(texture[i].x, 1.0f - texture[i].y); };
    const CVector4 c = bitmapColour(di);
    addTriangle(p(3), tex(3), p(1), tex(1), p(0), tex(0), c);
    addTriangle(p(0), tex(0), p(2), tex(2), p(3), tex(3), c);
    if (m_in2D)
        flushBatch();
}

CStdBrushes* CGLCanvas::getStdBrushes()
{
    // One set for every GL canvas, made with the first canvas that asks and
    // kept to the end (its bitmaps do not refer to that canvas).
    static qel_refptr<CStdBrushes>* shared = new qel_refptr<CStdBrushes>(new CStdBrushes(this));
    return shared->get();
}

// ---------------------------------------------------------------------------
// Debug lines

void CGLCanvas::debug_BeginLines(const CVector3& colour)
{
    // glDisable is not allowed after glBegin, so it comes first. Until debug_EndLines, only calls
    // valid inside glBegin may follow, such as those of debug_Line and debug_NewColor.
    ORB_GL(glDisable)(GL_LIGHTING);
    ORB_GL(glBegin)(GL_LINES);
    ORB_GL(glColor3f)(colour.x, colour.y, colour.z);
    m_debugLines = true;
}

void CGLCanvas::debug_Line(const CVector3& from, const CVector3& to)
{
    ORB_GL(glVertex3f)(from.x, from.y, from.z);
    ORB_GL(glVertex3f)(to.x, to.y, to.z);
}

// Applies to the vertices sent after it; lines already given keep their colour.
void CGLCanvas::debug_NewColor(const CVector3& colour) { ORB_GL(glColor3f)(colour.x, colour.y, colour.z); }

void CGLCanvas::debug_EndLines()
{
    // The primitive must be closed before lighting can be enabled again.
    ORB_GL(glEnd)();
    // Lighting was switched off for the lines.
    if (m_state.lightingEnabled)
        ORB_GL(glEnable)(GL_LIGHTING);
    m_debugLines = false;
}
