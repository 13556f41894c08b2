// The painter protocol: every window draws through a CEBasePainter that it
// holds by counted reference; the painter owns the look (what is drawn, the
// client area, hit tests of parts) and reads every control state at paint
// time. One painter serves one window. The bases of the control kinds below
// add the operations their controls call; the families (standard, black,
// inventory grids, the bitmap desktop painter) derive from them.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CEBaseWindow;
class CEDesktop;
class CEDesktopLink;
class CEForm;
class CQelCanvas;

class CEBasePainter : public ReferenceQelOB {
public:
    CEBasePainter();
    ~CEBasePainter() override;
    CEBasePainter(const CEBasePainter&) = delete;
    CEBasePainter& operator=(const CEBasePainter&) = delete;

    // Records the window and its desktop, then loadResources.
    virtual void attach(CEBaseWindow* window);
    // The painter of the window's form; null unattached or outside a form.
    virtual CEBasePainter* getFormPainter();
    virtual void loadResources();
    virtual bool isOpaque(CEBaseWindow* window);
    virtual CIVector2 getMaxSize(CEBaseWindow* window);
    virtual CIVector2 getMinSize(CEBaseWindow* window);
    virtual CIVector2 getPreferredSize(CEBaseWindow* window);
    // The client area the children are placed in; the base gives the window
    // rectangle unchanged.
    virtual void getClientRect(CEBaseWindow* window, CIntRect& out);
    virtual void paint(CEBaseWindow* window, CQelCanvas* canvas);
    virtual void onEventA(CEBaseWindow* window, int32_t a, int32_t b, int32_t c);
    virtual void onEventB(CEBaseWindow* window, int32_t a, int32_t b, int32_t c);
    virtual void onMouseDown(CEBaseWindow* window, int x, int y, int button);
    virtual void onMouseUp(CEBaseWindow* window, int x, int y, int button);
    virtual void onMouseMove(CEBaseWindow* window, int x, int y, int buttons);
    virtual void onMouseWheel(CEBaseWindow* window, float delta, int steps);
    virtual void onKeyDown(CEBaseWindow* window, int key, int modifiers);
    virtual void onKeyUp(CEBaseWindow* window, int key, int modifiers);
    virtual void onChar(CEBaseWindow* window, char16_t character, int modifiers);
    virtual void onFocusGained(CEBaseWindow* window);
    virtual void onFocusLost(CEBaseWindow* window);
    virtual void paintOverlay(CEBaseWindow* window, CQelCanvas* canvas);

    // The attached window; null before attach. Not owned.
    CEBaseWindow* getWindow() const { return m_window; }
    // The desktop recorded at attach; null unattached or once the desktop has
    // died.
    CEDesktop* getDesktop() const;

protected:
    CEBaseWindow* m_window = nullptr;
    qel_refptr<CEDesktopLink> m_desktopLink;
};

class CEPanelPainter : public CEBasePainter {};
class CELabelPainter : public CEBasePainter {};
class CEBevelPainter : public CEBasePainter {};
class CEButtonPainter : public CEBasePainter {};
class CEStatusBarPainter : public CEBasePainter {};
class CEProgressBarPainter : public CEBasePainter {};

// Frame-hit codes of hitTestFrame.
enum EFormFrameHit : int {
    FormFrameNone = 0,
    FormFrameCaption = 1,
    FormFrameTopLeft = 2,
    FormFrameTopRight = 3,
    FormFrameBottomLeft = 4,
    FormFrameBottomRight = 5,
};

class CEFormPainter : public CEBasePainter {
public:
    // p in the coordinates of the form's window rectangle.
    virtual int hitTestFrame(CEForm* form, const CIVector2& p) = 0;
    // The window size that gives the client size.
    virtual CIVector2 getOuterSize(CEForm* form, const CIVector2& clientSize) = 0;
};

// Menu lines are drawn by their form; these operations have no caller.
class CEMenuPainter : public CEBasePainter {
public:
    virtual void menuOperation1() = 0;
    virtual void menuOperation2() = 0;
    virtual void menuOperation3() = 0;
};

