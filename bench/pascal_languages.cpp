// The script language against other languages, and the console's costs
// against one frame:
//   Fibonacci, Sieve, Matrix, Strings, Allocation
//       the same algorithm (recursive Fibonacci of 24, a sieve up to
//       100,000 over a dynamic array, a 40 x 40 integer matrix product,
//       building a string of 10,000 characters by concatenation, building
//       and dropping lists of 5,000 objects that each hold a new string)
//       compiled by us and run on VirtualPC, written by hand in Lua 5.4 and
//       run by lua5.4, and compiled by fpc. Our time is the run of the main
//       program on a fresh machine (the algorithm's repetitions for us, 1
//       except for Allocation, whose 20 lists make the machine collect
//       several times: counter collections); Lua and fpc run as processes,
//       once with many repetitions and once with none, and the difference
//       per repetition is their time, so process start-up does not count.
//       Times are CPU times (our thread's, the child process's), so other
//       work on the machine distorts them less. Counters: ours_ns, lua_ns,
//       fpc_ns per repetition, ratio = lua / ours and ratio_fpc = fpc / ours
//       (above 1: ours is faster). All three must print the same result for
//       our repetitions.
//   ConsoleStartup
//       declaring the console's vocabulary, compiling logic/consolelogic.pas
//       and running its main program, as the game does at every start,
//       against Free Pascal compiling the same script (the vocabulary
//       declared in front of it, the natives as empty routines) to an object
//       file: the script's declarations 41 times over less once, divided by
//       40, so process start-up does not count (best of three each).
//       ratio = fpc / ours; frame_share = time / 16.7 ms.
//   ConsoleCommand
//       one short console command ("god": parse, generate, run, two native
//       calls, roll-back) against what a game without a script console
//       writes: the line split into a name and arguments, the name looked up
//       in a table of handlers and the handler run (the same toggle through
//       two calls into a parameter store). ratio = plain / ours;
//       frame_share = time / 16.7 ms.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "ConsoleBindings.h"
#include "compiler/Compilation.h"
#include "heap/BuddyHeap.h"
#include "io/InputOutputHook.h"
#include "script/CommandLineSystem.h"
#include "text/TextConvert.h"
#include "vm/Trace.h"
#include "vm/VirtualPC.h"

extern "C" char** environ;

