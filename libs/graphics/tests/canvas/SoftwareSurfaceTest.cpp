/*
 * Exercises the software canvas and bitmap: spans and arrays on a pixel buffer owned by the test,
 * drawing into one layer of a bitmap, change notification and impossible sizes. The canvas writes
 * straight into the buffer given to setSurface, so results can be read there as bytes. A bitmap is
 * drawn on through a canvas that is valid only between lockCanvas and unlockCanvas.
 */
#include <gtest/gtest.h>

#include "bitmap/PixelImage.h"
#include "bitmap/QelBitmap.h"
#include "canvas/PenBrush.h"
#include "core/LogCapture.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"

using namespace testsupport;

namespace {

class CountingUpdate : public CQelBitmapUpdateInterface {
public:
    void bitmapChanged(CQelBitmap* b) override
    {
        ++calls;
        last = b;
    }
    int calls = 0;
    CQelBitmap* last = nullptr;
};

TEST(SoftwareSurface, SpansAndArraysWorkOnTheSurface)
{
    // Holds 4 by 3 pixels of 3 bytes, so a row takes 12 bytes, matching the 12 and the 24 bits
    // passed to setSurface.
    std::vector<uint8_t> pixels(4 * 3 * 3, 0);
    CBinCanvas canvas(nullptr);
    canvas.setSurface(pixels.data(), 4, 3, 12, 24, 1);
    EXPECT_EQ(canvas.getWidth(), 4);
    EXPECT_EQ(canvas.getPixelHeight(), 3);
    const CVector4 red[2] = {{1, 0, 0, 1}, {1, 0, 0, 1}};
    EXPECT_EQ(canvas.setPixelSpan(red, 2, 3, 2, 0), 1); // the second pixel is outside the row
    // Row 2 starts at byte 24 and pixel 3 lies 9 bytes further, so this is byte 33, the red byte
    // of the last pixel.
    EXPECT_EQ(pixels[2 * 12 + 9], 255);
    CVector4 back[1];
    canvas.getPixelSpan(back, 2, 3, 1);
    EXPECT_EQ(back[0], CVector4(1, 0, 0, 1));
    uint8_t raw[3];
    EXPECT_EQ(canvas.getPixelSpan(raw, 2, 3, 1), 1);
    EXPECT_EQ(raw[0], 255);
    EXPECT_EQ(canvas.getPixelSpan(raw, 2, 3, 2), 0); // refused, not read past the row

    Array2D<CVector4> arr;
    canvas.getAsArrayVec(arr);
    EXPECT_EQ(arr.get(3, 2), CVector4(1, 0, 0, 1));
    Array2D<CVector4> wrapped;
    // Coordinates outside the surface wrap round: (-1, -1) becomes (3, 2) on the 4 by 3 surface,
    // which is the red pixel.
    canvas.getAsArrayVecRect(wrapped, CIntRect(-1, -1, 1, 1));
    EXPECT_EQ(wrapped.get(0, 0), CVector4(1, 0, 0, 1));
    Array2D<CVector4> blue(2, 2);
    for (int i = 0; i < 4; ++i)
        blue.getData()[i] = CVector4(0, 0, 1, 1);
    canvas.setAsArrayVec(blue); // the surface keeps its size
    EXPECT_EQ(canvas.getWidth(), 4);
    EXPECT_EQ(canvas.getPixel(1, 1), CVector4(0, 0, 1, 1));
    EXPECT_EQ(canvas.getPixel(3, 2), CVector4(1, 0, 0, 1));

    canvas.beginAccess();
    canvas.beginAccess();
    canvas.endAccess();
    EXPECT_EQ(canvas.getAccessCount(), 1);

    // A surface whose pixel size does not match its format is not drawn on.
    canvas.setSurface(pixels.data(), 4, 3, 12, 32, 1);
    canvas.setPixelSpan(red, 0, 0, 1, 0);
    // The blue square left 0 in this red byte, so a red pixel drawn here would show as 255.
    EXPECT_EQ(pixels[0], 0);
}

TEST(SoftwareSurface, BitmapCanvasesDrawIntoTheCurrentLayer)
{
    CBinCreator creator;
    qel_refptr<CQelBitmap> bitmap = creator.createBitmap();
    EXPECT_EQ(bitmap->getRefCount(), 1);
    bitmap->setSize(3, 3, 2, 3, false);
    bitmap->setCurrentLayer(1);
    CBitmapCanvasAccess access;
    bitmap->lockCanvas(access);
    ASSERT_NE(access.canvas, nullptr);
    access.canvas->fill(CVector4(0, 1, 0, 1));
    bitmap->unlockCanvas(access);
    EXPECT_EQ(access.canvas, nullptr);
    EXPECT_EQ(pixelBytes(*bitmap, 2, 2), (std::vector<int>{0, 255, 0, 255}));
    // pixelBytes reads the current layer, so switching back shows that the fill reached layer 1
    // alone.
    bitmap->setCurrentLayer(0);
    EXPECT_EQ(pixelBytes(*bitmap, 2, 2), (std::vector<int>{0, 0, 0, 0}));

    qel_refptr<CQelCanvas> canvas = creator.createCanvas();
    ASSERT_TRUE(canvas);
    EXPECT_NE(canvas->Pen(), nullptr);
    EXPECT_NE(canvas->Brush(), nullptr);
}

TEST(SoftwareSurface, ChangeNotificationsReachTheUpdateInterface)
{
    CBinBitmap b;
    b.notifyChanged(); // nothing set: nothing happens
    qel_refptr<CountingUpdate> update = new CountingUpdate();
    b.m_updateInterface = update.get();
    b.notifyChanged();
    EXPECT_EQ(update->calls, 1);
    EXPECT_EQ(update->last, &b);
}

TEST(SoftwareSurface, ImpossibleSizesGiveAnEmptyBitmap)
{
    LogCapture log;
    CBinBitmap b;
    // The product is 10,000,000,000 pixels, more than a 32-bit integer can hold.
    b.setSize(100000, 100000, 12);
    EXPECT_EQ(b.getWidth(), 0);
    b.setSize(-3, 4, 1);
    EXPECT_EQ(b.getWidth(), 0);
    // Filling the empty bitmap must add no log line: the two expected below match the two refused
    // sizes.
    b.fill(CVector4(1, 1, 1, 1));
    EXPECT_EQ(log.lines.size(), 2u);
}

} // namespace
