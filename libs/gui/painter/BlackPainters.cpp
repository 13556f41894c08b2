#include "painter/BlackPainters.h"

#include <algorithm>
#include <cmath>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "desktop/Desktop.h"
#include "desktop/GUISound.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "painter/PaintSteps.h"
#include "time/ValueTimeControls.h"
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
using paintsteps::widthOf;
using paintsteps::heightOf;

const CVector3 kBlack(0.0f, 0.0f, 0.0f);
const CVector3 kWhite(1.0f, 1.0f, 1.0f);
const CVector3 kDisabled(0.5f, 0.5f, 0.5f);

CEDesktopSkin* skinOf(CEDesktop* desktop) { return desktop ? desktop->getSkin() : nullptr; }

void fill(CQelCanvas* canvas, int left, int top, int right, int bottom, const DrawInfo& info)
{
    canvas->FrameRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                      static_cast<float>(bottom), info);
}

// The four bars of a 3-pixel outline of r.
void outlineBars(const CIntRect& r, CIntRect out[4])
{
    const int L = r.m_min.x, T = r.m_min.y, R = r.m_max.x, B = r.m_max.y;
    out[0] = CIntRect(L, T, R, T + 3);
    out[1] = CIntRect(L, B - 3, R, B);
    out[2] = CIntRect(L, T + 3, L + 3, B - 3);
    out[3] = CIntRect(R - 3, T + 3, R, B - 3);
}

CRect toRect(const CIntRect& r)
{
    return CRect(static_cast<float>(r.m_min.x), static_cast<float>(r.m_min.y), static_cast<float>(r.m_max.x),
                 static_cast<float>(r.m_max.y));
}

// The hover and press controls of buttons and check boxes.
void loadButtonControls(CEDesktop* desktop, const CQelString& hoverSound, const CQelString& clickSound,
                        qel_refptr<CBooleanTimeControl>& hover, qel_refptr<CBooleanTimeControl>& press)
{
    hover = makeBlackControl(desktop, 0.0, 0.0, 0.3);
    press = makeBlackControl(desktop, 0.0, 0.0, 0.2);
    if (!desktop)
        return;
    qel_refptr<CGUISound> rise(desktop->createSound(hoverSound, desktop->getDefaultHoverSound()));
    hover->setRiseSound(rise.get());
    qel_refptr<CGUISound> click(desktop->createSound(clickSound, desktop->getDefaultClickSound()));
    press->setRiseSound(click.get());
}

