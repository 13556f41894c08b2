// The undo hub of a thread: CUndoControl files recorded changes (commands)
// into the newest snapshot of the attached undo document and keeps the
// listener registrations through which watched objects tell observers about
// their changes. Each thread has its own control (CUndoControl::getCurrent);
// nothing here is locked.
//
// A document is a stack of snapshots (undo steps) and a redo stack. Within one
// snapshot only the first change of a watched value is recorded: the snapshot
// remembers the watched address of every command filed, and the setters ask
// isRecordingSuppressed before they record.
//
// The watch counter table has 4481 entries; entry (address mod 4481) counts
// the addresses with registered listeners that fall on it, so a watched object
// that nobody observes skips all notification work after one table read.
#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "containers/Array.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"

class CUndoDocument;

// One recorded change.
class CUndoCommand : public ReferenceQelOB {
public:
    virtual void undo() = 0;
    virtual void redo() = 0;
    // The watched object the command changes; null when it names none.
    virtual const void* getWatchedAddress() { return nullptr; }
};

// Commands that point at a watched object (a value, a reference member, a
// list or a map inside some owner) without holding it. The command is known
// by the target's address; when the watched object is destroyed it calls
// undoTargetDestroyed with its address, and every command pointing there
// forgets its target, so a later undo or redo of it does nothing instead of
// writing into freed memory. The registry is process-wide and locked; the
// destructors of watched objects first read one entry of an atomic counter
// table and take the lock only when some command may point at them.
class CUndoTargetCommand : public CUndoCommand {
public:
    ~CUndoTargetCommand() override;
    // The watched object, null once it was destroyed.
    const void* getTarget() const { return m_target; }
    bool isTargetAlive() const { return m_target != nullptr; }

protected:
    explicit CUndoTargetCommand(const void* target);

private:
    friend void qelUndoTargetDestroyedSlow(const void* target);
    const void* m_target;
    const void* m_trackedAddress;
};

namespace qel_undo_detail {
constexpr int kTargetTableSize = 4481;
extern std::atomic<int32_t> g_targetCounters[kTargetTableSize];
inline int targetIndex(const void* address)
{
    return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)) % kTargetTableSize);
}
} // namespace qel_undo_detail

void qelUndoTargetDestroyedSlow(const void* target);

// Called by the destructor of every watched object with its own address.
inline void undoTargetDestroyed(const void* target)
{
    if (qel_undo_detail::g_targetCounters[qel_undo_detail::targetIndex(target)].load(std::memory_order_relaxed) != 0)
        qelUndoTargetDestroyedSlow(target);
}

// Number of live commands that point at the address (for tests).
int undoCommandsPointingAt(const void* target);

// One undo step: its commands in the order they were added.
class CUndoSnapShot : public ReferenceQelOB {
public:
    // Notes the command's watched address and takes a reference to it.
    virtual void addCommand(CUndoCommand* command);
    // Undoes every command, the last added first.
    virtual void undo();
    // Redoes every command, the first added first.
    virtual void redo();
    // Undoes the step and forgets its commands; the snapshot stays.
    virtual void rollback();
    virtual bool containsAddress(const void* address);
    virtual unsigned getCommandCount();

private:
    std::vector<qel_refptr<CUndoCommand>> m_commands;
    std::vector<uintptr_t> m_addresses; // kept sorted, each once
};

// Told after every command filed in a document.
class CUndoDocumentListener : public ReferenceQelOB {
public:
    virtual void documentChanged(CUndoDocument* document) = 0;
};

// The undo history of one edited document. A new document holds one empty
// snapshot.
class CUndoDocument : public ReferenceQelOB {
public:
    CUndoDocument();
    ~CUndoDocument() override;

