// First-person rules hurt benchmark: a monster of health 100 takes 1,024
// alternating hits of 3 and heals of -3 through FirstPersonGameRules::hurt
// (the log line, the factor, the hurt output, the health item, the game
// event), once with the log quiet and once with a sink that keeps every line.
//   ours       hurt under a silent log sink
//   ours_sink  hurt with a sink that keeps the lines
//   ref        a plain hit doing the same work on a plain record: the amount
//              and type checked, the line "EntityHurt(<class>) = <amount>"
//              built on the stack and handed to the same log, the factor, the
//              hurt output's callbacks, the god-mode flag, the hurt share, the
//              dying flag and the sensor checked, the health capped at the
//              maximum, the game event chosen by type, sub-type and interval
//              and its callbacks called with the share, the health stored
//   bare       the bare arithmetic of the pipeline (factor, cap at the
//              maximum, the new health and its share) on a plain float: a
//              cost unit (it builds no line and calls nothing)
// All three must end at the same health, the plain hit with the same lines.
// ratio = ref / ours, ratio_bare = bare / ours, ratio_sink = bare / ours_sink
// (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

// The plain hit: the same steps as the rules' hurt over a plain record, the
// outputs as plain callback lists.
struct PlainHit {
    using Output = void (*)(void* context, float amount, int type);
    using GameEventCall = void (*)(void* context, float share);
    struct Callback {
        Output call;
        void* context;
    };
    struct GameEvent {
        int subType;
        float start, end;
        bool isDefault;
        std::vector<std::pair<GameEventCall, void*>> calls;
        bool admits(float value) const { return value >= start && value <= end; }
    };

    std::string className;
    float factors[17] = {};
    std::vector<Callback> hurtOutputs;
    std::vector<std::vector<GameEvent>> gameEvents; // by type
    const float* hurtShare = nullptr;               // none: 1
    void* sensor = nullptr;
    unsigned flags = 0;
    bool hurtAble = true, dying = false;
    float health = 100, maximum = 100;

    static void log(std::string_view head, const std::string& name, float amount)
    {
        char line[256];
        // The head, the name cut to what leaves room for the rest, the amount.
        char* at = std::copy(head.begin(), head.end(), line);
        const size_t room = sizeof(line) - head.size() - 32;
        at = std::copy_n(name.begin(), std::min(name.size(), room), at);
        constexpr std::string_view middle = ") = ";
        at = std::copy(middle.begin(), middle.end(), at);
        at = std::to_chars(at, line + sizeof(line), static_cast<double>(amount), std::chars_format::general, 6).ptr;
        qelLogLine(std::string_view(line, static_cast<size_t>(at - line)));
    }
    void fireGameEvent(int type, int subType, float value)
    {
        if (type < 0 || static_cast<size_t>(type) >= gameEvents.size())
            return;
        const std::vector<GameEvent>& events = gameEvents[static_cast<size_t>(type)];
        const GameEvent* chosen = nullptr;
        for (auto it = events.rbegin(); !chosen && it != events.rend(); ++it)
            if (it->subType == subType && it->admits(value))
                chosen = &*it;
        for (auto it = events.rbegin(); !chosen && it != events.rend(); ++it)
            if (it->isDefault && it->admits(value))
                chosen = &*it;
        if (chosen)
            for (const auto& [call, context] : chosen->calls)
                call(context, value);
    }
    void hurt(float amount, int type)
    {
        if (!std::isfinite(amount))
            return;
        if (type < 0 || type > 16)
            type = 0;
        log("EntityHurt(", className, amount);
        amount *= factors[type];
        for (const Callback& output : hurtOutputs)
            output.call(output.context, amount, type);
        if ((flags & QEL_MODIFYFLAGS_GOD_MODE) || !hurtAble)
            return;
        const float lost = amount >= 0 ? amount * (hurtShare ? *hurtShare : 1.0f) : amount;
        if (health <= 0 || dying)
            return;
        if (sensor)
            return; // the sensor's hurt message: none here
        float after = std::min(health - lost, maximum);
        const float share = maximum > 0 ? after / maximum : 0.0f;
        if (after <= 0)
            after = 0;
        else if (lost > 0)
            fireGameEvent(FirstPersonGameRules::eventHurt, type, share);
        else if (lost < 0)
            fireGameEvent(FirstPersonGameRules::eventHealed, type, share);
        health = after;
    }
};

void BM_Hurt_vs_plain_hit(benchmark::State& state)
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

    PlainHit plain;
    plain.className = "Monster";
    for (int type = 0; type < 17; ++type)
        plain.factors[type] = rules->getDamageFactor(type);
    plain.gameEvents.resize(FirstPersonGameRules::eventHurt + 1);
    plain.gameEvents[FirstPersonGameRules::eventHurt].push_back({0, -100000.0f, 100000.0f, true, {}});
    plain.health = rules->getHealth(monster);
    plain.maximum = maximum;
    plain.flags = static_cast<unsigned>(monster->getModifyFlags());
    {
        // The same lines and health as ours over one round.
        std::vector<std::string> oursLines, plainLines;
        const float start = rules->getHealth(monster);
        QelLogSink previous = qelSetLogSink([&](std::string_view line) { oursLines.emplace_back(line); });
        for (int i = 0; i < kHits; ++i)
            rules->hurtNoSource(monster, (i & 1) ? -3.0f : 3.0f, 0);
        qelSetLogSink([&](std::string_view line) { plainLines.emplace_back(line); });
        for (int i = 0; i < kHits; ++i)
            plain.hurt((i & 1) ? -3.0f : 3.0f, 0);
        qelSetLogSink(previous);
        if (oursLines != plainLines || rules->getHealth(monster) != plain.health || plain.health != start) {
            state.SkipWithError("the plain hit logs other lines or ends elsewhere than hurt");
            return;
        }
    }

    std::vector<std::string> kept;
    double oursSink = 0, bareNs = 0;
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
        {
            QuietLog quiet;
            timer.ref += PairTimer::time([&] {
                for (int i = 0; i < kHits; ++i)
                    plain.hurt((i & 1) ? -3.0f : 3.0f, 0);
            });
        }
        bareNs += PairTimer::time([&] {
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
    state.counters["bare_ns"] = bareNs / n;
    state.counters["ratio_bare"] = timer.ours > 0 ? bareNs / timer.ours : 0;
    state.counters["ratio_sink"] = oursSink > 0 ? bareNs / oursSink : 0;
    if (rules->getHealth(monster) != bare || plain.health != bare || kept.size() != static_cast<size_t>(kHits) ||
        kept.front() != "EntityHurt(Monster) = 3")
        state.SkipWithError("hurt ends elsewhere than the bare arithmetic or logs other lines");
}
BENCHMARK(BM_Hurt_vs_plain_hit)->Unit(benchmark::kMicrosecond);

} // namespace
