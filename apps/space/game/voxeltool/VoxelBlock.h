// The module that makes an entity class a placeable voxel block. The game
// entity class files it into its voxel block slot.
#pragma once

#include "modul/EntityModulContainer.h"

namespace QelGame {

class VoxelBlock : public EntityModulContainer {
public:
    // The block type that stands for no block.
    static constexpr int defaultBlockType = 37;

    explicit VoxelBlock(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"VoxelBlock"); }

    // The voxel block type the item places.
    virtual int getBlockType() const { return m_blockType; }
    void setBlockType(int type) { m_blockType = type; }

private:
    int m_blockType = defaultBlockType;
};

} // namespace QelGame
