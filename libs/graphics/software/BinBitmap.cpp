#include "software/BinBitmap.h"

#include <algorithm>

#include "core/Log.h"
#include "software/BinCanvas.h"

void CBinBitmap::setSize(int width, int height, int depth, int format, bool cube)
{
    const int64_t bytes = getBitmapSize(width, height, depth, format, false);
    if (width < 0 || height < 0 || depth < 0 || width > kMaxSide || height > kMaxSide || bytes > kMaxBytes) {
        qelLogLine("CBinBitmap::setSize: refused an impossible size");
        width = height = depth = 0;
    }
    CQelBitmap::setSize(width, height, depth, format, cube);
    m_rowSize = width * (getFormatBitsPerPixel(format) / 8);
    m_pixels.assign(static_cast<size_t>(std::max<int64_t>(0, getBitmapSize(width, height, depth, format, false))), 0);
}

void CBinBitmap::lock(CBitmapLock& record)
{
    record.width = m_width;
    record.height = m_height;
    record.rowSize = m_rowSize;
    record.format = m_format;
    record.data = nullptr;
    const int64_t layerSize = int64_t(m_rowSize) * m_height;
    if (!m_pixels.empty() && m_currentLayer >= 0 && m_currentLayer < m_depth &&
        (int64_t(m_currentLayer) + 1) * layerSize <= static_cast<int64_t>(m_pixels.size()))
        record.data = m_pixels.data() + int64_t(m_currentLayer) * layerSize;
}

CQelBitmap* CBinBitmap::createNewFormat(int width, int height, int format)
{
    if (width == m_width && height == m_height && format == m_format) {
        incRef();
        return this;
    }
    CBinBitmap* copy = new CBinBitmap();
    copy->incRef();
    copy->setSize(width, height, format);
    CBitmapLock src, dst;
    lock(src);
    copy->lock(dst);
    if (src.data && dst.data && m_width > 0 && m_height > 0) {
        std::vector<CVector4> in(static_cast<size_t>(m_width)), out(static_cast<size_t>(std::max(0, width)));
        int lastRow = -1;
        for (int y = 0; y < height; ++y) {
            const int sy = static_cast<int>(int64_t(y) * m_height / height);
            if (sy != lastRow) {
                readPixelSpan(src, in.data(), sy, 0, m_width);
                lastRow = sy;
            }
            for (int x = 0; x < width; ++x)
                out[static_cast<size_t>(x)] = in[static_cast<size_t>(int64_t(x) * m_width / width)];
            writePixelSpan(dst, out.data(), y, 0, width, 0);
        }
    }
    copy->unlock(dst);
    unlock(src);
    return copy;
}

void CBinBitmap::lockCanvas(CBitmapCanvasAccess& access)
{
    CBitmapLock lk;
    lock(lk);
    CBinCanvas* canvas = new CBinCanvas(nullptr);
    canvas->incRef();
    canvas->setSurface(lk.data, lk.width, lk.height, lk.rowSize, getFormatBitsPerPixel(lk.format), lk.format);
    canvas->setSurfaceOwner(this);
    access.canvas = canvas;
}

void CBinBitmap::unlockCanvas(CBitmapCanvasAccess& access)
{
    if (access.canvas) {
        access.canvas->decRef();
        access.canvas = nullptr;
    }
}
