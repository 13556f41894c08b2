// The whole frame as the player meets it: the client session over the
// pregenerated seed world of the game folder ("seeds/start.ozemap", copied
// into a temporary folder as "Create World" copies it), started through
// LocalClientServer::startVoxelSession with the real game, in the deferred
// render mode (its HDR chain on) on the OpenGL window at 1280 x 720, with
// 300 default monsters ("Monster_Frog") placed around the player. Each frame
// is the game layer's: the session's think (the server's think of every
// entity and the client's mirror), the world's think, the physics, the
// view update, the world's paint with the session's 3D and 2D drawing, and
// glFinish.
// Counters (informational, no aim and no reference): start_s (the session's
// start on the copied world, the start-up work included), frame_ms (median
// frame over the measured frames after the warm-up), tick_ms (median of the
// session's think in those frames; with blocks to load near the player most
// of it is the working set's share of its 25 ms budget at a step of 1/60 s,
// 8.3 ms), monsters (placed), frames
// (measured), blocks_at_start and blocks (blocks meshed when the frames
// begin and after the measured ones: the terrain streams in meanwhile, and
// more meshed blocks make a dearer frame), blocks_per_game_s and
// blocks_per_wall_s (the blocks meshed from the first warm-up frame to the
// last measured one, per second of game time, 1/60 s a frame, and per
// second of the frames' wall time) and colours (distinct colours the
// world's paint leaves in one more frame,
// read before the client's 2D drawing; fewer than 16 stops the benchmark
// with an error: the world was not drawn). The client's 2D drawing covers the
// first seconds of game time with its fade from black, so the whole window
// is not what the check reads. ORB_BENCH_FRAMES=<n> sets the measured frames
// (default 120). Under AddressSanitizer (the smoke run) 30 monsters, two
// start-up passes and a few frames.
// Needs a display (Xvfb will do); without one it stops with an error message,
// as the other OpenGL benchmarks do.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "engine/DeferredRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLSeam.h"
#include "gui-description/GUICreator.h"
#include "gui-description/SettingsUpdate.h"
#include "io/FolderMountScope.h"
#include "menu/SeedWorlds.h"
#include "port/GameSceneStart.h"
#include "port/HDRStageRenderer.h"
#include "scenegraph/Camera.h"
#include "scenegraph/RenderView.h"
#include "scenegraph/World.h"
#include "server/NetGame.h"
#include "server/NetInterfaces.h"
#include "session/LocalClientServer.h"
#include "session/SessionProgress.h"
#include "settings/EngineData.h"
#include "settings/EngineRenderSettings.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "sky/WorldSky.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/world/OstrelController.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kMonsters = 30;
constexpr int kWarmUpFrames = 2;
constexpr int kDefaultFrames = 3;
constexpr int kStartUpPasses = 2;
#else
constexpr int kMonsters = 300;
constexpr int kWarmUpFrames = 30;
constexpr int kDefaultFrames = 120;
#endif
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFrameTime = 1.0 / 60.0;

const int kFrames = [] {
    const char* text = std::getenv("ORB_BENCH_FRAMES");
    const int frames = text ? std::atoi(text) : kDefaultFrames;
    return frames >= 1 && frames <= 100000 ? frames : kDefaultFrames;
}();

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

class SilentProgress : public QelGame::CSessionProgress {
public:
    void showProgress(CQelCanvas*, const CQelString&, const CQelString&, float, bool, const CQelString&) override {}
    void setProgress(CQelCanvas*, const CQelString&, const CQelString&, float) override {}
};

// The parts of a frame a split run times: the think (the session's, the
// world's, the physics and the view update), the world's paint outside the
// deferred mode's stages (with the multitexture mode: all of it), the
// deferred stages (EDeferredStage, Collect .. Present), the client's 2D
// drawing and the closing glFinish.
constexpr int kPartNone = -1;
constexpr int kPartThink = 0;
constexpr int kPartPaint = 1;
constexpr int kPartStage0 = 2;
constexpr int kDeferredStages = static_cast<int>(EDeferredStage::End);
constexpr int kPart2D = kPartStage0 + kDeferredStages;
constexpr int kPartFinish = kPart2D + 1;
constexpr int kParts = kPartFinish + 1;
const char* const kPartNames[kParts] = {"think",  "paint_other",     "collect",   "shadow_maps", "gbuffer", "lights",
                                        "shading_forward", "hdr_chain", "present",     "2d",      "finish"};