    virtual void setUserValue(int value) { m_userValue = value; }
    virtual int getUserValue() { return m_userValue; }
    // Pushes a new empty snapshot (also when the newest one is empty).
    virtual void snapshot();
    virtual void rollback();
    virtual void undo();
    virtual void redo();
    // Files the command in the newest snapshot (pushing one when there is
    // none), drops the redo stack (its steps were recorded against the state
    // before this edit, so replaying them could apply stale list indexes) and
    // tells the document listener. Commands filed while the document itself
    // undoes or redoes a step leave the redo stack alone.
    virtual void addCommand(CUndoCommand* command);
    virtual bool isRecordingSuppressed(const void* address);
    // Drops the newest snapshot when it holds no command.
    virtual void clearIfSnapShotIsEmpty();

    CUndoDocumentListener* getDocumentListener() const { return m_listener; }
    void setDocumentListener(CUndoDocumentListener* listener) { m_listener = listener; }

    int getUndoCount() const { return static_cast<int>(m_undo.size()); }
    int getRedoCount() const { return static_cast<int>(m_redo.size()); }
    // The newest snapshot, null when the undo stack is empty.
    CUndoSnapShot* getNewestSnapshot() const { return m_undo.empty() ? nullptr : m_undo.back().get(); }

private:
    std::vector<qel_refptr<CUndoSnapShot>> m_undo;
    std::vector<qel_refptr<CUndoSnapShot>> m_redo;
    CUndoDocumentListener* m_listener = nullptr;
    int32_t m_userValue = 0;
    int32_t m_replaying = 0;
};

// Listeners. Whoever registers a listener keeps it alive and unregisters it
// before releasing it. A listener registered for a value is a
// CUndoChangeListener, one registered for a list a CUndoVectorListener.
class CUndoListener : public ReferenceQelOB {
public:
    // The watched object at the address is being destroyed.
    virtual void objectDestroyed(const void* address, ReferenceQelOB* cookie) = 0;
};

class CUndoChangeListener : public CUndoListener {
public:
    virtual void beforeChange(const void* address, ReferenceQelOB* cookie) = 0;
    virtual void afterChange(const void* address, ReferenceQelOB* cookie) = 0;
};

// The index record of a list notification: one index, or two for a move.
struct CUndoListIndex {
    int32_t first = 0;
    int32_t second = 0;
};

class CUndoVectorListener : public CUndoListener {
public:
    virtual void inserted(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie) = 0;
    virtual void exchanged(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie) = 0;
    virtual void moved(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie) = 0;
    virtual void deleted(const void* list, const CUndoListIndex* index, ReferenceQelOB* cookie) = 0;
    virtual void cleared(const void* list, ReferenceQelOB* cookie) = 0;
};

class CUndoControl : public CQelOB {
public:
    static constexpr int kWatchTableSize = 4481;

    // The calling thread's control, made at the thread's first call.
    static CUndoControl* getCurrent();
    // The calling thread's control when it exists already, else null.
    static CUndoControl* peekCurrent();

    CUndoControl();
    ~CUndoControl() override;
    CUndoControl(const CUndoControl&) = delete;
    CUndoControl& operator=(const CUndoControl&) = delete;

    // --- documents and snapshots
    // Nested attachments: only the outermost one (depth 0) chooses the
    // document; the others only count.
    void attachDocument(CUndoDocument* document);
    void detachDocument(CUndoDocument* document);
    void setDocument(CUndoDocument* document);
    CUndoDocument* getDocument() const { return m_document.get(); }
    int getAttachDepth() const { return m_attachDepth; }
    // Only the outermost begin pushes a snapshot, only the outermost end
    // drops it again when it stayed empty.
    void beginSnapshot();
    void endSnapshot();
    int getSnapshotDepth() const { return m_snapshotDepth; }
    void snapshot();
    void undo();
    void redo();
    void rollback();

    // Files the command with the attached document; without one the command
    // (made with count 0 and held by nobody) is destroyed at once.
    void addCommand(CUndoCommand* command);
    // True without a document, or when the newest snapshot already holds a
    // command for the address.
    bool isRecordingSuppressed(const void* address);

