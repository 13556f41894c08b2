// The final glare composition on a 16 x 16 float target, case by case and
// variant by variant: the motion-blur switch and its clamp, the depth-of-field
// thresholds, the radial term, the colour transform with an average
// luminance of 0, and the variant that never reads Position. Every output
// has alpha 1 and components in 0..1.
#include <algorithm>
#include <cmath>

#include "PostTestParts.h"

namespace {

using testsupport::FloatTarget;
namespace pf = postfinal;

const posttest::Factory kFull = &createFinalBasicGlare4PassShader;
const posttest::Factory kNoMotionBlur = &createFinalBasicGlare4PassNoMotionBlurShader;
const posttest::Factory kNoDoF = &createFinalBasicGlare4PassNoMotionBlurNoDoFShader;

class GLPostFinalGlare : public posttest::GLPostFixture {
protected:
    void SetUp() override
    {
        GLPostFixture::SetUp();
        std::vector<CVector4> ramp;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ramp.push_back({0.001f * static_cast<float>(x + 1), 0.002f, 0.0005f * static_cast<float>(y + 1), 0.5f});
        base = testsupport::makeFloatTexture(16, 16, ramp);
        blur = flat(16, 16, {0.006f, 0.006f, 0.006f, 1});
        black = flat(16, 16, {0, 0, 0, 1});
        lum = flat(1, 1, {0.4f, 0, 0, 1});
        focus = flat(1, 1, {2.0f, 0, 0, 1});
    }

    // The base image through the normal branch alone; no effect switched on.
    qel_refptr<FinalBasicGlare4Pass_Material> material(CQelBitmap* position = nullptr)
    {
        qel_refptr<FinalBasicGlare4Pass_Material> m = new FinalBasicGlare4Pass_Material;
        m->setTexture(pf::kBaseTexture, base);
        m->setTexture(pf::kGlareLow, black);
        m->setTexture(pf::kGlareHigh, black);
        m->setTexture(pf::kBlur, blur);
        m->setTexture(pf::kPosition, position);
        m->setTexture(pf::kLumAverage, lum);
        m->setTexture(pf::kFocusDistance, focus);
        m->setVec2(pf::kFragmentToTexture, 1.0f / 16, 1.0f / 16);
        m->setVec4(pf::kAccessRect, 0, 0, 1, 1);
        m->setVec4(pf::kNormalImage, 0, 0, 0, 0);
        m->setVec4(pf::kNormalBase, 1, 0, 0, 0);
        m->setVec4(pf::kBrightPass, 0, 0, 0, 0);
        m->setVec4(pf::kDepthOfField, 0, 2, 0.5f, 8);
        return m;
    }

    std::vector<CVector4> run(posttest::Factory variant, CPostMaterial* m)
    {
        FloatTarget target(16, 16);
        EXPECT_TRUE(pass(make(variant), m, target));
        std::vector<CVector4> out = target.read();
        for (const CVector4& t : out) {
            EXPECT_EQ(t.w, 1.0f);
            for (float c : {t.x, t.y, t.z})
                EXPECT_TRUE(c >= 0.0f && c <= 1.0f) << c;
        }
        return out;
    }

    static bool same(const std::vector<CVector4>& a, const std::vector<CVector4>& b, float tolerance = 1e-6f)
    {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (std::fabs(a[i].x - b[i].x) > tolerance || std::fabs(a[i].y - b[i].y) > tolerance ||
                std::fabs(a[i].z - b[i].z) > tolerance)
                return false;
        return a.size() == b.size();
    }

    qel_refptr<CGLBitmap> base, blur, black, lum, focus;
};

TEST_F(GLPostFinalGlare, MotionBlurIsASwitchOfTenEqualSamplesClampedIntoAccessRect)
{
    qel_refptr<FinalBasicGlare4Pass_Material> m = material();
    m->setVec2(pf::kBlurImageSpeedVector, 1.0f / 16, 0);
    const std::vector<CVector4> plain = run(kNoMotionBlur, m);
    m->setVec4(pf::kNormalImage, 0, 0.01f, 0, 0);
    EXPECT_TRUE(same(run(kFull, m), plain)) << "0.01 does not switch it on";
    m->setVec4(pf::kNormalImage, 0, 0.02f, 0, 0);
    const std::vector<CVector4> blurred = run(kFull, m);
    m->setVec4(pf::kNormalImage, 0, 5.0f, 0, 0);
    EXPECT_TRUE(same(run(kFull, m), blurred));
    EXPECT_FALSE(same(blurred, plain, 1e-4f));

    // Every shifted sample beyond u = 0.5 is taken at 0.5 (texel 8): the same
    // as a frame that holds the ten-sample average, drawn without the blur.
    m->setVec2(pf::kBlurImageSpeedVector, 1.0f, 0);
    m->setVec4(pf::kAccessRect, 0, 0, 0.5f, 1);
    const std::vector<CVector4> clamped = run(kFull, m);
    std::vector<CVector4> average;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float r = (0.001f * static_cast<float>(x + 1) + 9 * 0.001f * 9) / 10;
            average.push_back({r, 0.002f, 0.0005f * static_cast<float>(y + 1), 0.5f});
        }
    qel_refptr<FinalBasicGlare4Pass_Material> reference = material();
    reference->setTexture(pf::kBaseTexture, testsupport::makeFloatTexture(16, 16, average));
    EXPECT_TRUE(same(clamped, run(kNoMotionBlur, reference), 1e-5f));
}

