// Curve evaluation: the animation curve (binary search over counted key
// points and the left point's virtual interpolation) against
// std::upper_bound and a linear blend over flat vectors of the same keys, at
// random and at increasing times. Both sides evaluate the same 4,096 query
// times per iteration and must agree to float precision (the curve blends at
// extended precision, the flat loop in double); reported are ours_ns,
// ref_ns and ratio = ref / ours (above 1: ours is faster). The difference is
// the cost of the point objects.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/Animation.h"
#include "core/Random.h"

namespace {

struct Keys {
    std::vector<double> times;
    std::vector<float> values;
    qel_refptr<CAnimationDataTemplate_float> curve = new CAnimationDataTemplate_float();
    std::vector<double> queries;

    Keys(int n, bool increasing)
    {
        CQelRandom rng(7);
        double t = 0.0;
        for (int i = 0; i < n; ++i) {
            t += 0.01 + rng.next() / 32768.0;
            times.push_back(t);
            values.push_back(static_cast<float>(rng.next()) / 100.0f);
            qel_refptr<CLinearInterpolationPoint_float> p = new CLinearInterpolationPoint_float();
            p->Time = t;
            p->Value = values.back();
            curve->addPoint(p.get());
        }
        for (int i = 0; i < 4096; ++i)
            queries.push_back(increasing ? t * i / 4096.0 : t * (rng.next() / 32768.0));
    }

    // The plain linear blend in double precision.
    float flat(double q) const
    {
        auto it = std::upper_bound(times.begin(), times.end(), q);
        if (it == times.begin())
            return values.front();
        if (it == times.end())
            return values.back();
        const size_t i = static_cast<size_t>(it - times.begin());
        if (q == times[i - 1])
            return values[i - 1];
        const double f = (q - times[i - 1]) / (times[i] - times[i - 1]);
        return static_cast<float>((1.0 - f) * values[i - 1] + f * values[i]);
    }
};

// Arguments: key count, 0 random / 1 increasing query times.
void BM_CurveEvaluate(benchmark::State& state)
{
    Keys k(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (double q : k.queries) {
        float ours = 0.0f;
        k.curve->evaluate(q, ours);
        const float ref = k.flat(q);
        if (std::fabs(ours - ref) > 1e-6f * std::max(1.0f, std::fabs(ref))) {
            state.SkipWithError("the curve and the flat keys give different values");
            return;
        }
    }
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (double q : k.queries) {
                float out = 0.0f;
                k.curve->evaluate(q, out);
                benchmark::DoNotOptimize(out);
            }
        });
        t.ref += PairTimer::time([&] {
            for (double q : k.queries)
                benchmark::DoNotOptimize(k.flat(q));
        });
    }
    t.report(state, static_cast<double>(k.queries.size()));
}

} // namespace

BENCHMARK(BM_CurveEvaluate)->ArgsProduct({{2, 10, 100, 1000, 10000}, {0, 1}});
