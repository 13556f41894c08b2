/*
 * Draws the standard look of labels, bevels, buttons, check boxes, status bars and progress bars
 * from the desktop's skin. A paint method casts the window to its control, reads the control's
 * state afresh, draws the background through the desktop, then the caption or bar on top, and
 * calls paintOverlay last so that a derived class can add to the result. Without a desktop or skin
 * the skinned parts drop out while captions are still drawn. Brush and font belong to the canvas
 * and are shared, so colours set here remain in force for whatever is painted next unless they are
 * set back.
 */
#include "painter/StdButtonPainters.h"

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/Bevel.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/ProgressBar.h"
#include "control/StatusBar.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "window/Window.h"

namespace {

const CVector3 kBlack(0.0f, 0.0f, 0.0f);
const CVector3 kGrey(0.5f, 0.5f, 0.5f);

// A skin that is not null proves that the desktop is not null either; the paint methods rely on
// this when they test only the skin before calling the desktop.
CEDesktopSkin* skinOf(CEDesktop* desktop) { return desktop ? desktop->getSkin() : nullptr; }

// Without a desktop the whole rectangle counts as the inner one, so captions still get a place.
CIntRect innerRectOf(CEDesktop* desktop, const CIntRect& r) { return desktop ? desktop->getButtonInnerRect(r) : r; }

void pushWindow(CQelCanvas* canvas, const CIntRect& r)
{
    canvas->PushWindow(static_cast<float>(r.m_min.x), static_cast<float>(r.m_min.y), static_cast<float>(r.m_max.x),
                       static_cast<float>(r.m_max.y));
}

void frameRect(CQelCanvas* canvas, int left, int top, int right, int bottom)
{
    canvas->FrameRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                      static_cast<float>(bottom), di_normal());
}

void setFontColour(CQelCanvas* canvas, const CVector3& colour)
{
    if (CQelFont* font = canvas->Font())
        font->setColor(colour);
}

void setBrushColour(CQelCanvas* canvas, const CVector3& colour)
{
    if (CQelBrush* brush = canvas->Brush())
        brush->setColor(colour);
}

// The hover look shows on the desktop's hovered window while it is enabled.
bool isHovered(CEDesktop* desktop, CEBaseWindow* window)
{
    // The window itself is not tested for null; the callers pass a pointer they have already
    // checked.
    return desktop && desktop->getHoverWindow() == window && window->isEnabled();
}

// The skin family of a style and whether it is drawn at alpha 0.8; null
// for the grey style 6 and for styles outside the table.
const CEDesktopSkin::SButtonFamily* familyOf(CEDesktopSkin& skin, int style, bool& translucent)
{
    translucent = false;
    switch (style) {
    case 0: return &skin.silverButton;
    case 1: return &skin.blueButton;
    case 2: return &skin.otherButton;
    case 3: translucent = true; return &skin.blueButton;
    case 4: translucent = true; return &skin.otherButton;
    case 5: return &skin.lightBlueButton;
    case 7: translucent = true; return &skin.lightBlueButton;
    case 8: translucent = true; return &skin.silverButton;
    case 9: return &skin.redButton;
    case 10: translucent = true; return &skin.redButton;
    default: return nullptr;
    }
}

} // namespace

// False means that nothing was drawn, for want of a desktop or skin or because the style is
// unknown, such as 11. True means that drawing was requested; whether the chosen bitmap exists is
// not tested here.
bool drawButtonSkin(CEDesktop* desktop, const CIntRect& rect, int skinStyle, EButtonLook look)
{
    CEDesktopSkin* skin = skinOf(desktop);
    if (!skin)
        return false;
    // Style 6 has no bitmap family, so it has to be caught before the lookup, which would return
    // null for it. It knows only raised and pressed, so hovering changes nothing.
    if (skinStyle == 6) {
        desktop->drawGrayButtonState(rect, look == EButtonLook::Pressed);
        return true;
    }
    bool translucent = false;
    const CEDesktopSkin::SButtonFamily* family = familyOf(*skin, skinStyle, translucent);
    if (!family)
        return false;
    CQelBitmap* bitmap = look == EButtonLook::Pressed ? family->pressed.get()
                         : look == EButtonLook::Hover ? family->hover.get()
                                                      : family->normal.get();
    desktop->drawSkinFrame(rect, bitmap, family->inner, translucent ? di_alpha_combine(0.8f) : di_alpha_combine());
    return true;
}

