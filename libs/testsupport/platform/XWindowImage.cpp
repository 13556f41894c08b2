#include "platform/XWindowImage.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "e2e/TimeScale.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

namespace testsupport {

namespace {

// The image of a binary PPM ("P6", width, height, 255, then the pixels);
// empty for anything else.
RgbImage fromPpm(const std::string& bytes)
{
    RgbImage image;
    size_t at = 0;
    const auto field = [&]() -> long {
        while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t'))
            ++at;
        const size_t start = at;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at - start < 6)
            ++at;
        return at > start ? std::strtol(bytes.substr(start, at - start).c_str(), nullptr, 10) : -1;
    };
    if (bytes.compare(0, 2, "P6") != 0)
        return image;
    at = 2;
    const long width = field(), height = field(), top = field();
    if (width <= 0 || height <= 0 || top != 255 || at >= bytes.size())
        return image;
    ++at; // the one white-space character before the pixels
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    if (bytes.size() - at != size)
        return image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return image;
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

RgbImage readWindow(const std::string& windowId)
{
    std::string bytes;
    if (runTool({"import", "-window", windowId, "-depth", "8", "ppm:-"}, &bytes) != 0)
        return RgbImage();
    return fromPpm(bytes);
}

RgbImage waitForWindow(const std::string& windowId, double seconds,
                       const std::function<bool(const RgbImage&)>& accepted, bool* wasAccepted)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(scaledSeconds(seconds));
    RgbImage image;
    bool ok = false;
    for (;;) {
        image = readWindow(windowId);
        ok = !image.empty() && accepted(image);
        if (ok || std::chrono::steady_clock::now() >= end)
            break;
        usleep(50000);
    }
    if (wasAccepted)
        *wasAccepted = ok;
    return image;
}

void writePpm(const std::string& path, const RgbImage& image)
{
    std::string bytes = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    bytes.append(reinterpret_cast<const char*>(image.rgb.data()), image.rgb.size());
    writeFile(path, bytes);
}

} // namespace testsupport
