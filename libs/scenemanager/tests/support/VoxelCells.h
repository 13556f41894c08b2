// A voxel array over a box filled by a function of the position, for writing
// test worlds into a storage.
//
//   auto k = voxeltest::cellsOf(box, [](const CIVector3& p) { return p.y < 4 ? TOstrelData(2, 0, 0) : TOstrelData(); });
#pragma once

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "math/Box.h"

namespace voxeltest {

template <class F>
qel_refptr<Array3DYContainer<TOstrelData>> cellsOf(const CIntBox& box, F f)
{
    qel_refptr<Array3DYContainer<TOstrelData>> k(new Array3DYContainer<TOstrelData>);
    k->m_origin = box.m_min;
    k->m_array.setSize(box.size());
    for (int z = box.m_min.z; z < box.m_max.z; ++z)
        for (int x = box.m_min.x; x < box.m_max.x; ++x)
            for (int y = box.m_min.y; y < box.m_max.y; ++y)
                k->setData(CIVector3(x, y, z), f(CIVector3(x, y, z)));
    return k;
}

} // namespace voxeltest
