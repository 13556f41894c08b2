// CCriticalSection (a recursive mutex), CQelSignal (a condition variable used
// with a section) and CSingleThreadLock (the record of which job works on an
// object). All on pthreads.
#pragma once

#include <pthread.h>

#include "core/QelOB.h"
#include "text/QelString.h"

class CCriticalSection : public CQelOB {
public:
    CCriticalSection();
    ~CCriticalSection() override;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    // Blocks until the calling thread holds the section. The section is
    // re-entrant: the holder may lock it again and unlocks it as often.
    int lock();
    int unlock();

    pthread_mutex_t* nativeHandle() { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
};

// Holds a section for the lifetime of the guard.
class CSectionGuard {
public:
    explicit CSectionGuard(CCriticalSection& section) : m_section(section) { m_section.lock(); }
    ~CSectionGuard() { m_section.unlock(); }
    CSectionGuard(const CSectionGuard&) = delete;
    CSectionGuard& operator=(const CSectionGuard&) = delete;

private:
    CCriticalSection& m_section;
};

class CQelSignal : public CQelOB {
public:
    CQelSignal();
    ~CQelSignal() override;
    CQelSignal(const CQelSignal&) = delete;
    CQelSignal& operator=(const CQelSignal&) = delete;

    // The caller holds the section exactly once. Releases it atomically,
    // sleeps until woken and holds it again before returning. A return
    // without a matching signal is possible: callers re-check their condition.
    int wait(CCriticalSection* section);
    // Wakes one waiting thread, if any; a signal without waiter is lost.
    int signal();
    // Wakes every waiting thread.
    int broadcast();

private:
    pthread_cond_t m_cond;
};

// Which job currently works on an object. Embedded as a member of the guarded
// object, whose code fills the fields; the record itself only holds them.
template <class T, class J>
class CSingleThreadLock : public CQelOB {
public:
    CSingleThreadLock() = default;

    J* owner = nullptr;        // the job working on the object; null when none
    T* object = nullptr;       // the guarded object
    CQelString ownerName;      // class name of the owning job
    CQelString lockName;       // names the guarded object (class and position)

    bool isOwned() const { return owner != nullptr; }
};
