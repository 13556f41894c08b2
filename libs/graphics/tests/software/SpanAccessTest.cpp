#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bitmap/PixelImage.h"
#include "software/SpanAccess.h"

namespace {

// A grey (format 10) image whose pixel (x, y) holds x + 10 y.
struct GreyImage : testsupport::PixelImage {
    GreyImage(int w, int h) : PixelImage(10, w, h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bytes[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x + 10 * y);
    }
};

int value(const CVector4& c) { return static_cast<int>(std::lround(c.x * 255.0f)); }

TEST(SpanAccess, NearestWrapsInBothDirections)
{
    GreyImage image(4, 3);
    const struct {
        float v, u, du, dv;
        std::vector<int> want;
    } table[] = {
        {0, -1, 1, 0, {3, 0, 1}},          // x0 = -1 reads column 3
        {0, 4, 1, 0, {0, 1, 2}},           // x0 = 4 reads column 0
        {-1, 0.5f, 2, 0, {20, 22, 20}},    // row -1 is the last row; step 2 wraps
        {1, 3.9f, -1, 0, {13, 12, 11}},    // backwards
        {0, 0, 1, 1, {0, 11, 22, 3}},      // a diagonal, wrapping rows
        {0, 1e9f, 0, 0, {0}},              // far away: 1e9 mod 4 = 0
        {2, -1e6f - 3, 1, 0, {21, 22}},    // far to the left: -1000003 mod 4 = 1
    };
    for (const auto& row : table) {
        std::vector<CVector4> out(row.want.size());
        binspan::sampleNearest(image.lock, out.data(), row.v, row.u, row.du, row.dv, static_cast<int>(out.size()));
        std::vector<int> got;
        for (const CVector4& c : out)
            got.push_back(value(c));
        EXPECT_EQ(got, row.want) << "u " << row.u << " v " << row.v;
    }
}

TEST(SpanAccess, BilinearBlendsTheWrappedNeighbours)
{
    GreyImage image(2, 2); // 0 1 / 10 11
    CVector4 out[3];
    binspan::sampleBilinear(image.lock, out, 0, 1.5f, 0, 0, 1); // columns 1 and 0
    EXPECT_NEAR(out[0].x * 255.0f, 0.5f, 1e-4f);
    binspan::sampleBilinear(image.lock, out, 0.5f, 0, 0.25f, 0, 3); // rows 0 and 1 halfway
    EXPECT_NEAR(out[0].x * 255.0f, 5.0f, 1e-4f);
    EXPECT_NEAR(out[1].x * 255.0f, 5.25f, 1e-4f);
    EXPECT_NEAR(out[2].x * 255.0f, 5.5f, 1e-4f);
    binspan::sampleBilinear(image.lock, out, 1.25f, 0.75f, 1, 1, 1); // the generic path, both wrapping
    // Row 1 weighted 0.75, then the wrapped row 0 weighted 0.25.
    const float row1 = 0.25f * 10 + 0.75f * 11, row0 = 0.25f * 0 + 0.75f * 1;
    EXPECT_NEAR(out[0].x * 255.0f, 0.75f * row1 + 0.25f * row0, 1e-3f);
    EXPECT_EQ(out[0].w, 1.0f);
}

TEST(SpanAccess, NothingToSampleGivesTransparentBlack)
{
    GreyImage image(4, 4);
    CBitmapLock empty;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CVector4 out[2] = {CVector4(9, 9, 9, 9), CVector4(9, 9, 9, 9)};
    binspan::sampleNearest(empty, out, 0, 0, 1, 0, 2);
    EXPECT_EQ(out[1].w, 0.0f);
    out[0] = CVector4(9, 9, 9, 9);
    binspan::sampleBilinear(image.lock, out, 0, nan, 1, 0, 1);
    EXPECT_EQ(out[0].x, 0.0f);
    EXPECT_EQ(out[0].w, 0.0f); // not the opaque texel at column 0
}

} // namespace
