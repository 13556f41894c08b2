// The walk over a marked box of the voxel world in blocks, shared by the
// voxel memory commands and the pattern run: blocks of the given size from
// the box's minimum, z outer, then x, then y, the last block of each axis
// cut at the box's maximum, and an empty array of a block's size.
#pragma once

#include <algorithm>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "math/Box.h"

namespace QelGame {

template <class Visit>
void forEachBlock(const CIntBox& box, const CIVector3& blockSize, Visit&& visit)
{
    for (int64_t z = box.m_min.z; z < box.m_max.z; z += blockSize.z)
        for (int64_t x = box.m_min.x; x < box.m_max.x; x += blockSize.x)
            for (int64_t y = box.m_min.y; y < box.m_max.y; y += blockSize.y)
                visit(CIntBox(int32_t(x), int32_t(y), int32_t(z),
                              int32_t(std::min<int64_t>(x + blockSize.x, box.m_max.x)),
                              int32_t(std::min<int64_t>(y + blockSize.y, box.m_max.y)),
                              int32_t(std::min<int64_t>(z + blockSize.z, box.m_max.z))));
}

// Cells of the block (all empty), with the block's minimum as origin.
inline qel_refptr<Array3DYContainer<TOstrelData>> blockArray(const CIntBox& block)
{
    qel_refptr<Array3DYContainer<TOstrelData>> cells(new Array3DYContainer<TOstrelData>());
    cells->m_origin = block.m_min;
    cells->m_array.setSize(block.size());
    return cells;
}

} // namespace QelGame
