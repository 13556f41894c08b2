// The deferred module bases on a real context: the frame values they upload
// come from the deferred global data, and the colour-coded depth pair spreads
// the distance to the light over the colour channels.
#include <gtest/gtest.h>

#include <cmath>

#include "ShaderTestSupport.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "math/Matrix.h"
#include "shader/GLSLProgram.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"
#include "shader/compose/VertexDescDestination.h"
#include "shader/deferred/DeferredBaseProperties.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/DeferredModuleBase.h"
#include "shader/pipeline/VertexPipeline.h"

using testsupport::GLTest;

namespace {

// Writes the encoded position.
class PositionFragment : public CComposeModul {
public:
    void writeDeclarations(COutputDestination* out, CComposeContextInfo*) override
    {
        // Name and type must match the varying that the encoder's vertex half writes: a fragment
        // stage that reads a varying the vertex stage does not write fails to link.
        writeLine(out, "varying vec3 deferred_position;");
    }
    void writeMainCode(COutputDestination* out, CComposeContextInfo*) override
    {
        // Reading the varying keeps it alive through linking. The linker may drop a uniform that
        // feeds no output, and its location would then be -1 when a test asks for it.
        writeLine(out, "   gl_FragColor = vec4(deferred_position, 1.0);");
    }
};

class GLModuleBase : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // prepare() takes its texture set counts from the layout table, so the table has to be
        // filled before a configuration is built.
        shadertest::installVertexLevels();
        canvas = testsupport::makeGLTestCanvas();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the deferred state goes while the canvas and the base class's
        // context still stand.
        shadertest::releaseDeferredState();
        canvas = nullptr;
        GLTest::TearDown();
    }
    // The cube shadow pass of a swaying plant: start, plant, coded-depth
    // vertex half, end; coded-depth fragment half. With the encoder instead
    // of the coded depth: a G-buffer pass that writes the position.
    qel_refptr<CComposeShaderConfiguration> buildShadowConfiguration(bool encoder = false)
    {
        material = new CAdvancedMaterial;
        material->setHasVertexColors(true);
        material->setAnimationKind(1);
        qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
        c->vertexStage.addModule(new CStartVertexPipeline);
        // Animation kind 1 is the plant sway, so this material has a deformation and the result is
        // added without a null check.
        c->vertexStage.addModule(createDeformationModule(material));
        if (encoder)
            c->vertexStage.addModule(new CDeferredEncodeData_Vertex_FloatBuffer(1, false));
        else
            c->vertexStage.addModule(new CDepthSetCodedVertex);
        c->vertexStage.addModule(new CEndVertexPipeline);
        if (encoder)
            c->fragmentStage.addModule(new PositionFragment);
        else
            c->fragmentStage.addModule(new CDepthSetCoded);
        shader = new AdvancedShader_Material(6);
        shader->setMaterial(material);
        shader->setCombination(5, c);
        // prepare() returns how many configurations it built, here the one set above. gtest's
        // ASSERT macros need a void function, so this only records a failure and the tests check
        // hasProgram() themselves.
        EXPECT_EQ(shader->prepare(canvas), 1);
        return c;
    }

    qel_refptr<CGLCanvas> canvas;
    qel_refptr<CAdvancedMaterial> material;
    qel_refptr<AdvancedShader_Material> shader;
};

