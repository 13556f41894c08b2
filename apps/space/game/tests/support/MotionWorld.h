// A world of walking monsters for the tests of the AI's motion modules and
// states: the state world's "Monster" class (root state machine "root") with
// a monster movement, an AI controller ("ai"), first-person game rules, a
// default AI sensor ("sensor") whose one receiver records the notify ids as
// "sm:<id>", a walk info ("walkinfo"), an animation generator ("generator")
// linked to it and the AI variables ("aivars"). A spawned monster gets a
// recording world object from the net system (standing on the ground, half
// a unit wide, so its radius is 0.5); its AI body is reached through the
// controller.
#pragma once

#include <memory>
#include <vector>

#include "ai/AIController.h"
#include "ai/AIControllerClass.h"
#include "ai/AnimationGenerator.h"
#include "ai/DefaultAISensor.h"
#include "ai/GlobalAIVars.h"
#include "ai/WalkInfo.h"
#include "movement/WalkMovement.h"
#include "rules/FirstPersonGameRules.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/RecordingStateMachine.h"
#include "support/StateWorld.h"

namespace gametest {

// Fixed input values, made before the server and gone after it (leaving
// entities may still read their states' inputs).
struct MotionValueHolder {
    std::vector<std::shared_ptr<void>> held;
};

struct MotionWorld : MotionValueHolder, StateWorld {
    MotionWorld()
    {
        net->madeBox = CBox(-0.5f, -1, -0.5f, 0.5f, 1, 0.5f);
        movement = new QelGame::MonsterMovement(monsters);
        monsters->setMovement(movement);
        rules = new QelGame::FirstPersonGameRules(monsters);
        rules->setHurtAble(true);
        monsters->setGameRules(rules);
        ai = new QelGame::AIController(monsters);
        ai->setName(u"ai");
        monsters->setAI(ai);
        sensor = new QelGame::DefaultAISensor(monsters);
        sensor->setName(u"sensor");
        monsters->setDefaultAISensor(sensor);
        recorder = new RecordingStateMachine(monsters, &notified, "sm");
        sensor->addReceiver(recorder);
        walkInfo = new QelGame::WalkInfo(monsters);
        walkInfo->setName(u"walkinfo");
        monsters->registerModul(walkInfo);
        generator = new QelGame::AnimationGenerator(monsters);
        generator->setName(u"generator");
        generator->setWalkInfo(walkInfo);
        monsters->registerModul(generator);
        vars = new QelGame::GlobalAIVars(monsters);
        vars->setName(u"aivars");
        monsters->registerModul(vars);
    }

    // The monster's world object (made when it entered the world).
    entitytest::RecordingNetEntity* worldOf(QelGame::Entity* monster)
    {
        return static_cast<entitytest::RecordingNetEntity*>(monster->getEntity());
    }
    QelGame::CAIControllerClass* bodyOf(QelGame::Entity* monster) { return ai->getEntityAccess(monster); }
    // A spawned monster standing on the ground at the position.
    QelGame::EntityInstance* spawnWalker(const CVector3& at = CVector3(0, 0, 0))
    {
        QelGame::EntityInstance* monster = spawnMonster();
        entitytest::RecordingNetEntity* world = worldOf(monster);
        world->position = at;
        world->ground.onGround = true;
        world->ground.inGroundContact = true;
        return monster;
    }
    // A value source answering the value, held by the world.
    template <class T>
    FixedValue<T>* fixed(const T& value)
    {
        auto source = std::make_shared<FixedValue<T>>(value);
        held.push_back(source);
        return source.get();
    }
    void tick(double dt, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            server->think(dt);
    }

    QelGame::MonsterMovement* movement;
    QelGame::FirstPersonGameRules* rules;
    QelGame::AIController* ai;
    QelGame::DefaultAISensor* sensor;
    NotifyLog notified;
    RecordingStateMachine* recorder; // held by the sensor
    QelGame::WalkInfo* walkInfo;
    QelGame::AnimationGenerator* generator;
    QelGame::GlobalAIVars* vars;
};

} // namespace gametest
