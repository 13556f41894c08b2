/*
 * Records changes as commands, groups them into snapshots that undo and redo move between two
 * stacks, and tells listeners about changes. Each thread has its own CUndoControl, which passes a
 * command to its document, and the document puts it into the newest snapshot. Listeners are kept
 * per address in the same control, so a notification reaches only registrations made on that
 * thread. The registry of commands by target is shared by all threads and guarded by a lock; it
 * lets a dying object cut the commands that still point at it.
 */
#include "undo/UndoControl.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "containers/GrowList.h"
#include "core/Log.h"
#include "system/SystemServices.h"

// ---------------------------------------------------------------------------
// Commands that point at watched objects

namespace qel_undo_detail {
// A slot counts the registered commands whose target maps to it. It changes together with the
// registry entry, under the registry's lock.
std::atomic<int32_t> g_targetCounters[kTargetTableSize];
} // namespace qel_undo_detail

namespace {

struct TargetRegistry {
    std::mutex lock;
    // A multimap, because several commands may point at one object, for example one per snapshot
    // that changed it.
    std::unordered_multimap<const void*, CUndoTargetCommand*> commands;
};

// Never destroyed: commands may be released by static destructors.
TargetRegistry& targetRegistry()
{
    static TargetRegistry* registry = new TargetRegistry();
    return *registry;
}

} // namespace

// The address is kept twice: m_target becomes null when the object dies, while m_trackedAddress
// stays as the key under which the destructor finds this entry. A null target is not registered at
// all.
CUndoTargetCommand::CUndoTargetCommand(const void* target) : m_target(target), m_trackedAddress(target)
{
    if (!target)
        return;
    TargetRegistry& registry = targetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.commands.emplace(target, this);
    qel_undo_detail::g_targetCounters[qel_undo_detail::targetIndex(target)].fetch_add(1, std::memory_order_relaxed);
}

CUndoTargetCommand::~CUndoTargetCommand()
{
    if (!m_trackedAddress)
        return;
    TargetRegistry& registry = targetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto [first, last] = registry.commands.equal_range(m_trackedAddress);
    for (auto it = first; it != last; ++it) {
        // Other commands can share the address, so the entry is found by identity. The loop must
        // stop after the erase, which invalidates the iterator.
        if (it->second == this) {
            registry.commands.erase(it);
            qel_undo_detail::g_targetCounters[qel_undo_detail::targetIndex(m_trackedAddress)].fetch_sub(
                1, std::memory_order_relaxed);
            break;
        }
    }
}

// Only cuts the pointers. The entries stay until their commands are destroyed, so a new object at
// the same address can share the key with old, dead commands.
void qelUndoTargetDestroyedSlow(const void* target)
{
    TargetRegistry& registry = targetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto [first, last] = registry.commands.equal_range(target);
    for (auto it = first; it != last; ++it)
        it->second->m_target = nullptr;
}

