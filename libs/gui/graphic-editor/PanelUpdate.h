// The hooks through which the panel that shows a graphic view reports its
// events. QelDefaultPanelUpdate switches the view to its own context for each
// event and turns the events into view calls; a left press and its drag form
// one undo step on the model's undo document.
#pragma once

#include <sigc++/signal.h>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"

class CQelCanvas;
class CUndoDocument;
class QelGraphicContext;
class QelGraphicModel;
class QelGraphicView;
class QelPaintInterface;
class QelSelectionInterface;
class QelTransform;
class QelViewControl;
struct QelToolEvent;

class QelPanelUpdate : public ReferenceQelOB {
public:
    virtual void onAttach() {}
    virtual void onPaint(CQelCanvas* /*canvas*/) {}
    virtual void onResize(const CIVector2& /*size*/) {}
    virtual void onScrollX(float /*delta*/, float /*position*/) {}
    virtual void onScrollY(float /*delta*/, float /*position*/) {}
    virtual void panelHook1(int /*value*/) {}
    virtual void onNotify1(int /*value*/) {}
    virtual void onNotify2(int /*value*/) {}
    virtual void panelHook2(int /*value*/) {}
    virtual void panelHook3(int /*value*/) {}
    virtual void OnLeftDown(QelToolEvent& /*event*/) {}
    virtual void OnLeftUp(QelToolEvent& /*event*/) {}
    virtual void OnSecondDown(QelToolEvent& /*event*/) {}
    virtual void OnSecondUp(QelToolEvent& /*event*/) {}
    virtual void OnMouseMove(QelToolEvent& /*event*/) {}
    virtual void OnThirdDown(QelToolEvent& /*event*/) {}
    virtual void OnThirdUp(QelToolEvent& /*event*/) {}
};

class QelDefaultPanelUpdate : public QelPanelUpdate {
public:
    // A new update over the view: the given transform or a new
    // QelStdTransform (handed to the view control), the given paint
    // interface or a new QelDefaultPaintInterface on the transform, a new
    // context of them all with the owner; then the transform attaches the
    // model.
    static QelDefaultPanelUpdate* create(QelGraphicView* view, QelViewControl* control, QelGraphicModel* model,
                                         QelPaintInterface* paint, QelTransform* transform, ReferenceQelOB* owner);

    QelDefaultPanelUpdate() = default;
    ~QelDefaultPanelUpdate() override;
    QelDefaultPanelUpdate(const QelDefaultPanelUpdate&) = delete;
    QelDefaultPanelUpdate& operator=(const QelDefaultPanelUpdate&) = delete;

    void onAttach() override;
    void onPaint(CQelCanvas* canvas) override;
    void onResize(const CIVector2& size) override;
    void onScrollX(float delta, float position) override;
    void onScrollY(float delta, float position) override;
    void onNotify1(int value) override;
    void onNotify2(int value) override;
    // Refused, with a log line, when the model has no undo document.
    void OnLeftDown(QelToolEvent& event) override;
    void OnLeftUp(QelToolEvent& event) override;
    void OnSecondDown(QelToolEvent& event) override;
    void OnSecondUp(QelToolEvent& event) override;
    void OnMouseMove(QelToolEvent& event) override;
    void OnThirdDown(QelToolEvent& event) override;
    void OnThirdUp(QelToolEvent& event) override;

    QelGraphicView* getView() const { return m_view.get(); }
    QelTransform* getTransform() const { return m_transform.get(); }
    QelPaintInterface* getPaintInterface() const { return m_paintInterface.get(); }
    QelViewControl* getViewControl() const { return m_viewControl.get(); }
    QelGraphicModel* getModel() const { return m_model.get(); }
    QelSelectionInterface* getSelection() const { return m_selection.get(); }
    QelGraphicContext* getContext() const { return m_context.get(); }
    bool isLeftPressed() const { return m_leftPressed; }

    // Emitted by every notification (attach, resize, button events, notices).
    sigc::signal<void> changed;

private:
    void switchContext();
    void notify();
    // A press opens a snapshot on the model's document (the left button
    // needs one) and closes it at once when the view handled the press.
    void buttonDown(QelToolEvent& event, bool& pressed, CUndoDocument*& document, bool needDocument);
    void buttonUp(QelToolEvent& event, bool& pressed, CUndoDocument*& document);

    qel_refptr<QelGraphicView> m_view;
    qel_refptr<QelTransform> m_transform;
    qel_refptr<QelPaintInterface> m_paintInterface;
    qel_refptr<QelViewControl> m_viewControl;
    qel_refptr<QelGraphicModel> m_model;
    qel_refptr<QelSelectionInterface> m_selection;
    qel_refptr<QelGraphicContext> m_context;
    CUndoDocument* m_undoDocument = nullptr; // attached during a left press
    CUndoDocument* m_secondDocument = nullptr;
    CUndoDocument* m_thirdDocument = nullptr;
    bool m_leftPressed = false;
    bool m_thirdPressed = false;
    bool m_secondPressed = false;
};
