// Composed programs on a real context: building (texture units in property
// order, uniforms bound once), failed compiles and links, and the draw
// protocol, which skips a configuration without a program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComposeTestParts.h"
#include "ShaderTestSupport.h"
#include "core/LogCapture.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/texture/GLBitmap.h"
#include "math/Vector.h"
#include "shader/GLSLProgram.h"
#include "shader/GLSLShader.h"
#include "shader/compose/ComposeShaderConfiguration.h"

using composetest::Calls;
using composetest::FixedTextureProperty;
using composetest::LineModule;
using composetest::makeCalls;
using composetest::TagProperty;
using orb::gl::GLCallCounter;
using testsupport::GLTest;
using Lines = std::vector<std::string>;

namespace {

using shadertest::makeBitmap;

// Type codes for three samplers. SetUp registers a name for each, and that name becomes the
// uniform's name in the GLSL text, so the codes must differ from each other and from the tag types
// 930 and 931.
constexpr int32_t kTexA = 920, kTexB = 921, kTexC = 922;

// Passes texture coordinate set 0 on to the fragment stage, where the sampling code reads
// gl_TexCoord[0].
const Lines kVertexMain = {"    gl_Position = ftransform();", "    gl_TexCoord[0] = gl_MultiTexCoord0;"};

class GLComposeBuild : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // This runs again for each test of the fixture. The registry keeps the first name given
        // for a code, so repeating the call changes nothing.
        registerPropertyTypeName(kTexA, "qel_test_tex_a");
        registerPropertyTypeName(kTexB, "qel_test_tex_b");
        registerPropertyTypeName(kTexC, "qel_test_tex_c");
        canvas = testsupport::makeGLTestCanvas();
        red = makeBitmap(CVector4(1, 0, 0, 1));
        green = makeBitmap(CVector4(0, 1, 0, 1));
    }
    void TearDown() override
    {
        // Leaves no program current before the base class takes its part down.
        GLSLProgram::useNone();
        GLTest::TearDown();
    }

    // Vertex: position and texture set 0, carrying "both". Fragment: the
    // given samplers in order, a fragment-only "frag" and "both".
    qel_refptr<CComposeShaderConfiguration> samplingConfiguration(const std::vector<int32_t>& textures,
                                                                  const std::string& tag = "")
    {
        qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
        // Type 931 is added here and again to the fragment stage, so collecting has to fold the
        // two into one property.
        c->vertexStage.addModule((new LineModule(kVertexMain))->with(new TagProperty(931, tag + "both", calls)));
        // Starting from vec4(0.0) keeps the statement valid with no textures and lets each sampler
        // be appended the same way. For {kTexA} it ends as "vec4(0.0) + texture2D(qel_test_tex_a,
        // gl_TexCoord[0].xy);".
        std::string sum = "    gl_FragColor = vec4(0.0)";
        auto* fragment = new LineModule({});
        for (int32_t type : textures) {
            // The property keeps a plain pointer to the bitmap, so the fixture's red and green
            // references must outlive the configuration. kTexA gets red and the other codes get
            // green, which makes kTexA's binding recognisable.
            fragment->with(new FixedTextureProperty(type, type == kTexA ? red.get() : green.get()));
            sum += " + texture2D(" + getPropertyTypeName(type) + ", gl_TexCoord[0].xy)";
        }
        fragment->with(new TagProperty(930, tag + "frag", calls));
        fragment->with(new TagProperty(931, tag + "both", calls));
        c->fragmentStage.addModule(fragment);
        // The sum needs a module of its own: a LineModule takes its lines at construction, and
        // this line is complete only after the loop that filled the first module.
        c->fragmentStage.addModule(new LineModule({sum + ";"}));
        c->collectProperties();
        return c;
    }

    int samplerValue(CComposeShaderConfiguration* c, int32_t location)
    {
        // Starts at -1 so that a query that writes nothing cannot pass for texture unit 0.
        GLint value = -1;
        glGetUniformivARB(c->getProgram()->getHandle(), location, &value);
        return value;
    }

    Calls calls = makeCalls();
    qel_refptr<CGLCanvas> canvas;
    qel_refptr<CGLBitmap> red, green;
};

} // namespace

