// The drawing stack of a game on the OpenGL test window: the render mode
// the settings ask for, the world's camera, the paint callback and the
// session with the game factory, all released together; and the driver
// strings the start screen records.
#include <gtest/gtest.h>

#include <string>

#include "GUILayer.h"
#include "GameApplication.h"
#include "GameLayer.h"
#include "canvas/RecordingCanvas.h"
#include "control/Label.h"
#include "core/LogCapture.h"
#include "engine/RenderMode.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLDriverStrings.h"
#include "gl/GLTestContext.h"
#include "scenegraph/Camera.h"
#include "scenegraph/World.h"
#include "session/LocalClientServer.h"
#include "settings/EngineData.h"
#include "text/TextConvert.h"

namespace {

class CanvasGameLayer : public CGameLayer {
public:
    CanvasGameLayer(CGameApplication* app, CQelCanvas* canvas) : CGameLayer(app), m_canvas(canvas) {}
    CQelCanvas* getCanvas() override { return m_canvas; }

private:
    CQelCanvas* m_canvas;
};

class GLGameStartStack : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        app.m_enginedata = new CEngineData();
        canvas = testsupport::makeGLTestCanvas();
    }
    void TearDown() override
    {
        canvas = nullptr;
        GLTest::TearDown();
    }

    CGameApplication app;
    qel_refptr<CGLCanvas> canvas;
};

TEST_F(GLGameStartStack, TheStackOfAGameIsBuiltAndReleasedTogether)
{
    app.m_enginedata->setRenderMode(1);
    CanvasGameLayer game(&app, canvas.get());
    game.startGame();
    ASSERT_NE(game.getScene(), nullptr);
    EXPECT_EQ(game.getScene()->getKind(), RenderModeKind::MultiTexture) << "RenderMode 1 is the forward mode";
    ASSERT_NE(game.getWorld(), nullptr);
    EXPECT_EQ(game.getWorld()->getEngineSettings(), app.m_enginedata.get());
    EXPECT_NE(game.getWorld()->getPaintCallback(), nullptr);
    CCamera* camera = game.getWorld()->getCamera();
    ASSERT_NE(camera, nullptr);
    const CVector3 p = camera->getPosition(), r = camera->getRotation();
    EXPECT_FLOAT_EQ(p.x, 50.0f);
    EXPECT_FLOAT_EQ(p.y, 50.0f);
    EXPECT_FLOAT_EQ(p.z, -50.0f);
    EXPECT_FLOAT_EQ(r.x, 45.0f);
    EXPECT_FLOAT_EQ(r.y, -45.0f);
    EXPECT_FLOAT_EQ(r.z, 0.0f);
    EXPECT_FLOAT_EQ(camera->getFarPlane(), 1024.0f);
    ASSERT_NE(game.getSession(), nullptr);
    EXPECT_NE(game.getSession()->getGame(), nullptr) << "the layer's game factory";
    EXPECT_EQ(game.getSession()->getWorld(), game.getWorld());
    // A frame of a game that does not run draws nothing and leaves no error.
    game.draw(canvas.get());
    game.releaseSession();
    EXPECT_EQ(game.getSession(), nullptr);
    EXPECT_EQ(game.getWorld(), nullptr);
    EXPECT_EQ(game.getScene(), nullptr);
    expectNoGLError("after the stack");
}

