// An edit as the player meets it, through the game's own path: the game
// folder's seed world ("seeds/start.ozemap") copied into a temporary folder
// as "Create World" copies it, the session started on the copy through
// LocalClientServer::startVoxelSession with the real game and the game's
// physics engine, on the OpenGL window at the game's 800 x 600 with the
// settings of a fresh settings file (as the game's frame benchmark runs
// them). The player takes the shovel (quick slot 2: its key sent to the
// server as the client sends it; the shovel's 4 x 4 x 4 brush) and uses it
// on the ground in view, the ray thrown through the session's world from
// the player's eyes. A use that breaks no voxel yet (the ground's health)
// is repeated until the dig writes; the use that writes is the one timed.
//   dig to screen  from that use to the glFinish of the frame that draws
//                  the changed block: the use (the tool's ray and gains,
//                  the edit's marking passes and the write into the voxel
//                  storage), the re-mesh of the edited blocks that the
//                  voxel world's tick does in the same frame (here run
//                  first, so that it is timed on its own; the frame's own
//                  tick then finds nothing left), and the frame itself
//                  (the session's think, the world's paint, which uploads
//                  the new meshes, the client's 2D drawing, glFinish).
//                  Stage counters (medians over the digs, ms): tool_ms
//                  (the use up to the edit's log line: ray, target, gains),
//                  edit_ms (the rest of the use: the marking passes, the
//                  storage write, the wake-up of the entities near the
//                  box), of which write_ms is the storage write measured
//                  alone on the same box after the digs (the same cells
//                  written back) and passes_ms = edit_ms - write_ms;
//                  remesh_ms, think_ms, paint_ms, upload_ms (the dig
//                  frame's paint less the median plain frame's paint),
//                  draw2d_ms, finish_ms; latency_ms (their sum: use,
//                  re-mesh and frame), frame_ms (the median plain frame,
//                  the same glFinish markers between its parts), fps and
//                  frames = latency_ms / frame_ms (the aim: at most 3).
//                  A re-mesh that does not replace the dug block's solid
//                  mesh stops the benchmark with an error.
//                  changed_px is the share of the window's pixels the dig
//                  frame changed, still_px that of two plain frames; a dig
//                  frame that changes no more than plain ones stops the
//                  benchmark with an error (the hole was not drawn; not in
//                  the smoke run, whose frames are within the fade from
//                  black).
//   full brush     the same use of the shovel on a full brush (every voxel
//                  dug, through the session's voxel storage), against the
//                  plain cell copy through the same storage: read the 6^3
//                  cells around the brush, copy the brush's 4^3 and write
//                  them back; ratio = copy / dig.
// ORB_BENCH_DIGS=<n> sets the digs (default 5; 1 under AddressSanitizer).
// Needs a display (Xvfb will do); without one it stops with an error message,
// as the other OpenGL benchmarks do.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "SessionBenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bullet/BulletEngine.h"
#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "engine/OpenGLEngine.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "io/FolderMountScope.h"
#include "key/NetKeys.h"
#include "manager/LocalEntityManager.h"
#include "menu/SeedWorlds.h"
#include "player/LocalPlayer.h"
#include "port/GameSceneStart.h"
#include "port/HDRStageRenderer.h"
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
#include "sky/WorldSky.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"
#include "useitem/UseItemModul.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/ShapeToolParams.h"
#include "voxeltool/VoxelModul.h"

