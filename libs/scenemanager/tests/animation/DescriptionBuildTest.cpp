// Trace controllers built from animation descriptions: order and positions
// of the lists, sharing within one build, clips from the model cache, the
// self-reaching blend tree, the checks at registration and the teardown.
#include <gtest/gtest.h>

#include "AnimationFixture.h"
#include "core/LogCapture.h"
#include "description/AnimationDescription.h"
#include "io/MemoryStream.h"
#include "scenegraph/HangIn.h"
#include "scene/DescriptionFakes.h"

using namespace animtest;

namespace {

// Turns hand-made animation descriptions into trace controllers and checks what the build, the
// registration and the final release each do. The helpers clip and child assemble a description
// tree, and build converts it using the fake model cache in meshes, registering the result unless
// told not to. That split matters: lists and shared objects exist after the build, while sorting,
// triangulation, curve names and source skeletons come with registration. The cache counts its
// lookups and flags disposed files, which is how clip sharing and lifetime are observed. The last
// tests leave descriptions aside and cover clip entries, joint numbers and a stored type code.
struct DescriptionBuildTest : AnimationFixture {
    DescriptionBuildTest()
    {
        // Both clips live in one cached file, so that file's lifetime covers both. Their lengths
        // are 2 and 4 seconds.
        meshes.addClip(u"hero.qel3d", u"walk", 2.0);
        meshes.addClip(u"hero.qel3d", u"run", 4.0);
    }

    static CAnimationDesc* clip(CTraceControllerDesc* root, const char16_t* name, const char16_t* trace)
    {
        auto* d = new CAnimationDesc();
        d->setName(name);
        d->setSourceSkelet(u"hero.qel3d");
        d->setSourceTrace(trace);
        // With a null root the description takes no place in the controller's list, and just a
        // blend tree can reach it.
        if (root)
            root->addAnimations(d);
        return d;
    }
    static CMotionBlendingChildDesc* child(CMotionBlendingDesc* tree, CBaseAnimationDesc* animation)
    {
        auto* c = new CMotionBlendingChildDesc();
        c->setAnimation(animation);
        tree->addChildren(c);
        // Returned so that the caller can add a position or a variable to the child.
        return c;
    }
    qel_refptr<CTraceController> build(CTraceControllerDesc* root, bool registered = true)
    {
        qel_refptr<CTraceController> controller = new CTraceController();
        controller->buildFromDescription(root, &meshes);
        // Passing false lets a test look at the state between build and registration, or capture
        // the log of registration alone.
        if (registered)
            controller->registerIn(nullptr);
        return controller;
    }

