// COzeVoxelStorage: the voxel storage over the octree of a COzeRootNode.
// Made once per loaded world by the world controller; it creates no big
// segment itself. Only a world height of 1024 voxels is accepted for now
// (several conversions use the fixed big-segment width 1024): other heights
// log a line and leave the storage without a root (isValid() false, every
// operation answers empty). The same holds while another voxel root exists:
// there is one at a time.
#pragma once

#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelStorage.h"

class COzeVoxelStorage : public CVoxelStorage {
public:
    // The only world height accepted.
    static constexpr int kSupportedHeight = 1024;
    // voxelToBigSegment and boxToBigSegmentRange divide by this, while other conversions take the
    // edge from the root. The root's source file has a constant of the same name and value, so a
    // change has to be made in both.
    static constexpr int kFixedWidth = 1024;

    // The x and z of settings count columns of 128 voxels from the centre to the border, so they
    // stand for half the world's width and depth; y is the full height in voxels.
    COzeVoxelStorage(const CIVector3& settings, ReferenceQelOB* sharedObject, float voxelSize,
                     CVoxelWorldController* controller);
    ~COzeVoxelStorage() override;

    // The root is made in the constructor or not at all, so the answer stays the same for the life
    // of the object and one test after construction is enough.
    bool isValid() const { return m_root.get() != nullptr; }
    // The pointer carries no reference; whoever keeps it beyond the storage needs a reference of
    // their own.
    COzeRootNode* getRoot() const { return m_root.get(); }
    // Worked out even when the world is refused, so it can differ from 8 while isValid() is false.
    int getColumnsPerBigSegment() const { return m_columnsPerBigSegment; }

