// Listeners that turn undo notices into libsigc++ signals. Kept apart from
// the undo control so that only the code that connects handlers sees the
// signal library's headers.
#pragma once

#include <cstdint>

#include <sigc++/signal.h>

#include "core/QelOB.h"
#include "undo/UndoControl.h"

// Emits one signal per notice, with the registration's cookie; the watched
// address is not passed on. Handlers run in the order they were connected.
//
// A handler may drop the last holder of the listener (a panel that removes
// the row it refreshes): the listener then lives until the emission ends, so
// no signal is destroyed while it emits.
class CUndoChangeEvents : public CUndoChangeListener {
public:
    sigc::signal<void, ReferenceQelOB*> signalDestroyed;
    sigc::signal<void, ReferenceQelOB*> signalBeforeChange;
    sigc::signal<void, ReferenceQelOB*> signalAfterChange;

    void objectDestroyed(const void* address, ReferenceQelOB* cookie) override;
    void beforeChange(const void* address, ReferenceQelOB* cookie) override;
    void afterChange(const void* address, ReferenceQelOB* cookie) override;
    void dispose() override;

private:
    void emit(sigc::signal<void, ReferenceQelOB*>& signal, ReferenceQelOB* cookie);

    int32_t m_emitting = 0;
    bool m_disposeWhenDone = false;
};

// A notification object with two signals: fire emits the first with the
// first value, then the second with both.
class CSigNotifyEvent : public CNotifyEvent {
public:
    sigc::signal<void, int32_t> signalFirst;
    sigc::signal<void, int32_t, int32_t> signalSecond;

    virtual void fire(int32_t first, int32_t second);
    // The argument-less form of the base fires with two zeros.
    void fire() override { fire(0, 0); }
};