namespace {

constexpr double FrameNs = 16.7e6;

struct Algorithm {
    const char* name;
    const char* pascal; // read by us and by fpc
    const char* lua;
    int referenceReps;  // repetitions of the Lua and fpc runs
    int ourReps = 1;    // repetitions of our run (and of the result check)
};

const Algorithm Algorithms[] = {
    {"fibonacci",
     "{$mode objfpc}{$H+}\n"
     "program bench;\n"
     "var reps, r, total: integer;\n"
     "function fib(n: integer): integer;\n"
     "begin if n < 2 then fib := n else fib := fib(n - 1) + fib(n - 2) end;\n"
     "begin readln(reps); total := 0; for r := 1 to reps do total := total + fib(24); writeln(total) end.\n",
     "local reps = io.read('n')\n"
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "local total = 0\n"
     "for r = 1, reps do total = total + fib(24) end\n"
     "print(total)\n",
     40},
    {"sieve",
     "{$mode objfpc}{$H+}\n"
     "program bench;\n"
     "type TFlags = array of integer;\n"
     "var flags: TFlags; reps, r, i, j, count, limit: integer;\n"
     "begin readln(reps); limit := 100000; count := 0;\n"
     "  for r := 1 to reps do begin\n"
     "    setlength(flags, limit + 1);\n"
     "    for i := 0 to limit do flags[i] := 1;\n"
     "    i := 2;\n"
     "    while i * i <= limit do begin\n"
     "      if flags[i] = 1 then begin j := i * i; while j <= limit do begin flags[j] := 0; j := j + i end end;\n"
     "      i := i + 1 end;\n"
     "    count := 0; for i := 2 to limit do if flags[i] = 1 then count := count + 1\n"
     "  end;\n"
     "  writeln(count) end.\n",
     "local reps = io.read('n')\n"
     "local limit, count = 100000, 0\n"
     "for r = 1, reps do\n"
     "  local flags = {}\n"
     "  for i = 0, limit do flags[i] = 1 end\n"
     "  local i = 2\n"
     "  while i * i <= limit do\n"
     "    if flags[i] == 1 then local j = i * i; while j <= limit do flags[j] = 0; j = j + i end end\n"
     "    i = i + 1\n"
     "  end\n"
     "  count = 0; for k = 2, limit do if flags[k] == 1 then count = count + 1 end end\n"
     "end\n"
     "print(count)\n",
     40},
    {"matrix",
     "{$mode objfpc}{$H+}\n"
     "program bench;\n"
     "type TMatrix = array[0..39, 0..39] of integer;\n"
     "var a, b, c: TMatrix; i, j, k, r, reps, s, sum: integer;\n"
     "begin readln(reps);\n"
     "  for i := 0 to 39 do for j := 0 to 39 do begin a[i, j] := i + j; b[i, j] := i - j; c[i, j] := 0 end;\n"
     "  for r := 1 to reps do\n"
     "    for i := 0 to 39 do for j := 0 to 39 do begin\n"
     "      s := 0; for k := 0 to 39 do s := s + a[i, k] * b[k, j]; c[i, j] := s end;\n"
     "  sum := 0; for i := 0 to 39 do for j := 0 to 39 do sum := sum + c[i, j];\n"
     "  writeln(sum) end.\n",
     "local reps = io.read('n')\n"
     "local a, b, c = {}, {}, {}\n"
     "for i = 0, 39 do a[i], b[i], c[i] = {}, {}, {}\n"
     "  for j = 0, 39 do a[i][j] = i + j; b[i][j] = i - j; c[i][j] = 0 end end\n"
     "for r = 1, reps do\n"
     "  for i = 0, 39 do for j = 0, 39 do\n"
     "    local s = 0; for k = 0, 39 do s = s + a[i][k] * b[k][j] end; c[i][j] = s end end\n"
     "end\n"
     "local sum = 0\n"
     "for i = 0, 39 do for j = 0, 39 do sum = sum + c[i][j] end end\n"
     "print(sum)\n",
     200},
    {"strings",
     "{$mode objfpc}{$H+}\n"
     "program bench;\n"
     "var s, t: string; reps, r, i, same: integer;\n"
     "begin readln(reps); same := 0;\n"
     "  for r := 1 to reps do begin\n"
     "    s := ''; for i := 1 to 5000 do s := s + 'ab';\n"
     "    t := ''; for i := 1 to 2500 do t := t + 'abab';\n"
     "    if s = t then same := same + 1 end;\n"
     "  writeln(same) end.\n",
     "local reps = io.read('n')\n"
     "local same = 0\n"
     "for r = 1, reps do\n"
     "  local s = ''; for i = 1, 5000 do s = s .. 'ab' end\n"
     "  local t = ''; for i = 1, 2500 do t = t .. 'abab' end\n"
     "  if s == t then same = same + 1 end\n"
     "end\n"
     "print(same)\n",
     100},
    {"allocation",
     "{$mode objfpc}{$H+}\n"
     "program bench;\n"
     "type\n"
     "  TNode = class\n"
     "    value: integer;\n"
     "    name: string;\n"
     "    next: TNode;\n"
     "    constructor Create(v: integer; after: TNode);\n"
     "  end;\n"
     "var reps, r, i, total: integer; head, n: TNode;\n"
     "constructor TNode.Create(v: integer; after: TNode);\n"
     "begin\n"
     "  value := v; next := after;\n"
     "  if v mod 2 = 0 then name := 'even node of a list' + ' that the benchmark builds'\n"
     "  else name := 'odd node of a list' + ' that the benchmark builds'\n"
     "end;\n"
     "begin readln(reps); total := 0;\n"
     "  for r := 1 to reps do begin\n"
     "    head := nil;\n"
     "    for i := 1 to 5000 do head := TNode.Create(i, head);\n"
     "    n := head;\n"
     "    while n <> nil do begin\n"
     "      if n.name = 'even node of a list that the benchmark builds' then total := (total + n.value) mod 500003\n"
     "      else total := total + 1;\n"
     "      n := n.next end\n"
     "  end;\n"
     "  writeln(total) end.\n",
     // Strings longer than 40 bytes, which Lua does not intern: every node
     // gets a new one, as on our heap.
     "local reps = io.read('n')\n"
     "local total = 0\n"
     "for r = 1, reps do\n"
     "  local head = nil\n"
     "  for i = 1, 5000 do\n"
     "    local name\n"
     "    if i % 2 == 0 then name = 'even node of a list' .. ' that the benchmark builds'\n"
     "    else name = 'odd node of a list' .. ' that the benchmark builds' end\n"
     "    head = {value = i, name = name, next = head}\n"
     "  end\n"
     "  local n = head\n"
     "  while n do\n"
     "    if n.name == 'even node of a list that the benchmark builds' then total = (total + n.value) % 500003\n"
     "    else total = total + 1 end\n"
     "    n = n.next\n"
     "  end\n"
     "end\n"
     "print(total)\n",
     100, 20},
};

// Answers reads with the repetitions and keeps what is written.
class BenchHook : public InputOutputHook {
public:
    explicit BenchHook(int reps) : m_reps(reps) {}
    CQelString readLine() override { return fromUtf8(std::to_string(m_reps)); }
    void writeString(const CQelString& text) override { output += toUtf8(text); }
    std::string output;

private:
    int m_reps;
};

// The CPU time of the calling thread in nanoseconds.
double threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    return s;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs argv with stdin and stdout from and to the files; the wall time in
// nanoseconds (the child's CPU time, user and system, when cpu is set), or
// -1 when it could not run or failed.
double timedRun(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
                bool cpu = false)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const auto ns = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e9 + t.tv_usec * 1e3; };
    const double used = cpu ? ns(usage.ru_utime) + ns(usage.ru_stime) : wall;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? used : -1;
}

