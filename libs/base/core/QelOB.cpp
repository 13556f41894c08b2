/*
 * Supplies the root classes' default behaviour and the process-wide services behind it: code
 * creation, deletion notices, deferred releases, the main-thread record and the event manager. A
 * deletion passes from deleteMe to the watchers, then to handleDelete, and reaches the manager's
 * listeners when no info was given and handleDelete declined it. Deferred releases wait in a
 * locked queue until processDeferredReleases drains it. The shared state is built on first use or
 * constant-initialised, and the event manager is never destroyed.
 */
#include "core/QelOB.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/Endian.h"
#include "core/RefPtr.h"
#include "gui-description/DeleteNotify.h"
#include "io/ClassCollector.h"
#include "io/Stream.h"
#include "text/QelString.h"

// ---------------------------------------------------------------------------
// SCode

bool SCode::isNull() const { return *this == SCode(); }

void SCode::toBytes(uint8_t out[16]) const
{
    // Writing field by field makes the stored form independent of the machine's byte order:
    // SCode(5) becomes 05 00 00 00 followed by twelve zero bytes.
    qel_le::put<int32_t>(out, word0);
    qel_le::put<uint16_t>(out + 4, word1);
    qel_le::put<uint16_t>(out + 6, word2);
    std::memcpy(out + 8, bytes, 8);
}

SCode SCode::fromBytes(const uint8_t in[16])
{
    SCode c;
    c.word0 = qel_le::get<int32_t>(in);
    c.word1 = qel_le::get<uint16_t>(in + 4);
    c.word2 = qel_le::get<uint16_t>(in + 6);
    std::memcpy(c.bytes, in + 8, 8);
    return c;
}

bool SCode::operator==(const SCode& o) const
{
    return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && std::memcmp(bytes, o.bytes, 8) == 0;
}

bool compareCode(const SCode& a, const SCode& b) { return a == b; }

// The result is never negative: a code with word0 = 7 gives 7, and one with word0 = -1 gives
// 1000000000.
int codeToIndex(const SCode& code) { return code.word0 >= 0 ? code.word0 : 1000000000; }

namespace {
// The source of created codes: one per process, seeded once from the system
// and independent of the seeded project generator, so that codes do not
// repeat between runs (saves keep them) and taking a code does not move the
// generator that world generation depends on.
class CodeSource {
public:
    CodeSource()
    {
        std::random_device device;
        // Both clocks are mixed in beside the device's draws, so the seed varies with time as
        // well.
        std::seed_seq seed{device(), device(), device(), device(),
                           static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()),
                           static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count())};
        m_engine.seed(seed);
    }
    uint32_t next()
    {
        // Each draw advances the engine's state, so draws from several threads must take turns.
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<uint32_t>(m_engine());
    }

private:
    std::mutex m_mutex;
    std::mt19937 m_engine;
};

CodeSource& codeSource()
{
    static CodeSource source;
    return source;
}
} // namespace

SCode createCode()
{
    // The counter starts at a random multiple of 32768 below 2^31, once per
    // process; after that every code takes the next value.
    static std::atomic<int32_t> counter{0};
    static std::once_flag initialised;
    CodeSource& source = codeSource();
    // The largest start is 65535 * 32768 = 2147450880, which fits int32_t. call_once keeps a
    // second thread from resetting a counter that is already handing out values.
    std::call_once(initialised, [&] { counter.store(static_cast<int32_t>(source.next() % 65536) * 32768); });

    SCode code;
    // fetch_add gives concurrent callers different values, so codes of one process differ in word0
    // even if their random parts coincide.
    code.word0 = counter.fetch_add(1);
    code.word1 = static_cast<uint16_t>(source.next() % 65535);
    code.word2 = static_cast<uint16_t>(source.next() % 65535);
    for (uint8_t& b : code.bytes)
        b = static_cast<uint8_t>(source.next() % 255);
    return code;
}

void writeCodeVersioned(CStream* stream, const SCode& code, int version)
{
    uint8_t raw[16];
    code.toBytes(raw);
    // The short form holds word0, word1 and word2; the eight trailing bytes are dropped.
    stream->write(raw, version > 10 ? 16 : 8);
}

