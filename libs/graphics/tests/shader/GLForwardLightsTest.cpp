// The forward shaders on OpenGL: the state every begin ... end leaves, a
// quad lit through LightTexture_Shader, and spot values OpenGL would refuse,
// which the canvas keeps but never sends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/IntLight.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/texture/GLBitmap.h"
#include "shader/GLSLProgram.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/SkinnedShaders.h"
#include "shader/forward/TexturedShaders.h"
#include "vertex/VertexDescription.h"

using testsupport::glInteger;
using testsupport::GLTest;
using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;
using testsupport::makeGLTestCanvas;

namespace {

class GLForwardLights : public GLTest {};

float spotValue(int light, GLenum name)
{
    float v[4] = {};
    glGetLightfv(GL_LIGHT0 + light, name, v);
    return v[0];
}

// A spot light takes its spot angle as cut-off and exponent; OpenGL accepts
// an exponent in 0..128 and a cut-off in 0..90 or 180. Values outside are
// stored (the canvas answers them) but OpenGL keeps what it had, without an
// error.
TEST_F(GLForwardLights, SpotValuesOutsideOpenGLsRangesAreStoredButNotSent)
{
    for (int i = 0; i < 8; ++i)
        glDisable(GL_LIGHT0 + i);
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    canvas->setLighting(true);
    canvas->setLightSpot(2, 30.0f, 30.0f);
    canvas->setLightEnabled(2, 3);
    EXPECT_FLOAT_EQ(spotValue(2, GL_SPOT_CUTOFF), 30.0f);
    EXPECT_FLOAT_EQ(spotValue(2, GL_SPOT_EXPONENT), 30.0f);
    expectNoGLError("valid spot");

    struct Case {
        float cutoff, exponent;
        float sentCutoff, sentExponent;
    };
    const Case cases[] = {
        {120.0f, 130.0f, 30.0f, 30.0f},  // both out of range
        {90.0f, 128.0f, 90.0f, 128.0f},  // both at the upper ends
        {-1.0f, -0.5f, 90.0f, 128.0f},   // negative
        {180.0f, 0.0f, 180.0f, 0.0f},    // the uniform light
        {179.0f, 10.0f, 180.0f, 10.0f},  // only the exponent goes
        {std::nanf(""), std::nanf(""), 180.0f, 10.0f},
    };
    for (const Case& c : cases) {
        canvas->setLightSpot(2, c.cutoff, c.exponent);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.cutoff << " " << c.exponent;
        EXPECT_FLOAT_EQ(spotValue(2, GL_SPOT_CUTOFF), c.sentCutoff) << c.cutoff;
        EXPECT_FLOAT_EQ(spotValue(2, GL_SPOT_EXPONENT), c.sentExponent) << c.exponent;
        if (c.cutoff == c.cutoff) {
            EXPECT_FLOAT_EQ(canvas->getRenderState().lights[2].spot[0], c.cutoff);
        }
    }
}

using Factory = std::function<scenemanager::Shader*(scenemanager::SceneManager*)>;

qel_refptr<CQelBitmap> whiteTexture(int size = 8)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSize(size, size, 3);
    b->fill(CVector4(1, 1, 1, 1));
    return b.get();
}

// Puts OpenGL into the state the rest of the system expects between draws
// (earlier tests of the process may have left anything), before a canvas is
// made: a new canvas takes its cache from OpenGL.
void restoreRestState()
{
    GLSLProgram::useNone();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, kGLTestWidth, kGLTestHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_LIGHTING);
    for (int i = 0; i < 8; ++i)
        glDisable(GL_LIGHT0 + i);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    for (int unit = 7; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);
}

// The state the rest of the system expects between draws.
void expectRestState(const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_TRUE(writes);
}

