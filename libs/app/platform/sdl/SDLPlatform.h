// The platform on SDL 1.2: CSDLComputer (start of SDL, the event pump, mouse
// capture), CSDLScreen (video modes, window creation, icon), CSDLRenderWindow
// (the one window, its canvas and its two paint controls), CSDLKeyboard and
// CSDLMouse (state and event queues, relative movement with the pointer held
// in the middle of the window while captured).
//
// The platform registers itself with the object factory under the name "SDL"
// (sdlPlatformName) when the program's static objects are made; the
// application creates it with createComputer. Drawing goes to OpenGL unless
// setUseOpenGL(false) chose the software canvas before init (the path used
// with SDL's "dummy" video driver).
//
// A start-up failure (no display, SDL cannot start, no video mode can be
// set) writes its message (and SDL's reason) to the log and on standard
// error, then ends the process with exit code 1. Unless SDL_VIDEODRIVER names
// a driver, the platform uses X only (SDL would otherwise fall back to a
// terminal driver): no DISPLAY, or one that cannot be opened, is such a
// failure.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "gl/PaintControl.h"
#include "platform/Platform.h"
#include "platform/sdl/SDLKeyMap.h"

struct SDL_Surface;
class CSDLComputer;

inline constexpr const char16_t* sdlPlatformName = u"SDL";
// The text printed when SDL cannot be initialised.
inline constexpr const char* kSDLInitFailedText = "SDL konnte nicht initialisiert werden.";
// The text printed when no video driver is named and there is no X display.
inline constexpr const char* kSDLNoDisplayText =
    "No display: DISPLAY is not set, so there is no X server to open the game window on. Start the program "
    "in a desktop session (or under xvfb-run); SDL_VIDEODRIVER=dummy runs it without a window.";
// The caption of the window.
inline constexpr const char16_t* kSDLWindowCaption = u"Orbendal";

// The pixel format code (PixelFormat.h) whose bytes in memory lay out a
// pixel as an SDL surface with these bits per pixel and channel masks
// describes it on this (little-endian) machine; 0 when no code does. A zero
// alpha mask matches the codes with and without alpha of the same layout.
int surfaceFormatOfMasks(int bitsPerPixel, uint32_t rMask, uint32_t gMask, uint32_t bMask, uint32_t aMask);

// Kept for the application, which calls it before createComputer("SDL") so
// the platform's unit is part of the program; it does nothing.
void linkSDLPlatform();

class CSDLRenderWindow : public CQelRenderWindow, public CPaintControlWindow {
public:
    explicit CSDLRenderWindow(CSDLComputer* computer);
    ~CSDLRenderWindow() override;

    void setTitle(const CQelString& title) override;
    CQelString getTitle() override { return m_title; }
    int getWindowMode() override { return m_fullScreen ? ModeFullScreen : ModeWindowed; }
    CQelCanvas* getCanvas() override { return m_canvas.get(); }
    int getClipLeft() override;
    int getClipTop() override;
    int getModeWidth() override { return m_modeWidth; }
    int getModeHeight() override { return m_modeHeight; }
    int getModeDepth() override { return m_modeDepth; }
    void iconify() override;
    bool isFullScreen() override { return m_fullScreen; }
    // Opens the window again with a new mode, keeping full screen, border
    // and vsync of the last opened mode.
    bool recreate(int width, int height, int depth, const CIVector2* windowSize) override;
    void open(int width, int height, int depth, bool fullScreen, bool noBorder, bool vsync,
              const CIVector2* windowSize) override;

    // The canvas on the new surface: made once (OpenGL or software as the
    // computer says), then given the window size and the mode.
    void setupCanvas(SDL_Surface* surface, const CIVector2* windowSize);

    // CPaintControlWindow
    void swapBuffers() override;
    const SPaintSurface* getScreenSurface() override;
    int lockScreenSurface() override;
    void unlockScreenSurface() override;
    void flipScreenSurface() override;
    const char* getLastError() override;
    CBinCanvas* getSoftwareCanvas() override;

    bool hasNoBorder() const { return m_noBorder; }
    bool hasVSync() const { return m_vsync; }
    SDL_Surface* getSurface() const { return m_surface; }
    // The 32-bit surface the software canvas draws into when the screen
    // surface has no format code of its own; null otherwise.
    SDL_Surface* getShadowSurface() const { return m_shadow; }
    CSDLOpenGLPaintControl* getOpenGLPaintControl() { return m_glPaintControl.get(); }
    CSDLBinPaintControl* getBinPaintControl() { return m_binPaintControl.get(); }

private:
    friend class CSDLScreen;
    // The video-mode steps shared by open, recreate and the screen's
    // createWindow. Ends the process when no mode can be set.
    void openMode(int width, int height, int depth, bool fullScreen, bool noBorder, bool vsync,
                  const CIVector2* windowSize);
    // The surface the software canvas draws into: the shadow or the screen.
    SDL_Surface* drawSurface() const { return m_shadow ? m_shadow : m_surface; }
    void releaseShadow();