int undoCommandsPointingAt(const void* target)
{
    TargetRegistry& registry = targetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    int n = 0;
    auto [first, last] = registry.commands.equal_range(target);
    // Entries whose target has died are still listed under the address and must not count.
    for (auto it = first; it != last; ++it)
        n += it->second->isTargetAlive() ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------------------
// Snapshots

void CUndoSnapShot::addCommand(CUndoCommand* command)
{
    qel_refptr<CUndoCommand> held(command);
    const uintptr_t address = reinterpret_cast<uintptr_t>(command->getWatchedAddress());
    // m_addresses is a sorted set without duplicates, while m_commands keeps every command in
    // order of arrival. With addresses 10 and 30, a command for 20 goes between them; a second one
    // for 10 leaves the set alone but is still appended to the commands.
    auto it = std::lower_bound(m_addresses.begin(), m_addresses.end(), address);
    if (it == m_addresses.end() || *it != address)
        m_addresses.insert(it, address);
    m_commands.push_back(held);
}

void CUndoSnapShot::undo()
{
    // Newest first, since a later command, such as a list insert, relies on the state the earlier
    // ones left. The local reference keeps the command alive while it runs.
    for (size_t i = m_commands.size(); i > 0; --i) {
        qel_refptr<CUndoCommand> command = m_commands[i - 1];
        command->undo();
    }
}

void CUndoSnapShot::redo()
{
    for (size_t i = 0; i < m_commands.size(); ++i) {
        qel_refptr<CUndoCommand> command = m_commands[i];
        command->redo();
    }
}

void CUndoSnapShot::rollback()
{
    undo();
    // The commands are swapped out first, so the snapshot is already empty when their release
    // destroys objects. Nothing goes to the redo stack.
    std::vector<qel_refptr<CUndoCommand>> gone;
    gone.swap(m_commands);
    m_addresses.clear();
}

bool CUndoSnapShot::containsAddress(const void* address)
{
    // Relies on the order that addCommand keeps.
    return std::binary_search(m_addresses.begin(), m_addresses.end(), reinterpret_cast<uintptr_t>(address));
}

unsigned CUndoSnapShot::getCommandCount() { return static_cast<unsigned>(m_commands.size()); }

// ---------------------------------------------------------------------------
// Documents

CUndoDocument::CUndoDocument() { m_undo.push_back(new CUndoSnapShot()); }

CUndoDocument::~CUndoDocument()
{
    // The redo stack goes first.
    while (!m_redo.empty())
        m_redo.pop_back();
    while (!m_undo.empty())
        m_undo.pop_back();
}

// A fresh snapshot knows no addresses, so the next change of each value is recorded again. The
// redo steps survive this; they are dropped only when a command arrives.
void CUndoDocument::snapshot() { m_undo.push_back(new CUndoSnapShot()); }

void CUndoDocument::rollback()
{
    if (!m_undo.empty())
        m_undo.back()->rollback();
}

void CUndoDocument::undo()
{
    if (m_undo.empty())
        return;
    qel_refptr<CUndoSnapShot> step = m_undo.back();
    // While this is above zero, commands added by the replay itself do not empty the redo stack.
    ++m_replaying;
    step->undo();
    --m_replaying;
    m_redo.push_back(step);
    // The step may have been moved by a command; take it out by identity.
    auto it = std::find_if(m_undo.rbegin(), m_undo.rend(), [&](const auto& s) { return s.get() == step.get(); });
    if (it != m_undo.rend())
        m_undo.erase(std::next(it).base());
}

void CUndoDocument::redo()
{
    if (m_redo.empty())
        return;
    // The mirror of undo: the step runs forward and returns to the top of the undo stack.
    qel_refptr<CUndoSnapShot> step = m_redo.back();
    ++m_replaying;
    step->redo();
    --m_replaying;
    m_undo.push_back(step);
    auto it = std::find_if(m_redo.rbegin(), m_redo.rend(), [&](const auto& s) { return s.get() == step.get(); });
    if (it != m_redo.rend())
        m_redo.erase(std::next(it).base());
}

void CUndoDocument::addCommand(CUndoCommand* command)
{
    qel_refptr<CUndoCommand> held(command);
    // Undoing every step leaves no snapshot, so one is opened here before the command is stored.
    if (m_undo.empty())
        snapshot();
    m_undo.back()->addCommand(command);
    // A new change makes the undone steps unusable, as they assume the state before it. They are
    // swapped out so that m_redo is already empty while they are destroyed.
    if (m_replaying == 0 && !m_redo.empty()) {
        std::vector<qel_refptr<CUndoSnapShot>> stale;
        stale.swap(m_redo);
    }
    if (m_listener)
        m_listener->documentChanged(this);
}

bool CUndoDocument::isRecordingSuppressed(const void* address)
{
    if (m_undo.empty())
        return false;
    // An address in the newest snapshot already has its old value on record. For a value going 1,
    // 2, 3 within one snapshot only the 1 is kept, and undo goes straight back to it.
    return m_undo.back()->containsAddress(address);
}

void CUndoDocument::clearIfSnapShotIsEmpty()
{
    // Keeps a begin and end pair without changes from leaving a step whose undo would do nothing.
    if (m_undo.empty() || m_undo.back()->getCommandCount() != 0)
        return;
    m_undo.pop_back();
    qelLogLine("CUndoDocument::clearIfSnapShotIsEmpty() was successful");
}

// ---------------------------------------------------------------------------
// Control

namespace {

// Destroys the thread's control when the thread ends.
struct ControlHolder {
    std::unique_ptr<CUndoControl> control;
};
thread_local ControlHolder t_control;

} // namespace

CUndoControl* CUndoControl::getCurrent()
{
    if (!t_control.control)
        t_control.control = std::make_unique<CUndoControl>();
    return t_control.control.get();
}

// Null when this thread has not used undo yet. Destructors can ask here without creating a
// control.
CUndoControl* CUndoControl::peekCurrent() { return t_control.control.get(); }

CUndoControl::CUndoControl() : m_watchCounters(kWatchTableSize) { m_watchCounters.fill(0); }

CUndoControl::~CUndoControl()
{
    m_document = nullptr;
    m_listeners.clear();
}

void CUndoControl::attachDocument(CUndoDocument* document)
{
    // Only the outermost attach chooses the document. Attaching A and then B leaves A in place
    // with depth 2, and the second detach releases it.
    if (m_attachDepth == 0 && document != m_document.get())
        m_document = document;
    ++m_attachDepth;
}

void CUndoControl::detachDocument(CUndoDocument* /*document*/)
{
    // The depth alone decides, not the argument, so every call must pair with an earlier
    // attachDocument.
    if (m_attachDepth == 1) {
        m_document = nullptr;
        m_attachDepth = 0;
    } else {
        --m_attachDepth;
    }
}

// Replaces the document at any depth without touching the count; a later outermost detach still
// clears it.
void CUndoControl::setDocument(CUndoDocument* document) { m_document = document; }

void CUndoControl::beginSnapshot()
{
    // Nested pairs join the outermost one, so begin, begin, end, end makes a single undo step. The
    // depth is counted even without a document, to keep the pairs matched.
    if (m_snapshotDepth == 0 && m_document) {
        m_document->snapshot();
        qelLogLine("CUndoControl::snapshot()");
    }
    ++m_snapshotDepth;
}

void CUndoControl::endSnapshot()
{
    if (m_snapshotDepth == 1) {
        m_snapshotDepth = 0;
        if (m_document)
            m_document->clearIfSnapShotIsEmpty();
    } else {
        --m_snapshotDepth;
    }
}

void CUndoControl::snapshot()
{
    if (!m_document)
        return;
    m_document->snapshot();
    qelLogLine("CUndoControl::snapshot()");
}

void CUndoControl::undo()
{
    if (!m_document)
        return;
    // Held locally, because a command or listener may detach the document while it is replaying.
    qel_refptr<CUndoDocument> document = m_document;
    document->undo();
    qelLogLine("CUndoControl::undo()");
}

void CUndoControl::redo()
{
    if (!m_document)
        return;
    qel_refptr<CUndoDocument> document = m_document;
    document->redo();
    qelLogLine("CUndoControl::redo()");
}

void CUndoControl::rollback()
{
    if (m_document) {
        qel_refptr<CUndoDocument> document = m_document;
        document->rollback();
    }
}

void CUndoControl::addCommand(CUndoCommand* command)
{
    if (!command)
        return;
    // Held for the call: without a document this is the only reference, and
    // its release destroys the command.
    qel_refptr<CUndoCommand> held(command);
    if (m_document)
        m_document->addCommand(command);
}

bool CUndoControl::isRecordingSuppressed(const void* address)
{
    // With no document a command would be destroyed at once, so callers are told not to build one.
    // Their change and its notifications still go ahead.
    if (!m_document)
        return true;
    return m_document->isRecordingSuppressed(address);
}

void CUndoControl::registerListener(const void* address, CUndoListener* listener, ReferenceQelOB* cookie)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(address);
    auto [first, last] = m_listeners.equal_range(key);
    // The watch counter counts watched addresses, not listeners: only the first registration for
    // an address raises it.
    if (first == last)
        incrementWatchCounter(address);
    for (auto it = first; it != last; ++it) {
        // Registering the same listener twice changes nothing, and the first cookie is kept.
        if (it->second.listener == listener)
            return;
    }
    m_listeners.emplace_hint(first, key, Registration{listener, qel_refptr<ReferenceQelOB>(cookie)});
}