// The animated button look over r: the steps shared by the button painter
// and the toggle styles of the check box painter. p is the press level, q
// the hover level, a the form alpha.
void paintButtonLook(CEDesktop* desktop, CQelCanvas* canvas, CEBaseWindow* window, const CIntRect& r,
                     const CVector3& colour, float p, float q, float a, bool halfFrame, bool focused)
{
    CEDesktopSkin* skin = skinOf(desktop);
    if (p != 0.0f && skin)
        desktop->drawSkinFrame(r, skin->blackFrameDown.get(), skin->blackFrameDownInner, di_alpha_combine(a * p));
    setBrush(canvas, colour);
    setBrushAlpha(canvas, a);
    if (q != 0.0f)
        drawColorField(desktop, canvas, toRect(r), di_alpha_combine(a * q));
    if (skin) {
        if (halfFrame)
            desktop->drawSkinFrame(r, skin->blackHalfFrame.get(), skin->blackHalfFrameInner,
                                   di_alpha_combine(a * (1.0f - p)));
        else
            desktop->drawSkinFrame(r, skin->blackFrame.get(), skin->blackFrameInner, di_alpha_combine(a * (1.0f - p)));
    }
    // The caption turns into the complementary colour while pressed.
    setFontColour(canvas, CVector3(colour.x + p * (1.0f - 2.0f * colour.x), colour.y + p * (1.0f - 2.0f * colour.y),
                                   colour.z + p * (1.0f - 2.0f * colour.z)));
    setFontAlpha(canvas, a);
    const CIntRect i = desktop ? desktop->getButtonInnerRect(r) : r;
    auto* control = dynamic_cast<CEBaseControl*>(window);
    const CQelString caption = control ? control->getCaption() : CQelString();
    const float w = canvas->TextWidth(caption);
    const float h = canvas->TextHeight();
    canvas->TextOutXY(static_cast<float>(i.m_min.x) + static_cast<float>(i.m_max.x - i.m_min.x) * 0.5f - w * 0.5f,
                      static_cast<float>(i.m_min.y) + static_cast<float>(i.m_max.y - i.m_min.y) * 0.5f - h * 0.5f,
                      caption);
    setFontColour(canvas, kBlack);
    if (focused) {
        const double t = desktop ? desktop->getTime() : 0.0;
        setBrush(canvas, colour);
        setBrushAlpha(canvas, a * static_cast<float>(0.2 * std::cos(4.0 * t) + 0.4));
        fill(canvas, i.m_min.x + 2, i.m_min.y + 2, i.m_max.x - 2, i.m_max.y - 2, di_alpha_combine());
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Drawing helpers

void drawColorField(CEDesktop* desktop, CQelCanvas* canvas, const CRect& rect, const DrawInfo& info)
{
    CEDesktopSkin* skin = skinOf(desktop);
    if (!canvas || !skin || !skin->colorField)
        return;
    const double w = skin->colorField->getWidth(), h = skin->colorField->getHeight();
    const double t = desktop->getTime();
    const double c = std::cos(t), s = std::sin(t);
    const CRect source(static_cast<float>(w * (0.5 * c + 0.5)), static_cast<float>(h * (0.5 * s + 0.5)),
                       static_cast<float>(w * (0.4 * c + 0.5)), static_cast<float>(h * (0.4 * s + 0.5)));
    canvas->DrawStretch(rect, source, skin->colorField.get(), info);
}

void drawColorFieldOutline(CEDesktop* desktop, CQelCanvas* canvas, const CIntRect& rect, const DrawInfo& info)
{
    CIntRect bars[4];
    outlineBars(rect, bars);
    for (const CIntRect& bar : bars)
        drawColorField(desktop, canvas, toRect(bar), info);
}

void drawRectOutline(CQelCanvas* canvas, const CIntRect& rect, const DrawInfo& info)
{
    if (!canvas)
        return;
    CIntRect bars[4];
    outlineBars(rect, bars);
    for (const CIntRect& bar : bars)
        fill(canvas, bar.m_min.x, bar.m_min.y, bar.m_max.x, bar.m_max.y, info);
}

void drawUnderlineBracket(CQelCanvas* canvas, const CIntRect& rect, int k, const DrawInfo& info)
{
    if (!canvas)
        return;
    const int L = rect.m_min.x, T = rect.m_min.y, R = rect.m_max.x, B = rect.m_max.y;
    const int mid = (T + B) / 2;
    fill(canvas, L, B - k, R, B, info);
    fill(canvas, L, mid, L + k, B - k, info);
    fill(canvas, R - k, mid, R, B - k, info);
}

float blackFormAlpha(CEBasePainter* painter)
{
    if (!painter)
        return 1.0f;
    auto* form = dynamic_cast<CEBlackFormPainter*>(painter->getFormPainter());
    return form ? form->getContentAlpha() : 1.0f;
}

qel_refptr<CBooleanTimeControl> makeBlackControl(CEDesktop* desktop, double delay, double hold, double ramp)
{
    if (!desktop)
        return nullptr;
    qel_refptr<CTimeDataSource> source(new CDesktopTimeDataSource(desktop));
    return qel_refptr<CBooleanTimeControl>(new CBooleanTimeControl(delay, hold, ramp, source.get()));
}

// ---------------------------------------------------------------------------
// Form

CEBlackFormPainter::CEBlackFormPainter(int mode, double duration, float backgroundAlpha, const CQelString& openSound,
                                       const CQelString& closeSound)
    : m_mode(mode), m_duration(duration), m_backgroundAlpha(backgroundAlpha), m_openSound(openSound),
      m_closeSound(closeSound)
{
}

CEBlackFormPainter::~CEBlackFormPainter() = default;

void CEBlackFormPainter::loadResources()
{
    CEDesktop* desktop = getDesktop();
    m_background = makeBlackControl(desktop, 0.0, m_duration, m_duration);
    m_content = makeBlackControl(desktop, m_duration, 0.0, m_duration);
    if (!desktop)
        return;
    qel_refptr<CGUISound> open(desktop->createSound(m_openSound));
    qel_refptr<CGUISound> close(desktop->createSound(m_closeSound));
    m_background->setRiseSound(open.get());
    m_background->setFallSound(close.get());
}

float CEBlackFormPainter::getContentAlpha() { return m_contentAlpha; }

void CEBlackFormPainter::setFramed(const CVector3& fill, const CVector3& frame)
{
    m_framed = true;
    m_fill = fill;
    m_frame = frame;
}

int CEBlackFormPainter::captionBarHeight(CEBaseWindow* window)
{
    CEDesktop* desktop = window ? window->getDesktop() : nullptr;
    CQelCanvas* canvas = desktop ? desktop->getCanvas() : nullptr;
    CEDesktopSkin* skin = skinOf(desktop);
    const float text = canvas ? canvas->TextHeight() : 0.0f;
    const int hh = skin ? heightOf(skin->grayCorners) / 2 : 0;
    return static_cast<int>(text + 2.0f * static_cast<float>(hh));
}

void CEBlackFormPainter::getClientRect(CEBaseWindow* window, CIntRect& out)
{
    if (!window)
        return;
    const CIntRect r = window->getWindowRect();
    out = r;
    auto* form = dynamic_cast<CEForm*>(window);
    if (!form)
        return;
    CEDesktopSkin* skin = skinOf(form->getDesktop());
    if (form->hasCaptionBar()) {
        out.m_min.x += skin ? widthOf(skin->formLeft) : 0;
        out.m_min.y += captionBarHeight(form);
        out.m_max.x -= skin ? widthOf(skin->formRight) : 0;
        out.m_max.y -= skin ? heightOf(skin->formBottom) : 0;
    }
    if (form->getMenu())
        out.m_min.y += captionBarHeight(form);
}

void CEBlackFormPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* form = dynamic_cast<CEForm*>(window);
    if (!form || !canvas)
        return;
    CEWindowKeepAlive keep(form);
    const bool visible = form->isVisible();
    setTarget(m_background, visible);
    setTarget(m_content, visible);
    m_contentAlpha = valueOf(m_content, visible);
    const float v = valueOf(m_background, visible);
    if (v == 0.0f)
        return;

    const CIntRect r = form->getWindowRect();
    float o = 0.0f;
    if (!form->hasFixedOrder() && form->hasOpenAnimation()) {
        setBrush(canvas, m_fill);
        bool background = true;
        float alpha = m_backgroundAlpha;
        switch (m_mode) {
        case 0:
            alpha = v * m_backgroundAlpha;
            break;
        case 1:
            // Slides in from minus the form's right edge to its place.
            m_contentAlpha = 1.0f;
            o = static_cast<float>(r.m_max.x) * (v - 1.0f);
            break;
        case 2:
            break;
        default:
            background = false;
            break;
        }
        if (background) {
            setBrushAlpha(canvas, alpha);
            canvas->RectangleFill(static_cast<float>(r.m_min.x) + o, static_cast<float>(r.m_min.y),
                                  static_cast<float>(r.m_max.x) + o, static_cast<float>(r.m_max.y), di_normal());
            if (m_framed) {
                CIntRect bars[4];
                const int shift = static_cast<int>(o);
                outlineBars(CIntRect(r.m_min.x + shift, r.m_min.y, r.m_max.x + shift, r.m_max.y), bars);
                setBrush(canvas, m_frame);
                for (const CIntRect& bar : bars)
                    fill(canvas, bar.m_min.x, bar.m_min.y, bar.m_max.x, bar.m_max.y, di_normal());
            }
        }
        setBrushAlpha(canvas, 1.0f);

        if (form->hasCaptionBar() && m_contentAlpha != 0.0f) {
            CEDesktopSkin* skin = skinOf(form->getDesktop());
            const int hh = skin ? heightOf(skin->grayCorners) / 2 : 0;
            setFontColour(canvas, kWhite);
            setFontAlpha(canvas, m_contentAlpha);
            const CQelString caption = form->getCaption();
            const float w = canvas->TextWidth(caption);
            canvas->TextOutXY(static_cast<float>(r.m_min.x) + static_cast<float>(r.m_max.x - r.m_min.x) * 0.5f -
                                  w * 0.5f + o,
                              static_cast<float>(r.m_min.y + hh), caption);
            setFontAlpha(canvas, 1.0f);
        }
    }

    CIntRect c;
    getClientRect(form, c);
    canvas->PushWindow(static_cast<float>(c.m_min.x) + o, static_cast<float>(c.m_min.y),
                       static_cast<float>(c.m_max.x) + o, static_cast<float>(c.m_max.y));
    if (m_contentAlpha != 0.0f)
        form->paintChildren();
    canvas->PopWindow();
    paintOverlay(form, canvas);
}

int CEBlackFormPainter::hitTestFrame(CEForm* form, const CIVector2& p)
{
    CEDesktopSkin* skin = skinOf(form ? form->getDesktop() : nullptr);
    if (!form || !skin)
        return FormFrameNone;
    const CIntRect r = form->getWindowRect();
    return paintsteps::formFrameAt(r, *skin, p);
}

CIVector2 CEBlackFormPainter::getOuterSize(CEForm* form, const CIVector2& clientSize)
{
    CIVector2 size = clientSize;
    if (!form)
        return size;
    CEDesktopSkin* skin = skinOf(form->getDesktop());
    if (form->hasCaptionBar()) {
        size.x += skin ? widthOf(skin->formLeft) + widthOf(skin->formRight) : 0;
        size.y += captionBarHeight(form) + (skin ? heightOf(skin->formBottom) : 0);
    }
    if (form->getMenu())
        size.y += captionBarHeight(form);
    return size;
}

// ---------------------------------------------------------------------------
// Panel and label

void CEBlackPanelPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    if (!window || !canvas)
        return;
    auto* container = dynamic_cast<CEBaseContainer*>(window);
    pushWindow(canvas, container ? container->getInnerRect() : window->getWindowRect());
    window->paintChildren();
    canvas->PopWindow();
    paintOverlay(window, canvas);
}

void CEBlackLabelPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    CEBaseWindow* label = window;
    if (!label || !canvas || !label->isVisible())
        return;
    const float a = blackFormAlpha(this);
    const CIntRect r = label->getWindowRect();
    if (m_highlight) {
        setBrush(canvas, kBlack);
        setBrushAlpha(canvas, 0.3f * a);
        drawColorField(label->getDesktop(), canvas, toRect(r), di_alpha_combine(0.8f * a));
    }
    setFontColour(canvas, m_colour);
    setFontAlpha(canvas, a);
    canvas->TextOutXY(static_cast<float>(r.m_min.x), static_cast<float>(r.m_min.y), label->getText());
    setFontAlpha(canvas, 1.0f);
    setBrushAlpha(canvas, 1.0f);
    paintOverlay(window, canvas);
}

// ---------------------------------------------------------------------------
// Button

CEBlackButtonPainter::CEBlackButtonPainter(const CVector3& colour, const CQelString& hoverSound,
                                           const CQelString& clickSound, int frameStyle)
    : m_colour(colour), m_hoverSound(hoverSound), m_clickSound(clickSound), m_frameStyle(frameStyle)
{
}

CEBlackButtonPainter::~CEBlackButtonPainter() = default;

void CEBlackButtonPainter::loadResources()
{
    loadButtonControls(getDesktop(), m_hoverSound, m_clickSound, m_hover, m_press);
}

void CEBlackButtonPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* button = dynamic_cast<CEButton*>(window);
    if (!button || !canvas || !button->isVisible())
        return;
    CEWindowKeepAlive keep(button);
    CEDesktop* desktop = button->getDesktop();
    const float a = blackFormAlpha(this);
    setTarget(m_hover, isHovered(desktop, button));
    setTarget(m_press, button->isPressed());
    const CVector3 colour = button->isEnabled() ? m_colour : kDisabled;
    const float p = valueOf(m_press, button->isPressed());
    const float q = valueOf(m_hover, isHovered(desktop, button));
    paintButtonLook(desktop, canvas, button, button->getWindowRect(), colour, p, q, a, m_frameStyle != 0,
                    button->hasFocus());
    setBrushAlpha(canvas, 1.0f);
    setFontAlpha(canvas, 1.0f);
    paintOverlay(button, canvas);
}

// ---------------------------------------------------------------------------
// Check box

CEBlackCheckBoxPainter::CEBlackCheckBoxPainter(int skinStyle, const CVector3& colour, const CQelString& hoverSound,
                                               const CQelString& clickSound)
    : CEStdCheckBoxPainter(skinStyle), m_colour(colour), m_hoverSound(hoverSound), m_clickSound(clickSound)
{
}

CEBlackCheckBoxPainter::~CEBlackCheckBoxPainter() = default;

