// Per-frame animation costs.
//
// BM_WorldFrameMessage_CostUnitAnimatedOnly: one world frame sends the advance message (code 0) to
// every animated-value member of 10,000 nodes, of which only a few are
// animated (the others answer at once, having no animation info). The
// reference sends the same message only to the animated members, so
// `ratio` = ref / ours is the share of the frame spent on real animation
// work; `ratio_flat` compares with a flat loop of the same arithmetic (the
// position advance with its loop, and the curve read by std::upper_bound and
// a linear blend) over plain arrays.
//
// BM_SourceReadPerParticle_CostUnitCurveOnly: every particle reads the "Value" of an animation
// source at its own age through the calculation context (the data-flow
// graph's way: context slot, pass, property, calculate, curve). The
// reference evaluates the source's curve directly at the same ages
// (`ratio`); `ratio_array` compares with reading precomputed values from a
// plain array.
// Both references do less work than ours (only the animated members; the
// curve without the data-flow graph): they are cost units, not competitors,
// hence "CostUnit" in the names.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BenchSupport.h"
#include "animation/ValueGenerators.h"
#include "core/Random.h"

namespace {

// An animated float member of a scene node: moving to a time evaluates the
// current animation's curve into the value.
class NodeValue : public CAnimationValueClass_float {
public:
    void setTime(double time, bool /*apply*/) override
    {
        CAnimation* a = getCurrentAnimation();
        if (!a)
            return;
        a->CurrentPosition = time;
        float v = 0.0f;
        if (CAnimationDataSource* d = a->getData())
            d->evaluate(time, v);
        setValue(v);
    }
};

struct Node {
    qel_refptr<NodeValue> values[3];
};

// A looping animation of the length with random keys at fixed steps.
void animate(NodeValue* value, double length, int keys, CQelRandom& rng)
{
    CAnimation* a = value->createAnimation(length, 0, 0, 0, 0, true);
    a->Flags = 1;
    auto* points = dynamic_cast<CAnimationDataPoints*>(a->getData());
    points->clearPoints();
    for (int i = 0; i < keys; ++i) {
        qel_refptr<CLinearInterpolationPoint_float> p = new CLinearInterpolationPoint_float();
        p->Time = length * i / (keys - 1);
        p->Value = static_cast<float>(rng.next()) / 1000.0f;
        points->addPoint(p.get());
    }
}

struct FlatTrack {
    double position = 0.0;
    double length = 0.0;
    std::vector<double> times;
    std::vector<float> values;
    float value = 0.0f;

    void advance(double dt)
    {
        double t = position + dt;
        if (t >= length)
            t -= length;
        position = t;
        auto it = std::upper_bound(times.begin(), times.end(), t);
        if (it == times.begin()) {
            value = values.front();
        } else if (it == times.end()) {
            value = values.back();
        } else {
            const size_t i = static_cast<size_t>(it - times.begin());
            const double f = (t - times[i - 1]) / (times[i] - times[i - 1]);
            value = static_cast<float>(values[i - 1] + f * (values[i] - values[i - 1]));
        }
    }
};

struct World {
    std::vector<Node> nodes;
    std::vector<NodeValue*> animated;
    std::vector<FlatTrack> flat;

