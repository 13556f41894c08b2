// The event of the voxel explosion module: explode now.
#pragma once

#include "event/EventCompanions.h"
#include "voxeltool/VoxelExplosionModul.h"

namespace QelGame {

class Event_VoxelExplosionModul_explosion
    : public ModulEvent<Event_VoxelExplosionModul_explosion, 12430, VoxelExplosionModul> {
public:
    void call(VoxelExplosionModul& m, EntityInterface* entity, Entity* /*sender*/) { m.explosion(entity); }
};
using Event_VoxelExplosionModul_explosionCreator = EventCreatorOf<Event_VoxelExplosionModul_explosion>;

} // namespace QelGame
