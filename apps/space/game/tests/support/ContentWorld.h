// A server with content over voxels: the game's server built with its
// classes (as the game's factory builds it, over the mounted game folder)
// on the voxel mesh world (VoxelMeshWorld.h: voxels in memory over a world
// controller's tables, whose registrations the block tables record), the
// voxel tool rig (VoxelToolRig.h) for digging with the real tool, the
// primary and shape slot groups 0 and 1, and the world's material ids
// loaded for a new world. The content tests register blocks, materials and
// objects on it.
//
//   struct MyTest : gametest::ContentWorld {};
//   content()->registerBlock(2, 0, u"Stone", 0, createBlockStone(), true, u"");
#pragma once

#include "server/Server.h"
#include "support/ItemClassWorld.h"
#include "support/VoxelMeshWorld.h"
#include "support/VoxelToolRig.h"

namespace gametest {

struct ContentWorld : ItemGameFolder, VoxelMeshWorld, VoxelToolRig {
    ContentWorld() : VoxelMeshWorld(QelGame::Server::Content::classes) {}
    void SetUp() override
    {
        VoxelMeshWorld::SetUp();
        setUpTool(*this, player.get());
        gameServer()->setItemSlotIndices(0, 1);
        gameServer()->loadMaterialIDs(CQelString());
    }
    QelGame::Server* content() const { return gameServer(); }
    using VoxelToolRig::messages;
};

} // namespace gametest
