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
#include "scene/RecordingRenderMode.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "support/GLGameSceneFixture.h"
#include "support/ReferenceScene.h"

#include <algorithm>
#include <vector>

using namespace scenemanager;

namespace {

// The view, the settings and the GL error check come from the base fixture; this class only gives
// these tests a suite name of their own.
class GLGameSceneStart : public scenetest::GLGameSceneTest {};

} // namespace

TEST_F(GLGameSceneStart, AnOpenGLCanvasGetsTheDeferredModeOnThePort)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    canvas->setCanvasSize(160, 120, 160, 120);
    settings.hdrActive = true;
    // Emptied first, so that the stage renderer found after the start can only be one installed by
    // the start itself.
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

    // Painted without a paint control. Both counters must then read exactly 1: the start counted
    // no frame of its own, and the HDR chain ran once for this one.
    deferred->paintFrame(nullptr);
    EXPECT_EQ(deferred->getFrameCounter(), 1);
    ASSERT_NE(deferred->getHDRChain(), nullptr);
    EXPECT_EQ(deferred->getHDRChain()->getFrameCounter(), 1);
    expectNoGLError("a deferred frame on the port");

    // The particle code's sprite meshes are installed with the view.
    qel_refptr<BaseMesh> sprite = view.getPort()->createSpriteMesh(1.0f, 1, 1, 0, CVector4(0, 0, 1, 1), nullptr);
    EXPECT_NE(dynamic_cast<SpriteMesh*>(sprite.get()), nullptr);
    // The sprite factory is set through a static call and would outlast this test, so it is
    // cleared by hand. The mesh goes before it, and the canvas stays until the view that was
    // started on it is released.
    sprite = nullptr;
    SystemPort::setSpriteMeshFactory(nullptr);
    view.release();
    canvas = nullptr;
}

TEST_F(GLGameSceneStart, TheSettingsOrACanvasWithoutOpenGLGiveTheMultitextureMode)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    // The canvas is an OpenGL one as in the test above, so the setting alone decides here.
    settings.renderMode = 1;
    EXPECT_EQ(view.start(&settings, canvas.get()), RenderModeKind::MultiTexture);
    EXPECT_NE(dynamic_cast<MultiTextureRenderMode*>(view.getRenderMode()), nullptr);
    EXPECT_EQ(view.getPort()->getRenderMode(), view.getRenderMode());
    EXPECT_TRUE(view.getPort()->getOcclusionCulling());
    view.release();
    canvas = nullptr;

    testsupport::RecordingCanvas plain(320, 240);
    // The default replaces the 1 set above, which leaves the canvas as the reason for the result.
    settings.renderMode = RenderSettingsValues().renderMode;
    EXPECT_EQ(view.start(&settings, &plain), RenderModeKind::MultiTexture);
    EXPECT_NE(dynamic_cast<MultiTextureRenderMode*>(view.getRenderMode()), nullptr);
    // Without settings the returned kind is still MultiTexture, but no render mode object exists;
    // the kind alone does not promise a usable getRenderMode().
    EXPECT_EQ(view.start(nullptr, &plain), RenderModeKind::MultiTexture);
    EXPECT_EQ(view.getRenderMode(), nullptr);
}

// The multitexture mode the game starts culls by occlusion: a box behind a
// wall is left out of the frames after its first query, and the settled
// moment painted again with and without the culling gives every pixel alike.
TEST_F(GLGameSceneStart, TheMultitextureModeLeavesOutABoxBehindAWallWithTheSamePixels)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    canvas->setCanvasSize(160, 120, 160, 120);
    settings.renderMode = 1;
    ASSERT_EQ(view.start(&settings, canvas.get()), RenderModeKind::MultiTexture);
    SystemPort* port = view.getPort();
    ASSERT_TRUE(port->getOcclusionCulling());
    qel_refptr<ReferenceSky> sky(new ReferenceSky(canvas.get()));
    {
        ReferenceScene scene(canvas.get(), port, view.getRenderMode());
        // The wall reaches 1 further than the box on both sides in x and 1.5 higher, and its back
        // at z = 3.3 lies 1.2 in front of the box.
        SceneInstance* wall = scene.addBoxInstance(CBox(-1.5f, 0.0f, 3.0f, 1.5f, 2.5f, 3.3f), CQelString(u"wall"));
        SceneInstance* hidden = scene.addBoxInstance(CBox(-0.5f, 0.0f, 4.5f, 0.5f, 1.0f, 5.5f), CQelString(u"hidden"));
        qel_refptr<testsupport::RecordingFrameLog> log(new testsupport::RecordingFrameLog);
        port->setFrameLog(log.get());
        // Counts log lines that match in full, such as "Paint (hidden)<br>". As each frame clears
        // the log first, the count covers the last frame only.
        const auto paints = [&](const char* name) {
            return std::count(log->lines.begin(), log->lines.end(), std::string("Paint (") + name + ")<br>");
        };
        double time = 0.0;
        const auto frame = [&](double at) {
            log->lines.clear();
            scene.placeCamera();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, testsupport::kGLTestWidth, testsupport::kGLTestHeight);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            port->paintFrame(at, sky.get());
            std::vector<uint8_t> pixels(size_t(160) * 120 * 3);
            // Rows are packed without padding to fit the 160 * 120 * 3 = 57600 byte buffer. A row
            // of 480 bytes is a multiple of 4 anyway, but another width might not be.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, 160, 120, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
            return pixels;
        };
        // Runs at 0.05, 0.10 and 0.15, giving the occlusion query of an early frame time to take
        // effect in a later one.
        for (int i = 0; i < 3; ++i)
            frame(time += 0.05);
        EXPECT_EQ(paints("hidden"), 0);
        EXPECT_GE(paints("wall"), 1);
        EXPECT_EQ(port->getOccludedCount(), 1);

        // The time stays at 0.15 for both pictures, so that the culling switch is the only thing
        // changed between them.
        const std::vector<uint8_t> culled = frame(time);
        EXPECT_EQ(paints("hidden"), 0);
        port->setOcclusionCulling(false);
        const std::vector<uint8_t> all = frame(time);
        EXPECT_GE(paints("hidden"), 1);
        EXPECT_EQ(culled, all);
        // Two black pictures would also be equal, so at least one of the bytes must differ from
        // zero.
        EXPECT_NE(std::count(all.begin(), all.end(), uint8_t(0)), std::ptrdiff_t(all.size())) << "a frame drew nothing";
        // The log and the scene end with this block while the port lives on, so the log is
        // detached and both instances are taken out first.
        port->setFrameLog(nullptr);
        port->removeInstance(hidden);
        port->removeInstance(wall);
    }
    sky = nullptr;
    view.release();
    expectNoGLError("multitexture frames with a box behind a wall");
}
