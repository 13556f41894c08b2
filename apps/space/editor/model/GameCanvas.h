// The drawing context of the editor's models: model coordinates mapped to
// the canvas by an offset and a zoom (a model point (x, y) lands at
// (zoom (x + offset x), zoom (y + offset y))), the visible model rectangle
// the models cull against, and the boxes, lines, arrows, cut texts and icon
// buttons of the class graph. Colours are RGB floats.
#pragma once

#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelCanvas;

namespace QelEditor {

class CGameCanvas : public ReferenceADR {
public:
    // The icons of drawIconButton.
    enum Icon : int {
        iconLargeCross = 0,
        iconChevronDown = 1,
        iconChevronUp = 2,
        iconArrowRight = 3,
        iconSmallCross = 5,
        iconPlus = 6,
        iconToInstanced = 7,
        iconToStatic = 8,
        iconToNone = 9,
    };

    void setCanvas(CQelCanvas* canvas) { m_canvas = canvas; }
    CQelCanvas* getCanvas() const { return m_canvas; }
    void setOffset(float x, float y)
    {
        m_offsetX = x;
        m_offsetY = y;
    }
    float getOffsetX() const { return m_offsetX; }
    float getOffsetY() const { return m_offsetY; }
    void setZoom(float zoom) { m_zoom = zoom; }
    float getZoom() const { return m_zoom; }
    void setVisibleRect(const CRect& rect) { m_visible = rect; }
    const CRect& getVisibleRect() const { return m_visible; }
    // The rectangle meets the visible rectangle (edges included).
    bool isVisible(const CRect& rect) const
    {
        return !(m_visible.m_min.x > rect.m_max.x || m_visible.m_min.y > rect.m_max.y ||
                 rect.m_min.x > m_visible.m_max.x || rect.m_min.y > m_visible.m_max.y);
    }

    CVector2 mapPoint(const CVector2& p) const
    {
        return CVector2(m_zoom * (p.x + m_offsetX), m_zoom * (p.y + m_offsetY));
    }
    CRect mapRect(const CRect& r) const { return CRect(mapPoint(r.m_min), mapPoint(r.m_max)); }

    // Without a canvas every drawing call does nothing.
    void fillRect(const CRect& rect, const CVector3& pen, const CVector3& brush, float penWidth);
    void drawLine(const CVector2& from, const CVector2& to, const CVector3& colour, float width);
    // The line and two strokes of the head at the start point.
    void drawArrow(const CVector2& from, const CVector2& to, const CVector3& colour, float width);
    // The text at the rectangle's top left, font size size x zoom; a text
    // wider than the rectangle is cut and ends in "...", and nothing is drawn
    // when not even "..." fits.
    void drawText(const CRect& rect, const CQelString& text, float size, const CVector3& colour);
    void drawIconButton(const CRect& rect, int icon);

private:
    float m_offsetX = 0;
    float m_offsetY = 0;
    float m_zoom = 1.0f;
    CQelCanvas* m_canvas = nullptr;
    CRect m_visible = CRect(0, 0, 0, 0);
};

} // namespace QelEditor
