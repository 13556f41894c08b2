/*
 * Draws shapes by breaking them into moveTo, lineTo and polygonFill calls, and copies pictures
 * between canvases. CSimpleBinCanvas works directly on a block of pixel memory: pixelAt checks the
 * coordinates, store packs a colour for the current depth and kind, and readPixel unpacks one.
 * drawCanvas tries the block copy of copyFrom first and falls back to single pixels, so both paths
 * have to give the same bytes. Colours travel as 32-bit values with red in the lowest byte and
 * alpha in the highest. The pen, brush, font and bitmap holders just store values and flag
 * changes.
 */
#include "simple/SimpleCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Value holders

void CSimplePen::setColor(uint32_t color)
{
    // The setters raise m_changed and never lower it, so a later call with an equal value does not
    // hide an earlier change.
    if (color != m_color)
        m_changed = true;
    m_color = color;
}

void CSimplePen::setWidth(float width)
{
    // Raised even when the width stays the same, unlike the pen's other setters.
    m_changed = true;
    m_width = width;
}

void CSimplePen::setAlpha(float alpha)
{
    if (alpha != m_alpha)
        m_changed = true;
    m_alpha = alpha;
}

void CSimplePen::setStyle(int style)
{
    if (style != m_style)
        m_changed = true;
    m_style = style;
}

void CSimpleBrush::setColor(uint32_t color)
{
    if (color != m_color)
        m_changed = true;
    m_color = color;
}

void CSimpleBrush::setAlpha(float alpha)
{
    if (alpha != m_alpha)
        m_changed = true;
    m_alpha = alpha;
}

void CSimpleBrush::setStyle(int style)
{
    if (style != m_style)
        m_changed = true;
    m_style = style;
}

void CSimpleFont::setColor(uint32_t color)
{
    if (color != m_color)
        m_changed = true;
    m_color = color;
}

void CSimpleFont::setSize(int size)
{
    if (size != m_size)
        m_changed = true;
    m_size = size;
}

void CSimpleFont::setAlpha(float alpha)
{
    if (alpha != m_alpha)
        m_changed = true;
    m_alpha = alpha;
}

void CSimpleFont::setName(const CQelString& name)
{
    // Names are not compared: setting the same name again also counts as a change.
    m_changed = true;
    m_name = name;
}

void CSimpleFont::setName(const char16_t* name)
{
    setName(CQelString(name ? name : u"", false));
}

void CSimpleFont::setStyle(int style)
{
    if (style != m_style)
        m_changed = true;
    m_style = style;
}

void CSimpleBitmap::setFirstAttribute(int value)
{
    if (value != m_firstAttribute)
        m_changed = true;
    m_firstAttribute = value;
}

void CSimpleBitmap::setAlpha(float alpha)
{
    if (alpha != m_alpha)
        m_changed = true;
    m_alpha = alpha;
}

void CSimpleBitmap::setSecondAttribute(int value)
{
    if (value != m_secondAttribute)
        m_changed = true;
    m_secondAttribute = value;
}

// ---------------------------------------------------------------------------
// CSimpleCanvas

CSimpleCanvas::~CSimpleCanvas()
{
    m_pen.reset();
    m_brush.reset();
    m_font.reset();
}

void CSimpleCanvas::setPen(CSimplePen* pen) { m_pen.reset(pen); }
void CSimpleCanvas::setBrush(CSimpleBrush* brush) { m_brush.reset(brush); }
void CSimpleCanvas::setFont(CSimpleFont* font) { m_font.reset(font); }

