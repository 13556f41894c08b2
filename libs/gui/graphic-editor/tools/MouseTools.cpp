#include "graphic-editor/tools/MouseTools.h"

#include <algorithm>
#include <cmath>

#include "graphic-editor/Transform.h"
#include "graphic-editor/ViewControl.h"
#include "graphic-editor/tools/SelectionRectOverlay.h"
#include "gui-description/CommandClassSource.h"
#include "gui-description/GUICreator.h"
#include "text/NumberFormat.h"

#include <sigc++/adaptors/hide.h>
#include <sigc++/functors/mem_fun.h>

namespace qel_tools {

QelElementList hitTestAt(QelGraphicView* view, const CVector2& position)
{
    QelElementList list;
    if (!view)
        return list;
    QelGraphicModel* model = view->getModel();
    QelTransform* transform = view->getTransform();
    if (!model || !transform)
        return list;
    model->hitTest(nullptr, 0, position, list, 0, transform->getPixelSize());
    return list;
}

} // namespace qel_tools

namespace {

// Holds the view while a tool's handler runs: a handler may end up
// releasing the panel that holds it.
qel_refptr<QelGraphicView> keepView(QelGraphicView* view)
{
    return qel_refptr<QelGraphicView>(view && view->getRefCount() > 0 ? view : nullptr);
}

} // namespace

CQelString QelSelectionRect::getClassName()
{
    return CQelString(u"QelSelectionRect");
}

CQelString QelCreateRect::getClassName()
{
    return CQelString(u"QelCreateRect");
}

CQelString QelCreateTwoPoint::getClassName()
{
    return CQelString(u"QelCreateTwoPoint");
}

CQelString QelObjectHit::getClassName()
{
    return CQelString(u"QelObjectHit");
}

CQelString QelPointInfo::getClassName()
{
    return CQelString(u"QelPointInfo");
}

// ---------------------------------------------------------------------------
// Rectangle tool

CQelString QelRectTool::getClassName()
{
    return CQelString(u"QelRectTool");
}

void QelRectTool::createGUI(CGUICreator* creator, int argument, int part)
{
    if (m_creator)
        m_creator->createGUI(creator, argument, part);
    QelGraphicTool::createGUI(creator, argument, part);
}

CVector2 QelRectTool::point(const QelToolEvent& event)
{
    CVector2 p = event.position;
    if (m_snap && m_view)
        m_view->snapPoint(p);
    return p;
}

void QelRectTool::squareRule(const QelToolEvent& event)
{
    if (!m_square || !event.modifiers[2])
        return;
    const float w = m_rect.m_max.x - m_rect.m_min.x;
    const float h = m_rect.m_max.y - m_rect.m_min.y;
    if (std::fabs(w) > std::fabs(h))
        m_rect.m_max.y = m_rect.m_min.y + w;
    else
        m_rect.m_max.x = m_rect.m_min.x + h;
}

void QelRectTool::status(const CQelString& text)
{
    if (QelViewControl* control = m_view ? m_view->getViewControl() : nullptr)
        control->controlHook2(1, text);
}

void QelRectTool::mouseDown(QelToolEvent& event)
{
    if (event.button != m_button)
        return;
    auto view = keepView(m_view);
    qel_refptr<QelSelectionRect> painter = m_painter;
    m_dragging = true;
    const CVector2 p = point(event);
    m_rect = CRect(p, p);
    if (painter) {
        painter->beginFeedback();
        painter->showRect(m_rect);
    }
}

// The feedback follows the point of this event (not the one before it), so
// what it shows while dragging, and what a move feedback has applied when
// the button goes up, is where the mouse is.
void QelRectTool::mouseMove(QelToolEvent& event)
{
    if (!m_dragging)
        return;
    auto view = keepView(m_view);
    qel_refptr<QelSelectionRect> painter = m_painter;
    m_rect.m_max = point(event);
    status(CQelString(u"w: ") + (m_rect.m_max.x - m_rect.m_min.x) + CQelString(u" h: ") +
           (m_rect.m_max.y - m_rect.m_min.y));
    squareRule(event);
    if (painter)
        painter->showRect(m_rect);
}

