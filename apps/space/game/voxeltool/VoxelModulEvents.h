// The events of the voxel tool.
#pragma once

#include "event/EventCompanions.h"
#include "voxeltool/VoxelModul.h"

namespace QelGame {

// Lets the tool's paint box go (the content fires it when the item leaves
// the used state).
class Event_VoxelModul_disablePaintBox : public ModulEvent<Event_VoxelModul_disablePaintBox, 542, VoxelModul> {
public:
    void call(VoxelModul& m, EntityInterface* entity, Entity* /*sender*/) { m.disablePaintBox(entity); }
};
using Event_VoxelModul_disablePaintBoxCreator = EventCreatorOf<Event_VoxelModul_disablePaintBox>;

} // namespace QelGame
