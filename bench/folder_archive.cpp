// Folder archive look-ups, each against plain stat of the same disk path in
// the same run. A folder of 5,000 files is mounted as the only archive of a
// file system, as the user data and program folders are, and names are
// asked for through CFileSystem::fileExists:
//   hit           an existing name, exact case
//   miss          a name that no file has (every miss also searches the
//                 folder's listing without regard to case)
//   case hit      an existing name in other case (found through the listing)
//   nested hit    a name three folders down
// The folder's time is set an hour back before measuring, as for installed
// data: a folder changed within the last seconds is listed on every miss.
// Counters: ours_ns, ref_ns and ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/FileSystem.h"
#include "text/TextConvert.h"

namespace {

constexpr int kFiles = 5000;
constexpr int kNames = 256; // distinct names asked for per benchmark, in turn

std::string fileName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "file_%05d.dat", i);
    return name;
}

void setBack(const std::filesystem::path& p)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    utimensat(AT_FDCWD, p.c_str(), times, 0);
}

// The folder, made once per process and removed at exit.
struct Folder {
    std::filesystem::path root;
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orb_bench_folder_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        for (int i = 0; i < kFiles; ++i)
            std::ofstream(root / fileName(i)) << "x";
        std::filesystem::create_directories(root / "models/trees/oak");
        std::ofstream(root / "models/trees/oak/bark.png") << "x";
        for (const char* p : {"models/trees/oak", "models/trees", "models", ""})
            setBack(root / p);
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Folder& folder() { return AreaObject<Folder>::get(); }

struct Names {
    std::vector<CQelString> asked;     // what the file system is asked
    std::vector<std::string> diskPaths; // what stat is asked
};

template <class MakeName>
Names names(MakeName make)
{
    Names n;
    const std::string root = folder().root.string() + "/";
    for (int i = 0; i < kNames; ++i) {
        auto [asked, disk] = make(i);
        n.asked.push_back(fromUtf8(asked));
        n.diskPaths.push_back(root + disk);
    }
    return n;
}

void run(benchmark::State& state, const Names& n, bool expected)
{
    QuietLog quiet;
    CFileSystem files;
    files.addArchive(fromUtf8(folder().root.string() + "/"), u"filesystem");
    PairTimer t;
    size_t i = 0;
    bool wrong = false;
    for (auto _ : state) {
        const size_t k = i++ % n.asked.size();
        bool ours = false, ref = false;
        t.ours += PairTimer::time([&] { ours = files.fileExists(n.asked[k]); });
        t.ref += PairTimer::time([&] {
            struct stat st {};
            ref = ::stat(n.diskPaths[k].c_str(), &st) == 0;
        });
        wrong = wrong || ours != expected;
        benchmark::DoNotOptimize(ref);
    }
    if (wrong)
        state.SkipWithError("a look-up gave the wrong answer");
    t.report(state, 1);
}

void BM_FolderHit(benchmark::State& state)
{
    static const Names n = names([](int i) {
        std::string name = fileName(i * 19 % kFiles);
        return std::make_pair(name, name);
    });
    run(state, n, true);
}
BENCHMARK(BM_FolderHit);

void BM_FolderMiss(benchmark::State& state)
{
    static const Names n = names([](int i) {
        std::string name = "missing_" + std::to_string(i) + ".dat";
        return std::make_pair(name, name);
    });
    run(state, n, false);
}
BENCHMARK(BM_FolderMiss);

void BM_FolderCaseHit(benchmark::State& state)
{
    static const Names n = names([](int i) {
        std::string name = fileName(i * 19 % kFiles);
        std::string upper = name;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        return std::make_pair(upper, name);
    });
    run(state, n, true);
}
BENCHMARK(BM_FolderCaseHit);

void BM_FolderNestedHit(benchmark::State& state)
{
    static const Names n = names([](int) {
        return std::make_pair(std::string("models/trees/oak/bark.png"), std::string("models/trees/oak/bark.png"));
    });
    run(state, n, true);
}
BENCHMARK(BM_FolderNestedHit);

} // namespace
