// A small graphic model for the graphic editor's tests: rectangle elements
// (TestElement, with a label and parts of kind 1), help lines kept in a list,
// an optional undo document whose element rectangles are undo-watched, and a
// count of notifyChanged calls.
//
//   guitest::TestModel model;               // held by the test (qel_refptr)
//   TestElement* a = model.add(CRect(0, 0, 10, 10), "a");
//   model.labels() == "a"
//
// The view doubles write what they are asked into one shared list of lines
// (CallLog): RecordingTool ("tool.down 3,4"), RecordingOverlay (named, may
// take presses and move snapped points), RecordingViewControl (the paint
// hooks). makeContext gathers a model, a transform, a default paint interface
// and a recording view control.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "graphic-editor/GraphicModel.h"
#include "graphic-editor/GraphicView.h"
#include "graphic-editor/PaintInterface.h"
#include "graphic-editor/Selection.h"
#include "graphic-editor/Transform.h"
#include "graphic-editor/ViewControl.h"
#include "graphic-editor/tools/GraphicOverlay.h"
#include "graphic-editor/tools/GraphicTool.h"
#include "text/TextConvert.h"
#include "undo/UndoControl.h"
#include "undo/Watched.h"

namespace guitest {

// Elements are reference counted and held by the model's list. Geometry changes go through the
// watched rect, whereas label and parts are plain members that no undo document follows.
class TestElement : public ReferenceQelOB {
public:
    TestElement(const CRect& r, std::string name) : rect(r), label(std::move(name)) {}
    CWatchedValue<CRect, true> rect;
    std::string label;
    std::vector<qel_refptr<TestElement>> parts;
};

// A model kept in plain vectors. Its overrides cast each QelElement straight to TestElement
// without a check, so no other element type may be passed in. Adding, moving or removing does not
// touch changedCount; notifyChanged does.
class TestModel : public QelGraphicModel {
public:
    // Without a document, getUndoDocument returns null. The selection is installed here so that
    // makeContext can hand the model's own selection to the context.
    explicit TestModel(CUndoDocument* document = nullptr) : m_document(document)
    {
        setSelection(new QelDefaultSelectionInterface());
    }

    // A new element at the end (on top), held by the model.
    TestElement* add(const CRect& r, const std::string& label = std::string())
    {
        auto* e = new TestElement(r, label);
        elements.emplace_back(e);
        return e;
    }
    // Unlike getElement, this does not check the index, so i must be within the list.
    TestElement* at(int i) const { return elements[static_cast<size_t>(i)].get(); }
    // The labels in model order, concatenated.
    std::string labels() const
    {
        std::string out;
        for (const auto& e : elements)
            out += e->label;
        return out;
    }
    QelSelectionInterface* sel() { return getSelection(); }

