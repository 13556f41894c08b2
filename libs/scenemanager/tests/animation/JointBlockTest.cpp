// The skinning update of joint instances: the joint blocks of the mesh parts
// (count, untouched tail, the 60-joint cap, rotations checked against an
// independent conversion, bindings with too few bone connections), the
// skinning offset, the pose edge cases, and the meshes hung at hang-in
// points (attachment, visibility by windows and control curves, placement).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "animation/AnimationFixture.h"
#include "math/Rotation.h"
#include "scene/PaintFrame.h"
#include "scenegraph/AdvancedModel.h"
#include "scenegraph/HangIn.h"
#include "scenegraph/Vertices.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SkinnedShaders.h"

using namespace scenetest;
using namespace animtest;

namespace {

void expectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Joint 0 the root, every other joint its child.
std::vector<int> star(int n)
{
    std::vector<int> parents(static_cast<size_t>(n), 0);
    parents[0] = -1;
    return parents;
}

// The unit quaternion (x, y, z, w) of the rotation part of a row-form matrix
// (x' = m0 x + m1 y + m2 z + m3), by Shepperd's choice of the largest term.
CVector4 quaternionOf(const CMatrix& m)
{
    const float r00 = m.m[0], r01 = m.m[1], r02 = m.m[2];
    const float r10 = m.m[4], r11 = m.m[5], r12 = m.m[6];
    const float r20 = m.m[8], r21 = m.m[9], r22 = m.m[10];
    const float trace = r00 + r11 + r22;
    CVector4 q;
    if (trace > 0) {
        const float s = 2.0f * std::sqrt(1.0f + trace);
        q = CVector4((r21 - r12) / s, (r02 - r20) / s, (r10 - r01) / s, 0.25f * s);
    } else if (r00 > r11 && r00 > r22) {
        const float s = 2.0f * std::sqrt(1.0f + r00 - r11 - r22);
        q = CVector4(0.25f * s, (r01 + r10) / s, (r02 + r20) / s, (r21 - r12) / s);
    } else if (r11 > r22) {
        const float s = 2.0f * std::sqrt(1.0f + r11 - r00 - r22);
        q = CVector4((r01 + r10) / s, 0.25f * s, (r12 + r21) / s, (r02 - r20) / s);
    } else {
        const float s = 2.0f * std::sqrt(1.0f + r22 - r00 - r11);
        q = CVector4((r02 + r20) / s, (r12 + r21) / s, 0.25f * s, (r10 - r01) / s);
    }
    return q;
}

void setBase(C3DTriple* t, const CVector3& v)
{
    t->x.setBaseValue(v.x);
    t->y.setBaseValue(v.y);
    t->z.setBaseValue(v.z);
}

// A skeleton of n joints (a star), a skinned part "body" in slot 0 bound to
// it, each joint i at (i, 0, 0) turned by (7i, 13i, 3i) degrees.
struct BlockFixture : SkeletonFixture {
    explicit BlockFixture(int n) : SkeletonFixture(star(n))
    {
        body = group(main, u"body");
        geometry = child<TestGeometry>(body, "skin");
        body->getAnimationController()->setTarget(root());
        // Base values: the update applies the rest pose the layers leave.
        for (int i = 1; i < n; ++i) {
            CCSystem* s = joints[static_cast<size_t>(i)]->getCoordinateSystem();
            setBase(s->positionTriple(), CVector3(static_cast<float>(i), 0, 0));
            setBase(s->rotationTriple(), CVector3(7.0f * i, 13.0f * i, 3.0f * i));
        }
        instance->setHangInSlot(0, body);
    }
    CGroup* body = nullptr;
    TestGeometry* geometry = nullptr;
};

} // namespace

// The block counts the joints up to 60; entries beyond the count are left as
// they were, a skeleton of more than 60 joints writes 60 and counts 60; every
// update sets changed again.
TEST(JointBlocks, CountIsCappedAtSixtyAndTheTailIsLeft)
{
    const struct {
        int joints;
        int count;
    } cases[] = {{30, 30}, {60, 60}, {61, 60}, {100, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joints);
        BlockFixture f(c.joints);
        f.instance->updateSkinningNoHangIns();
        MeshModel* block = f.instance->getJointBlock(0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->changed, 1);
        EXPECT_EQ(block->bones.boneCount, c.count);
        // Marks in the tail stay; the consumer's cleared changed is set again.
        for (int j = c.count; j < SBoneBlock::kMaxBones; ++j)
            block->bones.positions[j] = CVector3(-9, -9, -9);
        block->changed = 0;
        f.instance->updateSkinningNoHangIns();
        EXPECT_EQ(f.instance->getJointBlock(0), block);
        EXPECT_EQ(block->changed, 1);
        for (int j = c.count; j < SBoneBlock::kMaxBones; ++j)
            EXPECT_EQ(block->bones.positions[j].x, -9.0f) << j;
        for (int j = 0; j < c.count; ++j)
            expectNear(block->bones.positions[j], f.joints[static_cast<size_t>(j)]->getGlobalMatrix().getPosition());
    }
}

