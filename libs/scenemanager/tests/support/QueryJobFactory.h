// A voxel-job factory for query tests: it notes every request and makes the
// visitor of the voxel-job library only for the kinds the test lists (none
// by default), so no recalculation touches the cells and flags a test puts.
//
//   voxeltest::VoxelStorageFixture<scenetest::QueryJobFactory> ...
//   factory.made = {EVoxelJob::Water};
#pragma once

#include <set>
#include <vector>

#include "core/RefPtr.h"
#include "voxel/jobs/VoxelJobFactory.h"
#include "voxel/storage/VoxelJobs.h"

namespace scenetest {

class QueryJobFactory : public COzeVoxelJobFactory {
public:
    qel_refptr<COzeOctreeTraverse> create(const SVoxelJobRequest& request) override
    {
        requests.push_back(request);
        if (!made.count(request.kind))
            return nullptr;
        return CVoxelJobFactory::instance().create(request);
    }
    std::vector<SVoxelJobRequest> requests;
    std::set<EVoxelJob> made;
};

} // namespace scenetest