    // Takes the fixture's world, which exists by then because the base class is constructed first.
    scenetest::FakeMeshManager meshes{&world};
    qel_refptr<CTraceControllerDesc> desc = new CTraceControllerDesc();
};

TEST_F(DescriptionBuildTest, ListsFollowTheDescriptionAndKeepPositionsOfNullEntries)
{
    desc->setName(u"main");
    desc->setVariableCount(3);
    CAnimationDesc* walkDesc = clip(desc.get(), u"walk", u"walk");
    walkDesc->setSpeed(2.0f);
    walkDesc->setStartTime(0.5);
    walkDesc->setEndTime(1.5);
    walkDesc->setMode(1);
    auto* command = new CAnimationCommandDesc();
    command->setTime(0.25);
    command->setCommandName(u"step");
    command->setWidget(3);
    command->setSubID(4);
    walkDesc->addCommands(command);
    walkDesc->addCommands(nullptr); // skipped
    auto* curve = new CAnimationCurveDesc();
    // A straight line from 0 at second 0 to 4 at second 2, so the curve reads twice its time.
    for (auto [t, v] : {std::pair{0.0, 0.0f}, std::pair{2.0, 4.0f}}) {
        auto* point = new CAnimationPointDesc();
        point->setTime(t);
        point->setValue(v);
        curve->addPoints(point);
    }
    walkDesc->addCurves(curve);
    walkDesc->addCurves(nullptr); // a null curve entry
    // The null and the non-animation below still take slots 1 and 2, which puts run at 3. Dropping
    // them would shift the index of every later animation.
    desc->addAnimations(nullptr);
    desc->addAnimations(new CTraceDesc()); // not an animation
    clip(desc.get(), u"run", u"run");
    auto* trace = new CTraceDesc();
    trace->setBlending(1);
    trace->setWeight(0.5f);
    desc->addTraces(trace);
    desc->addTraces(nullptr);
    qel_refptr<CHangInDesc> hangIn = new CHangInDesc();
    desc->addHangIns(hangIn.get());
    desc->addHangIns(nullptr);

    // Left unregistered, so what follows up to the second registerIn shows the work of the build
    // alone.
    qel_refptr<CTraceController> controller = build(desc.get(), false);
    EXPECT_EQ(controller->getName(), CQelString(u"main"));
    EXPECT_EQ(controller->getVariableCount(), 3);
    ASSERT_EQ(controller->getAnimationCount(), 4);
    auto* walkAnimation = dynamic_cast<CGlobalAnimation*>(controller->getAnimation(0));
    EXPECT_EQ(controller->getAnimation(1), nullptr);
    EXPECT_EQ(controller->getAnimation(2), nullptr);
    auto* runAnimation = dynamic_cast<CGlobalAnimation*>(controller->getAnimation(3));
    ASSERT_TRUE(walkAnimation && runAnimation);
    EXPECT_EQ(walkAnimation->getEntry()->getName(), CQelString(u"walk"));
    EXPECT_EQ(runAnimation->getEntry()->getName(), CQelString(u"run"));
    EXPECT_EQ(walkAnimation->getSpeed(), 2.0f);
    EXPECT_EQ(walkAnimation->getStart(), 0.5);
    EXPECT_EQ(walkAnimation->getEnd(), 1.5);
    EXPECT_EQ(walkAnimation->getLoopMode(), 1);
    // The null command was dropped, whereas the null curve below keeps its slot and the count
    // stays 2.
    ASSERT_EQ(walkAnimation->getCommands()->getCount(), 1);
    const CAnimationCommand* c = walkAnimation->getCommands()->getAt(0);
    EXPECT_EQ(c->time, 0.25);
    EXPECT_EQ(c->name, CQelString(u"step"));
    EXPECT_EQ(c->widget, 3);
    EXPECT_EQ(c->subId, 4);
    EXPECT_EQ(runAnimation->getCommands()->getCount(), 0); // made at every build, possibly empty
    ASSERT_EQ(walkAnimation->getCurveCount(), 2);
    EXPECT_EQ(walkAnimation->getCurve(1), nullptr);
    EXPECT_FLOAT_EQ(walkAnimation->getCurve(0)->getValue(1.0), 2.0f);

    ASSERT_EQ(controller->getLayerCount(), 2);
    EXPECT_EQ(controller->getLayer(0)->getMode(), 1);
    EXPECT_EQ(controller->getLayer(0)->getWeight(), 0.5f);
    EXPECT_EQ(controller->getLayer(0)->getMask(), nullptr); // every joint keeps factor 1
    EXPECT_EQ(controller->getLayer(1), nullptr);
    ASSERT_EQ(controller->getHangInDescriptionCount(), 2);
    EXPECT_EQ(controller->getHangInDescription(0), hangIn.get());
    EXPECT_EQ(controller->getHangInDescription(1), nullptr);

    // Registration then names the curves (the empty name) and finds the clip's skeleton.
    controller->registerIn(nullptr);
    // Phase 0.5 of the range from 0.5 to 1.5 is second 1, where the curve reads 2. The speed of 2
    // changes the duration, not this mapping.
    EXPECT_EQ(walkAnimation->getCurveValue(nullptr, CQelString(), 0.5).value, 2.0f);
    EXPECT_EQ(walkAnimation->getSourceSkeleton(), meshes.file(u"hero.qel3d")->group->getChild(0));
    EXPECT_EQ(controller->findAnimation(u"run"), runAnimation);
}

TEST_F(DescriptionBuildTest, OneDescriptionGivesOneObjectPerBuild)
{
    // One mask description is used by two animations and a layer, which must all end up with the
    // same mask object.
    qel_refptr<CAnimationMaskDesc> mask = new CAnimationMaskDesc();
    auto* bone = new CAnimationJointNameDesc();
    bone->setBoneName(u"spine");
    bone->setAmount(0.5f);
    bone->setChildren(true);
    mask->addJoints(bone);
    // A null joint entry keeps its position in the built mask, as the entry count of 2 shows.
    mask->addJoints(nullptr);
    qel_refptr<CAnimationRenameMapDesc> rename = new CAnimationRenameMapDesc();
    auto* entry = new CAnimationRenameEntryDesc();
    entry->setMeshName(u"leg");
    entry->setAnimationName(u"hip");
    rename->addEntries(entry);
    CAnimationDesc* walkDesc = clip(desc.get(), u"walk", u"walk");
    CAnimationDesc* runDesc = clip(desc.get(), u"run", u"run");
    walkDesc->setMask(mask.get());
    runDesc->setMask(mask.get());
    walkDesc->setRenameMap(rename.get());
    runDesc->setRenameMap(rename.get());
    auto* trace = new CTraceDesc();
    trace->setMask(mask.get());
    desc->addTraces(trace);
    auto* blending = new CMotionBlendingDesc();
    // The tree refers to the same descriptions as the controller's list, so both clips are reached
    // twice during the build.
    child(blending, walkDesc);
    child(blending, runDesc)->setPosition(CVector2(1.0f, 2.0f));
    desc->addAnimations(blending);

    qel_refptr<CTraceController> controller = build(desc.get());
    auto* walkAnimation = dynamic_cast<CGlobalAnimation*>(controller->getAnimation(0));
    auto* runAnimation = dynamic_cast<CGlobalAnimation*>(controller->getAnimation(1));
    auto* tree = dynamic_cast<CBlendTree*>(controller->getAnimation(2));
    ASSERT_TRUE(walkAnimation && runAnimation && tree);
    CAnimationMask* shared = walkAnimation->getMask();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(runAnimation->getMask(), shared);
    EXPECT_EQ(controller->getLayer(0)->getMask(), shared);
    // Exactly three: the two animations and the layer. A higher count would mean the build left a
    // reference behind.
    EXPECT_EQ(shared->getRefCount(), 3); // one per holder
    ASSERT_EQ(shared->getEntryCount(), 2);
    EXPECT_EQ(shared->getEntry(0)->getName(), CQelString(u"spine"));
    EXPECT_EQ(shared->getEntry(0)->getWeight(), 0.5f);
    EXPECT_TRUE(shared->getEntry(0)->getChildren());
    EXPECT_EQ(shared->getEntry(1), nullptr);
    // The chest has no entry and inherits 0.5 from the spine, whose entry covers its children.
    EXPECT_EQ(shared->getFactor(joints[kChest]), 0.5f); // registered: the name map is there
    EXPECT_EQ(runAnimation->getRenameMap(), walkAnimation->getRenameMap());
    EXPECT_EQ(walkAnimation->getRenameMap()->getEntry(0)->getSourceName(), CQelString(u"hip"));

    // Blend-tree children share the controller's animations.
    ASSERT_EQ(tree->getChildCount(), 2);
    EXPECT_EQ(tree->getChild(0)->getAnimation(), walkAnimation);
    EXPECT_EQ(tree->getChild(1)->getAnimation(), runAnimation);
    EXPECT_EQ(tree->getChild(1)->getX(), 1.0f);
    EXPECT_EQ(tree->getChild(1)->getY(), 2.0f);
    // One reference from the controller's list and one from the tree's child.
    EXPECT_EQ(walkAnimation->getRefCount(), 2);
    EXPECT_EQ(meshes.lookups, 2); // each clip asked for once
}

TEST_F(DescriptionBuildTest, AMissingClipIsLoggedOnceAndPlaysNothing)
{
    testsupport::LogCapture log;
    // The cached file has no clip of this name. The description is reached three times, once from
    // the list and twice from the tree, yet the failure is logged once.
    CAnimationDesc* lost = clip(desc.get(), u"lost", u"jump");
    auto* blending = new CMotionBlendingDesc();
    child(blending, lost);
    child(blending, lost);
    desc->addAnimations(blending);
    qel_refptr<CTraceController> controller = build(desc.get());
    EXPECT_EQ(log.countContaining("The animation 'hero.qel3d:jump' could not be loaded"), 1);
    auto* animation = dynamic_cast<CGlobalAnimation*>(controller->getAnimation(0));
    // The animation object is still made, so its slot and the tree children stay usable; it has no
    // clip and a duration of 0.
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getEntry(), nullptr);
    EXPECT_EQ(animation->getClipKeeper(), nullptr);
    EXPECT_EQ(animation->getDuration(nullptr), 0.0);
}

