// Curve evaluation: the animation curve (binary search over counted key
// points and the left point's virtual interpolation) against std::upper_bound
// and a linear blend over a flat vector of keys, at random and at increasing
// times. The ratio of the two is the cost of the point objects.
#include <benchmark/benchmark.h>

#include <algorithm>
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

    float flat(double q) const
    {
        auto it = std::upper_bound(times.begin(), times.end(), q);
        if (it == times.begin())
            return values.front();
        if (it == times.end())
            return values.back();
        size_t i = static_cast<size_t>(it - times.begin());
        double f = (q - times[i - 1]) / (times[i] - times[i - 1]);
        return static_cast<float>((1.0 - f) * values[i - 1] + f * values[i]);
    }
};

void BM_CurveEvaluate(benchmark::State& state)
{
    Keys k(static_cast<int>(state.range(0)), state.range(1) != 0);
    size_t i = 0;
    for (auto _ : state) {
        float out = 0.0f;
        k.curve->evaluate(k.queries[i++ & 4095], out);
        benchmark::DoNotOptimize(out);
    }
}

void BM_FlatUpperBound(benchmark::State& state)
{
    Keys k(static_cast<int>(state.range(0)), state.range(1) != 0);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(k.flat(k.queries[i++ & 4095]));
}

} // namespace

BENCHMARK(BM_CurveEvaluate)->ArgsProduct({{2, 10, 100, 1000, 10000}, {0, 1}});
BENCHMARK(BM_FlatUpperBound)->ArgsProduct({{2, 10, 100, 1000, 10000}, {0, 1}});