    CQelString m_title;
    CSDLComputer* m_computer;
    qel_refptr<CQelCanvas> m_canvas;
    qel_refptr<CSDLBinPaintControl> m_binPaintControl;
    std::unique_ptr<CSDLOpenGLPaintControl> m_glPaintControl;
    int32_t m_modeWidth = 0, m_modeHeight = 0, m_modeDepth = 0;
    bool m_fullScreen = false;
    bool m_noBorder = false;
    bool m_vsync = false;
    SDL_Surface* m_surface = nullptr;
    SDL_Surface* m_shadow = nullptr;
    SPaintSurface m_paintSurface;
};

class CSDLScreen : public CQelScreen {
public:
    explicit CSDLScreen(CSDLComputer* computer) : m_computer(computer) {}

    bool isFullScreen() override { return m_fullScreen; }
    double getTextWidthUnit() override { return 16.0; }
    double getTextHeightUnit() override { return 12.0; }
    int getScreenIndex() override { return 0; }
    int getRefreshRate() override { return 60; }
    // A BMP file opened directly on disk; must come before the window is
    // made. A missing or unreadable file keeps the default icon.
    void setIcon(const CQelString& path) override;
    CQelRenderWindow* createFullScreenWindow(int width, int height, int depth, bool vsync,
                                             const CIVector2* windowSize) override;
    CQelRenderWindow* createWindow(int width, int height, int depth, bool ignored, bool noBorder, bool vsync,
                                   const CIVector2* windowSize) override;
    int getModeCount() override { return static_cast<int>(m_modes.size()); }
    TScreenMode getMode(int index) override;

    // The full-screen modes SDL lists, then 640 x 480 and 800 x 600 (depth
    // 24) when missing, and 1280 x 720 x 24 when missing while a larger mode
    // exists.
    void buildModeList();
    // The step of buildModeList after SDL's answer (listed modes as width,
    // height, with the current depth).
    void buildModeList(const std::vector<std::pair<int, int>>& listed, int depth);
    // Opens the mode on the computer's window and notes it (createWindow and
    // createFullScreenWindow come here).
    CSDLRenderWindow* openWindow(int width, int height, int depth, bool fullScreen, bool noBorder, bool vsync,
                                 const CIVector2* windowSize);
    int getWindowsMade() const { return static_cast<int>(m_windows.size()); }
    // Whether the last window opened on this screen is full screen.
    void setFullScreen(bool on) { m_fullScreen = on; }

private:
    CSDLComputer* m_computer;
    bool m_fullScreen = false;
    std::vector<TScreenMode> m_modes;
    std::vector<CQelRenderWindow*> m_windows; // not owned
};

union SDL_Event;

class CSDLKeyboard : public CQelKeyboard {
public:
    explicit CSDLKeyboard(CSDLComputer* computer) : m_computer(computer) {}

    bool isKeyDown(int keyCode) override;
    bool hasEvents() override { return !m_queue.isEmpty(); }
    TKeyEvent popEvent() override { return m_queue.pop(); }

    // False when the queue was full and the event dropped. A press counts
    // for isKeyDown in this frame even then.
    bool push(const TKeyEvent& event);
    int getQueuedCount() const { return m_queue.count(); }
    // Called by the computer before it takes a frame's events.
    void beginFrame() { m_pressed.beginFrame(); }

private:
    CSDLComputer* m_computer;
    CInputEventQueue<TKeyEvent> m_queue;
    CFramePresses m_pressed;
};

class CSDLMouse : public CQelMouse {
public:
    explicit CSDLMouse(CSDLComputer* computer) : m_computer(computer) {}

    bool isButtonDown(int button) override;
    int getButtonCount() override { return 3; }
    void setSpeed(float speed) override { m_speed = speed; }
    CVector3 getPosition() override;
    // Movement since the last call; while the mouse is captured the pointer
    // is then moved back to the middle of the window by the step from where
    // it was last seen (the warp itself never counts as movement, a move
    // made while the warp is under way is kept, and no pending event is
    // lost by it).
    CVector3 getMovement() override;
    bool hasEvents() override { return !m_queue.isEmpty(); }
    int popEvent() override;
    // Where the button or wheel event last popped happened (its SDL event's
    // position; the position of the frame for a press or release caught
    // from the button state).
    CVector3 getEventPosition() override;

