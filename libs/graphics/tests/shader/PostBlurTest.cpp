// Down-scaling and tap blurs on float targets: the defaults, the AccessRect
// clamp, the gain of the weights, the Max variants' centre tap, ScalDown's
// coverage, and the full upload on every material.
#include "PostTestParts.h"
#include "gl/GLApi.h"
#include "gl/GLSeam.h"

using orb::gl::GLCallCounter;

namespace {

using testsupport::FloatTarget;

struct TapProgram {
    posttest::Factory factory;
    const SPostMaterialDesc* material;
    int taps;
    bool max;
};
const TapProgram kTapPrograms[] = {
    {&createWeight5Shader, &Weight5MaterialDesc, 5, false},
    {&createWeight9Shader, &Weight9MaterialDesc, 9, false},
    {&createWeight5MaxShader, &Weight5MaxMaterialDesc, 5, true},
    {&createWeight9MaxShader, &Weight9MaxMaterialDesc, 9, true},
};

// Texel (x, y) of a 4 x 4 source.
CVector4 sourceTexel(int x, int y) { return {1.0f + x, 2.0f * (1 + y), 0.5f, 1.0f}; }

class GLPostBlur : public posttest::GLPostFixture {
protected:
    void SetUp() override
    {
        GLPostFixture::SetUp();
        std::vector<CVector4> texels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texels.push_back(sourceTexel(x, y));
        source = testsupport::makeFloatTexture(4, 4, texels);
    }

    qel_refptr<CPostMaterial> tapMaterial(const TapProgram& p, CQelBitmap* from)
    {
        qel_refptr<CPostMaterial> m = new CPostMaterial(*p.material);
        m->setTexture(postblur::kBaseTexture, from);
        m->setVec2(postblur::kFragmentToTexture, 0.25f, 0.25f);
        return m;
    }

    qel_refptr<CGLBitmap> source;
};

TEST_F(GLPostBlur, DefaultsWeighEveryTapByATenthAndTheMaxVariantsKeepTheTexel)
{
    for (const TapProgram& p : kTapPrograms) {
        SCOPED_TRACE(p.material->name);
        FloatTarget target(4, 4);
        ASSERT_TRUE(pass(make(p.factory), tapMaterial(p, source), target));
        const float gain = p.max ? 1.0f : 0.1f * static_cast<float>(p.taps);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const CVector4 t = target.texel(x, y), s = sourceTexel(x, y);
                EXPECT_NEAR(t.x, s.x * gain, 1e-5f);
                EXPECT_NEAR(t.y, s.y * gain, 1e-5f);
                EXPECT_NEAR(t.w, s.w * gain, 1e-6f);
            }
    }
}

TEST_F(GLPostBlur, TapsReadInsideAccessRectAndWeightsAreTheGain)
{
    // Sixteen texels in a row holding their index, repeated beyond the
    // edges, so a read outside 0..1 would show.
    std::vector<CVector4> row;
    for (int i = 0; i < 16; ++i)
        row.push_back({static_cast<float>(i), 0, 0, 1});
    qel_refptr<CGLBitmap> ramp = testsupport::makeFloatTexture(16, 1, row);
    ramp->bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);

    for (const TapProgram& p : kTapPrograms) {
        SCOPED_TRACE(p.material->name);
        scenemanager::Shader* shader = make(p.factory);
        // One pixel at uv (0.1, 0.1); tap 0 at u = 0.6 and tap 1 at u = -0.1.
        struct Case {
            float offset;
            float expected;
        };
        for (const Case& c : {Case{0.5f, 8.0f}, Case{-0.2f, 0.0f}}) {
            qel_refptr<CPostMaterial> m = tapMaterial(p, ramp);
            m->setVec2(postblur::kFragmentToTexture, 0.2f, 0.2f);
            for (int k = 0; k < p.taps; ++k)
                m->setVec3(postblur::kWeight0 + k, 0, 0, 0);
            m->setVec3(postblur::kWeight0, c.offset, 0, 1);
            m->setVec4(postblur::accessRect(p.taps), 0, 0, 0.5f, 0.5f);
            FloatTarget one(1, 1);
            ASSERT_TRUE(pass(shader, m, one));
            // The Max variants compare with the centre tap at u = 0.1 (texel 1).
            EXPECT_EQ(one.texel(0, 0).x, p.max ? std::max(c.expected, 1.0f) : c.expected) << c.offset;
        }

        // Weights adding up to 2 over taps at the pixel double it; all 0
        // give black, or the centre in the Max variants.
        for (float total : {2.0f, 0.0f}) {
            qel_refptr<CPostMaterial> m = tapMaterial(p, source);
            for (int k = 0; k < p.taps; ++k)
                m->setVec3(postblur::kWeight0 + k, 0, 0, total / static_cast<float>(p.taps));
            FloatTarget target(4, 4);
            ASSERT_TRUE(pass(shader, m, target));
            const float gain = p.max ? std::max(total, 1.0f) : total;
            EXPECT_NEAR(target.texel(2, 1).x, sourceTexel(2, 1).x * gain, 1e-5f) << total;
        }
    }
}

