/*
 * Runs jobs through a queue with worker threads and a queue run by the caller, and checks order,
 * skipping, cancelling, references and the files that stream jobs leave. Gates and readiness flags
 * steer when a job may run, and waitFinished() is the point after which its results can be read.
 * The threaded queue takes no reference, so a job must be kept alive by its owner for as long as
 * it is queued. The simple queue holds a reference and gives it up after the run, or in its
 * destructor without running.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/RefPtr.h"
#include "system/JobQueue.h"
#include "system/TempFolderTest.h"

namespace fs = std::filesystem;

namespace {

// A one-way gate threads wait at until it opens.
class Gate {
public:
    void open()
    {
        // Set under the lock so that a thread between its look at m_open and its sleep cannot miss
        // the wake-up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition also covers a gate opened before anyone waits and a wake-up without cause.
        m_cv.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Records its number in a shared log when it runs.
class LogJob : public CBaseJob {
public:
    LogJob(int id, std::vector<int>& log, std::mutex& mutex) : m_id(id), m_log(log), m_mutex(mutex) {}
    void executeJob(int first, int param) override
    {
        args = {first, param};
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(m_id);
        // Asked from inside the job, so the answer must still be no: a job counts as finished only
        // after this call has returned.
        finishedWhileRunning = isFinished();
    }
    std::pair<int, int> args{-1, -1};
    // Starts as true, so a job that never ran fails the check for false.
    bool finishedWhileRunning = true;

private:
    int m_id;
    // The log and the mutex belong to the test and must outlive the job.
    std::vector<int>& m_log;
    std::mutex& m_mutex;
};

// Ready only once allowed; counts how often it was asked.
class WaitingJob : public LogJob {
public:
    using LogJob::LogJob;
    bool isReady() override { return ready.load(); }
    // Atomic because the test sets it while a worker may be asking.
    std::atomic<bool> ready{false};
};

// Runs until its gate opens, telling the test when it started.
class BlockingJob : public CBaseJob {
public:
    void executeJob(int, int) override
    {
        // Opened before the wait, so a test that passes started knows a worker is held inside this
        // job.
        started.open();
        release.wait();
        ran.store(true);
    }
    Gate started;
    Gate release;
    std::atomic<bool> ran{false};
};

class CountingJob : public CBaseJob {
public:
    void executeJob(int, int) override { runs.fetch_add(1); }
    bool isObsolete() override { return obsolete; }
    bool isReady() override { return ready.load(); }
    std::atomic<int> runs{0};
    std::atomic<bool> ready{true};
    // A plain bool will do as long as it is set before the job is queued.
    bool obsolete = false;
};

// Counts its disposals.
class DisposeJob : public CBaseJob {
public:
    DisposeJob(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
    void executeJob(int, int) override { m_log.push_back(m_id); }
    void dispose() override
    {
        // The negated number tells a disposal from a run in the same log: job 2 gives 2, then -2.
        m_log.push_back(-m_id);
        CBaseJob::dispose();
    }

private:
    std::vector<int>& m_log;
    int m_id;
};

using StreamJobs = testsupport::TempFolderTest;

std::string pattern(int seed, int size)
{
    std::string s(static_cast<size_t>(size), '\0');
    // Unsigned arithmetic wraps, so a seed gives the same bytes on each run.
    uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

} // namespace

TEST(JobQueue, ThreeJobsOnOneWorkerRunInOrder)
{
    std::vector<int> log;
    std::mutex mutex;
    std::vector<qel_refptr<LogJob>> jobs;
    for (int i = 0; i < 3; ++i)
        jobs.emplace_back(new LogJob(i, log, mutex));
    // Declared after the jobs and so destroyed before them, which a queue without references
    // relies on.
    qel_refptr<CThreadNormalJobQueue> queue = new CThreadNormalJobQueue(1);
    for (auto& job : jobs)
        queue->addJob(job);
    for (auto& job : jobs) {
        EXPECT_TRUE(job->waitFinished());
        EXPECT_FALSE(job->finishedWhileRunning);
        EXPECT_EQ(job->args, std::make_pair(0, 1));
        EXPECT_FALSE(job->isInQueue());
        EXPECT_EQ(job->getRefCount(), 1); // the queue took no reference
    }
    // Read without the mutex, since all three jobs have been waited for and nothing writes any
    // more.
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
}

TEST(JobQueue, AJobThatIsNotReadyIsSkippedAndRunsAfterWakeWorker)
{
    std::vector<int> log;
    std::mutex mutex;
    qel_refptr<WaitingJob> waiting = new WaitingJob(1, log, mutex);
    qel_refptr<LogJob> ready = new LogJob(2, log, mutex);
    qel_refptr<CThreadNormalJobQueue> queue = new CThreadNormalJobQueue(1);
    // Queued first, yet the single worker must pass over it to reach the second job.
    queue->addJob(waiting);
    queue->addJob(ready);
    EXPECT_TRUE(ready->waitFinished());
    EXPECT_FALSE(waiting->isFinished());
    EXPECT_TRUE(waiting->isInQueue());
    EXPECT_EQ(queue->getQueuedCount(), 1);

    // The flag has to be set before the wake-up; a worker woken earlier could find the job not
    // ready and sleep again.
    waiting->ready.store(true);
    queue->wakeWorker();
    EXPECT_TRUE(waiting->waitFinished());
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    EXPECT_EQ(queue->getQueuedCount(), 0);
}

TEST(JobQueue, ObsoleteJobsFinishWithoutRunning)
{
    // The jobs outlive the queue that holds them.
    qel_refptr<CountingJob> keep = new CountingJob();
    qel_refptr<CountingJob> drop = new CountingJob();
    qel_refptr<CThreadNormalJobQueue> queue = new CThreadNormalJobQueue(0); // never runs anything
    drop->obsolete = true;
    queue->addJob(keep);
    queue->addJob(drop);
    EXPECT_EQ(queue->getQueuedCount(), 2);
    EXPECT_EQ(drop->getPendingCount(), 1);
    queue->removeObsoleteJobs();
    EXPECT_EQ(queue->getQueuedCount(), 1);
    // Removal marks the job finished although it never ran, so finished does not imply executed.
    EXPECT_TRUE(drop->isFinished());
    EXPECT_EQ(drop->runs.load(), 0);
    EXPECT_FALSE(keep->isFinished());
    EXPECT_TRUE(keep->isInQueue());
}

TEST(JobQueue, FinishedNeedsThePendingCountBackAtZero)
{
    CountingJob job;
    job.enterQueue();
    job.setFinished();
    EXPECT_FALSE(job.isFinished());
    job.leaveQueue();
    EXPECT_TRUE(job.isFinished());
}

TEST(JobQueue, DestroyingAQueueWaitsForTheRunningJobAndCancelsTheWaiting)
{
    // Repeated so that every interleaving of the stop hand-over gets its turn
    // (the ThreadSanitizer build runs the same loop).
    for (int round = 0; round < 1000; ++round) {
        qel_refptr<BlockingJob> running = new BlockingJob();
        qel_refptr<CountingJob> waitingA = new CountingJob();
        qel_refptr<CountingJob> waitingB = new CountingJob();
        waitingA->ready = false; // they stay queued: the idle worker skips them
        waitingB->ready = false;
        // Held by hand-made references so that the destructor runs at exactly the decRef() below.
        auto* queue = new CThreadNormalJobQueue(2);
        queue->incRef();
        queue->addJob(running);
        queue->addJob(waitingA);
        queue->addJob(waitingB);
        // Without this wait the destruction could come before a worker takes the job, which could
        // then be cancelled like the others.
        running->started.wait();

        // decRef() blocks until the running job ends, so another thread has to open the gate.
        std::thread releaser([&] { running->release.open(); });
        queue->decRef(); // returns once the running job ended
        releaser.join();

        EXPECT_TRUE(running->ran.load());
        EXPECT_TRUE(running->isFinished());
        EXPECT_FALSE(running->isCancelled());
        for (CountingJob* job : {waitingA.get(), waitingB.get()}) {
            // Never run: unlinked, not finished, not released, and waiting for
            // it does not hang.
            EXPECT_EQ(job->runs.load(), 0);
            EXPECT_FALSE(job->isInQueue());
            EXPECT_FALSE(job->isFinished());
            EXPECT_TRUE(job->isCancelled());
            EXPECT_FALSE(job->waitFinished());
            EXPECT_EQ(job->getRefCount(), 1);
        }
        // One failing round is enough; the rest would repeat the same messages.
        if (HasFailure())
            break;
    }
}

TEST(JobQueue, DestroyingWithBothWorkersBusyLeavesTheWaitingJobsUnrun)
{
    qel_refptr<BlockingJob> a = new BlockingJob();
    qel_refptr<BlockingJob> b = new BlockingJob();
    qel_refptr<CountingJob> waiting = new CountingJob();
    // The releaser may free the workers before the destruction asks them to
    // stop; a worker that is free by then skips the job instead of running it.
    waiting->ready = false;
    auto* queue = new CThreadNormalJobQueue(2);
    queue->incRef();
    queue->addJob(a);
    queue->addJob(b);
    a->started.wait();
    b->started.wait();
    // Added once both workers are held inside their jobs, so neither is free to take it yet.
    queue->addJob(waiting);
    std::thread releaser([&] {
        a->release.open();
        b->release.open();
    });
    queue->decRef();
    releaser.join();
    EXPECT_EQ(waiting->runs.load(), 0);
    EXPECT_TRUE(waiting->isCancelled());
    EXPECT_FALSE(waiting->waitFinished());
    EXPECT_TRUE(a->isFinished());
    EXPECT_TRUE(b->isFinished());
}

TEST(JobQueue, SimpleReferenceQueueRunsInOrderAndReleases)
{
    std::vector<int> log;
    {
        CSimpleReferenceJobQueue empty;
        empty.runQueuedJobs();
        EXPECT_EQ(empty.getCount(), 0);
    }
    qel_refptr<DisposeJob> kept = new DisposeJob(log, 1);
    {
        CSimpleReferenceJobQueue queue;
        queue.addJob(kept);
        queue.addJob(new DisposeJob(log, 2)); // only the queue holds it
        EXPECT_EQ(kept->getRefCount(), 2);
        EXPECT_EQ(kept->getPendingCount(), 0); // this queue does not enter
        // Runs on the calling thread, so the log needs no mutex.
        queue.runQueuedJobs();
        EXPECT_EQ(queue.getCount(), 0);
        EXPECT_TRUE(kept->isFinished());
        EXPECT_EQ(kept->getRefCount(), 1);
    }
    // Job 2 is disposed as soon as the queue drops the last reference; job 1 shows no -1 because
    // kept still holds it.
    EXPECT_EQ(log, (std::vector<int>{1, 2, -2}));
    {
        CSimpleReferenceJobQueue queue;
        queue.addJob(new DisposeJob(log, 3));
    } // the destructor releases without running
    EXPECT_EQ(log, (std::vector<int>{1, 2, -2, -3}));
}

TEST_F(StreamJobs, ReadAndWriteJobsReportTheirResults)
{
    qel_refptr<CThreadNormalJobQueue> queue = new CThreadNormalJobQueue(1);

    qel_refptr<CReadStreamJob> missing = new CReadStreamJob(path("missing.bin"));
    queue->addJob(missing);
    EXPECT_TRUE(missing->waitFinished());
    EXPECT_EQ(missing->getResult(), 1001);
    EXPECT_FALSE(missing->succeeded());
    EXPECT_EQ(missing->getTarget()->getLength(), 0);

    qel_refptr<CMemoryStream> source = new CMemoryStream();
    source->write("payload", 7);
    // The parent folders do not exist, and the job is expected to fail rather than create them.
    qel_refptr<CWriteStreamJob> unwritable = new CWriteStreamJob(path("no/folder/x.bin"), source);
    queue->addJob(unwritable);
    EXPECT_TRUE(unwritable->waitFinished());
    EXPECT_EQ(unwritable->getResult(), 1004);
    EXPECT_FALSE(unwritable->succeeded());

    // Takes the same stream as the failed job, and all seven bytes must still be there to write.
    qel_refptr<CWriteStreamJob> good = new CWriteStreamJob(path("x.bin"), source);
    queue->addJob(good);
    EXPECT_TRUE(good->waitFinished());
    EXPECT_TRUE(good->succeeded());
    qel_refptr<CReadStreamJob> back = new CReadStreamJob(path("x.bin"));
    queue->addJob(back);
    EXPECT_TRUE(back->waitFinished());
    EXPECT_TRUE(back->succeeded());
    ASSERT_EQ(back->getTarget()->getLength(), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back->getTarget()->getData()), 7), "payload");
}

TEST_F(StreamJobs, TwoHundredMixedJobsOnFourWorkersGiveByteExactFiles)
{
    constexpr int kFiles = 100;
    std::vector<std::string> contents;
    // Lengths run from 100 to 3763, a different one for each file, so swapped files would show.
    for (int i = 0; i < kFiles; ++i)
        contents.push_back(pattern(i, 100 + i * 37));

    qel_refptr<CThreadNormalJobQueue> queue = new CThreadNormalJobQueue(4);
    std::vector<qel_refptr<CWriteStreamJob>> writes;
    for (int i = 0; i < kFiles; ++i) {
        qel_refptr<CMemoryStream> data = new CMemoryStream();
        data->write(contents[i].data(), static_cast<int>(contents[i].size()));
        writes.emplace_back(new CWriteStreamJob(path("f" + std::to_string(i) + ".bin"), data));
        queue->addJob(writes.back());
    }
    // Reads of files written in the first round, queued while writes still run:
    // each read waits (through its readiness) for its own write.
    struct ReadAfterWrite : CReadStreamJob {
        ReadAfterWrite(const CQelString& name, CWriteStreamJob* w) : CReadStreamJob(name), write(w) {}
        bool isReady() override { return write->isFinished(); }
        // A plain pointer; writes keeps the job alive.
        CWriteStreamJob* write;
    };
    std::vector<qel_refptr<ReadAfterWrite>> reads;
    for (int i = 0; i < kFiles; ++i) {
        reads.emplace_back(new ReadAfterWrite(path("f" + std::to_string(i) + ".bin"), writes[i]));
        queue->addJob(reads.back());
    }
    for (auto& w : writes) {
        ASSERT_TRUE(w->waitFinished());
        EXPECT_TRUE(w->succeeded());
    }
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_TRUE(reads[i]->waitFinished());
        ASSERT_TRUE(reads[i]->succeeded()) << i;
        CMemoryStream* got = reads[i]->getTarget();
        ASSERT_EQ(got->getLength(), static_cast<int>(contents[i].size())) << i;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got->getData()), contents[i].size()), contents[i]) << i;
        // Checked on disk as well, so an error that writing and reading share cannot hide.
        EXPECT_EQ(fileBytes("f" + std::to_string(i) + ".bin"), contents[i]) << i;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), kFiles); // no temporaries
}

TEST(JobQueue, TheIdleCountTellsTheWorkersWaitingForAJob)
{
    qel_refptr<CThreadNormalJobQueue> queue(new CThreadNormalJobQueue(2));
    // Polled: a worker counts as idle once it waits, which takes a moment.
    auto idleBecomes = [&](int n) {
        // Gives up after 5000 pauses of a millisecond, so a count that never arrives fails the
        // test instead of hanging it.
        for (int i = 0; i < 5000 && queue->getIdleWorkerCount() != n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return queue->getIdleWorkerCount() == n;
    };
    EXPECT_TRUE(idleBecomes(2));
    qel_refptr<BlockingJob> running = new BlockingJob();
    queue->addJob(running);
    running->started.wait();
    EXPECT_TRUE(idleBecomes(1));
    running->release.open();
    EXPECT_TRUE(running->waitFinished());
    // The job can be finished a moment before its worker waits again, hence polling here too.
    EXPECT_TRUE(idleBecomes(2));
    EXPECT_EQ(qel_refptr<CThreadNormalJobQueue>(new CThreadNormalJobQueue(0))->getIdleWorkerCount(), 0);
}
