// The module that gives an entity a voxel mesh of its own. The game entity
// class files it into its voxel mesh slot.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class VoxelMeshModul : public EntityModulContainer {
public:
    explicit VoxelMeshModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"VoxelMeshModul"); }
};

} // namespace QelGame
