// The voxel session's start-up: the controller with its entity control and
// settings, the server and its voxel content, the world (generated the first
// time), the scene of the world (terrain, player start, sun, sky), the
// client and the player, then the controller's start-up work.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Access.h"
#include "InstalledMods.h"
#include "ModControl.h"
#include "ModHooks.h"
#include "canvas/Canvas.h"
#include "control/Button.h"
#include "core/Log.h"
#include "core/Report.h"
#include "desktop/Desktop.h"
#include "html/Landscape.h"
#include "painter/Painter.h"
#include "io/FileSystem.h"
#include "scene/SceneCore.h"
#include "scene/VoxelTree.h"
#include "server/NetClient.h"
#include "session/LocalAccess.h"
#include "system/Console.h"
#include "system/SystemServices.h"
#include "text/TextFile.h"
#include "manager/LocalEntityManager.h"
#include "player/LocalPlayer.h"
#include "engine/IntLight.h"
#include "scenegraph/Group.h"
#include "scenegraph/Light.h"
#include "scenegraph/Text.h"
#include "scenegraph/World.h"
#include "server/NetGame.h"
#include "server/NetServer.h"
#include "server/Server.h"
#include "session/LocalClientServer.h"
#include "session/MapInfo.h"
#include "session/NetEntityControl.h"
#include "session/SessionProgress.h"
#include "settings/EngineData.h"
#include "sky/WorldSky.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "voxel/far/Root2DInterface.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/world/Landscape.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/WorldInfo.h"

namespace QelGame {

namespace {


void sleepPoll() { std::this_thread::sleep_for(std::chrono::milliseconds(LocalClientServer::kPollMs)); }

} // namespace

float LocalClientServer::lodScaleOf(float setting)
{
    // The presets give the lightest one ("Low") the largest value and the
    // richest the smallest: the setting divides the distances out to which
    // the finer levels are kept.
    if (!std::isfinite(setting))
        return 1.0f;
    return 1.0f / std::fmin(std::fmax(setting, kMinLodSetting), kMaxLodSetting);
}

int LocalClientServer::farMeshDetailOf(int32_t setting)
{
    return std::clamp(setting, 1, kCoarsestFarMeshDetail);
}

qel_refptr<COstrelController> LocalClientServer::createVoxelController(CQelEntityControl* control)
{
    static const int32_t cell[2] = {128, 128};
    // The world's scene takes the terrain's block meshes (without it the
    // blocks are meshed but never drawn) and tells the render mode.
    scenemanager::SceneManager* scene = m_world ? m_world->getSceneManager() : nullptr;
    return qel_refptr<COstrelController>(new COstrelController(m_world, control, scene, cell));
}

void LocalClientServer::startProgress(const CQelString& title, const CQelString& text, float fraction,
                                      const CQelString& tip)
{
    if (m_progress)
        m_progress->showProgress(m_canvas.get(), title, text, fraction, false, tip);
}

void LocalClientServer::startVoxelSession(const CQelString& worldName, CMapInfo* settings)
{
    pickTip();
    // A second start on a running session ends the old game first.
    if (m_running)
        shutdown();
    m_startRefusal = CQelString();
    m_startNotice = CQelString();
    if (!m_game)
        return;
    clearRootUpdateQueue();
    auto progress = [&](const CQelString& text, float fraction) { startProgress(worldName, text, fraction, m_tip); };

    progress(CQelString(u"Init"), 0.0f);
    m_entityControl = new CNetEntityControl(this);
    qel_refptr<COstrelController> controller = createVoxelController(m_entityControl.get());
    if (settings)
        for (const CQelString& name : settings->mods) {
            qel_refptr<COstrelControllerMod> mod(new COstrelControllerMod());
            mod->setName(name);
            controller->addMods(mod.get());
        }
    controller->setAreaOfInterest(2);
    controller->setViewRangeLevel(1);
    controller->setMeshDetailLevels(5);
    CEngineData* engineSettings = m_world ? m_world->getEngineSettings() : nullptr;
    controller->setLodDistanceScale(lodScaleOf(engineSettings ? engineSettings->getLODNearTerrainLODScal() : 1.0f));
    if (engineSettings)
        controller->setGrassSegments(engineSettings->getLODGrassSegments());
    // "Far Resolution": the finest far-mesh level built. Its largest value
    // (5, the Low preset's) would build none, and past the loaded blocks
    // the player would look into the sky below the horizon; it builds the
    // coarsest level alone.
    controller->setFarMeshDetail(farMeshDetailOf(engineSettings ? engineSettings->getLODMinFarTerrainLOD()
                                                                : kDefaultFarMeshDetail));
    m_manager->setVoxelController(controller.get());

    createServer();
    if (!m_server) {
        qelLogLine("LocalClientServer::startVoxelSession: the game made no server");
        abandonStart();
        return;
    }
    // A refused world: the player is told when another game holds it.
    auto refuse = [&](int opened) {
        qelLogLine("LocalClientServer::startVoxelSession: the world " + toUtf8(worldName) +
                   " could not be opened (" + std::to_string(opened) + ")");
        if (opened == kWorldInfoLocked)
            m_startRefusal = translated(kWorldOpenElsewhere);
        else if (opened == kWorldInfoLinkOut)
            m_startRefusal = translated(kWorldLinkOut);
        abandonStart();
    };
    // The world's files are one whole save before the first of them (the
    // material ids) is read.
    if (const int locked = controller->openWorldFiles(worldName); locked != kWorldInfoOk) {
        refuse(locked);
        return;
    }
    m_server->loadMaterialIDs(worldName);
    m_server->loadVoxelContent();

    if (settings) {
        controller->setSeed(settings->seed);
        controller->setWorldName(settings->name);
        controller->setHalfWidth(CMapInfo::halfExtent(settings->size));
        controller->setHalfHeight(CMapInfo::halfExtent(settings->size));
        controller->setMapFile(settings->mapFile);
        controller->setGridSize(settings->gridSize);
        controller->setLandscapeHeight(settings->landscapeHeight);
        controller->setLandscapeStart(settings->landscapeStart);
    } else {
        controller->setMapFile(CQelString());
    }
    const int opened = controller->loadWorld(worldName);
    if (opened != kWorldInfoOk && opened != kWorldInfoNew) {
        refuse(opened);
        return;
    }
    if (controller->getSaveRecovery().fellBack)
        m_startNotice = translated(kSaveCutShort);
    createVoxelTree(controller.get());
    progress(CQelString(u"Connected"), 0.1f);
    if (m_world) {
        m_world->setLoading(true);
        CQelString folder = worldName;
        folder.detach();
        removeFileName(folder);
        m_world->addSearchPath(folder);
        m_world->addRootSearchPath();
        m_world->setCurrentFileName(worldName);
    }
    progress(CQelString(u"Landscape Mesh"), 0.15f);
    setUpMods(controller.get());

    bool generated = false;
    if (opened == kWorldInfoNew) {
        generateWorld(worldName, settings);
        generated = true;
    }

    CGroup* root = m_world ? m_world->getMainGroup() : nullptr;
    if (root) {
        m_terrain = new COstrelTerrain(nullptr, m_world, nullptr, controller.get());
        m_terrain->setGroup(root);

        auto* start = new CGroup(nullptr, m_world);
        start->setName(CQelString(u"IPSTART"));
        CText* text = start->createText();
        text->setBody(CQelString(u"FindGround=1"));
        text->parse();
        start->setPosition(controller->getPlayerStart());
        start->setGroup(root);

        auto* sun = new CLight(nullptr, m_world);
        if (scenemanager::IntLight* render = sun->getRenderLight())
            render->setType(1);
        CVector3 direction(-1.0f, 2.0f, 1.0f);
        const float length = direction.length();
        if (length >= 0.00001f)
            direction = direction * (1.0f / length);
        sun->setDirection(direction);
        sun->setAttenuation(CVector3(1.0f, 0.0f, 0.0f));
        sun->setRange(-64.0f);
        sun->update();
        sun->setGroup(root);
        m_world->setSunLight(sun);
    }
    if (m_world) {
        m_world->setCurrentFileName(CQelString());
        m_world->setLoading(false);
        m_world->setMapRootGroup(nullptr);
        m_world->clearSearchPaths();
    }
    if (root)
        root->updateSceneInstancesRecursive();
    m_manager->createPhysicsWorld(controller->getWorldBox());
    if (root)
        root->playAnimation(0, CQelString(kMainAnimation), 1.0f, 0, 1.0f);
    m_server->printClassesAndAbilities();
    progress(translated(u"Server Created"), 0.2f);
    if (root)
        turnMapGroupsIntoEntities(root, true, 0);
    loadCloudModel();
    if (m_world)
        createWorldSky(m_world);
    m_server->afterLoad();

    m_client = m_game->createClient(m_manager.get(), m_clientSystem.get());
    createModClients();
    m_manager->setClient(m_client);
    m_player = new LocalPlayer(m_world, root, m_manager.get());
    progress(translated(u"Ostrel Start Up Sequence"), 0.3f);
    progress(translated(u"Connecting Player"), 0.35f);
    m_server->insertPlayer(m_player.get(), false);
    if (!generated) {
        const int player = controller->loadPlayerFile();
        const char16_t* told = player == COstrelController::kPlayerFileUnreadable ? kPlayerFileReset
                               : player == COstrelController::kPlayerFileOlder    ? kPlayerFileOlder
                                                                                   : nullptr;
        if (told)
            m_startNotice = m_startNotice.isEmpty() ? translated(told) : m_startNotice + u" " + translated(told);
    }
    // What the player file holds of classes that are not there (a mod that
    // is not installed) is kept aside, and the player is told what.
    if (auto* game = dynamic_cast<Server*>(m_server))
        if (const auto kept = game->playerKeptAside(); !kept.empty()) {
            const CQelString told = keptAsideText(kept);
            qelLogLine(told);
            m_startNotice = m_startNotice.isEmpty() ? told : m_startNotice + u" " + told;
        }
    runStartUpWork(controller.get(), worldName);
    if (generated || !controller->hasPlayerFile())
        m_server->placePlayerAtStart();
    // The material ids the content gave, with the world's document, as one
    // save (what did not change keeps its file).
    controller->writeWorldInfo();
    m_running = true;
    // What the start found is told once the start is over (the program's
    // game layer tells it in lines that fit the view, longer than a game's
    // messages: the first seconds of the game fade in from dark).
    m_startMessages.clear();
    for (const CQelString& name : m_missingMods)
        m_startMessages.push_back(missingModText(name));
    if (!m_startNotice.isEmpty())
        m_startMessages.push_back(m_startNotice);
}

std::vector<CQelString> LocalClientServer::takeStartMessages()
{
    std::vector<CQelString> taken = std::move(m_startMessages);
    m_startMessages.clear();
    return taken;
}

CQelString LocalClientServer::missingModText(const CQelString& name)
{
    return translated(u"Mod ") + name +
           translated(u" of this world is not installed; the world starts without it, and what it made is kept "
                      u"aside until it is installed again.");
}

CQelString LocalClientServer::keptAsideText(const std::vector<std::pair<CQelString, int>>& kept)
{
    // One count a class, in the order first stored.
    std::vector<std::pair<CQelString, int64_t>> tally;
    for (const auto& entry : kept) {
        auto it = std::find_if(tally.begin(), tally.end(), [&](const auto& t) { return t.first == entry.first; });
        if (it == tally.end())
            tally.emplace_back(entry.first, entry.second);
        else
            it->second += entry.second;
    }
    CQelString list;
    for (const auto& [name, count] : tally)
        list = list + (list.isEmpty() ? CQelString() : CQelString(u", ")) + fromUtf8(std::to_string(count)) + u" " + name;
    return translated(u"Kept aside in your inventory until their mod is installed again: ") + list + u".";
}

void LocalClientServer::runStartUpWork(COstrelController* controller, const CQelString& worldName)
{
    // Short passes, the same work: a pass goes on where the last one ended.
    const double budget = controller->getWorkBudgetSeconds();
    controller->setWorkBudgetSeconds(kStartUpPassSeconds);
    double shown = -kStartUpPageSeconds;
    const double start = sysGetTime();
    while (controller->runWorkingSet(false)) {
        const double now = sysGetTime() - start;
        if (now - shown < kStartUpPageSeconds)
            continue;
        shown = now;
        startProgress(worldName, translated(u"StartUp: ") + controller->getStatusText(), kStartUpFraction, m_tip);
    }
    controller->setWorkBudgetSeconds(budget);
}

void LocalClientServer::generateWorld(const CQelString& worldName, CMapInfo* settings)
{
    COstrelController* controller = m_manager->getVoxelController();
    const CQelString title = worldName + translated(u" - World Generation (this is only necessary once)");
    startProgress(worldName, CQelString(u"Landscape Mesh"), 0.15f, CQelString());
    // The world map over the far view's map tiles, as large as the canvas;
    // its button continues the loading once the world is made.
    if (!controller->getFarViewController(0))
        controller->createFarViewManagers();
    C2DResourceController* map = controller->getFarViewController(0);
    // The map tiles the world map lets go while the world is made are not
    // kept: the map shows only what it looks at, and a large world's tiles
    // would otherwise all stay in memory.
    if (auto* tiles = map ? dynamic_cast<COzeRoot2DInterface*>(map->getInterface()) : nullptr)
        tiles->setFreeOnRelease(true);
    if (m_desktop && m_canvas && map) {
        m_worldMap = new CLandscape(m_desktop.get(), nullptr, m_canvas->getWidth(), m_canvas->getHeight(), map,
                                    controller->getFarViewController(1), controller->getFarViewController(2),
                                    controller->getFarViewController(3));
        if (CEButton* button = m_worldMap->getCloseButton()) {
            button->setCaption(translated(u"Continue with loading"));
            button->setVisible(false);
        }
        m_worldMap->show();
    }
    qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller));
    create->createSegments();
    for (int level = 0; create->hasLevel(level); ++level) {
        const int jobs = create->startLevel(level);
        const CQelString caption =
            CQelString(u"Landscape Mesh Level ") + fromInt(level) + CQelString(u" Jobs: ") + fromInt(jobs);
        while (!create->isLevelDone(level)) {
            if (isWindowClosed())
                break;
            sleepPoll();
            const int remaining = create->pendingJobCount();
            const float fraction = jobs > 0 ? float(jobs - remaining) / float(jobs) : 1.0f;
            if (m_progress)
                m_progress->setProgress(m_canvas.get(), title, caption, fraction);
            paintGenerationFrame();
            controller->stepResourceManagers(0.1);
        }
        // The level's last job can end between a poll and the done check:
        // a finished level shows full.
        if (m_progress && create->isLevelDone(level))
            m_progress->setProgress(m_canvas.get(), title, caption, 1.0f);
    }
    startProgress(title, translated(u"Complete Jobs"), 0.0f, CQelString());
    controller->flushResourceManagers();
    startProgress(title, translated(u"Find Player Start"), 0.1f, CQelString());
    create->findPlayerStart();
    startProgress(title, translated(u"Save World Info"), 0.5f, CQelString());
    controller->writeWorldInfo();
    startProgress(title, translated(u"Finishing (this will take some time)"), 0.7f, CQelString());
    create->finishTerrain();
    controller->writeAllSegments(true, false, true);
    // The player looks at the new world until the button is pressed, when
    // the world asks for it (without settings nobody asked).
    if (m_worldMap) {
        if (CEButton* button = m_worldMap->getCloseButton())
            button->setVisible(true);
        while (settings && settings->waitForMap && !m_worldMap->isClosed() && !isWindowClosed()) {
            sleepPoll();
            processPlatformEvents();
            if (m_desktop)
                m_desktop->handleInput();
            renderFrame(m_canvas.get());
            controller->stepResourceManagers(0.1);
        }
    }
    if (m_desktop)
        m_desktop->painter = nullptr;
    startProgress(title, translated(u"Save Map/Mesh"), 0.17f, CQelString());
    if (m_worldMap)
        m_worldMap->releaseInterest();
    controller->loadWorld(worldName);
    if (m_worldMap)
        m_worldMap->setMapRegion(controller->getFarViewController(0));
    controller->dropBigSegments();
    if (m_worldMap)
        m_worldMap->hide();
    m_worldMap = nullptr;
}

void LocalClientServer::paintGenerationFrame()
{
    CQelCanvas* canvas = m_canvas.get();
    if (!canvas)
        return;
    canvas->beginPaint();
    canvas->setClearColor(CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    canvas->clear();
    canvas->setDrawMode(3);
    processPlatformEvents();
    if (m_desktop) {
        m_desktop->handleInput();
        m_desktop->paint(sysGetTime() - m_desktop->getTime());
    }
    if (m_progress)
        m_progress->paintProgress(canvas);
    canvas->endPaint();
}

void LocalClientServer::createVoxelTree(COstrelController* controller)
{
    auto* scene = m_world ? dynamic_cast<scenemanager::SceneCore*>(m_world->getSceneManager()) : nullptr;
    if (!scene)
        return;
    // Cells of 128 voxels across and a sixteenth of the world's height.
    const float voxel = controller->getVoxelSize();
    const CVector3 unit(voxel * 128.0f, float(controller->getWorldVoxelHeight()) * voxel * 0.0625f, voxel * 128.0f);
    qel_refptr<scenemanager::VoxelTreeStructure> tree = scenemanager::VoxelTreeStructure::create(
        m_canvas.get(), controller->getHalfWidth(), 16, controller->getHalfHeight(), unit);
    if (tree)
        scene->setStructure(tree.get());
}

void LocalClientServer::setUpMods(COstrelController* controller)
{
    m_modControl = new Orbendal::CInternModControl();
    m_missingMods.clear();
    for (int i = 0; i < controller->getModsCount(); ++i) {
        COstrelControllerMod* mod = controller->getMods(i);
        const CQelString name = mod ? mod->getName() : CQelString();
        Orbendal::CModControl* found = Orbendal::findInstalledMod(name);
        if (!found) {
            // A world made where the mod was installed: told, and the world
            // starts with the mods that were found.
            if (std::find(m_missingMods.begin(), m_missingMods.end(), name) == m_missingMods.end()) {
                qelLogLine(missingModText(name));
                m_missingMods.push_back(name);
            }
            continue;
        }
        m_modControl->addMod(found);
    }
    m_serverAccess = new CLocalServerAccess(this);
    for (int i = 0; i < m_modControl->getModCount(); ++i) {
        Orbendal::CModControl* mod = m_modControl->getMod(i);
        Orbendal::CJavaRuntimeMod* runtime = mod ? mod->getRuntimeMod() : nullptr;
        Orbendal::CModInterface* modInterface = runtime ? runtime->getInterface() : nullptr;
        if (!modInterface)
            continue;
        // Held while it is handed over: a part nobody keeps goes.
        qel_refptr<Orbendal::CModServer> part(modInterface->createServer(m_serverAccess.get(), nullptr));
        if (part)
            m_server->addModServer(part.get());
    }
}

void LocalClientServer::createModClients()
{
    m_clientAccess = new CLocalClientAccess(this);
    if (!m_modControl || !m_client)
        return;
    for (int i = 0; i < m_modControl->getModCount(); ++i) {
        Orbendal::CModControl* mod = m_modControl->getMod(i);
        Orbendal::CJavaRuntimeMod* runtime = mod ? mod->getRuntimeMod() : nullptr;
        Orbendal::CModInterface* modInterface = runtime ? runtime->getInterface() : nullptr;
        if (!modInterface)
            continue;
        qel_refptr<Orbendal::CModClient> part(modInterface->createClient(m_clientAccess.get(), nullptr));
        if (part)
            m_client->addModClient(part.get());
    }
}

void LocalClientServer::loadCloudModel()
{
    m_cloudModel = nullptr;
    m_cloudGroup = nullptr;
    const CQelString file(kCloudModelFile);
    if (!m_world || !fileExists(file)) {
        qelLogLine("LocalClientServer: no cloud model " + toUtf8(file) + "; the sky has no clouds");
        return;
    }
    m_cloudGroup = new CGroup(nullptr, m_world);
    if (!m_world->loadModelFile(file, m_cloudGroup.get(), 6)) {
        m_cloudGroup = nullptr;
        return;
    }
    m_cloudModel = findFirstMainGroup(m_cloudGroup.get());
}

CGroup* LocalClientServer::findFirstMainGroup(CGroup* group)
{
    for (int i = 0; group && i < group->getChildCount(); ++i) {
        auto* child = dynamic_cast<CGroup*>(group->getChild(i));
        if (!child)
            continue;
        if (child->isMainGroup())
            return child;
        if (CGroup* inner = findFirstMainGroup(child))
            return inner;
    }
    return nullptr;
}

void LocalClientServer::releaseMods()
{
    if (m_serverAccess)
        m_serverAccess->detach();
    if (m_clientAccess)
        m_clientAccess->detach();
    m_serverAccess = nullptr;
    m_clientAccess = nullptr;
    m_modControl = nullptr;
    m_cloudModel = nullptr;
    m_cloudGroup = nullptr;
}

void LocalClientServer::turnMapGroupsIntoEntities(CGroup* root, bool createEntities, int first)
{
    for (int i = first; i < root->getChildCount(); ++i) {
        auto* group = dynamic_cast<CGroup*>(root->getChild(i));
        if (!group)
            continue;
        const CQelString& name = group->getName();
        const int sky = name == CQelString(u"C3DSky") ? 1 : name == CQelString(u"CSky") ? 2 : 0;
        if (sky) {
            group->setVisible(false);
            group->setPickable(false);
            if (m_world)
                m_world->setSkyAnchor(sky, group->getPosition(), true);
        } else if (m_server && m_server->hasEntityClass(name)) {
            group->setVisible(false);
            group->setPickable(false);
            if (createEntities)
                m_server->createEntityFromNetGroup(group);
        }
    }
}

void LocalClientServer::abandonStart()
{
    m_manager->setServer(nullptr);
    m_manager->setVoxelController(nullptr);
    if (m_game && m_server)
        m_game->destroyServer(m_server);
    m_server = nullptr;
    if (m_entityControl)
        m_entityControl->forgetSession();
    m_entityControl = nullptr;
}

} // namespace QelGame
