// The material selector: the material variants of the block type that the
// current tool places, in an inventory box, with the entity's choice
// selected. The block's own material comes first, then its alternatives in
// their list order; the box index is the choice. Without a block (type -1),
// without block information or without alternatives the box is hidden.
#pragma once

#include "hudbridge/BaseHUDBridge.h"

class COstrelController;

namespace QelGame {

class MaterialSelectorHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"MaterialSelectorHUDBridge"); }
    void setupWidget() override;
    // Rebuilds when the block type changed; the box keeps the shown state
    // the rebuild gave it.
    void refresh(double dt) override;
    // A click on a cell chooses that material for the entity.
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;

    int getBlockType() const { return m_blockType; }
    void rebuildMaterials();

private:
    // The voxel world controller of the entity's server; null without one.
    COstrelController* controller();
    void addMaterialElement(COstrelController* voxels, int material);

    int m_blockType = -1;
};

} // namespace QelGame