void readCodeVersioned(CStream* stream, SCode* target, int version)
{
    uint8_t raw[16] = {};
    if (version > 10) {
        // Starting from the target's present bytes means that whatever the read leaves unfilled
        // keeps its old value.
        target->toBytes(raw);
        stream->read(raw, 16);
    } else {
        // The upper half of raw stays zero, so a code from an old stream comes back with its last
        // eight bytes cleared.
        stream->read(raw, 8);
    }
    *target = SCode::fromBytes(raw);
}

// ---------------------------------------------------------------------------
// Object and CQelOB

int Object::hashCode() { return static_cast<int>(reinterpret_cast<uintptr_t>(this)); }

bool Object::equals(Object* other) { return other == this; }

CQelString Object::toString()
{
    // The longest value, -2147483648, takes 11 characters. to_chars writes no terminator, so the
    // loop below runs to res.ptr.
    char digits[16];
    auto res = std::to_chars(digits, digits + sizeof(digits), hashCode());
    CQelString text;
    for (const char* p = digits; p != res.ptr; ++p)
        text.append(static_cast<char16_t>(*p));
    return text;
}

CQelString CQelOB::getClassName() { return CQelString(); }

// Spreads the object's address over the first three words: 0x00007F1234567890 gives word0 =
// 0x34567890, word1 = 0x7F12 and word2 = 0. The code is therefore valid just for this object's
// lifetime and differs between runs.
SCode CQelOB::getObjectCode()
{
    int64_t address = static_cast<int64_t>(reinterpret_cast<intptr_t>(this));
    uint64_t bits = static_cast<uint64_t>(address);
    SCode code;
    code.word0 = static_cast<int32_t>(static_cast<uint32_t>(bits));
    code.word1 = static_cast<uint16_t>(bits >> 32);
    code.word2 = static_cast<uint16_t>(bits >> 48);
    return code;
}

// Reaches watchers of objects destroyed without a deleteMe call. The derived parts are already
// gone here, so virtual calls on the object end at CQelOB's own versions.
CQelOB::~CQelOB() { CDeleteNotifySingleton::notifyIfWatched(this); }

// Gives notice of a deletion but frees nothing itself; the memory remains the owner's concern.
void CQelOB::deleteMe(CQelOB* info)
{
    // A collector gathers the object for archiving or copying: no deletion.
    if (auto* collector = dynamic_cast<CClassCollector*>(info)) {
        collector->collect(this);
        return;
    }
    CDeleteNotifySingleton::notifyIfWatched(this);
    if (info) {
        // With an info object the result is ignored and the event manager's listeners are not
        // told.
        handleDelete(info);
        return;
    }
    // A true result means the class dealt with the deletion itself, which ends the notice here.
    if (handleDelete(nullptr))
        return;
    CEventManager* manager = CEventManager::peekInstance();
    if (!manager) {
        // A newly created manager has no listeners, so there is nobody to notify.
        CEventManager::getInstance();
        return;
    }
    // Kind 1 is the second entry of the table, hence the test for at least two kinds.
    if (manager->getKindCount() >= 2 && manager->getListenerCount(CEventManager::KindObjectDeleted) > 0)
        manager->notify(CEventManager::KindObjectDeleted, this, 0);
}

// ---------------------------------------------------------------------------
// Deferred releases. Entries may be queued from any thread; the drain runs on
// the main thread and releases outside the lock, so a dispose can queue more.

namespace {
// Entries are plain pointers that add no reference. Each stands for one reference its caller gives
// up, so the object must stay alive until the drain reaches it.
struct DeferredQueue {
    std::mutex lock;
    std::deque<ReferenceADR*> entries;
};

DeferredQueue& deferredQueue()
{
    static DeferredQueue queue;
    return queue;
}
} // namespace

void ReferenceADR::asyn_decRef()
{
    DeferredQueue& q = deferredQueue();
    std::lock_guard<std::mutex> guard(q.lock);
    q.entries.push_back(this);
}

