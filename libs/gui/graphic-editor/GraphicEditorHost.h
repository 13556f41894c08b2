// The host of graphic editors in the toolkit: the window that shows a
// CGraphicEditorDesc (an "Editor" row) and the element createEngineGUIElement
// makes for such a row.
//
// The window takes the view entered in the view registry under the row's
// name; when none is entered yet it makes a QelGraphicView2D, fills it with
// the builder installed for the name (setGraphicViewBuilder), else with the
// standard set (selection handles and the default tools), sets up the tool
// chooser and enters it. It is the transform's scroll host (set before the
// model is attached), sets up the transform from the row (zoom, offset,
// keepAspect, minZoom, maxZoom), makes the panel update with
// QelDefaultPanelUpdate::create and hands the view control its canvas before
// every paint. Toolkit events reach the update's hooks: the left button is
// the left hook, the right button the second, the middle button the third;
// positions are pixels of the window; a size change is onResize; being shown
// the first time is onAttach.
//
// The view registry gives up its views when the platform object goes (its
// canvas and GL context with it): this file installs that with the
// platform's shutdown hooks.
//
// Property panels of an object: buildObjectPanel describes the object with a
// generator that carries the edited document's undo document, so editors in
// the panel (the curve editor) run their edits as undo steps there.
#pragma once

#include <functional>

#include "core/RefPtr.h"
#include "engine-gui/EngineGUI.h"
#include "graphic-editor/Transform.h"
#include "window/Window.h"

class CGraphicEditorDesc;
class CGroupDesc;
class CQelOB;
class CUndoDocument;
class QelDefaultPanelUpdate;
class QelGraphicView;

// Fills a new view entered under a name (tools, overlays); the host then
// sets up the tool chooser.
using QelGraphicViewBuilder = std::function<void(QelGraphicView* view)>;
// Installs the builder for views made under the name; an empty function
// removes it.
void setGraphicViewBuilder(const CQelString& name, QelGraphicViewBuilder builder);
// The registry's view under the name; made, filled and entered when there is
// none.
QelGraphicView* findOrCreateGraphicView(const CQelString& name);

class CEGraphicEditorWindow : public CEBaseWindow {
public:
    CEGraphicEditorWindow(CEDesktop* desktop, CEBaseWindow* parent, CGraphicEditorDesc* description);
    ~CEGraphicEditorWindow() override;

    // Hands the view control and the paint interface the canvas, then the
    // update's onPaint inside the window's rectangle.
    void paint() override;
    void setBounds(const CIntRect& rect) override;
    void setVisible(bool visible) override;
    void onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;
    void onMouseMove(int x, int y, int button) override;
    void onKeyDown(int key, int modifiers) override;
    void onKeyUp(int key, int modifiers) override;

    CGraphicEditorDesc* getDescription() const { return m_description.get(); }
    QelGraphicView* getView() const { return m_view.get(); }
    QelDefaultPanelUpdate* getPanelUpdate() const { return m_update.get(); }
    QelStdTransform* getTransform() const { return m_transform.get(); }
    // The modifier flags the next mouse events carry (first, second, third):
    // control, alt and shift of the last key event, or set by hand.
    void setModifiers(bool first, bool second, bool third);
    // The last scroll bar report: which (0, 1) → position, page, range.
    void getScrollBar(int which, int& position, int& page, int& range) const;
    // Passes a scroll-bar movement to the update.
    void scrollTo(int which, float delta, float position);

private:
    class ScrollHost;
    void attachOnce();
    void sendButton(bool down, int x, int y, int button);

    qel_refptr<CGraphicEditorDesc> m_description;
    qel_refptr<QelGraphicView> m_view;
    qel_refptr<QelStdTransform> m_transform;
    qel_refptr<QelDefaultPanelUpdate> m_update;
    qel_refptr<ScrollHost> m_scrollHost;
    bool m_attached = false;
    bool m_modifiers[3] = {false, false, false};
    int m_bars[2][3] = {{0, 0, 1}, {0, 0, 1}};
};

// The element of an "Editor" row: a graphic editor window a few rows high.
class CEngineGUIGraphicEditor : public CEngineGUIElement {
public:
    static constexpr int kEditorHeight = 200;

    CEngineGUIGraphicEditor(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CGraphicEditorDesc* description);
    ~CEngineGUIGraphicEditor() override;

    int getRowHeight() override { return kEditorHeight; }
    CEGraphicEditorWindow* getEditorWindow() const;
};

// A builder for the property panel of the object inside the parent window:
// a root group described by the object's createGUI (flags 0) through a
// generator carrying the undo document, built at once.
qel_refptr<CEngineGUIBuilder> buildObjectPanel(CEBaseWindow* parentWindow, CQelOB* object,
                                               CUndoDocument* undoDocument);
