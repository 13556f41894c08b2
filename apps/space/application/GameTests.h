// The game's automated tests: a test the start options name ("--test
// <name>") drives the game from the first frame without a human. A scripted
// test is a script of steps, each holding a key mask for some seconds while
// the mouse moves at a steady rate; when the script ends the test stops and
// the player's own input counts again. The random walk and the random
// teleport ("randomwalk", "randomteleport") run until the game ends. The
// driver is the game's automated test interface: whoever makes the game's
// server installs it there (ServerCore::setAutomatedTestInterface), and the
// player's key module then takes keys and mouse motion from it while it is
// active.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "key/AutomatedTestInterface.h"
#include "math/Vector.h"
#include "text/QelString.h"

namespace QelGame {
class Server;
}

class CScriptedGameTest : public QelGame::BaseAutomatedTest {
public:
    struct SStep {
        double seconds;
        uint64_t keys;
        CVector2 mousePerSecond;
    };

    CScriptedGameTest(const CQelString& name, std::vector<SStep> steps);
    const CQelString& getName() const { return m_name; }
    // The clock starts again at 0; the interface takes the player's input.
    void start() override;
    // Hands the input back.
    void stop() override;
    // Moves the clock on; the interface gets the keys of the step the clock
    // is then in and the mouse motion of the time passed.
    void think(double seconds) override;
    // The clock has passed the last step.
    bool isFinished() const override;
    // The keys of the step the clock is in; none once finished.
    uint64_t getKeys() const;

private:
    CQelString m_name;
    std::vector<SStep> m_steps;
    double m_clock = 0;
};

// The test of that name; null for a name no test has. "randomwalk:turn" is
// the random walk that turns where the player has stood. "randomteleport" may
// carry its three switches as a suffix of 0s and 1s: edit voxels, place
// objects, remove objects ("randomteleport:100", the default). A
// firstTeleport above 0 is the teleport test's time in game seconds to its
// first teleport in place of its own 60 s, and keptObjects from 0 up the
// number of voxel objects its removal leaves in place of its own 20; other
// tests ignore both.
qel_refptr<QelGame::BaseAutomatedTest> makeGameTest(const CQelString& name, double firstTeleport = 0,
                                                    int keptObjects = -1);
// Whether the name makes a random teleport test.
bool isTeleportTestName(const CQelString& name);
// The names of the tests, separated by ", ".
CQelString gameTestNames();

class CGameTestDriver : public QelGame::AutomatedTestInterface {
public:
    ~CGameTestDriver() override;
    // The test runs from the next frame on (null: none); the one it
    // replaces is stopped and the input is handed back to the player.
    void setTest(QelGame::BaseAutomatedTest* test);
    QelGame::BaseAutomatedTest* getTest() const { return m_test.get(); }
    // The name of a scripted test; empty for others and for none.
    CQelString getTestName() const;
    // The server whose first player the tests move (null: none).
    void setServer(QelGame::Server* server) { m_server = server; }
    // One frame: the keys are cleared, the test is started before its first
    // frame and thought; a test that finishes is stopped once and stays set,
    // not running.
    void think(double seconds) override;

    void setKeyModul(QelGame::KeyToEventModul* keyModul) override { m_keyModul = keyModul; }
    QelGame::KeyToEventModul* getKeyModul() override { return m_keyModul; }
    // The test while it is set and not finished.
    QelGame::BaseAutomatedTest* getRunningTest() override;
    int isActive() override { return m_active; }
    void setActive(int active) override { m_active = active; }
    uint64_t getKeys() override { return m_keys; }
    void setKeys(uint64_t keys) { m_keys = keys; }
    void addKeys(uint64_t keys) override { m_keys |= keys; }
    void addMouseDelta(float x, float y) override { m_mouse.addVector(x, y); }
    CVector2 takeMouseMotion() override;
    QelGame::EntityInstance* getPlayer() override;

private:
    void stopTest();

    qel_refptr<QelGame::BaseAutomatedTest> m_test;
    QelGame::Server* m_server = nullptr;
    int m_active = 0;
    uint64_t m_keys = 0;
    CVector2 m_mouse;
    bool m_started = false;
    bool m_stopped = false;
    QelGame::KeyToEventModul* m_keyModul = nullptr; // takes itself away when it goes
};
