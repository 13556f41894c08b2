// Pixel layers for tests of the codecs and the span code: a CBitmapLock over
// bytes the test owns, rows packed without padding.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/PixelFormat.h"

namespace gtest_support {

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

} // namespace gtest_support
