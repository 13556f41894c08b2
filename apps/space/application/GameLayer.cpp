#include "GameLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "FrameLog.h"
#include "GUILayer.h"
#include "GameApplication.h"
#include "GameData.h"
#include "GameTests.h"
#include "MemoryReport.h"
#include "voxel/CompressedNode.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/storage/VoxelOperations.h"
#include "ProgressLayer.h"
#include "Screenshot.h"
#include "audio/SoundEngine.h"
#include "canvas/Canvas.h"
#include "console/Console.h"
#include "core/HotKey.h"
#include "core/Log.h"
#include "core/Numeric.h"
#include "engine/DeferredVertexBlaster.h"
#include "engine/OpenGLEngine.h"
#include "gamedir/GameFile.h"
#include "io/FileSystem.h"
#include "io/FreeFileName.h"
#include "menu/LoadOstrel.h"
#include "menu/SmallDialogs.h"
#include "key/NetKeys.h"
#include "manager/LocalEntityManager.h"
#include "math/Numeric.h"
#include "math/Rotation.h"
#include "platform/Keys.h"
#include "platform/Platform.h"
#include "player/LocalPlayer.h"
#include "port/SystemPort.h"
#include "scenegraph/Camera.h"
#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "scenegraph/World.h"
#include "server/NetClient.h"
#include "server/NetGame.h"
#include "server/NetServer.h"
#include "server/Server.h"
#include "server/ServerCore.h"
#include "session/LocalClientServer.h"
#include "settings/EngineData.h"
#include "settings/EngineRenderSettings.h"
#include "sky/WorldSky.h"
#include "system/Console.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "voxel/world/OstrelController.h"

using QelGame::LocalClientServer;

// The synthesised tracks of the game folder (tools/soundgen): the first
// is the menu music and comes again after the sixth.
const char16_t* const CGameLayer::kPlaylist[CGameLayer::kPlaylistCount] = {
    u"music/track01.ogg", u"music/track02.ogg", u"music/track03.ogg", u"music/track04.ogg",
    u"music/track05.ogg", u"music/track06.ogg", u"music/track01.ogg", u"music/track07.ogg",
    u"music/track08.ogg", u"music/track09.ogg", u"music/track10.ogg",
};

namespace {


// Keys that give no character to the session when pressed.
bool givesNoCharacter(int32_t key)
{
    return key == QelKey::Backspace || (key >= QelKey::Home && key <= QelKey::Down) || key == QelKey::End ||
           key == QelKey::ShiftLeft || key == QelKey::ShiftRight || key == QelKey::AltLeft ||
           key == QelKey::AltRight || key == QelKey::Delete;
}

CQelKeyboard* keyboard0()
{
    CQelComputer* computer = getComputer();
    return computer ? computer->getKeyboard(0) : nullptr;
}

CQelMouse* mouse0()
{
    CQelComputer* computer = getComputer();
    return computer ? computer->getMouse(0) : nullptr;
}

// The look a game starts with, in the log: the render mode it got (a driver
// without the deferred mode's needs falls back to the multitexture mode) and
// the heavy settings a preset sets, so that a figure of the frame rate can be
// told apart by the settings it was measured at.
std::string gameLookLogLine(RenderModeKind kind, const CEngineData& settings)
{
    char scale[32];
    std::snprintf(scale, sizeof scale, "%.2f", static_cast<double>(settings.getLODNearTerrainLODScal()));
    return std::string("game look: ") + (kind == RenderModeKind::Deferred ? "deferred" : "multitexture") +
           ", HDR " + (settings.getRenderHDRActive() ? "on" : "off") + ", grass distance " +
           std::to_string(settings.getLODGrassSegments()) + ", far resolution " +
           std::to_string(settings.getLODMinFarTerrainLOD()) + ", LOD scale " + scale + ", textures up to " +
           std::to_string(settings.getMaxTextureSize());
}

} // namespace

void CGameClientCallback::paint(CWorld*, int32_t)
{
    if (LocalClientServer* session = m_layer ? m_layer->getSession() : nullptr)
        session->draw3D();
}

CGameLayer::CGameLayer(CGameApplication* application)
    : CAppLayer(application), m_app(application), m_game(new QelGame::NewGame())
{
    for (const char16_t* file : kPlaylist)
        m_playlist.push_back(CQelString(file));
    if (const uint32_t mib = m_app->getOptions().memoryLimitMiB)
        m_memoryLimit = uint64_t(mib) << 20;
    setUpFlight();
}

void CGameLayer::setUpFlight()
{
    auto localPlayer = [this]() -> QelGame::LocalPlayer* {
        return m_session ? dynamic_cast<QelGame::LocalPlayer*>(m_session->getPlayer()) : nullptr;
    };
    m_capture.useEntityAsSource = [localPlayer](bool use) {
        if (QelGame::LocalPlayer* player = localPlayer())
            player->setUseEntityAsSource(use);
    };
    m_capture.placeCamera = [localPlayer](const CVector3& position, const CVector3& direction) {
        QelGame::LocalPlayer* player = localPlayer();
        if (!player)
            return;
        player->setViewPosition(position);
        const CVector3 angles = directionToEulerAngles(direction);
        NetRotationInfo rotation;
        rotation.setValues(CVector4(angles.x, angles.y, 0.0f, 0.0f));
        player->setViewRotation(rotation);
        if (QelGame::NetEntity* entity = player->getEntity())
            entity->setPosition(position);
    };
}

bool CGameLayer::openFrameLog()
{
    closeFrameLog();
    const std::string folder = toUtf8(m_app->m_userdatapath) + "/frames_" + std::to_string(m_paintCount);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    qel_refptr<CFrameLogFile> log(new CFrameLogFile(fromUtf8(folder + "/index.html"), m_paintCount));
    if (!log->isOpen()) {
        qelLogLine("The frame log cannot be written: " + folder + "/index.html");
        return false;
    }
    m_frameLog = log.get();
    if (m_scene && m_scene->getPort())
        m_scene->getPort()->setFrameLog(m_frameLog.get());
    if (m_world)
        m_world->setFrameLog(m_frameLog.get());
    return true;
}

void CGameLayer::closeFrameLog()
{
    if (!m_frameLog)
        return;
    if (m_scene && m_scene->getPort() && m_scene->getPort()->getFrameLog() == m_frameLog.get())
        m_scene->getPort()->setFrameLog(nullptr);
    if (m_world && m_world->getFrameLog() == m_frameLog.get())
        m_world->setFrameLog(nullptr);
    m_frameLog->finish();
    m_frameLog = nullptr;
}

