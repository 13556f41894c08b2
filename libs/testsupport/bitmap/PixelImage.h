// Pixels for tests of the codecs, the span code and the canvases: a
// CBitmapLock over bytes the test owns (rows packed without padding), an
// image of one format over its own bytes, and single pixels of a bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "containers/Array2D.h"
#include "core/RefPtr.h"
#include "software/BinBitmap.h"

namespace testsupport {

inline CBitmapLock lockOver(uint8_t* data, int format, int width, int height)
{
    CBitmapLock lock;
    lock.width = width;
    lock.height = height;
    lock.rowSize = width * getFormatBitsPerPixel(format) / 8;
    lock.format = format;
    lock.data = data;
    return lock;
}

inline CBitmapLock lockOver(std::vector<uint8_t>& data, int format, int width, int height)
{
    return lockOver(data.data(), format, width, height);
}

// A width x height image of one format over its own zeroed bytes. A test
// that replaces the bytes points lock.data at the new ones.
struct PixelImage {
    PixelImage(int format, int width, int height)
        : bytes(static_cast<size_t>(width) * height * getFormatBitsPerPixel(format) / 8, 0),
          lock(lockOver(bytes, format, width, height))
    {
    }
    std::vector<uint8_t> bytes;
    CBitmapLock lock;
};

// An RGB bitmap in memory whose pixel (x, y) has red (x % 256) / 255, green
// (y % 256) / 255 and blue `blue` / 255: where a pixel came from shows in
// its colour.
inline qel_refptr<CQelBitmap> gradientBitmap(int width, int height, int blue)
{
    qel_refptr<CBinBitmap> bitmap = new CBinBitmap();
    bitmap->setSize(width, height, 1);
    Array2D<CVector4> pixels;
    pixels.setSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.get(x, y) =
                CVector4(float(x % 256) / 255.0f, float(y % 256) / 255.0f, float(blue) / 255.0f, 1.0f);
    bitmap->setAsArrayVec(pixels, 1, nullptr);
    return qel_refptr<CQelBitmap>(bitmap.get());
}

// One pixel of a bitmap as a colour.
inline CVector4 pixel(CQelBitmap& bitmap, int x, int y)
{
    CBitmapLock lk;
    bitmap.lock(lk);
    const CVector4 c = lk.getPixel(x, y);
    bitmap.unlock(lk);
    return c;
}

// The bytes of a pixel of format 1 or 3.
inline std::vector<int> pixelBytes(CQelBitmap& bitmap, int x, int y)
{
    CBitmapLock lk;
    bitmap.lock(lk);
    const int n = getFormatBitsPerPixel(lk.format) / 8;
    std::vector<int> out;
    if (lk.data)
        for (int i = 0; i < n; ++i)
            out.push_back(lk.data[static_cast<ptrdiff_t>(y) * lk.rowSize + x * n + i]);
    bitmap.unlock(lk);
    return out;
}

} // namespace testsupport
