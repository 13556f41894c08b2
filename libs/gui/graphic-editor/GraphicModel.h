// The 2D graphic editor's model interface. A concrete model owns its elements
// (counted objects the editor treats as opaque handles) and answers what the
// editor asks about them: count, drawing order, rectangles, positions, help
// lines and sub-parts; it also carries out the edits the view's commands and
// the mouse tools ask for. Nine operations are abstract, every other one has a
// harmless default. All geometry is in model units; px arguments are the size
// of one pixel in model units (x, y), from the view's transform.
//
// QelSelectionInterface is the selected subset, kept apart from the model
// (graphic-editor/Selection.h gives the working set). QelGraphicNullModel is
// an empty model with a very large working area. QelSubGraphicModel shows the
// parts of one kind of the elements selected in another model as elements of
// its own, numbered owner after owner.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CUndoDocument;

// An element handle: owned by the model, never looked into by the editor.
using QelElement = ReferenceQelOB;
// Lists of handles passed to and filled by the model (not counted).
using QelElementList = std::vector<QelElement*>;

// A help line: the line through point perpendicular to normal; the three
// further values are carried along unread (0, 0, 1 in lines the tools make).
struct QelHelpLine {
    CVector2 point;
    CVector2 normal;
    float extra[3] = {0.0f, 0.0f, 1.0f};
};

// The selected subset of a model's elements.
class QelSelectionInterface : public ReferenceQelOB {
public:
    CQelString getClassName() override;

    virtual int getCount() = 0;
    virtual bool isSelected(QelElement* element) = 0;
    virtual int getOrder(QelElement* element) = 0;
    // Removes an entry of the element, then enters it again when on.
    virtual void select(QelElement* element, bool on) = 0;
    virtual void clear() = 0;
    // The selected handles in the set's order; valid until the next change.
    virtual QelElement* const* begin() = 0;
    virtual QelElement* const* end() = 0;
    // select(e, true) for each element, in list order.
    virtual void selectList(const QelElementList& list);
    // select(e, !isSelected(e)) for each element, in list order.
    virtual void toggleList(const QelElementList& list);
    virtual void beginChange() {}
    virtual void endChange() {}

    // A copy of the selected handles in iteration order.
    QelElementList elements();
};

class QelGraphicModel : public ReferenceQelOB {
public:
    QelGraphicModel() = default;
    ~QelGraphicModel() override;
    QelGraphicModel(const QelGraphicModel&) = delete;
    QelGraphicModel& operator=(const QelGraphicModel&) = delete;

    CQelString getClassName() override;

