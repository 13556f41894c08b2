// The animation modules of an entity class: the descriptions they assemble
// at registration, the handle kept from the world side, the play requests of
// their states and the animation variables pushed every tick.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ai/ChangeActions.h"
#include "animation/AnimationModuls.h"
#include "animation/AnimationStates.h"
#include "animation/AnimationTrace.h"
#include "animation/MainAnimationCollectData.h"
#include "animation/MainAnimationStateModul.h"
#include "animation/TraceController.h"
#include "core/RefPtr.h"
#include "description/AnimationDescription.h"
#include "description/ModelDescription.h"
#include "entity/EntityInstance.h"
#include "io/XmlDocument.h"
#include "support/AnimationWorld.h"
#include "support/EntityNodes.h"
#include "support/FixedValue.h"

using namespace QelGame;
using gametest::FixedValue;

namespace {

// Pairs a trace number with an animation number. The defaulted comparison lets a whole list be
// checked in one step, so an extra, missing or reordered request fails a test just as a wrong
// number does.
struct Play {
    int trace;
    int animation;
    bool operator==(const Play&) const = default;
};
using Plays = std::vector<Play>;

// Keeps just the trace and the animation of each recorded play, in the order the requests arrived.
// Whatever else a record holds has no influence on the comparisons that use this.
Plays playsOf(entitytest::RecordingNetEntity* world)
{
    Plays out;
    for (const auto& play : world->plays)
        out.push_back({play.trace, play.animation});
    return out;
}

// A change action towards the state that holds at every think.
qel_refptr<ConditionsChangeAction> alwaysTo(BaseStateMachine* next)
{
    qel_refptr<ConditionsChangeAction> action(new ConditionsChangeAction());
    qel_refptr<ActionBoolCondition> condition(new ActionBoolCondition());
    condition->setActive(true);
    condition->setValue(false); // no input reads false
    // The state machine is never told of this condition directly. The action gets it here, and the
    // action itself goes back to the caller in a counted reference, so both outlive this function.
    action->addCondition(condition.get());
    action->setNextState(next);
    return action;
}

// The world is the first base, so it is complete before the gtest part is built and is taken down
// after it. Each test gets a fresh world, which is why trace, animation and variable numbers start
// again at 0 in every test.
struct AnimationModulsTest : gametest::AnimationWorld, ::testing::Test {};

// ------------------------------------------------------------ descriptions

TEST_F(AnimationModulsTest, AnAnimationDescribesItsSettingsAndItsCommandsAndCurvesInChildOrder)
{
    // Left without any setter call on purpose: the checks on animation 0 further down read the
    // defaults from it.
    AnimationModul* plain = addAnimation("idle");
    AnimationModul* walk = addAnimation("walk");
    walk->setSpeed(2.0f);
    walk->setMode(amPingPong);
    walk->setStartTime(0.25);
    walk->setEndTime(1.75);
    auto* step = add<AnimationCommandModul>(walk, "step");
    step->setCommandName(u"footstep");
    step->setTime(0.4);
    step->setWidget(3);
    step->setSubID(7);
    add<HangInModul>(walk, "stray"); // no command, no curve: skipped
    auto* curve = add<AnimationCurveModul>(walk, "lift");
    qel_refptr<AnimationPoint> point(new AnimationPoint());
    point->setTime(0.1);
    point->setValue(0.1);
    curve->addCurvePoint(point.get());
    auto* second = add<AnimationCommandModul>(walk, "land");
    second->setCommandName(u"landing");
    AnimationTraceModul* trace = addTrace("body");
    // The order of these two states decides the numbers used below: "rest" uses plain first,
    // giving it 0, and "move" then gives walk 1.
    addState(trace, "rest", plain);
    addState(trace, "move", walk);
    registerClass();

    CAnimationDesc* idle = animationAt(0);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->getName(), CQelString(u"idle"));
    EXPECT_EQ(idle->getSpeed(), 1.0f);
    EXPECT_EQ(idle->getStartTime(), 0.0);
    // An end time nobody set is described as -1, not as 0, so code reading the description has to
    // tell the two apart.
    EXPECT_EQ(idle->getEndTime(), -1.0);
    EXPECT_EQ(idle->getMode(), amOnce);
    EXPECT_EQ(idle->getMask(), nullptr);
    EXPECT_EQ(idle->getRenameMap(), nullptr);

