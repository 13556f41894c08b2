// The deferred painter and the free particles.
//
// BM_DeferredPaint: painting 5000 stored camera-facing quads of one material
// (sort far to near, stream in batches of 192 indices through the canvas's
// buffers) against one glDrawElements of the same quads, already sorted, from
// one client array; counters: draws (ours per paint), ratio = ref / ours.
// BM_FreeParticleUpdate: one update of 16384 live free particles (gravity,
// speed limit, fades, ageing) against the same arithmetic over a
// std::vector of plain structs.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Random.h"
#include "core/RefPtr.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLSeam.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "particles/DeferredMaterial.h"
#include "particles/DeferredPainter.h"
#include "particles/FreeParticles.h"
#include "port/SystemPort.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "shader/forward/SceneShader.h"
#include "vertex/VertexDescription.h"

namespace {

constexpr int kQuads = 5000;

void BM_DeferredPaint(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    qel_refptr<CGLCanvas> canvas = new CGLCanvas(nullptr);
    canvas->setCanvasSize(testsupport::kGLTestWidth, testsupport::kGLTestHeight, testsupport::kGLTestWidth,
                          testsupport::kGLTestHeight);
    RenderSettingsValues settings;
    qel_refptr<MultiTextureRenderMode> mode = new MultiTextureRenderMode(&settings);
    auto port = std::make_unique<scenemanager::SystemPort>(canvas.get(), mode.get(), nullptr);
    qel_refptr<COpenGLEngine> engine = new COpenGLEngine(canvas.get(), port.get());
    mode->attachScene(port.get(), engine.get());
    port->computeCameraFrame();

    const CVector4 white(1, 1, 1, 1);
    qel_refptr<CGLBitmap> texture = testsupport::makeFloatTexture(2, 2, {white, white, white, white});
    qel_refptr<SpriteNoZBufferChange_Color_Material> record = new SpriteNoZBufferChange_Color_Material;
    record->texture = texture.get();
    record->alphaBlend.blendMode = 1;
    qel_refptr<scenemanager::PixelMaterial> pixel =
        port->createMaterial(engine->m_spriteNoZBufferChangeColorShader.get(), record.get(), 0);
    qel_refptr<scenemanager::DeferredMaterial> material =
        new scenemanager::DeferredMaterial(pixel.get(), CVector4(0, 0, 1, 1), 1, 1);

    scenemanager::DeferredPainter* painter = port->getDeferredPainter();
    painter->reset();
    CQelRandom random(7);
    auto unit = [&] { return float(random.next()) / 32767.0f; };
    for (int i = 0; i < kQuads; ++i)
        painter->addBillboard(material.get(), nullptr, 0, CVector3(unit() * 8 - 4, unit() * 6 - 3, 5 + unit() * 45),
                              0.3f, 0.3f, unit() * 360, CVector4(1, 1, 1, 0.5f));
    scenemanager::CUniversalDeferredPainter* store = painter->getStore();
    const int stored = store->getPolygonCount();
    const int stride = pixel->getShader()->getVertexDescription()->getStride();

    // The reference: the same quads sorted once, one array and one draw.
    std::vector<int> order(static_cast<size_t>(stored));
    for (int i = 0; i < stored; ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return store->getPolygon(a).distance > store->getPolygon(b).distance; });
    std::vector<uint8_t> sortedBytes;
    std::vector<uint16_t> indices;
    for (int k = 0; k < stored; ++k) {
        const auto& p = store->getPolygon(order[size_t(k)]);
        const uint8_t* from = store->getVertexBytes() + p.offset;
        sortedBytes.insert(sortedBytes.end(), from, from + 4 * stride);
        const uint16_t b = uint16_t(4 * k);
        for (uint16_t i : {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)})
            indices.push_back(i);
    }
    CQelVertexDescription* layout = pixel->getShader()->getVertexDescription();

    PairTimer timer;
    uint64_t draws = 0;
    for (auto _ : state) {
        orb::gl::GLCallCounter counter;
        timer.ours += PairTimer::time([&] {
            painter->paint();
            glFinish();
        });
        draws = counter.drawCalls();
        timer.ref += PairTimer::time([&] {
            port->setMaterialState(pixel.get(), false);
            port->setInstance(painter->getOwnInstance());
            canvas->drawMesh(layout, sortedBytes.data(), stored * 4);
            canvas->drawElements(0, 0, int(indices.size()), 1, indices.data());
            port->setMaterialState(nullptr, true);
            glFinish();
        });
    }
    state.counters["draws"] = double(draws);
    state.counters["quads"] = stored;
    timer.report(state, stored);
    mode->attachScene(nullptr, nullptr);
    engine = nullptr;
    port.reset();
}
BENCHMARK(BM_DeferredPaint)->Unit(benchmark::kMicrosecond);

struct PlainParticle {
    bool alive;
    CVector3 position, velocity, acceleration;
    float alpha, fullAlpha;
    double lifetime, age;
};

void BM_FreeParticleUpdate(benchmark::State& state)
{
    scenemanager::SceneCore* none = nullptr;
    qel_refptr<scenemanager::Free_ParticleMeshContainer> container = new scenemanager::Free_ParticleMeshContainer(none);
    NetParticleEffectData d;
    d.LifeTime[0] = d.LifeTime[1] = 1e9f;
    d.FadeInTime = 0.5f;
    d.FadeOutTime = 0.5f;
    const int32_t k = container->addClass(container->createClass(nullptr, d));
    std::vector<PlainParticle> plain;
    CQelRandom random(3);
    for (int i = 0; i < scenemanager::Free_ParticleMeshContainer::kMaxSlots; ++i) {
        const CVector3 direction(float(random.next()) / 32767.0f, 1.0f, 0.0f);
        container->emit(CVector3(0, 0, 0), direction, k);
        const scenemanager::Free_Particle& p = container->getSlot(i);
        plain.push_back({true, p.position, p.velocity, p.acceleration, p.alpha, p.fullAlpha, p.lifetime, p.age});
    }
    const float dt = 0.016f;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { container->update(dt); });
        timer.ref += PairTimer::time([&] {
            for (PlainParticle& p : plain) {
                if (!p.alive)
                    continue;
                p.velocity += (d.Gravity + p.acceleration) * dt;
                if (d.MaxSpeed < 100.0f) {
                    const float length = p.velocity.length();
                    p.velocity.normalize();
                    p.velocity *= std::min(length, d.MaxSpeed);
                }
                if (d.FadeInTime > p.age)
                    p.alpha = float(p.age / d.FadeInTime) * p.fullAlpha;
                else if (p.age > p.lifetime - d.FadeOutTime)
                    p.alpha = p.fullAlpha * float(1.0 - (p.age - (p.lifetime - d.FadeOutTime)) / d.FadeOutTime);
                else
                    p.alpha = p.fullAlpha;
                p.position += p.velocity * dt;
                p.age += dt;
                if (p.lifetime < p.age)
                    p.alive = false;
            }
        });
        benchmark::DoNotOptimize(plain.data());
    }
    state.counters["live"] = container->getLiveCount();
    timer.report(state, plain.size());
}
BENCHMARK(BM_FreeParticleUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