void CSimpleCanvas::polyLine(const TSimplePoint* points, int count)
{
    if (!points || count <= 0)
        return;
    moveTo(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        lineTo(points[i].x, points[i].y);
}

void CSimpleCanvas::polygon(const TSimplePoint* points, int count)
{
    if (!points || count <= 0)
        return;
    // Filled first, so that the outline lies on top of the fill's edge. polyLine stops at the last
    // point, and the extra line back to points[0] closes the shape.
    polygonFill(points, count);
    polyLine(points, count);
    lineTo(points[0].x, points[0].y);
}

void CSimpleCanvas::line(float x1, float y1, float x2, float y2)
{
    moveTo(x1, y1);
    lineTo(x2, y2);
}

void CSimpleCanvas::fillRect(float x1, float y1, float x2, float y2)
{
    const TSimplePoint points[4] = {{x2, y2}, {x2, y1}, {x1, y1}, {x1, y2}};
    polygonFill(points, 4);
}

void CSimpleCanvas::frameRect(float x1, float y1, float x2, float y2)
{
    line(x1, y1, x2, y1);
    line(x2, y1, x2, y2);
    line(x2, y2, x1, y2);
    line(x1, y2, x1, y1);
}

// The fill is drawn in by half the pen width while the outline runs on the given edges. With a pen
// width of 5 the inset is trunc(2.5) = 2, so 10 to 50 is filled from 12 to 48; a width of 1, or no
// pen, gives no inset.
void CSimpleCanvas::rectangle(float x1, float y1, float x2, float y2)
{
    // Half the pen width, truncated toward zero (kept a float so that a
    // non-finite width cannot reach an integer conversion).
    const float e = m_pen ? std::trunc(m_pen->getWidth() * 0.5f) : 0.0f;
    const TSimplePoint points[4] = {{x2 - e, y2 - e}, {x2 - e, y1 + e}, {x1 + e, y1 + e}, {x1 + e, y2 - e}};
    polygonFill(points, 4);
    frameRect(x1, y1, x2, y2);
}

// The unsigned comparison catches both ends: -1 turns into 4294967295 and gives maxSegments, as a
// count that is too large does. The result therefore fits the fixed array in fillEllipse.
int CSimpleCanvas::segmentCount(int segments)
{
    return static_cast<unsigned>(segments) > static_cast<unsigned>(maxSegments) ? maxSegments : segments;
}

namespace {

// Point i of n on the ellipse with the centre and half axes; angle 0 is the
// right-most point.
TSimplePoint ellipsePoint(float cx, float cy, float rx, float ry, int i, float step)
{
    const float a = static_cast<float>(i) * step;
    return {static_cast<float>(cx + std::cos(a) * rx), static_cast<float>(cy + std::sin(a) * ry)};
}

void fillEllipse(CSimpleCanvas& canvas, float cx, float cy, float rx, float ry, int segments)
{
    const int n = CSimpleCanvas::segmentCount(segments);
    TSimplePoint points[CSimpleCanvas::maxSegments];
    if (n > 0) {
        const float step = 6.2831855f / static_cast<float>(n);
        for (int i = 0; i < n; ++i)
            points[i] = ellipsePoint(cx, cy, rx, ry, i, step);
    }
    // The first point is not repeated at the end: 4 segments around (0, 0) with radius 10 give
    // about (10, 0), (0, 10), (-10, 0) and (0, -10). With 0 segments the call is still made, with
    // a count of 0.
    canvas.polygonFill(points, n);
}

void outlineEllipse(CSimpleCanvas& canvas, float cx, float cy, float rx, float ry, int segments)
{
    const int n = CSimpleCanvas::segmentCount(segments);
    if (n == 0)
        return;
    const float step = 6.2831855f / static_cast<float>(n);
    // Runs to n inclusive: the last point is a full turn on, which closes the outline up to float
    // rounding.
    for (int i = 0; i <= n; ++i) {
        const TSimplePoint p = ellipsePoint(cx, cy, rx, ry, i, step);
        if (i == 0)
            canvas.moveTo(p.x, p.y);
        else
            canvas.lineTo(p.x, p.y);
    }
}

} // namespace

void CSimpleCanvas::circleFill(float cx, float cy, float r, int segments)
{
    fillEllipse(*this, cx, cy, r, r, segments);
}

void CSimpleCanvas::circleLine(float cx, float cy, float r, int segments)
{
    outlineEllipse(*this, cx, cy, r, r, segments);
}

void CSimpleCanvas::circle(float cx, float cy, float r, int segments)
{
    circleFill(cx, cy, r, segments);
    circleLine(cx, cy, r, segments);
}

// The corners give the centre and half axes: x from 10 to 30 becomes a centre of 20 and a half
// axis of 10.
void CSimpleCanvas::ellipseFill(float x1, float y1, float x2, float y2, int segments)
{
    fillEllipse(*this, (x1 + x2) * 0.5f, (y1 + y2) * 0.5f, (x2 - x1) * 0.5f, (y2 - y1) * 0.5f, segments);
}

void CSimpleCanvas::ellipseLine(float x1, float y1, float x2, float y2, int segments)
{
    outlineEllipse(*this, (x1 + x2) * 0.5f, (y1 + y2) * 0.5f, (x2 - x1) * 0.5f, (y2 - y1) * 0.5f, segments);
}

void CSimpleCanvas::ellipse(float x1, float y1, float x2, float y2, int segments)
{
    ellipseFill(x1, y1, x2, y2, segments);
    ellipseLine(x1, y1, x2, y2, segments);
}

void CSimpleCanvas::drawCanvas(const CSimpleCanvas* source, float x, float y, float w, float h)
{
    // A size that is not finite would never end the loops.
    if (!source || !(w > 0) || h < 0 || !std::isfinite(w) || !std::isfinite(h))
        return;
    // Column by column, as an overlapping copy within one surface expects.
    auto* target = dynamic_cast<CSimpleBinCanvas*>(this);
    auto* from = dynamic_cast<const CSimpleBinCanvas*>(source);
    if (target && from && target->copyFrom(*from, x, y, w, h))
        return;
    if (target && from) {
        // Counted in double, since a float counter would stop advancing at 16777216. A fraction
        // adds a column: a w of 2.5 copies columns 0, 1 and 2.
        for (double i = 0; i < w; ++i)
            for (double j = 0; j < h; ++j) {
                // Reset for each pixel, because readPixel leaves it alone outside the source;
                // those pixels are then written as transparent black instead of repeating the last
                // colour.
                uint32_t color = 0;
                from->readPixel(static_cast<float>(i), static_cast<float>(j), &color);
                target->writePixel(static_cast<float>(x + i), static_cast<float>(y + j), color);
            }
        return;
    }
    for (double i = 0; i < w; ++i)
        for (double j = 0; j < h; ++j) {
            uint32_t color = 0;
            source->getPixel(static_cast<float>(i), static_cast<float>(j), &color);
            setPixel(static_cast<float>(x + i), static_cast<float>(y + j), color);
        }
}

// Maps the first and last target pixel to the first and last source pixel. With w = 5 and sw = 9,
// i = 2 gives 2 / 4 x 8 + 0.499 = 4.499 and i = 4 gives 8.499. The 0.499 makes a getPixel that
// truncates, as in CSimpleBinCanvas, pick the nearest pixel.
void CSimpleCanvas::drawCanvasStretched(const CSimpleCanvas* source, float x, float y, float w, float h, float sw,
                                        float sh)
{
    if (!source || h < 0 || !std::isfinite(w) || !std::isfinite(h))
        return;
    // A target of one column or row has no span to divide: it samples 0.
    const float wSpan = w - 1.0f;
    const float hSpan = h - 1.0f;
    for (double i = 0; i < w; ++i)
        for (double j = 0; j < h; ++j) {
            const float fi = wSpan != 0 ? static_cast<float>(i) / wSpan : 0.0f;
            const float fj = hSpan != 0 ? static_cast<float>(j) / hSpan : 0.0f;
            const float sx = fi * (sw - 1.0f) + 0.499f;
            const float sy = (sh - 1.0f) * fj + 0.499f;
            uint32_t color = 0;
            source->getPixel(sx, sy, &color);
            setPixel(static_cast<float>(x + i), static_cast<float>(y + j), color);
        }
}

// ---------------------------------------------------------------------------
// CSimpleBinCanvas

namespace {

// Exchanges the lowest and the third byte and keeps green and alpha: 0x11223344 becomes
// 0x11443322. Applying it twice gives the colour back.
uint32_t swapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

} // namespace

// Works in the caller's memory in place: nothing is allocated or copied here, so the pixels have
// to stay valid while the canvas is used.
CSimpleBinCanvas::CSimpleBinCanvas(void* pixels, int width, int height, int pitch, int bitsPerPixel)
    : m_pixels(static_cast<uint8_t*>(pixels)), m_width(width), m_height(height), m_pitch(pitch),
      m_bitsPerPixel(bitsPerPixel), m_bytesPerPixel(bitsPerPixel / 8)
{
    updateUsable();
}

// pixelAt and copyFrom rely on m_usable, so this has to run again when the depth changes, as
// setFormat does. A row must fit in the pitch: 100 pixels at 24 bits need 300 bytes. A negative
// pitch fails too. The 64-bit product cannot overflow.
void CSimpleBinCanvas::updateUsable()
{
    const bool drawnDepth = m_bitsPerPixel == 8 || m_bitsPerPixel == 16 || m_bitsPerPixel == 24 ||
                            m_bitsPerPixel == 32;
    m_usable = m_pixels && m_width > 0 && m_height > 0 && drawnDepth &&
               static_cast<int64_t>(m_pitch) >= static_cast<int64_t>(m_width) * m_bytesPerPixel;
}

// Coordinates are truncated after the test, so 3.9 is pixel 3, while -0.5 is refused instead of
// becoming pixel 0. The comparison is made in double because large sizes are not exact as float.
uint8_t* CSimpleBinCanvas::pixelAt(float x, float y) const
{
    // Written so that NaN fails the test: it compares false with everything.
    if (!m_usable || !(x >= 0.0f && static_cast<double>(x) < m_width && y >= 0.0f &&
                       static_cast<double>(y) < m_height))
        return nullptr;
    const auto xi = static_cast<int64_t>(x);
    const auto yi = static_cast<int64_t>(y);
    return m_pixels + yi * m_pitch + xi * m_bytesPerPixel;
}

void CSimpleBinCanvas::writePixel(float x, float y, uint32_t color)
{
    if (uint8_t* p = pixelAt(x, y))
        store(p, color);
}

namespace {

// Packs a colour (already swapped) into the pixel at p; Kind -1 is a kind
// that stores 0.
template <int Bits, int Kind>
inline void packPixel(uint8_t* p, uint32_t color)
{
    // For example 0xFF0080FF has r = 0xFF, g = 0x80, b = 0 and a = 0xFF. With 16 bits kind 0
    // stores 0xFF80, kind 1 stores 0xFC00 and kind 2 stores 0x7E00; with 8 bits kind 0 stores
    // 0xF0.
    const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF, a = color >> 24;
    if constexpr (Bits == 8) {
        *p = Kind == 0 ? static_cast<uint8_t>((r & 0xE0) | ((g >> 5) << 2) | (b >> 6))
             : Kind == 1 ? static_cast<uint8_t>(a)
                         : 0;
    } else if constexpr (Bits == 16) {
        uint32_t v = 0;
        if constexpr (Kind == 0)
            v = ((a >> 4) << 12) | ((r >> 4) << 8) | (g & 0xF0) | (b >> 4);
        else if constexpr (Kind == 1)
            v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        else if constexpr (Kind == 2)
            v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        else if constexpr (Kind == 3)
            v = ((b >> 3) << 11) | ((g >> 2) << 5) | (r >> 3);
        else if constexpr (Kind == 4)
            v = (r & 0xE0) | ((g >> 5) << 2) | (b >> 6);
        const auto word = static_cast<uint16_t>(v);
        // Copied as bytes, because p need not be aligned for a 16-bit write.
        std::memcpy(p, &word, 2);
    } else if constexpr (Bits == 24) {
        p[0] = static_cast<uint8_t>(r);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(b);
    } else {
        p[0] = static_cast<uint8_t>(r);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(b);
        p[3] = static_cast<uint8_t>(a);
    }
}

// The colour of a readable pixel of a 16-, 24- or 32-bit surface.
template <int Bits>
inline uint32_t unpackPixel(const uint8_t* s)
{
    if constexpr (Bits == 32)
        return s[0] | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
    else if constexpr (Bits == 24)
        return s[0] | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | 0xFF000000u;
    else {
        uint16_t v;
        std::memcpy(&v, s, 2);
        // The low bits that 5 and 6 bits cannot hold stay 0, so 0xFFFF gives 0xFFF8FCF8. readPixel
        // decodes the same way; if the two differed, copyFrom would not match the copy pixel by
        // pixel.
        return ((v >> 8) & 0xF8u) | (((v >> 3) & 0xFCu) << 8) | (((v << 3) & 0xF8u) << 16) | 0xFF000000u;
    }
}

// Copies rows j0..j1-1, columns i0..i1-1 of a source (row pointers and
// pitches given) to the target at (x + i, y + j); columns and rows beyond
// the source copy transparent black.
struct RowCopy {
    const uint8_t* source;
    int64_t sourcePitch, sourceWidth, sourceHeight;
    bool sourceSwap;
    uint8_t* target;
    int64_t targetPitch;
    bool targetSwap;
    // The ranges must already be clipped to the target, as copyRows does not check them against
    // it; over the source's right and lower edge they may run.
    int64_t x, y, i0, i1, j0, j1;
};

template <int SourceBits, int TargetBits, int Kind>
void copyRows(const RowCopy& c)
{
    constexpr int sb = SourceBits / 8, tb = TargetBits / 8;
    const auto put = [&](uint8_t* d, uint32_t colour) {
        packPixel<TargetBits, Kind>(d, c.targetSwap ? swapRedBlue(colour) : colour);
    };
    // Can lie below i0 when the copied columns start beyond the source. Nothing is read then, and
    // the filling loop starts at i0, as it does for rows past the source's height.
    const int64_t readEnd = std::min(c.i1, c.sourceWidth);
    for (int64_t j = c.j0; j < c.j1; ++j) {
        uint8_t* d = c.target + (c.y + j) * c.targetPitch + (c.x + c.i0) * tb;
        int64_t i = c.i0;
        if (j < c.sourceHeight) {
            const uint8_t* s = c.source + j * c.sourcePitch + i * sb;
            if (c.sourceSwap || c.targetSwap)
                for (; i < readEnd; ++i, s += sb, d += tb) {
                    const uint32_t colour = unpackPixel<SourceBits>(s);
                    put(d, c.sourceSwap ? swapRedBlue(colour) : colour);
                }
            else
                for (; i < readEnd; ++i, s += sb, d += tb)
                    packPixel<TargetBits, Kind>(d, unpackPixel<SourceBits>(s));
        }
        for (; i < c.i1; ++i, d += tb)
            put(d, 0);
    }
}

template <int SourceBits>
void copyRowsTo(const RowCopy& c, int targetBits, int kind)
{
    // Bits and kind form one key: 16 bits with kind 3 is 16 * 8 + 3 = 131. A kind outside 0 to 4
    // becomes 7, which no case has. Pairs without a case go on to the second switch, where 8 and
    // 16 bits store 0 and 24 and 32 bits ignore the kind.
    switch (targetBits * 8 + (kind >= 0 && kind <= 4 ? kind : 7)) {
    case 8 * 8 + 0: return copyRows<SourceBits, 8, 0>(c);
    case 8 * 8 + 1: return copyRows<SourceBits, 8, 1>(c);
    case 16 * 8 + 0: return copyRows<SourceBits, 16, 0>(c);
    case 16 * 8 + 1: return copyRows<SourceBits, 16, 1>(c);
    case 16 * 8 + 2: return copyRows<SourceBits, 16, 2>(c);
    case 16 * 8 + 3: return copyRows<SourceBits, 16, 3>(c);
    case 16 * 8 + 4: return copyRows<SourceBits, 16, 4>(c);
    default: break;
    }
    switch (targetBits) {
    case 8: return copyRows<SourceBits, 8, -1>(c);
    case 16: return copyRows<SourceBits, 16, -1>(c);
    case 24: return copyRows<SourceBits, 24, 0>(c);
    default: return copyRows<SourceBits, 32, 0>(c);
    }
}

} // namespace

// Has to offer the same pairs of depth and kind as copyRowsTo, so that a block copy and single
// writes store the same bytes.
void CSimpleBinCanvas::store(uint8_t* p, uint32_t color) const
{
    if (m_swapRedBlue)
        color = swapRedBlue(color);
    switch (m_bitsPerPixel * 8 + (m_kind >= 0 && m_kind <= 4 ? m_kind : 7)) {
    case 8 * 8 + 0: return packPixel<8, 0>(p, color);
    case 8 * 8 + 1: return packPixel<8, 1>(p, color);
    case 16 * 8 + 0: return packPixel<16, 0>(p, color);
    case 16 * 8 + 1: return packPixel<16, 1>(p, color);
    case 16 * 8 + 2: return packPixel<16, 2>(p, color);
    case 16 * 8 + 3: return packPixel<16, 3>(p, color);
    case 16 * 8 + 4: return packPixel<16, 4>(p, color);
    default: break;
    }
    switch (m_bitsPerPixel) {
    case 8: return packPixel<8, -1>(p, color);
    case 16: return packPixel<16, -1>(p, color);
    case 24: return packPixel<24, 0>(p, color);
    case 32: return packPixel<32, 0>(p, color);
    default: return;
    }
}

// Outside the surface *color is left untouched, which lets drawCanvas preset the colour for such
// pixels.
bool CSimpleBinCanvas::readPixel(float x, float y, uint32_t* color) const
{
    const uint8_t* p = pixelAt(x, y);
    if (!p || !color)
        return false;
    bool read = true;
    switch (m_bitsPerPixel) {
    case 16: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        *color = ((v >> 8) & 0xF8u) | (((v >> 3) & 0xFCu) << 8) | (((v << 3) & 0xF8u) << 16) | 0xFF000000u;
        break;
    }
    case 24: *color = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | 0xFF000000u; break;
    case 32: *color = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); break;
    default: read = false; break;
    }
    // Also applied to what the caller had where 8 bits gave no colour.
    if (m_swapRedBlue)
        *color = swapRedBlue(*color);
    return read;
}