    CAnimationDesc* moving = animationAt(1);
    ASSERT_NE(moving, nullptr);
    // The source trace is the name the module was created with, "walk". The skeleton file is not
    // set anywhere in this test.
    EXPECT_EQ(moving->getSourceSkelet(), CQelString(u"monster.qel3d"));
    EXPECT_EQ(moving->getSourceTrace(), CQelString(u"walk"));
    EXPECT_EQ(moving->getSpeed(), 2.0f);
    EXPECT_EQ(moving->getMode(), amPingPong);
    EXPECT_EQ(moving->getStartTime(), 0.25);
    EXPECT_EQ(moving->getEndTime(), 1.75);
    // Commands and curves go into two separate lists. The children are step, stray, lift, land:
    // the commands become step = 0 and land = 1, although a stray module and a curve stand between
    // them, and the curve list holds lift alone.
    ASSERT_EQ(moving->getCommandsCount(), 2);
    EXPECT_EQ(moving->getCommands(0)->getCommandName(), CQelString(u"footstep"));
    EXPECT_EQ(moving->getCommands(0)->getTime(), 0.4);
    EXPECT_EQ(moving->getCommands(0)->getWidget(), 3);
    EXPECT_EQ(moving->getCommands(0)->getSubID(), 7);
    EXPECT_EQ(moving->getCommands(1)->getCommandName(), CQelString(u"landing"));
    ASSERT_EQ(moving->getCurvesCount(), 1);
    ASSERT_EQ(moving->getCurves(0)->getPointsCount(), 1);
    // The time is compared with the double 0.1 and the value with the float 0.1f. The two literals
    // differ after about eight digits, so a time that had passed through a float on its way would
    // fail the first check.
    EXPECT_EQ(moving->getCurves(0)->getPoints(0)->getTime(), 0.1); // still a double
    EXPECT_EQ(moving->getCurves(0)->getPoints(0)->getValue(), 0.1f);
}

TEST_F(AnimationModulsTest, AMaskAndARenameMapAreDescribedOnceForAllTheirUsers)
{
    // The mask and the rename map have no parent module. They get into the description only
    // through the animations and the trace that link to them.
    auto* upper = add<AnimationMaskModul>(nullptr, "upper");
    upper->addBone(u"spine", 0.5f, true);
    upper->addBone(u"neck", 1.0f, false);
    auto* names = add<AnimationRenameMapModul>(nullptr, "names");
    names->addRename(u"orc.mesh", u"orc_walk");
    AnimationModul* walk = addAnimation("walk");
    AnimationModul* wave = addAnimation("wave");
    walk->setMask(upper);
    wave->setMask(upper);
    walk->setRenameMap(names);
    wave->setRenameMap(names);
    AnimationTraceModul* arms = addTrace("arms");
    // A trace can use the same mask as the animations it plays, which adds a third user from
    // another kind of module.
    arms->setMask(upper);
    addState(arms, "walking", walk);
    addState(arms, "waving", wave);
    registerClass();

    // The checks compare addresses, not contents. Two equal copies of the mask would fail here,
    // because sharing one description object is the rule being tested.
    CAnimationMaskDesc* mask = animationAt(0)->getMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(animationAt(1)->getMask(), mask);
    EXPECT_EQ(description()->getTraces(0)->getMask(), mask);
    // The joints keep the order of the addBone calls, each with its own amount and children flag:
    // spine first with 0.5 and true, then neck with false.
    ASSERT_EQ(mask->getJointsCount(), 2);
    EXPECT_EQ(mask->getJoints(0)->getBoneName(), CQelString(u"spine"));
    EXPECT_EQ(mask->getJoints(0)->getAmount(), 0.5f);
    EXPECT_TRUE(mask->getJoints(0)->getChildren());
    EXPECT_EQ(mask->getJoints(1)->getBoneName(), CQelString(u"neck"));
    EXPECT_FALSE(mask->getJoints(1)->getChildren());

    CAnimationRenameMapDesc* map = animationAt(0)->getRenameMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(animationAt(1)->getRenameMap(), map);
    ASSERT_EQ(map->getEntriesCount(), 1);
    EXPECT_EQ(map->getEntries(0)->getMeshName(), CQelString(u"orc.mesh"));
    EXPECT_EQ(map->getEntries(0)->getAnimationName(), CQelString(u"orc_walk"));
}

