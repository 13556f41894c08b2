// The controller of one graphic editor panel. A view owns its mouse tools and
// overlays (graphic-editor/tools/), routes the panel's mouse events to them in
// model coordinates (an overlay that takes a press gets the moves and the
// release), paints in a fixed order through the view control, and runs the
// editing commands on the selection, each as one undo step on the model's
// undo document that ends with the model's notifyChanged.
//
// The objects a view works with are gathered in a QelGraphicContext; a view
// can switch between contexts (a panel update switches to its own for each
// event and returns afterwards). With an edit kind other than 0 the view
// edits the parts of that kind of the selected elements through a sub-model
// cached in the context.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "graphic-editor/GraphicModel.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "undo/Watched.h"

#include <sigc++/trackable.h>

class CBasicEnumeration;
class CGUICreator;
class CIntValueSource;
class QelGraphicOverlay;
class QelGraphicTool;
class QelGraphicView;
class QelPaintInterface;
class QelSelectionRectOverlay;
class QelSubGraphicModel;
class QelTransform;
class QelViewControl;

// A mouse event. Reaching the view, position holds pixels; the view hands its
// elements a copy whose position is in model units and copies the handled
// flag back afterwards. modifiers[0] is the first modifier (the toggle
// modifier of the default tool), modifiers[2] the third (square drags).
struct QelToolEvent {
    CVector2 position;
    CVector2 pixel;
    bool modifiers[3] = {false, false, false};
    int32_t button = 0;
    bool handled = false;
};

// The common base of overlays and tools: a plain pointer to the view, set by
// the view's builders (the view holds the element, not the other way).
class QelGraphicElement : public ReferenceQelOB {
public:
    CQelString getClassName() override;

    virtual void paintUnder() {}
    virtual void paintOver() {}

    QelGraphicView* getView() const { return m_view; }
    void setView(QelGraphicView* view) { m_view = view; }

protected:
    QelGraphicView* m_view = nullptr;
};

// The objects one view works with; all held.
class QelGraphicContext : public ReferenceQelOB {
public:
    QelGraphicContext() = default;
    ~QelGraphicContext() override;
    QelGraphicContext(const QelGraphicContext&) = delete;
    QelGraphicContext& operator=(const QelGraphicContext&) = delete;

    CQelString getClassName() override;

    QelPaintInterface* getPaintInterface() const { return m_paintInterface.get(); }
    void setPaintInterface(QelPaintInterface* paint);
    QelTransform* getTransform() const { return m_transform.get(); }
    void setTransform(QelTransform* transform);
    QelGraphicModel* getModel() const { return m_model.get(); }
    void setModel(QelGraphicModel* model);
    QelSelectionInterface* getSelection() const { return m_selection.get(); }
    void setSelection(QelSelectionInterface* selection);
    QelViewControl* getViewControl() const { return m_viewControl.get(); }
    void setViewControl(QelViewControl* control);
    ReferenceQelOB* getOwner() const { return m_owner.get(); }
    void setOwner(ReferenceQelOB* owner);

    // The cached sub-model for subKind (null when none).
    QelSubGraphicModel* getSubModel() const { return m_subModel.get(); }
    QelSelectionInterface* getSubSelection() const { return m_subSelection.get(); }
    int getSubKind() const { return m_subKind; }
    // Drops the sub-model and its selection and sets the kind.
    void resetSubModel(int kind);
    // Caches a new sub-model for the current kind.
    void setSubModel(QelSubGraphicModel* model);

private:
    qel_refptr<QelPaintInterface> m_paintInterface;
    qel_refptr<QelTransform> m_transform;
    qel_refptr<QelGraphicModel> m_model;
    qel_refptr<QelSelectionInterface> m_selection;
    qel_refptr<QelViewControl> m_viewControl;
    qel_refptr<ReferenceQelOB> m_owner;
    qel_refptr<QelSubGraphicModel> m_subModel;
    qel_refptr<QelSelectionInterface> m_subSelection;
    int32_t m_subKind = 0;
};

class QelGraphicView : public ReferenceQelOB, public sigc::trackable {
public:
    QelGraphicView();
    ~QelGraphicView() override;
    QelGraphicView(const QelGraphicView&) = delete;
    QelGraphicView& operator=(const QelGraphicView&) = delete;

    CQelString getClassName() override;
    // Part 0: the "Tool" chooser; part 1: the overlays' rows (part 1);
    // part 2: the selection command rows, then the overlays' rows (part 2).
    void createGUI(CGUICreator* creator, int argument, int part) override;

    // Slot order of the view.
    // setTool(tools[toolIndex]); an index outside the tools changes nothing.
    virtual void activateCurrentTool();
    virtual void beginOperation() {}
    virtual void reactivateTool();
    virtual bool mouseDown(QelToolEvent& event);
    virtual bool mouseMove(QelToolEvent& event);
    virtual bool mouseUp(QelToolEvent& event);
    // Through every overlay, from the last to the first.
    virtual void snapPoint(CVector2& point);
    virtual void selectAll();
    virtual void deselectAll();
    virtual void inverseSelection();
    virtual void bringToFront();
    virtual void sendToBack();
    virtual void bringForward();
    virtual void sendBackward();
    virtual void groupSelection();
    virtual void ungroupSelection();
    virtual void deleteSelection();
    virtual void duplicateSelection();
    virtual void cloneSelection();
    virtual void notifyCommand1();
    virtual void notifyCommand2();
    virtual void notifyCommand3();
    virtual void transformSelection(const CMatrix& matrix);
    // About the mean of the selected elements' centres; nothing (no undo
    // step) when nothing is selected.
    virtual void rotateSelection(float degrees);
    virtual void scaleSelection(const CVector2& factors);
    virtual void notifyCommand4();
    virtual void notifyCommand5();
    virtual void paintUnder();
    virtual void paintOver();
    virtual void repaint(bool active);
    virtual void renderScene();
    virtual void presentScene();
    virtual void setEditKind(int kind);
    virtual int getEditKind() { return m_editKind; }
    virtual void restoreOwnContext();
    virtual bool usesOwnContext();
    // The last overlay that is selection handles, null when none.
    virtual QelSelectionRectOverlay* findSelectionRectOverlay();