// Applying the same rest pose again keeps every joint's matrix (the block is
// the same, bit for bit), and a pose that changed still reaches the block.
TEST(JointBlocks, TheSamePoseAgainGivesTheSameBlockAndAChangeReachesIt)
{
    BlockFixture f(8);
    f.instance->updateSkinningNoHangIns();
    const SBoneBlock first = *f.instance->getBoneBlock(0);
    const CMatrix inverse = f.joints[5]->getInverseGlobalMatrix();
    f.instance->updateSkinningNoHangIns();
    const SBoneBlock& again = *f.instance->getBoneBlock(0);
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(again.positions[j], first.positions[j]) << j;
        EXPECT_EQ(again.rotations[j], first.rotations[j]) << j;
    }
    EXPECT_TRUE(f.joints[5]->getInverseGlobalMatrix() == inverse);

    setBase(f.joints[5]->getCoordinateSystem()->positionTriple(), CVector3(2, 3, 4));
    setBase(f.joints[5]->getCoordinateSystem()->rotationTriple(), CVector3(0, 90, 0));
    f.instance->updateSkinningNoHangIns();
    const SBoneBlock& moved = *f.instance->getBoneBlock(0);
    expectNear(f.joints[5]->getGlobalMatrix().getPosition(), CVector3(2, 3, 4));
    expectNear(moved.positions[5], f.joints[5]->getSkinningMatrix().getPosition());
    EXPECT_FALSE(moved.positions[5] == first.positions[5]);
    expectNear(rotateVectorByQuaternion(moved.rotations[5], CVector3(1, 0, 0)),
               f.joints[5]->getSkinningMatrix().TransformNormal(CVector3(1, 0, 0)));
    EXPECT_NEAR(std::fabs(moved.rotations[5].y), std::sqrt(0.5f), 1e-4f) << "a quarter turn about y";
    const CMatrix product(f.joints[5]->getGlobalMatrix(), f.joints[5]->getInverseGlobalMatrix());
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(product.m[k], CMatrix().m[k], 1e-5f) << k;
    for (int j = 0; j < 8; ++j)
        if (j != 5) {
            EXPECT_EQ(moved.positions[j], first.positions[j]) << j;
        }
}

// Each rotation equals an independent matrix-to-quaternion conversion of the
// joint's matrix (up to the sign of the quaternion) and turns the axes as the
// matrix does.
TEST(JointBlocks, RotationsMatchAnIndependentConversion)
{
    BlockFixture f(40);
    f.instance->updateSkinningNoHangIns();
    const SBoneBlock* block = f.instance->getBoneBlock(0);
    ASSERT_NE(block, nullptr);
    for (int j = 0; j < 40; ++j) {
        SCOPED_TRACE(j);
        const CMatrix& m = f.joints[static_cast<size_t>(j)]->getSkinningMatrix();
        const CVector4 want = quaternionOf(m);
        const CVector4 got = block->rotations[j];
        if (j > 0) {
            EXPECT_LT(std::fabs(got.w), 0.9999f) << "a turned joint";
        }
        const float sign = (want.x * got.x + want.y * got.y + want.z * got.z + want.w * got.w) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(got.x, sign * want.x, 1e-4f);
        EXPECT_NEAR(got.y, sign * want.y, 1e-4f);
        EXPECT_NEAR(got.z, sign * want.z, 1e-4f);
        EXPECT_NEAR(got.w, sign * want.w, 1e-4f);
        for (const CVector3& axis : {CVector3(1, 0, 0), CVector3(0, 1, 0), CVector3(0, 0, 1)})
            expectNear(rotateVectorByQuaternion(got, axis), m.TransformNormal(axis));
    }
}

