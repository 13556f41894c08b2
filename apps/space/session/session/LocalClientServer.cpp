/*
 * Runs a game's server and client in one process and passes data between them by direct calls. The
 * client's key mask goes straight into the server, and the server's bytes go straight into the
 * client. setGame chooses the game, startGame builds its server and then its client on one shared
 * entity manager, and shutdown saves and takes everything apart in a fixed order. In between,
 * input, think and draw calls are forwarded to whichever side exists; without one they do nothing
 * or answer null or zero. Maps and player state travel through XML nodes.
 */
#include "session/LocalClientServer.h"

#include <cstdio>
#include <cstring>

#include "audio/SoundEngine.h"
#include "canvas/Canvas.h"
#include "core/Endian.h"
#include "core/Log.h"
#include "desktop/BitmapDesktopPainter.h"
#include "desktop/Desktop.h"
#include "html/Landscape.h"
#include "engine/Engine3D.h"
#include "io/FileSystem.h"
#include "io/XmlDocument.h"
#include "manager/LocalEntityManager.h"
#include "math/Numeric.h"
#include "ModControl.h"
#include "resource/ResourceController.h"
#include "scenegraph/Group.h"
#include "scenegraph/World.h"
#include "server/NetGame.h"
#include "server/NetServer.h"
#include "server/ServerCore.h"
#include "session/SessionPlayerView.h"
#include "session/SessionProgress.h"
#include "system/SystemServices.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"
#include "text/Translation.h"
#include "session/LocalAccess.h"
#include "session/NetEntityControl.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/world/OstrelController.h"

