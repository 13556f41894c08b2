// CBinBitmap: the software bitmap, its pixels in memory (every slice or cube
// face packed one after the other, rows without padding). New pixel memory
// is zero. Drawing into it borrows a software canvas from the calling
// thread's canvas pool (lockCanvas ... unlockCanvas on the same thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "bitmap/QelBitmap.h"

class CBinCanvas;

class CBinBitmap : public CQelBitmap {
public:
    // Sizes beyond these limits, or negative ones, give an empty bitmap and a
    // log line: no side above 32768 pixels and no more than 2 GiB of pixels.
    static constexpr int kMaxSide = 32768;
    static constexpr int64_t kMaxBytes = int64_t(1) << 31;

    CBinBitmap() = default;
    ~CBinBitmap() override;

    // A new bitmap (count 0) of the same geometry with a copy of the pixels.
    CQelOB* clone() const override;

    void setSize(int width, int height, int format) override { setSize(width, height, 1, format, false); }
    // Keeps the pixels when the geometry is the current one; otherwise new
    // zeroed pixels. Resizing while a canvas access is open is refused with
    // an assertion report.
    void setSize(int width, int height, int depth, int format, bool cube) override;
    // Geometry and the first byte of the current slice; the slot is left alone.
    void lock(CBitmapLock& record) override;
    // Clears geometry and pixels of the record; the slot is left alone.
    void unlock(CBitmapLock& record) override;
    void setDepthBuffer(bool) override {}
    // Itself (one more reference) when nothing changes; else a new bitmap
    // (one reference for the caller) holding this one's pixels, converted
    // exactly at the same size, scaled bilinearly at another size.
    CQelBitmap* createNewFormat(int width, int height, int format) override;
    // A canvas of the calling thread's pool pointed at the current slice
    // (no depth buffer). An access on a bitmap without pixels gets an empty
    // surface, so drawing does nothing.
    void lockCanvas(CBitmapCanvasAccess& access) override;
    // The same with the target object handed to the canvas, through which
    // its long operations can be cancelled.
    void lockCanvasWithTarget(CBitmapCanvasAccess& access, ReferenceQelOB* target);
    // Gives the canvas back to the pool; refused with an assertion report on
    // another thread than the one that opened the access.
    void unlockCanvas(CBitmapCanvasAccess& access) override;

    // The next smaller mipmap level (count 0), in this bitmap's format, of
    // max(1, width / 2) x max(1, height / 2): the exact 2 x 2 average for even
    // sizes, a bilinear stretch otherwise.
    CBinBitmap* createHalfSize();

    // Swaps rows i and height - 1 - i of the first slice for i < height / 2.
    virtual void flipVertical();

    uint8_t* getPixels() { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    int getSliceSize() const { return m_sliceSize; }
    int getBitsPerPixel() const { return m_bitsPerPixel; }
    int getBytesPerPixel() const { return m_bytesPerPixel; }
    int getOpenAccessCount() const { return m_openAccesses.load(); }

private:
    void openAccess(CBitmapCanvasAccess& access, ReferenceQelOB* target, bool withTarget);

    int32_t m_sliceSize = 0;
    int32_t m_bitsPerPixel = 0;
    int32_t m_bytesPerPixel = 0;
    std::vector<uint8_t> m_pixels;
    std::atomic<int> m_openAccesses{0};
};
