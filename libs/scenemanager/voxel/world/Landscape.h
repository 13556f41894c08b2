// The generation of a new world (COzeCreateLandscape) and a cursor over the
// columns' surface records (COzeLandscapeAccess).
//
// The start-up drives a creation level by level:
//
//   qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller));
//   create->createSegments();
//   for (int level = 0; create->hasLevel(level); ++level) {
//       const int total = create->startLevel(level);
//       while (!create->waitLevel(level, 10)) // progress: total - pendingJobCount()
//           controller->stepResourceManagers(0.1);
//   }
//   controller->flushResourceManagers();
//   create->findPlayerStart();
//   controller->writeWorldInfo();
//   create->finishTerrain();
//   controller->writeAllSegments(true, false, false);
//
// The jobs run on the creation's own queue (one worker per processor); the
// pending-job count is the only value shared with them (under the lock). A
// level's results reach the column records on the main thread when the level
// is done, job by job in the order they were queued, so the world does not
// depend on the number of workers or on timing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "system/JobQueue.h"
#include "voxel/storage/VoxelWorldSeams.h"

class COstrelController;
class COstrelSegmentData128;

class COzeCreateLandscape : public ReferenceQelOB {
public:
    // workerCount 0: one worker per processor.
    explicit COzeCreateLandscape(COstrelController* controller, int workerCount = 0);
    // Stops the queue (a running job ends, waiting ones are dropped), then
    // releases the jobs.
    ~COzeCreateLandscape() override;
    CQelString getClassName() override { return CQelString(u"COzeCreateLandscape"); }

    // Every big segment of the world is made (empty).
    void createSegments();
    // Level 0 always; level n >= 1 while n <= the controller's distribution
    // levels.
    bool hasLevel(int level) const;
    // Queues the level's jobs and answers their number: level 0 one height
    // job per column of the world, level n one placement job per big segment
    // with the n-th distribution level. 0 (with a log line) without a
    // terrain generator, for a level that does not exist, or while the
    // previous level is not done.
    int startLevel(int level);
    int pendingJobCount() const;
    // Waits up to timeoutMs for the level's jobs (without spinning) and
    // answers whether the level is done; when it is, the jobs' results are
    // stored (in queue order) and the jobs released. A job that never ran
    // (its queue went) or that failed counts as done, with a log line.
    bool waitLevel(int level, int timeoutMs);
    // waitLevel without waiting.
    bool isLevelDone(int level) { return waitLevel(level, 0); }
    // Called by every job as its last step (any thread).
    void jobDone();
    // The controller's player start over the highest dry column with the
    // most open ground (see the design notes); logs "MinElement: ".
    void findPlayerStart();
    // Empties the blocks above the terrain (at least 2 voxels above the
    // water, 32 above the highest surface), marks them prebuilt, and marks
    // every big segment's far view for the save that follows.
    void finishTerrain();
    // Hands the job to the queue, keeps a reference and counts it pending.
    void addJob(CBaseJob* job, bool internal = false);

    int getWorkerCount() const;
    int getQueuedJobCount() const { return m_jobs.getCount(); }
    // Jobs of the current level that reported a failure or never ran.
    int getFailedJobCount() const { return m_failedJobs; }

private:
    // The world's columns (x0, z0, x1, z1; maxima exclusive).
    CIntRect worldColumns() const;

    mutable std::mutex m_lock;
    int32_t m_pendingJobs = 0;          // guarded by m_lock
    std::condition_variable m_jobDone; // with m_lock
    COstrelController* m_controller;
    CReferenceList<CBaseJob> m_jobs;
    qel_refptr<CThreadNormalJobQueue> m_queue;
    int m_level = -1;
    int m_failedJobs = 0;
};

// Tells the creation that one of its jobs is done when it leaves its scope:
// a job makes one first thing in executeJob, so every path reports, also one
// that throws.
class CLandscapeJobDone {
public:
    explicit CLandscapeJobDone(COzeCreateLandscape* landscape) : m_landscape(landscape) {}
    ~CLandscapeJobDone()
    {
        if (m_landscape)
            m_landscape->jobDone();
    }
    CLandscapeJobDone(const CLandscapeJobDone&) = delete;
    CLandscapeJobDone& operator=(const CLandscapeJobDone&) = delete;

private:
    COzeCreateLandscape* m_landscape;
};

// A cursor over the surface records: the column of the last position stays
// open (for reading, or for writing after setRecord) until another column is
// asked for or release is called. Main thread only, like the records.
class COzeLandscapeAccess : public ReferenceQelOB {
public:
    COzeLandscapeAccess(ReferenceQelOB* owner, COstrelController* controller);
    ~COzeLandscapeAccess() override;
    CQelString getClassName() override { return CQelString(u"COzeLandscapeAccess"); }

    // The record of the voxel column; the default record (word 0 = the world
    // height in voxels) when the column is not loaded.
    TGenerationInfo getRecord(int x, int z);
    // Overwrites the record; nothing when the column is not loaded.
    void setRecord(int x, int z, const TGenerationInfo& record);
    // Gives the open column back (compressed again).
    void release();

    int32_t getWaterLevel() const { return m_waterLevel; }
    const CIVector2& getCachedColumn() const { return m_cached; }

private:
    bool open(int x, int z, bool write);

    ReferenceQelOB* m_owner;
    COstrelController* m_controller;
    int32_t m_waterLevel;
    COstrelSegmentData128* m_record = nullptr;
    CIVector2 m_cached{-1000000, -1000000};
    bool m_writing = false;
};
