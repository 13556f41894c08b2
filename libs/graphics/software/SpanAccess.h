// Span helpers of the software canvas's 2D drawing: the write modes of the
// alpha test and the two samplers that read a bitmap along a line with
// wrap-around addressing. Everything works on runs of at most kSpanRun
// pixels held as RGBA floats; pixels enter and leave through the pixel
// codecs (bitmap/PixelFormat.h).
#pragma once

#include "bitmap/PixelFormat.h"
#include "math/Vector.h"

namespace binspan {

// The longest run the drawing loops hand over at once.
constexpr int kSpanRun = 64;

// Writes count colours into the row from the column on by the write mode:
// 0 every pixel, 1 only pixels whose alpha is above 0.5, 2 only pixels whose
// alpha is below 0.5, any other mode nothing.
void writeSpan(const CBitmapLock& lock, const CVector4* colours, int row, int column, int count, int mode);

// out[i] is the texel (floor(u + i * du), floor(v + i * dv)), both taken
// modulo the surface's width and height (negative coordinates wrap too).
// A surface without pixels, or coordinates that are not finite, give
// transparent black.
void sampleNearest(const CBitmapLock& lock, CVector4* out, float v, float u, float du, float dv, int count);
// The same positions, each the bilinear blend of the 2 x 2 texels from
// (floor(u), floor(v)) to the next column and row (wrapping at the right and
// bottom edges), weighted by the fractional parts.
void sampleBilinear(const CBitmapLock& lock, CVector4* out, float v, float u, float du, float dv, int count);

// floor(x) modulo size for any finite x (size > 0); 0 for a value that is not
// finite.
int wrapIndex(double x, int size);

} // namespace binspan
