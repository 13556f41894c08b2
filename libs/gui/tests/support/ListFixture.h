// The collection controls (list box, tree view, notebook) under real input:
// the skinned desktop of SkinFixture.h with the headless platform, so keys
// and Shift come through CEDesktop::handleInput as in a frame, and one shown
// form at (0, 0) that fills the canvas and paints its children without a
// frame (a standard panel painter), so a child's desktop point is its own
// position plus the local point. The canvas font is "FixedTest" at size 12
// (lines 12 high, characters 6 wide) until a painter sets another size.
// GuiEventLog.h records what a window sends to its key handler or receiver.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "form/Form.h"
#include "painter/StdPainters.h"
#include "platform/HeadlessPlatform.h"
#include "platform/Keys.h"
#include "platform/ScriptedInput.h"
#include "GuiEventLog.h"
#include "SkinFixture.h"
#include "window/Window.h"

namespace guitest {

class ListDesktop : public SkinnedDesktop {
protected:
    void SetUp() override
    {
        SkinnedDesktop::SetUp();
        canvas.setPixelSize(CIVector2(canvas.getWidth(), canvas.getHeight()));
        canvas.Font()->setSize(12.0f);
        desktop->setComputer(&computer);
        input.setFrameHandler([this] { desktop->handleInput(); });
        form = new CEForm(desktop.get(), nullptr, new CEStdPanelPainter());
        form->setBounds(0, 0, canvas.getWidth(), canvas.getHeight());
        form->show(false);
    }
    // Presses and releases the left button at a desktop point, in one frame.
    void click(int x, int y) { input.click(static_cast<float>(x), static_cast<float>(y)).frame(); }
    void key(int code) { input.key(code).frame(); }
    // Shift goes down a frame before the key and up a frame after it: the key
    // state is that of the end of a frame.
    void shiftKey(int code)
    {
        input.keyDown(QelKey::ShiftLeft, 0, TKeyEvent::FlagShift).frame();
        input.key(code, 0, TKeyEvent::FlagShift).frame();
        input.keyUp(QelKey::ShiftLeft).frame();
    }
    void shiftClick(int x, int y)
    {
        input.keyDown(QelKey::ShiftLeft, 0, TKeyEvent::FlagShift).frame();
        click(x, y);
        input.keyUp(QelKey::ShiftLeft).frame();
    }

    CHeadlessComputer computer;
    testsupport::ScriptedInput input{&computer};
    CEForm* form = nullptr;
};

} // namespace guitest
