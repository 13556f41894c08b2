// The module that makes an entity class a placeable voxel block. The game
// entity class files it into its voxel block slot.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class VoxelBlock : public EntityModulContainer {
public:
    explicit VoxelBlock(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"VoxelBlock"); }
};

} // namespace QelGame
