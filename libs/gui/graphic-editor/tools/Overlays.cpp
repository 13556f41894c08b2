/*
 * Draws a grid, help lines and edge rulers on a graphic view, and lets the grid and the help lines
 * pull points onto themselves. Drawing is done in model coordinates taken from the view's
 * transform, so sizes meant in pixels are multiplied by the pixel size first. Grid and rulers
 * share one density rule: the spacing grows by powers of ten until neighbouring lines are more
 * than 3.4 pixels apart, and the view's size caps the line count. Help lines and rulers also take
 * the mouse: a press stores what was grabbed and its starting state, and later moves work from
 * that. Without a view, transform or paint interface nothing is drawn.
 */
#include "graphic-editor/tools/Overlays.h"

#include <algorithm>
#include <cmath>

#include "graphic-editor/PaintInterface.h"
#include "graphic-editor/Transform.h"
#include "gui-description/CommandClassSource.h"
#include "gui-description/GUICreator.h"
#include "text/NumberFormat.h"

#include <sigc++/adaptors/hide.h>
#include <sigc++/functors/mem_fun.h>

namespace qel_overlay {

// Halves go away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double v)
{
    return std::round(v);
}

// Upper bound for the lines one painting loop may draw. The 3.4 is the minimum pixel distance the
// callers enforce, and the 4 leaves room for the extra lines they add beyond both ends: 340 pixels
// give 100 + 4 = 104. A negative or non-finite size counts as 0 and gives 4, and sizes above a
// million are cut so that the loops stay bounded.
double maxLineCount(float viewPixels)
{
    double pixels = std::isfinite(viewPixels) ? std::max(0.0, static_cast<double>(viewPixels)) : 0.0;
    pixels = std::min(pixels, 1.0e6);
    return std::floor(pixels / 3.4) + 4.0;
}

} // namespace qel_overlay

namespace {

using qel_overlay::roundHalfAway;

// The visible rectangle with its corners ordered.
CRect orderedVisibleRect(QelTransform* transform)
{
    CRect r = transform->getVisibleRect();
    if (r.m_min.x > r.m_max.x)
        std::swap(r.m_min.x, r.m_max.x);
    if (r.m_min.y > r.m_max.y)
        std::swap(r.m_min.y, r.m_max.y);
    return r;
}

bool finiteRect(const CRect& r)
{
    return std::isfinite(r.m_min.x) && std::isfinite(r.m_min.y) && std::isfinite(r.m_max.x) &&
           std::isfinite(r.m_max.y);
}

// Works for negative indices too: fmod(-20, 10) is -0.0, which compares equal to 0.0.
bool multipleOf(double i, double n)
{
    return std::fmod(i, n) == 0.0;
}

// Model size of a pixel on the coarser axis, so that a tolerance built from it covers at least the
// wanted pixels on both axes.
float largerPixel(QelTransform* transform)
{
    const CVector2 px = transform->getPixelSize();
    return std::max(px.x, px.y);
}

} // namespace

// ---------------------------------------------------------------------------
// Grid

CQelString QelGridOverlay::getClassName()
{
    return CQelString(u"QelGridOverlay");
}

void QelGridOverlay::createGUI(CGUICreator* creator, int argument, int part)
{
    QelGraphicOverlay::createGUI(creator, argument, part);
    if (!creator)
        return;
    // The signal passes an argument that the operations don't take; sigc::hide drops it.
    auto command = [&](const char16_t* text, void (QelGridOverlay::*operation)()) {
        if (CCommandClassSource* source = creator->addCommand(CQelString(text), nullptr, this))
            source->signalCommand.connect(sigc::hide(sigc::mem_fun(*this, operation)));
    };
    creator->addVector(CQelString(u"Grid"), 0, CVector4(1, 1, 1, 1), CVector4(4096, 4096, 4096, 4096), &m_spacing,
                       this);
    command(u"Increase Grid Resolution", &QelGridOverlay::increaseResolution);
    command(u"Decrease Grid Resolution", &QelGridOverlay::decreaseResolution);
    creator->addVector(CQelString(u"Move"), 0, CVector4(-4096, -4096, -4096, -4096),
                       CVector4(4096, 4096, 4096, 4096), &m_offset, this);
    creator->addBool(CQelString(u"SnapToGrid"), &m_snap, this);
    creator->addBool(CQelString(u"ShowGrid"), &m_show, this);
}

