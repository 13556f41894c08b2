// LocalClientServer: the in-process game session. It holds a game server and
// a game client side by side around one scene world, with the client-side
// mirror of the server's entities (the entity manager), and gives each of
// them a small adapter through which it reaches the other side directly:
// server and client exchange no messages. The game layer makes one session
// per started game, hands it the game factory, starts it, drives it every
// frame, forwards input to it and shuts it down.
//
//   qel_refptr<LocalClientServer> session(new LocalClientServer(world, engine, sound));
//   session->setGame(game);
//   ... start ...
//   every frame: think(previous step), thinkPhysicEngine(step), updateView(step)
//   session->shutdown();
//   session->setGame(nullptr);
//
// Without a server the forwards to it give neutral answers, which covers the
// time before a start and after shutdown; a session that is dropped while
// it runs shuts down first, so no server or client outlives the entity
// manager they point to. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "client/HelpTextUsage.h"
#include "core/RefPtr.h"
#include "session/NetClientServerManager.h"
#include "text/QelString.h"

class C3DEngine;
class CEBitmapDesktopPainter;
class CEDesktop;
class C3DObject;
class CGroup;
class CLandscape;
class CQelCanvas;
class CSoundEngine;
class CWorld;

class COstrelController;
class COstrelTerrain;
class CQelEntityControl;
struct SWorldSaveFile;

namespace Orbendal {
class CInternModControl;
class CModControl;
}

namespace QelGame {

class AutomatedTestInterface;
class CLocalClientAccess;
class CLocalServerAccess;
class CNetEntityControl;
class CSessionProgress;
class LocalClientServer;
class LocalEntityManager;
class NetClient;
class NetServer;

// The client's way to its surroundings: the key channel to the server, the
// screen size and the canvas of the session, and the services the client
// reaches through it: the session's player, entity manager, world and sound
// engine, and the help-text counts the application installed.
class LocalClientSystem : public NetClientSystem {
public:
    explicit LocalClientSystem(LocalClientServer* session) : m_session(session) {}
    CQelString getClassName() override { return CQelString(u"LocalClientSystem"); }
    // Exactly 8 bytes, read as a little-endian key mask, go to the server
    // with the session's player; any other count is refused with a log line.
    void sendToServer(const void* data, int32_t byteCount, bool reliable, bool ordered) override;
    int getScreenWidth() override;
    int getScreenHeight() override;
    CQelCanvas* getCanvas() override;
    NetPlayer* getNetPlayer() override;
    NetSystem* getNetSystem() override;
    CSoundEngineInterface* getSoundInterface() override;
    HelpTextUsage* getHelpTextUsage() override;
    CWorld* getWorld() override;

private:
    LocalClientServer* m_session;
};

// The server's way to its surroundings (the server calls neither).
class LocalServerSystem : public NetServerSystem {
public:
    explicit LocalServerSystem(LocalClientServer* session) : m_session(session) {}
    CQelString getClassName() override { return CQelString(u"LocalServerSystem"); }
    void reservedOperation(void* /*unused*/) override {}
    // To the client's receiveData (nothing without a client).
    void sendToClient(NetPlayer* player, const void* data, int32_t byteCount, bool reliable, bool ordered) override;

private:
    LocalClientServer* m_session;
};

class LocalClientServer : public NetClientServerManager {
public:
    // The tip list and the desktop's background pictures.
    static constexpr const char16_t* kTipFile = u"hud/blabla.txt";
    static constexpr int kCloudCount = 6;

    // The scene world, its engine (whose canvas the session draws on) and
    // the sound engine (null when sound is off); none of them is owned. In
    // this order: the members, the entity manager with the adapters, the
    // canvas, the desktop with its animated background, the tip list.
    LocalClientServer(CWorld* world, C3DEngine* engine, CSoundEngine* soundEngine);
    // Shuts a running session down first, then lets the adapters, the
    // entity manager, the access objects and the desktop go.
    ~LocalClientServer() override;
    LocalClientServer(const LocalClientServer&) = delete;
    LocalClientServer& operator=(const LocalClientServer&) = delete;

