// The game's frame read back from the window: for the screenshot key
// ("screenshot<n>.jpg" in the user's screenshot folder) and for the world's
// preview ("<world file>_1.jpg", written when a voxel game ends, shown by
// "Load World").
//
// The read takes the back buffer right after the game's draw, at the
// window's pixel size: the canvas's logical size can be larger (the desktop
// of 960 x 720 shown in a window of 800 x 600), and the front buffer of a
// frame already presented holds nothing defined.
#pragma once

#include "core/RefPtr.h"
#include "text/QelString.h"

class CQelBitmap;
class CQelCanvas;

// The drawn frame as R,G,B rows top first; null without an OpenGL canvas or
// when nothing could be read.
qel_refptr<CQelBitmap> readDrawnFrame(CQelCanvas* canvas);

// Saves the frame as a JPEG (through a temporary file); false, with a log
// line, when it could not be written.
bool saveFrameJpeg(CQelBitmap* frame, const CQelString& file);