    // Deactivates the current tool and activates the new one (nothing when
    // it is already current).
    void setTool(QelGraphicTool* tool);
    QelGraphicTool* getTool() const { return m_currentTool.get(); }
    // Nothing for the current context; otherwise the tool is deactivated,
    // the context switched (with a log line) and the tool activated.
    void setGraphicContext(QelGraphicContext* context);
    QelGraphicContext* getGraphicContext() const { return m_context.get(); }
    QelGraphicContext* getOwnContext() const { return m_ownContext.get(); }
    void setOwnContext(QelGraphicContext* context);
    // The context's model and selection, or with an edit kind the cached
    // sub-model and its selection. Null without a context.
    QelGraphicModel* getModel();
    QelSelectionInterface* getSelection();
    QelTransform* getTransform() const;
    QelPaintInterface* getPaintInterface() const;
    QelViewControl* getViewControl() const;
    // The "Tool" chooser: a watched index whose every change activates the
    // tool it names, its source and the tool names; then activates the
    // current tool.
    void initToolChooser();

    // The builders make a standard overlay or tool, give it this view,
    // append it and answer it.
    QelGraphicOverlay* addGridOverlay(bool behind);
    QelGraphicOverlay* addHelpLinesOverlay();
    QelGraphicOverlay* addLinealOverlay(bool horizontalAtTop, bool verticalAtLeft, int thickness);
    QelGraphicOverlay* addSelectionRectOverlay();
    QelGraphicTool* addHorizontalHelpLineTool(const CQelString& name);
    QelGraphicTool* addVerticalHelpLineTool(const CQelString& name);
    QelGraphicTool* addSlantedHelpLineTool(const CQelString& name);
    QelGraphicTool* addDeleteHelpLineTool(const CQelString& name);
    QelGraphicTool* addCreateTool(const CQelString& name, int kind);
    QelGraphicTool* addCreateRectTool(const CQelString& name, int kind);
    QelGraphicTool* addZoomTool(const CQelString& name);
    QelGraphicTool* addZoomOutTool(const CQelString& name);
    QelGraphicTool* addDefaultTools(const CQelString& name, int editKind);

    // Appends a made element: sets its view and holds it.
    void addOverlay(QelGraphicOverlay* overlay);
    void addTool(QelGraphicTool* tool);
    int getOverlayCount() const { return static_cast<int>(m_overlays.size()); }
    QelGraphicOverlay* getOverlay(int index) const;
    int getToolCount() const { return static_cast<int>(m_tools.size()); }
    QelGraphicTool* getToolAt(int index) const;
    int indexOfTool(QelGraphicTool* tool) const;

    int getCaptureIndex() const { return m_captureIndex; }
    bool isButtonDown() const { return m_buttonDown; }
    CQelString getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    bool getOfferDuplicate() const { return m_offerDuplicate; }
    void setOfferDuplicate(bool on) { m_offerDuplicate = on; }
    int getToolIndex() const { return m_toolIndex; }
    // A watched assignment: with the chooser set up it activates the tool.
    void setToolIndex(int index) { m_toolIndex = index; }
    CWatchedValue<int, true>& toolIndexValue() { return m_toolIndex; }
    CBasicEnumeration* getToolNames() const;
    CIntValueSource* getToolIndexSource() const;

protected:
    // The event copy the elements get: position in model units.
    QelToolEvent toolEvent(const QelToolEvent& event);
    // Hands a move or release to the overlay that took the press, else to
    // the current tool, and returns whether it was handled.
    bool forwardDrag(QelToolEvent& event, void (QelGraphicTool::*toTool)(QelToolEvent&),
                     void (QelGraphicOverlay::*toOverlay)(QelToolEvent&));
    // Runs one editing command as one undo step on the current model's
    // document, ending with notifyChanged (also when the command throws).
    template <class F>
    void runCommand(F&& command);

    int32_t m_captureIndex = -1;
    int32_t m_editKind = 0;
    std::vector<qel_refptr<QelGraphicTool>> m_tools;
    std::vector<qel_refptr<QelGraphicOverlay>> m_overlays;
    qel_refptr<QelGraphicTool> m_currentTool;
    qel_refptr<QelGraphicContext> m_context;
    qel_refptr<QelGraphicContext> m_ownContext;
    CQelString m_name;
    bool m_buttonDown = false;
    bool m_offerDuplicate = false;
    CEventRegisterUnregister m_events;
    qel_refptr<CBasicEnumeration> m_toolNames;
    qel_refptr<CIntValueSource> m_toolIndexSource;
    CWatchedValue<int, true> m_toolIndex{0};
};

class QelGraphicView2D : public QelGraphicView {
public:
    CQelString getClassName() override;
};