    // Slot order of the model interface.
    virtual int getModelType() { return 0; }
    // The document every editing command attaches for its duration.
    virtual CUndoDocument* getUndoDocument() { return nullptr; }
    // The document area: (0, 0, 256, 256).
    virtual CRect getBounds() { return CRect(0.0f, 0.0f, 256.0f, 256.0f); }
    virtual CRect getScrollBounds() { return getBounds(); }
    virtual CVector2 getOrigin() { return CVector2(0.0f, 0.0f); }
    virtual CVector2 getSpacing() { return CVector2(64.0f, 64.0f); }
    virtual int getElementCount() = 0;
    // Called at the end of every command that changed elements, order or
    // selection.
    virtual void notifyChanged() {}
    virtual int getHelpLineCount() { return 0; }
    // Only asked for 0 <= index < getHelpLineCount().
    virtual QelHelpLine getHelpLine(int /*index*/) { return QelHelpLine(); }
    virtual void moveHelpLine(int /*index*/, const QelHelpLine& /*line*/) {}
    virtual void addHelpLine(const QelHelpLine& /*line*/) {}
    virtual void removeHelpLine(int /*index*/) {}
    // The first help line within the tolerance of p, -1 for none.
    virtual int findHelpLine(const CVector2& p, float tolerance);
    virtual QelElement* cloneElement(QelElement* /*element*/) { return nullptr; }
    virtual QelElement* duplicateElement(QelElement* /*element*/) { return nullptr; }
    // Index 0 is drawn first; later elements lie on top.
    virtual QelElement* getElement(int index) = 0;
    virtual QelElement* getElementOwner(int /*index*/) { return nullptr; }
    virtual int checkIndex(int /*index*/) { return 0; }
    virtual void setElementAt(int index, QelElement* element) = 0;
    // Linear search over getElement, -1 when absent.
    virtual int indexOfElement(QelElement* element);
    virtual void removeElement(QelElement* element) = 0;
    virtual void addElement(QelElement* element) = 0;
    // Appends what lies under p, topmost first: with a null element every
    // element from the last down; with an element and kind 0 the element;
    // with a kind its parts from the last down.
    virtual void hitTest(QelElement* element, int kind, const CVector2& p, QelElementList& out, int reserved,
                         const CVector2& px);
    // The same traversal, collecting what touches r (borders included).
    virtual void collectInRect(QelElement* element, int kind, const CRect& r, const CMatrix& matrix,
                               QelElementList& out);
    virtual void setElementPosition(QelElement* element, const CVector2& position, int flag) = 0;
    virtual CVector2 getElementPosition(QelElement* element) = 0;
    virtual CRect getElementRect(QelElement* element) = 0;
    virtual CVector2 getElementCenter(QelElement* element);
    virtual void setPivot(QelElement* /*element*/, const CVector2& /*pivot*/) {}
    // The group made of the elements, null when grouping is not offered.
    virtual QelElement* groupElements(const QelElementList& /*elements*/) { return nullptr; }
    virtual void ungroupElement(QelElement* /*element*/, QelElementList& /*out*/) {}
    // True when the diagonal of the element's rectangle is under 0.00001.
    virtual bool isDegenerate(QelElement* element);
    virtual void setElementRect(QelElement* /*element*/, const CRect& /*rect*/) {}
    // The element's rectangle, widened by 4 pixels on an axis where it is
    // narrower than 0.001.
    virtual CRect getHitRect(QelElement* element, const CVector2& px);
    virtual void transformElement(QelElement* element, const CMatrix& matrix) = 0;
    // transformElement with a translation by delta.
    virtual void translateElement(QelElement* element, const CVector2& delta);
    virtual void elementHook(QelElement* /*element*/, int /*value*/) {}
    virtual CVector3 getElementPosition3D(QelElement* /*element*/) { return CVector3(); }
    virtual CBox getElementBox(QelElement* /*element*/) { return CBox(CVector3(), CVector3()); }
    virtual void elementHook2(QelElement* /*element*/, int /*a*/, float /*b*/, float /*c*/, float /*d*/,
                              float /*e*/)
    {
    }
    // Ascending traversal with 3D boxes and an open overlap test.
    virtual void collectInBox(QelElement* element, int kind, const CBox& box, QelElementList& out);
    virtual QelElement* createElement(int /*kind*/) { return nullptr; }
    virtual int getPartCount(QelElement* /*element*/, int /*kind*/) { return 0; }
    virtual QelElement* getPart(QelElement* /*element*/, int /*kind*/, int /*index*/) { return nullptr; }
    virtual void setPart(QelElement* /*element*/, int /*kind*/, int /*index*/, QelElement* /*part*/) {}
    virtual int indexOfPart(QelElement* element, int kind, QelElement* part);
    virtual void partOperation1(QelElement* /*element*/, int /*kind*/, QelElement* /*part*/) {}
    virtual void removePart(QelElement* /*element*/, int /*kind*/, QelElement* /*part*/) {}
    virtual int partOperation2(QelElement* /*element*/, int /*kind*/, int /*value*/) { return 0; }
    virtual int partOperation3(QelElement* /*element*/) { return 0; }

    // Counted replace.
    void setSelection(QelSelectionInterface* selection) { m_selection = selection; }
    QelSelectionInterface* getSelection() const { return m_selection.get(); }

private:
    qel_refptr<QelSelectionInterface> m_selection;
};

// An empty model over (0, 0, 16384, 16384), scrolling over +-16384.
class QelGraphicNullModel : public QelGraphicModel {
public:
    CQelString getClassName() override;

