// Computes the surface records of one column for the landscape creation.
//
// Threads: made on the main thread, which copies what the job reads;
// executeJob runs on a worker and writes only the job's own result, which
// finishJob hands to the column record on the main thread. The job calls the
// creation's jobDone as its last step, also when it could do nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "voxel/generate/GeneratorRecords.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/SegmentData.h"
#include "voxel/world/SegmentListener.h"

class CBaseGenerator;
class COzeCreateLandscape;

// The surface records of one column (128 x 128 voxel columns): on the worker
// they go into the job; finishJob (main thread) stores them in the column
// record with its lowest and highest surface.
class CCalculatedHeightJob : public CBaseJob {
public:
    CCalculatedHeightJob(COzeCreateLandscape* landscape, COstrelController* controller, const CIVector2& column);
    ~CCalculatedHeightJob() override;
    CQelString getClassName() override { return CQelString(u"CCalculatedHeightJob"); }

    void executeJob(int, int) override;
    void finishJob() override;

    const CIVector2& getColumn() const { return m_column; }
    bool hasGenerator() const { return m_generator.get() != nullptr; }

private:
    COzeCreateLandscape* m_landscape;
    COstrelController* m_controller;
    qel_refptr<CBaseGenerator> m_generator;
    SGeneratorWorld m_world;
    CIVector2 m_column;
    std::vector<TGenerationInfo> m_cells; // x-major, as the column's grid
    int32_t m_lowest = -1;
    int32_t m_highest = -1;
    bool m_done = false;
};