struct Reference {
    double ns = -1;     // per repetition
    std::string output; // of one repetition
};

// The CPU time per repetition of a program (best of three), and its output
// for checkReps repetitions.
Reference measure(const std::vector<std::string>& command, const std::string& work, int reps, int checkReps)
{
    Reference r;
    const std::string one = work + "/one.in", many = work + "/many.in", none = work + "/none.in";
    std::ofstream(one) << checkReps << "\n";
    std::ofstream(many) << reps << "\n";
    std::ofstream(none) << "0\n";
    const std::string out = work + "/out.txt";
    if (timedRun(command, one, out) < 0)
        return r;
    r.output = trimmed(readFile(out));
    double best = -1;
    for (int k = 0; k < 3; ++k) {
        const double full = timedRun(command, many, "", true);
        const double empty = timedRun(command, none, "", true);
        if (full < 0 || empty < 0)
            return r;
        const double per = std::max(0.0, full - empty) / reps;
        if (best < 0 || per < best)
            best = per;
    }
    r.ns = best;
    return r;
}

struct References {
    Reference lua, fpc;
};

// Lua and fpc measured once per algorithm and process.
const References& referencesFor(const Algorithm& algorithm)
{
    static std::map<std::string, References> cache;
    auto it = cache.find(algorithm.name);
    if (it != cache.end())
        return it->second;
    References refs;
    char folder[] = "/tmp/pascal_languages_XXXXXX";
    if (mkdtemp(folder)) {
        const std::string work = folder;
        const std::string luaFile = work + "/bench.lua", pasFile = work + "/bench.pas", binary = work + "/bench";
        std::ofstream(luaFile) << algorithm.lua;
        std::ofstream(pasFile) << algorithm.pascal;
        refs.lua = measure({"lua5.4", luaFile}, work, algorithm.referenceReps, algorithm.ourReps);
        if (timedRun({"fpc", "-v0", "-O2", "-FE" + work, "-FU" + work, "-o" + binary, pasFile}, "", "") >= 0)
            refs.fpc = measure({binary}, work, algorithm.referenceReps, algorithm.ourReps);
        std::error_code ignored;
        std::filesystem::remove_all(work, ignored);
    }
    return cache.emplace(algorithm.name, refs).first->second;
}

