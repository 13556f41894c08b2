// Helpers for tests over the world controller's column records: reach the
// record of a column and set the build state of segments, the way the
// working set leaves them.
#pragma once

#include <vector>

#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/SegmentData.h"

namespace scenetest {

inline COstrelSegmentData128* columnRecord(CVoxelStorage* storage, const CIVector2& column)
{
    return static_cast<COstrelSegmentData128*>(storage->getSegmentData(column));
}

inline COstrelHeightSegment* heightSegment(CVoxelStorage* storage, const CIVector3& block)
{
    return static_cast<COstrelHeightSegment*>(storage->getHeightSegment(block));
}

// Every height segment of the big segment's columns in the state (0: built
// and meshed).
inline void setBigSegmentState(CVoxelStorage* storage, const CIVector2& bigSegment, int state = 0)
{
    std::vector<CIVector2> columns;
    storage->listColumns(bigSegment, columns);
    for (const CIVector2& c : columns)
        if (COstrelSegmentData128* record = columnRecord(storage, c))
            for (int i = 0; i < COstrelSegmentData128::kSegmentCount; ++i)
                record->getSegment(i)->setState(state);
}

} // namespace scenetest
