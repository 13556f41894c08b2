// The render-state record and the cache of the OpenGL canvas: defaults, the
// comparison before sending, the mode tables, the lazily sent groups
// (lights, material, fog) and the matrices kept equal to OpenGL's.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/RenderState.h"

using testsupport::glInteger;
using testsupport::GLTest;
using testsupport::makeGLTestCanvas;
using orb::gl::GLCallCounter;

namespace {

// OpenGL's current matrix of the kind equals the top of the canvas's stack.
void expectSameMatrix(GLenum kind, const CMatrix& stackTop)
{
    // OpenGL returns columns first while CMatrix stores rows first, so the indices are swapped:
    // the x translation is gl[12] on one side and m[3] on the other.
    float gl[16];
    glGetFloatv(kind, gl);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(gl[c * 4 + r], stackTop.m[r * 4 + c], 1e-5f) << "row " << r << " column " << c;
}

TEST(RenderStateDefaults, ResetGivesTheDefaultsAndKeepsStencilAndMatrices)
{
    // Fields are first moved off their defaults, so that a field the reset forgets shows up below.
    SCanvasRenderState s;
    s.lights[3].enabled = 2;
    s.lights[3].diffuse[0] = 0.25f;
    s.depthMode = 3;
    s.blendMode = 1;
    s.fogMode = 0;
    s.clipPlaneEnabled[5] = true;
    s.viewport[2] = 17;
    s.scissorEnabled = true;
    s.colorWriteMask[1] = false;
    // The write mask goes back to all ones although the stencil mode beside it is kept; likewise
    // the auxiliary matrix is cleared while the model-view, projection and texture matrices stay.
    s.stencilWriteMask = 7;
    s.textureStages[2].envMode = 5;
    s.auxiliaryMatrix[3] = 9.0f;
    s.stencilMode.enabled = true;
    s.stencilMode.function = 4;
    s.modelViewMatrix[3] = 5.0f;
    s.projectionMatrix[7] = 6.0f;
    s.textureStages[1].textureMatrix[11] = 7.0f;

    s.reset();

    // What the reset sets.
    EXPECT_EQ(s.lights[3].enabled, 0);
    EXPECT_FLOAT_EQ(s.lights[3].ambient[0], 0.0f);
    EXPECT_FLOAT_EQ(s.lights[3].ambient[3], 1.0f);
    // White for light 3 as well. OpenGL itself starts only light 0 with a white diffuse colour, so
    // the record's defaults are not simply OpenGL's.
    EXPECT_FLOAT_EQ(s.lights[3].diffuse[0], 1.0f);
    EXPECT_FLOAT_EQ(s.lights[3].specular[0], 0.0f);
    // Element 0 holds the range; the factors follow from element 1, the constant one first.
    EXPECT_FLOAT_EQ(s.lights[3].attenuation[0], 1024.0f);
    EXPECT_FLOAT_EQ(s.lights[3].attenuation[1], 1.0f);
    // The stored cone is 45 degrees even for lights that are not spots; the light test below shows
    // that a light enabled with mode 2 still gets a cut-off of 180.
    EXPECT_FLOAT_EQ(s.lights[3].spot[0], 45.0f);
    EXPECT_FLOAT_EQ(s.materialAmbient[0], 1.0f);
    EXPECT_FLOAT_EQ(s.materialSpecular[0], 0.0f);
    EXPECT_FLOAT_EQ(s.ambientLight[0], 0.2f);
    // Mode 16 stands for no fog, so the zero set above was not the default.
    EXPECT_EQ(s.fogMode, 16);
    EXPECT_FLOAT_EQ(s.fogEnd, 1024.0f);
    EXPECT_EQ(s.depthMode, 8);
    EXPECT_EQ(s.blendMode, 0);
    EXPECT_FLOAT_EQ(s.alphaReference, 0.5f);
    EXPECT_FALSE(s.clipPlaneEnabled[5]);
    EXPECT_FLOAT_EQ(s.clipPlanes[5][2], 1.0f);
    EXPECT_EQ(s.cullMode, 2);
    EXPECT_FLOAT_EQ(s.auxiliaryMatrix[3], 0.0f);
    EXPECT_EQ(s.textureStages[2].envMode, 2);
    EXPECT_FLOAT_EQ(s.clearRgba[3], 1.0f);
    EXPECT_EQ(s.stencilWriteMask, 0xFFFFFFFFu);
    EXPECT_EQ(s.viewport[2], 320);
    EXPECT_EQ(s.scissorRect[3], 240);
    EXPECT_FALSE(s.scissorEnabled);
    EXPECT_FLOAT_EQ(s.polygonOffsetFactor, 1.0f);
    EXPECT_TRUE(s.colorWriteMask[1]);
    // What it keeps.
    EXPECT_TRUE(s.stencilMode.enabled);
    EXPECT_EQ(s.stencilMode.function, 4);
    EXPECT_FLOAT_EQ(s.modelViewMatrix[3], 5.0f);
    EXPECT_FLOAT_EQ(s.projectionMatrix[7], 6.0f);
    EXPECT_FLOAT_EQ(s.textureStages[1].textureMatrix[11], 7.0f);
}

class GLRenderState : public GLTest {};

// Each setter, given the value it already holds, sends nothing.
TEST_F(GLRenderState, SettersSendNothingForTheStoredValue)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    struct Case {
        const char* name;
        std::function<void(CGLCanvas&)> set;
    };
    // The cases share one canvas and run in order, so lighting is already on when the light and
    // material cases come and their values can reach OpenGL.
    const std::vector<Case> cases = {
        {"depth", [](CGLCanvas& c) { c.setDepthMode(3); }},
        {"blend", [](CGLCanvas& c) { c.setBlendMode(1); }},
        {"alpha test", [](CGLCanvas& c) { c.setAlphaTestMode(1); }},
        {"alpha reference", [](CGLCanvas& c) { c.setAlphaReference(0.25f); }},
        {"cull", [](CGLCanvas& c) { c.setCullMode(1); }},
        {"lighting", [](CGLCanvas& c) { c.setLighting(true); }},
        {"colour material", [](CGLCanvas& c) { c.setColorMaterial(true); }},
        {"two-sided", [](CGLCanvas& c) { c.setTwoSidedLighting(true); }},
        {"fog", [](CGLCanvas& c) { c.setFog(1); }},
        {"ambient", [](CGLCanvas& c) { c.setAmbientLight(CVector4(0.5f, 0.5f, 0.5f, 1.0f)); }},
        {"light", [](CGLCanvas& c) { c.setLightEnabled(0, 2); }},
        {"light position", [](CGLCanvas& c) { c.setLightPosition(0, CVector3(1, 2, 3)); }},
        {"light colour", [](CGLCanvas& c) { c.setLightDiffuse(0, CVector4(0.5f, 0.5f, 0.5f, 1.0f)); }},
        {"material", [](CGLCanvas& c) { c.setMaterialDiffuse(CVector4(0.5f, 0.5f, 0.5f, 1.0f)); }},
        {"draw mode", [](CGLCanvas& c) { c.setDrawMode(0); }},
    };
    for (const Case& c : cases) {
        c.set(*canvas);
        // The counter starts after the first call, which may send; only the repeat has to be
        // silent.
        GLCallCounter counter;
        c.set(*canvas);
        EXPECT_EQ(counter.calls(), 0u) << c.name;
    }
    // Colours that only jitter count as unchanged.
    GLCallCounter counter;
    // The stored red is 0.5 from the cases above. A difference of 0.0005 lies within the
    // comparison's tolerance.
    canvas->setAmbientLight(CVector4(0.5005f, 0.5f, 0.5f, 1.0f));
    canvas->setLightDiffuse(0, CVector4(0.5005f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(counter.calls(), 0u);
}

TEST_F(GLRenderState, DepthModesSetTestWritesAndFunction)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    struct Case {
        int mode;
        bool test, writes;
        GLenum function;
    };
    // One function can belong to two modes: 6 and 13 both compare with GL_GEQUAL, but only 13
    // writes depth. Mode 7 keeps the test on with GL_ALWAYS, because OpenGL writes no depth while
    // the test is disabled.
    for (const Case& c : {Case{0, false, false, 0}, Case{1, true, false, GL_LESS}, Case{3, true, false, GL_NOTEQUAL},
                          Case{6, true, false, GL_GEQUAL}, Case{7, true, true, GL_ALWAYS}, Case{11, true, true, GL_GREATER},
                          Case{13, true, true, GL_GEQUAL}}) {
        canvas->setDepthMode(c.mode);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) != 0, c.test) << c.mode;
        EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK) != 0, c.writes) << c.mode;
        // Mode 0 switches the test off and has no function of its own; the zero in its row is
        // never compared.
        if (c.test) {
            EXPECT_EQ(GLenum(glInteger(GL_DEPTH_FUNC)), c.function) << c.mode;
        }
    }
    GLCallCounter counter;
    // Mode 14 is recorded and returned by the getter, but no call goes out, so OpenGL stays in the
    // state of mode 13.
    canvas->setDepthMode(14);
    EXPECT_EQ(counter.calls(), 0u);
    EXPECT_EQ(canvas->getDepthMode(), 14);
}

