// Which voxels the cell-update pass looks at again after the fast update
// rule of the general block types changed one: scheduleNeighbours after any
// change, scheduleFlowNeighbours when the rule also chose a flow direction.
// Both read only the pass's window of the voxel array and write only
// through scheduleUpdate.
#pragma once

#include <cstdint>

#include "math/Vector.h"

class CVoxelBlockTypeTable;

// The cell-update pass as these operations see it: the voxel in work, a
// window of the voxel array (three words per cell, the block type in the low
// 16 bits of the first word) and the block-type table.
class CVoxelCellUpdatePass {
public:
    virtual ~CVoxelCellUpdatePass() = default;
    virtual void scheduleUpdate(const CIVector3& position) = 0;

    CIVector3 m_position;
    // Window: the cell at world position p is at words + 3 * ((p.x - origin.x)
    // * stride.x + (p.y - origin.y) * stride.y + (p.z - origin.z) * stride.z)
    // for p inside [origin, origin + size).
    const uint32_t* m_words = nullptr;
    CIVector3 m_windowOrigin;
    CIVector3 m_windowSize;
    CIVector3 m_stride;
    const CVoxelBlockTypeTable* m_blockTypes = nullptr;

    // The block type at p; false outside the window.
    bool typeAt(const CIVector3& p, uint32_t* type) const;
    // Type 0, or a type whose record has the open flag; unknown types and
    // cells outside the window are not open.
    bool isOpen(const CIVector3& p) const;
};

// Every open voxel of the 3 x 3 x 3 neighbourhood (the voxel itself
// included), x outermost, then y, then z.
void scheduleNeighbours(CVoxelCellUpdatePass& pass);

// Flow codes 0 to 7 are the eight horizontal directions from +x turning
// toward +z; 8 spreads; any other code stands for no offset.
void scheduleFlowNeighbours(CVoxelCellUpdatePass& pass, int code);