TEST_F(DescriptionBuildTest, ABlendTreeThatReachesItselfGetsANullChild)
{
    testsupport::LogCapture log;
    auto* outer = new CMotionBlendingDesc();
    outer->setName(u"outer");
    auto* inner = new CMotionBlendingDesc();
    inner->setName(u"inner");
    child(outer, clip(nullptr, u"walk", u"walk"));
    child(outer, outer); // directly
    child(outer, inner);
    // Building outer leads to inner and from there back to outer, which is still under
    // construction at that point.
    child(inner, outer); // through another tree
    desc->addAnimations(outer);
    desc->addAnimations(inner);
    qel_refptr<CTraceController> controller = build(desc.get());
    auto* outerTree = dynamic_cast<CBlendTree*>(controller->getAnimation(0));
    auto* innerTree = dynamic_cast<CBlendTree*>(controller->getAnimation(1));
    ASSERT_TRUE(outerTree && innerTree);
    // The refused child leaves a null in its place, so the children after it keep their indexes.
    ASSERT_EQ(outerTree->getChildCount(), 3);
    EXPECT_NE(outerTree->getChild(0), nullptr);
    EXPECT_EQ(outerTree->getChild(1), nullptr);
    // Inner was built while outer was in progress, and its own list entry then yields that same
    // object.
    EXPECT_EQ(outerTree->getChild(2)->getAnimation(), innerTree);
    ASSERT_EQ(innerTree->getChildCount(), 1);
    EXPECT_EQ(innerTree->getChild(0), nullptr);
    // One message for the direct loop and one for the loop through inner. Inner's own list entry
    // adds none, since it is not built a second time.
    EXPECT_EQ(log.countContaining("reaches itself"), 2);
    // Had either loop been built as a real reference, the count would be higher and the trees
    // would keep each other alive after the controller is gone.
    EXPECT_EQ(outerTree->getRefCount(), 1); // only the controller: no cycle
    // The descriptions themselves hold each other; the modules never build
    // such a tree, this test breaks it by hand.
    outer->clearChildren();
    inner->clearChildren();
}

