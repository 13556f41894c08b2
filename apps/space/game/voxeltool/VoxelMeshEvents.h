// The events of the voxel mesh module.
#pragma once

#include "event/EventCompanions.h"
#include "voxeltool/VoxelMeshModul.h"

namespace QelGame {

class Event_VoxelMeshModul_updateElectronic_Switch
    : public ModulEvent<Event_VoxelMeshModul_updateElectronic_Switch, 13205, VoxelMeshModul> {
public:
    void call(VoxelMeshModul& m, EntityInterface* entity, Entity* /*sender*/) { m.updateElectronic_Switch(entity); }
};
using Event_VoxelMeshModul_updateElectronic_SwitchCreator = EventCreatorOf<Event_VoxelMeshModul_updateElectronic_Switch>;

} // namespace QelGame