// Builds with the samplers in the order C, A, B, which is neither numeric nor alphabetical, so
// units can match it only by following the property list. The second half draws through the
// protocol and reads the result back from GL.
TEST_F(GLComposeBuild, UnitsFollowPropertyOrderAndEveryPropertyBindsOnce)
{
    qel_refptr<CComposeShaderConfiguration> c = samplingConfiguration({kTexC, kTexA, kTexB});
    c->textureUnitCount = 7; // a build counts from 0
    ASSERT_TRUE(c->build(canvas.get()));
    // Three samplers, three units. Counting on from the 7 set above would have given 10.
    EXPECT_EQ(c->textureUnitCount, 3);
    EXPECT_EQ(GLSLProgram::current(), nullptr); // the canvas is left with no program

    CComposePropertyList* all = c->getPropertyList();
    ASSERT_EQ(all->size(), 5); // "both" comes first: vertex modules are met first
    EXPECT_EQ(all->get(0)->getPropertyType(), 931);
    const std::vector<int32_t> order = {kTexC, kTexA, kTexB};
    for (int i = 0; i < 3; ++i) {
        // Index 0 holds "both", so the samplers sit at 1 to 3. Their units still run from 0 to 2,
        // because a tag property takes no unit.
        auto* texture = dynamic_cast<CComposeBaseTextureProperty*>(all->get(i + 1));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPropertyType(), order[static_cast<size_t>(i)]);
        EXPECT_EQ(texture->textureUnit, i);
        // GL reports -1 for a uniform that is not active, so this also shows that the sampler
        // survived linking.
        EXPECT_GE(texture->location, 0);
    }
    // "both" belongs to both stages but is bound once, since binding goes over the merged list and
    // not over each stage.
    EXPECT_EQ(*calls, (Lines{"both bind", "frag bind"}));
    EXPECT_EQ(c->writeStageText(0).find("frag"), std::string::npos);
    EXPECT_NE(c->writeStageText(0).find("// both decl s0"), std::string::npos);

    // Drops the bind notes of the build, so the list compared at the end holds just the calls of
    // the draw.
    calls->clear();
    CComposeDrawProtocol protocol(canvas.get());
    CPropertyLoadInfo info;
    info.configuration = c.get();
    ASSERT_TRUE(protocol.apply(info));
    EXPECT_EQ(GLSLProgram::current(), c->getProgram());
    EXPECT_EQ(info.program, c->getProgram());
    for (int i = 0; i < 3; ++i) {
        auto* texture = static_cast<CComposeBaseTextureProperty*>(all->get(i + 1));
        EXPECT_EQ(samplerValue(c.get(), texture->location), i);
    }
    GLint bound = 0;
    glActiveTextureARB(GL_TEXTURE1_ARB);
    // The binding must be queried before bindAndGetName below, because that call binds red itself
    // and would hide a wrong texture on this unit.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const GLuint redName = red->bindAndGetName(); // binds it where it already is
    glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_EQ(static_cast<GLuint>(bound), redName); // kTexA is second
    CPropertyLoadInfo instance;
    // This info was given no configuration. The protocol uses the one that apply made current.
    EXPECT_TRUE(protocol.drawInstance(instance, 4, 5));
    protocol.end();
    EXPECT_EQ(GLSLProgram::current(), nullptr);
    EXPECT_EQ(*calls, (Lines{"both set", "frag set", "both instance 4 5", "frag instance 4 5", "both reset",
                             "frag reset"}));
    expectNoGLError("after the protocol");
}

