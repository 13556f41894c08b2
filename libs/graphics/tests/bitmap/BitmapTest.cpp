/*
 * GoogleTest cases that drive bitmaps through sizing, locking, filling, array transfer, raw
 * streaming, format conversion and reload decisions. Most tests build a small bitmap, fill it with
 * a flat colour or with colours derived from the pixel position, run one operation and compare
 * exact stored bytes through pixelBytes or floats with a tolerance. Volumes and cube maps are
 * reached one layer at a time, so setCurrentLayer has to come before the fill or read it is meant
 * for. Stream tests that write and then read back rewind the stream in between.
 */
#include <gtest/gtest.h>

#include "bitmap/PixelImage.h"
#include "bitmap/QelBitmap.h"
#include "core/LogCapture.h"
#include "io/MemoryStream.h"
#include "software/BinBitmap.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

using namespace testsupport;

namespace {

// The three-argument setSize takes the format third, while the five-argument form used elsewhere
// takes the depth third and the format fourth. The returned reference pointer owns the bitmap.
qel_refptr<CBinBitmap> makeBitmap(int w, int h, int format)
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(w, h, format);
    return b;
}

// Pixel (x, y) gets the colour (x / 10, y / 10, 0, 1).
void paintCoordinates(CQelBitmap& b)
{
    // Pixels are written through the lock object, so setPixel belongs between lock and unlock.
    // Sizes up to 11 keep both channels within 0 to 1.
    CBitmapLock lk;
    b.lock(lk);
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
            lk.setPixel(x, y, CVector4(x / 10.0f, y / 10.0f, 0, 1));
    b.unlock(lk);
}

TEST(Bitmap, NewBitmapDefaultsAndGeometry)
{
    CBinBitmap b;
    EXPECT_EQ(b.getFormat(), 1);
    EXPECT_EQ(b.getWidth(), 0);
    EXPECT_EQ(b.getMagFilter(), 1);
    EXPECT_EQ(b.getMinFilter(), 2);
    EXPECT_EQ(b.getMipMapMaxLevel(), -1);
    EXPECT_EQ(b.getBitmapMode(), 1);

    b.setSize(4, 4, 1, 3, true); // depth 1 is never a cube map
    EXPECT_EQ(b.getBitmapMode(), 1);
    b.setSizeCube(4, 4, 3);
    EXPECT_EQ(b.getBitmapMode(), 3);
    EXPECT_EQ(b.getDepth(), 6);
    // The cube flag is part of the comparison: six layers of the same size and format do not match
    // when a plain volume is asked for.
    EXPECT_FALSE(b.hasFormat(4, 4, 6, 3, false));
    EXPECT_TRUE(b.hasFormat(4, 4, 6, 3, true));
    b.setSize(4, 4, 5, 3, false);
    EXPECT_EQ(b.getBitmapMode(), 2);

    b.setSize(4, 4, 12);
    // 4 x 4 pixels at 16 bytes each give 256; the cube flag in the next check multiplies that by
    // six faces even though depth 1 is passed.
    EXPECT_EQ(b.getDataSize(), 256);
    EXPECT_EQ(getBitmapSize(4, 4, 1, 12, true), 6 * 256);
    // Format 13 has no known pixel size, so the data size is 0, yet the width and height still
    // count for getRect, which insets the 4 x 4 area by 1 on each side.
    b.setSize(4, 4, 13);
    EXPECT_EQ(b.getDataSize(), 0);
    EXPECT_EQ(b.getRect(1), CIntRect(1, 1, 3, 3));
}

TEST(Bitmap, LayersAreLockedSeparately)
{
    CBinBitmap b;
    b.setSize(2, 2, 3, 10, false);
    b.setCurrentLayer(1);
    b.fill(CVector4(1, 1, 1, 1));
    b.setCurrentLayer(0);
    // The fill went to layer 1 alone, so layer 0 still holds its initial zero.
    EXPECT_EQ(pixelBytes(b, 1, 1), std::vector<int>{0});
    b.setCurrentLayer(1);
    EXPECT_EQ(pixelBytes(b, 1, 1), std::vector<int>{255});
    b.setCurrentLayer(3); // beyond the layers: nothing is mapped
    CBitmapLock lk;
    b.lock(lk);
    EXPECT_EQ(lk.data, nullptr);
}

