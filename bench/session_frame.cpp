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
// (default 120). These frames step the game by a fixed 1/60 s, so both
// presets meet the same scene frame by frame (the ratio); the played_*
// counters are the settled frames as played, the game clock run by each
// frame's own time, which meet the sun's turns as a player does
// (measurePlayed): played_ms is their mean (what the frame rate shows),
// played_sun_redraws the frames that redrew the sun maps, ratio_played the
// preset ratio over them. Under AddressSanitizer (the smoke run) 30 monsters, two
// start-up passes and a few frames.
// The level buffers keep to the game's budget (the game layer's share of
// the GL buffers' bound, which this benchmark runs without);
// ORB_BENCH_LEVEL_BUFFERS_AS_BEFORE=1 leaves the blasters' own budget and
// lets a chosen level that is not ready wait with another drawn in its place.
// Needs a display (Xvfb will do); without one it stops with an error message,
// as the other OpenGL benchmarks do.
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include "BenchSupport.h"
#include "SessionBenchSupport.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GameApplication.h"
#include "GameLayer.h"
#include "GameTests.h"
#include "MemoryReport.h"
#include "bullet/BulletEngine.h"
#include "client/Client.h"
#include "core/BaseLogging.h"
#include "core/RefPtr.h"
#include "engine/CasterShares.h"
#include "engine/HDRChain.h"
#include "engine/DeferredRenderMode.h"
#include "engine/DeferredVertexBlaster.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "engine/VertexCollection.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLSeam.h"
#include "gl/VBOBuffer.h"
#include "gui-description/GUICreator.h"
#include "gui-description/SettingsUpdate.h"
#include "entity/EntityInstance.h"
#include "io/FolderMountScope.h"
#include "io/MemoryStream.h"
#include "key/NetKeys.h"
#include "menu/SeedWorlds.h"
#include "port/GameSceneStart.h"
#include "port/HDRStageRenderer.h"
#include "port/SystemPort.h"
#include "scene/Instance.h"
#include "scene/Mesh.h"
#include "scenegraph/Camera.h"
#include "scenegraph/RenderView.h"
#include "scenegraph/World.h"
#include "server/NetGame.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "session/LocalClientServer.h"
#include "session/SessionProgress.h"
#include "settings/EngineData.h"
#include "settings/EngineRenderSettings.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "engine/IntLight.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/deferred/DrawAbleSurface.h"
#include "sky/WorldSky.h"
#include "system/SystemServices.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "voxel/CompressedNode.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelStorage.h"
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

// The session with its start-up work cut short in the smoke run.
class FrameSession : public QelGame::LocalClientServer {
public:
    using LocalClientServer::LocalClientServer;

protected:
    void runStartUpWork(COstrelController* controller, const CQelString& worldName) override
    {
        m_controller = controller;
        // ORB_BENCH_KEEP_FINEST=1: the blocks' finest levels keep their arrays
        // wherever the player is (the frame before they were packed away).
        if (std::getenv("ORB_BENCH_KEEP_FINEST"))
            controller->setPacksFarFinestLevels(false);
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
    // The working set's time so far on this thread (its passes in the
    // session's think: reading, generating, recalculating and meshing the
    // world near the players within its budget), in ms.
    double workingSetMs() const { return m_controller ? m_controller->getSegmentTime() * 1000.0 : 0.0; }

private:
    COstrelController* m_controller = nullptr;
};

// The world's paint hands the frame's 3D drawing to the session, as the game
// layer's callback does.
// With a marker, the session's 3D drawing is a part of its own (session_3d)
// and what the world's paint does after it another (transparent).
class SessionPaint : public CWorldPaintCallback {
public:
    SessionPaint(QelGame::LocalClientServer* session, const std::function<void(const char*)>* const* marker)
        : m_session(session), m_marker(marker)
    {
    }
    void paint(CWorld*, int32_t) override
    {
        if (*m_marker)
            (**m_marker)("session_3d");
        m_session->draw3D();
        if (*m_marker)
            (**m_marker)("transparent");
    }

private:
    QelGame::LocalClientServer* m_session;
    const std::function<void(const char*)>* const* m_marker;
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
        // What the game's window takes from the settings when it opens.
        CGameApplication::applyCanvasSettings(canvas.get(), engineData);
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
        world->setPaintCallback(new SessionPaint(session.get(), &paintMarker));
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
        releaseSessionGraphics();
    }
    // The seed world copied into the temporary folder; empty, or the reason
    // it could not be.
    std::string copyWorld(const std::string& gameFolder)
    {
        file = folder.wide("Start.ozemap");
        return copySeedWorldTo(gameFolder, file);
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
    // The think of a frame as the game layer runs it: the player's keys
    // handed to the session (none here; a running automated test puts its
    // own in their place), the session's think (its time is returned, in
    // ms), the world's think, the physics and the view update, each over
    // the frame's step.
    double think()
    {
        session->sendKeys(0, 0);
        const auto t0 = Clock::now();
        session->think(step);
        const double ms = msSince(t0);
        world->think(static_cast<float>(step), static_cast<int32_t>(step * 1000.0), 0);
        session->thinkPhysicEngine(step);
        session->updateView(step);
        return ms;
    }
    // One frame as the game layer runs it; the time of the session's think
    // into tickMs, and when asked the colours the world's paint left
    // (before the client's 2D drawing).
    // With a marker, the marker is told where each part of the frame begins
    // (think, paint, session_3d, transparent, 2d, finish; null at the end),
    // and a deferred mode's stage marker set by the caller marks its stages.
    void frame(double& tickMs, size_t* worldColours = nullptr, const std::function<void(const char*)>& marker = {})
    {
        auto markAt = [&](const char* part) {
            if (marker)
                marker(part);
        };
        paintMarker = marker ? &marker : nullptr;
        markAt("think");
        tickMs = think();
        // As played, the think ran while the driver finished the frame
        // before, which the game's swap shows here: it waits for the frame
        // and copies it to the window (the test window, 960 x 720, holds
        // 1.44 x the pixels of the game's 800 x 600 window).
        if (asPlayed) {
            markAt("swap");
            SDL_GL_SwapBuffers();
        }
        markAt("paint");
        // Other areas' views share the GL context: the canvas sends its whole
        // state again on entering its 3D mode.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        canvas->setDrawMode(4);
        canvas->setDrawMode(0);
        world->paint(step);
        canvas->setDrawMode(3);
        if (worldColours)
            *worldColours = coloursShown();
        markAt("2d");
        session->draw();
        canvas->setDrawMode(0);
        markAt("finish");
        if (asPlayed)
            glFlush();
        else
            glFinish();
        markAt(nullptr);
        paintMarker = nullptr;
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
    // The game time of a frame's think and paint.
    double step = kFrameTime;
    // Frames ended as the game ends them: the frame's commands handed to
    // the driver at its end (glFlush), and the next frame swapping the
    // window's buffers after its think, before it paints (the game's swap
    // at the frame's begin); otherwise each frame ends with glFinish and
    // stays readable.
    bool asPlayed = false;
    // The game application's physics engine, which the session's world and
    // the server's start-point search use.
    qel_refptr<CQelPHBulletEngine> physics{new CQelPHBulletEngine};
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
    // The marker of the frame being drawn, for the session's paint.
    const std::function<void(const char*)>* paintMarker = nullptr;
};

void BM_PlayerFrame(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    rememberMainThread();
    const std::string gameFolder = benchGameFolder();
    testsupport::FolderMountScope game(gameFolder);
    if (!gameFolderMounted(state, game))
        return;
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

// The game's frame as a player on a new world sees it: the seed world, the
// game's 800 x 600 window, no monsters placed (the world's own entities
// only), the player put down by the server's own start-point search when the
// session starts (the copied seed world has no player file; the physics
// engine is the game's, so the search finds the ground), the camera at the
// player's eyes. Two views: "start" (where the player stands after the
// start, once the area around has loaded: see settleArea) and "walk60" (after 60 s of game time of a walk through the
// player's real keys, movement and physics, the game's automated test
// driver holding forward and jump along a fixed path from the start point
// to a lake's shore; the walk thinks the session, the world and the
// physics at 1/60 s without drawing). The walk goes in stretches of 2 s:
// before each one the player is held at rest, turned to the next point of
// the path, until the ground around it is loaded, meshed and no worker
// holds it, so the walk meets the same ground however fast the machine
// loads it. Afterwards the player is held at the path's end view (a fixed
// place and rotation) until the ground there has settled too, and its
// area settles as the start view's does (settleArea). The clock of
// the day stands while the player is held, so the sun stands where 60 s of
// walking put it. Both presets walk the same path and measure the same
// view.
// The frames run with llvmpipe's rasteriser threads as the game gets them
// (the window is opened again without the program's own LP_NUM_THREADS,
// which keeps the other benchmarks at one thread: with the caller's
// LP_NUM_THREADS when it set one, else llvmpipe's choice;
// ORB_BENCH_FRAME_LP_THREADS=<n> asks for n over both).
// Each view runs twice: at the settings of a fresh settings file with the
// first start's choice for the window's renderer (the multitexture mode on
// a renderer that draws on the processor, CGameApplication::
// fitNewSettingsToRenderer; the deferred mode elsewhere), and after the
// settings dialog's "Low" button on every page (the multitexture mode, no
// HDR chain, the lightest view). The settings reach the view and the
// session as in the game (the engine settings object, the world's engine
// settings).
// The plain reference draws the triangles of the Low frame's world paint
// that reached the window (each draw once, however many passes repeat it),
// taken from the Low frame through the GL seam's draw watch, transformed to
// eye space, from one vertex buffer in one draw call for each way the Low
// frame met the depth buffer, culled and projected (draws without the depth
// test first; the triangles drawn with their back faces culled, culled so
// again; the two-sided ones; the sky behind the world at the far depth
// under its own projection) with one mipmapped texture and linear fog, no
// lights, no blending and no post effect: the floor of this
// rasteriser for that view. It hands its triangles to the rasteriser in
// parts of the multitexture frame's share (each part a draw and a flush,
// so that the rasteriser works while the rest is sent, as the Low frame
// does); plain_one_flush_ms is the same handed over once, at the end. With ORB_BENCH_GRAB_DIR its last frame is kept
// too (game-frame-plain-<view>.ppm); ORB_BENCH_DRAW_TIMES prints each draw
// of one frame of each preset with its time, pixels, reach, covered (an
// alpha-tested fixed-function draw without its alpha test), instance and
// state, every instance's level choice (distance, level, boxes, triangles
// of each level), and how many pixels the scene's cuts change on that
// scene; ORB_BENCH_DRAW_ARMS=1 adds, for each large draw, its time again
// under one changed texture or target state at a time (DrawTimer::armsOf);
// ORB_BENCH_VERTEX_RUNS=<n> prints n frames' vertex-shader runs by part
// against the indices drawn (VertexRunCounter).
// ratio = low_ms / default_ms (the default frame against the Low frame of
// the same view); ratio_plain = plain_ms / low_ms.
// Counters per preset (default_, low_): _render_mode (the settings' render
// mode: 0 deferred, 1 multitexture), _ms (median frame), _fps
// (1000 / _ms), _one_flush_ms and _in_parts_ms (the medians of as many
// frames again, taken in turns with the render mode's draws handed to the
// rasteriser only at each frame's end and in its parts;
// _ratio_parts = _one_flush_ms / _in_parts_ms, the gain of the parts at
// the same place and time), _draws, _vertices (vertices sent, indices for indexed
// draws), _triangles, _state_changes and _gl_calls per frame, _blocks
// (blocks meshed after the frames), and per part of the frame
// _<part>_ms, _<part>_draws, _<part>_triangles and _<part>_state_changes:
// the mean over the split frames, each part closed by glFinish (the split
// frames are not the ones the median reads: the markers serialise the
// pipeline). The parts: think (the session's, the world's, the physics and
// the view update; _think_working_set_ms is the share of it the working set
// takes, within its budget, to read, generate, recalculate and mesh the
// world near the player); at the start view _loading_ms, _loading_fps,
// _loading_think_ms and _loading_frames: the frames of game seconds 50 to
// 60 after the session's start, as a player gets them while the start's
// area still loads (measureLoading: the game layer's frame times, the
// think beside the frame before, the window's buffer swap; _loading_fps
// counts them over their seconds as the game's frame rate watch does, the
// figure of the game's first "frame rate: " line), before the area settles
// for the other figures; in the deferred mode collect, shadow_maps (the surface
// updates: shadow maps and other render targets), gbuffer, lights, shading
// (the forward shading of the opaque scene and the background), composition
// (the composed materials' screen-wide draw, inside the shading), session_3d
// (the session's own 3D drawing), transparent (the transparent pass and the
// world objects), hdr_<stage> (each stage of the HDR chain by its name;
// hdr_chain the chain's own work between them), present; in the
// multitexture mode paint (the world's paint before the session's 3D
// drawing), session_3d and transparent (after it); in both 2d (the
// client's 2D drawing) and finish (the closing glFinish). plain_ms,
// plain_one_flush_ms, plain_fps, plain_triangles and plain_skipped_draws (draws of the Low
// frame the reference could not take: not triangles, or not float
// positions).
// Where the views stand: eye_y, feet_y and start_y (the eyes and feet of
// the Low run's player, the world's start point), walked_m (from the start
// point, across), walk_turns (stretches that turned by more than 5
// degrees) and views_apart_m (between the two presets' eyes); for the walk
// walk_stalls (stretches of both walks that made less than half a metre),
// walk_end_off_m and low_walk_end_off_m (how far each walk ended from the
// end view, across), walk_held_s and low_walk_held_s (game seconds held for
// the ground) and settle_timeouts (holds that ran out of their 60 s); for
// the start view area_settle_s (wall seconds the default's frames ran before
// the area had loaded) and area_settle_timeouts (settles that ran out of
// their 120 s).
// lp_threads (llvmpipe's rasteriser threads in the frames), cores (the
// cores the process may use) and program_lp_threads (the threads of the
// program's other benchmarks). ORB_BENCH_FRAMES=<n> sets the measured frames (default 40 after
// 270 warm-up frames at the start, 90 after the walk; 3 under
// AddressSanitizer, where the walk is 2 s); ORB_BENCH_GRAB_DIR=<folder>
// writes each run's last frame there (game-frame-<preset>-<view>.ppm).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kGameWarmUpFrames = 2;
constexpr int kWalkWarmUpFrames = 2;
constexpr int kGameFrames = 3;
constexpr int kSplitFrames = 2;
constexpr double kWalkSeconds = 2.0;
#else
// Half a second of game time past the client's fade in from black: the fade
// draws over the whole window while it runs.
constexpr int kGameWarmUpFrames = int((QelGame::Client::fadeEnd + 0.5) * 60.0);
constexpr int kWalkWarmUpFrames = 90;  // what the walk streamed in reaches the driver
constexpr int kGameFrames = 40;
constexpr int kSplitFrames = 10;
constexpr double kWalkSeconds = 60.0;
#endif
constexpr int kGameWidth = 800, kGameHeight = 600;
// The walk goes in stretches of 2 s of game time. Before each one, and
// before the measured frames, the player is held for at least half a second
// and then until the ground around it has settled, at most 60 s each time
// (a second under AddressSanitizer). The smoke run under AddressSanitizer
// never sees the area settle (each settle ran out of its time, 5 s then):
// a second of its frames takes the settle's whole path.
constexpr int kStretchSteps = 120;
constexpr int kHoldSteps = 30;
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSettleSteps = 60;
constexpr double kAreaSettleSeconds = 1.0;
constexpr int kAreaSettleFrames = 2;
#else
constexpr int kSettleSteps = 3600;
constexpr double kAreaSettleSeconds = 120.0;
constexpr int kAreaSettleFrames = 600; // 10 s of game time
#endif
constexpr int kAreaIdleFrames = 60;
// The game seconds after the session's start whose frames the loading
// figures read: the game's first frame rate report covers the ten seconds
// before its first minute.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kLoadingFrom = 0.5, kLoadingTo = 1.0;
#else
constexpr double kLoadingFrom = 50.0, kLoadingTo = 60.0;
#endif
constexpr double kAreaPassMs = 100.0;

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

// Triangles of a draw of mode with count vertices (or indices).
uint64_t trianglesOf(unsigned mode, int count)
{
    switch (mode) {
    case GL_TRIANGLES: return uint64_t(count / 3);
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
    case GL_POLYGON: return count >= 3 ? uint64_t(count - 2) : 0;
    case GL_QUADS: return uint64_t(count / 4) * 2;
    case GL_QUAD_STRIP: return count >= 4 ? uint64_t((count - 2) / 2) * 2 : 0;
    default: return 0;
    }
}

// The frame's draws counted through the GL seam's draw watch.
struct DrawTally : orb::gl::GLDrawWatch {
    uint64_t draws = 0, vertices = 0, triangles = 0;
    void drawn(unsigned mode, int, int count, unsigned, const void*) override
    {
        ++draws;
        vertices += uint64_t(count);
        triangles += trianglesOf(mode, count);
    }
};

// ORB_BENCH_VERTEX_RUNS=<n>: n frames' vertex-stage work by part. For each
// part the driver's own count of vertex-shader runs and primitives
// (pipeline statistics queries), the indices handed over, the distinct
// indices of each draw summed (what a draw costs at best: every vertex it
// uses shaded once) and what the software rasteriser's draw front end is
// expected to shade: it splits an indexed draw into segments of 1023
// indices and shades an index again unless it still sits in its slot of a
// 256-entry cache keyed by the index value, emptied for every segment.
struct VertexRunCounter : DrawTally {
    struct Part {
        std::string name;
        uint64_t draws = 0, indices = 0, distinct = 0, segmentDistinct = 0, expected = 0, arrays = 0;
        GLuint64 invocations = 0, primitives = 0;
    };
    std::vector<Part> parts;
    int current = -1;
    GLuint queries[2] = {0, 0};
    bool supported = false;

    VertexRunCounter()
    {
        GLint n = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &n);
        for (GLint i = 0; i < n && !supported; ++i) {
            const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
            supported = name && std::string_view(name) == "GL_ARB_pipeline_statistics_query";
        }
        if (!supported) {
            const auto* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
            supported = all && std::string_view(all).find("GL_ARB_pipeline_statistics_query") != std::string_view::npos;
        }
        if (supported)
            glGenQueries(2, queries);
    }
    ~VertexRunCounter()
    {
        if (supported)
            glDeleteQueries(2, queries);
    }
    // The runs the front end is expected to make, and the distinct indices
    // of each segment summed (the same with a cache that never misses).
    static std::pair<uint64_t, uint64_t> expectedRuns(const std::vector<uint32_t>& elements, unsigned mode)
    {
        // Segments hold whole triangles for triangle lists; other modes are
        // counted in plain segments (the game draws triangle lists).
        const size_t segment = mode == GL_TRIANGLES ? 1023 : 1024;
        uint64_t runs = 0, distinct = 0;
        std::array<uint32_t, 256> slot{};
        std::vector<uint32_t> seen;
        for (size_t start = 0; start < elements.size(); start += segment) {
            slot.fill(0xffffffffu);
            const size_t end = std::min(elements.size(), start + segment);
            for (size_t i = start; i < end; ++i) {
                uint32_t& s = slot[elements[i] % 256];
                if (s != elements[i]) {
                    s = elements[i];
                    ++runs;
                }
            }
            seen.assign(elements.begin() + long(start), elements.begin() + long(end));
            std::sort(seen.begin(), seen.end());
            distinct += uint64_t(std::unique(seen.begin(), seen.end()) - seen.begin());
        }
        return {runs, distinct};
    }
    void markAt(const char* part)
    {
        glFinish();
        if (current >= 0 && supported) {
            glEndQuery(GL_VERTEX_SHADER_INVOCATIONS_ARB);
            glEndQuery(GL_PRIMITIVES_SUBMITTED_ARB);
            GLuint64 v = 0, p = 0;
            glGetQueryObjectui64v(queries[0], GL_QUERY_RESULT, &v);
            glGetQueryObjectui64v(queries[1], GL_QUERY_RESULT, &p);
            parts[size_t(current)].invocations += v;
            parts[size_t(current)].primitives += p;
        }
        current = -1;
        if (!part)
            return;
        for (size_t i = 0; i < parts.size() && current < 0; ++i)
            if (parts[i].name == part)
                current = int(i);
        if (current < 0) {
            parts.push_back({part});
            current = int(parts.size()) - 1;
        }
        if (supported) {
            glBeginQuery(GL_VERTEX_SHADER_INVOCATIONS_ARB, queries[0]);
            glBeginQuery(GL_PRIMITIVES_SUBMITTED_ARB, queries[1]);
        }
    }
    void drawn(unsigned mode, int first, int count, unsigned indexType, const void* indices) override
    {
        DrawTally::drawn(mode, first, count, indexType, indices);
        if (current < 0 || count <= 0)
            return;
        Part& p = parts[size_t(current)];
        ++p.draws;
        if (!indexType) {
            p.arrays += uint64_t(count);
            return;
        }
        p.indices += uint64_t(count);
        const size_t size = indexType == GL_UNSIGNED_INT ? 4 : indexType == GL_UNSIGNED_SHORT ? 2 : 1;
        std::vector<uint8_t> bytes(size * static_cast<size_t>(count));
        GLint bound = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        if (bound)
            glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(uintptr_t(indices)), GLsizeiptr(bytes.size()),
                               bytes.data());
        else
            std::memcpy(bytes.data(), indices, bytes.size());
        std::vector<uint32_t> elements(static_cast<size_t>(count));
        for (size_t i = 0; i < elements.size(); ++i) {
            if (size == 4)
                std::memcpy(&elements[i], &bytes[i * 4], 4);
            else if (size == 2) {
                uint16_t s = 0;
                std::memcpy(&s, &bytes[i * 2], 2);
                elements[i] = s;
            } else
                elements[i] = bytes[i];
        }
        const auto [runs, inSegments] = expectedRuns(elements, mode);
        p.expected += runs;
        p.segmentDistinct += inSegments;
        std::sort(elements.begin(), elements.end());
        p.distinct += uint64_t(std::unique(elements.begin(), elements.end()) - elements.begin());
    }
    void print(const char* title) const
    {
        std::fprintf(stderr, "vertex runs: %s (driver counts %s)\n", title, supported ? "read" : "not offered");
        for (const Part& p : parts)
            if (p.draws)
                std::fprintf(stderr,
                             "  %-12s draws %6llu indices %9llu distinct %9llu in segments %9llu expected %9llu "
                             "arrays %8llu vs runs %9llu primitives %8llu  runs/index %.3f runs/distinct %.3f\n",
                             p.name.c_str(), (unsigned long long)p.draws, (unsigned long long)p.indices,
                             (unsigned long long)p.distinct, (unsigned long long)p.segmentDistinct,
                             (unsigned long long)p.expected,
                             (unsigned long long)p.arrays, (unsigned long long)p.invocations,
                             (unsigned long long)p.primitives,
                             p.indices ? double(p.invocations) / double(p.indices + p.arrays) : 0.0,
                             p.distinct ? double(p.invocations) / double(p.distinct + p.arrays) : 0.0);
    }
};

// What a part of the frame cost and drew.
struct PartFigures {
    std::string name;
    double ms = 0;
    double draws = 0, vertices = 0, triangles = 0, stateChanges = 0, glCalls = 0;
};

// The index of the part of that name, added at the end when it is new.
int partIndex(std::vector<PartFigures>& parts, const char* name)
{
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].name == name)
            return int(i);
    parts.push_back({name});
    return int(parts.size()) - 1;
}