TEST_F(GLComposeBuild, FailedVertexCompileMakesNoFragmentShader)
{
    qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
    c->vertexStage.addModule(new LineModule({"    gl_Position = undefined_thing;"}));
    c->fragmentStage.addModule(new LineModule({"    gl_FragColor = vec4(1.0);"}));
    c->collectProperties();
    GLCallCounter counter;
    EXPECT_FALSE(c->build(canvas.get()));
    EXPECT_EQ(counter.calls("glCreateShaderObjectARB"), 1u);
    // The build stops at the vertex shader: one shader object was created, the fragment stage was
    // never tried and no program was made.
    EXPECT_EQ(counter.calls("glCreateProgramObjectARB"), 0u);
    EXPECT_FALSE(c->hasProgram());
    EXPECT_EQ(c->vertexShader.get(), nullptr);
    EXPECT_EQ(c->fragmentShader.get(), nullptr);
}

TEST_F(GLComposeBuild, FailedLinkKeepsNothing)
{
    // A varying the fragment stage reads and no vertex stage writes: both
    // compile, Mesa refuses the link.
    qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
    c->vertexStage.addModule(new LineModule(kVertexMain));
    c->fragmentStage.addModule(new LineModule({"    gl_FragColor = qel_missing;"}, {"varying vec4 qel_missing;"}));
    c->collectProperties();
    EXPECT_FALSE(c->build(canvas.get()));
    EXPECT_FALSE(c->hasProgram());
    // Both shaders had compiled by this point, so a failed link has to drop them along with the
    // program.
    EXPECT_EQ(c->vertexShader.get(), nullptr);
    EXPECT_EQ(c->fragmentShader.get(), nullptr);
}

// A configuration whose build failed stays built; drawing it must not fall
// back to whatever program is current (or to fixed-function output).
TEST_F(GLComposeBuild, ConfigurationWithoutProgramDrawsNothingAndLogsOnce)
{
    qel_refptr<CComposeShaderConfiguration> good = samplingConfiguration({kTexA}, "good ");
    ASSERT_TRUE(good->build(canvas.get()));
    good->markBuilt();
    qel_refptr<CComposeShaderConfiguration> failed = new CComposeShaderConfiguration;
    failed->vertexStage.addModule(new LineModule({"    not glsl"}));
    failed->collectProperties();
    // Two recognisable bytes. The log line is expected to show them in hexadecimal as "AB01",
    // which tells a reader which configuration was skipped.
    failed->key = Array<unsigned char>(2);
    failed->key[0] = 0xAB;
    failed->key[1] = 0x01;
    EXPECT_FALSE(failed->build(canvas.get()));
    failed->markBuilt();

    CComposeDrawProtocol protocol(canvas.get());
    // Capturing starts after the failed build, so messages from the compile are not counted below.
    testsupport::LogCapture log;
    CPropertyLoadInfo info;
    info.configuration = good.get();
    ASSERT_TRUE(protocol.apply(info));
    // Removes the "set" notes from applying the good configuration, leaving what happens when the
    // failed one takes its place.
    calls->clear();

    // Two rounds, yet one log line and one set of resets are expected. In the second round the
    // good configuration has already been left, so nothing remains to reset.
    for (int round = 0; round < 2; ++round) {
        CPropertyLoadInfo skipped;
        skipped.configuration = failed.get();
        EXPECT_FALSE(protocol.apply(skipped));
        EXPECT_EQ(GLSLProgram::current(), nullptr);
        EXPECT_EQ(protocol.current(), nullptr);
        CPropertyLoadInfo instance;
        // With no current configuration an instance is refused too, so a caller that ignores the
        // result of apply still draws nothing.
        EXPECT_FALSE(protocol.drawInstance(instance, 0, 0));
    }
    EXPECT_EQ(log.countContaining("without a program"), 1);
    EXPECT_EQ(log.countContaining("AB01"), 1);
    // The good configuration was left (no next) when the failed one came.
    EXPECT_EQ(*calls, (Lines{"good both reset", "good frag reset"}));

    CPropertyLoadInfo none; // no configuration for this pass at all
    EXPECT_FALSE(protocol.apply(none));

    CPropertyLoadInfo again;
    again.configuration = good.get();
    // A skipped configuration must not block later ones: the good program is made current again.
    EXPECT_TRUE(protocol.apply(again));
    EXPECT_EQ(GLSLProgram::current(), good->getProgram());
    protocol.end();
}
