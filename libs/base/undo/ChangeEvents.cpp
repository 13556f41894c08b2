/*
 * Passes undo notices on as signals and lets a listener outlive its release during an emission:
 * dispose then only sets a flag, which emit acts on at the end.
 */
#include "undo/ChangeEvents.h"

void CUndoChangeEvents::objectDestroyed(const void* /*address*/, ReferenceQelOB* cookie)
{
    emit(signalDestroyed, cookie);
}

void CUndoChangeEvents::beforeChange(const void* /*address*/, ReferenceQelOB* cookie)
{
    emit(signalBeforeChange, cookie);
}

void CUndoChangeEvents::afterChange(const void* /*address*/, ReferenceQelOB* cookie)
{
    emit(signalAfterChange, cookie);
}

void CUndoChangeEvents::emit(sigc::signal<void, ReferenceQelOB*>& signal, ReferenceQelOB* cookie)
{
    if (signal.empty())
        return;
    // A count rather than a flag, because a handler may trigger another notice; only the outermost
    // emission may delete.
    ++m_emitting;
    signal.emit(cookie);
    // Released by a handler and not taken up again meanwhile.
    if (--m_emitting == 0 && m_disposeWhenDone && m_refCount <= 0)
        delete this;
}

void CUndoChangeEvents::dispose()
{
    if (m_emitting > 0)
        m_disposeWhenDone = true;
    else
        delete this;
}

void CSigNotifyEvent::fire(int32_t first, int32_t second)
{
    signalFirst.emit(first);
    signalSecond.emit(first, second);
}
