// The game's automated tests: a test the start options name ("--test
// <name>") drives the game from the first frame without a human. A test is
// a script of steps, each holding a key mask for some seconds while the
// mouse moves at a steady rate; when the script ends the test stops and the
// player's own input counts again. The driver is the game's automated test
// interface: whoever makes the game's server installs it there
// (ServerCore::setAutomatedTestInterface), and the player's key module then
// takes keys and mouse motion from it while a test runs.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "key/AutomatedTestInterface.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CScriptedGameTest : public QelGame::BaseAutomatedTest {
public:
    struct SStep {
        double seconds;
        uint64_t keys;
        CVector2 mousePerSecond;
    };

    CScriptedGameTest(const CQelString& name, std::vector<SStep> steps);
    const CQelString& getName() const { return m_name; }
    // The clock starts again at 0.
    void start() override;
    // Moves the clock on; the mouse motion of the time passed is added up.
    void think(double seconds) override;
    // The clock has passed the last step.
    bool isFinished() const;
    // The keys of the step the clock is in; none once finished.
    uint64_t getKeys() const;
    // The motion added up since the last call.
    CVector2 takeMouseMotion();

private:
    CQelString m_name;
    std::vector<SStep> m_steps;
    double m_clock = 0;
    CVector2 m_mouse;
};

// The test of that name; null for a name no test has.
qel_refptr<CScriptedGameTest> makeGameTest(const CQelString& name);
// The names of the tests, separated by ", ".
CQelString gameTestNames();

class CGameTestDriver : public QelGame::AutomatedTestInterface {
public:
    ~CGameTestDriver() override;
    // The test runs from the next frame on (null: none); the one it
    // replaces is stopped.
    void setTest(CScriptedGameTest* test);
    CScriptedGameTest* getTest() const { return m_test.get(); }
    // One frame: the test is started before its first frame and stopped
    // once when its script is over; it stays set, not running.
    void think(double seconds);

    void setKeyModul(QelGame::KeyToEventModul* keyModul) override { m_keyModul = keyModul; }
    QelGame::KeyToEventModul* getKeyModul() override { return m_keyModul; }
    // The test while it is set and not finished.
    QelGame::BaseAutomatedTest* getRunningTest() override;
    uint64_t getKeys() override;
    CVector2 takeMouseMotion() override;

private:
    void stopTest();

    qel_refptr<CScriptedGameTest> m_test;
    bool m_started = false;
    bool m_stopped = false;
    QelGame::KeyToEventModul* m_keyModul = nullptr; // takes itself away when it goes
};