    World(int count, int everyNth)
    {
        CQelRandom rng(11);
        nodes.resize(static_cast<size_t>(count));
        for (int n = 0; n < count; ++n) {
            for (auto& v : nodes[static_cast<size_t>(n)].values) {
                v = new NodeValue();
                if (n % everyNth != 0)
                    continue;
                animate(v.get(), 2.0 + (n % 7), 8, rng);
                animated.push_back(v.get());
                FlatTrack track;
                track.length = v->getCurrentAnimation()->TimeUsed;
                auto* points = dynamic_cast<CAnimationDataPoints*>(v->getCurrentAnimation()->getData());
                for (int i = 0; i < points->getPointCount(); ++i) {
                    auto* p = dynamic_cast<CAniValuePoint<float>*>(points->getPoint(i));
                    track.times.push_back(points->getPoint(i)->Time);
                    track.values.push_back(p ? p->Value : 0.0f);
                }
                flat.push_back(std::move(track));
            }
        }
    }
};

void BM_WorldFrameMessage_CostUnitAnimatedOnly(benchmark::State& state)
{
    QuietLog quiet;
    World world(10000, static_cast<int>(state.range(0)));
    PairTimer timer;
    double flatTime = 0.0;
    SAnimationMessage message;
    message.code = 0;
    message.time = 1.0 / 60.0;
    // Each side moves every animated value on once: the count of animated
    // positions that moved is the number of animated values on both.
    const auto positions = [&] {
        std::vector<double> at;
        for (NodeValue* v : world.animated)
            at.push_back(v->getCurrentAnimation()->CurrentPosition);
        return at;
    };
    const auto moved = [](const std::vector<double>& a, const std::vector<double>& b) {
        size_t n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    };
    bool same = true;
    for (auto _ : state) {
        const std::vector<double> before = positions();
        timer.ours += PairTimer::time([&] {
            for (Node& node : world.nodes)
                for (auto& v : node.values)
                    v->receiveCommand(message);
        });
        const std::vector<double> afterOurs = positions();
        timer.ref += PairTimer::time([&] {
            for (NodeValue* v : world.animated)
                v->receiveCommand(message);
        });
        same = same && moved(before, afterOurs) == world.animated.size() &&
               moved(afterOurs, positions()) == world.animated.size();
        flatTime += PairTimer::time([&] {
            for (FlatTrack& t : world.flat)
                t.advance(message.time);
            benchmark::DoNotOptimize(world.flat.data());
        });
    }
    if (!same || world.animated.empty()) {
        state.SkipWithError("the frame message and the reference did not move the same animated values");
        return;
    }
    timer.report(state, 10000.0);
    state.counters["animated_values"] = static_cast<double>(world.animated.size());
    state.counters["flat_ns"] = flatTime / static_cast<double>(state.iterations());
    state.counters["ratio_flat"] = timer.ours > 0 ? flatTime / timer.ours : 0;
}

void BM_SourceReadPerParticle_CostUnitCurveOnly(benchmark::State& state)
{
    QuietLog quiet;
    const int particles = static_cast<int>(state.range(0));
    qel_refptr<CAnimationSource_float> source = new CAnimationSource_float();
    CQelRandom rng(5);
    CAnimation* a = source->getAnimatedValue()->getCurrentAnimation();
    auto* points = dynamic_cast<CAnimationDataPoints*>(a->getData());
    points->clearPoints();
    for (int i = 0; i <= 16; ++i) {
        qel_refptr<CLinearInterpolationPoint_float> p = new CLinearInterpolationPoint_float();
        p->Time = 10.0 * i / 16;
        p->Value = static_cast<float>(rng.next()) / 100.0f;
        points->addPoint(p.get());
    }
    std::vector<double> ages;
    std::vector<float> precomputed;
    for (int i = 0; i < particles; ++i) {
        ages.push_back(10.0 * rng.next() / 32768.0);
        float v = 0.0f;
        points->evaluate(ages.back(), v);
        precomputed.push_back(v);
    }
    CAnimationContext context;
    CalcContext calc;
    calc.setContext(&context);

    PairTimer timer;
    double arrayTime = 0.0;
    // Both sides read the same values at the same ages.
    bool same = true;
    for (auto _ : state) {
        float sum = 0.0f, oursSum = 0.0f, refSum = 0.0f;
        timer.ours += PairTimer::time([&] {
            for (double age : ages) {
                context.time = age;
                oursSum += source->getValue(&calc);
            }
        });
        timer.ref += PairTimer::time([&] {
            for (double age : ages) {
                float v = 0.0f;
                points->evaluate(age, v);
                refSum += v;
            }
        });
        same = same && std::abs(oursSum - refSum) <= 1e-4f * std::max(1.0f, std::abs(refSum));
        sum = oursSum + refSum;
        arrayTime += PairTimer::time([&] {
            for (float v : precomputed)
                sum += v;
            benchmark::DoNotOptimize(sum);
        });
        benchmark::DoNotOptimize(sum);
    }
    if (!same) {
        state.SkipWithError("the source read through the graph and the curve read directly give other values");
        return;
    }
    timer.report(state, particles);
    state.counters["array_ns"] = arrayTime / static_cast<double>(state.iterations());
    state.counters["ratio_array"] = timer.ours > 0 ? arrayTime / timer.ours : 0;
}

} // namespace

// Every 100th and every 10th node animated (300 and 3,000 animated values).
BENCHMARK(BM_WorldFrameMessage_CostUnitAnimatedOnly)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SourceReadPerParticle_CostUnitCurveOnly)->Arg(1000)->Unit(benchmark::kMicrosecond);
