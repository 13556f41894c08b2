// The module that gives an entity a voxel mesh of its own. The game entity
// class files it into its voxel mesh slot.
#pragma once

#include "math/Box.h"
#include "modul/EntityModulContainer.h"

namespace QelGame {

class VoxelMeshModul : public EntityModulContainer {
public:
    explicit VoxelMeshModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"VoxelMeshModul"); }
    // The lowest and highest voxel of the entity's block; the block's
    // placement comes with the voxel mesh objects (empty at the origin).
    virtual CIntBox getVoxelBox(Entity* /*entity*/) { return CIntBox(); }
    // The server asks the object at its electronic node for its state (the
    // electronics come with the voxel mesh objects).
    virtual void updateElectronic_State(Entity* /*entity*/) {}
};

} // namespace QelGame