TEST_F(AnimationModulsTest, ACurveSourceReadsTheCurveOnlyUnderATrace)
{
    // The three sources carry the same curve name and differ just in where they hang: below a
    // trace, below nothing, and directly below the main module. The parent alone therefore
    // explains the different results.
    AnimationTraceModul* trace = addTrace("body");
    auto* under = add<AnimationCurveSource>(trace, "underTrace");
    auto* loose = add<AnimationCurveSource>(nullptr, "loose");
    auto* elsewhere = add<AnimationCurveSource>(main, "underMain");
    for (AnimationCurveSource* source : {under, loose, elsewhere})
        source->setCurveName(u"grip");
    EntityInstance* monster = spawnMonster();
    entitytest::RecordingNetEntity* world = worldOf(monster);
    ASSERT_NE(world, nullptr);
    // Set after the spawn and still seen by the read below, so the value comes from the world
    // object when getValue is called and is not a copy taken at registration.
    world->curveValues["grip"] = 0.75f;

    EXPECT_EQ(under->getValue(monster), 0.75f);
    EXPECT_EQ(loose->getValue(monster), 0.0f);
    EXPECT_EQ(elsewhere->getValue(monster), 0.0f);
    // Without an entity there is no world object to ask, and the result is 0 rather than a crash.
    EXPECT_EQ(under->getValue(nullptr), 0.0f);
}

// ------------------------------------------------------------ assembly

TEST_F(AnimationModulsTest, TracesAreNumberedInChildOrderAndHangInsAreDescribedAfterThem)
{
    // Traces and hang-ins are added alternately: legs, hand, belt, arms. The two kinds are counted
    // apart, so arms gets trace number 1 and not 3, and belt is hang-in 1.
    AnimationTraceModul* legs = addTrace("legs");
    auto* hand = add<HangInModul>(main, "hand");
    hand->setJoint(u"wrist_r");
    auto* belt = add<HangInModul>(main, "belt");
    // The belt changes every setting that the hand leaves alone. Reading both shows that the
    // defaults reach the description and that values of one hang-in do not leak into the other.
    belt->setPosition(CVector3(1, 2, 3));
    belt->setRotation(CVector3(0, 90, 0));
    belt->setScal(CVector3(2, 2, 2));
    belt->setDefaultVisibility(false);
    belt->setControlCurve(u"drawn");
    belt->setControlValue(0.25f);
    belt->setConditionLesser(true);
    AnimationTraceModul* arms = addTrace("arms");
    arms->setWeight(0.5f);
    arms->setBlending(1);
    registerClass();

    EXPECT_EQ(legs->getTraceIndex(), 0);
    EXPECT_EQ(arms->getTraceIndex(), 1);
    CTraceControllerDesc* desc = description();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->getName(), CQelString(u"animation"));
    ASSERT_EQ(desc->getTracesCount(), 2);
    EXPECT_EQ(desc->getTraces(0)->getName(), CQelString(u"legs"));
    EXPECT_EQ(desc->getTraces(0)->getMask(), nullptr);
    EXPECT_EQ(desc->getTraces(0)->getWeight(), 1.0f);
    EXPECT_EQ(desc->getTraces(0)->getBlending(), 0);
    EXPECT_EQ(desc->getTraces(1)->getWeight(), 0.5f);
    EXPECT_EQ(desc->getTraces(1)->getBlending(), 1);

    ASSERT_EQ(desc->getHangInsCount(), 2);
    CHangInDesc* first = desc->getHangIns(0);
    EXPECT_EQ(first->getName(), CQelString(u"hand"));
    EXPECT_EQ(first->getJoint(), CQelString(u"wrist_r"));
    EXPECT_EQ(first->getScal(), CVector3(1, 1, 1));
    EXPECT_TRUE(first->getDefaultVisibility());
    // Defaults of a hang-in with nothing but a joint set: scale 1 on each axis, visible, control
    // value 0.5 and the lesser condition off.
    EXPECT_EQ(first->getControlValue(), 0.5f);
    EXPECT_FALSE(first->getConditionLesser());
    CHangInDesc* second = desc->getHangIns(1);
    EXPECT_EQ(second->getPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(second->getRotation(), CVector3(0, 90, 0));
    EXPECT_EQ(second->getScal(), CVector3(2, 2, 2));
    EXPECT_FALSE(second->getDefaultVisibility());
    EXPECT_EQ(second->getControlCurve(), CQelString(u"drawn"));
    EXPECT_EQ(second->getControlValue(), 0.25f);
    EXPECT_TRUE(second->getConditionLesser());

    // The engine side built one layer per trace from it.
    ASSERT_NE(main->getTraceController(), nullptr);
    EXPECT_EQ(main->getTraceController()->getLayerCount(), 2);
}