// The focus lies 2 units away: from half of it before to half of it beyond
// the focus a pixel stays sharp; a pixel without geometry (the sky) is
// never blurred, so that no halo of a near object bleeds into it.
TEST_F(GLPostFinalGlare, DepthOfFieldBlursOutsideTheZoneAroundTheFocusAndNeverTheSky)
{
    struct Case {
        const char* what;
        CVector4 position;
        float strength;
        // Compared with the output without depth of field.
        bool blurred;
    };
    const Case cases[] = {
        {"exactly at the no-blur distance", {0, 0.5f, 0, 1}, 1, false},
        {"between 0.01 and the no-blur distance", {0.2f, 0, 0, 1}, 1, false},
        {"beyond it", {5, 0, 0, 1}, 1, true},
        {"strength at the switch", {5, 0, 0, 1}, 0.01f, false},
        {"inside the zone beyond the focus", {2.9f, 0, 0, 1}, 1, false},
        {"inside the zone before the focus", {0, 1.1f, 0, 1}, 1, false},
        {"far beyond the focus", {0, 0, 1024, 1}, 1, true},
        {"at distance 0", {0, 0, 0, 1}, 1, false},
    };
    for (posttest::Factory variant : {kFull, kNoMotionBlur}) {
        qel_refptr<FinalBasicGlare4Pass_Material> none = material();
        const std::vector<CVector4> sharp = run(variant, none);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            qel_refptr<FinalBasicGlare4Pass_Material> m = material(flat(16, 16, c.position));
            m->setVec4(pf::kMinNoBlur, 0.5f, 0, 0, 0);
            m->setVec4(pf::kDepthOfField, c.strength, 2, 0.5f, 8);
            const std::vector<CVector4> out = run(variant, m);
            EXPECT_EQ(same(out, sharp, 1e-5f), !c.blurred);
        }
    }
}

// How far the depth of field mixes the blur in: strength times aperture
// over the divisor (D.x * D.z / D.w) times the distance from the focus
// zone over the larger of the distance and the focus (2). Each variant
// with depth of field gives what the one without it gives for the frame
// mixed with the blur by that confusion on the processor.
TEST_F(GLPostFinalGlare, DepthOfFieldMixesTheBlurInByTheConfusionOfItsDistance)
{
    const struct {
        float distance, strength, aperture, divisor;
    } cases[] = {
        {5.0f, 1.0f, 0.5f, 8.0f},    // 0.025
        {6.0f, 0.75f, 2.0f, 8.0f},   // 0.09375
        {0.9f, 1.0f, 4.0f, 2.0f},    // before the focus: 0.1
        {12.0f, 0.5f, 3.0f, 4.0f},   // 0.3125
        {1024.0f, 0.5f, 8.0f, 4.0f}, // 0.997
        {40.0f, 1.0f, 4.0f, 2.0f},   // 1.85, clamped to 1
    };
    qel_refptr<CGLBitmap> bright = flat(16, 16, {0.5f, 0.3f, 0.1f, 1});
    std::vector<CVector4> frame;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            frame.push_back({0.001f * float(x + 1), 0.002f, 0.0005f * float(y + 1), 0.5f});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        const double confusion = std::clamp(double(c.aperture) * std::max(std::fabs(c.distance - 2.0) - 1.0, 0.0) /
                                                std::max(double(c.distance), 2.0) / c.divisor * c.strength,
                                            0.0, 1.0);
        std::vector<CVector4> mixed;
        for (const CVector4& f : frame) {
            const auto mix = [&](float a, float b) { return float(a * (1.0 - confusion) + b * confusion); };
            mixed.push_back({mix(f.x, 0.5f), mix(f.y, 0.3f), mix(f.z, 0.1f), 1});
        }
        qel_refptr<FinalBasicGlare4Pass_Material> plain = material();
        plain->setTexture(pf::kBaseTexture, testsupport::makeFloatTexture(16, 16, mixed));
        plain->setTexture(pf::kBlur, bright);
        const std::vector<CVector4> expected = run(kNoDoF, plain);
        qel_refptr<FinalBasicGlare4Pass_Material> m = material(flat(16, 16, {0, 0, c.distance, 1}));
        m->setTexture(pf::kBlur, bright);
        m->setVec4(pf::kDepthOfField, c.strength, 2, c.aperture, c.divisor);
        for (posttest::Factory variant : {kFull, kNoMotionBlur})
            EXPECT_TRUE(same(run(variant, m), expected, 2e-6f));
    }
}

