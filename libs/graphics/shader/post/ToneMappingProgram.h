// Tone mapping of luminance alone: the colour goes to CIE Yxy (sRGB D65
// matrices), Y is scaled by the scene key and the average luminance (read in
// the vertex stage, one vertex texture unit) and compressed with the white
// point, and the colour comes back with its chromaticity unchanged. A pixel
// whose X + Y + Z (or y) is 0 comes out black with its alpha; the output is
// not clamped.
#pragma once

#include "shader/post/PostProgram.h"

extern const SPostMaterialDesc BasicToneMappingMaterialDesc;
extern const SPostProgramDesc BasicToneMappingDesc;

ORB_POST_TRIPLE(BasicToneMapping)

namespace posttone {
constexpr int kBaseTexture = 0, kFragmentToTexture = 1, kLumAverage = 2, kWhite = 3;
} // namespace posttone