TEST(Bitmap, ArrayTransfersRoundTrip)
{
    auto b = makeBitmap(5, 3, 3);
    paintCoordinates(*b);
    Array2D<CVector4> arr;
    b->getAsArrayVec(arr, nullptr);
    ASSERT_EQ(arr.width(), 5);
    ASSERT_EQ(arr.height(), 3);
    // The tolerance is one 8-bit step, since a channel such as 0.1 (25.5 of 255) cannot be stored
    // exactly.
    EXPECT_NEAR(arr.get(4, 2).x, 0.4f, 1.0f / 255);
    EXPECT_NEAR(arr.get(4, 2).y, 0.2f, 1.0f / 255);

    auto c = makeBitmap(1, 1, 1);
    c->setAsArrayVec(arr, 4, nullptr);
    EXPECT_TRUE(c->hasFormat(5, 3, 1, 4, false));
    EXPECT_EQ(pixelBytes(*c, 4, 2), (std::vector<int>{0, 51, 102, 255})); // B, G, R, A

    Array2D<float> floats;
    c->getAsArray(floats, nullptr);
    EXPECT_EQ(floats.width(), 20);
    // A row holds 5 pixels of 4 floats, so pixel 4 starts at index 16. Its first float is the x
    // channel, although the stored bytes put that channel third.
    EXPECT_NEAR(floats.get(4 * 4, 2), 0.4f, 1e-6);

    Array2D<float> ten(10, 1); // 2 pixels and 2 floats left over
    for (int i = 0; i < 10; ++i)
        ten.get(i, 0) = 1.0f;
    c->setAsArray(ten, 3, nullptr);
    EXPECT_EQ(c->getWidth(), 2);
    EXPECT_EQ(c->getHeight(), 1);

    // The rectangle form writes the rectangle's part of the array from row 0.
    c->setAsArrayVecRect(arr, 1, nullptr, CIntRect(1, 1, 3, 3));
    EXPECT_TRUE(c->hasFormat(2, 2, 1, 1, false));
    EXPECT_EQ(pixelBytes(*c, 0, 0), (std::vector<int>{26, 26, 0})); // array (1, 1)
    // A rectangle reaching outside the array writes only what lies inside.
    c->setAsArrayVecRect(arr, 1, nullptr, CIntRect(4, 2, 7, 5));
    EXPECT_EQ(pixelBytes(*c, 0, 0), (std::vector<int>{102, 51, 0}));
    // Array column 5 does not exist, so this pixel stays zero and shows nothing of the earlier 2 x
    // 2 content.
    EXPECT_EQ(pixelBytes(*c, 1, 0), (std::vector<int>{0, 0, 0}));
}

TEST(Bitmap, RectangleReadWrapsForAnyOffset)
{
    auto b = makeBitmap(4, 3, 3);
    paintCoordinates(*b);
    // The expected start is the offset modulo the size, taken as non-negative: -1000001 gives
    // column 3 of 4, -7 gives row 2 of 3, and 6 and 4 give column 2 and row 1.
    struct Case { CIntRect rect; int firstColumn, firstRow; };
    // left -1 starts at the last column and goes on with column 0; offsets
    // far beyond 16 times the size wrap the same way.
    for (const Case& c : {Case{CIntRect(-1, 0, 3, 2), 3, 0}, Case{CIntRect(-1000001, -7, -999997, -5), 3, 2},
                          Case{CIntRect(6, 4, 10, 6), 2, 1}}) {
        Array2D<CVector4> arr;
        b->getAsArrayVecRect(arr, nullptr, c.rect, false);
        ASSERT_EQ(arr.width(), 4);
        ASSERT_EQ(arr.height(), 2);
        for (int x = 0; x < 4; ++x) {
            EXPECT_NEAR(arr.get(x, 0).x, ((c.firstColumn + x) % 4) / 10.0f, 1.0f / 255) << x;
            EXPECT_NEAR(arr.get(x, 1).y, ((c.firstRow + 1) % 3) / 10.0f, 1.0f / 255) << x;
        }
    }
    // A rectangle wider than the bitmap tiles it.
    Array2D<CVector4> wide;
    b->getAsArrayVecRect(wide, nullptr, CIntRect(0, 0, 9, 1), false);
    // Column 8 wraps to 0 and column 5 to 1 in a bitmap 4 wide.
    EXPECT_NEAR(wide.get(8, 0).x, 0.0f, 1e-6);
    EXPECT_NEAR(wide.get(5, 0).x, 0.1f, 1.0f / 255);
}