TEST_F(GLModuleBase, FrameValuesComeFromTheGlobalData)
{
    qel_refptr<CComposeShaderConfiguration> c = buildShadowConfiguration();
    ASSERT_TRUE(c->hasProgram());
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    // setUniforms() reads these values when it is called, so they have to be in the global data
    // before it runs.
    global->time = 2.0;
    global->shadowLightPosition = CVector3(1.0f, 2.0f, 3.0f);
    global->shadowMaxDistance = 16.0f;
    CMatrix view;
    view.m[3] = 5.0f; // a translation by 5 along x
    global->setViewMatrix(view);

    GLSLProgram* program = c->getProgram();
    // OpenGL writes uniforms to the program in use, so use() has to come before setUniforms().
    program->use();
    CPropertyLoadInfo info;
    info.material = material;
    c->setUniforms(info);
    expectNoGLError("setUniforms");

    GLhandleARB handle = program->getHandle();
    // Sixteen floats, because the buffer also receives a 4x4 matrix below; the shorter uniforms
    // overwrite only its first elements.
    GLfloat v[16] = {};
    glGetUniformfvARB(handle, program->getUniformLocation("qel_planttime"), v);
    EXPECT_FLOAT_EQ(v[0], 2.0f);
    // For time 2 the second component is 0.5 x cos(1.5), about 0.035.
    EXPECT_FLOAT_EQ(v[1], static_cast<float>(0.5 * std::cos(1.5)));
    EXPECT_FLOAT_EQ(v[2], 0.707f);
    glGetUniformfvARB(handle, program->getUniformLocation("qel_shadowlightposition"), v);
    // The three coordinates differ, so a 2 in the middle also shows that they arrive in order.
    EXPECT_EQ(v[1], 2.0f);
    glGetUniformfvARB(handle, program->getUniformLocation("qel_shadowmaxdistance"), v);
    EXPECT_EQ(v[0], 16.0f);
    // The inverse view, stored by rows: OpenGL's column-major element 12 is
    // row 0, column 3.
    qel_refptr<CComposeShaderConfiguration> gbuffer = buildShadowConfiguration(true);
    ASSERT_TRUE(gbuffer->hasProgram());
    program = gbuffer->getProgram();
    program->use();
    gbuffer->setUniforms(info);
    handle = program->getHandle();
    glGetUniformfvARB(handle, program->getUniformLocation("qel_deferredbacktransformalways"), v);
    EXPECT_FLOAT_EQ(v[12], -5.0f);
    // The buffer still held the 16 of the maximum distance here, so a 1 shows that the matrix was
    // really read. It is the diagonal element, which a pure translation leaves at 1.
    EXPECT_FLOAT_EQ(v[0], 1.0f);
}

TEST_F(GLModuleBase, CodedDepthSpreadsTheDistanceOverTheChannels)
{
    qel_refptr<CComposeShaderConfiguration> c = buildShadowConfiguration();
    ASSERT_TRUE(c->hasProgram());
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    global->shadowMaxDistance = 16.0f;
    GLSLProgram* program = c->getProgram();

    glViewport(0, 0, testsupport::kGLTestWidth, testsupport::kGLTestHeight);
    // With identity matrices the vertex coordinates are clip coordinates: the quad sits at the
    // screen centre at z = 0, and its distance to the light is the size of lightZ.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // State that could reject or mix the quad's pixels is off, so the pixel read back is what the
    // fragment stage wrote.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    const struct {
        float lightZ; // the light on the axis through the screen centre
        // Red is the fraction of distance / 16 in 255 steps: 8 / 16 = 0.5 gives 127.5, so 128, and
        // 4 / 16 = 0.25 gives 64. At the full distance the fraction of 1.0 wraps to 0.
        int red;
    } cases[] = {{-8.0f, 128}, {-16.0f, 0}, {-4.0f, 64}};
    for (const auto& k : cases) {
        global->shadowLightPosition = CVector3(0.0f, 0.0f, k.lightZ);
        program->use();
        CPropertyLoadInfo info;
        info.material = material;
        c->setUniforms(info);
        // The clear colour is 51 in each channel, so a quad that was not drawn fails the green
        // check, and the red one too.
        glClearColor(0.2f, 0.2f, 0.2f, 0.2f);
        glClear(GL_COLOR_BUFFER_BIT);
        // A small quad around the centre, blue colour 1.0: no sway.
        glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        // At a corner the distance for a light at -8 is about 8.00001, far less than one red step
        // away from the centre's 8.
        glVertex3f(-0.01f, -0.01f, 0.0f);
        glVertex3f(0.01f, -0.01f, 0.0f);
        glVertex3f(0.01f, 0.01f, 0.0f);
        glVertex3f(-0.01f, 0.01f, 0.0f);
        glEnd();
        GLubyte pixel[4] = {};
        glReadPixels(testsupport::kGLTestWidth / 2, testsupport::kGLTestHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixel);
        // One step of tolerance, as 127.5 may round either way.
        EXPECT_NEAR(pixel[0], k.red, 1) << k.lightZ;
        EXPECT_NEAR(pixel[1], 0, 1) << k.lightZ;
    }
    GLSLProgram::useNone();
    expectNoGLError("draw");
}

} // namespace