TEST_F(GLPostFinalGlare, TheRadialTermStartsAtTheCentreAndAConfusionAboveOneShowsTheBlur)
{
    qel_refptr<FinalBasicGlare4Pass_Material> m = material();
    const std::vector<CVector4> sharp = run(kNoDoF, m);
    m->setVec4(pf::kNormalBase, 1, 1, 0, 0);
    m->setVec4(pf::kFrontMotionCenterRadius, 8.5f / 16, 4.5f / 16, 4, 4);
    const std::vector<CVector4> radial = run(kNoDoF, m);
    EXPECT_NEAR(radial[4 * 16 + 8].x, sharp[4 * 16 + 8].x, 1e-6f);
    EXPECT_GT(std::fabs(radial[15 * 16].x - sharp[15 * 16].x), 1e-4f);

    m->setVec4(pf::kNormalBase, 1, 1000, 0, 0);
    qel_refptr<FinalBasicGlare4Pass_Material> blurOnly = material();
    blurOnly->setTexture(pf::kBaseTexture, blur);
    const std::vector<CVector4> all = run(kNoDoF, blurOnly);
    const std::vector<CVector4> clamped = run(kNoDoF, m);
    for (size_t i = 0; i < clamped.size(); ++i)
        if (i != 4 * 16 + 8) { // the centre keeps its own base
            ASSERT_NEAR(clamped[i].x, all[i].x, 1e-6f) << i;
        }
}

TEST_F(GLPostFinalGlare, TheColourTransformWithAnAverageLuminanceOfZero)
{
    // lumavg 0: middle grey 1.03 - 2 / 2 and the key divides by 0.001.
    const float rgb[3] = {0.002f, 0.005f, 0.01f};
    float expected[3];
    for (int i = 0; i < 3; ++i) {
        const float l = rgb[i] * 0.03f / 0.001f;
        expected[i] = std::clamp(l * (1 + l / 4) / (0.5f + l), 0.0f, 1.0f);
    }
    qel_refptr<FinalBasicGlare4Pass_Material> m = material();
    m->setTexture(pf::kBaseTexture, flat(16, 16, {rgb[0], rgb[1], rgb[2], 0.25f}));
    m->setTexture(pf::kLumAverage, flat(1, 1, {0, 0, 0, 1}));
    CVector4 t = run(kFull, m)[37];
    EXPECT_NEAR(t.x, expected[0], 1e-4f);
    EXPECT_NEAR(t.y, expected[1], 1e-4f);
    EXPECT_NEAR(t.z, expected[2], 1e-4f);

    // Saturation 0: every component becomes the largest.
    m->setVec3(pf::kFinalColorTransform, 1, 0, 0);
    t = run(kNoMotionBlur, m)[200];
    EXPECT_NEAR(t.x, expected[2], 1e-4f);
    EXPECT_NEAR(t.y, expected[2], 1e-4f);
    // Gain and offset before the clamp.
    m->setVec3(pf::kFinalColorTransform, 100, 0.5f, 1);
    t = run(kNoDoF, m)[0];
    EXPECT_EQ(t.x, 1.0f);
}