TEST_F(GLRenderState, BlendModesChangeOnlyWhatTheyOwn)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    // Mode 5 needs the GL_MAX equation, which the blend min/max extension provides.
    ASSERT_TRUE(canvas->getExtensions().blendMinMax);
    canvas->setBlendMode(1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(glInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);

    // Only the equation changes here; the source factor read below is still the one from mode 1.
    canvas->setBlendMode(5);
    EXPECT_EQ(glInteger(GL_BLEND_EQUATION_RGB), GL_MAX);
    EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);

    // Going back must also reset the equation. With the factors alone restored, drawing would go
    // on taking the maximum.
    canvas->setBlendMode(1);
    EXPECT_EQ(glInteger(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);

    // These factors multiply: the result is source times destination, with nothing of the
    // destination added.
    canvas->setBlendMode(12);
    EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), GL_DST_COLOR);
    EXPECT_EQ(glInteger(GL_BLEND_DST_RGB), GL_ZERO);

    canvas->setBlendMode(0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLCallCounter counter;
    // The factors of mode 12 survive mode 0, so what mode 2 blends with depends on the mode that
    // was set before it.
    canvas->setBlendMode(2); // on, function as it was
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(counter.calls("glBlendFunc"), 0u);
    EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), GL_DST_COLOR);
}

