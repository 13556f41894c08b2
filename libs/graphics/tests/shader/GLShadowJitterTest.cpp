// The jitter table of the soft cube shadows against Mesa: every value read
// the light programs' way is, bit for bit, the noise the programs computed
// per fragment before the table (rand at the fragment moved by 0, 3, 5 and
// 7, and by one more to the right and up), and drawing the table leaves the
// frame buffer, program and viewport as they were.
#include <cmath>
#include <cstring>
#include <string>

#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "shader/GLSLProgram.h"
#include "shader/deferred/ShadowJitter.h"

namespace {

using testsupport::FloatTarget;

class GLShadowJitter : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        canvas = testsupport::makeGLTestCanvas();
    }
    void TearDown() override
    {
        GLSLProgram::useNone();
        table.release();
        CFrameBufferObject::clearCaches();
        canvas = nullptr;
        GLTest::TearDown();
    }

    // Draws the program over a float target of w x h and reads it back.
    std::vector<CVector4> run(GLSLProgram* p, int w, int h, CQelBitmap* jitter = nullptr)
    {
        FloatTarget target(w, h);
        EXPECT_TRUE(target.bind());
        GLSLProgram::useProgram(p);
        if (jitter) {
            glActiveTexture(GL_TEXTURE0);
            static_cast<CGLBitmap*>(jitter)->bind();
            p->setUniform1i(p->getUniformLocation("qel_shadowjitter"), 0);
            p->setUniform2f(p->getUniformLocation("qel_shadowjitterscale"), 1.0f / float(jitter->getWidth()),
                            1.0f / float(jitter->getHeight()));
        }
        testsupport::drawScreenRectangle(target.whole());
        GLSLProgram::useNone();
        target.unbind();
        glBindTexture(GL_TEXTURE_2D, 0);
        return target.read();
    }

    qel_refptr<CGLCanvas> canvas;
    CShadowJitterTable table;
};

std::string offsetText(int a)
{
    const std::string x = std::to_string(a) + ".0";
    return "vec2(" + x + ", " + x + ")";
}

TEST_F(GLShadowJitter, TheTableGivesTheNoiseOfEveryLookupBitForBit)
{
    const int w = 37, h = 21; // odd sizes, not powers of two
    CQelBitmap* jitter = table.ensure(canvas.get(), w, h);
    ASSERT_NE(jitter, nullptr);
    EXPECT_EQ(jitter->getWidth(), w + CShadowJitterTable::kMargin);
    EXPECT_EQ(jitter->getHeight(), h + CShadowJitterTable::kMargin);
    for (const int a : {0, 3, 5, 7}) {
        SCOPED_TRACE(a);
        const std::string b = std::to_string(a + 1) + ".0", c = std::to_string(a) + ".0";
        // The noise as the light programs computed it for one lookup.
        qel_refptr<GLSLProgram> inline_ = testsupport::buildScreenProgram(
            "#version 110\n" + shadowJitterRandFunction() +
            "void main()\n{\n    gl_FragColor = vec4(rand(gl_FragCoord.xy + " + offsetText(a) +
            "),rand(gl_FragCoord.xy+vec2(" + b + ", " + c + ")),rand(gl_FragCoord.xy+vec2(" + b + ", " + b +
            ")), 0.0);\n}\n");
        // The same three values read from the table as the programs read them.
        qel_refptr<GLSLProgram> read = testsupport::buildScreenProgram(
            "#version 110\nuniform sampler2D qel_shadowjitter;\nuniform vec2 qel_shadowjitterscale;\n"
            "void main()\n{\n    gl_FragColor = vec4(texture2D(qel_shadowjitter, (gl_FragCoord.xy+" +
            offsetText(a) + ")*qel_shadowjitterscale).xyz, 0.0);\n}\n");
        const std::vector<CVector4> expected = run(inline_.get(), w, h);
        const std::vector<CVector4> got = run(read.get(), w, h, jitter);
        ASSERT_EQ(expected.size(), size_t(w * h));
        ASSERT_EQ(got.size(), expected.size());
        int differing = 0, distinct = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            if (std::memcmp(&got[i], &expected[i], 3 * sizeof(float)) != 0 && differing++ == 0)
                ADD_FAILURE() << "first difference at texel " << i << ": " << got[i].x << " " << got[i].y << " "
                              << got[i].z << " against " << expected[i].x << " " << expected[i].y << " "
                              << expected[i].z;
            EXPECT_TRUE(got[i].x >= -0.5f && got[i].x < 0.5f) << i;
            if (i > 0 && got[i].x != got[i - 1].x)
                ++distinct;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(distinct, w * h / 2); // noise, not one value
    }
    expectNoGLError("the jitter table and its reads");
}

TEST_F(GLShadowJitter, DrawingTheTableLeavesFrameBufferProgramAndViewportAsTheyWere)
{
    qel_refptr<GLSLProgram> bound =
        testsupport::buildScreenProgram("#version 110\nvoid main()\n{\n    gl_FragColor = vec4(1.0);\n}\n");
    GLSLProgram::useProgram(bound.get());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glEnable(GL_BLEND);
    CQelBitmap* first = table.ensure(canvas.get(), 20, 10);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GLSLProgram::current(), bound.get());
    EXPECT_EQ(CFrameBufferObject::current(), nullptr);
    EXPECT_EQ(testsupport::glInteger(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint after[4] = {};
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>(viewport, viewport + 4));
    glDisable(GL_BLEND);
    // The same size keeps the table; another size draws a new one.
    EXPECT_EQ(table.ensure(canvas.get(), 20, 10), first);
    CQelBitmap* other = table.ensure(canvas.get(), 30, 10);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getWidth(), 30 + CShadowJitterTable::kMargin);
    EXPECT_EQ(table.ensure(canvas.get(), 0, 10), nullptr);
    expectNoGLError("drawing the jitter table");
}

} // namespace
