#include "gl/PaintControl.h"

#include <cstdio>

void CSDLOpenGLPaintControl::showLeftFrame()
{
    if (!m_frameToShow)
        return;
    m_frameToShow = false;
    if (m_window)
        m_window->swapBuffers();
}

void CSDLOpenGLPaintControl::beginFrame()
{
    showLeftFrame();
    ++m_frameCounter;
}

void CSDLOpenGLPaintControl::presentFrame()
{
    showLeftFrame();
    --m_frameCounter;
    if (m_window)
        m_window->swapBuffers();
}

void CSDLOpenGLPaintControl::presentFrameLater()
{
    showLeftFrame();
    --m_frameCounter;
    m_frameToShow = true;
}

int surfaceFormatOfDepth(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 32: return 4;
    case 24: return 2;
    case 16: return 5;
    default: return 0;
    }
}

void CSDLBinPaintControl::beginFrame()
{
    const SPaintSurface* surface = m_window ? m_window->getScreenSurface() : nullptr;
    if (!surface)
        return;
    if (surface->mustLock() && m_window->lockScreenSurface() < 0) {
        const char* error = m_window->getLastError();
        std::fprintf(stderr, "Can't lock screen: %s\n", error ? error : "");
        // The pixels of the previous lock are no longer the surface's once
        // it was unlocked: the canvas draws nothing in this frame rather
        // than write through them.
        if (CBinCanvas* canvas = m_window->getSoftwareCanvas())
            canvas->setSurface(nullptr, 0, 0, 0, 0, 0);
        return;
    }
    m_locked = 1;
    if (CBinCanvas* canvas = m_window->getSoftwareCanvas()) {
        // The canvas takes the format that matches the surface's depth; a
        // depth without one leaves the canvas without pixels rather than
        // writing a wrong layout.
        canvas->setSurface(surface->pixels, surface->width, surface->height, surface->pitch,
                           surface->bitsPerPixel, surfaceFormatOfDepth(surface->bitsPerPixel));
    }
}

void CSDLBinPaintControl::presentFrame()
{
    const SPaintSurface* surface = m_window ? m_window->getScreenSurface() : nullptr;
    if (!surface)
        return;
    if (surface->mustLock())
        m_window->unlockScreenSurface();
    m_locked = 0;
    m_window->flipScreenSurface();
}
