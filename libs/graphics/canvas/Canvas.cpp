/*
 * Builds the shared canvas operations on a few virtual calls that a back end supplies. Matrix
 * operations edit the selected stack and then pass its top on through updateMatrix. Debug shapes
 * break down into debug_Line calls, and text goes to the font's glyph source once the font is
 * prepared. Pushing and popping windows only maintains a stack of rectangles, which getSpanWindow
 * later folds into one origin and one visible area. The free functions at the top decode texture
 * combiner modes and argument codes.
 */
#include "canvas/Canvas.h"

#include <cmath>

#include "bitmap/QelBitmap.h"
#include "canvas/PenBrush.h"
#include "core/Log.h"
#include "font/QelFont.h"
#include "vertex/VertexDescription.h"

int getCombinerArg(int mode)
{
    // Replace (0) takes one argument and interpolate (4) takes three; the other modes combine two.
    static const int args[8] = {1, 2, 2, 2, 3, 2, 2, 2};
    return (mode >= 0 && mode < 8) ? args[mode] : 0;
}

bool isValidCombinerCode(int code) { return code < 16; }

int combinerCodeTextureUnit(int code, int stageUnit)
{
    // The cases list one source under its four operands, 8 apart: code 19 is 3 + 8 x 2, the alpha
    // of texture unit 2. Source 1 (unit 0) and the sources that are no texture (5 to 7) all reach
    // the default and give 0, so a result of 0 does not prove that a texture is read.
    switch (code) {
    case 0: case 8: case 16: case 24: return stageUnit;
    case 2: case 10: case 18: case 26: return 1;
    case 3: case 11: case 19: case 27: return 2;
    case 4: case 12: case 20: case 28: return 3;
    default: return 0;
    }
}

// Adding 16 moves the operand on by two and keeps the source, which turns colour into alpha: 3
// pairs with 19, and 11 (one minus colour) with 27 (one minus alpha).
bool combinerCodesAreAlphaPair(int first, int second) { return second == first + 16; }

// ---------------------------------------------------------------------------

CQelCanvas::CQelCanvas() : m_logging(new CBaseLogging())
{
    // The font receives a canvas that is still under construction: the back end's part does not
    // exist yet, and Pen() and Brush() give null until createPenAndBrush has run.
    m_font = new CQelFont(this);
}

CQelCanvas::~CQelCanvas()
{
    // Pen, brush and font are owned through raw pointers; a pen or brush that was never created is
    // null, which delete accepts. The counted members release themselves afterwards.
    delete m_pen;
    delete m_brush;
    delete m_font;
}

void CQelCanvas::createPenAndBrush()
{
    // The null checks make a repeated call harmless: an existing pen or brush is kept, not leaked.
    if (!m_pen)
        m_pen = new CQelPen(this);
    if (!m_brush)
        m_brush = new CQelBrush(this);
}

CRect CQelCanvas::getRect() { return CRect(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight())); }

CIntRect CQelCanvas::getIntRect() { return CIntRect(0, 0, getWidth(), getHeight()); }

// A box one layer deep (z from 0 to 1), so that its volume is the canvas area and not zero.
CIntBox CQelCanvas::getIntBox() { return CIntBox(0, 0, 0, getWidth(), getHeight(), 1); }

CVector2 CQelCanvas::pixelToCanvas(const CVector2& p)
{
    return CVector2(p.x / static_cast<float>(m_pixelSize.x) * static_cast<float>(getWidth()),
                    p.y / static_cast<float>(m_pixelSize.y) * static_cast<float>(getHeight()));
}

namespace {

// pixel x value / logical, rounded half away from zero, back to logical; a
// size of zero leaves the value as it is.
float snapAxis(float v, int pixels, int logical)
{
    if (pixels == 0 || logical == 0)
        return v;
    // With 1920 pixels over 960 logical units, 10.3 becomes pixel 20.6, rounds to 21 and returns
    // as 10.5. Snapping 10.5 again gives 10.5, so callers may snap twice.
    const double n = std::round(static_cast<double>(pixels) * v / logical);
    return static_cast<float>(n / pixels * logical);
}

} // namespace

