#include "painter/StdEditPainters.h"

#include <algorithm>
#include <cmath>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "font/QelFont.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "window/Window.h"

namespace {

void paintSunkenFrame(CEBaseWindow* window)
{
    CEDesktop* desktop = window ? window->getDesktop() : nullptr;
    CEDesktopSkin* skin = desktop ? desktop->getSkin() : nullptr;
    if (!skin)
        return;
    desktop->drawSkinFrame(window->getWindowRect(), skin->silverButton.pressed.get(), skin->silverButton.inner,
                           di_alpha_combine());
}

// The grey button's inner rectangle; a field too low for a line of the
// font size between the corners keeps the line's height (and a pixel
// above and below it), centred, so that its text is not cut to a few rows.
CIntRect innerTextRect(CEBaseWindow* window, float fontSize)
{
    if (!window)
        return CIntRect();
    CEDesktop* desktop = window->getDesktop();
    const CIntRect r = window->getWindowRect();
    CIntRect t = desktop ? desktop->getButtonInnerRect(r) : r;
    const int line = static_cast<int>(std::ceil(fontSize)) + 4;
    if (t.height() < line - 4 && r.height() > 0) {
        const int inset = std::max(0, (r.height() - line) / 2);
        t.m_min.y = r.m_min.y + inset;
        t.m_max.y = r.m_max.y - inset;
    }
    return t;
}

// Dark text on the light sunken field, whatever colour the canvas's font
// was left with by the painters before.
void darkText(CQelCanvas* canvas)
{
    if (CQelFont* font = canvas ? canvas->Font() : nullptr)
        font->setColor(CVector3(0.0f, 0.0f, 0.0f));
}

} // namespace

void CEStdEditPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    paintSunkenFrame(window);
    darkText(canvas);
    paintOverlay(window, canvas);
}

CIntRect CEStdEditPainter::getTextRect(CEBaseWindow* edit) { return innerTextRect(edit, m_fontSize); }

void CEStdHotKeyPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    paintSunkenFrame(window);
    darkText(canvas);
    paintOverlay(window, canvas);
}

CIntRect CEStdHotKeyPainter::getTextRect(CEBaseWindow* hotKey) { return innerTextRect(hotKey, 8.0f); }