CGameLayer::~CGameLayer()
{
    if (getConsoleGameTarget() == this)
        setConsoleGameTarget(nullptr);
    m_playlist.clear();
    attachTestDriver(false);
    m_session = nullptr;
    m_game = nullptr;
    m_world = nullptr;
    m_scene = nullptr;
    m_renderSettings = nullptr;
    // Outside the game the blasters keep their own budget.
    DeferredVertexBlaster_Controller::instance().setBudget(kDeferredGeometryBudget, kDeferredIdleSeconds);
}

void CGameLayer::activate()
{
    if (CQelComputer* computer = getComputer())
        computer->captureMouse();
    // The pointer moved over the menus (or anywhere while another layer was
    // current) does not turn the view: the movement the platform gathered
    // meanwhile is taken and dropped, so that a game loaded or resumed
    // looks where it was left.
    if (CQelMouse* mouse = mouse0())
        mouse->getMovement();
    m_mousePending = CVector3(0.0f, 0.0f, 0.0f);
    m_frameRateGap = true;
}

void CGameLayer::deactivate()
{
    if (CQelComputer* computer = getComputer())
        computer->releaseMouse();
}

void CGameLayer::thinkBackground(double dt)
{
    CAppLayer* current = m_application->getCurrentState();
    if (current && (current == m_app->m_console || current == m_app->m_editorlayer))
        processInput(dt);
}

void CGameLayer::paintBackground(CQelCanvas* canvas)
{
    CAppLayer* current = m_application->getCurrentState();
    if (current && (current == m_app->m_console || current == m_app->m_editorlayer))
        draw(canvas);
}

void CGameLayer::exit()
{
    endGame();
    m_game = nullptr;
}

// ---- the frame

COstrelController* CGameLayer::getVoxelController() const
{
    if (!m_session || !m_session->getEntityManager())
        return nullptr;
    return m_session->getEntityManager()->getVoxelController();
}

Array3DYContainer<TOstrelData>* CGameLayer::getDebugVoxels() const
{
    return m_world ? dynamic_cast<Array3DYContainer<TOstrelData>*>(m_world->getVoxelCache()) : nullptr;
}

uint64_t CGameLayer::getMemoryLimit() const { return m_memoryLimit ? m_memoryLimit : m_memoryStatus.memoryBudget; }

double CGameLayer::sceneTime() const
{
    return m_session ? m_session->getTime() : 0.0;
}

void CGameLayer::advanceClocks(double dt)
{
    m_autosaveClock += dt;
    keepFreeHeapWithinGrowth(dt);
    keepLevelBuffersWithinBudget();
    m_memoryCountdown -= dt;
    const bool memoryStep = m_memoryCountdown <= 0.0;
    if (memoryStep) {
        m_memoryCountdown = m_memoryInterval;
        // The coarser levels' arrays streamed in and not drawn yet keep to
        // their room between the watch's steps too.
        CGlobalMaterialInstance::keepWaitingArraysWithin(m_memoryBounds.waitingMeshes);
        sysGetMemoryStatus(m_memoryStatus);
    }
    COstrelController* controller = getVoxelController();
    if (!controller)
        return;
    // The watch's figure for the streaming caches is the budget the
    // controller checks before each job that adds to them, less what the
    // rest of the process leaves of its share of the limit (the resident
    // set of this frame).
    // A budget that fell below what the caches hold (the rest of the
    // process grew while new ground streamed in) has them give back what no
    // job uses now, at the half-second step, rather than at the next job's
    // start or the watch's step.
    keepStreamingCachesUnderShare(*controller, m_memoryBounds.streamingCaches, getMemoryLimit(), m_residentNow,
                                  memoryStep);
    // Damaged terrain found by the start is a question (play on, or go
    // back with nothing written); later finds are told in the HUD.
    m_timeSinceStart += dt;
    if (m_timeSinceStart > kTerrainChoiceSeconds)
        m_offerTerrainChoice = false;
    // The meshing and generation jobs' copies, made and dropped as the
    // world streams, leave whole free pages all over the heap (and up to the
    // trim threshold at its top); every ten game seconds, and whenever the
    // resident set has grown by kHeapTrimGrowth since, they go back to the
    // system, kHeapTrimKeepTop of the heap's free top staying for the next
    // frames.
    m_memoryReportClock += dt;
    m_heapTrimClock += dt;
    const bool report = m_memoryReportClock >= kMemoryReportInterval;
    if (report || m_heapTrimClock >= kHeapTrimInterval) {
        m_heapTrimClock = 0.0;
        watchMemoryOwners(controller);
        releaseFreeHeap();
    }
    if (report) {
        m_memoryReportClock = 0.0;
        SysProcessMemoryParts parts;
        sysGetProcessMemoryParts(parts);
        qelLogLine(memoryReportLine(m_memoryStatus.processResident, collectMemoryOwners(controller), m_memoryBounds,
                                    parts));
        qelLogLine(finestLevelsLine());
        const DeferredVertexBlaster_Controller& blasters = DeferredVertexBlaster_Controller::instance();
        const SLevelBufferFigures now{blasters.getBuiltBytes(), blasters.getBuiltCount(),
                                      blasters.getTrimmedBytes(), blasters.getTrimmedCount()};
        const SLevelBufferFigures& was = m_levelBuffersAtReport;
        qelLogLine(levelBuffersLine(now.builtBytes - was.builtBytes, now.builds - was.builds,
                                    m_levelBuffersFramePeak, now.droppedBytes - was.droppedBytes,
                                    now.drops - was.drops, blasters.getBudget()));
        m_levelBuffersAtReport = now;
        m_levelBuffersFramePeak = 0;
        const COstrelController::SStreamingFigures streaming = controller->takeStreamingFigures();
        qelLogLine(streamingBudgetLine(streaming.starts, streaming.startPeak, streaming.waits,
                                       controller->getStreamingBudget(), streaming.trims, streaming.trimmedBytes));
        qelLogLine(scratchFileLine(COzeOctreeCompressed::spilledBytes(), controller->getScratchFileBytes()));
        qelLogLine(frameRateLogLine(m_frameRate.figures()));
    }
    const std::vector<CIVector2> unread = controller->takeUnreadableNotices();
    if (!unread.empty()) {
        const bool asked = m_offerTerrainChoice && askAboutDamagedTerrain(unread);
        m_offerTerrainChoice = false;
        if (asked)
            return;
        tellPlayer(damagedTerrainText(unread));
    }
    CEngineData* settings = m_app->m_enginedata.get();
    const int autosave =
        stepAutosave(*controller, m_autosaveClock, settings && settings->getAutoSave(),
                     settings ? static_cast<double>(settings->getAutoSaveInterval()) * 60.0 : 0.0);
    if (autosave == kAutosaveRunning && !m_autosaveFrames.isOpen())
        m_autosaveFrames.begin();
    if (autosave == kAutosaveSaved || autosave == kAutosaveFailed)
        m_autosaveFrames.ending();
    if (autosave == kAutosaveFailed)
        tellPlayer(autosaveFailureText(settings ? settings->getAutoSaveInterval() : 0));
    if (autosave == kAutosaveSaved || autosave == kAutosaveFailed) {
        // The save held every big segment's stream in memory (tens of MiB)
        // and freed it again: those pages go back now, not at the next check.
        releaseFreeHeap();
    }
    const float c = static_cast<float>(m_areaCooldown) - static_cast<float>(dt);
    m_areaCooldown = c < -1.0f ? -1.0 : static_cast<double>(c);
    const uint64_t limit = getMemoryLimit();
    const bool over = limit > 0 && m_memoryStatus.processWorkingSet >= limit;
    if ((over || m_worldOverBounds) && c < 0.0f)
        narrowAreaOfInterest(controller);
    controller->setMemoryAvailable(!over && !m_worldOverBounds);
}