// Every variant against the composition worked out on the CPU: an HDR frame
// from dark to several times the white point, two glare images and a blur
// of their own ramps, every weight of both branches set, a measured average
// luminance, the white point, threshold and offset away from their
// defaults, and a colour transform with gain, offset and saturation.
TEST_F(GLPostFinalGlare, EveryVariantComposesTheToneMappedFrameAndItsGlareAsTheFormula)
{
    std::vector<CVector4> frame, low, high, soft;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float i = static_cast<float>(y * 16 + x) / 255.0f;
            frame.push_back({0.02f + 9.0f * i, 0.5f + 3.0f * i, 4.0f - 3.5f * i, 1});
            low.push_back({2.0f * i, 0.3f, 1.0f - i, 1});
            high.push_back({0.1f, 3.0f * i * i, 0.5f * i, 1});
            soft.push_back({0.5f * i, 0.25f, 0.8f - 0.5f * i, 1});
        }
    const double lumavg = 0.7 * 0.8;
    const double middlegrey = 1.03 - 2.0 / (2.0 + std::log10(lumavg + 1.0));
    const double key = middlegrey / (lumavg + 0.001);
    const double white = 5.0, threshold = 0.6, offset = 1.5;
    const double B[4] = {0.9, 0, 0, 0}, N[4] = {0.2, 0, 0.15, 0.1}, P[4] = {0.05, 0.3, 0.5, 0.4};
    const double gain = 1.2, lift = 0.02, saturation = 0.8;
    qel_refptr<FinalBasicGlare4Pass_Material> m = material();
    m->setTexture(pf::kBaseTexture, testsupport::makeFloatTexture(16, 16, frame));
    m->setTexture(pf::kGlareLow, testsupport::makeFloatTexture(16, 16, low));
    m->setTexture(pf::kGlareHigh, testsupport::makeFloatTexture(16, 16, high));
    m->setTexture(pf::kBlur, testsupport::makeFloatTexture(16, 16, soft));
    m->setTexture(pf::kLumAverage, flat(1, 1, {0.7f, 0, 0, 1}));
    m->setFloat(pf::kLuminanceMul, 0.8f);
    m->setFloat(pf::kWhite, float(white));
    m->setFloat(pf::kThreshold, float(threshold));
    m->setFloat(pf::kOffset, float(offset));
    m->setVec4(pf::kNormalBase, float(B[0]), 0, 0, 0);
    m->setVec4(pf::kNormalImage, float(N[0]), 0, float(N[2]), float(N[3]));
    m->setVec4(pf::kBrightPass, float(P[0]), float(P[1]), float(P[2]), float(P[3]));
    m->setVec3(pf::kFinalColorTransform, float(gain), float(lift), float(saturation));
    const auto ch = [](const CVector4& v, int k) { return double(k == 0 ? v.x : k == 1 ? v.y : v.z); };
    std::vector<CVector4> expected;
    for (size_t t = 0; t < frame.size(); ++t) {
        double c[3];
        for (int k = 0; k < 3; ++k) {
            const double f = ch(frame[t], k), g = ch(low[t], k), h = ch(high[t], k), b = ch(soft[t], k);
            const double ln = (f * B[0] + b * N[0] + g * N[2] + h * N[3]) * key;
            const double lb = (f * P[0] + b * P[1] + g * P[2] + h * P[3]) * key;
            const double bright = std::max(lb * (1.0 + lb / white) - threshold, 0.0);
            c[k] = std::clamp((ln * (1.0 + ln / white) / (0.5 + ln) + bright / (offset + bright)) * gain + lift, 0.0, 1.0);
        }
        const double top = std::max({c[0], c[1], c[2]});
        expected.push_back(CVector4(float(std::clamp((c[0] - top) * saturation + top, 0.0, 1.0)),
                                    float(std::clamp((c[1] - top) * saturation + top, 0.0, 1.0)),
                                    float(std::clamp((c[2] - top) * saturation + top, 0.0, 1.0)), 1));
    }
    int unclamped = 0;
    for (const CVector4& e : expected)
        unclamped += e.x > 0.01f && e.x < 0.99f ? 1 : 0;
    EXPECT_GT(unclamped, 128) << "the frame spans the tone curve";
    for (const posttest::Factory variant : {kFull, kNoMotionBlur, kNoDoF}) {
        const std::vector<CVector4> out = run(variant, m);
        ASSERT_EQ(out.size(), expected.size());
        for (size_t t = 0; t < out.size(); ++t)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(ch(out[t], k), ch(expected[t], k), 2e-5 + 2e-5 * ch(expected[t], k)) << t << " channel " << k;
    }
}

TEST_F(GLPostFinalGlare, TheVariantWithoutDepthOfFieldIgnoresPosition)
{
    qel_refptr<FinalBasicGlare4Pass_Material> m = material();
    m->setVec4(pf::kDepthOfField, 1, 2, 0.5f, 8);
    m->setVec4(pf::kBrightPass, 2000, 0, 0, 0);
    const std::vector<CVector4> without = run(kNoDoF, m);
    m->setTexture(pf::kPosition, flat(16, 16, {0, 0, 0, 1}));
    EXPECT_TRUE(same(run(kNoDoF, m), without));
    m->setTexture(pf::kPosition, flat(16, 16, {50, 0, 0, 1}));
    EXPECT_TRUE(same(run(kNoDoF, m), without));
    EXPECT_FALSE(same(run(kNoMotionBlur, m), without, 1e-4f)) << "the other variants do read it";
}

} // namespace
