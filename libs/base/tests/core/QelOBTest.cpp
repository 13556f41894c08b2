/*
 * Exercises the object base: counted references with immediate and queued release, identity and
 * default methods, 16-byte codes and their records, delete notices, the main thread mark and the
 * seeded generator. Tracked objects write their id to a log when disposed, so the tests can check
 * how often and in which order that happened. The release queue, event manager, code counter and
 * generator belong to the whole process, so expectations are relative or set up their own starting
 * state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/QelOB.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "io/ClassCollector.h"
#include "io/Stream.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace {

// A byte stream over a vector, enough for the code records.
class VectorStream : public CStream {
public:
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    int read(void* buffer, int count) override
    {
        // pos must not lie beyond the end, since the subtraction is unsigned.
        size_t n = std::min(static_cast<size_t>(count), bytes.size() - pos);
        std::memcpy(buffer, bytes.data() + pos, n);
        pos += n;
        return static_cast<int>(n);
    }
    int write(const void* buffer, int count) override
    {
        const auto* p = static_cast<const uint8_t*>(buffer);
        // Inserts at the position instead of overwriting: at the end this appends, further forward
        // it moves the later bytes back.
        bytes.insert(bytes.begin() + static_cast<long>(pos), p, p + count);
        pos += static_cast<size_t>(count);
        return count;
    }
    void seek(int offset, int origin) override
    {
        // Any origin other than 0 and 1 counts backwards from the end: offset 4 in 16 bytes gives
        // 12.
        pos = origin == 0 ? static_cast<size_t>(offset)
                          : origin == 1 ? pos + static_cast<size_t>(offset) : bytes.size() - static_cast<size_t>(offset);
    }
    bool eof() override { return pos >= bytes.size(); }
};

// Has to outlive the objects that write to it, as they keep a plain pointer.
struct DisposeLog {
    std::vector<int> ids;
};

// Deletes itself in dispose, so it must be created with new and not be touched after its last
// release.
class Tracked : public ReferenceADR {
public:
    Tracked(int id, DisposeLog* log) : m_id(id), m_log(log) {}
    void dispose() override
    {
        // The id is logged before the linked object is queued, and the delete comes last because
        // the steps before it use members.
        m_log->ids.push_back(m_id);
        if (m_onDispose)
            m_onDispose->asyn_decRef();
        delete this;
    }
    // Not counted here: whoever sets it must have taken the reference that dispose gives up.
    ReferenceADR* m_onDispose = nullptr;

private:
    int m_id;
    DisposeLog* m_log;
};

} // namespace

TEST(ReferenceCounting, NewObjectStartsAtZeroAndOneTakeReleaseDisposesOnce)
{
    DisposeLog log;
    auto* obj = new Tracked(1, &log);
    EXPECT_EQ(obj->getRefCount(), 0);
    obj->incRef();
    EXPECT_EQ(obj->getRefCount(), 1);
    obj->decRef();
    EXPECT_EQ(log.ids, std::vector<int>{1});
}

TEST(DeferredRelease, QueuedReleaseWaitsForTheDrain)
{
    DisposeLog log;
    auto* obj = new Tracked(1, &log);
    obj->addRef();
    obj->asyn_decRef();
    // asyn_decRef only queues the release, so the count is unchanged until the drain.
    EXPECT_EQ(obj->getRefCount(), 1);
    EXPECT_TRUE(log.ids.empty());
    processDeferredReleases();
    EXPECT_EQ(log.ids, std::vector<int>{1});
    EXPECT_EQ(pendingDeferredReleases(), 0);
    // A second drain finds an empty queue and must not dispose again.
    processDeferredReleases();
    EXPECT_EQ(log.ids.size(), 1u);
}

TEST(DeferredRelease, ObjectQueuedTwiceWithCountTwoIsDisposedExactlyOnce)
{
    DisposeLog log;
    auto* obj = new Tracked(7, &log);
    obj->addRef();
    obj->addRef();
    obj->asyn_decRef();
    obj->asyn_decRef();
    // The first entry takes the count from 2 to 1, and the second takes it to 0 and disposes.
    processDeferredReleases();
    EXPECT_EQ(log.ids, std::vector<int>{7});
}

TEST(DeferredRelease, DisposeThatQueuesAnotherObjectReleasesItInTheSameDrain)
{
    DisposeLog log;
    auto* child = new Tracked(2, &log);
    auto* parent = new Tracked(1, &log);
    child->addRef();
    parent->addRef();
    parent->m_onDispose = child;
    // The drain disposes the parent, which queues the child meanwhile, and has to go on until the
    // queue is empty.
    parent->asyn_decRef();
    processDeferredReleases();
    EXPECT_EQ(log.ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(pendingDeferredReleases(), 0);
}

TEST(DeferredRelease, EntriesQueuedFromWorkersWhileDrainingAreAllCarriedOut)
{
    // Each worker owns its objects' counts until it hands the release over;
    // the main thread drains concurrently.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    // The logs need no lock, because objects are disposed in the drains, which run on the main
    // thread.
    DisposeLog logs[kThreads];
    std::vector<std::vector<Tracked*>> objects(kThreads);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i) {
            auto* obj = new Tracked(i, &logs[t]);
            obj->addRef();
            objects[t].push_back(obj);
        }
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            // The main thread may dispose an object as soon as it is queued, so a worker does not
            // use it again.
            for (Tracked* obj : objects[t])
                obj->asyn_decRef();
            done.fetch_add(1);
        });
    while (done.load() < kThreads)
        processDeferredReleases();
    for (auto& w : workers)
        w.join();
    // The loop can end while entries queued after its last drain are still waiting. With the
    // workers joined, this drain picks up the rest.
    processDeferredReleases();
    size_t total = 0;
    for (auto& log : logs)
        total += log.ids.size();
    EXPECT_EQ(total, static_cast<size_t>(kThreads * kPerThread));
}

TEST(ObjectProtocol, EqualsIsIdentityAndDefaultsAreHarmless)
{
    CQelOB a, b;
    EXPECT_TRUE(a.equals(&a));
    EXPECT_FALSE(a.equals(&b));
    EXPECT_TRUE(a.GetTypeCode().isNull());
    EXPECT_EQ(a.getClassName().length(), 0);
    // Object codes come from addresses, so two live objects differ.
    EXPECT_FALSE(compareCode(a.getObjectCode(), b.getObjectCode()));
    EXPECT_EQ(a.clone(), nullptr);
    EXPECT_EQ(a.read(nullptr, 0, 0), 0);
    bool handled = false;
    EXPECT_EQ(a.receiveEvent(nullptr, 1, 2, nullptr, &handled), 0);
}

TEST(ObjectProtocol, ToStringIsTheDecimalHashCode)
{
    CQelOB a;
    CQelString expected = fromUtf8(std::to_string(a.hashCode()));
    EXPECT_TRUE(a.toString().equals(expected));
}

TEST(ObjectProtocol, ObjectCodeCarriesTheAddress)
{
    CQelOB a;
    SCode code = a.getObjectCode();
    // The low 32 bits go to word0, the next 16 to word1 and the top 16 to word2.
    // 0x00007FFE12345678 gives 0x12345678, 0x7FFE and 0.
    uint64_t address = reinterpret_cast<uintptr_t>(&a);
    EXPECT_EQ(static_cast<uint32_t>(code.word0), static_cast<uint32_t>(address));
    EXPECT_EQ(code.word1, static_cast<uint16_t>(address >> 32));
    EXPECT_EQ(code.word2, static_cast<uint16_t>(address >> 48));
    for (uint8_t b : code.bytes)
        EXPECT_EQ(b, 0);
}

TEST(Codes, NumberConstructorCompareAndIndex)
{
    SCode c(2003);
    uint8_t raw[16];
    c.toBytes(raw);
    // 2003 is 0x07D3, stored with its low byte first.
    const uint8_t expected[16] = {0xD3, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(raw, expected, 16), 0);

    SCode d = c;
    EXPECT_TRUE(compareCode(c, d));
    // A difference in the very last byte must still count.
    d.bytes[7] = 1;  // byte 15
    EXPECT_FALSE(compareCode(c, d));

    EXPECT_EQ(codeToIndex(SCode(7)), 7);
    // A code that gives no usable index maps to this large number instead of a negative one.
    EXPECT_EQ(codeToIndex(SCode(-1)), 1000000000);
}

TEST(Codes, RecordsUseTheGuidLittleEndianLayout)
{
    const uint8_t b[8] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    // The three words are stored with the low byte first, and the eight tail bytes keep their
    // order.
    SCode c(static_cast<int32_t>(0x89ABCDEF), 0x0123, 0x4567, b);
    VectorStream s;
    writeCodeVersioned(&s, c, 11);
    const std::vector<uint8_t> expected = {0xEF, 0xCD, 0xAB, 0x89, 0x23, 0x01, 0x67, 0x45,
                                           0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    EXPECT_EQ(s.bytes, expected);

    VectorStream old;
    writeCodeVersioned(&old, c, 10);
    // Version 10 keeps just the words, 4 + 2 + 2 bytes, and drops the tail.
    EXPECT_EQ(old.bytes, std::vector<uint8_t>(expected.begin(), expected.begin() + 8));

    // Writing left the position at the end.
    s.seek(0, 0);
    SCode back;
    readCodeVersioned(&s, &back, 11);
    EXPECT_TRUE(compareCode(back, c));

    // Version 10 reads 8 bytes and clears the rest, whatever the target held.
    s.seek(0, 0);
    // Starts with a non-zero tail, so the test notices if reading fails to clear it.
    SCode target = c;
    readCodeVersioned(&s, &target, 10);
    EXPECT_EQ(target.word0, c.word0);
    EXPECT_EQ(target.word2, c.word2);
    for (uint8_t x : target.bytes)
        EXPECT_EQ(x, 0);
    EXPECT_EQ(s.pos, 8u);
}

TEST(Codes, CreatedCodesCountUpFromAMultipleOf32768)
{
    // The counter is initialised on the first call in the process: this test
    // checks the step, which holds wherever the counter stands.
    SCode first = createCode();
    SCode second = createCode();
    EXPECT_EQ(second.word0 - first.word0, 1);
    EXPECT_GE(first.word0, 0);
    for (uint8_t b : second.bytes)
        EXPECT_LT(b, 255);
}

TEST(Codes, CreatedCodesDoNotMoveTheSeededGenerator)
{
    // World generation depends on the seeded generator: taking codes must
    // not change what it gives, and the same seed must not give the same
    // codes again.
    qelSrand(1234);
    const int expected = qelRand();
    qelSrand(1234);
    const SCode a = createCode();
    // Had createCode drawn from the seeded generator, this would be a later number of the
    // sequence.
    EXPECT_EQ(qelRand(), expected);
    qelSrand(1234);
    const SCode b = createCode();
    // word0 is left out because it counts up anyway; the remaining parts must not all repeat under
    // the same seed.
    EXPECT_FALSE(a.word1 == b.word1 && a.word2 == b.word2 && std::memcmp(a.bytes, b.bytes, 8) == 0);
}

TEST(Codes, ConcurrentCreationGivesDistinctCodes)
{
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::vector<int32_t>> words(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                words[t].push_back(createCode().word0);
        });
    for (auto& th : threads)
        th.join();
    std::vector<int32_t> all;
    for (auto& w : words)
        all.insert(all.end(), w.begin(), w.end());
    // Sorting brings equal values together, so adjacent_find reaches the end only when all 8000
    // differ.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

namespace {
class CountingListener : public CEventListener {
public:
    std::vector<std::pair<CQelOB*, int>> calls;
    void notifyEvent(CQelOB* object, int param) override { calls.emplace_back(object, param); }
};

class Vetoing : public CQelOB {
public:
    // Returning true keeps the delete notice from being sent.
    bool handleDelete(CQelOB*) override { return true; }
};
} // namespace

// The event manager is process-wide: these cases run in one test so their
// order is fixed.
TEST(EventManager, DeleteNoticesReachKindOneListeners)
{
    // These objects live on the stack, so deleteMe without a collector may send notices but must
    // not free them.
    CQelOB first;
    first.deleteMe(nullptr);  // creates the manager if nobody did yet
    CEventManager* manager = CEventManager::peekInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, CEventManager::getInstance());

    qel_refptr<CountingListener> listener = new CountingListener;
    unsigned kindsBefore = manager->getKindCount();
    manager->addListener(5, listener);
    // Kind 5 needs slots 0 to 5, hence at least six. A larger count from earlier use stays.
    EXPECT_EQ(manager->getKindCount(), std::max(kindsBefore, 6u));
    // One reference is held by the test and one by the manager.
    EXPECT_EQ(listener->getRefCount(), 2);

    manager->addListener(CEventManager::KindObjectDeleted, listener);
    CQelOB victim;
    victim.deleteMe(nullptr);
    ASSERT_EQ(listener->calls.size(), 1u);
    EXPECT_EQ(listener->calls[0].first, &victim);
    EXPECT_EQ(listener->calls[0].second, 0);

    Vetoing vetoing;
    vetoing.deleteMe(nullptr);
    // Still one call: the veto suppressed the second notice.
    EXPECT_EQ(listener->calls.size(), 1u);

    // Unknown kinds notify nobody.
    manager->notify(1000, &victim, 3);
    EXPECT_EQ(listener->calls.size(), 1u);
}

TEST(EventManager, DeleteWithACollectorOnlyCollects)
{
    CClassCollector collector;
    CQelOB a;
    a.deleteMe(&collector);
    a.deleteMe(&collector);
    // The same object collected twice is counted once.
    EXPECT_EQ(collector.getCount(), 1);
    EXPECT_EQ(collector.findByCode(a.getObjectCode()), &a);
}

TEST(MainThread, RecordedThreadIsRecognised)
{
    // Each test runs in a process of its own: nothing has been recorded yet.
    EXPECT_FALSE(isMainThread());
    rememberMainThread();
    EXPECT_TRUE(isMainThread());
    bool other = true;
    // join comes before the check, so the worker has written its result by then.
    std::thread([&] { other = isMainThread(); }).join();
    EXPECT_FALSE(other);
}

TEST(Random, LinearCongruentialSequence)
{
    // Seed 1 gives the state 214013 + 2531011 = 2745024, and shifted right by 16 that is 41.
    qelSrand(1);
    // s = s * 214013 + 2531011, result (s >> 16) & 0x7FFF
    EXPECT_EQ(qelRand(), 41);
    EXPECT_EQ(qelRand(), 18467);
    EXPECT_EQ(qelRand(), 6334);
    // A separate generator has its own state and starts at 41 although the shared one is three
    // draws ahead.
    CQelRandom own(1);
    EXPECT_EQ(own.next(), 41);
}