void QelRectTool::mouseUp(QelToolEvent& event)
{
    auto view = keepView(m_view);
    status(CQelString());
    if (!m_dragging)
        return;
    qel_refptr<QelSelectionRect> painter = m_painter;
    qel_refptr<QelCreateRect> creator = m_creator;
    const CRect shown = m_rect;
    m_rect.m_max = point(event);
    squareRule(event);
    if (painter) {
        // A release away from the last move is shown before the feedback ends.
        if (!(shown == m_rect))
            painter->showRect(m_rect);
        painter->endFeedback();
    }
    if (creator)
        creator->apply(m_rect);
    m_dragging = false;
}

// ---------------------------------------------------------------------------
// Zoom tool

CQelString QelZoomTool::getClassName()
{
    return CQelString(u"QelZoomTool");
}

void QelZoomTool::createGUI(CGUICreator* creator, int argument, int part)
{
    QelRectTool::createGUI(creator, argument, part);
    if (!creator)
        return;
    auto command = [&](const char16_t* text, void (QelZoomTool::*operation)()) {
        if (CCommandClassSource* source = creator->addCommand(CQelString(text), nullptr, this))
            source->signalCommand.connect(sigc::hide(sigc::mem_fun(*this, operation)));
    };
    command(u"Zoom Document", &QelZoomTool::zoomDocument);
    command(u"Zoom Selection", &QelZoomTool::zoomSelection);
    command(u"Zoom +", &QelZoomTool::zoomIn);
    command(u"Zoom -", &QelZoomTool::zoomOut);
    command(u"Zoom 12.5%", &QelZoomTool::zoomTo12_5);
    command(u"Zoom 25%", &QelZoomTool::zoomTo25);
    command(u"Zoom 50%", &QelZoomTool::zoomTo50);
    command(u"Zoom 100%", &QelZoomTool::zoomTo100);
    command(u"Zoom 200%", &QelZoomTool::zoomTo200);
    command(u"Zoom 300%", &QelZoomTool::zoomTo300);
    command(u"Zoom 400%", &QelZoomTool::zoomTo400);
    command(u"Zoom 800%", &QelZoomTool::zoomTo800);
    command(u"Zoom 1600%", &QelZoomTool::zoomTo1600);
}

bool QelZoomTool::hasContext() const
{
    return m_view && m_view->getGraphicContext() && m_view->getTransform();
}

void QelZoomTool::setZoom(float zoom)
{
    if (!hasContext())
        return;
    auto view = keepView(m_view);
    m_view->getTransform()->setZoom(zoom);
    m_view->renderScene();
    m_view->presentScene();
}

void QelZoomTool::zoomOut()
{
    if (!hasContext())
        return;
    setZoom(std::max(m_view->getTransform()->getZoom() * 0.5f, 0.03125f));
}

void QelZoomTool::zoomIn()
{
    if (!hasContext())
        return;
    setZoom(std::min(m_view->getTransform()->getZoom() * 2.0f, 32.0f));
}

void QelZoomTool::zoomSelection()
{
    if (!hasContext())
        return;
    auto view = keepView(m_view);
    QelGraphicModel* model = m_view->getModel();
    QelSelectionInterface* selection = m_view->getSelection();
    if (!model || !selection || selection->getCount() == 0)
        return;
    CRect bounds(1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f);
    for (QelElement* element : selection->elements())
        bounds.expand(model->getElementRect(element));
    if (bounds.m_max.x < bounds.m_min.x || bounds.m_max.y < bounds.m_min.y)
        return;
    m_view->getTransform()->zoomToRect(bounds, true);
    m_view->renderScene();
    m_view->presentScene();
}

void QelZoomTool::zoomDocument()
{
    if (!hasContext())
        return;
    auto view = keepView(m_view);
    QelGraphicModel* model = m_view->getModel();
    if (!model)
        return;
    m_view->getTransform()->zoomToRect(model->getBounds(), true);
    m_view->renderScene();
    m_view->presentScene();
}

// ---------------------------------------------------------------------------
// Point tool

CQelString QelPointTool::getClassName()
{
    return CQelString(u"QelPointTool");
}

void QelPointTool::createGUI(CGUICreator* creator, int argument, int part)
{
    if (m_points)
        m_points->createGUI(creator, argument, part);
    if (creator)
        creator->addFloat(CQelString(u"MinDistance"), -1000000000.0f, 1000000000.0f, &m_minDistance, this);
    QelGraphicTool::createGUI(creator, argument, part);
}