    TOstrelData getData(const CIVector3& voxel) override;
    bool isLocked(const CIntBox& box) override;
    qel_refptr<COzeOctreeTraverse> getVoxelArray(const CIntBox& box, const CIVector3& destinationOffset,
                                                 Array3DYContainer<TOstrelData>* destination, bool immediate,
                                                 CVoxelUpdateList* updateList) override;
    qel_refptr<COzeOctreeTraverse> setData(const CIVector3& voxel, const TOstrelData& value, bool replaceOnlyType7,
                                           bool immediate) override;
    qel_refptr<COzeOctreeTraverse> setVoxelArray(const CIntBox& box, const CIVector3& sourceOffset,
                                                 Array3DYContainer<TOstrelData>* source, bool replaceOnlyType7,
                                                 bool markForDeletion, bool immediate, const CIntBox& secondBox,
                                                 int type, bool updateElectronics,
                                                 CVoxelRecalcEngine* engine) override;
    qel_refptr<COzeOctreeTraverse> recalcBox(const CIntBox& box, bool immediate, bool markForDeletion,
                                             CVoxelUpdateList* updateList) override;
    qel_refptr<COzeOctreeTraverse> eraseUpdateArray(const CIntBox& box, bool immediate) override;
    qel_refptr<COzeOctreeTraverse> getRandomPositions(const CIntBox& box, int kind, SRandomPositionResult* result,
                                                      bool immediate) override;
    qel_refptr<COzeOctreeTraverse> collectNodes(const CIntBox& box, CVoxelUpdateList* list, int value,
                                                bool immediate) override;
    void setSingleData(const CIntBox& box, const TOstrelData& value) override;
    CVoxelColumnRecord* getSegmentData(const CIVector2& column) override;
    int getWorldVoxelHeight() override;
    qel_refptr<COzeOctreeTraverse> eraseTempData(const CIntBox& box, bool immediate) override;
    COzeFarData* getFarDataEntry(const CIVector2& bigSegment) override;
    // Answers kVoxelStreamOutsideGrid for an index off the grid, kVoxelStreamMalformed without a
    // root or stream, and otherwise the result of the stream reader.
    int readSegment(const CIVector2& bigSegment, CStream* stream) override;
    int writeSegment(const CIVector2& bigSegment, CStream* stream) override;
    void createBigSegment(const CIVector2& bigSegment) override;
    void removeBigSegment(const CIVector2& bigSegment) override;
    bool hasBigSegment(const CIVector2& bigSegment) override;
    // The far-view refresh of a column record (voxel/far/FarUpdate.h).
    void updateFarData(const CIVector2& column) override;
    SBigSegmentRange getBigSegmentRange() override;
    // This box and the one of getBigSegmentColumnBox count columns in x and z, whereas
    // getBigSegmentBox and getLoadedVoxelBox count voxels.
    CIntBox getWorldColumnBox() override;
    CIntBox getBigSegmentColumnBox(const CIVector2& bigSegment) override;
    void debugPaint(const CBox& worldBox, CVoxelDebugTarget* target, Array3DYContainer<TOstrelData>* container,
                    int value) override;
    TBigSegmentState* getBigSegmentData(const CIVector2& bigSegment) override;
    TBigSegmentState* getBigSegmentDataAtColumn(const CIVector2& column) override;
    // Takes columns, while voxelToBigSegment takes voxels: column 8 and voxel 1024 both lie at the
    // start of big segment 1.
    CIVector2 columnToBigSegment(const CIVector2& column) override;
    void listBigSegments(std::vector<CIVector2>& list) override;
    void createUpdateList(CVoxelCellSet* cells, const CIntBox& box, int value, int mode) override;
    qel_refptr<COzeOctreeTraverse> createMesh(const CIntBox& box, const std::vector<SOzeCreateInfo>& bindings,
                                              const SOzeCreateInfo& water, bool useFlags, bool waterOnly,
                                              bool immediate) override;
    // Meant to be called again while it answers true; steps and seconds are handed to the walker
    // for one slice.
    bool runBackgroundTraversal(int32_t steps, double seconds) override;
    bool isMesherIdle() override;
    void update(double dt) override;
    int64_t getBackgroundStepCount() override;
    bool isBackgroundTraversalBusy() override;
    CIntBox getBlockBox(const CIVector3& block) override;
    CIntBox getBigSegmentRangeBox(const SBigSegmentRange& range) override;
    // Going to a range and back can widen a box, as both ends round outward: x 1000 to 1025 comes
    // back from getBigSegmentRangeBox as 0 to 2048.
    SBigSegmentRange boxToBigSegmentRange(const CIntBox& box) override;
    CIVector2 positionToBigSegment(const CVector3& position) override;
    CIVector2 positionToSegmentIndex(const CVector3& position) override;
    CIVector2 voxelToBigSegment(const CIVector3& voxel) override;
    CIVector3 voxelToBlock(const CIVector3& voxel) override;
    // Worked out from the index alone, so it also answers for big segments that are not loaded or
    // lie off the grid.
    CIntBox getBigSegmentBox(const CIVector2& bigSegment) override;
    CBox getBigSegmentWorldBox(const CIVector2& bigSegment) override;
    CIVector3 positionToVoxel(const CVector3& position) override;
    // Gives the lower corner of the voxel, not its centre.
    CVector3 voxelToPosition(const CIVector3& voxel) override;
    CBox voxelToWorldBox(const CIVector3& voxel) override;
    CBox voxelBoxToWorldBox(const CIntBox& box) override;
    // The box asked for in the settings, not the root's box. That one is rounded out to whole big
    // segments: a loaded x range of -2048 to 2048 has a root range of -2048 to 3072.
    CIntBox getLoadedVoxelBox() override;
    void spreadFire(const CIntBox& box, std::vector<CVector4>* output, int capacity) override;

private:
    // Null marks a refused world, and the methods take their empty answers from that.
    qel_refptr<COzeRootNode> m_root;
    CVoxelWorldController* m_controller = nullptr;
    int32_t m_columnsPerBigSegment = 8;
    CIntBox m_loadedBox;
};
