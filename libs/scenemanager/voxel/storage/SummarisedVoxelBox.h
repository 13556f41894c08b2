// A box of cells that may know which of its leaf cubes hold a single value.
//
// Whoever fills the cells (a block generation job, on its worker, while the
// box is the job's) summarises the cubes of edge 8 of one box, aligned to the
// world's multiples of 8, once the cells are final; a write of the box into
// the storage then gives a single leaf of such a cube its value as it is
// instead of making it a full leaf, writing the 512 cells and finding it
// uniform again (the main thread reads one record per cube in place of the
// cells). The summary holds only while the cells are as they were: anyone
// who changes cells of the box afterwards drops it first, and a summary of
// another origin or another array is never answered.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "math/Box.h"
#include "text/QelString.h"

// Which cubes of edge 8 of a box of world voxels hold one value: made once,
// never changed, shared by whoever reads it.
struct SCubeSummary {
    // Whether the cube whose minimum corner is the world voxel corner is
    // summarised and holds one value (then *value).
    bool uniformCube(const CIVector3& corner, TOstrelData* value) const;

    // The summarised cubes, in units of cubes, and for each (x inner, then
    // y, then z) whether it is uniform and its value.
    CIntBox cubes;
    std::vector<uint8_t> uniform;
    std::vector<TOstrelData> values;
    // The box's origin when the summary was made.
    CIVector3 origin;
};

class CSummarisedVoxelBox;

// Makes a box's summary from the columns of cells of the box, met once each
// in the order z outer, x inner (a sweep that visits the cells anyway, while
// they are at hand).
class CCubeSummaryBuilder {
public:
    // The cubes of edge 8 wholly inside box (world voxels) and inside the
    // array of target, which keeps no summary from now on.
    CCubeSummaryBuilder(CSummarisedVoxelBox* target, const CIntBox& box);
    // The final cells of column (x, z) of the box; cells[y] is world voxel
    // y.
    void column(int x, int z, const TOstrelData* cells)
    {
        if (m_summary && x >= m_voxels.m_min.x && x < m_voxels.m_max.x && z >= m_voxels.m_min.z &&
            z < m_voxels.m_max.z)
            addColumn(x, z, cells);
    }
    // Gives the target the summary.
    void finish();

private:
    void addColumn(int x, int z, const TOstrelData* cells);

    CSummarisedVoxelBox* m_target;
    std::shared_ptr<SCubeSummary> m_summary;
    CIntBox m_voxels; // the summarised cubes in voxels
};

class CSummarisedVoxelBox : public Array3DYContainer<TOstrelData> {
public:
    static constexpr int kCubeEdge = 8;

    CQelString getClassName() override { return CQelString(u"CSummarisedVoxelBox"); }

    void dropSummary();
    // The summary of the cells as they lie now: null without one, or when
    // the box moved or its array was made again since. A reader that keeps
    // it (a write that runs in slices) keeps what it was given.
    std::shared_ptr<const SCubeSummary> summary() const;

private:
    friend class CCubeSummaryBuilder;

    std::shared_ptr<const SCubeSummary> m_summary;
    // The array the summary was made for.
    const TOstrelData* m_summaryData = nullptr;
};
