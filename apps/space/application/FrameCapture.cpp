/*
 * Copies the window's drawn frame into a bitmap and writes bitmaps as JPEG files. readDrawnFrame
 * answers null when it fails and saveFrameJpeg answers false for null, so one can feed the other
 * without a test between them.
 */
#include "FrameCapture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "core/Log.h"
#include "gl/GLCanvas.h"
#include "software/BinCanvas.h"

qel_refptr<CQelBitmap> readDrawnFrame(CQelCanvas* canvas)
{
    auto* gl = dynamic_cast<CGLCanvas*>(canvas);
    if (!gl)
        return nullptr;
    const int w = gl->getDrawableWidth(), h = gl->getDrawableHeight();
    if (w <= 0 || h <= 0)
        return nullptr;
    CBinCreator creator;
    qel_refptr<CQelBitmap> frame(creator.createBitmap());
    frame->setSize(w, h, 1);
    // A bitmap that did not take the size must not be read into, so its width is checked before
    // the read.
    if (frame->getWidth() != w || !gl->readScreen(CIntRect(0, 0, w, h), frame.get()))
        return nullptr;
    // OpenGL's rows come bottom first.
    CBitmapLock lock;
    frame->lock(lock);
    if (lock.data && lock.rowSize > 0) {
        std::vector<uint8_t> row(size_t(lock.rowSize));
        // Swaps row y with row h - 1 - y through one spare row. Half of an odd height rounds down:
        // with 5 rows, 0 and 4 swap, then 1 and 3, and row 2 stays where it is.
        for (int y = 0; y < h / 2; ++y) {
            uint8_t* a = lock.data + ptrdiff_t(y) * lock.rowSize;
            uint8_t* b = lock.data + ptrdiff_t(h - 1 - y) * lock.rowSize;
            std::memcpy(row.data(), a, row.size());
            std::memcpy(a, b, row.size());
            std::memcpy(b, row.data(), row.size());
        }
    }
    frame->unlock(lock);
    return frame;
}

bool saveFrameJpeg(CQelBitmap* frame, const CQelString& file)
{
    if (!frame || file.isEmpty())
        return false;
    if (frame->saveToFile(file, CQelBitmap::SaveJPEG))
        return true;
    qelLogLine(u"Could not write the picture " + file);
    return false;
}
