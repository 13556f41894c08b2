// A world for the state machine tests: a game class "Monster" on the game
// fixture's server whose root module is a StateMachineModul ("root"), built
// in code. States are added under any machine with addState, which watches
// their EnterEvent and ExitEvent in one firing log ("<name> enter", "<name>
// exit"). Entities are spawned into the world, ticked through the server,
// and saved and read back through the entity archive.
#pragma once

#include <string>

#include "ai/StateMachine.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "io/XmlDocument.h"
#include "support/EntityNodes.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"

namespace gametest {

// The firing log outlives the server, whose end takes the monsters out of
// the world (and so fires their ExitEvents).
struct StateLogHolder {
    FiringLog log;
};

struct StateWorld : StateLogHolder, GameFixture {
    StateWorld()
    {
        monsters = makeGameClass(u"Monster");
        root = new QelGame::StateMachineModul(monsters);
        root->setName(u"root");
        monsters->registerModul(root);
        watch(root, "root");
    }

    // Watches the state's EnterEvent and ExitEvent under the name.
    void watch(QelGame::BaseStateMachine* state, const std::string& name)
    {
        log.watch(state->getEnterEvent(), state, name + " enter");
        log.watch(state->getExitEvent(), state, name + " exit");
    }
    // A new state of class T (a leaf state by default) registered under the
    // parent, named and watched.
    template <class T = QelGame::BaseStateMachine>
    T* addState(QelGame::BaseStateMachine* parent, const char* name)
    {
        auto* state = new T(monsters);
        state->setName(fromUtf8(name));
        parent->registerModul(state);
        watch(state, name);
        return state;
    }
    // Compiles the class and spawns a monster into the world; it holds a
    // think reference, as the states that think hold one, so that server
    // ticks think it.
    QelGame::EntityInstance* spawnMonster()
    {
        monsters->compile();
        QelGame::EntityInstance* monster = spawnInstance(monsters);
        monster->addThink("StateWorld");
        return monster;
    }
    // The monster saved through the entity archive, taken out of the world,
    // and read back as a new instance of the class.
    QelGame::EntityInstance* saveAndLoad(QelGame::EntityInstance* monster, CXMLDocument& doc)
    {
        CXNode* node = entitytest::saveEntityNode(monster, doc);
        return loadMonster(node);
    }
    QelGame::EntityInstance* loadMonster(CXNode* node)
    {
        QelGame::EntityInstance* back = makeInstance(nullptr);
        entitytest::loadEntityNode(back, node);
        return back;
    }

    QelGame::GameEntity* monsters = nullptr;
    QelGame::StateMachineModul* root = nullptr;
};

} // namespace gametest