    CUndoDocument* getUndoDocument() override { return m_document.get(); }
    int getElementCount() override { return static_cast<int>(elements.size()); }
    void notifyChanged() override { ++changedCount; }
    int getHelpLineCount() override { return static_cast<int>(helpLines.size()); }
    QelHelpLine getHelpLine(int i) override { return helpLines[static_cast<size_t>(i)]; }
    void moveHelpLine(int i, const QelHelpLine& line) override { helpLines[static_cast<size_t>(i)] = line; }
    void addHelpLine(const QelHelpLine& line) override { helpLines.push_back(line); }
    // Later lines move down by one index, so a caller removing several by index has to start with
    // the highest.
    void removeHelpLine(int i) override { helpLines.erase(helpLines.begin() + i); }
    // An index outside the list, -1 included, gives null instead of reading past the vector.
    QelElement* getElement(int i) override
    {
        return i >= 0 && i < getElementCount() ? elements[static_cast<size_t>(i)].get() : nullptr;
    }
    // Replaces the reference in slot i without shifting the others. The replaced element loses
    // that reference, so a caller exchanging two elements must hold both meanwhile. The index has
    // to exist already.
    void setElementAt(int i, QelElement* e) override
    {
        ++setElementAtCount;
        elements[static_cast<size_t>(i)] = static_cast<TestElement*>(e);
    }
    // Removes the first match and returns at once, since erase invalidates the iterator. An
    // element not in the list is ignored. The erased reference may be the last one, so e must not
    // be used afterwards unless it is held elsewhere.
    void removeElement(QelElement* e) override
    {
        for (auto it = elements.begin(); it != elements.end(); ++it) {
            if (it->get() == e) {
                elements.erase(it);
                return;
            }
        }
    }
    void addElement(QelElement* e) override { elements.emplace_back(static_cast<TestElement*>(e)); }
    // Moves the top-left corner to p and keeps the size: (0, 0, 10, 10) moved to (5, 7) becomes
    // (5, 7, 15, 17). The rect is written once, as a whole.
    void setElementPosition(QelElement* e, const CVector2& p, int /*flag*/) override
    {
        auto* t = static_cast<TestElement*>(e);
        CRect r = t->rect;
        t->rect = CRect(p, p + r.getSize());
    }
    CVector2 getElementPosition(QelElement* e) override { return static_cast<TestElement*>(e)->rect.get().m_min; }
    CRect getElementRect(QelElement* e) override { return static_cast<TestElement*>(e)->rect; }
    // Both corners mapped, then ordered.
    void transformElement(QelElement* e, const CMatrix& m) override
    {
        auto* t = static_cast<TestElement*>(e);
        const CRect r = t->rect;
        const CVector2 a = m.transform2(r.m_min);
        const CVector2 b = m.transform2(r.m_max);
        t->rect = CRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        transformed.push_back(m);
    }
    // Does not group anything: it keeps the latest request in grouped and returns the answer the
    // test prepared, null unless groupAnswer was set. The element list is left as it is.
    QelElement* groupElements(const QelElementList& list) override
    {
        grouped = list;
        return groupAnswer.get();
    }
    int getPartCount(QelElement* e, int kind) override
    {
        return kind == 1 ? static_cast<int>(static_cast<TestElement*>(e)->parts.size()) : 0;
    }
    // Follows getPartCount: a kind other than 1 has no parts, and a bad index gives null.
    QelElement* getPart(QelElement* e, int kind, int i) override
    {
        auto* t = static_cast<TestElement*>(e);
        return kind == 1 && i >= 0 && i < static_cast<int>(t->parts.size()) ? t->parts[static_cast<size_t>(i)].get()
                                                                             : nullptr;
    }

    std::vector<qel_refptr<TestElement>> elements;
    std::vector<QelHelpLine> helpLines;
    std::vector<CMatrix> transformed;
    QelElementList grouped;
    qel_refptr<TestElement> groupAnswer;
    int changedCount = 0;
    int setElementAtCount = 0;

private:
    // Holds a reference, so the document stays alive as long as the model.
    qel_refptr<CUndoDocument> m_document;
};

using CallLog = std::vector<std::string>;

// %g drops trailing zeros and keeps six significant digits, so 3.0 and 0.5 are logged as "3,0.5".
// Expected lines in tests must use that form.
inline std::string at(const QelToolEvent& e)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g", e.position.x, e.position.y);
    return text;
}

// The log is borrowed and must outlive the tool. Since several doubles can share one log, the
// label prefix tells their lines apart and the line order shows the call order.
class RecordingTool : public QelGraphicTool {
public:
    RecordingTool(CallLog* log, const char* name, int kind = 0) : m_log(log)
    {
        setName(fromUtf8(name));
        m_label = name;
        setEditKind(kind);
    }
    void activate() override
    {
        // The base runs first, so the activate line follows anything the base call itself causes
        // to be logged.
        QelGraphicTool::activate();
        m_log->push_back(m_label + ".activate");
    }
    void deactivate() override { m_log->push_back(m_label + ".deactivate"); }
    void mouseDown(QelToolEvent& e) override
    {
        m_log->push_back(m_label + ".down " + at(e));
        // Overwrites the flag in both directions, false included. onDown runs afterwards and can
        // therefore still change it.
        e.handled = handle;
        // An empty std::function throws when called, so the callback is tested first.
        if (onDown)
            onDown(e);
    }
    void mouseMove(QelToolEvent& e) override
    {
        m_log->push_back(m_label + ".move " + at(e));
        if (onMove)
            onMove(e);
    }
    void mouseUp(QelToolEvent& e) override { m_log->push_back(m_label + ".up " + at(e)); }
    void paintUnder() override { m_log->push_back(m_label + ".under"); }
    void paintOver() override { m_log->push_back(m_label + ".over"); }

