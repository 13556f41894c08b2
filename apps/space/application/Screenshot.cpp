/*
 * Names screenshot files and turns the canvas's current frame into a JPEG picture. The pixels come
 * from readCanvasFrame, which puts the rows in top-first order. encodeCanvasScreenshot encodes
 * them into a caller's stream, and saveCanvasScreenshot writes that stream to disk. saveFrameJpeg
 * does the same for a frame read earlier, so reading and writing can happen at different times.
 */
#include "Screenshot.h"

#include <cstring>
#include <string>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/FreeFileName.h"
#include "io/MemoryStream.h"
#include "software/BinBitmap.h"
#include "text/TextConvert.h"

CQelString screenshotFileName(const CQelString& folder, int32_t index, const CQelString& sub)
{
    // A negative index ignores sub and searches for a free name. Any other index is taken as it
    // is, without looking for an existing file: folder "/s", index 12 and sub "video" give
    // "/s/video12.jpg".
    if (index < 0)
        return findFreeFileName(folder + u"/screenshot", CQelString(u".jpg"), 0);
    return folder + u"/" + (sub.isEmpty() ? CQelString(u"screenshot") : sub) + fromUtf8(std::to_string(index)) +
           u".jpg";
}

qel_refptr<CQelBitmap> readCanvasFrame(CQelCanvas* canvas)
{
    if (!canvas)
        return nullptr;
    // The frame in pixels (the logical size may differ: the menus' canvas
    // is 960 x 720 on any window).
    int width = canvas->getPixelWidth(), height = canvas->getPixelHeight();
    if (width <= 0 || height <= 0) {
        width = canvas->getWidth();
        height = canvas->getHeight();
    }
    if (width <= 0 || height <= 0)
        return nullptr;
    // Byte RGB; the read-back fills it with the bottom row first.
    qel_refptr<CBinBitmap> frame(new CBinBitmap());
    frame->setSize(width, height, 1);
    // The size is compared afterwards because setSize's result is not looked at here; a bitmap of
    // another size would not match the row loop below.
    if (frame->getWidth() != width || frame->getHeight() != height)
        return nullptr;
    canvas->readScreen(frame.get());
    CBitmapLock lock;
    frame->lock(lock);
    if (!lock.data) {
        frame->unlock(lock);
        return nullptr;
    }
    std::vector<uint8_t> row(size_t(lock.rowSize));
    // Swaps whole rows from both ends towards the middle: with height 5, rows 0 and 4, then 1 and
    // 3, while row 2 stays.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = lock.data + ptrdiff_t(top) * lock.rowSize;
        uint8_t* b = lock.data + ptrdiff_t(bottom) * lock.rowSize;
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
    }
    frame->unlock(lock);
    return qel_refptr<CQelBitmap>(frame.get());
}

bool encodeCanvasScreenshot(CQelCanvas* canvas, CMemoryStream& out)
{
    qel_refptr<CQelBitmap> frame = readCanvasFrame(canvas);
    return frame && frame->saveToStream(out, CQelBitmap::SaveJPEG, false, kScreenshotQuality);
}

bool saveFrameJpeg(CQelBitmap* frame, const CQelString& fileName)
{
    // The picture is encoded in memory first, so a failed encode never reaches the target file.
    qel_refptr<CMemoryStream> bytes(new CMemoryStream());
    if (frame && frame->saveToStream(*bytes, CQelBitmap::SaveJPEG, false, kScreenshotQuality) &&
        bytes->saveToFile(fileName) == CMemoryStream::ResultOk)
        return true;
    qelLogLine("Could not write the picture " + toUtf8(fileName));
    return false;
}

bool saveCanvasScreenshot(CQelCanvas* canvas, const CQelString& fileName)
{
    qel_refptr<CMemoryStream> bytes(new CMemoryStream());
    if (encodeCanvasScreenshot(canvas, *bytes) && bytes->saveToFile(fileName) == CMemoryStream::ResultOk)
        return true;
    qelLogLine("Failed to save screenshot: " + toUtf8(fileName));
    return false;
}
