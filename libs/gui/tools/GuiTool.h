// What the GUI tool programs (gui_show, gui_gallery, gui_inventory,
// gui_settings) share: a layer that holds one desktop on the render window's
// canvas, and the program around it (arguments, the mounted folders, the SDL
// platform, a window of 960 x 720 or of --size WxH that --frames N closes
// after N frames). The GUI's canvas is 720 high whatever the window (as wide
// as the window's aspect asks): at 800 x 600 the same layout shows scaled
// down by 5/6; the tools report rectangles in window pixels.
#pragma once

#include <functional>
#include <string>

#include "application/StateApplication.h"
#include "core/RefPtr.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "platform/Platform.h"
#include "text/QelString.h"

namespace guitool {

// left,top,right,bottom
std::string rectText(const CIntRect& r);

// One desktop on the canvas. A press of Escape ends the program (taken from
// the key queue, so a tap between two frames counts), all other input goes
// to the desktop; every frame clears to blue, paints the desktop, then calls
// painted().
class CDesktopLayer : public CAppLayer {
public:
    using CAppLayer::CAppLayer;

    // Makes the desktop (with a canvas only), then fill.
    void init() override;
    void onThink(double dt) override;
    void paint(CQelCanvas* canvas) override;
    void exit() override;

protected:
    // Puts the program's windows on the new desktop; m_form holds its form.
    virtual void fill(CEDesktop* desktop) = 0;
    virtual void painted() {}
    // A rectangle of the canvas in window pixels (rounded), as a rectangle
    // and as rectText.
    CIntRect toWindow(const CIntRect& r);
    std::string windowRect(const CIntRect& r) { return rectText(toWindow(r)); }

    qel_refptr<CEDesktop> m_desktop;
    CEForm* m_form = nullptr;

private:
    double m_dt = 0.0;
};

// The value after the option (`--page Graphic`), null when the option is
// not given.
const char* optionValue(int argc, char** argv, const char* option);

// The whole program: `name <skin folder> [<game folder>] [--frames N]
// [--size WxH] [options of the tool]`. Mounts the folders, opens the window
// with the title and runs the one layer made by makeLayer; the exit code of
// the program (2 for a wrong command line).
int run(int argc, char** argv, const char* name, const CQelString& title,
        const std::function<CAppLayer*(CStateApplication*)>& makeLayer);

} // namespace guitool
