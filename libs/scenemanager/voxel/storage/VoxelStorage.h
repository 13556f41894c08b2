// CVoxelStorage: the interface through which the world controller and the
// voxel jobs reach the stored voxel world (single voxels and boxes, column
// records, big segments and their files, far-view data, the walkers, and the
// conversions between positions, voxels, columns, blocks and big segments).
// COzeVoxelStorage (OzeVoxelStorage.h) is its one implementation.
//
// Units: a voxel is one TOstrelData at integer (x, y, z), y up; a column is
// 128 x 128 voxels over the full height; a block is a sixteenth of a column's
// height; a big segment is 8 x 8 columns, 1024 x 1024 voxels by default. E,
// the segment edge, is the smallest power of two at least the world height.
// Coordinates divide with floorDiv (toward minus infinity), boxes have their
// maximum exclusive, big-segment ranges are half-open (x0, z0, x1, z1), and
// positions become voxels through floorToInt(position / voxel size).
//
// Slots with two names: the second name is the one the world controller's
// code uses; both reach the same operation.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxel/storage/VoxelJobs.h"
#include "voxel/storage/VoxelWorldSeams.h"

class CMemoryStream;
class CStream;
class COzeFarData;
class COzeOctreeTraverse;
struct TBigSegmentState;
template <class T>
class Array3DYContainer;

// A half-open range of big-segment indexes: x0 <= sx < x1, z0 <= sz < z1.
struct SBigSegmentRange {
    int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    bool operator==(const SBigSegmentRange&) const = default;
};

class CVoxelStorage : public ReferenceQelOB {
public:
    // settings: (halfwidth in columns, height in voxels, halfheight in
    // columns). The shared object is held for the storage's life.
    CVoxelStorage(const CIVector3& settings, ReferenceQelOB* sharedObject, float voxelSize);
    ~CVoxelStorage() override;