TEST_F(AnimationModulsTest, AnimationsAreNumberedInOrderOfFirstUseAndDescribedOnce)
{
    // Created as walk, run, idle, but used as run, walk. The different order makes sure that the
    // numbers follow the states and not the creation of the modules.
    AnimationModul* walk = addAnimation("walk");
    AnimationModul* run = addAnimation("run");
    AnimationModul* idle = addAnimation("idle");
    AnimationTraceModul* legs = addTrace("legs");
    add<HangInModul>(legs, "notAState"); // neither resolved nor described
    AnimationState* legsRun = addState(legs, "running", run);
    AnimationState* legsWalk = addState(legs, "walking", walk);
    AnimationState* empty = addState(legs, "empty", nullptr);
    AnimationTraceModul* arms = addTrace("arms");
    AnimationState* armsWalk = addState(arms, "swinging", walk);
    registerClass();

    // Trace by trace and state by state: running meets run first and gives it 0, walking gives
    // walk 1, empty has nothing to number and stays at -1, and swinging in the second trace finds
    // walk again and reuses 1. Two descriptions result from three linked states.
    EXPECT_EQ(legsRun->getAnimationIndex(), 0);
    EXPECT_EQ(legsWalk->getAnimationIndex(), 1);
    EXPECT_EQ(armsWalk->getAnimationIndex(), 1);
    EXPECT_EQ(empty->getAnimationIndex(), -1);
    ASSERT_EQ(description()->getAnimationsCount(), 2);
    EXPECT_EQ(animationAt(0)->getName(), CQelString(u"run"));
    EXPECT_EQ(animationAt(1)->getName(), CQelString(u"walk"));
    MainAnimationCollectData* collect = main->getCollectData();
    ASSERT_NE(collect, nullptr);
    EXPECT_EQ(collect->findAnimationIndex(idle), -1); // linked from no state
    EXPECT_EQ(collect->getAnimationIndex(nullptr), -1);
    EXPECT_EQ(collect->getAnimationDesc(nullptr), nullptr);
}

