// The voxel-job factory: makes the passes the root's box operations ask for
// (VoxelJobs.h) from the visitors of this area. Installed once, when the
// world controller makes its storage (installVoxelJobFactory).
#pragma once

#include "voxel/storage/VoxelJobs.h"

class CVoxelJobFactory : public COzeVoxelJobFactory {
public:
    // The program's one factory.
    static CVoxelJobFactory& instance();

    qel_refptr<COzeOctreeTraverse> create(const SVoxelJobRequest& request) override;
    // The meshing subclass of the shared mesher (voxel/mesh/VoxelMesher.h).
    qel_refptr<COzeCreateVoxelArray> createMesher(bool immediate) override;
};

// Installs the factory with COzeRootNode::setJobFactory.
void installVoxelJobFactory();
