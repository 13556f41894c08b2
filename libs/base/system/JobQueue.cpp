/*
 * Runs jobs either on worker threads or on the calling thread. In the threaded queue addJob links
 * a job at the tail, and a worker in processJobs unlinks the first ready one, executes it outside
 * the section, sets it finished and calls leaveQueue. isFinished needs both the finished flag and
 * a pending count of zero, so the owner sees the job as done only after that last step. The simple
 * queue has no lock and no pending count, but holds a reference to each job until it has run.
 */
#include "system/JobQueue.h"

#include "system/SystemServices.h"

// ---------------------------------------------------------------------------
// CBaseJob

bool CBaseJob::waitFinished()
{
    // Only polls and never runs the job itself. Called on the thread that is meant to call
    // runQueuedJobs, it would not return for a job still waiting there.
    while (!isFinished()) {
        if (isCancelled())
            return false;
        sysSleep(1);
    }
    return true;
}

// ---------------------------------------------------------------------------
// CThreadNormalJobQueue

int CQueueThread::run() { return m_queue->processJobs(); }

CThreadNormalJobQueue::CThreadNormalJobQueue(int workerCount)
{
    int n = workerCount > 0 ? workerCount : 0;
    m_workers.setSize(n);
    for (int i = 0; i < n; ++i)
        m_workers[i] = nullptr;
    // Workers may enter processJobs while this loop still runs. The list, section and signal are
    // initialised before the constructor body, and the worker loop does not read m_workers.
    for (int i = 0; i < n; ++i) {
        m_workers[i] = new CQueueThread(this);
        m_workers[i]->start();
    }
}

CThreadNormalJobQueue::~CThreadNormalJobQueue()
{
    // The stop request is set and broadcast under the section, and workers
    // test it under the section before they wait: a worker can never miss it
    // and sleep for ever.
    m_section.lock();
    m_stopping = true;
    for (int i = 0; i < m_workers.size(); ++i)
        m_workers[i]->requestStop();
    m_signal.broadcast();
    m_section.unlock();

    // Joined outside the section, because a worker needs the section to see m_stopping and to
    // return.
    for (int i = 0; i < m_workers.size(); ++i) {
        m_workers[i]->join();
        delete m_workers[i];
        m_workers[i] = nullptr;
    }

    // Jobs that never ran: unlinked, not executed, not released. They leave
    // the queue marked cancelled so nobody waits for them for ever.
    CBaseJob* job = m_first;
    // All workers have been joined, so the list is walked without the section. leaveQueue is not
    // called, so the pending count stays up and isFinished stays false.
    while (job) {
        CBaseJob* next = job->m_next;
        job->m_next = nullptr;
        job->m_previous = nullptr;
        job->m_inQueue = false;
        // Stored last, after next was read: from here a waiting owner can return from waitFinished
        // and release the job.
        job->m_cancelled.store(true);
        job = next;
    }
    m_first = m_last = nullptr;
    m_queuedCount = 0;
}

// A job has one pair of links, so it must not be in any queue when it is added.
void CThreadNormalJobQueue::addJob(CBaseJob* job)
{
    if (!job)
        return;
    m_section.lock();
    job->m_inQueue = true;
    job->m_next = nullptr;
    job->m_previous = m_last;
    if (m_last)
        m_last->m_next = job;
    else
        m_first = job;
    m_last = job;
    ++m_queuedCount;
    // Raised under the section, so no worker can take the job and call leaveQueue before it is
    // counted.
    job->enterQueue();
    m_signal.signal();
    m_section.unlock();
}

// The caller holds the section. The pending count is left alone, so a job taken out to run does
// not look finished.
void CThreadNormalJobQueue::unlink(CBaseJob* job)
{
    if (job->m_previous)
        job->m_previous->m_next = job->m_next;
    else
        m_first = job->m_next;
    if (job->m_next)
        job->m_next->m_previous = job->m_previous;
    else
        m_last = job->m_previous;
    job->m_next = nullptr;
    job->m_previous = nullptr;
    job->m_inQueue = false;
    --m_queuedCount;
}

