// CBinBitmap: the software bitmap, its pixels in memory (every layer packed
// one after the other, rows without padding). New pixel memory is zero.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/QelBitmap.h"

class CBinBitmap : public CQelBitmap {
public:
    // Sizes beyond these limits give an empty bitmap.
    static constexpr int kMaxSide = 32768;
    static constexpr int64_t kMaxBytes = int64_t(1) << 31;

    CBinBitmap() = default;
    ~CBinBitmap() override = default;

    void setSize(int width, int height, int format) override { setSize(width, height, 1, format, false); }
    void setSize(int width, int height, int depth, int format, bool cube) override;
    void lock(CBitmapLock& record) override;
    void unlock(CBitmapLock& record) override {}
    // Itself (one more reference) when nothing changes; else a new bitmap
    // holding this one's pixels converted, stretched (nearest pixel) when the
    // size differs.
    CQelBitmap* createNewFormat(int width, int height, int format) override;
    // A software canvas over the current layer.
    void lockCanvas(CBitmapCanvasAccess& access) override;
    void unlockCanvas(CBitmapCanvasAccess& access) override;

    uint8_t* getPixels() { return m_pixels.empty() ? nullptr : m_pixels.data(); }

private:
    std::vector<uint8_t> m_pixels;
};
