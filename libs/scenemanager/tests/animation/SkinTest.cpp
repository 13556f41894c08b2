// Skinning through a skin binding: the joint transform with and without bone
// connections, rigid and weighted vertices with missing joints and weights
// that do not sum to 1, and the skinned strip of a real glTF model posed at
// every keyframe by the glTF skinning rule.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "animation/AnimationFixture.h"
#include "math/Rotation.h"
#include "shader/BoneBlock.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

using namespace scenetest;
using namespace animtest;

namespace {

void expectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

CMatrix translation(float x, float y, float z) { return CMatrix::TranslationMatrix(x, y, z); }

// Two joints: joint 0 moved by (10, 0, 0), joint 1 turned 90 degrees about z
// and moved by (0, 5, 0); inverse bind of joint 1 a move by (-1, 0, 0).
struct SkinFixture : SkeletonFixture {
    SkinFixture() : SkeletonFixture({-1, 0})
    {
        skin->setTarget(root());
        joints[0]->setGlobalMatrix(translation(10, 0, 0));
        CMatrix turn;
        turn.SetZRotation(90.0f);
        joints[1]->setGlobalMatrix(CMatrix(translation(0, 5, 0), turn));
        joints[1]->setInverseBindMatrix(translation(-1, 0, 0));
    }
    qel_refptr<CAnimationController> skin = new CAnimationController();
};

} // namespace

TEST(Skinning, JointTransformUsesSkinningMatrixOrConnectionThenGlobal)
{
    SkinFixture f;
    ASSERT_TRUE(f.skin->getTargetCode() == f.root()->getCode());
    // Without connections: global x inverse bind. (2, 0, 0) -> (1, 0, 0) ->
    // turned (0, 1, 0) -> moved (0, 6, 0); the direction only turned.
    CVector3 p(2, 0, 0), d(1, 0, 0);
    ASSERT_TRUE(f.skin->skinTransform(1, p, &d));
    expectNear(p, CVector3(0, 6, 0));
    expectNear(d, CVector3(0, 1, 0));
    // With connections: the connection's offset, then the global matrix (the
    // inverse bind plays no part).
    f.skin->useBoneConnections = true;
    f.skin->boneConnections.emplace_back(new CBoneConnection());
    f.skin->boneConnections.emplace_back(new CBoneConnection());
    f.skin->boneConnections[1]->offset = translation(0, 0, 3);
    p = CVector3(2, 0, 0);
    d = CVector3(1, 0, 0);
    ASSERT_TRUE(f.skin->skinTransform(1, p, &d));
    expectNear(p, CVector3(0, 7, 3));
    expectNear(d, CVector3(0, 1, 0));
    // Indices outside the skeleton are refused.
    p = CVector3(2, 0, 0);
    for (int bad : {-1, 2, 1000}) {
        EXPECT_FALSE(f.skin->skinTransformPoint(bad, p));
        expectNear(p, CVector3(2, 0, 0));
    }
    // A joint beyond the connections skins as without connections.
    f.skin->boneConnections.pop_back();
    ASSERT_TRUE(f.skin->skinTransformPoint(1, p));
    expectNear(p, CVector3(0, 6, 0));
}

TEST(Skinning, VerticesWithMissingJointsAndUnnormalisedWeights)
{
    SkinFixture f;
    CSkinVertices rigid;
    rigid.vertices = {{0, 0, CVector3(1, 2, 3), CVector3(0, 0, 1)}, {0, 0, CVector3(1, 2, 3), CVector3(0, 0, 1)}};
    rigid.influences = {{1.0f, 0}, {1.0f, 9}};
    CVector3 p(-7, -7, -7), n(-7, -7, -7);
    f.skin->skinVertex(rigid, 0, p, n);
    expectNear(p, CVector3(11, 2, 3));
    expectNear(n, CVector3(0, 0, 1));
    // A rigid vertex whose joint is missing keeps the outputs.
    p = n = CVector3(-7, -7, -7);
    f.skin->skinVertex(rigid, 1, p, n);
    expectNear(p, CVector3(-7, -7, -7));
    expectNear(n, CVector3(-7, -7, -7));
    // Vertex indices outside the list do nothing.
    f.skin->skinVertexPosition(rigid, 2, p);
    f.skin->skinVertexPosition(rigid, -1, p);
    expectNear(p, CVector3(-7, -7, -7));

    struct Case {
        SInflInfo a, b;
        CVector3 want;
    } cases[] = {
        // Weights 1 and 1: the mean of (11, 0, 0) and (0, 5, 0).
        {{1.0f, 0}, {1.0f, 1}, CVector3(5.5f, 2.5f, 0)},
        // 0.25 and 0.25 normalise to the same.
        {{0.25f, 0}, {0.25f, 1}, CVector3(5.5f, 2.5f, 0)},
        // A missing joint still counts: half of (11, 0, 0).
        {{1.0f, 0}, {1.0f, 42}, CVector3(5.5f, 0, 0)},
        {{1.0f, -3}, {3.0f, 0}, CVector3(8.25f, 0, 0)},
    };
    for (const Case& c : cases) {
        CSkinVertices list;
        list.influencesPerVertex = 2;
        list.vertices = {{0, 0, CVector3(1, 0, 0), CVector3(1, 0, 0)}};
        list.influences = {c.a, c.b};
        CVector3 position, normal;
        f.skin->skinVertex(list, 0, position, normal);
        expectNear(position, c.want);
        CVector3 only;
        f.skin->skinVertexPosition(list, 0, only);
        expectNear(only, c.want);
    }
    // Weights summing to 0 leave the outputs.
    CSkinVertices zero;
    zero.influencesPerVertex = 2;
    zero.vertices = {{0, 0, CVector3(1, 0, 0), CVector3(1, 0, 0)}};
    zero.influences = {{0.0f, 0}, {0.0f, 1}};
    p = CVector3(-7, -7, -7);
    f.skin->skinVertexPosition(zero, 0, p);
    expectNear(p, CVector3(-7, -7, -7));
}