// The session with its start-up work cut short in the smoke run.
class FrameSession : public QelGame::LocalClientServer {
public:
    using LocalClientServer::LocalClientServer;

protected:
    void runStartUpWork(COstrelController* controller, const CQelString& worldName) override
    {
        m_controller = controller;
#if defined(__SANITIZE_ADDRESS__)
        for (int pass = 0; pass < kStartUpPasses; ++pass)
            if (!controller->runWorkingSet(false))
                break;
        (void)worldName;
#else
        LocalClientServer::runStartUpWork(controller, worldName);
#endif
    }

public:
    // The blocks meshed so far (the controller lives until the shutdown).
    int meshedBlocks() const { return m_controller ? m_controller->getMeshedSegmentCount() : 0; }

private:
    COstrelController* m_controller = nullptr;
};

// The world's paint hands the frame's 3D drawing to the session, as the game
// layer's callback does.
class SessionPaint : public CWorldPaintCallback {
public:
    explicit SessionPaint(QelGame::LocalClientServer* session) : m_session(session) {}
    void paint(CWorld*, int32_t) override { m_session->draw3D(); }

private:
    QelGame::LocalClientServer* m_session;
};

// The game layer's start of a game on the OpenGL window in the deferred mode.
// The settings (the deferred mode with its HDR chain unless given) and the
// engine settings the world hands the session (none unless given) outlive
// the frame.
struct PlayerFrame {
    PlayerFrame(int w = kWidth, int h = kHeight, const IRenderSettings* renderSettings = nullptr,
                CEngineData* engineData = nullptr)
        : width(w), height(h)
    {
        canvas = testsupport::makeGLTestCanvas();
        canvas->setCanvasSize(width, height, width, height);
        settings.renderMode = 0;
        settings.hdrActive = true;
        kind = view.start(renderSettings ? renderSettings : &settings, canvas.get());
        deferred = kind == RenderModeKind::Deferred;
        world = new CWorld(nullptr, 0, view.getEngine(), view.getPort(), nullptr, canvas.get());
        world->setEngineSettings(engineData);
        createWorldSky(world.get());
        if (CCamera* camera = world->getCamera())
            camera->setFarPlane(1024.0f);
        session = new FrameSession(world.get(), view.getEngine(), nullptr);
        world->setPaintCallback(new SessionPaint(session.get()));
        session->setProgressDisplay(&progress);
        session->setGame(game.get());
    }
    ~PlayerFrame()
    {
        session->shutdown();
        session->setGame(nullptr);
        world->setPaintCallback(nullptr);
        session = nullptr;
        world = nullptr;
        view.release();
        COzeCreateVoxelArray::releaseShared();
        installHDRStageRenderer(nullptr);
        CDeferredGlobalData::shutdown();
        CFrameBufferObject::clearCaches();
    }
    // The seed world copied into the temporary folder; empty, or the reason
    // it could not be.
    std::string copyWorld(const std::string& gameFolder)
    {
        SWorldCopy copy;
        copy.sourceDocument = fromUtf8(gameFolder + "/seeds/start.ozemap");
        copy.targetDocument = folder.wide("Start.ozemap");
        copy.worldName = CQelString(u"Bench");
        const CQelString error = copySeedWorld(copy);
        if (!error.isEmpty())
            return "the seed world could not be copied: " + toUtf8(error);
        file = copy.targetDocument;
        return {};
    }
    // 300 monsters on rings around the camera (the player's eyes).
    int placeMonsters(int count)
    {
        const CVector3 at = world->getCamera() ? world->getCamera()->getPosition() : CVector3(0, 0, 0);
        int placed = 0;
        for (int i = 0; i < count; ++i) {
            const float angle = float(i) * 2.39996f; // the golden angle
            const float radius = 6.0f + 0.12f * float(i);
            const CVector3 p(at.x + radius * std::cos(angle), at.y + 2.0f, at.z + radius * std::sin(angle));
            placed += session->createEntity(CQelString(u"Monster_Frog"), p, QelGame::NetRotation()) != nullptr;
        }
        return placed;
    }
    // One frame as the game layer runs it; the time of the session's think
    // into tickMs, and when asked the colours the world's paint left
    // (before the client's 2D drawing).
    // With a marker, the marker is told where each part of the frame begins
    // (FramePart) and the deferred mode's stages mark themselves.
    void frame(double& tickMs, size_t* worldColours = nullptr, const std::function<void(int)>& marker = {})
    {
        auto markAt = [&](int part) {
            if (marker)
                marker(part);
        };
        markAt(kPartThink);
        const auto t0 = Clock::now();
        session->think(kFrameTime);
        tickMs = msSince(t0);
        world->think(static_cast<float>(kFrameTime), static_cast<int32_t>(kFrameTime * 1000.0), 0);
        session->thinkPhysicEngine(kFrameTime);
        session->updateView(kFrameTime);
        markAt(kPartPaint);
        // Other areas' views share the GL context: the canvas sends its whole
        // state again on entering its 3D mode.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        canvas->setDrawMode(4);
        canvas->setDrawMode(0);
        world->paint(kFrameTime);
        canvas->setDrawMode(3);
        if (worldColours)
            *worldColours = coloursShown();
        markAt(kPart2D);
        session->draw();
        canvas->setDrawMode(0);
        markAt(kPartFinish);
        glFinish();
        markAt(kPartNone);
    }
    // The distinct colours of the window's pixels (a paint that drew nothing
    // leaves one).
    size_t coloursShown() const
    {
        const int w = std::min(width, testsupport::kGLTestWidth), h = std::min(height, testsupport::kGLTestHeight);
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (uint32_t& p : pixels)
            p &= 0x00FFFFFFu; // the colour, not the alpha
        std::sort(pixels.begin(), pixels.end());
        return size_t(std::unique(pixels.begin(), pixels.end()) - pixels.begin());
    }

