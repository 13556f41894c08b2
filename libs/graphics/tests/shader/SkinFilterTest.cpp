// The vertex filters of the software-skinned shaders: one bone and weighted,
// against hand-made poses and against the glTF skinning rule on the skinned
// strip of the glTF sample models (posed by libs/testsupport/scripts).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "math/Matrix.h"
#include "math/Rotation.h"
#include "shader/BoneBlock.h"
#include "shader/forward/SkinFilters.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

using namespace forwardskin;

namespace {

struct Out {
    float f[8];
};

std::unique_ptr<SBoneBlock> identityPose(int count = SBoneBlock::kMaxBones)
{
    auto pose = std::make_unique<SBoneBlock>();
    pose->boneCount = count;
    for (int i = 0; i < SBoneBlock::kMaxBones; ++i) {
        pose->positions[i] = CVector3(0, 0, 0);
        pose->rotations[i] = CVector4(0, 0, 0, 1);
    }
    return pose;
}

Out oneBone(const SBoneBlock* pose, const std::vector<float>& in)
{
    EXPECT_EQ(in.size() * 4, static_cast<size_t>(kOneBoneInputSize));
    Out o;
    filterOneBone(pose, in.data(), o.f);
    return o;
}

Out weighted(const SBoneBlock* pose, int n, const std::vector<float>& in)
{
    EXPECT_EQ(in.size() * 4, static_cast<size_t>(kWeightedInputSize));
    Out o;
    filterWeighted(pose, n, in.data(), o.f);
    return o;
}

void expectOut(const Out& o, const std::vector<float>& want, float tolerance = 1e-5f)
{
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(o.f[i], want[i], tolerance) << "component " << i;
}

TEST(SkinFilter, OneBoneTruncatesTheBoneAndMovesByItsPose)
{
    auto pose = identityPose();
    pose->positions[2] = CVector3(1, 2, 3);
    // 2.9 uses bone 2: moved by (1, 2, 3), normal kept.
    expectOut(oneBone(pose.get(), {1, 1, 1, 0, 0, 1, 0.25f, 0.75f, 2.9f}), {2, 3, 4, 0, 0, 1, 0.25f, 0.75f});
    // A quarter turn about z turns position and normal, then translates.
    pose->rotations[2] = quaternionFromAxisAngle(CVector3(0, 0, 1), 1.5707963f);
    const CVector3 turned = rotateVectorByQuaternion(pose->rotations[2], CVector3(1, 0, 0));
    expectOut(oneBone(pose.get(), {1, 0, 0, 1, 0, 0, 0, 0, 2.0f}),
              {turned.x + 1, turned.y + 2, turned.z + 3, turned.x, turned.y, turned.z, 0, 0});
}

// Without a pose, with a bone outside the pose's usable bones or a coordinate
// or weight that is not finite, the vertex passes through unchanged.
TEST(SkinFilter, VerticesTheFiltersCannotPosePassThrough)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto pose = identityPose(4);
    for (int i = 0; i < SBoneBlock::kMaxBones; ++i)
        pose->positions[i] = CVector3(10, 10, 10);
    const std::vector<float> through = {1, 2, 3, 0, 1, 0, 0.5f, 0.25f};
    for (float bone : {4.0f, 59.0f, 60.0f, -1.0f, 1e9f, inf, nan}) {
        expectOut(oneBone(pose.get(), {1, 2, 3, 0, 1, 0, 0.5f, 0.25f, bone}), through);
        expectOut(weighted(pose.get(), 3, {1, 2, 3, 0, 1, 0, 0.5f, 0.25f, 0, 0.2f, bone, 0.2f, 1}), through);
        expectOut(weighted(pose.get(), 3, {1, 2, 3, 0, 1, 0, 0.5f, 0.25f, 0, 0.2f, 1, 0.2f, bone}), through);
    }
    for (float w : {nan, inf, -0.5f, 1.5f})
        expectOut(weighted(pose.get(), 3, {1, 2, 3, 0, 1, 0, 0.5f, 0.25f, 0, w, 1, 0.0f, 1}), through);
    expectOut(weighted(pose.get(), 3, {1, 2, 3, 0, 1, 0, 0.5f, 0.25f, 0, 0.75f, 1, 0.75f, 1}), through);
    expectOut(oneBone(nullptr, {1, 2, 3, 0, 1, 0, 0.5f, 0.25f, 0}), through);
    expectOut(weighted(nullptr, 2, {1, 2, 3, 0, 1, 0, 0.5f, 0.25f, 0, 0.5f, 1, 0, 0}), through);
    // A coordinate just below zero truncates to bone 0.
    expectOut(oneBone(pose.get(), {1, 2, 3, 0, 1, 0, 0.5f, 0.25f, -0.5f}), {11, 12, 13, 0, 1, 0, 0.5f, 0.25f});
    // A negative bone count leaves no usable bone, not even for that one.
    pose->boneCount = -3;
    for (float bone : {0.0f, -0.5f})
        expectOut(oneBone(pose.get(), {1, 2, 3, 0, 1, 0, 0.5f, 0.25f, bone}), through);
}