float CQelCanvas::snapX(float x) { return m_snap ? snapAxis(x, m_pixelSize.x, getWidth()) : x; }

float CQelCanvas::snapY(float y) { return m_snap ? snapAxis(y, m_pixelSize.y, getHeight()) : y; }

// --- matrices

MatrixStack& CQelCanvas::stackOf(int mode)
{
    if (mode == 1)
        return m_projectionStack;
    if (mode >= 2 && mode <= 5)
        return m_textureStacks[mode - 2];
    return m_modelViewStack;
}

void CQelCanvas::updateMatrix()
{
    // Goes by m_matrixMode, not by m_currentStack. After a mode outside 0..5 the matrix operations
    // still change the stack selected before, but nothing is handed to the back end.
    if (m_matrixMode == 0)
        setModelViewMatrix(m_modelViewStack.top().matrix);
    else if (m_matrixMode == 1)
        setProjectionMatrix(m_projectionStack.top().matrix);
    else if (m_matrixMode >= 2 && m_matrixMode <= 5)
        setTextureMatrix(m_matrixMode - 2, m_textureStacks[m_matrixMode - 2].top().matrix);
}

void CQelCanvas::setMatrixMode(int mode)
{
    // Selecting a mode sends no matrix; the back end hears of the stack at the next matrix
    // operation or updateMatrix call.
    m_matrixMode = mode;
    if (mode >= 0 && mode <= 5)
        m_currentStack = &stackOf(mode);
}

void CQelCanvas::loadMatrix(const CMatrix& m)
{
    m_currentStack->loadMatrix(m);
    updateMatrix();
}

void CQelCanvas::pushMatrix()
{
    m_currentStack->push();
    updateMatrix();
}

void CQelCanvas::popMatrix()
{
    // The older matrix has to be handed over again, or the back end would go on drawing with the
    // one just popped.
    m_currentStack->pop();
    updateMatrix();
}

void CQelCanvas::loadIdentity()
{
    m_currentStack->loadIdentity();
    updateMatrix();
}

void CQelCanvas::translate(const CVector3& v)
{
    m_currentStack->translate(v.x, v.y, v.z);
    updateMatrix();
}

void CQelCanvas::rotate(const CVector3& a)
{
    m_currentStack->rotate(a.x, a.y, a.z);
    updateMatrix();
}

void CQelCanvas::rotateInverse(const CVector3& a)
{
    m_currentStack->rotateInv(a.x, a.y, a.z);
    updateMatrix();
}

void CQelCanvas::scale(const CVector3& v)
{
    m_currentStack->scale(v.x, v.y, v.z);
    updateMatrix();
}

void CQelCanvas::multMatrix(const CMatrix& m)
{
    m_currentStack->multMatrix(m);
    updateMatrix();
}

void CQelCanvas::frustum(float l, float r, float b, float t, float n, float f)
{
    m_currentStack->frustum(l, r, b, t, n, f);
    updateMatrix();
}

void CQelCanvas::ortho(float l, float r, float b, float t, float n, float f)
{
    m_currentStack->ortho(l, r, b, t, n, f);
    updateMatrix();
}

void CQelCanvas::perspective(float fovy, float aspect, float n, float f)
{
    m_currentStack->perspective(fovy, aspect, n, f);
    updateMatrix();
}

// --- clip windows

