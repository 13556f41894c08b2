// Skeletons for the animation tests.
// SkeletonFixture: a scene (SceneFixture), a tree of joints (named "j0",
// "j1", ... unless names are given) below the main group or below a model
// group of its own, the root's joint list built, and a joint instance that
// uses it (scenetest::keys, support/AnimationKeys.h, gives an animated float
// a keyframed animation).
// AnimationFixture (trace, blend-tree, controller and playback tests): joints
// hip (root) > spine > chest and hip > leg below a model group, two entries
// of the model ("walk", 2 s, and "run", 4 s, repeating) whose keys move every
// joint's position x as x = t (walk) and x = 100 + t (run), a rest pose of
// x = -1, and joint instances playing a controller. poseX() evaluates a trace
// and answers the x and weight of every joint.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "animation/AnimationData.h"
#include "animation/AnimationManager.h"
#include "animation/AnimationTrace.h"
#include "animation/AnimationValue.h"
#include "animation/BlendTree.h"
#include "animation/TraceController.h"
#include "gui-description/Command.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Joint.h"
#include "support/AnimationKeys.h"
#include "support/SceneFixture.h"

namespace animtest {

// Records the messages a group delivers.
class RecordingMessages : public CGroupMessageCallback {
public:
    struct Message {
        std::u16string name;
        int a;
        int b;
    };
    void receiveGroupMessage(CGroup*, const CQelString& name, int a, int b) override
    {
        messages.push_back({std::u16string(name.c_str(), static_cast<size_t>(name.length())), a, b});
    }
    std::vector<int> widgets() const
    {
        std::vector<int> out;
        for (const Message& m : messages)
            out.push_back(m.a);
        return out;
    }
    std::vector<Message> messages;
};

struct SPoseX {
    std::vector<float> x;
    std::vector<float> weight;
};

struct SkeletonFixture : scenetest::SceneFixture {
    // parents[i] is the index of joint i's parent joint (-1: the root; only
    // joint 0 may be the root). The root hangs below a new group of that name
    // below the main group, or below the main group itself without a name.
    explicit SkeletonFixture(std::vector<int> parents = {-1, 0, 1}, std::vector<std::u16string> names = {},
                             const char16_t* modelName = nullptr)
    {
        model = modelName ? group(main, modelName) : static_cast<CGroup*>(main);
        for (size_t i = 0; i < parents.size(); ++i) {
            auto* j = new CJoint(nullptr, &world);
            std::u16string name = i < names.size() ? names[i] : u"j" + std::u16string(1, char16_t(u'0' + i));
            j->setName(CQelString(name.c_str()));
            j->setGroup(parents[i] < 0 ? model : joints[static_cast<size_t>(parents[i])]);
            joints.push_back(j);
        }
        root()->setSkeletonRootSlot(model);
        root()->buildJointList();
        instance = new CJointInstance(nullptr, &world);
        instance->setGroup(main);
        instance->setSkeleton(root());
    }

    CJoint* root() const { return joints.front(); }

    // The group the skeleton hangs below (the main group or the model group).
    CGroup* model = nullptr;
    std::vector<CJoint*> joints;
    // A joint instance without a controller on the skeleton.
    CJointInstance* instance = nullptr;
};

struct AnimationFixture : testing::Test, SkeletonFixture {
    enum { kHip, kSpine, kChest, kLeg };

    AnimationFixture() : SkeletonFixture({-1, 0, 1, 0}, {u"hip", u"spine", u"chest", u"leg"}, u"model")
    {
        walk = new CAnimationManager(model, &world, 0);
        walk->setName(u"walk");
        walk->setLength(2.0);
        run = new CAnimationManager(model, &world, 1);
        run->setName(u"run");
        run->setLength(4.0);
        run->setAnimationFlags(CAnimationManager::kFlagRepeat);
        for (CJoint* j : joints) {
            CAnimationValueClass_float& x = j->getCoordinateSystem()->positionTriple()->x;
            x.setBaseValue(-1.0f);
            scenetest::keys(x, 10.0, {{0.0, 0.0f}, {10.0, 10.0f}});
            scenetest::keys(x, 10.0, {{0.0, 100.0f}, {10.0, 110.0f}});
        }
        messages = new RecordingMessages();
    }

    // A joint instance on the skeleton playing the controller (null: none).
    CJointInstance* makeInstance(CTraceController* controller)
    {
        auto* instance = new CJointInstance(nullptr, &world, controller);
        instance->setGroup(main);
        instance->setSkeleton(joints[0]);
        instance->setMessageCallback(messages.get());
        return instance;
    }

    // A registered controller with the given layer modes and animations.
    static qel_refptr<CTraceController> makeController(std::vector<int> layerModes,
                                                       std::vector<CBaseAnimation*> animations, int variables = 2)
    {
        qel_refptr<CTraceController> c = new CTraceController();
        for (int mode : layerModes) {
            auto* layer = new CTrace();
            layer->setMode(mode);
            c->addLayer(layer);
        }
        for (CBaseAnimation* a : animations)
            c->addAnimation(a);
        c->setVariableCount(variables);
        c->registerIn(nullptr);
        return c;
    }

    // A global animation of an entry of the model.
    static CGlobalAnimation* global(CAnimationManager* entry, int loopMode = amOnce, const char16_t* name = u"g")
    {
        auto* g = new CGlobalAnimation();
        g->setEntry(entry);
        g->setLoopMode(loopMode);
        g->setName(name);
        return g;
    }

    // Evaluates the trace (the instance's root when null): exactly one pose
    // must be pushed; answers its x and weights and pops it.
    static SPoseX poseX(CJointInstance* instance, CAnimationTrace* trace = nullptr)
    {
        const int depth = instance->getPoseDepth();
        (trace ? trace : instance->getRootTrace())->evaluate();
        SPoseX out;
        EXPECT_EQ(instance->getPoseDepth(), depth + 1);
        if (instance->getPoseDepth() != depth + 1)
            return out;
        CAnimationValue* top = instance->topPose();
        for (int i = 0; i < top->getJointCount(); ++i) {
            out.x.push_back(top->value(i).v[0]);
            out.weight.push_back(top->getWeight(i));
        }
        instance->popPose();
        return out;
    }

    CAnimationManager* walk = nullptr;
    CAnimationManager* run = nullptr;
    qel_refptr<RecordingMessages> messages;
};

} // namespace animtest