void CGameLayer::keepFreeHeapWithinGrowth(double dt)
{
    // The block jobs free tens of megabytes within a few frames (a mesh
    // job's tables and smoothing records, a generation's column copies);
    // those pages stay resident until handed back, so the resident set is
    // read every frame (one short read) and the hand-back follows the first
    // frame that finds kHeapTrimGrowth above the mark. Pages given back
    // otherwise (a worker's buffer unmapped) lower the mark, so what the
    // heap holds free stays within the growth step of the lowest set since.
    // A frame's own scratch, faulted in again after every hand-back, would
    // make one every few frames: within kHeapTrimGap of the last hand-back
    // what the frames fault in again is their own working memory (the
    // driver's binned scene of a deferred frame is 16-32 MiB), so the mark
    // follows the set there and only twice the step over the set the
    // hand-back left brings the next at once.
    const bool inGap = m_sinceHeapTrim < kHeapTrimGap;
    m_sinceHeapTrim += dt;
    const uint64_t resident = sysProcessResidentBytes();
    m_residentNow = resident;
    if (resident == 0)
        return;
    if (inGap) {
        if (resident > m_residentLeftByTrim + 2 * kHeapTrimGrowth)
            releaseFreeHeap(true);
        else
            m_residentAfterTrim = resident;
        return;
    }
    if (resident < m_residentAfterTrim)
        m_residentAfterTrim = resident;
    if (resident > m_residentAfterTrim + kHeapTrimGrowth)
        releaseFreeHeap(true);
}

void CGameLayer::keepLevelBuffersWithinBudget()
{
    // The blasters trim at the frame's start and after each build (the
    // system port's frame); the game gives them its budget, so that the
    // buffers of levels nobody drew for a while go before the GL buffers
    // reach their bound and the watch narrows the area.
    DeferredVertexBlaster_Controller& blasters = DeferredVertexBlaster_Controller::instance();
    const int64_t share = geometryBudgetUnder(m_memoryBounds.bufferObjects);
    const int64_t budget = share < 0 ? kDeferredGeometryBudget : share;
    if (blasters.getBudget() != budget || blasters.getIdleSeconds() != kGeometryIdleSeconds)
        blasters.setBudget(budget, kGeometryIdleSeconds);
    const int64_t built = blasters.getBuiltBytes();
    if (m_levelBuffersBuiltBefore >= 0)
        m_levelBuffersFramePeak = std::max(m_levelBuffersFramePeak, built - m_levelBuffersBuiltBefore);
    m_levelBuffersBuiltBefore = built;
}

void CGameLayer::releaseFreeHeap(bool grown)
{
    const uint64_t before = sysProcessResidentBytes();
    sysReleaseFreeHeapPages(kHeapTrimKeepTop);
    sysGetMemoryStatus(m_memoryStatus);
    m_residentAfterTrim = m_memoryStatus.processResident;
    m_residentLeftByTrim = m_residentAfterTrim;
    m_residentNow = m_residentAfterTrim;
    m_sinceHeapTrim = 0.0;
    ++m_heapTrims;
    if (grown)
        qelLogLine("heap pages handed back: resident " + std::to_string(before >> 20) + " MiB, now " +
                   std::to_string(m_residentAfterTrim >> 20) + " MiB");
}

void CGameLayer::narrowAreaOfInterest(COstrelController* controller)
{
    const int32_t n = controller->getAreaOfInterest();
    controller->setAreaOfInterest(n - 1 > kMinAreaOfInterest ? n - 1 : kMinAreaOfInterest);
    qelLogLine(CQelString(kAreaLine));
    m_areaCooldown = kAreaCooldown;
    if (!m_toldMemoryShort) {
        m_toldMemoryShort = true;
        tellPlayer(translated(kMemoryShort));
    }
}

void CGameLayer::watchMemoryOwners(COstrelController* controller)
{
    // The caches go back when idle: painter tables that no meshing bound
    // since the last step, the buffers of workers that generate nothing now
    // and the unpacked column records no job read since the last step.
    // Over their bounds, every table not in use and every unpacked record
    // go too. The meshers' arrays go when no run began since the last step.
    CPainterHashGrids::dropIdle();
    controller->dropIdleWorkerBuffers();
    dropIdleUnpackedColumns();
    COzeCreateVoxelArray::releaseIdleSharedScratch();
    CGlobalMaterialInstance::keepWaitingArraysWithin(m_memoryBounds.waitingMeshes);
    SMemoryOverBounds over = memoryOverBounds(collectMemoryOwners(controller), m_memoryBounds);
    if (over.caches) {
        CPainterHashGrids::dropUnbound();
        dropUnpackedColumns();
        over = memoryOverBounds(collectMemoryOwners(controller), m_memoryBounds);
    }
    if (!over.owners.empty())
        qelLogLine("memory watch: over its bound: " + over.owners);
    // The world's owners over their bounds narrow the area (at the watch's
    // cooldown) and keep the controller's memory flag off until the next step.
    m_worldOverBounds = over.world;
}