// The bone block the shaders read carries the same per-joint matrix that
// skinTransform applies, with and without bone connections.
TEST(Skinning, BoneBlockHoldsTheMatricesSkinTransformApplies)
{
    SkinFixture f;
    auto block = std::make_unique<SBoneBlock>();
    const CVector3 local(2, 0, 0);
    for (bool connections : {false, true}) {
        if (connections) {
            f.skin->useBoneConnections = true;
            for (int j = 0; j < 2; ++j)
                f.skin->boneConnections.emplace_back(new CBoneConnection());
            f.skin->boneConnections[1]->offset.SetXRotation(90.0f);
            f.skin->boneConnections[1]->offset.setPosition(CVector3(0, 0, 3));
        }
        f.instance->fillBoneBlock(*block, f.skin.get());
        ASSERT_EQ(block->boneCount, 2);
        for (const CVector3& p : {local, CVector3(0, 1, -1)}) {
            CVector3 viaSkin = p;
            ASSERT_TRUE(f.skin->skinTransformPoint(1, viaSkin));
            const CVector3 viaBlock = rotateVectorByQuaternion(block->rotations[1], p) + block->positions[1];
            expectNear(viaBlock, viaSkin);
        }
    }
}

// simple_skin.gltf (assimp-testmodels) posed by the converter script: joint
// matrices as the joints' global matrices, the file's joints and weights as
// influences, the positions of the glTF rule within 1e-4.
TEST(Skinning, GltfStripPosedAtEveryKeyframeFollowsTheGltfRule)
{
    const std::string model = "/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf";
    ASSERT_TRUE(std::ifstream(model).good()) << "assimp-testmodels is not installed";
    testsupport::TempFolder tmp;
    const std::string output = tmp.path() + "/skin.txt";
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3",
                                    std::string(ORB_SOURCE_ROOT) + "/libs/testsupport/scripts/gltf_skin.py", model,
                                    output}),
              0);
    std::ifstream in(output);
    std::string word;
    int vertices = 0, jointCount = 0, times = 0;
    in >> word >> vertices;
    ASSERT_EQ(word, "vertices");
    CSkinVertices list;
    list.influencesPerVertex = 4;
    for (int v = 0; v < vertices; ++v) {
        float p[3], j[4], w[4];
        in >> p[0] >> p[1] >> p[2] >> j[0] >> j[1] >> j[2] >> j[3] >> w[0] >> w[1] >> w[2] >> w[3];
        list.vertices.push_back({0, 0, CVector3(p[0], p[1], p[2]), CVector3(0, 0, 1)});
        for (int k = 0; k < 4; ++k)
            list.influences.push_back({w[k], static_cast<int32_t>(j[k])});
    }
    in >> word >> jointCount >> word >> times;
    ASSERT_EQ(jointCount, 2);
    ASSERT_GE(times, 2);
    SkeletonFixture f({-1, 0});
    qel_refptr<CAnimationController> skin = new CAnimationController();
    skin->setTarget(f.root());
    for (int t = 0; t < times; ++t) {
        double time = 0;
        in >> word >> time;
        ASSERT_EQ(word, "time");
        for (int j = 0; j < jointCount; ++j) {
            CMatrix m;
            for (float& e : m.m)
                in >> e;
            f.joints[static_cast<size_t>(j)]->setGlobalMatrix(m);
        }
        for (int v = 0; v < vertices; ++v) {
            float want[3];
            in >> want[0] >> want[1] >> want[2];
            CVector3 p;
            skin->skinVertexPosition(list, v, p);
            EXPECT_NEAR(p.x, want[0], 1e-4f) << "time " << time << " vertex " << v;
            EXPECT_NEAR(p.y, want[1], 1e-4f) << "time " << time << " vertex " << v;
            EXPECT_NEAR(p.z, want[2], 1e-4f) << "time " << time << " vertex " << v;
        }
    }
    EXPECT_TRUE(static_cast<bool>(in));
}
