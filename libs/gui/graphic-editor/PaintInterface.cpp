/*
 * Draws the editor's shapes by mapping model points to pixels through the transform and then
 * issuing calls on the current canvas. The drawing methods share a pattern: leave without a
 * canvas, convert the points, set pen and brush, draw. A canvas must therefore be set first, while
 * the transform is optional and model and pixel coordinates coincide without it. Pen and brush are
 * shared by successive calls, so a style that makes the brush transparent or changes the pen mode
 * puts that back before returning. Hit testing needs no canvas and works in model coordinates.
 */
#include "graphic-editor/PaintInterface.h"

#include <cmath>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "font/QelFont.h"
#include "graphic-editor/Transform.h"

namespace {

const CVector3 kBlack(0.0f, 0.0f, 0.0f);
const CVector3 kWhite(1.0f, 1.0f, 1.0f);
const CVector3 kRed(1.0f, 0.0f, 0.0f);
const CVector3 kCyan(0.0f, 1.0f, 1.0f);

// A canvas without a pen is tolerated: the colour is dropped and drawing goes on. The helpers
// below treat a missing pen or brush the same way.
void penColor(CQelCanvas* canvas, const CVector3& c)
{
    if (CQelPen* pen = canvas->Pen())
        pen->setColor(c);
}

void penMode(CQelCanvas* canvas, int mode)
{
    if (CQelPen* pen = canvas->Pen())
        pen->setPenMode(mode);
}

void brushColor(CQelCanvas* canvas, const CVector3& c)
{
    if (CQelBrush* brush = canvas->Brush())
        brush->setColor(c);
}

void brushAlpha(CQelCanvas* canvas, float a)
{
    if (CQelBrush* brush = canvas->Brush())
        brush->setAlpha(a);
}

} // namespace

// ---------------------------------------------------------------------------
QelPaintInterface::QelPaintInterface() = default;
QelPaintInterface::~QelPaintInterface() = default;

void QelPaintInterface::setCanvas(CQelCanvas* canvas)
{
    m_canvas = canvas;
}

// The member is a counted pointer, so the transform stays alive as long as it is set here; the
// canvas above is held by a plain pointer and must outlive its use.
void QelPaintInterface::setTransform(QelTransform* transform)
{
    m_transform = transform;
}

// ---------------------------------------------------------------------------
CQelString QelDefaultPaintInterface::getClassName()
{
    return CQelString(u"QelDefaultPaintInterface");
}

CVector2 QelDefaultPaintInterface::toPixel(const CVector2& p)
{
    return m_transform ? m_transform->modelToPixel(p) : p;
}

CVector2 QelDefaultPaintInterface::toModel(const CVector2& p)
{
    return m_transform ? m_transform->pixelToModel(p) : p;
}

CVector2 QelDefaultPaintInterface::getPixelSize()
{
    return m_transform ? m_transform->getPixelSize() : CVector2(1.0f, 1.0f);
}

void QelDefaultPaintInterface::drawText(const CVector2& p, const CQelString& text, int alignment, int /*flags*/)
{
    CQelCanvas* canvas = m_canvas;
    if (!canvas)
        return;
    const CVector2 v = toPixel(p);
    if (CQelFont* font = canvas->Font())
        font->setColor(kBlack);
    // The offsets are in pixels because they are applied after the conversion. With alignment 1, a
    // text 40 wide and a point at pixel x 100, output starts at x 60. An unknown alignment draws
    // nothing.
    switch (alignment) {
    case 0:
        canvas->TextOutXY(v.x, v.y, text);
        break;
    case 1:
        canvas->TextOutXY(v.x - canvas->TextWidth(text), v.y, text);
        break;
    case 2:
        canvas->TextOutXY(v.x, v.y - canvas->TextHeight(), text);
        break;
    default:
        break;
    }
}

// The style is checked before anything on the canvas is touched, so a rejected call leaves pen and
// brush as they were. The range check also lets the default case stand for 4 and 5 alone.
void QelDefaultPaintInterface::drawRect(const CVector2& a, const CVector2& b, int style, int flags)
{
    CQelCanvas* canvas = m_canvas;
    if (!canvas || (flags & 1) || style < 0 || style > 5)
        return;
    const CVector2 pa = toPixel(a);
    const CVector2 pb = toPixel(b);
    switch (style) {
    case 0:
        penColor(canvas, kBlack);
        brushColor(canvas, kWhite);
        canvas->Rectangle(pa.x, pa.y, pb.x, pb.y, di_normal());
        break;
    case 1:
        penColor(canvas, kRed);
        brushAlpha(canvas, 0.0f);
        canvas->RectangleLine(pa.x, pa.y, pb.x, pb.y, di_normal());
        break;
    case 2:
        penColor(canvas, kCyan);
        // The pen mode outlives the call, so it goes back to 0 after the outline; otherwise later
        // lines would be drawn in mode 3 too.
        penMode(canvas, 3);
        brushAlpha(canvas, 0.0f);
        canvas->RectangleLine(pa.x, pa.y, pb.x, pb.y, di_normal());
        penMode(canvas, 0);
        break;
    case 3:
        penColor(canvas, kBlack);
        brushColor(canvas, kWhite);
        canvas->Ellipse(pa.x, pa.y, pb.x, pb.y, di_normal());
        break;
    default: // 4 and 5
        penColor(canvas, kRed);
        brushAlpha(canvas, 0.0f);
        canvas->Line(pa.x, pa.y, pb.x, pb.y);
        break;
    }
    // These are the styles that set the brush alpha to 0. Styles 0 and 3 set only a brush colour
    // and rely on finding the alpha at 1, so a new transparent style must be added to this test.
    if (style == 1 || style == 2 || style == 4 || style == 5)
        brushAlpha(canvas, 1.0f);
}