void CGameLayer::processInput(double dt)
{
    // The frame log covers the one frame since it was opened.
    closeFrameLog();
    // A paused game without a step request: the clocks and the session stand
    // still, but the layer switches and the screenshot key still work.
    m_frozen = false;
    if (m_app->m_paused) {
        if (m_app->m_stepframe) {
            m_app->m_stepframe = false;
            dt = kStepFrameTime;
        } else {
            m_frozen = true;
        }
    } else {
        dt = m_app->m_timescale * dt;
    }
    const bool current = m_application->getCurrentState() == this;
    if (m_frozen) {
        feedMouse(false);
        uint32_t w0 = 0, w1 = 0;
        pollKeys(w0, w1);
        // Events of a frozen frame are not the session's; they must not wait
        // for the next step either (those after the key that left the game
        // are the next layer's).
        if (current) {
            if (CQelKeyboard* keyboard = keyboard0())
                while (keyboard->hasEvents() && !switchedAwayBy(keyboard->popEvent())) {
                }
            if (CQelMouse* mouse = mouse0())
                while (mouse->hasEvents())
                    mouse->popEvent();
        }
        return;
    }
    advanceClocks(dt);
    feedMouse(current);
    uint32_t w0 = 0, w1 = 0;
    pollKeys(w0, w1);
    if (current && m_session) {
        m_session->sendKeys(w0, w1);
        feedEvents();
    }
    playMusic();
}

void CGameLayer::feedMouse(bool toSession)
{
    CQelMouse* mouse = mouse0();
    if (!mouse)
        return;
    // Only the movement not yet handed on is kept, so that small movements
    // are not lost in a large running sum.
    m_mousePending = m_mousePending + mouse->getMovement();
    const CVector3 d = m_mousePending;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    CVector3 moved(0.0f, 0.0f, 0.0f);
    if (length >= kMinimumMovement) {
        moved = d;
        m_mousePending = CVector3(0.0f, 0.0f, 0.0f);
    }
    // During a flight: scaled by the fixed step's time scale (smoothed in
    // mode 1).
    moved = m_capture.mouseMovement(moved);
    CEngineData* settings = m_app->m_enginedata.get();
    const float speed = settings ? settings->getMouseSpeed() : 1.0f;
    m_mouseDeltaX = speed * moved.x;
    m_mouseDeltaY = speed * moved.y;
    if (settings && settings->getInverseMouse())
        m_mouseDeltaY = -m_mouseDeltaY;
    m_cursorX += moved.x;
    m_cursorY += moved.y;
    if (m_cursorX < 0.0f)
        m_cursorX = 0.0f;
    if (m_cursorY < 0.0f)
        m_cursorY = 0.0f;
    if (CQelCanvas* canvas = getCanvas()) {
        if (m_cursorX > static_cast<float>(canvas->getWidth()))
            m_cursorX = static_cast<float>(canvas->getWidth());
        if (m_cursorY > static_cast<float>(canvas->getHeight()))
            m_cursorY = static_cast<float>(canvas->getHeight());
    }
    if (toSession && m_session) {
        QelGame::NetMouseEvent record;
        record.x = static_cast<int32_t>(m_cursorX);
        record.y = static_cast<int32_t>(m_cursorY);
        record.fx = m_mouseDeltaX / 5.0f;
        record.fy = m_mouseDeltaY / 5.0f;
        record.button = 0;
        m_session->mousePosition(record);
    }
}

void CGameLayer::feedEvents()
{
    QelGame::NetMouseEvent record;
    record.x = static_cast<int32_t>(m_cursorX);
    record.y = static_cast<int32_t>(m_cursorY);
    record.fx = m_mouseDeltaX / 5.0f;
    record.fy = m_mouseDeltaY / 5.0f;
    record.button = -1;
    if (CQelKeyboard* keyboard = keyboard0()) {
        while (m_session && keyboard->hasEvents()) {
            const TKeyEvent e = keyboard->popEvent();
            if (!e.isPressed()) {
                m_session->keyUp(e.key, 0);
                continue;
            }
            m_session->keyDown(e.key, 0);
            if (m_session && !givesNoCharacter(e.key))
                m_session->keyPress(e.character, 0);
            if (switchedAwayBy(e))
                break;
        }
    }
    m_wheelUp = m_wheelDown = false;
    CQelMouse* mouse = mouse0();
    while (mouse && m_session && mouse->hasEvents()) {
        const int k = mouse->popEvent();
        QelGame::NetMouseEvent e = record;
        switch (k) {
        case QelMouseEvent::LeftDown:
        case QelMouseEvent::MiddleDown:
        case QelMouseEvent::RightDown:
            e.button = k - 1;
            m_session->mouseDown(e);
            break;
        case QelMouseEvent::LeftUp:
        case QelMouseEvent::MiddleUp:
        case QelMouseEvent::RightUp:
            e.button = k - 11;
            m_session->mouseUp(e);
            break;
        case QelMouseEvent::WheelUp:
            m_wheelUp = true;
            e.button = 1;
            e.fx = 1.0f;
            m_session->mouseWheel(e);
            break;
        case QelMouseEvent::WheelDown:
            m_wheelDown = true;
            e.button = -1;
            e.fx = -1.0f;
            m_session->mouseWheel(e);
            break;
        default:
            break;
        }
    }
}

void CGameLayer::playMusic()
{
    CSoundEngineInterface* engine = m_soundEngine ? m_soundEngine : m_app->m_soundengine;
    CEngineData* settings = m_app->m_enginedata.get();
    if (!engine || !settings || !settings->getMusic() || m_playlist.empty() || !m_session ||
        sceneTime() <= kMusicDelay)
        return;
    CGeneralSoundInterface* provider = engine->getSoundProvider();
    if (!provider)
        return;
    if (!m_musicPrecached) {
        for (const CQelString& file : m_playlist)
            provider->precacheSound(file);
        m_musicPrecached = true;
    }
    if (m_musicChannel != -1 && provider->isPlaying(m_musicChannel))
        return;
    const int count = static_cast<int>(m_playlist.size());
    m_musicChannel = provider->playSound(m_playlist[static_cast<size_t>(randomInt(10000) % count)], 1);
}