    int width, height;
    testsupport::TempFolder folder;
    CQelString file;
    qel_refptr<CGLCanvas> canvas;
    RenderSettingsValues settings;
    scenemanager::CGameSceneStart view;
    RenderModeKind kind = RenderModeKind::MultiTexture;
    bool deferred = false;
    qel_refptr<CWorld> world;
    qel_refptr<QelGame::NewGame> game{new QelGame::NewGame()};
    SilentProgress progress;
    qel_refptr<FrameSession> session;
};

void BM_PlayerFrame(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    rememberMainThread();
    const std::string gameFolder = benchGameFolder();
    testsupport::FolderMountScope game(gameFolder);
    if (!game.mounted()) {
        state.SkipWithError("the game folder is not mounted (is it built?)");
        return;
    }
    std::string error;
    double startS = 0;
    int monsters = 0, blocksAtStart = 0, blocks = 0;
    double framesWallS = 0;
    int framesRun = 0;
    size_t colours = 0;
    std::vector<double> frames, ticks;
    {
        PlayerFrame f;
        if (!f.deferred)
            error = "the view did not start in the deferred mode";
        if (error.empty())
            error = f.copyWorld(gameFolder);
        if (error.empty()) {
            const auto t0 = Clock::now();
            f.session->startVoxelSession(f.file, nullptr);
            startS = msSince(t0) / 1000.0;
            if (!f.session->isRunning())
                error = "the session did not start on the seed world";
        }
        if (error.empty()) {
            monsters = f.placeMonsters(kMonsters);
            if (monsters != kMonsters)
                error = "only " + std::to_string(monsters) + " of " + std::to_string(kMonsters) + " monsters placed";
        }
        if (error.empty()) {
            blocksAtStart = f.session->meshedBlocks();
            double tick = 0;
            const auto streaming = Clock::now();
            for (int i = 0; i < kWarmUpFrames; ++i)
                f.frame(tick);
            framesRun = kWarmUpFrames;
            for (auto _ : state) {
                frames.clear();
                ticks.clear();
                for (int i = 0; i < kFrames; ++i) {
                    const auto t0 = Clock::now();
                    f.frame(tick);
                    frames.push_back(msSince(t0));
                    ticks.push_back(tick);
                }
                framesRun += kFrames;
                state.SetIterationTime(medianOf(frames) / 1000.0);
            }
            blocks = f.session->meshedBlocks();
            framesWallS = msSince(streaming) / 1000.0;
            // One more frame, not measured, read after the world's paint.
            f.frame(tick, &colours);
            if (glGetError() != GL_NO_ERROR)
                error = "the frames left an OpenGL error";
            else if (colours < 16)
                error = "the world's paint shows " + std::to_string(colours) + " colours: the world was not drawn";
        }
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["start_s"] = startS;
    state.counters["frame_ms"] = medianOf(frames);
    state.counters["tick_ms"] = medianOf(ticks);
    state.counters["monsters"] = monsters;
    state.counters["frames"] = double(frames.size());
    state.counters["colours"] = double(colours);
    state.counters["blocks_at_start"] = blocksAtStart;
    state.counters["blocks"] = blocks;
    state.counters["blocks_per_game_s"] = double(blocks - blocksAtStart) / (framesRun * kFrameTime);
    state.counters["blocks_per_wall_s"] = framesWallS > 0 ? double(blocks - blocksAtStart) / framesWallS : 0.0;
}
BENCHMARK(BM_PlayerFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The game's frame as a player on a new world sees it: the seed world at the
// player's start, the game's 800 x 600 window, no monsters placed (the
// world's own entities only), once at the settings of a fresh settings file
// and once after the settings dialog's "Low" button on every page (the
// multitexture mode, no HDR chain, the lightest view). The settings reach
// the view and the session as in the game (the engine settings object, the
// world's engine settings). ratio = low_ms / default_ms: the default frame
// against the Low frame of the same view.
// Counters per preset (default_, low_): _ms (median unmarked frame), _fps
// (1000 / _ms), _draws and _gl_calls (per unmarked frame, through the GL
// seam's counters), _blocks (blocks meshed after the frames), and per part
// of the frame (kPartNames) _<part>_ms and _<part>_draws: the mean over the
// split frames, each part closed by glFinish (the split frames are not the
// ones the median reads, the markers serialise the pipeline).
// ORB_BENCH_FRAMES=<n> sets the unmarked frames (default 40 after 180
// warm-up frames; 3 under AddressSanitizer).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kGameWarmUpFrames = 2;
constexpr int kGameFrames = 3;
constexpr int kSplitFrames = 2;
#else
constexpr int kGameWarmUpFrames = 180; // 3 s of game time: past the fade from black
constexpr int kGameFrames = 40;
constexpr int kSplitFrames = 10;
#endif
constexpr int kGameWidth = 800, kGameHeight = 600;

// The preset button of every page of the settings dialog, pressed on the
// settings (the dialog's rows over them; a preset writes at once).
void pressPresetOnEveryPage(CEngineData* data, int level)
{
    qel_refptr<CSettingsUpdateControl> updater(new CSettingsUpdateControl());
    qel_refptr<CGroupDesc> root(new CGroupDesc(nullptr));
    root->setLayoutKind(CGroupDesc::LayoutNotebook);
    {
        CGroupGUIGenerator generator(root);
        data->createGUI(&generator, updater, 0);
    }
    std::function<void(CGroupDesc*)> press = [&](CGroupDesc* group) {
        for (int i = 0; group && i < group->getChildCount(); ++i) {
            CBaseDesc* child = group->getChild(i);
            if (auto* sub = dynamic_cast<CGroupDesc*>(child))
                press(sub);
            else if (auto* s = dynamic_cast<CSettingsUpdateInterface*>(child->getSource()))
                s->applyPreset(level);
        }
    };
    press(root.get());
}

// Time, draw calls and GL calls of the frame's parts, each closed by glFinish.
struct FrameSplit {
    double ms[kParts] = {};
    uint64_t draws[kParts] = {};
    int current = kPartNone;
    Clock::time_point started;
    uint64_t drawsAtStart = 0;

    void markAt(int part)
    {
        glFinish();
        const auto now = Clock::now();
        const uint64_t d = orb::gl::glDrawCallCount();
        if (current >= 0) {
            ms[current] += std::chrono::duration<double, std::milli>(now - started).count();
            draws[current] += d - drawsAtStart;
        }
        current = part;
        started = now;
        drawsAtStart = d;
    }
};

struct PresetFrames {
    std::string error;
    double frameMs = 0;
    double draws = 0, glCalls = 0;
    int blocks = 0;
    FrameSplit split;
};

PresetFrames runPresetFrames(const std::string& gameFolder, int presetLevel)
{
    PresetFrames r;
    qel_refptr<CEngineData> data(new CEngineData());
    if (presetLevel >= 0)
        pressPresetOnEveryPage(data.get(), presetLevel);
    CEngineRenderSettings renderSettings(data.get());
    PlayerFrame f(kGameWidth, kGameHeight, &renderSettings, data.get());
    const bool wantDeferred = data->getRenderMode() == IRenderSettings::kRenderModeHighEnd;
    if (f.deferred != wantDeferred)
        r.error = wantDeferred ? "the view did not start in the deferred mode" : "the view started in the deferred mode";
    if (r.error.empty())
        r.error = f.copyWorld(gameFolder);
    if (r.error.empty()) {
        f.session->startVoxelSession(f.file, nullptr);
        if (!f.session->isRunning())
            r.error = "the session did not start on the seed world";
    }
    if (!r.error.empty())
        return r;
    double tick = 0;
    for (int i = 0; i < kGameWarmUpFrames; ++i)
        f.frame(tick);
    const char* text = std::getenv("ORB_BENCH_FRAMES");
    const int asked = text ? std::atoi(text) : 0;
    const int count = asked >= 1 && asked <= 100000 ? asked : kGameFrames;
    std::vector<double> frames;
    orb::gl::GLCallCounter counter;
    for (int i = 0; i < count; ++i) {
        const auto t0 = Clock::now();
        f.frame(tick);
        frames.push_back(msSince(t0));
    }
    r.draws = double(counter.drawCalls()) / count;
    r.glCalls = double(counter.calls()) / count;
    r.frameMs = medianOf(frames);
    auto* mode = dynamic_cast<DeferredRenderMode*>(f.view.getRenderMode());
    if (mode)
        mode->setStageMarker([&](EDeferredStage stage) {
            r.split.markAt(stage == EDeferredStage::End ? kPartPaint : kPartStage0 + static_cast<int>(stage));
        });
    const std::function<void(int)> marker = [&](int part) { r.split.markAt(part); };
    for (int i = 0; i < kSplitFrames; ++i)
        f.frame(tick, nullptr, marker);
    if (mode)
        mode->setStageMarker(nullptr);
    for (int i = 0; i < kParts; ++i) {
        r.split.ms[i] /= kSplitFrames;
        r.split.draws[i] /= kSplitFrames;
    }
    r.blocks = f.session->meshedBlocks();
    size_t colours = 0;
    f.frame(tick, &colours);
    if (glGetError() != GL_NO_ERROR)
        r.error = "the frames left an OpenGL error";
    else if (colours < 16)
        r.error = "the world's paint shows " + std::to_string(colours) + " colours: the world was not drawn";
    return r;
}

void BM_GameFrame800_vs_LowPreset(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    rememberMainThread();
    const std::string gameFolder = benchGameFolder();
    testsupport::FolderMountScope game(gameFolder);
    if (!game.mounted()) {
        state.SkipWithError("the game folder is not mounted (is it built?)");
        return;
    }
    PresetFrames presets[2];
    for (auto _ : state) {
        presets[0] = runPresetFrames(gameFolder, -1);
        if (presets[0].error.empty())
            presets[1] = runPresetFrames(gameFolder, CSettingsUpdateInterface::PresetLow);
        state.SetIterationTime(presets[0].frameMs / 1000.0);
    }
    for (const PresetFrames& p : presets)
        if (!p.error.empty()) {
            state.SkipWithError(p.error.c_str());
            return;
        }
    const char* const prefixes[2] = {"default_", "low_"};
    for (int i = 0; i < 2; ++i) {
        const PresetFrames& p = presets[i];
        const std::string pre = prefixes[i];
        state.counters[pre + "ms"] = p.frameMs;
        state.counters[pre + "fps"] = p.frameMs > 0 ? 1000.0 / p.frameMs : 0.0;
        state.counters[pre + "draws"] = p.draws;
        state.counters[pre + "gl_calls"] = p.glCalls;
        state.counters[pre + "blocks"] = p.blocks;
        for (int part = 0; part < kParts; ++part) {
            if (p.split.ms[part] == 0 && p.split.draws[part] == 0)
                continue; // a stage the mode does not have
            state.counters[pre + kPartNames[part] + "_ms"] = p.split.ms[part];
            state.counters[pre + kPartNames[part] + "_draws"] = double(p.split.draws[part]);
        }
    }
    state.counters["ratio"] = presets[0].frameMs > 0 ? presets[1].frameMs / presets[0].frameMs : 0.0;
}
BENCHMARK(BM_GameFrame800_vs_LowPreset)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
