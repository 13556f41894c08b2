// The deferred painter and the free particles.
//
// BM_DeferredPaint: painting 5000 stored camera-facing quads of one material
// (sort far to near, stream in batches of 192 indices through the canvas's
// buffers) against one glDrawElements of the same quads, already sorted, from
// one client array; counters: draws (ours per paint), ratio = ref / ours.
// BM_FreeParticleUpdate: one update of 16384 live free particles (gravity,
// speed limit, fades, ageing) against the same arithmetic over a
// std::vector of plain structs.
// BM_ParticleControllerStep: one fixed step of the particle controller with
// 1000 live particles in steady state (life 1 s, 1000 per second: 50 deaths
// and 50 spawns per step, every value read through the data-flow
// properties) against the same motion, colour and spawning over plain
// structure-of-arrays vectors; before timing, both sides must hold the same
// particles. Counter allocs = allocations per step (-1 in sanitizer builds,
// which bring their own operator new).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "core/AllocationCount.h"
#include "../libs/scenemanager/tests/support/OneEmitterSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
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
#include "particles/ParticleDescription.h"
#include "port/SystemPort.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "shader/forward/SceneShader.h"
#include "vertex/VertexDescription.h"


namespace {

// The reference numbers its vertices with 16 bits at four per quad. 5000 quads end at vertex
// 19999; beyond 16384 quads the indices would wrap.
constexpr int kQuads = 5000;

void BM_DeferredPaint(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    RenderSettingsValues settings;
    qel_refptr<MultiTextureRenderMode> mode = new MultiTextureRenderMode(&settings);
    // The mode and the engine are handed this port as a plain pointer, which is why the end of the
    // function takes them off it before destroying it.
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
    // The fixed seed gives a build the same scene on every run. With next() between 0 and 32767,
    // unit() lies between 0 and 1 and the quads spread over x -4 to 4, y -3 to 3 and z 5 to 50.
    CQelRandom random(7);
    auto unit = [&] { return float(random.next()) / 32767.0f; };
    for (int i = 0; i < kQuads; ++i)
        painter->addBillboard(material.get(), nullptr, 0, CVector3(unit() * 8 - 4, unit() * 6 - 3, 5 + unit() * 45),
                              0.3f, 0.3f, unit() * 360, CVector4(1, 1, 1, 0.5f));
    scenemanager::CUniversalDeferredPainter* store = painter->getStore();
    // The reference is sized by what the store really holds, not by kQuads, so both sides draw the
    // same number of quads.
    const int stored = store->getPolygonCount();
    const int stride = pixel->getShader()->getVertexDescription()->getStride();

    // The reference: the same quads sorted once, one array and one draw.
    std::vector<int> order(static_cast<size_t>(stored));
    for (int i = 0; i < stored; ++i)
        order[size_t(i)] = i;
    // Sorts positions and leaves the store untouched, since the timed paint() still has to do its
    // own sorting. Distances 5, 20 and 9 give the order 1, 2, 0: farthest first, as blending
    // needs.
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return store->getPolygon(a).distance > store->getPolygon(b).distance; });
    std::vector<uint8_t> sortedBytes;
    std::vector<uint16_t> indices;
    for (int k = 0; k < stored; ++k) {
        // The offset counts bytes, and the quad's four vertices follow it without a gap.
        const auto& p = store->getPolygon(order[size_t(k)]);
        const uint8_t* from = store->getVertexBytes() + p.offset;
        sortedBytes.insert(sortedBytes.end(), from, from + 4 * stride);
        // Uses the sorted place k, not the store's index, because the vertices were just copied in
        // that order. Quad 2 starts at vertex 8 and gives 8, 9, 10 and 8, 10, 11.
        const uint16_t b = uint16_t(4 * k);
        for (uint16_t i : {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)})
            indices.push_back(i);
    }
    CQelVertexDescription* layout = pixel->getShader()->getVertexDescription();

    PairTimer timer;
    uint64_t draws = 0;
    for (auto _ : state) {
        orb::gl::GLCallCounter counter;
        // The quads were added once, before the loop, so every iteration depends on paint()
        // leaving them in the store. glFinish() waits for the drawing, so that the time includes
        // it and none of it runs on into the other side's measurement.
        timer.ours += PairTimer::time([&] {
            painter->paint();
            glFinish();
        });
        // Read before the reference runs, so its draw is not counted. Batches of 192 indices hold
        // 32 quads, and 5000 quads fill 156 of them and part of another: 157 draws at one per
        // batch.
        draws = counter.drawCalls();
        timer.ref += PairTimer::time([&] {
            port->setMaterialState(pixel.get(), false);
            port->setInstance(painter->getOwnInstance());
            canvas->drawMesh(layout, sortedBytes.data(), stored * 4);
            canvas->drawElements(0, 0, int(indices.size()), 1, indices.data());
            // Drops the material again, so the next paint() does not start with the reference's
            // state already in place.
            port->setMaterialState(nullptr, true);
            glFinish();
        });
    }
    state.counters["draws"] = double(draws);
    state.counters["quads"] = stored;
    timer.report(state, stored);
    // Teardown runs against the order of construction: the mode lets go of port and engine, then
    // this reference to the engine goes, and the port comes last.
    mode->attachScene(nullptr, nullptr);
    engine = nullptr;
    port.reset();
}
BENCHMARK(BM_DeferredPaint)->Unit(benchmark::kMicrosecond);