// From the rest state, begin, a material with blending and alpha test, and
// end of every forward shader (passes 0 and 1) leave the rest state.
TEST_F(GLForwardLights, EveryForwardShaderEndsInTheRestState)
{
    restoreRestState();
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    scenemanager::SceneManager scene(canvas.get());
    canvas->setDepthMode(12);
    canvas->setBlendMode(0);
    canvas->setAlphaTestMode(0);
    canvas->setLighting(false);
    canvas->setPolygonOffset(false, 0.0f, 0.0f);
    canvas->setCullMode(2);
    expectRestState("start");
    qel_refptr<CQelBitmap> texture = whiteTexture();
    const std::vector<std::pair<const char*, Factory>> factories = {
        {"ColorShader", createColorShaderShader},
        {"ColorShaderAlpha", createColorShaderAlphaShader},
        {"Sprite", createSpriteShader},
        {"SpriteNoZBufferChange", createSpriteNoZBufferChangeShader},
        {"SpriteNoZBufferChange_Color", createSpriteNoZBufferChange_ColorShader},
        {"Decal", createDecalShader},
        {"LightTexture", createLightTextureShader},
        {"SimpleTexture", createSimpleTextureShader},
        {"OzeTexture", createOzeTextureShader},
        {"OzePlantTexture", createOzePlantTextureShader},
        {"OzeWaterTexture", createOzeWaterTextureShader},
        {"MultiTexture", createMultiTextureShader},
        {"LightModelTexture", createLightModelTextureShader},
        {"LightModelTexture2", [](scenemanager::SceneManager* m) { return createLightModelTexture2Shader(m, 3); }},
    };
    for (const auto& [name, factory] : factories) {
        qel_refptr<scenemanager::Shader> shader = factory(&scene);
        ASSERT_TRUE(shader.get()) << name;
        // A parameter object that every interface reads something of.
        qel_refptr<ReferenceQelOB> parameters;
        if (dynamic_cast<ColorShaderAlpha_Shader*>(shader->getShaderInterface(0))) {
            auto* m = new ColorShaderAlpha_Material;
            m->alphaBlend = {1, 1, 0.5f};
            parameters = m;
        } else if (dynamic_cast<SpriteBlendShader*>(shader->getShaderInterface(0))) {
            auto* m = new Sprite_Material;
            m->texture = texture;
            m->alphaBlend = {1, 1, 0.5f};
            parameters = m;
        } else {
            auto* m = new MultiTexture_Material;
            m->texture = texture;
            m->texture2 = texture;
            parameters = m;
        }
        qel_refptr<scenemanager::PixelMaterial> material = scene.createMaterial(shader.get(), parameters.get(), 0);
        qel_refptr<scenemanager::BaseInstance> instance = new scenemanager::BaseInstance;
        for (int pass : {0, 1}) {
            if (!shader->getShaderInterface(pass))
                continue;
            scene.setPass(pass);
            scene.setMaterialState(material.get());
            scene.setInstance(instance.get());
            scene.setMaterialState(nullptr, true);
            scene.setInstance(nullptr);
            expectRestState(name);
            expectNoGLError(name);
        }
    }
}

float luminanceAt(int x, int y)
{
    uint8_t p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return (p[0] + p[1] + p[2]) / 3.0f;
}

// A white textured band facing the viewer, lit by one point light close to
// its left end through LightTexture_Shader: brighter there than at the
// right edge, and not black where the light is.
TEST_F(GLForwardLights, TexturedQuadIsBrighterNextToThePointLight)
{
    restoreRestState();
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    struct Lights : scenemanager::SceneManager {
        using scenemanager::SceneManager::SceneManager;
        void collectInstances(const CVector3&, scenemanager::IntLight** out, int* count) override
        {
            *count = 1;
            out[0] = light;
        }
        IntLight* light = nullptr;
    } scene(canvas.get());
    qel_refptr<IntLightController> lights = new IntLightController(nullptr);
    scene.light = lights->createLight();
    scene.light->setType(IntLight::kPoint);
    scene.light->setPosition(CVector3(-0.9f, 0.0f, 0.2f));
    scene.light->setAttenuation(1.0f, 0.0f);

    canvas->setMatrixMode(1);
    canvas->loadIdentity();
    canvas->ortho(-1, 1, -1, 1, -1, 1);
    canvas->setMatrixMode(0);
    canvas->loadIdentity();
    canvas->setDepthMode(0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    qel_refptr<scenemanager::Shader> shader = createLightTextureShader(&scene);
    qel_refptr<LightTexture_Material> values = new LightTexture_Material;
    values->texture = whiteTexture();
    qel_refptr<scenemanager::PixelMaterial> material = scene.createMaterial(shader.get(), values.get(), 0);
    qel_refptr<scenemanager::BaseInstance> instance = new scenemanager::BaseInstance;
    ASSERT_TRUE(scene.setMaterialState(material.get()));
    scene.setInstance(instance.get());
    // position, normal, u v
    // A band across the middle: lighting is worked out at the corners.
    const float quad[4][8] = {{-1, -0.05f, 0, 0, 0, 1, 0, 0},
                              {1, -0.05f, 0, 0, 0, 1, 1, 0},
                              {1, 0.05f, 0, 0, 0, 1, 1, 1},
                              {-1, 0.05f, 0, 0, 0, 1, 0, 1}};
    // Submitted directly: the state under test is what the shader set.
    glBegin(GL_QUADS);
    for (const auto& v : quad) {
        glNormal3f(v[3], v[4], v[5]);
        glTexCoord2f(v[6], v[7]);
        glVertex3f(v[0], v[1], v[2]);
    }
    glEnd();
    scene.setMaterialState(nullptr, true);
    expectNoGLError("draw");

    const int y = kGLTestHeight / 2;
    const float nearLight = luminanceAt(kGLTestWidth / 20, y);
    const float farAway = luminanceAt(kGLTestWidth - kGLTestWidth / 20, y);
    EXPECT_GT(nearLight, 40.0f);
    EXPECT_GT(nearLight, farAway + 20.0f) << "near " << nearLight << " far " << farAway;
    canvas->setDepthMode(12);
}

} // namespace
