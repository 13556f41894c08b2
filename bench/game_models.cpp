// The game's generated model set (tools/modelgen: the placeable objects,
// items, tools, weapons, breakables, monsters, the player's figure and the
// sky's clouds) loaded file by file through CWorld::loadModelFile into fresh
// groups, with the game folder mounted, against one raw read of the same
// bytes through the file system. The reference decodes nothing: a cost
// unit, not a competitor, hence "CostUnit" in its name. Reported per file
// and in bytes per second.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "io/FileSystem.h"
#include "io/FolderMountScope.h"
#include "io/Stream.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "text/TextConvert.h"

namespace {

// The content names of every model file below the game folder's models/
// and material/sky/, sorted.
std::vector<std::string> modelFiles(const std::string& game)
{
    std::vector<std::string> files;
    for (const char* folder : {"models", "material/sky"}) {
        std::error_code error;
        const std::filesystem::path root = std::filesystem::path(game) / folder;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->path().extension() == ".qel3d")
                files.push_back(std::filesystem::relative(it->path(), game).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void BM_GameModels_LoadAll_CostUnitRawRead(benchmark::State& state)
{
    QuietLog quiet;
    testsupport::FolderMountScope game(benchGameFolder());
    const std::vector<std::string> files = modelFiles(benchGameFolder());
    if (!game.mounted() || files.empty()) {
        state.SkipWithError("no generated model files in the game folder");
        return;
    }
    CFileSystem* fs = CFileSystem::getInstance();
    int64_t bytes = 0;
    for (const std::string& f : files)
        bytes += fs->getFileSize(fromUtf8(f));
    std::vector<uint8_t> sink(size_t(std::max<int64_t>(bytes, 1)));
    PairTimer t;
    for (auto _ : state) {
        for (const std::string& f : files) {
            const CQelString name = fromUtf8(f);
            qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
            CWorld world(engine.get(), nullptr);
            auto* group = new CGroup(nullptr, &world);
            group->setGroup(world.getMainGroup());
            t.ours += PairTimer::time([&] { world.loadModelFile(name, group, 14, 0); });
            benchmark::DoNotOptimize(group->getChildCount());
            t.ref += PairTimer::time([&] {
                qel_refptr<CStream> in = fs->openFile(name, 0);
                if (in)
                    in->read(sink.data(), static_cast<int>(fs->getFileSize(name)));
            });
            benchmark::DoNotOptimize(sink.data());
        }
    }
    t.report(state, static_cast<double>(files.size()));
    const double n = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["ms_per_file"] = t.ours / n / static_cast<double>(files.size()) / 1e6;
    state.counters["MB_per_s"] = t.ours > 0 ? static_cast<double>(bytes) * n / (t.ours / 1e9) / 1e6 : 0;
    state.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(bytes) * n));
}
BENCHMARK(BM_GameModels_LoadAll_CostUnitRawRead)->Unit(benchmark::kMillisecond);

} // namespace