bool CGameLayer::isInputDown(int32_t code)
{
    switch (code) {
    case QelKey::MouseLeft:
        return mouse0() && mouse0()->isButtonDown(0);
    case QelKey::MouseRight:
        return mouse0() && mouse0()->isButtonDown(2);
    case QelKey::MouseMiddle:
        return mouse0() && mouse0()->isButtonDown(1);
    case QelKey::MouseWheelUp:
        return m_wheelUp;
    case QelKey::MouseWheelDown:
        return m_wheelDown;
    default:
        return keyboard0() && keyboard0()->isKeyDown(code);
    }
}

bool CGameLayer::latchPressed(int index, bool down)
{
    bool& latch = m_app->m_keylatch[index];
    if (latch || !down) {
        latch = down;
        return false;
    }
    latch = true;
    return true;
}

void CGameLayer::pollKeys(uint32_t& w0, uint32_t& w1)
{
    m_switchKey = 0;
    if (m_world && m_session && m_session->isRunning() && isInputDown(QelKey::F1))
        if (QelGame::NetClient* client = m_session->getClient())
            client->updateHelpText();
    CEngineData* settings = m_app->m_enginedata.get();
    auto bindingDown = [&](const THotKey& key) {
        return (key.key != 0 && isInputDown(key.key)) || (key.alternateKey != 0 && isInputDown(key.alternateKey));
    };
    // A flight's counted frames are saved as "video<n>.jpg".
    if (m_capture.saveDue())
        saveScreenshot(m_capture.m_frame, CQelString(u"video"));
    if (settings) {
        if (bindingDown(settings->getKeyScreenshot())) {
            if (!m_screenshotLatch) {
                m_screenshotLatch = true;
                saveScreenshot(-1, CQelString());
            }
        } else {
            m_screenshotLatch = false;
        }
        // The one table of key bits and settings; Tab and Escape are bits of
        // the second word.
        const uint64_t mask = QelGame::buildNetKeyMask(*settings, [this](int32_t code) { return isInputDown(code); });
        w0 |= uint32_t(mask & 0xffffffffu);
        w1 |= uint32_t(mask >> 32);
    } else {
        if (isInputDown(QelKey::Tab))
            w1 |= kTabBit;
        if (isInputDown(QelKey::Escape))
            w1 |= kEscapeBit;
    }

    CAppLayer* current = m_application->getCurrentState();
    if (current != this)
        return;
    // A key tapped between two polls is down in this one (the platform's
    // keyboards answer so).
    if (latchPressed(1, isInputDown(QelKey::function(2))) && m_app->m_console) {
        m_application->switchState(m_app->m_console);
        m_switchKey = QelKey::function(2);
    }
    if (latchPressed(5, isInputDown(QelKey::function(4))) && m_app->m_editorlayer) {
        m_application->switchState(m_app->m_editorlayer);
        m_switchKey = QelKey::function(4);
    }
}

void CGameLayer::saveScreenshot(int32_t index, const CQelString& sub)
{
    sysCreateDirectories(m_app->m_userscreenshotpath);
    const CQelString name = screenshotFileName(m_app->m_userscreenshotpath, index, sub);
    // The frame is read once it is drawn (the key is polled before).
    if (m_session)
        m_pendingScreenshot = name;
    else
        saveCanvasScreenshot(getCanvas(), name);
}

void CGameLayer::think()
{
    if (!m_session || !m_session->isRunning())
        return;
    if (m_frozen) {
        m_frameRateGap = true;
        return;
    }
    m_session->think(m_frameTime);
    if (m_world)
        m_world->think(static_cast<float>(m_frameTime), static_cast<int32_t>(m_frameTime * 1000.0), 0);
    if (m_app->m_soundengine)
        m_app->m_soundengine->update(m_frameTime);
    const double now = m_clock ? m_clock() : sysGetTime();
    m_now = now;
    double elapsed = now - m_lastTime;
    m_lastTime = now;
    if (!m_frameRateGap && !m_capture.m_active)
        m_frameRate.addFrame(elapsed);
    if (m_autosaveFrames.addFrame(elapsed))
        qelLogLine(saveFramesLogLine(m_autosaveFrames));
    m_frameRateGap = false;
    if (m_capture.m_active)
        elapsed = m_capture.step(elapsed, m_frameTime);
    if (elapsed > kMaxFrameTime)
        m_frameTime = kMaxFrameTime;
    else if (elapsed < kMinFrameTime)
        m_frameTime = kMinFrameTime;
    else
        m_frameTime = elapsed;
    if (!m_session)
        return;
    m_session->thinkPhysicEngine(m_frameTime);
    m_session->updateView(m_frameTime);
}

void CGameLayer::draw(CQelCanvas* canvas)
{
    if (!m_session)
        return;
    ++m_paintCount;
    if (m_launchedAt >= 0.0) {
        const double now = m_clock ? m_clock() : sysGetTime();
        qelLogLine(firstFrameLogLine(now - m_launchedAt));
        m_launchedAt = -1.0;
    }
    // A frozen frame (the game paused) leaves the world's clock where it
    // stands: the water's waves and the plants' sway keep still with it.
    if (m_world)
        m_world->paint(m_frozen ? 0.0 : m_frameTime);
    if (canvas)
        canvas->setDrawMode(3);
    // A flight shows the world alone (in mode 1 the player's own view with
    // the HUD).
    if (!m_capture.m_active || m_capture.m_mode == 1)
        m_session->draw();
    if (canvas)
        canvas->setDrawMode(0);
    if (!m_pendingScreenshot.isEmpty()) {
        if (saveCanvasScreenshot(canvas ? canvas : getCanvas(), m_pendingScreenshot))
            qelLogLine(u"Screenshot saved: " + m_pendingScreenshot);
        m_pendingScreenshot = CQelString();
    }
    captureFrame(canvas);
}

void CGameLayer::captureFrame(CQelCanvas* canvas)
{
    // A preview every few seconds of drawing; the last one is the world's
    // picture when the game ends.
    constexpr double kPreviewInterval = 5.0;
    const double now = m_clock ? m_clock() : sysGetTime();
    const bool preview = m_gameVoxel && (m_previewTime < 0.0 || now - m_previewTime >= kPreviewInterval);
    if (!preview)
        return;
    qel_refptr<CQelBitmap> frame = readCanvasFrame(canvas ? canvas : getCanvas());
    if (frame) {
        m_previewFrame = frame;
        m_previewTime = now;
    }
}

void CGameLayer::writeWorldPreview()
{
    if (m_gameVoxel && m_previewFrame && !m_gameName.isEmpty())
        saveFrameJpeg(m_previewFrame.get(), worldPreviewFile(m_gameName, 1));
    m_previewFrame = nullptr;
    m_previewTime = -1.0;
}

