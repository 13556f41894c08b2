// First-person rules hurt benchmark: a monster of health 100 takes 1,024
// alternating hits of 3 and heals of -3 through FirstPersonGameRules::hurt
// (the log line, the factor, the hurt output, the health item, the game
// event), once with the log quiet and once with a sink that keeps every line.
//   ours       hurt under a silent log sink
//   ours_sink  hurt with a sink that keeps the lines
//   ref        the bare arithmetic of the pipeline (factor, cap at the
//              maximum, the new health and its share) on a plain float
// Both must end at the same health. ratio = ref / ours, ratio_sink =
// ref / ours_sink (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/Log.h"
#include "entity/EntityClass.h"
#include "rules/FirstPersonGameRules.h"
#include "support/EntityFixture.h"
#include "support/GameFixture.h"

namespace {

using namespace QelGame;

constexpr int kHits = 1024;

void BM_Hurt_vs_bare_arithmetic(benchmark::State& state)
{
    gametest::GameFixture world;
    EntityClass* cls = world.makeClass(u"Monster");
    auto* rules = new FirstPersonGameRules(cls);
    cls->registerModul(rules);
    rules->setHurtAble(true);
    rules->createGameEvent(FirstPersonGameRules::eventHurt, 0, -100000.0f, 100000.0f, true);
    cls->compile();
    entitytest::TestEntity* monster = world.makeEntity(cls);
    monster->resurrect();
    const float factor = rules->getDamageFactor(0);
    const float maximum = rules->getCalcedMaxHealth(monster);

    std::vector<std::string> kept;
    double oursSink = 0;
    float bare = 100;
    double shares = 0;
    PairTimer timer;
    for (auto _ : state) {
        {
            QuietLog quiet;
            timer.ours += PairTimer::time([&] {
                for (int i = 0; i < kHits; ++i)
                    rules->hurtNoSource(monster, (i & 1) ? -3.0f : 3.0f, 0);
            });
        }
        kept.clear();
        QelLogSink previous = qelSetLogSink([&](std::string_view line) { kept.emplace_back(line); });
        oursSink += PairTimer::time([&] {
            for (int i = 0; i < kHits; ++i)
                rules->hurtNoSource(monster, (i & 1) ? -3.0f : 3.0f, 0);
        });
        qelSetLogSink(previous);
        timer.ref += PairTimer::time([&] {
            for (int i = 0; i < kHits; ++i) {
                const float amount = ((i & 1) ? -3.0f : 3.0f) * factor;
                bare = std::min(bare - amount, maximum);
                shares += bare / maximum;
            }
        });
        benchmark::DoNotOptimize(shares);
    }
    timer.report(state, 2.0 * kHits);
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_sink_ns"] = oursSink / n;
    state.counters["ratio_sink"] = oursSink > 0 ? timer.ref / oursSink : 0;
    if (rules->getHealth(monster) != bare || kept.size() != static_cast<size_t>(kHits) ||
        kept.front() != "EntityHurt(Monster) = 3")
        state.SkipWithError("hurt ends elsewhere than the bare arithmetic or logs other lines");
}
BENCHMARK(BM_Hurt_vs_bare_arithmetic)->Unit(benchmark::kMicrosecond);

} // namespace
