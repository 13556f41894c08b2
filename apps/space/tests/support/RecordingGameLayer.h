// The game layer with a recording session in place of the real stack, for
// the tests of the layer and of the menus that start games: the session
// notes the starts ("voxel <world>", "map <name>"), the frame times, keys and
// mouse it gets; the layer draws on a recording canvas and may be given a
// voxel controller and debug voxels of the test's own.
#pragma once

#include <string>
#include <vector>

#include "GameLayer.h"
#include "canvas/RecordingCanvas.h"
#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "server/NetServer.h"
#include "session/LocalClientServer.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"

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
    void shutdown() override
    {
        log.push_back("shutdown");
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
    COstrelController* getVoxelController() const override { return controller.get(); }
    Array3DYContainer<TOstrelData>* getDebugVoxels() const override { return debugVoxels.get(); }

    qel_refptr<RecordingSession> session;
    qel_refptr<Array3DYContainer<TOstrelData>> debugVoxels;
    qel_refptr<COstrelController> controller;
    // The server double every new session gets (none: no server).
    QelGame::NetServer* server = nullptr;
    bool startsRunning = true;
    int starts = 0;
    testsupport::RecordingCanvas canvas{800, 600};
};

} // namespace spacetest