namespace {

using namespace QelGame;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kWarmUpFrames = 2;
constexpr int kDefaultDigs = 1;
constexpr int kStillFrames = 2;
#else
constexpr int kWarmUpFrames = 180; // 3 s of game time: past the fade from black
constexpr int kDefaultDigs = 5;
constexpr int kStillFrames = 10;
#endif
constexpr int kWidth = 800, kHeight = 600;
constexpr double kFrameTime = 1.0 / 60.0;
// Uses of the shovel on one spot before a dig counts as failed.
constexpr int kMostUses = 60;

const int kDigs = [] {
    const char* text = std::getenv("ORB_BENCH_DIGS");
    const int digs = text ? std::atoi(text) : kDefaultDigs;
    return digs >= 1 && digs <= 50 ? digs : kDefaultDigs;
}();

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

class NoProgress : public CSessionProgress {
public:
    void showProgress(CQelCanvas*, const CQelString&, const CQelString&, float, bool, const CQelString&) override {}
    void setProgress(CQelCanvas*, const CQelString&, const CQelString&, float) override {}
};

class DrawSession : public CWorldPaintCallback {
public:
    explicit DrawSession(LocalClientServer* session) : m_session(session) {}
    void paint(CWorld*, int32_t) override { m_session->draw3D(); }

private:
    LocalClientServer* m_session;
};

// The time of the edit's log line, the moment the use hands its edit to the
// server's marking and write; the log stays quiet otherwise.
struct EditClock {
    EditClock()
    {
        active = this;
        previous = qelSetLogSink([](std::string_view line) {
            if (active && line.starts_with("markVoxelUpdates: voxels edited"))
                active->noteEdit();
        });
    }
    ~EditClock()
    {
        qelSetLogSink(previous);
        active = nullptr;
    }
    void noteEdit()
    {
        ++edits;
        at = Clock::now();
    }
    static inline EditClock* active = nullptr;
    QelLogSink previous;
    int edits = 0;
    Clock::time_point at;
};

// The parts of one frame, each closed by glFinish.
struct FrameParts {
    double think = 0, paint = 0, draw2d = 0, finish = 0;
    double total() const { return think + paint + draw2d + finish; }
};

struct DigSession {
    DigSession()
    {
        canvas = testsupport::makeGLTestCanvas();
        canvas->setCanvasSize(kWidth, kHeight, kWidth, kHeight);
        view.start(&renderSettings, canvas.get());
        world = new CWorld(nullptr, 0, view.getEngine(), view.getPort(), nullptr, canvas.get());
        world->setEngineSettings(data.get());
        createWorldSky(world.get());
        if (CCamera* camera = world->getCamera())
            camera->setFarPlane(1024.0f);
        session = new LocalClientServer(world.get(), view.getEngine(), nullptr);
        world->setPaintCallback(new DrawSession(session.get()));
        session->setProgressDisplay(&progress);
        session->setGame(game.get());
    }
    ~DigSession()
    {
        session->shutdown();
        session->setGame(nullptr);
        world->setPaintCallback(nullptr);
        session = nullptr;
        world = nullptr;
        view.release();
        releaseSessionGraphics();
    }

    // The seed world copied as the menu copies it and the session started
    // on it; empty, or what failed.
    std::string start(const std::string& gameFolder)
    {
        const CQelString document = folder.wide("Dig.ozemap");
        if (std::string error = copySeedWorldTo(gameFolder, document); !error.empty())
            return error;
        session->startVoxelSession(document, nullptr);
        if (!session->isRunning())
            return "the session did not start on the seed world";
        server = dynamic_cast<Server*>(session->getServer());
        controller = session->getEntityManager()->getVoxelController();
        auto* local = dynamic_cast<LocalPlayer*>(session->getPlayer());
        playerNet = local ? local->getEntity() : nullptr;
        player = playerNet ? playerNet->getUserData() : nullptr;
        if (!server || !controller || !controller->getStorage() || !player)
            return "the session has no server, voxel world or player";
        return {};
    }

    // One frame as the game layer runs it, its parts closed by glFinish.
    FrameParts frame()
    {
        FrameParts parts;
        auto t = Clock::now();
        const auto next = [&](double& part) {
            glFinish();
            const auto now = Clock::now();
            part = msBetween(t, now);
            t = now;
        };
        session->think(kFrameTime);
        world->think(static_cast<float>(kFrameTime), static_cast<int32_t>(kFrameTime * 1000.0), 0);
        session->thinkPhysicEngine(kFrameTime);
        session->updateView(kFrameTime);
        next(parts.think);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        canvas->setDrawMode(4);
        canvas->setDrawMode(0);
        world->paint(kFrameTime);
        canvas->setDrawMode(3);
        next(parts.paint);
        session->draw();
        canvas->setDrawMode(0);
        next(parts.draw2d);
        next(parts.finish);
        return parts;
    }

