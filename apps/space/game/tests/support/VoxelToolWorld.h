// The voxel tool over the voxel mesh world (VoxelMeshWorld.h): the rig of
// VoxelToolRig.h, its messages reaching `player`.
//
//   struct MyTest : gametest::VoxelToolWorld {};
#pragma once

#include "support/VoxelMeshWorld.h"
#include "support/VoxelToolRig.h"

namespace gametest {

struct VoxelToolWorld : VoxelMeshWorld, VoxelToolRig {
    void SetUp() override
    {
        VoxelMeshWorld::SetUp();
        setUpTool(*this, player.get());
    }
    using VoxelToolRig::messages;
};

} // namespace gametest
