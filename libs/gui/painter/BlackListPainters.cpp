/*
 * Draws edits, hot keys, scroll bars, list boxes and notebooks in a common look of outlines, hover
 * fades and pulsing marks. Each loadResources builds time controls; each paint first hands them
 * the present state, then reads back levels that scale alpha, colour or size. The two field
 * painters measure and draw their text at one font size through the same text rectangle, and list
 * items read levels that the list's own paint has advanced. Brush, font and window stack belong to
 * the canvas, so drawing code sets what it needs and pairs each pushed window with a pop.
 */
#include "painter/BlackListPainters.h"

#include <algorithm>
#include <cmath>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/Edit.h"
#include "control/HotKey.h"
#include "control/ListBox.h"
#include "control/Notebook.h"
#include "control/ScrollBar.h"
#include "desktop/Desktop.h"
#include "desktop/GUISound.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "painter/BlackPainters.h"
#include "painter/PaintSteps.h"
#include "time/ListTimeControls.h"
#include "time/TimeDataSource.h"
#include "window/Window.h"

namespace {

using paintsteps::setBrush;
using paintsteps::setBrushAlpha;
using paintsteps::setFontColour;
using paintsteps::setFontAlpha;
using paintsteps::isHovered;
using paintsteps::valueOf;
using paintsteps::setTarget;
using paintsteps::pushWindow;

const CVector3 kBlack(0.0f, 0.0f, 0.0f);
const CVector3 kWhite(1.0f, 1.0f, 1.0f);
const CVector3 kScrollGrey(0.5f, 0.5f, 0.5f);
constexpr double kRamp = 0.3;

CEDesktopSkin* skinOf(CEDesktop* desktop) { return desktop ? desktop->getSkin() : nullptr; }

void fill(CQelCanvas* canvas, float left, float top, float right, float bottom, const DrawInfo& info)
{
    canvas->FrameRect(left, top, right, bottom, info);
}

// di_normal for an opaque brush, di_alpha_combine otherwise.
DrawInfo fillInfo(float brushAlpha) { return brushAlpha == 1.0f ? di_normal() : di_alpha_combine(); }

// A list control of the family's timing with a change sound.
qel_refptr<CListTimeControl<int>> makeListControl(CEDesktop* desktop, CGUISound* sound)
{
    // The painters accept a null control and then fall back to the plain state of the window.
    if (!desktop)
        return nullptr;
    qel_refptr<CTimeDataSource> source(new CDesktopTimeDataSource(desktop));
    qel_refptr<CListTimeControl<int>> control(new CListTimeControl<int>(0.0, 0.0, kRamp, source.get()));
    control->setChangeSound(sound);
    return control;
}

// Underline bracket and hover outline: the look edits and hot keys share.
void paintFieldLook(CEBasePainter* painter, CEBaseWindow* window, CQelCanvas* canvas, const CVector3& colour,
                    const qel_refptr<CBooleanTimeControl>& hover)
{
    // The window is used without a test here; both callers return early when it is null.
    CEDesktop* desktop = window->getDesktop();
    const float a = blackFormAlpha(painter);
    const bool hovered = isHovered(desktop, window);
    // The target goes in before the level is read, so a pointer that has just arrived or left
    // counts in this very paint.
    setTarget(hover, hovered);
    const float v = valueOf(hover, hovered);
    const CIntRect r = window->getWindowRect();
    setBrush(canvas, colour);
    setBrushAlpha(canvas, a);
    drawUnderlineBracket(canvas, r, 2, fillInfo(a));
    // Hover level and form alpha multiply, so the outline fades with the form: 0.5 and 0.5 give
    // 0.25. At level 0 nothing is drawn.
    if (v != 0.0f)
        drawColorFieldOutline(desktop, canvas, r, di_alpha_combine(a * v));
    // Both alphas return to opaque because later drawing uses the same brush and font.
    setBrushAlpha(canvas, 1.0f);
    setFontAlpha(canvas, 1.0f);
}

CIntRect innerOf(CEBaseWindow* window)
{
    if (!window)
        return CIntRect(0, 0, 0, 0);
    CEDesktop* desktop = window->getDesktop();
    const CIntRect r = window->getWindowRect();
    // Without a desktop there is no skin frame to subtract, so the whole window rectangle counts
    // as inner.
    return desktop ? desktop->getButtonInnerRect(r) : r;
}

// The height of a line of text at the given font size on the desktop's
// canvas; 0 without a canvas or font to measure on.
int textHeightAt(CEDesktop* desktop, float size)
{
    CQelCanvas* canvas = desktop ? desktop->getCanvas() : nullptr;
    CQelFont* font = canvas ? canvas->Font() : nullptr;
    if (!font)
        return 0;
    // Measuring needs the font at the wanted size, but the font is shared with all drawing on this
    // canvas, so the old size is put back before returning.
    const float previous = font->getSize();
    font->setSize(size);
    const int text = static_cast<int>(std::ceil(canvas->TextHeight()));
    font->setSize(previous);
    return text;
}

// The text rectangle of an edit-like field: the skin's inner rectangle, or,
// where that is lower than a line of text (the skin's corners take half
// their height from each side, which leaves little of a 21-pixel field), a
// band of the text's height centred in the field, so no line is cut off.
CIntRect fieldTextRect(CEBaseWindow* window, float fontSize)
{
    const CIntRect inner = innerOf(window);
    if (!window)
        return inner;
    const int text = textHeightAt(window->getDesktop(), fontSize);
    if (inner.height() >= text)
        return inner;
    const CIntRect r = window->getWindowRect();
    // A field no taller than its text has no room for centring; it gives its full height, while
    // the sides still come from the inner rectangle.
    if (r.height() <= text)
        return CIntRect(inner.m_min.x, r.m_min.y, inner.m_max.x, r.m_max.y);
    // In a field 21 high with text of 15, the band starts 3 pixels down and ends at 18, leaving 3
    // below.
    const int top = r.m_min.y + (r.height() - text) / 2;
    return CIntRect(inner.m_min.x, top, inner.m_max.x, top + text);
}

} // namespace

