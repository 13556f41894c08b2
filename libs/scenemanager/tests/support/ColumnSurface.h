// Shapes the terrain surface of column records the way the world generation
// leaves it: the surface height of every voxel column in the record's packed
// generation grid, and the record's lowest and highest surface.
//
//   scenetest::setColumnSurface(storage, {0, 0}, [](int x, int z) { return 400 + x / 8; });
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "voxel/storage/VoxelStorage.h"
#include "voxel/storage/VoxelWorldSeams.h"

namespace scenetest {

// height(x, z) takes world voxel coordinates. False when the column has no
// record (its big segment is not loaded).
inline bool setColumnSurface(CVoxelStorage* storage, const CIVector2& column,
                             const std::function<int(int x, int z)>& height)
{
    CVoxelColumnRecord* record = storage->getSegmentData(column);
    if (!record)
        return false;
    ZipArray2D<TGenerationInfo>& grid = record->m_cells;
    constexpr int kEdge = CVoxelColumnRecord::kCellEdge;
    if (grid.width() != kEdge || grid.height() != kEdge)
        grid.setSize(kEdge, kEdge);
    grid.beginWrite();
    int lo = 1 << 30, hi = -1;
    for (int x = 0; x < kEdge; ++x)
        for (int z = 0; z < kEdge; ++z) {
            const int h = height(column.x * kEdge + x, column.y * kEdge + z);
            grid.get(x, z).setSurfaceHeight(uint32_t(h));
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    grid.compress();
    record->m_heightMin = lo;
    record->m_heightMax = hi;
    return true;
}

// Every column of the big segment.
inline void setBigSegmentSurface(CVoxelStorage* storage, const CIVector2& bigSegment,
                                 const std::function<int(int x, int z)>& height)
{
    std::vector<CIVector2> columns;
    storage->listColumns(bigSegment, columns);
    for (const CIVector2& c : columns)
        setColumnSurface(storage, c, height);
}

// Every column of the big segment flat at one height (one packed grid shared
// by all).
inline void setFlatBigSegmentSurface(CVoxelStorage* storage, const CIVector2& bigSegment, int height)
{
    constexpr int kEdge = CVoxelColumnRecord::kCellEdge;
    ZipArray2D<TGenerationInfo> flat;
    flat.setSize(kEdge, kEdge);
    for (int x = 0; x < kEdge; ++x)
        for (int z = 0; z < kEdge; ++z)
            flat.get(x, z).setSurfaceHeight(uint32_t(height));
    flat.compress();
    const Array<unsigned char>& bytes = flat.getCompressedBytes();
    std::vector<CIVector2> columns;
    storage->listColumns(bigSegment, columns);
    for (const CIVector2& c : columns)
        if (CVoxelColumnRecord* record = storage->getSegmentData(c)) {
            record->m_cells.takeCompressed(kEdge, kEdge, bytes.getData(), size_t(bytes.size()));
            record->m_heightMin = height;
            record->m_heightMax = height;
        }
}

} // namespace scenetest
