// Frames as files: the name a screenshot or a captured frame gets in the
// user's screenshot folder, and the canvas's current frame written there as
// a JPEG picture of quality 90.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "text/QelString.h"

class CMemoryStream;
class CQelBitmap;
class CQelCanvas;

inline constexpr int kScreenshotQuality = 90;

// index < 0: the first "screenshot<n>.jpg" of the folder that does not exist
// (n from 0). index >= 0: folder + "/" + sub (or "screenshot" when sub is
// empty) + the index + ".jpg", so the flight's frames are "video<n>.jpg".
CQelString screenshotFileName(const CQelString& folder, int32_t index, const CQelString& sub);

// Reads the canvas's whole frame (its size in pixels) and writes it as a JPEG file (through a
// temporary file renamed over the target), the top row at the top. False
// when there is nothing to read or the file cannot be written; the log then
// has "Failed to save screenshot: " and the name.
bool saveCanvasScreenshot(CQelCanvas* canvas, const CQelString& fileName);
// The canvas's whole frame as R,G,B rows, the top row first; null when there
// is nothing to read. The game reads it right after its draw, while the back
// buffer holds the frame (the front buffer of a presented frame holds nothing
// defined).
qel_refptr<CQelBitmap> readCanvasFrame(CQelCanvas* canvas);
// A frame read before, written as a JPEG file of quality 90 (through a
// temporary file); false, with a log line, when it could not be written.
bool saveFrameJpeg(CQelBitmap* frame, const CQelString& fileName);
// The same frame encoded into the stream (nothing logged); false when there
// is nothing to read or the encoder fails.
bool encodeCanvasScreenshot(CQelCanvas* canvas, CMemoryStream& out);
