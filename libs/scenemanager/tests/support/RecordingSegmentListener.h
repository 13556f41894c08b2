// A terrain renderer for world-controller tests: it journals what the
// controller tells it ("columnCreated 0,1", "columnRemoved 0,1",
// "blockDeactivated 1,2,3", "fullDetail 1,2,3 1", "visible 1,2,3 0") and
// makes StubMeshJob objects that journal "job 1,2,3 slot -1 option 0 hash 4",
// "execute 1,2,3" and "finish 1,2,3" and the thread they ran on. With
// workerJobs set (jobs that run on the block workers' threads) the jobs
// journal nothing on their thread, and every job made notes the controller's
// status text at that moment in statusAtJob.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/SegmentListener.h"

namespace scenetest {

inline std::string blockText(const CIVector3& b)
{
    return std::to_string(b.x) + "," + std::to_string(b.y) + "," + std::to_string(b.z);
}

class StubMeshJob : public CBaseOstrelJob {
public:
    StubMeshJob(COstrelController* controller, const CIVector3& block, int32_t slot, std::vector<std::string>* journal,
                std::thread::id* executedOn, bool quietOnWorker = false)
        : CBaseOstrelJob(controller, block, slot), m_journal(journal), m_executedOn(executedOn),
          m_quietOnWorker(quietOnWorker)
    {
    }
    void executeJob(int, int) override
    {
        if (m_quietOnWorker)
            return;
        *m_executedOn = std::this_thread::get_id();
        m_journal->push_back("execute " + blockText(m_block));
    }
    void finishJob() override { m_journal->push_back("finish " + blockText(m_block)); }
    ~StubMeshJob() override { m_journal->push_back("delete " + blockText(m_block)); }

private:
    std::vector<std::string>* m_journal;
    std::thread::id* m_executedOn;
    bool m_quietOnWorker;
};

class RecordingSegmentListener : public CSegmentCreatorListener {
public:
    void columnCreated(int32_t x, int32_t z) override
    {
        calls.push_back("columnCreated " + std::to_string(x) + "," + std::to_string(z));
    }
    void columnRemoved(int32_t x, int32_t z) override
    {
        calls.push_back("columnRemoved " + std::to_string(x) + "," + std::to_string(z));
    }
    void setBlockVisible(const CIVector3& block, bool visible) override
    {
        calls.push_back("visible " + blockText(block) + (visible ? " 1" : " 0"));
    }
    qel_refptr<CBaseOstrelJob> createBlockJob(COstrelController* controller, const CIVector3& block, int32_t slot,
                                             int32_t, bool, int32_t option, int32_t hash) override
    {
        calls.push_back("job " + blockText(block) + " slot " + std::to_string(slot) + " option " +
                        std::to_string(option) + " hash " + std::to_string(hash));
        if (controller)
            statusAtJob.push_back(toUtf8(controller->getStatusText()));
        if (!makeJobs)
            return nullptr;
        qel_refptr<StubMeshJob> job(new StubMeshJob(controller, block, slot, &calls, &lastJobThread, workerJobs));
        return qel_refptr<CBaseOstrelJob>(job.get());
    }
    void blockDeactivated(const CIVector3& block) override { calls.push_back("blockDeactivated " + blockText(block)); }
    void setBlockFullDetail(const CIVector3& block, bool on) override
    {
        calls.push_back("fullDetail " + blockText(block) + (on ? " 1" : " 0"));
    }

    std::vector<std::string> calls;
    bool makeJobs = true;
    bool workerJobs = false;
    std::vector<std::string> statusAtJob;
    std::thread::id lastJobThread;
};

} // namespace scenetest