TEST(SkinFilter, WeightedSumsTheInfluencesOfTheirOwnBones)
{
    auto pose = identityPose();
    pose->positions[0] = CVector3(4, 0, 0);
    pose->positions[1] = CVector3(0, 4, 0);
    pose->positions[2] = CVector3(0, 0, 4);
    pose->rotations[1] = quaternionFromAxisAngle(CVector3(0, 0, 1), 1.5707963f);
    // w1 = w2 = 0.25: influence 0 gets 0.5; bones 0, 1, 2 each count.
    const Out o = weighted(pose.get(), 3, {0, 0, 0, 1, 0, 0, 0.1f, 0.2f, 0.0f, 0.25f, 1.0f, 0.25f, 2.0f});
    EXPECT_NEAR(o.f[0], 2.0f, 1e-5f);
    EXPECT_NEAR(o.f[1], 1.0f, 1e-5f);
    EXPECT_NEAR(o.f[2], 1.0f, 1e-5f);
    EXPECT_NEAR(std::sqrt(o.f[3] * o.f[3] + o.f[4] * o.f[4] + o.f[5] * o.f[5]), 1.0f, 1e-5f);
    EXPECT_GT(o.f[4], 0.1f); // the turned bone's share of the normal
    // Two weights: the third pair is not read.
    const Out two = weighted(pose.get(), 2, {0, 0, 0, 1, 0, 0, 0, 0, 0.0f, 0.5f, 2.0f, 0.9f, 77.0f});
    EXPECT_NEAR(two.f[0], 2.0f, 1e-5f);
    EXPECT_NEAR(two.f[2], 2.0f, 1e-5f);
    // A normal sum shorter than 0.00001 stays as it is.
    pose->rotations[3] = quaternionFromAxisAngle(CVector3(0, 0, 1), 3.14159265f);
    const Out cancel = weighted(pose.get(), 2, {0, 0, 0, 1, 0, 0, 0, 0, 0.0f, 0.5f, 3.0f, 0, 0});
    EXPECT_NEAR(std::fabs(cancel.f[3]) + std::fabs(cancel.f[4]) + std::fabs(cancel.f[5]), 0.0f, 1e-5f);
}

TEST(SkinFilter, WeightedOnOneBoneEqualsOneBone)
{
    auto pose = identityPose();
    pose->positions[5] = CVector3(0.5f, -2, 7);
    pose->rotations[5] = quaternionFromAxisAngle(CVector3(0.267261f, 0.534522f, 0.801784f), 0.7f);
    const Out a = oneBone(pose.get(), {1, -2, 0.5f, 0, 0, 1, 0.3f, 0.6f, 5.4f});
    for (int n : {2, 3}) {
        const Out b = weighted(pose.get(), n, {1, -2, 0.5f, 0, 0, 1, 0.3f, 0.6f, 5.4f, 0.3f, 5.0f, 0.2f, 5.9f});
        expectOut(b, std::vector<float>(a.f, a.f + 8), 1e-5f);
    }
}

// The skinned strip of simple_skin.gltf posed at every keyframe time by the
// converter script: the filter, fed the joints' skin matrices as bones, gives
// the positions of the glTF skinning rule.
TEST(SkinFilter, GltfStripPosedAtEveryKeyframeFollowsTheGltfRule)
{
    const std::string model = "/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf";
    ASSERT_TRUE(std::ifstream(model).good()) << "assimp-testmodels is not installed";
    testsupport::TempFolder tmp;
    const std::string output = tmp.path() + "/skin.txt";
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(ORB_SOURCE_ROOT) + "/libs/testsupport/scripts/gltf_skin.py",
                                    model, output}),
              0);
    std::ifstream in(output);
    std::string word;
    int vertices = 0, joints = 0, times = 0;
    in >> word >> vertices;
    ASSERT_EQ(word, "vertices");
    std::vector<std::vector<float>> input;
    for (int v = 0; v < vertices; ++v) {
        float p[3], j[4], w[4];
        in >> p[0] >> p[1] >> p[2] >> j[0] >> j[1] >> j[2] >> j[3] >> w[0] >> w[1] >> w[2] >> w[3];
        ASSERT_EQ(w[3], 0.0f) << "three influences at most";
        input.push_back({p[0], p[1], p[2], 0, 0, 1, 0, 0, j[0], w[1], j[1], w[2], j[2]});
    }
    in >> word >> joints >> word >> times;
    ASSERT_EQ(vertices, 10);
    ASSERT_EQ(joints, 2);
    ASSERT_GE(times, 2);
    auto pose = identityPose(joints);
    for (int t = 0; t < times; ++t) {
        double time = 0;
        in >> word >> time;
        ASSERT_EQ(word, "time");
        for (int j = 0; j < joints; ++j) {
            CMatrix m;
            for (float& e : m.m)
                in >> e;
            pose->positions[j] = CVector3(m.m[3], m.m[7], m.m[11]);
            pose->rotations[j] = m.GetRotationAsQuaternion();
        }
        for (int v = 0; v < vertices; ++v) {
            float want[3];
            in >> want[0] >> want[1] >> want[2];
            const Out o = weighted(pose.get(), 3, input[v]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(o.f[c], want[c], 1e-4f) << "time " << time << " vertex " << v << " axis " << c;
        }
    }
    EXPECT_TRUE(static_cast<bool>(in));
}

} // namespace
