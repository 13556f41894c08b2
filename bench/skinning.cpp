// Skinning: skinVertex for 100,000 vertices with 3 influences on a 60-joint
// skeleton, against a flat loop over the same skinning matrices and
// influences; before timing, both sides must pose every vertex alike.
// Reported: ours_ns, ref_ns and ratio = ref / ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"
#include "scenegraph/World.h"

namespace {

constexpr int kJoints = 60;
constexpr int kVertices = 100000;

// Setup builds the skeleton, vertices and influences once. The pose then stays fixed, so the
// matrices copied for the flat loop stay valid through the comparison and the timing.
void BM_SkinVertex(benchmark::State& state)
{
    QuietLog quiet;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(engine.get(), nullptr);
    auto* main = new CMainGroup(nullptr, &world);
    std::vector<CJoint*> joints;
    // A fixed seed makes repeated runs of one build use the same skeleton, vertices and
    // influences.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < kJoints; ++i) {
        auto* j = new CJoint(nullptr, &world);
        // The joints form a binary tree: joints 1 and 2 hang under 0, joint 59 under 29. A
        // parent's index is below its child's, so the parent is already in the vector.
        j->setGroup(i == 0 ? static_cast<CGroup*>(main) : joints[static_cast<size_t>((i - 1) / 2)]);
        CMatrix m;
        m.SetEulerRotation(u(rng) * 90.0f, u(rng) * 90.0f, u(rng) * 90.0f);
        m.setPosition(CVector3(u(rng), u(rng), u(rng)));
        j->setGlobalMatrix(m);
        joints.push_back(j);
    }
    joints[0]->setSkeletonRootSlot(main);
    joints[0]->buildJointList();
    qel_refptr<CAnimationController> skin = new CAnimationController();
    skin->setTarget(joints[0]);
    CSkinVertices list;
    list.influencesPerVertex = 3;
    // Both bounds are inclusive, giving bones 0 to 59. A vertex may draw the same bone twice; the
    // flat loop then simply adds both weights.
    std::uniform_int_distribution<int> joint(0, kJoints - 1);
    for (int v = 0; v < kVertices; ++v) {
        list.vertices.push_back({0, 0, CVector3(u(rng), u(rng), u(rng)), CVector3(0, 0, 1)});
        // The weights are 0.2, 0.5 and 0.8, which sum to 1.5 and not 1, so the result depends on
        // dividing by the total.
        for (int k = 0; k < 3; ++k)
            list.influences.push_back({0.2f + 0.3f * static_cast<float>(k), joint(rng)});
    }
    // Bones are numbered in the skeleton's joint list (depth first), not in
    // the order the joints were made.
    std::vector<CMatrix> matrices;
    for (int k = 0; k < joints[0]->getJointCount(); ++k)
        matrices.push_back(joints[0]->getJoint(k)->getSkinningMatrix());
    std::vector<CVector3> outPositions(kVertices), outNormals(kVertices);
    std::vector<CVector3> refPositions(kVertices), refNormals(kVertices);
    auto ours = [&] {
        for (int v = 0; v < kVertices; ++v)
            skin->skinVertex(list, v, outPositions[static_cast<size_t>(v)], outNormals[static_cast<size_t>(v)]);
    };
    auto reference = [&] {
        for (int v = 0; v < kVertices; ++v) {
            const SSkinVertex& vertex = list.vertices[static_cast<size_t>(v)];
            CVector3 p(0, 0, 0), n(0, 0, 0);
            float total = 0.0f;
            for (int k = 0; k < 3; ++k) {
                // Influences lie in one array, three per vertex in vertex order: vertex 2 owns
                // entries 6 to 8.
                const SInflInfo& infl = list.influences[static_cast<size_t>(v * 3 + k)];
                const CMatrix& m = matrices[static_cast<size_t>(infl.bone)];
                total += infl.weight;
                p = p + m.TransformP(vertex.position) * infl.weight;
                n = n + m.TransformNormal(vertex.normal) * infl.weight;
            }
            refPositions[static_cast<size_t>(v)] = p * (1.0f / total);
            // The normal is divided by the weight total, not brought back to unit length, so
            // blending differing rotations can leave it shorter than 1.
            refNormals[static_cast<size_t>(v)] = n * (1.0f / total);
        }
    };
    // Both sides pose every vertex alike.
    ours();
    reference();
    // The tolerance is absolute near zero and relative for large values: 1e-4 at b = 0, 1e-3 at b
    // = 9. A NaN on either side fails the comparison.
    auto close = [](float a, float b) { return std::fabs(a - b) <= 1e-4f * (1 + std::fabs(b)); };
    auto near = [&](const CVector3& a, const CVector3& b) {
        return close(a.x, b.x) && close(a.y, b.y) && close(a.z, b.z);
    };
    for (size_t v = 0; v < size_t(kVertices); ++v)
        if (!near(outPositions[v], refPositions[v]) || !near(outNormals[v], refNormals[v])) {
            state.SkipWithError(("skinVertex and the flat loop differ at vertex " + std::to_string(v)).c_str());
            // The group is held by a raw pointer, so this early exit must delete it too, while the
            // world it was made with still exists.
            delete main;
            return;
        }
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time(ours);
        timer.ref += PairTimer::time(reference);
        benchmark::DoNotOptimize(outPositions.data());
        benchmark::DoNotOptimize(refPositions.data());
    }
    timer.report(state, kVertices);
    delete main;
}
BENCHMARK(BM_SkinVertex);

} // namespace
