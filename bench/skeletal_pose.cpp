// Pose evaluation of joint instances: 100 instances of a 60-joint skeleton,
// each with two layers (a 1D blend tree of two global animations blended
// over the rest pose, and a global animation added on top), advanced and
// evaluated per iteration. Reference: a flat loop that does the same
// arithmetic on the same 13-float arrays (the two child poses weighted, the
// blend over the rest pose, the additive layer) with poses sampled once.
// The reference samples its poses once, ours every iteration: a cost unit,
// not a competitor, hence "CostUnit" in the name.
#include <array>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "animation/AnimationData.h"
#include "animation/AnimationManager.h"
#include "animation/AnimationTrace.h"
#include "animation/AnimationValue.h"
#include "animation/BlendTree.h"
#include "animation/TraceController.h"
#include "engine/Engine3D.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Joint.h"
#include "scenegraph/World.h"
#include "support/AnimationKeys.h"

namespace {

constexpr int kInstances = 100;
constexpr int kJoints = 60;

struct Scene {
    Scene() : engine(new C3DEngine(nullptr)), world(engine.get(), nullptr)
    {
        main = new CMainGroup(nullptr, &world);
        model = new CGroup(nullptr, &world);
        model->setGroup(main);
        CGroup* parent = model;
        for (int i = 0; i < kJoints; ++i) {
            auto* j = new CJoint(nullptr, &world);
            j->setName(CQelString(u"j") + static_cast<char16_t>(u'A' + i));
            j->setGroup(parent);
            CCSystem* cs = j->getCoordinateSystem();
            for (int e = 0; e < 3; ++e) {
                scenetest::keys(cs->positionTriple()->x, 4.0, {{0.0, e * 1.0f}, {4.0, e * 2.0f + 1.0f}});
                scenetest::keys(cs->rotationTriple()->y, 4.0, {{0.0, 0.0f}, {4.0, 90.0f * (e + 1)}});
            }
            joints.push_back(j);
            parent = j;
        }
        joints[0]->setSkeletonRootSlot(model);
        joints[0]->buildJointList();
        for (int e = 0; e < 3; ++e) {
            auto* entry = new CAnimationManager(model, &world, e);
            entry->setName(CQelString(u"e") + static_cast<char16_t>(u'0' + e));
            entry->setLength(4.0);
            entries.push_back(entry);
        }
        controller = new CTraceController();
        for (int mode : {0, 1}) {
            auto* layer = new CTrace();
            layer->setMode(mode);
            controller->addLayer(layer);
        }
        auto* tree = new CBlendTree();
        tree->setName(u"tree");
        for (int c = 0; c < 2; ++c) {
            auto* child = new CBlendTreeChild();
            child->setAnimation(global(entries[static_cast<size_t>(c)], u"child"));
            child->setPosition(static_cast<float>(c), 0.0f);
            tree->addChild(child);
        }
        controller->addAnimation(tree);
        controller->addAnimation(global(entries[2], u"add"));
        controller->setVariableCount(1);
        {
            QuietLog quiet;
            controller->registerIn(nullptr);
        }
        for (int i = 0; i < kInstances; ++i) {
            auto* in = new CJointInstance(nullptr, &world, controller.get());
            in->setGroup(main);
            in->setSkeleton(joints[0]);
            in->setVariable(0, 0.25f + 0.005f * i);
            in->playAnimation(0, 0, 0.0f);
            in->playAnimation(1, 1, 0.0f);
            instances.push_back(in);
        }
    }
    ~Scene() { delete main; }

    static CGlobalAnimation* global(CAnimationManager* entry, const char16_t* name)
    {
        auto* g = new CGlobalAnimation();
        g->setEntry(entry);
        g->setLoopMode(amLoop);
        g->setName(name);
        return g;
    }

    qel_refptr<C3DEngine> engine;
    CWorld world;
    CMainGroup* main = nullptr;
    CGroup* model = nullptr;
    std::vector<CJoint*> joints;
    std::vector<CAnimationManager*> entries;
    qel_refptr<CTraceController> controller;
    std::vector<CJointInstance*> instances;
};

using Pose = std::vector<std::array<float, 13>>;

void BM_PoseEvaluation_CostUnitPresampled(benchmark::State& state)
{
    Scene scene;
    // The reference's inputs: rest pose and the three sampled poses per instance.
    std::vector<Pose> rest(kInstances, Pose(kJoints)), a(kInstances, Pose(kJoints)), b(kInstances, Pose(kJoints)),
        c(kInstances, Pose(kJoints)), out(kInstances, Pose(kJoints));
    std::vector<float> weights(kInstances);
    for (int i = 0; i < kInstances; ++i) {
        weights[static_cast<size_t>(i)] = 0.25f + 0.005f * i;
        for (int j = 0; j < kJoints; ++j)
            for (int k = 0; k < 13; ++k) {
                rest[i][j][k] = k >= 10 ? 1.0f : 0.0f;
                a[i][j][k] = 0.1f * k;
                b[i][j][k] = 0.2f * k;
                c[i][j][k] = 0.3f * k;
            }
    }
    PairTimer timer;
    // Both sides make one pose of every joint of every instance: ours counts
    // the joints of the poses it evaluated.
    long oursJoints = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            scene.world.advanceWorldTime(1.0 / 60.0);
            for (CJointInstance* in : scene.instances) {
                in->advanceAnimation();
                in->getRootTrace()->evaluate();
                CAnimationValue* pose = in->topPose();
                oursJoints += pose ? pose->getJointCount() : 0;
                benchmark::DoNotOptimize(pose ? pose->value(kJoints - 1).v[0] : 0.0f);
                in->popPose();
            }
        });
        timer.ref += PairTimer::time([&] {
            for (int i = 0; i < kInstances; ++i) {
                const float w = weights[static_cast<size_t>(i)];
                for (int j = 0; j < kJoints; ++j) {
                    std::array<float, 13>& o = out[i][j];
                    for (int k = 0; k < 13; ++k) {
                        const float tree = (1.0f - w) * a[i][j][k] + w * b[i][j][k];
                        const float blended = tree; // layer weight 1 over the rest pose
                        const float add = k >= 10 ? c[i][j][k] - 1.0f : c[i][j][k];
                        o[k] = blended + add + 0.0f * rest[i][j][k];
                    }
                }
                benchmark::DoNotOptimize(out[i][kJoints - 1][0]);
            }
        });
    }
    if (oursJoints != long(kInstances) * kJoints * long(state.iterations())) {
        state.SkipWithError("the instances did not evaluate a pose of every joint");
        return;
    }
    timer.report(state, kInstances * kJoints);
}
BENCHMARK(BM_PoseEvaluation_CostUnitPresampled)->Unit(benchmark::kMicrosecond);

} // namespace