// ---------------------------------------------------------------------------
// Edit and hot key

CEBlackEditPainter::CEBlackEditPainter(const CVector3& colour, const CQelString& typingSound)
    : m_colour(colour), m_typingSoundName(typingSound)
{
    // getTextRect measures with this size, so the text band is only right while the text is drawn
    // at the same size.
    m_fontSize = 12.0f;
}

CEBlackEditPainter::~CEBlackEditPainter() = default;

void CEBlackEditPainter::loadResources()
{
    CEDesktop* desktop = getDesktop();
    // Without a desktop the sound stays null, and charTyped is then silent.
    m_typingSound = desktop ? qel_refptr<CGUISound>(desktop->createSound(m_typingSoundName)) : nullptr;
    m_hover = makeBlackControl(desktop, 0.0, 0.0, kRamp);
}

void CEBlackEditPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    if (!window || !canvas || !window->isVisible())
        return;
    // The frame comes before the overlay, so the overlay lies on top. The text is not drawn from
    // here: paintText needs a scroll offset that this method does not receive.
    paintFieldLook(this, window, canvas, m_colour, m_hover);
    paintOverlay(window, canvas);
}

void CEBlackEditPainter::charTyped(char16_t /*character*/)
{
    // The local reference keeps the sound alive until play returns, even if the member is replaced
    // meanwhile.
    if (qel_refptr<CGUISound> sound = m_typingSound)
        sound->play();
}

CIntRect CEBlackEditPainter::getTextRect(CEBaseWindow* edit) { return fieldTextRect(edit, m_fontSize); }

