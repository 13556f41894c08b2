// Trace controllers (registration, names), masks, global animations (time
// range, joints, curves, duration) and curves.
#include <cmath>

#include <gtest/gtest.h>

#include "AnimationFixture.h"
#include "core/LogCapture.h"

using namespace animtest;

namespace {
// Checks what registration does to names, registries and per-instance slots, and how masks, global
// animations and curves turn their settings into factors, poses and values. The struct adds no
// state of its own; the tests use the joints, clips and builders of the shared fixture. Where a
// pose is needed, an animation is configured, put in a controller and evaluated for an instance of
// it. A direct call to evaluate leaves a pose on the instance's stack, which the test has to pop.
struct ControllerTest : AnimationFixture {};
} // namespace

TEST_F(ControllerTest, RegistrationChecksNames)
{
    testsupport::LogCapture log;
    // List order decides who keeps a name: the first A stays, and the second is renamed and can be
    // found under its new name.
    qel_refptr<CGlobalAnimation> first = global(walk, amOnce, u"A");
    qel_refptr<CGlobalAnimation> second = global(run, amOnce, u"A");
    qel_refptr<CGlobalAnimation> unnamed = global(walk, amOnce, u"");
    qel_refptr<CBlendTree> tree = new CBlendTree();
    tree->setName(u"T");
    qel_refptr<CTraceController> controller =
        makeController({0, 1}, {first.get(), second.get(), unnamed.get(), tree.get()});
    EXPECT_EQ(second->getName(), CQelString(u"nonameanimation1"));
    // An empty name is logged but left empty, unlike a duplicate one.
    EXPECT_EQ(unnamed->getName(), CQelString(u""));
    EXPECT_EQ(log.countContaining("Double animation name: A"), 1);
    EXPECT_EQ(log.countContaining("Found animation name of length 0"), 1);
    // The total confirms that registration logged nothing besides the two messages above.
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(controller->findAnimation(u"A"), first.get());
    EXPECT_EQ(controller->findAnimation(u"nonameanimation1"), second.get());
    EXPECT_EQ(controller->getAnimationCount(), 4);
    // Everything is registered; only the blend tree takes per-instance data.
    EXPECT_TRUE(controller->isRegistered());
    EXPECT_EQ(controller->getRegistry(), controller.get());
    EXPECT_TRUE(controller->getLayer(1)->isRegistered());
    EXPECT_EQ(first->getRegistry(), controller.get());
    EXPECT_EQ(first->getInstanceDataIndex(), -1);
    EXPECT_EQ(tree->getInstanceDataIndex(), 0);
    EXPECT_EQ(controller->getInstanceDataCount(), 1);
    EXPECT_EQ(controller->getInstanceDataIndex(), -1);
    // The source skeleton is the entry group's first joint.
    EXPECT_EQ(first->getSourceSkeleton(), joints[kHip]);
    EXPECT_EQ(first->findSourceJoint(u"chest"), joints[kChest]);
    // The search covers the joints of the source skeleton, and no joint there has this name.
    EXPECT_EQ(first->findSourceJoint(u"model"), nullptr);
}

TEST_F(ControllerTest, DescriptionRegistrationKeepsTheFirstObject)
{
    CAnimationBuildMap map;
    // Only the address matters here: the map uses it as the key of the description.
    int description = 0;
    qel_refptr<CGlobalAnimation> a = global(walk), b = global(run);
    a->registerDescription(&description, u"walkDesc", map);
    b->registerDescription(&description, u"other", map);
    EXPECT_EQ(map.at(&description), a.get());
    // The second object still takes the name it was given, although the map goes on pointing at
    // the first.
    EXPECT_EQ(b->getName(), CQelString(u"other"));
}

