// Span helpers of the software canvas's 2D drawing: the run length of its
// drawing loops and the two samplers that read a bitmap along a line with
// wrap-around addressing. Everything works on runs of at most kSpanRun
// pixels held as RGBA floats; pixels enter and leave through the pixel
// codecs (bitmap/PixelFormat.h), which also write the runs by the alpha test
// (writePixelSpan's modes).
#pragma once

#include "bitmap/PixelFormat.h"
#include "math/Vector.h"

namespace binspan {

// The longest run the drawing loops hand over at once.
constexpr int kSpanRun = 64;

// out[i] is the texel (floor(u + i * du), floor(v + i * dv)), both taken
// modulo the surface's width and height (negative coordinates wrap too), as
// sampleSpanNearest reads it. Unlike the codec's sampler, a surface without
// pixels, or coordinates that are not finite, give transparent black.
void sampleNearest(const CBitmapLock& lock, CVector4* out, float v, float u, float du, float dv, int count);
// The same positions, each the bilinear blend of the 2 x 2 texels from
// (floor(u), floor(v)) to the next column and row (wrapping at the right and
// bottom edges), weighted by the fractional parts (sampleSpanBilinear), with
// the same transparent black for nothing to sample.
void sampleBilinear(const CBitmapLock& lock, CVector4* out, float v, float u, float du, float dv, int count);

} // namespace binspan