bool CQelCanvas::PushWindow(float left, float top, float right, float bottom)
{
    // The index runs from -1 (no window) to 7. Only the first push beyond that is logged; deeper
    // ones just raise the counter that PopWindow works off.
    if (m_windowIndex >= kWindowStackSize - 1) {
        if (m_windowOverflow == 0)
            qelLogLine("CQelCanvas::PushWindow: more than 8 nested windows; the innermost ones are not clipped");
        ++m_windowOverflow;
        return false;
    }
    // The limits for the new window come from the parent's clipped rectangle, or from the whole
    // canvas for the outermost window.
    int pl = 0, pt = 0, pr = getWidth(), pb = getHeight();
    if (m_windowIndex >= 0) {
        const SCanvasWindows& p = m_windows[m_windowIndex];
        pl = p.clipLeft;
        pt = p.clipTop;
        pr = p.clipRight;
        pb = p.clipBottom;
    }
    SCanvasWindows& w = m_windows[++m_windowIndex];
    w.left = static_cast<int32_t>(left);
    w.top = static_cast<int32_t>(top);
    w.right = static_cast<int32_t>(right);
    w.bottom = static_cast<int32_t>(bottom);
    const float parentWidth = static_cast<float>(pr - pl);
    const float parentHeight = static_cast<float>(pb - pt);
    // The clipped edges stay relative to the parent and are held between 0 and its clipped size.
    // In a parent 200 wide, a window from -10 to 250 stores left -10 and right 250, but clipLeft 0
    // and clipRight 200.
    w.clipLeft = left < 0 ? 0 : static_cast<int32_t>(left);
    w.clipTop = top < 0 ? 0 : static_cast<int32_t>(top);
    w.clipRight = right > parentWidth ? static_cast<int32_t>(parentWidth) : static_cast<int32_t>(right);
    w.clipBottom = bottom > parentHeight ? static_cast<int32_t>(parentHeight) : static_cast<int32_t>(bottom);
    return true;
}

bool CQelCanvas::PopWindow()
{
    // Uncounted windows are the innermost, so their pops come first. After nine pushes the first
    // pop only lowers the counter and returns false; the second removes the eighth window.
    if (m_windowOverflow > 0) {
        --m_windowOverflow;
        return false;
    }
    if (m_windowIndex < 0) {
        qelLogLine("CQelCanvas::PopWindow: no window to pop");
        return false;
    }
    --m_windowIndex;
    return true;
}

void CQelCanvas::getSpanWindow(CIVector2& origin, CIntRect& visible)
{
    origin = CIVector2(0, 0);
    visible = CIntRect(0, 0, getWidth(), getHeight());
    // Walks from the outermost window inwards, adding up the requested edges, not the clipped
    // ones. On a 960 x 720 canvas, (100, 50, 300, 250) holding (-20, 10, 400, 100) gives origin
    // (80, 60) and a visible area of x 100..300 and y 60..150. A window wholly outside its parents
    // leaves a minimum above the maximum, which means nothing is visible.
    for (int k = 0; k <= m_windowIndex; ++k) {
        const SCanvasWindows& w = m_windows[k];
        // Summed in 64 bits because an origin plus a window edge can exceed the 32-bit range.
        const int64_t left = int64_t(origin.x) + w.left, top = int64_t(origin.y) + w.top;
        const int64_t right = int64_t(origin.x) + w.right, bottom = int64_t(origin.y) + w.bottom;
        visible.m_min.x = static_cast<int32_t>(std::max<int64_t>(visible.m_min.x, left));
        visible.m_min.y = static_cast<int32_t>(std::max<int64_t>(visible.m_min.y, top));
        visible.m_max.x = static_cast<int32_t>(std::min<int64_t>(visible.m_max.x, right));
        visible.m_max.y = static_cast<int32_t>(std::min<int64_t>(visible.m_max.y, bottom));
        // Half the 32-bit range leaves room to add an ordinary drawing coordinate to the origin
        // without overflow.
        origin = CIVector2(static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN / 2, INT32_MAX / 2)),
                           static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN / 2, INT32_MAX / 2)));
    }
}

// --- modes