    CQelString getClassName() override { return CQelString(u"LocalClientServer"); }

    // ---- NetClientServerManager
    void setGame(NetGame* game) override;
    // A classic map (LocalMapStart.cpp): the file read into the root group,
    // whose first child becomes the map's static main group; the server, the
    // map's entities, the client and the player. A running session ends its
    // game first; a missing map leaves it running without a game.
    void startMapSession(const CQelString& mapFile, bool createEntities) override;
    // The voxel world's start-up (LocalVoxelStart.cpp); a running session
    // ends its game first.
    void startVoxelSession(const CQelString& worldName, CMapInfo* settings) override;
    double getTime() override { return m_time; }
    // Picks a tip; a running session lets the player, the client and the
    // server go (the entity manager hears it first) and stops running.
    void shutdown() override;
    // Whether the next shutdown saves the voxel world (segments and player
    // file as one step) before it lets the game go; true unless set, and
    // true again after each shutdown. Off, the files stay as the last save
    // left them.
    void setSaveAtShutdown(bool save) { m_saveAtShutdown = save; }
    bool getSaveAtShutdown() const { return m_saveAtShutdown; }
    // The world's files were just put in place by a save beside the frames
    // (Close Game's): the shutdown then writes only the far views
    // (COstrelController::writeFarViews). Reset by the shutdown.
    void setWorldSavedBeside(bool saved) { m_worldSavedBeside = saved; }
    bool isRunning() override { return m_running; }
    // Why the last start of a world was refused, in the player's words
    // (translated); empty when it started or no reason is known.
    const CQelString& getStartRefusal() const { return m_startRefusal; }
    // What the start of the running world found that the player is told
    // (translated): a save that did not finish, so the world is as it was
    // saved before. Empty when there is nothing to tell.
    const CQelString& getStartNotice() const { return m_startNotice; }
    // The player's messages of the last start of a world, in order: each
    // mod of the world that is not installed (missingModText), then the
    // start notice. Handed over once: the caller tells them.
    std::vector<CQelString> takeStartMessages();
    void reservedOperation(int32_t /*unused*/) override {}
    void mousePosition(const NetMouseEvent& event) override;
    void mouseWheel(const NetMouseEvent& event) override;
    void mouseDown(const NetMouseEvent& event) override;
    void mouseUp(const NetMouseEvent& event) override;
    void keyDown(int32_t key, int32_t modifiers) override;
    void keyUp(int32_t key, int32_t modifiers) override;
    void keyPress(int32_t character, int32_t modifiers) override;
    bool canSaveMap() override;
    void saveMap(const CQelString& file) override;
    void loadMap(const CQelString& file) override;
    // loadMap: true when the save game was read and its entities loaded;
    // false (logged) when it cannot be read, names no content map, or no
    // game could take it; the running game then stays as it was.
    bool loadMapFile(const CQelString& file);
    void saveGame(CXNode& node) override;
    // The server's files of a save of the world at worldPath (its material
    // ids), for the controller's world save.
    void worldSaveFiles(const CQelString& worldPath, std::vector<SWorldSaveFile>& files);
    void loadGame(CXNode& node) override;
    void entityControlReserved() override {}
    Entity* createEntity(const CQelString& className, const CVector3& position, const NetRotation& rotation,
                         CQelOB* netGroup) override;
    Entity* createEntity(const CQelString& name, const CVector3& position, const NetRotation& rotation) override;
    void saveEntity(Entity* entity, CXNode& node) override;
    Entity* loadEntity(CXNode& node) override;
    void removeEntity(Entity* entity) override;
    CBox getEntityBox(Entity* entity) override;
    CVector3 getEntityPosition(Entity* entity) override;
    Entity* getBlockEntity(const CIVector3& voxel) override;
    void findEntitiesInBox(const CBox& box, std::vector<Entity*>& out) override;
    void showLoadingScreen(const CQelString& title, const CQelString& text, float fraction, bool paintGame) override;
    void sendKeys(uint32_t low, uint32_t high) override;
    // The session time, then server, client and entity mirror, in this
    // order.
    void think(double dt) override;
    // The player's view update; nothing without a player.
    void updateView(double dt) override;
    void wakeUpEntities(const CBox& box) override;
    // The player's overlay (when there is a player), then the client's.
    void draw() override;
    void draw3D() override;