void QelGridOverlay::paintUnder()
{
    if (m_behind && m_show)
        paintGrid();
}

void QelGridOverlay::paintOver()
{
    if (!m_behind && m_show)
        paintGrid();
}

// Moves each axis to its nearest grid line, counted from the offset. With spacing 10 and offset 3,
// 27 gives k = 2 and becomes 23, while 28 lies halfway, gives k = 3 and becomes 33. This uses the
// full spacing, even where paintAxis draws only every 10th line or fewer.
void QelGridOverlay::snapPoint(CVector2& point)
{
    if (!m_snap)
        return;
    auto snapAxis = [](float& v, float spacing, float offset) {
        // Written as a negated comparison so that a NaN spacing is turned away along with zero and
        // negative ones; the coordinate then stays as it is.
        if (!(spacing > 0.000001f))
            return;
        const double k = roundHalfAway((static_cast<double>(v) - offset) / spacing);
        const double snapped = offset + static_cast<double>(spacing) * k;
        if (std::isfinite(snapped))
            v = static_cast<float>(snapped);
    };
    snapAxis(point.x, m_spacing.x, m_offset.x);
    snapAxis(point.y, m_spacing.y, m_offset.y);
}

// Halves the spacing per axis but stops at 1, the lower bound of the "Grid" row as well: 8 becomes
// 4, 1.5 becomes 1.
void QelGridOverlay::increaseResolution()
{
    m_spacing.x = std::max(1.0f, m_spacing.x * 0.5f);
    m_spacing.y = std::max(1.0f, m_spacing.y * 0.5f);
    if (m_view)
        m_view->repaint(true);
}

void QelGridOverlay::decreaseResolution()
{
    m_spacing.x = std::min(4096.0f, m_spacing.x * 2.0f);
    m_spacing.y = std::min(4096.0f, m_spacing.y * 2.0f);
    if (m_view)
        m_view->repaint(true);
}

void QelGridOverlay::paintGrid()
{
    if (!m_show)
        return;
    paintAxis(true);
    paintAxis(false);
}

// Draws one family of lines: vertical ones spaced along x, or horizontal ones spaced along y. The
// caller has to run it once per direction.
void QelGridOverlay::paintAxis(bool vertical)
{
    QelTransform* transform = m_view ? m_view->getTransform() : nullptr;
    QelPaintInterface* paint = m_view ? m_view->getPaintInterface() : nullptr;
    if (!transform || !paint)
        return;
    const float s = vertical ? m_spacing.x : m_spacing.y;
    const float offset = vertical ? m_offset.x : m_offset.y;
    if (!(s > 0.000001f) || !std::isfinite(s) || !std::isfinite(offset))
        return;
    const CRect vr = orderedVisibleRect(transform);
    if (!finiteRect(vr))
        return;
    const CVector2 ppu = transform->getPixelsPerUnit();
    // Pixels between neighbouring grid lines. The loop below picks the smallest factor that makes
    // them more than 3.4 pixels apart: spacing 1 at 0.5 pixels per unit gives 0.5, then 5 with
    // factor 10, so every 10th line is drawn. If factor 1000 is still too dense, the axis gets no
    // lines.
    const double d = static_cast<double>(s) * (vertical ? ppu.x : ppu.y);
    double m = 0.0;
    for (double k : {1.0, 10.0, 100.0, 1000.0}) {
        if (d * k > 3.4) {
            m = k;
            break;
        }
    }
    if (m == 0.0)
        return;
    const double t = s * m;
    const double lo = vertical ? vr.m_min.x : vr.m_min.y;
    const double hi = vertical ? vr.m_max.x : vr.m_max.y;
    // Index range with one line to spare at each end, since rounding may land inside the visible
    // range. For 12 to 47 with offset 0 and t = 10 it runs from 1 - 1 = 0 to 5 + 1 = 6.
    const double first = roundHalfAway((lo - offset) / t) - 1.0;
    double last = roundHalfAway((hi - offset) / t) + 1.0;
    if (!std::isfinite(first) || !std::isfinite(last) || last < first)
        return;
    const double cap = qel_overlay::maxLineCount(vertical ? transform->getViewWidth() : transform->getViewHeight());
    last = std::min(last, first + cap - 1.0);
    for (double i = first; i <= last; i += 1.0) {
        const float w = static_cast<float>(offset + t * i);
        // The style follows the index counted from the offset, not from the screen edge, so the
        // stronger lines keep their model positions while the view is panned: index 20 gets style
        // 4, 15 gets 3 and 7 gets 2.
        const int style = multipleOf(i, 10.0) ? 4 : multipleOf(i, 5.0) ? 3 : 2;
        if (vertical)
            paint->drawLine(CVector2(w, vr.m_min.y), CVector2(w, vr.m_max.y), style, 0);
        else
            paint->drawLine(CVector2(vr.m_min.x, w), CVector2(vr.m_max.x, w), style, 0);
        // Here adding 1 no longer changes i, so the loop condition would stay true forever.
        if (i + 1.0 == i)
            break; // beyond the doubles' integers
    }
}

