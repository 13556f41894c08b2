/*
 * Supplies the neutral behaviour a painter keeps until it overrides it, plus the text drawing and
 * point-to-character measuring of edit and hot-key fields. attach ties a painter to its window and
 * then lets the derived class load what it needs. In the text fields, painting and measuring have
 * to agree on text rectangle, scroll offset and pixel offsets, because cursorFromPoint undoes the
 * placement that paintText used. The edit painter also carries the font size over from its last
 * paint, so a point is measured against the text as it was drawn.
 */
#include "painter/Painter.h"

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/Edit.h"
#include "control/HotKey.h"
#include "desktop/Desktop.h"
#include "desktop/DesktopLink.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "window/Window.h"

CEBasePainter::CEBasePainter() = default;
CEBasePainter::~CEBasePainter() = default;

// Loading starts here and not in the constructor, because a virtual call from the base constructor
// would not reach a derived loadResources. The window and the link are stored first so that an
// override can already use getWindow and getDesktop. A null window clears both and still runs
// loadResources, so an override has to cope with a null desktop.
void CEBasePainter::attach(CEBaseWindow* window)
{
    m_window = window;
    m_desktopLink = window ? window->getDesktopLink() : nullptr;
    loadResources();
}

CEBasePainter* CEBasePainter::getFormPainter()
{
    if (!m_window)
        return nullptr;
    CEForm* form = m_window->getForm();
    if (!form)
        return nullptr;
    return form->getPainter();
}

CEDesktop* CEBasePainter::getDesktop() const { return m_desktopLink ? m_desktopLink->get() : nullptr; }

void CEBasePainter::loadResources() {}
bool CEBasePainter::isOpaque(CEBaseWindow* /*window*/) { return true; }
CIVector2 CEBasePainter::getMaxSize(CEBaseWindow* /*window*/) { return CIVector2(32000, 32000); }
CIVector2 CEBasePainter::getMinSize(CEBaseWindow* /*window*/) { return CIVector2(0, 0); }
CIVector2 CEBasePainter::getPreferredSize(CEBaseWindow* /*window*/) { return CIVector2(100, 20); }

// With a null window out stays as it was, so the caller has to give it a value beforehand.
void CEBasePainter::getClientRect(CEBaseWindow* window, CIntRect& out)
{
    if (window)
        out = window->getWindowRect();
}