namespace QelGame {

namespace {

// The lines of a text, without their line ends; empty lines are left out.
std::vector<CQelString> nonEmptyLines(const CQelString& text)
{
    std::vector<CQelString> lines;
    std::u16string line;
    const char16_t* data = text.getBuffer();
    const int length = text.length();
    // Ends the current line and keeps it only if it has text. A "\r\n" pair therefore flushes
    // twice but adds one line: "a\r\n\r\nb" gives "a" and "b".
    auto flush = [&] {
        if (!line.empty())
            lines.emplace_back(line.c_str());
        line.clear();
    };
    for (int i = 0; i < length; ++i) {
        const char16_t c = data[i];
        if (c == u'\n' || c == u'\r')
            flush();
        else
            line.push_back(c);
    }
    // The last line may have no line end after it, so it is flushed here.
    flush();
    return lines;
}

} // namespace

// ---------------------------------------------------------------------------
void LocalClientSystem::sendToServer(const void* data, int32_t byteCount, bool /*reliable*/, bool /*ordered*/)
{
    // Only a mask of exactly 8 bytes is accepted. Null data takes the same path, so the logged
    // count can also be 8.
    if (!data || byteCount != static_cast<int32_t>(sizeof(uint64_t))) {
        qelLogLine("LocalClientSystem::sendToServer: a key mask is 8 bytes; " + std::to_string(byteCount) +
                   " bytes refused");
        return;
    }
    // The server is looked up at each call, because it changes with every game. Keys sent while
    // there is none are dropped without a log line.
    NetServer* server = m_session->getServer();
    if (!server)
        return;
    const uint64_t keys = qel_le::get<uint64_t>(static_cast<const uint8_t*>(data));
    server->sendPlayerKeys(m_session->getPlayer(), keys);
}

// Answers 0 without a canvas, so a caller that divides by the size has to check it first.
int LocalClientSystem::getScreenWidth()
{
    CQelCanvas* canvas = m_session->getCanvas();
    return canvas ? canvas->getWidth() : 0;
}

int LocalClientSystem::getScreenHeight()
{
    CQelCanvas* canvas = m_session->getCanvas();
    return canvas ? canvas->getHeight() : 0;
}

CQelCanvas* LocalClientSystem::getCanvas() { return m_session->getCanvas(); }

NetPlayer* LocalClientSystem::getNetPlayer() { return m_session->getPlayer(); }

// The entity manager doubles as the net system; it is the same object that the server and client
// are created with.
NetSystem* LocalClientSystem::getNetSystem() { return m_session->getEntityManager(); }

CSoundEngineInterface* LocalClientSystem::getSoundInterface() { return m_session->getSoundEngine(); }

HelpTextUsage* LocalClientSystem::getHelpTextUsage() { return m_session->getHelpTextUsage(); }

CWorld* LocalClientSystem::getWorld() { return m_session->getWorld(); }

// The client handles the data before this call returns. There is a single client, so the player
// and the delivery flags play no part. Data sent while the server is still being created is
// dropped, as the client comes later.
void LocalServerSystem::sendToClient(NetPlayer* /*player*/, const void* data, int32_t byteCount, bool /*reliable*/,
                                     bool /*ordered*/)
{
    if (NetClient* client = m_session->getClient())
        client->receiveData(data, byteCount);
}

// ---------------------------------------------------------------------------
LocalClientServer::LocalClientServer(CWorld* world, C3DEngine* engine, CSoundEngine* soundEngine)
    : m_world(world), m_engine(engine), m_soundEngine(soundEngine)
{
    m_manager = new LocalEntityManager(this, world, world ? world->getMainGroup() : nullptr);
    m_clientSystem = std::make_unique<LocalClientSystem>(this);
    m_serverSystem = std::make_unique<LocalServerSystem>(this);
    // Without an engine the canvas is null and no desktop is made, so later uses of either must
    // check for null.
    m_canvas = engine ? engine->getCanvas() : nullptr;

    if (m_canvas) {
        m_desktop = new CEDesktop(m_canvas.get());
        m_desktop->setSoundInterface(soundEngine);
        qel_refptr<CEBitmapDesktopPainter> painter(new CEBitmapDesktopPainter(m_desktop.get()));
        m_desktop->painter = painter.get();
        painter->setDisplayMode(2);
        // The pictures are numbered from 1, beginning with hud/cloud1.jpg. One that cannot be
        // loaded is skipped, so the painter may hold fewer than kCloudCount.
        for (int i = 1; i <= kCloudCount; ++i) {
            const CQelString name = CQelString(u"hud/cloud") + fromInt(i) + CQelString(u".jpg");
            qel_refptr<CBitmapReference> cloud(getGLResourceController()->getBitmap(1, name, CQelString(), false));
            if (cloud)
                painter->addCloud(cloud.get());
        }
    }

    // The file name itself is translated, so each language can name its own tip file. If the text
    // stays empty there are no tips, and pickTip leaves the current one alone.
    CQelString tips;
    loadFromFileSystem(tips, CLanguageSystem::getInstance()->translate(CQelString(kTipFile)));
    m_tips = nonEmptyLines(tips);
}

LocalClientServer::~LocalClientServer()
{
    // The server and client point to the entity manager: they go first.
    shutdown();
    // Both systems point back to the session and were handed to the client and server, so they may
    // go only after shutdown has destroyed those two.
    m_clientSystem.reset();
    m_serverSystem.reset();
    m_manager = nullptr;
    // Needed besides the call in shutdown, which returns before reaching it when no game is
    // running.
    releaseMods();
    m_desktop = nullptr;
    m_canvas = nullptr;
}

void LocalClientServer::pickTip()
{
    if (m_tips.empty())
        return;
    // The empty list has returned above, so the bound given to randomInt is at least 1.
    m_tip = m_tips[static_cast<size_t>(randomInt(static_cast<int>(m_tips.size())))];
}

// Setting the current game again does nothing and leaves it running. For another game, shutdown
// must come before the assignment, because it destroys the client and server through the game that
// created them. Null is allowed; startGame then does nothing.
void LocalClientServer::setGame(NetGame* game)
{
    if (game == m_game)
        return;
    shutdown();
    m_game = game;
}

// The server is created and made known to the manager before the client. m_running is set last, so
// until both exist the loading screen does not paint the game and canSaveMap answers false.
void LocalClientServer::startGame()
{
    if (!m_game || m_running)
        return;
    createServer();
    m_client = m_game->createClient(m_manager.get(), m_clientSystem.get());
    m_manager->setClient(m_client);
    m_running = true;
}

void LocalClientServer::createServer()
{
    m_server = m_game->createServer(m_manager.get(), m_serverSystem.get());
    // A server of another class simply goes without the test interface.
    if (auto* core = dynamic_cast<ServerCore*>(m_server))
        core->setAutomatedTestInterface(m_testInterface);
    m_manager->setServer(m_server);
}

void LocalClientServer::shutdown()
{
    pickTip();
    // The two flags count for one shutdown only. They are copied and set back to their defaults
    // before the early return, so a request not to save cannot leak into a later game, even when
    // nothing is running now.
    const bool save = m_saveAtShutdown;
    const bool savedBeside = m_worldSavedBeside;
    m_saveAtShutdown = true;
    m_worldSavedBeside = false;
    if (!m_running)
        return;
    // Cleared before the work starts, so a nested call to shutdown returns early and no loading
    // screen paints a game that is being taken apart.
    m_running = false;
    auto progress = [&](const char16_t* text, float fraction) {
        if (m_progress)
            m_progress->showProgress(m_canvas.get(), CQelString(u"-"), CQelString(text), fraction, false,
                                     CQelString());
    };
    // Read now because the manager's controller is cleared further down. Saving comes first, while
    // the player, the server and the controller are still attached.
    COstrelController* controller = m_manager->getVoxelController();
    if (controller && save) {
        // The segments and the player file as one save (made beside the
        // frames already when Close Game saved).
        if (savedBeside)
            controller->writeFarViews(false, true);
        else
            controller->saveWorld(true, false, true);
        progress(u"Save Player", 0.2f);
    } else if (controller) {
        qelLogLine("LocalClientServer::shutdown: the world is not saved; its files stay as they are");
    }
    progress(u"Disconnect Player", 0.3f);
    if (m_server && m_player)
        m_server->disconnectPlayer(m_player.get());
    // The manager drops its pointers before the objects behind them are destroyed, so none is left
    // dangling.
    m_manager->setServer(nullptr);
    m_manager->setClient(nullptr);
    m_manager->setVoxelController(nullptr);
    releaseMapBody();
    // The terrain renderer holds the controller, which holds the entity
    // control: the terrain leaves the scene and the control forgets the
    // session, so neither reaches a session that has gone.
    if (m_terrain) {
        m_terrain->setGroup(nullptr);
        m_terrain = nullptr;
    }
    if (m_entityControl) {
        m_entityControl->forgetSession();
        m_entityControl = nullptr;
    }
    progress(u"Freeing Game Data", 0.4f);
    // The members are cleared before the game destroys the objects. A call that comes back into
    // the session during destruction then finds no client or server instead of a half-destroyed
    // one.
    NetClient* client = m_client;
    NetServer* server = m_server;
    m_client = nullptr;
    m_server = nullptr;
    if (m_game) {
        m_game->destroyClient(client);
        m_game->destroyServer(server);
    }
    m_player = nullptr;
    progress(u"Freeing Entites", 0.6f);
    m_manager->destroy();
    progress(u"Destroy Physics", 0.8f);
    clearRootUpdateQueue();
    m_manager->destroyPhysics();
    releaseMods();
}

// Like the other input methods below, this drops the event when there is no client.
void LocalClientServer::mousePosition(const NetMouseEvent& event)
{
    if (m_client)
        m_client->mousePosition(event);
}

void LocalClientServer::mouseWheel(const NetMouseEvent& event)
{
    if (m_client)
        m_client->mouseWheel(event);
}

void LocalClientServer::mouseDown(const NetMouseEvent& event)
{
    if (m_client)
        m_client->mouseDown(event);
}

void LocalClientServer::mouseUp(const NetMouseEvent& event)
{
    if (m_client)
        m_client->mouseUp(event);
}

void LocalClientServer::keyDown(int32_t key, int32_t modifiers)
{
    if (m_client)
        m_client->keyDown(key, modifiers);
}

void LocalClientServer::keyUp(int32_t key, int32_t modifiers)
{
    if (m_client)
        m_client->keyUp(key, modifiers);
}

void LocalClientServer::keyPress(int32_t character, int32_t modifiers)
{
    // The client takes a single char16_t, so only the low 16 bits are passed on.
    if (m_client)
        m_client->keyPress(static_cast<char16_t>(character & 0xFFFF), modifiers);
}

// A session with a voxel controller answers false even while running: its world is saved through
// the controller, as in shutdown, and not as a map file.
bool LocalClientServer::canSaveMap()
{
    if (m_manager->getVoxelController())
        return false;
    return m_running;
}

// Returns the result of the file write, where 0 means success. It is also 0 when the session has
// no map file, and then nothing is written.
int LocalClientServer::writeMapSave(const CQelString& file)
{
    if (m_mapFile.isEmpty())
        return 0;
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    CXNode* root = document->getRoot();
    root->addNode(CQelString(kMapDataNode))->setPropString(CQelString(kMapProperty), m_mapFile);
    // Added even without a server, because loadMapFile refuses a file that lacks this node.
    CXNode* serverData = root->addNode(CQelString(kServerDataNode));
    if (m_server)
        m_server->saveEntities(*serverData);
    return document->saveToFile(file);
}

void LocalClientServer::saveMap(const CQelString& file)
{
    const int result = writeMapSave(file);
    if (result != 0)
        qelLogLine("LocalClientServer::saveMap: " + toUtf8(file) + " could not be written (" +
                   std::to_string(result) + ")");
}

// Compares the normalised names, so two spellings of one file count as equal. A name that cannot
// be normalised matches nothing, not even itself.
bool LocalClientServer::isSameContentFile(const CQelString& a, const CQelString& b)
{
    CQelString first;
    CQelString second;
    if (!normaliseContentName(a, first) || !normaliseContentName(b, second))
        return false;
    return first == second;
}

// Drops the result; use loadMapFile to learn whether the load worked.
void LocalClientServer::loadMap(const CQelString& file) { loadMapFile(file); }

// Everything is checked before the session is touched, so a bad file leaves the running game as it
// is. True means that the entities were handed to a server.
bool LocalClientServer::loadMapFile(const CQelString& file)
{
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    if (document->loadFromFile(file) != 0) {
        qelLogLine("LocalClientServer::loadMap: " + toUtf8(file) + " could not be read");
        return false;
    }
    CXNode* root = document->getRoot();
    CXNode* mapData = root ? root->getNodeByName(CQelString(kMapDataNode)) : nullptr;
    CXNode* serverData = root ? root->getNodeByName(CQelString(kServerDataNode)) : nullptr;
    if (!mapData || !serverData) {
        qelLogLine("LocalClientServer::loadMap: " + toUtf8(file) + " holds no map or server data; nothing loaded");
        return false;
    }
    // The stored map is a content name: relative, inside the mounted file
    // systems; anything else leaves the session as it is.
    const CQelString stored = mapData->getPropString(CQelString(kMapProperty), CQelString());
    CQelString map;
    if (!normaliseContentName(stored, map) || !fileExists(map)) {
        qelLogLine("LocalClientServer::loadMap: the map " + toUtf8(stored) + " of " + toUtf8(file) +
                   " is not a content file; nothing loaded");
        return false;
    }
    // If the saved map is already the current one, the session is kept and the entities are loaded
    // into it. Otherwise a new session is started for that map.
    if (!isSameContentFile(map, m_mapFile)) {
        std::fputs("LocalClientServer::load(const CQelString &name) mache true zu false\n", stdout);
        std::fflush(stdout);
        // startMapSession ends the old game first (no server, client,
        // player or static body of it stays).
        startMapSession(map, true);
    }
    // Also reached when the new map session came up without a server.
    if (!m_server)
        return false;
    m_server->loadEntities(*serverData);
    // Must follow loadEntities, as it finishes the load on the entities just read.
    m_server->afterLoad();
    return true;
}

// The game time belongs to the session and is written even without a server; the player part needs
// one.
void LocalClientServer::saveGame(CXNode& node)
{
    node.addNode(CQelString(kExternDataNode))->setPropDouble(CQelString(kGameTimeProperty), m_time);
    if (m_server)
        m_server->savePlayer(node);
}

// Adds at most one file, and none when there is no server or the server has nothing to give.
void LocalClientServer::worldSaveFiles(const CQelString& worldPath, std::vector<SWorldSaveFile>& files)
{
    SWorldSaveFile file;
    if (m_server && m_server->materialIDFile(worldPath, file.path, file.bytes))
        files.push_back(std::move(file));
}

void LocalClientServer::loadGame(CXNode& node)
{
    // Without this node the time stays as it was; with the node but without the property it
    // becomes 0.
    if (CXNode* extern_ = node.getNodeByName(CQelString(kExternDataNode)))
        m_time = extern_->getPropDouble(CQelString(kGameTimeProperty), 0.0);
    if (m_server)
        m_server->loadPlayer(node);
}

Entity* LocalClientServer::createEntity(const CQelString& className, const CVector3& position,
                                        const NetRotation& rotation, CQelOB* netGroup)
{
    return m_server ? m_server->createEntity(className, position, rotation, netGroup) : nullptr;
}

Entity* LocalClientServer::createEntity(const CQelString& name, const CVector3& position, const NetRotation& rotation)
{
    return m_server ? m_server->createEntity(name, position, rotation) : nullptr;
}

void LocalClientServer::saveEntity(Entity* entity, CXNode& node)
{
    if (m_server)
        m_server->saveEntity(entity, node);
}

Entity* LocalClientServer::loadEntity(CXNode& node) { return m_server ? m_server->loadEntity(node) : nullptr; }

void LocalClientServer::removeEntity(Entity* entity)
{
    if (m_server)
        m_server->removeEntityFromWorld(entity);
}

// The zero box means that there is no server; the result alone does not tell it from a real box of
// that size.
CBox LocalClientServer::getEntityBox(Entity* entity)
{
    return m_server ? m_server->getEntityBox(entity) : CBox(0, 0, 0, 0, 0, 0);
}

CVector3 LocalClientServer::getEntityPosition(Entity* entity)
{
    return m_server ? m_server->getEntityPosition(entity) : CVector3(0, 0, 0);
}

Entity* LocalClientServer::getBlockEntity(const CIVector3& voxel)
{
    return m_server ? m_server->getBlockEntity(voxel) : nullptr;
}

// Without a server the list is left untouched, not cleared.
void LocalClientServer::findEntitiesInBox(const CBox& box, std::vector<Entity*>& out)
{
    if (m_server)
        m_server->findEntitiesInBox(box, out);
}

void LocalClientServer::showLoadingScreen(const CQelString& title, const CQelString& text, float fraction,
                                          bool paintGame)
{
    if (m_progress)
        m_progress->showProgress(m_canvas.get(), title, text, fraction, paintGame && m_running, m_tip);
}

void LocalClientServer::sendKeys(uint32_t low, uint32_t high)
{
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // With low 1 and high 2 the mask is 0x200000001.
    if (m_client)
        m_client->sendKeys((static_cast<uint64_t>(high) << 32) | low);
}

// The time moves on first, so code called in this step sees the new value. The server thinks
// before the client, so what it sends in this step has arrived when the client's turn comes. The
// manager goes last.
void LocalClientServer::think(double dt)
{
    m_time += dt;
    if (m_server)
        m_server->think(dt);
    if (m_client)
        m_client->think(dt);
    m_manager->think(dt);
}

// The cast gives null both for a missing player and for one that is not a session view; draw and
// draw3D rely on the same.
void LocalClientServer::updateView(double dt)
{
    // A session without a player (a map whose file is missing) has no view
    // to update.
    if (auto* view = dynamic_cast<CSessionPlayerView*>(m_player.get()))
        view->updateView(dt);
}

void LocalClientServer::wakeUpEntities(const CBox& box)
{
    if (m_server)
        m_server->wakeUpEntities(box);
}

// The player's view is drawn first, so what the client draws afterwards lands on top of it.
void LocalClientServer::draw()
{
    if (auto* view = dynamic_cast<CSessionPlayerView*>(m_player.get()))
        view->draw(m_canvas.get());
    if (m_client)
        m_client->draw();
}

void LocalClientServer::draw3D()
{
    if (auto* view = dynamic_cast<CSessionPlayerView*>(m_player.get()))
        view->draw3D(m_canvas.get());
    if (m_client)
        m_client->draw3D();
}

void LocalClientServer::renderFrame(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    canvas->beginPaint();
    canvas->setDrawMode(3);
    // Black behind the pictures, whatever clear colour was set before.
    canvas->setClearColor(CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    canvas->clear();
    // The desktop is given the time passed since its own clock: at 12.5 with a desktop time of
    // 12.25 it gets 0.25. Without a desktop the frame stays black, but endPaint still closes
    // beginPaint.
    if (m_desktop)
        m_desktop->paint(sysGetTime() - m_desktop->getTime());
    canvas->endPaint();
}

// Needs no null check, as the manager lives from the constructor to the destructor, with or
// without a game.
void LocalClientServer::thinkPhysicEngine(double dt) { m_manager->thinkPhysicEngine(dt); }

} // namespace QelGame
