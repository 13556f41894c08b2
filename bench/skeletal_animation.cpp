// Skeletal animation. Pose evaluation: 100 joint instances of a 60-joint
// skeleton, each with two layers (a 1D blend tree of two keyframed global
// animations, blended, and a keyframed global animation added on top),
// advanced and evaluated through the pose stack; the reference is a flat loop
// that blends and adds the same 13-float arrays (without sampling keys).
// Skinning: skinVertex for 100,000 vertices with 3 influences on 60 joints
// against a flat loop over the same matrices and influences. Reported:
// ours_ns, ref_ns and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <memory>
#include <random>
#include <vector>

#include "animation/AnimationData.h"
#include "animation/AnimationManager.h"
#include "animation/AnimationTrace.h"
#include "animation/AnimationValue.h"
#include "animation/BlendTree.h"
#include "animation/TraceController.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"
#include "scenegraph/World.h"

namespace {

constexpr int kJoints = 60;
constexpr int kInstances = 100;

// Adds one more animation to the value on each call, so the order of calls decides which animation
// number the keys belong to.
void keys(CAnimationValueClass_float& value, float offset)
{
    CAnimation* a = value.createAnimation(10.0, 0, 0, 0, 0, false);
    auto* points = static_cast<CAnimationDataPoints*>(a->getData());
    // Leaves the value with exactly the eleven keys added below.
    points->clearPoints();
    for (int k = 0; k <= 10; ++k) {
        qel_refptr<CLinearInterpolationPoint_float> p = new CLinearInterpolationPoint_float();
        p->Time = k;
        // Values repeat 0, 1, 2 above the offset: key 4 with offset 2 holds 3. The keys end at
        // time 10, which matches the length given to the animation entries.
        p->Value = offset + static_cast<float>(k % 3);
        points->addPoint(p.get());
    }
}

// Builds the whole scene once, outside the timing: a joint tree with keyed values, three animation
// entries, a controller with two layers, and the instances that play it. frame() then does the
// measured work.
struct Skeleton {
    Skeleton() : engine(new C3DEngine(nullptr)), world(engine.get(), nullptr)
    {
        main = new CMainGroup(nullptr, &world);
        model = new CGroup(nullptr, &world);
        model->setGroup(main);
        for (int i = 0; i < kJoints; ++i) {
            auto* j = new CJoint(nullptr, &world);
            // Joints form a binary tree in which the parent of i is (i - 1) / 2, so the parent is
            // already in the list when its child is made. Joint 59 hangs below 29, 14, 6, 2 and 0.
            j->setGroup(i == 0 ? model : joints[static_cast<size_t>((i - 1) / 2)]);
            joints.push_back(j);
            CCSystem* s = j->getCoordinateSystem();
            for (C3DTriple* t : {s->positionTriple(), s->rotationTriple()}) {
                keys(t->x, 0.0f);  // animation 0
                keys(t->x, 1.0f);  // animation 1
                keys(t->x, 2.0f);  // animation 2
            }
        }
        joints[0]->setSkeletonRootSlot(model);
        // Runs after the loop, when all joints have their parents.
        joints[0]->buildJointList();
        const char16_t* names[] = {u"walk", u"run", u"wave"};
        for (int i = 0; i < 3; ++i) {
            // The index i ties the entry to the animation number made by the keys calls above:
            // walk is 0, run is 1 and wave is 2.
            auto* entry = new CAnimationManager(model, &world, i);
            entry->setName(names[i]);
            entry->setLength(10.0);
            entry->setAnimationFlags(CAnimationManager::kFlagRepeat);
            entries.push_back(entry);
        }
        controller = new CTraceController();
        for (int mode : {0, 1}) {
            auto* layer = new CTrace();
            layer->setMode(mode);
            controller->addLayer(layer);
        }
        auto* tree = new CBlendTree();
        tree->setMode(btr1D);
        for (int i = 0; i < 2; ++i) {
            auto* child = new CBlendTreeChild();
            child->setAnimation(global(entries[static_cast<size_t>(i)]));
            // The children sit at 0 and 1, so a variable t between them weights walk by 1 - t and
            // run by t.
            child->setPosition(static_cast<float>(i), 0.0f);
            tree->addChild(child);
        }
        tree->setName(u"move");
        // The tree is added first and wave second; the playAnimation calls below rely on this
        // order.
        controller->addAnimation(tree);
        controller->addAnimation(global(entries[2]));
        controller->setVariableCount(1);
        controller->registerIn(nullptr);
        for (int i = 0; i < kInstances; ++i) {
            auto* instance = new CJointInstance(nullptr, &world, controller.get());
            instance->setGroup(main);
            instance->setSkeleton(joints[0]);
            // Runs from 0.3 to 0.696, strictly between the two children, so both contribute in
            // every instance. FlatPoses uses the same formula for its weights.
            instance->setVariable(0, 0.3f + 0.004f * static_cast<float>(i));
            instance->playAnimation(0, 0, 0.0f);
            instance->playAnimation(1, 1, 0.0f);
            instances.push_back(instance);
        }
    }
    // Runs before the members are destroyed, so the world is still alive while the group goes.
    ~Skeleton() { delete main; }

