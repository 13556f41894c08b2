// The copy of a pregenerated world into the user map folder (the seed
// form's Start): the world document read and written again with the new
// name, then every terrain file copied, against copy_file_range of the same
// files into an empty folder. A world of 48 segment files of 256 KiB and
// two small files; both sides start from a removed target. Reported are
// ours_ns, ref_ns, ratio = ref / ours, and pages_per_s: the loading pages
// the copy's progress would present per second (at most one per 0.2 s).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "menu/SeedWorlds.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/world/WorldInfo.h"

namespace {

namespace fs = std::filesystem;

struct SourceWorld {
    testsupport::TempFolder folder;
    fs::path document, terrain;
    std::vector<std::string> names;

    SourceWorld()
    {
        document = fs::path(folder.path()) / "pre.ozemap";
        terrain = fs::path(folder.path()) / "pre.ozemap_ozeterrain";
        fs::create_directories(terrain);
        SWorldSettings settings;
        writeWorldInfoDocument(fromUtf8(document.string()), settings);
        std::string block(256 * 1024, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 2654435761u) >> 13);
        for (int i = 0; i < 48; ++i)
            names.push_back(std::to_string(i / 8) + "_" + std::to_string(i % 8) + ".ozeterr");
        names.push_back("far.info");
        names.push_back("map.jpg");
        for (const std::string& name : names)
            std::ofstream(terrain / name, std::ios::binary) << (name.ends_with(".ozeterr") ? block : std::string(512, 'x'));
    }
};

bool copyRange(const fs::path& from, const fs::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
    }
    ::close(in);
    ::close(out);
    return ok;
}

void BM_WorldCopy(benchmark::State& state)
{
    QuietLog quiet;
    SourceWorld source;
    const fs::path target = fs::path(source.folder.path()) / "maps";
    fs::create_directories(target);
    PairTimer timer;
    double pages = 0, seconds = 0;
    for (auto _ : state) {
        fs::remove_all(target / "New.ozemap_ozeterrain");
        fs::remove(target / "New.ozemap");
        SWorldCopy copy;
        copy.sourceDocument = fromUtf8(source.document.string());
        copy.targetDocument = fromUtf8((target / "New.ozemap").string());
        copy.worldName = CQelString(u"New");
        auto last = std::chrono::steady_clock::now();
        copy.progress = [&](const CQelString&, int, int) {
            const auto now = std::chrono::steady_clock::now();
            if (std::chrono::duration<double>(now - last).count() > 0.2) {
                ++pages;
                last = now;
            }
        };
        const double ours = PairTimer::time([&] {
            if (!copySeedWorld(copy).isEmpty())
                state.SkipWithError("the world copy failed");
        });
        timer.ours += ours;
        seconds += ours / 1e9;

        const fs::path reference = target / "Ref.ozemap_ozeterrain";
        fs::remove_all(reference);
        timer.ref += PairTimer::time([&] {
            fs::create_directories(reference);
            copyRange(source.document, target / "Ref.ozemap");
            for (const std::string& name : source.names)
                if (!copyRange(source.terrain / name, reference / name))
                    state.SkipWithError("copy_file_range failed");
        });
    }
    timer.report(state, static_cast<double>(source.names.size()));
    state.counters["pages_per_s"] = seconds > 0 ? pages / seconds : 0;
}
BENCHMARK(BM_WorldCopy)->Unit(benchmark::kMillisecond);

} // namespace
