// The 2D bitmap drawing of the software canvas: one-to-one segments, quads
// filled from another canvas or from layered bitmaps, and stretched drawing
// with the whole DrawInfo effect chain. Every operation clips against the
// canvas's clip rectangle and works row by row in runs of at most 64 pixels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "software/BinCanvas.h"
#include "software/Blending.h"
#include "software/DrawSupport.h"
#include "software/Smudge.h"
#include "software/SpanAccess.h"

using binspan::kSpanRun;
using bindraw::BitmapSource;
using bindraw::SurfaceTarget;

namespace {

// mulcolorwithalpha, mulalphawithalpha and mulwithcolor, in this order.
void colourOptions(CVector4* s, int c, const DrawInfo& info)
{
    // Colour and alpha are scaled separately: with info.alpha 0.5, mulcolorwithalpha alone turns
    // (0.8, 0.4, 0.2, 1) into (0.4, 0.2, 0.1, 1). The w of info.color is not used.
    if (info.mulcolorwithalpha)
        for (int i = 0; i < c; ++i) {
            s[i].x *= info.alpha;
            s[i].y *= info.alpha;
            s[i].z *= info.alpha;
        }
    if (info.mulalphawithalpha)
        for (int i = 0; i < c; ++i)
            s[i].w *= info.alpha;
    if (info.mulwithcolor)
        for (int i = 0; i < c; ++i) {
            s[i].x *= info.color.x;
            s[i].y *= info.color.y;
            s[i].z *= info.color.z;
        }
}

// Run before a span is read from a surface, so that a pixel the read might leave alone holds a
// default value and not one from the previous run.
void clearSpan(CVector4* s, int c)
{
    for (int i = 0; i < c; ++i)
        s[i] = CVector4();
}

// Only the colour is weighted; w is taken from over as it is. Callers that need a combined alpha
// set it afterwards and must save any alpha that the assignment overwrites.
inline CVector4 mix(const CVector4& over, float weight, const CVector4& under)
{
    return CVector4(weight * over.x + (1.0f - weight) * under.x, weight * over.y + (1.0f - weight) * under.y,
                    weight * over.z + (1.0f - weight) * under.z, over.w);
}

// One axis of DrawSegment against the start of the clip window: the
// destination start, the source start moved by what is cut off and the
// remaining length. False when less than one pixel is left.
bool clipSegmentStart(float position, int32_t clipStart, int& destination, int& source, int& length)
{
    // A start inside the window changes neither source nor length; the fraction of the position is
    // just dropped.
    if (!(static_cast<float>(clipStart) > position)) {
        destination = static_cast<int>(position);
        return true;
    }
    destination = clipStart;
    // Example: position -3.5, clip start 0, source 2 and length 10 give destination 0, source 2 +
    // 3 = 5 and a cut length of 6.5, stored as 6.
    source += static_cast<int>(static_cast<float>(clipStart) - position);
    const float cut = static_cast<float>(length) + position - static_cast<float>(clipStart);
    if (!(cut >= 1.0f))
        return false;
    length = static_cast<int>(cut);
    return true;
}

bool rectFinite(const CRect& r)
{
    return std::isfinite(r.m_min.x) && std::isfinite(r.m_min.y) && std::isfinite(r.m_max.x) &&
           std::isfinite(r.m_max.y);
}

// The destination rectangle of drawQuad and drawTexturedQuad clipped against
// the clip rectangle: first column and row, column and row counts. An empty
// or inside-out rectangle leaves nothing.
struct SQuadClip {
    int x0 = 0, y0 = 0, n = 0, m = 0;
};

bool clipQuad(const CIntRect& dst, const int32_t* clip, SQuadClip& out)
{
    // The clip array holds x, y, width and height. Sums are made in 64 bits because start plus
    // width may pass the int range. Destination columns 10..50 against start 20 and width 100
    // leave x0 = 20 and 30 columns.
    const int64_t x0 = std::max<int64_t>(dst.m_min.x, clip[0]);
    const int64_t y0 = std::max<int64_t>(dst.m_min.y, clip[1]);
    const int64_t x1 = std::min<int64_t>(dst.m_max.x, int64_t(clip[0]) + clip[2]);
    const int64_t y1 = std::min<int64_t>(dst.m_max.y, int64_t(clip[1]) + clip[3]);
    if (x1 - x0 < 1 || y1 - y0 < 1)
        return false;
    out.x0 = static_cast<int>(x0);
    out.y0 = static_cast<int>(y0);
    // The narrowing fits: the count cannot exceed the clip width, which is itself a 32-bit value.
    out.n = static_cast<int>(x1 - x0);
    out.m = static_cast<int>(y1 - y0);
    return true;
}

// One texture mapping of a quad: start coordinates at the first drawn pixel
// and the steps per column and row.
struct SQuadMapping {
    double uStart = 0.0, vStart = 0.0, du = 0.0, dv = 0.0;
};

SQuadMapping mapQuad(const CIntRect& dst, const CRect& tex, const SQuadClip& clip)
{
    SQuadMapping m;
    // The steps come from the full destination rectangle, not the clipped one, so clipping does
    // not change the scale. Callers run clipQuad first, and its success guarantees that w and h
    // are at least 1 here.
    const double w = double(dst.m_max.x) - dst.m_min.x, h = double(dst.m_max.y) - dst.m_min.y;
    m.du = (double(tex.m_max.x) - tex.m_min.x) / w;
    m.dv = (double(tex.m_max.y) - tex.m_min.y) / h;
    // Skips the texture part belonging to the columns cut off: for destination 0..100, texture
    // 0..1 and first column 25, du is 0.01 and uStart 0.25.
    m.uStart = tex.m_min.x + m.du * (double(clip.x0) - dst.m_min.x);
    m.vStart = tex.m_min.y + m.dv * (double(clip.y0) - dst.m_min.y);
    return m;
}

// Byte formats with a byte per channel: R,G,B (1), B,G,R (2), R,G,B,A (3),
// B,G,R,A (4). A byte b reads as b / 255 and that writes back as b, so a plain
// copy between two of them moves bytes: channels the source lacks (alpha) are
// 1 and become 255.
bool byteChannelFormat(int format) { return format >= 1 && format <= 4; }

// count pixels of one such format to another, as the codec would convert them.
void convertByteChannels(const uint8_t* in, int inFormat, uint8_t* out, int outFormat, int count)
{
    const bool inBgr = inFormat == 2 || inFormat == 4, outBgr = outFormat == 2 || outFormat == 4;
    const int inBytes = inFormat >= 3 ? 4 : 3, outBytes = outFormat >= 3 ? 4 : 3;
    if (inBytes == 4 && outBytes == 4) {
        for (int i = 0; i < count; ++i, in += 4, out += 4) {
            uint32_t v;
            std::memcpy(&v, in, 4);
            // Exchanges the first and third byte of the pixel on a little-endian machine and keeps
            // green and alpha in place: 0x40302010 becomes 0x40102030.
            if (inBgr != outBgr)
                v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
            std::memcpy(out, &v, 4);
        }
        return;
    }
    // The source index of the first output byte. When the channel orders differ it is 2, so B,G,R
    // bytes 10, 20, 30 come out as 30, 20, 10.
    const int first = inBgr != outBgr ? 2 : 0;
    for (int i = 0; i < count; ++i, in += inBytes, out += outBytes) {
        const uint8_t a = inBytes == 4 ? in[3] : 255;
        out[0] = in[first];
        out[1] = in[1];
        out[2] = in[2 - first];
        if (outBytes == 4)
            out[3] = a;
    }
}

} // namespace

