// The vertex filters of the software-skinned forward shaders: one vertex in,
// one vertex out, posed by the bones of a bone block (shader/BoneBlock.h).
//
// Input vertices (floats):
//   one bone, 36 bytes:  position 0 (3), normal 12 (3), u v bone 24 (3)
//   weighted, 52 bytes:  as above, then 36: weight 1, bone 1, weight 2, bone 2
// Output vertices, 32 bytes: position 0 (3), normal 12 (3), u v 24 (2).
//
// A bone coordinate is truncated toward zero. Influence 0 takes the bone of
// the unit-0 coordinate and the weight 1 - w1 - w2; influences 1 and 2 take
// the bones the polygon painter writes beside their weights, so the
// processor poses a vertex as the GPU skinning does.
//
// A vertex is passed through unchanged (position, normal, u, v) when there
// is no pose, when a bone it uses lies outside the pose's usable bones, or
// when a bone coordinate or weight is not finite: nothing is ever read
// outside the pose. The weighted normal is normalised unless it is shorter
// than 0.00001. Nothing allocates; vertices need no alignment.
#pragma once

#include <cstdint>

struct SBoneBlock;

namespace forwardskin {

constexpr int kOneBoneInputSize = 36;
constexpr int kWeightedInputSize = 52;
constexpr int kOutputSize = 32;

void filterOneBone(const SBoneBlock* pose, const void* input, void* output);
// weights: 2 or 3 influences (values outside count as 3).
void filterWeighted(const SBoneBlock* pose, int weights, const void* input, void* output);

} // namespace forwardskin