// ---- games

void CGameLayer::showGameButtons(bool visible)
{
    if (auto* gui = dynamic_cast<CGUILayer*>(m_app->m_guilayer))
        gui->setGameButtonsVisible(visible);
}

void CGameLayer::attachTestDriver(bool attach)
{
    if (!m_session)
        return;
    auto* server = dynamic_cast<QelGame::ServerCore*>(m_session->getServer());
    if (!server)
        return;
    CGameTestDriver* driver = m_app->getTestDriver();
    if (attach) {
        server->setAutomatedTestInterface(driver);
        auto* game = dynamic_cast<QelGame::Server*>(server);
        if (driver)
            driver->setServer(game);
        if (game)
            game->setKeyLog(m_app->getOptions().logKeys);
    } else if (server->getAutomatedTestInterface() == driver) {
        server->setAutomatedTestInterface(nullptr);
        driver->setServer(nullptr);
    }
}

bool CGameLayer::launchGame(const CQelString& name, bool flagA, bool flagB, const CQelString& host, bool voxel,
                            CMapInfo* mapInfo)
{
    const double launchedAt = m_startPressedAt >= 0.0 ? m_startPressedAt : m_clock ? m_clock() : sysGetTime();
    m_startPressedAt = -1.0;
    endGame();
    // A classic map or a world that is not there starts nothing; a new world
    // with its map information (from a height map) is made by the start.
    const bool missing = voxel ? !mapInfo && !sysFileExists(name) : !name.isEmpty() && !fileExists(name);
    if (missing) {
        qelLogLine(u"The game '" + name + u"' could not be started: the file does not exist.");
        return false;
    }
    startGame();
    m_gameName = name;
    m_gameFlagA = flagA;
    m_gameFlagB = flagB;
    m_gameHost = host;
    m_gameVoxel = voxel;
    m_mapInfo = mapInfo;
    if (auto* gui = dynamic_cast<CGUILayer*>(m_app->m_guilayer))
        gui->stopMusic();
    // The first session step of a game gets the initial frame time.
    m_frameTime = 0.1;
    m_lastTime = m_clock ? m_clock() : sysGetTime();
    m_frameRate.restart();
    m_frameRateGap = true;
    if (m_session) {
        if (voxel)
            m_session->startVoxelSession(name, mapInfo);
        else
            m_session->startMapSession(name, true);
    }
    const bool running = m_session && m_session->isRunning();
    if (running) {
        attachTestDriver(true);
        // Escape with no player form open brings the player to the menus;
        // the game stays as it is until "Resume". The Escape that leads
        // there is still down in the menus: its latch is set, so that the
        // menus do not lead straight back into the game.
        if (auto* player = dynamic_cast<QelGame::LocalPlayer*>(m_session->getPlayer()))
            player->setMenuSwitch([this] {
                if (!m_app->m_guilayer)
                    return;
                m_app->m_keylatch[0] = true;
                m_application->switchState(m_app->m_guilayer);
            });
    }
    showGameButtons(running);
    // What the world's start found (a mod that is not installed, what is
    // kept aside of it, a save that did not finish) comes first.
    if (m_session) {
        std::vector<CQelString> found = m_session->takeStartMessages();
        m_waitingNotices.insert(m_waitingNotices.begin(), found.begin(), found.end());
    }
    tellWaitingNotices();
    if (!running)
        qelLogLine(u"The game '" + name + u"' could not be started.");
    m_offerTerrainChoice = running && voxel;
    m_timeSinceStart = 0.0;
    m_launchedAt = running ? launchedAt : -1.0;
    return running;
}

std::vector<CQelString> CGameLayer::hudLines(const CQelString& text)
{
    // The HUD's message line is not wrapped: a long text goes in lines that
    // fit the view's width, broken at blanks.
    return CMessageBox::wrapLines(text, kHudLineLength, kMessageLines);
}

void CGameLayer::tellPlayer(const CQelString& text, double seconds)
{
    qelLogLine(text);
    m_lastPlayerNotice = text;
    if (m_session && !m_session->isRunning())
        // A game that is starting (its mods are set up before the player
        // joins, and its first ticks run behind the loading page): told
        // when the start is over.
        m_waitingNotices.push_back(text);
    else if (QelGame::NetPlayer* player = m_session ? m_session->getPlayer() : nullptr)
        sendToPlayer(player, text, seconds);
    else if (auto* gui = dynamic_cast<CGUILayer*>(m_app->m_guilayer))
        gui->showMessage(text);
}

void CGameLayer::sendToPlayer(QelGame::NetPlayer* player, const CQelString& text, double seconds)
{
    // A message line is centred on the view: a long text goes as lines
    // that fit the view's width.
    CDataConsoleStream* messages = getConsoleStream();
    const double kept = messages ? messages->getDuration() : 0.0;
    if (messages && seconds > 0.0)
        messages->setDuration(seconds);
    for (const CQelString& line : hudLines(text))
        player->sendMessageString(0, 0, line);
    if (messages)
        messages->setDuration(kept);
}

void CGameLayer::tellWaitingNotices()
{
    const std::vector<CQelString> waiting = std::move(m_waitingNotices);
    m_waitingNotices.clear();
    QelGame::NetPlayer* player = m_session ? m_session->getPlayer() : nullptr;
    auto* gui = dynamic_cast<CGUILayer*>(m_app->m_guilayer);
    CQelString unheard;
    for (const CQelString& text : waiting) {
        // Told as the start's own notices are: longer than a game's
        // messages, while the first seconds of the game fade in from dark.
        if (player)
            sendToPlayer(player, text, QelGame::LocalClientServer::kStartMessageSeconds);
        else
            unheard = unheard.isEmpty() ? text : unheard + u"\n" + text;
    }
    if (!unheard.isEmpty() && gui)
        gui->showMessage(unheard);
}

namespace {

// "a, b, c and 4 more": the first names, then how many are left out.
CQelString nameList(const std::vector<CQelString>& names, int listed)
{
    CQelString list;
    const int count = static_cast<int>(names.size());
    for (int i = 0; i < count && i < listed; ++i) {
        if (!list.isEmpty())
            list.append(u", ");
        list.append(names[size_t(i)]);
    }
    if (count > listed)
        list = list + u" " + translatedWith(CGameLayer::kMoreNames, fromUtf8(std::to_string(count - listed)));
    return list;
}

CQelString bigSegmentList(const std::vector<CIVector2>& bigSegments)
{
    std::vector<CQelString> names;
    for (const CIVector2& b : bigSegments)
        names.push_back(fromUtf8("(" + std::to_string(b.x) + "," + std::to_string(b.y) + ")"));
    return nameList(names, CGameLayer::kListedNames);
}

} // namespace

