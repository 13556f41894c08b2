// The reference scene of the deferred frame (a cube on a plane, the sun with
// its near and far shadow maps, a shadow-casting point light) painted at
// 320 x 180 through the system port: the deferred mode with its HDR chain
// against the multitexture mode on the same scene. Each frame ends with
// glFinish, so the time includes the drawing itself. Reported: ours_ns (the
// deferred frame), ref_ns (the multitexture frame) and ratio = ref / ours
// (below 1: the deferred frame is that much slower).
//
// Needs a display (Xvfb will do); without one the benchmark stops with an
// error message.
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/DeferredRenderMode.h"
#include "engine/RenderSettings.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "port/GameSceneStart.h"
#include "port/HDRStageRenderer.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "../libs/scenemanager/tests/support/ReferenceScene.h"

namespace {

using namespace scenemanager;

// One view of the reference scene in the given mode.
struct SceneView {
    SceneView(int renderMode, RenderModeKind expected)
    {
        canvas = testsupport::makeGLTestCanvas();
        canvas->setCanvasSize(320, 180, 320, 180);
        settings.renderMode = renderMode;
        settings.hdrActive = true;
        if (view.start(&settings, canvas.get()) != expected) {
            std::fprintf(stderr, "deferred_frame: the view did not start in the expected mode\n");
            std::abort();
        }
        sky = new ReferenceSky(canvas.get());
        scene = std::make_unique<ReferenceScene>(canvas.get(), view.getPort(), view.getRenderMode());
    }
    ~SceneView()
    {
        scene.reset();
        view.release();
    }
    void frame()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        scene->placeCamera();
        view.getPort()->paintFrame(time += 0.02, sky.get());
        glFinish();
    }

    RenderSettingsValues settings;
    qel_refptr<CGLCanvas> canvas;
    CGameSceneStart view;
    qel_refptr<ReferenceSky> sky;
    std::unique_ptr<ReferenceScene> scene;
    double time = 0.0;
};

void BM_DeferredAgainstMultiTextureFrame(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    {
        SceneView multiTexture(1, RenderModeKind::MultiTexture);
        SceneView deferred(0, RenderModeKind::Deferred);
        for (int i = 0; i < 10; ++i) { // shadow maps, programs and the chain settle
            deferred.frame();
            multiTexture.frame();
        }
        PairTimer timer;
        for (auto _ : state) {
            timer.ours += PairTimer::time([&] { deferred.frame(); });
            timer.ref += PairTimer::time([&] { multiTexture.frame(); });
        }
        if (glGetError() != GL_NO_ERROR) {
            std::fprintf(stderr, "deferred_frame: OpenGL error after the frames\n");
            std::abort();
        }
        timer.report(state, 1);
    }
    installHDRStageRenderer(nullptr);
    CDeferredGlobalData::shutdown();
    CFrameBufferObject::clearCaches();
}
BENCHMARK(BM_DeferredAgainstMultiTextureFrame)->Unit(benchmark::kMillisecond);

} // namespace
