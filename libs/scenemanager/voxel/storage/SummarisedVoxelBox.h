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
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "math/Box.h"

class CSummarisedVoxelBox : public Array3DYContainer<TOstrelData> {
public:
    static constexpr int kCubeEdge = 8;

    CQelString getClassName() override { return CQelString(u"CSummarisedVoxelBox"); }

    // The cubes of edge 8 wholly inside box (world voxels) and inside the
    // array: which hold one value, and which. Replaces any summary before.
    void summariseCubes(const CIntBox& box);
    void dropSummary();
    bool hasSummary() const { return m_summaryData != nullptr; }

    // Whether the cube whose minimum corner is the world voxel corner is
    // summarised and holds one value (then *value). False for a cube the
    // summary does not cover, one of several values, or without a summary
    // of the cells as they lie now.
    bool uniformCube(const CIVector3& corner, TOstrelData* value) const;

private:
    // The summarised cubes, in units of cubes, and for each (x inner, then
    // y, then z) whether it is uniform and its value.
    CIntBox m_cubes;
    std::vector<uint8_t> m_uniform;
    std::vector<TOstrelData> m_values;
    // The array and origin the summary was made for.
    const TOstrelData* m_summaryData = nullptr;
    CIVector3 m_summaryOrigin;
};
