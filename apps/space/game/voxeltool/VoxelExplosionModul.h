// Blows voxels out of the world around a point and hurts the entities
// around it (the explosive shots' blast). Without any source it blasts with
// radius 1 and power 4 at the entity's origin and hurts nobody.
//
// An explosion, in this order: the position (in the entity's local frame
// when it has a world object, else in world coordinates); the voxel blast of
// the game server unless the radius is 0; the radius damage of the
// attacker's game rules (damage type 6, the attacker as the cause; a damage
// of 0 hurts nobody); then, when asked, the exploding entity leaves the
// world.
#pragma once

#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "voxeltool/ToolSources.h"

namespace QelGame {

class VoxelExplosionModul : public EntityModulContainer {
public:
    static constexpr int damageType = 6;

    explicit VoxelExplosionModul(EntityClass* owner) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"VoxelExplosionModul"); }

    virtual void explosion(EntityInterface* entity);

    // Reach of the voxel blast in world units; 0 switches it off.
    ORB_TOOL_SOURCE(float, Radius, 1.0f)
    // Power of each blast ray.
    ORB_TOOL_SOURCE(float, Power, 4.0f)
    ORB_TOOL_SOURCE(CVector3, Position, CVector3(0, 0, 0))
    // Who causes the damage; the exploding entity when none is given.
    ORB_TOOL_SOURCE(Entity*, Attacker, nullptr)
    ORB_TOOL_SOURCE(bool, RemoveEntity, false)
    ORB_TOOL_SOURCE(float, DamageRadius, 0.0f)
    ORB_TOOL_SOURCE(float, Damage, 0.0f)
};

} // namespace QelGame