TEST_F(ControllerTest, MaskFactorsFollowTheChildrenRule)
{
    // A joint without a parent, so no walk up the hierarchy reaches the hip or the spine.
    auto* outside = new CJoint(nullptr, &world);
    outside->setName(u"other");
    outside->setGroup(model);
    CAnimationMask mask;
    mask.addEntry(new CAnimationJointName(u"hip", 0.5f, true));
    mask.addEntry(new CAnimationJointName(u"spine", 0.2f, false));
    mask.addEntry(new CAnimationJointName(u"spine", 0.9f, true)); // a later entry of a name is ignored
    // Before the name map is built, even a joint with an entry gets the neutral factor 1.
    EXPECT_EQ(mask.getFactor(joints[kSpine]), 1.0f); // no map yet
    mask.buildNameMap();
    EXPECT_FLOAT_EQ(mask.getFactor(joints[kHip]), 0.5f);
    EXPECT_FLOAT_EQ(mask.getFactor(joints[kSpine]), 0.2f);
    // The chest has no entry, so its ancestors are tried. The spine's entry does not cover
    // children, so the search goes on to the hip, whose entry does. Had the later spine entry
    // counted, this would be 0.9.
    EXPECT_FLOAT_EQ(mask.getFactor(joints[kChest]), 0.5f); // from the hip, not the spine
    EXPECT_FLOAT_EQ(mask.getFactor(joints[kLeg]), 0.5f);
    EXPECT_FLOAT_EQ(mask.getFactor(outside), 1.0f);
    EXPECT_FLOAT_EQ(mask.getFactor(nullptr), 1.0f);
}

TEST_F(ControllerTest, GlobalAnimationTimeRangeDurationAndCurves)
{
    // Without an end set, the range runs to the clip's length of 2 seconds.
    qel_refptr<CGlobalAnimation> g = global(walk);
    g->setStart(0.5);
    auto* curve = new CAnimationCurve();
    curve->setName(u"height");
    curve->setPoints({{0.5, 5.0f}, {2.0, 20.0f}});
    g->addCurve(curve);
    qel_refptr<CTraceController> controller = makeController({0}, {g.get()});
    CJointInstance* instance = makeInstance(controller.get());

    EXPECT_FLOAT_EQ(g->getTimeRange().start, 0.5f);
    EXPECT_FLOAT_EQ(g->getTimeRange().end, 2.0f);
    qel_refptr<CInstancedAnimation> trace = new CInstancedAnimation(instance, nullptr, 0, g.get());
    // Phase 0 is the start of the range, second 0.5, and walk's x equals its time in seconds.
    EXPECT_FLOAT_EQ(poseX(instance, trace.get()).x[kHip], 0.5f);
    // The argument is a phase and not a time: 1.0 is the end of the range, second 2.
    g->evaluate(instance, 1.0);
    EXPECT_FLOAT_EQ(instance->topPose()->value(kLeg).v[0], 2.0f);
    instance->popPose();
    EXPECT_DOUBLE_EQ(g->getDuration(instance), 1.5);
    EXPECT_FLOAT_EQ(g->getCurveValue(instance, u"height", 0.0).value, 5.0f);
    // The duration uses the size of the speed, 1.5 / 2 = 0.75. The sign reverses the direction, so
    // phase 0 now reads the curve at the range's end, 20.
    g->setSpeed(-2.0f);
    EXPECT_DOUBLE_EQ(g->getDuration(instance), 0.75);
    const SCurveValue backwards = g->getCurveValue(instance, u"height", 0.0);
    EXPECT_FLOAT_EQ(backwards.value, 20.0f);
    EXPECT_EQ(backwards.weight, 1.0f);
    // An unknown curve name gives value 0 with weight 0, which sets it apart from a curve whose
    // value happens to be 0.
    const SCurveValue missing = g->getCurveValue(instance, u"none", 0.0);
    EXPECT_EQ(missing.value, 0.0f);
    EXPECT_EQ(missing.weight, 0.0f);

    g->setEnd(5.0); // beyond the length: cut
    EXPECT_FLOAT_EQ(g->getTimeRange().end, 2.0f);
    g->setEnd(1.5);
    // A start before the clip is raised to 0 when the range is read, while the end of 1.5 stays as
    // set.
    g->setStart(-3.0);
    EXPECT_FLOAT_EQ(g->getTimeRange().start, 0.0f);
    EXPECT_FLOAT_EQ(g->getTimeRange().end, 1.5f);
}

