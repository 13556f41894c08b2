// A platform without a display, registered with the object factory under the
// name "Headless". Input is posted by the caller and taken into the queues by
// the next processEvents, as a real platform takes its window events; a close
// request can be posted the same way. The render window draws into whatever
// canvas the caller hands it (none by default). Used by tests and tools that
// run the application loop without a window.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/Platform.h"

class CHeadlessComputer;

class CHeadlessRenderWindow : public CQelRenderWindow {
public:
    void setTitle(const CQelString& title) override { m_title = title; }
    CQelString getTitle() override { return m_title; }
    int getWindowMode() override { return m_fullScreen ? ModeFullScreen : ModeWindowed; }
    CQelCanvas* getCanvas() override { return m_canvas; }
    int getClipLeft() override { return 0; }
    int getClipTop() override { return 0; }
    int getModeWidth() override { return m_mode.width; }
    int getModeHeight() override { return m_mode.height; }
    int getModeDepth() override { return m_mode.depth; }
    void iconify() override { m_iconified = true; }
    bool isFullScreen() override { return m_fullScreen; }
    bool recreate(int width, int height, int depth, const CIVector2* windowSize) override;
    void open(int width, int height, int depth, bool fullScreen, bool noBorder, bool vsync,
              const CIVector2* windowSize) override;

    // The canvas getCanvas returns; not owned.
    void setCanvas(CQelCanvas* canvas) { m_canvas = canvas; }
    bool isIconified() const { return m_iconified; }
    bool hasNoBorder() const { return m_noBorder; }
    bool hasVSync() const { return m_vsync; }
    CIVector2 getWindowSize() const { return m_windowSize; }
    int getOpenCount() const { return m_openCount; }

private:
    CQelString m_title;
    TScreenMode m_mode;
    CIVector2 m_windowSize{960, 720};
    CQelCanvas* m_canvas = nullptr;
    bool m_fullScreen = false;
    bool m_noBorder = false;
    bool m_vsync = false;
    bool m_iconified = false;
    int32_t m_openCount = 0;
};

class CHeadlessScreen : public CQelScreen {
public:
    CHeadlessScreen();
    bool isFullScreen() override { return m_lastFullScreen; }
    double getTextWidthUnit() override { return 16.0; }
    double getTextHeightUnit() override { return 12.0; }
    int getScreenIndex() override { return 0; }
    int getRefreshRate() override { return 60; }
    void setIcon(const CQelString& path) override { m_icon = path; }
    CQelRenderWindow* createFullScreenWindow(int width, int height, int depth, bool vsync,
                                             const CIVector2* windowSize) override;
    CQelRenderWindow* createWindow(int width, int height, int depth, bool ignored, bool noBorder, bool vsync,
                                   const CIVector2* windowSize) override;
    int getModeCount() override { return static_cast<int>(m_modes.size()); }
    TScreenMode getMode(int index) override;

    void setModes(std::vector<TScreenMode> modes) { m_modes = std::move(modes); }
    const CQelString& getIcon() const { return m_icon; }
    // The window the screen made last (owned by the screen), or null.
    CHeadlessRenderWindow* getWindow() const { return m_window.get(); }

private:
    std::vector<TScreenMode> m_modes;
    std::unique_ptr<CHeadlessRenderWindow> m_window;
    CQelString m_icon;
    bool m_lastFullScreen = false;
};

class CHeadlessKeyboard : public CQelKeyboard {
public:
    bool isKeyDown(int keyCode) override;
    bool hasEvents() override { return !m_queue.isEmpty(); }
    TKeyEvent popEvent() override { return m_queue.pop(); }

    // Called by the computer while it takes the posted events.
    void take(const TKeyEvent& event);
    // Called by the computer before it takes a frame's events.
    void beginFrame() { m_pressed.beginFrame(); }

private:
    CInputEventQueue<TKeyEvent> m_queue;
    std::set<int> m_down;
    CFramePresses m_pressed;
};

class CHeadlessMouse : public CQelMouse {
public:
    bool isButtonDown(int button) override;
    int getButtonCount() override { return 3; }
    void setSpeed(float speed) override { m_speed = speed; }
    CVector3 getPosition() override;
    CVector3 getMovement() override;
    bool hasEvents() override { return !m_queue.isEmpty(); }
    int popEvent() override;
    CVector3 getEventPosition() override;

