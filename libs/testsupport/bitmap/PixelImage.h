// Pixels for tests of the codecs, the span code and the canvases: a
// CBitmapLock over bytes the test owns (rows packed without padding), an
// image of one format over its own bytes, and single pixels of a bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"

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
