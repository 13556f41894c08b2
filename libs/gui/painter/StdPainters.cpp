/*
 * Paints panels and forms from the desktop's skin and lays out the area their children are drawn
 * in. The form paint measures the caption and menu heights with the canvas font and stores them in
 * the painter; the client rectangle and the outer size then work from stored heights, so what they
 * answer depends on the last paint. The heights belong to the painter, not to a form. Without a
 * skin the borders count as zero wide and the frame is not drawn, but children are still painted.
 * Both paints clip the children to a pushed window and draw the overlay after popping it.
 */
#include "painter/StdPainters.h"

#include <cmath>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "painter/PaintSteps.h"
#include "window/Window.h"

namespace {

using paintsteps::widthOf;
using paintsteps::heightOf;

CEDesktopSkin* skinOf(CEBaseWindow* window)
{
    CEDesktop* desktop = window ? window->getDesktop() : nullptr;
    return desktop ? desktop->getSkin() : nullptr;
}

bool pushWindow(CQelCanvas* canvas, const CIntRect& r)
{
    return canvas->PushWindow(static_cast<float>(r.m_min.x), static_cast<float>(r.m_min.y),
                              static_cast<float>(r.m_max.x), static_cast<float>(r.m_max.y));
}

} // namespace

// ---------------------------------------------------------------------------
void CEStdPanelPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    if (!window || !canvas)
        return;
    auto* container = dynamic_cast<CEBaseContainer*>(window);
    // A window that is not a container has no inner rectangle, so its children get the whole
    // window.
    const CIntRect inner = container ? container->getInnerRect() : window->getWindowRect();
    pushWindow(canvas, inner);
    window->paintChildren();
    canvas->PopWindow();
    paintOverlay(window, canvas);
}

// ---------------------------------------------------------------------------
void CEStdFormPainter::getClientRect(CEBaseWindow* window, CIntRect& out)
{
    if (!window)
        return;
    const CIntRect r = window->getWindowRect();
    // Set before the cast, so a window that is not a form still gets its full rectangle. A null
    // window leaves out as the caller passed it.
    out = r;
    auto* form = dynamic_cast<CEForm*>(window);
    if (!form)
        return;
    if (form->hasCaptionBar()) {
        CEDesktopSkin* skin = skinOf(window);
        const int left = skin ? widthOf(skin->formLeft) : 0;
        const int right = skin ? widthOf(skin->formRight) : 0;
        const int bottom = skin ? heightOf(skin->formBottom) : 0;
        // The top inset is the measured caption, not a skin piece. With borders of 4, a caption of
        // 20 and a form from (0, 0) to (200, 100), the client area is (4, 20) to (196, 96).
        out = CIntRect(r.m_min.x + left, r.m_min.y + m_captionHeight, r.m_max.x - right, r.m_max.y - bottom);
    }
    if (form->getMenu())
        out.m_min.y += m_menuLineHeight;
}

void CEStdFormPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    auto* form = dynamic_cast<CEForm*>(window);
    if (!form || !canvas || !form->isVisible())
        return;
    // Painting the children and notifying the owner run other code while the form is still in use
    // here, so it is held until the return.
    CEWindowKeepAlive keep(form);
    CEDesktop* desktop = form->getDesktop();
    CEDesktopSkin* skin = skinOf(form);
    const int hh = skin ? skin->getHalfCornerHeight() : 0;
    // Has to come before TextHeight, which measures with the current font. The size is not
    // restored afterwards.
    if (CQelFont* font = canvas->Font())
        font->setSize(8.0f);
    // Compared at the end; the first paint of a captioned form usually differs from the initial 10
    // and so notifies the owner.
    const int old = m_captionHeight;
    // Half a corner above and below the text: a text height of 12.5 and a half corner of 4 give
    // 20.5, stored as 20.
    const float bar = canvas->TextHeight() + 2.0f * static_cast<float>(hh);
    const CIntRect r = form->getWindowRect();
    if (form->hasCaptionBar()) {
        if (desktop && skin) {
            desktop->drawSkinFrame(r, skin->silverButton.normal.get(), skin->silverButton.inner, di_alpha_combine());
            // Drawn after the silver frame because it covers that frame's top.
            const CIntRect strip(r.m_min.x, r.m_min.y, r.m_max.x, static_cast<int>(static_cast<float>(r.m_min.y) + bar));
            desktop->drawSkinFrame(strip, skin->blueButton.normal.get(), skin->blueButton.inner, di_alpha_combine());
        }
        canvas->TextOutXY(static_cast<float>(r.m_min.x + 6), static_cast<float>(r.m_min.y + hh), form->getCaption());
        m_captionHeight = static_cast<int>(bar);
    } else {
        m_captionHeight = 0;
    }
    // One bar a row of the menu's entries (they wrap inside the form).
    int menuRows = 1;
    if (CEMenu* menu = form->getMenu()) {
        // The borders narrow the menu only under a caption bar, as in getClientRect; otherwise the
        // rows would wrap at another width than the one they are shown in.
        const int left = skin && form->hasCaptionBar() ? widthOf(skin->formLeft) : 0;
        const int right = skin && form->hasCaptionBar() ? widthOf(skin->formRight) : 0;
        menuRows = menu->getRowCount(canvas, r.width() - left - right);
    }
    // The bar is truncated before it is multiplied: 20.5 with three rows gives 60, not 61.
    m_menuLineHeight = form->getMenu() ? static_cast<int>(bar) * menuRows : 0;

    CIntRect client;
    // Reads both heights, so it must follow their assignment above.
    getClientRect(form, client);
    pushWindow(canvas, client);
    form->paintChildren();
    canvas->PopWindow();
    paintOverlay(form, canvas);

    // The client area moved: tell the form's owner.
    if (m_captionHeight != old)
        form->fireChanged();
}

int CEStdFormPainter::hitTestFrame(CEForm* form, const CIVector2& p)
{
    CEDesktopSkin* skin = skinOf(form);
    // Without a skin there are no border pieces to hit, so the whole form answers none.
    if (!form || !skin)
        return FormFrameNone;
    const CIntRect r = form->getWindowRect();
    return paintsteps::formFrameAt(r, *skin, p);
}

CIVector2 CEStdFormPainter::getOuterSize(CEForm* form, const CIVector2& clientSize)
{
    CIVector2 size = clientSize;
    if (!form)
        return size;
    CEDesktopSkin* skin = skinOf(form);
    if (form->hasCaptionBar() && skin) {
        // Undoes the insets of getClientRect: a client of 192 by 76 with borders of 4 and a
        // caption of 20 gives 200 by 100.
        size.x += widthOf(skin->formLeft) + widthOf(skin->formRight);
        size.y += m_captionHeight + heightOf(skin->formBottom);
    } else if (form->hasCaptionBar()) {
        size.y += m_captionHeight;
    }
    if (form->getMenu()) {
        CEDesktop* desktop = form->getDesktop();
        CQelCanvas* canvas = desktop ? desktop->getCanvas() : nullptr;
        const float text = canvas ? canvas->TextHeight() : 0.0f;
        const int hh = skin ? skin->getHalfCornerHeight() : 0;
        size.y = static_cast<int>(static_cast<float>(size.y) + text + 2.0f * static_cast<float>(hh));
    }
    return size;
}
