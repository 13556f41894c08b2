#include "painter/StdEditPainters.h"

#include "canvas/DrawInfo.h"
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

CIntRect innerTextRect(CEBaseWindow* window)
{
    if (!window)
        return CIntRect();
    CEDesktop* desktop = window->getDesktop();
    return desktop ? desktop->getButtonInnerRect(window->getWindowRect()) : window->getWindowRect();
}

} // namespace

void CEStdEditPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    paintSunkenFrame(window);
    paintOverlay(window, canvas);
}

CIntRect CEStdEditPainter::getTextRect(CEBaseWindow* edit) { return innerTextRect(edit); }

void CEStdHotKeyPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    paintSunkenFrame(window);
    paintOverlay(window, canvas);
}

CIntRect CEStdHotKeyPainter::getTextRect(CEBaseWindow* hotKey) { return innerTextRect(hotKey); }
