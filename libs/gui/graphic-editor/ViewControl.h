// The per-editor hooks the view calls in a fixed order while it paints, and
// four drawing operations in model coordinates through the control's
// transform. A derived control implements beginPaint, endPaint, paintModel
// and controlHook.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelBitmap;
class CQelCanvas;
class QelTransform;

class QelViewControl : public ReferenceQelOB {
public:
    QelViewControl();
    ~QelViewControl() override;
    QelViewControl(const QelViewControl&) = delete;
    QelViewControl& operator=(const QelViewControl&) = delete;

    virtual void paintHook1(bool /*active*/) {}
    virtual void paintHook2(bool /*active*/) {}
    virtual void paintHook3(bool /*active*/) {}
    // Begins the frame on the canvas and paints the background.
    virtual void beginPaint(bool active) = 0;
    virtual void endPaint(bool active) = 0;
    // Paints the model's content.
    virtual void paintModel(bool active) = 0;
    virtual void paintHook4(bool /*active*/) {}
    virtual void controlHook(int a, int b) = 0;
    virtual void paintCursorAt(const CVector2& /*p*/) {}
    // Rectangle with the default draw info.
    virtual void drawRect(const CVector2& a, const CVector2& b);
    virtual void drawText(const CVector2& p, const CQelString& text);
    virtual void drawLine(const CVector2& a, const CVector2& b);
    virtual void drawBitmap(const CVector2& p, CQelBitmap* bitmap);
    // The tools' status report (what, text); shown nowhere here.
    virtual void controlHook2(int /*what*/, const CQelString& /*text*/) {}

    void setCanvas(CQelCanvas* canvas);
    CQelCanvas* getCanvas() const { return m_canvas; }
    void setTransform(QelTransform* transform);
    QelTransform* getTransform() const { return m_transform.get(); }

protected:
    // Through the transform; the point itself without one.
    CVector2 toPixel(const CVector2& p);

    // The platform's canvas (not counted: the platform owns it); set
    // before every paint.
    CQelCanvas* m_canvas = nullptr;
    qel_refptr<QelTransform> m_transform;
};
