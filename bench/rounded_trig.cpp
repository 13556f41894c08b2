// The project's correctly rounded cosine and sine against the C library's
// single-precision ones (the strongest plain reference: a float polynomial
// that is not correctly rounded), in the same run:
//   blend    cos over the arguments of the generators' blend weights and
//            warps (pi times 0 .. 1, and pi times -1/2 .. 1/2)
//   waves    cos over the cave waves' arguments (2 pi times -1 .. 2)
//   sin      sin over 0 .. 2 pi, as the rock rings ask for it
// Each pass sums 16384 values; ours must differ from the reference by at
// most one unit in the last place (the reference is not always the
// nearest float), or the benchmark stops. Timings report ours_ns, ref_ns
// and ratio = ref / ours (below 1: ours is slower).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <vector>

#include "math/RoundedTrig.h"

namespace {

std::vector<float> arguments(float from, float to)
{
    std::vector<float> xs(16384);
    for (size_t i = 0; i < xs.size(); ++i)
        xs[i] = from + (to - from) * (float(i) + 0.37f) / float(xs.size());
    return xs;
}

template <class Ours, class Ref>
void run(benchmark::State& state, const std::vector<float>& xs, Ours ours, Ref ref)
{
    for (const float x : xs) {
        const float a = ours(x), b = ref(x);
        if (a != b && std::nextafter(a, b) != b) {
            state.SkipWithError("more than one unit in the last place from the C library");
            return;
        }
    }
    PairTimer timer;
    float sumOurs = 0.0f, sumRef = 0.0f;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (const float x : xs)
                sumOurs += ours(x);
            benchmark::DoNotOptimize(sumOurs);
        });
        timer.ref += PairTimer::time([&] {
            for (const float x : xs)
                sumRef += ref(x);
            benchmark::DoNotOptimize(sumRef);
        });
    }
    timer.report(state, double(xs.size()));
}

float plainCos(float x) { return std::cos(x); }
float plainSin(float x) { return std::sin(x); }

void BM_RoundedTrigBlend(benchmark::State& state)
{
    std::vector<float> xs = arguments(0.0f, 3.1415927f);
    const std::vector<float> warps = arguments(-1.5707964f, 1.5707964f);
    xs.insert(xs.end(), warps.begin(), warps.end());
    run(state, xs, roundedCos, plainCos);
}
BENCHMARK(BM_RoundedTrigBlend)->Unit(benchmark::kMicrosecond);

void BM_RoundedTrigWaves(benchmark::State& state)
{
    run(state, arguments(-6.2831855f, 12.566371f), roundedCos, plainCos);
}
BENCHMARK(BM_RoundedTrigWaves)->Unit(benchmark::kMicrosecond);

void BM_RoundedTrigSin(benchmark::State& state)
{
    run(state, arguments(0.0f, 6.2831855f), roundedSin, plainSin);
}
BENCHMARK(BM_RoundedTrigSin)->Unit(benchmark::kMicrosecond);

} // namespace