void drawProgressBar(CEDesktop* desktop, CQelCanvas* canvas, const CIntRect& rect, float fraction, bool horizontal,
                     bool framed, bool lowered, int margin)
{
    if (!canvas)
        return;
    CEDesktopSkin* skin = skinOf(desktop);
    // Not a number (an empty range) counts as empty.
    float t = fraction;
    // The negated test catches negative values and also a NaN, for which every comparison is
    // false; a plain t < 0 would let the NaN through to the bar size.
    if (!(t >= 0.0f))
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    int x1 = rect.m_min.x, y1 = rect.m_min.y, x2 = rect.m_max.x, y2 = rect.m_max.y;
    // The frame is drawn inside rect, moved in by half a skin corner on each side, and the bar is
    // then measured from the reduced rectangle.
    if (framed) {
        const int hw = skin ? skin->getHalfCornerWidth() : 0;
        const int hh = skin ? skin->getHalfCornerHeight() : 0;
        x1 += hw;
        x2 -= hw;
        y1 += hh;
        y2 -= hh;
        if (desktop)
            desktop->drawGrayButtonState(CIntRect(x1, y1, x2, y2), lowered);
    }
    if (!skin || !skin->progress)
        return;
    // The bar starts 3 pixels inside the margin and a full one ends 2 pixels before the margin on
    // the far side, 5 in all. An unframed rectangle 205 wide with margin 0 gives w = 200, so a
    // fraction of 0.5 fills x from 3 to 103.
    const float w = static_cast<float>(x2 - x1 - 2 * margin - 5);
    const float h = static_cast<float>(y2 - y1 - 2 * margin - 5);
    const float barWidth = horizontal ? t * w : w;
    // A vertical bar keeps its top edge and grows downwards.
    const float barHeight = horizontal ? h : t * h;
    // Skips a bar thinner than a pixel, and also the negative sizes that arise when margins and
    // border exceed the rectangle.
    if (barWidth < 1.0f || barHeight < 1.0f)
        return;
    canvas->DrawRepeat(static_cast<float>(x1 + margin + 3), static_cast<float>(y1 + margin + 3), barWidth, barHeight,
                       skin->progress.get(), di_normal());
}

// ---------------------------------------------------------------------------
void CEStdLabelPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    if (!window || !canvas)
        return;
    CEDesktop* desktop = window->getDesktop();
    const CIntRect r = window->getWindowRect();
    // The frame goes first so that the text lies on top of it. The text starts at the corner of
    // the outer rectangle, framed or not.
    if (m_framed) {
        if (CEDesktopSkin* skin = skinOf(desktop))
            desktop->drawSkinFrame(r, skin->silverButton.normal.get(), skin->silverButton.inner, di_alpha_combine());
    }
    canvas->TextOutXY(static_cast<float>(r.m_min.x), static_cast<float>(r.m_min.y), window->getText());
    paintOverlay(window, canvas);
}

// ---------------------------------------------------------------------------
void CEStdBevelPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* bevel = dynamic_cast<CEBevel*>(window);
    if (!bevel || !canvas)
        return;
    const CIntRect r = bevel->getWindowRect();
    // The line runs along the top edge in the current pen and needs no desktop, unlike the bevel
    // box.
    if (m_lineOnly) {
        canvas->Line(static_cast<float>(r.m_min.x), static_cast<float>(r.m_min.y), static_cast<float>(r.m_max.x),
                     static_cast<float>(r.m_min.y));
    } else if (CEDesktop* desktop = bevel->getDesktop()) {
        desktop->drawGrayButtonState(r, bevel->isSunken());
    }
    paintOverlay(window, canvas);
}