TEST_F(DescriptionBuildTest, BlendTreesAreSortedAtRegistrationWhichChecksVariables)
{
    // With a single variable, index 0 is the one valid choice. Both the -1 for y and the child
    // variable 1 below fall outside.
    desc->setVariableCount(1);
    auto* plane = new CMotionBlendingDesc();
    plane->setName(u"plane");
    plane->setMode(3);
    plane->setVariableY(-1);
    child(plane, clip(desc.get(), u"walk", u"walk"))->setPosition(CVector2(1.0f, 0.0f));
    child(plane, clip(desc.get(), u"run", u"run"));
    desc->addAnimations(plane);
    auto* direct = new CMotionBlendingDesc();
    direct->setName(u"direct");
    direct->setMode(1);
    // The null root keeps this clip out of the list, so the three trees sit at positions 2, 3 and
    // 4.
    child(direct, clip(nullptr, u"a", u"walk"))->setVariable(1);
    desc->addAnimations(direct);
    auto* odd = new CMotionBlendingDesc();
    odd->setName(u"odd");
    odd->setMode(9);
    desc->addAnimations(odd);

    qel_refptr<CTraceController> controller = build(desc.get(), false);
    auto* tree = dynamic_cast<CBlendTree*>(controller->getAnimation(2));
    ASSERT_NE(tree, nullptr);
    // The children exist already, but the sorted list and the triangulation wait for registration.
    EXPECT_EQ(tree->getSortedCount(), 0);
    EXPECT_EQ(tree->getTriangulation(), nullptr);

    // Capturing starts after the build, so the counts below concern registration alone.
    testsupport::LogCapture log;
    controller->registerIn(nullptr);
    EXPECT_EQ(tree->getSortedCount(), 2);
    EXPECT_NE(tree->getTriangulation(), nullptr);
    EXPECT_EQ(log.countContaining("The blend tree 'plane' reads variable y -1"), 1);
    EXPECT_EQ(log.countContaining("'plane' reads variable x"), 0);
    EXPECT_EQ(log.countContaining("The blend tree 'direct' reads child variable 1, which is not one of its 1"), 1);
    EXPECT_EQ(log.countContaining("The blend tree 'odd' has the unknown mode 9"), 1);

    // Evaluation stays inside the instance's variables.
    CJointInstance* instance = makeInstance(controller.get());
    instance->setVariable(0, 0.5f);
    // Runs the trees with the bad variable indexes and the unknown mode. Each evaluate pushes one
    // pose, which is popped before the next.
    for (int i = 2; i <= 4; ++i) {
        controller->getAnimation(i)->evaluate(instance, 0.5);
        instance->popPose();
    }
}

