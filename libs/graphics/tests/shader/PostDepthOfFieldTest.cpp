// Depth-of-field focus on float targets: the nearest distance beyond the
// no-blur distance, the adapted focus with its clamps, and the sample grid
// of GenerateDoFImage.
#include <cmath>

#include "PostTestParts.h"

namespace {

using testsupport::FloatTarget;

class GLPostDepthOfField : public posttest::GLPostFixture {
protected:
    float nearest(const std::vector<CVector4>& samples)
    {
        FloatTarget pair(2, 1);
        pair.clear({-1, -1, -1, -1});
        qel_refptr<MinDoFImage_Material> m = new MinDoFImage_Material;
        m->setTexture(postdof::kMinBaseTexture, testsupport::makeFloatTexture(4, 4, samples));
        // The chain's values: one fragment over the whole 4 x 4 image.
        m->setVec2(postdof::kMinFragmentToTexture, 1.0f, 1.0f);
        m->setVec2(postdof::kMinFragmentToPixel, 0.25f, 0.25f);
        EXPECT_TRUE(pass(make(&createMinDoFImageShader), m, pair, {0, 0, 1, 1}));
        EXPECT_EQ(pair.texel(1, 0).x, -1.0f);
        const CVector4 t = pair.texel(0, 0);
        EXPECT_EQ(t.x, t.y);
        EXPECT_EQ(t.w, 1.0f);
        return t.x;
    }

    float adapt(float current, float previous, float time)
    {
        FloatTarget one(1, 1);
        qel_refptr<CalculateAdaptedDoF_Material> m = new CalculateAdaptedDoF_Material;
        m->setTexture(postdof::kAdaptBaseTexture,
                      testsupport::makeFloatTexture(2, 1, {{current, 0, 0, 1}, {previous, 0, 0, 1}}));
        m->setFloat(postdof::kAdaptTime, time);
        EXPECT_TRUE(pass(make(&createCalculateAdaptedDoFShader), m, one));
        return one.texel(0, 0).x;
    }
};

TEST_F(GLPostDepthOfField, TheNearestDistanceCountsOnlySamplesBeyondTheNoBlurDistance)
{
    std::vector<CVector4> near(16, CVector4(0.1f, 0.2f, 0.0f, 1.0f));
    near[5] = {0.0f, 0.3f, 0.0f, 1.0f}; // exactly at the default no-blur distance
    EXPECT_EQ(nearest(near), 10000.0f);

    std::vector<CVector4> mixed(16, CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    mixed[3] = {7.0f, 0.0f, 0.0f, 1.0f};
    mixed[9] = {3.0f, 4.0f, 0.0f, 99.0f}; // length 5; alpha is not read
    mixed[15] = {0.0f, 0.0f, -9.0f, 1.0f};
    EXPECT_FLOAT_EQ(nearest(mixed), 5.0f);

    // Every one of the sixteen samples is read: the nearest one wins
    // wherever it lies (the bottom row and the left column included).
    for (int i = 0; i < 16; ++i) {
        std::vector<CVector4> one(16, CVector4(9.0f, 0.0f, 0.0f, 1.0f));
        one[static_cast<size_t>(i)] = {0.0f, 2.0f, 0.0f, 1.0f};
        EXPECT_FLOAT_EQ(nearest(one), 2.0f) << "sample " << i;
    }
}

TEST_F(GLPostDepthOfField, TheAdaptedFocusBlendsClampedValues)
{
    struct Row {
        float current, previous, time, expected;
    };
    const Row rows[] = {
        {4, 2, 1, 4}, {4, 2, 0, 2}, {4, 2, 0.5f, 3}, {25, 2, 1, 25}, {-3, 2, 1, 0}, {4, -1, 0, 0},
        // An empty measurement (the sky) pulls the focus to the far limit.
        {10000, 5, 1, 1024}, {2000, 5, 0.5f, 514.5f},
    };
    for (const Row& r : rows)
        EXPECT_FLOAT_EQ(adapt(r.current, r.previous, r.time), r.expected)
            << r.current << " " << r.previous << " " << r.time;

    // CopyBackAdaptedDoF hands the one texel on.
    FloatTarget pair(2, 1);
    qel_refptr<CopyBackAdaptedDoF_Material> copy = new CopyBackAdaptedDoF_Material;
    copy->setTexture(0, flat(1, 1, {6.5f, 6.5f, 6.5f, 1}));
    EXPECT_TRUE(pass(make(&createCopyBackAdaptedDoFShader), copy, pair, {1, 0, 2, 1}));
    EXPECT_EQ(pair.texel(1, 0).x, 6.5f);
}

TEST_F(GLPostDepthOfField, GenerateSamplesTheCentresOfAGridOverTheRectangle)
{
    // r and g hold u and v, interpolated linearly.
    std::vector<CVector4> ramp;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.push_back({(x + 0.5f) / 64.0f, (y + 0.5f) / 64.0f, 0.0f, 1.0f});
    qel_refptr<CGLBitmap> position = testsupport::makeFloatTexture(64, 64, ramp, true);
    FloatTarget target(4, 4);
    qel_refptr<GenerateDoFImage_Material> m = new GenerateDoFImage_Material;
    m->setTexture(postdof::kGenerateBaseTexture, position);
    m->setVec2(postdof::kGenerateFragmentToTexture, 0.25f, 0.25f);
    m->setVec4(postdof::kGenerateTextureRect, 0.25f, 0.25f, 0.75f, 0.75f);
    ASSERT_TRUE(pass(make(&createGenerateDoFImageShader), m, target));
    const float at[] = {0.3125f, 0.4375f, 0.5625f, 0.6875f};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_NEAR(target.texel(x, y).x, at[x], 1e-4f);
            EXPECT_NEAR(target.texel(x, y).y, at[y], 1e-4f);
        }
}

} // namespace
