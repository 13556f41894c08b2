/*
 * Measures and paints the box and handles around the selection, and turns a drag of one handle
 * into a matrix or a new pivot. paintOver refreshes the bounds and pivot from the selection, and
 * mouseDown picks a handle from those values, so a paint has to come before a press. mouseMove and
 * mouseUp pass the total offset since the press to computeDrag, which leaves its result in
 * m_dragRect, m_matrix or m_newPivot, depending on m_mode and m_handle. During the drag
 * paintFeedback draws only a preview; applyDrag hands over the result on mouseUp.
 */
#include "graphic-editor/tools/SelectionRectOverlay.h"

#include <cmath>

#include "containers/Array.h"
#include "graphic-editor/PaintInterface.h"
#include "graphic-editor/Transform.h"
#include "text/NumberFormat.h"

namespace {

// One degree in radians (pi / 180); computeDrag divides radians by it to get degrees.
constexpr float kDegreesPerRadianInverse = 0.017453292519943f;

// Also true for the inverted box that measureSelection leaves when nothing is selected, so
// mouseDown refuses a press there. The same test keeps zero sides out of the divisions in
// computeDrag.
bool tooSmall(const CRect& r)
{
    return r.m_max.x - r.m_min.x <= 0.001f || r.m_max.y - r.m_min.y <= 0.001f;
}

// A vector shorter than 0.00001 comes back unchanged, which avoids a division by zero when the
// pointer sits on the pivot.
CVector2 normalisedIfLong(const CVector2& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length >= 0.00001f ? CVector2(v.x / length, v.y / length) : v;
}

} // namespace

CQelString QelSelectionRectOverlay::getClassName()
{
    return CQelString(u"QelSelectionRectOverlay");
}

// Does nothing while rotation is disabled; the mode then stays as resetMode or setMode left it.
void QelSelectionRectOverlay::toggleMode()
{
    if (m_rotationEnabled)
        m_mode = (m_mode + 1) % 2;
}

void QelSelectionRectOverlay::resetMode()
{
    m_mode = 0;
}

// Model units per pixel; without a transform one unit counts as one pixel.
CVector2 QelSelectionRectOverlay::pixelSize() const
{
    QelTransform* transform = m_view ? m_view->getTransform() : nullptr;
    return transform ? transform->getPixelSize() : CVector2(1.0f, 1.0f);
}

// The offset is in pixels, so the gap looks the same at any zoom: an offset of 3 at 0.5 units per
// pixel puts handle 0 at x0 - 1.5, y0 - 1.5. Index 8, like other values outside 0 to 7, gives the
// pivot.
CVector2 QelSelectionRectOverlay::handlePosition(int handle) const
{
    const CVector2 px = pixelSize();
    const float hx = m_handleOffset * px.x, hy = m_handleOffset * px.y;
    const float x0 = m_bounds.m_min.x, y0 = m_bounds.m_min.y, x1 = m_bounds.m_max.x, y1 = m_bounds.m_max.y;
    switch (handle) {
    case 0:
        return CVector2(x0 - hx, y0 - hy);
    case 1:
        return CVector2(x1 + hx, y1 + hy);
    case 2:
        return CVector2(x1 + hx, y0 - hy);
    case 3:
        return CVector2(x0 - hx, y1 + hy);
    case 4:
        return CVector2(x0 - hx, (y0 + y1) * 0.5f);
    case 5:
        return CVector2(x1 + hx, (y0 + y1) * 0.5f);
    case 6:
        return CVector2((x0 + x1) * 0.5f, y0 - hy);
    case 7:
        return CVector2((x0 + x1) * 0.5f, y1 + hy);
    default:
        return m_pivot;
    }
}

