// The texture stages of the OpenGL canvas on a real context: compare before
// send, stored values reaching OpenGL when a 3D mode is entered, binding by
// kind, the extension-dependent modes, the combine tables read back from
// OpenGL, a combined stage drawn and read back, and the stage's hold on its
// bitmap.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "core/LogCapture.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLTestContext.h"
#include "gl/texture/GLBitmap.h"
#include "resource/ResourceController.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"

using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;
using orb::gl::GLCallCounter;

namespace {

// A canvas whose probed extensions a test may take away.
class StageCanvas : public CGLCanvas {
public:
    // Returns a reference into the canvas, so a flag cleared through it holds for every later call
    // on that canvas. SetUp makes a new canvas for each test, which keeps the change from reaching
    // the next one.
    SGLCanvasExtensions& extensions() { return m_extensions; }
};

class GLTextureStage : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        canvas = new StageCanvas();
        canvas->setCanvasSize(kGLTestWidth, kGLTestHeight, kGLTestWidth, kGLTestHeight);
    }
    void TearDown() override
    {
        // The stages are emptied first, so the whole send caused by the mode change below has no
        // bitmap to bind again. The canvas is then let go before the base fixture is taken down.
        for (int unit = 0; unit < canvas->getTextureUnitCount(); ++unit)
            canvas->bindTexture(unit, nullptr);
        canvas->setDrawMode(2);
        canvas->setDrawMode(0);
        canvas = nullptr;
        GLTest::TearDown();
    }

    // An integer of the unit's texture environment; the canvas's active
    // unit is selected again afterwards so its cache stays true.
    GLint envOf(int unit, GLenum name)
    {
        // Texture environment queries answer for the active unit only, so the unit has to be
        // selected before the read.
        GLint value = 0;
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
        glActiveTexture(GL_TEXTURE0 + canvas->getActiveTextureUnit());
        return value;
    }
    bool enabledOn(int unit, GLenum cap)
    {
        // Texture targets and coordinate generation are enabled per unit, so glIsEnabled would
        // otherwise answer for whichever unit was active last.
        glActiveTexture(GL_TEXTURE0 + unit);
        const bool on = glIsEnabled(cap);
        glActiveTexture(GL_TEXTURE0 + canvas->getActiveTextureUnit());
        return on;
    }
    GLint integerOn(int unit, GLenum name)
    {
        GLint value = 0;
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(name, &value);
        glActiveTexture(GL_TEXTURE0 + canvas->getActiveTextureUnit());
        return value;
    }
    // Leaves and enters draw mode 0: every stage is sent whole.
    void reenter()
    {
        // Mode 2 is a mode in which the stage setters only store, so coming back to 0 has to send
        // the stored values. Tests use this to check the whole send as well as the single setters.
        canvas->setDrawMode(2);
        canvas->setDrawMode(0);
    }

    qel_refptr<StageCanvas> canvas;
};

// The caller gets the only reference. One flat colour makes a sampled value independent of the
// texture coordinate.
qel_refptr<CGLBitmap> makeBitmap(const CVector4& colour, bool cube = false)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    if (cube)
        b->setSizeCube(4, 4, 3);
    else
        b->setSize(4, 4, 3);
    b->setMagFilter(0);
    b->setMinFilter(0);
    // For a cube this fills the current layer only. That is enough here, because the cube test
    // looks at targets and bindings, not at pixels.
    b->fill(colour);
    return b;
}

// One setter call with fixed arguments, run twice by the test below. The name also becomes the
// test's suffix, so it must be unique and made of letters, digits or underscores.
struct SetterCase {
    const char* name;
    std::function<void(CGLCanvas&, CQelBitmap*)> set;
};

// GoogleTest finds this by argument lookup and prints the name in failure messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.name; }

