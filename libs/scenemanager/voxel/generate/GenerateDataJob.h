// The generation of one block of the world (CGenerateDataJob), the box the
// controller recalculates once a block's voxels are in the storage
// (CRecalcBoxData) and the creator that placed objects draw themselves with
// during generation (CSimpleGenerator).
//
// Threads: the job is made on the main thread, which copies there everything
// the job reads (the generator reference, the world's settings, the packed
// surface records and object lists of the 3 x 3 column records around the
// block, the placed objects of those lists). executeJob runs on a worker with
// the job's own generator cache and arrays and writes only the work slot's
// buffer, which belongs to the job while it runs; the rows of its column
// passes may be shared with idle workers of the helper queues, each thread
// keeping one generator cache for the rows it takes, and every row is done
// before the pass ends (the helpers write only their rows' cells). writeVoxels and the
// destructor run on the main thread. Problems met on the worker (damaged
// copies) are logged by writeVoxels.
#pragma once

#include <bitset>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "voxel/generate/GeneratorRecords.h"
#include "voxel/generate/population/PlacedObjects.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/SegmentData.h"
#include "voxel/world/SegmentListener.h"

class CBaseGenerator;
class CGeneratePostElement;
struct CGeneratorCache;
class COzeOctreeTraverse;
class COzeSuperSpeedRecalc;
class CSummarisedVoxelBox;
class CThreadNormalJobQueue;
class CVoxelStorage;
template <class T>
class Array3DYContainer;

// The block box of block (bx, by, bz) of a world h voxels high: 128 x h/16 x
// 128 voxels.
CIntBox generationBlockBox(const CIVector3& block, int worldVoxelHeight);

// The creator of the objects step: records nothing and answers terrain
// heights from the unpacked surface records of the 3 x 3 column records
// around the block (the job's own copies). A column outside them, or of a
// record that was missing or damaged, has the surface of a record whose word
// 0 is the world height in voxels (its low 12 bits).
class CSimpleGenerator : public COzeCreatorInterface {
public:
    // grids: 9 grids of 128 x 128 records (get(x, z) = x * 128 + z), z
    // outer, x inner, from column record firstRecord; an empty grid is a
    // missing record. Not owned.
    CSimpleGenerator(const std::vector<TGenerationInfo>* grids, const CIVector2& firstRecord, int meter,
                     int worldVoxelHeight);
    CQelString getClassName() override { return CQelString(u"CSimpleGenerator"); }

    void addEntity(const TCreateGameEntity&) override {}
    float getHeight(const CVector3& position) override;
    int getVoxelHeight(int x, int y, int z) override;

protected:
    void storeObject(COstrelEntity*, int, const CVector3&) override {}

private:
    const std::vector<TGenerationInfo>* m_grids;
    CIVector2 m_firstRecord;
    int m_meter;
    int m_defaultHeight;
};

// Grows a block box by 16 voxels towards every face neighbour whose block
// record exists and for which grows(segment) holds (y - 1 only above slice
// 0, y + 1 only below slice 15).
CIntBox growTowardsNeighbours(COstrelController* controller, const CIVector3& block, const CIntBox& blockBox,
                              bool (*grows)(const COstrelHeightSegment&));

struct SGenerationRowPass;

// The block workers' queues that generation jobs share the rows of their
// column passes with. A queue gets a helper only while one of its workers
// waits and nothing is queued there. Made by the controller with its
// workers; it holds no queue (the controller does) and is closed before the
// queues stop. Any thread.
class CGenerationHelpers : public std::enable_shared_from_this<CGenerationHelpers> {
public:
    explicit CGenerationHelpers(std::vector<CThreadNormalJobQueue*> queues) : m_queues(std::move(queues)) {}
    // Posts a helper of the pass on every idle queue but `except` (none once
    // closed); answers how many. The helpers must be held by a shared_ptr.
    int post(const std::shared_ptr<SGenerationRowPass>& pass, CThreadNormalJobQueue* except);
    // No helper is posted from now on; returns once every posted one has left
    // its queue (they run at once, or after the job queued before them).
    void close();
    // A helper left its queue.
    void helperLeft();

private:
    std::mutex m_lock;
    std::condition_variable m_left;
    std::vector<CThreadNormalJobQueue*> m_queues;
    int m_outstanding = 0;
    bool m_closed = false;
};

class CGenerateDataJob : public CBaseOstrelJob {
public:
    // The slot buffer reaches this far beyond the block on every side.
    static constexpr int kMargin = 18;
    // A box grows this far towards an ungenerated neighbour.
    static constexpr int kGrowth = 16;
    // Halvings of the fast recalculation of the written box.
    static constexpr int kRecalcLevels = 4;

    // container: the work slot's buffer (its origin is moved here; it must
    // hold the block and kMargin voxels on every side, or the job does
    // nothing, with one log line).
    CGenerateDataJob(COstrelController* controller, const CIVector3& block, int32_t slot,
                     Array3DYContainer<TOstrelData>* container);
    ~CGenerateDataJob() override;
    CQelString getClassName() override { return CQelString(u"CGenerateDataJob"); }