void BM_Language(benchmark::State& state)
{
    QuietLog quiet;
    setPascalTrace(false);
    const Algorithm& algorithm = Algorithms[state.range(0)];
    state.SetLabel(algorithm.name);
    CPascalCompilation compilation;
    compilation.setSourceText(fromUtf8(algorithm.pascal));
    if (compilation.compile() != 0) {
        state.SkipWithError("the program did not compile");
        return;
    }
    const References& refs = referencesFor(algorithm);
    double ours = 0;
    std::string output;
    int64_t collections = 0;
    for (auto _ : state) {
        qel_refptr<BenchHook> hook(new BenchHook(algorithm.ourReps));
        VirtualPC* machine = compilation.makeMachine(hook.get());
        const double start = threadCpuNs();
        const bool finished = compilation.run();
        const double ns = threadCpuNs() - start;
        if (!finished) {
            state.SkipWithError("the program stopped with an error");
            return;
        }
        state.SetIterationTime(ns / 1e9);
        ours += ns;
        output = trimmed(hook->output);
        collections = machine->getHeap()->getSweepCount();
    }
    if ((!refs.lua.output.empty() && refs.lua.output != output) ||
        (!refs.fpc.output.empty() && refs.fpc.output != output)) {
        state.SkipWithError(("results differ: ours " + output + ", lua " + refs.lua.output + ", fpc " +
                             refs.fpc.output).c_str());
        return;
    }
    const double perRun = ours / static_cast<double>(state.iterations()) / algorithm.ourReps;
    state.counters["collections"] = static_cast<double>(collections);
    state.counters["ours_ns"] = perRun;
    state.counters["lua_ns"] = refs.lua.ns;
    state.counters["fpc_ns"] = refs.fpc.ns;
    state.counters["ratio"] = refs.lua.ns > 0 && perRun > 0 ? refs.lua.ns / perRun : 0;
    state.counters["ratio_fpc"] = refs.fpc.ns > 0 && perRun > 0 ? refs.fpc.ns / perRun : 0;
}
BENCHMARK(BM_Language)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond);

// data/logic/consolelogic.pas of the source tree. The build folder may lie
// anywhere, so the places tried are: $ORB_SOURCE_DIR; the working folder and
// the program's folder and their parents; the folder of this source file as
// the compiler named it (absolute, or relative to the folder the compiler
// ran in, which is the build folder or one of the program folder's parents).
std::string consoleScript()
{
    namespace fs = std::filesystem;
    const fs::path relative = "data/logic/consolelogic.pas";
    std::vector<fs::path> bases;
    if (const char* root = std::getenv("ORB_SOURCE_DIR"))
        bases.emplace_back(root);
    std::vector<fs::path> starts = {fs::current_path()};
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0)
        starts.push_back(fs::path(std::string(exe, static_cast<size_t>(n))).parent_path());
    const fs::path sourceTree = fs::path(__FILE__).parent_path().parent_path();
    if (sourceTree.is_absolute())
        bases.push_back(sourceTree);
    for (const fs::path& start : starts)
        for (fs::path folder = start;; folder = folder.parent_path()) {
            bases.push_back(folder);
            if (sourceTree.is_relative())
                bases.push_back(folder / sourceTree);
            if (folder == folder.parent_path())
                break;
        }
    for (const fs::path& base : bases) {
        const fs::path candidate = base / relative;
        if (access(candidate.c_str(), R_OK) == 0)
            return readFile(candidate.string());
    }
    return std::string();
}

bool haveConsoleScript(benchmark::State& state, const std::string& text)
{
    if (!text.empty())
        return true;
    state.SkipWithError("data/logic/consolelogic.pas not found: set ORB_SOURCE_DIR to the source tree");
    return false;
}

