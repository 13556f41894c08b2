// An automated test interface that plays what a test sets: whether a test
// runs, the key mask it presses and the mouse motion it hands out once. It
// records every key module it was handed and how often the mouse motion was
// taken.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "key/AutomatedTestInterface.h"
#include "math/Vector.h"

namespace gametest {

class ScriptedTestInterface : public QelGame::AutomatedTestInterface {
public:
    void setKeyModul(QelGame::KeyToEventModul* keyModul) override
    {
        current = keyModul;
        handed.push_back(keyModul);
    }
    QelGame::KeyToEventModul* getKeyModul() override { return current; }
    QelGame::BaseAutomatedTest* getRunningTest() override { return running ? test.get() : nullptr; }
    int isActive() override { return running ? 1 : 0; }
    uint64_t getKeys() override { return keys; }
    CVector2 takeMouseMotion() override
    {
        ++mouseTakes;
        const CVector2 taken = mouse;
        mouse = CVector2();
        return taken;
    }
    QelGame::EntityInstance* getPlayer() override { return player; }
    // A test runs from now on, pressing the keys.
    void run(uint64_t pressed)
    {
        running = true;
        keys = pressed;
    }

    qel_refptr<QelGame::BaseAutomatedTest> test{new QelGame::BaseAutomatedTest()};
    bool running = false;
    uint64_t keys = 0;
    CVector2 mouse;
    int mouseTakes = 0;
    QelGame::EntityInstance* player = nullptr; // what getPlayer answers
    QelGame::KeyToEventModul* current = nullptr;
    std::vector<QelGame::KeyToEventModul*> handed; // compared only
};

// The interface made before the fixture's server (list it as a base ahead of
// GameFixture) and gone after it; the fixture installs it.
struct TestInterfaceHolder {
    qel_refptr<ScriptedTestInterface> tests{new ScriptedTestInterface()};
};

} // namespace gametest
