// Generates one block of the world into a block worker's buffer and writes it
// into the storage in slices on the main thread.
//
// Threads: the job is made on the main thread, which copies there what the
// job reads (the generator reference, the world's settings, the block-type
// materials); executeJob runs on a worker with the job's own generator cache
// and writes only the job's worker's buffer. applyStep runs on the main thread.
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
struct CGeneratorCache;
template <class T>
class Array3DYContainer;

// Generates one block into the worker's buffer: the buffer's origin becomes
// the block's lower corner minus the 18-voxel margin, the block's cells are
// filled (the margin is left as it is).
class CGenerateDataJob : public CBaseOstrelJob {
public:
    static constexpr int kMargin = 18;

    // data: extra generation data, held (unused by the least form).
    CGenerateDataJob(COstrelController* controller, const CIVector3& block, int32_t workerIndex,
                     Array3DYContainer<TOstrelData>* buffer, ReferenceQelOB* data);
    ~CGenerateDataJob() override;
    CQelString getClassName() override { return CQelString(u"CGenerateDataJob"); }

    // Worker thread.
    void executeJob(int, int) override;
    // Main thread, after isFinished: writes the next slices of the block (at
    // least one slice of 128 x h voxels, more while the cell budget lasts)
    // with write mode 5. True when the whole block is written. A block of one
    // cell value is written at once as a single fill. Nothing is written
    // without a generator (true at once).
    bool applyStep(int cellBudget);

    bool hasGenerator() const { return m_generator.get() != nullptr; }
    const CIntBox& getBox() const { return m_box; }
    // After executeJob: whether every cell of the block has one value.
    bool isUniform() const { return m_uniform; }

private:
    qel_refptr<CBaseGenerator> m_generator;
    qel_refptr<Array3DYContainer<TOstrelData>> m_buffer;
    qel_refptr<ReferenceQelOB> m_data;
    SGeneratorWorld m_world;
    std::vector<int32_t> m_materials; // block type -> material, copied
    CIntBox m_box;
    std::unique_ptr<CGeneratorCache> m_cache;
    bool m_uniform = false;
    int m_nextSlice = 0;
};