TEST_F(AnimationModulsTest, ABlendSpaceIsNumberedBeforeItsChildrenAndSharesItsVariables)
{
    // One variable object linked from several places gets one number. Turn is used by both axes of
    // the outer space, speed by the nested child and by the inner space, which makes two variables
    // for four links.
    FixedValue<float> speed(0), turn(0);
    AnimationModul* walk = addAnimation("walk");
    AnimationModul* run = addAnimation("run");
    auto* inner = add<MotionBlendingModul>(nullptr, "gait");
    inner->setVariableX(&speed);
    auto* innerChild = add<MotionBlendingChildModul>(inner, "fast");
    innerChild->setAnimation(run);
    auto* outer = add<MotionBlendingModul>(nullptr, "locomotion");
    outer->setVariableX(&turn);
    outer->setVariableY(&turn);
    outer->setMode(btr2DThreshold);
    outer->setMaxBlend(3);
    outer->setBlendThreshold(0.2f);
    auto* nested = add<MotionBlendingChildModul>(outer, "nested");
    nested->setAnimation(inner);
    nested->setPosition(CVector2(1, -1));
    nested->setMirror(true);
    nested->setSpeed(1.5f);
    nested->setVariable(&speed);
    add<AnimationCommandModul>(outer, "stray"); // no blend child: skipped
    auto* plain = add<MotionBlendingChildModul>(outer, "plain");
    plain->setAnimation(walk);
    add<MotionBlendingChildModul>(outer, "unlinked");
    // A cycle made on purpose: this child links back to the blend space that owns it. Registration
    // has to end, and the child must stay without an animation.
    auto* looping = add<MotionBlendingChildModul>(outer, "itself");
    looping->setAnimation(outer);
    AnimationTraceModul* legs = addTrace("legs");
    auto* state = add<MotionBlendingState>(legs, "moving");
    state->setMotionBlending(outer);
    registerClass();

    // The walk through the links goes: locomotion 0, its child gait 1, gait's child run 2, and
    // back in locomotion, walk 3. A space takes its number before going down into its children, so
    // a parent has a lower number than the animations first met through it.
    EXPECT_EQ(state->getAnimationIndex(), 0);
    auto* space = animationAt<CMotionBlendingDesc>(0);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->getName(), CQelString(u"locomotion"));
    EXPECT_EQ(space->getMode(), btr2DThreshold);
    EXPECT_EQ(space->getMaxBlend(), 3);
    EXPECT_EQ(space->getBlendThreshold(), 0.2f);
    // Both axes point at the same value object and so share index 0. Speed comes second and has
    // index 1, both as gait's X axis and as the variable of the nested child. An axis without a
    // variable reads -1.
    EXPECT_EQ(space->getVariableX(), 0);
    EXPECT_EQ(space->getVariableY(), 0);
    // The nested blend space, then its child, then the outer's next child.
    auto* gait = animationAt<CMotionBlendingDesc>(1);
    ASSERT_NE(gait, nullptr);
    EXPECT_EQ(gait->getVariableX(), 1);
    EXPECT_EQ(gait->getVariableY(), -1);
    ASSERT_EQ(gait->getChildrenCount(), 1);
    EXPECT_EQ(gait->getChildren(0)->getAnimation(), animationAt(2));
    EXPECT_EQ(animationAt(2)->getName(), CQelString(u"run"));
    EXPECT_EQ(animationAt(3)->getName(), CQelString(u"walk"));
    EXPECT_EQ(description()->getAnimationsCount(), 4);
    EXPECT_EQ(description()->getVariableCount(), 2);

    // Nested, plain, unlinked and itself make four. The command module between them takes no
    // place, so plain is child 1, while a child without a usable animation keeps its place with a
    // null animation.
    ASSERT_EQ(space->getChildrenCount(), 4);
    CMotionBlendingChildDesc* first = space->getChildren(0);
    EXPECT_EQ(first->getAnimation(), gait);
    EXPECT_EQ(first->getPosition().x, 1.0f);
    EXPECT_EQ(first->getPosition().y, -1.0f);
    EXPECT_TRUE(first->getMirror());
    EXPECT_EQ(first->getSpeed(), 1.5f);
    EXPECT_EQ(first->getVariable(), 1);
    EXPECT_EQ(space->getChildren(1)->getAnimation(), animationAt(3));
    EXPECT_EQ(space->getChildren(1)->getVariable(), -1);
    EXPECT_EQ(space->getChildren(2)->getAnimation(), nullptr); // no animation linked
    // A blend space reaching itself would hold its own description.
    EXPECT_EQ(space->getChildren(3)->getAnimation(), nullptr);
    // The engine side takes the description as it is.
    ASSERT_NE(main->getTraceController(), nullptr);
    EXPECT_EQ(main->getTraceController()->getAnimationCount(), 4);
}

TEST_F(AnimationModulsTest, EveryRegistrationReplacesTheDescriptionAndReleasesTheOldHandle)
{
    // A class without traces still gets a description and a trace controller, both empty. Code
    // behind a registration finds a valid object in that case too.
    registerClass(); // no children at all
    CTraceControllerDesc* empty = description();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTracesCount(), 0);
    EXPECT_EQ(empty->getAnimationsCount(), 0);
    EXPECT_EQ(empty->getHangInsCount(), 0);
    EXPECT_EQ(empty->getVariableCount(), 0);
    qel_refptr<CTraceController> first = main->getTraceController();
    ASSERT_NE(first, nullptr);
    // The count taken here includes the reference held by this test and the one held by the main
    // module. The test's own reference keeps the old controller alive after the module lets go, so
    // its count can still be read below.
    const int heldBefore = first->getRefCount();
    // Held for the comparison at the end as well: while the old object lives, a new one cannot be
    // given the same address, so different pointers do mean different objects.
    qel_refptr<MainAnimationCollectData> firstCollect = main->getCollectData();

    addTrace("legs");
    main->doRegister(monsters->getStateDescription()); // the editor changed the class
    // The world side received one description per registration, and description() now shows the
    // newer one, with its single trace.
    EXPECT_EQ(net->traceDescriptions.size(), 2u);
    EXPECT_EQ(description()->getTracesCount(), 1);
    ASSERT_NE(main->getTraceController(), nullptr);
    EXPECT_NE(main->getTraceController(), first.get());
    // Exactly one less: the module gave up its one reference when it took the new controller. A
    // count that did not change would mean that each registration leaves an old controller behind.
    EXPECT_EQ(first->getRefCount(), heldBefore - 1);
    EXPECT_NE(main->getCollectData(), firstCollect.get());
}