    // ---- beyond the interface
    // The saves' node and property names.
    static constexpr const char16_t* kExternDataNode = u"externdata";
    static constexpr const char16_t* kGameTimeProperty = u"gametime";
    static constexpr const char16_t* kMapDataNode = u"mapdata";
    static constexpr const char16_t* kMapProperty = u"map";
    static constexpr const char16_t* kServerDataNode = u"serverdata";
    // The root group's animation started with a game.
    static constexpr const char16_t* kMainAnimation = u"MAINMOVE";
    // The map save ("mapdata" with the map's name, "serverdata" with the
    // server's entities) written to the file: 0, or the document's failure
    // (saveMap logs it). Nothing is written without a map (0).
    int writeMapSave(const CQelString& file);
    // Two content names of one file (after normalising).
    static bool isSameContentFile(const CQelString& a, const CQelString& b);
    LocalEntityManager* getEntityManager() const { return m_manager.get(); }
    NetClient* getClient() const { return m_client; }
    // One frame of the session's own desktop (the loading background).
    virtual void renderFrame(CQelCanvas* canvas);
    // The physics step of the mirror.
    virtual void thinkPhysicEngine(double dt);

    // ---- what the starts, the adapters and tests use
    NetServer* getServer() const { return m_server; }
    NetGame* getGame() const { return m_game; }
    NetPlayer* getPlayer() const { return m_player.get(); }
    CQelCanvas* getCanvas() const { return m_canvas.get(); }
    CWorld* getWorld() const { return m_world; }
    CEDesktop* getDesktop() const { return m_desktop.get(); }
    const CQelString& getTip() const { return m_tip; }
    const std::vector<CQelString>& getTips() const { return m_tips; }
    const CQelString& getMapFile() const { return m_mapFile; }
    LocalClientSystem* getClientSystem() const { return m_clientSystem.get(); }
    LocalServerSystem* getServerSystem() const { return m_serverSystem.get(); }
    // The loading page the session shows its progress on (not held; null:
    // none shows).
    void setProgressDisplay(CSessionProgress* progress) { m_progress = progress; }
    CSessionProgress* getProgressDisplay() const { return m_progress; }
    // Makes a new server and client through the game factory and hands
    // them to the entity manager, as a start does; the session runs. The
    // starts of the game's start-up build on it.
    void startGame();
    // The test driver the game layer hands over (not held; null: none): every
    // server made from now on gets it right after its creation.
    void setAutomatedTestInterface(AutomatedTestInterface* driver) { m_testInterface = driver; }
    AutomatedTestInterface* getAutomatedTestInterface() const { return m_testInterface; }
    // The session's player (held; the starts make it).
    void setPlayer(NetPlayer* player) { m_player = player; }
    void setMapFile(const CQelString& file) { m_mapFile = file; }
    // The store of the help texts' usage counts the client asks (owned;
    // null: none, the client then shows every text).
    void setHelpTextUsage(std::unique_ptr<HelpTextUsage> usage) { m_helpTextUsage = std::move(usage); }
    HelpTextUsage* getHelpTextUsage() const { return m_helpTextUsage.get(); }
    CSoundEngine* getSoundEngine() const { return m_soundEngine; }
    // A random line of the tip list becomes the tip (the tip stays empty
    // with an empty list).
    void pickTip();

