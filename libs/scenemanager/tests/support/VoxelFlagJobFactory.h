// A voxel-job factory for tests that makes the flag passes with the job
// library's createFlagJob and leaves every other pass out; it notes the
// kinds it was asked for.
#pragma once

#include <vector>

#include "voxel/jobs/FlagJobs.h"
#include "voxel/storage/VoxelJobs.h"

namespace voxeltest {

class FlagJobFactory : public COzeVoxelJobFactory {
public:
    qel_refptr<COzeOctreeTraverse> create(const SVoxelJobRequest& request) override
    {
        kinds.push_back(request.kind);
        return createFlagJob(request);
    }

    std::vector<EVoxelJob> kinds;
};

} // namespace voxeltest