// Takes entries in queue order, one per lock, until the queue is empty. An object queued twice is
// released twice.
void processDeferredReleases()
{
    DeferredQueue& q = deferredQueue();
    for (;;) {
        ReferenceADR* object;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            if (q.entries.empty())
                return;
            object = q.entries.front();
            q.entries.pop_front();
        }
        object->decRef();
    }
}

// A snapshot: other threads may queue more as soon as the lock is dropped.
int pendingDeferredReleases()
{
    DeferredQueue& q = deferredQueue();
    std::lock_guard<std::mutex> guard(q.lock);
    return static_cast<int>(q.entries.size());
}

// ---------------------------------------------------------------------------
// Main thread

namespace {
struct MainThreadRecord {
    std::atomic<bool> known{false};
    std::atomic<std::thread::id> id{};
};

MainThreadRecord& mainThreadRecord()
{
    static MainThreadRecord record;
    return record;
}
} // namespace

void rememberMainThread()
{
    MainThreadRecord& r = mainThreadRecord();
    // The id is stored before the flag, so a thread that sees known as true also sees a valid id.
    r.id.store(std::this_thread::get_id());
    r.known.store(true);
}

// Returns false on every thread until rememberMainThread has run.
bool isMainThread()
{
    MainThreadRecord& r = mainThreadRecord();
    return r.known.load() && r.id.load() == std::this_thread::get_id();
}

// ---------------------------------------------------------------------------
// CEventManager

struct CEventManager::Impl {
    using ListenerList = std::vector<qel_refptr<CEventListener>>;
    // Indexed by kind; a null entry is a kind that has no listeners yet.
    std::vector<std::unique_ptr<ListenerList>> kinds;
};

namespace {
std::atomic<CEventManager*> g_eventManager{nullptr};
std::mutex g_eventManagerCreation;
} // namespace

CEventManager::CEventManager() : m_impl(new Impl) {}

CEventManager::~CEventManager()
{
    // Listener references go kind by kind, each kind in registration order.
    for (auto& list : m_impl->kinds) {
        if (!list)
            continue;
        for (auto& listener : *list)
            listener.release();
    }
    delete m_impl;
}

CEventManager* CEventManager::getInstance()
{
    CEventManager* m = g_eventManager.load();
    if (m)
        return m;
    std::lock_guard<std::mutex> guard(g_eventManagerCreation);
    // Checked again under the lock, because another thread may have created the manager since the
    // first load.
    m = g_eventManager.load();
    if (!m) {
        // Lives until the process ends.
        m = new CEventManager;
        g_eventManager.store(m);
    }
    return m;
}

CEventManager* CEventManager::peekInstance() { return g_eventManager.load(); }

void CEventManager::addListener(unsigned kind, CEventListener* listener)
{
    auto& kinds = m_impl->kinds;
    // Fills the gap with null entries: kind 3 on an empty table grows it to four, and just the
    // last gets a list.
    while (kinds.size() <= kind)
        kinds.push_back(nullptr);
    if (!kinds[kind])
        kinds[kind] = std::make_unique<Impl::ListenerList>();
    // The list holds a reference to the listener. Duplicates are not filtered, so one added twice
    // is notified twice.
    kinds[kind]->push_back(qel_refptr<CEventListener>(listener));
}

void CEventManager::notify(unsigned kind, CQelOB* object, int param)
{
    auto& kinds = m_impl->kinds;
    if (kind >= kinds.size() || !kinds[kind])
        return;
    // Indexes, not iterators: a listener may register further listeners.
    for (size_t i = 0; i < kinds[kind]->size(); ++i) {
        // The local reference keeps the listener alive during its call, even if a registration
        // made there reallocates the list. Since the loop rereads the size, listeners added to
        // this kind meanwhile are notified in the same pass.
        qel_refptr<CEventListener> listener = (*kinds[kind])[i];
        listener->notifyEvent(object, param);
    }
}

unsigned CEventManager::getKindCount() const { return static_cast<unsigned>(m_impl->kinds.size()); }

int CEventManager::getListenerCount(unsigned kind) const
{
    const auto& kinds = m_impl->kinds;
    // A kind beyond the table and one never registered both count as having no listeners.
    if (kind >= kinds.size() || !kinds[kind])
        return 0;
    return static_cast<int>(kinds[kind]->size());
}