void QelSelectionRectOverlay::measureSelection()
{
    // Starts inverted so that the first element's rectangle sets the sides. With no element it
    // stays inverted, which paintOver takes as nothing to paint.
    m_bounds = CRect(1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f);
    m_pivot = CVector2(0.0f, 0.0f);
    QelGraphicModel* model = m_view ? m_view->getModel() : nullptr;
    QelSelectionInterface* selection = m_view ? m_view->getSelection() : nullptr;
    if (!model || !selection)
        return;
    CVector2 sum(0.0f, 0.0f);
    int count = 0;
    for (QelElement* element : selection->elements()) {
        m_bounds.expand(model->getElementRect(element));
        const CVector2 c = model->getElementCenter(element);
        sum = CVector2(sum.x + c.x, sum.y + c.y);
        ++count;
    }
    // The pivot is the mean of the element centres, not the middle of the box: centres at x 0, 0
    // and 30 give 10.
    if (count > 0)
        m_pivot = CVector2(sum.x / static_cast<float>(count), sum.y / static_cast<float>(count));
}

void QelSelectionRectOverlay::paintOver()
{
    // Runs before the test for a paint interface because mouseDown depends on m_bounds too.
    measureSelection();
    QelPaintInterface* paint = m_view ? m_view->getPaintInterface() : nullptr;
    if (!paint)
        return;
    if (m_bounds.m_max.x < m_bounds.m_min.x || m_bounds.m_max.y < m_bounds.m_min.y)
        return;
    paint->drawRect(m_bounds.m_min, m_bounds.m_max, 1, 0);
    // A box this thin gets a second frame 2 pixels further out and no handles, in line with
    // mouseDown, which refuses it.
    if (tooSmall(m_bounds)) {
        const CVector2 px = pixelSize();
        paint->drawRect(CVector2(m_bounds.m_min.x - 2 * px.x, m_bounds.m_min.y - 2 * px.y),
                        CVector2(m_bounds.m_max.x + 2 * px.x, m_bounds.m_max.y + 2 * px.y), 1, 0);
        return;
    }
    static const int kRotateStyles[8] = {3, 3, 3, 3, 5, 5, 4, 4};
    for (int i = 0; i < 8; ++i)
        paint->drawHandle(handlePosition(i), m_mode == 0 ? 2 : kRotateStyles[i], 0);
    if (m_mode != 0)
        paint->drawHandle(m_pivot, 6, 0);
}

bool QelSelectionRectOverlay::mouseDown(QelToolEvent& event)
{
    if (tooSmall(m_bounds))
        return false;
    m_startRect = m_bounds;
    m_dragRect = m_bounds;
    m_handle = -1;
    QelPaintInterface* paint = m_view ? m_view->getPaintInterface() : nullptr;
    if (paint) {
        // The loop has no break, so where handles overlap the highest index wins; the pivot is
        // tested last and wins over the other eight.
        for (int i = 0; i < 8; ++i) {
            if (paint->hitHandle(event.position, handlePosition(i), 2, 0))
                m_handle = i;
        }
        if (m_mode != 0 && paint->hitHandle(event.position, m_pivot, 2, 0))
            m_handle = 8;
    }
    // Clears the matrix of the previous drag; otherwise the first feedback in rotate/shear mode
    // would show the old distortion.
    m_matrix.LoadIdentity();
    paintFeedback(false);
    m_downPoint = event.position;
    return m_handle != -1;
}

void QelSelectionRectOverlay::mouseMove(QelToolEvent& event)
{
    // Measured from the press, not from the last move, since computeDrag starts again from
    // m_startRect on each call.
    const CVector2 delta(event.position.x - m_downPoint.x, event.position.y - m_downPoint.y);
    computeDrag(delta, event.modifiers[2]);
    paintFeedback(true);
}

void QelSelectionRectOverlay::mouseUp(QelToolEvent& event)
{
    // Computes once more from the release position, so applyDrag gets the final state even if no
    // move came before.
    const CVector2 delta(event.position.x - m_downPoint.x, event.position.y - m_downPoint.y);
    computeDrag(delta, event.modifiers[2]);
    applyDrag();
}