void CBinCanvas::DrawSegment(float x, float y, float sx, float sy, float w, float h, CQelBitmap* bitmap,
                             const DrawInfo& info)
{
    // Width and height are tested only for NaN, because an oversized or infinite one is cut down
    // to the bitmap further on.
    if (!bitmap || !bindraw::coordinateOk(x) || !bindraw::coordinateOk(y) || !bindraw::coordinateOk(sx) ||
        !bindraw::coordinateOk(sy) || std::isnan(w) || std::isnan(h))
        return;
    SurfaceTarget surface(this);
    BitmapSource source(bitmap);
    if (!surface.usable() || !source.usable())
        return;
    const CBitmapLock& dst = surface.lock();
    const CBitmapLock& src = source.lock();

    // A source rectangle starting left of or above the bitmap is cut at its
    // edge; the rest lands where it would have.
    if (sx < 0.0f) {
        // sx is negative here, so this moves the destination to the right: x 10, sx -3 and w 20
        // become x 13, sx 0 and w 17.
        x -= sx;
        w += sx;
        sx = 0.0f;
    }
    if (sy < 0.0f) {
        y -= sy;
        h += sy;
        sy = 0.0f;
    }
    // Limits the size to what the bitmap has left: 64 columns, sx 60 and w 10 leave 4. The tests
    // below are written as negations so that a NaN would fail them too.
    const float fw = std::min(w, static_cast<float>(src.width) - sx);
    const float fh = std::min(h, static_cast<float>(src.height) - sy);
    if (!(fw >= 1.0f) || !(fh >= 1.0f))
        return;
    // From here on whole pixels are copied one to one; the fractions of size and source start are
    // dropped.
    int width = static_cast<int>(fw), height = static_cast<int>(fh);
    int c0 = static_cast<int>(sx), r0 = static_cast<int>(sy);
    const int32_t* clip = m_clipRect;
    int x0, y0;
    // Cutting the left or top side also moves the source start c0 or r0, so the remaining pixels
    // keep their place. The right and bottom cuts below only shorten the run.
    if (!clipSegmentStart(x, clip[0], x0, c0, width) || !clipSegmentStart(y, clip[1], y0, r0, height))
        return;
    if (int64_t(x0) + width > int64_t(clip[0]) + clip[2])
        width = static_cast<int>(int64_t(clip[0]) + clip[2] - x0);
    if (int64_t(y0) + height > int64_t(clip[1]) + clip[3])
        height = static_cast<int>(int64_t(clip[1]) + clip[3] - y0);
    if (width <= 0 || height <= 0)
        return;

    // The same format without any option: the rows are the bytes themselves
    // (float pixels still go through the codec, which clamps them).
    const bool plainCopy = src.format == dst.format && src.format != 12 && !info.mulcolorwithalpha &&
                           !info.mulalphawithalpha && !info.mulwithcolor && info.alphatest == 0 &&
                           !blendingChangesColours(info.blendingmode);
    // Without options between two byte-per-channel formats: the bytes moved
    // to their channels (exactly what the codec gives). Overlapping rows (a
    // bitmap drawn onto itself) take the codec.
    const int bytes = getFormatBitsPerPixel(dst.format) / 8;
    const int srcBytes = getFormatBitsPerPixel(src.format) / 8;
    // Any option that needs pixel values, such as a tint, an alpha test or a colour-changing
    // blend, rules out both byte paths and sends the rows through the codec.
    const bool byteShuffle = !plainCopy && byteChannelFormat(src.format) && byteChannelFormat(dst.format) &&
                             !info.mulcolorwithalpha && !info.mulalphawithalpha && !info.mulwithcolor &&
                             info.alphatest == 0 && !blendingChangesColours(info.blendingmode) && src.data != dst.data;
    CVector4 span[kSpanRun];
    for (int k = 0; k < height; ++k) {
        // Cancellation is polled before the first row and then every fourth row. Rows already
        // written stay on the surface.
        if ((k & 3) == 0 && cancelled())
            break;
        const int row = y0 + k;
        // The factors are widened before multiplying, so on a 64-bit platform a large row number
        // times the row size does not overflow an int.
        uint8_t* to = dst.data + static_cast<ptrdiff_t>(row) * dst.rowSize + static_cast<ptrdiff_t>(x0) * bytes;
        const uint8_t* from =
            src.data + static_cast<ptrdiff_t>(r0 + k) * src.rowSize + static_cast<ptrdiff_t>(c0) * srcBytes;
        if (plainCopy) {
            // memmove, not memcpy, because source and destination may overlap within a row when a
            // bitmap is drawn onto itself.
            std::memmove(to, from, static_cast<size_t>(width) * bytes);
            continue;
        }
        if (byteShuffle) {
            convertByteChannels(from, src.format, to, dst.format, width);
            continue;
        }
        for (int off = 0; off < width; off += kSpanRun) {
            const int c = std::min(kSpanRun, width - off);
            clearSpan(span, c);
            readPixelSpan(src, span, r0 + k, c0 + off, c);
            // The order matters: the options change the source colours first, the blending then
            // combines the result with the destination, and the alpha test is handed over with the
            // final write.
            colourOptions(span, c, info);
            applyBlendingFilter(dst, span, row, x0 + off, c, info.blendingmode);
            writePixelSpan(dst, span, row, x0 + off, c, info.alphatest);
        }
    }
}

