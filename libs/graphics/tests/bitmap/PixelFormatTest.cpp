#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitmap/PixelFormat.h"

namespace {

struct FormatCase {
    int format;
    int bits;
    // One colour written and the bytes it must become.
    CVector4 colour;
    std::vector<uint8_t> bytes;
    // What reading the bytes back gives.
    CVector4 readBack;
};

class PixelCodec : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PixelCodec, WritesTheDocumentedBytesAndReadsThemBack)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(getFormatBitsPerPixel(c.format), c.bits);
    // Two pixels, so the second one's position in the row is checked too.
    std::vector<uint8_t> row(static_cast<size_t>(2 * c.bits / 8), 0xEE);
    CBitmapLock lk;
    lk.width = 2;
    lk.height = 1;
    lk.rowSize = static_cast<int>(row.size());
    lk.format = c.format;
    lk.data = row.data();
    lk.setPixel(1, 0, c.colour);
    EXPECT_EQ(std::vector<uint8_t>(row.begin() + c.bits / 8, row.end()), c.bytes);
    EXPECT_EQ(row[0], 0xEE) << "the first pixel must stay untouched";
    const CVector4 back = lk.getPixel(1, 0);
    EXPECT_NEAR(back.x, c.readBack.x, 1e-6);
    EXPECT_NEAR(back.y, c.readBack.y, 1e-6);
    EXPECT_NEAR(back.z, c.readBack.z, 1e-6);
    EXPECT_NEAR(back.w, c.readBack.w, 1e-6);
}

const CVector4 kColour(1.0f, 0.5f, 0.0f, 0.25f);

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
    std::vector<uint8_t> pixels(4 * 3, 0);
    CBitmapLock lk;
    lk.width = 4;
    lk.height = 1;
    lk.rowSize = 12;
    lk.format = 1;
    lk.data = pixels.data();
    const CVector4 white[6] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    writePixelSpan(lk, white, 0, -1, 6, 0); // one pixel before and one after the row
    for (uint8_t b : pixels)
        EXPECT_EQ(b, 255);
    writePixelSpan(lk, white, 1, 0, 4, 0); // a row below the layer: nothing
    CVector4 out[3];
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
    EXPECT_EQ(packed & 31, 0);
    const TBitmapFormat back = TBitmapFormat::unpack(packed);
    EXPECT_EQ(back.channelType, 3);
    EXPECT_EQ(back.bitsPerChannel, 24);
    EXPECT_EQ(back.alphaBits, 0);
    EXPECT_FALSE(back.floatingPoint);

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

} // namespace