// Time and counts of the frame's parts, each part closed by glFinish. A part
// named again adds to its first figures; the order is that of first marks.
struct FrameSplit {
    std::vector<PartFigures> parts;
    int current = -1;
    Clock::time_point started;
    uint64_t draws = 0, vertices = 0, triangles = 0, states = 0, calls = 0;
    DrawTally* tally = nullptr;

    // The part that begins now; null ends the one running.
    void markAt(const char* part)
    {
        glFinish();
        const auto now = Clock::now();
        const uint64_t s = orb::gl::glStateChangeCount(), c = orb::gl::glCallCount();
        if (current >= 0) {
            PartFigures& p = parts[size_t(current)];
            p.ms += std::chrono::duration<double, std::milli>(now - started).count();
            p.draws += double(tally->draws - draws);
            p.vertices += double(tally->vertices - vertices);
            p.triangles += double(tally->triangles - triangles);
            p.stateChanges += double(s - states);
            p.glCalls += double(c - calls);
        }
        current = part ? partIndex(parts, part) : -1;
        started = now;
        draws = tally->draws;
        vertices = tally->vertices;
        triangles = tally->triangles;
        states = s;
        calls = c;
    }
};

// ORB_BENCH_STATE_CALLS: one frame's state calls, part by part, by GL
// function name, most called first.
template <class Frame> void printStateCalls(Frame& f, const char* preset)
{
    using Counts = std::vector<std::pair<std::string, uint64_t>>;
    std::vector<std::pair<std::string, Counts>> parts;
    Counts before = orb::gl::glCallCountsByName();
    const char* open = nullptr;
    auto close = [&]() {
        const Counts now = orb::gl::glCallCountsByName();
        if (open) {
            Counts calls;
            for (const auto& [name, count] : now) {
                uint64_t was = 0;
                for (const auto& b : before)
                    if (b.first == name)
                        was = b.second;
                if (count > was && orb::gl::isStateChangeCall(name))
                    calls.emplace_back(name, count - was);
            }
            std::sort(calls.begin(), calls.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
            parts.emplace_back(open, calls);
        }
        before = now;
    };
    double tick = 0;
    f.frame(tick, nullptr, [&](const char* part) {
        close();
        open = part;
    });
    for (const auto& [part, calls] : parts) {
        uint64_t total = 0;
        for (const auto& c : calls)
            total += c.second;
        std::fprintf(stderr, "state calls %s %s: %llu\n", preset, part.c_str(), (unsigned long long)total);
        for (const auto& [name, count] : calls)
            std::fprintf(stderr, "  %6llu %s\n", (unsigned long long)count, name.c_str());
    }
}

// A counter name of a stage name (the chain's member names, such as
// "m_BasicGlare.m_Blur5xFilter"): lower case letters, digits and '_', the
// members' "m_" left out.
std::string counterName(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((i == 0 || text[i - 1] == '.') && text.compare(i, 2, "m_") == 0) {
            ++i;
            continue;
        }
        const char ch = text[i];
        if (ch >= 'A' && ch <= 'Z')
            out += char(ch - 'A' + 'a');
        else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
            out += ch;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

// The HDR chain's stage renderer with a mark before each stage (its name).
class MarkedStages : public IHDRStageRenderer {
public:
    IHDRStageRenderer* inner = nullptr;
    std::function<void(const CQelString&)> marker;

    bool renderToBitmap(scenemanager::SceneManager* manager, scenemanager::PixelMaterial* material,
                        CQelBitmap* target, int face, const SStageRect& rectangle, int flags,
                        const CQelString& name) override
    {
        mark(name);
        return inner->renderToBitmap(manager, material, target, face, rectangle, flags, name);
    }
    bool renderToBitmapNearestInside(scenemanager::SceneManager* manager, scenemanager::PixelMaterial* material,
                                     CQelBitmap* target, int face, const SStageRect& rectangle, int flags,
                                     const CQelString& name, const SStageRect& nearest, CQelBitmap* source) override
    {
        mark(name);
        return inner->renderToBitmapNearestInside(manager, material, target, face, rectangle, flags, name, nearest,
                                                  source);
    }
    bool renderToCanvas(scenemanager::SceneManager* manager, scenemanager::PixelMaterial* material, int width,
                        int height, const SStageRect& rectangle, const CQelString& name) override
    {
        mark(name);
        return inner->renderToCanvas(manager, material, width, height, rectangle, name);
    }

private:
    void mark(const CQelString& name)
    {
        if (marker)
            marker(name);
    }
};

// The triangles of the frame's world paint that reach the window, each draw
// once, in eye space with their first texture coordinates, read back from
// the vertex arrays (client memory or buffer objects) the draw is made from,
// in lists by how the draw meets the depth buffer and its faces and by its
// projection: drawn with their back faces culled (wound counter-clockwise,
// as the reference culls them) or two-sided, with or without the depth test
// and depth writes (the sky lies 4 units around the eye: drawn without
// either, or at the far depth through a projection of its own; drawn with
// both under the world's projection it would hide the world). The lists
// keep the order of their first draws.
struct TriangleTaker : DrawTally {
    struct Vertex {
        float x, y, z, u, v;
    };
    struct List {
        bool culled = true, depthTest = true, depthWrite = true;
        std::array<float, 16> projection{};
        std::vector<Vertex> vertices;
    };
    std::vector<List> lists;
    List& listFor(bool culled, bool depthTest, bool depthWrite, const std::array<float, 16>& projection)
    {
        for (List& l : lists)
            if (l.culled == culled && l.depthTest == depthTest && l.depthWrite == depthWrite &&
                l.projection == projection)
                return l;
        lists.push_back({culled, depthTest, depthWrite, projection, {}});
        return lists.back();
    }
    size_t vertexCount() const
    {
        size_t n = 0;
        for (const List& l : lists)
            n += l.vertices.size();
        return n;
    }
    bool taking = false;
    uint64_t skipped = 0;
    uint64_t mostTriangles = 0;
    float projection[16] = {};
    bool fog = false;
    float fogStart = 0, fogEnd = 0;
    std::vector<std::string> seen;
    std::vector<std::pair<GLuint, std::vector<uint8_t>>> buffers;

    void drawn(unsigned mode, int first, int count, unsigned indexType, const void* indices) override
    {
        DrawTally::drawn(mode, first, count, indexType, indices);
        if (!taking)
            return;
        if (trianglesOf(mode, count) == 0) {
            ++skipped;
            return;
        }
        GLint framebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        if (framebuffer != 0)
            return; // drawn into a target, not onto the window
        if (!glIsEnabled(GL_VERTEX_ARRAY)) {
            ++skipped;
            return;
        }
        GLint size = 0, type = 0, stride = 0, buffer = 0;
        void* pointer = nullptr;
        glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
        glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &type);
        glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
        glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &buffer);
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
        if (type != GL_FLOAT || size < 2) {
            ++skipped;
            return;
        }
        float modelview[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        GLint elementBuffer = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        // A draw repeated by another pass of the same frame is taken once.
        std::string key(reinterpret_cast<const char*>(modelview), sizeof modelview);
        const uintptr_t ids[] = {uintptr_t(buffer), uintptr_t(pointer), uintptr_t(elementBuffer),
                                 uintptr_t(indices), uintptr_t(first), uintptr_t(count), mode};
        key.append(reinterpret_cast<const char*>(ids), sizeof ids);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return;
        seen.push_back(key);
        // The vertex indices of the draw.
        std::vector<uint32_t> index(static_cast<size_t>(count));
        if (indexType == 0) {
            for (int i = 0; i < count; ++i)
                index[size_t(i)] = uint32_t(first + i);
        } else {
            const int bytes = indexType == GL_UNSIGNED_BYTE ? 1 : indexType == GL_UNSIGNED_SHORT ? 2 : 4;
            const uint8_t* from = elementBuffer ? dataOf(GLuint(elementBuffer), GL_ELEMENT_ARRAY_BUFFER) : nullptr;
            const uint8_t* at = elementBuffer ? from + uintptr_t(indices) : static_cast<const uint8_t*>(indices);
            if (elementBuffer && !from) {
                ++skipped;
                return;
            }
            for (int i = 0; i < count; ++i) {
                const uint8_t* p = at + size_t(i) * size_t(bytes);
                index[size_t(i)] = bytes == 1 ? *p : bytes == 2 ? *reinterpret_cast<const uint16_t*>(p)
                                                                : *reinterpret_cast<const uint32_t*>(p);
            }
        }
        const uint8_t* positions = arrayData(GLuint(buffer), pointer);
        if (!positions) {
            ++skipped;
            return;
        }
        const int positionStride = stride ? stride : size * 4;
        // The first texture unit's coordinates, when that array is on.
        GLint clientUnit = 0;
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientUnit);
        glClientActiveTexture(GL_TEXTURE0);
        const uint8_t* uvs = nullptr;
        int uvStride = 0;
        if (glIsEnabled(GL_TEXTURE_COORD_ARRAY)) {
            GLint uvSize = 0, uvType = 0, s = 0, b = 0;
            void* p = nullptr;
            glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &uvSize);
            glGetIntegerv(GL_TEXTURE_COORD_ARRAY_TYPE, &uvType);
            glGetIntegerv(GL_TEXTURE_COORD_ARRAY_STRIDE, &s);
            glGetIntegerv(GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, &b);
            glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &p);
            if (uvType == GL_FLOAT && uvSize >= 2) {
                uvs = arrayData(GLuint(b), p);
                uvStride = s ? s : uvSize * 4;
            }
        }
        glClientActiveTexture(GLenum(clientUnit));
        auto vertexAt = [&](uint32_t i) {
            const float* p = reinterpret_cast<const float*>(positions + size_t(i) * size_t(positionStride));
            const float x = p[0], y = p[1], z = size >= 3 ? p[2] : 0.0f;
            Vertex v;
            v.x = modelview[0] * x + modelview[4] * y + modelview[8] * z + modelview[12];
            v.y = modelview[1] * x + modelview[5] * y + modelview[9] * z + modelview[13];
            v.z = modelview[2] * x + modelview[6] * y + modelview[10] * z + modelview[14];
            if (uvs) {
                const float* t = reinterpret_cast<const float*>(uvs + size_t(i) * size_t(uvStride));
                v.u = t[0];
                v.v = t[1];
            } else {
                v.u = (x + z) * 0.25f;
                v.v = y * 0.25f;
            }
            return v;
        };
        // As a list of triangles, by the draw's face culling.
        GLint cullMode = GL_BACK, frontFace = GL_CCW;
        glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
        glGetIntegerv(GL_FRONT_FACE, &frontFace);
        const bool culled = glIsEnabled(GL_CULL_FACE);
        if (culled && cullMode == GL_FRONT_AND_BACK)
            return; // draws nothing
        GLboolean depthWrite = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        std::array<float, 16> drawProjection{};
        glGetFloatv(GL_PROJECTION_MATRIX, drawProjection.data());
        std::vector<Vertex>& list =
            listFor(culled, glIsEnabled(GL_DEPTH_TEST), depthWrite == GL_TRUE, drawProjection).vertices;
        const bool reversed = culled && ((frontFace == GL_CW) != (cullMode == GL_FRONT));
        const uint64_t before = list.size() / 3;
        auto triangle = [&](int a, int b, int c) {
            if (reversed)
                std::swap(b, c);
            list.push_back(vertexAt(index[size_t(a)]));
            list.push_back(vertexAt(index[size_t(b)]));
            list.push_back(vertexAt(index[size_t(c)]));
        };
        switch (mode) {
        case GL_TRIANGLES:
            for (int i = 0; i + 2 < count; i += 3)
                triangle(i, i + 1, i + 2);
            break;
        case GL_TRIANGLE_STRIP:
            for (int i = 0; i + 2 < count; ++i)
                i % 2 ? triangle(i + 1, i, i + 2) : triangle(i, i + 1, i + 2);
            break;
        case GL_TRIANGLE_FAN:
        case GL_POLYGON:
            for (int i = 1; i + 1 < count; ++i)
                triangle(0, i, i + 1);
            break;
        case GL_QUADS:
            for (int i = 0; i + 3 < count; i += 4) {
                triangle(i, i + 1, i + 2);
                triangle(i, i + 2, i + 3);
            }
            break;
        case GL_QUAD_STRIP:
            for (int i = 0; i + 3 < count; i += 2) {
                triangle(i, i + 1, i + 3);
                triangle(i, i + 3, i + 2);
            }
            break;
        default: break;
        }
        // The projection and fog of the draw with the most triangles.
        const uint64_t added = list.size() / 3 - before;
        if (added > mostTriangles) {
            mostTriangles = added;
            glGetFloatv(GL_PROJECTION_MATRIX, projection);
            fog = glIsEnabled(GL_FOG);
            glGetFloatv(GL_FOG_START, &fogStart);
            glGetFloatv(GL_FOG_END, &fogEnd);
        }
    }

    // Client memory as it is; a buffer object's bytes read back once.
    const uint8_t* arrayData(GLuint buffer, const void* pointer)
    {
        if (!buffer)
            return static_cast<const uint8_t*>(pointer);
        const uint8_t* data = dataOf(buffer, GL_ARRAY_BUFFER);
        return data ? data + uintptr_t(pointer) : nullptr;
    }
    const uint8_t* dataOf(GLuint buffer, GLenum target)
    {
        for (auto& b : buffers)
            if (b.first == buffer)
                return b.second.data();
        const GLenum binding = target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING;
        GLint bound = 0;
        glGetIntegerv(binding, &bound);
        glBindBuffer(target, buffer);
        GLint size = 0;
        glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        std::vector<uint8_t> bytes(size_t(std::max(size, 0)));
        if (size > 0)
            glGetBufferSubData(target, 0, size, bytes.data());
        glBindBuffer(target, GLuint(bound));
        if (bytes.empty())
            return nullptr;
        buffers.emplace_back(buffer, std::move(bytes));
        return buffers.back().second.data();
    }
};

// Each draw of a frame timed alone (glFinish before it and at the next draw
// or mark) with the state it draws under, printed to stderr when
// ORB_BENCH_DRAW_TIMES is set: where a part's time goes, draw by draw.
struct DrawTimer : DrawTally {
    struct Row {
        std::string part, state;
        unsigned mode = 0;
        int count = 0;
        double ms = 0;
        GLuint samples = 0; // fragments that passed the depth test
        GLuint reach = 0;   // fragments with the depth test passing all
        long covered = -1;  // the same without the alpha test (alpha-tested fixed-function draws)
        std::string instance; // the mesh whose painting made the draw
    };
    std::vector<Row> rows;
    size_t unnamed = 0; // the first row no painting has claimed yet
    std::string part;
    Clock::time_point since;
    bool open = false;
    bool canvasQuerying = false; // the scene's own occlusion query runs
    GLuint boxQuery = 0;         // the scene's query of the box being drawn
    struct {
        unsigned mode = 0;
        int first = 0, count = 0;
        unsigned indexType = 0;
        const void* indices = nullptr;
    } boxDraw;
    GLuint query = 0, reachQuery = 0;
    long lastCovered = -1; // reachOf's count without the alpha test

    ~DrawTimer()
    {
        if (query)
            glDeleteQueries(1, &query);
        if (reachQuery)
            glDeleteQueries(1, &reachQuery);
    }
    // The fragments the draw makes where nothing covers them: its faces in
    // the view that the face culling keeps, drawn once more before it with
    // the depth test passing all and nothing written. Few pixels with a
    // large reach: hidden behind nearer geometry; no reach: outside the view
    // or facing away.
    GLuint reachOf(unsigned mode, int first, int count, unsigned indexType, const void* indices)
    {
        if (!reachQuery)
            glGenQueries(1, &reachQuery);
        GLint depthFunc = GL_LESS;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        GLboolean colour[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}, depthWrite = GL_TRUE;
        glGetBooleanv(GL_COLOR_WRITEMASK, colour);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_ALWAYS);
        // The draw once more, counting the fragments that pass.
        auto samples = [&] {
            glBeginQuery(GL_SAMPLES_PASSED, reachQuery);
            if (indexType)
                glDrawElements(GLenum(mode), count, GLenum(indexType), indices);
            else
                glDrawArrays(GLenum(mode), first, count);
            glEndQuery(GL_SAMPLES_PASSED);
            GLuint passed = 0;
            glGetQueryObjectuiv(reachQuery, GL_QUERY_RESULT, &passed);
            return passed;
        };
        const GLuint reach = samples();
        lastCovered = -1;
        if (glIsEnabled(GL_ALPHA_TEST)) {
            // Every fragment the draw's triangles cover, whatever the
            // texture's alpha.
            glDisable(GL_ALPHA_TEST);
            lastCovered = long(samples());
            glEnable(GL_ALPHA_TEST);
        }
        glDepthFunc(GLenum(depthFunc));
        glDepthMask(depthWrite);
        glColorMask(colour[0], colour[1], colour[2], colour[3]);
        return reach;
    }
    void close()
    {
        glFinish();
        if (open) {
            rows.back().ms += msSince(since);
            glEndQuery(GL_SAMPLES_PASSED);
            glGetQueryObjectuiv(query, GL_QUERY_RESULT, &rows.back().samples);
        }
        open = false;
    }
    void begin(Row row)
    {
        rows.push_back(std::move(row));
        if (!query)
            glGenQueries(1, &query);
        glBeginQuery(GL_SAMPLES_PASSED, query);
        open = true;
        since = Clock::now();
    }
    // The scene's frame log names each instance after its painting: the draws
    // since the last name are its own.
    void painted(const std::string& name)
    {
        for (; unnamed < rows.size(); ++unnamed)
            if (rows[unnamed].mode)
                rows[unnamed].instance = name;
    }
    void markAt(const char* at)
    {
        close();
        unnamed = rows.size();
        part = at ? at : "";
        if (at)
            begin({part, "(until its first draw)", 0, 0, 0, 0, 0, -1, {}});
    }
    // The scene's occlusion boxes: one row each ("occlusion box"), timed but
    // without pixels of their own (the scene's query counts them).
    void canvasQuery(bool begins) override
    {
        close();
        canvasQuerying = begins;
        if (begins) {
            rows.push_back({part, "occlusion box", 0, 0, 0, 0, 0, -1, {}});
            since = Clock::now();
        } else {
            glFinish();
            Row& box = rows.back();
            box.ms += msSince(since);
            // What the box's query passed, and what it covers with the depth
            // test passing all (the fragments the rasteriser tested).
            if (boxQuery)
                glGetQueryObjectuiv(boxQuery, GL_QUERY_RESULT, &box.samples);
            if (box.count > 0)
                box.reach = reachOf(boxDraw.mode, boxDraw.first, boxDraw.count, boxDraw.indexType, boxDraw.indices);
            boxQuery = 0;
        }
    }
    void drawn(unsigned mode, int first, int count, unsigned indexType, const void* indices) override
    {
        DrawTally::drawn(mode, first, count, indexType, indices);
        if (canvasQuerying) {
            rows.back().count += count;
            GLint current = 0;
            glGetQueryiv(GL_SAMPLES_PASSED, GL_CURRENT_QUERY, &current);
            boxQuery = GLuint(current);
            boxDraw = {mode, first, count, indexType, indices};
            return;
        }
        close();
        const GLuint reach = reachOf(mode, first, count, indexType, indices);
        GLint unit = 0, width = 0, height = 0, magnify = 0, minify = 0, lights = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        glActiveTexture(GL_TEXTURE0);
        const bool textured = glIsEnabled(GL_TEXTURE_2D);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnify);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minify);
        glActiveTexture(GLenum(unit));
        for (int i = 0; i < 8; ++i)
            lights += glIsEnabled(GL_LIGHT0 + i) ? 1 : 0;
        GLboolean depthWrite = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        GLint framebuffer = 0, program = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        char text[200];
        std::snprintf(text, sizeof text,
                      "target %d program %d lights %d/%d colour-material %d texture %d %dx%d filters %x/%x blend %d "
                      "alpha-test %d fog %d cull %d depth test/write %d/%d",
                      framebuffer, program, int(glIsEnabled(GL_LIGHTING)), lights,
                      int(glIsEnabled(GL_COLOR_MATERIAL)), int(textured), width, height, magnify, minify,
                      int(glIsEnabled(GL_BLEND)), int(glIsEnabled(GL_ALPHA_TEST)), int(glIsEnabled(GL_FOG)),
                      int(glIsEnabled(GL_CULL_FACE)), int(glIsEnabled(GL_DEPTH_TEST)), int(depthWrite));
        std::string state = text;
        if (std::getenv("ORB_BENCH_DRAW_ARMS") && mode == GL_TRIANGLES && count >= 20000 && width > 0)
            state += armsOf(mode, first, count, indexType, indices);
        begin({part, state, mode, count, 0, 0, reach, lastCovered, {}});
    }
    // ORB_BENCH_DRAW_ARMS (with ORB_BENCH_DRAW_TIMES): a triangle draw of
    // 20 000 indices or more drawn again under one changed state at a time,
    // seven rounds in turns, each to a glFinish, the depth test "less or
    // equal" so that the draw's own fragments pass again: as it is; its
    // texture (unit 0) with nearest mipmap, with no mipmaps, from two
    // levels down (a quarter of the page); in the G-buffer the colour target
    // alone and all targets but the colour. The medians follow the row's
    // state ("arms ...", 0 for an arm not taken).
    std::string armsOf(unsigned mode, int first, int count, unsigned indexType, const void* indices)
    {
        GLint depthFunc = GL_LESS, unit = 0, minify = 0, base = 0, buffers[3] = {0, 0, 0};
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        for (int i = 0; i < 3; ++i)
            glGetIntegerv(GL_DRAW_BUFFER0 + i, &buffers[i]);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        glActiveTexture(GL_TEXTURE0);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minify);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &base);
        const bool gbuffer = buffers[1] != GL_NONE;
        glDepthFunc(GL_LEQUAL);
        constexpr int kArms = 6;
        std::vector<double> t[kArms];
        const auto once = [&] {
            glFinish();
            const auto t0 = Clock::now();
            if (indexType)
                glDrawElements(GLenum(mode), count, GLenum(indexType), indices);
            else
                glDrawArrays(GLenum(mode), first, count);
            glFinish();
            return msSince(t0);
        };
        for (int round = 0; round < 7; ++round)
            for (int k = 0; k < kArms; ++k) {
                const int a = (k + round) % kArms;
                if ((a == 4 || a == 5) && !gbuffer)
                    continue;
                if (a == 1)
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
                if (a == 2)
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                if (a == 3)
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, base + 2);
                if (a == 4) {
                    const GLenum only[3] = {GL_NONE, GL_NONE, GLenum(buffers[2])};
                    glDrawBuffers(3, only);
                }
                if (a == 5) {
                    const GLenum two[3] = {GLenum(buffers[0]), GLenum(buffers[1]), GL_NONE};
                    glDrawBuffers(3, two);
                }
                t[a].push_back(once());
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, base);
                if (a >= 4) {
                    const GLenum all[3] = {GLenum(buffers[0]), GLenum(buffers[1]), GLenum(buffers[2])};
                    glDrawBuffers(gbuffer ? 3 : 1, all);
                }
            }
        glActiveTexture(GLenum(unit));
        glDepthFunc(GLenum(depthFunc));
        std::string out = " arms asis/mipnearest/linear/quarterpage/colouronly/nocolour";
        for (auto& v : t) {
            std::sort(v.begin(), v.end());
            char b[32];
            std::snprintf(b, sizeof b, " %.3f", v.empty() ? 0.0 : v[v.size() / 2]);
            out += b;
        }
        return out;
    }
    void print(const char* title) const
    {
        std::fprintf(stderr, "draw times: %s\n", title);
        for (const Row& r : rows)
            std::fprintf(stderr, "  %-12s %7.3f ms mode %u count %8d pixels %8u reach %8u covered %8ld %-26s %s\n",
                         r.part.c_str(), r.ms, r.mode, r.count, r.samples, r.reach, r.covered,
                         r.instance.c_str(), r.state.c_str());
        // Per part: the draws and triangles, those that passed no pixel, and
        // the scene's occlusion boxes with their time.
        struct Sums {
            int draws = 0, blind = 0, boxes = 0, boxesHidden = 0, boxesWide = 0;
            uint64_t triangles = 0, blindTriangles = 0, boxReach = 0, boxPassed = 0;
            double boxMs = 0, wideMs = 0;
        };
        std::vector<std::pair<std::string, Sums>> parts;
        for (const Row& r : rows) {
            auto at = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.first == r.part; });
            if (at == parts.end())
                at = parts.insert(parts.end(), {r.part, Sums{}});
            Sums& sums = at->second;
            if (r.state == "occlusion box") {
                ++sums.boxes;
                sums.boxMs += r.ms;
                sums.boxReach += r.reach;
                sums.boxPassed += r.samples;
                sums.boxesHidden += r.samples == 0 ? 1 : 0;
                // A box over a tenth of the window or more.
                if (r.reach >= 48000) {
                    ++sums.boxesWide;
                    sums.wideMs += r.ms;
                }
            } else if (r.mode) {
                const uint64_t triangles = trianglesOf(r.mode, r.count);
                ++sums.draws;
                sums.triangles += triangles;
                if (r.samples == 0) {
                    ++sums.blind;
                    sums.blindTriangles += triangles;
                }
            }
        }
        for (const auto& [part, sums] : parts)
            std::fprintf(stderr,
                         "draw sums: %s %-12s draws %d triangles %llu passing no pixel: draws %d triangles %llu; "
                         "occlusion boxes %d %.3f ms (%d hidden; fragments covered %llu, passed %llu; %d boxes "
                         "over a tenth of the window %.3f ms)\n",
                         title, part.c_str(), sums.draws, static_cast<unsigned long long>(sums.triangles),
                         sums.blind, static_cast<unsigned long long>(sums.blindTriangles), sums.boxes, sums.boxMs,
                         sums.boxesHidden, static_cast<unsigned long long>(sums.boxReach),
                         static_cast<unsigned long long>(sums.boxPassed), sums.boxesWide, sums.wideMs);
    }
};

// The plain reference: the taken triangles from one buffer object, a draw
// for each list (its culling and depth state), one mipmapped texture, linear
// fog, nothing else.
void grabWindow(const std::string& name);

struct PlainReference {
    std::string error;
    double frameMs = 0; // handed to the rasteriser in the Low frame's parts
    double wholeMs = 0; // handed over once, at the end
    uint64_t triangles = 0;

    void run(const TriangleTaker& taken, int frames, const std::string& grabName)
    {
        triangles = taken.vertexCount() / 3;
        if (triangles == 0) {
            error = "the Low frame gave the plain reference no triangles";
            return;
        }
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUseProgram(0);
        for (int unit = 7; unit >= 0; --unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_3D);
            glDisable(GL_TEXTURE_CUBE_MAP);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        for (int unit = 7; unit >= 0; --unit) {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glViewport(0, 0, kGameWidth, kGameHeight);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadMatrixf(taken.projection);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glColor4f(1, 1, 1, 1);

        // A 256 x 256 texture of blocks of noise with its mipmaps.
        constexpr int kSide = 256;
        std::vector<uint32_t> texels(size_t(kSide) * kSide);
        uint32_t seed = 12345;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const uint32_t g = 96 + ((seed >> 24) & 63) + (((x / 16) + (y / 16)) % 2) * 64;
                texels[size_t(y) * kSide + size_t(x)] = 0xFF000000u | (g / 2) << 16 | g << 8 | (g / 3);
            }
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

        const float far = taken.projection[10] != -1.0f
                              ? taken.projection[14] / (taken.projection[10] + 1.0f)
                              : 1024.0f;
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        const bool gameFog = taken.fog && taken.fogEnd > taken.fogStart;
        glFogf(GL_FOG_START, gameFog ? taken.fogStart : std::abs(far) * 0.5f);
        glFogf(GL_FOG_END, gameFog ? taken.fogEnd : std::abs(far));
        const float fogColour[4] = {0.6f, 0.7f, 0.9f, 1.0f};
        glFogfv(GL_FOG_COLOR, fogColour);

        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // The lists drawn without the depth test first (as the sky is, before
        // the world), then the others in the order of their first draws.
        std::vector<const TriangleTaker::List*> order;
        for (int depthTested = 0; depthTested < 2; ++depthTested)
            for (const TriangleTaker::List& l : taken.lists)
                if (l.depthTest == (depthTested == 1))
                    order.push_back(&l);
        std::vector<TriangleTaker::Vertex> all;
        for (const TriangleTaker::List* l : order)
            all.insert(all.end(), l->vertices.begin(), l->vertices.end());
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(TriangleTaker::Vertex)), all.data(),
                     GL_STATIC_DRAW);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(TriangleTaker::Vertex), nullptr);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(TriangleTaker::Vertex),
                          reinterpret_cast<const void*>(offsetof(TriangleTaker::Vertex, u)));
        glClearColor(0.6f, 0.7f, 0.9f, 1.0f);

        // share: vertices handed to the rasteriser together (a draw and a
        // flush each), 0 one hand-over at the end.
        auto timeFrames = [&](int share) {
            const GLint part = share > 0 ? GLint(share / 3 * 3) : 0;
            std::vector<double> times;
            for (int i = 0; i < frames + 1; ++i) {
                const auto t0 = Clock::now();
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                GLint first = 0;
                for (const TriangleTaker::List* l : order) {
                    glMatrixMode(GL_PROJECTION);
                    glLoadMatrixf(l->projection.data());
                    glMatrixMode(GL_MODELVIEW);
                    l->culled ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
                    l->depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
                    glDepthMask(l->depthWrite ? GL_TRUE : GL_FALSE);
                    const GLint count = GLint(l->vertices.size());
                    for (GLint done = 0; done < count;) {
                        const GLint n = part > 0 ? std::min(part, count - done) : count - done;
                        glDrawArrays(GL_TRIANGLES, first + done, n);
                        done += n;
                        if (part > 0)
                            glFlush();
                    }
                    first += count;
                }
                glFinish();
                if (i > 0) // the first sends the buffer and texture to the driver
                    times.push_back(msSince(t0));
            }
            return medianOf(times);
        };
        wholeMs = timeFrames(0);
        frameMs = timeFrames(MultiTextureRenderMode::kFlushAfterVertices);
        grabWindow(grabName);

        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &buffer);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
        if (glGetError() != GL_NO_ERROR)
            error = "the plain reference left an OpenGL error";
    }
};