CVector2 QelPointTool::point(const QelToolEvent& event)
{
    CVector2 p = event.position;
    if (m_snap && m_view)
        m_view->snapPoint(p);
    return p;
}

void QelPointTool::deactivate()
{
    qel_refptr<QelPointInfo> points = m_points;
    if (!m_freehand && m_active && points) {
        points->removeLastPoint();
        points->finishPoints();
    }
    if (!m_freehand)
        m_active = false;
}

void QelPointTool::mouseDown(QelToolEvent& event)
{
    qel_refptr<QelPointInfo> points = m_points;
    if (!points)
        return;
    auto view = keepView(m_view);
    const CVector2 p = point(event);
    if (m_freehand) {
        points->clearPoints();
        points->addPoint(p);
        m_active = true;
        m_lastPoint = p;
        return;
    }
    if (m_active) {
        points->moveLastPoint(p);
        if (event.button == 2) {
            points->finishPoints();
            m_active = false;
        } else {
            points->addPoint(p);
        }
        return;
    }
    points->clearPoints();
    points->addPoint(p);
    points->addPoint(p);
    m_active = true;
}

void QelPointTool::mouseMove(QelToolEvent& event)
{
    qel_refptr<QelPointInfo> points = m_points;
    if (!points || !m_active)
        return;
    auto view = keepView(m_view);
    const CVector2 p = point(event);
    if (m_freehand) {
        const float dx = p.x - m_lastPoint.x, dy = p.y - m_lastPoint.y;
        if (std::sqrt(dx * dx + dy * dy) > std::max(m_minDistance, 0.00001f)) {
            points->addPoint(p);
            m_lastPoint = p;
        }
    } else {
        points->moveLastPoint(p);
    }
}

void QelPointTool::mouseUp(QelToolEvent& event)
{
    qel_refptr<QelPointInfo> points = m_points;
    if (!points || !m_freehand || !m_active)
        return;
    auto view = keepView(m_view);
    m_active = false;
    points->addPoint(point(event));
    points->finishPoints();
}

// ---------------------------------------------------------------------------
// Object tool

CQelString QelObjectTool::getClassName()
{
    return CQelString(u"QelObjectTool");
}

void QelObjectTool::createGUI(CGUICreator* creator, int argument, int part)
{
    if (m_hit)
        m_hit->createGUI(creator, argument, part);
    QelGraphicTool::createGUI(creator, argument, part);
}

void QelObjectTool::hitAt(const QelToolEvent& event)
{
    qel_refptr<QelObjectHit> hit = m_hit;
    const QelElementList list = qel_tools::hitTestAt(m_view, event.position);
    if (!list.empty() && hit) {
        qel_refptr<QelElement> element(list.front());
        hit->hit(element.get());
    }
}

void QelObjectTool::mouseDown(QelToolEvent& event)
{
    if (event.button != m_button)
        return;
    auto view = keepView(m_view);
    hitAt(event);
    if (m_track)
        m_active = true;
}

void QelObjectTool::mouseMove(QelToolEvent& event)
{
    if (!m_active)
        return;
    auto view = keepView(m_view);
    hitAt(event);
}

void QelObjectTool::mouseUp(QelToolEvent& /*event*/)
{
    m_active = false;
}

// ---------------------------------------------------------------------------
// Two-object tool

CQelString QelTwoObjectTool::getClassName()
{
    return CQelString(u"QelTwoObjectTool");
}

void QelTwoObjectTool::createGUI(CGUICreator* creator, int argument, int part)
{
    if (m_creator)
        m_creator->createGUI(creator, argument, part);
    QelGraphicTool::createGUI(creator, argument, part);
}

void QelTwoObjectTool::mouseDown(QelToolEvent& event)
{
    if (event.button != m_button)
        return;
    auto view = keepView(m_view);
    const QelElementList list = qel_tools::hitTestAt(m_view, event.position);
    if (list.empty())
        return;
    m_first = list.front();
    m_active = true;
    if (qel_refptr<QelSelectionRect> painter = m_painter)
        painter->beginFeedback();
    m_line = CRect(event.position, event.position);
}