// ---------------------------------------------------------------------------
void CEStdButtonPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* button = dynamic_cast<CEButton*>(window);
    if (!button || !canvas)
        return;
    CEDesktop* desktop = button->getDesktop();
    const CIntRect r = button->getWindowRect();
    // Pressed takes precedence over hover, and a disabled button never gets the hover look because
    // isHovered requires an enabled window.
    const EButtonLook look = button->isPressed()          ? EButtonLook::Pressed
                             : isHovered(desktop, button) ? EButtonLook::Hover
                                                          : EButtonLook::Normal;
    drawButtonSkin(desktop, r, m_skinStyle, look);

    const CIntRect i = innerRectOf(desktop, r);
    const bool disabled = !button->isEnabled();
    setFontColour(canvas, disabled ? kGrey : kBlack);
    const CQelString caption = button->getCaption();
    const float w = canvas->TextWidth(caption);
    const float h = canvas->TextHeight();
    // Centres the caption in the inner rectangle. With an inner span of 10 to 110 and a caption 40
    // wide, x is 10 + 50 - 20 = 40. No clip window is pushed, so a caption wider than the span
    // sticks out equally on both sides.
    canvas->TextOutXY(static_cast<float>(i.m_min.x) + static_cast<float>(i.m_max.x - i.m_min.x) * 0.5f - w * 0.5f,
                      static_cast<float>(i.m_min.y) + static_cast<float>(i.m_max.y - i.m_min.y) * 0.5f - h * 0.5f,
                      caption);
    // Grey must not carry over to the next control drawn with this font; on either path the font
    // is black from here on.
    if (disabled)
        setFontColour(canvas, kBlack);
    if (button->hasFocus()) {
        setBrushColour(canvas, kBlack);
        frameRect(canvas, i.m_min.x, i.m_max.y - 2, i.m_max.x, i.m_max.y);
    }
    paintOverlay(window, canvas);
}

void CEStdButtonSmallFontPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    if (!canvas)
        return;
    CQelFont* font = canvas->Font();
    // The font is shared by the canvas, so its size is saved here and put back after the base has
    // painted. The base measures the caption while size 8 is set, which keeps it centred.
    const float size = font ? font->getSize() : 0.0f;
    if (font) {
        font->setSize(8.0f);
        font->setColor(kBlack);
    }
    CEStdButtonPainter::paint(window, canvas);
    if (font)
        font->setSize(size);
    paintOverlay(window, canvas);
}

// ---------------------------------------------------------------------------
int CEStdCheckBoxPainter::getSkinStyle(CEBaseWindow* /*checkBox*/) { return m_skinStyle; }
bool CEStdCheckBoxPainter::queryOption(CEBaseWindow* /*checkBox*/) { return true; }

void CEStdCheckBoxPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* box = dynamic_cast<CECheckBox*>(window);
    if (!box || !canvas)
        return;
    CEDesktop* desktop = box->getDesktop();
    CEDesktopSkin* skin = skinOf(desktop);
    const CIntRect r = box->getWindowRect();
    const int style = box->getStyle();
    const bool checked = box->isChecked();
    // Styles 0 and 1 show a small cell beside the caption; any other style makes the whole control
    // look like a button.
    if (style == 0 || style == 1) {
        if (desktop) {
            if (style == 0)
                desktop->drawButtonCell(r.m_min.x, r.m_min.y, 3, checked ? 0 : 2);
            else
                desktop->drawButtonCell(r.m_min.x, r.m_min.y, checked ? 2 : 3, checked ? 2 : 3);
        }
        const CIntRect i = innerRectOf(desktop, r);
        pushWindow(canvas, i);
        // Coordinates are now relative to the inner rectangle, so the caption moves right by one
        // cell width to clear the picture; without a skin it starts at 0.
        canvas->TextOutXY(static_cast<float>(skin ? skin->getCellWidth() : 0), 0.0f, box->getCaption());
        setBrushColour(canvas, kBlack);
        if (box->hasFocus())
            frameRect(canvas, 0, i.height() - 2, i.width(), i.height());
        // The window has to be popped before paintOverlay, which otherwise would draw in the
        // coordinates of the inner rectangle.
        canvas->PopWindow();
    } else {
        // A checked box takes the pressed red frame whatever its skin style and does not react to
        // hovering. Only an unchecked one asks getSkinStyle, which a derived painter can override
        // to choose a style per box.
        if (checked) {
            if (skin)
                desktop->drawSkinFrame(r, skin->redButton.pressed.get(), skin->redButton.inner, di_alpha_combine());
        } else {
            drawButtonSkin(desktop, r, getSkinStyle(box),
                           isHovered(desktop, box) ? EButtonLook::Hover : EButtonLook::Normal);
        }
        const CIntRect i = innerRectOf(desktop, r);
        const bool disabled = !box->isEnabled();
        if (disabled)
            setFontColour(canvas, kGrey);
        // No window is pushed on this path, so caption and focus bar use the coordinates of the
        // window rectangle.
        canvas->TextOutXY(static_cast<float>(i.m_min.x), static_cast<float>(i.m_min.y), box->getCaption());
        if (disabled)
            setFontColour(canvas, kBlack);
        if (box->hasFocus()) {
            setBrushColour(canvas, kBlack);
            frameRect(canvas, i.m_min.x, i.m_max.y - 2, i.m_max.x, i.m_max.y);
        }
    }
    paintOverlay(window, canvas);
}

// ---------------------------------------------------------------------------
void CEStdStatusBarPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* bar = dynamic_cast<CEStatusBar*>(window);
    if (!bar || !canvas)
        return;
    CEDesktop* desktop = bar->getDesktop();
    CEDesktopSkin* skin = skinOf(desktop);
    const CIntRect r = bar->getWindowRect();
    if (desktop)
        desktop->drawGrayButton(r);
    const int hw = skin ? skin->getHalfCornerWidth() : 0;
    const int hh = skin ? skin->getHalfCornerHeight() : 0;
    // Panels lie side by side from the left, and a width of 0 takes no room. With a half corner of
    // 4, a bar starting at 0 and widths of 100, 0 and 50, the panels span 4 to 104 and 104 to 154.
    // The sum is not held to the width of the bar.
    int x = r.m_min.x + hw;
    for (int k = 0; k < CEStatusBar::kPanelCount; ++k) {
        const int w = bar->getPanelWidth(k);
        if (w == 0)
            continue;
        const CIntRect panel(x, r.m_min.y + hh, x + w, r.m_max.y - hh - 1);
        // Each panel's text starts at the origin of its own window, which has to be popped before
        // the next panel is pushed.
        pushWindow(canvas, innerRectOf(desktop, panel));
        canvas->TextOutXY(0.0f, 0.0f, bar->getPanelText(k));
        canvas->PopWindow();
        x += w;
    }
    paintOverlay(window, canvas);
}

// ---------------------------------------------------------------------------
void CEStdProgressBarPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* bar = dynamic_cast<CEProgressBar*>(window);
    if (!bar || !canvas)
        return;
    const float range = bar->getMaximum() - bar->getMinimum();
    // An empty range counts as no progress and avoids dividing by zero. From 20 to 120, position
    // 45 gives 25 / 100 = 0.25. A reversed range works too: from 100 down to 0, position 75 gives
    // -25 / -100 = 0.25. Positions outside the range are clamped in drawProgressBar.
    const float fraction = range == 0.0f ? 0.0f : (bar->getPosition() - bar->getMinimum()) / range;
    drawProgressBar(bar->getDesktop(), canvas, bar->getWindowRect(), fraction, bar->isHorizontal(), bar->hasFrame(),
                    bar->isSunkenFrame(), bar->getMargin());
    paintOverlay(window, canvas);
}