void CBinCanvas::drawQuad(const CIntRect& dst, const CRect& tex, CQelCanvas* source, const DrawInfo& info)
{
    // Nothing is locked for a rectangle without width or height. Inside-out rectangles get past
    // this test and are turned away by clipQuad.
    if (dst.m_max.x == dst.m_min.x || dst.m_max.y == dst.m_min.y)
        return;
    SurfaceTarget surface(this);
    SurfaceTarget from(source);
    if (!surface.usable() || !from.usable() || !rectFinite(tex))
        return;
    SQuadClip clip;
    if (!clipQuad(dst, m_clipRect, clip))
        return;
    const SQuadMapping map = mapQuad(dst, tex, clip);
    const CBitmapLock& out = surface.lock();
    const int mode = info.blendingmode;
    const bool blends = bindraw::isSpanBlendMode(mode);
    CVector4 s[kSpanRun], d[kSpanRun];
    for (int k = 0; k < clip.m; ++k) {
        if ((k & 3) == 0 && cancelled())
            break;
        const int row = clip.y0 + k;
        // Computed from the row number, not by adding dv row after row, so rounding errors do not
        // build up. The column start of each run is found the same way.
        const double v = map.vStart + k * map.dv;
        for (int off = 0; off < clip.n; off += kSpanRun) {
            const int c = std::min(kSpanRun, clip.n - off);
            const int x = clip.x0 + off;
            // The sampler takes v before u. The step of 0 for v keeps the run on a single texture
            // row. The mapping stays in double until this call and is narrowed to float only here.
            binspan::sampleNearest(from.lock(), s, static_cast<float>(v), static_cast<float>(map.uStart + off * map.du),
                                   static_cast<float>(map.du), 0.0f, c);
            colourOptions(s, c, info);
            // The destination is read back only for the span blend modes; with other modes the
            // sampled pixels are written without looking at what lies beneath.
            if (blends) {
                clearSpan(d, c);
                readPixelSpan(out, d, row, x, c);
                bindraw::blendSpanColour(s, d, c, mode);
            }
            writePixelSpan(out, s, row, x, c, info.alphatest);
        }
    }
}

