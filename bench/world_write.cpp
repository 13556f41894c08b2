// Writing a world chunk file of about 10 MB (the material table holds the
// bulk) with CWorld::write, whose model and material chunks each take a
// counting pass and a writing pass, against one fwrite of the same bytes.
// Both write a file in the same folder. ratio = fwrite / ours.
// The fwrite encodes nothing: a cost unit, not a competitor, hence
// "CostUnit" in the name.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "scenegraph/World.h"
#include "text/TextConvert.h"

namespace {

constexpr int64_t kTargetBytes = 10 << 20;

std::string scratchFile()
{
    const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder + "/orb_bench_world_" + std::to_string(getpid()) + ".qel3dmap";
}

void BM_WorldWriteTwoPasses_CostUnitFwrite(benchmark::State& state)
{
    QuietLog quiet;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(engine.get(), nullptr);
    // Materials with a long second text until the file reaches the target.
    CQelString text;
    text.setBlanks(2000);
    int64_t total = 0;
    while (total < kTargetBytes) {
        CMaterial* m = engine->createMaterial();
        m->setName(CQelString(u"material"));
        m->secondText = text;
        CMemoryStream one;
        m->write(&one, 0, 18);
        total += one.getSize();
    }
    CMemoryStream image;
    world.write(&image, 0, 18);
    const std::string path = scratchFile();
    const CQelString widePath = fromUtf8(path);

    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            CFileStream out(widePath, true, true);
            world.write(&out, 0, 18);
        });
        timer.ref += PairTimer::time([&] {
            FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(image.getData(), 1, static_cast<size_t>(image.getSize()), f);
            std::fclose(f);
        });
    }
    std::filesystem::remove(path);
    state.counters["bytes"] = static_cast<double>(image.getSize());
    timer.report(state, 1);
}

} // namespace

BENCHMARK(BM_WorldWriteTwoPasses_CostUnitFwrite)->Unit(benchmark::kMillisecond);
