// The standard painters of the simple windows: labels, bevels, buttons
// (with the skin-style table), the small-font button, check boxes, status
// bars and progress bars, plus the progress-bar drawing they share with
// other looks. Everything comes from the desktop's skin set; the painters
// keep no state between frames but their constructor values.
//
// Skin styles of buttons and button-look check boxes:
//   0 silver, 1 blue, 2 other, 3 blue at alpha 0.8, 4 other at 0.8,
//   5 light blue, 6 the grey bevel pieces (pressed pieces when pressed,
//   otherwise the normal ones), 7 light blue at 0.8, 8 silver at 0.8,
//   9 red, 10 red at 0.8; any other style draws no background.
// Each skin has a pressed, a hover and a normal picture: pressed wins over
// hover, and hover shows only on the desktop's hovered window while it is
// enabled.
#pragma once

#include <cstdint>

#include "math/Box.h"
#include "painter/Painter.h"

class CEDesktop;
class CQelCanvas;

// Which picture of a skin style to draw.
enum class EButtonLook : int { Normal, Hover, Pressed };

// The background of a skin style over rect; false (nothing drawn) for a
// style outside 0-10 or without a desktop.
bool drawButtonSkin(CEDesktop* desktop, const CIntRect& rect, int skinStyle, EButtonLook look);

// A progress bar over rect filled to fraction (clamped to 0..1; a fraction
// that is not a number draws an empty bar). framed draws the grey frame
// half a corner inside rect (the pressed pieces when lowered); the bar lies
// margin + 3 pixels inside that and grows from the left, or from the top
// down when not horizontal.
void drawProgressBar(CEDesktop* desktop, CQelCanvas* canvas, const CIntRect& rect, float fraction, bool horizontal,
                     bool framed, bool lowered, int margin);

class CEStdLabelPainter : public CELabelPainter {
public:
    // framed: the label sits on the silver skin.
    explicit CEStdLabelPainter(bool framed = false) : m_framed(framed) {}
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;

protected:
    bool m_framed;
};

class CEStdBevelPainter : public CEBevelPainter {
public:
    // lineOnly: a separator line along the top edge in the current pen.
    explicit CEStdBevelPainter(bool lineOnly = false) : m_lineOnly(lineOnly) {}
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;

protected:
    bool m_lineOnly;
};

class CEStdButtonPainter : public CEButtonPainter {
public:
    explicit CEStdButtonPainter(int skinStyle = 0) : m_skinStyle(skinStyle) {}
    // Skin, then the caption centred in the inner rectangle (grey while
    // disabled), then a two-pixel bar along the bottom of it when focused.
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    int getSkinStyle() const { return m_skinStyle; }

protected:
    int32_t m_skinStyle;
};

// The silver button at font size 8; the canvas gets its font size back.
class CEStdButtonSmallFontPainter : public CEStdButtonPainter {
public:
    CEStdButtonSmallFontPainter() : CEStdButtonPainter(0) {}
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
};

// Check boxes of style 0 and 1 show a symbol cell of the button sheet in
// front of the caption; the other styles look like a button of the skin
// style, red and pressed while checked.
class CEStdCheckBoxPainter : public CECheckBoxPainter {
public:
    explicit CEStdCheckBoxPainter(int skinStyle = 0) : m_skinStyle(skinStyle) {}
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    int getSkinStyle(CEBaseWindow* checkBox) override;
    bool queryOption(CEBaseWindow* checkBox) override;

protected:
    int32_t m_skinStyle;
};

// The grey frame, then every panel of width other than 0 from half a corner
// right of the left edge, each with its text, without gaps.
class CEStdStatusBarPainter : public CEStatusBarPainter {
public:
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
};

// drawProgressBar with the bar's values; an empty range draws an empty bar.
class CEStdProgressBarPainter : public CEProgressBarPainter {
public:
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
};