void CEBlackEditPainter::paintText(CEBaseWindow* window, int scrollOffset, CQelCanvas* canvas)
{
    auto* edit = dynamic_cast<CEEdit*>(window);
    if (!edit || !canvas)
        return;
    const CIntRect t = getTextRect(edit);
    // From here coordinates count from the top left of the text rectangle, which is why the text
    // and the caret start at y 0. The returns above come before the push, so the pop at the end
    // always matches it.
    pushWindow(canvas, t);
    applyFont(canvas);
    const float o = static_cast<float>(scrollOffset);
    const float h = static_cast<float>(t.height());
    const CQelString text = edit->getCaption();
    setFontColour(canvas, kWhite);
    // The two-pixel indent leaves room for the caret at position 0, which covers the pixel from 1
    // to 2.
    canvas->TextOutXY(o + 2.0f, 0.0f, text);
    if (edit->hasFocus()) {
        const int cursor = edit->getSelectionStart();
        const int anchor = edit->getSelectionEnd();
        // Position 0 needs no measuring. Other widths are cut to whole pixels so the caret stays
        // sharp: a width of 17.6 with no scroll offset puts it from 18 to 19.
        const float c = cursor == 0 ? 0.0f : std::trunc(canvas->TextWidth(text, cursor));
        setBrush(canvas, kWhite);
        // The caret: one pixel wide over the whole height.
        fill(canvas, c + o + 1.0f, 0.0f, c + o + 2.0f, h, di_normal());
        // Equal positions mean there is no selection, and the bar would have no width.
        if (anchor != cursor) {
            // A two-pixel bar under the selection.
            const float e = anchor == 0 ? 0.0f : std::trunc(canvas->TextWidth(text, anchor));
            fill(canvas, o + c + 1.0f, h - 2.0f, o + e + 1.0f, h, di_normal());
        }
    }
    canvas->PopWindow();
}

CEBlackHotKeyPainter::CEBlackHotKeyPainter(const CVector3& colour, const CQelString& typingSound)
    : m_colour(colour), m_typingSoundName(typingSound)
{
}

CEBlackHotKeyPainter::~CEBlackHotKeyPainter() = default;

void CEBlackHotKeyPainter::loadResources()
{
    CEDesktop* desktop = getDesktop();
    // As with the edit, a missing desktop leaves no sound, and typing is then silent.
    m_typingSound = desktop ? qel_refptr<CGUISound>(desktop->createSound(m_typingSoundName)) : nullptr;
    m_hover = makeBlackControl(desktop, 0.0, 0.0, kRamp);
}

void CEBlackHotKeyPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    if (!window || !canvas || !window->isVisible())
        return;
    paintFieldLook(this, window, canvas, m_colour, m_hover);
    paintOverlay(window, canvas);
}

void CEBlackHotKeyPainter::charTyped(char16_t /*character*/)
{
    if (qel_refptr<CGUISound> sound = m_typingSound)
        sound->play();
}

// Uses the size that paintText draws with and requiredFieldHeight measures with; changing one of
// the three alone would cut the text or misplace it.
CIntRect CEBlackHotKeyPainter::getTextRect(CEBaseWindow* hotKey) { return fieldTextRect(hotKey, kFontSize); }

int CEBlackHotKeyPainter::requiredFieldHeight(CEDesktop* desktop)
{
    const int text = textHeightAt(desktop, kFontSize);
    // A null desktop also measures as 0, so this return guards the use of desktop below as well.
    if (text == 0)
        return 0;
    // The frame: what the text rectangle (innerOf) leaves out of a field.
    const CIntRect probe(0, 0, 100, 100);
    const CIntRect inner = desktop->getButtonInnerRect(probe);
    // If the probe's inner rectangle were 88 high, the frame would take 12, and text of 15 would
    // need a field of 27. This relies on the frame taking the same height from a field of another
    // size.
    return text + probe.height() - inner.height();
}