TEST_F(DescriptionBuildTest, TheLastReleaseFreesEverythingAndTheClipOutlivesTheCache)
{
    CAnimationDesc* walkDesc = clip(desc.get(), u"walk", u"walk");
    auto* blending = new CMotionBlendingDesc();
    child(blending, walkDesc);
    desc->addAnimations(blending);
    auto* trace = new CTraceDesc();
    trace->setMask(new CAnimationMaskDesc());
    desc->addTraces(trace);
    scenetest::FakeEntityManager factory(&meshes);
    CTraceController* controller = factory.createTraceController(desc.get());
    // The test takes its own reference before the factory's list is cleared; otherwise the clear
    // could free the controller.
    controller->incRef();
    factory.controllers.clear();
    auto* walkAnimation = static_cast<CGlobalAnimation*>(controller->getAnimation(0));

    meshes.drop(); // the cache forgets the file; the animation keeps it
    // The cache has let go of the file, but the animation holds on to it, so its clip entry can
    // still be read and evaluated.
    EXPECT_FALSE(*meshes.disposed[u"hero.qel3d"]);
    EXPECT_EQ(walkAnimation->getEntry()->getName(), CQelString(u"walk"));
    CJointInstance* instance = makeInstance(controller);
    walkAnimation->evaluate(instance, 0.5);
    instance->popPose();
    // The instance gives up the controller here; a reference left in it would keep the release
    // below from being the last.
    instance->setTraceController(nullptr);

    controller->asyn_decRef(); // the last reference, released by the run loop
    // The count is down, but destruction is queued, so the file is still there until the deferred
    // releases are processed.
    EXPECT_FALSE(*meshes.disposed[u"hero.qel3d"]);
    processDeferredReleases();
    // The whole chain is gone by now: controller, animation and then the file that the animation
    // kept.
    EXPECT_TRUE(*meshes.disposed[u"hero.qel3d"]);
    EXPECT_EQ(pendingDeferredReleases(), 0);
}

TEST_F(DescriptionBuildTest, NamedClipsAndJointNumbers)
{
    CAnimationManager* jump = model->addAnimationManager(u"jump", 1.5);
    // The new entry comes after two existing ones and can be fetched by this same index.
    EXPECT_EQ(jump->getIndex(), 2);
    EXPECT_EQ(model->getAnimationEntry(2), jump);
    EXPECT_EQ(jump->getName(), CQelString(u"jump"));
    EXPECT_EQ(jump->getLength(), 1.5);
    EXPECT_FALSE(jump->repeats());
    // Clips added one after the other must get different codes.
    EXPECT_NE(jump->getAnimationCode(), model->addAnimationManager(u"duck", 1.0)->getAnimationCode());

    qel_refptr<CHangInInstance> point = new CHangInInstance(instance);
    qel_refptr<CHangInDesc> description = new CHangInDesc();
    description->setJoint(u"chest");
    point->setDescription(description.get());
    // The description names a joint, which is looked up below the given root and returned as its
    // number.
    EXPECT_EQ(point->getJointNumber(root()), kChest);
    qel_refptr<CHangInInstance> nowhere = new CHangInInstance(instance);
    qel_refptr<CHangInDesc> missing = new CHangInDesc();
    missing->setJoint(u"tail");
    nowhere->setDescription(missing.get());
    // A name that matches no joint gives -1, the same result as an instance without a description
    // below.
    EXPECT_EQ(nowhere->getJointNumber(root()), -1);
    EXPECT_EQ(qel_refptr<CHangInInstance>(new CHangInInstance(instance))->getJointNumber(root()), -1);
}

// Needs no fixture: it pins the exact bytes, order included, that the type code takes in a stream
// when written for version 18.
TEST(AnimationManagerCode, StoredThroughTheVersionedCodeWriter)
{
    CMemoryStream out;
    writeCodeVersioned(&out, CAnimationManager::typeCode(), 18);
    const uint8_t expected[16] = {0x6A, 0x05, 0x71, 0x63, 0x30, 0x90, 0xBE, 0x4A,
                                  0x8E, 0xAB, 0x46, 0x24, 0x71, 0x6F, 0x66, 0xAF};
    // The length is asserted first because the comparison below reads 16 bytes from the buffer.
    ASSERT_EQ(out.getLength(), 16);
    EXPECT_EQ(std::vector<uint8_t>(out.getData(), out.getData() + 16), std::vector<uint8_t>(expected, expected + 16));
}

} // namespace
