// Down-scaling and tap blurs: ScalDown copies its source into a (smaller)
// target; Weight5 and Weight9 write a weighted sum of 5 or 9 taps, each with
// its own offset and weight and each read clamped into AccessRect; the Max
// variants keep, per channel, the larger of that sum and the unweighted
// centre tap (tap 2 or 4, whatever its offset), so a glare never darkens a
// pixel below its own value. Weight9MaxSum is Weight9Max weighted and added
// to another image of the same size read at the fragment's texel:
// max(sum, centre) * Weights.x + AddedTexture * Weights.y.
#pragma once

#include "shader/post/PostProgram.h"

extern const SPostMaterialDesc ScalDownMaterialDesc;
extern const SPostMaterialDesc Weight5MaterialDesc;
extern const SPostMaterialDesc Weight9MaterialDesc;
extern const SPostMaterialDesc Weight5MaxMaterialDesc;
extern const SPostMaterialDesc Weight9MaxMaterialDesc;
extern const SPostMaterialDesc Weight9MaxSumMaterialDesc;
extern const SPostProgramDesc ScalDownDesc;
extern const SPostProgramDesc Weight5Desc;
extern const SPostProgramDesc Weight9Desc;
extern const SPostProgramDesc Weight5MaxDesc;
extern const SPostProgramDesc Weight9MaxDesc;
extern const SPostProgramDesc Weight9MaxSumDesc;

ORB_POST_TRIPLE(ScalDown)
ORB_POST_TRIPLE(Weight5)
ORB_POST_TRIPLE(Weight9)
ORB_POST_TRIPLE(Weight5Max)
ORB_POST_TRIPLE(Weight9Max)
ORB_POST_TRIPLE(Weight9MaxSum)

// Property indices: BaseTexture 0, FragmentToTexture 1, tap k at
// kWeight0 + k (a vec3: offset x, y and weight z), AccessRect after the last
// tap.
namespace postblur {
constexpr int kBaseTexture = 0, kFragmentToTexture = 1, kWeight0 = 2;
constexpr int accessRect(int taps) { return kWeight0 + taps; }
// Weight9MaxSum's two properties after its access rectangle.
constexpr int kSumAddedTexture = accessRect(9) + 1, kSumWeights = accessRect(9) + 2;
} // namespace postblur