void CUndoControl::unregisterListener(const void* address, CUndoListener* listener, ReferenceQelOB* /*cookie*/)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(address);
    // A destruction notice may be under way for this address, with its registrations already out
    // of the table. Striking the listener there keeps it from being called after it has
    // unregistered.
    for (PendingDestroyed* pending : m_pendingDestroyed) {
        if (pending->address != key)
            continue;
        auto& untold = pending->untold;
        untold.erase(std::remove_if(untold.begin(), untold.end(),
                                    [listener](const Registration& r) { return r.listener == listener; }),
                     untold.end());
    }
    auto [first, last] = m_listeners.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (it->second.listener != listener)
            continue;
        // Released after the table is consistent again.
        qel_refptr<ReferenceQelOB> cookie = std::move(it->second.cookie);
        // Worked out before the erase, which invalidates the iterator. The counter falls only with
        // the last registration, matching registerListener.
        const bool only = it == first && std::next(it) == last;
        m_listeners.erase(it);
        if (only)
            decrementWatchCounter(address);
        return;
    }
}

int CUndoControl::getListenerCount(const void* address) const
{
    return static_cast<int>(m_listeners.count(reinterpret_cast<uintptr_t>(address)));
}

void CUndoControl::listenersOf(uintptr_t key, std::vector<CUndoListener*>& out) const
{
    auto [first, last] = m_listeners.equal_range(key);
    for (auto it = first; it != last; ++it)
        out.push_back(it->second.listener);
    // Sorted by pointer, so the calling order does not depend on the order of registration.
    std::sort(out.begin(), out.end(), std::less<CUndoListener*>());
}