    static CGlobalAnimation* global(CAnimationManager* entry)
    {
        auto* g = new CGlobalAnimation();
        g->setEntry(entry);
        g->setLoopMode(amLoop);
        g->setName(entry->getName());
        return g;
    }

    // One frame: every instance advances and evaluates one pose.
    float frame()
    {
        // Time moves once per frame, ahead of the loop, so all instances advance to the same world
        // time.
        world.advanceWorldTime(1.0 / 60.0);
        float sum = 0.0f;
        for (CJointInstance* instance : instances) {
            instance->advanceAnimation();
            instance->getRootTrace()->evaluate();
            sum += instance->topPose()->value(kJoints - 1).v[0];
            // Takes off the pose that evaluate left on the stack. Without it the stack would grow
            // with every frame.
            instance->popPose();
        }
        return sum;
    }

    // Declared before world, whose constructor needs the engine; in reverse order, the world is
    // also destroyed first.
    qel_refptr<C3DEngine> engine;
    CWorld world;
    CMainGroup* main = nullptr;
    CGroup* model = nullptr;
    std::vector<CJoint*> joints;
    std::vector<CAnimationManager*> entries;
    qel_refptr<CTraceController> controller;
    std::vector<CJointInstance*> instances;
};

// The same arithmetic on plain arrays: per instance and joint the two tree
// children blended by the instance's variable (layer weight 1 replaces the
// rest pose), then the top layer added by the additive blend (scale less 1).
struct FlatPoses {
    FlatPoses()
    {
        // The fixed seed gives the same poses on every run. They are not the skeleton's values, so
        // the two sides compare in time, not in result.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (auto* a : {&walk, &run, &wave})
            for (float& f : *a)
                f = u(rng);
        weights.resize(kInstances);
        for (int i = 0; i < kInstances; ++i)
            weights[static_cast<size_t>(i)] = 0.3f + 0.004f * static_cast<float>(i);
    }
    float frame()
    {
        float sum = 0.0f;
        float out[kJoints * 13];
        for (int i = 0; i < kInstances; ++i) {
            const float t = weights[static_cast<size_t>(i)];
            for (int k = 0; k < kJoints * 13; ++k) {
                const float tree = (1.0f - t) * walk[static_cast<size_t>(k)] + t * run[static_cast<size_t>(k)];
                // Floats 10 to 12 of a joint are its scale, where 1 means no change. An additive
                // scale of 1.2 therefore adds 0.2, and one of 1 adds nothing.
                const float scaleOffset = (k % 13) >= 10 ? 1.0f : 0.0f;
                out[k] = tree + (wave[static_cast<size_t>(k)] - scaleOffset);
            }
            // Reads the first float of the last joint, as Skeleton::frame does.
            sum += out[(kJoints - 1) * 13];
        }
        return sum;
    }
    // run and wave are copies of walk, so walk has to be declared first.
    std::vector<float> walk = std::vector<float>(kJoints * 13), run = walk, wave = walk;
    std::vector<float> weights;
};

void BM_PoseEvaluation(benchmark::State& state)
{
    QuietLog quiet;
    Skeleton skeleton;
    FlatPoses flat;
    PairTimer timer;
    float sink = 0.0f;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { sink += skeleton.frame(); });
        timer.ref += PairTimer::time([&] { sink += flat.frame(); });
    }
    benchmark::DoNotOptimize(sink);
    // One unit of work is one joint of one instance, 6,000 per frame.
    timer.report(state, kInstances * kJoints);
}
BENCHMARK(BM_PoseEvaluation);

