/*
 * Implements the feedback shown during a drag, the actions run on a finished drag or a hit
 * element, and a collector of points. A feedback expects beginFeedback, then showRect for the
 * moves, then endFeedback, because the later calls use the state set up at the start. Drag
 * rectangles arrive unsorted: m_min is the start and m_max the current point, so their difference
 * is the signed move. The move previews and the final move share snapMoveDelta and so follow the
 * same snapping. Some feedbacks draw in place and erase by drawing again, while others render the
 * whole scene for each step.
 */
#include "graphic-editor/tools/ToolBehaviours.h"

#include <algorithm>
#include <cmath>

#include "graphic-editor/PaintInterface.h"
#include "graphic-editor/Transform.h"
#include "graphic-editor/tools/SelectionRectOverlay.h"

namespace qel_tools {

// Appends to out without clearing it, so a caller that reuses a vector has to empty it first.
// Without a model or selection nothing is added.
void collectSelectedRects(QelGraphicView* view, std::vector<CRect>& out)
{
    QelGraphicModel* model = view ? view->getModel() : nullptr;
    QelSelectionInterface* selection = view ? view->getSelection() : nullptr;
    if (!model || !selection)
        return;
    for (QelElement* element : selection->elements())
        out.push_back(model->getElementRect(element));
}

// Tries the four corners of each rectangle at their moved position and adds the smallest snap
// correction to the delta. On a grid of 8, a box from x 0 to 10 moved by 6.5 has its left side
// corrected by +1.5 and its right side by -0.5, so the move becomes 6. One correction serves all
// rectangles, which keeps their distances. With no rectangles the delta comes back unchanged.
CVector2 snapMoveDelta(QelGraphicView* view, const std::vector<CRect>& rects, const CVector2& delta)
{
    float bestLength = 100000000.0f;
    CVector2 best(0.0f, 0.0f);
    if (!view)
        return delta;
    for (const CRect& r : rects) {
        const CVector2 corners[4] = {CVector2(r.m_min.x, r.m_min.y), CVector2(r.m_max.x, r.m_max.y),
                                     CVector2(r.m_min.x, r.m_max.y), CVector2(r.m_max.x, r.m_min.y)};
        for (const CVector2& corner : corners) {
            const CVector2 moved(corner.x + delta.x, corner.y + delta.y);
            CVector2 snapped = moved;
            view->snapPoint(snapped);
            const CVector2 correction(snapped.x - moved.x, snapped.y - moved.y);
            const float length = std::sqrt(correction.x * correction.x + correction.y * correction.y);
            if (length < bestLength) {
                bestLength = length;
                best = correction;
            }
        }
    }
    return CVector2(delta.x + best.x, delta.y + best.y);
}

} // namespace qel_tools

