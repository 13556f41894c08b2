// Depth-of-field focus: GenerateDoFImage copies a sub-rectangle of the
// position image into a 4 x 4 image; MinDoFImage writes the shortest of those
// sixteen distances that lies beyond the no-blur distance (10000 when none
// does) into texel 0 of a 2 x 1 image; CalculateAdaptedDoF blends it with
// the focus kept in texel 1 (both clamped to 0..1024, so that the focus can
// follow what the player looks at however far it lies, and an empty
// measurement pulls it to the far limit) into a 1 x 1 image, which
// CopyBackAdaptedDoF copies back into texel 1 for the next frame.
#pragma once

#include "shader/post/PostProgram.h"

extern const SPostMaterialDesc GenerateDoFImageMaterialDesc;
extern const SPostMaterialDesc MinDoFImageMaterialDesc;
extern const SPostMaterialDesc CalculateAdaptedDoFMaterialDesc;
extern const SPostMaterialDesc CopyBackAdaptedDoFMaterialDesc;
extern const SPostProgramDesc GenerateDoFImageDesc;
extern const SPostProgramDesc MinDoFImageDesc;
extern const SPostProgramDesc CalculateAdaptedDoFDesc;
extern const SPostProgramDesc CopyBackAdaptedDoFDesc;

ORB_POST_TRIPLE(GenerateDoFImage)
ORB_POST_TRIPLE(MinDoFImage)
ORB_POST_TRIPLE(CalculateAdaptedDoF)
ORB_POST_TRIPLE(CopyBackAdaptedDoF)

// Property indices.
namespace postdof {
// GenerateDoFImage
constexpr int kGenerateBaseTexture = 0, kGenerateFragmentToTexture = 1, kGenerateTextureRect = 2;
// MinDoFImage
constexpr int kMinBaseTexture = 0, kMinFragmentToTexture = 1, kMinFragmentToPixel = 2, kMinNoBlur = 3;
// CalculateAdaptedDoF; CopyBackAdaptedDoF has BaseTexture only
constexpr int kAdaptBaseTexture = 0, kAdaptTime = 1;
} // namespace postdof
