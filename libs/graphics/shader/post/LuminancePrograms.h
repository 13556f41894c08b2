// Luminance measurement and adaptation: the frame's log luminance in a
// 64 x 64 image, 4 x 4 averages down to one value, its exponent as the
// average luminance, and the adapted luminance that follows it over time
// (kept in texel 1 of a 2 x 1 image from frame to frame). HDRReduce (a 3 x 3
// binomial filter) and AdaptiveLuminance (4 x 4 sums) are built the same way;
// the chain does not use them.
#pragma once

#include "shader/post/PostProgram.h"

extern const SPostMaterialDesc RGBtoLogLuminanceMaterialDesc;
extern const SPostMaterialDesc SumLuminanceMaterialDesc;
extern const SPostMaterialDesc SumLuminanceFinalMaterialDesc;
extern const SPostMaterialDesc CalculateAdaptedLuminanceMaterialDesc;
extern const SPostMaterialDesc CopyBackAdaptedMaterialDesc;
extern const SPostMaterialDesc HDRReduceMaterialDesc;
extern const SPostMaterialDesc AdaptiveLuminanceMaterialDesc;
extern const SPostProgramDesc RGBtoLogLuminanceDesc;
extern const SPostProgramDesc SumLuminanceDesc;
extern const SPostProgramDesc SumLuminanceFinalDesc;
extern const SPostProgramDesc CalculateAdaptedLuminanceDesc;
extern const SPostProgramDesc CopyBackAdaptedDesc;
extern const SPostProgramDesc HDRReduceDesc;
extern const SPostProgramDesc AdaptiveLuminanceDesc;

ORB_POST_TRIPLE(RGBtoLogLuminance)
ORB_POST_TRIPLE(SumLuminance)
ORB_POST_TRIPLE(SumLuminanceFinal)
ORB_POST_TRIPLE(CalculateAdaptedLuminance)
ORB_POST_TRIPLE(CopyBackAdapted)
ORB_POST_TRIPLE(HDRReduce)
ORB_POST_TRIPLE(AdaptiveLuminance)

// Property indices.
namespace postlum {
// RGBtoLogLuminance
constexpr int kLogBaseTexture = 0, kLogFragmentToTexture = 1, kLogDelta = 2;
// SumLuminance; SumLuminanceFinal has ReciN at 2 and FragmentToPixel at 3
constexpr int kSumBaseTexture = 0, kSumFragmentToTexture = 1, kSumFragmentToPixel = 2;
constexpr int kFinalBaseTexture = 0, kFinalFragmentToTexture = 1, kFinalReciN = 2, kFinalFragmentToPixel = 3;
// CalculateAdaptedLuminance; CopyBackAdapted has BaseTexture only
constexpr int kAdaptBaseTexture = 0, kAdaptTime = 1;
// HDRReduce
constexpr int kReduceBaseTexture = 0, kReduceOnePixelInTexture = 1, kReduceFragmentToTexture = 2,
              kReduceSourceRect = 3;
} // namespace postlum