    // Called by the computer while it takes the posted events: an event at
    // the pointer's position, or at the given one.
    void take(int code);
    void take(int code, float x, float y);
    void moveTo(float x, float y);
    void beginFrame() { m_pressed.beginFrame(); }

private:
    CInputEventQueue<TMouseEvent> m_queue;
    TMouseEvent m_popped;
    bool m_buttons[3] = {false, false, false};
    CFramePresses m_pressed;
    float m_speed = 1.0f;
    float m_x = 0.0f, m_y = 0.0f;
    float m_reportedX = 0.0f, m_reportedY = 0.0f;
};

class CHeadlessComputer : public CQelComputer {
public:
    // The name under which the platform is registered.
    static constexpr const char16_t* kName = u"Headless";

    CHeadlessComputer();
    ~CHeadlessComputer() override;

    int getScreenCount() override { return 1; }
    CQelScreen* getScreen(int index) override { return index == 0 ? &m_screen : nullptr; }
    CQelScreen* getDefaultScreen() override { return &m_screen; }
    int getKeyboardCount() override { return 1; }
    int getMouseCount() override { return 1; }
    CQelKeyboard* getKeyboard(int index) override
    {
        return index == 0 ? (m_keyboardOverride ? m_keyboardOverride : &m_keyboard) : nullptr;
    }
    CQelMouse* getMouse(int index) override { return index == 0 ? (m_mouseOverride ? m_mouseOverride : &m_mouse) : nullptr; }
    int getVideoMemory() override { return m_videoMemory; }
    void init() override { ++m_initCount; }
    bool processEvents() override;
    void requestQuit() override { m_quitRequested = true; }
    bool hasInputFocus() override { return m_focus; }

    // Platform events, taken by the next processEvents.
    void postKeyEvent(const TKeyEvent& event) { m_postedKeys.push_back(event); }
    // A mouse code at the position of the frame's pointer (the last move).
    void postMouseEvent(int code) { m_postedMouse.push_back({code, false, 0.0f, 0.0f}); }
    // A mouse code that happened with the pointer at x, y, wherever the
    // pointer is at the end of the frame (as a real platform reports a press
    // made before the moves of the same frame).
    void postMouseEventAt(int code, float x, float y) { m_postedMouse.push_back({code, true, x, y}); }
    void postMouseMove(float x, float y);
    // The user closes the window: the next processEvents returns false once.
    void postCloseRequest() { m_closePosted = true; }
    // Called at the start of every processEvents with the number of the call
    // (0 for the first), before the posted events are taken.
    void setFrameScript(std::function<void(int frame)> script) { m_script = std::move(script); }

    void setInputFocus(bool focus) { m_focus = focus; }
    void setVideoMemory(int kilobytes) { m_videoMemory = kilobytes; }
    int getInitCount() const { return m_initCount; }
    int getProcessEventsCount() const { return m_frame; }
    bool isPointerGrabbed() const { return m_grabbed; }
    CHeadlessScreen& headlessScreen() { return m_screen; }
    CHeadlessKeyboard& headlessKeyboard() { return m_keyboard; }
    CHeadlessMouse& headlessMouse() { return m_mouse; }
    // The live instance, null when none exists.
    static CHeadlessComputer* current();

protected:
    void onMouseCaptureChanged(bool captured) override { m_grabbed = captured; }

private:
    struct SMove {
        float x, y;
    };
    struct SPostedMouse {
        int code;
        bool placed; // at x, y rather than at the frame's pointer
        float x, y;
    };
    CHeadlessScreen m_screen;
    CHeadlessKeyboard m_keyboard;
    CHeadlessMouse m_mouse;
    std::vector<TKeyEvent> m_postedKeys;
    std::vector<SPostedMouse> m_postedMouse;
    std::vector<SMove> m_postedMoves;
    std::function<void(int)> m_script;
    int32_t m_frame = 0;
    int32_t m_initCount = 0;
    int32_t m_videoMemory = 0;
    bool m_closePosted = false;
    bool m_quitRequested = false;
    bool m_focus = true;
    bool m_grabbed = false;
};
