// A small graphic model for the graphic editor's tests: rectangle elements
// (TestElement, with a label and parts of kind 1), help lines kept in a list,
// an optional undo document whose element rectangles are undo-watched, and a
// count of notifyChanged calls.
//
//   guitest::TestModel model;               // held by the test (qel_refptr)
//   TestElement* a = model.add(CRect(0, 0, 10, 10), "a");
//   model.labels() == "a"
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "graphic-editor/GraphicModel.h"
#include "graphic-editor/Selection.h"
#include "undo/UndoControl.h"
#include "undo/Watched.h"

namespace guitest {

class TestElement : public ReferenceQelOB {
public:
    TestElement(const CRect& r, std::string name) : rect(r), label(std::move(name)) {}
    CWatchedValue<CRect, true> rect;
    std::string label;
    std::vector<qel_refptr<TestElement>> parts;
};

class TestModel : public QelGraphicModel {
public:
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
    void removeHelpLine(int i) override { helpLines.erase(helpLines.begin() + i); }
    QelElement* getElement(int i) override
    {
        return i >= 0 && i < getElementCount() ? elements[static_cast<size_t>(i)].get() : nullptr;
    }
    void setElementAt(int i, QelElement* e) override
    {
        ++setElementAtCount;
        elements[static_cast<size_t>(i)] = static_cast<TestElement*>(e);
    }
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
    QelElement* groupElements(const QelElementList& list) override
    {
        grouped = list;
        return groupAnswer.get();
    }
    int getPartCount(QelElement* e, int kind) override
    {
        return kind == 1 ? static_cast<int>(static_cast<TestElement*>(e)->parts.size()) : 0;
    }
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
    qel_refptr<CUndoDocument> m_document;
};

} // namespace guitest
