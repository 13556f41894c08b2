// The session's effect instances: one frame's think of the entity manager
// with 10,000 timed sprite instances (their lifetimes far from running out,
// so each update moves nothing and only counts down) against a walk over a
// flat array of the same records (position, remaining time) that counts
// down and tests for the end the same way.
// Counters: ours_ns, ref_ns per iteration and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <vector>

#include "effect/LocalEffect.h"
#include "manager/LocalEntityManager.h"
#include "support/SceneFixture.h"

using namespace QelGame;

namespace {

constexpr int kInstances = 10000;

struct FlatInstance {
    CVector3 position;
    double remaining;
};

void SpriteInstanceUpdates(benchmark::State& state)
{
    QuietLog quiet;
    scenetest::SceneFixture scene;
    qel_refptr<LocalEntityManager> manager(new LocalEntityManager(nullptr, &scene.world, scene.main));
    NetEffect* effect =
        manager->createSpriteEffect(NetParticleMaterial(), CVector4(0, 0, 1, 1), 1.0f, 1e9f, 0);
    for (int i = 0; i < kInstances; ++i)
        manager->createEffectInstance(effect, CVector3(float(i), 0, 0));
    std::vector<FlatInstance> flat(kInstances);
    for (int i = 0; i < kInstances; ++i)
        flat[size_t(i)] = {CVector3(float(i), 0, 0), 1e9};
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { manager->think(0.016); });
        timer.ref += PairTimer::time([&] {
            for (size_t i = 0; i < flat.size();) {
                FlatInstance& f = flat[i];
                benchmark::DoNotOptimize(f.position);
                f.remaining -= 0.016;
                if (f.remaining < 0) {
                    f = flat.back();
                    flat.pop_back();
                    continue;
                }
                ++i;
            }
        });
    }
    if (manager->getEffectInstanceCount() != kInstances)
        state.SkipWithError("instances ended early");
    timer.report(state, kInstances);
    effect->Destroy();
    manager->destroy();
}
BENCHMARK(SpriteInstanceUpdates)->Unit(benchmark::kMicrosecond);

} // namespace