// ---------------------------------------------------------------------------
// Help lines

CQelString QelHelpLinesOverlay::getClassName()
{
    return CQelString(u"QelHelpLinesOverlay");
}

void QelHelpLinesOverlay::createGUI(CGUICreator* creator, int argument, int part)
{
    QelGraphicOverlay::createGUI(creator, argument, part);
    if (!creator)
        return;
    creator->addBool(CQelString(u"SnapToHelpLines"), &m_snap, this);
    creator->addBool(CQelString(u"ShowHelpLines"), &m_show, this);
    creator->addBool(CQelString(u"FreezeHelpLines"), &m_freeze, this);
}

// Projects the point onto a help line found within 3 pixels; with none in reach the point is
// unchanged. The normal is taken to have length 1, which makes d the signed distance: normal (0,
// 1) through (0, 100) turns (40, 102) into (40, 100) with d = 2.
void QelHelpLinesOverlay::snapPoint(CVector2& point)
{
    if (!m_snap || !m_view)
        return;
    QelGraphicModel* model = m_view->getModel();
    QelTransform* transform = m_view->getTransform();
    if (!model || !transform)
        return;
    const int index = model->findHelpLine(point, 3.0f * largerPixel(transform));
    if (index < 0)
        return;
    const QelHelpLine line = model->getHelpLine(index);
    const CVector2 n = line.normal;
    const float d = n.x * point.x + n.y * point.y - (n.x * line.point.x + n.y * line.point.y);
    point = CVector2(point.x - n.x * d, point.y - n.y * d);
}

// Starts dragging a help line and returns true only when one was grabbed. That needs snapping on,
// tool index 0 and unfrozen lines. The reach is 2 pixels, tighter than the 3 used for snapping.
bool QelHelpLinesOverlay::mouseDown(QelToolEvent& event)
{
    if (!m_snap || !m_view)
        return false;
    if (m_view->getToolIndex() != 0)
        return false;
    // Cleared before the freeze test, so a press on frozen lines also ends an earlier drag.
    m_dragIndex = -1;
    if (m_freeze)
        return false;
    QelGraphicModel* model = m_view->getModel();
    QelTransform* transform = m_view->getTransform();
    if (!model || !transform)
        return false;
    const int index = model->findHelpLine(event.position, 2.0f * largerPixel(transform));
    if (index < 0)
        return false;
    m_dragIndex = index;
    m_dragLine = model->getHelpLine(index);
    return true;
}

