// Scripted keyboard and mouse input through the headless platform
// (CHeadlessComputer, "Headless"): the driver posts platform events, and a
// frame hands them to the platform's keyboard and mouse queues
// (processEvents), where a desktop's handleInput reads them. It is no second
// platform and knows nothing of the GUI; a frame handler set by the test
// does the reading.
//
// One frame delivers the pointer position first (the last move), then the
// key events, then the mouse codes, whatever the order of posting; a script
// that needs the pointer at two places runs a frame between, or places its
// button events with mouseEventAt.
//
//   createComputer(CQelString(CHeadlessComputer::kName));
//   testsupport::ScriptedInput input;
//   input.setFrameHandler([&] { desktop.handleInput(); });
//   input.moveTo(10, 10).key(QelKey::Left).type(u"a").press().release().wheelDown().frame();
//   input.moveTo(50, 50).press().frame();   // a drag: press ...
//   input.moveTo(53, 51).frame();           // ... move ...
//   input.release().frame();                // ... and drop
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/HeadlessPlatform.h"
#include "platform/Keys.h"

namespace testsupport {

class ScriptedInput {
public:
    // Posts to the given platform, or (null) to the live headless platform
    // of each call (CHeadlessComputer::current()); nothing when there is none.
    explicit ScriptedInput(CHeadlessComputer* platform = nullptr) : m_platform(platform) {}

    // A key event: key is a QelKey code, modifiers TKeyEvent::FlagShift,
    // FlagControl, FlagAlt.
    ScriptedInput& keyDown(int key, char16_t character = 0, uint8_t modifiers = 0);
    ScriptedInput& keyUp(int key, uint8_t modifiers = 0);
    // Down with the character, then up.
    ScriptedInput& key(int key, char16_t character = 0, uint8_t modifiers = 0);
    // Each character as key(keyFor(c), c, modifiers): letters with their key
    // code (capitals with Shift), digits, space, tab ("\t"), enter ("\n",
    // character '\r'), backspace ("\b"); other characters with key code 0.
    ScriptedInput& type(std::u16string_view text);

    // The pointer in window pixels.
    ScriptedInput& moveTo(float x, float y);
    // Buttons 0 left, 1 middle, 2 right (QelMouseEvent codes 0..2 and 10..12).
    ScriptedInput& press(int button = 0);
    ScriptedInput& release(int button = 0);
    // Move there, press and release, all in the next frame.
    ScriptedInput& click(float x, float y, int button = 0);
    ScriptedInput& wheelDown() { return mouseEvent(QelMouseEvent::WheelDown); }
    ScriptedInput& wheelUp() { return mouseEvent(QelMouseEvent::WheelUp); }
    // Any mouse code.
    ScriptedInput& mouseEvent(int code);
    // A mouse code that happened with the pointer at x, y, before the moves
    // posted after it in the same frame (a real platform's button events
    // carry their position): a press and the start of a drag in one frame.
    ScriptedInput& mouseEventAt(int code, float x, float y);

    // Called after each frame has filled the queues.
    void setFrameHandler(std::function<void()> handler) { m_handler = std::move(handler); }
    // processEvents, then the frame handler. False when there is no platform
    // or it asked to close.
    bool frame();

    // The key code type() uses for a character, and whether it needs Shift.
    static int keyFor(char16_t c, bool* shift = nullptr);

private:
    CHeadlessComputer* platform() const { return m_platform ? m_platform : CHeadlessComputer::current(); }

    CHeadlessComputer* m_platform;
    std::function<void()> m_handler;
};

} // namespace testsupport