TEST_F(GLPostBlur, TheMaxVariantsTakeTheUnweightedMiddleTapWhereverItReads)
{
    for (const TapProgram& p : kTapPrograms) {
        if (!p.max)
            continue;
        SCOPED_TRACE(p.material->name);
        qel_refptr<CPostMaterial> m = tapMaterial(p, source);
        for (int k = 0; k < p.taps; ++k)
            m->setVec3(postblur::kWeight0 + k, 0, 0, 0);
        // The middle tap one texel to the right; an outer tap there too,
        // weighted, does not count as the centre.
        m->setVec3(postblur::kWeight0 + p.taps / 2, 0.25f, 0, 0);
        m->setVec3(postblur::kWeight0, 0.25f, 0, 0.5f);
        FloatTarget target(4, 4);
        ASSERT_TRUE(pass(make(p.factory), m, target));
        EXPECT_EQ(target.texel(1, 2).x, sourceTexel(2, 2).x);
        EXPECT_EQ(target.texel(1, 2).y, sourceTexel(2, 2).y);
    }
}

TEST_F(GLPostBlur, ScalDownFillsTheWholeTargetFromTheWholeSource)
{
    struct Case {
        int size;
        // Source texel read by the target's first and last texel on each axis
        // (a 2 x 2 target reads at 0.25 and 0.75: texels 1 and 3).
        int first, last;
    };
    for (const Case& c : {Case{2, 1, 3}, Case{16, 0, 3}}) {
        SCOPED_TRACE(c.size);
        FloatTarget target(c.size, c.size);
        qel_refptr<ScalDown_Material> m = new ScalDown_Material;
        m->setTexture(0, source);
        m->setVec2(1, 1.0f / static_cast<float>(c.size), 1.0f / static_cast<float>(c.size));
        ASSERT_TRUE(pass(make(&createScalDownShader), m, target));
        EXPECT_EQ(target.texel(0, 0).x, sourceTexel(c.first, c.first).x);
        EXPECT_EQ(target.texel(c.size - 1, c.size - 1).x, sourceTexel(c.last, c.last).x);
        EXPECT_EQ(target.texel(c.size - 1, c.size - 1).y, sourceTexel(c.last, c.last).y);
    }
}

TEST_F(GLPostBlur, ChangingOnlyAccessRectSendsOnlyThatUniform)
{
    scenemanager::Shader* shader = make(&createWeight5Shader);
    const TapProgram& p = kTapPrograms[0];
    qel_refptr<CPostMaterial> a = tapMaterial(p, source), b = tapMaterial(p, source);
    b->setVec4(postblur::accessRect(5), 0, 0, 0.5f, 0.5f);
    qel_refptr<scenemanager::PixelMaterial> pa = manager->createMaterial(shader, a, 0);
    qel_refptr<scenemanager::PixelMaterial> pb = manager->createMaterial(shader, b, 0);
    FloatTarget target(4, 4);
    ASSERT_TRUE(target.bind());
    ASSERT_TRUE(manager->setMaterialState(pa));
    testsupport::drawScreenRectangle(target.whole());
    GLCallCounter c;
    ASSERT_TRUE(manager->setMaterialState(pb)); // the same shader: no begin
    EXPECT_EQ(c.calls("glUseProgramObjectARB"), 0u);
    EXPECT_EQ(c.calls("glUniform1iARB"), 0u);
    EXPECT_EQ(c.calls("glUniform2fARB"), 0u);
    EXPECT_EQ(c.calls("glUniform3fARB"), 0u);
    EXPECT_EQ(c.calls("glUniform4fARB"), 1u);
    testsupport::drawScreenRectangle(target.whole());
    manager->setMaterialState(nullptr, true);
    target.unbind();
    // uv 0.875 is read at 0.5: texel 2.
    EXPECT_EQ(target.texel(3, 3).x, 0.5f * sourceTexel(2, 2).x) << "the second material drew, clamped";
}

} // namespace