void QelHelpLinesOverlay::mouseMove(QelToolEvent& event)
{
    if (m_dragIndex == -1 || !m_view)
        return;
    QelGraphicModel* model = m_view->getModel();
    // The model may hold fewer lines than at the press, so the stored index is checked again on
    // each move.
    if (!model || m_dragIndex >= model->getHelpLineCount())
        return;
    // Only the anchor point changes; the normal kept from the press makes the line move parallel
    // to itself.
    m_dragLine.point = event.position;
    model->moveHelpLine(m_dragIndex, m_dragLine);
}

void QelHelpLinesOverlay::paintOver()
{
    if (!m_show || !m_view)
        return;
    QelGraphicModel* model = m_view->getModel();
    QelTransform* transform = m_view->getTransform();
    QelPaintInterface* paint = m_view->getPaintInterface();
    if (!model || !transform || !paint)
        return;
    const CRect vr = transform->getVisibleRect();
    const float x0 = vr.m_min.x, y0 = vr.m_min.y, x1 = vr.m_max.x, y1 = vr.m_max.y;
    const int count = model->getHelpLineCount();
    for (int i = 0; i < count; ++i) {
        const QelHelpLine line = model->getHelpLine(i);
        const CVector2 n = line.normal;
        // Each line is the set of points p with n · p = c. Its ends are found by solving this for
        // y at the left and right edges, then, if needed, for x at the other two. With n = (0, 1)
        // and c = 50, both side edges give y = 50 and the second step is skipped.
        const float c = n.x * line.point.x + n.y * line.point.y;
        CVector2 ends[2];
        int found = 0;
        // A nearly vertical line has n.y close to zero; dividing by it is avoided, and the second
        // step finds the ends. The test on n.x below does the same for nearly horizontal lines.
        if (std::fabs(n.y) > 0.01f) {
            for (float x : {x0, x1}) {
                const float y = (c - n.x * x) / n.y;
                if (y0 <= y && y <= y1 && found < 2)
                    ends[found++] = CVector2(x, y);
            }
        }
        if (found < 2) {
            if (std::fabs(n.x) <= 0.01f)
                continue;
            for (float y : {y0, y1}) {
                const float x = (c - n.y * y) / n.x;
                if (x0 <= x && x <= x1 && found < 2)
                    ends[found++] = CVector2(x, y);
            }
        }
        // Fewer than two ends means no visible stretch was found, so nothing is drawn for this
        // line.
        if (found == 2)
            paint->drawLine(ends[0], ends[1], 5, 0);
    }
}

// ---------------------------------------------------------------------------
// Rulers

CQelString QelLinealOverlay::getClassName()
{
    return CQelString(u"QelLinealOverlay");
}

CQelString QelLinealOverlay::label(float value) const
{
    CQelString text;
    setFloatFormatted(text, value, 0, m_decimals);
    return text;
}

void QelLinealOverlay::paintOver()
{
    // Clears the side flag of a hidden ruler, even when nothing can be painted. mouseDown reads
    // these flags without checking visibility when it works out where the other ruler starts, so a
    // stale one would shift that start by the thickness.
    if (!m_showHorizontal)
        m_horizontalAtTop = false;
    if (!m_showVertical)
        m_verticalAtLeft = false;
    QelTransform* transform = m_view ? m_view->getTransform() : nullptr;
    QelPaintInterface* paint = m_view ? m_view->getPaintInterface() : nullptr;
    if (!transform || !paint)
        return;
    const CVector2 px = transform->getPixelSize();
    const float sx = px.x, sy = px.y;
    const CRect vr = transform->getVisibleRect();
    if (!finiteRect(vr))
        return;
    float x0 = vr.m_min.x, y0 = vr.m_min.y, x1 = vr.m_max.x, y1 = vr.m_max.y;
    // The thickness is in pixels; multiplied by sx or sy it keeps the same width on screen at each
    // zoom.
    const float T = static_cast<float>(m_thickness);
    float a = 0, b = 0, c = 0, d = 0;
    // The vertical band is taken off the x range first, so the horizontal ruler begins beside it.
    // With x from 0 to 200, sx = 0.5 and a thickness of 20, the band is 0 to 10 and the horizontal
    // ruler runs from 10 to 200.
    if (m_showVertical) {
        if (m_verticalAtLeft) {
            paint->drawRect(CVector2(x0, y0), CVector2(x0 + T * sx, y1 - sy), 0, 0);
            a = x0;
            b = x0 + T * sx;
            x0 = b;
        } else {
            paint->drawRect(CVector2(x1 - T * sx - sx, y0), CVector2(x1 - sx, y1 - sy), 0, 0);
            a = x1 - T * sx - sx;
            b = x1 - sx;
            x1 = x1 - T * sx;
        }
    }
    if (m_showHorizontal) {
        if (m_horizontalAtTop) {
            paint->drawRect(CVector2(x0, y0), CVector2(x1 - sx, y0 + T * sy), 0, 0);
            c = y0;
            d = y0 + T * sy;
            y0 = d;
        } else {
            paint->drawRect(CVector2(x0, y1 - T * sy - sy), CVector2(x1 - sx, y1 - sy), 0, 0);
            c = y1 - T * sy - sy;
            d = y1 - sy;
            y1 = y1 - T * sy;
        }
        paintRuler(true, x0, x1, c, d, sx, sy);
    }
    // Painted last because the horizontal ruler's branch above still narrows y0 or y1. The pixel
    // sizes are swapped, as the one along the ruler comes first.
    if (m_showVertical)
        paintRuler(false, y0, y1, a, b, sy, sx);
}

