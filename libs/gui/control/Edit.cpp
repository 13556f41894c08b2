/*
 * Edits the caption in place around two indices, the caret and the anchor, which are equal when
 * nothing is selected. Input handlers first clamp both, then change text or caret, then call
 * ensureCursorVisible, which adjusts the scroll offset that painting and hit testing share. The
 * painter supplies the text measuring and the mapping from a point to an index, so without a
 * CEEditPainter typing still works but clicks and scrolling leave caret and offset alone.
 */
#include "control/Edit.h"

#include <algorithm>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "painter/Painter.h"
#include "platform/Keys.h"

CEEdit::CEEdit(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseControl(desktop, parent, painter)
{
}

CEEdit::~CEEdit() = default;

CEEditPainter* CEEdit::editPainter() const { return dynamic_cast<CEEditPainter*>(m_painter.get()); }

int CEEdit::getWidth()
{
    int sides = 0;
    if (CEDesktop* desktop = getDesktop())
        if (CEDesktopSkin* skin = desktop->getSkin())
            if (skin->grayLeftRight)
                sides = skin->grayLeftRight->getWidth();
    // With side pieces 4 wide and a window of 110, the text gets 110 - 4 - 6 = 100.
    return width() - sides - 6;
}

void CEEdit::paint()
{
    if (m_visible)
        CEBaseControl::paint();
}

void CEEdit::paintAfterPainter(CEBasePainter* painter, CQelCanvas* canvas)
{
    // The caption may have become shorter since the last input, so the indices are brought into
    // range before the painter reads them.
    clampSelection();
    if (auto* text = dynamic_cast<CEEditPainter*>(painter))
        text->paintText(this, m_scrollOffset, canvas);
}

bool CEEdit::canFocus() { return true; }

void CEEdit::setCaption(const CQelString& caption)
{
    CEBaseControl::setCaption(caption);
    clampSelection();
}

void CEEdit::clampSelection()
{
    const int length = m_caption.length();
    m_cursor = std::clamp(m_cursor, 0, length);
    m_anchor = std::clamp(m_anchor, 0, length);
}

void CEEdit::setSelectionStart(int index)
{
    m_cursor = std::clamp(index, 0, m_caption.length());
    clampSelection();
    // Start 5 with the anchor at 2 gives 5 and 5, an empty selection. To select a range, set the
    // start first and the end after it.
    if (m_anchor < m_cursor)
        m_anchor = m_cursor;
}

void CEEdit::setSelectionEnd(int index)
{
    m_anchor = std::clamp(index, 0, m_caption.length());
    clampSelection();
}

bool CEEdit::shiftHeld() const
{
    CEDesktop* desktop = getDesktop();
    return desktop && (desktop->isKeyDown(QelKey::ShiftLeft) || desktop->isKeyDown(QelKey::ShiftRight));
}

void CEEdit::sendAction(int param) { sendEvent(keyHandler, GuiEventAction, param, nullptr); }

void CEEdit::ensureCursorVisible()
{
    clampSelection();
    CQelCanvas* canvas = getCanvas();
    CEEditPainter* painter = editPainter();
    CQelFont* font = canvas ? canvas->Font() : nullptr;
    if (!painter || !font)
        return;
    // Measured with the size the text was last drawn with.
    const float savedSize = font->getSize();
    // This may change the size of the canvas's shared font, which is why the old size is saved
    // above and put back at the end.
    painter->applyFont(canvas);
    const int caretX = static_cast<int>(canvas->TextWidth(m_caption, m_cursor));
    const int visible = getWidth();
    // Caret beyond the right edge: the offset puts it exactly on the edge. Caret at 130 in a view
    // of 100 gives -30.
    if (caretX + m_scrollOffset > visible) {
        m_scrollOffset = visible - caretX;
    } else {
        // Caret left of the view: scroll back in steps until it shows, stopping at 0. With the
        // caret at 10 and offset -50, the first step gives -20, and the next would pass 0 and so
        // ends there.
        while (caretX + m_scrollOffset < 0) {
            if (m_scrollOffset + kScrollStep > 0) {
                m_scrollOffset = 0;
                break;
            }
            m_scrollOffset += kScrollStep;
        }
    }
    m_scrollOffset = std::min(m_scrollOffset, 0);
    font->setSize(savedSize);
}

void CEEdit::deleteSelection()
{
    // The caret can lie on either side of the anchor. Caret 7 and anchor 3 remove four characters
    // from index 3 and leave both at 3.
    const int from = std::min(m_cursor, m_anchor);
    const int to = std::max(m_cursor, m_anchor);
    m_caption.remove(from, to - from);
    m_cursor = from;
    ensureCursorVisible();
    m_anchor = m_cursor;
}

void CEEdit::onMouseDown(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    CEBaseControl::onMouseDown(x, y, button);
    if (!m_visible || !m_enabled || !isInside(x, y))
        return;
    clampSelection();
    CQelCanvas* canvas = getCanvas();
    if (CEEditPainter* painter = editPainter(); painter && canvas) {
        m_cursor = std::clamp(painter->cursorFromPoint(this, m_scrollOffset, CIVector2(x, y), canvas), 0,
                              m_caption.length());
        ensureCursorVisible();
    }
    // Must follow the caret placement: without Shift the selection collapses onto the new caret,
    // with Shift the old anchor stays and the range spans both.
    if (!shiftHeld())
        m_anchor = m_cursor;
    sendAction(button);
}

void CEEdit::onKeyDown(int key, int /*modifiers*/)
{
    if (!m_visible || !m_enabled)
        return;
    if (CEDesktop* desktop = getDesktop(); desktop && desktop->isButtonHeld())
        return;
    CEWindowKeepAlive keep(this);
    clampSelection();
    const int length = m_caption.length();
    switch (key) {
    case QelKey::Backspace:
        if (hasSelection()) {
            deleteSelection();
        } else if (m_cursor > 0) {
            // The caret steps back first, so it already names the character to remove.
            --m_cursor;
            m_caption.remove(m_cursor, 1);
            ensureCursorVisible();
            m_anchor = m_cursor;
        }
        // The event goes out even if the caret stood at 0 and nothing was removed.
        sendAction(-1);
        return;
    case QelKey::Delete:
        if (hasSelection()) {
            deleteSelection();
        } else if (m_cursor < length) {
            m_caption.remove(m_cursor, 1);
            ensureCursorVisible();
        }
        sendAction(-1);
        return;
    case QelKey::Home: m_cursor = 0; break;
    case QelKey::Left: m_cursor = std::max(0, m_cursor - 1); break;
    case QelKey::Right: m_cursor = std::min(length, m_cursor + 1); break;
    case QelKey::End: m_cursor = length; break;
    default: return;
    }
    // Reached by the four caret keys alone; they scroll and move the anchor but send no action
    // event.
    ensureCursorVisible();
    if (!shiftHeld())
        m_anchor = m_cursor;
}

void CEEdit::onKeyUp(int /*key*/, int /*modifiers*/) {}

void CEEdit::onChar(char16_t character, int /*modifiers*/)
{
    if (!m_visible || !m_enabled || character < 30 || character > 255)
        return;
    CEWindowKeepAlive keep(this);
    if (CEEditPainter* painter = editPainter())
        painter->charTyped(character);
    clampSelection();
    // Typing replaces the selection: in "abcd" with 1 to 3 selected, x gives "axd" and the caret
    // ends at 2.
    if (hasSelection())
        deleteSelection();
    if (m_cursor == m_caption.length())
        m_caption.append(character);
    else
        m_caption.insert(m_cursor, CQelString(character));
    ++m_cursor;
    m_anchor = m_cursor;
    ensureCursorVisible();
    sendAction(-1);
}