TEST(Bitmap, RectangleReadOfAnEmptyBitmapDividesByNothing)
{
    CBinBitmap empty;
    Array2D<CVector4> arr;
    // There is no width or height to wrap by, yet the array still takes the rectangle's size, 2 -
    // (-3) = 5, and holds default vectors.
    empty.getAsArrayVecRect(arr, nullptr, CIntRect(-3, -3, 2, 2), false);
    ASSERT_EQ(arr.width(), 5);
    EXPECT_EQ(arr.get(4, 4), CVector4());
    // A reversed rectangle is empty.
    empty.getAsArrayVecRect(arr, nullptr, CIntRect(2, 2, -3, -3), false);
    EXPECT_EQ(arr.width(), 0);
}

TEST(Bitmap, CancellationStopsAtTheNextCheckedRow)
{
    auto b = makeBitmap(2, 20, 3);
    b->fill(CVector4(1, 1, 1, 1));
    qel_refptr<CBitmapCancel> cancel = new CBitmapCancel();
    cancel->requestStop();
    Array2D<CVector4> arr;
    b->getAsArrayVec(arr, cancel.get());
    EXPECT_EQ(arr.get(0, 0), CVector4()); // row 0 is checked: nothing copied
    Array2D<CVector4> src(2, 20);
    for (int y = 0; y < 20; ++y)
        src.set(0, y, CVector4(1, 0, 0, 1)), src.set(1, y, CVector4(1, 0, 0, 1));
    // The source is red and the bitmap white, so a single copied row 0 would show up as 255, 0, 0,
    // 255.
    b->setAsArrayVec(src, 3, cancel.get());
    // Nothing copied; re-sizing to the same geometry keeps the pixels.
    EXPECT_EQ(pixelBytes(*b, 0, 0), (std::vector<int>{255, 255, 255, 255}));
}

