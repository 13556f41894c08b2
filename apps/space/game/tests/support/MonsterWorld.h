// Monsters that notice humans, for the tests of the AI sensors: the monster
// class has a sense receiver module ("sensereceiver") whose enemy receiver
// ("enemyreceiver", registered with the class) takes the server's
// "HumanEvent" triggers, and a default AI sensor ("sensor") whose one
// receiver records the notify ids as "sm:<id>". Humans emit "HumanEvent"
// triggers from a default activator. Entities stand on recording world
// objects near the origin, where every human is sensed.
#pragma once

#include <vector>

#include "ai/DefaultAISensor.h"
#include "ai/EnemyReceiver.h"
#include "entity/GameEntity.h"
#include "logic/TriggerActivator.h"
#include "sense/SenseReceiverModul.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RecordingStateMachine.h"

namespace gametest {

struct MonsterWorld : GameFixture {
    MonsterWorld()
    {
        monsters = makeGameClass(u"Monster");
        senses = new QelGame::SenseReceiverModul(monsters);
        senses->setName(u"sensereceiver");
        monsters->registerModul(senses);
        enemies = new QelGame::EnemyReceiver(monsters);
        enemies->setName(u"enemyreceiver");
        monsters->registerModul(enemies);
        senses->registerUnit(server->getHumanTriggerClass(), enemies);
        sensor = new QelGame::DefaultAISensor(monsters);
        sensor->setName(u"sensor");
        monsters->setDefaultAISensor(sensor);
        machine = new RecordingStateMachine(monsters, &notified, "sm");
        sensor->addReceiver(machine);

        humans = makeGameClass(u"Human");
        voice = new QelGame::DefaultActivator(humans);
        voice->setTriggerClassName(u"HumanEvent");
        humans->registerModul(voice);
    }
    // The placed entities leave the world while their world objects (which
    // the fixture drops first) are still there: an enemy lost then is read.
    ~MonsterWorld()
    {
        for (entitytest::TestEntity* e : placed)
            e->setEntityState(QelGame::esNone);
    }
    // An entity of the class in the world on a recording world object.
    entitytest::TestEntity* place(QelGame::EntityClass* cls, const CVector3& at)
    {
        cls->compile();
        entitytest::TestEntity* e = makePlacedEntity(cls, at);
        e->create();
        e->setEntityState(QelGame::esWorld);
        placed.push_back(e);
        return e;
    }
    entitytest::TestEntity* placeMonster(const CVector3& at = CVector3(0, 0, 0)) { return place(monsters, at); }
    entitytest::TestEntity* placeHuman(const CVector3& at) { return place(humans, at); }
    // The human is heard (sensed) or falls silent (sensing ends).
    void speak(entitytest::TestEntity* human) { voice->activate(human); }
    void fallSilent(entitytest::TestEntity* human) { voice->deactivate(human); }

    std::vector<entitytest::TestEntity*> placed;
    QelGame::GameEntity* monsters;
    QelGame::SenseReceiverModul* senses;
    QelGame::EnemyReceiver* enemies;
    QelGame::DefaultAISensor* sensor;
    NotifyLog notified;
    RecordingStateMachine* machine; // held by the sensor
    QelGame::GameEntity* humans;
    QelGame::DefaultActivator* voice;
};

} // namespace gametest
