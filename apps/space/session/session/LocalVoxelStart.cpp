// The voxel session's start-up: the controller with its entity control and
// settings, the server and its voxel content, the world (generated the first
// time), the scene of the world (terrain, player start, sun, sky), the
// client and the player, then the controller's start-up work.
#include <chrono>
#include <cmath>
#include <thread>

#include "core/Log.h"
#include "io/FileSystem.h"
#include "manager/LocalEntityManager.h"
#include "player/LocalPlayer.h"
#include "engine/IntLight.h"
#include "scenegraph/Group.h"
#include "scenegraph/Light.h"
#include "scenegraph/Text.h"
#include "scenegraph/World.h"
#include "server/NetGame.h"
#include "server/NetServer.h"
#include "session/LocalClientServer.h"
#include "session/MapInfo.h"
#include "session/NetEntityControl.h"
#include "session/SessionProgress.h"
#include "settings/EngineData.h"
#include "sky/WorldSky.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/world/Landscape.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/WorldInfo.h"

namespace QelGame {

namespace {


void sleepPoll() { std::this_thread::sleep_for(std::chrono::milliseconds(LocalClientServer::kPollMs)); }

} // namespace

int LocalClientServer::lodScaleOf(float setting)
{
    if (!std::isfinite(setting))
        return 1;
    const float clamped = std::fmin(std::fmax(setting, 0.0f), float(kMaxLodScale));
    return static_cast<int>(clamped);
}

qel_refptr<COstrelController> LocalClientServer::createVoxelController(CQelEntityControl* control)
{
    static const int32_t cell[2] = {128, 128};
    return qel_refptr<COstrelController>(new COstrelController(m_world, control, nullptr, cell));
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
    if (!m_game)
        return;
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
    m_manager->setVoxelController(controller.get());

    createServer();
    if (!m_server) {
        qelLogLine("LocalClientServer::startVoxelSession: the game made no server");
        abandonStart();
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
        qelLogLine("LocalClientServer::startVoxelSession: the world " + toUtf8(worldName) +
                   " could not be opened (" + std::to_string(opened) + ")");
        abandonStart();
        return;
    }
    progress(CQelString(u"Connected"), 0.1f);
    if (m_world) {
        m_world->setLoading(true);
        m_world->setCurrentFileName(worldName);
    }
    progress(CQelString(u"Landscape Mesh"), 0.15f);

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
    }
    m_manager->createPhysicsWorld(controller->getWorldBox());
    m_server->printClassesAndAbilities();
    progress(translated(u"Server Created"), 0.2f);
    if (root)
        turnMapGroupsIntoEntities(root, true);
    if (m_world)
        createWorldSky(m_world);
    m_server->afterLoad();

    m_client = m_game->createClient(m_manager.get(), m_clientSystem.get());
    m_manager->setClient(m_client);
    m_player = new LocalPlayer(m_world, root, m_manager.get());
    progress(translated(u"Ostrel Start Up Sequence"), 0.3f);
    progress(translated(u"Connecting Player"), 0.35f);
    m_server->insertPlayer(m_player.get(), false);
    if (!generated)
        controller->loadPlayerFile();
    runStartUpWork(controller.get(), worldName);
    if (generated || !controller->hasPlayerFile())
        m_server->placePlayerAtStart();
    m_server->saveMaterialIDs(worldName);
    m_running = true;
}

void LocalClientServer::runStartUpWork(COstrelController* controller, const CQelString& worldName)
{
    while (controller->runWorkingSet(false))
        startProgress(worldName, translated(u"StartUp: ") + controller->getStatusText(), 0.4f, m_tip);
}

void LocalClientServer::generateWorld(const CQelString& worldName, CMapInfo* /*settings*/)
{
    COstrelController* controller = m_manager->getVoxelController();
    const CQelString title = worldName + translated(u" - World Generation (this is only necessary once)");
    startProgress(worldName, CQelString(u"Landscape Mesh"), 0.15f, CQelString());
    qel_refptr<COzeCreateLandscape> create(new COzeCreateLandscape(controller));
    create->createSegments();
    for (int level = 0; create->hasLevel(level); ++level) {
        const int jobs = create->startLevel(level);
        while (!create->isLevelDone(level)) {
            if (isWindowClosed())
                break;
            sleepPoll();
            const int remaining = create->pendingJobCount();
            const float fraction = jobs > 0 ? float(jobs - remaining) / float(jobs) : 1.0f;
            if (m_progress)
                m_progress->setProgress(m_canvas.get(), title,
                                        CQelString(u"Landscape Mesh Level ") + fromInt(level) +
                                            CQelString(u" Jobs: ") + fromInt(jobs),
                                        fraction);
            renderFrame(m_canvas.get());
            controller->stepResourceManagers(0.1);
        }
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
    startProgress(title, translated(u"Save Map/Mesh"), 0.17f, CQelString());
    controller->loadWorld(worldName);
    controller->dropBigSegments();
}

void LocalClientServer::turnMapGroupsIntoEntities(CGroup* root, bool createEntities)
{
    for (int i = 0; i < root->getChildCount(); ++i) {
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
