// What the GUI tool programs (gui_show, gui_gallery) share: a layer that
// holds one desktop on the render window's canvas, and the program around
// it (arguments, the mounted folders, the SDL platform, a 960 x 720 window
// that --frames N closes after N frames).
#pragma once

#include <functional>
#include <string>

#include "application/StateApplication.h"
#include "core/RefPtr.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "text/QelString.h"

namespace guitool {

// One desktop on the canvas. Escape ends the program, all other input goes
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

    qel_refptr<CEDesktop> m_desktop;
    CEForm* m_form = nullptr;

private:
    double m_dt = 0.0;
};

// left,top,right,bottom
std::string rectText(const CIntRect& r);

// The whole program: `name <skin folder> [<game folder>] [--frames N]`.
// Mounts the folders, opens the window with the title and runs the one
// layer made by makeLayer; the exit code of the program (2 for a wrong
// command line).
int run(int argc, char** argv, const char* name, const CQelString& title,
        const std::function<CAppLayer*(CStateApplication*)>& makeLayer);

} // namespace guitool