void CEBlackHotKeyPainter::paintText(CEBaseWindow* window, int scrollOffset, CQelCanvas* canvas)
{
    auto* hotKey = dynamic_cast<CEHotKey*>(window);
    if (!hotKey || !canvas)
        return;
    const CIntRect t = getTextRect(hotKey);
    pushWindow(canvas, t);
    if (CQelFont* font = canvas->Font())
        font->setSize(kFontSize);
    const float o = static_cast<float>(scrollOffset);
    setFontColour(canvas, kWhite);
    // The key name is one unit and not editable text, so the caret below stays at its start
    // instead of following a cursor position.
    canvas->TextOutXY(o + 2.0f, 0.0f, hotKey->getKeyName());
    if (hotKey->hasFocus()) {
        setBrush(canvas, kWhite);
        fill(canvas, o + 1.0f, 0.0f, o + 2.0f, static_cast<float>(t.height()), di_normal());
    }
    canvas->PopWindow();
}

// ---------------------------------------------------------------------------
// Scroll bar

CEBlackScrollBarPainter::CEBlackScrollBarPainter(const CVector3& colour) : m_colour(colour) {}
CEBlackScrollBarPainter::~CEBlackScrollBarPainter() = default;

void CEBlackScrollBarPainter::loadResources() { m_hover = makeBlackControl(getDesktop(), 0.0, 0.0, kRamp); }

void CEBlackScrollBarPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* bar = dynamic_cast<CEScrollBar*>(window);
    if (!bar || !canvas)
        return;
    CEDesktop* desktop = bar->getDesktop();
    CEDesktopSkin* skin = skinOf(desktop);
    // N and M are the sizes of the end buttons and of the thumb. Without a skin both are 0: the
    // buttons and the thumb then have no extent and only the track shows.
    const float N = static_cast<float>(skin ? skin->getCellWidth() : 0);
    const float M = static_cast<float>(skin ? skin->getCellHeight() : 0);
    const float a = blackFormAlpha(this);
    const bool hovered = isHovered(desktop, bar);
    setTarget(m_hover, hovered);
    const float v = valueOf(m_hover, hovered);
    const double t = desktop ? desktop->getTime() : 0.0;

    // The track takes the colour at half brightness, so the buttons and the thumb stand out from
    // it.
    setBrush(canvas, m_colour * 0.5f);
    setBrushAlpha(canvas, a);
    const DrawInfo info = fillInfo(a);
    const CIntRect r = bar->getWindowRect();
    const float L = static_cast<float>(r.m_min.x), T = static_cast<float>(r.m_min.y);
    const float R = static_cast<float>(r.m_max.x), B = static_cast<float>(r.m_max.y);
    const float f = thumbFraction(bar);
    // The cosine swings the factor between 0.6 and 1.0, so the thumb pulses but never disappears
    // on a visible form; the form alpha scales the result.
    const float pulse = a * static_cast<float>(0.2 * std::cos(4.0 * t) + 0.8);
    const CVector3 thumb = bar->hasFocus() ? m_colour : kWhite;
    // The true branch lays the bar out along x, with the decrement button at the left; the other
    // branch does the same along y, with that button at the top.
    if (bar->getOrientation()) {
        // The bar grows from half to full height while hovered.
        const float H = B - T;
        // The top edge stays fixed and the lower one moves: a bar 20 high is drawn 10 high at
        // level 0, 15 at 0.5 and 20 at 1.
        const float P = T + 0.5f * H + 0.5f * H * v;
        canvas->RectangleFill(L + N, T, R - N, P, info);
        setBrush(canvas, bar->isDecrementPressed() ? kBlack : m_colour);
        canvas->RectangleFill(L, T, L + N, P, info);
        setBrush(canvas, bar->isIncrementPressed() ? kBlack : m_colour);
        canvas->RectangleFill(R - N, T, R, P, info);
        setBrushAlpha(canvas, pulse);
        // The thumb's travel is the length less two buttons and the thumb itself. With a length of
        // 200, N of 16 and a fraction of 0.5, the travel is 152, the offset 76, and the thumb
        // spans 92 to 108.
        const float o = std::trunc(f * (R - L - 3.0f * N));
        setBrush(canvas, thumb);
        canvas->RectangleFill(L + N + o, T, L + 2.0f * N + o, P, info);
    } else {
        const float W = R - L;
        // Here the width grows instead, from the left half to the full width, while the left edge
        // stays fixed.
        const float Q = L + 0.5f * W + 0.5f * W * v;
        canvas->RectangleFill(L, T + M, Q, B - M, info);
        setBrush(canvas, bar->isDecrementPressed() ? kBlack : m_colour);
        canvas->RectangleFill(L, T, Q, T + M, info);
        setBrush(canvas, bar->isIncrementPressed() ? kBlack : m_colour);
        canvas->RectangleFill(L, B - M, Q, B, info);
        setBrushAlpha(canvas, pulse);
        // The same travel rule as in the other branch, measured with the cell height: two buttons
        // and one thumb come off the length.
        const float o = std::trunc(f * (B - T - 3.0f * M));
        setBrush(canvas, thumb);
        canvas->RectangleFill(L, T + M + o, Q, T + 2.0f * M + o, info);
    }
    setBrushAlpha(canvas, a);
    paintOverlay(bar, canvas);
}

