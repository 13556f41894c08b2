// CBitOctree: marks of voxel positions in a box-shaped region, kept in a
// pyramid of bit grids. Level 0 has one bit per voxel; each level above has
// one bit per 2 x 2 x 2 cells of the level below, so a walker skips every
// region whose bit is clear. expand() widens the marking by one voxel in
// every direction.
//
// Levels: levelCount = the largest of floor(log2) of the three extents, plus
// 1; topLevelCount = the smallest of them, plus 1; levels 0 .. topLevelCount
// - 1 are the ones a walker tests. Level i has the extents of level 0
// divided by 2^i rounded up (at least 1), so every voxel has a cell on every
// level.
//
// Marking a voxel sets its cell's bit on each level from 0 upwards and stops
// at the first level whose bit was set already. collect() lists the marked
// voxels under a cell (it clears the bits of levels above 0 that it passes);
// expand() collects from every cell of the top tested level and marks the
// 3 x 3 x 3 neighbourhood of each collected voxel. Neighbours outside the
// region are skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/BitArray3D.h"
#include "containers/SegmentArray.h"
#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CBitOctree : public ReferenceQelOB {
public:
    // Extents below 1 count as 1.
    CBitOctree(int32_t sizeX, int32_t sizeY, int32_t sizeZ);
    ~CBitOctree() override;
    CQelString getClassName() override { return CQelString(u"CBitOctree"); }

    int32_t getSizeX() const { return m_sizeX; }
    int32_t getSizeY() const { return m_sizeY; }
    int32_t getSizeZ() const { return m_sizeZ; }
    int32_t getLevelCount() const { return m_levelCount; }
    int32_t getTopLevelCount() const { return m_topLevelCount; }
    const Array3DYBin& getLevel(int level) const { return m_levels[size_t(level)]; }

    // Marks a voxel of the region (positions outside are ignored).
    void mark(const CIVector3& voxel);
    // The level-0 mark of a voxel (false outside the region).
    bool isMarked(const CIVector3& voxel) const;
    // The number of marked voxels (level-0 bits set).
    int64_t countMarked() const;

    // Appends the marked voxels under the cell of the level to the collected
    // list; cells outside the level are ignored.
    void collect(const CIVector3& cell, int level);
    void expand();

    int getCollectedCount() const { return m_leafCount; }
    const CIVector3& getCollected(int index) const { return m_leaves[index]; }
    // The room of the collected list (grows by 1024, trimmed to 16384 by
    // expand()).
    int getCollectedRoom() const { return m_leaves.getSize(); }

private:
    bool inLevel(int level, int32_t x, int32_t y, int32_t z) const;
    void markUpwards(int32_t x, int32_t y, int32_t z);

    int32_t m_sizeX;
    int32_t m_sizeY;
    int32_t m_sizeZ;
    int32_t m_levelCount = 0;
    int32_t m_topLevelCount = 0;
    std::vector<Array3DYBin> m_levels;
    Defrag_SegmentArray<CIVector3, 13, 15> m_leaves;
    int m_leafCount = 0;
};
