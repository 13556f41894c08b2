#include "platform/XWindowImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

namespace testsupport {

namespace {

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The 8 bits of a channel from its mask in the image's pixel value.
uint8_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0)
        ++shift;
    const unsigned long top = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<uint8_t>(value * 255UL / top);
}

} // namespace

XDisplayHold::XDisplayHold()
{
    for (int i = 0; i < 500 && !m_display; ++i)
        if (!(m_display = XOpenDisplay(nullptr)))
            usleep(20000);
}

XDisplayHold::~XDisplayHold()
{
    if (m_display)
        XCloseDisplay(m_display);
}

RgbImage readWindow(_XDisplay* display, unsigned long window)
{
    RgbImage image;
    XWindowAttributes attributes{};
    if (!display || !XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return image;
    XImage* shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!shot)
        return image;
    image.width = attributes.width;
    image.height = attributes.height;
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    uint8_t* out = image.rgb.data();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            *out++ = channel(pixel, shot->red_mask);
            *out++ = channel(pixel, shot->green_mask);
            *out++ = channel(pixel, shot->blue_mask);
        }
    XDestroyImage(shot);
    return image;
}

RgbImage waitForWindow(_XDisplay* display, unsigned long window, double seconds,
                       const std::function<bool(const RgbImage&)>& accepted, bool* wasAccepted)
{
    const double end = monotonicSeconds() + seconds;
    RgbImage image;
    bool ok = false;
    for (;;) {
        image = readWindow(display, window);
        ok = !image.empty() && accepted(image);
        if (ok || monotonicSeconds() >= end)
            break;
        usleep(50000);
    }
    if (wasAccepted)
        *wasAccepted = ok;
    return image;
}

} // namespace testsupport