void QelTwoObjectTool::mouseMove(QelToolEvent& event)
{
    if (!m_active)
        return;
    auto view = keepView(m_view);
    if (qel_refptr<QelSelectionRect> painter = m_painter)
        painter->showRect(m_line);
    m_line.m_max = event.position;
}

void QelTwoObjectTool::mouseUp(QelToolEvent& event)
{
    if (!m_active)
        return;
    auto view = keepView(m_view);
    m_active = false;
    if (qel_refptr<QelSelectionRect> painter = m_painter)
        painter->endFeedback();
    m_line.m_max = event.position;
    const QelElementList list = qel_tools::hitTestAt(m_view, event.position);
    if (list.empty())
        return;
    m_second = list.front();
    if (qel_refptr<QelCreateTwoPoint> creator = m_creator)
        creator->apply(m_first.get(), m_second.get(), m_line);
}

// ---------------------------------------------------------------------------
// Deciding tools

CQelString QelDecideTool::getClassName()
{
    return CQelString(u"QelDecideTool");
}

void QelDecideTool::createGUI(CGUICreator* creator, int argument, int part)
{
    const auto tools = m_subTools;
    for (const auto& tool : tools)
        tool->createGUI(creator, argument, part);
    QelGraphicTool::createGUI(creator, argument, part);
}

QelGraphicTool* QelDecideTool::getSubTool(int index) const
{
    if (index < 0 || index >= getSubToolCount())
        return nullptr;
    return m_subTools[static_cast<size_t>(index)].get();
}

int QelDecideTool::indexOfSubTool(QelGraphicTool* tool) const
{
    for (size_t i = 0; i < m_subTools.size(); ++i)
        if (m_subTools[i].get() == tool)
            return static_cast<int>(i);
    return -1;
}

void QelDecideTool::appendSubTool(QelGraphicTool* tool)
{
    if (tool)
        m_subTools.emplace_back(tool);
}

void QelDecideTool::insertSubTool(int index, QelGraphicTool* tool)
{
    if (!tool)
        return;
    index = std::clamp(index, 0, getSubToolCount());
    m_subTools.insert(m_subTools.begin() + index, qel_refptr<QelGraphicTool>(tool));
}

void QelDecideTool::removeSubTool(int index)
{
    if (index < 0 || index >= getSubToolCount())
        return;
    m_subTools.erase(m_subTools.begin() + index);
}

void QelDecideTool::mouseDown(QelToolEvent& event)
{
    auto view = keepView(m_view);
    qel_refptr<QelDecideTool> self(getRefCount() > 0 ? this : nullptr);
    const int index = chooseTool(event);
    m_activeTool = getSubTool(index);
    if (qel_refptr<QelGraphicTool> tool = m_activeTool)
        tool->mouseDown(event);
}

void QelDecideTool::mouseMove(QelToolEvent& event)
{
    qel_refptr<QelGraphicTool> tool = m_activeTool ? m_activeTool : m_hoverTool;
    if (tool)
        tool->mouseMove(event);
}

void QelDecideTool::mouseUp(QelToolEvent& event)
{
    qel_refptr<QelGraphicTool> tool = m_activeTool;
    if (tool)
        tool->mouseUp(event);
    m_activeTool = nullptr;
}

CQelString QelDefaultMouseTool::getClassName()
{
    return CQelString(u"QelDefaultMouseTool");
}

int QelDefaultMouseTool::chooseTool(QelToolEvent& event)
{
    const QelElementList list = qel_tools::hitTestAt(m_view, event.position);
    QelSelectionRectOverlay* overlay = m_view ? m_view->findSelectionRectOverlay() : nullptr;
    if (list.empty()) {
        if (overlay)
            overlay->resetMode();
        return m_emptyTool;
    }
    if (event.modifiers[0])
        return m_modifierTool;
    QelSelectionInterface* selection = m_view ? m_view->getSelection() : nullptr;
    qel_refptr<QelElement> top(list.front());
    if (selection && !selection->isSelected(top.get())) {
        selection->clear();
        selection->select(top.get(), true);
        if (overlay) {
            overlay->resetMode();
            overlay->toggleMode();
        }
    }
    return m_elementTool;
}