    // ---- the voxel start
    // The start-up's polling period, and the highest near-terrain detail
    // scale the engine setting may ask for.
    static constexpr int kPollMs = 10;
    // What the player is told when a world's start is refused or falls back.
    static constexpr const char16_t* kWorldOpenElsewhere =
        u"This world is open in another running game. Nothing of it was read or changed; close it there first.";
    static constexpr const char16_t* kWorldLinkOut =
        u"A file of this world is a link to a place outside the world's folder, so the world was not opened. "
        u"Nothing of it was read or changed; put the file itself in place of the link.";
    static constexpr const char16_t* kPlayerFileReset =
        u"Your player file in this world could not be read: you start at the world's start with a new "
        u"inventory. The damaged file is kept as it is.";
    static constexpr const char16_t* kPlayerFileOlder =
        u"Your player file in this world could not be read, so its previous version was taken: your position "
        u"and inventory are as they were one save before. The damaged file is kept as it is.";
    static constexpr const char16_t* kSaveCutShort =
        u"The last save of this world did not finish. The world is as it was at the save before.";
    // How long the start's messages stay on screen (seconds).
    static constexpr double kStartMessageSeconds = 20.0;
    static constexpr float kMinLodSetting = 0.1f;
    static constexpr float kMaxLodSetting = 10.0f;
    // The far mesh's detail without engine settings (the "Far Resolution"
    // setting's own default), and the coarsest detail that still builds a
    // level (the far mesh's 32 cells a side).
    static constexpr int kDefaultFarMeshDetail = 3;
    static constexpr int kCoarsestFarMeshDetail = 4;
    // The start-up work's passes end after this time (the controller's own
    // limit, 10 s, would hold the loading page still for most of a second
    // while the start's blocks are meshed), and its page (the controller's
    // status text, the bar at kStartUpFraction) is painted at most this
    // often.
    static constexpr double kStartUpPassSeconds = 0.05;
    static constexpr double kStartUpPageSeconds = 0.04;
    static constexpr float kStartUpFraction = 0.4f;
    // The engine setting "LOD_NearTerrainLODScal" as the controller's level
    // distance factor: its inverse, the setting clamped to
    // kMinLodSetting..kMaxLodSetting first (not finite: 1), so "Low" (3)
    // keeps the near blocks' finer levels a third as far and "Ultra" (0.5)
    // twice as far as the default (1).
    static float lodScaleOf(float setting);
    // The engine setting "LOD_MinFarTerrainLOD" as the controller's far
    // mesh detail: clamped to 1..kCoarsestFarMeshDetail.
    static int farMeshDetailOf(int32_t setting);
    // Whether the platform reports the window closed (the generation's
    // polling loop then stops waiting); the game layer's session answers it.
    virtual bool isWindowClosed() { return false; }
    // Lets the platform handle its pending events (the game layer's session
    // does; nothing by default).
    virtual void processPlatformEvents() {}
    CNetEntityControl* getEntityControl() const { return m_entityControl.get(); }
    // The server of a voxel world with its content, without a world on
    // disk or a running game (tools that read the content): the controller,
    // the server, the material ids of a new world and the voxel content are
    // made, handed to use, and let go again. False when the session runs,
    // has no game or the game makes no server; else what use answers.
    bool withVoxelContent(const std::function<bool(NetServer*)>& use);
    COstrelTerrain* getTerrain() const { return m_terrain.get(); }
    // The text a player is shown, once a start, for a mod the world lists
    // that is not among the installed mods (the world starts without it).
    static CQelString missingModText(const CQelString& name);
    // What the start tells of the entries of the player's inventory kept
    // aside (stored class name, count): each class once with its total.
    static CQelString keptAsideText(const std::vector<std::pair<CQelString, int>>& kept);
    // The mods of the running voxel game and their access objects (null
    // before a voxel start and after shutdown, which detaches the accesses).
    Orbendal::CInternModControl* getModControl() const { return m_modControl.get(); }
    CLocalServerAccess* getServerAccess() const { return m_serverAccess.get(); }
    CLocalClientAccess* getClientAccess() const { return m_clientAccess.get(); }
    // The day-cloud model ("material/sky/dayclouds.qel3d"; null when the
    // file is missing) and the group it was read into.
    static constexpr const char16_t* kCloudModelFile = u"material/sky/dayclouds.qel3d";
    CGroup* getCloudModel() const { return m_cloudModel; }
    // The world-map control shown while a new world is generated (null
    // outside the generation).
    CLandscape* getWorldMap() const { return m_worldMap.get(); }

protected:
    // The voxel world controller of a voxel start (tests give it their own
    // tables); the session's world and no scene manager by default.
    virtual qel_refptr<COstrelController> createVoxelController(CQelEntityControl* control);
    // The controller's start-up work around the player: working-set passes
    // of at most kStartUpPassSeconds (each sleeps 10 ms when it did nothing)
    // while work remains, with a "StartUp: " page after them (at most one
    // each kStartUpPageSeconds).
    virtual void runStartUpWork(COstrelController* controller, const CQelString& worldName);
    // Sessions of tests that run without a game put a server double in
    // place (null takes it away again).
    void setServer(NetServer* server) { m_server = server; }

private:
    void startProgress(const CQelString& title, const CQelString& text, float fraction, const CQelString& tip);
    // The first-time generation of the voxel start.
    void generateWorld(const CQelString& worldName, CMapInfo* settings);
    // The root group's sky anchors and entity groups from the child first
    // on (hidden, unpickable; entities made when asked).
    void turnMapGroupsIntoEntities(CGroup* root, bool createEntities, int first);
    // The map's main group as a static body of the physics world (flag 2,
    // mask 0, no user data); the group holds it until shutdown.
    void createMapBody(CGroup* main);
    void releaseMapBody();
    // Takes the objects a previous map start read out of the root group.
    void removeMapObjects();
    // Empties the update queue of the world's root group.
    void clearRootUpdateQueue();
    // The voxel start's steps around the mods, the scene's voxel tree and
    // the cloud model (LocalVoxelStart.cpp).
    void setUpMods(COstrelController* controller);
    void createModClients();
    void createVoxelTree(COstrelController* controller);
    void loadCloudModel();
    // Detaches and drops the access objects, the mod control and the clouds.
    void releaseMods();
    static CGroup* findFirstMainGroup(CGroup* group);
    // One frame of the generation: the desktop (with the world map) and the
    // progress page over black.
    void paintGenerationFrame();
    // A new server of the game, told the test driver, and the manager told
    // of it.
    void createServer();
    // A voxel start that cannot go on lets its server and controller go.
    void abandonStart();

private:
    bool m_saveAtShutdown = true;
    bool m_worldSavedBeside = false;
    CQelString m_tip;
    CQelString m_startRefusal;
    CQelString m_startNotice;
    std::vector<CQelString> m_startMessages;
    CWorld* m_world;
    C3DEngine* m_engine;
    CSoundEngine* m_soundEngine;
    qel_refptr<CQelCanvas> m_canvas;
    qel_refptr<LocalEntityManager> m_manager;
    std::unique_ptr<LocalClientSystem> m_clientSystem;
    std::unique_ptr<LocalServerSystem> m_serverSystem;
    std::unique_ptr<HelpTextUsage> m_helpTextUsage;
    qel_refptr<NetPlayer> m_player;
    NetGame* m_game = nullptr;
    bool m_running = false;
    NetClient* m_client = nullptr;
    NetServer* m_server = nullptr;
    CQelString m_mapFile;
    qel_refptr<CEDesktop> m_desktop;
    double m_time = 0;
    qel_refptr<Orbendal::CInternModControl> m_modControl;
    std::vector<CQelString> m_tips;
    CSessionProgress* m_progress = nullptr;
    qel_refptr<CNetEntityControl> m_entityControl;
    qel_refptr<COstrelTerrain> m_terrain;
    AutomatedTestInterface* m_testInterface = nullptr;
    CGroup* m_mapBodyGroup = nullptr;
    std::vector<C3DObject*> m_mapObjects;
    // The world's mods that are not installed, for the player's screen.
    std::vector<CQelString> m_missingMods;
    qel_refptr<CLocalServerAccess> m_serverAccess;
    qel_refptr<CLocalClientAccess> m_clientAccess;
    qel_refptr<CGroup> m_cloudGroup;
    CGroup* m_cloudModel = nullptr;
    qel_refptr<CLandscape> m_worldMap;
};

} // namespace QelGame
