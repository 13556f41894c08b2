// Simple canvas benchmark against a reference in the same run:
//   tile to 5-6-5   CSimpleCanvas::drawCanvas of a 256 x 256 32-bit tile into
//                   a 16-bit R5G6B5 surface (kind 1), as a tile is copied into
//                   locked texture memory, against a direct conversion loop
//                   over the same memory
// Both sides are timed per iteration; the counters are ours_ns, ref_ns and
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "simple/SimpleCanvas.h"

namespace {

void BM_SimpleCanvasTileTo565(benchmark::State& state)
{
    const int side = 256;
    std::vector<uint8_t> tile(static_cast<size_t>(side) * side * 4);
    for (size_t i = 0; i < tile.size(); ++i)
        tile[i] = static_cast<uint8_t>(i * 37 + (i >> 10));
    std::vector<uint16_t> ours(static_cast<size_t>(side) * side), ref(ours.size());

    CSimpleBinCanvas source(tile.data(), side, side, side * 4, 32);
    CSimpleBinCanvas target(ours.data(), side, side, side * 2, 16);
    target.setFormat(23);

    auto drawOurs = [&] { target.drawCanvas(&source, 0, 0, side, side); };
    auto drawRef = [&] {
        for (int y = 0; y < side; ++y) {
            const uint8_t* s = tile.data() + static_cast<size_t>(y) * side * 4;
            uint16_t* d = ref.data() + static_cast<size_t>(y) * side;
            for (int x = 0; x < side; ++x, s += 4)
                d[x] = static_cast<uint16_t>((s[0] >> 3) << 11 | (s[1] >> 2) << 5 | s[2] >> 3);
        }
    };
    drawOurs();
    drawRef();
    if (std::memcmp(ours.data(), ref.data(), ours.size() * 2) != 0) {
        state.SkipWithError("drawCanvas and the direct conversion differ");
        return;
    }

    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            drawOurs();
            benchmark::ClobberMemory();
        });
        timer.ref += PairTimer::time([&] {
            drawRef();
            benchmark::ClobberMemory();
        });
    }
    timer.report(state, static_cast<double>(side) * side);
}
BENCHMARK(BM_SimpleCanvasTileTo565);

} // namespace
