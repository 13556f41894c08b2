// What an automated test hands the game while it drives a running game
// without a human: the key mask it presses and the mouse motion it makes,
// which replace the player's own input for as long as the test runs. The
// game application implements the interface and installs it on the server
// (ServerCore::setAutomatedTestInterface); every key module made for a
// class of that server hands itself to the interface, so the key module made
// last is the one a test drives.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "math/Vector.h"

namespace QelGame {

class AutomatedTestInterface;
class EntityInstance;
class KeyToEventModul;

// A test the interface runs: started once before its first frame, thought
// every frame, stopped when it ends. All three do nothing here. The
// interface that runs the test sets itself as the test's interface; the test
// presses keys and moves the mouse through it.
class BaseAutomatedTest : public ReferenceADR {
public:
    virtual void start() {}
    virtual void stop() {}
    virtual void think(double /*seconds*/) {}
    // A test that ends by itself says so here; the interface then stops it.
    virtual bool isFinished() const { return false; }

    AutomatedTestInterface* getInterface() const { return m_interface; }
    void setInterface(AutomatedTestInterface* testInterface) { m_interface = testInterface; }

protected:
    AutomatedTestInterface* m_interface = nullptr; // the interface outlives the test it runs
};

class AutomatedTestInterface : public ReferenceQelOB {
public:
    // The key module tests drive; null takes it away. A key module that
    // goes while it is the one here takes itself away.
    virtual void setKeyModul(KeyToEventModul* keyModul) = 0;
    virtual KeyToEventModul* getKeyModul() = 0;
    // The running test; null while none runs (the player's own input then
    // counts).
    virtual BaseAutomatedTest* getRunningTest() = 0;
    // Non-zero while the player's key module and mouse look take their input
    // from here instead of the player (a test that only edits the world
    // leaves the player's input alone).
    virtual int isActive() = 0;
    virtual void setActive(int /*active*/) {}
    // The key mask the test presses this frame.
    virtual uint64_t getKeys() = 0;
    // Keys pressed for the current frame, added to those already pressed.
    virtual void addKeys(uint64_t /*keys*/) {}
    // Mouse motion added to what the next takeMouseMotion hands out.
    virtual void addMouseDelta(float /*x*/, float /*y*/) {}
    // The server's first player; null without a server or player.
    virtual EntityInstance* getPlayer() { return nullptr; }
    // The mouse motion made since the last call; it starts again at (0, 0).
    virtual CVector2 takeMouseMotion() = 0;
    // One frame of the tests, from the server's tick; nothing by default.
    virtual void think(double /*seconds*/) {}
};

} // namespace QelGame
