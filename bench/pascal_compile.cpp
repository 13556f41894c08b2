// Benchmark: compile time of a generated program per 1,000 lines, ours
// (parse and code generation into a unit) against Free Pascal on the same
// file with assembler output only (fpc -s: no assembling, no linking). The
// fpc case reports the ratio fpc time / our time as the counter "ratio".
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/Compilation.h"
#include "core/Log.h"
#include "text/TextConvert.h"

// Builds one synthetic Pascal program, caches it, and feeds the same text to both benchmarks. The
// first times only the in-process compiler. The second writes the text to a temporary folder,
// spawns fpc on it in each iteration and then runs one in-process compile, so both totals behind
// the ratio cover the same number of runs. The fpc figure is wall time from spawn to exit, process
// start-up included.
extern "C" char** environ;

namespace {

// A program of about the given number of lines over scalar types.
std::string generateProgram(int lines)
{
    std::string text = "{$mode objfpc}{$H+}\nprogram generated;\nvar\n";
    const int variables = 20;
    for (int i = 0; i < variables; ++i)
        text += "  v" + std::to_string(i) + ": integer;\n  d" + std::to_string(i) + ": double;\n";
    text += "  s: string;\nbegin\n";
    // The count starts at 46 and grows by 4 per pass, so for 1000 lines the loop runs 239 times
    // and stops at 1002.
    int written = 2 * variables + 6;
    for (int k = 0; written < lines; ++k) {
        const std::string a = "v" + std::to_string(k % variables);
        // The two indices differ by 6k + 3, which is odd and so never a multiple of 20: a
        // statement always mixes two different variables, such as v0 with v3 for k = 0 and v1 with
        // v10 for k = 1.
        const std::string b = "v" + std::to_string((k * 7 + 3) % variables);
        const std::string d = "d" + std::to_string(k % variables);
        text += "  " + a + " := " + b + " * 3 + (" + a + " div 7) - " + std::to_string(k) + ";\n";
        text += "  if " + a + " > " + b + " then " + d + " := " + d + " + 1.5 / (" + b + " + 1) else " + d +
                " := 0;\n";
        text += "  while " + a + " > 100 do " + a + " := " + a + " div 2;\n";
        text += "  s := 'line' + 'x';\n";
        written += 4;
    }
    text += "  writeln(v0, ' ', d0, ' ', s);\nend.\n";
    return text;
}

const std::string& programText()
{
    static const std::string text = generateProgram(1000);
    return text;
}

double compileOnce()
{
    // The clock covers constructing the compilation and converting the text as well as compiling;
    // the destructor runs after the result is computed and is not in it.
    const auto start = std::chrono::steady_clock::now();
    CPascalCompilation compilation;
    compilation.setSourceText(fromUtf8(programText()));
    if (compilation.compile() != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CompileThousandLines(benchmark::State& state)
{
    qelSetLogSink([](std::string_view) {});
    for (auto _ : state) {
        if (compileOnce() < 0) {
            state.SkipWithError("the generated program did not compile");
            return;
        }
    }
}
BENCHMARK(BM_CompileThousandLines)->Unit(benchmark::kMillisecond);

void BM_FpcAssemblerOnlyThousandLines(benchmark::State& state)
{
    qelSetLogSink([](std::string_view) {});
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/pascal_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string work = folder;
    const std::string file = work + "/generated.pas";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // fpc opens it.
    std::ofstream(file) << programText();
    std::vector<std::string> argv = {"fpc", "-s", "-v0", "-FE" + work, "-FU" + work, file};
    std::vector<char*> args;
    // Iterates by reference because args keeps pointers into these strings; argv must stay alive
    // and unchanged while args is in use.
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    double fpcSeconds = 0, ourSeconds = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawnp(&pid, "fpc", &quiet, nullptr, args.data(), environ) != 0) {
            state.SkipWithError("fpc is not installed");
            // Leaves the loop instead of returning, so the file actions and the folder are still
            // cleaned up below.
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("fpc did not compile the generated program");
            break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        fpcSeconds += seconds;
        state.PauseTiming();
        ourSeconds += compileOnce();
        state.ResumeTiming();
        ++runs;
    }
    if (runs > 0 && ourSeconds > 0)
        state.counters["ratio"] = fpcSeconds / ourSeconds;
    posix_spawn_file_actions_destroy(&quiet);
    // Whatever fpc left there (an object file from its internal assembler,
    // link<pid>.res, ppas.sh) goes with the folder.
    std::error_code ignored;
    // The error_code overload reports a failed removal there instead of throwing.
    std::filesystem::remove_all(work, ignored);
}
BENCHMARK(BM_FpcAssemblerOnlyThousandLines)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace


