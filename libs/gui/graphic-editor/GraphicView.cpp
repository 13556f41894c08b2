/*
 * Routes a panel's input, painting and editing commands to the tools, overlays and model that a
 * view holds or reaches through its current context. A press goes through mouseDown, which records
 * its taker in m_captureIndex; forwardDrag reads that index for moves and the release, and mouseUp
 * clears it. Editing commands go through runCommand, which gets its targets from getModel and
 * getSelection; these also build or drop the context's sub-model to match m_editKind. setTool and
 * setGraphicContext keep the current tool's deactivate and activate calls paired around each
 * switch. Tools have to be added before initToolChooser, because it lists their names once.
 */
#include "graphic-editor/GraphicView.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include <sigc++/adaptors/hide.h>
#include <sigc++/functors/mem_fun.h>

#include "core/Log.h"
#include "graphic-editor/PaintInterface.h"
#include "graphic-editor/Selection.h"
#include "graphic-editor/Transform.h"
#include "graphic-editor/ViewControl.h"
#include "graphic-editor/tools/GraphicOverlay.h"
#include "graphic-editor/tools/GraphicTool.h"
#include "gui-description/CommandClassSource.h"
#include "gui-description/Enumeration.h"
#include "gui-description/GUICreator.h"
#include "gui-description/ValueSource.h"
#include "text/TextConvert.h"
#include "undo/ChangeEvents.h"
#include "undo/UndoControl.h"

namespace {

using HeldList = std::vector<qel_refptr<QelElement>>;

// The model's elements in model order (held), with their selection state.
HeldList modelElements(QelGraphicModel* model)
{
    HeldList out;
    const int count = model->getElementCount();
    // A negative count would turn into a huge size in the cast, so it reserves nothing, and the
    // loop below then adds nothing either. Null elements stay in the list, so a list index equals
    // the model index; the reordering commands rely on this.
    out.reserve(count > 0 ? static_cast<size_t>(count) : 0u);
    for (int i = 0; i < count; ++i)
        out.emplace_back(model->getElement(i));
    return out;
}

// Follows the order of the selection, not of the model. The copy holds references, so a command
// can remove elements or change the selection while it walks the list.
HeldList selectionElements(QelSelectionInterface* selection)
{
    HeldList out;
    for (QelElement* element : selection->elements())
        out.emplace_back(element);
    return out;
}

bool selected(QelSelectionInterface* selection, QelElement* element)
{
    return element && selection->isSelected(element);
}

} // namespace

// ---------------------------------------------------------------------------
CQelString QelGraphicElement::getClassName()
{
    return CQelString(u"QelGraphicElement");
}

// ---------------------------------------------------------------------------
QelGraphicContext::~QelGraphicContext() = default;

CQelString QelGraphicContext::getClassName()
{
    return CQelString(u"QelGraphicContext");
}

void QelGraphicContext::setPaintInterface(QelPaintInterface* paint)
{
    m_paintInterface = paint;
}

void QelGraphicContext::setTransform(QelTransform* transform)
{
    m_transform = transform;
}

void QelGraphicContext::setModel(QelGraphicModel* model)
{
    m_model = model;
}

void QelGraphicContext::setSelection(QelSelectionInterface* selection)
{
    m_selection = selection;
}

void QelGraphicContext::setViewControl(QelViewControl* control)
{
    m_viewControl = control;
}

void QelGraphicContext::setOwner(ReferenceQelOB* owner)
{
    m_owner = owner;
}

// Model and selection are dropped together, so a sub-selection cannot stay behind from a sub-model
// of another kind.
void QelGraphicContext::resetSubModel(int kind)
{
    m_subKind = kind;
    m_subModel = nullptr;
    m_subSelection = nullptr;
}

// Leaves m_subKind as it is, so resetSubModel(kind) has to come first when the kind changes. The
// selection is taken from the sub-model itself, which keeps the two matched.
void QelGraphicContext::setSubModel(QelSubGraphicModel* model)
{
    m_subModel = model;
    m_subSelection = model ? model->getSelection() : nullptr;
}

// ---------------------------------------------------------------------------
QelGraphicView::QelGraphicView() = default;

QelGraphicView::~QelGraphicView()
{
    // The tool is deactivated before anything else is released, because it may still reach the
    // context and the overlays through its plain view pointer.
    if (qel_refptr<QelGraphicTool> tool = m_currentTool) {
        tool->deactivate();
        m_currentTool = nullptr;
    }
    m_toolIndexSource = nullptr;
    m_toolNames = nullptr;
    // The listener on m_toolIndex captures a plain this, so it has to be unregistered while the
    // view's members still exist.
    m_events.releaseAll();
    m_name = CQelString();
    m_context = nullptr;
    m_ownContext = nullptr;
    // Swapping into a local empties the member first. Code that runs while the overlays are
    // released, and looks at the view, then finds an empty list and not one that is half
    // destroyed. The tools below are treated the same way.
    std::vector<qel_refptr<QelGraphicOverlay>> overlays;
    overlays.swap(m_overlays);
    overlays.clear();
    std::vector<qel_refptr<QelGraphicTool>> tools;
    tools.swap(m_tools);
    tools.clear();
}

CQelString QelGraphicView::getClassName()
{
    return CQelString(u"QelGraphicView");
}

void QelGraphicView::createGUI(CGUICreator* creator, int argument, int part)
{
    if (!creator)
        return;
    qel_refptr<QelGraphicView> self(this);
    if (part == 0) {
        // Both are null until initToolChooser has run, so a view without a chooser adds no row
        // here.
        if (m_toolNames && m_toolIndexSource)
            creator->addEnum(CQelString(u"Tool"), m_toolNames.get(), m_toolIndexSource.get(), this);
        return;
    }
    if (part == 1) {
        // Iterates over a copy that holds references, so an overlay that changes the view's list
        // from its createGUI does not invalidate the loop.
        const auto overlays = m_overlays;
        for (const auto& overlay : overlays)
            overlay->createGUI(creator, argument, 1);
        return;
    }
    if (part != 2)
        return;
    // The view is trackable: these connections end with it.
    auto command = [&](const char16_t* text, void (QelGraphicView::*operation)()) {
        // A null source means there is no command to connect. sigc::hide drops the signal's
        // argument, since the operations take none; being virtual, they run a subclass's override
        // when there is one.
        if (CCommandClassSource* source = creator->addCommand(CQelString(text), nullptr, this)) {
            source->signalCommand.connect(sigc::hide(sigc::mem_fun(*this, operation)));
        }
    };
    command(u"selectall$select", &QelGraphicView::selectAll);
    command(u"deselectall$deselect", &QelGraphicView::deselectAll);
    command(u"inverseSelection$inverseselection", &QelGraphicView::inverseSelection);
    if (m_offerDuplicate)
        command(u"duplicate$duplicate", &QelGraphicView::duplicateSelection);
    command(u"deleteObject$delete", &QelGraphicView::deleteSelection);
    const auto overlays = m_overlays;
    for (const auto& overlay : overlays)
        overlay->createGUI(creator, argument, 2);
}

void QelGraphicView::activateCurrentTool()
{
    const int index = m_toolIndex;
    if (index < 0 || index >= getToolCount())
        return;
    setTool(m_tools[static_cast<size_t>(index)].get());
}

// Goes through null because setTool ignores a tool that is already current. The local reference
// keeps the tool alive while the view does not hold it as current. Without a current tool both
// calls do nothing.
void QelGraphicView::reactivateTool()
{
    qel_refptr<QelGraphicTool> previous = m_currentTool;
    setTool(nullptr);
    setTool(previous.get());
}

QelToolEvent QelGraphicView::toolEvent(const QelToolEvent& event)
{
    QelToolEvent copy = event;
    // Without a transform the position stays in pixels. Only position is converted; the pixel
    // field and the rest are copied unchanged.
    if (QelTransform* transform = getTransform())
        copy.position = transform->pixelToModel(event.position);
    return copy;
}

bool QelGraphicView::mouseDown(QelToolEvent& event)
{
    // Keeps the view alive if a handler drops the last outside reference. A view with a count of 0
    // is not reference-managed, for instance one on the stack, and taking and releasing a
    // reference would delete it.
    qel_refptr<QelGraphicView> self(getRefCount() > 0 ? this : nullptr);
    m_buttonDown = true;
    // Runs before toolEvent because an override may switch the context, and the transform used for
    // the conversion comes from the context.
    beginOperation();
    QelToolEvent copy = toolEvent(event);
    m_captureIndex = -1;
    // From last to first, the reverse of paintOver, so the overlay painted on top is asked first.
    // The first one to return true captures the drag, even if it leaves the handled flag false;
    // the caller gets the flag, not that return value.
    for (int i = getOverlayCount() - 1; i >= 0; --i) {
        qel_refptr<QelGraphicOverlay> overlay = m_overlays[static_cast<size_t>(i)];
        if (overlay->mouseDown(copy)) {
            m_captureIndex = i;
            event.handled = copy.handled;
            return event.handled;
        }
    }
    if (qel_refptr<QelGraphicTool> tool = m_currentTool)
        tool->mouseDown(copy);
    event.handled = copy.handled;
    return event.handled;
}

bool QelGraphicView::forwardDrag(QelToolEvent& event, void (QelGraphicTool::*toTool)(QelToolEvent&),
                                 void (QelGraphicOverlay::*toOverlay)(QelToolEvent&))
{
    beginOperation();
    QelToolEvent copy = toolEvent(event);
    // -1 stands for the tool, also for moves with no button pressed. If the captured index no
    // longer names an overlay, getOverlay gives null, nobody gets the event and its handled flag
    // keeps the value it came with.
    if (m_captureIndex == -1) {
        if (qel_refptr<QelGraphicTool> tool = m_currentTool)
            (tool.get()->*toTool)(copy);
    } else if (qel_refptr<QelGraphicOverlay> overlay = getOverlay(m_captureIndex)) {
        (overlay.get()->*toOverlay)(copy);
    }
    event.handled = copy.handled;
    return event.handled;
}

bool QelGraphicView::mouseMove(QelToolEvent& event)
{
    qel_refptr<QelGraphicView> self(getRefCount() > 0 ? this : nullptr);
    return forwardDrag(event, &QelGraphicTool::mouseMove, &QelGraphicOverlay::mouseMove);
}

bool QelGraphicView::mouseUp(QelToolEvent& event)
{
    qel_refptr<QelGraphicView> self(getRefCount() > 0 ? this : nullptr);
    forwardDrag(event, &QelGraphicTool::mouseUp, &QelGraphicOverlay::mouseUp);
    // Cleared only after the release is delivered, so the receiver still sees the capture and the
    // pressed button during its mouseUp.
    m_captureIndex = -1;
    m_buttonDown = false;
    return event.handled;
}

// The overlays work on the same point in turn, each starting from the result of the one before, so
// overlay 0 has the last word.
void QelGraphicView::snapPoint(CVector2& point)
{
    for (int i = getOverlayCount() - 1; i >= 0; --i) {
        qel_refptr<QelGraphicOverlay> overlay = m_overlays[static_cast<size_t>(i)];
        overlay->snapPoint(point);
    }
}

void QelGraphicView::selectAll()
{
    QelSelectionInterface* selection = getSelection();
    QelGraphicModel* model = getModel();
    if (!selection || !model)
        return;
    selection->clear();
    for (const auto& element : modelElements(model)) {
        if (element)
            selection->select(element.get(), true);
    }
}

void QelGraphicView::deselectAll()
{
    if (QelSelectionInterface* selection = getSelection())
        selection->clear();
}

void QelGraphicView::inverseSelection()
{
    QelSelectionInterface* selection = getSelection();
    QelGraphicModel* model = getModel();
    if (!selection || !model)
        return;
    // Brackets the whole run, so the many single toggles form one change of the selection. Each
    // element is toggled once, which is why reading isSelected inside the loop gives its old
    // state.
    selection->beginChange();
    for (const auto& element : modelElements(model)) {
        if (element)
            selection->select(element.get(), !selection->isSelected(element.get()));
    }
    selection->endChange();
}

template <class F>
void QelGraphicView::runCommand(F&& command)
{
    // Comes before the lookups, so that a context switched by an override is the one whose model
    // and selection are edited.
    beginOperation();
    // Held because getModel and getSelection return plain pointers into the context, and a command
    // or a listener may make the context drop them, as resetSubModel does.
    qel_refptr<QelSelectionInterface> selection = getSelection();
    qel_refptr<QelGraphicModel> model = getModel();
    if (!model || !selection)
        return;
    CUndoDocumentGuard guard(model->getUndoDocument());
    undoBeginSnapshot();
    // Ends the snapshot on the failure path too, so the begin and end calls stay paired before the
    // exception goes on to the caller.
    try {
        command(model.get(), selection.get());
    } catch (...) {
        undoEndSnapshot();
        throw;
    }
    // Sent before the snapshot ends, so changes that listeners make in response belong to the same
    // undo step.
    model->notifyChanged();
    undoEndSnapshot();
}

// Closes up the unselected elements from slot 0, then puts the selected ones after them, both
// groups keeping their order. With A B C D and B selected, C goes to 1, D to 2 and B to 3, giving
// A C D B. The end of the model order is the front. The held list keeps elements alive while their
// slots are reassigned.
void QelGraphicView::bringToFront()
{
    runCommand([](QelGraphicModel* m, QelSelectionInterface* sel) {
        const HeldList all = modelElements(m);
        HeldList picked;
        int next = 0;
        for (int i = 0; i < static_cast<int>(all.size()); ++i) {
            QelElement* e = all[static_cast<size_t>(i)].get();
            if (selected(sel, e)) {
                picked.push_back(all[static_cast<size_t>(i)]);
                continue;
            }
            if (next != i)
                m->setElementAt(next, e);
            ++next;
        }
        for (const auto& e : picked)
            m->setElementAt(next++, e.get());
    });
}

// The mirror of bringToFront: unselected elements are packed against the end, walking downwards,
// and the selected ones fill the slots from 0 in their old order. With A B C D and C selected, D
// stays, B goes to 2, A to 1 and C to 0, giving C A B D.
void QelGraphicView::sendToBack()
{
    runCommand([](QelGraphicModel* m, QelSelectionInterface* sel) {
        const HeldList all = modelElements(m);
        HeldList picked;
        for (const auto& e : all) {
            if (selected(sel, e.get()))
                picked.push_back(e);
        }
        int next = static_cast<int>(all.size()) - 1;
        for (int i = static_cast<int>(all.size()) - 1; i >= 0; --i) {
            QelElement* e = all[static_cast<size_t>(i)].get();
            if (selected(sel, e))
                continue;
            if (next != i)
                m->setElementAt(next, e);
            --next;
        }
        int position = 0;
        for (const auto& e : picked)
            m->setElementAt(position++, e.get());
    });
}

// Moves each selected element up one place by swapping it with an unselected upper neighbour.
// Walking down from the end limits each to a single step; walking up would carry an element all
// the way to the end. With A B C D and A, B selected, B passes C, then A passes C, giving C A B D.
// A selected block already at the end stays put.
void QelGraphicView::bringForward()
{
    runCommand([](QelGraphicModel* m, QelSelectionInterface* sel) {
        for (int n = m->getElementCount() - 2; n >= 0; --n) {
            // Both are held because the first setElementAt overwrites the slot of b before b is
            // written to its new one.
            qel_refptr<QelElement> a = m->getElement(n);
            qel_refptr<QelElement> b = m->getElement(n + 1);
            if (selected(sel, a.get()) && !selected(sel, b.get())) {
                m->setElementAt(n + 1, a.get());
                m->setElementAt(n, b.get());
            }
        }
    });
}

// The mirror of bringForward, walking upwards so that an element moves down by one place at most.
// With A B C and C selected the result is A C B. The loop starts at 1 because slot 0 has no lower
// neighbour.
void QelGraphicView::sendBackward()
{
    runCommand([](QelGraphicModel* m, QelSelectionInterface* sel) {
        const int count = m->getElementCount();
        for (int i = 1; i < count; ++i) {
            qel_refptr<QelElement> a = m->getElement(i);
            qel_refptr<QelElement> b = m->getElement(i - 1);
            if (selected(sel, a.get()) && !selected(sel, b.get())) {
                m->setElementAt(i - 1, a.get());
                m->setElementAt(i, b.get());
            }
        }
    });
}

void QelGraphicView::groupSelection()
{
    runCommand([](QelGraphicModel* m, QelSelectionInterface* sel) {
        const HeldList all = modelElements(m);
        QelElementList list;
        // Collected from the model and not from the selection, so the group gets its members in
        // model order, whatever order they were selected in.
        for (const auto& e : all) {
            if (selected(sel, e.get()))
                list.push_back(e.get());
        }
        // A null result means no group was made, and the selection then stays as it was.
        if (QelElement* group = m->groupElements(list)) {
            qel_refptr<QelElement> hold(group);
            sel->clear();
            sel->select(group, true);
        }
    });
}

void QelGraphicView::ungroupSelection()
{
    runCommand([](QelGraphicModel* m, QelSelectionInterface* sel) {
        // The model's list changes while groups are taken apart, so the loop runs over a held
        // copy. The parts of all the selected elements gather in one list.
        const HeldList all = modelElements(m);
        QelElementList parts;
        for (const auto& e : all) {
            if (selected(sel, e.get()))
                m->ungroupElement(e.get(), parts);
        }
        // Takes references before the selection is cleared and selected anew, as the parts list
        // holds plain pointers.
        HeldList held(parts.begin(), parts.end());
        sel->clear();
        for (const auto& e : held) {
            if (e)
                sel->select(e.get(), true);
        }
    });
}

void QelGraphicView::deleteSelection()
{
    runCommand([](QelGraphicModel* m, QelSelectionInterface* sel) {
        // A copy is needed because removing an element may change the selection that is being
        // walked.
        const HeldList list = selectionElements(sel);
        for (const auto& e : list)
            m->removeElement(e.get());
        sel->clear();
    });
}

// Copies are made in model order, and the selection moves to them only after the last one is made;
// changing it earlier would disturb the selected test in the loop. Elements for which the model
// returns null are left out.
void QelGraphicView::duplicateSelection()
{
    runCommand([](QelGraphicModel* m, QelSelectionInterface* sel) {
        const HeldList all = modelElements(m);
        HeldList made;
        for (const auto& e : all) {
            if (selected(sel, e.get()))
                made.emplace_back(m->duplicateElement(e.get()));
        }
        sel->clear();
        for (const auto& e : made) {
            if (e)
                sel->select(e.get(), true);
        }
    });
}

// Like duplicateSelection, but uses the model's cloneElement and goes in selection order, so the
// two can add their copies in a different order.
void QelGraphicView::cloneSelection()
{
    runCommand([](QelGraphicModel* m, QelSelectionInterface* sel) {
        const HeldList list = selectionElements(sel);
        HeldList made;
        for (const auto& e : list)
            made.emplace_back(m->cloneElement(e.get()));
        sel->clear();
        for (const auto& e : made) {
            if (e)
                sel->select(e.get(), true);
        }
    });
}

// Only announces a change, without opening an undo step. The four numbered variants below end up
// here, but each is a virtual slot that a subclass can override separately.
void QelGraphicView::notifyCommand1()
{
    beginOperation();
    if (QelGraphicModel* model = getModel())
        model->notifyChanged();
}

void QelGraphicView::notifyCommand2()
{
    notifyCommand1();
}

void QelGraphicView::notifyCommand3()
{
    notifyCommand1();
}

void QelGraphicView::notifyCommand4()
{
    notifyCommand1();
}

void QelGraphicView::notifyCommand5()
{
    notifyCommand1();
}

void QelGraphicView::transformSelection(const CMatrix& matrix)
{
    // Capturing the matrix by reference is enough, since runCommand calls the lambda before it
    // returns.
    runCommand([&matrix](QelGraphicModel* m, QelSelectionInterface* sel) {
        const HeldList list = selectionElements(sel);
        for (const auto& e : list)
            m->transformElement(e.get(), matrix);
    });
}

namespace {

// The bounds of the selected elements and the mean of their centres; false
// when the bounds stay empty.
bool selectionFrame(QelGraphicModel* model, QelSelectionInterface* selection, CVector2& centre)
{
    // Starts inverted, with the minimum above the maximum, so that the first element replaces both
    // corners. With no elements it stays inverted, and the test at the end returns false.
    CRect bounds(1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f);
    CVector2 sum(0.0f, 0.0f);
    const QelElementList list = selection->elements();
    for (QelElement* e : list) {
        const CRect r = model->getElementRect(e);
        bounds.m_min.x = std::min(bounds.m_min.x, r.m_min.x);
        bounds.m_min.y = std::min(bounds.m_min.y, r.m_min.y);
        bounds.m_max.x = std::max(bounds.m_max.x, r.m_max.x);
        bounds.m_max.y = std::max(bounds.m_max.y, r.m_max.y);
        const CVector2 c = model->getElementCenter(e);
        sum.x += c.x;
        sum.y += c.y;
    }
    // Each element counts equally, whatever its size: centres (0, 0) and (10, 4) give (5, 2). This
    // can differ from the middle of the bounds. A count of 0 takes the fallback and avoids
    // dividing by zero.
    const int count = selection->getCount();
    centre = count > 0 ? CVector2(sum.x / static_cast<float>(count), sum.y / static_cast<float>(count))
                       : CVector2(0.0f, 0.0f);
    // The strict comparison lets bounds of zero width or height through, such as those of a single
    // point or a straight line.
    return !(bounds.m_max.x < bounds.m_min.x || bounds.m_max.y < bounds.m_min.y);
}

} // namespace

// One matrix around the common centre is applied to all selected elements, so the selection turns
// as a whole and not each element about itself. The centre is worked out before transformSelection
// opens the undo step.
void QelGraphicView::rotateSelection(float degrees)
{
    beginOperation();
    QelGraphicModel* model = getModel();
    QelSelectionInterface* selection = getSelection();
    CVector2 centre;
    if (!model || !selection || !selectionFrame(model, selection, centre))
        return;
    CMatrix matrix;
    matrix.RotateAroundPoint(CVector3(centre.x, centre.y, 0.0f), degrees, 2);
    transformSelection(matrix);
}

// Distances from the common centre scale along with the sizes: with the centre at (5, 2) and an x
// factor of 2, a point at (7, 2) moves to (9, 2).
void QelGraphicView::scaleSelection(const CVector2& factors)
{
    beginOperation();
    QelGraphicModel* model = getModel();
    QelSelectionInterface* selection = getSelection();
    CVector2 centre;
    if (!model || !selection || !selectionFrame(model, selection, centre))
        return;
    CMatrix matrix;
    matrix.ScalAroundPoint(CVector3(centre.x, centre.y, 0.0f), CVector3(factors.x, factors.y, 0.0f));
    transformSelection(matrix);
}

// The exact reverse of paintOver. With overlays 0, 1 and 2 the order here is tool, 2, 1, 0, and in
// paintOver it is 0, 1, 2, tool. The tool is therefore lowest beneath and topmost above.
void QelGraphicView::paintUnder()
{
    if (qel_refptr<QelGraphicTool> tool = m_currentTool)
        tool->paintUnder();
    for (int i = getOverlayCount() - 1; i >= 0; --i) {
        qel_refptr<QelGraphicOverlay> overlay = m_overlays[static_cast<size_t>(i)];
        overlay->paintUnder();
    }
}

void QelGraphicView::paintOver()
{
    for (int i = 0; i < getOverlayCount(); ++i) {
        qel_refptr<QelGraphicOverlay> overlay = m_overlays[static_cast<size_t>(i)];
        overlay->paintOver();
    }
    if (qel_refptr<QelGraphicTool> tool = m_currentTool)
        tool->paintOver();
}

// The control is held for the whole pass, so a hook that switches the context cannot release it
// between beginPaint and endPaint.
void QelGraphicView::repaint(bool active)
{
    qel_refptr<QelViewControl> control = getViewControl();
    if (!control)
        return;
    control->beginPaint(active);
    control->paintHook1(active);
    control->paintHook2(active);
    control->paintHook3(active);
    control->paintModel(active);
    paintUnder();
    control->paintHook4(active);
    paintOver();
    control->endPaint(active);
}

// Leaves the paint pass open: presentScene has to follow to call endPaint. Unlike repaint it skips
// paintHook2.
void QelGraphicView::renderScene()
{
    qel_refptr<QelViewControl> control = getViewControl();
    if (!control)
        return;
    control->beginPaint(false);
    control->paintHook1(false);
    control->paintHook3(false);
    control->paintModel(false);
    paintUnder();
    control->paintHook4(false);
    paintOver();
}

void QelGraphicView::presentScene()
{
    if (qel_refptr<QelViewControl> control = getViewControl())
        control->endPaint(false);
}

// Only stores the kind. The sub-model is exchanged at the next getModel or getSelection call, so
// pointers obtained earlier still belong to the old kind.
void QelGraphicView::setEditKind(int kind)
{
    if (kind != m_editKind)
        m_editKind = kind;
}

void QelGraphicView::restoreOwnContext()
{
    // The first call without an own context adopts the current one, and the switch below then has
    // nothing to do.
    if (!m_ownContext)
        m_ownContext = m_context;
    setGraphicContext(m_ownContext.get());
}

// Also true when both are null, that is, before any context has been set.
bool QelGraphicView::usesOwnContext()
{
    return m_context.get() == m_ownContext.get();
}

void QelGraphicView::setTool(QelGraphicTool* tool)
{
    if (tool == m_currentTool.get())
        return;
    // Holds the new tool across the old one's deactivate, which may drop other references to it.
    // The old tool is held as well, and it is still the current tool while it deactivates; the new
    // one is already current when activate runs.
    qel_refptr<QelGraphicTool> keep(tool);
    if (qel_refptr<QelGraphicTool> old = m_currentTool)
        old->deactivate();
    m_currentTool = tool;
    if (tool)
        tool->activate();
}

void QelGraphicView::setGraphicContext(QelGraphicContext* context)
{
    if (context == m_context.get())
        return;
    // The tool deactivates while the old context is still in place and activates with the new one,
    // so whatever it set up is undone on the objects it was set up on.
    qel_refptr<QelGraphicTool> tool = m_currentTool;
    if (tool)
        tool->deactivate();
    m_context = context;
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(context));
    qelLogLine("setGraphicContext(" + toUtf8(m_name) + ", " + address + ")");
    if (tool)
        tool->activate();
}

void QelGraphicView::setOwnContext(QelGraphicContext* context)
{
    m_ownContext = context;
}

// The context caches one sub-model, identified by its kind. Kind 0 drops any cached one; another
// kind replaces a mismatch and creates the sub-model on first use. Views with different kinds that
// share a context therefore replace each other's sub-model. The result is a plain pointer owned by
// the context, and null if the context has no model.
QelGraphicModel* QelGraphicView::getModel()
{
    QelGraphicContext* context = m_context.get();
    if (!context)
        return nullptr;
    if (m_editKind == 0) {
        if (context->getSubKind() != 0 || context->getSubModel())
            context->resetSubModel(0);
        return context->getModel();
    }
    if (context->getSubKind() != m_editKind)
        context->resetSubModel(m_editKind);
    if (!context->getSubModel() && context->getModel())
        context->setSubModel(new QelSubGraphicModel(context->getModel(), m_editKind, context->getSelection()));
    return context->getSubModel();
}