void CQelCanvas::drawMesh(CQelVertexDescription* description, const void* base, int count)
{
    // A null description is still passed on and the arrays are still reset, so no binding of an
    // earlier mesh survives; the reset must come before the new arrays are bound.
    setVertexDescription(description);
    resetVertexArrays();
    if (description)
        bindVertexDescription(*this, *description, base, count);
}

void CQelCanvas::clear()
{
    // The stencil buffer is left alone; clearStencil is a separate call.
    clearDepth();
    clearColor();
}

void CQelCanvas::resetStencilMode()
{
    // Besides being disabled, the mode is neutral in itself: the function always passes and all
    // three operations keep the stored value.
    SStencilMode mode;
    mode.enabled = false;
    mode.function = 1;
    mode.reference = 0;
    mode.mask = 0xFFFFFFFFu;
    mode.stencilFail = mode.depthFail = mode.depthPass = 0;
    setStencilMode(mode);
}

// --- debug shapes

void CQelCanvas::debug_Point(const CVector3& p, float size)
{
    // The size is the full length of each arm of the cross, so half of it goes to either side.
    const float h = size * 0.5f;
    debug_Line(CVector3(p.x - h, p.y, p.z), CVector3(p.x + h, p.y, p.z));
    debug_Line(CVector3(p.x, p.y - h, p.z), CVector3(p.x, p.y + h, p.z));
    debug_Line(CVector3(p.x, p.y, p.z - h), CVector3(p.x, p.y, p.z + h));
}

void CQelCanvas::debug_Box(const CBox& b)
{
    // Bits 0, 1 and 2 of the index pick the maximum of x, y and z: corner 5 is (max x, min y, max
    // z).
    auto corner = [&](int i) {
        return CVector3((i & 1) ? b.m_max.x : b.m_min.x, (i & 2) ? b.m_max.y : b.m_min.y,
                        (i & 4) ? b.m_max.z : b.m_min.z);
    };
    // Each edge is drawn once, from the corner whose bit is clear to the one where it is set.
    // Corner 5 draws only the edge to 7, and the whole box takes 12 lines.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit))
                debug_Line(corner(i), corner(i | bit));
}

namespace {

constexpr float kTwoPi = 6.2831853f;

// A circle or half circle of 8 segments in the plane of the axes a and b.
template <class LineFn>
void debugArc(const CVector3& c, float r, int axisA, int axisB, float startAngle, float span, LineFn&& line)
{
    // Angles are in radians here, unlike in the canvas interface. Axes 0, 1 and 2 are x, y and z;
    // the axis not named keeps the centre's value.
    auto pointAt = [&](float angle) {
        float v[3] = {c.x, c.y, c.z};
        v[axisA] += r * std::cos(angle);
        v[axisB] += r * std::sin(angle);
        return CVector3(v[0], v[1], v[2]);
    };
    CVector3 prev = pointAt(startAngle);
    for (int i = 1; i <= 8; ++i) {
        // Each angle is computed from the start, so rounding errors do not add up along the arc.
        const CVector3 next = pointAt(startAngle + span * static_cast<float>(i) / 8.0f);
        line(prev, next);
        prev = next;
    }
}

} // namespace

void CQelCanvas::debug_Sphere(const CVector3& centre, float radius)
{
    auto line = [this](const CVector3& a, const CVector3& b) { debug_Line(a, b); };
    debugArc(centre, radius, 0, 1, 0.0f, kTwoPi, line);
    debugArc(centre, radius, 0, 2, 0.0f, kTwoPi, line);
    debugArc(centre, radius, 1, 2, 0.0f, kTwoPi, line);
}