void QelSelectionRectOverlay::paintFeedback(bool moving)
{
    if (!m_view)
        return;
    // Keeps the view referenced until after presentScene; with a count of zero no reference is
    // taken.
    qel_refptr<QelGraphicView> view(m_view->getRefCount() > 0 ? m_view : nullptr);
    m_view->renderScene();
    if (QelPaintInterface* paint = m_view->getPaintInterface()) {
        if (m_handle == 8) {
            paint->drawHandle(moving ? m_newPivot : m_pivot, 6, 0);
        } else if (m_mode != 0) {
            const CRect& s = m_startRect;
            Array<CVector2> corners(4);
            corners[0] = m_matrix.transform2(CVector2(s.m_min.x, s.m_min.y));
            corners[1] = m_matrix.transform2(CVector2(s.m_max.x, s.m_min.y));
            corners[2] = m_matrix.transform2(CVector2(s.m_max.x, s.m_max.y));
            corners[3] = m_matrix.transform2(CVector2(s.m_min.x, s.m_max.y));
            paint->drawPolygon(corners, 1, 0);
            if (m_handle >= 0 && m_handle <= 3) {
                CQelString text;
                setFloatFormatted(text, m_angle, 0, 2);
                text.append(CQelString(u"\u00b0"));
                paint->drawText(corners[0], text, 0, 0);
            }
        } else {
            paint->drawRect(m_dragRect.m_min, m_dragRect.m_max, 1, 0);
        }
    }
    m_view->presentScene();
}

void QelSelectionRectOverlay::computeDrag(const CVector2& delta, bool constrain)
{
    m_dragRect = m_startRect;
    m_matrix.LoadIdentity();
    const CRect& S = m_startRect;
    auto snap = [this](CVector2 p) {
        if (m_view)
            m_view->snapPoint(p);
        return p;
    };
    if (m_mode == 0) {
        CRect& r = m_dragRect;
        switch (m_handle) {
        case 0: {
            // Snaps the moved corner of the box, not the pointer, which can be some pixels away
            // because the handles sit outside the box.
            const CVector2 p = snap(CVector2(r.m_min.x + delta.x, r.m_min.y + delta.y));
            r.m_min = p;
            break;
        }
        case 1: {
            const CVector2 p = snap(CVector2(r.m_max.x + delta.x, r.m_max.y + delta.y));
            r.m_max = p;
            break;
        }
        case 2: {
            const CVector2 p = snap(CVector2(r.m_max.x + delta.x, r.m_min.y + delta.y));
            r.m_max.x = p.x;
            r.m_min.y = p.y;
            break;
        }
        case 3: {
            const CVector2 p = snap(CVector2(r.m_min.x + delta.x, r.m_max.y + delta.y));
            r.m_min.x = p.x;
            r.m_max.y = p.y;
            break;
        }
        case 4:
            // Passes 0 as the other coordinate and takes back only x, so the edge moves along its
            // own axis.
            r.m_min.x = snap(CVector2(r.m_min.x + delta.x, 0.0f)).x;
            break;
        case 5:
            r.m_max.x = snap(CVector2(r.m_max.x + delta.x, 0.0f)).x;
            break;
        case 6:
            r.m_min.y = snap(CVector2(0.0f, r.m_min.y + delta.y)).y;
            break;
        case 7:
            r.m_max.y = snap(CVector2(0.0f, r.m_max.y + delta.y)).y;
            break;
        default:
            return;
        }
        if (constrain && m_handle >= 0 && m_handle <= 3) {
            // The side that grew too far is cut back to the old ratio. A 100 x 50 box has g = 2;
            // dragged to 150 x 60 it becomes 120 x 60, dragged to 110 x 80 it becomes 110 x 55.
            const float g = (S.m_max.x - S.m_min.x) / (S.m_max.y - S.m_min.y);
            if (std::isnan(g))
                return;
            const float w = r.m_max.x - r.m_min.x;
            const float h = r.m_max.y - r.m_min.y;
            if (g < w / h) {
                // Only the dragged corner is adjusted; the opposite corner stays in place.
                if (m_handle == 0 || m_handle == 3)
                    r.m_min.x = r.m_max.x - g * h;
                else
                    r.m_max.x = r.m_min.x + g * h;
            } else {
                if (m_handle == 0 || m_handle == 2)
                    r.m_min.y = r.m_max.y - w / g;
                else
                    r.m_max.y = r.m_min.y + w / g;
            }
        }
        return;
    }

    const CVector2 D = m_downPoint;
    if (m_handle >= 4 && m_handle <= 7) {
        const CVector2 P = snap(CVector2(D.x + delta.x, D.y + delta.y));
        float f;
        if (m_handle == 4 || m_handle == 5) {
            // The box opposite the handle is the anchor, and the two handles of an axis use
            // opposite signs as they lie on opposite sides of it. With a width of 100, a drag by
            // +20 in y gives f = -0.2. m_shear keeps f before the sign change for handles 5 and 7.
            f = (D.y - P.y) / (S.m_max.x - S.m_min.x);
            if (m_handle == 4)
                m_matrix.ShearAroundPoint(CVector3(S.m_max.x, S.m_max.y, 0.0f), f, 1);
            else
                m_matrix.ShearAroundPoint(CVector3(S.m_min.x, S.m_min.y, 0.0f), -f, 1);
        } else {
            f = (D.x - P.x) / (S.m_max.y - S.m_min.y);
            if (m_handle == 6)
                m_matrix.ShearAroundPoint(CVector3(S.m_max.x, S.m_max.y, 0.0f), f, 0);
            else
                m_matrix.ShearAroundPoint(CVector3(S.m_min.x, S.m_min.y, 0.0f), -f, 0);
        }
        m_shear = f;
    } else if (m_handle == 8) {
        m_newPivot = snap(CVector2(m_pivot.x + delta.x, m_pivot.y + delta.y));
    } else if (m_handle >= 0 && m_handle <= 3) {
        const CVector2 u = normalisedIfLong(CVector2(D.x - m_pivot.x, D.y - m_pivot.y));
        const CVector2 v = normalisedIfLong(CVector2(D.x + delta.x - m_pivot.x, D.y + delta.y - m_pivot.y));
        // With x as the first argument the angles are taken from the y axis, so start minus
        // current is positive when turning from +x towards +y: from (1, 0) to (0, 1) gives 90 - 0
        // = 90. The pointer is not snapped here.
        m_angle = (std::atan2(u.x, u.y) - std::atan2(v.x, v.y)) / kDegreesPerRadianInverse;
        // Goes to the nearest multiple of 5: 47 gives 45, 48 gives 50.
        if (constrain)
            m_angle = std::round(m_angle / 5.0f) * 5.0f;
        m_matrix.RotateAroundPoint(CVector3(m_pivot.x, m_pivot.y, 0.0f), m_angle, 2);
    }
}

