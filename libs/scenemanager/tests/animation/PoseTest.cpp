// The pose buffer and the joint instance's pose stack: the combine table,
// whole-pose operations, weights of filled buffers, the stack's combination
// operations and the application of a pose to the joints.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/AnimationValue.h"
#include "animation/AnimationFixture.h"
#include "core/LogCapture.h"
#include "scenegraph/Animated.h"

using namespace scenetest;
using namespace animtest;

namespace {

void fill(CAnimationValue& pose, int joint, float value, float scaleValue, float weight)
{
    for (int k = 0; k < SAnimationOutput::kFloatCount; ++k)
        pose.value(joint).v[k] = k >= SAnimationOutput::kScale ? scaleValue : value;
    pose.setWeight(joint, weight);
}

} // namespace

// Destination 2 (scale 2) with weight 0.5 against source 4 (scale 4) with
// weight 0.75 on joint 0, and small weights (0.2 and 0.3) on joint 1 to show
// the sum of weights is only cut at 1.
TEST(PoseCombine, KindsZeroToThreeOnTwoPoses)
{
    struct Case {
        int kind;
        float value, scale, weight0, weight1;
    } cases[] = {
        {CAnimationValue::kCopy, 4.0f, 4.0f, 0.75f, 0.3f},
        {CAnimationValue::kBlend, 0.75f * 4 + 0.25f * 2, 0.75f * 4 + 0.25f * 2, 1.0f, 0.5f},
        {CAnimationValue::kAdd, 6.0f, 6.0f, 1.0f, 0.5f},
        // scale: w (d + (s - 1)) + (1 - w) d
        {CAnimationValue::kAdditiveBlend, 0.75f * 6 + 0.25f * 2, 0.75f * 5 + 0.25f * 2, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        CAnimationValue destination(nullptr, 2), source(nullptr, 2);
        fill(destination, 0, 2, 2, 0.5f);
        fill(destination, 1, 2, 2, 0.2f);
        fill(source, 0, 4, 4, 0.75f);
        fill(source, 1, 4, 4, 0.3f);
        destination.combine(source, c.kind);
        SCOPED_TRACE(c.kind);
        for (int k = 0; k < SAnimationOutput::kFloatCount; ++k)
            EXPECT_FLOAT_EQ(destination.value(0).v[k], k >= SAnimationOutput::kScale ? c.scale : c.value) << k;
        EXPECT_FLOAT_EQ(destination.getWeight(0), c.weight0);
        EXPECT_FLOAT_EQ(destination.getWeight(1), c.weight1);
    }
}

TEST(PoseCombine, ScalingClearingAndNewBuffers)
{
    CAnimationValue pose(nullptr, 2);
    // A new buffer: the neutral pose (scale 1, quaternion 0) of weight 0.
    for (int k = 0; k < SAnimationOutput::kFloatCount; ++k)
        EXPECT_EQ(pose.value(1).v[k], k >= SAnimationOutput::kScale ? 1.0f : 0.0f);
    EXPECT_EQ(pose.getWeight(0), 0.0f);

    fill(pose, 0, 2, 3, 0.5f);
    pose.scale(0.5f);
    EXPECT_FLOAT_EQ(pose.value(0).v[0], 1.0f);
    EXPECT_FLOAT_EQ(pose.value(0).v[12], 1.5f);
    EXPECT_FLOAT_EQ(pose.getWeight(0), 0.25f);
    pose.scaleWeights(4.0f);
    EXPECT_FLOAT_EQ(pose.getWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(pose.value(0).v[0], 1.0f);
    pose.clearForAccumulation();
    for (int j = 0; j < 2; ++j) {
        for (float v : pose.value(j).v)
            EXPECT_EQ(v, 0.0f);
        EXPECT_EQ(pose.getWeight(j), 1.0f);
    }
    // Indices outside the joints are refused.
    pose.setPosition(2, CVector3(1, 1, 1));
    pose.setWeight(-1, 3.0f);
    EXPECT_EQ(pose.getRotation(5).w, 0.0f);
}

// A reused buffer must not carry the weight it was left with: sample and the
// fills give weight 1.
TEST(PoseStack, FilledPosesCarryWeightOneInReusedBuffers)
{
    SkeletonFixture f;
    CJointInstance* ji = f.instance;
    for (int kind = 0; kind < 4; ++kind) {
        CAnimationValue* pose = ji->pushPose();
        for (int j = 0; j < 3; ++j)
            pose->setWeight(j, 0.25f);
        ji->popPose();
        pose = kind == 0 ? ji->pushBasePose()
               : kind == 1 ? ji->pushCurrentPose()
               : kind == 2 ? ji->pushSampledPose(0, 0.5)
                           : ji->pushClearedPose();
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(pose->getWeight(j), 1.0f) << "kind " << kind << " joint " << j;
        ji->popPose();
    }
    EXPECT_EQ(ji->getPosePoolSize(), 1);
    EXPECT_EQ(ji->getPoseDepth(), 0);
}

TEST(PoseStack, PopCombineByLayerModeAndPopAdd)
{
    SkeletonFixture f({-1});
    CJointInstance* ji = f.instance;
    struct Case {
        int mode;
        float want;
    } cases[] = {{0, 0.5f * 4 + 0.5f * 2}, {1, 0.5f * 6 + 0.5f * 2}, {2, 2.0f}, {-1, 2.0f}};
    for (const Case& c : cases) {
        fill(*ji->pushPose(), 0, 2, 1, 1.0f);
        fill(*ji->pushPose(), 0, 4, 1, 0.5f);
        ji->popCombine(c.mode);
        ASSERT_EQ(ji->getPoseDepth(), 1);
        EXPECT_FLOAT_EQ(ji->topPose()->value(0).v[0], c.want) << "mode " << c.mode;
        ji->popPose();
    }
    // popAdd after scaleTopPose: (1 - t) a + t b for values and weights.
    CAnimationValue* a = ji->pushPose();
    fill(*a, 0, 2, 2, 1.0f);
    ji->scaleTopPose(0.75f);
    fill(*ji->pushPose(), 0, 6, 6, 1.0f);
    ji->scaleTopPose(0.25f);
    ji->popAdd();
    EXPECT_EQ(ji->topPose(), a);
    EXPECT_FLOAT_EQ(a->value(0).v[0], 3.0f);
    EXPECT_FLOAT_EQ(a->value(0).v[12], 3.0f);
    EXPECT_FLOAT_EQ(a->getWeight(0), 1.0f);
    ji->popPose();
    EXPECT_EQ(ji->getPoseDepth(), 0);
    EXPECT_EQ(ji->getPosePoolSize(), 2);
    // Popping an empty stack and combining without a second pose do no harm.
    testsupport::QuietLog quiet;
    ji->popPose();
    ji->popAdd();
    ji->popCombine(0);
    ji->scaleTopPose(2.0f);
    EXPECT_EQ(ji->getPoseDepth(), 0);
    EXPECT_EQ(ji->topPose(), nullptr);
}

// Base values from the values at load (Euler angles become a quaternion),
// current values by the current mode, samples from the keyframes of the
// animation with that index (base values where a component has none).
TEST(PoseStack, BaseCurrentAndSampledPoses)
{
    SkeletonFixture f({-1, 0});
    CCSystem* s = f.joints[1]->getCoordinateSystem();
    s->positionTriple()->x.setBaseValue(1.0f);
    s->positionTriple()->y.setBaseValue(2.0f);
    s->rotationTriple()->y.setBaseValue(90.0f);
    s->scaleTriple()->z.setBaseValue(3.0f);
    s->positionTriple()->x.setValue(-5.0f);
    const int walk = scenetest::keys(s->positionTriple()->x, 2.0, {{0.0, 0.0f}, {2.0, 10.0f}});
    ASSERT_EQ(walk, 0);

    CJointInstance* ji = f.instance;
    CAnimationValue* base = ji->pushBasePose();
    EXPECT_FLOAT_EQ(base->getPosition(1).x, 1.0f);
    EXPECT_FLOAT_EQ(base->getPosition(1).y, 2.0f);
    EXPECT_FLOAT_EQ(base->value(1).rawRotation().y, 90.0f);
    const CVector4 q = NetRotationInfo::toQuaternion(CVector3(0, 90, 0));
    EXPECT_FLOAT_EQ(base->getRotation(1).y, q.y);
    EXPECT_FLOAT_EQ(base->getRotation(1).w, q.w);
    EXPECT_NEAR(std::fabs(q.y), std::sqrt(0.5f), 1e-6f);
    EXPECT_FLOAT_EQ(base->value(1).scale().z, 3.0f);
    CAnimationValue* current = ji->pushCurrentPose();
    EXPECT_FLOAT_EQ(current->getPosition(1).x, -5.0f);
    CAnimationValue* sampled = ji->pushSampledPose(walk, 0.5);
    EXPECT_FLOAT_EQ(sampled->getPosition(1).x, 2.5f);
    EXPECT_FLOAT_EQ(sampled->getPosition(1).y, 2.0f) << "no animation: the base value";
    // An index no component has samples the base values.
    CAnimationValue* none = ji->pushSampledPose(7, 0.5);
    EXPECT_FLOAT_EQ(none->getPosition(1).x, 1.0f);
    EXPECT_EQ(ji->getPoseDepth(), 4);
    for (int i = 0; i < 4; ++i)
        ji->popPose();
}

// The applied pose: position and scale written, the quaternion normalised
// and used as the rotation; a quaternion of length 0.001 or less is ignored.
TEST(PoseStack, ApplyTopPoseWritesTheJointsAndPops)
{
    SkeletonFixture f({-1, 0});
    CJointInstance* ji = f.instance;
    CAnimationValue* pose = ji->pushClearedPose();
    pose->setPosition(0, CVector3(1, 2, 3));
    pose->value(0).setScale(CVector3(2, 2, 2));
    pose->setRotation(0, CVector4(0, 0, 2, 0));  // 180 degrees about z, unnormalised
    pose->value(1).setScale(CVector3(1, 1, 1));
    pose->setRotation(1, CVector4(0, 0.0005f, 0, 0.0005f));
    f.joints[1]->getCoordinateSystem()->setQuaternion(CVector4(1, 0, 0, 0));
    ji->applyTopPose();
    EXPECT_EQ(ji->getPoseDepth(), 0);
    CCSystem* s0 = f.joints[0]->getCoordinateSystem();
    EXPECT_FLOAT_EQ(s0->getPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(s0->getScale().x, 2.0f);
    const CVector4 q0 = s0->getQuaternion();
    EXPECT_NEAR(q0.z, 1.0f, 1e-6f);
    EXPECT_NEAR(q0.w, 0.0f, 1e-6f);
    const CVector4 q1 = f.joints[1]->getCoordinateSystem()->getQuaternion();
    EXPECT_NEAR(q1.x, 1.0f, 1e-6f) << "a short quaternion leaves the rotation";
}
