#include "platform/sdl/SDLKeyTaps.h"

#include <mutex>
#include <utility>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
// The hook for the conversion of the server's events (the interface of
// Xlib's extensions).
#include <X11/Xlibint.h>

namespace sdlkeys {
namespace {

using Convert = Bool (*)(Display*, XEvent*, xEvent*);

// The conversion each hooked display had before (a display that SDL closed
// and one it opens again may share an address: its entry is replaced).
std::vector<std::pair<Display*, Convert>>& previousConversions()
{
    static std::vector<std::pair<Display*, Convert>> conversions;
    return conversions;
}

std::mutex& conversionsLock()
{
    static std::mutex lock;
    return lock;
}

Convert previousOf(Display* display)
{
    std::lock_guard<std::mutex> hold(conversionsLock());
    for (const auto& [hooked, convert] : previousConversions())
        if (hooked == display)
            return convert;
    return nullptr;
}

Bool convertShifted(Display* display, XEvent* event, xEvent* wire)
{
    const Convert previous = previousOf(display);
    const Bool made = previous ? previous(display, event, wire) : _XWireToEvent(display, event, wire);
    if (made && event->type == KeyRelease)
        event->xkey.time -= kReleaseStampShift;
    return made;
}

} // namespace

bool keepKeyTapsApart(_XDisplay* display)
{
    if (!display)
        return false;
    Bool supported = False;
    if (!XkbSetDetectableAutoRepeat(display, True, &supported) || !supported)
        return false;
    const Convert previous = XESetWireToEvent(display, KeyRelease, &convertShifted);
    if (previous == &convertShifted)
        return true;
    std::lock_guard<std::mutex> hold(conversionsLock());
    auto& conversions = previousConversions();
    for (auto& entry : conversions)
        if (entry.first == display) {
            entry.second = previous;
            return true;
        }
    conversions.emplace_back(display, previous);
    return true;
}

} // namespace sdlkeys
