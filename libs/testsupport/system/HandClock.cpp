/*
 * Lends a HandClock to the timed snapshots through a file-wide pointer, since their clock is a
 * plain function without an object.
 */
#include "system/HandClock.h"

#include "undo/UndoControl.h"

namespace testsupport {

namespace {
const HandClock* undoClock = nullptr;
double readUndoClock() { return undoClock ? undoClock->now() : 0.0; }
} // namespace

HandClock::~HandClock()
{
    if (m_restoreRunLoop)
        m_restoreRunLoop();
    if (m_undo) {
        CUndoTimedSnapshot::setClock(m_previousUndo);
        undoClock = nullptr;
    }
}

void HandClock::installAsUndoClock()
{
    undoClock = this;
    CUndoTimedSnapshot::Clock previous = CUndoTimedSnapshot::setClock(&readUndoClock);
    // A repeated install would otherwise save readUndoClock itself as the clock to put back.
    if (!m_undo)
        m_previousUndo = previous;
    m_undo = true;
}

} // namespace testsupport