// Paints ticks, labels and end boxes for either direction; at() swaps the coordinates so that the
// code is written once. lo and hi run along the ruler, bandLo and bandHi across it. The view, its
// transform and its paint interface are used unchecked, so paintOver's tests must come first.
void QelLinealOverlay::paintRuler(bool horizontal, float lo, float hi, float bandLo, float bandHi, float px,
                                  float pxAcross)
{
    QelPaintInterface* paint = m_view->getPaintInterface();
    QelTransform* transform = m_view->getTransform();
    // A point at `along` on the ruler's axis and `across` on the other.
    auto at = [horizontal](float along, float across) {
        return horizontal ? CVector2(along, across) : CVector2(across, along);
    };
    // Pixels covered by 0.01 units; the step is the smallest power of ten times 0.01, up to 10000,
    // that exceeds 3.4 pixels. With px = 0.5, e is 0.02, and factor 1000 is the first to pass with
    // 20 pixels, so ticks stand 10 units apart and labels 100.
    const double e = 0.01 / px;
    double step = 0.0;
    if (e > 3.4) {
        step = 0.01;
    } else {
        for (double k : {10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0}) {
            if (e * k > 3.4) {
                step = 0.01 * k;
                break;
            }
        }
    }
    if (step == 0.0 || !std::isfinite(e))
        return;

    // Ticks and the labels of every 10th.
    const double first = roundHalfAway(lo / step) - 1.0;
    double last = roundHalfAway(hi / step) + 1.0;
    if (std::isfinite(first) && std::isfinite(last) && first <= last) {
        const double cap =
            qel_overlay::maxLineCount(horizontal ? transform->getViewWidth() : transform->getViewHeight());
        last = std::min(last, first + cap - 1.0);
        for (double i = first; i <= last; i += 1.0) {
            const float K = static_cast<float>(i * step);
            // The index range reaches past both ends, so ticks outside the ruler are dropped here.
            if (lo <= K && K <= hi) {
                if (!multipleOf(i, 10.0)) {
                    paint->drawLine(at(K, bandLo), at(K, bandHi), multipleOf(i, 5.0) ? 3 : 2, 0);
                } else {
                    paint->drawLine(at(K, bandLo), at(K, bandHi), 4, 0);
                    paint->drawText(horizontal ? at(K, bandLo - pxAcross) : at(K, bandLo), label(K), 0, 0);
                }
            }
            if (i + 1.0 == i)
                break;
        }
    }

    // The end boxes with the range's labels.
    paint->drawRect(at(lo, bandLo), at(lo + 30 * px, bandHi), 0, 0);
    // The handles lie in the 30 pixel end boxes, the same zones in which mouseDown starts a range
    // drag, under the same flag.
    if (m_rangeMarkers) {
        if (horizontal)
            paint->drawHandle(at(lo + 5 * px, bandHi - 3 * pxAcross), 4, 0);
        else
            paint->drawHandle(at(lo + 25 * px, bandHi - 3 * pxAcross), 5, 0);
    }
    paint->drawText(horizontal ? at(lo, bandLo - pxAcross) : at(lo, bandLo), label(lo), 0, 0);
    paint->drawRect(at(hi - 30 * px, bandLo), at(hi, bandHi), 0, 0);
    if (m_rangeMarkers) {
        if (horizontal)
            paint->drawHandle(at(hi - 5 * px, bandHi - 3 * pxAcross), 4, 0);
        else
            paint->drawHandle(at(hi - 25 * px, bandHi - 3 * pxAcross), 5, 0);
    }
    paint->drawText(horizontal ? at(hi, bandLo - pxAcross) : at(hi, bandLo), label(hi), horizontal ? 1 : 2, 0);
}

