// What the controller tells the terrain renderer about columns and blocks,
// and the base of the controller's block jobs (the mesh job of a block and
// the generation jobs derive from it).
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "system/JobQueue.h"

class COstrelController;

// A job that works on one block (column x, height segment y, column z).
class CBaseOstrelJob : public CBaseJob {
public:
    // workingSlot: the index of the block worker that runs the job, -1 when
    // it runs at once on the calling thread.
    CBaseOstrelJob(COstrelController* controller, const CIVector3& block, int32_t workingSlot)
        : m_block(block), m_workingSlot(workingSlot), m_controller(controller)
    {
    }
    CQelString getClassName() override { return CQelString(u"CBaseOstrelJob"); }
    const CIVector3& getBlock() const { return m_block; }
    int32_t getWorkingSlot() const { return m_workingSlot; }
    COstrelController* getController() const { return m_controller; }

protected:
    CIVector3 m_block;
    int32_t m_workingSlot;
    COstrelController* m_controller;
};

// A block job that builds the block's meshes: the queue's worker only marks
// it finished (executeJob); startMesh, isMeshDone and finishMesh run on the
// main thread, finishMesh once both isFinished and isMeshDone hold.
class CMeshDataJob : public CBaseOstrelJob {
public:
    using CBaseOstrelJob::CBaseOstrelJob;
    CQelString getClassName() override { return CQelString(u"CMeshDataJob"); }
    virtual bool canStart(int) { return true; }
    virtual void finishMesh() {}
    virtual void startMesh() {}
    virtual bool isMeshDone() { return true; }
};

// The terrain renderer as the controller sees it. The controller holds at
// most one.
class CSegmentCreatorListener : public ReferenceQelOB {
public:
    // Called for every column of a big segment after it was created.
    virtual void columnCreated(int32_t columnX, int32_t columnZ) = 0;
    // Called for every column of a big segment before it is removed.
    virtual void columnRemoved(int32_t columnX, int32_t columnZ) = 0;
    virtual void setBlockVisible(const CIVector3& block, bool visible) = 0;
    // The mesh job of a block (null when there is none to make).
    virtual qel_refptr<CBaseOstrelJob> createBlockJob(COstrelController* controller, const CIVector3& block,
                                                     int32_t workingSlot, int32_t buildLevels, bool synchronous,
                                                     int32_t mesherOption, int32_t hashColumn) = 0;
    // Never called.
    virtual void spare(int32_t) {}
    // The block left the working set: its render data goes.
    virtual void blockDeactivated(const CIVector3& block) = 0;
    // The block's mesh is drawn at its finest level always (true) or by
    // distance again.
    virtual void setBlockFullDetail(const CIVector3& block, bool fullDetail) = 0;
};
