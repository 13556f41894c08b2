// The game layer with a recording session in place of the real stack, for
// the tests of the layer and of the menus that start games: the session
// notes the starts ("voxel <world>", "map <name>"), the frame times, keys and
// mouse it gets; the layer draws on a recording canvas.
#pragma once

#include <string>
#include <vector>

#include "GameApplication.h"
#include "GameLayer.h"
#include "canvas/RecordingCanvas.h"
#include "server/NetServer.h"
#include "session/LocalClientServer.h"
#include "text/TextConvert.h"

namespace spacetest {

// A session without world that notes what the layer hands it; a test may
// give it a server double (setServer) for what the menus tell the server.
class RecordingSession : public QelGame::LocalClientServer {
public:
    RecordingSession() : QelGame::LocalClientServer(nullptr, nullptr, nullptr) {}
    // The server double is the test's: the session's own shutdown must not
    // reach it.
    ~RecordingSession() override { setServer(nullptr); }
    void startMapSession(const CQelString& map, bool) override
    {
        log.push_back("map " + toUtf8(map));
        m_on = startsRunning;
    }
    void startVoxelSession(const CQelString& world, CMapInfo*) override
    {
        log.push_back("voxel " + toUtf8(world));
        m_on = startsRunning;
    }
    bool isRunning() override { return m_on; }
    // "shutdown", or "shutdown unsaved" when the layer asked for no save.
    void shutdown() override
    {
        log.push_back(getSaveAtShutdown() ? "shutdown" : "shutdown unsaved");
        setSaveAtShutdown(true);
        m_on = false;
    }
    void think(double dt) override { thinks.push_back(dt); }
    void thinkPhysicEngine(double dt) override { physics.push_back(dt); }
    void updateView(double) override {}
    void sendKeys(uint32_t low, uint32_t high) override
    {
        keys.push_back(low);
        high_.push_back(high);
    }
    void keyDown(int32_t key, int32_t) override { log.push_back("down " + std::to_string(key)); }
    void keyUp(int32_t key, int32_t) override { log.push_back("up " + std::to_string(key)); }
    void keyPress(int32_t c, int32_t) override { log.push_back("press " + std::to_string(c)); }
    void mousePosition(const QelGame::NetMouseEvent& e) override { positions.push_back(e); }
    void mouseWheel(const QelGame::NetMouseEvent& e) override { log.push_back("wheel " + std::to_string(e.button)); }
    void draw() override { ++draws; }
    double getTime() override { return time; }
    using QelGame::LocalClientServer::setServer;

    bool startsRunning = true;
    bool m_on = false;
    double time = 0.0;
    int draws = 0;
    std::vector<std::string> log;
    std::vector<double> thinks, physics;
    std::vector<uint32_t> keys, high_;
    std::vector<QelGame::NetMouseEvent> positions;
};

// The layer with the recording session in place of the real stack, on a
// recording canvas.
class TestGameLayer : public CGameLayer {
public:
    explicit TestGameLayer(CGameApplication* app) : CGameLayer(app) {}
    // A layer added to the application as its game layer, its sessions
    // given the server double.
    static TestGameLayer* install(CGameApplication& app, QelGame::NetServer* server = nullptr)
    {
        auto* game = new TestGameLayer(&app);
        app.addState(game);
        app.m_gamelayer = game;
        game->server = server;
        return game;
    }
    void startGame() override
    {
        releaseSession();
        session = new RecordingSession();
        session->startsRunning = startsRunning;
        session->setServer(server);
        m_session = session.get();
        ++starts;
    }
    CQelCanvas* getCanvas() override { return &canvas; }

    qel_refptr<RecordingSession> session;
    // The server double every new session gets (none: no server).
    QelGame::NetServer* server = nullptr;
    bool startsRunning = true;
    int starts = 0;
    testsupport::RecordingCanvas canvas{800, 600};
};

// The arguments of the layer's last launchGame, as "<name> <flagA> <flagB>
// <host> voxel|map info|none", for the tables of what each caller passes.
inline std::string launchArguments(const CGameLayer& game)
{
    return toUtf8(game.getGameName()) + " " + (game.getGameFlagA() ? "true" : "false") + " " +
           (game.getGameFlagB() ? "true" : "false") + " " + toUtf8(game.getGameHost()) + " " +
           (game.getGameVoxel() ? "voxel" : "map") + " " + (game.getGameMapInfo() ? "info" : "none");
}

} // namespace spacetest
