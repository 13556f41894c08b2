// The client player's view update and the entity manager's audio channels:
//   frame    LocalPlayer::updateView of a voxel session (a world of one
//            loaded big segment, the seventeen environment records, the
//            ambient channels, fog, focus and smoothing) in frames that do
//            not refresh the regions, against the 16.7 ms of a frame at
//            60 Hz (ratio = 16.7 ms / ours: how many such updates fit a
//            frame)
//   refresh  the frame that refreshes the regions (the controller's walk
//            over the blocks of every loaded big segment, the server's
//            classification of the regions found, the weights and the
//            blend) with (2r + 1)^2 loaded big segments for the load radius
//            r = 1 and 6 (2 under AddressSanitizer, the smoke run), against
//            the same 16.7 ms; counter blocks (the blocks walked)
//   audio    the manager's frame (its think with the per-frame update of
//            the fifteen channels) with all fifteen playing looped sounds,
//            five of them with a modulated gain, in a steady state on
//            openal-soft: the OpenAL calls per frame, counted at the sound
//            seam (ours), against the number of channel values that changed
//            in the frame (ref); ratio = ref / ours (1: only the changed
//            values reach OpenAL); counters al_calls and changed
// Every benchmark reports ours_ns, ref_ns (the audio one: counts) and ratio.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "VoxelBenchSupport.h"

#include <cmath>
#include <memory>
#include <vector>

#include "audio/ALSeam.h"
#include "audio/ALSoundEngine.h"
#include "canvas/RecordingCanvas.h"
#include "engine/Engine3D.h"
#include "io/FileSystem.h"
#include "manager/LocalAudio.h"
#include "manager/LocalEntityManager.h"
#include "player/LocalPlayer.h"
#include "scene/RecordingRenderMode.h"
#include "scenegraph/AdvancedModel.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "shader/forward/SceneShader.h"
#include "software/BinCanvas.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/SegmentData.h"

using namespace QelGame;

namespace {

constexpr double kFrameNs = 16.7e6;

// A voxel session's client side: a controller over a new world in a
// temporary folder with (2r + 1)^2 big segments built and active around the
// origin, the entity manager over a scene world with its canvas, and the
// client player looking from above the middle.
struct ViewWorld {
    explicit ViewWorld(int radius)
    {
        rememberMainThread();
        SOstrelTablesSetup setup = benchTablesSetup(*tablesMode, *binCanvas, folder, materials);
        static const int32_t cell[2] = {128, 128};
        controller = new COstrelController(nullptr, nullptr, nullptr, cell, setup);
        // Room for the big segments of the radius (8 columns each).
        controller->setHalfWidth((radius + 1) * 8);
        controller->setHalfHeight((radius + 1) * 8);
        ok = controller->loadWorld(folder.wide("W.ozemap")) == 1;
        controller->setViewRangeLevel(radius);
        std::vector<CIVector2> columns;
        for (int x = -radius; x <= radius; ++x)
            for (int z = -radius; z <= radius; ++z) {
                controller->createTerrainSegment(CIVector2(x, z));
                columns.clear();
                controller->getStorage()->listColumns(CIVector2(x, z), columns);
                for (const CIVector2& c : columns)
                    for (int y = 0; y < 16; ++y)
                        if (COstrelHeightSegment* s = controller->getHeightSegment(CIVector3(c.x, y, c.y))) {
                            s->setState(0);
                            s->setActive(true);
                            ++blocks;
                        }
            }
        manager = new LocalEntityManager(nullptr, &world, world.getMainGroup());
        manager->setVoxelController(controller.get());
        player = new LocalPlayer(&world, world.getMainGroup(), manager.get());
        player->setViewPosition(CVector3(16.0f, 130.0f, 16.0f));
        player->updateView(1.0 / 60.0); // the first refresh
    }
    ~ViewWorld()
    {
        player = nullptr;
        manager->setVoxelController(nullptr);
        manager->destroy();
        manager = nullptr;
        controller = nullptr;
        COzeCreateVoxelArray::releaseShared();
    }