TEST_F(AnimationModulsTest, WithoutATraceControllerFromTheWorldSideTheHandleIsNull)
{
    // Has to be cleared before registerClass, since the controller is requested during
    // registration. The description is still built and handed over, and the missing controller
    // shows just in the null handle.
    net->traceFactory = nullptr;
    addTrace("legs");
    registerClass();
    EXPECT_EQ(main->getTraceController(), nullptr);
    ASSERT_NE(description(), nullptr);
    EXPECT_EQ(description()->getTracesCount(), 1);
}

// ------------------------------------------------------------ play requests

TEST_F(AnimationModulsTest, EnteringAStateRequestsItsAnimationOnItsTraceAndLeavingRequestsNothing)
{
    AnimationModul* idle = addAnimation("idle");
    AnimationModul* walk = addAnimation("walk");
    AnimationTraceModul* legs = addTrace("legs");
    addState(legs, "resting", idle);
    AnimationState* walking = addState(legs, "walking", walk);
    AnimationTraceModul* arms = addTrace("arms");
    addState(arms, "swinging", walk);
    EntityInstance* monster = spawnMonster();
    entitytest::RecordingNetEntity* world = worldOf(monster);
    ASSERT_NE(world, nullptr);
    // The spawn enters the first state of each trace. Legs starts with idle, number 0; arms starts
    // with walk, which already has number 1 from the second state of legs.
    EXPECT_EQ(playsOf(world), (Plays{{0, 0}, {1, 1}}));

    world->plays.clear();
    // setCurrentChild takes a position among the children, not a module, hence the lookup. The
    // request that follows names trace 0 and animation 1, and nothing is sent for arms, whose
    // state did not change.
    legs->setCurrentChild(monster, legs->getIndexOfModul(walking));
    EXPECT_EQ(playsOf(world), (Plays{{0, 1}}));
    world->plays.clear();
    // The index -1 stands for no current child. No request to stop or to play -1 goes out, unlike
    // entering a state that has no animation.
    legs->setCurrentChild(monster, -1); // leaves without entering another
    EXPECT_TRUE(world->plays.empty());
}

TEST_F(AnimationModulsTest, AStateWithoutAnimationPlaysMinusOneAndOneOutsideATracePlaysNothing)
{
    AnimationTraceModul* legs = addTrace("legs");
    addState(legs, "unlinked", nullptr);
    // An ordinary state machine directly below the main module. Its state has a linked animation
    // and is entered at the spawn as well, but there is no trace to name in a request, so the list
    // below holds the one entry from legs.
    auto* outsider = add<StateMachineModul>(main, "plain");
    add<AnimationState>(outsider, "lost")->setAnimation(addAnimation("walk"));
    EntityInstance* monster = spawnMonster();
    entitytest::RecordingNetEntity* world = worldOf(monster);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(playsOf(world), (Plays{{0, -1}}));
}

TEST_F(AnimationModulsTest, AfterALoadOnlyTheCurrentStateOfEachTraceRepeatsItsRequest)
{
    AnimationModul* idle = addAnimation("idle");
    AnimationModul* walk = addAnimation("walk");
    AnimationModul* wave = addAnimation("wave");
    AnimationTraceModul* legs = addTrace("legs");
    addState(legs, "resting", idle);
    AnimationState* walking = addState(legs, "walking", walk);
    AnimationTraceModul* arms = addTrace("arms");
    addState(arms, "waving", wave);
    addState(arms, "still", idle);
    EntityInstance* monster = spawnMonster();
    // Moves legs away from its first state before saving. With the first state still current, a
    // load could not be told from a fresh start, as both would ask for {0, 0}.
    legs->setCurrentChild(monster, legs->getIndexOfModul(walking));

    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(monster, doc);
    EntityInstance* back = makeInstance(nullptr);
    entitytest::loadEntityNode(back, node);
    entitytest::RecordingNetEntity* world = worldOf(back);
    ASSERT_NE(world, nullptr);
    // The recorder belongs to the loaded instance, so it holds nothing from the saved one. One
    // request per trace means that the load did not first enter resting and then switch: legs
    // repeats walk, number 1, and arms repeats wave, number 2.
    EXPECT_EQ(playsOf(world), (Plays{{0, 1}, {1, 2}}));
}