// The console script as a program Free Pascal compiles: the vocabulary the
// game declares (constants, TVector, the natives as empty routines), then
// the script's declarations `copies` times, each copy's routines and
// variables renamed with the suffix _<copy>, then the script's main block.
std::string consoleScriptForFpc(const std::string& script, int copies)
{
    static const char* const headings[] = {
        "procedure executeConsoleCommand(param: integer; str: string; value: TVector; amount: integer);",
        "procedure console_setBoolParameter(param: integer; value: boolean);",
        "function console_getBoolParameter(param: integer): boolean;",
        "procedure console_setIntParameter(param: integer; value: integer);",
        "function console_getIntParameter(param: integer): integer;",
        "procedure console_setFloatParameter(param: integer; value: single);",
        "function console_getFloatParameter(param: integer): single;",
        "procedure console_setStringParameter(param: integer; value: string);",
        "function console_getStringParameter(param: integer): string;",
        "procedure console_setVectorParameter(param: integer; value: TVector);",
        "procedure console_getVectorParameter(param: integer; var value: TVector);",
    };
    const std::string head = "program consolelogic;";
    const size_t at = script.find(head);
    const size_t main = script.rfind("\nbegin\n");
    if (at == std::string::npos || main == std::string::npos || main < at)
        return std::string();
    const std::string declarations = script.substr(at + head.size(), main - at - head.size());
    // The names the script declares: its routines and its global variables.
    std::set<std::string> names = {"lastMap", "commandCount"};
    std::istringstream lines(declarations);
    for (std::string line; std::getline(lines, line);)
        for (const char* word : {"procedure ", "function "})
            if (line.rfind(word, 0) == 0) {
                const size_t from = std::strlen(word);
                const size_t to = line.find_first_of("(;:", from);
                names.insert(line.substr(from, to - from));
            }
    auto renamed = [&](const std::string& text, const std::string& suffix) {
        std::string out;
        for (size_t i = 0; i < text.size();) {
            if (std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_') {
                size_t j = i;
                while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
                    ++j;
                const std::string word = text.substr(i, j - i);
                out += names.count(word) ? word + suffix : word;
                i = j;
            } else {
                out += text[i++];
            }
        }
        return out;
    };
    std::string program = "{$mode objfpc}{$H+}\n";
    program += head;
    program += "\nconst\n";
    for (const char* c : consoleConstantDeclarations())
        program += std::string("  ") + c + "\n";
    program += "type\n  TVector = record x: single; y: single; z: single; end;\n";
    for (const char* h : headings)
        program += std::string(h) + "\nbegin\nend;\n";
    for (int k = 0; k < copies; ++k) {
        std::string suffix = "_";
        suffix += std::to_string(k);
        program += renamed(declarations, suffix);
    }
    program += renamed(script.substr(main), "_0");
    return program;
}

// Free Pascal's time for one copy of the console script: its run on 41
// copies less its run on one, divided by 40 (best of three runs each), in
// nanoseconds, so process start-up does not count; -1 when fpc failed.
double fpcConsoleCompileNs(const std::string& script)
{
    constexpr int kCopies = 41;
    const std::string one = consoleScriptForFpc(script, 1), many = consoleScriptForFpc(script, kCopies);
    char folder[] = "/tmp/pascal_console_XXXXXX";
    if (one.empty() || !mkdtemp(folder))
        return -1;
    const std::string work = folder;
    std::ofstream(work + "/one.pas") << one;
    std::ofstream(work + "/many.pas") << many;
    auto best = [&](const std::string& file) {
        double b = -1;
        for (int k = 0; k < 3; ++k) {
            const double ns = timedRun({"fpc", "-s", "-v0", "-FE" + work, "-FU" + work, work + "/" + file}, "", "");
            if (ns < 0)
                return -1.0;
            if (b < 0 || ns < b)
                b = ns;
        }
        return b;
    };
    const double full = best("many.pas"), single = best("one.pas");
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return full < 0 || single < 0 ? -1 : std::max(0.0, full - single) / (kCopies - 1);
}

void BM_ConsoleStartup(benchmark::State& state)
{
    QuietLog quiet;
    setPascalTrace(false);
    const std::string script = consoleScript();
    if (!haveConsoleScript(state, script))
        return;
    const double fpcNs = fpcConsoleCompileNs(script);
    if (fpcNs < 0) {
        state.SkipWithError("fpc did not compile the console script");
        return;
    }
    const CQelString text = fromUtf8(script);
    double total = 0;
    for (auto _ : state) {
        const double ns = PairTimer::time([&] {
            qel_refptr<CCommandLineSystem> system = CCommandLineSystem::fromText(text);
            if (registerConsoleBindings(system->getUnit(), system->getForeignTable()) != 0 ||
                system->compileScript() != 0)
                state.SkipWithError("the console script did not compile");
        });
        state.SetIterationTime(ns / 1e9);
        total += ns;
    }
    const double per = total / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_ns"] = per;
    state.counters["fpc_ns"] = fpcNs;
    state.counters["ratio"] = per > 0 ? fpcNs / per : 0;
    state.counters["frame_share"] = per / FrameNs;
}
BENCHMARK(BM_ConsoleStartup)->UseManualTime()->Unit(benchmark::kMillisecond);