void CEBlackCheckBoxPainter::loadResources()
{
    loadButtonControls(getDesktop(), m_hoverSound, m_clickSound, m_hover, m_press);
}

void CEBlackCheckBoxPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* box = dynamic_cast<CECheckBox*>(window);
    if (!box || !canvas || !box->isVisible())
        return;
    CEWindowKeepAlive keep(box);
    CEDesktop* desktop = box->getDesktop();
    const float a = blackFormAlpha(this);
    setFontAlpha(canvas, a);
    setTarget(m_hover, isHovered(desktop, box));
    setTarget(m_press, box->isChecked());
    const CVector3 colour = box->isEnabled() ? m_colour : kDisabled;
    const float p = valueOf(m_press, box->isChecked());
    const float q = valueOf(m_hover, isHovered(desktop, box));
    const CIntRect r = box->getWindowRect();
    const int style = box->getStyle();
    if (style == 0 || style == 1) {
        // Cells of the button sheet; the levels are not drawn, the sounds
        // still play.
        int column = 3, row = 2;
        if (style == 0)
            row = box->isChecked() ? 0 : 2;
        else if (box->isChecked())
            column = 2, row = 2;
        else
            column = 3, row = 3;
        CEDesktopSkin* skin = skinOf(desktop);
        if (desktop)
            desktop->drawButtonCell(r.m_min.x + 1, r.m_min.y, column, row, a);
        // The caption spans the box's whole height, centred: the button's
        // inner rectangle of a box lower than the button's corners kept only
        // the caption's upper half.
        const CIntRect inner = desktop ? desktop->getButtonInnerRect(r) : r;
        const CIntRect i(inner.m_min.x, r.m_min.y, inner.m_max.x, r.m_max.y);
        pushWindow(canvas, i);
        setFontColour(canvas, kWhite);
        const float textTop = std::floor(std::max(0.0f, (static_cast<float>(i.height()) - canvas->TextHeight()) / 2));
        canvas->TextOutXY(static_cast<float>(skin ? skin->getCellWidth() : 0), textTop, box->getCaption());
        setBrush(canvas, kWhite);
        if (box->hasFocus())
            fill(canvas, 0, i.height() - 2, i.width(), i.height(), di_normal());
        setBrush(canvas, kBlack);
        canvas->PopWindow();
    } else {
        paintButtonLook(desktop, canvas, box, r, colour, p, q, a, false, box->hasFocus());
        setBrushAlpha(canvas, 1.0f);
        setFontAlpha(canvas, 1.0f);
        setBrush(canvas, kBlack);
    }
    setFontAlpha(canvas, 1.0f);
    paintOverlay(box, canvas);
}

void CEBlackCheckBoxPainter::checkedChanged(CEBaseWindow* window)
{
    auto* box = dynamic_cast<CECheckBox*>(window);
    if (box && m_press)
        m_press->jumpTo(box->isChecked());
}
