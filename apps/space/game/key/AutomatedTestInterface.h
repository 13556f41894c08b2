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

class KeyToEventModul;

// A test the interface runs: started once before its first frame, thought
// every frame, stopped when it ends. All three do nothing here.
class BaseAutomatedTest : public ReferenceADR {
public:
    virtual void start() {}
    virtual void stop() {}
    virtual void think(double /*seconds*/) {}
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
    // The key mask the test presses.
    virtual uint64_t getKeys() = 0;
    // The mouse motion made since the last call; it starts again at (0, 0).
    virtual CVector2 takeMouseMotion() = 0;
    // One frame of the tests, from the server's tick; nothing by default.
    virtual void think(double /*seconds*/) {}
};

} // namespace QelGame
