// Java mods: a hook overridden in Java and called through its director
// against a plain C++ virtual call of the same hook; the hooks of one frame
// (server think, client think, draw, predraw) for ten mods against the
// 16.7 ms of a frame at 60 Hz; a counted result handed to Java against a
// raw handle; a native gated by the permission table against its ungated
// twin; and the VM's start-up (creation and native
// registration) against the creation alone. The VM runs once per process,
// with the game folder's java/orbendal.jar and the test mods' archive.
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "JavaEngine.h"
#include "ModControl.h"
#include "ModHooks.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/TextConvert.h"

namespace {

struct CppServer : Orbendal::CModServer {
    void think(double, ReferenceADR*) override { ++calls; }
    long calls = 0;
};

// The bench mod's interface; none (with the reason given) when Java cannot run.
Orbendal::CModInterface* benchModInterface(benchmark::State& state)
{
    static Orbendal::CJavaRuntimeMod* mod = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        QuietLog quiet;
        Orbendal::CJavaRuntime& runtime = Orbendal::CJavaRuntime::getInstance();
        runtime.setGameFolder(fromUtf8(benchGameFolder() + "/"));
        mod = new Orbendal::CJavaRuntimeMod();
        mod->addRef();
        mod->setName(CQelString(u"BenchMod"));
        mod->setInitClass(CQelString(u"testmods.BenchMod"));
        mod->setJarPath(fromUtf8(ORB_BENCH_JAVA_MODS));
        // The gated native's row calls it as a permitted mod.
        mod->setPermissions(Orbendal::MOD_PERMISSION_ENTITIES);
        runtime.addMod(mod);
        runtime.start();
    }
    if (!mod || !mod->getInterface())
        state.SkipWithError("the Java VM did not start with the bench mod (build orb_java_archive, java_test_mods)");
    return mod ? mod->getInterface() : nullptr;
}

// The bench mod's GUI part, whose hooks run the rows' Java loops; null (the
// benchmark skipped) without the VM or the part.
qel_refptr<Orbendal::CModGUI> benchGUIPart(benchmark::State& state)
{
    Orbendal::CModInterface* modInterface = benchModInterface(state);
    if (!modInterface)
        return nullptr;
    qel_refptr<Orbendal::CModGUI> part = modInterface->createGUI(nullptr, nullptr);
    if (!part)
        state.SkipWithError("the bench mod made no GUI part");
    return part;
}

void BM_JavaMods_DirectorThinkAgainstVirtualCall(benchmark::State& state)
{
    Orbendal::CModInterface* modInterface = benchModInterface(state);
    if (!modInterface)
        return;
    qel_refptr<Orbendal::CModServer> director = modInterface->createServer(nullptr, nullptr);
    qel_refptr<CppServer> plain = new CppServer();
    Orbendal::CModServer* reference = plain.get();
    benchmark::DoNotOptimize(reference);
    constexpr int kCalls = 1000;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (int i = 0; i < kCalls; ++i)
                director->think(0.016, nullptr);
        });
        timer.ref += PairTimer::time([&] {
            for (int i = 0; i < kCalls; ++i)
                reference->think(0.016, nullptr);
            benchmark::ClobberMemory();
        });
    }
    timer.report(state, kCalls);
}
BENCHMARK(BM_JavaMods_DirectorThinkAgainstVirtualCall);

void BM_JavaMods_FourHooksOfTenModsAgainstAFrame(benchmark::State& state)
{
    Orbendal::CModInterface* modInterface = benchModInterface(state);
    if (!modInterface)
        return;
    std::vector<qel_refptr<Orbendal::CModServer>> servers;
    std::vector<qel_refptr<Orbendal::CModClient>> clients;
    for (int i = 0; i < 10; ++i) {
        servers.emplace_back(modInterface->createServer(nullptr, nullptr));
        clients.emplace_back(modInterface->createClient(nullptr, nullptr));
    }
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (int i = 0; i < 10; ++i) {
                servers[i]->think(0.016, nullptr);
                clients[i]->think(0.016, nullptr);
                clients[i]->predraw(0.016, nullptr);
                clients[i]->draw(0.016, nullptr);
            }
        });
        timer.ref += 16.7e6;
    }
    timer.report(state, 40);
}
BENCHMARK(BM_JavaMods_FourHooksOfTenModsAgainstAFrame);

// A counted result handed to Java (the native takes a reference, Java
// builds an owning proxy, delete_ queues the release, the queue is drained)
// against the raw handle of the same object, a thousand of each per hook.
void BM_JavaMods_CountedResultAgainstRawHandle(benchmark::State& state)
{
    qel_refptr<Orbendal::CModGUI> results = benchGUIPart(state);
    if (!results)
        return;
    constexpr int kResults = 1000;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            results->think(1, nullptr);
            processDeferredReleases();
        });
        timer.ref += PairTimer::time([&] { results->think(2, nullptr); });
    }
    timer.report(state, kResults);
}
BENCHMARK(BM_JavaMods_CountedResultAgainstRawHandle);

// The permission check of a gated native (the calling mod's grant looked
// up on every call): the inventory entry's setCount, gated by
// permission_entities, against its ungated twin getCount on the same entry
// (the same receiver, one int across), a thousand of each per hook.
void BM_JavaMods_GatedNativeAgainstUngated(benchmark::State& state)
{
    qel_refptr<Orbendal::CModGUI> results = benchGUIPart(state);
    if (!results)
        return;
    constexpr int kCalls = 1000;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { results->think(3, nullptr); });
        timer.ref += PairTimer::time([&] { results->think(4, nullptr); });
    }
    timer.report(state, kCalls);
}
BENCHMARK(BM_JavaMods_GatedNativeAgainstUngated);

// Once per process: the creation with the registration of the natives
// against the same creation without them.
void BM_JavaMods_VMStartAgainstCreationAlone(benchmark::State& state)
{
    if (!benchModInterface(state))
        return;
    const Orbendal::CJavaRuntime& runtime = Orbendal::CJavaRuntime::getInstance();
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += (runtime.lastCreateSeconds() + runtime.lastRegisterSeconds()) * 1e9;
        timer.ref += runtime.lastCreateSeconds() * 1e9;
    }
    timer.report(state, 1);
    state.counters["register_ns"] = runtime.lastRegisterSeconds() * 1e9;
}
BENCHMARK(BM_JavaMods_VMStartAgainstCreationAlone)->Iterations(1);

} // namespace
