/*
 * Stands between the platform's keyboard and mouse and the game, so that a frame's input can come
 * from the devices or from a demo. beginFrame starts each frame: it empties the queues and then
 * fills them through recordFrame or playFrame. Both paths use applyKey and applyMouse, which keeps
 * held keys, presses and queues in step whatever the source. A frame-end event divides the demo
 * into frames, and m_cursor remembers where playback goes on.
 */
#include "demo/DemoInput.h"

#include <cmath>

TKeyEvent CDemoKeyboard::popEvent()
{
    if (m_queue.empty())
        return TKeyEvent();
    TKeyEvent event = m_queue.front();
    m_queue.pop_front();
    return event;
}

// Reading uses the motion up: a second call in the same frame gives zero. The speed factor is
// applied here, so the motion stored in a demo does not depend on it.
CVector3 CDemoMouse::getMovement()
{
    const CVector3 movement(m_motionX * m_speed, m_motionY * m_speed, 0.0f);
    m_motionX = 0;
    m_motionY = 0;
    return movement;
}

int CDemoMouse::popEvent()
{
    // An empty queue leaves the event position at that of the last event popped.
    if (m_queue.empty())
        return 0;
    const Pending event = m_queue.front();
    m_queue.pop_front();
    m_eventX = event.x;
    m_eventY = event.y;
    return event.code;
}

// The manager is used at once and must not be null. Either device may be null; the frame methods
// then skip it.
CDemoInput::CDemoInput(CGameDemoManager* manager, CQelKeyboard* keyboard, CQelMouse* mouse)
    : m_manager(manager), m_sourceKeyboard(keyboard), m_sourceMouse(mouse),
      m_keyReceiver(manager->createReceiver(CQelString(kKeyboardReceiver), 0, nullptr)),
      m_mouseReceiver(manager->createReceiver(CQelString(kMouseReceiver), 0, nullptr)), m_keyboard(this),
      m_mouse(this)
{
}

// Events the game did not pop in the last frame are dropped here, while held keys and buttons
// carry over. False means that the demo has run out.
bool CDemoInput::beginFrame()
{
    m_keyboard.m_queue.clear();
    m_keyboard.m_pressed.beginFrame();
    m_mouse.m_queue.clear();
    m_mouse.m_pressed.beginFrame();
    m_mouse.m_motionX = 0;
    m_mouse.m_motionY = 0;
    if (m_manager->getState() == CGameDemoManager::StatePlaying)
        return playFrame();
    recordFrame();
    return true;
}

void CDemoInput::applyKey(const TKeyEvent& event)
{
    if (event.isPressed()) {
        m_keyboard.m_down.insert(event.key);
        // Noted apart from the held set, because a key pressed and released within one frame is no
        // longer in m_down when the game looks.
        m_keyboard.m_pressed.notePress(event.key);
    } else {
        m_keyboard.m_down.erase(event.key);
    }
    m_keyboard.m_queue.push_back(event);
}

void CDemoInput::applyMouse(int code, int32_t x, int32_t y)
{
    // A down code is itself the button's index, and an up code is one after LeftUp is subtracted.
    // Other codes go into the queue without touching a button.
    if (code >= QelMouseEvent::LeftDown && code <= QelMouseEvent::RightDown) {
        m_mouse.m_buttons[code] = true;
        m_mouse.m_pressed.notePress(code);
    } else if (code >= QelMouseEvent::LeftUp && code <= QelMouseEvent::RightUp)
        m_mouse.m_buttons[code - QelMouseEvent::LeftUp] = false;
    m_mouse.m_queue.push_back({code, x, y});
}

namespace {

int32_t wholePixels(float value)
{
    // Must come before the clamp: fmin and fmax pass over a NaN, which would come out as 1000000
    // instead of 0. The clamp keeps the rounded value well inside int32_t.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::lround(std::fmax(-1.0e6f, std::fmin(1.0e6f, value))));
}

} // namespace

