// The main function of the benchmark program: Google Benchmark's own, but a
// run in which any benchmark stopped with an error (SkipWithError: a missing
// input, two sides that computed different results) ends with exit status 1
// and a closing line that names the failed benchmarks, so scripts and CTest
// see the failure. So does a filter that matches no benchmark (an area that
// lost its benchmarks, a misspelt area). The heap is set up as the game's
// main sets it up, so that what is measured allocates as in the game.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "support/BenchArea.h"
#include "system/HeapSettings.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace {

// Passes everything to the display reporter chosen by the command line and
// notes the benchmarks that reported an error.
class FailureNotingReporter : public benchmark::BenchmarkReporter {
public:
    // The inner reporter is Google Benchmark's, kept by it for the process.
    explicit FailureNotingReporter(benchmark::BenchmarkReporter* inner) : m_inner(inner) {}

    bool ReportContext(const Context& context) override { return m_inner->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                m_failed.insert(run.benchmark_name() + ": " + run.error_message);
        m_inner->ReportRuns(runs);
    }
    void Finalize() override { m_inner->Finalize(); }

    const std::set<std::string>& failed() const { return m_failed; }

private:
    benchmark::BenchmarkReporter* m_inner;
    std::set<std::string> m_failed;
};

} // namespace

std::string benchGameFolder()
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path beside = fs::weakly_canonical(fs::path(toUtf8(sysGetProgramFolder())) / "../apps/space/ombry", error);
    if (fs::is_directory(beside, error))
        return beside.string();
#ifdef ORB_BENCH_GAME_DIR
    // A copy of the program kept elsewhere (the "before" program of a
    // comparison, say) reads the game folder of the tree it was built in.
    if (fs::is_directory(ORB_BENCH_GAME_DIR, error))
        return ORB_BENCH_GAME_DIR;
#endif
    return beside.string();
}

namespace {

std::optional<std::string>& startedWithRasteriserThreads()
{
    static std::optional<std::string> count;
    return count;
}

} // namespace

const std::optional<std::string>& callersRasteriserThreads()
{
    return startedWithRasteriserThreads();
}

int main(int argc, char** argv)
{
    keepFrameMemory();
    if (const char* count = std::getenv("LP_NUM_THREADS"))
        startedWithRasteriserThreads() = std::string(count);
    // Mesa's llvmpipe rasterises on the calling thread, before any window
    // exists (it takes the count when the window's screen is made), unless
    // the caller chose a count. With rendering threads, the main thread may
    // free a fence that a rendering thread has counted as signalled but not
    // yet unlocked: the unlock then writes into the freed block. The GL
    // passes of post_chain, which finish tens of thousands of frames a
    // benchmark, corrupted the heap that way about once in eight whole runs.
    setenv("LP_NUM_THREADS", "0", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FailureNotingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    const size_t matched = benchmark::RunSpecifiedBenchmarks(&reporter);
    orb_bench_area::leave();
    benchmark::Shutdown();
    if (matched == 0) {
        std::cerr << "no benchmark matches the filter\n";
        return 1;
    }
    if (reporter.failed().empty())
        return 0;
    std::cerr << reporter.failed().size() << " benchmark(s) failed:\n";
    for (const std::string& line : reporter.failed())
        std::cerr << "  " << line << '\n';
    return 1;
}