struct PresetFrames {
    std::string error;
    int renderMode = 0; // the render mode the settings started the view in
    double frameMs = 0;
    // Frames handed to the rasteriser only at their end and in the render
    // mode's parts, one after the other at the same place.
    double oneFlushMs = 0, inPartsMs = 0;
    double glCallsUnmarked = 0;
    int blocks = 0;
    double workingSetMs = 0; // of the think, per split frame
    std::vector<PartFigures> parts;
    PartFigures whole;
    PlainReference plain;
    uint64_t plainSkipped = 0;
    CVector3 eye, feet, start;
    // The walk view's turns (a stretch turned by more than 5 degrees), its
    // stretches that made less than half a metre, where the walk ended, the
    // game seconds it held its player for the ground to settle, and the
    // holds that ran out of time first.
    int turns = 0;
    int stalls = 0;
    CVector3 walkEnd;
    double heldSeconds = 0;
    int settleTimeouts = 0;
    double areaSettleSeconds = 0;
    int areaSettleTimeouts = 0;
    // The frames while the start's area still loads, as played.
    double loadingMs = 0, loadingFps = 0, loadingThinkMs = 0;
    int loadingFrames = 0;
    // The settled frames as played (measurePlayed).
    struct Played {
        double meanMs = 0, medianMs = 0, maxMs = 0, fps = 0, gameSeconds = 0;
        double shadowMs = 0, shadowTriangles = 0; // the sun maps' stage, per frame
        int frames = 0, hitches = 0, shadowRedraws = 0;
    } played;
};

constexpr int kViewStart = 0, kViewWalk = 1;

// The walk view's path over the seed world, across (x, z) from the player's
// start point: down the slope to the east and to the lake's shore, a path
// a walker holding forward and jump gets along without a stall. The view
// stands at its end, on the shore, looking north over the water.
constexpr std::array<std::array<float, 2>, 7> kWalkPath = {
    {{208.0f, -48.0f}, {220.7f, -57.2f}, {227.0f, -59.4f}, {234.0f, -57.5f}, {240.6f, -55.3f},
     {246.4f, -53.6f}, {245.8f, -60.7f}}};
const CVector3 kWalkView(245.8f, 97.05f, -60.7f);
constexpr float kWalkViewYaw = 352.0f;
// A point of the path is reached within 1.5 m.
constexpr float kWalkPointReach = 1.5f;

float acrossDistance(const CVector3& a, float x, float z) { return std::hypot(a.x - x, a.z - z); }

// The walk of the second view, through the player's real keys, movement and
// physics: forward with the jump key held (over steps and plants) towards
// the next point of the path. Where it reaches a point it lets go of the
// keys until the next stretch turns it to the point after. While paused
// it holds no key.
class PathWalk : public QelGame::BaseAutomatedTest {
public:
    void start() override
    {
        if (m_interface)
            m_interface->setActive(2);
    }
    void think(double) override
    {
        if (!m_interface || paused || done())
            return;
        QelGame::EntityInstance* player = m_interface->getPlayer();
        if (!player)
            return;
        const auto& point = kWalkPath[next];
        if (acrossDistance(player->ei_getPosition(), point[0], point[1]) < kWalkPointReach) {
            ++next;
            paused = true;
            return;
        }
        m_interface->addKeys(QelGame::NetKey::FORWARD | QelGame::NetKey::JUMP);
    }
    bool done() const { return next >= kWalkPath.size(); }
    // The player's yaw (degrees: 0 looks along +z, 90 along +x) that faces
    // the next point from there.
    float heading(const CVector3& at) const
    {
        const auto& point = kWalkPath[std::min(next, kWalkPath.size() - 1)];
        const float yaw = std::atan2(point[0] - at.x, point[1] - at.z) * 57.29578f;
        return yaw < 0 ? yaw + 360.0f : yaw;
    }
    size_t next = 1;
    bool paused = false;
};

// The ground a walk meets around the feet is settled: the working set's
// area phase is over, no job of a block worker waits or runs, every block
// under a box of 18 x 12 x 18 m around the feet (a stretch of the walk goes
// less than 9 m) is loaded and active, and
// no worker holds a block of the 3 x 3 columns around the feet, from the
// block below them to the one above. A walk that starts each stretch only
// on settled ground meets the same ground in every run, however fast the
// machine loads it.
bool groundSettled(COstrelController* controller, const CVector3& feet)
{
    if (!controller || controller->getPhase() != 1 || !controller->areJobsIdle())
        return false;
    if (!controller->isBoxActive(CBox(feet - CVector3(9.0f, 8.0f, 9.0f), feet + CVector3(9.0f, 4.0f, 9.0f))))
        return false;
    const CIVector3 at = controller->voxelToBlock(controller->positionToVoxel(feet));
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (controller->isBlockBusy(CIVector3(at.x + dx, at.y + dy, at.z + dz)))
                    return false;
    return true;
}

// The player put at the place and rotation, at rest: without its velocity
// a player held for many thinks would fall from there with all the speed
// the held thinks gave it.
void holdAt(QelGame::EntityInstance* player, const CVector3& at, const QelGame::NetRotation& rotation)
{
    player->ei_setPosition(at);
    player->ei_setRotation(rotation);
    if (QelGame::NetEntity* body = player->ei_getEntity()) {
        QelGame::NetPositionData data = body->getPositionData();
        data.position = at;
        data.velocity = data.angularVelocity = data.selfMove = CVector3(0, 0, 0);
        body->setPositionData(data);
    }
}

// With ORB_BENCH_GRAB_DIR set, the window as the last frame left it, as a
// PPM file of that folder, to see what a run measured.
void grabWindow(const std::string& name)
{
    const char* dir = std::getenv("ORB_BENCH_GRAB_DIR");
    if (!dir || !*dir)
        return;
    std::vector<uint8_t> pixels(size_t(kGameWidth) * kGameHeight * 3);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kGameWidth, kGameHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    const std::string path = std::string(dir) + "/" + name + ".ppm";
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fprintf(out, "P6 %d %d 255\n", kGameWidth, kGameHeight);
        for (int y = kGameHeight - 1; y >= 0; --y) // bottom row first in OpenGL
            std::fwrite(pixels.data() + size_t(y) * kGameWidth * 3, 1, size_t(kGameWidth) * 3, out);
        std::fclose(out);
    }
}

// A player who stands at the start a while sees the whole area around
// loaded, not the blocks of the first seconds: at the start view the
// triangles drawn grow to more than twice those of the first 5 s over the
// first game minute, and the frame with them. The view's meshes are asked for as it is drawn and the
// area widens by the game's slow steps, so at least kAreaSettleFrames frames
// run (the clock of the day held), and then on until the working set has
// been idle (no worker holds a block, no job in flight, no background walk,
// the far-view queues empty) and no segment was meshed for kAreaIdleFrames
// frames in a row, at most kAreaSettleSeconds of wall time. The workers'
// jobs alone do not say it: a worker writes its generated block into the
// storage, and the walk recalculates and meshes it, for a hundred frames
// and more without a job in flight, so the settle had ended with a third
// of the area still to load in the measured frames. The frames tick the world at the
// benchmark's 1/60 s step, which gives a tick's pass a third of the budget
// the game's frame gets at these frame rates (longer than 50 ms: the whole
// budget), so after each frame the working set's passes run on (with the
// whole budget each) for up to kAreaPassMs of wall time: the area is the
// one a player sees after standing a while, reached in less wall time.
void settleArea(PlayerFrame& f, QelGame::Server* server, PresetFrames& r, double& tick)
{
    QelGame::NetSystem* system = server->getNetSystem();
    COstrelController* controller = system ? system->getVoxelController() : nullptr;
    if (!controller)
        return;
    const double day = system->getDayTime();
    const auto start = Clock::now();
    int idle = 0;
    int meshed = controller->getMeshedSegmentCount();
    for (int frames = 0; frames < kAreaSettleFrames || idle < kAreaIdleFrames; ++frames) {
        if (msSince(start) >= kAreaSettleSeconds * 1000.0)
            break;
        f.frame(tick);
        const auto passes = Clock::now();
        while (!controller->isWorkingSetIdle() && msSince(passes) < kAreaPassMs)
            if (!controller->updateworking())
                sysSleep(1);
        const int now = controller->getMeshedSegmentCount();
        idle = controller->isWorkingSetIdle() && now == meshed ? idle + 1 : 0;
        meshed = now;
    }
    system->setDayTime(day);
    r.areaSettleSeconds = msSince(start) / 1000.0;
    r.areaSettleTimeouts += idle < kAreaIdleFrames;
}

// ORB_BENCH_LOADING_SPLIT=1: the main thread's time and the triangles of
// each part of the loading frames, as played (no glFinish between the
// parts: a part that waits for the rasteriser shows the wait, and the swap
// is a part of its own), with the session's think and its working set, the
// buffers handed to the driver, the geometry made resident and the blocks
// meshed, per frame; printed for the loading frames and for as many frames
// once the area has settled (before the other figures' frames). With
// ORB_BENCH_LOADING_SPLIT=frames each frame gets a line of its own.
// ORB_BENCH_LOADING_WINDOW=<from>,<to> measures other game seconds than
// 50 to 60 (the loading figures then read those).
struct LoadingSplit {
    std::vector<PartFigures> parts;
    int current = -1;
    Clock::time_point started;
    int frames = 0;
    double uploads = 0, updates = 0, textures = 0, newResident = 0, workingSetMs = 0, sessionThinkMs = 0;
    double blocksMeshed = 0;
    uint64_t uploadsAt = 0, updatesAt = 0, texturesAt = 0;
    int64_t bufferBytesAt = 0;
    double bufferBytesGrown = 0; // the frames' growth of the GL buffers held, where they grew
    int residentAt = 0, meshedAt = 0;
    double workingSetAt = 0;
    DrawTally tally;
    uint64_t trianglesAt = 0;

    static bool wanted() { return std::getenv("ORB_BENCH_LOADING_SPLIT") != nullptr; }
    // ORB_BENCH_LOADING_SPLIT=frames: every frame listed too.
    bool listFrames = wanted() && std::string_view(std::getenv("ORB_BENCH_LOADING_SPLIT")) == "frames";
    void markAt(const char* part)
    {
        const auto now = Clock::now();
        if (current >= 0) {
            parts[size_t(current)].ms += std::chrono::duration<double, std::milli>(now - started).count();
            parts[size_t(current)].triangles += double(tally.triangles - trianglesAt);
        }
        trianglesAt = tally.triangles;
        current = part ? partIndex(parts, part) : -1;
        started = now;
    }
    void begin(PlayerFrame& f)
    {
        uploadsAt = orb::gl::glCallCount("glBufferDataARB");
        bufferBytesAt = GLBufferObject::liveBytes();
        updatesAt = orb::gl::glCallCount("glBufferSubDataARB");
        texturesAt = orb::gl::glCallCount("glTexImage2D") + orb::gl::glCallCount("glTexSubImage2D");
        residentAt = DeferredVertexBlaster_Controller::instance().getCount();
        meshedAt = f.session->meshedBlocks();
        workingSetAt = f.session->workingSetMs();
    }
    void end(PlayerFrame& f, double thinkMs)
    {
        ++frames;
        uploads += double(orb::gl::glCallCount("glBufferDataARB") - uploadsAt);
        bufferBytesGrown += double(std::max<int64_t>(0, GLBufferObject::liveBytes() - bufferBytesAt));
        updates += double(orb::gl::glCallCount("glBufferSubDataARB") - updatesAt);
        textures += double(orb::gl::glCallCount("glTexImage2D") + orb::gl::glCallCount("glTexSubImage2D") -
                           texturesAt);
        newResident += double(std::max(0, DeferredVertexBlaster_Controller::instance().getCount() - residentAt));
        blocksMeshed += double(f.session->meshedBlocks() - meshedAt);
        workingSetMs += f.session->workingSetMs() - workingSetAt;
        sessionThinkMs += thinkMs;
    }
    // One frame as played with its parts marked, the deferred mode's stages among them.
    void frame(PlayerFrame& f, double& tick)
    {
        orb::gl::setGLDrawWatch(&tally);
        const uint64_t trianglesBefore = tally.triangles;
        auto* mode = dynamic_cast<DeferredRenderMode*>(f.view.getRenderMode());
        static const char* const kStages[] = {"collect", "shadow_maps", "gbuffer",   "lights",
                                              "shading", "composition", "hdr_chain", "present"};
        if (mode)
            mode->setStageMarker([&](EDeferredStage stage) {
                markAt(stage != EDeferredStage::End ? kStages[static_cast<int>(stage)] : "paint_end");
            });
        begin(f);
        std::vector<std::pair<double, double>> before;
        for (const PartFigures& p : parts)
            before.emplace_back(p.ms, p.triangles);
        const auto t0 = Clock::now();
        const double uploadsBefore = uploads, residentBefore = newResident, meshedBefore = blocksMeshed,
                     grownBefore = bufferBytesGrown;
        f.frame(tick, nullptr, [&](const char* part) { markAt(part); });
        end(f, tick);
        if (listFrames) {
            std::printf("frame %d: %.1f ms, think %.1f, uploads %.0f (%.0f KiB), resident %.0f, meshed %.0f, "
                        "triangles %.0fk:",
                        frames, msSince(t0), tick, uploads - uploadsBefore, (bufferBytesGrown - grownBefore) / 1024.0,
                        newResident - residentBefore, blocksMeshed - meshedBefore,
                        double(tally.triangles - trianglesBefore) / 1000.0);
            for (size_t i = 0; i < parts.size(); ++i) {
                const double ms = parts[i].ms - (i < before.size() ? before[i].first : 0.0);
                const double triangles = parts[i].triangles - (i < before.size() ? before[i].second : 0.0);
                if (ms >= 0.5)
                    std::printf(" %s %.1f/%.0fk", parts[i].name.c_str(), ms, triangles / 1000.0);
            }
            std::printf("\n");
        }
        if (mode)
            mode->setStageMarker(nullptr);
        orb::gl::setGLDrawWatch(nullptr);
    }
    void print(const char* title) const
    {
        if (frames == 0)
            return;
        std::printf("%s: %d frames, per frame: session think %.2f ms (working set %.2f), buffer uploads %.1f, "
                    "buffer updates %.1f, texture uploads %.1f, geometry made resident %.1f, blocks meshed %.2f, GL buffers "
                    "grown %.1f KiB\n",
                    title, frames, sessionThinkMs / frames, workingSetMs / frames, uploads / frames,
                    updates / frames, textures / frames, newResident / frames, blocksMeshed / frames,
                    bufferBytesGrown / frames / 1024.0);
        for (const PartFigures& p : parts)
            std::printf("  %-14s %7.2f ms %8.1fk triangles\n", p.name.c_str(), p.ms / frames, p.triangles / frames / 1000.0);
    }
};

// The frames a player gets while the area around the start still loads
// (the area's settle waits for what the game's first minutes are still
// loading): from the session's start, as the game layer runs them, each
// frame's think and paint over the time the frame before took (clamped as
// the game layer clamps it), ended as played (PlayerFrame::asPlayed), until
// kLoadingTo of game time. The frames from kLoadingFrom on are measured
// from the start of one to the start of the next, the game's frame rate
// watch's frames: their median, their count over their seconds, and the
// median of their sessions' thinks (most of it the working set's pass
// within its budget). The day's clock is set back afterwards.
void measureLoading(PlayerFrame& f, QelGame::Server* server, PresetFrames& r, double& tick)
{
    LoadingSplit split;
    QelGame::NetSystem* system = server->getNetSystem();
    const double day = system ? system->getDayTime() : 0.0;
    f.asPlayed = true;
    std::vector<double> frames, thinks;
    double gameTime = 0.0, wall = 0.0;
    double loadingFrom = kLoadingFrom, loadingTo = kLoadingTo;
    if (const char* window = std::getenv("ORB_BENCH_LOADING_WINDOW"))
        if (std::sscanf(window, "%lf,%lf", &loadingFrom, &loadingTo) != 2 || loadingTo <= loadingFrom)
            loadingFrom = kLoadingFrom, loadingTo = kLoadingTo;
    auto last = Clock::now();
    while (gameTime < loadingTo) {
        const double step = f.step;
        if (LoadingSplit::wanted() && gameTime >= loadingFrom)
            split.frame(f, tick);
        else
            f.frame(tick);
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        if (gameTime >= loadingFrom) {
            frames.push_back(elapsed * 1000.0);
            thinks.push_back(tick);
            wall += elapsed;
        }
        gameTime += step;
        f.step = std::clamp(elapsed, CGameLayer::kMinFrameTime, CGameLayer::kMaxFrameTime);
    }
    glFinish();
    f.asPlayed = false;
    f.step = kFrameTime;
    if (system)
        system->setDayTime(day);
    r.loadingMs = medianOf(frames);
    r.loadingFrames = int(frames.size());
    r.loadingFps = wall > 0 ? double(frames.size()) / wall : 0.0;
    r.loadingThinkMs = medianOf(thinks);
    split.print("loading frames");
}

// The settled frames as a player meets them: each frame's think over the
// time the frame before took (clamped as the game layer clamps it), ended
// as played, for kPlayedSeconds of game time (ORB_BENCH_PLAYED_SECONDS=<s>).
// The game clock runs as the game's, so these frames meet the sun's turns
// (both sun maps redrawn whole each time its direction has moved past the
// map's turn) as often per second as a player does; the fixed-step frames
// of the preset comparison meet a quarter of them at these frame rates.
// Their mean (wall time over frames) is what the frame rate shows, the
// median hides the turns. Hitches: frames longer than 1.5 x the median.
// The sun maps' stage is timed and its triangles counted per frame; a frame
// whose stage drew more than half the largest stage's triangles counts as a
// redraw. The day's clock is set back afterwards.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kPlayedSeconds = 0.2;
#else
constexpr double kPlayedSeconds = 10.0;
#endif
// ORB_BENCH_PLAYED_LIST=kinds: the triangles of the sun maps' stage by the
// kind of mesh that drew them (the name before its parenthesis), per pass
// of the stage (a whole redraw paints the near map, then the far one),
// with the instances painted and those painted more than once in a cycle,
// printed for each frame whose stage drew more than 100 k triangles.
struct StageKinds : CBaseLogging {
    struct Kind {
        uint64_t triangles = 0;
        int instances = 0, repeated = 0;
        std::map<std::string, int> painted;
    };
    const DrawTally* tally = nullptr;
    bool active = false;
    uint64_t from = 0;
    std::vector<std::map<std::string, Kind>> cycles;
    void addMessage(const CQelString& text, int, int) override
    {
        if (!active)
            return;
        const std::string line = toUtf8(text);
        if (line.rfind("SystemPort::paint(", 0) == 0) {
            cycles.emplace_back();
            from = tally->triangles;
        } else if (line.rfind("Paint (", 0) == 0 && !cycles.empty()) {
            const std::string name = line.substr(7, line.find(")<br>") - 7);
            Kind& k = cycles.back()[name.substr(0, name.find('('))];
            k.triangles += tally->triangles - from;
            from = tally->triangles;
            const int times = ++k.painted[name];
            k.instances += times == 1;
            k.repeated += times == 2;
        }
    }
    void print(size_t frame) const
    {
        for (size_t c = 0; c < cycles.size(); ++c)
            for (const auto& [kind, k] : cycles[c])
                std::printf("played frame %zu: sun maps pass %zu: %-14s %8.1fk triangles, %d instances, %d painted "
                            "again\n",
                            frame, c, kind.c_str(), double(k.triangles) / 1000.0, k.instances, k.repeated);
    }
};

// ORB_BENCH_RANGES_TURNS=<n>: the frame with the index ranges cut and drawn
// whole in turns (ABBA), n frames each with glFinish around every frame:
// first with the sun's maps redrawn whole in every frame, then without. The
// medians are printed ("ranges in turns: ...").
void rangesInTurns(PlayerFrame& f, double& tick, int turns)
{
    std::vector<CBaseDrawAbleSurface*> maps;
    if (auto* lights = f.world->getLightController())
        for (int i = 0; i < lights->getLightCount(); ++i)
            if (IntLight* l = lights->getLight(i); l && l->getRadius() < 0 && l->getAdvancedLight())
                for (int k = 0; k < l->getAdvancedLight()->getSurfaceCount(); ++k)
                    maps.push_back(l->getAdvancedLight()->getSurface(k));
    const bool cutting = VertexCollection::getIndexRangeCutting();
    for (const bool redraw : {true, false}) {
        std::vector<double> times[2];
        for (int i = 0; i < turns * 2; ++i) {
            const bool cut = i % 4 == 0 || i % 4 == 3;
            VertexCollection::setIndexRangeCutting(cut);
            if (redraw)
                for (CBaseDrawAbleSurface* map : maps)
                    map->invalidate();
            glFinish();
            const auto from = Clock::now();
            f.frame(tick);
            glFinish();
            times[cut ? 1 : 0].push_back(std::chrono::duration<double, std::milli>(Clock::now() - from).count());
        }
        std::printf("ranges in turns: %s (%zu sun maps): whole %.1f ms, ranges %.1f ms, %d frames each\n",
                    redraw ? "sun maps redrawn" : "sun maps kept", maps.size(), medianOf(times[0]),
                    medianOf(times[1]), turns);
    }
    VertexCollection::setIndexRangeCutting(cutting);
}

// ORB_BENCH_SUN_TURNS=<n>: n frames with the sun writing the composed
// shading and n with the composition's own draw after the sky, in turns
// (ABBA), each bracketed by glFinish; the lights and the composition (from
// the lights' marker to the shading's, and from the composition's to the
// next) bracketed the same way at their markers.
void sunCompositionInTurns(PlayerFrame& f, double& tick, int turns)
{
    auto* mode = dynamic_cast<DeferredRenderMode*>(f.view.getRenderMode());
    if (!mode)
        return;
    const bool was = mode->getSunComposition();
    std::vector<double> frames[2], parts[2];
    int bySun[2] = {0, 0};
    double part = 0.0;
    bool inPart = false;
    Clock::time_point at = Clock::now();
    mode->setStageMarker([&](EDeferredStage stage) {
        glFinish();
        const Clock::time_point now = Clock::now();
        if (inPart)
            part += std::chrono::duration<double, std::milli>(now - at).count();
        inPart = stage == EDeferredStage::Lights || stage == EDeferredStage::Composition;
        at = now;
    });
    for (int i = 0; i < turns * 2; ++i) {
        const int fused = i % 4 == 0 || i % 4 == 3 ? 1 : 0;
        mode->setSunComposition(fused != 0);
        part = 0.0;
        inPart = false;
        glFinish();
        const auto from = Clock::now();
        f.frame(tick);
        glFinish();
        frames[fused].push_back(std::chrono::duration<double, std::milli>(Clock::now() - from).count());
        parts[fused].push_back(part);
        bySun[fused] += mode->lastFrameComposedBySun() ? 1 : 0;
    }
    mode->setStageMarker(nullptr);
    mode->setSunComposition(was);
    std::printf("sun composing in turns: frame %.2f ms (lights + composition %.2f ms, %d of %d by the sun), "
                "separate %.2f ms (%.2f ms, %d by the sun)\n",
                medianOf(frames[1]), medianOf(parts[1]), bySun[1], turns, medianOf(frames[0]), medianOf(parts[0]),
                bySun[0]);
}

// ORB_BENCH_GROUP_TURNS=<n>: the frame with the plants' range groups asked
// about and without, in turns (ABBA), n frames each with glFinish around
// every frame; the first two frames after each switch are not counted (a
// group's verdict comes from the frame before). The medians are printed
// ("groups in turns: ...").
void groupOcclusionInTurns(PlayerFrame& f, double& tick, int turns)
{
    scenemanager::SystemPort* port = f.world->getSystemPort();
    if (!port)
        return;
    const bool was = port->getGroupOcclusion();
    std::vector<double> times[2];
    int64_t hidden[2] = {0, 0}, asked[2] = {0, 0};
    for (int block = 0; block < 4; ++block) {
        const int on = block == 1 || block == 2 ? 1 : 0;
        port->setGroupOcclusion(on != 0);
        for (int i = 0; i < turns + 2; ++i) {
            const int64_t before = VertexCollection::getIndicesHidden();
            glFinish();
            const auto from = Clock::now();
            f.frame(tick);
            glFinish();
            if (i < 2)
                continue;
            times[on].push_back(std::chrono::duration<double, std::milli>(Clock::now() - from).count());
            hidden[on] += VertexCollection::getIndicesHidden() - before;
            asked[on] += port->getGroupQueryCount();
        }
    }
    port->setGroupOcclusion(was);
    const auto perFrame = [&](const int64_t* v, int side) {
        return double(v[side]) / double(std::max<size_t>(1, times[side].size()));
    };
    std::printf("groups in turns: whole %.2f ms, groups asked %.2f ms (%.0f indices hidden, %.1f boxes asked a "
                "frame), %d frames each\n",
                medianOf(times[0]), medianOf(times[1]), perFrame(hidden, 1), perFrame(asked, 1), 2 * turns);
}

PresetFrames::Played measurePlayed(PlayerFrame& f, QelGame::Server* server, double& tick)
{
    PresetFrames::Played p;
    double seconds = kPlayedSeconds;
    if (const char* text = std::getenv("ORB_BENCH_PLAYED_SECONDS"))
        seconds = std::clamp(std::atof(text), 0.05, 600.0);
    QelGame::NetSystem* system = server->getNetSystem();
    const double day = system ? system->getDayTime() : 0.0;
    DrawTally tally;
    orb::gl::setGLDrawWatch(&tally);
    auto* mode = dynamic_cast<DeferredRenderMode*>(f.view.getRenderMode());
    const char* list = std::getenv("ORB_BENCH_PLAYED_LIST");
    qel_refptr<StageKinds> kinds;
    scenemanager::SystemPort* port = f.world->getSystemPort();
    CBaseLogging* gameLog = port ? port->getFrameLog() : nullptr;
    if (list && std::string_view(list) == "kinds" && port) {
        kinds = new StageKinds;
        kinds->tally = &tally;
        port->setFrameLog(kinds.get());
    }
    double shadowMs = 0;
    uint64_t shadowTriangles = 0;
    Clock::time_point shadowFrom{};
    uint64_t trianglesFrom = 0;
    bool inShadow = false;
    if (mode)
        mode->setStageMarker([&](EDeferredStage stage) {
            const auto now = Clock::now();
            if (inShadow) {
                shadowMs += std::chrono::duration<double, std::milli>(now - shadowFrom).count();
                shadowTriangles += tally.triangles - trianglesFrom;
            }
            inShadow = stage == EDeferredStage::SurfaceUpdates;
            if (kinds)
                kinds->active = inShadow;
            shadowFrom = now;
            trianglesFrom = tally.triangles;
        });
    std::vector<double> frames, stageMs;
    std::vector<uint64_t> stageTriangles;
    f.asPlayed = true;
    double gameTime = 0, wall = 0;
    auto last = Clock::now();
    while (gameTime < seconds) {
        const double step = f.step;
        shadowMs = 0;
        shadowTriangles = 0;
        if (kinds)
            kinds->cycles.clear();
        f.frame(tick);
        if (kinds && shadowTriangles > 100000)
            kinds->print(frames.size());
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        frames.push_back(elapsed * 1000.0);
        stageMs.push_back(shadowMs);
        stageTriangles.push_back(shadowTriangles);
        wall += elapsed;
        gameTime += step;
        f.step = std::clamp(elapsed, CGameLayer::kMinFrameTime, CGameLayer::kMaxFrameTime);
    }
    glFinish();
    if (mode)
        mode->setStageMarker(nullptr);
    if (kinds)
        port->setFrameLog(gameLog);
    orb::gl::setGLDrawWatch(nullptr);
    f.asPlayed = false;
    f.step = kFrameTime;
    if (system)
        system->setDayTime(day);
    // The first frame's time holds the frame before (measured with glFinish).
    if (frames.size() > 1) {
        wall -= frames.front() / 1000.0;
        frames.erase(frames.begin());
        stageMs.erase(stageMs.begin());
        stageTriangles.erase(stageTriangles.begin());
    }
    p.frames = int(frames.size());
    p.gameSeconds = gameTime;
    p.meanMs = p.frames ? wall * 1000.0 / p.frames : 0.0;
    p.fps = wall > 0 ? p.frames / wall : 0.0;
    p.medianMs = medianOf(frames);
    p.maxMs = frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end());
    const uint64_t most = stageTriangles.empty() ? 0 : *std::max_element(stageTriangles.begin(), stageTriangles.end());
    for (size_t i = 0; i < frames.size(); ++i) {
        p.hitches += frames[i] > 1.5 * p.medianMs;
        p.shadowRedraws += most > 0 && stageTriangles[i] * 2 > most;
        p.shadowMs += stageMs[i];
        p.shadowTriangles += double(stageTriangles[i]);
    }
    if (p.frames) {
        p.shadowMs /= p.frames;
        p.shadowTriangles /= p.frames;
    }
    if (std::getenv("ORB_BENCH_PLAYED_LIST"))
        for (size_t i = 0; i < frames.size(); ++i)
            std::printf("played frame %zu: %.1f ms, sun maps %.1f ms / %.0fk triangles\n", i, frames[i], stageMs[i],
                        double(stageTriangles[i]) / 1000.0);
    return p;
}

// ORB_BENCH_LOADING_SPLIT: as many frames as the loading split took, as
// played (each over the time the frame before took, as the loading frames
// run), once the area has settled. The day's clock is set back afterwards.
void splitSettledAsPlayed(PlayerFrame& f, QelGame::Server* server, double& tick, int frames)
{
    QelGame::NetSystem* system = server->getNetSystem();
    const double day = system ? system->getDayTime() : 0.0;
    LoadingSplit split;
    f.asPlayed = true;
    auto last = Clock::now();
    for (int i = 0; i < frames; ++i) {
        split.frame(f, tick);
        const auto now = Clock::now();
        f.step = std::clamp(std::chrono::duration<double>(now - last).count(), CGameLayer::kMinFrameTime,
                            CGameLayer::kMaxFrameTime);
        last = now;
    }
    glFinish();
    f.asPlayed = false;
    f.step = kFrameTime;
    if (system)
        system->setDayTime(day);
    split.print("settled frames");
}

// The triangles a mesh holds on the driver side: a block's deferred vertex
// collections make their buffers when first drawn, so a level not drawn yet
// counts 0.
int trianglesOf(scenemanager::BaseMesh* mesh)
{
    if (auto* lod = dynamic_cast<scenemanager::LODMesh*>(mesh)) {
        int sum = 0;
        for (int i = 0; i < lod->getLevelCount(); ++i)
            for (const auto& m : lod->getLevelMeshes(i))
                sum += trianglesOf(m.get());
        return sum;
    }
    int sum = 0;
    if (auto* tri = dynamic_cast<scenemanager::TriMesh*>(mesh))
        for (int i = 0; i < tri->getPartCount(); ++i)
            if (const scenemanager::MeshPart* part = tri->getPart(i); part && part->collection)
                sum += part->collection->getTriangleCount();
    return sum;
}

// Every instance of the scene with what its mesh holds, after the draw
// listing (ORB_BENCH_DRAW_TIMES): for a level-of-detail mesh its distance
// as the level choice takes it (to the distance box, plus the mesh's
// offset), the level that picks, whether the first level is forced, its
// box, and each level's switch distance, triangles and box; for other
// meshes their distance, limit, level and triangles. The listing's
// instance names join the two.
void printSceneLevels(scenemanager::SystemPort* port)
{
    const CVector3 eye = port->getReferencePosition();
    std::fprintf(stderr, "scene levels: eye (%.1f, %.1f, %.1f)\n", eye.x, eye.y, eye.z);
    for (int i = 0; i < port->getInstanceCount(); ++i) {
        scenemanager::SceneInstance* instance = port->getInstance(i);
        scenemanager::BaseMesh* mesh = instance ? instance->getMesh() : nullptr;
        if (!mesh)
            continue;
        const CVector3 local = instance->inverse.TransformP(eye);
        const float d = mesh->getBoundingBox().getMinMaxDistance(local);
        std::string name = toUtf8(mesh->getName());
        if (auto* lod = dynamic_cast<scenemanager::LODMesh*>(mesh)) {
            const float offsetD = lod->getDistanceBox().getMinMaxDistance(local) + lod->getLodOffset();
            std::string levels;
            for (int l = 0; l < lod->getLevelCount(); ++l) {
                int tris = 0;
                CBox levelBox = CBox::ADVANCEINIT();
                for (const auto& m : lod->getLevelMeshes(l)) {
                    tris += trianglesOf(m.get());
                    levelBox.expand(m->getBoundingBox());
                }
                char part[160];
                if (lod->getLevelMeshes(l).empty())
                    std::snprintf(part, sizeof part, " L%d<%.1f:%d", l, lod->getSwitchDistance(l), tris);
                else
                    std::snprintf(part, sizeof part, " L%d<%.1f:%d[%.1f %.1f %.1f|%.1f %.1f %.1f]", l,
                                  lod->getSwitchDistance(l), tris, levelBox.m_min.x, levelBox.m_min.y,
                                  levelBox.m_min.z, levelBox.m_max.x, levelBox.m_max.y, levelBox.m_max.z);
                levels += part;
            }
            const CBox& box = lod->getBoundingBox();
            std::fprintf(stderr,
                         "  lod %-26s d %7.1f level %d first %d visible %d max %.0f box (%.1f %.1f %.1f)-(%.1f %.1f "
                         "%.1f)%s\n",
                         name.c_str(), offsetD, lod->chooseLevel(offsetD), int(lod->getAlwaysFirstLevel()),
                         int(instance->isVisible()), instance->getMaximumDistance(), box.m_min.x, box.m_min.y,
                         box.m_min.z, box.m_max.x, box.m_max.y, box.m_max.z, levels.c_str());
        } else {
            std::fprintf(stderr, "  mesh %-25s d %7.1f visible %d max %.0f level %d triangles %d\n", name.c_str(), d,
                         int(instance->isVisible()), instance->getMaximumDistance(), instance->getLevel(),
                         trianglesOf(mesh));
        }
    }
}

// The frames of one preset at one view. The walk view walks the path in
// stretches (the same walk for both presets) and is then put at the
// path's end view.
// Copies the seed world into the frame's folder and starts the session on
// it with the driver, as "Create World" and "Start" do; the game server in
// server. The first fault's text, or empty.
std::string startSeedSession(PlayerFrame& f, CGameTestDriver& driver, const std::string& gameFolder,
                             QelGame::Server*& server)
{
    server = nullptr;
    std::string error = f.copyWorld(gameFolder);
    if (!error.empty())
        return error;
    f.session->setAutomatedTestInterface(&driver);
    f.session->startVoxelSession(f.file, nullptr);
    if (!f.session->isRunning())
        return "the session did not start on the seed world";
    server = dynamic_cast<QelGame::Server*>(f.session->getServer());
    if (!server)
        return "the session has no game server";
    driver.setServer(server);
    if (!driver.getPlayer())
        return "the session has no player";
    return {};
}

PresetFrames runPresetFrames(const std::string& gameFolder, int presetLevel, int view)
{
    PresetFrames r;
    MarkedStages stages; // outlives the view's HDR chain
    qel_refptr<CGameTestDriver> driver(new CGameTestDriver());
    qel_refptr<CEngineData> data(new CEngineData());
    if (presetLevel >= 0) {
        pressPresetOnEveryPage(data.get(), presetLevel);
    } else {
        // A fresh configuration takes the first start's choice for the
        // renderer this window has, as the game's start screen makes it.
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        CGameApplication::fitNewSettingsToRenderer(*data, renderer ? renderer : "");
    }
    r.renderMode = data->getRenderMode();
    CEngineRenderSettings renderSettings(data.get());
    PlayerFrame f(kGameWidth, kGameHeight, &renderSettings, data.get());
    const bool wantDeferred = data->getRenderMode() == IRenderSettings::kRenderModeHighEnd;
    if (f.deferred != wantDeferred)
        r.error = wantDeferred ? "the view did not start in the deferred mode" : "the view started in the deferred mode";
    QelGame::Server* server = nullptr;
    if (r.error.empty())
        r.error = startSeedSession(f, *driver, gameFolder, server);
    if (!r.error.empty())
        return r;
    if (auto* controller = server->getNetSystem() ? server->getNetSystem()->getVoxelController() : nullptr)
        r.start = controller->getPlayerStart();
    // The HDR chain built again at once with a stage renderer that can mark
    // each stage (and passes every stage on unmarked until the split
    // frames), so that its light adaptation has the whole warm-up.
    if (auto* mode = dynamic_cast<DeferredRenderMode*>(f.view.getRenderMode()))
        if (CHDRChain* chain = mode->getHDRChain(); chain && chain->isActive()) {
            SHDRChainSetup setup = chain->getSetup();
            stages.inner = setup.renderer ? setup.renderer : installedHDRStageRenderer();
            setup.renderer = &stages;
            if (!stages.inner || !chain->build(setup)) {
                r.error = "the HDR chain could not be built again with marked stages";
                return r;
            }
        }
    double tick = 0;
    if (view == kViewWalk) {
        QelGame::EntityInstance* player = driver->getPlayer();
        QelGame::NetSystem* system = server->getNetSystem();
        COstrelController* controller = system ? system->getVoxelController() : nullptr;
        if (!system || acrossDistance(r.start, kWalkPath[0][0], kWalkPath[0][1]) > 3.0f) {
            r.error = "the seed world's start point is not where the walk's path begins";
            return r;
        }
        // Thinks with the player held at rest (no key) for at least
        // kHoldSteps and then until the ground around it has settled, at
        // most kSettleSteps in all. The clock of the day stands meanwhile,
        // so the sun stands where 60 s of walking put it in every run.
        const auto hold = [&](const CVector3& at, const QelGame::NetRotation& rotation) {
            const double day = system->getDayTime();
            int held = 0;
            for (; held < kSettleSteps && (held < kHoldSteps || !groundSettled(controller, at)); ++held) {
                holdAt(player, at, rotation);
                f.think();
            }
            system->setDayTime(day);
            r.heldSeconds += held * kFrameTime;
            r.settleTimeouts += held == kSettleSteps;
        };
        qel_refptr<PathWalk> walk(new PathWalk());
        driver->setTest(walk.get());
        const int steps = int(std::lround(kWalkSeconds / kFrameTime));
        CVector3 stretchStart = player->ei_getPosition();
        for (int i = 0; i < steps; ++i) {
            if (i % kStretchSteps == 0) {
                // Each stretch starts from rest on settled ground, turned to
                // the next point of the path.
                const CVector3 at = player->ei_getPosition();
                if (i > 0 && !walk->done() && acrossDistance(at, stretchStart.x, stretchStart.z) < 0.5f)
                    ++r.stalls;
                stretchStart = at;
                QelGame::NetRotation facing = player->ei_getRotation();
                if (!walk->done()) {
                    const float yaw = walk->heading(at);
                    r.turns += std::abs(std::remainder(yaw - facing.angles.y, 360.0f)) > 5.0f;
                    facing.angles.y = yaw;
                }
                walk->paused = true;
                hold(at, facing);
                walk->paused = false;
            }
            f.think();
        }
        driver->setTest(nullptr);
        r.walkEnd = player->ei_getPosition();
        // Both presets measure from rest on settled ground at the end view.
        QelGame::NetRotation view = player->ei_getRotation();
        view.angles = CVector3(0.0f, kWalkViewYaw, 0.0f);
        hold(kWalkView, view);
    }
    // ORB_BENCH_NO_LOADING=1: the area settles from the session's start,
    // as before the loading figures (to compare in one build).
    if (view == kViewStart && !std::getenv("ORB_BENCH_NO_LOADING"))
        measureLoading(f, server, r, tick);
    // The walk's holds wait for the ground under the feet only: whether the
    // area behind the walk was still loading in the measured frames was the
    // luck of the run (one run in three measured an idle working set), so the
    // end view's area settles as the start's does.
    settleArea(f, server, r, tick);
    if (view == kViewStart && LoadingSplit::wanted())
        splitSettledAsPlayed(f, server, tick, std::max(r.loadingFrames, 60));
    // ORB_BENCH_NO_OCCLUSION=1: every instance the view's planes take is
    // drawn, as before the occlusion culling (to compare in one build).
    if (std::getenv("ORB_BENCH_NO_OCCLUSION"))
        if (scenemanager::SystemPort* port = f.world->getSystemPort())
            port->setOcclusionCulling(false);
    // ORB_BENCH_NO_GROUP_OCCLUSION=1: the plants of a drawn block are drawn
    // whole, as before their groups were asked about (to compare in one build).
    if (std::getenv("ORB_BENCH_NO_GROUP_OCCLUSION"))
        if (scenemanager::SystemPort* port = f.world->getSystemPort())
            port->setGroupOcclusion(false);
    // ORB_BENCH_TWO_PASS=1: the shading pass draws every material again, as
    // before the composed shading (to compare in one build).
    if (std::getenv("ORB_BENCH_TWO_PASS"))
        if (auto* deferred = dynamic_cast<DeferredRenderMode*>(f.view.getRenderMode()))
            deferred->setComposedShading(false);
    // ORB_BENCH_SEPARATE_SUN=1: the composition draws on its own after the
    // sky, as before the sun wrote it (to compare in one build).
    if (std::getenv("ORB_BENCH_SEPARATE_SUN"))
        if (auto* deferred = dynamic_cast<DeferredRenderMode*>(f.view.getRenderMode()))
            deferred->setSunComposition(false);
    // ORB_BENCH_WHOLE_CASTERS=1: the shadow maps and the camera's passes
    // draw every block's buffers whole, as before the index ranges (to
    // compare in one build).
    VertexCollection::setIndexRangeCutting(!std::getenv("ORB_BENCH_WHOLE_CASTERS"));
    // ORB_BENCH_SUN_SLICES=<n>: a sun map due whole is redrawn over n
    // frames, a share of its casters each (1: whole in one frame, as before
    // the shares; to compare in one build).
    if (const char* slices = std::getenv("ORB_BENCH_SUN_SLICES"); slices && std::atoi(slices) > 0)
        DeferredRenderMode::setSunMapSlices(std::atoi(slices));
    // ORB_BENCH_SHARES_BY_ADDRESS=1: a spread sun map's casters go to their
    // shares by address, not by what they drew (to compare in one build).
    CasterShares::setWeighed(!std::getenv("ORB_BENCH_SHARES_BY_ADDRESS"));
    // ORB_BENCH_DRAW_SHARE=<n>: both modes hand their draws over every n
    // vertices instead of the mode's share (to compare shares in one build).
    if (const char* share = std::getenv("ORB_BENCH_DRAW_SHARE"))
        if (RenderMode* renderMode = f.view.getRenderMode(); renderMode && std::atoi(share) > 0)
            renderMode->setFlushAfterVertices(std::atoi(share));
    for (int i = 0; i < (view == kViewWalk ? kWalkWarmUpFrames : kGameWarmUpFrames); ++i)
        f.frame(tick);
    if (QelGame::EntityInstance* player = driver->getPlayer())
        r.feet = player->ei_getPosition();
    if (CCamera* camera = f.world->getCamera())
        r.eye = camera->getPosition();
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
    r.glCallsUnmarked = double(counter.calls()) / count;
    r.frameMs = medianOf(frames);
    r.played = measurePlayed(f, server, tick);
    if (const char* turns = std::getenv("ORB_BENCH_RANGES_TURNS"))
        rangesInTurns(f, tick, std::clamp(std::atoi(turns), 1, 1000));
    if (const char* turns = std::getenv("ORB_BENCH_SUN_TURNS"))
        sunCompositionInTurns(f, tick, std::clamp(std::atoi(turns), 1, 1000));
    if (const char* turns = std::getenv("ORB_BENCH_GROUP_TURNS"))
        groupOcclusionInTurns(f, tick, std::clamp(std::atoi(turns), 1, 1000));
    if (RenderMode* renderMode = f.view.getRenderMode()) {
        const int share = renderMode->getFlushAfterVertices();
        // ORB_BENCH_TURN_SHARE=<n>: the turns against the share take n
        // instead of a single hand-over (two shares in turns).
        const char* turnText = std::getenv("ORB_BENCH_TURN_SHARE");
        const int turnShare = turnText ? std::max(0, std::atoi(turnText)) : 0;
        std::vector<double> once, inParts;
        for (int i = 0; i < 2 * count; ++i) {
            renderMode->setFlushAfterVertices(i % 2 ? share : turnShare);
            const auto t0 = Clock::now();
            f.frame(tick);
            (i % 2 ? inParts : once).push_back(msSince(t0));
        }
        renderMode->setFlushAfterVertices(share);
        r.oneFlushMs = medianOf(once);
        r.inPartsMs = medianOf(inParts);
    }

    // The split frames, counted through the draw watch.
    TriangleTaker taker;
    FrameSplit split;
    split.tally = &taker;
    orb::gl::setGLDrawWatch(&taker);
    auto* mode = dynamic_cast<DeferredRenderMode*>(f.view.getRenderMode());
    static const char* const kStageParts[] = {"collect", "shadow_maps", "gbuffer",   "lights",
                                              "shading", "composition", "hdr_chain", "present"};
    if (mode) {
        mode->setStageMarker([&](EDeferredStage stage) {
            if (stage != EDeferredStage::End)
                split.markAt(kStageParts[static_cast<int>(stage)]);
            else
                split.markAt("paint_end"); // what the world's paint does after the mode
        });
        if (stages.inner)
            stages.marker = [&](const CQelString& name) {
                split.markAt(("hdr_" + counterName(toUtf8(name))).c_str());
            };
    }
    const std::function<void(const char*)> marker = [&](const char* part) { split.markAt(part); };
    const double workingSetBefore = f.session->workingSetMs();
    scenemanager::SystemPort* splitPort = f.world->getSystemPort();
    const double askBefore = splitPort ? splitPort->getOcclusionAskMs() : 0.0;
    const double readBefore = splitPort ? splitPort->getOcclusionReadMs() : 0.0;
    for (int i = 0; i < kSplitFrames && r.error.empty(); ++i)
        f.frame(tick, nullptr, marker);
    if (splitPort)
        std::fprintf(stderr, "occlusion queries (%s): %.3f ms a frame to issue the boxes, %.3f ms to read the results\n",
                     presetLevel >= 0 ? "Low" : "default",
                     (splitPort->getOcclusionAskMs() - askBefore) / kSplitFrames,
                     (splitPort->getOcclusionReadMs() - readBefore) / kSplitFrames);
    r.workingSetMs = (f.session->workingSetMs() - workingSetBefore) / kSplitFrames;
    stages.marker = nullptr;
    if (mode)
        mode->setStageMarker(nullptr);
    // Each draw of a frame timed alone (the frames before it build the
    // shader variants that the pixel queries need).
    if (std::getenv("ORB_BENCH_DRAW_TIMES") && r.error.empty()) {
        DrawTimer timer;
        // The scene's frame log tells which instance each draw belongs to.
        struct PaintNames : CBaseLogging {
            DrawTimer* timer = nullptr;
            void addMessage(const CQelString& text, int, int) override
            {
                const std::string line = toUtf8(text);
                if (line.rfind("Paint (", 0) == 0)
                    timer->painted(line.substr(7, line.find(")<br>") - 7));
                else if (line.rfind("New Stage", 0) == 0) // the draws before were no instance's
                    timer->unnamed = timer->rows.size();
            }
        };
        qel_refptr<PaintNames> names(new PaintNames);
        names->timer = &timer;
        scenemanager::SystemPort* port = f.world->getSystemPort();
        CBaseLogging* gameLog = port ? port->getFrameLog() : nullptr;
        if (port)
            port->setFrameLog(names.get());
        orb::gl::setGLDrawWatch(&timer);
        const std::function<void(const char*)> timing = [&](const char* part) { timer.markAt(part); };
        // The deferred mode's passes are parts of their own here too.
        if (mode)
            mode->setStageMarker([&](EDeferredStage stage) {
                timer.markAt(stage != EDeferredStage::End ? kStageParts[static_cast<int>(stage)] : "paint_end");
            });
        for (int i = 0; i < 4; ++i) {
            timer.rows.clear();
            timer.unnamed = 0;
            f.frame(tick, nullptr, timing);
        }
        if (mode)
            mode->setStageMarker(nullptr);
        orb::gl::setGLDrawWatch(&taker);
        if (port)
            port->setFrameLog(gameLog);
        timer.print(presetLevel >= 0 ? "Low" : "default");
        if (port)
            std::fprintf(stderr, "group occlusion: %d group boxes asked, %d groups left out, %lld indices hidden so far\n",
                         port->getGroupQueryCount(), port->getOccludedGroupCount(),
                         static_cast<long long>(VertexCollection::getIndicesHidden()));
        if (port)
            printSceneLevels(port);
        // The scene's cuts against the full work on this very scene: the world
        // painted three times without a think between, with the cuts, without
        // them and with them again (the first and last pair shows what moves
        // by itself from paint to paint: the sky's time, the exposure).
        if (port) {
            const bool culling = port->getOcclusionCulling(); // off in the multitexture mode
            const auto painted = [&](bool order, bool corners, bool occlusion) {
                port->setSameDistanceOrder(order);
                port->setCornerCulling(corners);
                port->setOcclusionCulling(occlusion);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                f.canvas->setDrawMode(4);
                f.canvas->setDrawMode(0);
                f.world->paint(kFrameTime);
                f.canvas->setDrawMode(3);
                glFinish();
                std::vector<uint8_t> pixels(size_t(kGameWidth) * kGameHeight * 3);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, kGameWidth, kGameHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
                return pixels;
            };
            const auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
                size_t n = 0;
                for (size_t i = 0; i + 2 < a.size(); i += 3)
                    n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] ? 1 : 0;
                return n;
            };
            // The occlusion culling leaves out what the queries of the paint
            // before found hidden, so the paints with it follow one another.
            const std::vector<uint8_t> first = painted(true, true, culling), full = painted(false, false, false),
                                       noOrder = painted(false, true, false), noCorners = painted(true, false, false);
            painted(true, true, culling); // asks for the boxes again
            const std::vector<uint8_t> again = painted(true, true, culling);
            const int occludedAgain = port->getOccludedCount();
            const std::vector<uint8_t> noOcclusion = painted(true, true, false);
            port->setOcclusionCulling(culling);
            std::fprintf(stderr,
                         "cuts check: pixels differing from a paint with the cuts: %zu of another with them, %zu "
                         "without them, %zu without the order, %zu without the corner culling, %zu without the "
                         "occlusion culling (%d instances left out)\n",
                         differing(first, again), differing(full, again), differing(noOrder, again),
                         differing(noCorners, again), differing(noOcclusion, again), occludedAgain);
        }
    }
    if (const char* runFrames = std::getenv("ORB_BENCH_VERTEX_RUNS"); runFrames && r.error.empty()) {
        VertexRunCounter counter;
        orb::gl::setGLDrawWatch(&counter);
        const std::function<void(const char*)> counting = [&](const char* part) { counter.markAt(part); };
        if (mode)
            mode->setStageMarker([&](EDeferredStage stage) {
                counter.markAt(stage != EDeferredStage::End ? kStageParts[static_cast<int>(stage)] : "paint_end");
            });
        // Sums over the frames: the sun maps redraw in shares, not every frame.
        const int frames = std::clamp(std::atoi(runFrames), 1, 1000);
        for (int i = 0; i < frames; ++i)
            f.frame(tick, nullptr, counting);
        if (mode)
            mode->setStageMarker(nullptr);
        orb::gl::setGLDrawWatch(&taker);
        std::fprintf(stderr, "vertex runs over %d frames\n", frames);
        counter.print(presetLevel >= 0 ? "Low" : "default");
        // Two frames more with the sun's maps redrawn whole (a settled view
        // keeps them): what a redraw's passes shade.
        std::vector<CBaseDrawAbleSurface*> maps;
        if (auto* lights = f.world->getLightController())
            for (int i = 0; i < lights->getLightCount(); ++i)
                if (IntLight* l = lights->getLight(i); l && l->getRadius() < 0 && l->getAdvancedLight())
                    for (int k = 0; k < l->getAdvancedLight()->getSurfaceCount(); ++k)
                        maps.push_back(l->getAdvancedLight()->getSurface(k));
        if (!maps.empty()) {
            VertexRunCounter redrawn;
            orb::gl::setGLDrawWatch(&redrawn);
            const std::function<void(const char*)> countingRedrawn = [&](const char* part) { redrawn.markAt(part); };
            if (mode)
                mode->setStageMarker([&](EDeferredStage stage) {
                    redrawn.markAt(stage != EDeferredStage::End ? kStageParts[static_cast<int>(stage)] : "paint_end");
                });
            for (int i = 0; i < 2; ++i) {
                for (CBaseDrawAbleSurface* map : maps)
                    map->invalidate();
                f.frame(tick, nullptr, countingRedrawn);
            }
            if (mode)
                mode->setStageMarker(nullptr);
            orb::gl::setGLDrawWatch(&taker);
            std::fprintf(stderr, "vertex runs over 2 frames with the %zu sun maps redrawn\n", maps.size());
            redrawn.print(presetLevel >= 0 ? "Low" : "default");
        }
    }
    // The state calls of one frame's parts by function name.
    if (std::getenv("ORB_BENCH_STATE_CALLS") && r.error.empty())
        printStateCalls(f, presetLevel >= 0 ? "Low" : "default");
    // One more frame for the plain reference's triangles: the Low frame's
    // world paint (the window's 3D drawing before the client's 2D drawing).
    const std::function<void(const char*)> taking = [&](const char* part) {
        taker.taking = part && std::string_view(part) != "2d" && std::string_view(part) != "finish" &&
                       std::string_view(part) != "think";
    };
    if (presetLevel >= 0 && r.error.empty())
        f.frame(tick, nullptr, taking);
    taker.taking = false;
    orb::gl::setGLDrawWatch(nullptr);
    for (PartFigures& p : split.parts) {
        p.ms /= kSplitFrames;
        p.draws /= kSplitFrames;
        p.vertices /= kSplitFrames;
        p.triangles /= kSplitFrames;
        p.stateChanges /= kSplitFrames;
        p.glCalls /= kSplitFrames;
        r.whole.draws += p.draws;
        r.whole.vertices += p.vertices;
        r.whole.triangles += p.triangles;
        r.whole.stateChanges += p.stateChanges;
        r.whole.glCalls += p.glCalls;
    }
    r.parts = split.parts;
    r.blocks = f.session->meshedBlocks();
    size_t colours = 0;
    f.frame(tick, &colours);
    grabWindow(std::string("game-frame-") + (presetLevel >= 0 ? "low-" : "default-") +
               (view == kViewWalk ? "walk60" : "start"));
    if (!r.error.empty())
        return r;
    if (glGetError() != GL_NO_ERROR)
        r.error = "the frames left an OpenGL error";
    else if (colours < 16)
        r.error = "the world's paint shows " + std::to_string(colours) + " colours: the world was not drawn";
    if (r.error.empty() && presetLevel >= 0) {
        r.plainSkipped = taker.skipped;
        r.plain.run(taker, count, std::string("game-frame-plain-") + (view == kViewWalk ? "walk60" : "start"));
        r.error = r.plain.error;
    }
    return r;
}