    // Worker thread: generates the working box into the container.
    void executeJob(int, int) override;
    // Main thread, once the job isFinished, once per controller update
    // until it answers true: the first call hands the working box to the
    // storage (write mode 5, fill-only, in the background, with the block
    // box written directly); every call answers whether that write and its
    // recalculation are done. True at once when there is nothing to write.
    bool writeVoxels();
    // Main thread: whether the write handed to the storage still reads the
    // container (it runs in the background walker's slices, also after the
    // worker let the block go); false once it finished or its storage went.
    bool isWriteReading() const;
    // With the fast recalculation, the derived data of the box is computed
    // in one piece (the engine of voxel/query/SuperSpeedRecalc.h) and the
    // write takes it over; without it (the default) the write's
    // recalculation visitors compute the same data in the background
    // walker's budgeted slices on the main thread. With a queue of its own
    // (setHelpers) the first writeVoxels copies the stored cells around the
    // box into the container and hands the computation to that queue's
    // thread; a later call writes once it has finished, after reading those
    // cells again: when a write or an
    // edit changed one meanwhile, the data is computed again with them on
    // the queue (kRecalcTries times in all), then on the main thread.
    // Without a queue it is computed on the main thread in the first call.
    void setFastRecalc(bool on) { m_fastRecalc = on; }
    // Whether the fast recalculation of the box runs on the job's queue now.
    bool isRecalcRunning() const;
    // After the write was handed to the storage: whether the derived data
    // came from the queue's thread and held (1), had to be computed again on
    // the main thread (2), or was computed on the main thread at once (3);
    // 0 without a fast recalculation.
    int getRecalcPlace() const { return m_recalcPlace; }
    // Main thread, before the job is queued on ownQueue: the queues whose
    // idle workers may take rows of the job's column passes (each thread with
    // one generator cache for the rows it takes; the result is the same as on
    // one thread).
    void setHelpers(std::shared_ptr<CGenerationHelpers> helpers, CThreadNormalJobQueue* ownQueue)
    {
        m_helpers = std::move(helpers);
        m_ownQueue = ownQueue;
    }

    const CIntBox& getBox() const { return m_box; }
    const CIntBox& getBlockBox() const { return m_blockBox; }
    const CIntBox& getInnerBox() const { return m_innerBox; }
    const CIVector3& getOrigin() const { return m_origin; }
    bool hasGenerator() const { return m_generator.get() != nullptr; }
    // After executeJob: whether the box was generated.
    bool isGenerated() const { return m_generated; }
    // The objects of the 3 x 3 records whose ids have a registered object.
    int getObjectCount() const { return int(m_objects.size()); }
    // After executeJob: the post elements in the order they were applied.
    const std::vector<qel_refptr<CGeneratePostElement>>& getPostElements() const { return m_postElements; }

private:
    struct SPlacedObject {
        COstrelEntity* object; // held by m_objectRefs
        TObjectGenInfo info;
        CIVector3 recordOrigin;
    };

    void gatherColumns(std::vector<TGenerationInfo>* grids);
    void generate();
    // Clears byte 11 of the box's cells whose type is a cube block: the
    // density the surface pass and the post elements give a voxel would
    // otherwise name a shape object. With a summarised container, the same
    // sweep makes the summary of the box's cubes.
    void clearCubeDensities();

    // Runs work(row, cache) for rows 0 .. rows - 1, shared with helpers on
    // idle workers of m_helpers; returns once every row is done.
    template <class Work>
    void forEachRow(int rows, CGeneratorCache& cache, const Work& work);

    qel_refptr<CBaseGenerator> m_generator;
    std::shared_ptr<CGenerationHelpers> m_helpers;
    CThreadNormalJobQueue* m_ownQueue = nullptr;
    qel_refptr<Array3DYContainer<TOstrelData>> m_container;
    // The container when it keeps a summary of its cubes (held above).
    CSummarisedVoxelBox* m_summarised = nullptr;
    qel_refptr<COzeSuperSpeedRecalc> m_speedUp;
    // The fast recalculation on m_ownQueue, and the stored cells around the
    // box it read (the margins' boxes, then their cells in that order).
    qel_refptr<CBaseJob> m_recalcJob;
    std::vector<CIntBox> m_marginBoxes;
    std::vector<TOstrelData> m_marginCells;
    int m_recalcPlace = 0;
    // The computations on m_ownQueue so far, and how many it may have
    // before the main thread computes the data itself.
    int m_recalcTries = 0;
    static constexpr int kRecalcTries = 3;
    qel_refptr<COzeOctreeTraverse> m_writeHolder;
    // The storage whose background walker runs the write.
    CVoxelStorage* m_writeStorage = nullptr;
    std::vector<qel_refptr<CGeneratePostElement>> m_postElements;
    std::vector<TGenerationInfo> m_columnInfo; // (box width + 2) x (box depth + 2), x inner
    // The block types drawn as cubes when the job was made (byte 11 of
    // their cells names a shape object, not a density).
    std::bitset<1024> m_cubeTypes;
    SGeneratorWorld m_world;
    int m_worldVoxelHeight = 1024;
    CIntBox m_box;
    CIVector3 m_origin;
    CIntBox m_blockBox;
    CIntBox m_innerBox;
    CIntBox m_applyBox;
    // The 3 x 3 column records around the block, z outer, x inner.
    SFarColumnCopy m_records[9];
    std::vector<SPlacedObject> m_objects;
    std::vector<qel_refptr<COstrelEntity>> m_objectRefs;
    bool m_usable = false;
    bool m_generated = false;
    bool m_written = false;
    bool m_fastRecalc = false;
    int m_damagedGrids = 0;
    std::string m_failure;
};

// The box the controller recalculates for a block once its voxels are in
// the storage: the block box grown towards every face neighbour whose block
// record exists and has not been recalculated.
class CRecalcBoxData : public ReferenceQelOB {
public:
    CRecalcBoxData(COstrelController* controller, const CIVector3& block);
    CQelString getClassName() override { return CQelString(u"CRecalcBoxData"); }

    CIntBox box;
    CIntBox innerBox;
};