    // 1
    virtual TOstrelData getData(const CIVector3& voxel) = 0;
    // 2
    virtual bool isLocked(const CIntBox& box) = 0;
    // 3. Here and in 5: a box that, placed at the container position, does
    // not fit the container gives null and one log line and touches nothing.
    virtual qel_refptr<COzeOctreeTraverse> getVoxelArray(const CIntBox& box, const CIVector3& destinationOffset,
                                                         Array3DYContainer<TOstrelData>* destination, bool immediate,
                                                         CVoxelUpdateList* updateList) = 0;
    // 4
    virtual qel_refptr<COzeOctreeTraverse> setData(const CIVector3& voxel, const TOstrelData& value,
                                                   bool replaceOnlyType7, bool immediate) = 0;
    // 5
    virtual qel_refptr<COzeOctreeTraverse> setVoxelArray(const CIntBox& box, const CIVector3& sourceOffset,
                                                         Array3DYContainer<TOstrelData>* source,
                                                         bool replaceOnlyType7, bool markForDeletion, bool immediate,
                                                         const CIntBox& secondBox, int type, bool updateElectronics,
                                                         CVoxelRecalcEngine* engine) = 0;
    // 6
    virtual qel_refptr<COzeOctreeTraverse> recalcBox(const CIntBox& box, bool immediate, bool markForDeletion,
                                                     CVoxelUpdateList* updateList) = 0;
    // 7
    virtual qel_refptr<COzeOctreeTraverse> eraseUpdateArray(const CIntBox& box, bool immediate) = 0;
    // 8
    virtual qel_refptr<COzeOctreeTraverse> getRandomPositions(const CIntBox& box, int kind,
                                                              SRandomPositionResult* result, bool immediate) = 0;
    // 9
    virtual qel_refptr<COzeOctreeTraverse> collectNodes(const CIntBox& box, CVoxelUpdateList* list, int value,
                                                        bool immediate) = 0;
    // 10
    virtual void setSingleData(const CIntBox& box, const TOstrelData& value) = 0;
    // 11: column -> its record, null when its big segment is not loaded.
    virtual CVoxelColumnRecord* getSegmentData(const CIVector2& column) = 0;
    // 12: E.
    virtual int getWorldVoxelHeight() = 0;
    int getBigSegmentEdge() { return getWorldVoxelHeight(); }
    // 13
    virtual qel_refptr<COzeOctreeTraverse> eraseTempData(const CIntBox& box, bool immediate) = 0;
    // 14
    virtual COzeFarData* getFarDataEntry(const CIVector2& bigSegment) = 0;
    // 15: inflates the disk file while readSegment consumes it; a file that
    // is missing or refused gives way to a leftover path + "new", then the
    // backups "old1" and "old2" (CMemoryStream::loadFromFileWithBackup;
    // files are never changed). 0, or the last failure: 1001 when no
    // version exists, else the stream's (kVoxelStream...).
    virtual int readSegmentFile(const CIVector2& bigSegment, const CQelString& path);
    // 16: deflates writeSegment into memory, then saves with two backups
    // (path + "new", "old1", "old2"); 0 or the save's failure (1004). A file
    // that already holds exactly these bytes is left as it is (nothing is
    // written and its backups stay): a big segment nothing changed keeps its
    // file.
    virtual int writeSegmentFile(const CIVector2& bigSegment, const CQelString& path);
    // The bytes writeSegmentFile saves (the deflated writeSegment), written
    // to bytes in pieces of a few KiB as they are made: 0 or the failure.
    int encodeSegmentFile(const CIVector2& bigSegment, CStream& bytes);
    // 17: creates the big segment when it is not loaded. A stream that breaks
    // the format leaves a loaded big segment as it was (a new one is
    // removed again) and answers its kVoxelStream... result; a big segment
    // outside the grid answers kVoxelStreamOutsideGrid with a log line.
    virtual int readSegment(const CIVector2& bigSegment, CStream* stream) = 0;
    // 18
    virtual int writeSegment(const CIVector2& bigSegment, CStream* stream) = 0;
    // 19
    virtual void createBigSegment(const CIVector2& bigSegment) = 0;
    // 20
    virtual void removeBigSegment(const CIVector2& bigSegment) = 0;
    // 21
    virtual bool hasBigSegment(const CIVector2& bigSegment) = 0;
    // 22: the far-view code's (changed columns before a write).
    virtual void updateFarData(const CIVector2& column) = 0;
    // 23
    virtual SBigSegmentRange getBigSegmentRange() = 0;
    // 24
    virtual CIntBox getWorldColumnBox() = 0;
    // 25
    virtual CIntBox getBigSegmentColumnBox(const CIVector2& bigSegment) = 0;
    // 26
    virtual void createAllBigSegments();
    // 27
    virtual void debugPaint(const CBox& worldBox, CVoxelDebugTarget* target,
                            Array3DYContainer<TOstrelData>* container, int value) = 0;
    // 28
    virtual TBigSegmentState* getBigSegmentData(const CIVector2& bigSegment) = 0;
    // 29
    virtual TBigSegmentState* getBigSegmentDataAtColumn(const CIVector2& column) = 0;
    // 30
    virtual CIVector2 columnToBigSegment(const CIVector2& column) = 0;
    // 31
    virtual void listBigSegments(std::vector<CIVector2>& list) = 0;
    // 32
    virtual void listColumns(const CIVector2& bigSegment, std::vector<CIVector2>& list);
    // 33, 34
    virtual void hookA() {}
    virtual void hookB(int, int, int) {}
    // 35
    virtual CVoxelHeightSegment* getHeightSegment(const CIVector3& block);
    // 36
    virtual bool isNeighbourhoodIdle(const CIVector2& column);
    // 37
    virtual void createUpdateList(CVoxelCellSet* cells, const CIntBox& box, int value, int mode) {}
    // 38
    virtual qel_refptr<COzeOctreeTraverse> createMesh(const CIntBox& box, const std::vector<SOzeCreateInfo>& bindings,
                                                      const SOzeCreateInfo& water, bool useFlags, bool waterOnly,
                                                      bool immediate) = 0;
    // 39
    virtual bool runBackgroundTraversal(int32_t steps, double seconds) = 0;
    // 40
    virtual bool isMesherIdle() = 0;
    // 41
    virtual void update(double dt) = 0;
    // 42
    virtual int64_t getBackgroundStepCount() = 0;
    int64_t getRootFlag() { return getBackgroundStepCount(); }
    // Whether the background walker holds a visitor (a walk begun or queued):
    // runBackgroundTraversal would walk. No slot of the table above.
    virtual bool isBackgroundTraversalBusy() { return false; }
    // 43 to 56: the conversions (zero results in this base).
    virtual CIntBox getBlockBox(const CIVector3& block) { return CIntBox(); }
    virtual CIntBox getBigSegmentRangeBox(const SBigSegmentRange& range) { return CIntBox(); }
    virtual SBigSegmentRange boxToBigSegmentRange(const CIntBox& box) { return SBigSegmentRange(); }
    virtual CIVector2 positionToBigSegment(const CVector3& position) { return CIVector2(); }
    virtual CIVector2 positionToSegmentIndex(const CVector3& position) { return CIVector2(); }
    CIVector2 positionToColumn(const CVector3& position) { return positionToSegmentIndex(position); }
    virtual CIVector2 voxelToBigSegment(const CIVector3& voxel) { return CIVector2(); }
    virtual CIVector3 voxelToBlock(const CIVector3& voxel) { return CIVector3(); }
    virtual CIntBox getBigSegmentBox(const CIVector2& bigSegment) { return CIntBox(); }
    virtual CBox getBigSegmentWorldBox(const CIVector2& bigSegment) { return CBox(); }
    CBox getColumnWorldBox(const CIVector2& bigSegment) { return getBigSegmentWorldBox(bigSegment); }
    virtual CIVector3 positionToVoxel(const CVector3& position) { return CIVector3(); }
    virtual CVector3 voxelToPosition(const CIVector3& voxel) { return CVector3(); }
    virtual CBox voxelToWorldBox(const CIVector3& voxel) { return CBox(); }
    virtual CBox voxelBoxToWorldBox(const CIntBox& box) { return CBox(); }
    virtual CIntBox getLoadedVoxelBox() { return CIntBox(); }
    // 57
    virtual void spreadFire(const CIntBox& box, std::vector<CVector4>* output, int capacity) {}
    // 58
    virtual void hookC(int) {}

