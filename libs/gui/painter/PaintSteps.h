// Small drawing steps the painter families share: brush and font colour and
// alpha that skip a canvas without a brush or font, the hover test, the
// timed-control reads, a clip window from an int rectangle, bitmap sizes that
// read 0 for no bitmap, and the frame part of a form under a point.
#pragma once

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/PenBrush.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "painter/Painter.h"
#include "time/ValueTimeControls.h"
#include "window/Window.h"

namespace paintsteps {

inline void setBrush(CQelCanvas* canvas, const CVector3& colour)
{
    if (CQelBrush* brush = canvas->Brush())
        brush->setColor(colour);
}

inline void setBrushAlpha(CQelCanvas* canvas, float alpha)
{
    if (CQelBrush* brush = canvas->Brush())
        brush->setAlpha(alpha);
}

inline void setFontColour(CQelCanvas* canvas, const CVector3& colour)
{
    if (CQelFont* font = canvas->Font())
        font->setColor(colour);
}

inline void setFontAlpha(CQelCanvas* canvas, float alpha)
{
    if (CQelFont* font = canvas->Font())
        font->setAlpha(alpha);
}

// The hovered look shows on the desktop's hovered window while it is enabled.
inline bool isHovered(CEDesktop* desktop, CEBaseWindow* window)
{
    return desktop && window && desktop->getHoverWindow() == window && window->isEnabled();
}

// The control's value, or the fallback as 1 or 0 when there is no control.
inline float valueOf(const qel_refptr<CBooleanTimeControl>& control, bool fallback)
{
    return control ? control->getValue() : (fallback ? 1.0f : 0.0f);
}

inline void setTarget(const qel_refptr<CBooleanTimeControl>& control, bool on)
{
    if (control)
        control->setTarget(on);
}

inline void pushWindow(CQelCanvas* canvas, const CIntRect& r)
{
    canvas->PushWindow(static_cast<float>(r.m_min.x), static_cast<float>(r.m_min.y), static_cast<float>(r.m_max.x),
                       static_cast<float>(r.m_max.y));
}

inline int widthOf(const qel_refptr<CQelBitmap>& bitmap) { return bitmap ? bitmap->getWidth() : 0; }
inline int heightOf(const qel_refptr<CQelBitmap>& bitmap) { return bitmap ? bitmap->getHeight() : 0; }

// The frame part of a form with window rectangle r under p: the corners
// take the size of the skin's form symbols, the caption the height of its
// form top.
inline int formFrameAt(const CIntRect& r, CEDesktopSkin& skin, const CIVector2& p)
{
    const int sw = widthOf(skin.formSymbols), sh = heightOf(skin.formSymbols);
    const int L = r.m_min.x, T = r.m_min.y, R = r.m_max.x, B = r.m_max.y;
    if (CIntRect(L, T, L + sw, T + sh).contains(p))
        return FormFrameTopLeft;
    if (CIntRect(R - sw, T, R, T + sh).contains(p))
        return FormFrameTopRight;
    if (CIntRect(L, B - sh, L + sw, B).contains(p))
        return FormFrameBottomLeft;
    if (CIntRect(R - sw, B - sh, R, B).contains(p))
        return FormFrameBottomRight;
    if (CIntRect(L, T, R, T + heightOf(skin.formTop)).contains(p))
        return FormFrameCaption;
    return FormFrameNone;
}

} // namespace paintsteps
