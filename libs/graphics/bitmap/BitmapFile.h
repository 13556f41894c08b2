// The file side of bitmaps that is not a member of CQelBitmap: the file-type
// filters, the save-type extensions, the image library's start and end, and
// array loads and saves through a software bitmap.
#pragma once

#include "containers/Array2D.h"
#include "math/Vector.h"
#include "text/QelString.h"

// The save filter, entries in save-type order.
CQelString getBitmapFileFormats();
// The load filter.
CQelString getBitmapFileFormatsLoad();
// ".bmp", ".jpg", ".tif", ".tga", ".png", ".gif", ".pcx" for the save types
// 0 to 6; ".error" for any other.
CQelString getBitmapFileExtension(int type);

// Start and end of the image library, called once by the application.
void initialiseImageLibrary();
void shutdownImageLibrary();

class CStream;
struct SImageExtent;

// The size of the picture that the image in the stream declares, read
// before any pixel is decoded, so that a reader can refuse a picture larger
// than it can hold. The stream is back where it was. False, with the
// loader's report, when the type is unknown, the header is damaged or the
// picture lies beyond the loader's limits (bitmap/ImageHeader.h).
bool probeImageExtent(CStream& stream, const CQelString& name, SImageExtent& extent);

// A colour image (set-size, clear-other-channel, load mode 0) into the array;
// false when it could not be read (the array then holds the missing-image
// pattern).
bool loadArrayVecFromFile(const CQelString& name, Array2D<CVector4>& array);
// The array as an image file of the save type; false when it failed.
bool saveArrayVecToFile(const Array2D<CVector4>& array, int format, const CQelString& name, int type);
