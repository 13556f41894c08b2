// Software bitmap and canvas benchmarks, each against a reference in the same
// run:
//   pool          a canvas acquired from and given back to the thread's pool
//                 against constructing and destroying a canvas
//   half size     CBinBitmap::createHalfSize of a 512 x 512 RGBA bitmap
//                 against a plain 2 x 2 byte average of the same pixels
//   convert       createNewFormat at the same size (RGBA to BGRA) against
//                 memcpy of the same bytes
// Every benchmark times both sides per iteration and reports the counters
// ours_ns, ref_ns and ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "software/BinBitmap.h"
#include "software/BinCanvas.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class Ours, class Ref>
void compare(benchmark::State& state, Ours ours, Ref ref)
{
    double oursNs = 0.0, refNs = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        ref();
        const auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        refNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ns"] = oursNs / n;
    state.counters["ref_ns"] = refNs / n;
    state.counters["ratio"] = oursNs > 0.0 ? refNs / oursNs : 0.0;
}

qel_refptr<CBinBitmap> pattern(int side)
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(side, side, 3);
    for (int64_t i = 0; i < b->getDataSize(); ++i)
        b->getPixels()[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    return b;
}

void BM_PoolAcquireRelease(benchmark::State& state)
{
    CObjectContainer* pool = getThreadCanvasPool();
    compare(
        state,
        [&] {
            ReferenceQelOB* c = pool->acquire();
            benchmark::ClobberMemory();
            pool->release(c);
        },
        [] {
            qel_refptr<CBinCanvas> c = new CBinCanvas(nullptr);
            benchmark::DoNotOptimize(c.get());
        });
}
BENCHMARK(BM_PoolAcquireRelease);

void BM_HalfSize(benchmark::State& state)
{
    const int side = 512;
    qel_refptr<CBinBitmap> b = pattern(side);
    std::vector<uint8_t> out(static_cast<size_t>(side / 2) * (side / 2) * 4);
    compare(
        state,
        [&] {
            qel_refptr<CBinBitmap> half = b->createHalfSize();
            benchmark::DoNotOptimize(half->getPixels());
        },
        [&] {
            const uint8_t* s = b->getPixels();
            const int half = side / 2;
            for (int y = 0; y < half; ++y)
                for (int x = 0; x < half; ++x)
                    for (int c = 0; c < 4; ++c) {
                        const size_t r0 = (size_t(2 * y) * side + 2 * x) * 4 + c;
                        const size_t r1 = r0 + size_t(side) * 4;
                        out[(size_t(y) * half + x) * 4 + c] =
                            static_cast<uint8_t>((s[r0] + s[r0 + 4] + s[r1] + s[r1 + 4] + 2) / 4);
                    }
            benchmark::DoNotOptimize(out.data());
        });
}
BENCHMARK(BM_HalfSize);

void BM_ConvertSameSize(benchmark::State& state)
{
    const int side = 256;
    qel_refptr<CBinBitmap> b = pattern(side);
    std::vector<uint8_t> copy(static_cast<size_t>(b->getDataSize()));
    compare(
        state,
        [&] {
            CQelBitmap* converted = b->createNewFormat(side, side, 4);
            benchmark::ClobberMemory();
            if (converted)
                converted->decRef();
        },
        [&] {
            std::memcpy(copy.data(), b->getPixels(), copy.size());
            benchmark::DoNotOptimize(copy.data());
        });
}
BENCHMARK(BM_ConvertSameSize);

} // namespace