// ---------------------------------------------------------------------------
// List box

CEBlackListBoxPainter::CEBlackListBoxPainter(const CVector3& colour, const CQelString& soundName)
    : m_colour(colour), m_soundName(soundName)
{
    m_fontSize = 12.0f;
}

CEBlackListBoxPainter::~CEBlackListBoxPainter() = default;

CListTimeControl<int>* CEBlackListBoxPainter::getSelectionControl() const { return m_selection.get(); }
CListTimeControl<int>* CEBlackListBoxPainter::getItemHoverControl() const { return m_itemHover.get(); }

void CEBlackListBoxPainter::loadResources()
{
    CEDesktop* desktop = getDesktop();
    m_frameHover = makeBlackControl(desktop, 0.0, 0.0, kRamp);
    // Stale controls are dropped, not kept, so that paintItem falls back to the list's own
    // selection and shows no item hover.
    if (!desktop) {
        m_selection = nullptr;
        m_itemHover = nullptr;
        return;
    }
    qel_refptr<CGUISound> select(desktop->createSound(CQelString(u"sound/ui/clicksound3.wav")));
    qel_refptr<CGUISound> hover(desktop->createSound(CQelString(u"sound/ui/click1.wav")));
    m_selection = makeListControl(desktop, select.get());
    // Nothing is selected at first: -1 shows fully, 0 fades out.
    m_selection->jumpTo(-1);
    m_itemHover = makeListControl(desktop, hover.get());
}

void CEBlackListBoxPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* list = dynamic_cast<CEListBox*>(window);
    if (!list || !canvas)
        return;
    // Holds the list until the function returns, so it outlives the calls below that still use it.
    CEWindowKeepAlive keep(list);
    CEDesktop* desktop = list->getDesktop();
    CEDesktopSkin* skin = skinOf(desktop);
    const int N = skin ? skin->getCellWidth() : 0;
    if (CQelFont* font = canvas->Font())
        font->setSize(m_fontSize);
    const CIntRect w = list->getWindowRect();
    // The frame stops one cell width short of the right edge, the same strip that getItemArea
    // keeps free of items.
    const CIntRect r(w.m_min.x, w.m_min.y, w.m_max.x - N, w.m_max.y);
    const float a = blackFormAlpha(this);
    const bool hovered = isHovered(desktop, list);
    setTarget(m_frameHover, hovered);
    // Both values are handed over before either control is updated. paintItem only reads levels,
    // so the fades advance once per paint of the list and not once per item.
    if (m_selection)
        m_selection->setValue(list->getSelectedIndex());
    if (m_itemHover)
        m_itemHover->setValue(list->getIndexUnderMouse());
    if (m_selection)
        m_selection->update();
    if (m_itemHover)
        m_itemHover->update();
    const float v = valueOf(m_frameHover, hovered);
    setBrush(canvas, m_colour);
    setBrushAlpha(canvas, a);
    drawRectOutline(canvas, r, fillInfo(a));
    if (v != 0.0f)
        drawColorFieldOutline(desktop, canvas, r, di_alpha_combine(a * v));
    setBrushAlpha(canvas, 1.0f);
    paintOverlay(list, canvas);
}

