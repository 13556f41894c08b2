#include "graphic-editor/ViewControl.h"

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "graphic-editor/Transform.h"

QelViewControl::QelViewControl() = default;
QelViewControl::~QelViewControl() = default;

void QelViewControl::setCanvas(CQelCanvas* canvas)
{
    m_canvas = canvas;
}

void QelViewControl::setTransform(QelTransform* transform)
{
    m_transform = transform;
}

CVector2 QelViewControl::toPixel(const CVector2& p)
{
    return m_transform ? m_transform->modelToPixel(p) : p;
}

void QelViewControl::drawRect(const CVector2& a, const CVector2& b)
{
    if (!m_canvas)
        return;
    const CVector2 pa = toPixel(a);
    const CVector2 pb = toPixel(b);
    m_canvas->Rectangle(pa.x, pa.y, pb.x, pb.y, di_normal());
}

void QelViewControl::drawText(const CVector2& p, const CQelString& text)
{
    if (!m_canvas)
        return;
    const CVector2 v = toPixel(p);
    m_canvas->TextOutXY(v.x, v.y, text);
}

void QelViewControl::drawLine(const CVector2& a, const CVector2& b)
{
    if (!m_canvas)
        return;
    const CVector2 pa = toPixel(a);
    const CVector2 pb = toPixel(b);
    m_canvas->Line(pa.x, pa.y, pb.x, pb.y);
}

void QelViewControl::drawBitmap(const CVector2& p, CQelBitmap* bitmap)
{
    if (!m_canvas || !bitmap)
        return;
    const CVector2 v = toPixel(p);
    m_canvas->Draw(v.x, v.y, bitmap, di_normal());
}