// A binding with bone connections for only the first joints skins the rest
// as a binding without connections does (never the identity); the block
// carries the influences per vertex of the part's vertex list.
TEST(JointBlocks, FewerBoneConnectionsThanJointsAndInfluences)
{
    BlockFixture f(3);
    CAnimationController* skin = f.body->getAnimationController();
    skin->useBoneConnections = true;
    for (int j = 0; j < 2; ++j)
        skin->boneConnections.emplace_back(new CBoneConnection());
    skin->boneConnections[1]->offset = CMatrix::TranslationMatrix(0, 0, 5);
    f.joints[2]->setInverseBindMatrix(CMatrix::TranslationMatrix(0, -1, 0));
    qel_refptr<CVertices> vertices = new CVertices();
    vertices->setPairsPerVertex(3);
    f.geometry->setVertices(vertices.get());

    f.instance->updateSkinningNoHangIns();
    MeshModel* block = f.instance->getJointBlock(0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->influences, 3);
    ASSERT_EQ(block->bones.boneCount, 3);
    expectNear(block->bones.positions[1], CMatrix(f.joints[1]->getGlobalMatrix(), CMatrix::TranslationMatrix(0, 0, 5)).getPosition());
    expectNear(block->bones.positions[2], f.joints[2]->getSkinningMatrix().getPosition());
    EXPECT_GT(block->bones.positions[2].x, 1.0f) << "not the identity";
    EXPECT_LT(block->bones.positions[2].y, -0.5f) << "the inverse bind applies";
    // The CPU path agrees.
    CVector3 p(0, 0, 0);
    ASSERT_TRUE(skin->skinTransformPoint(2, p));
    expectNear(p, f.joints[2]->getSkinningMatrix().getPosition());
}

// The skinning offset (translation, rotation, scale in this order) places
// the part instances inside the instance; it is popped after the update.
TEST(JointInstanceSkinning, OffsetPlacesThePartInstances)
{
    BlockFixture f(2);
    f.instance->getCoordinateSystem()->setPosition(CVector3(10, 0, 0));
    f.instance->setSkinningOffset(CVector3(0, 1, 0), CVector3(0, 0, 90), CVector3(2, 2, 2));
    const int depth = f.scene.depth();
    f.instance->paint();
    EXPECT_EQ(f.scene.depth(), depth);
    ASSERT_EQ(f.instance->getSlotInstanceCount(0), 1);
    auto instances = f.scene.instances();
    ASSERT_FALSE(instances.empty());
    const CMatrix& m = instances.back()->matrix;
    // Local (1, 0, 0): scaled (2, 0, 0), turned (0, 2, 0), moved (0, 3, 0),
    // then the instance's (10, 0, 0).
    expectNear(m.TransformP(CVector3(1, 0, 0)), CVector3(10, 3, 0));
}

// The slot's scene instances carry the slot's joint block as their paint
// data: the skinned shaders read the pose of the instance they draw from
// it, and without it a skinned mesh in a slot draws unposed (on the graphics
// card: every vertex at the origin, nothing on the screen). The pose they
// find follows the next skinning update in place.
TEST(JointInstanceSkinning, SlotInstancesCarryTheSlotsBonePose)
{
    BlockFixture f(3);
    f.instance->paint();
    ASSERT_EQ(f.instance->getSlotInstanceCount(0), 1);
    const auto instances = f.scene.instances();
    ASSERT_FALSE(instances.empty());
    scenemanager::PaintState state;
    state.instanceObject = instances.back()->userObject.get();
    const SBoneBlock* pose = poseOfPaintState(&state);
    ASSERT_NE(pose, nullptr) << "the slot instance carries no bone pose";
    EXPECT_EQ(pose, f.instance->getBoneBlock(0));
    EXPECT_EQ(pose->boneCount, 3);
    setBase(f.joints[1]->getCoordinateSystem()->positionTriple(), CVector3(4, 0, 0));
    f.instance->paint();
    EXPECT_EQ(f.instance->getSlotInstanceCount(0), 1);
    expectNear(pose->positions[1], f.joints[1]->getSkinningMatrix().getPosition());
    EXPECT_NEAR(pose->positions[1].x, 4.0f, 1e-4f);
}

