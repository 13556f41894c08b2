// What an X window shows, for the end-to-end tests that drive a whole
// program under Xvfb: a connection held for the test's lifetime (Xvfb resets
// itself, refusing connections, whenever its last client leaves) and the
// window's pixels as ImageMagick's import reads them from the server.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace testsupport {

// A connection to the X server of DISPLAY; waits at most 10 s for the server
// to accept it. The process's X errors (a request on a window that is
// gone) are counted from then on, where Xlib's own handler would end the
// test on the spot.
class XDisplayHold {
public:
    XDisplayHold();
    ~XDisplayHold();
    XDisplayHold(const XDisplayHold&) = delete;
    XDisplayHold& operator=(const XDisplayHold&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    _XDisplay* display() const { return m_display; }

private:
    _XDisplay* m_display = nullptr;
};

// How many X errors this process's connections have met.
unsigned long xErrorCount();

// Pixels as 8-bit red, green, blue, the top row first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Writes the image as a binary PPM (P6).
void writePpm(const std::string& path, const RgbImage& image);

// What the window (its X id in decimal) shows now; empty when it cannot be
// read (also when it is gone, or the grab takes more than 10 s, scaled).
RgbImage readWindow(const std::string& windowId);

// Whether the X server still has the window.
bool windowExists(const std::string& windowId);

// Reads the window until the predicate accepts what it shows, at most for
// the given seconds stretched by timeScale() (e2e/TimeScale.h), or until the
// window is gone; the last image read (accepted or not).
RgbImage waitForWindow(const std::string& windowId, double seconds,
                       const std::function<bool(const RgbImage&)>& accepted, bool* wasAccepted = nullptr);

} // namespace testsupport