// Filled by position from a container slot, so the order of the members must match the initialiser
// list in the benchmark below.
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
    // With a life of 1e9 seconds no particle dies while timing, and the workload stays constant.
    // The fade-in of 0.5 s is over after about 32 updates of 0.016 s; from then on the plain loop
    // takes its full-alpha branch.
    d.LifeTime[0] = d.LifeTime[1] = 1e9f;
    d.FadeInTime = 0.5f;
    d.FadeOutTime = 0.5f;
    const int32_t k = container->addClass(container->createClass(nullptr, d));
    std::vector<PlainParticle> plain;
    CQelRandom random(3);
    for (int i = 0; i < scenemanager::Free_ParticleMeshContainer::kMaxSlots; ++i) {
        const CVector3 direction(float(random.next()) / 32767.0f, 1.0f, 0.0f);
        container->emit(CVector3(0, 0, 0), direction, k);
        // Copies the state that emit() produced, including anything it chose itself, so both sides
        // start equal. This relies on a new container putting the i-th particle in slot i.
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
                // The velocity changes before the position, and the position then uses the new
                // velocity. Swapping the two would give another path than this one.
                p.velocity += (d.Gravity + p.acceleration) * dt;
                // A limit of 100 or more means no limit. Otherwise the direction is kept and the
                // length capped: with a limit of 8, speed 12 becomes 8 and speed 3 stays 3.
                if (d.MaxSpeed < 100.0f) {
                    const float length = p.velocity.length();
                    p.velocity.normalize();
                    p.velocity *= std::min(length, d.MaxSpeed);
                }
                // Uses the age before this update adds to it. With a fade-in of 0.5 s, age 0.2
                // gives 0.4 of the full alpha; with a life of 10 s and a fade-out of 0.5 s, age
                // 9.8 gives 1 - 0.3 / 0.5 = 0.4 as well. Where the two fades overlap, the fade-in
                // wins. A fade-in time of zero skips the first branch and so never divides.
                if (d.FadeInTime > p.age)
                    p.alpha = float(p.age / d.FadeInTime) * p.fullAlpha;
                else if (p.age > p.lifetime - d.FadeOutTime)
                    p.alpha = p.fullAlpha * float(1.0 - (p.age - (p.lifetime - d.FadeOutTime)) / d.FadeOutTime);
                else
                    p.alpha = p.fullAlpha;
                p.position += p.velocity * dt;
                p.age += dt;
                // A dead particle keeps its place and is skipped from the next update on.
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

// The reference: the controller's arithmetic over plain arrays.
struct PlainParticles {
    static constexpr float mixGrey = 0.5f, mixStrength = 0.25f;
    // Index i means the same particle in all twelve vectors, so they must grow and shrink
    // together.
    std::vector<float> x, y, z, dx, dy, age, life, angle, r, g, b, a;
    uint32_t counter = 0;
    // Hashes a running counter, with unsigned arithmetic that may wrap. The 31 bits kept are
    // divided by 2^31, and the rounding to float can bring the largest results up to exactly 1.
    // The value depends only on how many draws came before, so both sides must draw equally often
    // and in the same order to stay comparable.
    float random()
    {
        uint32_t n = ++counter;
        uint32_t m = (n << 13) * n * n;
        return float(double((m * (m * m * 15731u + 789221u) + 1376312589u) & 0x7fffffffu) / 2147483648.0);
    }
    void spawn()
    {
        // r1 is drawn first but steers y, while r2 steers x. Draws of 0.5 and 0.1 give (0.4, 0),
        // which becomes the direction (1, 0). A vector too short to normalise is left as it is.
        const float r1 = random(), r2 = random();
        float ux = 0.5f - r2, uy = 0.5f - r1;
        const float l = std::sqrt(ux * ux + uy * uy);
        if (l >= 0.00001f) {
            ux /= l;
            uy /= l;
        }
        for (auto* v : {&x, &y, &z, &age, &angle})
            v->push_back(0.0f);
        dx.push_back(ux);
        dy.push_back(uy);
        life.push_back(1.0f);
        // The mixed colour, 1 + (0.5 - 1) * 0.25 = 0.875, is set at birth too, because a new
        // particle is not updated until the next step.
        for (auto* v : {&r, &g, &b})
            v->push_back(1.0f + (mixGrey - 1.0f) * mixStrength);
        a.push_back(1.0f);
    }
    // Moves the last particle into the gap, which costs the same for any i but changes the order.
    // The comparison with the controller therefore sorts both sides.
    void remove(size_t i)
    {
        for (auto* v : {&x, &y, &z, &dx, &dy, &age, &life, &angle, &r, &g, &b, &a}) {
            (*v)[i] = v->back();
            v->pop_back();
        }
    }
    void step(float dt, float velocity, float angular, float perStep)
    {
        // Has no increment in its header: after a removal, place i holds the former last particle,
        // which still needs its update in this step.
        for (size_t i = 0; i < age.size();) {
            age[i] += dt;
            if (age[i] > life[i]) {
                remove(i);
                continue;
            }
            x[i] += dt * velocity * dx[i];
            y[i] += dt * velocity * dy[i];
            angle[i] += dt * angular;
            // The colour (1, 1, 1, 1) a quarter of the way to the mix colour.
            r[i] = 1.0f + (mixGrey - 1.0f) * mixStrength;
            g[i] = r[i];
            b[i] = r[i];
            a[i] = 1.0f + (1.0f - 1.0f) * mixStrength;
            ++i;
        }
        // Spawns one particle for each whole unit and leaves the rest to chance: 2.3 gives two and
        // a 30 % chance of a third. For 50 the loop runs 49 times and leaves exactly 1.
        float n = perStep;
        while (n > 1.0f) {
            if (age.size() < 1000)
                spawn();
            n -= 1.0f;
        }
        // The draw stands left of the && so that it happens even when the limit is reached. Moving
        // it behind the size test would shift all later random numbers.
        if (n > random() && age.size() < 1000)
            spawn();
    }
};

void BM_ParticleControllerStep(benchmark::State& state)
{
    qel_refptr<CEmitter> emitter = new CEmitter();
    qel_refptr<CParticleDescription> description = new CParticleDescription();
    // 1000 per second times 0.05 s is the 50 per step passed to the plain side, and the angular
    // speed of 30 is passed there as well. The velocity of 16 is not set here, so it has to match
    // what the emitter and the description bring themselves.
    description->setNumber(1000.0f);
    description->setLifeTime(1.0f);
    description->setAngularSpeed(30.0f);
    emitter->setMixColorStrength(PlainParticles::mixStrength);
    emitter->setMixColor(CVector4(PlainParticles::mixGrey, PlainParticles::mixGrey, PlainParticles::mixGrey, 1.0f));
    emitter->addParticleDescription(description.get());
    qel_refptr<CParticleController> controller = new CParticleController();
    // The same limit is written as 1000 in PlainParticles::step(); change both together.
    controller->setMaxParticles(1000);
    controller->setAccess(new scenetest::OneEmitterSource(emitter.get()));
    // Widened from the float, so the controller steps by exactly the value that the plain side
    // gets and not by the nearest double to 0.05.
    const double dt = double(0.05f);
    // 40 steps are two seconds, twice the life of a particle, which fills the controller up: 50
    // per step over 20 steps of life makes 1000.
    for (int i = 0; i < 40; ++i)
        controller->step(dt);
    PlainParticles plain;
    plain.age.reserve(1100);
    for (int i = 0; i < 40; ++i)
        plain.step(0.05f, 16.0f, 30.0f, 50.0f);
    // Age already has its space from before the warm-up. With at most 1000 particles and room for
    // 1100, no vector grows while timing.
    for (auto* v : {&plain.x, &plain.y, &plain.z, &plain.dx, &plain.dy, &plain.life, &plain.angle, &plain.r, &plain.g,
                    &plain.b, &plain.a})
        v->reserve(1100);

    // Both sides hold the same particles (in another order): place, turn,
    // colour and age; and they spawn the same.
    auto sameParticles = [&]() -> std::string {
        using Row = std::array<float, 6>;
        // Rows compare value by value from the left, so sorting puts both sides in one order that
        // does not depend on how they store their particles.
        std::vector<Row> ours, ref;
        for (CParticle* p = controller->getFirstParticle(); p; p = p->controllerLinks.next)
            ours.push_back({p->age, p->position.x, p->position.y, p->angle, p->colour.x, p->colour.w});
        for (size_t i = 0; i < plain.age.size(); ++i)
            ref.push_back({plain.age[i], plain.x[i], plain.y[i], plain.angle[i], plain.r[i], plain.a[i]});
        if (ours.size() != ref.size())
            return std::to_string(ours.size()) + " particles against " + std::to_string(ref.size());
        std::sort(ours.begin(), ours.end());
        std::sort(ref.begin(), ref.end());
        // The tolerance grows with the value: about 1e-5 near zero and 2.1e-4 at an angle of 20.
        // An empty string means that no difference was found.
        for (size_t i = 0; i < ours.size(); ++i)
            for (size_t k = 0; k < Row().size(); ++k)
                if (std::fabs(ours[i][k] - ref[i][k]) > 1e-5f * (1.0f + std::fabs(ref[i][k])))
                    return "particle " + std::to_string(i) + " differs in value " + std::to_string(k);
        return std::string();
    };
    // A few steps in lockstep after the vectors were resized, so the comparison sees deaths and
    // spawns at the full population as well.
    for (int i = 0; i < 3; ++i) {
        controller->step(dt);
        plain.step(0.05f, 16.0f, 30.0f, 50.0f);
    }
    if (const std::string difference = sameParticles(); !difference.empty()) {
        state.SkipWithError(("the controller and the plain arrays differ: " + difference).c_str());
        return;
    }

    PairTimer timer;
    long perStep = 0;
    for (auto _ : state) {
        // Counts around the controller's step alone; the plain side runs after the count has
        // stopped. The counter reports the last iteration, not an average.
        testsupport::startAllocationCount();
        timer.ours += PairTimer::time([&] { controller->step(dt); });
        const long counted = testsupport::stopAllocationCount();
        perStep = testsupport::allocationCountAvailable() ? counted : -1;
        timer.ref += PairTimer::time([&] { plain.step(0.05f, 16.0f, 30.0f, 50.0f); });
        benchmark::DoNotOptimize(plain.x.data());
    }
    // Both populations are reported after the timing, where a drift between the two sides during
    // the run would show.
    state.counters["live"] = controller->getParticleCount();
    state.counters["ref_live"] = double(plain.age.size());
    state.counters["allocs"] = double(perStep);
    timer.report(state, controller->getParticleCount());
}
BENCHMARK(BM_ParticleControllerStep)->Unit(benchmark::kMicrosecond);

} // namespace
