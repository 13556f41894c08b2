// Background work as jobs: CBaseJob, the threaded queue CThreadNormalJobQueue
// with its worker threads, the single-thread CSimpleReferenceJobQueue, and
// the ready-made file jobs CReadStreamJob and CWriteStreamJob.
//
// The owner (normally the main thread) creates a job, keeps it in a
// qel_refptr, adds it to a queue, polls isFinished and then takes the
// results. Threaded queues hold no reference of their jobs and never touch a
// job's reference count; the owner must keep a job alive while it is queued
// or running.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "containers/Array.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "system/Lock.h"
#include "system/Thread.h"
#include "text/QelString.h"

class CThreadNormalJobQueue;
class CSimpleReferenceJobQueue;

class CBaseJob : public ReferenceQelOB {
public:
    CBaseJob() = default;
    ~CBaseJob() override = default;

    virtual void enterQueue() { m_pending.fetch_add(1); }
    virtual void leaveQueue() { m_pending.fetch_sub(1); }
    virtual bool reservedQueryA() { return false; }
    virtual bool reservedQueryB() { return true; }
    // The second argument that the queues pass to executeJob.
    virtual int getExecuteParam() { return 1; }
    // A job that must wait for something reports false; it stays queued.
    virtual bool isReady() { return true; }
    // The work; runs on a worker thread of a threaded queue.
    virtual void executeJob(int unused, int param) {}
    // Hands results back; the owner calls it on its own thread.
    virtual void finishJob() {}
    // True once the job was set finished and has left every queue.
    virtual bool isFinished() { return m_finished.load() && m_pending.load() == 0; }
    virtual void setFinished() { m_finished.store(true); }
    virtual bool reservedQueryC() { return false; }
    // A queued job that is no longer wanted reports true.
    virtual bool isObsolete() { return false; }
    // Waits until the job is finished (true). A job that was dropped without
    // running because its queue was destroyed can never finish: waitFinished
    // then returns false instead of waiting for ever.
    virtual bool waitFinished();

    // True when the job's queue was destroyed before it ran.
    bool isCancelled() const { return m_cancelled.load(); }
    bool isInQueue() const { return m_inQueue; }
    int getPendingCount() const { return m_pending.load(); }

private:
    friend class CThreadNormalJobQueue;
    friend class CSimpleReferenceJobQueue;

    CBaseJob* m_next = nullptr;
    CBaseJob* m_previous = nullptr;
    bool m_inQueue = false; // guarded by the section of the queue holding the job
    std::atomic<bool> m_finished{false};
    std::atomic<int32_t> m_pending{0};
    std::atomic<bool> m_cancelled{false};
};

class CBaseJobQueue : public ReferenceQelOB {
public:
    virtual void addJob(CBaseJob* job) {}
};

class CQueueThread : public CThread {
public:
    explicit CQueueThread(CThreadNormalJobQueue* queue) : m_queue(queue) {}
    int run() override;

private:
    CThreadNormalJobQueue* m_queue;
};

class CThreadNormalJobQueue : public CBaseJobQueue {
public:
    // Starts workerCount workers at once; 0 gives a queue that never runs jobs.
    explicit CThreadNormalJobQueue(int workerCount);
    // Stops and joins every worker (a running job is finished first). Jobs
    // still waiting are unlinked without running; they are marked cancelled,
    // so their waitFinished returns false, and they stay unfinished.
    ~CThreadNormalJobQueue() override;

    CThreadNormalJobQueue(const CThreadNormalJobQueue&) = delete;
    CThreadNormalJobQueue& operator=(const CThreadNormalJobQueue&) = delete;

    // Appends the job (enterQueue) and wakes one idle worker.
    void addJob(CBaseJob* job) override;
    // The worker loop; returns 0 once the queue stops.
    virtual int processJobs();
    // Finishes every queued obsolete job without running it.
    virtual void removeObsoleteJobs();
    // Wakes one worker when jobs are queued (for a job that became ready).
    void wakeWorker();

    int getQueuedCount();
    int getWorkerCount() const { return m_workers.size(); }
    // The workers waiting for a job right now (a hint: it may change at once).
    int getIdleWorkerCount();

private:
    void unlink(CBaseJob* job);

