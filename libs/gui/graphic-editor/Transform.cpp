/*
 * Maps between model and pixel coordinates and keeps the host's scroll bars in step with the view.
 * A model point passes through the top of the matrix stack, then the offset is subtracted and the
 * result multiplied by the zoom; the way back runs these steps in reverse. The visible rectangle
 * is not stored but derived from the view size by that inverse, so it follows changes of zoom,
 * offset and matrix. Zoom and view size changes end in a scroll bar update, which may also reset
 * the offset. Non-finite input is turned away early, since it would spoil later conversions.
 */
#include "graphic-editor/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "graphic-editor/GraphicModel.h"

namespace {

// Truncation toward zero into the int range; NaN gives 0.
int toIntClamped(float value)
{
    if (!(value == value))
        return 0;
    // As a float, 2147483647 rounds up to 2147483648, the first value that no longer fits an int,
    // so everything below it can be cast.
    if (value >= 2147483647.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

bool finite(float v)
{
    return std::isfinite(v);
}

} // namespace

// ---------------------------------------------------------------------------
QelTransform::~QelTransform() = default;

// The reciprocal of the pixel size, capped at 100000 so that a tiny or zero size causes no huge
// result or division by zero.
CVector2 QelTransform::getPixelsPerUnit()
{
    const CVector2 px = getPixelSize();
    return CVector2(px.x <= 0.00001f ? 100000.0f : 1.0f / px.x, px.y <= 0.00001f ? 100000.0f : 1.0f / px.y);
}

// Draws the visible part of one tile of a grid, with scale in bitmap pixels per model unit. A 256
// wide bitmap at scale 2 covers 128 units, so tile 3 starts at 384. If the view begins at 400, the
// source starts at 2 * (400 - 384) = 32.
void QelTransform::drawBitmap(int tileX, int tileY, CQelCanvas* canvas, CQelBitmap* bitmap, float scale, int flags)
{
    if (!bitmap || !canvas || !(scale != 0.0f) || !finite(scale))
        return;
    const CRect vr = getVisibleRect();
    const float w = static_cast<float>(bitmap->getWidth());
    const float h = static_cast<float>(bitmap->getHeight());
    const float k = 1.0f / scale;
    const float left = std::trunc(k * static_cast<float>(tileX) * w);
    const float top = std::trunc(k * static_cast<float>(tileY) * h);
    const float x0 = std::max(vr.m_min.x, left);
    const float y0 = std::max(vr.m_min.y, top);
    const float x1 = std::min(vr.m_max.x, left + k * w);
    const float y1 = std::min(vr.m_max.y, top + k * h);
    // Written as negated comparisons so that NaN bounds are rejected along with an empty overlap.
    if (!(x0 < x1) || !(y0 < y1))
        return;
    const CVector2 a = modelToPixel(CVector2(x0, y0));
    const CVector2 b = modelToPixel(CVector2(x1, y1));
    const CRect source(scale * (x0 - left), scale * (y0 - top), scale * (x1 - left), scale * (y1 - top));
    DrawInfo info = di_normal();
    info.filter = (flags & 1) == 0;
    canvas->DrawStretch(CRect(a, b), source, bitmap, info);
}

void QelTransform::pushMatrix()
{
    m_matrices.push();
}

void QelTransform::pushMultMatrix(const CMatrix& matrix)
{
    m_matrices.push();
    m_matrices.multMatrix(matrix);
}

int QelTransform::popMatrix()
{
    return m_matrices.pop();
}

// ---------------------------------------------------------------------------
float QelStdTransform::clampZoom(float zoom) const
{
    // The upper limit is applied last and wins should the two limits ever cross.
    return std::min(std::max(zoom, m_minZoom), m_maxZoom);
}

void QelStdTransform::setZoom(float zoom)
{
    if (!finite(zoom))
        return;
    m_zoom.x = m_zoom.y = clampZoom(zoom);
    updateScrollBars();
}

void QelStdTransform::setZoomVector(const CVector2& zoom)
{
    if (!finite(zoom.x) || !finite(zoom.y))
        return;
    m_zoom.x = clampZoom(zoom.x);
    m_zoom.y = clampZoom(zoom.y);
    updateScrollBars();
}

// The scroll range is the model's bounds widened by one visible width or height on each side:
// bounds 0 to 1000 with 200 units visible give -200 to 1200. The view size must be current before
// the margin is measured, and the second update brings the scroll bars to the widened range.
void QelStdTransform::attachModel(QelGraphicModel* model)
{
    updateViewSize(CIVector2(0, 0));
    if (model)
        m_scrollRange = model->getScrollBounds();
    const CRect vr = getVisibleRect();
    const float w = vr.m_max.x - vr.m_min.x;
    const float h = vr.m_max.y - vr.m_min.y;
    m_scrollRange.m_min.x -= w;
    m_scrollRange.m_min.y -= h;
    m_scrollRange.m_max.x += w;
    m_scrollRange.m_max.y += h;
    updateViewSize(CIVector2(0, 0));
}

void QelStdTransform::updateViewSize(const CIVector2& /*size*/)
{
    // Without a host the size set by hand stays.
    if (m_host) {
        // Starting values for a host that leaves them unchanged.
        int width = 256;
        int height = 256;
        m_host->getClientSize(width, height);
        m_viewWidth = static_cast<float>(width);
        m_viewHeight = static_cast<float>(height);
    }
    updateScrollBars();
}

void QelStdTransform::zoomAt(const CVector2& /*point*/, float factor)
{
    if (!finite(factor))
        return;
    m_zoom.x = clampZoom(m_zoom.x * factor);
    m_zoom.y = clampZoom(m_zoom.y * factor);
    updateScrollBars();
}

// A position counts from the start of the scroll range, and the offset moves by the distance from
// the present left edge to it. With the range starting at -200, the edge at 0 and position 50, the
// step is -150. The delta only tells whether there is anything to do.
void QelStdTransform::scrollX(float delta, float position)
{
    if (delta == 0.0f || !finite(position))
        return;
    const CRect vr = getVisibleRect();
    const float c = position + m_scrollRange.m_min.x - vr.m_min.x;
    if (c != 0.0f && finite(c))
        m_offset.x += c;
}

void QelStdTransform::scrollY(float delta, float position)
{
    if (delta == 0.0f || !finite(position))
        return;
    const CRect vr = getVisibleRect();
    const float c = position + m_scrollRange.m_min.y - vr.m_min.y;
    if (c != 0.0f && finite(c))
        m_offset.y += c;
}

CRect QelStdTransform::getVisibleRect()
{
    return CRect(pixelToModel(CVector2(0.0f, 0.0f)), pixelToModel(CVector2(m_viewWidth, m_viewHeight)));
}

void QelStdTransform::setVisibleRect(const CRect& r, bool snap)
{
    const float w = r.m_max.x - r.m_min.x;
    const float h = r.m_max.y - r.m_min.y;
    // The differences are tested too, because two finite corners far apart can overflow to
    // infinity.
    if (!finite(r.m_min.x) || !finite(r.m_min.y) || !finite(r.m_max.x) || !finite(r.m_max.y) || !finite(w) ||
        !finite(h) || !(w > 0.0f) || !(h > 0.0f))
        return;
    if (m_keepAspect) {
        // The smaller ratio lets the whole rectangle fit, and the offset centres it. A 200 by 100
        // view of a 50 by 50 square at the origin gives zoom 2 and offset (-25, 0).
        float z = std::min(m_viewWidth / w, m_viewHeight / h);
        if (!finite(z) || !(z > 0.0f))
            return;
        // Rounds down to a power of two, so the rectangle still fits: 3 becomes 2.
        if (snap)
            z = std::ldexp(1.0f, floorToInt(std::log2(z)));
        m_zoom.x = m_zoom.y = z;
        m_offset.x = (r.m_min.x + r.m_max.x) * 0.5f - (m_viewWidth * 0.5f) / z;
        m_offset.y = (r.m_min.y + r.m_max.y) * 0.5f - (m_viewHeight * 0.5f) / z;
    } else {
        const float zx = m_viewWidth / w;
        const float zy = m_viewHeight / h;
        if (!finite(zx) || !finite(zy))
            return;
        m_zoom.x = clampZoom(zx);
        m_zoom.y = clampZoom(zy);
        m_offset = r.m_min;
    }
    updateScrollBars();
}

CMatrix QelStdTransform::getMatrix()
{
    return m_matrices.top().matrix;
}

CVector2 QelStdTransform::applyMatrix(const CVector2& p)
{
    return m_matrices.top().matrix.transform2(p);
}

CVector2 QelStdTransform::modelToPixel(const CVector2& p)
{
    const CVector2 w = applyMatrix(p);
    return CVector2((w.x - m_offset.x) * m_zoom.x, (w.y - m_offset.y) * m_zoom.y);
}

CVector2 QelStdTransform::pixelToModel(const CVector2& v)
{
    // Undoes zoom and offset first: at zoom 2 and offset 10, pixel 30 gives 25, which modelToPixel
    // takes back to 30. The matrix is undone after that, if the determinant of its upper left 2 by
    // 2 part allows it and the result is finite.
    const CVector2 w(v.x / m_zoom.x + m_offset.x, v.y / m_zoom.y + m_offset.y);
    const CMatrix& m = m_matrices.top().matrix;
    const float det = m.get(0, 0) * m.get(1, 1) - m.get(0, 1) * m.get(1, 0);
    if (det != 0.0f && finite(det)) {
        const CMatrix& inverse = m_matrices.getInverse();
        const CVector2 p = inverse.transform2(w);
        if (finite(p.x) && finite(p.y))
            return p;
    }
    // A singular matrix has no inverse: undo its translation only.
    return CVector2(w.x - m.get(0, 3), w.y - m.get(1, 3));
}

// Derived from the zoom alone; the matrix stack has no part in it.
CVector2 QelStdTransform::getPixelSize()
{
    return CVector2(1.0f / m_zoom.x, 1.0f / m_zoom.y);
}

void QelStdTransform::updateScrollBars()
{
    updateScrollBar(0);
    updateScrollBar(1);
}

void QelStdTransform::updateScrollBar(int which)
{
    const CRect vr = getVisibleRect();
    const CVector2 px = getPixelSize();
    const bool x = which == 0;
    const float r0 = x ? m_scrollRange.m_min.x : m_scrollRange.m_min.y;
    const float r1 = x ? m_scrollRange.m_max.x : m_scrollRange.m_max.y;
    const float v0 = x ? vr.m_min.x : vr.m_min.y;
    const float v1 = x ? vr.m_max.x : vr.m_max.y;
    // The range gets 30 pixels of slack, converted to model units so that it looks the same at any
    // zoom.
    const float total = (r1 - r0) + 30.0f * (x ? px.x : px.y);
    const float page = v1 - v0;
    // The position works out to v0 - r0, the counterpart of scrollX and scrollY: a range of -200
    // to 1200 seen from 0 to 200 gives 600 - 400 = 200. If the range and slack fit the page, there
    // is nothing to scroll, so the offset on this axis returns to 0 and the bar gets an empty
    // page.
    if (total > page) {
        const float position = ((r1 - r0) - page) * 0.5f + ((v0 + v1) * 0.5f - (r0 + r1) * 0.5f);
        if (m_host)
            m_host->setScrollBar(which, toIntClamped(position), toIntClamped(page), toIntClamped(total));
        return;
    }
    (x ? m_offset.x : m_offset.y) = 0.0f;
    if (m_host)
        m_host->setScrollBar(which, 0, 0, 1);
}
