// The final composition of the HDR chain, in three variants that share one
// material class (FinalBasicGlare4Pass_Material): the full program, one
// without motion blur, and one without motion blur and depth of field (it
// never samples Position). Per pixel: optional motion blur along
// BlurImageSpeedVector inside AccessRect, a blur factor from depth of field
// against the adapted focus distance (none within half the focus distance
// of it, none where no geometry was drawn) plus a radial term, a tone-mapped
// normal branch and a bright-pass glare branch, the colour transform and a
// clamp to 0..1 with alpha 1. The average luminance and the focus distance
// are read in the vertex stage, so the programs need two vertex texture
// units; without them they are refused (see CPostProgram). Each has a
// "Still" twin without the radial (front-motion) term, for frames whose
// front-motion strength leaves that term out anyway: Mesa's software
// rasteriser runs both sides of a branch, so the twin is cheaper there.
// The "Premixed" twins are still twins that read one glare image in place
// of two: GlareHigh then holds glare × GlareLow weight + star × GlareHigh
// weight of the bright-pass branch (the chain's star filter writes it so),
// for frames whose normal branch has no glare terms; each saves a read of
// a quarter-size image per pixel.
#pragma once

#include "shader/post/PostProgram.h"

extern const SPostMaterialDesc FinalBasicGlare4PassMaterialDesc;
extern const SPostProgramDesc FinalBasicGlare4PassDesc;
extern const SPostProgramDesc FinalBasicGlare4PassNoMotionBlurDesc;
extern const SPostProgramDesc FinalBasicGlare4PassNoMotionBlurNoDoFDesc;
extern const SPostProgramDesc FinalBasicGlare4PassStillDesc;
extern const SPostProgramDesc FinalBasicGlare4PassNoMotionBlurStillDesc;
extern const SPostProgramDesc FinalBasicGlare4PassNoMotionBlurNoDoFStillDesc;
extern const SPostProgramDesc FinalBasicGlare4PassPremixedDesc;
extern const SPostProgramDesc FinalBasicGlare4PassNoMotionBlurPremixedDesc;
extern const SPostProgramDesc FinalBasicGlare4PassNoMotionBlurNoDoFPremixedDesc;

ORB_POST_MATERIAL(FinalBasicGlare4Pass)
ORB_POST_PROGRAM(FinalBasicGlare4Pass)
ORB_POST_PROGRAM(FinalBasicGlare4PassNoMotionBlur)
ORB_POST_PROGRAM(FinalBasicGlare4PassNoMotionBlurNoDoF)
ORB_POST_PROGRAM(FinalBasicGlare4PassStill)
ORB_POST_PROGRAM(FinalBasicGlare4PassNoMotionBlurStill)
ORB_POST_PROGRAM(FinalBasicGlare4PassNoMotionBlurNoDoFStill)
ORB_POST_PROGRAM(FinalBasicGlare4PassPremixed)
ORB_POST_PROGRAM(FinalBasicGlare4PassNoMotionBlurPremixed)
ORB_POST_PROGRAM(FinalBasicGlare4PassNoMotionBlurNoDoFPremixed)

// Property indices (also the order of the location lookups).
namespace postfinal {
constexpr int kBaseTexture = 0, kGlareLow = 1, kGlareHigh = 2, kPosition = 3, kBlur = 4;
constexpr int kFinalColorTransform = 5, kFragmentToTexture = 6, kAccessRect = 7, kFrontMotionCenterRadius = 8;
constexpr int kBlurImageSpeedVector = 9;
// NormalImage_BlurStrength_MotionBlurStrength_GlareLow_GlareHigh
constexpr int kNormalImage = 10;
// NormalImage_BaseImage_FrontMotion
constexpr int kNormalBase = 11;
// BrightPass_BaseImage_Blur_GlareLow_GlareHigh
constexpr int kBrightPass = 12;
// DepthOfField_Strength_FocusImagePlane_ApertureRadius_BlurConfusion
constexpr int kDepthOfField = 13;
constexpr int kMinNoBlur = 14;
constexpr int kLumAverage = 15, kFocusDistance = 16, kLuminanceMul = 17;
constexpr int kWhite = 18, kThreshold = 19, kOffset = 20;
} // namespace postfinal
