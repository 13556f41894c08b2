/*
 * Draws the class graph's primitives on the canvas. Callers pass model coordinates; fillRect,
 * drawLine and drawText map them and set the shared pen, brush or font before drawing, so no call
 * relies on colours left by an earlier one. Arrows and icon buttons are composed from these three
 * and must not map coordinates themselves.
 */
#include "model/GameCanvas.h"

#include <cmath>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "font/QelFont.h"

namespace QelEditor {

namespace {

const CVector3 kBlack(0, 0, 0);
const CVector3 kWhite(1, 1, 1);

} // namespace

void CGameCanvas::fillRect(const CRect& rect, const CVector3& pen, const CVector3& brush, float penWidth)
{
    if (!m_canvas || !m_canvas->Pen() || !m_canvas->Brush())
        return;
    m_canvas->Pen()->setColor(pen);
    // The width is passed on unscaled, so outlines do not thicken with the zoom as the rectangle
    // grows.
    m_canvas->Pen()->setWidth(penWidth);
    m_canvas->Brush()->setColor(brush);
    m_canvas->Rectangle(mapRect(rect), di_normal());
}

void CGameCanvas::drawLine(const CVector2& from, const CVector2& to, const CVector3& colour, float width)
{
    if (!m_canvas || !m_canvas->Pen())
        return;
    m_canvas->Pen()->setColor(colour);
    m_canvas->Pen()->setWidth(width);
    m_canvas->Line(mapPoint(from), mapPoint(to));
}

void CGameCanvas::drawArrow(const CVector2& from, const CVector2& to, const CVector3& colour, float width)
{
    drawLine(from, to, colour, width);
    float dx = to.x - from.x;
    float dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Guards the division when both points coincide; the head strokes then shrink to almost
    // nothing.
    if (length >= 0.00001f) {
        dx /= length;
        dy /= length;
    }
    // Both strokes run back from the start at 45 degrees to the line. For a line from (0, 0) to
    // (100, 0) the direction is (1, 0) and they end at (-10, 10) and (-10, -10), so the tip points
    // towards the end point.
    drawLine(from, CVector2(from.x + 10 * (-dx - dy), from.y + 10 * (dx - dy)), colour, width);
    drawLine(from, CVector2(from.x + 10 * (-dx + dy), from.y + 10 * (-dx - dy)), colour, width);
}

void CGameCanvas::drawText(const CRect& rect, const CQelString& text, float size, const CVector3& colour)
{
    if (!m_canvas || !m_canvas->Font())
        return;
    m_canvas->Font()->setColor(colour);
    // Must precede the measuring below: text widths and the mapped rectangle are then both in
    // canvas units.
    m_canvas->Font()->setSize(size * m_zoom);
    const CRect mapped = mapRect(rect);
    const float available = mapped.getWidth();
    if (m_canvas->TextWidth(text) <= available) {
        m_canvas->TextOutXY(mapped.m_min.x, mapped.m_min.y, text);
        return;
    }
    static const CQelString kEllipsis(u"...");
    const float ellipsis = m_canvas->TextWidth(kEllipsis);
    if (available - ellipsis < 0)
        return;
    // Room for the dots is set aside first: with 100 available and dots 12 wide, the text is cut
    // at 88.
    int count = m_canvas->XPosToCurser(text, available - ellipsis);
    // A glyph source may answer a position past the text's end.
    if (count > text.length())
        count = text.length();
    if (count < 0)
        count = 0;
    // Drawn in two runs, so a cut text costs no new string.
    if (count > 0)
        m_canvas->textOutChars(mapped.m_min.x, mapped.m_min.y, text.c_str(), count);
    // The dots follow the measured width of the drawn characters, or start at the left edge when
    // none fit.
    const float after = count > 0 ? m_canvas->TextWidth(text, count) : 0.0f;
    m_canvas->TextOutXY(mapped.m_min.x + after, mapped.m_min.y, kEllipsis);
}

void CGameCanvas::drawIconButton(const CRect& rect, int icon)
{
    fillRect(rect, kBlack, kWhite, 1);
    const float x0 = rect.m_min.x, y0 = rect.m_min.y, x1 = rect.m_max.x, y1 = rect.m_max.y;
    const float w = x1 - x0, h = y1 - y0;
    const float xm = x0 + w / 2, ym = y0 + h / 2;
    auto line = [&](float ax, float ay, float bx, float by) { drawLine(CVector2(ax, ay), CVector2(bx, by), kBlack, 1); };
    // The inset keeps the text icons off the frame, and drawText cuts them to this smaller width.
    const CRect inner(x0 + 1, y0 + 1, x1 - 1, y1 - 1);
    switch (icon) {
    case iconLargeCross:
        line(x0, y0, x1, y1);
        line(x1, y0, x0, y1);
        break;
    case iconChevronDown:
        line(x0, y0, xm, y1);
        line(xm, y1, x1, y0);
        break;
    case iconChevronUp:
        line(x0, y1, xm, y0);
        line(xm, y0, x1, y1);
        break;
    case iconArrowRight:
        line(x0, y0, x1, ym);
        line(x1, ym, x0, y1);
        break;
    case iconSmallCross:
        // The small cross and the plus span the middle half: on a button 16 wide at x 0 they run
        // from 4 to 12.
        line(x0 + w / 4, y0 + h / 4, x0 + 3 * w / 4, y0 + 3 * h / 4);
        line(x0 + 3 * w / 4, y0 + h / 4, x0 + w / 4, y0 + 3 * h / 4);
        break;
    case iconPlus:
        line(x0 + w / 4, ym, x0 + 3 * w / 4, ym);
        line(xm, y0 + h / 4, xm, y0 + 3 * h / 4);
        break;
    case iconToInstanced: {
        static const CQelString text(u"->I");
        drawText(inner, text, 8, kBlack);
        break;
    }
    case iconToStatic: {
        static const CQelString text(u"->S");
        drawText(inner, text, 8, kBlack);
        break;
    }
    case iconToNone: {
        static const CQelString text(u"->N");
        drawText(inner, text, 8, kBlack);
        break;
    }
    // An unlisted icon number, such as 4, leaves just the framed white button.
    default:
        break;
    }
}

} // namespace QelEditor