    bool handle = false;
    std::function<void(QelToolEvent&)> onDown;
    std::function<void(QelToolEvent&)> onMove;

private:
    CallLog* m_log;
    std::string m_label;
};

class RecordingOverlay : public QelGraphicOverlay {
public:
    RecordingOverlay(CallLog* log, std::string label, bool takes = false)
        : takesPress(takes), m_log(log), m_label(std::move(label))
    {
    }
    bool mouseDown(QelToolEvent& e) override
    {
        m_log->push_back(m_label + ".down " + at(e));
        // Sets the flag but never clears it, so a press already marked as handled stays so. The
        // return value reports this overlay's own answer.
        if (takesPress)
            e.handled = true;
        return takesPress;
    }
    void mouseMove(QelToolEvent& e) override { m_log->push_back(m_label + ".move " + at(e)); }
    void mouseUp(QelToolEvent& e) override { m_log->push_back(m_label + ".up " + at(e)); }
    // Shifts the caller's point in place: (3, 4) with snapBy (1, 0) becomes (4, 4). Passing the
    // same point through several overlays adds up their shifts.
    void snapPoint(CVector2& p) override
    {
        m_log->push_back(m_label + ".snap");
        p = p + snapBy;
    }
    void paintUnder() override { m_log->push_back(m_label + ".under"); }
    void paintOver() override { m_log->push_back(m_label + ".over"); }
    // Logs the part number alone; the creator is not used, so no controls are made.
    void createGUI(CGUICreator*, int, int part) override { m_log->push_back(m_label + ".gui " + std::to_string(part)); }

    bool takesPress;
    CVector2 snapBy;

private:
    CallLog* m_log;
    std::string m_label;
};

// Each hook writes a line instead of calling the base, so the log shows the order in which the
// view runs its paint steps. These lines carry no label, and controlHook leaves no trace.
class RecordingViewControl : public QelViewControl {
public:
    explicit RecordingViewControl(CallLog* log) : m_log(log) {}
    void paintHook1(bool a) override { note("hook1", a); }
    void paintHook2(bool a) override { note("hook2", a); }
    void paintHook3(bool a) override { note("hook3", a); }
    void beginPaint(bool a) override { note("begin", a); }
    void endPaint(bool a) override { note("end", a); }
    void paintModel(bool a) override { note("model", a); }
    void paintHook4(bool a) override { note("hook4", a); }
    void controlHook(int, int) override {}

private:
    // A true argument adds a plus sign: beginPaint(true) logs "begin+", beginPaint(false) logs
    // "begin".
    void note(const char* what, bool active) { m_log->push_back(std::string(what) + (active ? "+" : "")); }
    CallLog* m_log;
};

// A context of the model with a new transform, default paint interface and
// recording view control.
inline QelGraphicContext* makeContext(QelGraphicModel* model, CallLog* log)
{
    // Returned as a raw pointer with no reference held here, so the caller has to take it over.
    auto* context = new QelGraphicContext();
    // One transform is shared by the paint interface, the view control and the context, so they
    // agree on the mapping. The local references keep the new objects alive during the wiring and
    // are dropped on return.
    qel_refptr<QelStdTransform> transform = new QelStdTransform();
    qel_refptr<QelDefaultPaintInterface> paint = new QelDefaultPaintInterface();
    paint->setTransform(transform.get());
    qel_refptr<RecordingViewControl> control = new RecordingViewControl(log);
    control->setTransform(transform.get());
    context->setModel(model);
    // The same selection object the model uses, so a change made through either is seen by both.
    context->setSelection(model->getSelection());
    context->setTransform(transform.get());
    context->setPaintInterface(paint.get());
    context->setViewControl(control.get());
    return context;
}

} // namespace guitest
