// Keeps the OpenGL drivers that are loaded now in the process until it ends.
//
// Closing an SDL window closes its X display, and Mesa then unloads its
// software driver. The allocations the driver keeps for the process's life
// are then referenced from nowhere and LeakSanitizer, which cannot name an
// unloaded library, reports them as leaks of an "<unknown module>" that no
// suppression can match. A test that opens and closes real windows calls
// this once a window exists; the driver's memory then stays reachable (or is
// suppressed by its library's name) like that of the other system libraries.
#pragma once

namespace testsupport {

// Marks every loaded "*_dri.so" object as never to be unloaded; returns how
// many it found.
int keepLoadedGLDriversUntilExit();

} // namespace testsupport
