#include "platform/XWindowImage.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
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

std::atomic<unsigned long> g_xErrors{0};

int countXError(Display*, XErrorEvent*)
{
    ++g_xErrors;
    return 0;
}

} // namespace

unsigned long xErrorCount() { return g_xErrors.load(); }

XDisplayHold::XDisplayHold()
{
    XSetErrorHandler(countXError);
    for (int i = 0; i < 500 && !m_display; ++i)
        if (!(m_display = XOpenDisplay(nullptr)))
            usleep(20000);
}

XDisplayHold::~XDisplayHold()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool windowExists(const std::string& windowId)
{
    RunOptions options;
    options.errors = RunOptions::Errors::apart; // xdotool's report of a bad window
    options.timeoutSeconds = scaledWholeSeconds(10);
    const ProgramRun run = runProcess({"xdotool", "getwindowgeometry", windowId}, options);
    return run.exited && run.exitStatus == 0;
}

RgbImage readWindow(const std::string& windowId)
{
    // import does not give up on a window that is gone (its program ended
    // or was killed): it reports it and then waits for a click that picks
    // another. So a window that is gone is not handed to it, and a grab
    // that still takes more than ten seconds (scaled; one takes well under
    // one), as when the window goes while it is read, is cut off.
    if (!windowExists(windowId))
        return RgbImage();
    RunOptions options;
    options.errors = RunOptions::Errors::inherited;
    options.timeoutSeconds = scaledWholeSeconds(10);
    const ProgramRun run = runProcess({"import", "-window", windowId, "-depth", "8", "ppm:-"}, options);
    if (!run.started || run.timedOut || !run.exited || run.exitStatus != 0)
        return RgbImage();
    return fromPpm(run.output);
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
        // A window that is gone shows nothing more: no use waiting out the
        // time.
        if (ok || std::chrono::steady_clock::now() >= end || (image.empty() && !windowExists(windowId)))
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