void CBinCanvas::drawTexturedQuad(const CIntRect& dst, const CRect& texRect, const CRect& maskRect,
                                  CQelBitmap* colorBitmap, CQelBitmap* overlayBitmap, CQelBitmap* underlayBitmap,
                                  CQelBitmap* maskBitmap, const DrawInfo& info)
{
    if (dst.m_max.x == dst.m_min.x || dst.m_max.y == dst.m_min.y)
        return;
    SurfaceTarget surface(this);
    BitmapSource colour(colorBitmap);
    BitmapSource overlay(overlayBitmap);
    BitmapSource underlay(underlayBitmap);
    BitmapSource mask(maskBitmap);
    // Colour and mask bitmaps are required. Overlay and underlay are left out of this test because
    // the drawing can do without them.
    if (!surface.usable() || !colour.usable() || !mask.usable() || !rectFinite(texRect) || !rectFinite(maskRect))
        return;
    SQuadClip clip;
    if (!clipQuad(dst, m_clipRect, clip))
        return;
    // Two mappings run side by side: overlay and underlay share the one of the colour bitmap,
    // while the mask has its own rectangle and steps.
    const SQuadMapping tm = mapQuad(dst, texRect, clip);
    const SQuadMapping mm = mapQuad(dst, maskRect, clip);
    // An empty overlay or underlay counts as not given.
    const bool withOverlay = overlay.usable(), withUnderlay = underlay.usable();
    // Chosen once for the whole quad, so the colour, mask, overlay and underlay are read with the
    // same filter.
    auto sampler = info.filter ? &binspan::sampleBilinear : &binspan::sampleNearest;
    const CBitmapLock& out = surface.lock();
    const int mode = info.blendingmode;
    CVector4 c4[kSpanRun], m4[kSpanRun], o4[kSpanRun], u4[kSpanRun], d4[kSpanRun];
    for (int k = 0; k < clip.m; ++k) {
        if ((k & 3) == 0 && cancelled())
            break;
        const int row = clip.y0 + k;
        const float tv = static_cast<float>(tm.vStart + k * tm.dv);
        const float mv = static_cast<float>(mm.vStart + k * mm.dv);
        for (int off = 0; off < clip.n; off += kSpanRun) {
            const int c = std::min(kSpanRun, clip.n - off);
            const int x = clip.x0 + off;
            const float tu = static_cast<float>(tm.uStart + off * tm.du);
            const float mu = static_cast<float>(mm.uStart + off * mm.du);
            sampler(colour.lock(), c4, tv, tu, static_cast<float>(tm.du), 0.0f, c);
            sampler(mask.lock(), m4, mv, mu, static_cast<float>(mm.du), 0.0f, c);
            if (withOverlay)
                sampler(overlay.lock(), o4, tv, tu, static_cast<float>(tm.du), 0.0f, c);
            if (withUnderlay)
                sampler(underlay.lock(), u4, tv, tu, static_cast<float>(tm.du), 0.0f, c);
            for (int i = 0; i < c; ++i) {
                CVector4& p = c4[i];
                if (info.mulcolorwithalpha) {
                    p.x *= info.alpha;
                    p.y *= info.alpha;
                    p.z *= info.alpha;
                }
                if (info.mulwithcolor) {
                    p.x *= info.color.x;
                    p.y *= info.color.y;
                    p.z *= info.color.z;
                }
                // Of the mask only the x channel counts. info.alpha is applied here without asking
                // mulalphawithalpha: alpha 0.8, mask 0.5 and info.alpha 0.5 give 0.2.
                p.w = p.w * m4[i].x * info.alpha;
                if (withUnderlay) {
                    // The underlay goes beneath the colour pixel, weighted by that pixel's alpha,
                    // and the alphas add up to at most 1: 0.25 over 0.5 gives 0.75.
                    const float a = p.w;
                    p = mix(p, a, u4[i]);
                    p.w = std::min(1.0f, a + u4[i].w);
                }
                if (withOverlay) {
                    // The overlay comes last and so lies on top of colour and underlay. The alpha
                    // is saved first because mix returns the overlay's w, which would replace it.
                    const float a = p.w;
                    p = mix(o4[i], o4[i].w, p);
                    p.w = std::min(1.0f, o4[i].w + a);
                }
            }
            // Mode 0 is blended right here: the source alpha weighs the colours against the
            // destination and the alphas are added, capped at 1. Other modes go to
            // applyBlendingFilter, which is given the target position as well.
            if (mode == 0) {
                clearSpan(d4, c);
                readPixelSpan(out, d4, row, x, c);
                for (int i = 0; i < c; ++i) {
                    const float a = c4[i].w;
                    c4[i] = mix(c4[i], a, d4[i]);
                    c4[i].w = std::min(1.0f, a + d4[i].w);
                }
            } else {
                applyBlendingFilter(out, c4, row, x, c, mode);
            }
            writePixelSpan(out, c4, row, x, c, info.alphatest);
        }
    }
}

