// The factor by which the end-to-end drivers stretch their bounded waits
// and the times they hold a key or a button: ORB_E2E_TIME_SCALE, which
// scripts/tsan.sh sets (ThreadSanitizer runs the program several times
// slower, and a frame there can outlast a key held for a fast one). 1 when
// unset, not a number or below 1; at most 20. What a wait waits for stays
// the same: only a wait that fails takes longer.
#pragma once

namespace testsupport {

double timeScale();
// The seconds stretched by the factor.
double scaledSeconds(double seconds);
// The same in whole seconds, for tools that take a whole number of seconds
// (timeout(1)): rounded up, so a bound is never shorter than asked and never
// 0, which timeout(1) takes for no bound at all.
int scaledWholeSeconds(double seconds);

} // namespace testsupport
