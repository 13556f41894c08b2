// The generation jobs in their least form: CGenerateDataJob fills a block
// worker's voxel buffer from the world's terrain generator and writes it into
// the storage in slices; CCalculatedHeightJob computes the surface records of
// one column and CPlaceObjects the object records of one post-element
// generator over a rectangle of columns, both for the landscape creation.
//
// Threads: every job is made on the main thread, which copies there what the
// job reads (the generator reference, the world's settings, the block-type
// materials); executeJob runs on a worker with the job's own generator cache
// and writes only the job's own result (and, for the generation job, its
// worker's buffer). The results reach the column records and the storage on
// the main thread (applyStep, finishJob). The landscape jobs call the
// creation's jobDone as their last step, also when they could do nothing.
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
struct CGeneratorCache;
template <class T>
class Array3DYContainer;

// A generator of objects that a placement level runs (trees, rocks, ...):
// for a rectangle of columns it answers the object records of every column.
// Called on worker threads; it keeps no state between calls.
class CObjectPlacer : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CObjectPlacer"); }
    // columns: x0, z0 (inclusive) to x1, z1 (exclusive); perColumn has one
    // list per column, row by row (z outer, x inner), empty on entry.
    virtual void placeObjects(const CIntRect& columns, std::vector<std::vector<TObjectGenInfo>>& perColumn,
                              CGeneratorCache& cache) const = 0;
};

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

// The objects of one post-element generator over a rectangle of columns: on
// the worker into the job; finishJob appends each column's records to its
// record (compressed again at once).
class CPlaceObjects : public CBaseJob {
public:
    CPlaceObjects(COzeCreateLandscape* landscape, COstrelController* controller, const CIntRect& columns,
                  CObjectPlacer* generator);
    ~CPlaceObjects() override;
    CQelString getClassName() override { return CQelString(u"CPlaceObjects"); }

    void executeJob(int, int) override;
    void finishJob() override;

    const CIntRect& getColumns() const { return m_columns; }

private:
    COzeCreateLandscape* m_landscape;
    COstrelController* m_controller;
    qel_refptr<CObjectPlacer> m_generator;
    CIntRect m_columns;
    std::vector<std::vector<TObjectGenInfo>> m_objects;
    bool m_done = false;
};