CMatrix QelSelectionRectOverlay::rectToRectMatrix(const CRect& from, const CRect& to)
{
    CMatrix m;
    const float fw = from.m_max.x - from.m_min.x;
    const float fh = from.m_max.y - from.m_min.y;
    // For a point the steps act from the last call to the first: move to the origin, scale to unit
    // size, scale to the target, move there. Mapping x 10..30 onto 50..110 takes 20 to 10, 0.5, 30
    // and then 80. A target dragged past its opposite edge has a negative size and mirrors the
    // selection.
    m.Translation(to.m_min.x, to.m_min.y, 0.0f);
    m.Scaling(to.m_max.x - to.m_min.x, to.m_max.y - to.m_min.y, 1.0f);
    // A side of almost no length keeps the factor 1 instead of dividing by zero.
    m.Scaling(std::fabs(fw) <= 0.001f ? 1.0f : 1.0f / fw, std::fabs(fh) <= 0.001f ? 1.0f : 1.0f / fh, 1.0f);
    m.Translation(-from.m_min.x, -from.m_min.y, 0.0f);
    return m;
}

void QelSelectionRectOverlay::applyDrag()
{
    if (!m_view)
        return;
    qel_refptr<QelGraphicView> view(m_view->getRefCount() > 0 ? m_view : nullptr);
    // A moved pivot is written to the selected elements directly through the model; no matrix is
    // involved.
    if (m_handle == 8) {
        QelGraphicModel* model = m_view->getModel();
        QelSelectionInterface* selection = m_view->getSelection();
        if (!model || !selection)
            return;
        for (QelElement* element : selection->elements())
            model->setPivot(element, m_newPivot);
        return;
    }
    if (m_handle < 0 || m_handle > 8)
        return;
    if (m_mode != 0)
        m_view->transformSelection(m_matrix);
    else
        m_view->transformSelection(rectToRectMatrix(m_startRect, m_dragRect));
}
