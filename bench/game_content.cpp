// Voxel content benchmark: Server::loadVoxelContent (the whole content
// definition: block types with their item classes, materials, plant phases,
// the population table, the 90 placeable objects with their recipes, the
// shapes) on a fresh game server with its classes over a recording net
// system and a world controller of tables only (no GL: the recording net
// system draws nothing), against a reference that makes as many objects of
// the same number of modules, each with a map of its modules by name, and
// files every object in a map by name, with the standard library.
// Reported: ratio = ref / ours, and the classes and modules the content
// defined (machine-independent figures). The run checks that the
// catalogue and the shapes are there.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityClass.h"
#include "entity/GameClassFactory.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"

namespace {

using namespace QelGame;

struct ContentRun {
    ContentRun()
    {
        const int32_t cell[2] = {128, 128};
        controller = new COstrelController(nullptr, nullptr, nullptr, cell);
        holder.net->voxels = controller.get();
        GameClassFactory::install();
        server = std::make_unique<Server>(holder.net.get(), nullptr, Server::Content::classes);
        server->setItemSlotIndices(0, 1);
        server->loadMaterialIDs(CQelString());
        classesBefore = server->getTrackedClassCount();
    }
    ~ContentRun()
    {
        server.reset();
        holder.net->voxels = nullptr;
    }
    // The classes the content added and their modules.
    void count(long& classes, long& modules) const
    {
        classes = 0;
        modules = 0;
        for (int i = classesBefore; i < server->getTrackedClassCount(); ++i) {
            EntityClass* cls = server->getTrackedClass(i);
            if (!cls)
                continue;
            ++classes;
            modules += cls->getEntityModulCount();
        }
    }
    gametest::NetHolder holder;
    qel_refptr<COstrelController> controller;
    std::unique_ptr<Server> server;
    int classesBefore = 0;
};

// The reference's object: named modules in a map.
struct PlainModule {
    std::u16string name;
    int value = 0;
};
struct PlainObject {
    std::u16string name;
    std::map<std::u16string, std::unique_ptr<PlainModule>> modules;
};

void BM_LoadVoxelContent_vs_StdObjects(benchmark::State& state)
{
    QuietLog quiet;
    long classes = 0, modules = 0;
    {
        ContentRun probe;
        probe.server->loadVoxelContent();
        probe.count(classes, modules);
        EntityFactory* factory = probe.server->getEntityFactory();
        if (!factory->findEntityClass(u"Voxel_Construction_Table") || !factory->findEntityClass(u"Shape_Box") ||
            !factory->findEntityClass(u"Voxel_Electronic_Nand")) {
            state.SkipWithError("the content definition left out its catalogue");
            return;
        }
    }
    const long perObject = classes > 0 ? modules / classes : 0;
    PairTimer timer;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<ContentRun>();
        state.ResumeTiming();
        timer.ours += PairTimer::time([&] { run->server->loadVoxelContent(); });
        timer.ref += PairTimer::time([&] {
            std::map<std::u16string, std::unique_ptr<PlainObject>> byName;
            for (long c = 0; c < classes; ++c) {
                auto object = std::make_unique<PlainObject>();
                object->name = u"Object";
                object->name += char16_t(u'0' + c % 10);
                object->name += char16_t(u'0' + (c / 10) % 10);
                object->name += char16_t(u'0' + (c / 100) % 10);
                object->name += char16_t(u'0' + (c / 1000) % 10);
                for (long m = 0; m < perObject; ++m) {
                    auto module = std::make_unique<PlainModule>();
                    module->name = u"modul";
                    module->name += char16_t(u'a' + m % 26);
                    module->name += char16_t(u'a' + (m / 26) % 26);
                    module->value = int(m);
                    object->modules.emplace(module->name, std::move(module));
                }
                byName.emplace(object->name, std::move(object));
            }
            benchmark::DoNotOptimize(byName.size());
        });
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
    timer.report(state, double(classes));
    state.counters["classes"] = double(classes);
    state.counters["modules"] = double(modules);
}
BENCHMARK(BM_LoadVoxelContent_vs_StdObjects)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
