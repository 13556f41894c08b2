// CEEdit: a single-line text field. Its text is the control's caption; it
// keeps a caret (cursor), the other end of the selection (anchor) and the
// horizontal offset the text is drawn at. Clicks place the caret, Backspace,
// Del, Pos 1, Left, Right and End edit and move it (Shift extends the
// selection), characters 30-255 are typed in; every change of the text and
// every click sends the action event to the key handler. The painter
// (CEEditPainter) draws the frame, then the text, caret and selection.
//
// Caret and anchor always lie in 0 .. length of the text: a new caption and
// the selection setters clamp them, and the handlers clamp again before they
// use them.
#pragma once

#include <cstdint>

#include "window/Window.h"

class CEEditPainter;

class CEEdit : public CEBaseControl {
public:
    // The text scrolls by this many pixels when the caret leaves the view on
    // the left.
    static constexpr int kScrollStep = 30;

    CEEdit(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CEEdit() override;

    // The width available to the text: the window width less the side pieces
    // of the gray frame and 6.
    int getWidth() override;
    // The painter's look, then its text painting; nothing while hidden.
    void paint() override;
    bool canFocus() override;
    // Base handling (painter hook, event 12, focus), then inside the edit:
    // the caret under the point (the anchor too unless Shift is held) and
    // the action event with the button.
    void onMouseDown(int x, int y, int button) override;
    void onKeyDown(int key, int modifiers) override;
    void onKeyUp(int key, int modifiers) override;
    void onChar(char16_t character, int modifiers) override;
    // Keeps caret and anchor inside the new text.
    void setCaption(const CQelString& caption) override;

    // The caret; the anchor is raised to it when below. No scrolling, no
    // event.
    void setSelectionStart(int index);
    int getSelectionStart() const { return m_cursor; }
    // The anchor.
    void setSelectionEnd(int index);
    int getSelectionEnd() const { return m_anchor; }
    // Never positive.
    int getScrollOffset() const { return m_scrollOffset; }
    // Scrolls so that the caret lies inside the visible width.
    void ensureCursorVisible();

protected:
    // Keeps caret and anchor inside the text, then the painter's text.
    void paintAfterPainter(CEBasePainter* painter, CQelCanvas* canvas) override;
    CEEditPainter* editPainter() const;
    void clampSelection();
    bool shiftHeld() const;
    bool hasSelection() const { return m_cursor != m_anchor; }
    // Removes the selected characters; the caret goes to their start.
    void deleteSelection();
    void sendAction(int param);

    int32_t m_scrollOffset = 0;
    int32_t m_cursor = 0;
    int32_t m_anchor = 0;
};
