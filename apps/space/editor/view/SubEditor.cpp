/*
 * Turns mouse events into selection, moves and connections on a data model, and paints that model
 * with the overlays on top. mouseDown picks the drag mode, mouseMove carries it out or updates the
 * tooltip when no button is down, and mouseUp completes a connection and ends the drag. Event
 * positions are compared directly with model positions, so they must arrive in model coordinates.
 * setView stores the view centre that subclasses use to place new objects.
 */
#include "view/SubEditor.h"

#include "canvas/Canvas.h"
#include "control/ScrollBox.h"
#include "font/QelFont.h"
#include "model/GameCanvas.h"
#include "view/TwoDEditor.h"

namespace QelEditor {

CSubEditor::CSubEditor(C2DEditor* owner) : m_canvas(new CGameCanvas()), m_owner(owner) {}

CSubEditor::~CSubEditor() = default;

bool CSubEditor::isSelected(CQelOB* object) { return object && m_selection.count(object) != 0; }

// With add false the object is taken out, and the rest of the selection stays; the shift click in
// mouseDown toggles this way.
void CSubEditor::select(CQelOB* object, bool add)
{
    if (!object)
        return;
    if (add)
        m_selection.insert(object);
    else
        m_selection.erase(object);
}

void CSubEditor::clearSelection() { m_selection.clear(); }

CRect CSubEditor::getDocumentRect() { return m_model ? m_model->getDocumentRect() : CRect(0, 0, 0, 0); }

void CSubEditor::showProperties(CQelOB* object)
{
    if (m_owner && m_owner->getObjectHost())
        m_owner->getObjectHost()->showObject(object);
}

void CSubEditor::forgetObject(CQelOB* object)
{
    if (m_owner && m_owner->getObjectHost())
        m_owner->getObjectHost()->forgetObject(object);
}

void CSubEditor::mouseDown(const SEditorMouseEvent* event, const SEditorView* /*view*/)
{
    m_pressed = true;
    m_dragMode = dragNone;
    m_press = *event;
    m_last = *event;
    m_appliedX = 0;
    m_appliedY = 0;
    if (!m_model)
        return;
    // Holds the model for the whole press, even if a call below makes the editor let go of it.
    qel_refptr<CDataModel> model(m_model);
    const SModelObject hit = model->objectAt(CVector2(event->x, event->y));
    showProperties(hit.object);
    if (event->shift) {
        if (hit.object)
            select(hit.object, !isSelected(hit.object));
        return;
    }
    // 1 means the model has dealt with the press, any other non-zero value starts a connection,
    // and 0 leaves the press to the selection. A shift click never gets this far.
    const int result = model->mouseDown(*event, m_press.button);
    if (result == 1) {
        m_dragMode = dragNone;
        return;
    }
    if (result != 0) {
        m_dragMode = dragConnection;
        return;
    }
    if (!hit.object) {
        clearSelection();
    } else if (isSelected(hit.object)) {
        m_dragMode = dragSelection;
    } else {
        clearSelection();
        select(hit.object, true);
        // The press that selects an object does not drag it; moving takes another press on the
        // selected object.
        m_dragMode = dragNone;
    }
}

void CSubEditor::mouseMove(const SEditorMouseEvent* event, const SEditorView* /*view*/)
{
    if (!m_pressed) {
        m_tooltip = m_model ? m_model->getToolTip(CVector2(event->x, event->y)) : CQelString();
        m_hoverX = event->x;
        m_hoverY = event->y;
        return;
    }
    m_tooltip = CQelString();
    if (m_dragMode == dragSelection && m_model) {
        const float dx = event->x - m_press.x;
        const float dy = event->y - m_press.y;
        // A copy: moving may not change the set, but the model may call back.
        const std::set<CQelOB*> selection = m_selection;
        for (CQelOB* object : selection) {
            SModelObject reference;
            reference.object = object;
            // Only the part of the drag not yet applied is added to the current bounds. With the
            // mouse 5 and then 8 from the press, the steps are 5 and 8 - 5 = 3, so the object ends
            // 8 away.
            const CRect bounds = m_model->getObjectBounds(reference);
            m_model->moveObjectTo(reference, CVector2(bounds.m_min.x + (dx - m_appliedX),
                                                      bounds.m_min.y + (dy - m_appliedY)));
        }
        m_appliedX = dx;
        m_appliedY = dy;
        m_model->setChanged();
    }
    m_last = *event;
}

void CSubEditor::mouseUp(const SEditorMouseEvent* event, const SEditorView* /*view*/)
{
    m_pressed = false;
    if (m_dragMode == dragConnection && m_model) {
        // Takes the press as the start and the release as the end; the model decides what they
        // join.
        m_model->connect(m_press, *event, m_press.button);
        m_model->setChanged();
    }
    m_dragMode = dragNone;
}

void CSubEditor::setView(CQelCanvas* canvas, const SEditorView* view)
{
    if (!canvas || !view)
        return;
    float w = 0, h = 0;
    if (m_owner && m_owner->getScrollBox()) {
        const CIntRect inner = m_owner->getScrollBox()->getInnerRect();
        w = static_cast<float>(inner.width());
        h = static_cast<float>(inner.height());
    }
    m_viewX = view->x;
    m_viewY = view->y;
    m_zoom = view->zoom;
    // Half the view in model units, less the offset: width 800, zoom 2 and x 10 give 200 - 10 =
    // 190, the middle of the visible range -10 to 390. Zoom must not be zero.
    m_centreX = w * 0.5f / m_zoom - view->x;
    m_centreY = h * 0.5f / m_zoom - view->y;

    m_canvas->setCanvas(canvas);
    m_canvas->setOffset(view->x, view->y);
    m_canvas->setZoom(view->zoom);
    m_canvas->setVisibleRect(CRect(-view->x, -view->y, w / m_zoom - view->x, h / m_zoom - view->y));
    if (m_model)
        qel_refptr<CDataModel>(m_model)->paint(m_canvas.get(), this);

    // Drawn after the model so that the arrow lies on top of it.
    if (m_dragMode == dragConnection)
        m_canvas->drawArrow(CVector2(m_press.x, m_press.y), CVector2(m_last.x, m_last.y), CVector3(0, 0, 1), 1);
    if (!m_tooltip.isEmpty()) {
        // The size must be set before measuring, as the width and height depend on it.
        canvas->Font()->setSize(8 * m_zoom);
        const float tw = canvas->TextWidth(m_tooltip);
        const float th = canvas->TextHeight();
        const CRect box(m_hoverX + 15, m_hoverY + 15, m_hoverX + 15 + tw + 10, m_hoverY + 15 + th);
        m_canvas->fillRect(box, CVector3(0, 0, 0), CVector3(1, 1, 1), 1);
        m_canvas->drawText(box, m_tooltip, 8, CVector3(0, 0, 0));
    }
}

} // namespace QelEditor