// Every slot instance is handed to the scene with the mesh callback as its
// paint listener and its slot's joint block as its paint data, slot by slot.
// Told before a painting (what the scene does), the callback poses the
// blocks again from the current pose; while the joint instance waits in its
// parent's update list it leaves them alone.
TEST(JointInstanceSkinning, SlotInstancesListenThroughTheMeshCallback)
{
    BlockFixture f(3);
    CGroup* cape = f.group(f.main, u"cape");
    f.child<TestGeometry>(cape, "cloth");
    cape->getAnimationController()->setTarget(f.root());
    f.instance->setHangInSlot(1, cape);
    const int before = f.scene.addedInstances();
    f.instance->paint();
    const auto instances = f.scene.instances();
    ASSERT_EQ(f.scene.addedInstances(), before + 2);
    ASSERT_EQ(instances.size(), 2u);
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        const testsupport::RecordingInstance* added = instances[static_cast<size_t>(slot)];
        ASSERT_NE(added->mesh, nullptr);
        EXPECT_EQ(added->mesh->items, std::vector<std::string>{slot == 0 ? "skin" : "cloth"}) << "in slot order";
        EXPECT_EQ(added->listener, f.instance->getMeshCallback());
        EXPECT_EQ(added->userObject.get(), f.instance->getJointBlock(slot));
    }

    scenemanager::InstancePaintListener* listener = instances[1]->listener;
    ASSERT_NE(listener, nullptr);
    const struct {
        const char* what;
        bool queued;
        float x;
    } cases[] = {{"idle", false, 4.0f}, {"queued", true, 4.0f}, {"idle again", false, 6.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.queued)
            f.instance->markChanged();
        else if (f.instance->isQueued())
            f.instance->unlinkFromQueue();
        setBase(f.joints[1]->getCoordinateSystem()->positionTriple(), CVector3(c.queued ? 9.0f : c.x, 0, 0));
        for (int slot = 0; slot < 2; ++slot)
            f.instance->getJointBlock(slot)->changed = 0;
        listener->onInstancePaint(0, 1);
        for (int slot = 0; slot < 2; ++slot) {
            const MeshModel* block = f.instance->getJointBlock(slot);
            EXPECT_EQ(block->changed, c.queued ? 0 : 1) << slot;
            EXPECT_NEAR(block->bones.positions[1].x, c.x, 1e-4f) << slot;
        }
    }
    EXPECT_EQ(f.scene.addedInstances(), before + 2) << "the rebuild places no instances";
}

// Pose entries: a quaternion no longer than 0.001 leaves the rotation, a
// longer one is normalised; a pose shorter than the skeleton writes its own
// joints only.
TEST(JointInstancePose, QuaternionLengthsAndTheSmallerJointCount)
{
    SkeletonFixture f({-1, 0});
    const struct {
        CVector4 q;
        CVector4 want;
    } cases[] = {
        {CVector4(0, 0, 0, 0.0005f), CVector4(1, 0, 0, 0)},
        {CVector4(0, 0, 0, 2), CVector4(0, 0, 0, 1)},
        {CVector4(0, 3, 0, 4), CVector4(0, 0.6f, 0, 0.8f)},
    };
    for (const auto& c : cases) {
        f.joints[1]->getCoordinateSystem()->setQuaternion(CVector4(1, 0, 0, 0));
        CAnimationValue* pose = f.instance->pushClearedPose();
        pose->setRotation(1, c.q);
        f.instance->applyTopPose();
        const CVector4 q = f.joints[1]->getCoordinateSystem()->getQuaternion();
        EXPECT_NEAR(q.x, c.want.x, 1e-6f);
        EXPECT_NEAR(q.y, c.want.y, 1e-6f);
        EXPECT_NEAR(q.z, c.want.z, 1e-6f);
        EXPECT_NEAR(q.w, c.want.w, 1e-6f);
    }
    // The skeleton grows by a joint while a two-joint pose waits (ASan).
    CAnimationValue* pose = f.instance->pushClearedPose();
    pose->setPosition(1, CVector3(4, 0, 0));
    auto* extra = new CJoint(nullptr, &f.world);
    extra->setGroup(f.joints[1]);
    extra->getCoordinateSystem()->setPosition(CVector3(7, 7, 7));
    f.root()->buildJointList();
    ASSERT_EQ(f.instance->getJointCount(), 3);
    f.instance->applyTopPose();
    EXPECT_FLOAT_EQ(f.joints[1]->getCoordinateSystem()->getPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(extra->getCoordinateSystem()->getPosition().x, 7.0f);
}

namespace {

// Every model file is one mesh of the recording scene.
class OneMeshPerFile : public CAdvModelData {
public:
    explicit OneMeshPerFile(testsupport::RecordingRetainedScene* scene) : m_scene(scene) {}
    CGroup* loadModel(const CQelString&, std::vector<qel_refptr<CRetainedMesh>>& meshes) override
    {
        meshes.emplace_back(m_scene->makeMesh("hung"));
        return nullptr;
    }
    CMaterial* findPrecachedMaterial(const CQelString&) override { return nullptr; }

private:
    testsupport::RecordingRetainedScene* m_scene;
};

qel_refptr<CAdvancedMeshController> oneModel()
{
    qel_refptr<CAdvancedMeshController> controller = new CAdvancedMeshController();
    auto* model = new CAdvModel();
    model->setFileName(u"sword.xqel");
    model->setName(1);
    controller->setMesh(model);
    return controller;
}

// The animation fixture with two hang-ins "grip" (at the chest and the leg)
// and one "belt" at the hip; the chest's grip is hidden in [500, 1250) ms of
// walk.
struct HangInMeshTest : AnimationFixture {
    HangInMeshTest()
    {
        world.setModelData(&data);
        for (auto [joint, name] : {std::pair{kChest, u"grip"}, std::pair{kLeg, u"grip"}, std::pair{kHip, u"belt"}}) {
            auto* h = child<CHangIn>(joints[joint], &world);
            h->name = CQelString(name);
            hangIns.push_back(h);
        }
        auto window = std::make_unique<CVC>(hangIns[0]);
        window->animation = walk;
        window->start = 500;
        window->end = 1250;
        hangIns[0]->windows.push_back(std::move(window));
        instance->setSkeleton(joints[kHip]);
    }
    OneMeshPerFile data{&scene};
    std::vector<CHangIn*> hangIns;
};

} // namespace

// Both hang-ins of a name receive the one mesh; attaching again releases the
// previous mesh; a name no hang-in bears builds nothing.
TEST_F(HangInMeshTest, AttachToEveryHangInOfTheNameAndReleaseThePrevious)
{
    qel_refptr<CAdvancedMeshController> description = oneModel();
    qel_refptr<CAdvInstancedMesh> first = instance->attachHangInMesh(u"grip", description.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParentGroup(), instance);
    EXPECT_EQ(instance->getChildCount(), 0) << "the mesh is no child";
    ASSERT_EQ(instance->getHangInInstanceCount(), 3);
    int holding = 0;
    for (int i = 0; i < 3; ++i)
        holding += instance->getHangInInstance(i)->getAttachedMesh() == first.get();
    EXPECT_EQ(holding, 2);
    const int refs = first->getRefCount();
    CAdvInstancedMesh* second = instance->attachHangInMesh(u"grip", description.get());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.get());
    EXPECT_EQ(first->getRefCount(), refs - 2);
    EXPECT_EQ(instance->attachHangInMesh(u"nowhere", description.get()), nullptr);
}

