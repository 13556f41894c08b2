// A shown form in the standard look on the skinned test desktop (see
// SkinFixture.h), fed through the headless platform, for the edit and
// hot-key suites: key presses go through the platform's queues, so Shift is
// read from the key state as on a real keyboard, and clicks go through the
// desktop's routing. The form's client area starts at (105, 124) on the
// desktop once it has been painted (the fixture paints it once).
#pragma once

#include "GuiEventLog.h"
#include "SkinFixture.h"
#include "form/Form.h"
#include "painter/StdPainters.h"
#include "platform/HeadlessPlatform.h"
#include "platform/ScriptedInput.h"
#include "window/Window.h"

namespace guitest {

class FormOnDesktop : public SkinnedDesktop {
protected:
    void SetUp() override
    {
        SkinnedDesktop::SetUp();
        desktop->setComputer(&platform);
        input.setFrameHandler([this] { desktop->handleInput(); });
        form = new CEForm(desktop.get(), nullptr, new CEStdFormPainter());
        form->setBounds(CIntRect(100, 100, 400, 300));
        form->show(false);
        desktop->paint(0.0);
    }

    // A press and release of the button at a point of the window.
    void click(CEBaseWindow* window, int x, int y, int button = GuiButtonLeft)
    {
        const CIVector2 g = window->toGlobal(CIVector2(x, y));
        desktop->mouseDown(button, g.x, g.y);
        desktop->mouseUp(button, g.x, g.y);
    }
    // Shift down or up in its own frame: the key state is the one at the end
    // of a frame.
    void holdShift(bool down)
    {
        if (down)
            input.keyDown(QelKey::ShiftLeft, 0, TKeyEvent::FlagShift).frame();
        else
            input.keyUp(QelKey::ShiftLeft).frame();
    }

    CHeadlessComputer platform;
    testsupport::ScriptedInput input{&platform};
    CEForm* form = nullptr;
};

} // namespace guitest
