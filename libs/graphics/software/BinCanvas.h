// The software canvas: its span surface (a block of pixel memory in one of
// the bitmap pixel formats) with the span and pixel-array transfers, the
// access count under a mutex, and its creator. The rasteriser that fills
// polygons and draws bitmaps on it extends this class.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "canvas/Canvas.h"
#include "canvas/PenBrush.h"

// Presents the frames of a software canvas; the base does nothing.
class CBinPaintControl : public ReferenceQelOB {
public:
    virtual void beginPaint() {}
    virtual void endPaint() {}
};

class CBinCanvas : public CQelCanvas {
public:
    // The paint control is not owned (may be null).
    explicit CBinCanvas(CBinPaintControl* paintControl);
    ~CBinCanvas() override;

    // Points the canvas at pixel memory (not owned) of width x height pixels,
    // pitch bytes a row, in the pixel format (bitsPerPixel must match it);
    // reallocates the per-pixel buffer when the size changed. The logical
    // and pixel sizes become the surface's.
    void setSurface(void* pixels, int width, int height, int pitch, int bitsPerPixel, int format);
    // Keeps the owner of the pixel memory alive while the canvas uses it.
    void setSurfaceOwner(ReferenceQelOB* owner) { m_surfaceOwner = owner; }
    // The width x height buffer of 32-bit values of the rasteriser.
    void ensurePixelBuffer();
    std::vector<uint32_t>& getPixelBuffer() { return m_pixelBuffer; }

    void beginPaint() override;
    void endPaint() override;
    int getWidth() override { return m_logicalSize.x; }
    int getHeight() override { return m_logicalSize.y; }
    void setModelViewMatrix(const CMatrix&) override {}
    void setProjectionMatrix(const CMatrix&) override {}
    void setTextureMatrix(int, const CMatrix&) override {}
    void beginAccess() override;
    void endAccess() override;
    void lockSurface(CSurfaceDescription& surface) override;
    void unlockSurface(CSurfaceDescription& surface) override;

    int setPixelSpan(const CVector4* colours, int row, int column, int count, int mode) override;
    int getPixelSpan(CVector4* out, int row, int column, int count) override;
    // Raw pixel bytes of the span (count pixels of the surface format).
    int getPixelSpan(uint8_t* out, int row, int column, int count) override;
    void getAsArrayVec(Array2D<CVector4>& array) override;
    void getAsArrayVecRect(Array2D<CVector4>& array, const CIntRect& rect) override;
    void setAsArrayVec(const Array2D<CVector4>& array) override;
    void getAsArray(Array2D<float>& array) override;
    void setAsArray(const Array2D<float>& array) override;
    void setPixel(int x, int y, const CVector4& colour) override;
    CVector4 getPixel(int x, int y) override;

    CQelBitmap* CreateCBitmap() override;
    CQelBitmap* createBitmap() override { return CreateCBitmap(); }
    // One shared set for every software canvas, made at first use.
    CStdBrushes* getStdBrushes() override;

private:
    CBitmapLock surfaceLock() const;

    CBinPaintControl* m_paintControl;
    uint8_t* m_pixels = nullptr;
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    int m_pitch = 0;
    int m_bytesPerPixel = 0;
    int m_format = 0;
    qel_refptr<ReferenceQelOB> m_surfaceOwner;
    std::vector<uint32_t> m_pixelBuffer;
    std::mutex m_accessMutex;
};

class CBinCreator : public CCanvasCreator {
public:
    CQelCanvas* createCanvas() override;
    // A new software bitmap with count 0.
    CQelBitmap* createBitmap() override;
};
