// How large an image file says its picture is, read before anything is
// decoded, and the largest picture the loader accepts.
//
// A header of a few bytes can claim a picture of billions of pixels, and the
// image library allocates (and clears) the whole picture before it finds out
// that the pixels are missing. The loader therefore reads the declared size
// first: through the image library's header-only load for the formats that
// have one, and through the readers here for the formats that have none
// (GIF, DDS, SGI, MNG, XBM, JPEG 2000, Koala). An image beyond the
// limits below is refused like an undecodable one.
#pragma once

#include <cstdint>

class CStream;

// The limits, each larger than any texture the engine can use (graphics
// cards offer at most 16384 texels a side; the settings offer 1024):
// no side longer than kMaxImageSide, no more than kMaxImagePixels pixels
// (as many as an 8192 x 8192 picture), and no more than kMaxImageBytes for
// the decoded picture at the depth the file declares.
inline constexpr int64_t kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t(8192) * 8192;
inline constexpr int64_t kMaxImageBytes = int64_t(256) << 20;

// What a header declares: the size in pixels and the bytes the decoded
// picture needs (at least width x height x bits per pixel / 8).
struct SImageExtent {
    int64_t width = 0;
    int64_t height = 0;
    int64_t bytes = 0;
};

// The extent of width x height pixels of the given bits per pixel.
SImageExtent imageExtent(int64_t width, int64_t height, int64_t bitsPerPixel);

// Whether an image of that extent is within the limits (an empty one is:
// its decoder refuses it on its own).
bool imageExtentAllowed(const SImageExtent& extent);

// The formats whose size is read here rather than by the image library.
enum class EImageHeaderKind { GIF, DDS, SGI, MNG, XBM, J2K, JP2, Koala };

// Reads the declared extent of an image of that kind whose first byte is at
// the stream position start. The largest picture the decoder could make from
// the file counts (a GIF's screen or its first frame, every frame header of
// an MNG). False when the header is missing, damaged or cut short, and for
// an XBM whose data holds fewer numbers than the picture has bytes (the
// image library's reader would wait for them forever). The stream's
// position is left anywhere.
bool readDeclaredExtent(EImageHeaderKind kind, CStream& stream, int64_t start, SImageExtent& extent);

// Whether the lengths that a PNG, JNG or MNG file gives its chunks fit in
// the stream from the file's first byte at start. The image library
// allocates a chunk of the length its file claims before it reads the
// data, so a file of a few bytes claiming gigabytes would cost that much
// memory and time before failing; such a file is damaged. So is a JNG or
// MNG file that ends before an IEND: the library's reader of both does not
// see the end of its stream. True for files of other kinds. The stream's
// position is left anywhere.
bool declaredLengthsFitStream(CStream& stream, int64_t start);
// Windows icons: the image library makes a page's pixels for a bit count it
// supports (any other as 8 bits) but reads them for the count its header
// gives, past the end of what it made. True when every page's header gives
// a bit count of 1, 4, 8, 16, 24 or 32 and a positive width and height (or
// the page is a PNG image), read as the library reads it.
bool iconPagesSound(CStream& stream, int64_t start);
// TARGA: whether the image ID and the colour map (when the file has one)
// end within the stream and, for run-length coded pixels, whether the
// packets give every pixel before it ends and what is left of the file
// after the colour map holds at least a pixel's bytes for each row. The
// image library skips the ID with a seek and reads the packets through a
// buffer of what is left after it divided by the height: past the end that
// size is negative, and packets that end early, or a buffer smaller than a
// pixel, make it read on past the buffer.
bool targaDataWithinStream(CStream& stream, int64_t start);
// Pixel maps with text numbers (PBM, PGM, PPM): whether the width, height
// and largest value each fit in an int. The image library adds up the
// digits in an int, and a number that overflows it gave a picture whose
// rows it then read past their end.
bool pixelMapNumbersSound(CStream& stream, int64_t start);
// TIFF: whether the first directory's pixels have one sample or samples of
// at least eight bits. The image library stops the program on a failed
// assertion for several samples of fewer bits (eight samples of one bit).
bool tiffSamplesSound(CStream& stream, int64_t start);
// Sun raster: whether the header is whole, the width and height, read as the
// signed numbers the image library takes them for, are not negative, and the
// colour map ends within the stream. The library's header-only read gives a
// negative side as its size without the sign, and its decoder then writes
// the rows for the negative one, outside the picture it made; and it
// allocates a raw colour map of the length the header claims before reading
// it (3.5 GB for a file of 123 bytes).
bool sunRasterHeaderSound(CStream& stream, int64_t start);