namespace {

// Callers keep the result in a local variable so that the view stays referenced while they call
// into it. A view with a count of zero is not held, and the result is then null.
qel_refptr<QelGraphicView> keepView(QelGraphicView* view)
{
    return qel_refptr<QelGraphicView>(view && view->getRefCount() > 0 ? view : nullptr);
}

CMatrix translation(const CVector2& d)
{
    CMatrix m;
    m.SetTranslate(d.x, d.y, 0.0f);
    return m;
}

// True when two model points lie less than 2 pixels apart on both axes.
bool withinTwoPixels(QelTransform* transform, const CVector2& a, const CVector2& b)
{
    // Without a transform the distance in pixels is unknown, and the drag counts as a real move.
    if (!transform)
        return false;
    const CVector2 pa = transform->modelToPixel(a);
    const CVector2 pb = transform->modelToPixel(b);
    return std::fabs(pa.x - pb.x) < 2.0f && std::fabs(pa.y - pb.y) < 2.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// Feedbacks

CQelString QelDefaultXOR::getClassName()
{
    return CQelString(u"QelDefaultXOR");
}

// Draws with a last argument of 1, where the scene-based feedbacks pass 0: a second draw of the
// same rectangle takes it off again. This needs the same m_style both times, so the style must not
// change while a rectangle is shown.
void QelDefaultXOR::draw(const CRect& rect)
{
    if (QelPaintInterface* paint = m_view ? m_view->getPaintInterface() : nullptr)
        paint->drawRect(rect.m_min, rect.m_max, m_style, 1);
}

void QelDefaultXOR::beginFeedback()
{
    m_shown = false;
}

void QelDefaultXOR::showRect(const CRect& rect)
{
    // The old rectangle is erased before the new one is drawn; m_shown prevents an erase before
    // the first draw, which would leave a stray frame.
    if (m_shown)
        draw(m_lastRect);
    draw(rect);
    m_shown = true;
    m_lastRect = rect;
}

void QelDefaultXOR::endFeedback()
{
    if (m_shown)
        draw(m_lastRect);
    m_shown = false;
}

CQelString QelDefaultPaintRect::getClassName()
{
    return CQelString(u"QelDefaultPaintRect");
}

void QelDefaultPaintRect::beginFeedback()
{
    // Style 4 previews a move of the selection, so the rectangles are recorded once, before the
    // drag begins.
    if (m_style == 4) {
        m_outlines.clear();
        qel_tools::collectSelectedRects(m_view, m_outlines);
    }
}

void QelDefaultPaintRect::showRect(const CRect& rect)
{
    if (!m_view)
        return;
    auto view = keepView(m_view);
    m_view->renderScene();
    if (QelPaintInterface* paint = m_view->getPaintInterface()) {
        if (m_style == 4) {
            // In style 4 the rectangle only carries the move: from (10, 10) to (4, 30) the
            // outlines shift by (-6, 20) before snapping.
            const CVector2 d(rect.m_max.x - rect.m_min.x, rect.m_max.y - rect.m_min.y);
            const CVector2 s = qel_tools::snapMoveDelta(m_view, m_outlines, d);
            for (const CRect& r : m_outlines)
                paint->drawRect(CVector2(r.m_min.x + s.x, r.m_min.y + s.y), CVector2(r.m_max.x + s.x, r.m_max.y + s.y),
                                1, 0);
        } else {
            paint->drawRect(rect.m_min, rect.m_max, m_style, 0);
        }
    }
    m_view->presentScene();
}

void QelDefaultPaintRect::endFeedback()
{
    // Renders the scene once more without an outline, which removes the last preview.
    if (m_view) {
        auto view = keepView(m_view);
        m_view->renderScene();
        m_view->presentScene();
    }
    m_outlines.clear();
}

CQelString QelDefaultPaintMove::getClassName()
{
    return CQelString(u"QelDefaultPaintMove");
}

void QelDefaultPaintMove::translateSelection(const CVector2& delta)
{
    QelGraphicModel* model = m_view ? m_view->getModel() : nullptr;
    QelSelectionInterface* selection = m_view ? m_view->getSelection() : nullptr;
    if (!model || !selection)
        return;
    const CMatrix m = translation(delta);
    // Collects the elements first, so that the transforms do not run while walking the selection's
    // own list and the elements stay alive until all are done.
    std::vector<qel_refptr<QelElement>> held;
    for (QelElement* element : selection->elements())
        held.emplace_back(element);
    for (const auto& element : held)
        model->transformElement(element.get(), m);
}

void QelDefaultPaintMove::beginFeedback()
{
    m_outlines.clear();
    // These are the positions before the move; showRect snaps against them even after the elements
    // themselves have moved.
    qel_tools::collectSelectedRects(m_view, m_outlines);
    m_applied = CVector2(0.0f, 0.0f);
}

void QelDefaultPaintMove::showRect(const CRect& rect)
{
    if (!m_view)
        return;
    auto view = keepView(m_view);
    const CVector2 d(rect.m_max.x - rect.m_min.x, rect.m_max.y - rect.m_min.y);
    const CVector2 s = qel_tools::snapMoveDelta(m_view, m_outlines, d);
    // The elements already stand at m_applied, so only the difference is added: with 8 applied and
    // a new snapped move of 24 they move by 16.
    translateSelection(CVector2(s.x - m_applied.x, s.y - m_applied.y));
    m_applied = s;
    m_view->repaint(true);
}

void QelDefaultPaintMove::endFeedback()
{
    if (!m_view)
        return;
    auto view = keepView(m_view);
    QelSelectionRectOverlay* overlay = m_view->findSelectionRectOverlay();
    // A total move of less than 2 pixels on both axes counts as a click: it switches the handle
    // mode and the elements go back by the applied amount. Without a selection overlay even a
    // small move stays.
    if (overlay && withinTwoPixels(m_view->getTransform(), CVector2(0.0f, 0.0f), m_applied)) {
        overlay->toggleMode();
        const CVector2 back = m_applied;
        m_applied = CVector2(0.0f, 0.0f);
        translateSelection(CVector2(-back.x, -back.y));
    }
}

CQelString QelDefaultPaintCreate::getClassName()
{
    return CQelString(u"QelDefaultPaintCreate");
}

void QelDefaultPaintCreate::beginFeedback()
{
    QelGraphicModel* model = m_view ? m_view->getModel() : nullptr;
    // Stays null when there is no model or it creates nothing; the later calls check for that.
    m_element = model ? model->createElement(m_kind) : nullptr;
}

// A model that creates no element gets no call for one.
void QelDefaultPaintCreate::showRect(const CRect& rect)
{
    if (!m_view)
        return;
    auto view = keepView(m_view);
    QelGraphicModel* model = m_view->getModel();
    if (model && m_element)
        model->setElementRect(m_element.get(), rect);
    m_view->renderScene();
    m_view->presentScene();
    m_lastRect = rect;
}

void QelDefaultPaintCreate::endFeedback()
{
    if (!m_view)
        return;
    auto view = keepView(m_view);
    QelGraphicModel* model = m_view->getModel();
    if (!model)
        return;
    // An element left degenerate, as the model judges it, is removed again unless m_keepDegenerate
    // is set. The change notice and the repaint follow in both cases.
    if (m_element && !m_keepDegenerate && model->isDegenerate(m_element.get()))
        model->removeElement(m_element.get());
    model->notifyChanged();
    m_view->repaint(false);
}

CQelString QelHelpLineCreate::getClassName()
{
    return CQelString(u"QelHelpLineCreate");
}

// Adds or removes a help line at the end of a drag, depending on m_mode. The line passes through
// the end point P; only mode 2 also uses the start point Q.
void QelHelpLineCreate::endFeedback()
{
    if (!m_view)
        return;
    auto view = keepView(m_view);
    QelGraphicModel* model = m_view->getModel();
    if (!model)
        return;
    const CVector2 P = m_lastRect.m_max;
    const CVector2 Q = m_lastRect.m_min;
    QelHelpLine line;
    line.point = P;
    switch (m_mode) {
    // The normal stands at right angles to the line: (0, 1) gives a horizontal line here, and (1,
    // 0) in mode 1 a vertical one.
    case 0:
        line.normal = CVector2(0.0f, 1.0f);
        model->addHelpLine(line);
        break;
    case 1:
        line.normal = CVector2(1.0f, 0.0f);
        model->addHelpLine(line);
        break;
    case 2: {
        CVector2 dir(P.x - Q.x, P.y - Q.y);
        const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        // Too short a drag has no usable direction and adds no line; written this way the test
        // also rejects NaN.
        if (!(length > 0.01f))
            break;
        if (length >= 0.00001f)
            dir = CVector2(dir.x / length, dir.y / length);
        // A drag from (0, 0) to (3, 4) has the direction (0.6, 0.8); turned by 90 degrees it
        // becomes the normal of a line along the drag.
        line.normal = rotateVector2(dir, 90.0f);
        model->addHelpLine(line);
        break;
    }
    case 3: {
        QelTransform* transform = m_view->getTransform();
        const CVector2 px = transform ? transform->getPixelSize() : CVector2(1.0f, 1.0f);
        // The larger pixel side sets the tolerance: with pixels of 0.5 x 0.25 units a line within
        // 1 unit of P is found. A negative index means no hit.
        const int index = model->findHelpLine(P, 2.0f * std::max(px.x, px.y));
        if (index >= 0)
            model->removeHelpLine(index);
        break;
    }
    default:
        break;
    }
    model->notifyChanged();
    m_view->repaint(false);
}

// ---------------------------------------------------------------------------
// Actions

CQelString QelDefaultCreateRect::getClassName()
{
    return CQelString(u"QelDefaultCreateRect");
}

CQelString QelDefaultCreateMove::getClassName()
{
    return CQelString(u"QelDefaultCreateMove");
}

void QelDefaultCreateMove::apply(const CRect& rect)
{
    if (!m_view)
        return;
    auto view = keepView(m_view);
    QelSelectionRectOverlay* overlay = m_view->findSelectionRectOverlay();
    // A drag of less than 2 pixels is a click and switches the handle mode instead of moving
    // anything.
    if (overlay && withinTwoPixels(m_view->getTransform(), rect.m_min, rect.m_max)) {
        overlay->toggleMode();
        return;
    }
    std::vector<CRect> outlines;
    // Reads the rectangles at this point, so the elements must still be at their start positions;
    // a feedback that has already moved them would make the move count twice.
    qel_tools::collectSelectedRects(m_view, outlines);
    const CVector2 s = qel_tools::snapMoveDelta(
        m_view, outlines, CVector2(rect.m_max.x - rect.m_min.x, rect.m_max.y - rect.m_min.y));
    CMatrix m;
    m.Translation(s.x, s.y, 0.0f);
    m_view->transformSelection(m);
}

CQelString QelDefaultCreateSelection::getClassName()
{
    return CQelString(u"QelDefaultCreateSelection");
}

void QelDefaultCreateSelection::apply(const CRect& rect)
{
    QelGraphicModel* model = m_view ? m_view->getModel() : nullptr;
    QelSelectionInterface* selection = m_view ? m_view->getSelection() : nullptr;
    if (!model || !selection)
        return;
    // A drag to the left or down-to-up gives swapped sides, so they are sorted before the search.
    CRect r = rect;
    if (r.m_min.x > r.m_max.x)
        std::swap(r.m_min.x, r.m_max.x);
    if (r.m_min.y > r.m_max.y)
        std::swap(r.m_min.y, r.m_max.y);
    QelElementList list;
    model->collectInRect(nullptr, 0, r, CMatrix(), list);
    // The new hits replace the old selection: after the clear, toggling the list turns its
    // elements on.
    selection->clear();
    selection->toggleList(list);
}

CQelString QelDefaultZoomControl::getClassName()
{
    return CQelString(u"QelDefaultZoomControl");
}

void QelDefaultZoomControl::apply(const CRect& rect)
{
    QelTransform* transform = m_view ? m_view->getTransform() : nullptr;
    if (!transform)
        return;
    // Zooming out ignores the size of the drag and halves the scale around its end point.
    if (!m_zoomIn) {
        transform->zoomAt(rect.m_max, 0.5f);
        return;
    }
    const CVector2 px = transform->getPixelSize();
    // The sides are signed pixel counts and the larger one decides. A drag of 40 by -30 pixels
    // gives 40 and is fitted; one of -50 by -40 gives -40 and zooms by 2 around its end point,
    // like a click.
    const float extent = std::max((rect.m_max.x - rect.m_min.x) / px.x, (rect.m_max.y - rect.m_min.y) / px.y);
    if (extent < 3.0f) {
        transform->zoomAt(rect.m_max, 2.0f);
        return;
    }
    // A drag up and to the right (or down and to the left) is fitted too.
    CRect r = rect;
    if (r.m_min.x > r.m_max.x)
        std::swap(r.m_min.x, r.m_max.x);
    if (r.m_min.y > r.m_max.y)
        std::swap(r.m_min.y, r.m_max.y);
    transform->zoomToRect(r, false);
}

CQelString QelDefaultSelectHit::getClassName()
{
    return CQelString(u"QelDefaultSelectHit");
}

void QelDefaultSelectHit::hit(QelElement* element)
{
    QelSelectionInterface* selection = m_view ? m_view->getSelection() : nullptr;
    if (!selection || !element)
        return;
    // Without m_toggle a hit on an element that is already selected leaves it selected.
    if (m_toggle)
        selection->select(element, !selection->isSelected(element));
    else
        selection->select(element, true);
}

// ---------------------------------------------------------------------------
// Point collector

CQelString QelPaintPointInfo::getClassName()
{
    return CQelString(u"QelPaintPointInfo");
}

// Draws the line from one point to the next in the mode where a second draw erases the first. The
// other methods rely on this, so each visible segment must have been drawn an odd number of times.
// An index without a following point draws nothing.
void QelPaintPointInfo::drawSegment(size_t from)
{
    QelPaintInterface* paint = m_view ? m_view->getPaintInterface() : nullptr;
    if (paint && from + 1 < m_points.size())
        paint->drawLine(m_points[from], m_points[from + 1], 1, 1);
}

// Only forgets the points and draws nothing; visible segments have to be taken off with
// finishPoints before this call.
void QelPaintPointInfo::clearPoints()
{
    m_points.clear();
}

void QelPaintPointInfo::addPoint(const CVector2& point)
{
    m_points.push_back(point);
    // Only the new segment is drawn, as the earlier ones are already visible; the size check also
    // keeps size() - 2 from wrapping around.
    if (m_points.size() >= 2)
        drawSegment(m_points.size() - 2);
}

void QelPaintPointInfo::moveLastPoint(const CVector2& point)
{
    if (m_points.empty())
        return;
    // Erases the last segment while the old end point is still stored, then draws it again to the
    // new one. In the other order the old line would stay visible.
    if (m_points.size() >= 2)
        drawSegment(m_points.size() - 2);
    m_points.back() = point;
    if (m_points.size() >= 2)
        drawSegment(m_points.size() - 2);
}

void QelPaintPointInfo::removeLastPoint()
{
    if (m_points.empty())
        return;
    // The segment has to be erased before the pop, because its end point is gone afterwards.
    if (m_points.size() >= 2)
        drawSegment(m_points.size() - 2);
    m_points.pop_back();
}

// Draws each segment a second time, which takes the whole line off the view. The points themselves
// stay stored. The test i + 1 < size() also holds for an empty list, where size() - 1 would wrap
// around.
void QelPaintPointInfo::finishPoints()
{
    for (size_t i = 0; i + 1 < m_points.size(); ++i)
        drawSegment(i);
}