CQelString CGameLayer::damagedTerrainText(const std::vector<CIVector2>& bigSegments)
{
    return translatedWith(kDamagedTerrain, bigSegmentList(bigSegments));
}

CQelString CGameLayer::damagedTerrainChoiceText(const std::vector<CIVector2>& bigSegments)
{
    return translatedWith(kDamagedTerrainChoice, bigSegmentList(bigSegments));
}

bool CGameLayer::askAboutDamagedTerrain(const std::vector<CIVector2>& bigSegments)
{
    auto* gui = dynamic_cast<CGUILayer*>(m_app->m_guilayer);
    if (!gui || !gui->getMessageBox())
        return false;
    const CQelString text = damagedTerrainChoiceText(bigSegments);
    m_lastPlayerNotice = text;
    // The menus ask; the game stands still behind them meanwhile.
    m_application->switchState(gui);
    CLanguageSystem* language = CLanguageSystem::getInstance();
    return gui->askChoice(text, language->translate(CQelString(kPlayOn)), language->translate(CQelString(kGoBack)),
                          [this, gui](int answer) {
                              if (!m_session)
                                  return;
                              if (answer == 0) {
                                  m_application->switchState(this);
                                  return;
                              }
                              endGameWithoutSaving();
                              gui->openWorldList();
                          });
}

int CGameLayer::stepAutosave(COstrelController& controller, double& clock, bool on, double intervalSeconds)
{
    // The save runs beside the frames: the world is taken in this frame, and
    // a later one puts the files in place once the save thread has staged
    // them. The console's "Saving ..." notice stays up meanwhile.
    int result = 0;
    if (controller.finishWorldSave(false, &result)) {
        controller.setSaveCounter(0);
        return result == 0 ? kAutosaveSaved : kAutosaveFailed;
    }
    if (controller.isWorldSaveRunning())
        return kAutosaveRunning;
    if (!on || clock <= intervalSeconds)
        return kAutosaveNone;
    // A failed save is tried again a whole interval later.
    clock = 0.0;
    if (controller.beginWorldSave())
        return kAutosaveRunning;
    controller.setSaveCounter(0);
    return kAutosaveNone;
}

CQelString CGameLayer::autosaveFailureText(int intervalMinutes) const
{
    CQelString files;
    if (COstrelController* controller = getVoxelController())
        files = nameList(controller->getUnsavedFiles(), kListedFiles);
    if (files.isEmpty())
        files = CQelString(u"a file");
    return translatedWith(kAutosaveFailedText, files) + u" " +
           translatedWith(kAutosaveRetryText, fromUtf8(std::to_string(intervalMinutes)));
}

bool CGameLayer::saveWorldNow()
{
    COstrelController* controller = getVoxelController();
    return !controller || controller->saveWorld(true, false, false) == 0;
}

int CGameLayer::stepCloseSave()
{
    COstrelController* controller = getVoxelController();
    if (!controller)
        return kAutosaveSaved;
    int result = 0;
    if (!m_closeSaveBegun) {
        // A running autosave ends first; this save holds everything since.
        if (controller->isWorldSaveRunning()) {
            if (controller->finishWorldSave(false, &result))
                controller->setSaveCounter(0);
            return kAutosaveRunning;
        }
        if (!controller->beginWorldSave())
            return saveWorldNow() ? kAutosaveSaved : kAutosaveFailed;
        m_closeSaveBegun = true;
        return kAutosaveRunning;
    }
    if (!controller->finishWorldSave(false, &result))
        return kAutosaveRunning;
    m_closeSaveBegun = false;
    if (result != 0)
        return kAutosaveFailed;
    if (m_session)
        m_session->setWorldSavedBeside(true);
    return kAutosaveSaved;
}

float CGameLayer::closeSaveProgress() const
{
    const COstrelController* controller = getVoxelController();
    return m_closeSaveBegun && controller ? controller->worldSaveProgress() : 0.0f;
}

CQelString CGameLayer::saveFailureText() const
{
    CQelString files;
    if (COstrelController* controller = getVoxelController())
        files = nameList(controller->getUnsavedFiles(), kListedFiles);
    if (files.isEmpty())
        files = CQelString(u"a file");
    return translatedWith(kSaveFailed, files);
}

CQelString CGameLayer::startFailureText(const char16_t* fallback) const
{
    if (m_session && !m_session->getStartRefusal().isEmpty())
        return m_session->getStartRefusal();
    return CLanguageSystem::getInstance()->translate(CQelString(fallback));
}

void CGameLayer::startGame()
{
    releaseSession();
    CQelCanvas* canvas = getCanvas();
    CEngineData* settings = m_app->m_enginedata.get();
    if (!canvas || !settings)
        return;
    m_renderSettings = std::make_unique<CEngineRenderSettings>(settings);
    m_scene = std::make_unique<scenemanager::CGameSceneStart>();
    qelLogLine(gameLookLogLine(m_scene->start(m_renderSettings.get(), canvas), *settings));
    COpenGLEngine* engine = m_scene->getEngine();
    m_world = new CWorld(nullptr, 0, engine, m_scene->getPort(), m_app->m_soundengine, canvas);
    m_world->setEngineSettings(settings);
    createWorldSky(m_world.get());
    if (CCamera* camera = m_world->getCamera()) {
        camera->setPosition(CVector3(50.0f, 50.0f, -50.0f));
        camera->setRotation(CVector3(45.0f, -45.0f, 0.0f));
        camera->setFarPlane(1024.0f);
    }
    m_world->setPaintCallback(new CGameClientCallback(this));
    m_session = new LocalClientServer(m_world.get(), engine, m_app->m_soundengine);
    m_session->setProgressDisplay(m_app->m_progresslayer);
    m_session->setHelpTextUsage(std::make_unique<CGameDataHelpUsage>(m_app->m_gamedata.get()));
    m_session->setGame(m_game.get());
}

void CGameLayer::endGame()
{
    writeWorldPreview();
    if (m_session) {
        attachTestDriver(false);
        m_session->shutdown();
        m_session->setGame(nullptr);
    }
    releaseSession();
    showGameButtons(false);
}

