// The deferred materials' shader interface on a real context, driven by the
// scene manager: pass support, culling of two-sided materials, leaving one
// configuration towards the next, and no program after end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComposeTestParts.h"
#include "ShaderTestSupport.h"
#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "gl/GLTestContext.h"
#include "gl/texture/GLBitmap.h"
#include "scene/RecordingSceneManager.h"
#include "shader/GLSLProgram.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "shader/advanced/AdvancedShaderShader.h"
#include "shader/forward/SceneShader.h"

using composetest::FixedTextureProperty;
using composetest::LineModule;
using scenemanager::PixelMaterial;
using scenemanager::Shader;
using testsupport::RecordingCanvas;
using testsupport::RecordingSceneManager;
using Lines = std::vector<std::string>;

namespace {

// Slot of the material's combinations that the tests fill and that the shader interface is created
// with. A configuration stored elsewhere is not the one setMaterialState() applies here.
constexpr int kPass = 2;
// Two property types of the tests' own. The names registered for them in SetUp() become the
// sampler names in the generated fragment text.
constexpr int32_t kTexOne = 940, kTexTwo = 941;

class GLAdvancedShader : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        registerPropertyTypeName(kTexOne, "qel_adv_tex_one");
        registerPropertyTypeName(kTexTwo, "qel_adv_tex_two");
        // The tests read GLSLProgram::current(), so the canvas has to apply programs as well as
        // record the calls.
        canvas.applyPrograms = true;
        bitmap = new CGLBitmap();
        bitmap->setSize(2, 2, 3);
        bitmap->fill(CVector4(1, 1, 1, 1));
        shader = scene.createShader();
        advanced = new AdvancedShader_Shader(&scene, &canvas, kPass);
        // The same object stays in advanced, so a test can question it directly while the scene
        // manager drives it.
        shader->setShaderInterface(0, advanced);
    }
    void TearDown() override
    {
        // The program goes off before the base class tears down, so a test that stopped early
        // leaves none current.
        GLSLProgram::useNone();
        GLTest::TearDown();
    }

    // A configuration sampling the given texture types; built unless broken.
    qel_refptr<CComposeShaderConfiguration> configuration(const std::vector<int32_t>& textures, bool broken = false)
    {
        qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
        c->vertexStage.addModule(new LineModule({"    gl_Position = ftransform();"}));
        // The undeclared identifier makes the fragment stage fail to compile, which gives a
        // configuration that was built but has no program. For kTexOne alone the intact line ends
        // up as gl_FragColor = vec4(0.0) + texture2D(qel_adv_tex_one, vec2(0.5)).
        std::string sum = broken ? "    gl_FragColor = qel_undeclared" : "    gl_FragColor = vec4(0.0)";
        auto* fragment = new LineModule({});
        for (int32_t type : textures) {
            fragment->with(new FixedTextureProperty(type, bitmap.get()));
            // Each sampler has to add to the output colour, because a GLSL compiler may drop an
            // unused uniform and its texture would then have no place to go.
            sum += " + texture2D(" + getPropertyTypeName(type) + ", vec2(0.5))";
        }
        c->fragmentStage.addModule(fragment);
        c->fragmentStage.addModule(new LineModule({sum + ";"}));
        c->collectProperties();
        // Whatever the build prints to stderr is caught and thrown away, so the intended compile
        // error does not clutter the test output.
        testing::internal::CaptureStderr();
        c->build(&canvas);
        testing::internal::GetCapturedStderr();
        // Broken configurations are marked too. A failed build therefore stays distinct from a
        // material that has no configuration at all.
        c->markBuilt();
        return c;
    }
    qel_refptr<PixelMaterial> material(CComposeShaderConfiguration* c, bool twoSided, bool castsShadow = true)
    {
        // Only slot kPass is filled, and c may be null to leave even that one empty. The
        // description is new for each material, so the flags of one never affect another.
        qel_refptr<AdvancedShader_Material> m = new AdvancedShader_Material(6);
        qel_refptr<CAdvancedMaterial> description = new CAdvancedMaterial;
        description->setTwoSided(twoSided);
        description->setCastsShadow(castsShadow);
        m->setMaterial(description);
        m->setCombination(kPass, c);
        return scene.createMaterial(shader, m, 0);
    }
    Lines canvasCalls(const std::function<void()>& f) { return shadertest::canvasCallsOf(canvas, f); }

    RecordingCanvas canvas;
    // Declared after canvas, whose address it takes, so it is constructed later and destroyed
    // earlier.
    RecordingSceneManager scene{&canvas};
    qel_refptr<CGLBitmap> bitmap;
    qel_refptr<Shader> shader;
    qel_refptr<AdvancedShader_Shader> advanced;
};

} // namespace