TEST_F(GLRenderState, StencilAndAlphaCodesMapThroughTheirTables)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    // The three actions get different codes, 0, 4 and 7, so that a mix-up between stencil fail,
    // depth fail and depth pass would show.
    SStencilMode mode;
    mode.enabled = true;
    mode.function = 0;
    mode.reference = 3;
    mode.mask = 0xF0;
    mode.stencilFail = 0;
    mode.depthFail = 4;
    mode.depthPass = 7;
    canvas->setStencilMode(mode);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(glInteger(GL_STENCIL_FUNC), GL_NEVER);
    EXPECT_EQ(glInteger(GL_STENCIL_REF), 3);
    EXPECT_EQ(glInteger(GL_STENCIL_VALUE_MASK), 0xF0);
    EXPECT_EQ(glInteger(GL_STENCIL_FAIL), GL_KEEP);
    EXPECT_EQ(glInteger(GL_STENCIL_PASS_DEPTH_FAIL), GL_INCR_WRAP);
    EXPECT_EQ(glInteger(GL_STENCIL_PASS_DEPTH_PASS), GL_INVERT);
    // Just one field differs from the stored mode, and that must be enough for the whole mode to
    // be sent again.
    mode.function = 3;
    canvas->setStencilMode(mode);
    EXPECT_EQ(glInteger(GL_STENCIL_FUNC), GL_LEQUAL);
    canvas->resetStencilMode();
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));

    canvas->setAlphaTestMode(2);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(glInteger(GL_ALPHA_TEST_FUNC), GL_LESS);
    // A new reference sends the test again, always with 0.5.
    GLCallCounter counter;
    // The new value differs from the default reference of 0.5, which is what triggers the call.
    canvas->setAlphaReference(0.8f);
    EXPECT_EQ(counter.calls("glAlphaFunc"), 1u);
    float reference = 0.0f;
    glGetFloatv(GL_ALPHA_TEST_REF, &reference);
    EXPECT_FLOAT_EQ(reference, 0.5f);
    counter.restart();
    // NaN compares unequal even to itself, so the second identical call cannot pass as unchanged
    // and both are sent.
    canvas->setAlphaReference(std::nanf(""));
    canvas->setAlphaReference(std::nanf(""));
    EXPECT_EQ(counter.calls("glAlphaFunc"), 2u);
}