TEST(Bitmap, FillAndChecker)
{
    auto b = makeBitmap(40, 40, 1);
    b->loadChecker();
    // Squares are 16 pixels wide, black where x / 16 + y / 16 is even: (15, 20) gives 0 + 1, hence
    // white.
    EXPECT_EQ(pixelBytes(*b, 0, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixelBytes(*b, 16, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(pixelBytes(*b, 16, 16), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(pixelBytes(*b, 15, 20), (std::vector<int>{255, 255, 255}));
    b->fill(CVector4(0, 1, 0, 1));
    EXPECT_EQ(pixelBytes(*b, 39, 39), (std::vector<int>{0, 255, 0}));
}

TEST(Bitmap, RawDataRoundTripOfACubeMapComesBackAsAVolume)
{
    CBinBitmap cube;
    cube.setSizeCube(3, 2, 3);
    for (int face = 0; face < 6; ++face) {
        cube.setCurrentLayer(face);
        cube.fill(CVector4(face / 5.0f, 0, 1, 1));
    }
    CMemoryStream stream;
    cube.writeRawData(stream);
    // Five 32-bit header values take 20 bytes, followed by 6 faces of 2 rows, 3 pixels and 4
    // bytes. The header has no cube flag, which is why the copy reads back as mode 2 with depth 6.
    EXPECT_EQ(stream.getSize(), 20 + 6 * 2 * 3 * 4);
    stream.seek(0, 0);
    CBinBitmap back;
    ASSERT_TRUE(back.readRawData(stream));
    EXPECT_EQ(back.getBitmapMode(), 2);
    EXPECT_EQ(back.getDepth(), 6);
    back.setCurrentLayer(5);
    EXPECT_EQ(pixelBytes(back, 2, 1), (std::vector<int>{255, 0, 255, 255}));
    back.setCurrentLayer(2);
    // Face 2 was filled with 2 / 5 = 0.4, stored as 102, so the layer order survives the round
    // trip.
    EXPECT_EQ(pixelBytes(back, 0, 0), (std::vector<int>{102, 0, 255, 255}));
}

// A raw header (and optionally pixel bytes) as stored by writeRawData.
std::vector<uint8_t> rawHeader(int32_t w, int32_t h, int32_t d, int32_t f, int32_t row, size_t pixelBytes)
{
    // Values are written low byte first; the unsigned cast gives -4 the bytes FC FF FF FF. The row
    // size is taken as given, so a case can contradict the width, and the 0x5A filler makes pixel
    // bytes recognisable.
    std::vector<uint8_t> out;
    for (int32_t v : {w, h, d, f, row})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    out.resize(out.size() + pixelBytes, 0x5A);
    return out;
}

TEST(Bitmap, ReadRawDataRefusesDamagedStreamsAndKeepsTheBitmap)
{
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    // Each case breaks one rule: 4 pixels of 4 bytes need a row of 16, not 8, and two such rows
    // need 32 bytes, not 31.
    const Case cases[] = {
        {"short header", {1, 0, 0, 0, 1, 0}},
        {"negative width", rawHeader(-4, 2, 1, 1, 12, 100)},
        {"huge claimed size", rawHeader(30000, 30000, 4000, 12, 30000 * 16, 64)},
        {"unknown format", rawHeader(2, 2, 1, 13, 6, 12)},
        {"row size below the pixels", rawHeader(4, 2, 1, 3, 8, 16)},
        {"pixels missing at the end", rawHeader(4, 2, 1, 3, 16, 31)},
    };
    for (const Case& c : cases) {
        auto b = makeBitmap(2, 2, 1);
        b->fill(CVector4(1, 0, 0, 1));
        std::vector<uint8_t> bytes = c.bytes;
        CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()), false);
        EXPECT_FALSE(b->readRawData(stream)) << c.what;
        // A refused read must leave size, format and pixels as they were, so the red 2 x 2 bitmap
        // is checked after every case.
        EXPECT_TRUE(b->hasFormat(2, 2, 1, 1, false)) << c.what;
        EXPECT_EQ(pixelBytes(*b, 1, 1), (std::vector<int>{255, 0, 0})) << c.what;
    }
    // A writer with padded rows is read row by row.
    std::vector<uint8_t> padded = rawHeader(1, 2, 1, 1, 4, 8);
    // Each row is 3 pixel bytes plus 1 of padding, so row 1 starts 4 bytes after the header.
    // Ignoring the padding would put the 7 in the second channel instead of the first.
    padded[20 + 4] = 7;
    CMemoryStream stream(padded.data(), static_cast<int>(padded.size()), false);
    CBinBitmap b;
    ASSERT_TRUE(b.readRawData(stream));
    EXPECT_EQ(pixelBytes(b, 0, 1), (std::vector<int>{7, 0x5A, 0x5A}));
}

TEST(Bitmap, PixelsStreamWithoutHeader)
{
    auto b = makeBitmap(3, 2, 10);
    b->fill(CVector4(1, 1, 1, 1));
    CMemoryStream stream;
    b->writePixels(stream);
    // Only 3 x 2 one-byte pixels are written, so the reading bitmap must already have the right
    // size and format.
    EXPECT_EQ(stream.getSize(), 6);
    auto c = makeBitmap(3, 2, 10);
    stream.seek(0, 0);
    c->readPixels(stream);
    EXPECT_EQ(pixelBytes(*c, 2, 1), std::vector<int>{255});
}

TEST(Bitmap, NewFormatConvertsAndStretches)
{
    auto b = makeBitmap(2, 2, 3);
    paintCoordinates(*b);
    // Asking for the present geometry returns the same object with one more reference, otherwise a
    // new object with a count of 1. Either way the caller holds a raw pointer and must call
    // decRef.
    CQelBitmap* same = b->createNewFormat(2, 2, 3);
    EXPECT_EQ(same, b.get());
    EXPECT_EQ(b->getRefCount(), 2);
    same->decRef();
    CQelBitmap* bigger = b->createNewFormat(4, 4, 1);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(bigger->getRefCount(), 1);
    // Pixel (3, 3) of the 4 x 4 result comes from source pixel (1, 1), whose 0.1 channels are
    // stored as 26.
    EXPECT_EQ(pixelBytes(*bigger, 3, 3), (std::vector<int>{26, 26, 0}));
    bigger->decRef();
}

TEST(Bitmap, ReloadRules)
{
    CBinBitmap b;
    EXPECT_FALSE(b.canReload()); // no command
    b.setLoadImmediately(false);
    TempFolder tmp;
    const std::string path = tmp.file("missing.png");
    // The temporary stream lives only until this call ends, and a bitmap loaded this way cannot be
    // reloaded.
    b.loadFromStream(CQelString(u"stream"), *qel_refptr<CMemoryStream>(new CMemoryStream()), true, true, 0);
    EXPECT_FALSE(b.canReload());
    EXPECT_EQ(b.getLoadCommand().type, 3);
    LogCapture quiet;
    b.loadFromFile(u"\u00A7" + fromUtf8(path), true, false, 0);
    b.setDeferred(true);
    EXPECT_FALSE(b.canReload()); // clear-other-channel off and load mode 0
    // Only the last argument differs from the load above, so load mode 2 alone turns canReload to
    // true.
    b.loadFromFile(u"\u00A7" + fromUtf8(path), true, false, 2);
    b.setDeferred(true);
    EXPECT_TRUE(b.canReload());
}

} // namespace
