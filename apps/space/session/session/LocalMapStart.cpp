// The map session's start-up: a classic map file read into the scene world,
// its main group (the root group's first child) made a static body, the sky
// markers and entity placeholders among the other top-level groups handled,
// then the server, the client and the player.
#include <algorithm>
#include <cmath>
#include <vector>

#include "body/Body.h"
#include "core/Log.h"
#include "io/FileSystem.h"
#include "io/Stream.h"
#include "manager/LocalEntityManager.h"
#include "math/Matrix.h"
#include "objects/PhysicEngine.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "player/LocalPlayer.h"
#include "scenegraph/Group.h"
#include "scenegraph/Terrain.h"
#include "scenegraph/World.h"
#include "server/NetGame.h"
#include "server/NetServer.h"
#include "session/LocalClientServer.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"

namespace QelGame {

namespace {

bool isDiskName(const CQelString& name) { return !name.isEmpty() && name.c_str()[0] == kDiskPathMark; }

// Whether the map exists: a disk name (the user's maps folder) on disk, any
// other name in the mounted file systems.
bool mapExists(const CQelString& map)
{
    if (map.isEmpty())
        return false;
    CFileSystem* fs = CFileSystem::getInstance();
    return isDiskName(map) ? fs->diskFileExists(map) : fs->fileExists(map);
}

// The physics world's box: the map's bounds, or a box of 512 around the
// origin for a map without finite bounds (one without geometry).
CBox mapPhysicsBox(CGroup* root)
{
    root->updateBoundingBox();
    const CBox box = root->getBoundingBox();
    const bool finite = std::isfinite(box.m_min.x) && std::isfinite(box.m_min.y) && std::isfinite(box.m_min.z) &&
                        std::isfinite(box.m_max.x) && std::isfinite(box.m_max.y) && std::isfinite(box.m_max.z) &&
                        box.m_min.x <= box.m_max.x && box.m_min.y <= box.m_max.y && box.m_min.z <= box.m_max.z;
    return finite ? box : CBox(-512, -512, -512, 512, 512, 512);
}

} // namespace

void LocalClientServer::clearRootUpdateQueue()
{
    if (CGroup* root = m_world ? m_world->getMainGroup() : nullptr)
        root->clearUpdateQueue();
}

void LocalClientServer::startMapSession(const CQelString& mapFile, bool createEntities)
{
    pickTip();
    // A second start (a map save of another map) ends the old game first:
    // no server, client, player or static body of it stays.
    if (m_running)
        shutdown();
    m_running = true;
    if (!mapExists(mapFile) || !m_world)
        return;
    m_mapFile = mapFile;
    CGroup* root = m_world->getMainGroup();
    root->clearUpdateQueue();
    // A map read before (a restart on another map) leaves the scene first,
    // so the new map's main group is the root group's first child again.
    removeMapObjects();
    const int childrenBefore = root->getChildCount();

    CFileSystem* fs = CFileSystem::getInstance();
    qel_refptr<CStream> stream(isDiskName(mapFile) ? fs->openDiskFile(mapFile, 0) : fs->openFile(mapFile, 0));
    const int materialsBefore = m_engine ? m_engine->getMaterialCount() : 0;
    if (stream) {
        stream->seek(0, CStream::SeekSet);
        m_world->setLoading(true);
        CQelString folder = mapFile;
        folder.detach();
        removeFileName(folder);
        m_world->addSearchPath(folder);
        m_world->addRootSearchPath();
        m_world->setCurrentFileName(mapFile);
        const int loaded = m_world->loadFile(stream.get(), root, 0);
        if (loaded != CWorld::kLoadOk)
            qelLogLine("LocalClientServer::startMapSession: " + toUtf8(mapFile) + " read with result " +
                       std::to_string(loaded));
        m_world->setCurrentFileName(CQelString());
        m_world->setLoading(false);
    } else {
        qelLogLine("LocalClientServer::startMapSession: " + toUtf8(mapFile) + " could not be opened");
    }
    for (int i = childrenBefore; i < root->getChildCount(); ++i)
        m_mapObjects.push_back(root->getChild(i));
    CGroup* main = root->getChildCount() > 0 ? dynamic_cast<CGroup*>(root->getChild(0)) : nullptr;
    m_world->setMapRootGroup(main);
    // The map's own materials carry the "World" mark; those of the engine
    // that were there before the map keep their names (so a second map
    // does not mark them twice).
    if (m_engine) {
        const std::vector<CMaterial*>& materials = m_engine->materials();
        for (size_t i = static_cast<size_t>(materialsBefore); i < materials.size(); ++i)
            if (CMaterial* material = materials[i])
                material->setName(material->getName() + CQelString(u"World"));
    }
    root->updateLightmapsRecursive();
    root->updateSceneInstancesRecursive();
    stream = nullptr;

    if (!mapExists(mapFile) || !m_game)
        return;
    m_manager->createPhysicsWorld(mapPhysicsBox(root));
    root->playAnimation(0, CQelString(kMainAnimation), 1.0f, 0, 1.0f);
    createServer();
    if (m_server)
        m_server->printClassesAndAbilities();
    if (main)
        createMapBody(main);
    if (CTerrain* terrain = m_world->getWorldTerrain())
        if (m_manager->getPhysicsWorld())
            terrain->createPhysics(m_manager->getPhysicsWorld());
    turnMapGroupsIntoEntities(root, createEntities, 1);
    if (m_server)
        m_server->afterLoad();
    m_client = m_game->createClient(m_manager.get(), m_clientSystem.get());
    m_manager->setClient(m_client);
    m_player = new LocalPlayer(m_world, root, m_manager.get());
    if (m_server)
        m_server->insertPlayer(m_player.get(), false);
}

void LocalClientServer::createMapBody(CGroup* main)
{
    CQelPHPhysicEngine* engine = getPhysicEngine();
    CQelPHWorld* physics = m_manager->getPhysicsWorld();
    if (!engine || !physics) {
        qelLogLine("LocalClientServer::startMapSession: no physics world; the map has no static body");
        return;
    }
    qel_refptr<CQelPHBody> body(engine->createBody(physics));
    if (!body)
        return;
    body->setUserData(nullptr);
    body->setPosition(main->getPosition());
    body->setRotation(NetRotationInfo::toQuaternion(main->getRotation()));
    body->setFlags(QELPH_BODY_STATIC);
    body->setShape(main->getCollisionShape());
    body->setCollisionMask(0);
    body->forceRebuild();
    main->setPhysicsBody(body.get());
    m_mapBodyGroup = main;
}

void LocalClientServer::removeMapObjects()
{
    CGroup* root = m_world ? m_world->getMainGroup() : nullptr;
    std::vector<C3DObject*> objects;
    objects.swap(m_mapObjects);
    if (!root)
        return;
    if (m_world->getMapRootGroup() &&
        std::find(objects.begin(), objects.end(), m_world->getMapRootGroup()) != objects.end())
        m_world->setMapRootGroup(nullptr);
    // Only objects that are still children of the root group (one that
    // went since is not touched).
    for (C3DObject* object : objects)
        for (int i = 0; i < root->getChildCount(); ++i)
            if (root->getChild(i) == object) {
                root->removeChild(object);
                break;
            }
}

void LocalClientServer::releaseMapBody()
{
    CGroup* root = m_world ? m_world->getMainGroup() : nullptr;
    // Only while the group is still the map's main group (a group that was
    // deleted since is not touched).
    if (m_mapBodyGroup && root && root->getChildCount() > 0 && root->getChild(0) == m_mapBodyGroup)
        m_mapBodyGroup->setPhysicsBody(nullptr);
    m_mapBodyGroup = nullptr;
}

} // namespace QelGame