TEST_F(GLRenderState, LightsWaitForTheLightBlockThenSendThemselvesOnce)
{
    // A new canvas takes OpenGL's state for the defaults, which an earlier
    // test in this process may have changed: lights and lighting off.
    for (int i = 0; i < 8; ++i)
        glDisable(GL_LIGHT0 + i);
    glDisable(GL_LIGHTING);
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    canvas->setLightPosition(0, CVector3(1, 2, 3));
    // The requested mode is returned, yet neither OpenGL nor the record takes it while the light
    // block is not valid. Because the record still says 0, the same call after setLighting(true)
    // is not skipped as unchanged.
    EXPECT_EQ(canvas->setLightEnabled(0, 2), 2);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(canvas->getRenderState().lights[0].enabled, 0);

    canvas->setLighting(true);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLCallCounter counter;
    EXPECT_EQ(canvas->setLightEnabled(0, 2), 2);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    float v[4];
    // OpenGL keeps light positions in eye space, transformed by the model-view matrix current at
    // the time of sending. Here (1, 2, 3) comes back unchanged, and w = 1 marks a light at a
    // point.
    glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    EXPECT_FLOAT_EQ(v[2], 3.0f);
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, v);
    // 180 is OpenGL's value for a light without a cone, sent although the record's own default is
    // 45.
    EXPECT_FLOAT_EQ(v[0], 180.0f);
    EXPECT_EQ(counter.calls("glLightf"), 4u); // three attenuations and the cut-off

    // Once sent, a colour goes alone.
    counter.restart();
    canvas->setLightSpecular(0, CVector4(0.5f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(counter.calls(), 1u);
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, v);
    EXPECT_FLOAT_EQ(v[1], 0.25f);

    // Attenuation through the canvas interface: range and factors are kept;
    // a change below the tolerances sends nothing, a range change alone
    // resends the factors.
    CQelCanvas* plain = canvas.get();
    counter.restart();
    // The arguments are the range, then the constant, linear and quadratic factors. OpenGL has no
    // range parameter, so 40 is found only in the record, and the three factors make three calls.
    plain->setLightAttenuation(0, 40.0f, 2.0f, 0.5f, 0.25f);
    EXPECT_EQ(counter.calls("glLightf"), 3u);
    glGetLightfv(GL_LIGHT0, GL_CONSTANT_ATTENUATION, v);
    EXPECT_FLOAT_EQ(v[0], 2.0f);
    glGetLightfv(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, v);
    EXPECT_FLOAT_EQ(v[0], 0.25f);
    EXPECT_FLOAT_EQ(canvas->getRenderState().lights[0].attenuation[0], 40.0f);
    counter.restart();
    // The range moves by 0.0005 and the constant factor by 0.00005, both below their tolerances.
    plain->setLightAttenuation(0, 40.0005f, 2.00005f, 0.5f, 0.25f);
    EXPECT_EQ(counter.calls(), 0u);
    plain->setLightAttenuation(0, 41.0f, 2.0f, 0.5f, 0.25f);
    EXPECT_EQ(counter.calls("glLightf"), 3u);
    EXPECT_FLOAT_EQ(canvas->getRenderState().lights[0].attenuation[0], 41.0f);
    EXPECT_FLOAT_EQ(canvas->getRenderState().lights[0].attenuation[1], 2.0f);

    // A directional light has w = 0; a spot light sends its cone.
    canvas->setLightEnabled(1, 1);
    glGetLightfv(GL_LIGHT1, GL_POSITION, v);
    EXPECT_FLOAT_EQ(v[3], 0.0f);
    // The cone is given before light 2 is enabled, so it has to be stored and then reach OpenGL
    // when the light goes on with mode 3.
    canvas->setLightSpot(2, 30.0f, 2.0f);
    canvas->setLightEnabled(2, 3);
    glGetLightfv(GL_LIGHT2, GL_SPOT_CUTOFF, v);
    EXPECT_FLOAT_EQ(v[0], 30.0f);

    // The light-view matrix switches every light off.
    CMatrix view;
    // Positions already sent were transformed with the old matrix. Switching the lights off, in
    // the record too, means that enabling one again sends its position anew instead of being
    // skipped.
    view.Translation(0, 0, -5);
    canvas->setLightViewMatrix(view);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(canvas->getRenderState().lights[1].enabled, 0);
    // Enabled again, the position is taken through the light-view matrix.
    canvas->setLightEnabled(0, 2);
    // The stored z of 3 moved by the view's -5 gives -2.
    glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    EXPECT_FLOAT_EQ(v[2], -2.0f);
    // Valid indices are 0 to 7; for 8 the call returns 0 instead of the requested mode.
    EXPECT_EQ(canvas->setLightEnabled(8, 2), 0); // no ninth light
}