    CBaseJob* m_first = nullptr;
    CBaseJob* m_last = nullptr;
    int32_t m_queuedCount = 0;
    CCriticalSection m_section;
    CQelSignal m_signal;
    Array<CQueueThread*> m_workers;
    bool m_stopping = false; // guarded by the section
    int32_t m_idleCount = 0; // guarded by the section
};

// One worker thread of its own, started by the first job, that keeps every
// job posted to it alive until the job is finished (main thread). Destroying
// it runs the running job to its end and joins; jobs still waiting are
// dropped without running.
class CSingleJobWorker {
public:
    CSingleJobWorker() = default;
    ~CSingleJobWorker()
    {
        m_queue = nullptr;
        m_jobs.clear();
    }
    CSingleJobWorker(const CSingleJobWorker&) = delete;
    CSingleJobWorker& operator=(const CSingleJobWorker&) = delete;

    // Lets go of the finished jobs, then queues this one (starting the thread).
    void post(CBaseJob* job)
    {
        std::erase_if(m_jobs, [](const qel_refptr<CBaseJob>& j) { return j->isFinished(); });
        if (!m_queue)
            m_queue = new CThreadNormalJobQueue(1);
        m_jobs.emplace_back(job);
        m_queue->addJob(job);
    }
    bool isStarted() const { return m_queue != nullptr; }
    // Waits for every job posted so far and lets go of them.
    void waitForAll()
    {
        for (const qel_refptr<CBaseJob>& job : m_jobs)
            job->waitFinished();
        m_jobs.clear();
    }

private:
    qel_refptr<CThreadNormalJobQueue> m_queue;
    std::vector<qel_refptr<CBaseJob>> m_jobs;
};

class CSimpleReferenceJobQueue : public CBaseJobQueue {
public:
    CSimpleReferenceJobQueue() = default;
    // Unlinks and releases every remaining job.
    ~CSimpleReferenceJobQueue() override;

    // Appends the job and takes a reference of it. No lock.
    void addJob(CBaseJob* job) override;
    // Runs every queued job in order on the calling thread, finishes it and
    // releases the queue's reference.
    void runQueuedJobs();
    int getCount() const { return m_count; }

private:
    CBaseJob* m_first = nullptr;
    CBaseJob* m_last = nullptr;
    int32_t m_count = 0;
};

// Reads a whole file into a memory stream in the background.
class CReadStreamJob : public CBaseJob {
public:
    explicit CReadStreamJob(const CQelString& fileName);

    // Loads the file into the target; a missing file leaves the target empty.
    void executeJob(int unused, int param) override;

    CMemoryStream* getTarget() const { return m_target.get(); }
    const CQelString& getFileName() const { return m_fileName; }
    // The load's result once finished: 0, or 1001 when the file is missing or
    // unreadable; -1 before the job ran.
    int getResult() const { return m_result.load(); }
    bool succeeded() const { return m_result.load() == 0; }

private:
    CQelString m_fileName;
    qel_refptr<CMemoryStream> m_target;
    std::atomic<int> m_result{-1};
};

// Writes a memory stream to a file in the background, replacing the file
// through a temporary file and a rename.
class CWriteStreamJob : public CBaseJob {
public:
    // Takes a reference of the source, which the caller has filled and does
    // not touch while the job runs.
    CWriteStreamJob(const CQelString& fileName, CMemoryStream* source);

    void executeJob(int unused, int param) override;

    const CQelString& getFileName() const { return m_fileName; }
    // The save's result once finished: 0, or 1004 when the file cannot be
    // written; -1 before the job ran.
    int getResult() const { return m_result.load(); }
    bool succeeded() const { return m_result.load() == 0; }

private:
    CQelString m_fileName;
    qel_refptr<CMemoryStream> m_source;
    std::atomic<int> m_result{-1};
};

// Present for completeness of the thread-object protocol; nothing uses it.
class CBaseThreadObject : public ReferenceQelOB {
public:
    virtual bool reservedQueryA() { return true; }
    virtual float reservedValue(int) { return 0.0f; }
    virtual bool reservedQueryB() { return false; }
};