class GLTextureStageSetters : public GLTextureStage, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(GLTextureStageSetters, TheSameValueTwiceSendsNothingTheSecondTime)
{
    // The cases work on unit 1. Units out of range are ignored, so with a single unit nothing
    // would be sent and the first expectation would fail for the wrong reason.
    ASSERT_GT(canvas->getTextureUnitCount(), 1);
    qel_refptr<CGLBitmap> bitmap = makeBitmap(CVector4(1, 0, 0, 1));
    GLCallCounter counter;
    GetParam().set(*canvas, bitmap.get());
    EXPECT_GT(counter.calls(), 0u) << "the first change is sent";
    // The first call may also create and upload the bitmap's texture; restarting leaves only the
    // repeated call to be counted.
    counter.restart();
    GetParam().set(*canvas, bitmap.get());
    EXPECT_EQ(counter.calls(), 0u);
}

// Every case must differ from what a new canvas has stored, or its first call sends nothing. The
// combine cases do not select mode 5 first, so their values have to be sent without it.
INSTANTIATE_TEST_SUITE_P(
    GLStages, GLTextureStageSetters,
    ::testing::Values(
        SetterCase{"envMode", [](CGLCanvas& c, CQelBitmap*) { c.setTextureEnvMode(1, 1); }},
        SetterCase{"envColour", [](CGLCanvas& c, CQelBitmap*) { c.setTextureEnvColor(1, CVector4(1, 0.5f, 0, 1)); }},
        SetterCase{"scale", [](CGLCanvas& c, CQelBitmap*) { c.setTextureScale(1, 2, 4); }},
        SetterCase{"combineOperations", [](CGLCanvas& c, CQelBitmap*) { c.setCombineOperations(1, 2, 1); }},
        SetterCase{"colourSources", [](CGLCanvas& c, CQelBitmap*) { c.setCombineColorSources3(1, 0, 7, 13); }},
        SetterCase{"alphaSources", [](CGLCanvas& c, CQelBitmap*) { c.setCombineAlphaSources2(1, 16, 31); }},
        SetterCase{"texGen", [](CGLCanvas& c, CQelBitmap*) { c.setTexGen(1, 1, 2, CVector4(1, 0, 0, 0)); }},
        SetterCase{"bind", [](CGLCanvas& c, CQelBitmap* b) { c.bindTexture(1, b); }}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

TEST_F(GLTextureStage, ValuesSetInDrawModeTwoAreSentWhenModeZeroIsEntered)
{
    // The mode is changed before the counter exists, so the calls of the switch itself are not
    // counted.
    canvas->setDrawMode(2);
    GLCallCounter counter;
    canvas->setTextureEnvMode(0, 1);
    canvas->setTextureEnvColor(0, CVector4(0, 1, 0, 1));
    canvas->setCombineOperations(0, 4, 3);
    EXPECT_EQ(counter.calls(), 0u);
    EXPECT_EQ(canvas->getRenderState().textureStages[0].envMode, 1);
    // The stored mode is already 1 while OpenGL still has its earlier value; code 1 arrives as
    // GL_REPLACE only after the switch below.
    EXPECT_EQ(envOf(0, GL_TEXTURE_ENV_MODE), GL_MODULATE);
    canvas->setDrawMode(0);
    EXPECT_EQ(envOf(0, GL_TEXTURE_ENV_MODE), GL_REPLACE);
    EXPECT_TRUE(canvas->getAppliedState() & CGLCanvas::appliedStageBit(0));
}

TEST_F(GLTextureStage, CombineWithoutItsExtensionIsStoredAndSentAsReplace)
{
    canvas->extensions().envCombine = false;
    GLCallCounter counter;
    canvas->setTextureEnvMode(0, 5);
    canvas->setCombineOperations(0, 2, 2);
    EXPECT_EQ(counter.calls(), 0u);
    // The state keeps the requested 5; the replacement is chosen while sending and is not written
    // back.
    EXPECT_EQ(canvas->getRenderState().textureStages[0].envMode, 5);
    reenter();
    EXPECT_EQ(envOf(0, GL_TEXTURE_ENV_MODE), GL_REPLACE);
}

TEST_F(GLTextureStage, ReflectionMapsNeedTheCubeMapExtension)
{
    // Arguments are unit, coordinate (0 to 3 for S, T, R, Q), mode and plane. Mode 0 turns
    // generation off, 1 uses the object plane, 3 is the reflection map and 5 the sphere map.
    canvas->setTexGen(0, 0, 1, CVector4(1, 0, 0, 0));
    EXPECT_TRUE(enabledOn(0, GL_TEXTURE_GEN_S));
    canvas->setTexGen(0, 0, 3, CVector4(1, 0, 0, 0));
    EXPECT_TRUE(enabledOn(0, GL_TEXTURE_GEN_S));
    GLint mode = 0;
    // No unit is selected here, so the read relies on unit 0 being the active one.
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_REFLECTION_MAP);

    // Generation is still on from mode 3, so the check below shows that an unsupported mode
    // switches it off instead of leaving the old one running.
    canvas->extensions().cubeMap = false;
    canvas->setTexGen(0, 0, 4, CVector4(1, 0, 0, 0));
    EXPECT_FALSE(enabledOn(0, GL_TEXTURE_GEN_S));
    EXPECT_EQ(canvas->getRenderState().textureStages[0].texGen[0].mode, 4);
    canvas->setTexGen(0, 0, 0, CVector4(1, 0, 0, 0));
}

TEST_F(GLTextureStage, ObjectPlanesReachOpenGL)
{
    // Object planes are stored as given, unlike eye planes, which OpenGL transforms by the
    // modelview matrix. The values can therefore be compared directly.
    canvas->setTexGen(0, 1, 1, CVector4(0.5f, 0.25f, 0, 2));
    GLfloat plane[4] = {};
    glGetTexGenfv(GL_T, GL_OBJECT_PLANE, plane);
    EXPECT_FLOAT_EQ(plane[0], 0.5f);
    EXPECT_FLOAT_EQ(plane[3], 2.0f);
    EXPECT_TRUE(enabledOn(0, GL_TEXTURE_GEN_T));
    // The S-only form keeps the stored plane of S.
    canvas->setTexGen(0, 5);
    EXPECT_TRUE(enabledOn(0, GL_TEXTURE_GEN_S));
    // The mode is read as a float into the first element of the reused array, hence the cast back
    // to an integer below.
    glGetTexGenfv(GL_S, GL_TEXTURE_GEN_MODE, plane);
    EXPECT_EQ(GLint(plane[0]), GL_SPHERE_MAP);
    canvas->setTexGen(0, 0);
    canvas->setTexGen(0, 1, 0, CVector4(0, 0, 1, 0));
}

TEST_F(GLTextureStage, BindingTheSameKindOnlyRebindsAndAnotherKindSwitchesTargets)
{
    qel_refptr<CGLBitmap> a = makeBitmap(CVector4(1, 0, 0, 1)), b = makeBitmap(CVector4(0, 1, 0, 1));
    qel_refptr<CGLBitmap> cube = makeBitmap(CVector4(0, 0, 1, 1), true);
    canvas->bindTexture(0, a.get());
    EXPECT_TRUE(enabledOn(0, GL_TEXTURE_2D));
    // Texture a has already enabled the 2D target. Binding b may still create and upload its
    // texture, so only the enable and disable calls are compared, not the total.
    GLCallCounter counter;
    canvas->bindTexture(0, b.get());
    EXPECT_EQ(counter.calls("glEnable"), 0u);
    EXPECT_EQ(counter.calls("glDisable"), 0u);
    EXPECT_EQ(GLuint(integerOn(0, GL_TEXTURE_BINDING_2D)), b->bindAndGetName());
    EXPECT_EQ(canvas->getBoundTexture(0), b.get());

    // Fixed-function texturing prefers an enabled cube map to a 2D texture, so a 2D target left on
    // would go unnoticed until the cube is unbound and the old picture shows again.
    canvas->bindTexture(0, cube.get());
    EXPECT_FALSE(enabledOn(0, GL_TEXTURE_2D));
    EXPECT_EQ(integerOn(0, GL_TEXTURE_BINDING_2D), 0);
    EXPECT_TRUE(enabledOn(0, GL_TEXTURE_CUBE_MAP));
    canvas->bindTexture(0, nullptr);
    EXPECT_FALSE(enabledOn(0, GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(canvas->getBoundTexture(0), nullptr);
    EXPECT_EQ(canvas->getRenderState().textureStages[0].boundBitmap, nullptr);
}

TEST_F(GLTextureStage, CombineSourceCodesSelectSourceAndOperand)
{
    canvas->setTextureEnvMode(0, 5);
    canvas->setCombineColorSources2(0, 0, 13); // texture colour; constant, one minus colour
    // The first code is for colour, the second for alpha: 3 becomes GL_ADD_SIGNED and 1 becomes
    // GL_MODULATE.
    canvas->setCombineOperations(0, 3, 1);
    EXPECT_EQ(envOf(0, GL_SOURCE1_RGB), GL_CONSTANT);
    EXPECT_EQ(envOf(0, GL_OPERAND1_RGB), GL_ONE_MINUS_SRC_COLOR);
    EXPECT_EQ(envOf(0, GL_COMBINE_RGB), GL_ADD_SIGNED);
    EXPECT_EQ(envOf(0, GL_COMBINE_ALPHA), GL_MODULATE);
    reenter(); // the whole stage, with the default alpha sources
    EXPECT_EQ(envOf(0, GL_TEXTURE_ENV_MODE), GL_COMBINE);
    EXPECT_EQ(envOf(0, GL_SOURCE0_ALPHA), GL_PRIMARY_COLOR);
    EXPECT_EQ(envOf(0, GL_OPERAND0_ALPHA), GL_SRC_ALPHA);
    EXPECT_EQ(envOf(0, GL_SOURCE1_RGB), GL_CONSTANT);
    canvas->setTextureEnvMode(0, 2);
}

TEST_F(GLTextureStage, ACombinedStageAddsTextureAndPrimaryColour)
{
    qel_refptr<CGLBitmap> red = makeBitmap(CVector4(1, 0, 0, 1));
    // Only the colour buffer is cleared below, so depth values left from earlier drawing must not
    // decide whether the quad shows.
    canvas->setDepthMode(0);
    canvas->setCullMode(0);
    canvas->bindTexture(0, red.get());
    canvas->setTextureEnvMode(0, 5);
    // Operation 2 adds: texture (1, 0, 0) plus primary colour (0, 1, 0) gives (1, 1, 0), read back
    // as 255, 255, 0. Multiplying them would give black, the same as the cleared background.
    canvas->setCombineOperations(0, 2, 0);
    canvas->setCombineColorSources2(0, 0, 6);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(0, 1, 0, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(-0.5f, -0.5f, 0);
    glTexCoord2f(1, 0), glVertex3f(0.5f, -0.5f, 0);
    glTexCoord2f(1, 1), glVertex3f(0.5f, 0.5f, 0);
    glTexCoord2f(0, 1), glVertex3f(-0.5f, 0.5f, 0);
    glEnd();
    uint8_t p[4] = {};
    // One RGBA pixel is four bytes, so the default pack alignment adds no padding.
    glReadPixels(kGLTestWidth / 2, kGLTestHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);
    canvas->setTextureEnvMode(0, 2);
    canvas->setDepthMode(8);
    canvas->setCullMode(2);
}

TEST_F(GLTextureStage, TheStageHoldsItsBitmap)
{
    qel_refptr<CGLBitmap> bitmap = makeBitmap(CVector4(1, 0, 0, 1));
    CGLBitmap* raw = bitmap.get();
    canvas->bindTexture(0, raw);
    // One reference is the local pointer's, the other the stage's.
    EXPECT_EQ(raw->getRefCount(), 2);
    bitmap = nullptr;
    EXPECT_EQ(canvas->getRenderState().textureStages[0].boundBitmap, raw);
    reenter(); // binds it again: still alive
    // This reference must be taken before the unbind, which drops the stage's and would otherwise
    // free the bitmap before its count is read.
    qel_refptr<CGLBitmap> again(raw);
    canvas->bindTexture(0, nullptr);
    EXPECT_EQ(again->getRefCount(), 1);
}

TEST_F(GLTextureStage, ABitmapWithNewPixelsIsBoundAgain)
{
    qel_refptr<CGLBitmap> bitmap = makeBitmap(CVector4(1, 0, 0, 1));
    canvas->bindTexture(0, bitmap.get());
    // The pointer stays the same and only the pixels change, so comparing pointers alone would
    // skip the bind and the new pixels would not be uploaded.
    bitmap->fill(CVector4(0, 0, 1, 1));
    GLCallCounter counter;
    canvas->bindTexture(0, bitmap.get());
    EXPECT_EQ(counter.calls("glBindTexture"), 1u);
    counter.restart();
    canvas->bindTexture(0, bitmap.get());
    // A clean bitmap's own bind still makes calls; zero here means the canvas does not even reach
    // it.
    EXPECT_EQ(counter.calls(), 0u);
}

TEST_F(GLTextureStage, ValuesOpenGLHasNoUseForRaiseNoError)
{
    // Sphere maps exist for S and T only, reflection maps not for Q; scales
    // other than 1, 2 and 4, alpha arguments with colour operands and the
    // dot products for alpha do not exist. Units out of range are ignored.
    canvas->setTexGen(0, 2, 5, CVector4(0, 0, 1, 0));
    canvas->setTexGen(0, 3, 3, CVector4(0, 0, 1, 0));
    canvas->setTextureScale(0, 3, 0.5f);
    canvas->setTextureEnvMode(0, 5);
    canvas->setCombineAlphaSource(0, 1);
    canvas->setCombineOperations(0, 9, 6);
    canvas->setTextureEnvMode(0, 99);
    canvas->setTextureEnvMode(-1, 1);
    canvas->setTexGen(9, 0, 1, CVector4(0, 0, 1, 0));
    canvas->bindTexture(12, nullptr);
    // OpenGL keeps an error until it is asked for, so the one check after this covers the setters
    // above as well as the whole send.
    reenter();
    expectNoGLError("after a whole send");
    EXPECT_FALSE(enabledOn(0, GL_TEXTURE_GEN_R));
    EXPECT_FALSE(enabledOn(0, GL_TEXTURE_GEN_Q));
    // TearDown sends the stage whole once more, so the odd values are replaced first.
    canvas->setTexGen(0, 2, 0, CVector4(0, 0, 1, 0));
    canvas->setTexGen(0, 3, 0, CVector4(0, 0, 1, 0));
    canvas->setTextureScale(0, 1, 1);
    canvas->setCombineAlphaSource(0, 22);
    canvas->setCombineOperations(0, 0, 0);
    canvas->setTextureEnvMode(0, 2);
}

} // namespace

namespace {

// A picture of the software back end has no texture object: binding it binds
// nothing, and the canvas says so in the log once, with what to do about it.
// A picture maker registered after the OpenGL pictures were made is said too.
TEST_F(GLTextureStage, PicturesTheCanvasCannotBindAreReported)
{
    testsupport::LogCapture log;
    qel_refptr<CQelBitmap> software(new CBinBitmap());
    software->setSize(4, 4, 3);
    GLCallCounter counter;
    // Two units get the same picture, yet one message is expected: the report is limited per
    // canvas, not per stage.
    canvas->bindTexture(0, software.get());
    canvas->bindTexture(1, software.get());
    EXPECT_EQ(counter.calls("glBindTexture"), 0u);
    EXPECT_EQ(log.countContaining("not an OpenGL picture (4 x 4)"), 1) << "once per canvas";
    EXPECT_TRUE(log.contains("registerGLResourceCreator"));
    canvas->bindTexture(0, nullptr);
    canvas->bindTexture(1, nullptr);

    // The test window registered the OpenGL picture maker before the first
    // picture: once more with the same kind says nothing, another kind is
    // too late and said.
    log.clear();
    // The same-kind check below means something only if the current maker really is a CGLCreator.
    ASSERT_NE(dynamic_cast<CGLCreator*>(getGLResourceController()->getCreator()), nullptr);
    qel_refptr<CGLCreator> same(new CGLCreator());
    // Both late registrations return false, so only the log tells the harmless repeat from the
    // refused change of kind.
    EXPECT_FALSE(registerGLResourceCreator(same.get()));
    EXPECT_TRUE(log.lines.empty());
    qel_refptr<CBinCreator> other(new CBinCreator());
    EXPECT_FALSE(registerGLResourceCreator(other.get()));
    EXPECT_TRUE(log.contains("were made before its picture maker was registered"));
}

} // namespace
