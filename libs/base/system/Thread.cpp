/*
 * Runs a virtual method on a pthread and wraps pthread mutexes and condition variables. start
 * passes the object itself to threadMain, which calls run; m_started then records that a handle is
 * held, until join clears it or the destructor detaches it. A CQelSignal waits on the mutex inside
 * the CCriticalSection it is given, so the two are used together.
 */
#include "system/Thread.h"

#include <cerrno>
#include <sched.h>
#include <unistd.h>

#include "system/Lock.h"

// ---------------------------------------------------------------------------
// CThread

CThread::~CThread()
{
    if (m_started)
        pthread_detach(m_handle);
}

void* CThread::threadMain(void* self)
{
    static_cast<CThread*>(self)->run();
    return nullptr; // the exit value is 0 whatever run returned
}

int CThread::start()
{
    if (m_started)
        return EBUSY;
    int rc = pthread_create(&m_handle, nullptr, &CThread::threadMain, this);
    m_started = rc == 0;
    return rc;
}

int CThread::join()
{
    // After a successful join the handle names no thread, so a second join must stop here.
    if (!m_started)
        return ESRCH;
    void* value = nullptr;
    int rc = pthread_join(m_handle, &value);
    if (rc == 0)
        m_started = false; // joined: nothing left to detach
    return rc == 0 ? 0 : rc;
}

void CThread::exitThread() { pthread_exit(nullptr); }

int CThread::callRun(CThread* thread) { return thread ? thread->run() : 0; }

int getProcessorCount()
{
    // A process pinned to 2 of 8 processors gets 2 here, where sysconf would count all 8 online
    // ones.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

// ---------------------------------------------------------------------------
// CCriticalSection

CCriticalSection::CCriticalSection()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // A thread that already holds the section may lock it again, but must unlock it as many times.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CCriticalSection::~CCriticalSection() { pthread_mutex_destroy(&m_mutex); }

int CCriticalSection::lock() { return pthread_mutex_lock(&m_mutex); }
int CCriticalSection::unlock() { return pthread_mutex_unlock(&m_mutex); }

// ---------------------------------------------------------------------------
// CQelSignal

CQelSignal::CQelSignal() { pthread_cond_init(&m_cond, nullptr); }
CQelSignal::~CQelSignal() { pthread_cond_destroy(&m_cond); }

int CQelSignal::wait(CCriticalSection* section)
{
    if (!section)
        return EINVAL;
    // The caller must hold the section. Wake-ups may be spurious, so it should test its condition
    // in a loop.
    return pthread_cond_wait(&m_cond, section->nativeHandle());
}

int CQelSignal::signal() { return pthread_cond_signal(&m_cond); }
int CQelSignal::broadcast() { return pthread_cond_broadcast(&m_cond); }
