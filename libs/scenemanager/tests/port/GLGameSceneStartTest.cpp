// The start of the game's 3D view: on an OpenGL canvas the deferred mode is
// chosen, gets the port's deferred access and the port's HDR stages, and
// paints a frame, and the port makes sprite meshes; "RenderMode" 1 and a
// canvas without OpenGL give the multitexture mode.
#include <gtest/gtest.h>

#include "canvas/RecordingCanvas.h"
#include "engine/DeferredRenderMode.h"
#include "engine/HDRChain.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "gl/FrameBuffer.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "particles/SpriteMesh.h"
#include "port/GameSceneStart.h"
#include "port/HDRStageRenderer.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "support/GLGameSceneFixture.h"

using namespace scenemanager;

namespace {

class GLGameSceneStart : public scenetest::GLGameSceneTest {};

} // namespace

TEST_F(GLGameSceneStart, AnOpenGLCanvasGetsTheDeferredModeOnThePort)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    canvas->setCanvasSize(160, 120, 160, 120);
    settings.hdrActive = true;
    installHDRStageRenderer(nullptr);
    ASSERT_EQ(view.start(&settings, canvas.get()), RenderModeKind::Deferred);
    auto* deferred = dynamic_cast<DeferredRenderMode*>(view.getRenderMode());
    ASSERT_NE(deferred, nullptr);
    EXPECT_TRUE(deferred->isUsable());
    EXPECT_EQ(view.getPort()->getRenderMode(), deferred);
    EXPECT_TRUE(view.getPort()->getOcclusionCulling());
    EXPECT_NE(view.getEngine(), nullptr);
    ASSERT_NE(deferred->getScenePort(), nullptr);
    EXPECT_NE(dynamic_cast<CSystemPortDeferredAccess*>(deferred->getScenePort()), nullptr);
    EXPECT_NE(dynamic_cast<CSystemPortStageRenderer*>(installedHDRStageRenderer()), nullptr);

    deferred->paintFrame(nullptr);
    EXPECT_EQ(deferred->getFrameCounter(), 1);
    ASSERT_NE(deferred->getHDRChain(), nullptr);
    EXPECT_EQ(deferred->getHDRChain()->getFrameCounter(), 1);
    expectNoGLError("a deferred frame on the port");

    // The particle code's sprite meshes are installed with the view.
    qel_refptr<BaseMesh> sprite = view.getPort()->createSpriteMesh(1.0f, 1, 1, 0, CVector4(0, 0, 1, 1), nullptr);
    EXPECT_NE(dynamic_cast<SpriteMesh*>(sprite.get()), nullptr);
    sprite = nullptr;
    SystemPort::setSpriteMeshFactory(nullptr);
    view.release();
    canvas = nullptr;
}

TEST_F(GLGameSceneStart, TheSettingsOrACanvasWithoutOpenGLGiveTheMultitextureMode)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    settings.renderMode = 1;
    EXPECT_EQ(view.start(&settings, canvas.get()), RenderModeKind::MultiTexture);
    EXPECT_NE(dynamic_cast<MultiTextureRenderMode*>(view.getRenderMode()), nullptr);
    EXPECT_EQ(view.getPort()->getRenderMode(), view.getRenderMode());
    EXPECT_FALSE(view.getPort()->getOcclusionCulling()); // the boxes cost what they save there
    view.release();
    canvas = nullptr;

    testsupport::RecordingCanvas plain(320, 240);
    settings.renderMode = RenderSettingsValues().renderMode;
    EXPECT_EQ(view.start(&settings, &plain), RenderModeKind::MultiTexture);
    EXPECT_NE(dynamic_cast<MultiTextureRenderMode*>(view.getRenderMode()), nullptr);
    EXPECT_EQ(view.start(nullptr, &plain), RenderModeKind::MultiTexture);
    EXPECT_EQ(view.getRenderMode(), nullptr);
}
