// A world of AI creatures for the AI tests: wolves with an AI controller
// ("brain"), first-person game rules that can be hurt and a sense module
// whose default unit ("pack") senses the trigger class "Prey" and feeds the
// controller; sheep whose default activator emits "Prey" triggers. The
// server runs on a recording net system, so the game clock can be set
// (RecordingNetSystem::skyTimeFactor). Entities stand at the origin (no
// movement module), where every prey trigger is sensed.
#pragma once

#include "ai/AIController.h"
#include "ai/AIControllerData.h"
#include "ai/GoalAIModul.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "logic/TriggerActivator.h"
#include "rules/FirstPersonGameRules.h"
#include "sense/DefaultSenseReceiverUnit.h"
#include "sense/SenseManager.h"
#include "sense/SenseReceiverModul.h"
#include "support/GameFixture.h"

namespace gametest {

struct AIWorld : GameFixture {
    AIWorld()
    {
        preyTriggers = server->getSenseManager()->createTriggerClass(nullptr);
        server->registerTriggerClass(u"Prey", preyTriggers);

        wolves = makeGameClass(u"Wolf");
        rules = new QelGame::FirstPersonGameRules(wolves);
        rules->setHurtAble(true);
        wolves->setGameRules(rules);
        senses = new QelGame::SenseReceiverModul(wolves);
        senses->setName(u"senses");
        pack = new QelGame::DefaultSenseReceiverUnit(wolves);
        pack->setName(u"pack");
        pack->setTriggerClassName(u"Prey");
        senses->registerModul(pack);
        wolves->registerModul(senses);
        ai = new QelGame::AIController(wolves);
        ai->setName(u"brain");
        ai->setSenseUnit(pack);
        wolves->setAI(ai);

        sheep = makeGameClass(u"Sheep");
        bleat = new QelGame::DefaultActivator(sheep);
        bleat->setTriggerClassName(u"Prey");
        sheep->registerModul(bleat);
    }

    // A plain goal module of the wolves for the controller's goals of the
    // kind (set before the first wolf is spawned).
    QelGame::GoalAIModul* setGoalModul(int kind)
    {
        auto* modul = new QelGame::GoalAIModul(wolves);
        wolves->registerModul(modul);
        ai->setGoalModul(kind, modul);
        return modul;
    }
    // Spawned as the server does, the class compiled first.
    QelGame::EntityInstance* spawnWolf()
    {
        wolves->compile();
        return spawnInstance(wolves);
    }
    QelGame::EntityInstance* spawnSheep()
    {
        sheep->compile();
        return spawnInstance(sheep);
    }
    QelGame::CAIControllerData* dataOf(QelGame::Entity* wolf) { return ai->getData(wolf); }
    // The sheep bleats (is sensed) or falls silent (sensing ends).
    void bleatOn(QelGame::EntityInstance* sheepEntity) { bleat->activate(sheepEntity); }
    void bleatOff(QelGame::EntityInstance* sheepEntity) { bleat->deactivate(sheepEntity); }
    // Ticks of dt real seconds.
    void tick(double dt, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            server->think(dt);
    }

    QelGraph::TriggerClass* preyTriggers;
    QelGame::GameEntity* wolves;
    QelGame::FirstPersonGameRules* rules;
    QelGame::SenseReceiverModul* senses;
    QelGame::DefaultSenseReceiverUnit* pack;
    QelGame::AIController* ai;
    QelGame::GameEntity* sheep;
    QelGame::DefaultActivator* bleat;
};

} // namespace gametest
