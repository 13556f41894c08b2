// The screen rectangle of image-space passes against Mesa: fragments sit at
// the texel centres of the target, values outside 0..1 survive the float
// target both ways, a sub-rectangle touches only its texels, and a pass
// leaves the default frame buffer, viewport and matrices as it found them.
#include <string>

#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "shader/GLSLProgram.h"

namespace {

using testsupport::FloatTarget;

// Teardown drops the current program and the cached frame buffers before the base fixture does its
// own teardown, so neither is carried into the next test.
class GLPostScreenRectangle : public testsupport::GLTest {
protected:
    void TearDown() override
    {
        GLSLProgram::useNone();
        CFrameBufferObject::clearCaches();
        GLTest::TearDown();
    }
};

TEST_F(GLPostScreenRectangle, FragmentsSitAtTexelCentresAndFloatValuesSurvive)
{
    // The program writes its own fragment position to x and y and the sampled source to z and w,
    // so one read back shows both where a fragment sat and what it fetched.
    qel_refptr<GLSLProgram> p = testsupport::buildScreenProgram(
        "#version 110\nuniform sampler2D Source;\nuniform vec2 Scale;\n"
        "void main()\n{\n"
        "    vec4 s = texture2D(Source, gl_FragCoord.xy * Scale);\n"
        "    gl_FragColor = vec4(gl_FragCoord.xy, s.x, s.y);\n}\n");
    qel_refptr<CGLBitmap> source =
        testsupport::makeFloatTexture(4, 2, {{-3.5f, 12.25f, 0, 0}, {1, 2, 0, 0}, {3, 4, 0, 0}, {5, 6, 0, 0},
                                             {7, 8, 0, 0}, {9, 10, 0, 0}, {11, 12, 0, 0}, {1e6f, -1e-3f, 0, 0}});
    FloatTarget target(4, 2);
    // Read before the target is bound; the same query after unbind() must give these four numbers
    // again.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    ASSERT_TRUE(target.bind());
    GLSLProgram::useProgram(p);
    glActiveTexture(GL_TEXTURE0);
    source->bind();
    p->setUniform1i(p->getUniformLocation("Source"), 0);
    // The scale is 1 / size of the 4 by 2 source. Fragment (0.5, 0.5) samples at (0.125, 0.25),
    // the centre of the first texel, and (3.5, 1.5) at (0.875, 0.75), the centre of the last.
    // Hitting centres is what allows exact comparisons below.
    p->setUniform2f(p->getUniformLocation("Scale"), 0.25f, 0.5f);
    testsupport::drawScreenRectangle(target.whole());
    GLSLProgram::useNone();
    target.unbind();
    glBindTexture(GL_TEXTURE_2D, 0);

    const std::vector<CVector4> t = target.read();
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[0].x, 0.5f);
    EXPECT_EQ(t[0].y, 0.5f);
    EXPECT_EQ(t[0].z, -3.5f);
    EXPECT_EQ(t[0].w, 12.25f);
    // Texels are read row by row, so index 7 is x = 3, y = 1 (1 * 4 + 3), with its centre at (3.5,
    // 1.5).
    EXPECT_EQ(t[7].x, 3.5f);
    EXPECT_EQ(t[7].y, 1.5f);
    EXPECT_EQ(t[7].z, 1e6f);
    EXPECT_EQ(t[7].w, -1e-3f);

    GLint after[4] = {};
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>(viewport, viewport + 4));
    EXPECT_EQ(CFrameBufferObject::current(), nullptr);
    EXPECT_EQ(testsupport::glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
}

TEST_F(GLPostScreenRectangle, ASubRectangleWritesOnlyItsTexels)
{
    qel_refptr<GLSLProgram> p =
        testsupport::buildScreenProgram("#version 110\nvoid main()\n{\n    gl_FragColor = vec4(2.0);\n}\n");
    FloatTarget target(2, 1);
    // The clear value differs from the 2.0 that the program writes, so an untouched texel can be
    // told from a drawn one.
    target.clear({-1.0f, -1.0f, -1.0f, -1.0f});
    ASSERT_TRUE(target.bind());
    GLSLProgram::useProgram(p);
    testsupport::drawScreenRectangle({1, 0, 2, 1});
    GLSLProgram::useNone();
    target.unbind();
    EXPECT_EQ(target.texel(0, 0).x, -1.0f);
    EXPECT_EQ(target.texel(1, 0).x, 2.0f);

    // A target made over an existing texture writes into that texture.
    FloatTarget again(target.texture());
    ASSERT_TRUE(again.bind());
    GLSLProgram::useProgram(p);
    testsupport::drawScreenRectangle({0, 0, 1, 1});
    GLSLProgram::useNone();
    again.unbind();
    // Read through the first target although the second one was drawn to: the texel was -1 before,
    // so 2 shows that both share one texture.
    EXPECT_EQ(target.texel(0, 0).w, 2.0f);
}

} // namespace