// Listeners may register or unregister from inside the call, so the pointers are copied and each
// is looked up again before its turn. If A removes B during its call, B is skipped and C is still
// told; a listener added meanwhile is not told in this round.
template <class Tell>
void CUndoControl::tellListeners(const void* address, Tell tell)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(address);
    auto [first, last] = m_listeners.equal_range(key);
    if (first == last)
        return;
    if (std::next(first) == last) {
        // The usual case: one listener, told without a copy.
        CUndoListener* listener = first->second.listener;
        qel_refptr<ReferenceQelOB> cookie = first->second.cookie;
        tell(listener, cookie.get());
        return;
    }
    std::vector<CUndoListener*> listeners;
    listenersOf(key, listeners);
    for (CUndoListener* listener : listeners) {
        auto [from, to] = m_listeners.equal_range(key);
        auto it = std::find_if(from, to, [listener](const auto& entry) { return entry.second.listener == listener; });
        if (it == to)
            continue;
        // The cookie stays for the call even when the listener unregisters.
        qel_refptr<ReferenceQelOB> cookie = it->second.cookie;
        tell(listener, cookie.get());
    }
}

void CUndoControl::notifyBeforeChange(const void* address)
{
    tellListeners(address, [address](CUndoListener* listener, ReferenceQelOB* cookie) {
        // The cast is unchecked: a value's address must have only CUndoChangeListener
        // registrations, as a list's address must have only CUndoVectorListener ones.
        static_cast<CUndoChangeListener*>(listener)->beforeChange(address, cookie);
    });
}

void CUndoControl::notifyAfterChange(const void* address)
{
    tellListeners(address, [address](CUndoListener* listener, ReferenceQelOB* cookie) {
        static_cast<CUndoChangeListener*>(listener)->afterChange(address, cookie);
    });
}

void CUndoControl::notifyObjectDestroyed(const void* address)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(address);
    auto [first, last] = m_listeners.equal_range(key);
    if (first == last)
        return;
    // The registrations leave the table before anyone is told, so a listener
    // that unregisters itself from inside the call finds nothing to do.
    PendingDestroyed pending{key, {}};
    for (auto it = first; it != last; ++it)
        pending.untold.push_back(std::move(it->second));
    m_listeners.erase(first, last);
    // Once for the whole group, since the counter was raised once for the address.
    decrementWatchCounter(address);
    std::sort(pending.untold.begin(), pending.untold.end(),
              [](const Registration& a, const Registration& b) { return std::less<CUndoListener*>()(a.listener, b.listener); });
    // Makes the local list visible to unregisterListener. Notices can nest when a listener
    // destroys another watched object, so the entry is later removed by identity.
    m_pendingDestroyed.push_back(&pending);
    while (!pending.untold.empty()) {
        // Taken out before the call, because the listener may shorten the list. The local
        // registration also keeps the cookie alive until the call returns.
        Registration next = std::move(pending.untold.front());
        pending.untold.erase(pending.untold.begin());
        next.listener->objectDestroyed(address, next.cookie.get());
    }
    m_pendingDestroyed.erase(std::find(m_pendingDestroyed.begin(), m_pendingDestroyed.end(), &pending));
}

