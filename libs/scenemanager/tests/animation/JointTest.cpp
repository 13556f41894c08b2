// Joints and joint instances: the joint matrices down a chain, the joint
// list and skeleton root, picking, the joint-point query, hiding with hang-in
// slots and the mesh callback.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/AnimationFixture.h"
#include "core/LogCapture.h"
#include "math/Box.h"
#include "scenegraph/HangIn.h"

using namespace scenetest;
using namespace animtest;

namespace {

void expectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

// Root placed by computeJointMatrices at (1, 0, 0) with its own system moved
// by (0, 2, 0); the child turned 90 degrees about y and moved (0, 0, 3).
TEST(JointMatrices, ChainGivesGlobalInverseAndSkinningMatrices)
{
    SkeletonFixture f({-1, 0});
    f.joints[0]->getCoordinateSystem()->setPosition(CVector3(0, 2, 0));
    f.joints[1]->getCoordinateSystem()->setPosition(CVector3(0, 0, 3));
    f.joints[1]->getCoordinateSystem()->setEulerRotation(CVector3(0, 90, 0));
    f.joints[1]->setInverseBindMatrix(CMatrix::TranslationMatrix(0, -5, -3));
    f.root()->computeJointMatrices(0, true, CVector3(1, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1));
    expectNear(f.joints[0]->getGlobalMatrix().getPosition(), CVector3(1, 2, 0));
    expectNear(f.joints[1]->getGlobalMatrix().getPosition(), CVector3(1, 2, 3));
    // Global x inverse global is the identity; skinning = global x inverse bind.
    const CMatrix id(f.joints[1]->getGlobalMatrix(), f.joints[1]->getInverseGlobalMatrix());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(id.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
    const CMatrix want(f.joints[1]->getGlobalMatrix(), CMatrix::TranslationMatrix(0, -5, -3));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(f.joints[1]->getSkinningMatrix().m[i], want.m[i]) << i;
    // The child's x axis turned by 90 degrees about y.
    CVector3 x(1, 0, 0);
    f.joints[1]->getGlobalMatrix().Transform(x);
    expectNear(x, CVector3(0, 0, -1));
    // Without applyOwn the root's own system is left out.
    f.root()->computeJointMatrices(0, false, CVector3(1, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1));
    expectNear(f.joints[0]->getGlobalMatrix().getPosition(), CVector3(1, 0, 0));
    expectNear(f.joints[1]->getGlobalMatrix().getPosition(), CVector3(1, 0, 3));
    // The instance's update runs the chain from the identity.
    f.instance->updateJointMatrices();
    expectNear(f.instance->getJointMatrices()[1].getPosition(), CVector3(0, 2, 3));
}

// Joints below a group that is no joint do not belong to the skeleton; the
// skeleton root is found through joint parents only.
TEST(JointList, CollectsJointsDepthFirstAndFindsTheRoot)
{
    SkeletonFixture f({-1, 0, 1, 0}, {u"hip", u"spine", u"neck", u"leg"});
    CGroup* plain = f.group(f.joints[1], u"plain");
    auto* hidden = new CJoint(nullptr, &f.world);
    hidden->setGroup(plain);
    f.root()->buildJointList();
    ASSERT_EQ(f.root()->getJointCount(), 4);
    const char16_t* order[] = {u"hip", u"spine", u"neck", u"leg"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(f.root()->getJoint(i)->getName() == CQelString(order[i])) << i;
        EXPECT_EQ(f.root()->getJoint(i)->getJointIndex(), i);
    }
    EXPECT_EQ(hidden->getJointIndex(), -1);
    EXPECT_EQ(f.root()->getJoint(4), nullptr);
    EXPECT_EQ(f.root()->getJoint(-1), nullptr);
    EXPECT_EQ(f.instance->getJoint(99), nullptr);
    EXPECT_TRUE(f.instance->getJointName(99).isEmpty());
    EXPECT_TRUE((f.root()->getFlags() & CJoint::kFlagJoint) != 0);

    EXPECT_EQ(f.joints[2]->findSkeletonRoot(), f.root());
    EXPECT_EQ(f.root()->findSkeletonRoot(), f.root());
    EXPECT_EQ(hidden->findSkeletonRoot(), nullptr) << "the walk stops at a group that is no joint";
    f.joints[1]->setSkeletonRootSlot(f.main);
    EXPECT_EQ(f.joints[2]->findSkeletonRoot(), f.joints[1]);
}

TEST(JointInstancePicking, OnlyByContentBoxAndNotWhenSkipped)
{
    SkeletonFixture f({-1});
    CJointInstance* ji = f.instance;
    ji->setGroupBox(CBox(CVector3(-1, -1, -1), CVector3(1, 1, 1)));
    struct Case {
        const char* what;
        bool boxPicking, pickable, skeleton, skip, hit;
    } cases[] = {
        {"box picking", true, true, true, false, true},
        {"without box picking", false, true, true, false, false},
        {"not pickable", true, false, true, false, false},
        {"without skeleton", true, true, false, false, false},
        {"skipping joint instances", true, true, true, true, false},
    };
    for (const Case& c : cases) {
        ji->setGroupFlags(c.boxPicking ? (ji->getGroupFlags() | CGroup::kGroupBoxPicking)
                                       : (ji->getGroupFlags() & ~CGroup::kGroupBoxPicking));
        ji->setPickable(c.pickable);
        ji->setSkeleton(c.skeleton ? f.root() : nullptr);
        SRayRecord ray;
        ray.origin = CVector3(0, 0, -10);
        ray.direction = CVector3(0, 0, 1);
        ray.skipJointInstances = c.skip;
        ji->intersectRayLocal(&ray);
        EXPECT_EQ(ray.hitObject == ji, c.hit) << c.what;
        if (c.hit) {
            EXPECT_NEAR(ray.bestDistance, 9.0f, 1e-4f);
            expectNear(ray.hitPoint, CVector3(5, 5, 5));
            expectNear(ray.hitNormal, CVector3(0, 0, -1));
        }
    }
}

// The point on a named joint in the instance's parent space; unknown names
// give the inputs back; a zero direction stays unnormalised.
TEST(JointInstanceQuery, JointPointAndDirection)
{
    SkeletonFixture f({-1, 0}, {u"hip", u"hand"});
    f.joints[1]->getCoordinateSystem()->setPosition(CVector3(0, 1, 0));
    f.joints[1]->getCoordinateSystem()->setEulerRotation(CVector3(0, 0, 90));
    f.instance->getCoordinateSystem()->setPosition(CVector3(10, 0, 0));
    f.instance->updateJointMatrices();
    CVector3 point, direction;
    f.instance->getJointPointAndDirection(CQelString(u"hand"), CVector3(1, 0, 0), CVector3(3, 0, 0), point,
                                          direction);
    expectNear(point, CVector3(10, 2, 0));
    expectNear(direction, CVector3(0, 1, 0));
    f.instance->getJointPointAndDirection(CQelString(u"hand"), CVector3(1, 0, 0), CVector3(0, 0, 0), point,
                                          direction);
    expectNear(direction, CVector3(0, 0, 0));
    f.instance->getJointPointAndDirection(CQelString(u"foot"), CVector3(1, 2, 3), CVector3(0, 0, 7), point,
                                          direction);
    expectNear(point, CVector3(1, 2, 3));
    expectNear(direction, CVector3(0, 0, 7));
}

// A hang-in point: the hang-in's placement, then its joint, then the
// instance; names without a hang-in at a joint give the inputs back.
TEST(JointInstanceQuery, HangInPoint)
{
    SkeletonFixture f({-1, 0}, {u"hip", u"hand"});
    f.joints[1]->getCoordinateSystem()->setPosition(CVector3(0, 1, 0));
    auto* muzzle = f.child<CHangIn>(f.joints[1], &f.world);
    muzzle->name = CQelString(u"muzzle");
    muzzle->getCoordinateSystem()->setPosition(CVector3(0, 0, 2));
    muzzle->getCoordinateSystem()->setEulerRotation(CVector3(0, 90, 0));
    auto* loose = f.child<CHangIn>(f.main, &f.world);
    loose->name = CQelString(u"loose");
    f.instance->setSkeleton(f.root());
    f.instance->getCoordinateSystem()->setPosition(CVector3(10, 0, 0));
    f.instance->updateJointMatrices();
    CVector3 point, direction;
    f.instance->getHangInPoint(CQelString(u"muzzle"), CVector3(0, 0, 0), CVector3(2, 0, 0), point, direction);
    expectNear(point, CVector3(10, 1, 2));
    expectNear(direction, CVector3(0, 0, -1));
    f.instance->getHangInPoint(CQelString(u"loose"), CVector3(1, 2, 3), CVector3(0, 0, 7), point, direction);
    expectNear(point, CVector3(1, 2, 3));
    expectNear(direction, CVector3(0, 0, 7));
}

// A hang-in point described by the controller maps like a hang-in object with
// the same placement; a description naming no joint of the skeleton is
// skipped.
TEST(JointInstanceQuery, HangInPointFromDescription)
{
    SkeletonFixture f({-1, 0}, {u"hip", u"hand"});
    f.joints[1]->getCoordinateSystem()->setPosition(CVector3(0, 1, 0));
    qel_refptr<CTraceController> controller = new CTraceController();
    const struct {
        const char16_t* name;
        const char16_t* joint;
    } descriptions[] = {{u"muzzle", u"hand"}, {u"lost", u"tail"}};
    for (const auto& d : descriptions) {
        qel_refptr<CHangInDesc> description = new CHangInDesc();
        description->setName(CQelString(d.name));
        description->setJoint(CQelString(d.joint));
        description->setPosition(CVector3(0, 0, 2));
        description->setRotation(CVector3(0, 90, 0));
        controller->addHangInDescription(description.get());
    }
    controller->registerIn(nullptr);
    auto* ji = new CJointInstance(nullptr, &f.world, controller.get());
    ji->setGroup(f.main);
    ji->setSkeleton(f.root());
    ASSERT_EQ(ji->getHangInInstanceCount(), 2);
    EXPECT_EQ(ji->getHangInInstance(0)->getName(), CQelString(u"muzzle"));
    ji->getCoordinateSystem()->setPosition(CVector3(10, 0, 0));
    ji->updateJointMatrices();
    CVector3 point, direction;
    ji->getHangInPoint(CQelString(u"muzzle"), CVector3(0, 0, 0), CVector3(2, 0, 0), point, direction);
    expectNear(point, CVector3(10, 1, 2));
    expectNear(direction, CVector3(0, 0, -1));
    ji->getHangInPoint(CQelString(u"lost"), CVector3(1, 2, 3), CVector3(0, 0, 7), point, direction);
    expectNear(point, CVector3(1, 2, 3));
    expectNear(direction, CVector3(0, 0, 7));
}

// Hiding hands back the slot instances and keeps the slot groups; slot
// indices outside the slots do nothing.
TEST(JointInstanceSlots, HidingRemovesInstancesAndIndicesAreChecked)
{
    SkeletonFixture f({-1});
    CJointInstance* ji = f.instance;
    CGroup* sword = f.group(f.main, u"sword");
    f.child<TestGeometry>(sword, "blade");
    ji->setHangInSlot(2, sword);
    EXPECT_EQ(ji->getHangInSlotCount(), 3);
    EXPECT_EQ(ji->getHangInSlot(0), nullptr);
    ji->updateHangInSlotInstances(2, false);
    ASSERT_EQ(ji->getSlotInstanceCount(2), 1);
    ji->updateHangInSlotInstances(2, false);  // updates, adds nothing
    EXPECT_EQ(ji->getSlotInstanceCount(2), 1);
    ji->setVisible(false);
    EXPECT_EQ(ji->getSlotInstanceCount(2), 0);
    EXPECT_EQ(ji->getHangInSlot(2), sword);
    EXPECT_FALSE(ji->isVisible());

    testsupport::QuietLog quiet;
    for (int bad : {-1, 3, 1 << 30}) {
        EXPECT_EQ(ji->getHangInSlot(bad), nullptr);
        ji->clearHangInSlot(bad);
        ji->removeSlotInstances(bad);
        ji->updateHangInSlotInstances(bad, false);
        EXPECT_EQ(ji->getSlotInstanceCount(bad), 0);
    }
    ji->setHangInSlot(-1, sword);
    ji->setHangInSlot(1 << 30, sword);
    EXPECT_EQ(ji->getHangInSlotCount(), 3);
    ji->clearHangInSlot(2);
    EXPECT_EQ(ji->getHangInSlot(2), nullptr);
}

TEST(JointInstanceSlots, MeshCallbackRebuildsOnlyWithoutPendingUpdate)
{
    SkeletonFixture f({-1});
    CJointMeshCallback* callback = f.instance->getMeshCallback();
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->getInstance(), f.instance);
    f.instance->markChanged();
    ASSERT_TRUE(f.instance->isQueued());
    EXPECT_FALSE(callback->onMeshChanged());
    f.instance->unlinkFromQueue();
    EXPECT_TRUE(callback->onMeshChanged());
    EXPECT_EQ(f.instance->getSkinRebuildCount(), 1);
}

// A new skeleton: one hang-in instance per hang-in below its joints, the
// joint matrices sized, slots cleared and the pose pool emptied; no skeleton
// frees the matrices.
TEST(JointInstanceSlots, SetSkeletonRebuildsHangInsAndEmptiesThePool)
{
    SkeletonFixture f({-1, 0});
    auto* grip = f.child<CHangIn>(f.joints[1], &f.world);
    grip->name = CQelString(u"grip");
    CJointInstance* ji = f.instance;
    ji->pushPose();
    ji->popPose();
    CGroup* sword = f.group(f.main, u"sword");
    ji->setHangInSlot(0, sword);
    ji->setSkeleton(f.root());
    ASSERT_EQ(ji->getHangInInstanceCount(), 1);
    EXPECT_EQ(ji->getHangInInstance(0)->getHangIn(), grip);
    EXPECT_EQ(ji->getHangInInstance(1), nullptr);
    EXPECT_EQ(ji->getJointMatrices().size(), 2u);
    EXPECT_EQ(ji->getPosePoolSize(), 0);
    EXPECT_EQ(ji->getHangInSlot(0), nullptr);
    EXPECT_EQ(ji->getHangInSlotCount(), 1);
    ji->setSkeleton(nullptr);
    EXPECT_EQ(ji->getHangInInstanceCount(), 0);
    EXPECT_TRUE(ji->getJointMatrices().empty());
    EXPECT_EQ(ji->getJointCount(), 0);
    // Poses of an instance without a skeleton have no joints.
    EXPECT_EQ(ji->pushBasePose()->getJointCount(), 0);
    ji->popPose();
}
