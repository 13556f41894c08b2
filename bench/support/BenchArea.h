// Included before every benchmark source of the one benchmark program
// (bench/CMakeLists.txt). Each source is an area, named after its file; its
// group file (cmake/UnityGroup.cmake) sets ORB_BENCH_AREA to that name while
// the source is included. Every benchmark the source registers, with
// BENCHMARK(...) or benchmark::RegisterBenchmark(...), is named
// "<area>/<its own name>", so `--benchmark_filter=^<area>/` runs one area
// (what `scripts/bench.sh <area>` and the CTest test bench.<area> do).
// The CTest test bench.areas fails when a benchmark is registered another way
// and so belongs to no area.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace orb_bench_area {

inline std::string areaName(const char* area, const std::string& name)
{
    return std::string(area) + "/" + name;
}

} // namespace orb_bench_area

#undef BENCHMARK
#define BENCHMARK(...)                                                  \
    BENCHMARK_PRIVATE_DECLARE(_benchmark_) =                            \
        (::benchmark::internal::RegisterBenchmarkInternal(              \
            new ::benchmark::internal::FunctionBenchmark(               \
                ORB_BENCH_AREA "/" #__VA_ARGS__, &__VA_ARGS__)))

// The benchmark library declares it before this point; from here on every
// call names the benchmark inside its area.
#define RegisterBenchmark(name, ...) \
    RegisterBenchmark(::orb_bench_area::areaName(ORB_BENCH_AREA, name).c_str(), __VA_ARGS__)