    // False when the queue was full and the event dropped; x, y in window
    // pixels.
    bool push(int code, int x, int y);
    float getSpeed() const { return m_speed; }
    // Run by getMovement between reading the motion and the warp to the
    // middle, where a busy machine may stop the game (tests move the
    // pointer there).
    void setBeforeWarp(std::function<void()> run) { m_beforeWarp = std::move(run); }

private:
    CSDLComputer* m_computer;
    float m_speed = 1.0f;
    std::function<void()> m_beforeWarp;
    CInputEventQueue<TMouseEvent> m_queue;
    TMouseEvent m_popped;
    // Motion read together with the last warp to the middle, after it: the
    // next call's.
    int m_carryX = 0;
    int m_carryY = 0;
};

class CSDLComputer : public CQelComputer {
public:
    CSDLComputer();
    // Deletes the keyboard, the mouse, the screen and the window, then ends SDL.
    ~CSDLComputer() override;

    int getScreenCount() override { return 1; }
    CQelScreen* getScreen(int) override { return m_screen.get(); }
    CQelScreen* getDefaultScreen() override { return m_screen.get(); }
    int getKeyboardCount() override { return 1; }
    int getMouseCount() override { return 1; }
    CQelKeyboard* getKeyboard(int index) override
    {
        return index == 0 && m_keyboardOverride ? m_keyboardOverride : m_keyboard.get();
    }
    CQelMouse* getMouse(int index) override { return index == 0 && m_mouseOverride ? m_mouseOverride : m_mouse.get(); }
    int getVideoMemory() override { return m_videoMemory; }
    // Starts SDL (ends the process with exit code 1 when it cannot, or when
    // no driver is named and there is no X display), builds
    // the mode list, registers the default fonts and hides the system pointer.
    void init() override;
    // Key events are queued as they come; mouse buttons are queued from their
    // press and release events (so a click shorter than a frame is kept), each
    // with the pointer position it carries, and then checked against the
    // button state; the wheel gives 13 (up) and 3 (down). False at once on the close request (later events stay in SDL's
    // queue) and after requestQuit.
    bool processEvents() override;
    void requestQuit() override { m_quitRequested = true; }
    bool hasInputFocus() override;

    virtual int getSDLInitFlags();
    virtual bool useOpenGL() { return m_useOpenGL; }
    // Before init: false draws with the software canvas into the SDL surface.
    void setUseOpenGL(bool on) { m_useOpenGL = on; }

    CSDLScreen* getSDLScreen() { return m_screen.get(); }
    CSDLRenderWindow* getRenderWindow() { return m_window.get(); }
    CSDLKeyboard* getSDLKeyboard() { return m_keyboard.get(); }
    CSDLMouse* getSDLMouse() { return m_mouse.get(); }
    const CSDLKeyMap& getKeyMap() const { return *m_keyMap; }
    // The SDL key state array of the last processEvents (null before) and
    // its length.
    const uint8_t* getKeyStates() const { return m_keyStates; }
    int getKeyStateCount() const { return m_keyStateCount; }
    bool getButtonState(int index) const { return index >= 0 && index < 3 && m_buttons[index]; }
    // SDL's event filter while this computer runs (installed by init): key
    // and button events go into this computer's queues as SDL reads them
    // from the X server, in processEvents or in a pump in the middle of a
    // frame (the captured pointer's warp, whose presses then count for
    // isKeyDown until the next processEvents); pointer motion (read from
    // SDL's mouse state) is never queued. So SDL's own queue of 128 events,
    // which drops what one read of the server brings beyond it, is not
    // filled by a long frame's typing, and the keys stay in the order they
    // were pressed. False when SDL is to queue the event.
    bool takeFromFilter(const SDL_Event& event);
    // Whether the button was pressed by the events of the last processEvents.
    bool wasButtonPressed(int index) const { return m_buttonPresses.wasPressed(index); }

    // Writes the text on standard error and as log lines (qelReportError:
    // once where both land in one terminal) and ends the process with exit
    // code 1.
    [[noreturn]] static void fatalStartError(const std::string& text);

private:
    // Two quick taps of one key reach the queue as two (SDLKeyTaps.h).
    void keepKeyTapsApart();
    // A change of the button's state, queued as happening at x, y.
    void noteButton(int index, bool down, int x, int y);
    // Queues a key or mouse button event; false for other events.
    bool takeInputEvent(const SDL_Event& event);

    int32_t m_videoMemory = 0;
    bool m_quitRequested = false;
    bool m_buttons[3] = {false, false, false};
    CFramePresses m_buttonPresses;
    bool m_useOpenGL = true;
    bool m_started = false;
    bool m_keyTapsApart = false;
    std::unique_ptr<CSDLKeyboard> m_keyboard;
    std::unique_ptr<CSDLMouse> m_mouse;
    std::unique_ptr<CSDLScreen> m_screen;
    std::unique_ptr<CSDLRenderWindow> m_window;
    std::unique_ptr<CSDLKeyMap> m_keyMap;
    const uint8_t* m_keyStates = nullptr;
    int m_keyStateCount = 0;
};
