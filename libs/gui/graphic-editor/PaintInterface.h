// Drawing of the editor's standard shapes, given in model coordinates.
// QelPaintInterface is the interface; QelDefaultPaintInterface draws on a
// canvas through the view's transform. Bit 0 of flags suppresses a shape
// wherever it is tested. Colours are set on the canvas's current pen and brush
// and stay set afterwards unless a style resets them.
#pragma once

#include "containers/Array.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelCanvas;
class QelTransform;

class QelPaintInterface : public ReferenceQelOB {
public:
    QelPaintInterface();
    ~QelPaintInterface() override;
    QelPaintInterface(const QelPaintInterface&) = delete;
    QelPaintInterface& operator=(const QelPaintInterface&) = delete;

    // Alignment 0: from p; 1: ending at p; 2: standing on p.
    virtual void drawText(const CVector2& p, const CQelString& text, int alignment, int flags) = 0;
    // Styles 0 box, 1 red outline, 2 dashed cyan outline, 3 ellipse, 4 and 5
    // a red line from a to b.
    virtual void drawRect(const CVector2& a, const CVector2& b, int style, int flags) = 0;
    // Styles 0 filled, 1 red outline, 2 dashed cyan outline, 3 black outline.
    virtual void drawPolygon(const Array<CVector2>& /*points*/, int /*style*/, int /*flags*/) {}
    // Styles 0, 1, 3, 5 blue, 2 light grey, 4 green; others green (white
    // with flags bit 0).
    virtual void drawLine(const CVector2& a, const CVector2& b, int style, int flags) = 0;
    // Styles 0 white square, 1 black square, 2 red square, 3 red circle,
    // 4 horizontal arrow, 5 vertical arrow, 6 cross.
    virtual void drawHandle(const CVector2& p, int style, int flags) = 0;
    // True within 4 pixels of the handle on both axes (borders included).
    virtual bool hitHandle(const CVector2& p, const CVector2& handle, int a, int b) = 0;
    virtual bool pickHook1(const CVector2& p, int a, int b, int c, int d) = 0;
    virtual bool pickHook2(const CVector2& p, int a, int b, int c, int d) = 0;
    virtual bool pickHook3(const CVector2& p, int a, int b, int c, int d) = 0;
    virtual void paintHook1(int /*a*/, int /*b*/, int /*c*/, int /*d*/, int /*e*/, int /*f*/) {}
    virtual void paintHook2(int /*a*/, int /*b*/, int /*c*/) {}
    virtual void paintHook3(int /*a*/, int /*b*/, int /*c*/, int /*d*/) {}
    virtual void paintHook4(int /*a*/, int /*b*/, int /*c*/) {}

    void setCanvas(CQelCanvas* canvas);
    CQelCanvas* getCanvas() const { return m_canvas; }
    void setTransform(QelTransform* transform);
    QelTransform* getTransform() const { return m_transform.get(); }

protected:
    // The platform's canvas (not counted: the platform owns it); set
    // before every paint.
    CQelCanvas* m_canvas = nullptr;
    qel_refptr<QelTransform> m_transform;
};

class QelDefaultPaintInterface : public QelPaintInterface {
public:
    CQelString getClassName() override;

    void drawText(const CVector2& p, const CQelString& text, int alignment, int flags) override;
    void drawRect(const CVector2& a, const CVector2& b, int style, int flags) override;
    void drawPolygon(const Array<CVector2>& points, int style, int flags) override;
    void drawLine(const CVector2& a, const CVector2& b, int style, int flags) override;
    void drawHandle(const CVector2& p, int style, int flags) override;
    bool hitHandle(const CVector2& p, const CVector2& handle, int a, int b) override;
    bool pickHook1(const CVector2& /*p*/, int /*a*/, int /*b*/, int /*c*/, int /*d*/) override { return false; }
    bool pickHook2(const CVector2& /*p*/, int /*a*/, int /*b*/, int /*c*/, int /*d*/) override { return false; }
    bool pickHook3(const CVector2& /*p*/, int /*a*/, int /*b*/, int /*c*/, int /*d*/) override { return false; }

    // Through the transform; the point itself (and (1, 1)) without one.
    virtual CVector2 toPixel(const CVector2& p);
    virtual CVector2 toModel(const CVector2& p);
    virtual CVector2 getPixelSize();
};