// The chest's grip hides its mesh while the hang-in's time lies in
// [0.5 s, 1.25 s) of the playing walk and shows it again at 1.25 s; the leg's
// grip has no window and stays visible.
TEST_F(HangInMeshTest, WindowsHideTheMeshWhileTheAnimationIsInThem)
{
    instance->attachHangInMesh(u"grip", oneModel().get());
    CHangInInstance* chest = nullptr;
    CHangInInstance* leg = nullptr;
    for (int i = 0; i < instance->getHangInInstanceCount(); ++i) {
        CHangInInstance* h = instance->getHangInInstance(i);
        if (h->getHangIn() == hangIns[0])
            chest = h;
        if (h->getHangIn() == hangIns[1])
            leg = h;
    }
    ASSERT_TRUE(chest && leg);
    // Chest and leg each get their own attachment so their visibility differs.
    qel_refptr<CAdvInstancedMesh> own = new CAdvInstancedMesh(instance, &world, oneModel().get());
    leg->hanging = own.get();
    instance->playSimpleAnimation(0, u"walk", 1.0f);
    const struct {
        double time;
        bool visible;
    } cases[] = {{0.0, true}, {0.499, true}, {0.5, false}, {1.0, false}, {1.249, false}, {1.25, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        hangIns[0]->time = c.time;
        instance->paint();
        EXPECT_EQ(chest->getAttachedMesh()->getRootModel()->isShown(), c.visible);
        EXPECT_TRUE(leg->getAttachedMesh()->getRootModel()->isShown());
    }
    // Without a playing animation no window applies.
    instance->stopAllLayers();
    hangIns[0]->time = 1.0;
    instance->paint();
    EXPECT_TRUE(chest->getAttachedMesh()->getRootModel()->isShown());
}

// The attached mesh is placed at its joint through the hang-in's own
// placement, under the instance and its skinning offset.
TEST_F(HangInMeshTest, MeshIsPlacedAtTheJointThroughTheHangIn)
{
    joints[kSpine]->getCoordinateSystem()->positionTriple()->y.setBaseValue(1.0f);
    joints[kChest]->getCoordinateSystem()->positionTriple()->y.setBaseValue(2.0f);
    hangIns[0]->name = CQelString(u"torch");
    hangIns[0]->getCoordinateSystem()->setPosition(CVector3(0, 0, 3));
    hangIns[2]->getCoordinateSystem()->setEulerRotation(CVector3(0, 0, 90));
    instance->getCoordinateSystem()->setPosition(CVector3(100, 0, 0));
    instance->setSkinningOffset(CVector3(0, 0, 0), CVector3(0, 0, 0), CVector3(2, 2, 2));
    CAdvInstancedMesh* torch = instance->attachHangInMesh(u"torch", oneModel().get());
    CAdvInstancedMesh* belt = instance->attachHangInMesh(u"belt", oneModel().get());
    const int depth = scene.depth();
    instance->paint();
    EXPECT_EQ(scene.depth(), depth);
    auto matrixOf = [](CAdvInstancedMesh* mesh) {
        CAdvInstancedModel* model = mesh->getRootModel();
        EXPECT_EQ(model->getInstanceCount(), 1);
        return static_cast<testsupport::RecordingInstance*>(model->getInstance(0))->matrix;
    };
    // The rest pose puts every joint at x = -1 of its parent: the chest at
    // (-3, 3, 0), the hang-in 3 further along z, all scaled by 2; the belt's
    // hang-in at the hip (-1, 0, 0) turns x into y.
    expectNear(matrixOf(torch).TransformP(CVector3(0, 0, 0)), CVector3(94, 6, 6));
    expectNear(matrixOf(belt).TransformP(CVector3(1, 0, 0)), CVector3(98, 2, 0));
}

// A described hang-in starts from DefaultVisibility and flips by its control
// curve: ConditionLesser flips below the control value, otherwise at or
// above it.
TEST_F(HangInMeshTest, ControlCurveFlipsTheDefaultVisibility)
{
    const struct {
        bool defaultVisible;
        const char16_t* curveName;
        float controlValue;
        bool lesser;
        bool visible;
    } cases[] = {
        {true, u"", 3.0f, false, true},      {false, u"", 3.0f, false, false},
        {true, u"open", 3.0f, false, false}, {true, u"open", 4.0f, false, false},
        {true, u"open", 5.0f, false, true},  {true, u"open", 5.0f, true, false},
        {false, u"open", 5.0f, true, true},  {true, u"open", 4.0f, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.defaultVisible << " " << c.controlValue << " " << c.lesser);
        qel_refptr<CHangInDesc> description = new CHangInDesc();
        description->setName(u"light");
        description->setJoint(u"chest");
        description->setDefaultVisibility(c.defaultVisible);
        description->setControlCurve(c.curveName);
        description->setControlValue(c.controlValue);
        description->setConditionLesser(c.lesser);
        auto* curve = new CAnimationCurve();
        curve->setName(u"open");
        curve->setPoints({{0.0, 4.0f}, {4.0, 4.0f}});
        CGlobalAnimation* running = global(run, amLoop, u"run");
        running->addCurve(curve);
        qel_refptr<CTraceController> controller = new CTraceController();
        controller->addLayer(new CTrace());
        controller->addAnimation(running);
        controller->addHangInDescription(description.get());
        controller->registerIn(nullptr);
        CJointInstance* ji = makeInstance(controller.get());
        ji->playAnimation(0, 0, 0.0f);
        CAdvInstancedMesh* mesh = ji->attachHangInMesh(u"light", oneModel().get());
        ASSERT_NE(mesh, nullptr);
        ji->paint();
        EXPECT_EQ(mesh->getRootModel()->isShown(), c.visible);
        ji->destroy();
    }
}

namespace {

// The blocks of every slot, bit for bit.
std::vector<SBoneBlock> blocksOf(const CJointInstance* instance)
{
    std::vector<SBoneBlock> out;
    for (int i = 0; i < instance->getHangInSlotCount(); ++i)
        if (const SBoneBlock* block = instance->getBoneBlock(i))
            out.push_back(*block);
    return out;
}

bool sameBlocks(const std::vector<SBoneBlock>& a, const std::vector<SBoneBlock>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(SBoneBlock)) == 0);
}

