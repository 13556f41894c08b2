// The description of one block type that the content fills and hands to
// the block item builder; the block module copies it (setFromDescription)
// and writes the fire and smelting values into the voxel world's record of
// its block type. 37 stands for no block type.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "item/DescriptionField.h"
#include "item/EntityDescription.h"
#include "text/QelString.h"
#include "voxeltool/OstrelToolInfo.h"

namespace QelGame {

class CVoxelBlockDescription : public CBaseEntityDescription {
public:
    CQelString getClassName() override { return CQelString(u"CVoxelBlockDescription"); }

    // The digging values per tool kind; a new record of its own at first.
    COstrelToolInfo* getToolInfo() { return m_toolInfo.get(); }
    const COstrelToolInfo* getToolInfo() const { return m_toolInfo.get(); }
    void setToolInfo(COstrelToolInfo* info) { m_toolInfo = info; }

private:
    qel_refptr<COstrelToolInfo> m_toolInfo{new COstrelToolInfo()};

    ORB_DESCRIPTION_FIELD(float, Health, 100.0f)
    // Kept for the accessors; nothing reads it.
    ORB_DESCRIPTION_FIELD(int32_t, BlockMode, 2)
    // Which of the four block registrations of the voxel world (0 .. 3).
    ORB_DESCRIPTION_FIELD(int32_t, RegisterMode, 1)
    // The physics material, "!" and a material type name ("!stone").
    ORB_DESCRIPTION_FIELD(CQelString, MaterialName, CQelString())
    ORB_DESCRIPTION_FIELD(bool, TotalFilled, true)
    ORB_DESCRIPTION_FIELD(bool, CanTakeLiquid, false)
    ORB_DESCRIPTION_FIELD(bool, BurnAble, false)
    ORB_DESCRIPTION_FIELD(bool, Renewable, false)
    ORB_DESCRIPTION_FIELD(bool, UserPlaceAble, true)
    // The block is placed whole (the pen state is not used nor shown).
    ORB_DESCRIPTION_FIELD(bool, NoPenShape, false)
    ORB_DESCRIPTION_FIELD(bool, Collision, true)
    ORB_DESCRIPTION_FIELD(bool, BlockSnow, true)
    // A collected voxel gives only the extra pick-ups, not itself.
    ORB_DESCRIPTION_FIELD(bool, DeleteOnPickUp, false)
    // Not 37: collecting also gives one block of this type.
    ORB_DESCRIPTION_FIELD(int32_t, PickUpBlockType, 37)
    ORB_DESCRIPTION_FIELD(float, ExperiencePoints, 0.0f)
    // The blast energy one voxel of the type takes from an explosion ray.
    ORB_DESCRIPTION_FIELD(float, ExplosionResistance, 4.0f)
    // The voxels of the type belong to placed objects.
    ORB_DESCRIPTION_FIELD(bool, ElectronicContact, false)
    // The fire values of the block-type record.
    ORB_DESCRIPTION_FIELD(int32_t, FireIncrease, 1)
    ORB_DESCRIPTION_FIELD(float, FireGrowChance, 0.5f)
    ORB_DESCRIPTION_FIELD(float, FireExtinguishChance, 0.0f)
    ORB_DESCRIPTION_FIELD(int32_t, FireSpread, 1)
    ORB_DESCRIPTION_FIELD(int32_t, HeatDecrease, 4)
    // The type a burning voxel turns into (37: none) and the chance per step.
    ORB_DESCRIPTION_FIELD(int32_t, SmeltingResult, 37)
    ORB_DESCRIPTION_FIELD(float, SmeltingChance, 0.25f)
};

} // namespace QelGame
