#include "software/BinCanvas.h"

#include <algorithm>
#include <cstring>

#include "software/BinBitmap.h"

CBinCanvas::CBinCanvas(CBinPaintControl* paintControl) : m_paintControl(paintControl)
{
    createPenAndBrush();
    m_logicalSize = CIVector2(0, 0);
}

CBinCanvas::~CBinCanvas() = default;

void CBinCanvas::setSurface(void* pixels, int width, int height, int pitch, int bitsPerPixel, int format)
{
    width = std::max(0, width);
    height = std::max(0, height);
    const bool resized = width != m_surfaceWidth || height != m_surfaceHeight;
    m_pixels = static_cast<uint8_t*>(pixels);
    m_surfaceWidth = width;
    m_surfaceHeight = height;
    m_pitch = pitch;
    m_bytesPerPixel = bitsPerPixel / 8;
    m_format = format;
    // A surface whose pixel size does not fit its format is not drawn on.
    if (getFormatBitsPerPixel(format) != bitsPerPixel || int64_t(width) * m_bytesPerPixel > pitch)
        m_pixels = nullptr;
    m_logicalSize = CIVector2(width, height);
    m_pixelSize = CIVector2(width, height);
    if (resized && !m_pixelBuffer.empty())
        m_pixelBuffer.assign(static_cast<size_t>(width) * height, 0);
}

void CBinCanvas::ensurePixelBuffer()
{
    if (m_pixelBuffer.empty())
        m_pixelBuffer.assign(static_cast<size_t>(m_surfaceWidth) * m_surfaceHeight, 0);
}

void CBinCanvas::beginPaint()
{
    if (m_paintControl)
        m_paintControl->beginPaint();
}

void CBinCanvas::endPaint()
{
    if (m_paintControl)
        m_paintControl->endPaint();
}

void CBinCanvas::beginAccess()
{
    std::lock_guard<std::mutex> guard(m_accessMutex);
    ++m_accessCount;
}

void CBinCanvas::endAccess()
{
    std::lock_guard<std::mutex> guard(m_accessMutex);
    --m_accessCount;
}

CBitmapLock CBinCanvas::surfaceLock() const
{
    CBitmapLock lk;
    lk.width = m_surfaceWidth;
    lk.height = m_surfaceHeight;
    lk.rowSize = m_pitch;
    lk.format = m_format;
    lk.data = m_pixels;
    return lk;
}

void CBinCanvas::lockSurface(CSurfaceDescription& surface)
{
    surface = surfaceLock();
    surface.slot = m_surfaceOwner.get();
}

void CBinCanvas::unlockSurface(CSurfaceDescription&) {}

int CBinCanvas::setPixelSpan(const CVector4* colours, int row, int column, int count, int mode)
{
    writePixelSpan(surfaceLock(), colours, row, column, count, mode);
    return 1;
}

int CBinCanvas::getPixelSpan(CVector4* out, int row, int column, int count)
{
    readPixelSpan(surfaceLock(), out, row, column, count);
    return 1;
}

int CBinCanvas::getPixelSpan(uint8_t* out, int row, int column, int count)
{
    if (!m_pixels || row < 0 || row >= m_surfaceHeight || column < 0 || count <= 0 || column + count > m_surfaceWidth)
        return 0;
    std::memcpy(out, m_pixels + static_cast<ptrdiff_t>(row) * m_pitch + static_cast<ptrdiff_t>(column) * m_bytesPerPixel,
                static_cast<size_t>(count) * m_bytesPerPixel);
    return 1;
}

void CBinCanvas::setPixel(int x, int y, const CVector4& colour) { surfaceLock().setPixel(x, y, colour); }

CVector4 CBinCanvas::getPixel(int x, int y) { return surfaceLock().getPixel(x, y); }

namespace {

// The canvas surface seen as a bitmap for the array transfers.
class CSurfaceBitmap : public CQelBitmap {
public:
    CSurfaceBitmap(const CBitmapLock& lk) : m_lock(lk)
    {
        m_width = lk.width;
        m_height = lk.height;
        m_depth = 1;
        m_format = lk.format;
        m_rowSize = lk.rowSize;
    }
    // The surface keeps its size: an array of another size is written into
    // the part that overlaps.
    void setSize(int, int, int, int, bool) override {}
    void setSize(int, int, int) override {}
    void lock(CBitmapLock& record) override
    {
        record.width = m_lock.width;
        record.height = m_lock.height;
        record.rowSize = m_lock.rowSize;
        record.format = m_lock.format;
        record.data = m_lock.data;
    }

private:
    CBitmapLock m_lock;
};

} // namespace

void CBinCanvas::getAsArrayVec(Array2D<CVector4>& array)
{
    CSurfaceBitmap view(surfaceLock());
    view.getAsArrayVec(array, nullptr);
}

void CBinCanvas::getAsArrayVecRect(Array2D<CVector4>& array, const CIntRect& rect)
{
    CSurfaceBitmap view(surfaceLock());
    view.getAsArrayVecRect(array, nullptr, rect, false);
}

void CBinCanvas::setAsArrayVec(const Array2D<CVector4>& array)
{
    CSurfaceBitmap view(surfaceLock());
    view.setAsArrayVec(array, m_format, nullptr);
}

void CBinCanvas::getAsArray(Array2D<float>& array)
{
    CSurfaceBitmap view(surfaceLock());
    view.getAsArray(array, nullptr);
}

void CBinCanvas::setAsArray(const Array2D<float>& array)
{
    CSurfaceBitmap view(surfaceLock());
    view.setAsArray(array, m_format, nullptr);
}

CQelBitmap* CBinCanvas::CreateCBitmap() { return new CBinBitmap(); }

CStdBrushes* CBinCanvas::getStdBrushes()
{
    static qel_refptr<CStdBrushes>* shared = new qel_refptr<CStdBrushes>(new CStdBrushes(this));
    return shared->get();
}

CQelCanvas* CBinCreator::createCanvas() { return new CBinCanvas(nullptr); }

CQelBitmap* CBinCreator::createBitmap() { return new CBinBitmap(); }
