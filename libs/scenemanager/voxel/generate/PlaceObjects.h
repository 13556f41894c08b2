// Places the objects of one placement level over a rectangle of columns for
// the landscape creation.
//
// Threads: made on the main thread; executeJob runs on a worker and writes
// only the job's own result, which finishJob appends to the column records on
// the main thread. The job calls the creation's jobDone as its last step, also
// when it could do nothing.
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

class COzeCreateLandscape;
struct CGeneratorCache;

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
