// Keyboard 0 and mouse 0 as the layers see them while a demo records or
// plays. Each frame (beginFrame, before the layers think) the wrappers take
// the frame's input: when recording, every event of the platform's queues
// and the relative mouse motion become demo events, closed by a frame-end
// desktop event; when playing, the next recorded frame replaces the
// platform's queues and key and button state. Both paths serve the layers
// from the same frame queue, so a played frame looks like the recorded one.
#pragma once

#include <cstdint>
#include <deque>
#include <set>

#include "core/RefPtr.h"
#include "demo/GameDemo.h"
#include "platform/Keys.h"
#include "platform/Platform.h"

class CDemoInput;

class CDemoKeyboard : public CQelKeyboard {
public:
    explicit CDemoKeyboard(CDemoInput* owner) : m_owner(owner) {}
    bool isKeyDown(int keyCode) override { return m_down.count(keyCode) != 0 || m_pressed.wasPressed(keyCode); }
    bool hasEvents() override { return !m_queue.empty(); }
    TKeyEvent popEvent() override;

private:
    friend class CDemoInput;
    CDemoInput* m_owner;
    std::deque<TKeyEvent> m_queue;
    std::set<int> m_down;
    CFramePresses m_pressed;
};

class CDemoMouse : public CQelMouse {
public:
    explicit CDemoMouse(CDemoInput* owner) : m_owner(owner) {}
    bool isButtonDown(int button) override
    {
        return button >= 0 && button < 3 && (m_buttons[button] || m_pressed.wasPressed(button));
    }
    int getButtonCount() override { return 3; }
    void setSpeed(float speed) override { m_speed = speed; }
    CVector3 getPosition() override { return CVector3(m_x * m_speed, m_y * m_speed, 0.0f); }
    // The frame's motion once; 0 until the next frame.
    CVector3 getMovement() override;
    bool hasEvents() override { return !m_queue.empty(); }
    int popEvent() override;
    CVector3 getEventPosition() override { return CVector3(m_eventX * m_speed, m_eventY * m_speed, 0.0f); }

private:
    friend class CDemoInput;
    struct Pending {
        int code;
        int32_t x, y;
    };
    CDemoInput* m_owner;
    std::deque<Pending> m_queue;
    bool m_buttons[3] = {false, false, false};
    CFramePresses m_pressed;
    float m_speed = 1.0f;
    int32_t m_x = 0, m_y = 0;
    int32_t m_eventX = 0, m_eventY = 0;
    int32_t m_motionX = 0, m_motionY = 0;
};

class CDemoInput {
public:
    static constexpr const char16_t* kKeyboardReceiver = u"Keyboard0";
    static constexpr const char16_t* kMouseReceiver = u"Mouse0";

    // The manager is held; the platform's devices are not (they live with
    // the computer).
    CDemoInput(CGameDemoManager* manager, CQelKeyboard* keyboard, CQelMouse* mouse);

    CQelKeyboard* getKeyboard() { return &m_keyboard; }
    CQelMouse* getMouse() { return &m_mouse; }

    // Takes the input of one frame. False once a played demo has no frame
    // left (the frame is then empty and every key and button released).
    bool beginFrame();
    // Frames taken from the demo so far.
    int getPlayedFrames() const { return m_playedFrames; }

private:
    void recordFrame();
    bool playFrame();
    void applyKey(const TKeyEvent& event);
    void applyMouse(int code, int32_t x, int32_t y);

    qel_refptr<CGameDemoManager> m_manager;
    CQelKeyboard* m_sourceKeyboard;
    CQelMouse* m_sourceMouse;
    CGameEventReceiver* m_keyReceiver;
    CGameEventReceiver* m_mouseReceiver;
    CDemoKeyboard m_keyboard;
    CDemoMouse m_mouse;
    int m_cursor = 0;
    int m_playedFrames = 0;
};