TEST_F(AnimationModulsTest, AConditionTransitionUnderATraceSetsTheDefaultBlendingTime)
{
    AnimationModul* idle = addAnimation("idle");
    AnimationModul* walk = addAnimation("walk");
    // This trace stays empty and sends nothing. It pushes arms to trace number 1, so the checks
    // below cannot pass by accident with a trace number of 0.
    addTrace("legs");
    AnimationTraceModul* arms = addTrace("arms");
    AnimationState* resting = addState(arms, "resting", idle);
    AnimationState* walking = addState(arms, "walking", walk);
    // The returned reference is a temporary that ends with this statement, so the action lives on
    // through what the state keeps of it.
    resting->addChangeAction(alwaysTo(walking).get()); // without TransitionTime
    EntityInstance* monster = spawnMonster();
    entitytest::RecordingNetEntity* world = worldOf(monster);
    ASSERT_NE(world, nullptr);
    // Drops the request made for resting at the spawn, leaving just what the transition causes.
    world->plays.clear();
    server->think(0.1);

    EXPECT_EQ(arms->getCurrentChild(monster), walking);
    ASSERT_EQ(world->blendTimes.size(), 1u);
    EXPECT_EQ(world->blendTimes[0].trace, 1);
    // The action was given no transition time, and the blend still gets 0.25 seconds. It is set
    // once, for the trace in which the change happened.
    EXPECT_FLOAT_EQ(world->blendTimes[0].seconds, 0.25f);
    EXPECT_EQ(playsOf(world), (Plays{{1, 1}}));
}

// ------------------------------------------------------------ variables

TEST_F(AnimationModulsTest, ChangedVariablesAreSentEveryTickAndUnchangedOnesNever)
{
    // Speed is the X axis and gets variable 0, turn is the Y axis and gets variable 1. The
    // recorded sets below use these numbers.
    FixedValue<float> speed(0.5f), turn(0.0f);
    auto* gait = add<MotionBlendingModul>(nullptr, "gait");
    gait->setVariableX(&speed);
    gait->setVariableY(&turn);
    AnimationTraceModul* legs = addTrace("legs");
    add<MotionBlendingState>(legs, "moving")->setMotionBlending(gait);
    EntityInstance* monster = spawnMonster();
    entitytest::RecordingNetEntity* world = worldOf(monster);
    ASSERT_NE(world, nullptr);
    using Sets = std::vector<std::pair<int, float>>;

    server->think(0.1);
    EXPECT_EQ(world->dataSets, (Sets{{0, 0.5f}})); // turn equals the world side's 0
    server->think(0.1);
    // The list is never cleared in this part, so a size still at 1 after the second tick shows
    // that the unchanged 0.5 was not sent again.
    EXPECT_EQ(world->dataSets.size(), 1u);
    turn.value = -1.0f;
    server->think(0.1);
    EXPECT_EQ(world->dataSets, (Sets{{0, 0.5f}, {1, -1.0f}}));

    // Out of the world the variables still follow, while the entity has a
    // world object (the game class takes its own away when it leaves).
    monster->setEntityState(esInventory);
    world = static_cast<entitytest::RecordingNetEntity*>(monster->createNetEntity());
    // This is a new recorder with an empty list, so the expected sets start over from here.
    ASSERT_NE(world, nullptr);
    // The data stands for what the world side holds now. Variable 1 already has turn's value of
    // -1, so the next tick has no reason to send it.
    world->animationData = {{1, -1.0f}};
    speed.value = std::numeric_limits<float>::infinity(); // sent as 0
    // The held value must differ from 0, because infinity is replaced by 0 before it goes out. Had
    // the world side held 0, nothing would be sent and the replacement would not show.
    world->animationData[0] = 3.0f;
    main->think(monster, 0.1);
    EXPECT_EQ(world->dataSets, (Sets{{0, 0.0f}}));
    // NaN is unequal to every number, so a held NaN counts as a change and -1 is sent again.
    // Variable 0 is not repeated: speed is still infinite, but its replacement 0 matches what the
    // earlier set left there.
    world->animationData[1] = std::numeric_limits<float>::quiet_NaN();
    main->think(monster, 0.1);
    EXPECT_EQ(world->dataSets, (Sets{{0, 0.0f}, {1, -1.0f}}));
}

} // namespace