    CRect getBounds() override { return CRect(0.0f, 0.0f, 16384.0f, 16384.0f); }
    CRect getScrollBounds() override { return CRect(-16384.0f, -16384.0f, 16384.0f, 16384.0f); }
    int getElementCount() override { return 0; }
    QelElement* getElement(int /*index*/) override { return nullptr; }
    void setElementAt(int /*index*/, QelElement* /*element*/) override {}
    void removeElement(QelElement* /*element*/) override {}
    void addElement(QelElement* /*element*/) override {}
    void setElementPosition(QelElement* /*element*/, const CVector2& /*position*/, int /*flag*/) override {}
    CVector2 getElementPosition(QelElement* /*element*/) override { return CVector2(); }
    CRect getElementRect(QelElement* /*element*/) override { return CRect(); }
    void transformElement(QelElement* /*element*/, const CMatrix& /*matrix*/) override {}
};

// The parts of one kind of the elements selected in a parent model when the
// sub-model was made, numbered owner after owner. Holds its owners, so a
// handle stays valid while the sub-model lives. Has its own empty selection.
class QelSubGraphicModel : public QelGraphicModel {
public:
    QelSubGraphicModel(QelGraphicModel* parent, int kind, QelSelectionInterface* parentSelection);
    ~QelSubGraphicModel() override;

    int getOwnerCount() const { return static_cast<int>(m_owners.size()); }
    QelElement* getOwner(int index) const;
    int getKind() const { return m_kind; }
    QelGraphicModel* getParentModel() const { return m_parent.get(); }

    CRect getBounds() override;
    CRect getScrollBounds() override;
    CVector2 getOrigin() override;
    int getElementCount() override;
    int getHelpLineCount() override;
    QelHelpLine getHelpLine(int index) override;
    void moveHelpLine(int index, const QelHelpLine& line) override;
    void addHelpLine(const QelHelpLine& line) override;
    void removeHelpLine(int index) override;
    QelElement* getElement(int index) override;
    QelElement* getElementOwner(int index) override;
    int checkIndex(int index) override;
    void setElementAt(int index, QelElement* element) override;
    int indexOfElement(QelElement* element) override;
    void removeElement(QelElement* element) override;
    void addElement(QelElement* /*element*/) override {}
    void hitTest(QelElement* element, int kind, const CVector2& p, QelElementList& out, int reserved,
                 const CVector2& px) override;
    void collectInRect(QelElement* element, int kind, const CRect& r, const CMatrix& matrix,
                       QelElementList& out) override;
    void setElementPosition(QelElement* element, const CVector2& position, int flag) override;
    CVector2 getElementPosition(QelElement* element) override;
    CRect getElementRect(QelElement* element) override;
    bool isDegenerate(QelElement* element) override;
    void setElementRect(QelElement* element, const CRect& rect) override;
    CRect getHitRect(QelElement* element, const CVector2& px) override;
    void transformElement(QelElement* element, const CMatrix& matrix) override;
    void elementHook(QelElement* element, int value) override;
    CVector3 getElementPosition3D(QelElement* element) override;
    CBox getElementBox(QelElement* element) override;
    void elementHook2(QelElement* /*element*/, int /*a*/, float /*b*/, float /*c*/, float /*d*/,
                      float /*e*/) override
    {
    }
    void collectInBox(QelElement* /*element*/, int /*kind*/, const CBox& /*box*/, QelElementList& /*out*/) override
    {
    }
    QelElement* createElement(int /*kind*/) override { return nullptr; }
    int getPartCount(QelElement* element, int kind) override;
    QelElement* getPart(QelElement* element, int kind, int index) override;
    void setPart(QelElement* element, int kind, int index, QelElement* part) override;
    int indexOfPart(QelElement* element, int kind, QelElement* part) override;
    void partOperation1(QelElement* element, int kind, QelElement* part) override;
    void removePart(QelElement* element, int kind, QelElement* part) override;
    int partOperation2(QelElement* element, int kind, int value) override;
    int partOperation3(QelElement* element) override;

private:
    // The owner whose range holds index, with the range's base; null outside.
    QelElement* ownerOf(int index, int& base);

    std::vector<qel_refptr<QelElement>> m_owners;
    int32_t m_kind;
    qel_refptr<QelGraphicModel> m_parent;
};