void CBinCanvas::DrawStretch(const CRect& dst, const CRect& src, CQelBitmap* bitmap, const DrawInfo& info)
{
    if (!bitmap || !rectFinite(src))
        return;
    // The rectangle is relative to the canvas position, which is added here. DrawSegment and
    // drawQuad take their coordinates as given.
    const CIVector2 position = getPosition();
    const double L = double(position.x) + dst.m_min.x, R = double(position.x) + dst.m_max.x;
    const double T = double(position.y) + dst.m_min.y, B = double(position.y) + dst.m_max.y;
    // The limit is checked before pixelEdge turns the edges into ints; NaN and infinite values
    // fail it as well.
    auto ok = [](double v) { return std::isfinite(v) && std::fabs(v) <= bindraw::kCoordinateLimit; };
    if (!ok(L) || !ok(R) || !ok(T) || !ok(B))
        return;
    const int xs = bindraw::pixelEdge(L), xe = bindraw::pixelEdge(R);
    const int ys = bindraw::pixelEdge(T), ye = bindraw::pixelEdge(B);
    // Different pixel edges also mean that L differs from R and T from B, so the divisions below
    // have no zero divisor.
    if (xs == xe || ys == ye)
        return;
    // The source coordinates follow the snapping of the edges to whole pixels. If a left edge of
    // 10.4 snaps to 10 with R 20.4 and source 0..100, uS becomes -4, so the picture keeps its
    // exact place.
    const double uS = src.m_min.x + (double(src.m_max.x) - src.m_min.x) * (xs - L) / (R - L);
    const double uE = src.m_min.x + (double(src.m_max.x) - src.m_min.x) * (xe - L) / (R - L);
    const double vS = src.m_min.y + (double(src.m_max.y) - src.m_min.y) * (ys - T) / (B - T);
    const double vE = src.m_min.y + (double(src.m_max.y) - src.m_min.y) * (ye - T) / (B - T);
    const double du = (uE - uS) / (xe - xs), dv = (vE - vS) / (ye - ys);

    CVerwischenHelper* smudge = CVerwischenHelper::of(info);
    // Only smudge state that already exists is counted. One attached further down is not counted
    // in its own draw, and the test for a first use in the loop depends on that.
    if (smudge)
        ++smudge->useCount;
    SurfaceTarget surface(this);
    BitmapSource source(bitmap);
    if (!surface.usable() || !source.usable())
        return;
    const int w = xe - xs, h = ye - ys;
    // A mirrored rectangle, whose right edge lies left of its left one, passes the equality test
    // above and ends here.
    if (w < 1 || h < 1)
        return;
    const int32_t* clip = m_clipRect;
    const int x0 = std::max(xs, clip[0]), y0 = std::max(ys, clip[1]);
    const int n = static_cast<int>(std::min<int64_t>(xe, int64_t(clip[0]) + clip[2]) - x0);
    const int m = static_cast<int>(std::min<int64_t>(ye, int64_t(clip[1]) + clip[3]) - y0);
    if (n < 1 || m < 1)
        return;
    // Advances to the first visible column: uS 0, uE 80, w 40 and ten columns cut off give 20. The
    // lower bound of 0 takes away the small negative start that edge snapping can cause.
    const double uStart = std::max(0.0, uS + (uE - uS) * (x0 - xs) / w);
    const double vStart = std::max(0.0, vS + (vE - vS) * (y0 - ys) / h);

    if (info.alphamode == 2) {
        // The brush buffer covers the drawn rectangle and a margin of one cell.
        if (!smudge) {
            if (info.object) // the record carries something else: no smudge state to use
                return;
            // The size follows the clipped rectangle, since cells are addressed from x0 and y0. A
            // buffer from an earlier draw is grown when this one needs more.
            smudge = CVerwischenHelper::attach(info, n + 2, m + 2);
            if (!smudge)
                return;
        } else if (!smudge->growTo(n + 2, m + 2)) {
            return;
        }
    }

    const CBitmapLock& out = surface.lock();
    bindraw::SAlphaModeFrame frame = bindraw::alphaModeFrame(info, out);
    // The anchor is the unclipped corner, not x0 and y0, so it stays the same however much of the
    // rectangle the clip cuts off.
    frame.anchorX = xs;
    frame.anchorY = ys;
    auto sampler = info.filter ? &binspan::sampleBilinear : &binspan::sampleNearest;
    CVector4 s[kSpanRun], d[kSpanRun];
    for (int k = 0; k < m; ++k) {
        if ((k & 3) == 0 && cancelled())
            break;
        const int y = y0 + k;
        const float v = static_cast<float>(vStart + k * dv);
        for (int off = 0; off < n; off += kSpanRun) {
            const int c = std::min(kSpanRun, n - off);
            const int x = x0 + off;
            sampler(source.lock(), s, v, static_cast<float>(uStart + off * du), static_cast<float>(du), 0.0f, c);
            bindraw::applyEffectColourOptions(s, c, info);
            if (info.alphamode == 2) {
                clearSpan(d, c);
                readPixelSpan(out, d, y, x, c);
                // On first use the cells are filled from the canvas as it is, since there is no
                // earlier content to blend with.
                const bool first = smudge->useCount == 0;
                for (int i = 0; i < c; ++i) {
                    CVector4& cell = smudge->cell(x + i - x0, k);
                    if (first) {
                        cell = d[i];
                    } else {
                        // Each cell moves towards the canvas pixel by the share pickup: with 0.25,
                        // a cell of 0.8 over a pixel of 0.4 becomes 0.7. At 0 it keeps its colour,
                        // at 1 it takes the canvas pixel.
                        cell.x += info.pickup * (d[i].x - cell.x);
                        cell.y += info.pickup * (d[i].y - cell.y);
                        cell.z += info.pickup * (d[i].z - cell.z);
                        cell.w += info.pickup * (d[i].w - cell.w);
                    }
                    // The bitmap acts as the brush shape: its x channel scales the cell's alpha,
                    // while the colour comes from the cell alone. The canvas was read before this
                    // run is written, so the cell picks up what lay there before.
                    s[i] = CVector4(cell.x, cell.y, cell.z, s[i].x * cell.w);
                }
            } else {
                bindraw::applyAlphaMode(s, c, x, y, frame);
            }
            // The tint waits until after the alpha mode because smudging replaces the colours of
            // the span; applied earlier, it would be lost there.
            if (info.mulwithcolor)
                for (int i = 0; i < c; ++i) {
                    s[i].x *= info.color.x;
                    s[i].y *= info.color.y;
                    s[i].z *= info.color.z;
                }
            // Blending comes last and works on the finished colours, for smudged spans as for the
            // other alpha modes.
            applyBlendingFilter(out, s, y, x, c, info.blendingmode);
            writePixelSpan(out, s, y, x, c, info.alphatest);
        }
    }
}