// A block fixture with a second skinned part in slot 1 and joint 1's x
// keyed (0 at 0 s, 10 at 10 s) in an entry the instance plays.
struct PlayingBlocks : BlockFixture {
    PlayingBlocks() : BlockFixture(4)
    {
        cape = group(main, u"cape");
        child<TestGeometry>(cape, "cloth");
        cape->getAnimationController()->setTarget(root());
        instance->setHangInSlot(1, cape);
        const int index =
            scenetest::keys(joints[1]->getCoordinateSystem()->positionTriple()->x, 10.0, {{0.0, 0.0f}, {10.0, 10.0f}});
        entry = new CAnimationManager(model, &world, index);
        entry->setName(u"wave");
        entry->setLength(10.0);
        entry->setAnimationFlags(CAnimationManager::kFlagRepeat);
        controller = animtest::AnimationFixture::makeController({0}, {}, 1);
        instance->setTraceController(controller.get());
        instance->syncAnimationTime();
        instance->getRootTrace()->setChild(0, new CSimpleAnimation(instance, nullptr, 0, entry, nullptr, 1.0f));
        world.advanceWorldTime(1.0);
        if (instance->isQueued())
            instance->unlinkFromQueue();
    }
    void paintPass() { instance->getMeshCallback()->onInstancePaint(0, 1); }
    CSimpleAnimation* playing() { return dynamic_cast<CSimpleAnimation*>(instance->getRootTrace()->getChild(0)); }
    CGroup* cape = nullptr;
    CAnimationManager* entry = nullptr;
    qel_refptr<CTraceController> controller;
};

} // namespace

