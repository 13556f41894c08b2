// The records of an effect: a one-shot happening at a place (the hit of a
// shot, a footstep, a placed block) that a sender describes and the effect
// manager hands to the receiver registered for the effect's name. Records
// are plain values filled for one send; the virtual destructor lets the
// manager test the kind of a record.
//
// As the senders fill a ray record: Start and StartVector are the ray that
// produced the effect, WeaponOrigin and WeaponOriginVector the point and
// direction from which the effect visibly leaves, Target the point of the
// effect, TargetVector the surface normal there (the ray direction when
// nothing was hit), EVDistance the distance along the ray (missDistance when
// nothing was hit), EVRadius its radius and TargetEntity the entity hit.
#pragma once

#include <cstdint>

#include "math/Vector.h"
#include "voxel/types/MaterialTypes.h"

namespace QelGame {

class Entity;

struct SEffectEvent {
    virtual ~SEffectEvent() = default;

    // -1 when the effect name has no id.
    int32_t effectId = 0;
    // Selects among the handlers of the effect; 0 is "DEFAULT".
    int32_t targetId = 0;
    int32_t materialId = 0;
    float param1 = 0;
    float param2 = 0;
    float param3 = 0;
    float param4 = 0;
    Entity* sourceEntity = nullptr;
};

struct SOncePoint : SEffectEvent {
    CVector3 target{0, 0, 0};
    CVector3 targetVector{0, 1, 0};
    float evRadius = 1;
};

struct SOnceRay : SOncePoint {
    static constexpr float missDistance = 10000000000.0f;

    CVector3 weaponOrigin{0, 0, 0};
    CVector3 weaponOriginVector{0, 0, 1};
    CVector3 start{0, 0, 0};
    CVector3 startVector{0, 0, 1};
    float evDistance = 0;
    Entity* targetEntity = nullptr;
};

} // namespace QelGame
