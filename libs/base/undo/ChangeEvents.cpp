#include "undo/ChangeEvents.h"

void CUndoChangeEvents::objectDestroyed(const void* /*address*/, ReferenceQelOB* cookie) { signalDestroyed.emit(cookie); }

void CUndoChangeEvents::beforeChange(const void* /*address*/, ReferenceQelOB* cookie)
{
    signalBeforeChange.emit(cookie);
}

void CUndoChangeEvents::afterChange(const void* /*address*/, ReferenceQelOB* cookie) { signalAfterChange.emit(cookie); }

void CSigNotifyEvent::fire(int32_t first, int32_t second)
{
    signalFirst.emit(first);
    signalSecond.emit(first, second);
}