// The passes of one frame paint each slot instance, each painting asks for
// the rebuild: an instance nothing changed on is posed once a frame, and
// the blocks of the passes it kept are those a rebuild makes, marked changed.
// Outside a frame every painting poses it.
TEST(JointInstanceRebuild, OncePerFrameForAnUnchangedInstance)
{
    PlayingBlocks f;
    f.paintPass();
    const std::vector<SBoneBlock> rebuilt = blocksOf(f.instance);
    EXPECT_EQ(f.instance->getSkinRebuildCount(), 1);
    {
        scenemanager::CPaintFrame frame;
        for (int pass = 0; pass < 4; ++pass)
            for (int slot = 0; slot < 2; ++slot) {
                f.instance->getJointBlock(slot)->changed = 0;
                f.paintPass();
                EXPECT_EQ(f.instance->getJointBlock(slot)->changed, 1);
            }
        EXPECT_EQ(f.instance->getSkinRebuildCount(), 2) << "one rebuild for the eight paintings";
        EXPECT_EQ(f.instance->getSkinRebuildsKept(), 7);
        EXPECT_TRUE(sameBlocks(blocksOf(f.instance), rebuilt));
        // A kept painting leaves the joints as a rebuild does.
        CCSystem* joint = f.joints[1]->getCoordinateSystem();
        const CVector3 posed = joint->getPosition();
        joint->setPosition(CVector3(42.0f, 0.0f, 0.0f));
        f.paintPass();
        EXPECT_EQ(f.instance->getSkinRebuildCount(), 2);
        EXPECT_EQ(joint->getPosition().x, posed.x);
    }
    f.paintPass();
    f.paintPass();
    EXPECT_EQ(f.instance->getSkinRebuildCount(), 4);
    EXPECT_TRUE(sameBlocks(blocksOf(f.instance), rebuilt));
}

