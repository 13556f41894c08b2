// The platform layer as the rest of the program sees it: the computer (one
// global instance, see application/Application.h), its screens, the render
// window, keyboards and mice. The SDL platform implements these classes; the
// headless platform (platform/HeadlessPlatform.h) implements them without a
// display for tests and tools.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "core/Exception.h"
#include "core/QelOB.h"
#include "math/Vector.h"
#include "platform/Keys.h"
#include "text/QelString.h"

class CQelApplication;
class CQelCanvas;
class CQelKeyboard;
class CQelMouse;
class CQelRenderWindow;
class CQelScreen;

// Width, height and colour depth (bits per pixel) of a screen mode.
struct TScreenMode {
    int32_t width = 800;
    int32_t height = 600;
    int32_t depth = 24;

    constexpr TScreenMode() = default;
    constexpr TScreenMode(int32_t w, int32_t h, int32_t d) : width(w), height(h), depth(d) {}

    friend constexpr bool operator==(const TScreenMode&, const TScreenMode&) = default;
};

// Raised by CQelScreen::getMode for an index outside the mode list.
class CQelOutOfRangeException : public CQelException {
public:
    explicit CQelOutOfRangeException(const CQelString& message) : CQelException(message) {}
};

// A first-in-first-out queue of input events; an event that arrives while the
// queue is full is dropped. The capacity holds what a player types and clicks
// during the longest frames (several seconds while the world streams in on a
// busy machine): a queue of 32 lost the keys of a line typed in one frame.
template <class T>
class CInputEventQueue {
public:
    static constexpr int kCapacity = 1024;

    // False when the event was dropped.
    bool push(const T& event)
    {
        if (static_cast<int>(m_events.size()) >= kCapacity)
            return false;
        m_events.push_back(event);
        return true;
    }
    bool isEmpty() const { return m_events.empty(); }
    int count() const { return static_cast<int>(m_events.size()); }
    // The oldest event; an empty queue gives a default event.
    T pop()
    {
        if (m_events.empty())
            return T();
        T event = m_events.front();
        m_events.pop_front();
        return event;
    }
    void clear() { m_events.clear(); }

private:
    std::deque<T> m_events;
};

// The keys or buttons pressed by the events one frame took. A reader that
// looks at the key state once a frame would miss a press and release that
// both fall between two of its looks (a tap shorter than a frame, common at
// a few frames a second): the keyboards and mice answer "down" for every
// key pressed during the frame's events as well as for those held, so each
// tap is seen down in exactly one frame. A key held on is down as before.
class CFramePresses {
public:
    // A new frame: the presses of the previous one are forgotten.
    void beginFrame() { m_codes.clear(); }
    void notePress(int code)
    {
        for (int c : m_codes)
            if (c == code)
                return;
        m_codes.push_back(code);
    }
    bool wasPressed(int code) const
    {
        for (int c : m_codes)
            if (c == code)
                return true;
        return false;
    }

private:
    std::vector<int> m_codes;
};

class CQelComputer : public CQelOB {
public:
    CQelComputer() = default;
    ~CQelComputer() override = default;
    CQelComputer(const CQelComputer&) = delete;
    CQelComputer& operator=(const CQelComputer&) = delete;

    virtual CQelApplication* getApplication() { return m_application; }
    virtual void setApplication(CQelApplication* application) { m_application = application; }
    virtual int getScreenCount() = 0;
    virtual CQelScreen* getScreen(int index) = 0;
    virtual CQelScreen* getDefaultScreen() = 0;
    virtual int getKeyboardCount() = 0;
    virtual int getMouseCount() = 0;
    virtual CQelKeyboard* getKeyboard(int index) = 0;
    virtual CQelMouse* getMouse(int index) = 0;
    // Video memory in kilobytes as the platform reports it.
    virtual int getVideoMemory() = 0;
    // Starts the platform; called once by createComputer.
    virtual void init() = 0;
    // Takes the pending platform events into the queues. False in the call
    // that takes the user's request to close the window, and in every call
    // after requestQuit.
    virtual bool processEvents() = 0;
    virtual void requestQuit() = 0;

    // Mouse capture is a counter shared by several holders: captureMouse adds
    // one, releaseMouse takes one away but never below zero (a release without
    // a capture changes nothing), and the mouse counts as captured while the
    // counter is above zero. Platforms grab and free the pointer in
    // onMouseCaptureChanged.
    virtual void captureMouse();
    virtual void releaseMouse();
    virtual bool isMouseCaptured() { return m_captureCount != 0; }
    int getCaptureCount() const { return m_captureCount; }
    virtual bool hasInputFocus() = 0;

