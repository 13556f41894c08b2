/*
 * Checks how pixels are packed into bytes, read back, clipped and sampled, for format codes 1 to
 * 12 and for unknown codes. The tests lay a CBitmapLock over a small byte buffer, call the span
 * functions or setPixel and getPixel on it, and compare the raw bytes or the colours. Span calls
 * take the row before the column, and the samplers take the start row, start column, column step
 * and row step in that order. Filler values such as 0xEE or 9 are put in place beforehand, so that
 * an element which must stay untouched can be recognised.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "bitmap/PixelImage.h"

namespace {

// One row of the format table. The colour written and the colour read back are kept apart because
// a format may round a channel or not store it: format 1 has no alpha, so 0.25 comes back as 1.
struct FormatCase {
    int format;
    int bits;
    // One colour written and the bytes it must become.
    CVector4 colour;
    // Holds exactly one pixel, so its length must be bits / 8.
    std::vector<uint8_t> bytes;
    // What reading the bytes back gives.
    CVector4 readBack;
};

// The test body runs once for each FormatCase in the list further down, under a name such as
// Format5.
class PixelCodec : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PixelCodec, WritesTheDocumentedBytesAndReadsThemBack)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(getFormatBitsPerPixel(c.format), c.bits);
    // Two pixels, so the second one's position in the row is checked too.
    std::vector<uint8_t> row(static_cast<size_t>(2 * c.bits / 8), 0xEE);
    // The lock works directly on row, so the vector must outlive it and must not be resized while
    // the lock is used.
    const CBitmapLock lk = testsupport::lockOver(row, c.format, 2, 1);
    lk.setPixel(1, 0, c.colour);
    // The second half of the buffer is pixel 1. For a 16-bit format the row has 4 bytes and this
    // compares bytes 2 and 3.
    EXPECT_EQ(std::vector<uint8_t>(row.begin() + c.bits / 8, row.end()), c.bytes);
    EXPECT_EQ(row[0], 0xEE) << "the first pixel must stay untouched";
    const CVector4 back = lk.getPixel(1, 0);
    EXPECT_NEAR(back.x, c.readBack.x, 1e-6);
    EXPECT_NEAR(back.y, c.readBack.y, 1e-6);
    EXPECT_NEAR(back.z, c.readBack.z, 1e-6);
    EXPECT_NEAR(back.w, c.readBack.w, 1e-6);
}

// The four channels all differ, so swapped channels show up in the bytes. In eight bits they are
// 255, 128 (127.5 rounded up), 0 and 64 (63.75 rounded up).
const CVector4 kColour(1.0f, 0.5f, 0.0f, 0.25f);

// Words of more than one byte are stored low byte first. In format 11, 0.5 becomes 32768, or
// 0x8000, written as 00 80. Format 12 keeps raw floats without clamping, so 2.0 and -1.0 come back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    AllFormats, PixelCodec,
    ::testing::Values(
        FormatCase{1, 24, kColour, {255, 128, 0}, {1, 128 / 255.f, 0, 1}},
        FormatCase{2, 24, kColour, {0, 128, 255}, {1, 128 / 255.f, 0, 1}},
        FormatCase{3, 32, kColour, {255, 128, 0, 64}, {1, 128 / 255.f, 0, 64 / 255.f}},
        FormatCase{4, 32, kColour, {0, 128, 255, 64}, {1, 128 / 255.f, 0, 64 / 255.f}},
        // 5-6-5: red 31, green 32 (of 63), blue 0 -> 31 | 32 << 5 = 0x041F
        FormatCase{5, 16, kColour, {0x1F, 0x04}, {1, 32 / 63.f, 0, 1}},
        // 5-5-5-1: red 31, green 16, blue 0, alpha 0 -> 31 | 16 << 5 = 0x021F
        FormatCase{6, 16, kColour, {0x1F, 0x02}, {1, 16 / 31.f, 0, 0}},
        // 4-4-4-4: 15 | 8 << 4 | 0 << 8 | 4 << 12 = 0x408F
        FormatCase{7, 16, kColour, {0x8F, 0x40}, {1, 8 / 15.f, 0, 4 / 15.f}},
        // 3-3-2: red 7, green 4, blue 0 -> 7 | 4 << 3 = 0x27
        FormatCase{8, 8, kColour, {0x27}, {1, 4 / 7.f, 0, 1}},
        FormatCase{9, 8, kColour, {64}, {0, 0, 0, 64 / 255.f}},
        FormatCase{10, 8, CVector4(0.4f, 0.4f, 0.4f, 1), {102}, {0.4f, 0.4f, 0.4f, 1}},
        FormatCase{11, 64, kColour, {0xFF, 0xFF, 0x00, 0x80, 0, 0, 0x00, 0x40},
                   {1, 32768 / 65535.f, 0, 16384 / 65535.f}},
        FormatCase{12, 128, CVector4(2.0f, -1.0f, 0.5f, 0.25f),
                   {0, 0, 0, 0x40, 0, 0, 0x80, 0xBF, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3E},
                   {2.0f, -1.0f, 0.5f, 0.25f}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return "Format" + std::to_string(info.param.format); });

TEST(PixelCodecs, UnknownFormatsHaveNoBitsAndTouchNothing)
{
    for (int f : {0, 13, -1, 99})
        EXPECT_EQ(getFormatBitsPerPixel(f), 0);
    uint8_t byte = 7;
    CBitmapLock lk;
    // Everything but the format is valid, so the unknown code 13 is the one thing that can stop
    // the read and the write.
    lk.width = lk.height = 1;
    lk.rowSize = 1;
    lk.format = 13;
    lk.data = &byte;
    CVector4 out(9, 9, 9, 9);
    readPixelSpan(lk, &out, 0, 0, 1);
    writePixelSpan(lk, &out, 0, 0, 1, 0);
    EXPECT_EQ(byte, 7);
    EXPECT_EQ(out, CVector4(9, 9, 9, 9));
}

TEST(PixelCodecs, RunsAreClippedToTheLockedLayer)
{
    // Exactly four pixels of three bytes, with no spare room. A run that is not clipped would
    // write outside the vector.
    std::vector<uint8_t> pixels(4 * 3, 0);
    const CBitmapLock lk = testsupport::lockOver(pixels, 1, 4, 1);
    // The source needs six colours although four fit, because it covers the run before clipping.
    const CVector4 white[6] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    writePixelSpan(lk, white, 0, -1, 6, 0); // one pixel before and one after the row
    for (uint8_t b : pixels)
        EXPECT_EQ(b, 255);
    writePixelSpan(lk, white, 1, 0, 4, 0); // a row below the layer: nothing
    CVector4 out[3];
    // Starts at the last column and asks for three pixels, so one is inside the row and the other
    // two outputs must keep their values.
    readPixelSpan(lk, out, 0, 3, 3);
    EXPECT_EQ(out[0], CVector4(1, 1, 1, 1));
    EXPECT_EQ(out[1], CVector4()); // beyond the row: untouched
}

TEST(PixelCodecs, FormatRequestsPackAndUnpack)
{
    TBitmapFormat depth;
    depth.channelType = 3;
    depth.bitsPerChannel = 24;
    depth.alphaBits = 0;
    const int32_t packed = depth.pack();
    // The plain codes 1 to 12 each have a bit set among the low five. A packed request with those
    // bits at 0 can therefore not be mistaken for one.
    EXPECT_EQ(packed & 31, 0);
    const TBitmapFormat back = TBitmapFormat::unpack(packed);
    EXPECT_EQ(back.channelType, 3);
    EXPECT_EQ(back.bitsPerChannel, 24);
    EXPECT_EQ(back.alphaBits, 0);
    EXPECT_FALSE(back.floatingPoint);

    // The values are what unpack reports, not the bit layout of a pixel. Code 5 stores 5-6-5 and
    // code 8 stores 3-3-2, yet both report 8 bits per channel and 8 alpha bits, so pixel sizes
    // must come from getFormatBitsPerPixel.
    struct { int id, channel, bits, alpha; } plain[] = {
        {1, 1, 8, 8}, {2, 1, 8, 8}, {3, 2, 8, 8}, {4, 2, 8, 8}, {5, 2, 8, 8}, {6, 2, 5, 1},
        {7, 2, 4, 4}, {8, 2, 8, 8}, {9, 0, 8, 8}, {10, 0, 8, 8}, {11, 2, 16, 16}, {12, 2, 32, 32}};
    for (auto& p : plain) {
        const TBitmapFormat f = TBitmapFormat::unpack(p.id);
        EXPECT_EQ(f.channelType, p.channel) << p.id;
        EXPECT_EQ(f.bitsPerChannel, p.bits) << p.id;
        EXPECT_EQ(f.alphaBits, p.alpha) << p.id;
    }
}

using Image = testsupport::PixelImage;

// Compares channel by channel. A failure is reported at a line inside this helper, so callers that
// loop over cases add a SCOPED_TRACE to show which case it was.
void expectColour(const CVector4& got, const CVector4& want, float tolerance = 1e-6f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
    EXPECT_NEAR(got.w, want.w, tolerance);
}

TEST(PixelCodecs, DocumentedWordsAndBytesDecode)
{
    // In format 6 the top bit is alpha: 0x8000 is opaque black and 0x7FFF is white with alpha 0.
    // In format 8, 0x49 is binary 01 001 001, so red and green are 1 of 7 and blue is 1 of 3.
    struct { int format; std::vector<uint8_t> bytes; CVector4 want; } cases[] = {
        {6, {0x00, 0x80}, {0, 0, 0, 1}},
        {6, {0xFF, 0x7F}, {1, 1, 1, 0}},
        {8, {0xFF}, {1, 1, 1, 1}},
        {8, {0x49}, {1 / 7.f, 1 / 7.f, 1 / 3.f, 1}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.format);
        Image img(c.format, 1, 1);
        img.bytes = c.bytes;
        // Assigning a vector may move its storage, so the lock is pointed at the current bytes
        // again.
        img.lock.data = img.bytes.data();
        expectColour(img.lock.getPixel(0, 0), c.want);
    }
}

TEST(PixelCodecs, WritesRoundHalfUpAndClampEveryChannelIncludingNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity clamps to the end of the range and NaN becomes 0, before the fields are joined.
    // Format 7 with red -inf, green 1.5, blue NaN and alpha 3 gives 15 << 4 | 15 << 12 = 0xF0F0.
    // Clamping after the shift would change the neighbouring channels.
    struct { int format; CVector4 colour; std::vector<uint8_t> bytes; } cases[] = {
        {5, {1, 0, 0, 1}, {0x1F, 0x00}},
        {5, {0, 0, 1, 1}, {0x00, 0xF8}},
        {1, {0.5f, 0.498f, 0, 1}, {128, 127, 0}},
        {10, {0.2f, 0.9f, 0.9f, 1}, {51}}, // grey takes red alone
        // Out of range and NaN never spill into a neighbouring field.
        {1, {2.0f, -1.0f, nan, 1}, {255, 0, 0}},
        {5, {inf, nan, 7.0f, 1}, {0x1F, 0xF8}},
        {7, {-inf, 1.5f, nan, 3.0f}, {0xF0, 0xF0}},
        {8, {nan, 9.0f, 9.0f, 1}, {0xF8}},
        {9, {1, 1, 1, nan}, {0}},
        {11, {nan, 2.0f, -2.0f, 0.5f}, {0, 0, 0xFF, 0xFF, 0, 0, 0x00, 0x80}},
        {6, {1, 1, 1, 0.49f}, {0xFF, 0x7F}},
        {6, {0, 0, 0, 0.5f}, {0x00, 0x80}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.format);
        Image img(c.format, 1, 1);
        writePixelSpan(img.lock, &c.colour, 0, 0, 1, 0);
        EXPECT_EQ(img.bytes, c.bytes);
    }
}

TEST(PixelCodecs, ByteFormatsWriteBackEveryByteTheyReadAndClampEachChannel)
{
    // Every byte value in every channel position survives reading and writing.
    for (int format = 1; format <= 4; ++format) {
        const int bytes = getFormatBitsPerPixel(format) / 8;
        Image img(format, 256, 1);
        // The offset of 85 per channel keeps the bytes of one pixel different, while each channel
        // still runs through all 256 values. Pixel 200 gets 200, 29, 114 and 199, the sums
        // wrapping at 256.
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < bytes; ++c)
                img.bytes[static_cast<size_t>(i * bytes + c)] = static_cast<uint8_t>(i + 85 * c);
        const std::vector<uint8_t> original = img.bytes;
        std::vector<CVector4> colours(256);
        readPixelSpan(img.lock, colours.data(), 0, 0, 256);
        // Wipes the buffer between reading and writing, so a pixel the write skips cannot pass
        // with its old value.
        std::fill(img.bytes.begin(), img.bytes.end(), uint8_t(0xEE));
        writePixelSpan(img.lock, colours.data(), 0, 0, 256, 0);
        EXPECT_EQ(img.bytes, original) << "format " << format;
    }
    // Each channel clamps on its own, NaN and -0 give 0, halves round up.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Formats 2 and 4 store blue first, so their expected bytes run in the reverse colour order. A
    // channel of 0.51 / 255 rounds up to 1 and one of 0.49 / 255 rounds down to 0.
    struct { int format; CVector4 colour; std::vector<uint8_t> bytes; } cases[] = {
        {3, {nan, -0.0f, inf, -inf}, {0, 0, 255, 0}},
        {4, {nan, -0.0f, inf, -inf}, {255, 0, 0, 0}},
        {3, {1.0001f, -1e-30f, 0.51f / 255.0f, 0.49f / 255.0f}, {255, 0, 1, 0}},
        {4, {254.6f / 255.0f, 254.4f / 255.0f, 2.0f, nan}, {255, 254, 255, 0}},
        {2, {0.2f, 0.6f, nan, 0.0f}, {0, 153, 51}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.format);
        Image img(c.format, 1, 1);
        writePixelSpan(img.lock, &c.colour, 0, 0, 1, 0);
        EXPECT_EQ(img.bytes, c.bytes);
    }
}

TEST(PixelCodecs, WriteModesTestTheColoursAlpha)
{
    // Mode 0 writes always, mode 1 when alpha is above 0.5, mode 2 when it is below, and other
    // modes not at all. An alpha of exactly 0.5 is refused by both 1 and 2. NaN fails the
    // comparison and is not written either.
    struct { int mode; float alpha; bool written; } cases[] = {
        {0, 0.0f, true},  {1, 0.5f, false}, {1, 0.51f, true}, {1, 0.25f, false},
        {2, 0.25f, true}, {2, 0.5f, false}, {2, 0.75f, false}, {3, 1.0f, false},
        {-1, 0.0f, false}, {1, std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " alpha " << c.alpha);
        // Format 1 has no alpha of its own: the colour's alpha still decides.
        Image img(1, 1, 1);
        const CVector4 white(1, 1, 1, c.alpha);
        writePixelSpan(img.lock, &white, 0, 0, 1, c.mode);
        // A skipped pixel is expected to be 0, so this relies on a new Image starting with zeroed
        // bytes.
        EXPECT_EQ(img.bytes[0], c.written ? 255 : 0);
    }
}

TEST(PixelCodecs, ModesDecidePixelByPixelAlongTheSpan)
{
    Image img(3, 4, 1);
    const CVector4 span[4] = {{1, 0, 0, 0.9f}, {1, 0, 0, 0.1f}, {1, 0, 0, 0.6f}, {1, 0, 0, 0.5f}};
    writePixelSpan(img.lock, span, 0, 0, 4, 1);
    // Mode 1 keeps the pixels with alpha 0.9 and 0.6, stored as 230 and 153. The pixels with 0.1
    // and with exactly 0.5 stay zero, and the ones after them still land at their own places.
    EXPECT_EQ(img.bytes, (std::vector<uint8_t>{255, 0, 0, 230, 0, 0, 0, 0, 255, 0, 0, 153, 0, 0, 0, 0}));
}

TEST(PixelCodecs, WriteModesSkipSinglePixelsInsideARun)
{
    Image img(3, 5, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Written and skipped pixels alternate, with a NaN between two written ones. A skipped pixel
    // must neither end the run nor shift the rest of it.
    const CVector4 colours[5] = {{1, 1, 1, 0.2f}, {1, 1, 1, 0.5f}, {1, 1, 1, 0.9f}, {1, 1, 1, nan}, {1, 1, 1, 0.7f}};
    const struct {
        int mode;
        std::vector<bool> written;
    } table[] = {{0, {true, true, true, true, true}},
                 {1, {false, false, true, false, true}},
                 {2, {true, false, false, false, false}},
                 {7, {false, false, false, false, false}}};
    for (const auto& row : table) {
        // Refilled for each mode, since the pixels written in the previous round would otherwise
        // still read as 255.
        std::fill(img.bytes.begin(), img.bytes.end(), 7);
        writePixelSpan(img.lock, colours, 0, 0, 5, row.mode);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(img.bytes[size_t(4 * i)] == 255, row.written[size_t(i)]) << "mode " << row.mode << " pixel " << i;
    }
}

TEST(PixelCodecs, DownsampledSpanAveragesTwoByTwoBlocks)
{
    Image img(10, 4, 2);
    // The first block holds 0, 255, 255 and 0, with a mean of 127.5 or 0.5. The second holds 10,
    // 20, 30 and 40, with a mean of 25. Each output pixel uses two columns and two rows of the
    // source.
    img.bytes = {0, 255, 10, 20, //
                 255, 0, 30, 40};
    CVector4 out[2];
    readDownsampledSpan(img.lock, out, 0, 0, 2);
    expectColour(out[0], {0.5f, 0.5f, 0.5f, 1});
    expectColour(out[1], {25 / 255.f, 25 / 255.f, 25 / 255.f, 1});

    // Format 9 stores alpha alone, so the averaging shows in w while the colour stays black.
    Image alpha(9, 2, 2);
    alpha.bytes = {255, 255, 0, 0};
    readDownsampledSpan(alpha.lock, out, 0, 0, 1);
    expectColour(out[0], {0, 0, 0, 0.5f});
}

TEST(PixelSamplers, NearestWrapsInBothDirections)
{
    Image img(10, 4, 1);
    img.bytes = {0, 85, 170, 255};
    // Positions are floored and then wrapped to the width of 4. Starting at -9.5 with step -1, the
    // floors -10, -11, -12 and -13 give columns 2, 1, 0 and 3. A position of 1e30 does not fit an
    // int, so it has to be wrapped before it is converted.
    struct { float x0, dx; std::vector<float> grey; } cases[] = {
        {-1.0f, 0.0f, {1.0f}},                                   // column 3
        {4.0f, 0.0f, {0.0f}},                                    // column 0
        {0.0f, 1.0f, {0, 1 / 3.f, 2 / 3.f, 1, 0, 1 / 3.f}},     // runs past the edge
        {-9.5f, -1.0f, {2 / 3.f, 1 / 3.f, 0, 1}},               // backwards from far off
        {1e30f, 0.0f, {0.0f}},                                   // huge: no overflow
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, {0.0f}}, // not finite: column 0
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.x0);
        std::vector<CVector4> out(c.grey.size(), CVector4(9, 9, 9, 9));
        sampleSpanNearest(img.lock, out.data(), 0.0f, c.x0, c.dx, 0.0f, static_cast<int>(out.size()));
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i].x, c.grey[i], 1e-6) << i;
    }
}

TEST(PixelSamplers, BilinearMixesNeighboursWithWrapAround)
{
    Image img(1, 2, 1);
    img.bytes = {0, 0, 0, 255, 255, 255};
    CVector4 out[4];
    // x = 0, 0.5, 1, 1.5: column 1.5 mixes column 1 and the wrapped column 0.
    sampleSpanBilinear(img.lock, out, 0.0f, 0.0f, 0.5f, 0.0f, 4);
    // At a whole position the next column has no weight, so the exact colour of column 0 comes
    // back.
    expectColour(out[0], {0, 0, 0, 1});
    expectColour(out[1], {0.5f, 0.5f, 0.5f, 1});
    expectColour(out[2], {1, 1, 1, 1});
    expectColour(out[3], {0.5f, 0.5f, 0.5f, 1});

    // Rows: the argument order puts the row first; a column step of 0 with
    // a row step walks down the image.
    Image tall(10, 1, 2);
    tall.bytes = {0, 255};
    // The rows visited are 0.25, 0.75 and 1.25. The last one takes 0.75 of row 1 and 0.25 of the
    // wrapped row 0, which gives 0.75 again.
    sampleSpanBilinear(tall.lock, out, 0.25f, 0.0f, 0.0f, 0.5f, 3);
    EXPECT_NEAR(out[0].x, 0.25f, 1e-6);
    EXPECT_NEAR(out[1].x, 0.75f, 1e-6);
    EXPECT_NEAR(out[2].x, 0.75f, 1e-6); // y = 1.25 mixes row 1 and row 0
    EXPECT_EQ(out[2].w, 1.0f);

    Image alpha(9, 2, 1);
    alpha.bytes = {0, 255};
    // Column 0.5 lies halfway between alpha 0 and 255, so alpha is mixed as colours are.
    sampleSpanBilinear(alpha.lock, out, 0.0f, 0.5f, 0.0f, 0.0f, 1);
    expectColour(out[0], {0, 0, 0, 0.5f});
}

TEST(PixelSamplers, PositionsJustLeftOfTheEdgeBelongToTheLastColumn)
{
    // Wrapping must not round a position just below 0 up onto column 0: its
    // floor is -1, the last column, and the bilinear weight goes almost all
    // to the next column, the wrapped column 0.
    Image img(10, 4, 1);
    img.bytes = {0, 85, 170, 255};
    CVector4 out;
    // Adding the width first would give 4 - 1e-20, which a float rounds to 4 and so to column 0.
    // Taking the floor first gives -1, which is column 3 with value 1.
    sampleSpanNearest(img.lock, &out, 0.0f, -1e-20f, 0.0f, 0.0f, 1);
    EXPECT_NEAR(out.x, 1.0f, 1e-6);
    // Here the floor is -1 as well, but the fraction is almost 1. Nearly all the weight goes to
    // column 0, so the result is 0 where the nearest sampler gave 1.
    sampleSpanBilinear(img.lock, &out, 0.0f, -1e-9f, 0.0f, 0.0f, 1);
    EXPECT_NEAR(out.x, 0.0f, 1e-6);
    sampleSpanBilinear(img.lock, &out, 0.0f, -1e-9f, 0.0f, 1.0f, 1); // the same off the one-row path
    EXPECT_NEAR(out.x, 0.0f, 1e-6);
}

TEST(PixelSamplers, EmptyLayersAndUnknownFormatsWriteNothing)
{
    CVector4 out(9, 9, 9, 9);
    // The format is a valid one, so it is the missing pixel area that has to stop both samplers.
    // Wrapping by a width of 0 would otherwise divide by zero.
    CBitmapLock empty;
    empty.format = 1;
    sampleSpanBilinear(empty, &out, 0, 0, 1, 0, 1);
    sampleSpanNearest(empty, &out, 0, 0, 1, 0, 1);
    // Built as a real one-pixel image and switched to code 13 afterwards, so there is an area to
    // sample and the format alone prevents it.
    Image odd(1, 1, 1);
    odd.lock.format = 13;
    sampleSpanNearest(odd.lock, &out, 0, 0, 1, 0, 1);
    EXPECT_EQ(out, CVector4(9, 9, 9, 9));
}

TEST(PixelCodecs, DescriptorsOfCodesAndPackedRequests)
{
    EXPECT_EQ(TBitmapFormat::fromCode(7).bitsPerChannel, 4);
    TBitmapFormat f;
    f.channelType = 2;
    f.bitsPerChannel = 16;
    f.alphaBits = 16;
    f.floatingPoint = true;
    // fromCode takes both forms: the plain code 7 above and a packed request here. The
    // floating-point flag has to survive the packing too.
    const TBitmapFormat back = TBitmapFormat::fromCode(f.pack());
    EXPECT_TRUE(back.floatingPoint);
    EXPECT_EQ(back.bitsPerChannel, 16);
    // Packed requests are not among the codes with a pixel layout, so the answer is 0. A buffer
    // size must be worked out from a plain code.
    EXPECT_EQ(getFormatBitsPerPixel(f.pack()), 0);
}

} // namespace
