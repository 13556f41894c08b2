#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "system/Lock.h"
#include "system/Thread.h"

namespace {

class ReturningThread : public CThread {
public:
    int run() override
    {
        ran.store(true);
        return 7;
    }
    std::atomic<bool> ran{false};
};

// Waits on a signal until its condition holds; counts how often it woke.
class WaitingThread : public CThread {
public:
    WaitingThread(CCriticalSection& section, CQelSignal& signal, bool& go, bool& waiting)
        : m_section(section), m_signal(signal), m_go(go), m_waiting(waiting)
    {
    }
    int run() override
    {
        m_section.lock();
        m_waiting = true;
        m_signal.broadcast(); // tell the test it is about to wait
        while (!m_go)
            m_signal.wait(&m_section);
        m_section.unlock();
        return 0;
    }

private:
    CCriticalSection& m_section;
    CQelSignal& m_signal;
    bool& m_go;
    bool& m_waiting;
};

class StopPollingThread : public CThread {
public:
    int run() override
    {
        while (!isStopRequested())
            sched_yield();
        return 0;
    }
};

} // namespace

TEST(Threads, DefaultRunEndsAtOnceAndJoinGivesZero)
{
    CThread t;
    EXPECT_EQ(t.start(), 0);
    EXPECT_EQ(t.join(), 0);
    EXPECT_FALSE(t.isStarted());
    EXPECT_NE(t.join(), 0); // nothing left to join

    ReturningThread r;
    EXPECT_EQ(r.start(), 0);
    EXPECT_EQ(r.join(), 0); // run's 7 is not passed on
    EXPECT_TRUE(r.ran.load());
    EXPECT_EQ(CThread::callRun(&r), 7);

    CThread neverStarted; // destroying it touches no thread
}

TEST(Threads, StopRequestIsSeenByAPollingBody)
{
    StopPollingThread t;
    ASSERT_EQ(t.start(), 0);
    EXPECT_NE(t.start(), 0); // one thread per object at a time
    t.requestStop();
    EXPECT_EQ(t.join(), 0);
}

TEST(Threads, ADestroyedUnjoinedThreadIsDetached)
{
    // The object goes without a join while its body still runs; the body
    // then reads its own detach state (a thread neither joined nor detached
    // would keep its resources for ever; ThreadSanitizer reports it too).
    // The body uses only the test's variables: its object is gone by then.
    std::atomic<bool> running{false}, destroyed{false};
    std::atomic<int> state{-1};
    struct Body : CThread {
        std::atomic<bool>* running;
        std::atomic<bool>* destroyed;
        std::atomic<int>* state;
        int run() override
        {
            std::atomic<bool>* gone = destroyed;
            std::atomic<int>* out = state;
            running->store(true);
            // A destructor that joined would wait here for ever: the wait
            // has a bound, and the state then says joinable.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!gone->load() && std::chrono::steady_clock::now() < until)
                sched_yield();
            pthread_attr_t attributes;
            int detach = PTHREAD_CREATE_JOINABLE;
            if (gone->load() && pthread_getattr_np(pthread_self(), &attributes) == 0) {
                pthread_attr_getdetachstate(&attributes, &detach);
                pthread_attr_destroy(&attributes);
            }
            out->store(detach);
            return 0;
        }
    };
    {
        Body b;
        b.running = &running;
        b.destroyed = &destroyed;
        b.state = &state;
        ASSERT_EQ(b.start(), 0);
        while (!running.load())
            sched_yield();
    }
    destroyed.store(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (state.load() < 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(state.load(), PTHREAD_CREATE_DETACHED);
}

TEST(Locks, CriticalSectionIsReentrant)
{
    CCriticalSection section;
    EXPECT_EQ(section.lock(), 0);
    EXPECT_EQ(section.lock(), 0); // a plain mutex would wait for ever here
    EXPECT_EQ(section.unlock(), 0);
    EXPECT_EQ(section.unlock(), 0);
    {
        CSectionGuard guard(section);
    }
}

TEST(Locks, SignalWakesAWaiterAndRequestStopDoesNot)
{
    CCriticalSection section;
    CQelSignal signal;
    bool go = false;
    bool waiting = false;
    WaitingThread t(section, signal, go, waiting);
    ASSERT_EQ(t.start(), 0);

    section.lock();
    while (!waiting)
        signal.wait(&section);
    // The waiter now sleeps (or is about to, holding nothing): a stop request
    // does not wake it, and a signal without go makes it wait again.
    t.requestStop();
    signal.broadcast();
    go = true;
    signal.signal();
    section.unlock();
    EXPECT_EQ(t.join(), 0);
}

TEST(Locks, SingleThreadLockRecordsTheOwner)
{
    struct Data;
    struct Job {};
    struct Data {
        CSingleThreadLock<Data, Job> lock;
        Data()
        {
            lock.object = this;
            lock.lockName = CQelString(u"COzeFarData 1 2 3");
        }
    } data;
    EXPECT_FALSE(data.lock.isOwned());
    EXPECT_EQ(data.lock.object, &data);
    Job job;
    data.lock.owner = &job;
    data.lock.ownerName = CQelString(u"CFarJob");
    EXPECT_TRUE(data.lock.isOwned());
}
