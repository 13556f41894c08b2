// Luminance measurement and adaptation on float targets: the measurement
// chain from the 64 x 64 image down to the average, the adaptation step with
// its clamps and rate, and the copy back into texel 1.
#include <cmath>

#include "PostTestParts.h"

namespace {

using testsupport::FloatTarget;

// Fixture with the two halves of the luminance path: measure() runs the reduction chain and
// returns the average, adapt() runs a single adaptation step. Each call builds its own targets and
// materials, so no result carries over to the next. Both report broken side conditions with
// EXPECT, so a failure there still returns a value to the caller.
class GLPostLuminance : public posttest::GLPostFixture {
protected:
    // The chain of steps 1 to 4 on a 64 x 64 frame of one colour; the
    // average in texel 0 of the 2 x 1 image, the log image in *log.
    float measure(const CVector4& colour, std::vector<CVector4>* log)
    {
        qel_refptr<CGLBitmap> frame = flat(64, 64, colour);
        FloatTarget log64(64, 64), sum16(16, 16), sum4(4, 4), pair(2, 1);
        // The sentinel -1 cannot come out of a measurement, so a texel that still holds it was not
        // drawn.
        pair.clear({-1, -1, -1, -1});
        scenemanager::Shader* toLog = make(&createRGBtoLogLuminanceShader);
        scenemanager::Shader* sum = make(&createSumLuminanceShader);
        scenemanager::Shader* final = make(&createSumLuminanceFinalShader);

        qel_refptr<RGBtoLogLuminance_Material> m1 = new RGBtoLogLuminance_Material;
        m1->setTexture(postlum::kLogBaseTexture, frame);
        m1->setVec2(postlum::kLogFragmentToTexture, 1.0f / 64, 1.0f / 64);
        EXPECT_TRUE(pass(toLog, m1, log64));
        // Each pass samples the target the pass before it filled, so the order is fixed.
        // FragmentToTexture is one over the size of the target being drawn, FragmentToPixel one
        // over the size of the image being read: 1/16 and 1/64 here, 1/4 and 1/16 for the second
        // reduction.
        qel_refptr<SumLuminance_Material> m2 = new SumLuminance_Material, m3 = new SumLuminance_Material;
        m2->setTexture(postlum::kSumBaseTexture, log64.texture());
        m2->setVec2(postlum::kSumFragmentToTexture, 1.0f / 16, 1.0f / 16);
        m2->setVec2(postlum::kSumFragmentToPixel, 1.0f / 64, 1.0f / 64);
        EXPECT_TRUE(pass(sum, m2, sum16));
        m3->setTexture(postlum::kSumBaseTexture, sum16.texture());
        m3->setVec2(postlum::kSumFragmentToTexture, 0.25f, 0.25f);
        m3->setVec2(postlum::kSumFragmentToPixel, 1.0f / 16, 1.0f / 16);
        EXPECT_TRUE(pass(sum, m3, sum4));
        qel_refptr<SumLuminanceFinal_Material> m4 = new SumLuminanceFinal_Material;
        m4->setTexture(postlum::kFinalBaseTexture, sum4.texture());
        m4->setVec2(postlum::kFinalFragmentToTexture, 1.0f, 1.0f);
        m4->setVec2(postlum::kFinalFragmentToPixel, 0.25f, 0.25f);
        // The rectangle covers one pixel of the pair, and with a FragmentToTexture of 1 that
        // single fragment spans the whole 4 x 4 image.
        EXPECT_TRUE(pass(final, m4, pair, {0, 0, 1, 1}));
        if (log)
            *log = log64.read();
        EXPECT_EQ(pair.texel(1, 0).x, -1.0f) << "only texel 0 is drawn";
        return pair.texel(0, 0).x;
    }