// The cores this process may run on (its affinity), which is what llvmpipe
// gives a game its rasteriser threads by when LP_NUM_THREADS is not set.
int allowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// llvmpipe's rasteriser threads in this process (named "llvmpipe-<n>").
int rasteriserThreads()
{
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string name;
        if (FILE* in = std::fopen((task.path() / "comm").c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, in))
                name = line;
            std::fclose(in);
        }
        count += name.rfind("llvmpipe-", 0) == 0;
    }
    return count;
}

// While it lives the window is a player's: opened again without the
// program's own LP_NUM_THREADS, so that llvmpipe picks its rasteriser
// threads as it does for the game: the LP_NUM_THREADS the program was
// started with when the caller set one (a player's or CI's), else
// llvmpipe's own choice; ORB_BENCH_FRAME_LP_THREADS=<n> asks for n over
// both. llvmpipe reads the count only when the window's screen is made.
// Afterwards the window is opened again with the program's count, which
// keeps the other benchmarks steady.
class PlayerRasteriser {
public:
    PlayerRasteriser()
    {
        const char* program = std::getenv("LP_NUM_THREADS");
        m_hadCount = program != nullptr;
        m_count = program ? program : "";
        const std::optional<std::string> player = testsupport::playerRasteriserThreads(
            std::getenv("ORB_BENCH_FRAME_LP_THREADS"), callersRasteriserThreads());
        if (player)
            setenv("LP_NUM_THREADS", player->c_str(), 1);
        else
            unsetenv("LP_NUM_THREADS");
        error = reopen();
    }
    ~PlayerRasteriser()
    {
        if (m_hadCount)
            setenv("LP_NUM_THREADS", m_count.c_str(), 1);
        else
            unsetenv("LP_NUM_THREADS");
        reopen();
    }
    PlayerRasteriser(const PlayerRasteriser&) = delete;
    PlayerRasteriser& operator=(const PlayerRasteriser&) = delete;
    std::string error;

private:
    static std::string reopen()
    {
        SDL_Quit();
        return testsupport::openGLTestContext();
    }
    bool m_hadCount = false;
    std::string m_count;
};

// The deferred geometry's budget the game sets under its memory bounds, set
// while it lives (when asked); the default budget again after.
struct GameGeometryBudget {
    explicit GameGeometryBudget(bool set = true)
    {
        if (set)
            DeferredVertexBlaster_Controller::instance().setBudget(
                geometryBudgetUnder(SMemoryOwnerBounds().bufferObjects), kGeometryIdleSeconds);
    }
    ~GameGeometryBudget()
    {
        DeferredVertexBlaster_Controller::instance().setBudget(kDeferredGeometryBudget, kDeferredIdleSeconds);
    }
    GameGeometryBudget(const GameGeometryBudget&) = delete;
    GameGeometryBudget& operator=(const GameGeometryBudget&) = delete;
};

