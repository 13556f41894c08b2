// Controls under real input: a desktop (640 x 480) on the recording canvas
// with one shown form at (0, 0) that fills it and has no painter, so a
// child's local point is the desktop point minus the child's position. The
// headless platform and the scripted input driver deliver keys and the
// mouse through CEDesktop::handleInput, as a frame would. EventLog records
// what a window sends to its key handler or event receiver.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "platform/HeadlessPlatform.h"
#include "platform/Keys.h"
#include "platform/ScriptedInput.h"
#include "window/Window.h"

namespace guitest {

// Every event received, as (type, parameter).
class EventLog : public CQelOB {
public:
    struct SEvent {
        int type;
        int param;
        bool operator==(const SEvent&) const = default;
    };

    int receiveEvent(CQelOB* /*sender*/, int type, int param, CQelOB* /*object*/, bool* /*handled*/) override
    {
        events.push_back({type, param});
        return 0;
    }
    int count(int type) const
    {
        int n = 0;
        for (const SEvent& e : events)
            n += e.type == type;
        return n;
    }
    std::vector<int> types() const
    {
        std::vector<int> out;
        for (const SEvent& e : events)
            out.push_back(e.type);
        return out;
    }
    void clear() { events.clear(); }

    std::vector<SEvent> events;
};

class ControlDesktop : public ::testing::Test {
protected:
    ControlDesktop() : canvas(640, 480), desktop(new CEDesktop(&canvas))
    {
        canvas.setWindowSize(CIVector2(640, 480));
        desktop->setComputer(&computer);
        input.setFrameHandler([this] { desktop->handleInput(); });
        form = new CEForm(desktop.get(), nullptr, nullptr);
        form->setBounds(0, 0, 640, 480);
        form->show(false);
    }

    CHeadlessComputer computer;
    testsupport::ScriptedInput input{&computer};
    testsupport::RecordingCanvas canvas;
    qel_refptr<CEDesktop> desktop;
    CEForm* form = nullptr;
};

} // namespace guitest