// The log names the look a game started with, so that a frame rate read from
// the log is known to belong to the settings it was measured at.
TEST_F(GLGameStartStack, AGameLogsTheLookItStartsWith)
{
    {
        testsupport::LogCapture log;
        CanvasGameLayer game(&app, canvas.get());
        game.startGame();
        ASSERT_NE(game.getScene(), nullptr);
        const char* mode = game.getScene()->getKind() == RenderModeKind::Deferred ? "deferred" : "multitexture";
        EXPECT_TRUE(log.contains(std::string("game look: ") + mode +
                                 ", HDR on, grass distance 2, far resolution 3, LOD scale 1.00, textures up to 512"))
            << "a fresh configuration";
    }
    // What "Low" on every page gives.
    CEngineData& s = *app.m_enginedata;
    s.setRenderMode(1);
    s.setRenderHDRActive(false);
    s.setLODGrassSegments(0);
    s.setLODMinFarTerrainLOD(5);
    s.setLODNearTerrainLODScal(3.0f);
    s.setMaxTextureSize(128);
    testsupport::LogCapture log;
    CanvasGameLayer game(&app, canvas.get());
    game.startGame();
    EXPECT_EQ(log.countStartingWith(
                  "game look: multitexture, HDR off, grass distance 0, far resolution 5, LOD scale 3.00, textures up to 128"),
              1);
    game.releaseSession();
    expectNoGLError("after the starts");
}

TEST_F(GLGameStartStack, TheStartScreenLogsAndStoresTheDriverStrings)
{
    const SGLDriverStrings strings = readGLDriverStrings();
    ASSERT_FALSE(strings.renderer.empty());
    CGUILayer gui(&app);
    gui.setCanvas(canvas.get());
    testsupport::LogCapture log;
    gui.init();
    EXPECT_TRUE(log.contains("OpenGL Renderer: " + strings.renderer));
    EXPECT_TRUE(log.contains("OpenGL Version: " + strings.version));
    EXPECT_EQ(log.contains("OpenGL Shader: " + strings.shader), strings.hasShader);
    EXPECT_EQ(toUtf8(app.m_enginedata->getOpenGLRenderer()), strings.renderer);
    EXPECT_EQ(toUtf8(app.m_enginedata->getOpenGLShader()), strings.hasShader ? strings.shader : "No GLSL support.");
    // A first start (nothing stored) shows this driver at once, never "No
    // Shader found" for a driver that has a shading language.
    EXPECT_EQ(toUtf8(gui.getRendererLabel()->getText()), strings.renderer + " ");
    EXPECT_EQ(toUtf8(gui.getShaderLabel()->getText()),
              "GLSL: " + (strings.hasShader ? strings.shader : std::string("No GLSL support.")));
    gui.exit();

    // The next start shows what was stored.
    CGUILayer next(&app);
    qel_refptr<testsupport::RecordingCanvas> recording = new testsupport::RecordingCanvas(800, 600);
    next.setCanvas(recording.get());
    next.buildStartScreen();
    EXPECT_EQ(toUtf8(next.getRendererLabel()->getText()), strings.renderer + " ");
    EXPECT_EQ(toUtf8(next.getShaderLabel()->getText()),
              "GLSL: " + (strings.hasShader ? strings.shader : std::string("No GLSL support.")));
    next.exit();
    expectNoGLError("after the strings");
}

// The start screen hands the renderer it records to the first start's
// choice: the test window's renderer (llvmpipe under the tests' software
// rasteriser) gives a configuration that nothing stored the multitexture
// mode; settings the application holds from a file stay as they are.
TEST_F(GLGameStartStack, TheStartScreenFitsAFirstStartToItsRenderer)
{
    const SGLDriverStrings strings = readGLDriverStrings();
    const bool software = rendererSamplesInSoftware(strings.renderer);
    for (const bool stored : {true, false}) {
        app.m_enginedata = new CEngineData();
        app.m_storedEngineSettings = stored;
        CGUILayer gui(&app);
        gui.setCanvas(canvas.get());
        testsupport::LogCapture log;
        gui.init();
        const bool chosen = software && !stored;
        EXPECT_EQ(app.m_enginedata->getRenderMode(), chosen ? 1 : 0) << strings.renderer << " stored " << stored;
        EXPECT_EQ(log.countStartingWith("first start: "), chosen ? 1 : 0) << strings.renderer;
        gui.exit();
    }
    expectNoGLError("after the starts");
}

} // namespace
