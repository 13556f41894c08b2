// The black painter family: the look of the game's menus, dialogs, HUD
// windows and settings panels. Dark translucent forms with a centred white
// caption, controls drawn from the black frame skins and the drifting colour
// field, and small animations (form fade or slide, hover and press fades, a
// pulsing focus marker) with interface sounds. Every animation is a timed
// control on the desktop clock made when the painter loads its resources, so
// it advances only while the window is painted.
//
// Every control painter of the family multiplies its alphas by the content
// alpha of its form when the form is painted by a CEBlackFormPainter (the
// form paints before its children in the same frame), so controls fade with
// their form. This header holds the form, panel, label, button and check-box
// members and the drawing helpers the family shares; BlackListPainters.h the
// list, notebook, scroll-bar, edit and hot-key members.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "painter/Painter.h"
#include "painter/StdButtonPainters.h"
#include "text/QelString.h"

class CBooleanTimeControl;
class CEDesktop;
class CGUISound;
struct DrawInfo;

// A stretched window of "hud/colorfield.jpg" over rect that drifts with the
// desktop clock t: source (w(0.5 cos t + 0.5), h(0.5 sin t + 0.5)) to
// (w(0.4 cos t + 0.5), h(0.4 sin t + 0.5)). Nothing without the image.
void drawColorField(CEDesktop* desktop, CQelCanvas* canvas, const CRect& rect, const DrawInfo& info);
// The four 3-pixel bars of drawRectOutline, each filled by drawColorField.
void drawColorFieldOutline(CEDesktop* desktop, CQelCanvas* canvas, const CIntRect& rect, const DrawInfo& info);
// A 3-pixel outline inside rect in the current brush: top and bottom bars
// over the whole width, the side bars between them.
void drawRectOutline(CQelCanvas* canvas, const CIntRect& rect, const DrawInfo& info);
// An underline of the given thickness along the bottom of rect with end bars
// rising to half its height, in the current brush.
void drawUnderlineBracket(CQelCanvas* canvas, const CIntRect& rect, int thickness, const DrawInfo& info);

// The content alpha of the form painter of painter's window when that is a
// black form painter, else 1.
float blackFormAlpha(CEBasePainter* painter);

// A counted boolean control on a new desktop time source; null without a
// desktop.
qel_refptr<CBooleanTimeControl> makeBlackControl(CEDesktop* desktop, double delay, double hold, double ramp);

// Mode 0 fades the background in, mode 1 slides it in from the left, mode 2
// shows it at once; any other mode draws no background. Opening fades the
// background in over the duration, then the caption and children over the
// next; closing runs the other way round. Empty sound names are silent.
class CEBlackFormPainter : public CEFormPainter {
public:
    CEBlackFormPainter(int mode, double duration, float backgroundAlpha, const CQelString& openSound,
                       const CQelString& closeSound);
    ~CEBlackFormPainter() override;

    void loadResources() override;
    void getClientRect(CEBaseWindow* window, CIntRect& out) override;
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    int hitTestFrame(CEForm* form, const CIVector2& p) override;
    CIVector2 getOuterSize(CEForm* form, const CIVector2& clientSize) override;
    // Stored by every paint; 0..1.
    virtual float getContentAlpha();

    int getMode() const { return m_mode; }
    double getDuration() const { return m_duration; }
    // A form that opens over other black forms (a message box): its
    // background in the fill colour instead of black, inside a 3-pixel
    // frame in the frame colour, so it stands apart from what lies under it.
    void setFramed(const CVector3& fill, const CVector3& frame);
    bool isFramed() const { return m_framed; }

protected:
    // Text height of the desktop canvas + both caption margins, truncated.
    int captionBarHeight(CEBaseWindow* window);

    int32_t m_mode;
    double m_duration;
    float m_backgroundAlpha;
    CQelString m_openSound;
    CQelString m_closeSound;
    float m_contentAlpha = 0.0f;
    bool m_framed = false;
    CVector3 m_fill{0.0f, 0.0f, 0.0f};
    CVector3 m_frame{0.0f, 0.0f, 0.0f};
    qel_refptr<CBooleanTimeControl> m_background;
    qel_refptr<CBooleanTimeControl> m_content;
};

// The children in the inner rectangle; no background of its own.
class CEBlackPanelPainter : public CEPanelPainter {
public:
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
};

// The text at the label's top left in the colour; a highlighted label lies
// on the colour field.
class CEBlackLabelPainter : public CELabelPainter {
public:
    CEBlackLabelPainter(int highlight, const CVector3& colour) : m_highlight(highlight), m_colour(colour) {}
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;

protected:
    int32_t m_highlight;
    CVector3 m_colour;
};

// The frame skin of the style (0 full, otherwise half), the colour field
// fading in while hovered, the pressed frame fading in while pressed with the
// caption turning to the complementary colour, a pulsing focus frame. Empty
// sound names take the desktop's default hover and click sounds.
class CEBlackButtonPainter : public CEButtonPainter {
public:
    CEBlackButtonPainter(const CVector3& colour, const CQelString& hoverSound, const CQelString& clickSound,
                         int frameStyle);
    ~CEBlackButtonPainter() override;

    void loadResources() override;
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;

protected:
    CVector3 m_colour;
    CQelString m_hoverSound;
    CQelString m_clickSound;
    int32_t m_frameStyle;
    qel_refptr<CBooleanTimeControl> m_hover;
    qel_refptr<CBooleanTimeControl> m_press;
};

// Check boxes of style 0 and 1 show a cell of the button sheet and the
// caption; the toggle styles look like a full-frame black button pressed
// while checked. The skin style goes to the standard base (getSkinStyle).
// A state set from code (setChecked) shows at once and silently; a user's
// check animates and clicks. Empty sound names take the desktop defaults.
class CEBlackCheckBoxPainter : public CEStdCheckBoxPainter {
public:
    CEBlackCheckBoxPainter(int skinStyle, const CVector3& colour, const CQelString& hoverSound,
                           const CQelString& clickSound);
    ~CEBlackCheckBoxPainter() override;

    void loadResources() override;
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    void checkedChanged(CEBaseWindow* checkBox) override;

protected:
    CVector3 m_colour;
    CQelString m_hoverSound;
    CQelString m_clickSound;
    qel_refptr<CBooleanTimeControl> m_hover;
    qel_refptr<CBooleanTimeControl> m_press;
};