void CEBlackListBoxPainter::paintItem(CEBaseWindow* listBox, CQelCanvas* canvas, int index, const CQelString& text,
                                      bool checked, int /*value*/, int y)
{
    auto* list = dynamic_cast<CEListBox*>(listBox);
    if (!list || !canvas)
        return;
    CEDesktop* desktop = list->getDesktop();
    CEDesktopSkin* skin = skinOf(desktop);
    const float a = blackFormAlpha(this);
    // Without the control an item is either fully selected or not at all, with no fade between.
    const float s = m_selection ? m_selection->getLevel(index) : (list->isSelected(index) ? 1.0f : 0.0f);
    const float m = m_itemHover ? m_itemHover->getLevel(index) : 0.0f;
    const float h = static_cast<float>(getLineHeight(list));
    const float w = static_cast<float>(list->width());
    const float fy = static_cast<float>(y);
    if (s != 0.0f) {
        const double t = desktop ? desktop->getTime() : 0.0;
        // A grey between 0.6 and 1.0 that pulses at the same rate as the scroll bar's thumb.
        const float g = static_cast<float>(0.2 * std::cos(4.0 * t) + 0.8);
        setBrush(canvas, CVector3(g, g, g));
        // The bar fades with the item's level on top of the form alpha, so an item being
        // deselected dims out while another brightens.
        setBrushAlpha(canvas, a * s);
        fill(canvas, 0.0f, fy, w, fy + h, di_normal());
    }
    // White text turning black as the item becomes selected.
    setFontAlpha(canvas, a);
    // The text darkens as the bar behind it brightens, which keeps it readable: a level of 0.25
    // gives a text grey of 0.75.
    setFontColour(canvas, CVector3(1.0f - s, 1.0f - s, 1.0f - s));
    if (list->isCheckList()) {
        const int N = skin ? skin->getCellWidth() : 0;
        // The text moves right by the cell width plus 4, clear of the check cell drawn at x 2.
        canvas->TextOutXY(static_cast<float>(N + 4), fy, text);
        if (desktop)
            desktop->drawButtonCell(2, y, 3, checked ? 0 : 2);
    } else {
        canvas->TextOutXY(2.0f, fy, text);
    }
    // Drawn last, so the tint covers both the selection bar and the text; the factor 0.3 keeps it
    // thin enough to read through. A hover level of 0.5 on an opaque form gives 0.15.
    if (m != 0.0f)
        drawColorField(desktop, canvas, CRect(0.0f, fy, w, fy + h), di_alpha_combine(a * m * 0.3f));
    setBrushAlpha(canvas, 1.0f);
    setFontAlpha(canvas, 1.0f);
}

CIntRect CEBlackListBoxPainter::getItemArea(CEBaseWindow* listBox)
{
    if (!listBox)
        return CIntRect(0, 0, 0, 0);
    CEDesktopSkin* skin = skinOf(listBox->getDesktop());
    const int N = skin ? skin->getCellWidth() : 0;
    // Three pixels stay free on each side, plus the cell width at the right. A list of 200 by 100
    // with N of 16 gives the area from (3, 3) to (181, 97).
    return CIntRect(3, 3, listBox->width() - 3 - N, listBox->height() - 3);
}

CEScrollBarPainter* CEBlackListBoxPainter::createScrollBarPainter() { return new CEBlackScrollBarPainter(kScrollGrey); }

// ---------------------------------------------------------------------------
// Notebook

CEBlackNotebookPainter::CEBlackNotebookPainter(CEDesktop* desktop, const CVector3& outlineColour,
                                               const CVector3& textColour, const CQelString& hoverSound,
                                               const CQelString& clickSound)
    : CEStdNotebookPainter(desktop), m_outlineColour(outlineColour), m_textColour(textColour),
      m_hoverSound(hoverSound), m_clickSound(clickSound)
{
}

CEBlackNotebookPainter::~CEBlackNotebookPainter() = default;

CListQueueTimeControl<int>* CEBlackNotebookPainter::getPageSlideControl() const { return m_pageSlide.get(); }

