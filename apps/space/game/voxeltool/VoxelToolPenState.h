// The pen state selector of a voxel tool: it steps the holder's public pen
// state property up and down, wrapping round at both ends, and can move a
// pen state to one the holder's building precision allows.
#pragma once

#include "property/IntInstanceProperty.h"

namespace QelGame {

class ReadForeignPropertyInt_VoxelTool : public ReadForeignPropertyInt {
public:
    // The holder's ability that limits the pen states, and the number of
    // pen states.
    static constexpr const char16_t* precisionAbility = u"gameabilities_Building_Precision";
    static constexpr int penStateCount = 9;

    explicit ReadForeignPropertyInt_VoxelTool(EntityClass* owner) : ReadForeignPropertyInt(owner) {}
    CQelString getClassName() override { return CQelString(u"ReadForeignPropertyInt_VoxelTool"); }

    // One up; at the maximum value back to the minimum.
    void increment(EntityInterface* entity) override;
    // One down; below the minimum to the maximum value - 1.
    void decrement(EntityInterface* entity) override;
    // Moves penState by step (modulo the pen state count, at most 1001
    // steps) until the foreign entity's building precision allows it:
    // level 0 state 2 only, 1 states 1 and 2, 2 and 3 every state, any
    // other level none. Nothing happens without a foreign entity.
    void adjustToPrecision(Entity* entity, int& penState, int step);
};

} // namespace QelGame