void CQelCanvas::debug_Cylinder(float radius, float height)
{
    auto line = [this](const CVector3& a, const CVector3& b) { debug_Line(a, b); };
    const float h = height * 0.5f;
    debugArc(CVector3(0, 0, -h), radius, 0, 1, 0.0f, kTwoPi, line);
    debugArc(CVector3(0, 0, h), radius, 0, 1, 0.0f, kTwoPi, line);
    // The four uprights stand at multiples of 90 degrees, where the 45-degree steps of the rings
    // also have corners, so the lines meet.
    debug_Line(CVector3(radius, 0, -h), CVector3(radius, 0, h));
    debug_Line(CVector3(-radius, 0, -h), CVector3(-radius, 0, h));
    debug_Line(CVector3(0, radius, -h), CVector3(0, radius, h));
    debug_Line(CVector3(0, -radius, -h), CVector3(0, -radius, h));
}

void CQelCanvas::debug_Capsule(float radius, float height)
{
    // The height covers only the straight part; the caps add a radius at each end. Radius 1 and
    // height 4 reach from z = -3 to 3.
    debug_Cylinder(radius, height);
    auto line = [this](const CVector3& a, const CVector3& b) { debug_Line(a, b); };
    const float h = height * 0.5f;
    const float pi = kTwoPi * 0.5f;
    // Half circles beyond both ends, in the XZ and YZ planes.
    debugArc(CVector3(0, 0, h), radius, 0, 2, 0.0f, pi, line);
    debugArc(CVector3(0, 0, h), radius, 1, 2, 0.0f, pi, line);
    // Starting at pi makes the sine negative, so these half circles bulge downwards.
    debugArc(CVector3(0, 0, -h), radius, 0, 2, pi, pi, line);
    debugArc(CVector3(0, 0, -h), radius, 1, 2, pi, pi, line);
}

// --- text

void CQelCanvas::TextOutXY(float x, float y, const CQelString& text)
{
    // The coordinates are snapped here as well as in textOutChars, so a back end that overrides
    // only the latter still receives snapped values.
    textOutChars(snapX(x), snapY(y), text.c_str(), text.length());
}

void CQelCanvas::textOutChars(float x, float y, const char16_t* chars, int count)
{
    x = snapX(x);
    y = snapY(y);
    // The font is prepared before its glyph source is fetched, as in every text method here.
    // Without a source nothing is drawn.
    m_font->prepare();
    if (CBaseFont* source = m_font->getGlyphSource())
        source->drawText(this, m_font->style(), x, y, chars, count);
}

float CQelCanvas::TextWidth(const CQelString& text)
{
    const CQelString copy(text);
    return TextWidth(copy, copy.length());
}

float CQelCanvas::TextWidth(const CQelString& text, int count)
{
    // Never past the end of the text.
    return textWidthOfRange(text.c_str(), count < text.length() ? count : text.length());
}

float CQelCanvas::textWidthOfRange(const char16_t* chars, int count)
{
    m_font->prepare();
    if (CBaseFont* source = m_font->getGlyphSource())
        return source->textWidth(this, m_font->style(), chars, count);
    // Without a glyph source a character counts as 8 units wide, so five give 40; the height
    // methods answer 0 in that case.
    return static_cast<float>(count) * 8.0f;
}

float CQelCanvas::charWidth(char16_t c)
{
    // The closing zero keeps the buffer a terminated string, although only one character is
    // measured.
    const char16_t buffer[2] = {c, 0};
    return textWidthOfRange(buffer, 1);
}

float CQelCanvas::TextHeight(const CQelString& text)
{
    m_font->prepare();
    if (CBaseFont* source = m_font->getGlyphSource())
        return source->textHeight(this, m_font->style(), text.c_str(), text.length());
    return 0.0f;
}

float CQelCanvas::TextHeight()
{
    m_font->prepare();
    if (CBaseFont* source = m_font->getGlyphSource())
        return source->lineHeight(this, m_font->style());
    return 0.0f;
}

int CQelCanvas::XPosToCurser(const CQelString& text, float x)
{
    m_font->prepare();
    if (CBaseFont* source = m_font->getGlyphSource())
        return source->xPosToCursor(this, m_font->style(), text, x);
    return 0;
}
