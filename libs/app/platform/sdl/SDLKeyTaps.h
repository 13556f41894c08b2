// Quick taps of one key on X. SDL 1.2 takes a key release that the X server
// stamped less than 2 ms before a press of the same key for the server's own
// key repeat and drops both events. A busy server stamps the requests it
// catches up on within one millisecond, so two taps of one key (the "11" and
// "00" of "teleport(211, 100, 98)", typed by a person or by xdotool) lost a
// key whenever the machine was loaded.
//
// keepKeyTapsApart asks the server for detectable key repeat on SDL's
// connection (a held key then repeats as presses alone, which SDL drops as
// no change of state, so nothing is repeated as before) and moves the stamp
// of every key release converted on that connection kReleaseStampShift
// milliseconds back, out of SDL's window: every release and press the server
// sends then reaches the program. Without detectable key repeat on the
// server nothing changes, since SDL's guess then still stands for the
// repeat. Main thread only, before SDL reads events.
#pragma once

struct _XDisplay;

namespace sdlkeys {

// SDL's window in milliseconds, and thus the shift.
inline constexpr unsigned long kReleaseStampShift = 2;

// True when the releases on the display are shifted (from now, or already).
bool keepKeyTapsApart(_XDisplay* display);

} // namespace sdlkeys
