// COzeUpdateList: the update list that box operations hand to their
// visitors. A stack of bit grids over one box of the world: level L holds one
// bit per cube of edge 2^L (cubes counted from the list's origin), so a walk
// can ask whether anything of a node was marked before it enters the node.
//
// Cells are marked from the finest level up; the climb stops at the first
// level whose bit was set already, so every voxel is counted once. Pending
// cells (addPending) are merged by flushPending, each marking its 3 x 3 x 3
// neighbourhood. Positions outside the box are ignored.
//
//   qel_refptr<COzeUpdateList> list(new COzeUpdateList(box));
//   list->addPending(position);
//   storage->recalcBox(box, true, true, list.get()); // flushes, then filters
//
// Main thread only, like the visitors that read it.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/BitArray3D.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/storage/VoxelJobs.h"

class COzeUpdateList : public CVoxelUpdateList {
public:
    // The largest box a list covers (cells of level 0).
    static constexpr int64_t kMaxCells = 178257920;
    // Pending cells kept allocated after a flush.
    static constexpr size_t kPendingKept = 16384;

    // A box without volume or above kMaxCells gives a list without levels
    // (one log line for the latter): nothing is wanted, nothing is marked.
    explicit COzeUpdateList(const CIntBox& box);

    void flushPending() override;
    // Levels the list cannot tell (at or above getLevelCount()) are wanted;
    // below, the node is wanted when a bit of the cells it covers is set.
    bool wants(const CIntBox& node, int level) const override;

    void addPending(const CIVector3& position) { m_pending.push_back(position); }
    // Marks the voxel on every level; true when it was not marked before
    // (it is then counted and listed).
    bool mark(const CIVector3& position);
    // Marks every voxel of the box that lies in the list's box.
    void markBox(const CIntBox& box);
    bool isMarked(const CIVector3& position) const;

    const CIntBox& getBox() const { return m_box; }
    // One more than the base-2 logarithm of the smallest edge of the box.
    int getLevelCount() const { return int(m_levels.size()); }
    const Array3DYBin& getLevel(int level) const { return m_levels[size_t(level)]; }
    int64_t getCount() const { return m_count; }
    const std::vector<CIVector3>& getCollected() const { return m_collected; }
    size_t getPendingCount() const { return m_pending.size(); }

private:
    bool cellOf(const CIVector3& position, int level, CIVector3* cell) const;

    CIntBox m_box;
    std::vector<Array3DYBin> m_levels;
    int64_t m_count = 0;
    std::vector<CIVector3> m_collected;
    std::vector<CIVector3> m_pending;
};