void BM_SkinVertex(benchmark::State& state)
{
    QuietLog quiet;
    Skeleton skeleton;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (CJoint* j : skeleton.joints) {
        CMatrix m;
        m.SetEulerRotation(u(rng) * 90.0f, u(rng) * 90.0f, u(rng) * 90.0f);
        m.setPosition(CVector3(u(rng), u(rng), u(rng)));
        // Sets the global matrices directly, without evaluating a pose. This must come before the
        // skinning matrices are read for the reference.
        j->setGlobalMatrix(m);
    }
    qel_refptr<CAnimationController> skin = new CAnimationController();
    skin->setTarget(skeleton.joints[0]);
    constexpr int kVertices = 100000;
    CSkinVertices list;
    list.influencesPerVertex = 3;
    std::uniform_int_distribution<int> joint(0, kJoints - 1);
    for (int v = 0; v < kVertices; ++v) {
        list.vertices.push_back({0, 0, CVector3(u(rng), u(rng), u(rng)), CVector3(0, 0, 1)});
        // Weights are 0.2, 0.5 and 0.8, which sum to 1.5, so the result has to be divided by the
        // total. The influences of vertex v lie at v * 3 to v * 3 + 2, and a joint may occur twice
        // among them.
        for (int k = 0; k < 3; ++k)
            list.influences.push_back({0.2f + 0.3f * static_cast<float>(k), joint(rng)});
    }
    std::vector<CMatrix> matrices;
    // Gathered ahead of the loop, so the reference's time covers the blending but not the fetching
    // of matrices.
    for (CJoint* j : skeleton.joints)
        matrices.push_back(j->getSkinningMatrix());
    std::vector<CVector3> outPositions(kVertices), outNormals(kVertices);
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (int v = 0; v < kVertices; ++v)
                skin->skinVertex(list, v, outPositions[static_cast<size_t>(v)], outNormals[static_cast<size_t>(v)]);
        });
        timer.ref += PairTimer::time([&] {
            for (int v = 0; v < kVertices; ++v) {
                const SSkinVertex& vertex = list.vertices[static_cast<size_t>(v)];
                CVector3 p(0, 0, 0), n(0, 0, 0);
                float total = 0.0f;
                for (int k = 0; k < 3; ++k) {
                    const SInflInfo& infl = list.influences[static_cast<size_t>(v * 3 + k)];
                    const CMatrix& m = matrices[static_cast<size_t>(infl.joint)];
                    total += infl.weight;
                    p = p + m.TransformP(vertex.position) * infl.weight;
                    n = n + m.TransformNormal(vertex.normal) * infl.weight;
                }
                outPositions[static_cast<size_t>(v)] = p * (1.0f / total);
                // Divides by the total weight only; the normal is not brought to unit length.
                outNormals[static_cast<size_t>(v)] = n * (1.0f / total);
            }
        });
        benchmark::DoNotOptimize(outPositions.data());
    }
    timer.report(state, kVertices);
}
BENCHMARK(BM_SkinVertex);

} // namespace
