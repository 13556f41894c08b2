/*
 * Keeps the current line and fill styles with a flag that tells whether they must be applied
 * again, and loads the standard brush pictures. Most setters compare first, so repeating a value
 * leaves the flag alone. The flag is only ever raised here and stays up until clearChanged is
 * called.
 */
#include "canvas/PenBrush.h"

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"

namespace {

// Different when unequal or when either is NaN.
inline bool differs(float a, float b) { return !(a == b); }
inline bool differs(const CVector3& a, const CVector3& b)
{
    // One differing component is enough, and a NaN component makes even a repeated colour count as
    // changed.
    return differs(a.x, b.x) || differs(a.y, b.y) || differs(a.z, b.z);
}

} // namespace

void CQelPen::setColor(const CVector3& c)
{
    if (differs(c, m_color)) {
        m_color = c;
        m_changed = true;
    }
}

void CQelPen::setWidth(float w)
{
    m_width = w;
    m_changed = true;
}

void CQelPen::setAlpha(float a)
{
    if (differs(a, m_alpha)) {
        m_alpha = a;
        m_changed = true;
    }
}

void CQelPen::setPenMode(int v)
{
    if (v != m_penMode) {
        m_penMode = v;
        m_changed = true;
    }
}

void CQelPen::setPenCap(int v)
{
    if (v != m_penCap) {
        m_penCap = v;
        m_changed = true;
    }
}

void CQelPen::setPenJoint(int v)
{
    if (v != m_penJoint) {
        m_penJoint = v;
        m_changed = true;
    }
}

void CQelPen::setMiterLimit(float v)
{
    if (differs(v, m_miterLimit)) {
        m_miterLimit = v;
        m_changed = true;
    }
}

void CQelPen::assign(const TPenSettings& s)
{
    setColor(s.color);
    setAlpha(s.alpha);
    // Since setWidth raises the flag without comparing, assigning identical settings still marks
    // the pen changed; the brush's assign does not.
    setWidth(s.width);
    setPenMode(s.penMode);
    setPenCap(s.cap);
    setPenJoint(s.joint);
    setMiterLimit(s.miterLimit);
}

void CQelPen::reset()
{
    // The values match the member initialisers in the class and must be kept in step with them.
    // The flag is raised even if nothing differed.
    m_alpha = 1.0f;
    m_color = CVector3(0, 0, 0);
    m_width = 1.0f;
    m_penMode = 0;
    m_penCap = 0;
    m_penJoint = 2;
    m_miterLimit = 120.0f;
    m_changed = true;
}

void CQelBrush::setColor(const CVector3& c)
{
    if (differs(c, m_color)) {
        m_color = c;
        m_changed = true;
    }
}

void CQelBrush::setAlpha(float a)
{
    if (differs(a, m_alpha)) {
        m_alpha = a;
        m_changed = true;
    }
}

void CQelBrush::assign(const TBrushSettings& s)
{
    setColor(s.color);
    setAlpha(s.alpha);
}

void CQelBrush::reset()
{
    m_color = CVector3(1, 1, 1);
    m_alpha = 1.0f;
    m_changed = true;
}

// The position is the style minus 8, so reordering the names changes which picture a style paints.
const char16_t* const CStdBrushes::kFiles[CStdBrushes::kCount] = {
    u"brush/circle.bmp",  u"brush/rectangle.bmp", u"brush/star.bmp",    u"brush/lines.bmp",   u"brush/dots1.bmp",
    u"brush/dots2.bmp",   u"brush/dots3.bmp",     u"brush/dots4.bmp",   u"brush/figure1.bmp", u"brush/figure2.bmp",
    u"brush/figure3.bmp", u"brush/xbitmap.bmp",   u"brush/xbitmap2.bmp"};

CStdBrushes::CStdBrushes(CQelCanvas* canvas)
{
    for (int i = 0; i < kCount; ++i) {
        // Without a canvas, or when no bitmap is created, the slot stays null and getBrush returns
        // null for a valid style too.
        CQelBitmap* bitmap = canvas ? canvas->CreateCBitmap() : nullptr;
        m_brushes[i] = bitmap;
        if (bitmap)
            bitmap->loadFromFile(CQelString(kFiles[i]), true, true, 0);
    }
}

CStdBrushes::~CStdBrushes()
{
    for (int i = kCount - 1; i >= 0; --i)
        m_brushes[i].release();
}

CQelBitmap* CStdBrushes::getBrush(int style)
{
    if (style < 8 || style > 20)
        return nullptr;
    // Style 8 maps to entry 0 and 20 to entry 12. The table keeps its own reference, so the plain
    // pointer should not outlive it unless the caller holds one too.
    return m_brushes[style - 8].get();
}
