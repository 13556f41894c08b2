/*
 * Connects a panel's events to a graphic view, its transform and the undo control. Handlers first
 * make this object's context current in the view, except scrolling, which goes straight to the
 * context's transform. Attach, resize, notices and button events also emit the changed signal;
 * painting and mouse moves do not, and hand the view back to its own context afterwards. A button
 * press opens an undo snapshot that stays open until the release, so begin and end must stay
 * paired on every path, including destruction in the middle of a press.
 */
#include "graphic-editor/PanelUpdate.h"

#include "core/Log.h"
#include "graphic-editor/GraphicView.h"
#include "graphic-editor/PaintInterface.h"
#include "graphic-editor/Transform.h"
#include "graphic-editor/ViewControl.h"
#include "undo/UndoControl.h"

QelDefaultPanelUpdate* QelDefaultPanelUpdate::create(QelGraphicView* view, QelViewControl* control,
                                                     QelGraphicModel* model, QelPaintInterface* paint,
                                                     QelTransform* transform, ReferenceQelOB* owner)
{
    auto* update = new QelDefaultPanelUpdate();
    update->m_view = view;
    update->m_model = model;
    // The selection comes from the model, so without a model the context gets a null selection.
    update->m_selection = model ? model->getSelection() : nullptr;
    qel_refptr<QelTransform> t = transform ? transform : new QelStdTransform();
    update->m_transform = t;
    if (control)
        control->setTransform(t.get());
    qel_refptr<QelPaintInterface> p = paint;
    // Only a paint interface made here is given the transform; one passed in keeps whatever
    // transform it already has.
    if (!p) {
        auto* made = new QelDefaultPaintInterface();
        p = made;
        made->setTransform(t.get());
    }
    update->m_paintInterface = p;
    update->m_viewControl = control;
    auto* context = new QelGraphicContext();
    update->m_context = context;
    context->setModel(model);
    context->setPaintInterface(p.get());
    context->setSelection(update->m_selection.get());
    context->setTransform(t.get());
    context->setViewControl(control);
    context->setOwner(owner);
    // Comes last because attaching makes the transform compute its view size and scroll range,
    // which needs the view control and context wired up.
    t->attachModel(model);
    return update;
}

QelDefaultPanelUpdate::~QelDefaultPanelUpdate()
{
    // A press still open leaves its snapshot and document.
    CUndoControl* undo = CUndoControl::getCurrent();
    // Each flag is true only while its snapshot is open, so an update with no open press never
    // touches the undo control here.
    if (m_leftPressed) {
        undo->endSnapshot();
        undo->detachDocument(m_undoDocument);
    }
    if (m_secondPressed) {
        undo->endSnapshot();
        undo->detachDocument(m_secondDocument);
    }
    if (m_thirdPressed) {
        undo->endSnapshot();
        undo->detachDocument(m_thirdDocument);
    }
}

void QelDefaultPanelUpdate::switchContext()
{
    if (m_view)
        m_view->setGraphicContext(m_context.get());
}

// Sets the context both as the view's own one, which restoreOwnContext returns to, and as the
// current one, before listeners of changed run.
void QelDefaultPanelUpdate::notify()
{
    if (m_view) {
        m_view->setOwnContext(m_context.get());
        m_view->setGraphicContext(m_context.get());
    }
    changed.emit();
}

void QelDefaultPanelUpdate::onAttach()
{
    // Listeners may drop the last outside reference during the call, so the handler holds one of
    // its own. With a count of 0 nobody owns the object yet, and taking and releasing a reference
    // would dispose it, hence the null.
    qel_refptr<QelDefaultPanelUpdate> self(getRefCount() > 0 ? this : nullptr);
    switchContext();
    notify();
    if (m_transform)
        m_transform->attachModel(m_context->getModel());
}

void QelDefaultPanelUpdate::onPaint(CQelCanvas* canvas)
{
    qel_refptr<QelDefaultPanelUpdate> self(getRefCount() > 0 ? this : nullptr);
    switchContext();
    // Only the default paint interface, or a class derived from it, receives the canvas here; a
    // null or other interface makes the cast give null.
    if (auto* paint = dynamic_cast<QelDefaultPaintInterface*>(m_paintInterface.get()))
        paint->setCanvas(canvas);
    if (qel_refptr<QelGraphicView> view = m_view) {
        view->repaint(false);
        view->restoreOwnContext();
    }
}

void QelDefaultPanelUpdate::onResize(const CIVector2& size)
{
    qel_refptr<QelDefaultPanelUpdate> self(getRefCount() > 0 ? this : nullptr);
    switchContext();
    // Listeners of changed run before the transform takes up the new size.
    notify();
    if (m_transform)
        m_transform->updateViewSize(size);
}