TEST_F(ControllerTest, GlobalAnimationJointsByNameAndRename)
{
    qel_refptr<CGlobalAnimation> g = global(run);
    qel_refptr<CAnimationRenameMap> rename = new CAnimationRenameMap();
    rename->addEntry(new CAnimationRenameEntry(u"leg", u"missing"));
    // If this entry won, the leg would take the hip's motion with weight 1 instead of the neutral
    // pose checked below.
    rename->addEntry(new CAnimationRenameEntry(u"leg", u"hip")); // the first entry of a name wins
    g->setRenameMap(rename.get());
    qel_refptr<CTraceController> controller = makeController({0}, {g.get()});
    CJointInstance* instance = makeInstance(controller.get());
    // Phase 0.25 of run's 4 seconds is second 1, where x is 100 + 1 = 101.
    g->evaluate(instance, 0.25); // run second 1
    // The depth is asserted first because the lines below read the top pose.
    ASSERT_EQ(instance->getPoseDepth(), 1);
    CAnimationValue* pose = instance->topPose();
    EXPECT_FLOAT_EQ(pose->value(kChest).v[0], 101.0f);
    EXPECT_EQ(pose->getWeight(kChest), 1.0f);
    // The renamed joint finds no source joint: neutral with weight 0.
    EXPECT_EQ(pose->value(kLeg).v[0], 0.0f);
    EXPECT_EQ(pose->value(kLeg).v[6], 0.0f);
    EXPECT_EQ(pose->value(kLeg).v[10], 1.0f);
    EXPECT_EQ(pose->getWeight(kLeg), 0.0f);
    instance->popPose();
}

TEST_F(ControllerTest, GlobalAnimationWithoutEntryPushesANeutralPose)
{
    qel_refptr<CGlobalAnimation> g = global(nullptr);
    qel_refptr<CTraceController> controller = makeController({0}, {g.get()});
    CJointInstance* instance = makeInstance(controller.get());
    // Without a clip there is no length, so both the duration and the end of the range are 0.
    EXPECT_EQ(g->getDuration(instance), 0.0);
    EXPECT_FLOAT_EQ(g->getTimeRange().end, 0.0f);
    // Played on a layer it leaves the rest pose, and the stack stays balanced.
    instance->getRootTrace()->setChild(0, new CInstancedAnimation(instance, nullptr, 0, g.get()));
    const SPoseX pose = poseX(instance);
    // All four joints keep their rest value of -1, so the neutral pose does not pull them to 0.
    EXPECT_EQ(pose.x, (std::vector<float>{-1, -1, -1, -1}));
    instance->updateAnimation();
    EXPECT_EQ(instance->getPoseDepth(), 0);
}

TEST_F(ControllerTest, CurvePointsMergeWithinAMillisecond)
{
    CAnimationCurve curve;
    EXPECT_EQ(curve.getValue(3.0), 0.0f); // no animation: the base value
    // The points come out of time order, and the second lies 0.0005 after the first, so the two
    // merge and the later value, 7, replaces 3.
    curve.setPoints({{1.0, 3.0f}, {1.0005, 7.0f}, {3.0, 11.0f}, {2.0, 9.0f}});
    CAnimation* animation = curve.getAnimatedValue()->getAnimationInfo()->getAnimation(0);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getTimeUsed(), 10000.0);
    auto* points = dynamic_cast<CAnimationDataPoints*>(animation->getData());
    ASSERT_NE(points, nullptr);
    // Each comparison adds 0 or 1, so this counts the points left around second 1.
    int near1 = 0;
    for (int i = 0; i < points->getPointCount(); ++i)
        near1 += std::fabs(points->getPoint(i)->Time - 1.0) < 0.001;
    EXPECT_EQ(near1, 1);
    EXPECT_FLOAT_EQ(curve.getValue(1.0), 7.0f);
    // Interpolation follows time order: halfway from 7 to 9 is 8, and halfway from 9 to 11 is 10,
    // although the point at second 2 was given last.
    EXPECT_FLOAT_EQ(curve.getValue(1.5), 8.0f);
    EXPECT_FLOAT_EQ(curve.getValue(2.5), 10.0f);
}