void QelDefaultPaintInterface::drawPolygon(const Array<CVector2>& points, int style, int flags)
{
    CQelCanvas* canvas = m_canvas;
    if (!canvas || (flags & 1) || style < 0 || style > 3)
        return;
    // The converted points go into an array of their own, sized up front, because the caller's
    // points are const and stay in model coordinates.
    Array<CVector2> pixels(points.size());
    for (int i = 0; i < points.size(); ++i)
        pixels[i] = toPixel(points[i]);
    switch (style) {
    case 0:
        penColor(canvas, kBlack);
        brushColor(canvas, kWhite);
        canvas->PolygonPaint(pixels);
        break;
    case 1:
        penColor(canvas, kRed);
        brushAlpha(canvas, 0.0f);
        canvas->PolyLine(pixels, true);
        brushAlpha(canvas, 1.0f);
        break;
    case 2:
        penColor(canvas, kCyan);
        penMode(canvas, 3);
        brushAlpha(canvas, 0.0f);
        canvas->PolyLine(pixels, true);
        penMode(canvas, 0);
        brushAlpha(canvas, 1.0f);
        break;
    default:
        penColor(canvas, kBlack);
        brushColor(canvas, kWhite);
        canvas->PolyLine(pixels, true);
        break;
    }
}

// Unlike the other shapes, a line is not suppressed by bit 0 of flags; the bit only picks the
// colour for styles outside 0 to 5. Style 6 with flags 1 gives (1, 1, 1), with flags 0 it gives
// (0, 1, 0).
void QelDefaultPaintInterface::drawLine(const CVector2& a, const CVector2& b, int style, int flags)
{
    CQelCanvas* canvas = m_canvas;
    if (!canvas)
        return;
    const float g = (flags & 1) ? 1.0f : 0.0f;
    CVector3 colour(g, 1.0f, g);
    if (style >= 0 && style <= 5) {
        if (style == 2)
            colour = CVector3(0.8f, 0.8f, 0.8f);
        else if (style == 4)
            colour = CVector3(0.0f, 1.0f, 0.0f);
        else
            colour = CVector3(0.0f, 0.0f, 1.0f);
    }
    penColor(canvas, colour);
    const CVector2 pa = toPixel(a);
    const CVector2 pb = toPixel(b);
    canvas->Line(pa.x, pa.y, pb.x, pb.y);
    // Leaves the pen black, so the line's colour does not carry over to a later caller that sets
    // none.
    penColor(canvas, kBlack);
}

// The extents are added after the conversion to pixels, so a handle keeps its size on screen at
// every zoom: 4 pixels across for styles 0 and 1, 8 for 2 to 5, 6 for the cross.
void QelDefaultPaintInterface::drawHandle(const CVector2& p, int style, int flags)
{
    CQelCanvas* canvas = m_canvas;
    if (!canvas || (flags & 1) || style < 0 || style > 6)
        return;
    const CVector2 v = toPixel(p);
    const float x = v.x;
    const float y = v.y;
    switch (style) {
    case 0:
    case 1:
        penColor(canvas, kBlack);
        brushColor(canvas, style == 0 ? kWhite : kBlack);
        canvas->Rectangle(x - 2.0f, y - 2.0f, x + 2.0f, y + 2.0f, di_normal());
        break;
    case 2:
        penColor(canvas, kRed);
        brushColor(canvas, kRed);
        canvas->Rectangle(x - 4.0f, y - 4.0f, x + 4.0f, y + 4.0f, di_normal());
        break;
    case 3:
        penColor(canvas, kBlack);
        brushColor(canvas, kRed);
        canvas->Ellipse(x - 4.0f, y - 4.0f, x + 4.0f, y + 4.0f, di_normal());
        break;
    case 4:
        penColor(canvas, kRed);
        // The shaft comes first, then two strokes of 3 pixels back from each tip. Style 5 is the
        // same figure with x and y exchanged.
        canvas->Line(x - 4.0f, y, x + 4.0f, y);
        canvas->Line(x - 4.0f, y, x - 1.0f, y + 3.0f);
        canvas->Line(x - 4.0f, y, x - 1.0f, y - 3.0f);
        canvas->Line(x + 4.0f, y, x + 1.0f, y + 3.0f);
        canvas->Line(x + 4.0f, y, x + 1.0f, y - 3.0f);
        break;
    case 5:
        penColor(canvas, kRed);
        canvas->Line(x, y - 4.0f, x, y + 4.0f);
        canvas->Line(x, y - 4.0f, x + 3.0f, y - 1.0f);
        canvas->Line(x, y - 4.0f, x - 3.0f, y - 1.0f);
        canvas->Line(x, y + 4.0f, x + 3.0f, y + 1.0f);
        canvas->Line(x, y + 4.0f, x - 3.0f, y + 1.0f);
        break;
    default: // 6
        penColor(canvas, kBlack);
        brushColor(canvas, kWhite);
        canvas->Line(x - 3.0f, y - 3.0f, x + 3.0f, y + 3.0f);
        canvas->Line(x + 3.0f, y - 3.0f, x - 3.0f, y + 3.0f);
        break;
    }
}

// Both points are in model coordinates, so the 4 pixel tolerance is scaled by the model size of a
// pixel. At zoom 2 a pixel is 0.5 units and the reach is 2 units on each axis. It equals the half
// extent of handle styles 2 to 5; the smaller squares can be hit slightly outside their outline.
bool QelDefaultPaintInterface::hitHandle(const CVector2& p, const CVector2& handle, int /*a*/, int /*b*/)
{
    const CVector2 px = getPixelSize();
    return std::fabs(p.x - handle.x) <= 4.0f * px.x && std::fabs(p.y - handle.y) <= 4.0f * px.y;
}
