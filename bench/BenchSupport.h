// Shared helpers of the benchmarks: every benchmark times the project's code
// and a reference in the same run and reports both and their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/GroundHeights.h"
#include "core/Log.h"

// Accumulates the time of our code and of the reference; report() publishes
// ours_ns, ref_ns (per iteration) and ratio = ref / ours (above 1: ours is faster).
struct PairTimer {
    using Clock = std::chrono::steady_clock;

    double ours = 0, ref = 0;

    template <class F>
    static double time(F&& f)
    {
        const auto t0 = Clock::now();
        f();
        return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }

    void report(benchmark::State& state, double items)
    {
        const double n = static_cast<double>(state.iterations());
        state.counters["ours_ns"] = ours / n;
        state.counters["ref_ns"] = ref / n;
        state.counters["ratio"] = ours > 0 ? ref / ours : 0;
        state.SetItemsProcessed(static_cast<int64_t>(items * n));
    }
};

// The build tree's game folder (apps/space/ombry), where the tools write the game
// data, as a disk path: the one beside the program's folder, or, for a copy
// of the program outside a build tree, the one of the tree it was built in.
std::string benchGameFolder();

// The LP_NUM_THREADS the program was started with (a player's or CI's
// count), none when it was not set: the program's main sets its own count
// for the benchmarks, and a frame that stands for the game's asks for this
// one (testsupport::playerRasteriserThreads).
const std::optional<std::string>& callersRasteriserThreads();

using testsupport::benchGroundHeight;
using testsupport::benchHash3;

// Silences the log while it lives, so log lines do not distort a measurement.
struct QuietLog {
    QuietLog() { previous = qelSetLogSink([](std::string_view) {}); }
    ~QuietLog() { qelSetLogSink(previous); }
    QelLogSink previous;
};

#if __has_include("gl/GLTestWindow.h")
#include <functional>
#include <string>
#include <vector>

#include "gl/GLCanvasFixture.h"
#include "gl/GLTestWindow.h"

// Opens the shared OpenGL window (kGLTestWidth x kGLTestHeight) once; without
// one the benchmark stops with the reason and the answer is false.
inline bool openBenchGLWindow(benchmark::State& state)
{
    const std::string error = testsupport::openGLTestContext();
    if (error.empty())
        return true;
    state.SkipWithError(("no OpenGL window (is a display running?): " + error).c_str());
    return false;
}

// What a frame draws: the shared window cleared to black, the frame drawn
// and finished, the whole window read back as RGBA into a buffer of its
// size.
std::vector<uint8_t> drawnPicture(const std::function<void()>& frame);

// Whether two pictures of drawnPicture show the same: at most one in a
// hundred of the lit pixels (any channel above 8 in either) differs by more
// than 2 in a channel, and something is lit. `differing` gets the count.
bool samePicture(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t* differing = nullptr);
#endif