// Gives the result of drawCanvas's pixel loops, row by row. False means that nothing was copied
// and the caller has to do it; true includes the case where no pixel lands on this surface.
bool CSimpleBinCanvas::copyFrom(const CSimpleBinCanvas& source, float x, float y, float w, float h)
{
    // Coordinates where float steps are whole pixels, so that (x + i) lands
    // where the per-pixel copy would put it.
    constexpr float exact = 16777216.0f;
    // An 8-bit source is refused, since readPixel gives no colour for it. The negated comparisons
    // also refuse NaN.
    if (!m_usable || !source.m_usable || source.m_bitsPerPixel == 8 || !(std::fabs(x) < exact) ||
        !(std::fabs(y) < exact) || !(w < exact) || !(h < exact) || x != std::trunc(x) || y != std::trunc(y))
        return false;
    // Blocks that overlap keep the per-pixel order.
    const auto begin = [](const CSimpleBinCanvas& c) { return reinterpret_cast<uintptr_t>(c.m_pixels); };
    // One past the last byte used: the last row counts up to its last pixel, not to the full
    // pitch. Blocks that merely touch therefore do not overlap.
    const auto end = [&](const CSimpleBinCanvas& c) {
        return begin(c) + static_cast<uintptr_t>(int64_t(c.m_height - 1) * c.m_pitch + int64_t(c.m_width) * c.m_bytesPerPixel);
    };
    if (begin(*this) < end(source) && begin(source) < end(*this))
        return false;
    const auto xi = static_cast<int64_t>(x), yi = static_cast<int64_t>(y);
    // The columns i < w (and rows j < h) that land on this surface.
    const auto count = [](float size) { return static_cast<int64_t>(std::ceil(size)); };
    // With x = -3 and w = 10 on a surface 5 wide, i0 is 3 and i1 is min(10, 5 + 3) = 8, so columns
    // 3 to 7 land on 0 to 4.
    const int64_t i0 = std::max<int64_t>(0, -xi), i1 = std::min<int64_t>(count(w), m_width - xi);
    const int64_t j0 = std::max<int64_t>(0, -yi), j1 = std::min<int64_t>(count(h), m_height - yi);
    if (i0 >= i1 || j0 >= j1)
        return true;
    const RowCopy rows{source.m_pixels, source.m_pitch, source.m_width, source.m_height, source.m_swapRedBlue,
                       m_pixels, m_pitch, m_swapRedBlue, xi, yi, i0, i1, j0, j1};
    switch (source.m_bitsPerPixel) {
    case 16: copyRowsTo<16>(rows, m_bitsPerPixel, m_kind); break;
    case 24: copyRowsTo<24>(rows, m_bitsPerPixel, m_kind); break;
    default: copyRowsTo<32>(rows, m_bitsPerPixel, m_kind); break;
    }
    return true;
}