void BM_GameFrame800_vs_LowPreset(benchmark::State& state, int view)
{
    if (!openBenchGLWindow(state))
        return;
    const int programThreads = rasteriserThreads();
    const PlayerRasteriser player;
    if (!player.error.empty()) {
        state.SkipWithError(("the window could not be opened again: " + player.error).c_str());
        return;
    }
    const int frameThreads = rasteriserThreads();
    QuietLog quiet;
    rememberMainThread();
    const std::string gameFolder = benchGameFolder();
    testsupport::FolderMountScope game(gameFolder);
    if (!gameFolderMounted(state, game))
        return;
    const char* asBefore = std::getenv("ORB_BENCH_LEVEL_BUFFERS_AS_BEFORE");
    const bool levelBuffersAsBefore = asBefore && std::string(asBefore) == "1";
    const GameGeometryBudget budget(!levelBuffersAsBefore);
    if (levelBuffersAsBefore)
        scenemanager::LODMesh::setChosenLevelAtOnce(false);
    // ORB_BENCH_PACK_AT_ONCE=1: the parked voxel sub-trees are deflated on
    // the main thread where they leave the parked list, as before the
    // packing thread (to compare in one build).
    COzeOctreeCompressed::setPackingThread(!std::getenv("ORB_BENCH_PACK_AT_ONCE"));
    struct RestoreModes {
        ~RestoreModes()
        {
            scenemanager::LODMesh::setChosenLevelAtOnce(true);
            COzeOctreeCompressed::setPackingThread(true);
        }
    } restoreModes;
    const int64_t dropsBefore = DeferredVertexBlaster_Controller::instance().getTrimmedCount();
    PresetFrames presets[2];
    for (auto _ : state) {
        presets[0] = runPresetFrames(gameFolder, -1, view);
        if (presets[0].error.empty())
            presets[1] = runPresetFrames(gameFolder, CSettingsUpdateInterface::PresetLow, view);
        state.SetIterationTime(presets[0].frameMs / 1000.0);
    }
    for (const PresetFrames& p : presets)
        if (!p.error.empty()) {
            state.SkipWithError(p.error.c_str());
            return;
        }
    // The level buffers the budget dropped over both presets' runs.
    state.counters["level_buffers_dropped"] =
        double(DeferredVertexBlaster_Controller::instance().getTrimmedCount() - dropsBefore);
    const char* const prefixes[2] = {"default_", "low_"};
    for (int i = 0; i < 2; ++i) {
        const PresetFrames& p = presets[i];
        const std::string pre = prefixes[i];
        state.counters[pre + "ms"] = p.frameMs;
        state.counters[pre + "render_mode"] = p.renderMode;
        state.counters[pre + "one_flush_ms"] = p.oneFlushMs;
        state.counters[pre + "in_parts_ms"] = p.inPartsMs;
        state.counters[pre + "ratio_parts"] = p.inPartsMs > 0 ? p.oneFlushMs / p.inPartsMs : 0.0;
        state.counters[pre + "fps"] = p.frameMs > 0 ? 1000.0 / p.frameMs : 0.0;
        state.counters[pre + "draws"] = p.whole.draws;
        state.counters[pre + "vertices"] = p.whole.vertices;
        state.counters[pre + "triangles"] = p.whole.triangles;
        state.counters[pre + "state_changes"] = p.whole.stateChanges;
        state.counters[pre + "gl_calls"] = p.glCallsUnmarked;
        state.counters[pre + "blocks"] = p.blocks;
        state.counters[pre + "think_working_set_ms"] = p.workingSetMs;
        if (view == kViewStart) {
            state.counters[pre + "loading_ms"] = p.loadingMs;
            state.counters[pre + "loading_fps"] = p.loadingFps;
            state.counters[pre + "loading_think_ms"] = p.loadingThinkMs;
            state.counters[pre + "loading_frames"] = p.loadingFrames;
        }
        state.counters[pre + "played_ms"] = p.played.meanMs;
        state.counters[pre + "played_median_ms"] = p.played.medianMs;
        state.counters[pre + "played_max_ms"] = p.played.maxMs;
        state.counters[pre + "played_fps"] = p.played.fps;
        state.counters[pre + "played_frames"] = p.played.frames;
        state.counters[pre + "played_game_s"] = p.played.gameSeconds;
        state.counters[pre + "played_hitches"] = p.played.hitches;
        state.counters[pre + "played_sun_ms"] = p.played.shadowMs;
        state.counters[pre + "played_sun_triangles"] = p.played.shadowTriangles;
        state.counters[pre + "played_sun_redraws"] = p.played.shadowRedraws;
        for (const PartFigures& part : p.parts) {
            const std::string at = pre + part.name + "_";
            state.counters[at + "ms"] = part.ms;
            state.counters[at + "draws"] = part.draws;
            state.counters[at + "triangles"] = part.triangles;
            state.counters[at + "state_changes"] = part.stateChanges;
        }
    }
    const PresetFrames& low = presets[1];
    state.counters["plain_ms"] = low.plain.frameMs;
    state.counters["plain_one_flush_ms"] = low.plain.wholeMs;
    state.counters["plain_fps"] = low.plain.frameMs > 0 ? 1000.0 / low.plain.frameMs : 0.0;
    state.counters["plain_triangles"] = double(low.plain.triangles);
    state.counters["plain_skipped_draws"] = double(low.plainSkipped);
    // Where the view stands: the eyes, the feet and the world's start point.
    state.counters["eye_y"] = low.eye.y;
    state.counters["feet_y"] = low.feet.y;
    state.counters["start_y"] = low.start.y;
    state.counters["walked_m"] = std::hypot(low.feet.x - low.start.x, low.feet.z - low.start.z);
    state.counters["walk_turns"] = presets[0].turns;
    if (view == kViewWalk) {
        state.counters["walk_stalls"] = presets[0].stalls + low.stalls;
        // How far each preset's walk ended from the end view, across.
        state.counters["walk_end_off_m"] = acrossDistance(presets[0].walkEnd, kWalkView.x, kWalkView.z);
        state.counters["low_walk_end_off_m"] = acrossDistance(low.walkEnd, kWalkView.x, kWalkView.z);
        state.counters["walk_held_s"] = presets[0].heldSeconds;
        state.counters["low_walk_held_s"] = low.heldSeconds;
        state.counters["settle_timeouts"] = presets[0].settleTimeouts + low.settleTimeouts;
    }
    // Wall seconds the default's area took to settle before its frames, and
    // the settles of both presets that ran out of time.
    state.counters["area_settle_s"] = presets[0].areaSettleSeconds;
    state.counters["area_settle_timeouts"] = presets[0].areaSettleTimeouts + low.areaSettleTimeouts;
    // How far the two presets' views stand apart (0: the same place).
    state.counters["views_apart_m"] = (presets[0].eye - low.eye).length();
    // The rasteriser threads the frames ran with, the cores the process may
    // use, and the threads of the program's other benchmarks.
    state.counters["lp_threads"] = frameThreads;
    state.counters["cores"] = allowedCores();
    state.counters["program_lp_threads"] = programThreads;
    state.counters["ratio"] = presets[0].frameMs > 0 ? low.frameMs / presets[0].frameMs : 0.0;
    state.counters["ratio_plain"] = low.frameMs > 0 ? low.plain.frameMs / low.frameMs : 0.0;
    // The same ratio over the frames as played (the sun's turns counted).
    state.counters["ratio_played"] = presets[0].played.meanMs > 0 ? low.played.meanMs / presets[0].played.meanMs : 0.0;
}
const bool registered = [] {
    for (const auto& [name, view] : {std::pair<const char*, int>{"start", kViewStart}, {"walk60", kViewWalk}})
        benchmark::RegisterBenchmark((std::string("BM_GameFrame800_vs_LowPreset/") + name).c_str(),
                                     BM_GameFrame800_vs_LowPreset, view)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

// The walk into new ground under the game's memory budget: the default
// preset's session on the seed world, its start area loaded as at the start
// view, then a straight walk west at a walker's speed, the player held at
// each frame's place along the line (no teleport: the working set follows
// the player as the game's does), the frames as played. Each frame gets the
// game layer's memory steps: the resident set read, the free heap handed
// back once it grew by the game's step over the lowest set since, and the
// streaming caches' budget under the share of the game's limit (the game's
// own step, trimmed at each half-second step). The share in hundredths is
// the benchmark's argument (55: the game's; 70: the share before it).
// Per stretch of kStreamStretchMetres the player stops at its end until the
// ground around the feet is ready (the box of groundSettled active, every
// block under it loaded with no worker on it, and in the feet's layer its
// mesh made), at most kStreamWaitSeconds of wall time; the
// figure is that wait (0: the ground was ready when the player got there).
// The counters: the waits' median and sum, the jobs that waited for the
// budget, the resident set at most, the lowest budget a frame set, the
// frames a second of the walk.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kStreamStretches = 1;
constexpr float kStreamStretchMetres = 4.0f;
constexpr double kStreamWaitSeconds = 5.0;
#else
constexpr int kStreamStretches = 8;
constexpr float kStreamStretchMetres = 32.0f;
constexpr double kStreamWaitSeconds = 20.0;
#endif
constexpr float kStreamSpeed = 4.3f; // metres a second, a walker's

// ORB_BENCH_STREAM_TRACE=1: a stretch that ran out of time prints the first
// block that held it back and why.
bool streamedGroundReady(COstrelController* controller, const CVector3& feet, bool tell = false)
{
    const auto why = [&](const CIVector3& b, const char* reason) {
        if (tell)
            std::printf("streamed walk: block (%d, %d, %d) at (%.1f, %.1f, %.1f): %s\n", b.x, b.y, b.z, feet.x, feet.y,
                        feet.z, reason);
        return false;
    };
    // The box of groundSettled: what a stretch of a walk reaches.
    const CVector3 low = feet - CVector3(9.0f, 8.0f, 9.0f), high = feet + CVector3(9.0f, 4.0f, 9.0f);
    if (!controller->isBoxActive(CBox(low, high)))
        return why(controller->voxelToBlock(controller->positionToVoxel(feet)), "the box around the feet not active");
    const CIVector3 from = controller->voxelToBlock(controller->positionToVoxel(low));
    const CIVector3 to = controller->voxelToBlock(controller->positionToVoxel(high));
    const int feetLayer = controller->voxelToBlock(controller->positionToVoxel(feet)).y;
    for (int z = from.z; z <= to.z; ++z)
        for (int y = from.y; y <= to.y; ++y)
            for (int x = from.x; x <= to.x; ++x) {
                const CIVector3 b(x, y, z);
                COstrelHeightSegment* segment = controller->getHeightSegment(b);
                if (!segment)
                    return why(b, "not loaded");
                if (controller->isBlockBusy(b))
                    return why(b, "a worker on it");
                // The layers below and above the feet's may hold nothing to
                // mesh (solid rock, open air); the feet's holds the ground.
                if (y == feetLayer && !controller->isMeshed(segment))
                    return why(b, "no mesh");
            }
    return true;
}

struct StreamedWalk {
    std::string error;
    std::vector<double> waits; // wall seconds per stretch
    int timeouts = 0;
    int64_t budgetWaits = 0;
    int64_t lowestBudget = -1;
    uint64_t residentPeak = 0, residentAtStart = 0;
    int heapTrims = 0;
    int frames = 0;
    double wallSeconds = 0, walkedMetres = 0;
};

// The seed world's session at the game's window size and default settings,
// started as "Create World" starts it and its start area settled (the
// first fault in error, else empty).
struct SettledSeedGame {
    explicit SettledSeedGame(const std::string& gameFolder)
        : renderSettings(data.get()), f(kGameWidth, kGameHeight, &renderSettings, data.get())
    {
        error = startSeedSession(f, *driver, gameFolder, server);
        QelGame::NetSystem* system = server ? server->getNetSystem() : nullptr;
        controller = system ? system->getVoxelController() : nullptr;
        if (error.empty() && !controller)
            error = "the session has no voxel world";
        if (error.empty())
            settleArea(f, server, settled, tick);
    }
    qel_refptr<CGameTestDriver> driver{new CGameTestDriver()};
    qel_refptr<CEngineData> data{new CEngineData()};
    CEngineRenderSettings renderSettings;
    PlayerFrame f;
    QelGame::Server* server = nullptr;
    COstrelController* controller = nullptr;
    PresetFrames settled;
    double tick = 0;
    std::string error;
};

StreamedWalk runStreamedWalk(const std::string& gameFolder, double share)
{
    StreamedWalk r;
    SettledSeedGame game(gameFolder);
    r.error = game.error;
    if (!r.error.empty())
        return r;
    PlayerFrame& f = game.f;
    COstrelController* controller = game.controller;
    double& tick = game.tick;
    QelGame::EntityInstance* player = game.driver->getPlayer();
    SysMemoryStatus status;
    sysGetMemoryStatus(status);
    const uint64_t limit = status.memoryBudget;
    const int64_t bound = SMemoryOwnerBounds().streamingCaches;
    const int64_t waitsBefore = controller->getStreamingWaits();
    uint64_t lowest = sysProcessResidentBytes();
    r.residentAtStart = lowest;
    double memoryClock = 0.0;
    // The game layer's per-frame memory steps after each frame.
    const auto memorySteps = [&](double dt) {
        uint64_t resident = sysProcessResidentBytes();
        if (resident > lowest + CGameLayer::kHeapTrimGrowth) {
            sysReleaseFreeHeapPages(CGameLayer::kHeapTrimKeepTop);
            resident = lowest = sysProcessResidentBytes();
            ++r.heapTrims;
        }
        lowest = std::min(lowest, resident);
        r.residentPeak = std::max(r.residentPeak, resident);
        memoryClock -= dt;
        const bool trim = memoryClock <= 0.0;
        if (trim)
            memoryClock = 0.5;
        keepStreamingCachesUnderShare(*controller, bound, limit, resident, trim, share);
        const int64_t budget = controller->getStreamingBudget();
        if (budget >= 0 && (r.lowestBudget < 0 || budget < r.lowestBudget))
            r.lowestBudget = budget;
    };
    // ORB_BENCH_STREAM_WAIT_S=<s>: another most a stretch waits.
    const char* waitText = std::getenv("ORB_BENCH_STREAM_WAIT_S");
    const double waitSeconds = waitText && std::atof(waitText) > 0 ? std::atof(waitText) : kStreamWaitSeconds;
    QelGame::NetRotation facing = player->ei_getRotation();
    facing.angles = CVector3(0.0f, 270.0f, 0.0f); // west, along -x
    CVector3 at = player->ei_getPosition();
    const CVector3 start = at;
    f.asPlayed = true;
    const auto walkStart = Clock::now();
    auto last = walkStart;
    const auto frame = [&] {
        holdAt(player, at, facing);
        f.frame(tick);
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        memorySteps(f.step);
        f.step = std::clamp(elapsed, CGameLayer::kMinFrameTime, CGameLayer::kMaxFrameTime);
        ++r.frames;
    };
    for (int stretch = 0; stretch < kStreamStretches; ++stretch) {
        const float endX = at.x - kStreamStretchMetres;
        while (at.x > endX) {
            frame();
            at.x = std::max(endX, at.x - kStreamSpeed * float(f.step));
        }
        const auto arrived = Clock::now();
        bool ready = streamedGroundReady(controller, at);
        while (!ready && msSince(arrived) < waitSeconds * 1000.0) {
            frame();
            ready = streamedGroundReady(controller, at);
        }
        r.waits.push_back(msSince(arrived) / 1000.0);
        r.timeouts += !ready;
        if (!ready && std::getenv("ORB_BENCH_STREAM_TRACE"))
            streamedGroundReady(controller, at, true);
    }
    glFinish();
    f.asPlayed = false;
    r.wallSeconds = msSince(walkStart) / 1000.0;
    r.walkedMetres = std::hypot(at.x - start.x, at.z - start.z);
    r.budgetWaits = controller->getStreamingWaits() - waitsBefore;
    controller->setStreamingBudget(COstrelController::kDefaultStreamingBudget);
    return r;
}

// What a benchmark of the player's game needs around it: the window opened
// with the player's rasteriser, the log quiet, the game folder mounted and
// the game's geometry budget; ready false (the benchmark skipped with the
// reason) when one of them failed.
struct PlayerGameBench {
    explicit PlayerGameBench(benchmark::State& state)
    {
        if (!openBenchGLWindow(state))
            return;
        player.emplace();
        if (!player->error.empty()) {
            state.SkipWithError(("the window could not be opened again: " + player->error).c_str());
            return;
        }
        quiet.emplace();
        rememberMainThread();
        gameFolder = benchGameFolder();
        game.emplace(gameFolder);
        if (!gameFolderMounted(state, *game))
            return;
        budget.emplace();
        ready = true;
    }
    std::optional<PlayerRasteriser> player;
    std::optional<QuietLog> quiet;
    std::string gameFolder;
    std::optional<testsupport::FolderMountScope> game;
    std::optional<GameGeometryBudget> budget;
    bool ready = false;
};

void BM_StreamedWalkUnderBudget(benchmark::State& state)
{
    const PlayerGameBench bench(state);
    if (!bench.ready)
        return;
    const std::string& gameFolder = bench.gameFolder;
    const double share = double(state.range(0)) / 100.0;
    StreamedWalk r;
    for (auto _ : state) {
        r = runStreamedWalk(gameFolder, share);
        double sum = 0;
        for (double w : r.waits)
            sum += w;
        state.SetIterationTime(std::max(sum, 1e-6));
    }
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    double sum = 0, longest = 0;
    for (size_t i = 0; i < r.waits.size(); ++i) {
        sum += r.waits[i];
        longest = std::max(longest, r.waits[i]);
        state.counters["wait_" + std::to_string(i + 1) + "_s"] = r.waits[i];
    }
    state.counters["share"] = share;
    state.counters["wait_median_s"] = medianOf(r.waits);
    state.counters["wait_sum_s"] = sum;
    state.counters["wait_max_s"] = longest;
    state.counters["wait_timeouts"] = r.timeouts;
    state.counters["budget_waits"] = double(r.budgetWaits);
    state.counters["lowest_budget_mib"] = r.lowestBudget < 0 ? -1.0 : double(r.lowestBudget) / 1048576.0;
    state.counters["resident_peak_mib"] = double(r.residentPeak) / 1048576.0;
    state.counters["resident_start_mib"] = double(r.residentAtStart) / 1048576.0;
    state.counters["heap_trims"] = r.heapTrims;
    state.counters["walk_fps"] = r.wallSeconds > 0 ? r.frames / r.wallSeconds : 0.0;
    state.counters["walked_m"] = r.walkedMetres;
}
BENCHMARK(BM_StreamedWalkUnderBudget)->Arg(55)->Arg(70)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

namespace {

// The autosave of a world after a walk, at the default settings, through
// the game layer's own autosave step (CGameLayer::stepAutosave, which the
// game layer's frame runs): the seed world's start area loaded as at the
// start view, a straight walk west of kSaveWalkMetres at a walker's speed
// (the working set streaming the ground in as the game's does), a small
// dig (4 x 4 x 4 voxels) in every loaded big segment so that each one has
// changes to write, then the autosave's interval run out and the frames
// played on until the save has ended. Counters: longest_frame_ms (the
// longest frame from the one that begins the save to the one that ends it;
// the aim), step_ms (the longest of those frames' autosave steps: the frame
// that takes the world, or one that puts it in place), save_s (the save's wall time, begun to ended), frame_ms (the
// median frame of the walk's last second, before the save), big_segments
// (those written), staged_mib (the bytes the save staged), saved (1 when
// the save was put in place), and the reference: plain_ms, the same big
// segments' streams deflated by zlib at its default level and written to
// a file with fsync at once on the main thread (what a plain save stalls
// the frame for); ratio = plain_ms / longest_frame_ms.
#if defined(__SANITIZE_ADDRESS__)
constexpr float kSaveWalkMetres = 4.0f;
#else
constexpr float kSaveWalkMetres = 160.0f;
#endif

struct AutosaveRun {
    std::string error;
    double longestFrameMs = 0, saveSeconds = 0, frameMs = 0, plainMs = 0, stepMs = 0;
    int bigSegments = 0, frames = 0;
    double stagedBytes = 0;
    bool saved = false;
};

// The bytes of the files in the folder named *.staged or *.ozeterr that
// changed since before (by modification time and size).
double stagedBytesIn(const std::filesystem::path& folder, std::filesystem::file_time_type since)
{
    double bytes = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.last_write_time() > since)
            bytes += double(e.file_size());
    return bytes;
}

// digs: the 4 x 4 x 4 digs in each loaded big segment, one in each of as
// many cubes of 32 voxels in a square around its middle.
AutosaveRun runAutosaveAfterWalk(const std::string& gameFolder, int digs)
{
    AutosaveRun r;
    SettledSeedGame game(gameFolder);
    r.error = game.error;
    if (!r.error.empty())
        return r;
    PlayerFrame& f = game.f;
    COstrelController* controller = game.controller;
    double& tick = game.tick;
    CEngineData* data = game.data.get();
    QelGame::EntityInstance* player = game.driver->getPlayer();
    QelGame::NetRotation facing = player->ei_getRotation();
    facing.angles = CVector3(0.0f, 270.0f, 0.0f); // west, along -x
    CVector3 at = player->ei_getPosition();
    f.asPlayed = true;
    auto last = Clock::now();
    std::vector<double> walkFrames;
    const auto frame = [&] {
        holdAt(player, at, facing);
        f.frame(tick);
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        f.step = std::clamp(elapsed, CGameLayer::kMinFrameTime, CGameLayer::kMaxFrameTime);
        return elapsed * 1000.0;
    };
    const float endX = at.x - kSaveWalkMetres;
    while (at.x > endX) {
        walkFrames.push_back(frame());
        at.x = std::max(endX, at.x - kStreamSpeed * float(f.step));
    }
    // The walk's last second of frames.
    std::vector<double> lastSecond;
    for (double sum = 0; !walkFrames.empty() && sum < 1000.0; walkFrames.pop_back()) {
        sum += walkFrames.back();
        lastSecond.push_back(walkFrames.back());
    }
    r.frameMs = medianOf(lastSecond);
    // A dig in every loaded big segment, at its middle, below the feet's
    // height.
    std::vector<CIVector2> bigSegments;
    CVoxelStorage* storage = controller->getStorage();
    storage->listBigSegments(bigSegments);
    const int edge = storage->getBigSegmentEdge();
    const int y = controller->positionToVoxel(at).y - 8;
    int side = 1;
    while (side * side < digs)
        ++side;
    for (const CIVector2& b : bigSegments)
        for (int d = 0; d < digs; ++d) {
            const int x0 = b.x * edge + edge / 2 + (d % side - side / 2) * 32;
            const int z0 = b.y * edge + edge / 2 + (d / side - side / 2) * 32;
            for (int dz = 0; dz < 4; ++dz)
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        storage->setData(CIVector3(x0 + dx, y + dy, z0 + dz), TOstrelData(0, 0, 0), false, true);
        }
    const std::filesystem::path terrain(toUtf8(controller->getTerrainFolder()));
    const auto before = std::filesystem::file_time_type::clock::now();
    // The interval run out: the next frame's autosave step begins the save.
    double clock = double(data->getAutoSaveInterval()) * 60.0 + 1.0;
    const auto began = Clock::now();
    int step = CGameLayer::kAutosaveNone;
    for (int n = 0; n < 100000; ++n) {
        const auto t0 = Clock::now();
        step = CGameLayer::stepAutosave(*controller, clock, true, double(data->getAutoSaveInterval()) * 60.0);
        r.stepMs = std::max(r.stepMs, msSince(t0));
        frame();
        r.longestFrameMs = std::max(r.longestFrameMs, msSince(t0));
        ++r.frames;
        if (step == CGameLayer::kAutosaveSaved || step == CGameLayer::kAutosaveFailed)
            break;
    }
    r.saveSeconds = msSince(began) / 1000.0;
    r.saved = step == CGameLayer::kAutosaveSaved;
    r.bigSegments = int(bigSegments.size());
    r.stagedBytes = stagedBytesIn(terrain, before);
    glFinish();
    f.asPlayed = false;
    // The reference: the same streams deflated and written at once.
    const std::string plainFile = (terrain / "plain-reference").string();
    const auto plain = Clock::now();
    for (const CIVector2& b : bigSegments) {
        qel_refptr<CMemoryStream> raw(new CMemoryStream);
        if (storage->writeSegment(b, raw.get()) != 0)
            continue;
        uLongf size = compressBound(uLong(raw->getLength()));
        std::vector<uint8_t> packed(size);
        compress2(packed.data(), &size, static_cast<const Bytef*>(raw->getData()), uLong(raw->getLength()),
                  Z_DEFAULT_COMPRESSION);
        if (FILE* out = std::fopen(plainFile.c_str(), "wb")) {
            std::fwrite(packed.data(), 1, size, out);
            std::fflush(out);
            fsync(fileno(out));
            std::fclose(out);
        }
    }
    r.plainMs = msSince(plain);
    std::filesystem::remove(plainFile);
    return r;
}

// The autosave after the walk; the argument is the digs in each big
// segment (1: one edited cube each; 64: an evening's edits, whose sub-trees
// the frame that takes the world would otherwise pack).
void BM_AutosaveAfterWalk(benchmark::State& state)
{
    const PlayerGameBench bench(state);
    if (!bench.ready)
        return;
    const std::string& gameFolder = bench.gameFolder;
    AutosaveRun r;
    for (auto _ : state) {
        r = runAutosaveAfterWalk(gameFolder, int(state.range(0)));
        state.SetIterationTime(std::max(r.longestFrameMs / 1000.0, 1e-6));
    }
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    if (!r.saved) {
        state.SkipWithError("the autosave was not put in place");
        return;
    }
    state.counters["longest_frame_ms"] = r.longestFrameMs;
    state.counters["save_s"] = r.saveSeconds;
    state.counters["step_ms"] = r.stepMs;
    state.counters["frame_ms"] = r.frameMs;
    state.counters["frames"] = r.frames;
    state.counters["big_segments"] = r.bigSegments;
    state.counters["staged_mib"] = r.stagedBytes / 1048576.0;
    state.counters["plain_ms"] = r.plainMs;
    state.counters["ratio"] = r.longestFrameMs > 0 ? r.plainMs / r.longestFrameMs : 0.0;
    state.counters["cores"] = allowedCores();
}
BENCHMARK(BM_AutosaveAfterWalk)->Arg(1)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
