/*
 * Checks format conversion, scaling and halving of software bitmaps by comparing bytes. Source
 * pixels come mainly from a seeded noise generator, and the expected values are worked out by
 * hand, by averaging in the test, or by passing the same pixels through the pixel codec. Results
 * of the conversion call come back as raw pointers whose reference the test must release itself,
 * while halved bitmaps are held in counted pointers. The comparisons index rows as tightly packed,
 * with no padding at the end of a row.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "bitmap/PixelFormat.h"

#include "software/BinBitmap.h"
#include "software/BinCanvas.h"

namespace {

// The same seed gives the same bytes, so a failure can be repeated. The generator wraps modulo
// 2^32 and hands out its top byte, because the low bits of such a generator repeat after short
// periods. Seed 1 gives the state 1015568748, whose top byte is 60.
qel_refptr<CBinBitmap> noiseBitmap(int w, int h, int format, uint32_t seed)
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(w, h, format);
    uint32_t s = seed;
    for (int64_t i = 0; i < b->getDataSize(); ++i) {
        s = s * 1664525u + 1013904223u;
        b->getPixels()[i] = static_cast<uint8_t>(s >> 24);
    }
    return b;
}

// When size and format already match, the call hands back the bitmap itself with one more
// reference. The caller releases the result in the same way whether or not a new bitmap was made.
TEST(Resampling, NewFormatOfTheSameGeometryIsTheSameObject)
{
    qel_refptr<CBinBitmap> b = noiseBitmap(4, 4, 3, 1);
    const int before = b->getRefCount();
    CQelBitmap* same = b->createNewFormat(4, 4, 3);
    EXPECT_EQ(same, b.get());
    EXPECT_EQ(b->getRefCount(), before + 1);
    same->decRef();
}

// Formats 3 and 4 differ here only in bytes 0 and 2 of each four-byte pixel, so the conversion
// must swap those two and leave bytes 1 and 3 alone. The new bitmap arrives with a single
// reference, owned by the caller.
TEST(Resampling, NewFormatAtTheSameSizeConvertsExactly)
{
    qel_refptr<CBinBitmap> b = noiseBitmap(70, 3, 3, 7);
    CQelBitmap* bgr = b->createNewFormat(70, 3, 4);
    ASSERT_NE(bgr, nullptr);
    EXPECT_EQ(bgr->getRefCount(), 1);
    const uint8_t* s = b->getPixels();
    const uint8_t* d = static_cast<CBinBitmap*>(bgr)->getPixels();
    for (int i = 0; i < 70 * 3; ++i) {
        ASSERT_EQ(d[4 * i], s[4 * i + 2]);
        ASSERT_EQ(d[4 * i + 1], s[4 * i + 1]);
        ASSERT_EQ(d[4 * i + 2], s[4 * i]);
        ASSERT_EQ(d[4 * i + 3], s[4 * i + 3]);
    }
    bgr->decRef();
    EXPECT_EQ(getThreadCanvasPool()->freeCount(), getThreadCanvasPool()->totalCount()); // canvas given back
}

// What the pixel codec makes of a bitmap's pixels in another format.
std::vector<uint8_t> throughCodec(CBinBitmap& source, int format)
{
    // The result is read from the slice that the lock describes. It must stay locked until the
    // last row has been read, since unlocking clears the record.
    CBitmapLock in;
    source.lock(in);
    std::vector<uint8_t> bytes(static_cast<size_t>(in.width) * in.height * getFormatBitsPerPixel(format) / 8);
    // Copying the input record keeps width and height equal on both sides; only format, row size
    // and address are then pointed at the output buffer.
    CBitmapLock out = in;
    out.format = format;
    out.rowSize = in.width * getFormatBitsPerPixel(format) / 8;
    out.data = bytes.data();
    std::vector<CVector4> row(static_cast<size_t>(in.width));
    for (int y = 0; y < in.height; ++y) {
        readPixelSpan(in, row.data(), y, 0, in.width);
        writePixelSpan(out, row.data(), y, 0, in.width, 0);
    }
    source.unlock(in);
    return bytes;
}

TEST(Resampling, NewFormatAtTheSameSizeGivesTheCodecsBytesForEveryPair)
{
    // The byte formats among themselves (with and without alpha, either
    // channel order) and a few that pack channels into words.
    const int formats[] = {1, 2, 3, 4, 5, 7, 9, 10};
    for (int from : formats)
        for (int to : formats) {
            if (from == to)
                continue;
            SCOPED_TRACE(testing::Message() << from << " to " << to);
            // The seed differs for each pair, because the target number stays below 13: 1 to 2
            // gives 15, 2 to 1 gives 27.
            qel_refptr<CBinBitmap> b = noiseBitmap(67, 5, from, uint32_t(13 * from + to));
            CQelBitmap* converted = b->createNewFormat(67, 5, to);
            ASSERT_NE(converted, nullptr);
            const uint8_t* d = static_cast<CBinBitmap*>(converted)->getPixels();
            const std::vector<uint8_t> expected = throughCodec(*b, to);
            EXPECT_EQ(std::vector<uint8_t>(d, d + expected.size()), expected);
            converted->decRef();
        }
}

// The two middle pixels blend the sources by distance: 0.25 gives 200 * 0.25 = 50 and 0.75 gives
// 200 * 0.75 = 150. Positions outside the source centres take the edge pixel unmixed.
TEST(Resampling, NewSizeScalesBilinearly)
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(2, 1, 10);
    b->getPixels()[0] = 0;
    b->getPixels()[1] = 200;
    CQelBitmap* wide = b->createNewFormat(4, 1, 10);
    const uint8_t* d = static_cast<CBinBitmap*>(wide)->getPixels();
    // Centres 0.5, 1.5, 2.5, 3.5 map to source -0.25 (edge), 0.25, 0.75, 1.25 (edge).
    EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3]}), (std::vector<int>{0, 50, 150, 200}));
    wide->decRef();
}

TEST(Resampling, HalfSizeOfEvenSizesIsTheTwoByTwoAverage)
{
    qel_refptr<CBinBitmap> b = noiseBitmap(256, 256, 3, 3);
    qel_refptr<CBinBitmap> half = b->createHalfSize();
    ASSERT_EQ(half->getWidth(), 128);
    ASSERT_EQ(half->getHeight(), 128);
    ASSERT_EQ(half->getFormat(), 3);
    const uint8_t* s = b->getPixels();
    const uint8_t* d = half->getPixels();
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int sx, int sy) { return int(s[(sy * 256 + sx) * 4 + c]); };
                const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                // Comparing four times the result with the sum avoids a division and allows either
                // rounding. For a sum of 10, the average is 2.5 and both 2 (8) and 3 (12) pass.
                ASSERT_LE(std::abs(int(d[(y * 128 + x) * 4 + c]) * 4 - sum), 4) << x << "," << y << "," << c;
            }
}

TEST(Resampling, HalfSizeOfByteFormatsIsTheRoundedAverageOfEachByte)
{
    for (int format : {1, 2, 3, 4, 9, 10}) {
        SCOPED_TRACE(format);
        const int bytes = getFormatBitsPerPixel(format) / 8;
        qel_refptr<CBinBitmap> b = noiseBitmap(34, 6, format, uint32_t(format));
        qel_refptr<CBinBitmap> half = b->createHalfSize();
        ASSERT_EQ(half->getWidth(), 17);
        ASSERT_EQ(half->getHeight(), 3);
        ASSERT_EQ(half->getFormat(), format);
        const uint8_t* s = b->getPixels();
        const uint8_t* d = half->getPixels();
        auto at = [&](int x, int y, int c) { return int(s[(y * 34 + x) * bytes + c]); };
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 17; ++x)
                for (int c = 0; c < bytes; ++c) {
                    const int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                    at(2 * x + 1, 2 * y + 1, c);
                    // Here the rounding is exact, with halves going up: a sum of 5 gives 1, a sum
                    // of 6 gives 2.
                    ASSERT_EQ(int(d[(y * 17 + x) * bytes + c]), (sum + 2) / 4) << x << "," << y << "," << c;
                }
    }
}

TEST(Resampling, HalfSizeOntoASurfaceOfAnotherFormatConvertsTheAverage)
{
    qel_refptr<CBinBitmap> b = noiseBitmap(8, 4, 3, 21);
    // The 0xEE filling makes a pixel that was not written stand out from the expected average. The
    // vector is declared before the canvas that draws into it, so it is destroyed after it.
    std::vector<uint8_t> surface(4 * 2 * 4, 0xEE);
    qel_refptr<CBinCanvas> canvas = new CBinCanvas(nullptr);
    canvas->setSurface(surface.data(), 4, 2, 16, 32, 4);
    canvas->copyHalfSize(b.get());
    qel_refptr<CBinBitmap> half = b->createHalfSize();
    const uint8_t* h = half->getPixels();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(surface[4 * i], h[4 * i + 2]) << i;
        EXPECT_EQ(surface[4 * i + 1], h[4 * i + 1]) << i;
        EXPECT_EQ(surface[4 * i + 2], h[4 * i]) << i;
        EXPECT_EQ(surface[4 * i + 3], h[4 * i + 3]) << i;
    }
}

// An odd side is halved rounding down, so 255 becomes 127, but a side of 1 stays 1 and never
// reaches 0. A bitmap of one pixel therefore keeps its bytes.
TEST(Resampling, HalfSizeOfOddAndTinySizes)
{
    qel_refptr<CBinBitmap> odd = noiseBitmap(255, 256, 1, 5);
    qel_refptr<CBinBitmap> half = odd->createHalfSize();
    EXPECT_EQ(half->getWidth(), 127);
    EXPECT_EQ(half->getHeight(), 128);
    qel_refptr<CBinBitmap> one = noiseBitmap(1, 1, 1, 9);
    qel_refptr<CBinBitmap> stillOne = one->createHalfSize();
    EXPECT_EQ(stillOne->getWidth(), 1);
    EXPECT_EQ(std::vector<uint8_t>(stillOne->getPixels(), stillOne->getPixels() + 3),
              std::vector<uint8_t>(one->getPixels(), one->getPixels() + 3));
}

TEST(Resampling, MipChainFromAWideStripReachesOnePixelInEveryFormat)
{
    for (int format = 1; format <= 12; ++format) {
        qel_refptr<CBinBitmap> level = noiseBitmap(512, 1, format, 11);
        if (format == 12) // floats: keep them finite
            for (int i = 0; i < 512 * 4; ++i)
                reinterpret_cast<float*>(level->getPixels())[i] = 0.5f;
        int steps = 0;
        // Each pass must shrink the width or the loop would not end. From 512 it takes nine
        // halvings to reach 1, while the height stays at 1 throughout.
        while (level->getWidth() > 1) {
            level = level->createHalfSize();
            ++steps;
        }
        EXPECT_EQ(steps, 9) << format;
        EXPECT_EQ(level->getHeight(), 1);
        if (format == 12) {
            EXPECT_FLOAT_EQ(reinterpret_cast<float*>(level->getPixels())[0], 0.5f);
        }
    }
}

// Format 13 yields no pixel memory, yet the bitmap keeps its size. Halving must carry on without
// reading pixels and still report the halved width.
TEST(Resampling, HalfSizeOfABitmapWithoutPixelsIsEmptyButSized)
{
    CBinBitmap unknown;
    unknown.setSize(8, 8, 13);
    qel_refptr<CBinBitmap> half = unknown.createHalfSize();
    EXPECT_EQ(half->getWidth(), 4);
    EXPECT_EQ(half->getPixels(), nullptr);
}

} // namespace