void CUndoControl::notifyListInsert(const void* list, int index)
{
    // The second number has no meaning here. The record lives on the stack, so a listener must not
    // keep its address.
    const CUndoListIndex record{index, 0};
    tellListeners(list, [&](CUndoListener* listener, ReferenceQelOB* cookie) {
        static_cast<CUndoVectorListener*>(listener)->inserted(list, &record, cookie);
    });
}

void CUndoControl::notifyListDelete(const void* list, int index)
{
    const CUndoListIndex record{index, 0};
    tellListeners(list, [&](CUndoListener* listener, ReferenceQelOB* cookie) {
        static_cast<CUndoVectorListener*>(listener)->deleted(list, &record, cookie);
    });
}

void CUndoControl::notifyListExchange(const void* list, int index)
{
    const CUndoListIndex record{index, 0};
    tellListeners(list, [&](CUndoListener* listener, ReferenceQelOB* cookie) {
        static_cast<CUndoVectorListener*>(listener)->exchanged(list, &record, cookie);
    });
}

void CUndoControl::notifyListMove(const void* list, int from, int to)
{
    const CUndoListIndex record{from, to};
    tellListeners(list, [&](CUndoListener* listener, ReferenceQelOB* cookie) {
        static_cast<CUndoVectorListener*>(listener)->moved(list, &record, cookie);
    });
}

void CUndoControl::notifyListClear(const void* list)
{
    tellListeners(list, [&](CUndoListener* listener, ReferenceQelOB* cookie) {
        static_cast<CUndoVectorListener*>(listener)->cleared(list, cookie);
    });
}

// ---------------------------------------------------------------------------

CUndoDocumentGuard::CUndoDocumentGuard(CUndoDocument* document) : m_document(document)
{
    // A null document makes the guard do nothing. Otherwise it must end on the thread that made
    // it, since attach and detach both go to the current thread's control.
    if (m_document)
        CUndoControl::getCurrent()->attachDocument(m_document);
}

CUndoDocumentGuard::~CUndoDocumentGuard()
{
    if (m_document)
        CUndoControl::getCurrent()->detachDocument(m_document);
}

namespace {

std::atomic<double> g_lastTimedSnapshot{CUndoTimedSnapshot::kNever};
std::atomic<CUndoTimedSnapshot::Clock> g_timedClock{nullptr};

double readTimedClock()
{
    CUndoTimedSnapshot::Clock clock = g_timedClock.load();
    return clock ? clock() : sysGetTime();
}

} // namespace

CUndoTimedSnapshot::CUndoTimedSnapshot()
{
    const double now = readTimedClock();
    CUndoControl* control = CUndoControl::getCurrent();
    if (!control->getDocument())
        return;
    // The time is stored below even when no snapshot opens, so the gap is measured from the last
    // edit and not from the start of the step. Edits half a kGap apart all stay in one step,
    // however long the run.
    if (now > g_lastTimedSnapshot.load() + kGap) {
        m_opened = true;
        control->beginSnapshot();
    }
    g_lastTimedSnapshot.store(now);
}

CUndoTimedSnapshot::~CUndoTimedSnapshot()
{
    // Closes only what this object opened, keeping the depth balanced.
    if (m_opened)
        CUndoControl::getCurrent()->endSnapshot();
}

// Returns the previous clock so that a caller can put it back; null selects sysGetTime.
CUndoTimedSnapshot::Clock CUndoTimedSnapshot::setClock(Clock clock) { return g_timedClock.exchange(clock); }

double CUndoTimedSnapshot::getLastTime() { return g_lastTimedSnapshot.load(); }

void CUndoTimedSnapshot::setLastTime(double seconds) { g_lastTimedSnapshot.store(seconds); }

void undoBeginSnapshot() { CUndoControl::getCurrent()->beginSnapshot(); }

void undoEndSnapshot()
{
    CUndoControl::getCurrent()->endSnapshot();
    // Back to the starting value, so the next timed edit is not measured against edits made before
    // this step ended.
    g_lastTimedSnapshot.store(CUndoTimedSnapshot::kNever);
}

// Called by the destructor of every reference list: its listeners hear that
// it goes away (when its table entry says someone may listen), and the
// commands that point at it forget it.
void notifyWatchedListDestroyed(const void* list)
{
    // No control on this thread means no listeners here. The commands are still told below, as
    // their registry spans all threads.
    CUndoControl* control = CUndoControl::peekCurrent();
    if (control && control->getWatchCounter(list) != 0)
        control->notifyObjectDestroyed(list);
    undoTargetDestroyed(list);
}