QelSelectionInterface* QelGraphicView::getSelection()
{
    QelGraphicContext* context = m_context.get();
    if (!context)
        return nullptr;
    if (m_editKind == 0) {
        // Called for its side effect: it brings the cached sub-model in line with the edit kind.
        // In the branch below, the sub-selection would otherwise be null or belong to another
        // kind.
        getModel();
        return context->getSelection();
    }
    getModel();
    return context->getSubSelection();
}

QelTransform* QelGraphicView::getTransform() const
{
    return m_context ? m_context->getTransform() : nullptr;
}

QelPaintInterface* QelGraphicView::getPaintInterface() const
{
    return m_context ? m_context->getPaintInterface() : nullptr;
}

QelViewControl* QelGraphicView::getViewControl() const
{
    return m_context ? m_context->getViewControl() : nullptr;
}

void QelGraphicView::initToolChooser()
{
    // Removes the listener of an earlier call, so that setting up the chooser again does not
    // activate the tool twice for each change.
    m_events.releaseAll();
    auto* listener = new CUndoChangeEvents();
    qel_refptr<CUndoChangeEvents> hold(listener);
    listener->signalAfterChange.connect([this](ReferenceQelOB*) { activateCurrentTool(); });
    m_events.add(&m_toolIndex, listener);
    m_toolIndexSource = new CIntValueSource(&m_toolIndex, nullptr, this);
    auto* names = new CBasicEnumeration();
    m_toolNames = names;
    // The item value is the index in m_tools, the same number that m_toolIndex holds. A tool added
    // later gets no entry until this runs again.
    for (int i = 0; i < getToolCount(); ++i)
        names->addItem(i, m_tools[static_cast<size_t>(i)]->getName());
    // The listener reacts only to later changes, so the tool for the present index is activated
    // here.
    activateCurrentTool();
}

void QelGraphicView::addOverlay(QelGraphicOverlay* overlay)
{
    if (!overlay)
        return;
    // The view is set before the overlay enters the list, so whatever the loops over m_overlays
    // reach already has its view. Duplicates are not checked: an overlay added twice is called
    // twice.
    overlay->setView(this);
    m_overlays.emplace_back(overlay);
}

void QelGraphicView::addTool(QelGraphicTool* tool)
{
    if (!tool)
        return;
    tool->setView(this);
    m_tools.emplace_back(tool);
}

// Answers null for an index out of range, including the -1 that m_captureIndex holds when no
// overlay has the drag.
QelGraphicOverlay* QelGraphicView::getOverlay(int index) const
{
    if (index < 0 || index >= getOverlayCount())
        return nullptr;
    return m_overlays[static_cast<size_t>(index)].get();
}

QelGraphicTool* QelGraphicView::getToolAt(int index) const
{
    if (index < 0 || index >= getToolCount())
        return nullptr;
    return m_tools[static_cast<size_t>(index)].get();
}

// Compares by identity and gives the first match, or -1 for a tool not in the list.
// activateCurrentTool ignores that -1 if it is used as a tool index.
int QelGraphicView::indexOfTool(QelGraphicTool* tool) const
{
    for (int i = 0; i < getToolCount(); ++i) {
        if (m_tools[static_cast<size_t>(i)].get() == tool)
            return i;
    }
    return -1;
}

CBasicEnumeration* QelGraphicView::getToolNames() const
{
    return m_toolNames.get();
}

CIntValueSource* QelGraphicView::getToolIndexSource() const
{
    return m_toolIndexSource.get();
}

// ---------------------------------------------------------------------------
CQelString QelGraphicView2D::getClassName()
{
    return CQelString(u"QelGraphicView2D");
}
