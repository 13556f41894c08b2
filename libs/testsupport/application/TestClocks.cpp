#include "application/TestClocks.h"

namespace testsupport {

// Declared with the hand clock (system/HandClock.h), which needs only the
// base library.
void HandClock::installAsRunLoopClock()
{
    QelLoopClock previous = setRunLoopClock(reader());
    if (!m_restoreRunLoop)
        m_restoreRunLoop = [previous = std::move(previous)] { setRunLoopClock(previous); };
}

} // namespace testsupport