TEST_F(GLAdvancedShader, PassSupportFollowsTheShadowFlagAndAFailedProgram)
{
    qel_refptr<PixelMaterial> casting = material(configuration({}), false, true);
    qel_refptr<PixelMaterial> plain = material(configuration({}), false, false);
    qel_refptr<PixelMaterial> failed = material(configuration({}, true), false, true);
    qel_refptr<PixelMaterial> missing = material(nullptr, false, true);
    ASSERT_TRUE(advanced->supportsPass(casting->getParameters(), 0));
    // Only slot kPass holds a configuration, yet the casting material supports every pass asked
    // for, so the answer rests on that one program and not on a slot per pass.
    for (int pass = 0; pass < 7; ++pass) {
        EXPECT_TRUE(advanced->supportsPass(casting->getParameters(), pass)) << pass;
        // Without the shadow flag just passes 1 and 5 drop out; pass 2, for instance, is still
        // supported.
        EXPECT_EQ(advanced->supportsPass(plain->getParameters(), pass), pass != 1 && pass != 5) << pass;
        EXPECT_FALSE(advanced->supportsPass(failed->getParameters(), pass)) << pass;
        EXPECT_FALSE(advanced->supportsPass(missing->getParameters(), pass)) << pass;
    }
    EXPECT_FALSE(advanced->supportsPass(nullptr, 0));
    // Made current anyway, the failed one reports that nothing may be drawn
    // and leaves no program current.
    EXPECT_FALSE(scene.setMaterialState(failed));
    EXPECT_EQ(GLSLProgram::current(), nullptr);
    // A usable material directly after the failed one shows that the failure does not block the
    // next change of state.
    EXPECT_TRUE(scene.setMaterialState(casting));
    EXPECT_NE(GLSLProgram::current(), nullptr);
    scene.setMaterialState(nullptr, true);
    expectNoGLError();
}

TEST_F(GLAdvancedShader, AFailedGBufferProgramIsReportedOnceWithWhatTheFrameShows)
{
    testsupport::LogCapture log;
    qel_refptr<PixelMaterial> failed = material(configuration({}, true), false, true);
    auto* parameters = dynamic_cast<AdvancedShader_Material*>(failed->getParameters());
    ASSERT_NE(parameters, nullptr);
    // The shading pass has its program: the mesh still shows, unlit.
    parameters->setCombination(3, configuration({}));
    // Each round is refused, since the program in slot 3 does not stand in for the one in kPass,
    // but the three refusals together log one message.
    for (int round = 0; round < 3; ++round)
        EXPECT_FALSE(advanced->supportsPass(parameters, kPass));
    EXPECT_EQ(log.countContaining("without a program"), 1);
    EXPECT_EQ(log.countContaining("left out of the G-buffer and drawn flat and unlit"), 1);
    EXPECT_EQ(log.countContaining("not drawn"), 0);

    // Without a shading program either, nothing of it is drawn.
    log.clear();
    // A new material with its own configuration, because the first has already been reported. Its
    // slot 3 stays empty, which selects the other message.
    qel_refptr<PixelMaterial> lost = material(configuration({}, true), false, true);
    EXPECT_FALSE(advanced->supportsPass(lost->getParameters(), kPass));
    EXPECT_EQ(log.countContaining("its meshes are not drawn"), 1);
    expectNoGLError();
}

TEST_F(GLAdvancedShader, TwoSidedMaterialsDrawWithoutCullingAndRestoreBackFaceCulling)
{
    qel_refptr<PixelMaterial> twoSided = material(configuration({}), true);
    qel_refptr<PixelMaterial> oneSided = material(configuration({}), false);
    EXPECT_EQ(canvasCalls([&] { scene.setMaterialState(twoSided); }), (Lines{"setProgram(program)", "setCullMode(0)"}));
    EXPECT_EQ(canvas.state().cullMode, 0);
    // Culling is restored while the two-sided material is left, before the next program goes on.
    // The one-sided material makes no cull call of its own and relies on this.
    EXPECT_EQ(canvasCalls([&] { scene.setMaterialState(oneSided); }), (Lines{"setCullMode(2)", "setProgram(program)"}));
    // This names the material that was left, not the one now current.
    EXPECT_EQ(advanced->getLastLeft(), twoSided->getParameters());
    EXPECT_EQ(canvasCalls([&] { scene.setMaterialState(nullptr, true); }), (Lines{"setProgram(none)"}));
    EXPECT_EQ(GLSLProgram::current(), nullptr);
    EXPECT_FALSE(advanced->hasMaterial()); // the base flags are not used
    EXPECT_FALSE(advanced->isActive());
    expectNoGLError();
}

TEST_F(GLAdvancedShader, LeavingAConfigurationUnbindsOnlyTheUnitsTheNextDoesNotUse)
{
    qel_refptr<PixelMaterial> two = material(configuration({kTexOne, kTexTwo}), false);
    qel_refptr<PixelMaterial> one = material(configuration({kTexOne}), false);
    // Units follow the order of the texture list: kTexOne gets unit 0 and kTexTwo unit 1.
    EXPECT_EQ(canvasCalls([&] { scene.setMaterialState(two); }),
              (Lines{"setProgram(program)", "bindTexture(0,bitmap)", "bindTexture(1,bitmap)"}));
    // Unit 1 is released first because the next configuration has no use for it. Unit 0 is not
    // cleared in between; the new binding simply replaces the old one.
    EXPECT_EQ(canvasCalls([&] { scene.setMaterialState(one); }),
              (Lines{"bindTexture(1,none)", "setProgram(program)", "bindTexture(0,bitmap)"}));
    // With no configuration to follow, unit 0 is released as well, before the program goes off.
    EXPECT_EQ(canvasCalls([&] { scene.setMaterialState(nullptr, true); }),
              (Lines{"bindTexture(0,none)", "setProgram(none)"}));
    // A new begin starts without a material to leave.
    EXPECT_EQ(canvasCalls([&] { scene.setMaterialState(one); }), (Lines{"setProgram(program)", "bindTexture(0,bitmap)"}));
    EXPECT_EQ(advanced->getLastLeft(), nullptr);
    scene.setMaterialState(nullptr, true);
    expectNoGLError();
}
