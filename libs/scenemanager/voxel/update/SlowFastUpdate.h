// COstrelSlow_FastUpdate: the controller's queue of voxel work, stepped once
// per frame (COstrelController::stepUpdates). While it holds a building job
// it runs one step of the oldest; otherwise a fast pass (every
// 0.2 s, 4 sub-cubes per call, cells with the fast bit 0x20000) and a slow
// pass (every 5 s, 8 sub-cubes per call, cells with the slow bit 0x10000 or
// of a type the slow pass always updates) apply the node types' rules to
// the sub-cubes their walkers (CUpdateControl) load. Both passes first wait
// until more than 5 s have gone by.
//
// After the rules of a sub-cube ran, the work array is compared with the
// snapshot taken before, and the smallest box of changed voxels is written
// back with setVoxelArray at the rules' update level, unless the storage
// reports it locked or a big segment it meets is not loaded or not idle
// (then nothing is written, the octree keeps its flags and the cells are
// updated again later).
//
// It also keeps the controller's delayed-work bookkeeping: the fast-update
// set (emptied when a fast pass ends), the update info and the pending
// voxel writes, which the controller's slow step applies (applySlowStep).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "text/QelString.h"
#include "voxel/types/NodeContexts.h"
#include "voxel/update/UpdateLists.h"

template <class T>
class Array3DYContainer;
class COstrelController;
class COstrelNodeInfo;
class COzeBuildHelper;
class COzeBuildJob;
class CUpdateControl;

// One timed pass: it starts when its countdown fell below 0 (and restarts
// the countdown at its interval), then runs cellsPerCall sub-cubes per call
// until its walker has none left.
struct COstrelTimedPass {
    double countdown = 5.0;
    bool running = false;
    bool stopRequested = false;
    int32_t passCount = 0;
    double interval = 5.0;
    bool fast = false;
    int32_t cellsPerCall = 8;
    qel_refptr<CUpdateControl> control;
};

class COstrelSlow_FastUpdate : public ReferenceQelOB {
public:
    static constexpr int kWorkEdge = 10;
    static constexpr int kFastUpdateSetSize = 3083;

    // The controller is not counted; the passes, lists and arrays are made
    // here.
    explicit COstrelSlow_FastUpdate(COstrelController* controller);
    ~COstrelSlow_FastUpdate() override;
    CQelString getClassName() override { return CQelString(u"COstrelSlow_FastUpdate"); }

    // One frame: a building-job step, or the fast and then the slow pass.
    void step(double dt);
    // The timed part of step for one pass (public for tests).
    void stepPass(COstrelTimedPass& pass, double dt);

    // Runs the rules of every selected cell of the box on A (the pass's work
    // array), after copying A into the snapshot. box: the sub-cube on entry,
    // the changed box on return (maximum exclusive); false when it is empty.
    // level: the update level of the write (1, or 2, 4, 5 as the rules ask;
    // 5 when no cell was selected, together with the input box).
    bool applyRules(Array3DYContainer<TOstrelData>* A, CIntBox& box, int& level, bool fast, bool& stop,
                    int passValue);
    // The smallest box of cells in which work and snapshot differ (empty
    // when none does).
    CIntBox changedBox() const;
    // Writes the box of the work array back (checked as above); true when
    // written.
    bool writeBack(const CIntBox& box, int level);

    // --- the building jobs, oldest first. While one is queued, each step
    // runs one step of the oldest with the build helper (a job that reports
    // it is done leaves the queue) and the passes neither run nor count down.
    COzeBuildHelper* getBuildHelper() const { return m_buildHelper.get(); }
    // The session's voxel access for the jobs (counted).
    void setBuildHelper(COzeBuildHelper* helper);
    // Appends a reference to the job. False, and nothing is queued, for null
    // or while no build helper is set (the job could never run).
    bool addBuildJob(COzeBuildJob* job);
    int getBuildJobCount() const { return int(m_jobs.size()); }
    // The i-th queued job, oldest first (null outside the queue).
    COzeBuildJob* getBuildJob(int i) const
    {
        return i >= 0 && i < int(m_jobs.size()) ? m_jobs[size_t(i)].get() : nullptr;
    }

    // --- the fast-update set
    COstrelFastUpdateSet& getFastUpdateSet() { return *m_fastUpdateSet; }
    bool isInFastUpdateSet(const CIVector3& p);
    void clearFastUpdateSet();

    // --- update info and pending voxel writes
    COstrelUpdateInfo* getUpdateInfo() const { return m_updateInfo.get(); }
    bool isUpdateQueued(const CIVector3& p) const { return m_updateInfo->contains(p); }
    COstrelVoxelWriteList* getPendingWrites() const { return m_pendingWrites.get(); }
    // Queues a single-voxel write for the next slow step; false when refused.
    bool queueVoxelWrite(const CIVector3& p, const TOstrelData& value) { return m_pendingWrites->add(p, value); }
    // The controller's slow step: the update info swaps its lists, then every
    // pending write is applied in order with setVoxel and the list emptied.
    void applySlowStep();

    COstrelTimedPass& getFastPass() { return m_fastPass; }
    COstrelTimedPass& getSlowPass() { return m_slowPass; }
    Array3DYContainer<TOstrelData>* getWork() const { return m_work.get(); }
    Array3DYContainer<TOstrelData>* getSnapshot() const { return m_snapshot.get(); }
    int32_t getRulesRun() const { return m_rulesRun; }
    int32_t getCellsVisited() const { return m_cellsVisited; }
    int32_t getWriteCount() const { return m_writeCount; }

private:
    COstrelController* m_controller = nullptr;
    qel_refptr<COzeBuildHelper> m_buildHelper;
    std::vector<qel_refptr<COzeBuildJob>> m_jobs;
    qel_refptr<Array3DYContainer<TOstrelData>> m_work;
    qel_refptr<Array3DYContainer<TOstrelData>> m_snapshot;
    COstrelTimedPass m_fastPass;
    COstrelTimedPass m_slowPass;
    int32_t m_rulesRun = 0;
    int32_t m_cellsVisited = 0;
    int32_t m_writeCount = 0;
    std::unique_ptr<COstrelFastUpdateSet> m_fastUpdateSet;
    std::vector<float> m_climates;
    qel_refptr<COstrelUpdateInfo> m_updateInfo;
    qel_refptr<COstrelVoxelWriteList> m_pendingWrites;
};