// The console without a script: a table from command name to handler; the
// handlers call into a parameter store as the script's natives do.
class PlainConsole {
public:
    PlainConsole()
    {
        auto toggle = [this](int param) {
            return [this, param](const std::vector<std::string>&) {
                setBool(param, !getBool(param));
                ++commandCount;
            };
        };
        m_commands["god"] = toggle(1);
        m_commands["notarget"] = toggle(2);
        m_commands["fly"] = toggle(6);
        m_commands["debugmode"] = toggle(10030);
        m_commands["buildmode"] = toggle(20);
        m_commands["kill"] = [this](const std::vector<std::string>&) { m_ints[9] = 1; };
        m_commands["suicide"] = [this](const std::vector<std::string>&) { m_ints[17] = 1; };
        m_commands["quit"] = [this](const std::vector<std::string>&) { m_ints[19] = 1; };
        m_commands["gravity"] = [this](const std::vector<std::string>& a) {
            if (!a.empty())
                m_floats[13] = std::strtof(a[0].c_str(), nullptr);
        };
        m_commands["loadmap"] = [this](const std::vector<std::string>& a) {
            if (!a.empty())
                m_strings[11] = a[0];
        };
    }

    // "name" or "name(a, b, ...)"; false for an unknown name.
    bool execute(const std::string& line)
    {
        const size_t open = line.find('(');
        std::string name = line.substr(0, open);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        std::vector<std::string> args;
        if (open != std::string::npos) {
            std::string arg;
            for (size_t i = open + 1; i < line.size(); ++i) {
                const char c = line[i];
                if (c == ',' || c == ')') {
                    args.push_back(arg);
                    arg.clear();
                } else if (c != ' ' && c != '\'') {
                    arg += c;
                }
            }
        }
        auto it = m_commands.find(name);
        if (it == m_commands.end())
            return false;
        it->second(args);
        return true;
    }

    int commandCount = 0;

private:
    bool getBool(int param) { return m_bools[param]; }
    void setBool(int param, bool value) { m_bools[param] = value; }

    std::unordered_map<std::string, std::function<void(const std::vector<std::string>&)>> m_commands;
    std::unordered_map<int, bool> m_bools;
    std::unordered_map<int, int> m_ints;
    std::unordered_map<int, float> m_floats;
    std::unordered_map<int, std::string> m_strings;
};

void BM_ConsoleCommand(benchmark::State& state)
{
    QuietLog quiet;
    setPascalTrace(false);
    const std::string script = consoleScript();
    if (!haveConsoleScript(state, script))
        return;
    qel_refptr<CCommandLineSystem> system = CCommandLineSystem::fromText(fromUtf8(script));
    if (registerConsoleBindings(system->getUnit(), system->getForeignTable()) != 0 || system->compileScript() != 0) {
        state.SkipWithError("the console script did not compile");
        return;
    }
    PlainConsole plain;
    double total = 0, plainTotal = 0;
    for (auto _ : state) {
        plainTotal += PairTimer::time([&] {
            if (!plain.execute("god"))
                state.SkipWithError("the plain console did not know the command");
        });
        CQelString message;
        const double ns = PairTimer::time([&] { message = system->execute(CQelString(u"god")); });
        state.SetIterationTime(ns / 1e9);
        total += ns;
        if (!message.isEmpty()) {
            state.SkipWithError("the command failed");
            return;
        }
    }
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    const double per = total / n;
    state.counters["ours_ns"] = per;
    state.counters["ref_ns"] = plainTotal / n;
    state.counters["ratio"] = per > 0 ? plainTotal / n / per : 0;
    state.counters["frame_share"] = per / FrameNs;
    benchmark::DoNotOptimize(plain.commandCount);
}
BENCHMARK(BM_ConsoleCommand)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