    // One adaptation step from the 2 x 1 image (current, previous).
    float adapt(float current, float previous, float time)
    {
        // The measured value sits in texel 0 and the previous adapted one in texel 1, the texel
        // that CopyBackAdapted fills.
        qel_refptr<CGLBitmap> pair = testsupport::makeFloatTexture(2, 1, {{current, 0, 0, 1}, {previous, 0, 0, 1}});
        FloatTarget one(1, 1);
        qel_refptr<CalculateAdaptedLuminance_Material> m = new CalculateAdaptedLuminance_Material;
        m->setTexture(postlum::kAdaptBaseTexture, pair);
        m->setFloat(postlum::kAdaptTime, time);
        EXPECT_TRUE(pass(make(&createCalculateAdaptedLuminanceShader), m, one));
        const CVector4 t = one.texel(0, 0);
        EXPECT_EQ(t.x, t.z);
        EXPECT_EQ(t.w, 1.0f);
        return t.x;
    }
};

TEST_F(GLPostLuminance, ABlackFrameMeasuresTheDeltaAndAConstantLuminanceAddsToIt)
{
    std::vector<CVector4> log;
    // Black has luminance 0, so every texel of the log image holds log(0.01) and the final pass
    // turns their mean back into 0.01. The delta keeps the logarithm finite.
    EXPECT_NEAR(measure({0, 0, 0, 1}, &log), 0.01f, 1e-6f);
    ASSERT_EQ(log.size(), 64u * 64u);
    for (const CVector4& t : log) {
        ASSERT_NEAR(t.x, std::log(0.01f), 1e-5f);
        ASSERT_EQ(t.w, 1.0f);
    }
    // The weights of the three channels add up to 1.
    for (float y : {0.5f, 3.0f})
        EXPECT_NEAR(measure({y, y, y, 1}, nullptr), 0.01f + y, 1e-4f * (1.0f + y)) << y;
    // Green alone isolates its weight: 0.01 + 2 * 0.7154 = 1.4408.
    EXPECT_NEAR(measure({0, 2, 0, 1}, nullptr), 0.01f + 2 * 0.7154f, 1e-4f);
}

TEST_F(GLPostLuminance, AdaptationKeepsOrReachesTheCurrentValueInsideItsClamps)
{
    struct Row {
        float current, previous, time, expected;
    };
    // Time 0 keeps the previous value and time 100 reaches the current one; 20 and -5 show the
    // limits 10 and 0. In between, the remaining difference shrinks by exp(-time / rate) with rate
    // 0.4 - 0.3 * 0.04 / (0.04 + current). A current value of 0 gives rate 0.1, hence exp(-1); a
    // value of 1 gives about 0.388 and a result near 0.227.
    const Row rows[] = {
        {2.0f, 1.0f, 0.0f, 1.0f},   {2.0f, 1.0f, 100.0f, 2.0f}, {20.0f, -5.0f, 0.0f, 0.0f},
        {20.0f, -5.0f, 100.0f, 10.0f}, {0.0f, 1.0f, 0.1f, std::exp(-1.0f)},
        // rate 0.4 - 0.3 * 0.04 / 1.04 for a current value of 1
        {1.0f, 0.0f, 0.1f, 1.0f - std::exp(-0.1f / (0.4f - 0.3f * 0.04f / 1.04f))},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(adapt(r.current, r.previous, r.time), r.expected, 1e-4f)
            << r.current << " " << r.previous << " " << r.time;
}

TEST_F(GLPostLuminance, CopyBackWritesTheTexelAtTheOriginIntoTexelOne)
{
    // Four different components in the origin texel expose a swapped or dropped channel, and 5, 6
    // and 7 expose a read from a neighbour.
    qel_refptr<CGLBitmap> source =
        testsupport::makeFloatTexture(2, 2, {{0.7f, 0.1f, 0.2f, 0.3f}, {5, 5, 5, 5}, {6, 6, 6, 6}, {7, 7, 7, 7}});
    FloatTarget pair(2, 1);
    pair.clear({-1, -1, -1, -1});
    qel_refptr<CopyBackAdapted_Material> m = new CopyBackAdapted_Material;
    m->setTexture(0, source);
    EXPECT_TRUE(pass(make(&createCopyBackAdaptedShader), m, pair, {1, 0, 2, 1}));
    const CVector4 t = pair.texel(1, 0);
    EXPECT_EQ(t.x, 0.7f);
    EXPECT_EQ(t.y, 0.1f);
    EXPECT_EQ(t.z, 0.2f);
    // Alpha is copied too, whereas the adaptation step writes 1.
    EXPECT_EQ(t.w, 0.3f);
    EXPECT_EQ(pair.texel(0, 0).x, -1.0f);
}

TEST_F(GLPostLuminance, TheUnusedReductionProgramsFilterAndSum)
{
    // HDRReduce: the binomial weights add up to 1 on a flat image.
    FloatTarget target(4, 4);
    qel_refptr<HDRReduce_Material> reduce = new HDRReduce_Material;
    // The source alpha of 9 shows that the output alpha of 1 is written by the program, not
    // filtered.
    reduce->setTexture(postlum::kReduceBaseTexture, flat(4, 4, {0.5f, 2.0f, 3.0f, 9.0f}));
    reduce->setVec2(postlum::kReduceFragmentToTexture, 0.25f, 0.25f);
    reduce->setVec2(postlum::kReduceOnePixelInTexture, 0.25f, 0.25f);
    EXPECT_TRUE(pass(make(&createHDRReduceShader), reduce, target));
    const CVector4 t = target.texel(1, 2);
    EXPECT_NEAR(t.x, 0.5f, 1e-6f);
    EXPECT_NEAR(t.z, 3.0f, 1e-5f);
    EXPECT_EQ(t.w, 1.0f);

    // AdaptiveLuminance: sixteen samples summed, not averaged.
    qel_refptr<AdaptiveLuminance_Material> sum = new AdaptiveLuminance_Material;
    sum->setTexture(0, flat(4, 4, {0.25f, 1, 1, 1}));
    sum->setVec2(1, 0.25f, 0.25f);
    EXPECT_TRUE(pass(make(&createAdaptiveLuminanceShader), sum, target));
    // 16 * 0.25 = 4, where an average would give 0.25. Green is 1 in the source but 0 in the
    // result, so only red is summed.
    EXPECT_EQ(target.texel(0, 0).x, 4.0f);
    EXPECT_EQ(target.texel(0, 0).y, 0.0f);
}

} // namespace