TEST_F(GLRenderState, MaterialIsSentWholeOnceThenColourByColour)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    GLCallCounter counter;
    canvas->setMaterialEmission(CVector4(0.1f, 0.2f, 0.3f, 1.0f)); // block not valid: stored only
    EXPECT_EQ(counter.calls(), 0u);
    // Switching lighting on makes the block valid and sends the stored material, including the
    // emission set before.
    canvas->setLighting(true);
    float v[4];
    glGetMaterialfv(GL_FRONT, GL_EMISSION, v);
    EXPECT_FLOAT_EQ(v[2], 0.3f);
    counter.restart();
    // With the block valid, a single changed colour costs one call and the other colours are not
    // repeated.
    canvas->setMaterialAmbient(CVector4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(counter.calls("glMaterialfv"), 1u);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
}

TEST_F(GLRenderState, FogIsSentLazilyAndModeSixteenMeansNone)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    GLCallCounter counter;
    // Fog is still off, so colour and density are only kept in the record; setFog(1) below
    // delivers them.
    canvas->setFogColor(CVector4(0.5f, 0.0f, 0.0f, 1.0f));
    canvas->setFogDensity(0.3f);
    EXPECT_EQ(counter.calls(), 0u);

    canvas->setFog(1);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_EQ(glInteger(GL_FOG_MODE), GL_EXP);
    float v[4];
    glGetFloatv(GL_FOG_COLOR, v);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    glGetFloatv(GL_FOG_DENSITY, v);
    EXPECT_FLOAT_EQ(v[0], 0.3f);

    counter.restart();
    // With fog on, the range goes out at once, as one call for the start and one for the end.
    canvas->setFogRange(5.0f, 50.0f);
    EXPECT_EQ(counter.calls("glFogf"), 2u);
    // Besides disabling fog, mode 16 moves OpenGL's fog end to 20000, so the 50 set just above is
    // no longer there.
    canvas->setFog(16);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    glGetFloatv(GL_FOG_END, v);
    EXPECT_FLOAT_EQ(v[0], 20000.0f);
}

TEST_F(GLRenderState, MatrixOperationsKeepTheStackAndOpenGLEqual)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    // Mode 1 selects the projection matrix, 0 the model-view matrix, and 3, used at the end, the
    // texture matrix of unit 1.
    canvas->setMatrixMode(1);
    canvas->loadIdentity();
    canvas->frustum(-1.0f, 1.0f, -0.5f, 0.5f, 1.0f, 100.0f);
    expectSameMatrix(GL_PROJECTION_MATRIX, canvas->getProjectionTransform());
    // Plain glFrustum with near 1 and far 100 would put -101 / 99 here. The canvas's positive sign
    // means that it looks along positive z.
    EXPECT_GT(canvas->getProjectionTransform().m[10], 0.0f); // mirrored in z
    canvas->loadIdentity();
    canvas->perspective(60.0f, 1.5f, 0.5f, 200.0f);
    expectSameMatrix(GL_PROJECTION_MATRIX, canvas->getProjectionTransform());
    canvas->loadIdentity();
    canvas->ortho(0.0f, 10.0f, 0.0f, 5.0f, -1.0f, 1.0f);
    expectSameMatrix(GL_PROJECTION_MATRIX, canvas->getProjectionTransform());

    canvas->setMatrixMode(0);
    canvas->loadIdentity();
    // Rotations about three axes and an uneven scale do not commute, so multiplying on the wrong
    // side in either stack would show in the comparison.
    canvas->translate(CVector3(1, 2, 3));
    canvas->rotate(CVector3(30, 45, 60));
    canvas->scale(CVector3(2, 3, 4));
    canvas->rotateInverse(CVector3(10, -20, 70));
    CMatrix m;
    m.Translation(5, 0, 0);
    canvas->multMatrix(m);
    expectSameMatrix(GL_MODELVIEW_MATRIX, canvas->getModelViewTransform());
    canvas->pushMatrix();
    canvas->loadMatrix(m);
    expectSameMatrix(GL_MODELVIEW_MATRIX, canvas->getModelViewTransform());
    // The pop has to bring back the product from before loadMatrix on both sides, not just on the
    // canvas's stack.
    canvas->popMatrix();
    expectSameMatrix(GL_MODELVIEW_MATRIX, canvas->getModelViewTransform());

    // The stacks stay paired past their depth in both directions.
    for (int i = 0; i < 40; ++i)
        canvas->pushMatrix();
    // OpenGL guarantees only 32 model-view levels and ignores pushes and pops past its ends. The
    // canvas must stop at the same depths, or its top would belong to another level than OpenGL's.
    for (int i = 0; i < 45; ++i)
        canvas->popMatrix();
    // Depth 1 is the bottom entry, which can't be popped.
    EXPECT_EQ(glInteger(GL_MODELVIEW_STACK_DEPTH), 1);
    expectSameMatrix(GL_MODELVIEW_MATRIX, canvas->getModelViewTransform());

    // Texture matrix modes select their unit.
    canvas->setMatrixMode(3);
    // OpenGL's texture matrix is the one of the active unit, so mode 3 has to switch the unit as
    // well as the matrix mode.
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_TEXTURE);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    // The matrix mode is context state, so it is put back for whatever uses the context next.
    canvas->setMatrixMode(0);
}