    // Set by every write of setVoxelArray other than types 0 and 2; the world
    // controller reads and clears it once per tick.
    bool getVoxelsWritten() const { return m_voxelsWritten != 0; }
    void clearVoxelsWritten() { m_voxelsWritten = 0; }

    // While above 0 the voxel writes are derived (the generation of a block
    // from its column's records): they mark no block edited. See
    // CDerivedVoxelWrites.
    int32_t m_derivedWrites = 0;

    int32_t m_halfwidth = 0;
    int32_t m_height = 0;
    int32_t m_halfheight = 0;
    float m_voxelSize = 0.25f;
    int32_t m_voxelsWritten = 0;
    qel_refptr<ReferenceQelOB> m_sharedObject;
};

// The writes made while one exists are derived, not edits (the storage
// keeps the stored form of the blocks they reach).
class CDerivedVoxelWrites {
public:
    explicit CDerivedVoxelWrites(CVoxelStorage* storage) : m_storage(storage)
    {
        if (m_storage)
            ++m_storage->m_derivedWrites;
    }
    ~CDerivedVoxelWrites()
    {
        if (m_storage)
            --m_storage->m_derivedWrites;
    }
    CDerivedVoxelWrites(const CDerivedVoxelWrites&) = delete;
    CDerivedVoxelWrites& operator=(const CDerivedVoxelWrites&) = delete;

private:
    CVoxelStorage* m_storage;
};