class CECheckBoxPainter : public CEBasePainter {
public:
    // The skin style a button-look check box is drawn with.
    virtual int getSkinStyle(CEBaseWindow* checkBox) = 0;
    // Called after the checked flag was stored.
    virtual void checkedChanged(CEBaseWindow* checkBox);
    virtual bool queryOption(CEBaseWindow* checkBox) = 0;
};

// The text painting of edits: the text at the scroll offset inside the text
// rectangle, and for a focused edit the caret and a bar under the selection.
// The font size the text was drawn with is kept for measuring between paints.
class CEEditPainter : public CEBasePainter {
public:
    virtual void charTyped(char16_t character);
    // In the coordinates of the edit's window rectangle.
    virtual CIntRect getTextRect(CEBaseWindow* edit) = 0;
    virtual void paintText(CEBaseWindow* edit, int scrollOffset, CQelCanvas* canvas);
    // Sets the canvas font to the size of the last paintText.
    virtual void applyFont(CQelCanvas* canvas);
    // The character index under p (edit coordinates).
    virtual int cursorFromPoint(CEBaseWindow* edit, int scrollOffset, const CIVector2& p, CQelCanvas* canvas);

    float getFontSize() const { return m_fontSize; }

protected:
    float m_fontSize = 8.0f;
};

class CEHotKeyPainter : public CEBasePainter {
public:
    virtual void charTyped(char16_t character);
    // In the coordinates of the hot key's window rectangle.
    virtual CIntRect getTextRect(CEBaseWindow* hotKey) = 0;
    // The key name; a focused field shows the caret before it.
    virtual void paintText(CEBaseWindow* hotKey, int scrollOffset, CQelCanvas* canvas);
    virtual int cursorFromPoint(CEBaseWindow* hotKey, int scrollOffset, const CIVector2& p, CQelCanvas* canvas);
};

class CEScrollBarPainter;

class CEListBoxPainter : public CEBasePainter {
public:
    virtual int getLineHeight(CEBaseWindow* listBox) = 0;
    // y relative to the top of the item area.
    virtual void paintItem(CEBaseWindow* listBox, CQelCanvas* canvas, int index, const CQelString& text,
                           bool checked, int value, int y) = 0;
    // Relative to the list box's top-left corner.
    virtual CIntRect getItemArea(CEBaseWindow* listBox) = 0;
    // A new painter of the list box's own scroll bar (the caller takes the
    // first reference).
    virtual CEScrollBarPainter* createScrollBarPainter() = 0;
    virtual void getScrollBarBounds(CEBaseWindow* listBox, int& x, int& y, int& width, int& height) = 0;
    virtual int getCheckColumnWidth(CEBaseWindow* listBox) = 0;
};

struct STabHit {
    bool found = false;
    int32_t index = 0;
};

class CENotebookPainter : public CEBasePainter {
public:
    // Not found in the base.
    virtual STabHit hitTestTab(CEBaseWindow* notebook, const CIVector2& p);
};

// Part codes of CEScrollBarPainter::hitTest.
enum EScrollBarPart : int {
    ScrollPartNone = 0,
    ScrollPartFirstArrow = 1,
    ScrollPartSecondArrow = 2,
    ScrollPartTrackBefore = 3,
    ScrollPartTrackAfter = 4,
    ScrollPartThumb = 5,
};

class CEScrollBarPainter : public CEBasePainter {
public:
    virtual int hitTest(CEBaseWindow* scrollBar, const CIVector2& p) = 0;
    // The thumb position as a fraction of the track.
    virtual float positionFromPoint(CEBaseWindow* scrollBar, const CIVector2& p) = 0;
    // Width and height of an arrow button.
    virtual CIVector2 getButtonSize(CEBaseWindow* scrollBar) = 0;
};

// Installed in the desktop's public painter member; never attached.
class CEDesktopPainter : public CEBasePainter {
public:
    // Before the forms, after the canvas state was reset.
    virtual void paintBackground(CEDesktop* desktop, CQelCanvas* canvas);
    // After the forms and the dragged object, before the cursor.
    virtual void paintForeground(CEDesktop* desktop, CQelCanvas* canvas);
};
