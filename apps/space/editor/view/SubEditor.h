// The base of the views the 2D editor shows: the view's data model, the
// selected objects, the mouse state with its two drags (moving the
// selection, dragging a connection from a slot), the tooltip, and the paint
// of the model, the connection arrow and the tooltip box through the view's
// game canvas. Selected objects are kept as plain pointers and only used
// through the model, which answers for objects it still holds.
#pragma once

#include <set>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "model/DataModel.h"
#include "text/QelString.h"

class CEPanel;
class CEScrollBox;
class CQelCanvas;

namespace QelEditor {

class C2DEditor;
class CGameCanvas;

// The view of the 2D editor: a model point (mx, my) lies at
// ((mx + x) zoom, (my + y) zoom) in the scroll box's view.
struct SEditorView {
    float x = 0;
    float y = 0;
    float zoom = 1.0f;
};

// A key event for sub-editors: the key code first.
struct SEditorKey {
    int32_t key = 0;
};

class CSubEditor : public ReferenceQelOB {
public:
    enum DragMode : int { dragNone = 0, dragSelection = 1, dragConnection = 2 };

    explicit CSubEditor(C2DEditor* owner);
    ~CSubEditor() override;

    virtual bool isSelected(CQelOB* object);
    virtual void select(CQelOB* object, bool add);
    virtual void clearSelection();
    virtual void createControls(CEScrollBox* scrollBox, CEPanel* toolbar) {}
    virtual void destroyControls(CEScrollBox* scrollBox, CEPanel* toolbar) {}
    virtual bool isViewer() { return false; }
    virtual CRect getDocumentRect();
    virtual void setView(CQelCanvas* canvas, const SEditorView* view);
    virtual void mouseDown(const SEditorMouseEvent* event, const SEditorView* view);
    virtual void mouseUp(const SEditorMouseEvent* event, const SEditorView* view);
    virtual void mouseMove(const SEditorMouseEvent* event, const SEditorView* view);
    virtual void keyDown(const SEditorKey* key) {}
    virtual void keyUp(const SEditorKey* key) {}

    // The game editor's property editor shows the object (null: nothing), or
    // stops showing it and what lies below it.
    void showProperties(CQelOB* object);
    void forgetObject(CQelOB* object);

    CDataModel* getModel() const { return m_model.get(); }
    CGameCanvas* getGameCanvas() const { return m_canvas.get(); }
    C2DEditor* getOwner() const { return m_owner; }
    const std::set<CQelOB*>& getSelection() const { return m_selection; }
    const CQelString& getToolTip() const { return m_tooltip; }
    bool isPressed() const { return m_pressed; }
    int getDragMode() const { return m_dragMode; }
    float getCentreX() const { return m_centreX; }
    float getCentreY() const { return m_centreY; }

protected:
    qel_refptr<CDataModel> m_model;

private:
    std::set<CQelOB*> m_selection;
    qel_refptr<CGameCanvas> m_canvas;
    C2DEditor* m_owner;
    CQelString m_tooltip;
    float m_hoverX = 0;
    float m_hoverY = 0;
    bool m_pressed = false;
    float m_viewX = 0;
    float m_viewY = 0;
    float m_zoom = 1.0f;
    SEditorMouseEvent m_press;
    SEditorMouseEvent m_last;
    int32_t m_dragMode = dragNone;
    float m_appliedX = 0;
    float m_appliedY = 0;
    float m_centreX = 0;
    float m_centreY = 0;
};

} // namespace QelEditor
