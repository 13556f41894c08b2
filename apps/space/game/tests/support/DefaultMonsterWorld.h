// Default monsters on the game's real server: a description ("frog", Name
// "Frog", left at its defaults otherwise) that a test changes before it
// builds the class through Server::createDefaultMonster, monsters placed on
// recording world objects at the origin, and humans whose default activator
// emits the server's "HumanEvent" triggers (so the monsters' enemy
// receivers sense them). The server's clock starts at night (the recording
// sky's time 12 s); atDay and atNight set it.
#pragma once

#include <string>
#include <vector>

#include "ai/DefaultAISensor.h"
#include "ai/EnemyReceiver.h"
#include "ai/StateMachine.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "logic/TriggerActivator.h"
#include "monster/DefaultMonster.h"
#include "monster/DefaultMonsterStates.h"
#include "rules/FirstPersonGameRules.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

namespace gametest {

struct DefaultMonsterWorld : GameFixture {
    DefaultMonsterWorld()
    {
        frog->setName(u"Frog");
        humans = makeGameClass(u"Human");
        voice = new QelGame::DefaultActivator(humans);
        voice->setTriggerClassName(u"HumanEvent");
        humans->registerModul(voice);
    }
    // Placed entities leave the world while their world objects are there.
    ~DefaultMonsterWorld()
    {
        for (QelGame::EntityInstance* e : placed)
            e->setEntityState(QelGame::esNone);
    }

    // The class of the description, built once and held by the fixture.
    QelGame::GameEntity* monsterClass()
    {
        if (!built) {
            built = gameServer()->createDefaultMonster(frog.get());
            classes.emplace_back(built);
        }
        return built;
    }
    // The first module of the class of the name, nested ones too.
    QelGame::EntityModul* find(const CQelString& name)
    {
        QelGame::GameEntity* cls = monsterClass();
        for (int i = 0; i < cls->getClassModulCount(); ++i)
            if (QelGame::EntityModul* m = cls->getClassModul(i); m && m->getName() == name)
                return m;
        return nullptr;
    }
    template <class M>
    M* modul(const char16_t* name)
    {
        return dynamic_cast<M*>(find(CQelString(name, false)));
    }
    QelGame::StateMachineModul* machine()
    {
        auto* main = modul<QelGame::ParallelStateModul>(u"mainstatemachine");
        return main ? dynamic_cast<QelGame::StateMachineModul*>(main->getModul(main->getModulCount() - 1)) : nullptr;
    }
    QelGame::CDefaultMonster_Controller* controller()
    {
        auto* main = modul<QelGame::ParallelStateModul>(u"mainstatemachine");
        for (int i = 0; main && i < main->getModulCount(); ++i)
            if (auto* c = dynamic_cast<QelGame::CDefaultMonster_Controller*>(main->getModul(i)))
                return c;
        return nullptr;
    }
    QelGame::FirstPersonGameRules* rules()
    {
        return dynamic_cast<QelGame::FirstPersonGameRules*>(monsterClass()->getGameRules());
    }
    // The names of the state children of the container, in order.
    static std::vector<std::string> stateNames(QelGame::EntityModulContainer* container)
    {
        std::vector<std::string> names;
        for (int i = 0; i < container->getModulCount(); ++i)
            if (dynamic_cast<QelGame::BaseStateMachine*>(container->getModul(i)))
                names.push_back(toUtf8(container->getModul(i)->getName()));
        return names;
    }
    // The name of the monster's current state in "statemachine".
    std::string stateOf(QelGame::Entity* monster)
    {
        QelGame::BaseStateMachine* state = machine()->getCurrentChild(monster);
        return state ? toUtf8(state->getName()) : std::string("(none)");
    }
    int controllerState(QelGame::Entity* monster) { return controller()->getCurrentState(monster); }

    // Spawned as the server does; the movement module gives it a recording
    // world object.
    QelGame::EntityInstance* place(QelGame::EntityClass* cls, const CVector3& at)
    {
        cls->compile();
        QelGame::EntityInstance* e = spawnInstance(cls, at);
        placed.push_back(e);
        return e;
    }
    QelGame::EntityInstance* placeMonster(const CVector3& at = CVector3(0, 0, 0)) { return place(monsterClass(), at); }
    QelGame::EntityInstance* placeHuman(const CVector3& at = CVector3(1, 0, 0)) { return place(humans, at); }
    void speak(QelGame::EntityInstance* human) { voice->activate(human); }
    void fallSilent(QelGame::EntityInstance* human) { voice->deactivate(human); }
    // The monster is hit by the attacker (the sensor's hurt notification).
    void hurt(QelGame::EntityInstance* monster, QelGame::EntityInstance* attacker)
    {
        monsterClass()->getDefaultAISensor()->sendHurt(monster, CVector3(0, 0, 0), CVector3(0, 0, 1), 0, attacker);
    }
    void atDay() { net->dayTime = 43200; }
    void atNight() { net->dayTime = 12; }
    // One think of the controller alone: the server's tick also draws from
    // the project generator (the sense manager's timing), this does not.
    void think(QelGame::EntityInstance* monster, double dt = 0.1) { controller()->think(monster, dt); }
    void tick(double dt, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            server->think(dt);
    }

    qel_refptr<QelGame::CDefaultMonster> frog{new QelGame::CDefaultMonster()};
    QelGame::GameEntity* built = nullptr;
    std::vector<QelGame::EntityInstance*> placed;
    QelGame::GameEntity* humans;
    QelGame::DefaultActivator* voice;
};

} // namespace gametest