    std::vector<uint32_t> pixels() const
    {
        std::vector<uint32_t> p(size_t(kWidth) * kHeight);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // The solid mesh of the block that holds the voxel; null when it has none.
    scenemanager::LODMesh* solidMeshAt(const CIVector3& voxel) const
    {
        COstrelTerrain* terrain = controller->getTerrain();
        COstrelBlockData* block = terrain ? terrain->findBlockData(controller->voxelToBlock(voxel)) : nullptr;
        return block ? block->getSolidMesh() : nullptr;
    }

    // The shovel taken into the hand through its quick slot key; its voxel
    // module, or null.
    VoxelModul* takeShovel()
    {
        server->sendPlayerKeys(session->getPlayer(), NetKey::SLOT2);
        frame();
        server->sendPlayerKeys(session->getPlayer(), 0);
        frame();
        auto* cls = dynamic_cast<GameEntity*>(player->getEntityClass());
        UseItemModul* useItem = cls ? cls->getUseItemModul() : nullptr;
        shovel = useItem ? useItem->getSlotEntity(player, server->getPrimarySlotIndex()) : nullptr;
        EntityClass* shovelClass = shovel ? shovel->getEntityClass() : nullptr;
        for (int i = 0; shovelClass && i < shovelClass->getModulCount(); ++i)
            if (auto* tool = dynamic_cast<VoxelModul*>(shovelClass->getModul(i)))
                return tool;
        return nullptr;
    }

    // A spot of ground in view that no earlier dig took (brushes that do not
    // overlap): headings turned out from straight ahead, 8 degrees a step,
    // at a few pitches below the horizon.
    bool aimAtNewGround(VoxelModul::Hit& hit)
    {
        for (float pitch : {-20.0f, -14.0f, -26.0f, -17.0f, -23.0f})
            for (int step = 0; step < 11; ++step) {
                const float heading = float((step + 1) / 2) * (step % 2 ? 8.0f : -8.0f);
                if (!aim(heading, pitch, hit))
                    continue;
                bool taken = false;
                for (const CIVector3& v : dug)
                    taken = taken || (std::abs(v.x - hit.voxel.x) < 5 && std::abs(v.z - hit.voxel.z) < 5);
                if (taken)
                    continue;
                dug.push_back(hit.voxel);
                return true;
            }
        // Every spot in view dug once: the holes are dug deeper.
        if (dug.empty())
            return false;
        dug.clear();
        return aimAtNewGround(hit);
    }

    // A ray from the player's eyes at the given heading and pitch; true when
    // it hits the voxels within reach at a point the camera shows.
    bool aim(float headingDegrees, float pitchDegrees, VoxelModul::Hit& hit)
    {
        CCamera* camera = world->getCamera();
        if (!camera)
            return false;
        const CVector3 eye = camera->getPosition();
        const float h = headingDegrees * 3.14159265f / 180.0f, p = pitchDegrees * 3.14159265f / 180.0f;
        const CVector3 d(std::cos(p) * std::sin(h), std::sin(p), std::cos(p) * std::cos(h));
        NetRayResult result;
        NetRayControl control;
        control.voxelMode = true;
        control.ignored[0] = playerNet;
        control.ignoredCount = 1;
        constexpr float kReach = 8.0f;
        session->getEntityManager()->throwRay(playerNet, eye, d, kReach, control, result);
        if (!(result.distance < kReach) || result.entity)
            return false;
        CVector3 screen;
        camera->projectToScreen(result.position, screen);
        if (screen.x < 20 || screen.x > kWidth - 20 || screen.y < 20 || screen.y > kHeight - 20)
            return false;
        hit = VoxelModul::Hit();
        hit.origin = eye;
        hit.direction = d;
        hit.position = result.position;
        hit.normal = result.normal;
        hit.voxel = result.voxelPosition;
        hit.voxelOrientation = result.voxelOrientation;
        hit.distance = result.distance;
        rayResult = result;
        hit.result = &rayResult;
        return true;
    }

    // Uses the shovel on the hit until a use writes an edit (a frame between
    // uses, as a held button gives); that use's time into useMs and the part
    // of it before the edit's log line into toolMs. False when no use dug.
    bool digOnce(VoxelModul* tool, const VoxelModul::Hit& hit, double& useMs, double& toolMs)
    {
        for (int use = 0; use < kMostUses; ++use) {
            const int before = edits.edits;
            const auto t0 = Clock::now();
            tool->useTool(dynamic_cast<EntityInterface*>(shovel), hit);
            const auto t1 = Clock::now();
            if (edits.edits != before) {
                useMs = msBetween(t0, t1);
                toolMs = msBetween(t0, edits.at);
                return true;
            }
            frame();
        }
        return false;
    }

    // The shovel's brush at the hit filled with the hit voxel's type as the
    // first call found it (the ground's own), so that the dig finds every
    // voxel of it full; false when the tool finds no target there.
    bool fillBrush(VoxelModul* tool, VoxelModul::Hit hit)
    {
        if (groundType == 0) {
            SVoxelTarget target;
            SShapeToolParams params;
            params.user = player;
            if (!tool->getTargetBox(shovel, hit, target, false, false, params))
                return false;
            brush = target.box;
            groundType = target.voxel.getType();
            if (groundType == 0)
                return false;
        }
        NetSystem& net = *session->getEntityManager();
        qel_refptr<Array3DYContainer<TOstrelData>> cells(new Array3DYContainer<TOstrelData>());
        cells->m_origin = brush.m_min;
        cells->m_array.setSize(brush.size());
        net.getVoxelArray(brush, CIVector3(), *cells);
        for (int z = brush.m_min.z; z < brush.m_max.z; ++z)
            for (int x = brush.m_min.x; x < brush.m_max.x; ++x)
                for (int y = brush.m_min.y; y < brush.m_max.y; ++y) {
                    TOstrelData& c = cells->getData(CIVector3(x, y, z));
                    c.setType(groundType);
                    c.setWaterAmount(0);
                }
        net.setVoxelArray(brush.m_min, CIVector3(), *cells, 5);
        controller->remeshEditedBlocks();
        frame();
        return true;
    }

    testsupport::TempFolder folder;
    EditClock edits;
    // The game's physics engine, as the application installs it.
    qel_refptr<CQelPHBulletEngine> physics{new CQelPHBulletEngine};
    qel_refptr<CGLCanvas> canvas;
    qel_refptr<CEngineData> data{new CEngineData()};
    CEngineRenderSettings renderSettings{data.get()};
    scenemanager::CGameSceneStart view;
    qel_refptr<CWorld> world;
    qel_refptr<NewGame> game{new NewGame()};
    NoProgress progress;
    qel_refptr<LocalClientServer> session;
    Server* server = nullptr;
    COstrelController* controller = nullptr;
    NetEntity* playerNet = nullptr;
    Entity* player = nullptr;
    Entity* shovel = nullptr;
    NetRayResult rayResult;
    std::vector<CIVector3> dug;
    CIntBox brush{0, 0, 0, 0, 0, 0};
    uint32_t groundType = 0;
};

double changedShare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t changed = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        changed += (a[i] & 0x00FFFFFFu) != (b[i] & 0x00FFFFFFu);
    return a.empty() ? 0.0 : double(changed) / double(a.size());
}

qel_refptr<Array3DYContainer<TOstrelData>> readCells(NetSystem& net, const CIntBox& box)
{
    qel_refptr<Array3DYContainer<TOstrelData>> cells(new Array3DYContainer<TOstrelData>());
    cells->m_origin = box.m_min;
    cells->m_array.setSize(box.size());
    net.getVoxelArray(box, CIVector3(), *cells);
    return cells;
}

// The cells within 4 voxels of the hit voxel.
CIntBox aroundHit(const CIVector3& at)
{
    return CIntBox(at.x - 4, at.y - 4, at.z - 4, at.x + 5, at.y + 5, at.z + 5);
}

// The brush's box (the shovel's 4 x 4 x 4 around the hit, as the tool makes
// it) found from the cells the dig cleared: the box of the voxels whose type
// changed, within 4 of the hit voxel; their count into changedCells.
CIntBox changedBox(NetSystem& net, const CIVector3& at, const Array3DYContainer<TOstrelData>& before,
                   int* changedCells = nullptr)
{
    const CIntBox around = aroundHit(at);
    qel_refptr<Array3DYContainer<TOstrelData>> after = readCells(net, around);
    CIntBox box(at, at);
    bool any = false;
    int count = 0;
    for (int z = around.m_min.z; z < around.m_max.z; ++z)
        for (int x = around.m_min.x; x < around.m_max.x; ++x)
            for (int y = around.m_min.y; y < around.m_max.y; ++y) {
                const CIVector3 p(x, y, z);
                if (before.getData(p).getType() == after->getData(p).getType())
                    continue;
                if (!any)
                    box = CIntBox(p, CIVector3(x + 1, y + 1, z + 1));
                box.m_min = CIVector3(std::min(box.m_min.x, x), std::min(box.m_min.y, y), std::min(box.m_min.z, z));
                box.m_max = CIVector3(std::max(box.m_max.x, x + 1), std::max(box.m_max.y, y + 1),
                                      std::max(box.m_max.z, z + 1));
                any = true;
                ++count;
            }
    if (changedCells)
        *changedCells = count;
    return any ? box : CIntBox(at, at);
}


// The reference of the full brush: read the cells around the brush, copy
// the brush and write it back, through the session's voxel storage.
void copyCells(NetSystem& net, const CIntBox& brush)
{
    const CIntBox grown(brush.m_min.x - 1, brush.m_min.y - 1, brush.m_min.z - 1, brush.m_max.x + 1,
                        brush.m_max.y + 1, brush.m_max.z + 1);
    qel_refptr<Array3DYContainer<TOstrelData>> o = readCells(net, grown);
    qel_refptr<Array3DYContainer<TOstrelData>> n(new Array3DYContainer<TOstrelData>());
    n->m_origin = brush.m_min;
    n->m_array.setSize(brush.size());
    n->copyFrom(*o);
    net.setVoxelArray(brush.m_min, CIVector3(), *n, 5);
}

// The session started, warmed up, the shovel in the hand; empty, or what
// failed.
std::string prepare(DigSession& s, const std::string& gameFolder, int warmUpFrames, VoxelModul*& tool)
{
    std::string error = s.start(gameFolder);
    if (!error.empty())
        return error;
    for (int i = 0; i < warmUpFrames; ++i)
        s.frame();
    tool = s.takeShovel();
    if (!tool)
        return "the player's quick slot 2 did not put a voxel tool into the hand";
    return {};
}

void BM_DigToScreen(benchmark::State& state)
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
    std::vector<double> tool, edit, write, remesh, think, paint, upload, draw2d, finish, latency, changed;
    std::vector<double> plainFrames, plainPaints, still;
    {
        DigSession s;
        VoxelModul* shovel = nullptr;
        error = prepare(s, gameFolder, kWarmUpFrames, shovel);
        NetSystem& net = *s.session->getEntityManager();
        CVoxelStorage* storage = s.controller ? s.controller->getStorage() : nullptr;
        for (auto _ : state) {
            for (int dig = 0; error.empty() && dig < kDigs; ++dig) {
                VoxelModul::Hit hit;
                if (!s.aimAtNewGround(hit)) {
                    error = "no ground in view within the shovel's reach";
                    break;
                }
                // Plain frames: the frame's time and how much of the window
                // changes without an edit.
                for (int i = 0; i < kStillFrames; ++i) {
                    const FrameParts plain = s.frame();
                    plainFrames.push_back(plain.total());
                    plainPaints.push_back(plain.paint);
                }
                const std::vector<uint32_t> before = s.pixels();
                s.frame();
                const std::vector<uint32_t> again = s.pixels();
                still.push_back(changedShare(before, again));
                const CIVector3 at = hit.voxel;
                qel_refptr<Array3DYContainer<TOstrelData>> cells =
                    readCells(net, aroundHit(at));
                double useMs = 0, toolMs = 0;
                if (!s.digOnce(shovel, hit, useMs, toolMs)) {
                    error = "the shovel dug nothing in " + std::to_string(kMostUses) + " uses";
                    break;
                }
                const bool written = storage && storage->getVoxelsWritten();
                // The hit block's mesh before the re-mesh (held, so that a new
                // one cannot take its address).
                const qel_refptr<scenemanager::LODMesh> oldMesh(s.solidMeshAt(at));
                const auto r0 = Clock::now();
                s.controller->remeshEditedBlocks();
                const double remeshMs = msBetween(r0, Clock::now());
                if (!written || storage->getVoxelsWritten()) {
                    error = "the dig did not reach the voxel storage, or its re-mesh left it written";
                    break;
                }
                if (!s.solidMeshAt(at) || s.solidMeshAt(at) == oldMesh.get()) {
                    error = "the re-mesh did not replace the dug block's mesh";
                    break;
                }
                const FrameParts shown = s.frame();
                changed.push_back(changedShare(again, s.pixels()));
                tool.push_back(toolMs);
                edit.push_back(useMs - toolMs);
                remesh.push_back(remeshMs);
                think.push_back(shown.think);
                paint.push_back(shown.paint);
                draw2d.push_back(shown.draw2d);
                finish.push_back(shown.finish);
                latency.push_back(useMs + remeshMs + shown.total());
                // The storage write alone on the same box: the dug cells
                // written back as they are.
                const CIntBox brush = changedBox(net, at, *cells);
                qel_refptr<Array3DYContainer<TOstrelData>> dug = readCells(net, brush);
                const auto w0 = Clock::now();
                net.setVoxelArray(brush.m_min, CIVector3(), *dug, 5);
                write.push_back(msBetween(w0, Clock::now()));
                s.controller->remeshEditedBlocks();
                s.frame();
            }
            state.SetIterationTime(median(latency) / 1000.0);
        }
        if (error.empty() && glGetError() != GL_NO_ERROR)
            error = "the frames left an OpenGL error";
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double frameMs = median(plainFrames), plainPaint = median(plainPaints);
    for (double p : paint)
        upload.push_back(std::max(0.0, p - plainPaint));
    const double editMs = median(edit), writeMs = median(write);
    state.counters["tool_ms"] = median(tool);
    state.counters["edit_ms"] = editMs;
    state.counters["write_ms"] = writeMs;
    state.counters["passes_ms"] = std::max(0.0, editMs - writeMs);
    state.counters["remesh_ms"] = median(remesh);
    state.counters["think_ms"] = median(think);
    state.counters["paint_ms"] = median(paint);
    state.counters["upload_ms"] = median(upload);
    state.counters["draw2d_ms"] = median(draw2d);
    state.counters["finish_ms"] = median(finish);
    state.counters["latency_ms"] = median(latency);
    state.counters["frame_ms"] = frameMs;
    state.counters["fps"] = frameMs > 0 ? 1000.0 / frameMs : 0.0;
    state.counters["frames"] = frameMs > 0 ? median(latency) / frameMs : 0.0;
    state.counters["digs"] = double(latency.size());
    state.counters["changed_px"] = median(changed);
    state.counters["still_px"] = median(still);
#if !defined(__SANITIZE_ADDRESS__)
    // (The smoke run's few warm-up frames end within the fade from black,
    // which changes every pixel of every frame.)
    if (median(changed) <= median(still))
        state.SkipWithError("the dig frame changed no more of the window than a plain frame: the hole was not drawn");
#endif
}
BENCHMARK(BM_DigToScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DigFullBrushStorage_vs_CopyCells(benchmark::State& state)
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
    PairTimer timer;
    int full = 0;
    std::vector<double> uses, copies;
    {
        DigSession s;
        VoxelModul* shovel = nullptr;
        error = prepare(s, gameFolder, 2, shovel);
        NetSystem& net = *s.session->getEntityManager();
        VoxelModul::Hit hit;
        if (error.empty() && !s.aimAtNewGround(hit))
            error = "no ground in view within the shovel's reach";
        for (auto _ : state) {
            if (!error.empty())
                break;
            state.PauseTiming();
            const bool filled = s.fillBrush(shovel, hit);
            state.ResumeTiming();
            if (!filled) {
                error = "the shovel has no target box on the ground";
                break;
            }
            const CIVector3 at = hit.voxel;
            qel_refptr<Array3DYContainer<TOstrelData>> cells = readCells(net, aroundHit(at));
            double useMs = 0, toolMs = 0;
            if (!s.digOnce(shovel, hit, useMs, toolMs)) {
                error = "the shovel dug nothing in " + std::to_string(kMostUses) + " uses";
                break;
            }
            timer.ours += useMs * 1e6;
            uses.push_back(useMs * 1e6);
            int cleared = 0;
            const CIntBox brush = changedBox(net, at, *cells, &cleared);
            full += cleared == 64;
            copies.push_back(PairTimer::time([&] { copyCells(net, brush); }));
            timer.ref += copies.back();
            state.PauseTiming();
            s.controller->remeshEditedBlocks();
            s.frame();
            state.ResumeTiming();
        }
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    timer.report(state, 64);
    // Eight digs: one of them met by the session's own workers or another
    // process on the same cores moves the sums. The medians and the slowest
    // dig tell such a run from one where every dig is slower.
    const double medianUse = median(uses), medianCopy = median(copies);
    state.counters["ours_median_ns"] = medianUse;
    state.counters["ours_max_ns"] = uses.empty() ? 0 : *std::max_element(uses.begin(), uses.end());
    state.counters["ref_median_ns"] = medianCopy;
    state.counters["ratio_median"] = medianUse > 0 ? medianCopy / medianUse : 0;
    state.counters["full_brushes"] = full;
    if (full == 0)
        state.SkipWithError("no dig cleared a full 4 x 4 x 4 brush");
}
BENCHMARK(BM_DigFullBrushStorage_vs_CopyCells)->Unit(benchmark::kMicrosecond)->Iterations(8);

} // namespace
