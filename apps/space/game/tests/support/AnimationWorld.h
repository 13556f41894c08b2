// A world for the animation modules: a game class "Monster" on the game
// fixture's server whose module "animation" is a MainAnimationStateModul.
// Traces, states and data modules are added in code; the recording net
// system records every trace controller description and has the engine
// side's controllers built from it by the description fakes (without
// skeleton files, so no clip is found). Entities are spawned into the world
// with a world object and ticked through the server.
#pragma once

#include <string>

#include "animation/AnimationModuls.h"
#include "animation/AnimationStates.h"
#include "animation/AnimationTrace.h"
#include "animation/MainAnimationStateModul.h"
#include "description/AnimationDescription.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "scene/DescriptionFakes.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

namespace gametest {

// The engine side's factory outlives the server and the classes.
struct TraceFactoryHolder {
    scenetest::FakeMeshManager meshes{nullptr};
    scenetest::FakeEntityManager factory{&meshes};
};

struct AnimationWorld : TraceFactoryHolder, GameFixture {
    AnimationWorld()
    {
        net->traceFactory = &factory;
        monsters = makeGameClass(u"Monster");
        main = add<QelGame::MainAnimationStateModul>(nullptr, "animation");
    }

    // A new module of class T named so, under the parent (the class itself
    // for none).
    template <class T>
    T* add(QelGame::EntityModulContainer* parent, const char* name)
    {
        auto* modul = new T(monsters);
        modul->setName(fromUtf8(name));
        if (parent)
            parent->registerModul(modul);
        else
            monsters->registerModul(modul);
        return modul;
    }
    QelGame::AnimationTraceModul* addTrace(const char* name) { return add<QelGame::AnimationTraceModul>(main, name); }
    // An animation state of the trace playing the animation.
    QelGame::AnimationState* addState(QelGame::AnimationTraceModul* trace, const char* name,
                                      QelGame::AnimationModul* animation)
    {
        auto* state = add<QelGame::AnimationState>(trace, name);
        state->setAnimation(animation);
        return state;
    }
    // An animation module of the class, playing the clip of that name.
    QelGame::AnimationModul* addAnimation(const char* name)
    {
        auto* animation = add<QelGame::AnimationModul>(nullptr, name);
        animation->setSourceSkelet(u"monster.qel3d");
        animation->setSourceTrace(fromUtf8(name));
        return animation;
    }

    // Registers the class's modules (as compiling the class does).
    void registerClass() { monsters->compile(); }
    // The description of the last registration.
    CTraceControllerDesc* description() const
    {
        return net->traceDescriptions.empty() ? nullptr : net->traceDescriptions.back().get();
    }
    // The animation at the position of the last description's list, as the
    // blend space or plain animation it is.
    template <class T = CAnimationDesc>
    T* animationAt(int index) const
    {
        return dynamic_cast<T*>(description()->getAnimations(index));
    }

    // Registers the class and spawns a monster into the world, thinking.
    QelGame::EntityInstance* spawnMonster()
    {
        registerClass();
        QelGame::EntityInstance* monster = spawnInstance(monsters);
        monster->addThink("AnimationWorld");
        return monster;
    }
    entitytest::RecordingNetEntity* worldOf(QelGame::EntityInstance* monster)
    {
        return dynamic_cast<entitytest::RecordingNetEntity*>(monster->getEntity());
    }

    QelGame::GameEntity* monsters = nullptr;
    QelGame::MainAnimationStateModul* main = nullptr;
};

} // namespace gametest