void CSimpleBinCanvas::setPixel(float x, float y, uint32_t color) { writePixel(x, y, color); }

void CSimpleBinCanvas::getPixel(float x, float y, uint32_t* color) const { readPixel(x, y, color); }

// Kind and swap are reset before the code is looked up, so an unknown code clears them too but
// keeps the depth. A deeper format can make the surface unusable: 100 pixels with a pitch of 200
// fit 16 bits, but not the 300 bytes that code 20 needs.
void CSimpleBinCanvas::setFormat(int code)
{
    m_kind = 0;
    m_swapRedBlue = false;
    int bits = m_bitsPerPixel;
    switch (code) {
    case 20: bits = 24; break;
    case 21:
    case 22: bits = 32; break;
    case 23: bits = 16, m_kind = 1; break;
    case 24:
    case 25: bits = 16, m_kind = 2; break;
    case 26:
    case 30: bits = 16; break;
    case 27: bits = 8; break;
    case 28: bits = 8, m_kind = 1; break;
    case 29: bits = 16, m_kind = 4; break;
    default: return;
    }
    m_bitsPerPixel = bits;
    m_bytesPerPixel = bits / 8;
    updateUsable();
}

// Chooses kind and swap but not the depth, which has to match the masks already. packPixel puts
// red in the first byte, so red at 0xFF0000 needs the swap. The 16-bit layouts are compared with
// their alpha mask, the first two are not; masks that match nothing leave kind 0.
void CSimpleBinCanvas::setFormatFromMasks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    m_kind = 0;
    if (red == 0xFF0000 && green == 0xFF00 && blue == 0xFF)
        m_swapRedBlue = true;
    else if (red == 0xFF && green == 0xFF00 && blue == 0xFF0000)
        m_swapRedBlue = false;
    else if (red == 0xF00 && green == 0xF0 && blue == 0xF && alpha == 0xF000)
        m_kind = 0;
    else if (red == 0xF800 && green == 0x7E0 && blue == 0x1F && alpha == 0)
        m_kind = 1;
    else if (red == 0x1F && green == 0x7E0 && blue == 0xF800 && alpha == 0)
        m_kind = 3;
    else if (red == 0x7C00 && green == 0x3E0 && blue == 0x1F && alpha == 0)
        m_kind = 2;
}

// ---------------------------------------------------------------------------

uint16_t packRGB565(int red, int green, int blue)
{
    // Clamped first, so that an excess cannot spill into neighbouring bits: (300, 128, -5) is
    // packed as (255, 128, 0) and gives 0xFC00. The layout is that of 16-bit kind 1.
    const int r = std::clamp(red, 0, 255), g = std::clamp(green, 0, 255), b = std::clamp(blue, 0, 255);
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

bool isPointInRect(float x, float y, float x1, float y1, float x2, float y2)
{
    // Points on the edges count as inside. The corners have to be in order, since x1 > x2 or y1 >
    // y2 matches nothing; NaN matches nothing either.
    return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}
