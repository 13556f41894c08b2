// The drawing filter of the software canvas: 39 blending modes in the style
// of an image editor's layer modes, combining a run of computed colours (the
// source S) with the pixels already on the surface (the destination D).
//
// With alpha = 1 - (1 - S.a) * D.a (the source weight: S.a on an opaque
// destination, 1 on a transparent one) and blend(f) = f * alpha + D * (1 - alpha):
//   0, 7-11 unchanged (the surface is not read)
//   1 normal            2 checkerboard backdrop   3 add            4 subtract
//   5, 16 lighten       6, 15 darken              12 multiply      13 divide
//   14 add difference   17 add and wrap           18 subtract and wrap
//   19 hue   20 saturation   21 value   38 colour (HSV)           22 dissolve
//   23 darker colour    24 lighter colour         25 screen        26 colour dodge
//   27 linear dodge     28 colour burn            29 linear burn   30 difference
//   31 exclusion        32 overlay                33 hard mix      34 soft light
//   35 vivid light      36 linear light           37 pin light
// Any other mode leaves the colours unchanged. Cases without a defined value
// (0 / 0, 0 times infinity) give the destination value, never NaN.
#pragma once

#include "bitmap/PixelFormat.h"
#include "canvas/DrawInfo.h"
#include "math/Vector.h"

// True when the mode reads the destination pixels (every mode that changes
// the colours except the checkerboard 2).
bool blendingReadsSurface(int mode);
// True when the mode changes the colours at all.
bool blendingChangesColours(int mode);

// Blends n colours, pixel i standing for column x + i of row y, with the
// surface's pixels there (read through the pixel codec), in place.
void applyBlendingFilter(const CBitmapLock& surface, CVector4* colours, int y, int x, int n, int mode);
// The same with the mode of info.blendingmode.
void applyBlendingFilter(const CBitmapLock& surface, CVector4* colours, int y, int x, int n, const DrawInfo& info);

// One pixel: the source blended onto the destination d at column x, row y
// (the checkerboard and the dissolve noise depend on the place).
CVector4 blendPixel(int mode, const CVector4& s, const CVector4& d, int x, int y);
