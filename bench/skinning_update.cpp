// Skinning update of joint instances: 100 instances of one 60-joint skeleton,
// each with one skinned part, run updateSkinningNoHangIns per iteration (the
// rest pose of the layers applied to the joints, the joint matrices down the
// tree, the part's joint block of translations and rotation quaternions).
// Reference: a plain loop of the same matrix work over flat arrays (per
// joint the local matrix from position, Euler angles and scale, parent x
// local, x inverse bind, translation and quaternion into a block).
// Reported: ours_ns, ref_ns and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <random>
#include <vector>

#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"
#include "scenegraph/World.h"
#include "shader/BoneBlock.h"

namespace {

constexpr int kJoints = 60;
constexpr int kInstances = 100;

struct SRestJoint {
    int parent;
    CVector3 position, rotation, scale;
    CMatrix inverseBind;
};

void BM_SkinningUpdate(benchmark::State& state)
{
    QuietLog quiet;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(engine.get(), nullptr);
    auto* main = new CMainGroup(nullptr, &world);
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
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (CJointInstance* instance : instances)
                instance->updateSkinningNoHangIns();
        });
        timer.ref += PairTimer::time([&] {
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
        });
        benchmark::DoNotOptimize(blocks.data());
    }
    timer.report(state, kInstances);
    delete main;
}
BENCHMARK(BM_SkinningUpdate);

} // namespace