    // Stand-ins for keyboard 0 and mouse 0 (an input demo that records or
    // plays them), which getKeyboard(0) and getMouse(0) then answer; null
    // gives the platform's own again. Not owned: the setter takes them away
    // before they go.
    void setInputOverride(CQelKeyboard* keyboard, CQelMouse* mouse)
    {
        m_keyboardOverride = keyboard;
        m_mouseOverride = mouse;
    }

protected:
    CQelKeyboard* m_keyboardOverride = nullptr;
    CQelMouse* m_mouseOverride = nullptr;

    // Called when the mouse becomes captured or free.
    virtual void onMouseCaptureChanged(bool /*captured*/) {}

private:
    CQelApplication* m_application = nullptr;
    int32_t m_captureCount = 0;
};

class CQelScreen : public CQelOB {
public:
    // Whether the last window made on this screen is full screen.
    virtual bool isFullScreen() = 0;
    virtual double getTextWidthUnit() = 0;
    virtual double getTextHeightUnit() = 0;
    virtual int getScreenIndex() = 0;
    virtual int getRefreshRate() = 0;
    // The window icon, a BMP file.
    virtual void setIcon(const CQelString& path) = 0;
    // windowSize: the logical size of the 2D drawing area (may be null).
    virtual CQelRenderWindow* createFullScreenWindow(int width, int height, int depth, bool vsync,
                                                     const CIVector2* windowSize) = 0;
    // The fourth argument has no effect.
    virtual CQelRenderWindow* createWindow(int width, int height, int depth, bool ignored, bool noBorder,
                                           bool vsync, const CIVector2* windowSize) = 0;
    virtual int getModeCount() = 0;
    // Throws CQelOutOfRangeException for an index outside 0 .. count - 1.
    virtual TScreenMode getMode(int index) = 0;
};

class CQelRenderWindow : public CQelOB {
public:
    enum : int { ModeWindowed = 1, ModeFullScreen = 3 };

    virtual void setTitle(const CQelString& title) = 0;
    virtual CQelString getTitle() = 0;
    virtual int getWindowMode() = 0;
    virtual CQelCanvas* getCanvas() = 0;
    virtual int getClipLeft() = 0;
    virtual int getClipTop() = 0;
    virtual int getModeWidth() = 0;
    virtual int getModeHeight() = 0;
    virtual int getModeDepth() = 0;
    virtual void iconify() = 0;
    virtual bool isFullScreen() = 0;
    // Opens the window again with a new mode, keeping full screen and vsync.
    virtual bool recreate(int width, int height, int depth, const CIVector2* windowSize) = 0;
    virtual void open(int width, int height, int depth, bool fullScreen, bool noBorder, bool vsync,
                      const CIVector2* windowSize) = 0;
};

class CQelKeyboard : public CQelOB {
public:
    // Whether the key is held (as of the last processEvents) or was pressed
    // by the events that call took (CFramePresses); false for codes the
    // platform does not know.
    virtual bool isKeyDown(int keyCode) = 0;
    virtual bool hasEvents() = 0;
    // The oldest event; callers check hasEvents first.
    virtual TKeyEvent popEvent() = 0;
};

class CQelMouse : public CQelOB {
public:
    // 0 left, 1 middle, 2 right: held, or pressed by the events of the last
    // processEvents (CFramePresses); false for any other index.
    virtual bool isButtonDown(int button) = 0;
    virtual int getButtonCount() = 0;
    virtual void setSpeed(float speed) = 0;
    // Pointer position in window pixels times the speed factor, z = 0.
    virtual CVector3 getPosition() = 0;
    // Movement since the previous call times the speed factor, z = 0.
    virtual CVector3 getMovement() = 0;
    virtual bool hasEvents() = 0;
    // The oldest event code; callers check hasEvents first.
    virtual int popEvent() = 0;
    // Where the pointer was (window pixels times the speed factor, z = 0)
    // when the event last taken by popEvent happened: several events of one
    // frame happen at several places, and a press belongs where it was made,
    // not where the pointer went after it. A platform that does not know
    // gives the current position.
    virtual CVector3 getEventPosition() { return getPosition(); }
};

// A queued mouse event code and where the pointer was when it happened
// (window pixels, before the speed factor).
struct TMouseEvent {
    int code = 0;
    float x = 0.0f, y = 0.0f;
};
