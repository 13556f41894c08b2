// Skinning update of joint instances: 100 instances of one 60-joint skeleton,
// each with one skinned part, run updateSkinningNoHangIns per iteration (the
// rest pose of the layers applied to the joints, the joint matrices down the
// tree, the part's joint block of translations and rotation quaternions).
// Reference: a plain loop of the same matrix work over flat arrays (per
// joint the local matrix from position, Euler angles and scale, parent x
// local, x inverse bind, translation and quaternion into a block).
// Before timing, both sides must write the same bone blocks.
// Reported: ours_ns, ref_ns and ratio = ref / ours.
//
// BM_PaintTimeRebuild: 100 joint instances on two 60-joint skeletons (50
// each), each with two skinned parts and a keyed entry playing, painted as a
// deferred frame paints them: four passes, each painting every slot
// instance, each painting telling the instance's mesh callback (the
// paint-time rebuild). Ours: the world clock advanced, then the frame's 800
// paintings inside a paint frame. Reference: one skinning update per
// instance, the least such a frame needs. Also reported: the rebuilds run a
// frame (rebuilds_per_frame) and the same paintings outside a paint frame,
// where each one poses its instance (every_painting_ns).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "animation/AnimationManager.h"
#include "animation/AnimationTrace.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "scene/PaintFrame.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"
#include "scenegraph/World.h"
#include "shader/BoneBlock.h"
#include "support/AnimationKeys.h"

namespace {

constexpr int kJoints = 60;
constexpr int kInstances = 100;

struct SRestJoint {
    int parent;
    CVector3 position, rotation, scale;
    CMatrix inverseBind;
};

// A world on a software engine with its main group, the log silenced.
struct SkinWorld {
    ~SkinWorld() { delete main; }
    QuietLog quiet;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world{engine.get(), nullptr};
    CMainGroup* main = new CMainGroup(nullptr, &world);
};

void BM_SkinningUpdate(benchmark::State& state)
{
    SkinWorld made;
    CWorld& world = made.world;
    CMainGroup* main = made.main;
    auto* model = new CGroup(nullptr, &world);
    model->setGroup(main);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<CJoint*> joints;
    std::vector<SRestJoint> rest;
    for (int i = 0; i < kJoints; ++i) {
        auto* j = new CJoint(nullptr, &world);
        const int parent = i == 0 ? -1 : (i - 1) / 2;
        j->setGroup(parent < 0 ? model : joints[static_cast<size_t>(parent)]);
        SRestJoint r{parent, CVector3(u(rng), u(rng), u(rng)),
                     CVector3(u(rng) * 90.0f, u(rng) * 90.0f, u(rng) * 90.0f), CVector3(1, 1, 1), CMatrix()};
        r.inverseBind.setPosition(CVector3(u(rng), u(rng), u(rng)));
        CCSystem* s = j->getCoordinateSystem();
        for (auto [t, v] : {std::pair{s->positionTriple(), r.position}, std::pair{s->rotationTriple(), r.rotation},
                            std::pair{s->scaleTriple(), r.scale}}) {
            t->x.setBaseValue(v.x);
            t->y.setBaseValue(v.y);
            t->z.setBaseValue(v.z);
        }
        j->setInverseBindMatrix(r.inverseBind);
        joints.push_back(j);
        rest.push_back(r);
    }
    joints[0]->setSkeletonRootSlot(model);
    joints[0]->buildJointList();
    auto* body = new CGroup(nullptr, &world);
    body->setGroup(main);
    body->getAnimationController()->setTarget(joints[0]);
    std::vector<CJointInstance*> instances;
    for (int i = 0; i < kInstances; ++i) {
        auto* instance = new CJointInstance(nullptr, &world);
        instance->setGroup(main);
        instance->setSkeleton(joints[0]);
        instance->setHangInSlot(0, body);
        instance->updateSkinningNoHangIns(); // the pose pool and the block exist from here on
        instances.push_back(instance);
    }

    std::vector<CMatrix> global(kJoints);
    std::vector<SBoneBlock> blocks(kInstances);
    auto ours = [&] {
        for (CJointInstance* instance : instances)
            instance->updateSkinningNoHangIns();
    };
    auto reference = [&] {
        for (int k = 0; k < kInstances; ++k) {
            SBoneBlock& block = blocks[static_cast<size_t>(k)];
            block.boneCount = kJoints;
            for (int j = 0; j < kJoints; ++j) {
                const SRestJoint& r = rest[static_cast<size_t>(j)];
                CMatrix local;
                local.Translation(r.position);
                local.EulerRotation(r.rotation);
                local.Scal(r.scale);
                global[static_cast<size_t>(j)] =
                    r.parent < 0 ? local : CMatrix(global[static_cast<size_t>(r.parent)], local);
                const CMatrix skin(global[static_cast<size_t>(j)], r.inverseBind);
                block.positions[j] = skin.getPosition();
                block.rotations[j] = skin.GetRotationAsQuaternion();
            }
        }
    };
    // Both sides write the same bone blocks (a quaternion and its negation
    // are the same rotation).
    ours();
    reference();
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-4f * (1 + std::fabs(b)); };
    for (int k = 0; k < kInstances; ++k) {
        const SBoneBlock* block = instances[size_t(k)]->getBoneBlock(0);
        const SBoneBlock& ref = blocks[size_t(k)];
        bool same = block && block->boneCount == ref.boneCount;
        for (int j = 0; same && j < kJoints; ++j) {
            // The block is in the skeleton's joint order (depth first), the
            // flat loop in the order the joints were made.
            const int b = joints[size_t(j)]->getJointIndex();
            const CVector3 &p = block->positions[b], &rp = ref.positions[j];
            const CVector4 &q = block->rotations[b], &rq = ref.rotations[j];
            const float sign = q.x * rq.x + q.y * rq.y + q.z * rq.z + q.w * rq.w < 0 ? -1.0f : 1.0f;
            same = near(p.x, rp.x) && near(p.y, rp.y) && near(p.z, rp.z) && near(sign * q.x, rq.x) &&
                   near(sign * q.y, rq.y) && near(sign * q.z, rq.z) && near(sign * q.w, rq.w);
        }
        if (!same) {
            state.SkipWithError(("the joint instance and the flat loop differ for instance " + std::to_string(k)).c_str());
            return;
        }
    }
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time(ours);
        timer.ref += PairTimer::time(reference);
        benchmark::DoNotOptimize(blocks.data());
    }
    timer.report(state, kInstances);
}
BENCHMARK(BM_SkinningUpdate);

