// The reference scene of the deferred frame (a cube on a plane, the sun with
// its near and far shadow maps, a shadow-casting point light) painted
// through the system port: the deferred mode with its HDR chain (the
// settings of a fresh settings file: depth of field, glare and star on)
// against the multitexture mode on the same scene. Each frame ends with
// glFinish, so the time includes the drawing itself.
//
// BM_DeferredAgainstMultiTextureFrame (320 x 180): ours_ns (the deferred
// frame), ref_ns (the multitexture frame) and ratio = ref / ours (below 1:
// the deferred frame is that much slower).
//
// BM_DeferredFrameStages (1280 x 720, the window is 960 pixels wide, so the
// rightmost quarter of either frame's present is clipped): the deferred
// frame split into its stages, each timed from a finished pipeline to the
// next stage's start after glFinish; per stage <stage>_ms and
// <stage>_share = stage time / forward frame time, forward_ms, deferred_ms
// and ratio = forward / deferred. Argument 1: with the render mode's frame
// cuts (the game's frame); 0: without them (the full work, same pixels).
//
// Both check the last deferred frame on its pixels: the lit scene is not
// black, and the cube's face towards the point light is brighter than the
// ground the cube shadows from it.
//
// Needs a display (Xvfb will do); without one the benchmark stops with an
// error message.
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/DeferredRenderMode.h"
#include "engine/RenderSettings.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestWindow.h"
#include "port/GameSceneStart.h"
#include "port/HDRStageRenderer.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "../libs/scenemanager/tests/support/ReferenceScene.h"

namespace {

using namespace scenemanager;

// One view of the reference scene in the given mode.
struct SceneView {
    SceneView(int renderMode, RenderModeKind expected, int width = 320, int height = 180)
        : width(width), height(height)
    {
        canvas = testsupport::makeGLTestCanvas();
        canvas->setCanvasSize(width, height, width, height);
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
        // The views share one GL context, and each canvas keeps a record of
        // the state it sent: leaving and entering its 3D mode sends it all
        // again, so that neither view draws with what the other left (the
        // forward frame's clear would keep the depth when the deferred frame
        // left depth writes off).
        canvas->setDrawMode(4);
        canvas->setDrawMode(0);
        scene->placeCamera();
        view.getPort()->paintFrame(time += 0.02, sky.get());
        glFinish();
    }

    // The brightness (r + g + b) of the canvas pixel a world point lands on
    // after the last frame; -1 outside the window.
    int brightness(const CVector3& world) const
    {
        const auto [x, y] = scene->pixelOf(world, width, height);
        if (x < 0 || y < 0 || x >= std::min(width, testsupport::kGLTestWidth) ||
            y >= std::min(height, testsupport::kGLTestHeight))
            return -1;
        uint8_t p[4] = {};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0] + p[1] + p[2];
    }
    // Lets the exposure settle (four seconds of scene time in 40 frames),
    // then checks the last frame's pixels; an empty text when they hold.
    std::string settleAndCheckPixels()
    {
        for (int i = 0; i < 40; ++i) {
            time += 0.08;
            frame();
        }
        const int litFace = brightness(CVector3(-0.5f, 0.5f, 0.0f));
        const int shadowed = brightness(CVector3(2.0f, 0.0f, 0.0f));
        char text[160] = "";
        if (litFace < 60)
            std::snprintf(text, sizeof text, "the lit face is black (brightness %d)", litFace);
        else if (shadowed < 0 || litFace < shadowed + 30)
            std::snprintf(text, sizeof text, "the lit face (%d) is not brighter than the shadowed ground (%d)",
                          litFace, shadowed);
        return text;
    }

    int width, height;
    RenderSettingsValues settings;
    qel_refptr<CGLCanvas> canvas;
    CGameSceneStart view;
    qel_refptr<ReferenceSky> sky;
    std::unique_ptr<ReferenceScene> scene;
    double time = 0.0;
};

// After the timed frames: no OpenGL error, and the deferred view's settled
// frame shows the lit scene (the benchmark never times a black frame).
void checkFramesOrAbort(SceneView& deferred)
{
    if (glGetError() != GL_NO_ERROR) {
        std::fprintf(stderr, "deferred_frame: OpenGL error after the frames\n");
        std::abort();
    }
    const std::string wrong = deferred.settleAndCheckPixels();
    if (!wrong.empty()) {
        std::fprintf(stderr, "deferred_frame: %s\n", wrong.c_str());
        std::abort();
    }
}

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
        checkFramesOrAbort(deferred);
        timer.report(state, 1);
    }
    installHDRStageRenderer(nullptr);
    CDeferredGlobalData::shutdown();
    CFrameBufferObject::clearCaches();
}
BENCHMARK(BM_DeferredAgainstMultiTextureFrame)->Unit(benchmark::kMillisecond);

const char* const kStageNames[] = {"collect", "shadow_maps", "gbuffer",   "lights",
                                   "shading", "composition", "hdr_chain", "present"};

void BM_DeferredFrameStages(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    {
        SceneView forward(1, RenderModeKind::MultiTexture, 1280, 720);
        SceneView deferred(0, RenderModeKind::Deferred, 1280, 720);
        for (int i = 0; i < 5; ++i) { // shadow maps, programs and the chain settle
            deferred.frame();
            forward.frame();
        }
        auto* mode = dynamic_cast<DeferredRenderMode*>(deferred.view.getRenderMode());
        if (!mode) {
            state.SkipWithError("the deferred view has no deferred render mode");
            return;
        }
        mode->setFrameCuts(state.range(0) != 0);
        constexpr int kStages = static_cast<int>(EDeferredStage::End);
        double stageNs[kStages] = {};
        int current = -1;
        PairTimer::Clock::time_point started;
        mode->setStageMarker([&](EDeferredStage stage) {
            glFinish();
            const auto now = PairTimer::Clock::now();
            if (current >= 0)
                stageNs[current] += std::chrono::duration<double, std::nano>(now - started).count();
            current = stage == EDeferredStage::End ? -1 : static_cast<int>(stage);
            started = now;
        });
        PairTimer timer;
        for (auto _ : state) {
            timer.ours += PairTimer::time([&] { deferred.frame(); });
            timer.ref += PairTimer::time([&] { forward.frame(); });
        }
        mode->setStageMarker(nullptr);
        checkFramesOrAbort(deferred);
        const double n = static_cast<double>(state.iterations());
        const double forwardNs = timer.ref / n;
        for (int i = 0; i < kStages; ++i) {
            state.counters[std::string(kStageNames[i]) + "_ms"] = stageNs[i] / n * 1e-6;
            state.counters[std::string(kStageNames[i]) + "_share"] = forwardNs > 0 ? stageNs[i] / n / forwardNs : 0;
        }
        state.counters["forward_ms"] = forwardNs * 1e-6;
        state.counters["deferred_ms"] = timer.ours / n * 1e-6;
        timer.report(state, 1);
    }
    installHDRStageRenderer(nullptr);
    CDeferredGlobalData::shutdown();
    CFrameBufferObject::clearCaches();
}
BENCHMARK(BM_DeferredFrameStages)->Unit(benchmark::kMillisecond)->Iterations(10)->Arg(1)->Arg(0);

} // namespace
