// Included before every benchmark source of the one benchmark program
// (bench/CMakeLists.txt). Each source is an area, named after its file; its
// group file (cmake/UnityGroup.cmake) sets ORB_BENCH_AREA to that name while
// the source is included. Every benchmark the source registers, with
// BENCHMARK(...) or benchmark::RegisterBenchmark(...), is named
// "<area>/<its own name>", so `--benchmark_filter=^<area>/` runs one area
// (what `scripts/bench.sh <area>` and the CTest test bench.<area> do).
// The CTest test bench.areas fails when a benchmark is registered another way
// and so belongs to no area.
//
// Areas run one after the other in one process, and each leaves the process
// as it found it: what an area keeps for all of its benchmarks (a voxel
// world, of which a process holds one at a time; a folder mounted into the
// file system) is an AreaObject, dropped when the area's last benchmark is
// done, before the first one of the next area starts. Every benchmark
// registered here tells orb_bench_area::enter its area before it runs.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace orb_bench_area {

inline std::string areaName(const char* area, const std::string& name)
{
    return std::string(area) + "/" + name;
}

// A benchmark of `area` is about to run: when the benchmarks before it
// belonged to another area, what that area left to be done at its end runs
// first (support/BenchArea.cpp).
void enter(const char* area);
// Runs what the current area left to be done at its end (latest first); the
// program calls it once the last benchmark is done.
void leave();
// `done` runs when the current area's benchmarks are done.
void atAreaEnd(std::function<void()> done);

// A callable for benchmark::RegisterBenchmark: calls `function` with the
// arguments given, after entering `area`.
template <class Function, class... Args>
auto inArea(const char* area, Function function, Args... args)
{
    return [area, function, args...](benchmark::State& state) {
        enter(area);
        function(state, args...);
    };
}

} // namespace orb_bench_area

// One T that the benchmarks of an area share: made on first use, dropped
// when the area's benchmarks are done, or earlier with drop() (two objects
// of an area that may not live at the same time take turns).
template <class T>
class AreaObject {
public:
    static T& get()
    {
        std::unique_ptr<T>& object = slot();
        if (!object) {
            object = std::make_unique<T>();
            orb_bench_area::atAreaEnd([] { slot().reset(); });
        }
        return *object;
    }
    static void drop() { slot().reset(); }

private:
    static std::unique_ptr<T>& slot()
    {
        static std::unique_ptr<T> object;
        return object;
    }
};

#undef BENCHMARK
#define BENCHMARK(...)                                                  \
    BENCHMARK_PRIVATE_DECLARE(_benchmark_) =                            \
        (::benchmark::internal::RegisterBenchmarkInternal(              \
            new ::benchmark::internal::FunctionBenchmark(               \
                ORB_BENCH_AREA "/" #__VA_ARGS__,                        \
                [](::benchmark::State& orbBenchState) {                 \
                    ::orb_bench_area::enter(ORB_BENCH_AREA);            \
                    __VA_ARGS__(orbBenchState);                         \
                })))

// The benchmark library declares it before this point; from here on every
// call names the benchmark inside its area and enters the area before the
// benchmark runs.
#define RegisterBenchmark(name, ...)                                             \
    RegisterBenchmark(::orb_bench_area::areaName(ORB_BENCH_AREA, name).c_str(), \
                      ::orb_bench_area::inArea(ORB_BENCH_AREA, __VA_ARGS__))
