// Deferred light benchmarks, each against a reference in the same run:
//   addLight       1,000 light boxes through CDeferredLightSystem::addLight
//                  (projection of the eight corners, clamping, a paint
//                  record per visible light, coverage) against the same
//                  eight-corner projection written as a flat loop over an
//                  array of boxes into an array of rectangles
//   moving lights  1,000 engine lights that all move every frame: each
//                  move recomputes the wanted shadow size of that light
//                  only, against recomputing every light's wanted size after
//                  each move; both end with the same wanted sizes (checked)
// Every benchmark reports the counters ours_ns, ref_ns and
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <random>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "engine/IntLight.h"
#include "engine/LightSystem.h"
#include "math/Matrix.h"
#include "scene/RecordingSceneManager.h"
#include "shader/forward/SceneShader.h"

namespace {

constexpr int kLights = 1000;

struct Box {
    CVector3 minimum, maximum;
};

std::vector<Box> randomBoxes()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> xy(-30.0f, 30.0f), z(-5.0f, 60.0f), r(0.5f, 6.0f);
    std::vector<Box> boxes;
    for (int i = 0; i < kLights; ++i) {
        const CVector3 c(xy(rng), xy(rng), z(rng));
        const float radius = r(rng);
        boxes.push_back({c - CVector3(radius, radius, radius), c + CVector3(radius, radius, radius)});
    }
    return boxes;
}

// The camera at the origin looking along +z, 60 degrees, mirrored in z.
CMatrix cameraProjection()
{
    CMatrix projection;
    projection.SetPerspective(60.0f, 4.0f / 3.0f, 0.1f, 1000.0f);
    projection.Scal(1.0f, 1.0f, -1.0f);
    return projection;
}

struct Rect {
    float x0, y0, x1, y1, depth;
};

// The reference: the eight corners of each box through view and projection,
// the rectangle and the smallest depth, nothing else.
int flatProjection(const std::vector<Box>& boxes, const CMatrix& view, const CMatrix& projection,
                   std::vector<Rect>& out)
{
    const float* v = view.m;
    const float* p = projection.m;
    int visible = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        Rect r{1e6f, 1e6f, -1e6f, -1e6f, 1e6f};
        for (int c = 0; c < 8; ++c) {
            const float x = (c & 1) ? b.maximum.x : b.minimum.x;
            const float y = (c & 2) ? b.maximum.y : b.minimum.y;
            const float z = (c & 4) ? b.maximum.z : b.minimum.z;
            const float ex = v[0] * x + v[1] * y + v[2] * z + v[3];
            const float ey = v[4] * x + v[5] * y + v[6] * z + v[7];
            const float ez = v[8] * x + v[9] * y + v[10] * z + v[11];
            r.depth = std::min(r.depth, ez);
            const float d = std::max(ez, 0.001f);
            float w = p[12] * ex + p[13] * ey + p[14] * d + p[15];
            if (w > -0.0001f && w < 0.0001f)
                w = 0.0001f;
            const float sx = (p[0] * ex + p[1] * ey + p[2] * d + p[3]) / w;
            const float sy = (p[4] * ex + p[5] * ey + p[6] * d + p[7]) / w;
            r.x0 = std::min(r.x0, sx);
            r.y0 = std::min(r.y0, sy);
            r.x1 = std::max(r.x1, sx);
            r.y1 = std::max(r.y1, sy);
        }
        r.x0 = std::max(r.x0, -1.0f);
        r.y0 = std::max(r.y0, -1.0f);
        r.x1 = std::min(r.x1, 1.0f);
        r.y1 = std::min(r.y1, 1.0f);
        out[i] = r;
        visible += r.x1 >= r.x0 && r.y1 >= r.y0;
    }
    return visible;
}

void BM_AddLight(benchmark::State& state)
{
    const std::vector<Box> boxes = randomBoxes();
    const CMatrix projection = cameraProjection();
    const CMatrix view;
    qel_refptr<CDeferredLightSystem> system = new CDeferredLightSystem;
    system->setProjectionMatrix(projection);
    system->setViewMatrix(view);
    system->setNearDepth(0.1f);
    std::vector<SDeferredLightRequest> requests(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        requests[i].boxMinimum = boxes[i].minimum;
        requests[i].boxMaximum = boxes[i].maximum;
    }
    std::vector<Rect> rects(boxes.size());
    PairTimer timer;
    int ours = 0;
    int reference = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (const SDeferredLightRequest& r : requests)
                system->addLight(r);
            ours = system->getLightCount();
            system->clear();
        });
        timer.ref += PairTimer::time([&] { reference = flatProjection(boxes, view, projection, rects); });
        benchmark::DoNotOptimize(rects.data());
    }
    if (ours != reference)
        state.SkipWithError("the light system and the flat loop disagree on the visible lights");
    state.counters["visible"] = ours;
    timer.report(state, kLights);
}
BENCHMARK(BM_AddLight);

void BM_MovingLights(benchmark::State& state)
{
    testsupport::RecordingCanvas canvas;
    testsupport::RecordingSceneManager scene{&canvas};
    QuietLog quiet;
    qel_refptr<IntLightController> incremental = new IntLightController(&scene);
    qel_refptr<IntLightController> everything = new IntLightController(&scene);
    std::vector<IntLight*> a, b;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-100.0f, 100.0f), r(1.0f, 12.0f);
    std::vector<CVector3> start;
    for (int i = 0; i < kLights; ++i) {
        start.emplace_back(u(rng), u(rng) * 0.1f, u(rng));
        const float radius = r(rng);
        for (auto [controller, list] : {std::pair{incremental.get(), &a}, std::pair{everything.get(), &b}}) {
            IntLight* light = controller->createLight();
            light->setType(IntLight::kPoint);
            light->setRadius(radius);
            light->setPosition(start.back());
            list->push_back(light);
        }
    }
    PairTimer timer;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        const CVector3 step(0.05f * float(frame % 7), 0.0f, -0.03f * float(frame % 5));
        timer.ours += PairTimer::time([&] {
            for (int i = 0; i < kLights; ++i)
                a[size_t(i)]->setPosition(start[size_t(i)] + step);
        });
        timer.ref += PairTimer::time([&] {
            for (int i = 0; i < kLights; ++i) {
                b[size_t(i)]->setPosition(start[size_t(i)] + step);
                everything->computeAllWantedShadowSizes();
            }
        });
    }
    for (int i = 0; i < kLights; ++i)
        if (a[size_t(i)]->getWantedWidth() != b[size_t(i)]->getWantedWidth()) {
            state.SkipWithError("recomputing one light and recomputing all give different sizes");
            break;
        }
    timer.report(state, kLights);
}
BENCHMARK(BM_MovingLights)->Iterations(20);

} // namespace
