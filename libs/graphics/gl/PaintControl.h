// Paint controls: how a canvas hands a finished frame to the window system.
// The canvas calls beginFrame when a frame begins and presentFrame when it
// is finished. COpenGLPaintControl is the interface of the OpenGL canvas;
// CSDLOpenGLPaintControl swaps the buffers of the SDL window, and
// CSDLBinPaintControl locks the SDL screen surface for the software canvas,
// points the canvas at its pixels and flips it.
//
// The SDL calls themselves belong to the platform's render window, which the
// controls reach through CPaintControlWindow; so this library needs no SDL,
// and the controls' rules can be checked without a screen.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "software/BinCanvas.h"

// The screen surface as the platform's render window describes it (the
// fields of an SDL 1.2 surface the paint controls read).
struct SPaintSurface {
    uint32_t flags = 0;
    int32_t bitsPerPixel = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    void* pixels = nullptr;
    int32_t offset = 0;

    // SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL.
    static constexpr uint32_t kLockFlags = 0x4005;
    // A surface must be locked before its pixels are touched when it has an
    // offset or any of the three flags.
    bool mustLock() const { return offset != 0 || (flags & kLockFlags) != 0; }
};

// What the paint controls use of the render window. The SDL render window
// implements it with SDL_GL_SwapBuffers, SDL_LockSurface, SDL_UnlockSurface,
// SDL_Flip and SDL_GetError.
class CPaintControlWindow {
public:
    virtual ~CPaintControlWindow() = default;
    virtual void swapBuffers() = 0;
    // The current screen surface; null when there is none.
    virtual const SPaintSurface* getScreenSurface() = 0;
    // Negative on failure.
    virtual int lockScreenSurface() = 0;
    virtual void unlockScreenSurface() = 0;
    virtual void flipScreenSurface() = 0;
    virtual const char* getLastError() = 0;
    // The software canvas drawn into the screen surface; may be null.
    virtual CBinCanvas* getSoftwareCanvas() = 0;
};

class COpenGLPaintControl : public CQelOB {
public:
    virtual void beginFrame() {}
    virtual void presentFrame() {}
    // The frame is finished but shown only by the next beginFrame (or
    // presentFrame); the base shows it at once.
    virtual void presentFrameLater() { presentFrame(); }
};

class CSDLOpenGLPaintControl : public COpenGLPaintControl {
public:
    // The window is not owned and must outlive the control.
    explicit CSDLOpenGLPaintControl(CPaintControlWindow* window) : m_window(window) {}

    // A frame left for later is shown (its buffers swapped) first; then the
    // frame counter + 1.
    void beginFrame() override;
    // A frame left for later is shown first; frame counter - 1, then the
    // buffers are swapped.
    void presentFrame() override;
    // Frame counter - 1; the buffers are swapped by the next beginFrame or
    // presentFrame. A swap waits until the driver has drawn the whole
    // frame, which a software rasteriser does on threads of its own: what
    // the caller does until then runs beside them instead of after them.
    void presentFrameLater() override;

    int getFrameCounter() const { return m_frameCounter; }
    bool hasFrameToShow() const { return m_frameToShow; }

private:
    void showLeftFrame();

    CPaintControlWindow* m_window;
    int32_t m_frameCounter = 0;
    bool m_frameToShow = false;
};

// The software canvas's control: the screen surface is locked (when it must
// be) from beginFrame to presentFrame and the canvas draws into it in
// between.
class CSDLBinPaintControl : public CBinPaintControl {
public:
    explicit CSDLBinPaintControl(CPaintControlWindow* window) : m_window(window) {}

    // Locks the surface when it must be locked (a failure prints "Can't lock
    // screen: <error>" on standard error, keeps the locked flag and leaves
    // the canvas without a surface for the frame: the pixels of an earlier
    // lock are not the surface's any more), sets the locked flag and points
    // the window's software canvas at the surface's pixels.
    virtual void beginFrame();
    // Unlocks when the surface must be locked, clears the locked flag and
    // flips the surface.
    virtual void presentFrame();

    // The software canvas brackets its frames with these.
    void beginPaint() override { beginFrame(); }
    void endPaint() override { presentFrame(); }

    int getLocked() const { return m_locked; }

private:
    CPaintControlWindow* m_window;
    int32_t m_locked = 0;
};

// The pixel format code of a screen surface of this many bits per pixel
// (32: B,G,R,A; 24: B,G,R; 16: 5-6-5); 0 for depths without one.
int surfaceFormatOfDepth(int bitsPerPixel);
