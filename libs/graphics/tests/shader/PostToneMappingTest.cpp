// Tone mapping of luminance alone on a float target: grey stays grey at the
// D65 white point, random colours keep their chromaticity, the curve's value
// at the white point, black stays black (never NaN) and alpha passes through.
#include <cmath>

#include "PostTestParts.h"
#include "core/Random.h"

namespace {

using testsupport::FloatTarget;

// x, y and Y of a linear sRGB colour (D65).
struct Chromaticity {
    float x, y, Y;
};
Chromaticity chromaticity(const CVector4& c)
{
    const double X = 0.4124 * c.x + 0.3576 * c.y + 0.1805 * c.z;
    const double Y = 0.2126 * c.x + 0.7152 * c.y + 0.0722 * c.z;
    const double Z = 0.0193 * c.x + 0.1192 * c.y + 0.9505 * c.z;
    const double s = X + Y + Z;
    return {static_cast<float>(X / s), static_cast<float>(Y / s), static_cast<float>(Y)};
}

class GLPostToneMapping : public posttest::GLPostFixture {
protected:
    std::vector<CVector4> map(const std::vector<CVector4>& texels, int size, float lumavg)
    {
        qel_refptr<BasicToneMapping_Material> m = new BasicToneMapping_Material;
        m->setTexture(posttone::kBaseTexture, testsupport::makeFloatTexture(size, size, texels));
        m->setTexture(posttone::kLumAverage, flat(1, 1, {lumavg, 0, 0, 1}));
        m->setVec2(posttone::kFragmentToTexture, 1.0f / static_cast<float>(size), 1.0f / static_cast<float>(size));
        FloatTarget target(size, size);
        EXPECT_TRUE(pass(make(&createBasicToneMappingShader), m, target));
        return target.read();
    }
};

TEST_F(GLPostToneMapping, GreyStaysGreyAtTheWhitePointAndTheCurveMeetsTwoLOverOnePlusL)
{
    // L = White (4) for the grey whose luminance is 4 (lumavg + 0.001) / middle grey.
    const float lumavg = 0.5f;
    const float middlegrey = 1.03f - 2.0f / (2.0f + std::log10(lumavg + 1.0f));
    const float v = 4.0f * (lumavg + 0.001f) / middlegrey;
    const std::vector<CVector4> out = map({{0.3f, 0.3f, 0.3f, 1}, {v, v, v, 0.75f}, {2, 2, 2, 1}, {100, 100, 100, 1}}, 2, lumavg);
    for (const CVector4& t : out) {
        const Chromaticity c = chromaticity(t);
        EXPECT_NEAR(c.x, 0.3127f, 1e-3f);
        EXPECT_NEAR(c.y, 0.3290f, 1e-3f);
        EXPECT_NEAR(t.x, t.y, 1e-3f * t.y);
        EXPECT_NEAR(t.z, t.y, 1e-3f * t.y);
    }
    EXPECT_NEAR(chromaticity(out[1]).Y, 2.0f * 4.0f / 5.0f, 1e-3f);
    EXPECT_EQ(out[1].w, 0.75f);
    // Nothing clamps: a bright grey maps above 1.
    EXPECT_GT(out[3].y, 1.0f);
}

TEST_F(GLPostToneMapping, RandomColoursKeepTheirChromaticity)
{
    CQelRandom random(4242);
    std::vector<CVector4> in;
    for (int i = 0; i < 16 * 16; ++i) {
        auto channel = [&] { return 0.05f + 3.0f * static_cast<float>(random.next()) / 32767.0f; };
        in.push_back({channel(), channel(), channel(), static_cast<float>(i) / 256.0f});
    }
    const std::vector<CVector4> out = map(in, 16, 0.8f);
    for (size_t i = 0; i < in.size(); ++i) {
        const Chromaticity a = chromaticity(in[i]), b = chromaticity(out[i]);
        ASSERT_NEAR(a.x, b.x, 1e-3f) << i;
        ASSERT_NEAR(a.y, b.y, 1e-3f) << i;
        ASSERT_EQ(out[i].w, in[i].w) << i;
    }
}

TEST_F(GLPostToneMapping, BlackStaysBlackWithItsAlpha)
{
    for (float lumavg : {0.0f, 1.0f}) {
        const std::vector<CVector4> out = map({{0, 0, 0, 0.25f}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0.5f}}, 2, lumavg);
        for (const CVector4& t : out) {
            EXPECT_EQ(t.x, 0.0f);
            EXPECT_EQ(t.y, 0.0f);
            EXPECT_EQ(t.z, 0.0f);
        }
        EXPECT_EQ(out[0].w, 0.25f);
        EXPECT_EQ(out[3].w, 0.5f);
    }
}

} // namespace