void CEBasePainter::paint(CEBaseWindow* /*window*/, CQelCanvas* /*canvas*/) {}
void CEBasePainter::onEventA(CEBaseWindow* /*window*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}
void CEBasePainter::onEventB(CEBaseWindow* /*window*/, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {}
void CEBasePainter::onMouseDown(CEBaseWindow* /*window*/, int /*x*/, int /*y*/, int /*button*/) {}
void CEBasePainter::onMouseUp(CEBaseWindow* /*window*/, int /*x*/, int /*y*/, int /*button*/) {}
void CEBasePainter::onMouseMove(CEBaseWindow* /*window*/, int /*x*/, int /*y*/, int /*buttons*/) {}
void CEBasePainter::onMouseWheel(CEBaseWindow* /*window*/, float /*delta*/, int /*steps*/) {}
void CEBasePainter::onKeyDown(CEBaseWindow* /*window*/, int /*key*/, int /*modifiers*/) {}
void CEBasePainter::onKeyUp(CEBaseWindow* /*window*/, int /*key*/, int /*modifiers*/) {}
void CEBasePainter::onChar(CEBaseWindow* /*window*/, char16_t /*character*/, int /*modifiers*/) {}
void CEBasePainter::onFocusGained(CEBaseWindow* /*window*/) {}
void CEBasePainter::onFocusLost(CEBaseWindow* /*window*/) {}
void CEBasePainter::paintOverlay(CEBaseWindow* /*window*/, CQelCanvas* /*canvas*/) {}

void CECheckBoxPainter::checkedChanged(CEBaseWindow* /*checkBox*/) {}

void CEEditPainter::charTyped(char16_t /*character*/) {}

namespace {

bool pushTextRect(CQelCanvas* canvas, const CIntRect& t)
{
    return canvas->PushWindow(static_cast<float>(t.m_min.x), static_cast<float>(t.m_min.y),
                              static_cast<float>(t.m_max.x), static_cast<float>(t.m_max.y));
}

// Neither caller puts the former colour back, so the brush stays black after a focused field is
// painted.
void blackBrush(CQelCanvas* canvas)
{
    if (CQelBrush* brush = canvas->Brush())
        brush->setColor(CVector3(0.0f, 0.0f, 0.0f));
}

} // namespace

void CEEditPainter::paintText(CEBaseWindow* window, int scrollOffset, CQelCanvas* canvas)
{
    // The cast gives null for a null window as well as for one of another class, so the one test
    // below covers both.
    auto* edit = dynamic_cast<CEEdit*>(window);
    if (!edit || !canvas)
        return;
    const CIntRect t = getTextRect(edit);
    // Coordinates from here on count from the top left of the text rectangle. The early returns
    // all stand before this push, which keeps it paired with the PopWindow at the end.
    pushTextRect(canvas, t);
    // Remembered for measuring between paints (applyFont, cursorFromPoint).
    if (CQelFont* font = canvas->Font())
        m_fontSize = font->getSize();
    const CQelString text = edit->getCaption();
    const float s = static_cast<float>(scrollOffset);
    canvas->TextOutXY(s + 2.0f, 1.0f, text);
    if (edit->hasFocus()) {
        const int cursor = edit->getSelectionStart();
        const int anchor = edit->getSelectionEnd();
        // The caret column is the width of the text before it, cut to whole pixels. With 30 pixels
        // before the caret and a scroll offset of -10, the text starts at -8 and the caret covers
        // 21 to 22, directly left of the next character at 22.
        const int c = cursor == 0 ? 0 : static_cast<int>(canvas->TextWidth(text, cursor));
        const float h = static_cast<float>(t.height());
        blackBrush(canvas);
        // The caret: one pixel wide over the whole height.
        canvas->FrameRect(static_cast<float>(c) + s + 1.0f, 0.0f, static_cast<float>(c) + s + 2.0f, h, di_normal());
        if (anchor != cursor) {
            // The selection: a bar two pixels high from caret to anchor.
            const int e = static_cast<int>(canvas->TextWidth(text, anchor));
            canvas->FrameRect(s + static_cast<float>(c) + 1.0f, h - 2.0f, s + static_cast<float>(e) + 1.0f, h,
                              di_normal());
        }
    }
    canvas->PopWindow();
}

// Until a first paint has stored a size, this sets the initial 8. The canvas font keeps the size
// afterwards.
void CEEditPainter::applyFont(CQelCanvas* canvas)
{
    if (CQelFont* font = canvas ? canvas->Font() : nullptr)
        font->setSize(m_fontSize);
}

int CEEditPainter::cursorFromPoint(CEBaseWindow* window, int scrollOffset, const CIVector2& p, CQelCanvas* canvas)
{
    auto* edit = dynamic_cast<CEEdit*>(window);
    if (!edit || !canvas)
        return 0;
    const CIntRect t = getTextRect(edit);
    applyFont(canvas);
    // The reverse of the caret placement in paintText; getLeft brings p into the space of the text
    // rectangle. With the edit at 100, the text rectangle at 104, a scroll offset of -10 and p.x
    // of 35, x is 35 + 100 - 104 + 10 - 1 = 40, and a caret at column 40 is drawn from 40 - 10 + 1
    // = 31, the same spot.
    const int x = p.x + edit->getLeft() - t.m_min.x - scrollOffset - 1;
    return canvas->XPosToCurser(edit->getCaption(), static_cast<float>(x));
}

void CEHotKeyPainter::charTyped(char16_t /*character*/) {}

void CEHotKeyPainter::paintText(CEBaseWindow* window, int scrollOffset, CQelCanvas* canvas)
{
    auto* hotKey = dynamic_cast<CEHotKey*>(window);
    if (!hotKey || !canvas)
        return;
    const CIntRect t = getTextRect(hotKey);
    pushTextRect(canvas, t);
    const float s = static_cast<float>(scrollOffset);
    canvas->TextOutXY(s + 2.0f, 1.0f, hotKey->getKeyName());
    if (hotKey->hasFocus()) {
        // The caret always stands before the name.
        blackBrush(canvas);
        canvas->FrameRect(s + 1.0f, 0.0f, s + 2.0f, static_cast<float>(t.height()), di_normal());
    }
    canvas->PopWindow();
}

int CEHotKeyPainter::cursorFromPoint(CEBaseWindow* window, int scrollOffset, const CIVector2& p, CQelCanvas* canvas)
{
    auto* hotKey = dynamic_cast<CEHotKey*>(window);
    if (!hotKey || !canvas)
        return 0;
    const CIntRect t = getTextRect(hotKey);
    // The same conversion as for edits, but measured with whatever font the canvas holds, since no
    // size is kept here.
    const int x = p.x + hotKey->getLeft() - t.m_min.x - scrollOffset - 1;
    return canvas->XPosToCurser(hotKey->getKeyName(), static_cast<float>(x));
}

STabHit CENotebookPainter::hitTestTab(CEBaseWindow* /*notebook*/, const CIVector2& /*p*/) { return STabHit(); }

void CEDesktopPainter::paintBackground(CEDesktop* /*desktop*/, CQelCanvas* /*canvas*/) {}
void CEDesktopPainter::paintForeground(CEDesktop* /*desktop*/, CQelCanvas* /*canvas*/) {}
