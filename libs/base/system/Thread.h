// CThread: one thread running the virtual run, on pthreads; and the number of
// processors worth a worker each.
#pragma once

#include <atomic>
#include <pthread.h>

#include "core/QelOB.h"

class CThread : public CQelOB {
public:
    CThread() = default;
    // A thread that was started and not joined is detached; a joined one is
    // left alone. The object must outlive its thread's use of it.
    ~CThread() override;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // The thread body; the default returns 0 at once.
    virtual int run() { return 0; }

    // Creates the thread, which calls run and then ends with exit value 0.
    // Returns the creation result (0 on success). A second start while a
    // thread is held fails with EBUSY.
    int start();
    // Sets the stop request; it neither wakes nor waits for the thread.
    void requestStop() { m_stopRequested.store(true); }
    bool isStopRequested() const { return m_stopRequested.load(); }
    // Waits until the thread has ended; returns its exit value, 0. Without a
    // started (or with an already joined) thread returns ESRCH.
    int join();
    bool isStarted() const { return m_started; }
    // Ends the calling thread with exit value 0.
    [[noreturn]] static void exitThread();
    // Calls run of the object on the calling thread.
    static int callRun(CThread* thread);

private:
    static void* threadMain(void* self);

    pthread_t m_handle{};
    bool m_started = false; // a thread was created and is neither joined nor detached
    std::atomic<bool> m_stopRequested{false};
};

// The number of processors this process may run on (its affinity mask); at
// least 1.
int getProcessorCount();
