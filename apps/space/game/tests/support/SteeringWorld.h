// A world for the steering tests: walkers (a game class with a walking
// movement and an AI controller "brain", so each has an access object and
// a recording world object) and, for the flocking behaviours, a flock: its
// sense module's default unit "flock" senses the trigger class "Flock",
// which every walker emits while its call is on. Behaviours and appliers
// are added to the walkers' class before the first walker is spawned.
// Goal-AI movement modules (GoalAI_MovementModul) drive behaviours by the
// entities' GoalControl counts.
#pragma once

#include <functional>

#include "ai/AIController.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "logic/TriggerActivator.h"
#include "math/Matrix.h"
#include "math/Rotation.h"
#include "math/Vector.h"
#include "movement/WalkMovement.h"
#include "sense/DefaultSenseReceiverUnit.h"
#include "sense/SenseManager.h"
#include "sense/SenseReceiverModul.h"
#include "steering/BaseAIMovementModul.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"

namespace gametest {

struct SteeringWorld : GameFixture {
    SteeringWorld()
    {
        walkers = makeGameClass(u"Walker");
        movement = new QelGame::WalkMovement(walkers);
        walkers->setMovement(movement);
        brain = new QelGame::AIController(walkers);
        brain->setName(u"brain");
        walkers->setAI(brain);
    }

    // A module of class T registered with the walkers under the name.
    template <class T>
    T* add(const char16_t* name)
    {
        auto* modul = new T(walkers);
        modul->setName(CQelString(name, false));
        walkers->registerModul(modul);
        return modul;
    }
    // The sense unit "flock" and the call that makes walkers sensed; the
    // trigger class "Flock" reaches far.
    QelGame::DefaultSenseReceiverUnit* addFlock()
    {
        flockTriggers = server->getSenseManager()->createTriggerClass(nullptr);
        server->registerTriggerClass(u"Flock", flockTriggers);
        auto* senses = add<QelGame::SenseReceiverModul>(u"senses");
        flock = new QelGame::DefaultSenseReceiverUnit(walkers);
        flock->setName(u"flock");
        flock->setTriggerClassName(u"Flock");
        senses->registerModul(flock);
        call = add<QelGame::DefaultActivator>(u"call");
        call->setTriggerClassName(u"Flock");
        call->setStrength(&callStrength);
        return flock;
    }
    // A walker in the world at the position, facing +z, at rest (the class
    // compiled first). Its world object turns directions by its rotation
    // angles, through the matrix of rotateByEulerAngles made again only when
    // the angles change (as a body keeps its transform between moves).
    QelGame::EntityInstance* spawnWalker(const CVector3& position = CVector3(0, 0, 0))
    {
        walkers->compile();
        QelGame::EntityInstance* walker = spawnInstance(walkers, position);
        entitytest::RecordingNetEntity* body = bodyOf(walker);
        body->position = position;
        body->turn = [body, made = false, angles = CVector3(0, 0, 0), m = CMatrix()](const CVector3& v) mutable {
            const CVector3& now = body->rotation.angles;
            if (!made || !(now.x == angles.x && now.y == angles.y && now.z == angles.z)) {
                made = true;
                angles = now;
                m = CMatrix();
                m.Rotate(angles);
            }
            return m.TransformP(v);
        };
        return walker;
    }
    // A walker of the flock, sensed by every walker of it from now on.
    QelGame::EntityInstance* spawnFlockMember(const CVector3& position)
    {
        QelGame::EntityInstance* walker = spawnWalker(position);
        call->activate(walker);
        return walker;
    }
    entitytest::RecordingNetEntity* bodyOf(QelGame::Entity* entity)
    {
        return static_cast<entitytest::RecordingNetEntity*>(entity->getEntity());
    }
    // Ticks of dt seconds through the server.
    void tick(double dt, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            server->think(dt);
    }

    QelGame::GameEntity* walkers;
    QelGame::WalkMovement* movement;
    QelGame::AIController* brain;
    QelGraph::TriggerClass* flockTriggers = nullptr;
    QelGame::DefaultSenseReceiverUnit* flock = nullptr;
    QelGame::DefaultActivator* call = nullptr;
    FixedValue<float> callStrength{1000.0f};
};

} // namespace gametest