void CEBlackNotebookPainter::loadResources()
{
    CEDesktop* desktop = getDesktop();
    // With all three controls null, paint shows the tabs without fades and switches pages at once.
    if (!desktop) {
        m_selection = nullptr;
        m_tabHover = nullptr;
        m_pageSlide = nullptr;
        return;
    }
    qel_refptr<CGUISound> click(desktop->createSound(m_clickSound, desktop->getDefaultClickSound()));
    qel_refptr<CGUISound> hover(desktop->createSound(m_hoverSound, desktop->getDefaultHoverSound()));
    m_selection = makeListControl(desktop, click.get());
    m_tabHover = makeListControl(desktop, hover.get());
    qel_refptr<CTimeDataSource> source(new CDesktopTimeDataSource(desktop));
    m_pageSlide = new CListQueueTimeControl<int>(kRamp, source.get());
}

void CEBlackNotebookPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* book = dynamic_cast<CENotebook*>(window);
    if (!book || !canvas)
        return;
    CEWindowKeepAlive keep(book);
    CEDesktop* desktop = book->getDesktop();
    CEDesktopSkin* skin = skinOf(desktop);
    const int hw = skin ? skin->getHalfCornerWidth() : 0;
    const int hh = skin ? skin->getHalfCornerHeight() : 0;
    const float a = blackFormAlpha(this);
    // Set before anything else is placed, because the tab rectangles and the top of the page area
    // are built on it. Text 14 high with hh of 8 gives 30.
    m_tabHeight = static_cast<int>(canvas->TextHeight() + 2.0f * static_cast<float>(hh));

    // The tab under the pointer, -1 for none.
    int hoveredTab = -1;
    if (desktop) {
        const CVector2 m = desktop->getMousePosition();
        // toLocal gives points of the page area; the tabs lie in the
        // notebook's own coordinates.
        const CIntRect inner = book->getInnerRect();
        const CIVector2 q = book->toLocal(CIVector2(static_cast<int>(m.x), static_cast<int>(m.y)));
        // Adding the inner rectangle's origin undoes the page-area offset, and subtracting the
        // notebook's position makes the point relative to its own corner. With the inner area at
        // 60, the notebook at 50 and q.x of -5, p.x is 5.
        const CIVector2 p(q.x + inner.m_min.x - book->getLeft(), q.y + inner.m_min.y - book->getTop());
        if (p.x >= 0 && p.x <= book->width() && p.y >= 0 && p.y <= book->height()) {
            const STabHit hit = hitTestTab(book, p);
            if (hit.found)
                hoveredTab = hit.index;
        }
    }
    // Handed over even when it is -1, so the last hovered tab loses its level once the pointer
    // leaves.
    if (m_tabHover)
        m_tabHover->setValue(hoveredTab);
    if (m_selection)
        m_selection->setValue(book->getActivePage());
    if (m_pageSlide)
        m_pageSlide->setValue(book->getActivePage());
    if (m_tabHover)
        m_tabHover->update();
    if (m_selection)
        m_selection->update();

    setFontAlpha(canvas, a);
    setFontColour(canvas, m_textColour);
    const CIntRect r = book->getWindowRect();
    const int count = book->getPageCount();
    int x = r.m_min.x + hw;
    // Starts at the first visible tab, so earlier ones take no room and the row begins at the left
    // edge again.
    for (int i = book->getFirstTab(); i < count; ++i) {
        const CQelString caption = tabLabel(book, i);
        const float w = canvas->TextWidth(caption);
        // The tab is the caption plus hw on each side, cut to whole pixels: a caption of 40.5 with
        // hw of 8 gives a width of 56.
        const CIntRect T(x, r.m_min.y + hh, x + static_cast<int>(w + 2.0f * static_cast<float>(hw)),
                         r.m_min.y + m_tabHeight + hh);
        const float hv = m_tabHover ? m_tabHover->getLevel(i) : 0.0f;
        const float sv = m_selection ? m_selection->getLevel(i)
                                     : (i == book->getClampedActivePage() ? 1.0f : 0.0f);
        if (hv != 0.0f)
            drawColorField(desktop, canvas,
                           CRect(static_cast<float>(T.m_min.x), static_cast<float>(T.m_min.y),
                                 static_cast<float>(T.m_max.x), static_cast<float>(T.m_max.y)),
                           di_alpha_combine(a * hv));
        setBrush(canvas, m_outlineColour);
        // An unselected tab keeps its outline at half the form alpha; a selected one reaches the
        // full value, and a level of 0.5 gives three quarters.
        setBrushAlpha(canvas, a * (0.5f * sv + 0.5f));
        drawRectOutline(canvas, CIntRect(T.m_min.x - 1, T.m_min.y, T.m_max.x + 1, T.m_max.y), di_normal());
        // Over the colour field of the hover the caption turns white, so a
        // red caption does not vanish on a red field.
        setFontColour(canvas, m_textColour + (kWhite - m_textColour) * hv);
        canvas->TextOutXY(static_cast<float>(T.m_min.x + hw), static_cast<float>(T.m_min.y + hh), caption);
        // The next tab starts three half corners further on, which is 24 pixels for hw of 8.
        x = T.m_max.x + 3 * hw;
    }
    // The tab settings are cleared before the pages are painted on the same canvas.
    setBrushAlpha(canvas, 1.0f);
    setFontAlpha(canvas, 1.0f);
    setFontColour(canvas, kBlack);

    const CIntRect c(r.m_min.x + hw, r.m_min.y + m_tabHeight + 4, r.m_max.x, r.m_max.y);
    pushWindow(canvas, c);
    const float W = static_cast<float>(c.width()), H = static_cast<float>(c.height());
    // Advanced before the idle test, so a slide that has just finished is painted as a still page.
    if (m_pageSlide)
        m_pageSlide->update();
    const bool sliding = m_pageSlide && !m_pageSlide->isIdle();
    if (sliding && count > 0) {
        const int from = m_pageSlide->getFrom(), to = m_pageSlide->getTo();
        const float progress = m_pageSlide->getProgress();
        // Each page in a window of its own inside the client window, which
        // clips what slides beyond the notebook.
        auto paintPage = [&](int index, float left, float right) {
            // The slide remembers page indices, and the number of pages may have dropped since, so
            // they are clamped. The test for a count above 0 must come first, because clamp needs
            // a valid range.
            qel_refptr<CEBaseWindow> page = book->getPage(std::clamp(index, 0, count - 1));
            if (!page)
                return;
            // Set for each page, since the one painted before it may have left another size.
            if (CQelFont* font = canvas->Font())
                font->setSize(12.0f);
            // The page gets the full width even while partly outside, so its contents slide
            // without being squeezed.
            canvas->PushWindow(left, 0.0f, right, H);
            page->paint();
            canvas->PopWindow();
        };
        // With W of 300 and progress of 0.25, s is 75: going forward, the old page spans -75 to
        // 225 and the new one 225 to 525.
        const float s = W * progress;
        if (from < to) {
            // Towards a later page: the old one leaves to the left.
            paintPage(from, -s, W - s);
            paintPage(to, W - s, 2.0f * W - s);
        } else {
            // Going back mirrors this: for the same numbers the old page spans 75 to 375 and the
            // new one -225 to 75, so the two always touch.
            paintPage(from, s, W + s);
            paintPage(to, s - W, s);
        }
    } else if (count > 0) {
        const int page = std::clamp(book->getActivePage(), 0, count - 1);
        // The clamped index is written back, so an active page beyond the last one is corrected in
        // the notebook and not just in this paint.
        book->setActivePage(page);
        // The local reference holds the page while it paints.
        if (qel_refptr<CEBaseWindow> shown = book->getPage(page))
            shown->paint();
    }
    // Popped before the overlay, which is drawn for the whole notebook and not inside the page
    // area.
    canvas->PopWindow();
    paintOverlay(book, canvas);
}
