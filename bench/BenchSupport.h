// Shared helpers of the benchmarks: every benchmark times the project's code
// and a reference in the same run and reports both and their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string_view>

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

// Silences the log while it lives, so log lines do not distort a measurement.
struct QuietLog {
    QuietLog() { previous = qelSetLogSink([](std::string_view) {}); }
    ~QuietLog() { qelSetLogSink(previous); }
    QelLogSink previous;
};

// A well-mixed hash of a cell, for scenes that must be the same every run.
inline uint32_t benchHash3(int x, int y, int z)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(z) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// The ground height of the voxel benchmarks' landscape at column (x, z), x
// and z not negative: smooth hills between 100 and 200 from two coarse
// lattices.
inline int benchGroundHeight(int x, int z)
{
    auto lattice = [](int x, int z, int cell) {
        const int cx = x / cell, cz = z / cell;
        const float fx = float(x % cell) / float(cell), fz = float(z % cell) / float(cell);
        auto h = [&](int i, int k) { return float(benchHash3(cx + i, 0, cz + k) % 1000) / 1000.0f; };
        const float a = h(0, 0) + (h(1, 0) - h(0, 0)) * fx;
        const float b = h(0, 1) + (h(1, 1) - h(0, 1)) * fx;
        return a + (b - a) * fz;
    };
    return 100 + int(70.0f * lattice(x, z, 64) + 30.0f * lattice(x, z, 16));
}

#if __has_include("gl/GLTestWindow.h")
#include <string>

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
#endif
