/*
 * Steps a pen state up and down with wrap-round through getValue and setValue, and walks a given
 * state round the penStateCount states until allowedAt accepts it for the holder's precision
 * level.
 */
#include "voxeltool/VoxelToolPenState.h"

#include <cstdint>

#include "core/Log.h"
#include "entity/Entity.h"

namespace QelGame {

namespace {

bool allowedAt(int level, int state)
{
    switch (level) {
    case 0: return state == 2;
    case 1: return state == 1 || state == 2;
    case 2:
    case 3: return state >= 0 && state < ReadForeignPropertyInt_VoxelTool::penStateCount;
    default: return false;
    }
}

} // namespace

void ReadForeignPropertyInt_VoxelTool::increment(EntityInterface* entity)
{
    int value = getValue(entity) + 1;
    if (value >= getMaxValue())
        value = getMinValue();
    setValue(entity, value);
}

void ReadForeignPropertyInt_VoxelTool::decrement(EntityInterface* entity)
{
    int value = getValue(entity) - 1;
    if (value < getMinValue())
        value = getMaxValue() - 1;
    setValue(entity, value);
}

void ReadForeignPropertyInt_VoxelTool::adjustToPrecision(Entity* entity, int& penState, int step)
{
    EntityInterface* foreign = foreignOf(entity);
    if (!foreign)
        return;
    const int level = foreign->getAbilityAsInt(CQelString(precisionAbility));
    if (level == 3)
        qelLogLine("Implement FreeFormEditor");
    int state = penState;
    // At level 0 with step 1, state 7 goes 8, 0, 1 and stops at 2. The bound ends the walk where
    // no state can fit, as with an unlisted level.
    for (int i = 0; i < 1001 && !allowedAt(level, state); ++i) {
        state = int((int64_t(state) + step) % penStateCount);
        // The remainder keeps the sign of its left side: 0 with step -1 gives -1, which becomes 8.
        if (state < 0)
            state += penStateCount;
    }
    penState = state;
}

} // namespace QelGame