int CThreadNormalJobQueue::processJobs()
{
    for (;;) {
        m_section.lock();
        if (m_stopping) {
            m_section.unlock();
            return 0;
        }
        // Takes the oldest ready job and passes over the others: if A is not ready and B behind it
        // is, B runs and A keeps its place. isReady is called under the section, so a slow one
        // holds up the whole queue.
        CBaseJob* job = m_first;
        while (job && !job->isReady())
            job = job->m_next;
        if (!job) {
            ++m_idleCount;
            // The wait gives up the section while it sleeps. After waking, the loop starts over,
            // since the queue may be stopping or another worker may have taken the job.
            m_signal.wait(&m_section);
            --m_idleCount;
            m_section.unlock();
            sysSleep(0);
            continue;
        }
        unlink(job);
        m_section.unlock();

        int param = job->getExecuteParam();
        job->executeJob(0, param);
        // Must come before leaveQueue. The file jobs set themselves finished inside executeJob, so
        // for them the falling pending count alone lets the owner release the job, and nothing may
        // touch it afterwards.
        job->setFinished();
        job->leaveQueue(); // from here on the owner may release the job
        // Workers waiting for a job to become ready look again.
        m_section.lock();
        m_signal.broadcast();
        m_section.unlock();
    }
}

void CThreadNormalJobQueue::removeObsoleteJobs()
{
    m_section.lock();
    CBaseJob* job = m_first;
    while (job) {
        // Read before unlink clears the links and before the owner can release the finished job.
        // Running jobs are no longer in the list and are not affected.
        CBaseJob* next = job->m_next;
        if (job->isObsolete()) {
            unlink(job);
            job->leaveQueue();
            job->setFinished();
        }
        job = next;
    }
    m_section.unlock();
}

void CThreadNormalJobQueue::wakeWorker()
{
    m_section.lock();
    // Sleeping workers test isReady again only when woken, so a job that becomes ready by outside
    // means needs this call.
    if (m_queuedCount != 0)
        m_signal.signal();
    m_section.unlock();
}

int CThreadNormalJobQueue::getQueuedCount()
{
    m_section.lock();
    // Counts waiting jobs only; a job leaves the count when a worker takes it.
    int n = m_queuedCount;
    m_section.unlock();
    return n;
}

int CThreadNormalJobQueue::getIdleWorkerCount()
{
    m_section.lock();
    const int n = m_idleCount;
    m_section.unlock();
    return n;
}

// ---------------------------------------------------------------------------
// CSimpleReferenceJobQueue

CSimpleReferenceJobQueue::~CSimpleReferenceJobQueue()
{
    CBaseJob* job = m_first;
    // The list is emptied before any reference is dropped, as decRef may destroy a job.
    m_first = m_last = nullptr;
    m_count = 0;
    while (job) {
        CBaseJob* next = job->m_next;
        job->m_next = nullptr;
        job->m_previous = nullptr;
        job->m_inQueue = false;
        job->decRef();
        job = next;
    }
}

void CSimpleReferenceJobQueue::addJob(CBaseJob* job)
{
    if (!job)
        return;
    // The reference keeps the job alive until it has run. enterQueue is not called, so isFinished
    // depends on the finished flag alone.
    job->incRef();
    job->m_inQueue = true;
    job->m_next = nullptr;
    job->m_previous = m_last;
    if (m_last)
        m_last->m_next = job;
    else
        m_first = job;
    m_last = job;
    ++m_count;
}

void CSimpleReferenceJobQueue::runQueuedJobs()
{
    while (m_count != 0 && m_first) {
        CBaseJob* job = m_first;
        // The job stays at the head while it runs, so jobs that it adds are linked behind it and
        // run in this same call.
        job->executeJob(0, job->getExecuteParam());
        job->setFinished();
        // The job may have been followed by jobs that it added itself.
        m_first = job->m_next;
        if (m_first)
            m_first->m_previous = nullptr;
        else
            m_last = nullptr;
        job->m_next = nullptr;
        job->m_previous = nullptr;
        job->m_inQueue = false;
        --m_count;
        // Dropped last, since this may destroy the job.
        job->decRef();
    }
}

// ---------------------------------------------------------------------------
// File jobs

namespace {

// A private copy of a text: the worker thread never shares a string buffer
// (and its reference count) with the owner's thread.
CQelString deepCopy(const CQelString& text)
{
    CQelString copy;
    copy.assign(text.c_str(), text.length());
    return copy;
}

} // namespace

CReadStreamJob::CReadStreamJob(const CQelString& fileName)
    : m_fileName(deepCopy(fileName)), m_target(new CMemoryStream())
{
}

void CReadStreamJob::executeJob(int, int)
{
    // Stored before setFinished, so an owner who sees the job finished also sees its result.
    m_result.store(m_target->loadFromFile(m_fileName));
    setFinished();
}

CWriteStreamJob::CWriteStreamJob(const CQelString& fileName, CMemoryStream* source)
    : m_fileName(deepCopy(fileName)), m_source(source)
{
}

void CWriteStreamJob::executeJob(int, int)
{
    // A null source yields the failure result without touching the file.
    m_result.store(m_source ? m_source->saveToFile(m_fileName) : CMemoryStream::ResultSaveFailed);
    setFinished();
}