void QelDefaultPanelUpdate::onScrollX(float delta, float position)
{
    if (QelTransform* transform = m_context ? m_context->getTransform() : nullptr)
        transform->scrollX(delta, position);
}

void QelDefaultPanelUpdate::onScrollY(float delta, float position)
{
    if (QelTransform* transform = m_context ? m_context->getTransform() : nullptr)
        transform->scrollY(delta, position);
}

void QelDefaultPanelUpdate::onNotify1(int /*value*/)
{
    qel_refptr<QelDefaultPanelUpdate> self(getRefCount() > 0 ? this : nullptr);
    switchContext();
    notify();
}

void QelDefaultPanelUpdate::onNotify2(int /*value*/)
{
    qel_refptr<QelDefaultPanelUpdate> self(getRefCount() > 0 ? this : nullptr);
    switchContext();
    notify();
}

// Shared by the three buttons, which pass their own flag and document by reference, so presses of
// different buttons can overlap.
void QelDefaultPanelUpdate::buttonDown(QelToolEvent& event, bool& pressed, CUndoDocument*& document,
                                       bool needDocument)
{
    // A repeated press without a release is ignored; it would otherwise open a second snapshot
    // that the single release never closes.
    if (pressed)
        return;
    qel_refptr<QelDefaultPanelUpdate> self(getRefCount() > 0 ? this : nullptr);
    // Set before the listeners run, so a nested press of the same button returns at the test
    // above.
    pressed = true;
    switchContext();
    notify();
    CUndoDocument* doc = m_model ? m_model->getUndoDocument() : nullptr;
    document = doc;
    // Nothing has been attached or opened yet, so clearing the flag is enough to undo the press,
    // and the release is then ignored.
    if (!doc && needDocument) {
        qelLogLine(std::string_view("Error: No Undo Doc in panelupdate_OnLeftDown"));
        pressed = false;
        return;
    }
    CUndoControl* undo = CUndoControl::getCurrent();
    undo->attachDocument(doc);
    undo->beginSnapshot();
    qel_refptr<QelGraphicView> view = m_view;
    if (view)
        view->mouseDown(event);
    // With the flag cleared, the matching release returns at once and does not end the snapshot a
    // second time.
    if (event.handled) {
        pressed = false;
        undo->endSnapshot();
        undo->detachDocument(doc);
        document = nullptr;
    }
}

void QelDefaultPanelUpdate::buttonUp(QelToolEvent& event, bool& pressed, CUndoDocument*& document)
{
    if (!pressed)
        return;
    qel_refptr<QelDefaultPanelUpdate> self(getRefCount() > 0 ? this : nullptr);
    pressed = false;
    switchContext();
    notify();
    // The view handles the release while the snapshot is still open, so changes made by mouseUp
    // belong to the same undo step as the press and the drag.
    if (qel_refptr<QelGraphicView> view = m_view) {
        view->mouseUp(event);
        view->repaint(false);
    }
    CUndoControl* undo = CUndoControl::getCurrent();
    undo->endSnapshot();
    undo->detachDocument(document);
    document = nullptr;
}

void QelDefaultPanelUpdate::OnLeftDown(QelToolEvent& event)
{
    buttonDown(event, m_leftPressed, m_undoDocument, true);
}

void QelDefaultPanelUpdate::OnLeftUp(QelToolEvent& event)
{
    buttonUp(event, m_leftPressed, m_undoDocument);
}

void QelDefaultPanelUpdate::OnSecondDown(QelToolEvent& event)
{
    buttonDown(event, m_secondPressed, m_secondDocument, false);
}

void QelDefaultPanelUpdate::OnSecondUp(QelToolEvent& event)
{
    buttonUp(event, m_secondPressed, m_secondDocument);
}

void QelDefaultPanelUpdate::OnThirdDown(QelToolEvent& event)
{
    buttonDown(event, m_thirdPressed, m_thirdDocument, false);
}

void QelDefaultPanelUpdate::OnThirdUp(QelToolEvent& event)
{
    buttonUp(event, m_thirdPressed, m_thirdDocument);
}

void QelDefaultPanelUpdate::OnMouseMove(QelToolEvent& event)
{
    qel_refptr<QelDefaultPanelUpdate> self(getRefCount() > 0 ? this : nullptr);
    switchContext();
    if (qel_refptr<QelGraphicView> view = m_view) {
        view->mouseMove(event);
        view->restoreOwnContext();
    }
}
