// Refreshing the surface cells of one column record from the octree, and
// what the world controller does around writing a big segment.
#pragma once

#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/far/FarData.h"
#include "voxel/storage/VoxelWorldSeams.h"

class COzeRootNode;
class CVoxelStorage;

// Walks a column block top down (children in reverse order, so the upper
// half of a node comes first) and records per voxel column the highest
// solid voxel (type neither 0 nor 7: topHeight and the surface info) and the
// highest water (waterHeight); a column is left as soon as both are known.
class COzeUpdateFarData : public COzeOctreeTraverse {
public:
    COzeUpdateFarData(const CIntBox& box, CVoxelColumnRecord* record, TGenerationInfo* cells,
                      CVoxelWorldController* controller);

    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }
    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;

    int m_minimum = 16384;
    int m_maximum = 0;
    qel_refptr<COzeFarDataScanner> m_scanner;

private:
    TGenerationInfo& cell(int x, int z) { return m_cells[size_t(x) * 128 + size_t(z)]; }
    void touch(int x, int z);
    void recordTop(int x, int z, int y, const TOstrelData& value);

    CIntBox m_box;
    CVoxelColumnRecord* m_record;
    TGenerationInfo* m_cells;
    CVoxelWorldController* m_controller;
    std::vector<bool> m_touched;
};

// Refreshes the column record of column (cx, cz) (128-voxel units): nothing
// when the record is missing or busy, or one of its height segments is not
// idle;
// otherwise the cells are unpacked, every overlapping big segment is walked,
// the four height-range fields are written, the cells packed again (state
// 3) and the changed flag cleared. True when refreshed.
bool updateFarData(COzeRootNode* root, const CIVector2& column);

// What the world controller does around writing a big segment: refreshes
// every changed column of it that was not read from a file (one that was
// keeps its stored surface records, the input of its blocks' generation),
// calls write (the segment file), and then,
// when far data is wanted, the stored form changes (storedFormChanges) and
// the far data is loaded, runs the map job,
// the mesh-texture job and saves the far data, in this order. Answers the
// write's result, or the far-data save's when the write succeeded.
template <class Write>
int writeBigSegmentWithFarView(CVoxelStorage* storage, COzeRootNode* root, const CIVector2& bigSegment,
                               bool farWanted, Write write);
void refreshChangedColumns(CVoxelStorage* storage, const CIVector2& bigSegment);
// Whether the big segment's stored form changes when it is written: a block
// of it was edited since it was read, or one has no stored form (a block of
// a new world). The far data of one that does not is derived from its
// stored form and stays as it is on disk.
bool storedFormChanges(CVoxelStorage* storage, const CIVector2& bigSegment);
int rebuildAndSaveFarData(COzeFarData* far);
// rebuildAndSaveFarData of the big segment's far data.
int rebuildAndSaveFarData(COzeRootNode* root, const CIVector2& bigSegment);

template <class Write>
int writeBigSegmentWithFarView(CVoxelStorage* storage, COzeRootNode* root, const CIVector2& bigSegment,
                               bool farWanted, Write write)
{
    refreshChangedColumns(storage, bigSegment);
    const int written = write();
    if (written != 0 || !farWanted || !storedFormChanges(storage, bigSegment))
        return written;
    return rebuildAndSaveFarData(root, bigSegment);
}
