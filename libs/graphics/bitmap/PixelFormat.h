// Pixel formats of bitmaps and surfaces and the codecs that read and write
// runs of pixels as float RGBA colours. Format ids 1..12:
//   1 R,G,B bytes            2 B,G,R bytes          3 R,G,B,A bytes
//   4 B,G,R,A bytes          5 16-bit 5-6-5          6 16-bit 5-5-5-1
//   7 16-bit 4-4-4-4         8 8-bit 3-3-2           9 alpha byte
//  10 luminance byte        11 four uint16 RGBA     12 four float RGBA
// 16-bit words are little-endian with red in the low bits. An n-bit field
// reads as value / (2^n - 1); writing clamps to 0..1 (NaN counts as 0) and
// rounds. The luminance format is written from the red channel alone.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"

// What a bitmap's (or a surface's) lock fills: the geometry and the first
// byte of the mapped layer. The slot holds an optional counted object for the
// time of the lock: the bulk transfers put their cancellation object there,
// surfaces a reference to the owner of the pixels.
struct CBitmapLock {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowSize = 0; // bytes from one row to the next
    int32_t format = 0;
    uint8_t* data = nullptr;
    qel_refptr<ReferenceQelOB> slot;

    // One pixel through the codec; (0, 0, 0, 0) outside the layer.
    CVector4 getPixel(int x, int y) const;
    // One pixel in the plain mode; nothing outside the layer.
    void setPixel(int x, int y, const CVector4& colour) const;
};
// Surfaces of canvases are described with the same record.
using CSurfaceDescription = CBitmapLock;
// The name the texture and span code uses for the record.
using TBitmapLock = CBitmapLock;

// Bits of one pixel: 24, 24, 32, 32, 16, 16, 16, 8, 8, 8, 64, 128 for the
// formats 1 to 12, else 0.
int getFormatBitsPerPixel(int format);

// Converts count pixels of the row, from the column on, into float RGBA.
// Pixels outside the locked layer, and formats outside the table, leave
// their output entries untouched.
void readPixelSpan(const CBitmapLock& lock, CVector4* out, int row, int column, int count);
// Writes count float RGBA colours into the row from the column on. Modes:
// 0 writes every pixel, 1 only pixels whose colour has alpha > 0.5, 2 only
// those with alpha < 0.5 (alpha exactly 0.5 or NaN: left as it is, also in
// formats without alpha); any other mode writes nothing. Pixels outside the
// layer are not written.
void writePixelSpan(const CBitmapLock& lock, const CVector4* colours, int row, int column, int count, int mode);

// A format request of render targets: channel type (0 one channel, 1 RGB,
// 2 RGBA, 3 depth, 4 stencil, 5 depth and stencil), bits per channel, alpha
// bits and a floating-point flag, packed into the same int as the plain ids
// (bits 5-9, 10-15, 16-21, bit 22; bits 0-4 zero).
struct TBitmapFormat {
    int32_t channelType = 2;
    int32_t bitsPerChannel = 8;
    int32_t alphaBits = 8;
    bool floatingPoint = false;

    int32_t pack() const;
    // A packed value (low five bits zero) field by field; a plain id as
    // the request that stands for it.
    static TBitmapFormat unpack(int32_t value);
    // The descriptor of any format code (the same as unpack).
    static TBitmapFormat fromCode(int32_t code) { return unpack(code); }
};

// Constant tables of channel values: entry i of the n-bit table is
// i / (2^n - 1), for n = 1, 2, 3, 4, 5, 6 and 8 (null for other n). They are
// constant data, valid before anything runs, and never written.
const float* getChannelTable(int bits);

// Reads count pixels, each the average (every channel weighted 0.25) of the
// 2 x 2 block at rows row, row + 1 and columns column + 2k, column + 2k + 1.
// Rows and columns past the last one of the layer repeat the last one;
// outputs whose block lies wholly outside the layer are left untouched.
void readPixelSpanHalved(const CBitmapLock& lock, CVector4* out, int row, int column, int count);
// The same box filter under the name the mipmap code uses: out[i] averages
// rows row, row + 1 and columns column + 2i, column + 2i + 1. Formats
// without alpha give alpha 1, format 9 black with the averaged alpha.
inline void readDownsampledSpan(const CBitmapLock& lock, CVector4* out, int row, int column, int count)
{
    readPixelSpanHalved(lock, out, row, column, count);
}

// Samplers along a line through the image with wrap-around addressing:
// out[i] is the image at x = x0 + i * dx, y = y0 + i * dy in pixel units.
// Note the order: the start row coordinate comes first. Pixel centres lie on
// integer coordinates (x = 3.5 mixes columns 3 and 4 equally). The nearest
// sampler reads the texel at (floor(x) mod width, floor(y) mod height); the
// bilinear one blends that texel with the next column and row (wrapping at
// the edges) by the fractional parts of x and y, along the row first, then
// between the two rows (skipped when y has no fraction). Floor and fraction
// are taken before wrapping. A coordinate that is not finite reads as 0.
// Nothing is written for an empty layer or a format outside the table.
void sampleSpanBilinear(const CBitmapLock& lock, CVector4* out, float y0, float x0, float dx, float dy, int count);
void sampleSpanNearest(const CBitmapLock& lock, CVector4* out, float y0, float x0, float dx, float dy, int count);