constexpr int kPasses = 4;
constexpr int kSlots = 2;

void BM_PaintTimeRebuild(benchmark::State& state)
{
    SkinWorld made;
    CWorld& world = made.world;
    CMainGroup* main = made.main;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<CJointInstance*> instances;
    for (int s = 0; s < 2; ++s) {
        auto* model = new CGroup(nullptr, &world);
        model->setGroup(main);
        std::vector<CJoint*> joints;
        int animation = -1;
        for (int i = 0; i < kJoints; ++i) {
            auto* j = new CJoint(nullptr, &world);
            j->setGroup(i == 0 ? model : joints[static_cast<size_t>((i - 1) / 2)]);
            CCSystem* c = j->getCoordinateSystem();
            c->rotationTriple()->y.setBaseValue(u(rng) * 90.0f);
            const float from = u(rng), to = u(rng);
            animation = scenetest::keys(c->positionTriple()->x, 4.0, {{0.0, from}, {4.0, to}});
            joints.push_back(j);
        }
        joints[0]->setSkeletonRootSlot(model);
        joints[0]->buildJointList();
        auto* entry = new CAnimationManager(model, &world, animation);
        entry->setLength(4.0);
        entry->setAnimationFlags(CAnimationManager::kFlagRepeat);
        std::vector<CGroup*> parts;
        for (int p = 0; p < kSlots; ++p) {
            auto* part = new CGroup(nullptr, &world);
            part->setGroup(main);
            part->getAnimationController()->setTarget(joints[0]);
            parts.push_back(part);
        }
        for (int i = 0; i < kInstances / 2; ++i) {
            auto* instance = new CJointInstance(nullptr, &world);
            instance->setGroup(main);
            instance->setSkeleton(joints[0]);
            for (int p = 0; p < kSlots; ++p)
                instance->setHangInSlot(p, parts[static_cast<size_t>(p)]);
            instance->syncAnimationTime();
            auto* trace = new CSimpleAnimation(instance, nullptr, 0, entry, nullptr, 1.0f);
            instance->getRootTrace()->setChild(0, trace);
            trace->setTime(0.03 * i);
            instance->updateSkinningNoHangIns();
            if (instance->isQueued())
                instance->unlinkFromQueue();
            instances.push_back(instance);
        }
    }
    // The scene orders slot instances by their meshes: a pass paints every
    // instance's first part, then every instance's second.
    const auto paintings = [&] {
        for (int pass = 0; pass < kPasses; ++pass)
            for (int p = 0; p < kSlots; ++p)
                for (CJointInstance* instance : instances)
                    instance->getMeshCallback()->onInstancePaint(0, 1);
    };
    const auto rebuilds = [&] {
        int n = 0;
        for (CJointInstance* instance : instances)
            n += instance->getSkinRebuildCount();
        return n;
    };
    PairTimer timer;
    double every = 0;
    const int before = rebuilds();
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            world.advanceWorldTime(1.0 / 60.0);
            const scenemanager::CPaintFrame frame;
            paintings();
        });
        timer.ref += PairTimer::time([&] {
            for (CJointInstance* instance : instances)
                instance->updateSkinningNoHangIns();
        });
        every += PairTimer::time([&] {
            world.advanceWorldTime(1.0 / 60.0);
            paintings();
        });
    }
    const double n = static_cast<double>(state.iterations());
    // Outside the paint frame every painting rebuilds.
    state.counters["rebuilds_per_frame"] = (rebuilds() - before - n * kPasses * kSlots * kInstances) / n;
    state.counters["every_painting_ns"] = every / n;
    timer.report(state, kInstances * kPasses * kSlots);
}
BENCHMARK(BM_PaintTimeRebuild)->Unit(benchmark::kMicrosecond);

} // namespace