    testsupport::TempFolder folder;
    testsupport::Journal tablesJournal;
    qel_refptr<testsupport::RecordingRenderMode> tablesMode = new testsupport::RecordingRenderMode(&tablesJournal);
    qel_refptr<CBinCanvas> binCanvas = new CBinCanvas(nullptr);
    int32_t materials = 0;
    qel_refptr<COstrelController> controller;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    qel_refptr<testsupport::RecordingCanvas> canvas = new testsupport::RecordingCanvas();
    CWorld world{engine.get(), canvas.get()};
    qel_refptr<LocalEntityManager> manager;
    qel_refptr<LocalPlayer> player;
    int64_t blocks = 0;
    bool ok = false;
};

void BM_SessionView_FrameAgainstAFrameBudget(benchmark::State& state)
{
    QuietLog quiet;
    ViewWorld view(1);
    if (!view.ok) {
        state.SkipWithError("the voxel world could not be made");
        return;
    }
    PairTimer t;
    for (auto _ : state) {
        // A step far below the refresh period: no frame here refreshes.
        t.ours += PairTimer::time([&] { view.player->updateView(1e-4); });
        t.ref += kFrameNs;
    }
    t.report(state, 1);
}
BENCHMARK(BM_SessionView_FrameAgainstAFrameBudget)->Unit(benchmark::kMicrosecond);

void BM_SessionView_RefreshAgainstAFrameBudget(benchmark::State& state)
{
    QuietLog quiet;
#if defined(__SANITIZE_ADDRESS__)
    const int radius = std::min(int(state.range(0)), 2);
#else
    const int radius = int(state.range(0));
#endif
    ViewWorld view(radius);
    if (!view.ok) {
        state.SkipWithError("the voxel world could not be made");
        return;
    }
    PairTimer t;
    for (auto _ : state) {
        // A step beyond the refresh period: every frame refreshes.
        t.ours += PairTimer::time([&] { view.player->updateView(2.5); });
        t.ref += kFrameNs;
    }
    t.report(state, 1);
    state.counters["blocks"] = double(view.blocks);
    state.counters["regions"] = double(view.player->getRegions().size());
}
BENCHMARK(BM_SessionView_RefreshAgainstAFrameBudget)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

// Fifteen looped sounds on the fifteen channels of a manager whose world has
// a sound engine on the null driver (the sound made by sox in a mounted
// temporary folder).
struct AudioWorld {
    AudioWorld()
    {
        CFileSystem::getInstance()->addArchive(fromUtf8(dir.path()), CQelString(u"filesystem"));
        ok = testsupport::runTool({"sox", "-n", "-r", "22050", "-b", "16", "-c", "1", dir.file("loop.wav"), "synth",
                                   "1", "sine", "440"}) == 0;
        manager = new LocalEntityManager(nullptr, &world, world.getMainGroup());
        manager->precacheSound(CQelString(u"loop.wav"));
        for (int c = 0; c < LocalEntityManager::kAudioChannelCount; ++c)
            manager->playSound(CQelString(u"loop.wav"), CQelString(), c, true, false, c % 2 == 0 ? 0 : 2, nullptr,
                               CVector3(float(c), 0, 0), 0, 1.0f, c % 3 == 0 ? 1 : 0, NetSoundDescription());
        for (int frame = 0; frame < 10; ++frame)
            manager->think(1.0 / 60.0);
    }
    ~AudioWorld()
    {
        manager->destroy();
        manager = nullptr;
        CFileSystem::getInstance()->removeArchive(fromUtf8(dir.path()));
    }
    // The values the channels' update hands their voices this frame.
    std::vector<float> values() const
    {
        std::vector<float> out;
        for (int c = 0; c < LocalEntityManager::kAudioChannelCount; ++c) {
            LocalAudioChannel* channel = manager->getAudioChannelObject(c);
            const NetSoundDescription& d = channel->getDescription();
            out.insert(out.end(), {channel->modulatedGain(d.min_gain), channel->modulatedGain(d.max_gain),
                                   channel->modulatedPitch(d.pitch), d.rolloff_factor});
        }
        return out;
    }

    testsupport::TempFolder dir;
    CALSoundEngine sound{static_cast<const char*>(nullptr)};
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world{nullptr, 0, engine.get(), nullptr, &sound, nullptr};
    qel_refptr<LocalEntityManager> manager;
    bool ok = false;
};

void BM_SessionAudio_ALCallsAgainstChangedValues(benchmark::State& state)
{
    QuietLog quiet;
    AudioWorld audio;
    if (!audio.ok || !audio.manager->getAudioChannel(14)) {
        state.SkipWithError("the sounds could not be made or played");
        return;
    }
    double calls = 0, changed = 0, frames = 0;
    std::vector<float> before = audio.values();
    for (auto _ : state) {
        const uint64_t at = orb::al::alCallCount();
        audio.manager->think(1.0 / 60.0);
        calls += double(orb::al::alCallCount() - at);
        const std::vector<float> after = audio.values();
        for (size_t i = 0; i < after.size(); ++i)
            changed += after[i] != before[i];
        before = after;
        ++frames;
    }
    state.counters["al_calls"] = calls / frames;
    state.counters["changed"] = changed / frames;
    state.counters["ours_ns"] = calls / frames;
    state.counters["ref_ns"] = changed / frames;
    state.counters["ratio"] = calls > 0 ? changed / calls : 0;
}
BENCHMARK(BM_SessionAudio_ALCallsAgainstChangedValues)->Iterations(600);

} // namespace