// Between two paintings of one frame each input of the pose changes: the
// second painting rebuilds, and its blocks are those a rebuild outside any
// frame then makes.
TEST(JointInstanceRebuild, EachChangedInputBetweenTwoPaintingsRebuilds)
{
    CMatrix turned;
    turned.EulerRotation(CVector3(0.0f, 30.0f, 0.0f));
    // The body's skin through one bone connection.
    const auto connected = [turned](PlayingBlocks& f) {
        CAnimationController* skin = f.body->getAnimationController();
        skin->useBoneConnections = true;
        skin->boneConnections.push_back(new CBoneConnection());
        skin->boneConnections.back()->offset = turned;
    };
    const struct {
        const char* what;
        std::function<void(PlayingBlocks&)> change;
        // Done before the first painting (when given).
        std::function<void(PlayingBlocks&)> before = nullptr;
    } cases[] = {
        {"the world clock", [](PlayingBlocks& f) { f.world.advanceWorldTime(0.5); }},
        {"the animation time", [](PlayingBlocks& f) { f.playing()->setTime(3.0); }},
        {"the animation stopped", [](PlayingBlocks& f) { f.instance->stopAllLayers(); }},
        {"a base value", [](PlayingBlocks& f) { setBase(f.joints[2]->getCoordinateSystem()->positionTriple(), CVector3(0, 5, 0)); }},
        {"a base rotation", [](PlayingBlocks& f) { f.joints[3]->getCoordinateSystem()->rotationTriple()->y.setBaseValue(45.0f); }},
        {"an inverse bind matrix", [turned](PlayingBlocks& f) { f.joints[2]->setInverseBindMatrix(turned); }},
        // The joints' matrices follow the hierarchy, not the joint list.
        {"a joint moved below another", [](PlayingBlocks& f) { f.joints[3]->setGroup(f.joints[2]); }},
        {"a joint added below a joint", [](PlayingBlocks& f) { (new CJoint(nullptr, &f.world))->setGroup(f.joints[1]); }},
        {"the clock taken again", [](PlayingBlocks& f) { f.instance->syncAnimationTime(); }},
        {"a slot emptied", [](PlayingBlocks& f) { f.instance->clearHangInSlot(1); }},
        {"another part in a slot", [](PlayingBlocks& f) {
             CGroup* other = f.group(f.main, u"other");
             f.child<TestGeometry>(other, "skin");
             other->getAnimationController()->setTarget(f.root());
             f.instance->setHangInSlot(1, other);
         }},
        {"the slot part's binding", [](PlayingBlocks& f) { f.cape->getAnimationController()->setTarget(nullptr); }},
        {"bone connections used", connected},
        {"a bone connection's offset", [](PlayingBlocks& f) {
             f.body->getAnimationController()->boneConnections[0]->offset.setPosition(CVector3(0, 2, 0));
         }, connected},
        {"bone connections no longer used", [](PlayingBlocks& f) {
             f.body->getAnimationController()->useBoneConnections = false;
         }, connected},
        {"a pose applied", [](PlayingBlocks& f) {
             f.instance->pushBasePose();
             f.instance->applyTopPose();
         }},
        {"a variable", [](PlayingBlocks& f) { f.instance->setVariable(0, 0.5f); }},
        {"the controller", [](PlayingBlocks& f) { f.instance->setTraceController(f.controller.get()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayingBlocks f;
        if (c.before)
            c.before(f);
        scenemanager::CPaintFrame frame;
        f.paintPass();
        f.paintPass();
        ASSERT_EQ(f.instance->getSkinRebuildCount(), 1);
        c.change(f);
        f.paintPass();
        EXPECT_EQ(f.instance->getSkinRebuildCount(), 2);
        const std::vector<SBoneBlock> painted = blocksOf(f.instance);
        f.instance->updateSkinningNoHangIns();
        EXPECT_TRUE(sameBlocks(blocksOf(f.instance), painted));
    }
}

// Two joint instances pose one skeleton at different times of the entry.
// Each is posed once in the frame; a painting it keeps gives the joints its
// pose again, as a rebuild would, so the joints hold the pose of the
// instance painted last, and each keeps its own blocks.
TEST(JointInstanceRebuild, InstancesSharingASkeletonKeepTheirOwnPoses)
{
    PlayingBlocks f;
    auto* other = new CJointInstance(nullptr, &f.world, f.controller.get());
    other->setGroup(f.main);
    other->setSkeleton(f.root());
    other->setHangInSlot(0, f.body);
    other->syncAnimationTime();
    auto* trace = new CSimpleAnimation(other, nullptr, 0, f.entry, nullptr, 1.0f);
    other->getRootTrace()->setChild(0, trace);
    trace->setTime(4.0);
    if (other->isQueued())
        other->unlinkFromQueue();
    const auto jointX = [&] { return f.joints[1]->getCoordinateSystem()->getPosition().x; };
    std::vector<SBoneBlock> mine, its;
    {
        scenemanager::CPaintFrame frame;
        f.paintPass();
        const float myX = jointX();
        mine = blocksOf(f.instance);
        other->getMeshCallback()->onInstancePaint(0, 1);
        const float itsX = jointX();
        its = blocksOf(other);
        ASSERT_NE(myX, itsX);
        for (int pass = 0; pass < 3; ++pass) {
            f.paintPass();
            EXPECT_EQ(jointX(), myX);
            other->getMeshCallback()->onInstancePaint(0, 1);
            EXPECT_EQ(jointX(), itsX);
        }
        EXPECT_EQ(f.instance->getSkinRebuildCount(), 1);
        EXPECT_EQ(other->getSkinRebuildCount(), 1);
        EXPECT_TRUE(sameBlocks(blocksOf(f.instance), mine));
        EXPECT_TRUE(sameBlocks(blocksOf(other), its));
    }
    f.instance->updateSkinningNoHangIns();
    EXPECT_TRUE(sameBlocks(blocksOf(f.instance), mine));
    other->updateSkinningNoHangIns();
    EXPECT_TRUE(sameBlocks(blocksOf(other), its));
}