TEST_F(GLRenderState, LeavingModeZeroSwitchesOffAndEnteringRestores)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    // Each setting differs from the default, so that both the switching off and the restoring can
    // be seen.
    canvas->setDepthMode(3);
    canvas->setBlendMode(1);
    canvas->setCullMode(1);
    canvas->setColorMask(true, false, true, true);
    canvas->setPolygonOffset(true, 2.0f, 3.0f);
    // This plane keeps points with x of at least 5. It is set before the translation below, which
    // matters for the equation read back at the end.
    CVector4 plane(1, 0, 0, -5);
    canvas->setClipPlane(2, &plane);
    canvas->translate(CVector3(7, 8, 9));

    // OpenGL's state is switched off here, but the record keeps the settings, since mode 0 has to
    // restore them without any setter being called again.
    canvas->setDrawMode(3);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE2));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    // The green channel, masked out above, must be writable again in mode 3.
    EXPECT_TRUE(mask[1]);

    canvas->setDrawMode(0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_NOTEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    // Cull mode 1 stands for culling front faces.
    EXPECT_EQ(glInteger(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE2));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[1]);
    expectSameMatrix(GL_MODELVIEW_MATRIX, canvas->getModelViewTransform());
    double equation[4];
    // OpenGL returns the plane in eye space, transformed by the matrix current when it was sent.
    // Had the restore sent it under the translation by 7 in x, the last term would be -12; -5
    // shows that the translation is not applied a second time.
    glGetClipPlane(GL_CLIP_PLANE2, equation);
    EXPECT_DOUBLE_EQ(equation[0], 1.0);
    EXPECT_DOUBLE_EQ(equation[3], -5.0);
    // A null plane switches that clip plane off.
    canvas->setClipPlane(2, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE2));
    // The colour mask also limits glClear, so a masked green would affect later tests in the same
    // context.
    canvas->setColorMask(true, true, true, true);
}

} // namespace

TEST_F(GLRenderState, ANewCanvasPutsItsRecordOnWhatAnEarlierOneLeft)
{
    // One context outlives its canvases: a canvas that recorded blending off
    // while OpenGL still blends would never switch it off (setBlendMode(0)
    // sends nothing for the stored value).
    {
        // The inner scope releases the first canvas before the second one is created, so the two
        // never overlap.
        qel_refptr<CGLCanvas> earlier = makeGLTestCanvas();
        earlier->setBlendMode(1);
        earlier->setPolygonOffset(true, 1.0f, 1.0f);
    }
    // Checks the premise: releasing a canvas leaves OpenGL blending. Without this the checks below
    // would prove nothing.
    ASSERT_TRUE(glIsEnabled(GL_BLEND));
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    // The new record holds blend mode 0, and OpenGL has to match it from the start.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}