// Also runs when nothing is recorded, since this is how live input reaches the game. The state is
// read once, so a frame is recorded as a whole or not at all.
void CDemoInput::recordFrame()
{
    const bool recording = m_manager->getState() == CGameDemoManager::StateRecording;
    if (m_sourceKeyboard)
        while (m_sourceKeyboard->hasEvents()) {
            const TKeyEvent event = m_sourceKeyboard->popEvent();
            applyKey(event);
            if (!recording)
                continue;
            qel_refptr<CGameKeyEvent> key(new CGameKeyEvent());
            key->m_type = event.isPressed() ? CGameKeyEvent::kPressed : CGameKeyEvent::kReleased;
            key->m_virtualKey = event.key;
            key->m_key = event.character;
            key->m_info = event.flags;
            key->m_shiftL = event.isShift();
            m_keyReceiver->recordEvent(key.get());
        }
    if (m_sourceMouse) {
        // The platform's positions and motion before the speed factor.
        m_sourceMouse->setSpeed(1.0f);
        while (m_sourceMouse->hasEvents()) {
            const int code = m_sourceMouse->popEvent();
            const CVector3 at = m_sourceMouse->getEventPosition();
            applyMouse(code, wholePixels(at.x), wholePixels(at.y));
            if (!recording)
                continue;
            qel_refptr<CGameMouseEvent> mouse(new CGameMouseEvent());
            mouse->m_type = code;
            mouse->m_x = wholePixels(at.x);
            mouse->m_y = wholePixels(at.y);
            m_mouseReceiver->recordEvent(mouse.get());
        }
        const CVector3 motion = m_sourceMouse->getMovement();
        const CVector3 position = m_sourceMouse->getPosition();
        m_mouse.m_motionX = wholePixels(motion.x);
        m_mouse.m_motionY = wholePixels(motion.y);
        m_mouse.m_x = wholePixels(position.x);
        m_mouse.m_y = wholePixels(position.y);
        // A frame without motion stores no motion event, even if the position changed. Clicks of
        // the frame stand before its motion in the demo.
        if (recording && (m_mouse.m_motionX || m_mouse.m_motionY)) {
            qel_refptr<CGameMouseEvent> mouse(new CGameMouseEvent());
            mouse->m_type = CGameMouseEvent::kMotion;
            mouse->m_x = m_mouse.m_x;
            mouse->m_y = m_mouse.m_y;
            mouse->m_realMouseX = m_mouse.m_motionX;
            mouse->m_realMouseY = m_mouse.m_motionY;
            m_mouseReceiver->recordEvent(mouse.get());
        }
    }
    // Written last and also for a frame without input, so an idle frame still takes up one frame
    // of playback.
    if (recording) {
        qel_refptr<CGameDesktopEvent> end(new CGameDesktopEvent());
        end->m_type = CGameDesktopEvent::kFrameEnd;
        m_keyReceiver->recordEvent(end.get());
    }
}

bool CDemoInput::playFrame()
{
    // The platform's own input of the frame is dropped: the demo replaces it.
    if (m_sourceKeyboard)
        while (m_sourceKeyboard->hasEvents())
            m_sourceKeyboard->popEvent();
    if (m_sourceMouse) {
        while (m_sourceMouse->hasEvents())
            m_sourceMouse->popEvent();
        (void)m_sourceMouse->getMovement();
    }
    CGameDemo* demo = m_manager->getDemo();
    const int count = demo ? demo->getEvents().getCount() : 0;
    // At the end of the demo, or without one, held keys and buttons are let go so that none stays
    // down after playback.
    if (m_cursor >= count) {
        m_keyboard.m_down.clear();
        for (bool& button : m_mouse.m_buttons)
            button = false;
        return false;
    }
    // Takes events up to the next frame end. For key, motion, end, end, the first call takes three
    // events, the second takes one, and the third returns false. A last frame without an end mark
    // stops at count.
    while (m_cursor < count) {
        CGameEvent* event = demo->getEvents().get(m_cursor++);
        if (auto* key = dynamic_cast<CGameKeyEvent*>(event)) {
            TKeyEvent platform;
            platform.key = key->m_virtualKey;
            platform.character = static_cast<char16_t>(key->m_key);
            // Keeps the three low flag bits and rebuilds the pressed flag from the event's type,
            // so the type alone decides between press and release.
            platform.flags = static_cast<uint8_t>(key->m_info & 0x07);
            if (key->m_type == CGameKeyEvent::kPressed)
                platform.flags |= TKeyEvent::FlagPressed;
            applyKey(platform);
        } else if (auto* mouse = dynamic_cast<CGameMouseEvent*>(event)) {
            if (mouse->m_type == CGameMouseEvent::kMotion) {
                m_mouse.m_motionX += mouse->m_realMouseX;
                m_mouse.m_motionY += mouse->m_realMouseY;
                m_mouse.m_x = mouse->m_x;
                m_mouse.m_y = mouse->m_y;
            } else {
                applyMouse(mouse->m_type, mouse->m_x, mouse->m_y);
            }
        } else if (auto* desktop = dynamic_cast<CGameDesktopEvent*>(event)) {
            if (desktop->m_type == CGameDesktopEvent::kFrameEnd)
                break;
        }
    }
    ++m_playedFrames;
    return true;
}
