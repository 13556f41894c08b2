// SBoneBlock: the pose of one skinned mesh instance as the shaders receive it:
// a bone count and, per bone, a position and a rotation quaternion (x, y, z
// vector part, w scalar). The skeletal animation fills it before the instance
// is drawn; the composed skinning property, the CPU vertex filters and the
// animation's joint blocks all read this one record.
//
// CBonePose carries a block as the paint data of a skinned instance: the
// skinned shaders (forward and deferred) find the pose of the instance they
// draw through it (poseOfPaintState, shader/forward/SkinnedShaders.h).
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "math/Vector.h"

struct SBoneBlock {
    static constexpr int32_t kMaxBones = 60;

    int32_t boneCount = 0;
    CVector3 positions[kMaxBones];
    CVector4 rotations[kMaxBones];

    // The bones that may be read: the count clamped to 0..kMaxBones (a
    // negative count gives none, a larger one the first kMaxBones).
    int32_t usableBoneCount() const
    {
        if (boneCount <= 0)
            return 0;
        return boneCount < kMaxBones ? boneCount : kMaxBones;
    }
};

// The per-instance object of a skinned model instance: its bone pose.
class CBonePose : public ReferenceQelOB {
public:
    SBoneBlock bones;
};