// Returns true for a press on either ruler, even outside the end zones; the drag mode is then 0
// and mouseMove ignores it. Modes 1 and 2 move the left and right side of the visible rectangle, 3
// and 4 its minimum and maximum y. The vertical ruler is tested first and so takes the shared
// corner.
bool QelLinealOverlay::mouseDown(QelToolEvent& event)
{
    QelTransform* transform = m_view ? m_view->getTransform() : nullptr;
    if (!transform)
        return false;
    const float W = transform->getViewWidth();
    const float H = transform->getViewHeight();
    const float mx = event.pixel.x, my = event.pixel.y;
    const float T = static_cast<float>(m_thickness);
    m_downRect = transform->getVisibleRect();
    m_downPixel = event.pixel;
    m_dragMode = 0;
    const float L = m_verticalAtLeft ? T : 0.0f;
    const float R = m_verticalAtLeft ? W : W - T;
    if (m_showVertical && (m_verticalAtLeft ? mx < T : mx > W - T)) {
        if (m_rangeMarkers) {
            const float u = my - (m_horizontalAtTop ? T : 0.0f);
            if (0 <= u && u <= 30)
                m_dragMode = 3;
            // Tested second, so on a ruler too short for two separate end zones this one wins.
            const float B = m_horizontalAtTop ? H : H - T;
            if (B - 30 < my && my < B)
                m_dragMode = 4;
        }
        return true;
    }
    if (m_showHorizontal && (m_horizontalAtTop ? my < T : my > H - T)) {
        if (m_rangeMarkers) {
            if (0 <= mx - L && mx - L <= 30)
                m_dragMode = 1;
            if (R - 30 < mx && mx < R)
                m_dragMode = 2;
        }
        return true;
    }
    return false;
}

// Applies the whole offset since the press to the rectangle saved then, so repeated moves don't
// add up and changing the view during the drag doesn't disturb the result.
void QelLinealOverlay::mouseMove(QelToolEvent& event)
{
    if (m_dragMode == 0 || !m_view)
        return;
    QelTransform* transform = m_view->getTransform();
    if (!transform)
        return;
    const float dx = event.pixel.x - m_downPixel.x;
    const float dy = event.pixel.y - m_downPixel.y;
    CRect r = m_downRect;
    switch (m_dragMode) {
    case 1:
        // Each side stops 1 unit short of the opposite one, which keeps the rectangle from
        // collapsing or turning over: with sides at 0 and 100, an offset of 150 leaves the left
        // one at 99.
        r.m_min.x = std::min(r.m_min.x + dx, r.m_max.x - 1.0f);
        break;
    case 2:
        r.m_max.x = std::max(r.m_max.x + dx, r.m_min.x + 1.0f);
        break;
    case 3:
        r.m_min.y = std::min(r.m_min.y + dy, r.m_max.y - 1.0f);
        break;
    case 4:
        r.m_max.y = std::max(r.m_max.y + dy, r.m_min.y + 1.0f);
        break;
    default:
        return;
    }
    transform->setVisibleRect(r, false);
    m_view->repaint(false);
}