    // --- watch counters
    static int watchIndex(const void* address)
    {
        return static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)) % kWatchTableSize);
    }
    int32_t getWatchCounter(const void* address) const { return m_watchCounters[watchIndex(address)]; }
    bool hasListeners(const void* address) const { return getWatchCounter(address) != 0; }
    void incrementWatchCounter(const void* address) { ++m_watchCounters[watchIndex(address)]; }
    void decrementWatchCounter(const void* address) { --m_watchCounters[watchIndex(address)]; }

    // --- listeners
    // A listener registered twice for one address keeps its first cookie.
    void registerListener(const void* address, CUndoListener* listener, ReferenceQelOB* cookie);
    void unregisterListener(const void* address, CUndoListener* listener, ReferenceQelOB* cookie = nullptr);
    int getListenerCount(const void* address) const;

    // Each notice (of a change or of a list edit) goes to the listeners
    // registered when it starts, in address order, skipping those
    // unregistered while it runs (a listener may unregister and destroy
    // another one when it is told).
    void notifyBeforeChange(const void* address);
    void notifyAfterChange(const void* address);
    // Removes all registrations of the address and then tells each of their
    // listeners, once, that the object is gone.
    void notifyObjectDestroyed(const void* address);
    void notifyListInsert(const void* list, int index);
    void notifyListDelete(const void* list, int index);
    void notifyListExchange(const void* list, int index);
    void notifyListMove(const void* list, int from, int to);
    void notifyListClear(const void* list);

private:
    struct Registration {
        CUndoListener* listener;
        qel_refptr<ReferenceQelOB> cookie;
    };
    // One entry per registration, keyed by the watched address.
    using Registrations = std::unordered_multimap<uintptr_t, Registration>;
    // The listeners registered for the key, in address order.
    void listenersOf(uintptr_t key, std::vector<CUndoListener*>& out) const;
    // Calls tell(listener, cookie) for each listener registered for the
    // address when the call starts that is still registered when its turn
    // comes (a listener may edit registrations from inside a notice).
    template <class Tell>
    void tellListeners(const void* address, Tell tell);

    // A destroyed notice in progress: the registrations of the address that
    // have not been told yet, in listener address order. A listener
    // unregistered meanwhile (perhaps destroyed by whoever was told before
    // it) leaves this list too.
    struct PendingDestroyed {
        uintptr_t address;
        std::vector<Registration> untold;
    };

    Registrations m_listeners;
    // Notices in progress, innermost last (a listener may destroy another
    // watched object while it is told).
    std::vector<PendingDestroyed*> m_pendingDestroyed;
    Array<int32_t> m_watchCounters;
    qel_refptr<CUndoDocument> m_document;
    int32_t m_attachDepth = 0;
    int32_t m_snapshotDepth = 0;
};

// Attaches a document to the current control for the lifetime of the guard.
class CUndoDocumentGuard {
public:
    explicit CUndoDocumentGuard(CUndoDocument* document);
    ~CUndoDocumentGuard();
    CUndoDocumentGuard(const CUndoDocumentGuard&) = delete;
    CUndoDocumentGuard& operator=(const CUndoDocumentGuard&) = delete;

private:
    CUndoDocument* m_document;
};

// Opens an undo step around a single change made from the GUI unless the
// previous timed change lies at most 0.5 s back: a continuous series of
// changes forms one step. The time of the last timed change is shared by all
// threads. The clock is sysGetTime unless a test installs another one.
class CUndoTimedSnapshot {
public:
    using Clock = double (*)();
    static constexpr double kNever = -10000000.0;
    static constexpr double kGap = 0.5;

    CUndoTimedSnapshot();
    ~CUndoTimedSnapshot();
    CUndoTimedSnapshot(const CUndoTimedSnapshot&) = delete;
    CUndoTimedSnapshot& operator=(const CUndoTimedSnapshot&) = delete;

    // Whether this scope opened a snapshot.
    bool openedSnapshot() const { return m_opened; }

    // Installs the clock (null: the system clock); returns the previous one.
    static Clock setClock(Clock clock);
    static double getLastTime();
    static void setLastTime(double seconds);

private:
    bool m_opened = false;
};

void undoBeginSnapshot();
// Ends the step and makes the next timed change start a new one.
void undoEndSnapshot();