void CGameLayer::endGameWithoutSaving()
{
    if (m_session) {
        qelLogLine(u"The game '" + m_gameName + u"' ends without saving; its files stay as the last save left them.");
        m_session->setSaveAtShutdown(false);
    }
    m_previewFrame = nullptr;
    endGame();
}

void CGameLayer::releaseSession()
{
    if (!m_world && !m_session)
        return;
    m_session = nullptr;
    m_world = nullptr;
    if (m_scene)
        m_scene->release();
    m_scene = nullptr;
    m_renderSettings = nullptr;
}

void CGameLayer::saveGame(const CQelString& path)
{
    if (m_session && m_session->canSaveMap())
        m_session->saveMap(path);
}

bool CGameLayer::loadGame(const CQelString& path)
{
    // With no game running the save game's map starts a new one.
    if (!m_session)
        startGame();
    if (!m_session) {
        qelLogLine(u"The save game '" + path + u"' is not loaded: no game could be made for it");
        return false;
    }
    const bool loaded = m_session->loadMapFile(path);
    showGameButtons(m_session && m_session->isRunning());
    return loaded && m_session->isRunning();
}

// ---- the console's game target

bool CGameLayer::isGameRunning() { return m_session && m_session->isRunning(); }

namespace {

template <class F>
auto onServer(LocalClientServer* session, F&& call) -> decltype(call(nullptr, nullptr))
{
    QelGame::NetServer* server = session ? session->getServer() : nullptr;
    if (!server)
        return decltype(call(nullptr, nullptr))();
    return call(server, session->getPlayer());
}

} // namespace

void CGameLayer::setPlayerBool(int32_t p, bool v)
{
    onServer(m_session.get(), [&](QelGame::NetServer* s, QelGame::NetPlayer* pl) { s->setPlayerBool(pl, p, v); });
}
bool CGameLayer::getPlayerBool(int32_t p)
{
    return onServer(m_session.get(),
                    [&](QelGame::NetServer* s, QelGame::NetPlayer* pl) { return s->getPlayerBool(pl, p); });
}
void CGameLayer::setPlayerInt(int32_t p, int32_t v)
{
    onServer(m_session.get(), [&](QelGame::NetServer* s, QelGame::NetPlayer* pl) { s->setPlayerInt(pl, p, v); });
}
int32_t CGameLayer::getPlayerInt(int32_t p)
{
    return onServer(m_session.get(),
                    [&](QelGame::NetServer* s, QelGame::NetPlayer* pl) { return s->getPlayerInt(pl, p); });
}
void CGameLayer::setPlayerFloat(int32_t p, float v)
{
    onServer(m_session.get(), [&](QelGame::NetServer* s, QelGame::NetPlayer* pl) { s->setPlayerFloat(pl, p, v); });
}
float CGameLayer::getPlayerFloat(int32_t p)
{
    return onServer(m_session.get(),
                    [&](QelGame::NetServer* s, QelGame::NetPlayer* pl) { return s->getPlayerFloat(pl, p); });
}
void CGameLayer::setPlayerString(int32_t p, const CQelString& v)
{
    onServer(m_session.get(), [&](QelGame::NetServer* s, QelGame::NetPlayer* pl) { s->setPlayerString(pl, p, v); });
}
CQelString CGameLayer::getPlayerString(int32_t p)
{
    return onServer(m_session.get(),
                    [&](QelGame::NetServer* s, QelGame::NetPlayer* pl) { return s->getPlayerString(pl, p); });
}
void CGameLayer::setPlayerVector(int32_t p, const CVector3& v)
{
    onServer(m_session.get(), [&](QelGame::NetServer* s, QelGame::NetPlayer* pl) { s->setPlayerVector(pl, p, v); });
}
CVector3 CGameLayer::getPlayerVector(int32_t p)
{
    return onServer(m_session.get(),
                    [&](QelGame::NetServer* s, QelGame::NetPlayer* pl) { return s->getPlayerVector(pl, p); });
}
void CGameLayer::executePlayerCommand(int32_t p, const CQelString& text, const CVector3& value, int32_t amount)
{
    onServer(m_session.get(), [&](QelGame::NetServer* s, QelGame::NetPlayer* pl) {
        s->executePlayerCommand(pl, p, text, value, amount);
    });
}

void CGameLayer::setBoolParameter(int32_t param, bool value)
{
    if (param == kParamLevelOfDetail) {
        if (m_scene && m_scene->getPort())
            m_scene->getPort()->setLevelOfDetail(value);
    } else if (param == kParamDebugMode) {
        if (m_app->m_enginedata)
            m_app->m_enginedata->setDebugMode(value);
    }
}

bool CGameLayer::getBoolParameter(int32_t param)
{
    return param == kParamDebugMode && m_app->m_enginedata && m_app->m_enginedata->getDebugMode();
}

void CGameLayer::printToConsole(const CQelString& line)
{
    if (CDataConsoleStream* stream = getConsoleStream()) {
        const CQelString text = line + u"\n";
        stream->write(text.c_str(), text.length());
    }
    qelLogLine(line);
}

void CGameLayer::executeConsoleCommand(int32_t param, const CQelString& text, const CVector3&, int32_t)
{
    switch (param) {
    case kCommandFrameRate:
        printToConsole(frameRateText(m_frameRate.figures()));
        break;
    case kCommandLoadMap: {
        // Only a plain name: the text may not reach another folder.
        const CQelString path = u"maps/" + text + u".qel3dmap";
        if (QelGame::isPlainGameFileName(text) && fileExists(path)) {
            if (launchGame(path, true, false, CQelString(u"localhost"), false, nullptr))
                m_application->switchState(this);
        } else {
            printToConsole(CLanguageSystem::getInstance()->translate(CQelString(kNoMap)));
        }
        break;
    }
    case kCommandLoadWorld: {
        CQelString folder = m_app->m_usermappath;
        if (!folder.isEmpty() && folder.c_str()[folder.length() - 1] != u'/')
            folder.append(u'/');
        const CQelString path = folder + text + u".ozemap";
        if (QelGame::isPlainGameFileName(text) && sysFileExists(path)) {
            setServerDialogMode(true);
            if (launchGame(path, true, false, CQelString(u"localhost"), true, nullptr))
                m_application->switchState(this);
        } else {
            printToConsole(CQelString(kNoWorld));
        }
        break;
    }
    case kCommandDisconnect:
        endGame();
        break;
    case kCommandQuit:
        if (CQelComputer* computer = getComputer())
            computer->requestQuit();
        break;
    default:
        break;
    }
}
